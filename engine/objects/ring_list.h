// Intrusive circular doubly linked lists: every engine list (objects, undo, selection, open
// stacks, recent cards, paragraphs) is a ring of these nodes. A list is a head variable that
// points at its first node (its prev is the last) or is null when the list is empty.
#pragma once

class QVRingListNode {
public:
    // A ring of one.
    QVRingListNode() : next(this), prev(this) {}
    // A copy starts a ring of its own; the links are never copied.
    QVRingListNode(const QVRingListNode&) : next(this), prev(this) {}
    QVRingListNode& operator=(const QVRingListNode&) = delete;
    // Leaves the ring (QVRingListUnlink).
    virtual ~QVRingListNode();
    virtual void Noop() {}

    bool IsAlone() const { return next == this; }

    QVRingListNode* next;
    QVRingListNode* prev;
};

extern "C" {

// Joins the node's neighbours; the node's own links are left as they were.
void QVRingListUnlink(QVRingListNode* node);
// Takes the node out of the list (the head moves on, or the list empties) and makes it a ring
// of one; answers it.
QVRingListNode* QVRingListRemove(QVRingListNode* node, QVRingListNode*& x_head);
// Puts a node, or a whole ring, at the end of the list.
void QVRingListAppend(QVRingListNode* ring, QVRingListNode*& x_head);
// Puts a node, or a whole ring, at the front and makes it the head.
void QVRingListInsertAtFront(QVRingListNode* ring, QVRingListNode*& x_head);
// Puts a single node just before another node of a ring.
void QVRingListInsertBefore(QVRingListNode* node, QVRingListNode* other);
// Joins a second ring just before the node.
void QVRingListSplice(QVRingListNode* node, QVRingListNode* ring);
// Joins a node, or a whole ring from that node on, just after another node; the other node's
// old successor follows the ring's last node.
void QVRingListInsertAfter(QVRingListNode* node, QVRingListNode* ring);
// Cuts a ring in two: from the head to the node before the cut, and from the cut to the node
// before the head. Nothing when the cut is the head.
void QVRingListSplit(QVRingListNode* head, QVRingListNode* cut);
// Makes the node the head, unless it already is.
void QVRingListMoveToFront(QVRingListNode* node, QVRingListNode*& x_head);
// Removes and deletes every node of the list; the head is null afterwards.
void QVRingListDeleteAll(QVRingListNode*& x_head);

}  // extern "C"

// The same on a head of a derived node type.
template <typename Node>
Node* QVRingListRemove(Node* node, Node*& x_head) {
    QVRingListNode* head = x_head;
    QVRingListRemove(node, head);
    x_head = static_cast<Node*>(head);
    return node;
}

template <typename Node>
void QVRingListAppend(Node* ring, Node*& x_head) {
    QVRingListNode* head = x_head;
    QVRingListAppend(ring, head);
    x_head = static_cast<Node*>(head);
}

template <typename Node>
void QVRingListInsertAtFront(Node* ring, Node*& x_head) {
    QVRingListNode* head = x_head;
    QVRingListInsertAtFront(ring, head);
    x_head = static_cast<Node*>(head);
}

template <typename Node>
void QVRingListMoveToFront(Node* node, Node*& x_head) {
    QVRingListNode* head = x_head;
    QVRingListMoveToFront(node, head);
    x_head = static_cast<Node*>(head);
}

template <typename Node>
void QVRingListDeleteAll(Node*& x_head) {
    QVRingListNode* head = x_head;
    QVRingListDeleteAll(head);
    x_head = nullptr;
}

// Each node of a ring until the operation answers false; false then. The operation may take
// its node out of the ring.
template <typename Node, typename Operation>
bool QVRingListEach(Node* head, Operation operation) {
    if (head == nullptr) return true;
    Node* node = head;
    do {
        Node* next = static_cast<Node*>(node->next);
        if (!operation(node)) return false;
        node = next;
    } while (node != head);
    return true;
}

// How much of an object a walk over objects asks for ahead: its first lines hold the links,
// flags and fields that visiting or writing it reads.
constexpr unsigned kQVRingListObjectBytes = 512;

// Asks the processor for the first bytes of a node a walk reaches soon: a walk over objects
// spread across memory otherwise waits for each one's lines in turn.
inline void QVRingListPrefetch(const void* node, unsigned bytes) {
    for (unsigned at = 0; at < bytes; at += 64)
        __builtin_prefetch(static_cast<const char*>(node) + at);
}

// QVRingListEach that asks for the bytes of the node two steps on while an operation runs, and
// gives the next node (its bytes asked for a step before) to ahead, which may ask for what it
// points at.
template <typename Node, typename Ahead, typename Operation>
bool QVRingListEachAhead(Node* head, unsigned bytes, Ahead ahead, Operation operation) {
    if (head == nullptr) return true;
    Node* node = head;
    QVRingListPrefetch(node->next, bytes);
    do {
        Node* next = static_cast<Node*>(node->next);
        if (next != head) {
            QVRingListPrefetch(next->next, bytes);
            ahead(next);
        }
        if (!operation(node)) return false;
        node = next;
    } while (node != head);
    return true;
}

template <typename Node, typename Operation>
bool QVRingListEachAhead(Node* head, unsigned bytes, Operation operation) {
    return QVRingListEachAhead(
        head, bytes, [](Node*) {}, operation);
}
