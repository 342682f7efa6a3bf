// What the three kinds of area share: the base's lifetime, reading and writing messages and
// headers, new messages and replies, the export row, the new-message count and the window list.

#include "model/EchoArea.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "msgbase/Control.h"
#include "platform/File.h"

namespace {

// One number as "%hu" reads it: blanks skipped, an optional sign, decimal digits, the value cut
// to 16 bits (a value beyond the range saturates first, as strtoul does).
bool ScanShort(std::string_view text, size_t& i, uint16_t& out)
{
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    unsigned long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v > (~0ul - 9) / 10 ? ~0ul : v * 10 + unsigned(text[i] - '0');
    out = uint16_t(negative ? 0ul - v : v);
    return true;
}

// An address of at least zone:net/node, optionally with .point, read as "%hu:%hu/%hu.%hu" reads
// it; text after it is ignored ("2:5020/1.5@fidonet 1234abcd"). Called for every message a list
// shows, so it does without sscanf.
bool ParseFullAddress(std::string_view text, TFidoAddr& out)
{
    uint16_t parts[4] = {0, 0, 0, 0};
    const char seps[3] = {':', '/', '.'};
    size_t i = 0;
    int n = 0;
    while (n < 4 && ScanShort(text, i, parts[n])) {
        ++n;
        if (n == 4 || i >= text.size() || text[i] != seps[n - 1])
            break;
        ++i;
    }
    if (n < 3)
        return false;
    out = {parts[0], parts[1], parts[2], uint16_t(n == 4 ? parts[3] : 0)};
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
std::string PrepareDatabaseValue(std::string_view text, int set)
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
    // A message in another set than the stored code page is read in its own.
    return set == charset::kCp866 ? charset::OemToChar(out) : charset::ConvertText(out, set, charset::kCp1251);
}

}  // namespace

TEchoArea::TEchoArea(std::string tag, std::string basePath, uint16_t flags, uint16_t mode,
                     uint32_t addrZoneNet, uint32_t addrNodePoint, std::string description,
                     std::string group, int typeCode)
    : m_basePath(std::move(basePath)), m_group(std::move(group)), m_typeCode(typeCode),
      m_tag(std::move(tag)), m_description(std::move(description)), m_addrZoneNet(addrZoneNet),
      m_addrNodePoint(addrNodePoint), m_flags(flags), m_openMode(mode)
{
}

MbArea* TEchoArea::OpenBase() const
{
    // Once: a base that cannot be opened is not tried again for every question asked of it.
    m_openTried = true;
    // The one place where areas get their bases: a base that is not there is made only in a
    // folder that is (a configuration with foreign drive letters must not grow a tree of them).
    if (m_openMode != kMbModeOpen && !BaseExists()) {
        const std::string folder = BaseFolder();
        if (!platform::DirectoryExists(folder.empty() ? "." : folder)) {
            m_baseState = TBaseState::FolderMissing;
            return nullptr;
        }
    }
    m_base = MbOpenArea(m_basePath.c_str(), m_openMode, m_flags);
    m_baseState = m_base ? TBaseState::Open : TBaseState::OpenFailed;
    m_baseError = m_base ? 0 : MbLastError;
    m_baseSysError = m_base ? 0 : MbLastSysError;
    if (m_base)
        BaseOpened();
    return m_base;
}

bool TEchoArea::Reopen()
{
    if (!Base())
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
    if (!Base())
        return false;
    MbMessage* msg = MbOpenMessage(Base(), kMsgRead, number);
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
    if (!Base() || id == 0)
        return 0;
    return MbIdToNumber(Base(), id, kIdExact);
}

uint32_t TEchoArea::UniqueId(uint32_t number) const
{
    if (!Base() || number == 0 || number > Base()->count)
        return 0;
    const uint32_t id = MbNumberToId(Base(), number);
    return id == 0xFFFFFFFFu ? 0 : id;
}

namespace {

// 50 tries 100 ms apart: the wait of the message base layer's own blocking locks.
constexpr int kLockedRetries = 49;

// Holds the base lock of a Squish base from the mapping of an id to the end of the step, so no
// other program moves the message in between. JAM's delete refuses to run under a lock its
// caller holds and re-checks the message itself; *.msg takes no locks. Both go unlocked here.
class TIdStepLock {
public:
    TIdStepLock(MbArea* base, bool take) : m_base(base)
    {
        if (take) {
            m_ok = MbLockBase(base) == 0;
            m_held = m_ok;
        }
    }
    ~TIdStepLock()
    {
        if (m_held) {
            const uint16_t err = MbLastError;
            MbUnlockBase(m_base);
            MbLastError = err;
        }
    }
    TIdStepLock(const TIdStepLock&) = delete;
    TIdStepLock& operator=(const TIdStepLock&) = delete;
    bool Ok() const { return m_ok; }

private:
    MbArea* m_base;
    bool m_ok = true;
    bool m_held = false;
};

}  // namespace

