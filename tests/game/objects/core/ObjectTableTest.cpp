// The object table: synchronised and local handles from their cursors, reuse
// and wrap, handles asked for by create-data records; the held create-data
// records; chunk 'wobj' written, read back through the test registry and
// refused when bad.
#include "engine/core/ByteOrder.h"
#include "engine/core/ItemList.h"
#include "game/objects/core/SaveFields.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class ObjectTableTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        // An object without a handle whose address fills table entries.
        m_filler = CreateObject(kKindVisualObject, nullptr, kCreateConstructOnly);
        ASSERT_NE(m_filler, nullptr);
    }
    void TearDown() override {
        // The table is cleared before the filler is destroyed, so that no entry is left naming a
        // dead object.
        ClearObjectTable(); // the filler stands in many entries
        DestroyObject(m_filler);
        CObjectWorldTest::TearDown();
    }

    // One object stands in for thousands, so a test can fill a whole handle range without making
    // real units. TearDown destroys whatever this names, so a test that restarts the object system
    // has to set it again.
    CWVisualObject* m_filler = nullptr;
};

TEST_F(ObjectTableTest, SynchronisedHandlesComeFromTheCursorAndWrapToOne) {
    EXPECT_EQ(GetSyncedHandleCursor(), kFirstSyncedHandle);
    // The search tries the cursor's own entry first and moves up only when that is taken: cursor 1
    // with entry 1 free gives 1, and the next call finds 1 taken and gives 2.
    EXPECT_EQ(AllocObjectHandle(m_filler), 1);
    EXPECT_EQ(AllocObjectHandle(m_filler), 2);
    EXPECT_EQ(AllocObjectHandle(m_filler), 3);
    EXPECT_EQ(GetSyncedHandleCursor(), 3); // the cursor stays on the last handle given
    // A freed handle is not taken again until the cursor comes round to it.
    FreeObjectHandle(2);
    // Entry 2 is free by now, but the search starts at 3, finds it taken and gives 4.
    EXPECT_EQ(AllocObjectHandle(m_filler), 4);
    SetSyncedHandleCursor(kLastSyncedHandle - 1);
    // A cursor set on a free entry makes that entry the next handle, which leaves the wrap just
    // two calls away.
    EXPECT_EQ(AllocObjectHandle(m_filler), kLastSyncedHandle - 1);
    EXPECT_EQ(AllocObjectHandle(m_filler), kLastSyncedHandle);
    EXPECT_EQ(AllocObjectHandle(m_filler), 2); // wrapped: 1 is taken, 2 is free again
    // The wrap goes from the last synchronised handle back to 1 and not on into the local range,
    // so the first local entry is still empty.
    EXPECT_EQ(GetObjectByHandle(kFirstLocalHandle), nullptr);
    EXPECT_EQ(GetHighestHandleInUse(), kLastSyncedHandle);
    // A cursor outside its range starts again at 1.
    SetSyncedHandleCursor(0);
    EXPECT_EQ(GetSyncedHandleCursor(), 1);
    SetSyncedHandleCursor(kFirstLocalHandle);
    EXPECT_EQ(GetSyncedHandleCursor(), 1);
    // Wrapping is no shortage, so it must not bring up the message.
    EXPECT_TRUE(session.messageBoxes.empty());
}

