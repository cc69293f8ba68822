// String lists: a delimiter and a mutable string that holds the elements appended so far.
#include "foundation/list.h"

#include "foundation/init_steps.h"
#include "foundation/name.h"
#include "foundation/value_private.h"

extern "C" {
QVListRef kQVEmptyList = nullptr;
}

namespace {

struct ListRecord {
    QVValueHeader header;
    QVStringRef delimiter;
    QVStringRef text;  // mutable; null until the first append
};

ListRecord* Record(QVListRef list) {
    return QVValueRecord<ListRecord>(list);
}

bool Create(QVStringRef delimiter, QVStringRef text, QVListRef& r_list) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeList, sizeof(ListRecord), value)) return false;
    ListRecord* record = QVValueRecord<ListRecord>(value);
    record->delimiter = QVValueRetain(delimiter);
    record->text = text;
    r_list = static_cast<QVListRef>(value);
    return true;
}

// The text of a list for the value core: kQVEmptyString when nothing was appended.
QVStringRef TextOf(QVListRef list) {
    QVStringRef text = Record(list)->text;
    return text != nullptr ? text : kQVEmptyString;
}

// Makes the list the caller's own before it changes: a list someone else also holds, and the
// constant empty list, are copied and the caller's reference moves to the copy.
bool MakeOwn(QVListRef& x_list) {
    QVListRef list = x_list;
    if (list != kQVEmptyList && QVValueGetRetainCount(list) == 1) return true;
    QVStringRef text = nullptr;
    if (Record(list)->text != nullptr && !QVStringMutableCopy(Record(list)->text, text))
        return false;
    QVListRef copy;
    if (!Create(Record(list)->delimiter, text, copy)) {
        QVValueRelease(text);
        return false;
    }
    // A borrowed kQVEmptyList (its variable's reference only) is never released here.
    if (QVValueGetRetainCount(list) > 1) QVValueRelease(list);
    x_list = copy;
    return true;
}

// Steps 1 and 3 of every append: the text exists, and holds a delimiter when it held anything.
bool BeginElement(QVListRef& x_list) {
    if (!MakeOwn(x_list)) return false;
    ListRecord* record = Record(x_list);
    if (record->text == nullptr) return QVStringCreateMutable(0, record->text);
    return QVStringAppend(record->text, record->delimiter);
}

void Destroy(QVValueRef value) {
    ListRecord* record = QVValueRecord<ListRecord>(value);
    QVValueRelease(record->delimiter);
    QVValueRelease(record->text);
}

bool Copy(QVValueRef value, bool release, QVValueRef& r_copy) {
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

bool Equal(QVValueRef left, QVValueRef right) {
    return QVStringIsEqualTo(TextOf(static_cast<QVListRef>(left)),
                             TextOf(static_cast<QVListRef>(right)), kQVStringCompareExact);
}

uint32_t Hash(QVValueRef value) {
    return QVStringHash(TextOf(static_cast<QVListRef>(value)), kQVStringCompareExact);
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    return QVValueCopyDescription(TextOf(static_cast<QVListRef>(value)), r_description);
}

}  // namespace

const QVValueKindOperations kQVListKindOperations = {Destroy, Copy, Equal, Hash, Describe};

extern "C" {

bool QVListInitialize(void) {
    return QVListCreateMutable('\n', kQVEmptyList);
}

// Released here too, so that a later start-up makes a fresh one and nothing is left behind.
void QVListFinalize(void) {
    QVValueRelease(kQVEmptyList);
    kQVEmptyList = nullptr;
}

bool QVListCreateMutable(char delimiter, QVListRef& r_list) {
    QVStringRef string;
    if (!QVStringCreateWithNativeChars(&delimiter, 1, string)) return false;
    bool ok = Create(string, nullptr, r_list);
    QVValueRelease(string);
    return ok;
}

bool QVListCreateMutableWithDelimiter(QVStringRef delimiter, QVListRef& r_list) {
    return Create(delimiter, nullptr, r_list);
}

bool QVListAppend(QVListRef& x_list, QVValueRef value) {
    QVStringRef element = nullptr;
    bool release = false;
    switch (value != nullptr ? QVValueGetTypeCode(value) : kQVValueTypeCodeNull) {
        case kQVValueTypeCodeBoolean:
            element = value == kQVTrue ? kQVTrueString : kQVFalseString;
            break;
        case kQVValueTypeCodeName:
            element = QVNameGetString(static_cast<QVNameRef>(value));
            break;
        case kQVValueTypeCodeString:
            element = static_cast<QVStringRef>(value);
            break;
        case kQVValueTypeCodeList:
            element = TextOf(static_cast<QVListRef>(value));
            break;
        default:
            if (!QVStringFormat(element, "%@", value)) return false;
            release = true;
            break;
    }
    // An element that is the list's own text is appended as it was before the delimiter.
    if (!release && element == Record(x_list)->text) {
        if (!QVStringCopy(element, element)) return false;
        release = true;
    }
    bool ok = BeginElement(x_list) && QVStringAppend(Record(x_list)->text, element);
    if (release) QVValueRelease(element);
    return ok;
}

bool QVListAppendSubstring(QVListRef& x_list, QVStringRef string, QVRange range) {
    QVStringRef element;
    if (!QVStringFormat(element, "%*@", &range, string)) return false;
    bool ok = BeginElement(x_list) && QVStringAppend(Record(x_list)->text, element);
    QVValueRelease(element);
    return ok;
}

bool QVListAppendNativeChars(QVListRef& x_list, const char* chars, size_t count) {
    return BeginElement(x_list) && QVStringAppendNativeChars(Record(x_list)->text, chars, count);
}

bool QVListAppendFormat(QVListRef& x_list, const char* format, ...) {
    va_list args;
    va_start(args, format);
    QVStringRef element;
    bool ok = QVStringFormatV(element, format, args);
    va_end(args);
    if (!ok) return false;
    ok = QVListAppend(x_list, element);
    QVValueRelease(element);
    return ok;
}

bool QVListCopy(QVListRef list, QVListRef& r_copy) {
    r_copy = QVValueRetain(list);
    return true;
}

bool QVListCopyAndRelease(QVListRef list, QVListRef& r_copy) {
    r_copy = list;
    return true;
}

bool QVListCopyAsString(QVListRef list, QVStringRef& r_string) {
    return QVStringCopy(TextOf(list), r_string);
}

bool QVListCopyAsStringAndRelease(QVListRef list, QVStringRef& r_string) {
    if (!QVListCopyAsString(list, r_string)) return false;
    QVValueRelease(list);
    return true;
}

bool QVListIsEmpty(QVListRef list) {
    return Record(list)->text == nullptr;
}

}  // extern "C"
