// The wall segment base (groups, the stone upgrade and its cost), the wall
// pieces (the join rule, pictures by shape and damage, line placement) and
// the shared wall pictures. Gates live in Gate.cpp.
#include "game/buildings/Walls.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Indexed by picture, then by material (0 wood, 1 stone), so the rows must stay in the order of
// EWallPicture. A name must fit 28 bytes with its zero.
constexpr char kWallNames[kWallPicCount][2][28] = {
    {"walls_wood_tower", "walls_stone_tower"},         {"walls_wood_horz", "walls_stone_horz"},
    {"walls_wood_vert", "walls_stone_vert"},           {"walls_wood_horz_dest", "walls_stone_horz_dest"},
    {"walls_wood_vert_dest", "walls_stone_vert_dest"}, {"walls_wood_tower_dest", "walls_stone_tower_dest"},
    {"walls_wood_build", "walls_stone_build"},
};

constexpr char kUpgradeCostName[] = "to_wall_stone";
constexpr char kWallStoneName[] = "wall_stone";
// A wooden gate weighs as much as ten wall pieces in the price of a group upgrade.
constexpr std::uint32_t kGateGroupWeight = 10;
// Byte offsets into the record that LeaveDebris fills. The name's 32 bytes from 60 end exactly at
// 92, where the next field starts, so the three values must change together.
constexpr std::size_t kDebrisNameOffset = 60;
constexpr std::size_t kDebrisNameSize = 32;
constexpr std::size_t kDebrisStaysOffset = 92;

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// The cell of a packed pixel point (x low, y high), kept within the map.
void PointToCell(std::uintptr_t point, std::int16_t& x, std::int16_t& y) {
    const std::int32_t size = GetMapSize();
    // The halves are taken as signed 16-bit numbers, so a point left of or above the map turns
    // negative and ends in cell 0. On a map of 64 cells, x = 100 gives cell 3 and x = 2100 gives
    // 65, which is cut to 63.
    std::int32_t cx = static_cast<std::int16_t>(point & 0xFFFF) / 32;
    std::int32_t cy = static_cast<std::int16_t>((point >> 16) & 0xFFFF) / 32;
    const std::int32_t last = size > 0 ? size - 1 : 0;
    cx = cx < 0 ? 0 : (cx > last ? last : cx);
    cy = cy < 0 ? 0 : (cy > last ? last : cy);
    x = Short(cx);
    y = Short(cy);
}

// The kingdom arrives through the search's untyped argument and is narrowed to the width of the
// object's field before comparing.
int FilterSegmentOfKingdom(CWVisualObject* object, int*, std::uintptr_t kingdom) {
    return object && CWWallSegment::AsLivingSegment(object) &&
           object->kingdom == static_cast<std::uint8_t>(kingdom);
}

int FilterLivingSegment(CWVisualObject* object, int*, std::uintptr_t) {
    return CWWallSegment::AsLivingSegment(object) != nullptr;
}

bool IsUpgradeOrder(const tagOrderDef* order) {
    return order &&
           (FindProgramName(order->action) == kCmdUpgrade || std::strcmp(order->name, "upgrade") == 0);
}

} // namespace

// ---- The shared pictures and the rules ----

tagDrawDef* GetWallDrawDef(EWallPicture picture, std::uint32_t stone) {
    // The range is checked because the picture indexes the name table directly; a stone value
    // other than 0 picks the stone column.
    if (picture < 0 || picture >= kWallPicCount)
        return nullptr;
    return FindDrawDef(kWallNames[picture][stone ? 1 : 0]);
}

// The joined sides add up as bits: north 1, east 2, south 4, west 8. North and east give 3, a lone
// piece gives 0. Exactly east and west, or exactly north and south, make a straight run and get a
// shape of their own instead of 10 or 5.
std::uint16_t ComputeWallShape(bool north, bool east, bool south, bool west) {
    const std::uint16_t e = east ? 1 : 0;
    const std::uint16_t s = south ? 1 : 0;
    const std::uint16_t w = west ? 1 : 0;
    if (!north) {
        if (!south && east && west)
            return kWallShapeHorizontal;
        return static_cast<std::uint16_t>(2 * e + 4 * s + 8 * w);
    }
    if (south && !east && !west)
        return kWallShapeVertical;
    return static_cast<std::uint16_t>(1 + 2 * e + 4 * s + 8 * w);
}

// Shapes 0 to 15 are towers and 24 to 31 vertical runs; whatever is left counts as horizontal.
// ApplyDamagePicture therefore turns kWallShapeUnset into a tower before asking.
EWallPicture GetWallShapePicture(std::uint16_t shape) {
    if (shape < 16)
        return kWallPicTower;
    if (shape >= 24 && shape < 32)
        return kWallPicVert;
    return kWallPicHorz;
}

