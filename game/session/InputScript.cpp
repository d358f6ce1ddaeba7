/*
 * Turns a text of test steps into a checked list and plays that list against the running program.
 * LoadInputScript parses the whole text first and builds the global player only when no line is at
 * fault. StepInputScript then gives the player a turn, in which it runs steps until a wait holds
 * it, a check fails or the list ends. Input goes to the memory window's queue when there is one,
 * otherwise it is posted to the real window. Checks read the desktop's windows and the callbacks
 * in g_viewSource. A failure is recorded in the player, so HasInputScriptFailed must be asked
 * before FreeInputScript destroys it.
 */
#include "game/session/InputScript.h"

#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "engine/files/DiskService.h"
#include "engine/files/File.h"
#include "engine/graphics/BmpFile.h"
#include "game/net/NetSession.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/TextCtl.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/session/ProgramState.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreens.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The number readers take at most nine digits, so a limit above 999999999 could not be reached
// without changing them too.
constexpr std::int32_t kMaxCount = 10000000;
// ControlEnabledAt narrows coordinates to 16 bits, so this limit must stay within 32767.
constexpr std::int32_t kMaxCoordinate = 4095;
constexpr std::int32_t kMaxClockStep = 10000;
// The most texts a failed check lists.
constexpr std::size_t kListedTexts = 40;

// Null while no script is loaded; the free functions test it first, so they can be called without
// a script.
std::unique_ptr<CInputScriptPlayer> g_player;
// Any of its callbacks may be empty and has to be tested before a call.
TScriptViewSource g_viewSource;

// Lower case, since the parser lowers a counter's name before it looks here. A failed
// expect-counter lists the counters in this order.
const char* const kCounterNames[] = {"gold", "stone", "food", "wood", "population"};

struct TCompareName {
    const char* name;
    EScriptCompare compare;
};

// Read in both directions: the parser looks up the sign, CompareText looks up the value for a
// message. Whole words are compared, so "<" does not catch "<=".
const TCompareName kCompareNames[] = {
    {"=", EScriptCompare::Equal},   {"!=", EScriptCompare::NotEqual},
    {"<", EScriptCompare::Less},    {"<=", EScriptCompare::LessOrEqual},
    {">", EScriptCompare::Greater}, {">=", EScriptCompare::GreaterOrEqual},
};

struct TStepName {
    const char* name;
    EScriptStep kind;
};

// The names must be lower case, because only the script's word is lowered before the comparison. A
// new step needs an entry here, a case in ParseInputScript for its arguments and a case in
// CInputScriptPlayer::Step; without the last it would be passed over silently.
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
    {"clock", EScriptStep::Clock},
    {"expect-screen", EScriptStep::ExpectScreen},
    {"wait-screen", EScriptStep::WaitScreen},
    {"expect-text", EScriptStep::ExpectText},
    {"expect-no-text", EScriptStep::ExpectNoText},
    {"expect-counter", EScriptStep::ExpectCounter},
    {"wait-text", EScriptStep::WaitText},
};

struct TKeyName {
    const char* name;
    int key;
};

// Single letters, digits, f1 to f12 and plain key numbers are not listed; ParseScriptKey works
// them out.
const TKeyName kKeyNames[] = {
    {"shift", VK_SHIFT},  {"ctrl", VK_CONTROL},  {"alt", VK_MENU},    {"return", VK_RETURN},
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE}, {"tab", VK_TAB},
    {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},       {"down", VK_DOWN},
    {"back", VK_BACK},    {"delete", VK_DELETE},
};

