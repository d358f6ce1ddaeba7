// The start-sync of a network game: its messages byte by byte, the checksum
// of compiled scripts, and a host with its clients on loopback, each machine
// with its own scripts, terrain sets and loaded map.
#include "game/session/ClientSync.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "game/ai/AiScriptSource.h"
#include "game/ai/CompiledAiScript.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/StartScreenServices.h"
#include "tests/game/net/ShellTestSupport.h"
#include "tests/support/FakeView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace shelltest;

// ---- The messages ----

std::vector<BYTE> MapCheckBytes(const TSyncMapCheck& check) {
    // Exactly the size of the message, so the vector's length is the length the decoder expects,
    // and tests can shorten or extend it by a byte.
    BYTE out[kSyncMapCheckSize];
    EncodeSyncMapCheck(check, out);
    return std::vector<BYTE>(out, out + sizeof out);
}

std::vector<BYTE> ScriptCheckBytes(const TSyncScriptCheck& check) {
    BYTE out[kSyncScriptCheckSize];
    EncodeSyncScriptCheck(check, out);
    return std::vector<BYTE>(out, out + sizeof out);
}

// The sender is written as given and need not be the slot that really sends it, which lets tests
// build answers that claim another origin. Type and size are not set here, yet the encoded bytes
// carry them.
std::vector<BYTE> AnswerBytes(WORD sender, DWORD result, BYTE slot) {
    TSyncAnswer answer;
    answer.head.sender = sender;
    answer.result = result;
    answer.slot = slot;
    BYTE out[kSyncAnswerSize];
    EncodeSyncAnswer(answer, out);
    return std::vector<BYTE>(out, out + sizeof out);
}

TSyncMapCheck SampleMapCheck() {
    TSyncMapCheck check;
    check.head.sender = 0;
    check.prepared = 1;
    std::strcpy(check.terrainSet, "greenland");
    std::strcpy(check.mapName, "Two Camps");
    // Four different bytes, so a swapped byte order would show. The next value also has its top
    // bit set.
    check.revision = 0x01020304;
    check.gameDataValue = 0xA0B0C0D0;
    return check;
}

TSyncScriptCheck SampleScriptCheck() {
    TSyncScriptCheck check;
    check.head.sender = 0;
    check.checksum = 0x11223344;
    check.slot = 5;
    std::strcpy(check.scriptName, "war.ais");
    return check;
}

TEST(ClientSyncMessages, EveryFieldLiesAtItsOffset) {
    // The head takes 8 bytes: id, type, size and sender, 16 bits each. After it come the prepared
    // flag at 8, 32 bytes of terrain set from 12, 64 bytes of map name from 44 and two 32-bit
    // values at 108 and 112, which makes 116.
    const std::vector<BYTE> map = MapCheckBytes(SampleMapCheck());
    ASSERT_EQ(map.size(), 116u);
    EXPECT_EQ(LoadLE16(&map[0]), 1);
    EXPECT_EQ(LoadLE16(&map[2]), kSyncMapCheck);
    EXPECT_EQ(LoadLE16(&map[4]), 116);
    EXPECT_EQ(LoadLE16(&map[6]), 0);
    EXPECT_EQ(LoadLE32(&map[8]), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&map[12]), "greenland");
    EXPECT_STREQ(reinterpret_cast<const char*>(&map[44]), "Two Camps");
    EXPECT_EQ(LoadLE32(&map[108]), 0x01020304u);
    EXPECT_EQ(LoadLE32(&map[112]), 0xA0B0C0D0u);

    // After the 8 bytes of head come the checksum at 8, the slot at 12 and a name field of 255
    // bytes from 13: 13 + 255 = 268. The name starts at an odd offset, so nothing may be padded
    // for alignment.
    const std::vector<BYTE> script = ScriptCheckBytes(SampleScriptCheck());
    ASSERT_EQ(script.size(), 268u);
    EXPECT_EQ(LoadLE16(&script[2]), kSyncScriptCheck);
    EXPECT_EQ(LoadLE16(&script[4]), 268);
    EXPECT_EQ(LoadLE32(&script[8]), 0x11223344u);
    EXPECT_EQ(script[12], 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(&script[13]), "war.ais");

    // 8 bytes of head, 4 of result, the slot and one closing zero byte make 14. Slot 0xFF is
    // accepted by the decoder although it lies outside 0 to 7.
    const std::vector<BYTE> answer = AnswerBytes(3, kSyncBadScript, 0xFF);
    ASSERT_EQ(answer.size(), 14u);
    EXPECT_EQ(LoadLE16(&answer[2]), kSyncAnswer);
    EXPECT_EQ(LoadLE16(&answer[4]), 14);
    EXPECT_EQ(LoadLE16(&answer[6]), 3);
    EXPECT_EQ(LoadLE32(&answer[8]), kSyncBadScript);
    EXPECT_EQ(answer[12], 0xFF);
    EXPECT_EQ(answer[13], 0);

    // What is encoded decodes to the same fields.
    TSyncMapCheck mapBack;
    ASSERT_TRUE(DecodeSyncMapCheck(map.data(), map.size(), &mapBack));
    // Encoding the decoded record again and comparing the bytes covers all fields at once, names
    // included.
    EXPECT_EQ(MapCheckBytes(mapBack), map);
    TSyncScriptCheck scriptBack;
    ASSERT_TRUE(DecodeSyncScriptCheck(script.data(), script.size(), &scriptBack));
    EXPECT_EQ(ScriptCheckBytes(scriptBack), script);
    TSyncAnswer answerBack;
    ASSERT_TRUE(DecodeSyncAnswer(answer.data(), answer.size(), &answerBack));
    EXPECT_EQ(answerBack.head.sender, 3);
    EXPECT_EQ(answerBack.result, kSyncBadScript);
    EXPECT_EQ(answerBack.slot, 0xFF);
}