std::int32_t GetWallDamageFrame(std::uint16_t health, std::uint16_t maxHealth, std::int32_t frames) {
    if (maxHealth == 0 || frames <= 0 || health >= maxHealth)
        return 0;
    // The frame rises as health falls. With 4 frames and a maximum of 100, health 99 gives 4 - 3 -
    // 1 = 0, health 50 gives 4 - 2 - 1 = 1 and health 0 gives 3. The product is taken in 64 bits
    // so that it cannot overflow.
    const std::int32_t frame =
        frames - static_cast<std::int32_t>(static_cast<std::int64_t>(health) * frames / maxHealth) - 1;
    return frame < 0 ? 0 : (frame >= frames ? frames - 1 : frame);
}

// Lays a line with at most one bend, along the longer axis first. From (0, 0) to (3, 2) it runs
// (1, 0), (2, 0), bends at (3, 0) and goes on through (3, 1). With `alt` it goes down first and
// bends at (0, 2). Equal distances go along x first. Equal ends give a single cell.
std::vector<TWallLineCell> BuildWallLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                                         bool alt) {
    std::vector<TWallLineCell> cells;
    auto add = [&](std::int32_t x, std::int32_t y) {
        if (cells.size() < kWallPreviewCapacity)
            cells.push_back(TWallLineCell{Short(x), Short(y), kWallShapeTower});
    };
    add(x1, y1);
    const std::int32_t dx = std::abs(x1 - x2);
    const std::int32_t dy = std::abs(y1 - y2);
    bool yFirst = dx < dy;
    if (alt && x1 != x2 && y1 != y2)
        yFirst = !yFirst;
    const std::int32_t sx = x2 > x1 ? 1 : -1;
    const std::int32_t sy = y2 > y1 ? 1 : -1;
    if (!yFirst) {
        // When x1 equals x2, sx is -1 and the walk would start beyond its goal and miss it; the x1
        // != x2 test keeps the loop from starting. The other loops are guarded in the same way.
        for (std::int32_t x = x1 + sx; x1 != x2 && x != x2; x += sx)
            add(x, y1);
        // The bend is added only when both coordinates differ. On a straight line this cell is the
        // start or the end and would appear twice.
        if (y1 != y2 && x1 != x2)
            add(x2, y1);
        for (std::int32_t y = y1 + sy; y1 != y2 && y != y2; y += sy)
            add(x2, y);
    } else {
        for (std::int32_t y = y1 + sy; y1 != y2 && y != y2; y += sy)
            add(x1, y);
        if (x1 != x2 && y1 != y2)
            add(x1, y2);
        for (std::int32_t x = x1 + sx; x1 != x2 && x != x2; x += sx)
            add(x, y2);
    }
    if (x1 != x2 || y1 != y2) {
        // The end always closes the line, even when a long one was cut.
        if (cells.size() == kWallPreviewCapacity)
            cells.pop_back();
        add(x2, y2);
    }
    // An inner cell whose two neighbours share a row or column lies on a straight run. At a bend
    // they differ in both, so the cell stays a tower, as do the two ends.
    for (std::size_t i = 1; i + 1 < cells.size(); ++i) {
        const TWallLineCell& prev = cells[i - 1];
        const TWallLineCell& next = cells[i + 1];
        if (prev.x == next.x || prev.y == next.y)
            cells[i].shape = cells[i].x == prev.x ? kWallShapeVertical : kWallShapeHorizontal;
    }
    return cells;
}

// ---- The segment base ----

namespace {
// Goes up in the constructor and down in the destructor, so previews and dying pieces count too
// until they are deleted.
std::uint32_t g_existingSegments = 0;
} // namespace

CWWallSegment::CWWallSegment() {
    SetFlags(kObjWallSegment);
    ++g_existingSegments;
}

CWWallSegment::~CWWallSegment() {
    --g_existingSegments;
}

std::uint32_t CWWallSegment::CountExisting() {
    return g_existingSegments;
}

CWWallSegment* CWWallSegment::AsLivingSegment(CWVisualObject* object) {
    // Masking both flags at once asks for the segment flag set and the dying flag clear in one
    // comparison. A null object is accepted and gives null, so callers can pass a search result
    // straight in.
    if (!object || (object->GetFlags() & (kObjDying | kObjWallSegment)) != kObjWallSegment ||
        object->IsBeingDestroyed())
        return nullptr;
    return dynamic_cast<CWWallSegment*>(object);
}

