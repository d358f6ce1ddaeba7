// The action nodes of a map script: what each reads from its map tail, what
// it saves and what it does when its rule runs it.
#include "game/session/ScriptNodes.h"

#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/session/ScriptExpression.h"
#include "game/session/ScriptTimer.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <cstring>
#include <memory>

namespace {

// The delay with which a waiting action asks to be called again.
constexpr std::uint32_t kWaitDelay = 100;
// Map tiles to the centre pixel of a tile.
constexpr std::int32_t kTilePixels = 32;
// Rings that a spawned object searches for a free cell.
constexpr std::uint16_t kSpawnPlacementRadius = 8;
// Only the object that stays on the map is created with these flags; the probe made before it in
// CWASpawnObj::Execute uses kCreateLocal instead.
constexpr std::uint32_t kSpawnCreateFlags = kCreateNoPlacementCheck | kCreateScenarioObject;

// Reads an expression parameter: each line becomes a statement.
bool ReadStatements(CScriptReader& in, char (&expression)[kScriptExpressionSize]) {
    // The raw text goes into a buffer of its own because the conversion writes to `expression`;
    // when the read fails, `expression` keeps what it held.
    char text[kScriptExpressionSize];
    if (!in.Text(text, sizeof text))
        return false;
    CopyTextAsStatements(expression, sizeof expression, text);
    return true;
}

// True while at least one pause reason is set. The story screen, the message window and the
// conversation hold back their start on this.
bool IsGamePaused() {
    return GetGameSessionState().pauseReasons != 0;
}

// A map point as order targets carry it: y * 65536 + x.
std::uint32_t PackPoint(std::int32_t x, std::int32_t y) {
    // Both coordinates are cut to 16 bits before they are joined, so the sign bits of a negative x
    // cannot spill into the y half. The point (5, 3) gives 3 * 65536 + 5 = 196613.
    return static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}

} // namespace

// ---- 0, 1: quests ----

bool CWAAddQuest::ReadParams(CScriptReader& in) {
    return in.Text(m_text, sizeof m_text) && in.Text(m_shortText, sizeof m_shortText);
}

void CWAAddQuest::SaveParams(CScriptWriter& out) const {
    out.Text(m_text);
    out.Text(m_shortText);
}

std::uint32_t CWAAddQuest::Execute() {
    // The quest id comes from the action's own name. CWARemoveQuest passes its stored quest name
    // through the same ScriptQuestId, so it finds the quest by naming the action that added it.
    OnNewQuest(ScriptQuestId(m_name), m_shortText, m_text);
    return 0;
}

bool CWARemoveQuest::ReadParams(CScriptReader& in) {
    return in.Text(m_questName, sizeof m_questName);
}

void CWARemoveQuest::SaveParams(CScriptWriter& out) const {
    out.Text(m_questName);
}

std::uint32_t CWARemoveQuest::Execute() {
    RemoveQuest(ScriptQuestId(m_questName));
    return 0;
}

// ---- 2: diplomacy ----

bool CWAChangeDiplSettings::ReadParams(CScriptReader& in) {
    m_kingdomA = in.U8();
    m_kingdomB = in.U8();
    // Bits 4 to 6 move up to bits 28 to 30 and their old place is cleared: 0x30 becomes
    // 0x30000000. Converting an already converted word changes nothing, because bits 4 to 6 are
    // clear by then.
    std::uint32_t flags = in.U32();
    // The relation bits become the wished relation bits.
    flags = (flags & ~0x70u) | ((flags & 0x70u) << 24);
    m_flags = flags;
    return !in.Failed();
}

void CWAChangeDiplSettings::SaveParams(CScriptWriter& out) const {
    out.U8(m_kingdomA);
    out.U8(m_kingdomB);
    out.U32(m_flags);
}

