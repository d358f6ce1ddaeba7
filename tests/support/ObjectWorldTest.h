// The fixture that tests of game objects start from: everything of the
// object-core fixture, plus the starter content's definitions loaded (object,
// draw and icon definitions and the string tables of the generated program
// folder), the object system set up, a map of 64 x 64 empty cells with its
// sight map, kingdoms 1 and 2 in use with their own resources to spend, and
// fake units and buildings that the factory constructs. After the test everything is taken
// down again.
//
//   class MyTest : public CObjectWorldTest {};
//   TEST_F(MyTest, ...) {
//       CWVisualObject* peon = Create(1, 10, 12, 1);   // kind, cell, kingdom
//       ASSERT_NE(peon, nullptr);
//       EXPECT_EQ(GetObjectByHandle(peon->GetHandle()), peon);
//   }
#pragma once

#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "tests/support/FakeObjects.h"
#include "tests/support/ObjectCoreTest.h"
#include "tests/support/StarterWorld.h"

#include <cstdint>
#include <memory>

constexpr std::int16_t kTestMapSize = 64;
// The stock of each resource that AddKingdom gives.
constexpr std::uint32_t kTestKingdomStock = 10000;

class CObjectWorldTest : public CObjectCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the map with an empty one of another size.
    void MakeMap(std::int16_t size);
    // Puts a kingdom in use (player "Player k", kingdom "Kingdom k") that
    // spends its own resources, with `stock` of gold, stone, food and wood.
    TKingdom* AddKingdom(std::uint8_t kingdom, std::uint32_t stock = kTestKingdomStock);
    // A base create-data record of the kind at a cell, as the map editor fills
    // it (with the definition's values of the kingdom's block).
    tagObjCreateData MakeRecord(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom,
                                std::uint8_t race = 1, TObjectHandle handle = 0);
    // CreateObject with such a record.
    CWVisualObject* Create(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom,
                           std::uint32_t flags = kCreateScenarioObject);
    // Marks a cell as taken by an object (the bit the placement check tests).
    void OccupyCell(std::int16_t x, std::int16_t y);

    CFakeUnits units;
    CFakeBuildings buildings;

private:
    // The starter content's files, mounted while the test runs (pictures are
    // read when objects first draw).
    std::unique_ptr<CStarterFileSystemScope> m_files;
};
