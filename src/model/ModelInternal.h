// What the area kinds share and the rest of the program does not see: small reads and writes of
// last-read files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace model_internal {

/// Reads `n` bytes (2 or 4) little-endian at `offset` of `path` (found ignoring case). False when
/// the file cannot be opened or holds fewer bytes there.
bool ReadLittleEndianAt(const std::string& path, uint64_t offset, size_t n, uint32_t& value);
/// Writes `n` bytes (2 or 4) little-endian at `offset`, creating the file when it is missing (with
/// the name as given). False when it cannot be opened or written.
bool WriteLittleEndianAt(const std::string& path, uint64_t offset, size_t n, uint32_t value);

}  // namespace model_internal