TEST_F(ObjectTableTest, LocalHandlesStayInTheirRangeAndRunOut) {
    std::vector<TObjectHandle> given;
    // The range is 64536 to 65534, so 65534 - 64536 + 1 = 999 calls fill it completely.
    for (int i = 0; i < kLastLocalHandle - kFirstLocalHandle + 1; ++i)
        given.push_back(AllocUnsyncedObjectHandle(m_filler));
    EXPECT_EQ(given.front(), kFirstLocalHandle);
    EXPECT_EQ(given.back(), kLastLocalHandle);
    EXPECT_EQ(GetObjectByHandle(kNoHandleRequested), nullptr);
    // All taken: 0 and the message.
    EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), 0);
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_EQ(session.messageBoxes[0], "Not enough free unsynced object handles!");
    // Every further refusal while the range stays full says nothing more.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), 0);
    EXPECT_EQ(session.messageBoxes.size(), 1u);
    // One freed: found after the wrap from 65534 to 64536.
    FreeObjectHandle(64700);
    // The only free entry lies behind the cursor, so a search that stopped at the end of the range
    // would miss it.
    EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), 64700);
    EXPECT_EQ(GetObjectByHandle(1), nullptr); // never in the synchronised range
    // Full again after a handle was given out: told once more.
    EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), 0);
    EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), 0);
    // Giving out 64700 armed the message again: the first refusal after it adds the second box and
    // the next one is silent, which makes 2 in all.
    EXPECT_EQ(session.messageBoxes.size(), 2u);
}

TEST_F(ObjectTableTest, SynchronisedHandlesRunOutWithTheirMessage) {
    // Entries are taken by number here, so the range is full before AllocObjectHandle is called
    // for the first time.
    for (std::uint32_t h = kFirstSyncedHandle; h <= kLastSyncedHandle; ++h)
        ASSERT_TRUE(TakeObjectHandle(static_cast<TObjectHandle>(h), m_filler));
    EXPECT_EQ(AllocObjectHandle(m_filler), 0);
    EXPECT_EQ(AllocObjectHandle(m_filler), 0);
    // Two refusals in a row share one message, as in the local range.
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_EQ(session.messageBoxes[0], "Not enough free object handles!");
    EXPECT_EQ(GetObjectByHandle(0), nullptr);
    // The local range is untouched by it.
    EXPECT_EQ(AllocUnsyncedObjectHandle(m_filler), kFirstLocalHandle);
}

TEST_F(ObjectTableTest, AHandleTakenByChoiceMustBeFreeAndReal) {
    EXPECT_FALSE(TakeObjectHandle(0, m_filler));
    EXPECT_FALSE(TakeObjectHandle(kNoHandleRequested, m_filler));
    EXPECT_TRUE(TakeObjectHandle(500, m_filler));
    // Refused although the same object already holds the entry: a handle can be taken only while
    // its entry is empty.
    EXPECT_FALSE(TakeObjectHandle(500, m_filler));
    EXPECT_EQ(GetObjectByHandle(500), m_filler);
}

TEST_F(ObjectTableTest, InitTakesTheHandleThatTheRecordAsksFor) {
    ASSERT_TRUE(TakeObjectHandle(600, m_filler));
    struct TCase {
        TObjectHandle requested;
        TObjectHandle expected;
    };
    // The order of the cases matters, because the objects stay alive through the loop. The first
    // case uses up handle 1, so the case that asks for the taken 600 falls back to the cursor and
    // gets 2.
    const TCase cases[] = {
        {0, 1},                  // a new synchronised handle
        {500, 500},              // a free handle as it stands
        {600, 2},                // a taken one: a new handle instead
        {kNoHandleRequested, 0}, // none
        {64600, 64600},          // a free local handle as it stands
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.requested);
        tagObjCreateData record = MakeRecord(3, 4, 4, 1, 1, c.requested);
        CWVisualObject* object = CreateObject(3, &record, kCreateScenarioObject);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetHandle(), c.expected);
        // Handle 0 means that the object has no table entry, so there is nothing to look up.
        if (c.expected) {
            EXPECT_EQ(GetObjectByHandle(c.expected), object);
        }
    }
    EXPECT_EQ(GetObjectByHandle(600), m_filler); // never taken over
}

// ---- Held create-data records ----

