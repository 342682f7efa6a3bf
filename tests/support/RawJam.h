// JAM bases written byte by byte, the way another program (a tosser) lays them out, so that tests
// can hold the layer's own writer to bases whose subfields it would have written differently.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct TRawJamMessage {
    std::vector<std::pair<uint16_t, std::string>> subfields;  ///< (id, data) in file order
    std::string text;                                          ///< stored in .jdt as it is
    uint32_t attribute = 0x01000000;  ///< JAM attribute bits; echomail by default
    uint32_t dateWritten = 1700000000;
    uint32_t dateProcessed = 0;
};

/// Writes <base>.jhr, .jdt and .jdx holding `messages` (base message number 1), and an empty
/// .jlr. Every header lies right after the one before it.
void WriteRawJamBase(const std::string& base, const std::vector<TRawJamMessage>& messages);

}  // namespace testsupport
