// Personal mail: the messages addressed to any of the user's names, in every area. The bases'
// own indexes of receivers (Squish's to-name hashes, JAM's receiver CRCs) say which messages may
// be addressed to a name without reading their headers; only those headers are read, to confirm.
// A *.msg directory has no such index and has every header read.
//
// The scan works in slices (Step), so that a window can run it between its input events, and
// runs on the thread that owns the areas, like every other use of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/MsgBase.h"

class TEchoArea;

/// One message found.
struct TPersonalMessage {
    size_t area = 0;      ///< index into the areas the scan was given
    uint32_t number = 0;  ///< its position in the area when it was found
    uint32_t id = 0;      ///< the base's id of it (MbNumberToId), which a later delete does not move
    MbHeader header;
    bool read = false;    ///< the area's read mark
};

/// True when the to-name field `field` (at most `size` bytes, NUL-terminated when shorter) is one
/// of `names`, letters A-Z compared without case (as the bases' indexes fold them).
bool IsUserName(const char* field, size_t size, const std::vector<std::string>& names);

/// The user's names as the settings hold them (the Windows code page) and as the bases store
/// them (CP866), each once: the forms a to-name field may carry them in.
std::vector<std::string> PersonalNames(const std::vector<std::string>& names);

/// Newest first: by the date written, then by area and position, later first.
void SortNewestFirst(std::vector<TPersonalMessage>& messages);

class TPersonalScan {
public:
    /// A scan of `areas` (areas without a base are passed over) for mail to `names`. The areas
    /// must outlive the scan and not change count while it runs.
    TPersonalScan(std::vector<TEchoArea*> areas, std::vector<std::string> names);

    /// Scans until everything is done or about `budget` has passed. True once the scan is done.
    bool Step(std::chrono::steady_clock::duration budget);
    /// Everything at once.
    void Run();

    bool Done() const { return m_area >= m_areas.size(); }
    /// Areas scanned so far, of AreaCount().
    size_t AreasDone() const { return m_area; }
    size_t AreaCount() const { return m_areas.size(); }
    /// The messages found so far, in the order found.
    const std::vector<TPersonalMessage>& Found() const { return m_found; }
    /// The messages found, newest first; the scan keeps none of them.
    std::vector<TPersonalMessage> TakeFound();
    /// Headers read (to confirm or, in a base without an index of receivers, to look).
    uint64_t HeadersRead() const { return m_headersRead; }

private:
    void BeginArea();
    void Look(uint32_t number);

    std::vector<TEchoArea*> m_areas;
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_hashes;  ///< MbToNameHash of each name
    std::vector<uint32_t> m_crcs;    ///< JamCrc32 of each name
    std::vector<TPersonalMessage> m_found;
    uint64_t m_headersRead = 0;

    // The area being scanned: its keys (empty for one without an index) and the next position.
    size_t m_area = 0;
    bool m_started = false;
    MbReceiverKeyKind m_kind = MbReceiverKeyKind::None;
    std::vector<uint32_t> m_keys;
    uint32_t m_next = 1;
};