TEST_F(ObjectTableTest, HeldRecordsAreCopiedWithTheirPaddingAndFoundByHandle) {
    tagObjCreateData base = MakeRecord(44, 7, 8, 1, 2, 900);
    tagItemCreateData item{};
    CreateObjData(item, 3, 4, "item_potion1", 901);
    tagObjCreateData* heldBase = HoldCreateRecord(&base);
    tagObjCreateData* heldItem = HoldCreateRecord(&item);
    ASSERT_TRUE(heldBase && heldItem);
    EXPECT_EQ(std::memcmp(heldBase, &base, sizeof base), 0);
    // The length counts the padding as well as the record; the same sum is written in front of the
    // record in chunk 'wobj'.
    EXPECT_EQ(GetHeldRecordLength(heldItem), sizeof item + kHeldRecordPadding);
    const auto* padding = reinterpret_cast<const std::uint8_t*>(heldItem) + sizeof item;
    for (std::size_t i = 0; i < kHeldRecordPadding; ++i)
        ASSERT_EQ(padding[i], 0) << i;
    EXPECT_EQ(FindHeldCreateRecord(901), heldItem);
    EXPECT_EQ(FindHeldCreateRecord(902), nullptr);
    // Releasing takes the record off the list, so heldBase must not be used from here on. The bad
    // records below are copied from the test's own base instead.
    ReleaseHeldCreateRecord(heldBase);
    EXPECT_EQ(FindHeldCreateRecord(900), nullptr);
    EXPECT_EQ(GetHeldCreateRecords()->GetCount(), 1u);

    // Records too short to be one, or too long for the saved length, are not held.
    tagObjCreateData bad = base;
    bad.size = 40;
    EXPECT_EQ(HoldCreateRecord(&bad), nullptr);
    // With the padding added this comes to 0xFFFF + 1 = 0x10000, one more than a 16-bit length
    // field can hold.
    bad.size = 0xFFFF - kHeldRecordPadding + 1;
    EXPECT_EQ(HoldCreateRecord(&bad), nullptr);
    EXPECT_EQ(HoldCreateRecord(nullptr), nullptr);
}

// ---- Chunk 'wobj' ----

std::vector<std::uint8_t> ModuleBytes(const std::vector<std::uint8_t>& stream) {
    // The module data begins at this offset, so the slice starts with the first byte of 'wobj'. It
    // runs to the end of the stream and may hold more than that chunk.
    const std::size_t offset = GetTestSaveDataOffset(stream);
    return {stream.begin() + static_cast<std::ptrdiff_t>(offset), stream.end()};
}

