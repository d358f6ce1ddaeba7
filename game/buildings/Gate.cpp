// Gates: wall buildings with a passage. A finished gate looks every 500 ms
// for units around its passage and opens or closes by itself; orders open
// or close it by hand (then it decides nothing for 10 seconds) and switch
// the automatic opening. Its wings swing through a one-command program. A
// gate below a third of its health breaks and stays shut until mended.
#include "game/buildings/Walls.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"

#include <cstdio>
#include <new>

namespace {

// The record flag of an object placed for display (not on the map).
constexpr std::uint32_t kRecordForDisplay = 0x4;
constexpr std::uint16_t kCmdToggleOpen = 26;
// Cells added on each side of the passage when looking for units: a passage of 3 by 3 cells gives
// a search area of 11 by 11.
constexpr std::int16_t kGateSearchMargin = 4;
constexpr std::int16_t kPushOutRadius = 6;
constexpr std::uint32_t kBrokenPercent = 33;
constexpr std::int16_t kVerticalGateHeight = 100;
constexpr std::int16_t kGateOneHeight = 99;
constexpr char kGateStoneName[] = "gate_stone";
constexpr char kOpenSound[] = "gate\\gate open.wav";
constexpr char kCloseSound[] = "gate\\gate close.wav";
constexpr std::uint32_t kGateSoundPriority = 2;

// Coordinates are added as int and narrowed here, since a braced TShortRect would refuse the
// narrowing without the casts.
TShortRect Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return TShortRect{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t),
                      static_cast<std::int16_t>(r), static_cast<std::int16_t>(b)};
}

// Objects that are dying, inside another or off the map do not count for the gate, even if a list
// still holds them.
bool OnMap(const CWVisualObject& object) {
    return !(object.GetFlags() & (kObjDying | kObjInside | kObjNotOnMap)) && !object.IsBeingDestroyed();
}

// Both edges belong to a rectangle, so sharing one column or row is enough: tiles 4 to 5 meet a
// rectangle of 2 to 4.
bool InRect(const CWVisualObject& object, const TShortRect& rect) {
    TShortRect own;
    object.GetTileRect(own);
    return own.left <= rect.right && rect.left <= own.right && own.top <= rect.bottom &&
           rect.top <= own.bottom;
}

// The objects of the rectangle that pass the flag filter, by the cell walk
// for small rectangles and the blocks for larger ones.
ObjList* CollectInRect(const TShortRect& rect, std::uint32_t flags) {
    // Edges are inclusive, hence the + 1: columns 2 to 4 are three cells. The list returned
    // belongs to the caller, who must delete it and must expect null.
    const std::int32_t cells = (rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
    if (cells < kBlockWalkCells)
        return CollectObjectsInRectByCells(rect, FilterFlagsAny, flags, 0);
    return CollectObjectsInRect(rect, FilterFlagsAny, flags, 0, kAllBlocks);
}

} // namespace

// ---- The rules ----

TGateRects GetGateRects(std::int16_t x, std::int16_t y, std::uint8_t orientation, bool stone) {
    // In each set the first rectangle is exactly the other two together. At x 10, y 20 and
    // orientation 0 it covers columns 12 to 14 and rows 20 to 22; the second takes row 20 and the
    // third rows 21 and 22.
    switch (orientation & 3) {
    case 0:
        return TGateRects{Rect(x + 2, y, x + 4, y + 2), Rect(x + 2, y, x + 4, y),
                          Rect(x + 2, y + 1, x + 4, y + 2)};
    case 1:
        // The one orientation whose size depends on the material: stone is three rows deep, wood
        // two. An upgrade therefore changes the cells that carry marks.
        if (stone)
            return TGateRects{Rect(x + 2, y - 2, x + 4, y), Rect(x + 2, y, x + 4, y),
                              Rect(x + 2, y - 2, x + 4, y - 1)};
        return TGateRects{Rect(x + 2, y - 1, x + 4, y), Rect(x + 2, y, x + 4, y),
                          Rect(x + 2, y - 1, x + 4, y - 1)};
    case 2:
        return TGateRects{Rect(x - 2, y + 1, x, y + 3), Rect(x, y + 1, x, y + 3),
                          Rect(x - 2, y + 1, x - 1, y + 3)};
    default:
        return TGateRects{Rect(x, y + 1, x + 2, y + 3), Rect(x, y + 1, x, y + 3),
                          Rect(x + 1, y + 1, x + 2, y + 3)};
    }
}

