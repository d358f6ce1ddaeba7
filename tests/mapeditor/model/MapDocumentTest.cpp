// The map document against the shared library on the starter content: every
// starter map opened and saved back, the sections' edge cases, damaged maps
// refused, saves that fail leaving the old file whole, new maps in their
// temporary file, and the object registry with its queries and clean-up.
#include "EditorFixtureKit.h"
#include "QuorTestPaths.h"
#include "engine/core/ByteOrder.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/KeptObject.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;
using Sections = std::map<std::string, Bytes>;

template <typename T> TObjRecord ToRecord(const T& r) {
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

TObjRecord Base(WORD classId, int x, int y, BYTE owner, WORD number) {
    tagObjCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, 1, owner, number);
    return ToRecord(r);
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr const char* kSectionNames[] = {
    "header",
    "description",
    "kingdominfo",
    "diplomacy",
    "forbidden.buildings",
    "forbidden.units",
    "forbidden.researches",
    "initial.researches",
    "forbidden.upgrades",
    "tiles",
    "objects",
    "objext",
    "actions",
    "events",
    "rules",
    "sounds",
    "conv",
    "startlocations",
    "techinfo",
};

// Every section of a map file, and its song list, read through the library.
Sections ReadSections(const std::string& path) {
    Sections sections;
    tagMapHandle* map = OpenMapFile(path.c_str());
    if (!map)
        return sections;
    for (const char* name : kSectionNames) {
        if (OpenTmpFile(map, name, 0) != nullptr)
            continue;
        Bytes bytes(GetTmpFileSize());
        if (!bytes.empty())
            ReadTmpFile(map, bytes.data(), DWORD(bytes.size()));
        CloseTmpFile(map);
        sections[name] = bytes;
    }
    QuorEnableFirstLevelFileOperations(1);
    std::string songs;
    if (ReadLibraryFile("MAPS\\midis.ini", songs))
        sections["midis.ini"] = Bytes(songs.begin(), songs.end());
    QuorEnableFirstLevelFileOperations(0);
    CloseMapFile(map);
    return sections;
}

// Where two byte strings first differ, for a failure message.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "equal";
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

// A host that records what the document asks of the program.
class CRecordingHost : public CDocumentHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void PostNewMap() override { ++newMapsPosted; }
    bool PromptMapFileName(std::string& path, unsigned, bool) override {
        if (answer.empty())
            return false;
        path = answer;
        return true;
    }
    void OnObjectAdded(CVisualObj*) override { ++added; }
    void OnObjectRemoved(CVisualObj*) override { ++removed; }
    void UpdateAllViews(int hint, const void* what) override {
        if (hint == HINT_RECT && what != nullptr)
            rects.push_back(*static_cast<const TEditRect*>(what));
    }
    std::vector<std::string> messages;
    // The map rectangles of rectangle hints.
    std::vector<TEditRect> rects;
    std::string answer;
    int newMapsPosted = 0;
    int added = 0;
    int removed = 0;
};

class MapDocument : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        setenv("TMPDIR", temp.Path().c_str(), 1);
        g_bNoMapFileVersion = 0;
        ValidateNewMapSettings(GetNewMapSettings());
        GetNewMapSettings().mode = 0;
        GetNewMapSettings().emptySize = 64;
        doc.SetHost(&host);
    }
    void TearDown() override {
        doc.OnCloseDocument();
        doc.SetHost(nullptr);
        g_bNoMapFileVersion = 0;
        unsetenv("TMPDIR");
    }
    // A copy of a starter map in the test's folder, under its own name.
    std::string StarterCopy(const std::string& name) {
        const fs::path to = temp.Path() / "in" / (name + ".wmp");
        fs::create_directories(to.parent_path());
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "MAPS/" + name + ".wmp", to);
        return to.string();
    }
    std::string Out(const std::string& folder, const std::string& name) {
        const fs::path to = temp.Path() / folder / (name + ".wmp");
        fs::create_directories(to.parent_path());
        return to.string();
    }
    // A new empty map of 64 tiles in the temporary file, saved under `name`.
    std::string SavedEmptyMap(const std::string& name) {
        EXPECT_TRUE(doc.OnNewDocument());
        const std::string path = Out("maps", name);
        EXPECT_TRUE(doc.OnSaveDocument(path)) << doc.GetLastError();
        return path;
    }
    // Rewrites one section of a map file (the header's own fields as given).
    static void Patch(const std::string& path, const std::function<void(tagMapHandle*)>& change) {
        tagMapHandle* map = OpenMapFile(path.c_str());
        ASSERT_NE(map, nullptr);
        change(map);
        ASSERT_EQ(WriteHeader(map), nullptr);
        FlushMapFile(map);
        CloseMapFile(map);
    }
    static void PutSection(tagMapHandle* map, const char* name, const Bytes& bytes) {
        ASSERT_EQ(OpenTmpFile(map, name, 1), nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(WriteTmpFile(map, bytes.data(), DWORD(bytes.size())), nullptr);
        }
        CloseTmpFile(map);
    }
    CVisualObj* Add(const TObjRecord& rec, WORD classId) {
        CVisualObj* obj = CreateMapObject(rec, EditorDef(classId));
        EXPECT_NE(obj, nullptr);
        if (obj && !doc.AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        return obj;
    }

    CEditorLibrary library;
    CTempFolder temp;
    CRecordingHost host;
    CQuorEditDoc doc;
};