TEST_F(ObjectTableTest, WorldObjectsAreSavedAndLoadedThroughTheRegistry) {
    // Objects in blocks 0, 1, 8 and 18, one without a handle at the head of block 0.
    ASSERT_NE(Create(3, 1, 1, 1), nullptr);
    tagObjCreateData noHandle = MakeRecord(4, 2, 2, 1, 1, kNoHandleRequested);
    ASSERT_NE(CreateObject(4, &noHandle, kCreateScenarioObject), nullptr);
    ASSERT_NE(Create(5, 10, 1, 2), nullptr);
    ASSERT_NE(Create(1, 1, 10, 2), nullptr);
    ASSERT_NE(Create(45, 20, 20, 1), nullptr);
    tagObjCreateData held = MakeRecord(44, 7, 8, 1, 2, 900);
    tagItemCreateData item{};
    CreateObjData(item, 3, 4, "item_potion1", 901);
    ASSERT_NE(HoldCreateRecord(&held), nullptr);
    ASSERT_NE(HoldCreateRecord(&item), nullptr);
    // No handle given out so far is near 1234, so reading it back shows that the cursor itself was
    // saved.
    SetSyncedHandleCursor(1234);
    ASSERT_EQ(AllocUnsyncedObjectHandle(m_filler), kFirstLocalHandle);

    // What each block lists, in chunk order.
    struct TSaved {
        std::uint16_t kind;
        TObjectHandle handle;
        std::uint32_t flags;
    };
    // Taken by walking the blocks from 0 upwards and each chain from its head, the order in which
    // the ids are expected. Entry i therefore belongs to id i + 1, which the checks after loading
    // rely on.
    std::vector<TSaved> expected;
    for (int i = 0; i < GetMapBlockCount(); ++i)
        for (CWVisualObject* o = GetMapBlock(i)->head; o; o = o->blockNext)
            expected.push_back({o->GetKind(), o->GetHandle(), o->GetFlags()});
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0].kind, 4); // the newest of block 0 first
    EXPECT_EQ(expected[1].kind, 3);
    EXPECT_EQ(expected[4].kind, 45);

    const std::vector<std::uint8_t> bytes =
        SaveBytes([](CSaveWriter& w) { return SaveWorldObjects(w) == kSaveOk; });
    const std::vector<std::uint8_t> chunk = ModuleBytes(bytes);
    ByteReader r(chunk.data(), chunk.size());
    // The tag is a number written low byte first, so the letters of 'wobj' stand in the stream in
    // reverse.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Cursor()), 4), "jbow");
    // Cursor() only looked at the tag, so it still has to be stepped over.
    r.U32();
    EXPECT_EQ(r.U16(), 1234);
    EXPECT_EQ(r.U16(), kFirstLocalHandle);
    // The five objects take ids 1 to 5 without a gap, so the pictures and item lists they refer to
    // must be numbered after them.
    for (std::uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(r.U32(), id); // registered in block order
    // The id list has no count of its own. It ends at 0, which is never the id of an object, and
    // the word after that is the number of held records.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 2u);
    // Held records follow in the order they were held, each as a 16-bit length and then the whole
    // buffer with its padding.
    EXPECT_EQ(r.U16(), sizeof held + kHeldRecordPadding);
    std::vector<std::uint8_t> heldBytes(sizeof held + kHeldRecordPadding);
    ASSERT_TRUE(r.Bytes(heldBytes.data(), heldBytes.size()));
    EXPECT_EQ(std::memcmp(heldBytes.data(), &held, sizeof held), 0);
    EXPECT_EQ(r.U16(), sizeof item + kHeldRecordPadding);
    std::vector<std::uint8_t> itemBytes(sizeof item + kHeldRecordPadding);
    ASSERT_TRUE(r.Bytes(itemBytes.data(), itemBytes.size()));
    // The object chunks follow, one per listed object, each from its kind word.
    std::size_t offset = 0, size = 0;
    // The index counts chunks of this type from 0, so 4 is the fifth and last object. Asking for
    // index 5 must find nothing, which shows that there is no sixth.
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 4, &offset, &size));
    EXPECT_EQ(LoadLE16(bytes.data() + offset), 45);
    EXPECT_FALSE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 5, &offset, &size));

    // Into a fresh object system.
    DeleteAllObjects();
    ShutdownObjectSystem();
    ASSERT_EQ(InitObjectSystem(), 0);
    // The restart above leaves m_filler naming an object of the old system, and TearDown would
    // destroy that one.
    m_filler = CreateObject(kKindVisualObject, nullptr, kCreateConstructOnly);
    // Counted after the new filler is made, so that only objects made by the load show up in the
    // difference.
    const std::size_t unitsMade = units.constructed.size();
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadWorldObjects(load.Modules()), kLoadOk);
    EXPECT_EQ(GetSyncedHandleCursor(), 1234);
    EXPECT_EQ(GetLocalHandleCursor(), kFirstLocalHandle);
    // The objects, their pictures and the lists of those that hold others
    // (the worker's items).
    std::size_t pictures = 0;
    // Chunks are asked for by index 0, 1, 2 and so on until one is not found, so the index ends up
    // as their number.
    while (FindTestSaveChunk(bytes, kSaveTypeDrawRecord, pictures, &offset, &size))
        ++pictures;
    std::size_t lists = 0;
    while (FindTestSaveChunk(bytes, kSaveTypeObjList, lists, &offset, &size))
        ++lists;
    EXPECT_EQ(load.GetRestoredCount(), 5u + pictures + lists);
    // One of the five objects is not recorded here, so the list grows by four.
    EXPECT_EQ(units.constructed.size(), unitsMade + 4); // made by kind through their services
    // Every block chains its objects in the order they were saved.
    std::vector<TObjectHandle> chained;
    for (int i = 0; i < GetMapBlockCount(); ++i)
        for (CWVisualObject* o = GetMapBlock(i)->head; o; o = o->blockNext)
            chained.push_back(o->GetHandle());
    ASSERT_EQ(chained.size(), expected.size());
    for (std::size_t i = 0; i < chained.size(); ++i)
        EXPECT_EQ(chained[i], expected[i].handle) << i;
    for (std::uint32_t id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        // The registry hands back a void pointer to the CTimedObject part. It has to become that
        // type again before the step down to CWVisualObject, because a direct cast from void would
        // not adjust the address if the two differ.
        auto* timed = static_cast<CTimedObject*>(load.Modules().GetSavedObject(id));
        ASSERT_NE(timed, nullptr);
        auto* object = static_cast<CWVisualObject*>(timed);
        EXPECT_EQ(object->GetKind(), expected[id - 1].kind);
        EXPECT_EQ(object->GetHandle(), expected[id - 1].handle);
        // Flags come back as saved except for kTimedFlagClearedOnLoad, which is masked out because
        // a load drops it.
        EXPECT_EQ(object->GetFlags(), expected[id - 1].flags & ~kTimedFlagClearedOnLoad);
        DestroyObject(object);
    }
    CItemList* list = GetHeldCreateRecords();
    ASSERT_EQ(list->GetCount(), 2u);
    // The records come back in list order and are compared with their padding, not just over the
    // length of the record.
    EXPECT_EQ(std::memcmp(list->GetHeadNode()->item, heldBytes.data(), heldBytes.size()), 0);
    EXPECT_EQ(std::memcmp(list->GetHeadNode()->next->item, itemBytes.data(), itemBytes.size()), 0);
    EXPECT_NE(FindHeldCreateRecord(901), nullptr);

    // A loader that does not remap reads the ids and restores nothing.
    CTestSaveLoad plain(bytes, false);
    ASSERT_EQ(LoadWorldObjects(plain.Modules()), kLoadOk);
    EXPECT_EQ(plain.GetRestoredCount(), 0u);
}

