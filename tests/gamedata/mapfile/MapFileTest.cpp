/*
 * Saves maps through the section writers and reads them back from files on disk, from a memory map
 * and from loose section files. WriteEverything and CheckEverything form a pair over one
 * TMapFixture, so a value changed in one needs the same change in the other. A section is opened,
 * written or read, and closed, and the header follows the sections because it stores their counts
 * and sizes. The corrupt and truncated cases run ReadersThatFail instead, which counts the readers
 * that report an error.
 */
#include "gamedata/mapfile/MapFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the round trip writes into every section.
struct TMapFixture {
    std::string description = "A small map for testing";
    std::string kingdoms = std::string(300, 'k') + "end";
    std::string diplomacy = std::string(256, '\x10');
    std::vector<WORD> tiles;
    std::string objExt = "extension data";
    std::string techInfo = "forbidden,units";
    // The third object has no data, so the walk must also pass a record of length 0. The classes
    // below pair with the objects by index.
    std::vector<std::string> objects = {std::string(56, 'a'), std::string(72, 'b'), std::string()};
    std::vector<WORD> objectClasses = {3, 76, 12};

    TMapFixture() {
        // Values run from 0x8001 to 4095 * 7 + 32769 = 61434: no two are equal, none overflows a
        // WORD, and all have the top bit set.
        for (int i = 0; i < 64 * 64; ++i)
            tiles.push_back(static_cast<WORD>(i * 7 + 0x8001));
    }
};

// For sections without a writer of their own, or to store bytes a writer would not. Mode 1 opens
// the section for writing and mode 0, in ReadRaw, for reading; it is closed also after a failed
// write.
TError WriteRaw(tagMapHandle* map, const char* section, const std::string& bytes) {
    TError err = OpenTmpFile(map, section, 1);
    if (!err)
        err = WriteTmpFile(map, bytes.data(), DWORD(bytes.size()));
    CloseTmpFile(map);
    return err;
}

// Failures come back as marker text, so a test can compare the result directly. GetTmpFileSize
// takes no map and speaks of the section open at the moment, so it must stand between open and
// close.
std::string ReadRaw(tagMapHandle* map, const char* section) {
    if (OpenTmpFile(map, section, 0))
        return "<missing>";
    std::string bytes(GetTmpFileSize(), '\0');
    TError err = ReadTmpFile(map, bytes.data(), DWORD(bytes.size()));
    CloseTmpFile(map);
    return err ? "<error>" : bytes;
}

// The record only points at the caller's string, which must outlive it. The name is cut to leave
// room for the final zero that r{} has put there.
tagActionEeventData Record(const char* name, WORD kind, std::string& data) {
    tagActionEeventData r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.kind = kind;
    r.length = WORD(data.size());
    r.data = data.data();
    return r;
}

