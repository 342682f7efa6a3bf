// Choosing origin, tearline and tagline texts, the forms of the signature lines, and quoting.

#include <gtest/gtest.h>

#include <set>

#include "charset/CodePages.h"
#include "compose/Signatures.h"
#include "compose/Version.h"
#include "ComposeTestSupport.h"
#include "model/EchoMessage.h"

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
        {"mark at position 14 is a quote", "12345678901234>x", " 12345678901234>>x"},
        {"mark at position 15 is text", "123456789012345>x", " IP> 123456789012345>x"},
        {"the last mark early in the line counts", " AB> if a > b", " AB> if a >> b"},
        {"comparison late in a line", "the value of x is larger > y", " IP> the value of x is larger > y"},
        {"empty line", "", " IP> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteLine(" IP> ", c.line), c.quoted);
    }
    EXPECT_EQ(QuoteLine("", "plain"), "plain");
}

TEST(QuoteText, DropsSignatureLinesAndTheUnfinishedLastLine)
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
        {"last line without a break is dropped", "one\rtwo", " X> one\r"},
        {"a text without any break gives nothing", "just one line", ""},
        {"empty text", "", ""},
        {"origin, tearline and tagline are dropped",
         "text\r... a saying\r--- Program 1.0\r * Origin: Somewhere (2:5020/1)\r", " X> text\r"},
        {"a row of dashes goes with the tearline", "text\r-----------\rmore\r", " X> text\r X> more\r"},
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
