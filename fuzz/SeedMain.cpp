// fuzz_seeds OUTPUT [CONTENT]: writes seed inputs for every fuzz target into
// OUTPUT/<target>/: files of the starter content (CONTENT, default the one the
// build writes) by kind, and files built with the writers the tests use (pack
// archives, "LZSS" streams and blocks, block files, a campaign, MIDI songs, a
// movie, compiled AI scripts, a saved kingdom table, unit programs, a land
// analysis and an area search, the definitions' chunks). tools/fuzz.sh runs it
// before fuzzing.
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "engine/files/BFHP.h"
#include "engine/files/HPFS.h"
#include "engine/files/Lzss.h"
#include "fuzz/FuzzDefsFiles.h"
#include "fuzz/FuzzSupport.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptSource.h"
#include "game/ai/CompiledAiScript.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/ai/AiFuzz.h"
#include "game/objects/path/PathFuzz.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/ClientSync.h"
#include "game/session/CommandPackets.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/session/SessionData.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/Versions.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "tools/ddv/DdvEncoder.h"
#include "tools/ddv/DdvSamples.h"
#include "tools/pack/PackWriter.h"
#include "tests/support/FishChunkFuzzEntry.h"
#include "tests/support/KingdomsFuzzEntry.h"
#include "tests/support/SavedGameFuzzEntry.h"
#include "tests/support/WorldSaveFuzzEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Root of the output tree. main sets it from its first argument before the first seed is written,
// and Seed puts a folder per target under it.
fs::path g_out;
// Counts the calls of Seed; main prints it at the end.
int g_written = 0;

// Writes one input as OUTPUT/target/name and makes the target's folder on first use. Opening the
// stream truncates, so a second seed with the same target and name replaces the first: names must
// differ within a target. An empty vector still gives a file, of length zero.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Reads in binary mode so that line ends and zero bytes come through unchanged. A file that cannot
// be opened gives an empty vector, not an error.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name for a seed taken from a content file: its path inside the content,
// with the folder separators replaced.
std::string SeedName(const fs::path& content, const fs::path& file) {
    // generic_string uses '/' on every platform, so one replacement covers the separators.
    // "DATA/AI/dm.ais" inside the content becomes "DATA_AI_dm.ais"; keeping the folders in the
    // name holds files of the same name in different folders apart.
    std::string name = fs::relative(file, content).generic_string();
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Files of the starter content by kind; of the many pictures, the smallest
// `limit` of each kind.
void ContentSeeds(const fs::path& content) {
    // Content files keyed by extension with its dot, in lower case, so that "A.BMP" and "a.bmp"
    // count as one kind.
    std::map<std::string, std::vector<fs::path>> byKind;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        if (entry.is_regular_file()) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            byKind[ext].push_back(entry.path());
        }
    }
    // The limit applies per row, not per extension: maps are listed three times because three
    // targets take the same files.
    const struct {
        const char* ext;
        const char* target;
        std::size_t limit;
    } kinds[] = {{".ini", "ini", 40},     {".bmp", "bmp", 20},     {".rle", "rle", 30},
                 {".wav", "wave", 10},    {".wmp", "mapfile", 10}, {".wmp", "blockfile", 10},
                 {".wmp", "gamemap", 10}, {".ais", "aiscript", 10}};
    for (const auto& kind : kinds) {
        // Indexing the map with an extension that the content lacks adds an empty list, and the
        // loop below then writes nothing.
        std::vector<fs::path> files = byKind[kind.ext];
        // Ties in size are broken by path, so the order, and with it the choice of seeds, does not
        // depend on the order in which the folders were walked.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return fs::file_size(a) != fs::file_size(b) ? fs::file_size(a) < fs::file_size(b) : a < b;
        });
        // Spread the picks over the sizes: small files first, a few large ones.
        for (std::size_t i = 0; i < files.size() && i < kind.limit; ++i) {
            // Steps through the sorted list in even strides. With 100 files and a limit of 40, i =
            // 0, 1, 2 and 39 pick files 0, 2, 5 and 97. With no more files than the limit the
            // divisor is the file count, so the index is i itself and each file is taken once. The
            // loop condition keeps an empty list away from the division.
            const fs::path& file = files[i * files.size() / std::min(files.size(), kind.limit)];
            Seed(kind.target, SeedName(content, file), ReadFile(file));
        }
    }
    // These files are looked up by fixed paths. A missing one is skipped without shifting the
    // others, because the number stored in the seed is the position in kFiles and not a running
    // count.
    for (std::size_t i = 0; i < sizeof fuzzdefs::kFiles / sizeof fuzzdefs::kFiles[0]; ++i) {
        std::string path = fuzzdefs::kFiles[i].path;
        // The table writes its paths with backslashes, while the lookup on disk here needs forward
        // slashes.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!fs::exists(content / path)) {
            continue;
        }
        Bytes bytes = ReadFile(content / path);
        // The leading byte tells the target which file of kFiles the text stands for. Reordering
        // that table changes the meaning of seeds already written, and a position past 255 would
        // not fit the byte.
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(i));
        Seed("defs", SeedName(content, content / path), bytes);
    }
    if (fs::exists(content / "DATA/layout.ini"))
        Seed("hudlayout", "layout.ini", ReadFile(content / "DATA/layout.ini"));
}

void PackSeeds() {
    // The names mix upper and lower case, nest one folder in another and include an empty member,
    // so that listing, name lookup and reading meet these cases from the start.
    std::vector<packwriter::TMember> members = {
        {"data\\units.txt", Text("footman,1,2,3\r\n")},
        {"DATA\\images.ini", Text("[IMAGES]\r\na=IMAGES\\a.rle\r\n")},
        {"maps\\a.wmp", Text("map")},
        {"maps\\sub\\b.wmp", Text("bb")},
        {"maps\\sub\\c.wmp", Text("")},
        {"sound\\x.wav", Text("RIFF")},
    };
    packwriter::Bytes archive;
    std::string error;
    if (packwriter::BuildPackArchive(members, &archive, &error)) {
        Seed("pack", "small.pak", archive);
        packwriter::Bytes stream;
        // The same archive wrapped as a stream serves two targets: the pack target unwraps it
        // before reading the directory, and the stream target reads it as plain "LZSS" data.
        if (packwriter::BuildLzssStream(archive, 64, 0xB3, &stream, &error)) {
            Seed("pack", "small-lzss.pak", stream);
            Seed("lzssfile", "pack.lzss", stream);
        }
    }
    // Enough entries for the sampled index (every hundredth entry).
    std::vector<packwriter::TMember> many;
    // Gives five folders, F0 to F4, of 50 members each, named M1000 to M1249. Starting at 1000
    // keeps the numbers four digits long, so that their order as text is also their order as
    // numbers.
    for (int i = 0; i < 250; ++i) {
        many.push_back(
            {"F" + std::to_string(i / 50) + "\\M" + std::to_string(1000 + i), Text(std::to_string(i))});
    }
    if (packwriter::BuildPackArchive(many, &archive, &error, false)) {
        Seed("pack", "sampled.pak", archive);
    }
    // One stream for each of three code types. The repeated phrase in the text gives the coder
    // matches to find.
    for (std::uint16_t type : {0xA1, 0xB5, 0xC3}) {
        packwriter::Bytes stream;
        Bytes text =
            Text("The quick brown fox jumps over the lazy dog. The quick brown fox again, and again.");
        if (packwriter::BuildLzssStream(text, 32, type, &stream, &error)) {
            char name[32];
            std::snprintf(name, sizeof name, "text-%X.lzss", type);
            Seed("lzssfile", name, stream);
        }
    }
}

