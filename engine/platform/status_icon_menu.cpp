#include "engine/platform/status_icon_menu.h"

#include <algorithm>
#include <climits>

#include "engine/platform/system_text.h"

namespace {

struct Run {
    int32_t parent;
    int32_t least_depth;
};

}  // namespace

bool QVStatusIconMenuParse(const std::u16string& text, std::vector<QVStatusIconMenuItem>& r_items) {
    return qv_system::Guarded([&] {
        std::vector<QVStatusIconMenuItem> items;
        size_t start = 0;
        int32_t line = 0;
        while (start < text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos) end = text.size();
            QVStatusIconMenuItem item = {};
            item.id = ++line;
            size_t at = start;
            while (at < end && text[at] == u'\t')
                at += 1;
            item.depth = int32_t(std::min<size_t>(at - start, INT32_MAX));
            size_t bar = text.find(u'|', at);
            if (bar == std::u16string::npos || bar > end) bar = end;
            item.label.assign(text, at, bar - at);
            if (bar < end) item.tag.assign(text, bar + 1, end - bar - 1);
            item.disabled = !item.label.empty() && item.label[0] == u'(' &&
                            (item.label.size() == 1 || item.label[1] != u'(');
            item.separator = item.label == u"-";
            items.push_back(std::move(item));
            start = end + 1;
        }
        // Runs open while their items follow, so nesting takes no native stack.
        std::vector<Run> runs = {{-1, INT32_MIN}};
        for (size_t i = 0; i < items.size(); ++i) {
            while (items[i].depth < runs.back().least_depth)
                runs.pop_back();
            items[i].parent = runs.back().parent;
            if (i + 1 < items.size() && items[i + 1].depth > items[i].depth)
                runs.push_back({int32_t(i), items[i + 1].depth});
        }
        r_items = std::move(items);
        return true;
    });
}

bool QVStatusIconMenuPickPath(const std::vector<QVStatusIconMenuItem>& items, int32_t id,
                              std::u16string& r_path) {
    if (id < 1 || size_t(id) > items.size()) return false;
    return qv_system::Guarded([&] {
        std::u16string path;
        for (int32_t at = id - 1; at >= 0; at = items[size_t(at)].parent) {
            const QVStatusIconMenuItem& item = items[size_t(at)];
            const std::u16string& data = item.tag.empty() ? item.label : item.tag;
            path = at == id - 1 ? data : data + u"|" + path;
        }
        r_path = std::move(path);
        return true;
    });
}

uint32_t QVStatusIconTooltipLength(const char16_t* units, uint32_t length) {
    constexpr uint32_t kLongest = 127;
    if (length <= kLongest) return length;
    uint32_t cut = kLongest;
    // Half a pair would reach the notification area as a broken character.
    if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) cut -= 1;
    return cut;
}
