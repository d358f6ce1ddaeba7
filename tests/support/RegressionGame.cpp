/*
 * Turns a text table of timed orders into headless games, and the histories of those games into
 * text that can be stored and compared. ReadRegressionScripts fills a map of scripts by section,
 * ScriptForMap picks one for a game, StartScriptedGame writes it into the player setup and session
 * before the map starts, and RunScript alternates issuing due commands with single ticks. The
 * resulting history goes through GoldenText to CompareWithGolden, or through HistoryText and back
 * through ParseHistory. Nothing is kept here between calls: cell clamping reads the global session
 * state, so orders can be issued only once a map has given it a size.
 */
#include "tests/support/RegressionGame.h"

#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "gamedata/mapfile/MapFile.h"
#include "QuorTestPaths.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Strips spaces, tabs and carriage returns at both ends, so a table saved with CRLF line ends
// reads the same as one with LF.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Text of nothing but blanks has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Folds one value into a running digest. The result depends on the order of the values, so the
// same numbers mixed in another order give another digest. Changing the constant or the shifts
// changes the digests GoldenText writes, and with them every stored golden file.
std::uint64_t Mix(std::uint64_t digest, std::uint64_t value) {
    digest ^= value + 0x9E3779B97F4A7C15ull + (digest << 6) + (digest >> 2);
    return digest;
}

// The verbs of the script table and the count of numbers each takes.
struct TVerb {
    const char* verb;
    // Integers on the line after the verb, not counting the order name: "order 2 NAME 5" has two,
    // 2 and 5.
    std::size_t numbers;
    bool named; // an order name comes before the last number
};
constexpr TVerb kVerbs[] = {
    {"move", 3, false},   {"goto", 3, false}, {"attack", 3, false}, {"guard", 3, false},
    {"patrol", 3, false}, {"stop", 1, false}, {"order", 2, true},   {"border", 2, true},
};

// Matches case and all, and returns a pointer into the constant table, or null for an unknown
// verb, which the reader reports as an error.
const TVerb* FindVerb(const std::string& verb) {
    for (const TVerb& v : kVerbs)
        if (verb == v.verb)
            return &v;
    return nullptr;
}

// Keeps a cell on the map: with a map size of 128, 130 becomes 127 and -3 becomes 0. The inner max
// keeps the upper bound at 0 when the size is 0, since std::clamp needs a bound that is not below
// the lower one.
std::int16_t ClampCell(int cell) {
    const int size = GetGameSessionState().mapSize;
    return static_cast<std::int16_t>(std::clamp(cell, 0, std::max(size - 1, 0)));
}

// Packs a clamped cell into one order argument, y in the high 16 bits and x in the low 16: x 5, y
// 3 gives 0x00030005.
std::uint32_t CellArgument(int x, int y) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(ClampCell(y))) << 16) |
           static_cast<std::uint16_t>(ClampCell(x));
}

std::string Describe(const TScriptCommand& command) {
    std::ostringstream out;
    out << "script line " << command.line << " (tick " << command.tick << ", " << command.verb << ")";
    return out.str();
}

} // namespace

// Takes the keys of the MAPS section, whose name is matched in any letter case. Blank lines, lines
// starting with a semicolon and keys of other sections are passed over.
std::vector<std::string> StarterMapNames() {
    std::vector<std::string> names;
    std::ifstream in(std::string(QUOR_STARTER_CONTENT) + "/MAPS/maps.ini");
    bool inMaps = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // For "[MAPS]" the bracket is found at 5, so 4 characters are taken from position 1.
            std::string section = line.substr(1, line.find(']') - 1);
            std::transform(section.begin(), section.end(), section.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            inMaps = section == "MAPS";
            continue;
        }
        // A line without an equals sign counts whole as a name, because find then gives npos.
        const std::string name = Trim(line.substr(0, line.find('=')));
        if (inMaps && !name.empty())
            names.push_back(name);
    }
    return names;
}

std::string MapIdentifier(const std::string& name) {
    std::string id;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            id += c;
    return id;
}

