// The Qt application of the window tests that measure windows against a
// screen: Qt's offscreen platform with one screen of 1,024 x 768 pixels,
// made once for the test program before its tests run.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

class CQtScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform reads its screens from a file of the test's own.
        m_config =
            (std::filesystem::temp_directory_path() / ("quor-screen-" + std::to_string(getpid()) + ".json"))
                .string();
        if (FILE* f = std::fopen(m_config.c_str(), "w")) {
            std::fputs("{ \"synchronousWindowSystemEvents\": true, \"windowFrameMargins\": false,"
                       " \"screens\": [ { \"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": 1024,"
                       " \"height\": 768, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n",
                       f);
            std::fclose(f);
        }
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + m_config).c_str(), 1);
        setenv("QT_QPA_FONTDIR", "/usr/share/fonts", 0);
        static int argc = 1;
        static char name[] = "window_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        m_app.reset();
        std::remove(m_config.c_str());
    }

private:
    std::string m_config;
    std::unique_ptr<QApplication> m_app;
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CQtScreenEnvironment);

} // namespace
