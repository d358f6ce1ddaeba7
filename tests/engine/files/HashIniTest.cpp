/*
 * Drives CHashIni from text to records and back: sections and keys keep the order of the text, and
 * lookups ignore case, as the name hash does. The helpers wrap a string in a memory file, so Load
 * and Save run without a disk, and Saved returns the exact bytes written. A typical test loads or
 * sets a few keys, looks them up and compares the saved text, which also shows order, comments and
 * spacing. Steps inside a test often build on the ones before, so their order matters.
 */
#include "engine/core/Pools.h"
#include "engine/files/HashIni.h"
#include "engine/files/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A memory file holding `text`, positioned at its start.
std::unique_ptr<CMemFile> MemoryFile(const std::string& text) {
    auto f = std::make_unique<CMemFile>(0, 0, MEMFILE_NOMAXSIZE, 256, true);
    DWORD done = 0;
    if (!text.empty())
        f->Write(text.data(), static_cast<DWORD>(text.size()), &done);
    // Write moves the position to the end of the text, so it is put back for a reader that starts
    // from the current position.
    f->Seek(0, FILESEEK_BEGIN);
    return f;
}

std::string Contents(CMemFile& f) {
    std::string s(f.GetSize(), '\0');
    DWORD done = 0;
    f.ReadAt(s.data(), 0, static_cast<DWORD>(s.size()), &done);
    return s;
}

std::string Saved(CHashIni& ini) {
    auto f = MemoryFile("");
    EXPECT_EQ(ini.Save(f.get()), nullptr);
    return Contents(*f);
}

// The ASSERT ends only this helper, not the calling test, which goes on with whatever the ini then
// holds.
void LoadText(CHashIni& ini, const std::string& text) {
    auto f = MemoryFile(text);
    ASSERT_EQ(ini.Load(f.get()), nullptr);
}

TEST(HashIniTest, HashFoldsCaseAndTakesCharactersAsSigned) {
    EXPECT_EQ(HashIniName(""), 0u);
    // A = 0x41: S = 0x41, then S + (A << 8) + (A << 16) + (A << 24).
    EXPECT_EQ(HashIniName("A"), 0x41414141u);
    EXPECT_EQ(HashIniName("a"), HashIniName("A"));
    // AB: A = 0x4142, S = 0x41 + 0x4142.
    EXPECT_EQ(HashIniName("ab"), 0x41u + 0x4142u + (0x4142u << 8) + (0x4142u << 16) + (0x4142u << 24));
    // A byte above 127 is negative.
    EXPECT_EQ(HashIniName("\xE9"),
              0xFFFFFFE9u + (0xFFFFFFE9u << 8) + (0xFFFFFFE9u << 16) + (0xFFFFFFE9u << 24));
}

TEST(HashIniTest, LinesSplitIntoNameValueAndComment) {
    CHashIni ini;
    LoadText(ini, "; dropped before the first section\r\n"
                  "[Units] ; the units\r\n"
                  "Peon = 5 ; worker\r\n"
                  "\tName\t=\t Big Knight \t\r\n"
                  "; a comment line\r\n"
                  "\r\n"
                  "Flag\n"
                  "Eq=a=b;c;d\n"
                  "=orphan value\n"
                  "[Empty]\n"
                  "[Last]\n"
                  "Key=last line without end");
    tagSection* units = ini.GetSection("units");
    ASSERT_NE(units, nullptr);
    EXPECT_STREQ(ini.GetSectionName(units), "Units");
    struct {
        const char* name;
        const char* value;
    } keys[] = {{"Peon", "5"}, {"Name", "Big Knight"}, {"", ""}, {"Flag", ""}, {"Eq", "a=b"}};
    // The comment line comes out as a key with an empty name and value, in its place between Name
    // and Flag. The blank line and the line with nothing before its '=' make no key, so the list
    // ends after Eq.
    tagKey* k = ini.GetFirstKey(units);
    for (const auto& expected : keys) {
        ASSERT_NE(k, nullptr);
        EXPECT_STREQ(ini.GetKeyName(k), expected.name);
        EXPECT_STREQ(ini.GetKeyValue(k), expected.value);
        k = ini.GetNextKey(k);
    }
    EXPECT_EQ(k, nullptr);
    EXPECT_STREQ(ini.Get("UNITS", "PEON"), "5");
    // A comment line's record has an empty name, yet a lookup for the empty name must not find it.
    EXPECT_EQ(ini.Get("Units", ""), nullptr);
    EXPECT_NE(ini.GetSection("Empty"), nullptr);
    EXPECT_EQ(ini.GetFirstKey("Empty"), nullptr);
    EXPECT_STREQ(ini.Get("last", "key"), "last line without end");
    // Saving rebuilds each line instead of copying it: no spaces around '=', one space between a
    // value and its ';', CR LF throughout and a blank line after each section. Eq=a=b;c;d splits
    // at the first '=' and the first ';' into name Eq, value a=b and comment c;d.
    EXPECT_EQ(Saved(ini), "[Units] ; the units\r\n"
                          "Peon=5 ; worker\r\n"
                          "Name=Big Knight\r\n"
                          "; a comment line\r\n"
                          "Flag=\r\n"
                          "Eq=a=b ;c;d\r\n"
                          "\r\n"
                          "[Empty]\r\n"
                          "\r\n"
                          "[Last]\r\n"
                          "Key=last line without end\r\n"
                          "\r\n");
}

