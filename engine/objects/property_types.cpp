// The custom types and enumerations of the object properties.
#include "engine/objects/property_types.h"

#include <cstring>

#include "engine/objects/text_style.h"
#include "engine/script/number_scan.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/string.h"

namespace {

bool IsWord(QVStringRef text, const char* word) {
    return QVStringIsEqualToCString(text, word, kQVStringCompareCaseless);
}

// "true" or "false", as the foundation converts booleans.
bool ParseBoolean(QVStringRef text, bool& r_value) {
    return QVTypeConvertStringToBool(text, r_value);
}

void FreeNothing(QVExecContext&, void*) {}

bool ParseLayer(QVExecContext& context, QVStringRef text, void* r_value) {
    int32_t layer;
    if (IsWord(text, "top"))
        layer = kQVLayerTop;
    else if (IsWord(text, "bottom"))
        layer = 1;
    else if (!QVStringToInt32(text, layer)) {
        context.Throw(kQVExecErrorLayerValue);
        return false;
    }
    std::memcpy(r_value, &layer, sizeof layer);
    return true;
}

bool FormatLayer(QVExecContext&, const void* value, QVStringRef& r_text) {
    int32_t layer;
    std::memcpy(&layer, value, sizeof layer);
    return QVStringFormat(r_text, "%d", layer);
}

bool ParseTriState(QVExecContext& context, QVStringRef text, void* r_value) {
    int32_t state;
    bool flag;
    if (IsWord(text, "mixed"))
        state = 2;
    else if (ParseBoolean(text, flag))
        state = flag ? 1 : 0;
    else {
        context.Throw(kQVExecErrorTriStateValue);
        return false;
    }
    std::memcpy(r_value, &state, sizeof state);
    return true;
}

bool FormatTriState(QVExecContext&, const void* value, QVStringRef& r_text) {
    int32_t state;
    std::memcpy(&state, value, sizeof state);
    return QVStringCreateWithCString(state == 2 ? "mixed" : state != 0 ? "true" : "false", r_text);
}

bool ParseTextStyle(QVExecContext& context, QVStringRef text, void* r_value) {
    uint16_t style;
    if (!QVTextStyleParse(context, text, style)) return false;
    std::memcpy(r_value, &style, sizeof style);
    return true;
}

bool FormatTextStyle(QVExecContext&, const void* value, QVStringRef& r_text) {
    uint16_t style;
    std::memcpy(&style, value, sizeof style);
    return QVTextStyleFormat(style, r_text);
}

bool ParseShadow(QVExecContext& context, QVStringRef text, void* r_value) {
    QVShadowValue shadow{};
    bool flag;
    int16_t offset;
    if (ParseBoolean(text, flag)) {
        shadow.is_boolean = 1;
        shadow.value = flag ? 1 : 0;
    } else if (QVStringToInt16(text, offset)) {
        shadow.value = offset;
    } else {
        context.Throw(kQVExecErrorTriStateValue);
        return false;
    }
    std::memcpy(r_value, &shadow, sizeof shadow);
    return true;
}

bool FormatShadow(QVExecContext&, const void* value, QVStringRef& r_text) {
    QVShadowValue shadow;
    std::memcpy(&shadow, value, sizeof shadow);
    if (shadow.is_boolean != 0)
        return QVStringCreateWithCString((shadow.value & 0xFF) != 0 ? "true" : "false", r_text);
    return QVStringFormat(r_text, "%d", int32_t(shadow.value));
}

void FreePalette(QVExecContext& context, void* settings) {
    QVImagePaletteSettingsFree(&context, settings);
}
void FreeArgument(QVExecContext& context, void* argument) {
    QVVisualEffectArgumentFree(&context, argument);
}
void FreeEffect(QVExecContext& context, void* settings) {
    QVVisualEffectSettingsFree(&context, settings);
}

void ReleaseIfAny(QVValueRef value) {
    if (value != nullptr) QVValueRelease(value);
}

const QVExecEnumEntry kTextAlign[] = {
    {"left", 0, 0}, {"", 0, 0}, {"center", 512, 0}, {"right", 1024, 0}, {"justify", 1536, 0},
};
const QVExecEnumEntry kEncoding[] = {{"native", 0, 1}, {"unicode", 1, 1}};
const QVExecEnumEntry kTheme[] = {{"", 0, 0}, {"native", 1, 0}, {"legacy", 2, 0}};
const QVExecEnumEntry kScriptStatus[] = {
    {"compiled", 0, 0}, {"uncompiled", 1, 0}, {"warning", 2, 0}, {"error", 3, 0}};
const QVExecEnumEntry kStackStyle[] = {{"modeless", 3, 0},  {"palette", 4, 0}, {"shadow", 4, 0},
                                       {"roundrect", 4, 0}, {"modal", 5, 0},   {"dialog", 5, 0},
                                       {"movable", 5, 0},   {"sheet", 6, 0},   {"drawer", 13, 0},
                                       {"toplevel", 1, 0}};
const QVExecEnumEntry kAcceleratorModifiers[] = {
    {"shift", 0, 0}, {"control", 1, 0}, {"command", 4, 0}, {"alt", 2, 0}, {"option", 5, 0}};
const QVExecEnumEntry kButtonMenuMode[] = {
    {"tabbed", 1, 0},   {"pulldown", 7, 0},  {"popup", 8, 0}, {"option", 9, 0},
    {"cascade", 10, 0}, {"combobox", 11, 0}, {"", 0, 0}};
const QVExecEnumEntry kButtonStyle[] = {
    {"standard", 0, 0},    {"", 0, 0},          {"menu", 5, 0},
    {"popup", 8, 0},       {"checkbox", 3, 0},  {"radiobutton", 4, 0},
    {"roundrect", 1, 0},   {"rectangle", 7, 0}, {"oval", 6, 0},
    {"transparent", 9, 0}, {"shadow", 10, 0},   {"opaque", 11, 0}};
const QVExecEnumEntry kGraphicStyle[] = {
    {"rectangle", 0, 0}, {"roundrect", 1, 0}, {"polygon", 2, 0}, {"curve", 3, 0}, {"oval", 4, 0},
    {"regular", 5, 0},   {"line", 6, 0},      {"text", 7, 0},    {"arc", 8, 0}};
const QVExecEnumEntry kGraphicFillRule[] = {{"none", 0, 0}, {"nonzero", 1, 0}, {"evenodd", 2, 0}};
const QVExecEnumEntry kGraphicEditMode[] = {
    {"none", 0, 0}, {"fillgradient", 1, 0}, {"strokegradient", 2, 0}, {"polygon", 3, 0}};
const QVExecEnumEntry kGraphicCapStyle[] = {{"round", 2, 0}, {"square", 3, 0}, {"butt", 1, 0}};
const QVExecEnumEntry kGraphicJoinStyle[] = {{"round", 0, 0}, {"bevel", 2, 0}, {"miter", 1, 0}};
const QVExecEnumEntry kScrollbarStyle[] = {
    {"scrollbar", 0, 0}, {"scale", 1, 0}, {"progress", 2, 0}};
const QVExecEnumEntry kFieldStyle[] = {{"scrolling", 0, 0},
                                       {"rectangle", 1, 0},
                                       {"transparent", 2, 0},
                                       {"shadow", 3, 0},
                                       {"opaque", 4, 0}};
const QVExecEnumEntry kControlType[] = {
    {"", 0, 0},
    {"button", 1, 0},
    {"checkbox", 2, 0},
    {"radiobutton", 3, 0},
    {"tabbutton", 4, 0},
    {"tabpane", 5, 0},
    {"label", 6, 0},
    {"inputfield", 7, 0},
    {"list", 8, 0},
    {"menu", 9, 0},
    {"menuitem", 10, 0},
    {"optionmenu", 11, 0},
    {"pulldownmenu", 12, 0},
    {"combobox", 13, 0},
    {"popupmenu", 14, 0},
    {"progressbar", 15, 0},
    {"scrollbar", 17, 0},
    {"slider", 18, 0},
    {"spinarrows", 19, 0},
    {"window", 21, 0},
    {"messagebox", 22, 0},
    {"richtext", 16, 0},
    {"tooltip", 20, 0},
};
constexpr const char* kInkNames[] = {
    "clear",
    "srcAnd",
    "srcAndReverse",
    "srcCopy",
    "notSrcAnd",
    "noop",
    "srcXor",
    "srcOr",
    "notSrcAndReverse",
    "notSrcXor",
    "reverse",
    "srcOrReverse",
    "notSrcCopy",
    "notSrcOr",
    "notSrcOrReverse",
    "set",
    "srcBic",
    "notSrcBic",
    "blend",
    "addpin",
    "addOver",
    "subPin",
    "transparent",
    "addMax",
    "subOver",
    "adMin",
    "blendClear",
    "blendSrc",
    "blendDst",
    "blendSrcOver",
    "blendDstOver",
    "blendSrcIn",
    "blendDstIn",
    "blendSrcOut",
    "blendDstOut",
    "blendSrcAtop",
    "blendDstAtop",
    "blendXor",
    "blendPlus",
    "blendMultiply",
    "blendScreen",
    "blendOverlay",
    "blendDarken",
    "blendLighten",
    "blendDodge",
    "blendBurn",
    "blendHardLight",
    "blendSoftLight",
    "blendDifference",
    "blendExclusion",
};
constexpr uint32_t kInkCount = sizeof kInkNames / sizeof kInkNames[0];
static_assert(kInkCount == 50);

struct InkTable {
    QVExecEnumEntry entries[kInkCount];
    constexpr InkTable() : entries() {
        for (uint32_t i = 0; i < kInkCount; ++i)
            entries[i] = {kInkNames[i], i, 0};
    }
};
constexpr InkTable kInks;

template <size_t N>
constexpr uint32_t Count(const QVExecEnumEntry (&)[N]) {
    return uint32_t(N);
}

}  // namespace

