// Loading a message into its split form, the kludge list and its two renderings, saving through the
// message base layer, and the MSGID serials.

#include "model/EchoMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Utf8.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"
#include "platform/Time.h"

namespace {

// Above this a length from the base is taken as damage rather than a message; a FidoNet message
// is a few kilobytes, and the largest bases hold mails of a few megabytes.
constexpr uint32_t kMaxMessageBytes = 64u * 1024 * 1024;

constexpr char kSoh = '\x01';


// Kludges whose name and value are separated by a blank, not ": ". FLAGS is one of them: written
// back as "FLAGS: DIR" it would no longer be the flags line other programs (and JAM's FLAGS
// subfield) expect.
bool IsBlankSeparatedKludge(std::string_view name)
{
    return name == "INTL" || name == "FMPT" || name == "TOPT" || name == "FLAGS";
}

// A usable length from TextLength/ControlLength: failures and absurd values count as nothing.
uint32_t SaneLength(uint32_t len)
{
    return (len == 0xFFFFFFFFu || len > kMaxMessageBytes) ? 0 : len;
}

// Removes the bytes below 0x20 from a NUL-terminated field of `size` bytes, closing the gaps.
void DropControlCharacters(char* field, size_t size)
{
    size_t out = 0;
    for (size_t i = 0; i < size && field[i] != '\0'; ++i)
        if (static_cast<unsigned char>(field[i]) >= 0x20)
            field[out++] = field[i];
    std::memset(field + out, 0, size - out);
}

// Opens message `num` of `base` (read-only when `readOnly`, else read/write) and reads its header,
// its text (up to its first NUL) and its control string (up to its first NUL) into the buffers,
// which are refilled whatever they held. The open handle, or null (nothing left open) when the open, the check or the read fails.
// `missing` tells that the base has the header but cannot give the text.
MbMessage* ReadStored(MbArea* base, bool readOnly, uint32_t num, MbHeader& hdr, std::string& text, std::string& ctrl,
                      bool& missing)
{
    MbMessage* msg = MbOpenMessage(base, readOnly ? kMsgRead : kMsgReadWrite, num);
    if (!msg || MbCheckMessage(msg) != 0)
        return nullptr;
    const uint32_t textLen = SaneLength(MbTextLength(msg));
    // The base has the header but not the text (a JAM base of headers only): what follows the
    // text still reads, and the message says the rest is missing.
    missing = MbLastError == MB_ENOTEXT;
    const uint32_t ctrlLen = SaneLength(MbControlLength(msg));
    // One byte more than asked for each piece: the readers that end a piece with a NUL write it
    // there, and the one that does not leaves the zero that is already there.
    text.assign(size_t(textLen) + 1, '\0');
    ctrl.assign(size_t(ctrlLen) + 1, '\0');
    hdr = MbHeader{};
    const uint32_t got = MbReadMessage(msg, &hdr, 0, textLen, text.data(), ctrlLen, ctrl.data());
    if (got == 0xFFFFFFFFu) {
        MbCloseMessage(msg);
        return nullptr;
    }
    missing = missing || MbLastError == MB_ENOTEXT;
    text.resize(std::min<size_t>(got, textLen));
    text.resize(std::strlen(text.c_str()));
    ctrl.resize(std::strlen(ctrl.c_str()));
    return msg;
}

}  // namespace

TEchoMessage::TEchoMessage(TEchoArea* owner, uint32_t num) : area(owner)
{
    if (num == 0 || !owner || !owner->Base())
        return;
    std::string text;
    std::string ctrl;
    MbHeader hdr{};
    bool missing = false;
    MbMessage* msg = ReadStored(owner->Base(), owner->ReadOnly(), num, hdr, text, ctrl, missing);
    if (!msg)
        return;
    handle = msg;
    header = hdr;
    number = num;
    textMissing = missing;
    SplitText(text);
    ParseControl(ctrl);
    textSet = DeclaredCharset().value_or(charset::kCp866);
}

TEchoMessage::TEchoMessage(const TEchoMessage& other)
    : area(other.area), header(other.header), body(other.body), tail(other.tail),
      kludges(other.kludges), textMissing(other.textMissing), textSet(other.textSet)
{
}

TEchoMessage::~TEchoMessage() { CloseHandle(); }