TEST(HashIniTest, SavedFileLoadsBackEqual) {
    // This text already has the shape that Save writes, so loading and saving must return it byte
    // for byte.
    const std::string text = "[Units] ; the units\r\n"
                             "Peon=5 ; worker\r\n"
                             ";only a comment\r\n"
                             "Knight=7\r\n"
                             "\r\n"
                             "[Units]\r\n"
                             "Peon=6\r\n"
                             "\r\n";
    CHashIni ini;
    LoadText(ini, text);
    EXPECT_EQ(Saved(ini), text);
    // Two sections of one name: both kept, lookups find the later one.
    EXPECT_STREQ(ini.Get("units", "peon"), "6");
    // Knight is only in the earlier section. The lookup settles on the later Units and does not
    // fall back to the first.
    EXPECT_EQ(ini.Get("units", "knight"), nullptr);
    CHashIni again;
    LoadText(again, Saved(ini));
    EXPECT_EQ(Saved(again), text);
}

TEST(HashIniTest, NothingLoadsWithoutASectionHeader) {
    CHashIni ini;
    LoadText(ini, "a=1\r\nb=2\r\n[no close\r\n");
    EXPECT_EQ(ini.GetFirstSection(), nullptr);
    EXPECT_EQ(Saved(ini), "");
    LoadText(ini, "");
    EXPECT_EQ(ini.GetFirstSection(), nullptr);
    // The first header on the last line, without a line end, ends the search
    // with the input: the ini is empty. With a line end, or after an earlier
    // header, it counts.
    struct TCase {
        const char* text;
        const char* section;
        bool found;
    };
    const TCase cases[] = {
        {"[Only]", "only", false},           {"; note\r\n[Only]", "only", false},
        {"[Only]\r\n", "only", true},        {"[First]\r\n[Second]", "second", true},
        {"[First]\r\nkey=1", "first", true},
    };
    for (const TCase& c : cases) {
        LoadText(ini, c.text);
        EXPECT_EQ(ini.GetSection(c.section) != nullptr, c.found) << c.text;
    }
    // [First] is still loaded from the last case, so an empty ini here also shows that Load
    // discards the old content when it finds no header.
    LoadText(ini, "[Only]");
    EXPECT_EQ(ini.GetFirstSection(), nullptr);
    EXPECT_EQ(Saved(ini), "");
}

TEST(HashIniTest, LongLinesAreReadWhole) {
    CHashIni ini;
    std::string value(600, 'v');
    LoadText(ini, "[S]\r\nLong=" + value + " ;" + std::string(700, 'c') + "\r\nNext=1\r\n");
    EXPECT_EQ(std::string(ini.Get("S", "Long")), value);
    EXPECT_STREQ(ini.Get("S", "Next"), "1");
    // A long line cut into pieces would give extra keys, so their number is checked as well as the
    // values.
    int count = 0;
    for (tagKey* k = ini.GetFirstKey("S"); k; k = ini.GetNextKey(k))
        ++count;
    EXPECT_EQ(count, 2);
    // Lines across the reader's 4097-byte refills keep every character.
    std::string big = "[Big]\r\n";
    // The text comes to 6237 bytes, more than one refill holds, so a refill ends inside the list
    // of keys.
    for (int i = 0; i < 500; ++i)
        big += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    LoadText(ini, big);
    std::int32_t v = 0;
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(ini.Get("big", ("KEY" + std::to_string(i)).c_str(), v), nullptr);
        EXPECT_EQ(v, i * 7);
    }
}

