// Reading raw nodelist text and formatting the texts of the strings file.

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define LV_CRC_CLMUL 1
#include <immintrin.h>
#endif

#include "nodelist/NodelistInternal.h"
#include "platform/Ascii.h"
#include "platform/File.h"

namespace nodelist::internal {

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

// kCrc[0] is the usual byte table; kCrc[k][b] is the CRC of byte b followed by k zero bytes, so
// eight table look-ups advance the CRC by eight bytes at once.
struct CrcTables {
    uint32_t t[8][256];
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables c{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
        c.t[0][i] = v;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
    return c;
}

constexpr CrcTables kCrc = MakeCrcTables();


#if defined(LV_CRC_CLMUL)

#define LV_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

// The CRC of `len` bytes (at least 64, a multiple of 16) by carry-less multiplication, for
// processors that have it: four 128-bit lanes are folded forward 512 bits at a time, folded into
// one lane, and the 128 bits left are reduced to 32 (by 64 bits, then a Barrett reduction). The
// constants are x^n mod P for the reflected polynomial, the last pair P itself and its Barrett
// quotient, all in the bit-reflected form that the reflected CRC works in.
LV_CLMUL_TARGET uint32_t CrcFold(uint32_t crc, const unsigned char* p, size_t len);

LV_CLMUL_TARGET inline __m128i Load128(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One lane folded forward over the distance that the constants `k` stand for, plus the next data.
LV_CLMUL_TARGET inline __m128i Fold128(__m128i lane, __m128i k, __m128i next)
{
    __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

LV_CLMUL_TARGET uint32_t CrcFold(uint32_t crc, const unsigned char* p, size_t len)
{
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, 0, 0);
    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = Load128(p + 16);
    __m128i x3 = Load128(p + 32);
    __m128i x4 = Load128(p + 48);
    p += 64;
    len -= 64;
    for (; len >= 64; p += 64, len -= 64) {
        x1 = Fold128(x1, k1k2, Load128(p));
        x2 = Fold128(x2, k1k2, Load128(p + 16));
        x3 = Fold128(x3, k1k2, Load128(p + 32));
        x4 = Fold128(x4, k1k2, Load128(p + 48));
    }
    x1 = Fold128(x1, k3k4, x2);
    x1 = Fold128(x1, k3k4, x3);
    x1 = Fold128(x1, k3k4, x4);
    for (; len >= 16; p += 16, len -= 16)
        x1 = Fold128(x1, k3k4, Load128(p));

    // 128 bits to 64, then to 32 with the low word carried over by k5.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    // Barrett reduction: the quotient by P from the low word, then its product with P.
    __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10), low32);
    x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(q, poly, 0x00));
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HaveClmul()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return have;
}

#endif

}  // namespace

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t len)
{
    const auto* p = static_cast<const unsigned char*>(data);
#if defined(LV_CRC_CLMUL)
    if (len >= 64 && HaveClmul()) {
        const size_t bulk = len & ~size_t(15);
        crc = CrcFold(crc, p, bulk);
        p += bulk;
        len -= bulk;
    }
#endif
    const auto& t = kCrc.t;
    for (; len >= 8; len -= 8, p += 8) {
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; len; --len, ++p)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

TLineReader::TLineReader(int fd, uint64_t startOffset, bool withCrc)
    : m_fd(fd), m_withCrc(withCrc), m_bufStart(startOffset), m_buf(kBufferBytes)
{
    m_line.reserve(kMaxLineBytes + 1);
}

bool TLineReader::Fill()
{
    if (m_atEof || m_failed)
        return false;
    m_bufStart += m_end;
    m_begin = m_end = m_stop = 0;
    ssize_t got = platform::ReadFile(m_fd, m_buf.data(), m_buf.size());
    if (got < 0) {
        m_failed = true;
        return false;
    }
    if (got == 0) {
        m_atEof = true;
        return false;
    }
    m_end = size_t(got);
    if (m_withCrc)
        m_crc = CrcUpdate(m_crc, m_buf.data(), m_end);
    const void* z = std::memchr(m_buf.data(), kCtrlZ, m_end);
    m_ctrlZ = z != nullptr;
    m_stop = z ? size_t(static_cast<const char*>(z) - m_buf.data()) : m_end;
    return true;
}

namespace {

#if defined(__SSE2__)
// Bit i of `lfs` and `commas` tells whether p[i] is an LF or a comma, for the 64 bytes at p.
inline void Masks64(const char* p, uint64_t& lfs, uint64_t& commas)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(',');
    auto bits = [&](int k, __m128i what) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, what)))) << (16 * k);
    };
    lfs = bits(0, lf) | bits(1, lf) | bits(2, lf) | bits(3, lf);
    commas = bits(0, comma) | bits(1, comma) | bits(2, comma) | bits(3, comma);
}
#endif

