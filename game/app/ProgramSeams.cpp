/*
 * Supplies the game's own versions of the services that lower layers call through replaceable
 * objects. One static holds the four service objects, each with a flag telling whether it was put
 * in place here. Installing fills a slot only while its default object still stands, and removing
 * empties a slot only while it still holds this object. The toolkit and game-data objects hand
 * most of their calls on to global functions.
 */
#include "game/app/ProgramSeams.h"

#include "compat/CdAudio.h"
#include "engine/files/Vfs.h"
#include "game/app/GameMain.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CrashHandler.h"
#include "game/session/GamePlatformServices.h"
#include "game/session/GameSession.h"

#include <string>
#include <typeinfo>

namespace {

struct TProgramSeams {
    CGameProgramServices program;
    CGameStartScreens startScreens;
    CGameToolkitSession toolkit;
    CGameDataSession gameData;
    bool programInstalled = false;
    bool startScreensInstalled = false;
    bool toolkitInstalled = false;
    bool gameDataInstalled = false;
};

// Built on first use and kept until the process ends, so the addresses handed to the setters stay
// valid between installing and removing.
TProgramSeams& Seams() {
    static TProgramSeams seams;
    return seams;
}

// A seam still holds its default when the installed object is of the base
// class itself.
template <class Base> bool AtDefault(Base& installed) {
    // For a polymorphic class typeid gives the dynamic type, so an object of a derived class
    // compares unequal and keeps its place.
    return typeid(installed) == typeid(Base);
}

} // namespace

// ---- The toolkit ----

CWindow* CGameToolkitSession::GetScreenWindow() {
    return GetProgramState().desktop;
}

bool CGameToolkitSession::IsNetworkGame() {
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    return ::IsNetworkGame();
}

void CGameToolkitSession::PauseGame(int reason, int flag) {
    ::PauseGame(static_cast<std::uint32_t>(reason), static_cast<std::uint16_t>(flag));
}

void CGameToolkitSession::ResumeGame() {
    ::ResumeGame();
}

// ---- The game data ----

int CGameDataSession::SystemMessageBox(const char* text, const char* caption, UINT flags) {
    // A null text becomes an empty string, while the caption goes through as it came.
    return ::SystemMessageBox(text ? text : "", caption, flags);
}

TReportBuffer& CGameDataSession::GetReportBuffer() {
    // Both pointers are fetched anew on each call, since the log moves on in between.
    m_report.cursor = GetLogCursor();
    m_report.end = GetLogEnd();
    return m_report;
}

// ---- Installing ----

void InstallProgramSeams() {
    TProgramSeams& s = Seams();
    if (AtDefault<CProgramServices>(GetProgramServices())) {
        SetProgramServices(&s.program);
        s.programInstalled = true;
    }
    if (AtDefault<CStartScreenServices>(GetStartScreenServices())) {
        SetStartScreenServices(&s.startScreens);
        s.startScreensInstalled = true;
    }
    if (AtDefault<CToolkitSessionServices>(GetToolkitSessionServices())) {
        SetToolkitSessionServices(&s.toolkit);
        s.toolkitInstalled = true;
    }
    if (AtDefault<CGameDataSessionServices>(GetGameDataSessionServices())) {
        SetGameDataSessionServices(&s.gameData);
        s.gameDataInstalled = true;
    }
    InstallGamePlatformServices();
    // The CD-audio drive: the folder CD of the program, its tracks sounding
    // through the wave-out device.
    InstallCdAudioFolder([] { return std::string(GetProgramDirectory()) + "CD"; }, MakeWaveOutCdOutput());
}

void RemoveProgramSeams() {
    RemoveCdAudioFolder();
    TProgramSeams& s = Seams();
    // The flag alone is not enough: another object may have taken the slot since, and that one
    // must stay.
    if (s.programInstalled && &GetProgramServices() == &s.program)
        SetProgramServices(nullptr);
    if (s.startScreensInstalled && &GetStartScreenServices() == &s.startScreens)
        SetStartScreenServices(nullptr);
    if (s.toolkitInstalled && &GetToolkitSessionServices() == &s.toolkit)
        SetToolkitSessionServices(nullptr);
    if (s.gameDataInstalled && &GetGameDataSessionServices() == &s.gameData)
        SetGameDataSessionServices(nullptr);
    RemoveGamePlatformServices();
    s.programInstalled = s.startScreensInstalled = s.toolkitInstalled = s.gameDataInstalled = false;
}
