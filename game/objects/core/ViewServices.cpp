/*
 * Routes the object core's calls to the interface through one replaceable object. GetViewServices
 * returns the installed services, or a built-in default whose methods do nothing and answer false,
 * 0 or null. The choice is made on every call, so a reference kept across SetViewServices still
 * points to the earlier object.
 */
#include "game/objects/core/ViewServices.h"

namespace {

// The default object is held by value, so falling back to it needs no allocation and cannot fail.
struct TViewServicesState {
    CViewServices defaults;
    CViewServices* installed = nullptr;
};

TViewServicesState& State() {
    static TViewServicesState state;
    return state;
}

} // namespace

CViewServices::~CViewServices() = default;

void CViewServices::SetGameScreenClock(std::uint32_t) {}

void CViewServices::NotifyGameScreen(std::int32_t) {}

void CViewServices::UpdatePopulationCounter(std::uint8_t) {}

void CViewServices::NotifyEvent(std::uint32_t, std::int16_t, std::int16_t, std::uint16_t, std::uint16_t) {}

void CViewServices::UpdateOrdersPanel(std::uint32_t) {}

void CViewServices::RedrawMainView() {}

void CViewServices::AddMessage(const char*, std::uint32_t) {}

void CViewServices::ShowPlayerMessage(const char*, std::uint8_t) {}

void CViewServices::SetHintText(const char*, std::int32_t) {}

void CViewServices::ScrollTo(std::int32_t, std::int32_t) {}

// Goes through the virtual ScrollTo, so services that override only ScrollTo handle forced scrolls
// as well. Services whose ScrollTo can refuse to move must override this one too.
void CViewServices::ForceScrollTo(std::int32_t x, std::int32_t y) {
    ScrollTo(x, y);
}

void CViewServices::ChangeDialogCount(std::int32_t, std::int32_t) {}

std::uint16_t CViewServices::GetFollowedHandle() {
    return 0;
}

// The value-initialised point is cell (0, 0), which a caller cannot tell apart from a real centre
// at that cell.
TShortPoint CViewServices::GetCenterCell() {
    return TShortPoint{};
}

bool CViewServices::IsObjectVisible(const CWVisualObject&) {
    return false;
}

bool CViewServices::IsRectVisible(const TShortRect&) {
    return false;
}

void CViewServices::BeginPlacement(std::uint16_t, std::uint8_t, const tagOrderDef*) {}

// No draw records are made here, so an object added under the defaults gains none, and
// RemoveObject has nothing to free.
void CViewServices::AddObject(CWVisualObject&) {}

void CViewServices::RemoveObject(CWVisualObject&) {}

void CViewServices::ResortObject(TViewDrawRecord&) {}

void CViewServices::InvalidateScreenRect(const TShortRect&) {}

void CViewServices::SelectObject(CWVisualObject&) {}

void CViewServices::DeselectObject(CWVisualObject&) {}

void CViewServices::ClearSelection() {}

void CViewServices::SelectObjectAt(TShortPoint) {}

ObjList* CViewServices::GetSelectionList() {
    return nullptr;
}

// Null even for the valid groups 1 to 9, so callers must test the list before walking it.
ObjList* CViewServices::GetGroupList(std::uint8_t) {
    return nullptr;
}

ObjList* CViewServices::GetCurrentObjectList() {
    return nullptr;
}

void CViewServices::SetGameCursor(std::uint32_t) {}

CImage* CViewServices::GetCurrentCursor() {
    return nullptr;
}

bool CViewServices::IsKeyDown(std::uint32_t) {
    return false;
}

bool CViewServices::OpenTradeWindow(std::uint16_t) {
    return false;
}

void CViewServices::CopyMinimapCell(std::int16_t, std::int16_t) {}

std::uint32_t CViewServices::GetStatusBarOption() {
    return 0;
}

std::uint32_t CViewServices::GetCompactStatusBars() {
    return 0;
}

void CViewServices::PlayObjectSoundAt(EObjectSoundChannel, const tagSoundDef*, std::int16_t, std::int16_t,
                                      std::uint32_t, std::uint16_t, std::uint32_t) {}

void CViewServices::StopObjectSounds(std::uint16_t) {}

// `place` is left as the caller passed it; its fields mean something only after a true answer.
bool CViewServices::GetMainViewPlace(TMainViewPlace&) {
    return false;
}

bool CViewServices::IsMainViewUnobscured() {
    return false;
}

// Null means that nothing was locked, so there is no surface to draw on or to give back.
CDC* CViewServices::LockDisplaySurface() {
    return nullptr;
}

void CViewServices::UnlockDisplaySurface(CDC*) {}

void CViewServices::RedrawViewOverlays(CDC*) {}

// `length` is not written on this path, so it keeps whatever the caller put there.
bool CViewServices::PlayViewSound(const char*, TViewSoundLength&) {
    return false;
}

void CViewServices::PostRainSoundMessage(std::uint32_t) {}

void CViewServices::OpenScrollScreen(const char*, const char*, const char*, const char*, std::uint32_t,
                                     std::uint32_t, std::uint32_t) {}

void CViewServices::ShowSayBalloon(TSayBalloon&) {}

void CViewServices::RemoveSayBalloon(TSayBalloon&) {}

void CViewServices::PlaceSayBalloons(CItemList&) {}

bool CViewServices::IsBuildAtOnce() {
    return false;
}

// The constant 0 means that a caller comparing counts sees no selection change.
std::uint32_t CViewServices::GetSelectionChangeCount() {
    return 0;
}

CViewServices& GetViewServices() {
    TViewServicesState& s = State();
    return s.installed ? *s.installed : s.defaults;
}

// The previous services are neither deleted nor notified; their owner remains responsible for
// them. The new object must stay alive until it is replaced or null is installed.
void SetViewServices(CViewServices* services) {
    State().installed = services;
}

void CViewServices::SetNoticeText(const char*, std::int32_t) {}

bool CViewServices::IsPointingModeOn(int) {
    return false;
}
