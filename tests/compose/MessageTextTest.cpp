// Message bodies from UTF-8 text made ready for a base.

#include "compose/MessageText.h"

#include <gtest/gtest.h>

#include "charset/CodePages.h"

namespace {

struct BodyCase {
    const char* name;
    const char* utf8;
    const char* stored;  ///< expected, as UTF-8 of the CP866 bytes with CR line ends
};

class StoredBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(StoredBody, IsCp866WithCrLineEnds)
{
    const BodyCase& c = GetParam();
    const std::string stored = StoredBodyFromUtf8(c.utf8);
    EXPECT_EQ(stored, charset::FromUtf8(c.stored, charset::kCp866));
    EXPECT_EQ(stored.find('\x8D'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(, StoredBody,
                         ::testing::Values(BodyCase{"UnixLines", "а\nб\n", "а\rб\r"},
                                           BodyCase{"DosLines", "а\r\nб\r\n", "а\rб\r"},
                                           BodyCase{"LastLineGetsItsEnd", "строка", "строка\r"},
                                           BodyCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFтекст\n", "текст\r"},
                                           BodyCase{"CapitalEnBecomesLatinH", "Нет\nОН\n", "Hет\rОH\r"},
                                           BodyCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
