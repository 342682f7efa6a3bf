// The IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320, standard 256-entry table), with the start
// value and final step left to the caller: JAM starts at 0xFFFFFFFF over lower-cased text and does
// not invert at the end; the nodelist index starts at 0.
#pragma once

#include <cstddef>
#include <cstdint>

/// Runs the table-driven CRC over `len` bytes from `crc`, without any final inversion.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t len);
/// JAM's CRC: start 0xFFFFFFFF, each byte folded to lower case (A-Z), no final inversion.
uint32_t JamCrc32(const char* data, size_t len);
