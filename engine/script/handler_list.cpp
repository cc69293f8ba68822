// Handler lists: compiling a script, finding handlers, and the script-level declarations.
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/script/container.h"
#include "engine/script/declarations.h"
#include "engine/script/engine_names.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/layer_calls.h"
#include "engine/script/object_handle.h"
#include "engine/script/script_arrays.h"
#include "engine/script/tokenizer.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"

extern "C" {
// Variables of the previous compile, parked here by Parse while the new script is read.
// NewScriptLocal takes one over by name and sets its entry to null; DeletePreservedLocals deletes
// what is left.
QVVariable** gQVPreservedLocals = nullptr;
uint16_t gQVPreservedLocalCount = 0;
// When set, indexed by a preserved local's old position: NewScriptLocal writes the position the
// variable has in the new script. It may be null, so writers test it first, and Parse frees it at
// the end.
uint32_t* gQVLocalMapping = nullptr;
// When zero, Parse lets Clear delete the old script locals instead of parking them, so a local
// declared again starts as a new variable.
uint8_t gQVPreserveVariables = 0;
}

namespace {

// Ids of table 12.
enum : uint16_t {
    // Parse compares these with the id of a looked-up keyword. A declaration keyword with neither
    // the constant nor the global id is handled as a script local.
    kPrivateId = 7,
    kConstantId = 17,
    kGlobalId = 46,
};

// Indexed by kind - 1, since kinds count from 1: kind 1 gives M and kind 2 gives F. The extra
// element holds the terminating zero.
const char kKindLetters[kQVHandlerKindCount + 1] = "MFGSBA";

// One bit out of 64 per name, taken from the low six bits of the hash: a hash of 70 gives 70 & 63
// = 6, so bit 6. Different names may share a bit, so a set bit means "perhaps here" and a clear
// one "certainly not". This relies on names that are equal caselessly having equal hashes.
uint64_t NameBit(QVNameRef name) {
    return uint64_t(1) << (QVNameGetHash(name) & 63);
}

// Handlers sort by the caseless text of their names; names equal caselessly share a key.
int32_t CompareNames(QVNameRef left, QVNameRef right) {
    // Comparing the shared search keys first settles equal names by pointer, without reading their
    // text.
    QVNameRef left_key = QVNameGetCaselessSearchKey(left);
    QVNameRef right_key = QVNameGetCaselessSearchKey(right);
    if (left_key == right_key) return 0;
    int32_t order = QVStringCompareTo(QVNameGetString(left_key), QVNameGetString(right_key),
                                      kQVStringCompareCaseless);
    if (order != 0) return order;
    // Distinct keys whose text still compares equal are ordered by address, so 0 is returned for
    // identical keys alone and the binary searches keep one consistent order.
    return left_key < right_key ? -1 : 1;
}

// Joins the names with commas and no spaces, giving "a,b" for two variables and an empty string
// for a count of 0. The text is built in a local string and handed over in the last step, so a
// failed append leaves r_names untouched.
bool AppendNames(QVStringRef& r_names, QVVariable* const* variables, uint16_t count) {
    QVAutoStringRef names;
    if (!QVStringCreateMutable(0, names.Out())) return false;
    for (uint16_t i = 0; i < count; ++i)
        if ((i > 0 && !QVStringAppendChar(names, u',')) ||
            !QVStringAppend(names, QVNameGetString(variables[i]->GetName())))
            return false;
    return names.HandTo(QVStringCopyAndRelease, r_names);
}

// Entries that NewScriptLocal took over are null by now, and deleting null does nothing. Parse
// calls this both before parking new variables and after the loop; the zeroed count keeps a
// repeated call from walking the freed array.
void DeletePreservedLocals() {
    for (uint16_t i = 0; i < gQVPreservedLocalCount; ++i)
        delete gQVPreservedLocals[i];
    QVScriptArrayFree(gQVPreservedLocals);
    gQVPreservedLocalCount = 0;
}

}  // namespace

// The generation is advanced here as well as in Clear, because Clear returns before doing so when
// handlers are running. Call sites that remember a handler compare the generation before using it
// again.
QVHandlerList::~QVHandlerList() {
    ++gQVScriptGeneration;
    Clear();
    // Handlers still running stay, and so does the storage of their nodes.
    if (running_calls_ != 0) arena_.Abandon();
    if (object_ != nullptr) object_->Release();
}

