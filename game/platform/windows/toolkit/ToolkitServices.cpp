// The default answers of the services that the layers above install for the
// control toolkit: what the toolkit does while no interface, weather or
// session stands behind it.
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

#include "gamedata/defs/Strings.h"

namespace {

// Pairs each service's default object with a pointer to the installed one. A null pointer means
// that the default answers. The pointers are not owned: nothing here deletes what they name.
struct TToolkitServicesState {
    CToolkitInterfaceServices interfaceDefaults;
    CToolkitInterfaceServices* interface = nullptr;
    CToolkitWeatherServices weatherDefaults;
    CToolkitWeatherServices* weather = nullptr;
    CToolkitSessionServices sessionDefaults;
    CToolkitSessionServices* session = nullptr;
    CToolkitStringServices stringDefaults;
    CToolkitStringServices* strings = nullptr;
};

// The state is a local static, built on the first call, so a getter or setter used while other
// globals are still being constructed already finds it complete.
TToolkitServicesState& State() {
    static TToolkitServicesState state;
    return state;
}

} // namespace

// ---- In-game interface ----

CToolkitInterfaceServices::~CToolkitInterfaceServices() = default;

// Null tells the caller that there is no table to look in.
CHashIni* CToolkitInterfaceServices::GetHelpTextTable() {
    return nullptr;
}

CFont* CToolkitInterfaceServices::GetInterfaceFont() {
    return nullptr;
}

TColorRGB CToolkitInterfaceServices::GetDefaultTextColour() {
    return MakeColorRGB(255, 255, 255);
}

void CToolkitInterfaceServices::UpdateEdgeScroll(const TPoint&) {}

// The choice is made anew at each call, so a reference kept across a later Set call still names
// the earlier object.
CToolkitInterfaceServices& GetToolkitInterfaceServices() {
    TToolkitServicesState& s = State();
    return s.interface ? *s.interface : s.interfaceDefaults;
}

// The object must outlive its installation, since the getter hands out a reference to it; null
// brings the default back.
void SetToolkitInterfaceServices(CToolkitInterfaceServices* services) {
    State().interface = services;
}

// ---- Weather ----

CToolkitWeatherServices::~CToolkitWeatherServices() = default;

void CToolkitWeatherServices::AddRainMaskRect(const TRect&) {}

void CToolkitWeatherServices::RemoveRainMaskRect(const TRect&) {}

CToolkitWeatherServices& GetToolkitWeatherServices() {
    TToolkitServicesState& s = State();
    return s.weather ? *s.weather : s.weatherDefaults;
}

void SetToolkitWeatherServices(CToolkitWeatherServices* services) {
    State().weather = services;
}

// ---- Session ----

CToolkitSessionServices::~CToolkitSessionServices() = default;

// Without a session there is no screen window, so callers have to accept null.
CWindow* CToolkitSessionServices::GetScreenWindow() {
    return nullptr;
}

CToolkitSessionServices& GetToolkitSessionServices() {
    TToolkitServicesState& s = State();
    return s.session ? *s.session : s.sessionDefaults;
}

void SetToolkitSessionServices(CToolkitSessionServices* services) {
    State().session = services;
}

// ---- Strings ----

CToolkitStringServices::~CToolkitStringServices() = default;

// The leading :: reaches the global string lookup; without it the name would resolve to this
// member and call itself without end.
const char* CToolkitStringServices::GetString(const char* section, const char* key, WORD index) {
    return ::GetString(section, key, index);
}

CToolkitStringServices& GetToolkitStringServices() {
    TToolkitServicesState& s = State();
    return s.strings ? *s.strings : s.stringDefaults;
}

// Text buttons built after this call take their captions from the new object; captions already
// copied stay as they are.
void SetToolkitStringServices(CToolkitStringServices* services) {
    State().strings = services;
}
