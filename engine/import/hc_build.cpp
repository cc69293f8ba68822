// Building a stack of ours from the records of a HyperCard stack.
#include <algorithm>
#include <cstring>
#include <span>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/images/codecs/hc_bitmap.h"
#include "engine/import/hc_stack_import.h"
#include "engine/media/media.h"
#include "engine/objects/card.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/templates.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"

namespace {

// The field's own flag bits these stacks set (the field's property rows name them).
constexpr uint32_t kFieldFlagStyleBits = 0x7;
constexpr uint32_t kFieldFlagAutoTab = 0x4000;
constexpr uint32_t kFieldFlagShowLines = 0x80000;
constexpr uint32_t kFieldFlagMultipleHilites = 0x01000000;
// Left alignment has no bit of its own here: it is what remains when neither of these two is set.
constexpr uint32_t kAlignCentre = 0x200;
constexpr uint32_t kAlignRight = 0x400;

// A bit of a part's flags word (its first flags byte high, its second low) and the flags of
// ours it sets and clears.
struct FlagRule {
    uint16_t hc_bit;
    uint32_t set;
    uint32_t clear;
};

// Most rows turn a flag of ours on, but 0x0400 and 0x8000 work the other way and turn one off. A
// word of 0x8100 both locks the field and hides it.
constexpr FlagRule kFieldFlagRules[] = {
    {0x0010, kFieldFlagMultipleHilites, 0},
    {0x0040, kFieldFlagShowLines, 0},
    {0x0080, kQVFieldFlagListBehavior | kQVFieldFlagTraversalOn, 0},
    {0x0100, kQVFieldFlagLockText, 0},
    {0x0200, kFieldFlagAutoTab, 0},
    {0x0400, 0, kQVFieldFlagFixedLineHeight},
    {0x0800, kQVFieldFlagSharedText | kQVFieldFlagLockText, 0},
    {0x1000, kQVFieldFlagDontSearch, 0},
    {0x2000, kQVFieldFlagDontWrap, 0},
    {0x8000, 0, kQVObjectFlagVisible},
};

// The same bit can mean something else than it does for a field: 0x0100 disables a button but
// locks a field's text.
constexpr FlagRule kButtonFlagRules[] = {
    {0x0080, kQVButtonFlagShowName, 0},
    {0x0100, kQVObjectFlagDisabled, 0},
    {0x8000, 0, kQVObjectFlagVisible},
};

// A bit that is not set changes nothing, so a flag the template happens to bring would stay. The
// callers therefore clear the flags they depend on before they come here.
void ApplyFlagRules(QVObject* object, uint16_t flags, std::span<const FlagRule> rules) {
    for (const FlagRule& rule : rules) {
        if ((flags & rule.hc_bit) == 0) continue;
        if (rule.set != 0) object->SetFlags(true, rule.set);
        if (rule.clear != 0) object->SetFlags(false, rule.clear);
    }
}

// 1 centres, 0xFF aligns right, anything else is left.
uint32_t AlignmentBits(uint8_t align) {
    return align == 1 ? kAlignCentre : align == 0xFF ? kAlignRight : 0;
}

constexpr uint32_t kThreeD = kQVObjectFlagThreeD;
constexpr uint32_t kOpaque = kQVObjectFlagOpaque;
constexpr uint32_t kBorder = kQVObjectFlagShowBorder;
constexpr uint32_t kShadow = kQVObjectFlagShadow;

struct FieldStyle {
    uint8_t hc_style;
    uint32_t flags;
};

constexpr uint8_t kScrollingStyle = 7;

// Transparent, opaque, rectangle, shadow and scrolling; the other styles set nothing.
constexpr FieldStyle kFieldStyles[] = {
    {0, kThreeD},
    {1, kThreeD | kOpaque},
    {2, kThreeD | kOpaque | kBorder},
    {4, kBorder | kOpaque | kShadow},
    {kScrollingStyle, kThreeD | kOpaque | kBorder},
};

// One row for each known button style. The flags are added to a button whose style and look flags
// were cleared before, so a row has to name everything the style shows.
struct ButtonStyle {
    uint8_t hc_style;
    uint32_t bits;  // our style
    uint32_t flags;
    // False for check boxes, radio buttons and popups, which take neither the part's alignment nor
    // an icon. For a popup the icon number holds the chosen menu line instead.
    bool keeps_align_and_icon;
};

constexpr uint8_t kDefaultStyle = 9, kPopupStyle = 11;
constexpr uint32_t kArmBorder = kQVButtonFlagArmBorder;
constexpr uint32_t kHiliteFill = kQVButtonFlagHiliteFill;
constexpr uint32_t kHiliteBorder = kQVButtonFlagHiliteBorder;
constexpr uint32_t kStandardLook =
    kThreeD | kOpaque | kBorder | kArmBorder | kHiliteFill | kHiliteBorder;

// Style 7 has no row. A button with a style that is not listed gets no look flags, but keeps its
// alignment and icon.
constexpr ButtonStyle kButtonStyles[] = {
    {0, kQVButtonStyleRectangle, kThreeD, true},
    {1, kQVButtonStyleRectangle, kThreeD | kOpaque | kHiliteFill, true},
    {2, kQVButtonStyleRectangle, kStandardLook, true},
    {3, kQVButtonStyleRoundRect, kOpaque | kBorder | kHiliteFill, true},
    {4, kQVButtonStyleRectangle, kShadow | kOpaque | kBorder | kHiliteFill | kHiliteBorder, true},
    {5, kQVButtonStyleCheckBox, kThreeD, false},
    {6, kQVButtonStyleRadioButton, kThreeD, false},
    {8, kQVButtonStyleStandard, kStandardLook, true},
    {kDefaultStyle, kQVButtonStyleStandard, kStandardLook, true},
    {10, kQVButtonStyleOval, kHiliteFill, true},
    {kPopupStyle, kQVButtonStyleMenu, kThreeD | kOpaque | kBorder | kArmBorder | kAlignCentre,
     false},
};

bool MakeString(const std::string& text, QVStringRef& r_string) {
    return QVStringCreateWithNativeChars(text.data(), text.size(), r_string);
}

bool MakeName(const std::string& text, QVNameRef& r_name) {
    return QVNameCreateWithNativeChars(text.data(), text.size(), r_name);
}

bool SetName(QVObject* object, const std::string& name) {
    QVAutoNameRef made;
    if (!MakeName(name, made.Out())) return false;
    object->SetName(made.Get());
    return true;
}

bool SetScript(QVObject* object, const std::string& script) {
    // An empty script is left unset and counts as success.
    if (script.empty()) return true;
    QVAutoStringRef made;
    if (!MakeString(script, made.Out())) return false;
    object->SetScriptString(made.Get());
    return true;
}

bool SetFont(QVObject* object, const char* font, uint16_t size, uint16_t style) {
    QVAutoNameRef name;
    if (!QVNameCreateWithNativeChars(font, std::strlen(font), name.Out())) return false;
    return object->SetTextAttributes(name.Get(), size, style);
}

// The height is passed by address, so it is only good for the length of the call.
void SetTextHeight(QVObject* object, uint16_t height) {
    QVExecContext context;
    object->SetTextHeight(context, &height);
}

// Keeps the part's HyperCard number on the object, whose own id is a new one from NextId. If the
// number cannot be made, the object simply goes without.
void SetAltId(QVObject* object, uint16_t id) {
    QVExecContext context;
    QVAutoNumberRef number;
    if (!QVNumberCreateWithUnsignedInteger(id, number.Out())) return;
    (void)object->SetPropertyToAnyValue(context, 0, kQVPropertyAltId, false, number.Get());
}

QVRectangle RectOf(const QVHcPart& part) {
    // Clamped while still signed: a width of -5 cast straight to unsigned would become 65531.
    return QVRectangle{part.left, part.top, uint16_t(std::max<int16_t>(part.width, 0)),
                       uint16_t(std::max<int16_t>(part.height, 0))};
}

// Lets the bitmap decoder write its lines into the same report as the block parser. It holds a
// reference, so the import must outlive it.
class Sink final : public QVHcReportSink {
public:
    explicit Sink(QVHcImport& import) : import_(import) {}
    void Report(const char* line) override { import_.report.emplace_back(line); }

private:
    QVHcImport& import_;
};

}  // namespace

