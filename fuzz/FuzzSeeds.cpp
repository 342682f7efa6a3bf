// Writes the seed corpora of the fuzz targets that cannot simply be copied from the shared data:
// small bases of each format made by the layer's own writer (kludges, a deleted message, a long
// text, netmail addressing), the first messages of the real bases copied the same way, the small
// real bases as they are, kludge and date texts, patterns, and a compiled nodelist index.
// Usage: lv_fuzz_seeds OUTDIR SHARED_DATA_DIR NODELIST (the nodelist the index seed is compiled from)

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"
#include "msgbase/MsgBase.h"
#ifdef LV_FUZZ_HAVE_NODELIST
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"
#endif

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void Spit(const fs::path& p, const std::string& data)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

MbHeader Header(const char* from, const char* to, const char* subject)
{
    MbHeader h;
    std::strncpy(h.fromName, from, sizeof h.fromName - 1);
    std::strncpy(h.toName, to, sizeof h.toName - 1);
    std::strncpy(h.subject, subject, sizeof h.subject - 1);
    h.attributes = kAttrLoc;
    h.origAddr = {2, 5020, 1, 0};
    h.destAddr = {2, 5030, 2, 3};
    h.written = DosStamp{uint16_t((42 << 9) | (3 << 5) | 8), uint16_t((12 << 11) | (30 << 5))};
    return h;
}

void Write(MbArea* area, const MbHeader& h, const std::string& text, const std::string& ctrl)
{
    if (MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0)) {
        MbWriteMessage(msg, 0, &h, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                       uint32_t(ctrl.size()), ctrl.empty() ? nullptr : ctrl.data());
        MbCloseMessage(msg);
    }
}

// A handful of messages that reach the writer's corners.
void FillSynthetic(MbArea* area)
{
    Write(area, Header("Ann", "All", "hello"), "First line\rSecond\r",
          "\x01MSGID: 2:5020/1 00000001\x01PID: x 1");
    Write(area, Header("Bob", "Ann", "Re: hello"), "Reply\rSEEN-BY: 5020/1 2 3\r\x01PATH: 5020/1\r",
          "\x01MSGID: 2:5020/1 00000002\x01REPLY: 2:5020/1 00000001\x01INTL 2:5030/2 2:5020/1"
          "\x01" "FMPT 0\x01TOPT 3\x01TZUTC: 0300\x01" "CHRS: CP866 2");
    Write(area, Header("Cid", "Bob", "long"), std::string(6000, 'x') + "\r", "");
    Write(area, Header("Dan", "All", "gone"), "deleted\r", "\x01MSGID: 2:5020/1 00000004");
    MbDeleteMessage(area, 4);
    Write(area, Header("", "", ""), "", "");
}

// Copies the first `limit` readable messages of `from` into `area`.
void CopyFirst(const std::string& from, uint16_t flags, MbArea* area, uint32_t limit)
{
    MbArea* src = MbOpenArea(from.c_str(), kMbModeOpen, flags);
    if (!src)
        return;
    for (uint32_t n = 1; n <= src->count && n <= limit; ++n) {
        MbMessage* msg = MbOpenMessage(src, kMsgRead, n);
        if (!msg)
            continue;
        std::vector<char> text(MbTextLength(msg) + 1), ctrl(MbControlLength(msg) + 1);
        MbHeader h;
        uint32_t got = MbReadMessage(msg, &h, 0, uint32_t(text.size() - 1), text.data(),
                                     uint32_t(ctrl.size() - 1), ctrl.data());
        MbCloseMessage(msg);
        if (got == 0xFFFFFFFFu)
            continue;
        ctrl.back() = 0;
        Write(area, h, std::string(text.data(), got), std::string(ctrl.data()));
    }
    MbCloseArea(src);
}

struct Format {
    const char* target;
    uint16_t kindBit;
    std::vector<const char*> extensions;  // the files of a base, in the packing order
};