// An ASSERT here returns from this function only, and the calling test goes on. The values set
// here are compared in CheckEverything.
void WriteEverything(tagMapHandle* map, const TMapFixture& f) {
    map->mapSize = 64;
    std::strcpy(map->title, "Two Rivers");
    std::strcpy(map->terrainSet, "summer");
    map->gameType = 3;
    map->settings[0] = 0xAB;
    map->settings[993] = 0xCD;
    map->kingdomCount = 2;

    ASSERT_EQ(WriteDescription(map, f.description.data(), DWORD(f.description.size())), nullptr);
    ASSERT_EQ(WriteKingdomInfo(map, f.kingdoms.data(), DWORD(f.kingdoms.size())), nullptr);
    ASSERT_EQ(WriteRaw(map, "diplomacy", f.diplomacy), nullptr);
    ASSERT_EQ(WriteTiles(map, f.tiles.data(), DWORD(f.tiles.size() * 2)), nullptr);
    ASSERT_EQ(WriteObjExtData(map, f.objExt.data(), DWORD(f.objExt.size())), nullptr);
    ASSERT_EQ(WriteForbiddenClasses(map, f.techInfo.data(), DWORD(f.techInfo.size())), nullptr);
    // Two locations of two little-endian words each, one per kingdom: (5, 6) and (-1, 32). The
    // length 8 is given because the text contains zero bytes.
    ASSERT_EQ(WriteRaw(map, "startlocations", std::string("\x05\x00\x06\x00\xFF\xFF\x20\x00", 8)), nullptr);

    // The section stays open across the calls, each of which adds one record; WriteObject refuses
    // to work without an open section.
    ASSERT_EQ(OpenTmpFile(map, "objects", 1), nullptr);
    for (std::size_t i = 0; i < f.objects.size(); ++i)
        ASSERT_EQ(WriteObject(map, 0, f.objectClasses[i], DWORD(f.objects[i].size()), f.objects[i].data()),
                  nullptr);
    CloseTmpFile(map);

    // Two zero-terminated texts in 10 bytes; the explicit length keeps the zeros. This is the
    // longest data among these records, and CheckEverything expects its length in largestData.
    std::string ruleText("cond\0act1\0", 10);
    std::string act = "params";
    std::string event = "evt";
    std::string empty;
    ASSERT_EQ(OpenTmpFile(map, "rules", 1), nullptr);
    tagRuleData rule = Record("rule one", 1, ruleText);
    ASSERT_EQ(WriteRule(map, rule), nullptr);
    CloseTmpFile(map);
    ASSERT_EQ(OpenTmpFile(map, "actions", 1), nullptr);
    tagActionEeventData a1 = Record("act1", 27, act);
    // Kind 500 is stored and can be read back, yet it is not counted: two records go into this
    // section and actionCount is expected to be 1.
    tagActionEeventData odd = Record("odd", 500, act);
    ASSERT_EQ(WriteActionEvent(map, a1), nullptr);
    ASSERT_EQ(WriteActionEvent(map, odd), nullptr);
    CloseTmpFile(map);
    ASSERT_EQ(OpenTmpFile(map, "events", 1), nullptr);
    tagActionEeventData e1 = Record("ev1", 1007, event);
    tagActionEeventData e2 = Record("ev2", 1000, empty);
    ASSERT_EQ(WriteActionEvent(map, e1), nullptr);
    ASSERT_EQ(WriteActionEvent(map, e2), nullptr);
    CloseTmpFile(map);

    ASSERT_EQ(OpenTmpFile(map, "icons", 1), nullptr);
    tagWriteIcon icon{};
    std::memset(icon.fields, 0x11, sizeof icon.fields);
    icon.text = "Sword";
    icon.description = "A sharp one";
    ASSERT_EQ(WriteIcon(map, icon), nullptr);
    icon.text = "Bare";
    icon.description = nullptr;
    ASSERT_EQ(WriteIcon(map, icon), nullptr);
    CloseTmpFile(map);

    // Comes last, because the header stores counts and sizes that result from the writes above.
    ASSERT_EQ(WriteHeader(map), nullptr);
}

