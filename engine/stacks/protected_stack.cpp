// Password-protected stacks: the tag-22 record, the password and passkey properties, and the
// scripts kept hidden in memory while a stack read with a password is loaded.
#include "engine/stacks/protected_stack.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/exec/scrambler.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/property_access.h"
#include "engine/objects/record_state.h"
#include "engine/objects/script_key.h"
#include "engine/objects/visitor.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string_convert.h"

namespace {

constexpr uint32_t kKeyedSubstacksFrom = 1001;
// A digest text of this length is stored scrambled with "0" appended.
constexpr uint32_t kScrambledDigestText = 9;

template <typename T>
void ReleaseIfAny(T value) {
    if (value != nullptr) QVValueRelease(value);
}

void FreeWiped(void* block, size_t size) {
    if (block == nullptr) return;
    QVMemoryClearSecure(block, size);
    QVMemoryDeallocate(block);
}

bool IsEmpty(QVDataRef data) {
    return data == nullptr || QVDataGetLength(data) == 0;
}

uint8_t RotateLeft(uint8_t byte, uint32_t bits) {
    bits &= 7;
    return bits == 0 ? byte : uint8_t(byte << bits | byte >> (8 - bits));
}

// The UTF-16 bytes of a hidden script (its native characters less the two trailing zeros),
// shown again; false when memory runs out.
bool RevealUnits(QVStringRef hidden, char16_t*& r_units, uint32_t& r_count) {
    uint32_t length = QVStringGetLength(hidden);
    uint32_t bytes = length >= 2 ? (length - 2) & ~1u : 0;
    void* block = nullptr;
    if (!QVMemoryAllocate(bytes + 2, block)) return false;
    auto out = static_cast<uint8_t*>(block);
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = RotateLeft(uint8_t(QVStringGetNativeCharAtIndex(hidden, i)), i % 8 + 1);
    out[bytes] = out[bytes + 1] = 0;
    r_units = static_cast<char16_t*>(block);
    r_count = bytes / 2;
    return true;
}

QVIOStatus ReadOldString(QVIOHandle* stream, char*& r_bytes, uint32_t& r_length) {
    return QVIOReadPrefixedBytes(r_bytes, r_length, stream, 2, true, false);
}

QVIOStatus WriteOldString(const void* bytes, uint32_t length, QVIOHandle* stream) {
    return QVIOWritePrefixedBytes(bytes, length, stream, 2, length != 0);
}

// Hides the script of every object of the stack once the record is read: controls are owned
// by the stack only after their records.
class HideScripts : public QVObjectVisitor {
public:
    explicit HideScripts(QVProtectedStack& stack) : stack_(stack) {}
    bool OnObject(QVObject* object) override {
        stack_.HideObjectScript(object);
        return true;
    }
    bool OnStack(QVObject* stack) override {
        // A substack hides its own.
        return stack == &stack_ ? OnObject(stack) : true;
    }

private:
    QVProtectedStack& stack_;
};

QVProtectedStack* Of(void* target) {
    return static_cast<QVProtectedStack*>(static_cast<QVPropertyTarget*>(target)->object);
}

void GetPassword(QVExecContext&, void* target, QVValueRef& r_value) {
    r_value = QVValueRetain(Of(target)->IsPasswordProtected() ? QVValueRef(kQVTrue)
                                                              : QVValueRef(kQVEmptyString));
}

void SetPassword(QVExecContext& context, void* target, QVValueRef value) {
    Of(target)->SetPassword(context, value);
}

void GetPasskey(QVExecContext&, void* target, QVValueRef& r_value) {
    r_value = QVValueRetain(Of(target)->IsUnlocked() ? kQVTrue : kQVFalse);
}

void SetPasskey(QVExecContext& context, void* target, QVValueRef value) {
    Of(target)->SetPasskey(context, value);
}

const QVPropertyEntry kProtectedEntries[] = {
    QVPropertyRow<kQVPropertyTypeAny>(kQVPropertyPassword, GetPassword, SetPassword),
    QVPropertyRow<kQVPropertyTypeAny>(kQVPropertyPasskey, GetPasskey, SetPasskey),
};

}  // namespace

QVProtectedStack::QVProtectedStack(const QVProtectedStack& source)
    : QVStack(source),
      unlocked_(source.unlocked_),
      loaded_protected_(source.loaded_protected_),
      digest_text_(source.digest_text_ != nullptr
                       ? static_cast<QVStringRef>(QVValueRetain(source.digest_text_))
                       : nullptr),
      digest_(source.digest_ != nullptr ? static_cast<QVDataRef>(QVValueRetain(source.digest_))
                                        : nullptr) {}

QVProtectedStack::~QVProtectedStack() {
    ReleaseIfAny(digest_text_);
    ReleaseIfAny(digest_);
}

const QVPropertyTable* QVProtectedStack::GetPropertyTable() const {
    static const QVPropertyTable table = {
        QVStack::GetPropertyTable(), uint32_t(std::size(kProtectedEntries)), kProtectedEntries};
    return &table;
}