// ---- Starter maps ----

class StarterMaps : public MapDocument, public ::testing::WithParamInterface<const char*> {};

// The records of an objects section (flag, stored class, size, data), sorted,
// with their object numbers taken out (`numbers` gets them).
std::vector<Bytes> ObjectRecords(const Bytes& section, std::vector<WORD>* numbers = nullptr) {
    std::vector<Bytes> records;
    std::size_t at = 0;
    while (at + 9 <= section.size()) {
        const std::size_t size = LoadLE32(section.data() + at + 5);
        if (at + 9 + size > section.size())
            break;
        records.emplace_back(section.begin() + at, section.begin() + at + 9 + size);
        if (size >= 16) {
            if (numbers)
                numbers->push_back(LoadLE16(records.back().data() + 9 + 14));
            StoreLE16(records.back().data() + 9 + 14, 0);
        }
        at += 9 + size;
    }
    EXPECT_EQ(at, section.size());
    std::sort(records.begin(), records.end());
    return records;
}

// Every section of a starter map comes back byte for byte, but for the order
// of the objects (the editor writes castles, then gold and stone, then the
// rest, each by its square of the map) and the description's closing zero
// byte; the editor adds the sections a map of its own always has (diplomacy,
// the kingdoms' lists, the song list), and of the header it sets the fields
// the editor owns: the random-map mark (72), the map kind (76), the start
// location count (81), the sizes of the description and of the
// conversations where there were none (278, 290)
// and one more save (282). Saved again, nothing moves.
TEST_P(StarterMaps, OpenAndSaveBackKeepEverySection) {
    const std::string name = GetParam();
    const std::string original = StarterCopy(name);
    const Sections before = ReadSections(original);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(doc.OnOpenDocument(original)) << doc.GetLastError();
    EXPECT_FALSE(doc.IsModified());
    const std::string first = Out("first", name);
    ASSERT_TRUE(doc.OnSaveDocument(first)) << doc.GetLastError();
    doc.OnCloseDocument();
    const Sections after = ReadSections(first);
    for (const auto& [section, bytes] : before) {
        ASSERT_TRUE(after.count(section)) << section;
        const Bytes& saved = after.at(section);
        if (section == "objects") {
            // Objects read without a number get the lowest free ones.
            std::vector<WORD> numbers, numbersBefore;
            EXPECT_TRUE(ObjectRecords(saved, &numbers) == ObjectRecords(bytes, &numbersBefore)) << name;
            std::sort(numbers.begin(), numbers.end());
            EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
            EXPECT_EQ(std::count(numbers.begin(), numbers.end(), WORD(0)), 0);
            for (const WORD n : numbersBefore) {
                if (n != 0) {
                    EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), n)) << n;
                }
            }
        } else if (section == "header") {
            // The library's own fields of the open file (from 1306 on) are
            // whatever the writer's mount held.
            Bytes expected = bytes;
            std::copy(saved.begin() + 1306, saved.end(), expected.begin() + 1306);
            StoreLE32(expected.data() + 72, 0);
            expected[76] = 2;
            expected[81] = 8;
            // A map without a description gets the empty one, its zero byte.
            if (LoadLE32(bytes.data() + 278) == 0)
                StoreLE32(expected.data() + 278, 1);
            // And one without conversations the count 0 of an empty list.
            if (LoadLE32(bytes.data() + 290) == 0)
                StoreLE32(expected.data() + 290, 2);
            StoreLE32(expected.data() + 282, LoadLE32(bytes.data() + 282) + 1);
            EXPECT_TRUE(saved == expected) << name << ": header: " << FirstDifference(saved, expected);
        } else {
            Bytes expected = bytes;
            if (section == "description" && (expected.empty() || expected.back() != 0))
                expected.push_back(0);
            EXPECT_TRUE(saved == expected)
                << name << ": " << section << ": " << FirstDifference(saved, expected);
        }
    }

    ASSERT_TRUE(doc.OnOpenDocument(first)) << doc.GetLastError();
    const std::string second = Out("second", name);
    ASSERT_TRUE(doc.OnSaveDocument(second));
    doc.OnCloseDocument();
    Sections again = ReadSections(second);
    const Sections firstAgain = ReadSections(first);
    ASSERT_EQ(again.size(), firstAgain.size());
    StoreLE32(again.at("header").data() + 282, LoadLE32(firstAgain.at("header").data() + 282));
    for (const auto& [section, bytes] : firstAgain) {
        EXPECT_TRUE(again[section] == bytes) << section << ": " << FirstDifference(again[section], bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, StarterMaps,
                         ::testing::Values("Two Camps", "Four Fords", "Wild Meadow", "Eight Realms",
                                           "Two Isles"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::erase(n, ' ');
                             return n;
                         });

// The hand-made starter maps are written in the form the editor saves them
// (objects in its order and numbered, its own header fields, the sections it
// always writes), so opening and saving one changes nothing but the header's
// save counter: every section and the song list come back byte for byte, and
// where the file's blocks stay put, the whole file does. (A tiles section too
// long for one block's list of blocks gets an index block, which each rewrite
// places elsewhere in the file.)
struct THandMadeMap {
    const char* name;
    bool sameBlocks;
};

class HandMadeStarterMaps : public MapDocument, public ::testing::WithParamInterface<THandMadeMap> {};

TEST_P(HandMadeStarterMaps, OpenAndSaveChangeOnlyTheSaveCounter) {
    const std::string name = GetParam().name;
    const std::string original = StarterCopy(name);
    const std::string before = FileBytes(original);
    const Sections sectionsBefore = ReadSections(original);
    ASSERT_TRUE(sectionsBefore.count("header"));
    ASSERT_TRUE(doc.OnOpenDocument(original)) << doc.GetLastError();
    const std::string saved = Out("saved", name);
    ASSERT_TRUE(doc.OnSaveDocument(saved)) << doc.GetLastError();
    doc.OnCloseDocument();

    Sections expected = sectionsBefore;
    Bytes& header = expected.at("header");
    const DWORD counter = LoadLE32(header.data() + 282);
    StoreLE32(header.data() + 282, counter + 1);
    const Sections after = ReadSections(saved);
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [section, bytes] : expected) {
        ASSERT_TRUE(after.count(section)) << section;
        EXPECT_TRUE(after.at(section) == bytes)
            << name << ": " << section << ": " << FirstDifference(after.at(section), bytes);
    }

    if (GetParam().sameBlocks) {
        // The header's first block holds its fields up to the counter; the
        // file is the one read with the counter one more.
        const Bytes& headerBefore = sectionsBefore.at("header");
        const std::string start(headerBefore.begin(), headerBefore.begin() + 290);
        const std::size_t at = before.find(start);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(before.find(start, at + 1), std::string::npos);
        std::string expectedFile = before;
        StoreLE32(expectedFile.data() + at + 282, counter + 1);
        EXPECT_EQ(FileBytes(saved).size(), expectedFile.size());
        EXPECT_TRUE(FileBytes(saved) == expectedFile) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, HandMadeStarterMaps,
                         ::testing::Values(THandMadeMap{"Two Camps", true}, THandMadeMap{"Four Fords", true},
                                           THandMadeMap{"Two Isles", true},
                                           THandMadeMap{"Eight Realms", false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::erase(n, ' ');
                             return n;
                         });

// ---- Sections ----

// A new map saved with nothing on it: eight empty lists per list section, no
// objects, no scripts, an empty song list; each save counts one more.
TEST_F(MapDocument, AnEmptyMapSavesItsEmptySectionsAndCountsEverySave) {
    const std::string path = SavedEmptyMap("Empty");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), "");
    doc.OnCloseDocument();
    Sections sections = ReadSections(path);
    for (const char* list : {"forbidden.buildings", "forbidden.units", "forbidden.researches",
                             "initial.researches", "forbidden.upgrades"}) {
        EXPECT_EQ(sections[list], Bytes(8, 0)) << list;
    }
    for (const char* absent : {"objects", "objext", "actions", "events", "rules", "sounds"})
        EXPECT_EQ(sections.count(absent), 0u) << absent;
    EXPECT_EQ(sections["conv"], (Bytes{0, 0}));
    EXPECT_EQ(sections["diplomacy"].size(), 256u);
    const Bytes& header = sections["header"];
    EXPECT_EQ(LoadLE32(header.data() + 8), 0u);
    EXPECT_EQ(LoadLE32(header.data() + 22), 0u);
    const DWORD saves = LoadLE32(header.data() + 282);

    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.GetLastError();
    EXPECT_TRUE(doc.m_songs.empty());
    doc.m_songs = {"USER\\battle.mid", "USER\\calm.mid"};
    doc.m_lists[2][LIST_FORBIDDEN_UNITS] = {"knight", "archer"};
    doc.m_lists[7][LIST_INITIAL_RESEARCHES] = {"farming"};
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.GetLastError();
    doc.OnCloseDocument();
    sections = ReadSections(path);
    EXPECT_EQ(LoadLE32(sections["header"].data() + 282), saves + 1);
    // Kingdoms 1 and 2 empty, kingdom 3's two names, kingdoms 4 to 8 empty.
    const std::string units = std::string(2, '\0') + "knight" + '\0' + "archer" + '\0' + std::string(6, '\0');
    EXPECT_EQ(sections["forbidden.units"], Bytes(units.begin(), units.end()));

    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_songs, (std::vector<std::string>{"USER\\battle.mid", "USER\\calm.mid"}));
    EXPECT_EQ(doc.m_lists[2][LIST_FORBIDDEN_UNITS], (std::vector<std::string>{"knight", "archer"}));
    EXPECT_EQ(doc.m_lists[7][LIST_INITIAL_RESEARCHES], (std::vector<std::string>{"farming"}));
}

