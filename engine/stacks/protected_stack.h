// A stack that can carry a password: its file stores the password's digest and scrambles the
// rest of its record with it, and after loading its scripts stay hidden in memory and cannot be
// read or changed until the passkey is given.
#pragma once

#include <cstdint>

#include "engine/stacks/stack.h"

class QVExecContext;

enum : uint32_t {
    kQVPropertyPassword = 345,
    kQVPropertyPasskey = 346,
    kQVExecErrorWrongPasskey = 558,
    kQVExecErrorPasswordLocked = 564,
    kQVExecErrorPasswordScriptOnly = 887,
};

class QVProtectedStack : public QVStack {
public:
    QVProtectedStack() = default;
    QVProtectedStack(const QVProtectedStack& source);
    // A plain stack's copy, without a password.
    explicit QVProtectedStack(const QVStack& source) : QVStack(source) {}
    ~QVProtectedStack() override;

    const QVPropertyTable* GetPropertyTable() const override;
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    // Stacks are read only through LoadStackRecord.
    [[nodiscard]] QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                  QVStackReadState& x_state) override;
    bool IsPasswordProtected() const override;
    bool IsUnlocked() const override;
    void HideObjectScript(QVObject* object) override;
    void RevealObjectScript(QVObject* object) override;
    [[nodiscard]] bool GetObjectScriptData(QVObject* object, QVDataRef& r_data) override;
    void ReleaseObjectScriptData(QVDataRef data) override;
    [[nodiscard]] QVIOStatus LoadStackRecord(QVIOHandle* stream, uint32_t version, uint8_t tag,
                                             QVStackReadState& x_state) override;
    // From 1001 the substacks are read with this stack's digest as the key.
    [[nodiscard]] QVIOStatus LoadSubstacks(QVIOHandle* stream, uint32_t version,
                                           QVStackReadState& x_state) override;
    // True without a password; else for the digest, form A or form B of the key.
    virtual bool CheckPassword(QVDataRef key);

    // 887 for a script-only stack, 564 while locked; an empty value removes the password.
    void SetPassword(QVExecContext& context, QVValueRef value);
    // A wrong key waits a second and raises 558.
    void SetPasskey(QVExecContext& context, QVValueRef value);
    bool IsLoadedProtected() const { return loaded_protected_ != 0; }

private:
    bool unlocked_ = true;
    uint8_t loaded_protected_ = 0;
    QVStringRef digest_text_ = nullptr;
    QVDataRef digest_ = nullptr;
};

extern "C" {

// The digest text (a 9-character one scrambled with the program key and "0" appended) and the
// digest, each as an old-form string with a 2-byte prefix.
[[nodiscard]] QVIOStatus QVProtectedStackWriteDigests(QVStringRef digest_text, QVDataRef digest,
                                                      QVIOHandle* stream);

}  // extern "C"
