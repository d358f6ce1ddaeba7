// The root game object's side of an order: the program that an order of a
// kind makes for the object, the powers that an order definition names (die,
// emerge, waypoints, stop, stand ground) and the acknowledgement text.
// Units and buildings answer their own orders first and fall back to these.
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/GameMap.h"

#include <vector>

namespace {

// A target entry of an order: bit 31 names an object by the handle in the
// low 16 bits; otherwise a pixel point, x in the low 16 bits (signed) and y
// in bits 16-30.
constexpr std::uint32_t kTargetIsObject = 0x80000000u;

bool IsObjectTarget(std::uint32_t entry) {
    return (entry & kTargetIsObject) != 0;
}

// Classes whose repair is the "move and repair" program.
bool IsMoveRepairClass(std::uint16_t classId) {
    return classId == 23 || classId == 24 || classId == 25 || classId == 136;
}

// A cell that still holds a tree the order may chop: a tile index above the
// terrain set's tree threshold and no waiver bit.
bool IsChoppable(std::int32_t x, std::int32_t y) {
    constexpr std::uint32_t kTileWaiver = 0x20000000;
    // No cell at these coordinates means nothing to chop. MakeOrderProgram relies on this when it
    // tries the row below the one that was clicked.
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    // The tree index sits in bits 11-15 of the cell word, so it ranges from 0 to 31: a word of
    // 0x2800 holds tree 5. Index 0 means no tree, whatever the threshold.
    const std::uint32_t tree = (cell->word >> 11) & 0x1F;
    return tree != 0 && tree > GetPlatformServices().GetTreeThreshold() && !(cell->word & kTileWaiver);
}

// Query answers with a pointer-sized value; the numbers and handles asked for here are cut to 32
// bits.
std::uint32_t QueryValue(CWVisualObject& object, std::uint32_t id, std::uintptr_t argument = 0) {
    return static_cast<std::uint32_t>(object.Query(id, argument));
}

// The waypoint program of a Default order: for an object that exists, a
// move to it, an attack, and a test that goes back to the move while it
// exists; for a point (or an object that is gone), a move to its cell.
TProgram* MakeWaypointProgram(CWVisualObject& self, const tagOrderDef& order, std::uint16_t cmdId) {
    // An order without an argument list counts as having no entries, whatever its argCount says.
    const auto* entries = static_cast<const std::uint32_t*>(order.args);
    std::uint32_t count = entries ? order.argCount : 0;
    // Three commands an entry must fit in the program's 16-bit count: the
    // entries beyond that are left out.
    constexpr std::uint32_t kMaxEntries = kMaxProgramCmds / 3;
    if (count > kMaxEntries)
        count = kMaxEntries;
    // The same numbers that MakeOrderProgram passes for its move kinds: 2 to advance, 1 to sneak,
    // 0 for a plain move.
    const std::uint32_t moveWay = cmdId == kCmdDefaultAdvance ? 2 : cmdId == kCmdDefaultSneak ? 1 : 0;
    // Room is made for the worst case of three commands an entry, because it is not yet known
    // which entries name living objects. An object, a point and another object fill 7 of 9
    // commands, starting at 1, 4 and 5.
    TProgram* program = NewProgram(kProgMove, static_cast<std::uint16_t>(3 * count));
    std::uint32_t i = 1;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t entry = entries[n];
        const auto at = static_cast<std::uint16_t>(i);
        // A handle that names nothing any more gives null here and the entry takes the branch for
        // points.
        CWVisualObject* target =
            IsObjectTarget(entry) ? GetObjectByHandle(static_cast<TObjectHandle>(entry & 0xFFFF)) : nullptr;
        if (target) {
            // The attack and the test below are given the same slot `at` as their last two
            // arguments. They refer to the move's command, the only one of the three whose fields
            // are filled in, so the target is stored once.
            TProgramCmd* move = SetProgramCmd(program, at, kCmdMove, kNextCmd, kNextCmd, at, at);
            move->SetB(target->GetHandle());
            move->SetA(self.GetAttackRange());
            move->SetC(moveWay);
            SetProgramCmd(program, static_cast<std::uint16_t>(at + 1), kCmdAttack, kNextCmd, kNextCmd, at,
                          at);
            // The first transition leads back to the move and the second to the next entry. The
            // test yields 1 while the target exists, so the chase goes on until it is gone.
            SetProgramCmd(program, static_cast<std::uint16_t>(at + 2), kCmdObjExists, at, kNextCmd, at, at);
            i += 3;
        } else {
            // Pixels become cells by dividing by 32: a point of (80, 48) is cell (2, 1). The mask
            // on y keeps out bit 31, which marks an object entry and is no part of the coordinate.
            const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(entry & 0xFFFF) / 32);
            const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>((entry >> 16) & 0x7FFF) / 32);
            TProgramCmd* move = SetProgramCmd(program, at, kCmdMove, kNextCmd, kNextCmd, at, at);
            move->SetCell(x, y);
            // No target object and no range: the cell alone is the goal.
            move->SetB(0);
            move->SetA(0);
            move->SetC(moveWay);
            i += 1;
        }
    }
    return program;
}

} // namespace

