// The AI manager: the one object that owns the game's computer players. It
// keeps a PlayerAi per computer kingdom (slots 0 to 12 by kingdom number),
// the kingdoms' strength and loss records and the map areas that every
// computer player sees (at most 512, each made of whole 8 x 8-cell blocks),
// and answers the hooks through which object code reports what happens to
// objects. It also carries out the AI level words and gives the 8-bit AI hash
// that the synchronisation check compares between machines.
#pragma once

#include "game/ai/AiStrength.h"
#include "game/objects/core/ObjectGeometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CLandAnalysis;
class CSaveReader;
class CSaveWriter;
class CWVisualObject;
class PlayerAi;
struct TMapBlock;

constexpr int kAiSlots = 13;
constexpr int kAiMaxAreas = 512;
constexpr int kAiAreaKinds = 6;
constexpr int kAiProducerClasses = 256;

// Area kinds.
constexpr std::uint16_t kAreaHome = 1;
constexpr std::uint16_t kAreaResource = 2;
constexpr std::uint16_t kAreaSuffered = 3;
constexpr std::uint16_t kAreaGateway = 4;
constexpr std::uint16_t kAreaBase = 5;
constexpr std::uint16_t kAreaUnits = 6;

// Message ids of a PlayerAi.
constexpr std::uint16_t kAiMsgThink = 16897;
constexpr std::uint16_t kAiMsgWoodScan = 8706;

// The debug log line of an area that finds no slot.
extern const char kAiAreaOverflowLine[];

struct TAiRect {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
    bool operator==(const TAiRect&) const = default;
};

struct TAiArea {
    std::uint16_t id = 0; // slot + 1; 0 while being set up or removed
    std::uint16_t kind = 0;
    std::uint32_t param = 0;
    std::uint32_t stamp = 0;
    TAiRect rect;
    TAiRect anchorRect;
    CWVisualObject* anchor = nullptr;
    std::uint16_t anchorHandle = 0;
    // Per kingdom: whether its PlayerAi keeps a record for the area.
    std::array<bool, kAiSlots> aiRecords{};
    std::array<TAiStrength, kAiSlots> present{};
    std::array<TAiStrength, kAiSlots> incoming{};
    std::vector<std::uint16_t> neighbours; // area ids
};

class AiManager {
public:
    // Registers itself as TheAiManager with every field cleared.
    AiManager();
    // Destroys every AI, takes every area off the map's blocks and frees them.
    ~AiManager();
    AiManager(const AiManager&) = delete;
    AiManager& operator=(const AiManager&) = delete;

    // Creates the computer players of a new game, staggers their first
    // thinks over one think period, fills the strength records and builds
    // the areas of every object. Sets AiActive to 0 when no AI was made.
    int Init();

    std::uint8_t GetSyncHash() const;
    PlayerAi* GetAi(int kingdom) const {
        return kingdom >= 0 && kingdom < kAiSlots ? m_ai[kingdom] : nullptr;
    }
    void SetAi(int kingdom, PlayerAi* ai) { m_ai[kingdom] = ai; }

    // ---- Strength ----
    TAiStrength& Strength(int kingdom) { return m_strength[kingdom]; }
    TAiStrength& Losses(int kingdom) { return m_losses[kingdom]; }

    // ---- Areas ----
    // A new area, or null when all 512 slots are taken (the overflow line
    // goes to the debug log).
    TAiArea* CreateArea(std::uint16_t kind, std::uint32_t param, TAiRect rect, CWVisualObject* anchor);
    void DeleteArea(TAiArea* area);
    bool IsAreaObsolete(TAiArea* area);
    void EnsureAreaForObject(CWVisualObject* object);
    void AddObjectToArea(TAiArea* area, CWVisualObject* object, bool isNew);
    void RemoveObjectFromArea(TAiArea* area, CWVisualObject* object);
    std::string AreaLabel(const TAiArea* area) const;
    TAiArea* GetArea(std::uint16_t id) const;
    // The ids of the areas registered with a block, head first.
    const std::vector<std::uint16_t>& BlockAreas(const TMapBlock* block) const;
    std::uint16_t GetAreaCount() const { return m_areaCount; }
    std::uint32_t GetAreaStamp() const { return m_areaStamp; }
    std::uint16_t GetAreaCounts(int kingdom, int column) const { return m_areaCounts[kingdom][column]; }
    void AdvanceStamp(TAiArea* area);
    // Builds the areas of every object of the game.
    void BuildAllAreas();

    // ---- Hooks of the object code ----
    void OnBuildingEvent(CWVisualObject* object, bool isNew);
    void OnUnitEvent(CWVisualObject* object);
    void OnCombatValueChange(CWVisualObject* object, std::int32_t oldValue);
    void OnObjectMoved(CWVisualObject* object, const TMapBlock* oldBlock, const TMapBlock* newBlock);
    void OnUnitAreaChange(CWVisualObject* object, const TMapBlock* oldDestination,
                          const TMapBlock* newDestination);
    void OnObjectKilled(CWVisualObject* victim, CWVisualObject* killer);
    void OnTechnologyResearched(int kingdom);
    void OnPeonEvent(CWVisualObject* peon);

