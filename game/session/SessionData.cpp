/*
 * Writes the state of a running game session into one tagged save chunk and restores it from
 * there. Saving and reading go through the same fields in the same order, with the map cells and
 * sight corners as grids sized by the map, which is why the size must be known before a load. A
 * load first reads the whole chunk into a temporary structure, then creates missing grids and
 * finds the time limit object, and only then overwrites the shared session, player, start setting,
 * map and quest state. A failed load therefore leaves the earlier session values in place.
 */
#include "game/session/SessionData.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/world/GameMap.h"
#include "game/session/CommandLine.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Written first by SaveSessionData and checked first by LoadSessionData, which reports a different
// tag apart from a failed read.
constexpr std::uint32_t kDataTag = MakeChunkTag("data");

void WriteBytes(CSaveWriter& writer, const void* bytes, std::size_t size) {
    writer.WriteSaveField(bytes, size);
}

// A text with its terminating zero.
void WriteText(CSaveWriter& writer, const std::string& text) {
    writer.WriteSaveField(text.c_str(), text.size() + 1);
}

// Reads a zero-terminated text of at most fieldSize - 1 characters. False
// when the chunk ends first or the text does not fit its field.
bool ReadText(CSaveReader& reader, std::size_t fieldSize, std::string& text) {
    text.clear();
    for (;;) {
        char c = 0;
        if (!reader.ReadSaveField(&c, 1))
            return false;
        if (c == 0)
            return true;
        // Room for the terminator is counted in: with a field size of 4, three characters pass and
        // a fourth one fails.
        if (text.size() + 1 >= fieldSize)
            return false;
        text.push_back(c);
    }
}

// Reads `count` bytes in rows of at most `step`, so that what is kept never
// runs far ahead of what the chunk holds.
bool ReadBlock(CSaveReader& reader, std::size_t count, std::size_t step, std::vector<std::uint8_t>& out) {
    out.clear();
    while (out.size() < count) {
        // The last part is the remainder: a count of 20 with a step of 8 reads 8, 8 and 4 bytes.
        // The step must be above 0 whenever the count is, or the loop would not advance; a count
        // of 0 gives an empty block and succeeds.
        const std::size_t part = count - out.size() < step ? count - out.size() : step;
        const std::size_t at = out.size();
        out.resize(at + part);
        if (!reader.ReadSaveField(out.data() + at, part))
            return false;
    }
    return true;
}

// Everything the chunk holds, read whole before any of it is taken.
struct TSessionChunk {
    tagPlayerSetup players[kPlayerSetupCount];
    std::uint16_t playerCount = 0;
    std::uint8_t localBlockByte = 0;
    std::uint8_t localPlayer = 0;
    std::uint32_t networkGame = 0;
    std::uint32_t explore = 0;
    std::uint32_t savedExplore = 0;
    std::uint32_t fog = 0;
    std::uint32_t savedFog = 0;
    std::uint32_t speed = 0;
    TNetGameOptions netOptions;
    std::vector<std::uint8_t> tiles;
    std::vector<std::uint8_t> corners;
    std::string mapFileName;
    std::uint32_t campaign = 0;
    char campaignName[kCampaignNameSize] = {};
    std::uint8_t randomMapSettings[kRandomMapSettingsSize] = {};
    std::uint32_t randomMap = 0;
    // The id of the separately saved time limit object, 0 for none. LoadSessionData turns it into
    // a pointer after the chunk has been read.
    std::uint32_t timeLimitId = 0;
    TSessionBlocks blocks;
    std::vector<TQuest> quests;
    std::uint32_t cellRecordSize = 0;
    std::vector<std::uint8_t> cellRecords;
    std::vector<std::uint8_t> tableRecords;
};

// The map size the chunk's grids have: the session's, else the open map's.
std::int16_t ExpectedMapSize() {
    const std::uint16_t size = GetGameSessionState().mapSize;
    // The limit is tested on the unsigned value, before the cast could make a large size negative.
    // An oversized value becomes -1, which LoadSessionData refuses.
    if (size != 0)
        return size <= static_cast<std::uint16_t>(kMaxGameMapSize) ? static_cast<std::int16_t>(size) : -1;
    return GetMapSize();
}