// Carries out an order at a pixel point or on a target. UnhookAll runs even when no program can be
// made; in that case SetProgram is not called, since a null program is how UsePower stops an
// object.
void CWVisualObject::GiveOrder(std::uint32_t pixelPoint, TObjectHandle target, std::uint16_t programKind) {
    UnhookAll();
    if (TProgram* made = MakeOrderProgram(pixelPoint, target, programKind))
        SetProgram(made, kProgramPriorityDefault);
}

// Builds the program without starting it; the caller passes it to SetProgram. Null means that the
// object takes no orders, the kind is unknown, or the kind needs a target and the handle names
// none.
TProgram* CWVisualObject::MakeOrderProgram(std::uint32_t pixelPoint, TObjectHandle target,
                                           std::uint16_t programKind) {
    if (CanTakeOrders() == 0)
        return nullptr;
    // Both halves of the point are signed here, unlike the entries of a waypoint order, where the
    // top bit of y is a marker. Pixel (100, 70) is cell (3, 2).
    const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(pixelPoint & 0xFFFF) / 32);
    const auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(pixelPoint >> 16) / 32);
    // From here on `object` is null both for a handle of 0 and for one that names nothing, while
    // `target` keeps the handle as it was given. The move kinds and some other builders take the
    // handle itself.
    CWVisualObject* object = target ? GetObjectByHandle(target) : nullptr;
    switch (programKind) {
    case kProgMove:
        return MakeMoveProgram(x, y, target, 0, 0);
    case kProgMoveAdvance:
        return MakeMoveProgram(x, y, target, 2, 0);
    case kProgMoveSneak:
        return MakeMoveProgram(x, y, target, 1, 0);
    case kProgChop:
        // The clicked cell is tried first, then the one a row below. If neither can be chopped the
        // second row below is taken without a test: a click on (5, 7) tries (5, 7) and (5, 8) and
        // otherwise goes to (5, 9).
        if (IsChoppable(x, y))
            return MakeChopProgram(x, y);
        if (IsChoppable(x, y + 1))
            return MakeChopProgram(x, static_cast<std::int16_t>(y + 1));
        return MakeChopProgram(x, static_cast<std::int16_t>(y + 2));
    case kProgAttack:
        return MakeAttackProgram(object, GetAttackRange(), 0, 0);
    case kProgAttackType:
        // The class of the target is passed along as the last argument, 0 without a target; a
        // plain attack passes 0 there.
        return MakeAttackProgram(object, GetAttackRange(), 0, object ? object->GetClassId() : 0);
    case kProgPickItem:
    case kProgPickItemInstant:
        if (!object)
            return nullptr;
        // The program is given the item's cell at the time of the order, not its handle.
        return MakePickItemProgram(object->tileX, object->tileY, programKind == kProgPickItemInstant ? 1 : 0);
    case kProgDig:
        return MakeDigProgram(object, 0);
    case kProgMine:
        return MakeMineProgram(object);
    case kProgCapture:
        return MakeCaptureProgram(object);
    case kProgBuild:
        return MakeBuildProgram(object);
    case kProgEnterHolder:
        return MakeEnterHolderProgram(object);
    case kProgEnterShip:
        return MakeEnterShipProgram(object);
    case kProgTrade: {
        if (!object)
            return nullptr;
        // The object takes over the route of the trading unit it was sent
        // to, carrying no more a trip than it can.
        std::uint32_t amount = QueryValue(*object, kQueryTradeAmount);
        // The route and the amount are asked of the target, the capacity of this object. A target
        // that carries 100 and a capacity of 40 give trips of 40.
        const std::uint32_t capacity = QueryValue(*this, kQueryTradeCapacity, 0);
        if (capacity < amount)
            amount = capacity;
        return MakeTradeProgram(this,
                                static_cast<TObjectHandle>(QueryValue(*object, kQueryTradeSourceMarket)),
                                QueryValue(*object, kQueryTradeSourceResource),
                                static_cast<TObjectHandle>(QueryValue(*object, kQueryTradeDestMarket)),
                                QueryValue(*object, kQueryTradeDestResource), amount);
    }
    case kProgRepair:
        if (!object)
            return nullptr;
        if (IsMoveRepairClass(object->GetClassId()))
            return MakeMoveRepairProgram(object);
        return MakeRepairProgram(object);
    case kProgFishing:
        return MakeFishingProgram(target);
    case kProgGatherResourceItems:
        if (!object)
            return nullptr;
        return MakeGatherResourceItemsProgram(object->tileX, object->tileY);
    case kProgTendCows:
        if (!object)
            return nullptr;
        return MakeTendCowsProgram(object);
    case kProgUnloadResource:
        // The object is looked up only to make sure that it exists; the builder gets the handle.
        // Heal does the same.
        if (!object)
            return nullptr;
        return MakeUnloadResourceProgram(target);
    case kProgHeal:
        if (!object)
            return nullptr;
        return MakeHealProgram(this, target);
    case kProgReturnGoods:
        if (!object)
            return nullptr;
        return MakeReturnGoodsProgram(object);
    case kProgTrainOnDummies:
        return MakeTrainOnDummiesProgram(object, this);
    default:
        return nullptr;
    }
}

