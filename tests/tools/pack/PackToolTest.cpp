// quorpack as a user runs it: an archive made from a folder, and members
// extracted from it again.
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Quorpack(const std::string& arguments) {
    const std::string command = std::string("\"") + QUORPACK_PROGRAM + "\" " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

std::string Quoted(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PackTool, ExtractsEmptyAndFullMembers) {
    CTempFolder tmp;
    tmp.Write("in/DATA/empty.ini", "");
    tmp.Write("in/DATA/full.ini", "[S]\r\nkey=1\r\n");
    const auto archive = tmp.Path() / "data.wdt";
    ASSERT_EQ(Quorpack("create " + Quoted(archive) + " " + Quoted(tmp.Path() / "in")), 0);

    struct TCase {
        const char* member;
        const char* expected;
    };
    const TCase cases[] = {{"DATA\\empty.ini", ""}, {"data/FULL.ini", "[S]\r\nkey=1\r\n"}};
    int n = 0;
    for (const TCase& c : cases) {
        const auto out = tmp.Path() / ("out" + std::to_string(n++));
        ASSERT_EQ(Quorpack("extract " + Quoted(archive) + " \"" + c.member + "\" " + Quoted(out)), 0)
            << c.member;
        ASSERT_TRUE(std::filesystem::exists(out)) << c.member;
        EXPECT_EQ(ReadAll(out), c.expected) << c.member;
    }
    // A member that is not there fails.
    EXPECT_NE(Quorpack("extract " + Quoted(archive) + " NOTHERE " + Quoted(tmp.Path() / "none")), 0);
}

} // namespace
