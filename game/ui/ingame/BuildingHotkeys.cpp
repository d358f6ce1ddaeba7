#include "game/ui/ingame/BuildingHotkeys.h"

#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/Selection.h"
#include "gamedata/defs/ClassNames.h"

#include <array>
#include <cctype>
#include <memory>
#include <string>

namespace {

constexpr const char* kKeysFile = "DATA\\Keys.ini";
constexpr const char* kSection = "Ctrl";
constexpr int kFlaggedClasses = 144;

struct THotkeyState {
    std::unique_ptr<CHashIni> ini;
    std::uint16_t group = 0;
    // The classes of the key last pressed.
    std::array<std::uint8_t, kFlaggedClasses> flags{};
    // The letters whose key went down with Ctrl, until they go up.
    std::array<std::uint8_t, 26> pressedWithControl{};
};

THotkeyState& State() {
    static THotkeyState state;
    return state;
}

bool IsFlagged(const CWVisualObject* object) {
    const std::uint16_t id = object->GetClassId();
    return id < kFlaggedClasses && State().flags[id] != 0;
}

// Sets the flags of the classes the letter's value names; false when the
// letter has no value or the value names no class.
bool FlagClassesOfKey(std::uint32_t keyCode) {
    THotkeyState& s = State();
    const char name[2] = {static_cast<char>(keyCode), 0};
    const char* value = s.ini ? s.ini->Get(kSection, name) : nullptr;
    if (!value)
        return false;
    s.flags.fill(0);
    bool any = false;
    std::string word;
    for (const char* p = value;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c != 0 && (std::isalnum(c) || c == '_')) {
            word += static_cast<char>(c);
            continue;
        }
        if (!word.empty()) {
            const WORD id = GetClass(word.c_str());
            if (id != 0 && id < kFlaggedClasses) {
                s.flags[id] = 1;
                any = true;
            }
            word.clear();
        }
        if (c == 0)
            break;
    }
    return any;
}

LRESULT OnLetter(DWORD message, DWORD keyCode, LPARAM argument) {
    THotkeyState& s = State();
    const std::size_t letter = keyCode - 'A';
    const bool withControl = IsControlWithKey();
    // A letter pressed with Ctrl stays a Ctrl+letter when the Ctrl goes up
    // before the letter does.
    if (message == WMSG_KEYDOWN && letter < s.pressedWithControl.size())
        s.pressedWithControl[letter] = withControl ? 1 : 0;
    const bool taken = letter < s.pressedWithControl.size() && s.pressedWithControl[letter];
    if (withControl || (message == WMSG_KEYUP && taken)) {
        if (message == WMSG_KEYUP) {
            if (letter < s.pressedWithControl.size())
                s.pressedWithControl[letter] = 0;
            SelectBuildingsOfKey(static_cast<std::uint32_t>(argument));
        }
        return 1;
    }
    // The letter's other uses.
    const std::uint16_t next = NextHotkeyGroup(keyCode, State().group);
    return next ? DispatchHotkey(message, keyCode, next) : 0;
}

} // namespace

void SelectBuildingsOfKey(std::uint32_t keyCode) {
    if (!FlagClassesOfKey(keyCode))
        return;
    const std::uint8_t kingdom = GetSessionServices().GetGameSettings().localKingdom;
    ObjList* buildings = GetKingdomBuildings(kingdom);
    if (!buildings || buildings->GetCount() == 0) {
        ClearSelection();
        return;
    }
    // The start: the one selected object, when its class is flagged.
    const CWVisualObject* start = nullptr;
    if (ObjList* selected = GetSelectionList(); selected && selected->GetCount() == 1) {
        ObjList::TNode* it = nullptr;
        const CWVisualObject* only = selected->First(it);
        if (only && IsFlagged(only))
            start = only;
    }
    CWVisualObject* first = nullptr;
    CWVisualObject* answer = nullptr;
    bool past = false;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
        if (!IsFlagged(o))
            continue;
        if (!first)
            first = o;
        if (past) {
            answer = o;
            break;
        }
        if (o == start)
            past = true;
    }
    // Wrapping around to the first flagged building (the start itself when
    // it is the only one).
    if (!answer)
        answer = first;
    ClearSelection();
    if (answer)
        SelectObject(answer);
}

void InstallBuildingHotkeys() {
    // Bound afresh: a new key window starts with empty key lists.
    RemoveBuildingHotkeys();
    THotkeyState& s = State();
    if (!VfsExists(kKeysFile))
        return;
    auto ini = std::make_unique<CHashIni>();
    if (ini->Load(kKeysFile) != nullptr)
        return;
    s.ini = std::move(ini);
    s.group = AddHotkeyFunc(OnLetter);
    for (DWORD key = 'A'; key <= 'Z'; ++key)
        BindHotkey(s.group, key, 0, static_cast<LPARAM>(key), 0);
}

void RemoveBuildingHotkeys() {
    THotkeyState& s = State();
    if (s.group)
        RemoveHotkeyGroup(s.group);
    s.group = 0;
    s.ini.reset();
    s.flags.fill(0);
}

bool AreBuildingHotkeysInstalled() {
    return State().ini != nullptr;
}
