// The root's side of orders: the program made for an order of each kind,
// the powers of order definitions (die, emerge, waypoints, stop, stand
// ground) and the acknowledgement texts.
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// An object whose holding, order taking, automatic attack, hooks and default program a
// test sets.
class COrderedObject : public CWVisualObject {
public:
    std::uint32_t CanTakeOrders() override { return takesOrders; }
    // The value is recorded and not passed to the base class, so a test sees exactly what a power
    // asked for.
    void SetAutoAttack(std::uint32_t value) override { autoAttackCalls.push_back(value); }
    // Null unless a test asks for a default, so stopping can be seen to leave no program at all.
    // Each call makes a new idle program.
    TProgram* GetDefaultProgram() override { return hasDefault ? MakeIdleProgram() : nullptr; }
    void UnhookAll() override { ++unhookAlls; }
    // A successful call takes the object out of containedObjects, as emptying a holder needs; the
    // list must exist by then. A null object succeeds without leaving a radius, and refuseOutside
    // makes every call fail.
    std::uint32_t PutOutside(CWVisualObject* object, std::int16_t, std::int16_t,
                             std::int16_t radius) override {
        if (!object || refuseOutside)
            return refuseOutside ? 0 : 1;
        radii.push_back(radius);
        containedObjects->Remove(object);
        return 1;
    }
    // Answers set by the test win over the base class, which handles the ids that have none.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override {
        const auto found = answers.find(id);
        return found == answers.end() ? CWVisualObject::Query(id, argument) : found->second;
    }
    void SetQueryValue(std::uint32_t id, std::uintptr_t value) override {
        // The value is really a pointer to kTradeRouteCells 32-bit numbers. They are copied so
        // that the test can compare them after the call; other ids are dropped.
        if (id == kQuerySetTradeRoute) {
            const auto* cells = reinterpret_cast<const std::uint32_t*>(value);
            route.assign(cells, cells + kTradeRouteCells);
        }
    }

    std::uint32_t takesOrders = 1;
    bool hasDefault = false;
    bool refuseOutside = false;
    int unhookAlls = 0;
    std::vector<std::uint32_t> autoAttackCalls;
    std::vector<std::int16_t> radii;
    std::map<std::uint32_t, std::uintptr_t> answers;
    std::vector<std::uint32_t> route;
};

// Packs a point as orders carry it, x in the low half and y in the high half: (100, 70) becomes
// 0x00460064. The cast to 16 bits keeps the sign bits of a negative x from spilling into y.
std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) | (static_cast<std::uint32_t>(y) << 16);
}

