// Names of Windows virtual-key codes, for the key text of menus and the keyboard page. Bindings
// keep the Windows codes in the settings file, so the names follow those codes whatever keyboard
// the program runs on.
#pragma once

#include <cstdint>
#include <string>

/// The name of a virtual key: "Bksp", "Tab", "Return", "Esc", "Space", "PgUp", "PgDn", "End",
/// "Home", "Left", "Up", "Right", "Down", "Ins", "Del"; the digit or letter itself for 0-9 and A-Z;
/// the digit for the keypad digits; "F1" ... "F24"; our own names for the other keys of a PC
/// keyboard ("Num *", "Caps Lock", ";" ...); "#" and two hex digits for a code without a name.
std::string VirtualKeyName(uint16_t vk);
