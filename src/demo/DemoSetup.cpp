// Writing the demo point setup.
//
// Order of writing: the folder (refused when it holds anything), the shipped files, the taglines
// file, each base with its messages and last-read mark, the nodelist and point list, then the
// tosser configuration (fidoconfig, HPT's format) and last lorvanta.ini, so that a setup
// interrupted half-way has no settings file and is not mistaken for a complete one.
//
// The bases are written the way a tosser leaves them: messages of others as received (arrival
// after writing, SEEN-BY and PATH in the tail of echomail), the user's own as local and sent.

#include "demo/DemoSetup.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "demo/DemoContent.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"
#include "msgbase/Control.h"
#include "platform/Bytes.h"
#include "platform/File.h"

namespace {

using demo::TDemoArea;
using demo::TDemoBase;
using demo::TDemoMessage;

// Stored texts: CP866 with CR line ends, the capital EN written as H as the writers did.
std::string Oem(const char* utf8) { return charset::FromUtf8(utf8 ? utf8 : "", charset::kCp866); }

std::string OemText(const char* utf8)
{
    std::string text = Oem(utf8);
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return charset::ReplaceCyrillicEn(std::move(text), true);
}

std::string Ansi(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp1251); }

TFidoAddr Addr(const char* text)
{
    TFidoAddr a{};
    if (text)
        ParseAddress(text, a);
    return a;
}

DosStamp StampAt(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return DosStampFromTm(tm);
}

class TDemoWriter {
public:
    TDemoWriter(std::string dir, std::time_t now) : m_dir(std::move(dir)), m_now(now) {}

    bool WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = platform::JoinPath(m_dir, name);
        const std::string folder = platform::DirectoryOf(path);
        if ((!folder.empty() && !platform::MakeDirectories(folder)) || !platform::WriteFileAtomically(path, bytes))
            return Fail(path);
        return true;
    }

    bool WriteArea(const TDemoArea& a);
    bool WriteNodelists();
    bool WriteTosserConfig();
    bool WriteSettings();

    const std::string& FailedPath() const { return m_failed; }

private:
    bool Fail(const std::string& path)
    {
        m_failed = path;
        return false;
    }
    bool WriteJamUserRecord(TEchoArea& area, const std::string& base);
    std::string DayName() const;

    std::string m_dir;
    std::time_t m_now;
    std::string m_failed;
};

