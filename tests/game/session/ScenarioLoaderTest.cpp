// Loading a map into a game: the stages in their order with their loading
// texts, what the map's sections give the game (kingdoms, diplomacy, objects,
// sounds, forbidden classes and initial researches), the map checksum, maps
// without the optional sections, a load while a game runs, a failing rules
// load, loads that fail, and a demo without a map.
#include "game/session/ScenarioLoader.h"

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NGameLocator.h"
#include "game/net/NGameShell.h"
#include "game/net/NetService.h"
#include "game/net/NetSession.h"
#include "game/net/NetSettings.h"
#include "game/net/ShellMessages.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ProgramServices.h"
#include "game/session/SyncCheck.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/ScenarioLists.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kSize = 16;
// Tile codes of the meadow set: plain grass (land) and deep water.
constexpr WORD kGrass = 2 << 7 | 2 << 4;
constexpr WORD kDeep = 0;

// The steps of a load as the loading screen and the interface see them.
class CRecordingProgram : public CProgramServices {
public:
    explicit CRecordingProgram(std::vector<std::string>& steps) : m_steps(steps) { SetProgramServices(this); }
    ~CRecordingProgram() override { SetProgramServices(nullptr); }
    void SetLoadingText(const char* key) override { m_steps.push_back(std::string("text:") + key); }

private:
    std::vector<std::string>& m_steps;
};

class CRecordingUi : public CInterfaceServices {
public:
    explicit CRecordingUi(std::vector<std::string>& steps) : m_steps(steps) { SetInterfaceServices(this); }
    ~CRecordingUi() override { SetInterfaceServices(nullptr); }
    void CreateMainView() override { m_steps.push_back("view"); }
    void CreateMinimap() override { m_steps.push_back("minimap"); }
    void InitMusic(const char* songList) override { m_steps.push_back(std::string("music:") + songList); }
    void OnGameLoaded() override { m_steps.push_back("loaded"); }
    void OpenWaitForPlayers() override { m_steps.push_back("wait"); }
    void SetMinimapViewFrame() override { m_steps.push_back("frame"); }
    void ResetChatRecipients() override { m_steps.push_back("chat"); }

private:
    std::vector<std::string>& m_steps;
};

class CTestModules : public CGameSessionModules {
public:
    CTestModules() { SetGameSessionModules(this); }
    ~CTestModules() override { SetGameSessionModules(nullptr); }
    int LoadRules(tagMapHandle* map) override {
        ++rulesLoads;
        return rulesFail ? 1 : CGameSessionModules::LoadRules(map);
    }
    void LoadAiState() override { steps.push_back("ai"); }
    void PlaceCaptureFlags() override { steps.push_back("flags"); }
    int rulesLoads = 0;
    bool rulesFail = false;
    std::vector<std::string> steps;
};

struct TPlaced {
    std::uint16_t kind;
    std::int16_t x, y;
    std::uint8_t kingdom;
    // Non-zero: the map withholds the object until a rule makes it appear.
    BYTE withheld = 0;
    // The object's handle (0: the next in the map's order).
    WORD number = 0;
};

// What a generated map holds; empty parts are left out of the map.
struct TMapLayout {
    std::vector<WORD> tiles = std::vector<WORD>(kSize * kSize, kGrass);
    bool withTiles = true;
    bool kingdoms = false;
    std::vector<std::uint32_t> diplomacy; // 64 words
    std::vector<TPlaced> objects;
    std::vector<std::pair<std::int16_t, std::int16_t>> sounds;
    std::string forbiddenUnits;  // the lists of the section, as stored
    std::string initialResearch; // likewise
    std::int32_t randomFlag = 0;
    // The scenario's rules, actions and events, as the editor saves them.
    CScenarioLists* rules = nullptr;
};