std::uint16_t GetGateBaseFrame(std::uint8_t orientation, bool stone) {
    // Wood takes the even number and stone the odd one after it: orientation 2 gives 6 in wood and
    // 7 in stone. Results stay within 0 to 7, the range Load accepts, and UpgradeSelf relies on
    // the step of one.
    static constexpr std::uint16_t kBase[4] = {2, 0, 6, 4};
    return static_cast<std::uint16_t>(kBase[orientation & 3] + (stone ? 1 : 0));
}

void FormatGateName(char* out, std::size_t size, bool stone, std::uint8_t orientation, const char* suffix) {
    // Values from 4 up are moved down by two, so 5 gives the number 3. With orientation 2, stone
    // and the suffix "_anim" the name is "gs2_anim"; a name too long for the buffer is cut off.
    const int number = orientation >= 4 ? orientation - 2 : orientation;
    std::snprintf(out, size, "g%c%d%s", stone ? 's' : 'w', number, suffix);
}

void DrawGateWings(CDC* surface, const CWVisualObject& gate, tagDrawDef* picture, std::uint8_t openFrame,
                   CDefImage*& wings, std::int32_t viewX, std::int32_t viewY) {
    // The wing frame is a column of the picture, so a picture with too few columns draws no wings.
    if (!surface || !picture || openFrame >= picture->cols)
        return;
    // The wing image is kept between draws in the caller's pointer and is made anew when the gate
    // shows another picture, as after an upgrade or a turn. If it cannot be opened the pointer
    // stays null and the next draw tries again.
    if (!wings || wings->GetDrawDef() != picture) {
        delete wings;
        wings = CWVisualObject::OpenDrawState(picture);
        if (!wings)
            return;
        wings->SetDrawMode(IMAGE_MODE_NORMAL, 0, gate.GetKingdomColourIndex());
    } else if (wings->GetModeIndex() != gate.GetKingdomColourIndex()) {
        // The gate changed hands since its wings were made.
        wings->SetDrawMode(IMAGE_MODE_NORMAL, 0, gate.GetKingdomColourIndex());
    }
    wings->SetFrame(openFrame, 0);
    // The picture's hot spot sits on the gate's pixel position: with pixelX 320, hotX 16 and viewX
    // 100 the wings start at screen column 204.
    wings->Draw(surface, gate.pixelX - picture->hotX - viewX, gate.pixelY - picture->hotY - viewY, -1, -1, 0,
                0);
}

// ---- The gate ----

CWGateWood::CWGateWood() {
    isStone = 0;
    autoOpen = 1;
    clearToClose = 1;
}

CWGateWood::~CWGateWood() {
    delete m_wings;
    m_wings = nullptr;
}

// Releases the wings ahead of the destructor. The pointer is set to null, so the destructor's own
// delete then does nothing.
void CWGateWood::Done() {
    delete m_wings;
    m_wings = nullptr;
    CWWallSegment::Done();
}

void CWGateWood::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWWallSegment::Draw(surface, viewX, viewY);
    // The wings go on top of the wall picture, and just for a finished, unbroken gate on the map;
    // a building site or a broken gate shows the base picture alone.
    if (!surface || (m_flags & kObjNotOnMap) || !IsBuilt() || isBroken)
        return;
    DrawGateWings(surface, *this, drawState ? drawState->GetDrawDef() : nullptr, openFrame, m_wings, viewX,
                  viewY);
}

CWGateStone::CWGateStone() {
    // The methods here ask this flag and not the class for the material, which lets UpgradeSelf
    // turn a wooden gate to stone in place.
    isStone = 1;
}

// Worked out anew from position, orientation and material on each call. Marks on the map must be
// cleared before any of these change, or the old cells can no longer be found.
TGateRects CWGateWood::GetRects() const {
    return GetGateRects(tileX, tileY, orientation, isStone != 0);
}

// Sets everything that follows from the orientation: the vertical flag for 2 and 3, the base
// frame, and the size in cells from the finished picture. If that picture is missing, the former
// size and picture stay.
void CWGateWood::SetOrientation(std::uint8_t value) {
    orientation = static_cast<std::uint8_t>(value & 3);
    isVertical = orientation > 1 ? 1 : 0;
    baseFrame = GetGateBaseFrame(orientation, isStone != 0);
    char name[32];
    FormatGateName(name, sizeof name, isStone != 0, orientation, "_anim");
    if (tagDrawDef* picture = FindDrawDef(name)) {
        // A picture without a size still gives the gate one cell, so width and length are at least
        // 1 after this.
        width = picture->objWidth > 0 ? picture->objWidth : 1;
        length = picture->objHeight > 0 ? picture->objHeight : 1;
        drawDef = picture;
    }
}