std::uint32_t CWAChangeDiplSettings::Execute() {
    // Both numbers come unchecked from the tail, so they are tested before they reach the
    // diplomacy calls; a kingdom out of range ends the action without a change.
    if (m_kingdomA >= kObjectKingdoms || m_kingdomB >= kObjectKingdoms)
        return 0;
    // The cleared bits 4 to 6 are filled from the relation in force, so the action alters the
    // wished relation and leaves the present one. With m_flags 0x30000000 and a current relation
    // of 0x10 the new word is 0x30000010.
    ChangeDiplomacy(m_kingdomA, m_kingdomB, m_flags | (GetDiplomacy(m_kingdomA, m_kingdomB) & 0x70u));
    return 0;
}

// ---- Object-set actions ----

bool CWAObjectSetAction::ReadParams(CScriptReader& in) {
    // Actions that extend this class call it before they read fields of their own, so the object
    // set stands at the head of their tail. Their SaveParams must keep the same order.
    return ReadObjectSet(in, m_set);
}

void CWAObjectSetAction::SaveParams(CScriptWriter& out) const {
    SaveObjectSet(out, m_set);
}

// 3
bool CWAChangeObjOwner::ReadParams(CScriptReader& in) {
    if (!CWAObjectSetAction::ReadParams(in))
        return false;
    m_kingdom = in.U8();
    return !in.Failed();
}

void CWAChangeObjOwner::SaveParams(CScriptWriter& out) const {
    CWAObjectSetAction::SaveParams(out);
    out.U8(m_kingdom);
}

std::uint32_t CWAChangeObjOwner::Execute() {
    // The objects are gathered in full before the first one changes hands, so a new owner cannot
    // alter which objects the set picked.
    ObjList objects;
    if (!CollectScriptObjects(m_set, *this, objects))
        return 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it)) {
        object->ChangeKingdom(m_kingdom);
        object->SetAutoAttack(1);
    }
    return 0;
}

// 4
bool CWASetObjProp::ReadParams(CScriptReader& in) {
    return CWAObjectSetAction::ReadParams(in) && ReadStatements(in, m_expression);
}

void CWASetObjProp::SaveParams(CScriptWriter& out) const {
    CWAObjectSetAction::SaveParams(out);
    out.Text(m_expression);
}

// Null is refused before the flags are read. A dying object is refused too, so the expression is
// not meant for objects on their way out.
bool CWASetObjProp::TestObject(CWVisualObject* object) {
    return object && (object->GetFlags() & kObjDying) == 0;
}

// The expression runs once for each collected object with that object as its context, so the same
// text can give a different result per object. An empty list runs nothing.
std::uint32_t CWASetObjProp::Execute() {
    ObjList objects;
    CollectScriptObjects(m_set, *this, objects);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it))
        EvaluateExpression(m_expression, object);
    return 0;
}

// ---- 5: expression ----

bool CWAExpression::ReadParams(CScriptReader& in) {
    return ReadStatements(in, m_expression);
}

void CWAExpression::SaveParams(CScriptWriter& out) const {
    out.Text(m_expression);
}

std::uint32_t CWAExpression::Execute() {
    // There is no context object here, unlike in CWASetObjProp. The result is dropped, so the
    // action matters only through what the expression itself changes.
    EvaluateExpression(m_expression, nullptr);
    return 0;
}

// ---- 6, 7: timers ----

bool CWASetTimer::ReadParams(CScriptReader& in) {
    if (!in.Text(m_expression, sizeof m_expression))
        return false;
    // The map tail holds the flag as one byte, and any non-zero value becomes 1. SaveParams writes
    // it as four bytes, which is why this class has a LoadParams of its own.
    m_countDown = in.U8() != 0 ? 1 : 0;
    return !in.Failed();
}

void CWASetTimer::SaveParams(CScriptWriter& out) const {
    out.Text(m_expression);
    out.U32(m_countDown);
}

// Must mirror SaveParams, not ReadParams: taking one byte here would leave three bytes of the flag
// unread and shift everything that follows.
bool CWASetTimer::LoadParams(CScriptReader& in) {
    if (!in.Text(m_expression, sizeof m_expression))
        return false;
    m_countDown = in.U32();
    return !in.Failed();
}