// Builds the stack and uses up the import on the way: contents are moved to their parts, picture
// bytes are cleared and the ids of built cards are set to zero. One import can therefore be built
// only once. The builder keeps references to the import and the bitmap state, which must both
// outlive it.
class QVHcBuilder {
public:
    QVHcBuilder(QVHcImport& import, QVHcBitmapState& state)
        : import_(import), state_(state), sink_(import) {}

    QVStack* Build();

private:
    // Parsing has raised highest_id to at least the largest card, background and bitmap id, so
    // adding one first gives an id that none of these has.
    uint32_t NextId() { return ++import_.highest_id; }

    // The part's font: the font table's name, else "helvetica" when not the usual 12 plain.
    bool SetPartFont(QVObject* object, const QVHcPart& part) {
        const QVHcFont* font = import_.FindFont(part.font);
        if (font != nullptr && !font->name.empty())
            return SetFont(object, font->name.c_str(), part.text_size, part.text_style);
        if (part.text_size != 12 || part.text_style != 85)
            return SetFont(object, "helvetica", part.text_size, part.text_style);
        // A part with no named font in plain 12 point gets no font of its own; Build gives the
        // stack itself helvetica 12 plain.
        return true;
    }

    void SetOutline(QVObject* object, const QVHcPart& part) {
        // The converted text style has no outline, so the bit is read from HyperCard's own style
        // word and shown as a white colour.
        if ((part.hc_text_style & 0x0800) != 0)
            (void)object->SetOwnColor(0, QVColor{65535, 65535, 65535}, nullptr);
    }

