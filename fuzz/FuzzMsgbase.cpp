// Fuzz entries of the message base layer: the three base formats built from fuzzed files and read
// message by message the way the area objects read them, the control-string and kludge parsers,
// and the date-text parser.
//
// Input forms:
//   JamBase     flags byte, then .jhr, .jdx as length-prefixed parts, the rest is .jdt (left
//               out when bit 7 of the flags byte is set)
//   SquishBase  flags byte, then .sqd as a length-prefixed part, the rest is .sqi
//   MsgDir      flags byte, then records {u16 file number, u32 length, bytes} to the end
//   ControlText selector byte, the rest is the text
//   DateText    20 bytes of date field, then 4 bytes of stamp, 1 byte of year offset

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzMsgbaseLayer.h"
#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"

namespace fuzzentry {
namespace {

// Reads are capped so that a header claiming gigabytes of text costs a bounded time; the base
// must still report what it has without reading outside its files.
constexpr uint32_t kMaxMessages = 4096;
constexpr uint32_t kMaxBytes = 1 << 20;
constexpr uint32_t kPiece = 4096;

uint16_t FlagsFor(uint8_t selector, uint16_t kindBit)
{
    switch (selector % 3) {
    case 0: return kindBit | kMbOpenEcho;
    case 1: return kindBit;                            // netmail: addresses from the kludges
    default: return uint16_t(kindBit | kMbOpenLocal);  // JAM's local kind; others ignore it
    }
}

void ReadOne(MbArea* area, uint32_t number)
{
    MbMessage* msg = MbOpenMessage(area, kMsgRead, number);
    if (!msg)
        return;
    uint32_t ctrlLen = std::min(MbControlLength(msg), kMaxBytes);
    uint32_t textLen = std::min(MbTextLength(msg), kMaxBytes);
    std::vector<char> ctrl(size_t(ctrlLen) + 1);
    MbHeader header;
    if (MbReadMessage(msg, &header, 0, 0, nullptr, ctrlLen, ctrl.data()) != 0xFFFFFFFFu) {
        // The header's strings must be ended inside their fields whatever the file held.
        if (!std::memchr(header.fromName, 0, sizeof header.fromName) ||
            !std::memchr(header.toName, 0, sizeof header.toName) ||
            !std::memchr(header.subject, 0, sizeof header.subject) ||
            !std::memchr(header.asciiDate, 0, sizeof header.asciiDate))
            __builtin_trap();
        std::vector<char> piece(kPiece + 1);
        for (uint32_t off = 0; off < textLen;) {
            uint32_t got = MbReadMessage(msg, nullptr, off, kPiece, piece.data(), 0, nullptr);
            if (got == 0xFFFFFFFFu || got == 0)
                break;
            if (got > kPiece)
                __builtin_trap();  // more than the buffer holds: an overrun the sanitizer may miss
            off += got;
        }
    }
    MbCloseMessage(msg);
}

void ReadEveryMessage(MbArea* area)
{
    uint32_t count = std::min(area->count, kMaxMessages);
    for (uint32_t n = 1; n <= count; ++n) {
        ReadOne(area, n);
        uint32_t id = MbNumberToId(area, n);
        MbIdToNumber(area, id, kIdExact);
        MbIdToNumber(area, id + 1, kIdFollowing);
        MbIdToNumber(area, id + 1, kIdPreceding);
        MbNameHash(area, n);
    }
    // Walking by "next" from the first message uses the format's own neighbour logic.
    if (MbMessage* first = MbOpenMessage(area, kMsgRead, 1)) {
        MbCloseMessage(first);
        for (uint32_t k = 0; k < count; ++k) {
            MbMessage* next = MbOpenMessage(area, kMsgRead, kMbNext);
            if (!next)
                break;
            MbCloseMessage(next);
        }
    }
    MbQueryHighWater(area);
    if (MbCloseArea(area) != 0)
        __builtin_trap();  // every message was closed: the area must close
}

// The files of the scratch folder by name.
std::map<std::string, std::string> Snapshot()
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ScratchDir::Get().Path(), ec)) {
        std::ifstream f(e.path(), std::ios::binary);
        files[e.path().filename().string()].assign(std::istreambuf_iterator<char>(f), {});
    }
    return files;
}