// Picks the finished or the building-site picture for the present orientation and material. A
// missing picture leaves the display unchanged.
void CWGateWood::ShowPictures(bool finished, bool keepFrame) {
    char name[32];
    FormatGateName(name, sizeof name, isStone != 0, orientation, finished ? "_anim" : "_build");
    tagDrawDef* picture = FindDrawDef(name);
    if (!picture)
        return;
    // Read before SetDrawDef replaces the picture. The column is put back just when asked for and
    // when the new picture has that many columns.
    const std::int32_t column = drawState ? drawState->GetFrameColumn() : 0;
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
    if (keepFrame && column < picture->cols)
        SetFrame(column, 0);
}

void CWGateWood::SetConstructionPicture() {
    ShowPictures(false, false);
    SetOverlayImage(nullptr);
}

// Returns 0 on success and non-zero on failure. A gate on the map also clears the wall pieces
// beneath it, marks its passage and has the neighbouring walls reshaped; one flagged as off the
// map stops before that.
std::uint32_t CWGateWood::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    // A gate placed for display (the placement ghost) stands open and
    // finished.
    const bool display = (createData->flags & kRecordForDisplay) != 0;
    std::uint8_t wanted = orientation;
    if (display) {
        isOpen = 1;
        openFrame = kGateWingsClosed;
    } else {
        // The size tells whether the record has the gate's own fields. A shorter, plain record
        // must not be read as a gate record, and leaves orientation and open state as they were.
        if (createData->size >= sizeof(tagGateCreateData)) {
            const auto* record = static_cast<const tagGateCreateData*>(createData);
            // Only the four orientations exist.
            if (record->direction > 3)
                return 1;
            wanted = record->direction;
            isOpen = record->open ? 1 : 0;
        }
        openFrame = isOpen ? kGateWingsClosed : kGateWingsOpen;
    }
    // Comes before the base Init, so the size, picture and base frame of the wanted orientation
    // are already set when the base places the gate.
    SetOrientation(wanted);
    const std::uint32_t result = CWWallSegment::Init(createData);
    if (result != 0)
        return result;
    if (display)
        ShowPictures(true, false);
    if (m_flags & kObjNotOnMap)
        return 0;
    if (!display) {
        // The gate takes the place of the wall pieces under it.
        TShortRect rect;
        GetTileRect(rect);
        if (ObjList* under = CollectInRect(rect, kObjWallSegment)) {
            // Handles are collected first and objects destroyed afterwards: the list is gone by
            // then, and an object that vanished in the meantime is found as null and skipped.
            std::vector<TObjectHandle> doomed;
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* object = under->First(it); object; object = under->Next(it))
                if (object != this && AsLivingSegment(object))
                    doomed.push_back(object->GetHandle());
            delete under;
            CAiServices& ai = GetAiServices();
            for (TObjectHandle handle : doomed) {
                CWVisualObject* object = GetObjectByHandle(handle);
                if (!object)
                    continue;
                // The AI hears of the removal while the building still exists, so this has to stay
                // ahead of DestroyObject.
                if (ai.HasAiManager())
                    if (CWBuilding* building = AsBuilding(object))
                        ai.OnBuildingEvent(*building, kAiEventBuildingRemoved);
                DestroyObject(object, 0);
            }
        }
    }
    // Marks the whole passage as a building site. Occupy clears this once the gate is built.
    MarkPassage(kCellPassageOpen, true);
    UpdateNeighbourShapes();
    return 0;
}

// Sets or clears the given bits over the whole passage and leaves the other bits of each cell
// alone. The passage is the one of the present orientation and material.
void CWGateWood::MarkPassage(std::uint32_t bits, bool on) {
    const TShortRect passage = GetRects().passage;
    ForEachMapCellIn(passage.left, passage.top, passage.right, passage.bottom,
                     [&](std::int32_t, std::int32_t, TMapCell& cell) {
                         if (on)
                             cell.word |= bits;
                         else
                             cell.word &= ~bits;
                     });
}

void CWGateWood::Occupy() {
    CWBuilding::Occupy();
    if (m_flags & (kObjNotOnMap | kObjInside))
        return;
    // The passage is the gate's own business: while it is built it stays
    // marked as a whole; once built only a closed gate marks its blocking
    // strip (an open passage is free to walk, see SetOpen).
    if (IsBuilt()) {
        // Both marks are wiped before the closed one is set, so a mark from the building time or
        // an earlier state cannot remain.
        MarkPassage(kCellPassageOpen | kCellPassageClosed, false);
        if (!isOpen) {
            const TShortRect blocking = GetRects().blocking;
            ForEachMapCellIn(
                blocking.left, blocking.top, blocking.right, blocking.bottom,
                [&](std::int32_t, std::int32_t, TMapCell& cell) { cell.word |= kCellPassageClosed; });
        }
    }
}