    QVParagraph* BuildText(const QVHcContents& contents, QVField* field);
    QVControl* BuildField(QVHcPart& part, QVObject* owner);
    QVControl* BuildButton(QVHcPart& part, QVObject* owner);
    QVControl* BuildPicture(QVHcPicture& picture, bool is_bmap, bool is_cursor, QVObject* owner);
    QVCard* BuildCard(QVHcCard& card);
    QVControl* BuildBackground(QVHcCard& background);
    void BuildParts(QVHcCard& record, QVObject* owner, QVCard* card);
    void HandOutContents(std::vector<QVHcContents>& contents, QVHcCard* card_parts,
                         QVHcCard* background_parts);
    bool BuildPictureGroup(std::vector<QVHcPicture>& pictures, bool cursors, const char* name);

    QVHcPicture* FindBitmap(uint32_t id) {
        // A bitmap whose bytes are empty has been used already, as BuildPicture clears them. The
        // first card or background that asks for a bitmap gets it, and later ones with the same id
        // get null.
        for (QVHcPicture& bitmap : import_.bitmaps)
            if (bitmap.id == id && !bitmap.bytes.empty()) return &bitmap;
        return nullptr;
    }
    QVHcCard* FindBackgroundRecord(uint32_t id) {
        for (QVHcCard& background : import_.backgrounds)
            if (background.id == id) return &background;
        return nullptr;
    }

    // The card shows the control, which stays the stack's.
    void Show(QVCard* card, QVControl* control) {
        (void)card->AppendControl(control);
        // Set after the append, so that the stack is the owner whatever the append itself does
        // with it.
        control->SetOwner(stack_);
    }

    QVHcImport& import_;
    QVHcBitmapState& state_;
    Sink sink_;
    QVStack* stack_ = nullptr;
    // The built background groups, which the stack holds. BuildCard looks through them by id, so
    // they must all be built before the first card.
    std::vector<QVControl*> groups_;
};

