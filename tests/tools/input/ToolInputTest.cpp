// The command-line tools as a person runs them, given what a person may get
// wrong. Each mistake gets a sentence on standard error that says what is
// wrong and a non-zero exit status; none aborts.
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

// What one run leaves behind. The starting status of -1 also stands for a program that could not
// be started, and it fails both the tests that want 0 and those that want a positive status.
struct TRun {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string output;
};

// Runs `program` with `arguments` (already quoted), standard error joined to
// standard output.
TRun RunTool(const std::string& program, const std::string& arguments) {
    // The program's path is quoted here, so it may hold spaces. The arguments go to the shell as
    // they are, and a path among them needs its own quotes.
    const std::string command = "\"" + program + "\" " + arguments + " 2>&1";
    TRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    std::size_t n = 0;
    // Reads until the tool closes its output. Appending by length keeps a short last piece exact
    // and does not stop at a zero byte.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    // Closing the pipe waits for the program to end and returns the raw wait status, which the
    // macros below must take apart before it can be compared with an exit code.
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// One wrong call and the answer it must get. In the first test the program is a full path, while
// the test of the scripts stores only a file name and puts the folder in front of it.
struct TCase {
    const char* name;
    const char* program;
    std::string arguments; // {dir} stands for the temporary folder's path
    const char* message;   // a part of what the tool must say
};

// Replaces every {dir}, so a call with two paths gets both filled in, and a text without the mark
// comes back unchanged. The search starts again from the beginning each time, so the folder's own
// path must not contain the mark.
std::string Expand(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, dir);
    return text;
}

