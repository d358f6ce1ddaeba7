// The seam census of the game program. A seam of game/ is found in the
// headers by what it is, not by what its functions are called: a class whose
// virtual operations all have a body (none is pure), with a free function
// that takes a pointer to it (the setter or installer) and a free function
// without arguments that answers it (the getter). The program is started as
// main starts it (headless, a saved game on its command line) and, while the
// game runs, each seam's installed object is read slot by slot from its
// table of operations: an operation that the installed object answers with
// the seam class's own body, where that body does nothing but answer a
// constant or an argument, is at its do-nothing default, and an installed
// object of a class that the tests define is a stand-in. Either is a finding;
// the few operations that do nothing in this program are listed below, each
// with its reason.
#include "game/ai/AiSessionServices.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/ClientSync.h"
#include "game/session/GameFlowServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ProgramServices.h"
#include "game/session/StartScreenServices.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Peon.h"
#include "game/net/NetSession.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

// UNFINISHED: the source scan runs far too long under the sanitizers (a std::regex
// per operation over every source); its tests are disabled until the scan
// reads the sources with plain string searches.
namespace {

namespace fs = std::filesystem;

// ---- What the sources declare ----

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The text with its comments and string literals blanked out (lengths kept).
std::string Code(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        } else if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote) {
                if (out[i] == '\\' && i + 1 < out.size())
                    out[i++] = ' ';
                out[i++] = ' ';
            }
        }
    }
    return out;
}

// The position just after the brace that closes the one at `open`.
std::size_t BlockEnd(const std::string& code, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (code[i] == '{')
            ++depth;
        else if (code[i] == '}' && --depth == 0)
            return i + 1;
    }
    return code.size();
}

// A body that does nothing but answer a constant or an argument (what a
// do-nothing default is): empty, or one return of a literal or a name, with
// any number of "(void)name;" beside it.
bool DoesNothing(const std::string& body) {
    static const std::regex voids(R"(\(void\)\s*\w+\s*;)");
    static const std::regex plain(R"(^\s*(return\s*(\{\s*\}|-?\w+|\s*)\s*;)?\s*$)");
    const std::string rest = std::regex_replace(body, voids, " ");
    return std::regex_match(rest, plain);
}

// One seam as the headers of game/ declare it: the operations in the order of
// its table (a virtual destructor takes two slots), and for each whether the
// class's own body does nothing.
struct TSeamDecl {
    std::string name;
    std::string header;
    std::vector<std::string> slots;
    std::vector<bool> doesNothing;
};

// The out-of-line bodies of `cls::op` in the sources of game/.
std::vector<std::string> OutOfLineBodies(const std::map<fs::path, std::string>& sources,
                                         const std::string& cls, const std::string& op) {
    std::vector<std::string> bodies;
    const std::regex head("\\b" + cls + "::" + op + "\\s*\\(");
    for (const auto& [path, code] : sources) {
        for (std::sregex_iterator it(code.begin(), code.end(), head), end; it != end; ++it) {
            std::size_t p = static_cast<std::size_t>(it->position() + it->length());
            int depth = 1;
            for (; p < code.size() && depth; ++p)
                depth += code[p] == '(' ? 1 : code[p] == ')' ? -1 : 0;
            const std::size_t open = code.find_first_of("{;", p);
            if (open == std::string::npos || code[open] != '{')
                continue;
            bodies.push_back(code.substr(open + 1, BlockEnd(code, open) - open - 2));
        }
    }
    return bodies;
}