void CheckEverything(tagMapHandle* map, const TMapFixture& f) {
    EXPECT_EQ(std::memcmp(map->magic, "2mrq", 4), 0);
    // The plus sign hands EXPECT_EQ a copy. The macro binds a reference, which a field of a packed
    // record cannot give: four-byte header fields lie at offsets such as 22.
    EXPECT_EQ(+map->version, 7u);
    EXPECT_EQ(+map->mapSize, 64);
    EXPECT_STREQ(map->title, "Two Rivers");
    // WriteEverything did not set the author, nor the values from playerCount to conditionValue2
    // below: these are what a new map starts with.
    EXPECT_STREQ(map->author, "Unknown author");
    EXPECT_STREQ(map->terrainSet, "summer");
    EXPECT_EQ(+map->gameType, 3);
    EXPECT_EQ(+map->settings[0], 0xAB);
    EXPECT_EQ(+map->settings[993], 0xCD);
    EXPECT_EQ(+map->playerCount, 8);
    EXPECT_EQ(+map->mapOption, 1);
    EXPECT_EQ(+map->limit, 200);
    EXPECT_EQ(+map->conditionValue1, 30);
    EXPECT_EQ(+map->conditionValue2, 100);
    EXPECT_EQ(+map->objectCount, 3u);
    EXPECT_EQ(+map->ruleCount, 1);
    EXPECT_EQ(+map->actionCount, 1);
    EXPECT_EQ(+map->eventCount, 2);
    EXPECT_EQ(+map->largestData, 10u);
    EXPECT_EQ(+map->tilesSize, 64u * 64u * 2u);
    EXPECT_EQ(+map->objExtSize, f.objExt.size());
    EXPECT_EQ(+map->descriptionSize, f.description.size());
    // Each icon takes 16 field bytes and two 4-byte lengths, 24 in all, plus its texts: 24 + 5 +
    // 11 for Sword and 24 + 4 for Bare, 68 together.
    EXPECT_EQ(+map->iconBytes, 24u + 5 + 11 + 24 + 4);
    EXPECT_EQ(+map->objectCursor, -1);

    std::string text(200, '\0');
    // 0xFFFFFFFF as the length asks for the whole text; the last argument is the room in the
    // buffer.
    ASSERT_EQ(ReadDescription(map, text.data(), 0xFFFFFFFF, DWORD(text.size())), nullptr);
    EXPECT_EQ(text.substr(0, f.description.size()), f.description);
    EXPECT_EQ(text[f.description.size()], '\0');

    std::string kingdoms(1000, '\0');
    ASSERT_EQ(ReadKingdomInfo(map, kingdoms.data(), 0xFFFFFFFF, DWORD(kingdoms.size())), nullptr);
    EXPECT_EQ(kingdoms.substr(0, f.kingdoms.size()), f.kingdoms);
    EXPECT_EQ(ReadRaw(map, "diplomacy"), f.diplomacy);

    std::vector<WORD> tiles(64 * 64);
    ASSERT_EQ(ReadTiles(map, tiles.data(), 0xFFFFFFFF, DWORD(tiles.size() * 2)), nullptr);
    EXPECT_EQ(tiles, f.tiles);

    std::string ext(64, '\0');
    ASSERT_EQ(ReadObjExtData(map, ext.data(), DWORD(ext.size())), nullptr);
    EXPECT_EQ(ext.substr(0, f.objExt.size()), f.objExt);
    std::string tech(64, '\0');
    ASSERT_EQ(ReadForbiddenClasses(map, tech.data(), 0xFFFFFFFF, DWORD(tech.size())), nullptr);
    EXPECT_EQ(tech.substr(0, f.techInfo.size()), f.techInfo);

    tagStartLocationData starts[8] = {};
    ASSERT_EQ(ReadSLocation(map, starts, 8), nullptr);
    EXPECT_EQ(starts[0].x, 5);
    EXPECT_EQ(starts[0].y, 6);
    EXPECT_EQ(starts[1].x, -1);
    EXPECT_EQ(starts[1].y, 32);

    ASSERT_EQ(OpenTmpFile(map, "objects", 0), nullptr);
    tagTObjectInfo info;
    // GetFirstInfo describes the first record without its data. ReadNextObject then copies that
    // record's data and replaces info with the next record's, until moreRecords is 0.
    ASSERT_EQ(GetFirstInfo(map, info), nullptr);
    std::size_t n = 0;
    char buffer[4096];
    while (info.moreRecords) {
        ASSERT_LT(n, f.objects.size());
        EXPECT_EQ(info.flag, 0);
        EXPECT_EQ(DecodeClass(info.storedClass), f.objectClasses[n]);
        // Saved first, because ReadNextObject overwrites info.length with the length of the next
        // record.
        DWORD length = info.length;
        EXPECT_EQ(length, f.objects[n].size());
        ASSERT_EQ(ReadNextObject(map, info, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(std::string(buffer, length), f.objects[n]);
        ++n;
    }
    EXPECT_EQ(n, f.objects.size());
    CloseTmpFile(map);

    char data[64];
    tagActionEeventData r{};
    // ReadRule and ReadActionEvent fill a buffer that the caller supplies, and its size goes in as
    // the last argument.
    r.data = data;
    ASSERT_EQ(OpenTmpFile(map, "rules", 0), nullptr);
    ASSERT_EQ(ReadRule(map, r, sizeof data), nullptr);
    EXPECT_STREQ(r.name, "rule one");
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(std::string(data, r.length), std::string("cond\0act1\0", 10));
    // A section may be opened while the last one is still open and takes its place, so
    // CloseTmpFile is called only after the events.
    ASSERT_EQ(OpenTmpFile(map, "actions", 0), nullptr);
    ASSERT_EQ(ReadActionEvent(map, r, sizeof data), nullptr);
    EXPECT_STREQ(r.name, "act1");
    EXPECT_EQ(r.kind, 27);
    ASSERT_EQ(ReadActionEvent(map, r, sizeof data), nullptr);
    EXPECT_EQ(r.kind, 500);
    EXPECT_EQ(std::string(data, r.length), "params");
    EXPECT_NE(ReadActionEvent(map, r, sizeof data), nullptr);
    ASSERT_EQ(OpenTmpFile(map, "events", 0), nullptr);
    ASSERT_EQ(ReadActionEvent(map, r, sizeof data), nullptr);
    EXPECT_EQ(r.kind, 1007);
    ASSERT_EQ(ReadActionEvent(map, r, sizeof data), nullptr);
    EXPECT_EQ(r.kind, 1000);
    EXPECT_EQ(r.length, 0);
    CloseTmpFile(map);

    ASSERT_EQ(OpenTmpFile(map, "icons", 0), nullptr);
    tagReadIcon icon{};
    char descr[32];
    ASSERT_EQ(ReadNextIcon(map, icon), nullptr);
    EXPECT_EQ(icon.fields[15], 0x11);
    EXPECT_STREQ(icon.text, "Sword");
    EXPECT_EQ(icon.descriptionLength, 11u);
    // ReadNextIcon stops before the description and gives only its length; ReadIconDescr fetches
    // the bytes and adds the final zero. The two calls go in pairs, also for length 0, and EOF
    // then marks the end of the icons.
    ASSERT_EQ(ReadIconDescr(map, icon.descriptionLength, descr, sizeof descr), nullptr);
    EXPECT_STREQ(descr, "A sharp one");
    ASSERT_EQ(ReadNextIcon(map, icon), nullptr);
    EXPECT_STREQ(icon.text, "Bare");
    EXPECT_EQ(icon.descriptionLength, 0u);
    ASSERT_EQ(ReadIconDescr(map, 0, descr, sizeof descr), nullptr);
    EXPECT_EQ(ReadNextIcon(map, icon), ERR_FILE_EOF);
    CloseTmpFile(map);
}

// The whole file as it lies on disk.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys of section MAPS of an index read through `path`.
std::vector<std::string> IndexKeys(const char* path) {
    // A missing index gives an empty list, the same as one without keys. Which file answers for
    // MAPS\maps.ini depends on what is mounted, and that is what the tests use it for.
    TError err = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(path, &err));
    std::vector<std::string> keys;
    if (!ini)
        return keys;
    for (tagKey* k = ini->GetFirstKey("MAPS"); k; k = ini->GetNextKey(k))
        keys.emplace_back(ini->GetKeyName(k));
    return keys;
}

class MapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("quor.ini", "[ROOTS]\r\n");
        // The program folder has an index of its own with the key program, so a test can tell by
        // that key whether it sees this index or a map's.
        folder.Write("MAPS/maps.ini", "[MAPS]\r\nprogram=\r\n");
        ASSERT_EQ(folder.Start(), nullptr);
        ResetMapFileState();
        // A global of the library that one test sets to 1; it is cleared here and in TearDown so
        // that the setting cannot reach another test.
        g_bNoMapFileVersion = 0;
    }
    void TearDown() override {
        ResetMapFileState();
        g_bNoMapFileVersion = 0;
    }
    std::string Path(const char* name) const { return folder.Dir() + name; }

    CProgramFolder folder;
    TMapFixture fixture;
};