QVIOStatus QVProtectedStack::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) {
    return SaveStackRecord(stream, part_id, force_extended, version, digest_text_, digest_,
                           x_state);
}

QVIOStatus QVProtectedStack::Load(QVIOHandle*, uint32_t, QVStackReadState&) {
    return kQVIOStatusError;
}

bool QVProtectedStack::IsPasswordProtected() const {
    return !IsEmpty(digest_);
}

bool QVProtectedStack::IsUnlocked() const {
    return unlocked_;
}

QVIOStatus QVProtectedStack::LoadStackRecord(QVIOHandle* stream, uint32_t version, uint8_t tag,
                                             QVStackReadState& x_state) {
    if (tag != kQVRecordTagStack && tag != kQVRecordTagProtectedStack) return kQVIOStatusError;
    QVScriptKeyScope key(QVScriptKeyGet());
    char* text = nullptr;
    uint32_t text_length = 0;
    char* digest = nullptr;
    uint32_t digest_length = 0;
    QVScopeExit wipe([&] {
        FreeWiped(text, text_length);
        FreeWiped(digest, digest_length);
    });
    auto read_strings = [&]() -> QVIOStatus {
        QV_TRY_IO(ReadOldString(stream, text, text_length));
        return ReadOldString(stream, digest, digest_length);
    };
    if (tag == kQVRecordTagProtectedStack) {
        loaded_protected_ = 1;
        QV_TRY_IO(read_strings());
    }
    QVAutoDataRef digest_data;
    auto make_digest = [&]() {
        return digest_length == 0 || QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(digest),
                                                           digest_length, digest_data.Out());
    };
    if (tag == kQVRecordTagProtectedStack) {
        if (!make_digest()) return kQVIOStatusError;
        QVScriptKeySet(digest_data);
        unlocked_ = false;
        QV_TRY_IO(LoadCommonRecord(stream, version, x_state));
    } else {
        QV_TRY_IO(LoadCommonRecord(stream, version, x_state));
        QV_TRY_IO(read_strings());
        if (!make_digest()) return kQVIOStatusError;
        unlocked_ = digest_length == 0;
    }
    if (text_length == kScrambledDigestText + 1) {
        QVUnscrambleWithKey(text, kScrambledDigestText, kQVScrambleProgramKeyText, 8);
        text_length = kScrambledDigestText;
    }
    QVAutoStringRef digest_text;
    if (!QVStringCreateWithNativeChars(text, text_length, digest_text.Out()))
        return kQVIOStatusError;
    ReleaseIfAny(digest_text_);
    digest_text_ = digest_text.Take();
    ReleaseIfAny(digest_);
    digest_ = digest_data.Take();
    QV_TRY_IO(LoadBody(stream, version, x_state));
    if (loaded_protected_ != 0) {
        HideScripts hide(*this);
        Visit(kQVVisitRecurse | kQVVisitStackWalk, 0, hide);
    }
    return kQVIOStatusOk;
}

QVIOStatus QVProtectedStack::LoadSubstacks(QVIOHandle* stream, uint32_t version,
                                           QVStackReadState& x_state) {
    if (version < kKeyedSubstacksFrom || IsEmpty(digest_))
        return QVStack::LoadSubstacks(stream, version, x_state);
    QVScriptKeyScope key(digest_);
    return QVStack::LoadSubstacks(stream, version, x_state);
}

bool QVProtectedStack::CheckPassword(QVDataRef key) {
    if (IsEmpty(digest_)) return true;
    if (QVDataGetLength(digest_) != 8) return false;
    const uint8_t* bytes = key != nullptr ? QVDataGetBytePtr(key) : nullptr;
    uint32_t length = key != nullptr ? QVDataGetLength(key) : 0;
    char form[9];
    bool accepted = false;
    void (*const derivations[])(const void*, uint32_t, QVStringRef, char*) = {
        QVPasswordDeriveFormA, QVPasswordDeriveFormB};
    for (auto derive : derivations) {
        derive(bytes, length, digest_text_, form);
        accepted = accepted || std::memcmp(form, QVDataGetBytePtr(digest_), 8) == 0;
    }
    QVPasswordDigest(bytes, length, form);
    accepted = accepted || std::memcmp(form, QVDataGetBytePtr(digest_), 8) == 0;
    QVMemoryClearSecure(form, sizeof form);
    return accepted;
}