// A map without its song list opens with no songs; one of another map-file
// version opens only with the version check switched off.
TEST_F(MapDocument, MissingSongListOpensAndOtherVersionsNeedTheSwitch) {
    const std::string path = SavedEmptyMap("Versions");
    doc.OnCloseDocument();
    {
        tagMapHandle* map = OpenMapFile(path.c_str());
        ASSERT_NE(map, nullptr);
        QuorEnableFirstLevelFileOperations(1);
        QuorDeleteFile("MAPS\\midis.ini");
        QuorEnableFirstLevelFileOperations(0);
        tagMapHandle header = *map;
        header.version = 99;
        PutSection(map, "header",
                   Bytes(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header + 1)));
        FlushMapFile(map);
        CloseMapFile(map);
    }
    const std::string before = FileBytes(path);
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.newMapsPosted, 1);
    EXPECT_EQ(FileBytes(path), before);
    g_bNoMapFileVersion = 1;
    ASSERT_TRUE(doc.OnOpenDocument(path)) << doc.GetLastError();
    EXPECT_TRUE(doc.m_songs.empty());
}

// Damaged maps are refused with one message; nothing stays open, the file
// is not touched, and a new map is asked for.
struct TDamage {
    const char* what;
    std::function<void(tagMapHandle*)> damage;
};

