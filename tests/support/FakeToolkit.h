// Fakes of what the control toolkit uses of the layers above it: an interface
// with a help table, a font and a text colour the test sets, recording every
// edge-scroll update; a weather that records the rain-mask calls; a session
// whose screen window the test names; string tables the test fills. Each
// installs itself for its lifetime.
#pragma once

#include "engine/files/HashIni.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CDesktop;
class CTerminal;

class CFakeToolkitInterface : public CToolkitInterfaceServices {
public:
    CFakeToolkitInterface();
    ~CFakeToolkitInterface() override;

    CHashIni* GetHelpTextTable() override { return hasHelp ? &help : nullptr; }
    CFont* GetInterfaceFont() override { return font; }
    TColorRGB GetDefaultTextColour() override { return textColour; }
    void UpdateEdgeScroll(const TPoint& point) override { edgeScroll.push_back(point); }

    CFont* GetSmallInterfaceFont() override { return smallFont; }
    TColorRGB GetMessageTextColour() override { return messageColour; }
    TColorRGB GetHelpTextColour() override { return helpTextColour; }
    TColorRGB GetHelpBackgroundColour() override { return helpBackgroundColour; }
    // The terminal's key state when one is given, else `keys`.
    bool IsKeyDown(int virtualKey) override;
    // The desktop's last pointer position when one is given, else `mousePos`.
    bool GetMousePos(TPoint* point) override;
    // Groups are numbered from 1; bindings are recorded.
    int AddHotkeyGroup(CWindow* window) override;
    void BindHotkey(int key, int group, LPARAM first, LPARAM second) override;
    void RemoveHotkeyGroup(int group) override;

    // Adds a text to section "HELP" of the help table.
    void AddHelp(const char* key, const char* text);
    // A key as the game's key dispatch hands it on: to the modal key handler
    // when one is installed, else to the window of the newest group that
    // binds it; sent as WMSG_HOTKEY. False when nobody takes it.
    bool DispatchKey(int key);

    struct TBinding {
        int key;
        int group;
    };

    CHashIni help;
    bool hasHelp = true;
    CFont* font = nullptr; // not owned
    TColorRGB textColour = MakeColorRGB(255, 255, 255);
    std::vector<TPoint> edgeScroll;
    CFont* smallFont = nullptr; // not owned
    TColorRGB messageColour = MakeColorRGB(250, 240, 200);
    TColorRGB helpTextColour = MakeColorRGB(0, 0, 0);
    TColorRGB helpBackgroundColour = MakeColorRGB(255, 255, 200);
    CTerminal* terminal = nullptr; // not owned
    std::array<bool, 256> keys{};
    CDesktop* desktop = nullptr; // not owned
    TPoint mousePos = {0, 0};
    std::map<int, CWindow*> groups; // live groups by id
    std::vector<TBinding> bindings;
    int nextGroup = 1;
};

class CFakeToolkitWeather : public CToolkitWeatherServices {
public:
    struct TCall {
        bool add; // false: removed
        TRect rect;
    };

    CFakeToolkitWeather();
    ~CFakeToolkitWeather() override;

    void AddRainMaskRect(const TRect& rect) override { calls.push_back({true, rect}); }
    void RemoveRainMaskRect(const TRect& rect) override { calls.push_back({false, rect}); }

    std::vector<TCall> calls;
};

class CFakeToolkitSession : public CToolkitSessionServices {
public:
    CFakeToolkitSession();
    ~CFakeToolkitSession() override;

    CWindow* GetScreenWindow() override { return screen; }
    bool IsNetworkGame() override { return network; }
    void PauseGame(int reason, int flag) override { pauses.push_back({reason, flag}); }
    void ResumeGame() override { ++resumes; }

    CWindow* screen = nullptr; // not owned
    bool network = false;
    std::vector<std::pair<int, int>> pauses; // (reason, flag)
    int resumes = 0;
};

class CFakeToolkitStrings : public CToolkitStringServices {
public:
    CFakeToolkitStrings();
    ~CFakeToolkitStrings() override;

    // The text of (section, key), empty when the test gave none; the index is
    // recorded.
    const char* GetString(const char* section, const char* key, WORD index) override;

    std::map<std::pair<std::string, std::string>, std::string> texts;
    std::vector<WORD> indices;
};
