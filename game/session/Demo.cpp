#include "game/session/Demo.h"

#include "engine/files/WholeFileWrite.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"
#include "game/net/NetSession.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameConfig.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ProgramServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

TDemoState g_demo;
// A recording that could not be written: the program ends with a failure.
bool g_demoWriteFailed = false;

constexpr std::uint32_t kDemoChunkTag = MakeChunkTag("demo");
constexpr char kDemoErrorCaption[] = "Demo error";
constexpr char kDefaultName[] = "Default";
constexpr std::uint64_t kMaxBuffer = std::numeric_limits<std::uint32_t>::max();
// A saved buffer is read in pieces of this size, so that a length in a
// spoilt chunk never allocates more than the chunk holds.
constexpr std::size_t kChunkPiece = 65536;

// Header offsets.
constexpr std::size_t kOffVersion = 4;
constexpr std::size_t kOffFlags = 8;
constexpr std::size_t kOffPlayerCount = 12;
constexpr std::size_t kOffPlayers = 14;
constexpr std::size_t kOffHumanSlot = 1286;
constexpr std::size_t kOffLocalPlayer = 1288;
constexpr std::size_t kOffTickLength = 1290;
constexpr std::size_t kOffMapFile = 1298;
constexpr std::size_t kOffRandomMap = 1362;
constexpr std::size_t kOffOptionByte = 1418;
constexpr std::size_t kOffOptionWord1 = 1420;
constexpr std::size_t kOffOptionWord2 = 1422;
constexpr std::size_t kOffOptionLong = 1424;
constexpr std::size_t kOffOptionFurther = 1428;
constexpr std::size_t kOffTerrainSet = 1430;
constexpr std::size_t kOffDefaultName = 1494;
constexpr std::size_t kOffKingdoms = 1558;
static_assert(kOffPlayers + kPlayerSetupTableSize == kOffHumanSlot);
// The header ends in 1024 bytes that are always 0.
static_assert(kOffKingdoms + kKingdomCount * kKingdomRecordSize + 1024 == kDemoHeaderSize);

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies a text into a fixed field, zero-filled; false (the field empty)
// when it does not fit with its terminator.
bool CopyName(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    const std::size_t length = text ? strnlen(text, size) : 0;
    if (length >= size)
        return false;
    std::memcpy(field, text, length);
    return true;
}

std::string FieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

std::string StringOf(const char* section, const char* key) {
    const char* text = GetString(section, key, 0);
    return text && *text ? text : key;
}

// A message of section "err" in the message box.
void ShowDemoError(const char* key, const char* caption) {
    SystemMessageBox(StringOf("err", key).c_str(), caption, 0);
}

// A relative name (no drive, not from the root) lies in the program folder,
// where the folder "Demos" is made.
std::string ProgramPath(const char* name) {
    if (!*name || IsSeparator(name[0]) || std::strchr(name, ':'))
        return name;
    const char* program = GetProgramDirectory();
    if (!program || !*program)
        return name;
    std::string path = program;
    if (!IsSeparator(path.back()))
        path += '\\';
    return path + name;
}

// Opens a demo for reading: in the program folder first, then as named.
std::unique_ptr<CFile> OpenDemoFile(const char* name, TError* error) {
    *error = ERR_FILE_FILENOTFOUND;
    const std::string inProgram = ProgramPath(name);
    for (const std::string& path : {inProgram, std::string(name)}) {
        TError e = nullptr;
        std::unique_ptr<CFile> file(VfsOpen(path.c_str(), FILEMODE_READONLY, &e));
        if (file && !e)
            return file;
        if (e)
            *error = e;
        if (path == name)
            break;
    }
    return nullptr;
}

TError ReadAll(CFile& file, std::uint8_t* bytes, std::size_t length) {
    if (length == 0)
        return nullptr;
    DWORD done = 0;
    TError error = file.Read(bytes, static_cast<DWORD>(length), &done);
    return error ? error : (done != length ? ERR_FILE_EOF : nullptr);
}