class DamagedMaps : public MapDocument, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedMaps, AreRefusedWithAMessage) {
    const std::string path = SavedEmptyMap("Damaged");
    doc.OnCloseDocument();
    Patch(path, GetParam().damage);
    const std::string before = FileBytes(path);
    EXPECT_FALSE(doc.OnOpenDocument(path)) << GetParam().what;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(path), std::string::npos);
    EXPECT_EQ(host.newMapsPosted, 1);
    EXPECT_EQ(doc.GetOpenMapFile(), nullptr);
    EXPECT_EQ(doc.GetGameMap(), nullptr);
    EXPECT_EQ(FileBytes(path), before);
}

TObjRecord FootmanAt(int x, int y) {
    return Base(3, x, y, 1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Each, DamagedMaps,
    ::testing::Values(
        TDamage{"size not a multiple of 8", [](tagMapHandle* m) { m->mapSize = 100; }},
        TDamage{"size 0", [](tagMapHandle* m) { m->mapSize = 0; }},
        TDamage{"kingdoms cut short",
                [](tagMapHandle* m) { MapDocument::PutSection(m, "kingdominfo", Bytes(100, 1)); }},
        TDamage{"a list without its end",
                [](tagMapHandle* m) {
                    MapDocument::PutSection(m, "forbidden.units", Bytes{0, 0, 'k', 'n'});
                }},
        TDamage{"a list section too long",
                [](tagMapHandle* m) { MapDocument::PutSection(m, "forbidden.units", Bytes(40000, 'a')); }},
        TDamage{"description longer than its section", [](tagMapHandle* m) { m->descriptionSize = 5000; }},
        TDamage{"conversations cut short",
                [](tagMapHandle* m) {
                    MapDocument::PutSection(m, "conv", Bytes{3, 0, 'A', 0});
                    m->convSize = 4;
                }},
        TDamage{"object texts of a partial record", [](tagMapHandle* m) { m->objExtSize = 100; }},
        TDamage{"an object off the map",
                [](tagMapHandle* m) {
                    ASSERT_EQ(OpenTmpFile(m, "objects", 1), nullptr);
                    const TObjRecord rec = FootmanAt(70, 3);
                    ASSERT_EQ(WriteObject(m, 0, 3, DWORD(rec.size()), rec.data()), nullptr);
                    CloseTmpFile(m);
                }},
        TDamage{"a start location off the map",
                [](tagMapHandle* m) {
                    Bytes records(8 * 152, 0);
                    for (int k = 0; k < 8; ++k) {
                        StoreLE16(records.data() + k * 152 + 84, 0xFFFF);
                        StoreLE16(records.data() + k * 152 + 86, 0xFFFF);
                    }
                    StoreLE16(records.data() + 84, 64);
                    StoreLE16(records.data() + 86, 1);
                    ASSERT_EQ(WriteKingdomInfo(m, records.data(), DWORD(records.size())), nullptr);
                }}),
    [](const auto& info) {
        std::string n;
        for (const char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c)))
                n += c;
        return n;
    });