TEST_F(MapFileTest, EverySectionSurvivesCloseAndOpen) {
    std::string path = Path("Two Rivers.wmp");
    tagMapHandle* map = CreateMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->sectionPath, "MAPS\\Two Rivers");
    WriteEverything(map, fixture);
    EXPECT_EQ(FlushMapFile(map), nullptr);
    // Closing sets the handle to null and answers 0; the next call, on null, answers 1.
    EXPECT_EQ(CloseMapFile(map), 0);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(CloseMapFile(map), 1);

    map = OpenMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetCurrentMap(), map);
    EXPECT_NE(+map->mountId, 0u);
    EXPECT_STREQ(map->sectionPath, "MAPS\\Two Rivers");
    CheckEverything(map, fixture);
    CloseMapFile(map);
    EXPECT_EQ(GetCurrentMap(), nullptr);
}

TEST_F(MapFileTest, EverySectionReadsBackFromAMemoryMap) {
    tagMapHandle* map = CreateMemoryMapFile("random");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetCurrentMap(), map);
    WriteEverything(map, fixture);
    // CheckEverything expects the cursor of a newly opened map, but this handle was written
    // through and not opened again.
    map->objectCursor = -1;
    CheckEverything(map, fixture);
    // The map's own index lists it; the program folder's index stays as it was.
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"random"});
    CloseMapFile(map);
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"program"});
}

TEST_F(MapFileTest, TwoOpenMapsWriteIntoTheirOwnFiles) {
    std::string pathA = Path("a.wmp");
    std::string pathB = Path("b.wmp");
    tagMapHandle* a = CreateMapFile(pathA.c_str());
    tagMapHandle* b = CreateMapFile(pathB.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both files show their contents under MAPS at once, so each write must go by its handle: text
    // for a must reach a.wmp although b was created later.
    ASSERT_EQ(WriteDescription(a, "first", 5), nullptr);
    ASSERT_EQ(WriteDescription(b, "second", 6), nullptr);
    ASSERT_EQ(WriteHeader(a), nullptr);
    ASSERT_EQ(WriteHeader(b), nullptr);
    CloseMapFile(a);
    CloseMapFile(b);
    a = OpenMapFile(pathA.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ReadRaw(a, "description"), "first");
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"a"});
    CloseMapFile(a);
}