void FreeBuffer() {
    g_demo.buffer.reset();
    g_demo.length = 0;
    g_demo.cursor = 0;
}

// Appends two pieces to the recording as one record. A buffer that is full
// is replaced by one with room for the record and kDemoGrowth bytes more.
// False, changing nothing, when memory is short or the buffer would pass
// 4 GB.
bool AppendDemoBuffer(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
    const std::uint64_t need = std::uint64_t{g_demo.cursor} + na + nb;
    if (need >= g_demo.length) {
        const std::uint64_t capacity = need + kDemoGrowth;
        if (capacity > kMaxBuffer)
            return false;
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[capacity]());
        if (!grown)
            return false;
        if (g_demo.cursor)
            std::memcpy(grown.get(), g_demo.buffer.get(), g_demo.cursor);
        g_demo.buffer = std::move(grown);
        g_demo.length = static_cast<std::uint32_t>(capacity);
    }
    std::uint8_t* at = g_demo.buffer.get() + g_demo.cursor;
    if (na)
        std::memcpy(at, a, na);
    if (nb)
        std::memcpy(at + na, b, nb);
    g_demo.cursor = static_cast<std::uint32_t>(need);
    return true;
}

// A recording that cannot take a record is written as it stands.
void AppendOrStop(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
    if (AppendDemoBuffer(a, na, b, nb))
        return;
    DebugLogPrintf("Demo buffer cannot grow: recording stopped\n");
    StopDemoRecording();
}

// Schedules the commands of the next recorded tick for the tick `ahead`
// ticks after the session's current one (see QueueDemoTick).
void QueueRecordedTick(std::uint32_t ahead);

} // namespace

// ---- Header ----

void StoreDemoHeader(const tagDemoHeader& h, std::uint8_t* out) {
    std::memset(out, 0, kDemoHeaderSize);
    StoreLE32(out, h.magic);
    StoreLE32(out + kOffVersion, h.version);
    StoreLE32(out + kOffFlags, h.flags);
    StoreLE16(out + kOffPlayerCount, h.playerCount);
    for (int i = 0; i < kPlayerSetupCount; ++i)
        StorePlayerSetup(h.players[i], out + kOffPlayers + i * kPlayerSetupRecordSize);
    StoreLE16(out + kOffHumanSlot, h.humanSlot);
    StoreLE16(out + kOffLocalPlayer, h.localPlayer);
    StoreLE32(out + kOffTickLength, h.tickLength);
    std::memcpy(out + kOffMapFile, h.mapFile, kDemoNameSize);
    std::memcpy(out + kOffRandomMap, h.randomMapSettings, kRandomMapSettingsSize);
    out[kOffOptionByte] = h.options.byteOption;
    StoreLE16(out + kOffOptionWord1, h.options.wordOption1);
    StoreLE16(out + kOffOptionWord2, h.options.wordOption2);
    StoreLE32(out + kOffOptionLong, h.options.longOption);
    StoreLE16(out + kOffOptionFurther, h.options.furtherOption);
    std::memcpy(out + kOffTerrainSet, h.terrainSet, kDemoNameSize);
    std::memcpy(out + kOffDefaultName, h.defaultName, kDemoNameSize);
    std::memcpy(out + kOffKingdoms, h.kingdoms, sizeof h.kingdoms);
}