tagMapHandle* MakeMap(const TMapLayout& layout) {
    tagMapHandle* map = CreateMemoryMapFile("Test Meadow");
    if (!map)
        return nullptr;
    map->mapSize = kSize;
    std::strcpy(map->terrainSet, "meadow");
    map->randomFlag = layout.randomFlag;
    if (layout.withTiles) {
        EXPECT_EQ(WriteTiles(map, layout.tiles.data(), DWORD(layout.tiles.size() * 2)), nullptr);
    }
    if (layout.kingdoms) {
        std::vector<std::uint8_t> info(kKingdomInfoRecords * kKingdomInfoRecordSize, 0);
        const char* names[] = {"North", "South"};
        for (int k = 0; k < 2; ++k) {
            std::uint8_t* r = info.data() + k * kKingdomInfoRecordSize;
            std::strcpy(reinterpret_cast<char*>(r), names[k]);
            r[64] = 1;
            for (int i = 0; i < 4; ++i)
                StoreLE32(r + 68 + 4 * i, std::uint32_t(100 * (k + 1) + i));
            StoreLE16(r + 84, std::uint16_t(2 + 10 * k));
            StoreLE16(r + 86, std::uint16_t(3 + 10 * k));
            r[88] = 3;
        }
        EXPECT_EQ(WriteKingdomInfo(map, info.data(), DWORD(info.size())), nullptr);
    }
    auto section = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        EXPECT_EQ(OpenTmpFile(map, name, 1), nullptr);
        EXPECT_EQ(WriteTmpFile(map, bytes.data(), DWORD(bytes.size())), nullptr);
        CloseTmpFile(map);
    };
    if (!layout.diplomacy.empty()) {
        std::vector<std::uint8_t> bytes(kDiplomacySectionSize);
        for (std::size_t i = 0; i < layout.diplomacy.size(); ++i)
            StoreLE32(bytes.data() + 4 * i, layout.diplomacy[i]);
        section("diplomacy", bytes);
    }
    if (!layout.objects.empty()) {
        EXPECT_EQ(OpenTmpFile(map, "objects", 1), nullptr);
        WORD number = 1;
        for (const TPlaced& o : layout.objects) {
            tagObjCreateData record;
            CreateObjData(record, o.x, o.y, o.kind, 1, o.kingdom, o.number ? o.number : number);
            ++number;
            EXPECT_EQ(WriteObject(map, o.withheld, o.kind, record.size, &record), nullptr);
        }
        CloseTmpFile(map);
    }
    if (!layout.sounds.empty()) {
        std::vector<std::uint8_t> bytes(layout.sounds.size() * kSoundRecordSize, 0);
        for (std::size_t i = 0; i < layout.sounds.size(); ++i) {
            std::uint8_t* r = bytes.data() + i * kSoundRecordSize;
            std::strcpy(reinterpret_cast<char*>(r), "birds");
            StoreLE16(r + 106, std::uint16_t(layout.sounds[i].first));
            StoreLE16(r + 108, std::uint16_t(layout.sounds[i].second));
        }
        section("sounds", bytes);
    }
    if (!layout.forbiddenUnits.empty())
        section("forbidden.units",
                std::vector<std::uint8_t>(layout.forbiddenUnits.begin(), layout.forbiddenUnits.end()));
    if (!layout.initialResearch.empty())
        section("initial.researches",
                std::vector<std::uint8_t>(layout.initialResearch.begin(), layout.initialResearch.end()));
    if (layout.rules) {
        EXPECT_TRUE(layout.rules->SaveScenarioLists(map)) << layout.rules->Message();
    }
    map->objectCursor = -1;
    return map;
}

// The first technology ("te_" class) of a kingdom's block of definitions
// that its name finds. (A suite that loads the definitions again over the
// class table can leave technologies whose names find other class ids.)
const TObjectDef* FirstTechnology(int block) {
    for (int i = 0; i < g_wObjDefCount; ++i) {
        const TObjectDef& def = g_pObjDef[block * kObjDefsPerBlock + i];
        if (def.classId != 0 && std::strncmp(def.className, "te_", 3) == 0 &&
            FindObjectDef(def.className, block) == &def)
            return &def;
    }
    return nullptr;
}

