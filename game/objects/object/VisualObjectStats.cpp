// The root game object's combat values, experience, attack tests, spell
// effects, definition changes, state notifications, blinking and link chain.
#include "game/objects/object/VisualObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"

#include <cstdint>

namespace {

constexpr std::uint16_t kMsgBlink = 8200;
constexpr std::uint16_t kMsgSpellEffectEnd = 16640; // + effect number
constexpr std::uint32_t kBlinkStep = 100;           // ms
constexpr std::uint32_t kNoBlinkTime = 0xFFFFFFFF;
constexpr std::uint8_t kSpellEffectCount = 32;
// While spell effect 9 runs only friends may select the object; nothing
// attacks an object under effect 14.
constexpr std::uint8_t kEffectFriendSelectOnly = 9;
constexpr std::uint8_t kEffectUnassailable = 14;
constexpr std::uint8_t kKeepColouring = 255;
constexpr std::uint8_t kSightOfCells = 255;

// Classes that CanAttack singles out.
constexpr std::uint16_t kClassMagicGateway = 72;
constexpr std::uint16_t kClassResGold = 76;
constexpr std::uint16_t kClassResStone = 78;
constexpr std::uint16_t kClassDummy = 133;
// The highest level at which a unit still learns from a training dummy.
constexpr std::uint16_t kMaxDummyTrainingLevel = 7;

// A link chain is never longer than the object table; a longer walk is a
// cycle (a corrupt save) and stops.
constexpr std::uint32_t kMaxLinkWalk = 65536;
// Nesting of ForwardToLinked down a chain; deeper chains are cut there.
constexpr std::uint32_t kMaxForwardDepth = 4096;

// Keeps a value within a 16-bit field where a plain cast would wrap: -5 gives 0, and 70000 gives
// 65535, not 4464.
std::uint16_t ClampToU16(std::int32_t value) {
    if (value < 0)
        return 0;
    return value > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(value);
}

// The effect number has to be below 32, since a shift by the full width of the word is undefined;
// StartSpellEffect and EndSpellEffect test it before they come here.
std::uint32_t EffectBit(std::uint8_t effect) {
    return 1u << effect;
}

// The depth of ForwardToLinked calls in progress.
struct TLinkState {
    std::uint32_t forwardDepth = 0;
};

TLinkState g_links;

} // namespace

// ---- Combat values and experience ----

std::uint32_t CWVisualObject::GetAttack() {
    return static_cast<std::uint32_t>(attack) + level;
}

std::uint32_t CWVisualObject::GetDefence() {
    // Half the level, rounded up, goes on top of the stored defence: level 1 adds 1, level 3 adds
    // 2 and level 4 still adds 2.
    return static_cast<std::uint32_t>(defence) + (static_cast<std::uint32_t>(level) + 1) / 2;
}

void CWVisualObject::SetAttack(std::int32_t value) {
    attack = ClampToU16(value);
    OnStateChanged(0);
}

void CWVisualObject::SetDefence(std::int32_t value) {
    defence = ClampToU16(value);
    OnStateChanged(0);
}

// Raises the level by at most one per call: SetLevel puts the experience back to 0, so points
// beyond the threshold are not carried over. The threshold is level / speed in whole numbers:
// level 7 at speed 2 needs 3 points, and level 0 needs none.
void CWVisualObject::AddExperience(std::uint32_t points, std::uint32_t) {
    const TKingdom* k = GetKingdomRecord();
    // Without a kingdom record the limit is 0, which no level is below, so such an object gains
    // nothing.
    const std::uint16_t maxExp = k ? k->maxExp : 0;
    if (level >= maxExp)
        return;
    // A speed of 0 counts as 1: the threshold is then the level itself.
    const std::uint16_t speed = k && k->expSpeed != 0 ? k->expSpeed : 1;
    const std::uint32_t sum = static_cast<std::uint32_t>(experience) + points;
    experience = sum > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(sum);
    if (experience >= level / speed)
        SetLevel(static_cast<std::uint16_t>(level + 1));
}

void CWVisualObject::SetLevel(std::uint16_t value) {
    CAiServices& ai = GetAiServices();
    // Has to be read before the level changes, because OnCombatValueChange is handed the value
    // from before.
    const std::int32_t oldValue = ai.GetCombatValue(*this);
    level = value;
    experience = 0;
    if (ai.HasAiManager())
        ai.OnCombatValueChange(*this, oldValue);
    OnStateChanged(0);
}

// ---- Attack tests ----