TEST(ToolInput, EveryMistakeIsNamedAndFails) {
    // All cases share this one folder. The inputs below are made once, and the cases must leave
    // them as they are for those that follow.
    CTempFolder tmp;
    tmp.Write("empty.bin", "");
    tmp.Write("text.txt", "not a picture, an archive or a stream\n");
    // Writing this file also creates the folder around it, which serves as the input wherever a
    // tool expects a file.
    tmp.Write("folder/inside.txt", "x");
    // A 2 x 1 bitmap of 8 bits with a palette of two colours.
    std::string bmp = "BM";
    // Appends the four bytes with the lowest first, as bitmaps store them: 66 becomes 42 00 00 00
    // in hexadecimal.
    const auto le32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto le16 = [&bmp](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    // The whole file is 66 bytes: 14 and 40 for the two headers, 8 for two palette entries and 4
    // for the padded row. The offset of the pixels, two fields on, is the same sum without the
    // row, 62.
    le32(14 + 40 + 8 + 4);
    le32(0);
    le32(14 + 40 + 8);
    le32(40);
    // The width of 2 and then the height of 1. One plane and 8 bits per pixel follow.
    le32(2);
    le32(1);
    le16(1);
    le16(8);
    le32(0);
    // The size of the pixel data: two pixels and two bytes of padding.
    le32(4);
    le32(0);
    le32(0);
    // The number of colours used. It has to be given, because 0 would mean the full 256 for 8 bits
    // and the palette below has two.
    le32(2);
    le32(0);
    le32(0x000000);
    le32(0xFFFFFF);
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty. The first two bytes are the pixels, colour 0 and colour 1.
    bmp += std::string("\x00\x01\x00\x00", 4);
    tmp.Write("two.bmp", bmp);

    // A case should be wrong in one respect, or another check may answer first. The key of 256,
    // for instance, goes with the readable two.bmp, so that the complaint is about the key and not
    // about the bitmap. The message is only a fragment, which leaves the rest of the sentence free
    // to change.
    const TCase cases[] = {
        {"pack: a folder as archive", QUORPACK_PROGRAM, "list \"{dir}/folder\"", "is a folder"},
        {"pack: a missing archive", QUORPACK_PROGRAM, "list \"{dir}/none.wdt\"", "does not exist"},
        {"pack: an empty file", QUORPACK_PROGRAM, "list \"{dir}/empty.bin\"", "is not a pack archive"},
        {"pack: a text file", QUORPACK_PROGRAM, "list \"{dir}/text.txt\"", "is not a pack archive"},
        {"pack: a file to pack from", QUORPACK_PROGRAM, "create \"{dir}/a.wdt\" \"{dir}/text.txt\"",
         "is not a folder"},
        {"pack: a folder to wrap", QUORPACK_PROGRAM, "wrap \"{dir}/folder\" \"{dir}/out\"", "is a folder"},
        {"pack: a text block size", QUORPACK_PROGRAM, "wrap \"{dir}/text.txt\" \"{dir}/out\" abc",
         "is not a number"},
        {"pack: a block size too large", QUORPACK_PROGRAM, "wrap \"{dir}/text.txt\" \"{dir}/out\" 99999999",
         "out of range"},
        {"pack: not a stream", QUORPACK_PROGRAM, "unwrap \"{dir}/text.txt\" \"{dir}/out\"",
         "is not an LZSS stream"},
        {"pack: an unknown command", QUORPACK_PROGRAM, "frobnicate a b", "unknown command"},
        {"pack: writing onto a folder", QUORPACK_PROGRAM, "wrap \"{dir}/text.txt\" \"{dir}/folder\"",
         "is a folder"},
        {"rle: a folder", QUOR_RLEWRITE_PROGRAM, "\"{dir}/folder\" \"{dir}/out.rle\"", "is a folder"},
        {"rle: an empty file", QUOR_RLEWRITE_PROGRAM, "\"{dir}/empty.bin\" \"{dir}/out.rle\"",
         "not a bitmap"},
        {"rle: a text file", QUOR_RLEWRITE_PROGRAM, "\"{dir}/text.txt\" \"{dir}/out.rle\"", "not a bitmap"},
        {"rle: a text key", QUOR_RLEWRITE_PROGRAM, "\"{dir}/two.bmp\" \"{dir}/out.rle\" abc",
         "is not a number"},
        {"rle: a key beyond the palette", QUOR_RLEWRITE_PROGRAM, "\"{dir}/two.bmp\" \"{dir}/out.rle\" 256",
         "out of range"},
        {"rle: a grid of no columns", QUOR_RLEWRITE_PROGRAM, "\"{dir}/two.bmp\" \"{dir}/out.rle\" 0 0 1",
         "the number of columns"},
        {"rle: a grid too large", QUOR_RLEWRITE_PROGRAM, "\"{dir}/two.bmp\" \"{dir}/out.rle\" 0 1 300",
         "the number of rows"},
        {"ddv: a lone width", QUOR_DDVMAKE_PROGRAM, "\"{dir}/m.ddv\" 64", "usage"},
        {"ddv: a text width", QUOR_DDVMAKE_PROGRAM, "\"{dir}/m.ddv\" wide 64 4", "is not a number"},
        {"ddv: no frames", QUOR_DDVMAKE_PROGRAM, "\"{dir}/m.ddv\" 64 64 0", "out of range"},
        {"ddv: onto a folder", QUOR_DDVMAKE_PROGRAM, "\"{dir}/folder\" 32 32 2", "is a folder"},
        {"font: a text scale", QUOR_FONT_PROGRAM, "\"{dir}/f.fnt\" aa big 1", "is not a number"},
        {"font: a scale with a tail", QUOR_FONT_PROGRAM, "\"{dir}/f.fnt\" aa 2x 1", "is not a number"},
        {"font: a stroke too wide", QUOR_FONT_PROGRAM, "\"{dir}/f.fnt\" aa 2 40", "out of range"},
        {"content: no script folder", QUOR_CONTENT_PROGRAM, "\"{dir}/tree\" \"{dir}/no-scripts\"",
         "does not exist"},
        {"content: a file as program folder", QUOR_CONTENT_PROGRAM, "\"{dir}/text.txt\" \"{dir}/folder\"",
         "is a file"},
        {"aiduel: no kingdoms", QUOR_AIDUEL_PROGRAM, "", "give one difficulty for each kingdom"},
        {"aiduel: one kingdom", QUOR_AIDUEL_PROGRAM, "2", "give one difficulty for each kingdom"},
        {"aiduel: nine kingdoms", QUOR_AIDUEL_PROGRAM, "0 0 0 0 0 0 0 0 0", "give one difficulty"},
        {"aiduel: a difficulty too high", QUOR_AIDUEL_PROGRAM, "3 0", "is not a difficulty"},
        {"aiduel: a word for a difficulty", QUOR_AIDUEL_PROGRAM, "hard brave", "is not a difficulty"},
        {"aiduel: no games", QUOR_AIDUEL_PROGRAM, "--games 0 2 0", "out of range"},
        {"aiduel: a text count", QUOR_AIDUEL_PROGRAM, "--games many 2 0", "is not a number"},
        {"aiduel: a seed too large", QUOR_AIDUEL_PROGRAM, "--seed 99999999 2 0", "out of range"},
        {"aiduel: no minutes", QUOR_AIDUEL_PROGRAM, "--minutes 0 2 0", "out of range"},
        {"aiduel: a missing value", QUOR_AIDUEL_PROGRAM, "2 0 --map", "needs a value"},
        {"aiduel: an unknown option", QUOR_AIDUEL_PROGRAM, "--fast 2 0", "unknown option"},
        {"aiduel: a map that is not there", QUOR_AIDUEL_PROGRAM, "--games 1 --map Nowhere 2 0",
         "does not open"},
        {"aiduel: more kingdoms than the map holds", QUOR_AIDUEL_PROGRAM, "--games 2 hard easy easy",
         "\"Two Camps\" holds 2 kingdoms; 3 difficulties were given"},
        {"font: no arguments", QUOR_FONT_PROGRAM, "", "the output file is missing"},
        {"font: an option for a file", QUOR_FONT_PROGRAM, "--size aa 2 1", "is no output file"},
        {"contact sheet: no file", QUOR_CONTACTSHEET_PROGRAM, "", "the output file is missing"},
        {"contact sheet: an unknown option", QUOR_CONTACTSHEET_PROGRAM, "--big \"{dir}/sheet.bmp\"",
         "unknown option --big"},
        {"contact sheet: three files", QUOR_CONTACTSHEET_PROGRAM, "\"{dir}/a.bmp\" \"{dir}/b.bmp\" c.bmp",
         "too many arguments"},
        {"contact sheet: onto a folder", QUOR_CONTACTSHEET_PROGRAM, "\"{dir}/folder\"", "cannot write"},
        {"screens sheet: no content", QUOR_SCREENSSHEET_PROGRAM, "\"{dir}/folder\" \"{dir}/s.bmp\"",
         "is not a program folder"},
        {"screens sheet: one argument", QUOR_SCREENSSHEET_PROGRAM, "\"{dir}/folder\"",
         "it takes the content"},
        {"regression: no mode", QUOR_REGRESSION_GAME, "", "no mode given"},
        {"regression: an unknown mode", QUOR_REGRESSION_GAME, "replay a b", "unknown mode \"replay\""},
        {"regression: a history without its file", QUOR_REGRESSION_GAME, "history a b",
         "wrong number of arguments for history"},
    };
    for (const TCase& c : cases) {
        const TRun run = RunTool(c.program, Expand(c.arguments, tmp.Path().string()));
        // The status must be above 0 and not merely different from it, since -1 means that the
        // program did not start or did not exit normally.
        EXPECT_GT(run.status, 0) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        // The command runs through a shell, which can report a program killed by a signal as an
        // ordinary status above 128. The status alone would then let an abort pass, so the
        // runtime's own message is looked for as well.
        EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << c.name << ": " << run.output;
    }
    // Nothing half-made is left behind by the failures.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "tree"));
    // The wrap and unwrap cases write to "out", so this is the unfinished file that one of them
    // could leave.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "out.partial"));
}

// Help is asked for, not a mistake: it goes to standard output with status 0.
TEST(ToolInput, HelpIsAnswered) {
    for (const char* program : {QUORPACK_PROGRAM, QUOR_RLEWRITE_PROGRAM, QUOR_DDVMAKE_PROGRAM,
                                QUOR_CONTENT_PROGRAM, QUOR_AIDUEL_PROGRAM, QUOR_FONT_PROGRAM,
                                QUOR_CONTACTSHEET_PROGRAM, QUOR_SCREENSSHEET_PROGRAM, QUOR_REGRESSION_GAME}) {
        for (const char* ask : {"--help", "-h"}) {
            // A fresh folder for each question, so that a file left by --help cannot be blamed on
            // -h.
            CTempFolder tmp;
            // The tool starts inside the temporary folder, so a file it writes under a relative
            // name lands where the check below sees it.
            const std::string command = "cd \"" + tmp.Path().string() + "\" && \"" + program + "\"";
            // A second shell is needed for the change of folder. The inner command has double
            // quotes around its paths and is itself wrapped in single ones, so the paths must not
            // contain a single quote.
            const TRun run = RunTool("sh", "-c '" + command + " " + ask + "'");
            EXPECT_EQ(run.status, 0) << program << " " << ask;
            // Searching backwards from position 0 can match only at the start. Since both streams
            // are joined, a warning printed before the usage text would fail here too.
            EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << program << ": " << run.output;
            // Nothing is written: a picture named "--help" would be the tool
            // taking help for a file.
            EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << program << " " << ask;
        }
    }
}

// The scripts of tools/ answer help the same way, and refuse what they do not
// take with a sentence and status 2 before they build or run anything.
TEST(ToolInput, TheScriptsAnswerHelpAndRefuseWrongArguments) {
    const std::string tools = std::string(QUOR_SOURCE_DIR) + "/tools/";
    for (const char* script : {"ci-time.sh", "format.sh", "fuzz.sh", "netgame.sh", "random-input.sh",
                               "regen-golden.sh", "screenshots.sh"}) {
        // The script is handed to bash by name, so it needs no permission to be executed.
        const TRun run = RunTool("bash", "\"" + tools + script + "\" --help");
        EXPECT_EQ(run.status, 0) << script << ": " << run.output;
        // A status of 0 with little or no text is not an answer, so more than 40 bytes are
        // required.
        EXPECT_GT(run.output.size(), 40u) << script;
    }
    // These arguments are used without Expand, so {dir} has no meaning in them.
    const TCase wrong[] = {
        {"ci-time: a word for cores", "ci-time.sh", "many", "must be a whole number"},
        {"format: an unknown switch", "format.sh", "--fix", "unknown argument"},
        {"fuzz: an unknown target", "fuzz.sh", "5 nothing", "unknown target"},
        {"netgame: a stray word", "netgame.sh", "now", "unknown argument"},
        {"netgame: a word for a count", "netgame.sh", "-n two", "is not a whole number"},
        {"random input: a word for events", "random-input.sh", "many", "is not a whole number"},
        {"regen golden: an option", "regen-golden.sh", "--all", "unknown option"},
    };
    for (const TCase& c : wrong) {
        const TRun run = RunTool("bash", "\"" + tools + c.program + "\" " + c.arguments);
        // The status is compared exactly, unlike that of the programs above. This tells a refusal
        // from the 127 that bash returns for a script it cannot find.
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
}

// The same tools succeed on good input, and a good write replaces an older
// file whole.
TEST(ToolInput, GoodInputStillWorks) {
    CTempFolder tmp;
    tmp.Write("in/a.txt", "alpha");
    const std::string dir = tmp.Path().string();
    EXPECT_EQ(RunTool(QUORPACK_PROGRAM, "create \"" + dir + "/p.wdt\" \"" + dir + "/in\"").status, 0);
    // This reads the archive that the line before has made, so the two steps must stay in this
    // order.
    const TRun list = RunTool(QUORPACK_PROGRAM, "list \"" + dir + "/p.wdt\"");
    EXPECT_EQ(list.status, 0);
    // Member names are stored as the game looks them up, in capitals.
    EXPECT_NE(list.output.find("A.TXT"), std::string::npos) << list.output;
    EXPECT_EQ(RunTool(QUOR_DDVMAKE_PROGRAM, "\"" + dir + "/m.ddv\" 32 32 2").status, 0);
    // Asking for the size of a missing file throws, so this line also fails if the tool reports
    // success without writing anything.
    EXPECT_GT(std::filesystem::file_size(tmp.Path() / "m.ddv"), 0u);
    EXPECT_EQ(RunTool(QUOR_FONT_PROGRAM, "\"" + dir + "/f.fnt\" plain 1 1").status, 0);
    // After a good write only the finished file may remain, with no partial one beside it.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "m.ddv.partial"));
}

} // namespace
