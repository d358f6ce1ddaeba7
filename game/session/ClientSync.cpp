/*
 * Checks before a network game starts that the connected players have the same map and computer
 * scripts as the host. RunClientSync, on the host, marks the expected answers as awaited, sends
 * one map check and one script check per slot, then pumps messages until the answers are in or the
 * wait ends. HandleSyncMessage serves both sides: a client tests its own data and replies through
 * SendSyncAnswer, and the host files the reply in g_sync, where the waiting loop sees it. The
 * encoders and decoders fix the byte layout that both sides share.
 */
#include "game/session/ClientSync.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "engine/core/PrintableName.h"
#include "engine/files/Vfs.h"
#include "game/ai/AiManager.h"
#include "game/ai/CompiledAiScript.h"
#include "game/net/NGameShell.h"
#include "game/net/NetService.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/ProgramState.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/StartScreenServices.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char kClientSyncKey[] = "clientsync";
const char kClientWaitKey[] = "clientwait";
const char kNoMapKey[] = "nomap";
const char kNoTerrainKey[] = "noterrain";
const char kMapWrongVersionKey[] = "mapwrongver";
const char kBadScriptKey[] = "badkingdomscript";
const char kTerrainFolder[] = "IMAGES\\terrain\\";
const char kTerrainIniEnding[] = ".terrain.ini";

// Shared by the host's waiting loop and the message handler that runs inside it: the handler
// writes results here and the loop polls them.
TClientSyncState g_sync;
CClientSyncServices g_defaultServices;
// Never null, since SetClientSyncServices swaps null for the default object; GetClientSyncServices
// relies on that.
CClientSyncServices* g_services = &g_defaultServices;

// Four 16-bit fields, eight bytes, open each message. The size is that of the whole message
// including this head, and ReadTypedHead compares it with the bytes received.
void WriteHead(ByteWriter& out, WORD type, std::size_t size, WORD sender) {
    out.U16(kSyncMessageId);
    out.U16(type);
    out.U16(static_cast<WORD>(size));
    out.U16(sender);
}

