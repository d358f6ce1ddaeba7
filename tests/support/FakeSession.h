// A game session for object-core tests: a game time that the test sets,
// message boxes, trace records and sync-log lines kept in memory, the game
// settings and the victory condition as plain fields, and a count of the
// defeat checks asked for. It installs itself for its lifetime.
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstdint>
#include <string>
#include <vector>

class CFakeSession : public CSessionServices {
public:
    CFakeSession();
    ~CFakeSession() override;

    void SetGameTime(std::uint32_t ms) { m_gameTime = ms; }

    std::uint32_t GetGameTime() override;
    void SystemMessageBox(const char* text, const char* caption) override;
    void TraceSyncThread(const TSyncThreadRecord& record) override;
    void WriteSyncLog(const char* text) override;
    void CheckDefeatedPlayers() override;
    const TGameSettings& GetGameSettings() override;
    const TVictoryCondition& GetVictoryCondition() override;
    void AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount) override;
    void IssueDefaultAction(std::uint32_t pixelPoint) override;
    void IssueExecOrder(const tagOrderDef* order) override;
    void QueueBuildingOrderCommand(const std::uint8_t* packet) override;
    const TDisplaySettings* GetDisplaySettings() override;

    struct TScore {
        std::uint8_t kingdom;
        std::uint32_t reason;
        std::int32_t amount;
    };
    std::vector<TScore> scores;                            // AddPlayerScore calls, in order
    std::vector<std::uint32_t> defaultActions;             // IssueDefaultAction points, in order
    std::vector<const tagOrderDef*> orderDefsIssued;       // IssueExecOrder orders, in order
    std::vector<std::vector<std::uint8_t>> commandPackets; // queued building-order packets, in order
    TDisplaySettings displaySettings;
    bool hasDisplaySettings = true; // false: GetDisplaySettings answers null
    std::int32_t GetPlayerScore(std::uint8_t player) override;
    void ReleaseNamedObject(const char* name) override;
    std::vector<std::string> releasedNames; // ReleaseNamedObject names, in order
    void IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                             const std::uint32_t* arguments) override;
    // IssueCreateObjectRecord calls: the class and the record's bytes.
    void IssueCreateObjectRecord(std::uint16_t classId, const void* record, std::size_t length) override;
    struct TCreateRecord {
        std::uint16_t classId;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<TCreateRecord> createRecords; // in order
    // IssueCreateObject calls: the class and the cell.
    void IssueCreateObject(std::uint16_t classId, std::int16_t x, std::int16_t y) override;
    struct TCreateAt {
        std::uint16_t classId;
        std::int16_t x;
        std::int16_t y;
    };
    std::vector<TCreateAt> createCommands; // in order
    // IssueWallLine calls: the records of each, in order.
    void IssueWallLine(const TWallLineRecord* records, std::size_t count) override;
    std::vector<std::vector<TWallLineRecord>> wallLines;
    // One IssueExecOrderMulti call: the count (1 for a single target) and the
    // arguments (the single target as the one argument).
    struct TExecOrder {
        std::string name;
        std::uint32_t count;
        std::vector<std::uint32_t> arguments;
        bool single; // issued with a null array
    };
    std::vector<TExecOrder> execOrders; // in order
    std::uint8_t GetPlayerSetupColour(std::uint8_t player) override;
    std::uint8_t playerColours[9] = {}; // the setup colour of players 0-8 at their own index

    TGameSettings settings;
    TVictoryCondition victory;
    bool tracing = true;
    std::vector<std::string> messageBoxes; // the texts, in order
    std::vector<TSyncThreadRecord> trace;
    std::vector<std::string> syncLog;
    int defeatChecks = 0;
    std::int32_t playerScores[9] = {}; // players 1-8 at their own index

private:
    std::uint32_t m_gameTime = 0;
};
