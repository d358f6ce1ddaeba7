/*
 * Turns a typed chat line into an action and carries out cheats. ExecuteChatCommand parses the
 * line against a snapshot of the session into a TChatCommand, and CarryOut then either acts on the
 * spot or issues a game command. ExecuteCheatCommand is the receiving end for cheats, reached
 * through CGameInterface::ExecuteChatMessage with the issuing kingdom and a list of object
 * handles. The cheat switches and agreement masks live in g_cheats; in a network game, cheats run
 * once the agreed mask equals the required one, which ResetCheatAgreement rebuilds.
 */
#include "game/ui/ingame/ChatCommands.h"

#include "compat/VirtualKeys.h"
#include "engine/core/ItemList.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/buildings/Technologies.h"
#include "game/net/NetSession.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "game/session/ScriptNodes.h"
#include "game/session/SessionMessages.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Two resets work on this. ResetCheatAgreement starts a new round of agreement and turns off the
// two rule switches, but keeps the debug toggles and givenTotal; ResetCheatState puts everything
// back to its defaults.
TCheatState g_cheats;

// The invulnerable flag of an object, which the god cheat toggles.
constexpr std::uint32_t kObjInvulnerableFlag = 0x200;
constexpr std::int32_t kBuildHintMs = 2000;
// The highest kingdom number with a bit in the agreement masks. Bit k stands for kingdom k, so bit
// 0 stays unused and all eight players together make 0x1FE.
constexpr std::uint32_t kMaxPlayerBit = 8;

// Compared as a whole word and with letter case, like the other cheat words.
const char kPassPhrase[] = "xovqotckfraudslttualxkpigk";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p))
        ++p;
    return p;
}

// The text with the blanks at its end taken off.
std::string TrimEnd(const char* text) {
    std::string s = text;
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    return s;
}

// Letter case counts here. Command words that take an argument are passed with their blank, so
// that a longer word with the same beginning doesn't match.
bool StartsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

bool StartsWithNoCase(const char* text, const char* word) {
    // A text shorter than the word fails at its terminator, so nothing beyond it is read. The
    // casts are needed because tolower is undefined for negative char values.
    for (; *word; ++text, ++word)
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*word)))
            return false;
    return true;
}