tagDemoHeader LoadDemoHeader(const std::uint8_t* in) {
    tagDemoHeader h;
    h.magic = LoadLE32(in);
    h.version = LoadLE32(in + kOffVersion);
    h.flags = LoadLE32(in + kOffFlags);
    h.playerCount = LoadLE16(in + kOffPlayerCount);
    for (int i = 0; i < kPlayerSetupCount; ++i)
        LoadPlayerSetup(in + kOffPlayers + i * kPlayerSetupRecordSize, kPlayerSetupRecordSize, h.players[i]);
    h.humanSlot = LoadLE16(in + kOffHumanSlot);
    h.localPlayer = LoadLE16(in + kOffLocalPlayer);
    h.tickLength = LoadLE32(in + kOffTickLength);
    std::memcpy(h.mapFile, in + kOffMapFile, kDemoNameSize);
    std::memcpy(h.randomMapSettings, in + kOffRandomMap, kRandomMapSettingsSize);
    h.options.byteOption = in[kOffOptionByte];
    h.options.wordOption1 = LoadLE16(in + kOffOptionWord1);
    h.options.wordOption2 = LoadLE16(in + kOffOptionWord2);
    h.options.longOption = LoadLE32(in + kOffOptionLong);
    h.options.furtherOption = LoadLE16(in + kOffOptionFurther);
    std::memcpy(h.terrainSet, in + kOffTerrainSet, kDemoNameSize);
    std::memcpy(h.defaultName, in + kOffDefaultName, kDemoNameSize);
    std::memcpy(h.kingdoms, in + kOffKingdoms, sizeof h.kingdoms);
    return h;
}

EDemoResult BuildDemoHeader(const TPlayerSetupTable& setup, tagDemoHeader& h) {
    const TGameSessionState& s = GetGameSessionState();
    const TStartSettings& start = GetStartSettings();
    h = tagDemoHeader();
    h.version = GetDemoVersion();
    if (!start.fogOfWar)
        h.flags |= kDemoFlagNoFog;
    if (start.exploreMap)
        h.flags |= kDemoFlagExplored;
    if (s.randomMap) {
        h.flags |= kDemoFlagRandomMap;
        std::memcpy(h.randomMapSettings, s.randomMapSettings, kRandomMapSettingsSize);
        // A generated map is made again from its terrain set.
        if (!CopyName(h.terrainSet, kDemoNameSize, s.terrainSet.c_str()))
            return kDemoNameTooLong;
    } else {
        if (!CopyName(h.mapFile, kDemoNameSize, s.mapFileName))
            return kDemoNameTooLong;
        // Only a generated map needs its terrain set: a long name is cut.
        std::memcpy(h.terrainSet, s.terrainSet.data(), std::min(s.terrainSet.size(), kDemoNameSize - 1));
    }
    h.playerCount = setup.playerCount;
    for (int i = 0; i < kPlayerSetupCount; ++i)
        h.players[i] = setup.players[i];
    h.humanSlot = s.localBlockByte;
    h.localPlayer = setup.localPlayer;
    if (s.netSession) {
        h.tickLength = s.netSession->GetTickLength();
    } else {
        const TGameConfig& config = GetGameConfig();
        h.tickLength = static_cast<std::uint32_t>(IsNetworkGame() ? config.mpGameTick : config.spGameTick);
    }
    h.options = s.netOptions;
    // The option byte is the game's difficulty, as a saved game holds it:
    // the setup screens of a game on one machine set the session's
    // difficulty, which the network options need not carry.
    h.options.byteOption = s.difficulty;
    CopyName(h.defaultName, kDemoNameSize, kDefaultName);
    // The kingdom records are byte-exact blocks; one not in use is zero.
    for (int k = 0; k < kKingdomCount; ++k)
        if (const TKingdom* kingdom = GetKingdom(static_cast<std::uint32_t>(k)))
            std::memcpy(h.kingdoms + k * kKingdomRecordSize, kingdom, kKingdomRecordSize);
    return kDemoOk;
}

// ---- State ----

bool HasDemoWriteFailed() {
    return g_demoWriteFailed;
}

const TDemoState& GetDemoState() {
    return g_demo;
}

void InitDemoState() {
    g_demoWriteFailed = false;
    g_demo.recording = 0;
    g_demo.playing = 0;
    g_demo.lastTick = 0;
    FreeBuffer();
    CopyName(g_demo.fileName, sizeof g_demo.fileName, "demos\\quor.wdm");
}

// ---- Recording ----

