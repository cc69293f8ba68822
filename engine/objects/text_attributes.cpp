// An object's text attributes as its text inherits them, the fonts they resolve to, and the
// setters of the text properties.
#include "engine/objects/dispatcher.h"
#include "engine/objects/font.h"
#include "engine/objects/font_table.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/redraw.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/text_style.h"
#include "engine/platform/fonts.h"
#include "engine/platform/theme.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/property_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Longer chains than this have met a loop of owners.
constexpr uint32_t kMaximumChain = 64;

// An error already in the context is kept; the plain error status is only for a failure that has
// not reported one itself.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// Null while no default stack is set, which ends the walk in GetEffectiveTextAttributes.
QVObject* DefaultStack() {
    return gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
}

// The native theme's font for the object: its face at its size, plain.
bool ThemeFont(const QVObject* object, QVNameRef& r_name, uint16_t& r_size) {
    QVAutoStringRef face;
    uint16_t size = 0;
    if (!QVWindowsGetThemeFont(object->GetThemeControlType(), object->GetThemeControlPart(),
                               object->GetThemeState(), 0, face.Out(), size))
        return false;
    // The size is handed out only once the name exists, so a failure leaves r_size untouched.
    return QVNameCreate(face, r_name) && (r_size = size, true);
}

// A new reference to the shared record of the request, none when memory runs out.
QVFont* CreateFont(QVNameRef name, uint16_t size, uint32_t flags) {
    QVFont* font = nullptr;
    return QVFontCreate(name, flags, size, font) ? font : nullptr;
}

// The flags are 0 because a theme supplies a face and a size but no style. The caller owns the
// returned reference and gets null when the theme has no font for the object.
QVFont* ThemeFontRecord(const QVObject* object) {
    QVAutoNameRef name;
    uint16_t size = 0;
    if (!ThemeFont(object, name.Out(), size)) return nullptr;
    return CreateFont(name, size, 0);
}

}  // namespace

// ---- Effective attributes -----------------------------------------------------------------

uint8_t QVObject::GetEffectiveTextAttributes(QVNameRef& r_name, uint16_t& r_size,
                                             uint16_t& r_style) const {
    // The bits of the attributes found on the chain. Defaults and theme values never set a bit, so
    // the returned mask tells the caller what was really set on some object.
    uint8_t found = 0;
    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    // The object, its live owners and, at the end of a chain without an owner, the default
    // stack; none twice, so a default stack without an owner does not ask itself.
    const QVObject* visited[kMaximumChain];
    uint32_t count = 0;
    // The walk ends early once font, size and style are all found; otherwise it ends at the
    // dispatcher, at a repeated object or at the length limit.
    for (const QVObject* at = this; at != nullptr && found != kQVObjectTextOwnAny;) {
        bool again = false;
        for (uint32_t i = 0; i < count; ++i)
            again = again || visited[i] == at;
        if (again || count == kMaximumChain) break;
        visited[count++] = at;
        const QVObjectTextAttributes* own = at->text_attributes_;
        // Only attributes that no nearer object has supplied are looked at, so the closest setting
        // wins. With a size on a button and a size and font on its card, the card gives only the
        // font.
        uint8_t bits = uint8_t(at->text_bits_ & ~found & kQVObjectTextOwnAny);
        if (own != nullptr) {
            // A font bit without a name does not count as found, so the search goes on to the
            // owners.
            if ((bits & kQVObjectTextOwnFont) != 0 && own->font_name != nullptr)
                name = own->font_name, found |= kQVObjectTextOwnFont;
            if ((bits & kQVObjectTextOwnSize) != 0)
                size = own->text_size, found |= kQVObjectTextOwnSize;
            if ((bits & kQVObjectTextOwnStyle) != 0)
                style = own->text_style, found |= kQVObjectTextOwnStyle;
        }
        // The dispatcher is the last to be asked; going on from it would bring in the default
        // stack.
        if (at == gQVDispatcher) break;
        const QVObject* owner = at->GetOwner();
        at = owner != nullptr ? owner : DefaultStack();
    }
    r_name = name != nullptr ? name : QVFontTableDefaultName();
    r_size = size != 0 ? size : kQVFontTableDefaultSize;
    r_style = style != 0 ? style : kQVFontTableDefaultStyle;
    if (found != kQVObjectTextOwnAny && QVThemeIsActive()) {
        // Only a theme that draws controls gives them its font; the returned name is the
        // dispatcher's font list's, which outlives the call.
        QVAutoNameRef theme_name;
        uint16_t theme_size = 0;
        QVDispatcher* dispatcher = QVDispatcherGet();
        // The theme is asked about this object, not about the owner where the walk ended, since
        // the font depends on the control's own type, part and state.
        if (dispatcher != nullptr && ThemeFont(this, theme_name.Out(), theme_size)) {
            QVNameRef listed = nullptr;
            uint16_t listed_size = 0, listed_style = 0;
            bool printer = false;
            QVPlatformFont* font =
                dispatcher->FindFont(theme_name, theme_size, kQVTextStylePlain, false);
            if (QVFontListDescribe(dispatcher->GetFonts(), font, listed, listed_size, listed_style,
                                   printer)) {
                // The theme fills only what the chain left open, and never the style, which stays
                // the default or the inherited one.
                if ((found & kQVObjectTextOwnFont) == 0) r_name = listed;
                if ((found & kQVObjectTextOwnSize) == 0) r_size = listed_size;
            }
        }
    }
    return found;
}