// Reads a decimal number of at most nine digits after blanks; false when
// there is none.
bool ReadNumber(const char*& p, std::uint32_t& value) {
    // The caller's pointer moves, even on failure, so that successive calls read successive
    // numbers.
    p = SkipBlanks(p);
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    std::uint64_t v = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        // A tenth digit fails the whole read instead of being cut off: 999999999 is accepted and
        // fits 32 bits, while 1000000000 gives false and leaves value as it was.
        if (++digits > 9)
            return false;
        ++p;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// The three numbers of a diplomacy cheat: two player kingdoms and a bit.
bool ReadDiplomacyArguments(const char* text, std::uint32_t& a, std::uint32_t& b, std::uint32_t& bit) {
    const char* p = text;
    if (!ReadNumber(p, a) || !ReadNumber(p, b) || !ReadNumber(p, bit))
        return false;
    // The limit on bit keeps the later shift of a 32-bit one defined. "1 2 5" passes as kingdoms 1
    // and 2 with bit 5; "2 2 5" fails because a kingdom has no diplomacy with itself here. Text
    // after the third number is ignored.
    return a >= 1 && a <= kMaxPlayerBit && b >= 1 && b <= kMaxPlayerBit && a != b && bit < 32;
}

bool IsLevelWord(const std::string& word) {
    // Comparing the sizes turns the prefix test into a whole-word test: "War" passes, "warm" and
    // "wa" don't.
    for (const char* w : {"none", "eco", "war", "full", "on", "off"})
        if (word.size() == std::strlen(w) && StartsWithNoCase(word.c_str(), w))
            return true;
    return false;
}

TChatCommand Refused() {
    TChatCommand c;
    c.action = EChatAction::kRefused;
    return c;
}

TChatCommand Cheat(std::uint16_t code, std::string text = std::string(), int repeat = 1) {
    // Text over the limit refuses the cheat instead of being shortened, since a cut name or number
    // could mean something else.
    if (text.size() > kCheatArgumentMax)
        return Refused();
    TChatCommand c;
    c.action = EChatAction::kCheat;
    c.cheat = code;
    c.text = std::move(text);
    c.repeat = repeat;
    return c;
}

TChatCommand WithText(EChatAction action, std::string text) {
    // A command without its argument is refused, so it neither runs nor goes out as chat.
    if (text.empty())
        return Refused();
    TChatCommand c;
    c.action = action;
    c.text = std::move(text);
    return c;
}

// "give": the longest player name that the text begins with, then the
// amount with an optional resource letter.
TChatCommand ParseGive(const char* text, const TChatContext& context) {
    // Zero means that no name has matched yet, which is why the search runs over kingdoms 1 to 8.
    std::uint8_t kingdom = 0;
    std::size_t longest = 0;
    for (std::uint8_t k = 1; k <= 8; ++k) {
        const char* name = context.kingdomNames[k];
        if (!name || !*name)
            continue;
        const std::size_t length = std::strlen(name);
        // With players named "Red" and "Red Fox", the text "Red Fox 50" fits both, and the longer
        // name leaves "50" as the amount. Between equal names the lower kingdom number wins.
        if (length > longest && StartsWithNoCase(text, name)) {
            longest = length;
            kingdom = k;
        }
    }
    if (!kingdom || kingdom == context.localKingdom)
        return Refused();
    std::string amount = TrimEnd(SkipBlanks(text + longest));
    if (amount.empty())
        return Refused();
    std::uint16_t resource = 0;
    // "500w" becomes resource 3 and amount "500". Without a letter the resource stays 0, the same
    // as with 'g'. A lone "w" leaves an empty amount, which is refused further down.
    switch (std::tolower(static_cast<unsigned char>(amount.back()))) {
    case 'g':
        resource = 0;
        amount.pop_back();
        break;
    case 's':
        resource = 1;
        amount.pop_back();
        break;
    case 'f':
        resource = 2;
        amount.pop_back();
        break;
    case 'w':
        resource = 3;
        amount.pop_back();
        break;
    default:
        break;
    }
    // The number stops at the first character that is no digit; a sign or
    // nothing at all is no amount.
    const char* p = amount.c_str();
    std::uint32_t value = 0;
    if (IsBlank(*p) || !ReadNumber(p, value) || value == 0)
        return Refused();
    TChatCommand c;
    c.action = EChatAction::kGive;
    c.kingdom = kingdom;
    c.amount = value;
    c.resource = resource;
    return c;
}

// "AI", blanks, an optional kingdom digit 1-8, the level word.
TChatCommand ParseAiLevel(const char* text, const TChatContext& context) {
    const char* p = SkipBlanks(text);
    std::uint8_t kingdom = context.localKingdom;
    // Takes a single digit. "3 full" addresses kingdom 3 and "full" the local one, while "12 war"
    // is refused because "2 war" is left over as the level word.
    if (*p >= '1' && *p <= '8') {
        kingdom = static_cast<std::uint8_t>(*p - '0');
        ++p;
    }
    std::string word = TrimEnd(SkipBlanks(p));
    if (!IsLevelWord(word) || kingdom == 0)
        return Refused();
    TChatCommand c;
    c.action = EChatAction::kAiLevel;
    c.kingdom = kingdom;
    c.text = std::move(word);
    return c;
}

// The cheats that act on the local player's view as well: the view repaints.
void RedrawView() {
    GetViewServices().RedrawMainView();
}

void ShowLine(const char* text) {
    if (text)
        GetViewServices().AddMessage(text, kChatCommandColour);
}

void ShowValue(const std::string& expression, std::int32_t value) {
    char line[256];
    // Cutting the expression to 200 characters leaves room in the buffer for the value, so a long
    // expression can't push the result out of the line.
    std::snprintf(line, sizeof line, "%.200s = %d", expression.c_str(), static_cast<int>(value));
    ShowLine(line);
}

void GoToNextMap() {
    CItemList* actions = GetScriptActions();
    if (!actions)
        return;
    // The first load-map action in the script's list decides the next map; without one the command
    // does nothing.
    for (CItemList::TNode* node = actions->GetHeadNode(); node; node = node->next) {
        auto* action = static_cast<CWScriptNode*>(node->item);
        if (action && action->GetKind() == kActionLoadMap) {
            NextMap(static_cast<CWALoadMap*>(action)->GetMap());
            return;
        }
    }
}

// The raw line is passed along because a parsed chat command carries no text of its own.
void CarryOut(const TChatCommand& c, const char* line) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    switch (c.action) {
    case EChatAction::kChat:
        SendChatLine(line);
        break;
    case EChatAction::kCheat:
        // Repeats go out as separate commands, so each one passes through ExecuteCheatCommand by
        // itself.
        for (int i = 0; i < c.repeat; ++i)
            IssueCheat(c.cheat, c.text.c_str(), 0);
        break;
    case EChatAction::kToggle:
        g_cheats.toggles[c.toggle] ^= 1;
        RedrawView();
        break;
    case EChatAction::kNextMap:
        GoToNextMap();
        break;
    case EChatAction::kCalc:
        ShowValue(c.text, EvaluateExpression(c.text.c_str(), nullptr));
        break;
    case EChatAction::kCont:
        // Evaluates the expression once per selected object and shows a line for each, skipping
        // handles that no longer lead to an object. The calc command above evaluates without an
        // object.
        for (TObjectHandle handle : GetSelectionHandles())
            if (CWVisualObject* object = GetObjectByHandle(handle))
                ShowValue(c.text, EvaluateExpression(c.text.c_str(), object));
        break;
    case EChatAction::kMap:
        OpenGameMap(c.text.c_str());
        break;
    case EChatAction::kRecord: {
        TStartSettings& start = GetStartSettings();
        // The strict comparison leaves room for the terminator, which the copy includes. A name
        // that is too long leaves the previous setting in place.
        if (c.text.size() < sizeof start.demoFile)
            std::memcpy(start.demoFile, c.text.c_str(), c.text.size() + 1);
        break;
    }
    case EChatAction::kDemo:
        PlayDemo(c.text.c_str());
        break;
    case EChatAction::kGive:
        // This command counts players from 0, hence the subtraction; a local kingdom of 0 would
        // wrap around to 65535. ParseGive has already made sure that the receiver is at least 1.
        if (local >= 1)
            IssueSendMoney(static_cast<std::uint16_t>(local - 1), static_cast<std::uint16_t>(c.kingdom - 1),
                           c.amount, c.resource);
        break;
    case EChatAction::kResign:
        IssueResign(local);
        break;
    case EChatAction::kAiCommand:
        IssueAiCommand(local, c.text.c_str());
        break;
    case EChatAction::kAiLevel:
        IssueAiCommand(c.kingdom, c.text.c_str());
        break;
    case EChatAction::kRefused:
        break;
    }
}