// Reads line by line, with `current` pointing at the section being filled. A line is a section
// head, a setting known by its first word, or else a command. The first error ends the reading and
// leaves the sections read so far in `scripts`, so a caller must not use the map after false. A
// file that cannot be opened leaves `scripts` as it was.
bool ReadRegressionScripts(const std::string& path, std::map<std::string, TRegressionScript>& scripts,
                           std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script table " + path;
        return false;
    }
    scripts.clear();
    TRegressionScript* current = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The comment is cut off before trimming, so a # anywhere ends the line, even within a
        // name.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.front() == '[') {
            if (line.back() != ']') {
                error = where + "unclosed section";
                return false;
            }
            // A section name met again continues the earlier section instead of replacing it. The
            // pointer stays valid as further sections are added, since std::map does not move its
            // elements.
            current = &scripts[Trim(line.substr(1, line.size() - 2))];
            continue;
        }
        if (!current) {
            error = where + "a line before the first section";
            return false;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "map") {
            std::string name;
            // The rest of the line is taken rather than one word, because map names may hold
            // spaces.
            std::getline(words, name);
            current->map = Trim(name);
            if (current->map.empty()) {
                error = where + "expected a map name after map";
                return false;
            }
            continue;
        }
        if (first == "suites") {
            // A second suites line in a section replaces the first rather than adding to it.
            current->suites.clear();
            for (std::string suite; words >> suite;) {
                if (std::find(std::begin(kRegressionSuites), std::end(kRegressionSuites), suite) ==
                    std::end(kRegressionSuites)) {
                    error = where + "unknown suite " + suite;
                    return false;
                }
                current->suites.push_back(suite);
            }
            if (current->suites.empty()) {
                error = where + "expected the names of suites after suites";
                return false;
            }
            continue;
        }
        if (first == "computers" || first == "difficulty") {
            long value = -1;
            const long most = first == "computers" ? 8 : 2;
            // Skipping blanks and then asking for the end of the line rejects trailing text:
            // "computers 3 x" fails. The test is on eof() and not on the stream, because skipping
            // blanks after a number that ended the line sets the fail bit too.
            if (!(words >> value) || value < 0 || value > most || !(words >> std::ws).eof()) {
                error = where + "expected one number from 0 to " + std::to_string(most) + " after " + first;
                return false;
            }
            (first == "computers" ? current->computers : current->difficulty) = static_cast<int>(value);
            continue;
        }
        // These share one check for a non-negative number; the limit of 8 applies to players
        // alone. A players value of 0 is accepted and means the map's own count.
        if (first == "ticks" || first == "save" || first == "players") {
            long value = -1;
            if (!(words >> value) || value < 0 || !(words >> std::ws).eof()) {
                error = where + "expected one number after " + first;
                return false;
            }
            if (first == "ticks")
                current->ticks = static_cast<std::uint32_t>(value);
            else if (first == "save")
                current->saveTick = static_cast<std::uint32_t>(value);
            else if (value <= 8)
                current->players = static_cast<int>(value);
            else {
                error = where + "at most 8 players";
                return false;
            }
            continue;
        }
        TScriptCommand command;
        command.line = number;
        char* end = nullptr;
        const unsigned long tick = std::strtoul(first.c_str(), &end, 10);
        const TVerb* verb = nullptr;
        // The first word must be a number to its last character: "5x" stops at the x, the verb
        // stays null and the line is refused.
        if (*end == '\0' && (words >> command.verb))
            verb = FindVerb(command.verb);
        if (!verb) {
            error = where + "expected <tick> <verb> with a verb of the table";
            return false;
        }
        command.tick = static_cast<std::uint32_t>(tick);
        for (std::size_t i = 0; i < verb->numbers; ++i) {
            // The order name is read just before the last number. For "order 2 NAME 5" the first
            // pass reads 2, the second reads NAME and then 5, leaving the numbers {2, 5}.
            if (verb->named && i + 1 == verb->numbers && !(words >> command.name)) {
                error = where + "missing order name";
                return false;
            }
            int value = 0;
            if (!(words >> value)) {
                error =
                    where + "expected " + std::to_string(verb->numbers) + " numbers after " + command.verb;
                return false;
            }
            command.numbers.push_back(value);
        }
        if (!(words >> std::ws).eof()) {
            error = where + "more arguments than " + command.verb + " takes";
            return false;
        }
        current->commands.push_back(command);
    }
    for (auto& [name, script] : scripts) {
        // The sort must be stable: commands of the same tick are issued in the order the table
        // gives them, and a later one may override an earlier one.
        std::stable_sort(script.commands.begin(), script.commands.end(),
                         [](const TScriptCommand& a, const TScriptCommand& b) { return a.tick < b.tick; });
        // The check runs after the whole table is read, so the settings may come in any order. It
        // covers defaults as well: a section with "ticks 1000" and no save line fails, because the
        // default save tick 1200 lies past its end.
        if (script.saveTick == 0 || script.saveTick >= script.ticks) {
            error = path + ": [" + name + "]: the save tick must lie inside the game";
            return false;
        }
    }
    return true;
}

