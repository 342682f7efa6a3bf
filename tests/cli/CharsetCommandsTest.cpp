// The commands over an echo of mixed character sets: read, list and dump decode each message in
// the set its CHRS kludge names, post writes UTF-8 on request, and a reply crosses between the
// sets both ways.

#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "charset/Charsets.h"
#include "charset/Utf8.h"
#include "support/MixedCharsets.h"

using namespace clitest;
using testsupport::MixedCharsetSamples;

namespace {

std::string Lf(std::string text)
{
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

bool HasKludge(const nlohmann::json& record, const std::string& name, const std::string& value)
{
    for (const auto& k : record["kludges"])
        if (k[0] == name && k[1] == value)
            return true;
    return false;
}

}  // namespace

TEST(CliCharsets, EachMessageIsShownInItsOwnSet)
{
    TSetup s;
    {
        auto area = s.OpenArea("TEST.JAM");
        ASSERT_TRUE(testsupport::WriteCharsetSamples(*area));
    }
    const auto listed = JsonLines(s.Run({"list", "TEST.JAM", "--json"}).out);
    const auto dumped = JsonLines(s.Run({"dump", "TEST.JAM", "--json"}).out);
    const auto& samples = MixedCharsetSamples();
    ASSERT_EQ(listed.size(), samples.size());
    ASSERT_EQ(dumped.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].label);
        EXPECT_EQ(listed[i]["from"], samples[i].from);
        EXPECT_EQ(listed[i]["subject"], samples[i].subject);
        EXPECT_EQ(listed[i]["charset"], charset::CharsetName(samples[i].set));
        EXPECT_EQ(dumped[i]["body"], samples[i].body);
        const TCliResult read = s.Run({"read", "TEST.JAM", std::to_string(i + 1)});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, Lf(samples[i].body));
    }
    // The search finds each in its own set, in the header and in the body.
    const std::pair<const char*, bool> searches[] = {{"Пупкин", false}, {"Сидорова", false}, {"Петров", false},
                                                     {"мягких", true}, {"Ёжик", true}};
    const int expected[] = {5, 2, 1, 1, 5};
    for (size_t k = 0; k < std::size(searches); ++k) {
        SCOPED_TRACE(searches[k].first);
        std::vector<std::string> args = {"search", "TEST.JAM", searches[k].first, "--json"};
        if (searches[k].second)
            args.push_back("--body");
        const auto found = JsonLines(s.Run(args).out);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]["number"], expected[k]);
    }
    // The tab-separated list too.
    const TCliResult text = s.Run({"list", "TEST.JAM"});
    EXPECT_NE(text.out.find("\tВася Пупкин\tAll\t日本語とРусский\t"), std::string::npos) << text.out;

    // Asked for, another set wins over the kludge; switched off, the kludges are not read.
    const TCliResult asLatin = s.Run({"read", "TEST.JAM", "5", "--charset", "latin-1"});
    EXPECT_NE(asLatin.out.find("Ð"), std::string::npos) << asLatin.out;
    testsupport::WriteFileBytes(s.File("lorvanta.ini"),
                                testsupport::ReadFileBytes(s.File("lorvanta.ini")) + "\n[Common]\nCharsetKludges=0\n");
    const auto old = JsonLines(s.Run({"list", "TEST.JAM", "--json"}).out);
    ASSERT_EQ(old.size(), samples.size());
    EXPECT_NE(old[4]["from"], samples[4].from);
    EXPECT_EQ(old[2]["from"], samples[2].from);  // CP866 reads the same either way
}

TEST(CliCharsets, PostInUtf8AndRepliesAcrossTheSets)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Вопрос", "Как настроить модем?\n", "",
                 {{"MSGID", "2:5020/77 12345678"}});
    // A UTF-8 reply to the CP866 message: the quote and the names recoded, the kludge says so.
    const TCliResult reply = s.Run({"post", "TEST.JAM", "--from", "Пётр Тестов", "--reply", "1", "--charset", "utf-8"});
    ASSERT_EQ(reply.status, 0) << reply.err;
    EXPECT_EQ(reply.err, "");
    {
        auto area = s.OpenArea("TEST.JAM");
        auto msg = area->OpenMessage(2);
        ASSERT_TRUE(msg);
        EXPECT_EQ(msg->Kludge("CHRS"), "UTF-8 4");
        EXPECT_EQ(std::string(msg->header.toName), "Ivan Petrov");
        EXPECT_EQ(std::string(msg->header.fromName), "Пётр Тестов");  // stored as UTF-8
        EXPECT_EQ(std::string(msg->header.subject), "Вопрос");
        EXPECT_NE(msg->body.find(" IP> Как настроить модем?\r"), std::string::npos) << msg->body;
    }
    // And back: a CP866 reply to the UTF-8 one, its text with a dash and Greek CP866 lacks.
    const TCliResult back = s.Run({"post", "TEST.JAM", "--from", "Ivan Petrov", "--reply", "2", "--subject",
                                   "Re: Вопрос", "--file", "body.txt"});
    EXPECT_NE(back.status, 0);  // no such file
    testsupport::WriteFileBytes(s.File("body.txt"), "Ответ — «да». Ελλάδα\n");
    const TCliResult posted = s.Run({"post", "TEST.JAM", "--from", "Ivan Petrov", "--reply", "2", "--file",
                                     "body.txt", "--no-signature"});
    ASSERT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(posted.err, "lorvanta-cli post: 6 character(s) cannot be written in CP866 and became '?' "
                          "(--charset utf-8 keeps them)\n");
    const auto msgs = JsonLines(s.Run({"dump", "TEST.JAM", "--json"}).out);
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1]["charset"], "UTF-8");
    EXPECT_EQ(msgs[2]["charset"], "CP866");
    EXPECT_TRUE(HasKludge(msgs[2], "CHRS", "CP866 2")) << msgs[2]["kludges"].dump();
    EXPECT_EQ(msgs[2]["to"], "Пётр Тестов");
    EXPECT_EQ(msgs[2]["body"], "Ответ - \"да\". ??????\r");
    EXPECT_EQ(msgs[2]["replyTo"], msgs[1]["id"]);

    const TCliResult bad = s.Run({"post", "TEST.JAM", "--from", "X", "--to", "Y", "--subject", "Z", "--charset",
                                  "koi8-r"}, "text\n");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("unknown --charset 'koi8-r'"), std::string::npos) << bad.err;
}

TEST(CliCharsets, Utf8HeaderFieldsAreCutAtACharacterBoundary)
{
    TSetup s;
    // 20 Cyrillic letters: 40 bytes, more than the 35 a name holds.
    const std::string name = "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ";
    const TCliResult posted = s.Run({"post", "TEST.JAM", "--from", name, "--to", "All", "--subject", "日本語",
                                     "--charset", "utf-8"}, "text\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    auto area = s.OpenArea("TEST.JAM");
    auto msg = area->OpenMessage(1);
    ASSERT_TRUE(msg);
    EXPECT_EQ(std::string(msg->header.fromName), name.substr(0, 34));  // 17 letters, not 17 and a half
    EXPECT_TRUE(charset::IsValidUtf8(msg->header.fromName));
}