// Makes one paragraph for each line and gives the ring of them. The runs are pairs of start offset
// and style number closed by the text's length. Empty text still gives one empty paragraph, and
// "ab" with a line end gives two. When memory runs out, the paragraphs made so far are returned.
QVParagraph* QVHcBuilder::BuildText(const QVHcContents& contents, QVField* field) {
    QVParagraph* ring = nullptr;
    size_t start = 0;
    const std::string& text = contents.text;
    // The runs' offsets count every character of the text, one for each line end.
    while (true) {
        size_t end = text.find('\n', start);
        size_t line_end = end == std::string::npos ? text.size() : end;
        auto paragraph = new (std::nothrow) QVParagraph;
        if (paragraph == nullptr) break;
        QVAutoStringRef line;
        if (!QVStringCreateWithNativeChars(text.data() + start, line_end - start, line.Out()) ||
            !paragraph->SetPlainText(line.Get())) {
            delete paragraph;
            break;
        }
        // Steps over whole pairs only. With the runs 0, 5, 6, 2, 10 the loop takes k = 0 and k = 2
        // and stops at 4, so the closing length is never read as a run.
        for (size_t k = 0; k + 2 < contents.runs.size() + 1 && k + 1 < contents.runs.size();
             k += 2) {
            // The first run reaches back to the start of the text, whatever its stored offset. In
            // the example style 5 covers 0 to 6 and style 2 covers 6 to 10.
            size_t run_start = k == 0 ? 0 : contents.runs[k];
            size_t run_end = k + 2 < contents.runs.size() ? contents.runs[k + 2] : text.size();
            if (k + 2 == contents.runs.size() - 1) run_end = text.size();
            // Cuts the run to this line. In "hello" and "world" on two lines, a run from 3 to 8
            // covers 3 to 5 of the first; the second starts at 6, so there it covers 0 to 2.
            size_t from = std::max(run_start, start);
            size_t to = std::min(run_end, line_end);
            // Skips runs that lie wholly before or after this line, and every run on an empty
            // line.
            if (from >= to) continue;
            const QVHcStyle* style = import_.FindStyle(contents.runs[k + 1]);
            // A style number missing from the table leaves the run's text as it is.
            if (style == nullptr) continue;
            const QVHcFont* font = import_.FindFont(style->font);
            (void)paragraph->SetRunPropertyOfRange(
                int32_t(from - start), int32_t(to - start), [&](QVBlock& run) {
                    if (font != nullptr && !font->name.empty()) {
                        QVAutoNameRef name;
                        if (!MakeName(font->name, name.Out()) || !run.SetTextFont(name.Get()))
                            return false;
                    }
                    // A size of 0xFFFF means that the run does not change the size. Likewise a
                    // style of 85 is left unset, as it stands for both plain and unchanged.
                    if (style->size != 0xFFFF && !run.SetTextSize(style->size)) return false;
                    if (style->text_style != 85 && !run.SetTextStyle(style->text_style, true))
                        return false;
                    return true;
                });
        }
        paragraph->SetParent(field);
        QVRingListAppend(paragraph, ring);
        if (end == std::string::npos) break;
        // Steps over the line end itself, which belongs to no paragraph but still counts in the
        // run offsets.
        start = end + 1;
    }
    return ring;
}

QVControl* QVHcBuilder::BuildField(QVHcPart& part, QVObject* owner) {
    auto source = static_cast<QVControl*>(QVTemplateGet(kQVTemplateField));
    QVControl* control = source != nullptr ? source->Clone(owner) : nullptr;
    auto field = dynamic_cast<QVField*>(control);
    // Covers a missing template, a failed clone and a clone of another kind. Deleting null does
    // nothing, so one path is enough.
    if (field == nullptr) {
        delete control;
        return nullptr;
    }
    (void)SetName(field, part.name);
    // HyperCard's part number goes to the alternate id. It is looked up only among the parts of
    // one card or background, so it cannot serve as the id in the stack.
    SetAltId(field, part.part_id);
    field->SetId(NextId());
    (void)SetScript(field, part.script);
    field->SetRect(RectOf(part));
    SetTextHeight(field, part.line_height);
    (void)SetPartFont(field, part);
    // Takes off what the template may have set. The rules and style rows below only add most of
    // these flags, so this must come before them.
    field->SetFlags(false, kFieldFlagStyleBits | kQVObjectFlagShowBorder | kQVObjectFlagOpaque |
                               kQVObjectFlagShadow | kFieldFlagAutoTab | kQVFieldFlagDontSearch |
                               kQVFieldFlagDontWrap | kQVFieldFlagLockText | kFieldFlagShowLines |
                               kQVFieldFlagSharedText);
    // Bit 0x20 asks for wide margins.
    int16_t margin = (part.flags & 0x20) != 0 ? 14 : 8;
    QVExecContext context;
    field->SetMargins(context, QVMarginsValue{1, margin, margin, margin, margin});
    ApplyFlagRules(field, part.flags, kFieldFlagRules);
    // A locked field is passed over by the tab key unless it is a list.
    if ((part.flags & 0x0180) == 0x0100) field->SetFlags(false, kQVFieldFlagTraversalOn);
    field->SetFlags(false, kQVObjectFlagTextAlign);
    field->SetFlags(true, AlignmentBits(part.text_align));
    for (const FieldStyle& style : kFieldStyles)
        if (style.hc_style == part.style) field->SetFlags(true, style.flags);
    // Comes after the flag rules, because bit 0x0040 may have turned the lines on and a scrolling
    // field is to have none. A scroll bar the template already brought is kept.
    if (part.style == kScrollingStyle) {
        field->SetFlags(false, kFieldFlagShowLines);
        if (field->GetVScrollbar() == nullptr) field->SetOwnScrollbar(false, true);
    }
    SetOutline(field, part);
    // HandOutContents has put these here. A record with card id 0 is the text without a card of
    // its own; any other id gives the text the field has on that card.
    for (const QVHcContents& contents : part.contents) {
        QVParagraph* ring = BuildText(contents, field);
        if (contents.card_id == 0) {
            field->SetParagraphsForCard(0, ring);
            continue;
        }
        auto node = new (std::nothrow) QVCardData(contents.card_id);
        if (node == nullptr) {
            // The ring has no owner yet when the node cannot be made, so it is deleted here.
            QVRingListDeleteAll(ring);
            continue;
        }
        node->SetParagraphs(ring);
        field->SetCardData(contents.card_id, node);
    }
    return field;
}

