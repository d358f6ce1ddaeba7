// The unit's spells: the start and the steps of a spell command, the cloak
// it casts on itself, and the spells it has learned into a menu of its own.
#include "game/units/Spells.h"
#include "game/units/Unit.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/MapCells.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kSpellChargeWait = 2000;
constexpr std::uint32_t kNoCastAnimationDelay = 1000;
constexpr std::uint32_t kCastWithoutTimeDelay = 500;
constexpr std::uint32_t kMagicStarTime = 2000;
constexpr std::uint16_t kMagicStarCount = 3;
constexpr std::int16_t kMagicStarMargin = 4;
constexpr std::int32_t kLearnedNoticeMs = 5000;
constexpr std::uint8_t kSpellCloakEffect = 9;

// What the spell command's working area records about the cast (header
// bytes 34, the total of an upgrade): whether the resource side was taken
// and whether the spell was cast, so that the end of the command gives back
// only what a cast that did not happen spent.
constexpr std::uint32_t kSpellNotPrepared = 0;
constexpr std::uint32_t kSpellPrepared = 1;
constexpr std::uint32_t kSpellCast = 2;

bool HasEffect(const CWVisualObject& object, std::uint8_t effect) {
    return (object.spellEffects & (1u << effect)) != 0;
}

// The time of a cast animation: its timing record's total, else 500 ms.
std::uint32_t CastTime(const tagDrawDef* cast) {
    if (cast && cast->pMoves && cast->pMoves->total > 0)
        return static_cast<std::uint32_t>(cast->pMoves->total);
    return kCastWithoutTimeDelay;
}

// The text of a data string with its first "%s" replaced by `value`; every
// other character, '%' included, is kept as it stands (the text comes from
// a data file and is never used as a format).
std::string FormatWithTitle(const char* text, const char* value) {
    std::string out = text ? text : "";
    const std::size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, value ? value : "");
    return out;
}

// The spell name that an order of the "spell" action carries: its
// parameter text without surrounding blanks.
std::string OrderSpellName(const tagOrderDef& order) {
    std::string name(order.params, strnlen(order.params, sizeof order.params));
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = name.find_last_not_of(" \t");
    return name.substr(first, last - first + 1);
}

bool IsSpellOrderFor(const tagOrderDef* order, const char* identifier) {
    return order && strncasecmp(order->action, "spell", sizeof order->action) == 0 &&
           OrderSpellName(*order) == identifier;
}

// Marks the hot key letters that a menu's entries hold.
void MarkMenuKeys(const tagMenuDef* menu, bool used[26]) {
    for (const tagMenuEntry* entry = menu ? menu->first : nullptr; entry; entry = entry->next) {
        const int k = std::tolower(static_cast<unsigned char>(entry->text[0]));
        if (k >= 'a' && k <= 'z')
            used[k - 'a'] = true;
    }
}

// The hot key of a learned spell: the first letter of the spell's name that
// no button beside it on the panel holds (the unit's own orders and the
// spells it learned before), else the first free letter; 0 when every
// letter is taken.
char LearnedSpellKey(const tagOrderDef& order, const tagMenuDef* own, const tagMenuDef* learned) {
    bool used[26] = {};
    MarkMenuKeys(own, used);
    MarkMenuKeys(learned, used);
    for (const char* c = order.displayName; *c; ++c) {
        const int k = std::tolower(static_cast<unsigned char>(*c));
        if (k >= 'a' && k <= 'z' && !used[k - 'a'])
            return static_cast<char>(k);
    }
    for (int k = 0; k < 26; ++k)
        if (!used[k])
            return static_cast<char>('a' + k);
    return 0;
}

} // namespace

std::uint32_t CWUnit::CastCloakOnSelf() {
    return CastSpell(kCloakSpell, tileX, tileY, m_handle, m_handle, 0) == 1 ? 1 : 0;
}

// The spell is the step's own parameter. A heal or train program keeps its
// target and range in the walk before its spell step, which is the step's
// data command; read from there, a heal of range 0 was cast as spell 0, a
// fire rain on the priest's own feet that burnt the priest's own side.
int CWUnit::SpellOfStep() const {
    const TProgramCmd* step = currentCmd ? currentCmd : cmdIn;
    return step ? static_cast<int>(step->A()) : -1;
}

std::int32_t CWUnit::BeginSpell() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const int spell = SpellOfStep();
    const std::uint32_t cost = in->C() & 0xFFFF;
    TUnitCommandState::SetCounter(*program, maxManna);
    TUnitCommandState::SetTotal(*program, kSpellNotPrepared);
    if (maxManna == 0 || !IsValidSpell(spell))
        return 2;
    const TObjectHandle self = m_handle;
    if (PrepareSpellCast(spell, m_handle) == 0)
        return 2;
    if (GetObjectByHandle(self) != this || !program)
        return -1;
    TUnitCommandState::SetTotal(*program, kSpellPrepared);
    if (manna < cost) {
        // A cost above the maximum is never met: the unit waits idle.
        if (cost > maxManna && raceDef && raceDef->pictures[PIC_IDLE])
            SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
        return static_cast<std::int32_t>(kSpellChargeWait);
    }
    tagDrawDef* cast = raceDef ? raceDef->pictures[PIC_SPELL] : nullptr;
    if (!cast)
        return static_cast<std::int32_t>(kNoCastAnimationDelay);
    SetDrawDef(cast, -1, 0, 0);
    return static_cast<std::int32_t>(CastTime(cast));
}

