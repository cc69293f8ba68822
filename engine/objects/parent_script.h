// Behaviours: an object may name a button or a stack whose script then serves it as a parent
// script. A reference is kept by the behaviour object's id and its stack's name (an entry of
// the engine-wide registry, shared by every object naming it), so it resolves lazily, outlives
// the behaviour object's deletion and finds it again when it is re-created. Each object that
// uses an entry has a use record, chained to the uses of the behaviour's own behaviour, with
// the behaviour script's locals for that object.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVHandlerList;
class QVObject;
class QVObjectHandle;
class QVParentScriptUse;
class QVVariable;

class QVParentScript {
public:
    QVParentScript(const QVParentScript&) = delete;
    QVParentScript& operator=(const QVParentScript&) = delete;

    // The resolved behaviour object, or none.
    QVObject* GetObject() const;
    uint32_t GetObjectId() const { return object_id_; }
    QVNameRef GetStackName() const { return stack_name_; }
    bool IsBlocked() const { return state_ == kBlocked; }
    uint32_t GetHash() const { return hash_; }
    QVParentScriptUse* GetFirstUse() const { return first_use_; }

    // Binds the entry to the object and clears a block; the object is marked a behaviour
    // script.
    void Resolve(QVObject* object);
    // The last resolution found nothing usable: none is tried until the entry is resolved.
    void Block() { state_ = kBlocked; }
    // Lets the entry be tried again (stacks loaded since it was blocked may hold its object).
    void Unblock() { state_ = kNormal; }
    // Every use builds its chain again (the behaviour object's behaviour changed).
    [[nodiscard]] bool ReinheritAll();
    // The long ids of the objects using the entry, newest first, under keys 1, 2, ...
    [[nodiscard]] bool ListUses(QVArrayRef& r_uses) const;

private:
    friend class QVParentScriptUse;
    friend struct QVParentScriptTable;
    enum : uint32_t { kNormal = 0, kBlocked = 1 };

    QVParentScript(uint32_t hash, uint32_t object_id, QVNameRef stack_name);
    ~QVParentScript();
    // Forgets the object; every use drops its variables.
    void Flush();

    QVParentScript* next_ = nullptr;
    uint32_t hash_;
    uint32_t object_id_;
    QVNameRef stack_name_;
    QVObjectHandle* object_ = nullptr;
    uint32_t state_ = kNormal;
    QVParentScriptUse* first_use_ = nullptr;
    QVParentScriptUse* last_use_ = nullptr;
};

class QVParentScriptUse {
public:
    QVParentScriptUse(const QVParentScriptUse&) = delete;
    QVParentScriptUse& operator=(const QVParentScriptUse&) = delete;

    QVParentScript* GetParentScript() const { return parent_; }
    // The use standing for the behaviour object's own behaviour, for the same object.
    QVParentScriptUse* GetChained() const { return chained_; }
    QVObject* GetReferrer() const { return referrer_; }
    // The older use of the same entry.
    QVParentScriptUse* GetNext() const { return next_; }

    // Builds the chain again from the resolved behaviour object's own behaviour; false when
    // memory runs out.
    [[nodiscard]] bool Inherit();
    // A copy of the use and its chain for another object, without variables; none when memory
    // runs out.
    QVParentScriptUse* Clone(QVObject* referrer) const;
    // Releases the use and its chain; an entry left without uses leaves the registry.
    void Release();
    // The index-th script local of the behaviour's script for this object, made on first use;
    // none past the script's locals or when the behaviour is not resolved.
    QVVariable* GetVariable(uint16_t index);
    uint32_t GetVariableCount() const { return variable_count_; }

private:
    friend class QVParentScript;
    friend struct QVParentScriptTable;

    QVParentScriptUse(QVParentScript* parent, QVObject* referrer);
    ~QVParentScriptUse();
    void LinkFirst();
    void Unlink();
    void DeleteVariables();
    [[nodiscard]] bool Remap(QVHandlerList* list, const uint32_t* mapping, uint16_t old_count);

    QVParentScriptUse* next_ = nullptr;
    QVParentScriptUse* previous_ = nullptr;
    QVParentScriptUse* chained_ = nullptr;
    QVParentScript* parent_;
    QVObject* referrer_;
    uint32_t variable_count_ = 0;
    QVVariable** variables_ = nullptr;
};

extern "C" {

// The bucket of a key: Jenkins' one-at-a-time hash of the id's four bytes and the eight bytes
// of the stack name's caseless key (low bytes first), each byte taken as a signed value.
uint32_t QVParentScriptHash(uint32_t object_id, uint64_t stack_key);

// A new use of the entry for {id, stack name} (made when missing) for the object; none when
// memory runs out.
QVParentScriptUse* QVParentScriptAcquire(QVObject* referrer, uint32_t object_id,
                                         QVNameRef stack_name);
// The entry resolved to the object, or none.
QVParentScript* QVParentScriptFindForObject(QVObject* object);
// The behaviour object goes: its entry forgets it, its uses their variables.
void QVParentScriptFlushObject(QVObject* object);
// The same for every entry resolved to an object of the stack.
void QVParentScriptFlushStack(QVObject* stack);
// The behaviour object's script was compiled again (a mapping of old script locals to new
// indexes) or reset (none): each use's variables follow.
void QVParentScriptRemapVariables(QVObject* object, QVHandlerList* list, const uint32_t* mapping,
                                  uint16_t old_count);
void QVParentScriptClearVariables(QVObject* object);
// Frees the registry (engine close).
void QVParentScriptTableFree(void);
uint32_t QVParentScriptTableGetBucketCount(void);
uint32_t QVParentScriptTableGetCount(void);

}  // extern "C"
