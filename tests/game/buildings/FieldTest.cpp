/*
 * Checks farm fields: creation, growth, withering when nobody tends them, placement rules and
 * saving. A field lists itself in the shared field registry, whose timed check takes growth from
 * neglected fields and destroys those that reach zero. Growth is kept in the health value, so the
 * tests set health directly and then call AddGrowth or let game time run. The last tests save and
 * reload a field and the building lists, and expect damaged data to be refused.
 */
#include "game/buildings/Fields.h"

#include "game/objects/object/SightMap.h"
#include "tests/game/buildings/MapFeatureWorld.h"

namespace {

class CFieldTest : public CMapFeatureTest {};

} // namespace

// The kingdom stays 0 and the given kingdom number goes to owner, so code that needs the farmer's
// kingdom has to read owner.
TEST_F(CFieldTest, AFieldBelongsToNoKingdomAndRemembersItsOwner) {
    CWField* f = Field(10, 10, 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kingdom, 0);
    EXPECT_EQ(f->owner, 2u);
    EXPECT_EQ(f->health, kFieldStartGrowth);
    EXPECT_EQ(f->growthFrames, m_grow->cols);
    EXPECT_TRUE(f->GetFlags() & kObjField);
    ASSERT_NE(GetFieldRegistry(), nullptr);
    EXPECT_TRUE(GetFieldRegistry()->GetList()->ContainsHandle(f->GetHandle(), 0));
    // Workers walk on a field: its cells are marked, not blocked.
    EXPECT_TRUE(GetMapCell(11, 11)->word & 0x80000000u);
    EXPECT_TRUE(f->CanStandAt(TShortPoint{11, 11}));
    // The record builder keeps the owner.
    tagObjCreateData* record = f->MakeCreateData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, kFieldCreateDataSize);
    EXPECT_EQ(record->owner, 2);
    EXPECT_EQ(record->classId, kKindField);
    // The caller owns the record, which is released as the byte array it was allocated as, not as
    // a tagObjCreateData.
    delete[] reinterpret_cast<std::uint8_t*>(record);
    // Keep the handle: f is gone after the next line, but the registry can still be asked about
    // it.
    const TObjectHandle handle = f->GetHandle();
    DestroyObject(f, 0);
    EXPECT_FALSE(GetFieldRegistry()->GetList()->ContainsHandle(handle, 0));
    EXPECT_FALSE(GetMapCell(11, 11)->word & 0x80000000u);
}

// AddGrowth adds 10, stops at the maximum of 200 and returns 1 while the field is still growing.
// From 185 it goes to 195, then to 200 rather than 205.
TEST_F(CFieldTest, GrowthIsClampedAndTheGrownPictureTakesARandomFrame) {
    CWField* f = Field(10, 10);
    ASSERT_NE(f, nullptr);
    // 100 of 200: frame 100 * frames / 200 of the growing picture.
    EXPECT_EQ(f->drawState->GetDrawDef(), m_grow);
    EXPECT_EQ(f->drawState->GetFrameColumn(), m_grow->cols / 2);
    f->health = 185;
    EXPECT_EQ(f->AddGrowth(), 1u); // 195, still growing
    EXPECT_EQ(f->health, 195);
    EXPECT_EQ(f->AddGrowth(), 0u); // clamped at 200: full
    EXPECT_EQ(f->health, 200);
    EXPECT_EQ(f->drawState->GetDrawDef(), m_field);
    // The grown picture's frame is random, so just its range can be checked.
    EXPECT_LT(f->drawState->GetFrameColumn(), m_field->cols);
    EXPECT_EQ(f->AddGrowth(), 0u); // full at once
    EXPECT_EQ(f->health, 200);
}

TEST_F(CFieldTest, AFieldWithoutAMaximumCountsAsGrownAndNeverGrows) {
    CWField* f = Field(10, 10);
    ASSERT_NE(f, nullptr);
    // The growing frame is found by dividing by the maximum, so zero has to be handled as a case
    // of its own.
    f->maxHealth = 0;
    f->health = 0;
    f->UpdateGrowthPicture(); // no division by the maximum
    EXPECT_EQ(f->drawState->GetDrawDef(), m_field);
    EXPECT_EQ(f->AddGrowth(), 0u);
}