// The cast to unsigned char matters for bytes above 127: std::tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string word) {
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// A whole decimal number within [low, high].
bool ReadNumber(std::istringstream& in, std::int32_t low, std::int32_t high, std::int32_t& value) {
    // Nine digits give at most 999999999, which fits 32 bits, so std::stoi below cannot overflow
    // and throw.
    std::string word;
    if (!(in >> word) || word.empty() || word.size() > 9)
        return false;
    // A sign is no digit, so "-5" and "+5" are refused here; ReadSigned takes those.
    for (char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // Written even when the range test then fails; the parser drops the step in that case.
    value = std::stoi(word);
    return value >= low && value <= high;
}

// A whole decimal number with an optional sign within [low, high].
bool ReadSigned(std::istringstream& in, std::int32_t low, std::int32_t high, std::int32_t& value) {
    std::string word;
    if (!(in >> word))
        return false;
    // An extracted word has at least one character, so word[0] exists. "-250" leaves the digits
    // "250" and gives -250; a lone "-" leaves none and is refused.
    const bool negative = word[0] == '-';
    const std::string digits = negative || word[0] == '+' ? word.substr(1) : word;
    if (digits.empty() || digits.size() > 9)
        return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    value = negative ? -std::stoi(digits) : std::stoi(digits);
    return value >= low && value <= high;
}

// The rest of the line without its leading blanks.
std::string RestOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    // Leading blanks go, trailing ones stay and count as part of the text: "type   ab c" gives "ab
    // c". A line with nothing left gives an empty string, which the parser judges by the kind of
    // step.
    const std::size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

const char* CompareText(EScriptCompare compare) {
    for (const TCompareName& c : kCompareNames)
        if (c.compare == compare)
            return c.name;
    return "?";
}

// Works in 64 bits, so a large counter is not cut down before it meets the script's 32-bit value.
bool Compare(std::int64_t value, EScriptCompare compare, std::int64_t with) {
    switch (compare) {
    case EScriptCompare::Equal:
        return value == with;
    case EScriptCompare::NotEqual:
        return value != with;
    case EScriptCompare::Less:
        return value < with;
    case EScriptCompare::LessOrEqual:
        return value <= with;
    case EScriptCompare::Greater:
        return value > with;
    case EScriptCompare::GreaterOrEqual:
        return value >= with;
    }
    return false;
}

// A missing callback and an empty name both become "none". The parser refuses an empty screen
// name, so a script needs this word to ask for no screen.
std::string ShownScreen() {
    const std::string name = g_viewSource.screen ? g_viewSource.screen() : std::string();
    return name.empty() ? std::string("none") : name;
}

// A text that a window shows and the middle of that window.
using TShownText = TScriptText;

// Empty texts are dropped, so they take no room in the list of a failed check. The middle is
// rounded by integer division: left 100 and right 201 give 150.
void AddText(std::vector<TShownText>& texts, const TRect& r, std::string text) {
    if (!text.empty())
        texts.push_back({std::move(text), (r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void AddText(std::vector<TShownText>& texts, const CWindow* window, std::string text) {
    AddText(texts, window->Rect(), std::move(text));
}

// The texts of a visible window and its visible children, front to back.
void CollectTexts(const CWindow* window, std::vector<TShownText>& texts) {
    // Returns before the children are visited, so a visible control inside a hidden window does
    // not count as shown.
    if (!window->HasStyle(WS_VISIBLE))
        return;
    // The first type that fits supplies the text. A window of another type adds nothing itself,
    // but its children are still visited below.
    if (const auto* caption = dynamic_cast<const CCaptionCtl*>(window)) {
        AddText(texts, window, caption->GetText() ? caption->GetText() : "");
    } else if (const auto* control = dynamic_cast<const CTextCtl*>(window)) {
        AddText(texts, window, control->GetText());
    } else if (const auto* box = dynamic_cast<const CTextBox*>(window)) {
        // Each line becomes an entry of its own, so a phrase that wraps from one line to the next
        // is not found by expect-text. The length comes from the line's count, not from a
        // terminating zero.
        for (const tagTextLine* line = box->GetFirstLine(); line; line = line->next)
            if (line->start && line->count)
                AddText(texts, window, std::string(line->start, line->count));
    } else if (const auto* list = dynamic_cast<const CListCtl*>(window)) {
        // The rows in view, each where it stands.
        for (int i = 0; i < list->GetCount(); ++i) {
            const tagListEntry* row = list->EntryAt(i);
            TRect r{};
            if (row && row->text && list->EntryRect(row, &r))
                AddText(texts, r, row->text);
        }
    }
    // A window's own text comes before those of its children, and a child's whole subtree before
    // its next sibling.
    for (const CWindow* child = window->GetFirstChild(); child; child = child->GetNextSibling())
        CollectTexts(child, texts);
}

// Gathers the texts afresh at each call and keeps nothing between passes. It starts with the
// desktop's children, so the desktop's own visibility is not asked.
std::vector<TShownText> ShownTexts() {
    std::vector<TShownText> texts;
    if (const CDesktop* desktop = GetProgramState().desktop)
        for (const CWindow* window = desktop->GetFirstChild(); window; window = window->GetNextSibling())
            CollectTexts(window, texts);
    // The callback returns a list of its own, which lives until the loop ends; its strings can
    // therefore be moved out.
    if (g_viewSource.drawnTexts)
        for (TShownText& drawn : g_viewSource.drawnTexts())
            if (!drawn.text.empty())
                texts.push_back(std::move(drawn));
    return texts;
}

// Whether a shown text holds `text`.
bool IsTextShown(const std::vector<TShownText>& texts, const std::string& text) {
    // A part of a text is enough: looking for "12" also finds "112".
    for (const TShownText& shown : texts)
        if (shown.text.find(text) != std::string::npos)
            return true;
    return false;
}

// What is shown instead of a text that was looked for, with where (the
// middle of its window).
std::string TextsShownInstead(const std::vector<TShownText>& texts, const std::string& text) {
    std::string what = "no visible text holds \"" + text + "\" on the screen " + ShownScreen();
    // The list stops after kListedTexts entries without saying that more were shown.
    for (std::size_t i = 0; i < texts.size() && i < kListedTexts; ++i)
        what += "\n  \"" + texts[i].text + "\" at " + std::to_string(texts[i].x) + " " +
                std::to_string(texts[i].y);
    return what;
}

// Reads 0 without a terminal.
std::uint64_t Now() {
    CTerminal* terminal = GetProgramState().terminal;
    return terminal ? terminal->GetTime() : 0;
}

// Reads 0 without a session, which is why Waits asks whether a game exists before it compares
// ticks.
std::uint64_t CurrentTick() {
    TNetSession* session = GetGameSessionState().netSession;
    return session ? session->GetCurrentTick() : 0;
}

// Null means that input has to go to the real window. The cast is unchecked and relies on the
// program's window being a CMemoryWindow whenever memoryTerminal is set.
CMemoryWindow* MemoryWindow() {
    TProgramState& p = GetProgramState();
    return p.memoryTerminal ? static_cast<CMemoryWindow*>(p.window) : nullptr;
}

// Whether the front-most window under the point is a control that shows and
// takes input.
bool ControlEnabledAt(int x, int y) {
    CDesktop* desktop = GetProgramState().desktop;
    if (!desktop)
        return false;
    // The narrowing loses nothing, as the parser lets through no coordinate above 4095.
    const TPoint point = {std::int16_t(x), std::int16_t(y)};
    // No window at the point, or one that is not a CHelpCtl, gives null and counts as not enabled.
    auto* control = dynamic_cast<CHelpCtl*>(desktop->WindowFromPoint(&point));
    return control && control->HasStyle(WS_VISIBLE) && control->GetState() != BTN_DISABLED;
}

} // namespace

// Tries the listed names, then a single letter or digit, then a function key, then a key number.
// The order decides what a short word means.
int ParseScriptKey(const std::string& word) {
    const std::string name = Lower(word);
    if (name.empty())
        return 0;
    for (const TKeyName& k : kKeyNames)
        if (name == k.name)
            return k.key;
    // The virtual keys of letters and digits equal their upper-case ASCII codes, so "a" gives 65.
    // "5" is the digit key with code 53; key number 5 has to be written "05".
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    // A lone "f" was taken as a letter above. "f5" gives VK_F1 + 4, "f0" and "f13" give 0, and
    // "f1x" falls through to the number test, which refuses it.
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
    // Three digits at most keep std::stoi in range; a value such as "999" is then refused by the
    // limit of 255.
    bool numeric = name.size() <= 3;
    for (char c : name)
        numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
    if (!numeric)
        return 0;
    const int key = std::stoi(name);
    return key >= 1 && key <= 255 ? key : 0;
}

// Stops at the first bad line. On success `error` is left as it was, so the result has to be
// judged by the return value.
bool ParseInputScript(const std::string& text, std::vector<TScriptStep>& steps, std::string& error) {
    steps.clear();
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line feed this lands past the end of the text and stops the
        // loop. A final line feed adds no extra empty line.
        start = end + 1;
        ++lineNumber;
        // Returns false so that a caller can report and leave in one statement. It captures by
        // reference and so names the current line.
        const auto fail = [&](const char* what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        // Measured before the carriage return is removed and before comments are skipped: a long
        // comment line fails too, and a line ending in CR LF has room for 1023 characters.
        if (line.size() > kScriptLineLimit)
            return fail("the line is too long");
        // Without this the carriage return would end up in texts and file names, which are taken
        // up to the end of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::string word;
        // Blanks may stand before the '#'. After a step it starts no comment: "quit # end" fails
        // for its unexpected words.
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
            // The button is optional. "click 10 20 RIGHT" sets `right`; "move 10 20 right" is
            // refused, since a move has no button.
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
            // A missing key leaves the word empty, which gives 0 and the same message as an
            // unknown one.
            step.a = ParseScriptKey(key);
            if (step.a == 0)
                return fail("an unknown key");
            break;
        }
        case EScriptStep::Type:
        case EScriptStep::Screenshot:
        case EScriptStep::WaitFile: {
            step.text = RestOfLine(in);
            // "type" with nothing after it is allowed and plays no characters.
            if (step.kind != EScriptStep::Type && step.text.empty())
                return fail("a file name is needed");
            break;
        }
        case EScriptStep::WaitGame:
        case EScriptStep::Quit:
            break;
        case EScriptStep::Clock:
            // Zero is refused because a clock step of 0 stands for clocks that run normally.
            if (!ReadNumber(in, 1, kMaxClockStep, step.a))
                return fail("milliseconds from 1 to 10000 are needed");
            break;
        case EScriptStep::ExpectScreen:
        case EScriptStep::WaitScreen:
            // One word with its case kept; it is later compared exactly with the shown name.
            if (!(in >> step.text))
                return fail("a screen name is needed");
            if (step.kind == EScriptStep::WaitScreen && !ReadNumber(in, 0, kMaxCount, step.b))
                return fail("a count from 0 to 10000000 is needed");
            break;
        case EScriptStep::ExpectText:
        case EScriptStep::ExpectNoText:
            step.text = RestOfLine(in);
            if (step.text.empty())
                return fail("a text is needed");
            break;
        case EScriptStep::WaitText:
            // The time stands before the text because the text takes the rest of the line.
            if (!ReadNumber(in, 0, kMaxCount, step.b))
                return fail("a count from 0 to 10000000 is needed");
            step.text = RestOfLine(in);
            if (step.text.empty())
                return fail("a text is needed");
            break;
        case EScriptStep::ExpectCounter: {
            in >> step.text;
            // A missing name stays empty and is refused as an unknown counter.
            step.text = Lower(step.text);
            if (!IsScriptCounterName(step.text))
                return fail("an unknown counter");
            std::string op;
            in >> op;
            bool knownOp = false;
            // The sign has to stand between blanks: "gold >= 100" gives GreaterOrEqual and 100,
            // while "gold >=100" is read as the sign ">=100" and refused.
            for (const TCompareName& c : kCompareNames)
                if (op == c.name) {
                    step.compare = c.compare;
                    knownOp = true;
                }
            if (!knownOp)
                return fail("a comparison (= != < <= > >=) is needed");
            if (!ReadSigned(in, -kMaxCount, kMaxCount, step.a))
                return fail("a value from -10000000 to 10000000 is needed");
            break;
        }
        }
        std::string extra;
        // These steps have already taken the rest of their line. For the others a word left over
        // is an error, as in "wait-frames 5 6".
        const bool rest = step.kind == EScriptStep::Type || step.kind == EScriptStep::Screenshot ||
                          step.kind == EScriptStep::WaitFile || step.kind == EScriptStep::ExpectText ||
                          step.kind == EScriptStep::ExpectNoText || step.kind == EScriptStep::WaitText;
        if (!rest && (in >> extra))
            return fail("unexpected words at the end of the line");
        steps.push_back(std::move(step));
    }
    return true;
}

CInputScriptPlayer::CInputScriptPlayer(std::vector<TScriptStep> steps) : m_steps(std::move(steps)) {}

// Asked once a pass for the same step until it returns false. The first call fixes the end of the
// wait and m_waiting keeps later calls from moving it; the test follows in the same call, so a
// count of 0 passes at once.
bool CInputScriptPlayer::Waits(const TScriptStep& step) {
    if (!m_waiting) {
        m_waiting = true;
        switch (step.kind) {
        case EScriptStep::WaitFrames:
            // "wait-frames 3" begun in pass 10 ends in pass 13.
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
        // With the error code the test does not throw; a path that cannot be examined counts as
        // absent and the wait goes on. This wait has no time limit.
        std::error_code error;
        passed = std::filesystem::exists(std::filesystem::path(step.text), error);
        break;
    }
    case EScriptStep::WaitEnabled: {
        // The input played before goes first: a click that opens another
        // screen must not find the control of the screen it leaves.
        CMemoryWindow* window = MemoryWindow();
        // A real window has no queue to ask here, so only the control's state decides.
        passed = (!window || window->GetQueuedInputCount() == 0) && ControlEnabledAt(step.a, step.b);
        break;
    }
    default:
        passed = true;
        break;
    }
    // Cleared so that the next wait works out its own end instead of using this one's.
    if (passed)
        m_waiting = false;
    return !passed;
}

// The memory window gets the event with the terminal's time, a real window gets it as a posted
// event with the point packed into one value. With no window the event is dropped.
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
        // The character goes in the low 16 bits and the virtual key above them: key 65 with
        // character 65 gives 0x00410041.
        const WPARAM param =
            WPARAM(MapVirtualKey(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF) | (WPARAM(key) << 16);
        p.window->PostEvent(down ? TEV_KEYDOWN : TEV_KEYUP, param, 0, nullptr);
    }
}

// A screenshot that cannot be written is reported and not counted, but it does not fail the
// script.
void CInputScriptPlayer::Screenshot(const std::string& path) {
    if (WriteScreenshot(path))
        ++m_screenshots;
    else
        std::fprintf(stderr, "quor: the screenshot %s could not be written\n", path.c_str());
}

void CInputScriptPlayer::Fail(const TScriptStep& step, const std::string& what) {
    std::fprintf(stderr, "quor: input script line %d: %s\n", step.line, what.c_str());
    m_failed = true;
    // Moves past the last step, so that no later step runs while the program is still on its way
    // out. The exit request carries 0; the failure is told by m_failed.
    m_next = m_steps.size();
    RequestExit(0);
}

// Looks once and does not wait; the wait steps are there for what needs time to appear.
bool CInputScriptPlayer::Check(const TScriptStep& step) {
    switch (step.kind) {
    case EScriptStep::ExpectScreen: {
        const std::string shown = ShownScreen();
        if (shown == step.text)
            return true;
        Fail(step, "the screen " + step.text + " was expected, " + shown + " is shown");
        return false;
    }
    case EScriptStep::ExpectText: {
        // The same snapshot serves the test and the message, so the message lists exactly what was
        // searched.
        const std::vector<TShownText> texts = ShownTexts();
        if (IsTextShown(texts, step.text))
            return true;
        Fail(step, TextsShownInstead(texts, step.text));
        return false;
    }
    case EScriptStep::ExpectNoText: {
        for (const TShownText& shown : ShownTexts()) {
            if (shown.text.find(step.text) != std::string::npos) {
                Fail(step, "the text \"" + shown.text + "\" is shown at " + std::to_string(shown.x) + " " +
                               std::to_string(shown.y) + " on the screen " + ShownScreen());
                return false;
            }
        }
        return true;
    }
    case EScriptStep::ExpectCounter: {
        std::int64_t value = 0;
        // A counter that is not shown fails the check whatever the comparison, "!=" included.
        if (!g_viewSource.counter || !g_viewSource.counter(step.text, value)) {
            Fail(step, "the counter " + step.text + " is not shown");
            return false;
        }
        if (Compare(value, step.compare, step.a))
            return true;
        std::string shown;
        // Adds the counters that are shown, so a message may end in "it shows 60 (gold 60, stone
        // 5)". The callback was found to be set by the test above.
        for (const char* name : kCounterNames) {
            std::int64_t other = 0;
            if (g_viewSource.counter(name, other))
                shown += std::string(shown.empty() ? "" : ", ") + name + " " + std::to_string(other);
        }
        Fail(step, "the counter " + step.text + " " + CompareText(step.compare) + " " +
                       std::to_string(step.a) + " was expected, it shows " + std::to_string(value) + " (" +
                       shown + ")");
        return false;
    }
    default:
        return true;
    }
}

// Runs as many steps as are due in one pass. True means that a wait holds the script; false comes
// at the end, after quit and after a failed check.
bool CInputScriptPlayer::Step() {
    // Counted before any step runs and also once the script has ended; wait-frames measures by it.
    ++m_frames;
    while (m_next < m_steps.size()) {
        // The reference stays good even after Fail, which changes m_next but leaves the list
        // alone.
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
            // The move goes first so that the pointer is at the point when the button goes down.
            Mouse(TEV_MOUSEMOVE, step.a, step.b);
            Mouse(right ? TEV_RBUTTONDOWN : TEV_LBUTTONDOWN, step.a, step.b);
            break;
        case EScriptStep::Release:
            Mouse(right ? TEV_RBUTTONUP : TEV_LBUTTONUP, step.a, step.b);
            break;
        case EScriptStep::Click:
            // All three events are sent in the same pass; a press held over several passes needs
            // press, a wait and release.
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
            // One character event for each byte, without key-down or key-up. The BYTE cast keeps
            // bytes above 127 from turning negative.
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
        case EScriptStep::Clock:
            // Only the memory terminal's clock follows the test clock.
            if (MemoryWindow()) {
                // The test clock is switched on once; later clock steps only change the amount. In
                // a real window the step does nothing and the amount stays 0.
                if (m_clockStep == 0)
                    SetTestClock(true);
                m_clockStep = std::uint32_t(step.a);
            }
            break;
        case EScriptStep::WaitScreen:
            if (!m_waiting) {
                m_waiting = true;
                m_waitUntil = Now() + std::uint64_t(step.b);
            }
            // The screen is tested before the time, so a limit of 0 still gets one look, and a
            // screen that appears in the pass where the time runs out is accepted.
            if (ShownScreen() != step.text) {
                if (Now() < m_waitUntil)
                    return true;
                m_waiting = false;
                Fail(step, "the screen " + step.text + " did not come within " + std::to_string(step.b) +
                               " ms, " + ShownScreen() + " is shown");
                return false;
            }
            m_waiting = false;
            break;
        case EScriptStep::WaitText: {
            if (!m_waiting) {
                m_waiting = true;
                m_waitUntil = Now() + std::uint64_t(step.b);
            }
            // Collected anew in each pass. If the time has run out, the message lists the texts of
            // this last look.
            const std::vector<TShownText> texts = ShownTexts();
            if (!IsTextShown(texts, step.text)) {
                if (Now() < m_waitUntil)
                    return true;
                m_waiting = false;
                Fail(step,
                     TextsShownInstead(texts, step.text) + "\n  (waited " + std::to_string(step.b) + " ms)");
                return false;
            }
            m_waiting = false;
            break;
        }
        case EScriptStep::ExpectScreen:
        case EScriptStep::ExpectText:
        case EScriptStep::ExpectNoText:
        case EScriptStep::ExpectCounter:
            // Leaves without the increment below, since Fail has already moved m_next to the end.
            if (!Check(step))
                return false;
            break;
        }
        // Reached when the step is finished. A wait that still holds has returned before this, so
        // the next pass takes up the same step.
        ++m_next;
    }
    return false;
}