std::string PackBase(const Format& f, const fs::path& base, uint8_t flagsSelector)
{
    std::vector<std::string> parts;
    if (f.kindBit == kMbOpenMsgDir) {
        std::string out(1, char(flagsSelector));
        for (const auto& e : fs::directory_iterator(base)) {
            unsigned number = 0;
            if (std::sscanf(e.path().filename().c_str(), "%u.msg", &number) != 1)
                continue;
            std::string bytes = Slurp(e.path());
            uint32_t length = uint32_t(bytes.size());
            out.push_back(char(number & 0xFF));
            out.push_back(char(number >> 8));
            for (int i = 0; i < 4; ++i)
                out.push_back(char((length >> (8 * i)) & 0xFF));
            out += bytes;
        }
        return out;
    }
    for (const char* ext : f.extensions)
        parts.push_back(Slurp(base.string() + ext));
    return std::string(1, char(flagsSelector)) + fuzzentry::PackParts(parts);
}

void TextSeeds(const fs::path& out)
{
    const char* kludges[] = {
        "\x01MSGID: 2:5020/1 1234abcd\r\x01REPLY: 2:5020/2 00000001\rAREA:RU.TEST\rHello\r",
        "\x02\x01INTL 2:5030/2 2:5020/1\r\x01" "FMPT 3\r\x01TOPT 4\r\x01" "CHRS: CP866 2\r\rbody",
        "\x01\r\n\x8d\x01PID: x\x01TZUTC: -0300",
    };
    int k = 0;
    for (const char* text : kludges)
        Spit(out / "control_text" / ("seed-" + std::to_string(k++)), text);
    const char* dates[] = {"08 Mar 25  12:30:00", "Sun 8 Mar 25 12:30", "Mon  1 Jan 99 00:00", "31 Dec 79  23:59:58"};
    k = 0;
    for (const char* date : dates) {
        std::string seed(date);
        seed.resize(20, '\0');
        seed += std::string("\x00\x00\x00\x00\x19", 5);
        Spit(out / "date_text" / ("seed-" + std::to_string(k++)), seed);
    }
    const char* patterns[] = {"a*b", "[a-z]+", "(foo|bar)@x", "{ab}#c", "^Re:\\s*(\\w+)$", "<word>",
                              "\\Cabc\\cdef", "x+y*z?", "[^ \t]+", "(a(b(c)))\\d\\D\\U\\L", ".*.*.*="};
    k = 0;
    for (const char* pattern : patterns) {
        std::string seed = std::string(1, char(k % 4)) + pattern + std::string(1, '\0') +
                           "Re: hello world foo bar abc ABC xyz 123 word\r\nline two\r";
        Spit(out / "pattern" / ("seed-" + std::to_string(k++)), seed);
    }
    // Texts as bases and packets hold them: kludges at the top and inside, SEEN-BY and PATH at
    // the end, every kind of line end, a signature block.
    const char* texts[] = {
        "\x01MSGID: 2:5020/1 1234abcd\rHello, All!\r\r * Origin: home (2:5020/1)\rSEEN-BY: 5020/1 2\r\x01PATH: 5020/1\r",
        "\r\r\x01PID: x\r\nText\n\x01Via 2:5020/1\nSEEN-BY: 5020/1\r\nSEEN-BY: 5030/2\n",
        " AB> quoted\r\n>> deeper\rplain\r--- tear\r... tag\r * Origin: x (1:2/3)\r\n",
        "\x8d\r\x01\rSEEN-BY: 1\rnot tail\rSEEN-BY: 2",
    };
    const char* ctrls[] = {"\x01MSGID: 2:5020/1 00000001\x01" "CHRS: CP866 2", "", "\x01INTL 2:5030/2 2:5020/1\x01" "FMPT 3"};
    k = 0;
    for (const char* text : texts) {
        for (uint8_t selector = 0; selector < 12; ++selector) {
            std::string seed = std::string(1, char(selector))
                             + fuzzentry::PackParts({text, ctrls[(k + selector) % 3], "Ivan Petrov"});
            Spit(out / "message_save" / ("seed-" + std::to_string(k) + "-" + std::to_string(selector)), seed);
        }
        Spit(out / "quote_text" / ("seed-" + std::to_string(k)), fuzzentry::PackParts({"Sergey Ivanov", text}));
        ++k;
    }
}

