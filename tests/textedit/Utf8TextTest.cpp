// A buffer of UTF-8 text (a message written in it) as the views lay it out: where characters
// continue, the cells they take, the wrap points, and the search over it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset/Utf8.h"
#include "textedit/TextBuffer.h"
#include "textedit/TextSearch.h"
#include "textedit/TextWrap.h"

namespace {

// The buffer's characters of one line, as a view passes them to the layout.
struct BufferChars : TLineChars {
    BufferChars(const CTextBuffer& b, int l) : buffer(b), line(l) {}
    bool IsTrailByte(int i) const override { return buffer.IsTrailByte(line, i); }
    int Cells(int i) const override { return buffer.CharCells(line, i); }
    const CTextBuffer& buffer;
    int line;
};

void Load(CTextBuffer& buffer, const std::string& text, bool utf8 = true)
{
    buffer.ResetToEmpty();
    buffer.SetUtf8(utf8);
    int endLine = 0;
    int endChar = 0;
    buffer.InsertText(nullptr, 0, 0, text.c_str(), endLine, endChar);
}

// The byte indexes at which characters start.
std::vector<int> Starts(const CTextBuffer& buffer, int line)
{
    std::vector<int> starts;
    for (int i = 0; i < buffer.GetLineLength(line); ++i)
        if (!buffer.IsTrailByte(line, i))
            starts.push_back(i);
    return starts;
}

}  // namespace

TEST(Utf8Text, CharactersStartWhereTheyShouldAndTakeTheirCells)
{
    CTextBuffer buffer;
    // Ж (2 bytes), 日 (3, wide), e + combining acute (1 + 2), a stray continuation byte, x.
    Load(buffer, "Ж日e\xCC\x81\x80x");
    EXPECT_EQ(Starts(buffer, 0), (std::vector<int>{0, 2, 5, 8, 9}));
    EXPECT_EQ(buffer.CharCells(0, 0), 1);
    EXPECT_EQ(buffer.CharCells(0, 2), 2);
    EXPECT_EQ(buffer.CharCells(0, 5), 1);
    EXPECT_EQ(buffer.CharCells(0, 8), 1);  // a malformed byte is a character of one cell
    const BufferChars chars(buffer, 0);
    EXPECT_EQ(DisplayWidth(buffer.LineText(0), buffer.GetLineLength(0), TTabLayout{}, &chars), 6);
    EXPECT_EQ(DisplayColumnAt(buffer.LineText(0), buffer.GetLineLength(0), 5, TTabLayout{}, &chars), 3);

    // A combining mark at the start of a line is a character of its own.
    Load(buffer, "\xCC\x81" "a");
    EXPECT_EQ(Starts(buffer, 0), (std::vector<int>{0, 2}));

    // The same bytes in a single-byte buffer are one character each, as before.
    Load(buffer, "Ж日", false);
    EXPECT_EQ(Starts(buffer, 0).size(), 5u);
    EXPECT_EQ(buffer.CharCells(0, 2), 1);
}

TEST(Utf8Text, WrapPointsFallBetweenCharactersAndKeepRowsInsideTheWidth)
{
    struct Case {
        const char* name;
        std::string line;
        int width;
    };
    const Case cases[] = {
        {"cyrillic words", "Съешь же ещё этих мягких французских булок", 10},
        {"cjk without blanks", "日本語の文章は空白なしで続きます", 7},
        {"combining marks", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 4},
        {"mixed", "Ёж 日本 и\xCC\x86 abc 你好世界", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextBuffer buffer;
        Load(buffer, c.line);
        const BufferChars chars(buffer, 0);
        std::vector<int> breaks;
        ComputeRowBreaks(buffer.LineText(0), buffer.GetLineLength(0), c.width, TTabLayout{}, breaks, &chars);
        ASSERT_FALSE(breaks.empty());
        int start = 0;
        breaks.push_back(buffer.GetLineLength(0));
        for (int b : breaks) {
            EXPECT_FALSE(buffer.IsTrailByte(0, b)) << b;
            const int cells = DisplayColumnAt(buffer.LineText(0), buffer.GetLineLength(0), b, TTabLayout{}, &chars) -
                              DisplayColumnAt(buffer.LineText(0), buffer.GetLineLength(0), start, TTabLayout{}, &chars);
            EXPECT_LE(cells, c.width) << "row from " << start;
            start = b;
        }
    }
}

TEST(Utf8Text, SearchFindsWholeCharactersOnly)
{
    CTextBuffer buffer;
    // "э" is D1 8D: in UTF-8 its 0x8D is no soft line break, so "H" is not found inside it.
    Load(buffer, "это Нет H");
    TTextSearchOpts options;
    options.text = "H";
    options.caseSensitive = true;
    TextPos pos(0, 0);
    int length = 0;
    ASSERT_TRUE(SearchBuffer(buffer, options, pos, length, false));
    EXPECT_EQ(pos, TextPos(int(std::string("это Нет ").size()), 0));
    // The pattern (CP1251, as the find dialog keeps it) is searched as UTF-8.
    options.text = "\xCD\xE5\xF2";  // "Нет"
    pos = TextPos(0, 0);
    ASSERT_TRUE(SearchBuffer(buffer, options, pos, length, false));
    EXPECT_EQ(pos, TextPos(int(std::string("это ").size()), 0));
    EXPECT_EQ(length, 6);
}
