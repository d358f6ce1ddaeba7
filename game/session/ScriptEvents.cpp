// The event nodes of a map script: named tests that expressions use by name.
#include "game/session/ScriptNodes.h"

#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScriptExpression.h"
#include "gamedata/defs/ObjectDefs.h"

#include <cstdint>

namespace {

// Kingdoms whose destroyed-object counters the destroyed event adds up.
constexpr std::uint32_t kDestroyedCountKingdoms = 11;
// Flags of a unit that counts as a fighter when it holds another.
constexpr std::uint32_t kHeldFighterFlags = 0x10010;

bool DefinitionMatches(const TObjectDef& definition, std::int16_t classId) {
    // A definition with class id 0 is passed over first, so not even kScriptClassAny counts it.
    if (definition.classId == 0)
        return false;
    switch (classId) {
    case kScriptClassAny:
        return true;
    case kScriptClassUnit:
        return (definition.flags & OBJDEF_UNIT) != 0;
    case kScriptClassFighter:
        return (definition.flags & OBJDEF_UNIT) != 0 && definition.classId >= kFirstFighterClass &&
               definition.classId <= kLastFighterClass;
    case kScriptClassBuilding:
        return (definition.flags & OBJDEF_BUILDING) != 0;
    default:
        // Other ids name one class exactly. The sign is tested before the cast, which would turn a
        // negative id into a large one: -100 would match class 65436.
        return classId >= 0 && definition.classId == static_cast<std::uint16_t>(classId);
    }
}

} // namespace

// ---- Object-set events ----

bool CWEObjectSetEvent::ReadParams(CScriptReader& in) {
    return ReadObjectSet(in, m_set);
}

void CWEObjectSetEvent::SaveParams(CScriptWriter& out) const {
    SaveObjectSet(out, m_set);
}

// Passes the event itself along as the object test, so a derived class changes the outcome through
// TestObject or by wrapping this call.
std::uint32_t CWEObjectSetEvent::Test() {
    ObjList objects;
    return CollectScriptObjects(m_set, *this, objects) ? 1 : 0;
}

// ---- 1001: destroyed ----

bool CWEObjDestroyed::TestObject(CWVisualObject* object) {
    return !IsScriptObjectAlive(object);
}

std::uint32_t CWEObjDestroyed::Test() {
    // Mode 0 is left to the object tests of the base class. Other modes compare a number, taken
    // from the counters of the definitions.
    if (m_set.mode == 0)
        return CWEObjectSetEvent::Test();
    std::int64_t sum = 0;
    if (g_pObjDef) {
        for (std::uint32_t kingdom = 1; kingdom <= kDestroyedCountKingdoms; ++kingdom) {
            // Bit 0 stands for kingdom 1: a mask of 5 adds up kingdoms 1 and 3. The definitions of
            // kingdom 3 begin at 3 * kObjDefsPerBlock.
            if ((m_set.kingdoms & (1u << (kingdom - 1))) == 0)
                continue;
            const TObjectDef* block = g_pObjDef + kingdom * kObjDefsPerBlock;
            for (std::uint32_t i = 0; i < g_wObjDefCount && i < kObjDefsPerBlock; ++i)
                if (DefinitionMatches(block[i], m_set.classId))
                    sum += block[i].destroyed;
        }
    }
    // No context object is given, so '$health' and the like do not read an object here. With a sum
    // of 5 and a count of 3, compare 0 (at least) holds and other values (at most) do not.
    const std::int64_t n = EvaluateExpression(m_set.countExpression, nullptr);
    return (m_set.compare == 0 ? sum >= n : sum <= n) ? 1 : 0;
}

// ---- 1002: enter holder ----

bool CWEObjEnterHolder::ReadParams(CScriptReader& in) {
    return CWEObjectSetEvent::ReadParams(in) && ReadHolderParam(in, m_holder);
}

void CWEObjEnterHolder::SaveParams(CScriptWriter& out) const {
    CWEObjectSetEvent::SaveParams(out);
    SaveHolderParam(out, m_holder);
}

