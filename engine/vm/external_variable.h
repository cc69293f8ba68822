// The variables the engine hands to externals of the new form: externals see only their
// address and reach them through the interface table.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVContainer;

class QVExternalVariable {
public:
    QVExternalVariable() = default;
    virtual ~QVExternalVariable();
    QVExternalVariable(const QVExternalVariable&) = delete;
    QVExternalVariable& operator=(const QVExternalVariable&) = delete;

    virtual bool IsTemporary() const = 0;
    virtual bool IsTransient() const = 0;
    // Lent; none reads as empty.
    virtual QVValueRef GetValue() = 0;
    // Retains the new value; false when memory runs out.
    [[nodiscard]] virtual bool SetValue(QVValueRef value) = 0;

    void Retain() { references_ += 1; }
    // Destroyed with the last reference.
    void Release();
    uint32_t GetReferences() const { return references_; }
    // The engine lets go of a variable it made for a call: what it refers to is cut off and its
    // own reference goes, so one an external still holds stays valid until it releases it.
    void Abandon();
    // The buffer of the last native fetch (QVMemoryAllocate), freed when replaced.
    void ReplaceBuffer(char* buffer);

    // The process's variable over the engine's result, made on first use; none without memory.
    static QVExternalVariable* GetResultVariable();
    // The "it" of the running handler call (none outside one).
    static QVExternalVariable* GetItVariable();
    // Publishes the call's "it" and answers the outer one.
    static class QVExternalReferenceVariable* SwapItVariable(QVExternalReferenceVariable* it);
    // Destroys the result variable at engine close.
    static void DestroyResultVariable();

protected:
    virtual void CutOff() {}

private:
    uint32_t references_ = 1;
    char* buffer_ = nullptr;
};

// A value of its own: parameters passed by value, the handler's result.
class QVExternalValueVariable : public QVExternalVariable {
public:
    explicit QVExternalValueVariable(QVValueRef value);
    ~QVExternalValueVariable() override;
    bool IsTemporary() const override { return false; }
    bool IsTransient() const override { return true; }
    QVValueRef GetValue() override { return value_; }
    bool SetValue(QVValueRef value) override;

private:
    QVValueRef value_;
};

// One the external made, or the elements it iterates.
class QVExternalTemporaryVariable : public QVExternalValueVariable {
public:
    using QVExternalValueVariable::QVExternalValueVariable;
    bool IsTemporary() const override { return true; }
};

// The script's own variable (a parameter passed as a variable, "it", the result): reads and
// stores go to the container.
class QVExternalReferenceVariable : public QVExternalVariable {
public:
    // An owned container is deleted with the variable.
    QVExternalReferenceVariable(QVContainer* container, bool owned)
        : container_(container), owned_(owned) {}
    ~QVExternalReferenceVariable() override;
    bool IsTemporary() const override { return false; }
    bool IsTransient() const override { return false; }
    QVValueRef GetValue() override;
    bool SetValue(QVValueRef value) override;

protected:
    void CutOff() override;

private:
    QVContainer* container_;
    bool owned_;
};

// An element of another variable's array by key: what is stored through it changes the array.
class QVExternalElementVariable : public QVExternalVariable {
public:
    QVExternalElementVariable(QVExternalVariable* parent, QVNameRef key, bool case_sensitive);
    ~QVExternalElementVariable() override;
    bool IsTemporary() const override { return true; }
    bool IsTransient() const override { return true; }
    QVValueRef GetValue() override;
    bool SetValue(QVValueRef value) override;

private:
    QVExternalVariable* parent_;
    QVNameRef key_;
    bool case_sensitive_;
};