// The objects that a cheat command carried, last first.
std::vector<CWVisualObject*> ListedObjects(const std::uint16_t* handles, std::uint16_t count) {
    // Takes handles from 1 up to just below kFirstLocalHandle and drops those that lead to no
    // object, so callers can use the pointers without a test. A null list or a count of 0 gives an
    // empty result.
    std::vector<CWVisualObject*> out;
    if (!handles)
        return out;
    for (int i = count - 1; i >= 0; --i)
        if (handles[i] && handles[i] < kFirstLocalHandle)
            if (CWVisualObject* object = GetObjectByHandle(handles[i]))
                out.push_back(object);
    return out;
}

bool IsUsedKingdom(std::uint32_t kingdom) {
    // The range is tested before the lookup, so any number read from a chat line may be passed in.
    const TKingdom* record = kingdom < kKingdomCount ? GetKingdom(kingdom) : nullptr;
    return record && record->inUse;
}

// Every corner of the map explored by the kingdom (players 1-8 only).
void ExploreWholeMap(std::uint8_t kingdom) {
    const std::int16_t size = GetSightMapSize();
    if (size > 0 && kingdom <= kLastExploringPlayer)
        RevealRect(0, 0, size + 1, size + 1, 0, kingdom, nullptr);
}

// Explored, and on the kingdom's own machine every corner seen: the sight
// counts belong to the local view, so the other machines leave theirs.
void RevealWholeMap(std::uint8_t kingdom) {
    ExploreWholeMap(kingdom);
    const std::int16_t size = GetSightMapSize();
    if (size > 0 && kingdom == GetGameSettings().localKingdom)
        AdjustSightRect(0, 0, size + 1, size + 1, 1);
}

void AddCheatMoney(std::uint8_t kingdom) {
    CTreasury* treasury = kingdom < kKingdomCount ? GetKingdomTreasury(kingdom) : nullptr;
    if (!treasury)
        return;
    for (int r = 0; r < kSpentResources; ++r) {
        // The space left below the 32-bit maximum. A treasury holding 4294967290 has room for 5,
        // so 5 at most is added and the amount can't wrap around to a small one.
        const std::uint32_t room = 0xFFFFFFFFu - treasury->GetAmount(r);
        treasury->Add(r, std::min(kCheatMoneyAmount, room));
    }
    GetViewServices().NotifyGameScreen(-1);
    // Counts the nominal amount once per cheat, not per resource and not reduced by the limit
    // above.
    g_cheats.givenTotal += kCheatMoneyAmount;
}

