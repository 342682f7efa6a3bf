// Choosing origin, tearline and tagline texts, the forms of the signature lines, and quoting.

#include <gtest/gtest.h>

#include <set>

#include "charset/CodePages.h"
#include "compose/Signatures.h"
#include "compose/Version.h"
#include "ComposeTestSupport.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A chooser that always takes `index` and remembers how many candidates it was offered.
struct FixedChoice {
    size_t index = 0;
    size_t offered = 0;
    int calls = 0;
    TLineChooser Chooser()
    {
        return [this](size_t count) {
            offered = count;
            ++calls;
            return index;
        };
    }
};

// Every line PickLine can give for a set, found by choosing each candidate in turn.
std::vector<std::string> Candidates(const TLineList& set)
{
    FixedChoice probe;
    PickLine(set, probe.Chooser());
    std::vector<std::string> all;
    for (size_t i = 0; i < probe.offered; ++i) {
        FixedChoice pick{i};
        all.push_back(PickLine(set, pick.Chooser()));
    }
    return all;
}

}  // namespace

TEST(PickLine, SingleLineWithoutAFileIsAlwaysTaken)
{
    TLineList set;
    set.lines = {"only"};
    FixedChoice choice{5};
    EXPECT_EQ(PickLine(set, choice.Chooser()), "only");
    EXPECT_EQ(choice.calls, 0);
    EXPECT_EQ(PickLine(set), "only");
}