// The list must have been made with new, and neither it nor its members may be touched after this
// call.
void QVHandlerList::Free() {
    delete this;
}

QVObject* QVHandlerList::GetObject() const {
    return object_ != nullptr ? object_->Get() : nullptr;
}

// Does nothing at all while a handler of the list runs, so callers that need an empty list must
// check running_calls_ first, as Parse does.
void QVHandlerList::Clear() {
    // The running handlers and their statements must stay.
    if (running_calls_ != 0) return;
    // Call sites keep plain pointers to handlers (direct_handler_ in QVHandlerCall). Advancing the
    // generation makes them look again instead of using a handler deleted below.
    ++gQVScriptGeneration;
    for (HandlerArray& array : handlers_) {
        for (uint32_t i = 0; i < array.count; ++i)
            delete array.handlers[i];
        QVScriptArrayFree(array.handlers);
        array.count = 0;
        // The name bits can only be reset together with the whole array: a bit may stand for
        // several names, so it cannot be taken back for a single one.
        array.name_bits = 0;
        // The remembered search result would otherwise point at a deleted handler.
        array.recent = nullptr;
    }
    for (uint16_t i = 0; i < script_local_count_; ++i) {
        delete script_locals_[i];
        // The value array runs parallel to the locals; an entry is null for a local declared
        // without an initial value.
        if (script_local_values_[i] != nullptr) QVValueRelease(script_local_values_[i]);
    }
    QVScriptArrayFree(script_locals_);
    QVScriptArrayFree(script_local_values_);
    script_local_count_ = 0;
    // Only the array goes. The global variables themselves are not deleted here, unlike the script
    // locals above, which the list owns.
    QVScriptArrayFree(script_globals_);
    script_global_count_ = 0;
    for (uint16_t i = 0; i < constant_count_; ++i) {
        QVValueRelease(constants_[i].name);
        QVValueRelease(constants_[i].value);
    }
    QVScriptArrayFree(constants_);
    constant_count_ = 0;
    // This has to come last: the handlers' nodes live in the arena, and the deletes above still
    // run their destructors.
    arena_.Clear();
}

// ---- Compiling ------------------------------------------------------------------------------

bool QVHandlerList::ParseString(QVObject* object, QVStringRef script, bool tag_mode) {
    // Copies the script into a zero-terminated UTF-16 buffer and compiles that. A script of 5
    // units takes (5 + 1) * 2 = 12 bytes.
    uint32_t length = QVStringGetLength(script);
    void* block;
    if (!QVMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), block)) return false;
    auto units = static_cast<char16_t*>(block);
    QVStringGetChars(script, QVRange{0, length}, units);
    units[length] = 0;
    QVDataRef data;
    // On success the data object takes over the buffer, so it is freed by hand only when this
    // fails.
    if (!QVDataCreateWithBytesAndRelease(units, (length + 1) * sizeof(char16_t), data)) {
        QVMemoryDeallocate(units);
        return false;
    }
    bool parsed = Parse(object, data, tag_mode);
    QVValueRelease(data);
    return parsed;
}