bool CWEObjEnterHolder::TestObject(CWVisualObject* object) {
    if (!IsScriptObjectAlive(object) || object->holderHandle == 0)
        return false;
    const CWVisualObject* holder = GetObjectByHandle(object->holderHandle);
    if (!holder)
        return false;
    // With bit 0 of the mode clear the holder is one given object, matched by handle; otherwise it
    // is described by kingdom mask and class.
    if ((m_holder.mode & 1) == 0)
        return holder->GetHandle() == m_holder.holder;
    // A mask of 0 accepts a holder of whatever kingdom. Otherwise the kingdom must be 1 to 16
    // before it serves as a shift count, since 0 would give an invalid shift; kingdom 3 tests bit
    // 2.
    if (m_holder.kingdoms != 0 && (holder->kingdom == 0 || holder->kingdom > 16 ||
                                   (m_holder.kingdoms & (1u << (holder->kingdom - 1))) == 0))
        return false;
    switch (m_holder.classId) {
    case kScriptClassAny:
        return true;
    case kScriptClassBuilding:
        return (holder->GetFlags() & kObjBuilding) != 0;
    case kScriptClassUnit:
        return (holder->GetFlags() & kObjUnit) != 0;
    case kScriptClassFighter:
        return (holder->GetFlags() & kHeldFighterFlags) == kHeldFighterFlags;
    default:
        return m_holder.classId >= 0 && holder->GetClassId() == static_cast<std::uint16_t>(m_holder.classId);
    }
}

// ---- 1004: in area ----

bool CWEObjInArea::ReadParams(CScriptReader& in) {
    return CWEObjectSetEvent::ReadParams(in) && ReadAreaParam(in, m_area);
}

void CWEObjInArea::SaveParams(CScriptWriter& out) const {
    CWEObjectSetEvent::SaveParams(out);
    SaveAreaParam(out, m_area);
}

std::uint32_t CWEObjInArea::Test() {
    // A named area object that is gone holds nothing.
    if (!GetAreaRect(m_area, m_rect))
        return 0;
    // TestObject compares against m_rect, so the rectangle is fetched above, anew for each test,
    // before the objects are gone through.
    return CWEObjectSetEvent::Test();
}

bool CWEObjInArea::TestObject(CWVisualObject* object) {
    return IsScriptObjectAlive(object) && object->tileX >= m_rect.x1 && object->tileX <= m_rect.x2 &&
           object->tileY >= m_rect.y1 && object->tileY <= m_rect.y2;
}

// ---- 1005, 1006: players ----

bool CWEPlayerOutcome::ReadParams(CScriptReader& in) {
    m_players = in.U16();
    return !in.Failed();
}

void CWEPlayerOutcome::SaveParams(CScriptWriter& out) const {
    out.U16(m_players);
}

// One player of the mask is enough: with a mask of 5 the event holds if player 1 or player 3 has
// the outcome. A mask of 0 gives 0.
std::uint32_t CWEPlayerOutcome::Test() {
    for (int player = 1; player <= kMaxPlayers; ++player) {
        if ((m_players & (1u << (player - 1))) == 0)
            continue;
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        if (!setup)
            continue;
        const std::uint32_t flag = m_kind == kEventPlayerDefeated ? setup->defeated : setup->won;
        if (flag)
            return 1;
    }
    return 0;
}

// ---- 1007: expression ----

bool CWEObjExpression::ReadParams(CScriptReader& in) {
    if (!CWEObjectSetEvent::ReadParams(in))
        return false;
    char text[kScriptExpressionSize];
    if (!in.Text(text, sizeof text))
        return false;
    // Line breaks become ';' here, so the text kept and later saved is already in the form
    // EvaluateExpression splits.
    CopyTextAsStatements(m_expression, sizeof m_expression, text);
    return true;
}

void CWEObjExpression::SaveParams(CScriptWriter& out) const {
    CWEObjectSetEvent::SaveParams(out);
    out.Text(m_expression);
}

bool CWEObjExpression::TestObject(CWVisualObject* object) {
    // The alive test comes first, so the assignments and calls in the expression do not happen for
    // an object that is gone.
    return IsScriptObjectAlive(object) && EvaluateExpression(m_expression, object) != 0;
}
