// Key bindings are matched before a key reaches its widget: each window on the way from the
// key's target up to the main window gets its turn, innermost first, and tries the binding
// tables it is responsible for. The first match consumes the key and sends its command.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class IKeyTableHost {
public:
    virtual ~IKeyTableHost() = default;
    /// The command bound to `vk` with the pressed modifiers `mods` (1 Shift, 2 Ctrl, 4 Alt) in
    /// this window's tables; `focus` is the widget the key was sent to.
    virtual std::optional<uint16_t> TranslateKey(uint16_t vk, uint16_t mods, const QWidget* focus) const = 0;
    /// True when this window handles the key itself while it has the focus: no binding is
    /// looked up for it on the way up.
    virtual bool KeepsKey(uint16_t /*vk*/, uint16_t /*mods*/) const { return false; }
};

/// Walks from `target` up to `top` (both included) and returns the first command a key-table
/// host on the way finds for the key.
std::optional<uint16_t> RouteKey(const QWidget* target, const QWidget* top, uint16_t vk, uint16_t mods);

/// The key filter of a top-level window `top` (installed on the application): a key press that
/// reaches the focused widget of `top` is routed as above; a bound key is sent with `send` and
/// consumed. True when the event was consumed. The shortcut pass of a bound key is taken too, so
/// that menu mnemonics do not get it first.
bool FilterBoundKey(QWidget* top, QObject* watched, QEvent* event, const std::function<void(uint16_t)>& send);

/// The command of a key in the main (21) or the navigation (20) table of the settings record.
std::optional<uint16_t> MatchMainKeys(uint16_t vk, uint16_t mods);
std::optional<uint16_t> MatchNavigationKeys(uint16_t vk, uint16_t mods);
