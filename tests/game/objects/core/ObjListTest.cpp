// ObjList: the handle list that skips objects that have died, its unique
// appends and removals, and its save form.
#include "engine/core/ByteOrder.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ObjListTest : public CObjectWorldTest {
protected:
    CWVisualObject* Make(std::int16_t x) { return Create(kKindVisualObject, x, 5, 1); }

    // The handles of the list's nodes, front to back, without skipping.
    static std::vector<TObjectHandle> Handles(const ObjList& list) {
        std::vector<TObjectHandle> handles;
        ObjList::TNode* it = nullptr;
        // The loop ends on the node pointer and not on the handle, because a node that holds its
        // object by pointer has handle 0 and would end the walk too early.
        for (TObjectHandle h = list.GetFirstNode(it); it; h = list.GetNextNode(it))
            handles.push_back(h);
        return handles;
    }
    // The live objects as First/Next give them.
    static std::vector<CWVisualObject*> Live(const ObjList& list) {
        std::vector<CWVisualObject*> objects;
        ObjList::TNode* it = nullptr;
        // Here too the node decides the end. A list with only dead objects leaves it null at once.
        for (CWVisualObject* o = list.First(it); it; o = list.Next(it))
            objects.push_back(o);
        return objects;
    }
};

TEST_F(ObjListTest, ObjectsThatDiedAreSkippedButTheirNodesStillCount) {
    CWVisualObject* a = Make(1);
    CWVisualObject* b = Make(2);
    CWVisualObject* c = Make(3);
    ObjList list;
    EXPECT_EQ(list.GetCapacity(), -1);
    // AddHandle puts the node in front and returns the new count, so index 0 is the object added
    // last.
    EXPECT_EQ(list.AddHandle(a->GetHandle()), 1u);
    list.Add(b);
    EXPECT_EQ(list.AddHandle(c->GetHandle()), 3u); // c, b, a
    const TObjectHandle deadHandle = b->GetHandle();
    DestroyObject(b);

    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(Live(list), (std::vector<CWVisualObject*>{c, a}));
    EXPECT_EQ(list.GetAt(0), c);
    // Indexes count nodes, not live objects. A null result can therefore mean a dead object, as
    // here, or an index past the end, as with 3 below.
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.GetAt(2), a);
    EXPECT_EQ(list.GetAt(3), nullptr);
    // With mask 0 only the handle is compared, so a dead object is still found. With any other
    // mask the object must be alive and have at least one of the bits: the plain visual object
    // passes for the two flags together but not for kObjUnit alone.
    EXPECT_TRUE(list.ContainsHandle(deadHandle, 0));
    EXPECT_FALSE(list.ContainsHandle(deadHandle, kObjVisibleToAll));
    EXPECT_TRUE(list.ContainsHandle(a->GetHandle(), kObjVisibleToAll | kObjUnit));
    EXPECT_FALSE(list.ContainsHandle(a->GetHandle(), kObjUnit));

    EXPECT_EQ(list.PopFront(), c);
    // The dead object's node is taken off as well, which brings the count to 1. A null from
    // PopFront does not mean that the list is empty, so a loop that drains a list must test the
    // count.
    EXPECT_EQ(list.PopFront(), nullptr); // b's node
    EXPECT_EQ(list.GetCount(), 1u);

    // A list of dead objects only iterates as empty.
    DestroyObject(a);
    EXPECT_TRUE(Live(list).empty());
    EXPECT_EQ(list.GetCount(), 1u);
}

// Unlike Add, both unique forms append at the back. A duplicate is refused wherever it sits, and
// the refused call leaves the existing order as it is.
TEST_F(ObjListTest, UniqueAppendsKeepOrderAndRefuseWhatIsAlreadyThere) {
    CWVisualObject* a = Make(1);
    CWVisualObject* b = Make(2);
    CWVisualObject* c = Make(3);
    ObjList list;
    list.AppendHandleUnique(a->GetHandle()); // empty: in front
    list.AppendHandleUnique(b->GetHandle());
    list.AppendHandleUnique(b->GetHandle()); // the last node already
    list.AppendHandleUnique(a->GetHandle()); // the first node already
    list.AddUnique(c);
    list.AddUnique(c);
    list.AddUnique(a);
    EXPECT_EQ(Handles(list), (std::vector<TObjectHandle>{a->GetHandle(), b->GetHandle(), c->GetHandle()}));

    list.RemoveHandle(b->GetHandle());
    list.RemoveHandle(999); // absent: nothing
    list.Remove(c);
    EXPECT_EQ(Handles(list), (std::vector<TObjectHandle>{a->GetHandle()}));
}

