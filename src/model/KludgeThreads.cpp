// Threads by MSGID and REPLY.

#include "model/KludgeThreads.h"

#include <optional>
#include <string_view>
#include <vector>

#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"

namespace {

// The value of a MSGID or REPLY field as it is matched: without the keyword, blanks around it
// and letter case (writers differ in the case of the serial number's hex digits).
std::string Key(std::string_view ctrl, std::string_view name)
{
    const std::optional<std::string> field = FindControlField(ctrl, name);
    if (!field)
        return {};
    std::string value = field->substr(name.size());
    if (!value.empty() && value.front() == ':')
        value.erase(0, 1);
    const size_t first = value.find_first_not_of(' ');
    const size_t last = value.find_last_not_of(' ');
    if (first == std::string::npos)
        return {};
    value = value.substr(first, last - first + 1);
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return value;
}

}  // namespace

void TKludgeThreads::Update(MbArea* base)
{
    const uint32_t count = base ? base->count : 0;
    if (count < m_msgid.size()) {
        m_msgid.clear();
        m_reply.clear();
    }
    if (count == m_msgid.size() && m_parent.size() == count)
        return;
    std::vector<char> ctrl;
    for (uint32_t n = uint32_t(m_msgid.size()) + 1; n <= count; ++n) {
        std::string msgid, reply;
        if (MbMessage* msg = MbOpenMessage(base, kMsgRead, n)) {
            const uint32_t length = MbControlLength(msg);
            if (length != 0xFFFFFFFFu) {
                ctrl.assign(size_t(length) + 1, '\0');
                if (MbReadMessage(msg, nullptr, 0, 0, nullptr, length, ctrl.data()) != 0xFFFFFFFFu) {
                    const std::string_view view(ctrl.data());
                    msgid = Key(view, "MSGID");
                    reply = Key(view, "REPLY");
                }
            }
            MbCloseMessage(msg);
        }
        m_msgid.push_back(std::move(msgid));
        m_reply.push_back(std::move(reply));
    }
    Link();
}

void TKludgeThreads::Link()
{
    m_byMsgid.clear();
    m_children.clear();
    for (size_t i = 0; i < m_msgid.size(); ++i)
        if (!m_msgid[i].empty())
            m_byMsgid.emplace(m_msgid[i], uint32_t(i) + 1);
    m_parent.assign(m_msgid.size(), 0);
    for (size_t i = 0; i < m_reply.size(); ++i) {
        if (m_reply[i].empty())
            continue;
        const auto found = m_byMsgid.find(m_reply[i]);
        const uint32_t self = uint32_t(i) + 1;
        if (found == m_byMsgid.end() || found->second == self)
            continue;
        m_parent[i] = found->second;
        m_children[found->second].push_back(self);
    }
}

uint32_t TKludgeThreads::ParentOf(uint32_t number) const
{
    return number >= 1 && number <= m_parent.size() ? m_parent[number - 1] : 0;
}

std::vector<uint32_t> TKludgeThreads::RepliesOf(uint32_t number) const
{
    const auto found = m_children.find(number);
    return found == m_children.end() ? std::vector<uint32_t>() : found->second;
}