// Blocks for the block coder: code type index, output room / 257, then the block.
void LzssBlockSeeds() {
    // A run of one letter, text with short repeats followed by text without, and 300 equal bytes,
    // which is the one input longer than a single unit of 257 bytes of output room.
    const Bytes inputs[] = {Text("AAAAAAAAAA"), Text("abcabcabcabcabcabcxyzxyzxyz0123456789"), Bytes(300, 7)};
    std::uint8_t index = 0;
    for (const Bytes& input : inputs) {
        // t is a position in kTypes, not a code type: 0, 7 and 14 pick its first, middle and last
        // entries. The seed stores the position, so the order of the table is part of the seed's
        // format.
        for (std::uint8_t t : {0, 7, 14}) {
            static const std::uint16_t kTypes[15] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xB1, 0xB2, 0xB3,
                                                     0xB4, 0xB5, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5};
            Bytes packed(input.size() * 2 + 8);
            // Goes in as the room in `packed` and comes back as the packed length, which is why
            // the buffer is cut to it afterwards.
            std::uint32_t size = static_cast<std::uint32_t>(packed.size());
            if (LzssCompress(input.data(), static_cast<std::uint32_t>(input.size()), packed.data(), &size,
                             kTypes[t]) != nullptr) {
                continue;
            }
            packed.resize(size);
            // Dividing and adding one gives room for more than the whole input: 10 bytes give 1
            // (257 bytes of room) and 300 bytes give 2 (514).
            packed.insert(packed.begin(), {t, static_cast<std::uint8_t>(input.size() / 257 + 1)});
            // The number rises only when a block was written, so a combination the coder refuses
            // leaves no gap in the names.
            Seed("lzssblock", "block" + std::to_string(index++), packed);
        }
    }
}

// A block file with folders and files, written through its file service.
Bytes BlockFile(const std::vector<std::pair<std::string, Bytes>>& files, DWORD blockSize) {
    // Starts as an empty file in memory that the block file grows in. The pointer is kept because
    // the finished bytes are taken from it at the end.
    CFuzzFile* file = new CFuzzFile(nullptr, 0);
    CBFHP* pool = new CBFHP;
    // A null result means success here. Only when Create fails are the pool and the file deleted
    // in this function; afterwards the service works on them.
    if (pool->Create(file, blockSize, BFHP_NOLIMIT) != nullptr) {
        delete pool;
        delete file;
        return {};
    }
    CHPFS service(pool);
    for (const auto& [path, bytes] : files) {
        // Splits at the last backslash: "DIR\b.bin" has its folder "DIR" made before the file is
        // opened. Files that share a folder ask for it again, and the result of MakeDir is not
        // looked at.
        const std::size_t slash = path.rfind('\\');
        if (slash != std::string::npos) {
            service.MakeDir("", path.substr(0, slash).c_str());
        }
        TError err = nullptr;
        CFile* member = service.Open(path.c_str(), FILEMODE_CREATE_RW_SHAREALL, &err);
        // A member that cannot be created is left out, and the rest of the block file is still
        // written.
        if (member != nullptr) {
            DWORD done = 0;
            member->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &done);
            delete member;
        }
    }
    // The flush has to come before the bytes are taken, so that what the service still holds
    // reaches the memory file. The result is formed before `service`, a local, is destroyed.
    service.Flush();
    return file->Bytes();
}