void QVProtectedStack::SetPassword(QVExecContext& context, QVValueRef value) {
    if (IsScriptOnly()) return context.Throw(kQVExecErrorPasswordScriptOnly);
    QVAutoDataRef data;
    if (!context.ConvertToData(value, data.Out())) return context.SetStatus(kQVExecStatusError);
    if (!IsEmpty(digest_) && !unlocked_) {
        if (gQVExecErrors != nullptr) gQVExecErrors->Add(kQVExecErrorPasswordLocked, 0, 0);
        return context.SetStatus(kQVExecStatusError);
    }
    QVAutoStringRef text;
    if (!QVStringCreateWithCString(kQVScrambleDigestText, text.Out()))
        return context.SetStatus(kQVExecStatusError);
    QVAutoDataRef digest;
    if (!IsEmpty(data)) {
        char folded[9];
        QVPasswordDigest(QVDataGetBytePtr(data), QVDataGetLength(data), folded);
        bool made =
            QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(folded), 8, digest.Out());
        QVMemoryClearSecure(folded, sizeof folded);
        if (!made) return context.SetStatus(kQVExecStatusError);
    }
    ReleaseIfAny(digest_text_);
    digest_text_ = text.Take();
    ReleaseIfAny(digest_);
    digest_ = digest.Take();
}

void QVProtectedStack::SetPasskey(QVExecContext& context, QVValueRef value) {
    QVAutoDataRef data;
    if (!context.ConvertToData(value, data.Out())) return context.SetStatus(kQVExecStatusError);
    if (CheckPassword(data)) {
        unlocked_ = true;
        return;
    }
    // A wrong key costs a second, so keys cannot be tried quickly.
    QVSystemSleep(1.0);
    context.Throw(kQVExecErrorWrongPasskey);
}

// ---- Scripts hidden in memory ----------------------------------------------------------------

void QVProtectedStack::HideObjectScript(QVObject* object) {
    QVStringRef script = object->GetScript();
    if (loaded_protected_ == 0 || QVStringIsEmpty(script) ||
        (object->GetInternalBits() & kQVObjectInternalHiddenScript) != 0)
        return;
    uint32_t count = QVStringGetLength(script);
    uint32_t bytes = count * 2;
    void* block = nullptr;
    if (!QVMemoryAllocate(size_t(bytes) + 2, block)) return;
    auto units = static_cast<char16_t*>(block);
    QVStringGetChars(script, QVRange{0, count}, units);
    auto out = static_cast<uint8_t*>(block);
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = RotateLeft(out[i], 7 - i % 8);
    out[bytes] = out[bytes + 1] = 0;
    QVStringRef hidden = nullptr;
    if (QVStringCreateWithNativeChars(static_cast<const char*>(block), bytes + 2, hidden))
        object->ReplaceScriptForm(hidden, true);
    FreeWiped(block, size_t(bytes) + 2);
}

void QVProtectedStack::RevealObjectScript(QVObject* object) {
    if ((object->GetInternalBits() & kQVObjectInternalHiddenScript) == 0) return;
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (!RevealUnits(object->GetScript(), units, count)) return;
    QVStringRef shown = nullptr;
    if (QVStringCreateWithChars(units, count, shown)) object->ReplaceScriptForm(shown, false);
    FreeWiped(units, size_t(count) * 2 + 2);
}

bool QVProtectedStack::GetObjectScriptData(QVObject* object, QVDataRef& r_data) {
    if ((object->GetInternalBits() & kQVObjectInternalHiddenScript) == 0)
        return QVStack::GetObjectScriptData(object, r_data);
    char16_t* units = nullptr;
    uint32_t count = 0;
    if (!RevealUnits(object->GetScript(), units, count)) return false;
    bool made = QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>(units),
                                      (size_t(count) + 1) * 2, r_data);
    FreeWiped(units, size_t(count) * 2 + 2);
    return made;
}

void QVProtectedStack::ReleaseObjectScriptData(QVDataRef data) {
    if (data == nullptr) return;
    if (QVValueGetRetainCount(data) == 1)
        QVMemoryClearSecure(QVDataGetBytePtr(data), QVDataGetLength(data));
    QVValueRelease(data);
}

extern "C" {

QVIOStatus QVProtectedStackWriteDigests(QVStringRef digest_text, QVDataRef digest,
                                        QVIOHandle* stream) {
    char* text = nullptr;
    uint32_t length = 0;
    if (digest_text != nullptr && !QVStringConvertToNative(digest_text, text, length))
        return kQVIOStatusError;
    char stored[kScrambledDigestText + 1];
    QVIOStatus status;
    if (length == kScrambledDigestText) {
        std::memcpy(stored, text, kScrambledDigestText);
        QVScrambleWithKey(stored, kScrambledDigestText, kQVScrambleProgramKeyText, 8);
        stored[kScrambledDigestText] = '0';
        status = WriteOldString(stored, kScrambledDigestText + 1, stream);
        QVMemoryClearSecure(stored, sizeof stored);
    } else {
        status = WriteOldString(text, length, stream);
    }
    FreeWiped(text, length);
    if (status != kQVIOStatusOk) return status;
    return WriteOldString(digest != nullptr ? QVDataGetBytePtr(digest) : nullptr,
                          digest != nullptr ? QVDataGetLength(digest) : 0, stream);
}

}  // extern "C"