void CWGateWood::Vacate() {
    // The same flags as in Occupy: a gate off the map or inside something put down no marks, and
    // clearing them could wipe those of another gate.
    if (!(m_flags & (kObjNotOnMap | kObjInside)))
        MarkPassage(kCellPassageOpen | kCellPassageClosed, false);
    CWBuilding::Vacate();
}

void CWGateWood::OnBuilt() {
    // The wings jump to the frame that matches the open state, with no swing.
    openFrame = isOpen ? kGateWingsOpen : kGateWingsClosed;
    if (isVertical)
        height = kVerticalGateHeight;
    else if (orientation == 1)
        height = kGateOneHeight;
    CWBuilding::OnBuilt();
    if (m_flags & kObjNotOnMap)
        return;
    // The ground is given up and taken again around the change of picture. Occupy then marks the
    // passage by the rules of a finished gate in place of those of a building site.
    Vacate();
    ShowPictures(true, false);
    Occupy();
    if (drawDef && drawDef->cols > kGateFrameStanding)
        SetFrame(kGateFrameStanding, 0);
    // The force flag matters for a gate that starts closed: whatever stands in the passage is
    // moved out or removed before the marks go down.
    SetOpen(isOpen, true);
    Invalidate(nullptr);
    if (CThreadManager* manager = GetThreadManager()) {
        // A check still waiting is cancelled first. Two of them running side by side would count
        // holdTimer down twice as fast.
        manager->CancelMessage(this, kMsgGateCheck);
        manager->PostMessage(this, kGateCheckMs, kMsgGateCheck, 0, 0);
    }
    Hide();
    Show();
    UpdateNeighbourShapes();
}

// Sets the open state and the passage marks at once; the swing of the wings is RunWings' part.
// Closing with force first clears the passage: units are sent out, bridges stay, and other
// buildings are destroyed. Without force the passage's occupants are left alone.
void CWGateWood::SetOpen(std::uint32_t open, bool force) {
    const TGateRects rects = GetRects();
    if (!open && force && !(m_flags & kObjNotOnMap)) {
        if (ObjList* inside = CollectInRect(rects.passage, kObjUnit | kObjBuilding)) {
            // Handles again, since moving one object or destroying a building may affect the next.
            // Each is looked up and tested once more before it is touched.
            std::vector<TObjectHandle> found;
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* object = inside->First(it); object; object = inside->Next(it))
                if (object != this && OnMap(*object) && InRect(*object, rects.passage))
                    found.push_back(object->GetHandle());
            delete inside;
            CAiServices& ai = GetAiServices();
            for (TObjectHandle handle : found) {
                CWVisualObject* object = GetObjectByHandle(handle);
                if (!object || !OnMap(*object))
                    continue;
                if (object->GetFlags() & kObjUnit) {
                    // The search starts from the unit's own cell and puts the free cell found into
                    // x and y. If there is none within the radius, the unit gets no order and
                    // stays.
                    std::int16_t x = object->tileX;
                    std::int16_t y = object->tileY;
                    if (FindFreeCell(rects.passage, object->layer, kPushOutRadius, x, y, 0, 0, kAnyDropKey))
                        object->SetProgram(MakeMoveProgram(x, y, 0, 0, 0), kProgramPriorityDefault);
                    continue;
                }
                if (object->GetClassId() == kClassBridge)
                    continue;
                if (ai.HasAiManager())
                    if (CWBuilding* building = AsBuilding(object))
                        ai.OnBuildingEvent(*building, kAiEventBuildingRemoved);
                DestroyObject(object, 0);
            }
        }
    }
    // Stored before the map test, so a gate off the map keeps its state too but marks no cells.
    isOpen = open ? 1 : 0;
    if (m_flags & kObjNotOnMap)
        return;
    // The strips carry only the state's marks; a passage cell left blocked
    // by the footprint would shut an open gate. The opening strip is not
    // marked with the ground-occupied bit while open: it spans the whole
    // width of the passage, so an open gate would let nobody through.
    ForEachMapCellIn(rects.blocking.left, rects.blocking.top, rects.blocking.right, rects.blocking.bottom,
                     [&](std::int32_t, std::int32_t, TMapCell& cell) {
                         cell.word &= ~kCellPassageOpen;
                         if (open)
                             cell.word &= ~kCellPassageClosed;
                         else
                             cell.word |= kCellPassageClosed;
                     });
    // The rest of the passage carries neither mark in both states; a closed gate blocks by its
    // strip alone.
    ForEachMapCellIn(rects.opening.left, rects.opening.top, rects.opening.right, rects.opening.bottom,
                     [&](std::int32_t, std::int32_t, TMapCell& cell) {
                         cell.word &= ~(kCellPassageClosed | kCellPassageOpen);
                     });
}

