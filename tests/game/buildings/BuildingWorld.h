// The base of the building tests' worlds: the unit world with its changed
// definitions kept and put back, and the buildings' lists freed, when a test
// ends.
#pragma once

#include "game/buildings/BuildingLists.h"
#include "game/objects/core/ObjectSystem.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/KeptDefs.h"

class CBuildingWorldTest : public CUnitWorldTest {
protected:
    // The world runs from here on: the game counts as running and the first
    // messages are dispatched.
    void StartRunning() {
        session.settings.gameRunning = 1;
        RunUntil(0);
    }
    void TearDown() override {
        DeleteAllObjects();
        m_defs.Restore();
        FreeBuildingLists();
        CUnitWorldTest::TearDown();
    }

    CKeptDefs m_defs;
};
