// What the object core uses of the units, missiles and spells: the
// constructors of their classes, which the object factory calls by kind, the
// unit tests that the core's drawing and area queries ask, and the spell facts
// that the program builders, the spell marker and manna regeneration read.
//
// Everything else that the core asks of a unit it asks through the unit's own
// operations (the slots of CWVisualObject that the unit classes override:
// OnMessage, ExecuteStep, Query, GetSpyMasterKingdom, ...).
//
// The unit subsystem installs its services when a game starts; tests install
// fakes. Without them no unit kind can be made, no spell is known and every
// test answers no.
#pragma once

#include <cstdint>

class CWVisualObject;

// FindSpell's answer for a name that is no spell.
constexpr int kNoSpell = -1;

class CUnitServices {
public:
    CUnitServices() = default;
    CUnitServices(const CUnitServices&) = delete;
    CUnitServices& operator=(const CUnitServices&) = delete;
    virtual ~CUnitServices();

    // Makes an object of a unit, missile or spell kind: its memory comes from
    // the object pool (CWVisualObject's operator new), its constructors run
    // (the root sets flag 0x20000000) and its fields take their initial
    // values. It registers nothing and has no handle: the factory sets its
    // kind word afterwards and calls Init. Null when the kind has no class
    // here or memory is short.
    virtual CWVisualObject* ConstructObject(std::uint16_t kind);

    // A unit's extra mark (unit slot 178): when yes, the unit takes the effect
    // look (6, 12) and draws one more mark beside its manna bar.
    virtual bool HasExtraManaMark(const CWVisualObject& unit);

    // The spell number 0-20 of a spell identifier, kNoSpell when unknown.
    virtual int FindSpell(const char* name);
    // The casting range in cells of a spell for a caster.
    virtual std::uint16_t GetSpellRange(int spell, const CWVisualObject* caster);
    // The manna that a spell costs a caster (the caster may be null).
    virtual std::uint16_t GetSpellManaCost(int spell, const CWVisualObject* caster);
    // Makes the aiming cursor of the spell current.
    virtual void SetSpellCursor(int spell);
    // True when the spell may be cast at the map cell (x, y).
    virtual bool CanCastSpellAt(int spell, std::int16_t x, std::int16_t y);
    // The coast test of a warship: true when at least one cell of the ship's
    // cell rectangle grown by `range` cells (clipped to the map) is not water.
    virtual bool IsNearCoast(const CWVisualObject& ship, std::int16_t range);

    // ---- Asked by the command issuers ----

    // The unit's default action at a pixel point of the map (x in the low
    // half, y in the high half): true with the program kind and the target
    // handle (0 for none) of the action; false when the unit has none there.
    virtual bool GetDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint, std::uint16_t& programKind,
                                  std::uint16_t& target);
};

// The installed services (defaults when none are installed).
CUnitServices& GetUnitServices();
// Installs `services` (not owned); null puts the defaults back.
void SetUnitServices(CUnitServices* services);