TEST_F(MapFileTest, ARenamedMapTakesItsFileNameWithEverySection) {
    std::string oldPath = Path("old.wmp");
    tagMapHandle* map = CreateMapFile(oldPath.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"old"});
    WriteEverything(map, fixture);
    CloseMapFile(map);

    std::string newPath = Path("new name.wmp");
    std::filesystem::rename(oldPath, newPath);
    // Taken before the map is first opened under its new name, to compare with the file after a
    // look and after a save.
    const std::string before = FileBytes(newPath);

    // Opening reads the sections under the name they were saved with and
    // changes no byte of the file, also when the map is only looked at.
    map = OpenMapFile(newPath.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->sectionPath, "MAPS\\old");
    CheckEverything(map, fixture);
    CloseMapFile(map);
    EXPECT_EQ(FileBytes(newPath), before);

    // Writing it gives every section the file's name.
    map = OpenMapFile(newPath.c_str());
    ASSERT_NE(map, nullptr);
    // WriteHeader is the step that renames: sectionPath, the index key and the section files
    // change from the old name to the new one, also for sections this test has not written again.
    ASSERT_EQ(WriteHeader(map), nullptr);
    EXPECT_STREQ(map->sectionPath, "MAPS\\new name");
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"new name"});
    EXPECT_EQ(VfsExists("MAPS\\old.header"), 0);
    EXPECT_EQ(VfsExists("MAPS\\new name.startlocations"), 1);
    EXPECT_EQ(VfsExists("MAPS\\new name.techinfo"), 1);
    CheckEverything(map, fixture);
    ASSERT_EQ(FlushMapFile(map), nullptr);
    CloseMapFile(map);
    EXPECT_NE(FileBytes(newPath), before);
    map = OpenMapFile(newPath.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->sectionPath, "MAPS\\new name");
    CheckEverything(map, fixture);
    CloseMapFile(map);
}

TEST_F(MapFileTest, IndexIsRewrittenOnlyInsideTheMapsOwnFile) {
    std::string path = Path("own.wmp");
    tagMapHandle* map = CreateMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"own"});
    // The map's own index is gone: the merged root now shows the program
    // folder's, which registering the map must leave alone.
    ASSERT_EQ(VfsDelete("MAPS\\maps.ini"), nullptr);
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"program"});
    ASSERT_EQ(WriteHeader(map), nullptr);
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"own"});
    CloseMapFile(map);
    // The program's index is unchanged. Had registering the map written through the merged view,
    // its key would be own here.
    EXPECT_EQ(IndexKeys("MAPS\\maps.ini"), std::vector<std::string>{"program"});

    // Deleting a section removes it from the map.
    map = OpenMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(WriteRaw(map, "sounds", "abc"), nullptr);
    EXPECT_EQ(ReadRaw(map, "sounds"), "abc");
    EXPECT_EQ(DeleteTmpFile(map, "sounds"), nullptr);
    EXPECT_EQ(ReadRaw(map, "sounds"), "<missing>");
    EXPECT_EQ(DeleteTmpFile(nullptr, "sounds"), ERR_BADPARAMS);
    CloseMapFile(map);
}

TEST_F(MapFileTest, LooseSectionsOpenThroughTheHeaderFile) {
    tagMapHandle* mem = CreateMemoryMapFile("loose");
    ASSERT_NE(mem, nullptr);
    ASSERT_EQ(WriteDescription(mem, "loose text", 10), nullptr);
    ASSERT_EQ(WriteHeader(mem), nullptr);
    // Read while the memory map is still open. The bytes then go into ordinary files of the
    // program folder, which no archive holds, so mountId is 0 below.
    std::string header = ReadRaw(mem, "header");
    CloseMapFile(mem);
    folder.Write("MAPS/loose.header", header);
    folder.Write("MAPS/loose.description", "loose text");

    tagMapHandle* map = OpenMapFile("MAPS\\loose.header");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(+map->mountId, 0u);
    char text[16] = {};
    ASSERT_EQ(ReadDescription(map, text, 0xFFFFFFFF, sizeof text), nullptr);
    EXPECT_STREQ(text, "loose text");
    CloseMapFile(map);
}