std::uint32_t CWASetTimer::Execute() {
    // The start value is computed before the variable is written, so an expression that uses the
    // timer's own variable still sees its old value. If that is 30 and the expression adds 10, the
    // timer starts from 40.
    const std::int32_t value = EvaluateExpression(m_expression, nullptr);
    // The timer and its variable share the action's name. A negative index means that no such
    // global variable exists; then no value is stored, but the timer is still started.
    const std::int16_t index = FindGlobalScriptVariable(m_name);
    if (index >= 0)
        GetGlobalVariables()[index].value = value;
    // The pointer is not kept here. The name given to Start is the link by which a timer is later
    // addressed, as CWAStopTimer does with its timer name.
    if (auto* timer = new (std::nothrow) CWScriptTimer())
        timer->Start(m_name, kScriptTimerStep, m_countDown != 0);
    return 0;
}

bool CWAStopTimer::ReadParams(CScriptReader& in) {
    return in.Text(m_timerName, sizeof m_timerName);
}

void CWAStopTimer::SaveParams(CScriptWriter& out) const {
    out.Text(m_timerName);
}

std::uint32_t CWAStopTimer::Execute() {
    StopScriptTimer(m_timerName);
    return 0;
}

// ---- 8, 9: outcome ----

bool CWAPlayerOutcome::ReadParams(CScriptReader& in) {
    m_players = in.U16();
    return !in.Failed() && in.Text(m_nextMap, sizeof m_nextMap);
}

void CWAPlayerOutcome::SaveParams(CScriptWriter& out) const {
    out.U16(m_players);
    out.Text(m_nextMap);
}

std::uint32_t CWAPlayerOutcome::Execute() {
    SetScriptFollowUpMap(m_nextMap);
    // One class serves both outcome kinds; this flag says whether the listed players are the
    // losers or the winners.
    const bool listedLose = m_kind == kActionPlayerLose;
    for (int player = 1; player <= kMaxPlayers; ++player) {
        tagPlayerSetup* setup = GetPlayerSetup(player);
        if (!setup)
            continue;
        // Bit 0 stands for player 1, so a mask of 5 lists players 1 and 3.
        const bool listed = (m_players & (1u << (player - 1))) != 0;
        // Each player with a setup gets a verdict, listed or not. With mask 5 the lose kind puts 1
        // and 3 out and lets the others win; the win kind does the reverse.
        if (listed == listedLose)
            setup->out = 1;
        else
            setup->won = 1;
    }
    // Called after the loop so that the check sees the marks of all players; inside the loop it
    // would judge a half-marked table.
    CheckDefeatedPlayers();
    return 0;
}

// ---- 11: load map ----

bool CWALoadMap::ReadParams(CScriptReader& in) {
    return in.Text(m_map, sizeof m_map);
}

void CWALoadMap::SaveParams(CScriptWriter& out) const {
    out.Text(m_map);
}

std::uint32_t CWALoadMap::Execute() {
    // A network game ignores the action completely: no win is marked and no follow-up map is set.
    if (IsNetworkGame())
        return 0;
    // Once the game is over its outcome stays as it is, and only the follow-up map below still
    // changes. Otherwise the local player alone is marked as winner before the check.
    if (!GetGameSessionState().gameOver) {
        if (tagPlayerSetup* setup = GetPlayerSetup(GetPlayerSetupTable().localPlayer))
            setup->won = 1;
        CheckDefeatedPlayers();
    }
    SetScriptFollowUpMap(m_map);
    return 0;
}

// ---- 12, 17, 19: the view ----

bool CWALockView::ReadParams(CScriptReader& in) {
    return ReadStatements(in, m_expression) && ReadAreaParam(in, m_area);
}

void CWALockView::SaveParams(CScriptWriter& out) const {
    out.Text(m_expression);
    SaveAreaParam(out, m_area);
}

std::uint32_t CWALockView::Execute() {
    const std::int32_t value = EvaluateExpression(m_expression, nullptr);
    // With an object, the view gets its handle and present tile; without one it gets handle 0 and
    // the area's x1 and y1. The value is the same in both cases.
    if (const CWVisualObject* object = GetAreaObject(m_area))
        GetInterfaceServices().LockView(object->GetHandle(), object->tileX, object->tileY, value);
    else
        GetInterfaceServices().LockView(0, m_area.x1, m_area.y1, value);
    return 0;
}

