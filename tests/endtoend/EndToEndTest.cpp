// The built game program as a player meets it: each test starts the program
// headless in a program folder of its own (the starter content linked in) and
// drives it from its title screen by an input script of scripts/, whose
// checks name the screens, texts and counters the player must see; a check
// that fails ends the program with a failure status. Every script is played
// by two processes at once, which must end normally and log the same
// synchronisation value at every tick of their games.
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The longest a program may run before it is ended as hung.
constexpr int kTimeoutSeconds = 900;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One program's run: its folder, exit status, standard error and the log of
// its synchronisation values.
struct TRun {
    fs::path folder;
    int status = -1;
    std::string err;
    std::string syncLog;
};

class EndToEnd : public ::testing::Test {
protected:
    // A program folder "Game" in `tmp`: the starter content linked in, the
    // program and quor.ini its own (the program rewrites quor.ini at its
    // end), and the folders it writes (saved games, demos, logs) made there.
    static fs::path MakeProgramFolder(const CTempFolder& tmp) {
        const fs::path folder = LinkedProgramFolder(tmp, {"quor", "quor.ini", "save", "demos", "logs"});
        fs::copy_file(fs::path(QUOR_STARTER_CONTENT_DIR) / "quor.ini", folder / "quor.ini");
        std::error_code ec;
        fs::create_hard_link(QUOR_GAME_PROGRAM, folder / "quor", ec);
        if (ec)
            fs::copy_file(QUOR_GAME_PROGRAM, folder / "quor");
        return folder;
    }

    // Plays scripts/`script` in `count` programs at once, each in a folder
    // of its own (`prepare` may put files into it first), with the words
    // `args` after the test options.
    std::vector<TRun> Play(std::size_t count, const std::string& script, const std::string& args = "",
                           const std::function<void(const fs::path&)>& prepare = nullptr) {
        const std::string scriptPath = std::string(QUOR_SOURCE_DIR) + "/tests/endtoend/scripts/" + script;
        std::vector<TRun> runs(count);
        std::string command;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            m_tmp.push_back(std::make_unique<CTempFolder>());
            runs[i].folder = MakeProgramFolder(*m_tmp.back());
            if (prepare)
                prepare(runs[i].folder);
            const std::string dir = runs[i].folder.string();
            command += "(cd '" + dir +
                       "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER QUOR_HEADLESS=1 "
                       "SDL_AUDIODRIVER=dummy timeout -k 10 " +
                       std::to_string(kTimeoutSeconds) + " ./quor --input-script '" + scriptPath +
                       "' --sync-log sync.log " + args +
                       " -multiinst >out.txt 2>err.txt; echo $? >status.txt) & ";
        }
        command += "wait";
        EXPECT_EQ(std::system(command.c_str()), 0);
        for (TRun& run : runs) {
            run.status = std::atoi(ReadFile(run.folder / "status.txt").c_str());
            run.err = ReadFile(run.folder / "err.txt");
            run.syncLog = ReadFile(run.folder / "sync.log");
        }
        return runs;
    }
    std::vector<TRun> PlayTwice(const std::string& script, const std::string& args = "",
                                const std::function<void(const fs::path&)>& prepare = nullptr) {
        return Play(2, script, args, prepare);
    }

    // Both programs ended normally (every check of the script held) and
    // logged the same synchronisation values; with `game`, over some ticks.
    static void ExpectNormalAndAlike(const std::vector<TRun>& runs, bool game) {
        ASSERT_EQ(runs.size(), 2u);
        for (const TRun& run : runs)
            EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(runs[0].syncLog == runs[1].syncLog) << "the two processes differ";
        if (game)
            EXPECT_GT(Lines(runs[0].syncLog), 100u);
        else
            EXPECT_EQ(runs[0].syncLog, "");
    }

    static std::size_t Lines(const std::string& text) {
        std::size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        return lines;
    }

    std::vector<std::unique_ptr<CTempFolder>> m_tmp;
};

