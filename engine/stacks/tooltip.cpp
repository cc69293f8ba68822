// The tool-tip stack: its text, the target and position the mouse gives it, and showing,
// sizing, hiding and drawing the tip.
#include "engine/stacks/tooltip.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/exec/rectangles.h"
#include "engine/images/context.h"
#include "engine/objects/card.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/platform/fonts.h"
#include "engine/platform/theme.h"
#include "engine/script/colors.h"
#include "engine/script/object_handle.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

QVObjectHandle* gTooltip = nullptr;

constexpr uint32_t kModePalette = 4;
constexpr uint32_t kModeTooltip = 14;
constexpr uint32_t kThemeTooltip = 20;
constexpr uint32_t kThemeBackColor = 3;
constexpr uint16_t kAnchorSize = 16;
constexpr uint16_t kTextInset = 4;
constexpr uint16_t kLineGap = 3;

// A plain font of the name and size, released at the end of the scope.
struct PlainFont {
    PlainFont(QVNameRef name, uint16_t size) {
        if (name != nullptr && !QVFontCreate(name, 0, size, font)) font = nullptr;
    }
    ~PlainFont() { QVFontRelease(font); }
    PlainFont(const PlainFont&) = delete;
    PlainFont& operator=(const PlainFont&) = delete;
    QVFont* font = nullptr;
};

// The engine's fonts, plain at the tip's size.
class FontMeasurer final : public QVTooltipMeasurer {
public:
    bool Metrics(QVNameRef name, uint16_t size, float& r_ascent, float& r_descent) override {
        PlainFont plain(name, size);
        r_ascent = QVFontGetAscent(plain.font);
        r_descent = QVFontGetDescent(plain.font);
        return true;
    }
    float Measure(QVStringRef line, QVNameRef name, uint16_t size) override {
        PlainFont plain(name, size);
        return QVFontMeasureTextFloat(plain.font, line, QVGAffineTransform{1, 0, 0, 1, 0, 0});
    }
};

constinit FontMeasurer sFontMeasurer;

}  // namespace

QVTooltip::QVTooltip() : text_(QVValueRetain(kQVEmptyString)), measurer_(&sFontMeasurer) {
    // A constructor cannot fail: without memory the tool tip stays unnamed.
    (void)SetNameCString("Tool Tip");
    SetReceivesMessages(false);
    // It lives from engine open to engine close, never through a deletion pool.
    UnbindFromDeletionPool();
    if (QVCard* card = NewCardFromTemplate()) {
        card->SetReceivesMessages(false);
        card->UnbindFromDeletionPool();
        AppendCard(card);
    }
}

QVTooltip::~QVTooltip() {
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    QVObjectHandleClear(target_);
    QVFontRelease(font_);
    if (font_name_ != nullptr) QVValueRelease(font_name_);
    QVValueRelease(text_);
}

uint32_t QVTooltip::GetThemeControlType() const {
    uint32_t type = QVObject::GetThemeControlType();
    return type != 0 ? type : kThemeTooltip;
}

QVTooltipMeasurer* QVTooltip::SetMeasurer(QVTooltipMeasurer* measurer) {
    QVTooltipMeasurer* replaced = measurer_ != &sFontMeasurer ? measurer_ : nullptr;
    measurer_ = measurer != nullptr ? measurer : &sFontMeasurer;
    return replaced;
}

QVObject* QVTooltip::GetTarget() const {
    return target_ != nullptr ? target_->Get() : nullptr;
}

bool QVTooltip::IsUp() const {
    return open_count_ != 0 && (state_ & kQVStackStateClosing) == 0;
}

void QVTooltip::Queue(QVNameRef message, uint32_t delay) {
    if (gQVDisplay != nullptr && message != nullptr)
        // A message that cannot be queued is dropped.
        (void)gQVDisplay->ReplacePendingMessage(this, message, double(delay));
}

void QVTooltip::Timer(QVNameRef message, QVParameter*) {
    if (QVNameIsEqualTo(message, QVNAME("internal"), kQVStringCompareCaseless)) {
        Show();
    } else if (open_count_ != 0) {
        Close();
    }
}