EDemoResult RecordDemo(const TPlayerSetupTable& setup, const char* fileName) {
    if (fileName && strnlen(fileName, kDemoFileNameSize) >= kDemoFileNameSize)
        return kDemoNameTooLong;
    StopDemoRecording();
    StopDemoPlayback();
    tagDemoHeader header;
    const EDemoResult built = BuildDemoHeader(setup, header);
    if (built != kDemoOk)
        return built;
    std::uint8_t stored[kDemoHeaderSize];
    StoreDemoHeader(header, stored);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kDemoFirstCapacity]());
    if (!buffer)
        return kDemoOutOfMemory;
    g_demo.buffer = std::move(buffer);
    g_demo.length = kDemoFirstCapacity;
    g_demo.cursor = 0;
    AppendDemoBuffer(stored, sizeof stored, nullptr, 0); // fits the first capacity
    if (fileName)
        CopyName(g_demo.fileName, sizeof g_demo.fileName, fileName);
    g_demo.recording = 1;
    return kDemoOk;
}

EDemoResult StartRequestedDemoRecording() {
    const TStartSettings& start = GetStartSettings();
    if (!start.recordDemo || g_demo.recording || g_demo.playing)
        return kDemoOk;
    return RecordDemo(GetPlayerSetupTable(), start.demoFile);
}

TError StopDemoRecording() {
    if (!g_demo.recording)
        return nullptr;
    const TNetSession* session = GetGameSessionState().netSession;
    DebugLogPrintf("Game ticks: %d\n", session ? static_cast<int>(session->GetCurrentTick()) : 0);
    const char* program = GetProgramDirectory();
    if (program && *program)
        CreateDirectoryPath(ProgramPath("Demos").c_str());
    const std::string path = ProgramPath(g_demo.fileName);
    // Written whole beside an older demo of the name and put in its place
    // in one step: killed meanwhile, the folder keeps the older demo.
    std::string reason;
    const TError error = VfsWriteWhole(path.c_str(), g_demo.buffer.get(), g_demo.cursor, &reason);
    if (error) {
        DebugLogPrintf("Demo not written: %s: %s\n", path.c_str(), error);
        g_demoWriteFailed = true;
        std::string text = StringOf("err", "demowrite");
        const std::size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, path);
        if (!reason.empty())
            text += " (" + reason + ")";
        SystemMessageBox(text.c_str(), nullptr, 0);
    }
    FreeBuffer();
    g_demo.recording = 0;
    return error;
}

void RecordDemoCommand(const std::uint8_t* packet, std::size_t size, std::uint16_t player) {
    // A packet whose own size disagrees with its length could not be read
    // back record by record.
    if (!g_demo.recording || !packet || size < kCommandHeadSize || size > kMaxCommandSize ||
        LoadLE16(packet) != size || packet[2] == kCommandSynchronize)
        return;
    std::uint8_t word[2];
    StoreLE16(word, player);
    AppendOrStop(word, sizeof word, packet, size);
}

void EndDemoTick() {
    if (!g_demo.recording)
        return;
    TMainViewPlace place;
    GetViewServices().GetMainViewPlace(place);
    std::uint8_t record[kDemoEndOfTickSize];
    StoreLE16(record, kDemoEndOfTick);
    StoreLE16(record + 2, static_cast<std::uint16_t>(place.originX));
    StoreLE16(record + 4, static_cast<std::uint16_t>(place.originY));
    AppendOrStop(record, sizeof record, nullptr, 0);
}

// ---- Playback ----