std::string TDemoWriter::DayName() const
{
    std::tm tm{};
    localtime_r(&m_now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", (tm.tm_yday + 1) % 1000);
    return buf;
}

bool TDemoWriter::WriteJamUserRecord(TEchoArea& area, const std::string& base)
{
    // JAM keeps last-read marks only for users the tosser's user list knows: one 16-byte record
    // (user CRC, user id, last read, highest read) for the point's user.
    const uint32_t key = area.UserKey(demo::kUserName);
    unsigned char rec[16];
    platform::Put32LE(rec + 0, key);
    platform::Put32LE(rec + 4, key);
    platform::Put32LE(rec + 8, 0);
    platform::Put32LE(rec + 12, 0);
    const std::string path = base + ".jlr";
    if (!platform::WriteFileAtomically(path, std::string(reinterpret_cast<const char*>(rec), sizeof rec)))
        return Fail(path);
    return true;
}

bool TDemoWriter::WriteArea(const TDemoArea& a)
{
    const std::string fullPath = platform::JoinPath(m_dir, a.path);
    const std::string keyword = a.keyword;
    const int typeCode = keyword == "NetArea" ? TEchoArea::kNetmail
                         : keyword == "EchoArea" ? TEchoArea::kEchomail
                                                 : TEchoArea::kLocal;
    uint16_t flags = typeCode == TEchoArea::kNetmail ? kMbOpenLocal : kMbOpenEcho;
    const TFidoAddr own = Addr(demo::kUserAddr);
    const uint32_t zoneNet = own.zone | (uint32_t(own.net) << 16);
    const uint32_t nodePoint = own.node | (uint32_t(own.point) << 16);
    std::unique_ptr<TEchoArea> area;
    switch (a.base) {
    case TDemoBase::MsgDir:
        if (!platform::MakeDirectories(fullPath))
            return Fail(fullPath);
        area = std::make_unique<TMsgEchoArea>(a.tag, fullPath + "/", uint16_t(flags | kMbOpenMsgDir), kMbModeCreate,
                                              zoneNet, nodePoint, "", "", typeCode);
        break;
    case TDemoBase::Jam:
    case TDemoBase::Squish:
        if (!platform::MakeDirectories(platform::DirectoryOf(fullPath)))
            return Fail(fullPath);
        if (a.base == TDemoBase::Jam)
            area = std::make_unique<TJamEchoArea>(a.tag, fullPath, uint16_t(flags | kMbOpenJam), kMbModeCreate,
                                                  zoneNet, nodePoint, "", "", typeCode);
        else
            area = std::make_unique<TSqEchoArea>(a.tag, fullPath, uint16_t(flags | kMbOpenSquish), kMbModeCreate,
                                                 zoneNet, nodePoint, "", "", typeCode);
        break;
    }
    if (!area->Base())
        return Fail(fullPath);
    if (a.base == TDemoBase::Jam && !WriteJamUserRecord(*area, fullPath))
        return false;

    std::vector<std::string> msgIds;
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < a.count; ++i) {
        const TDemoMessage& d = a.messages[i];
        const bool own = std::string(d.from) == demo::kUserName;
        TEchoMessage m;
        MbHeader& h = m.header;
        CopyField(h.fromName, sizeof h.fromName, Oem(d.from));
        CopyField(h.toName, sizeof h.toName, Oem(d.to));
        CopyField(h.subject, sizeof h.subject, Oem(d.subject));
        h.origAddr = Addr(d.fromAddr);
        if (typeCode == TEchoArea::kNetmail)
            h.destAddr = Addr(d.toAddr);
        const std::time_t written = m_now - std::time_t(d.hoursAgo) * 3600 - std::time_t(i % 7) * 431;
        h.written = StampAt(written);
        h.arrived = own ? h.written : StampAt(written + 600 + std::time_t(i % 5) * 317);
        if (own)
            h.attributes = kAttrLoc | kAttrSnt;
        if (typeCode == TEchoArea::kNetmail)
            h.attributes |= kAttrPvt;
        if (!own)
            area->SetReadMark(h, d.read);

        // A serial as the writer's clock would have made it, distinct within the setup.
        char serial[16];
        std::snprintf(serial, sizeof serial, "%08lx", static_cast<unsigned long>(uint32_t(written) * 2u + i));
        msgIds.push_back(std::string(d.fromAddr) + " " + serial);
        m.kludges.emplace_back("MSGID", msgIds.back());
        if (d.replyTo >= 0 && size_t(d.replyTo) < i) {
            m.kludges.emplace_back("REPLY", msgIds[size_t(d.replyTo)]);
            h.replyTo = MbNumberToId(area->Base(), numbers[size_t(d.replyTo)]);
        }
        m.kludges.emplace_back("PID", d.pid);
        m.kludges.emplace_back("TZUTC", "0300");
        m.kludges.emplace_back("CHRS", "CP866 2");
        m.body = OemText(d.body);
        if (typeCode == TEchoArea::kEchomail && !own) {
            const TFidoAddr from = Addr(d.fromAddr);
            m.tail = "SEEN-BY: 5020/1 5099/0 1 12 17 30 42 55 100\r\x01PATH: 5099/" + std::to_string(from.node) +
                     (from.node == 42 ? "" : " 42") + "\r";
        }
        if (!m.Save(area.get(), false, TKludgeDefaults{}))
            return Fail(fullPath);
        numbers.push_back(m.number);
    }
    if (a.count > 0 && !StoreLastReadPosition(*area, demo::kUserName, uint32_t(a.lastRead)))
        return Fail(fullPath);
    return true;
}

