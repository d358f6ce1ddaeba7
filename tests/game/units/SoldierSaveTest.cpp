// Each soldier, caster and war machine class saved in the middle of a fight
// (or of turning into a priest) and loaded again goes on exactly as the
// game that was never saved.
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "tests/game/units/SoldierWorld.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

class SoldierSaveTest : public CSoldierWorldTest {
protected:
    void SetUp() override {
        CSoldierWorldTest::SetUp();
        // Real missiles, so that the shots in flight are saved too.
        for (std::uint16_t kind : {kKindArrow, kKindCannon, kKindBolt, kKindFlameBolt})
            units.classes[kind] = [kind] { return ConstructMissile(kind); };
        AddKingdom(1);
        AddKingdom(2);
        for (std::uint8_t k : {1, 2})
            SetDiplomacy(k, k, kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly);
    }
    // Every object's kind, class, place, health, program and sync value.
    static std::string WorldState() {
        std::ostringstream out;
        for (std::uint32_t h = 1; h <= GetHighestHandleInUse(); ++h) {
            CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h));
            if (!o)
                continue;
            out << h << ": kind " << o->GetKind() << " " << typeid(*o).name() << " at " << o->pixelX << ","
                << o->pixelY << " health " << o->health << " program "
                << (o->program ? static_cast<int>(o->program->Kind()) : -1) << " cmd "
                << (o->currentCmd ? static_cast<int>(o->currentCmd->Id()) : -1) << " sync "
                << o->GetSyncChecksum() << "\n";
        }
        return out.str();
    }
};

TEST_F(SoldierSaveTest, AFightSavedAndLoadedGoesOnIdentically) {
    struct TCase {
        std::uint16_t kind;
        const char* order; // null: it attacks the enemy
    };
    const TCase cases[] = {{4, nullptr},  {6, nullptr},  {7, nullptr},  {17, nullptr}, {18, nullptr},
                           {19, nullptr}, {21, nullptr}, {27, nullptr}, {36, nullptr}, {12, "become_priest"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.kind);
        DeleteAllObjects();
        CWVisualObject* unit = Create(c.kind, 10, 10, 1);
        CWVisualObject* enemy = Create(3, 14, 10, 2);
        ASSERT_TRUE(unit && enemy);
        enemy->health = enemy->maxHealth = 2000;
        if (c.order)
            unit->UsePower(&Order(c.order, {}));
        else
            unit->UsePower(&Order("attack", {Handle(enemy)}));
        RunFor(1700);
        const std::vector<std::uint8_t> saved = SaveBytes(SaveWorldChunks);
        const std::vector<TMapCell> cells(GetMapCells(), GetMapCells() + kTestMapSize * kTestMapSize);
        const std::uint32_t savedAt = m_time;
        RunFor(3000);
        const std::string straight = WorldState();

        ASSERT_EQ(Reload(saved, cells), kLoadOk);
        m_time = savedAt;
        RunFor(3000);
        EXPECT_EQ(WorldState(), straight);
    }
}

} // namespace