bool PlaysSuite(const TRegressionScript& script, const std::string& suite) {
    return script.suites.empty() ||
           std::find(script.suites.begin(), script.suites.end(), suite) != script.suites.end();
}

// Starter maps come in the order of maps.ini, the table's own games after them in the sorted order
// of the map.
std::vector<std::string> RegressionGameNames(const std::map<std::string, TRegressionScript>& scripts,
                                             const char* suite) {
    std::vector<std::string> names = StarterMapNames();
    for (const auto& [name, script] : scripts)
        if (!script.map.empty())
            names.push_back(name);
    // Suites are looked up through ScriptForMap, so a starter map without a section of its own
    // follows the suites of the "*" section.
    if (suite)
        std::erase_if(
            names, [&](const std::string& name) { return !PlaysSuite(ScriptForMap(scripts, name), suite); });
    return names;
}

std::string PlayedMap(const std::string& game, const TRegressionScript& script) {
    return script.map.empty() ? game : script.map;
}

// Returns a copy. With neither section present, the default script runs 2400 ticks without
// commands.
TRegressionScript ScriptForMap(const std::map<std::string, TRegressionScript>& scripts,
                               const std::string& map) {
    auto it = scripts.find(map);
    if (it == scripts.end())
        it = scripts.find("*");
    return it == scripts.end() ? TRegressionScript{} : it->second;
}

int StarterMapPlayers(const std::string& map) {
    tagMapHandle* handle = OpenMapFile(("MAPS\\" + map + ".wmp").c_str());
    if (!handle)
        return 0;
    // A header count of 0 is raised to 1, which keeps 0 free to mean that the map did not open.
    const int players = std::max<int>(handle->playerCount, 1);
    CloseMapFile(handle);
    return players;
}

