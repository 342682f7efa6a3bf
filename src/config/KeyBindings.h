// Keyboard bindings: one key for each of the actions of the main window, the navigation and the
// message editor. Stored in the settings file as "Key<command id>" = vk + 65536 * modifiers.
#pragma once

#include <cstdint>

struct TKeyBinding {
    uint16_t vk = 0;         ///< Windows virtual-key code; 0 = no key
    uint16_t modifiers = 0;  ///< 1 Shift, 2 Ctrl, 4 Alt, 8 extended key
    uint16_t command = 0;    ///< command id the key sends
};

/// The three tables in the order they are kept: main window, navigation, editor.
constexpr int kMainKeyCount = 21;
constexpr int kNavigationKeyCount = 20;
constexpr int kEditorKeyCount = 14;
constexpr int kKeyBindingCount = kMainKeyCount + kNavigationKeyCount + kEditorKeyCount;