TEST(ClientSyncMessages, LongNamesAreCutToKeepTheirTerminator) {
    TSyncMapCheck map;
    // Fills the whole array and leaves no terminator. The encoder must then give up the last
    // character: 31 of 32 and 63 of 64 remain, and the decoder accepts the result.
    std::memset(map.terrainSet, 'T', sizeof map.terrainSet);
    std::memset(map.mapName, 'M', sizeof map.mapName);
    const std::vector<BYTE> bytes = MapCheckBytes(map);
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(&bytes[12]), 32), 31u);
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(&bytes[44]), 64), 63u);
    TSyncMapCheck back;
    EXPECT_TRUE(DecodeSyncMapCheck(bytes.data(), bytes.size(), &back));
}

// Changes that make a received message one to refuse; the record handed to
// the decoder stays as it was.
TEST(ClientSyncMessages, HostileMessagesAreRefusedWithoutTouchingTheRecord) {
    using Bytes = std::vector<BYTE>;
    // The type chooses which valid message is built, and spoil then changes that one message in
    // place.
    struct Case {
        const char* what;
        WORD type;
        std::function<void(Bytes&)> spoil;
    };
    const Case cases[] = {
        {"map check cut short", kSyncMapCheck, [](Bytes& b) { b.pop_back(); }},
        {"map check too long", kSyncMapCheck, [](Bytes& b) { b.push_back(0); }},
        {"map check stating another size", kSyncMapCheck, [](Bytes& b) { StoreLE16(&b[4], 115); }},
        {"map check of another type", kSyncMapCheck, [](Bytes& b) { StoreLE16(&b[2], kSyncScriptCheck); }},
        {"map check with another id", kSyncMapCheck, [](Bytes& b) { StoreLE16(&b[0], 2); }},
        {"unterminated terrain set", kSyncMapCheck, [](Bytes& b) { std::memset(&b[12], 'x', 32); }},
        {"unterminated map name", kSyncMapCheck, [](Bytes& b) { std::memset(&b[44], 'x', 64); }},
        {"script check cut short", kSyncScriptCheck, [](Bytes& b) { b.resize(13); }},
        {"script check stating 0xFFFF bytes", kSyncScriptCheck, [](Bytes& b) { StoreLE16(&b[4], 0xFFFF); }},
        {"script slot 8", kSyncScriptCheck, [](Bytes& b) { b[12] = 8; }},
        {"script slot 0xFF", kSyncScriptCheck, [](Bytes& b) { b[12] = 0xFF; }},
        {"unterminated script name", kSyncScriptCheck, [](Bytes& b) { std::memset(&b[13], 'x', 255); }},
        {"answer cut short", kSyncAnswer, [](Bytes& b) { b.resize(13); }},
        {"answer stating 13 bytes", kSyncAnswer, [](Bytes& b) { StoreLE16(&b[4], 13); }},
        {"answer slot 8", kSyncAnswer, [](Bytes& b) { b[12] = 8; }},
        {"answer slot 0xFE", kSyncAnswer, [](Bytes& b) { b[12] = 0xFE; }},
    };
    // Each spoiled message goes to all three decoders, so a message of one type is also shown to
    // be refused by the decoders of the other two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.type == kSyncMapCheck      ? MapCheckBytes(SampleMapCheck())
                      : c.type == kSyncScriptCheck ? ScriptCheckBytes(SampleScriptCheck())
                                                   : AnswerBytes(1, 0, 2);
        c.spoil(bytes);
        TSyncMapCheck map;
        // A marker value: if a decoder wrote to its record before it had finished checking, the 77
        // would be gone.
        map.revision = 77;
        TSyncScriptCheck script;
        script.checksum = 77;
        TSyncAnswer answer;
        answer.result = 77;
        EXPECT_FALSE(DecodeSyncMapCheck(bytes.data(), bytes.size(), &map));
        EXPECT_FALSE(DecodeSyncScriptCheck(bytes.data(), bytes.size(), &script));
        EXPECT_FALSE(DecodeSyncAnswer(bytes.data(), bytes.size(), &answer));
        EXPECT_EQ(map.revision, 77u);
        EXPECT_EQ(script.checksum, 77u);
        EXPECT_EQ(answer.result, 77u);
    }
    // Fewer than 8 bytes, or another first word, is no start-sync message.
    TSyncHead head;
    // Seven bytes is one short of the head. LoadSyncHead looks at the head alone and hands out the
    // type, by which a message can be told apart before its full decoding.
    const Bytes good = AnswerBytes(1, 0, 2);
    EXPECT_FALSE(LoadSyncHead(good.data(), 7, &head));
    Bytes other = good;
    StoreLE16(&other[0], 7);
    EXPECT_FALSE(LoadSyncHead(other.data(), other.size(), &head));
    EXPECT_TRUE(LoadSyncHead(good.data(), good.size(), &head));
    EXPECT_EQ(head.type, kSyncAnswer);
}

