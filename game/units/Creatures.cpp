/*
 * Constructs creatures by kind and holds the behaviour in which the crusader, bat, troll, bear,
 * ghost, dragon and messiah differ from the plain unit. The classes mostly test or add something
 * around the base method and leave the rest to it. Cow and bear share WanderStep, which only picks
 * a cell, and RunOwnProgramStep, which runs such a step and moves the program on. Strikes, spells
 * and program steps may remove the creature itself, so its handle or a run scope is checked before
 * its members are used again.
 */
#include "game/units/Creatures.h"

#include "game/units/Casters.h"

#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/units/Cow.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Eagle.h"
#include "game/units/Missiles.h"
#include "game/units/Ninja.h"
#include "game/units/Spells.h"

#include <algorithm>
#include <new>

namespace {

// The state flag of a unit that attacks on its own.
constexpr std::uint32_t kObjAggressive = 0x10000;
// The state flag of an object that is no one's target.
constexpr std::uint32_t kObjNotTargetable = 0x4000;

constexpr std::uint8_t kDamageMagic = 3;

constexpr int kSpellHeal = 2;
constexpr int kSpellRaiseDead = 12;
constexpr int kSpellCurse = 20;

// Sound channels of the attacks.
constexpr std::uint32_t kChannelMessiah = 8;
constexpr std::uint32_t kChannelDragon = 10;
constexpr std::uint32_t kChannelBat = 11;

constexpr std::int16_t kDyingDragonDepth = 300;
constexpr WORD kFireDepth = 200;

// The bear's idle program.
constexpr std::uint32_t kBearIdleParameter = 6;
constexpr std::uint32_t kStayInHolderDelay = 10000;
constexpr std::uint32_t kUnboundedWander = 0xFFFF;

// The flame bolt's pace, draw mode and level, and flight step period.

bool StillStands(TObjectHandle handle, const CWVisualObject* object) {
    // Compares the pointer without following it, so it also works for an object that has been
    // deleted. The handle has to be copied before the call that may delete it.
    return handle != 0 && GetObjectByHandle(handle) == object;
}

// Whether a living creature may take the target on at all: no building,
// nothing that is no one's target, nothing lifeless.
bool IsLivingPrey(CWVisualObject& target) {
    return !(target.GetFlags() & (kObjBuilding | kObjNotTargetable)) && target.Query(kQueryNotLiving, 0) == 0;
}

TShortPoint PixelCentre(const CWVisualObject& object) {
    TShortRect rect;
    object.GetPixelTileRect(rect);
    // The 1 is added because the right and bottom edges belong to the rectangle: edges 32 and 63
    // give (32 + 63 + 1) / 2 = 48.
    return TShortPoint{static_cast<std::int16_t>((rect.left + rect.right + 1) / 2),
                       static_cast<std::int16_t>((rect.top + rect.bottom + 1) / 2)};
}

const tagSoundDef* AttackSound(const CWVisualObject& unit) {
    return unit.raceDef ? unit.raceDef->sounds[SND_ATTACK] : nullptr;
}

} // namespace

// The caller owns the new object, which is constructed but not yet initialised. Null means either
// a kind not listed here or a failed allocation.
CWVisualObject* ConstructCreature(std::uint16_t kind) {
    switch (kind) {
    case kKindCrusader:
        return new (std::nothrow) CWCrusader();
    case kKindNinja:
        return new (std::nothrow) CWNinja();
    case kKindSpy:
        return new (std::nothrow) CWSpy();
    case kKindBat:
        return new (std::nothrow) CWBat();
    case kKindTroll:
        return new (std::nothrow) CWTroll();
    case kKindBear:
        return new (std::nothrow) CWBear();
    case kKindGhost:
        return new (std::nothrow) CWGhost();
    case kKindDragon:
        return new (std::nothrow) CWDragon();
    case kKindMessiah:
        return new (std::nothrow) CWMessiah();
    case kKindCow:
        return new (std::nothrow) CWCow();
    case kKindBird:
        return new (std::nothrow) CWBird();
    case kKindEagle:
        return new (std::nothrow) CWEagle();
    default:
        return nullptr;
    }
}

// ---- Commands carried out by the classes ----