std::uint32_t CWAUnlockView::Execute() {
    GetInterfaceServices().UnlockView();
    return 0;
}

bool CWAScrollView::ReadParams(CScriptReader& in) {
    return ReadAreaParam(in, m_from) && ReadAreaParam(in, m_to);
}

void CWAScrollView::SaveParams(CScriptWriter& out) const {
    SaveAreaParam(out, m_from);
    SaveAreaParam(out, m_to);
}

std::uint32_t CWAScrollView::Execute() {
    // Rectangle centres, or the objects' positions.
    auto pointOf = [](const TScriptArea& area, TScriptPoint& point) {
        // Mode 0 is a rectangle and has a point of its own; in the other modes the point is the
        // tile of the object at the moment the action runs, and a missing object gives no point.
        if (area.mode == 0)
            return GetAreaPoint(area, point);
        const CWVisualObject* object = GetAreaObject(area);
        if (!object)
            return false;
        point = TScriptPoint{object->tileX, object->tileY};
        return true;
    };
    TScriptPoint from;
    TScriptPoint to;
    // Both ends must be found, or the view does not move at all; the action still finishes, so the
    // rule goes on.
    if (pointOf(m_from, from) && pointOf(m_to, to))
        GetInterfaceServices().ScrollView(from.x, from.y, to.x, to.y);
    return 0;
}

// ---- 13: chat ----

bool CWASendChatMesssage::ReadParams(CScriptReader& in) {
    return in.Text(m_text, sizeof m_text);
}

void CWASendChatMesssage::SaveParams(CScriptWriter& out) const {
    out.Text(m_text);
}

std::uint32_t CWASendChatMesssage::Execute() {
    // The stored line is the fallback, and m_text is never overwritten. An '@' line is therefore
    // evaluated afresh on each run and may show another text when a kept rule runs again.
    const char* text = m_text;
    if (text[0] == '@') {
        // Only a value that stands for the '@str' text is shown as a text;
        // any other value keeps the line as it stands.
        const std::int32_t value = EvaluateExpression(m_text, nullptr);
        if (value != 0)
            if (const char* shown = GetScriptText(value))
                text = shown;
    }
    GetViewServices().AddMessage(text, kScriptMessageColour);
    return 0;
}

// ---- 14, 15: story screen and message window ----

bool CWAShowStoryScreen::ReadParams(CScriptReader& in) {
    if (!in.Text(m_story, sizeof m_story))
        return false;
    // One character replaces one, so the length and the terminator stay valid. Text that was
    // already converted holds no line breaks and passes unchanged.
    for (char* c = m_story; *c; ++c)
        if (*c == '\n')
            *c = '\3';
    for (auto& text : m_texts)
        if (!in.Text(text, sizeof text))
            return false;
    m_flag = in.U8();
    return !in.Failed();
}

void CWAShowStoryScreen::SaveParams(CScriptWriter& out) const {
    out.Text(m_story);
    for (const auto& text : m_texts)
        out.Text(text);
    out.U8(m_flag);
}

// Runs as a poll in steps of 100 ms. The first call that finds the game unpaused and no story
// screen open opens one and sets m_open; later calls wait until it closes, clear m_open and return
// 0, which lets the rule go on. The pause is checked only before opening, so it cannot hold up an
// action whose screen has already closed.
std::uint32_t CWAShowStoryScreen::Execute() {
    CInterfaceServices& ui = GetInterfaceServices();
    if (m_open) {
        if (ui.IsStoryScreenOpen())
            return kWaitDelay;
        m_open = 0;
        return 0;
    }
    if (IsGamePaused() || ui.IsStoryScreenOpen())
        return kWaitDelay;
    // The first three texts are handed over as they stand, while the fourth is an expression,
    // evaluated when the screen opens and not when the map is read.
    ui.OpenStoryScreen(m_story, m_texts[0], m_texts[1], m_texts[2], m_flag,
                       EvaluateExpression(m_texts[3], nullptr));
    m_open = 1;
    return kWaitDelay;
}