TEST(ClientSyncScripts, NamesFromTheHostStayInTheProgramFolder) {
    // Both slashes count as separators. A part that is exactly two dots is refused, while dots
    // inside a name, as in x..y.ais, are allowed. A leading slash, a drive letter and a control
    // character are refused as well. The empty name passes because it stands for no script.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"", true},
        {"war.ais", true},
        {"data\\ai\\random.ais", true},
        {"DATA/AI/x..y.ais", true},
        {"..\\quor.ini", false},
        {"data\\ai\\..\\..\\quor.ini", false},
        {"data/ai/..", false},
        {"\\quor.ini", false},
        {"/etc/passwd", false},
        {"c:\\war.ais", false},
        {"war\tais", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainSyncScriptName(c.name), c.plain) << c.name;
    EXPECT_FALSE(IsPlainSyncScriptName(nullptr));
    // As long as the whole name field, so its terminator would come one byte too late to fit.
    const std::string unterminated(kSyncScriptNameSize, 'a');
    EXPECT_FALSE(IsPlainSyncScriptName(unterminated.c_str()));
}

TEST(ClientSyncScripts, AKingdomWithoutAChosenScriptPlaysTheDefaultOne) {
    // A chosen name is returned unchanged, whatever the two numbers are. Null and the empty string
    // both count as no choice; of the pairs tried here only 1 and 2 lead to dm.ais, the others to
    // random.ais.
    EXPECT_STREQ(KingdomScriptName("data\\ai\\euro.ais", 1, 2), "data\\ai\\euro.ais");
    EXPECT_STREQ(KingdomScriptName(nullptr, 0, 0), "data\\ai\\random.ais");
    EXPECT_STREQ(KingdomScriptName("", 1, 2), "data\\ai\\dm.ais");
    EXPECT_STREQ(KingdomScriptName("", 1, 1), "data\\ai\\random.ais");
    EXPECT_STREQ(KingdomScriptName("", 2, 2), "data\\ai\\random.ais");
}

// ---- Machines on loopback ----

// A script of `rules` rules that wait `time`; different times compile to
// different bytes.
std::string Script(int rules, int time) {
    // The rules are named r0, r1 and so on, so each name occurs once in a script.
    std::string text;
    for (int i = 0; i < rules; ++i)
        text += "rule r" + std::to_string(i) + " when time " + std::to_string(time) + " end\n";
    return text;
}

// Makes lookups ignore case and the kind of slash, as Windows paths do: data/ai/war.ais becomes
// DATA\AI\WAR.AIS. Every path must pass through here, both when a script is stored and when it is
// looked up.
std::string Key(std::string path) {
    for (char& c : path)
        c = c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return path;
}

// What one machine holds: its scripts (by path), installed terrain sets and
// the prepared map its setup screen loaded.
struct TMachine {
    // The keys are paths already passed through Key().
    std::map<std::string, std::string> scripts;
    std::set<std::string> terrainSets;
    // Name and revision; empty when the machine has no prepared map loaded.
    std::optional<std::pair<std::string, DWORD>> loadedMap;
};

// The machine whose code runs now: the one whose shell's notification is
// being handled, else the host's.
struct TMachines {
    // Looked up with operator[], so a shell without an entry silently gets an empty machine: no
    // scripts, no terrain sets, no map.
    std::map<const CNGameShell*, TMachine> byShell;
    // A shell missing from this set still receives its messages, but they are not handled, which
    // makes it a client that never answers.
    std::set<const CNGameShell*> answering; // shells whose owner passes game data on
    const CNGameShell* host = nullptr;
    const CNGameShell* current = nullptr;

    // With neither a current shell nor a host the key is null. The checksum test uses this and
    // stores its machine under nullptr.
    TMachine& Current() { return byShell[current ? current : host]; }
};

// Global because the shell's note handler is a plain function without an object of its own. It is
// null outside a running test.
TMachines* g_machines = nullptr;

void PassOnNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    if (!g_machines || !g_machines->answering.count(shell))
        return;
    const CNGameShell* before = g_machines->current;
    // The script source and the services answer for this machine until the note is handled. The
    // former value is restored, not null, so that a note handled inside another one does not lose
    // the outer machine.
    g_machines->current = shell;
    HandleSyncShellNote(shell, code, value, data, length);
    g_machines->current = before;
}

// Feeds the script compiler from the current machine's map, so the same path can hold different
// text on the host and on each client.
class CMachineScripts : public CAiScriptSource {
public:
    TError ReadFile(const char* path, CAiArray<char>* text) override {
        const auto& scripts = g_machines->Current().scripts;
        auto it = scripts.find(Key(path));
        if (it == scripts.end())
            return ERR_FILE_FILENOTFOUND;
        // The array may still hold an earlier text, so it is emptied before it is resized. The
        // copied text gets no terminator; its length is the size of the array.
        text->Free();
        if (!text->Resize(DWORD(it->second.size())))
            return ERR_ALLOCFAIL;
        std::memcpy(text->Data(), it->second.data(), it->second.size());
        return nullptr;
    }
};