// Tells whether a gate may be closed by hand: any unit or other building on the map that touches
// the passage says no. The gate itself is skipped, as its own footprint may lie there.
bool CWGateWood::PassageEmpty() {
    const TShortRect passage = GetRects().passage;
    ObjList* inside = CollectInRect(passage, kObjUnit | kObjBuilding);
    if (!inside)
        return true;
    bool empty = true;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = inside->First(it); object && empty; object = inside->Next(it))
        if (object != this && OnMap(*object) && InRect(*object, passage))
            empty = false;
    delete inside;
    return empty;
}

bool CWGateWood::PassageFree() {
    // The wings may swing open once the gate is built (its passage no longer
    // marked as a building site) and while it is shut. Units standing in the
    // passage carry the ground-occupied bit too, but they do not hold the
    // wings: the unit waiting on the near side would keep its gate shut.
    return IsBuilt() && !isOpen;
}

void CWGateWood::SetAutoOpen(std::uint32_t on) {
    autoOpen = on ? 1 : 0;
    // Switching off clears the flag, but switching on does not raise a cleared one; it waits for
    // the next deciding CheckPassage to look at the units.
    if (clearToClose)
        clearToClose = autoOpen;
}

bool CWGateWood::CountsUnits() {
    const TGateRects rects = GetRects();
    // The passage widened on all four sides: columns 12 to 14 become 8 to 18.
    const TShortRect area{static_cast<std::int16_t>(rects.passage.left - kGateSearchMargin),
                          static_cast<std::int16_t>(rects.passage.top - kGateSearchMargin),
                          static_cast<std::int16_t>(rects.passage.right + kGateSearchMargin),
                          static_cast<std::int16_t>(rects.passage.bottom + kGateSearchMargin)};
    ObjList* near = CollectInRect(area, kObjUnit);
    if (!near)
        return false;
    bool counted = false;
    ObjList::TNode* it = nullptr;
    // Stops at the first unit that counts, since the answer is just yes or no.
    for (CWVisualObject* unit = near->First(it); unit && !counted; unit = near->Next(it)) {
        if (!OnMap(*unit) || !InRect(*unit, area))
            continue;
        // Kept as the gate has always decided: a unit of a kingdom without
        // the ally bit towards the gate's kingdom opens it, an allied one
        // only holds an open gate while it stands in the passage.
        if (!TestDiplomacy(unit->kingdom, kingdom, kDiploAlly) || (isOpen && InRect(*unit, rects.passage)))
            counted = true;
    }
    delete near;
    return counted;
}

// True while the gate's current command is an upgrade or a technology. CheckPassage then leaves
// the gate alone, and the orders icon turns into the stop sign.
bool CWGateWood::UpgradeRunning() const {
    return program && currentCmd && (currentCmd->Id() == kCmdUpgrade || currentCmd->Id() == kCmdTechnology);
}

// The regular look at the surroundings. It opens a shut gate when a unit counts and closes an open
// one when none does; the return value is the time in milliseconds to the next check.
std::uint32_t CWGateWood::CheckPassage() {
    // Counted down before the tests below, so the hold runs out even while the gate is broken or
    // its automatic opening is off. A hold of 3 skips two checks and decides on the third.
    if (holdTimer > 0)
        --holdTimer;
    if (isBroken || !autoOpen || holdTimer != 0 || UpgradeRunning() || !IsBuilt())
        return kGateCheckMs;
    // The next check takes this 1 back to 0 before testing it, so it delays nothing; just the
    // larger hold from an order does.
    holdTimer = 1;
    const bool counted = CountsUnits();
    clearToClose = counted ? 0 : 1;
    if (isOpen && !counted) {
        // Looks for a unit of any kingdom in the passage itself, because the forced SetOpen below
        // would push it out.
        bool unitInside = false;
        const TShortRect passage = GetRects().passage;
        if (ObjList* inside = CollectInRect(passage, kObjUnit)) {
            ObjList::TNode* it = nullptr;
            for (CWVisualObject* unit = inside->First(it); unit && !unitInside; unit = inside->Next(it))
                unitInside = OnMap(*unit) && InRect(*unit, passage);
            delete inside;
        }
        if (!unitInside) {
            // The wings start to swing and the marks change in the same call, so units find the
            // passage blocked or free before the wings have come to rest.
            RunWings(false);
            SetOpen(0, true);
            OnStateChanged(1);
        }
    } else if (!isOpen && counted && PassageFree()) {
        RunWings(true);
        SetOpen(1, true);
        OnStateChanged(1);
    }
    return kGateCheckMs;
}

