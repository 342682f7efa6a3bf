// The commands of lorvanta-cli run as a separate process over a small point setup in a temporary
// directory: what each prints, what it changes in the bases, and how it fails.

#include <gtest/gtest.h>

#include <algorithm>

#include "CliTestSupport.h"
#include "charset/CodePages.h"
#include "model/LastReadMark.h"
#include "msgbase/Control.h"
#include "support/TempDir.h"

namespace {

using clitest::JsonLines;
using clitest::Oem;
using clitest::TCliResult;
using clitest::TSetup;

size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Every reported failure is one line on stderr, nothing on stdout.
void ExpectOneErrorLine(const TCliResult& r, int status, const std::string& mentions)
{
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
}

TEST(CliAreas, ListsTheConfiguredAreasInSortedOrderWithCounts)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Привет", "Текст\n");
    s.AddMessage("TEST.JAM", "Olga Belova", "All", "Ответ", "Ещё текст\n");
    const TCliResult r = s.Run({"areas", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto areas = JsonLines(r.out);
    ASSERT_EQ(areas.size(), 3u);
    // The default sort rule orders by tag.
    EXPECT_EQ(areas[0]["tag"], "NETMAIL");
    EXPECT_EQ(areas[0]["kind"], 0);
    EXPECT_EQ(areas[0]["base"], "msg");
    EXPECT_EQ(areas[1]["tag"], "TEST.JAM");
    EXPECT_EQ(areas[1]["base"], "jam");
    EXPECT_EQ(areas[1]["kind"], 1);
    EXPECT_EQ(areas[1]["count"], 2);
    EXPECT_EQ(areas[1]["new"], 2);  // nothing counted at an earlier run
    EXPECT_EQ(areas[1]["address"], "2:5020/1.5");
    EXPECT_EQ(areas[2]["base"], "squish");
    for (const char* key : {"tag", "kind", "base", "path", "address", "description", "group", "count", "new",
                            "available", "problem"})
        EXPECT_TRUE(areas[0].contains(key)) << key;

    const TCliResult text = s.Run({"areas"});
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(LineCount(text.out), 3u);
    EXPECT_EQ(text.out.rfind("NETMAIL\tnetmail\tmsg\t", 0), 0u) << text.out;
}

TEST(CliAreas, ReportsAnUnreadableTosserConfiguration)
{
    TSetup s;
    std::filesystem::remove(s.File("config"));
    ExpectOneErrorLine(s.Run({"areas"}), 1, "config");
}

TEST(CliAreas, DirOptionReadsTheSettingsOfAnotherFolder)
{
    TSetup s;
    testsupport::TempDir elsewhere;
    const TCliResult r = clitest::RunCli(elsewhere.Path(), {"--dir", s.Dir(), "areas"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LineCount(r.out), 3u);
    ExpectOneErrorLine(clitest::RunCli(elsewhere.Path(), {"--dir", s.File("missing"), "areas"}), 1, "missing");
}

TEST(CliList, PrintsOneLinePerMessageWithTheListKeys)
{
    TSetup s;
    s.AddMessage("TEST.SQ", "Ivan Petrov", "Olga Belova", "Книги", "Текст\n");
    const TCliResult r = s.Run({"list", "test.sq", "--json"});  // tags compare ignoring case
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = JsonLines(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["number"], 1);
    EXPECT_EQ(rows[0]["from"], "Ivan Petrov");
    EXPECT_EQ(rows[0]["subject"], "Книги");
    EXPECT_EQ(rows[0]["orig"], "2:5020/77.0");
    EXPECT_FALSE(rows[0].contains("body"));
    EXPECT_FALSE(rows[0].contains("kludges"));

    const TCliResult text = s.Run({"list", "TEST.SQ"});
    EXPECT_EQ(text.out.rfind("1\t", 0), 0u);
    EXPECT_NE(text.out.find("\tКниги\t"), std::string::npos) << text.out;
}

TEST(CliList, JsonAndTextFormsEscapeEveryFieldOnOneLine)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Иван \"Ваня\" Петров", "All\\root", "Тема \"в кавычках\" \\ и ещё", "Тело\n");
    {
        auto area = s.OpenArea("TEST.JAM");
        TEchoMessage m;
        CopyField(m.header.fromName, sizeof m.header.fromName, "Nobody");
        CopyField(m.header.subject, sizeof m.header.subject, "undated");
        m.header.attributes = kAttrPvt | kAttrKs;
        m.body = std::string("tab\there bell\x07 quote\" back\\\r");
        ASSERT_TRUE(m.Save(area.get(), false, TKludgeDefaults{}));
    }
    const TCliResult json = s.Run({"list", "TEST.JAM", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto rows = JsonLines(json.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["from"], "Иван \"Ваня\" Петров");
    EXPECT_EQ(rows[0]["to"], "All\\root");
    EXPECT_EQ(rows[0]["subject"], "Тема \"в кавычках\" \\ и ещё");
    EXPECT_TRUE(rows[1]["written"].is_null());
    EXPECT_EQ(rows[1]["attrNames"], nlohmann::json::array({"Pvt", "K/S"}));
    EXPECT_EQ(rows[1]["replies"].size(), 9u);
    // The keys in the order the format gives them, and the same header in dump's record.
    std::vector<std::string> keys;
    for (auto it = rows[1].begin(); it != rows[1].end(); ++it)
        keys.push_back(it.key());
    std::vector<std::string> expected = {"number", "id", "from", "to", "subject", "orig", "dest", "written",
                                         "arrived", "attributes", "attrNames", "replyTo", "replies", "charset"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);  // nlohmann::json sorts keys
    const auto dumped = JsonLines(s.Run({"dump", "TEST.JAM", "--json"}).out);
    ASSERT_EQ(dumped.size(), 2u);
    for (const std::string& k : expected)
        EXPECT_EQ(dumped[0][k], rows[0][k]) << k;
    EXPECT_EQ(dumped[1]["body"], "tab\there bell\x07 quote\" back\\\r");
    EXPECT_EQ(json.out.find("\x07"), std::string::npos);  // written escaped

    const TCliResult text = s.Run({"list", "TEST.JAM"});
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(LineCount(text.out), 2u);
    EXPECT_NE(text.out.find("\tТема \"в кавычках\" \\ и ещё\t"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\tundated\t0:0/0.0\t0:0/0.0\t-\t"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.substr(text.out.size() - 9), "\tPvt K/S\n");
}


// Post a message, dump it, and find every field given.
struct RoundTripCase {
    const char* name;
    const char* area;
    std::vector<std::string> extra;
};

class CliPostDump : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CliPostDump, PostedFieldsComeBackFromDump)
{
    TSetup s;
    const RoundTripCase& c = GetParam();
    std::vector<std::string> args{"post", c.area, "--from", "Тест Юзер", "--to", "Ольга Белова", "--subject",
                                  "Проверка связи", "--orig", "2:5020/1.5", "--attr", "Loc,K/S", "--no-signature"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const TCliResult posted = s.Run(args, "Первая строка\r\nвторая строка\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(posted.out, "1\n");

    const TCliResult dumped = s.Run({"dump", c.area, "1", "--json"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const auto msgs = JsonLines(dumped.out);
    ASSERT_EQ(msgs.size(), 1u);
    const auto& m = msgs[0];
    EXPECT_EQ(m["number"], 1);
    EXPECT_EQ(m["from"], "Тест Юзер");
    EXPECT_EQ(m["to"], "Ольга Белова");
    EXPECT_EQ(m["subject"], "Проверка связи");
    EXPECT_EQ(m["orig"], "2:5020/1.5");
    EXPECT_EQ(m["body"], "Первая строка\rвторая строка\r");
    EXPECT_TRUE(m["written"].is_string());
    EXPECT_EQ(m["attributes"].get<uint32_t>() & 0xFFFF, 0x0100u | 0x0080u);
    std::vector<std::string> names;
    for (const auto& k : m["kludges"])
        names.push_back(k[0]);
    for (const char* k : {"MSGID", "PID", "TZUTC", "CHRS"})
        EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << k;
    for (const char* key : {"id", "dest", "arrived", "attrNames", "replyTo", "replies", "tail"})
        EXPECT_TRUE(m.contains(key)) << key;
    EXPECT_EQ(m["replies"].size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(, CliPostDump,
                         ::testing::Values(RoundTripCase{"Jam", "TEST.JAM", {}}, RoundTripCase{"Squish", "TEST.SQ", {}},
                                           RoundTripCase{"MsgNetmail", "NETMAIL", {"--dest", "2:5020/77"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliPost, StoresCyrillicEnAsLatinHAndAddsTheSignatureLines)
{
    TSetup s;
    const TCliResult posted = s.Run({"post", "TEST.JAM", "--from", "Test User", "--to", "All", "--subject", "Hi"},
                                    "Нет, не так.\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    auto area = s.OpenArea("TEST.JAM");
    auto msg = area->OpenMessage(1);
    ASSERT_TRUE(msg);
    // The capital EN is the byte 0x8D, FidoNet's soft line break: it must never reach the base.
    EXPECT_EQ(msg->body.find('\x8D'), std::string::npos);
    EXPECT_EQ(msg->body.rfind(Oem("Hет, не так.\r"), 0), 0u);
    EXPECT_NE(msg->body.find("\r--- "), std::string::npos) << msg->body;
    EXPECT_NE(msg->body.find(" * Origin: "), std::string::npos) << msg->body;
    EXPECT_NE(msg->body.find("(2:5020/1.5)"), std::string::npos) << msg->body;
}

TEST(CliPost, ReplyLinksToTheParentAndQuotesItThroughTheTemplate)
{
    TSetup s;
    s.AddMessage("TEST.SQ", "Ivan Petrov", "All", "Вопрос", "Как настроить модем?\n", "",
                 {{"MSGID", "2:5020/77 12345678"}});
    const TCliResult posted = s.Run({"post", "TEST.SQ", "--from", "Test User", "--reply", "1"});
    ASSERT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(posted.out, "2\n");
    const auto msgs = JsonLines(s.Run({"dump", "TEST.SQ", "--json"}).out);
    ASSERT_EQ(msgs.size(), 2u);
    const auto& parent = msgs[0];
    const auto& reply = msgs[1];
    EXPECT_EQ(reply["to"], "Ivan Petrov");
    EXPECT_EQ(reply["dest"], "2:5020/77.0");
    EXPECT_EQ(reply["replyTo"], parent["id"]);
    EXPECT_EQ(parent["replies"][0], reply["id"]);
    bool hasReply = false;
    for (const auto& k : reply["kludges"])
        hasReply = hasReply || (k[0] == "REPLY" && k[1] == "2:5020/77 12345678");
    EXPECT_TRUE(hasReply) << reply["kludges"].dump();
    EXPECT_NE(reply["body"].get<std::string>().find(" IP> Как настроить модем?"), std::string::npos)
        << reply["body"].get<std::string>();
}

TEST(CliRead, ShowsKludgesHiddenLinesAndOtherCodePagesOnRequest)
{
    TSetup s;
    s.AddMessage("TEST.SQ", "Ivan Petrov", "All", "Тема", "Привет\n", "SEEN-BY: 5020/77\r",
                 {{"MSGID", "2:5020/77 abcdef01"}});
    const TCliResult plain = s.Run({"read", "TEST.SQ", "1"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "Привет\n");
    const TCliResult full = s.Run({"read", "TEST.SQ", "1", "--kludges", "--hidden"});
    EXPECT_NE(full.out.find("MSGID: 2:5020/77 abcdef01\n"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("Привет\nSEEN-BY: 5020/77\n"), std::string::npos) << full.out;
    // The same bytes read as KOI8-R are other letters.
    const TCliResult koi = s.Run({"read", "TEST.SQ", "1", "--charset", "KOI8-R"});
    ASSERT_EQ(koi.status, 0) << koi.err;
    EXPECT_NE(koi.out, plain.out);
    EXPECT_EQ(koi.out, s.Run({"read", "TEST.SQ", "1", "--charset", "22"}).out);
}

TEST(CliRead, AMessageWhoseTextIsMissingShowsWhatIsLeftAndFailsAsDoesItsDump)
{
    // The real BLOG-MTW base comes without its .jdt; message 729 keeps SEEN-BY and PATH in .jhr.
    TSetup s;
    std::filesystem::create_directory(s.File("blog"));
    for (const char* ext : {".jhr", ".jdx", ".jlr"})
        testsupport::CopyFile(std::string(LV_SHARED_DATA) + "/bases/jam/ru.blog.mithgol/BLOG-MTW" + ext,
                              s.File(std::string("blog/BLOG-MTW") + ext));
    const TCliResult r = s.Run({"read", "jam:blog/BLOG-MTW", "729", "--hidden"});
    ExpectOneErrorLine(r, 1, "text is missing");
    EXPECT_EQ(r.out.rfind("SEEN-BY: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("PATH: 5030/830 1080"), std::string::npos) << r.out;

    const TCliResult dumped = s.Run({"dump", "jam:blog/BLOG-MTW", "1", "729", "--json"});
    ExpectOneErrorLine(dumped, 1, "text of 2 message(s)");
    const auto records = JsonLines(dumped.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[1]["textMissing"].get<bool>());
    EXPECT_EQ(records[1]["tail"].get<std::string>().rfind("SEEN-BY: ", 0), 0u);
}

TEST(CliDelete, DeletesTheMessagesNamedWhateverTheOrderGiven)
{
    TSetup s;
    for (const char* subj : {"one", "two", "three", "four"})
        s.AddMessage("TEST.JAM", "A", "B", subj, "x\n");
    ASSERT_EQ(s.Run({"delete", "TEST.JAM", "2", "4"}).status, 0);
    const auto rows = JsonLines(s.Run({"list", "TEST.JAM", "--json"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["subject"], "one");
    EXPECT_EQ(rows[1]["subject"], "three");
    // A bad number anywhere deletes nothing.
    ExpectOneErrorLine(s.Run({"delete", "TEST.JAM", "1", "9"}), 1, "9");
    EXPECT_EQ(JsonLines(s.Run({"list", "TEST.JAM", "--json"}).out).size(), 2u);
}

TEST(CliMark, SetsAndClearsTheReadMark)
{
    TSetup s;
    for (const char* tag : {"TEST.JAM", "TEST.SQ", "NETMAIL"}) {
        SCOPED_TRACE(tag);
        s.AddMessage(tag, "A", "B", "s", "x\n");
        ASSERT_EQ(s.Run({"mark", tag, "1", "--read"}).status, 0);
        EXPECT_TRUE(s.OpenArea(tag)->ReadMark(s.OpenArea(tag)->ReadHeader(1)));
        ASSERT_EQ(s.Run({"mark", tag, "1", "--unread"}).status, 0);
        EXPECT_FALSE(s.OpenArea(tag)->ReadMark(s.OpenArea(tag)->ReadHeader(1)));
    }
    EXPECT_EQ(s.Run({"mark", "TEST.SQ", "1"}).status, 2);
    EXPECT_EQ(s.Run({"mark", "TEST.SQ", "1", "--read", "--unread"}).status, 2);
}

TEST(CliLastRead, MarkFollowsTheMessageWhenEarlierOnesAreDeleted)
{
    TSetup s;
    for (const char* subj : {"one", "two", "three", "four"})
        s.AddMessage("TEST.SQ", "A", "B", subj, "x\n");
    ASSERT_EQ(s.Run({"lastread", "TEST.SQ", "--set", "3"}).status, 0);
    EXPECT_EQ(s.Run({"lastread", "TEST.SQ"}).out, "3\n");
    // The file holds the unique id, which a purge does not change.
    ASSERT_EQ(s.Run({"delete", "TEST.SQ", "1"}).status, 0);
    EXPECT_EQ(s.Run({"lastread", "TEST.SQ"}).out, "2\n");
    const auto rows = JsonLines(s.Run({"list", "TEST.SQ", "--json"}).out);
    EXPECT_EQ(rows[1]["subject"], "three");
    ExpectOneErrorLine(s.Run({"lastread", "TEST.SQ", "--set", "7"}), 1, "7");
}

TEST(CliSearch, FindsHeaderFieldsAndBodiesAsTheSearchWindowDoes)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Про модемы", "Скорость 33600\n");
    s.AddMessage("TEST.JAM", "Olga Belova", "All", "Книги", "Читаю про МОДЕМЫ\n");
    auto numbers = [&](const std::vector<std::string>& args) {
        std::vector<int> found;
        const TCliResult r = s.Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const auto& row : JsonLines(r.out))
            found.push_back(row["number"]);
        return found;
    };
    EXPECT_EQ(numbers({"search", "TEST.JAM", "МОДЕМ", "--json"}), std::vector<int>{1});
    EXPECT_EQ(numbers({"search", "TEST.JAM", "МОДЕМ", "--case", "--json"}), std::vector<int>{});
    EXPECT_EQ(numbers({"search", "TEST.JAM", "модем", "--body", "--json"}), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbers({"search", "TEST.JAM", "[0-9]+", "--regex", "--body", "--json"}), std::vector<int>{1});
    // A pattern searches only the text when the body is asked for.
    EXPECT_EQ(numbers({"search", "TEST.JAM", "Olga", "--regex", "--body", "--json"}), std::vector<int>{});
    ExpectOneErrorLine(s.Run({"search", "TEST.JAM", "[abc", "--regex"}), 2, "pattern");
}

TEST(CliExport, WritesEachMessageThroughTheExportTemplate)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Первая", "Текст один\n");
    s.AddMessage("TEST.JAM", "Olga Belova", "All", "Вторая", "Текст два\n");
    testsupport::TempDir out;
    const TCliResult r = clitest::RunCli(out.Path(), {"--dir", s.Dir(), "export", "TEST.JAM", "--file", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A relative --file is the user's, not the settings folder's.
    const std::string text = charset::ToUtf8(testsupport::ReadFileBytes(out.File("out.txt")), charset::kCp1251);
    EXPECT_NE(text.find("Тема:    Первая"), std::string::npos) << text;
    EXPECT_NE(text.find("Тема:    Вторая"), std::string::npos) << text;
    EXPECT_LT(text.find("Текст один"), text.find("Текст два"));
    // Every line ends in CR LF, the message texts' lines too.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ASSERT_LT(i + 1, text.size());
            ASSERT_EQ(text[i + 1], '\n') << "bare CR at " << i;
        }
    }
    EXPECT_NE(text.find("Текст один\r\n"), std::string::npos);
    ExpectOneErrorLine(s.Run({"export", "TEST.JAM", "--file", s.File("no/such/dir/out.txt")}), 1, "out.txt");
}

TEST(CliExport, OdbcInsertsRowsIntoTheAreasTableAndAddsToItWhenItExists)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "It's \"one\"; first", "Текст один\n");
    s.AddMessage("TEST.JAM", "Olga Belova", "All", "Вторая", "Текст два\n");
    const std::string db = s.File("export.db");
    const std::string conn = "DRIVER=SQLite3;DATABASE=" + db;
    TCliResult r = s.Run({"export", "TEST.JAM", "--odbc", conn});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 rows into TEST_JAM\n");
    r = s.Run({"export", "TEST.JAM", "2", "--odbc", conn});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 rows into TEST_JAM\n");
    EXPECT_NE(r.err.find("adding to it"), std::string::npos) << r.err;
    int status = 0;
    std::string rows;
    {
        FILE* p = ::popen(("sqlite3 " + db + " 'SELECT SUBJ, hex(MESSAGE) FROM TEST_JAM ORDER BY rowid'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            rows.append(buf, n);
        status = ::pclose(p);
    }
    ASSERT_EQ(status, 0);
    // "Текст два" then CR LF, in UTF-8.
    const std::string two = "D0A2D0B5D0BAD181D18220D0B4D0B2D0B00D0A";
    EXPECT_EQ(rows, "It's \"one\"; first|D0A2D0B5D0BAD181D18220D0BED0B4D0B8D0BD0D0A\n"
                    "Вторая|" + two + "\nВторая|" + two + "\n");

    const TCliResult bad = s.Run({"export", "TEST.JAM", "--odbc", "DRIVER=No Such Driver;UID=me;PWD=hunter2"});
    ExpectOneErrorLine(bad, 1, "No Such Driver");
    EXPECT_EQ(bad.err.find("hunter2"), std::string::npos) << bad.err;
    ExpectOneErrorLine(s.Run({"export", "TEST.JAM", "--odbc", conn, "--file", "x.txt"}), 2, "--odbc");
}

// The failures every command reports the same way: one line naming what is at fault.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* mentions;
};

class CliFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliFailures, ReportOneClearLine)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "A", "B", "s", "x\n");
    const FailureCase& c = GetParam();
    const TCliResult r = s.Run(c.args);
    ExpectOneErrorLine(r, c.status, c.mentions);
    EXPECT_TRUE(r.out.empty()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    , CliFailures,
    ::testing::Values(
        FailureCase{"UnknownArea", {"list", "NO.SUCH.AREA"}, 1, "NO.SUCH.AREA"},
        FailureCase{"NumberOutOfRange", {"read", "TEST.JAM", "2"}, 1, "message 2 is out of range"},
        FailureCase{"NumberZero", {"dump", "TEST.JAM", "0"}, 1, "message 0 is out of range"},
        FailureCase{"NotANumber", {"read", "TEST.JAM", "x1"}, 2, "x1"},
        FailureCase{"MissingDirectBase", {"list", "jam:nowhere/base"}, 1, "nowhere/base"},
        FailureCase{"BadAreaType", {"list", "jam:jam/test,mail"}, 2, "jam:jam/test,mail"},
        FailureCase{"BadDestAddress", {"post", "NETMAIL", "--from", "A", "--to", "B", "--subject", "s", "--dest",
                                       "2:5020"},
                    2, "2:5020"},
        FailureCase{"NetmailWithoutDest", {"post", "NETMAIL", "--from", "A", "--to", "B", "--subject", "s"}, 2, "--dest"},
        FailureCase{"NoOriginAddress", {"post", "TEST.JAM", "--from", "A", "--to", "B", "--subject", "s", "--orig",
                                        "0:0/0"},
                    1, "Addr1 under [UserInfo] in lorvanta.ini"},
        FailureCase{"UnknownOption", {"list", "TEST.JAM", "--colour"}, 2, "--colour"},
        FailureCase{"MissingOptionValue", {"read", "TEST.JAM", "1", "--charset"}, 2, "--charset"},
        FailureCase{"UnknownCodePage", {"read", "TEST.JAM", "1", "--charset", "EBCDIC"}, 2, "EBCDIC"},
        FailureCase{"UnknownTemplate", {"post", "TEST.JAM", "--from", "A", "--to", "B", "--subject", "s",
                                        "--template", "99"},
                    2, "99"},
        FailureCase{"UnknownCommand", {"frobnicate"}, 2, "frobnicate"},
        FailureCase{"MissingBodyFile", {"post", "TEST.JAM", "--from", "A", "--to", "B", "--subject", "s", "--file",
                                        "nobody.txt"},
                    1, "nobody.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliDamagedBase, NamedDirectlyIsReportedAndLeftUnchanged)
{
    TSetup s;
    testsupport::WriteFileBytes(s.File("damaged.sqd"), "garbage that is no squish base");
    testsupport::WriteFileBytes(s.File("damaged.sqi"), "1234");
    EXPECT_EQ(s.Run({"list", "squish:damaged"}).status, 1);
    EXPECT_EQ(testsupport::ReadFileBytes(s.File("damaged.sqd")), "garbage that is no squish base");
}

TEST(CliDamagedBase, ConfiguredAreaIsReportedAndLeftUnchanged)
{
    TSetup s;
    testsupport::WriteFileBytes(s.File("sq/test.sqd"), "not a squish base at all");
    ExpectOneErrorLine(s.Run({"list", "TEST.SQ"}), 1, "sq/test");
    EXPECT_EQ(testsupport::ReadFileBytes(s.File("sq/test.sqd")), "not a squish base at all");
    // The area list still shows the area, and says what is wrong with it.
    const TCliResult areas = s.Run({"areas"});
    EXPECT_EQ(areas.status, 0);
    EXPECT_EQ(LineCount(areas.out), 3u);
    EXPECT_NE(areas.err.find("TEST.SQ"), std::string::npos) << areas.err;
    EXPECT_NE(areas.out.find("\tunavailable: cannot open its base"), std::string::npos) << areas.out;
}

TEST(CliAreas, MarksAreasWithoutTheirBaseAndMakesNoFolder)
{
    TSetup s;
    // A DOS path left without a substitution.
    testsupport::WriteFileBytes(s.File("config"),
                                "EchoArea TEST.SQ sq/test -b Squish\nEchoArea RU.DOS K:\\POST\\RU\\DOS -b Squish\n");
    const auto areas = JsonLines(s.Run({"areas", "--json"}).out);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]["tag"], "RU.DOS");
    EXPECT_EQ(areas[0]["available"], false);
    EXPECT_NE(areas[0]["problem"].get<std::string>().find("does not exist"), std::string::npos);
    EXPECT_EQ(areas[1]["available"], true);
    EXPECT_EQ(areas[1]["problem"], "");
    EXPECT_FALSE(std::filesystem::exists(s.File("K:")));
    const TCliResult text = s.Run({"areas"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("\tunavailable: folder "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("TEST.SQ\techomail\tsquish\t"), std::string::npos);
    EXPECT_NE(text.out.find("\tok\n"), std::string::npos) << text.out;
}

TEST(CliDirectBase, OpensBasesByPathWithoutTheConfiguration)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Прямо", "x\n");
    s.AddMessage("NETMAIL", "Ivan Petrov", "Test User", "Нетмейл", "x\n");
    std::filesystem::remove(s.File("config"));
    const auto jam = JsonLines(s.Run({"list", "jam:jam/test", "--json"}).out);
    ASSERT_EQ(jam.size(), 1u);
    EXPECT_EQ(jam[0]["subject"], "Прямо");
    const auto net = JsonLines(s.Run({"list", "msg:net", "--json"}).out);
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net[0]["subject"], "Нетмейл");
}

TEST(CliHelp, EveryCommandHasHelpAndSucceeds)
{
    TSetup s;
    const TCliResult top = s.Run({"--help"});
    ASSERT_EQ(top.status, 0);
    for (const char* cmd : {"areas", "list", "read", "dump", "post", "delete", "mark", "lastread", "search", "export",
                            "nodelist", "demo"}) {
        SCOPED_TRACE(cmd);
        EXPECT_NE(top.out.find(std::string("  ") + cmd + " "), std::string::npos);
        const TCliResult r = s.Run({cmd, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("usage: lorvanta-cli ") + cmd, 0), 0u) << r.out;
    }
    EXPECT_EQ(s.Run({}).status, 2);
}

TEST(CliNodelist, CompilesAndLooksNodesUpByNameAndAddress)
{
    TSetup s;
    std::filesystem::create_directory(s.File("nl"));
    testsupport::WriteFileBytes(s.File("nl/NODELIST.123"),
                                ";A Test nodelist\r\n"
                                "Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300,CM\r\n"
                                "Host,5020,Moscow,Moscow,Host_Sysop,7-495-555-0000,33600,CM\r\n"
                                ",77,Test_Station,Moscow,Ivan_Petrov,7-495-555-0077,33600,XA,V34\r\n"
                                "Pvt,78,Other,Moscow,Ivanka_Smirnova,-Unpublished-,300\r\n");
    ExpectOneErrorLine(s.Run({"nodelist", "find", "Ivan_Petrov"}), 1, "nodelist compile");
    const TCliResult compiled = s.Run({"nodelist", "compile"});
    ASSERT_EQ(compiled.status, 0) << compiled.err;

    const TCliResult byName = s.Run({"nodelist", "find", "ivan_petrov", "--json"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    const auto rec = JsonLines(byName.out);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0]["name"], "Ivan_Petrov");
    EXPECT_EQ(rec[0]["address"], "2:5020/77.0");
    EXPECT_EQ(rec[0]["line"], ",77,Test_Station,Moscow,Ivan_Petrov,7-495-555-0077,33600,XA,V34");
    EXPECT_EQ(s.Run({"nodelist", "find", "ivan_petrov", "--case"}).status, 1);
    EXPECT_EQ(JsonLines(s.Run({"nodelist", "find", "Ivanka", "--prefix", "--json"}).out).at(0)["address"],
              "2:5020/78.0");

    const TCliResult byAddr = s.Run({"nodelist", "find", "2:5020/77"});
    ASSERT_EQ(byAddr.status, 0) << byAddr.err;
    EXPECT_NE(byAddr.out.find("Test_Station"), std::string::npos) << byAddr.out;
    ExpectOneErrorLine(s.Run({"nodelist", "find", "2:5020/99"}), 1, "2:5020/99");

    // Once the raw list changes, the look-up still answers from the index, without the line.
    testsupport::WriteFileBytes(s.File("nl/NODELIST.123"), ";A changed\r\n");
    const auto stale = JsonLines(s.Run({"nodelist", "find", "2:5020/77", "--json"}).out);
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_FALSE(stale[0].contains("line"));
}

}  // namespace
