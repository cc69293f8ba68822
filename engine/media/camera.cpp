/*
 * Carries out the camera-control script commands by matching the command's name, converting its
 * parameters and calling the platform camera. The controls live in one linked list, shared by the
 * handlers and searched by name without regard to case. A control made while there is a default
 * stack is attached to that stack, whose events then move the camera view into and out of its
 * window. Property values pass through a table that ties each script name to a platform id and a
 * type, and the type picks the conversion in both directions. A control must leave the list before
 * it is destroyed, and its stack must forget it before its memory goes.
 */
#include "engine/media/camera.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/images/codecs/jpeg_codec.h"
#include "engine/objects/control.h"
#include "engine/objects/globals.h"
#include "engine/platform/io_handle.h"
#include "engine/platform/platform_camera.h"
#include "engine/script/exec_context.h"
#include "engine/script/parameter.h"
#include "engine/script/security.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

// ---- Tables ----

struct PropertyRow {
    const char* name;
    uint32_t id;
    uint32_t type;
};

// These codes share one number space with the kQVPlatformPropertyTypeCamera types. A type that is
// none of these five is looked up as an enumerated set by SetOfType.
constexpr uint32_t kTypeBool = 1, kTypeUInt = 4, kTypeReal = 8, kTypeRectangle = 9,
                   kTypeString = 12;

// Names are compared without regard to case, so the mixed spellings here make no difference to
// scripts. Two names may share an id, as "rect" and "rectangle" do. The type must be the one the
// platform uses for that id, because the platform gets only an untyped pointer to the value.
const PropertyRow kProperties[] = {
    {"rectangle", kQVPlatformCameraPropertyRectangle, kTypeRectangle},
    {"rect", kQVPlatformCameraPropertyRectangle, kTypeRectangle},
    {"visible", kQVPlatformCameraPropertyVisible, kTypeBool},
    {"device", kQVPlatformCameraPropertyDevice, kQVPlatformPropertyTypeCameraDevice},
    {"devices", kQVPlatformCameraPropertyDevices, kQVPlatformPropertyTypeCameraDevice},
    {"features", kQVPlatformCameraPropertyFeatures, kQVPlatformPropertyTypeCameraFeature},
    {"flashmode", kQVPlatformCameraPropertyFlashMode, kQVPlatformPropertyTypeCameraFlashMode},
    {"flashmodes", kQVPlatformCameraPropertyFlashModes, kQVPlatformPropertyTypeCameraFlashMode},
    {"isflashactive", kQVPlatformCameraPropertyIsFlashActive, kTypeBool},
    {"isflashavailable", kQVPlatformCameraPropertyIsFlashAvailable, kTypeBool},
    {"videodevices", kQVPlatformCameraPropertyVideoDevices, kTypeString},
    {"audiodevices", kQVPlatformCameraPropertyAudioDevices, kTypeString},
    {"muxeddevices", kQVPlatformCameraPropertyMuxedDevices, kTypeString},
    {"videodevice", kQVPlatformCameraPropertyVideoDevice, kTypeString},
    {"audiodevice", kQVPlatformCameraPropertyAudioDevice, kTypeString},
    {"focusmode", kQVPlatformCameraPropertyFocusMode, kQVPlatformPropertyTypeCameraFocusMode},
    {"focusmodes", kQVPlatformCameraPropertyFocusModes, kQVPlatformPropertyTypeCameraFocusMode},
    {"exposuremode", kQVPlatformCameraPropertyExposureMode,
     kQVPlatformPropertyTypeCameraExposureMode},
    {"exposuremodes", kQVPlatformCameraPropertyExposureModes,
     kQVPlatformPropertyTypeCameraExposureMode},
    {"whitebalancemode", kQVPlatformCameraPropertyWhiteBalanceMode,
     kQVPlatformPropertyTypeCameraWhiteBalanceMode},
    {"whitebalancemodes", kQVPlatformCameraPropertyWhiteBalanceModes,
     kQVPlatformPropertyTypeCameraWhiteBalanceMode},
    {"qualityPresets", kQVPlatformCameraPropertyQualityPresets, kTypeString},
    {"qualityPreset", kQVPlatformCameraPropertyQualityPreset, kTypeString},
    {"minimumFrameRate", kQVPlatformCameraPropertyMinimumFrameRate, kTypeUInt},
    {"maximumFrameRate", kQVPlatformCameraPropertyMaximumFrameRate, kTypeUInt},
    {"maximumZoomFactor", kQVPlatformCameraPropertyMaximumZoomFactor, kTypeReal},
    {"zoomFactor", kQVPlatformCameraPropertyZoomFactor, kTypeReal},
};

