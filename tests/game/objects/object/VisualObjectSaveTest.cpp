// The root object's save record: its layout, and how loading puts the object
// back into the world (its block's chain, the table, its group).
#include "game/objects/core/SaveFields.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Saves one object through the chunk writer, checks the raw bytes of its record at fixed offsets,
// then destroys the object and loads the bytes into the same world. SaveObject gives the whole
// save, Record cuts the object's chunk out of it, and Restore fetches the loaded object from a
// CTestSaveLoad. The original must give up its handle before the load, because the loaded object
// takes the same one. Saving the loaded object again and comparing the records covers fields that
// are not checked one by one. The size here is that of a record without texts.
constexpr std::size_t kRootRecordSize = 162;

class VisualObjectSaveTest : public CObjectWorldTest {
protected:
    // The program tables go after the base teardown, so whatever that still does with objects and
    // their programs finds the tables in place.
    void TearDown() override {
        CObjectWorldTest::TearDown();
        DoneProgramTables();
    }

    // The object's record alone, written as the saved game writes it.
    std::vector<std::uint8_t> SaveObject(CWVisualObject* object) {
        // The writer is given a CTimedObject pointer and Restore casts back through the same type;
        // the two have to agree.
        return SaveBytes([&](CSaveWriter& w) {
            const CTimedObject* timed = object;
            WriteSaveU32(w, w.AddSaveChunk(timed, kSaveTypeGameObject));
            return true;
        });
    }
    // The object's chunk in such a save.
    static std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& bytes) {
        // A function that returns a value cannot use the ASSERT macros, so a missing chunk is only
        // reported and the copy goes on with offset and size, which start at 0.
        std::size_t offset = 0, size = 0;
        EXPECT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 0, &offset, &size));
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    // Number 1 is the object handed to SaveObject, also when it holds others. A refused object
    // comes back as null, so callers check before use.
    static CWVisualObject* Restore(CTestSaveLoad& load) {
        return static_cast<CWVisualObject*>(static_cast<CTimedObject*>(load.Modules().GetSavedObject(1)));
    }
};

TEST_F(VisualObjectSaveTest, ThePlainRecordLaysOutEveryFieldInOrder) {
    CWVisualObject* object = Create(kKindVisualObject, 10, 12, 2);
    ASSERT_NE(object, nullptr);
    // The values differ from each other, so a field written at another field's offset shows up in
    // the checks below.
    object->health = 0x1111;
    object->experience = 0x2222;
    object->spellEffects = 0x80000001;
    object->allianceOverrides[11] = 1;
    object->commandOverrides[0] = 2;
    object->groupNumber = 0;
    const std::vector<std::uint8_t> record = Record(SaveObject(object));
    ASSERT_EQ(record.size(), kRootRecordSize);
    const std::uint8_t* r = record.data();
    EXPECT_EQ(LoadLE16(r), kKindVisualObject);
    EXPECT_EQ(LoadLE16(r + 2), object->GetHandle());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 8), 4), "jbov");
    EXPECT_EQ(LoadLE16(r + 12), 10);
    EXPECT_EQ(LoadLE16(r + 14), 12);
    // The second position pair is the cell times 32: 10 * 32 = 320 and 12 * 32 = 384.
    EXPECT_EQ(LoadLE16(r + 16), 320);
    EXPECT_EQ(LoadLE16(r + 18), 384);
    EXPECT_EQ(r[36], 2); // kingdom
    // No owner, display or ambient sound name: three zero lengths.
    EXPECT_EQ(LoadLE32(r + 39), 0u);
    EXPECT_EQ(LoadLE32(r + 43), 0u);
    EXPECT_EQ(LoadLE32(r + 47), 0u);
    EXPECT_EQ(LoadLE16(r + 64), 0x1111);
    EXPECT_EQ(LoadLE16(r + 76), 0x2222);
    EXPECT_EQ(LoadLE32(r + 86), 0x80000001u);
    // No program: no program ids and four empty command slots.
    EXPECT_EQ(LoadLE32(r + 102), 0u);
    EXPECT_EQ(LoadLE32(r + 106), 0u);
    // A null command pointer is written as 0xFFFFFFFF, not 0, because 0 is a real slot: the
    // program's working area.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LoadLE32(r + 110 + 4 * i), 0xFFFFFFFFu) << i;
    // Setting entry 11 here and entry 0 of the next array pins the border between them: 136 + 11 =
    // 147, and commandOverrides starts at 148.
    EXPECT_EQ(r[136 + 11], 1);
    EXPECT_EQ(r[148], 2);

    // Loaded back, the object stands where it stood, in the table and in its
    // block's chain, with null names and no program.
    const std::vector<std::uint8_t> bytes = SaveObject(object);
    const TObjectHandle handle = object->GetHandle();
    // Destroying the original frees its handle and its place in the block's chain, so what is
    // found there afterwards can only come from the load.
    DestroyObject(object);
    CTestSaveLoad load(bytes);
    CWVisualObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(GetObjectByHandle(handle), restored);
    EXPECT_EQ(restored->mapBlock, GetMapBlockOfCell(10, 12));
    EXPECT_EQ(restored->mapBlock->head, restored);
    EXPECT_EQ(restored->ownerName, nullptr);
    EXPECT_EQ(restored->displayName, nullptr);
    EXPECT_EQ(restored->currentCmd, nullptr);
    EXPECT_EQ(restored->programWork, nullptr);
    EXPECT_NE(restored->definition, nullptr);
    EXPECT_EQ(Record(SaveObject(restored)), record);
}