// Finds a living segment of this piece's own kingdom, of either material. The map test comes
// before the narrowing to 16 bits, since callers pass cells such as tileX - 1 that may be off the
// map. The piece itself is never returned.
CWWallSegment* CWWallSegment::SegmentAt(std::int32_t x, std::int32_t y) const {
    if (!IsCellInMap(x, y))
        return nullptr;
    CWVisualObject* found =
        FindObjectAtCell(TShortPoint{Short(x), Short(y)}, FilterSegmentOfKingdom, kingdom, 0);
    CWWallSegment* segment = AsLivingSegment(found);
    return segment == this ? nullptr : segment;
}

// Asks the pieces around to join anew. CWWall::UpdateShape calls this only when its own shape has
// changed, so the updates spread along the wall and stop where shapes stay the same.
void CWWallSegment::UpdateNeighbourShapes() {
    // By handle: a neighbour's update may take down another one.
    CWWallSegment* neighbours[4];
    GetNeighbours(neighbours);
    TObjectHandle around[4];
    for (int i = 0; i < 4; ++i)
        around[i] = neighbours[i] ? neighbours[i]->GetHandle() : 0;
    for (TObjectHandle handle : around)
        if (CWWallSegment* piece = handle ? AsLivingSegment(GetObjectByHandle(handle)) : nullptr)
            piece->UpdateShape();
}

// Fills the four places in the order north, east, south, west, with null where no segment of the
// same kingdom stands.
void CWWallSegment::GetNeighbours(CWWallSegment* neighbours[4]) {
    neighbours[0] = SegmentAt(tileX, tileY - 1);
    neighbours[1] = SegmentAt(tileX + 1, tileY);
    neighbours[2] = SegmentAt(tileX, tileY + 1);
    neighbours[3] = SegmentAt(tileX - 1, tileY);
}

// The base has no shape to compute; CWWall overrides this with its join rule.
void CWWallSegment::UpdateShape() {}

void CWWallSegment::SetGroupLeader(TObjectHandle leader) {
    // The walk goes over a work list rather than by recursion: a group may
    // be a long line of pieces.
    groupLeader = leader;
    // This piece is queued whatever its leader was, so the walk also starts when it already has
    // the leader.
    std::vector<TObjectHandle> pending{m_handle};
    while (!pending.empty()) {
        CWWallSegment* piece = AsLivingSegment(GetObjectByHandle(pending.back()));
        pending.pop_back();
        if (!piece)
            continue;
        CWWallSegment* neighbours[4];
        piece->GetNeighbours(neighbours);
        for (CWWallSegment* next : neighbours) {
            // The leader serves as the visited mark: it is written before a piece is queued, so a
            // piece that has it is not entered again and the walk ends. Stone pieces are not
            // crossed, so they separate wooden groups. A leader of 0 dissolves the group in the
            // same way.
            if (!next || next->isStone || next->groupLeader == leader)
                continue;
            next->groupLeader = leader;
            pending.push_back(next->GetHandle());
        }
    }
}

void CWWallSegment::RefreshGroup() {
    // Only the leader spreads its handle. Handle 0 is excluded because 0 in groupLeader means no
    // leader, and a piece without a handle would otherwise look like its own leader.
    if (groupLeader == m_handle && m_handle != 0)
        SetGroupLeader(m_handle);
}

// Null means that the piece acts for itself: it has no leader, leads the group itself, or its
// leader is no longer alive. The handle is resolved on each call, so a leader that is gone is not
// used.
CWWallSegment* CWWallSegment::GetOtherLeader() const {
    if (groupLeader == 0 || groupLeader == m_handle)
        return nullptr;
    return AsLivingSegment(GetObjectByHandle(groupLeader));
}

// Weighs the connected wooden pieces of the kingdom, starting with this one, without regard to
// groupLeader: the price is needed before a leader is set. Three walls and a wooden gate give 3 +
// 10 = 13. visitMark must be 0 on the pieces at the start, as a marked neighbour is left out of
// the count.
std::uint32_t CWWallSegment::CountUpgradeGroup() {
    std::vector<CWWallSegment*> visited;
    std::vector<CWWallSegment*> pending{this};
    visitMark = 1;
    visited.push_back(this);
    std::uint32_t count = 0;
    while (!pending.empty()) {
        CWWallSegment* piece = pending.back();
        pending.pop_back();
        const std::uint16_t classId = piece->GetClassId();
        count += classId == kKindGateWood ? kGateGroupWeight : 1;
        CWWallSegment* neighbours[4];
        piece->GetNeighbours(neighbours);
        for (CWWallSegment* next : neighbours) {
            if (!next || next->isStone || next->visitMark)
                continue;
            next->visitMark = 1;
            visited.push_back(next);
            pending.push_back(next);
        }
    }
    // The marks are shared by the walks, so they are taken off again here; one left behind would
    // hide its piece from the next count or upgrade.
    for (CWWallSegment* piece : visited)
        piece->visitMark = 0;
    return count;
}