void QVTooltip::SetText(QVStringRef text) {
    if (text == nullptr) text = kQVEmptyString;
    if (QVStringIsEqualTo(text, text_, kQVStringCompareExact)) return;
    if (QVStringIsEmpty(text)) return Hide();
    QVStringRef copy = nullptr;
    if (!QVStringCopy(text, copy)) return;
    QVValueRelease(text_);
    text_ = copy;
    shown_ = false;
    if (IsUp()) {
        Close();
        Show();
    } else if (gQVToolTipDelay != 0) {
        Queue(QVNAME("internal"), gQVToolTipDelay);
    }
}

void QVTooltip::SetPosition(int16_t x, int16_t y, QVObject* target) {
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    x_ = x;
    y_ = y;
    QVObjectHandleAssign(target_, target);
    if (QVStringIsEmpty(text_)) return;
    if (open_count_ != 0) {
        Queue(QVNAME("internal2"), gQVTooltipDisplayTime);
    } else if (!shown_ && gQVToolTipDelay != 0) {
        Queue(QVNAME("internal"), gQVToolTipDelay);
    }
}

template <typename F>
void QVTooltip::EachLine(F f) const {
    uint32_t length = QVStringGetLength(text_);
    uint32_t start = 0;
    while (start <= length) {
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text_, end) != '\n')
            end += 1;
        QVAutoStringRef line;
        if (!QVStringCopySubstring(text_, QVRange{start, end - start}, line.Out())) return;
        if (!f(line.Get())) return;
        start = end + 1;
    }
}

void QVTooltip::Show() {
    if (QVStringIsEmpty(text_)) return;
    QVObject* target = GetTarget();
    // The control went while its tip waited: nothing is left to show a tip for.
    if (target == nullptr) return Hide();
    if (!QVRectContainsPoint(target->GetRect(), {x_, y_})) return;
    QVObjectHandle* stack_handle = target->GetStackHandle();
    // The handle comes retained.
    QVScopeExit release_stack([&] {
        if (stack_handle != nullptr) stack_handle->Release();
    });
    QVObject* owner = stack_handle != nullptr ? stack_handle->Get() : nullptr;
    if (owner == nullptr || owner->GetType() != kQVObjectKindStack) return;
    auto stack = static_cast<QVStack*>(owner);
    bool focused = (stack->GetState() & kQVStackStateKeyFocus) != 0;
    if (stack->GetMode() != kModePalette && !focused) return;

    QVRectangle anchor = stack->StackToScreenRect({x_, y_, kAnchorSize, kAnchorSize});
    if (QVDispatcher* dispatcher = QVDispatcherGet()) SetOwner(dispatcher);
    SetMinimumSize(1, 1);

    // The theme's colour and font for tips, else the engine's.
    QVAutoStringRef colour;
    QVColor back = {0xFFFF, 0xFFFF, 0xCFCF};
    if (theme_ != nullptr && QVWindowsGetThemeColor(kThemeTooltip, 0, 0, kThemeBackColor, back))
        back_color_ = back;
    else if (gQVTooltipColor.Copy(colour.Out()) && QVDisplayParseColor(colour, back))
        back_color_ = back;
    QVAutoStringRef font_text;
    QVAutoNameRef font;
    uint16_t theme_size = 0;
    bool themed_font = theme_ != nullptr &&
                       QVWindowsGetThemeFont(kThemeTooltip, 0, 0, 0, font_text.Out(), theme_size);
    if ((themed_font || gQVTooltipFont.Copy(font_text.Out())) &&
        QVNameCreate(font_text, font.Out())) {
        if (font_name_ != nullptr) QVValueRelease(font_name_);
        font_name_ = font.Take();
    }
    font_size_ = themed_font ? theme_size : uint16_t(gQVTooltipFontSize);
    QVFont* record = nullptr;
    if (font_name_ != nullptr && QVFontCreate(font_name_, 0, font_size_, record)) {
        QVFontRelease(font_);
        font_ = record;
    }

    float ascent = 0, descent = 0;
    if (!measurer_->Metrics(font_name_, font_size_, ascent, descent)) return;
    line_height_ = uint16_t(std::clamp(std::trunc(ascent + descent), 0.0f, 4096.0f));
    uint32_t width = 0, height = theme_ != nullptr ? theme_->GetTooltipExtraHeight() : 0;
    EachLine([&](QVStringRef line) {
        float measured = measurer_->Measure(line, font_name_, font_size_);
        width = std::max<uint32_t>(width, uint32_t(std::clamp(measured, 0.0f, 60000.0f)) + 8);
        height += line_height_ + kLineGap;
        return true;
    });
    rect_.width = uint16_t(std::min<uint32_t>(width, 65535));
    rect_.height = uint16_t(std::min<uint32_t>(height, 65535));
    // The tip sends no open messages a script could fail; it shows or it does not.
    (void)OpenInMode(anchor, kModeTooltip, nullptr, 0, 0);
    shown_ = true;
    // An unshaped window is still a tip.
    if (theme_ != nullptr && GetWindow() != nullptr)
        (void)theme_->SetTooltipShape(GetWindow(), rect_);
}

