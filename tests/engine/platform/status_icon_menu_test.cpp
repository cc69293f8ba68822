// The status icon's menu from text (depths, labels and tags, disabled items, separators,
// submenus) with the paths chosen items report, and the tooltip's cut.
#include "engine/platform/status_icon_menu.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Each item as "id:parent:label" plus "/tag", " disabled", " separator" when they apply.
std::vector<std::string> Describe(const std::vector<QVStatusIconMenuItem>& items) {
    std::vector<std::string> lines;
    for (const QVStatusIconMenuItem& item : items) {
        std::string line = std::to_string(item.id) + ":" + std::to_string(item.parent) + ":" +
                           std::string(item.label.begin(), item.label.end());
        if (!item.tag.empty()) line += "/" + std::string(item.tag.begin(), item.tag.end());
        if (item.disabled) line += " disabled";
        if (item.separator) line += " separator";
        lines.push_back(line);
    }
    return lines;
}

TEST(StatusIconMenuTest, ItemsAndTheirSubmenus) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {u"", {}},
        {u"File|f\n\tOpen|o", {"1:-1:File/f", "2:0:Open/o"}},
        {u"A\nB\n", {"1:-1:A", "2:-1:B"}},
        {u"(Gone\n((Kept\n(\n-\n--",
         {"1:-1:(Gone disabled", "2:-1:((Kept", "3:-1:( disabled", "4:-1:- separator", "5:-1:--"}},
        // The label ends at the first bar; the tag keeps any later ones.
        {u"Edit|e|x\n|t", {"1:-1:Edit/e|x", "2:-1:/t"}},
        // Deeper runs nest again; a line less deep than the run ends it.
        {u"A\n\tB\n\t\tC\n\tD\nE", {"1:-1:A", "2:0:B", "3:1:C", "4:0:D", "5:-1:E"}},
        // A first submenu item two tabs in sets the run's depth; one tab then ends the run.
        {u"A\n\t\tB\n\tC\n\t\tD", {"1:-1:A", "2:0:B", "3:-1:C", "4:2:D"}},
        // An empty line is an item too, so ids stay line numbers.
        {u"A\n\nB", {"1:-1:A", "2:-1:", "3:-1:B"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<QVStatusIconMenuItem> items;
        ASSERT_TRUE(QVStatusIconMenuParse(cases[i].text, items));
        EXPECT_EQ(Describe(items), cases[i].items) << "case " << i;
    }
}

TEST(StatusIconMenuTest, PickPaths) {
    std::vector<QVStatusIconMenuItem> items;
    ASSERT_TRUE(QVStatusIconMenuParse(u"File|f\n\tOpen|o\n\tRecent\n\t\tOne|1\nQuit", items));
    struct Case {
        int32_t id;
        bool found;
        const char16_t* path;
    };
    const Case cases[] = {
        {1, true, u"f"},    {2, true, u"f|o"}, {3, true, u"f|Recent"}, {4, true, u"f|Recent|1"},
        {5, true, u"Quit"}, {0, false, u""},   {6, false, u""},
    };
    for (const Case& c : cases) {
        std::u16string path = u"unchanged";
        EXPECT_EQ(QVStatusIconMenuPickPath(items, c.id, path), c.found) << c.id;
        EXPECT_EQ(path, c.found ? std::u16string(c.path) : u"unchanged") << c.id;
    }
}

TEST(StatusIconMenuTest, TooltipCut) {
    std::u16string plain(200, u'a');
    EXPECT_EQ(QVStatusIconTooltipLength(plain.data(), 200), 127u);
    EXPECT_EQ(QVStatusIconTooltipLength(plain.data(), 127), 127u);
    EXPECT_EQ(QVStatusIconTooltipLength(plain.data(), 5), 5u);
    // A pair across the cut goes whole; one ending at the cut stays.
    std::u16string split = std::u16string(126, u'a') + u"\U0001F600" + u"b";
    EXPECT_EQ(QVStatusIconTooltipLength(split.data(), uint32_t(split.size())), 126u);
    std::u16string whole = std::u16string(125, u'a') + u"\U0001F600" + u"b";
    EXPECT_EQ(QVStatusIconTooltipLength(whole.data(), uint32_t(whole.size())), 127u);
}

}  // namespace
