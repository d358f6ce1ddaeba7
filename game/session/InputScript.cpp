#include "game/session/InputScript.h"

#include "compat/VirtualKeys.h"
#include "engine/files/DiskService.h"
#include "engine/files/File.h"
#include "engine/graphics/BmpFile.h"
#include "game/net/NetSession.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr std::int32_t kMaxCount = 10000000;
constexpr std::int32_t kMaxCoordinate = 4095;

std::unique_ptr<CInputScriptPlayer> g_player;

struct TStepName {
    const char* name;
    EScriptStep kind;
};

const TStepName kStepNames[] = {
    {"wait-frames", EScriptStep::WaitFrames},
    {"wait-ms", EScriptStep::WaitMs},
    {"wait-ticks", EScriptStep::WaitTicks},
    {"wait-game-ms", EScriptStep::WaitGameMs},
    {"wait-game", EScriptStep::WaitGame},
    {"wait-file", EScriptStep::WaitFile},
    {"wait-enabled", EScriptStep::WaitEnabled},
    {"move", EScriptStep::Move},
    {"press", EScriptStep::Press},
    {"release", EScriptStep::Release},
    {"click", EScriptStep::Click},
    {"key-down", EScriptStep::KeyDown},
    {"key-up", EScriptStep::KeyUp},
    {"key", EScriptStep::Key},
    {"type", EScriptStep::Type},
    {"screenshot", EScriptStep::Screenshot},
    {"quit", EScriptStep::Quit},
};

struct TKeyName {
    const char* name;
    int key;
};

const TKeyName kKeyNames[] = {
    {"shift", VK_SHIFT},  {"ctrl", VK_CONTROL},  {"alt", VK_MENU},    {"return", VK_RETURN},
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE}, {"tab", VK_TAB},
    {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},       {"down", VK_DOWN},
    {"back", VK_BACK},    {"delete", VK_DELETE},
};

std::string Lower(std::string word) {
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// A whole decimal number within [low, high].
bool ReadNumber(std::istringstream& in, std::int32_t low, std::int32_t high, std::int32_t& value) {
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 9)
        return false;
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    value = std::stoi(word);
    return value >= low && value <= high;
}

std::uint64_t Now() {
    CTerminal* terminal = GetProgramState().terminal;
    return terminal ? terminal->GetTime() : 0;
}

std::uint64_t CurrentTick() {
    TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetCurrentTick() : 0;
}

CMemoryWindow* MemoryWindow() {
    TProgramState& p = GetProgramState();
    return p.memoryTerminal ? static_cast<CMemoryWindow*>(p.window) : nullptr;
}

// Whether the front-most window under the point is a control that shows and
// takes input.
bool ControlEnabledAt(int x, int y) {
    CGameDesktop* desktop = GetProgramState().desktop;
    if (!desktop)
        return false;
    const TPoint point = {std::int16_t(x), std::int16_t(y)};
    auto* control = dynamic_cast<CHelpCtl*>(desktop->WindowFromPoint(&point));
    return control && control->HasStyle(WS_VISIBLE) && control->GetState() != BTN_DISABLED;
}

} // namespace

int ParseScriptKey(const std::string& word) {
    const std::string name = Lower(word);
    if (name.empty())
        return 0;
    for (const TKeyName& k : kKeyNames)
        if (name == k.name)
            return k.key;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    if (name[0] == 'f' && name.size() <= 3) {
        const std::string digits = name.substr(1);
        bool numeric = !digits.empty();
        for (char c : digits)
            numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
        if (numeric) {
            const int n = std::stoi(digits);
            return n >= 1 && n <= 12 ? VK_F1 + n - 1 : 0;
        }
    }
    bool numeric = name.size() <= 3;
    for (char c : name)
        numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
    if (!numeric)
        return 0;
    const int key = std::stoi(name);
    return key >= 1 && key <= 255 ? key : 0;
}