class ObjectOrdersTest : public CObjectWorldTest {
protected:
    // Objects go first, while the program tables still exist for the programs they hold, and the
    // base fixture comes last.
    void TearDown() override {
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    // The object is built directly and not through CreateObject, so it needs its handle set here
    // before an order can name it as a target. TearDown deletes whatever a test leaves.
    COrderedObject* NewObject(std::uint8_t kingdom = 1, std::int16_t x = 10, std::int16_t y = 10) {
        auto* object = new COrderedObject();
        object->SetHandle(AllocObjectHandle(object));
        object->kingdom = kingdom;
        object->tileX = x;
        object->tileY = y;
        return object;
    }

    // An order definition with a program name and target entries.
    tagOrderDef Order(const char* action, const std::vector<std::uint32_t>& targets) {
        tagOrderDef order{};
        // The definition starts zeroed and its last byte is never copied over, so a name that is
        // too long is cut but still terminated.
        std::strncpy(order.action, action, sizeof order.action - 1);
        // The fixture keeps the entries so that order.args stays valid after the return. The next
        // call replaces them, so an order must be used before another one is made.
        m_targets = targets;
        order.args = m_targets.empty() ? nullptr : m_targets.data();
        order.argCount = static_cast<DWORD>(m_targets.size());
        return order;
    }

    std::vector<std::uint32_t> m_targets;
};

TEST_F(ObjectOrdersTest, OrderProgramsByKind) {
    COrderedObject* self = NewObject();
    COrderedObject* target = NewObject(2, 20, 21);
    const TObjectHandle t = target->GetHandle();
    struct TCase {
        std::uint16_t kind;
        TObjectHandle target;
        std::uint16_t expectedKind; // 0: no program
    };
    // Variants fold into one program kind: advancing and sneaking into a move, attack by type into
    // an attack, instant picking into picking, dummy training into training. Kinds listed with
    // target 0 and result 0 need an object, while a chop manages with just a point. Idle and
    // transport give nothing even with a target.
    const TCase cases[] = {
        {kProgMove, 0, kProgMove},
        {kProgMoveAdvance, 0, kProgMove},
        {kProgMoveSneak, 0, kProgMove},
        {kProgChop, 0, kProgChop},
        {kProgAttack, t, kProgAttack},
        {kProgAttack, 0, 0},
        {kProgAttackType, t, kProgAttack},
        {kProgPickItem, t, kProgPickItem},
        {kProgPickItem, 0, 0},
        {kProgPickItemInstant, t, kProgPickItem},
        {kProgDig, t, kProgDig},
        {kProgDig, 0, 0},
        {kProgMine, t, kProgMine},
        {kProgCapture, t, kProgCapture},
        {kProgCapture, 0, 0},
        {kProgBuild, t, kProgBuild},
        {kProgEnterHolder, t, kProgEnterHolder},
        {kProgEnterShip, t, kProgEnterShip},
        {kProgTrade, 0, 0},
        {kProgRepair, t, kProgRepair},
        {kProgRepair, 0, 0},
        {kProgFishing, t, kProgFishing},
        {kProgGatherResourceItems, t, kProgGatherResourceItems},
        {kProgGatherResourceItems, 0, 0},
        {kProgTendCows, t, kProgTendCows},
        {kProgTendCows, 0, 0},
        {kProgUnloadResource, t, kProgUnloadResource},
        {kProgUnloadResource, 0, 0},
        {kProgHeal, t, kProgHeal},
        {kProgHeal, 0, 0},
        {kProgReturnGoods, t, kProgReturnGoods},
        {kProgReturnGoods, 0, 0},
        {kProgTrainOnDummies, t, kProgTrain},
        {kProgTrainOnDummies, 0, 0},
        {kProgIdle, t, 0},
        {kProgTransport, t, 0},
    };
    for (const TCase& c : cases) {
        TProgram* p = self->MakeOrderProgram(Pixel(100, 70), c.target, c.kind);
        EXPECT_EQ(p ? p->Kind() : 0, c.expectedKind) << c.kind << " target " << c.target;
        // The caller owns the program that MakeOrderProgram returns. The cases without a program
        // pass a null pointer here, so freeing has to accept one.
        FreeObjectProgram(&p);
    }
    // The same move without a target gave a program above, so the refusal can come only from
    // takesOrders.
    self->takesOrders = 0;
    TProgram* none = self->MakeOrderProgram(Pixel(100, 70), 0, kProgMove);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ObjectOrdersTest, MovesGoToTheTileOfThePixelPoint) {
    COrderedObject* self = NewObject();
    // The second number is the way of moving that the command carries in C; the program kind is
    // the same for all three.
    const std::pair<std::uint16_t, std::uint32_t> ways[] = {
        {kProgMove, 0}, {kProgMoveAdvance, 2}, {kProgMoveSneak, 1}};
    for (const auto& [kind, way] : ways) {
        TProgram* p = self->MakeOrderProgram(Pixel(100, 70), 0, kind);
        ASSERT_NE(p, nullptr);
        // Tiles are 32 pixels wide: 100 / 32 gives 3 and 70 / 32 gives 2.
        EXPECT_EQ(p->Cmd(1)->X1(), 3);
        EXPECT_EQ(p->Cmd(1)->Y1(), 2);
        EXPECT_EQ(p->Cmd(1)->C(), way);
        FreeObjectProgram(&p);
    }
    // Negative pixels truncate towards 0.
    TProgram* p = self->MakeOrderProgram(Pixel(-40, 70), 0, kProgMove);
    // -40 / 32 gives -1, where rounding down would give -2. It also shows that x is read back from
    // its 16 bits as a signed number.
    EXPECT_EQ(p->Cmd(1)->X1(), -1);
    FreeObjectProgram(&p);
}

TEST_F(ObjectOrdersTest, ChopFindsTheTreeBelowThePoint) {
    COrderedObject* self = NewObject();
    // An index must be above this value to count as a tree, so 5 counts and 4 does not.
    platform.treeThreshold = 4;
    auto tree = [](std::int32_t x, std::int32_t y, std::uint32_t index, std::uint32_t waiver) {
        // The tree index starts at bit 11 of the cell's word and the waiver is bit 29, so index 5
        // without a waiver is stored as 0x2800.
        GetMapCell(x, y)->word = (index << 11) | (waiver ? 0x20000000u : 0);
    };
    struct TCase {
        const char* what;
        std::function<void()> prepare;
        std::int16_t y;
    };
    const TCase cases[] = {
        {"a tree at the point", [&] { tree(5, 6, 5, 0); }, 6},
        {"at the threshold: no tree",
         [&] {
             tree(5, 6, 4, 0);
             tree(5, 7, 9, 0);
         },
         7},
        {"waived",
         [&] {
             tree(5, 6, 9, 1);
             tree(5, 7, 9, 0);
         },
         7},
        {"none near", [] {}, 8},
    };
    for (const TCase& c : cases) {
        // The column is emptied for each case, or a tree left by the one before would be found
        // instead.
        for (int y = 5; y < 10; ++y)
            GetMapCell(5, y)->word = 0;
        c.prepare();
        // The point is pixel (163, 222), near the lower edge of cell (5, 6) but still inside it,
        // so the search has to begin at row 6. With no tree at all the order still gives a
        // program, for row 8.
        TProgram* p = self->MakeOrderProgram(Pixel(5 * 32 + 3, 6 * 32 + 30), 0, kProgChop);
        ASSERT_NE(p, nullptr);
        // The move goes around the tree.
        EXPECT_EQ(p->Cmd(1)->Y1(), c.y - 1) << c.what;
        // The move's first corner lies one cell left of and above the tree: for a tree at (5, 6)
        // it is (4, 5).
        EXPECT_EQ(p->Cmd(1)->X1(), 4) << c.what;
        FreeObjectProgram(&p);
    }
}

TEST_F(ObjectOrdersTest, AttacksTakeTheRangeAndTheTargetsClass) {
    COrderedObject* self = NewObject();
    COrderedObject* target = NewObject(2, 20, 21);
    target->SetKind(77);
    TProgram* p = self->MakeOrderProgram(0, target->GetHandle(), kProgAttackType);
    ASSERT_NE(p, nullptr);
    // Command 10 carries the target's class when attacking by type and 0 for a plain attack. The
    // range in command 1 is the attacker's own, not the target's.
    EXPECT_EQ(p->Cmd(10)->A(), target->GetClassId());
    EXPECT_EQ(p->Cmd(1)->A(), self->GetAttackRange());
    FreeObjectProgram(&p);
    p = self->MakeOrderProgram(0, target->GetHandle(), kProgAttack);
    EXPECT_EQ(p->Cmd(10)->A(), 0u);
    FreeObjectProgram(&p);
}

TEST_F(ObjectOrdersTest, ATradeOrderTakesOverTheTargetsRoute) {
    COrderedObject* self = NewObject();
    COrderedObject* trader = NewObject(1, 20, 21);
    trader->answers = {{kQueryTradeSourceMarket, 31},
                       {kQueryTradeSourceResource, 2},
                       {kQueryTradeDestMarket, 32},
                       {kQueryTradeDestResource, 3}};
    // The trader's amount is capped by what this object can carry: 800 becomes 500, while 200 fits
    // and stays as it is.
    self->answers[kQueryTradeCapacity] = 500;
    for (const auto& [routeAmount, expected] :
         {std::pair<std::uint32_t, std::uint32_t>{800, 500}, {200, 200}}) {
        trader->answers[kQueryTradeAmount] = routeAmount;
        TProgram* p = self->MakeOrderProgram(0, trader->GetHandle(), kProgTrade);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), kProgTrade);
        // The route holds source market and resource, then destination market and resource, then
        // the capped amount. The same two markets must also reach commands 2 and 5 of the program.
        EXPECT_EQ(self->route, (std::vector<std::uint32_t>{31, 2, 32, 3, expected}));
        EXPECT_EQ(p->Cmd(2)->B(), 31u);
        EXPECT_EQ(p->Cmd(5)->B(), 32u);
        FreeObjectProgram(&p);
    }
}

