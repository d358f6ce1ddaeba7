/*
 * Remembers a bar's size separately for each kind of docking place and puts it back when the bar
 * moves. Sizes the user drags arrive through OnBarSize and are stored, while ApplyRememberedSize
 * sends them the other way, with m_applying keeping the two apart. A shared list of bars lets the
 * frame load or save them together through the application's profile.
 */
#include "mapeditor/app/DockingBar.h"

#include <algorithm>
#include <string>

namespace {

// The list is created on first use, so it exists whenever the first bar registers, whatever the
// order of static construction.
std::vector<CSizingControlBar*>& Bars() {
    static std::vector<CSizingControlBar*> bars;
    return bars;
}

std::string Section(const char* profile, UINT id) {
    return std::string(profile != nullptr ? profile : "") + "-SCBar-" + std::to_string(id);
}

// The minimum must not exceed kMaxBarSize, as std::clamp requires ordered bounds.
LONG Clamped(int value, LONG minimum) {
    return std::clamp<LONG>(value, minimum, CSizingControlBar::kMaxBarSize);
}

} // namespace

CSizingControlBar::CSizingControlBar() = default;

CSizingControlBar::~CSizingControlBar() {
    Unregister();
}

void CSizingControlBar::Register() {
    if (std::find(Bars().begin(), Bars().end(), this) == Bars().end())
        Bars().push_back(this);
}

// May be called twice, as DestroyWindow and the destructor both do: removing a bar that is no
// longer listed changes nothing.
void CSizingControlBar::Unregister() {
    Bars().erase(std::remove(Bars().begin(), Bars().end(), this), Bars().end());
}

const std::vector<CSizingControlBar*>& CSizingControlBar::AllBars() {
    return Bars();
}

BOOL CSizingControlBar::Create(const char* title, mfc::CFrameWnd* parent, mfc::CSize size, BOOL gripper,
                               UINT id, DWORD style) {
    m_szHorz = m_szVert = m_szFloat = size;
    m_gripper = gripper ? 12 : 0;
    // Listed first, so that the bar's own creation finds it there.
    Register();
    if (!CreateDockingBar(parent, title, id, style, size)) {
        Unregister();
        return FALSE;
    }
    SetBarStyle(style & 0x0040FFFF);
    return TRUE;
}

BOOL CSizingControlBar::DestroyWindow() {
    Unregister();
    return CDockingBar::DestroyWindow();
}

// Changes only the stored sizes; the window takes them on at the next ApplyRememberedSize. The bar
// needs its control id by now, since the id is part of the section name.
void CSizingControlBar::LoadState(const char* profile) {
    mfc::CWinApp* app = mfc::AfxGetApp();
    if (app == nullptr)
        return;
    const std::string section = Section(profile, static_cast<UINT>(GetDlgCtrlID()));
    const auto read = [&](const char* key, LONG& value, LONG minimum) {
        // The present value serves as the default and is clamped as well. With a minimum of 33, a
        // stored 10 becomes 33 and a stored 5000 becomes 4096.
        value = Clamped(app->GetProfileInt(section.c_str(), key, static_cast<int>(value)), minimum);
    };
    read("sizeHorzCX", m_szHorz.cx, m_szMin.cx);
    read("sizeHorzCY", m_szHorz.cy, m_szMin.cy);
    read("sizeVertCX", m_szVert.cx, m_szMin.cx);
    read("sizeVertCY", m_szVert.cy, m_szMin.cy);
    read("sizeFloatCX", m_szFloat.cx, m_szMin.cx);
    read("sizeFloatCY", m_szFloat.cy, m_szMin.cy);
}

void CSizingControlBar::SaveState(const char* profile) {
    mfc::CWinApp* app = mfc::AfxGetApp();
    if (app == nullptr)
        return;
    const std::string section = Section(profile, static_cast<UINT>(GetDlgCtrlID()));
    app->WriteProfileInt(section.c_str(), "sizeHorzCX", static_cast<int>(m_szHorz.cx));
    app->WriteProfileInt(section.c_str(), "sizeHorzCY", static_cast<int>(m_szHorz.cy));
    app->WriteProfileInt(section.c_str(), "sizeVertCX", static_cast<int>(m_szVert.cx));
    app->WriteProfileInt(section.c_str(), "sizeVertCY", static_cast<int>(m_szVert.cy));
    app->WriteProfileInt(section.c_str(), "sizeFloatCX", static_cast<int>(m_szFloat.cx));
    app->WriteProfileInt(section.c_str(), "sizeFloatCY", static_cast<int>(m_szFloat.cy));
}

void CSizingControlBar::LoadAllBarStates(const char* profile) {
    // Runs over a copy of the list, so a bar that registers or leaves during the loop does not
    // upset the iteration.
    for (CSizingControlBar* bar : std::vector<CSizingControlBar*>(Bars()))
        bar->LoadState(profile);
}

void CSizingControlBar::SaveAllBarStates(const char* profile) {
    for (CSizingControlBar* bar : std::vector<CSizingControlBar*>(Bars()))
        bar->SaveState(profile);
}

bool CSizingControlBar::IsHorzDocked() const {
    const UINT dock = GetDockBarID();
    return dock == mfc::AFX_IDW_DOCKBAR_TOP || dock == mfc::AFX_IDW_DOCKBAR_BOTTOM;
}

bool CSizingControlBar::IsVertDocked() const {
    const UINT dock = GetDockBarID();
    return dock == mfc::AFX_IDW_DOCKBAR_LEFT || dock == mfc::AFX_IDW_DOCKBAR_RIGHT;
}

void CSizingControlBar::ApplyRememberedSize() {
    // Setting the size can call OnBarSize, which must ignore it then; otherwise a size adjusted by
    // the layout would replace the remembered one.
    m_applying = true;
    if (IsFloating())
        ApplyBarSize(m_szFloat);
    else if (IsVertDocked())
        ApplyBarSize(m_szVert);
    else if (IsHorzDocked())
        ApplyBarSize(m_szHorz);
    m_applying = false;
}

void CSizingControlBar::OnBarSize(int cx, int cy) {
    // Only a shown bar's size is one the user sees and chose.
    if (m_applying || !IsVisible() || cx <= 0 || cy <= 0)
        return;
    // The same order of tests as in ApplyRememberedSize, so a size is stored where it will be
    // looked up. A bar in none of these places stores nothing.
    mfc::CSize* size = IsFloating()     ? &m_szFloat
                       : IsVertDocked() ? &m_szVert
                       : IsHorzDocked() ? &m_szHorz
                                        : nullptr;
    if (size == nullptr)
        return;
    size->cx = Clamped(cx, m_szMin.cx);
    size->cy = Clamped(cy, m_szMin.cy);
}

void CSizingControlBar::OnDockStateChanged() {
    ApplyRememberedSize();
}
