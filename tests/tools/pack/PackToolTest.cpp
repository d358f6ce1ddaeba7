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

// Runs quorpack with its error output kept in `errors`.
int QuorpackErrors(const std::string& arguments, const std::filesystem::path& errors) {
    const std::string command =
        std::string("\"") + QUORPACK_PROGRAM + "\" " + arguments + " >/dev/null 2>" + Quoted(errors);
    return std::system(command.c_str());
}

// A cut stream does not unwrap: quorpack says what is damaged and fails, and
// writes no output padded with zeros. The whole stream unwraps to the file it
// was made from.
TEST(PackTool, ACutStreamDoesNotUnwrap) {
    CTempFolder tmp;
    std::string text;
    for (int i = 0; text.size() < 600; ++i)
        text += "[SECTION" + std::to_string(i % 7) + "]\r\nkey=" + std::to_string(i * 37) + "\r\n";
    tmp.Write("quor.ini", text);
    const auto stream = tmp.Path() / "a.lz";
    ASSERT_EQ(Quorpack("wrap " + Quoted(tmp.Path() / "quor.ini") + " " + Quoted(stream) + " 256"), 0);
    const std::string whole = ReadAll(stream);
    ASSERT_GT(whole.size(), 14u + 12u);
    const auto cut = tmp.Path() / "b.lz";
    const auto out = tmp.Path() / "out";
    const auto errors = tmp.Path() / "errors";
    // Cuts in the header, the block table, the middle block and the last
    // block (every cut point is read in-process by the stream's own tests).
    const std::size_t lastBlock = whole.size() - 8;
    for (std::size_t at : {std::size_t(0), std::size_t(3), std::size_t(10), std::size_t(20), whole.size() / 2,
                           lastBlock, whole.size() - 1, whole.size()}) {
        SCOPED_TRACE(at);
        tmp.Write("b.lz", whole.substr(0, at));
        std::filesystem::remove(out);
        const int status = QuorpackErrors("unwrap " + Quoted(cut) + " " + Quoted(out), errors);
        if (at == whole.size()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ReadAll(out), text);
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_FALSE(std::filesystem::exists(out));
        const std::string message = ReadAll(errors);
        EXPECT_EQ(message.rfind("quorpack: ", 0), 0u) << message;
        EXPECT_NE(message.find("b.lz"), std::string::npos) << message;
    }
    // A cut inside the last block names it.
    tmp.Write("b.lz", whole.substr(0, lastBlock));
    EXPECT_NE(QuorpackErrors("unwrap " + Quoted(cut) + " " + Quoted(out), errors), 0);
    const std::string message = ReadAll(errors);
    EXPECT_NE(message.find("is a damaged LZSS stream: block 3 of 3 does not decode to its " +
                           std::to_string(text.size() - 512) + " bytes (INVALIDFORMAT)"),
              std::string::npos)
        << message;
}

} // namespace
