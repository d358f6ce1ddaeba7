// Plays seeded games of computer kingdoms against each other on a starter
// map, headless, and prints who won and when:
//
//   aiduel [options] <difficulty> <difficulty> [<difficulty> ...]
//
// One difficulty per kingdom from kingdom 1 on: 0 (easy), 1 (normal), 2
// (hard), or "idle" for a kingdom that nobody plays. With two kingdoms the
// difficulties change sides every second game, so that neither the start
// nor the civilisation decides the count.
//
// Exit codes: 0 every game was played, 1 a game did not start, 2 bad
// arguments.
#include "tools/aiduel/AiDuel.h"
#include "tools/common/ToolInput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to stdout by --help and to stderr after an argument error. The limits and defaults in it
// are plain text, so a change to those in main has to be made here too.
const char kUsage[] = "usage: aiduel [options] <difficulty> <difficulty> [<difficulty> ...]\n"
                      "  one difficulty per kingdom of the map, from kingdom 1 on:\n"
                      "  0 or easy, 1 or normal, 2 or hard, or idle (a kingdom that does nothing)\n"
                      "options:\n"
                      "  --games N     games to play, 1 to 1000 (default 10)\n"
                      "  --seed S      the first game's seed, 0 to 1000000; the next games take\n"
                      "                the following numbers (default 1; 0 is the game's own\n"
                      "                random sequence)\n"
                      "  --map NAME    the starter map (default \"Two Camps\")\n"
                      "  --minutes M   the longest game, 1 to 600 minutes (default 60)\n"
                      "  --fixed       the difficulties keep their kingdoms in every game\n"
                      "  --trace       a line per kingdom and minute of game time\n"
                      "  --digest      each game's line ends with a digest of the world and of\n"
                      "                the computer players (equal for equal games)\n"
                      "  --help        this text\n";

// Returns the exit code for bad arguments, so that main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "aiduel: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The match is exact and case-sensitive: "hard" is taken, "Hard" is not. When nothing matches,
// difficulty is left as it was.
bool ParseDifficulty(const std::string& text, int& difficulty) {
    static const struct {
        const char* word;
        int value;
    } kWords[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"easy", 0}, {"normal", 1}, {"hard", 2}, {"idle", kDuelIdle}};
    for (const auto& w : kWords)
        if (text == w.word) {
            difficulty = w.value;
            return true;
        }
    return false;
}

// Both ways of writing a difficulty print as the word, so "2" and "hard" look the same in the
// output. Any value but 0, 1 and 2, kDuelIdle among them, prints as idle.
std::string DifficultyName(int d) {
    switch (d) {
    case 0:
        return "easy";
    case 1:
        return "normal";
    case 2:
        return "hard";
    default:
        return "idle";
    }
}

} // namespace

