// Ring lists: the order a list holds after each operation.
#include "engine/objects/ring_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Node : QVRingListNode {
    explicit Node(char name, int* deleted = nullptr) : name(name), deleted(deleted) {}
    ~Node() override {
        if (deleted != nullptr) *deleted += 1;
    }
    char name;
    int* deleted;
};

std::string Order(QVRingListNode* head) {
    std::string out;
    if (head == nullptr) return out;
    QVRingListNode* node = head;
    do {
        out += static_cast<Node*>(node)->name;
        // The backward links agree with the forward ones.
        EXPECT_EQ(node->next->prev, node);
        node = node->next;
    } while (node != head);
    return out;
}

TEST(RingListTest, NewNodeIsARingOfOne) {
    Node a('a');
    EXPECT_EQ(a.next, &a);
    EXPECT_EQ(a.prev, &a);
    EXPECT_TRUE(a.IsAlone());
    Node copy(a);
    EXPECT_TRUE(copy.IsAlone());
}

TEST(RingListTest, Operations) {
    Node a('a'), b('b'), c('c'), d('d'), e('e');
    QVRingListNode* head = nullptr;
    QVRingListAppend(&a, head);
    QVRingListAppend(&b, head);
    QVRingListAppend(&c, head);
    EXPECT_EQ(Order(head), "abc");
    QVRingListInsertAtFront(&d, head);
    EXPECT_EQ(Order(head), "dabc");
    QVRingListMoveToFront(&d, head);
    EXPECT_EQ(Order(head), "dabc");
    QVRingListMoveToFront(&b, head);
    EXPECT_EQ(Order(head), "bdac");
    QVRingListInsertBefore(&e, &a);
    EXPECT_EQ(Order(head), "bdeac");
    EXPECT_EQ(QVRingListRemove(&b, head), &b);
    EXPECT_TRUE(b.IsAlone());
    EXPECT_EQ(Order(head), "deac");
    QVRingListRemove(&a, head);
    EXPECT_EQ(Order(head), "dec");
    QVRingListRemove(&d, head);
    QVRingListRemove(&e, head);
    EXPECT_EQ(Order(head), "c");
    QVRingListRemove(&c, head);
    EXPECT_EQ(head, nullptr);
}

TEST(RingListTest, RingsJoinWhole) {
    Node a('a'), b('b'), x('x'), y('y'), z('z');
    QVRingListNode* list = nullptr;
    QVRingListAppend(&a, list);
    QVRingListAppend(&b, list);
    QVRingListNode* ring = nullptr;
    QVRingListAppend(&x, ring);
    QVRingListAppend(&y, ring);
    QVRingListSplice(&b, ring);
    EXPECT_EQ(Order(list), "axyb");
    QVRingListInsertAtFront(&z, list);
    EXPECT_EQ(Order(list), "zaxyb");
    for (QVRingListNode* node : {&z, &a, &x, &y, &b})
        QVRingListRemove(node, list);
    EXPECT_EQ(list, nullptr);
}

TEST(RingListTest, InsertAfterAndSplitAreInverse) {
    Node a('a'), b('b'), c('c'), x('x'), y('y');
    QVRingListNode* list = nullptr;
    for (Node* node : {&a, &b, &c})
        QVRingListAppend(node, list);
    QVRingListNode* ring = nullptr;
    QVRingListAppend(&x, ring);
    QVRingListAppend(&y, ring);
    // After the last node the ring goes to the end; after another it goes between.
    QVRingListInsertAfter(&a, ring);
    EXPECT_EQ(Order(list), "axybc");
    QVRingListSplit(list, &x);
    EXPECT_EQ(Order(list), "a");
    EXPECT_EQ(Order(&x), "xybc");
    QVRingListSplit(&x, &b);
    EXPECT_EQ(Order(&x), "xy");
    EXPECT_EQ(Order(&b), "bc");
    QVRingListInsertAfter(&c, &a);
    EXPECT_EQ(Order(&b), "bca");
    // A cut at the head leaves the ring whole.
    QVRingListSplit(&b, &b);
    EXPECT_EQ(Order(&b), "bca");
    QVRingListSplit(&b, &a);
    EXPECT_EQ(Order(&b), "bc");
    EXPECT_TRUE(a.IsAlone());
}

TEST(RingListTest, DeleteAllAndUnlinkOnDestruction) {
    int deleted = 0;
    Node* head = nullptr;
    for (char name : std::string("abcd"))
        QVRingListAppend(new Node(name, &deleted), head);
    // A node destroyed on its own leaves its ring.
    Node* second = static_cast<Node*>(head->next);
    delete second;
    EXPECT_EQ(Order(head), "acd");
    QVRingListDeleteAll(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(deleted, 4);
}

}  // namespace
