// Spelling: which words of a line are looked at, which lines are skipped, and the checker over
// Debian's Russian and English dictionaries, for text in CP866, CP1251 and UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "charset/CodePages.h"
#include "support/TempDir.h"
#include "textedit/SpellChecker.h"
#include "textedit/SpellWords.h"

namespace {

std::vector<std::string> Texts(const std::vector<TSpellWord>& words)
{
    std::vector<std::string> out;
    for (const auto& w : words)
        out.push_back(w.text);
    return out;
}

TEST(SpellWords, WordsOfALine)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"Hello, world!", {"Hello", "world"}},
        {"Привет, мир и всё", {"Привет", "мир", "всё"}},
        {"mixed Latin и кириллица", {"mixed", "Latin", "кириллица"}},
        {"don't stop", {"don't", "stop"}},
        {"a I я", {}},                                   // one-letter words
        {"2nd 10px Win95 5-й", {}},                       // joined to digits
        {"Пиши на 2:5020/100.5 или 2:5020/1@fidonet", {"Пиши", "на", "или"}},
        {"mail me: user@example.com (see https://example.org/path)", {"mail", "me", "see"}},
        {"www.example.com is a link", {"is", "link"}},
        {"слово-слово", {"слово", "слово"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(FindSpellWords(c.line)), c.words) << c.line;
    // Places are in characters, not bytes.
    const auto words = FindSpellWords("мир world");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].start, 0);
    EXPECT_EQ(words[0].length, 3);
    EXPECT_EQ(words[1].start, 4);
    EXPECT_EQ(words[1].length, 5);
    // Malformed UTF-8 is a character of its own and ends a word; nothing breaks.
    EXPECT_EQ(Texts(FindSpellWords("ab\xFF" "cd \xD0")), (std::vector<std::string>{"ab", "cd"}));
}

TEST(SpellWords, QuotesKludgesAndSignatureLinesAreSkipped)
{
    struct Case {
        const char* line;
        bool skipped;
    } cases[] = {
        {"Plain text", false},
        {" IP> quoted text", true},
        {">> quoted", true},
        {"\x01MSGID: 2:5020/1 12345678", true},
        {"SEEN-BY: 5020/1 2", true},
        {"--- Lorvanta 0.1", true},
        {" * Origin: Somewhere (2:5020/1)", true},
        {"... tagline text", true},
    };
    for (TextCodePage cp : {TextCodePage::Cp866, TextCodePage::Cp1251})
        for (const Case& c : cases)
            EXPECT_EQ(SkipsSpelling(c.line, int(strlen(c.line)), cp), c.skipped) << c.line;
}

class SpellChecker : public testing::Test {
protected:
    void SetUp() override
    {
        const auto missing = checker.Load({"ru_RU", "en_US", "xx_XX"}, {"/nonexistent", "/usr/share/hunspell"});
        ASSERT_EQ(missing, std::vector<std::string>{"xx_XX"});
    }
    TSpellChecker checker;
};

TEST_F(SpellChecker, CyrillicAndLatinWordsInEachCodePage)
{
    // The same line in the three encodings the editor meets; each is turned into UTF-8 the way the
    // view turns its bytes into characters.
    const std::string utf8 = "Превет, друзья! This sentense has mistakes, а эта фраза верная.";
    const std::string cp866 = charset::FromUtf8(utf8, charset::kCp866);
    const std::string cp1251 = charset::FromUtf8(utf8, charset::kCp1251);
    for (const std::string& line : {utf8, charset::ToUtf8(cp866, charset::kCp866), charset::ToUtf8(cp1251, charset::kCp1251)}) {
        const auto bad = MisspeltWords(checker, line);
        EXPECT_EQ(Texts(bad), (std::vector<std::string>{"Превет", "sentense"}));
    }
    const auto ru = checker.Suggest("Превет");
    EXPECT_NE(std::find(ru.begin(), ru.end(), "Привет"), ru.end());
    const auto en = checker.Suggest("sentense");
    EXPECT_NE(std::find(en.begin(), en.end(), "sentence"), en.end());
}

TEST_F(SpellChecker, UserDictionaryIsKeptInItsFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("lorvanta.dic");
    checker.LoadUserDictionary(path);  // missing: empty
    EXPECT_FALSE(checker.IsCorrect("Лорванта"));
    EXPECT_TRUE(checker.AddToUserDictionary("Лорванта"));
    EXPECT_TRUE(checker.IsCorrect("Лорванта"));

    TSpellChecker again;
    again.Load({"ru_RU"}, {"/usr/share/hunspell"});
    EXPECT_FALSE(again.IsCorrect("Лорванта"));
    again.LoadUserDictionary(path);
    EXPECT_TRUE(again.IsCorrect("Лорванта"));
}

TEST(SpellCheckerWithout, NoDictionaryFindsNothingWrong)
{
    TSpellChecker none;
    EXPECT_EQ(none.Load({"zz_ZZ"}, {"/usr/share/hunspell"}), std::vector<std::string>{"zz_ZZ"});
    EXPECT_FALSE(none.Loaded());
    EXPECT_TRUE(MisspeltWords(none, "Превет sentense").empty());
    EXPECT_EQ(SplitLanguages("ru_RU, en_US;ru_RU  de_DE"), (std::vector<std::string>{"ru_RU", "en_US", "de_DE"}));
}

}  // namespace
