/*
 * Builds an ordered set of the objects a message to one object could reach, and answers
 * introspection queries from that set or from the object alone. QVMessagePathSetCollect fills the
 * set through AddFrontScripts and AddWithBehaviors, which both end in Add, where duplicates are
 * dropped and scripts get compiled. The effective queries then walk the set, skip members whose
 * stack is locked, and treat the queried object more fully than the others. Results are built in
 * local holders and handed out on success; a failure leaves the result null and sets an error
 * status or throws. The same code supplies the engine module's compiler host, which takes effect
 * once QVObjectsRegisterIntrospection has run.
 */
#include "engine/objects/message_path_set.h"

#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/ring_list.h"
#include "engine/objects/stack_base.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_errors.h"
#include "engine/script/handler.h"
#include "engine/script/layer_calls.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/auto_ref.h"

namespace {

constexpr uint32_t kStatusError = kQVExecStatusError;

QVObject* StackOf(QVObject* object) {
    return QVHost().GetStack(object);
}

// An object for which QVAsStack yields null counts as readable; a stack withholds its scripts just
// when it reports that it is not unlocked.
bool MayReadScripts(QVObject* object) {
    QVStackBase* stack = QVAsStack(StackOf(object));
    return stack == nullptr || stack->IsUnlocked();
}

// The letters of the handler kinds, in kind order.
constexpr char kKindLetters[] = "MFGSBA";

// Appends the lines of the object's compiled handlers ("P" for a private one, the kind letter,
// the name, the first and last line), the first with the object's long id.
bool AppendHandlerLines(QVObject* object, bool with_private, QVStringRef lines) {
    QVHandlerList* list = object->GetHandlers();
    // No compiled handlers is an empty listing, not a failure, so the caller goes on to the next
    // object.
    if (list == nullptr) return true;
    QVAutoStringRef id;
    bool first = true;
    // Kinds run from 1 while the letters are indexed from 0, hence the "- 1" below: kind 1 gives M
    // and kind 6 gives A.
    for (uint32_t kind = 1; kind <= 6; ++kind) {
        for (uint32_t i = 0; i < list->GetHandlerCount(kind); ++i) {
            QVHandler* handler = list->GetHandler(kind, i);
            // Skipped before the separator is written, so a left-out private handler leaves no
            // blank line.
            if (handler->IsPrivate() && !with_private) continue;
            // Tests the whole text rather than this object's part of it, so the first line of a
            // second object is also parted from the previous object's last line.
            if (QVStringGetLength(lines) != 0 && !QVStringAppendChar(lines, u'\n')) return false;
            char letter[2] = {kKindLetters[kind - 1], 0};
            bool ok =
                QVStringAppendFormat(lines, "%s%s %@ %d %d", handler->IsPrivate() ? "P" : "",
                                     letter, QVNameGetString(handler->GetName()),
                                     int(handler->GetFirstLine()), int(handler->GetEndLine()));
            if (ok && first)
                ok = object->FormatNameOrId(kQVNameFormLongId, id.Out()) &&
                     QVStringAppendFormat(lines, " %@", id.Get());
            if (!ok) return false;
            first = false;
        }
    }
    return true;
}

// The engine module's way into the object model for compiling a script and naming its object.
class ScriptCompiler final : public QVEngineModuleHost {
public:
    bool CompiledScript(QVObject* object, QVHandlerList*& r_handlers) override {
        bool valid = object->ParseScript(false, false);
        // The list is handed out even when parsing failed; the return value alone tells whether it
        // is valid. No reference is added for the caller here.
        r_handlers = object->GetHandlers();
        return valid;
    }
    bool CopyLongName(QVObject* object, QVStringRef& r_name) override {
        return object->FormatNameOrId(kQVNameFormLongNameByStackName, r_name);
    }
};

// constinit makes this a compile-time constant initialisation, so its address can be registered
// whatever the order of the other static objects.
constinit ScriptCompiler sScriptCompiler;

}  // namespace

QVMessagePathSet::~QVMessagePathSet() {
    // Frees the array of pointers alone; the set holds no references to the objects, so they must
    // outlive its use.
    QVMemoryDeallocate(objects_);
}

bool QVMessagePathSet::Add(QVObject* object) {
    // A linear search keeps the first position of an object, which is what makes the order that of
    // the first reach.
    for (uint32_t i = 0; i < count_; ++i)
        if (objects_[i] == object) return true;
    if (count_ == capacity_) {
        // Room grows 8, 16, 32 and so on. Doubling 2^31 wraps to 0, which the comparison below
        // catches as smaller than the old capacity.
        uint32_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
        void* block = nullptr;
        if (capacity < capacity_ ||
            !QVMemoryReallocate(objects_, sizeof(QVObject*) * size_t(capacity), block))
            return false;
        // The member is replaced after success and not before, so on failure the destructor still
        // has the old pointer to free.
        objects_ = static_cast<QVObject**>(block);
        capacity_ = capacity;
    }
    // A script that does not compile has no handlers to send to; the errors are reported.
    (void)object->ParseScript(false, false);
    objects_[count_++] = object;
    return true;
}