TEST_F(MapFileTest, ObjectWalkEdges) {
    tagMapHandle* map = CreateMemoryMapFile("edges");
    ASSERT_NE(map, nullptr);
    tagTObjectInfo info;
    char buffer[16];
    // Before GetFirstInfo the cursor is -1.
    EXPECT_EQ(ReadNextObject(map, info, buffer, sizeof buffer), ERR_BADPARAMS);
    // No objects: nothing more, and success.
    info.moreRecords = 1;
    // moreRecords was set to 1 first, so the 0 below must come from this call.
    EXPECT_EQ(GetFirstInfo(map, info), nullptr);
    EXPECT_EQ(info.moreRecords, 0);
    // Writers need an open section.
    EXPECT_EQ(WriteObject(map, 0, 3, 4, "abcd"), ERR_BADPARAMS);
    EXPECT_EQ(WriteObjExtData(map, "x", 0), ERR_BADPARAMS);
    WORD tiles[2] = {};
    EXPECT_EQ(WriteTiles(map, tiles, 3), ERR_BADPARAMS);
    // The limits are tested from both sides: a size of 600 is refused and 512 accepted, 9 kingdoms
    // are refused and 8 accepted.
    map->mapSize = 600;
    EXPECT_EQ(WriteHeader(map), ERR_BADPARAMS);
    map->mapSize = 512;
    map->kingdomCount = 9;
    EXPECT_EQ(WriteHeader(map), ERR_BADPARAMS);
    map->kingdomCount = 8;
    EXPECT_EQ(WriteHeader(map), nullptr);
    char d[4];
    EXPECT_EQ(ReadDescription(map, d, 0, sizeof d), ERR_BADPARAMS);
    EXPECT_EQ(ReadDescription(nullptr, d, 1, sizeof d), ERR_BADPARAMS);
    CloseMapFile(map);
}

TEST_F(MapFileTest, FileNamesAndPaths) {
    // Only the last extension goes, and both kinds of slash end a folder name. In my.maps\plain
    // the dot belongs to the folder, so nothing is cut.
    EXPECT_STREQ(GetFileName("C:\\Games\\Maps\\Two Rivers.wmp"), "Two Rivers");
    EXPECT_STREQ(GetFileName("/home/me/maps/x.y.wmp"), "x.y");
    EXPECT_STREQ(GetFileName("C:\\my.maps\\plain"), "plain");
    EXPECT_STREQ(GetFileName("name"), "name");
    EXPECT_STREQ(GetFileName("MAPS\\100%s.wmp"), "100%s");
    EXPECT_STREQ(GetFilePath("C:\\Games\\Maps\\a.wmp"), "C:\\Games\\Maps");
    EXPECT_EQ(GetFilePath("a.wmp"), nullptr);
}

TEST_F(MapFileTest, WrongMagicOrVersionIsRefusedUnlessSwitchedOff) {
    std::string path = Path("v.wmp");
    tagMapHandle* map = CreateMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(WriteHeader(map), nullptr);
    map->version = 6;
    ASSERT_EQ(OpenTmpFile(map, "header", 1), nullptr);
    // The stored header is the first kMapHeaderSize bytes of the handle itself, so writing the
    // handle raw puts version 6 into the file.
    ASSERT_EQ(WriteTmpFile(map, map, kMapHeaderSize), nullptr);
    CloseMapFile(map);

    EXPECT_EQ(OpenMapFile(path.c_str()), nullptr);
    g_bNoMapFileVersion = 1;
    map = OpenMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(+map->version, 6u);
    CloseMapFile(map);
    EXPECT_EQ(OpenMapFile(Path("missing.wmp").c_str()), nullptr);
    EXPECT_EQ(OpenMapFile(folder.Dir().c_str()), nullptr);
}

// A map whose one section (or header field) is damaged: the reader of that
// section reports an error and reads nothing outside its buffer.
struct TCorruptCase {
    const char* name;
    const char* section; // section rewritten with `bytes`, or null
    std::string bytes;
    // 0 means no patch, so a patch cannot start at the very first byte; BadMagic starts at byte 1.
    std::size_t headerOffset; // header byte patched with `headerValue` when non-zero
    DWORD headerValue;
    // If false, OpenMapFile must refuse the map; if true, it opens and at least one reader must
    // fail.
    bool opens;
};

