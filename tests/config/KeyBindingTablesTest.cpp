// The key-binding tables: built-in defaults, the [Keys] and [EditKeys] entries, key texts for
// menus and the matching of key presses.

#include <gtest/gtest.h>

#include <algorithm>

#include "config/KeyBindingTables.h"
#include "config/VirtualKeys.h"

namespace {

std::span<const TKeyBinding> Main(const std::array<TKeyBinding, kKeyBindingCount>& k)
{
    return std::span<const TKeyBinding>(k).subspan(kMainKeysFirst, kMainKeyCount);
}
std::span<const TKeyBinding> Navigation(const std::array<TKeyBinding, kKeyBindingCount>& k)
{
    return std::span<const TKeyBinding>(k).subspan(kNavigationKeysFirst, kNavigationKeyCount);
}
std::span<const TKeyBinding> Editor(const std::array<TKeyBinding, kKeyBindingCount>& k)
{
    return std::span<const TKeyBinding>(k).subspan(kEditorKeysFirst, kEditorKeyCount);
}

const TKeyBinding& ByCommand(std::span<const TKeyBinding> table, uint16_t command)
{
    auto it = std::find_if(table.begin(), table.end(), [&](const TKeyBinding& b) { return b.command == command; });
    EXPECT_NE(it, table.end()) << command;
    return *it;
}

platform::ProfileFile Ini(const std::string& text)
{
    platform::ProfileFile f;
    f.Parse(text);
    return f;
}

}  // namespace

TEST(KeyBindingDefaults, TablesInTheirOrder)
{
    const auto keys = DefaultKeyBindings();
    EXPECT_EQ(keys[0].command, 32774);
    EXPECT_EQ(keys[kMainKeyCount - 1].command, 32893);
    EXPECT_EQ(keys[kNavigationKeysFirst].command, 130);
    EXPECT_EQ(keys[kEditorKeysFirst - 1].command, 129);
    EXPECT_EQ(keys[kEditorKeysFirst].command, 32785);
    EXPECT_EQ(keys[kKeyBindingCount - 1].command, 32806);
    for (const TKeyBinding& b : Navigation(keys))
        EXPECT_TRUE(b.modifiers & kKeyExtended) << b.command;
    EXPECT_STREQ(kMainKeyActions[0].name, "\xD1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5 - \xCD\xEE\xE2\xEE\xE5");
}