// ---- Saving ----

// A save that fails part-way (an action whose name does not fit its record)
// leaves the file as it was, keeps the changes marked, and the map goes on
// from its file: once the name is mended, the save goes through.
TEST_F(MapDocument, AFailedSaveLeavesTheOldFileWhole) {
    const std::string path = SavedEmptyMap("Kept");
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const std::string before = FileBytes(path);
    doc.m_strName = "Changed";
    auto* action = new CAExpression();
    action->name = std::string(40, 'A');
    doc.Scenario().actions.emplace_back(action);
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.GetLastError().empty());
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(doc.GetOpenMapFile(), nullptr);
    // Nothing of the staging copy is left beside the map.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    action->name = "A0001";
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.GetLastError();
    EXPECT_FALSE(doc.IsModified());
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_strName, "Changed");
    EXPECT_EQ(doc.Scenario().actions.size(), 1u);
}

// A map file renamed on disk keeps its sections under the name it was saved
// with: opening it, and opening another map after it, change no byte of it,
// also when the editor refuses it; saving it gives the sections the file's
// name.
TEST_F(MapDocument, ARenamedMapFileChangesOnlyWhenSaved) {
    const fs::path renamed = fs::path(StarterCopy("Four Fords")).parent_path() / "Renamed fords.wmp";
    fs::rename(fs::path(renamed).replace_filename("Four Fords.wmp"), renamed);
    const std::string before = FileBytes(renamed);
    ASSERT_TRUE(doc.OnOpenDocument(renamed.string())) << doc.GetLastError();
    EXPECT_EQ(FileBytes(renamed), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_STREQ(doc.GetOpenMapFile()->sectionPath, "MAPS\\Four Fords");
    doc.OnCloseDocument();
    EXPECT_EQ(FileBytes(renamed), before);

    // A map the editor refuses (here: of another version) stays as it was.
    const fs::path refused = renamed.parent_path() / "Refused fords.wmp";
    fs::copy_file(renamed, refused);
    {
        tagMapHandle* map = OpenMapFile(refused.string().c_str());
        ASSERT_NE(map, nullptr);
        map->version = 3;
        ASSERT_EQ(OpenTmpFile(map, "header", 1), nullptr);
        ASSERT_EQ(WriteTmpFile(map, map, kMapHeaderSize), nullptr);
        CloseTmpFile(map);
        FlushMapFile(map);
        CloseMapFile(map);
    }
    const std::string refusedBytes = FileBytes(refused);
    EXPECT_FALSE(doc.OnOpenDocument(refused.string()));
    EXPECT_EQ(FileBytes(refused), refusedBytes);

    ASSERT_TRUE(doc.OnOpenDocument(renamed.string())) << doc.GetLastError();
    const std::string title = doc.m_strName;
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(renamed.string())) << doc.GetLastError();
    EXPECT_NE(FileBytes(renamed), before);
    EXPECT_STREQ(doc.GetOpenMapFile()->sectionPath, "MAPS\\Renamed fords");
    doc.OnCloseDocument();
    tagMapHandle* map = OpenMapFile(renamed.string().c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->sectionPath, "MAPS\\Renamed fords");
    CloseMapFile(map);
    ASSERT_TRUE(doc.OnOpenDocument(renamed.string())) << doc.GetLastError();
    EXPECT_EQ(doc.m_strName, title);
}

