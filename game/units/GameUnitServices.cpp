#include "game/units/GameUnitServices.h"

#include "game/units/Boat.h"
#include "game/units/Creatures.h"
#include "game/units/CrusadeAnchor.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Missiles.h"
#include "game/units/Soldiers.h"
#include "game/units/Lightning.h"
#include "game/units/Magic.h"
#include "game/units/Peon.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"
#include "game/units/UnitGroup.h"
#include "game/units/Whirlpool.h"
#include "game/objects/core/ObjectFactory.h"

#include <new>

namespace {

CGameUnitServices g_services;

} // namespace

CWVisualObject* ConstructSpellObject(std::uint16_t kind) {
    switch (kind) {
    case kKindLightning:
        return new (std::nothrow) CWLightning();
    case kKindMagic:
        return new (std::nothrow) CWMagic();
    case kKindWhirlpool:
        return new (std::nothrow) CWWhirlpool();
    case kKindCrusadeAnchor:
        return new (std::nothrow) CWCrusadeanchor();
    default:
        return nullptr;
    }
}

CWVisualObject* CGameUnitServices::ConstructObject(std::uint16_t kind) {
    if (CWVisualObject* missile = ConstructMissile(kind))
        return missile;
    if (GetObjectKindOwner(kind) == kKindUnits)
        if (CWVisualObject* soldier = ConstructSoldierClass(kind))
            return soldier;
    if (CWVisualObject* creature = ConstructCreature(kind))
        return creature;
    if (CWVisualObject* peon = ConstructPeon(kind))
        return peon;
    return ConstructSpellObject(kind);
}

int CGameUnitServices::FindSpell(const char* name) {
    return name ? ::FindSpell(name) : kNoSpell;
}

std::uint16_t CGameUnitServices::GetSpellRange(int spell, const CWVisualObject* caster) {
    return ::GetSpellRange(spell, caster);
}

std::uint16_t CGameUnitServices::GetSpellManaCost(int spell, const CWVisualObject* caster) {
    return ::GetSpellManaCost(spell, caster);
}

void CGameUnitServices::SetSpellCursor(int spell) {
    ::SetSpellCursor(spell);
}

bool CGameUnitServices::CanCastSpellAt(int spell, std::int16_t x, std::int16_t y) {
    return ::CanCastSpellAt(spell, x, y);
}

bool CGameUnitServices::HasExtraManaMark(const CWVisualObject& unit) {
    // The test only reads the unit's running command; it is not const in
    // the unit's table of operations.
    CWUnit* asUnit = AsUnit(const_cast<CWVisualObject*>(&unit));
    return asUnit && asUnit->IsSpellCharging() != 0;
}

bool CGameUnitServices::IsNearCoast(const CWVisualObject& ship, std::int16_t range) {
    const auto* warship = dynamic_cast<const CWWarship*>(&ship);
    return warship && warship->IsNearShore(range);
}

bool CGameUnitServices::GetDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint,
                                         std::uint16_t& programKind, std::uint16_t& target) {
    CWUnit* asUnit = AsUnit(&unit);
    if (!asUnit)
        return false;
    TObjectHandle chosen = 0;
    const bool has = asUnit->GetDefaultAction(pixelPoint, programKind, chosen) != 0;
    target = chosen;
    return has;
}

bool StartUnitServices() {
    if (!RegisterFireRainSpellSaveType() || !RegisterUnitGroupSaveType())
        return false;
    SetUnitServices(&g_services);
    InstallCrusadeAnchorServices();
    InitSpellClassTable();
    LoadPeonGraphics();
    return true;
}

void StopUnitServices() {
    TakeDownSpells();
    ResetPeons();
    ResetShownLightningCount();
    SetCrusadeServices(nullptr);
    SetUnitServices(nullptr);
}
