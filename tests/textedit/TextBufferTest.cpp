// The line store, the change primitives, the edit contexts and the undo history of CTextBuffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textedit/TextBuffer.h"

namespace {

std::vector<std::string> Lines(const CTextBuffer& b)
{
    std::vector<std::string> out;
    for (int i = 0; i < b.GetLineCount(); ++i)
        out.emplace_back(b.LineText(i), size_t(b.GetLineLength(i)));
    return out;
}

// Loads a text the way the owners replace a buffer's whole text: it cannot be undone.
void Load(CTextBuffer& b, const char* text)
{
    b.ResetToEmpty();
    int el, ec;
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, text, el, ec));
    b.ClearUndo();
}

// A view that records the notices and carries a caret across every change.
struct RecordingView : TextBufferView {
    struct Notice {
        TextBufferView* source;
        bool hasContext;
        uint32_t flags;
        int line;
    };
    std::vector<Notice> notices;
    TextPos caret;

    void OnBufferChanged(TextBufferView* source, const CUpdateContext* context, uint32_t flags,
                         int line) override
    {
        notices.push_back({source, context != nullptr, flags, line});
        if (context != nullptr)
            context->AdjustPosition(caret);
    }
};

// The editor's keystroke: one group per key, merged with the previous one except for a space.
void Type(CTextBuffer& b, TextBufferView* view, TextPos& caret, const std::string& keys)
{
    for (char c : keys) {
        b.OpenUndoGroup(c != ' ');
        char s[2] = {c, 0};
        int el, ec;
        ASSERT_TRUE(b.InsertText(view, caret.y, caret.x, s, el, ec));
        caret = TextPos(ec, el);
        b.CloseUndoGroup(view);
    }
}

struct SplitCase {
    const char* name;
    const char* initial;
    TextPos at;
    const char* inserted;
    std::vector<std::string> lines;
    TextPos end;
};

class TextBufferSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextBufferSplit, BreaksLinesAtCarriageReturnsOnly)
{
    const SplitCase& c = GetParam();
    CTextBuffer b;
    Load(b, c.initial);
    int el = -1, ec = -1;
    ASSERT_TRUE(b.InsertText(nullptr, c.at.y, c.at.x, c.inserted, el, ec));
    EXPECT_EQ(Lines(b), c.lines);
    EXPECT_EQ(TextPos(ec, el), c.end);
    EXPECT_EQ(b.LastChange(), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferSplit,
    ::testing::Values(
        SplitCase{"CrLf", "", {0, 0}, "a\r\nb", {"a", "b"}, {1, 1}},
        SplitCase{"LoneLfIsAByte", "", {0, 0}, "a\nb", {"a\nb"}, {3, 0}},
        SplitCase{"LoneCr", "", {0, 0}, "a\rb", {"a", "b"}, {1, 1}},
        SplitCase{"CrThenCrLfGivesTwoBreaks", "x", {1, 0}, "\r\r\n", {"x", "", ""}, {0, 2}},
        SplitCase{"BreakAtEndOfLastLine", "ab\r\ncd", {2, 1}, "x\r\n", {"ab", "cdx", ""}, {0, 2}},
        SplitCase{"MiddleOfLineKeepsTail", "xy\r\nz", {1, 0}, "1\r\n2\r\n3", {"x1", "2", "3y", "z"}, {1, 2}},
        SplitCase{"EmptyInsert", "abc", {1, 0}, "", {"abc"}, {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBuffer, NoticesCarryFlagsAndStartLine)
{
    CTextBuffer b;
    RecordingView view;
    b.AttachView(&view);
    b.ResetToEmpty();
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(view.notices[0].flags, uint32_t(UF_RESET));
    EXPECT_FALSE(view.notices[0].hasContext);
    EXPECT_EQ(view.notices[0].line, -1);
    EXPECT_EQ(b.LastChange(), TextPos(-1, -1));

    int el, ec;
    ASSERT_TRUE(b.InsertText(&view, 0, 0, "ab\r\ncd", el, ec));
    ASSERT_TRUE(b.InsertText(&view, 1, 1, "x", el, ec));
    ASSERT_TRUE(b.DeleteText(&view, 1, 0, 1, 1));
    ASSERT_TRUE(b.DeleteText(nullptr, 0, 1, 1, 1));
    ASSERT_EQ(view.notices.size(), 5u);
    EXPECT_EQ(view.notices[1].flags, uint32_t(UF_WIDTH | UF_LINECOUNT));
    EXPECT_EQ(view.notices[1].source, &view);
    EXPECT_EQ(view.notices[2].flags, uint32_t(UF_SINGLELINE | UF_WIDTH));
    EXPECT_EQ(view.notices[2].line, 1);
    EXPECT_EQ(view.notices[3].flags, uint32_t(UF_SINGLELINE | UF_WIDTH));
    EXPECT_EQ(view.notices[4].flags, uint32_t(UF_WIDTH | UF_LINECOUNT));
    EXPECT_EQ(view.notices[4].source, nullptr);
    EXPECT_EQ(view.notices[4].line, 0);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ad"}));
    EXPECT_EQ(b.LastChange(), TextPos(1, 0));

    b.DetachView(&view);
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "z", el, ec));
    EXPECT_EQ(view.notices.size(), 5u);
}

TEST(TextBuffer, DeleteJoinsLinesAndMovesPositions)
{
    CTextBuffer b;
    Load(b, "abcdef\r\nmiddle\r\nxyz123\r\nlast");
    RecordingView view;
    view.caret = TextPos(5, 2);
    b.AttachView(&view);
    ASSERT_TRUE(b.DeleteText(nullptr, 0, 3, 2, 1));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abcyz123", "last"}));
    EXPECT_EQ(view.caret, TextPos(7, 0));
    ASSERT_EQ(b.UndoRecordCount(), 1);
    EXPECT_EQ(b.UndoRecord(0).text.Str(), "def\r\nmiddle\r\nx");

    TextPos caret;
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abcdef", "middle", "xyz123", "last"}));
    EXPECT_EQ(caret, TextPos(1, 2));
    EXPECT_EQ(view.caret, TextPos(5, 2));
}

TEST(TextBuffer, GetTextJoinsWithTheSeparator)
{
    CTextBuffer b;
    Load(b, "one\r\ntwo\r\nthree");
    std::string s;
    b.GetText(0, 1, 2, 2, s);
    EXPECT_EQ(s, "ne\r\ntwo\r\nth");
    b.GetText(0, 1, 2, 2, s, "\n");
    EXPECT_EQ(s, "ne\ntwo\nth");
    b.GetText(1, 1, 1, 3, s);
    EXPECT_EQ(s, "wo");
    b.GetText(1, 2, 1, 2, s);
    EXPECT_EQ(s, "");
}

struct AdjustCase {
    const char* name;
    bool insert;
    TextPos start, end, before, after;
};

class TextBufferAdjust : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(TextBufferAdjust, MovesAPositionAcrossTheChange)
{
    const AdjustCase& c = GetParam();
    TextPos p = c.before;
    if (c.insert)
        CInsertContext(c.start, c.end).AdjustPosition(p);
    else
        CDeleteContext(c.start, c.end).AdjustPosition(p);
    EXPECT_EQ(p, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferAdjust,
    ::testing::Values(
        AdjustCase{"InsertAboveUnchanged", true, {2, 3}, {1, 5}, {7, 1}, {7, 1}},
        AdjustCase{"InsertLinesBelowShift", true, {2, 3}, {1, 5}, {4, 6}, {4, 8}},
        AdjustCase{"InsertAfterOnLineMoves", true, {2, 3}, {1, 5}, {6, 3}, {5, 5}},
        AdjustCase{"InsertAtPositionStays", true, {2, 3}, {4, 3}, {2, 3}, {2, 3}},
        AdjustCase{"InsertBeforeOnLineStays", true, {2, 3}, {4, 3}, {1, 3}, {1, 3}},
        AdjustCase{"DeleteAboveUnchanged", false, {2, 3}, {1, 5}, {9, 2}, {9, 2}},
        AdjustCase{"DeleteBelowShiftsUp", false, {2, 3}, {1, 5}, {4, 7}, {4, 5}},
        AdjustCase{"DeleteAfterEndJoins", false, {2, 3}, {1, 5}, {6, 5}, {7, 3}},
        AdjustCase{"DeleteInsideGoesToStart", false, {2, 3}, {1, 5}, {9, 4}, {2, 3}},
        AdjustCase{"DeleteInsideEndLine", false, {2, 3}, {4, 5}, {1, 5}, {2, 3}},
        AdjustCase{"DeleteStartLineTail", false, {2, 3}, {1, 5}, {8, 3}, {2, 3}},
        AdjustCase{"DeleteStartLineHead", false, {2, 3}, {1, 5}, {1, 3}, {1, 3}},
        AdjustCase{"DeleteOneLineAfter", false, {2, 3}, {6, 3}, {9, 3}, {5, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBufferUndo, TypedWordIsOneStepAndSpaceStartsAnother)
{
    CTextBuffer b;
    b.ResetToEmpty();
    RecordingView view;
    TextPos caret;
    Type(b, &view, caret, "abc");
    TextPos undoCaret;
    ASSERT_TRUE(b.Undo(undoCaret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{""}));
    EXPECT_EQ(undoCaret, TextPos(0, 0));
    EXPECT_FALSE(b.CanUndo());

    ASSERT_TRUE(b.Redo(undoCaret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(undoCaret, TextPos(3, 0));
    EXPECT_FALSE(b.CanRedo());

    b.ResetToEmpty();
    caret = TextPos();
    Type(b, &view, caret, "ab cd");
    ASSERT_TRUE(b.Undo(undoCaret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(undoCaret, TextPos(2, 0));
    ASSERT_TRUE(b.Undo(undoCaret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{""}));
    EXPECT_FALSE(b.Undo(undoCaret));
}

TEST(TextBufferUndo, NothingToUndoOrRedoChangesNothing)
{
    CTextBuffer b;
    b.ResetToEmpty();
    TextPos caret(5, 5);
    EXPECT_FALSE(b.Undo(caret));
    EXPECT_FALSE(b.Redo(caret));
    EXPECT_EQ(caret, TextPos(5, 5));
    EXPECT_FALSE(b.IsModified());
}

TEST(TextBufferUndo, NewChangeAfterUndoDropsRedoTail)
{
    CTextBuffer b;
    b.ResetToEmpty();
    int el, ec;
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "one", el, ec));
    ASSERT_TRUE(b.InsertText(nullptr, 0, 3, " two", el, ec));
    TextPos caret;
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_TRUE(b.CanRedo());
    ASSERT_TRUE(b.InsertText(nullptr, 0, 3, "!", el, ec));
    EXPECT_FALSE(b.CanRedo());
    EXPECT_EQ(b.UndoRecordCount(), 2);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"one!"}));
    ASSERT_TRUE(b.Undo(caret));
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{""}));
}

TEST(TextBufferUndo, ModifiedFlagFollowsTheSavedPosition)
{
    CTextBuffer b;
    b.ResetToEmpty();
    EXPECT_FALSE(b.IsModified());
    int el, ec;
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "a", el, ec));
    ASSERT_TRUE(b.DeleteText(nullptr, 0, 0, 0, 1));
    EXPECT_TRUE(b.IsModified());
    TextPos caret;
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_TRUE(b.IsModified());
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_FALSE(b.IsModified());
    ASSERT_TRUE(b.Redo(caret));
    EXPECT_TRUE(b.IsModified());
}

TEST(TextBufferUndo, FullHistoryDropsTheOldestGroup)
{
    CTextBuffer b;
    b.ResetToEmpty();
    int el, ec;
    // The first group holds two records, every later group one.
    b.OpenUndoGroup(false);
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "A", el, ec));
    ASSERT_TRUE(b.InsertText(nullptr, 0, 1, "B", el, ec));
    b.CloseUndoGroup(nullptr);
    for (int i = 2; i < CTextBuffer::kUndoCapacity; ++i)
        ASSERT_TRUE(b.InsertText(nullptr, 0, i, "x", el, ec));
    EXPECT_EQ(b.UndoRecordCount(), CTextBuffer::kUndoCapacity);
    ASSERT_TRUE(b.InsertText(nullptr, 0, CTextBuffer::kUndoCapacity, "y", el, ec));
    EXPECT_EQ(b.UndoRecordCount(), CTextBuffer::kUndoCapacity - 1);
    EXPECT_TRUE(b.UndoRecord(0).flags & UR_GROUPSTART);

    TextPos caret;
    int steps = 0;
    while (b.Undo(caret))
        ++steps;
    EXPECT_EQ(steps, CTextBuffer::kUndoCapacity - 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"AB"}));  // the dropped group can't be undone
    EXPECT_TRUE(b.IsModified());
}