// A 'wobj' chunk written by hand.
struct TWorldChunk {
    std::uint32_t tag = MakeChunkTag("wobj");
    std::uint16_t synced = 10;
    std::uint16_t local = 64600;
    std::vector<std::uint32_t> ids;
    bool endMark = true;
    bool hasCount = true;
    std::uint32_t count = 0;
    std::vector<std::vector<std::uint8_t>> records; // each written as u16 length + bytes
    std::vector<std::uint16_t> lengths;             // length fields to write in place of the true ones
    std::size_t cut = SIZE_MAX;                     // keep only this many bytes

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        ByteWriter w(out);
        w.U32(tag);
        w.U16(synced);
        w.U16(local);
        for (std::uint32_t id : ids)
            w.U32(id);
        if (endMark)
            w.U32(0);
        if (hasCount)
            w.U32(count);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // A case may give fewer lengths than records; those without an entry get their true
            // length.
            w.U16(i < lengths.size() ? lengths[i] : static_cast<std::uint16_t>(records[i].size()));
            w.Raw(records[i].data(), records[i].size());
        }
        // The cut comes last, so it counts from the first byte of the chunk. The default SIZE_MAX
        // leaves the chunk whole.
        if (out.size() > cut)
            out.resize(cut);
        return out;
    }
};

// A zeroed record with its padding, filled in only as far as the size in its first two bytes.
std::vector<std::uint8_t> HeldBuffer(std::uint16_t recordSize) {
    std::vector<std::uint8_t> buffer(recordSize + kHeldRecordPadding, 0);
    StoreLE16(buffer.data(), recordSize);
    return buffer;
}