bool LoadInputScript(const std::string& path) {
    // Binary mode hands the line ends over unchanged; the parser removes the carriage returns
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quor: the input script %s does not open\n", path.c_str());
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty and loads as a script without steps.
    text << in.rdbuf();
    std::vector<TScriptStep> steps;
    std::string error;
    if (!ParseInputScript(text.str(), steps, error)) {
        std::fprintf(stderr, "quor: input script %s, %s\n", path.c_str(), error.c_str());
        return false;
    }
    // Only reached after a full parse, so a bad script leaves the player as it was.
    g_player = std::make_unique<CInputScriptPlayer>(std::move(steps));
    return true;
}

// The result is dropped: running out of steps does not end the program, only quit and a failed
// check ask for that.
void StepInputScript() {
    if (g_player)
        g_player->Step();
}

void FreeInputScript() {
    // The clock has to be asked for before the player is gone. It is switched back only if a clock
    // step of this script had switched it on.
    if (g_player && g_player->GetClockStep() != 0)
        SetTestClock(false);
    g_player.reset();
}

bool HasInputScriptFailed() {
    return g_player && g_player->HasFailed();
}

std::uint32_t GetInputScriptClockStep() {
    return g_player ? g_player->GetClockStep() : 0;
}

// Replaces all the callbacks together; one left empty in the new source is empty from then on.
void SetScriptViewSource(TScriptViewSource source) {
    g_viewSource = std::move(source);
}