// The mean brightness (red + green + blue, each 0-255) of a rectangle of a
// screenshot the program wrote: a .bmp of 16 bits (with or without colour
// masks), 24 or 32 bits. -1 when the file does not read as one.
double MeanBrightness(const fs::path& path, int left, int top, int right, int bottom) {
    const std::string bytes = ReadFile(path);
    const auto u8 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    const auto u16 = [&](std::size_t at) { return u8(at) | u8(at + 1) << 8; };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return -1;
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const std::uint32_t bits = u16(28);
    const std::uint32_t compression = u32(30);
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (compression == 3)
        for (int i = 0; i < 3; ++i)
            masks[i] = u32(54 + 4 * i);
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (width <= 0 || rows <= 0 || (bits != 16 && bits != 24 && bits != 32) || right >= width ||
        bottom >= rows || left > right || top > bottom ||
        offset + stride * static_cast<std::size_t>(rows) > bytes.size())
        return -1;
    const auto channel = [](std::uint32_t pixel, std::uint32_t mask) {
        if (!mask)
            return 0.0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        return 255.0 * ((pixel & mask) >> shift) / (mask >> shift);
    };
    double sum = 0;
    for (int y = top; y <= bottom; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(height < 0 ? y : rows - 1 - y);
        for (int x = left; x <= right; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * (bits / 8);
            if (bits == 16) {
                const std::uint32_t pixel = u16(at);
                sum += channel(pixel, masks[0]) + channel(pixel, masks[1]) + channel(pixel, masks[2]);
            } else {
                sum += u8(at) + u8(at + 1) + u8(at + 2);
            }
        }
    }
    return sum / (double(right - left + 1) * double(bottom - top + 1));
}

TEST_F(EndToEnd, TitleMainMenuAndQuit) {
    ExpectNormalAndAlike(PlayTwice("menus.txt"), false);
}

TEST_F(EndToEnd, CreditsScrollToTheirEnd) {
    ExpectNormalAndAlike(PlayTwice("credits.txt"), false);
}

// The computer defeats a player who does nothing on every difficulty.
TEST_F(EndToEnd, CustomMapEasyComputerWins) {
    ExpectNormalAndAlike(PlayTwice("custom-easy.txt"), true);
}

TEST_F(EndToEnd, CustomMapNormalComputerWins) {
    ExpectNormalAndAlike(PlayTwice("custom-normal.txt"), true);
}

TEST_F(EndToEnd, CustomMapHardComputerWins) {
    ExpectNormalAndAlike(PlayTwice("custom-hard.txt"), true);
}

TEST_F(EndToEnd, RandomMapGame) {
    ExpectNormalAndAlike(PlayTwice("random-map.txt"), true);
}

TEST_F(EndToEnd, SavedGameLoadedFromTheMenu) {
    ExpectNormalAndAlike(PlayTwice("save-load.txt"), true);
}

TEST_F(EndToEnd, CampaignFirstMission) {
    ExpectNormalAndAlike(PlayTwice("campaign.txt"), true);
}

// A game recorded as a demo by one program, then replayed by two: the
// replays are alike, and each of their ticks is the recorded game's.
TEST_F(EndToEnd, DemoRecordedAndReplayed) {
    const std::vector<TRun> recorded = Play(1, "demo-record.txt", "-record e2e.wdm");
    ASSERT_EQ(recorded[0].status, 0) << recorded[0].err;
    const fs::path demo = recorded[0].folder / "e2e.wdm";
    ASSERT_TRUE(fs::exists(demo));
    const std::vector<TRun> replays =
        PlayTwice("demo-replay.txt", "-demo e2e.wdm",
                  [&](const fs::path& folder) { fs::copy_file(demo, folder / "e2e.wdm"); });
    ExpectNormalAndAlike(replays, true);
    ASSERT_LT(replays[0].syncLog.size(), recorded[0].syncLog.size());
    EXPECT_EQ(recorded[0].syncLog.compare(0, replays[0].syncLog.size(), replays[0].syncLog), 0)
        << "the replay left the recorded game";
}

// With the starter configuration's day and night, the battlefield grows
// dark once the clock has passed 22:00 and is as bright as at the start
// again past 6:30 the next morning (the same place, read from the
// screenshots of the running program).
TEST_F(EndToEnd, NightDarkensTheBattlefieldUntilMorning) {
    const std::vector<TRun> runs = PlayTwice("day-night.txt");
    ExpectNormalAndAlike(runs, true);
    // The middle of the battlefield, clear of the side panel and the top bar.
    const auto brightness = [&](const char* name) {
        return MeanBrightness(runs[0].folder / name, 300, 120, 900, 560);
    };
    const double day = brightness("day.bmp");
    const double night = brightness("night.bmp");
    const double morning = brightness("morning.bmp");
    ASSERT_GT(day, 0);
    ASSERT_GT(night, 0);
    ASSERT_GT(morning, 0);
    EXPECT_LT(night, day * 0.8) << "day " << day << ", night " << night;
    EXPECT_NEAR(morning, day, day * 0.05) << "day " << day << ", morning " << morning;
}

} // namespace