void ChangeListedKingdom(const char* text, const std::uint16_t* handles, std::uint16_t count) {
    // The argument arrives with the blank that followed the command word: "hm kingdom 3" comes as
    // " 3".
    if (!IsBlank(text[0]))
        return;
    const char* p = text + 1;
    std::uint32_t kingdom = 0;
    // Parsing checked the number's range only; whether the kingdom is in use is decided here, when
    // the command runs.
    if (!ReadNumber(p, kingdom) || !IsUsedKingdom(kingdom))
        return;
    for (CWVisualObject* object : ListedObjects(handles, count))
        object->ChangeKingdom(static_cast<std::uint8_t>(kingdom));
    GetViewServices().UpdateOrdersPanel(0);
}

void ChangeDiplomacyBit(bool set, const char* text, std::uint8_t kingdom) {
    std::uint32_t a = 0, b = 0, bit = 0;
    if (!ReadDiplomacyArguments(text, a, b, bit))
        return;
    // One machine issues the change: the issuing kingdom's own, so that it
    // arrives once and as that player's command.
    if (kingdom != GetGameSettings().localKingdom)
        return;
    // The command carries the whole set of flags, so the current ones are read first and one bit
    // is changed: setting bit 5 turns 0x1 into 0x21. Only the entry from a to b is affected, not
    // the one from b to a.
    std::uint32_t flags = GetDiplomacy(a, b);
    if (set)
        flags |= 1u << bit;
    else
        flags &= ~(1u << bit);
    IssueSetAlly(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), flags);
}

void RemovePopulationLimit(std::uint8_t kingdom) {
    TKingdom* record = kingdom < kKingdomCount ? GetKingdom(kingdom) : nullptr;
    if (!record || !record->inUse)
        return;
    record->popLimit = kCheatPopulationLimit;
    // The limit is set outright, but the housing capacity is only raised to it; a capacity that is
    // already larger stays.
    record->housingCapacity = std::max(record->housingCapacity, kCheatPopulationLimit);
    GetViewServices().UpdatePopulationCounter(kingdom);
}

void GameTime(const char* text) {
    CGameClock* clock = GetGameClock();
    if (!clock)
        return;
    // An empty text asks for the time and a text of blank and hour sets it: " 14" makes it 14:00,
    // and 24 or more changes nothing.
    if (!*text) {
        std::uint8_t hours = 0, minutes = 0;
        clock->GetTime(hours, minutes);
        char line[64];
        std::snprintf(line, sizeof line, "Time is %d:%02d", hours, minutes);
        ShowLine(line);
        return;
    }
    const char* p = text + 1;
    std::uint32_t hour = 0;
    if (ReadNumber(p, hour) && hour < 24)
        clock->SetTime(static_cast<std::uint8_t>(hour), 0);
}

// Every object of the wild animals' kingdom, in handle order, whatever
// list holds it.
void Hunt() {
    // Handles are gathered before anything is destroyed, so the scan sees the table unchanged.
    std::vector<TObjectHandle> handles;
    for (TObjectHandle h = 1; h < kFirstLocalHandle; ++h) {
        const CWVisualObject* o = GetObjectByHandle(h);
        if (o && o->kingdom == kWildAnimalsKingdom && !(o->GetFlags() & kObjDying))
            handles.push_back(h);
    }
    for (TObjectHandle handle : handles) {
        // Looked up afresh, since the end of an earlier animal may have removed this one or left
        // it dying.
        CWVisualObject* object = GetObjectByHandle(handle);
        if (!object || (object->GetFlags() & kObjDying))
            continue;
        // The computer players are told first, while the object can still be read.
        GetAiServices().OnObjectKilled(*object, nullptr);
        object->DestroySelf(0);
    }
}

void ToggleRights(bool command, std::uint8_t kingdom, const std::uint16_t* handles, std::uint16_t count) {
    if (kingdom >= kObjectKingdoms)
        return;
    // Objects are switched one by one from their present state. In a mixed list, those that
    // already grant the right lose it and the others gain it.
    for (CWVisualObject* object : ListedObjects(handles, count)) {
        if (command)
            object->SetAllianceOverride(kingdom, object->IsAlliedWith(kingdom) ? 0 : 1);
        else
            object->SetFriendOverride(kingdom, object->IsFriendOf(kingdom) ? 0 : 1);
    }
    RedrawView();
}

