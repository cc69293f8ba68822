// Fields that serve a button: the list shown as its menu and the entry field of a combo box.
#include "engine/objects/globals.h"
#include "engine/objects/look.h"
#include "engine/script/property_value.h"
#include "engine/text/field.h"

namespace {

// The list: showBorder, opaque, threeD, visible, traversalOn, dontWrap, fixedLineHeight,
// lockText, sharedText, listBehavior and autoArm.
constexpr uint32_t kMenuListFlags = 0x80372960;
// The entry: showBorder, opaque, threeD, visible, traversalOn, autoTab, dontWrap,
// fixedLineHeight and sharedText.
constexpr uint32_t kComboEntryFlags = 0x00136960;
constexpr int16_t kMenuListMargin = 6;

}  // namespace

void QVField::SetTextForMenu(QVStringRef text) {
    QVParagraph* ring = nullptr;
    // Without memory the field keeps the text it had.
    if (!ParagraphsFromText(text != nullptr ? text : kQVEmptyString, ring)) return;
    SetParagraphs(ring);
}

void QVField::SetupAsMenuList(QVStringRef text, uint16_t line_height, bool scrollbar) {
    flags_ = kMenuListFlags;
    if (scrollbar) SetOwnScrollbar(false, true);
    // The object's own text height, not the extent of the text the field keeps.
    QVObject::text_height_ = line_height;
    top_margin_ = bottom_margin_ = kMenuListMargin;
    border_width_ = 0;
    SetTextForMenu(text);
    state_ |= kQVFieldStateMenuList;
}

void QVField::SetupAsComboEntry(QVControl& button, QVStringRef text) {
    SetOwner(&button);
    SetId(button.GetId());
    SetName(button.GetName());
    border_width_ = 0;
    if (gQVLookAndFeel == QVLook::kLookWindows) {
        // MeasureText answers the ascent as a negative top.
        int32_t ascent = -button.MeasureText(kQVEmptyString).y;
        top_margin_ = ascent < 11 ? 9 : 5;
        left_margin_ = 4;
    } else {
        top_margin_ = 6;
    }
    flags_ = kComboEntryFlags;
    SetTextForMenu(text);
}
