// Fuzz entries of the message model: a fuzzed text and control string split into a message,
// saved into a new base of each format and read back; and a fuzzed JAM base read through its
// area, each header rewritten in place and the user's last-read record kept in a fuzzed .jlr.
//
// Input forms:
//   MessageSave  selector byte, then text and control string as length-prefixed parts, the rest
//                is the user's name
//   JamArea      selector byte, then .jhr, .jdx, .jlr as length-prefixed parts, the rest is .jdt;
//                bit 4 of the selector writes the .jlr, bit 6 leaves the .jdt out
//
// Both check what a reader relies on: a message saved and read back has the body, tail and
// kludges it was saved with, and a header rewritten in place leaves the text and kludges as
// they were.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzMsgbaseLayer.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"
#include "msgbase/MsgBase.h"

namespace fuzzentry {
namespace {

constexpr uint32_t kMaxMessages = 256;
// Zone 2, net 5020 and node 1: the packed address words of the areas made here.
constexpr uint32_t kZoneNet = 2 | (5020u << 16);
constexpr uint32_t kNodePoint = 1;

std::unique_ptr<TEchoArea> MakeArea(int kind, const std::string& path, uint16_t mode, int type)
{
    const uint16_t echo = type == TEchoArea::kNetmail ? 0 : kMbOpenEcho;
    switch (kind % 3) {
    case 0:
        return std::make_unique<TJamEchoArea>("FUZZ", path, uint16_t(kMbOpenJam | echo), mode, kZoneNet,
                                              kNodePoint, "", "", type);
    case 1:
        return std::make_unique<TSqEchoArea>("FUZZ", path, uint16_t(kMbOpenSquish | echo), mode, kZoneNet,
                                             kNodePoint, "", "", type);
    default:
        return std::make_unique<TMsgEchoArea>("FUZZ", path + "/", uint16_t(kMbOpenMsgDir | echo), mode,
                                              kZoneNet, kNodePoint, "", "", type);
    }
}

bool SameContent(const TEchoMessage& a, const TEchoMessage& b)
{
    return a.body == b.body && a.tail == b.tail && a.kludges == b.kludges && a.textMissing == b.textMissing;
}

// A kludge the control string can carry as it is: no field separator or line end inside, and a
// name that reads back as the same name (a NUL, which saving leaves out, would make another).
bool Representable(const TKludge& k)
{
    auto clean = [](const std::string& s) { return s.find_first_of("\x01\r\n") == std::string::npos; };
    return !k.first.empty() && clean(k.first) && clean(k.second)
        && k.first.find_first_of(std::string_view(": \0", 3)) == std::string::npos
        && (k.second.empty() || k.second.front() != ' ') && k.first.size() + k.second.size() < 200;
}

}  // namespace

int MessageSave(const uint8_t* data, size_t size)
{
    StartLayer();
    FuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    std::string text = in.Part();
    const std::string ctrl = in.Part();
    const std::string user = in.Rest().substr(0, 64);
    const int type = (selector >> 2) & 1 ? TEchoArea::kNetmail : TEchoArea::kEchomail;
    const bool isNew = (selector >> 3) & 1;

    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    const std::string path = dir.File("base");
    std::unique_ptr<TEchoArea> area = MakeArea(selector, path, kMbModeOpenOrCreate, type);
    if (!area->Base())
        __builtin_trap();  // a new base in our own folder

    // A message copied as it is was read from a base, whose texts end at their first NUL; one
    // composed here may hold NULs anywhere (saving drops them).
    if (!isNew)
        text.resize(std::strlen(text.c_str()));
    auto message = std::make_unique<TEchoMessage>();
    message->SplitText(text);
    message->ParseControl(ctrl);
    // Splitting what the split gives changes nothing: a message read and shown is read the same
    // way once saved.
    {
        TEchoMessage again;
        again.SplitText(message->Text());
        if (again.body != message->body || again.tail != message->tail || !again.kludges.empty())
            __builtin_trap();
    }
    std::erase_if(message->kludges, [](const TKludge& k) { return !Representable(k); });
    std::strcpy(message->header.fromName, "Ivan Petrov");
    std::strcpy(message->header.toName, "All");
    std::strcpy(message->header.subject, "fuzz");
    message->header.origAddr = {2, 5020, 1, 0};
    message->header.destAddr = {2, 5030, 2, 0};
    if (selector & 0x10) {
        // Another origin address goes into the last origin line only; the rest of the body stays.
        message->header.origAddr = {uint16_t(user.size() * 997), 5020, uint16_t(0xFFFF - user.size()),
                                    uint16_t(selector * 257)};
        const std::string& body = message->body;
        const size_t at = body.rfind("\r * Origin:");
        const size_t end = at == std::string::npos ? body.size() : body.find('\r', at + 1);
        const std::string head = body.substr(0, at == std::string::npos ? body.size() : at + 1);
        const std::string rest = end == std::string::npos ? std::string() : body.substr(end);
        message->UpdateOriginAddress();
        if (!body.starts_with(head) || !body.ends_with(rest) || body.size() < head.size() + rest.size())
            __builtin_trap();
        const std::string origin = OriginLine(user, message->header.origAddr);
        if (origin.size() > kMaxOriginLine + 1 || origin.back() != '\r')
            __builtin_trap();  // an origin line never passes its limit, whatever the text
    }
    TKludgeDefaults defaults;
    defaults.tzutc = "0300";
    if (message->Write(area.get(), isNew, defaults) != TSaveStatus::Saved)
        return 0;
    const uint32_t number = message->number;
    const TEchoMessage saved(*message);
    message.reset();
    area.reset();

    // A fresh handle reads the message as it is on disk.
    area = MakeArea(selector, path, kMbModeOpen, type);
    std::unique_ptr<TEchoMessage> back = area->OpenMessage(number);
    if (!back)
        __builtin_trap();
    // A body copied as it is into a *.msg area keeps an AREA: line above its text, and the file
    // then names that tag as its echo: the one case where the body reads back shorter.
    const size_t first = saved.body.find_first_not_of("\r");
    const bool tagLine = !isNew && selector % 3 == 2 && first != std::string::npos
        && std::string_view(saved.body).substr(first).starts_with("AREA:");
    // Nor does a *.msg file tell empty lines of a body from those between the kludge lines above
    // it, when a tail of ^A lines follows: a body of nothing but line ends may come back as another.
    auto blank = [](const std::string& b) { return b.find_first_not_of('\r') == std::string::npos; };
    const bool emptyLines = selector % 3 == 2 && blank(saved.body) && blank(back->body);
    // And a JAM base keeps the ^A lines of a copied message's tail as kludges, out of the text:
    // a SEEN-BY line that ended the body above them (a blank line between) then ends the text
    // and reads back as the tail. Moved, not lost.
    const bool seenByMoved = selector % 3 == 0 && !isNew && saved.body.starts_with(back->body)
        && back->tail.starts_with(std::string_view(saved.body).substr(back->body.size()))
        && std::string_view(saved.body).substr(back->body.size()).starts_with("SEEN-BY:");
    if (back->body != saved.body && !tagLine && !emptyLines && !seenByMoved)
        __builtin_trap();  // the body was changed on the way to the base or back
    if (isNew && back->Kludge("MSGID") != saved.Kludge("MSGID"))
        __builtin_trap();  // a new message went out without its MSGID
    const TEchoMessage before(*back);
    back.reset();

    // Marking the message read (and received), as showing it does, keeps text and kludges.
    MbHeader header = area->ReadHeader(number);
    area->SetReadMark(header, true);
    header.attributes |= kAttrRcd;
    if (area->WriteHeader(number, header)) {
        back = area->OpenMessage(number);
        if (!back || !SameContent(*back, before) || !(back->header.attributes & kAttrRcd)
            || !area->ReadMark(back->header))
            __builtin_trap();
        back.reset();
    }

    // The last-read mark stored under any name is the one read back under it.
    if (StoreLastReadPosition(*area, user, 0) && LastReadPosition(*area, user) != 0)
        __builtin_trap();
    return 0;
}

int JamArea(const uint8_t* data, size_t size)
{
    StartLayer();
    FuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    dir.Write("base.jhr", in.Part());
    dir.Write("base.jdx", in.Part());
    const std::string jlr = in.Part();
    if (selector & 0x10)
        dir.Write("base.jlr", jlr);
    if (!(selector & 0x40))
        dir.Write("base.jdt", in.Rest());
    const int type = (selector & 3) == 0 ? TEchoArea::kNetmail : TEchoArea::kEchomail;
    TJamEchoArea area("FUZZ", dir.File("base"), uint16_t(kMbOpenJam | (type ? kMbOpenEcho : 0)), kMbModeOpen,
                      kZoneNet, kNodePoint, "", "", type);
    if (!area.Base())
        return 0;
    const uint32_t count = std::min(area.MessageCount(), kMaxMessages);
    for (uint32_t n = 1; n <= count; ++n) {
        std::unique_ptr<TEchoMessage> msg = area.OpenMessage(n);
        if (!msg)
            continue;
        const TEchoMessage before(*msg);
        MbHeader header = msg->header;
        msg.reset();
        // Reading back the header just written must give the text and kludges read before it.
        area.SetReadMark(header, !area.ReadMark(header));
        if (!area.WriteHeader(n, header))
            continue;
        msg = area.OpenMessage(n);
        if (!msg || !SameContent(*msg, before))
            __builtin_trap();
    }
    // The user's record of the fuzzed .jlr, whatever else the file holds, keeps what is stored.
    const std::string user(selector & 0x20 ? "Ivan Petrov" : "");
    LastReadPosition(area, user);
    if (count > 0 && StoreLastReadPosition(area, user, count - 1)
        && uint32_t(area.LastRead(user)) != MbNumberToId(area.Base(), count))
        __builtin_trap();
    return 0;
}

}  // namespace fuzzentry
