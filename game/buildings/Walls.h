// Walls and gates: one-cell wall pieces laid in lines, whose picture follows
// their neighbours (a tower at ends, corners and junctions, a straight run
// between two opposite neighbours), and gates, wall buildings of several
// cells with a passage that opens and closes by itself for the units near it.
// Wooden pieces and gates that touch form a group that is upgraded to stone
// together, paid for once by the piece that takes the order (the group's
// leader). CWWallSegment is the base of both.
#pragma once

#include "game/buildings/BuildingClasses.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/world/GameMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDefImage;
struct tagDrawDef;

constexpr std::uint16_t kKindWallStone = 61;
constexpr std::uint16_t kKindWallWood = 62;
constexpr std::uint16_t kKindGateWood = 67;
constexpr std::uint16_t kKindGateStone = 68;
constexpr std::uint16_t kKindFakeGate = 143;

// The flag of every wall segment, which the object-hash queries filter on.
constexpr std::uint32_t kObjWallSegment = 0x1000;

// Map cell bits: a wall piece on the cell; the ground-occupied bit, which
// marks the passage while the gate is built (and the cells units stand on);
// the closed gate's blocking strip.
constexpr std::uint32_t kCellWall = 0x100000;
constexpr std::uint32_t kCellPassageOpen = 0x1000000;
constexpr std::uint32_t kCellPassageClosed = kCellGateShut;

// Wall shapes: 0-15 towers (1 north, 2 east, 4 south, 8 west), runs.
constexpr std::uint16_t kWallShapeUnset = 0xFFFF;
constexpr std::uint16_t kWallShapeTower = 0;
constexpr std::uint16_t kWallShapeHorizontal = 16;
constexpr std::uint16_t kWallShapeVertical = 24;

// The placement preview holds at most this many cells.
constexpr std::size_t kWallPreviewCapacity = 1024;
// The shape of a wall-line record whose cell cannot be built on: the
// executor of the wall-line command skips it.
constexpr std::uint8_t kWallLineSkip = 0xFF;

// Key events of the placement preview.
constexpr std::uint32_t kEventKeyDown = 513;
constexpr std::uint32_t kEventKeyUp = 514;

// The gate's orders (program name table entries).
constexpr std::uint16_t kCmdGateOpen = 43;
constexpr std::uint16_t kCmdGateClose = 44;
constexpr std::uint16_t kCmdGateAutoOn = 89;
constexpr std::uint16_t kCmdGateAutoOff = 90;

// The gate's check for units, and its wing animation step.
constexpr std::uint16_t kMsgGateCheck = 16896;
constexpr std::uint32_t kGateCheckMs = 500;
constexpr std::uint32_t kGateWingStepMs = 100;
// A gate opened or closed by hand decides nothing by itself for 20 checks.
constexpr std::uint16_t kGateHoldChecks = 20;
// Wing positions: 0 open, 6 closed. Frames of the gate's picture: 7 broken,
// 8 standing.
constexpr std::uint8_t kGateWingsOpen = 0;
constexpr std::uint8_t kGateWingsClosed = 6;
constexpr std::int32_t kGateFrameBroken = 7;
constexpr std::int32_t kGateFrameStanding = 8;

// The wall pictures, each as a wood and a stone twin.
enum EWallPicture {
    kWallPicTower,
    kWallPicHorz,
    kWallPicVert,
    kWallPicHorzDest,
    kWallPicVertDest,
    kWallPicTowerDest,
    kWallPicBuild,
    kWallPicCount
};
// The draw definition of a wall picture ("walls_<wood|stone>_tower" ...)
// for wood (0) or stone; null when the definitions hold none. Looked up by
// name on each use, so that a definition table loaded again is never read
// through pointers into the old one.
tagDrawDef* GetWallDrawDef(EWallPicture picture, std::uint32_t stone);

// The join rule: the shape of a piece from which of its four neighbours are
// wall segments of its material. A horizontal run only between exactly an
// east and a west neighbour, a vertical run only between exactly a north
// and a south one, a tower otherwise.
std::uint16_t ComputeWallShape(bool north, bool east, bool south, bool west);
// The picture class of a shape: tower below 16, horizontal 16-23, vertical
// 24-31, horizontal from 32.
EWallPicture GetWallShapePicture(std::uint16_t shape);
// The frame of a damaged piece's "_dest" picture of `frames` frames:
// frames - health * frames / maximum - 1, kept within the picture; a
// maximum of 0 counts as whole (frame 0).
std::int32_t GetWallDamageFrame(std::uint16_t health, std::uint16_t maxHealth, std::int32_t frames);