// A small map made with the map writers on a block file in memory: every
// section, a few records of each kind. Its name is the one the map targets
// open their input under.
Bytes SmallMap() {
    FuzzStartFileSystem(false);
    tagMapHandle* map = CreateMemoryMapFile("fuzz");
    // The failure shows as an empty vector, which the callers pass on as an empty map.
    if (map == nullptr) {
        return {};
    }
    map->mapSize = 16;
    map->kingdomCount = 2;
    std::strcpy(map->title, "Fuzz");
    std::strcpy(map->terrainSet, "meadow");
    const std::string text = "A small map";
    WriteDescription(map, text.data(), static_cast<DWORD>(text.size()));
    WriteKingdomInfo(map, text.data(), static_cast<DWORD>(text.size()));
    // The tile count has to agree with the map size set above: 16 x 16 = 256 words, written below
    // as 512 bytes.
    std::vector<WORD> tiles(16 * 16);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i] = static_cast<WORD>(i * 5);
    }
    WriteTiles(map, tiles.data(), static_cast<DWORD>(tiles.size() * 2));
    WriteObjExtData(map, text.data(), static_cast<DWORD>(text.size()));
    WriteForbiddenClasses(map, "units", 5);
    // OpenTmpFile gives null when it succeeds. A section's records go between this call and
    // CloseTmpFile, and a section that cannot be opened is left out of the map.
    if (OpenTmpFile(map, "startlocations", 1) == nullptr) {
        const BYTE starts[8] = {2, 0, 3, 0, 12, 0, 13, 0};
        WriteTmpFile(map, starts, sizeof starts);
        CloseTmpFile(map);
    }
    if (OpenTmpFile(map, "objects", 1) == nullptr) {
        const BYTE data[56] = {1, 2, 3};
        WriteObject(map, 0, 3, sizeof data, data);
        // The second object has no extra data: its length is 0 although a pointer is passed.
        // Together with the 56 bytes of the first it covers both shapes of an object record.
        WriteObject(map, 1, 76, 0, data);
        CloseTmpFile(map);
    }
    // Two zero-terminated texts one after the other: "cond" and "act" take 4 + 1 + 3 + 1 = 9
    // bytes, the length given to the rule below. The actions and events reuse the buffer with a
    // length of 3, which ends inside the first text.
    char bytes[16] = "cond\0act\0";
    tagActionEeventData record{};
    std::strcpy(record.name, "one");
    record.data = bytes;
    if (OpenTmpFile(map, "rules", 1) == nullptr) {
        record.kind = 1;
        record.length = 9;
        WriteRule(map, record);
        CloseTmpFile(map);
    }
    for (const char* section : {"actions", "events"}) {
        if (OpenTmpFile(map, section, 1) == nullptr) {
            // The last action kind and the first event kind, the two edges of the ranges that
            // script nodes use. The same record is written twice, so that the section holds more
            // than one.
            record.kind = section[0] == 'a' ? 27 : 1000;
            record.length = 3;
            WriteActionEvent(map, record);
            WriteActionEvent(map, record);
            CloseTmpFile(map);
        }
    }
    if (OpenTmpFile(map, "icons", 1) == nullptr) {
        tagWriteIcon icon{};
        icon.text = "Sword";
        icon.description = "A sharp one";
        WriteIcon(map, icon);
        CloseTmpFile(map);
    }
    // The header is written after the sections and then flushed, so that the raw bytes read below
    // are those of a finished map.
    WriteHeader(map);
    FlushMapFile(map);
    Bytes out;
    // The map lives in a block file in memory, and what is wanted is that container, not a section
    // in it. The way there is the mount's file service, its pool and the pool's file. This has to
    // happen before CloseMapFile, while the mount is still there. Without a service the result
    // stays empty.
    if (auto* service = static_cast<CHPFS*>(GetPackFileService(map->mountId))) {
        CFile* file = service->GetPool()->GetFile();
        out.resize(file->GetSize());
        DWORD done = 0;
        file->ReadAt(out.data(), 0, static_cast<DWORD>(out.size()), &done);
        // Cuts the buffer to what was read, so that a short read does not leave a tail of zeros in
        // the seed.
        out.resize(done);
    }
    CloseMapFile(map);
    return out;
}

void BlockFileSeeds() {
    // 3000 bytes need at least 6 blocks of 512 or 188 blocks of 16, so the two block files below
    // hold a short and a long chain for the same content.
    Bytes big(3000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 13);
    }
    Seed("blockfile", "small.blk", BlockFile({{"a.txt", Text("hello")}, {"DIR\\b.bin", big}}, 512));
    Seed("blockfile", "deep.blk", BlockFile({{"x", big}, {"y", Text("y")}, {"SUB\\z", big}}, 16));
    // Built once and used four times: alone as a map, alone as a block file, and as the member
    // MAPS\fuzz.wmp of the two campaigns.
    const Bytes map = SmallMap();
    Seed("mapfile", "small.wmp", map);
    Seed("blockfile", "small-map.wmp", map);
    // A campaign: the map index, the description and a small map.
    Seed("campaign", "one-map.wcm",
         BlockFile({{"MAPS\\maps.ini", Text("[MAPS]\r\nfuzz=\r\n")},
                    {"MAPS\\campaign description.ini", Text("[CAMPAIGN]\r\nname=Fuzz\r\n")},
                    {"MAPS\\fuzz.wmp", map}},
                   512));
    // The same campaign as the campaign editor opens it.
    Seed("campaigneditor", "one-map.wcm",
         BlockFile({{"MAPS\\maps.ini", Text("[MAPS]\r\nfuzz=\r\n")},
                    {"MAPS\\campaign description.ini", Text("[CAMPAIGN]\r\nname=Fuzz\r\n")},
                    {"MAPS\\fuzz.wmp", map}},
                   512));
}

