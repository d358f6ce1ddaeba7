// The main of every test program: tests run headless, so SDL gets its dummy
// video and audio drivers unless the caller chose others.
//
// CTest runs each test suite in one process (cmake/QuorTestSuites.cmake).
// GoogleTest names a test that fails, and a sanitizer report inside a test
// follows the "[ RUN      ]" line of that test; but LeakSanitizer checks for
// leaks only when the process ends, after all its tests. When a run of several
// tests dies after them (a leak, or a sanitizer error on the way out), each of
// those tests runs again in a process of its own and the ones that fail alone
// are named.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

struct TTestRun {
    std::string program;
    std::vector<std::string> tests;
    bool finished = false;
};

// Never destroyed: the sanitizer's death callback runs after the static
// destructors.
TTestRun& Run() {
    static TTestRun* run = new TTestRun;
    return *run;
}

// Records the name of every test that ran.
class CTestRunRecorder : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        Run().tests.push_back(std::string(info.test_suite_name()) + "." + info.name());
    }
};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's death callback: after a run of several tests, names the tests
// that fail on their own. Test names hold only letters, digits, '_', '/' and
// '.', so they need no quoting beyond the single quotes.
void NameTestsThatFailAlone() {
    const TTestRun& run = Run();
    if (!run.finished || run.tests.size() < 2)
        return;
    std::fprintf(stderr, "\nThe process failed after its %zu tests; running each on its own:\n",
                 run.tests.size());
    int failing = 0;
    for (const std::string& name : run.tests) {
        const std::string command = "'" + run.program + "' '--gtest_filter=" + name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "[  FAILED  ] %s (alone)\n", name.c_str());
            ++failing;
        }
    }
    if (failing == 0)
        std::fprintf(stderr, "Every test passes alone: the failure needs several of them in one process.\n");
}
#endif

// True when every test that ran was skipped.
bool AllSkipped() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    return unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count();
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Absolute, in case a test changes the working folder.
    std::error_code error;
    Run().program = std::filesystem::absolute(argv[0], error).string();
    ::testing::UnitTest::GetInstance()->listeners().Append(new CTestRunRecorder);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(NameTestsThatFailAlone);
#endif
    int result = RUN_ALL_TESTS();
    Run().finished = true;
    // CTest reports a run whose tests all skipped as skipped when it names the
    // exit code for that.
    if (const char* code = std::getenv("QUOR_ALL_SKIPPED_EXIT_CODE");
        code != nullptr && result == 0 && AllSkipped())
        result = std::atoi(code);
    return result;
}