TEST_F(VisualObjectSaveTest, TextsAndProgramSlotsComeBack) {
    CWVisualObject* object = Create(kKindVisualObject, 3, 4, 1);
    ASSERT_NE(object, nullptr);
    object->SetOwnerName("Arthur");
    object->SetDisplayName("King");
    TProgram* program = NewProgram(kProgMove, 3);
    // The object's present program is released before its pointer is overwritten; afterwards
    // nothing here could reach it.
    FreeObjectProgram(&object->program);
    object->program = program;
    // These pointers lead into the program itself, so the save has to turn them into slots and the
    // load has to turn them back into pointers into the new program.
    object->currentCmd = program->Cmd(2);
    object->cmdIn = program->Cmd(0);
    object->cmdOut = nullptr;
    object->programWork = program->WorkBytes();
    const std::vector<std::uint8_t> bytes = SaveObject(object);
    const std::vector<std::uint8_t> record = Record(bytes);
    // A text's length counts its terminating zero, 7 for "Arthur" and 5 for "King", and the
    // characters follow the length. Everything behind a text moves: the display name's length goes
    // from offset 43 to 50, and the command slots from 110 to 122.
    ASSERT_EQ(record.size(), kRootRecordSize + 7 + 5);
    EXPECT_EQ(LoadLE32(record.data() + 39), 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 43), "Arthur");
    EXPECT_EQ(LoadLE32(record.data() + 50), 5u);
    // Command slots count from the program's working area: command i is
    // slot i + 1.
    const std::uint8_t* slots = record.data() + 110 + 12;
    EXPECT_EQ(LoadLE32(slots), 3u);
    EXPECT_EQ(LoadLE32(slots + 4), 1u);
    EXPECT_EQ(LoadLE32(slots + 8), 0xFFFFFFFFu);
    EXPECT_EQ(LoadLE32(slots + 12), 0u);
    DestroyObject(object);

    CTestSaveLoad load(bytes);
    CWVisualObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->program, nullptr);
    EXPECT_EQ(restored->program->Count(), 4);
    EXPECT_EQ(restored->currentCmd, restored->program->Cmd(2));
    EXPECT_EQ(restored->cmdIn, restored->program->Cmd(0));
    EXPECT_EQ(restored->cmdOut, nullptr);
    EXPECT_EQ(restored->programWork, restored->program->WorkBytes());
    EXPECT_STREQ(restored->ownerName, "Arthur");
    EXPECT_STREQ(restored->displayName, "King");
    EXPECT_EQ(Record(SaveObject(restored)), record);
}