TEST_F(ObjectOrdersTest, GiveOrderSetsTheProgramOrChangesNothing) {
    COrderedObject* self = NewObject();
    self->GiveOrder(Pixel(100, 70), 0, kProgMove);
    EXPECT_EQ(self->unhookAlls, 1);
    ASSERT_NE(self->program, nullptr);
    TProgram* moving = self->program;
    EXPECT_EQ(moving->Priority(), 4000);
    // A repair without a target makes no program: the move goes on.
    self->GiveOrder(0, 0, kProgRepair);
    // The hooks are released before it is known whether the order makes a program, so the count
    // rises even for the failed repair.
    EXPECT_EQ(self->unhookAlls, 2);
    EXPECT_EQ(self->program, moving);
    EXPECT_EQ(self->waitingProgram, nullptr);
}

TEST_F(ObjectOrdersTest, TheDefaultPowerBuildsWaypoints) {
    COrderedObject* self = NewObject();
    COrderedObject* first = NewObject(2, 20, 21);
    COrderedObject* second = NewObject(2, 30, 31);
    // The top bit marks an entry as an object's handle; without it the entry is read as a pixel
    // point.
    const std::uint32_t a = 0x80000000u | first->GetHandle();
    const std::uint32_t b = 0x80000000u | second->GetHandle();
    tagOrderDef order = Order("Default", {a, b});
    self->UsePower(&order);
    TProgram* p = self->program;
    ASSERT_NE(p, nullptr);
    // Each object target takes three commands and slot 0 is no waypoint, so two targets give 2 * 3
    // + 1 = 7.
    EXPECT_EQ(p->Count(), 7);
    EXPECT_EQ(p->Priority(), 4000);
    // The groups begin at commands 1 and 4. Each is a move, an attack and an existence check, and
    // the exits that do not lead onwards return to the group's own move.
    for (std::uint16_t i : {1, 4}) {
        const TObjectHandle handle = i == 1 ? first->GetHandle() : second->GetHandle();
        EXPECT_EQ(p->Cmd(i)->Id(), kCmdMove);
        EXPECT_EQ(p->Cmd(i)->Handle(), handle);
        EXPECT_EQ(p->Cmd(i)->A(), self->GetAttackRange());
        EXPECT_EQ(p->Cmd(i)->Next1(), kNextCmd);
        EXPECT_EQ(p->Cmd(i)->Next3(), i);
        EXPECT_EQ(p->Cmd(i + 1)->Id(), kCmdAttack);
        EXPECT_EQ(p->Cmd(i + 1)->Next3(), i);
        EXPECT_EQ(p->Cmd(i + 1)->Next4(), i);
        EXPECT_EQ(p->Cmd(i + 2)->Id(), kCmdObjExists);
        // The check's first exit starts the same group over and its second goes on to the next
        // waypoint, so the order of these two exits decides whether a target is pursued again.
        EXPECT_EQ(p->Cmd(i + 2)->Next1(), i);
        EXPECT_EQ(p->Cmd(i + 2)->Next2(), kNextCmd);
        EXPECT_EQ(p->Cmd(i + 2)->Next3(), i);
    }
}