bool CWAShowMessage::ReadParams(CScriptReader& in) {
    if (!in.Text(m_message, sizeof m_message))
        return false;
    for (auto& text : m_texts)
        if (!in.Text(text, sizeof text))
            return false;
    return true;
}

void CWAShowMessage::SaveParams(CScriptWriter& out) const {
    out.Text(m_message);
    for (const auto& text : m_texts)
        out.Text(text);
}

std::uint32_t CWAShowMessage::Execute() {
    CInterfaceServices& ui = GetInterfaceServices();
    // The window query does not tell whose message is open; m_open does. Without it an action
    // could not tell its own message from one opened by another rule, for whose end it must wait
    // before opening.
    if (m_open) {
        if (ui.IsScriptMessageOpen())
            return kWaitDelay;
        // Cleared like the story screen's, so that a kept rule shows the
        // message again each time it runs.
        m_open = 0;
        return 0;
    }
    if (IsGamePaused() || ui.IsScriptMessageOpen())
        return kWaitDelay;
    ui.OpenScriptMessage(m_message, m_texts[0], m_texts[1]);
    m_open = 1;
    return kWaitDelay;
}

// ---- 16: spawn ----

bool CWASpawnObj::ReadParams(CScriptReader& in) {
    m_classId = in.U16();
    if (in.Failed() || !ReadStatements(in, m_countExpression))
        return false;
    m_kingdom = in.U8();
    if (in.Failed() || !ReadAreaParam(in, m_area))
        return false;
    m_value = in.U8();
    return !in.Failed();
}

void CWASpawnObj::SaveParams(CScriptWriter& out) const {
    out.U16(m_classId);
    out.Text(m_countExpression);
    out.U8(m_kingdom);
    SaveAreaParam(out, m_area);
    out.U8(m_value);
}

std::uint32_t CWASpawnObj::Execute() {
    // Evaluated once, before the loop, so objects created on the way cannot change the count.
    // Results above kScriptMaxSpawnCount are cut to it; zero or less spawns nothing.
    std::int32_t count = EvaluateExpression(m_countExpression, nullptr);
    if (count > kScriptMaxSpawnCount)
        count = kScriptMaxSpawnCount;
    TScriptRect rect;
    if (count <= 0 || !GetAreaRect(m_area, rect))
        return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each object draws a point of its own. Both draws come before any step that can skip the
        // round, so a round always uses two random numbers here, even when its object is not
        // created.
        const std::int32_t x = GetGameRandom(rect.x1, rect.x2, 50);
        const std::int32_t y = GetGameRandom(rect.y1, rect.y2, 51);
        // A probe of the class gives the class's full creation record.
        tagObjCreateData shortRecord{};
        // The kingdom and m_value are passed only here; they can reach the final object only
        // through the record that the probe makes.
        CreateObjData(shortRecord, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), m_classId,
                      m_value, m_kingdom, 0);
        CWVisualObject* probe = CreateObject(m_classId, &shortRecord, kCreateLocal);
        if (!probe)
            continue;
        // Must be taken while the probe still exists. The unique_ptr owns the record and frees it
        // at the end of the round, also when the round is skipped.
        std::unique_ptr<tagObjCreateData> record(probe->MakeCreateData());
        // The probe never was on the map: its end is not counted as a loss.
        TObjectDef* definition = probe->definition;
        // The definition pointer and its counter are read before DestroyObject, because the probe
        // cannot be used afterwards. If the counter was 7 and the destruction raises it to 8, it
        // is set back to 7.
        const std::int32_t destroyed = definition ? definition->destroyed : 0;
        DestroyObject(probe);
        if (definition)
            definition->destroyed = destroyed;
        // Tested only after the probe has been removed, so a class that gives no record leaves no
        // probe behind.
        if (!record)
            continue;
        record->x = static_cast<std::int16_t>(x);
        record->y = static_cast<std::int16_t>(y);
        record->placementRadius = kSpawnPlacementRadius;
        // The result is not looked at and a failed creation is not repeated, so fewer objects than
        // the count may appear.
        CreateObject(m_classId, record.get(), kSpawnCreateFlags);
    }
    return 0;
}