bool CWVisualObject::CanAttack(CWVisualObject* target, std::uint32_t checkRange) {
    if ((m_flags & kObjUnit) && (!raceDef || !raceDef->pictures[PIC_ATTACK]))
        return false;
    if (!target || target == this)
        return false;
    const std::uint16_t classId = target->GetClassId();
    if (classId == kClassMagicGateway || classId == kClassResGold || classId == kClassResStone)
        return false;
    if (classId == kClassDummy) {
        // A dummy is a target just while the attacker can learn from it: level 7 passes, level 8
        // is refused, and so is a level that has reached the kingdom's maxExp.
        const TKingdom* k = GetKingdomRecord();
        const std::uint16_t maxExp = k ? k->maxExp : 0;
        if (Query(kQueryNoDummyTraining, 0) != 0 || level > kMaxDummyTrainingLevel || level >= maxExp)
            return false;
    }
    if (checkRange != 0 && !GetAutoAttack() && !IsTargetInRange(target))
        return false;
    if (target->spellEffects & EffectBit(kEffectUnassailable))
        return false;
    if (layer == 1 && target->layer == 2 && GetAttackRange() == 0)
        return false;
    if (movementKind == 2 && target->layer == 0)
        return false;
    return true;
}

// Measures from the attacker's centre to the nearest point of the rectangle, in half cells so that
// the centre of an object two cells wide is still a whole number. With range 0 the centre has to
// lie in the box or on its edge. A one-cell attacker at tileX 10, level with a rectangle that ends
// at 7, is 20 - 14 = 6 half cells away: range 3 reaches it (36 <= 36), range 2 does not (36 > 16).
bool CWVisualObject::IsRectInRange(const TShortRect& rect, std::uint32_t range) {
    // Everything in half cells: the attacker's centre and the rectangle's box.
    const std::int64_t cx = 2 * static_cast<std::int64_t>(tileX) + width;
    const std::int64_t cy = 2 * static_cast<std::int64_t>(tileY) + length;
    const std::int64_t left = 2 * static_cast<std::int64_t>(rect.left);
    const std::int64_t top = 2 * static_cast<std::int64_t>(rect.top);
    const std::int64_t right = 2 * static_cast<std::int64_t>(rect.right) + width;
    const std::int64_t bottom = 2 * static_cast<std::int64_t>(rect.bottom) + length;
    if (cx >= left && cx <= right && cy >= top && cy <= bottom)
        return true;
    if (range == 0)
        return false;
    const std::int64_t px = cx < left ? left : (cx > right ? right : cx);
    const std::int64_t py = cy < top ? top : (cy > bottom ? bottom : cy);
    const std::int64_t dx = cx - px;
    const std::int64_t dy = cy - py;
    const std::int64_t r = range;
    // Compares squares, so no root is needed; the factor 4 is the range turned into half cells,
    // (2r) squared.
    return dx * dx + dy * dy <= 4 * r * r;
}

// The target has to be within the attack range and beyond the minimum range; a distance of exactly
// the minimum is still too near. A minimum of 0 switches the second test off.
bool CWVisualObject::IsTargetInRange(CWVisualObject* target) {
    if (!target)
        return false;
    TShortRect rect;
    target->GetSurroundRect(rect);
    if (!IsRectInRange(rect, GetAttackRange()))
        return false;
    const std::uint8_t minRange = GetMinAttackRange();
    return minRange == 0 || !IsRectInRange(rect, minRange);
}

// ---- Definition change ----

void CWVisualObject::ChangeObjectDef(TObjectDef* newDefinition) {
    if (!newDefinition)
        return;
    ++newDefinition->alive;
    // The old sight leaves the sight map before currentSight changes, and the new one is counted
    // in at the end. Taken out with the new radius, cells of a larger old circle would stay
    // counted.
    UpdateObjectSight(tileX, tileY, -1);
    CAiServices& ai = GetAiServices();
    const std::int32_t oldValue = ai.GetCombatValue(*this);
    definition = newDefinition;
    raceDef = GetRaceDef(newDefinition, race);
    SetKind(newDefinition->classId);
    SetDrawDef(GetDrawDef(newDefinition, race), kKeepColouring, 0, 0);
    const std::uint8_t fogRange = raceDef ? raceDef->fogRange : 0;
    sightRadius = fogRange;
    if (currentSight != kSightOfCells)
        currentSight = fogRange;
    if (raceDef) {
        attack = ClampToU16(raceDef->attack);
        defence = ClampToU16(raceDef->defence);
        const std::uint16_t raceHealth = ClampToU16(raceDef->health);
        // Keeps the health in proportion and so has to run before maxHealth is replaced: 50 of 100
        // becomes 150 when the new maximum is 300. An old maximum of 0 leaves the health alone.
        if (maxHealth != 0)
            health = static_cast<std::uint16_t>(static_cast<std::uint32_t>(raceHealth) * health / maxHealth);
        maxHealth = raceHealth;
    }
    if (ai.HasAiManager())
        ai.OnCombatValueChange(*this, oldValue);
    UpdateObjectSight(tileX, tileY, +1);
}

// ---- Spell effects ----

void CWVisualObject::StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) {
    if (effect >= kSpellEffectCount)
        return;
    const std::uint16_t message = static_cast<std::uint16_t>(kMsgSpellEffectEnd + effect);
    CThreadManager* manager = GetThreadManager();
    // The new parameter is ignored here. With a duration of 0, or with no end pending, the effect
    // runs on unchanged.
    if (spellEffects & EffectBit(effect)) {
        // A running effect only has its end moved.
        if (duration != 0 && manager) {
            if (TCmdThread* thread = manager->FindThread(this, message))
                manager->Reschedule(thread, GetGameTime() + duration);
        }
        return;
    }
    spellEffects |= EffectBit(effect);
    if (duration != 0 && manager)
        manager->PostMessage(this, duration, message, 0, parameter);
    UpdateLook();
}