class CMachineServices : public CClientSyncServices {
public:
    // The host runs this while it waits for answers. Tests hang their own action on onStep to
    // cancel, delete a shell or move the clock in the middle of the wait. The count goes up first,
    // so the action sees 1 on the first step.
    void RunFrameStep() override {
        ++steps;
        if (onStep)
            onStep();
    }
    bool IsTerrainSetInstalled(const char* name) override {
        return g_machines->Current().terrainSets.count(name) != 0;
    }
    // Does not compare the name with the one loaded; it only records it, and tests check askedMaps
    // instead. The revision is written only when a map is loaded.
    bool GetLoadedMap(const char* mapName, DWORD* revision) override {
        askedMaps.push_back(mapName);
        const auto& loaded = g_machines->Current().loadedMap;
        if (!loaded)
            return false;
        *revision = loaded->second;
        return true;
    }

    int steps = 0;
    std::function<void()> onStep;
    std::vector<std::string> askedMaps;
};

// The defaulted comparison lets tests compare whole lists at once: which machine showed which
// message, with what argument and in what order.
struct TShownError {
    const CNGameShell* machine;
    std::string key;
    std::string argument;
    bool operator==(const TShownError&) const = default;
};

class CRecordingScreens : public CStartScreenServices {
public:
    // Credits the message to the machine being handled, or to the host when no note is in
    // progress. A null argument is stored as an empty string.
    void ShowErrorMessage(const char* key, const char* argument) override {
        shown.push_back(TShownError{g_machines->current ? g_machines->current : g_machines->host, key,
                                    argument ? argument : ""});
    }
    std::vector<TShownError> shown;
};

class CCursorInterface : public CInterfaceServices {
public:
    // A fixed answer: this is the cursor the host must set again after its wait.
    std::uint32_t GetCursorId() override { return kCursorArrow; }
};

class ClientSyncTest : public ShellFixture {
protected:
    // The sync keeps its state outside the fixture, since GetClientSyncState() takes no object, so
    // it is initialised here and again in TearDown(). The note handler is installed last, when
    // everything it leads to is in place.
    void SetUp() override {
        ShellFixture::SetUp();
        InitClientSync();
        g_machines = &m_machines;
        SetAiScriptSource(&m_scripts);
        SetClientSyncServices(&m_services);
        SetStartScreenServices(&m_screens);
        SetInterfaceServices(&m_interface);
        ShellNoteHandler() = &PassOnNote;
    }
    void TearDown() override {
        // Taken out before the shells are torn down, so that notes raised while they close do not
        // start any sync handling. g_machines is cleared only after the services that read through
        // it are unregistered.
        ShellNoteHandler() = nullptr;
        ShellFixture::TearDown();
        SetInterfaceServices(nullptr);
        SetStartScreenServices(nullptr);
        SetClientSyncServices(nullptr);
        SetAiScriptSource(nullptr);
        g_machines = nullptr;
        InitClientSync();
    }

    // A host with the scripts every slot plays, and `clients` clients that
    // have the same scripts, the terrain set and the map; each answers.
    CNGameShell* StartGame(int clients) {
        CNGameShell* host = Host(8);
        if (!host)
            return nullptr;
        m_machines.host = host;
        m_machines.byShell[host] = Machine();
        m_machines.answering.insert(host);
        // The first client is Anna and the next Bert; tests find them as m_shells[1] and
        // m_shells[2]. Each gets its own copy of the same machine, so a test makes a difference by
        // changing one copy.
        for (int i = 0; i < clients; ++i) {
            CNGameShell* client = JoinAs(host, i == 0 ? "Anna" : "Bert");
            if (!client)
                return nullptr;
            m_machines.byShell[client] = Machine();
            m_machines.answering.insert(client);
            // The host waits only for slots marked as taken, so a client left out here would not
            // be awaited.
            m_setup.slotTaken[client->GetLocalSlot()] = true;
        }
        m_setup.slotTaken[0] = true;
        return host;
    }

    // The setup's game with two clients, the second of which never answers.
    CNGameShell* StartWithSilentClient(CNGameShell** silent) {
        SetUpSetup();
        CNGameShell* host = StartGame(2);
        if (!host)
            return nullptr;
        *silent = m_shells[2].get();
        // Bert stays connected and still receives the checks, which CountNotes() can see, but
        // nothing answers them.
        m_machines.answering.erase(*silent);
        return host;
    }

    // Matches what SetUpSetup() asks for: the same terrain set, map name and revision 7. The two
    // scripts differ only in their waiting time, 5 against 9, which is enough to give them
    // different checksums.
    static TMachine Machine() {
        TMachine machine;
        machine.scripts[Key("data\\ai\\war.ais")] = Script(12, 5);
        machine.scripts[Key("data\\ai\\eco.ais")] = Script(12, 9);
        machine.terrainSets.insert("greenland");
        machine.loadedMap = std::make_pair(std::string("Two Camps"), DWORD(7));
        return machine;
    }