std::vector<TSeamDecl> SeamsOfTheSources(const fs::path& root) {
    std::map<fs::path, std::string> headers, sources;
    for (const auto& entry : fs::recursive_directory_iterator(root / "game")) {
        if (!entry.is_regular_file())
            continue;
        const auto ext = entry.path().extension();
        if (ext == ".h")
            headers[entry.path()] = Code(ReadText(entry.path()));
        else if (ext == ".cpp")
            sources[entry.path()] = Code(ReadText(entry.path()));
    }
    // The free functions: those that take one pointer to a class, and those
    // without arguments that answer a reference or a pointer to one.
    std::set<std::string> taken, answered;
    static const std::regex setter(R"((?:^|\n)\s*\w+\s+\w+\(\s*(\w+)\s*\*\s*\w*\s*\)\s*;)");
    static const std::regex getter(R"((?:^|\n)\s*(?:const\s+)?(\w+)\s*[&*]\s*\w+\(\s*\)\s*;)");
    for (const auto& [path, code] : headers) {
        for (std::sregex_iterator it(code.begin(), code.end(), setter), end; it != end; ++it)
            taken.insert((*it)[1]);
        for (std::sregex_iterator it(code.begin(), code.end(), getter), end; it != end; ++it)
            answered.insert((*it)[1]);
    }
    std::vector<TSeamDecl> seams;
    static const std::regex head(R"(\b(?:class|struct)\s+(\w+)\s*(final\s*)?(:[^{;]*)?\{)");
    for (const auto& [path, code] : headers) {
        for (std::sregex_iterator it(code.begin(), code.end(), head), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if ((*it)[3].matched || !taken.count(name) || !answered.count(name))
                continue;
            const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
            const std::size_t close = BlockEnd(code, open);
            TSeamDecl seam{name, fs::relative(path, root).string(), {}, {}};
            bool pure = false;
            // The members at the class's own level.
            std::size_t p = open + 1;
            while (p < close - 1) {
                const std::size_t next = code.find_first_of("{;", p);
                if (next == std::string::npos || next >= close - 1)
                    break;
                std::string decl = code.substr(p, next - p);
                const std::size_t bodyEnd = code[next] == '{' ? BlockEnd(code, next) : next + 1;
                const std::size_t v = decl.find("virtual");
                if (v != std::string::npos &&
                    (v == 0 || !std::isalnum(static_cast<unsigned char>(decl[v - 1])))) {
                    const std::size_t paren = decl.find('(');
                    std::size_t e = paren;
                    while (e > 0 && std::isspace(static_cast<unsigned char>(decl[e - 1])))
                        --e;
                    std::size_t b = e;
                    while (b > 0 && (std::isalnum(static_cast<unsigned char>(decl[b - 1])) ||
                                     decl[b - 1] == '_' || decl[b - 1] == '~'))
                        --b;
                    const std::string op = decl.substr(b, e - b);
                    bool nothing = false;
                    if (std::regex_search(decl, std::regex(R"(=\s*0\s*$)")))
                        pure = true;
                    if (code[next] == '{') {
                        nothing = DoesNothing(code.substr(next + 1, bodyEnd - next - 2));
                    } else if (op[0] == '~' || std::regex_search(decl, std::regex(R"(=\s*default\s*$)"))) {
                        nothing = true;
                    } else {
                        const std::vector<std::string> bodies = OutOfLineBodies(sources, name, op);
                        nothing = !bodies.empty() && std::all_of(bodies.begin(), bodies.end(), DoesNothing);
                    }
                    const int count = op[0] == '~' ? 2 : 1;
                    for (int i = 0; i < count; ++i) {
                        seam.slots.push_back(op);
                        seam.doesNothing.push_back(nothing);
                    }
                }
                p = bodyEnd;
            }
            if (!pure && !seam.slots.empty())
                seams.push_back(std::move(seam));
        }
    }
    std::sort(seams.begin(), seams.end(),
              [](const TSeamDecl& a, const TSeamDecl& b) { return a.name < b.name; });
    return seams;
}

