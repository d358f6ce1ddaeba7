// The Qt application of the window tests: Qt's offscreen platform, made once
// for the test program before its tests run.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QPA_FONTDIR", "/usr/share/fonts", 0);
        static int argc = 1;
        static char name[] = "window_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

} // namespace