enum : uint32_t { kActionTakePicture = 1, kActionStartRecording = 2, kActionStopRecording = 3 };

struct ActionRow {
    const char* name;
    uint32_t id;
};

const ActionRow kActions[] = {{"takepicture", kActionTakePicture},
                              {"startrecording", kActionStartRecording},
                              {"stoprecording", kActionStopRecording}};

// The number in each entry is the value exchanged with the platform and the text is what scripts
// see: "back" is written as 2, and a 2 read from the camera comes back as "back".
const QVExecEnumEntry kDeviceMembers[] = {{"default", 0, 0}, {"front", 1, 0}, {"back", 2, 0}};
const QVExecEnumEntry kFeatureMembers[] = {{"flash", 0, 0}};
const QVExecEnumEntry kFlashModeMembers[] = {{"off", 0, 0}, {"on", 1, 0}, {"auto", 2, 0}};
const QVExecEnumEntry kFocusModeMembers[] = {
    {"locked", 0, 0},      {"auto", 1, 0},     {"autoSmooth", 2, 0}, {"macro", 3, 0},
    {"macroSmooth", 4, 0}, {"infinity", 5, 0}, {"continuous", 6, 0}, {"continuousSmooth", 7, 0},
    {"extended", 8, 0}};
// Used for both the exposure mode and the white balance mode, so a change here alters both
// properties.
const QVExecEnumEntry kModeMembers[] = {{"locked", 0, 0}, {"auto", 1, 0}, {"continuous", 2, 0}};

// SetOfType indexes this table by the distance of a type from kQVPlatformPropertyTypeCameraDevice.
// The rows must therefore stay in the order of those type constants, and the count in each row
// must match its member array.
const QVExecEnumDescriptor kSets[] = {
    {"Platform.CameraDevice", 3, kDeviceMembers},
    {"Platform.CameraFeature", 1, kFeatureMembers},
    {"Platform.CameraFlashMode", 3, kFlashModeMembers},
    {"Platform.CameraFocusMode", 9, kFocusModeMembers},
    {"Platform.CameraExposureMode", 3, kModeMembers},
    {"Platform.CameraWhiteBalanceMode", 3, kModeMembers},
};

// Gives null for a type outside the camera range, which the two converters treat as a failure.
// Inside it, the device type gives row 0, the type numbered one higher gives row 1, and so on.
const QVExecEnumDescriptor* SetOfType(uint32_t type) {
    if (type < kQVPlatformPropertyTypeCameraDevice ||
        type > kQVPlatformPropertyTypeCameraWhiteBalanceMode)
        return nullptr;
    return &kSets[type - kQVPlatformPropertyTypeCameraDevice];
}

// ---- Records ----

struct CameraControl {
    // A control holds one reference to its camera, given up in DestroyControl. The owner is a
    // plain pointer, which stays valid only because AttachmentEvent sets it to null when the stack
    // is deleted.
    CameraControl* next = nullptr;
    QVPlatformCamera* camera = nullptr;
    QVAutoNameRef name;
    QVStack* owner = nullptr;
};

// The head is returned by reference so that callers can relink the list through it. New controls
// go in at the front, so a walk meets the newest first.
CameraControl*& Controls() {
    static CameraControl* head = nullptr;
    return head;
}