std::uint32_t CWWallSegment::OnMessage(TCmdThread* thread) {
    // A wooden piece set beside the leader while the upgrade runs does not have its handle yet.
    // Refreshing before the step is passed on lets it join in time to be upgraded with the group.
    if (thread && thread->MessageID == kMsgProgramStep && currentCmd && currentCmd->Id() == kCmdUpgrade)
        RefreshGroup();
    return CWBuilding::OnMessage(thread);
}

std::uintptr_t CWWallSegment::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryNotCapturable)
        return 1;
    // The leader answers for its group with its own answer, never passing
    // the question on again.
    if (CWWallSegment* leader = GetOtherLeader())
        return leader->CWBuilding::Query(id, argument);
    return CWBuilding::Query(id, argument);
}

tagMenuDef* CWWallSegment::GetObjectMenuDef() {
    // The qualified call goes around the leader's own override, so the question cannot travel on
    // from leader to leader.
    if (CWWallSegment* leader = GetOtherLeader())
        return leader->CWBuilding::GetObjectMenuDef();
    return CWBuilding::GetObjectMenuDef();
}

void CWWallSegment::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    const std::uint16_t id = FindProgramName(order->action);
    // Stop goes to the leader if there is one, because the upgrade runs there, and then clears the
    // leader from the group. An upgrade is paid for the whole group; other orders go to the
    // building unchanged.
    if (id == kCmdStop) {
        CWWallSegment* leader = GetOtherLeader();
        CWWallSegment* runs = leader ? leader : this;
        runs->CWBuilding::UsePower(order);
        runs->SetGroupLeader(0);
        return;
    }
    if (id != kCmdUpgrade) {
        CWBuilding::UsePower(order);
        return;
    }
    std::uint32_t group[5] = {};
    std::uint32_t own[5] = {};
    CTreasury* treasury = GetKingdomTreasury(kingdom);
    // GetObjectCost is the virtual one here and gives the group's price, so the order is dropped
    // unless the treasury can pay for the whole group.
    if (!treasury || !GetObjectCost(order, group) || !treasury->HasAll(group))
        return;
    // The qualified call gives the building's own cost, which is left for CWBuilding::UsePower.
    // With a group price of 500 and an own cost of 50, 450 is spent here. Where the own cost is
    // the larger, the rest is 0, as an unsigned subtraction would wrap.
    CWBuilding::GetObjectCost(order, own);
    std::uint32_t rest[kSpentResources];
    for (int i = 0; i < kSpentResources; ++i)
        rest[i] = group[i] > own[i] ? group[i] - own[i] : 0;
    treasury->SpendAll(rest);
    CWBuilding::UsePower(order);
    // pendingUpgrade tells whether the building accepted the order. Only then does this piece
    // become the leader of its group; otherwise the amount taken above goes back.
    if (pendingUpgrade) {
        SetGroupLeader(m_handle);
    } else {
        // The building took no upgrade: the group pays nothing beyond it.
        treasury->AddAll(rest);
    }
    GetViewServices().NotifyGameScreen(-1);
}

// Prices an upgrade as the cost of one piece for this race times the weight of the group: 30 a
// piece and a weight of 13 give 390. Without a definition for the race it returns 0 and leaves
// `costs` untouched.
std::uint32_t CWWallSegment::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    if (!IsUpgradeOrder(order))
        return CWBuilding::GetObjectCost(order, costs);
    const TObjectDef* def = FindObjectDef(kUpgradeCostName, kingdom);
    const tagRaceDef* part = GetRaceDef(def, race);
    if (!part)
        return 0;
    const std::uint64_t count = CountUpgradeGroup();
    for (int i = 0; i < kSpentResources; ++i) {
        const std::uint64_t each = part->cost[i] > 0 ? static_cast<std::uint64_t>(part->cost[i]) : 0;
        // The product is formed in 64 bits and held at the 32-bit maximum, so that a huge group
        // cannot wrap round to a low price. Negative costs count as 0.
        const std::uint64_t total = each * count;
        costs[i] = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    }
    costs[4] = 0;
    return 1;
}

bool CWWallSegment::UpgradeSelf() {
    // The call must stay qualified: the virtual OnUpgradeDone walks the group and calls
    // UpgradeSelf, which would lead back here without end.
    CWBuilding::OnUpgradeDone();
    return true;
}