// A field withers by 10 at a check once more than 60000 ms have passed since it was tended. The
// checks come every 5000 ms, so a field last tended at 0 first loses growth at 65000.
TEST_F(CFieldTest, AnUntendedFieldWithersAfterAMinuteAndDisappearsAtZero) {
    CWField* tended = Field(10, 10);
    CWField* neglected = Field(20, 10);
    ASSERT_TRUE(tended && neglected);
    const TObjectHandle gone = neglected->GetHandle();
    neglected->health = 20;
    // Tended once a minute: never withers.
    for (std::uint32_t t = 5000; t <= 60000; t += 5000) {
        RunUntil(t);
        // In this range 55000 is the single multiple, so the field is tended once. At 70000 its
        // stamp is 15000 ms old and it is still untouched.
        if (t % 55000 == 0)
            tended->StampGameTime();
    }
    EXPECT_EQ(tended->health, kFieldStartGrowth);
    EXPECT_EQ(neglected->health, 20); // 60000 + 0 >= 60000: left alone
    RunUntil(65000);
    EXPECT_EQ(neglected->health, 10);
    EXPECT_EQ(tended->health, kFieldStartGrowth);
    RunUntil(70000); // at 10 or less: to 0, and the field goes
    EXPECT_EQ(GetObjectByHandle(gone), nullptr);
    EXPECT_EQ(GetFieldRegistry()->GetList()->GetCount(), 1u);
    // With the last field gone the registry posts nothing more.
    DestroyObject(tended, 0);
    // Running far past the next due checks shows that an empty registry copes with time going on.
    RunUntil(200000);
    EXPECT_EQ(GetFieldRegistry()->GetList()->GetCount(), 0u);
}

// Fields at 5 and 10 both drop to zero in the check at 65000, while the one at 50 lies between
// them in creation order. Removing entries during the walk must neither skip c nor wither b twice,
// which would leave b at 30 instead of 40.
TEST_F(CFieldTest, TwoFieldsWitheringAwayInOneCheckBothGo) {
    CWField* a = Field(10, 10);
    CWField* b = Field(20, 10);
    CWField* c = Field(30, 10);
    ASSERT_TRUE(a && b && c);
    a->health = 5;
    b->health = 50;
    c->health = 10;
    for (std::uint32_t t = 5000; t <= 65000; t += 5000)
        RunUntil(t);
    EXPECT_EQ(GetFieldRegistry()->GetList()->GetCount(), 1u);
    EXPECT_EQ(b->health, 40); // withered once, not again after the restarts
}

TEST_F(CFieldTest, PlacementNeedsItsTerrainFreeCellsAndExploredGroundUnlessBitOne) {
    // The field belongs to kingdom 1, which is why bit 1 of the sight corner is the one set below.
    CWField* f = Field(10, 10, 1);
    ASSERT_NE(f, nullptr);
    // Nobody explored (30, 30): refused unless the caller sets bit 1.
    EXPECT_EQ(f->CanPlaceAt(30, 30, 0), 0u);
    EXPECT_EQ(f->CanPlaceAt(30, 30, 2), 1u);
    SetSightCorner(31, 31, GetSightCorner(31, 31) | (1u << 1));
    EXPECT_EQ(f->CanPlaceAt(30, 30, 0), 1u);
    // A field reaches at least one cell to the right of its position, so the last map column is
    // already too far. These calls pass bit 1, so missing exploration cannot be the cause of the
    // refusal.
    struct TCase {
        const char* what;
        std::int16_t x, y;
    } refused[] = {{"off the map", kTestMapSize - 1, 30}, {"on another field", 11, 11}, {"negative", -1, 5}};
    for (const TCase& c : refused)
        EXPECT_EQ(f->CanPlaceAt(c.x, c.y, 2), 0u) << c.what;
    // One unsuitable cell under the field is enough. Each change is undone before the next check,
    // so that a refusal has a single cause.
    GetMapCell(31, 30)->word &= ~kCellLayerMask; // water
    EXPECT_EQ(f->CanPlaceAt(30, 30, 2), 0u);
    GetMapCell(31, 30)->word |= 1u << kCellLayerShift;
    GetMapCell(30, 31)->word |= 0x00200000u;
    EXPECT_EQ(f->CanPlaceAt(30, 30, 2), 0u);
    GetMapCell(30, 31)->word &= ~0x00200000u;
    // A unit standing there does not keep the field off.
    ASSERT_NE(Soldier(30, 30), nullptr);
    EXPECT_EQ(f->CanPlaceAt(30, 30, 2), 1u);
}

