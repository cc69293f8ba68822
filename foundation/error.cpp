// Error values, message templates and the pending slot. The out-of-memory error is made at
// start-up, so that reporting exhaustion needs no memory.
#include "foundation/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "foundation/value_private.h"

extern "C" {
// Builds error values and keeps at most one of them pending in a single slot that the throw,
// catch, reset and peek functions share. Creation gathers key and value pairs into an array,
// freezes a copy of it, and expands the message template against that copy once, so the finished
// text is stored in the error. The throwing helpers create an error, move it into the slot and
// return false; if creation itself fails, whatever error that failure left is what the caller
// finds. QVErrorInitialize must run before the built-in types are used, and QVErrorFinalize undoes
// it.
QVErrorRef gQVPendingError = nullptr;
QVTypeInfoRef kQVOutOfMemoryErrorTypeInfo = nullptr;
QVTypeInfoRef kQVGenericErrorTypeInfo = nullptr;
QVTypeInfoRef kQVUnboundTypeErrorTypeInfo = nullptr;
QVTypeInfoRef kQVUnimplementedErrorTypeInfo = nullptr;
}

namespace {

// One backtrace step in a singly linked list owned by its error. The target is a retained
// reference or null, and Destroy gives it back.
struct BacktraceEntry {
    BacktraceEntry* next;
    QVValueRef target;
    uint32_t row;
    uint32_t column;
};

// The type comes first after the header, where the value core looks for it.
struct ErrorRecord {
    QVValueHeader header;
    QVTypeInfoRef type;
    // The expanded text, not the template; later changes to the template or the information do not
    // reach it.
    QVStringRef message;
    // The frozen copy of the information, or null when the error was created without any.
    QVArrayRef info;
    // Oldest entry first, null until QVErrorUnwind adds one.
    BacktraceEntry* backtrace;
};

ErrorRecord* Record(QVErrorRef error) {
    return QVValueRecord<ErrorRecord>(error);
}

QVErrorRef s_out_of_memory = nullptr;

// Also runs on a half-built record: QVErrorCreateWithMessage releases the value when Expand fails,
// before type and info are assigned. It therefore depends on unset fields reading as null and on
// QVValueRelease accepting null.
void Destroy(QVValueRef value) {
    ErrorRecord* record = QVValueRecord<ErrorRecord>(value);
    QVValueRelease(record->type);
    QVValueRelease(record->message);
    QVValueRelease(record->info);
    while (record->backtrace != nullptr) {
        // Read before the entry is deleted, since the link lives inside it.
        BacktraceEntry* next = record->backtrace->next;
        QVValueRelease(record->backtrace->target);
        QVMemoryDelete(record->backtrace);
        record->backtrace = next;
    }
}

// Two errors are equal when their types are equal; message, information and backtrace play no
// part.
bool Equal(QVValueRef left, QVValueRef right) {
    return QVValueIsEqualTo(QVValueRecord<ErrorRecord>(left)->type,
                            QVValueRecord<ErrorRecord>(right)->type);
}

// A constant keeps the rule that equal values hash alike, at the price of every error colliding
// with every other.
uint32_t Hash(QVValueRef) {
    return 0;
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVStringCopy(QVValueRecord<ErrorRecord>(value)->message, r_description);
}

// Appends the value stored under the placeholder's name, if any.
bool AppendPlaceholder(QVStringRef message, QVStringRef text, QVRange range, QVArrayRef info) {
    // Without information each placeholder simply vanishes, which counts as success.
    if (info == nullptr) return true;
    QVStringRef key_text;
    if (!QVStringCopySubstring(text, range, key_text)) return false;
    QVNameRef key;
    // The name takes over key_text only on success, so the failure path must still release it.
    if (!QVNameCreateAndRelease(key_text, key)) {
        QVValueRelease(key_text);
        return false;
    }
    QVValueRef value;
    bool appended = true;
    // The false asks for a caseless match. A key that is not found leaves appended true, so the
    // placeholder yields nothing; a value that is found is only borrowed and is not released here.
    if (QVArrayFetchValue(info, false, key, value))
        appended = QVStringAppendFormat(message, "%@", value);
    QVValueRelease(key);
    return appended;
}

// Fills the "%{name}" placeholders of a template from the information (keys matched
// caselessly); "%%" gives one percent sign; anything else is copied. A placeholder without a
// value vanishes, and one without its closing brace is copied without "%{".
bool Expand(QVStringRef text, QVArrayRef info, QVStringRef& r_message) {
    // Unchanged text is copied in runs rather than unit by unit. With "50%% of %{what}" and what =
    // "disk", the pair of signs at 2 flushes "50%" and restarts the run at 4; the brace form at 8
    // flushes " of ", looks up units 10 to 13 and restarts at 15, giving "50% of disk".
    QVStringRef message;
    if (!QVStringCreateMutable(0, message)) return false;
    uint32_t length = QVStringGetLength(text);
    uint32_t literal = 0;  // start of the run of code units not yet copied
    uint32_t i = 0;
    bool ok = true;
    // Does nothing once ok is false, so a failed append stays failed and later flushes cannot hide
    // it. It does not advance literal; each caller moves it past the part that is to be dropped.
    auto flush = [&](uint32_t end) {
        if (ok && end > literal)
            ok = QVStringAppendSubstring(message, text, {literal, end - literal});
    };
    while (ok && i < length) {
        // A percent sign in the last position has no partner and stays in the run as ordinary
        // text.
        if (QVStringGetCharAtIndex(text, i) != u'%' || i + 1 >= length) {
            ++i;
            continue;
        }
        char16_t next = QVStringGetCharAtIndex(text, i + 1);
        if (next == u'%') {
            flush(i + 1);  // keeps one of the two
            literal = i + 2;
            i += 2;
            continue;
        }
        // Only i moves, so the percent sign remains part of the run. This also covers "%{" as the
        // very end of the text, which is copied whole.
        if (next != u'{' || i + 2 >= length) {
            ++i;
            continue;
        }
        flush(i);
        uint32_t start = i + 2;
        uint32_t end = start;
        while (end < length && QVStringGetCharAtIndex(text, end) != u'}')
            ++end;
        // No closing brace: the run restarts after "%{" and the final flush copies the rest, so
        // "a%{b" gives "ab".
        if (end == length) {
            literal = start;
            i = length;
            break;
        }
        if (ok) ok = AppendPlaceholder(message, text, {start, end - start}, info);
        literal = end + 1;
        i = end + 1;
    }
    flush(length);
    // The message is taken over only when the copy succeeds; every other way out falls through to
    // the release below.
    if (ok && QVStringCopyAndRelease(message, r_message)) return true;
    QVValueRelease(message);
    return false;
}

// A mutable array of the pairs, with case-sensitive keys; pairs with a null value are skipped.
bool InfoFromPairs(va_list pairs, QVArrayRef& r_info) {
    QVArrayRef info;
    if (!QVArrayCreateMutable(info)) return false;
    for (;;) {
        // The key is tested before a value is read, so the closing null needs no value after it.
        const char* key = va_arg(pairs, const char*);
        if (key == nullptr) break;
        QVValueRef value = va_arg(pairs, QVValueRef);
        // The value has already been taken from the list, so the next read lands on a key again.
        if (value == nullptr) continue;
        QVNameRef name;
        if (!QVNameCreateWithNativeChars(key, std::strlen(key), name)) {
            QVValueRelease(info);
            return false;
        }
        bool stored = QVArrayStoreValue(info, true, name, value);
        QVValueRelease(name);
        if (!stored) {
            QVValueRelease(info);
            return false;
        }
    }
    r_info = info;
    return true;
}

// Replaces the pending error, consuming the creation reference.
bool ThrowAndRelease(QVErrorRef error) {
    // The throw adds the slot's own reference; dropping the creation reference leaves the slot as
    // the owner.
    QVErrorThrow(error);
    QVValueRelease(error);
    return false;
}

struct BuiltinErrorType {
    QVTypeInfoRef* variable;
    const char* name;
    const char* message;
};

// The placeholder names must match the keys passed by the throw functions below: "reason" for the
// generic and unimplemented errors, "type" for the unbound one. A mismatch would silently produce
// a message with a gap.
constexpr BuiltinErrorType kBuiltinErrorTypes[] = {
    {&kQVOutOfMemoryErrorTypeInfo, "tessaly.lang.OutOfMemoryError", "out of memory"},
    {&kQVGenericErrorTypeInfo, "tessaly.lang.GenericError", "%{reason}"},
    {&kQVUnboundTypeErrorTypeInfo, "tessaly.lang.UnboundTypeError",
     "attempt to use unbound named type %{type}"},
    {&kQVUnimplementedErrorTypeInfo, "tessaly.lang.UnimplementedError", "%{reason}"},
};

}  // namespace