void CWVisualObject::EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t) {
    if (effect >= kSpellEffectCount || !(spellEffects & EffectBit(effect)))
        return;
    spellEffects &= ~EffectBit(effect);
    // A non-zero cancel also withdraws the pending end; left waiting, it could cut short a later
    // run of the same effect.
    if (cancel != 0) {
        if (CThreadManager* manager = GetThreadManager())
            manager->CancelMessage(this, static_cast<std::uint16_t>(kMsgSpellEffectEnd + effect));
    }
    UpdateLook();
}

void CWVisualObject::EndAllSpellEffects() {
    for (std::uint8_t effect = 0; effect < kSpellEffectCount; ++effect) {
        if (spellEffects & EffectBit(effect))
            EndSpellEffect(effect, 1, 0);
    }
}

// ---- Blinking and the pending message ----

void CWVisualObject::PostDelayedCommand(std::uint32_t count, std::uint32_t time) {
    CThreadManager* manager = GetThreadManager();
    // One blink message is pending at a time: a second request is dropped and touches neither
    // lastBlinkTime nor the flag.
    if (!manager || manager->FindThread(this, kMsgBlink))
        return;
    if (time != kNoBlinkTime)
        lastBlinkTime = time;
    // The count travels in the message parameter, cut to its low 16 bits, so 65537 arrives as 1.
    manager->PostMessage(this, kBlinkStep, kMsgBlink, 0, count & 0xFFFF);
    m_flags ^= kObjBlink;
    InvalidateMarks();
}

void CWVisualObject::CancelDelayedCommand() {
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelMessage(this, kMsgBlink);
    ClearFlags(kObjBlink);
    InvalidateMarks();
}

void CWVisualObject::CancelDelayedMessage() {
    if (!delayedThread)
        return;
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelThread(this, delayedThread);
    delayedThread = nullptr;
}

// ---- State notifications and selection ----

void CWVisualObject::OnStateChanged(std::uint32_t what) {
    bool selected = (m_flags & kObjSelected) != 0;
    // An object held by another counts as selected when its holder is, so the orders panel also
    // follows changes inside a selected holder.
    if (!selected && holderHandle != 0) {
        if (CWVisualObject* holder = GetObjectByHandle(holderHandle))
            selected = (holder->GetFlags() & kObjSelected) != 0;
    }
    CViewServices& view = GetViewServices();
    if (selected)
        view.UpdateOrdersPanel(what);
    if (view.GetStatusBarOption() != 0)
        InvalidateMarks();
}

bool CWVisualObject::IsSelectable() {
    if (!(m_flags & kObjSelectable) || (m_flags & kObjDying))
        return false;
    if (spellEffects & EffectBit(kEffectFriendSelectOnly))
        return IsFriendOf(GetGameSettings().localKingdom) != 0;
    return true;
}

// ---- The link chain ----

void CWVisualObject::LinkTo(TObjectHandle handle, std::uint32_t) {
    CWVisualObject* target = GetObjectByHandle(handle);
    if (!target)
        return;
    // Puts this object at the head of the target's chain: with head 5, object 9 gets linkNext 5
    // and the head becomes 9. The old head has to be copied before it is overwritten, or the rest
    // of the chain is lost. An object still in a chain must be unlinked first, since its linkNext
    // is replaced here.
    linkTarget = handle;
    linkNext = target->linkHead;
    target->linkHead = m_handle;
}

// The chain can be followed one way, so unless this object is the head, the walk looks for the one
// that points at it and joins that to linkNext.
void CWVisualObject::Unlink(std::uint32_t) {
    CWVisualObject* target = GetObjectByHandle(linkTarget);
    if (!target)
        return;
    if (target->linkHead == m_handle) {
        target->linkHead = linkNext;
        return;
    }
    TObjectHandle handle = target->linkHead;
    for (std::uint32_t steps = 0; handle != 0 && steps < kMaxLinkWalk; ++steps) {
        CWVisualObject* linker = GetObjectByHandle(handle);
        if (!linker)
            return;
        if (linker->linkNext == m_handle) {
            linker->linkNext = linkNext;
            return;
        }
        handle = linker->linkNext;
    }
}

// Hands the value down the chain by recursion. The depth counter is shared by all objects and has
// to go down again after the call, or later walks would be cut short.
void CWVisualObject::ForwardToLinked(std::uintptr_t value, std::uint32_t chain) {
    CWVisualObject* next = GetObjectByHandle(linkNext);
    if (!next || next == this || g_links.forwardDepth >= kMaxForwardDepth)
        return;
    ++g_links.forwardDepth;
    next->ForwardToLinked(value, chain);
    --g_links.forwardDepth;
}