// Save As onto the map's own file saves in place; Save As elsewhere moves
// the document to the new file and leaves the old one as it was; a cancelled
// file dialog saves nothing.
TEST_F(MapDocument, SaveAsOntoItsOwnFileSavesInPlace) {
    const std::string path = SavedEmptyMap("Own");
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.m_strAuthor = "Someone";
    doc.SetModifiedFlag();
    host.answer = path;
    ASSERT_TRUE(doc.OnFileSaveAs()) << doc.GetLastError();
    EXPECT_EQ(doc.GetPathName(), path);
    const std::string other = Out("other", "Other");
    host.answer = other;
    doc.m_strAuthor = "Someone else";
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(doc.GetPathName(), other);
    host.answer.clear();
    EXPECT_FALSE(doc.DoSave("", true));
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_strAuthor, "Someone");
    ASSERT_TRUE(doc.OnOpenDocument(other));
    EXPECT_EQ(doc.m_strAuthor, "Someone else");
}

// ---- New maps ----

// An empty map lives in a temporary map file until it is saved; a random map
// comes from the generator with its objects numbered and is marked modified.
TEST_F(MapDocument, NewMapsLiveInATemporaryFileUntilSaved) {
    ASSERT_TRUE(doc.OnNewDocument()) << doc.GetLastError();
    EXPECT_FALSE(doc.IsModified());
    const std::string temporary = CQuorEditDoc::GetTempMapPath();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.rfind(temp.Path().string(), 0), 0u);
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(doc.GetMapSize(), 64);
    EXPECT_EQ(doc.GetBucketColumns(), 8);
    EXPECT_EQ(doc.GetKingdomName(1), "Kingdom 1");
    EXPECT_EQ(doc.KingdomRecord(1)[KREC_TAKES_PART], 1);
    EXPECT_EQ(doc.KingdomRecord(3)[KREC_TAKES_PART], 0);
    const std::string path = Out("maps", "Fresh");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(CQuorEditDoc::GetTempMapPath().empty());

    TNewMapSettings& settings = GetNewMapSettings();
    settings.mode = 1;
    settings.rndSize = 64;
    settings.rndPlayers = 2;
    settings.rndTrees = 1;
    doc.m_showNewDialog = true;
    ASSERT_TRUE(doc.OnNewDocument()) << doc.GetLastError();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetOpenMapFile(), nullptr);
    EXPECT_NE(doc.GetTempMapFile(), nullptr);
    for (CVisualObj* obj : doc.AllObjects()) {
        if (obj->GetClassId() != 108) {
            EXPECT_EQ(doc.FindObjectByNumber(obj->number), obj);
        }
    }
    settings.mode = 0;
}

// A new map has no name of its own and is "Untitled"; saving proposes the
// title whole with the map file's extension (blanks kept), and the first
// save gives the map its file's name. A name the user gave stays, and a map
// that fails to open leaves the document untitled.
TEST_F(MapDocument, ANewMapIsUntitledAndTakesItsFilesNameWhole) {
    ASSERT_TRUE(doc.OnNewDocument()) << doc.GetLastError();
    EXPECT_EQ(doc.m_strName, "");
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_EQ(doc.ProposedFileName(), "Untitled.wmp");
    const struct {
        const char* title;
        const char* proposed;
    } cases[] = {
        {"Two Camps.wmp", "Two Camps.wmp"},
        {"Four Fords", "Four Fords.wmp"},
        {"Dark #2", "Dark.wmp"},
        {"a/b c", "a.wmp"},
        {"  ", "Untitled.wmp"},
        {"Isles.WMP", "Isles.wmp"},
    };
    for (const auto& c : cases) {
        doc.SetTitle(c.title);
        EXPECT_EQ(doc.ProposedFileName(), c.proposed) << c.title;
    }
    doc.SetTitle("Two Camps");
    const std::string camps = Out("maps", "Two Camps");
    host.answer = camps;
    ASSERT_TRUE(doc.OnFileSave()) << doc.GetLastError();
    EXPECT_EQ(doc.GetPathName(), camps);
    EXPECT_EQ(doc.GetTitle(), "Two Camps.wmp");
    EXPECT_EQ(doc.m_strName, "Two Camps");
    EXPECT_EQ(doc.ProposedFileName(), camps);

    doc.m_strName = "Hills and Camps";
    const std::string other = Out("maps", "Other");
    host.answer = other;
    ASSERT_TRUE(doc.OnFileSaveAs()) << doc.GetLastError();
    doc.OnCloseDocument();
    ASSERT_TRUE(doc.OnOpenDocument(camps)) << doc.GetLastError();
    EXPECT_EQ(doc.m_strName, "Two Camps");
    ASSERT_TRUE(doc.OnOpenDocument(other)) << doc.GetLastError();
    EXPECT_EQ(doc.m_strName, "Hills and Camps");
    EXPECT_EQ(doc.GetTitle(), "Other.wmp");

    const fs::path bad = temp.Path() / "bad.wmp";
    { std::ofstream(bad, std::ios::binary) << "not a map"; }
    EXPECT_FALSE(doc.OnOpenDocument(bad.string()));
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_EQ(host.newMapsPosted, 1);
}