void PrintTo(const TCorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class MapFileCorruptTest : public MapFileTest, public ::testing::WithParamInterface<TCorruptCase> {};

// A 32-bit value as the four bytes a file stores.
std::string U32(DWORD v) {
    std::string s(4, '\0');
    StoreLE32(s.data(), v);
    return s;
}

// Runs every reader on the map; each either succeeds or reports an error.
int ReadersThatFail(tagMapHandle* map) {
    // Each reader adds 0 or 1. The buffer sizes here belong together with the corrupt cases: 64
    // bytes against a section of 65, 8192 against 8194, 128 against an object of 200.
    int failed = 0;
    std::vector<char> buffer(8192);
    DWORD cap = DWORD(buffer.size());
    failed += ReadDescription(map, buffer.data(), 0xFFFFFFFF, cap) != nullptr;
    failed += ReadKingdomInfo(map, buffer.data(), 0xFFFFFFFF, 64) != nullptr;
    failed += ReadTiles(map, reinterpret_cast<WORD*>(buffer.data()), 0xFFFFFFFF, cap) != nullptr;
    failed += ReadObjExtData(map, buffer.data(), 64) != nullptr;
    failed += ReadForbiddenClasses(map, buffer.data(), 0xFFFFFFFF, 64) != nullptr;
    tagStartLocationData starts[8];
    failed += ReadSLocation(map, starts, 8) != nullptr;
    // A section that cannot be opened is skipped and not counted as a failure.
    if (!OpenTmpFile(map, "objects", 0)) {
        tagTObjectInfo info;
        TError err = GetFirstInfo(map, info);
        int guard = 0;
        while (!err && info.moreRecords && guard++ < 100)
            err = ReadNextObject(map, info, buffer.data(), 128);
        failed += err != nullptr;
    }
    if (!OpenTmpFile(map, "actions", 0)) {
        tagActionEeventData r{};
        r.data = buffer.data();
        TError err = nullptr;
        for (int i = 0; i < 3 && !err; ++i)
            err = ReadActionEvent(map, r, 16);
        failed += err != nullptr && err != ERR_FILE_EOF;
    }
    if (!OpenTmpFile(map, "icons", 0)) {
        tagReadIcon icon;
        TError err = nullptr;
        // Ends only on an error, and EOF is the one that means the icons were read to the end.
        while (!err) {
            err = ReadNextIcon(map, icon);
            if (!err)
                err = ReadIconDescr(map, icon.descriptionLength, buffer.data(), 16);
        }
        failed += err != ERR_FILE_EOF;
    }
    CloseTmpFile(map);
    return failed;
}

TEST_P(MapFileCorruptTest, RefusedOrReportedNeverOverread) {
    const TCorruptCase& c = GetParam();
    std::string path = Path("corrupt.wmp");
    tagMapHandle* map = CreateMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    std::string small = "tiny";
    ASSERT_EQ(WriteDescription(map, small.data(), DWORD(small.size())), nullptr);
    ASSERT_EQ(WriteKingdomInfo(map, small.data(), 4), nullptr);
    WORD tiles[4] = {1, 2, 3, 4};
    ASSERT_EQ(WriteTiles(map, tiles, 8), nullptr);
    ASSERT_EQ(WriteObjExtData(map, "ext", 3), nullptr);
    ASSERT_EQ(WriteForbiddenClasses(map, "t", 1), nullptr);
    map->kingdomCount = 1;
    ASSERT_EQ(WriteRaw(map, "startlocations", std::string(4, '\1')), nullptr);
    ASSERT_EQ(OpenTmpFile(map, "objects", 1), nullptr);
    ASSERT_EQ(WriteObject(map, 0, 3, 4, "abcd"), nullptr);
    CloseTmpFile(map);
    // Empty sections still open, so their readers run and meet the end at once; without them
    // ReadersThatFail would skip both.
    ASSERT_EQ(WriteRaw(map, "icons", ""), nullptr);
    ASSERT_EQ(WriteRaw(map, "actions", ""), nullptr);
    ASSERT_EQ(WriteHeader(map), nullptr);
    // The undamaged map must pass all readers, so a failure after the change below comes from that
    // change.
    ASSERT_EQ(ReadersThatFail(map), 0);

    if (c.section) {
        ASSERT_EQ(WriteRaw(map, c.section, c.bytes), nullptr);
    }
    if (c.headerOffset) {
        std::string header = ReadRaw(map, "header");
        std::string value = U32(c.headerValue);
        // The patch is always four bytes wide. 0x7FFF at offset 6 sets the two-byte map size and
        // also clears the two bytes at offset 8, where the object count begins.
        header.replace(c.headerOffset, 4, value);
        ASSERT_EQ(WriteRaw(map, "header", header), nullptr);
    }
    CloseMapFile(map);

    map = OpenMapFile(path.c_str());
    if (!c.opens) {
        EXPECT_EQ(map, nullptr);
        return;
    }
    ASSERT_NE(map, nullptr);
    EXPECT_GE(ReadersThatFail(map), 1);
    CloseMapFile(map);
}

// An object record is one flag byte, a 4-byte class and a 4-byte length, then the data:
// ObjectLengthBeyondSection claims 4000 bytes and has 2. An action record is a 32-byte name, a
// 2-byte kind and a 2-byte length before its data. An icon has 16 bytes, then two texts with
// 4-byte lengths in front. Rows with BeyondBuffer in their name hold complete data that is too big
// for the buffers in ReadersThatFail, so a change of sizes there needs a look here.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileCorruptTest,
    ::testing::Values(
        TCorruptCase{"HeaderCutShort", "header", std::string(100, '2'), 0, 0, false},
        TCorruptCase{"BadMagic", nullptr, "", 0 + 1, 0x71717171, false},
        TCorruptCase{"HugeMapSize", nullptr, "", 6, 0x7FFF, false},
        TCorruptCase{"NegativeMapSize", nullptr, "", 6, 0xFFFF, false},
        TCorruptCase{"TooManyStartLocations", nullptr, "", 81, 200, false},
        TCorruptCase{"HugeTilesLength", nullptr, "", 26, 0x40000000, false},
        TCorruptCase{"DescriptionLongerThanSection", nullptr, "", 278, 5000, true},
        TCorruptCase{"DescriptionBeyondBuffer", "description", std::string(9000, 'd'), 278, 9000, true},
        TCorruptCase{"ObjExtBeyondBuffer", "objext", std::string(100, 'e'), 22, 100, true},
        TCorruptCase{"ObjExtLongerThanSection", nullptr, "", 22, 50, true},
        TCorruptCase{"KingdomInfoBeyondBuffer", "kingdominfo", std::string(65, 'k'), 0, 0, true},
        TCorruptCase{"TilesBeyondBuffer", "tiles", std::string(8194, 't'), 0, 0, true},
        TCorruptCase{"TechInfoBeyondBuffer", "techinfo", std::string(65, 't'), 0, 0, true},
        TCorruptCase{"StartLocationsCut", "startlocations", "\1\1", 0, 0, true},
        TCorruptCase{"ObjectCountBeyondSection", nullptr, "", 8, 1000, true},
        TCorruptCase{"ObjectLengthBeyondSection", "objects",
                     std::string("\0", 1) + U32(0x10000) + U32(4000) + "ab", 0, 0, true},
        TCorruptCase{"ObjectLengthBeyondBuffer", "objects",
                     std::string("\0", 1) + U32(0x10000) + U32(200) + std::string(200, 'o'), 0, 0, true},
        TCorruptCase{"ObjectHeadCut", "objects", std::string("\0\1\0", 3), 0, 0, true},
        TCorruptCase{"ActionHeadCut", "actions", std::string(20, 'a'), 0, 0, true},
        TCorruptCase{"ActionDataBeyondBuffer", "actions",
                     std::string(32, 'n') + "\1\0" + "\x40\0" + std::string(64, 'd'), 0, 0, true},
        TCorruptCase{"ActionDataCut", "actions", std::string(32, 'n') + "\1\0" + "\x08\0" + "abc", 0, 0,
                     true},
        TCorruptCase{"IconTextTooLong", "icons", std::string(16, 'i') + U32(5000) + std::string(40, 'x'), 0,
                     0, true},
        TCorruptCase{"IconTextCut", "icons", std::string(16, 'i') + U32(10) + "abc", 0, 0, true},
        TCorruptCase{"IconDescriptionCut", "icons", std::string(16, 'i') + U32(1) + "a" + U32(300) + "abc", 0,
                     0, true},
        TCorruptCase{"IconDescriptionBeyondBuffer", "icons",
                     std::string(16, 'i') + U32(1) + "a" + U32(40) + std::string(40, 'x'), 0, 0, true},
        TCorruptCase{"IconFieldsCut", "icons", std::string(9, 'i'), 0, 0, true}),
    [](const ::testing::TestParamInfo<TCorruptCase>& info) { return std::string(info.param.name); });