TEST_F(CFieldTest, TheFieldRecordAndTheRegistryRoundTripAndCutRecordsAreRefused) {
    CWField* f = Field(10, 10, 2);
    ASSERT_NE(f, nullptr);
    // Different values per field make a swapped or misplaced entry in the record visible.
    f->lastTended = 1234;
    f->farmer = 77;
    f->fieldByteA = 5;
    const std::vector<std::uint8_t> before = ChunkOf(f);
    // The tail: bytes A and B, frames, the tending time, owner, farmer.
    const std::size_t n = before.size();
    EXPECT_EQ(before[n - 14], 5);
    EXPECT_EQ(before[n - 13], 2);
    EXPECT_EQ(LoadLE16(&before[n - 12]), m_grow->cols);
    EXPECT_EQ(LoadLE32(&before[n - 10]), 1234u);
    EXPECT_EQ(LoadLE32(&before[n - 6]), 2u);
    EXPECT_EQ(LoadLE16(&before[n - 2]), 77u);
    auto* loaded = dynamic_cast<CWField*>(RoundTrip(f));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ChunkOf(loaded), before);
    // The cut record is tried in a fresh world, with new lists and no field left from the first
    // part.
    DeleteAllObjects();
    InitBuildingLists();
    CWField* again = Field(10, 10);
    ASSERT_NE(again, nullptr);
    const TObjectHandle handle = again->GetHandle();
    EXPECT_EQ(RoundTrip(again, nullptr, [](std::vector<std::uint8_t>& bytes) { CutObjectChunk(bytes, 1); }),
              nullptr);
    // The refused load must not leave a half-read field behind under the old handle.
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
}

TEST_F(CFieldTest, TheBuildingListsCarryTheRegistryWithItsFieldsAndPendingCheck) {
    CWField* f = Field(10, 10);
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveBuildingLists(w) == kSaveOk; }, bytes));
    // The saved data starts after a header and a table of records; the first 32-bit value is the
    // number of records. The registry's id lies 4 bytes into the data and the deposit list's id 8
    // bytes in.
    const std::size_t data = kTestSaveHeaderSize + kTestSaveRecordSize * LoadLE32(bytes.data());
    const std::uint32_t registryId = LoadLE32(&bytes[data + 4]);
    EXPECT_NE(registryId, 0u);
    CWFieldRegistry* old = GetFieldRegistry();
    {
        // The block ends the loader's life before the new registry is examined and saved again.
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadBuildingLists(load.Modules()), kLoadOk);
    }
    ASSERT_NE(GetFieldRegistry(), nullptr);
    // Loading makes a new registry object, so pointers to the old one must not be kept across a
    // load.
    EXPECT_NE(GetFieldRegistry(), old);
    EXPECT_TRUE(GetFieldRegistry()->GetList()->ContainsHandle(f->GetHandle(), 0));
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveBuildingLists(w) == kSaveOk; }, again));
    // Saving the loaded lists again must give identical bytes, which covers the parts not checked
    // one by one.
    EXPECT_EQ(again, bytes);
    // A registry id that names the deposits' list is refused, keeping the
    // lists.
    CWFieldRegistry* kept = GetFieldRegistry();
    std::vector<std::uint8_t> wrong = bytes;
    // The id is valid but belongs to an object of another type, so the loader has to check the
    // type as well as the id.
    StoreLE32(&wrong[data + 4], LoadLE32(&bytes[data + 8]));
    CTestSaveLoad load(wrong);
    EXPECT_EQ(LoadBuildingLists(load.Modules()), kLoadFailed);
    EXPECT_EQ(GetFieldRegistry(), kept);
}