// Reads the script in one pass, choosing by the first word of a line between a declaration, a
// handler and a line to ignore. The result is true only when the end of the script was reached.
// After an error the loop stops, and the handlers and declarations read before it stay in the
// list.
bool QVHandlerList::Parse(QVObject* object, QVDataRef script, bool tag_mode) {
    // Clearing would delete handlers that are running.
    if (running_calls_ != 0) return false;
    ++gQVScriptGeneration;
    if (gQVParseErrors->GetCount() != 0) gQVParseErrors->Clear();
    QVTokenizer tokenizer;
    // Done before anything old is dropped, so a tokenizer that cannot start leaves the previous
    // handlers and variables in place.
    if (!tokenizer.InitWithData(script, object, this)) return false;
    tokenizer.SetTagMode(tag_mode);

    // The old script locals by name, for the objects that use this script as a behaviour and
    // keep locals of their own.
    QVNameRef* old_names = nullptr;
    // The names are retained copies because the variables that carry them may be deleted below,
    // while TellScriptLocalUsers needs them after the new script is compiled.
    uint16_t old_count = script_local_count_;
    if (old_count > 0) {
        void* block;
        if (!QVMemoryAllocate(old_count * sizeof(QVNameRef), block)) return false;
        old_names = static_cast<QVNameRef*>(block);
        for (uint16_t i = 0; i < old_count; ++i)
            old_names[i] = QVValueRetain(script_locals_[i]->GetName());
    }

    // Script locals declared again take over their old values.
    DeletePreservedLocals();
    // Moves the variables out of the list. The values are released here because Clear, seeing a
    // count of 0, will skip them; it still frees the value array itself.
    if (gQVPreserveVariables && script_local_count_ > 0) {
        for (uint16_t i = 0; i < script_local_count_; ++i)
            if (script_local_values_[i] != nullptr) QVValueRelease(script_local_values_[i]);
        gQVPreservedLocals = script_locals_;
        gQVPreservedLocalCount = script_local_count_;
        script_locals_ = nullptr;
        script_local_count_ = 0;
    }
    // Must run before the arena scope opens, since it empties the arena the new nodes will come
    // from.
    Clear();
    QVObjectHandle::AssignFromObject(object_, object);

    bool parsed = false;
    // The nodes of the handlers come from the list's arena; nothing made after the loop does.
    QVParseArenaScope arena_scope(&arena_, &tokenizer);
    for (bool more = true; more;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        const QVKeywordEntry* entry;
        switch (status) {
            case kQVTokenStatusToken:
                // A line whose first word is not in the handler table is skipped without an error,
                // so loose text between handlers does not stop the compile.
                if (tokenizer.LookupKeyword(kQVKeywordTableHandler, entry) != kQVTokenStatusToken) {
                    tokenizer.SkipLineEnd();
                } else if (entry->keyword_class == kQVKeywordClassDeclaration) {
                    // The statement object serves only to parse the declaration and is deleted
                    // straight after. The keyword picks its class: global, or the local statement,
                    // which is told whether it declares constants.
                    QVStatement* declaration =
                        entry->id == kGlobalId
                            ? static_cast<QVStatement*>(new (std::nothrow) QVGlobalStatement)
                            : new (std::nothrow) QVLocalStatement(entry->id == kConstantId);
                    bool declared = declaration != nullptr && declaration->Parse(tokenizer) == 1;
                    delete declaration;
                    if (!declared) {
                        gQVParseErrors->AddAtToken(kQVParseErrorBadDeclaration, tokenizer);
                        more = false;
                    }
                } else if (entry->keyword_class == kQVKeywordClassHandlerKind) {
                    bool is_private = entry->id == kPrivateId;
                    // After "private" the next word must name a message or function handler. The
                    // second lookup overwrites entry, so for "private function f" the kind read
                    // below is that of "function".
                    if (is_private && (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
                                       tokenizer.LookupKeyword(kQVKeywordTableHandler, entry) !=
                                           kQVTokenStatusToken ||
                                       entry->keyword_class != kQVKeywordClassHandlerKind ||
                                       (entry->id != kQVHandlerKindMessage &&
                                        entry->id != kQVHandlerKindFunction))) {
                        gQVParseErrors->AddAtToken(kQVParseErrorBadHandler, tokenizer);
                        more = false;
                        // Leaves the switch only; the loop ends because more is now false.
                        break;
                    }
                    // The keyword ids of the handler table double as handler kinds, and Insert
                    // uses them as an array index without checking the range.
                    uint32_t kind = entry->id;
                    auto handler = new (std::nothrow) QVHandler(kind, is_private);
                    bool ok = handler != nullptr &&
                              handler->Parse(tokenizer, kind == kQVHandlerKindGetProp ||
                                                            kind == kQVHandlerKindSetProp) == 1;
                    // The tokenizer must let go of the handler first, because the handler may be
                    // deleted on either path below.
                    tokenizer.SetHandler(nullptr);
                    if (!ok) {
                        delete handler;
                        gQVParseErrors->AddAtToken(kQVParseErrorBadHandler, tokenizer);
                        more = false;
                        break;
                    }
                    // The first definition of a name wins.
                    if (!Insert(kind, handler, false)) delete handler;
                } else {
                    tokenizer.SkipLineEnd();
                }
                break;
            case kQVTokenStatusLineEnd:
                // More text has to be consumed up to the line's end before the next word can count
                // as the start of a line.
                if (tokenizer.SkipLineEnd() != kQVTokenStatusToken) {
                    gQVParseErrors->AddAtToken(kQVParseErrorBadLineEnd, tokenizer);
                    more = false;
                }
                break;
            case kQVTokenStatusEndOfScript:
                // The one place that makes the compile succeed; every other way out of the loop
                // leaves parsed false.
                parsed = true;
                more = false;
                break;
            default:
                gQVParseErrors->AddAtToken(kQVParseErrorBadLineStart, tokenizer);
                more = false;
                break;
        }
    }

    arena_scope.End();

    // Preserved variables no declaration took over go.
    DeletePreservedLocals();
    QVMemoryDeallocate(gQVLocalMapping);
    gQVLocalMapping = nullptr;
    // Hands over old_names, which the callee releases and frees. It is called after failed
    // compiles too, so that users of the old locals learn that those have changed.
    TellScriptLocalUsers(object, parsed, old_names, old_count);
    return parsed;
}