TEST_F(ObjListTest, ObjectsWithoutAHandleAreHeldByPointer) {
    tagObjCreateData record = MakeRecord(kKindVisualObject, 4, 4, 1);
    // Asking for no handle leaves the object with handle 0. Such objects cannot be told apart by
    // handle, so the list has to keep and compare their pointers.
    record.number = kNoHandleRequested;
    CWVisualObject* loose = CreateObject(kKindVisualObject, &record, kCreateScenarioObject);
    ASSERT_NE(loose, nullptr);
    ASSERT_EQ(loose->GetHandle(), 0);
    CWVisualObject* a = Make(1);

    ObjList list;
    list.Add(loose);
    list.Add(a);
    list.SetCapacity(7);
    EXPECT_EQ(Live(list), (std::vector<CWVisualObject*>{a, loose}));

    const ObjList copy(list);
    EXPECT_EQ(copy.GetCapacity(), 7);
    EXPECT_EQ(Live(copy), (std::vector<CWVisualObject*>{a, loose}));

    // The copy owns its nodes: removing from the source leaves both objects in the copy.
    list.Remove(loose);
    EXPECT_EQ(Live(list), (std::vector<CWVisualObject*>{a}));
    EXPECT_EQ(Live(copy).size(), 2u);
}

TEST_F(ObjListTest, TheSaveFormHoldsCapacityCountAndEachNodesHandleAndObject) {
    CWVisualObject* a = Make(1);
    CWVisualObject* b = Make(2);
    ObjList list;
    list.Add(a);
    list.Add(b);
    list.SetCapacity(12);
    const TObjectHandle deadHandle = b->GetHandle();
    DestroyObject(b);

    CTestSaveWriter writer(false);
    EXPECT_EQ(list.Save(writer), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(writer.Finish(bytes));
    // The layout is a 4-byte capacity, a 4-byte count and then 6 bytes a node, a 2-byte handle
    // followed by a 4-byte object id. The front node b lies at offset 8 and a at offset 14. A dead
    // object keeps its handle in the save but is written with id 0.
    const std::uint8_t* chunk = bytes.data() + GetTestSaveDataOffset(bytes);
    EXPECT_EQ(LoadLE32(chunk), 12u);
    EXPECT_EQ(LoadLE32(chunk + 4), 2u);
    EXPECT_EQ(LoadLE16(chunk + 8), deadHandle);
    EXPECT_EQ(LoadLE32(chunk + 10), 0u); // dead: id 0
    EXPECT_EQ(LoadLE16(chunk + 14), a->GetHandle());
    EXPECT_NE(LoadLE32(chunk + 16), 0u);
}

TEST_F(ObjListTest, LoadingAppendsInOrderAndRefusesShortOrBrokenChunks) {
    CWVisualObject* a = Make(1);
    CWVisualObject* b = Make(2);
    // Builds a save whose list chunk has capacity 3, a count that need not match the nodes, and
    // its last cut bytes missing. This lets a case state a lie about its length that Save would
    // not write.
    auto save = [&](std::uint32_t count, std::vector<std::pair<TObjectHandle, std::uint32_t>> nodes,
                    std::size_t cut) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(WriteTestSave(
            [&](CSaveWriter& w) {
                WriteSaveU32(w, 3);
                WriteSaveU32(w, count);
                for (auto& [handle, id] : nodes) {
                    WriteSaveU16(w, handle);
                    WriteSaveU32(w, id);
                }
                return true;
            },
            bytes));
        bytes.resize(bytes.size() - cut);
        // The directory's data size follows the cut.
        StoreLE32(bytes.data() + 4, LoadLE32(bytes.data() + 4) - static_cast<std::uint32_t>(cut));
        return bytes;
    };

    {
        // The list already holds b before loading. Load adds behind it and does not look for
        // duplicates, so b appears twice, while the capacity is replaced by the saved 3.
        ObjList list;
        list.Add(b);
        CTestSaveLoad load(save(2, {{a->GetHandle(), 0}, {b->GetHandle(), 0}}, 0));
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(list.Load(load.Modules()), 0);
        EXPECT_EQ(list.GetCapacity(), 3);
        EXPECT_EQ(Handles(list),
                  (std::vector<TObjectHandle>{b->GetHandle(), a->GetHandle(), b->GetHandle()}));
    }
    struct TCase {
        const char* what;
        std::uint32_t count;
        std::vector<std::pair<TObjectHandle, std::uint32_t>> nodes;
        std::size_t cut;
        std::uint32_t nodesKept;
    };
    // nodesKept shows that a failed load does not roll back: nodes read before the fault stay in
    // the list. With 3 bytes cut, the second node has only 3 of its 6 bytes, so the first one
    // remains. A node with handle 0 depends on its object id, and neither 0 nor the unknown id 77
    // yields an object.
    const TCase cases[] = {
        {"a count beyond the chunk", 0xFFFFFFFF, {{a->GetHandle(), 0}}, 0, 1},
        {"a node cut short", 2, {{a->GetHandle(), 0}, {b->GetHandle(), 0}}, 3, 1},
        {"a pointer node without its object", 1, {{0, 0}}, 0, 0},
        {"a pointer node naming nothing", 1, {{0, 77}}, 0, 0},
    };
    for (const TCase& c : cases) {
        ObjList list;
        CTestSaveLoad load(save(c.count, c.nodes, c.cut));
        ASSERT_TRUE(load.IsOpen()) << c.what;
        EXPECT_NE(list.Load(load.Modules()), 0) << c.what;
        EXPECT_EQ(list.GetCount(), c.nodesKept) << c.what;
    }
}

} // namespace
