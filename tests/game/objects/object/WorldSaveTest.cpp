// A whole world of the object core saved in the middle of a game and loaded
// into a fresh state: from then on it must run exactly as the world that was
// never saved (every object's checksum, the message queue, the random
// sequence and the whole saved state equal at every step), and a save whose
// object records are spoilt is refused without leaving part of the world
// behind.
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/WorldChunks.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44; // a building that holds 5
constexpr std::uint32_t kLandLayer = 1u << kCellLayerShift;
constexpr std::uint32_t kStepMs = 50;

// What the world looks like after a step.
struct TWorldState {
    std::map<TObjectHandle, std::uint32_t> checksums;
    std::vector<std::string> queue; // the scheduled messages in heap order
    std::uint32_t random = 0;
    std::vector<std::uint8_t> saved; // the whole state's save

    bool operator==(const TWorldState&) const = default;
};

// A program that waits `ms` over and over: a while loop around a delay.
TProgram* LoopProgram(std::uint32_t ms) {
    TProgram* p = NewProgram(kProgMove, 2);
    TProgramCmd* loop = SetProgramCmd(p, 1, kCmdWhileLoop, 2, 2, 1, 1);
    loop->SetA(0);
    loop->SetB(0xFFFFFFFF);
    SetProgramCmd(p, 2, kCmdDelay, 1, 1, 2, 2)->SetA(ms);
    return p;
}

class WorldSaveTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_EQ(InitImages(), nullptr);
        ASSERT_TRUE(InitObjectHash());
        ASSERT_EQ(CreateGameClock(), 0);
        session.settings.fogOfWar = 0;
        for (std::int16_t y = 0; y < kTestMapSize; ++y)
            for (std::int16_t x = 0; x < kTestMapSize; ++x)
                GetMapCell(x, y)->word |= kLandLayer;
        ASSERT_NE(AddTestPicture("anim", 2, 3, 5), nullptr);
    }
    void TearDown() override {
        CObjectWorldTest::TearDown();
        DoneProgramTables();
        DestroyObjectHash();
        InitImages();
        LoadTerrainDrawDefs(nullptr);
    }

    CWVisualObject* Animation(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint32_t loops) {
        tagAnimCreateData record;
        CreateObjData(record, static_cast<std::int16_t>(x * 32), static_cast<std::int16_t>(y * 32), "anim", 0,
                      loops, 7, 0, 0, 1, 0, 0, 0);
        CWVisualObject* made = CreateObject(kind, &record, kCreateScenarioObject);
        EXPECT_NE(made, nullptr) << kind;
        return made;
    }

    // A world of every kind of object that the core runs by itself, with
    // programs running and messages queued.
    void BuildWorld() {
        for (std::uint16_t kind : {kKindAnimation, kKindRallyFlag, kKindGroundObject, kKindGroundPatch})
            Animation(kind, static_cast<std::int16_t>(4 + kind % 7), 5, kAnimationLoopsForever);
        Animation(kKindAnimation, 30, 30, 3); // ends on its own during the run

        tagFogRevealerCreateData revealer;
        MakeFogRevealerCreateData(revealer, 40, 40, 1, 1500, 5, 1);
        ASSERT_NE(CreateObject(kKindFogRevealer, &revealer, kCreateScenarioObject), nullptr);
        ASSERT_NE(Create(kKindCommandMove, 12, 40, 0), nullptr);
        ASSERT_NE(Create(kKindCommandAttack, 13, 40, 0), nullptr);

        CWVisualObject* castle = Create(kCastleKind, 20, 20, 1);
        ASSERT_TRUE(castle && castle->containedObjects);
        castle->SetOwnerName("Camelot");
        for (int i = 0; i < 6; ++i) {
            const auto kingdom = static_cast<std::uint8_t>(1 + i % 2);
            CWVisualObject* unit = Create(kUnitKind, static_cast<std::int16_t>(8 + 3 * i), 12, kingdom);
            ASSERT_NE(unit, nullptr);
            ObjectHash_Insert(static_cast<std::uint16_t>(unit->tileX),
                              static_cast<std::uint16_t>(unit->tileY), unit->GetHandle());
            unit->SetProgram(LoopProgram(120 + 70 * static_cast<std::uint32_t>(i)), 4000);
            unit->SetMaxManna(100);
            unit->SetManna(10);
            if (i == 1)
                unit->SetDisplayName("Lancelot");
            if (i == 2)
                unit->StartSpellEffect(3, 700, 0);
            if (i == 3)
                unit->PostDelayedCommand(9, 0xFFFFFFFF);
            if (i == 4)
                unit->SetAllianceOverride(2, 1);
            if (i >= 4) {
                ASSERT_EQ(castle->TakeInside(unit), 1u);
            }
        }
    }

    // Something of the game draws from the shared sequence every step and
    // acts on what it drew: a new wait for an idle unit, another wait for a
    // busy one, a new animation, a unit put out of the castle.
    void Drive() {
        std::vector<CWVisualObject*> units;
        CWVisualObject* castle = nullptr;
        for (TObjectHandle h = 1; h <= GetHighestHandleInUse() && h != 0; ++h) {
            CWVisualObject* object = GetObjectByHandle(h);
            if (object && object->GetKind() == kUnitKind && !(object->GetFlags() & kObjInside))
                units.push_back(object);
            if (object && object->GetKind() == kCastleKind)
                castle = object;
        }
        // Idle units wait again, each for its own time.
        for (CWVisualObject* unit : units)
            if (!unit->program)
                unit->SetProgram(MakeDelayProgram(static_cast<std::uint32_t>(GetGameRandom(60, 400, 6))),
                                 4000);
        const std::int32_t roll = GetGameRandom(0, 99, 1);
        if (roll < 20 && !units.empty()) {
            CWVisualObject* unit = units[static_cast<std::size_t>(
                GetGameRandom(0, static_cast<std::int32_t>(units.size()) - 1, 2))];
            unit->SetProgram(MakeDelayProgram(static_cast<std::uint32_t>(GetGameRandom(60, 400, 3))), 4000);
        } else if (roll < 30) {
            Animation(kKindAnimation, static_cast<std::int16_t>(GetGameRandom(0, 60, 4)),
                      static_cast<std::int16_t>(GetGameRandom(0, 60, 5)), 1);
        } else if (roll < 35 && castle) {
            ObjList::TNode* it = nullptr;
            if (CWVisualObject* inside = castle->FirstContained(it))
                castle->PutOutside(inside, -1, -1, 8);
        }
    }

    static std::string Describe(const TCmdThread& thread) {
        const auto* object = dynamic_cast<const CWVisualObject*>(thread.Object);
        char text[128];
        std::snprintf(text, sizeof text, "%u %u %u %u %u %s%u", thread.Sequence, thread.Time,
                      thread.MessageID, thread.State, thread.Params, object ? "object " : "type ",
                      object ? object->GetHandle() : (thread.Object ? thread.Object->GetSaveType() : 0));
        return text;
    }

    TWorldState Capture() {
        TWorldState state;
        for (TObjectHandle h = 1; h <= GetHighestHandleInUse() && h != 0; ++h)
            if (CWVisualObject* object = GetObjectByHandle(h))
                state.checksums[h] = object->GetSyncChecksum();
        for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i)
            state.queue.push_back(Describe(*Manager().GetHeapRecord(i)));
        state.random = GetGameRandomState();
        state.saved = SaveBytes(SaveWorldStateChunks);
        return state;
    }

    // One step of the game: the time moves on and the game acts.
    std::uint32_t m_time = 0;
    void Step() {
        m_time += kStepMs;
        RunUntil(m_time);
        Drive();
    }

    // Takes the world down to what a fresh game holds before a saved game is
    // loaded into it: no objects, messages, tick sources or clock, an empty
    // position hash, the random sequence at its start. The map's cells stay:
    // the session's own chunk carries them.
    void TakeWorldDown() {
        DeleteAllObjects();
        FreeTickSources();
        DestroyGameClock();
        DestroyThreadManager();
        ASSERT_EQ(CreateThreadManager(), 0);
        DestroyObjectHash();
        ASSERT_TRUE(InitObjectHash());
        InitGameRandom();
    }

    std::vector<TMapCell> MapCells() const {
        return std::vector<TMapCell>(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
    }
    static void SetMapCells(const std::vector<TMapCell>& cells) {
        std::memcpy(GetMapCells(), cells.data(), cells.size() * sizeof(TMapCell));
    }
};

