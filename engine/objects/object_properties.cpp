// Built-in properties of the base object: the table lookup, the typed helpers, the rows of the
// base table with their accessors, and the virtual setters of those rows.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/custom_properties.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path_set.h"
#include "engine/objects/object.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/objects/screen_lock.h"
#include "engine/objects/selection.h"
#include "engine/objects/stack_base.h"
#include "engine/objects/visitor.h"
#include "engine/platform/display.h"
#include "engine/script/chunk.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/standalone_mode.h"
#include "engine/script/static_names.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// GetOwnerForm indexes this list with the property id minus kQVPropertyOwner, so the four owner
// ids have to be consecutive and in this order: plain, short, abbreviated, long.
constexpr uint8_t kNameFormOfOwner[] = {kQVPropertyName, kQVPropertyShortName,
                                        kQVPropertyAbbreviatedName, kQVPropertyLongName};

// Sets the general error status only when no error is pending, so a more specific error thrown
// earlier is not overwritten.
void Fail(QVExecContext& context) {
    if (!context.HasError()) context.SetStatus(kQVExecStatusError);
}

// Sends a notification with two parameters to the object; false when its name cannot be made.
bool Notify(QVObject* object, QVNameRef name, QVParameter& first, QVParameter& second) {
    // The parameters are linked just for the send. Both are locals of the caller, so the link is
    // undone before they go out of scope.
    first.next = &second;
    object->SendMessage(name, &first);
    first.next = nullptr;
    return true;
}

// Builds the two parameters on the stack; the numbers travel as reals.
bool NotifyNumbers(QVObject* object, QVNameRef message, uint32_t first, uint32_t second) {
    QVParameter a, b;
    a.SetReal(first);
    b.SetReal(second);
    return Notify(object, message, a, b);
}

bool NotifyValues(QVObject* object, QVNameRef message, QVValueRef first, QVValueRef second) {
    QVParameter a, b;
    a.SetValueRef(first);
    b.SetValueRef(second);
    return Notify(object, message, a, b);
}

// The card of the part in the object's stack: the stack's current card for part 0.
QVCard* CardOfPart(QVObject* object, uint32_t part_id) {
    // GetStackHandle hands over a reference, which is released below on the path that found a
    // stack and on the one that did not. The card comes back as a plain pointer that the caller
    // does not own.
    QVObjectHandle* stack = object->GetStackHandle();
    QVObject* card = nullptr;
    if (QVStackBase* as_stack = stack != nullptr ? QVAsStack(stack->Get()) : nullptr)
        card = part_id == 0 ? as_stack->GetCurrentCard() : as_stack->FindCardById(part_id);
    if (stack != nullptr) stack->Release();
    // The kind is checked before the cast, so a lookup that yields something other than a card
    // gives null.
    return card != nullptr && card->GetType() == kQVObjectKindCard ? static_cast<QVCard*>(card)
                                                                   : nullptr;
}

// The object's stack; it outlives the property step that asks.
QVObject* StackOf(QVObject* object) {
    QVObjectHandle* stack = object->GetStackHandle();
    QVObject* stack_object = stack != nullptr ? stack->Get() : nullptr;
    // The reference is dropped before returning, so the caller gets a plain pointer and has
    // nothing to release.
    if (stack != nullptr) stack->Release();
    return stack_object;
}

// False for an object that is in no stack.
bool IsEditingBackground(QVObject* object) {
    QVStackBase* stack = QVAsStack(StackOf(object));
    return stack != nullptr && stack->IsEditingBackground();
}

// Depends on the order of the kind numbers: kQVObjectKindGroup and the kinds after it are taken as
// controls, and callers cast to QVControl on the strength of it.
bool IsControl(const QVObject* object) {
    return object->GetType() >= kQVObjectKindGroup;
}

bool UsesHCAddressing(QVObject* object) {
    QVStackBase* stack = QVAsStack(StackOf(object));
    return stack != nullptr && stack->UsesHCAddressing();
}

// The card layer a control lies in: the background's when a background group holds it.
uint32_t LayerOf(QVObject* control) {
    // Climbs to the outermost control. For a field in a group in a background group, top ends at
    // the background group, since the next owner, a card, is not a control.
    QVObject* top = control;
    for (QVObject* owner = top->GetOwner(); owner != nullptr && IsControl(owner);
         owner = owner->GetOwner())
        top = owner;
    // A control that no group holds counts in the card layer, and so does a background group asked
    // about itself, because top is then the control.
    return top != control && QVControlIsBackgroundGroup(top) ? kQVCardLayerBackground
                                                             : kQVCardLayerCard;
}

}  // namespace

// The adapters between the table rows and the object: one per distinct accessor, shared by
// synonyms.
struct QVObjectPropertyAccess {
    // The table rows pass an untyped target; GetProperty and SetProperty below point it at a
    // QVPropertyTarget on their own stack, so it is valid for the length of one access.
    static QVObject* Of(void* target) { return static_cast<QVPropertyTarget*>(target)->object; }
    static QVPropertyTarget& Target(void* target) {
        return *static_cast<QVPropertyTarget*>(target);
    }

    // ---- Identity, names and structure -----------------------------------------------------

    static void GetId(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->id_;
    }
    // Just forwards: the checks, the renumbering and the notification are in SetIdProperty.
    static void SetId(QVExecContext& context, void* target, uint32_t value) {
        Of(target)->SetIdProperty(context, value);
    }