bool QVMessagePathSet::AddWithBehaviors(QVObject* object) {
    if (!Add(object)) return false;
    // An object met again is not added twice, but its chain is still followed; a chain is
    // finite since a behaviour referring to itself is blocked.
    for (QVParentScriptUse* use = object->GetBehaviorUse(); use != nullptr;
         use = use->GetChained()) {
        QVParentScript* behavior = use->GetParentScript();
        // A link that is blocked or has no object yet gives null here, which ends the chain.
        QVObject* script =
            behavior != nullptr && !behavior->IsBlocked() ? behavior->GetObject() : nullptr;
        // Two ends share this return: a chain that stops at an unresolved link is a success
        // (true), while an Add that failed with a real script is not (false).
        if (script == nullptr || !Add(script)) return script == nullptr;
    }
    return true;
}

bool QVMessagePathSet::AddFrontScripts(QVMessagePathEntry* list) {
    return QVRingListEach(list, [&](QVMessagePathEntry* entry) {
        // An entry without a live object is passed over by returning true, which lets the walk
        // continue; false reports a failed addition.
        QVObject* object = entry->GetLiveObject();
        return object == nullptr || AddWithBehaviors(object);
    });
}

// Adds in the order of travel, because the first addition fixes an object's place. The result is
// moved out at the very end, so a failure leaves r_set as the caller had it.
bool QVMessagePathSetCollect(QVObject* object, std::unique_ptr<QVMessagePathSet>& r_set) {
    std::unique_ptr<QVMessagePathSet> set(new (std::nothrow) QVMessagePathSet);
    bool ok = set != nullptr && set->AddFrontScripts(gQVFrontScripts);
    // The owners up to the stack's; the dispatcher has no script of its own.
    for (QVObject* at = object; ok && at != nullptr && at != gQVDispatcher; at = at->GetOwner())
        ok = set->AddWithBehaviors(at);
    ok = ok && set->AddFrontScripts(gQVBackScripts);
    for (uint32_t i = 0; ok && i < QVLibraryStacksCount(); ++i) {
        QVObject* library = QVLibraryStacksGet(i);
        // The object itself already entered through the owner loop. A library that is also one of
        // its owners keeps that earlier place, since Add ignores the repeat.
        if (library != nullptr && library != object) ok = set->AddWithBehaviors(library);
    }
    if (!ok) return false;
    r_set = std::move(set);
    return true;
}