const QVValueKindOperations kQVErrorKindOperations = {Destroy, nullptr, Equal, Hash, Describe};

extern "C" {

// ---- Start-up and shut-down ---------------------------------------------------------------

bool QVErrorInitialize(void) {
    for (const BuiltinErrorType& entry : kBuiltinErrorTypes) {
        // The type holds its name, made plainly rather than kept among the literals.
        QVAutoNameRef name;
        // Domain and message are borrowed from the literals and not released here, unlike the
        // name. Either may be null if it could not be made, hence the checks below.
        QVNameRef domain = QVNAME("runtime");
        QVStringRef message = QVSTR(entry.message);
        if (!QVNameCreateWithNativeChars(entry.name, std::strlen(entry.name), name.Out()) ||
            domain == nullptr || message == nullptr ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *entry.variable))
            return false;
    }
    // Comes last because the error needs its type. Until this succeeds, QVErrorThrowOutOfMemory
    // can only return false.
    return QVErrorCreate(kQVOutOfMemoryErrorTypeInfo, nullptr, s_out_of_memory);
}

// Errors go before the types they refer to. Clearing each variable returns QVErrorThrowOutOfMemory
// to its behaviour before start-up.
void QVErrorFinalize(void) {
    QVErrorReset();
    QVValueRelease(s_out_of_memory);
    s_out_of_memory = nullptr;
    for (const BuiltinErrorType& entry : kBuiltinErrorTypes) {
        QVValueRelease(*entry.variable);
        *entry.variable = nullptr;
    }
}