QVControl* QVHcBuilder::BuildButton(QVHcPart& part, QVObject* owner) {
    auto source = static_cast<QVControl*>(QVTemplateGet(kQVTemplateButton));
    QVControl* control = source != nullptr ? source->Clone(owner) : nullptr;
    auto button = dynamic_cast<QVButton*>(control);
    if (button == nullptr) {
        delete control;
        return nullptr;
    }
    (void)SetName(button, part.name);
    SetAltId(button, part.part_id);
    button->SetId(NextId());
    button->SetRect(RectOf(part));
    (void)SetScript(button, part.script);
    // Clears the template's style, look and hilite flags, since the steps below mainly add flags.
    // Nothing that sets one of these may be moved above this call.
    button->SetFlags(
        false, uint32_t(kQVButtonFlagStyle) | kQVObjectFlagShowBorder | kQVObjectFlagOpaque |
                   kQVObjectFlagShadow | kQVObjectFlagTextAlign | kQVObjectFlagTraversalOn |
                   kQVButtonFlagAutoHilite | kQVButtonFlagSharedHilite | kQVButtonFlagShowIcon |
                   kQVButtonFlagShowName | kQVButtonFlagArmFill | kQVButtonFlagArmBorder |
                   kQVButtonFlagHiliteFill | kQVButtonFlagHiliteBorder);
    // The low byte of the flags word. Its low four bits are the family, so 0x23 means family 3
    // with the auto hilite bit 0x20 on.
    uint8_t second = uint8_t(part.flags);
    uint16_t family = second & 0x0F;
    button->SetFamily(family);
    ApplyFlagRules(button, part.flags, kButtonFlagRules);
    // The bit is stored the other way round: when it is clear, the hilite is shared between cards.
    if ((second & 0x10) == 0) button->SetFlags(true, kQVButtonFlagSharedHilite);
    // A button in a family hilites by itself even without bit 0x20.
    if ((second & 0x20) != 0 || family != 0) button->SetFlags(true, kQVButtonFlagAutoHilite);
    // Read back only after the flag has been settled above, because it decides what the contents
    // records mean and where the hilite state is stored.
    bool shared = (button->GetFlags() & kQVButtonFlagSharedHilite) != 0;
    for (const QVHcContents& contents : part.contents) {
        // When the hilite is shared, or the record belongs to no card, the contents are the
        // button's text. If there are several such records, the last one stays.
        if (shared || contents.card_id == 0) {
            QVAutoStringRef text;
            if (MakeString(contents.text, text.Out())) button->SetMenuText(text.Get());
            continue;
        }
        auto node = new (std::nothrow) QVCardData(contents.card_id);
        if (node == nullptr) continue;
        // For a hilite that is not shared, the contents hold the state for one card: text that
        // begins with "1" means hilited.
        node->SetState(!contents.text.empty() && contents.text[0] == '1');
        button->SetCardData(contents.card_id, node);
    }
    const ButtonStyle* style = nullptr;
    for (const ButtonStyle& row : kButtonStyles)
        if (row.hc_style == part.style) style = &row;
    // The style bits alone: the style property's looks would bring their own flags.
    if (style != nullptr) button->SetFlags(true, style->bits | style->flags);
    bool keeps_align_and_icon = style == nullptr || style->keeps_align_and_icon;
    if (part.style == kDefaultStyle) button->SetDefault(true);
    if (part.style == kPopupStyle) {
        button->SetMenuMode(9);
        (void)button->SetMenuHistory(uint16_t(part.icon));
        button->SetLabelWidth(part.title_width);
        (void)button->UpdateLabelFromHistory();
    }
    if (keeps_align_and_icon) button->SetFlags(true, AlignmentBits(part.text_align));
    // Zero stands for no icon, either because the style takes none or because the mapping gave
    // zero.
    uint32_t icon = keeps_align_and_icon ? import_.MapIconId(part.icon) : 0;
    if (icon != 0) {
        button->SetIcon(kQVButtonIconIcon, icon);
        button->SetFlags(true, kQVButtonFlagShowIcon);
        (void)SetFont(button, "textfont", 9, 85);
        SetTextHeight(button, 12);
    } else {
        // The line height is four thirds of the text size in whole numbers: 12 gives 16 and 10
        // gives 13.
        SetTextHeight(button, uint16_t(part.text_size * 4 / 3));
        (void)SetPartFont(button, part);
    }
    SetOutline(button, part);
    // A shared hilite is stored once, under card id 0, from bit 0x40. One that is not shared was
    // stored card by card in the loop above.
    if (shared) {
        auto node = new (std::nothrow) QVCardData(0);
        if (node != nullptr) {
            node->SetState((second & 0x40) != 0);
            button->SetCardData(0, node);
        }
    }
    return button;
}