    void SetUpSetup() {
        m_setup.mapMarker = kPreparedMapMarker;
        m_setup.terrainSet = "greenland";
        m_setup.mapName = "Two Camps";
        m_setup.mapRevision = 7;
        // Given without a folder, while the machines store the file under data\ai, so the lookup
        // has to add that folder. Slots 1 and 5 share one script; slots without a name have none
        // to compile.
        m_setup.scriptNames[1] = "war.ais";
        m_setup.scriptNames[2] = "eco.ais";
        m_setup.scriptNames[5] = "war.ais";
    }

    CDebugLogCapture m_log; // the compiler's reports
    TMachines m_machines;
    CMachineScripts m_scripts;
    CMachineServices m_services;
    CRecordingScreens m_screens;
    CCursorInterface m_interface;
    CFakeView m_view;
    TClientSyncSetup m_setup;
};

TEST_F(ClientSyncTest, TheChecksumIsTheSumOfTheCompiledBytes) {
    // No shell exists in this test, so host and current are both null and this entry is the
    // machine in use.
    m_machines.byShell[nullptr] = Machine();
    BYTE* container = nullptr;
    DWORD length = 0;
    ASSERT_EQ(CompileAiScript("war.ais", &container, &length), nullptr);
    // The plain sum of all bytes, wrapping at 32 bits: bytes 1, 2 and 3 would give 6. The
    // container belongs to the caller and is released with FreeMemory once it has been summed.
    DWORD sum = 0;
    for (DWORD i = 0; i < length; ++i)
        sum += container[i];
    FreeMemory(container);
    EXPECT_EQ(SumBytes("war.ais"), sum);
    EXPECT_NE(SumBytes("eco.ais"), sum);
    EXPECT_EQ(SumBytes(""), 0u);
    EXPECT_EQ(SumBytes(nullptr), 0u);
    // A missing script and a script error would be fatal to a compile; here
    // they give the checksum of no script.
    m_machines.byShell[nullptr].scripts[Key("data\\ai\\bad.ais")] = "rule a when nonsense end";
    EXPECT_EQ(SumBytes("missing.ais"), kSyncNoChecksum);
    EXPECT_EQ(SumBytes("bad.ais"), kSyncNoChecksum);
}

TEST_F(ClientSyncTest, WithoutPlayersToWaitForTheHostIsReadyAtOnce) {
    SetUpSetup();
    // Without a shell there is nobody to ask, and the result is 0, which means ready; 1 means the
    // game must not start.
    EXPECT_EQ(RunClientSync(nullptr, m_setup), 0);
    CNGameShell* host = StartGame(0);
    ASSERT_NE(host, nullptr);
    // Taken slots that nobody connected to, or that the computer plays,
    // cannot answer: they are not waited for.
    m_setup.slotTaken[3] = true;
    // Slot 4 is connected and taken, so only its computer flag keeps it from being awaited. Slot 3
    // is taken but has no connection.
    host->GetPlayer(4)->bConnected = 1;
    SetPlayerFlags(host->GetPlayerRecord(4), PLAYERFLAG_COMPUTER);
    m_setup.slotTaken[4] = true;
    EXPECT_EQ(RunClientSync(host, m_setup), 0);
    // Not even one frame step ran, so the wait was over before it began.
    EXPECT_EQ(m_services.steps, 0);
    EXPECT_TRUE(m_screens.shown.empty());
    // The wait cursor while the checks went out, then the cursor as it was.
    EXPECT_EQ(m_view.cursors, (std::vector<std::uint32_t>{kCursorWait, kCursorArrow}));
}

TEST_F(ClientSyncTest, ClientsWithTheSameWorldAreReady) {
    SetUpSetup();
    CNGameShell* host = StartGame(2);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(RunClientSync(host, m_setup), 0);
    EXPECT_GT(m_services.steps, 0);
    EXPECT_TRUE(m_screens.shown.empty());
    const TClientSyncState& state = GetClientSyncState();
    // Holds for all slots, including the ones without a player: a result nobody has to give counts
    // as good.
    for (int player = 0; player < kSyncSlots; ++player) {
        EXPECT_EQ(state.mapResults[player], kSyncGood);
        for (int slot = 0; slot < kSyncSlots; ++slot)
            EXPECT_EQ(state.aiResults[player][slot], kSyncGood);
    }
    // The clients were asked for the host's map and kept the script names.
    EXPECT_EQ(m_services.askedMaps, (std::vector<std::string>{"Two Camps", "Two Camps"}));
    EXPECT_STREQ(state.scriptNames[2], "eco.ais");
    EXPECT_STREQ(state.scriptNames[5], "war.ais");
    EXPECT_STREQ(state.scriptNames[0], "");
}