// ---- 18: orders ----

bool CWAObjOrder::ReadParams(CScriptReader& in) {
    if (!CWAObjectSetAction::ReadParams(in) || !ReadAreaParam(in, m_area))
        return false;
    // The map editor stores the order kind as one byte; a tail that ends
    // there holds it so.
    m_order = in.Remaining() == 1 ? in.U8() : in.U16();
    return !in.Failed();
}

void CWAObjOrder::SaveParams(CScriptWriter& out) const {
    CWAObjectSetAction::SaveParams(out);
    SaveAreaParam(out, m_area);
    // A tail written here ends in two bytes, which sends ReadParams down its 16-bit branch; the
    // single-byte form occurs only in map tails.
    out.U16(m_order);
}

std::uint32_t CWAObjOrder::Execute() {
    // The target: the area's object, or its point.
    CWVisualObject* target = GetAreaObject(m_area);
    TScriptPoint point;
    // An area that names an object needs that object. If it is gone, no order is given, rather
    // than one aimed at a bare point.
    if (m_area.mode != 0 && !target)
        return 0;
    // The point is needed even with an object target, since relocating and unloading use it in
    // both cases.
    if (!GetAreaPoint(m_area, point))
        return 0;
    const std::uint32_t pointArgument = PackPoint(point.x, point.y);
    // Every object target is marked as an object, whatever the order.
    const std::uint32_t targetArgument =
        target ? (kScriptOrderObjectBit | target->GetHandle()) : pointArgument;

    ObjList objects;
    CollectScriptObjects(m_set, *this, objects);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it)) {
        switch (m_order) {
        case kScriptOrderRelocate:
            object->SetTilePosition(static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y),
                                    1);
            // The pixel position is the centre of the tile: tile 10 gives 10 * 32 + 16 = 336. The
            // tile and pixel positions are set together so that they agree. The 16-bit pixel value
            // can hold tiles up to 1023, which gives 32752.
            object->SetPixelPosition(static_cast<std::int16_t>(point.x * kTilePixels + kTilePixels / 2),
                                     static_cast<std::int16_t>(point.y * kTilePixels + kTilePixels / 2));
            break;
        case kScriptOrderMove:
            IssueExecOrder(object, "move", targetArgument, nullptr, 0);
            break;
        case kScriptOrderAttack:
            IssueExecOrder(object, target ? "attack" : "attack_ground", targetArgument, nullptr, 0);
            break;
        // Capture, like picking up an item and guarding, makes sense only with an object; given a
        // mere point, the order is skipped.
        case kScriptOrderCapture:
            if (target)
                IssueExecOrder(object, "capture", targetArgument, nullptr, 0);
            break;
        case kScriptOrderUnload:
            // Takes the point even when the area names an object, unlike the orders around it.
            IssueExecOrder(object, "unload", pointArgument, nullptr, 0);
            break;
        case kScriptOrderPickItem:
            if (target)
                IssueExecOrder(object, "pick_item", targetArgument, nullptr, 0);
            break;
        case kScriptOrderPatrol: {
            // The route starts at the tile where each object now stands, so objects of one set
            // patrol different routes to the same end. The argument 2 is the number of entries in
            // the array.
            const std::uint32_t ends[2] = {PackPoint(object->tileX, object->tileY), targetArgument};
            IssueExecOrder(object, "patrol", 2, ends, 0);
            break;
        }
        case kScriptOrderMoveAdvance:
            IssueExecOrder(object, "move_advance", targetArgument, nullptr, 0);
            break;
        case kScriptOrderGuard:
            if (target)
                IssueExecOrder(object, "guard", targetArgument, nullptr, 0);
            break;
        default:
            break;
        }
    }
    return 0;
}