// Decodes a card bitmap, a cursor or an icon and puts it in an image cloned from the template.
// Null means that nothing was made. The caller has to append the image, and must set
// picture.visible beforehand.
QVControl* QVHcBuilder::BuildPicture(QVHcPicture& picture, bool is_bmap, bool is_cursor,
                                     QVObject* owner) {
    QVHcBitmap bitmap;
    QVAutoNameRef name;
    if (!MakeName(picture.name, name.Out())) return nullptr;
    bool parsed = is_bmap ? bitmap.ParseBmap(picture.bytes.data(), uint32_t(picture.bytes.size()),
                                             import_.version, state_, &sink_)
                  : is_cursor ? bitmap.ParseCursor(picture.id, name.Get(), picture.bytes.data(),
                                                   uint32_t(picture.bytes.size()), state_)
                              : bitmap.ParseIcon(picture.id, name.Get(), picture.bytes.data(),
                                                 uint32_t(picture.bytes.size()), state_);
    // Emptied whether or not the decoding worked. Empty bytes mark the picture as used, so
    // FindBitmap and the last bitmap pass in Build leave it alone and a damaged one is not tried
    // again.
    picture.bytes.clear();
    if (!parsed) return nullptr;
    bitmap.visible = picture.visible ? 1 : 0;
    QVHcImageContent content;
    if (!bitmap.BuildImage(false, content)) return nullptr;
    auto source = static_cast<QVControl*>(QVTemplateGet(kQVTemplateImage));
    QVControl* control = source != nullptr ? source->Clone(owner) : nullptr;
    auto image = dynamic_cast<QVImage*>(control);
    if (image == nullptr) {
        delete control;
        return nullptr;
    }
    image->SetId(content.id);
    image->SetName(content.name);
    image->SetRect(content.rectangle);
    image->SetFlags(content.visible, kQVObjectFlagVisible);
    image->SetHotSpot(content.x_hot, content.y_hot);
    if (!image->SetCompressedBitmap(content.record)) {
        // The image has not been appended anywhere yet, so it must be deleted here.
        delete image;
        return nullptr;
    }
    return image;
}

// Each contents record goes to its part: a card part among the card's fields then buttons, a
// background part among the background's; the others are dropped.
void QVHcBuilder::HandOutContents(std::vector<QVHcContents>& contents, QVHcCard* card_parts,
                                  QVHcCard* background_parts) {
    for (QVHcContents& record : contents) {
        QVHcCard* owner = record.card_part ? card_parts : background_parts;
        // Happens for card parts when a background's own contents are handed out, and for
        // background parts when the card's background is not found.
        if (owner == nullptr) continue;
        QVHcPart* found = nullptr;
        // Fields are searched before buttons, so if a field and a button share a number the field
        // gets the text.
        for (uint8_t type : {kQVHcPartField, kQVHcPartButton}) {
            for (QVHcPart& part : owner->parts)
                if (part.type == type && part.part_id == record.part_number) {
                    found = &part;
                    break;
                }
            if (found != nullptr) break;
        }
        if (found != nullptr) found->contents.push_back(std::move(record));
    }
    // Every record has been moved or dropped by now, so the list is emptied.
    contents.clear();
}

