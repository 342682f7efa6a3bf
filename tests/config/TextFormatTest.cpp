// The safe formatter of the strings file's texts: whatever a user writes into that file, a text
// never reaches printf as a format.

#include "config/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FormatText, IsSafeWhateverTheStringsFileHolds)
{
    struct {
        const char* name;
        const char* format;
        std::vector<TFormatArg> args;
        std::string expected;
    } cases[] = {
        {"plain", "%s at %u:%u/%u.%u", {"Ivan", 2u, 5030u, 1045u, 0u}, "Ivan at 2:5030/1045.0"},
        {"widths", "[%5u|%-4s|%.2s|%03d|%x]", {7u, "ab", "xyz", 5u, 255u}, "[    7|ab  |xy|005|ff]"},
        {"numberAsText", "%s", {42u}, "42"},
        {"textAsNumber", "%u", {"Ivan"}, "Ivan"},
        {"missingArgument", "%s and %s", {"one"}, "one and %s"},
        {"writeConversion", "%n%s", {"a"}, "%na"},
        {"unknownConversion", "%f %s", {"a"}, "%f a"},
        {"percent", "100%% %", {}, "100% %"},
        {"lengthModifiers", "%lu %hhd", {1u, 2u}, "1 2"},
        {"hugeWidth", "%99999999u", {1u}, std::string(255, ' ') + "1"},
        // The window titles and panes of the program, as the shipped strings file writes them.
        {"title", "Ответ - %s", {"RU.LINUX"}, "Ответ - RU.LINUX"},
        {"position", "Стр: %d  Кол: %d", {12, 3}, "Стр: 12  Кол: 3"},
        {"textForAWidthNumber", "%2.2d/%-5hu", {"A", "B"}, " A/B    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatText(c.format, c.args), c.expected);
    }
}

}  // namespace