// ---- 20: conversation ----

bool CWAConversation::ReadParams(CScriptReader& in) {
    return in.Text(m_conversation, sizeof m_conversation);
}

void CWAConversation::SaveParams(CScriptWriter& out) const {
    out.Text(m_conversation);
}

std::uint32_t CWAConversation::Execute() {
    // Only the start waits for the pause to end. After that the action returns 0 at once, so the
    // rule's next action does not wait for the conversation to finish, unlike after a story screen
    // or message.
    if (IsGamePaused())
        return kWaitDelay;
    StartScriptConversation(m_conversation);
    return 0;
}

// ---- 21, 26: destroy and erase ----

std::uint32_t CWADestroyObj::Execute() {
    ObjList objects;
    CollectScriptObjects(m_set, *this, objects);
    ObjList::TNode* it = nullptr;
    // The object is brought down through its damage handling, whereas CWAEraseObj calls
    // DestroyObject on it directly.
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it))
        object->TakeDamage(0, static_cast<std::uint16_t>(kScriptDestroyDamage), 0);
    return 0;
}

std::uint32_t CWAEraseObj::Execute() {
    ObjList objects;
    CollectScriptObjects(m_set, *this, objects);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it)) {
        // The AI must be told first: the call takes a reference to the object, which is no longer
        // valid after DestroyObject.
        GetAiServices().OnUnitEvent(*object);
        DestroyObject(object);
    }
    return 0;
}

// ---- 22: explore ----

bool CWAExploreArea::ReadParams(CScriptReader& in) {
    if (!ReadAreaParam(in, m_area) || !ReadStatements(in, m_durationExpression))
        return false;
    m_value = in.U8();
    return !in.Failed();
}

void CWAExploreArea::SaveParams(CScriptWriter& out) const {
    SaveAreaParam(out, m_area);
    out.Text(m_durationExpression);
    out.U8(m_value);
}

std::uint32_t CWAExploreArea::Execute() {
    if (IsNetworkGame())
        return 0;
    const std::int32_t duration = EvaluateExpression(m_durationExpression, nullptr);
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (m_area.mode != 0) {
        if (CWVisualObject* object = GetAreaObject(m_area)) {
            // Kingdom 1 is bit 0, so kingdom 3 gives mask 4. Numbers outside 1 to 32 give an empty
            // mask, because shifting a 32-bit value by a negative count or by 32 or more is
            // undefined.
            const std::uint32_t mask = local >= 1 && local <= 32 ? 1u << (local - 1) : 0;
            object->OnEvent(kEventRevealSurroundings, static_cast<std::uint32_t>(duration), mask);
        }
        return 0;
    }
    TScriptPoint centre;
    GetAreaPoint(m_area, centre);
    // Both corners belong to the area, hence the + 1: x1 = 10 and x2 = 19 make a width of 10.
    const std::int32_t width = static_cast<std::int32_t>(m_area.x2) - m_area.x1 + 1;
    const std::int32_t height = static_cast<std::int32_t>(m_area.y2) - m_area.y1 + 1;
    // Half the average side length: an area of 10 by 6 tiles gives (10 + 6) / 4 = 4.
    std::int32_t radius = (width + height) / 4;
    // The record takes the radius as one byte, so it is held within 0 to 255; a radius of 256
    // would otherwise wrap to 0. Corners in reversed order can make the sum negative.
    if (radius < 0)
        radius = 0;
    if (radius > 255)
        radius = 255;
    tagFogRevealerCreateData record{};
    MakeFogRevealerCreateData(
        record, static_cast<std::int16_t>(centre.x), static_cast<std::int16_t>(centre.y), local,
        static_cast<std::uint32_t>(duration), static_cast<std::uint8_t>(radius), m_value);
    CreateObject(kKindFogRevealer, &record, kCreateNoCost | kCreateNoPopulationCheck);
    return 0;
}

// ---- 23: appear ----