// Works in two ways. With a card, the stack keeps the control and the card shows it. Without one,
// the owner must be a group, as the cast below is not checked, and the control goes into that
// group.
void QVHcBuilder::BuildParts(QVHcCard& record, QVObject* owner, QVCard* card) {
    for (QVHcPart& part : record.parts) {
        QVControl* control = nullptr;
        if (part.type == kQVHcPartField)
            control = BuildField(part, owner);
        else if (part.type == kQVHcPartButton)
            control = BuildButton(part, owner);
        // Parts of an unknown type and parts that could not be built are left out, and the rest go
        // on.
        if (control == nullptr) continue;
        if (card != nullptr) {
            stack_->AppendControl(control);
            Show(card, control);
        } else {
            static_cast<QVGroup*>(owner)->AppendControl(control);
        }
    }
}

// Builds one card and appends to it in a fixed order: its background group, its picture, then its
// parts. The groups must exist already and the contents must have been handed out, or the card
// would lack its background and its texts.
QVCard* QVHcBuilder::BuildCard(QVHcCard& record) {
    auto source = static_cast<QVCard*>(QVTemplateGet(kQVTemplateCard));
    QVCard* card = source != nullptr ? source->Clone(false, false, stack_) : nullptr;
    if (card == nullptr) return nullptr;
    card->SetId(record.id);
    (void)SetName(card, record.name);
    (void)SetScript(card, record.script);
    card->SetCantDelete((record.flags & kQVHcCardCantDelete) != 0);
    card->SetDontSearch((record.flags & kQVHcCardDontSearch) != 0);
    for (QVControl* group : groups_)
        if (group->GetId() == record.background_id) Show(card, group);
    if (record.bitmap_id != 0)
        if (QVHcPicture* bitmap = FindBitmap(record.bitmap_id)) {
            // Must be set before BuildPicture, which copies it into the image.
            bitmap->visible = (record.flags & kQVHcCardPictureHidden) == 0;
            if (QVControl* image = BuildPicture(*bitmap, true, false, stack_)) {
                stack_->AppendControl(image);
                Show(card, image);
            }
        }
    BuildParts(record, stack_, card);
    return card;
}

QVControl* QVHcBuilder::BuildBackground(QVHcCard& record) {
    auto source = static_cast<QVControl*>(QVTemplateGet(kQVTemplateGroup));
    QVControl* control = source != nullptr ? source->Clone(stack_) : nullptr;
    auto group = dynamic_cast<QVGroup*>(control);
    if (group == nullptr) {
        delete control;
        return nullptr;
    }
    // These two flags make the group act as a shared background for the cards that show it.
    group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
    group->SetFlags(true, kQVObjectFlagSharedBehavior);
    group->SetId(record.id);
    (void)SetName(group, record.name);
    (void)SetScript(group, record.script);
    if (record.flags & kQVHcCardDontSearch) group->SetFlags(true, 0x20000);
    if (record.flags & kQVHcCardCantDelete) group->SetFlags(true, kQVGroupFlagCantDelete);
    if (record.bitmap_id != 0)
        if (QVHcPicture* bitmap = FindBitmap(record.bitmap_id)) {
            bitmap->visible = (record.flags & kQVHcCardPictureHidden) == 0;
            if (QVControl* image = BuildPicture(*bitmap, true, false, group))
                group->AppendControl(image);
        }
    // A background's own contents have card id 0. They must reach the parts before BuildParts
    // reads them. The texts that cards keep for these parts were added earlier, in Build.
    HandOutContents(record.contents, nullptr, &record);
    BuildParts(record, group, nullptr);
    // The group covers the whole card, whatever room its parts take up.
    group->SetRect(QVRectangle{0, 0, import_.card_width, import_.card_height});
    return group;
}