// Runs the power that the order's action name stands for. The name is turned into a command id
// first, and an id without a case here changes nothing.
void CWVisualObject::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    const std::uint32_t entryCount = entries ? order->argCount : 0;
    const std::uint16_t cmdId = FindProgramName(order->action);
    switch (cmdId) {
    case kCmdDie:
        AddPlayerScore(kingdom, 3, 0);
        // The first entry may name an object by the handle in its low 16 bits; without entries the
        // handle is 0.
        SetProgram(MakeDieProgram(entryCount ? static_cast<TObjectHandle>(entries[0] & 0xFFFF) : 0),
                   kProgramPriorityDie);
        break;
    case kCmdEmerge: {
        // The handles are gathered before PutAllOutside, because afterwards the holder's list no
        // longer tells who was inside. Handles are kept instead of pointers so that each object
        // can be looked up again and skipped if it is gone.
        std::vector<TObjectHandle> inside;
        if (containedObjects) {
            ObjList::TNode* node = nullptr;
            for (CWVisualObject* object = containedObjects->First(node); object;
                 object = containedObjects->Next(node))
                inside.push_back(object->GetHandle());
        }
        const bool local = kingdom == GetGameSettings().localKingdom;
        PutAllOutside(-1, -1, 0);
        // Only the local player's selection follows the objects out; for other kingdoms the
        // gathered handles go unused.
        if (local)
            for (TObjectHandle handle : inside)
                if (CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr)
                    GetViewServices().SelectObject(*object);
        break;
    }
    case kCmdDefault:
    case kCmdDefaultAdvance:
    case kCmdDefaultSneak:
        // The order's entries become one program of consecutive stages, and the command id decides
        // how its moves are made.
        SetProgram(MakeWaypointProgram(*this, *order, cmdId), 0);
        break;
    case kCmdStop:
        // Stopping means having no program at all, while standing ground below goes back to the
        // object's default program.
        SetProgram(nullptr, kProgramPriorityDefault);
        break;
    case kCmdStandGround:
        // Automatic attack is switched off before the default program is set, so that program
        // starts with the new setting.
        SetAutoAttack(0);
        SetProgram(GetDefaultProgram(), kProgramPriorityDefault);
        break;
    default:
        break;
    }
}

// Picks a key for the kind of order and looks its text up in the "defmsg" section. Kinds without a
// text of their own, such as a plain move, trade or heal, give null, so a caller has to expect it.
const char* CWVisualObject::GetOrderMessage(std::uint16_t programKind, TObjectHandle target, std::uintptr_t) {
    const char* key = nullptr;
    switch (programKind) {
    case kProgChop:
        key = "chop";
        break;
    case kProgAttack:
        key = "attack";
        break;
    case kProgPickItem:
        key = "pickitem";
        break;
    case kProgDig:
        key = "dig";
        break;
    case kProgMine:
        key = "mine";
        break;
    case kProgCapture:
        key = "capture";
        break;
    case kProgBuild:
        key = "build";
        break;
    case kProgEnterHolder:
        key = "enterholder";
        break;
    case kProgEnterShip:
        key = "entership";
        break;
    case kProgRepair:
        key = "repair";
        break;
    case kProgFishing:
        key = "fishing";
        break;
    case kProgGatherResourceItems:
        key = "gatherresitems";
        break;
    case kProgTendCows:
        key = "tendcows";
        break;
    case kProgUnloadResource:
        key = "leavetrade";
        break;
    case kProgMoveAdvance:
        key = "movedavance";
        break;
    case kProgSetRallyPoint:
    case kProgSetRallyPointDefault:
    case kProgSetRallyPointAdvance:
        // A rally point set on the object itself takes the rally point away, whichever of the
        // three kinds was ordered. Handle 0 means no target and must not match.
        if (target != 0 && target == GetHandle())
            key = "removerallypoint";
        else if (programKind == kProgSetRallyPoint)
            key = "setrallypoint";
        else if (programKind == kProgSetRallyPointDefault)
            key = "setrallypointda";
        else
            key = "setrallypointadv";
        break;
    case kProgReturnGoods:
        key = "returngoods";
        break;
    case kProgAttackType:
        key = "attacktype";
        break;
    case kProgMoveSneak:
        key = "movesneak";
        break;
    case kProgPickItemInstant:
        key = "pickiteminst";
        break;
    case kProgTrainOnDummies:
        key = "dummytrain";
        break;
    default:
        return nullptr;
    }
    return GetString("defmsg", key, 0);
}