int CountKind(std::uint16_t kind) {
    int count = 0;
    for (TObjectHandle h = 1; h != 0 && h <= GetHighestHandleInUse(); ++h)
        if (CWVisualObject* object = GetObjectByHandle(h); object && object->GetClassId() == kind)
            ++count;
    return count;
}

// Lists of a forbidden or initial section: kingdom 1's names, then kingdom
// 2's, each list ended by an extra zero; kingdoms 3 to 8 empty.
std::string Lists(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::string bytes;
    for (const auto* list : {&first, &second}) {
        for (const std::string& name : *list)
            bytes += name + '\0';
        bytes += '\0';
    }
    bytes += std::string(6, '\0');
    return bytes;
}

// ---- The sections' readers on hostile bytes ----

TEST(ScenarioSectionsTest, ClassListsStopAtTheirEndAndAtANameThatRunsPastIt) {
    using TNames = std::vector<std::pair<std::uint8_t, std::string>>;
    struct TCase {
        const char* name;
        std::string bytes;
        TNames expected;
    } cases[] = {
        {"empty", std::string(), {}},
        {"two kingdoms", std::string("a\0bb\0\0c\0\0", 9), {{1, "a"}, {1, "bb"}, {2, "c"}}},
        {"first empty", std::string("\0x\0\0", 4), {{2, "x"}}},
        {"name without its zero", std::string("a\0\0xyz", 6), {{1, "a"}}},
        {"past the eighth list", std::string(8, '\0') + std::string("late\0", 5), {}},
        {"a long name", std::string(300, 'n') + std::string("\0", 1), {{1, std::string(300, 'n')}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseClassLists(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.expected);
    }
    EXPECT_TRUE(ParseClassLists(nullptr, 10).empty());
}

TEST(ScenarioSectionsTest, RecordSectionsTakeOnlyWholeRecords) {
    std::vector<std::uint8_t> bytes(2 * kKingdomInfoRecordSize + 100, 'k'); // names without a zero
    StoreLE32(bytes.data() + kKingdomInfoRecordSize + 68, 1234);
    const auto infos = ParseKingdomInfo(bytes.data(), bytes.size());
    EXPECT_TRUE(infos[0].present);
    EXPECT_TRUE(infos[1].present);
    EXPECT_FALSE(infos[2].present);
    EXPECT_EQ(std::string(infos[0].kingdomName), std::string(32, 'k'));
    EXPECT_EQ(infos[1].amounts[0], 1234u);

    std::vector<std::uint8_t> sounds(2 * kSoundRecordSize + 111, 0);
    StoreLE16(sounds.data() + kSoundRecordSize + 106, 7);
    StoreLE16(sounds.data() + kSoundRecordSize + 108, 9);
    const auto places = ParseSoundPlaces(sounds.data(), sounds.size());
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1], (std::pair<std::int16_t, std::int16_t>(7, 9)));

    std::uint32_t words[8][8] = {};
    std::vector<std::uint8_t> diplomacy(kDiplomacySectionSize, 0);
    StoreLE32(diplomacy.data() + 4 * (2 * 8 + 5), 16);
    ASSERT_TRUE(ParseDiplomacy(diplomacy.data(), diplomacy.size(), words));
    EXPECT_EQ(words[2][5], 16u);
    EXPECT_FALSE(ParseDiplomacy(diplomacy.data(), diplomacy.size() - 1, words));
}

class ScenarioLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.IsReady());
        ClearHeadlessMessageBoxLog();
    }

    CHeadlessGame game;
    CTestModules modules;
    std::vector<std::string> steps;
};

