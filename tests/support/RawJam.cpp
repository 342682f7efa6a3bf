// Writing raw JAM bases.

#include "RawJam.h"

#include "TempDir.h"

namespace testsupport {

namespace {

void Put32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

void Append32(std::string& out, uint32_t v)
{
    out.append(4, '\0');
    Put32(out, out.size() - 4, v);
}

void Append16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// The JAM CRC of a name: CRC-32 over the lower-cased bytes, not inverted.
uint32_t NameCrc(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

}  // namespace

void WriteRawJamBase(const std::string& base, const std::vector<TRawJamMessage>& messages)
{
    std::string jhr(1024, '\0');
    jhr.replace(0, 4, std::string("JAM\0", 4));
    Put32(jhr, 4, 1700000000);
    Put32(jhr, 8, 1);
    Put32(jhr, 12, uint32_t(messages.size()));
    Put32(jhr, 16, 0xFFFFFFFFu);
    Put32(jhr, 20, 1);
    std::string jdt;
    std::string jdx;
    uint32_t number = 1;
    for (const TRawJamMessage& m : messages) {
        std::string subs;
        std::string receiver;
        for (const auto& [id, data] : m.subfields) {
            Append16(subs, id);
            Append16(subs, 0);
            Append32(subs, uint32_t(data.size()));
            subs += data;
            if (id == 3)
                receiver = data;
        }
        const uint32_t offset = uint32_t(jhr.size());
        std::string h(76, '\0');
        h.replace(0, 4, std::string("JAM\0", 4));
        h[4] = 1;
        Put32(h, 8, uint32_t(subs.size()));
        Put32(h, 16, 0xFFFFFFFFu);
        Put32(h, 20, 0xFFFFFFFFu);
        Put32(h, 36, m.dateWritten);
        Put32(h, 44, m.dateProcessed);
        Put32(h, 48, number++);
        Put32(h, 52, m.attribute);
        Put32(h, 60, uint32_t(jdt.size()));
        Put32(h, 64, uint32_t(m.text.size()));
        Put32(h, 68, 0xFFFFFFFFu);
        jhr += h + subs;
        jdt += m.text;
        Append32(jdx, NameCrc(receiver));
        Append32(jdx, offset);
    }
    WriteFileBytes(base + ".jhr", jhr);
    WriteFileBytes(base + ".jdt", jdt);
    WriteFileBytes(base + ".jdx", jdx);
    WriteFileBytes(base + ".jlr", "");
}

}  // namespace testsupport