CameraControl* FindControl(QVNameRef name) {
    for (CameraControl* control = Controls(); control != nullptr; control = control->next)
        if (QVNameIsEqualToCaseless(control->name.Get(), name)) return control;
    return nullptr;
}

bool NameIs(QVNameRef name, const char* text) {
    return QVStringIsEqualToCString(QVNameGetString(name), text, kQVStringCompareCaseless);
}

const PropertyRow* FindProperty(QVNameRef name) {
    for (const PropertyRow& row : kProperties)
        if (NameIs(name, row.name)) return &row;
    return nullptr;
}

const ActionRow* FindAction(QVNameRef name) {
    for (const ActionRow& row : kActions)
        if (NameIs(name, row.name)) return &row;
    return nullptr;
}

// The camera is told only whether the browse tool is in effect, not which other tool is. It has to
// be told once at creation and again at each tool change, since it keeps no link to the stack's
// tool itself.
void SetBrowseTool(CameraControl& control, QVStack& stack) {
    bool browse = stack.GetEffectiveTool(nullptr) == kQVToolBrowse;
    (void)QVPlatformCameraSetProperty(control.camera, kQVPlatformCameraPropertyBrowseTool,
                                      kTypeBool, &browse);
}

// The stack calls this with the pointer given to AddAttachment. The control and this function
// together identify the attachment, so RemoveAttachment must be given the same pair.
void AttachmentEvent(void* user_data, QVStack* stack, uint32_t event) {
    auto control = static_cast<CameraControl*>(user_data);
    switch (event) {
        case kQVStackEventDeleted:
            QVPlatformCameraDetach(control->camera);
            // Forgotten on both sides: a stack kept after its deletion (an undo) must not
            // tell a control that may be gone by then.
            stack->RemoveAttachment(control, AttachmentEvent);
            control->owner = nullptr;
            break;
        case kQVStackEventWindowAttached:
            QVPlatformCameraAttach(control->camera, stack->GetNativeWindowHandle());
            break;
        case kQVStackEventWindowDetached:
            QVPlatformCameraDetach(control->camera);
            break;
        case kQVStackEventToolChanged:
            SetBrowseTool(*control, *stack);
            break;
        default:
            break;
    }
}

// Expects a control that is already out of the list. The attachment is removed before the control
// is freed, since the stack would otherwise call AttachmentEvent with a dangling pointer. A null
// owner means there is no attachment to remove: either there was no default stack at creation, or
// the stack's deletion has already detached the camera.
void DestroyControl(CameraControl* control) {
    QVPlatformCameraClose(control->camera);
    if (control->owner != nullptr) {
        control->owner->RemoveAttachment(control, AttachmentEvent);
        QVPlatformCameraDetach(control->camera);
    }
    if (control->camera != nullptr) control->camera->Release();
    delete control;
}

// ---- Parameters ----

// One output of a signature letter.
struct Argument {
    QVAutoValueRef value;  // "v", and "a" as the array
    QVAutoNameRef name;
    QVAutoStringRef string;
    std::string text;  // "d" and "s"
    bool present = false;
    bool flag = false;
    int32_t integer = 0;
    uint32_t natural = 0;
    QVRectangle rectangle{};
};

// Copies the converted text into a std::string and frees the C string at once, so callers own
// nothing that needs freeing. On failure r_text is left as it was.
bool ToText(QVExecContext& context, QVValueRef value, std::string& r_text) {
    QVAutoStringRef string;
    char* text = nullptr;
    if (!context.ConvertToString(value, string.Out()) ||
        !QVStringConvertToCString(string.Get(), text))
        return false;
    r_text = text;
    QVMemoryDeallocate(text);
    return true;
}

// Setting bit 0x20 folds ASCII capitals to small letters: "T" is 0x54 and becomes 0x74, "t". So
// "TRUE" and "True" pass, while "true " with a trailing space fails on its length.
bool IsTrue(const std::string& text) {
    static const char kTrue[] = "true";
    if (text.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != kTrue[i]) return false;
    return true;
}