// Reads the fields in exactly the order SaveSessionData writes them and stores them only in c, so
// the caller can drop everything on failure. The size must already be checked as at least 1,
// because it sets the length of the grids.
bool ReadChunk(CSaveReader& reader, std::int16_t size, TSessionChunk& c) {
    // The player setup table through its own record reader; a name without
    // its terminator is refused rather than cut.
    for (tagPlayerSetup& player : c.players) {
        std::uint8_t record[kPlayerSetupRecordSize];
        if (!reader.ReadSaveField(record, sizeof record))
            return false;
        if (!std::memchr(record + 14, 0, kPlayerNameSize))
            return false;
        if (!LoadPlayerSetup(record, sizeof record, player))
            return false;
    }
    c.playerCount = ReadSaveU16(reader);
    c.localBlockByte = ReadSaveU8(reader);
    c.localPlayer = ReadSaveU8(reader);
    c.networkGame = ReadSaveU32(reader);
    c.explore = ReadSaveU32(reader);
    c.savedExplore = ReadSaveU32(reader);
    c.fog = ReadSaveU32(reader);
    c.savedFog = ReadSaveU32(reader);
    c.speed = ReadSaveU32(reader);
    c.netOptions.byteOption = ReadSaveU8(reader);
    c.netOptions.wordOption1 = ReadSaveU16(reader);
    c.netOptions.wordOption2 = ReadSaveU16(reader);
    c.netOptions.longOption = ReadSaveU32(reader);
    c.netOptions.furtherOption = ReadSaveU16(reader);
    // One check covers the whole run of fixed fields above. It must come before the grids, whose
    // reading starts at the place where these fields end.
    if (reader.Failed())
        return false;
    const std::size_t side = static_cast<std::size_t>(size);
    // Two 32-bit words per cell, read a row at a time: a side of 64 takes 64 * 64 * 8 = 32768
    // bytes in rows of 512.
    if (!ReadBlock(reader, side * side * 8, side * 8, c.tiles))
        return false;
    // Corners enclose the cells, so there is one more of them along each side: a side of 64 has 65
    // * 65 corners of 4 bytes, 16900 bytes in all.
    if (!ReadBlock(reader, (side + 1) * (side + 1) * 4, (side + 1) * 4, c.corners))
        return false;
    if (!ReadText(reader, kMapFileNameSize, c.mapFileName))
        return false;
    c.campaign = ReadSaveU32(reader);
    // This field has a fixed width, so the terminator has to be looked for inside it; a name
    // filling the whole field is refused.
    if (!reader.ReadSaveField(c.campaignName, sizeof c.campaignName) ||
        !std::memchr(c.campaignName, 0, sizeof c.campaignName))
        return false;
    // The results of this and the following block reads are not tested one by one; the Failed()
    // check after the quest count catches a cut in any of them.
    reader.ReadSaveField(c.randomMapSettings, sizeof c.randomMapSettings);
    c.randomMap = ReadSaveU32(reader);
    c.timeLimitId = ReadSaveU32(reader);
    reader.ReadSaveField(c.blocks.block48, sizeof c.blocks.block48);
    reader.ReadSaveField(c.blocks.block20, sizeof c.blocks.block20);
    reader.ReadSaveField(c.blocks.block4a, sizeof c.blocks.block4a);
    reader.ReadSaveField(c.blocks.block12, sizeof c.blocks.block12);
    reader.ReadSaveField(c.blocks.block4b, sizeof c.blocks.block4b);
    const std::uint32_t questCount = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    // Each quest takes at least six bytes; a count that the chunk cannot
    // hold ends at the first quest that is cut.
    for (std::uint32_t i = 0; i < questCount; ++i) {
        TQuest quest;
        quest.id = ReadSaveU32(reader);
        if (reader.Failed() || !ReadText(reader, kQuestTitleSize, quest.title) ||
            !ReadText(reader, kQuestTextSize, quest.text))
            return false;
        c.quests.push_back(std::move(quest));
    }
    c.cellRecordSize = ReadSaveU32(reader);
    // Bounding the record size keeps the product below within reach of the map size. A size of 0
    // is valid and means that no cell records follow.
    if (reader.Failed() || c.cellRecordSize > kMaxCellRecordSize)
        return false;
    if (!ReadBlock(reader, side * side * c.cellRecordSize, side * kMaxCellRecordSize, c.cellRecords))
        return false;
    const std::uint32_t tableCount = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    // The count is widened before the multiplication. Reading 64 records at a time means that an
    // overlarge count fails at the chunk's end before much memory is taken.
    return ReadBlock(reader, static_cast<std::size_t>(tableCount) * kSessionTableRecordSize,
                     kSessionTableRecordSize * 64, c.tableRecords);
}

