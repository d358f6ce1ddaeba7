/*
 * Connects the object core to the running session. The free functions forward to the installed
 * services object, or to a built-in default when there is none. The defaults let callers run
 * without a session: queries answer zero, null or default settings, and commands are dropped,
 * except that a message box is still shown. Two helpers also pack records into fixed byte layouts
 * for the trace and the building-order command.
 */
#include "game/objects/core/SessionServices.h"

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char kDefaultCaption[] = "QUOR";

// The services answer for themselves when none are installed.
struct TSessionServicesState {
    CSessionServices defaults;
    CSessionServices* installed = nullptr;
    // The default getters return references to these two, so they live as long as the state
    // itself. They keep their initial values, such as a population limit of 200.
    TGameSettings settings;
    TVictoryCondition victory;
};

TSessionServicesState& State() {
    static TSessionServicesState state;
    return state;
}

} // namespace

// Written field by field because the struct may hold padding that the stored form must not:
// 2+4+2+2+4+2+2 gives 18 bytes. `out` needs room for all of them.
void StoreSyncThreadRecord(const TSyncThreadRecord& record, std::uint8_t* out) {
    FixedByteWriter w(out, kSyncThreadRecordSize);
    w.U16(record.messageId);
    w.U32(record.time);
    w.U16(record.programCmd);
    w.U16(record.state);
    w.U32(record.params);
    w.U16(record.handle);
    w.U16(record.kind);
}

// The length counts the whole packet, itself included: 2+1+1+2+4 is 10. Building 5 with order 300
// gives the bytes 0A 00 44 00 05 00 2C 01 00 00.
void StoreBuildingOrderCommand(std::uint16_t building, std::uint32_t orderId, std::uint8_t* out) {
    FixedByteWriter w(out, kBuildingOrderCommandSize);
    w.U16(static_cast<std::uint16_t>(kBuildingOrderCommandSize));
    w.U8(kBuildingOrderCommandCode);
    w.U8(0);
    w.U16(building);
    w.U32(orderId);
}

CSessionServices::~CSessionServices() = default;

std::uint32_t CSessionServices::GetGameTime() {
    return 0;
}

void CSessionServices::SystemMessageBox(const char* text, const char* caption) {
    MessageBox(nullptr, text ? text : "", caption ? caption : kDefaultCaption, MB_OK);
}

void CSessionServices::TraceSyncThread(const TSyncThreadRecord&) {}

void CSessionServices::WriteSyncLog(const char*) {}

void CSessionServices::CheckDefeatedPlayers() {}

const TGameSettings& CSessionServices::GetGameSettings() {
    return State().settings;
}

const TVictoryCondition& CSessionServices::GetVictoryCondition() {
    return State().victory;
}

const TDisplaySettings* CSessionServices::GetDisplaySettings() {
    // Callers must test for null here, unlike with the two getters above, which return references.
    return nullptr;
}

void CSessionServices::AddPlayerScore(std::uint8_t, std::uint32_t, std::int32_t) {}

void CSessionServices::IssueDefaultAction(std::uint32_t) {}

void CSessionServices::IssueExecOrder(const tagOrderDef*) {}

void CSessionServices::QueueBuildingOrderCommand(const std::uint8_t*) {}

void CSessionServices::ReleaseNamedObject(const char*) {}

void CSessionServices::IssueExecOrderMulti(const char*, std::uint32_t, const std::uint32_t*) {}

void CSessionServices::IssueCreateObject(std::uint16_t, std::int16_t, std::int16_t) {}

void CSessionServices::IssueCreateObjectRecord(std::uint16_t, const void*, std::size_t) {}

void CSessionServices::IssueWallLine(const TWallLineRecord*, std::size_t) {}

std::uint8_t CSessionServices::GetPlayerSetupColour(std::uint8_t) {
    return 0;
}

std::int32_t CSessionServices::GetPlayerScore(std::uint8_t) {
    return 0;
}

CSessionServices& GetSessionServices() {
    TSessionServicesState& s = State();
    // Chosen afresh on each call, so an install or removal takes effect at the next one. A
    // reference held across SetSessionServices still names the earlier object.
    return s.installed ? *s.installed : s.defaults;
}

void SetSessionServices(CSessionServices* services) {
    // Only the pointer is stored, so the installer must put null back before it destroys its
    // services.
    State().installed = services;
}

std::uint32_t GetGameTime() {
    return GetSessionServices().GetGameTime();
}

void SystemMessageBox(const char* text, const char* caption) {
    GetSessionServices().SystemMessageBox(text, caption);
}

void TraceSyncThread(const TSyncThreadRecord& record) {
    GetSessionServices().TraceSyncThread(record);
}

void SyncLogPrintf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Writes at most 1023 characters and a zero, so a longer line is cut short. The text is
    // formatted even when the default services then drop it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GetSessionServices().WriteSyncLog(buffer);
}

void CheckDefeatedPlayers() {
    GetSessionServices().CheckDefeatedPlayers();
}

const TGameSettings& GetGameSettings() {
    return GetSessionServices().GetGameSettings();
}

const TVictoryCondition& GetVictoryCondition() {
    return GetSessionServices().GetVictoryCondition();
}

void AddPlayerScore(std::uint8_t kingdom, std::uint32_t reason, std::int32_t amount) {
    GetSessionServices().AddPlayerScore(kingdom, reason, amount);
}

void IssueDefaultAction(std::uint32_t pixelPoint) {
    GetSessionServices().IssueDefaultAction(pixelPoint);
}

void ReleaseNamedObject(const char* name) {
    // Null is stopped here, so only a direct call on the services object can pass it on.
    if (name)
        GetSessionServices().ReleaseNamedObject(name);
}

void IssueExecOrderMulti(const char* orderName, std::uint32_t countOrArgument,
                         const std::uint32_t* arguments) {
    // Passed on unchanged, since the meaning of the second value depends on whether `arguments` is
    // null. As a single target, cell x 3, y 2 is 2 * 65536 + 3 = 131075.
    GetSessionServices().IssueExecOrderMulti(orderName, countOrArgument, arguments);
}

std::uint8_t GetPlayerSetupColour(std::uint8_t player) {
    return GetSessionServices().GetPlayerSetupColour(player);
}

std::int32_t GetPlayerScore(std::uint8_t player) {
    return GetSessionServices().GetPlayerScore(player);
}

// Defined out of line so that derived writers and readers share one definition of each base
// destructor.
CSaveWriter::~CSaveWriter() = default;

CSaveReader::~CSaveReader() = default;