    // ---- The producer table ----
    std::uint16_t GetProducer(int kingdom, int classId) const { return m_producers[kingdom][classId]; }
    void BuildProducerTable();

    // Save form: strength, losses, the area count and stamp, the area
    // counts, the 512 area slots, the 13 AI slots (ids of save type 25),
    // the think period and the land answers of the reachability searches.
    void Save(CSaveWriter& writer);
    // False when the chunk is cut short, names a place off the map, or an AI
    // slot names something other than that kingdom's computer player.
    bool Load(CSaveReader& reader);

private:
    void RegisterWithBlocks(TAiArea* area);
    void UnregisterFromBlocks(TAiArea* area);
    void LinkNeighbours(TAiArea* area);
    void UnlinkNeighbours(TAiArea* area);
    void SetAnchor(TAiArea* area, CWVisualObject* anchor);
    bool AnchorAlive(const TAiArea* area) const;
    void CountIncoming(TAiArea* area);
    bool QualifiesAsAnchor(const TAiArea* area, CWVisualObject* object, std::uint32_t unitOrBuilding) const;
    bool ReanchorInBlocks(TAiArea* area, std::uint32_t unitOrBuilding);
    int BlockIndex(const TMapBlock* block) const;

    std::array<PlayerAi*, kAiSlots> m_ai{};
    std::array<TAiStrength, kAiSlots> m_strength{};
    std::array<TAiStrength, kAiSlots> m_losses{};
    std::array<TAiArea*, kAiMaxAreas> m_areas{};
    std::uint16_t m_areaCounts[12][kAiAreaKinds + 1] = {};
    std::uint16_t m_areaCount = 0;
    std::uint32_t m_areaStamp = 0;
    std::uint16_t m_producers[12][kAiProducerClasses] = {};
    std::vector<std::vector<std::uint16_t>> m_blockAreas;
};

// ---- Process-wide state ----

// The AI runs: every hook does nothing while it is 0, and no AI thinks.
std::uint32_t& AiActive();
// The game kind whose computer players follow the skirmish script: no peon
// is ever put on a resource by the economy.
bool IsDeathmatchGame();
// The script of a kingdom that was given none: "data\ai\dm.ais" for a game
// of type 1 with the starting-resources setting 2, else
// "data\ai\random.ais".
const char* DefaultAiScriptName(std::uint32_t gameType, std::uint32_t startingResources);
// The AI manager, or null.
AiManager* TheAiManager();
// The delay between two thinks of a computer player (ms).
std::uint32_t& AiThinkPeriod();
// The think period of a difficulty (0 easy, 1 normal, 2 hard).
std::uint32_t ThinkPeriodForDifficulty(std::uint8_t difficulty);

// The AI part of a scenario start, after the map's objects exist.
void LoadAiState(bool loadingSavedGame);
// Gives one kingdom an AI at a level with a script (null keeps the kingdom's
// own; a reference that begins with the byte 1 names the compiled script the
// kingdom was given): the AI, or null when the kingdom is not in use or the
// script does not load.
PlayerAi* CreateAiForPlayer(std::uint8_t kingdom, std::uint16_t level, const char* script);
// Hands a kingdom a compiled script container (copied: the kingdom owns
// its copy until the game ends, so that level words can load it again) and
// marks its script reference as compiled. False for a kingdom not in use.
bool SetKingdomCompiledScript(std::uint8_t kingdom, const std::uint8_t* container, std::uint32_t length);
void DeleteAiForPlayer(std::uint8_t kingdom);
// The level words "off", "on", "none", "eco", "war", "full" (leading blanks
// skipped, any case). A word for a kingdom that is not in use is refused.
// While a computer player thinks the word waits until its think ends.
void SetAiLevel(const char* word, std::uint8_t kingdom);
// A chat line "AI [digit] word" of a game without network: 1 when it was an
// AI command and was carried out.
int ChatSetAiLevel(const char* line);
// The end of a game: the manager, the land analysis that the AI made and the
// areas go.
void DumpAiStatistics();
// Starts the microsecond timer, then builds the class names in class-id
// order, from class 0 "none" to the first empty name; at program start.
void InitAiClassNames();
const std::vector<std::string>& GetAiClassNames();

// A computer player's think begins or ends: level words that come during
// it wait until it ends, so that no AI is destroyed inside its own think.
void BeginAiThink();
void EndAiThink();
// Empties the land answers of the reachability searches (a new game, a game
// loaded without computer players).
void ClearAiReachCache();
// The land answers in the saved form; Load answers false (and keeps none)
// when the data is cut short or bad.
void SaveAiReachCache(CSaveWriter& writer);
bool LoadAiReachCache(CSaveReader& reader);

// The AI's view of a map block's rectangle in cells, n blocks around it.
TAiRect BlocksAround(const TMapBlock* block, int n);
