// The read-ahead window: moving on through a file, the helper's stretch, the look at the version.

#include "msgbase/ReadWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/File.h"
#include "platform/Time.h"

bool ReadWindow::MoveOn(int fd, uint64_t offset, uint64_t limit, bool& failed)
{
    failed = false;
    const size_t lead = m_options.lead;
    const ssize_t ahead = m_ahead.Started() ? m_ahead.Collect() : -1;
    const uint64_t end = m_start + m_size;
    const bool runsOn = m_size > 0 && offset >= m_start && offset <= end && end - offset <= lead;
    const size_t tail = runsOn ? size_t(end - offset) : 0;  // less than the read, so within the lead
    size_t stretch = 0;  // bytes of the file read into the new buffer
    if (runsOn && ahead >= 0 && m_nextStart == end) {
        unsigned char* from = m_next.get() + lead - tail;
        std::memcpy(from, m_data + (offset - m_start), tail);
        std::swap(m_bytes, m_next);
        m_data = from;
        m_start = offset;
        m_size = tail + size_t(ahead);
        stretch = size_t(ahead);
    } else {
        const uint64_t from = runsOn ? end : m_options.alignStart ? offset & ~uint64_t(WindowBuffer::kPage - 1) : offset;
        WindowBuffer buffer = std::move(m_bytes);
        if (!buffer || buffer.Shared()) {
            WindowBuffer own = WindowBuffer::Allocate(lead + m_options.stretch);
            if (own && tail > 0)
                std::memcpy(own.get() + lead - tail, m_data + (offset - m_start), tail);
            buffer = std::move(own);
        } else if (tail > 0) {
            std::memmove(buffer.get() + lead - tail, m_data + (offset - m_start), tail);
        }
        m_data = nullptr;
        m_size = 0;
        if (!buffer)
            return false;  // no memory: the reader reads from the file instead
        unsigned char* into = buffer.get() + lead;
        const uint64_t left = limit - std::min(from, limit);
        const ssize_t got = platform::PreadAt(fd, from, into, size_t(std::min<uint64_t>(m_options.stretch, left)));
        m_bytes = std::move(buffer);
        if (got < 0) {
            m_lastReadEnd = 0;
            failed = true;
            return false;
        }
        m_data = into - tail;
        m_start = from - tail;
        m_size = tail + size_t(got);
        stretch = size_t(got);
    }
    m_nextStart = 0;  // none
    if (m_options.readAhead && stretch == m_options.stretch)
        StartAhead(fd, limit);
    return true;
}

void ReadWindow::StartAhead(int fd, uint64_t limit)
{
    const uint64_t next = m_start + m_size;
    if (next >= limit)
        return;
    if (!m_next || m_next.Shared())
        m_next = WindowBuffer::Allocate(m_options.lead + m_options.stretch);
    if (!m_next)
        return;
    m_nextStart = next;
    if (!m_ahead.Start(fd, next, m_next.get() + m_options.lead,
                       size_t(std::min<uint64_t>(m_options.stretch, limit - next)))) {
        // Read by this thread after all: then into the window's own buffer, as without a helper,
        // so that one buffer a window stays in the processor's cache instead of two in turn.
        m_ahead.Cancel();
        m_nextStart = 0;
    }
}

const unsigned char* ReadWindow::BytesMovingOn(int fd, uint64_t offset, size_t n, ssize_t& got, uint64_t limit)
{
    got = 0;
    if (n > m_options.lead || m_lastReadEnd == 0 || offset < m_lastReadEnd || offset - m_lastReadEnd > m_options.stretch)
        return nullptr;
    bool failed = false;
    if (!MoveOn(fd, offset, limit, failed)) {
        got = failed ? -1 : 0;
        return nullptr;
    }
    const size_t at = size_t(offset - m_start);
    const size_t take = std::min(n, m_size - std::min(at, m_size));
    m_lastReadEnd = offset + take;
    got = ssize_t(take);
    return m_data + at;
}

ssize_t ReadWindow::ReadFromFile(int fd, uint64_t offset, void* out, size_t n)
{
    const ssize_t got = platform::PreadAt(fd, offset, out, n);
    NoteRead(offset, got);
    return got;
}

bool WindowCheck::Due(uint64_t writes) const
{
    return writes != m_writes || platform::MonotonicMilliseconds() - m_at >= kTrustMs;
}

void WindowCheck::Looked(uint64_t writes)
{
    m_at = platform::MonotonicMilliseconds();
    m_writes = writes;
}