TEST_F(WorldSaveTest, ALoadedWorldRunsOnAsTheWorldThatWasNeverSaved) {
    BuildWorld();
    constexpr int kBefore = 30;
    constexpr int kAfter = 60;
    for (int i = 0; i < kBefore; ++i)
        Step();
    const std::vector<std::uint8_t> bytes = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells = MapCells();
    const std::uint32_t savedAt = m_time;

    std::vector<TWorldState> expected;
    for (int i = 0; i < kAfter; ++i) {
        Step();
        expected.push_back(Capture());
    }
    ASSERT_GT(expected.front().queue.size(), 8u);

    TakeWorldDown();
    SetMapCells(cells);
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(SaveBytes(SaveWorldChunks), bytes);

    m_time = savedAt;
    for (int i = 0; i < kAfter; ++i) {
        SCOPED_TRACE(i);
        Step();
        const TWorldState state = Capture();
        EXPECT_EQ(state.checksums, expected[i].checksums);
        EXPECT_EQ(state.queue, expected[i].queue);
        EXPECT_EQ(state.random, expected[i].random);
        ASSERT_TRUE(state.saved == expected[i].saved) << "the saved states part at step " << i;
    }
}

// ---- Spoilt object records ----

// The directory of a test save: the size field of the n-th chunk of a type.
std::uint8_t* ChunkSizeField(std::vector<std::uint8_t>& bytes, std::uint16_t type, std::size_t n) {
    const std::uint32_t count = LoadLE32(bytes.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = bytes.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize;
        if (LoadLE16(record + 4) == type && n-- == 0)
            return record + 6;
    }
    return nullptr;
}