TEST(TextBufferUndo, FullHistoryInOneGroupIsDroppedWhole)
{
    CTextBuffer b;
    b.ResetToEmpty();
    int el, ec;
    b.OpenUndoGroup(false);
    for (int i = 0; i < CTextBuffer::kUndoCapacity; ++i)
        ASSERT_TRUE(b.InsertText(nullptr, 0, i, "x", el, ec));
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "y", el, ec));
    b.CloseUndoGroup(nullptr);
    EXPECT_EQ(b.UndoRecordCount(), 1);
    TextPos caret;
    ASSERT_TRUE(b.Undo(caret));
    EXPECT_EQ(b.GetLineLength(0), CTextBuffer::kUndoCapacity);
    EXPECT_FALSE(b.CanUndo());
}

TEST(TextBufferUndo, UndoTextStorage)
{
    UndoText empty("", 0);
    EXPECT_EQ(empty.Str(), "");
    EXPECT_FALSE(empty.IsOnHeap());
    UndoText one("q", 1);
    EXPECT_EQ(one.Str(), "q");
    EXPECT_FALSE(one.IsOnHeap());
    UndoText more("\r\nab", 4);
    EXPECT_TRUE(more.IsOnHeap());
    EXPECT_STREQ(more.Data(), "\r\nab");  // terminated copy
    UndoText moved(std::move(more));
    EXPECT_EQ(moved.Str(), "\r\nab");
    one = std::move(moved);
    EXPECT_EQ(one.Str(), "\r\nab");
}

