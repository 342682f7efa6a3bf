// The C library's iconv as an independent reference for the code-page tests.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace charsettest {

/// One iconv conversion descriptor; `Ok()` is false when the system lacks the conversion.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (Ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    /// The whole input converted, or nullopt when iconv rejects any of it.
    std::optional<std::string> Convert(std::string_view in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        std::string src(in);
        char* ip = src.data();
        size_t il = src.size();
        char* op = out.data();
        size_t ol = out.size();
        if (iconv(m_cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
            return std::nullopt;
        // Flush: the CP1255 and CP1258 decoders hold a base letter back for a combining mark.
        if (iconv(m_cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - ol);
        return out;
    }

private:
    iconv_t m_cd;
};

/// The character of one byte in an iconv character set; nullopt when iconv has no character for
/// it (or does not know the set).
inline std::optional<char32_t> DecodeByte(const char* iconvName, unsigned char byte)
{
    Iconv cd("UTF-32LE", iconvName);
    if (!cd.Ok())
        return std::nullopt;
    std::optional<std::string> out = cd.Convert(std::string(1, static_cast<char>(byte)));
    if (!out || out->size() != 4)
        return std::nullopt;
    auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>((*out)[static_cast<size_t>(i)])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

/// UTF-8 text in an iconv character set, or nullopt when a character is missing there.
inline std::optional<std::string> Encode(std::string_view utf8, const char* iconvName)
{
    Iconv cd(iconvName, "UTF-8");
    if (!cd.Ok())
        return std::nullopt;
    return cd.Convert(utf8);
}

}  // namespace charsettest