// All setup is done before StartMap. A player count in the script is used as given, without
// opening the map first; otherwise the map's header supplies it, and a map that does not open ends
// the start here.
int StartScriptedGame(CHeadlessGame& game, const std::string& name, const TRegressionScript& script) {
    const std::string map = PlayedMap(name, script);
    const int players = script.players ? script.players : StarterMapPlayers(map);
    if (players <= 0)
        return 1;
    game.SetPlayers(std::min(players, 8));
    // Computer players fill the slots from 1 up, so any count above 0 hands kingdom 1, whose units
    // the script commands address, to the computer.
    for (int n = 1; n <= script.computers; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    if (script.difficulty >= 0) {
        // As the setup screens give it: the session's difficulty and the
        // option byte that saved games and demos carry.
        TGameSessionState& session = GetGameSessionState();
        session.difficulty = static_cast<std::uint8_t>(script.difficulty);
        session.netOptions.byteOption = static_cast<std::uint8_t>(script.difficulty);
    }
    return game.StartMap(map.c_str());
}

// Looks for commands whose tick equals the current one, so it has to be called once at each tick:
// a tick passed over loses its commands, and a second call at the same tick issues them again. A
// refusal is recorded and the remaining commands still go out.
void IssueDueCommands(CHeadlessGame& game, const TRegressionScript& script,
                      std::vector<std::string>& refused) {
    const std::uint32_t tick = game.CurrentTick();
    for (const TScriptCommand& command : script.commands) {
        if (command.tick != tick)
            continue;
        const std::vector<int>& n = command.numbers;
        const bool onBuilding = command.verb == "border";
        // The list is fetched anew for each command, because the numbers in the script are places,
        // counted from 0, in the list as it stands now. Losing a unit can make the same number
        // mean another one.
        const std::vector<CWVisualObject*> own = onBuilding ? game.Buildings(1) : game.Units(1);
        if (n[0] < 0 || static_cast<std::size_t>(n[0]) >= own.size()) {
            refused.push_back(Describe(command) + ": no such " + (onBuilding ? "building" : "unit"));
            continue;
        }
        CWVisualObject& object = *own[static_cast<std::size_t>(n[0])];
        CWVisualObject* target = nullptr;
        if (command.verb == "attack" || command.verb == "guard") {
            const std::vector<CWVisualObject*> others = game.Units(static_cast<std::uint8_t>(n[1]));
            if (n[2] < 0 || static_cast<std::size_t>(n[2]) >= others.size()) {
                refused.push_back(Describe(command) + ": no such target");
                continue;
            }
            target = others[static_cast<std::size_t>(n[2])];
        }
        bool issued = false;
        if (command.verb == "move") {
            // The offsets are added to the unit's present cell: a unit at (10, 20) with "move 0 10
            // 4" is sent to (20, 24).
            issued = game.Order(object, ClampCell(object.tileX + n[1]), ClampCell(object.tileY + n[2]));
        } else if (command.verb == "goto") {
            issued = game.Order(object, ClampCell(n[1]), ClampCell(n[2]));
        } else if (target) {
            // A target is set for attack and guard alone, and a missing one has already been
            // refused above. The verb itself serves as the order name, and the flag marks the
            // argument as an object handle rather than a plain number.
            issued = IssueExecOrder(&object, command.verb.c_str(), kOrderArgumentHandle | target->GetHandle(),
                                    nullptr, 0);
        } else if (command.verb == "patrol") {
            // Two cells do not fit the single argument, so they go as an array with its count:
            // first where the unit stands, then the far end.
            const std::uint32_t ends[2] = {CellArgument(object.tileX, object.tileY),
                                           CellArgument(object.tileX + n[1], object.tileY + n[2])};
            issued = IssueExecOrder(&object, "patrol", 2, ends, 0);
        } else if (command.verb == "stop") {
            issued = IssueExecOrder(&object, "stop", 0, nullptr, 0);
        } else {
            // Both "order" and "border" end here; they differ only in which list the object came
            // from.
            issued =
                IssueExecOrder(&object, command.name.c_str(), static_cast<std::uint32_t>(n[1]), nullptr, 0);
        }
        if (!issued)
            refused.push_back(Describe(command) + ": the command issuer refused it");
    }
}

int ScheduleOtherPlayersOrders(CHeadlessGame& game, int players) {
    // Lets through ticks 30, 330, 630 and so on.
    if (game.CurrentTick() % 300 != 30)
        return 0;
    int scheduled = 0;
    for (int k = 2; k <= players; ++k) {
        std::vector<CWVisualObject*> army = game.Soldiers(static_cast<std::uint8_t>(k));
        if (army.empty())
            army = game.Units(static_cast<std::uint8_t>(k));
        // With 4 players, 2 marches on 3, 3 on 4 and 4 on 1. A kingdom whose next neighbour has no
        // units gives no order this time; it does not look further round the ring.
        const int next = k % players + 1;
        const std::vector<CWVisualObject*> targets = game.Units(static_cast<std::uint8_t>(next));
        if (army.empty() || targets.empty())
            continue;
        if (game.ScheduleOrderAsOwner(army, targets.front()->tileX, targets.front()->tileY))
            ++scheduled;
    }
    return scheduled;
}

// Walks the records after the fixed header. A record is a 16-bit player and a 16-bit size, low
// byte first, then its data. A file that ends right after the header gives 0, while a record cut
// short gives -1 rather than a partial count.
int CountDemoCommandsOfOtherPlayers(const std::string& path) {
    constexpr std::size_t kHeaderSize = 6110;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return -1;
    if (bytes.size() < kHeaderSize)
        return -1;
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    int count = 0;
    std::size_t pos = kHeaderSize;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 4)
            return -1;
        const std::uint16_t player = word(pos);
        // The size counts its own two bytes but not the player word, so a record of size 10 takes
        // 12 bytes. Records with player 0xFFFF have a fixed length of 6 bytes, and their second
        // word is not read as a size.
        const std::size_t size = player == 0xFFFF ? 4 : word(pos + 2);
        // The subtraction cannot wrap, since at least 4 bytes are known to remain. A size below 4
        // is refused.
        if (size < 4 || bytes.size() - pos - 2 < size)
            return -1;
        if (player != 0xFFFF && player != 0)
            ++count;
        pos += 2 + size;
    }
    return count;
}

