// Qt keys as Windows virtual-key codes. Key bindings are stored in the settings file with the
// Windows codes, so a key press is turned into that code before it is matched. Letters follow the
// key's position on a Russian keyboard as well: with the Cyrillic layout on, the key that types
// "Й" is the Q key, as it is for the Windows keyboard driver.
#pragma once

#include <QKeyEvent>
#include <Qt>
#include <cstdint>

namespace framework {

/// Modifier bits of a binding: 1 Shift, 2 Ctrl, 4 Alt, 8 extended key. Stored in the settings
/// file; never renumber.
constexpr uint16_t kModShift = 1;
constexpr uint16_t kModCtrl = 2;
constexpr uint16_t kModAlt = 4;
constexpr uint16_t kModExtended = 8;

/// The virtual-key code of a Qt key (with `modifiers` telling keypad keys apart); 0 for a key
/// that has none (modifier keys alone, unknown keys).
uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
uint16_t VirtualKeyOf(const QKeyEvent& event);
/// The Shift, Ctrl and Alt bits of the pressed modifiers.
uint16_t ModifierBitsOf(Qt::KeyboardModifiers modifiers);
/// True for the keys a PC keyboard sends as extended: the arrows, Insert, Delete, Home, End,
/// Page Up and Page Down of the cursor block.
bool IsExtendedKey(uint16_t vk);
/// The Qt key of a virtual-key code (the inverse of VirtualKeyOf for the keys it knows);
/// Qt::Key_unknown for a code without one.
int QtKeyOf(uint16_t vk);

}  // namespace framework