// A Standard MIDI File of the given tracks (track bytes without their head).
Bytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes v = Text("MThd");
    // Appends a 32-bit number with its highest byte first, the byte order of Standard MIDI Files;
    // the 16-bit fields below are split in the same order by hand.
    auto big32 = [&v](std::uint32_t x) {
        v.insert(v.end(), {static_cast<std::uint8_t>(x >> 24), static_cast<std::uint8_t>(x >> 16),
                           static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(x)});
    };
    // The length of the header data: three 16-bit fields, the format, the number of tracks and the
    // division.
    big32(6);
    v.insert(v.end(),
             {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
              static_cast<std::uint8_t>(tracks.size() >> 8), static_cast<std::uint8_t>(tracks.size()),
              static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
    for (const Bytes& t : tracks) {
        v.insert(v.end(), {'M', 'T', 'r', 'k'});
        // The length counts the track's events without the 8 bytes of "MTrk" and the length
        // itself.
        big32(static_cast<std::uint32_t>(t.size()));
        v.insert(v.end(), t.begin(), t.end());
    }
    return v;
}

void MidiSeeds() {
    const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF,
                         0x51, 0x03, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes notes = {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xC0, 0x05, 0x10, 0x3E,
                         0x50, 0x20, 0xB0, 0x07, 0x64, 0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x30, 0xE0,
                         0x00, 0x40, 0x00, 0xFF, 0x01, 0x03, 'a',  'b',  'c',  0x00, 0xFF, 0x2F, 0x00};
    // Format 0 holds exactly one track. The format 1 file below puts the tempo track first and
    // uses the note track twice, so that several tracks have to be merged by time.
    Seed("midi", "format0.mid", Smf(0, 96, {notes}));
    Seed("midi", "format1.mid", Smf(1, 480, {tempo, notes, notes}));
}

void MovieSeeds() {
    // The two movies differ in each setting that depends on the variant: the first is 16 wide with
    // plain 8-bit mono sound, the second 32 wide, more coarsely quantised, with companded 16-bit
    // stereo sound.
    for (int variant = 0; variant < 2; ++variant) {
        DdvEncoderSettings s;
        s.width = variant == 0 ? 16 : 32;
        s.height = 16;
        // Smaller than the five frames encoded below, so that the movie runs past one key
        // interval.
        s.keyInterval = 3;
        s.quantScale = variant == 0 ? 1 : 8;
        s.hasAudio = true;
        s.channels = variant == 0 ? 1 : 2;
        s.bitsPerSample = variant == 0 ? 8 : 16;
        s.sampleRate = 11025;
        s.preloadCount = 1;
        s.companded = variant == 1;
        CDdvEncoder encoder(s);
        const int frames = 5;
        // Enough sound for the five frames. The vector counts single values over the channels, so
        // AddSamples is given the size divided by the channel count: 2000 stereo values are 1000
        // samples.
        const auto sound = MakeDdvTestSound(s.sampleRate, s.channels, s.bitsPerSample,
                                            static_cast<std::size_t>(frames) * encoder.SamplesPerPart());
        encoder.AddSamples(sound.data(), sound.size() / static_cast<std::size_t>(s.channels));
        for (int i = 0; i < frames; ++i) {
            const DdvPicture picture = MakeDdvTestPicture(s.width, s.height, i);
            encoder.AddFrame(&picture);
        }
        Seed("movie", "movie" + std::to_string(variant) + ".ddv", encoder.Finish());
    }
}

// Scripts of the content's AI folder, served by name to the compiler.
class CFolderScripts : public CAiScriptSource {
public:
    explicit CFolderScripts(fs::path folder) : m_folder(std::move(folder)) {}
    // Follows the compiler's contract of null for success and an error otherwise. Folders in the
    // path are dropped and only the file name is looked up, so scripts with the same name in
    // different folders cannot be told apart here.
    TError ReadFile(const char* path, CAiArray<char>* text) override {
        std::string name = path;
        const std::size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) {
            name = name.substr(slash + 1);
        }
        if (!fs::exists(m_folder / name)) {
            return ERR_FILE_FILENOTFOUND;
        }
        // The leading :: is needed: inside the class the plain name finds this method and hides
        // the function that reads a whole file.
        const Bytes bytes = ::ReadFile(m_folder / name);
        text->Free();
        if (!text->Resize(static_cast<DWORD>(bytes.size()))) {
            return ERR_ALLOCFAIL;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for a
        // length of zero.
        if (!bytes.empty()) {
            std::memcpy(text->Data(), bytes.data(), bytes.size());
        }
        return nullptr;
    }

private:
    fs::path m_folder;
};

void AiSeeds(const fs::path& content) {
    ResetClassNames();
    CDebugLogCapture log;
    CFolderScripts scripts(content / "DATA" / "AI");
    // The source is a global setting that points at a local object, so it is set back to null
    // after the loop, before `scripts` goes out of scope.
    SetAiScriptSource(&scripts);
    for (const char* name : {"dm.ais", "random.ais"}) {
        try {
            BYTE* container = nullptr;
            DWORD length = 0;
            // On success the container belongs to this function and is freed after its last use
            // below. It yields the compiled form itself, the saved form of the rule set loaded
            // from it and, for random.ais, a player that holds the script.
            if (CompileAiScript(name, &container, &length) == nullptr && container != nullptr) {
                Seed("airuleset", std::string(name) + ".container", Bytes(container, container + length));
                AiRuleSet rules;
                if (LoadCompiledAiScript(&rules, container, length) == nullptr) {
                    TAiSaveBuffer saved;
                    if (rules.Save(&saved) == nullptr) {
                        Seed("airuleset", std::string(name) + ".saved",
                             Bytes(saved.data, saved.data + saved.size));
                    }
                    FreeMemory(saved.data);
                }
                if (std::string(name) == "random.ais")
                    Seed("aiplayer", "player-with-script.bin", MakeAiPlayerFuzzSeed(container, length));
                FreeMemory(container);
            }
        } catch (const CFatalError& e) {
            // A fatal error in one script is reported and the loop goes on with the next, so the
            // other seeds are still written.
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", name, e.what());
        }
    }
    SetAiScriptSource(nullptr);
    // A script with an include: the text after the zero byte is every included file.
    Bytes withInclude = Text("INCLUDE \"more.ais\"\nRULE a\n    HAVE 2 peons\nEND\n");
    withInclude.push_back(0);
    const Bytes more = Text("RULE b\n    WHEN a\n    HAVE barrack\nEND\n");
    withInclude.insert(withInclude.end(), more.begin(), more.end());
    Seed("aiscript", "include.ais", withInclude);
}

// Program chunks as a saved game holds them, after the option byte (1: the
// load remaps ids).
void ProgramSeeds() {
    const TShortPoint patrol[] = {{10, 10}, {12, 14}, {18, 10}};
    struct TSeed {
        const char* name;
        TProgram* program;
    };
    // The builders hand over programs that this function owns; the loop frees each one after it
    // has been saved.
    const TSeed seeds[] = {
        {"chop.bin", MakeChopProgram(7, 9)},
        {"delay.bin", MakeDelayProgram(2000)},
        {"transport.bin", MakeTransportProgram(10, 12)},
        {"patrol.bin", MakePatrolProgram(5, 5, 3, patrol)},
        {"gather.bin", MakeGatherResourceItemsProgram(3, 4)},
    };
    for (const TSeed& seed : seeds) {
        CByteSaveWriter writer;
        // Pushed into the buffer before the program is saved, so that the block starts at byte 1,
        // where the program target starts its reader.
        writer.out.push_back(0); // the option byte: the load does not remap
        SaveProgram(seed.program, writer);
        Seed("program", seed.name, writer.out);
        // FreeObjectProgram takes the address of the pointer, and the table is const, so a copy is
        // passed.
        TProgram* program = seed.program;
        FreeObjectProgram(&program);
    }
}

// The AI manager's areas of a small map.
void AiAreasSeeds() {
    Seed("aiareas", "areas.bin", MakeAiAreasFuzzSeed());
    // The same target also gets a player with a compiled script from AiSeeds; this one has none.
    Seed("aiplayer", "player.bin", MakeAiPlayerFuzzSeed(nullptr, 0));
}

// The saved land analysis of a small map and an area search stopped
// half-way.
void PathSeeds() {
    // Relies on the order of the result: the land analysis first, the stopped search second. A
    // third entry would be written over search.bin.
    const std::vector<Bytes> seeds = MakePathFuzzSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i)
        Seed("land", i == 0 ? "land.bin" : "search.bin", seeds[i]);
}