// Takes one parameter a letter, in order; after "|" the rest may be missing.
bool ParseParameters(QVExecContext& context, QVParameter*& x_parameters, const char* signature,
                     Argument* r_arguments) {
    // x_parameters moves on as parameters are used, so after success it points to the first one
    // the signature did not take. Do relies on this to collect the action's own parameters. The
    // array must have one slot for each letter; "|" takes none.
    bool optional = false;
    for (const char* letter = signature; *letter != 0; ++letter) {
        if (*letter == '|') {
            optional = true;
            continue;
        }
        // Running out of parameters is a success only after "|" has been passed. The slots not
        // reached keep present as false, which is how a caller can tell a missing parameter from
        // an empty one.
        if (x_parameters == nullptr) return optional;
        QVAutoValueRef value;
        if (!x_parameters->CopyValue(context, value.Out())) return false;
        x_parameters = x_parameters->next;
        Argument& argument = *r_arguments++;
        argument.present = true;
        bool converted = true;
        switch (*letter) {
            case 'a': {
                QVArrayRef array = nullptr;
                converted = context.ConvertToArray(value.Get(), false, array);
                if (converted) argument.value.Reset(array);
                break;
            }
            case 'b': {
                std::string text;
                converted = ToText(context, value.Get(), text);
                // Text other than "true" counts as false and is not an error; only a value that
                // cannot become text fails.
                argument.flag = converted && IsTrue(text);
                break;
            }
            case 'd':
            case 's':
                converted = ToText(context, value.Get(), argument.text);
                break;
            case 'i':
                converted = context.ConvertToInteger(value.Get(), argument.integer);
                break;
            case 'n':
                converted = context.ConvertToName(value.Get(), argument.name.Out());
                break;
            case 'r':
                converted = context.ConvertToRectangle(value.Get(), argument.rectangle);
                break;
            case 'u':
                converted = context.ConvertToUnsignedInteger(value.Get(), argument.natural);
                break;
            case 'v':
                argument.value.Reset(value.Take());
                break;
            case 'x':
                converted = context.ConvertToString(value.Get(), argument.string.Out());
                break;
            default:
                // A letter this switch does not know fails the whole parse, so a new letter in a
                // signature needs a case here.
                converted = false;
                break;
        }
        if (!converted) return false;
    }
    return true;
}

// ---- Property values ----

// A native value of any property type.
struct NativeValue {
    // One object has room for each kind of value, and For picks the field by type. The string is
    // owned here and released by the destructor, whether it came from a script or from the
    // platform.
    bool flag = false;
    uint32_t natural = 0;
    double real = 0;
    QVRectangle rectangle{};
    QVStringRef string = nullptr;

    ~NativeValue() {
        if (string != nullptr) QVValueRelease(string);
    }
    // The address returned must point to the kind of value the platform reads or writes for that
    // type. Unsigned numbers and all the enumerated sets share the natural field through the
    // default case.
    void* For(uint32_t type) {
        switch (type) {
            case kTypeBool:
                return &flag;
            case kTypeReal:
                return &real;
            case kTypeRectangle:
                return &rectangle;
            case kTypeString:
                return &string;
            default:
                return &natural;
        }
    }
};

// Turns a script value into the field that NativeValue::For names for the same type, so the two
// switches must agree. An enumerated type goes through its text: "front" for a camera device is
// looked up in the set and stored as 1.
bool ToNative(QVExecContext& context, QVValueRef value, uint32_t type, NativeValue& r_native) {
    switch (type) {
        case kTypeBool:
            return context.ConvertToBool(value, r_native.flag);
        case kTypeUInt:
            return context.ConvertToUnsignedInteger(value, r_native.natural);
        case kTypeReal:
            return context.ConvertToReal(value, r_native.real);
        case kTypeRectangle:
            return context.ConvertToRectangle(value, r_native.rectangle);
        case kTypeString:
            return context.ConvertToString(value, r_native.string);
        default:
            break;
    }
    const QVExecEnumDescriptor* set = SetOfType(type);
    if (set == nullptr) return false;
    QVExecValue exec = QVExecValueEmpty();
    if (!context.ConvertToString(value, exec.stringref_value)) return false;
    // The kind is set only once the string is there. From here on exec owns that string, so it is
    // released whether or not the text was a member of the set.
    exec.kind = kQVExecValueKindStringRef;
    bool parsed = context.ParseSetValue(*set, exec, r_native.natural);
    QVExecValueRelease(exec);
    return parsed;
}