// The offset of the first LF in p[0..n), or n; on the way, the offsets of the commas before it and
// before kMaxLineBytes go to `commas` until `max` are found. Sixty-four bytes are looked at a step
// (a nodelist line is seldom longer than two steps), so a line costs few branches.
size_t ScanLine(const char* p, size_t n, size_t* commas, size_t max, size_t& found)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        uint64_t lfs, marks;
        Masks64(p + i, lfs, marks);
        if (lfs)
            marks &= (lfs & (0 - lfs)) - 1;  // only the commas before the LF
        if (i + 64 > kMaxLineBytes && i < kMaxLineBytes)
            marks &= (uint64_t(1) << (kMaxLineBytes - i)) - 1;  // kMaxLineBytes - i < 64 here
        else if (i >= kMaxLineBytes)
            marks = 0;
        for (; marks && found < max; marks &= marks - 1)
            commas[found++] = i + size_t(__builtin_ctzll(marks));
        if (lfs)
            return i + size_t(__builtin_ctzll(lfs));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n')
            return i;
        if (p[i] == ',' && found < max && i < kMaxLineBytes)
            commas[found++] = i;
    }
    return n;
}

}  // namespace

bool TLineReader::Read(std::string_view& line, uint64_t& lineStart, size_t* commas, size_t max, size_t* found)
{
    if (m_textEnded)
        return false;
    if (m_begin == m_stop && (m_ctrlZ || !Fill() || (m_begin == m_stop && m_ctrlZ))) {
        m_textEnded = m_ctrlZ;
        return false;
    }
    lineStart = Position();
    m_line.clear();
    size_t total = 0;      // bytes of the whole line, however much of it is kept
    char last = '\0';      // its last byte, to drop the CR of a CR LF end
    bool carried = false;  // the line spans buffers and is collected in m_line
    while (true) {
        const char* p = m_buf.data() + m_begin;
        size_t avail = m_stop - m_begin;
        const char* nl;
        size_t segment;
        if (!carried && commas) {
            // Commas are kept only while the line lies in one buffer; a carried line is searched
            // again once it is whole.
            *found = 0;
            segment = ScanLine(p, avail, commas, max, *found);
            nl = segment < avail ? p + segment : nullptr;
        } else {
            nl = static_cast<const char*>(std::memchr(p, '\n', avail));
            segment = nl ? size_t(nl - p) : avail;
        }
        bool atCtrlZ = !nl && m_ctrlZ;  // the text ends with this line
        if (segment) {
            total += segment;
            last = p[segment - 1];
        }
        bool ends = nl || atCtrlZ;
        m_textEnded = atCtrlZ;
        if (ends && !carried) {
            line = std::string_view(p, std::min(segment, kMaxLineBytes));
            m_begin += nl ? segment + 1 : segment;
            break;
        }
        if (m_line.size() < kMaxLineBytes)
            m_line.append(p, std::min(segment, kMaxLineBytes - m_line.size()));
        carried = true;
        m_begin += nl ? segment + 1 : segment;
        if (ends) {
            line = m_line;
            break;
        }
        if (!Fill()) {
            if (m_failed)
                return false;
            line = m_line;
            break;
        }
    }
    if (total <= kMaxLineBytes && last == '\r')
        line.remove_suffix(1);
    if (commas && carried)
        *found = FindCommas(line, commas, max);
    return true;
}

uint32_t TLineReader::FinishCrc()
{
    while (Fill()) {
    }
    return m_failed ? 0 : m_crc;
}

size_t FindCommas(std::string_view text, size_t* at, size_t max)
{
    const char* p = text.data();
    const size_t n = text.size();
    size_t found = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: a mask of the commas among them, taken lowest bit first.
    const __m128i comma = _mm_set1_epi8(',');
    for (; i + 16 <= n && found < max; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        for (; mask && found < max; mask &= mask - 1)
            at[found++] = i + size_t(__builtin_ctz(mask));
    }
#endif
    for (; i < n && found < max; ++i)
        if (p[i] == ',')
            at[found++] = i;
    return found;
}

size_t SplitFields(std::string_view line, std::string_view* fields, size_t max)
{
    size_t n = 0;
    while (n + 1 < max) {
        size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            break;
        fields[n++] = line.substr(0, comma);
        line.remove_prefix(comma + 1);
    }
    fields[n++] = line;
    return n;
}

namespace {

// Reads "[blanks][sign]digits" from `text` at `pos` the way strtoul does; false when no digit.
bool ReadUnsigned(std::string_view text, size_t& pos, unsigned long long& value)
{
    size_t i = pos;
    while (i < text.size() && platform::IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + unsigned(text[i] - '0');  // wraps like the 16-bit store below
    value = negative ? 0 - v : v;
    pos = i;
    return true;
}

}  // namespace

uint16_t ParseNumber16(std::string_view text)
{
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        // The usual field: digits only, nothing to skip.
        uint32_t v = 0;
        for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            v = v * 10 + uint32_t(text[i] - '0');  // kept to 16 bits below, as the full reader does
        return static_cast<uint16_t>(v);
    }
    size_t pos = 0;
    unsigned long long v = 0;
    ReadUnsigned(text, pos, v);
    return static_cast<uint16_t>(v);
}

TFidoAddr ParseAddress4(std::string_view text)
{
    TFidoAddr a;
    uint16_t* parts[4] = {&a.zone, &a.net, &a.node, &a.point};
    const char separators[3] = {':', '/', '.'};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned long long v = 0;
        if (!ReadUnsigned(text, pos, v))
            break;
        *parts[i] = static_cast<uint16_t>(v);
        if (i == 3 || pos >= text.size() || text[pos] != separators[i])
            break;
        ++pos;
    }
    return a;
}

}  // namespace nodelist::internal