TEST_F(ObjectOrdersTest, PointWaypointsAndTheWaysOfMoving) {
    const std::uint32_t goneEntry = 0x80000000u | 60000; // names no object
    struct TCase {
        const char* action;
        std::uint32_t way;
    };
    for (const TCase& c : {TCase{"Default", 0}, TCase{"default_adv", 2}, TCase{"default_sneak", 1}}) {
        COrderedObject* self = NewObject();
        tagOrderDef order = Order(c.action, {Pixel(100, 70), goneEntry});
        self->UsePower(&order);
        TProgram* p = self->program;
        ASSERT_NE(p, nullptr) << c.action;
        EXPECT_EQ(p->Count(), 7) << c.action; // sized for two object targets
        EXPECT_EQ(p->Cmd(1)->Id(), kCmdMove);
        EXPECT_EQ(p->Cmd(1)->X1(), 3);
        EXPECT_EQ(p->Cmd(1)->Y1(), 2);
        // Both corners are the same tile, so the move aims at exactly that one.
        EXPECT_EQ(p->Cmd(1)->X2(), 3);
        EXPECT_EQ(p->Cmd(1)->Y2(), 2);
        EXPECT_EQ(p->Cmd(1)->C(), c.way) << c.action;
        // A target that is gone becomes a move to its entry read as a point.
        EXPECT_EQ(p->Cmd(2)->Id(), kCmdMove);
        EXPECT_EQ(p->Cmd(2)->Handle(), 0);
        // The low half 60000 read as a signed 16-bit number is -5536, and -5536 / 32 gives tile
        // -173.
        EXPECT_EQ(p->Cmd(2)->X1(), static_cast<std::int16_t>(60000) / 32);
        EXPECT_EQ(p->Cmd(3)->Id(), 0); // unused
    }
}