TEST_F(ClientSyncTest, AScriptThatCompilesToOtherBytesFailsTheStart) {
    SetUpSetup();
    CNGameShell* host = StartGame(2);
    ASSERT_NE(host, nullptr);
    CNGameShell* bert = m_shells[2].get();
    ASSERT_EQ(bert->GetLocalSlot(), 2);
    // Waits 8 where the host's eco.ais waits 9. The setup gives this script to slot 2 alone, so
    // just one result of one player may turn bad.
    m_machines.byShell[bert].scripts[Key("data\\ai\\eco.ais")] = Script(12, 8);

    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    const TClientSyncState& state = GetClientSyncState();
    // The first index is the player who answered, the second the slot whose script was checked.
    EXPECT_EQ(state.aiResults[2][2], kSyncBadScript);
    EXPECT_EQ(state.aiResults[1][2], kSyncGood);
    EXPECT_EQ(state.aiResults[2][1], kSyncGood);
    EXPECT_EQ(state.mapResults[2], kSyncGood);
    // Bert shows the slot's number counted from 1; the host shows its own
    // message once every answer is in.
    EXPECT_EQ(m_screens.shown,
              (std::vector<TShownError>{{bert, "badkingdomscript", "3"}, {host, "clientsync", ""}}));
}

// A name that leaves the program folder is not opened on the client, even
// where a file of that name would compile alike, and is not kept for the
// game.
TEST_F(ClientSyncTest, AScriptNameOutOfTheProgramFolderIsRefusedUnopened) {
    SetUpSetup();
    CNGameShell* host = StartGame(1);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = m_shells[1].get();
    const char* const outside[] = {"..\\quor.ini", "data\\ai\\..\\..\\x.ais", "/etc/x.ais"};
    for (int i = 0; i < 3; ++i) {
        // Every machine, the host included, gets the same file under the outside path. A missing
        // file or a different checksum therefore cannot be the reason for the refusal; only the
        // name can.
        for (auto& [shell, machine] : m_machines.byShell)
            machine.scripts[Key(outside[i])] = Script(3, 4);
        // Fills slots 3, 4 and 5, replacing the war.ais that the setup had put in slot 5.
        m_setup.scriptNames[3 + i] = outside[i];
    }
    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    const TClientSyncState& state = GetClientSyncState();
    EXPECT_EQ(state.aiResults[1][1], kSyncGood);
    for (int slot = 3; slot < 6; ++slot) {
        EXPECT_EQ(state.aiResults[1][slot], kSyncBadScript) << slot;
        EXPECT_STREQ(state.scriptNames[slot], "") << slot;
    }
    // One message for each refused slot, numbered from 1, so slot 3 shows as 4. The host's own
    // message comes once, after all of them.
    EXPECT_EQ(m_screens.shown, (std::vector<TShownError>{{anna, "badkingdomscript", "4"},
                                                         {anna, "badkingdomscript", "5"},
                                                         {anna, "badkingdomscript", "6"},
                                                         {host, "clientsync", ""}}));
}

// A client that leaves while the host waits for it holds nothing up.
TEST_F(ClientSyncTest, AClientThatLeavesDuringTheWaitIsNoLongerAwaited) {
    CNGameShell* leaving = nullptr;
    CNGameShell* host = StartWithSilentClient(&leaving);
    ASSERT_NE(host, nullptr);
    m_services.onStep = [&] {
        // One map check and one script check for each slot: the client leaves only after it has
        // received everything, so the host really is waiting for its answers at that moment.
        if (leaving && CountNotes(leaving, SHELL_GAMEDATA) >= 1 + kSyncSlots) {
            // Both entries are cleared before anything can use the shell again; the null pointer
            // also keeps this branch from running a second time.
            m_machines.byShell.erase(leaving);
            Forget(leaving);
            leaving = nullptr;
        }
        // Never reached when the departed client is forgotten.
        if (m_services.steps == 100000)
            CancelClientSync();
    };
    // Leaving is no failure: the departed player's open results are set to good and the start goes
    // ahead with those who remain.
    EXPECT_EQ(RunClientSync(host, m_setup), 0);
    EXPECT_EQ(leaving, nullptr);
    EXPECT_LT(m_services.steps, 100000);
    EXPECT_EQ(GetClientSyncState().mapResults[2], kSyncGood);
    EXPECT_EQ(GetClientSyncState().aiResults[2][7], kSyncGood);
    EXPECT_TRUE(m_screens.shown.empty());
}

TEST_F(ClientSyncTest, EachMapProblemHasItsAnswerAndMessage) {
    // The marker decides what the client looks at: with kPreparedMapMarker its loaded map and
    // revision, with the other values tried here its terrain set. A null key means that no message
    // is expected.
    struct Case {
        const char* what;
        DWORD marker;
        std::function<void(TMachine&)> change;
        DWORD result;
        const char* key;
        const char* argument;
    };
    const Case cases[] = {
        {"prepared map, good", kPreparedMapMarker, [](TMachine&) {}, kSyncGood, nullptr, nullptr},
        {"prepared map not loaded", kPreparedMapMarker, [](TMachine& m) { m.loadedMap.reset(); }, kSyncNoMap,
         "nomap", "Two Camps"},
        {"prepared map of another revision", kPreparedMapMarker, [](TMachine& m) { m.loadedMap->second = 6; },
         kSyncMapWrongVersion, "mapwrongver", "Two Camps"},
        {"random map, good", 0, [](TMachine& m) { m.loadedMap.reset(); }, kSyncGood, nullptr, nullptr},
        {"random map, terrain set missing", 0x05C4CE68, [](TMachine& m) { m.terrainSets.clear(); },
         kSyncNoTerrain, "noterrain", "greenland"},
    };
    SetUpSetup();
    CNGameShell* host = StartGame(1);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = m_shells[1].get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_screens.shown.clear();
        // A fresh machine for each case, so that the change made by the case before does not carry
        // over.
        m_machines.byShell[anna] = Machine();
        c.change(m_machines.byShell[anna]);
        m_setup.mapMarker = c.marker;
        const int expected = c.result == kSyncGood ? 0 : 1;
        EXPECT_EQ(RunClientSync(host, m_setup), expected);
        EXPECT_EQ(GetClientSyncState().mapResults[1], c.result);
        std::vector<TShownError> shown;
        if (c.key) {
            // The client names the exact problem, then the host reports in general that the sync
            // failed.
            shown.push_back(TShownError{anna, c.key, c.argument});
            shown.push_back(TShownError{host, "clientsync", ""});
        }
        EXPECT_EQ(m_screens.shown, shown);
    }
}