EDemoResult PlayDemo(const char* fileName) {
    if (!fileName)
        fileName = "";
    TError error = nullptr;
    std::unique_ptr<CFile> file = OpenDemoFile(fileName, &error);
    std::unique_ptr<std::uint8_t[]> bytes;
    DWORD size = 0;
    if (file) {
        StopDemoRecording();
        StopDemoPlayback();
        size = file->GetSize();
        bytes.reset(new (std::nothrow) std::uint8_t[size ? size : 1]);
        if (!bytes)
            return kDemoOutOfMemory;
        error = file->Seek(0, FILESEEK_BEGIN);
        if (!error)
            error = ReadAll(*file, bytes.get(), size);
        file.reset();
    }
    if (!bytes || error) {
        char text[kSystemMessageSize + 1];
        std::snprintf(text, sizeof text, "Demo file not found: %s", fileName);
        SystemMessageBox(text, kDemoErrorCaption, 0);
        return kDemoFileNotFound;
    }
    tagDemoHeader header;
    if (size >= kDemoHeaderSize)
        header = LoadDemoHeader(bytes.get());
    // Player numbers that no recording writes would index past the tables.
    if (size < kDemoHeaderSize || header.magic != kDemoMagic || header.version != GetDemoVersion() ||
        header.localPlayer > kMaxPlayers || header.humanSlot > 0xFF) {
        ShowDemoError("demover", nullptr);
        return kDemoBadVersion;
    }

    // The game that runs goes before the settings of the demo are put in
    // place: its destruction resets the fog and explore switches, and a map
    // is generated for no running game.
    DestroyGame();
    TGameSessionState& s = GetGameSessionState();
    TStartSettings& start = GetStartSettings();
    TPlayerSetupTable& table = GetPlayerSetupTable();
    start.fogOfWar = (header.flags & kDemoFlagNoFog) ? 0 : 1;
    start.exploreMap = (header.flags & kDemoFlagExplored) ? 1 : 0;
    s.savedFogOfWar = static_cast<std::uint32_t>(start.fogOfWar);
    s.savedExploreMap = static_cast<std::uint32_t>(start.exploreMap);
    s.netOptions = header.options;
    // The option byte carries the game's difficulty, which the computer
    // players play at: the replay plays at the recorded one.
    s.difficulty = std::min<std::uint8_t>(header.options.byteOption, 2);
    table.playerCount = header.playerCount;
    s.localBlockByte = static_cast<std::uint8_t>(header.humanSlot);
    table.localPlayer = static_cast<std::uint8_t>(header.localPlayer);
    for (int i = 0; i < kPlayerSetupCount; ++i)
        table.players[i] = header.players[i];

    CGameSessionModules& modules = GetGameSessionModules();
    CProgramServices& program = GetProgramServices();
    TDemoContext context;
    if (!(header.flags & kDemoFlagRandomMap)) {
        const std::string mapFile = FieldText(header.mapFile, kDemoNameSize);
        context.map = modules.OpenMap(mapFile.c_str());
        if (!context.map) {
            ShowDemoError("no map", kDemoErrorCaption);
            return kDemoNoMap;
        }
    } else {
        const std::string terrainSet = FieldText(header.terrainSet, kDemoNameSize);
        program.ShowLoadingScreen("game_random");
        if (modules.LoadTerrainGraphics(terrainSet.c_str())) {
            if (modules.ResetDefinitions())
                context.map = modules.GenerateRandomMap(header.randomMapSettings, terrainSet.c_str());
            if (!context.map)
                modules.FreeTerrainGraphics();
        }
        program.HideLoadingScreen();
        if (!context.map) {
            ShowDemoError("demorndmap", nullptr);
            return kDemoRandomMapFailed;
        }
        s.terrainSet = terrainSet;
        std::memcpy(s.randomMapSettings, header.randomMapSettings, kRandomMapSettingsSize);
    }

    // The game is made with the recorded tick length in place of the
    // configured one (kept in the configured range).
    start.recordDemo = 0;
    TGameConfig& config = GetGameConfig();
    const std::int32_t spTick = config.spGameTick, mpTick = config.mpGameTick;
    const auto tick = static_cast<std::int32_t>(
        std::clamp<std::uint32_t>(header.tickLength, kGameTickMin, static_cast<std::uint32_t>(kGameTickMax)));
    config.spGameTick = tick;
    config.mpGameTick = tick;
    const int created = CreateGame(nullptr, nullptr, &context);
    config.spGameTick = spTick;
    config.mpGameTick = mpTick;
    if (context.map && context.map != s.map)
        modules.CloseMap(context.map);
    if (created != 0)
        return kDemoGameNotCreated; // CreateGame showed "gamecreate"

    g_demo.buffer = std::move(bytes);
    g_demo.length = size;
    g_demo.cursor = kDemoHeaderSize;
    g_demo.playing = 1;
    g_demo.lastTick = 0;
    // Commands are scheduled two ticks ahead: the first two recorded ticks
    // go in at once, tick by tick, each for the tick that ran it when it was
    // recorded (the next tick and the one after). Both for the one tick two
    // ahead, the first tick's commands would run a tick late, mixed with the
    // second's player by player.
    QueueRecordedTick(1);
    QueueRecordedTick(2);
    return kDemoOk;
}

