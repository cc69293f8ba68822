// Menus and styled replacing from scripts: a button's menu popped up, the hilited button of a
// family, the button whose menu is open, and replacing text inside a field's chunk.
#include "engine/controls/button.h"
#include "engine/controls/interface.h"
#include "engine/controls/menu_text.h"
#include "engine/controls/script_host.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/platform/window_input.h"
#include "engine/script/chunk.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/object_kinds.h"
#include "engine/stacks/stack.h"
#include "engine/text/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Replaces text inside a field's chunk, pops up a button's menu, and tells which button is hilited
// or has its menu open. The script host's methods pass straight to the free functions. Text
// results go out through r_text, and having no card or no open menu yields the empty string, not
// an error. The popup code sends releases that may run handlers, so it follows the button through
// a held handle.
constexpr uint32_t kTextProperty = 572;
constexpr uint32_t kNameProperty = 217;

// The field keeps the replaced text's styles for its replacement, or gives it the run's it joins.
constexpr uint32_t kReplacePreservingStyles = 2;
constexpr uint32_t kReplacePlain = 0;

constexpr uint16_t kMouseButtons = 16;

}  // namespace

void QVExecReplaceInField(QVExecContext& context, QVStringRef pattern, QVStringRef replacement,
                          const QVEditTextRange& range, bool preserve_styles) {
    QVObject* object = range.object;
    if (object == nullptr || object->GetType() != kQVObjectKindField) return;
    auto* field = static_cast<QVField*>(object);
    QVAutoStringRef text;
    if (!field->GetPropertyString(context, range.part_id, kTextProperty, false, text.Out())) return;
    uint32_t length = QVStringGetLength(text);
    // A range beyond the text is clamped: with length 5, 3 to 9 becomes 3 to 5, and 8 to 9 becomes
    // the empty 5 to 5.
    uint32_t start = range.start < length ? range.start : length;
    uint32_t finish = range.finish < length ? range.finish : length;
    if (finish < start) finish = start;
    // The matches come from the text as it was; each lands where the earlier replacements have
    // moved it.
    int64_t shift = 0;
    int64_t added = int64_t(QVStringGetLength(replacement));
    uint32_t mode = preserve_styles ? kReplacePreservingStyles : kReplacePlain;
    uint32_t at = start;
    while (at < finish) {
        QVRange found;
        if (!QVStringFind(text, QVRange{at, finish - at}, pattern, context.GetCompareOptions(),
                          found))
            break;
        uint32_t end = found.offset + found.length;
        // An empty match would never advance the search and would loop for ever; a match that
        // reaches past the range is not replaced.
        if (found.length == 0 || end > finish) break;
        // For aXbXc with X replaced by YYY, the match at 1 replaces 1 to 2 and makes shift 2, so
        // the match at 3 in the old text is replaced at 5 to 6.
        int64_t from = int64_t(found.offset) + shift;
        int64_t to = from + found.length;
        // The field takes signed 32-bit offsets, so replacing stops, with no error, at a match
        // that growth has pushed beyond them.
        if (from < 0 || to > 0x7FFFFFFF) break;
        if (!field->ReplaceText(range.part_id, int32_t(from), int32_t(to), replacement, mode)) {
            context.Throw(kQVExecErrorNoMemory);
            return;
        }
        shift += added - int64_t(found.length);
        // The search goes on behind the match in the old text, so a replacement that contains the
        // pattern is not itself replaced.
        at = end;
    }
}

void QVExecPopupButton(QVExecContext& context, QVObject* object, const QVPoint* at) {
    QVPoint ignored;
    if (gQVDisplay == nullptr || gQVDisplay->GetMouseStackAndLocation(ignored) == nullptr) {
        context.Throw(kQVExecErrorPopupNoMouseStack);
        return;
    }
    if (at != nullptr) gQVDisplay->SetMousePosition(*at);
    auto* button = static_cast<QVButton*>(object);
    QVHeldObjectHandle held(button->GetHandle());
    button->SetMenuMode(kQVMenuModePopup);
    // The handle is tested even when the menu is ready, since the button may be gone by then.
    if (!button->EnsureMenu(false) || !held.IsLive()) return;
    // No press may stay pending on the object that handled it while the menu takes the pointer.
    for (uint16_t i = 0; i < kMouseButtons; ++i) {
        // Bit i stands for button i + 1, so 0x0005 releases buttons 1 and 3. The target is looked
        // up anew for each, because a release may change it.
        if ((gQVButtonsDown & (1u << i)) == 0) continue;
        QVObject* target = gQVTarget.GetObject();
        if (target != nullptr) (void)target->MouseUp(uint16_t(i + 1), false);
        if (!held.IsLive()) return;
    }
    button->OpenMenu(true);
}

bool QVExecSelectedButton(QVExecContext& context, int32_t family, bool background,
                          const QVObjectRef* object, QVStringRef& r_text) {
    QVObject* card = nullptr;
    // No object means the default stack's current card, and a stack stands for its own current
    // card; an object of another type is an error.
    if (object == nullptr) {
        card = QVStackCurrentCard(QVInterfaceDefaultStack());
    } else if (object->object != nullptr && object->object->GetType() == kQVObjectKindCard) {
        card = object->object;
    } else if (object->object != nullptr && object->object->GetType() == kQVObjectKindStack) {
        card = QVStackCurrentCard(object->object);
    } else {
        context.Throw(kQVExecErrorSelectedButtonObject);
        return false;
    }
    // The family is cut to 16 bits below, so without this test 65536 would be taken for family 0.
    if (card == nullptr || family < 0 || family > 0xFFFF) {
        r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    if (static_cast<QVCard*>(card)->GetHilitedButtonName(uint16_t(family), background, r_text))
        return true;
    context.Throw(kQVExecErrorNoMemory);
    return false;
}

bool QVExecMenuButton(QVExecContext& context, QVStringRef& r_text) {
    QVButton* button = QVButtonGetCurrentMenuButton();
    if (button == nullptr) {
        r_text = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
        return true;
    }
    return button->GetPropertyString(context, 0, kNameProperty, false, r_text);
}

void QVEngineScriptHost::ReplaceInField(QVExecContext& context, QVStringRef pattern,
                                        QVStringRef replacement, const QVEditTextRange& range,
                                        bool preserve_styles) {
    QVExecReplaceInField(context, pattern, replacement, range, preserve_styles);
}

void QVEngineScriptHost::PopupButton(QVExecContext& context, QVObject* button, const QVPoint* at) {
    QVExecPopupButton(context, button, at);
}

bool QVEngineScriptHost::SelectedButton(QVExecContext& context, int32_t family, bool background,
                                        const QVObjectRef* object, QVStringRef& r_text) {
    return QVExecSelectedButton(context, family, background, object, r_text);
}
