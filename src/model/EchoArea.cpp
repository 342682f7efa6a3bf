// What the three kinds of area share: the base's lifetime, reading and writing messages and
// headers, new messages and replies, the export row, the new-message count and the window list.

#include "model/EchoArea.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/Recode.h"
#include "msgbase/Control.h"
#include "platform/File.h"

namespace {

// An address of at least zone:net/node, optionally with .point; text after it is ignored
// ("2:5020/1.5@fidonet 1234abcd").
bool ParseFullAddress(std::string_view text, TFidoAddr& out)
{
    const std::string s(text);
    unsigned short zone = 0, net = 0, node = 0, point = 0;
    const int n = std::sscanf(s.c_str(), "%hu:%hu/%hu.%hu", &zone, &net, &node, &point);
    if (n < 3)
        return false;
    out = {zone, net, node, uint16_t(n == 4 ? point : 0)};
    return true;
}

std::vector<std::string> SplitWords(std::string_view s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i)
            words.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

uint16_t SignedPoint(const std::string& text) { return uint16_t(int16_t(std::atoi(text.c_str()))); }

// The first of `addresses` (from index `from` on) matching `dest` in the first `parts` of zone,
// net and node.
const TFidoAddr* FindAka(const std::vector<TFidoAddr>& addresses, size_t from, const TFidoAddr& dest,
                         int parts)
{
    for (size_t i = from; i < addresses.size(); ++i) {
        const TFidoAddr& a = addresses[i];
        if (a.zone != dest.zone)
            continue;
        if (parts >= 2 && a.net != dest.net)
            continue;
        if (parts >= 3 && a.node != dest.node)
            continue;
        return &a;
    }
    return nullptr;
}

// A database value: line ends as CR LF (a CR right after a CR is dropped), then the text in the
// display code page.
std::string PrepareDatabaseValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    char prev = 0;
    for (char c : text) {
        if (c == '\r') {
            if (prev != '\r')
                out += "\r\n";
        } else {
            out += c;
        }
        prev = c;
    }
    return charset::OemToChar(out);
}

}  // namespace

TEchoArea::TEchoArea(std::string tag, std::string basePath, uint16_t flags, uint16_t mode,
                     uint32_t addrZoneNet, uint32_t addrNodePoint, std::string description,
                     std::string group, int typeCode)
    : m_basePath(std::move(basePath)), m_group(std::move(group)), m_typeCode(typeCode),
      m_tag(std::move(tag)), m_description(std::move(description)), m_addrZoneNet(addrZoneNet),
      m_addrNodePoint(addrNodePoint), m_flags(flags)
{
    // The one place where areas get their bases: a base that is not there is made only in a
    // folder that is (a configuration with foreign drive letters must not grow a tree of them).
    if (mode != kMbModeOpen && !BaseExists()) {
        const std::string folder = BaseFolder();
        if (!platform::DirectoryExists(folder.empty() ? "." : folder)) {
            m_baseState = TBaseState::FolderMissing;
            return;
        }
    }
    m_base = MbOpenArea(m_basePath.c_str(), mode, flags);
    m_baseState = m_base ? TBaseState::Open : TBaseState::OpenFailed;
    m_baseError = m_base ? 0 : MbLastError;
}

bool TEchoArea::Reopen()
{
    if (!m_base)
        return false;
    MbArea* fresh = MbOpenArea(m_basePath.c_str(), kMbModeOpen, m_flags);
    if (!fresh)
        return false;
    if (MbCloseArea(m_base) != 0) {
        MbCloseArea(fresh);
        return false;
    }
    m_base = fresh;
    return true;
}

bool TEchoArea::BaseExists() const
{
    if (IsMsgDir())
        return platform::DirectoryExists(m_basePath);
    return platform::FileExists(m_basePath + ((m_flags & kMbOpenJam) ? ".jhr" : ".sqd"));
}

std::string TEchoArea::BaseFolder() const
{
    std::string path = m_basePath;
    if (IsMsgDir())
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
    return platform::DirectoryOf(path);
}

TEchoArea::~TEchoArea()
{
    if (m_base)
        MbCloseArea(m_base);
}

TFidoAddr TEchoArea::Address() const
{
    return {uint16_t(m_addrZoneNet & 0xFFFF), uint16_t(m_addrZoneNet >> 16),
            uint16_t(m_addrNodePoint & 0xFFFF), uint16_t(m_addrNodePoint >> 16)};
}