TEST_F(ClientSyncTest, AClientThatNeverAnswersKeepsTheHostWaitingUntilCancelled) {
    CNGameShell* silent = nullptr;
    CNGameShell* host = StartWithSilentClient(&silent);
    ASSERT_NE(host, nullptr);
    int stepsAfterChecks = 0;
    m_services.onStep = [&] {
        // The silent client has had every check for a while, the other one
        // has answered: the host still waits.
        if (CountNotes(silent, SHELL_GAMEDATA) >= 1 + kSyncSlots && ++stepsAfterChecks == 200) {
            EXPECT_EQ(GetClientSyncState().mapResults[1], kSyncGood);
            EXPECT_EQ(GetClientSyncState().mapResults[2], kSyncAwaited);
            CancelClientSync();
        }
    };
    // The cancel comes from inside a frame step. The count of exactly 200 below shows that no
    // further step ran after it.
    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    EXPECT_EQ(stepsAfterChecks, 200);
    // The last slot's script result is still open, so cancelling does not fill in the missing
    // answers.
    EXPECT_EQ(GetClientSyncState().aiResults[2][7], kSyncAwaited);
    // A cancelled wait shows nothing and gives the cursor back.
    EXPECT_TRUE(m_screens.shown.empty());
    EXPECT_EQ(m_view.cursors.back(), kCursorArrow);
}

// A client that stopped answering keeps its connection: the wait ends on its
// own after its time, and the host's message names whom it waited for.
TEST_F(ClientSyncTest, AClientThatNeverAnswersEndsTheWaitAfterItsTimeWithItsName) {
    UseVirtualClock();
    CNGameShell* silent = nullptr;
    CNGameShell* host = StartWithSilentClient(&silent);
    ASSERT_NE(host, nullptr);
    std::uint64_t waited = 0;
    m_services.onStep = [&] {
        // Each step moves the virtual clock by 100 ms, so the wait runs out without real time
        // passing. The end can only be seen to within one step, hence the tolerance of 100 ms on
        // both sides below.
        Advance(100);
        waited += 100;
    };
    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    EXPECT_GE(waited, kClientSyncWaitMs - 100);
    EXPECT_LE(waited, kClientSyncWaitMs + 100);
    EXPECT_EQ(GetClientSyncState().mapResults[1], kSyncGood);
    // Running out of time gives this one message, with the player's name, in place of the general
    // clientsync message.
    ASSERT_EQ(m_screens.shown.size(), 1u);
    EXPECT_EQ(m_screens.shown[0].key, "clientwait");
    EXPECT_EQ(m_screens.shown[0].argument, "Bert");
    EXPECT_EQ(m_view.cursors.back(), kCursorArrow);
}

TEST_F(ClientSyncTest, TheWaitEndsWhenTheShellIsDeleted) {
    SetUpSetup();
    CNGameShell* host = StartGame(1);
    ASSERT_NE(host, nullptr);
    // Without this the client would answer and the wait could end before step 5.
    m_machines.answering.erase(m_shells[1].get());
    m_services.onStep = [&] {
        if (m_services.steps == 5) {
            // Taken out of the set first, so notes raised while the shell is deleted are not
            // handled and no dangling pointer stays behind.
            m_machines.answering.erase(host);
            Forget(host);
        }
    };
    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    // The loop notices the deletion right after the step in which it happened and does not run
    // another one.
    EXPECT_EQ(m_services.steps, 5);
    EXPECT_EQ(m_screens.shown.size(), 1u);
    EXPECT_EQ(m_screens.shown[0].key, "clientsync");
}