TEST_F(VisualObjectSaveTest, AnObjectMadeInsideAnotherJoinsNoChain) {
    tagObjCreateData data = MakeRecord(kKindVisualObject, 6, 6, 1);
    data.flags |= 0x4; // made inside another object
    CWVisualObject* object = CreateObject(kKindVisualObject, &data, kCreateScenarioObject);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->mapBlock, nullptr);
    const std::vector<std::uint8_t> bytes = SaveObject(object);
    DestroyObject(object);
    CTestSaveLoad load(bytes);
    CWVisualObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->mapBlock, nullptr);
    // Every block is searched, since an object wrongly put in a chain need not be in the one for
    // its own cell.
    for (int b = 0; b < GetMapBlockCount(); ++b)
        EXPECT_EQ(GetMapBlock(b)->head, nullptr);
    DestroyObject(restored);
}

TEST_F(VisualObjectSaveTest, AnOffMapPositionIsClampedAndGroupsAreJoinedAgain) {
    ObjList group;
    // The list lives on this test's stack and the view only points to it, so the pointer is reset
    // at the end.
    view.groupLists[3] = &group;
    CWVisualObject* object = Create(kKindVisualObject, 10, 12, 1);
    ASSERT_NE(object, nullptr);
    // Setting the number directly does not add the object to the list, so finding it there later
    // shows that the load did.
    object->groupNumber = 3;
    std::vector<std::uint8_t> bytes = SaveObject(object);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 0, &offset, &size));
    // The tile position is changed in the saved bytes, at the offsets the layout test checks. 500
    // lies beyond the map's last cell, and -3 is stored as 0xFFFD: it must be read as signed to
    // end at 0 and not at the far edge.
    StoreLE16(bytes.data() + offset + 12, 500);
    StoreLE16(bytes.data() + offset + 14, static_cast<std::uint16_t>(-3));
    DestroyObject(object);

    CTestSaveLoad load(bytes);
    CWVisualObject* restored = Restore(load);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->tileX, kTestMapSize - 1);
    EXPECT_EQ(restored->tileY, 0);
    EXPECT_EQ(restored->mapBlock, GetMapBlockOfCell(kTestMapSize - 1, 0));
    ObjList::TNode* it = nullptr;
    EXPECT_EQ(group.First(it), restored);
    DestroyObject(restored);
    view.groupLists[3] = nullptr;
}

} // namespace

namespace {

TEST_F(VisualObjectSaveTest, AHolderTakesBackByPointerOnlyObjectsThatNameItAsTheirHolder) {
    CWVisualObject* holder = Create(kKindVisualObject, 10, 10, 1);
    // Without a handle the guest cannot be found through the table, so the holder's save has to
    // carry it as an object of its own list.
    tagObjCreateData data = MakeRecord(kKindVisualObject, 11, 10, 1, 1, kNoHandleRequested);
    CWVisualObject* guest = CreateObject(kKindVisualObject, &data, kCreateScenarioObject);
    ASSERT_TRUE(holder && guest);
    ASSERT_EQ(guest->GetHandle(), 0); // held by pointer
    delete holder->containedObjects;
    holder->containedObjects = new ObjList();
    holder->containedObjects->Add(guest);
    const TObjectHandle handle = holder->GetHandle();
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        // A guest that does not name the holder would never leave its list
        // when it goes: the list would point to freed memory.
        guest->holderHandle = named ? handle : 0;
        const std::vector<std::uint8_t> bytes = SaveObject(holder);
        // The original holder stays alive through both rounds and only lends its handle to the
        // loaded one.
        FreeObjectHandle(handle); // loaded as into a world where the holder is gone
        {
            CTestSaveLoad load(bytes);
            CWVisualObject* restored = Restore(load);
            // When the guest does not name the holder, the holder itself is refused too, not just
            // the guest.
            EXPECT_EQ(restored != nullptr, named);
            if (restored) {
                ObjList::TNode* it = nullptr;
                CWVisualObject* inside = restored->FirstContained(it);
                ASSERT_NE(inside, nullptr);
                EXPECT_EQ(inside->holderHandle, handle);
                DestroyObject(restored); // and what it holds
            }
        }
        // The handle is free again by now, since a restored holder was destroyed above. Taking it
        // back gives the next round the same start.
        ASSERT_TRUE(TakeObjectHandle(handle, holder));
    }
}

} // namespace