// ---- Creation -----------------------------------------------------------------------------

bool QVErrorCreate(QVTypeInfoRef type, QVArrayRef info, QVErrorRef& r_error) {
    return QVErrorCreateWithMessage(type, QVErrorTypeInfoGetMessage(type), info, r_error);
}

bool QVErrorCreateS(QVErrorRef& r_error, QVTypeInfoRef type, ...) {
    va_list pairs;
    va_start(pairs, type);
    bool created = QVErrorCreateV(r_error, type, pairs);
    va_end(pairs);
    return created;
}

bool QVErrorCreateV(QVErrorRef& r_error, QVTypeInfoRef type, va_list pairs) {
    return QVErrorCreateWithMessageV(r_error, type, QVErrorTypeInfoGetMessage(type), pairs);
}

bool QVErrorCreateWithMessage(QVTypeInfoRef type, QVStringRef message, QVArrayRef info,
                              QVErrorRef& r_error) {
    // A message literal that could not be made is null, its out-of-memory error pending.
    if (message == nullptr) {
        // An error that is already pending is kept, since it describes the original failure;
        // otherwise a null message is reported as exhaustion.
        if (!QVErrorIsPending()) QVErrorThrowOutOfMemory();
        return false;
    }
    // The error keeps an immutable copy, so later changes to the caller's array do not show.
    QVArrayRef frozen = nullptr;
    if (info != nullptr && !QVArrayCopy(info, frozen)) return false;
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeError, sizeof(ErrorRecord), value)) {
        QVValueRelease(frozen);
        return false;
    }
    ErrorRecord* record = QVValueRecord<ErrorRecord>(value);
    // The frozen array is not yet in the record, so it is released by hand on failure; storing it
    // earlier as well would release it twice, because Destroy releases info.
    if (!Expand(message, frozen, record->message)) {
        QVValueRelease(frozen);
        QVValueRelease(value);
        return false;
    }
    record->type = QVValueRetain(type);
    // The creation reference of the copy moves into the record, with no extra retain.
    record->info = frozen;
    r_error = static_cast<QVErrorRef>(value);
    return true;
}

bool QVErrorCreateWithMessageS(QVErrorRef& r_error, QVTypeInfoRef type, QVStringRef message, ...) {
    va_list pairs;
    va_start(pairs, message);
    bool created = QVErrorCreateWithMessageV(r_error, type, message, pairs);
    va_end(pairs);
    return created;
}

bool QVErrorCreateWithMessageV(QVErrorRef& r_error, QVTypeInfoRef type, QVStringRef message,
                               va_list pairs) {
    QVArrayRef info;
    if (!InfoFromPairs(pairs, info)) return false;
    bool created = QVErrorCreateWithMessage(type, message, info, r_error);
    // The error holds its own copy, so the working array is dropped whether or not creation
    // succeeded.
    QVValueRelease(info);
    return created;
}

// The entry is filled in completely before it is linked, and a failed allocation leaves the
// error's backtrace as it was. Entries belong to the error itself, so every holder of a reference
// sees them.
bool QVErrorUnwind(QVErrorRef error, QVValueRef target, uint32_t row, uint32_t column) {
    void* block;
    if (!QVMemoryNew(sizeof(BacktraceEntry), block)) return false;
    auto entry = static_cast<BacktraceEntry*>(block);
    entry->target = target != nullptr ? QVValueRetain(target) : nullptr;
    entry->row = row;
    entry->column = column;
    // Walking the address of each link lets an empty list and a longer one be handled alike: the
    // new entry is written into whichever link is null.
    BacktraceEntry** end = &Record(error)->backtrace;
    while (*end != nullptr)
        end = &(*end)->next;
    *end = entry;
    return true;
}

// ---- Reading ------------------------------------------------------------------------------

QVNameRef QVErrorGetDomain(QVErrorRef error) {
    return QVErrorTypeInfoGetDomain(Record(error)->type);
}

QVArrayRef QVErrorGetInfo(QVErrorRef error) {
    return Record(error)->info;
}

QVStringRef QVErrorGetMessage(QVErrorRef error) {
    return Record(error)->message;
}