TEST_F(ObjectTableTest, BadWorldChunksAreRefusedAndChangeNothing) {
    struct TCase {
        const char* name;
        std::function<void(TWorldChunk&)> spoil;
        int result;
    };
    // The cursor cases sit on the edges of the ranges: 64535 is the last synchronised handle,
    // 64536 the first local one and 65534 the last. The case without an end mark drops the count
    // too, because a count of 0 in that place would be read as the end mark. Id 7 names nothing
    // because these streams register no object chunks.
    const TCase cases[] = {
        {"sound", [](TWorldChunk&) {}, kLoadOk},
        {"another tag", [](TWorldChunk& c) { c.tag = MakeChunkTag("wobk"); }, kLoadWrongTag},
        {"synchronised cursor 0", [](TWorldChunk& c) { c.synced = 0; }, kLoadFailed},
        {"synchronised cursor in the local range", [](TWorldChunk& c) { c.synced = 64536; }, kLoadFailed},
        {"local cursor in the synchronised range", [](TWorldChunk& c) { c.local = 64535; }, kLoadFailed},
        {"local cursor 65535", [](TWorldChunk& c) { c.local = 65535; }, kLoadFailed},
        {"cut in the tag", [](TWorldChunk& c) { c.cut = 3; }, kLoadFailed},
        {"cut in the cursors", [](TWorldChunk& c) { c.cut = 7; }, kLoadFailed},
        {"no end mark", [](TWorldChunk& c) { c.endMark = c.hasCount = false; }, kLoadFailed},
        {"no record count", [](TWorldChunk& c) { c.hasCount = false; }, kLoadFailed},
        {"an id of nothing", [](TWorldChunk& c) { c.ids = {7}; }, kLoadFailed},
        {"a record missing", [](TWorldChunk& c) { c.count = 1; }, kLoadFailed},
        {"a record cut short",
         [](TWorldChunk& c) {
             c.count = 1;
             c.records = {HeldBuffer(56)};
             // The tag, two cursors and end mark take 4 + 2 + 2 + 4 = 12 bytes, the count 4 and
             // the length 2. The record therefore breaks off after its first 100 bytes.
             c.cut = 12 + 4 + 2 + 100;
         },
         kLoadFailed},
        {"a record shorter than a record",
         [](TWorldChunk& c) {
             c.count = 1;
             // Length and size agree here, so only the lower limit on a record's size can refuse
             // it.
             c.records = {HeldBuffer(40)};
         },
         kLoadFailed},
        {"a length that does not match the record's size",
         [](TWorldChunk& c) {
             c.count = 1;
             c.records = {HeldBuffer(60)};
             // The record says 60, so its length should be 60 plus the padding, but 64 plus the
             // padding is written. The buffer is resized to match, so no bytes are missing and
             // only the comparison of the two can fail.
             c.lengths = {56 + kHeldRecordPadding + 8};
             c.records[0].resize(56 + kHeldRecordPadding + 8);
         },
         kLoadFailed},
        {"a count far beyond the records",
         [](TWorldChunk& c) {
             // One good record stands before the data runs out. It must not stay on the held list
             // after the refusal, which the count of 1 below checks.
             c.count = 0xFFFFFFFF;
             c.records = {HeldBuffer(56)};
         },
         kLoadFailed},
    };
    // This record has to outlast the whole loop. The sound chunk, which carries no records, runs
    // first and must not empty the held list either.
    tagObjCreateData kept = MakeRecord(44, 7, 8, 1, 2, 900);
    ASSERT_NE(HoldCreateRecord(&kept), nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 77 differs both from the starting cursor 1 and from the 10 in the chunk, so a cursor
        // that was overwritten or reset would show.
        SetSyncedHandleCursor(77);
        TWorldChunk chunk;
        c.spoil(chunk);
        const std::vector<std::uint8_t> raw = chunk.Bytes();
        const std::vector<std::uint8_t> bytes = SaveBytes([&raw](CSaveWriter& w) {
            // The bytes go straight into the module data, past SaveWorldObjects, which would not
            // write such chunks.
            w.WriteSaveField(raw.data(), raw.size());
            return true;
        });
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadWorldObjects(load.Modules()), c.result);
        if (c.result == kLoadOk) {
            EXPECT_EQ(GetSyncedHandleCursor(), 10);
            EXPECT_EQ(GetLocalHandleCursor(), 64600);
            // The later cases expect the local cursor at its first handle, and the sound load has
            // just moved it to 64600.
            ResetHandleCursors();
        } else {
            // Many of the bad chunks carry good cursors, 10 and 64600, and fail only further on.
            // Even then neither value may be left in place.
            EXPECT_EQ(GetSyncedHandleCursor(), 77);
            EXPECT_EQ(GetLocalHandleCursor(), kFirstLocalHandle);
            EXPECT_EQ(GetHeldCreateRecords()->GetCount(), 1u);
        }
    }
}

