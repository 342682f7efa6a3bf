// The three key-binding tables with their built-in defaults, their [Keys] entries in the settings
// file, the key text shown in menus and the rule by which a key press finds its command. The
// windows (menus, key events) build on these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/KeyBindings.h"
#include "platform/ProfileFile.h"

/// Modifier bits of a binding (the hot-key control's bits). Stored in the settings file.
constexpr uint16_t kKeyShift = 1;
constexpr uint16_t kKeyCtrl = 2;
constexpr uint16_t kKeyAlt = 4;
constexpr uint16_t kKeyExtended = 8;

/// Where each table starts in TSettings::keys.
constexpr int kMainKeysFirst = 0;
constexpr int kNavigationKeysFirst = kMainKeysFirst + kMainKeyCount;
constexpr int kEditorKeysFirst = kNavigationKeysFirst + kNavigationKeyCount;

/// One action of a table: its name on the keyboard page (CP1251) and its built-in binding.
struct TKeyAction {
    const char* name;
    TKeyBinding binding;
};

/// The built-in tables, in the fixed order of the keyboard page's action lists. The command ids
/// are stored in the settings file ("Key%u"); never renumber.
extern const std::array<TKeyAction, kMainKeyCount> kMainKeyActions;
extern const std::array<TKeyAction, kNavigationKeyCount> kNavigationKeyActions;
extern const std::array<TKeyAction, kEditorKeyCount> kEditorKeyActions;

/// All 55 built-in bindings in the order of TSettings::keys.
std::array<TKeyBinding, kKeyBindingCount> DefaultKeyBindings();

/// The key of a binding in the settings file: "Key" and its command id.
std::string KeyBindingKey(const TKeyBinding& binding);

/// Reads `table` from `section`: each entry's "Key%u" value, -1 when missing, keeps the entry of
/// `defaults` for -1 and otherwise gives vk = the low and modifiers = the high 16 bits. The
/// command always comes from `defaults`. The two spans have the same length; they may be the same.
void ReadBindings(const platform::ProfileFile& file, std::span<TKeyBinding> table,
                  std::span<const TKeyBinding> defaults, std::string_view section);
/// Writes each entry as the unsigned number vk + 65536 * modifiers.
void WriteBindings(platform::ProfileFile& file, std::span<const TKeyBinding> table, std::string_view section);

/// The three tables as the settings load reads them: main and navigation from [Keys] over the
/// built-in defaults, the editor first from [EditKeys] over the defaults, then from [Keys] over
/// what [EditKeys] gave, so that a value in [Keys] wins.
std::array<TKeyBinding, kKeyBindingCount> LoadKeyBindings(const platform::ProfileFile& file);
/// Writes the main, the editor and the navigation table to [Keys]; [EditKeys] is left alone.
void SaveKeyBindings(platform::ProfileFile& file, const std::array<TKeyBinding, kKeyBindingCount>& keys);

/// The text a menu shows for a binding: "" without a key, else a tab, then "Alt+", "Ctrl+", "Sh+"
/// for the modifiers set (in this order), then the key's name.
std::string KeyText(const TKeyBinding& binding);

/// A menu item's text with a binding: the text up to its first tab (all of it without one),
/// followed by KeyText.
std::string MenuTextWithKey(const std::string& menuText, const TKeyBinding& binding);

/// The command of a key press: `vk` with the modifiers `pressed` (kKeyShift, kKeyCtrl, kKeyAlt as
/// the keyboard reports them) matches the first entry in table order whose vk is `vk` and whose
/// modifiers are `pressed`, or `pressed` plus the extended bit. Nothing matches vk 0.
std::optional<uint16_t> DispatchKey(uint16_t vk, uint16_t pressed, std::span<const TKeyBinding> table);
