// Plays the regression suite's scripted games (tests/regression/scripts.txt)
// on the starter maps outside the tests:
//
//   regression_game golden <script table> <golden folder> [game ...]
//       writes the golden file of every game of the golden suite (every
//       starter map of MAPS\maps.ini, then the table's games on a map of
//       their own that play it), or of the named games; run on purpose when
//       a change of the game's behaviour is meant (tools/regen-golden.sh);
//   regression_game history <script table> <map> <output file>
//       writes the game's whole per-tick history: the other process of the
//       suite's two-process comparison.
//
// Exit codes: 0 done, 1 a game failed (a map that does not start, a command
// that the issuers refused, a game that ended early), 2 bad arguments.
#include "tests/support/RegressionGame.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Plays the map's script to its end into `history`; false with a message on
// stderr when the game does not go as its script says.
bool Play(const std::map<std::string, TRegressionScript>& scripts, const std::string& map,
          std::map<std::uint32_t, CHeadlessGame::TTick>& history) {
    const TRegressionScript script = ScriptForMap(scripts, map);
    CHeadlessGame game;
    if (!game.IsReady()) {
        std::fprintf(stderr, "regression_game: the starter content is missing\n");
        return false;
    }
    if (StartScriptedGame(game, map, script) != 0) {
        std::fprintf(stderr, "regression_game: \"%s\" does not start\n", map.c_str());
        return false;
    }
    std::vector<std::string> refused;
    RunScript(game, script, script.ticks, refused);
    for (const std::string& line : refused)
        std::fprintf(stderr, "regression_game: \"%s\": %s\n", map.c_str(), line.c_str());
    if (game.CurrentTick() != script.ticks) {
        std::fprintf(stderr, "regression_game: \"%s\" ended at tick %u\n", map.c_str(), game.CurrentTick());
        return false;
    }
    history = game.History();
    return refused.empty();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "regression_game: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char usage[] = "usage: regression_game golden <script table> <golden folder> [game ...]\n"
                         "       regression_game history <script table> <game> <output file>\n";
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 2 && (mode == "--help" || mode == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if ((mode != "golden" || argc < 4) && (mode != "history" || argc != 5)) {
        const std::string why = mode == "golden" || mode == "history"
                                    ? "wrong number of arguments for " + mode
                                : mode.empty() ? std::string("no mode given")
                                               : "unknown mode \"" + mode + "\"";
        std::fprintf(stderr, "regression_game: %s\n%s", why.c_str(), usage);
        return 2;
    }
    std::map<std::string, TRegressionScript> scripts;
    std::string error;
    if (!ReadRegressionScripts(argv[2], scripts, error)) {
        std::fprintf(stderr, "regression_game: %s\n", error.c_str());
        return 2;
    }
    std::map<std::uint32_t, CHeadlessGame::TTick> history;
    if (mode == "history")
        return Play(scripts, argv[3], history) && WriteFile(argv[4], HistoryText(history)) ? 0 : 1;

    std::vector<std::string> maps(argv + 4, argv + argc);
    if (maps.empty())
        maps = RegressionGameNames(scripts, "golden");
    if (maps.empty()) {
        std::fprintf(stderr, "regression_game: the starter content lists no maps\n");
        return 1;
    }
    for (const std::string& map : maps) {
        if (!Play(scripts, map, history))
            return 1;
        const std::string path = GoldenPath(argv[3], map);
        if (!WriteFile(path, GoldenText(map, history)))
            return 1;
        std::printf("%s: %zu ticks\n", path.c_str(), history.size());
    }
    return 0;
}
