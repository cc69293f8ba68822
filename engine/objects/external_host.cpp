// What externals reach of the object model through their interface table: objects by chunk,
// messages, properties, redraws and the engine's wait.
#include <atomic>
#include <cstring>
#include <string>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/objects/register_calls.h"
#include "engine/objects/stack_base.h"
#include "engine/platform/display.h"
#include "engine/platform/notify.h"
#include "engine/platform/system.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/object_kinds.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/tokenizer.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

QVObjectHandle* CopyHandleOf(QVObject* object) {
    QVObjectHandle* handle = object != nullptr ? object->GetHandle() : nullptr;
    if (handle != nullptr) handle->Retain();
    return handle;
}

uint32_t PropertyWordId(const char* text, uint32_t length) {
    const QVKeywordEntry* entry = QVKeywordTableLookupFolded(kQVKeywordTableFactor, text, length);
    return entry != nullptr && entry->keyword_class == kQVKeywordClassProperty ? entry->id : 0;
}

// The property id of a script property word ("short name" and the other forms of name, id
// and owner included), or 0 for a custom property.
uint32_t PropertyIdOf(QVStringRef name) {
    QVAutoDataRef bytes;
    if (!QVStringEncode(name, kQVStringEncodingNative, false, bytes.Out())) return 0;
    std::string text(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)),
                     QVDataGetLength(bytes));
    size_t space = text.find(' ');
    if (space == std::string::npos) return PropertyWordId(text.data(), uint32_t(text.size()));
    // The adjective's id (1 short, 2 abbreviated, 3 long) picks the form.
    uint32_t form = PropertyWordId(text.data(), uint32_t(space));
    uint32_t base = PropertyWordId(text.data() + space + 1, uint32_t(text.size() - space - 1));
    if (form < 1 || form > 3) return 0;
    switch (base) {
        case kQVPropertyName:
            return kQVPropertyShortName + form - 1;
        case kQVPropertyId:
            return kQVPropertyShortId + form - 1;
        case kQVPropertyOwner:
            return kQVPropertyShortOwner + form - 1;
        default:
            return 0;
    }
}

bool HasKey(QVStringRef key) {
    return key != nullptr && QVStringGetLength(key) != 0;
}

// 32 for a script error, 33 when the access ended with status 6.
uint32_t PropertyFailure(QVExecContext& context) {
    return context.GetStatus() == 6 ? uint32_t(kQVExternalExitAll) : uint32_t(kQVExternalFailed);
}

// A control of the kind on the default stack's current card: by name or number, or by id (an
// image also by a chunk when the text does not start with a digit).
QVControl* FindControl(QVStringRef text, bool by_id, uint32_t kind, uint32_t layer);

// Into the model's rectangle: x and y to 16 bits, width and height to 0 … 65535.
QVRectangle Clamped(QVGIntegerRectangle rectangle) {
    auto position = [](int32_t value) {
        return int16_t(value < -32767 ? -32768 : value > 32767 ? 32767 : value);
    };
    auto extent = [](uint32_t value) { return uint16_t(value > 65535 ? 65535 : value); };
    return QVRectangle{position(rectangle.x), position(rectangle.y), extent(rectangle.width),
                       extent(rectangle.height)};
}

class ExternalHost final : public QVExternalHost {
public:
    QVObjectHandle* CopyTarget() override { return CopyHandleOf(gQVTarget.GetObject()); }
    QVObjectHandle* CopyDefaultStack() override {
        return CopyHandleOf(gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr);
    }
    QVObjectHandle* CopyDefaultCard() override {
        QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        return CopyHandleOf(QVStackCurrentCard(stack));
    }

