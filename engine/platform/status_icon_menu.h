// The menu of the status icon, built from text: one item a line, leading tabs for the depth, the
// label up to the first "|" and the tag after it; and the tooltip's cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QVStatusIconMenuItem {
    int32_t depth;
    // The 1-based line number.
    int32_t id;
    // The item whose submenu holds it (an index into the list), -1 at the top.
    int32_t parent;
    bool disabled;
    bool separator;
    std::u16string label;
    std::u16string tag;
};

// The items in the order of their lines, each with its parent: after an item, the run of the
// following items at least as deep as the next one, when that one is deeper, is its submenu.
// False when memory runs out.
[[nodiscard]] bool QVStatusIconMenuParse(const std::u16string& text,
                                         std::vector<QVStatusIconMenuItem>& r_items);
// What a chosen item of the id reports: its tag (its label when the tag is empty) after those
// of the items enclosing it, joined by "|"; false for an id of no item.
[[nodiscard]] bool QVStatusIconMenuPickPath(const std::vector<QVStatusIconMenuItem>& items,
                                            int32_t id, std::u16string& r_path);
// The units of a tooltip the notification area keeps: at most 127, never ending in the first
// half of a surrogate pair.
uint32_t QVStatusIconTooltipLength(const char16_t* units, uint32_t length);