TEST_F(ObjectOrdersTest, AWaypointOrderTooLongForAProgramKeepsWhatFits) {
    COrderedObject* self = NewObject();
    std::vector<std::uint32_t> targets(30000, Pixel(64, 64));
    tagOrderDef order = Order("Default", targets);
    self->UsePower(&order);
    ASSERT_NE(self->program, nullptr);
    // 30000 targets at three commands each would need 90001 slots, more than 16 bits can count.
    // Room is kept for 65534 / 3 = 21844 targets, so the program has 65533 slots.
    EXPECT_EQ(self->program->Count(), 3 * (65534 / 3) + 1);
    // A point takes a single command, so command 21844 is the last waypoint that was kept.
    EXPECT_EQ(self->program->Cmd(65534 / 3)->Id(), kCmdMove);
}

TEST_F(ObjectOrdersTest, DieStopAndStandGround) {
    COrderedObject* self = NewObject(2);
    tagOrderDef die = Order("Die", {0x80000000u | 1234});
    self->UsePower(&die);
    // Dying is scored once, for the kingdom of the object that dies.
    ASSERT_EQ(session.scores.size(), 1u);
    EXPECT_EQ(session.scores[0].kingdom, 2);
    EXPECT_EQ(session.scores[0].reason, 3u);
    ASSERT_NE(self->program, nullptr);
    EXPECT_EQ(self->program->Kind(), kProgDie);
    // This is the largest 16-bit value, far above the 4000 that ordinary orders get.
    EXPECT_EQ(self->program->Priority(), 0xFFFF);
    // The top bit is gone: the entry's handle is passed on to the die command.
    EXPECT_EQ(self->program->Cmd(1)->Handle(), 1234);

    COrderedObject* walker = NewObject();
    walker->GiveOrder(Pixel(100, 70), 0, kProgMove);
    ASSERT_NE(walker->program, nullptr);
    tagOrderDef stop = Order("Stop", {});
    walker->UsePower(&stop);
    // The walker has no default program, so stopping leaves neither a program nor a thread to run
    // one.
    EXPECT_EQ(walker->program, nullptr);
    EXPECT_EQ(walker->programThread, nullptr);

    COrderedObject* guard = NewObject();
    // With a default available, standing ground must fall back to it after turning automatic
    // attack off.
    guard->hasDefault = true;
    tagOrderDef stand = Order("stand_ground", {});
    guard->UsePower(&stand);
    EXPECT_EQ(guard->autoAttackCalls, std::vector<std::uint32_t>{0});
    ASSERT_NE(guard->program, nullptr);
    EXPECT_EQ(guard->program->Kind(), kProgIdle);

    // An action that the root does not handle must leave the running program alone, and so must a
    // null definition.
    tagOrderDef other = Order("Chop", {});
    guard->UsePower(&other); // no power of the root
    EXPECT_EQ(guard->program->Kind(), kProgIdle);
    guard->UsePower(nullptr);
}

