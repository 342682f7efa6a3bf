// Letter classes and case of a byte in a given code page: what the C library's isupper, islower,
// isalpha, isdigit, isalnum and toupper/tolower give for a single-byte locale of that code page.
//
// Letters are the bytes whose character is a Unicode letter: in CP866 and CP1251 that is the Latin
// and the Cyrillic letters, Ё/ё included, and CP1251's micro sign (small, without a capital). A
// letter's other-case byte is the byte of its Unicode case partner in the same code page; a byte
// whose partner the code page lacks, and every byte that is no letter (box drawing, punctuation),
// keeps its value. Digits are the ASCII digits only.
//
// The word characters of the text views are narrower: see `IsWordChar`.
#pragma once

#include <string>
#include <string_view>

namespace charset {

bool IsUpper(unsigned char byte, int codePage);
bool IsLower(unsigned char byte, int codePage);
bool IsAlpha(unsigned char byte, int codePage);
bool IsDigit(unsigned char byte);
bool IsAlnum(unsigned char byte, int codePage);

/// A word character of the text views and of the quoting initials: the ten digits, the 52 Latin
/// letters and the 66 Russian letters (Ё and ё included) of the code page.
bool IsWordChar(unsigned char byte, int codePage);

unsigned char ToUpper(unsigned char byte, int codePage);
unsigned char ToLower(unsigned char byte, int codePage);

/// The text with every byte upper-cased (the system's CharUpperA over a buffer).
std::string ToUpper(std::string_view text, int codePage);
/// The text with every byte lower-cased.
std::string ToLower(std::string_view text, int codePage);

}  // namespace charset
