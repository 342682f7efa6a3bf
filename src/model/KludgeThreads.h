// Reply threads from the MSGID and REPLY kludges of an area's messages. Many tossers store no
// reply links in the headers; a reply still names its parent's MSGID in its REPLY kludge, so the
// threads can be found by matching the two across the area. The index is kept in memory only;
// nothing is written to the base.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct MbArea;

class TKludgeThreads {
public:
    /// Reads the MSGID and REPLY of the messages of `base` not read yet (all of them when the
    /// base holds fewer messages than were read, after a purge). A message that cannot be read
    /// counts as one without kludges.
    void Update(MbArea* base);
    /// Messages read so far.
    uint32_t Count() const { return uint32_t(m_msgid.size()); }

    /// The message whose MSGID the REPLY of message `number` names; 0 when none does.
    uint32_t ParentOf(uint32_t number) const;
    /// The messages whose REPLY names the MSGID of message `number`, in base order.
    std::vector<uint32_t> RepliesOf(uint32_t number) const;

private:
    void Link();

    std::vector<std::string> m_msgid;  // by number - 1; "" for none
    std::vector<std::string> m_reply;
    std::unordered_map<std::string, uint32_t> m_byMsgid;  // first message of each MSGID
    std::vector<uint32_t> m_parent;                        // by number - 1
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_children;
};