// One cell of a wall line.
struct TWallLineCell {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t shape = kWallShapeTower;
    bool operator==(const TWallLineCell&) const = default;
};
// The cells of a wall dragged from (x1, y1) to (x2, y2): the start, the
// cells along the first axis (y first when the drag is taller than wide,
// else x; `alt` reverses that choice for a bent line), the corner, the cells
// along the second axis, the end. Runs inside the line are horizontal or
// vertical, ends and the corner towers. At most kWallPreviewCapacity cells:
// a longer line is cut there.
std::vector<TWallLineCell> BuildWallLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                                         bool alt);

// The rectangles of a gate at (x, y) (cells, edges included): the passage,
// the opening strip (where the open wings lie) and the blocking strip
// (0x40000000 while closed: walkers wait before it).
struct TGateRects {
    TShortRect passage;
    TShortRect opening;
    TShortRect blocking;
};
TGateRects GetGateRects(std::int16_t x, std::int16_t y, std::uint8_t orientation, bool stone);
// The picture base of an orientation: 1 -> 0, 0 -> 2, 3 -> 4, 2 -> 6, plus
// 1 for stone.
std::uint16_t GetGateBaseFrame(std::uint8_t orientation, bool stone);
// Draws the wings of a gate over its picture: the picture's frame
// `openFrame` (the frames 0-6 are the wing positions, 7 the broken gate and
// 8 the standing one) through `wings`, an image the caller owns and this
// opens or replaces as the picture needs. Nothing for a picture without
// that frame.
void DrawGateWings(CDC* surface, const CWVisualObject& gate, tagDrawDef* picture, std::uint8_t openFrame,
                   CDefImage*& wings, std::int32_t viewX, std::int32_t viewY);
// "g<s|w><n>_anim", "g<s|w><n>_build" or "g<s|w><n>_demol" with n the
// orientation (minus 2 from 4 up), into `out` of `size` bytes.
void FormatGateName(char* out, std::size_t size, bool stone, std::uint8_t orientation, const char* suffix);

// ---- The segment base ----

class CWWallSegment : public CWBuilding {
public:
    // Clears the three fields and sets the wall-segment flag.
    CWWallSegment();
    ~CWWallSegment() override;

    // How many wall segments exist (every wall piece and gate, wherever it
    // stands, previews included). While none does, no object carries the
    // wall-segment flag.
    static std::uint32_t CountExisting();

    // ---- Its own operations ----

    // Recomputes the look from the neighbours (walls); nothing in the base.
    virtual void UpdateShape();
    // Makes `leader` the group's leader and spreads it over the connected
    // living wooden pieces whose leader differs.
    virtual void SetGroupLeader(TObjectHandle leader);
    // A leader spreads its leadership again to pieces joined since.
    virtual void RefreshGroup();
    // The living wall segments of the same kingdom north, east, south and
    // west (null where none).
    virtual void GetNeighbours(CWWallSegment* neighbours[4]);
    // Every living neighbour recomputes its look (which spreads on while
    // looks change).
    void UpdateNeighbourShapes();

    // ---- The building's operations ----

    // 16384 while the running order is an upgrade refreshes the group first.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10014 answers 1; a piece with another leader lets the leader answer.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The building's record, then isStone (u32), visitMark (u32) and
    // groupLeader (u16).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // 47 (cancel): the leader cancels and ends the group, another piece
    // passes it to its leader. 46 (upgrade): the group's whole cost must be
    // in the treasury; the group's share beyond this piece's own cost is
    // spent, the building queues the upgrade and this piece leads the group.
    // Others: the building's.
    void UsePower(tagOrderDef* order) override;
    // The upgrade costs "to_wall_stone" of the kingdom for each wall piece
    // of the wooden group and ten times for each wooden gate; others the
    // building's.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // A piece with another leader shows the leader's orders.
    tagMenuDef* GetObjectMenuDef() override;
    // The upgrade spreads over the wooden pieces of the same leader, then
    // the group ends.
    void OnUpgradeDone() override;
    // The neighbours' looks follow the piece's end.
    void Done() override;