void CWWallSegment::OnUpgradeDone() {
    // The group: every living wooden piece of the same leader reached from
    // here, this piece first.
    const TObjectHandle leader = groupLeader;
    // The whole group is gathered before the first piece is upgraded, because a piece turned to
    // stone would block the walk to those behind it. The list grows while it is read, so it is
    // indexed rather than iterated. Without a leader it holds this piece alone.
    std::vector<TObjectHandle> group{m_handle};
    visitMark = 1;
    for (std::size_t i = 0; leader != 0 && i < group.size(); ++i) {
        CWWallSegment* piece = AsLivingSegment(GetObjectByHandle(group[i]));
        if (!piece)
            continue;
        CWWallSegment* neighbours[4];
        piece->GetNeighbours(neighbours);
        for (CWWallSegment* next : neighbours) {
            if (!next || next->isStone || next->visitMark || next->groupLeader != leader)
                continue;
            next->visitMark = 1;
            group.push_back(next->GetHandle());
        }
    }
    for (TObjectHandle handle : group) {
        CWWallSegment* piece = AsLivingSegment(GetObjectByHandle(handle));
        if (!piece)
            continue;
        // The leader and the mark are cleared piece by piece, so that the piece is free for a
        // later group. Handles are resolved anew because an earlier upgrade may have removed a
        // piece.
        piece->groupLeader = 0;
        piece->UpgradeSelf();
        piece->visitMark = 0;
        if (piece->GetFlags() & kObjSelected)
            GetViewServices().UpdateOrdersPanel(0);
        else
            piece->UpdateShape();
    }
}

// The neighbours are noted before CWBuilding::Done and asked to join anew after it, so that they
// no longer reckon with this piece. Handles are kept because the pointers might not outlive that
// call. A piece off the map has no neighbours to tell.
void CWWallSegment::Done() {
    TObjectHandle around[4] = {};
    if (!(m_flags & kObjNotOnMap)) {
        CWWallSegment* neighbours[4];
        GetNeighbours(neighbours);
        for (int i = 0; i < 4; ++i)
            around[i] = neighbours[i] ? neighbours[i]->GetHandle() : 0;
    }
    CWBuilding::Done();
    for (TObjectHandle handle : around)
        if (CWWallSegment* piece = handle ? AsLivingSegment(GetObjectByHandle(handle)) : nullptr)
            piece->UpdateShape();
}

// The order and widths of these fields must match Load, and the building's part comes first. A
// result other than 0 means failure.
std::uint32_t CWWallSegment::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, isStone);
    WriteSaveU32(writer, visitMark);
    WriteSaveU16(writer, groupLeader);
    return 0;
}

std::uint32_t CWWallSegment::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint32_t savedStone = ReadSaveU32(reader);
    const std::uint32_t savedMark = ReadSaveU32(reader);
    const std::uint16_t savedLeader = ReadSaveU16(reader);
    // The fields are set only after the whole part has been read. ComputeShape compares isStone
    // for equality, so a value other than 0 or 1 would join with nothing of its material.
    if (reader.Failed() || savedStone > 1)
        return 1;
    isStone = savedStone;
    // A walk runs and ends within one call, never across a save: a mark
    // found in a record is stale and would hide the piece from every walk.
    static_cast<void>(savedMark);
    visitMark = 0;
    // The leader is kept as a handle and looked up on use, so it need not be loaded before this
    // piece.
    groupLeader = savedLeader;
    return 0;
}

// ---- Wall pieces ----

CWWall::CWWall() = default;

CWWall::~CWWall() {
    FreePreviewImages();
}

bool CWWall::IsPreview() const {
    return (m_flags & kObjNotOnMap) != 0;
}

// The pointers are cleared after deletion because this runs from Init, Done and the destructor,
// and may find the images already freed.
void CWWall::FreePreviewImages() {
    delete towerImage;
    delete horzImage;
    delete vertImage;
    towerImage = nullptr;
    horzImage = nullptr;
    vertImage = nullptr;
}

std::uint32_t CWWall::Init(tagObjCreateData* createData) {
    // A piece is one cell whatever its picture's box says.
    width = 1;
    length = 1;
    if (!drawDef)
        drawDef = GetWallDrawDef(kWallPicTower, isStone);
    const std::uint32_t result = CWBuilding::Init(createData);
    if (result != 0)
        return result;
    // Set a second time because the building's Init may have changed the size.
    width = 1;
    length = 1;
    // Only a preview draws all three shapes at once, so only it opens its own images. Older ones
    // are freed first in case Init runs again.
    if (IsPreview()) {
        FreePreviewImages();
        towerImage = OpenDrawState(GetWallDrawDef(kWallPicTower, isStone));
        horzImage = OpenDrawState(GetWallDrawDef(kWallPicHorz, isStone));
        vertImage = OpenDrawState(GetWallDrawDef(kWallPicVert, isStone));
        m_preview.reserve(kWallPreviewCapacity);
    }
    return 0;
}

void CWWall::Done() {
    FreePreviewImages();
    m_preview.clear();
    CWWallSegment::Done();
}

