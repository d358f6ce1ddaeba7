/*
 * Connects the object core and the game data layer to the unit, missile and spell code. Most calls
 * are checked for a fitting object or name and then handed to a free function or to the unit
 * itself. Construction instead tries one family of classes after another until one answers.
 * StartUnitServices puts the two static provider objects in place and StopUnitServices takes them
 * out again, so the calls reach this code only between the two.
 */
#include "game/units/GameUnitServices.h"

#include "game/objects/object/LocalSight.h"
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
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjectDefs.h"

#include <new>
#include <typeinfo>

namespace {

CGameUnitServices g_services;
CGameUnitFoodSources g_foodSources;

// The serial that tells a picture; `none` for a missing one.
std::int32_t PictureSerial(const tagDrawDef* picture, std::int32_t none) {
    return picture ? static_cast<std::int32_t>(picture->serial) : none;
}

} // namespace

bool CGameUnitFoodSources::GetFoodSources(const CWUnit* unit, std::int32_t* current,
                                          std::int32_t definition[3]) {
    // The cast gives null for a null unit as well as for any other class, so one test covers both;
    // on false the outputs stay unwritten.
    const auto* peon = dynamic_cast<const CWPeon*>(unit);
    if (!peon || !current || !definition)
        return false;
    *current = PictureSerial(peon->carryPicture, 0);
    // A missing definition picture reads -1 while an empty-handed worker reads 0 above, so
    // carrying nothing never matches a source that has no picture.
    definition[0] = PictureSerial(CWPeon::FindCarryPicture(peon->race, kCarryMilk), -1);
    definition[1] = PictureSerial(peon->raceDef ? peon->raceDef->pictures[PIC_CARRYMILK] : nullptr, -1);
    definition[2] = PictureSerial(CWPeon::FindCarryPicture(peon->race, kCarryMeat), -1);
    return true;
}

CWVisualObject* ConstructSpellObject(std::uint16_t kind) {
    // With the nothrow form a failed allocation also answers null, so a caller cannot tell it from
    // an unknown kind.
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
    // The first family that returns an object wins; null only means that the next one is asked.
    if (CWVisualObject* missile = ConstructMissile(kind))
        return missile;
    // Soldier classes are tried only for kinds owned by kKindUnits; any other kind goes straight
    // on to the creatures.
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
    // The leading :: picks the free function; without it the member would call itself without end.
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
    // The target is written even when no action is found, and is then 0 unless the unit set it.
    TObjectHandle chosen = 0;
    // The player's question: what the pointer is over is what the player
    // sees there.
    const CLocalSightQueries inSight;
    const bool has = asUnit->GetDefaultAction(pixelPoint, programKind, chosen) != 0;
    target = chosen;
    return has;
}

bool StartUnitServices() {
    // Registration comes first, so a failure returns before any service is installed.
    if (!RegisterFireRainSpellSaveType() || !RegisterUnitGroupSaveType())
        return false;
    SetUnitServices(&g_services);
    // A test's own stand-in keeps its place.
    if (typeid(GetGameDataUnitServices()) == typeid(CGameDataUnitServices))
        SetGameDataUnitServices(&g_foodSources);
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
    // Only this file's own provider is removed; another one that was kept at the start stays
    // installed.
    if (&GetGameDataUnitServices() == &g_foodSources)
        SetGameDataUnitServices(nullptr);
    SetUnitServices(nullptr);
}