TEST_F(ObjectTableTest, IdsThatNameNoGameObjectOrNameOneTwiceAreRefused) {
    CTestTimedObject* other = NewTestObject(5);
    struct TCase {
        const char* name;
        bool twice;
        bool wrongType;
    };
    for (const TCase& c : {TCase{"twice", true, false}, TCase{"another type", false, true}}) {
        SCOPED_TRACE(c.name);
        // The object is saved and gone, as in a fresh game.
        CWVisualObject* unit = Create(3, 1, 1, 1);
        ASSERT_NE(unit, nullptr);
        const std::vector<std::uint8_t> bytes = SaveBytes([&](CSaveWriter& w) {
            WriteSaveU32(w, MakeChunkTag("wobj"));
            WriteSaveU16(w, 1);
            WriteSaveU16(w, kFirstLocalHandle);
            // The pointer is registered as a CTimedObject, the type the cast after loading starts
            // from.
            const CTimedObject* timed = unit;
            // Only one of the two objects is registered, and it is the first to be, so its id is
            // 1.
            const std::uint32_t id = c.wrongType ? w.AddSaveChunk(other, kTestTimedObjectSaveType)
                                                 : w.AddSaveChunk(timed, kSaveTypeGameObject);
            WriteSaveU32(w, id);
            if (c.twice)
                WriteSaveU32(w, id);
            // The end mark, then a count of 0 held records. The rest of the chunk is sound, so
            // only the ids can be refused.
            WriteSaveU32(w, 0);
            WriteSaveU32(w, 0);
            return true;
        });
        DestroyObject(unit);
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadWorldObjects(load.Modules()), kLoadFailed);
        // The object restored before the second listing belongs to the test.
        if (c.twice) {
            void* restored = load.Modules().GetSavedObject(1);
            ASSERT_NE(restored, nullptr);
            DestroyObject(static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored)));
        }
    }
}

TEST_F(ObjectTableTest, AHeldBufferTooLongForItsLengthIsNotSaved) {
    // HoldCreateRecord would refuse this size, so the buffer is built by hand and appended
    // directly. The size plus the padding is 0xFFFF + 4 = 65539, exactly the bytes allocated; cut
    // to 16 bits that length would read 3.
    std::uint8_t* buffer = new std::uint8_t[0xFFFF + 4]();
    StoreLE16(buffer, 0xFFFF - kHeldRecordPadding + 4);
    ASSERT_TRUE(AppendHeldRecordBuffer(buffer));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(WriteTestSave([](CSaveWriter& w) { return SaveWorldObjects(w) == kSaveOk; }, bytes));
    // A second writer shows the result code itself and that the length is checked before the first
    // byte goes out.
    CTestSaveWriter writer;
    EXPECT_EQ(SaveWorldObjects(writer), kSaveFailed);
    std::vector<std::uint8_t> written;
    ASSERT_TRUE(writer.Finish(written));
    EXPECT_EQ(GetTestSaveDataOffset(written), written.size()); // nothing written
}

} // namespace
