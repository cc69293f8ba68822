// What the file dialogs are handed: filters, start folders and proposed names, the chosen
// type's description and the kept custom colours.
#include "engine/platform/file_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "system_fixture.h"

namespace {

using FileDialogTest = SystemTest;

// Zeros shown as "|".
std::string Shown(const std::u16string& filter) {
    // Each unit is cut to one byte, which is enough for the ASCII text these tests expect.
    std::string text;
    for (char16_t unit : filter)
        text += unit == 0 ? '|' : char(unit);
    return text;
}

// Each byte becomes one unit, zeros included, because the text's size and not a terminator sets
// the length.
std::u16string Units(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST_F(FileDialogTest, FiltersFromOneText) {
    struct Case {
        const char* filter;  // null for none
        const char* shown;
    };
    // Null and the empty text both give the default filter. A pattern alone doubles as its own
    // description, and either a comma or a line feed parts the fields, so "Text files,*.txt" gives
    // one pair.
    const Case cases[] = {
        {nullptr, "All Files (*.*)|*.*|"},
        {"", "All Files (*.*)|*.*|"},
        {"*.txt", "*.txt|*.txt|"},
        {"Text files,*.txt", "Text files|*.txt|"},
        {"Text\n*.txt\nAll,*.*", "Text|*.txt|All|*.*|"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef filter(c.filter != nullptr ? Str(c.filter) : nullptr);
        std::u16string made;
        ASSERT_TRUE(QVDialogFilterFromText(filter, made));
        EXPECT_EQ(Shown(made), c.shown) << (c.filter != nullptr ? c.filter : "none");
    }
}

TEST_F(FileDialogTest, FiltersFromTypeLists) {
    struct Case {
        std::vector<std::string> types;
        const char* shown;
    };
    // Extensions gain "*." and are joined by semicolons: "png,jpg" becomes "*.png;*.jpg". A type
    // without extensions accepts everything, an empty type is dropped and a third field is
    // ignored.
    const Case cases[] = {
        {{"Images|png,jpg", "Text|txt"}, "Images|*.png;*.jpg|Text|*.txt|"},
        {{"Anything"}, "Anything|*.*|"},
        {{"Anything|"}, "Anything|*.*|"},
        {{"", "Text|txt|ignored"}, "Text|*.txt|"},
        {{}, "All Files|*.*||"},
    };
    for (const Case& c : cases) {
        // The strings are owned by held, while types carries the bare references the call takes,
        // so held must outlive the call.
        std::vector<QVAutoStringRef> held;
        std::vector<QVStringRef> types;
        for (const std::string& type : c.types) {
            held.emplace_back(Str(type));
            types.push_back(held.back());
        }
        std::u16string made;
        ASSERT_TRUE(QVDialogFilterFromTypes(types.data(), uint32_t(types.size()), made));
        EXPECT_EQ(Shown(made), c.shown);
    }
    // The count of 31 keeps the inner zeros: 7 + 12 + 5 + 6 units for the four strings and one
    // closing zero. Descriptions are numbered from 1, and a number past the last pair gives an
    // empty text.
    std::u16string filter = Units(std::string("Images\0*.png;*.jpg\0Text\0*.txt\0\0", 31));
    EXPECT_EQ(Shown(QVDialogFilterDescription(filter, 1)), "Images");
    EXPECT_EQ(Shown(QVDialogFilterDescription(filter, 2)), "Text");
    EXPECT_EQ(Shown(QVDialogFilterDescription(filter, 3)), "");
}

TEST_F(FileDialogTest, StartFromTheInitialPath) {
    std::filesystem::create_directories(folder_ / "sub");
    QVAutoStringRef current_string;
    // The cases build on the reported current folder, which has to be the fixture's folder for
    // "sub" to be found in it.
    ASSERT_TRUE(QVFolderGetCurrent(current_string.Out()));
    std::string current = Utf8Of(current_string);
    struct Case {
        std::string path;
        bool saving;
        std::string folder, name;
    };
    // A name is proposed only when saving: the same "new.txt" leaves the name empty for an open
    // dialog. Cleaning "/sub/./" drops the dot but keeps the final slash.
    const Case cases[] = {
        {"", false, "", ""},
        {current + "/sub", false, current + "/sub", ""},
        {current + "/sub/./", false, current + "/sub/", ""},
        // A file that does not exist in a folder that does: that folder, its name proposed.
        {current + "/sub/new.txt", true, current + "/sub", "new.txt"},
        {current + "/sub/new.txt", false, current + "/sub", ""},
        // Neither exists: the current folder.
        {current + "/none/new.txt", true, current, "new.txt"},
        {"plain.txt", true, current, "plain.txt"},
    };
    for (const Case& c : cases) {
        QVAutoStringRef path(c.path.empty() ? nullptr : Str(c.path));
        QVDialogStart start;
        ASSERT_TRUE(QVDialogStartFromPath(path, c.saving, start)) << c.path;
        EXPECT_EQ(Shown(start.folder), c.folder) << c.path;
        EXPECT_EQ(Shown(start.file_name), c.name) << c.path;
    }
}

TEST_F(FileDialogTest, CustomColorsKeepTheirHighBytes) {
    // Channels have 16 bits here but just the upper 8 are kept: 0x1234 comes back as 0x12, and
    // 0x00FF as 0. The first and last entries show that the whole array is carried over.
    QVColor colors[16] = {};
    colors[0] = {0xFFFF, 0x1234, 0x00FF};
    colors[15] = {0x0100, 0x8000, 0xABCD};
    QVDialogSetCustomColors(colors);
    QVColor kept[16];
    QVDialogGetCustomColors(kept);
    EXPECT_EQ(kept[0].red, 0xFF);
    EXPECT_EQ(kept[0].green, 0x12);
    EXPECT_EQ(kept[0].blue, 0x00);
    EXPECT_EQ(kept[15].red, 0x01);
    EXPECT_EQ(kept[15].green, 0x80);
    EXPECT_EQ(kept[15].blue, 0xAB);
    EXPECT_EQ(kept[7].red, 0);
}

}  // namespace