// The object hash's chunk 'find' (selector byte 0) and an ObjList's save form
// (selector byte 1), each with entries that share a bucket, a synchronised
// handle at the top of its range and a dead or pointer node.
void ObjectHashSeeds() {
    Bytes find;
    ByteWriter out(find);
    // The target tests the lowest bit of this byte: 0 leads to the hash chunk, 1 to the list form
    // below.
    out.U8(0);
    out.U32(0x66696E64);
    // Three words per entry, the handle last. The final entry has handle 0, which the target does
    // not count: of the five entries written it expects four in the table. After the selector the
    // chunk has 8 + 5 * 6 = 38 bytes.
    const std::uint16_t entries[][3] = {{1, 0, 5}, {0, 1, 6}, {8, 0, 7}, {255, 255, 64535}, {2, 2, 0}};
    out.U32(static_cast<std::uint32_t>(std::size(entries)));
    for (const auto& e : entries) {
        out.U16(e[0]);
        out.U16(e[1]);
        out.U16(e[2]);
    }
    Seed("objecthash", "find.bin", find);
    Bytes list;
    ByteWriter listOut(list);
    listOut.U8(1);
    listOut.U32(0xFFFFFFFF);
    // The node count, which the target compares with the nodes it walks. Three nodes of 6 bytes
    // after the 8 bytes of head make 26, the size the list has to save back to.
    listOut.U32(3);
    const std::uint32_t nodes[][2] = {{12, 0}, {0, 5}, {44, 0}};
    for (const auto& n : nodes) {
        listOut.U16(static_cast<std::uint16_t>(n[0]));
        listOut.U32(n[1]);
    }
    Seed("objecthash", "objlist.bin", list);
}

// The definitions' chunks: the built-in class table (selector 0), and small
// 'objd' chunks without their order section (selector 2, which the target
// fills in from the starter's orders): starter classes with counters and
// marks, a free record, a required list, and menus whose entries name
// starter orders.
void DefinitionSaveSeeds() {
    ResetClassNames();
    CByteSaveWriter classes;
    SaveClasses(classes);
    // The selector byte comes first; the saved class table follows it unchanged.
    Bytes classSeed = {0};
    classSeed.insert(classSeed.end(), classes.out.begin(), classes.out.end());
    Seed("definitionsave", "classes.bin", classSeed);

    // Builds a chunk for the given class names. An empty name makes a free record, and `fill` is
    // put around the names to test how blanks at their ends are kept.
    const auto objd = [](const std::vector<std::string>& names, const std::string& fill) {
        Bytes bytes;
        ByteWriter out(bytes);
        out.U8(2);
        // Holds the place of a number that is not known until the class records are written. It
        // stands at bytes 1 to 4, after the selector.
        out.U32(0); // where the order section goes, set below
        const auto text = [&out](const std::string& t) {
            out.Raw(t.data(), t.size());
            out.U8(0);
        };
        out.U32(MakeChunkTag("objd"));
        out.U16(static_cast<std::uint16_t>(names.size()));
        out.U32(115);
        for (const std::string& name : names) {
            // Each name gets twelve records in a row, told apart by the created counter, which
            // runs from 0 to 11.
            for (int b = 0; b < 12; ++b) {
                text(name.empty() ? name : fill + name + fill);
                // The fields start as zeros, so a value not set below reads as 0 or as no mark.
                Bytes fields(kSavedDefFieldsSize, 0);
                fields[0] = 1;                                               // unit
                StoreLE32(fields.data() + 5, static_cast<std::uint32_t>(b)); // created
                // Three groups of 58 bytes from byte 25 on: they start at 25, 83 and 141. The last
                // mark of the first group is at byte 82, directly before the second, and the
                // highest byte written is 198, so the record has to hold at least 199 bytes.
                for (int r = 0; r < 3; ++r) {
                    fields[25 + 58 * r] = 5;      // fog range
                    fields[25 + 58 * r + 55] = 1; // forbidden, twice
                    fields[25 + 58 * r + 56] = 1;
                    fields[25 + 58 * r + 57] = 1; // available
                }
                out.Raw(fields.data(), fields.size());
            }
        }
        // The lists form a second pass after the records of all names, in the same order of name,
        // twelve copies and three groups; they are not mixed in with the records.
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (int b = 0; b < 12; ++b) {
                for (int r = 0; r < 3; ++r) {
                    out.U32(0); // no depend list
                    // Only the first class has a required list, in the first group of each copy.
                    // It has two names: the last class of this chunk, and one that no class here
                    // has, so that the loader meets a name it can find and one it cannot.
                    if (i == 0 && r == 0) {
                        out.U32(1);
                        out.U32(2);
                        text(names.back());
                        text("no_such_class");
                    } else {
                        out.U32(0);
                    }
                }
            }
        }
        // Has to run here, between the lists and the menus, because the current end is where the
        // order section belongs. The 5 taken off are the selector and this number itself, so the
        // position counts from the chunk's first byte.
        StoreLE32(bytes.data() + 1, static_cast<std::uint32_t>(bytes.size() - 5));
        // Three menus with one, two and no entries. Each count has to agree with the entries
        // written after it, since nothing else marks where a menu ends.
        out.U16(3);
        text(fill + "menu_stop");
        out.U16(1);
        out.U8(0);
        text("stop");
        text("s");
        text("e_peon_build");
        out.U16(2);
        out.U8(0);
        text("build_farm" + fill);
        text("f");
        out.U8(0);
        text("build_barrack");
        text("d");
        text("empty_menu");
        out.U16(0);
        return bytes;
    };
    // The empty name in the middle puts a free record between two used ones.
    Seed("definitionsave", "objd-small.bin", objd({"peon", "", "castle"}, ""));
    Seed("definitionsave", "objd-fill-names.bin", objd({"footman", "barrack"}, " \t"));
}