std::uint16_t WanderStep(CWUnit& unit) {
    const TProgramCmd* in = unit.cmdIn ? unit.cmdIn : unit.currentCmd;
    TProgramCmd* out = unit.cmdOut;
    const std::int32_t size = GetMapSize();
    if (!in || !out || size <= 0)
        return 2;
    // B is capped before it becomes signed, so a huge value cannot turn into a negative margin.
    // With size 20 and margin 12 the limits would be 12 and 7, and the map's middle, 9, replaces
    // both.
    const std::int32_t margin = static_cast<std::int32_t>(in->B() > 0x7FFF ? 0x7FFF : in->B());
    std::int32_t low = margin;
    std::int32_t high = size - 1 - margin;
    // A map too small for the margin keeps its middle.
    if (low > high)
        low = high = (size - 1) / 2;
    std::int32_t left = low, top = low, right = high, bottom = high;
    // A holds the radius. At 0xFFFF or more this block is skipped, and the cell is drawn from the
    // whole square inside the margin.
    if (in->A() < kUnboundedWander) {
        const auto radius = static_cast<std::int32_t>(in->A());
        // A centre left negative is the wanderer's own cell.
        const std::int32_t cx = in->X1() < 0 || in->Y1() < 0 ? unit.tileX : in->X1();
        const std::int32_t cy = in->X1() < 0 || in->Y1() < 0 ? unit.tileY : in->Y1();
        // With limits 5 and 94, a centre at 3 and radius 1, the left edge becomes 5 and the right
        // edge 4. The range is then empty, and the clamp below sets both to 5.
        left = std::max(low, cx - radius);
        top = std::max(low, cy - radius);
        right = std::min(high, cx + radius);
        bottom = std::min(high, cy + radius);
        // A centre outside the allowed square wanders back into it.
        if (left > right)
            left = right = std::clamp<std::int32_t>(cx, low, high);
        if (top > bottom)
            top = bottom = std::clamp<std::int32_t>(cy, low, high);
    }
    const auto x = static_cast<std::int16_t>(GetGameRandom(left, right, 0));
    const auto y = static_cast<std::int16_t>(GetGameRandom(top, bottom, 0));
    // Nothing moves here: the cell is left in the output command for the command that does the
    // walking.
    out->SetCell(x, y);
    out->SetB(0);
    return 1;
}

std::uint32_t RunOwnProgramStep(CWUnit& unit, TCmdThread& thread,
                                std::uint16_t (*step)(CWUnit& unit, TCmdThread& thread,
                                                      std::uint32_t& delay)) {
    // The scope remembers whether the unit outlives the step. It is asked before each later use of
    // the unit, as both the step and RunProgram can remove it.
    CProgramRunScope scope(&unit);
    std::uint32_t delay = 0;
    const std::uint16_t result = step(unit, thread, delay);
    if (!scope.Alive())
        return 0;
    // The step started another program: its own step message carries on.
    if (unit.programThread != &thread)
        return 0;
    // A step result of 0 means the command goes on after its own delay. Another result ends the
    // command, and RunProgram supplies the next delay.
    const std::uint32_t next = result != 0 ? unit.RunProgram(result) : delay;
    // A zero delay ends this thread, so the unit must let go of it. The comparison spares a thread
    // that a newly started program has put in its place.
    if (scope.Alive() && next == 0 && unit.programThread == &thread)
        unit.programThread = nullptr;
    return next;
}

// ---- Crusader ----

CWCrusader::CWCrusader() {
    SetFlags(kObjAggressive);
}

void CWCrusader::SetCrusadeAnchor(CWVisualObject* anchor) {
    if (m_flags & kObjNotOnMap)
        return;
    // The handle is stored before joining, so code called from JoinCrusade already finds the
    // anchor through GetCrusadeAnchor.
    crusadeAnchor = anchor ? anchor->GetHandle() : 0;
    if (anchor)
        GetCrusadeServices().JoinCrusade(*anchor, *this);
}

CWVisualObject* CWCrusader::GetCrusadeAnchor() const {
    // Looked up anew on each call, since the anchor may disappear before the crusader does.
    // Callers must expect null.
    return crusadeAnchor ? GetObjectByHandle(crusadeAnchor) : nullptr;
}

std::int32_t CWCrusader::ExecuteStep() {
    if (currentCmd && program && currentCmd->Id() == kCmdDie) {
        if (CWVisualObject* anchor = GetCrusadeAnchor()) {
            // The anchor is cleared before LeaveCrusade, so calls coming back from it see no
            // anchor and a repeated Die step cannot leave twice. If leaving removes the crusader,
            // -1 is returned without touching it.
            const TObjectHandle self = m_handle;
            crusadeAnchor = 0;
            GetCrusadeServices().LeaveCrusade(*anchor, *this);
            if (!StillStands(self, this))
                return -1;
        }
    }
    return CWUnit::ExecuteStep();
}