TEST_F(ScenarioLoaderTest, AGeneratedMapLoadsInItsStagesAndGivesTheGameItsSections) {
    CRecordingProgram program(steps);
    CRecordingUi ui(steps);
    TMapLayout layout;
    layout.kingdoms = true;
    layout.diplomacy.assign(64, 0);
    layout.diplomacy[0 * 8 + 1] = kDiploEnemy;      // 1 towards 2
    layout.diplomacy[1 * 8 + 0] = kDiploAlly | 0x1; // 2 towards 1, sharing its vision
    layout.diplomacy[1 * 8 + 1] = kDiploSharedVictory;
    layout.objects = {{3, 3, 3, 1}, {3, 4, 6, 1}, {3, 12, 12, 2}};
    layout.sounds = {{5, 9}, {7, 1}};
    // Names, not definitions: the load puts the definitions back as loaded.
    const TObjectDef* unit = FindObjectDef(3, 1);
    ASSERT_NE(unit, nullptr);
    const std::string unitName = unit->className;
    const TObjectDef* technology = FirstTechnology(2);
    const bool hasTechnology = technology != nullptr;
    const std::string technologyName = technology ? technology->className : "";
    layout.forbiddenUnits = Lists({unitName}, {});
    if (hasTechnology)
        layout.initialResearch = Lists({}, {technologyName});
    tagMapHandle* map = MakeMap(layout);
    ASSERT_NE(map, nullptr);

    ASSERT_EQ(LoadScenario(map, nullptr, nullptr), 0);
    const std::vector<std::string> expected = {"text:game_create",
                                               "view",
                                               "text:load_terrain",
                                               "minimap",
                                               "text:load_objects",
                                               "text:load_final",
                                               "music:MAPS\\midis.ini",
                                               "text:load_ai",
                                               "text:load_done",
                                               "loaded",
                                               "frame",
                                               "chat"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(modules.steps, (std::vector<std::string>{"ai", "flags"}));
    EXPECT_EQ(modules.rulesLoads, 1);

    // The session's values.
    const TGameSessionState& s = GetGameSessionState();
    EXPECT_STREQ(s.mapFileName, "Test Meadow.wmp");
    EXPECT_EQ(s.map, map);
    EXPECT_EQ(s.randomMap, 0u);
    EXPECT_EQ(s.mapSize, kSize);
    EXPECT_EQ(GetMapSize(), kSize);
    EXPECT_EQ(s.terrainSet, "meadow");
    EXPECT_EQ(s.gameExists, 1u);
    EXPECT_EQ(s.gameTicking, 1u);
    EXPECT_EQ(s.pauseReasons, 0u);
    ASSERT_NE(s.netSession, nullptr);
    EXPECT_FALSE(s.netSession->IsPaused());
    EXPECT_NE(s.timeLimit, nullptr);
    EXPECT_TRUE(IsScenarioLoaded());

    // Kingdoms: the setup's players with the map's names, treasuries and
    // start places; the setup's civilisations win over the map's.
    for (std::uint8_t k = 1; k <= 2; ++k) {
        SCOPED_TRACE(int(k));
        const TKingdom* kingdom = GetKingdom(k);
        ASSERT_NE(kingdom, nullptr);
        EXPECT_STREQ(kingdom->name, k == 1 ? "North" : "South");
        EXPECT_EQ(kingdom->race, k);
        EXPECT_EQ(kingdom->startX, 2 + 10 * (k - 1));
        EXPECT_EQ(kingdom->startY, 3 + 10 * (k - 1));
        const CTreasury* treasury = GetKingdomTreasury(k);
        ASSERT_NE(treasury, nullptr);
        // Each kingdom spends its own treasury: its own entry shares it.
        for (int i = 0; i < kSpentResources; ++i) {
            EXPECT_EQ(treasury->GetAmount(i), std::uint32_t(100 * k + i)) << i;
            EXPECT_EQ(treasury->GetAvailable(i), std::uint32_t(100 * k + i)) << i;
        }
    }
    EXPECT_EQ(GetKingdom(3), nullptr);
    EXPECT_EQ(GetDiplomacy(1, 2), std::uint32_t(kDiploEnemy));
    EXPECT_EQ(GetDiplomacy(2, 1), std::uint32_t(kDiploAlly | 0x1));
    // The diagonal: a kingdom's own relation on top of what the map keeps
    // there (the shared-victory bit).
    constexpr std::uint32_t kOwn =
        kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly;
    EXPECT_EQ(GetDiplomacy(1, 1), kOwn);
    EXPECT_EQ(GetDiplomacy(2, 2), kOwn | kDiploSharedVictory);
    EXPECT_EQ(GetDiplomacy(10, 10), kOwn);

    // Objects, sound objects, forbidden classes and initial researches.
    EXPECT_EQ(game.Units(1).size(), 2u);
    EXPECT_EQ(game.Units(2).size(), 1u);
    EXPECT_EQ(CountKind(kKindSoundObjectRecord), 2);
    const TObjectDef* forbidden = FindObjectDef(unitName.c_str(), 1);
    const TObjectDef* allowed = FindObjectDef(unitName.c_str(), 2);
    ASSERT_TRUE(forbidden && allowed);
    EXPECT_EQ(forbidden->race[0].forbidden, 1);
    EXPECT_EQ(allowed->race[0].forbidden, 0);
    if (hasTechnology) {
        EXPECT_EQ(FindObjectDef(technologyName.c_str(), 2)->doneMark, 1);
        const TObjectDef* other = FindObjectDef(technologyName.c_str(), 1);
        EXPECT_TRUE(!other || other->doneMark == 0);
    }
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

// A game made without a network shell has a slot for every player number up
// to the highest one a person plays, so that each person's commands (those of
// a replayed network game) can be scheduled, and waits for nobody: only the
// local player is present.
TEST_F(ScenarioLoaderTest, ASessionWithoutANetworkShellHasASlotForEachPersonAndOnlyTheLocalOnePresent) {
    struct TCase {
        const char* what;
        int players;
        std::uint8_t local;
        bool secondIsComputer;
        WORD slots;
        WORD localSlot;
    };
    const TCase cases[] = {
        {"two people", 2, 1, false, 2, 0},
        {"two people, the second local", 2, 2, false, 2, 1},
        {"one person", 1, 1, false, 1, 0},
        {"a person against the computer", 2, 1, true, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.SetPlayers(c.players);
        GetPlayerSetupTable().localPlayer = c.local;
        GetPlayerSetup(2)->controller = c.secondIsComputer ? kControllerComputer : kControllerPerson;
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        TNetSession* session = GetGameSessionState().netSession;
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->GetSlotCount(), c.slots);
        EXPECT_EQ(session->GetLocalPlayer(), c.localSlot);
        EXPECT_EQ(session->GetPresentMask(), 1u << c.localSlot);
        const std::uint8_t packet[] = {6, 0, 42, 0, 1, 2};
        for (WORD player = 0; player < c.slots; ++player)
            EXPECT_TRUE(session->ScheduleCommand(packet, 0xFFFFFFFFu, player)) << player;
        EXPECT_FALSE(session->ScheduleCommand(packet, 0xFFFFFFFFu, c.slots));
        DestroyGame();
    }
    GetPlayerSetup(2)->controller = kControllerPerson;
    GetPlayerSetupTable().localPlayer = 1;
}

// A game created while the front end's network shell is set runs its session
// over that shell: the slots, the local player, the present players (a
// computer's slot is not awaited) and the game id come from it, the session
// has its own gate, and the game owns the shell until it is destroyed.
TEST_F(ScenarioLoaderTest, AGameMadeOverANetworkShellRunsItsSessionOverItAndTakesItOver) {
    ASSERT_NE(CreateNetService(64), nullptr);
    ResetNetSettings();
    // Every gate on a port the system picks.
    GetNetSettings().wPort1 = 0;
    GetNetSettings().wPort2 = 0;
    GetNetSettings().wPort3 = 0;
    const BYTE settings[216] = {};
    TNetError error = -1;
    CNGameShell* shell = CreateTCPGame(nullptr, 0x7E570021u, "Test game", "Host", 5, sizeof settings,
                                       settings, &error, 2, nullptr);
    ASSERT_NE(shell, nullptr);
    shell->GetPlayer(1)->bConnected = 1;
    shell->GetPlayer(1)->bJoined = 1;
    SetPlayerFlags(shell->GetPlayerRecord(1), PLAYERFLAG_COMPUTER);
    const std::weak_ptr<bool> alive = shell->GetAliveToken();

    SetGameShell(shell);
    EXPECT_TRUE(IsNetworkGame());
    game.SetPlayers(2);
    GetPlayerSetupTable().localPlayer = 1;
    GetPlayerSetup(2)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    TNetSession* session = GetGameSessionState().netSession;
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetSlotCount(), 2);
    EXPECT_EQ(session->GetLocalPlayer(), 0);
    EXPECT_EQ(session->GetPresentMask(), 1u);
    EXPECT_EQ(session->GetSessionId(), 0x7E570021u);
    EXPECT_NE(session->GetGate(), nullptr);
    EXPECT_EQ(GetGameSessionState().networkGame, 1u);
    EXPECT_TRUE(IsGameShellTaken());
    // The front end cannot put another shell in its place meanwhile.
    SetGameShell(nullptr);
    EXPECT_EQ(GetGameShell(), shell);

    DestroyGame();
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(GetGameShell(), nullptr);
    EXPECT_FALSE(IsGameShellTaken());
    EXPECT_FALSE(IsNetworkGame());
    GetPlayerSetup(2)->controller = kControllerPerson;
    ResetNetSettings();
    DestroyNetService();
}

TEST_F(ScenarioLoaderTest, TheNextGameStartsFromTheDefinitionsAsLoaded) {
    // The first game forbids a unit and researches a technology for kingdom 2.
    const TObjectDef* unit = FindObjectDef(3, 1);
    const TObjectDef* technology = FirstTechnology(2);
    ASSERT_TRUE(unit && technology);
    const std::string unitName = unit->className;
    const std::string technologyName = technology->className;
    const WORD technologyClass = GetClass(technologyName.c_str());
    TMapLayout first;
    first.forbiddenUnits = Lists({unitName}, {});
    first.initialResearch = Lists({}, {technologyName});
    ASSERT_EQ(LoadScenario(MakeMap(first), nullptr, nullptr), 0);
    ASSERT_EQ(FindObjectDef(unitName.c_str(), 1)->race[0].forbidden, 1);
    ASSERT_EQ(FindObjectDef(technologyName.c_str(), 2)->doneMark, 1);

    // The next game on a map without those lists has neither, and the
    // technology keeps its class id.
    ASSERT_EQ(LoadScenario(MakeMap(TMapLayout{}), nullptr, nullptr), 0);
    EXPECT_EQ(FindObjectDef(unitName.c_str(), 1)->race[0].forbidden, 0);
    EXPECT_EQ(FindObjectDef(technologyName.c_str(), 2)->doneMark, 0);
    EXPECT_EQ(GetClass(technologyName.c_str()), technologyClass);
    EXPECT_EQ(FindObjectDef(technologyName.c_str(), 2)->classId, technologyClass);
}

TEST_F(ScenarioLoaderTest, TheMapChecksumSumsTheTileGridAsTheMapWasLoaded) {
    // Per cell: the tile code's low 10 bits and the cell's path class
    // (grass 1, deep water 2) from the first word; from the second the path
    // areas' mark, which is 255 on water (no land area) and 0 on land.
    // Nothing else is set on a map without objects.
    struct TCase {
        const char* name;
        WORD first, second; // the upper and the lower half of the rows
        std::uint32_t checksum;
    } cases[] = {
        {"grass", kGrass, kGrass, kSize * kSize * ((kGrass & 0x3FF) + 1)},
        {"deep", kDeep, kDeep, kSize * kSize * (2 + 255)},
        {"half", kGrass, kDeep, kSize * kSize / 2 * ((kGrass & 0x3FF) + 1 + 2 + 255)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMapLayout layout;
        for (std::size_t i = 0; i < layout.tiles.size(); ++i)
            layout.tiles[i] = i < layout.tiles.size() / 2 ? c.first : c.second;
        ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
        EXPECT_EQ(GetSyncState().mapChecksum, c.checksum);
        EXPECT_EQ(ComputeMapChecksum(), c.checksum);
    }
}

TEST_F(ScenarioLoaderTest, AMapWithOnlyItsTilesLoadsWithoutTheOtherSections) {
    ASSERT_EQ(LoadScenario(MakeMap(TMapLayout{}), nullptr, nullptr), 0);
    EXPECT_EQ(GetGameSessionState().gameExists, 1u);
    // The setup's players take part with empty treasuries and no start place.
    ASSERT_NE(GetKingdom(1), nullptr);
    ASSERT_NE(GetKingdom(2), nullptr);
    EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(0), 0u);
    EXPECT_TRUE(game.Units(1).empty());
    EXPECT_EQ(CountKind(kKindSoundObjectRecord), 0);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    // Without a diplomacy section (a random map has none) the players are at
    // war, as on a new map of the editor; at peace nobody could win.
    for (std::uint32_t a = 1; a <= 8; ++a) {
        for (std::uint32_t b = 1; b <= 8; ++b) {
            if (a != b) {
                EXPECT_NE(TestDiplomacy(a, b, kDiploEnemy), 0u) << a << " towards " << b;
            }
        }
    }
}

TEST_F(ScenarioLoaderTest, LoadingWhileAGameRunsDestroysTheOldGameFirst) {
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    ASSERT_EQ(game.Units(1).size(), 3u);
    game.RunTicks(20);
    CRecordingProgram program(steps);
    TMapLayout layout;
    layout.objects = {{3, 5, 5, 1}};
    ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "text:game_destroy");
    EXPECT_EQ(steps[1], "text:game_create");
    // Only the new map's objects stand, on the new map.
    EXPECT_EQ(GetMapSize(), kSize);
    EXPECT_EQ(game.Units(1).size(), 1u);
    EXPECT_TRUE(game.Units(2).empty());
    EXPECT_EQ(CountKind(44), 0);
    EXPECT_EQ(game.CurrentTick(), 0u);
    game.RunTicks(10);
    EXPECT_EQ(game.CurrentTick(), 10u);
}