    uint32_t ResolveObject(QVExecContext& caller, QVStringRef chunk,
                           QVObjectHandle*& r_handle) override {
        QVExecContext context(caller);
        QVTokenizer tokenizer;
        if (!tokenizer.InitForContext(context, chunk)) return kQVExternalOutOfMemory;
        QVChunk parsed(false);
        uint32_t token_class = 0;
        ++gQVSuppressErrors;
        bool whole = parsed.Parse(tokenizer, false) == 1 &&
                     tokenizer.NextToken(token_class) == kQVTokenStatusEndOfScript;
        QVObjectRef ref;
        bool found = whole && parsed.GetObjectRef(context, ref, false) && ref.object != nullptr;
        --gQVSuppressErrors;
        if (!whole) return kQVExternalNotAnObjectChunk;
        if (!found) return kQVExternalNotAnObject;
        r_handle = CopyHandleOf(ref.object);
        return r_handle != nullptr ? kQVExternalOk : kQVExternalOutOfMemory;
    }

    uint32_t Dispatch(QVObject* object, bool function, QVNameRef message, QVParameter* parameters,
                      bool& r_exiting) override {
        uint32_t status = object->DispatchMessage(
            function ? kQVHandlerKindFunction : kQVHandlerKindMessage, message, parameters);
        r_exiting = gQVExitAll;
        return status;
    }

    uint32_t GetProperty(QVExecContext& caller, QVObject* object, QVStringRef name, QVStringRef key,
                         QVValueRef& r_value) override {
        QVExecContext context(caller);
        QVAutoExecValue value;
        bool got = false;
        if (uint32_t id = PropertyIdOf(name)) {
            QVAutoRef<QVNameRef> element;
            if (HasKey(key) && !QVNameCreate(key, element.Out())) return kQVExternalOutOfMemory;
            got = object->GetProperty(context, 0, id, element, false, value.Out());
        } else {
            QVAutoRef<QVNameRef> set, property;
            bool named = HasKey(key)
                             ? QVNameCreate(name, set.Out()) && QVNameCreate(key, property.Out())
                             : QVNameCreate(name, property.Out());
            if (!named) return kQVExternalOutOfMemory;
            QVNameRef set_name = HasKey(key) ? set.Get() : object->GetCustomPropertySetName();
            got = object->GetCustomProperty(context, set_name != nullptr ? set_name : kQVEmptyName,
                                            property, nullptr, value.Out());
        }
        if (!got) return PropertyFailure(context);
        QVExecValue taken = value.Take();
        return context.ExecValueToValueRef(taken, r_value) ? kQVExternalOk : kQVExternalOutOfMemory;
    }

    uint32_t SetProperty(QVExecContext& caller, QVObject* object, QVStringRef name, QVStringRef key,
                         QVValueRef value) override {
        QVExecContext context(caller);
        QVExecValue given = QVExecValueEmpty();
        QVExecValueAdoptValueRef(given, QVValueRetain(value));
        bool set = false;
        if (uint32_t id = PropertyIdOf(name)) {
            QVAutoRef<QVNameRef> element;
            if (HasKey(key) && !QVNameCreate(key, element.Out())) {
                QVExecValueRelease(given);
                return kQVExternalOutOfMemory;
            }
            set = object->SetProperty(context, 0, id, element, false, given);
        } else {
            QVAutoRef<QVNameRef> set_name, property;
            bool named = HasKey(key) ? QVNameCreate(name, set_name.Out()) &&
                                           QVNameCreate(key, property.Out())
                                     : QVNameCreate(name, property.Out());
            if (!named) {
                QVExecValueRelease(given);
                return kQVExternalOutOfMemory;
            }
            QVNameRef in_set = HasKey(key) ? set_name.Get() : object->GetCustomPropertySetName();
            set = object->SetCustomProperty(context, in_set != nullptr ? in_set : kQVEmptyName,
                                            property, nullptr, given);
        }
        return set ? uint32_t(kQVExternalOk) : PropertyFailure(context);
    }

