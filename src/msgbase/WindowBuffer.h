// The buffer of a read-ahead window of the JAM and Squish readers.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

/// A page-aligned block of file bytes read ahead, shared by the window that reads into it and the
/// messages that view its bytes: a shared pointer whose count is a plain integer, as the handles
/// of an area are used by one thread at a time and the count changes twice a message. A window
/// reads into its block again only while no message shares it.
class WindowBuffer {
public:
    static constexpr size_t kPage = 4096;

    WindowBuffer() = default;
    WindowBuffer(const WindowBuffer& other) : m_block(other.m_block)
    {
        if (m_block)
            ++m_block->users;
    }
    WindowBuffer(WindowBuffer&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    WindowBuffer& operator=(WindowBuffer other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~WindowBuffer() { reset(); }

    /// A block of its own of at least `bytes` bytes; empty when there is no memory for one.
    static WindowBuffer Allocate(size_t bytes)
    {
        WindowBuffer b;
        auto* block = static_cast<unsigned char*>(std::aligned_alloc(kPage, (bytes + kPage - 1) & ~(kPage - 1)));
        if (!block)
            return b;
        b.m_block = new (std::nothrow) Block{1, block};
        if (!b.m_block)
            std::free(block);
        return b;
    }
    void reset()
    {
        if (m_block && --m_block->users == 0) {
            std::free(m_block->bytes);
            delete m_block;
        }
        m_block = nullptr;
    }
    unsigned char* get() const { return m_block ? m_block->bytes : nullptr; }
    bool Shared() const { return m_block && m_block->users > 1; }
    explicit operator bool() const { return m_block != nullptr; }

private:
    struct Block {
        unsigned users;
        unsigned char* bytes;
    };
    Block* m_block = nullptr;
};
