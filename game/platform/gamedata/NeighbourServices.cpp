// The default answers of the services that the layers above install for the
// game-data additions: what the game does while no session, map or unit model
// stands behind them.
#include "compat/MessageBox.h"
#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"

namespace {

const char kDefaultCaption[] = "QUOR";

// Each service pairs a default object with a pointer to an installed one, and a null pointer
// selects the default. The pointers own nothing, so an installed object must outlive its
// installation: put null back before destroying it.
struct TNeighbourState {
    CGameDataSessionServices sessionDefaults;
    CGameDataSessionServices* session = nullptr;
    TReportBuffer noReport;
    CGameDataObjectServices objectDefaults;
    CGameDataObjectServices* objects = nullptr;
    CGameDataUnitServices unitDefaults;
    CGameDataUnitServices* units = nullptr;
};

TNeighbourState& State() {
    // Built on the first call, so a getter used while other static objects are still being
    // constructed finds it ready.
    static TNeighbourState state;
    return state;
}

} // namespace

// ---- Session ----

CGameDataSessionServices::~CGameDataSessionServices() = default;

int CGameDataSessionServices::SystemMessageBox(const char* text, const char* caption, UINT flags) {
    // Callers may pass null for either string: the terrain loader passes a null caption and so
    // gets kDefaultCaption.
    return MessageBox(nullptr, text ? text : "", caption ? caption : kDefaultCaption, flags);
}

TReportBuffer& CGameDataSessionServices::GetReportBuffer() {
    TReportBuffer& none = State().noReport;
    // Callers get a reference and could have changed the pointers, so they are cleared on every
    // call; LogPrintf recognises the missing buffer by its null cursor.
    none = TReportBuffer{};
    return none;
}

CGameDataSessionServices& GetGameDataSessionServices() {
    TNeighbourState& s = State();
    return s.session ? *s.session : s.sessionDefaults;
}

void SetGameDataSessionServices(CGameDataSessionServices* services) {
    State().session = services;
}

// ---- Object core ----

CGameDataObjectServices::~CGameDataObjectServices() = default;

std::int16_t CGameDataObjectServices::GetMapSize() {
    return 0;
}

CGameDataObjectServices& GetGameDataObjectServices() {
    TNeighbourState& s = State();
    return s.objects ? *s.objects : s.objectDefaults;
}

void SetGameDataObjectServices(CGameDataObjectServices* services) {
    State().objects = services;
}

// ---- Units ----

CGameDataUnitServices::~CGameDataUnitServices() = default;

// The outputs stay untouched, so a caller must test the result before reading them.
bool CGameDataUnitServices::GetFoodSources(const CWUnit*, std::int32_t*, std::int32_t*) {
    return false;
}

CGameDataUnitServices& GetGameDataUnitServices() {
    TNeighbourState& s = State();
    return s.units ? *s.units : s.unitDefaults;
}

void SetGameDataUnitServices(CGameDataUnitServices* services) {
    State().units = services;
}
