// Walking the key-table hosts and matching the settings record's tables.

#include "app/KeyTableHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <span>

#include "config/KeyBindingTables.h"
#include "config/Settings.h"
#include "framework/VirtualKeyMap.h"

std::optional<uint16_t> RouteKey(const QWidget* target, const QWidget* top, uint16_t vk, uint16_t mods)
{
    for (const QWidget* w = target; w; w = w->parentWidget()) {
        if (const auto* host = dynamic_cast<const IKeyTableHost*>(w)) {
            if (w == target && host->KeepsKey(vk, mods))
                return std::nullopt;
            if (std::optional<uint16_t> command = host->TranslateKey(vk, mods, target))
                return command;
        }
        if (w == top)
            break;
    }
    return std::nullopt;
}

bool FilterBoundKey(QWidget* top, QObject* watched, QEvent* event, const std::function<void(uint16_t)>& send)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != top || widget != QApplication::focusWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const uint16_t vk = framework::VirtualKeyOf(*key);
    if (vk == 0)
        return false;
    const std::optional<uint16_t> command = RouteKey(widget, top, vk, framework::ModifierBitsOf(key->modifiers()));
    if (!command)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Keep the key from the menu bar's mnemonics; it arrives as a key press next.
        key->accept();
        return true;
    }
    send(*command);
    return true;
}

std::optional<uint16_t> MatchMainKeys(uint16_t vk, uint16_t mods)
{
    const auto& keys = GlobalSettings().keys;
    return DispatchKey(vk, mods, std::span<const TKeyBinding>(keys.data() + kMainKeysFirst, kMainKeyCount));
}

std::optional<uint16_t> MatchNavigationKeys(uint16_t vk, uint16_t mods)
{
    const auto& keys = GlobalSettings().keys;
    return DispatchKey(vk, mods,
                       std::span<const TKeyBinding>(keys.data() + kNavigationKeysFirst, kNavigationKeyCount));
}