// An own height wins; otherwise the height is four thirds of the effective size, rounded down:
// size 12 gives 16 and size 14 gives 18. Only the size is inherited, an owner's own height is not
// consulted.
uint16_t QVObject::GetEffectiveTextHeight() const {
    if (text_height_ != 0) return text_height_;
    QVNameRef name;
    uint16_t size, style;
    GetEffectiveTextAttributes(name, size, style);
    return uint16_t(uint32_t(size) * 4 / 3);
}

// The style of the nearest object that has one, plain if there is none. Unlike
// GetEffectiveTextAttributes this follows owners only, without the default stack, and a step count
// instead of a visited list ends a loop of owners.
uint16_t QVObject::GetEffectiveTextStyle() const {
    uint32_t steps = kMaximumChain;
    for (const QVObject* at = this; at != nullptr && steps-- > 0; at = at->GetOwner())
        if ((at->text_bits_ & kQVObjectTextOwnStyle) != 0 && at->text_attributes_ != nullptr)
            return at->text_attributes_->text_style;
    return kQVTextStylePlain;
}

// Writes the attributes named in the mask and leaves the others alone; a mask of 0 drops them all,
// together with the record and its font name. False means that memory ran out.
bool QVObject::UpdateTextAttributes(uint8_t mask, QVNameRef name, uint16_t size, uint16_t style) {
    if (mask == 0) {
        if (text_attributes_ != nullptr) {
            if (text_attributes_->font_name != nullptr) QVValueRelease(text_attributes_->font_name);
            delete text_attributes_;
            text_attributes_ = nullptr;
        }
        text_bits_ &= uint8_t(~kQVObjectTextOwnAny);
        return true;
    }
    // A new record is zeroed and its bits are still clear, so making it changes nothing in what
    // the object inherits.
    if (text_attributes_ == nullptr) {
        text_attributes_ = new (std::nothrow) QVObjectTextAttributes{nullptr, 0, 0};
        if (text_attributes_ == nullptr) return false;
    }
    if ((mask & kQVObjectTextOwnFont) != 0) {
        // An empty name counts as no name, which is how setting the font to empty makes the object
        // inherit again.
        bool has = name != nullptr && !QVNameIsEmpty(name);
        if (!SetTextFontName(has ? name : nullptr)) return false;
    }
    auto own = [&](uint8_t bit, bool on) {
        text_bits_ = uint8_t(on ? text_bits_ | bit : text_bits_ & ~bit);
    };
    if ((mask & kQVObjectTextOwnSize) != 0) {
        text_attributes_->text_size = size;
        // Zero means not set: the bit is cleared and the size comes from the owners again. The
        // style below follows the same rule.
        own(kQVObjectTextOwnSize, size != 0);
    }
    if ((mask & kQVObjectTextOwnStyle) != 0) {
        text_attributes_->text_style = style;
        own(kQVObjectTextOwnStyle, style != 0);
    }
    return true;
}