void QVTooltip::Hide() {
    if (!QVStringIsEmpty(text_)) {
        shown_ = false;
        if (IsUp()) Close();
        if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    }
    QVValueRelease(text_);
    text_ = QVValueRetain(kQVEmptyString);
}

void QVTooltip::ForgetTarget(QVObject* target) {
    if (target != nullptr && GetTarget() == target) QVObjectHandleClear(target_);
}

void QVTooltip::Reset() {
    if (font_name_ != nullptr) QVValueRelease(font_name_);
    font_name_ = nullptr;
    QVFontRelease(font_);
    font_ = nullptr;
    if (gQVDisplay != nullptr) gQVDisplay->CancelPendingMessages(this, nullptr);
    if (open_count_ != 0) Close();
}

uint16_t QVTooltip::GetLineBaseline(uint32_t line) const {
    return uint16_t(line_height_ + line * (kLineGap + line_height_));
}

void QVTooltip::Render(QVContext* context, const QVRectangle&) {
    if (open_count_ == 0 || context == nullptr) return;
    QVRectangle whole = {0, 0, rect_.width, rect_.height};
    bool themed = theme_ != nullptr && theme_->DrawTooltipBackground(*context, whole);
    if (!themed) {
        context->SetForeground(back_color_);
        context->FillRect(whole);
    }
    if (!themed || !theme_->SetTooltipTextColor(*context))
        context->SetForeground(gQVDisplay != nullptr ? gQVDisplay->GetStandardColor(1)
                                                     : QVContext::GetBlackColor());
    uint32_t line = 0;
    EachLine([&](QVStringRef text) {
        DrawTextRun(*context, kTextInset, GetLineBaseline(line++), text, font_);
        return true;
    });
    if (themed) return;
    context->SetLineAttributes(1, 0, 0, 0);
    context->DrawRect(whole, true);
}

QVTooltip* QVTooltipGet() {
    return gTooltip != nullptr ? static_cast<QVTooltip*>(gTooltip->Get()) : nullptr;
}

bool QVTooltipCreate() {
    if (gTooltip != nullptr) return true;
    auto tooltip = new (std::nothrow) QVTooltip;
    if (tooltip == nullptr) return false;
    gTooltip = tooltip->GetHandle();
    if (gTooltip == nullptr) {
        delete tooltip;
        return false;
    }
    gTooltip->Retain();
    return true;
}

void QVTooltipDestroy() {
    if (gTooltip == nullptr) return;
    QVObject* tooltip = gTooltip->Get();
    gTooltip->Release();
    gTooltip = nullptr;
    if (tooltip == nullptr) return;
    if (QVDispatcher* dispatcher = QVDispatcherGet()) dispatcher->RemoveInternalStack(tooltip);
    delete tooltip;
}
