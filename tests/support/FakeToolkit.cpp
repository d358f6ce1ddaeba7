#include "tests/support/FakeToolkit.h"

#include "game/platform/display/Terminal.h"
#include "game/platform/windows/Desktop.h"

CFakeToolkitInterface::CFakeToolkitInterface() {
    SetToolkitInterfaceServices(this);
}

CFakeToolkitInterface::~CFakeToolkitInterface() {
    if (&GetToolkitInterfaceServices() == this)
        SetToolkitInterfaceServices(nullptr);
}

void CFakeToolkitInterface::AddHelp(const char* key, const char* text) {
    help.Set("HELP", key, text);
}

bool CFakeToolkitInterface::IsKeyDown(int virtualKey) {
    if (terminal)
        return terminal->IsKeyDown(virtualKey) != 0;
    return virtualKey >= 0 && virtualKey < 256 && keys[std::size_t(virtualKey)];
}

bool CFakeToolkitInterface::GetMousePos(TPoint* point) {
    *point = desktop ? desktop->GetLastMousePoint() : mousePos;
    return true;
}

int CFakeToolkitInterface::AddHotkeyGroup(CWindow* window) {
    const int id = nextGroup++;
    groups[id] = window;
    return id;
}

void CFakeToolkitInterface::BindHotkey(int key, int group, LPARAM, LPARAM) {
    bindings.push_back({key, group});
}

void CFakeToolkitInterface::RemoveHotkeyGroup(int group) {
    groups.erase(group);
}

bool CFakeToolkitInterface::DispatchKey(int key) {
    CWindow* handler = nullptr;
    GetModalKeyHandler(&handler, nullptr);
    if (!handler) {
        for (auto it = bindings.rbegin(); it != bindings.rend() && !handler; ++it) {
            auto group = groups.find(it->group);
            if (it->key == key && group != groups.end())
                handler = group->second;
        }
    }
    if (!handler)
        return false;
    tagWndMsg msg = {};
    msg.dwMessage = WMSG_HOTKEY;
    msg.wParam = WPARAM(key);
    handler->OnMessage(&msg);
    return true;
}

CFakeToolkitWeather::CFakeToolkitWeather() {
    SetToolkitWeatherServices(this);
}

CFakeToolkitWeather::~CFakeToolkitWeather() {
    if (&GetToolkitWeatherServices() == this)
        SetToolkitWeatherServices(nullptr);
}

CFakeToolkitSession::CFakeToolkitSession() {
    SetToolkitSessionServices(this);
}

CFakeToolkitSession::~CFakeToolkitSession() {
    if (&GetToolkitSessionServices() == this)
        SetToolkitSessionServices(nullptr);
}

CFakeToolkitStrings::CFakeToolkitStrings() {
    SetToolkitStringServices(this);
}

CFakeToolkitStrings::~CFakeToolkitStrings() {
    if (&GetToolkitStringServices() == this)
        SetToolkitStringServices(nullptr);
}

const char* CFakeToolkitStrings::GetString(const char* section, const char* key, WORD index) {
    indices.push_back(index);
    auto it = texts.find({section ? section : "", key ? key : ""});
    return it == texts.end() ? "" : it->second.c_str();
}