extern "C" {

void QVObjectGetAvailableHandlers(QVExecContext& context, QVObject* object, bool effective,
                                  QVStringRef& r_lines) {
    r_lines = nullptr;
    QVAutoStringRef lines;
    // Starting from an empty mutable text means an object without handlers gives an empty text,
    // not an error.
    bool ok = QVStringCreateMutable(0, lines.Out());
    if (!effective) {
        // A script that does not compile lists no handlers; its errors are not this call's.
        (void)object->ParseScript(false, false);
        ok = ok && AppendHandlerLines(object, true, lines);
    } else {
        std::unique_ptr<QVMessagePathSet> set;
        ok = ok && QVMessagePathSetCollect(object, set);
        // Locked members are left out silently, and private handlers are listed for the queried
        // object alone, since its own private ones are not reachable through the others.
        for (uint32_t i = 0; ok && i < set->GetCount(); ++i)
            if (MayReadScripts(set->Get(i)))
                ok = AppendHandlerLines(set->Get(i), set->Get(i) == object, lines);
    }
    if (!ok || !lines.HandTo(QVStringCopyAndRelease, r_lines)) {
        r_lines = nullptr;
        context.SetStatus(kStatusError);
    }
}

void QVObjectGetAvailableVariables(QVExecContext& context, QVObject* object, QVNameRef key,
                                   QVStringRef& r_value) {
    r_value = nullptr;
    // Likewise.
    (void)object->ParseScript(false, false);
    QVHandlerList* list = object->GetHandlers();
    bool ok = true;
    if (list == nullptr) {
        r_value = QVValueRetain(kQVEmptyString);
    } else if (key != nullptr) {
        QVStringRef text = QVNameGetString(key);
        uint32_t comma = 0;
        uint32_t length = QVStringGetLength(text);
        // Finds the first comma. For the key "M,mouseUp" it stops at 1, and the name is the 7
        // characters from index 2.
        while (comma < length && QVStringGetCharAtIndex(text, comma) != u',')
            comma += 1;
        QVAutoStringRef name_text;
        QVAutoNameRef name;
        QVHandler* handler = nullptr;
        // A key without a comma names no handler and gets the empty text, as an unknown handler
        // does, rather than an error.
        if (comma == length) {
            r_value = QVValueRetain(kQVEmptyString);
        } else if (!QVStringCopySubstring(text, QVRange{comma + 1, length - comma - 1},
                                          name_text.Out()) ||
                   !QVNameCreate(name_text, name.Out())) {
            ok = false;
        } else {
            // The message kind is the default for "M" and for every letter without a case below.
            // The first character alone decides.
            uint32_t kind = kQVHandlerKindMessage;
            switch (QVStringGetCharAtIndex(text, 0)) {
                case u'A':
                    kind = kQVHandlerKindAfter;
                    break;
                case u'B':
                    kind = kQVHandlerKindBefore;
                    break;
                case u'F':
                    kind = kQVHandlerKindFunction;
                    break;
                case u'G':
                    kind = kQVHandlerKindGetProp;
                    break;
                case u'S':
                    kind = kQVHandlerKindSetProp;
                    break;
                default:
                    break;
            }
            if (list->FindHandler(kind, name, handler) != kQVExecStatusNormal || handler == nullptr)
                r_value = QVValueRetain(kQVEmptyString);
            else
                ok = handler->GetVariableNames(true, r_value);
        }
    } else {
        // Without a key the answer is the script locals, a line break and the script globals; the
        // break is there even when either part is empty.
        QVAutoStringRef locals, globals;
        ok = list->GetScriptLocalNames(locals.Out()) && list->GetScriptGlobalNames(globals.Out()) &&
             QVStringFormat(r_value, "%@\n%@", locals.Get(), globals.Get());
    }
    if (!ok) {
        r_value = nullptr;
        context.SetStatus(kStatusError);
    }
}

void QVObjectGetScriptDescription(QVExecContext& context, QVObject* object, bool effective,
                                  QVValueRef& r_value) {
    r_value = nullptr;
    // Describes one member as an array. On success the caller receives a reference it must release
    // or hand on; on failure r_description is left alone.
    auto describe = [&](QVObject* member, bool full, QVArrayRef& r_description) {
        QVAutoValueRef script_object;
        QVValueRef description = nullptr;
        if (!QVEngineScriptObjectCreate(member, 0, script_object.Out())) return false;
        QVArrayRef array = nullptr;
        if (!QVEngineExecDescribeScriptOfScriptObject(context, script_object, full, array))
            return false;
        description = array;
        // The conversion works on the variable in place, so from here on it is description, not
        // array, that has to be released or returned.
        if (!QVExtensionConvertToScriptValue(context, description)) {
            QVValueRelease(description);
            return false;
        }
        r_description = static_cast<QVArrayRef>(description);
        return true;
    };
    if (!effective) {
        // Asked for one object, a locked stack is an error; in the effective form below the same
        // object is just skipped.
        if (!MayReadScripts(object)) return context.Throw(kQVExecErrorScriptLocked);
        QVArrayRef description = nullptr;
        if (!describe(object, true, description)) return context.SetStatus(kStatusError);
        r_value = description;
        return;
    }
    std::unique_ptr<QVMessagePathSet> set;
    QVAutoArrayRef members;
    // The keys are looked up once; either can be missing when memory runs out.
    QVNameRef object_key = QVNAME("object");
    QVNameRef description_key = QVNAME("description");
    bool ok = object_key != nullptr && description_key != nullptr &&
              QVArrayCreateMutable(members.Out()) && QVMessagePathSetCollect(object, set);
    // Counts stored entries rather than set positions, so skipping leaves no hole: with the second
    // of three members locked, the first and third get indexes 1 and 2.
    int32_t index = 1;
    for (uint32_t i = 0; ok && i < set->GetCount(); ++i) {
        QVObject* member = set->Get(i);
        if (!MayReadScripts(member)) continue;
        QVAutoArrayRef entry;
        QVArrayRef description = nullptr;
        QVAutoStringRef id;
        // The full description is for the queried object; the other members get the reduced one.
        ok = describe(member, member == object, description);
        // Takes over the reference before the next step can fail, so each way out of this pass
        // releases it. After a failed describe it holds null.
        QVAutoArrayRef held(description);
        ok = ok && QVArrayCreateMutable(entry.Out()) &&
             member->FormatNameOrId(kQVNameFormLongId, id.Out()) &&
             QVArrayStoreValue(entry, false, object_key, id) &&
             QVArrayStoreValue(entry, false, description_key, held) &&
             QVArrayStoreValueAtIndex(members, index++, entry);
    }
    QVArrayRef result = nullptr;
    // r_value is still null from the top of the function, so an error leaves nothing for the
    // caller to release.
    if (!ok || !members.HandTo(QVArrayCopyAndRelease, result))
        return context.SetStatus(kStatusError);
    r_value = result;
}

void QVObjectGetBehaviorUses(QVExecContext& context, QVObject* object, QVArrayRef& r_uses) {
    r_uses = nullptr;
    QVParentScript* behavior = QVParentScriptFindForObject(object);
    // An object that is no behaviour of any other gets an empty array rather than an error.
    bool ok = behavior != nullptr ? behavior->ListUses(r_uses)
                                  : QVArrayCreate(false, nullptr, nullptr, 0, r_uses);
    if (!ok) {
        r_uses = nullptr;
        context.SetStatus(kStatusError);
    }
}

void QVObjectsRegisterIntrospection(void) {
    // Stores a plain pointer to a static object, so nothing has to be released and a repeated call
    // changes nothing.
    gQVMachineHosts.engine_module = &sScriptCompiler;
}

}  // extern "C"