TEST(TextBuffer, LineCapacityRule)
{
    CTextBuffer b;
    b.ResetToEmpty();
    EXPECT_EQ(b.LineInfo(0).capacity, 16);
    int el, ec;
    const std::string sixteen(16, 'a');
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, ("x\r" + sixteen).c_str(), el, ec));
    EXPECT_EQ(b.LineInfo(1).length, 16);
    EXPECT_EQ(b.LineInfo(1).capacity, 32);
    const char* before = b.LineText(1);
    ASSERT_TRUE(b.InsertText(nullptr, 1, 16, "b", el, ec));
    EXPECT_EQ(b.LineText(1), before);  // fits: copied in place
    ASSERT_TRUE(b.DeleteText(nullptr, 1, 16, 1, 17));
    ASSERT_TRUE(b.InsertText(nullptr, 1, 16, sixteen.c_str(), el, ec));
    EXPECT_EQ(b.LineInfo(1).capacity, 48);
    EXPECT_EQ(b.LineInfo(1).flags, 0u);
}

TEST(TextBuffer, ReadOnlyRefusesChanges)
{
    CTextBuffer b;
    Load(b, "text");
    RecordingView view;
    b.AttachView(&view);
    b.SetReadOnly(true);
    int el = -1, ec = -1;
    EXPECT_FALSE(b.InsertText(nullptr, 0, 0, "x", el, ec));
    EXPECT_FALSE(b.DeleteText(nullptr, 0, 0, 0, 2));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"text"}));
    EXPECT_EQ(b.UndoRecordCount(), 0);
    EXPECT_TRUE(view.notices.empty());
    EXPECT_EQ(el, -1);
}

TEST(TextBuffer, ClearAllLeavesAnEmptyUninitialisedBuffer)
{
    CTextBuffer b;
    Load(b, "a\r\nb");
    int el, ec;
    ASSERT_TRUE(b.InsertText(nullptr, 0, 0, "x", el, ec));
    b.ClearAll();
    EXPECT_FALSE(b.IsInitialised());
    EXPECT_EQ(b.GetLineCount(), 0);
    EXPECT_FALSE(b.CanUndo());
    EXPECT_EQ(b.LastChange(), TextPos(-1, -1));
}

}  // namespace
