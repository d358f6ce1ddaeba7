/*
 * Stands in for the game session: queries are answered from fields the test fills in, and commands
 * are appended to lists instead of being carried out. The constructor installs it and the
 * destructor removes it if it is still the current one. Issuing a command changes no answer, so a
 * logged score, for example, does not alter GetPlayerScore.
 */
#include "tests/support/FakeSession.h"

#include <utility>

CFakeSession::CFakeSession() {
    SetSessionServices(this);
}

CFakeSession::~CFakeSession() {
    if (&GetSessionServices() == this)
        SetSessionServices(nullptr);
}

std::uint32_t CFakeSession::GetGameTime() {
    return m_gameTime;
}

void CFakeSession::SystemMessageBox(const char* text, const char*) {
    // Null text is kept as an empty string, and the caption is dropped.
    messageBoxes.emplace_back(text ? text : "");
}

void CFakeSession::TraceSyncThread(const TSyncThreadRecord& record) {
    if (tracing)
        trace.push_back(record);
}

void CFakeSession::WriteSyncLog(const char* text) {
    syncLog.emplace_back(text ? text : "");
}

void CFakeSession::CheckDefeatedPlayers() {
    ++defeatChecks;
}

const TGameSettings& CFakeSession::GetGameSettings() {
    return settings;
}

std::int32_t CFakeSession::GetPlayerScore(std::uint8_t player) {
    // Players 1 to 8 have a score; 0, 9 and above get 0, which also keeps the index inside the
    // array.
    return player >= 1 && player <= 8 ? playerScores[player] : 0;
}

const TVictoryCondition& CFakeSession::GetVictoryCondition() {
    return victory;
}

void CFakeSession::AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount) {
    scores.push_back(TScore{kingdom, reason, amount});
}

void CFakeSession::IssueDefaultAction(std::uint32_t pixelPoint) {
    defaultActions.push_back(pixelPoint);
}

void CFakeSession::IssueExecOrder(const tagOrderDef* order) {
    // Keeps the pointer, not a copy, so the order must outlive the test's look at it.
    orderDefsIssued.push_back(order);
}

void CFakeSession::QueueBuildingOrderCommand(const std::uint8_t* packet) {
    // The packet must hold at least kBuildingOrderCommandSize bytes, as that many are copied.
    commandPackets.emplace_back(packet, packet + kBuildingOrderCommandSize);
}

const TDisplaySettings* CFakeSession::GetDisplaySettings() {
    return hasDisplaySettings ? &displaySettings : nullptr;
}

void CFakeSession::ReleaseNamedObject(const char* name) {
    releasedNames.emplace_back(name);
}

void CFakeSession::IssueWallLine(const TWallLineRecord* records, std::size_t count) {
    wallLines.emplace_back(records, records + count);
}

void CFakeSession::IssueCreateObjectRecord(std::uint16_t classId, const void* record, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    createRecords.push_back({classId, std::vector<std::uint8_t>(bytes, bytes + length)});
}

void CFakeSession::IssueCreateObject(std::uint16_t classId, std::int16_t x, std::int16_t y) {
    createCommands.push_back({classId, x, y});
}

void CFakeSession::IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                                       const std::uint32_t* arguments) {
    // A null array makes countOrArgument the target itself: (name, 7, null) is stored as count 1,
    // arguments {7}, single. With an array {3, 4} and 2, it is stored as count 2, arguments {3,
    // 4}.
    TExecOrder order{orderName ? orderName : "", 1, {}, arguments == nullptr};
    if (arguments) {
        order.count = countOrArgument;
        order.arguments.assign(arguments, arguments + countOrArgument);
    } else {
        order.arguments.push_back(countOrArgument);
    }
    execOrders.push_back(std::move(order));
}

std::uint8_t CFakeSession::GetPlayerSetupColour(std::uint8_t player) {
    // Unlike the scores, index 0 is valid here.
    return player <= 8 ? playerColours[player] : 0;
}