// Without a building picture the present one stays. Otherwise the overlay is removed along with
// the change.
void CWWall::SetConstructionPicture() {
    tagDrawDef* picture = GetWallDrawDef(kWallPicBuild, isStone);
    if (!picture)
        return;
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
    SetOverlayImage(nullptr);
}

void CWWall::Occupy() {
    CWBuilding::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    // The wall bit goes on after the building has taken the cell; Vacate undoes the two steps in
    // reverse. Both skip pieces off the map or inside something, so that such a piece neither sets
    // nor clears the bit of a cell it does not hold.
    if (TMapCell* cell = GetMapCell(tileX, tileY))
        cell->word |= kCellWall;
}

void CWWall::Vacate() {
    if (!(m_flags & (kObjNotOnMap | kObjInside)))
        if (TMapCell* cell = GetMapCell(tileX, tileY))
            cell->word &= ~kCellWall;
    CWBuilding::Vacate();
}

void CWWall::OnBuilt() {
    CWBuilding::OnBuilt();
    if (IsPreview())
        return;
    // The finished picture is the one of the shape, never the definition's.
    shape = kWallShapeUnset;
    UpdateShape();
}

// Joins only to living segments of the same material, but of any kingdom, whereas GetNeighbours
// keeps to its own. A wooden piece beside a stone one therefore shows no join on that side.
std::uint16_t CWWall::ComputeShape() {
    const std::int32_t size = GetMapSize();
    auto same = [&](std::int32_t x, std::int32_t y) {
        if (!IsCellInMap(x, y))
            return false;
        CWWallSegment* other =
            AsLivingSegment(FindObjectAtCell(TShortPoint{Short(x), Short(y)}, FilterLivingSegment, 0, 0));
        return other && other != this && other->isStone == isStone;
    };
    const bool north = tileY > 0 && same(tileX, tileY - 1);
    const bool east = tileX < size - 1 && same(tileX + 1, tileY);
    const bool south = tileY < size - 1 && same(tileX, tileY + 1);
    const bool west = tileX > 0 && same(tileX - 1, tileY);
    return ComputeWallShape(north, east, south, west);
}

// Chooses the picture from shape, material and health. It does nothing before the piece is built,
// so the construction picture stays.
void CWWall::ApplyDamagePicture() {
    if (!IsBuilt() || IsPreview())
        return;
    const std::uint16_t current = shape == kWallShapeUnset ? kWallShapeTower : shape;
    const EWallPicture plain = GetWallShapePicture(current);
    const bool damaged = maxHealth != 0 && health < maxHealth;
    EWallPicture wanted = plain;
    if (damaged)
        wanted = plain == kWallPicTower ? kWallPicTowerDest
                                        : (plain == kWallPicVert ? kWallPicVertDest : kWallPicHorzDest);
    tagDrawDef* picture = GetWallDrawDef(wanted, isStone);
    // A missing damage picture falls back to the undamaged one of the same shape; if that is
    // missing too, the piece keeps what it shows.
    if (!picture && damaged)
        picture = GetWallDrawDef(plain, isStone);
    if (!picture)
        return;
    // The drawing state is compared as well as drawDef, since the two can differ, and the picture
    // is set again only when one of them is out of date.
    if (drawDef != picture || !drawState || drawState->GetDrawDef() != picture) {
        drawDef = picture;
        SetDrawDef(picture, 255, 0, 0);
    }
    const std::int32_t frames = picture->cols > 0 ? picture->cols : 1;
    // The damage frames are the columns of the damage picture. An undamaged piece, or a damaged
    // one that fell back to the plain picture, shows frame 0.
    SetFrame(damaged && picture != GetWallDrawDef(plain, isStone)
                 ? GetWallDamageFrame(health, maxHealth, frames)
                 : 0,
             0);
}

void CWWall::UpdateShape() {
    if (IsPreview())
        return;
    const std::uint16_t before = shape;
    shape = ComputeShape();
    // The picture is refreshed even when the shape stays the same, as health or material may have
    // changed. The return below ends the spread between neighbours, which would otherwise keep
    // updating each other.
    ApplyDamagePicture();
    if (shape == before)
        return;
    Invalidate(nullptr);
    UpdateNeighbourShapes();
}

void CWWall::UpdateFire() {
    CWBuilding::UpdateFire();
    // The building's fire update may leave the piece dying, and a dying piece keeps the picture it
    // has.
    if (!(m_flags & kObjDying))
        ApplyDamagePicture();
}