void QVHandlerList::TellScriptLocalUsers(QVObject* object, bool parsed, QVNameRef* old_names,
                                         uint16_t old_count) {
    // Maps old positions to new ones by name, with 0xFFFFFFFF for a local that is gone. Old locals
    // x, y, z and new ones z, x give 1, 0xFFFFFFFF, 0.
    uint32_t* mapping = nullptr;
    void* block;
    if (parsed && old_count > 0 && QVMemoryAllocate(old_count * sizeof(uint32_t), block)) {
        mapping = static_cast<uint32_t*>(block);
        for (uint16_t i = 0; i < old_count; ++i) {
            mapping[i] = 0xFFFFFFFF;
            // The marker also serves as the loop condition, so the search stops at the first
            // match.
            for (uint16_t j = 0; j < script_local_count_ && mapping[i] == 0xFFFFFFFF; ++j)
                if (QVNameIsEqualToCaseless(script_locals_[j]->GetName(), old_names[i]))
                    mapping[i] = j;
        }
    }
    // Without a mapping (a failed compile, or no memory for it) the users start afresh.
    if (object != nullptr) QVHost().ScriptLocalsChanged(object, this, mapping, old_count);
    // The mapping lives only as long as the host call above, so the host cannot keep the pointer.
    QVMemoryDeallocate(mapping);
    for (uint16_t i = 0; i < old_count; ++i)
        QVValueRelease(old_names[i]);
    QVMemoryDeallocate(old_names);
}