std::uint32_t CWCrusader::Save(CSaveWriter& writer) const {
    if (CWUnit::Save(writer) != 0)
        return 1;
    // The anchor is written as a save chunk id, not as its handle. An anchor that no longer exists
    // is written as 0.
    const CWVisualObject* anchor = GetCrusadeAnchor();
    WriteSaveU32(writer,
                 anchor ? writer.AddSaveChunk(static_cast<const CTimedObject*>(anchor), kSaveTypeGameObject)
                        : 0);
    return 0;
}

std::uint32_t CWCrusader::Load(CSaveReader& reader) {
    if (CWUnit::Load(reader) != 0)
        return 1;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    TObjectHandle anchor = 0;
    // The id is turned into an object only while the reader is remapping; otherwise the crusader
    // loads without an anchor. An id that cannot be resolved then fails the load before
    // crusadeAnchor is changed.
    if (id != 0 && reader.IsRemapping()) {
        auto* object = static_cast<CWVisualObject*>(
            static_cast<CTimedObject*>(LoadSavedObject(reader, id, kSaveTypeGameObject)));
        if (!object)
            return 1;
        anchor = object->GetHandle();
    }
    crusadeAnchor = anchor;
    return 0;
}

std::uint32_t CWCrusader::GetSyncChecksum() {
    return CWUnit::GetSyncChecksum() + crusadeAnchor;
}

// ---- Bat ----

CWBat::CWBat() {
    SetFlags(kObjAggressive);
}

bool CWBat::CanAttack(CWVisualObject* target, std::uint32_t checkRange) {
    // The prey test follows the null check because it takes a reference and reads the target's
    // flags.
    if (!target || !IsLivingPrey(*target))
        return false;
    return CWFlyingUnit::CanAttack(target, checkRange);
}

void CWBat::StrikeTarget(CWVisualObject* target) {
    // Played before the strike, because the blow may remove the bat whose handle the sound needs.
    PlayObjectSound(nullptr, "bat_attack", kChannelBat, m_handle, 0, 0);
    CWFlyingUnit::StrikeTarget(target);
}

// ---- Troll ----

CWTroll::CWTroll() {
    SetFlags(kObjAggressive);
}

void CWTroll::StrikeTarget(CWVisualObject* target) {
    if (!target)
        return;
    // The value is capped before it is narrowed to 16 bits. An attack of 70000 deals 65535, where
    // a bare cast would leave 4464.
    const std::uint32_t value = GetAttack();
    target->TakeDamage(0, static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value), m_handle);
}

// ---- Bear ----

CWBear::CWBear() {
    SetFlags(kObjAggressive);
}

// Only the Wander step is taken over. Pending and no-manna threads go to the unit, which also
// handles the other messages.
std::uint32_t CWBear::OnMessage(TCmdThread* thread) {
    if (thread && thread->MessageID == kMsgProgramStep && currentCmd && program &&
        currentCmd->Id() == kCmdWander && thread->State != kThreadStatePending &&
        thread->State != kThreadStateNoManna)
        return RunOwnProgramStep(*this, *thread,
                                 [](CWUnit& unit, TCmdThread&, std::uint32_t&) { return WanderStep(unit); });
    return CWUnit::OnMessage(thread);
}

bool CWBear::CanAttack(CWVisualObject* target, std::uint32_t checkRange) {
    // The layer test keeps the bear to targets on layer 1, whatever the unit's own test would
    // allow.
    if (!target || target->layer != 1 || !IsLivingPrey(*target))
        return false;
    return CWUnit::CanAttack(target, checkRange);
}

CWVisualObject* CWBear::FindTarget() {
    // About three calls in ten go on to a real search, so a bear often leaves nearby prey alone
    // for a while.
    if (GetGameRandom(0, 100, 0) >= 30)
        return nullptr;
    return CWUnit::FindTarget();
}