// The reverse of ToNative: on success r_value holds a new reference that the caller must release.
// The constants for true, false and empty are retained for that reason.
bool ToScript(QVExecContext& context, uint32_t type, NativeValue& x_native, QVValueRef& r_value) {
    switch (type) {
        case kTypeBool:
            r_value = QVValueRetain(x_native.flag ? kQVTrue : kQVFalse);
            return true;
        case kTypeUInt:
            return QVNumberCreateWithUnsignedInteger(x_native.natural,
                                                     reinterpret_cast<QVNumberRef&>(r_value));
        case kTypeReal:
            return QVNumberCreateWithReal(x_native.real, reinterpret_cast<QVNumberRef&>(r_value));
        case kTypeRectangle: {
            // Scripts see the edges, not the size: x 10, y 20, width 100 and height 50 give
            // "10,20,110,70".
            const QVRectangle& rect = x_native.rectangle;
            return QVStringFormat(reinterpret_cast<QVStringRef&>(r_value), "%d,%d,%d,%d",
                                  int32_t(rect.x), int32_t(rect.y),
                                  int32_t(rect.x) + int32_t(rect.width),
                                  int32_t(rect.y) + int32_t(rect.height));
        }
        case kTypeString:
            // A platform that leaves the string null is reported to the script as empty.
            r_value = QVValueRetain(x_native.string != nullptr ? x_native.string : kQVEmptyString);
            return true;
        default:
            break;
    }
    const QVExecEnumDescriptor* set = SetOfType(type);
    if (set == nullptr) return false;
    QVExecValue exec = QVExecValueEmpty();
    if (!QVExecFormatSetValue(*set, x_native.natural, exec)) return false;
    return context.ExecValueToValueRef(exec, r_value);
}

// ---- Handlers ----

bool Create(QVExecContext& context, QVParameter* parameters) {
    Argument arguments[1];
    // Without a parameter the control is the one of the empty name.
    if (parameters != nullptr && !ParseParameters(context, parameters, "n", arguments))
        return false;
    QVNameRef name = arguments[0].present ? arguments[0].name.Get() : kQVEmptyName;
    // Creating a control under a name already in use succeeds and leaves the existing control
    // untouched, which keeps names unique in the list.
    if (FindControl(name) != nullptr) return true;
    auto control = new (std::nothrow) CameraControl;
    if (control == nullptr) return false;
    control->name.Reset(QVValueRetain(name));
    QVObject* owner = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    control->owner = dynamic_cast<QVStack*>(owner);
    // The camera must exist before the attachment is added, because AddAttachment may call
    // AttachmentEvent straight away and that uses control->camera.
    control->camera = QVPlatformCameraCreate();
    // Told at once when the stack already has its window.
    if (control->owner != nullptr && !control->owner->AddAttachment(control, AttachmentEvent)) {
        // The control is not in the list yet, so nothing else would free it or its camera.
        if (control->camera != nullptr) control->camera->Release();
        delete control;
        return false;
    }
    control->next = Controls();
    Controls() = control;
    // The tool event reports only later changes, so the state at creation has to be passed on by
    // hand.
    if (control->owner != nullptr) SetBrowseTool(*control, *control->owner);
    QVPlatformCameraOpen(control->camera);
    return true;
}

