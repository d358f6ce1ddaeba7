// The small world of the field, deposit and map-feature tests: the unit
// world with the building lists made, the kinds of farms, fields, deposits,
// ruins, debris and clouds made by their own classes, and definitions whose
// pictures the test made in memory.
#pragma once

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/Deposits.h"
#include "game/buildings/Fields.h"
#include "game/buildings/MapFeatures.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/game/buildings/BuildingWorld.h"
#include "tests/support/KeptDefs.h"
#include "tests/support/TestSave.h"

#include <map>
#include <utility>
#include <vector>

class CMapFeatureTest : public CBuildingWorldTest {
protected:
    void SetUp() override {
        CBuildingWorldTest::SetUp();
        for (std::uint16_t kind :
             {kKindFarm, kKindField, kKindResGold, kKindResStone, kKindRuin, kKindDebris, std::uint16_t{84}})
            buildings.classes[kind] = [kind] { return ConstructMapFeature(kind); };
        AddKingdom(1);
        AddKingdom(2);
        InitBuildingLists();
        // The starter content's growing picture when it has one.
        m_grow = FindDrawDef(kFieldGrowPicture);
        if (!m_grow)
            m_grow = AddTestPicture(kFieldGrowPicture, 4, 1);
        m_field = AddTestPicture("t_field", 3, 1);
        m_field->objWidth = 2;
        m_field->objHeight = 2;
        m_gold = AddTestPicture("t_gold", 3, 1);
        m_gold->objWidth = 2;
        m_gold->objHeight = 2;
        m_cloud = AddTestPicture("t_cloud", 3, 1);
        m_ruin = AddTestPicture("t_ruin", 1, 1);
        m_ruin->objWidth = 2;
        m_ruin->objHeight = 2;
        m_ruin->ruinPoints = 7;
        for (std::uint8_t block = 0; block <= 2; ++block) {
            SetUpDefinition(kKindField, block, m_field, 200);
            SetUpDefinition(kKindResGold, block, m_gold, 100);
            SetUpDefinition(kKindResStone, block, m_gold, 100);
            SetUpDefinition(kKindRuin, block, m_ruin, 100);
            SetUpDefinition(84, block, m_cloud, 1);
        }
        StartRunning();
    }
    void SetUpDefinition(std::uint16_t kind, std::uint8_t block, tagDrawDef* picture, std::int16_t health) {
        TObjectDef* def = m_defs.Keep(kind, block);
        ASSERT_NE(def, nullptr) << kind;
        for (tagRaceDef& part : def->race) {
            part.pictures[PIC_CURRENT] = picture;
            part.pictures[PIC_BASE] = picture;
            part.pictures[PIC_C] = nullptr;
            part.sounds[SND_DIE] = nullptr;
            part.buildTime = 0;
            part.health = health;
            part.popCount = 0;
        }
        def->terrain = 1;
        def->hasResistance = 0;
    }
    CWField* Field(std::int16_t x, std::int16_t y, std::uint8_t owner = 1) {
        tagObjCreateData record = MakeRecord(kKindField, x, y, owner);
        return dynamic_cast<CWField*>(CreateObject(kKindField, &record, kCreateScenarioObject));
    }
    CWRes* Deposit(std::int16_t x, std::int16_t y, std::uint8_t resource, std::uint32_t amount,
                   bool unlimited = false, std::uint16_t kind = kKindResGold) {
        tagResCreateData record;
        CreateObjData(record, x, y, resource, amount, unlimited ? 1 : 0, 0, 0);
        record.classId = kind;
        return dynamic_cast<CWRes*>(CreateObject(kind, &record, kCreateScenarioObject));
    }
    CWRuin* Ruin(std::int16_t x, std::int16_t y, const char* name = "t_ruin") {
        std::vector<std::uint8_t> bytes(88, 0);
        tagObjCreateData base = MakeRecord(kKindRuin, x, y, 0);
        base.size = 88;
        std::memcpy(bytes.data(), &base, sizeof base);
        std::strncpy(reinterpret_cast<char*>(&bytes[56]), name, 31);
        return dynamic_cast<CWRuin*>(CreateObject(
            kKindRuin, reinterpret_cast<tagObjCreateData*>(bytes.data()), kCreateScenarioObject));
    }
    // Saves one object, deletes every object, and loads it again (null when
    // refused); `spoil` may change the saved bytes first.
    CWVisualObject* RoundTrip(CWVisualObject* object, std::vector<std::uint8_t>* saved = nullptr,
                              const std::function<void(std::vector<std::uint8_t>&)>& spoil = nullptr) {
        std::vector<std::uint8_t> bytes = SaveTestObject(object);
        if (saved)
            *saved = bytes;
        DeleteAllObjects();
        if (spoil)
            spoil(bytes);
        CTestSaveLoad load(bytes);
        CWVisualObject* restored = LoadTestObject(load);
        if (!restored)
            DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
        return restored;
    }
    // The chunk of the first saved game object: its offset and size.
    static std::pair<std::size_t, std::size_t> ObjectChunk(const std::vector<std::uint8_t>& bytes) {
        std::size_t offset = 0;
        std::size_t size = 0;
        EXPECT_TRUE(FindTestSaveChunk(bytes, kSaveTypeGameObject, 0, &offset, &size));
        return {offset, size};
    }
    // Shortens the saved chunk of the first game object by `by` bytes, so
    // that its record ends early.
    static void CutObjectChunk(std::vector<std::uint8_t>& bytes, std::uint32_t by) {
        const std::uint32_t count = LoadLE32(bytes.data());
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* record = &bytes[kTestSaveHeaderSize + kTestSaveRecordSize * i];
            if (LoadLE16(record + 4) == kSaveTypeGameObject) {
                StoreLE32(record + 6, LoadLE32(record + 6) - by);
                return;
            }
        }
    }
    // Saves the object again and answers its chunk's bytes.
    static std::vector<std::uint8_t> ChunkOf(CWVisualObject* object) {
        const std::vector<std::uint8_t> bytes = SaveTestObject(object);
        const auto [offset, size] = ObjectChunk(bytes);
        return std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
    }

    tagDrawDef* m_grow = nullptr;
    tagDrawDef* m_field = nullptr;
    tagDrawDef* m_gold = nullptr;
    tagDrawDef* m_cloud = nullptr;
    tagDrawDef* m_ruin = nullptr;
};