bool ParseInputScript(const std::string& text, std::vector<TScriptStep>& steps, std::string& error) {
    steps.clear();
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (line.size() > kScriptLineLimit)
            return fail("the line is too long");
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        if (steps.size() >= kScriptStepLimit)
            return fail("too many steps");
        TScriptStep step;
        step.line = lineNumber;
        bool known = false;
        for (const TStepName& s : kStepNames)
            if (Lower(word) == s.name) {
                step.kind = s.kind;
                known = true;
            }
        if (!known)
            return fail("unknown step");
        switch (step.kind) {
        case EScriptStep::WaitFrames:
        case EScriptStep::WaitMs:
        case EScriptStep::WaitTicks:
        case EScriptStep::WaitGameMs:
            if (!ReadNumber(in, 0, kMaxCount, step.a))
                return fail("a count from 0 to 10000000 is needed");
            break;
        case EScriptStep::WaitEnabled:
        case EScriptStep::Move:
        case EScriptStep::Press:
        case EScriptStep::Release:
        case EScriptStep::Click: {
            if (!ReadNumber(in, 0, kMaxCoordinate, step.a) || !ReadNumber(in, 0, kMaxCoordinate, step.b))
                return fail("two coordinates from 0 to 4095 are needed");
            std::string button;
            if (in >> button) {
                if (step.kind == EScriptStep::Move || step.kind == EScriptStep::WaitEnabled ||
                    (Lower(button) != "right" && Lower(button) != "left"))
                    return fail("unexpected words after the coordinates");
                step.right = Lower(button) == "right";
            }
            break;
        }
        case EScriptStep::KeyDown:
        case EScriptStep::KeyUp:
        case EScriptStep::Key: {
            std::string key;
            in >> key;
            step.a = ParseScriptKey(key);
            if (step.a == 0)
                return fail("an unknown key");
            break;
        }
        case EScriptStep::Type:
        case EScriptStep::Screenshot:
        case EScriptStep::WaitFile: {
            std::string rest;
            std::getline(in, rest);
            const std::size_t first = rest.find_first_not_of(" \t");
            step.text = first == std::string::npos ? std::string() : rest.substr(first);
            if (step.kind != EScriptStep::Type && step.text.empty())
                return fail("a file name is needed");
            break;
        }
        case EScriptStep::WaitGame:
        case EScriptStep::Quit:
            break;
        }
        std::string extra;
        const bool rest = step.kind == EScriptStep::Type || step.kind == EScriptStep::Screenshot ||
                          step.kind == EScriptStep::WaitFile;
        if (!rest && (in >> extra))
            return fail("unexpected words at the end of the line");
        steps.push_back(std::move(step));
    }
    return true;
}

CInputScriptPlayer::CInputScriptPlayer(std::vector<TScriptStep> steps) : m_steps(std::move(steps)) {}

bool CInputScriptPlayer::Waits(const TScriptStep& step) {
    if (!m_waiting) {
        m_waiting = true;
        switch (step.kind) {
        case EScriptStep::WaitFrames:
            m_waitUntil = m_frames + std::uint64_t(step.a);
            break;
        case EScriptStep::WaitMs:
            m_waitUntil = Now() + std::uint64_t(step.a);
            break;
        case EScriptStep::WaitTicks:
            m_waitUntil = CurrentTick() + std::uint64_t(step.a);
            break;
        case EScriptStep::WaitGameMs:
            m_waitUntil = GetSessionGameTime() + std::uint64_t(step.a);
            break;
        default:
            break;
        }
    }
    bool passed = false;
    switch (step.kind) {
    case EScriptStep::WaitFrames:
        passed = m_frames >= m_waitUntil;
        break;
    case EScriptStep::WaitMs:
        passed = Now() >= m_waitUntil;
        break;
    case EScriptStep::WaitTicks:
        // A game that goes away ends the wait.
        passed = !GetGameSessionState().gameExists || CurrentTick() >= m_waitUntil;
        break;
    case EScriptStep::WaitGameMs:
        passed = !GetGameSessionState().gameExists || GetSessionGameTime() >= m_waitUntil;
        break;
    case EScriptStep::WaitGame:
        passed = GetGameSessionState().gameExists != 0;
        break;
    case EScriptStep::WaitFile: {
        std::error_code error;
        passed = std::filesystem::exists(std::filesystem::path(step.text), error);
        break;
    }
    case EScriptStep::WaitEnabled: {
        // The input played before goes first: a click that opens another
        // screen must not find the control of the screen it leaves.
        CMemoryWindow* window = MemoryWindow();
        passed = (!window || window->GetQueuedInputCount() == 0) && ControlEnabledAt(step.a, step.b);
        break;
    }
    default:
        passed = true;
        break;
    }
    if (passed)
        m_waiting = false;
    return !passed;
}