void Spawn(const char* text, std::uint8_t kingdom) {
    // Placement belongs to the view of the player who typed the cheat, so other machines ignore
    // the command.
    if (kingdom != GetGameSettings().localKingdom)
        return;
    // Parsing doesn't check the name. An unknown class is issued like any other and ends here,
    // where GetClass gives 0.
    const WORD classId = GetClass(text);
    const TKingdom* record = kingdom < kKingdomCount ? GetKingdom(kingdom) : nullptr;
    if (classId && record)
        GetViewServices().BeginPlacement(classId, record->race, nullptr);
}

void Discover(const char* text, std::uint8_t kingdom) {
    // There is no test for the local kingdom as in Spawn, so any machine that runs the command
    // applies the technology.
    const WORD classId = GetClass(text);
    if (classId && IsUsedKingdom(kingdom))
        ApplyTechnology(kingdom, classId);
}

void AgreeToCheats(std::uint8_t kingdom) {
    // Kingdom 3 sets bit 3, which is 0x8. Agreeing a second time changes nothing in the mask.
    if (kingdom >= 1 && kingdom <= kMaxPlayerBit)
        g_cheats.agreedMask |= 1u << kingdom;
    for (int i = 0; i < 3; ++i)
        ShowLine(GetString("viewmsg", "cheatsenabled", 0));
}

bool CheatsRefused() {
    // With kingdoms 1 and 2 in the game the required mask is 0x6. After kingdom 1 alone has
    // agreed, the mask is 0x2 and cheats are refused; with both it is 0x6 and they run. A game
    // without network needs no agreement.
    if (!IsNetworkGame() || g_cheats.agreedMask == g_cheats.requiredMask)
        return false;
    ShowLine(GetString("viewmsg", "nompcheat", 0));
    return true;
}

// The location tag of the main view's centre: byte 1, then cell x and cell
// y as u16 (cell x 2, bits 0 and 15 set, so that no byte is 0).
std::string LocationTag() {
    const TShortPoint centre = GetViewServices().GetCenterCell();
    const auto word = [](std::int16_t cell) {
        // Cell 100 doubles to 0xC8 and becomes 0x80C9, giving the bytes 0xC9 and 0x80. Bit 0 keeps
        // the low byte from being 0 and bit 15 the high one. That matters because the tagged line
        // is passed on as a C string, which a zero byte would end early.
        return static_cast<std::uint16_t>(((static_cast<std::uint16_t>(cell) & 0x3FFF) * 2) | 0x8001);
    };
    const std::uint16_t x = word(centre.x);
    const std::uint16_t y = word(centre.y);
    std::string tag(kChatLocationSize, '\0');
    tag[0] = static_cast<char>(kChatLocationMark);
    tag[1] = static_cast<char>(x & 0xFF);
    tag[2] = static_cast<char>(x >> 8);
    tag[3] = static_cast<char>(y & 0xFF);
    tag[4] = static_cast<char>(y >> 8);
    return tag;
}

void SendLine(const std::string& text) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    // The sender's own line appears without waiting for the network, and without a session nothing
    // more happens.
    ShowChatLine(text.c_str(), local);
    if (TNetSession* session = GetCommandSession())
        SendChatMessage(*session, local, GetChatRecipientMask(), text.c_str());
}

} // namespace

// ---- Parsing ----

TChatContext GetChatContext() {
    // Collects what parsing needs to know about the session, so that ParseChatCommand depends on
    // nothing but its arguments. Kingdoms without a player in use keep their default name entry,
    // which ParseGive skips if null or empty.
    TChatContext c;
    c.network = IsNetworkGame();
    c.aiCommands = GetGameSessionState().aiAssist != 0;
    c.localKingdom = GetGameSettings().localKingdom;
    for (int k = 1; k <= 8; ++k) {
        const tagPlayerSetup* record = GetPlayerSetup(k);
        if (record && record->inUse)
            c.kingdomNames[k] = record->name;
    }
    return c;
}

