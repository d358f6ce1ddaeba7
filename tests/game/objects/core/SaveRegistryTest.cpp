// The test save registry that every later chunk is round-tripped through:
// references between objects, cyclic ones included, resolve; a malformed
// stream opens as nothing; nesting has a bound.
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/support/ObjectCoreTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kLinkedType = 201;

// A timed object that refers to another one.
class CLinkedObject : public CTimedObject {
public:
    CLinkedObject() { SetSaveType(kLinkedType); }

    std::uint32_t Save(CSaveWriter& writer) const override {
        CTimedObject::Save(writer);
        // A null partner is stored as id 0. In a cycle the partner's own Save refers back to an
        // object that is already registered, which gives the known id and no second chunk.
        WriteSaveU32(writer, writer.AddSaveChunk(partner, partner ? partner->GetSaveType() : 0));
        return 0;
    }
    std::uint32_t Load(CSaveReader& reader) override {
        if (CTimedObject::Load(reader) != 0)
            return 1;
        const std::uint32_t id = ReadSaveU32(reader);
        // A failed read also yields 0, which would pass for "no partner", so the reader's state is
        // tested before the id is believed.
        if (reader.Failed() || (id != 0 && !LoadTimedObjectRef(reader, id, &partner)))
            return 1;
        return 0;
    }

    CTimedObject* partner = nullptr;
};

// The registry is given the address of this table, so it has to outlive every test that registers
// it.
const TSaveTypeOps g_linkedOps = MakeTimedSaveTypeOps<CLinkedObject>();

class SaveRegistryTest : public CObjectCoreTest {
protected:
    void SetUp() override {
        CObjectCoreTest::SetUp();
        ASSERT_TRUE(RegisterSaveType(kLinkedType, &g_linkedOps));
    }
    void TearDown() override {
        // Takes the type out again, so that the number does not stay registered for tests that
        // follow.
        RegisterSaveType(kLinkedType, nullptr);
        CObjectCoreTest::TearDown();
    }
    // A module chunk that holds one object's id.
    static std::function<bool(CSaveWriter&)> Holding(const CTimedObject* object) {
        // The function keeps only the pointer, so the object must still be alive when the save
        // runs.
        return [object](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(object, object->GetSaveType()));
            return true;
        };
    }
    static CLinkedObject* LoadHeld(CTestSaveLoad& load) {
        CSaveReader& r = load.Modules();
        // Reads the id from the current place in the module data, so it works once for each load,
        // before anything else is read.
        return static_cast<CLinkedObject*>(LoadSavedObject(r, ReadSaveU32(r), kLinkedType));
    }
    // Deletes a chain of restored objects.
    static void DeleteChain(CLinkedObject* first) {
        while (first) {
            // The next pointer is fetched before the object that holds it is deleted. The chain
            // must end in null; a cycle would be deleted twice.
            CLinkedObject* next = static_cast<CLinkedObject*>(first->partner);
            delete first;
            first = next;
        }
    }
};

TEST_F(SaveRegistryTest, ObjectsThatReferToEachOtherComeBackReferringToEachOther) {
    CLinkedObject a, b;
    a.partner = &b;
    b.partner = &a;
    a.SetHandle(1);
    b.SetHandle(2);
    // Only a is named by the module chunk; b gets into the save through a's partner.
    CTestSaveLoad load(SaveBytes(Holding(&a)));
    CLinkedObject* restored = LoadHeld(load);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->partner, nullptr);
    EXPECT_EQ(restored->GetHandle(), 1u);
    EXPECT_EQ(restored->partner->GetHandle(), 2u);
    EXPECT_EQ(static_cast<CLinkedObject*>(restored->partner)->partner, restored);
    EXPECT_EQ(load.GetRestoredCount(), 2u);
    // The two are deleted one by one because DeleteChain would follow the cycle back to an object
    // already gone.
    delete restored->partner;
    delete restored;
}

TEST_F(SaveRegistryTest, AnObjectIsOneChunkHoweverOftenItIsReferredTo) {
    CLinkedObject a;
    CTestSaveWriter writer;
    EXPECT_EQ(writer.AddSaveChunk(nullptr, kLinkedType), 0u);
    const std::uint32_t id = writer.AddSaveChunk(&a, kLinkedType);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(writer.AddSaveChunk(&a, kLinkedType), id);
    EXPECT_EQ(writer.GetChunkCount(), 1u);

    CTestSaveWriter unregistered(false);
    // Without registration an id is still given, but the finished stream starts with a record
    // count of 0.
    EXPECT_NE(unregistered.AddSaveChunk(&a, kLinkedType), 0u);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(unregistered.Finish(bytes));
    EXPECT_EQ(LoadLE32(bytes.data()), 0u);

    CTestSaveWriter unknown;
    unknown.AddSaveChunk(&a, 250);
    // A type without registered operations is accepted by AddSaveChunk and makes Finish fail.
    EXPECT_FALSE(unknown.Finish(bytes));
}