void CInputScriptPlayer::Mouse(DWORD message, int x, int y) {
    TProgramState& p = GetProgramState();
    if (CMemoryWindow* window = MemoryWindow()) {
        window->QueueMouse(message, x, y, p.terminal->GetTime());
        return;
    }
    if (p.window)
        p.window->PostEvent(message, PackEventPoint(x, y), 0, nullptr);
}

void CInputScriptPlayer::KeyEvent(bool down, int key) {
    TProgramState& p = GetProgramState();
    if (CMemoryWindow* window = MemoryWindow()) {
        window->QueueKey(down, key, p.terminal->GetTime());
        return;
    }
    if (p.window) {
        const WPARAM param =
            WPARAM(MapVirtualKey(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF) | (WPARAM(key) << 16);
        p.window->PostEvent(down ? TEV_KEYDOWN : TEV_KEYUP, param, 0, nullptr);
    }
}

void CInputScriptPlayer::Screenshot(const std::string& path) {
    if (WriteScreenshot(path))
        ++m_screenshots;
    else
        std::fprintf(stderr, "quor: the screenshot %s could not be written\n", path.c_str());
}

bool CInputScriptPlayer::Step() {
    ++m_frames;
    while (m_next < m_steps.size()) {
        const TScriptStep& step = m_steps[m_next];
        const bool right = step.right;
        switch (step.kind) {
        case EScriptStep::WaitFrames:
        case EScriptStep::WaitMs:
        case EScriptStep::WaitTicks:
        case EScriptStep::WaitGameMs:
        case EScriptStep::WaitGame:
        case EScriptStep::WaitFile:
        case EScriptStep::WaitEnabled:
            if (Waits(step))
                return true;
            break;
        case EScriptStep::Move:
            Mouse(TEV_MOUSEMOVE, step.a, step.b);
            break;
        case EScriptStep::Press:
            Mouse(TEV_MOUSEMOVE, step.a, step.b);
            Mouse(right ? TEV_RBUTTONDOWN : TEV_LBUTTONDOWN, step.a, step.b);
            break;
        case EScriptStep::Release:
            Mouse(right ? TEV_RBUTTONUP : TEV_LBUTTONUP, step.a, step.b);
            break;
        case EScriptStep::Click:
            Mouse(TEV_MOUSEMOVE, step.a, step.b);
            Mouse(right ? TEV_RBUTTONDOWN : TEV_LBUTTONDOWN, step.a, step.b);
            Mouse(right ? TEV_RBUTTONUP : TEV_LBUTTONUP, step.a, step.b);
            break;
        case EScriptStep::KeyDown:
            KeyEvent(true, step.a);
            break;
        case EScriptStep::KeyUp:
            KeyEvent(false, step.a);
            break;
        case EScriptStep::Key:
            KeyEvent(true, step.a);
            KeyEvent(false, step.a);
            break;
        case EScriptStep::Type:
            for (char c : step.text) {
                if (CMemoryWindow* window = MemoryWindow())
                    window->QueueChar(BYTE(c), GetProgramState().terminal->GetTime());
                else if (GetProgramState().window)
                    GetProgramState().window->PostEvent(TEV_CHAR, WPARAM(BYTE(c)), 0, nullptr);
            }
            break;
        case EScriptStep::Screenshot:
            Screenshot(step.text);
            break;
        case EScriptStep::Quit:
            m_next = m_steps.size();
            RequestExit(0);
            return false;
        }
        ++m_next;
    }
    return false;
}

bool LoadInputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quor: the input script %s does not open\n", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<TScriptStep> steps;
    std::string error;
    if (!ParseInputScript(text.str(), steps, error)) {
        std::fprintf(stderr, "quor: input script %s, %s\n", path.c_str(), error.c_str());
        return false;
    }
    g_player = std::make_unique<CInputScriptPlayer>(std::move(steps));
    return true;
}

void StepInputScript() {
    if (g_player)
        g_player->Step();
}

void FreeInputScript() {
    g_player.reset();
}

bool WriteScreenshot(const std::string& path) {
    COSWindow* window = GetProgramState().window;
    CBitmap* bitmap = window ? window->GetBackBitmap() : nullptr;
    if (!bitmap || path.empty())
        return false;
    CDiskService disk;
    TError error = nullptr;
    CFile* file = disk.Open(path.c_str(), FILEMODE_WRITE | FILEMODE_CREATE | FILEMODE_REPLACE, &error);
    if (!file)
        return false;
    const TError written = WriteBmp(file, bitmap, FALSE);
    delete file;
    return written == nullptr;
}