void CWUnit::EndSpellCommand() {
    if (!program || !currentCmd)
        return;
    const std::uint32_t state = TUnitCommandState::Total(*program);
    if (state == kSpellPrepared)
        CancelSpellCast(SpellOfStep(), m_handle, 0);
    TUnitCommandState::SetTotal(*program, kSpellNotPrepared);
}

std::uint16_t CWUnit::SpellStep(std::uint32_t& delay) {
    TCmdThread* thread = programThread;
    if (!thread || thread->State != 0)
        return 1;
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const int spell = SpellOfStep();
    const std::uint32_t cost = in->C() & 0xFFFF;
    if (manna < cost) {
        delay = kSpellChargeWait;
        return 0;
    }
    const TObjectHandle targetHandle = in->Handle();
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    if (targetHandle && (!target || (target->GetFlags() & kObjDying)))
        return 2;
    if (HasEffect(*this, kSpellCloakEffect) && spell != kCloakSpell)
        EndSpellEffect(kSpellCloakEffect, 1, 0);

    std::int16_t aimX = in->X1();
    std::int16_t aimY = in->Y1();
    if (target) {
        aimX = static_cast<std::int16_t>(target->tileX + target->width / 2);
        aimY = static_cast<std::int16_t>(target->tileY + target->length / 2);
    } else {
        aimX = static_cast<std::int16_t>((in->X1() + in->X2()) / 2);
        aimY = static_cast<std::int16_t>((in->Y1() + in->Y2()) / 2);
    }
    if (aimX != tileX || aimY != tileY)
        SetFacing(GetDirection8(tileX, tileY, aimX, aimY));

    const TObjectHandle self = m_handle;
    const std::uint32_t result =
        CastSpell(spell, static_cast<std::int16_t>(in->X1() + 1), static_cast<std::int16_t>(in->Y1() + 1),
                  targetHandle, m_handle, 0);
    if (GetObjectByHandle(self) != this || programThread != thread || !program) {
        delay = 0;
        return 0;
    }
    if (result == 1) {
        TUnitCommandState::SetTotal(*program, kSpellCast);
        tagDrawDef* cast = raceDef ? raceDef->pictures[PIC_SPELL] : nullptr;
        if (!cast) {
            TShortRect rect;
            GetRect(rect);
            CreateMagicEffect(TShortPoint{static_cast<std::int16_t>(rect.left - kMagicStarMargin),
                                          static_cast<std::int16_t>(rect.top - kMagicStarMargin)},
                              TShortPoint{static_cast<std::int16_t>(rect.right + kMagicStarMargin),
                                          static_cast<std::int16_t>(rect.bottom + kMagicStarMargin)},
                              "magic_star", kMagicStarCount, kMagicStarTime);
            return 1;
        }
        currentCmd->SetFlags(static_cast<std::uint16_t>(currentCmd->Flags() | kCmdFlagUninterruptible));
        thread->State = kThreadStatePending;
        thread->Params = 1;
        delay = CastTime(cast);
        return 0;
    }
    if (result == 2) {
        currentCmd->SetFlags(static_cast<std::uint16_t>(currentCmd->Flags() & ~kCmdFlagUninterruptible));
        thread->Params = 1;
        delay = GetAnimationLength(GetCurrentDrawDef());
        return 0;
    }
    return 2;
}

// ---- Learned spells ----

void CWUnit::LearnSpell(int spell) {
    if (m_handle == 0 || !IsValidSpell(spell))
        return;
    const char* identifier = GetSpellIdentifier(spell);
    if (!menu) {
        char name[sizeof(tagMenuDef{}.name)];
        std::snprintf(name, sizeof name, "spells_%u", static_cast<unsigned>(m_handle));
        // A menu of that name left by an earlier unit with the same handle
        // is taken over emptied: its spells were that unit's.
        menu = FindMenuDef(name);
        if (menu) {
            FreeMenuEntries(menu->first);
            menu->first = nullptr;
        } else {
            menu = AddMenuDef(name);
        }
        if (!menu)
            return;
    }
    if (HasLearnedSpell(spell))
        return;
    tagOrderDef* order = nullptr;
    for (int i = 0; i < GetOrderDefCount() && !order; ++i)
        if (IsSpellOrderFor(GetOrderDef(i), identifier))
            order = GetOrderDef(i);
    if (!order ||
        !AddMenuEntry(menu, order, LearnedSpellKey(*order, raceDef ? raceDef->menu : nullptr, menu)))
        return;
    Invalidate(nullptr);
    if (kingdom == GetGameSettings().localKingdom) {
        const std::string text = FormatWithTitle(GetString("viewmsg", "spell_learned", 0), GetOwnerName());
        GetViewServices().SetNoticeText(text.c_str(), kLearnedNoticeMs);
    }
}

std::uint32_t CWUnit::HasLearnedSpell(int spell) {
    if (!menu || !IsValidSpell(spell))
        return 0;
    const char* identifier = GetSpellIdentifier(spell);
    for (const tagMenuEntry* entry = menu->first; entry; entry = entry->next)
        if (IsSpellOrderFor(entry->order, identifier))
            return 1;
    return 0;
}