// All arguments are read and checked before the first game, so a bad one costs no playing time.
// The games then run one after another, each with its own settings and seed, and the tally is
// printed only when all of them were played.
int main(int argc, char** argv) {
    std::int64_t games = 10, seed = 1, minutes = 60;
    std::string map = "Two Camps";
    bool fixed = false, traced = false, digest = false;
    std::vector<int> difficulties;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // again as a difficulty. It does not look at what it takes: "--games --fixed" offers
        // "--fixed" as the count, which ParseInteger then refuses. At the end of the arguments it
        // fills error and returns null.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(what) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // Acts as soon as it is reached, so a bad argument before it is still reported as an
        // error, while those after it are not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--games" || arg == "--seed" || arg == "--minutes") {
            const char* text = value(arg.c_str());
            if (!text)
                return Fail(error);
            // The three number options share one branch; target, most and least are picked by the
            // option's name. Only the seed may be 0.
            std::int64_t* target = arg == "--games" ? &games : arg == "--seed" ? &seed : &minutes;
            const std::int64_t most = arg == "--games" ? 1000 : arg == "--seed" ? 1000000 : 600;
            const std::int64_t least = arg == "--seed" ? 0 : 1;
            // Skipping two characters drops the dashes, so the message speaks of "games" and not
            // "--games".
            if (!tool::ParseInteger(text, arg.c_str() + 2, least, most, target, &error))
                return Fail(error);
        } else if (arg == "--map") {
            const char* text = value("--map");
            if (!text)
                return Fail(error);
            map = text;
            if (map.empty())
                return Fail("the map name is empty");
        } else if (arg == "--fixed") {
            fixed = true;
        } else if (arg == "--trace") {
            traced = true;
        } else if (arg == "--digest") {
            digest = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // Tested before the difficulties, so anything else with a leading dash is an unknown
            // option. An idle kingdom therefore has to be written as the word; "-1" does not work.
            return Fail("unknown option \"" + arg + "\"");
        } else {
            int d = 0;
            if (!ParseDifficulty(arg, d))
                return Fail("\"" + arg + "\" is not a difficulty (0, 1, 2, easy, normal, hard or idle)");
            difficulties.push_back(d);
        }
    }
    // PlayDuel has the same limits, but checking here gives the usage text and exit code 2 instead
    // of a failed game and exit code 1.
    if (difficulties.size() < 2 || difficulties.size() > 8)
        return Fail("give one difficulty for each kingdom of the map, 2 to 8 of them");
    const bool alternate = !fixed && difficulties.size() == 2;

    std::printf("%-5s %-8s %-30s %s\n", "game", "seed", "kingdoms", "result");
    // Places 1 and up count wins by argument order. Place 0 counts games in which a kingdom fell
    // but no winner was named, which is the case with more than two kingdoms.
    std::vector<int> wins(difficulties.size() + 1, 0); // by the difficulty's first place
    int undecided = 0;
    for (std::int64_t g = 0; g < games; ++g) {
        TDuelSettings settings;
        settings.map = map;
        // Each game has its own seed: --seed 5 with three games plays 5, 6 and 7. The largest,
        // 1000000 + 999, fits easily.
        settings.seed = static_cast<std::uint32_t>(seed + g);
        // The 600 minutes allowed at most make 36000000 ms, well within 32 bits.
        settings.limitMs = static_cast<std::uint32_t>(minutes) * 60000u;
        settings.difficulties = difficulties;
        // g counts from 0, so the second, fourth and later even games are the swapped ones.
        const bool swapped = alternate && (g % 2) == 1;
        if (swapped)
            std::swap(settings.difficulties[0], settings.difficulties[1]);
        std::string sides;
        for (std::size_t k = 0; k < settings.difficulties.size(); ++k)
            sides += (k ? " " : "") + std::to_string(k + 1) + ":" + DifficultyName(settings.difficulties[k]);
        TDuelTrace trace;
        // Without --trace the function stays empty, which PlayOn tests before it calls it.
        if (traced)
            trace = [](std::uint32_t ms, const std::vector<TDuelKingdom>& kingdoms) {
                for (std::size_t k = 0; k < kingdoms.size(); ++k) {
                    const TDuelKingdom& t = kingdoms[k];
                    std::string kinds;
                    // Each entry brings its own leading space, so the list joins straight on to
                    // "kinds": three objects of class 12 add " 12x3".
                    for (const auto& [kind, count] : t.kinds)
                        kinds += " " + std::to_string(kind) + "x" + std::to_string(count);
                    std::printf(
                        "      %6s kingdom %zu: %u units, %u soldiers (%u across a river), %u buildings, "
                        "%u groups sent, "
                        "gold %u stone %u food %u wood %u; diggers %u/%u %u/%u %u/%u %u/%u, "
                        "%u builders, %u free; people %u/%u; tower fire %u s; kinds%s%s\n",
                        DuelClock(ms).c_str(), k + 1, t.units, t.soldiers, t.soldiersAcross, t.buildings,
                        t.groupsSent, t.resources[0], t.resources[1], t.resources[2], t.resources[3],
                        t.diggers[0], t.wanted[0], t.diggers[1], t.wanted[1], t.diggers[2], t.wanted[2],
                        t.diggers[3], t.wanted[3], t.builders, t.freePeons, t.population, t.populationLimit,
                        t.towerFireSeconds, kinds.c_str(), t.destroyedMs ? " (destroyed)" : "");
                }
                // Games can run long; flushing shows each minute at once even when the output goes
                // to a pipe or a file.
                std::fflush(stdout);
            };
        const TDuelResult result = PlayDuel(settings, trace);
        // The first game that does not start ends the whole run, without the closing tally.
        if (!result.started) {
            std::fprintf(stderr, "aiduel: %s\n", result.error.c_str());
            return 1;
        }
        std::string outcome;
        if (result.winner != 0) {
            outcome = "kingdom " + std::to_string(result.winner) + " (" +
                      DifficultyName(settings.difficulties[std::size_t(result.winner - 1)]) + ") wins at " +
                      DuelClock(result.firstDestroyedMs);
            // Counted by the difficulty's place in the arguments.
            const int place = swapped ? 3 - result.winner : result.winner;
            // In a swapped game kingdom 2 plays the first difficulty. With arguments "2 0", game 2
            // is played as 0 against 2, and a win by kingdom 2 is counted at place 3 - 2 = 1, for
            // hard.
            ++wins[std::size_t(place)];
        } else if (result.firstDestroyed != 0) {
            outcome = "kingdom " + std::to_string(result.firstDestroyed) + " destroyed at " +
                      DuelClock(result.firstDestroyedMs);
            ++wins[0];
        } else {
            // Shows the time really played, which can be shorter than the limit if the game's
            // clock stopped.
            outcome = "no kingdom destroyed in " + DuelClock(result.playedMs);
            ++undecided;
        }
        if (digest) {
            char text[32];
            // Padded to 16 hex digits, so digests line up and compare as text; with the label and
            // the final zero it takes 25 of the 32 characters.
            std::snprintf(text, sizeof text, " digest %016llx",
                          static_cast<unsigned long long>(result.digest));
            outcome += text;
        }
        std::printf("%-5lld %-8u %-30s %s\n", static_cast<long long>(g + 1), settings.seed, sides.c_str(),
                    outcome.c_str());
        std::fflush(stdout);
    }
    // With two kingdoms a destroyed one always gives a winner, so the two win counts and the
    // undecided games add up to the number of games.
    if (difficulties.size() == 2) {
        std::printf("%s: %d of %lld games won; %s: %d; undecided: %d\n",
                    DifficultyName(difficulties[0]).c_str(), wins[1], static_cast<long long>(games),
                    DifficultyName(difficulties[1]).c_str(), wins[2], undecided);
    } else {
        std::printf("games with a kingdom destroyed: %d of %lld\n", wins[0], static_cast<long long>(games));
    }
    return 0;
}