bool Delete(QVExecContext& context, QVParameter* parameters) {
    Argument arguments[1];
    if (!ParseParameters(context, parameters, "n", arguments)) return false;
    // Walks the links rather than the controls, so the first control and a later one are unlinked
    // in the same way. The control is unlinked before it is destroyed, and a name that matches
    // nothing is still a success.
    for (CameraControl** link = &Controls(); *link != nullptr; link = &(*link)->next) {
        CameraControl* control = *link;
        if (!QVNameIsEqualToCaseless(control->name.Get(), arguments[0].name.Get())) continue;
        *link = control->next;
        DestroyControl(control);
        break;
    }
    return true;
}

bool Set(QVExecContext& context, QVParameter* parameters) {
    Argument arguments[3];
    if (!ParseParameters(context, parameters, "nnv", arguments)) return false;
    CameraControl* control = FindControl(arguments[0].name.Get());
    const PropertyRow* property = FindProperty(arguments[1].name.Get());
    // An unknown control or property is ignored with success, while a value that cannot be
    // converted to the property's type is an error.
    if (control == nullptr || property == nullptr) return true;
    NativeValue native;
    if (!ToNative(context, arguments[2].value.Get(), property->type, native)) return false;
    return QVPlatformCameraSetProperty(control->camera, property->id, property->type,
                                       native.For(property->type));
}

bool Get(QVExecContext& context, QVParameter* parameters) {
    Argument arguments[2];
    if (!ParseParameters(context, parameters, "nn", arguments)) return false;
    CameraControl* control = FindControl(arguments[0].name.Get());
    const PropertyRow* property = FindProperty(arguments[1].name.Get());
    // The result is left unchanged here, so a script that asks for an unknown control or property
    // gets no error and no new value.
    if (control == nullptr || property == nullptr) return true;
    // The platform fills the field picked by the type. A string it puts there is released when
    // native goes out of scope, after ToScript has taken its own reference.
    NativeValue native;
    if (!QVPlatformCameraGetProperty(control->camera, property->id, property->type,
                                     native.For(property->type)))
        return false;
    QVAutoValueRef value;
    if (!ToScript(context, property->type, native, value.Out())) return false;
    context.SetTheResultToValue(value.Get());
    return true;
}

// Encodes the picture as JPEG in memory and puts the bytes into the result as data. The picture
// itself is not released here.
bool TakePicture(QVExecContext& context, QVPlatformCamera* camera) {
    const QVImageBitmap* picture = nullptr;
    if (!QVPlatformCameraTakePicture(camera, picture)) return false;
    QVIOHandle* stream = QVIOCreateMemoryWriter();
    if (stream == nullptr) return false;
    uint32_t count = 0;
    void* bytes = nullptr;
    uint32_t length = 0;
    if (!QVImageBitmapExportJPEG(picture, nullptr, stream, count)) {
        // The stream has to be closed by hand on this path, as its contents are never taken.
        QVIOClose(stream);
        return false;
    }
    // Taking the bytes closes the stream.
    bool encoded = QVIOTakeMemoryContents32(stream, bytes, length) == kQVIOStatusOk;
    QVAutoDataRef data;
    if (!encoded || !QVDataCreateWithBytesAndRelease(bytes, length, data.Out())) {
        // Once the data value is made it owns the bytes. On failure they still belong to this
        // method, and they are null if taking them produced none.
        if (bytes != nullptr) QVMemoryDeallocate(bytes);
        return false;
    }
    context.SetTheResultToValue(data.Get());
    return true;
}