// Builds a program of one command that carries the swing as numbers: A is the first frame, B the
// end and C the step. ExecuteStep starts it and StepWings moves it on.
void CWGateWood::RunWings(bool open) {
    TProgram* wings = NewProgram(kProgEmpty, 1);
    TProgramCmd* cmd = SetProgramCmd(wings, 1, kCmdToggleOpen, 0, 0, 1, 1);
    // Start, end and step (a signed byte): the wings swing from closed (6)
    // to open (0), or back.
    cmd->SetA(open ? 6 : 0);
    // The end is one step past the last frame: 7 after 6 when closing, and 255 when opening, which
    // is 0 minus 1 in a byte.
    cmd->SetB(open ? 255 : 7);
    cmd->SetC(open ? 255 : 1);
    SetProgram(wings, kProgramPriorityDefault);
}

std::int32_t CWGateWood::ExecuteStep() {
    if (!currentCmd || currentCmd->Id() != kCmdToggleOpen)
        return CWWallSegment::ExecuteStep();
    // Read as a signed byte, so 255 becomes -1 and the sign tells opening from closing.
    const auto step = static_cast<std::int8_t>(currentCmd->C() & 0xFF);
    // The sound plays when the direction differs from that of the last swing, so starting the same
    // swing again is silent.
    if (step != m_wingStep)
        PlayObjectSound(nullptr, step > 0 ? kCloseSound : kOpenSound, kGateSoundPriority, m_handle, 1, 0);
    m_wingStep = step;
    openFrame = static_cast<std::uint8_t>(currentCmd->A());
    Invalidate(nullptr);
    return 0;
}

std::uint32_t CWGateWood::StepWings(TCmdThread*) {
    const auto step = static_cast<std::uint8_t>(currentCmd->C() & 0xFF);
    const auto end = static_cast<std::uint8_t>(currentCmd->B() & 0xFF);
    // Byte arithmetic lets 255 count as minus one: opening goes 6, 5 and so on to 0, then reaches
    // the end value 255. Closing goes from 0 up to 6 and then meets 7.
    openFrame = static_cast<std::uint8_t>(openFrame + step);
    Invalidate(nullptr);
    // A step of 0 could never reach the end, so it finishes at once and does not repeat forever.
    if (openFrame != end && step != 0)
        return kGateWingStepMs;
    // Takes back the step that ran past the last frame, leaving 0 or 6, before the program goes
    // on.
    openFrame = static_cast<std::uint8_t>(openFrame - step);
    return RunProgram(1);
}

std::uint32_t CWGateWood::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    if (thread->MessageID == kMsgGateCheck)
        return CheckPassage();
    // StepWings reads currentCmd without a test of its own, so the checks here must stay in front
    // of it.
    if (thread->MessageID == kMsgProgramStep && program && currentCmd && currentCmd->Id() == kCmdToggleOpen)
        return StepWings(thread);
    return CWWallSegment::OnMessage(thread);
}

// Turns the placement ghost while keys are held: Alt sets the low bit of the orientation, Control
// the second one, and letting go clears it. Orientation 1 becomes 3 when Control goes down and 1
// again when it comes up.
std::uintptr_t CWGateWood::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if ((id == kEventKeyDown || id == kEventKeyUp) && (a == kKeyAlt || a == kKeyControl) &&
        (m_flags & kObjNotOnMap)) {
        std::uint8_t wanted = orientation;
        if (a == kKeyAlt) {
            const bool alt = id == kEventKeyDown;
            wanted = orientation < 2 ? (alt ? 1 : 0) : (alt ? 3 : 2);
        } else {
            wanted = id == kEventKeyDown ? static_cast<std::uint8_t>(orientation | 2)
                                         : static_cast<std::uint8_t>(orientation & 1);
        }
        // A repeated key press changes nothing, so there is no turn and no redraw.
        if (wanted == orientation)
            return 0;
        // The centre is taken before the turn changes width and length. Half a cell is 16 pixels:
        // at pixelX 320 a ghost 4 cells wide has its centre at 384, and the turned one is placed
        // at that same point.
        const auto centreX = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(pixelX + width * 16));
        const auto centreY = static_cast<std::uintptr_t>(static_cast<std::uint16_t>(pixelY + length * 16));
        // This redraws the area of the old shape, and the call after the placing that of the new
        // one.
        Invalidate(nullptr);
        SetOrientation(wanted);
        ShowPictures(true, false);
        CWWallSegment::OnEvent(kEventPlaceAtPixel, centreX, centreY);
        Invalidate(nullptr);
        return 0;
    }
    return CWWallSegment::OnEvent(id, a, b);
}