TEST_F(ScenarioLoaderTest, RulesThatDoNotLoadAreReportedAndTheGameGoesOn) {
    modules.rulesFail = true;
    ASSERT_EQ(LoadScenario(MakeMap(TMapLayout{}), nullptr, nullptr), 0);
    EXPECT_EQ(modules.rulesLoads, 1);
    // The key without the string tables, its text with them.
    const char* rulesText = GetString("err", "rulesload", 0);
    EXPECT_TRUE(GetHeadlessMessageBoxLog().find("rulesload") != std::string::npos ||
                (rulesText && *rulesText && GetHeadlessMessageBoxLog().find(rulesText) != std::string::npos));
    EXPECT_EQ(GetGameSessionState().gameExists, 1u);
}

TEST_F(ScenarioLoaderTest, LoadsThatCannotBeMadeFailAndLeaveNothingAfterTheNextDestroy) {
    struct TCase {
        const char* name;
        bool tiles;
        bool demo;
    } cases[] = {
        {"no tiles", false, false},
        {"a demo without its map", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMapLayout layout;
        layout.withTiles = c.tiles;
        TDemoContext demo;
        tagMapHandle* map = c.demo ? nullptr : MakeMap(layout);
        EXPECT_NE(LoadScenario(map, nullptr, c.demo ? &demo : nullptr), 0);
        EXPECT_EQ(GetGameSessionState().gameExists, 0u);
        DestroyGame();
        EXPECT_EQ(GetThreadManager(), nullptr);
        EXPECT_FALSE(HasGameMap());
        EXPECT_EQ(GetGameSessionState().netSession, nullptr);
        EXPECT_EQ(GetGameSessionState().map, nullptr);
    }
    // Neither a map nor a save: nothing to load.
    EXPECT_NE(LoadScenario(nullptr, nullptr, nullptr), 0);

    // What a failed load left goes with the next load.
    TMapLayout broken;
    broken.withTiles = false;
    ASSERT_NE(LoadScenario(MakeMap(broken), nullptr, nullptr), 0);
    ASSERT_NE(GetThreadManager(), nullptr);
    TMapLayout layout;
    layout.objects = {{3, 5, 5, 1}};
    ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
    EXPECT_EQ(game.Units(1).size(), 1u);
    game.RunTicks(5);
    EXPECT_EQ(game.CurrentTick(), 5u);
}

TEST_F(ScenarioLoaderTest, ARandomMapKeepsItsGenerationSettingsForARestart) {
    std::uint8_t settings[kRandomMapSettingsSize];
    for (std::size_t i = 0; i < sizeof settings; ++i)
        settings[i] = std::uint8_t(i + 1);
    KeepRandomMapSettings(settings);
    TMapLayout layout;
    layout.randomFlag = 1;
    ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
    const TGameSessionState& s = GetGameSessionState();
    EXPECT_EQ(s.randomMap, 1u);
    EXPECT_EQ(std::memcmp(s.randomMapSettings, settings, sizeof settings), 0);
    KeepRandomMapSettings(nullptr);

    // A map that is not random records no settings.
    ASSERT_EQ(LoadScenario(MakeMap(TMapLayout{}), nullptr, nullptr), 0);
    EXPECT_EQ(GetGameSessionState().randomMap, 0u);
    // Nor does a generated map kept as a file and opened without its
    // settings: a demo or a restart opens the file again.
    ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
    EXPECT_EQ(GetGameSessionState().randomMap, 0u);
}

} // namespace