void TEchoMessage::CloseHandle()
{
    if (handle) {
        MbCloseMessage(handle);
        handle = nullptr;
    }
}

std::string TEchoMessage::Kludge(std::string_view name) const
{
    for (const auto& [n, v] : kludges)
        if (n == name)
            return v;
    return {};
}

void CopyHeaderField(char* field, size_t size, std::string_view text, int set)
{
    if (size == 0)
        return;
    if (set == charset::kUtf8)
        text = text.substr(0, charset::Utf8PrefixLength(text, size - 1));
    CopyField(field, size, text);
}

namespace {

// The set named by the values of the CHRS, CHARSET and CODEPAGE kludges ("" for one absent).
std::optional<int> CharsetOfKludges(std::string_view chrs, std::string_view charsetValue, std::string_view codePageValue)
{
    const std::optional<int> codePage =
        codePageValue.empty() ? std::nullopt : charset::FidoCharsetByNumber(codePageValue);
    for (std::string_view value : {chrs, charsetValue}) {
        if (value.empty())
            continue;
        // "IBMPC" names the PC's character set in general; a CODEPAGE kludge beside it says which.
        const bool ibmpc = value.size() >= 5 && std::equal(value.begin(), value.begin() + 5, "IBMPC",
                                                           [](char a, char b) { return (a & ~0x20) == b; });
        if (ibmpc && codePage)
            return codePage;
        if (std::optional<int> set = charset::FidoCharsetByName(value))
            return set;
    }
    return codePage;
}

}  // namespace

std::optional<int> TEchoMessage::DeclaredCharset() const
{
    return CharsetOfKludges(Kludge("CHRS"), Kludge("CHARSET"), Kludge("CODEPAGE"));
}

std::optional<int> DeclaredCharsetOfControl(std::string_view ctrl)
{
    std::string_view values[3];  // CHRS, CHARSET, CODEPAGE: the first of each
    static constexpr std::string_view kNames[3] = {"CHRS", "CHARSET", "CODEPAGE"};
    size_t pos = 0;
    while (pos < ctrl.size()) {
        size_t end = ctrl.find(kSoh, pos);
        if (end == std::string_view::npos)
            end = ctrl.size();
        const std::string_view field = ctrl.substr(pos, end - pos);
        for (size_t i = 0; i < 3; ++i)
            if (values[i].empty() && field.size() > kNames[i].size() && field.substr(0, kNames[i].size()) == kNames[i]
                && (field[kNames[i].size()] == ':' || field[kNames[i].size()] == ' ')) {
                size_t v = kNames[i].size() + 1;
                while (v < field.size() && field[v] == ' ')
                    ++v;
                values[i] = field.substr(v);
            }
        pos = end + 1;
    }
    // An area's messages nearly all name the same set the same way: the last answer is kept.
    thread_local std::string lastKey;
    thread_local std::optional<int> lastSet;
    std::string key;
    for (std::string_view v : values) {
        key += v;
        key += '\x01';
    }
    if (key != lastKey) {
        lastSet = CharsetOfKludges(values[0], values[1], values[2]);
        lastKey = std::move(key);
    }
    return lastSet;
}

int TEchoMessage::ReadingCharset(bool byKludge, int fallback) const
{
    if (byKludge)
        if (std::optional<int> set = DeclaredCharset())
            return *set;
    return fallback;
}

void TEchoMessage::SetKludge(std::string_view name, std::string_view value)
{
    for (auto& [n, v] : kludges) {
        if (n == name) {
            v = value;
            return;
        }
    }
    kludges.emplace_back(std::string(name), std::string(value));
}

void TEchoMessage::RemoveKludge(std::string_view name)
{
    std::erase_if(kludges, [&](const TKludge& k) { return k.first == name; });
}

TKludge TEchoMessage::ParseKludge(std::string_view field)
{
    const size_t stop = field.find_first_of(": ");
    if (stop == std::string_view::npos)
        return {std::string(field), {}};
    size_t valueStart = field[stop] == ':' ? stop + 1 : stop;
    while (valueStart < field.size() && field[valueStart] == ' ')
        ++valueStart;
    return {std::string(field.substr(0, stop)), std::string(field.substr(valueStart))};
}