// Messages that a shell delivered but that its side must not take: nothing
// in the tables changes, no answer goes out and nothing is shown.
TEST_F(ClientSyncTest, MessagesFromTheWrongSideOrSlotChangeNothing) {
    SetUpSetup();
    CNGameShell* host = StartGame(1);
    ASSERT_NE(host, nullptr);
    CNGameShell* anna = m_shells[1].get();
    TSyncMapCheck fromAnna = SampleMapCheck();
    fromAnna.head.sender = 1;
    // shell is the side that receives, and sender is the slot the shell reports the message came
    // from. The sender inside the bytes is only what the message claims, and the two can differ.
    struct Case {
        const char* what;
        CNGameShell* shell;
        WORD sender;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"answer naming another sender", host, 1, AnswerBytes(2, kSyncBadScript, 0)},
        {"answer from the host's own slot", host, 0, AnswerBytes(0, kSyncBadScript, 0)},
        {"answer from slot 8", host, 8, AnswerBytes(8, kSyncBadScript, 0)},
        {"answer to a client", anna, 0, AnswerBytes(0, kSyncBadScript, 0)},
        {"map check to the host", host, 1, MapCheckBytes(fromAnna)},
        {"map check relayed from a client", anna, 1, MapCheckBytes(fromAnna)},
        {"script check from a client", anna, 1,
         [] {
             TSyncScriptCheck check = SampleScriptCheck();
             check.head.sender = 1;
             return ScriptCheckBytes(check);
         }()},
        {"unknown type", host, 1,
         [] {
             std::vector<BYTE> bytes = AnswerBytes(1, kSyncBadScript, 0);
             // Turns a complete, valid answer into one of type 4, so that the type alone is wrong.
             StoreLE16(&bytes[2], 4);
             return bytes;
         }()},
    };
    // Leaves one result open, so that an answer wrongly taken for slot 1 would change the table.
    // With everything already settled it could pass unnoticed.
    GetClientSyncState().mapResults[1] = kSyncAwaited;
    const TClientSyncState before = GetClientSyncState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler is called directly here and not through PassOnNote(), so the test has to say
        // itself whose machine is running.
        m_machines.current = c.shell;
        EXPECT_EQ(HandleSyncMessage(c.shell, c.sender, c.bytes.data(), c.bytes.size()),
                  ESyncHandled::kRefused);
        m_machines.current = nullptr;
        // Compares the whole state byte by byte, so a change in any table or name is caught, not
        // just one in the slot under test.
        EXPECT_EQ(std::memcmp(&GetClientSyncState(), &before, sizeof before), 0);
    }
    // Gives an answer that was sent by mistake time to arrive, so that the count of zero below
    // means something.
    PumpSettle();
    EXPECT_EQ(CountNotes(host, SHELL_GAMEDATA), 0u);
    EXPECT_TRUE(m_screens.shown.empty());
    EXPECT_TRUE(m_services.askedMaps.empty());

    // Game data of another kind is left to the owner; a good answer is taken.
    const char chat[] = "hello";
    // Three outcomes are kept apart: refused for a sync message that must not be taken, not a sync
    // message for other game data, and handled. HandleSyncShellNote() returns false for notes that
    // are not its business, so the owner can deal with them.
    EXPECT_EQ(HandleSyncMessage(host, 1, chat, sizeof chat), ESyncHandled::kNotSyncMessage);
    EXPECT_FALSE(HandleSyncShellNote(host, SHELL_PLAYERJOINED, 1, nullptr, 0));
    // kSyncMapSlot in place of a script slot marks this as the answer to the map check.
    const std::vector<BYTE> good = AnswerBytes(1, kSyncGood, kSyncMapSlot);
    EXPECT_TRUE(HandleSyncShellNote(host, SHELL_GAMEDATA, 1, good.data(), DWORD(good.size())));
    EXPECT_EQ(GetClientSyncState().mapResults[1], kSyncGood);
}

// A hostile client on the wire: its forged answers reach the host's handler
// through the shell and are refused there; the host goes on waiting for the
// slot's real answers.
TEST_F(ClientSyncTest, ForgedAnswersOnTheWireAreRefused) {
    SetUpSetup();
    CNGameShell* host = StartGame(0);
    ASSERT_NE(host, nullptr);
    WORD slot = NET_NO_SLOT;
    // A raw peer joins like a player but writes its own messages, so it can send bytes that a
    // client's sync code would not produce.
    std::unique_ptr<CRawPeer> peer = JoinRaw(host, &slot);
    ASSERT_NE(slot, NET_NO_SLOT);
    m_setup.slotTaken[slot] = true;
    bool sent = false;
    m_services.onStep = [&] {
        if (!sent) {
            sent = true;
            // Three answers, each wrong in one way: one byte short, naming the next slot as
            // sender, and giving script slot 9. All three claim a good result, so accepting any of
            // them would settle something.
            std::vector<BYTE> shortAnswer = AnswerBytes(slot, kSyncGood, kSyncMapSlot);
            shortAnswer.pop_back();
            peer->SendMessage(NETMSG_GAMEDATA, slot, shortAnswer);
            peer->SendMessage(NETMSG_GAMEDATA, slot, AnswerBytes(WORD(slot + 1), kSyncGood, kSyncMapSlot));
            peer->SendMessage(NETMSG_GAMEDATA, slot, AnswerBytes(slot, kSyncGood, 9));
            return;
        }
        // All three have reached the host's handler by now, so the open results below come from
        // refusal and not from messages still under way. The cancel then ends a wait that nothing
        // else would.
        if (CountNotes(host, SHELL_GAMEDATA) == 3)
            CancelClientSync();
    };
    EXPECT_EQ(RunClientSync(host, m_setup), 1);
    EXPECT_EQ(GetClientSyncState().mapResults[slot], kSyncAwaited);
    for (int s = 0; s < kSyncSlots; ++s)
        EXPECT_EQ(GetClientSyncState().aiResults[slot][s], kSyncAwaited);
}

} // namespace