// ---- Fonts ----------------------------------------------------------------------------------

bool QVObject::SharesOwnerFont() const {
    // An object can use its owner's font record only if nothing of its own could make the font
    // differ: no text attribute, no theme set on it, and the legacy theme in effect.
    return (text_bits_ & kQVObjectTextOwnAny) == 0 && theme_ == 0 &&
           GetEffectiveTheme() == kQVThemeLegacy;
}

// Returns whether the caller has to lay out and draw again; force makes the answer true even when
// the font stayed the same.
bool QVObject::RecomputeFonts(QVFont* owner_font, bool force) {
    if (owner_font == nullptr || !SharesOwnerFont() || UsesPrinterFonts()) {
        QVFont* old = font_;
        // EnsureFont passes over an object that already has a font, so the field must be empty
        // first. The old reference is kept until after the comparison; released earlier, its
        // address could be reused by the new record and look unchanged.
        font_ = nullptr;
        EnsureFont(false);
        bool changed = font_ != old;
        QVFontRelease(old);
        return changed || force;
    }
    if (owner_font == font_) return force;
    QVFontRelease(font_);
    font_ = QVFontRetain(owner_font);
    return true;
}

// Climbs to the first object on the owner chain without a font and resolves that one, asking its
// owner first. While nested is true no theme font is made and false is returned in its place.
bool QVObject::EnsureFont(bool nested) {
    QVObject* at = this;
    while (at->font_ != nullptr) {
        // A font that the object resolves for itself does not depend on the owners, so there is
        // nothing left to do above it.
        if (!at->SharesOwnerFont() || at->UsesPrinterFonts()) return true;
        at = at->GetOwner();
        if (at == nullptr) return false;
        nested = true;
    }
    if (at->GetType() == kQVObjectKindImage) return false;
    QVObject* owner = at->GetOwner();
    // Noted before the owner is resolved, because afterwards a font lent for this call looks the
    // same as one the owner already had.
    bool owner_had_none = owner != nullptr && owner->font_ == nullptr;
    bool resolved = false;
    if (owner != nullptr) resolved = owner->EnsureFont(nested);
    if (!at->SharesOwnerFont() || at->UsesPrinterFonts()) {
        resolved = true;
        QVNameRef name;
        uint16_t size, style;
        at->GetEffectiveTextAttributes(name, size, style);
        uint32_t flags = QVFontFlagsFromTextStyle(style);
        // Printer fonts carry on downwards: an owner with a printer font makes the object's own
        // font one too.
        if ((owner != nullptr && QVFontIsPrinterFont(owner->font_)) || at->UsesPrinterFonts())
            flags |= kQVFontFlagPrinter;
        // This name is no real face but asks for the theme's font, whatever size and style were
        // found.
        if (QVStringIsEqualToCString(QVNameGetString(name), "(Default)",
                                     kQVStringCompareCaseless)) {
            if (nested)
                resolved = false;
            else
                at->font_ = ThemeFontRecord(at);
        } else {
            at->font_ = CreateFont(name, size, flags);
        }
    } else if (owner != nullptr && resolved) {
        // The object takes its own reference, so the record survives the release of the owner's
        // below.
        at->font_ = QVFontRetain(owner->font_);
    } else if (!nested) {
        at->font_ = ThemeFontRecord(at);
    } else {
        resolved = false;
    }
    // The owner was resolved only to answer this call and goes back to having no font.
    if (owner_had_none) owner->ReleaseFont();
    return resolved;
}

void QVObject::ReleaseFont() {
    QVFontRelease(font_);
    font_ = nullptr;
}