    // The living segment (not dying, flagged as a segment) that `object` is;
    // null otherwise.
    static CWWallSegment* AsLivingSegment(CWVisualObject* object);
    // The leader other than this piece, null when none or itself.
    CWWallSegment* GetOtherLeader() const;
    // Counts the connected living wooden group from this piece: each wall
    // piece 1, each wooden gate 10.
    std::uint32_t CountUpgradeGroup();

    std::uint32_t isStone = 0;
    std::uint32_t visitMark = 0;
    TObjectHandle groupLeader = 0;

protected:
    // Upgrades this piece (the class's part) and answers whether it took
    // the new definition.
    virtual bool UpgradeSelf();
    // The segment at a cell (same kingdom, living), null when none.
    CWWallSegment* SegmentAt(std::int32_t x, std::int32_t y) const;

private:
    std::uint32_t CountFrom();
};

// ---- Wall pieces ----

class CWWall : public CWWallSegment {
public:
    CWWall();
    ~CWWall() override;

    // The building's Init; a placement preview opens its three images and
    // its cell list.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // The preview: 257 follows the cursor (a: the cursor's pixel point, b:
    // the drag start's pixel point, x in the low half, y in the high half),
    // 513/514 with key 18 rebuild it for Alt, 274 sends the wall-line
    // command. Other objects: the building's.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The segment's record, then shape (u16), wallAux1 (u32), wallAux2
    // (u32). A shape that no piece takes is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // A 58-byte wall record: cell, class, shape and kingdom.
    tagObjCreateData* MakeCreateData() override;
    // The preview draws its cells; a piece the building's drawing.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // The wall bit on the cell besides the building's marks.
    void Occupy() override;
    void Vacate() override;
    void OnBuilt() override;
    // "walls_wood_build" or "walls_stone_build".
    void SetConstructionPicture() override;
    // A 1 x 1 debris that stays: "walls_stone_debris" or "walls_wood_debris".
    void LeaveDebris() override;
    // A kind-140 fake that remembers whether the piece is a tower.
    CWVisualObject* MakeFogGhost() override;
    // The building's fire, then the damage picture.
    void UpdateFire() override;

    void UpdateShape() override;
    // The plain picture of the shape for a whole piece, the "_dest" picture
    // at the damage frame for a damaged one.
    void ApplyDamagePicture();
    // The shape the neighbours give (the join rule over living segments of
    // the same material, within the map).
    std::uint16_t ComputeShape();

    // The preview's line from the drag start to the cursor cell (both kept
    // within the map); rebuilt only when either changed unless `force`.
    void SetPreviewLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool force);
    // The wall-line records of the preview, in the order they are sent:
    // reversed when the first cell is farther from `builder` than the last
    // (no builder: as laid). A cell that cannot be built on gets the skip
    // shape.
    std::vector<TWallLineRecord> MakeLineRecords(const CWVisualObject* builder);
    const std::vector<TWallLineCell>& GetPreviewCells() const { return m_preview; }

    std::uint16_t shape = kWallShapeUnset;
    std::uint32_t wallAux1 = 0;
    CDefImage* towerImage = nullptr;
    CDefImage* horzImage = nullptr;
    CDefImage* vertImage = nullptr;
    std::uint32_t wallAux2 = 0;

protected:
    bool UpgradeSelf() override;

private:
    void FreePreviewImages();
    bool IsPreview() const;

    std::vector<TWallLineCell> m_preview;
    bool m_hasLine = false;
    std::int16_t m_lineX1 = 0;
    std::int16_t m_lineY1 = 0;
    std::int16_t m_lineX2 = 0;
    std::int16_t m_lineY2 = 0;
    bool m_altHeld = false;
};

// Kind 61.
class CWWallStone : public CWWall {
public:
    CWWallStone();
};

// Kind 62.
class CWWallWood : public CWWall {
public:
    CWWallWood();
};

// ---- Gates ----

class CWGateWood : public CWWallSegment {
public:
    CWGateWood();
    ~CWGateWood() override;

    // ---- Its own operations ----

    // No object other than the gate stands in the passage.
    virtual bool PassageEmpty();
    // The wings may open: the gate is built and shut.
    virtual bool PassageFree();
    virtual void SetAutoOpen(std::uint32_t on);

    // ---- The building's operations ----