void TEchoMessage::ParseControl(std::string_view ctrl)
{
    size_t pos = 0;
    while (pos < ctrl.size()) {
        size_t next = ctrl.find(kSoh, pos);
        if (next == std::string_view::npos)
            next = ctrl.size();
        std::string_view field = ctrl.substr(pos, next - pos);
        // A field read from kludge lines may still carry its line end.
        while (!field.empty() && (field.back() == '\r' || field.back() == '\n'))
            field.remove_suffix(1);
        if (!field.empty())
            kludges.push_back(ParseKludge(field));
        pos = next + 1;
    }
}

namespace {

// The walk of a text as read from a base that SplitText and the body reader share, so that both
// give the same body. It returns where the tail starts (the text's size when there is none) and
// calls keep(from, to) for every stretch of the body that stays, in order, and kludge(field) for
// every ^A line of the body (the field without its ^A and its line end).
//
// A line ends at CR, LF or CR LF: tossers and gates store CR, but packets from some systems carry
// LF or CR LF, often mixed within one message (a body in CR, SEEN-BY lines in CR LF). Trailing
// line ends belong to no line. Every message read passes through here, so the text is walked
// without building a list of its lines: the tail from the end, the body's ^A lines by looking for
// the ^A bytes.
template <class Keep, class Kludge>
size_t WalkText(std::string_view text, Keep&& keep, Kludge&& kludge)
{
    const size_t n = text.size();
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    size_t end = n;
    while (end > 0 && isLineEnd(text[end - 1]))
        --end;
    // A line starts at 0 and after each line end, where CR LF is one line end.
    auto isLineStart = [&](size_t p) {
        return p == 0 || text[p - 1] == '\n' || (text[p - 1] == '\r' && (p >= n || text[p] != '\n'));
    };
    // The last CR or LF before `limit`, npos when there is none. The LF is looked for only after
    // the CR, so a text with one kind of line end is not read back to its start for the other.
    auto lastLineEndBefore = [&](size_t limit) {
        const auto at = [&](const void* hit) {
            return hit ? size_t(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
        };
        const size_t cr = at(memrchr(text.data(), '\r', limit));
        if (cr == std::string_view::npos)
            return at(memrchr(text.data(), '\n', limit));
        const size_t lf = at(memrchr(text.data() + cr + 1, '\n', limit - cr - 1));
        return lf == std::string_view::npos ? cr : lf;
    };
    // The start of the line that `p` (< n) lies in.
    auto startOf = [&](size_t p) {
        for (;;) {
            if (isLineStart(p))
                return p;
            if (text[p - 1] == '\r') {  // p is the LF of a CR LF: the line is the CR's
                --p;
                continue;
            }
            // text[p - 1] is a character of the line: it starts after the line end before it.
            const size_t q = lastLineEndBefore(p - 1);
            return q == std::string_view::npos ? 0 : q + 1;
        }
    };
    auto stopOf = [&](size_t start) {
        const char* from = text.data() + start;
        const size_t len = end - start;
        const void* cr = std::memchr(from, '\r', len);
        const void* lf = std::memchr(from, '\n', cr ? size_t(static_cast<const char*>(cr) - from) : len);
        const void* stop = lf ? lf : cr;
        return stop ? size_t(static_cast<const char*>(stop) - text.data()) : end;
    };
    auto nextOf = [&](size_t stop) {
        size_t next = stop;
        if (next < n && text[next] == '\r')
            ++next;
        if (next < n && text[next] == '\n')
            ++next;
        return next;
    };

    size_t tailStart = n;
    if (end > 0) {
        for (size_t s = startOf(end - 1);;) {
            const std::string_view line = text.substr(s, stopOf(s) - s);
            if (!(line.starts_with("\x01") || line.starts_with("SEEN-BY:")))
                break;
            tailStart = s;
            if (s == 0)
                break;
            s = startOf(s - 1);
        }
    }

    // The body keeps the text as it stands up to the tail, less its ^A lines (each with the line
    // end that ends it).
    const bool hasTail = tailStart < n;
    const size_t bodyEnd = hasTail ? tailStart : n;
    const size_t linesEnd = hasTail ? tailStart : end;  // where the body's lines start no more
    size_t pos = 0;
    size_t keptEnd = 0;  // where the last stretch kept ends, 0 before any
    for (size_t h = text.find('\x01'); h != std::string_view::npos && h < linesEnd; h = text.find('\x01', h + 1)) {
        if (!isLineStart(h))
            continue;
        const size_t stop = stopOf(h);
        keep(pos, h);
        if (h > pos)
            keptEnd = h;
        kludge(text.substr(h + 1, stop - h - 1));
        pos = std::min(nextOf(stop), bodyEnd);
        // A CR above the kludge line and an empty line in LF below it would join into one CR LF
        // and lose that empty line: the kludge line's own LF stays between them.
        if (keptEnd > 0 && text[keptEnd - 1] == '\r' && pos < bodyEnd && text[pos] == '\n') {
            keep(pos - 1, pos);
            keptEnd = pos;
        }
        h = std::max(h, stop);
    }
    if (pos < bodyEnd)
        keep(pos, bodyEnd);
    return tailStart;
}

}  // namespace

void TEchoMessage::SplitText(std::string_view text)
{
    body.clear();
    tail.clear();
    // Kludges found here come before those of the control string.
    std::vector<TKludge> found;
    const size_t tailStart = WalkText(
        text, [&](size_t from, size_t to) { body.append(text.substr(from, to - from)); },
        [&](std::string_view field) { found.push_back(ParseKludge(field)); });
    if (tailStart < text.size())
        tail = std::string(text.substr(tailStart));
    kludges.insert(kludges.begin(), found.begin(), found.end());
}

namespace {

// The kludges whose values DeclaredCharset works from, in the order CharsetOfKludges takes them.
constexpr std::string_view kSetKludges[3] = {"CHRS", "CHARSET", "CODEPAGE"};

// Keeps the value of kludge `field` (one ^A field, as ParseControl and SplitText cut them) when it
// is the first of its name among kSetKludges: the name and value as ParseKludge splits them.
void NoteSetKludge(std::string_view field, std::string_view (&values)[3], bool (&named)[3])
{
    while (!field.empty() && (field.back() == '\r' || field.back() == '\n'))
        field.remove_suffix(1);
    if (field.empty() || field[0] != 'C')
        return;
    for (size_t i = 0; i < 3; ++i) {
        // The names hold neither colon nor blank, so the name ParseKludge would cut is this one
        // exactly when the field starts with it and goes on, if at all, with a colon or a blank.
        const std::string_view name = kSetKludges[i];
        const size_t stop = name.size();
        if (named[i] || !field.starts_with(name) || (field.size() > stop && field[stop] != ':' && field[stop] != ' '))
            continue;
        std::string_view value;
        if (field.size() > stop) {
            size_t start = field[stop] == ':' ? stop + 1 : stop;
            while (start < field.size() && field[start] == ' ')
                ++start;
            value = field.substr(start);
        }
        named[i] = true;
        values[i] = value;
        return;
    }
}

}  // namespace

bool TBodyReader::Read(uint32_t number)
{
    MbArea* base = m_area->Base();
    if (!base || number == 0 || number > base->count)
        return false;
    bool missing = false;
    MbMessage* msg = ReadStored(base, m_area->ReadOnly(), number, m_header, m_text, m_ctrl, missing);
    if (!msg)
        return false;
    MbCloseMessage(msg);
    // The values of the kludges that name the set, taken as TEchoMessage::Kludge takes them.
    std::string_view values[3];
    bool named[3] = {};
    // The body is mostly one stretch of the text, seen where it lies; only a body with ^A lines
    // inside is put together in the scratch buffer.
    const std::string_view text = m_text;
    std::string_view first;
    bool joined = false;
    WalkText(
        text,
        [&](size_t from, size_t to) {
            const std::string_view piece = text.substr(from, to - from);
            if (piece.empty())
                return;
            if (joined) {
                m_scratch.append(piece);
            } else if (first.empty()) {
                first = piece;
            } else {
                m_scratch.assign(first);
                m_scratch.append(piece);
                joined = true;
            }
        },
        [&](std::string_view field) { NoteSetKludge(field, values, named); });
    m_body = joined ? std::string_view(m_scratch) : first;
    const std::string_view ctrl = m_ctrl;
    for (size_t pos = 0; pos < ctrl.size();) {
        size_t next = ctrl.find(kSoh, pos);
        if (next == std::string_view::npos)
            next = ctrl.size();
        NoteSetKludge(ctrl.substr(pos, next - pos), values, named);
        pos = next + 1;
    }
    // An area's messages nearly all name the same set the same way: the last answer is kept.
    m_setKeyNext.clear();
    for (std::string_view v : values) {
        const uint32_t size = uint32_t(v.size());
        m_setKeyNext.append(reinterpret_cast<const char*>(&size), sizeof size);
        m_setKeyNext += v;
    }
    if (m_setKeyNext != m_setKey || !m_setKnown) {
        m_declared = CharsetOfKludges(values[0], values[1], values[2]);
        m_setKey.swap(m_setKeyNext);
        m_setKnown = true;
    }
    return true;
}

std::string TEchoMessage::ControlString() const
{
    std::string out;
    for (const auto& [name, value] : kludges) {
        out += kSoh;
        out += name;
        out += IsBlankSeparatedKludge(name) ? " " : ": ";
        out += value;
    }
    // A NUL ends a stored control string: one from a kludge (a template's, say) would take every
    // kludge after it along, MSGID included.
    std::erase(out, '\0');
    return out;
}

std::string TEchoMessage::KludgeText() const
{
    std::string out;
    for (const auto& [name, value] : kludges) {
        out += kSoh;
        out += name;
        out += ": ";
        out += value;
        out += '\r';
    }
    return out;
}

bool IsOriginAddress(const TFidoAddr& addr) { return addr.zone != 0 && addr.net != 0; }

std::string_view ToString(TSaveStatus status)
{
    switch (status) {
    case TSaveStatus::Saved:
        return "saved";
    case TSaveStatus::NoBase:
        return "the area's message base is not open";
    case TSaveStatus::NoOriginAddress:
        return "the message has no origin address: set your address (Addr1 under [UserInfo] in "
               "lorvanta.ini, or the area's address in the tosser's configuration)";
    case TSaveStatus::OpenFailed:
        return "the message base refused a new message";
    case TSaveStatus::WriteFailed:
        return "the message base refused the write";
    }
    return "unknown failure";
}

TSaveStatus TEchoMessage::Write(TEchoArea* target, bool isNew, const TKludgeDefaults& defaults)
{
    if (!target || !target->Base())
        return TSaveStatus::NoBase;
    // A message sent from 0:0/0 comes back to nobody and is dropped as junk on the way.
    if (isNew && !IsOriginAddress(header.origAddr))
        return TSaveStatus::NoOriginAddress;
    area = target;
    MbArea* base = target->Base();

    if (target->IsNetmail()) {
        const TFidoAddr& o = header.origAddr;
        const TFidoAddr& d = header.destAddr;
        // A point kludge left over from an earlier address would move the message on reading.
        if (o.point != 0)
            SetKludge("FMPT", std::to_string(o.point));
        else
            RemoveKludge("FMPT");
        if (d.point != 0)
            SetKludge("TOPT", std::to_string(d.point));
        else
            RemoveKludge("TOPT");
        char intl[64];
        std::snprintf(intl, sizeof intl, "%d:%d/%d %d:%d/%d", d.zone, d.net, d.node, o.zone, o.net,
                      o.node);
        SetKludge("INTL", intl);
    }
    if (isNew) {
        SetKludge("MSGID", MsgIdValue(header.origAddr, defaults.serialFile));
        if (!defaults.pid.empty())
            SetKludge("PID", defaults.pid);
        SetKludge("TZUTC", defaults.tzutc.empty() ? TzutcOf(platform::Now()) : defaults.tzutc);
        // A message in another set than the stored code page says which, whatever the default.
        if (textSet != charset::kCp866)
            SetKludge("CHRS", charset::ChrsKludgeValue(textSet));
        else if (!defaults.chrs.empty())
            SetKludge("CHRS", defaults.chrs);
    }
    for (auto [field, size] : {std::pair{header.fromName, sizeof header.fromName},
                               std::pair{header.toName, sizeof header.toName},
                               std::pair{header.subject, sizeof header.subject}})
        DropControlCharacters(field, size);
    // Whatever wrote the text (a template, the editor, a file), the base gets CR line ends, and
    // the body of a message composed here is text from its first line to its last. A message
    // copied as it is (a tossed one) keeps its body as its author wrote it.
    body = isNew ? StoredBody(body) : StoredLineEnds(body);
    // Empty lines after the tail say nothing, and they would hide it: a JAM writer takes only a
    // closing block of SEEN-BY and ^A lines for the tail, and one blank line below PATH would
    // leave the SEEN-BY lines in the stored text.
    tail = StoredLineEnds(tail);
    while (tail.size() >= 2 && tail.ends_with("\r\r"))
        tail.pop_back();
    const std::string ctrl = ControlString();
    std::string text = Text();
    std::erase(text, '\0');
    if (isNew) {
        header.written = DosStampNow();
        header.arrived = header.written;
        std::memset(header.asciiDate, 0, sizeof header.asciiDate);
    }

    CloseHandle();
    MbMessage* msg = MbOpenMessage(base, kMsgCreate, number);
    if (!msg || MbCheckMessage(msg) != 0)
        return TSaveStatus::OpenFailed;
    handle = msg;
    const uint32_t len = uint32_t(text.size());
    if (MbWriteMessage(msg, 0, &header, text.c_str(), len, len, uint32_t(ctrl.size()),
                       ctrl.c_str())
        != 0) {
        // Closing lets a format take back the message slot it reserved for the failed write.
        const uint16_t err = MbLastError;
        CloseHandle();
        MbLastError = err;
        return TSaveStatus::WriteFailed;
    }

    // New messages are appended: the last position is the one just written.
    if (number == 0)
        number = base->count;
    if (header.replyTo != 0)
        target->LinkReply(*this);

    if (target->IsMsgDir()) {
        // The mark is a file number: make sure the tosser scans the file just written.
        const uint32_t fileNumber = MbNumberToId(base, number);
        const uint32_t mark = MbQueryHighWater(base);
        if (fileNumber != 0xFFFFFFFFu && fileNumber != 0 && mark != 0xFFFFFFFFu
            && mark >= fileNumber)
            MbStoreHighWater(base, fileNumber - 1);
    }
    return TSaveStatus::Saved;
}

void TEchoMessage::UpdateOriginAddress()
{
    const size_t at = body.rfind("\r * Origin:");
    if (at == std::string::npos)
        return;
    const size_t lineStart = at + 1;
    size_t lineEnd = body.find('\r', lineStart);
    if (lineEnd == std::string::npos)
        lineEnd = body.size();
    std::string_view line(body.data() + lineStart, lineEnd - lineStart);
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos || close == 0)
        return;
    const size_t open = line.rfind('(', close - 1);
    if (open == std::string_view::npos)
        return;
    const TFidoAddr& o = header.origAddr;
    char addr[32];
    std::snprintf(addr, sizeof addr, "%d:%d/%d.%d", o.zone, o.net, o.node, o.point);
    const std::string_view address(addr);
    body.replace(lineStart + open + 1, close - open - 1, address);