TEST_F(WorldSaveTest, SpoiltObjectRecordsAreRefusedAndLeaveNothingBehind) {
    // Two plain objects; the second's record is spoilt. It has an owner name
    // of 8 bytes and no other texts, so every field lies at a known place.
    CWVisualObject* first = Create(kKindVisualObject, 5, 5, 1);
    CWVisualObject* second = Create(kKindVisualObject, 9, 9, 2);
    ASSERT_TRUE(first && second);
    second->SetOwnerName("Mordred");
    second->SetProgram(LoopProgram(100), 4000);
    const TObjectHandle firstHandle = first->GetHandle();
    const TObjectHandle secondHandle = second->GetHandle();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells = MapCells();
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 1, &offset, &size));
    ASSERT_EQ(LoadLE16(good.data() + offset + 2), secondHandle);
    // Offsets in the record: the texts start at 39; behind the owner name
    // everything lies 8 bytes further than in a record without texts.
    constexpr std::size_t kOwnerName = 39;
    constexpr std::size_t kShift = 8;
    constexpr std::size_t kGroup = 59 + kShift;
    constexpr std::size_t kList = 90 + kShift;
    constexpr std::size_t kProgram = 102 + kShift;
    constexpr std::size_t kCurrentCmd = 110 + kShift;
    constexpr std::size_t kStepMessage = 126 + kShift;
    constexpr std::size_t kRecordSize = 162 + kShift;
    ASSERT_EQ(size, kRecordSize);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(good.data() + offset + kOwnerName + 4)), "Mordred");
    const std::uint32_t programId = LoadLE32(good.data() + offset + kProgram);
    const std::uint32_t drawId = LoadLE32(good.data() + offset + 28);
    ASSERT_NE(programId, 0u);
    ASSERT_NE(drawId, 0u);
    ASSERT_NE(LoadLE32(good.data() + offset + kStepMessage), 0u);

    auto u32 = [](std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        StoreLE32(bytes.data(), value);
        return bytes;
    };
    struct TCase {
        const char* label;
        std::size_t at; // offset in the record
        std::vector<std::uint8_t> bytes;
        std::size_t cutTo = 0; // the chunk's size, when not 0
    };
    const TCase cases[] = {
        {"another tag", 8, {'x', 'b', 'o', 'v'}},
        {"kingdom 12", 36, {12}},
        {"group 10", kGroup, {10}},
        {"an owner name without its zero", kOwnerName + 4 + 7, {'!'}},
        {"an owner name longer than a chunk holds", kOwnerName, u32(0x7FFFFFFF)},
        {"the first object's handle", 2, {static_cast<std::uint8_t>(firstHandle), 0}},
        {"a command past the program", kCurrentCmd, u32(200)},
        {"a list id that names the program", kList, u32(programId)},
        {"a step message id that names a picture", kStepMessage, u32(drawId)},
        {"cut inside the tag", 0, {}, 10},
        {"cut in the middle", 0, {}, 100},
        {"cut before the last field", 0, {}, kRecordSize - 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> bytes = good;
        if (!c.bytes.empty())
            std::memcpy(bytes.data() + offset + c.at, c.bytes.data(), c.bytes.size());
        if (c.cutTo)
            StoreLE32(ChunkSizeField(bytes, kSaveTypeGameObject, 1), static_cast<std::uint32_t>(c.cutTo));

        TakeWorldDown();
        SetMapCells(cells);
        {
            CTestSaveLoad load(bytes);
            ASSERT_TRUE(load.IsOpen());
            ASSERT_EQ(LoadClasses(load.Modules()), kLoadOk);
            ASSERT_EQ(LoadSavedObjectDefs(load.Modules()), kLoadOk);
            EXPECT_EQ(LoadWorldObjects(load.Modules()), kLoadFailed);
        }
        // Nothing of the spoilt object is in the world: only the first object
        // stands in the table and in a block's chain.
        EXPECT_EQ(GetObjectByHandle(secondHandle), nullptr);
        EXPECT_EQ(GetHighestHandleInUse(), firstHandle);
        int chained = 0;
        for (int b = 0; b < GetMapBlockCount(); ++b)
            for (CWVisualObject* o = GetMapBlock(b)->head; o; o = o->blockNext)
                ++chained;
        EXPECT_EQ(chained, 1);
        // The session gives up the load.
        DeleteAllObjects();
    }

    // The good save still loads whole.
    TakeWorldDown();
    SetMapCells(cells);
    CTestSaveLoad load(good);
    ASSERT_EQ(LoadWorldChunks(load.Modules()), kLoadOk);
    ASSERT_NE(GetObjectByHandle(secondHandle), nullptr);
    EXPECT_NE(GetObjectByHandle(secondHandle)->program, nullptr);
    EXPECT_STREQ(GetObjectByHandle(secondHandle)->ownerName, "Mordred");
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);
}

} // namespace