// The rectangle is relative to the baseline at 0, so its top is negative. Fractions are cut:
// ascent 11.5 and descent 3.25 give a top of -11 and a height of 14. An object without a font gets
// one just for the measurement.
QVRectangle32 QVObject::MeasureText(QVStringRef text) {
    bool temporary = font_ == nullptr;
    if (temporary) EnsureFont(false);
    float ascent = QVFontGetAscent(font_), descent = QVFontGetDescent(font_);
    uint32_t width = QVFontMeasureText(font_, text, QVStackDeviceTransform(QVRedrawStackOf(this)));
    if (temporary) ReleaseFont();
    return QVRectangle32{0, -int32_t(ascent), int32_t(width), int32_t(ascent + descent)};
}

// ---- The setters of the text properties ---------------------------------------------------

namespace {

// A stack with an owner that has no resolved font gets one for the length of a setter.
class TemporaryFonts {
public:
    // To be declared before the setter changes anything. Only a font that this constructor
    // obtained is released at the end; one that was already in use stays.
    explicit TemporaryFonts(QVObject& object) : object_(object) {
        active_ = object.GetType() == kQVObjectKindStack && object.GetOwner() != nullptr &&
                  (object.GetOpenCount() == 0 || object.GetFont() == nullptr) &&
                  object.EnsureFont(false);
    }
    ~TemporaryFonts() {
        if (active_) object_.ReleaseFont();
    }
    // A copy would release the same font a second time.
    TemporaryFonts(const TemporaryFonts&) = delete;
    TemporaryFonts& operator=(const TemporaryFonts&) = delete;

private:
    QVObject& object_;
    bool active_;
};

// Called after an attribute has changed. Objects that are not open are skipped, except stacks with
// an owner, and layout and drawing are repeated only if the font really changed.
void ResolveFontsAgain(QVObject& object) {
    QVObject* owner = object.GetOwner();
    bool resolves =
        (object.GetType() == kQVObjectKindStack && owner != nullptr) || object.GetOpenCount() != 0;
    if (!resolves) return;
    if (object.RecomputeFonts(owner != nullptr ? owner->GetFont() : nullptr, false)) {
        object.Recompute();
        object.RedrawAllIfControl();
    }
}

}  // namespace

// Null or 0 removes the own height, and GetEffectiveTextHeight derives it from the size again. The
// font does not depend on the height, so no fonts are resolved.
void QVObject::SetTextHeight(QVExecContext&, const uint16_t* value) {
    TemporaryFonts fonts(*this);
    text_height_ = value != nullptr ? *value : 0;
    Recompute();
    RedrawAllIfControl();
}

void QVObject::SetTextFont(QVExecContext& context, const QVStringRef* value) {
    TemporaryFonts fonts(*this);
    QVStringRef text = value != nullptr ? *value : kQVEmptyString;
    uint32_t comma = 0;
    uint32_t length = QVStringGetLength(text);
    // Only the part before the first comma is the face: "Face,extra" gives comma 4 and the name
    // "Face". Without a comma the whole text is used.
    if (!QVStringFirstIndexOfChar(text, ',', 0, kQVStringCompareExact, comma)) comma = length;
    QVAutoStringRef face;
    QVAutoNameRef name;
    if (!QVStringCopySubstring(text, QVRange{0, comma}, face.Out()) ||
        !QVNameCreate(face, name.Out()) || !UpdateTextAttributes(kQVObjectTextOwnFont, name, 0, 0))
        return Fail(context);
    ResolveFontsAgain(*this);
}

void QVObject::SetTextSize(QVExecContext& context, const uint16_t* value) {
    TemporaryFonts fonts(*this);
    if (!UpdateTextAttributes(kQVObjectTextOwnSize, nullptr, value != nullptr ? *value : 0, 0))
        return Fail(context);
    // A height set earlier belonged to the old size; clearing it lets the height follow the new
    // one.
    text_height_ = 0;
    ResolveFontsAgain(*this);
}

// A value of 0 gives up the own style, so that the object inherits one again; this differs from
// setting it to plain.
void QVObject::SetTextStyle(QVExecContext& context, uint16_t value) {
    TemporaryFonts fonts(*this);
    if (!UpdateTextAttributes(kQVObjectTextOwnStyle, nullptr, 0, value)) return Fail(context);
    ResolveFontsAgain(*this);
}