    // A longer address must not push the line past its limit: the origin's text gives way, from
    // its end, down to " * Origin:" itself; the address and what follows it stay.
    const size_t length = line.size() - (close - open - 1) + address.size();
    if (length <= kMaxOriginLine)
        return;
    constexpr size_t kLead = sizeof(" * Origin:") - 1;
    size_t textEnd = open;
    while (textEnd > kLead && body[lineStart + textEnd - 1] == ' ')
        --textEnd;
    size_t cut = std::min(length - kMaxOriginLine, textEnd > kLead ? textEnd - kLead : 0);
    size_t from = textEnd - cut;
    while (from > kLead && body[lineStart + from - 1] == ' ')
        --from, ++cut;
    body.erase(lineStart + from, cut);
}

namespace {

// How long a writer waits for another one's hold on the state file (a read and a write).
constexpr int kSerialLockWaitMs = 3000;

// The serial file: eight hex digits and a line end. Anything else reads as no serial yet.
std::optional<uint32_t> TakeSerialFromFile(const std::string& path, uint32_t atLeast)
{
    const int fd = platform::OpenFile(path, platform::FileMode::OpenOrCreate);
    if (fd < 0)
        return std::nullopt;
    std::optional<uint32_t> result;
    if (platform::LockByte0Within(fd, kSerialLockWaitMs)) {
        char buf[16] = {};
        const ssize_t n = platform::ReadAt(fd, 0, buf, sizeof buf - 1);
        uint64_t last = 0;
        if (n > 0) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(buf, &end, 16);
            if (end != buf && v <= 0xFFFFFFFFull)
                last = v;
        }
        // Past the last 32-bit value the count starts again from the clock.
        uint64_t next = std::max<uint64_t>(atLeast, last + 1);
        if (next > 0xFFFFFFFFull)
            next = atLeast;
        char text[16];
        const int len = std::snprintf(text, sizeof text, "%08X\n", unsigned(next));
        if (platform::WriteAt(fd, 0, text, size_t(len)) && platform::TruncateFile(fd, uint64_t(len)))
            result = uint32_t(next);
        platform::UnlockByte0(fd);
    }
    platform::CloseFile(fd);
    return result;
}