std::uint16_t CWBear::IdleStep(std::uint32_t& delay) {
    // Ends the idle command at once, before a random number is drawn or an animation changed.
    if (programThread && programThread->State == kThreadStatePending)
        return 1;
    // About one step in five is spent on the second idle picture. It returns before the time check
    // below, so a bear that eats past its limit stays idle until a later step of the other kind.
    if (GetGameRandom(0, 100, 0) < 20) {
        tagDrawDef* eat = raceDef ? raceDef->pictures[PIC_IDLE2] : nullptr;
        if (eat)
            SetDrawDef(eat, -1, 0, 0);
        delay = eat ? GetAnimationLength(eat) : kIdleStepMs;
        idleTime += delay;
        return 0;
    }
    // The unit's idle step may start another program or remove the bear. The thread and handle are
    // noted first, and if either has changed the result is passed on without touching the idle
    // time.
    const TCmdThread* thread = programThread;
    const TObjectHandle self = m_handle;
    const std::uint16_t result = CWUnit::IdleStep(delay);
    if (!StillStands(self, this) || programThread != thread || result != 0)
        return result;
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    // The parameter is in seconds and idleTime in milliseconds, so 6 ends the idling at 6000. Zero
    // sets no time limit here.
    const std::uint32_t seconds = in ? in->A() : 0;
    if (seconds != 0 && idleTime >= seconds * 1000) {
        idleTime = 0;
        return 1;
    }
    return 0;
}

TProgram* CWBear::MakeDefaultProgram(std::uint32_t delay) {
    if (preIdleProgram)
        return CWUnit::MakeDefaultProgram(delay);
    if (m_flags & kObjInside) {
        TProgram* p = NewProgram(kProgStayInHolder, 1);
        // A bear inside a holder gets a program of one delay command and does not wander.
        p->SetPriority(kProgramPriorityIdle);
        SetProgramCmd(p, 1, kCmdDelay, 1, 1, 1, 1)->SetA(kStayInHolderDelay);
        return p;
    }
    // Three commands form a loop: idle, pick a cell, move there and idle again.
    TProgram* p = NewProgram(kProgBearIdle, 3);
    p->SetPriority(kProgramPriorityIdle);
    SetProgramCmd(p, 1, kCmdIdle, 2, 1, 1, 1)->SetA(kBearIdleParameter);
    TProgramCmd* wander = SetProgramCmd(p, 2, kCmdWander, 3, 1, 2, 3);
    // With the radius unbounded WanderStep does not use this centre, so the bear may be sent to
    // any cell of the map. The zero margin lets it reach the edges.
    wander->SetCell(tileX, tileY);
    wander->SetA(kUnboundedWander);
    wander->SetB(0);
    SetProgramCmd(p, 3, kCmdMove, 1, 1, 3, 3)->SetC(2);
    p->SetCurrent(1);
    return p;
}

// ---- Ghost ----

CWGhost::CWGhost() {
    SetFlags(kObjAggressive);
}

void CWGhost::StrikeTarget(CWVisualObject* target) {
    // The ordinary blow comes first and may cost the ghost its own place on the map. Only a ghost
    // still there goes on to the curse, in about 7 strikes of 100, cast at its own cell and not at
    // the target's.
    const TObjectHandle self = m_handle;
    CWUnit::StrikeTarget(target);
    if (!StillStands(self, this))
        return;
    if (GetGameRandom(0, 1000, 0) < 71)
        CastSpell(kSpellCurse, tileX, tileY, 0, m_handle, 0);
}

// ---- Dragon ----

CWDragon::CWDragon() {
    SetFlags(kObjAggressive);
    shadowX = 40;
    shadowY = 70;
}

std::int32_t CWDragon::ExecuteStep() {
    // Read before the base step, which may change the current command. The depth is set after that
    // step, so that the step cannot overwrite it.
    const bool dying = currentCmd && program && currentCmd->Id() == kCmdDie;
    const TObjectHandle self = m_handle;
    const std::int32_t result = CWFlyingUnit::ExecuteStep();
    if (dying && StillStands(self, this))
        SetDepth(kDyingDragonDepth);
    return result;
}

TShortPoint GetDragonFireOffset(std::uint8_t facing) {
    static constexpr TShortPoint kOffsets[8] = {{0, 90},  {78, 63},   {110, 0},  {78, -63},
                                                {0, -90}, {-63, -63}, {-110, 0}, {-78, 63}};
    // The mask keeps the index inside the table for every facing: 9 is read as 1 and gives (78,
    // 63).
    return kOffsets[facing & 7];
}