void QueueDemoTick() {
    QueueRecordedTick(2);
}

namespace {

void QueueRecordedTick(std::uint32_t ahead) {
    if (!g_demo.playing)
        return;
    if (g_demo.cursor >= g_demo.length) {
        // The records are queued two ticks ahead: the demo ends once the
        // last recorded tick has run (a paused game runs no further tick).
        const TNetSession* running = GetGameSessionState().netSession;
        if (running && running->GetCurrentTick() < g_demo.lastTick)
            return;
        StopDemoPlayback();
        return;
    }
    // The whole tick is read before anything of it is scheduled.
    struct TRecord {
        std::uint32_t offset;
        std::uint16_t player;
    };
    std::vector<TRecord> records;
    const std::uint8_t* bytes = g_demo.buffer.get();
    const std::uint32_t length = g_demo.length;
    std::uint32_t pos = g_demo.cursor;
    bool whole = false;
    std::int16_t x = 0, y = 0;
    while (length - pos >= 2) {
        const std::uint16_t player = LoadLE16(bytes + pos);
        if (player == kDemoEndOfTick) {
            if (length - pos < kDemoEndOfTickSize)
                break;
            x = static_cast<std::int16_t>(LoadLE16(bytes + pos + 2));
            y = static_cast<std::int16_t>(LoadLE16(bytes + pos + 4));
            pos += kDemoEndOfTickSize;
            whole = true;
            break;
        }
        if (player >= kCommandPlayers || length - pos - 2 < kCommandHeadSize)
            break;
        const std::uint16_t size = LoadLE16(bytes + pos + 2);
        if (size < kCommandHeadSize || size > length - pos - 2)
            break;
        records.push_back({pos + 2, player});
        pos += 2 + size;
    }
    if (!whole) {
        DebugLogPrintf("Demo damaged at byte %u: playback stopped\n", static_cast<unsigned>(pos));
        StopDemoPlayback();
        return;
    }
    // Every command of the tick is replayed, whoever's it was: one that the
    // session cannot take would make the replay part from the recorded game,
    // so the demo ends there, reported, before anything of the tick is
    // scheduled.
    TNetSession* session = GetGameSessionState().netSession;
    for (const TRecord& record : records) {
        if (!session || record.player >= session->GetSlotCount()) {
            DebugLogPrintf("Demo command of player %u at byte %u cannot be replayed: playback stopped\n",
                           static_cast<unsigned>(record.player), static_cast<unsigned>(record.offset - 2));
            StopDemoPlayback();
            return;
        }
    }
    for (const TRecord& record : records) {
        if (bytes[record.offset + 2] == kCommandQuitGame)
            continue;
        if (!session->ScheduleCommand(bytes + record.offset, session->GetCurrentTick() + ahead,
                                      record.player)) {
            DebugLogPrintf("Demo command of player %u at byte %u refused: playback stopped\n",
                           static_cast<unsigned>(record.player), static_cast<unsigned>(record.offset - 2));
            StopDemoPlayback();
            return;
        }
    }
    if (GetStartSettings().lockView)
        GetViewServices().ScrollTo(x, y);
    g_demo.cursor = pos;
    g_demo.lastTick = session->GetCurrentTick() + ahead;
}

} // namespace

void StopDemoPlayback() {
    if (!g_demo.playing)
        return;
    FreeBuffer();
    g_demo.playing = 0;
    if (GetGameSessionState().gameExists) {
        GetInterfaceServices().AddViewMessage("demo_end", "");
        PauseGame(kPauseDemoEnd, 0);
    }
}