TEST_F(ObjectOrdersTest, EmergePutsEveryoneOutAndSelectsThemForTheLocalPlayer) {
    for (std::uint8_t kingdom : {1, 2}) {
        COrderedObject* holder = NewObject(kingdom);
        COrderedObject* a = NewObject(kingdom);
        COrderedObject* b = NewObject(kingdom);
        COrderedObject* dead = NewObject(kingdom);
        holder->containedObjects = new ObjList();
        holder->containedObjects->AddUnique(a);
        holder->containedObjects->AddUnique(dead);
        holder->containedObjects->AddUnique(b);
        // It dies while still listed in the holder. Emerging must still empty the list, but
        // without putting this one out or selecting it.
        DestroyObject(dead);
        view.selected.clear();
        tagOrderDef emerge = Order("Emerge", {});
        holder->UsePower(&emerge);
        EXPECT_TRUE(holder->containedObjects->IsEmpty());
        // One radius of 0 for each of the two living objects; a third entry would mean the dead
        // one was put out as well.
        EXPECT_EQ(holder->radii, (std::vector<std::int16_t>{0, 0}));
        if (kingdom == 1)
            EXPECT_EQ(view.selected, (std::vector<CWVisualObject*>{a, b}));
        else
            EXPECT_TRUE(view.selected.empty());
        // The test made this list and deletes it itself; the pointer is cleared so that TearDown
        // does not meet a freed list.
        delete holder->containedObjects;
        holder->containedObjects = nullptr;
    }
}

TEST_F(ObjectOrdersTest, AcknowledgementTexts) {
    COrderedObject* self = NewObject();
    const std::pair<std::uint16_t, const char*> keys[] = {
        {2, "chop"},
        {3, "attack"},
        {6, "pickitem"},
        {7, "dig"},
        {8, "mine"},
        {9, "capture"},
        {13, "build"},
        {15, "enterholder"},
        {21, "entership"},
        {24, "repair"},
        {26, "fishing"},
        {30, "gatherresitems"},
        {32, "tendcows"},
        {33, "leavetrade"},
        {49, "movedavance"},
        {51, "setrallypoint"},
        {62, "setrallypointda"},
        {64, "setrallypointadv"},
        {53, "returngoods"},
        {56, "attacktype"},
        {57, "movesneak"},
        {65, "pickiteminst"},
        {66, "dummytrain"},
    };
    for (const auto& [kind, key] : keys) {
        const char* text = self->GetOrderMessage(kind, 0, 0);
        // A missing text must end the test here, because building a std::string from null is
        // undefined.
        ASSERT_NE(text, nullptr) << key;
        const std::string expected = GetString("defmsg", key, 0);
        EXPECT_FALSE(expected.empty()) << key; // the starter strings hold every key
        EXPECT_EQ(std::string(text), expected) << key;
    }
    // A rally point order aimed at the object itself gets the text for removing the rally point
    // instead of setting it.
    for (std::uint16_t kind : {51, 62, 64}) {
        const std::string expected = GetString("defmsg", "removerallypoint", 0);
        EXPECT_EQ(std::string(self->GetOrderMessage(kind, self->GetHandle(), 0)), expected);
    }
    EXPECT_EQ(self->GetOrderMessage(1, 0, 0), nullptr);
    EXPECT_EQ(self->GetOrderMessage(99, 0, 0), nullptr);
}

} // namespace