// Gives a default command for ordinary chat and kRefused for a recognised command with bad
// arguments or in the wrong kind of game; a refused line is dropped without a message. Whole words
// are tried before words with arguments, and whatever matches nothing falls through to chat.
TChatCommand ParseChatCommand(const char* line, const TChatContext& context) {
    TChatCommand chat;
    if (!line)
        return chat;
    // In a game without network, a line of "AI", a blank, an optional
    // kingdom digit and a level word sets that kingdom's computer player;
    // it goes as the AI command, so that a recording of the game has it too.
    if (!context.network && StartsWithNoCase(line, "AI "))
        return ParseAiLevel(line + 3, context);
    // The prefix is case-sensitive and needs no blank after it: "hmgod" and "hm god" are the same.
    // A line such as "hmm" gets past this test too, but its rest matches no command and it still
    // goes out as chat.
    if (!StartsWith(line, "hm"))
        return chat;
    const char* rest = SkipBlanks(line + 2);
    // Two views of the same text: the trimmed word is for exact matches, while rest keeps its
    // trailing blanks for the tests of words with arguments.
    const std::string word = TrimEnd(rest);

    // These take no argument. "time" stands here to show the clock and again in the next table,
    // with a blank, to set it.
    static const struct {
        const char* word;
        std::uint16_t cheat;
        int repeat;
    } kPlainCheats[] = {
        {"nofog", kCheatNoFog, 1},
        {"reveal", kCheatReveal, 1},
        {"rbqewxl", kCheatMoney, 1},
        {"mlnfykd", kCheatMoney, 5},
        {"udbgcmnla", kCheatBuildAtOnce, 1},
        {"notech", kCheatNoTechnology, 1},
        {"nopop", kCheatNoPopulationLimit, 1},
        {"god", kCheatInvulnerable, 1},
        {"time", kCheatTime, 1},
        {"hunt", kCheatHunt, 1},
        {"usurp", kCheatUsurp, 1},
        {"spy", kCheatSpy, 1},
        {kPassPhrase, kCheatPassPhrase, 1},
    };
    for (const auto& c : kPlainCheats)
        if (word == c.word)
            return Cheat(c.cheat, std::string(), c.repeat);

    // Arguments that the cheat takes from the blank after its word on.
    static const struct {
        const char* word;
        std::uint16_t cheat;
    } kTailCheats[] = {
        {"kingdom ", kCheatKingdom},
        {"dset ", kCheatDiplomacySet},
        {"dclr ", kCheatDiplomacyClear},
        {"time ", kCheatTime},
    };
    for (const auto& c : kTailCheats) {
        if (!StartsWith(rest, c.word))
            continue;
        // The length less one points at the blank itself, so the tail keeps it: for "time 14" the
        // offset is 4 and the tail is " 14". GameTime and ChangeListedKingdom step over exactly
        // that character.
        const std::size_t blank = std::strlen(c.word) - 1;
        const std::string tail = TrimEnd(rest + blank);
        const char* p = tail.c_str();
        std::uint32_t a = 0, b = 0, bit = 0;
        // Bad arguments are caught before anything is issued. The functions that carry out the
        // cheats check their text again by themselves.
        switch (c.cheat) {
        case kCheatKingdom:
            if (!ReadNumber(p, a) || a >= kKingdomCount)
                return Refused();
            break;
        case kCheatTime:
            if (!ReadNumber(p, a) || a >= 24)
                return Refused();
            break;
        default:
            if (!ReadDiplomacyArguments(p, a, b, bit))
                return Refused();
            break;
        }
        return Cheat(c.cheat, tail);
    }
    // The blank decides how a missing name is treated: "hm spawn" matches nothing here and goes
    // out as chat, while "hm spawn " matches with an empty name and is refused.
    for (const auto& c : {std::make_pair("spawn ", kCheatSpawn), std::make_pair("discover ", kCheatDiscover)})
        if (StartsWith(rest, c.first)) {
            std::string name = TrimEnd(SkipBlanks(rest + std::strlen(c.first)));
            return name.empty() ? Refused() : Cheat(c.second, std::move(name));
        }

    static const struct {
        const char* word;
        EChatToggle toggle;
    } kToggles[] = {
        {"debugpath", kTogglePath},
        {"showgrid", kToggleGrid},
        {"timer", kToggleTimer},
        {"threads", kToggleThreads},
    };
    // Toggles change g_cheats directly and are not issued as commands, so they need no agreement
    // and work in a network game as well.
    for (const auto& t : kToggles)
        if (word == t.word) {
            TChatCommand c;
            c.action = EChatAction::kToggle;
            c.toggle = t.toggle;
            return c;
        }

    // What acts on this machine alone would leave the other machines of a
    // network game behind: refused there.
    if (word == "next") {
        if (context.network)
            return Refused();
        TChatCommand c;
        c.action = EChatAction::kNextMap;
        return c;
    }
    // The local column marks the commands that a network game refuses. The others there just show
    // values or store the name of a recording.
    static const struct {
        const char* word;
        EChatAction action;
        bool local;
    } kTextCommands[] = {
        {"calc ", EChatAction::kCalc, false}, {"cont ", EChatAction::kCont, false},
        {"map ", EChatAction::kMap, true},    {"record ", EChatAction::kRecord, false},
        {"demo ", EChatAction::kDemo, true},
    };
    for (const auto& t : kTextCommands)
        if (StartsWith(rest, t.word)) {
            if (t.local && context.network)
                return Refused();
            return WithText(t.action, TrimEnd(SkipBlanks(rest + std::strlen(t.word))));
        }
    if (StartsWith(rest, "give "))
        return ParseGive(SkipBlanks(rest + 5), context);
    if (word == "resign") {
        TChatCommand c;
        c.action = EChatAction::kResign;
        return c;
    }
    // The network form is one lower-case word such as "aiwar", and it always addresses the local
    // kingdom. Without the game's permission for these commands the line goes out as chat.
    if (context.network && context.aiCommands)
        for (const char* level : {"full", "war", "eco", "none"})
            if (word == std::string("ai") + level) {
                TChatCommand c;
                c.action = EChatAction::kAiCommand;
                c.text = level;
                return c;
            }
    // The same command as at the top, but behind the prefix, so "hm AI 2 war" and "AI 2 war" give
    // the same result.
    if (!context.network && StartsWithNoCase(rest, "AI "))
        return ParseAiLevel(rest + 3, context);
    return chat;
}