// CRC-16 of the nodelist's lines after the first (polynomial 0x1021, start 0), the number the
// first line carries.
uint16_t NodelistCrc(const std::string& text)
{
    uint16_t crc = 0;
    for (unsigned char c : text) {
        crc ^= uint16_t(c << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

bool TDemoWriter::WriteNodelists()
{
    static const char* const kLines[] = {
        ";A",
        ";A  Demo nodelist of the Lorvanta point setup. Every system, person and",
        ";A  telephone number in it is invented.",
        ";A",
        ";S  Zone 2 coordinator: send segments by netmail to 2:2/0.",
        ";",
        "Zone,2,Europe_Russia_Israel,Amsterdam_NL,Jan_Visser,-Unpublished-,300,CM,IBN,INA:z2.example.net",
        "Region,50,Russia,Moscow,Mikhail_Zaitsev,-Unpublished-,300,CM,IBN,INA:r50.example.net",
        "Host,5020,Moscow_City_Net,Moscow,Andrey_Kozlov,7-495-555-0100,33600,CM,XA,V34,IBN,INA:nc5020.example.net",
        ",1,Moscow_Hub_One,Moscow,Andrey_Kozlov,7-495-555-0101,33600,CM,XA,V34,IBN",
        ",77,Old_Arbat_BBS,Moscow,Yuri_Melnikov,7-495-555-0177,33600,XA,V34",
        ",128,Tverskaya_Station,Moscow,Elena_Gromova,-Unpublished-,300,IBN,INA:tver.example.net",
        "Pvt,300,Night_Owl,Moscow,Konstantin_Lebedev,-Unpublished-,300,MO",
        ",7777,Somewhere_In_Moscow,Moscow,Boris_Kim,7-495-555-7777,33600,XA,V34",
        "Host,5030,Neva_Net,Saint_Petersburg,Roman_Egorov,7-812-555-0300,33600,CM,XA,V34,IBN,INA:nc5030.example.net",
        ",1,Neva_Hub,Saint_Petersburg,Roman_Egorov,7-812-555-0301,33600,CM,XA,V34,IBN",
        "Hold,64,Summer_House,Vyborg,Anna_Tikhonova,7-81378-555-64,33600,XA",
        "Down,90,Fontanka_Embankment,Saint_Petersburg,Gleb_Sorokin,7-812-555-0390,33600,XA",
        "Host,5099,Neva_Demo_Net,Saint_Petersburg,Sergey_Volkov,7-812-555-0900,33600,CM,XA,V34,IBN,INA:nc5099.example.net",
        ",1,Neva_Demo_Hub,Saint_Petersburg,Sergey_Volkov,7-812-555-0901,33600,CM,XA,V34,IBN",
        ",12,Vasilyevsky_Cellar,Saint_Petersburg,Ivan_Petrov,7-812-555-0912,33600,XA,V34",
        ",17,Bookshelf,Saint_Petersburg,Olga_Belova,7-812-555-0917,33600,XA,V34,IBN,INA:books.example.net",
        ",30,Behind_The_Stove,Saint_Petersburg,Alexey_Smirnov,-Unpublished-,300,IBN,INA:stove.example.net",
        "Hub,40,Obvodny_Hub,Saint_Petersburg,Sergey_Volkov,7-812-555-0940,33600,CM,XA,V34",
        ",42,Obvodny_Canal_Node,Saint_Petersburg,Sergey_Volkov,7-812-555-0942,33600,CM,XA,V34,IBN,INA:obv.example.net",
        ",55,Modem_Repair_Shop,Saint_Petersburg,Nikolay_Frolov,7-812-555-0955,33600,XA,V34",
        ",100,Karelian_Dacha,Vsevolozhsk,Pavel_Orlov,7-81370-555-00,33600,XA,V34",
        "Pvt,101,Quiet_Corner,Saint_Petersburg,Tatiana_Zueva,-Unpublished-,300,MO",
        "Hold,110,Ladoga_Shore,Priozersk,Viktor_Antonov,7-81379-555-10,33600,XA",
        ",120,Petrograd_Side,Saint_Petersburg,Denis_Markov,7-812-555-0920,33600,XA,V34,IBN",
        "Region,46,Ukraine_Moldova,Kyiv,Taras_Bondar,-Unpublished-,300,CM,IBN,INA:r46.example.net",
        "Host,4600,Dnipro_Net,Kyiv,Oleg_Shevchuk,380-44-555-0600,33600,CM,XA,V34,IBN",
        ",10,Left_Bank,Kyiv,Mykola_Hrytsenko,380-44-555-0610,33600,XA,V34",
        ",25,Podil_Station,Kyiv,Iryna_Kovalenko,-Unpublished-,300,IBN,INA:podil.example.net",
    };
    std::string rest;
    for (const char* line : kLines) {
        rest += line;
        rest += "\r\n";
    }
    std::tm tm{};
    localtime_r(&m_now, &tm);
    char date[80];
    std::strftime(date, sizeof date, "%A, %B %d, %Y", &tm);
    const std::string day = DayName();
    char first[160];
    std::snprintf(first, sizeof first, ";A FidoNet Nodelist for %s -- Day number %s : %u\r\n", date, day.c_str(),
                  unsigned(NodelistCrc(rest)));
    if (!WriteFile("nodelist/NODELIST." + day, first + rest + "\x1A"))
        return false;

    const std::string points = ";A Point list of 2:5099/42, day " + day +
                               "\r\n"
                               "Boss,2:5099/42\r\n"
                               "Point,1,Home_Point,Saint_Petersburg,Sergey_Volkov,-Unpublished-,300,MO\r\n"
                               "Point,3,Office_Point,Saint_Petersburg,Marina_Volkova,-Unpublished-,300,MO\r\n"
                               "Point,7,Window_Point,Saint_Petersburg,Dmitry_Sokolov,-Unpublished-,300,MO\r\n"
                               "Point,12,Laptop_Point,Saint_Petersburg,Artem_Kuzmin,-Unpublished-,300,MO\r\n"
                               ";\r\n";
    return WriteFile("nodelist/PNT5099." + day, points);
}

bool TDemoWriter::WriteTosserConfig()
{
    std::string cfg =
        "# fidoconfig (HPT) of the demo point " + std::string(demo::kUserAddr) +
        ".\n"
        "# Paths are relative to this folder, where the program runs.\n"
        "#\n"
        "Address " + demo::kUserAddr + "\n"
        "Origin Point by the window\n"
        "#\n";
    for (size_t i = 0; i < demo::kDemoAreaCount; ++i) {
        const TDemoArea& a = demo::kDemoAreas[i];
        cfg += std::string(a.keyword) == "NetArea" ? "NetmailArea" : a.keyword;
        cfg += '\t';
        cfg += a.tag;
        cfg += '\t';
        cfg += a.path;
        cfg += a.base == TDemoBase::Squish ? " -b Squish" : a.base == TDemoBase::Jam ? " -b Jam" : " -b Msg";
        if (a.group)
            cfg += std::string(" -g ") + a.group;
        if (a.description)
            cfg += " -d \"" + Oem(a.description) + "\"";
        if (std::string(a.keyword) == "EchoArea")
            cfg += std::string(" ") + demo::kBossAddr;
        cfg += '\n';
    }
    return WriteFile("fidoconfig", cfg);
}

bool TDemoWriter::WriteSettings()
{
    std::string ini;
    auto line = [&ini](const std::string& text) { ini += text + "\r\n"; };
    line("; Settings of the demo point setup. Paths are relative to this folder.");
    line("[Interface]");
    line("Cool=1");
    line("[UserInfo]");
    line("NNames=1");
    line(std::string("Name1=") + demo::kUserName);
    line("NAddrs=1");
    line(std::string("Addr1=") + demo::kUserAddr);
    line("[Paths]");
    line("NSubsts=0");
    line("ReplSlash=1");
    line("[Tosser]");
    line("Type=2");
    line("Path=fidoconfig");
    line("[Common]");
    line("CHRS=CP866 2");
    line("Charset=25");
    line("NGroups=1");
    line("[Group.0]");
    line("Name=" + Ansi("Питерские эхи"));
    line("Members=SPB.CHAT");
    line("Attr=256");
    line("UseOrigin=1");
    line("UseTearline=1");
    line("UseTagline=0");
    line(std::string("Sysop=") + demo::kUserName);
    line("WhoTo=All");
    line("[Origins]");
    line("Count=2");
    line("Line1=Point by the window, Saint Petersburg");
    line("Line2=Neva Demo Net, where the modems still sing");
    line("Use=2");
    line("[Taglines]");
    line("Count=0");
    line("Path=taglines.txt");
    line("Use=3");
    line("[Tearlines]");
    line("Count=1");
    line("Line1=@pid@ @version@");
    line("Use=3");
    line("[Nodelists]");
    line("Path=nodelist");
    line("Count=2");
    line("List1=NODELIST.*");
    line("List2=PNT5099.*");
    line("[AreaSort]");
    line("Count=2");
    line("Rule1=6");
    line("Rule2=1");
    line("[NewMessages]");
    for (size_t i = 0; i < demo::kDemoAreaCount; ++i)
        line(std::string(demo::kDemoAreas[i].tag) + "=" + std::to_string(demo::kDemoAreas[i].seen));
    return WriteFile("lorvanta.ini", ini);
}

}  // namespace

TDemoResult WriteDemoSetup(const std::string& dir, const std::vector<TDemoFile>& shipped)
{
    TDemoResult result;
    if (platform::DirectoryExists(dir) ? !platform::ListDirectory(dir).empty() : platform::FileExists(dir)) {
        result.status = TDemoStatus::NotEmpty;
        result.path = dir;
        return result;
    }
    if (!platform::MakeDirectories(dir)) {
        result.status = TDemoStatus::CannotWrite;
        result.path = dir;
        return result;
    }
    TDemoWriter writer(dir, std::time(nullptr));
    bool ok = true;
    for (const TDemoFile& f : shipped)
        ok = ok && writer.WriteFile(f.name, f.bytes);
    static const char* const kTaglines[] = {
        "Работает - не трогай.",
        "Фидо живо, пока есть хоть один поинт.",
        "Сначала прочитай FAQ, потом спрашивай.",
        "Модем - это звучит гордо.",
        "Лучше поздно, чем по нодлисту.",
    };
    std::string taglines;
    for (const char* t : kTaglines)
        taglines += Oem(t) + "\r\n";
    ok = ok && writer.WriteFile("taglines.txt", taglines);
    for (size_t i = 0; ok && i < demo::kDemoAreaCount; ++i)
        ok = writer.WriteArea(demo::kDemoAreas[i]);
    ok = ok && writer.WriteNodelists() && writer.WriteTosserConfig() && writer.WriteSettings();
    if (!ok) {
        result.status = TDemoStatus::CannotWrite;
        result.path = writer.FailedPath();
    }
    return result;
}
