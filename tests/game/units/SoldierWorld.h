// The world of the unit class tests: the unit world with the kinds of the
// soldier, caster, war machine and ship classes made by their own classes,
// missiles that keep their creation record and stay where they are made, and
// units that record the blows they take.
#pragma once

#include "game/units/Casters.h"
#include "game/units/Machines.h"
#include "game/units/Missiles.h"
#include "game/units/Soldiers.h"
#include "tests/game/units/UnitWorld.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

// A missile stand-in that keeps its creation record.
template <class TRecord> class CRecordedMissile : public CWVisualObject {
public:
    std::uint32_t Init(tagObjCreateData* data) override {
        record = *static_cast<TRecord*>(data);
        return CWVisualObject::Init(data);
    }
    TRecord record;
};
using CRecordedArrow = CRecordedMissile<tagArrowCreateData>;
using CRecordedCannonBall = CRecordedMissile<tagCannonCreateData>;
using CRecordedBolt = CRecordedMissile<tagBoltCreateData>;
using CRecordedFlameBolt = CRecordedMissile<tagFlameBoltCreateData>;

// A unit that records every blow and takes none of it.
class CBlowRecorder : public CWUnit {
public:
    struct TBlow {
        std::uint16_t kind;
        std::uint16_t amount;
        TObjectHandle attacker;
    };
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount,
                             TObjectHandle attacker) override {
        blows.push_back(TBlow{damageKind, amount, attacker});
        return 1;
    }
    std::vector<TBlow> blows;
};

class CSoldierWorldTest : public CUnitWorldTest {
protected:
    // The kind whose objects record their blows.
    static constexpr std::uint16_t kRecorderKind = 38;

    void SetUp() override {
        CUnitWorldTest::SetUp();
        for (std::uint16_t kind : {2,  3,  4,  5,  6,  7,  8,  10, 12, 17, 18, 19, 20, 21,
                                   22, 23, 24, 25, 27, 28, 29, 30, 33, 34, 35, 36, 37, 136})
            units.classes[kind] = [kind] { return ConstructSoldierClass(kind); };
        units.classes[kRecorderKind] = [] { return new (std::nothrow) CBlowRecorder(); };
        units.classes[kKindArrow] = [] { return new (std::nothrow) CRecordedArrow(); };
        units.classes[kKindCannon] = [] { return new (std::nothrow) CRecordedCannonBall(); };
        units.classes[kKindBolt] = [] { return new (std::nothrow) CRecordedBolt(); };
        units.classes[kKindFlameBolt] = [] { return new (std::nothrow) CRecordedFlameBolt(); };
    }

    // A unit of the kind with a race part of its own (a copy the test may
    // change), the soldier's attack and idle pictures and range 1.
    template <class T = CWUnit>
    T* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1,
            std::uint8_t race = 1) {
        tagObjCreateData record = MakeRecord(kind, x, y, kingdom, race);
        CWUnit* unit = AsUnit(CreateObject(kind, &record, kCreateScenarioObject));
        EXPECT_NE(unit, nullptr) << kind;
        if (!unit)
            return nullptr;
        if (unit->raceDef) {
            m_races.push_back(*unit->raceDef);
            unit->raceDef = &m_races.back();
        }
        T* typed = dynamic_cast<T*>(unit);
        EXPECT_NE(typed, nullptr) << kind;
        return typed;
    }
    CBlowRecorder* Recorder(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 2) {
        return Make<CBlowRecorder>(kRecorderKind, x, y, kingdom);
    }

    static std::vector<CWVisualObject*> Objects(std::uint16_t kind) {
        std::vector<CWVisualObject*> found;
        for (int i = 0; i < GetMapBlockCount(); ++i)
            for (CWVisualObject* o = GetMapBlock(i)->head; o; o = o->blockNext)
                if (o->GetKind() == kind && !o->IsBeingDestroyed())
                    found.push_back(o);
        return found;
    }
    // The record of the one missile of the kind, null (a failure) when there
    // is not exactly one.
    template <class TRecorded> auto* OnlyRecord(std::uint16_t kind) {
        const std::vector<CWVisualObject*> found = Objects(kind);
        EXPECT_EQ(found.size(), 1u) << kind;
        auto* recorded = found.size() == 1 ? dynamic_cast<TRecorded*>(found[0]) : nullptr;
        return recorded ? &recorded->record : nullptr;
    }
    // The centre of the pixel rectangle of the object's cells.
    static TShortPoint Centre(CWVisualObject& object) {
        TShortRect rect;
        object.GetPixelTileRect(rect);
        return TShortPoint{static_cast<std::int16_t>((rect.left + rect.right) / 2),
                           static_cast<std::int16_t>((rect.top + rect.bottom) / 2)};
    }
};