    void Redraw(QVObject* object, const QVExternalRectangle* rectangle) override {
        if (object->GetType() < kQVObjectKindGroup) return;
        auto control = static_cast<QVControl*>(object);
        if (rectangle == nullptr) {
            control->RedrawAll();
            return;
        }
        QVRectangle frame = control->GetRect();
        control->RedrawRect(QVRectangle{int16_t(rectangle->left + frame.x),
                                        int16_t(rectangle->top + frame.y),
                                        uint16_t(rectangle->right - rectangle->left),
                                        uint16_t(rectangle->bottom - rectangle->top)});
    }

    uint32_t DoScriptInCurrentCard(QVStringRef script) override {
        QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
        QVObject* card = QVStackCurrentCard(stack);
        if (card == nullptr) return 2;
        // The stack-depth check stays on: the external's own call has used its share.
        switch (card->DoScript(script, nullptr, false)) {
            case kQVExecStatusNormal:
                return 0;
            case kQVExecStatusError:
                return 1;
            default:
                return 2;
        }
    }

    bool RedrawImage(QVStringRef text, bool by_id, uint32_t layer) override {
        QVControl* image = FindControl(text, by_id, kQVObjectKindImage, layer);
        if (image == nullptr) return false;
        image->RedrawAll();
        return true;
    }

    bool GetFieldText(QVStringRef which, bool by_id, uint32_t layer, QVStringRef& r_text) override {
        QVControl* field = FindControl(which, by_id, kQVObjectKindField, layer);
        if (field == nullptr) return false;
        QVExecContext context;
        QVAutoRef<QVValueRef> value;
        return field->GetPropertyValue(context, 0, kQVPropertyText, false, value.Out()) &&
               context.ConvertToString(value, r_text);
    }
    bool SetFieldText(QVStringRef which, bool by_id, uint32_t layer, QVStringRef text) override {
        QVControl* field = FindControl(which, by_id, kQVObjectKindField, layer);
        if (field == nullptr) return false;
        QVExecContext context;
        return field->SetPropertyToValue(context, 0, kQVPropertyText, false, text);
    }

    void* AddRunloopAction(void (*callback)(void*), void* data) override {
        return gQVDisplay != nullptr ? gQVDisplay->AddRunloopAction(callback, data) : nullptr;
    }
    void RemoveRunloopAction(void* action) override {
        if (gQVDisplay != nullptr)
            gQVDisplay->RemoveRunloopAction(static_cast<QVRunloopAction*>(action));
    }

    bool SetIdleFunction(void (*function)()) override {
        QVStackBase* stack =
            QVAsStack(gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr);
        if (stack == nullptr) return false;
        stack->SetExternalIdleFunction(function);
        return true;
    }

    bool MapStackRectangle(void* window, bool to_screen, int32_t* rectangle) override {
        QVDispatcher* dispatcher = QVDispatcherGet();
        if (window == nullptr || dispatcher == nullptr) return false;
        QVStackBase* stack = QVAsStack(dispatcher->FindStackByNativeWindow(window));
        if (stack == nullptr) return false;
        QVGAffineTransform transform = stack->GetStackToWindowTransform();
        QVGRectangle given{float(rectangle[0]), float(rectangle[1]), float(rectangle[2]),
                           float(rectangle[3])};
        QVGIntegerRectangle mapped;
        if (to_screen) {
            QVRectangle logical = Clamped(
                QVGRectangleGetIntegerBounds(QVGRectangleApplyAffineTransform(given, transform)));
            QVRectangle screen =
                gQVDisplay != nullptr ? gQVDisplay->LogicalToScreenRect(logical) : logical;
            mapped = {screen.x, screen.y, screen.width, screen.height};
        } else {
            QVRectangle screen =
                Clamped({rectangle[0], rectangle[1], uint32_t(rectangle[2] < 0 ? 0 : rectangle[2]),
                         uint32_t(rectangle[3] < 0 ? 0 : rectangle[3])});
            QVRectangle logical =
                gQVDisplay != nullptr ? gQVDisplay->ScreenToLogicalRect(screen) : screen;
            mapped = QVGRectangleGetIntegerBounds(QVGRectangleApplyAffineTransform(
                QVGRectangle{float(logical.x), float(logical.y), float(logical.width),
                             float(logical.height)},
                QVGAffineTransformInvert(transform)));
        }
        rectangle[0] = mapped.x;
        rectangle[1] = mapped.y;
        rectangle[2] = int32_t(mapped.width);
        rectangle[3] = int32_t(mapped.height);
        return true;
    }

