// The open stacks in front-to-back order (which decides the top stack and the order windows
// stack in), the stacks waiting to be destroyed after the event, the button accelerator and
// mnemonic tables, and the recent and pushed cards.
#pragma once

#include <cstdint>

#include "engine/objects/ring_list.h"
#include "engine/script/object_handle.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;
class QVStack;

class QVStackListNode : public QVRingListNode {
public:
    explicit QVStackListNode(QVStack* listed) : stack(listed) {}
    QVStack* stack;
};

class QVStackList {
public:
    // Only an ordered list places stacks by window mode and chooses the top stack.
    explicit QVStackList(bool ordered);
    ~QVStackList();
    QVStackList(const QVStackList&) = delete;
    QVStackList& operator=(const QVStackList&) = delete;

    // False when memory runs out; a listed stack is only brought to its place.
    [[nodiscard]] bool Add(QVStack* stack);
    void Remove(QVStack* stack);
    // Places the stack (none: only recomputes the top stack).
    void BringToFront(QVStack* stack);
    // Whether stack a stays in front of stack b.
    static bool OutranksStack(QVStack* a, QVStack* b);
    QVStackListNode* GetNodes() const { return nodes_; }
    static QVStack* GetStackOfNode(QVStackListNode* node) { return node->stack; }
    bool IsEmpty() const { return nodes_ == nullptr; }
    bool Contains(const QVStack* stack) const;
    // The n-th listed stack (from 1); none past the end or for a menu or internal stack.
    QVStack* GetStackByNumber(uint32_t number) const;
    // The property of every listed stack but menus and internal stacks, one per line.
    [[nodiscard]] bool GetPropertyList(QVExecContext& context, uint32_t property,
                                       QVStringRef& r_list) const;
    void CloseAll();
    // The stacks waiting to be destroyed are deleted, silently.
    void DestroyAll();
    void RestartIdle();
    // Every listed stack takes its fonts again from its owner, is laid out anew and redrawn
    // (the printer's font metrics changed).
    void RecomputeAllFonts();
    // Records whether the application is active; with "hidepalettes" the palettes' windows hide
    // while it is not and show again with it.
    void SetApplicationActive(bool active);
    bool IsApplicationActive() const { return application_active_; }
    // The rearmost stack raised in front of the others (the activated window goes behind its
    // window), or none.
    QVStack* RaisePalettes(QVStack* activated);
    // Disables the windows that a modal dialog in front of them blocks; the stack hiding its
    // window no longer counts when hiding is set.
    void UpdateWindowsEnabled(QVStack* hiding_stack, bool hiding);
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // ---- Accelerators and mnemonics of buttons ----
    [[nodiscard]] bool AddAccelerator(QVObject* button, QVStack* stack, int32_t key,
                                      uint16_t modifiers);
    [[nodiscard]] bool ChangeAccelerator(QVObject* button, int32_t key, uint16_t modifiers);
    void RemoveAccelerators(QVObject* button, QVStack* stack);
    // Activates the button of the first accelerator that the key and the modifiers in force
    // match; false when none does.
    bool HandleAccelerator(uint32_t key);
    [[nodiscard]] bool AddMenuMnemonic(QVObject* button, int32_t key);
    void RemoveMenuMnemonic(QVObject* button);
    QVObject* FindMenuMnemonic(int32_t key) const;
    uint16_t GetAcceleratorCount() const { return accelerator_count_; }
    uint16_t GetMnemonicCount() const { return mnemonic_count_; }

private:
    struct Accelerator {
        int32_t key;
        uint16_t modifiers;
        QVObject* button;
        QVStack* stack;
    };
    struct Mnemonic {
        int32_t key;
        QVObject* button;
    };

    QVStackListNode* FindNode(const QVStack* stack) const;
    void RemoveAcceleratorAt(uint16_t index);
    // The first entry from the start that the key matches under the mask, for a button owned
    // by the object when one is given, else for a listed stack.
    int32_t FindAccelerator(uint32_t key, uint32_t mask, QVObject* owner) const;

    QVStackListNode* nodes_ = nullptr;
    Mnemonic* mnemonics_ = nullptr;
    uint16_t mnemonic_count_ = 0;
    Accelerator* accelerators_ = nullptr;
    uint16_t accelerator_count_ = 0;
    bool palettes_hidden_ = false;
    bool application_active_ = true;
    bool changed_ = false;
    bool ordered_;
};

class QVRecentCardNode : public QVRingListNode {
public:
    explicit QVRecentCardNode(QVObjectHandle* held) : card(held) {}
    ~QVRecentCardNode() override;
    QVObjectHandle* card;
};

class QVRecentCardList {
public:
    static constexpr uint16_t kLimit = 32;

    QVRecentCardList() = default;
    ~QVRecentCardList();
    QVRecentCardList(const QVRecentCardList&) = delete;
    QVRecentCardList& operator=(const QVRecentCardList&) = delete;

    void Record(QVObject* card);
    // Moves n entries forth (n > 0) or back (n < 0) around the ring and goes to that card.
    void GoRelative(int32_t n);
    void GoToFirstOrLast(bool first);
    QVObject* GetRelative(int32_t n) const;
    // The short name (218) or long id (224) of each card, from the current entry backwards,
    // limited to the stack when one is given.
    [[nodiscard]] bool GetList(QVExecContext& context, QVObject* stack, uint32_t property,
                               QVStringRef& r_list);
    // Every entry of the card and every dead entry (only the dead ones for none).
    void RemoveCard(QVObject* card);
    void RemoveStack(QVObject* stack);
    void Push(QVObject* card);
    // The head's card, taken off; an empty list gives the first main stack's current card.
    QVObject* Pop();
    void Trim();
    uint16_t GetCount() const { return count_; }
    QVObject* GetCurrentCard() const;

private:
    // Removes the node, moving the current entry and the oldest marker on.
    void RemoveNode(QVRecentCardNode* node);
    // Goes to the card of the current entry.
    void GoToCurrent();

    QVRecentCardNode* current_ = nullptr;
    QVRecentCardNode* oldest_ = nullptr;
    uint16_t count_ = 0;
};

extern "C" {

// The stack with keyboard focus.
extern QVObjectHandle* gQVFocusedStack;
// From engine open to engine close.
extern QVStackList* gQVOpenStacks;
extern QVStackList* gQVStacksToDestroy;
extern QVRecentCardList* gQVRecentCards;
extern QVRecentCardList* gQVPushedCards;

// Engine open makes the four lists (false when memory runs out); engine close closes the open
// stacks and frees them.
[[nodiscard]] bool QVStackListsCreate(void);
void QVStackListsCloseStacks(void);
void QVStackListsDestroy(void);

}  // extern "C"