// ---- Lines and commands ----

void ExecuteChatCommand(const char* line) {
    if (!line || !*line)
        return;
    // The context is taken anew for each line, so changes of players or names count from the next
    // line on.
    CarryOut(ParseChatCommand(line, GetChatContext()), line);
}

void SendChatLine(const char* line) {
    if (!line)
        return;
    // Holding Ctrl while the line is sent puts the location of the main view's centre in front of
    // it.
    if (GetViewServices().IsKeyDown(VK_CONTROL))
        SendLocationLine(line);
    else
        SendLine(line);
}

void SendLocationLine(const char* line) {
    if (!line)
        return;
    SendLine(LocationTag() + line);
}

std::uint16_t GetChatRecipientMask() {
    const TChatDialogState& dialog = GetChatDialogState();
    std::uint16_t mask = 0;
    for (int p = 1; p <= 8; ++p) {
        const tagPlayerSetup* record = GetPlayerSetup(p);
        // The dialog counts recipients from 0, the mask by player number: ticking entries 0 and 2
        // selects players 1 and 3 and gives 0xA. Ticked entries of players not in use are left
        // out.
        if (record && record->inUse && dialog.recipients[p - 1])
            mask = static_cast<std::uint16_t>(mask | (1u << p));
    }
    return mask;
}

// ---- Cheats ----