std::uint32_t CWAAppearObj::Execute() {
    const std::uint16_t listed =
        m_set.count < kScriptMaxListedObjects ? m_set.count : kScriptMaxListedObjects;
    for (std::uint16_t i = 0; i < listed; ++i) {
        // The handles are read straight from the set, not through CollectScriptObjects, because
        // the objects wanted here do not exist yet. Empty entries and objects already present are
        // passed over, so a second run does not bring in an object that is still there.
        const TObjectHandle handle = m_set.handles[i];
        if (handle != 0 && !GetObjectByHandle(handle))
            AppearMapObject(handle);
    }
    return 0;
}

// ---- 24: player status ----

bool CWAChangePlayerStatus::ReadParams(CScriptReader& in) {
    m_player = in.U8();
    m_statusA = in.U8();
    m_statusB = in.U8();
    return !in.Failed();
}

void CWAChangePlayerStatus::SaveParams(CScriptWriter& out) const {
    out.U8(m_player);
    out.U8(m_statusA);
    out.U8(m_statusB);
}

std::uint32_t CWAChangePlayerStatus::Execute() {
    tagPlayerSetup* setup = GetPlayerSetup(m_player);
    if (!setup)
        return 0;
    // Compared before the new values overwrite the old ones. Only a change from non-zero to 0
    // counts: 2 to 0 does, 2 to 1 and 0 to 0 do not.
    const bool clearedA = setup->statusA != 0 && m_statusA == 0;
    const bool clearedB = setup->statusB != 0 && m_statusB == 0;
    setup->statusA = m_statusA;
    setup->statusB = m_statusB;
    // Runs after both statuses are stored, so the check works with the new values.
    if (clearedA || clearedB)
        CheckDefeatedPlayers();
    return 0;
}

// ---- 25: lock and unlock ----

bool CWALockUnlockUnits::ReadParams(CScriptReader& in) {
    if (!CWAObjectSetAction::ReadParams(in))
        return false;
    m_unlock = in.U8();
    return !in.Failed();
}

void CWALockUnlockUnits::SaveParams(CScriptWriter& out) const {
    CWAObjectSetAction::SaveParams(out);
    out.U8(m_unlock);
}

std::uint32_t CWALockUnlockUnits::Execute() {
    ObjList objects;
    CollectScriptObjects(m_set, *this, objects);
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = objects.First(it); object; object = objects.Next(it)) {
        if (m_unlock) {
            object->ClearFlags(kObjectFlagScriptLocked);
        } else {
            object->SetFlags(kObjectFlagScriptLocked);
            // A locked object must not stay selected, so it is taken out of the selection as soon
            // as the flag is set. Unlocking does not select it again.
            if (object->GetFlags() & kObjSelected)
                GetViewServices().DeselectObject(*object);
        }
        object->OnStateChanged(0);
    }
    return 0;
}

// ---- 27: delay ----

bool CWADelay::ReadParams(CScriptReader& in) {
    return ReadStatements(in, m_expression);
}

void CWADelay::SaveParams(CScriptWriter& out) const {
    out.Text(m_expression);
    // The waiting mark is saved along with the text, so a game saved during the delay does not
    // begin the same delay again after loading. The map tail has no such field, hence the separate
    // LoadParams.
    out.U32(m_waiting);
}

bool CWADelay::LoadParams(CScriptReader& in) {
    if (!in.Text(m_expression, sizeof m_expression))
        return false;
    m_waiting = in.U32();
    return !in.Failed();
}

// Takes two calls per delay. With a value of 5000 the first call sets m_waiting and returns 5000,
// which holds the rule; the next clears the mark and returns 0. Clearing it lets a kept rule wait
// again on its next run.
std::uint32_t CWADelay::Execute() {
    if (m_waiting) {
        m_waiting = 0;
        return 0;
    }
    const std::int32_t value = EvaluateExpression(m_expression, nullptr);
    // Leaves before m_waiting is set; otherwise the mark would remain and the next run would skip
    // its delay.
    if (value == 0)
        return 0;
    m_waiting = 1;
    // A negative delay would wrap into weeks: it waits the shortest time.
    return value > 0 ? static_cast<std::uint32_t>(value) : 1;
}