TScriptViewSource& GetScriptViewSource() {
    return g_viewSource;
}

// Compares exactly, so the name has to be in lower case already.
bool IsScriptCounterName(const std::string& name) {
    for (const char* counter : kCounterNames)
        if (name == counter)
            return true;
    return false;
}

std::vector<std::string> GetVisibleScriptTexts() {
    std::vector<std::string> texts;
    // Drops the positions. The strings can be moved out because the list was made for this call.
    for (TShownText& shown : ShownTexts())
        texts.push_back(std::move(shown.text));
    return texts;
}

bool WriteScreenshot(const std::string& path) {
    COSWindow* window = GetProgramState().window;
    CBitmap* bitmap = window ? window->GetBackBitmap() : nullptr;
    // An empty path is refused here, before anything is opened.
    if (!bitmap || path.empty())
        return false;
    CDiskService disk;
    TError error = nullptr;
    // A file that already exists at the path is replaced.
    CFile* file = disk.Open(path.c_str(), FILEMODE_WRITE | FILEMODE_CREATE | FILEMODE_REPLACE, &error);
    if (!file)
        return false;
    const TError written = WriteBmp(file, bitmap, FALSE);
    // The opened file belongs to this function and is deleted whether or not the write worked. The
    // result was kept first, as a null error means success.
    delete file;
    return written == nullptr;
}