// The arrays stay sorted as handlers arrive, so a script of many handlers neither searches
// nor sorts its arrays over and over.
bool QVHandlerList::Insert(uint32_t kind, QVHandler* handler, bool allow_same_name) {
    // Needs a kind from 1 to kQVHandlerKindCount; AddHandler checks this and Parse takes it from
    // the keyword. The list owns the handler only when the result is true; otherwise it stays with
    // the caller.
    HandlerArray& array = handlers_[kind - 1];
    // Finds the place after the last name that is not greater. Adding d to a, c, e: middle 1 is c,
    // so low becomes 2; middle 2 is e, so high becomes 2, and d goes in at index 2.
    uint32_t low = 0, high = array.count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        int32_t order = CompareNames(array.handlers[middle]->GetName(), handler->GetName());
        // An equal name cannot be missed: the search always ends just behind the last equal entry,
        // having compared it.
        if (order == 0 && !allow_same_name) return false;
        if (order <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    // Growing comes before any entry moves, so running out of memory leaves the array, its count
    // and its bits unchanged.
    if (!QVScriptArrayGrow(array.handlers, array.count)) return false;
    std::memmove(array.handlers + low + 1, array.handlers + low,
                 (array.count - low) * sizeof(QVHandler*));
    array.handlers[low] = handler;
    ++array.count;
    array.name_bits |= NameBit(handler->GetName());
    // Forgets the last search result, as the array has changed; the next successful search sets it
    // again.
    array.recent = nullptr;
    return true;
}

// ---- Handlers -------------------------------------------------------------------------------

uint32_t QVHandlerList::SearchHandler(uint32_t kind, QVNameRef name, QVHandler*& r_handler) const {
    // Callers may test for kFoundStatus, so it has to stay the same value as the status returned
    // here.
    static_assert(kFoundStatus == kQVExecStatusNormal);
    if (kind < 1 || kind > kQVHandlerKindCount) return kQVExecStatusNotFound;
    const HandlerArray& array = handlers_[kind - 1];
    // Rejects most absent names without comparing text. This matters because a message is looked
    // up in many scripts that do not handle it.
    if ((array.name_bits & NameBit(name)) == 0) return kQVExecStatusNotFound;
    uint32_t low = 0, high = array.count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        int32_t order = CompareNames(array.handlers[middle]->GetName(), name);
        if (order == 0) {
            // Also remembers the handler as the array's most recent find, which happens even
            // though the method is const. When nothing is found, r_handler is not written.
            r_handler = array.recent = array.handlers[middle];
            return kQVExecStatusNormal;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return kQVExecStatusNotFound;
}

// Answers by walking the array and, unlike SearchHandler, leaves the remembered result alone.
bool QVHandlerList::HasHandler(uint32_t kind, QVNameRef name) const {
    if (kind < 1 || kind > kQVHandlerKindCount) return false;
    const HandlerArray& array = handlers_[kind - 1];
    if ((array.name_bits & NameBit(name)) == 0) return false;
    for (uint32_t i = 0; i < array.count; ++i)
        if (QVNameIsEqualToCaseless(array.handlers[i]->GetName(), name)) return true;
    return false;
}

bool QVHandlerList::AddHandler(uint32_t kind, QVHandler* handler) {
    if (kind < 1 || kind > kQVHandlerKindCount) return false;
    // A call site may have remembered another handler for this name, so adding one makes it look
    // again.
    ++gQVScriptGeneration;
    // Unlike in Parse, a name already present is accepted, and the new handler is placed after its
    // namesakes. On false the caller still owns the handler.
    return Insert(kind, handler, true);
}

uint32_t QVHandlerList::GetHandlerCount(uint32_t kind) const {
    // An invalid kind counts as having no handlers. GetHandler relies on this: for kind 0 no index
    // is below 0, so it returns null without reading the array.
    return kind >= 1 && kind <= kQVHandlerKindCount ? handlers_[kind - 1].count : 0;
}

// The index follows the sorted order of names, not the order in the script, and shifts when a
// handler is inserted before it.
QVHandler* QVHandlerList::GetHandler(uint32_t kind, uint32_t index) const {
    return index < GetHandlerCount(kind) ? handlers_[kind - 1].handlers[index] : nullptr;
}

// ---- Script-level declarations --------------------------------------------------------------

bool QVHandlerList::HasScriptLocal(QVNameRef name) const {
    for (uint16_t i = 0; i < script_local_count_; ++i)
        if (QVNameIsEqualToCaseless(script_locals_[i]->GetName(), name)) return true;
    return false;
}

bool QVHandlerList::HasConstant(QVNameRef name) const {
    for (uint16_t i = 0; i < constant_count_; ++i)
        if (QVNameIsEqualToCaseless(constants_[i].name, name)) return true;
    return false;
}

// Covers declared script locals and globals only. Constants, and the engine and "$" names that
// FindVariable also resolves, are not reported.
bool QVHandlerList::HasVariable(QVNameRef name) const {
    if (HasScriptLocal(name)) return true;
    for (uint16_t i = 0; i < script_global_count_; ++i)
        if (QVNameIsEqualToCaseless(script_globals_[i]->GetName(), name)) return true;
    return false;
}

// Tries script locals, script globals, the engine's own variables and then names starting with
// "$", so a script local hides the others. Returns kQVHandlerFound, kQVHandlerNotFound, or 0 when
// something could not be made; r_reference is written only when found.
uint32_t QVHandlerList::FindVariable(QVNameRef name, bool skip_own_name_locals,
                                     QVVariableReference*& r_reference) {
    QVVariable* variable = nullptr;
    uint16_t index = 0;
    for (uint16_t i = 0; i < script_local_count_ && variable == nullptr; ++i) {
        QVVariable* local = script_locals_[i];
        // On request, passes over locals still marked as holding their own name as an unquoted
        // literal, so the name can resolve to something further down.
        if (skip_own_name_locals && local->IsUnquotedLiteral()) continue;
        if (QVNameIsEqualToCaseless(local->GetName(), name)) {
            variable = local;
            index = i;
        }
    }
    // Recorded before the other searches run, since only a script local has a slot index to put in
    // its reference.
    bool script_local = variable != nullptr;
    for (uint16_t i = 0; i < script_global_count_ && variable == nullptr; ++i)
        if (QVNameIsEqualToCaseless(script_globals_[i]->GetName(), name))
            variable = script_globals_[i];
    if (variable == nullptr && QVEngineNameIs(name, kQVEngineNameMsg))
        variable = gQVMessageBoxVariable;
    if (variable == nullptr && QVEngineNameIs(name, kQVEngineNameEach)) variable = gQVEachVariable;
    if (variable == nullptr) {
        // A "$" name is created as a global on first use. The length is tested first because an
        // empty name has no character 0. Failure to create it is an error (0), not "not found".
        QVStringRef text = QVNameGetString(name);
        if (QVStringGetLength(text) > 0 && QVStringGetCharAtIndex(text, 0) == u'$' &&
            !QVVariableEnsureGlobal(name, variable))
            return 0;
    }
    if (variable == nullptr) return kQVHandlerNotFound;
    QVVariableReference* reference = variable->CreateReference();
    if (reference == nullptr) return 0;
    if (script_local) {
        reference->SetSlot(nullptr, index);
        // Run as a behaviour, the script's locals are those of the object using it.
        reference->SetBehaviourLocal(true);
    }
    r_reference = reference;
    return kQVHandlerFound;
}

// Adds a local at the end of the list and returns a reference to it. A set_value of true means the
// variable is given its start value here and never takes over a preserved one.
uint32_t QVHandlerList::NewScriptLocal(QVNameRef name, QVValueRef initial_value,
                                       QVVariableReference*& r_reference, bool set_value) {
    QVVariable* variable = nullptr;
    bool preserved = false;
    if (!set_value) {
        for (uint16_t i = 0; i < gQVPreservedLocalCount && variable == nullptr; ++i) {
            QVVariable* old = gQVPreservedLocals[i];
            if (old == nullptr || !QVNameIsEqualToCaseless(old->GetName(), name)) continue;
            variable = old;
            // Emptying the entry transfers ownership to the list: the later DeletePreservedLocals
            // skips it, and a second declaration of the name cannot take it again.
            gQVPreservedLocals[i] = nullptr;
            // The variable will be stored at the current count. If old local 2 is the first one
            // declared again, entry 2 becomes 0.
            if (gQVLocalMapping != nullptr) gQVLocalMapping[i] = script_local_count_;
            preserved = true;
        }
    }
    if (variable == nullptr && !QVVariableCreateWithName(name, variable)) return 0;
    // Both arrays share one count and must have room before either is written, or Clear would walk
    // entries that do not match.
    if (!QVScriptArrayGrow(script_locals_, script_local_count_) ||
        !QVScriptArrayGrow(script_local_values_, script_local_count_)) {
        if (!preserved) delete variable;
        return 0;
    }
    // With the value set, the variable starts from it, or holds its own name; a variable
    // made without has no value.
    if (set_value) {
        if (initial_value != nullptr)
            variable->SetValue(initial_value);
        else
            variable->SetUnquotedLiteral();
    }
    uint16_t index = script_local_count_;
    script_locals_[index] = variable;
    // The list holds its own reference to the initial value beside the variable, and Clear or
    // Parse releases it. It is kept even when set_value is false.
    script_local_values_[index] = initial_value != nullptr ? QVValueRetain(initial_value) : nullptr;
    ++script_local_count_;
    QVVariableReference* reference = variable->CreateReference();
    if (reference == nullptr) return 0;
    // The slot index stays valid until the locals are cleared, because new ones are only ever
    // appended.
    reference->SetSlot(nullptr, index);
    reference->SetBehaviourLocal(true);
    r_reference = reference;
    return kQVHandlerFound;
}

// Makes a new literal for each use, so the expression tree of the caller does not share a node.
// The first constant with the name wins; 0 means the literal could not be allocated.
uint32_t QVHandlerList::FindConstant(QVNameRef name, QVExpression*& r_literal) {
    for (uint16_t i = 0; i < constant_count_; ++i) {
        if (QVNameIsEqualToCaseless(constants_[i].name, name)) {
            auto literal = new (std::nothrow) QVLiteral(constants_[i].value);
            if (literal == nullptr) return 0;
            r_literal = literal;
            return kQVHandlerFound;
        }
    }
    return kQVHandlerNotFound;
}

bool QVHandlerList::NewConstant(QVNameRef name, QVValueRef value) {
    return QVNamedValueListAppend(constants_, constant_count_, name, value);
}

// The list keeps a pointer to a shared global, which is why Clear frees the array but not the
// variables.
bool QVHandlerList::NewGlobal(QVNameRef name) {
    return QVGlobalListAddOnce(script_globals_, script_global_count_, name);
}

// ---- Descriptions ---------------------------------------------------------------------------

bool QVHandlerList::GetScriptLocalNames(QVStringRef& r_names) const {
    return AppendNames(r_names, script_locals_, script_local_count_);
}

bool QVHandlerList::GetScriptGlobalNames(QVStringRef& r_names) const {
    return AppendNames(r_names, script_globals_, script_global_count_);
}

// Visits handlers kind by kind, sorted by name within a kind, and stops at the first callback that
// returns false. An empty list gives true. The callback must not add handlers or clear the list,
// as that moves or frees the array being walked.
bool QVHandlerList::ForEachHandler(QVHandlerVisitor callback, void* context, bool flag) const {
    for (uint32_t kind = 1; kind <= kQVHandlerKindCount; ++kind) {
        const HandlerArray& array = handlers_[kind - 1];
        for (uint32_t i = 0; i < array.count; ++i)
            if (!callback(context, kind, array.handlers[i], flag)) return false;
    }
    return true;
}

bool QVHandlerList::ForEachConstant(QVNamedValueVisitor callback, void* context) const {
    for (uint16_t i = 0; i < constant_count_; ++i)
        if (!callback(context, constants_[i].name, constants_[i].value)) return false;
    return true;
}

bool QVHandlerList::ForEachScriptLocal(QVVariableVisitor callback, void* context) const {
    for (uint16_t i = 0; i < script_local_count_; ++i)
        if (!callback(context, script_locals_[i])) return false;
    return true;
}

bool QVHandlerList::ForEachScriptGlobal(QVVariableVisitor callback, void* context) const {
    for (uint16_t i = 0; i < script_global_count_; ++i)
        if (!callback(context, script_globals_[i])) return false;
    return true;
}

bool QVHandlerList::EnumerateHandlers(QVExecContext&, bool include_private, bool append_object_id,
                                      uint32_t& r_count, QVStringRef*& r_lines) const {
    // The total includes private handlers, so the array may be larger than needed; r_count tells
    // how many lines were written.
    uint32_t total = 0;
    for (const HandlerArray& array : handlers_)
        total += array.count;
    r_count = 0;
    r_lines = nullptr;
    if (total > 0) {
        void* block;
        // Without memory the caller gets a count of 0 and a null array, the same as for a list
        // with no handlers.
        if (!QVMemoryAllocate(total * sizeof(QVStringRef), block)) return append_object_id;
        r_lines = static_cast<QVStringRef*>(block);
    }
    for (uint32_t kind = 1; kind <= kQVHandlerKindCount; ++kind) {
        const HandlerArray& array = handlers_[kind - 1];
        for (uint32_t i = 0; i < array.count; ++i) {
            QVHandler* handler = array.handlers[i];
            if (handler->IsPrivate() && !include_private) continue;
            QVStringRef line;
            // Gives the kind letter, name, first and last line, with a P in front for private
            // handlers: "M mouseUp 3 9", or "PF total 12 20" for a private handler of kind 2.
            if (!QVStringFormat(line, "%s%c %@ %d %d", handler->IsPrivate() ? "P" : "",
                                kKindLetters[kind - 1], handler->GetName(),
                                int(handler->GetFirstLine()), int(handler->GetEndLine())))
                continue;
            // The count advances only when a line is stored, so skipped handlers leave no gaps.
            // The strings and the array pass to the caller.
            r_lines[r_count++] = line;
        }
    }
    // STAND-IN(loose-ends): the object's long id, which the object model can now give, is not
    // asked for yet, so it is always still to be appended.
    return append_object_id;
}