bool TEchoArea::ReadHeaderInto(uint32_t number, MbHeader& header) const
{
    if (!m_base)
        return false;
    MbMessage* msg = MbOpenMessage(m_base, kMsgRead, number);
    if (!msg || MbCheckMessage(msg) != 0)
        return false;
    MbHeader hdr{};
    const bool ok = MbReadMessage(msg, &hdr, 0, 0, nullptr, 0, nullptr) != 0xFFFFFFFFu;
    MbCloseMessage(msg);
    if (ok)
        header = hdr;
    return ok;
}

uint32_t TEchoArea::NumberOfId(uint32_t id) const
{
    if (!m_base || id == 0)
        return 0;
    return MbIdToNumber(m_base, id, kIdExact);
}

bool TEchoArea::ReplyAndParent(const TEchoMessage& reply, uint32_t& replyId, uint32_t& parent,
                               MbHeader& parentHeader) const
{
    if (!m_base || reply.number == 0)
        return false;
    replyId = MbNumberToId(m_base, reply.number);
    if (replyId == 0 || replyId == 0xFFFFFFFFu)
        return false;
    parent = NumberOfId(reply.header.replyTo);
    return parent != 0 && ReadHeaderInto(parent, parentHeader);
}

MbHeader TEchoArea::ReadHeader(uint32_t number) const
{
    MbHeader hdr{};
    ReadHeaderInto(number, hdr);
    return hdr;
}

bool TEchoArea::WriteHeader(uint32_t number, const MbHeader& header)
{
    if (!m_base)
        return false;
    MbMessage* msg = MbOpenMessage(m_base, kMsgReadWrite, number);
    if (!msg || MbCheckMessage(msg) != 0)
        return false;
    // The addresses stay those the base holds: a header from OpenMessage carries addresses
    // completed from the kludges (MSGID, INTL, FMPT), and writing those back would move the
    // message (a JAM netmail message would even get new address subfields, and so new INTL and
    // FMPT lines) just for being marked read.
    MbHeader written = header;
    MbHeader stored{};
    if (MbReadMessage(msg, &stored, 0, 0, nullptr, 0, nullptr) == 0xFFFFFFFFu) {
        const uint16_t err = MbLastError;
        MbCloseMessage(msg);
        MbLastError = err;
        return false;
    }
    written.origAddr = stored.origAddr;
    written.destAddr = stored.destAddr;
    // The *.msg writer puts addressing kludges after the header of a netmail message unless it
    // appends; an append with no text leaves the text as it is.
    const uint16_t append = (IsMsgDir() && m_base->kind == 0) ? 1 : 0;
    const bool ok = MbWriteMessage(msg, append, &written, nullptr, 0, 0, 0, nullptr) == 0;
    const uint16_t err = MbLastError;
    MbCloseMessage(msg);
    if (!ok)
        MbLastError = err;
    return ok;
}

bool TEchoArea::DeleteMessage(uint32_t number)
{
    if (!m_base)
        return false;
    // The *.msg base keeps its own high-water mark right across a delete.
    return MbDeleteMessage(m_base, number) == 0;
}

std::unique_ptr<TEchoMessage> TEchoArea::OpenMessage(uint32_t number)
{
    if (!m_base || number == 0 || number > m_base->count)
        return nullptr;
    auto msg = std::make_unique<TEchoMessage>(this, number);
    if (MbCheckMessage(msg->handle) != 0)
        return nullptr;
    CompleteAddresses(*msg);
    return msg;
}

void TEchoArea::CompleteAddresses(TEchoMessage& msg) const
{
    MbHeader& h = msg.header;
    TFidoAddr addr;
    if (!IsNetmail()) {
        if (ParseFullAddress(msg.Kludge("REPLYTO"), addr) || ParseFullAddress(msg.Kludge("MSGID"), addr))
            h.origAddr = addr;
        return;
    }
    const std::vector<std::string> intl = SplitWords(msg.Kludge("INTL"));
    if (ParseFullAddress(msg.Kludge("MSGID"), addr))
        h.origAddr = addr;
    else if (intl.size() >= 2 && ParseFullAddress(intl[1], addr))
        h.origAddr = addr;
    if (!intl.empty() && ParseFullAddress(intl[0], addr))
        h.destAddr = addr;
    const std::string fmpt = msg.Kludge("FMPT");
    if (!fmpt.empty())
        h.origAddr.point = SignedPoint(fmpt);
    const std::string topt = msg.Kludge("TOPT");
    if (!topt.empty())
        h.destAddr.point = SignedPoint(topt);
}