// Takes a chunk that was read whole and whose objects were found.
void TakeChunk(TSessionChunk& c, std::int16_t size, CTimeLimit* timeLimit) {
    // Has no way to report failure, so all that can go wrong must be settled before the call: the
    // map cells and the sight map have to exist with this size, and the time limit has to be
    // found.
    TPlayerSetupTable& table = GetPlayerSetupTable();
    for (int i = 0; i < kPlayerSetupCount; ++i)
        table.players[i] = c.players[i];
    table.playerCount = c.playerCount;
    table.localPlayer = c.localPlayer;

    TGameSessionState& s = GetGameSessionState();
    TStartSettings& start = GetStartSettings();
    s.localBlockByte = c.localBlockByte;
    s.networkGame = c.networkGame;
    start.exploreMap = static_cast<int>(c.explore);
    s.savedExploreMap = c.savedExplore;
    start.fogOfWar = static_cast<int>(c.fog);
    s.savedFogOfWar = c.savedFog;
    s.gameSpeed = static_cast<std::int32_t>(c.speed);
    s.netOptions = c.netOptions;
    // The option byte carries the game's difficulty; a value above the
    // hardest setting plays as the hardest.
    s.difficulty = std::min<std::uint8_t>(c.netOptions.byteOption, 2);

    TMapCell* cells = GetMapCells();
    const std::size_t side = static_cast<std::size_t>(size);
    for (std::size_t i = 0; i < side * side; ++i) {
        // Each cell is taken from its own 8 bytes, low word first; cell 3 starts at byte 24. This
        // is the layout that SaveSessionData builds row by row.
        cells[i].word = LoadLE32(c.tiles.data() + i * 8);
        cells[i].word2 = LoadLE32(c.tiles.data() + i * 8 + 4);
    }
    // Both loops include the last index, because a row of cells has side + 1 corners; the same
    // number is the row length in the offset.
    for (std::size_t y = 0; y <= side; ++y)
        for (std::size_t x = 0; x <= side; ++x)
            SetSightCorner(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                           LoadLE32(c.corners.data() + (y * (side + 1) + x) * 4));

    // Clearing the field first supplies the terminator and removes the rest of a longer old name,
    // since only the characters are copied. ReadText has limited their number to one less than the
    // field size.
    std::memset(s.mapFileName, 0, sizeof s.mapFileName);
    std::memcpy(s.mapFileName, c.mapFileName.data(), c.mapFileName.size());
    s.campaign = c.campaign;
    std::memcpy(s.campaignName, c.campaignName, sizeof s.campaignName);
    std::memcpy(s.randomMapSettings, c.randomMapSettings, sizeof s.randomMapSettings);
    s.randomMap = c.randomMap;
    // The session owns its time limit, so the old one is deleted before it is replaced. The
    // comparison keeps the object alive if the loader handed back the very one the session already
    // holds.
    if (s.timeLimit != timeLimit)
        delete s.timeLimit;
    s.timeLimit = timeLimit;
    s.blocks = c.blocks;
    // The old quests go first, or the loaded ones would be added behind them.
    FreeQuests();
    for (const TQuest& quest : c.quests)
        AddLoadedQuest(quest.id, quest.title, quest.text);
    s.cellRecordSize = c.cellRecordSize;
    // Moved instead of copied, which leaves the chunk's vectors unusable for later steps.
    s.cellRecords = std::move(c.cellRecords);
    s.tableRecords = std::move(c.tableRecords);
}

} // namespace