    // Orientation and open state from the record (a gate placed for
    // display, record flag 0x4, stands open with its finished pictures), the
    // footprint of the picture, the building's Init; a gate on the map
    // removes the wall pieces under it and marks its passage while it is
    // built. An orientation above 3 is refused.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // The building, then the wings of a finished gate that is not broken.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // 16896 the check for units; 16384 with the wing command steps the
    // wings. Others the segment's.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // While placed: Alt (18) and Ctrl (17) turn the gate and the ghost is
    // placed again. Others the building's.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The segment's record, then orientation (u8), isVertical (u32),
    // openFrame (u8), isOpen (u32), isBroken (u32), autoOpen (u32),
    // clearToClose (u32), holdTimer (u16), baseFrame (u16).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // A 58-byte gate record with the orientation and a closed open byte.
    tagObjCreateData* MakeCreateData() override;
    // 43 open, 44 close (each holds the gate for 10 seconds), 89 and 90
    // automatic opening on and off. Others the segment's.
    void UsePower(tagOrderDef* order) override;
    // The footprint's marks without the passage, which SetOpen manages.
    void Occupy() override;
    void Vacate() override;
    void OnBuilt() override;
    void SetConstructionPicture() override;
    void LeaveDebris() override;
    CWVisualObject* MakeFogGhost() override;
    // The building's fire, then breaking below a third of the health and
    // mending at a third or more.
    void UpdateFire() override;
    std::uint32_t Heal(std::uint16_t amount) override;
    // The wing command (26) sets its start position and plays the sound of
    // a change of direction; others the segment's.
    std::int32_t ExecuteStep() override;
    // North and south of the footprint, and east and west of a gate that is
    // not vertical.
    void GetNeighbours(CWWallSegment* neighbours[4]) override;

    // Opens or closes the passage. Closing with force pushes units out of
    // it and removes other objects (bridges excepted).
    void SetOpen(std::uint32_t open, bool force);
    // The units near the gate that make it open or keep it open.
    bool CountsUnits();
    // The check of message 16896; answers the next delay.
    std::uint32_t CheckPassage();
    // The name of the orders-panel icon for the gate's state.
    const char* GetOrdersIconName() const;
    TGateRects GetRects() const;

    std::uint8_t orientation = 0;
    std::uint32_t isVertical = 0;
    std::uint8_t openFrame = 0;
    std::uint32_t isOpen = 0;
    std::uint32_t isBroken = 0;
    std::uint32_t autoOpen = 1;
    std::uint32_t clearToClose = 1;
    std::uint16_t holdTimer = 0;
    std::uint16_t baseFrame = 0;

protected:
    bool UpgradeSelf() override;

private:
    void ShowPictures(bool finished, bool keepFrame);
    void RunWings(bool open);
    std::uint32_t StepWings(TCmdThread* thread);
    void SetOrientation(std::uint8_t value);
    bool UpgradeRunning() const;
    void MarkPassage(std::uint32_t bits, bool on);
    // Breaks below a third of the health, mends at a third or more.
    void CheckBroken();

    std::int8_t m_wingStep = 0;
    CDefImage* m_wings = nullptr;
};

// Kind 68.
class CWGateStone : public CWGateWood {
public:
    CWGateStone();
};

// ---- Fog pictures ----

// Kind 140: a wall piece seen in the fog, which remembers whether it was a
// tower.
class CWFakewall : public CWFakeObject {
public:
    // The fake's record, then isTower (u32, 0 or 1).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint32_t isTower = 0;

protected:
    bool CopyFrom(CWVisualObject& source) override;
};

// Kind 143: a gate seen in the fog, with its wings as they were.
class CWFakegate : public CWFakeObject {
public:
    ~CWFakegate() override;
    void Done() override;
    // The fake's picture, then the wings as the gate drew them.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // The fake's record, then the picture (u32 id of an image chunk), frame
    // (u32), openFrame (u8), isBroken (u32), orientation (u8), baseFrame
    // (u16) and isOpen (u32).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint32_t frame = 0;
    std::uint8_t openFrame = 0;
    std::uint32_t isBroken = 0;
    std::uint8_t orientation = 0;
    std::uint16_t baseFrame = 0;
    std::uint32_t isOpen = 0;

protected:
    bool CopyFrom(CWVisualObject& source) override;

private:
    CDefImage* m_wings = nullptr;
};

// The wall and gate object of a kind (61, 62, 67, 68, 140, 143); null for
// other kinds or when memory is short.
CWVisualObject* ConstructWallClass(std::uint16_t kind);
