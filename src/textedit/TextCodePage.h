// Letter classes, upper-casing and the Windows-to-DOS conversion for the sets that text in a
// buffer can be in: CP866 (stored message text, and the editor with pseudographics on), CP1251
// (the editor otherwise), as the character-set layer defines them: Latin and Cyrillic letters
// (Ё/ё included) have case; digits are the ASCII digits. And UTF-8 (a message written in it),
// compared byte by byte: only ASCII letters have case there, and every byte of a character
// beyond ASCII counts as a letter, so that words and matches never end inside a character.
#pragma once

#include <string>
#include <string_view>

enum class TextCodePage {
    Cp866,
    Cp1251,
    Utf8,
};

/// The code page of the editor's text: CP866 with `UseDos` on, CP1251 otherwise.
inline TextCodePage EditorCodePage(bool useDos) { return useDos ? TextCodePage::Cp866 : TextCodePage::Cp1251; }

unsigned char TextCharUpper(TextCodePage cp, unsigned char c);
bool TextIsUpper(TextCodePage cp, unsigned char c);
bool TextIsLower(TextCodePage cp, unsigned char c);
bool TextIsDigit(unsigned char c);
bool TextIsAlnum(TextCodePage cp, unsigned char c);

/// CP1251 to CP866, byte by byte; a character CP866 lacks becomes '?'.
std::string TextAnsiToOem(std::string_view text);