#ifdef LV_FUZZ_HAVE_NODELIST
void IndexSeed(const fs::path& out, const fs::path& nodelist)
{
    fs::path work = out / ".work-index";
    fs::create_directories(work);
    fs::copy_file(nodelist, work / "NODELIST.001", fs::copy_options::overwrite_existing);
    nodelist::TNodelistIndex index;
    index.nodelistPath = work.string() + "/";
    index.ndlPath = (work / "lorvanta.ndl").string();
    index.sources.push_back(nodelist::MakeNodelistSource(index, "NODELIST.*", TFidoAddr{2, 5030, 0, 0}));
    if (nodelist::CompileNodelist(index, 0, nullptr) == nodelist::TCompileStatus::Compiled &&
        nodelist::WriteIndexFile(index, nullptr) == nodelist::TIndexWriteStatus::Written)
        Spit(out / "index_load" / "compiled", Slurp(work / "lorvanta.ndl"));
    fs::remove_all(work);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTDIR SHARED_DATA_DIR NODELIST\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1], shared = argv[2];
    uint16_t record[5] = {2, 2, 0, 0, 0};
    MbStartup(record);
    fs::path work = out / ".work";
    fs::remove_all(work);

    const Format formats[] = {
        {"jam_base", kMbOpenJam, {".jhr", ".jdx", ".jdt"}},
        {"squish_base", kMbOpenSquish, {".sqd", ".sqi"}},
        {"msg_dir", kMbOpenMsgDir, {}},
    };
    const struct {
        const char* target;
        std::string path;
        uint16_t flags;
    } real[] = {
        {"jam_base", (shared / "bases/jam/ru.blog.mithgol/BLOG-MTW").string(), kMbOpenJam | kMbOpenEcho},
        {"squish_base", (shared / "bases/squish/ru.linux.chainik").string(), kMbOpenSquish | kMbOpenEcho},
    };
    // The JAM area entry takes the last-read file as well.
    const Format jamArea{"jam_area", kMbOpenJam, {".jhr", ".jdx", ".jlr", ".jdt"}};
    int written = 0;
    for (const Format& f : formats) {
        for (uint8_t selector = 0; selector < 2; ++selector) {
            for (int variant = 0; variant < 2; ++variant) {
                fs::path dir = work / (std::string(f.target) + std::to_string(selector) + std::to_string(variant));
                fs::create_directories(dir);
                fs::path base = f.kindBit == kMbOpenMsgDir ? dir : dir / "base";
                std::string path = f.kindBit == kMbOpenMsgDir ? dir.string() + "/" : base.string();
                uint16_t flags = uint16_t(f.kindBit | (selector == 0 ? kMbOpenEcho : 0));
                MbArea* area = MbOpenArea(path.c_str(), kMbModeCreate, flags);
                if (!area)
                    continue;
                if (variant == 0)
                    FillSynthetic(area);
                else
                    for (const auto& r : real)
                        if (std::strcmp(r.target, f.target) == 0)
                            CopyFirst(r.path, r.flags, area, 12);
                MbCloseArea(area);
                Spit(out / f.target / ("made-" + std::to_string(selector) + std::to_string(variant)),
                     PackBase(f, base, selector));
                if (f.kindBit == kMbOpenJam) {
                    const std::string name = std::to_string(selector) + std::to_string(variant);
                    Spit(out / "jam_area" / ("made-" + name), PackBase(jamArea, base, uint8_t(selector | 0x30)));
                    // The same bases without their texts, as a base of headers only is.
                    Spit(out / "jam_base" / ("headers-only-" + name), PackBase(f, base, uint8_t(selector | 0x80)));
                    Spit(out / "jam_area" / ("headers-only-" + name), PackBase(jamArea, base, uint8_t(selector | 0x70)));
                }
                ++written;
            }
        }
    }
    // The small real JAM bases as their programs wrote them.
    for (const char* name : {"elebbs", "general", "ra"}) {
        Format jam = formats[0];
        Spit(out / "jam_base" / (std::string("real-") + name),
             PackBase(jam, shared / "bases/jam/bbs-samples" / name, 0));
        Spit(out / "jam_area" / (std::string("real-") + name),
             PackBase(jamArea, shared / "bases/jam/bbs-samples" / name, 0x31));
        ++written;
    }
    fs::remove_all(work);
    TextSeeds(out);
#ifdef LV_FUZZ_HAVE_NODELIST
    IndexSeed(out, argv[3]);
#endif
    std::printf("%d base seeds written to %s\n", written, out.c_str());
    return 0;
}