// A base only read is left as it was: no file made, none changed. The one write allowed is
// JAM's base header (the first 1024 bytes of .jhr) putting right an active count the index
// disproves.
void OpenAndRead(const std::string& path, uint16_t flags)
{
    const std::map<std::string, std::string> before = Snapshot();
    if (MbArea* area = MbOpenArea(path.c_str(), kMbModeOpen, flags))
        ReadEveryMessage(area);
    const std::map<std::string, std::string> after = Snapshot();
    if (after.size() != before.size())
        __builtin_trap();
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end())
            __builtin_trap();
        const size_t kept = name == "base.jhr" ? std::min<size_t>(1024, bytes.size()) : 0;
        if (it->second.size() != bytes.size() || it->second.compare(kept, std::string::npos, bytes, kept) != 0)
            __builtin_trap();
    }
}

}  // namespace

int JamBase(const uint8_t* data, size_t size)
{
    StartLayer();
    FuzzInput in(data, size);
    const uint8_t selector = in.Byte();
    uint16_t flags = FlagsFor(selector, kMbOpenJam);
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    dir.Write("base.jhr", in.Part());
    dir.Write("base.jdx", in.Part());
    // Bit 7: a base of headers only, without its .jdt.
    if (!(selector & 0x80))
        dir.Write("base.jdt", in.Rest());
    OpenAndRead(dir.File("base"), flags);
    return 0;
}

int SquishBase(const uint8_t* data, size_t size)
{
    StartLayer();
    FuzzInput in(data, size);
    uint16_t flags = FlagsFor(in.Byte(), kMbOpenSquish);
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    dir.Write("base.sqd", in.Part());
    dir.Write("base.sqi", in.Rest());
    OpenAndRead(dir.File("base"), flags);
    return 0;
}

int MsgDir(const uint8_t* data, size_t size)
{
    StartLayer();
    FuzzInput in(data, size);
    uint16_t flags = FlagsFor(in.Byte(), kMbOpenMsgDir);
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    for (int files = 0; in.Left() > 0 && files < 64; ++files) {
        uint32_t number = in.U16();
        std::string bytes = in.Part();
        dir.Write(std::to_string(number) + ".msg", bytes);
    }
    OpenAndRead(dir.Path() + "/", flags);
    return 0;
}

int ControlText(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t selector = in.Byte();
    std::string text = in.Rest();
    size_t start = 0;
    std::string ctrl = KludgesToControl(text, start);
    if (start > text.size())
        __builtin_trap();
    ControlToKludges(selector & 1 ? std::string_view(text) : std::string_view(ctrl));
    // The kludge lines a *.msg file gets for a control string read back as that control string
    // (empty fields, which say nothing, aside), followed by the body.
    {
        auto fields = [](std::string_view c) {
            std::string out;
            for (size_t pos = 0; pos < c.size();) {
                size_t next = c.find('\x01', pos + 1);
                if (next == std::string_view::npos)
                    next = c.size();
                if (std::string_view f = c.substr(pos, next - pos); f != "\x01")
                    out += f;
                pos = next;
            }
            return out;
        };
        const std::string lines = ControlToKludges(ctrl) + "\rbody";
        size_t bodyStart = 0;
        if (fields(KludgesToControl(lines, bodyStart)) != fields(ctrl) || lines.substr(bodyStart) != "\rbody")
            __builtin_trap();
    }
    static const char* const kNames[] = {"MSGID", "REPLY", "INTL", "FMPT", "TOPT", "CHRS", "AREA:", ""};
    FindControlField(ctrl, kNames[selector % 8]);
    FindControlField(text, kNames[(selector >> 3) % 8]);
    MbHeader header;
    AddressesFromControl(selector & 2 ? std::string_view(text) : std::string_view(ctrl), header);
    TFidoAddr addr;
    ParseAddress(text.c_str(), addr);
    FormatAddress(addr);
    return 0;
}

int DateText(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The field is handed over in a buffer of exactly its size, so reading past it is caught.
    std::string field = in.Take(20);
    field.resize(20, '\0');
    std::vector<char> text(field.begin(), field.end());
    DosStamp stamp{uint16_t(in.U16()), uint16_t(in.U16())};
    std::tm now{};
    now.tm_year = 100 + in.Byte() % 60;
    now.tm_mon = 5;
    now.tm_mday = 15;
    now.tm_hour = 12;
    DateTextToStampAt(text.data(), stamp, now);
    DosStampToText(stamp);
    TmFromDosStamp(stamp);
    return 0;
}

}  // namespace fuzzentry
