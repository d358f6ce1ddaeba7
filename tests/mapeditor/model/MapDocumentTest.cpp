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
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    std::vector<std::string> messages;
    std::string answer;
    int newMapsPosted = 0;
    int added = 0;
    int removed = 0;
};

class MapDocument : public ::testing::Test {
protected:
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
                         ::testing::Values("Two Camps", "Four Fords", "Wild Meadow", "Eight Realms"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::erase(n, ' ');
                             return n;
                         });

} // namespace