void AppendStoredLineEnds(std::string_view given, std::string& out, bool asBody)
{
    // A NUL ends a stored text: one in the middle would cut the message there. They go before
    // anything else, so that the lines are judged as they will be read ("SEEN\0-BY:" is a
    // SEEN-BY line, CR NUL LF one line end).
    std::string withoutNul;
    std::string_view text = given;
    if (given.find('\0') != std::string_view::npos) {
        withoutNul.reserve(given.size());
        for (const char c : given)
            if (c != '\0')
                withoutNul += c;
        text = withoutNul;
    }
    out.reserve(out.size() + text.size() + 1);
    bool lineStart = true;
    // Only line ends so far: an AREA: line here would follow the kludge lines of a *.msg file
    // and be read back as the echo tag instead of the body's first line.
    bool beforeText = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\r';
            lineStart = true;
            continue;
        }
        if (lineStart && asBody) {
            if (c == kSoh) {
                out += '@';
                lineStart = false;
                beforeText = false;
                continue;
            }
            if (text.substr(i).starts_with("SEEN-BY:")) {
                out += "SEEN+BY:";
                i += 7;
                lineStart = false;
                beforeText = false;
                continue;
            }
            if (beforeText && text.substr(i).starts_with("AREA:"))
                out += ' ';
        }
        out += c;
        lineStart = false;
        beforeText = false;
    }
    if (!out.empty() && out.back() != '\r')
        out += '\r';
}

}  // namespace