    template <uint32_t kForm>
    static void GetNameForm(QVExecContext& context, void* target, QVStringRef& r_value) {
        r_value = nullptr;
        if (!Of(target)->FormatNameOrId(kForm, r_value)) {
            // Whatever the failed call left in the result is dropped, so the caller sees null
            // together with the error.
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetName(QVExecContext& context, void* target, QVStringRef value) {
        Of(target)->SetNameProperty(context, value);
    }

    template <uint32_t kForm>
    static void GetOwnerForm(QVExecContext& context, void* target, QVStringRef*& x_value) {
        // An optional string has two levels: x_value points at storage for the string, and setting
        // the pointer itself to null says that there is no value. An object without an owner
        // reports that, with no error.
        QVObject* owner = Of(target)->GetOwner();
        if (owner == nullptr) {
            x_value = nullptr;
            return;
        }
        if (!owner->FormatNameOrId(kNameFormOfOwner[kForm - kQVPropertyOwner], *x_value)) {
            x_value = nullptr;
            Fail(context);
        }
    }

    static void GetAltId(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->alt_id_;
    }
    static void SetAltId(QVExecContext&, void* target, uint32_t value) {
        // Keeps the low 16 bits: 65537 is stored as 1.
        Of(target)->alt_id_ = uint16_t(value);
    }

    // The layer is the object's position among the card's controls of whatever kind, found by
    // counting up to the object.
    static void GetLayer(QVExecContext& context, void* target, void* r_storage) {
        QVObject* object = Of(target);
        // Without an owner there is no layer to report, and the storage is left as the caller set
        // it.
        if (object->GetOwner() == nullptr) return;
        QVCard* card = CardOfPart(object, Target(target).part_id);
        if (card == nullptr) return context.Throw(kQVExecErrorLayerNoCard);
        uint32_t count = 0;
        // Stays 0 when the count does not find the object on the card.
        int32_t layer = 0;
        if (card->CountObjects(kQVObjectKindAnyControl, 0, object, count, false))
            layer = int32_t(count);
        // A custom row gets raw storage, so the number is copied as bytes in the form SetLayer
        // reads back.
        std::memcpy(r_storage, &layer, sizeof layer);
    }
    static void SetLayer(QVExecContext& context, void* target, const void* storage) {
        QVObject* object = Of(target);
        int32_t layer;
        std::memcpy(&layer, storage, sizeof layer);
        QVCard* card =
            object->GetOwner() != nullptr ? CardOfPart(object, Target(target).part_id) : nullptr;
        // The order of the tests matters. IsControl comes before the cast to QVControl, and layer
        // < 1 before the cast to unsigned, which would turn -1 into 4294967295. All of these
        // refusals report the same error.
        if (card == nullptr || !IsControl(object) || layer < 1 ||
            !card->SetControlLayer(static_cast<QVControl*>(object), uint32_t(layer)))
            context.Throw(kQVExecErrorLayerNotSet);
    }

    // Counts among controls of the object's own kind, where GetLayer counts all kinds. With
    // buttons at layers 1 and 3 and a field at 2, the second button has number 2 but layer 3.
    static void GetNumber(QVExecContext&, void* target, uint32_t& r_value) {
        QVObject* object = Of(target);
        QVCard* card = CardOfPart(object, Target(target).part_id);
        // While a background is edited, a control owned by the card counts among the card's
        // own controls and any other among the background's.
        uint32_t layers = 0;
        if (IsEditingBackground(object))
            layers = object->GetOwner() == card ? kQVCardLayerCard : kQVCardLayerBackground;
        // As lookups count with HyperCard addressing: among the card's or the background's.
        else if (UsesHCAddressing(object))
            layers = LayerOf(object);
        // The result is 0 when there is no card, when the object is not a control, or when the
        // count does not find it.
        uint32_t count = 0;
        r_value = card != nullptr && IsControl(object) &&
                          card->CountObjects(object->GetType(), layers, object, count, false)
                      ? count
                      : 0;
    }

    static void GetScript(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVObject* object = Of(target);
        QVStackBase* stack = QVAsStack(StackOf(object));
        // A locked stack refuses before the script is revealed, so the text is not exposed on that
        // path. An object in no stack has no lock to check.
        if (stack != nullptr && !stack->IsUnlocked()) {
            r_value = nullptr;
            return context.Throw(kQVExecErrorScriptLocked);
        }
        // The script may be held hidden, so it is revealed for the read and hidden again
        // afterwards. The reference has to be taken between the two calls.
        if (stack != nullptr) stack->RevealObjectScript(object);
        r_value = QVValueRetain(object->script_);
        if (stack != nullptr) stack->HideObjectScript(object);
    }
    static void SetScript(QVExecContext& context, void* target, QVStringRef value) {
        Of(target)->SetScriptProperty(context, value);
    }

    // Describes the behavior from its registry entry, by id and stack name, without needing the
    // behavior object to be loaded.
    static void GetBehavior(QVExecContext& context, void* target, QVStringRef*& x_value) {
        QVParentScript* entry = Of(target)->GetBehaviorParentScript();
        if (entry == nullptr) {
            x_value = nullptr;
            return;
        }
        // An object id of 0 stands for the stack itself, as SetBehaviorProperty registers it. Id
        // 1003 in a stack named Tools reads as button id 1003 of stack "Tools"; id 0 gives just
        // stack "Tools".
        bool made = entry->GetObjectId() != 0
                        ? QVStringFormat(*x_value, "button id %u of stack \"%@\"",
                                         entry->GetObjectId(), entry->GetStackName())
                        : QVStringFormat(*x_value, "stack \"%@\"", entry->GetStackName());
        if (!made) {
            x_value = nullptr;
            Fail(context);
        }
    }
    static void SetBehavior(QVExecContext& context, void* target, QVStringRef* value) {
        // No value is passed on as the empty string, which SetBehaviorProperty takes as a request
        // to remove the behavior.
        Of(target)->SetBehaviorProperty(context, value != nullptr ? *value : kQVEmptyString);
    }

    // ---- The properties array --------------------------------------------------------------

    static void GetPropertiesArray(QVExecContext& context, void* target, QVArrayRef& r_value,
                                   bool effective) {
        // Reads the properties named by the key list of the object's kind, one by one, into a
        // mutable array, then hands out a copy of it. The result is null from here on until that
        // copy succeeds.
        r_value = nullptr;
        QVObject* object = Of(target);
        const char* const* keys;
        uint32_t count;
        // A kind without a key list leaves the result null and reports no error.
        if (!QVObjectGetPropertyKeys(object->GetType(), keys, count)) return;
        QVAutoArrayRef array;
        if (!QVArrayCreateMutable(array.Out())) return Fail(context);
        // Must be matched by the decrement after the loop. That is why the loop leaves by break or
        // through ok, and does not return.
        gQVSuppressErrors += 1;
        bool ok = true;
        for (uint32_t i = count; ok && i-- > 0;) {
            uint32_t id = KeywordPropertyId(keys[i]);
            // A palette's name key is read as its short name, which also sends it through the
            // branch for unnamed objects below.
            if (object->GetType() == kQVObjectKindColorPalette && id == kQVPropertyName)
                id = kQVPropertyShortName;
            QVAutoValueRef value;
            bool read;
            if (id == kQVPropertyShortName) {
                QVAutoStringRef text;
                // An object without a name stores the empty string, not the text FormatNameOrId
                // would make up for it.
                read = QVNameIsEmpty(object->GetName())
                           ? (text.Reset(QVValueRetain(kQVEmptyString)), true)
                           : object->FormatNameOrId(kQVNameFormShortName, text.Out());
                value.Reset(text.Take());
            } else {
                // A word that is no property keyword has id 0 and is not looked up at all.
                read = id != 0 && object->GetPropertyValue(context, Target(target).part_id, id,
                                                           effective, value.Out());
            }
            // A missing row returns false without setting the status, so an error status here
            // comes from a getter that failed. The test has to come before a failed read is turned
            // into an empty value.
            if (context.GetStatus() == kQVExecStatusError) break;
            // A key that no row of the object's class serves holds empty.
            if (!read) value.Reset(QVValueRetain(kQVEmptyString));
            QVAutoNameRef key;
            ok = QVNameCreateWithNativeChars(keys[i], std::char_traits<char>::length(keys[i]),
                                             key.Out()) &&
                 QVArrayStoreValue(array, false, key, value);
        }
        // Both ways out of the loop pass here before an error is returned, so the suppression
        // count is restored in each case.
        gQVSuppressErrors -= 1;
        if (!ok) return Fail(context);
        // The getter's error is already in the context; the half-filled array is dropped and the
        // result stays null.
        if (context.GetStatus() == kQVExecStatusError) return;
        if (!QVArrayCopy(array, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void GetProperties(QVExecContext& context, void* target, QVArrayRef& r_value) {
        GetPropertiesArray(context, target, r_value, false);
    }
    static void GetEffectiveProperties(QVExecContext& context, void* target, QVArrayRef& r_value) {
        GetPropertiesArray(context, target, r_value, true);
    }
    static void SetProperties(QVExecContext& context, void* target, QVArrayRef value);

    // The id of a property keyword, 0 for a word that is none.
    static uint32_t KeywordPropertyId(const char* text) {
        // The table of factors holds words of other classes as well, so a match counts just when
        // its class is property.
        const QVKeywordEntry* entry = QVKeywordTableLookup(
            kQVKeywordTableFactor, text, uint32_t(std::char_traits<char>::length(text)));
        return entry != nullptr && entry->keyword_class == kQVKeywordClassProperty ? entry->id : 0;
    }

    // ---- Introspection ---------------------------------------------------------------------

    static void GetAvailableHandlers(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVObjectGetAvailableHandlers(context, Of(target), false, r_value);
    }
    static void GetEffectiveAvailableHandlers(QVExecContext& context, void* target,
                                              QVStringRef& r_value) {
        QVObjectGetAvailableHandlers(context, Of(target), true, r_value);
    }
    // Serves the keyed row and the unkeyed one. GetProperty turns an empty key into null, so null
    // here means that no key was given.
    static void GetAvailableVariables(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVObjectGetAvailableVariables(context, Of(target), Target(target).key, r_value);
    }
    static void GetScriptDescription(QVExecContext& context, void* target, QVValueRef& r_value) {
        QVObjectGetScriptDescription(context, Of(target), false, r_value);
    }
    static void GetEffectiveScriptDescription(QVExecContext& context, void* target,
                                              QVValueRef& r_value) {
        QVObjectGetScriptDescription(context, Of(target), true, r_value);
    }
    static void GetBehaviorUses(QVExecContext& context, void* target, QVArrayRef& r_value) {
        QVObjectGetBehaviorUses(context, Of(target), r_value);
    }

    // ---- Custom property rows --------------------------------------------------------------

    static void GetCustomSetName(QVExecContext& context, void* target, QVStringRef& r_value) {
        // The name belongs to the set, so the caller is given a reference of its own.
        r_value = QVValueRetain(QVNameGetString(Of(target)->GetCustomPropertySetName()));
        (void)context;
    }
    static void SetCustomSetName(QVExecContext& context, void* target, QVStringRef value);
    static void GetCustomSetNames(QVExecContext& context, void* target, uint32_t& r_count,
                                  QVStringRef*& r_names);
    static void SetCustomSetNames(QVExecContext& context, void* target, uint32_t count,
                                  QVStringRef* names);
    // The set of the key, or the current set for none.
    static QVCustomPropertySet* KeyedSet(void* target) {
        QVCustomPropertySet* set = nullptr;
        QVNameRef key = Target(target).key;
        // No set found leaves none.
        (void)Of(target)->FindCustomPropertySet(key != nullptr ? key : kQVEmptyName, true, set);
        return set;
    }
    // The writing counterpart of KeyedSet: makes the set when it is missing. On false the error is
    // already set, so callers have nothing more to report.
    static bool KeyedSetOrCreate(QVExecContext& context, void* target,
                                 QVCustomPropertySet*& r_set) {
        QVNameRef key = Target(target).key;
        if (Of(target)->FindOrCreateCustomPropertySet(key != nullptr ? key : kQVEmptyName, true,
                                                      r_set))
            return true;
        Fail(context);
        return false;
    }
    static void GetCustomKeys(QVExecContext& context, void* target, QVStringRef& r_value) {
        QVCustomPropertySet* set = KeyedSet(target);
        // A set that does not exist reads as empty; it is no error.
        if (set == nullptr) {
            r_value = QVValueRetain(kQVEmptyString);
        } else if (!QVCustomPropertySetCopyKeysAsLines(set, r_value)) {
            r_value = nullptr;
            Fail(context);
        }
    }
    static void SetCustomKeys(QVExecContext& context, void* target, QVStringRef value) {
        // Clearing uses the plain lookup, so emptying the keys of a missing set does not create
        // it.
        if (QVStringIsEmpty(value)) {
            if (QVCustomPropertySet* set = KeyedSet(target)) QVCustomPropertySetClear(set);
            return;
        }
        QVCustomPropertySet* set;
        // When the set could not be made, the && stops here, so the uninitialised pointer is not
        // used.
        if (KeyedSetOrCreate(context, target, set) &&
            !QVCustomPropertySetSetKeysFromLines(set, context.IsCaseSensitive(), value))
            Fail(context);
    }
    static void GetCustomProperties(QVExecContext& context, void* target, QVValueRef& r_value) {
        QVCustomPropertySet* set = KeyedSet(target);
        // Without a set the value is the empty string, not an empty array, which is why this row
        // has the type for any value.
        if (set == nullptr) {
            r_value = QVValueRetain(kQVEmptyString);
            return;
        }
        QVArrayRef array;
        if (!QVCustomPropertySetCopyArray(set, array)) {
            r_value = nullptr;
            return Fail(context);
        }
        // The reference to the copied array passes to the caller.
        r_value = array;
    }
    static void SetCustomProperties(QVExecContext& context, void* target, QVValueRef value) {
        // Whatever is not an array clears the set, text included: setting the properties to "abc"
        // empties them and stores nothing.
        if (QVValueGetTypeCode(value) != kQVValueTypeCodeArray) {
            if (QVCustomPropertySet* set = KeyedSet(target)) QVCustomPropertySetClear(set);
            return;
        }
        QVCustomPropertySet* set;
        if (KeyedSetOrCreate(context, target, set) &&
            !QVCustomPropertySetSetArray(set, static_cast<QVArrayRef>(value)))
            Fail(context);
    }

    // ---- Appearance and state --------------------------------------------------------------

    template <uint32_t kFlag>
    static void GetFlag(QVExecContext&, void* target, bool& r_value) {
        // Reads one bit of flags_, chosen by the template argument, so that flag rows can share
        // this getter and need only a setter of their own.
        r_value = (Of(target)->flags_ & kFlag) != 0;
    }
    static void SetShowBorder(QVExecContext& context, void* target, bool value) {
        Of(target)->SetShowBorder(context, value);
    }
    static void GetShowFocusBorder(QVExecContext&, void* target, bool& r_value) {
        // The stored bit means hidden, so the property is its inverse and is true for an object
        // whose bits are clear.
        r_value = (Of(target)->extra_flags_ & kQVObjectExtraHideFocusBorder) == 0;
    }
    static void SetShowFocusBorder(QVExecContext& context, void* target, bool value) {
        Of(target)->SetShowFocusBorder(context, value);
    }
    static void GetBorderWidth(QVExecContext&, void* target, uint16_t& r_value) {
        r_value = Of(target)->border_width_;
    }
    static void SetBorderWidth(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetBorderWidth(context, value);
    }
    static void SetOpaque(QVExecContext& context, void* target, bool value) {
        Of(target)->SetOpaque(context, value);
    }
    // Reports the shadow as a boolean, although SetShadow also accepts an offset; the offset reads
    // back through the shadow offset row.
    static void GetShadow(QVExecContext&, void* target, void* r_storage) {
        auto shadow = static_cast<QVShadowValue*>(r_storage);
        shadow->is_boolean = 1;
        shadow->value = (Of(target)->flags_ & kQVObjectFlagShadow) != 0 ? 1 : 0;
    }
    static void SetShadow(QVExecContext& context, void* target, const void* storage) {
        Of(target)->SetShadow(context, *static_cast<const QVShadowValue*>(storage));
    }
    static void GetShadowOffset(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->shadow_offset_;
    }
    static void SetShadowOffset(QVExecContext&, void* target, int16_t value) {
        // Keeps the low byte and takes it as signed: -4 stays -4, but 200 (0xC8) becomes -56.
        Of(target)->shadow_offset_ = int8_t(uint8_t(value & 0xFF));
        Of(target)->RedrawAllIfControl();
    }
    static void SetThreeD(QVExecContext& context, void* target, bool value) {
        Of(target)->SetThreeD(context, value);
    }
    static void GetVisible(QVExecContext&, void* target, bool& r_value) {
        // The argument chooses the effective form; the plain row asks with false and the effective
        // row with true.
        r_value = Of(target)->IsVisible(false);
    }
    static void GetEffectiveVisible(QVExecContext&, void* target, bool& r_value) {
        r_value = Of(target)->IsVisible(true);
    }
    static void SetVisible(QVExecContext& context, void* target, bool value) {
        Of(target)->SetVisible(context, value);
    }
    static void GetInvisible(QVExecContext&, void* target, bool& r_value) {
        r_value = !Of(target)->IsVisible(false);
    }
    static void GetEffectiveInvisible(QVExecContext&, void* target, bool& r_value) {
        r_value = !Of(target)->IsVisible(true);
    }
    static void SetInvisible(QVExecContext& context, void* target, bool value) {
        Of(target)->SetInvisible(context, value);
    }
    static void GetEnabled(QVExecContext&, void* target, bool& r_value) {
        // There is one stored bit, for disabled. Enabled is its inverse, so the two properties
        // cannot disagree.
        r_value = (Of(target)->flags_ & kQVObjectFlagDisabled) == 0;
    }
    static void SetEnabled(QVExecContext& context, void* target, bool value) {
        Of(target)->SetEnabled(context, value);
    }
    static void SetDisabled(QVExecContext& context, void* target, bool value) {
        Of(target)->SetDisabled(context, value);
    }
    static void GetSelected(QVExecContext&, void* target, bool& r_value) {
        r_value = (Of(target)->state_ & kQVObjectStateSelected) != 0;
    }
    static void SetSelected(QVExecContext&, void* target, bool value) {
        QVObject* object = Of(target);
        // Setting the state the object already has does nothing, so an object is not added to the
        // selection twice.
        if (value == ((object->state_ & kQVObjectStateSelected) != 0)) return;
        // The change goes through gQVSelection, and state_ is not written here.
        if (value)
            gQVSelection.Add(object, true);
        else
            gQVSelection.Remove(object, true);
    }
    static void SetTraversalOn(QVExecContext&, void* target, bool value) {
        QVObject* object = Of(target);
        bool changed = object->ChangeFlags(value, kQVObjectFlagTraversalOn);
        // Turning traversal off also clears the focus bit, directly and without the card's
        // KeyFocusOut that SetDisabled calls. It happens even when the flag was already off.
        if (!value && (object->state_ & kQVObjectStateFocused) != 0)
            object->state_ &= ~kQVObjectStateFocused;
        if (changed) object->RedrawAllIfControl();
    }
    static void GetInk(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->ink_;
    }
    static void SetInk(QVExecContext& context, void* target, uint32_t value) {
        Of(target)->SetInk(context, value);
    }
    // IsSelectable takes its argument the other way round from IsVisible: the plain row passes
    // true and the effective row false.
    static void GetCantSelect(QVExecContext&, void* target, bool& r_value) {
        r_value = !Of(target)->IsSelectable(true);
    }
    static void GetEffectiveCantSelect(QVExecContext&, void* target, bool& r_value) {
        r_value = !Of(target)->IsSelectable(false);
    }
    static void SetCantSelect(QVExecContext& context, void* target, bool value) {
        Of(target)->SetCantSelect(context, value);
    }
    static void GetBlendLevel(QVExecContext&, void* target, uint16_t& r_value) {
        // The object stores opacity and the property is its complement, so an opacity of 70 reads
        // as a blend level of 30. SetBlendLevel keeps opacity within 0 to 100, so the difference
        // does not go negative there.
        r_value = uint16_t(100 - Of(target)->opacity_);
    }
    static void SetBlendLevel(QVExecContext& context, void* target, uint16_t value) {
        Of(target)->SetBlendLevel(context, value);
    }
    // Gives 1 when the object's text is marked as Unicode and 0 otherwise. The row has no setter.
    static void GetEncoding(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = (Of(target)->text_bits_ & kQVObjectTextWriteUnicode) != 0 ? 1 : 0;
    }
    static void GetTheme(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->theme_;
    }
    static void GetEffectiveTheme(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetEffectiveTheme();
    }
    static void SetTheme(QVExecContext& context, void* target, uint32_t value) {
        Of(target)->SetTheme(context, value);
    }
    static void GetThemeClass(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->theme_class_;
    }
    static void GetEffectiveThemeClass(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->GetThemeControlType();
    }
    static void SetThemeClass(QVExecContext&, void* target, uint32_t value) {
        QVObject* object = Of(target);
        // Stored without comparing with the old value, so the fonts are worked out again and a
        // control is redrawn on each set.
        object->theme_class_ = value;
        object->ThemeChanged();
    }
    static void GetScriptStatus(QVExecContext&, void* target, uint32_t& r_value) {
        QVObject* object = Of(target);
        // The bad-script mark is tested first, because a script that failed to parse may also have
        // text but no handlers and would then read as 1. Otherwise 1 means text without parsed
        // handlers, and 0 covers both a parsed script and an empty one.
        if ((object->handler_presence_ & kQVHandlerPresenceBadScript) != 0)
            r_value = 3;
        else if (!QVStringIsEmpty(object->script_) && object->handlers_ == nullptr)
            r_value = 1;
        else
            r_value = 0;
    }
};

namespace {

using A = QVObjectPropertyAccess;
using namespace QVPropertyRows;

// A null setter makes a row read-only: SetProperty refuses it with an error. Plain and Effective
// rows for one property differ in their getters and share a setter. Where a property can be given
// a key there are two rows, and the one ending in true serves the keyed form. Synonyms, such as
// line size and border width, are separate rows with the same accessors.
const QVPropertyEntry kBaseEntries[] = {
    // Identity, names and structure.
    Row<kQVPropertyTypeUInt32>(kQVPropertyId, A::GetId, A::SetId),
    Row<kQVPropertyTypeUInt32>(kQVPropertyShortId, A::GetId, A::SetId),
    Row<kQVPropertyTypeString>(kQVPropertyAbbreviatedId, A::GetNameForm<kQVNameFormAbbreviatedId>,
                               nullptr),
    Row<kQVPropertyTypeString>(kQVPropertyLongId, A::GetNameForm<kQVNameFormLongId>, nullptr),
    Row<kQVPropertyTypeString>(kQVPropertyName, A::GetNameForm<kQVNameFormName>, A::SetName),
    Row<kQVPropertyTypeString>(kQVPropertyAbbreviatedName,
                               A::GetNameForm<kQVNameFormAbbreviatedName>, nullptr),
    Row<kQVPropertyTypeString>(kQVPropertyShortName, A::GetNameForm<kQVNameFormShortName>, nullptr),
    Row<kQVPropertyTypeString>(kQVPropertyLongName, A::GetNameForm<kQVNameFormLongName>, nullptr),
    Row<kQVPropertyTypeUInt32>(kQVPropertyAltId, A::GetAltId, A::SetAltId),
    Row<kQVPropertyTypeCustom>(kQVPropertyLayer, A::GetLayer, A::SetLayer, &kQVLayerType),
    Row<kQVPropertyTypeString>(kQVPropertyScript, A::GetScript, A::SetScript),
    Row<kQVPropertyTypeOptionalString>(kQVPropertyBehavior, A::GetBehavior, A::SetBehavior),
    Row<kQVPropertyTypeUInt32>(kQVPropertyNumber, A::GetNumber, nullptr),
    Row<kQVPropertyTypeOptionalString>(kQVPropertyOwner, A::GetOwnerForm<kQVPropertyOwner>,
                                       nullptr),
    Row<kQVPropertyTypeOptionalString>(kQVPropertyShortOwner,
                                       A::GetOwnerForm<kQVPropertyShortOwner>, nullptr),
    Row<kQVPropertyTypeOptionalString>(kQVPropertyAbbreviatedOwner,
                                       A::GetOwnerForm<kQVPropertyAbbreviatedOwner>, nullptr),
    Row<kQVPropertyTypeOptionalString>(kQVPropertyLongOwner, A::GetOwnerForm<kQVPropertyLongOwner>,
                                       nullptr),
    Plain<kQVPropertyTypeArray>(kQVPropertyProperties, A::GetProperties, A::SetProperties),
    Effective<kQVPropertyTypeArray>(kQVPropertyProperties, A::GetEffectiveProperties,
                                    A::SetProperties),
    Row<kQVPropertyTypeString>(kQVPropertyCustomPropertySet, A::GetCustomSetName,
                               A::SetCustomSetName),
    Row<kQVPropertyTypeStringListLines>(kQVPropertyCustomPropertySets, A::GetCustomSetNames,
                                        A::SetCustomSetNames),
    Row<kQVPropertyTypeString>(kQVPropertyCustomKeys, A::GetCustomKeys, A::SetCustomKeys, nullptr,
                               true),
    Row<kQVPropertyTypeAny>(kQVPropertyCustomProperties, A::GetCustomProperties,
                            A::SetCustomProperties, nullptr, true),
    Row<kQVPropertyTypeAny>(kQVPropertyCustomProperties, A::GetCustomProperties,
                            A::SetCustomProperties),
    Row<kQVPropertyTypeString>(kQVPropertyCustomKeys, A::GetCustomKeys, A::SetCustomKeys),

    // What development tools ask of scripts.
    Plain<kQVPropertyTypeString>(kQVPropertyZrqAvailableHandlers, A::GetAvailableHandlers, nullptr),
    Effective<kQVPropertyTypeString>(kQVPropertyZrqAvailableHandlers,
                                     A::GetEffectiveAvailableHandlers, nullptr),
    Row<kQVPropertyTypeString>(kQVPropertyZrqAvailableVariables, A::GetAvailableVariables, nullptr,
                               nullptr, true),
    Row<kQVPropertyTypeString>(kQVPropertyZrqAvailableVariables, A::GetAvailableVariables, nullptr),
    Plain<kQVPropertyTypeAny>(kQVPropertyZrqScriptDescription, A::GetScriptDescription, nullptr),
    Effective<kQVPropertyTypeAny>(kQVPropertyZrqScriptDescription, A::GetEffectiveScriptDescription,
                                  nullptr),
    Row<kQVPropertyTypeArray>(kQVPropertyZrqBehaviorUses, A::GetBehaviorUses, nullptr),

    // Appearance and state.
    Row<kQVPropertyTypeBool>(kQVPropertyShowBorder, A::GetFlag<kQVObjectFlagShowBorder>,
                             A::SetShowBorder),
    Row<kQVPropertyTypeBool>(kQVPropertyShowFocusBorder, A::GetShowFocusBorder,
                             A::SetShowFocusBorder),
    Row<kQVPropertyTypeUInt16>(kQVPropertyBorderWidth, A::GetBorderWidth, A::SetBorderWidth),
    Row<kQVPropertyTypeUInt16>(kQVPropertyLineSize, A::GetBorderWidth, A::SetBorderWidth),
    Row<kQVPropertyTypeUInt16>(kQVPropertyPenWidth, A::GetBorderWidth, A::SetBorderWidth),
    Row<kQVPropertyTypeUInt16>(kQVPropertyPenHeight, A::GetBorderWidth, A::SetBorderWidth),
    Row<kQVPropertyTypeBool>(kQVPropertyOpaque, A::GetFlag<kQVObjectFlagOpaque>, A::SetOpaque),
    Row<kQVPropertyTypeBool>(kQVPropertyFilled, A::GetFlag<kQVObjectFlagOpaque>, A::SetOpaque),
    Row<kQVPropertyTypeCustom>(kQVPropertyShadow, A::GetShadow, A::SetShadow, &kQVShadowType),
    Row<kQVPropertyTypeInt16>(kQVPropertyShadowOffset, A::GetShadowOffset, A::SetShadowOffset),
    Row<kQVPropertyTypeBool>(kQVPropertyThreeD, A::GetFlag<kQVObjectFlagThreeD>, A::SetThreeD),
    Plain<kQVPropertyTypeBool>(kQVPropertyVisible, A::GetVisible, A::SetVisible),
    Effective<kQVPropertyTypeBool>(kQVPropertyVisible, A::GetEffectiveVisible, A::SetVisible),
    Plain<kQVPropertyTypeBool>(kQVPropertyInvisible, A::GetInvisible, A::SetInvisible),
    Effective<kQVPropertyTypeBool>(kQVPropertyInvisible, A::GetEffectiveInvisible, A::SetInvisible),
    Row<kQVPropertyTypeBool>(kQVPropertyEnabled, A::GetEnabled, A::SetEnabled),
    Row<kQVPropertyTypeBool>(kQVPropertyDisabled, A::GetFlag<kQVObjectFlagDisabled>,
                             A::SetDisabled),
    Row<kQVPropertyTypeBool>(kQVPropertySelected, A::GetSelected, A::SetSelected),
    Row<kQVPropertyTypeBool>(kQVPropertyTraversalOn, A::GetFlag<kQVObjectFlagTraversalOn>,
                             A::SetTraversalOn),
    Row<kQVPropertyTypeEnum>(kQVPropertyInk, A::GetInk, A::SetInk, &kQVInkNamesType),
    Plain<kQVPropertyTypeBool>(kQVPropertyCantSelect, A::GetCantSelect, A::SetCantSelect),
    Effective<kQVPropertyTypeBool>(kQVPropertyCantSelect, A::GetEffectiveCantSelect,
                                   A::SetCantSelect),
    Row<kQVPropertyTypeUInt16>(kQVPropertyBlendLevel, A::GetBlendLevel, A::SetBlendLevel),
    Row<kQVPropertyTypeEnum>(kQVPropertyEncoding, A::GetEncoding, nullptr, &kQVEncodingType),
    Plain<kQVPropertyTypeEnum>(kQVPropertyTheme, A::GetTheme, A::SetTheme, &kQVThemeType),
    Effective<kQVPropertyTypeEnum>(kQVPropertyTheme, A::GetEffectiveTheme, A::SetTheme,
                                   &kQVThemeType),
    Plain<kQVPropertyTypeEnum>(kQVPropertyThemeClass, A::GetThemeClass, A::SetThemeClass,
                               &kQVControlTypeType),
    Effective<kQVPropertyTypeEnum>(kQVPropertyThemeClass, A::GetEffectiveThemeClass,
                                   A::SetThemeClass, &kQVControlTypeType),
    Row<kQVPropertyTypeEnum>(kQVPropertyScriptStatus, A::GetScriptStatus, nullptr,
                             &kQVScriptStatusType),
};

// The keys the properties setter sets first, in this order, with their ids.
const char* const kPriorityKeys[] = {
    "lockLocation",
    "lockLoc",
    "rectangle",
    "rect",
    "width",
    "height",
    "style",
    "textSize",
    "fileName",
    "listBehavior",
    "htmlText",
    "text",
    "menuHistory",
    "forePattern",
    "foregroundPattern",
    "textPattern",
    "thumbPattern",
    "backPattern",
    "backgroundPattern",
    "fillPat",
    "hilitePattern",
    "markerPattern",
    "thirdPattern",
    "borderPattern",
    "topPattern",
    "bottomPattern",
    "shadowPattern",
    "focusPattern",
    "patterns",
};

}  // namespace

extern "C" {

// The appearance rows follow the base rows in a table of their own.
const QVPropertyTable kQVObjectPropertyTable = {&kQVObjectAppearancePropertyTable,
                                                uint32_t(std::size(kBaseEntries)), kBaseEntries};
// Has no rows, so FindEntry's second lookup finds nothing for an object that returns this table.
const QVPropertyTable kQVObjectSecondaryPropertyTable = {nullptr, 0, nullptr};

}  // extern "C"

// ---- Rows with more to them ----------------------------------------------------------------

void QVObjectPropertyAccess::SetProperties(QVExecContext& context, void* target, QVArrayRef value) {
    // Works in two passes: first the priority keys, in their fixed order, then the remaining
    // elements in whatever order the array iterates. One pass over the array would lose the fixed
    // order.
    QVObject* object = Of(target);
    uint32_t part_id = Target(target).part_id;
    // Keys match whatever their case, so an element named TEXTSIZE is found by textSize.
    bool case_sensitive = false;
    uint32_t priority_ids[std::size(kPriorityKeys)];
    // The ids are looked up once, since the second pass compares each element against the whole
    // list.
    for (size_t i = 0; i < std::size(kPriorityKeys); ++i)
        priority_ids[i] = KeywordPropertyId(kPriorityKeys[i]);
    // An empty file name would drop an image's picture, unless the image holds none of its own.
    auto skips = [&](uint32_t id, QVValueRef element) {
        return id == kQVPropertyFileName && object->GetType() == kQVObjectKindImage &&
               (object->flags_ & 0x1) == 0 && QVExecValueRefIsEmpty(element);
    };
    auto set = [&](uint32_t id, QVValueRef element) {
        if (skips(id, element)) return;
        // SetProperty consumes the value it is given, while the array goes on owning its element,
        // so a reference is added first.
        QVExecValue incoming = QVExecValueEmpty();
        QVExecValueAdoptValueRef(incoming, QVValueRetain(element));
        // The array sets what it can: a row that fails is passed over, its error ignored.
        (void)object->SetProperty(context, part_id, id, nullptr, false, incoming);
        // Cleared after each element, so that one failure does not make the next element look
        // failed.
        context.IgnoreErrors();
    };
    // The suppression count and the screen lock are undone after the second loop. The loops skip
    // elements with continue and do not return, so both are undone on the normal way out.
    gQVSuppressErrors += 1;
    QVRedrawLockScreen();
    for (size_t i = 0; i < std::size(kPriorityKeys); ++i) {
        // Held as a raw reference, so it is released at the end of the step; the continue above
        // that point is taken when no name was made.
        QVNameRef key;
        if (!QVNameCreateWithNativeChars(kPriorityKeys[i],
                                         std::char_traits<char>::length(kPriorityKeys[i]), key))
            continue;
        // Synonyms are looked up separately: an array holding both rectangle and rect sets both,
        // and rect comes last, so its value stands.
        QVValueRef element = nullptr;
        if (QVArrayFetchValue(value, case_sensitive, key, element) && element != nullptr)
            set(priority_ids[i], element);
        QVValueRelease(key);
    }
    // Iteration state that starts at 0 and is advanced by QVArrayIterate.
    uintptr_t position = 0;
    QVNameRef key;
    QVValueRef element;
    while (QVArrayIterate(value, position, key, element)) {
        QVStringRef text = QVNameGetString(key);
        char word[64];
        uint32_t length = QVStringGetLength(text);
        // The buffer takes 63 characters and the terminator. A key that is empty, longer, or has
        // characters outside the native set is passed over.
        if (length == 0 || length >= sizeof word || !QVStringCanBeNative(text)) continue;
        QVStringGetNativeChars(text, QVRange{0, length}, word);
        word[length] = '\0';
        uint32_t id = KeywordPropertyId(word);
        // Words that are no property are dropped, and so is an id element, which would otherwise
        // renumber the object.
        if (id == 0 || id == kQVPropertyId) continue;
        // Compares ids, not spellings, so a word that shares its id with a priority key is not set
        // a second time here.
        if (std::find(std::begin(priority_ids), std::end(priority_ids), id) !=
            std::end(priority_ids))
            continue;
        set(id, element);
    }
    // Undone in the reverse order of the setup, so redraws held back by the lock happen while
    // errors are still suppressed.
    QVRedrawUnlockScreen();
    gQVSuppressErrors -= 1;
}

void QVObjectPropertyAccess::SetCustomSetName(QVExecContext& context, void* target,
                                              QVStringRef value) {
    // The first set in the list is the current one, so choosing a set means moving it to the
    // front. With the default set, A and B in the list, choosing B gives B, default, A.
    QVObject* object = Of(target);
    QVAutoNameRef name;
    if (!QVNameCreate(value, name.Out())) return Fail(context);
    // The default set, the one with the empty name, is made first, so a new named set goes in
    // front of it and does not stand alone.
    if (object->property_sets_ == nullptr) {
        object->property_sets_ = QVCustomPropertySetCreate(kQVEmptyName);
        if (object->property_sets_ == nullptr) return Fail(context);
    }
    // A reference to the list's head, so that assigning to it below changes the object itself.
    QVCustomPropertySet*& first = object->property_sets_;
    // Already current. From here on the set looked for cannot be the head, so the search can start
    // at the second one.
    if (QVNameIsEqualToCaseless(first->name, name)) return;
    for (QVCustomPropertySet* before = first; before->next != nullptr; before = before->next) {
        QVCustomPropertySet* set = before->next;
        if (!QVNameIsEqualToCaseless(set->name, name)) continue;
        // The set is unlinked from its predecessor before it is linked in front; its properties
        // move along with it.
        before->next = set->next;
        set->next = first;
        first = set;
        return;
    }
    // No set has this name, so an empty one is made and becomes the current set. A failure here
    // leaves the named sets as they were.
    QVCustomPropertySet* set = QVCustomPropertySetCreate(name);
    if (set == nullptr) return Fail(context);
    set->next = first;
    first = set;
}

void QVObjectPropertyAccess::GetCustomSetNames(QVExecContext& context, void* target,
                                               uint32_t& r_count, QVStringRef*& r_names) {
    // Set before anything can fail, so an early return leaves a count of 0 and a null list.
    r_count = 0;
    r_names = nullptr;
    uint32_t count = 0;
    // The default set has no name and is left out. The filling loop below uses the same test, so
    // it writes exactly count names.
    for (QVCustomPropertySet* set = Of(target)->property_sets_; set != nullptr; set = set->next)
        count += QVNameIsEmpty(set->name) ? 0 : 1;
    // An object without named sets returns here, so no block of size zero is asked for.
    if (count == 0) return;
    void* block;
    if (!QVMemoryAllocate(count * sizeof(QVStringRef), block)) return Fail(context);
    auto names = static_cast<QVStringRef*>(block);
    uint32_t i = 0;
    for (QVCustomPropertySet* set = Of(target)->property_sets_; set != nullptr; set = set->next)
        if (!QVNameIsEmpty(set->name)) names[i++] = QVValueRetain(QVNameGetString(set->name));
    // The block and the references in it pass to the caller, which has to release them.
    r_count = count;
    r_names = names;
}

void QVObjectPropertyAccess::SetCustomSetNames(QVExecContext& context, void* target, uint32_t count,
                                               QVStringRef* names) {
    // Takes the sets named in the list out of the old list, in the order given, and makes those
    // that are missing. With A, default and B present, the names B and C give default, B and a new
    // C; A stays behind in the list that is replaced.
    QVObject* object = Of(target);
    // Builds the new list apart, so running out of memory leaves the old one whole.
    QVAutoNameRef name;
    QVCustomPropertySet* named = nullptr;
    // Points at the link to fill next, so appending keeps the given order without walking the
    // list.
    QVCustomPropertySet** tail = &named;
    auto unwind = [&]() {
        // Sets taken from the old list go back to its end.
        QVCustomPropertySet** end = &object->property_sets_;
        // Finds the last link of what remains of the old list. When all sets were taken, that is
        // the head itself.
        while (*end != nullptr)
            end = &(*end)->next;
        *end = named;
        Fail(context);
    };
    for (uint32_t i = 0; i < count; ++i) {
        if (!QVNameCreate(names[i], name.Out())) return unwind();
        // An empty name would stand for the default set, which is handled separately after the
        // loop.
        if (QVNameIsEmpty(name)) continue;
        QVCustomPropertySet* set = nullptr;
        // Walks the links, not the sets, so taking out the first set needs no special case.
        for (QVCustomPropertySet** at = &object->property_sets_; *at != nullptr;
             at = &(*at)->next) {
            if (!QVNameIsEmpty((*at)->name) && QVNameIsEqualToCaseless((*at)->name, name)) {
                set = *at;
                *at = set->next;
                // Cut off from its old successor, which stays in the object's list; otherwise the
                // new list would run on into the old one.
                set->next = nullptr;
                break;
            }
        }
        if (set == nullptr) {
            bool again = false;
            // The name may be missing from the old list because an earlier entry already moved it.
            // The names A and a therefore give one set, not two.
            for (QVCustomPropertySet* at = named; at != nullptr; at = at->next)
                again = again || QVNameIsEqualToCaseless(at->name, name);
            if (again) continue;
            set = QVCustomPropertySetCreate(name);
            // The sets moved so far are still linked in named, so unwinding can put them back.
            if (set == nullptr) return unwind();
        }
        *tail = set;
        tail = &set->next;
    }
    // The default set keeps its properties although the list of names cannot mention it. It is put
    // first, which also makes it the current set.
    QVCustomPropertySet* default_set = nullptr;
    for (QVCustomPropertySet** at = &object->property_sets_; *at != nullptr; at = &(*at)->next) {
        if (QVNameIsEmpty((*at)->name)) {
            default_set = *at;
            *at = default_set->next;
            break;
        }
    }
    // Named sets need a default set before them. With no names and no default set, the object ends
    // up with no sets at all.
    if (default_set == nullptr && named != nullptr) {
        default_set = QVCustomPropertySetCreate(kQVEmptyName);
        if (default_set == nullptr) return unwind();
    }
    if (default_set != nullptr) default_set->next = named;
    // What the object's list still holds at this point are the sets that were not named; the new
    // list takes their place.
    object->ReplaceCustomPropertySets(default_set);
}

// ---- Lookup and the typed helpers ----------------------------------------------------------

namespace {

// Looks in the object's main table first and then in its secondary one, so a row in the main table
// wins. Null when neither serves this combination of property, effective and keyed form.
const QVPropertyEntry* FindEntry(const QVObject& object, uint32_t property, bool effective,
                                 bool arrayed) {
    const QVPropertyEntry* entry =
        QVPropertyTableFindEntry(object.GetPropertyTable(), property, effective, arrayed, 0);
    if (entry == nullptr)
        entry = QVPropertyTableFindEntry(object.GetSecondaryPropertyTable(), property, effective,
                                         arrayed, 0);
    return entry;
}

// Adds to the error list without touching the context's status. Callers learn of the failure from
// the false that GetProperty or SetProperty returns. Without an error list the error is dropped.
void AddLineZeroError(uint32_t code) {
    if (gQVExecErrors != nullptr) gQVExecErrors->Add(code, 0, 0);
}

}  // namespace

const QVPropertyTable* QVObject::GetPropertyTable() const {
    return &kQVObjectPropertyTable;
}

const QVPropertyTable* QVObject::GetSecondaryPropertyTable() const {
    return &kQVObjectSecondaryPropertyTable;
}

bool QVObject::GetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                           QVNameRef key, bool effective, QVExecValue& r_value) {
    // Emptied before anything can fail, so a caller may release the value after a failure, as
    // GetAs does.
    r_value = QVExecValueEmpty();
    // An empty key counts as no key and finds the unkeyed row.
    bool arrayed = key != nullptr && !QVNameIsEmpty(key);
    const QVPropertyEntry* entry = FindEntry(*this, property, effective, arrayed);
    // A row may exist and still have no getter; that is refused in the same way as a missing row.
    if (entry == nullptr || entry->getter == nullptr) {
        AddLineZeroError(kQVExecErrorObjectPropertyGet);
        return false;
    }
    // Lives on the stack for this one access, so accessors must not keep the pointer.
    QVPropertyTarget target = {this, part_id, arrayed ? key : nullptr};
    QVPropertyFetchValue(context, *entry, &target, r_value);
    // The fetch reports through the context, so an error already pending on entry also makes this
    // return false.
    return !context.HasError();
}

// Takes over x_value whether or not the property can be set, so callers must not release it
// afterwards.
bool QVObject::SetProperty(QVExecContext& context, uint32_t part_id, uint32_t property,
                           QVNameRef key, bool effective, QVExecValue& x_value) {
    bool arrayed = key != nullptr && !QVNameIsEmpty(key);
    const QVPropertyEntry* entry = FindEntry(*this, property, effective, arrayed);
    if (entry == nullptr || entry->setter == nullptr) {
        // No setter will consume the value on this path, so it is released here.
        QVExecValueRelease(x_value);
        AddLineZeroError(kQVExecErrorObjectPropertySet);
        return false;
    }
    QVPropertyTarget target = {this, part_id, arrayed ? key : nullptr};
    QVPropertyStoreValue(context, *entry, &target, x_value);
    return !context.HasError();
}

namespace {

// Reads the property and converts it to the kind into the storage.
bool GetAs(QVObject& object, QVExecContext& context, uint32_t part_id, uint32_t property,
           bool effective, uint32_t kind, void* r_storage) {
    // Left uninitialised, because GetProperty empties it before doing anything else.
    QVExecValue value;
    if (!object.GetProperty(context, part_id, property, nullptr, effective, value)) {
        QVExecValueRelease(value);
        return false;
    }
    // The conversion consumes the value.
    return context.ConvertExecValue(value, kind, r_storage);
}

// Raises the error status as well, since a refused property leaves just an entry in the error list
// and the context unmarked.
bool SetFrom(QVObject& object, QVExecContext& context, uint32_t part_id, uint32_t property,
             bool effective, QVExecValue& x_value) {
    if (object.SetProperty(context, part_id, property, nullptr, effective, x_value)) return true;
    context.SetStatus(kQVExecStatusError);
    return false;
}

}  // namespace

// The typed readers differ only in the kind they ask GetAs for. They read without a key, and when
// the property cannot be read the result is left unwritten.
bool QVObject::GetPropertyBoolean(QVExecContext& context, uint32_t part_id, uint32_t property,
                                  bool effective, bool& r_value) {
    return GetAs(*this, context, part_id, property, effective, kQVExecValueKindBool, &r_value);
}

bool QVObject::GetPropertyInteger(QVExecContext& context, uint32_t part_id, uint32_t property,
                                  bool effective, int32_t& r_value) {
    return GetAs(*this, context, part_id, property, effective, kQVExecValueKindInt, &r_value);
}

bool QVObject::GetPropertyUnsigned(QVExecContext& context, uint32_t part_id, uint32_t property,
                                   bool effective, uint32_t& r_value) {
    return GetAs(*this, context, part_id, property, effective, kQVExecValueKindUInt, &r_value);
}

bool QVObject::GetPropertyString(QVExecContext& context, uint32_t part_id, uint32_t property,
                                 bool effective, QVStringRef& r_value) {
    return GetAs(*this, context, part_id, property, effective, kQVExecValueKindStringRef, &r_value);
}

// Keeps the value in its general form. The reference belongs to the caller; GetPropertiesArray
// receives it in a QVAutoValueRef.
bool QVObject::GetPropertyValue(QVExecContext& context, uint32_t part_id, uint32_t property,
                                bool effective, QVValueRef& r_value) {
    return GetAs(*this, context, part_id, property, effective, kQVExecValueKindValueRef, &r_value);
}

bool QVObject::SetPropertyToBoolean(QVExecContext& context, uint32_t part_id, uint32_t property,
                                    bool effective, bool value) {
    // The setters with a typed argument wrap it in a QVExecValue marked with its kind; converting
    // it to what the row expects is left to the store.
    QVExecValue incoming = QVExecValueEmpty();
    incoming.bool_value = value;
    incoming.kind = kQVExecValueKindBool;
    return SetFrom(*this, context, part_id, property, effective, incoming);
}

bool QVObject::SetPropertyToValue(QVExecContext& context, uint32_t part_id, uint32_t property,
                                  bool effective, QVValueRef value) {
    QVExecValue incoming = QVExecValueEmpty();
    // Labels the value as a string without converting it, so the caller has to pass a string;
    // other types go through SetPropertyToAnyValue. The added reference is the one the store
    // consumes.
    incoming.stringref_value = static_cast<QVStringRef>(QVValueRetain(value));
    incoming.kind = kQVExecValueKindStringRef;
    return SetFrom(*this, context, part_id, property, effective, incoming);
}

bool QVObject::SetPropertyToAnyValue(QVExecContext& context, uint32_t part_id, uint32_t property,
                                     bool effective, QVValueRef value) {
    QVExecValue incoming = QVExecValueEmpty();
    // Takes the kind from the value itself, so numbers and arrays pass as what they are. The
    // caller keeps its own reference.
    QVExecValueAdoptValueRef(incoming, QVValueRetain(value));
    return SetFrom(*this, context, part_id, property, effective, incoming);
}

bool QVObject::SetPropertyToData(QVExecContext& context, uint32_t part_id, uint32_t property,
                                 bool effective, QVDataRef value) {
    QVExecValue incoming = QVExecValueEmpty();
    incoming.dataref_value = value;
    incoming.kind = kQVExecValueKindDataRef;
    return SetFrom(*this, context, part_id, property, effective, incoming);
}

bool QVObject::SetPropertyToPoint(QVExecContext& context, uint32_t part_id, uint32_t property,
                                  bool effective, QVPoint value) {
    QVExecValue incoming = QVExecValueEmpty();
    incoming.point_value = value;
    incoming.kind = kQVExecValueKindPoint;
    return SetFrom(*this, context, part_id, property, effective, incoming);
}

bool QVObject::SetPropertyInNewContext(uint32_t part_id, uint32_t property, bool effective,
                                       QVValueRef value) {
    // A context of its own keeps a failure from marking one that is in use. The status ends with
    // this call, so the returned bool is what tells the caller of a failure.
    QVExecContext context;
    return SetPropertyToAnyValue(context, part_id, property, effective, value);
}

void QVObject::RedrawAllIfControl() {
    // Does nothing for an object that is no control, such as a stack or a card, so setters shared
    // by all kinds can call it without a test.
    if (auto control = dynamic_cast<QVControl*>(this)) control->RedrawAll();
}

// ---- The virtual setters of this table's rows ---------------------------------------------

namespace {

// Gives every control's entry for a card the card's new id.
class CardDataRenumbering : public QVObjectVisitor {
public:
    CardDataRenumbering(uint32_t old_id, uint32_t new_id) : old_id_(old_id), new_id_(new_id) {}
    // A group's entry is its children's, which the walk reaches one by one.
    bool OnGroup(QVObject*) override { return true; }
    bool OnControl(QVObject* object) override {
        auto control = static_cast<QVControl*>(object);
        // A control without an entry for the old id is left alone. Returning true lets the walk go
        // on to the next control.
        if (void* data = control->GetCardData(old_id_, true)) control->SetCardData(new_id_, data);
        return true;
    }

private:
    uint32_t old_id_;
    uint32_t new_id_;
};

}  // namespace

void QVObject::SetIdProperty(QVExecContext& context, uint32_t id) {
    // Id 0, the present id and an object without an owner are passed over without an error.
    if (id == 0 || id == id_ || GetOwner() == nullptr) return;
    QVStackBase* stack = QVAsStack(StackOf(this));
    if (stack != nullptr && stack->IsEditingBackground())
        return context.Throw(kQVExecErrorIdEditingBackground);
    // The id is claimed before anything is changed, so a refusal leaves the object, its owner and
    // the controls' data as they were.
    if (stack != nullptr && !stack->ClaimObjectId(id))
        return context.ThrowWithNumber(kQVExecErrorIdInUse, id);
    uint32_t old = id_;
    // Controls keep data for a card under that card's id. When card 1002 becomes 2000, entries
    // under 1002 would no longer be found, so the whole stack is walked to enter them under 2000.
    if (GetType() == kQVObjectKindCard && stack != nullptr) {
        CardDataRenumbering renumbering(old, id);
        stack->Visit(kQVVisitRecurse | kQVVisitStackWalk, 0, renumbering);
    }
    QVObject* owner = GetOwner();
    // A card refers to its controls by id, so its reference is changed along with the control's
    // own.
    if (owner->GetType() == kQVObjectKindCard)
        static_cast<QVCard*>(owner)->RenumberControl(old, id);
    // An object the cache held is entered again under its new id.
    bool cached = IsInIdCache();
    // Has to come before id_ changes, while the object can still be found under the old id;
    // whether it was cached was read beforehand, as this call ends it.
    UncacheFromStack();
    id_ = id;
    if (cached && stack != nullptr) stack->CacheObject(this);
    // Sent last, so a handler for the message already finds the object under its new id.
    if (!NotifyNumbers(this, gQVNameIdChanged, old, id)) Fail(context);
}

void QVObject::SetNameProperty(QVExecContext& context, QVStringRef value) {
    QVAutoStringRef text;
    QVAutoNameRef name;
    // Works on a mutable copy, because the string is the caller's. A line break in a name becomes
    // an underscore: "a" and "b" on two lines give a_b.
    if (!QVStringMutableCopy(value, text.Out()) ||
        !QVStringFindAndReplaceChar(text, '\n', '_', kQVStringCompareExact) ||
        !QVNameCreate(text, name.Out()))
        return Fail(context);
    // Names are compared by reference, not by text, and the message is sent just when the
    // reference differs.
    if (name.Get() != name_) {
        // SetName may drop the last reference to the old name, which the message still needs, so
        // one is kept here.
        QVAutoNameRef old = QVAutoNameRef::Retained(name_);
        SetName(name);
        if (!NotifyValues(this, gQVNameNameChanged, QVNameGetString(old), QVNameGetString(name)))
            return Fail(context);
    }
    // Reached for an unchanged name too, so setting the same name still redraws a control.
    RedrawAllIfControl();
}

void QVObject::SetScriptProperty(QVExecContext& context, QVStringRef value) {
    QVStackBase* stack = QVAsStack(StackOf(this));
    if (stack != nullptr && !stack->IsUnlocked()) return context.Throw(kQVExecErrorScriptLocked);
    // Replacing the script releases its handlers, which a running script is still using, so this
    // is refused while the use count is not zero.
    if (script_use_count_ != 0) return context.Throw(kQVExecErrorScriptWhileRunning);
    // An empty script needs no parsing: handlers and presence marks are dropped at once, and the
    // result is left as it was.
    if (QVStringIsEmpty(value)) {
        if (handlers_ != nullptr) handlers_->Release();
        handlers_ = nullptr;
        SetScriptString(kQVEmptyString);
        handler_presence_ = 0;
        return;
    }
    uint32_t length = QVStringGetLength(value);
    QVAutoStringRef text;
    // The stored script ends in a line break. A text that has one is shared as it is; another is
    // copied and extended. The length is at least 1 here, since an empty text returned above.
    if (QVStringGetCharAtIndex(value, length - 1) == '\n') {
        text.Reset(QVValueRetain(value));
    } else {
        QVAutoStringRef grown;
        if (!QVStringMutableCopy(value, grown.Out()) || !QVStringAppendChar(grown, '\n') ||
            !grown.HandTo(QVStringCopyAndRelease, text.Out()))
            return Fail(context);
    }
    SetScriptString(text);
    // The new string is plain text, so the mark of a hidden script is taken off before the stack
    // is asked to hide it again.
    internal_ &= uint8_t(~kQVObjectInternalHiddenScript);
    if (stack != nullptr) stack->HideObjectScript(this);
    if (QVModeCompilesScriptOnSet(id_)) {
        handler_presence_ = 0;
        // Cleared before parsing, so that errors from an earlier script are not reported for this
        // one.
        if (gQVParseErrors != nullptr) gQVParseErrors->Clear();
        // The parse errors are read just below.
        (void)ParseScript(false, true);
    }
    // An empty result tells the calling script that the text was accepted without parse errors.
    if (gQVParseErrors == nullptr || gQVParseErrors->GetCount() == 0) {
        context.SetTheResultToEmpty();
        return;
    }
    // Parse errors do not undo the change: the script stays set and the error text goes into the
    // result. The list is cleared once it has been copied.
    QVAutoStringRef errors;
    if (!gQVParseErrors->CopyText(errors.Out())) return Fail(context);
    context.SetTheResultToValue(errors);
    gQVParseErrors->Clear();
}

void QVObject::SetBehaviorProperty(QVExecContext& context, QVStringRef text) {
    // An old behaviour that does not resolve is none, which is replaced all the same.
    (void)ResolveBehavior();
    // The checks from here down to the cycle test change nothing that is linked yet, so a refusal
    // leaves the present behavior in place.
    QVParentScript* entry = GetBehaviorParentScript();
    QVObject* current = entry != nullptr ? entry->GetObject() : nullptr;
    // Replacing a behavior whose script is in use would take it away from the handler that is
    // running.
    bool running = current != nullptr && current->script_use_count_ != 0;
    if (QVStringIsEmpty(text)) {
        if (running) return context.Throw(kQVExecErrorBehaviorRunning);
        ReleaseBehavior();
        return;
    }
    QVObjectRef ref;
    // The text may well name nothing. The lookup's own errors are suppressed and its status is
    // reset below, so that one error of this method is reported for it.
    gQVSuppressErrors += 1;
    bool found = QVChunkResolveObjectReference(context, text, ref);
    gQVSuppressErrors -= 1;
    // Naming nothing is reported below.
    context.SetStatus(kQVExecStatusNormal);
    QVObject* behavior = found ? ref.object : nullptr;
    // A text naming nothing is refused even without a behaviour, so a typo does not pass.
    if (behavior != nullptr && behavior == current) return;
    // Unlike removal above, a change is refused here after the new object has been looked up.
    if (running) return context.Throw(kQVExecErrorBehaviorRunning);
    // The test for null has to come first, since the kind is read from the object.
    if (behavior == nullptr ||
        (behavior->GetType() != kQVObjectKindButton && behavior->GetType() != kQVObjectKindStack))
        return context.Throw(kQVExecErrorBehaviorNoObject);
    // A chain longer than the registry has entries goes round a loop without this object.
    uint32_t steps = QVParentScriptTableGetCount() + 1;
    // Follows the new behavior's own chain to see whether it leads back here. If B has behavior C
    // and C has this object, giving this object B is refused at the third step. The first step
    // refuses an object as its own behavior.
    for (QVObject* at = behavior; at != nullptr && steps-- > 0;) {
        if (at == this) return context.Throw(kQVExecErrorBehaviorCycle);
        // Unresolved, the link is none and the chain ends there.
        (void)at->ResolveBehavior();
        // Read after resolving, so that a link stored by id and stack name leads to its object.
        QVParentScript* link = at->GetBehaviorParentScript();
        at = link != nullptr ? link->GetObject() : nullptr;
    }
    QVObjectHandle* stack = behavior->GetStackHandle();
    QVObject* stack_object = stack != nullptr ? stack->Get() : nullptr;
    // The name is retained because the stack's handle is released before the name is used.
    QVAutoNameRef stack_name =
        QVAutoNameRef::Retained(stack_object != nullptr ? stack_object->GetName() : kQVEmptyName);
    if (stack != nullptr) stack->Release();
    // A stack is registered with id 0, which GetBehavior later reads as naming the stack itself.
    QVParentScriptUse* use = QVParentScriptAcquire(
        this, behavior->GetType() == kQVObjectKindButton ? behavior->GetId() : 0, stack_name);
    if (use == nullptr) return Fail(context);
    // The object is already at hand, so the entry is tied to it directly and needs no lookup by id
    // and name.
    use->GetParentScript()->Resolve(behavior);
    // The new behavior's own link is resolved before Inherit runs, so that the chain to inherit
    // from is complete.
    bool resolved = behavior->ResolveBehavior();
    // On failure the new use is released and behavior_ has not been touched, so the old behavior
    // stays in force.
    if (!use->Inherit() || !resolved) {
        use->Release();
        return Fail(context);
    }
    // The old behavior is given up only once the new one is ready.
    ReleaseBehavior();
    behavior_ = use;
    // Objects using this one as their behaviour see its new chain.
    if ((internal_ & kQVObjectInternalBehaviorScript) != 0)
        if (QVParentScript* mine = QVParentScriptFindForObject(this))
            if (!mine->ReinheritAll()) Fail(context);
}

void QVObject::SetShowBorder(QVExecContext&, bool value) {
    // ChangeFlags tells whether the bit changed, so setting the same value does not redraw.
    if (ChangeFlags(value, kQVObjectFlagShowBorder)) RedrawAllIfControl();
}

void QVObject::SetShowFocusBorder(QVExecContext&, bool value) {
    // Read before the change, because the border's width may differ afterwards. If it goes from 3
    // to 0, the redraw still uses a margin of 3 and wipes out the old border.
    uint16_t margin = GetFocusBorderWidth();
    if (!ChangeExtraFlags(!value, kQVObjectExtraHideFocusBorder)) return;
    // The area the focus border covered, or covers now.
    if (auto control = dynamic_cast<QVControl*>(this)) {
        uint16_t now = GetFocusBorderWidth();
        control->RedrawWithMargin(now > margin ? now : margin);
    }
}

void QVObject::SetBorderWidth(QVExecContext&, uint16_t value) {
    // Keeps the low byte, so a width of 257 is stored as 1. A control is redrawn even when the
    // width stays the same.
    border_width_ = uint8_t(value & 0xFF);
    RedrawAllIfControl();
}

void QVObject::SetOpaque(QVExecContext&, bool value) {
    if (ChangeFlags(value, kQVObjectFlagOpaque)) RedrawAllIfControl();
}

void QVObject::SetShadow(QVExecContext&, const QVShadowValue& value) {
    // A shadow comes as a boolean or as an offset. The boolean switches the flag and leaves the
    // offset alone; an offset switches the shadow on too, even when it is 0.
    if (value.is_boolean != 0) {
        if (ChangeFlags((value.value & 0xFF) != 0, kQVObjectFlagShadow)) RedrawAllIfControl();
        return;
    }
    ChangeFlags(true, kQVObjectFlagShadow);
    // The low byte is taken as signed, as in the shadow offset row: 4 stays 4 and 255 becomes -1.
    shadow_offset_ = int8_t(uint8_t(value.value & 0xFF));
}

void QVObject::SetThreeD(QVExecContext&, bool value) {
    if (ChangeFlags(value, kQVObjectFlagThreeD)) RedrawAllIfControl();
}

void QVObject::SetVisible(QVExecContext&, bool value) {
    auto control = dynamic_cast<QVControl*>(this);
    // Taken before the flag changes, so the redraw below still knows the area the control covered
    // while it was shown. An object that is no control has just its own rectangle.
    QVRectangle former = control != nullptr ? control->GetDrawnRect() : rect_;
    // Setting the present visibility again ends here, with no signal, redraw or change of focus.
    if (!ChangeFlags(value, kQVObjectFlagVisible)) return;
    SignalChanged(kQVPropertyVisible);
    VisibilityChanged(value);
    if (control != nullptr) {
        control->RedrawAfterVisibilityChange(former);
        control->RedrawSelectionHandles();
    }
    // Runs after the flag has changed, since it asks IsVisible to tell showing from hiding.
    UpdateAfterVisibilityChange(true, true);
}

void QVObject::UpdateAfterVisibilityChange(bool drop_focus, bool resize_group) {
    // Settles focus, group size and pointer after an object is shown, hidden or moved. Whether the
    // pointer is concerned is worked out first, and the mouse move is sent last.
    QVObject* stack = StackOf(this);
    QVPoint where{};
    // Without a display there is no mouse stack, so the pointer part is skipped while focus and
    // group size are still handled.
    QVObject* mouse_stack =
        gQVDisplay != nullptr ? gQVDisplay->GetMouseStackAndLocation(where) : nullptr;
    bool under_pointer = false;
    // The pointer matters just for an open object in the stack under the mouse. The test also
    // makes sure that mouse_stack is not null when under_pointer is set.
    if (open_count_ != 0 && stack != nullptr && mouse_stack == stack) {
        if (IsVisible(false)) {
            QVPoint mouse = gQVDisplay->GetMousePosition();
            // The right and bottom edges are outside: with x 10 and width 20, positions 10 to 29
            // count.
            under_pointer = mouse.x >= rect_.x && mouse.x < rect_.x + int32_t(rect_.width) &&
                            mouse.y >= rect_.y && mouse.y < rect_.y + int32_t(rect_.height);
        }
        // Hidden, or moved off the pointer: it was under the pointer when the card's mouse
        // control is it or inside it, and that control must hear that the mouse left.
        if (QVCard* card = !under_pointer ? CardOfPart(this, 0) : nullptr) {
            QVObjectPointer* pointer = card->GetMousePointer();
            // Climbs from the mouse control through its owners, so hiding a group is noticed when
            // the pointer was on a control inside it.
            for (QVObject* inside = pointer != nullptr ? pointer->Get() : nullptr;
                 inside != nullptr && !under_pointer; inside = inside->GetOwner())
                under_pointer = inside == this;
        }
    }
    auto control = dynamic_cast<QVControl*>(this);
    if (drop_focus && (state_ & kQVObjectStateFocused) != 0) {
        // The card is told while the object still counts as focused; after that the grabbed mark
        // is cleared from a control.
        if (QVCard* card = CardOfPart(this, 0)) card->KeyFocusOut();
        if (control != nullptr) state_ &= ~uint32_t(kQVControlStateGrabbed);
    }
    // The group is resized before the mouse move, so the move is judged against the new layout.
    if (resize_group && control != nullptr) control->ResizeParentGroup();
    // Replays the pointer's present position, so the stack works out again which control the mouse
    // is in, although the mouse itself did not move.
    if (under_pointer) mouse_stack->MouseMove(where.x, where.y);
}

void QVObject::SetInvisible(QVExecContext& context, bool value) {
    // Goes through SetVisible, so hiding by either property signals, redraws and updates the focus
    // in the same way.
    SetVisible(context, !value);
}

void QVObject::SetEnabled(QVExecContext& context, bool value) {
    // Disabled is the stored form, so the work is done by SetDisabled.
    SetDisabled(context, !value);
}

void QVObject::SetDisabled(QVExecContext&, bool value) {
    bool changed = ChangeFlags(value, kQVObjectFlagDisabled);
    // Drops the focus even when the object was disabled already, because the test does not depend
    // on changed.
    if (value && (state_ & kQVObjectStateFocused) != 0)
        if (QVCard* card = CardOfPart(this, 0)) card->KeyFocusOut();
    if (changed) RedrawAllIfControl();
}

void QVObject::SetInk(QVExecContext&, uint32_t value) {
    // Compared before the value is narrowed to a byte, so the present ink returns without a
    // redraw.
    if (value == ink_) return;
    ink_ = uint8_t(value);
    RedrawAllIfControl();
}

void QVObject::SetCantSelect(QVExecContext&, bool value) {
    // The result of the change is not looked at, so a control is redrawn even when the value stays
    // the same.
    ChangeExtraFlags(value, kQVObjectExtraCantSelect);
    RedrawAllIfControl();
}

void QVObject::SetBlendLevel(QVExecContext&, uint16_t value) {
    // The property counts transparency: 30 is stored as opacity 70. Levels above 100 would wrap
    // below zero, so they give 0, fully transparent.
    uint8_t opacity = value <= 100 ? uint8_t(100 - value) : 0;
    if (opacity == opacity_) return;
    opacity_ = opacity;
    // A layer of its own is only composited again: its stack redraws where it is drawn.
    if (open_count_ != 0 && GetType() >= kQVObjectKindGroup && GetOwner() != nullptr) {
        // The kind was checked above, so the cast holds; the owner was checked too, as it receives
        // the dirty area.
        auto control = static_cast<QVControl*>(this);
        if (control->GetLayerMode() == kQVLayerModeDynamic) {
            // Marks the area the control is drawn in and returns, so the control's own contents
            // are not redrawn.
            GetOwner()->DirtyStackRect(control->GetDrawnRect());
            return;
        }
    }
    RedrawAllIfControl();
}

void QVObject::SetTheme(QVExecContext&, uint32_t value) {
    // Fonts may depend on the theme, so ThemeChanged has to run after the new value is stored.
    theme_ = value;
    ThemeChanged();
}

void QVObject::ThemeChanged() {
    QVObject* owner = GetOwner();
    // Fonts are worked out from the owner's font, or from none at the top. The layout is
    // recomputed just when that reports a change, while a control is redrawn in either case.
    if (RecomputeFonts(owner != nullptr ? owner->GetFont() : nullptr, true)) Recompute();
    RedrawAllIfControl();
}