// A record of the command target: u8 head (the player, bit 3 a session
// message, bit 4 a command for a tick), u16 length, the bytes.
void AppendRecord(Bytes& out, std::uint8_t head, const Bytes& bytes) {
    // The length is kept in two bytes, low byte first, so a record may hold at most 65535 bytes.
    // Records follow one another without a separator, and the length is what finds the next one.
    out.push_back(head);
    out.push_back(static_cast<std::uint8_t>(bytes.size()));
    out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes SessionMessage(std::uint8_t kind, const Bytes& data) {
    // A head of six bytes with the kind at byte 4. The first two bytes are set at the end to the
    // whole length, head included: kind 13 with 7 bytes of data gives 13, and a message without
    // data gives 6.
    Bytes m = {0, 0, 0xFF, 0xFF, kind, 0};
    m.insert(m.end(), data.begin(), data.end());
    m[0] = static_cast<std::uint8_t>(m.size());
    m[1] = static_cast<std::uint8_t>(m.size() >> 8);
    return m;
}

// Commands of every code as players send them over the target's world (its
// objects have the handles 1 to 6), and the session messages.
void CommandSeeds() {
    tagObjCreateData record{};
    CreateObjData(record, 25, 25, 45, 1, 1, 0);
    // The record goes into the packet as its bytes lie in memory, so the seed depends on the
    // layout of tagObjCreateData.
    const auto* recordBytes = reinterpret_cast<const std::uint8_t*>(&record);
    Bytes orders;
    AppendRecord(orders, 0, BuildExecOrderMultiPacket({1, 2}, 1, 0, {0x00100010, 0x80000003u}));
    AppendRecord(orders, 0, BuildDefaultActionPacket({1, 2}, 300, 300, 0, 1));
    AppendRecord(orders, 0, BuildCreateObjectPacket({1}, 45, recordBytes, sizeof record));
    AppendRecord(orders, 1, BuildExecOrderPacket(3, 3, 0, {0}));
    AppendRecord(orders, 0, BuildEmergeObjectPacket(4, 5, 1));
    AppendRecord(orders, 0,
                 BuildPlaceWallSegmentsPacket({1}, 1, {{15, 15, 16, 1}, {16, 15, kWallShapeSkip, 0}}));
    AppendRecord(orders, 0, BuildSendMoneyPacket(0, 1, 400, 0));
    AppendRecord(orders, 1, BuildSetAllyPacket(2, 1, 0x40000000));
    AppendRecord(orders, 0, BuildReverseOrderPacket(4, 2));
    AppendRecord(orders, 2, BuildAiCommandPacket(3, "eco"));
    AppendRecord(orders, 1, BuildResignPacket(2));
    Seed("commandpacket", "orders.bin", orders);

    Bytes ticks;
    // Bit 4 makes these commands for a tick. The bits above it carry a further number beside the
    // player in the low bits: 16 | (1 << 5) | 2 is 50, player 2 with a 1 in the upper part.
    AppendRecord(ticks, 0x80 | 16, BuildAdjustTickPacket(2000));
    AppendRecord(ticks, 16 | 1, BuildAdjustTickPacket(300));
    AppendRecord(ticks, 16 | (1 << 5) | 1, BuildSynchronizePacket(0x00120034, 600));
    AppendRecord(ticks, 16 | (1 << 5) | 2, BuildSynchronizePacket(0x00130034, 200));
    AppendRecord(ticks, 16 | (1 << 5), BuildSynchronizePacket(0x00120035, 100));
    AppendRecord(ticks, 16 | (2 << 5) | 1, BuildQuitGamePacket(0));
    AppendRecord(ticks, 16 | (2 << 5), BuildCheatPacket({1}, 4, 1, "x"));
    AppendRecord(ticks, 16, BuildGameSpeedPacket(15));
    AppendRecord(ticks, 16, BuildEmptyPacket(kCommandScreenDump));
    Seed("commandpacket", "ticks.bin", ticks);

    Bytes messages;
    // The head 8 | 1 is 9: bit 3 for a session message, sent by player 1.
    AppendRecord(messages, 8 | 1, SessionMessage(13, {2, 0, 2, 0, 'h', 'i', 0}));
    AppendRecord(messages, 8 | 2, SessionMessage(11, {7, 0, 0, 0, 2, 0}));
    AppendRecord(messages, 8 | 1, SessionMessage(12, {}));
    AppendRecord(messages, 8 | 1, SessionMessage(18, {2, 0, 'w', 0}));
    AppendRecord(messages, 8 | 1, SessionMessage(16, {0, 0, 4, 0, 'a', 'b', 'c', 'd'}));
    AppendRecord(messages, 8 | 1, SessionMessage(16, {0, 0, 0, 0}));
    AppendRecord(messages, 8 | 1, SessionMessage(15, {0, 0, 9, 0}));
    AppendRecord(messages, 8 | 2, SessionMessage(19, {}));
    AppendRecord(messages, 8 | 2, SessionMessage(17, {2, 0}));
    Seed("commandpacket", "messages.bin", messages);
}

// Command lines as a player types them, and a player setup table as a demo
// header holds it.
void SessionSeeds() {
    Seed("commandline", "map.txt", Text("-nofog \"maps\\My Map.wmp\" -noautosave"));
    Seed("inputscript", "script.txt", Text("wait-game\nclick 100 100\nclick 200 200 right\nkey f1\nquit\n"));
    Seed("commandline", "demo.txt", Text("-demo demos\\quor.wdm -lockview -record x.wdm -multiinst"));
    Seed("commandline", "save.txt", Text("save\\slot1.wsv -dumpvideo -dumpaudio -nonetversioncheck"));
    Bytes table(kPlayerSetupTableSize);
    // Fills the whole table, with slots 1 to 4 in use. Odd slots are computers and even ones
    // persons, slot 3 alone is defeated, and the civilisation runs through 1 to 3: slots 1, 2, 3
    // and 4 get 2, 3, 1 and 2.
    for (int n = 0; n < kPlayerSetupCount; ++n) {
        tagPlayerSetup p;
        p.inUse = n >= 1 && n <= 4;
        p.playerNumber = std::uint8_t(n);
        p.colour = std::uint8_t(n + 1);
        p.civilisation = std::uint8_t(n % 3 + 1);
        p.team = kTeamNone;
        p.controller = n % 2 ? kControllerComputer : kControllerPerson;
        std::snprintf(p.name, sizeof p.name, "Player %d", n);
        p.defeated = n == 3;
        // Stores the record at its place by number: with records of 106 bytes, slot 3 starts at
        // byte 318.
        StorePlayerSetup(p, table.data() + std::size_t(n) * kPlayerSetupRecordSize);
    }
    Seed("playersetup", "table.bin", table);
    // Start-sync messages: a map check, a script check and an answer.
    TSyncMapCheck map;
    map.prepared = 1;
    std::snprintf(map.terrainSet, sizeof map.terrainSet, "greenland");
    std::snprintf(map.mapName, sizeof map.mapName, "Two Camps");
    map.revision = 7;
    // The encoders fill buffers of fixed size, so the whole array is the message and its sizeof is
    // the length of the seed.
    BYTE mapBytes[kSyncMapCheckSize];
    EncodeSyncMapCheck(map, mapBytes);
    Seed("syncmessage", "mapcheck.bin", Bytes(mapBytes, mapBytes + sizeof mapBytes));
    TSyncScriptCheck script;
    script.checksum = 0x1234;
    script.slot = 3;
    std::snprintf(script.scriptName, sizeof script.scriptName, "war.ais");
    BYTE scriptBytes[kSyncScriptCheckSize];
    EncodeSyncScriptCheck(script, scriptBytes);
    Seed("syncmessage", "scriptcheck.bin", Bytes(scriptBytes, scriptBytes + sizeof scriptBytes));
    TSyncAnswer answer;
    answer.head.sender = 2;
    answer.result = kSyncBadScript;
    answer.slot = kSyncMapSlot;
    BYTE answerBytes[kSyncAnswerSize];
    EncodeSyncAnswer(answer, answerBytes);
    Seed("syncmessage", "answer.bin", Bytes(answerBytes, answerBytes + sizeof answerBytes));
    // A script node: the kind word of an order action, then its tail (a
    // listed object set of two handles, an object area, the attack order).
    Seed("scriptnode", "order.bin",
         Bytes{18, 0, 0, 0, 0xFE, 0xFF, 3,  0, 1, 0, 2,  0, 5, 0, 6, 0, '2', 0, 1, 1, 0,
               0,  0, 2, 0, 0,    0,    30, 0, 0, 0, 40, 0, 0, 0, 7, 0, '3', 0, 2, 0});
    // A conversation record: a start phrase with a condition, an action and
    // two follow-ups, and the two phrases it leads to.
    Bytes conv = Text("Greeting");
    conv.push_back(0);
    const auto phrase = [&conv](std::uint16_t id, std::uint16_t speaker, std::uint8_t start,
                                const char* condition, const char* action, const char* text2,
                                std::vector<std::uint16_t> followUps) {
        ByteWriter w(conv);
        w.U16(id);
        w.U16(speaker);
        w.U8(start);
        // Six texts in a fixed order, each with its zero. An empty text still takes its one zero
        // byte, which keeps the ones after it in place.
        for (const char* text : {"Hail", condition, action, "", text2, "Who goes there?"})
            conv.insert(conv.end(), text, text + std::strlen(text) + 1);
        w.U16(std::uint16_t(followUps.size()));
        for (std::uint16_t f : followUps)
            w.U16(f);
    };
    // The number of phrases, which has to match the calls that follow.
    ByteWriter(conv).U16(3);
    // Phrase 1 leads to 2 and 3, phrase 2 leads back to 1, which makes a loop, and phrase 3 ends
    // the talk. If met was 0, the action of phrase 1 makes it 1: the condition "met" of phrase 2
    // is then 1 and "met - 1" of phrase 3 is 0.
    phrase(1, 1, 1, "", "met = met + 1", "", {2, 3});
    phrase(2, 2, 0, "met", "", "bell", {1});
    phrase(3, 2, 0, "met - 1", "", "", {});
    Seed("conv", "greeting.bin", conv);
    // main does not call CommandSeeds itself; the command target gets its seeds from here.
    CommandSeeds();
}

} // namespace