namespace {

// A map object that the map withholds is not there when the game starts; the
// rule whose action makes it appear puts it on the map, with what its record
// gives it, and it appears once.
TEST_F(ScenarioLoaderTest, AWithheldObjectAppearsWhenItsRuleRunsTheAppearAction) {
    constexpr WORD kHidden = 400;
    constexpr std::uint16_t kKindPeasant = 1;
    CScenarioLists lists;
    auto* appear = new CAAppearObj();
    appear->name = "A0001";
    appear->objects.objects = {kHidden};
    lists.actions.emplace_back(appear);
    auto rule = std::make_unique<CRule>("R0001");
    rule->condition = "1";
    ASSERT_TRUE(rule->AddAction("A0001"));
    lists.rules.push_back(std::move(rule));
    TMapLayout layout;
    layout.kingdoms = true;
    layout.objects = {{kKindPeasant, 5, 5, 1}, {kKindPeasant, 9, 7, 1, 1, kHidden}};
    layout.rules = &lists;
    ASSERT_EQ(LoadScenario(MakeMap(layout), nullptr, nullptr), 0);
    EXPECT_EQ(GetObjectByHandle(kHidden), nullptr);
    EXPECT_EQ(CountKind(kKindPeasant), 1);
    game.RunFor(3000);
    CWVisualObject* shown = GetObjectByHandle(kHidden);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetClassId(), kKindPeasant);
    EXPECT_EQ(shown->kingdom, 1);
    EXPECT_EQ(shown->tileX, 9);
    EXPECT_EQ(shown->tileY, 7);
    EXPECT_EQ(CountKind(kKindPeasant), 2);
}

} // namespace
