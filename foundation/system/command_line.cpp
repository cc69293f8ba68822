// The command line recorded for the engine: its command name, arguments and file name.
#include <cstring>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/system_private.h"

namespace {

// Each slot is null or owns one reference. The getters turn null into an empty string or list, so
// callers never see an unset slot as null.
QVStringRef s_name = nullptr;
QVProperListRef s_arguments = nullptr;
QVStringRef s_filename = nullptr;

// Takes over the caller's reference to `value` and drops the one the slot held. Whatever can fail
// has to be done before the call, since the old value is gone afterwards.
template <typename T>
void Replace(T& slot, T value) {
    QVValueRelease(slot);
    slot = value;
}

// Stores a copy of the string: a mutable string changed later must not change the slot.
bool StoreString(QVStringRef& slot, QVStringRef value) {
    QVStringRef copy;
    // The copy is made before the slot is touched, so a failure keeps the old value, and storing a
    // slot's own string back into it works.
    if (!QVStringCopy(value, copy)) return false;
    Replace(slot, copy);
    return true;
}

// The caller gets a reference of its own, which stays valid when the slot is replaced later.
bool FetchString(QVStringRef slot, QVStringRef& r_value) {
    return QVStringCopy(slot != nullptr ? slot : kQVEmptyString, r_value);
}

// Stores the words after the first as the arguments.
bool StoreArguments(QVProperListRef words) {
    uint32_t count = QVProperListGetLength(words);
    QVProperListRef arguments;
    // The test for zero keeps `count - 1` from wrapping when there are no words. Three words give
    // the range {1, 2}, the second and third.
    if (!QVProperListCopySublist(words, {1, count > 0 ? count - 1 : 0}, arguments)) return false;
    Replace(s_arguments, arguments);
    return true;
}

}  // namespace

bool QVSCommandLineInitialize(void) {
    // The casts are needed because the template deduces its type from both parameters, and a bare
    // nullptr would not match the slot's type. A file name that was already set is kept here;
    // QVSCommandLineFinalize drops it.
    Replace(s_name, static_cast<QVStringRef>(nullptr));
    Replace(s_arguments, static_cast<QVProperListRef>(nullptr));
    return true;
}

void QVSCommandLineFinalize(void) {
    Replace(s_name, static_cast<QVStringRef>(nullptr));
    Replace(s_arguments, static_cast<QVProperListRef>(nullptr));
    Replace(s_filename, static_cast<QVStringRef>(nullptr));
}

extern "C" {

bool QVSCommandLineCapture(uint32_t count, const char* const* arguments) {
    QVStringRef name;
    if (count == 0)
        name = QVValueRetain(kQVEmptyString);
    else if (!QVStringCreateWithBytes(arguments[0], std::strlen(arguments[0]),
                                      kQVStringEncodingUTF8, false, name))
        return false;
    Replace(s_name, name);

    QVProperListRef list;
    if (!QVProperListCreateMutable(list)) return false;
    for (uint32_t i = 1; i < count; ++i) {
        // Starts as null so that the release below is right on both paths: creation may have
        // failed, or the list may have its own reference after the push.
        QVStringRef argument = nullptr;
        bool pushed = QVStringCreateWithBytes(arguments[i], std::strlen(arguments[i]),
                                              kQVStringEncodingUTF8, false, argument) &&
                      QVProperListPushElementOntoBack(list, argument);
        QVValueRelease(argument);
        if (!pushed) {
            QVValueRelease(list);
            return false;
        }
    }
    QVProperListRef frozen;
    // The stored list is an immutable copy. The mutable one is used up only on success and must be
    // released by hand otherwise.
    if (!QVProperListCopyAndRelease(list, frozen)) {
        QVValueRelease(list);
        return false;
    }
    Replace(s_arguments, frozen);
    return true;
}

bool QVSCommandLineCaptureWindows(void) {
    QVProperListRef words;
    if (!QVSPlatformCommandLineCopyWords(words)) return false;
    QVStringRef name = QVProperListIsEmpty(words)
                           ? kQVEmptyString
                           : static_cast<QVStringRef>(QVProperListFetchHead(words));
    // `name` is borrowed from `words` or is the shared empty string, so it is never released here,
    // and `words` must outlive the copy StoreString makes.
    bool stored = StoreString(s_name, name) && StoreArguments(words);
    QVValueRelease(words);
    return stored;
}

bool QVSCommandLineSetArguments(QVProperListRef arguments) {
    QVProperListRef copy;
    // Copying first means that a mutable list changed later by the caller leaves the recorded
    // arguments alone.
    if (!QVProperListCopy(arguments, copy)) return false;
    Replace(s_arguments, copy);
    return true;
}

bool QVSCommandLineGetArguments(QVProperListRef& r_arguments) {
    return QVProperListCopy(s_arguments != nullptr ? s_arguments : kQVEmptyProperList, r_arguments);
}

bool QVSCommandLineSetName(QVStringRef name) {
    return StoreString(s_name, name);
}

bool QVSCommandLineGetName(QVStringRef& r_name) {
    return FetchString(s_name, r_name);
}

bool QVSCommandLineSetFilename(QVStringRef filename) {
    return StoreString(s_filename, filename);
}

bool QVSCommandLineGetFilename(QVStringRef& r_filename) {
    return FetchString(s_filename, r_filename);
}

}  // extern "C"