// The session's chunk 'data' over a map of 8 x 8 cells, with a quest and
// kept records.
std::vector<std::uint8_t> MakeSessionDataSeed() {
    // Stays empty unless the world can be set up and the chunk is saved, so an empty result stands
    // for failure.
    std::vector<std::uint8_t> bytes;
    if (CreateGameMap(8) != 0 || InitSightMap(8) != 0)
        return bytes;
    InitGameSessionState();
    // A reference to the one session state of the process, which the save below reads; the fields
    // set here end up in the chunk.
    TGameSessionState& s = GetGameSessionState();
    std::snprintf(s.mapFileName, sizeof s.mapFileName, "MAPS\\Fjord.wmp");
    OnNewQuest(7, "Hold the bridge", "Until the snow melts.");
    s.cellRecordSize = 1;
    // One record of one byte for each of the 8 x 8 cells. The map size, the record size above and
    // this 64 have to change together.
    s.cellRecords.assign(64, 3);
    s.tableRecords.assign(kSessionTableRecordSize, 0x27);
    CByteSaveWriter writer;
    if (SaveSessionData(writer) == kSaveOk)
        bytes = writer.out;
    // The bytes are already copied, so the global state can go. The state is initialised again for
    // the seeds that follow, and the sight map goes before the game map, the reverse of how they
    // were made.
    TakeDownSessionData();
    InitGameSessionState();
    DoneSightMap();
    DestroyGameMap();
    return bytes;
}

// A demo of three ticks on a prepared or a generated map: commands of two
// players (one of them a Quit Game) and the ends of the ticks.
std::vector<std::uint8_t> MakeDemoSeed(bool randomMap) {
    tagDemoHeader header;
    // Taken from the program, so that the demo has the version that the present reader expects.
    header.version = GetDemoVersion();
    header.flags = randomMap ? kDemoFlagRandomMap : kDemoFlagNoFog;
    header.playerCount = 2;
    header.localPlayer = 1;
    header.tickLength = 100;
    std::snprintf(header.mapFile, sizeof header.mapFile, "MAPS\\Fjord.wmp");
    std::snprintf(header.terrainSet, sizeof header.terrainSet, "summer");
    std::snprintf(header.defaultName, sizeof header.defaultName, "Default");
    std::vector<std::uint8_t> bytes(kDemoHeaderSize);
    StoreDemoHeader(header, bytes.data());
    // Appends 16 bits with the low byte first. The helpers below write through it, so the stream
    // after the header has one byte order.
    auto word = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Writes the player and then the packet as it was built. No length is added here, so a reader
    // has to find the packet's end from the packet itself.
    auto command = [&](std::uint16_t player, const std::vector<std::uint8_t>& packet) {
        word(player);
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    };
    auto endOfTick = [&](std::uint16_t x, std::uint16_t y) {
        // The marker stands where a command has its player number, so its value must not be one
        // that a player can have.
        word(kDemoEndOfTick);
        word(x);
        word(y);
    };
    // The first tick has no commands. MakeDemoChunkSeed relies on this end of tick coming directly
    // after the header.
    endOfTick(0, 0);
    command(0, BuildGameSpeedPacket(15));
    command(1, BuildQuitGamePacket(1));
    endOfTick(32, 64);
    command(1, BuildExecOrderPacket(7, 3, 0, {1, 2}));
    endOfTick(64, 96);
    return bytes;
}

// Chunk 'demo' of a game saved while the demo above was played.
std::vector<std::uint8_t> MakeDemoChunkSeed() {
    const std::vector<std::uint8_t> demo = MakeDemoSeed(false);
    CByteSaveWriter writer;
    WriteSaveU32(writer, MakeChunkTag("demo"));
    for (std::uint32_t flag : {0u, 1u, 0u, 1u})
        WriteSaveU32(writer, flag);
    // The name is a field of fixed size. The initialiser sets the rest of the array to zero, so
    // the seed is the same on each run.
    char name[kDemoFileNameSize] = "demos\\quor.wdm";
    writer.WriteSaveField(name, sizeof name);
    WriteSaveU32(writer, static_cast<std::uint32_t>(demo.size()));
    // The position reached in the demo: after the header and the first end of tick, so the
    // commands of the second tick come next. It lies on a record boundary.
    WriteSaveU32(writer, static_cast<std::uint32_t>(kDemoHeaderSize + kDemoEndOfTickSize));
    writer.WriteSaveField(demo.data(), demo.size());
    return writer.out;
}

