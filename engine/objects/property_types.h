// The value types of the object properties: the custom types that parse a text into a small
// record and format it back, the enumerations of the base object's rows, and the records two
// commands hand to the step that carries them out.
#pragma once

#include <cstdint>

#include "engine/images/palette_settings.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_value.h"
#include "foundation/value.h"

// The record of "Interface.Shadow": a boolean or an offset.
struct QVShadowValue {
    uint8_t is_boolean;
    int16_t value;
};

// One argument of a visual effect and the settings of the effect; each holds its own
// references and the settings own the argument block.
struct QVVisualEffectArgument {
    QVStringRef name;
    QVValueRef value;
};
struct QVVisualEffectSettings {
    QVStringRef name;
    QVStringRef sound;
    QVVisualEffectArgument* arguments;
    uint32_t argument_count;
    uint32_t effect;
    uint32_t direction;
    uint32_t speed;
    uint32_t destination;
};

// The layer of "top".
constexpr int32_t kQVLayerTop = 32767;

extern "C" {

extern const QVPropertyCustomDescriptor kQVLayerType;
extern const QVPropertyCustomDescriptor kQVTriStateType;
extern const QVPropertyCustomDescriptor kQVTextStyleType;
extern const QVPropertyCustomDescriptor kQVShadowType;
extern const QVPropertyCustomDescriptor kQVImagePaletteSettingsType;
extern const QVPropertyCustomDescriptor kQVVisualEffectArgumentType;
extern const QVPropertyCustomDescriptor kQVVisualEffectType;

extern const QVExecEnumDescriptor kQVTextAlignType;
extern const QVExecEnumDescriptor kQVEncodingType;
// The enumerations of the stack, button, graphic, scrollbar and field styles and of the
// accelerator modifiers, for the rows of those classes.
extern const QVExecEnumDescriptor kQVStackStyleType;
extern const QVExecEnumDescriptor kQVAcceleratorModifiersType;
extern const QVExecEnumDescriptor kQVButtonMenuModeType;
extern const QVExecEnumDescriptor kQVButtonStyleType;
extern const QVExecEnumDescriptor kQVGraphicStyleType;
extern const QVExecEnumDescriptor kQVGraphicFillRuleType;
extern const QVExecEnumDescriptor kQVGraphicEditModeType;
extern const QVExecEnumDescriptor kQVGraphicCapStyleType;
extern const QVExecEnumDescriptor kQVGraphicJoinStyleType;
extern const QVExecEnumDescriptor kQVScrollbarStyleType;
extern const QVExecEnumDescriptor kQVFieldStyleType;
extern const QVExecEnumDescriptor kQVThemeType;
extern const QVExecEnumDescriptor kQVScriptStatusType;
extern const QVExecEnumDescriptor kQVControlTypeType;
extern const QVExecEnumDescriptor kQVInkNamesType;

// The style word of a text: empty gives 0; otherwise from plain, word by word. False, with
// execution error 346 raised, at the first word that is no style word.
[[nodiscard]] bool QVTextStyleParse(QVExecContext& context, QVStringRef text, uint16_t& r_style);
// "plain" for 85, empty for 0, else the words in their fixed order.
[[nodiscard]] bool QVTextStyleFormat(uint16_t style, QVStringRef& r_text);

// The free operations of the command records; the context is not used.
void QVImagePaletteSettingsFree(QVExecContext* context, void* settings);
void QVVisualEffectArgumentFree(QVExecContext* context, void* argument);
void QVVisualEffectSettingsFree(QVExecContext* context, void* settings);

}  // extern "C"
