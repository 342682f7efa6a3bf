#include "interop/Packet.h"

#include "platform/Bytes.h"

namespace interop {

using platform::Get16LE;
using platform::Put16LE;

namespace {

void Put16(std::string& out, uint16_t v)
{
    unsigned char b[2];
    Put16LE(b, v);
    out.append(reinterpret_cast<char*>(b), 2);
}

// A NUL-terminated string of at most `max` bytes (the NUL included).
void PutString(std::string& out, const std::string& s, size_t max)
{
    out.append(s.substr(0, max - 1));
    out.push_back('\0');
}

bool TakeString(const std::string& in, size_t& pos, size_t max, std::string& out)
{
    size_t end = in.find('\0', pos);
    if (end == std::string::npos || end - pos >= max)
        return false;
    out = in.substr(pos, end - pos);
    pos = end + 1;
    return true;
}

}  // namespace

std::string WritePacket(const Packet& p)
{
    std::string out;
    // Header, 58 bytes.
    Put16(out, p.orig.node);   // 0 origNode
    Put16(out, p.dest.node);   // 2 destNode
    Put16(out, 2026);          // 4 year
    Put16(out, 11);            // 6 month (0-based)
    Put16(out, 22);            // 8 day
    Put16(out, 10);            // 10 hour
    Put16(out, 0);             // 12 minute
    Put16(out, 0);             // 14 second
    Put16(out, 0);             // 16 baud
    Put16(out, 2);             // 18 packet type
    Put16(out, p.orig.net);    // 20 origNet
    Put16(out, p.dest.net);    // 22 destNet
    out.push_back(char(0xFE)); // 24 product code, low byte
    out.push_back(char(1));    // 25 revision major
    std::string pw = p.password.substr(0, 8);
    pw.resize(8, '\0');
    out += pw;                 // 26 password
    Put16(out, p.orig.zone);   // 34 qOrigZone
    Put16(out, p.dest.zone);   // 36 qDestZone
    Put16(out, 0);             // 38 auxNet
    Put16(out, 0x0100);        // 40 capability word, byte-swapped copy
    out.push_back(0);          // 42 product code, high byte
    out.push_back(0);          // 43 revision minor
    Put16(out, 0x0001);        // 44 capability word
    Put16(out, p.orig.zone);   // 46 origZone
    Put16(out, p.dest.zone);   // 48 destZone
    Put16(out, p.orig.point);  // 50 origPoint
    Put16(out, p.dest.point);  // 52 destPoint
    out.append(4, '\0');       // 54 product data
    for (const auto& m : p.messages) {
        Put16(out, 2);
        Put16(out, m.orig.node);
        Put16(out, m.dest.node);
        Put16(out, m.orig.net);
        Put16(out, m.dest.net);
        Put16(out, m.attributes);
        Put16(out, m.cost);
        std::string date = m.dateTime.substr(0, 19);
        date.resize(19, ' ');
        out += date;
        out.push_back('\0');
        PutString(out, m.toName, 36);
        PutString(out, m.fromName, 36);
        PutString(out, m.subject, 72);
        out += m.text;
        out.push_back('\0');
    }
    Put16(out, 0);
    return out;
}

bool ReadPacket(const std::string& in, Packet& p)
{
    if (in.size() < 60)
        return false;
    auto u = [&](size_t off) { return Get16LE(reinterpret_cast<const unsigned char*>(in.data()) + off); };
    if (u(18) != 2)
        return false;
    p = Packet{};
    p.orig = {u(46), u(20), u(0), u(50)};
    p.dest = {u(48), u(22), u(2), u(52)};
    p.password = in.substr(26, 8);
    p.password.resize(p.password.find('\0') == std::string::npos ? 8 : p.password.find('\0'));
    size_t pos = 58;
    while (pos + 2 <= in.size()) {
        uint16_t type = u(pos);
        if (type == 0)
            return true;
        if (type != 2 || pos + 34 > in.size())
            return false;
        PacketMessage m;
        m.orig.node = u(pos + 2);
        m.dest.node = u(pos + 4);
        m.orig.net = u(pos + 6);
        m.dest.net = u(pos + 8);
        m.attributes = u(pos + 10);
        m.cost = u(pos + 12);
        m.dateTime = in.substr(pos + 14, 19);
        pos += 34;
        if (!TakeString(in, pos, 36, m.toName) || !TakeString(in, pos, 36, m.fromName)
            || !TakeString(in, pos, 72, m.subject) || !TakeString(in, pos, in.size(), m.text))
            return false;
        p.messages.push_back(std::move(m));
    }
    return false;
}

}  // namespace interop