void CWDragon::StrikeTarget(CWVisualObject* target) {
    if (!target)
        return;
    PlayObjectSound(AttackSound(*this), nullptr, kChannelDragon, m_handle, 0, 0);
    // Positions, facing and attack value are all read before the damage is dealt, because the blow
    // may remove the target or the dragon.
    const TShortPoint own = PixelCentre(*this);
    const TShortPoint aim = PixelCentre(*target);
    const std::uint8_t facing = GetFacing();
    const TObjectHandle self = m_handle;
    const std::uint32_t value = GetAttack();
    target->TakeDamage(kDamageMagic, static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value), m_handle);
    // The fire is only a picture, as the damage has already been dealt. A hidden dragon shows
    // none.
    if (!StillStands(self, this) || (m_flags & kObjHidden))
        return;
    const TShortPoint offset = GetDragonFireOffset(facing);
    // The fire lies halfway between the two centres, shifted by the facing's offset. From (100,
    // 100) to (300, 100) with facing 2 it appears at (200 + 110, 100 + 0) = (310, 100).
    tagAnimCreateData record;
    game::CreateObjData(record, static_cast<std::int16_t>((own.x + aim.x) / 2 + offset.x),
                        static_cast<std::int16_t>((own.y + aim.y) / 2 + offset.y), "dragon_fire", 0, 1,
                        kFireDepth, 0, 0, 1, 0, 0, 0);
    if (CWVisualObject* fire = CreateObject(kKindAnimation, &record, 0))
        fire->SetFrame(0, facing);
}

// ---- Messiah ----

CWMessiah::CWMessiah() {
    SetFlags(kObjAggressive);
}

std::uint32_t CWMessiah::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // Magic damage ends here, so neither the amount nor the attacker reaches the unit's own
    // handling.
    if (damageKind == kDamageMagic)
        return 1;
    return CWUnit::TakeDamage(damageKind, amount, attacker);
}

void CWMessiah::StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter) {
    // The listed effects are dropped without a report to the caller; others start as on a normal
    // unit.
    switch (effect) {
    case 6:
    case 7:
    case 13:
    case 14:
    case 20:
        return;
    default:
        CWUnit::StartSpellEffect(effect, duration, parameter);
    }
}

int GetMessiahSpell(std::int32_t draw) {
    static constexpr int kSpells[8] = {2, 0, 1, 6, 12, 14, 17, 20};
    // Draw 4 gives spell 12, while draws from 8 up give -1. StrikeTarget draws up to 30, so
    // roughly three strikes in four go straight to the flame bolt.
    return draw >= 0 && draw < 8 ? kSpells[draw] : -1;
}

void CWMessiah::StrikeTarget(CWVisualObject* target) {
    const int spell = GetMessiahSpell(GetGameRandom(0, 30, 0));
    // The order matters: the cost is asked only for a real spell, and the target is known to exist
    // before the branch below reads its rectangle.
    if (spell >= 0 && target && manna >= GetSpellManaCost(spell, this)) {
        std::uint32_t cast = 0;
        if (spell == kSpellHeal) {
            // Heals at three quarters of full health or less. With a maximum of 200, 150 passes
            // (600 <= 600) and 151 does not (604 > 600).
            if (static_cast<std::uint32_t>(health) * 4 <= static_cast<std::uint32_t>(maxHealth) * 3)
                cast = CastSpell(spell, tileX, tileY, m_handle, m_handle, 0);
        } else if (spell == kSpellRaiseDead) {
            cast = CastSpell(spell, tileX, tileY, 0, m_handle, 0);
        } else {
            TShortRect rect;
            target->GetTileRect(rect);
            // Distance is counted in cells to the nearest edge of the target. For columns 10 to
            // 12, a messiah at 7 or 15 is 3 away and one at 11 is 0 away. The larger of the two
            // axes then counts.
            const std::int32_t dx =
                tileX < rect.left ? rect.left - tileX : (tileX > rect.right ? tileX - rect.right : 0);
            const std::int32_t dy =
                tileY < rect.top ? rect.top - tileY : (tileY > rect.bottom ? tileY - rect.bottom : 0);
            const std::int32_t distance = dx > dy ? dx : dy;
            // The cast must be possible from one cell less than the full range, so a range of 5
            // accepts distances up to 4. The range is made signed first, so a range of 0 gives -1
            // and refuses the cast instead of wrapping.
            if (distance <= static_cast<std::int32_t>(GetSpellRange(spell, this)) - 1)
                cast = CastSpell(spell, target->tileX, target->tileY, target->GetHandle(), m_handle, 0);
        }
        if (cast == 1)
            return;
    }
    // Reached whenever no spell was cast: no spell drawn, too little manna, health too high to
    // heal, target too far, or a failed cast. The messiah thus does not waste its strike.
    LaunchFlameBolt(*this, target, "flame_bolt", kChannelMessiah);
}