void ExecuteCheatCommand(std::uint16_t code, const char* text, std::uint8_t kingdom,
                         const std::uint16_t* handles, std::uint16_t count) {
    // The functions below read the first character of the text, so null is turned into an empty
    // string.
    if (!text)
        text = "";
    // The pass phrase has to get through without agreement, for it is the command that records
    // agreement.
    if (code != kCheatPassPhrase && CheatsRefused())
        return;
    switch (code) {
    case kCheatNoFog:
        ExploreWholeMap(kingdom);
        RedrawView();
        break;
    case kCheatReveal:
        RevealWholeMap(kingdom);
        RedrawView();
        break;
    case kCheatSpawn:
        Spawn(text, kingdom);
        break;
    case kCheatMoney:
        AddCheatMoney(kingdom);
        break;
    case kCheatBuildAtOnce:
        // One switch for the whole game, not one per kingdom, so a second use by any player turns
        // it off again.
        g_cheats.buildAtOnce ^= 1;
        {
            char line[64];
            std::snprintf(line, sizeof line, "Build at once: %s", g_cheats.buildAtOnce ? "ON" : "OFF");
            GetViewServices().SetHintText(line, kBuildHintMs);
        }
        break;
    case kCheatNoTechnology:
        // Every availability test passes while it is on, for every kingdom.
        g_cheats.noTechnology ^= 1;
        // SetAllEnabled keeps its own state outside g_cheats, so both must change together. The
        // orders panel is updated because the available orders may differ now.
        SetAllEnabled(g_cheats.noTechnology ? 1 : 0);
        GetViewServices().UpdateOrdersPanel(0);
        break;
    case kCheatKingdom:
        ChangeListedKingdom(text, handles, count);
        break;
    case kCheatDiplomacySet:
    case kCheatDiplomacyClear:
        ChangeDiplomacyBit(code == kCheatDiplomacySet, text, kingdom);
        break;
    case kCheatNoPopulationLimit:
        RemovePopulationLimit(kingdom);
        break;
    case kCheatInvulnerable:
        // Each listed object is flipped by its own flag, so a mixed group stays mixed.
        for (CWVisualObject* object : ListedObjects(handles, count)) {
            if (object->GetFlags() & kObjInvulnerableFlag)
                object->ClearFlags(kObjInvulnerableFlag);
            else
                object->SetFlags(kObjInvulnerableFlag);
        }
        break;
    case kCheatTime:
        GameTime(text);
        break;
    case kCheatHunt:
        Hunt();
        break;
    case kCheatUsurp:
    case kCheatSpy:
        ToggleRights(code == kCheatUsurp, kingdom, handles, count);
        break;
    case kCheatDiscover:
        Discover(text, kingdom);
        break;
    case kCheatPassPhrase:
        AgreeToCheats(kingdom);
        break;
    default:
        break;
    }
}

const TCheatState& GetCheatState() {
    return g_cheats;
}

void ResetCheatAgreement() {
    std::uint32_t required = 0;
    const std::uint8_t local = GetGameSettings().localKingdom;
    // The local player is required even without a session. With a session, present slots holding
    // kingdoms 1 and 4 give 0x2 | 0x10 = 0x12.
    if (local >= 1 && local <= kMaxPlayerBit)
        required |= 1u << local;
    if (TNetSession* session = GetCommandSession()) {
        const WORD present = session->GetPresentMask();
        // The second limit fits the 16 bits of the presence mask, whatever slot count the session
        // reports.
        for (WORD slot = 0; slot < session->GetSlotCount() && slot < 16; ++slot) {
            if (!(present & (1u << slot)))
                continue;
            const std::uint8_t kingdom = GetSlotKingdom(*session, slot);
            if (kingdom >= 1 && kingdom <= kMaxPlayerBit)
                required |= 1u << kingdom;
        }
    }
    g_cheats.requiredMask = required;
    // Earlier agreement doesn't carry over; the players have to give the pass phrase again.
    g_cheats.agreedMask = 0;
    // The switches of the last game end with it: every machine of the new
    // game starts from the same state.
    g_cheats.buildAtOnce = 0;
    // Must come before the flag is cleared, which is the sole record here that SetAllEnabled is
    // on.
    if (g_cheats.noTechnology)
        SetAllEnabled(0);
    g_cheats.noTechnology = 0;
}

void ResetCheatState() {
    // Clearing the state alone would leave SetAllEnabled switched on, and a later reset would no
    // longer see that it has to be undone.
    if (g_cheats.noTechnology)
        SetAllEnabled(0);
    g_cheats = TCheatState{};
}

bool IsBuildAtOnce() {
    return g_cheats.buildAtOnce != 0;
}

bool IsDebugToggleOn(int toggle) {
    // Any number is allowed; one outside the table simply counts as off.
    return toggle >= 0 && toggle < kToggleCount && g_cheats.toggles[toggle] != 0;
}

// ---- The interface's services ----

bool CGameViewServices::IsBuildAtOnce() {
    // The leading :: picks the free function; without it the method would call itself.
    return ::IsBuildAtOnce();
}

void CGameInterface::ExecuteChatMessage(std::uint16_t cheatId, const char* text, std::uint8_t kingdom,
                                        const std::uint16_t* handles, std::uint16_t count) {
    ExecuteCheatCommand(cheatId, text, kingdom, handles, count);
}

void CGameInterface::ResetChatRecipients() {
    ::ResetChatRecipients();
    // New recipients come with a new round of agreement, so calling this during a game also ends
    // agreed cheats and turns off the rule switches.
    ResetCheatAgreement();
}