// Chunk 'peon' of a saved game: no capture flag, the third attack picture.
std::vector<std::uint8_t> MakePeonChunkSeed() {
    CByteSaveWriter writer;
    WriteSaveU32(writer, MakeChunkTag("peon"));
    WriteSaveU32(writer, 0);
    const char name[] = "a_peon_attack3";
    // Here the name has no fixed size: sizeof covers the 14 letters and the zero, 15 bytes, and
    // the zero marks its end.
    writer.WriteSaveField(name, sizeof name);
    return writer.out;
}

// Random-map settings as the randommap target reads them (the record's
// fields in order, little-endian): every size, with two to eight players and
// the options on and off.
void RandomMapSeeds() {
    const WORD sizes[] = {64, 96, 128, 192, 256, 384, 512};
    int index = 0;
    for (const WORD size : sizes) {
        // The seven sizes get 2 to 8 players in turn: 64 gets 2 and 512 gets 8.
        const BYTE players = static_cast<BYTE>(2 + index % 7);
        const bool options = index % 2 == 0;
        // 54 bytes: 29 before the tables of the players, three tables of 8 and a last byte. The
        // sum follows the order in which the random-map target reads its fields, and both have to
        // change together.
        Bytes record(2 + 1 + 4 + 15 + 2 + 4 + 1 + 3 * 8 + 1, 0);
        StoreLE16(record.data(), size);
        record[2] = players;
        StoreLE32(record.data() + 3, static_cast<std::uint32_t>(4711 + index));
        record[7] = static_cast<BYTE>(index % 6); // style
        // The 15 option bytes are at 7 to 21. Byte 7 holds the style set above, so the loop starts
        // at 1 and writes 8 to 21.
        for (int option = 1; option < 15; ++option)
            record[7 + static_cast<std::size_t>(option)] = options ? 1 : 0;
        // The first byte after the single fields, 29. The race table is at 29 to 36, the order
        // table at 37 to 44 and the number table at 45 to 52.
        const std::size_t races = 2 + 1 + 4 + 15 + 2 + 4 + 1;
        for (int slot = 0; slot < 8; ++slot) {
            record[races + static_cast<std::size_t>(slot)] = static_cast<BYTE>(1 + slot % 3);
            // Skips the order table, which stays zero, and numbers the players 1 to 8.
            record[races + 16 + static_cast<std::size_t>(slot)] = static_cast<BYTE>(slot + 1);
        }
        // Byte 53, which the target reads last, as the gateways setting.
        record.back() = 1;
        Seed("randommap", "size" + std::to_string(size) + ".bin", record);
        ++index;
    }
}

// Checks its arguments, then writes the seeds target by target. It returns 2 for a missing
// argument, 1 when the content folder has no DATA folder, and 0 at the end.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT [CONTENT]\n");
        return 2;
    }
    g_out = argv[1];
    const fs::path content = argc > 2 ? fs::path(argv[2]) : fs::path(FuzzContentDir());
    if (!fs::is_directory(content / "DATA")) {
        std::fprintf(stderr, "fuzz_seeds: no starter content at %s\n", content.string().c_str());
        return 1;
    }
    ContentSeeds(content);
    PackSeeds();
    LzssBlockSeeds();
    BlockFileSeeds();
    MidiSeeds();
    MovieSeeds();
    AiSeeds(content);
    ProgramSeeds();
    PathSeeds();
    AiAreasSeeds();
    ObjectHashSeeds();
    SessionSeeds();
    DefinitionSaveSeeds();
    RandomMapSeeds();
    Seed("kingdoms", "two-kingdoms.sav", MakeKingdomsChunkSeed());
    Seed("worldsave", "three-objects.sav", MakeWorldSaveSeed());
    Seed("worldsave", "hooked-units.sav", MakeHookedUnitsSaveSeed());
    Seed("worldsave", "missiles.sav", MakeMissileSaveSeed());
    FuzzStartFileSystem(false);
    Seed("sessiondata", "small-map.dat", MakeSessionDataSeed());
    Seed("demo", "three-ticks.wdm", MakeDemoSeed(false));
    Seed("demo", "random-map.wdm", MakeDemoSeed(true));
    Seed("demochunk", "playing.dat", MakeDemoChunkSeed());
    Seed("peonchunk", "attack-picture.dat", MakePeonChunkSeed());
    Seed("fishchunk", "two-grounds.sav", MakeFishChunkSeed());
    Seed("savedgame", "three-objects.wsv", MakeSavedGameSeed());
    // The spells' part of a saved game, added to the stored corpus game.
    const fs::path save = fs::path(FuzzProgramDir()) / "SAVE";
    // The saved-game builders below take their base by the name SAVE\base.wsv, so the file has to
    // be in place before the first of them runs.
    fs::create_directories(save);
    std::error_code copied;
    // The corpus is found beside this source file through the path it was compiled under, so the
    // source tree has to be where it was at build time. A base left by an earlier run is replaced.
    // Because an error code is passed, a failed copy does not throw.
    fs::copy_file(fs::path(__FILE__).parent_path() / "corpus" / "savedgame" / "three-objects.wsv",
                  save / "base.wsv", fs::copy_options::overwrite_existing, copied);
    Seed("savedgame", "fire-rain-and-spell-classes.wsv", MakeSpellSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "weather-rain-and-mask.wsv", MakeWeatherSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "items-on-the-map.wsv", MakeItemsSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "objects-in-the-item-list.wsv", MakeListedObjectsSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "towers-on-the-map.wsv", MakeTowersSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "whirlpool-and-crusade-anchor.wsv", MakeSpellObjectsSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "tavern-and-market.wsv", MakeTradeSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "building-classes.wsv", MakeBuildingClassesSavedGameSeed("SAVE\\base.wsv"));
    Seed("savedgame", "fishing-grounds.wsv", MakeFishSavedGameSeed("SAVE\\base.wsv"));
    std::printf("fuzz_seeds: %d seeds in %s\n", g_written, g_out.string().c_str());
    return 0;
}