    // No queue run before the sleep of its own: it would swallow a break that came first.
    void Wait(bool dispatch_pending, bool any_event) override {
        constexpr double kLimit = 60.0;
        double deadline = QVSystemGetCurrentTime() + kLimit;
        for (double left = kLimit;; left = deadline - QVSystemGetCurrentTime()) {
            // A break consumed here ends this wait; one that came before it ends it at once.
            if (break_.exchange(false) && !any_event) return;
            if (left <= 0 || gQVQuitting != 0) return;
            if (!WaitTurn(dispatch_pending, left)) return;
            if (any_event) {
                break_.store(false);
                return;
            }
        }
    }
    void BreakWait() override {
        break_.store(true);
        // An empty notification rather than a bare signal of the wake-up object: a queue run
        // between the signal and the wait's sleep resets the signal, and the wait would then
        // sleep to its limit.
        if (!QVNotifyPush(WakeOnly, nullptr, false, false, false)) QVNotifyWake();
    }

private:
    static void WakeOnly(void*) {}

    // One turn that ends after the first event, or when the seconds pass; false when the engine
    // is quitting.
    static bool WaitTurn(bool dispatch_pending, double seconds) {
        if (gQVDisplay != nullptr) {
            // The display's wait runs the queues at each turn; any of them ends it.
            if (!dispatch_pending) gQVDisplay->HoldSafePoints();
            bool quitting = gQVDisplay->Wait(seconds, true, true);
            if (!dispatch_pending) gQVDisplay->ReleaseSafePoints();
            return !quitting;
        }
        if (QVNotifyDispatch(dispatch_pending)) return true;
        (void)QVNotifyWaitForWake(seconds);
        (void)QVNotifyDispatch(dispatch_pending);
        return true;
    }

    // Set by a break from any thread, taken by the wait it ends.
    std::atomic<bool> break_{false};
};

ExternalHost sExternalHost;

QVControl* FindControl(QVStringRef text, bool by_id, uint32_t kind, uint32_t layer) {
    QVObject* stack = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    QVObject* card = QVStackCurrentCard(stack);
    if (card == nullptr || card->GetType() != kQVObjectKindCard) return nullptr;
    auto as_card = static_cast<QVCard*>(card);
    uint32_t length = QVStringGetLength(text);
    bool digit = length != 0 && QVStringGetCharAtIndex(text, 0) >= u'0' &&
                 QVStringGetCharAtIndex(text, 0) <= u'9';
    if (!by_id) return as_card->GetChildByName(text, kind, layer);
    if (!digit) {
        if (kind != kQVObjectKindImage) return nullptr;
        QVExecContext context;
        QVObjectHandle* handle = nullptr;
        if (sExternalHost.ResolveObject(context, text, handle) != kQVExternalOk) return nullptr;
        QVObject* object = handle->Get();
        handle->Release();
        return object != nullptr && object->GetType() == kind ? static_cast<QVControl*>(object)
                                                              : nullptr;
    }
    uint32_t id = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = QVStringGetCharAtIndex(text, i);
        if (unit < u'0' || unit > u'9') return nullptr;
        id = id * 10 + uint32_t(unit - u'0');
    }
    return as_card->GetChildById(id, kind, layer);
}

}  // namespace

extern "C" void QVObjectsRegisterExternalHost(void) {
    gQVMachineHosts.external = &sExternalHost;
}
