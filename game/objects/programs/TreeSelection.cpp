#include "game/objects/programs/TreeSelection.h"

#include "engine/graphics/Image.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"

namespace {

const char kTreeIconName[] = "tree";
const char kTreeLabelSection[] = "msg";
const char kTreeLabelKey[] = "tree";

// The draw look of a selected tree.
constexpr int kTreeSelectionDrawMode = 8;

constexpr std::uint16_t kTreeHealthScale = 10;
constexpr std::uint16_t kTreeMaxHealth = 100;

// True while the cell's first word holds a standing tree: a tree index above
// the scenario's tree threshold and no waiver bit.
bool HasStandingTree(std::int16_t x, std::int16_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    const std::uint32_t tree = (cell->word & kCellHeightMask) >> kCellHeightShift;
    return tree != 0 && tree > GetMapHeightLimit() && !(cell->word & kCellHeightWaived);
}

} // namespace

CWTreeselection::CWTreeselection() {
    SetFlags(kObjSelectable);
}

std::uint32_t CWTreeselection::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    m_treeAmount = GetCornerWood(tileX, tileY);
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kTreeCheckPeriod, kMsgTreeCheck, 0, 0);
    if (drawState)
        drawState->SetDrawMode(kTreeSelectionDrawMode, 0, 0);
    return 0;
}

std::uint32_t CWTreeselection::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgTreeCheck: {
        // The wood count of a tree nobody has cut yet is 0 (its first load
        // takes it round to 15): the tree stands until it is felled, whatever
        // its count.
        const std::uint8_t amount = GetCornerWood(tileX, tileY);
        if (HasStandingTree(tileX, tileY)) {
            if (amount != m_treeAmount) {
                m_treeAmount = amount;
                OnStateChanged(0);
            }
            return kTreeCheckPeriod;
        }
        // The tree is gone: so is the selection of it. An object that was
        // not selected (the mark of an order) learns of no deselection and
        // goes by itself, leaving the player's selection alone.
        if (GetFlags() & kObjSelected)
            GetViewServices().ClearSelection();
        else
            PostDestroy();
        return 0;
    }
    case kMsgTreeDestroy:
        DestroyObject(this);
        return 0;
    case kMsgBlink: {
        const std::uint32_t delay = CWVisualObject::OnMessage(thread);
        if (delay == 0)
            DestroyObject(this);
        return delay;
    }
    default:
        return CWVisualObject::OnMessage(thread);
    }
}

std::uintptr_t CWTreeselection::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return CWVisualObject::Query(id, argument);
    if (argument == 0)
        return 0;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.Clear();
    info.SetHealth(static_cast<std::uint16_t>(m_treeAmount * kTreeHealthScale), kTreeMaxHealth);
    info.SetName(0, "");
    info.SetName(1, GetString(kTreeLabelSection, kTreeLabelKey, 0));
    return 0;
}

void CWTreeselection::ClearFlags(std::uint32_t mask) {
    const bool wasSelected = (GetFlags() & kObjSelected) != 0;
    CWVisualObject::ClearFlags(mask);
    if ((mask & kObjSelected) && wasSelected)
        PostDestroy();
}

tagIconDef* CWTreeselection::GetIcon() const {
    return FindIconDef(kTreeIconName);
}

void CWTreeselection::PostDestroy() {
    // An object on its way out (its Done deselects it) is not posted to.
    if (IsBeingDestroyed() || (GetFlags() & kObjDying))
        return;
    CThreadManager* manager = GetThreadManager();
    if (manager && !manager->FindThread(this, kMsgTreeDestroy))
        manager->PostMessage(this, kTreeDestroyDelay, kMsgTreeDestroy, 0, 0);
}