extern "C" {

const QVPropertyCustomDescriptor kQVLayerType = {"Interface.Layer", 4, ParseLayer, FormatLayer,
                                                 FreeNothing};
const QVPropertyCustomDescriptor kQVTriStateType = {"Interface.TriState", 4, ParseTriState,
                                                    FormatTriState, FreeNothing};
const QVPropertyCustomDescriptor kQVTextStyleType = {"Interface.TextStyle", 2, ParseTextStyle,
                                                     FormatTextStyle, FreeNothing};
const QVPropertyCustomDescriptor kQVShadowType = {"Interface.Shadow", 4, ParseShadow, FormatShadow,
                                                  FreeNothing};
const QVPropertyCustomDescriptor kQVImagePaletteSettingsType = {"Interface.ImagePaletteSettings",
                                                                sizeof(QVImagePaletteSettings),
                                                                nullptr, nullptr, FreePalette};
const QVPropertyCustomDescriptor kQVVisualEffectArgumentType = {"Interface.VisualEffectArgument",
                                                                sizeof(QVVisualEffectArgument),
                                                                nullptr, nullptr, FreeArgument};
const QVPropertyCustomDescriptor kQVVisualEffectType = {
    "Interface.VisualEffect", sizeof(QVVisualEffectSettings), nullptr, nullptr, FreeEffect};

const QVExecEnumDescriptor kQVTextAlignType = {"Interface.TextAlign", Count(kTextAlign),
                                               kTextAlign};
const QVExecEnumDescriptor kQVEncodingType = {"Interface.Encoding", Count(kEncoding), kEncoding};
const QVExecEnumDescriptor kQVStackStyleType = {"Interface.StackStyle", Count(kStackStyle),
                                                kStackStyle};
const QVExecEnumDescriptor kQVAcceleratorModifiersType = {
    "Interface.AcceleratorModifiers", Count(kAcceleratorModifiers), kAcceleratorModifiers};
const QVExecEnumDescriptor kQVButtonMenuModeType = {"Interface.ButtonMenuMode",
                                                    Count(kButtonMenuMode), kButtonMenuMode};
const QVExecEnumDescriptor kQVButtonStyleType = {"Interface.ButtonStyle", Count(kButtonStyle),
                                                 kButtonStyle};
const QVExecEnumDescriptor kQVGraphicStyleType = {"Interface.GraphicStyle", Count(kGraphicStyle),
                                                  kGraphicStyle};
const QVExecEnumDescriptor kQVGraphicFillRuleType = {"Interface.GraphicFillRule",
                                                     Count(kGraphicFillRule), kGraphicFillRule};
const QVExecEnumDescriptor kQVGraphicEditModeType = {"Interface.GraphicEditMode",
                                                     Count(kGraphicEditMode), kGraphicEditMode};
const QVExecEnumDescriptor kQVGraphicCapStyleType = {"Interface.GraphicCapStyle",
                                                     Count(kGraphicCapStyle), kGraphicCapStyle};
const QVExecEnumDescriptor kQVGraphicJoinStyleType = {"Interface.GraphicJoinStyle",
                                                      Count(kGraphicJoinStyle), kGraphicJoinStyle};
const QVExecEnumDescriptor kQVScrollbarStyleType = {"Interface.ScrollbarStyle",
                                                    Count(kScrollbarStyle), kScrollbarStyle};
const QVExecEnumDescriptor kQVFieldStyleType = {"Interface.FieldStyle", Count(kFieldStyle),
                                                kFieldStyle};
const QVExecEnumDescriptor kQVThemeType = {"Interface.Theme", Count(kTheme), kTheme};
const QVExecEnumDescriptor kQVScriptStatusType = {"Interface.ScriptStatus", Count(kScriptStatus),
                                                  kScriptStatus};
const QVExecEnumDescriptor kQVControlTypeType = {"Interface.ControlType", Count(kControlType),
                                                 kControlType};
const QVExecEnumDescriptor kQVInkNamesType = {"Interface.InkNames", kInkCount, kInks.entries};

bool QVTextStyleParse(QVExecContext& context, QVStringRef text, uint16_t& r_style) {
    return QVTextAttributeParse(context, kQVTextAttributeStyle, text, r_style);
}

bool QVTextStyleFormat(uint16_t style, QVStringRef& r_text) {
    // No style of its own reads as empty.
    if (style == 0) {
        r_text = QVValueRetain(kQVEmptyString);
        return true;
    }
    return QVTextAttributeFormat(kQVTextAttributeStyle, style, r_text);
}

void QVImagePaletteSettingsFree(QVExecContext*, void* settings) {
    auto palette = static_cast<QVImagePaletteSettings*>(settings);
    if (palette->kind != 3) return;
    QVMemoryDeallocate(palette->colors);
    palette->colors = nullptr;
}

void QVVisualEffectArgumentFree(QVExecContext*, void* argument) {
    auto record = static_cast<QVVisualEffectArgument*>(argument);
    ReleaseIfAny(record->name);
    ReleaseIfAny(record->value);
    record->name = nullptr;
    record->value = nullptr;
}

void QVVisualEffectSettingsFree(QVExecContext*, void* settings) {
    auto effect = static_cast<QVVisualEffectSettings*>(settings);
    ReleaseIfAny(effect->name);
    ReleaseIfAny(effect->sound);
    effect->name = effect->sound = nullptr;
    if (effect->arguments == nullptr) return;
    for (uint32_t i = 0; i < effect->argument_count; ++i)
        QVVisualEffectArgumentFree(nullptr, &effect->arguments[i]);
    QVMemoryDeallocate(effect->arguments);
    effect->arguments = nullptr;
}

}  // extern "C"
