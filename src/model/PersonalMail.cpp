// Personal mail: the scan over the areas' receiver indexes.

#include "model/PersonalMail.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "charset/Recode.h"
#include "model/EchoArea.h"
#include "msgbase/Crc32.h"

namespace {

unsigned char FoldAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The written stamp as one number that orders by time.
uint32_t StampKey(DosStamp s) { return (uint32_t(s.date) << 16) | s.time; }

}  // namespace

bool IsUserName(const char* field, size_t size, const std::vector<std::string>& names)
{
    const size_t length = strnlen(field, size);
    for (const std::string& name : names) {
        if (name.size() != length)
            continue;
        size_t i = 0;
        while (i < length && FoldAscii(static_cast<unsigned char>(field[i])) == FoldAscii(static_cast<unsigned char>(name[i])))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

std::vector<std::string> PersonalNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
        for (std::string form : {name, charset::CharToOem(name)})
            if (!form.empty() && std::find(out.begin(), out.end(), form) == out.end())
                out.push_back(std::move(form));
    return out;
}

void SortNewestFirst(std::vector<TPersonalMessage>& messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const TPersonalMessage& a, const TPersonalMessage& b) {
        const uint32_t ka = StampKey(a.header.written), kb = StampKey(b.header.written);
        if (ka != kb)
            return ka > kb;
        if (a.area != b.area)
            return a.area > b.area;
        return a.number > b.number;
    });
}

TPersonalScan::TPersonalScan(std::vector<TEchoArea*> areas, std::vector<std::string> names)
    : m_areas(std::move(areas)), m_names(std::move(names))
{
    for (const std::string& name : m_names) {
        m_hashes.push_back(MbToNameHash(name.c_str()));
        m_crcs.push_back(JamCrc32(name.data(), name.size()));
    }
}

void TPersonalScan::BeginArea()
{
    m_started = true;
    m_next = 1;
    m_keys.clear();
    TEchoArea* area = m_areas[m_area];
    m_kind = area && area->Base() ? MbReceiverKeys(area->Base(), m_keys) : MbReceiverKeyKind::None;
    // An index that could not be read gives no keys: the headers are read instead, so nothing
    // is missed because of it.
}

void TPersonalScan::Look(uint32_t number)
{
    TEchoArea& area = *m_areas[m_area];
    ++m_headersRead;
    const MbHeader header = area.ReadHeader(number);
    if (!IsUserName(header.toName, sizeof header.toName, m_names))
        return;
    TPersonalMessage found;
    found.area = m_area;
    found.number = number;
    found.id = MbNumberToId(area.Base(), number);
    found.header = header;
    found.read = area.ReadMark(header);
    m_found.push_back(found);
}

bool TPersonalScan::Step(std::chrono::steady_clock::duration budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // The clock is asked every this many positions looked at without reading a header, and after
    // every header read.
    constexpr uint32_t kKeysPerClockCheck = 4096;
    while (!Done()) {
        if (!m_started)
            BeginArea();
        TEchoArea* area = m_areas[m_area];
        const uint32_t count = area && area->Base() ? area->MessageCount() : 0;
        const std::vector<uint32_t>& wanted = m_kind == MbReceiverKeyKind::JamCrc ? m_crcs : m_hashes;
        const bool indexed = m_kind != MbReceiverKeyKind::None && m_keys.size() == count;
        while (m_next <= count) {
            const uint32_t number = m_next++;
            if (indexed) {
                const uint32_t key = m_keys[number - 1];
                if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) {
                    if (number % kKeysPerClockCheck == 0 && std::chrono::steady_clock::now() >= deadline)
                        return false;
                    continue;
                }
            }
            Look(number);
            if (std::chrono::steady_clock::now() >= deadline)
                return Done();
        }
        ++m_area;
        m_started = false;
        m_keys.clear();
        m_keys.shrink_to_fit();
    }
    return true;
}

void TPersonalScan::Run()
{
    while (!Step(std::chrono::hours(1))) {
    }
}

std::vector<TPersonalMessage> TPersonalScan::TakeFound()
{
    std::vector<TPersonalMessage> found = std::move(m_found);
    m_found.clear();
    SortNewestFirst(found);
    return found;
}