TError ReadDemoListEntry(const char* fileName, std::string& text) {
    if (!fileName)
        return ERR_FILE_FILENOTFOUND;
    TError error = nullptr;
    std::unique_ptr<CFile> file = OpenDemoFile(fileName, &error);
    if (!file)
        return error;
    std::uint8_t header[kDemoHeaderSize];
    error = ReadAll(*file, header, sizeof header);
    if (error)
        return error;
    text = fileName;
    return nullptr;
}

// ---- Chunk 'demo' ----

int SaveDemoState(CSaveWriter& writer) {
    const TStartSettings& start = GetStartSettings();
    WriteSaveU32(writer, kDemoChunkTag);
    WriteSaveU32(writer, g_demo.recording);
    WriteSaveU32(writer, g_demo.playing);
    WriteSaveU32(writer, start.recordDemo ? 1 : 0);
    WriteSaveU32(writer, start.lockView ? 1 : 0);
    writer.WriteSaveField(g_demo.fileName, sizeof g_demo.fileName);
    const std::uint32_t length = g_demo.buffer ? g_demo.length : 0;
    WriteSaveU32(writer, length);
    WriteSaveU32(writer, g_demo.buffer ? g_demo.cursor : 0);
    if (length)
        writer.WriteSaveField(g_demo.buffer.get(), length);
    return kSaveOk;
}

int LoadDemoState(CSaveReader& reader) {
    if (ReadSaveU32(reader) != kDemoChunkTag)
        return reader.Failed() ? kLoadFailed : kLoadWrongTag;
    const std::uint32_t recording = ReadSaveU32(reader);
    const std::uint32_t playing = ReadSaveU32(reader);
    const std::uint32_t request = ReadSaveU32(reader);
    const std::uint32_t follow = ReadSaveU32(reader);
    char fileName[kDemoFileNameSize];
    reader.ReadSaveField(fileName, sizeof fileName);
    const std::uint32_t length = ReadSaveU32(reader);
    const std::uint32_t cursor = ReadSaveU32(reader);
    if (reader.Failed() || recording > 1 || playing > 1 || (recording && playing) || request > 1 ||
        follow > 1 || !std::memchr(fileName, 0, sizeof fileName))
        return kLoadFailed;
    // A recording has room behind its last record; a playback reads within
    // its file; both hold a header. Nothing else keeps a buffer.
    if (recording && (cursor < kDemoHeaderSize || cursor >= length))
        return kLoadFailed;
    if (playing && (cursor < kDemoHeaderSize || cursor > length))
        return kLoadFailed;
    if (!recording && !playing && (length != 0 || cursor != 0))
        return kLoadFailed;
    std::vector<std::uint8_t> bytes;
    try {
        while (bytes.size() < length) {
            const std::size_t piece = std::min<std::size_t>(kChunkPiece, length - bytes.size());
            const std::size_t at = bytes.size();
            bytes.resize(at + piece);
            if (!reader.ReadSaveField(bytes.data() + at, piece))
                return kLoadFailed;
        }
    } catch (const std::bad_alloc&) {
        return kLoadFailed;
    }
    std::unique_ptr<std::uint8_t[]> buffer;
    if (length) {
        buffer.reset(new (std::nothrow) std::uint8_t[length]);
        if (!buffer)
            return kLoadFailed;
        std::memcpy(buffer.get(), bytes.data(), length);
    }
    // What this process was recording is written before it is replaced.
    StopDemoRecording();
    StopDemoPlayback();
    g_demo.recording = recording;
    g_demo.playing = playing;
    std::memcpy(g_demo.fileName, fileName, sizeof fileName);
    g_demo.buffer = std::move(buffer);
    g_demo.length = length;
    g_demo.cursor = cursor;
    TStartSettings& start = GetStartSettings();
    start.recordDemo = static_cast<int>(request);
    start.lockView = static_cast<int>(follow);
    return kLoadOk;
}

void TakeDownDemoState() {
    g_demo.recording = 0;
    g_demo.playing = 0;
    FreeBuffer();
}