// Maps `id` to its position under the step lock and runs `step(number)` there. False with
// MB_ENOTFOUND when the message has gone. JAM's delete tries the lock once; a tosser writing at
// that moment holds it for a short while only, so a step refused as locked is tried again (the
// id mapped anew) as long as a blocking lock would wait.
template <class Step>
bool TEchoArea::StepOnId(uint32_t id, Step step)
{
    if (!Base()) {
        MbLastError = MB_EBADHANDLE;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        {
            TIdStepLock lock(Base(), (m_flags & kMbOpenSquish) != 0);
            if (!lock.Ok())
                return false;
            const uint32_t number = NumberOfId(id);
            if (number == 0) {
                MbLastError = MB_ENOTFOUND;
                return false;
            }
            if (step(number))
                return true;
        }
        if (MbLastError != MB_ELOCKED || attempt >= kLockedRetries)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool TEchoArea::DeleteById(uint32_t id)
{
    return StepOnId(id, [this](uint32_t number) { return DeleteMessage(number); });
}

bool TEchoArea::SetReadMarkById(uint32_t id, bool read)
{
    return StepOnId(id, [this, read](uint32_t number) {
        MbHeader header{};
        if (!ReadHeaderInto(number, header))
            return false;
        if (ReadMark(header) == read)
            return true;
        SetReadMark(header, read);
        return WriteHeader(number, header);
    });
}

bool TEchoArea::ReplyAndParent(const TEchoMessage& reply, uint32_t& replyId, uint32_t& parent,
                               MbHeader& parentHeader) const
{
    if (!Base() || reply.number == 0)
        return false;
    replyId = MbNumberToId(Base(), reply.number);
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
    if (!Base())
        return false;
    MbMessage* msg = MbOpenMessage(Base(), kMsgReadWrite, number);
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
    const uint16_t append = (IsMsgDir() && Base()->kind == 0) ? 1 : 0;
    const bool ok = MbWriteMessage(msg, append, &written, nullptr, 0, 0, 0, nullptr) == 0;
    const uint16_t err = MbLastError;
    MbCloseMessage(msg);
    if (!ok)
        MbLastError = err;
    return ok;
}

bool TEchoArea::DeleteMessage(uint32_t number)
{
    if (!Base())
        return false;
    // The *.msg base keeps its own high-water mark right across a delete.
    return MbDeleteMessage(Base(), number) == 0;
}

std::unique_ptr<TEchoMessage> TEchoArea::OpenMessage(uint32_t number)
{
    if (!Base() || number == 0 || number > Base()->count)
        return nullptr;
    auto msg = std::make_unique<TEchoMessage>(this, number);
    if (MbCheckMessage(msg->handle) != 0)
        return nullptr;
    CompleteAddresses(*msg);
    return msg;
}

void TEchoArea::CompleteAddresses(TEchoMessage& msg) const
{
    CompleteAddressesFrom([&msg](std::string_view name) { return msg.Kludge(name); }, msg.header);
}

template <typename Kludge>
void TEchoArea::CompleteAddressesFrom(const Kludge& kludge, MbHeader& h) const
{
    TFidoAddr addr;
    if (!IsNetmail()) {
        if (ParseFullAddress(kludge("REPLYTO"), addr) || ParseFullAddress(kludge("MSGID"), addr))
            h.origAddr = addr;
        return;
    }
    const std::vector<std::string> intl = SplitWords(kludge("INTL"));
    if (ParseFullAddress(kludge("MSGID"), addr))
        h.origAddr = addr;
    else if (intl.size() >= 2 && ParseFullAddress(intl[1], addr))
        h.origAddr = addr;
    if (!intl.empty() && ParseFullAddress(intl[0], addr))
        h.destAddr = addr;
    const std::string fmpt(kludge("FMPT"));
    if (!fmpt.empty())
        h.origAddr.point = SignedPoint(fmpt);
    const std::string topt(kludge("TOPT"));
    if (!topt.empty())
        h.destAddr.point = SignedPoint(topt);
}

bool TEchoArea::ReadListedHeader(uint32_t number, MbHeader& header, std::string& ctrl) const
{
    MbArea* base = Base();
    if (!base || number == 0 || number > base->count)
        return false;
    MbMessage* msg = MbOpenMessage(base, kMsgRead, number);
    if (!msg)
        return false;
    uint32_t ctrlLen = MbControlLength(msg);
    if (ctrlLen == 0xFFFFFFFFu || ctrlLen > (16u << 20))
        ctrlLen = 0;
    ctrl.resize(size_t(ctrlLen) + 1);
    MbHeader hdr{};
    const bool ok = MbReadMessage(msg, &hdr, 0, 0, nullptr, ctrlLen, ctrl.data()) != 0xFFFFFFFFu;
    MbCloseMessage(msg);
    if (!ok)
        return false;
    ctrl.resize(std::strlen(ctrl.c_str()));
    // The first field of each name the addresses come from, its value as the message model
    // splits it (name, then ':' or blanks), found in one walk over the control information.
    static constexpr std::string_view kNames[] = {"MSGID", "REPLYTO", "INTL", "FMPT", "TOPT"};
    std::string_view values[std::size(kNames)];
    bool seen[std::size(kNames)] = {};
    const std::string_view c = ctrl;
    for (size_t pos = 0; pos < c.size();) {
        size_t next = c.find('\x01', pos);
        if (next == std::string_view::npos)
            next = c.size();
        std::string_view field = c.substr(pos, next - pos);
        pos = next + 1;
        while (!field.empty() && (field.back() == '\r' || field.back() == '\n'))
            field.remove_suffix(1);
        // A field is one of the names when it starts with it and the name ends there (at the
        // field's end, a ':' or a blank): no walk over the rest of a long field (Via lines).
        for (size_t k = 0; k < std::size(kNames); ++k) {
            const std::string_view name = kNames[k];
            if (seen[k] || field.size() < name.size() || field.compare(0, name.size(), name) != 0)
                continue;
            const size_t stop = name.size();
            if (stop < field.size() && field[stop] != ':' && field[stop] != ' ')
                continue;
            seen[k] = true;
            if (stop < field.size()) {
                size_t value = field[stop] == ':' ? stop + 1 : stop;
                while (value < field.size() && field[value] == ' ')
                    ++value;
                values[k] = field.substr(value);
            }
            break;
        }
    }
    CompleteAddressesFrom(
        [&](std::string_view name) {
            for (size_t k = 0; k < std::size(kNames); ++k)
                if (name == kNames[k])
                    return std::string(values[k]);
            return std::string();
        },
        hdr);
    header = hdr;
    return true;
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
        if (Base() && parent.number != 0) {
            const uint32_t id = MbNumberToId(Base(), parent.number);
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
    row.values[0] = PrepareDatabaseValue(std::string_view(h.fromName, strnlen(h.fromName, sizeof h.fromName)), msg.textSet);
    row.values[1] = PrepareDatabaseValue(std::string_view(h.toName, strnlen(h.toName, sizeof h.toName)), msg.textSet);
    row.values[2] = PrepareDatabaseValue(std::string_view(h.subject, strnlen(h.subject, sizeof h.subject)), msg.textSet);
    row.values[3] = PrepareDatabaseValue(msg.body, msg.textSet);
    return row;
}

std::string TEchoArea::NewMessagesKey() const
{
    std::string key = m_tag;
    std::replace(key.begin(), key.end(), '=', '_');
    // A line of the settings file that starts with '[' opens a section and one with ';' is a
    // comment: a tag beginning so would never be found again and be added anew at every exit.
    if (!key.empty() && (key.front() == '[' || key.front() == ';'))
        key.front() = '_';
    return key;
}

void TEchoArea::ReadNewCount(const platform::ProfileFile& settings)
{
    // Counted when first asked for, so that reading the settings opens no base.
    m_seenCount = settings.ReadInt("NewMessages", NewMessagesKey(), 0);
    m_newCountKnown = false;
}

int TEchoArea::NewCount() const
{
    if (!m_newCountKnown) {
        const int64_t count = MessageCount();
        // More seen than present means messages were removed meanwhile: none of them is new.
        m_newCount = m_seenCount < count ? int(count - std::max<int64_t>(m_seenCount, 0)) : 0;
        m_newCountKnown = true;
    }
    return m_newCount;
}

void TEchoArea::WriteNewCount(platform::ProfileFile& settings) const
{
    // The messages seen: those still new stay new at the next run.
    const int64_t seen = int64_t(MessageCount()) - std::max(NewCount(), 0);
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