bool Do(QVExecContext& context, QVParameter* parameters) {
    Argument arguments[2];
    if (!ParseParameters(context, parameters, "nn", arguments)) return false;
    // The remaining parameters are evaluated before the control and action are looked up, so an
    // error in one of them is reported even when the name matches no control. Actions that need no
    // parameters ignore the extras.
    std::vector<QVAutoValueRef> rest;
    for (; parameters != nullptr; parameters = parameters->next) {
        QVAutoValueRef value;
        if (!parameters->CopyValue(context, value.Out())) return false;
        rest.push_back(std::move(value));
    }
    CameraControl* control = FindControl(arguments[0].name.Get());
    const ActionRow* action = FindAction(arguments[1].name.Get());
    if (control == nullptr || action == nullptr) return true;
    switch (action->id) {
        case kActionTakePicture:
            return TakePicture(context, control->camera);
        case kActionStartRecording: {
            std::string path;
            // Starting a recording needs a path as its first extra parameter; further ones are
            // ignored. Its absence is an error, unlike an unknown control name.
            if (rest.empty() || !ToText(context, rest.front().Get(), path)) return false;
            // The file at the path is replaced, so the disk must be open to scripts.
            if (!QVSecurityCanAccessDisk()) {
                context.Throw(kQVExecErrorDiskForbidden);
                return false;
            }
            return QVPlatformCameraStartRecording(control->camera, path.c_str());
        }
        case kActionStopRecording:
            return QVPlatformCameraStopRecording(control->camera);
        default:
            return true;
    }
}

bool List(QVExecContext& context) {
    QVAutoStringRef list;
    if (!QVStringCreateMutable(0, list.Out())) return false;
    for (CameraControl* control = Controls(); control != nullptr; control = control->next) {
        // The newline goes before each name but the first, so the list has no trailing one. With
        // "a" created before "b", the result is "b", a newline, then "a".
        if (control != Controls() && !QVStringAppendChar(list.Get(), '\n')) return false;
        if (!QVStringAppend(list.Get(), QVNameGetString(control->name.Get()))) return false;
    }
    context.SetTheResultToValue(list.Get());
    return true;
}

// The order must match kCommandNames, since CommandOf turns an index into a Command. kNone comes
// last and doubles as the number of names.
enum Command { kCreate, kDelete, kSet, kGet, kDo, kTarget, kList, kNone };

const char* const kCommandNames[] = {
    "cameraControlCreate", "cameraControlDelete", "cameraControlSet", "cameraControlGet",
    "cameraControlDo",     "cameraControlTarget", "cameraControls"};

Command CommandOf(QVNameRef name) {
    for (int i = 0; i < kNone; ++i)
        if (NameIs(name, kCommandNames[i])) return Command(i);
    return kNone;
}

bool HandlesCommand(QVNameRef name) {
    return CommandOf(name) != kNone;
}

// The return value says whether the command belongs here and r_status says how it went. A command
// that fails therefore still returns true, with the error status, and is not offered on as
// unhandled.
bool ExecuteCommand(QVNameRef name, QVParameter* parameters, uint32_t& r_status) {
    Command command = CommandOf(name);
    if (command == kNone) {
        r_status = kQVExecStatusNotHandled;
        return false;
    }
    QVExecContext local;
    // Errors and results go to the running script's context if there is one; otherwise the local
    // context takes them and is dropped on return.
    QVExecContext& context = gQVCurrentExecContext != nullptr ? *gQVCurrentExecContext : local;
    bool done = false;
    switch (command) {
        case kCreate:
            done = Create(context, parameters);
            break;
        case kDelete:
            done = Delete(context, parameters);
            break;
        case kSet:
            done = Set(context, parameters);
            break;
        case kGet:
            done = Get(context, parameters);
            break;
        case kDo:
            done = Do(context, parameters);
            break;
        case kTarget:
            done = true;
            break;
        case kList:
            done = List(context);
            break;
        case kNone:
            break;
    }
    r_status = done ? kQVExecStatusNormal : kQVExecStatusError;
    return true;
}

}  // namespace

extern "C" {

const QVCommandHookCalls QVCameraControlCommands = {HandlesCommand, ExecuteCommand};

void QVCameraControlsDeleteAll(void) {
    // The head is read afresh on each round and moved on before the control is destroyed, so the
    // list never points to freed memory. It ends empty, and controls can be created again
    // afterwards.
    while (CameraControl* control = Controls()) {
        Controls() = control->next;
        DestroyControl(control);
    }
}

}  // extern "C"