// ---- The object registry ----

TEST_F(MapDocument, ObjectNumbersAreHandedOutFromTheNextFreeAndWrap) {
    ASSERT_TRUE(doc.OnNewDocument());
    for (int n = 1; n <= 5; ++n)
        ASSERT_NE(Add(FootmanAt(n, 1), 3), nullptr);
    doc.GetNextObjectNumber(); // 6 becomes the next free number
    CVisualObj* third = doc.FindObjectByNumber(3);
    ASSERT_NE(third, nullptr);
    doc.RemoveObject(third);
    EXPECT_EQ(doc.FindObjectByNumber(3), nullptr);
    EXPECT_EQ(doc.GetNextObjectNumber(), 6); // from the next free number on
    // Every number from 6 to 65534 taken (by objects kept without a picture,
    // which cost little): the search wraps to 3.
    for (unsigned n = 6; n <= 65534; ++n) {
        auto* obj = new CKeptObject(Base(3, int(n % 64), int(n / 64 % 64), 1, WORD(n)), 3, nullptr);
        ASSERT_TRUE(doc.AddObject(obj));
    }
    EXPECT_EQ(doc.GetNextObjectNumber(), 3);
    ASSERT_TRUE(doc.AddObject(new CKeptObject(FootmanAt(2, 2), 3, nullptr)));
    // All taken: none, and the search starts again at 1.
    EXPECT_EQ(doc.GetNextObjectNumber(), kNoObjectNumber);
    auto extra = std::make_unique<CKeptObject>(FootmanAt(2, 3), 3, nullptr);
    EXPECT_FALSE(doc.AddObject(extra.get()));
}

// Objects are filed in the bucket of their 8 x 8 square; the point queries
// look in the point's bucket and those left of and above it.
TEST_F(MapDocument, ObjectsAreFoundThroughTheirBuckets) {
    ASSERT_TRUE(doc.OnNewDocument());
    CVisualObj* corner = Add(FootmanAt(0, 0), 3);
    CVisualObj* far = Add(FootmanAt(17, 9), 3);
    ASSERT_TRUE(corner && far);
    EXPECT_EQ(doc.Bucket(0).size(), 1u);
    EXPECT_EQ(doc.Bucket(1 * 8 + 2).size(), 1u);
    EXPECT_EQ(doc.Units().size(), 2u);
    std::vector<CVisualObj*> found;
    EXPECT_EQ(doc.FindObjectsAt(0, 0, nullptr, found, true), 1);
    EXPECT_EQ(found[0], corner);
    EXPECT_EQ(doc.FindObjectsAt(17, 9, nullptr, found, true), 1);
    EXPECT_EQ(found[0], far);
    const TEditRect image = far->GetRect();
    EXPECT_EQ(doc.FindObjectsAt((image.left + image.right) / 2, (image.top + image.bottom) / 2, nullptr,
                                found, false),
              1);
    EXPECT_EQ(doc.FindObjectsAt(30, 30, nullptr, found, true), 0);
    EXPECT_EQ(doc.CollectObjectsInRect(
                  {0, 0, 64, 64}, [](const CVisualObj& o) { return o.tileX > 0; }, found, true),
              1);
    // A move files the object in its new bucket.
    far->tileX = 40;
    doc.RefileObject(far);
    EXPECT_TRUE(doc.Bucket(1 * 8 + 2).empty());
    EXPECT_EQ(doc.Bucket(1 * 8 + 5).size(), 1u);
    EXPECT_EQ(host.added, 2);
}