TEST_F(SaveRegistryTest, AMalformedStreamOpensAsNothing) {
    CLinkedObject a;
    const std::vector<std::uint8_t> good = SaveBytes(Holding(&a));
    ASSERT_TRUE(CTestSaveLoad(good).IsOpen());
    // The header holds the record count at 0 and the data size at 4. Within a record the cases
    // reach the id at 0, the chunk's size at 6 and its start at 10.
    const std::size_t record = kTestSaveHeaderSize;
    struct TCase {
        const char* what;
        std::size_t at; // where a u32 is replaced
        std::uint32_t value;
    };
    // The start 0xFFFFFFF0 is so close to the top of 32 bits that start plus size can wrap to a
    // small number, so comparing the sum alone could let it pass.
    const TCase cases[] = {
        {"more records than bytes", 0, 1000},
        {"a data size that is not what follows", 4, 3},
        {"an id of 0", record + 0, 0},
        {"a chunk that ends past the data", record + 6, 1000},
        {"a chunk that starts past the data", record + 10, 0xFFFFFFF0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        StoreLE32(&bytes[c.at], c.value);
        CTestSaveLoad load(bytes);
        EXPECT_FALSE(load.IsOpen());
        // A stream that did not open still has a reader to ask: it finds no objects, reads 0 and
        // reports failure.
        EXPECT_EQ(load.Modules().GetSavedObject(1), nullptr);
        EXPECT_EQ(ReadSaveU32(load.Modules()), 0u);
        EXPECT_TRUE(load.Modules().Failed());
    }
    EXPECT_FALSE(CTestSaveLoad({}).IsOpen());
    EXPECT_FALSE(CTestSaveLoad({1, 0, 0}).IsOpen());
}

TEST_F(SaveRegistryTest, AChainNestedTooDeeplyIsRefusedWithoutLeavingAnything) {
    // The bound on nesting lies between the two lengths. Saving works for both; only loading the
    // longer one is refused.
    for (int length : {100, 300}) {
        SCOPED_TRACE(length);
        // The vector gets its full size at once, because growing it later would move the objects
        // and break the partner pointers.
        std::vector<CLinkedObject> chain(static_cast<std::size_t>(length));
        for (int i = 0; i + 1 < length; ++i)
            chain[static_cast<std::size_t>(i)].partner = &chain[static_cast<std::size_t>(i) + 1];
        CTestSaveLoad load(SaveBytes(Holding(&chain[0])));
        CLinkedObject* restored = LoadHeld(load);
        if (length == 100) {
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(load.GetRestoredCount(), 100u);
            DeleteChain(restored);
        } else {
            EXPECT_EQ(restored, nullptr);
            // Objects restored on the way down have to be undone as well, so the count goes back
            // to 0.
            EXPECT_EQ(load.GetRestoredCount(), 0u);
        }
    }
}

TEST_F(SaveRegistryTest, AReferenceOfTheWrongTypeRestoresNothing) {
    CLinkedObject a;
    CTestSaveLoad load(SaveBytes(Holding(&a)));
    CSaveReader& r = load.Modules();
    const std::uint32_t id = ReadSaveU32(r);
    EXPECT_EQ(r.GetSavedType(id), kLinkedType);
    // The wanted type is compared with the saved one before anything is made, so the count stays
    // 0.
    EXPECT_EQ(LoadSavedObject(r, id, kSaveTypeGameClock), nullptr);
    EXPECT_EQ(load.GetRestoredCount(), 0u);
    EXPECT_EQ(r.GetSavedType(77), 0u);
}

TEST_F(SaveRegistryTest, ARecordWithOneOwnerIsHandedOutOnce) {
    TCmdThread* thread = Manager().PostMessage(NewTestObject(1), 5, 1, 0, 0);
    CTestSaveLoad load(SaveBytes([thread](CSaveWriter& w) {
        WriteSaveU32(w, w.AddSaveChunk(thread, kSaveTypeThreadRecord));
        return true;
    }));
    CSaveReader& r = load.Modules();
    const std::uint32_t id = ReadSaveU32(r);
    auto* restored = static_cast<TCmdThread*>(LoadSavedObject(r, id, kSaveTypeThreadRecord));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Time, 5u);
    ASSERT_NE(restored->Object, nullptr); // a new object, restored from its chunk
    EXPECT_NE(restored->Object, FindTestObject(1));
    EXPECT_EQ(static_cast<CTestTimedObject*>(restored->Object)->name, 1u);
    // The caller now owns the record, so a second request gives null; a shared pointer would end
    // up being freed twice.
    EXPECT_EQ(LoadSavedObject(r, id, kSaveTypeThreadRecord), nullptr);
    FreeThreadRecord(restored);
}

} // namespace
