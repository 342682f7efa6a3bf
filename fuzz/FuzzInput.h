// Splitting one fuzz input into pieces, and the scratch folder the file-reading entries write
// their pieces into. Shared by the entry libraries of this folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzentry {

/// Reads a fuzz input front to back. Lengths read from the input are clamped to what is left, so
/// any byte string splits into some pieces.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Left() const { return m_size - m_pos; }
    uint8_t Byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    uint32_t U16() { uint32_t lo = Byte(); return lo | (uint32_t(Byte()) << 8); }
    uint32_t U32() { uint32_t lo = U16(); return lo | (U16() << 16); }
    /// The next `n` bytes, fewer when the input ends first.
    std::string Take(size_t n)
    {
        n = n < Left() ? n : Left();
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    /// A piece preceded by its u32 length.
    std::string Part() { return Take(U32()); }
    std::string Rest() { return Take(Left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

/// A folder private to this process, made on first use and emptied by Reset(); it is removed
/// when the process ends.
class ScratchDir {
public:
    static ScratchDir& Get();
    /// Removes everything inside the folder.
    void Reset();
    const std::string& Path() const { return m_path; }
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }
    /// Writes `data` to File(name), replacing it.
    void Write(std::string_view name, std::string_view data) const;

private:
    ScratchDir();
    ~ScratchDir();
    std::string m_path;
};

}  // namespace fuzzentry