// Objects that can no longer stand (water painted under them) are removed,
// and the views are told the map pixels to redraw: the tiles and what the
// removed objects covered.
TEST_F(MapDocument, UnplaceableObjectsGoAndTheirPixelsAreRedrawn) {
    ASSERT_TRUE(doc.OnNewDocument());
    CVisualObj* wet = Add(FootmanAt(20, 20), 3);
    CVisualObj* dry = Add(FootmanAt(40, 20), 3);
    ASSERT_TRUE(wet && dry);
    const TEditRect box = wet->GetRect();
    int water = 0;
    while (water < 8 && !doc.GetGameMap()->Rules().IsWaterTerrain(water))
        ++water;
    ASSERT_LT(water, 8) << "the terrain set has a water terrain";
    doc.GetGameMap()->SetCornerBitsInSquare(18, 18, 6, WORD(water), kCornerTerrain);
    EXPECT_EQ(doc.RemoveUnplaceableObjects({19, 19, 22, 22}, true), 1);
    EXPECT_EQ(doc.Units(), std::vector<CVisualObj*>{dry});
    ASSERT_EQ(host.rects.size(), 1u);
    const TEditRect& r = host.rects[0];
    EXPECT_LE(r.left, std::min(19 * 32, box.left));
    EXPECT_LE(r.top, std::min(19 * 32, box.top));
    EXPECT_GE(r.right, std::max(22 * 32, box.right));
    EXPECT_GE(r.bottom, std::max(22 * 32, box.bottom));
}

// Removing an object takes it out of the scenario's selectors, the sound
// sources' links and the conversations' phrases; removing the last
// conversation starts its names at 1 again.
TEST_F(MapDocument, RemovedObjectsAndConversationsLeaveNoReferences) {
    ASSERT_TRUE(doc.OnNewDocument());
    CVisualObj* unit = Add(FootmanAt(4, 4), 3);
    ASSERT_NE(unit, nullptr);
    const WORD number = unit->number;
    auto* talk = new CAConversation();
    talk->name = "A0001";
    talk->conversation = "Camp";
    doc.Scenario().actions.emplace_back(talk);
    auto conversation = std::make_unique<CConversation>("Camp");
    auto* phrase = new CPhrase("Hello");
    phrase->objectNumber = number;
    conversation->AddPhrase(phrase);
    CConversation* camp = conversation.get();
    doc.Scenario().conversations.push_back(std::move(conversation));
    doc.Scenario().nextConversationNumber = 2;
    auto sound = std::make_unique<CSoundObj>();
    sound->linkId = number;
    CSoundObj* source = sound.get();
    doc.CustomSounds().push_back(std::move(sound));

    doc.RemoveObject(unit);
    EXPECT_EQ(doc.FindObjectByNumber(number), nullptr);
    EXPECT_EQ(phrase->objectNumber, 0);
    EXPECT_EQ(source->linkId, 0);
    EXPECT_TRUE(doc.Units().empty());
    EXPECT_EQ(host.removed, 1);
    EXPECT_TRUE(doc.IsConversationName("Camp"));
    doc.RemoveConversation(camp);
    EXPECT_EQ(talk->conversation, "");
    EXPECT_EQ(doc.Scenario().nextConversationNumber, 1);
    EXPECT_FALSE(doc.IsConversationName("Camp"));
}

TEST(MapDocumentNames, ObjectNamesTakeLettersDigitsBlanksAndTwoMarks) {
    const std::pair<const char*, bool> cases[] = {
        {"Camp 2", true}, {"north_gate", true}, {"a`b", true},      {"", false},
        {" Camp", false}, {"Camp!", false},     {"Caf\xe9", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(CQuorEditDoc::IsValidObjectName(name), valid) << name;
}

// The settings checks over the map size table.
TEST(MapSizeTable, SettingsFallBackToTheirDefaults) {
    EXPECT_TRUE(IsValidMapSize(64));
    EXPECT_FALSE(IsValidMapSize(100));
    EXPECT_TRUE(IsValidMapType(1, 192));
    EXPECT_FALSE(IsValidMapType(1, 128));
    EXPECT_TRUE(IsValidPlayerCount(4, 0, 64));
    EXPECT_FALSE(IsValidPlayerCount(8, 0, 64));
    EXPECT_FALSE(IsValidPlayerCount(1, 0, 64));
    TNewMapSettings s;
    s.emptySize = 100;
    s.rndSize = 64;
    s.rndPlayers = 8;
    s.rndType = 1;
    s.rndAnimals = 7;
    ValidateNewMapSettings(s);
    EXPECT_EQ(s.emptySize, 128);
    EXPECT_EQ(s.rndType, 0);
    EXPECT_EQ(s.rndPlayers, 2);
    EXPECT_EQ(s.rndAnimals, 1);
    s.rndSize = 128;
    s.rndType = 1;
    ValidateNewMapSettings(s);
    EXPECT_EQ(s.rndType, 0);
}

} // namespace