int SaveSessionData(CSaveWriter& writer) {
    const std::int16_t size = GetMapSize();
    // Checked before the first byte is written. The chunk stores no size for its grids, so both
    // must exist and agree in size for a load to find its way through them.
    if (size < 1 || !HasSightMap() || GetSightMapSize() != size)
        return kSaveFailed;
    const TGameSessionState& s = GetGameSessionState();
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    const TStartSettings& start = GetStartSettings();
    WriteSaveU32(writer, kDataTag);
    for (const tagPlayerSetup& player : table.players) {
        std::uint8_t record[kPlayerSetupRecordSize];
        StorePlayerSetup(player, record);
        WriteBytes(writer, record, sizeof record);
    }
    WriteSaveU16(writer, table.playerCount);
    WriteSaveU8(writer, s.localBlockByte);
    WriteSaveU8(writer, table.localPlayer);
    WriteSaveU32(writer, s.networkGame);
    WriteSaveU32(writer, static_cast<std::uint32_t>(start.exploreMap));
    WriteSaveU32(writer, s.savedExploreMap);
    WriteSaveU32(writer, static_cast<std::uint32_t>(start.fogOfWar));
    WriteSaveU32(writer, s.savedFogOfWar);
    WriteSaveU32(writer, static_cast<std::uint32_t>(s.gameSpeed));
    // The first game option is the game's difficulty, which the computer
    // players and the scenario scripts read again after a load.
    WriteSaveU8(writer, s.difficulty);
    WriteSaveU16(writer, s.netOptions.wordOption1);
    WriteSaveU16(writer, s.netOptions.wordOption2);
    WriteSaveU32(writer, s.netOptions.longOption);
    WriteSaveU16(writer, s.netOptions.furtherOption);

    const std::size_t side = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> row(side * 8);
    const TMapCell* cells = GetMapCells();
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            // The words are stored low byte first into a row buffer, so the saved form does not
            // depend on the machine's byte order or on how TMapCell is laid out.
            StoreLE32(row.data() + x * 8, cells[y * side + x].word);
            StoreLE32(row.data() + x * 8 + 4, cells[y * side + x].word2);
        }
        WriteBytes(writer, row.data(), row.size());
    }
    // The buffer is reused for the corner rows, which have one more entry but only 4 bytes for
    // each.
    row.assign((side + 1) * 4, 0);
    for (std::size_t y = 0; y <= side; ++y) {
        for (std::size_t x = 0; x <= side; ++x)
            StoreLE32(row.data() + x * 4,
                      GetSightCorner(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
        WriteBytes(writer, row.data(), row.size());
    }

    // The search stops one short of the field, so a name without a terminator is cut to a length
    // that ReadText accepts.
    WriteText(writer, std::string(s.mapFileName, strnlen(s.mapFileName, sizeof s.mapFileName - 1)));
    WriteSaveU32(writer, s.campaign);
    // A zeroed copy makes sure of the terminator that ReadChunk insists on, and keeps leftover
    // bytes behind the name out of the save.
    char campaignName[kCampaignNameSize] = {};
    std::memcpy(campaignName, s.campaignName, strnlen(s.campaignName, sizeof campaignName - 1));
    WriteBytes(writer, campaignName, sizeof campaignName);
    WriteBytes(writer, s.randomMapSettings, sizeof s.randomMapSettings);
    WriteSaveU32(writer, s.randomMap);
    // Only the id is written here. The pointer is passed as a CTimedObject because the load casts
    // back through that same base.
    WriteSaveU32(writer,
                 writer.AddSaveChunk(static_cast<const CTimedObject*>(s.timeLimit), kSaveTypeTimeLimit));
    WriteBytes(writer, s.blocks.block48, sizeof s.blocks.block48);
    WriteBytes(writer, s.blocks.block20, sizeof s.blocks.block20);
    WriteBytes(writer, s.blocks.block4a, sizeof s.blocks.block4a);
    WriteBytes(writer, s.blocks.block12, sizeof s.blocks.block12);
    WriteBytes(writer, s.blocks.block4b, sizeof s.blocks.block4b);
    const std::uint32_t questCount = CountQuests();
    WriteSaveU32(writer, questCount);
    for (std::uint32_t i = 0; i < questCount; ++i) {
        // Relies on each index below CountQuests() having a quest, as the pointer is used without
        // a test.
        const TQuest* quest = GetQuest(i);
        WriteSaveU32(writer, quest->id);
        WriteText(writer, quest->title);
        WriteText(writer, quest->text);
    }
    // Records kept from a map of another size are not the map's any more.
    const bool cellsFit =
        s.cellRecordSize <= kMaxCellRecordSize && s.cellRecords.size() == side * side * s.cellRecordSize;
    WriteSaveU32(writer, cellsFit ? s.cellRecordSize : 0);
    if (cellsFit && !s.cellRecords.empty())
        WriteBytes(writer, s.cellRecords.data(), s.cellRecords.size());
    // The division drops an incomplete record at the end, and the bytes written below are worked
    // out from the same count, so the two agree.
    const std::size_t tableCount = s.tableRecords.size() / kSessionTableRecordSize;
    WriteSaveU32(writer, static_cast<std::uint32_t>(tableCount));
    if (tableCount)
        WriteBytes(writer, s.tableRecords.data(), tableCount * kSessionTableRecordSize);
    return kSaveOk;
}

int LoadSessionData(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kDataTag)
        return kLoadWrongTag;
    // The chunk does not name its map size, so it has to come from the session state or an open
    // map before the grids can be read.
    const std::int16_t size = ExpectedMapSize();
    if (size < 1 || size > kMaxGameMapSize)
        return kLoadFailed;
    // Grids that already exist are filled in place and not resized, so one of another size ends
    // the load.
    if ((HasGameMap() && GetMapSize() != size) || (HasSightMap() && GetSightMapSize() != size))
        return kLoadFailed;
    auto chunk = std::make_unique<TSessionChunk>();
    if (!ReadChunk(reader, size, *chunk) || reader.Failed())
        return kLoadFailed;

    // The grids that do not exist yet, then the time limit: the last step
    // that can fail, so that nothing restored has to be undone.
    const bool madeMap = !HasGameMap();
    if (madeMap && CreateGameMap(size) != 0)
        return kLoadFailed;
    const bool madeSight = !HasSightMap();
    if (madeSight && InitSightMap(size) != 0) {
        if (madeMap)
            DestroyGameMap();
        return kLoadFailed;
    }
    CTimeLimit* timeLimit = nullptr;
    if (chunk->timeLimitId != 0) {
        timeLimit = static_cast<CTimeLimit*>(
            static_cast<CTimedObject*>(LoadSavedObject(reader, chunk->timeLimitId, kSaveTypeTimeLimit)));
        // An id that finds no object fails the whole load. The new grids are taken down in reverse
        // order, and the session state has not been touched yet.
        if (!timeLimit) {
            if (madeSight)
                DoneSightMap();
            if (madeMap)
                DestroyGameMap();
            return kLoadFailed;
        }
    }
    // From here on the old session is overwritten, and nothing after this point can fail.
    TakeChunk(*chunk, size, timeLimit);
    return kLoadOk;
}

void TakeDownSessionData() {
    TGameSessionState& s = GetGameSessionState();
    delete s.timeLimit;
    // Cleared after the delete because TakeChunk and a second take-down both delete whatever this
    // pointer holds.
    s.timeLimit = nullptr;
    s.blocks = TSessionBlocks();
    s.cellRecordSize = 0;
    s.cellRecords.clear();
    s.tableRecords.clear();
    // The map, the sight map, the player table and the start settings are left as they are; this
    // function resets only what it names.
    FreeQuests();
}