bool QVHcBuilder::BuildPictureGroup(std::vector<QVHcPicture>& pictures, bool cursors,
                                    const char* name) {
    // No pictures means no group, and that is not a failure.
    if (pictures.empty()) return true;
    auto source = static_cast<QVControl*>(QVTemplateGet(kQVTemplateGroup));
    QVControl* control = source != nullptr ? source->Clone(stack_) : nullptr;
    auto group = dynamic_cast<QVGroup*>(control);
    if (group == nullptr) {
        delete control;
        return false;
    }
    group->SetFlags(false, kQVObjectFlagNoBackgroundBehavior);
    group->SetFlags(true, kQVObjectFlagSharedBehavior);
    group->SetId(NextId());
    (void)SetName(group, name);
    // The group is appended before its pictures are built, so it stays in the stack even if some
    // or all of them fail.
    stack_->AppendControl(group);
    for (QVHcPicture& picture : pictures)
        if (QVControl* image = BuildPicture(picture, false, cursors, group))
            group->AppendControl(image);
    return true;
}

QVStack* QVHcBuilder::Build() {
    auto source = dynamic_cast<QVStack*>(QVTemplateGet(kQVTemplateStack));
    if (source == nullptr || !QVStackCreateCopy(*source, stack_)) return nullptr;
    // Kept in a local for short; the other methods use the member, so the copy must be made before
    // any of them is called.
    QVStack* stack = stack_;
    stack->SetFlags(true,
                    kQVStackFlagDynamicPaths | kQVStackFlagHCAddressing | kQVStackFlagHCStack);
    // Only the last part of a name with slashes is used: "a/b/Home" gives "Home".
    size_t slash = import_.stack_name.rfind('/');
    (void)SetName(stack, slash == std::string::npos ? import_.stack_name
                                                    : import_.stack_name.substr(slash + 1));
    (void)SetScript(stack, import_.stack_script);
    stack->SetRect(QVRectangle{0, 0, import_.card_width, import_.card_height});
    (void)SetFont(stack, "helvetica", 12, 85);
    SetTextHeight(stack, 16);
    // The cards' texts go to their parts first, the backgrounds' parts among them; then the
    // backgrounds are built, so that each card can show its own.
    for (QVHcCard& record : import_.cards)
        if (std::find(import_.card_ids.begin(), import_.card_ids.end(), record.id) !=
            import_.card_ids.end())
            HandOutContents(record.contents, &record, FindBackgroundRecord(record.background_id));
    for (QVHcCard& record : import_.backgrounds)
        if (QVControl* group = BuildBackground(record)) {
            stack->AppendControl(group);
            groups_.push_back(group);
        }
    // Follows the page order, not the order of the card blocks. An id with no card record is
    // passed over.
    for (size_t i = 0; i < import_.card_ids.size(); ++i)
        for (QVHcCard& record : import_.cards) {
            if (record.id != import_.card_ids[i] || record.id == 0) continue;
            QVCard* card = BuildCard(record);
            // Marks the record as used, even if the card could not be built. An id that the list
            // holds twice therefore does not give the same card twice.
            record.id = 0;
            if (card == nullptr) break;
            card->SetMark(import_.card_marks[i] != 0);
            stack->AppendCard(card);
            break;
        }
    // Bitmaps that no card or background took still have their bytes. They are kept in the stack
    // without being shown on a card.
    for (QVHcPicture& bitmap : import_.bitmaps)
        if (!bitmap.bytes.empty())
            if (QVControl* image = BuildPicture(bitmap, true, false, stack))
                stack->AppendControl(image);
    // The state belongs to the caller and has also been through the bitmap decoding above, so the
    // icon and cursor positions are set to zero before the two groups are built.
    state_.icon_x = state_.icon_y = state_.cursor_x = state_.cursor_y = 0;
    (void)BuildPictureGroup(import_.icons, false, "HC Icons");
    (void)BuildPictureGroup(import_.cursors, true, "HC cursors");
    for (QVHcSound& sound : import_.sounds) {
        auto clip = new (std::nothrow) QVAudioClip;
        if (clip == nullptr) continue;
        // A sound whose name or samples are refused is dropped alone; the import goes on with the
        // next one.
        if (!SetName(clip, sound.name) ||
            !clip->SetSamples(sound.samples.data(), uint32_t(sound.samples.size()), 0, 1, 1,
                              sound.rate)) {
            delete clip;
            continue;
        }
        clip->SetOwner(stack);
        stack->AppendClip(clip);
    }
    // Read last, because every NextId call on the way has raised it.
    stack->SetId(import_.highest_id);
    return stack;
}

// The result is null when the stack template is missing or cannot be copied. The import is used up
// by the call, and the bitmap state is changed.
QVStack* QVHcBuildStack(QVHcImport& import, QVHcBitmapState& state) {
    QVHcBuilder builder(import, state);
    return builder.Build();
}
