/*
 * Exercises intrusive lists, whose links live inside the records at offsets given to the
 * constructor. CSLinkList follows next links only, while CLinkList keeps previous links as well.
 * The tests build lists from a fixed set of nodes named a to h and compare the names read along
 * the links with the expected order. Removing a record, clearing a list or destroying it passes
 * the records to an optional callback, whose calls are recorded in order.
 */
#include "game/platform/support/LinkList.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// A record that sits in a list with links in the middle of its fields.
struct TNode {
    char name;
    int key;
    TNode* next;
    short padding;
    TNode* prev;
};

// Names of the records given to the free callback, in call order. It is shared by all tests, so
// SetUp empties it.
std::vector<char> g_freed;

void RecordFreed(void* record, std::uint32_t) {
    g_freed.push_back(static_cast<TNode*>(record)->name);
}

// Compares instead of subtracting, so large keys cannot overflow and the result fits the 16-bit
// return type.
std::int16_t CompareKeys(const void* a, const void* b) {
    int ka = static_cast<const TNode*>(a)->key;
    int kb = static_cast<const TNode*>(b)->key;
    return static_cast<std::int16_t>(ka > kb ? 1 : (ka < kb ? -1 : 0));
}

std::string Forward(const CSLinkList& list) {
    std::string s;
    // The limit of 100 names ends the walk if broken links form a cycle, so the test fails instead
    // of hanging.
    for (void* r = list.GetHead(); r && s.size() < 100; r = list.Next(r))
        s += static_cast<TNode*>(r)->name;
    return s;
}

std::string Backward(const CLinkList& list) {
    std::string s;
    for (void* r = list.GetTail(); r && s.size() < 100; r = list.Prev(r))
        s += static_cast<TNode*>(r)->name;
    return s;
}

class LinkListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_freed.clear();
        for (int i = 0; i < 8; ++i)
            nodes[i] = TNode{static_cast<char>('a' + i), 0, nullptr, 0, nullptr};
    }
    TNode nodes[8];
};

TEST_F(LinkListTest, SinglyLinkedInsertAndRemove) {
    CSLinkList list(RecordFreed, offsetof(TNode, next));
    // With a null position InsertAfter appends at the tail, while InsertBefore puts the record at
    // the head.
    EXPECT_EQ(list.InsertAfter(&nodes[1], nullptr), nullptr); // b
    list.InsertAfter(&nodes[3], nullptr);                     // b d
    list.InsertBefore(&nodes[0], nullptr);                    // a b d
    list.InsertBefore(&nodes[2], &nodes[3]);                  // a b c d
    list.InsertAfter(&nodes[4], &nodes[3]);                   // a b c d e (new tail)
    EXPECT_EQ(Forward(list), "abcde");
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(list.GetTail(), &nodes[4]);
    EXPECT_EQ(list.Prev(&nodes[2]), &nodes[1]);
    EXPECT_EQ(list.Prev(&nodes[0]), nullptr);

    // Node h is not in the list, so there is no place to insert before; the call must fail without
    // changing count or links.
    EXPECT_EQ(list.InsertBefore(&nodes[5], &nodes[7]), ERR_BADPARAMS);
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_EQ(Forward(list), "abcde");

    list.RemoveAfter(&nodes[3]); // the tail: its predecessor becomes the tail
    EXPECT_EQ(list.GetTail(), &nodes[3]);
    list.RemoveAfter(nullptr); // the head
    EXPECT_EQ(Forward(list), "bcd");
    EXPECT_EQ(list.GetCount(), 3u);
    list.RemoveAfter(&nodes[3]); // nothing after the tail
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(std::string(g_freed.begin(), g_freed.end()), "ea");

    // Appending after the tail was removed shows that the tail pointer was moved back to d and not
    // left on e.
    list.InsertAfter(&nodes[6], nullptr);
    EXPECT_EQ(list.GetTail(), &nodes[6]);
    list.Clear();
    // Clear hands over the rest from head to tail, adding b, c, d and g to the earlier e and a.
    EXPECT_EQ(std::string(g_freed.begin(), g_freed.end()), "eabcdg");
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
}

TEST_F(LinkListTest, DestructorLetsGoOfEveryRecord) {
    {
        CLinkList list(RecordFreed, offsetof(TNode, next), offsetof(TNode, prev));
        list.InsertAfter(&nodes[0], nullptr);
        list.InsertAfter(&nodes[1], nullptr);
    }
    EXPECT_EQ(std::string(g_freed.begin(), g_freed.end()), "ab");
}

TEST_F(LinkListTest, DoublyLinkedKeepsBothDirections) {
    CLinkList list(RecordFreed, offsetof(TNode, next), offsetof(TNode, prev));
    list.InsertAfter(&nodes[1], nullptr);
    list.InsertAfter(&nodes[3], nullptr);
    list.InsertBefore(&nodes[0], nullptr);
    list.InsertBefore(&nodes[2], &nodes[3]);
    list.InsertAfter(&nodes[4], &nodes[2]); // a b c e d
    EXPECT_EQ(Forward(list), "abced");
    EXPECT_EQ(Backward(list), "decba");
    EXPECT_EQ(list.InsertBefore(&nodes[5], &nodes[7]), ERR_BADPARAMS);

    // Takes a record from the middle, then the head, then the tail, since each case repairs
    // different links and end pointers.
    EXPECT_EQ(list.Remove(&nodes[4]), nullptr);
    EXPECT_EQ(list.Remove(&nodes[0]), nullptr);
    EXPECT_EQ(list.Remove(&nodes[3]), nullptr);
    EXPECT_EQ(Forward(list), "bc");
    EXPECT_EQ(Backward(list), "cb");
    EXPECT_EQ(list.GetHead(), &nodes[1]);
    EXPECT_EQ(list.GetTail(), &nodes[2]);
    EXPECT_EQ(list.Remove(&nodes[7]), ERR_BADPARAMS);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(std::string(g_freed.begin(), g_freed.end()), "ead");
}