// Carries out the gate's four orders and passes others on. Opening and closing by hand are refused
// on a broken gate and start the hold that keeps CheckPassage from reversing them at once.
void CWGateWood::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    switch (FindProgramName(order->action)) {
    case kCmdGateOpen:
        if (!isOpen && !isBroken && PassageFree()) {
            RunWings(true);
            SetOpen(1, true);
            holdTimer = kGateHoldChecks;
        }
        return;
    case kCmdGateClose:
        // A hand order waits for an empty passage, where the automatic check looks for units
        // alone; an order that comes too early is dropped and not kept for later.
        if (isOpen && !isBroken && PassageEmpty()) {
            holdTimer = kGateHoldChecks;
            RunWings(false);
            SetOpen(0, true);
        }
        return;
    case kCmdGateAutoOn:
        if (!autoOpen)
            SetAutoOpen(1);
        // Reported even if the setting was already the wanted one.
        OnStateChanged(1);
        return;
    case kCmdGateAutoOff:
        if (autoOpen)
            SetAutoOpen(0);
        OnStateChanged(1);
        return;
    default:
        CWWallSegment::UsePower(order);
        return;
    }
}

// Compares health with the breaking limit and acts just when the gate crosses it, so it can be
// called after any change of health. A maxHealth of 0 is turned away here because of the division
// below.
void CWGateWood::CheckBroken() {
    if (!IsBuilt() || (m_flags & (kObjDying | kObjNotOnMap)) || maxHealth == 0)
        return;
    // Whole-number division rounds down: of 300 points, 98 give 32 percent and break the gate,
    // while 99 give 33 and mend it.
    const std::uint32_t percent = static_cast<std::uint32_t>(health) * 100u / maxHealth;
    if (!isBroken && percent < kBrokenPercent) {
        isBroken = 1;
        if (drawDef && drawDef->cols > kGateFrameBroken)
            SetFrame(kGateFrameBroken, 0);
        // Shut without force: whoever stands in the passage is neither pushed out nor destroyed.
        SetOpen(0, false);
    } else if (isBroken && percent >= kBrokenPercent) {
        isBroken = 0;
        if (drawDef && drawDef->cols > kGateFrameStanding)
            SetFrame(kGateFrameStanding, 0);
        // A mended gate stands open at once; no wing program runs, so the frame is set by hand.
        openFrame = kGateWingsOpen;
        SetOpen(1, true);
    }
}

void CWGateWood::UpdateFire() {
    // The base step goes first, so the check sees the health it leaves behind. Heal keeps the same
    // order.
    CWBuilding::UpdateFire();
    CheckBroken();
}

std::uint32_t CWGateWood::Heal(std::uint16_t amount) {
    const std::uint32_t result = CWWallSegment::Heal(amount);
    CheckBroken();
    return result;
}

// The slots go clockwise from the top: above, right, below, left. The gate spans several cells, so
// the right and lower neighbours lie one full width or length away. A vertical gate joins walls
// above and below and reports none at its sides.
void CWGateWood::GetNeighbours(CWWallSegment* neighbours[4]) {
    neighbours[0] = SegmentAt(tileX, tileY - 1);
    neighbours[2] = SegmentAt(tileX, tileY + length);
    neighbours[1] = isVertical ? nullptr : SegmentAt(tileX + width, tileY);
    neighbours[3] = isVertical ? nullptr : SegmentAt(tileX - 1, tileY);
}

