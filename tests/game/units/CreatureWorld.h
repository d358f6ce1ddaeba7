// The unit world with the creature classes made by their own constructor
// (ConstructCreature) for their kinds, and a helper that saves the world and
// loads it back.
#pragma once

#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TickSource.h"
#include "game/units/Creatures.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <cstring>
#include <vector>

class CCreatureWorldTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        for (std::uint16_t kind : {kKindCrusader, kKindNinja, kKindSpy, kKindBat, kKindTroll, kKindBear,
                                   kKindGhost, kKindDragon, kKindMessiah, kKindCow, kKindBird, kKindEagle})
            units.classes[kind] = [kind] { return ConstructCreature(kind); };
    }

    // A creature of the kind at a cell, with a race part of its own (so that
    // a test may change its values): no pictures, range 1, fog range 6. With
    // `ownPart` false it keeps its definition's race part, which a save keeps
    // too (a part of the test's own is not saved).
    template <class T>
    T* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1,
            bool ownPart = true) {
        tagObjCreateData record = MakeRecord(kind, x, y, kingdom);
        auto* made = dynamic_cast<T*>(CreateObject(kind, &record, kCreateScenarioObject));
        EXPECT_NE(made, nullptr);
        if (!made || !made->raceDef || !ownPart)
            return made;
        m_races.push_back(*made->raceDef);
        tagRaceDef& part = m_races.back();
        for (tagDrawDef*& picture : part.pictures)
            picture = nullptr;
        part.range = 1;
        part.minAttackRange = 0;
        part.fogRange = 6;
        made->raceDef = &part;
        return made;
    }

    // The world's chunks; the map cells as they are now are kept for the
    // next Reload (the cells are the map's, not part of these chunks).
    std::vector<std::uint8_t> SaveWorld() {
        m_savedCells.assign(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
        return SaveBytes(SaveWorldChunks);
    }
    // Loads chunks into an empty world whose map cells are those of the last
    // SaveWorld.
    int Reload(const std::vector<std::uint8_t>& bytes) {
        EXPECT_FALSE(m_savedCells.empty());
        return CUnitWorldTest::Reload(bytes, m_savedCells);
    }

    // The save with the object chunk that ends with `tail` cut by one byte.
    static std::vector<std::uint8_t> CutChunkEndingWith(std::vector<std::uint8_t> bytes,
                                                        const std::vector<std::uint8_t>& tail) {
        std::size_t n = 0, offset = 0, size = 0;
        EXPECT_TRUE(FindTestSaveChunkEndingWith(bytes, kSaveTypeGameObject, tail, n, offset, size));
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - 1));
        return bytes;
    }

    std::vector<TMapCell> m_savedCells;
};
