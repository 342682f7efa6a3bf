// Loading a message into its split form, the kludge list and its two renderings, saving through the
// message base layer, and the MSGID serials.

#include "model/EchoMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/Time.h"

namespace {

// Above this a length from the base is taken as damage rather than a message; a FidoNet message
// is a few kilobytes, and the largest bases hold mails of a few megabytes.
constexpr uint32_t kMaxMessageBytes = 64u * 1024 * 1024;

constexpr char kSoh = '\x01';

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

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

}  // namespace

TEchoMessage::TEchoMessage(TEchoArea* owner, uint32_t num) : area(owner)
{
    if (num == 0 || !owner || !owner->Base())
        return;
    MbMessage* msg = MbOpenMessage(owner->Base(), owner->ReadOnly() ? kMsgRead : kMsgReadWrite, num);
    if (!msg || MbCheckMessage(msg) != 0)
        return;
    const uint32_t textLen = SaneLength(MbTextLength(msg));
    const uint32_t ctrlLen = SaneLength(MbControlLength(msg));
    // One byte more than asked for each piece: the readers that end a piece with a NUL write it
    // there, and the one that does not leaves the zero that is already there.
    std::string text(size_t(textLen) + 1, '\0');
    std::string ctrl(size_t(ctrlLen) + 1, '\0');
    MbHeader hdr{};
    const uint32_t got = MbReadMessage(msg, &hdr, 0, textLen, text.data(), ctrlLen, ctrl.data());
    if (got == 0xFFFFFFFFu) {
        MbCloseMessage(msg);
        return;
    }
    text.resize(std::min<size_t>(got, textLen));
    text.resize(std::strlen(text.c_str()));
    ctrl.resize(std::strlen(ctrl.c_str()));

    handle = msg;
    header = hdr;
    number = num;
    SplitText(text);
    ParseControl(ctrl);
}

TEchoMessage::TEchoMessage(const TEchoMessage& other)
    : area(other.area), header(other.header), body(other.body), tail(other.tail),
      kludges(other.kludges)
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

void TEchoMessage::SplitText(std::string_view text)
{
    body.clear();
    tail.clear();

    // Lines are walked from the end; trailing carriage returns belong to no line.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\r')
        --end;

    struct Line {
        size_t start;
        size_t len;
    };
    std::vector<Line> lines;
    for (size_t start = 0; start <= end;) {
        size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos || cr > end)
            cr = end;
        lines.push_back({start, cr - start});
        if (cr >= end)
            break;
        start = cr + 1;
    }
    if (end == 0)
        lines.clear();

    size_t i = lines.size();
    size_t tailStart = text.size();
    while (i > 0) {
        std::string_view line = text.substr(lines[i - 1].start, lines[i - 1].len);
        if (!(StartsWith(line, "\x01") || StartsWith(line, "SEEN-BY:")))
            break;
        tailStart = lines[i - 1].start;
        --i;
    }
    if (tailStart < text.size())
        tail = std::string(text.substr(tailStart));

    // The body keeps the text as it stands up to the tail, less its ^A lines (each with the
    // carriage return that ends it). Kludges found here come before those of the control string.
    std::vector<TKludge> found;
    const size_t bodyEnd = tail.empty() ? text.size() : tailStart;
    size_t pos = 0;
    for (size_t k = 0; k < i; ++k) {
        const Line& l = lines[k];
        std::string_view line = text.substr(l.start, l.len);
        size_t lineEnd = l.start + l.len;
        if (lineEnd < bodyEnd && text[lineEnd] == '\r')
            ++lineEnd;
        if (StartsWith(line, "\x01")) {
            body.append(text.substr(pos, l.start - pos));
            found.push_back(ParseKludge(line.substr(1)));
            pos = lineEnd;
        }
    }
    if (pos < bodyEnd)
        body.append(text.substr(pos, bodyEnd - pos));
    kludges.insert(kludges.begin(), found.begin(), found.end());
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

bool TEchoMessage::Save(TEchoArea* target, bool isNew, const TKludgeDefaults& defaults)
{
    if (!target || !target->Base())
        return false;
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
        SetKludge("MSGID", MsgIdValue(header.origAddr));
        if (!defaults.pid.empty())
            SetKludge("PID", defaults.pid);
        if (!defaults.tzutc.empty())
            SetKludge("TZUTC", defaults.tzutc);
        if (!defaults.chrs.empty())
            SetKludge("CHRS", defaults.chrs);
    }
    for (auto [field, size] : {std::pair{header.fromName, sizeof header.fromName},
                               std::pair{header.toName, sizeof header.toName},
                               std::pair{header.subject, sizeof header.subject}})
        DropControlCharacters(field, size);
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
        return false;
    handle = msg;
    const uint32_t len = uint32_t(text.size());
    if (MbWriteMessage(msg, 0, &header, text.c_str(), len, len, uint32_t(ctrl.size()),
                       ctrl.c_str())
        != 0) {
        // Closing lets a format take back the message slot it reserved for the failed write.
        const uint16_t err = MbLastError;
        CloseHandle();
        MbLastError = err;
        return false;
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
    return true;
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
    body.replace(lineStart + open + 1, close - open - 1, addr);
}

std::string NewMsgIdSerial()
{
    static uint32_t last = 0;
    static bool any = false;
    uint32_t c = 0;
    do {
        const uint64_t nowMs = platform::NowMilliseconds();
        const uint64_t t = nowMs / 1000;
        const uint64_t ms = nowMs % 1000;
        c = uint32_t((t << 7) | ((ms / 10) & 0x7F));
    } while (any && c == last);
    last = c;
    any = true;
    char out[9];
    std::snprintf(out, sizeof out, "%08X", unsigned(c));
    return out;
}

std::string MsgIdValue(const TFidoAddr& addr) { return FormatAddress(addr) + " " + NewMsgIdSerial(); }
