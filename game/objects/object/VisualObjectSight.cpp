// The root game object's sight: what it counts and explores in the sight
// map, and whether it is fogged for the local player.
//
// An object with sight (flag 0x8000) explores the map for its kingdom; while
// its sight is active (0x4000, set for the objects the local player sees
// through) it also counts in the sight map. Both the active flag and the
// fogged flag (0x2000) belong to the local player's view and are kept out of
// the synchronisation checksum.
#include "game/objects/object/VisualObject.h"

#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/SightMap.h"

namespace {

// A current sight of 255 counts the object's cell rectangle in place of a
// circle.
constexpr std::uint8_t kSightOfCells = 255;

TShortPoint CentreCell(const CWVisualObject& object) {
    TShortRect rect;
    object.GetTileRect(rect);
    const std::int32_t w = rect.right - rect.left + 1;
    const std::int32_t h = rect.bottom - rect.top + 1;
    return {static_cast<std::int16_t>(rect.left + w / 2), static_cast<std::int16_t>(rect.top + h / 2)};
}

bool IsFogOn() {
    return GetGameSettings().fogOfWar != 0;
}

// A placement ghost is a local object off the map that only follows the
// mouse: it shows where something would stand and must neither see nor
// explore what lies under it.
bool IsPlacementGhost(const CWVisualObject& object) {
    return object.GetHandle() == 0 && (object.GetFlags() & kObjNotOnMap) && !(object.GetFlags() & kObjInside);
}

} // namespace

void CWVisualObject::UpdateObjectSight(std::int16_t x, std::int16_t y, std::int32_t delta) {
    if (IsPlacementGhost(*this))
        return;
    if ((m_flags & kObjSightActive) && IsFogOn()) {
        if (currentSight == kSightOfCells) {
            AdjustSightRect(x, y, width + 1, length + 1, delta);
        } else {
            const TShortPoint centre = CentreCell(*this);
            AdjustSightCircle(currentSight, centre.x, centre.y, delta);
        }
    }
    if ((m_flags & kObjHasSight) && !GetGameSettings().exploreAll && delta > 0) {
        if (currentSight == kSightOfCells) {
            RevealRect(x, y, width + 1, length + 1, 1, kingdom, this);
        } else {
            const TShortPoint centre = CentreCell(*this);
            RevealCircle(currentSight, centre.x, centre.y, 1, kingdom, this);
        }
    }
}

void CWVisualObject::ExploreAround() {
    if (IsPlacementGhost(*this))
        return;
    if (currentSight == kSightOfCells) {
        RevealRect(tileX, tileY, width + 1, length + 1, 1, kingdom, this);
    } else {
        const TShortPoint centre = CentreCell(*this);
        RevealCircle(currentSight, centre.x, centre.y, 1, kingdom, this);
    }
}

void CWVisualObject::Occupy() {
    UpdateObjectSight(tileX, tileY, +1);
}

void CWVisualObject::Vacate() {
    UpdateObjectSight(tileX, tileY, -1);
}

bool CWVisualObject::IsFogged() {
    // Without the fog of war nothing is hidden.
    if (!IsFogOn())
        return false;
    TShortRect rect;
    GetTileRect(rect);
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            if (IsCellSeen(x, y))
                return false;
        }
    }
    return true;
}

void CWVisualObject::SetSightActive(bool on) {
    if (!(m_flags & kObjHasSight))
        return;
    if (!on) {
        if (m_flags & kObjSightActive) {
            UpdateObjectSight(tileX, tileY, -1);
            ClearFlags(kObjSightActive);
            if (!(m_flags & kObjFogged) && IsFogged())
                SetFogged(true);
        }
    } else if (!(m_flags & kObjSightActive)) {
        SetFlags(kObjSightActive);
        UpdateObjectSight(tileX, tileY, +1);
        if (m_flags & kObjFogged)
            SetFogged(false);
    }
    ExploreAround();
}

void CWVisualObject::SetFogged(bool on) {
    if (on)
        SetFlags(kObjFogged);
    else
        ClearFlags(kObjFogged);
    Invalidate(nullptr);
}

void CWVisualObject::SetSightRadius(std::uint8_t radius) {
    if (!(m_flags & kObjSightActive)) {
        currentSight = radius;
        UpdateObjectSight(tileX, tileY, +1);
    } else {
        SetSightActive(false);
        currentSight = radius;
        SetSightActive(true);
    }
    if (kingdom != 0)
        ExploreAround();
}

std::uint32_t CWVisualObject::SharesVisionWith(std::uint8_t viewer) {
    if ((m_flags & kObjVisibleToAll) || viewer == 0)
        return 1;
    return TestDiplomacy(kingdom, viewer, kDiploSharedVision);
}

void CWVisualObject::SetVisibleToAll(bool on) {
    if (on)
        SetFlags(kObjVisibleToAll);
    else
        ClearFlags(kObjVisibleToAll);
    UpdateLook();
}

bool IsOutOfLocalSight(CWVisualObject& object) {
    const TGameSettings& settings = GetGameSettings();
    if (!settings.fogOfWar)
        return false;
    const std::uint32_t flags = object.GetFlags();
    if (!(flags & (kObjUnit | kObjBuilding)) || ((flags & kObjBuilding) && object.kingdom == 0))
        return false;
    const std::uint8_t local = settings.localKingdom;
    if (object.kingdom == local || object.IsAlliedWith(local) ||
        TestDiplomacy(object.kingdom, local, kDiploSharedVision))
        return false;
    return object.IsFogged();
}

namespace {

bool g_localSightQueries = false;

} // namespace

CLocalSightQueries::CLocalSightQueries() : m_was(g_localSightQueries) {
    g_localSightQueries = true;
}

CLocalSightQueries::~CLocalSightQueries() {
    g_localSightQueries = m_was;
}

bool CLocalSightQueries::IsOn() {
    return g_localSightQueries;
}
