// Intrusive ring lists.
#include "engine/objects/ring_list.h"

QVRingListNode::~QVRingListNode() {
    QVRingListUnlink(this);
}

extern "C" {

void QVRingListUnlink(QVRingListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

QVRingListNode* QVRingListRemove(QVRingListNode* node, QVRingListNode*& x_head) {
    if (node == x_head) x_head = node->IsAlone() ? nullptr : node->next;
    QVRingListUnlink(node);
    node->next = node->prev = node;
    return node;
}

void QVRingListSplice(QVRingListNode* node, QVRingListNode* ring) {
    QVRingListNode* ring_last = ring->prev;
    QVRingListNode* before = node->prev;
    before->next = ring;
    ring->prev = before;
    ring_last->next = node;
    node->prev = ring_last;
}

void QVRingListInsertAfter(QVRingListNode* node, QVRingListNode* ring) {
    QVRingListSplice(node->next, ring);
}

void QVRingListSplit(QVRingListNode* head, QVRingListNode* cut) {
    if (cut == head) return;
    QVRingListNode* first_last = cut->prev;
    QVRingListNode* second_last = head->prev;
    first_last->next = head;
    head->prev = first_last;
    second_last->next = cut;
    cut->prev = second_last;
}

void QVRingListInsertBefore(QVRingListNode* node, QVRingListNode* other) {
    QVRingListSplice(other, node);
}

void QVRingListAppend(QVRingListNode* ring, QVRingListNode*& x_head) {
    if (x_head == nullptr)
        x_head = ring;
    else
        QVRingListSplice(x_head, ring);
}

void QVRingListInsertAtFront(QVRingListNode* ring, QVRingListNode*& x_head) {
    QVRingListAppend(ring, x_head);
    x_head = ring;
}

void QVRingListMoveToFront(QVRingListNode* node, QVRingListNode*& x_head) {
    if (node == x_head) return;
    QVRingListRemove(node, x_head);
    QVRingListInsertAtFront(node, x_head);
}

void QVRingListDeleteAll(QVRingListNode*& x_head) {
    while (x_head != nullptr)
        delete QVRingListRemove(x_head, x_head);
}

}  // extern "C"
