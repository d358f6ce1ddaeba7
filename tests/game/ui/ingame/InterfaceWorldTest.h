// A world of the command fixture seen through the interface's own view
// services: the map revealed to kingdom 1, the object hash ready for picks,
// and the orders panel's rebuilds counted.
#pragma once

#include "game/objects/core/ObjList.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Selection.h"
#include "tests/game/session/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace uitest {

// The production view services, with the orders panel's rebuilds counted.
class CPanelCountingView : public CGameViewServices {
public:
    void UpdateOrdersPanel(std::uint32_t) override { ++panelUpdates; }
    int panelUpdates = 0;
};

class CInterfaceWorldTest : public cmdtest::CCommandWorldTest {
protected:
    void SetUp() override {
        CCommandWorldTest::SetUp();
        SetViewServices(&m_panelView);
        RevealRect(0, 0, kTestMapSize, kTestMapSize, 0, 1, nullptr);
        ASSERT_TRUE(InitObjectHash());
    }
    void TearDown() override {
        ResetSelection();
        DestroyObjectHash();
        SetViewServices(&view);
        CCommandWorldTest::TearDown();
    }

    // An object registered on its cell of the object hash, where the picks
    // find it.
    CWVisualObject* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        CWVisualObject* object = Create(kind, x, y, kingdom);
        if (object)
            ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                              object->GetHandle());
        return object;
    }

    // The selection set in its order.
    std::vector<CWVisualObject*> Selected() const {
        std::vector<CWVisualObject*> out;
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* o = GetSelectionList()->First(node); o; o = GetSelectionList()->Next(node))
            out.push_back(o);
        return out;
    }

    CPanelCountingView m_panelView;
};

} // namespace uitest