std::unique_ptr<TEchoMessage> TEchoArea::NewMessage(std::string_view fromName,
                                                    const TFidoAddr& ownAddr,
                                                    const std::vector<TFidoAddr>& ownAddresses,
                                                    const TFidoAddr& destAddr)
{
    auto msg = std::make_unique<TEchoMessage>();
    msg->area = this;
    MbHeader& h = msg->header;
    CopyField(h.fromName, sizeof h.fromName, fromName);
    h.attributes = kAttrLoc;
    h.origAddr = ownAddr;
    h.destAddr = destAddr;
    if (IsNetmail()) {
        h.attributes = kAttrLoc | kAttrPvt;
        const TFidoAddr* aka = FindAka(ownAddresses, 1, destAddr, 3);
        if (!aka)
            aka = FindAka(ownAddresses, 0, destAddr, 2);
        if (!aka)
            aka = FindAka(ownAddresses, 0, destAddr, 1);
        if (aka)
            h.origAddr = *aka;
    }
    return msg;
}

std::unique_ptr<TEchoMessage> TEchoArea::NewReply(const TEchoMessage& parent, bool withReply,
                                                  const TUserIdentity& user)
{
    const std::string name = user.names.empty() ? std::string() : user.names.front();
    auto msg = NewMessage(name, Address(), user.addresses, parent.header.origAddr);
    MbHeader& h = msg->header;
    CopyField(h.toName, sizeof h.toName, parent.header.fromName);
    CopyField(h.subject, sizeof h.subject, parent.header.subject);
    if (withReply) {
        if (m_base && parent.number != 0) {
            const uint32_t id = MbNumberToId(m_base, parent.number);
            if (id != 0xFFFFFFFFu)
                h.replyTo = id;
        }
        const std::string parentId = parent.Kludge("MSGID");
        if (!parentId.empty())
            msg->SetKludge("REPLY", parentId);
    }
    return msg;
}

TExportRow TEchoArea::ExportLine(const TEchoMessage& msg, std::string_view table,
                                 char identifierQuote)
{
    TExportRow row;
    std::string& st = row.statement;
    st = "INSERT INTO ";
    st += identifierQuote;
    for (char c : table) {
        st += c;
        if (c == identifierQuote)
            st += c;
    }
    st += identifierQuote;
    st += " VALUES (?, ?, ?, ?)";
    const MbHeader& h = msg.header;
    row.values[0] = PrepareDatabaseValue(std::string_view(h.fromName, strnlen(h.fromName, sizeof h.fromName)));
    row.values[1] = PrepareDatabaseValue(std::string_view(h.toName, strnlen(h.toName, sizeof h.toName)));
    row.values[2] = PrepareDatabaseValue(std::string_view(h.subject, strnlen(h.subject, sizeof h.subject)));
    row.values[3] = PrepareDatabaseValue(msg.body);
    return row;
}

std::string TEchoArea::NewMessagesKey() const
{
    std::string key = m_tag;
    std::replace(key.begin(), key.end(), '=', '_');
    return key;
}

void TEchoArea::ReadNewCount(const platform::ProfileFile& settings)
{
    const int64_t seen = settings.ReadInt("NewMessages", NewMessagesKey(), 0);
    const int64_t count = MessageCount();
    // More seen than present means messages were removed meanwhile: none of them is new.
    m_newCount = seen < count ? int(count - std::max<int64_t>(seen, 0)) : 0;
}

void TEchoArea::WriteNewCount(platform::ProfileFile& settings) const
{
    // The messages seen: those still new stay new at the next run.
    const int64_t seen = int64_t(MessageCount()) - std::max(m_newCount, 0);
    settings.WriteInt("NewMessages", NewMessagesKey(), int(std::max<int64_t>(seen, 0)));
}

void TEchoArea::RegisterWindow(int key, void* window) { m_windows.emplace_back(key, window); }

void TEchoArea::UnregisterWindow(void* window)
{
    std::erase_if(m_windows, [&](const std::pair<int, void*>& w) { return w.second == window; });
}

void* TEchoArea::FindWindow(int key) const
{
    for (const auto& [k, w] : m_windows)
        if (k == key)
            return w;
    return nullptr;
}