// The whole map file cut at many points: it is refused, or it opens and every
// reader answers without a crash.
TEST_F(MapFileTest, TruncatedMapFilesNeverCrash) {
    std::string path = Path("whole.wmp");
    tagMapHandle* map = CreateMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    WriteEverything(map, fixture);
    FlushMapFile(map);
    CloseMapFile(map);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Keeps the cuts below meaningful: with fewer than 200 bytes, size() - 200 would wrap round to
    // a huge number.
    ASSERT_GT(bytes.size(), 1000u);
    int refused = 0;
    for (std::size_t cut :
         {std::size_t(0), std::size_t(3), std::size_t(100), bytes.size() / 8, bytes.size() / 4,
          bytes.size() / 2, bytes.size() * 3 / 4, bytes.size() - 200, bytes.size() - 1}) {
        std::string cutPath = Path(("cut" + std::to_string(cut) + ".wmp").c_str());
        {
            std::ofstream out(cutPath, std::ios::binary);
            out.write(bytes.data(), std::streamsize(cut));
        }
        tagMapHandle* m = OpenMapFile(cutPath.c_str());
        if (!m) {
            ++refused;
            continue;
        }
        // The count is ignored: a cut may or may not hit data a reader needs, and the test asks
        // only that the calls return.
        ReadersThatFail(m);
        CloseMapFile(m);
    }
    // Of the nine cuts at least three must be refused, so the test does not pass if damaged files
    // are simply all opened.
    EXPECT_GE(refused, 3);
}

} // namespace
