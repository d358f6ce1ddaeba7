/*
 * Holds the unit services behind one access point: callers go through GetUnitServices, which picks
 * the installed object or a built-in default. The defaults answer no, zero, null or kNoSpell, so
 * the core can call them without testing for an installation.
 */
#include "game/objects/core/UnitServices.h"

namespace {

struct TUnitServicesState {
    CUnitServices defaults;
    CUnitServices* installed = nullptr;
};

// The state is built on the first call, so it is ready even for calls made during static
// initialisation.
TUnitServicesState& State() {
    static TUnitServicesState state;
    return state;
}

} // namespace

CUnitServices::~CUnitServices() = default;

CWVisualObject* CUnitServices::ConstructObject(std::uint16_t) {
    return nullptr;
}

bool CUnitServices::HasExtraManaMark(const CWVisualObject&) {
    return false;
}

int CUnitServices::FindSpell(const char*) {
    return kNoSpell;
}

std::uint16_t CUnitServices::GetSpellRange(int, const CWVisualObject*) {
    return 0;
}

std::uint16_t CUnitServices::GetSpellManaCost(int, const CWVisualObject*) {
    return 0;
}

void CUnitServices::SetSpellCursor(int) {}

bool CUnitServices::CanCastSpellAt(int, std::int16_t, std::int16_t) {
    return false;
}

bool CUnitServices::IsNearCoast(const CWVisualObject&, std::int16_t) {
    return false;
}

bool CUnitServices::GetDefaultAction(CWVisualObject&, std::uint32_t, std::uint16_t&, std::uint16_t&) {
    return false;
}

CUnitServices& GetUnitServices() {
    TUnitServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

// Only the pointer is kept, so the services must outlive their installation; install null before
// destroying them.
void SetUnitServices(CUnitServices* services) {
    State().installed = services;
}