bool CWWall::UpgradeSelf() {
    // The upgrade order was given to one piece, so each member of the group looks up its own
    // target here, first by name and then by kind. If neither exists, the piece stays wooden.
    pendingUpgrade = FindObjectDef(kWallStoneName, kingdom);
    if (!pendingUpgrade)
        pendingUpgrade = FindObjectDef(kKindWallStone, kingdom);
    if (!pendingUpgrade)
        return false;
    // Qualified, so that only this piece is converted and the walk over the group does not start
    // again.
    CWBuilding::OnUpgradeDone();
    isStone = 1;
    // A piece converted early may still stand beside wood and show no join. Unsetting the shape
    // makes each later piece update its neighbours, so the earlier ones join up as the group turns
    // to stone.
    shape = kWallShapeUnset;
    UpdateShape();
    return true;
}

void CWWall::LeaveDebris() {
    tagAnimCreateData record{};
    // The position is passed in pixels here (cell 5 gives 160), then x and y are overwritten with
    // the cell below, so the order of these steps matters.
    CreateObjData(record, Short(tileX * 32), Short(tileY * 32), "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    record.classId = kKindDebris;
    record.x = tileX;
    record.y = tileY;
    record.race = race;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    StoreLE16(bytes + 56, 1);
    StoreLE16(bytes + 58, 1);
    // The field is zeroed and at most 31 bytes are copied, so the name always ends in a zero.
    std::memset(bytes + kDebrisNameOffset, 0, kDebrisNameSize);
    std::strncpy(reinterpret_cast<char*>(bytes + kDebrisNameOffset),
                 isStone ? "walls_stone_debris" : "walls_wood_debris", kDebrisNameSize - 1);
    StoreLE32(bytes + kDebrisStaysOffset, 1);
    CreateObject(kKindDebris, &record, kCreateScenarioObject);
}

CWVisualObject* CWWall::MakeFogGhost() {
    return CreateFakeFor(*this, kKindFakeWall);
}

tagObjCreateData* CWWall::MakeCreateData() {
    auto* record = new (std::nothrow) tagWallCreateData();
    if (!record)
        return nullptr;
    CreateObjData(*record, tileX, tileY, GetClassId(), static_cast<std::int16_t>(shape), kingdom, 0);
    // The size covers the full wall record, not just its base, because TakeCreateRecord copies as
    // many bytes as it states. The caller owns the record and must free it; null means that no
    // memory was left.
    record->size = sizeof(tagWallCreateData);
    return record;
}

void CWWall::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!IsPreview()) {
        CWWallSegment::Draw(surface, viewX, viewY);
        return;
    }
    if (!surface)
        return;
    for (const TWallLineCell& cell : m_preview) {
        // The ranges repeat those of GetWallShapePicture and must change with them.
        CDefImage* image =
            cell.shape < 16 ? towerImage : (cell.shape >= 24 && cell.shape < 32 ? vertImage : horzImage);
        if (!image)
            continue;
        const tagDrawDef* def = image->GetDrawDef();
        // The hot spot is moved onto the cell's corner: cell 4 with hotX 10 and a view at 100 is
        // drawn at 128 - 10 - 100 = 18.
        image->Draw(surface, cell.x * 32 - (def ? def->hotX : 0) - viewX,
                    cell.y * 32 - (def ? def->hotY : 0) - viewY, -1, -1, 0, 0);
    }
}

void CWWall::SetPreviewLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool force) {
    const std::int32_t last = GetMapSize() > 0 ? GetMapSize() - 1 : 0;
    auto clamp = [last](std::int16_t v) { return Short(v < 0 ? 0 : (v > last ? last : v)); };
    x1 = clamp(x1);
    y1 = clamp(y1);
    x2 = clamp(x2);
    y2 = clamp(y2);
    // The ends are compared after clamping, so moving the pointer about beyond the map's edge
    // rebuilds nothing. `force` is for the alt key, which can change the bend while the ends stay
    // the same.
    if (!force && m_hasLine && x1 == m_lineX1 && y1 == m_lineY1 && x2 == m_lineX2 && y2 == m_lineY2)
        return;
    m_hasLine = true;
    m_lineX1 = x1;
    m_lineY1 = y1;
    m_lineX2 = x2;
    m_lineY2 = y2;
    // Invalidated twice: first for the cells of the old line, then for those of the new one.
    Invalidate(nullptr);
    m_preview = BuildWallLine(x1, y1, x2, y2, m_altHeld);
    Invalidate(nullptr);
}