bool CWGateWood::UpgradeSelf() {
    // Looked up by name for the gate's kingdom and then by kind. With neither found the upgrade
    // fails before anything on the map has changed.
    pendingUpgrade = FindObjectDef(kGateStoneName, kingdom);
    if (!pendingUpgrade)
        pendingUpgrade = FindObjectDef(kKindGateStone, kingdom);
    if (!pendingUpgrade)
        return false;
    // The stone passage of orientation 1 is deeper: the marks move with it.
    const bool onMap = !(m_flags & (kObjNotOnMap | kObjInside));
    // Has to happen while isStone is still 0, as MarkPassage finds the cells through GetRects. The
    // SetOpen further down puts the marks on the stone passage.
    if (onMap)
        MarkPassage(kCellPassageOpen | kCellPassageClosed, false);
    CWBuilding::OnUpgradeDone();
    isStone = 1;
    ShowPictures(true, true);
    // The stone frame is the wooden one plus one, as in GetGateBaseFrame.
    baseFrame = static_cast<std::uint16_t>(baseFrame + 1);
    if (onMap)
        SetOpen(isOpen, false);
    return true;
}

const char* CWGateWood::GetOrdersIconName() const {
    static constexpr const char* kIcons[2][4] = {
        {"gate_wood_00", "gate_wood_01", "gate_wood_10", "gate_wood_11"},
        {"gate_stone_00", "gate_stone_01", "gate_stone_10", "gate_stone_11"},
    };
    if (UpgradeRunning())
        return "menu_stop";
    // The column is two for automatic opening plus one for open: a closed stone gate with the
    // automatic on gives "gate_stone_10".
    return kIcons[isStone ? 1 : 0][(autoOpen ? 2 : 0) + (isOpen ? 1 : 0)];
}

void CWGateWood::LeaveDebris() {
    char name[32];
    FormatGateName(name, sizeof name, isStone != 0, orientation, "_demol");
    LeaveNamedDebris(*this, name);
}

CWVisualObject* CWGateWood::MakeFogGhost() {
    return CreateFakeFor(*this, kKindFakeGate);
}

// The caller owns the record and gets null when memory runs out.
tagObjCreateData* CWGateWood::MakeCreateData() {
    auto* record = new (std::nothrow) tagGateCreateData();
    if (!record)
        return nullptr;
    CreateObjData(*record, tileX, tileY, orientation, 0, kingdom, 0);
    record->classId = GetClassId();
    // Init reads the gate's own fields just from a record of at least this size.
    record->size = sizeof(tagGateCreateData);
    return record;
}

// The fields carry no names, so their order and widths must match Load exactly; a change in one
// needs the same change in the other.
std::uint32_t CWGateWood::Save(CSaveWriter& writer) const {
    if (CWWallSegment::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, orientation);
    WriteSaveU32(writer, isVertical);
    WriteSaveU8(writer, openFrame);
    WriteSaveU32(writer, isOpen);
    WriteSaveU32(writer, isBroken);
    WriteSaveU32(writer, autoOpen);
    WriteSaveU32(writer, clearToClose);
    WriteSaveU16(writer, holdTimer);
    WriteSaveU16(writer, baseFrame);
    return 0;
}

std::uint32_t CWGateWood::Load(CSaveReader& reader) {
    if (CWWallSegment::Load(reader) != 0)
        return 1;
    // All values are read into locals and tested before any is stored, so a bad save leaves the
    // gate's own fields as they were, though the base part has been loaded by then.
    const std::uint8_t savedOrientation = ReadSaveU8(reader);
    const std::uint32_t savedVertical = ReadSaveU32(reader);
    const std::uint8_t savedFrame = ReadSaveU8(reader);
    const std::uint32_t savedOpen = ReadSaveU32(reader);
    const std::uint32_t savedBroken = ReadSaveU32(reader);
    const std::uint32_t savedAuto = ReadSaveU32(reader);
    const std::uint32_t savedClear = ReadSaveU32(reader);
    const std::uint16_t savedHold = ReadSaveU16(reader);
    const std::uint16_t savedBase = ReadSaveU16(reader);
    // Flags must be 0 or 1, the orientation at most 3 and the base frame at most 7, since later
    // code uses some of them as table indexes. The hold is taken as it comes, as CheckPassage
    // counts any value down.
    if (reader.Failed() || savedOrientation > 3 || savedVertical > 1 || savedFrame > kGateWingsClosed + 1 ||
        savedOpen > 1 || savedBroken > 1 || savedAuto > 1 || savedClear > 1 || savedBase > 7)
        return 1;
    orientation = savedOrientation;
    isVertical = savedVertical;
    openFrame = savedFrame;
    isOpen = savedOpen;
    isBroken = savedBroken;
    autoOpen = savedAuto;
    clearToClose = savedClear;
    holdTimer = savedHold;
    baseFrame = savedBase;
    return 0;
}
