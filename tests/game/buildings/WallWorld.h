// The world of the wall and gate tests: the unit world (hash, paths,
// kingdoms 1 and 2 at war) with the wall and gate kinds made by their own
// classes, their definitions given a build time, health and the test
// pictures, and helpers to lay finished pieces and gates.
#pragma once

#include "game/buildings/BuildingLists.h"
#include "game/buildings/MapFeatures.h"
#include "game/buildings/Walls.h"
#include "gamedata/defs/DrawDefs.h"
#include "tests/game/buildings/BuildingWorld.h"
#include "tests/support/FakeView.h"
#include "tests/support/TestPictures.h"
#include "tests/support/KeptDefs.h"
#include "tests/support/TestSave.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CWallWorldTest : public CBuildingWorldTest {
protected:
    static constexpr std::int32_t kBuildMs = 1000;
    static constexpr std::uint16_t kHealth = 300;

    void SetUp() override {
        CBuildingWorldTest::SetUp();
        for (std::uint16_t kind :
             {kKindWallStone, kKindWallWood, kKindGateWood, kKindGateStone, kKindFakeWall, kKindFakeGate})
            buildings.classes[kind] = [kind] { return ConstructWallClass(kind); };
        buildings.classes[kKindDebris] = [] { return ConstructMapFeature(kKindDebris); };
        AddKingdom(1);
        AddKingdom(2);
        // The pieces' pictures: the content's plain ones, damage pictures of
        // four frames, and gate pictures of nine frames 7 x 3 (or 3 x 7)
        // cells.
        for (const char* name :
             {"walls_wood_tower", "walls_stone_tower", "walls_wood_horz", "walls_stone_horz",
              "walls_wood_vert", "walls_stone_vert", "walls_wood_build", "walls_stone_build"})
            m_defs.Picture(name, 1, 1, 1);
        for (const char* name : {"walls_wood_horz_dest", "walls_stone_horz_dest", "walls_wood_vert_dest",
                                 "walls_stone_vert_dest", "walls_wood_tower_dest", "walls_stone_tower_dest"})
            m_defs.Picture(name, 1, 1, 4);
        for (const char* name : {"walls_wood_debris", "walls_stone_debris"})
            m_defs.Picture(name, 1, 1, 1);
        for (char material : {'w', 's'}) {
            for (int o = 0; o < 4; ++o) {
                const std::int16_t w = o > 1 ? 3 : 7;
                const std::int16_t h = o > 1 ? 7 : 3;
                for (const char* suffix : {"_anim", "_build", "_demol"}) {
                    const std::string name = std::string("g") + material + std::to_string(o) + suffix;
                    m_defs.Picture(name.c_str(), w, h, 9);
                }
            }
        }
        for (std::uint16_t kind : {kKindWallStone, kKindWallWood, kKindGateWood, kKindGateStone}) {
            for (std::uint8_t block : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
                TObjectDef* def = FindObjectDef(kind, block);
                if (!def)
                    continue;
                m_defs.Keep(kind, block);
                def->terrain = 1;
                def->hasResistance = 0;
                tagRaceDef& part = def->race[0];
                const bool gate = kind == kKindGateWood || kind == kKindGateStone;
                const char* name = gate ? (kind == kKindGateStone ? "gs0_anim" : "gw0_anim")
                                        : (kind == kKindWallStone ? "walls_stone_tower" : "walls_wood_tower");
                part.pictures[PIC_CURRENT] = FindDrawDef(name);
                part.pictures[PIC_BASE] = FindDrawDef(name);
                part.pictures[PIC_C] = nullptr;
                part.sounds[SND_DIE] = nullptr;
                part.buildTime = kBuildMs;
                part.health = kHealth;
                part.defence = 0;
                part.popCount = 0;
                for (auto& factors : part.damage) {
                    factors[0] = 100;
                    factors[1] = 0;
                }
            }
        }
        StartRunning();
    }
    // A finished piece of the kind at a cell.
    CWWall* Piece(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        auto* wall = dynamic_cast<CWWall*>(Create(kind, x, y, kingdom));
        EXPECT_NE(wall, nullptr);
        if (wall)
            wall->AddBuildProgress(wall->buildNeeded);
        return wall;
    }
    // A finished gate of the kind and orientation at a cell.
    CWGateWood* Gate(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t orientation,
                     std::uint8_t kingdom = 1, bool finish = true) {
        tagGateCreateData record{};
        static_cast<tagObjCreateData&>(record) = MakeRecord(kind, x, y, kingdom);
        record.size = sizeof record;
        record.direction = orientation;
        record.open = 0;
        auto* gate = dynamic_cast<CWGateWood*>(CreateObject(kind, &record, kCreateScenarioObject));
        EXPECT_NE(gate, nullptr);
        if (gate && finish)
            gate->AddBuildProgress(gate->buildNeeded);
        return gate;
    }
    // Saves the object and loads it back in place of the original.
    CWVisualObject* SaveAndLoad(CWVisualObject* object, std::vector<std::uint8_t>* saved = nullptr) {
        const std::vector<std::uint8_t> bytes = SaveTestObject(object);
        if (saved)
            *saved = bytes;
        DeleteAllObjects();
        CTestSaveLoad load(bytes);
        return LoadTestObject(load);
    }
    // The debris object of the world, null when none.
    static CWDebris* FindDebris() {
        for (std::uint32_t h = 1; h <= GetHighestHandleInUse(); ++h)
            if (auto* debris = dynamic_cast<CWDebris*>(GetObjectByHandle(static_cast<TObjectHandle>(h))))
                return debris;
        return nullptr;
    }
    static std::uint32_t CellWord(std::int16_t x, std::int16_t y) { return GetMapCell(x, y)->word; }
};
