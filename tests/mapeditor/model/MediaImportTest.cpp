// The media rules without windows: the checks before an import, the copies
// into and out of a new map with their read-back, and the map's lists.
#include "EditorDocumentTest.h"
#include "EditorFixtureKit.h"
#include "MediaFixtures.h"
#include "mapeditor/dialogs/MediaImport.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Puts small files made in memory through the import checks, then through the copies into a new
// map and back out. Each test starts with a fresh map: the base fixture sets itself up first, and
// the map is made on top of it. Files go to a temporary folder, and the code under test gets their
// paths. The copy test is one chain, in which the listing, the export and the first delete depend
// on the entry made by the opening copy, so its steps cannot be reordered.
class MediaImport : public CEditorDocumentTest {
protected:
    void SetUp() override {
        CEditorDocumentTest::SetUp();
        NewMap();
    }
    // The unnamed stream is destroyed at the end of its statement, so the bytes are flushed and
    // the file closed before the path is returned. Binary mode keeps line-feed bytes as they are,
    // which the later byte comparison needs.
    std::string Disk(const std::string& name, const std::string& bytes) {
        const fs::path path = temp.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

TEST_F(MediaImport, FilesAreCheckedBeforeTheyAreImported) {
    struct TCase {
        int kind;
        const char* name;
        std::string bytes;
        int verdict;
    };
    // MEDIA_ASK goes to well-formed files in another format, such as 8-bit pictures or 11025 Hz
    // sound. The cut bitmap has 40 bytes, less than the 14 + 40 of its two headers; the text has
    // 69, so its content and not its length must get it refused.
    const TCase cases[] = {
        {MEDIA_IMAGES, "deep.bmp", BitmapBytes(16), MEDIA_ACCEPT},
        {MEDIA_IMAGES, "flat.bmp", BitmapBytes(8), MEDIA_ASK},
        {MEDIA_IMAGES, "short.bmp", BitmapBytes(16).substr(0, 40), MEDIA_REFUSE},
        {MEDIA_IMAGES, "text.bmp", "not a picture at all, but long enough to hold two headers of a bitmap",
         MEDIA_REFUSE},
        {MEDIA_MIDI, "song.mid", MidiBytes(), MEDIA_ACCEPT},
        {MEDIA_MIDI, "bad.mid", "MThd but nothing after it", MEDIA_REFUSE},
        {MEDIA_SOUNDS, "mono.wav", WaveBytes(22050, 1, 16, 100), MEDIA_ACCEPT},
        {MEDIA_SOUNDS, "stereo.wav", WaveBytes(22050, 2, 16, 100), MEDIA_ACCEPT},
        {MEDIA_SOUNDS, "low.wav", WaveBytes(11025, 1, 8, 100), MEDIA_ASK},
        {MEDIA_SOUNDS, "bad.wav", "RIFF....WAVEjunk", MEDIA_REFUSE},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckMediaFile(c.kind, Disk(c.name, c.bytes)), c.verdict) << c.name;
    // A path with no file behind it gets the same verdict as a malformed file.
    EXPECT_EQ(CheckMediaFile(MEDIA_SOUNDS, (temp.Path() / "missing.wav").string()), MEDIA_REFUSE);
}

TEST_F(MediaImport, CopiesAreWholeBothWays) {
    const std::string bytes = WaveBytes(22050, 1, 16, 5000);
    const std::string source = Disk("Horn.wav", bytes);
    std::string error;
    ASSERT_TRUE(CopyMediaIntoMap(source, "Horn.wav", false, error)) << error;
    // The entry was stored as "Horn.wav", so this lookup has to ignore case in the name and the
    // extension. The list below keeps the stored case but drops the extension.
    EXPECT_TRUE(IsMediaInMap("horn.WAV"));
    EXPECT_EQ(ListMapMedia(MEDIA_SOUNDS), std::vector<std::string>{"Horn"});
    EXPECT_TRUE(ListMapMedia(MEDIA_IMAGES).empty());
    EXPECT_TRUE(FlushDocumentMap(doc));

    const std::string target = (temp.Path() / "out.wav").string();
    ASSERT_TRUE(CopyMediaOutOfMap(MediaMapPath(MEDIA_SOUNDS, "Horn"), target, error)) << error;
    std::ifstream in(target, std::ios::binary);
    // Stream buffer iterators do not skip white space, and std::string compares its full length,
    // so zero bytes inside the sound are compared too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

    // Failures are reported and leave nothing half made.
    error.clear();
    EXPECT_FALSE(CopyMediaIntoMap((temp.Path() / "missing.wav").string(), "missing.wav", false, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(IsMediaInMap("missing.wav"));
    // Cleared so that the text of the previous failure cannot satisfy the next check.
    error.clear();
    const std::string nowhere = (temp.Path() / "no such folder" / "out.wav").string();
    EXPECT_FALSE(CopyMediaOutOfMap(MediaMapPath(MEDIA_SOUNDS, "Horn"), nowhere, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(nowhere));

    EXPECT_TRUE(DeleteMapMedia(MediaMapPath(MEDIA_SOUNDS, "Horn")));
    EXPECT_FALSE(IsMediaInMap("Horn.wav"));
    // The second delete of the same entry returns false: the result tells whether there was
    // something to remove.
    EXPECT_FALSE(DeleteMapMedia(MediaMapPath(MEDIA_SOUNDS, "Horn")));
}

TEST_F(MediaImport, PathsAndPictureFlags) {
    std::string base;
    std::string extension;
    // Both kinds of slash separate folders, and the split is at the last dot of the file name
    // alone: "/a.b/c" gives "c" with no extension, "two.dots.wav" gives "two.dots" and ".wav".
    const std::pair<const char*, std::pair<const char*, const char*>> splits[] = {
        {"/home/ann/Pics/MiniMap.BMP", {"MiniMap", ".BMP"}},
        {"USER\\song.mid", {"song", ".mid"}},
        {"plain", {"plain", ""}},
        {"/a.b/c", {"c", ""}},
        {"two.dots.wav", {"two.dots", ".wav"}},
    };
    for (const auto& [path, expected] : splits) {
        SplitMediaPath(path, base, extension);
        EXPECT_EQ(base, expected.first) << path;
        EXPECT_EQ(extension, expected.second) << path;
    }
    EXPECT_EQ(MediaMapPath(MEDIA_MIDI, "song"), "USER\\song.mid");
    NoteMapPicture(doc, "MiniMap.BMP", true);
    NoteMapPicture(doc, "maptitle.bmp", true);
    NoteMapPicture(doc, "other.bmp", false);
    EXPECT_TRUE(doc.m_hasMinimapImage);
    EXPECT_TRUE(doc.m_hasTitleImage);
    // No picture was copied into the map, the names were just noted, so recomputing takes both
    // flags back.
    RecomputeMapPictures(doc);
    EXPECT_FALSE(doc.m_hasMinimapImage);
    EXPECT_FALSE(doc.m_hasTitleImage);
}

} // namespace