TEST(KeyBindingDefaults, MenuTexts)
{
    const auto keys = DefaultKeyBindings();
    struct Case {
        std::span<const TKeyBinding> table;
        uint16_t command;
        const char* text;
    };
    const Case cases[] = {
        {Main(keys), 32774, "\tIns"},
        {Main(keys), 32775, "\tQ"},
        {Main(keys), 32776, ""},
        {Main(keys), 32900, "\tCtrl+G"},
        {Main(keys), 32835, "\t3"},  // modifier 16 adds nothing to the text
        {Main(keys), 32808, "\tAlt+F7"},
        {Navigation(keys), 130, "\tCtrl+Left"},
        {Navigation(keys), 32897, "\tDown"},
        {Navigation(keys), 123, "\tCtrl+Sh+PgDn"},
        {Navigation(keys), 129, "\tCtrl+Sh+End"},
        {Editor(keys), 32786, "\tEsc"},
        {Editor(keys), 57644, "\tCtrl+Sh+Z"},
        {Editor(keys), 57637, "\tSh+Ins"},
        {Editor(keys), 57640, "\tF3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyText(ByCommand(c.table, c.command)), c.text) << c.command;
    EXPECT_EQ(MenuTextWithKey("&New", ByCommand(Main(keys), 32774)), "&New\tIns");
    EXPECT_EQ(MenuTextWithKey("&Reply\tOld+Key", ByCommand(Main(keys), 32776)), "&Reply");
}

TEST(KeyText, KeyNamesAndModifierOrder)
{
    struct Case {
        uint16_t vk;
        uint16_t modifiers;
        const char* text;
    };
    const Case cases[] = {
        {0x08, 0, "\tBksp"},  {0x09, 0, "\tTab"},   {0x0D, 0, "\tReturn"}, {0x1B, 0, "\tEsc"},
        {0x20, 0, "\tSpace"}, {0x21, 0, "\tPgUp"},  {0x22, 0, "\tPgDn"},   {0x23, 0, "\tEnd"},
        {0x24, 0, "\tHome"},  {0x25, 0, "\tLeft"},  {0x26, 0, "\tUp"},     {0x27, 0, "\tRight"},
        {0x28, 0, "\tDown"},  {0x2D, 0, "\tIns"},   {0x2E, 0, "\tDel"},    {0x30, 0, "\t0"},
        {0x39, 0, "\t9"},     {0x41, 0, "\tA"},     {0x5A, 0, "\tZ"},      {0x60, 0, "\t0"},
        {0x69, 0, "\t9"},     {0x70, 0, "\tF1"},    {0x87, 0, "\tF24"},    {0x6A, 0, "\tNum *"},
        {0xBA, 0, "\t;"},     {0xE8, 0, "\t#E8"},   {0x41, 7, "\tAlt+Ctrl+Sh+A"},
        {0x41, 8 | 16, "\tA"}, {0, 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyText({c.vk, c.modifiers, 1}), c.text) << c.vk << " " << c.modifiers;
}

TEST(KeyBindingFile, NoSectionGivesTheDefaults)
{
    EXPECT_EQ(KeyText(LoadKeyBindings(Ini(""))[0]), "\tIns");
    const auto loaded = LoadKeyBindings(Ini("[Other]\nKey32774=5\n"));
    const auto defaults = DefaultKeyBindings();
    for (int i = 0; i < kKeyBindingCount; ++i) {
        EXPECT_EQ(loaded[i].vk, defaults[i].vk) << i;
        EXPECT_EQ(loaded[i].modifiers, defaults[i].modifiers) << i;
        EXPECT_EQ(loaded[i].command, defaults[i].command) << i;
    }
}

TEST(KeyBindingFile, ValuesFromKeys)
{
    const auto keys = LoadKeyBindings(Ini("[keys]\n"
                                          "Key32775=0\n"             // removed
                                          "Key32776=131137\n"        // 0x20041: Ctrl+A
                                          "Key32777=-1\n"            // keeps the default
                                          "Key32778=4294967295\n"    // the same as -1
                                          "Key130=589861\n"          // 0x90025: Left, Sh and extended
                                          "Key32774=junk\n"));       // no digits: 0
    EXPECT_EQ(ByCommand(Main(keys), 32775).vk, 0);
    EXPECT_EQ(KeyText(ByCommand(Main(keys), 32775)), "");
    EXPECT_EQ(KeyText(ByCommand(Main(keys), 32776)), "\tCtrl+A");
    EXPECT_EQ(KeyText(ByCommand(Main(keys), 32777)), "\tDel");
    EXPECT_EQ(KeyText(ByCommand(Main(keys), 32778)), "\tC");
    EXPECT_EQ(ByCommand(Navigation(keys), 130).modifiers, 9);
    EXPECT_EQ(ByCommand(Main(keys), 32774).vk, 0);
    EXPECT_EQ(DispatchKey(0x51, 0, Main(keys)), std::nullopt);  // Q no longer sends its command
}

TEST(KeyBindingFile, EditorKeysFromEditKeysThenKeys)
{
    const auto keys = LoadKeyBindings(Ini("[EditKeys]\nKey32785=114\nKey57643=65626\n"  // F3, Sh+Z
                                          "[Keys]\nKey57643=131161\n"));                  // Ctrl+Y
    EXPECT_EQ(KeyText(ByCommand(Editor(keys), 32785)), "\tF3");
    EXPECT_EQ(KeyText(ByCommand(Editor(keys), 57643)), "\tCtrl+Y");
    EXPECT_EQ(KeyText(ByCommand(Editor(keys), 57640)), "\tF3");  // untouched default
}

TEST(KeyBindingFile, SaveWritesEveryTableToKeysAndLeavesEditKeys)
{
    platform::ProfileFile f = Ini("[EditKeys]\nKey32785=114\n");
    auto keys = LoadKeyBindings(f);
    keys[0] = {0x4E, kKeyCtrl | kKeyShift, keys[0].command};
    SaveKeyBindings(f, keys);
    EXPECT_EQ(f.ReadString("EditKeys", "Key32785", ""), "114");
    EXPECT_EQ(f.ReadString("Keys", "Key32785", ""), "114");
    EXPECT_EQ(f.ReadString("Keys", "Key32774", ""), std::to_string(0x4E + 65536 * 3));
    EXPECT_EQ(f.ReadString("Keys", "Key32835", ""), std::to_string(0x33 + 65536 * 16));
    EXPECT_EQ(f.ReadString("Keys", "Key32776", ""), "0");

    // Main, then editor, then navigation; the tool-bar command shared by the main window and the
    // editor is one key.
    std::vector<std::string> order = f.Keys("Keys");
    ASSERT_EQ(order.size(), size_t(kKeyBindingCount - 1));
    EXPECT_EQ(order[0], "Key32774");
    EXPECT_EQ(order[kMainKeyCount], "Key32785");
    EXPECT_EQ(order[kMainKeyCount + kEditorKeyCount - 1], "Key130");
    EXPECT_EQ(order.back(), "Key129");

    const auto back = LoadKeyBindings(f);
    for (int i = 0; i < kKeyBindingCount; ++i) {
        EXPECT_EQ(back[i].vk, keys[i].vk) << i;
        EXPECT_EQ(back[i].modifiers, keys[i].modifiers) << i;
    }
}

TEST(DispatchKey, MatchingRule)
{
    const auto keys = DefaultKeyBindings();
    // Ctrl+Left: the default carries the extended bit, a saved binding may not.
    EXPECT_EQ(DispatchKey(0x25, kKeyCtrl, Navigation(keys)), 130);
    const TKeyBinding saved[] = {{0x25, kKeyCtrl, 777}};
    EXPECT_EQ(DispatchKey(0x25, kKeyCtrl, saved), 777);
    EXPECT_EQ(DispatchKey(0x25, 0, Navigation(keys)), std::nullopt);
    EXPECT_EQ(DispatchKey(0x25, kKeyCtrl | kKeyShift, Navigation(keys)), std::nullopt);
    EXPECT_EQ(DispatchKey(0x2D, 0, Main(keys)), 32774);
    EXPECT_EQ(DispatchKey(0x2D, kKeyShift, Editor(keys)), 57637);
    EXPECT_EQ(DispatchKey(0x76, kKeyAlt, Main(keys)), 32808);

    // The key 3 with modifier 16: no combination of pressed modifiers reaches it.
    for (uint16_t m = 0; m < 8; ++m)
        EXPECT_EQ(DispatchKey(0x33, m, Main(keys)), std::nullopt) << m;

    // The first entry in table order wins; vk 0 never matches.
    const TKeyBinding twice[] = {{0, 0, 1}, {0x41, kKeyCtrl, 2}, {0x41, kKeyCtrl | kKeyExtended, 3}};
    EXPECT_EQ(DispatchKey(0x41, kKeyCtrl, twice), 2);
    EXPECT_EQ(DispatchKey(0, 0, twice), std::nullopt);
}