// Starts from the game's current tick, so a game can be run in stages with rising `end` values.
// Commands go out before the tick is run, and those set for tick `end` itself are left for a later
// call.
void RunScript(CHeadlessGame& game, const TRegressionScript& script, std::uint32_t end,
               std::vector<std::string>& refused, const std::function<void()>& afterTick) {
    while (game.CurrentTick() < end) {
        const std::uint32_t before = game.CurrentTick();
        IssueDueCommands(game, script, refused);
        game.RunTicks(1);
        if (afterTick)
            afterTick();
        // Without this a finished game, whose tick no longer moves, would loop forever and issue
        // the same commands again. `afterTick` has already run for this last pass.
        if (game.CurrentTick() == before)
            break; // the game ended
    }
}

// Blocks are counted in recorded ticks, not by tick number: 250 records give lines after 100, 200
// and 250. An empty history gives the header and a final line of zeros.
std::string GoldenText(const std::string& map, const std::map<std::uint32_t, CHeadlessGame::TTick>& history) {
    std::string text =
        "# The per-tick history of the scripted game on \"" + map +
        "\" (tests/regression/scripts.txt).\n# Written by " + kRegenerateGoldenCommand +
        "; never edit by hand.\n# <last tick of block> <its sync value> <digest of the block>\n";
    char line[96];
    std::uint64_t block = 0;
    std::uint32_t inBlock = 0;
    std::uint32_t lastTick = 0;
    for (const auto& [tick, record] : history) {
        // Mixing in the tick number makes a missing or shifted tick show even when the states are
        // equal.
        block = Mix(Mix(Mix(block, tick), record.sync), record.world);
        ++inBlock;
        lastTick = tick;
        if (inBlock == kGoldenBlock || tick == history.rbegin()->first) {
            std::snprintf(line, sizeof line, "%06" PRIu32 " %08" PRIx32 " %016" PRIx64 "\n", tick,
                          record.sync, block);
            text += line;
            // Each block starts again from 0, so a difference in one tick changes the digest of
            // its own block and does not carry into later lines.
            block = 0;
            inBlock = 0;
        }
    }
    std::snprintf(line, sizeof line, "final %06" PRIu32 " %016" PRIx64 "\n", lastTick,
                  history.empty() ? 0 : history.rbegin()->second.world);
    return text + line;
}

std::string GoldenPath(const std::string& folder, const std::string& map) {
    return folder + "/" + MapIdentifier(map) + ".golden";
}

// Compares line by line, so a missing newline at the end of the file makes no difference.
std::string CompareWithGolden(const std::string& path, const std::string& text) {
    const std::string fix = "; if the change is meant, run " + std::string(kRegenerateGoldenCommand) +
                            " and commit the new golden files";
    std::ifstream in(path);
    if (!in)
        return "the golden file " + path + " is missing" + fix;
    std::istringstream expected(std::string(std::istreambuf_iterator<char>(in), {}));
    std::istringstream actual(text);
    std::string want, got;
    for (int line = 1;; ++line) {
        // Both texts are read before either is tested, which keeps them in step. When one ends
        // first, that counts as the first difference.
        const bool hasWant = static_cast<bool>(std::getline(expected, want));
        const bool hasGot = static_cast<bool>(std::getline(actual, got));
        if (!hasWant && !hasGot)
            return "";
        if (hasWant != hasGot || want != got)
            return path + ":" + std::to_string(line) + ": expected \"" + want + "\", the game gave \"" + got +
                   "\"" + fix;
    }
}

// Ticks are written in decimal, sync values and world digests in hexadecimal; ParseHistory depends
// on this layout.
std::string HistoryText(const std::map<std::uint32_t, CHeadlessGame::TTick>& history) {
    std::string text;
    char line[64];
    for (const auto& [tick, record] : history) {
        std::snprintf(line, sizeof line, "%" PRIu32 " %08" PRIx32 " %016" PRIx64 "\n", tick, record.sync,
                      record.world);
        text += line;
    }
    return text;
}

// Stops at the first line without three numbers, a blank one included, and leaves the records read
// until then in `history`. Empty text is accepted as an empty history.
bool ParseHistory(const std::string& text, std::map<std::uint32_t, CHeadlessGame::TTick>& history) {
    history.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // sscanf needs variables of exactly the types its format names, so the values are read
        // into these and narrowed when stored.
        unsigned long tick = 0, sync = 0;
        unsigned long long world = 0;
        if (std::sscanf(line.c_str(), "%lu %lx %llx", &tick, &sync, &world) != 3)
            return false;
        history[static_cast<std::uint32_t>(tick)] = {static_cast<std::uint32_t>(sync), world};
    }
    return true;
}
