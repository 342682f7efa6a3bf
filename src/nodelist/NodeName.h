// The one ordering of sysop names in the compiled nodelist. Names are CP866 bytes; the sort of the
// index and every look-up by name use these comparisons, so a binary search always agrees with the
// order on disk and in memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace nodelist {

/// The byte with ASCII and CP866 Cyrillic capitals (Ё, Є, Ї, Ў included) turned into small letters.
/// Other bytes are returned unchanged.
unsigned char FoldNameByte(unsigned char c);

/// Compares the case-folded bytes as unsigned values; a name that is a prefix of the other sorts
/// first. <0, 0, >0.
int CompareNamesFolded(std::string_view a, std::string_view b);

/// The case-sensitive order: the folded comparison, ties broken by the raw bytes. The index is
/// sorted by this, so names equal ignoring case stand next to each other.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace nodelist