// The classes that the tests define (the stand-ins among them).
std::set<std::string> ClassesOfTheTests(const fs::path& root) {
    std::set<std::string> names;
    static const std::regex head(R"(\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{])");
    for (const auto& entry : fs::recursive_directory_iterator(root / "tests")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string code = Code(ReadText(entry.path()));
        for (std::sregex_iterator it(code.begin(), code.end(), head), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

// ---- The running program ----

// An installed seam object as the census reads it: its table of operations
// beside the seam class's own, and the name of its class.
struct TSnapshot {
    std::string seam;
    std::string type;
    std::vector<const void*> installed;
    std::vector<const void*> defaults;
};

// How the census reaches a seam: its getter, and an object of the seam class
// itself (the defaults).
struct TRow {
    std::string seam;
    std::function<TSnapshot(std::size_t slots)> read;
};

std::string Demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : type.name();
    const std::size_t colons = text.rfind("::");
    return colons == std::string::npos ? text : text.substr(colons + 2);
}

std::vector<const void*> Slots(const void* object, std::size_t count) {
    // The first word of a polymorphic object points at its table of
    // operations.
    const void* const* table = *static_cast<const void* const* const*>(object);
    return std::vector<const void*>(table, table + count);
}

template <class Seam, Seam& (*Get)()> TRow Row(const char* name) {
    return {name, [name](std::size_t count) {
                static Seam defaults;
                const Seam& installed = Get();
                return TSnapshot{name, Demangled(typeid(installed)), Slots(&installed, count),
                                 Slots(&defaults, count)};
            }};
}

const std::vector<TRow>& CensusRows() {
    static const std::vector<TRow> rows = {
        Row<CAiServices, GetAiServices>("CAiServices"),
        Row<CAiSessionServices, GetAiSessionServices>("CAiSessionServices"),
        Row<CBuildingServices, GetBuildingServices>("CBuildingServices"),
        Row<CClientSyncServices, GetClientSyncServices>("CClientSyncServices"),
        Row<CCrusadeServices, GetCrusadeServices>("CCrusadeServices"),
        Row<CGameDataObjectServices, GetGameDataObjectServices>("CGameDataObjectServices"),
        Row<CGameDataSessionServices, GetGameDataSessionServices>("CGameDataSessionServices"),
        Row<CGameDataUnitServices, GetGameDataUnitServices>("CGameDataUnitServices"),
        Row<CGameFlowServices, GetGameFlowServices>("CGameFlowServices"),
        Row<CGameSessionModules, GetGameSessionModules>("CGameSessionModules"),
        Row<CInterfaceServices, GetInterfaceServices>("CInterfaceServices"),
        Row<CMilkingServices, GetMilkingServices>("CMilkingServices"),
        Row<CNetServices, GetNetServices>("CNetServices"),
        Row<CPlatformServices, GetPlatformServices>("CPlatformServices"),
        Row<CProgramServices, GetProgramServices>("CProgramServices"),
        Row<CSessionServices, GetSessionServices>("CSessionServices"),
        Row<CStartScreenServices, GetStartScreenServices>("CStartScreenServices"),
        Row<CToolkitInterfaceServices, GetToolkitInterfaceServices>("CToolkitInterfaceServices"),
        Row<CToolkitSessionServices, GetToolkitSessionServices>("CToolkitSessionServices"),
        Row<CToolkitStringServices, GetToolkitStringServices>("CToolkitStringServices"),
        Row<CToolkitWeatherServices, GetToolkitWeatherServices>("CToolkitWeatherServices"),
        Row<CUnitServices, GetUnitServices>("CUnitServices"),
        Row<CViewServices, GetViewServices>("CViewServices"),
    };
    return rows;
}

// The operations that do nothing in this program, each with its reason.
const std::map<std::string, const char*>& NothingToDo() {
    static const std::map<std::string, const char*> list = {
        // The computer players have their say in a unit's path by marking
        // the walls that block it (MarkBlockingWalls); the path itself stays
        // as the search found it.
        {"CAiServices::AdjustUnitPath", "the path search's answer stands"},
        // Every load makes its network session afresh; the network layer
        // keeps nothing between games that a single-player game must clear.
        {"CGameSessionModules::PrepareSinglePlayer", "nothing of a network game outlives it"},
    };
    return list;
}

// ---- The census ----

// What the census finds: every operation of an installed seam object that is
// at its default, every stand-in, every seam without a row.
std::vector<std::string> Census(const std::vector<TSeamDecl>& seams, const std::vector<TSnapshot>& snapshots,
                                const std::set<std::string>& testClasses) {
    std::vector<std::string> findings;
    for (const TSeamDecl& seam : seams) {
        const auto snapshot = std::find_if(snapshots.begin(), snapshots.end(),
                                           [&](const TSnapshot& s) { return s.seam == seam.name; });
        if (snapshot == snapshots.end()) {
            findings.push_back(seam.name + " (" + seam.header + ") has no row in the census");
            continue;
        }
        if (testClasses.count(snapshot->type))
            findings.push_back(seam.name + ": the installed object is a test stand-in (" + snapshot->type +
                               ")");
        for (std::size_t i = 0; i < seam.slots.size() && i < snapshot->installed.size(); ++i) {
            const std::string op = seam.name + "::" + seam.slots[i];
            // A body of the seam class that does the work itself (the
            // session's modules open maps, the milking asks the cow) is the
            // program's own; a do-nothing body is a stub.
            if (seam.slots[i][0] == '~' || snapshot->installed[i] != snapshot->defaults[i] ||
                !seam.doesNothing[i])
                continue;
            if (NothingToDo().count(op))
                continue;
            findings.push_back(op + " is at its do-nothing default");
        }
    }
    return findings;
}

std::vector<TSnapshot> ReadInstalledSeams(const std::vector<TSeamDecl>& seams) {
    std::vector<TSnapshot> snapshots;
    for (const TRow& row : CensusRows()) {
        const auto seam =
            std::find_if(seams.begin(), seams.end(), [&](const TSeamDecl& s) { return s.name == row.seam; });
        if (seam != seams.end())
            snapshots.push_back(row.read(seam->slots.size()));
    }
    return snapshots;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class SeamCensusTest : public CProgramRunTest {
protected:
    // The program's seams while a saved game of "Two Camps" runs in it.
    std::vector<TSnapshot> RunningProgram() {
        const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
        EXPECT_FALSE(save.empty());
        std::vector<TSnapshot> taken;
        int ticks = 0;
        EXPECT_EQ(Run("\"" + save + "\"",
                      [&] {
                          if (!GetGameSessionState().gameExists || !GetGameSessionState().netSession)
                              return false;
                          if (++ticks < 10)
                              return false;
                          taken = ReadInstalledSeams(Seams());
                          return true;
                      }),
                  0);
        return taken;
    }
    static const std::vector<TSeamDecl>& Seams() {
        static const std::vector<TSeamDecl> seams = SeamsOfTheSources(QUOR_SOURCE_DIR);
        return seams;
    }
    static const std::set<std::string>& TestClasses() {
        static const std::set<std::string> names = ClassesOfTheTests(QUOR_SOURCE_DIR);
        return names;
    }
    CTempFolder m_folder;
};

TEST_F(SeamCensusTest, DISABLED_TheRulesFindTheSeamsOfGameAndTheirOperations) {
    const std::vector<TSeamDecl>& seams = Seams();
    std::set<std::string> names;
    for (const TSeamDecl& seam : seams)
        names.insert(seam.name);
    // Seams of every layer, whatever their setters are called.
    for (const char* name : {"CSessionServices", "CViewServices", "CGameSessionModules", "CProgramServices",
                             "CToolkitStringServices", "CMilkingServices"})
        EXPECT_TRUE(names.count(name)) << name;
    // A class of many virtual operations that is not a seam is not counted.
    EXPECT_FALSE(names.count("CWVisualObject"));
    EXPECT_FALSE(names.count("CWindow"));
    // Every seam found has its row, and every row a seam.
    EXPECT_EQ(names.size(), CensusRows().size());
    // An inline default that only answers is told from one that acts.
    const auto program = std::find_if(seams.begin(), seams.end(),
                                      [](const TSeamDecl& s) { return s.name == "CProgramServices"; });
    ASSERT_NE(program, seams.end());
    const auto check = std::find(program->slots.begin(), program->slots.end(), "CheckHardwareConfig");
    ASSERT_NE(check, program->slots.end());
    EXPECT_TRUE(program->doesNothing[check - program->slots.begin()]);
    const auto ui = std::find(program->slots.begin(), program->slots.end(), "InitGameUi");
    ASSERT_NE(ui, program->slots.end());
    EXPECT_FALSE(program->doesNothing[ui - program->slots.begin()]);
}

// The census of the running program finds nothing left at its default.
TEST_F(SeamCensusTest, DISABLED_NoSeamOfTheRunningProgramIsLeftAtItsDefault) {
    const std::vector<TSnapshot> snapshots = RunningProgram();
    ASSERT_EQ(snapshots.size(), CensusRows().size()) << "the game never ran";
    const std::vector<std::string> findings = Census(Seams(), snapshots, TestClasses());
    EXPECT_TRUE(findings.empty()) << findings.size() << " found:" << Joined(findings);
}

// The census against a start-up that leaves one thing undone each time: the
// snapshot of the running program with that one thing put back.
TEST_F(SeamCensusTest, DISABLED_EachThingLeftUndoneByAStartUpIsFound) {
    const std::vector<TSnapshot> real = RunningProgram();
    ASSERT_EQ(real.size(), CensusRows().size()) << "the game never ran";
    auto slotOf = [](const char* seam, const char* op) {
        for (const TSeamDecl& s : Seams())
            if (s.name == seam)
                for (std::size_t i = 0; i < s.slots.size(); ++i)
                    if (s.slots[i] == op)
                        return i;
        return std::size_t(0);
    };
    auto of = [](std::vector<TSnapshot>& all, const char* seam) -> TSnapshot& {
        return *std::find_if(all.begin(), all.end(), [&](const TSnapshot& s) { return s.seam == seam; });
    };
    struct TCase {
        const char* what;
        std::function<void(std::vector<TSnapshot>&)> undo;
        const char* found;
    };
    const TCase cases[] = {
        {"the capture flags are not placed",
         [&](std::vector<TSnapshot>& all) {
             TSnapshot& s = of(all, "CGameSessionModules");
             const std::size_t i = slotOf("CGameSessionModules", "PlaceCaptureFlags");
             s.installed[i] = s.defaults[i];
         },
         "CGameSessionModules::PlaceCaptureFlags is at its do-nothing default"},
        {"the hardware check always says yes",
         [&](std::vector<TSnapshot>& all) {
             TSnapshot& s = of(all, "CProgramServices");
             const std::size_t i = slotOf("CProgramServices", "CheckHardwareConfig");
             s.installed[i] = s.defaults[i];
         },
         "CProgramServices::CheckHardwareConfig is at its do-nothing default"},
        {"a named object is never given back",
         [&](std::vector<TSnapshot>& all) {
             TSnapshot& s = of(all, "CSessionServices");
             const std::size_t i = slotOf("CSessionServices", "ReleaseNamedObject");
             s.installed[i] = s.defaults[i];
         },
         "CSessionServices::ReleaseNamedObject is at its do-nothing default"},
        {"a test's stand-in left installed",
         [&](std::vector<TSnapshot>& all) { of(all, "CViewServices").type = "CFakeViewServices"; },
         "CViewServices: the installed object is a test stand-in (CFakeViewServices)"},
        {"a seam that the start-up does not install at all",
         [&](std::vector<TSnapshot>& all) {
             TSnapshot& s = of(all, "CPlatformServices");
             s.installed = s.defaults;
             s.type = "CPlatformServices";
         },
         "CPlatformServices::GetDisplayDeviceCount"},
        {"a seam of the sources that the census cannot read",
         [&](std::vector<TSnapshot>& all) {
             all.erase(std::find_if(all.begin(), all.end(),
                                    [](const TSnapshot& s) { return s.seam == "CMilkingServices"; }));
         },
         "CMilkingServices (game/units/Peon.h) has no row in the census"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TSnapshot> undone = real;
        c.undo(undone);
        const std::vector<std::string> findings = Census(Seams(), undone, TestClasses());
        const bool named = std::any_of(findings.begin(), findings.end(), [&](const std::string& line) {
            return line.find(c.found) != std::string::npos;
        });
        EXPECT_TRUE(named) << "expected: " << c.found << "\nfound:" << Joined(findings);
    }
}

} // namespace
