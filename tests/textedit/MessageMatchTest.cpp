// The message search test over CP866 texts.

#include "textedit/MessageMatch.h"

#include <gtest/gtest.h>

#include "charset/CodePages.h"

namespace {

std::string Oem(const char* utf8) { return charset::FromUtf8(utf8, charset::kCp866); }

struct MatchCase {
    const char* name;
    const char* text;
    bool regex;
    bool inBody;
    bool caseSense;
    bool expected;
};

class MessageMatch : public ::testing::TestWithParam<MatchCase> {};

// One message: body "Модем на 33600 работает", from "Ivan Petrov", to "All", subject "Про связь".
TEST_P(MessageMatch, FollowsTheSearchWindowRules)
{
    const MatchCase& c = GetParam();
    const TMessageMatcher m(TMsgSearchOpts{c.regex, c.inBody, c.caseSense, Oem(c.text)});
    EXPECT_EQ(m.Matches(Oem("Модем на 33600 работает"), "Ivan Petrov", "All", Oem("Про связь")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , MessageMatch,
    ::testing::Values(MatchCase{"SubjectIgnoringCyrillicCase", "ПРО СВЯЗЬ", false, false, false, true},
                      MatchCase{"SubjectWithCase", "ПРО СВЯЗЬ", false, false, true, false},
                      MatchCase{"BodyNotSearchedByDefault", "модем", false, false, false, false},
                      MatchCase{"BodyWhenAsked", "МОДЕМ", false, true, false, true},
                      MatchCase{"HeaderStillSearchedWithBody", "petrov", false, true, false, true},
                      MatchCase{"PatternInHeader", "^Iv.n", true, false, true, true},
                      MatchCase{"PatternWithBodyLooksOnlyAtBody", "Petrov", true, true, false, false},
                      MatchCase{"PatternInBody", "[0-9]+ раб", true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One matcher runs over every message of an area: the same text against bodies of all lengths,
// the word anywhere in them, near misses before it.
TEST(MessageMatchText, OneMatcherOverManyBodies)
{
    const TMessageMatcher m(TMsgSearchOpts{false, true, false, Oem("НАСТРОЙКА")});
    const std::string filler = Oem("Привет всем, подскажите про ");
    const struct {
        std::string body;
        bool expected;
    } bodies[] = {
        {filler + filler + Oem("настройка"), true},
        {filler + filler + Oem("настройкb настройк настроЙкА"), true},
        {Oem("настройк") + filler + Oem("астройка"), false},
        {Oem("Настройка"), true},
        {Oem("строй"), false},
        {"", false},
        // Upper-casing only: the Cyrillic EN is not the Latin H here.
        {"H" + Oem("астройка"), false},
    };
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.body);
        EXPECT_EQ(m.Matches(b.body, "Ivan Petrov", "All", "Re: help"), b.expected);
    }
}

TEST(MessageMatchPattern, InvalidPatternFindsNothing)
{
    const TMessageMatcher m(TMsgSearchOpts{true, false, false, "[abc"});
    EXPECT_FALSE(m.PatternValid());
    EXPECT_FALSE(m.Matches("[abc", "[abc", "[abc", "[abc"));
}

}  // namespace