std::string NewMsgIdSerial(const std::string& stateFile)
{
    // The last serial of this process counts too, so a state file that was removed or cannot be
    // used meanwhile never gives this process a serial twice.
    static std::mutex mutex;
    static std::optional<uint32_t> last;
    std::lock_guard lock(mutex);
    const uint32_t now = uint32_t(platform::NowMilliseconds() / 1000);
    uint32_t atLeast = now;
    if (last && *last != 0xFFFFFFFFu)
        atLeast = std::max(now, *last + 1);
    std::optional<uint32_t> serial;
    if (!stateFile.empty())
        serial = TakeSerialFromFile(stateFile, atLeast);
    last = serial ? *serial : atLeast;
    char out[9];
    std::snprintf(out, sizeof out, "%08X", unsigned(*last));
    return out;
}

std::string MsgIdValue(const TFidoAddr& addr, const std::string& stateFile)
{
    return FormatAddress(addr) + " " + NewMsgIdSerial(stateFile);
}

std::string TzutcOf(std::time_t t)
{
    const long offset = platform::UtcOffsetSeconds(t);
    // Offsets of real zones stay within a day; anything beyond is a broken zone table.
    const int minutes = int(std::min<long>(offset < 0 ? -offset : offset, 86399) / 60);
    char out[32];
    std::snprintf(out, sizeof out, "%s%02d%02d", offset < 0 ? "-" : "", minutes / 60, minutes % 60);
    return out;
}

std::string OriginLine(std::string_view text, const TFidoAddr& addr)
{
    const std::string lead = " * Origin: ";
    const std::string address = " (" + FormatAddress(addr) + ")";
    std::string_view shown = text;
    if (lead.size() + shown.size() + address.size() > kMaxOriginLine) {
        shown = shown.substr(0, kMaxOriginLine > lead.size() + address.size()
                                    ? kMaxOriginLine - lead.size() - address.size()
                                    : 0);
        while (!shown.empty() && shown.back() == ' ')
            shown.remove_suffix(1);
    }
    return lead + std::string(shown) + address + "\r";
}

std::string StoredBody(std::string_view body)
{
    std::string out;
    AppendStoredLineEnds(body, out, true);
    return out;
}

std::string StoredLineEnds(std::string_view text)
{
    std::string out;
    AppendStoredLineEnds(text, out, false);
    return out;
}