uint32_t QVErrorGetDepth(QVErrorRef error) {
    uint32_t depth = 0;
    for (BacktraceEntry* entry = Record(error)->backtrace; entry != nullptr; entry = entry->next)
        ++depth;
    return depth;
}

namespace {
// Returns null past the end. With two entries, level 1 takes one step to the second, and level 2
// takes two steps and reaches null.
const BacktraceEntry* EntryAt(QVErrorRef error, uint32_t level) {
    const BacktraceEntry* entry = Record(error)->backtrace;
    while (entry != nullptr && level-- > 0)
        entry = entry->next;
    return entry;
}
}  // namespace

// Null may mean a level past the end or an entry recorded without a target; QVErrorGetDepth tells
// them apart.
QVValueRef QVErrorGetTargetAtLevel(QVErrorRef error, uint32_t level) {
    const BacktraceEntry* entry = EntryAt(error, level);
    return entry != nullptr ? entry->target : nullptr;
}

uint32_t QVErrorGetRowAtLevel(QVErrorRef error, uint32_t level) {
    const BacktraceEntry* entry = EntryAt(error, level);
    return entry != nullptr ? entry->row : 0;
}

uint32_t QVErrorGetColumnAtLevel(QVErrorRef error, uint32_t level) {
    const BacktraceEntry* entry = EntryAt(error, level);
    return entry != nullptr ? entry->column : 0;
}

// ---- The pending error --------------------------------------------------------------------

bool QVErrorThrow(QVErrorRef error) {
    // Retaining first matters when the error thrown is the one already pending: releasing first
    // could destroy it.
    QVValueRetain(error);
    QVValueRelease(gQVPendingError);
    gQVPendingError = error;
    return false;
}

bool QVErrorCreateAndThrow(QVTypeInfoRef type, ...) {
    va_list pairs;
    va_start(pairs, type);
    QVErrorRef error;
    bool created = QVErrorCreateV(error, type, pairs);
    va_end(pairs);
    // When creation failed, error was never set and must not be touched; the creation failure is
    // what gets reported.
    return created ? ThrowAndRelease(error) : false;
}

bool QVErrorCreateAndThrowWithMessage(QVTypeInfoRef type, QVStringRef message, ...) {
    va_list pairs;
    va_start(pairs, message);
    QVErrorRef error;
    bool created = QVErrorCreateWithMessageV(error, type, message, pairs);
    va_end(pairs);
    return created ? ThrowAndRelease(error) : false;
}

// A null reason is skipped as a pair, so the placeholder vanishes and the message is empty.
bool QVErrorThrowGeneric(QVValueRef reason) {
    return QVErrorCreateAndThrow(kQVGenericErrorTypeInfo, "reason", reason, nullptr);
}

bool QVErrorThrowGenericWithMessage(QVStringRef message, ...) {
    va_list pairs;
    va_start(pairs, message);
    QVErrorRef error;
    bool created = QVErrorCreateWithMessageV(error, kQVGenericErrorTypeInfo, message, pairs);
    va_end(pairs);
    return created ? ThrowAndRelease(error) : false;
}

bool QVErrorThrowUnimplemented(QVValueRef reason) {
    return QVErrorCreateAndThrow(kQVUnimplementedErrorTypeInfo, "reason", reason, nullptr);
}

bool QVErrorThrowUnboundType(QVTypeInfoRef named_type) {
    // Held as a QVValueRef because variable arguments are not converted, and InfoFromPairs reads
    // them back as that type.
    QVValueRef name = QVNamedTypeInfoGetName(named_type);
    return QVErrorCreateAndThrow(kQVUnboundTypeErrorTypeInfo, "type", name, nullptr);
}

bool QVErrorThrowOutOfMemory(void) {
    QVMemoryNoteExhaustion();
    // Before start-up has made the error (or after shut-down) only the false result reports
    // it: start-up then fails as a whole.
    if (s_out_of_memory == nullptr) return false;
    // The throw retains, so the prepared error keeps its own reference and can be thrown again and
    // again.
    return QVErrorThrow(s_out_of_memory);
}

bool QVErrorCatch(QVErrorRef& r_error) {
    if (gQVPendingError == nullptr) return false;
    // The slot's reference moves to the caller, who must release it; no retain is needed. On
    // false, r_error is left untouched.
    r_error = gQVPendingError;
    gQVPendingError = nullptr;
    return true;
}

void QVErrorReset(void) {
    QVValueRelease(gQVPendingError);
    gQVPendingError = nullptr;
}

bool QVErrorIsPending(void) {
    return gQVPendingError != nullptr;
}

// A borrowed reference: a later throw or reset may release it, so retain it to keep it across such
// calls.
QVErrorRef QVErrorPeek(void) {
    return gQVPendingError;
}

}  // extern "C"