TEST(PickLine, CandidatesAreTheSettingsLinesThenTheNonEmptyLinesOfTheFile)
{
    TempDir dir;
    TLineList set;
    set.lines = {"from settings"};
    set.path = dir.File("taglines.txt");

    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> candidates;
    } cases[] = {
        {"one line in the file", "from file\r\n", {"from settings", "from file"}},
        {"empty lines are never chosen", "\r\n\r\nA\r\n\r\nB\n\n", {"from settings", "A", "B"}},
        {"last line without a break", "A\nB", {"from settings", "A", "B"}},
        {"lone CR ends a line", "A\rB\r", {"from settings", "A", "B"}},
        {"a line of 254 bytes is kept whole", std::string(254, 'x') + "\nafter\n",
         {"from settings", std::string(254, 'x'), "after"}},
        {"a longer line is cut and ends the reading", "before\n" + std::string(300, 'y') + "\nafter\n",
         {"from settings", "before", std::string(254, 'y')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(set.path, c.file);
        EXPECT_EQ(Candidates(set), c.candidates);
    }

    // The file is read anew at every call.
    WriteFileBytes(set.path, "changed\n");
    EXPECT_EQ(Candidates(set), (std::vector<std::string>{"from settings", "changed"}));
}

TEST(PickLine, NothingToChooseGivesEmptyText)
{
    TempDir dir;
    TLineList set;
    EXPECT_EQ(PickLine(set), "");
    set.path = dir.File("missing.txt");
    EXPECT_EQ(PickLine(set), "");
    WriteFileBytes(dir.File("empty.txt"), "\r\n\r\n");
    set.path = dir.File("empty.txt");
    EXPECT_EQ(PickLine(set), "");
    set.path.clear();
    set.lines = {"a", "b"};
    EXPECT_EQ(Candidates(set), (std::vector<std::string>{"a", "b"}));
}

TEST(PickLine, DefaultChoiceReachesEveryCandidate)
{
    TLineList set;
    set.lines = {"a", "b", "c"};
    std::set<std::string> seen;
    for (int i = 0; i < 1000 && seen.size() < 3; ++i)
        seen.insert(PickLine(set));
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
}

TEST(SignatureLines, ExactForms)
{
    TComposeEnv env;
    env.taglines.lines = {"Saying"};
    env.tearlines.lines = {"@pid@ @version@"};
    env.origins.lines = {"My station"};
    TEchoMessage msg;
    msg.header.origAddr = {2, 5020, 100, 7};

    EXPECT_EQ(TaglineText(env), "... Saying\r");
    EXPECT_EQ(TearlineText(env), std::string("--- Lorvanta ") + ProductVersion() + "\r");
    // Every line ends with CR, the origin too: a tosser appends SEEN-BY straight after it.
    EXPECT_EQ(OriginText(msg, env), " * Origin: My station (2:5020/100.7)\r");
    msg.header.origAddr = {2, 5020, 100, 0};
    EXPECT_EQ(OriginText(msg, env), " * Origin: My station (2:5020/100.0)\r");

    // Tagline and origin texts are taken as they are; only the tearline has macros.
    env.taglines.lines = {"@pid@"};
    env.origins.lines = {"@pid@"};
    env.tearlines.lines = {"by @pid@ @@home"};
    EXPECT_EQ(TaglineText(env), "... @pid@\r");
    EXPECT_EQ(OriginText(msg, env), " * Origin: @pid@ (2:5020/100.0)\r");
    EXPECT_EQ(TearlineText(env), "--- by Lorvanta @home\r");

    // Empty sets give no bare tagline or tearline; the origin line, which echomail needs, keeps
    // its fixed parts.
    TComposeEnv empty;
    EXPECT_EQ(TaglineText(empty), "");
    EXPECT_EQ(TearlineText(empty), "");
    EXPECT_EQ(OriginText(msg, empty), " * Origin:  (2:5020/100.0)\r");

    // A long origin gives way to the address, which stays whole: 79 characters at most.
    env.origins.lines = {std::string(60, 'o') + "  " + std::string(20, 'p')};
    msg.header.origAddr = {2, 5020, 10000, 12345};
    const std::string cut = OriginText(msg, env);
    EXPECT_EQ(cut, " * Origin: " + std::string(47, 'o') + " (2:5020/10000.12345)\r");
    EXPECT_EQ(cut.size(), kMaxOriginLine + 1);
    env.origins.lines = {std::string(53, 'x')};
    msg.header.origAddr = {2, 5020, 100, 0};
    EXPECT_EQ(OriginText(msg, env).size(), kMaxOriginLine + 1);  // exactly 79: kept whole
    EXPECT_EQ(OriginText(msg, env), " * Origin: " + std::string(53, 'x') + " (2:5020/100.0)\r");
}

TEST(QuotePrefix, InitialsOfTheWordsOfAName)
{
    const std::string ivanPetrov866 = charset::FromUtf8("Иван Петров", charset::kCp866);
    const std::string ivanPetrov1251 = charset::FromUtf8("Иван Петров", charset::kCp1251);
    struct Case {
        const char* name;
        std::string author;
        int codePage;
        std::string prefix;
    } cases[] = {
        {"two words", "Ivan Petrov", charset::kCp866, " IP> "},
        {"three words", "Rinat H. Sadretdinow", charset::kCp866, " RHS> "},
        {"one word", "Sysop", charset::kCp866, " S> "},
        {"leading blanks", "  Ivan Petrov", charset::kCp866, " IP> "},
        {"a hyphen does not start a word", "Jean-Paul Sartre", charset::kCp866, " JS> "},
        {"tab and CR separate words", "a\tb\rc", charset::kCp866, " abc> "},
        {"digits are word characters", "2nd Shift", charset::kCp866, " 2S> "},
        {"no word characters", "!!! ???", charset::kCp866, " > "},
        {"empty name", "", charset::kCp866, " > "},
        {"Russian name in CP866", ivanPetrov866, charset::kCp866,
         charset::FromUtf8(" ИП> ", charset::kCp866)},
        {"Russian name in CP1251", ivanPetrov1251, charset::kCp1251,
         charset::FromUtf8(" ИП> ", charset::kCp1251)},
        {"CP866 letters are no word characters in CP1251", ivanPetrov866, charset::kCp1251, " > "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotePrefix(c.author, c.codePage), c.prefix);
    }
}

TEST(QuoteLine, FreshAndAlreadyQuotedLines)
{
    struct Case {
        const char* name;
        const char* line;
        const char* quoted;
    } cases[] = {
        {"fresh line", "Hello there", " IP> Hello there"},
        {"quoted with a leading blank", " AB> text", " AB>> text"},
        {"quoted without a leading blank", "AB> text", " AB>> text"},
        {"several leading blanks", "   AB> text", " AB>> text"},
        {"twice quoted", " AB>> text", " AB>>> text"},
        {"bare quote mark", ">text", " >>text"},
        {"only blanks before the mark", "  >", " >>"},
        {"initials of three", " RHS>>> text", " RHS>>>> text"},
        {"initials of four", "ABCD> text", " ABCD>> text"},
        {"five name characters are no initials", "ABCDE> text", " IP> ABCDE> text"},
        {"Russian initials", "\x88\x8F> text", " \x88\x8F>> text"},
        {"blanks then the mark within the first 15", "            AB> x", " AB>> x"},
        {"mark at position 15 is text", "             AB> x", " IP>              AB> x"},
        {"a mark after the prefix is text", " AB> if a > b", " AB>> if a > b"},
        {"an arrow is no quote", " [*] #3 -> [+] #2", " IP>  [*] #3 -> [+] #2"},
        {"a blank between initials and mark", " AB > text", " IP>  AB > text"},
        {"a tag is no quote", "<post> Good day", " IP> <post> Good day"},
        {"comparison late in a line", "the value of x is larger > y", " IP> the value of x is larger > y"},
        {"empty line", "", " IP> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteLine(" IP> ", c.line), c.quoted);
    }
    EXPECT_EQ(QuoteLine("", "plain"), "plain");
}

TEST(QuoteText, DropsTheSignatureBlockAtTheEnd)
{
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"lines end in CR", "one\rtwo\r", " X> one\r X> two\r"},
        {"empty lines stay empty", "one\r\rtwo\r", " X> one\r\r X> two\r"},
        {"CR LF is one break", "one\r\ntwo\r\n", " X> one\r X> two\r"},
        {"LF CR is one break", "one\n\rtwo\n\r", " X> one\r X> two\r"},
        {"two CRs are two breaks", "one\r\r", " X> one\r\r"},
        {"two LFs are two breaks", "one\n\n", " X> one\r\r"},
        {"CR LF CR is one break and one more", "one\r\n\rtwo\r", " X> one\r\r X> two\r"},
        {"last line without a break is quoted", "one\rtwo", " X> one\r X> two\r"},
        {"a text without any break", "just one line", " X> just one line\r"},
        {"empty text", "", ""},
        {"origin, tearline and tagline are dropped",
         "text\r... a saying\r--- Program 1.0\r * Origin: Somewhere (2:5020/1)\r", " X> text\r"},
        {"an origin without a line end goes with its block", "text\r\r--- P\r * Origin: S (2:5020/1)",
         " X> text\r"},
        {"a table ruled with dashes stays", "a | b\r------\r1 | 2\r--- P\r", " X> a | b\r X> ------\r X> 1 | 2\r"},
        {"a sentence that starts with dots stays", "... and then\rit rained\r", " X> ... and then\r X> it rained\r"},
        {"a signature line inside the text stays", " * Origin: is a line\rtext\r",
         " X>  * Origin: is a line\r X> text\r"},
        {"trailing empty lines without a signature stay", "text\r\r\r", " X> text\r\r\r"},
        {"lines that only resemble signature lines stay",
         "...no blank\r-- two dashes\r* Origin: no blank before\r", " X> ...no blank\r X> -- two dashes\r"
                                                                     " X> * Origin: no blank before\r"},
        {"quoted lines get one more mark", " AB> quoted\r", " AB>> quoted\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteText(c.text, " X> "), c.quoted);
    }
}

TEST(QuoteText, EmptyPrefixCopiesPlainLinesAndDeepensQuotes)
{
    EXPECT_EQ(QuoteText("plain\r AB> quoted\r--- tear\r", ""), "plain\r AB>> quoted\r");
}

TEST(QuoteText, EveryLineOfTheRealChainikBaseOutsideItsSignatureIsQuoted)
{
    // RU.LINUX.CHAINIK holds tables, lines starting with "..." and lines such as
    // " [*] #3 -> [+] #2" with a ">" early in the line: all of them are text.
    TempDir dir;
    for (const char* ext : {".sqd", ".sqi"})
        testsupport::CopyFile(std::string(LV_SHARED_DATA) + "/bases/squish/ru.linux.chainik" + ext,
                              dir.File(std::string("chainik") + ext));
    TSqEchoArea area("RU.LINUX.CHAINIK", dir.File("chainik"), kMbOpenSquish | kMbOpenEcho, kMbModeOpen, 0, 0, "", "",
                     TEchoArea::kEchomail);
    ASSERT_EQ(area.MessageCount(), 1834u);
    size_t arrows = 0;  // lines with an early ">" that are no quotes
    size_t innerSignatureLike = 0;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        auto msg = area.OpenMessage(n);
        ASSERT_NE(msg, nullptr) << n;
        const std::string quoted = QuoteText(msg->body, " X> ");
        std::vector<std::string> lines;
        for (size_t pos = 0; pos <= msg->body.size();) {
            const size_t end = std::min(msg->body.find('\r', pos), msg->body.size());
            lines.push_back(msg->body.substr(pos, end - pos));
            pos = end + 1;
        }
        auto isSignature = [](const std::string& l) {
            return l.rfind(" * Origin: ", 0) == 0 || l.rfind("---", 0) == 0 || l.rfind("... ", 0) == 0;
        };
        size_t last = lines.size();
        while (last > 0 && (lines[last - 1].empty() || isSignature(lines[last - 1])))
            --last;
        for (size_t i = 0; i < last; ++i) {
            const std::string& l = lines[i];
            if (l.empty())
                continue;
            if (isSignature(l))
                ++innerSignatureLike;
            // A ">" among the first 15 characters that ends no quote prefix ("<post>",
            // " [*] #3 -> [+] #2", "--> Pr..."): the line is quoted afresh.
            if (l.rfind('>', 14) != std::string::npos && QuoteLine(" X> ", l) == " X> " + l)
                ++arrows;
            ASSERT_NE(quoted.find(QuoteLine(" X> ", l) + "\r"), std::string::npos) << "message " << n << ": " << l;
        }
        // Only the signature block at the end is gone.
        EXPECT_EQ(size_t(std::count(quoted.begin(), quoted.end(), '\r')), last) << n;
    }
    EXPECT_GT(arrows, 100u);
    EXPECT_GT(innerSignatureLike, 0u);
}