TEST_F(LinkListTest, RemoveAfterOnADoublyLinkedListKeepsThePreviousLinks) {
    CLinkList list(nullptr, offsetof(TNode, next), offsetof(TNode, prev));
    for (int i = 0; i < 4; ++i)
        list.InsertAfter(&nodes[i], nullptr);
    list.RemoveAfter(&nodes[0]); // b
    EXPECT_EQ(list.Prev(&nodes[2]), &nodes[0]);
    list.RemoveAfter(nullptr); // a
    // With a gone, c is the new head, and its previous link must be cleared instead of still
    // naming a.
    EXPECT_EQ(list.Prev(&nodes[2]), nullptr);
    EXPECT_EQ(Backward(list), "dc");
}

TEST_F(LinkListTest, SortOrdersRecordsLikeQuickSort) {
    // Same keys as the sort tests: 3 1 3 2 1 3 2 1 for a to h; eight records
    // take the quicksort path, whose order of ties is fixed.
    const int keys[] = {3, 1, 3, 2, 1, 3, 2, 1};
    for (int i = 0; i < 8; ++i)
        nodes[i].key = keys[i];
    CSLinkList single(nullptr, offsetof(TNode, next));
    EXPECT_EQ(single.Sort(CompareKeys), nullptr); // empty
    for (int i = 0; i < 8; ++i)
        single.InsertAfter(&nodes[i], nullptr);
    EXPECT_EQ(single.Sort(CompareKeys), nullptr);
    // Equal keys do not keep their insertion order here: b, e and h all have key 1 but come out as
    // e, b, h.
    EXPECT_EQ(Forward(single), "ebhdgcaf");
    EXPECT_EQ(single.GetTail(), &nodes[5]);
    single.Clear();

    CLinkList list(nullptr, offsetof(TNode, next), offsetof(TNode, prev));
    // Seven records, one fewer than above, come out with ties in insertion order: b e for key 1, d
    // g for key 2 and a c f for key 3. The backward walk checks that sorting rebuilt the previous
    // links too.
    for (int i = 0; i < 7; ++i)
        list.InsertAfter(&nodes[i], nullptr);
    EXPECT_EQ(list.Sort(CompareKeys), nullptr);
    EXPECT_EQ(Forward(list), "bedgacf");
    EXPECT_EQ(Backward(list), "fcagdeb");
}

TEST_F(LinkListTest, SortRefusesALinkChainThatDisagreesWithTheCount) {
    CSLinkList list(nullptr, offsetof(TNode, next));
    list.InsertAfter(&nodes[0], nullptr);
    list.InsertAfter(&nodes[1], nullptr);
    // The list still counts 2 records while the chain now has 3. Sort must notice the mismatch and
    // refuse.
    nodes[1].next = &nodes[2]; // a record hooked on behind the list's back
    nodes[2].next = nullptr;
    EXPECT_EQ(list.Sort(CompareKeys), ERR_OUTOFRANGE);
    // The chain now runs a, b, c and back to a, so a walk that waited for a null link would never
    // end.
    nodes[2].next = &nodes[0]; // a cycle
    EXPECT_EQ(list.Sort(CompareKeys), ERR_OUTOFRANGE);
    // Cuts the extra record off again, so chain and count agree on 2 and the sort goes through.
    nodes[1].next = nullptr;
    EXPECT_EQ(list.Sort(CompareKeys), nullptr);
}

TEST_F(LinkListTest, RebaseMovesEveryAddress) {
    TNode moved[3];
    CLinkList list(nullptr, offsetof(TNode, next), offsetof(TNode, prev));
    for (int i = 0; i < 3; ++i)
        list.InsertAfter(&nodes[i], nullptr);
    // The copies still link to the old nodes. They must be in place before Rebase, which leaves
    // the list running through the new addresses.
    for (int i = 0; i < 3; ++i)
        moved[i] = nodes[i];
    std::ptrdiff_t delta = reinterpret_cast<char*>(moved) - reinterpret_cast<char*>(nodes);
    list.Rebase(delta);
    EXPECT_EQ(list.GetHead(), &moved[0]);
    EXPECT_EQ(list.GetTail(), &moved[2]);
    EXPECT_EQ(Forward(list), "abc");
    EXPECT_EQ(Backward(list), "cba");
    // Null links at both ends must stay null; adding the distance to them would produce stray
    // addresses.
    EXPECT_EQ(moved[2].next, nullptr);
    EXPECT_EQ(moved[0].prev, nullptr);

    CSLinkList empty(nullptr, offsetof(TNode, next));
    empty.Rebase(delta);
    EXPECT_EQ(empty.GetHead(), nullptr);
}

} // namespace