std::vector<TWallLineRecord> CWWall::MakeLineRecords(const CWVisualObject* builder) {
    std::vector<TWallLineRecord> records;
    if (m_preview.empty())
        return records;
    // The line is handed over from the end nearer to the builder. For a line from (0, 0) to (5, 0)
    // and a builder at (9, 0), 81 is more than 16, so it is reversed. Squares are enough to
    // compare; a tie keeps the drawn order.
    bool reverse = false;
    if (builder) {
        std::int16_t bx;
        std::int16_t by;
        builder->GetPosition(bx, by);
        auto distance = [&](const TWallLineCell& c) {
            const std::int64_t dx = c.x - bx;
            const std::int64_t dy = c.y - by;
            return dx * dx + dy * dy;
        };
        reverse = distance(m_preview.front()) > distance(m_preview.back());
    }
    const std::uint8_t stone = GetClassId() == kKindWallStone ? 1 : 0;
    records.reserve(m_preview.size());
    for (std::size_t i = 0; i < m_preview.size(); ++i) {
        const TWallLineCell& cell = reverse ? m_preview[m_preview.size() - 1 - i] : m_preview[i];
        TWallLineRecord record;
        record.x = cell.x;
        record.y = cell.y;
        // A blocked cell stays in the list, marked as skipped, so the records still follow the
        // line cell by cell.
        record.shape = CanPlaceAt(cell.x, cell.y, 0) ? static_cast<std::uint8_t>(cell.shape) : kWallLineSkip;
        record.stone = stone;
        records.push_back(record);
    }
    return records;
}

// Only a preview handles placement; a piece on the map passes the event on. The result is 1 only
// when a line has been issued, and 0 when the preview has nothing to place.
std::uintptr_t CWWall::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (!IsPreview())
        return CWWallSegment::OnEvent(id, a, b);
    switch (id) {
    case kEventPlaceAtPixel: {
        std::int16_t x2;
        std::int16_t y2;
        std::int16_t x1;
        std::int16_t y1;
        // `a` is the line's end, where the preview itself is moved, and `b` its start. The alt key
        // is read before the line is built because it decides the bend.
        PointToCell(a, x2, y2);
        PointToCell(b, x1, y1);
        m_altHeld = GetViewServices().IsKeyDown(kKeyAlt);
        SetTilePosition(x2, y2, 0);
        SetPreviewLine(x1, y1, x2, y2, false);
        return 0;
    }
    case kEventKeyDown:
    case kEventKeyUp:
        if (a == kKeyAlt) {
            m_altHeld = id == kEventKeyDown;
            // Without a line yet there are no valid ends to rebuild from, so only the key state is
            // kept.
            if (m_hasLine)
                SetPreviewLine(m_lineX1, m_lineY1, m_lineX2, m_lineY2, true);
        }
        return 0;
    case kEventPlacementConfirmed: {
        const CWVisualObject* builder = nullptr;
        if (ObjList* selection = GetViewServices().GetSelectionList()) {
            ObjList::TNode* it = nullptr;
            builder = selection->First(it);
        }
        const std::vector<TWallLineRecord> records = MakeLineRecords(builder);
        if (records.empty())
            return 0;
        GetSessionServices().IssueWallLine(records.data(), records.size());
        return 1;
    }
    default:
        return CWWallSegment::OnEvent(id, a, b);
    }
}

std::uint32_t CWWall::Save(CSaveWriter& writer) const {
    if (CWWallSegment::Save(writer) != 0)
        return 1;
    WriteSaveU16(writer, shape);
    WriteSaveU32(writer, wallAux1);
    WriteSaveU32(writer, wallAux2);
    return 0;
}

std::uint32_t CWWall::Load(CSaveReader& reader) {
    if (CWWallSegment::Load(reader) != 0)
        return 1;
    const std::uint16_t savedShape = ReadSaveU16(reader);
    const std::uint32_t savedAux1 = ReadSaveU32(reader);
    const std::uint32_t savedAux2 = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    // Shapes run from 0 to 31; the unset mark is the one other value accepted. The members are
    // assigned after this test, so a refused record leaves them as they were.
    if (savedShape != kWallShapeUnset && savedShape >= 32)
        return 1;
    shape = savedShape;
    wallAux1 = savedAux1;
    wallAux2 = savedAux2;
    return 0;
}

// The material is set at construction because Init already uses it to choose the pictures.
CWWallStone::CWWallStone() {
    isStone = 1;
}

CWWallWood::CWWallWood() {
    isStone = 0;
}

// Makes a bare object without initialising it, and the caller owns it. Null stands both for a kind
// that is not listed here and for a lack of memory.
CWVisualObject* ConstructWallClass(std::uint16_t kind) {
    switch (kind) {
    case kKindWallStone:
        return new (std::nothrow) CWWallStone();
    case kKindWallWood:
        return new (std::nothrow) CWWallWood();
    case kKindGateWood:
        return new (std::nothrow) CWGateWood();
    case kKindGateStone:
        return new (std::nothrow) CWGateStone();
    case kKindFakeWall:
        return new (std::nothrow) CWFakewall();
    case kKindFakeGate:
        return new (std::nothrow) CWFakegate();
    default:
        return nullptr;
    }
}