// Building a string_view from a null pointer is undefined, so null becomes an empty view.
std::string_view Text(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Copies exactly N bytes without looking at the vector's length, so an encoder must have written
// at least that many. A field added to a message has to be matched in its size constant.
template <std::size_t N> void CopyOut(const std::vector<BYTE>& bytes, BYTE (&out)[N]) {
    std::memcpy(out, bytes.data(), N);
}

// A fixed name field read from the message: false when no terminator lies
// within it.
template <std::size_t N> bool ReadName(ByteReader& in, char (&out)[N]) {
    // The terminator is looked for before anything is copied, so later code can treat the field as
    // a C string without running past it.
    const BYTE* field = in.View(N);
    if (!field || std::memchr(field, 0, N) == nullptr)
        return false;
    std::memcpy(out, field, N);
    return true;
}

// The head of a message of a known type and size: exactly that many bytes,
// and the head names the type and the size.
bool ReadTypedHead(ByteReader& in, WORD type, std::size_t size, TSyncHead* head) {
    // A longer message is refused as well as a shorter one, before any field is read.
    if (in.Size() != size)
        return false;
    head->id = in.U16();
    head->type = in.U16();
    head->size = in.U16();
    head->sender = in.U16();
    return in.Ok() && head->id == kSyncMessageId && head->type == type && head->size == size;
}

// The argument is a name sent by the host: shown byte by byte when it holds
// anything but printable characters.
void ShowError(const char* key, const char* argument) {
    // A null argument stays null, so the message is shown without one rather than with an empty
    // name.
    const std::string shown = PrintableName(argument ? argument : "");
    GetStartScreenServices().ShowErrorMessage(key, argument ? shown.c_str() : nullptr);
}

// One open entry is enough to keep the host waiting, be it the map answer or that of a single
// script slot.
bool AnyAwaited() {
    for (int player = 0; player < kSyncSlots; ++player) {
        if (g_sync.mapResults[player] == kSyncAwaited)
            return true;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            if (g_sync.aiResults[player][slot] == kSyncAwaited)
                return true;
    }
    return false;
}

// The players with an answer still awaited, by name: "Ann, Bo".
std::string AwaitedNames(const CNGameShell& shell) {
    std::string names;
    // The result tables have kSyncSlots rows, so a shell with more slots is cut to that number.
    const WORD slots = shell.GetSlotCount() < kSyncSlots ? shell.GetSlotCount() : WORD(kSyncSlots);
    for (WORD player = 0; player < slots; ++player) {
        bool awaited = g_sync.mapResults[player] == kSyncAwaited;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            awaited = awaited || g_sync.aiResults[player][slot] == kSyncAwaited;
        if (!awaited)
            continue;
        char name[PLAYER_NAME_SIZE + 1] = {};
        shell.GetPlayerName(player, name, sizeof name);
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}

// Without a net service the clock stays at 0, so no time passes towards the limit in
// RunClientSync.
std::uint64_t WaitClock() {
    const CNetService* service = GetNetService();
    return service ? service->Now() : 0;
}

// Slots without a player count too; RunClientSync sets them to good beforehand, so that they do
// not hold up the start.
bool AllGood() {
    for (int player = 0; player < kSyncSlots; ++player) {
        if (g_sync.mapResults[player] != kSyncGood)
            return false;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            if (g_sync.aiResults[player][slot] != kSyncGood)
                return false;
    }
    return true;
}

// A slot whose player can answer: taken in the setup, connected in the shell
// and not played by the computer. Waiting for any other would never end.
bool IsAwaitedSlot(const CNGameShell& shell, const TClientSyncSetup& setup, WORD slot) {
    // The local slot is left out because the host refuses answers from itself, so its entries
    // would stay open.
    if (slot == shell.GetLocalSlot() || !setup.slotTaken[slot])
        return false;
    const tagShellPlayer* player = shell.GetPlayer(slot);
    const BYTE* record = shell.GetPlayerRecord(slot);
    // The flags are read only once the record is known to exist; the order of the conditions
    // matters.
    return player && record && player->bConnected && !(GetPlayerFlags(record) & PLAYERFLAG_COMPUTER);
}

// A player that left while the host waited answers no more: it is not
// waited for, and it no longer plays, so nothing of it holds the start.
void ForgetDepartedSlots(const CNGameShell& shell, const TClientSyncSetup& setup, WORD slots) {
    for (WORD player = 0; player < slots; ++player) {
        if (IsAwaitedSlot(shell, setup, player))
            continue;
        // Only an open entry turns good. A bad answer that the player gave before leaving stays
        // and still stops the start.
        if (g_sync.mapResults[player] == kSyncAwaited)
            g_sync.mapResults[player] = kSyncGood;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            if (g_sync.aiResults[player][slot] == kSyncAwaited)
                g_sync.aiResults[player][slot] = kSyncGood;
    }
}

// Runs on a client. For a map that is not prepared it only asks whether the terrain set is
// installed; a prepared one must be loaded here with the host's revision. If the host names
// revision 7 and this machine holds 6, the answer is kSyncMapWrongVersion. The key stays null when
// all is well, and then no message is shown.
void HandleMapCheck(CNGameShell* shell, const TSyncMapCheck& check) {
    CClientSyncServices& services = GetClientSyncServices();
    DWORD result = kSyncGood;
    const char* key = nullptr;
    const char* argument = nullptr;
    if (!check.prepared) {
        if (!services.IsTerrainSetInstalled(check.terrainSet)) {
            result = kSyncNoTerrain;
            key = kNoTerrainKey;
            argument = check.terrainSet;
        }
    } else {
        DWORD revision = 0;
        if (!services.GetLoadedMap(check.mapName, &revision)) {
            result = kSyncNoMap;
            key = kNoMapKey;
        } else if (revision != check.revision) {
            result = kSyncMapWrongVersion;
            key = kMapWrongVersionKey;
        }
        argument = check.mapName;
    }
    // The host waits for the answer, not for this machine's message box.
    SendSyncAnswer(shell, result, kSyncMapSlot);
    if (key)
        ShowError(key, argument);
}

void HandleScriptCheck(CNGameShell* shell, const TSyncScriptCheck& check) {
    // A name that would reach out of the program folder is never opened:
    // this machine cannot play it.
    const bool plain = IsPlainSyncScriptName(check.scriptName);
    // The slot is cleared first, so a refused name leaves it empty rather than holding the name of
    // an earlier check. The decoder has already limited check.slot to the table.
    std::memset(g_sync.scriptNames[check.slot], 0, kSyncScriptNameSize);
    if (plain)
        std::memcpy(g_sync.scriptNames[check.slot], check.scriptName, kSyncScriptNameSize);
    // The && matters: a name that is not plain never reaches SumBytes, which would open it.
    const DWORD result = plain && SumBytes(check.scriptName) == check.checksum ? kSyncGood : kSyncBadScript;
    SendSyncAnswer(shell, result, check.slot);
    if (result != kSyncGood) {
        char slotText[8];
        // Slots count from 0 and are shown from 1, so slot 2 reads "3".
        std::snprintf(slotText, sizeof slotText, "%d", check.slot + 1);
        ShowError(kBadScriptKey, slotText);
    }
}

} // namespace

// ---- Wire format ----

void EncodeSyncMapCheck(const TSyncMapCheck& check, BYTE (&out)[kSyncMapCheckSize]) {
    // The order and width of these fields must match DecodeSyncMapCheck. Of the caller's head only
    // the sender is used; id, type and size come from the constants.
    std::vector<BYTE> bytes;
    ByteWriter w(bytes);
    WriteHead(w, kSyncMapCheck, kSyncMapCheckSize, check.head.sender);
    w.U32(check.prepared);
    // strnlen stops at the end of the array, so a field without a terminator is not read beyond
    // its size.
    w.FixedString(std::string_view(check.terrainSet, strnlen(check.terrainSet, kSyncTerrainSetSize)),
                  kSyncTerrainSetSize);
    w.FixedString(std::string_view(check.mapName, strnlen(check.mapName, kSyncMapNameSize)),
                  kSyncMapNameSize);
    w.U32(check.revision);
    w.U32(check.gameDataValue);
    CopyOut(bytes, out);
}

void EncodeSyncScriptCheck(const TSyncScriptCheck& check, BYTE (&out)[kSyncScriptCheckSize]) {
    std::vector<BYTE> bytes;
    ByteWriter w(bytes);
    WriteHead(w, kSyncScriptCheck, kSyncScriptCheckSize, check.head.sender);
    w.U32(check.checksum);
    w.U8(check.slot);
    w.FixedString(std::string_view(check.scriptName, strnlen(check.scriptName, kSyncScriptNameSize)),
                  kSyncScriptNameSize);
    CopyOut(bytes, out);
}

void EncodeSyncAnswer(const TSyncAnswer& answer, BYTE (&out)[kSyncAnswerSize]) {
    std::vector<BYTE> bytes;
    ByteWriter w(bytes);
    WriteHead(w, kSyncAnswer, kSyncAnswerSize, answer.head.sender);
    w.U32(answer.result);
    w.U8(answer.slot);
    // A filler byte that DecodeSyncAnswer skips; dropping it on one side only would make the sizes
    // disagree.
    w.U8(0);
    CopyOut(bytes, out);
}

// Looser than ReadTypedHead: a buffer longer than the head passes and type and size are not
// judged, because the caller only needs to know whether the message belongs to this check at all.
// The decoders do the strict test afterwards.
bool LoadSyncHead(const void* data, std::size_t size, TSyncHead* head) {
    if (!data || !head || size < kSyncHeadSize)
        return false;
    ByteReader in(data, size);
    TSyncHead read;
    read.id = in.U16();
    read.type = in.U16();
    read.size = in.U16();
    read.sender = in.U16();
    if (!in.Ok() || read.id != kSyncMessageId)
        return false;
    *head = read;
    return true;
}

// Reads into a local copy and assigns it only at the end, so the caller's structure stays
// untouched when the message is refused.
bool DecodeSyncMapCheck(const void* data, std::size_t size, TSyncMapCheck* check) {
    if (!data || !check)
        return false;
    ByteReader in(data, size);
    TSyncMapCheck read;
    if (!ReadTypedHead(in, kSyncMapCheck, kSyncMapCheckSize, &read.head))
        return false;
    read.prepared = in.U32();
    if (!ReadName(in, read.terrainSet) || !ReadName(in, read.mapName))
        return false;
    read.revision = in.U32();
    read.gameDataValue = in.U32();
    // Read failures are collected in the reader and tested once here; bytes left over are refused
    // too.
    if (!in.Ok() || !in.AtEnd())
        return false;
    *check = read;
    return true;
}

bool DecodeSyncScriptCheck(const void* data, std::size_t size, TSyncScriptCheck* check) {
    if (!data || !check)
        return false;
    ByteReader in(data, size);
    TSyncScriptCheck read;
    if (!ReadTypedHead(in, kSyncScriptCheck, kSyncScriptCheckSize, &read.head))
        return false;
    read.checksum = in.U32();
    read.slot = in.U8();
    // The slot is tested before it leaves this function because HandleScriptCheck indexes the name
    // table with it.
    if (!in.Ok() || read.slot >= kSyncSlots || !ReadName(in, read.scriptName) || !in.AtEnd())
        return false;
    *check = read;
    return true;
}

bool DecodeSyncAnswer(const void* data, std::size_t size, TSyncAnswer* answer) {
    if (!data || !answer)
        return false;
    ByteReader in(data, size);
    TSyncAnswer read;
    if (!ReadTypedHead(in, kSyncAnswer, kSyncAnswerSize, &read.head))
        return false;
    read.result = in.U32();
    read.slot = in.U8();
    in.Skip(1);
    // Two kinds of slot are valid: a script slot below kSyncSlots, or kSyncMapSlot, which marks
    // the answer to the map check.
    if (!in.Ok() || !in.AtEnd() || (read.slot >= kSyncSlots && read.slot != kSyncMapSlot))
        return false;
    *answer = read;
    return true;
}

// ---- Checksum ----

bool IsPlainSyncScriptName(const char* name) {
    if (!name)
        return false;
    // strnlen gives the full size when it meets no terminator, and such a name is refused.
    const std::size_t length = strnlen(name, kSyncScriptNameSize);
    if (length == kSyncScriptNameSize)
        return false;
    const std::string_view text(name, length);
    // An empty name holds no path and passes; the loops below have nothing to test in it.
    if (text.empty())
        return true;
    // Refuses paths that start at a root, such as \x or /x, and any drive letter or stream, which
    // need a colon.
    if (text.front() == '\\' || text.front() == '/' || text.find(':') != std::string_view::npos)
        return false;
    // The cast keeps characters above 0x7F from comparing as negative and being taken for control
    // characters.
    for (const char c : text)
        if (static_cast<BYTE>(c) < 0x20)
            return false;
    // No step up out of a folder, in any spelling of the separators.
    std::size_t start = 0;
    // Tests one path part at a time: "a/../b" yields "a" and then "..", which is refused, while
    // "a..b" is a single part and passes. With <= a trailing separator leaves one empty part at
    // the end, which substr accepts.
    while (start <= length) {
        const std::size_t end = text.find_first_of("\\/", start);
        // The last part runs to the end (substr cuts the count).
        if (text.substr(start, end - start) == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

// Compiles the script and adds up the bytes of the result, so two machines compare what they would
// play and not the source text. Bytes 200, 100 and 3 give 303; a sum beyond 32 bits wraps, equally
// on both sides. A script that cannot be compiled gives kSyncNoChecksum.
DWORD SumBytes(const char* scriptName) {
    BYTE* container = nullptr;
    DWORD length = 0;
    TError error = nullptr;
    try {
        error = CompileAiScript(scriptName, &container, &length);
    } catch (const CFatalError&) {
        return kSyncNoChecksum;
    }
    // A script error comes back as a value and not as an exception, so it is tested apart from the
    // catch above.
    if (error) {
        FreeMemory(container);
        return kSyncNoChecksum;
    }
    DWORD sum = 0;
    for (DWORD i = 0; i < length; ++i)
        sum += container[i];
    FreeMemory(container);
    return sum;
}

// Null and an empty name both mean that nothing was chosen, and the default for the game type and
// resources is used.
const char* KingdomScriptName(const char* chosen, DWORD gameType, DWORD startingResources) {
    return chosen && *chosen ? chosen : DefaultAiScriptName(gameType, startingResources);
}

// ---- State and services ----

TClientSyncState& GetClientSyncState() {
    return g_sync;
}

void InitClientSync() {
    g_sync = TClientSyncState{};
}

// Only raises a flag, which the waiting loop tests at its next turn. RunClientSync clears it on
// entry, so a cancel made before the wait begins has no effect.
void CancelClientSync() {
    g_sync.cancel = 1;
}

void CClientSyncServices::RunFrameStep() {
    CTerminal* terminal = GetProgramState().terminal;
    if (terminal)
        terminal->Pump();
}

bool CClientSyncServices::IsTerrainSetInstalled(const char* name) {
    // The name comes from a message and goes into a path, so separators and colons are refused and
    // it can only name a file in the terrain folder.
    if (!name || !*name || std::strpbrk(name, "\\/:"))
        return false;
    // The name "desert" gives IMAGES\terrain\desert.terrain.ini.
    const std::string path = std::string(kTerrainFolder) + name + kTerrainIniEnding;
    return VfsExists(path.c_str()) != 0;
}

void SetClientSyncServices(CClientSyncServices* services) {
    g_services = services ? services : &g_defaultServices;
}

CClientSyncServices& GetClientSyncServices() {
    return *g_services;
}

// ---- Host ----

int RunClientSync(CNGameShell* shell, const TClientSyncSetup& setup) {
    // 0 lets the start go on; 1 stops it.
    if (!shell)
        return 0;
    g_sync.cancel = 0;
    // Everything is set to good first and only the slots that can answer are reopened below, so
    // results of an earlier check do not linger.
    for (int player = 0; player < kSyncSlots; ++player) {
        g_sync.mapResults[player] = kSyncGood;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            g_sync.aiResults[player][slot] = kSyncGood;
    }
    const WORD slots = shell->GetSlotCount() < kSyncSlots ? shell->GetSlotCount() : WORD(kSyncSlots);
    for (WORD player = 0; player < slots; ++player) {
        if (!IsAwaitedSlot(*shell, setup, player))
            continue;
        // The marks are set before the first check is sent. Set later, they could overwrite an
        // answer that had already come in.
        g_sync.mapResults[player] = kSyncAwaited;
        for (int slot = 0; slot < kSyncSlots; ++slot)
            g_sync.aiResults[player][slot] = kSyncAwaited;
    }

    CInterfaceServices& ui = GetInterfaceServices();
    CViewServices& view = GetViewServices();
    const std::uint32_t cursor = ui.GetCursorId();
    view.SetGameCursor(kCursorWait);
    // The owner may delete the shell while the wait pumps its messages.
    const std::weak_ptr<bool> held = shell->GetAliveToken();
    // Two conditions: the token must still exist and must still hold true. This is asked again
    // after each step that may have run foreign code.
    auto alive = [&held] {
        const std::shared_ptr<bool> token = held.lock();
        return token && *token;
    };
    const WORD local = shell->GetLocalSlot();

    TSyncMapCheck map;
    map.head.sender = local;
    map.prepared = setup.mapMarker == kPreparedMapMarker ? 1 : 0;
    // One byte less than the field is copied, leaving room for the terminator without which the
    // receiver's ReadName refuses the message.
    Text(setup.terrainSet).copy(map.terrainSet, kSyncTerrainSetSize - 1);
    Text(setup.mapName).copy(map.mapName, kSyncMapNameSize - 1);
    map.revision = setup.mapRevision;
    map.gameDataValue = setup.gameDataValue;
    BYTE mapBytes[kSyncMapCheckSize];
    EncodeSyncMapCheck(map, mapBytes);
    shell->RelayGameData(mapBytes, local, kSyncMapCheckSize);

    // Empty slots are sent too, because each awaited player has one open entry for every slot.
    for (int slot = 0; slot < kSyncSlots && alive(); ++slot) {
        TSyncScriptCheck check;
        check.head.sender = local;
        check.slot = static_cast<BYTE>(slot);
        Text(setup.scriptNames[slot]).copy(check.scriptName, kSyncScriptNameSize - 1);
        // Summed from the copied, possibly shortened name, the same one that the receiver will
        // compile.
        check.checksum = SumBytes(check.scriptName);
        BYTE bytes[kSyncScriptCheckSize];
        EncodeSyncScriptCheck(check, bytes);
        if (alive())
            shell->RelayGameData(bytes, local, kSyncScriptCheckSize);
    }

    CClientSyncServices& services = GetClientSyncServices();
    // A player that stopped answering (its program stopped, its machine
    // hangs) keeps its connection: the wait has an end of its own.
    const std::uint64_t started = WaitClock();
    bool timedOut = false;
    while (AnyAwaited() && !g_sync.cancel && alive()) {
        if (WaitClock() - started >= kClientSyncWaitMs) {
            timedOut = true;
            break;
        }
        services.RunFrameStep();
        // Delivers the waiting messages; answers reach g_sync through HandleSyncMessage during
        // this call, which is what lets the loop end.
        PumpNetMessages();
        if (alive())
            ForgetDepartedSlots(*shell, setup, slots);
    }
    // Restored before the returns below, so the wait cursor goes away however the wait ended.
    view.SetGameCursor(cursor);
    if (g_sync.cancel)
        return 1;
    if (timedOut && alive()) {
        // Needs the shell for the names, hence the alive test above. Entries still open at this
        // point are exactly the missing answers.
        const std::string names = AwaitedNames(*shell);
        DebugLogPrintf("Start check: no answer in time from %s\n", names.c_str());
        ShowError(kClientWaitKey, names.c_str());
        return 1;
    }
    // Also reached when the shell has gone: entries still awaited are not good, so the start is
    // stopped.
    if (!AllGood()) {
        ShowError(kClientSyncKey, nullptr);
        return 1;
    }
    return 0;
}

// ---- Both sides ----

std::int32_t SendSyncAnswer(CNGameShell* shell, DWORD checkResult, BYTE slot) {
    if (!shell)
        return -1;
    TSyncAnswer answer;
    answer.head.sender = shell->GetLocalSlot();
    answer.result = checkResult;
    answer.slot = slot;
    BYTE bytes[kSyncAnswerSize];
    EncodeSyncAnswer(answer, bytes);
    // The answer is relayed like any game data; only a host takes it in HandleSyncMessage.
    return shell->RelayGameData(bytes, shell->GetLocalSlot(), kSyncAnswerSize);
}

// Tells three cases apart: a message of another kind, left to other handlers; one of this kind
// that breaks a rule, refused without effect; and one that was acted on. The sender is checked
// against both the table size and the shell's slot count before it is used as an index.
ESyncHandled HandleSyncMessage(CNGameShell* shell, WORD sender, const void* data, std::size_t length) {
    TSyncHead head;
    if (!LoadSyncHead(data, length, &head))
        return ESyncHandled::kNotSyncMessage;
    // The shell vouches for the slot it received the message from: the
    // message must name the same one.
    if (!shell || head.sender != sender || sender >= kSyncSlots || sender >= shell->GetSlotCount())
        return ESyncHandled::kRefused;
    switch (head.type) {
    case kSyncMapCheck: {
        TSyncMapCheck check;
        // Checks travel one way, from the host's slot to the other machines, so a host refuses
        // them.
        if (shell->IsHost() || sender != kSyncHostSlot || !DecodeSyncMapCheck(data, length, &check))
            return ESyncHandled::kRefused;
        HandleMapCheck(shell, check);
        return ESyncHandled::kTaken;
    }
    case kSyncScriptCheck: {
        TSyncScriptCheck check;
        if (shell->IsHost() || sender != kSyncHostSlot || !DecodeSyncScriptCheck(data, length, &check))
            return ESyncHandled::kRefused;
        HandleScriptCheck(shell, check);
        return ESyncHandled::kTaken;
    }
    case kSyncAnswer: {
        TSyncAnswer answer;
        // Answers travel the other way: only the host takes them, and not from its own slot.
        if (!shell->IsHost() || sender == shell->GetLocalSlot() || !DecodeSyncAnswer(data, length, &answer))
            return ESyncHandled::kRefused;
        if (answer.slot == kSyncMapSlot)
            g_sync.mapResults[sender] = answer.result;
        else
            g_sync.aiResults[sender][answer.slot] = answer.result;
        return ESyncHandled::kTaken;
    }
    default:
        return ESyncHandled::kRefused;
    }
}

bool HandleSyncShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    // The value is the sender's slot. It is tested before the cast to WORD, which would turn
    // 0x10002 into slot 2.
    if (code != SHELL_GAMEDATA || value > 0xFFFF)
        return false;
    // A refused message also gives true, so it counts as dealt with and is not offered on as other
    // game data.
    return HandleSyncMessage(shell, static_cast<WORD>(value), data, length) != ESyncHandled::kNotSyncMessage;
}
