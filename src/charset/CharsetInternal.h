// Tables shared by the files of the character-set layer. Nothing outside src/charset/ includes this.
#pragma once

#include "charset/CodePages.h"

namespace charset::detail {

// Bits of kHighClasses.
inline constexpr unsigned char kUpperBit = 1;
inline constexpr unsigned char kLowerBit = 2;
inline constexpr unsigned char kAlphaBit = 4;

// Generated tables (CodePageTables.cpp), indexed [code page][byte - 0x80].
extern const char32_t kUpperHalves[kCodePageCount][128];
extern const unsigned char kHighClasses[kCodePageCount][128];
extern const unsigned char kHighToUpper[kCodePageCount][128];
extern const unsigned char kHighToLower[kCodePageCount][128];

}  // namespace charset::detail