TEST(HashIniTest, NumbersAreDecimalOrHexWithASign) {
    CHashIni ini;
    // Parsing stops at the first character that does not fit, stores what it has so far and
    // reports the bad format: 12a gives 12, and 0X1F gives 0 because the hex prefix needs a small
    // x. A sign may precede hex, so -0x10 is -16. 4294967295 fills all 32 bits and reads as -1.
    // Empty text and a lone minus count as 0 without an error.
    struct {
        const char* text;
        std::int32_t value;
        TError err;
    } cases[] = {
        {"31", 31, nullptr},
        {"0x1F", 31, nullptr},
        {"0x1f", 31, nullptr},
        {"-12", -12, nullptr},
        {"+12", 12, nullptr},
        {"  42\t", 42, nullptr},
        {"", 0, nullptr},
        {"12a", 12, ERR_INVALIDFORMAT},
        {"-0x10", -16, nullptr},
        {"0X1F", 0, ERR_INVALIDFORMAT},
        {"1 2", 1, ERR_INVALIDFORMAT},
        {"0xfg", 15, ERR_INVALIDFORMAT},
        {"4294967295", -1, nullptr},
        {"-", 0, nullptr},
    };
    for (const auto& c : cases) {
        ini.Set("N", "v", c.text);
        // No case expects 99, so a Get that stores nothing is caught, even where an error is
        // expected.
        std::int32_t value = 99;
        EXPECT_EQ(ini.Get("N", "v", value), c.err) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // A missing key differs from a malformed one: the caller's value stays, so it can serve as a
    // default.
    std::int32_t untouched = 5;
    EXPECT_EQ(ini.Get("N", "missing", untouched), ERR_NOTFOUND);
    EXPECT_EQ(untouched, 5);
    ini.Set("N", "neg", static_cast<std::int32_t>(-2147483647 - 1));
    EXPECT_STREQ(ini.Get("N", "neg"), "-2147483648");
}

TEST(HashIniTest, TextGetCopiesIntoABuffer) {
    CHashIni ini;
    ini.Set("S", "k", "abcdef");
    char buf[8];
    // The size counts the terminator, so 4 leaves room for three characters, and cutting the text
    // short is no error.
    EXPECT_EQ(ini.Get("S", "k", buf, 4), nullptr);
    EXPECT_STREQ(buf, "abc");
    // The size far exceeds the real 8-byte buffer, so the copy must stop at the text's own end,
    // after 7 bytes, and not fill up the rest.
    EXPECT_EQ(ini.Get("S", "k", buf, 0xFFFFFFFF), nullptr);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(ini.Get("S", "k", nullptr, 4), ERR_UNKNOWN);
    EXPECT_EQ(ini.Get("S", "k", buf, 0), ERR_UNKNOWN);
    EXPECT_EQ(ini.Get("S", "x", buf, 4), ERR_NOTFOUND);
}

TEST(HashIniTest, SetKeepsPlaceAndCommentAddInsertsAndDeleteRemoves) {
    CHashIni ini;
    LoadText(ini, "[A]\r\nOne=1 ;first\r\nTwo=2\r\n");
    // The key takes the name as given, keeps its place and its comment.
    EXPECT_EQ(ini.Set("a", "ONE", "uno"), nullptr);
    EXPECT_EQ(ini.Set("A", "Three", static_cast<std::int32_t>(3)), nullptr);
    EXPECT_EQ(ini.Set("B", "New", "x"), nullptr);
    EXPECT_EQ(Saved(ini), "[A]\r\nONE=uno ;first\r\nTwo=2\r\nThree=3\r\n\r\n[B]\r\nNew=x\r\n\r\n");
    // This pointer marks the place for Add: the new record goes in front of it, while nullptr
    // appends at the end. An empty name makes a comment line. Add does not replace, so a second
    // Two appears, whereas Set overwrites the key it finds.
    tagKey* two = ini.GetKey("A", "Two");
    EXPECT_EQ(ini.Add("A", "", "", " note", two), nullptr);
    EXPECT_EQ(ini.Add("A", "Two", "again", nullptr, nullptr), nullptr);
    EXPECT_EQ(ini.Add("C", "k", "v", "c", nullptr), nullptr);
    EXPECT_EQ(Saved(ini),
              "[A]\r\nONE=uno ;first\r\n; note\r\nTwo=2\r\nThree=3\r\nTwo=again\r\n\r\n[B]\r\nNew=x\r\n\r\n"
              "[C]\r\nk=v ;c\r\n\r\n");
    // Of two equal keys, a lookup finds the one added last.
    EXPECT_STREQ(ini.Get("A", "two"), "again");
    // Delete takes the key that a lookup would find. The first call removes the newer Two and lets
    // the value 2 show again, the second removes that one, and the third finds nothing.
    EXPECT_EQ(ini.Delete("A", "two"), nullptr);
    EXPECT_STREQ(ini.Get("A", "two"), "2");
    EXPECT_EQ(ini.Delete("A", "two"), nullptr);
    EXPECT_EQ(ini.Delete("A", "two"), ERR_NOTFOUND);
    EXPECT_EQ(ini.DeleteSection("b"), nullptr);
    EXPECT_EQ(ini.DeleteSection("b"), ERR_NOTFOUND);
    EXPECT_EQ(ini.Get("B", "New"), nullptr);
    EXPECT_EQ(Saved(ini), "[A]\r\nONE=uno ;first\r\n; note\r\nThree=3\r\n\r\n[C]\r\nk=v ;c\r\n\r\n");
    ini.DeleteAll();
    EXPECT_EQ(ini.GetFirstSection(), nullptr);
    EXPECT_EQ(ini.GetSection("A"), nullptr);
    EXPECT_EQ(ini.GetSectionName(nullptr), nullptr);
    EXPECT_EQ(ini.GetNextKey(nullptr), nullptr);
}

TEST(HashIniTest, CopiesOwnTheirRecords) {
    auto original = std::make_unique<CHashIni>(20, 500, new CPtrPool, true);
    LoadText(*original, "[S] ;sc\r\nk=v ;kc\r\n;c\r\n[S]\r\nk=w\r\n");
    CHashIni copy(*original);
    CHashIni assigned;
    // Assignment has to discard what the target held; a leftover Old section would show in the
    // saved text.
    assigned.Set("Old", "x", "y");
    assigned = *original;
    const std::string text = Saved(*original);
    // The source is destroyed before the copies are saved, so records they merely shared with it
    // would be gone by then.
    original.reset();
    EXPECT_EQ(Saved(copy), text);
    EXPECT_EQ(Saved(assigned), text);
    EXPECT_STREQ(copy.Get("s", "k"), "w");
    copy.Set("S", "k", "changed");
    EXPECT_STREQ(assigned.Get("s", "k"), "w");
}

TEST(HashIniTest, FileErrorsAreReported) {
    CHashIni ini;
    // The cast picks the CFile overload; a bare nullptr would fit the path overload as well.
    EXPECT_EQ(ini.Load(static_cast<CFile*>(nullptr)), ERR_BADPARAMS);
    EXPECT_EQ(ini.Save(static_cast<CFile*>(nullptr)), ERR_BADPARAMS);
    ini.Set("S", "key", std::string(200, 'x').c_str());
    // A file that cannot take the whole text.
    CMemFile small(0, 0, 64, 16, true);
    EXPECT_EQ(ini.Save(&small), ERR_MEM_EXCEEDMAXSIZE);
    // Without a file system, paths go nowhere.
    EXPECT_NE(ini.Load("nowhere.ini"), nullptr);
    EXPECT_NE(ini.Save("nowhere.ini"), nullptr);
}

TEST(HashIniTest, AnyBytesLoadAndSaveToAStableShape) {
    const char alphabet[] = {'[', ']', '=', ';', '\r', '\n',   ' ', '\t',
                             'a', 'B', '0', 'x', '\0', '\xFF', '-'};
    // The fixed seed gives the same 300 inputs on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 300, ' ');
        for (char& c : bytes)
            c = alphabet[random() % sizeof alphabet];
        CHashIni first;
        LoadText(first, "[S]\n" + bytes);
        const std::string saved = Saved(first);
        // The first save may tidy the random input, so it is not compared with it; the tidied text
        // in turn must come back unchanged.
        CHashIni second;
        LoadText(second, saved);
        EXPECT_EQ(Saved(second), saved) << round;
    }
}

// Splits lines at '|' instead: a derived class may read another syntax.
class CBarIni : public CHashIni {
public:
    // Runs the base parser first and then splits its name at the bar, in place: the bar becomes
    // the terminator and the value points just behind it in the same buffer. Header lines are left
    // alone so that a bar in a section name survives, and the base result is passed on unchanged.
    int ParseLine(tagIniLine& line) override {
        int more = CHashIni::ParseLine(line);
        if (char* bar = line.pszName[0] == '[' ? nullptr : std::strchr(line.pszName, '|')) {
            *bar = 0;
            line.pszValue = bar + 1;
        }
        return more;
    }
};

TEST(HashIniTest, DerivedClassesParseTheirOwnLines) {
    CBarIni ini;
    LoadText(ini, "[S]\r\nkey|value\r\n");
    EXPECT_STREQ(ini.Get("S", "key"), "value");
}

} // namespace
