// The signal-safe services of the crash handler. The faults themselves are
// tested where the handler lives, in processes of their own.
#include "compat/Exceptions.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// No fault is raised in these tests, so the handler has nothing to do. Its address also serves
// below as one known to lie in the test program.
void Nothing(TExceptionPointers*) {}

class CrashServices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InstallCrashHandler(Nothing)); }
    // Must bear a second removal, because the memory test has already removed the handler itself.
    void TearDown() override { RemoveCrashHandler(); }
};

TEST_F(CrashServices, ReadsWhatIsReadableAndStopsAtWhatIsNot) {
    std::vector<unsigned char> bytes(10000);
    // The bytes repeat only after 256, so a shifted copy would differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> copy(bytes.size());
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(bytes.data()));
    EXPECT_EQ(ReadMemorySafely(address, copy.data(), copy.size()), bytes.size());
    EXPECT_EQ(copy, bytes);
    unsigned char out[16] = {};
    // Address 0, and a small offset from it as when a field is read through a null pointer, yield
    // a count of 0 instead of a fault.
    EXPECT_EQ(ReadMemorySafely(0, out, sizeof out), 0u);
    EXPECT_EQ(ReadMemorySafely(0x18, out, sizeof out), 0u);
    RemoveCrashHandler();
    EXPECT_EQ(ReadMemorySafely(address, out, sizeof out), 0u); // nothing prepared
}

TEST_F(CrashServices, ModulesAndTheModuleOfAnAddress) {
    std::vector<std::string> paths;
    std::vector<std::uint64_t> bases;
    std::pair<std::vector<std::string>*, std::vector<std::uint64_t>*> lists(&paths, &bases);
    ForEachModule(
        [](void* context, const TModuleInfo& m) {
            // The callback captures nothing and reaches both vectors through the context pointer.
            auto* lists =
                static_cast<std::pair<std::vector<std::string>*, std::vector<std::uint64_t>*>*>(context);
            lists->first->push_back(m.path);
            lists->second->push_back(m.base);
            EXPECT_GT(m.fileSize, 0);
        },
        &lists);
    ASSERT_FALSE(paths.empty());
    // Strictly rising bases mean that the modules come in address order and none is listed twice.
    for (std::size_t i = 1; i < bases.size(); ++i)
        EXPECT_GT(bases[i], bases[i - 1]);
    bool self = false;
    // Compares the last 12 characters, the length of "compat_tests". The size check comes first
    // because a shorter path would make the unsigned subtraction wrap.
    for (const std::string& p : paths)
        self = self || (p.size() >= 12 && p.compare(p.size() - 12, 12, "compat_tests") == 0);
    EXPECT_TRUE(self);

    char name[64];
    const auto code = std::uint64_t(reinterpret_cast<std::uintptr_t>(&Nothing));
    ASSERT_TRUE(FindModuleName(code, name, sizeof name));
    EXPECT_STREQ(name, "compat_tests");
    EXPECT_FALSE(FindModuleName(8, name, sizeof name));
    // A failed search empties the buffer, which still held the name found before.
    EXPECT_STREQ(name, "");
}

TEST_F(CrashServices, FilesFoldersAndTheLocalTime) {
    CTempFolder folder;
    const std::string logs = folder.Dir() + "LOGS";
    EXPECT_TRUE(MakeFolderForCrash(logs.c_str()));
    EXPECT_TRUE(MakeFolderForCrash(logs.c_str())); // already there
    const std::string log = logs + "/error.log";
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    int file = CreateFileForCrash(log.c_str());
    ASSERT_GE(file, 0);
    EXPECT_TRUE(WriteFileForCrash(file, "report\r\n", 8));
    // Until it is finished the name holds nothing of it.
    EXPECT_FALSE(std::filesystem::exists(log));
    // Passing true puts the written file under its final name; passing false, as further down,
    // discards it.
    EXPECT_TRUE(FinishFileForCrash(file, log.c_str(), true));
    EXPECT_EQ(read(log), "report\r\n");
    // A write that failed leaves the earlier file and no temporary one.
    file = CreateFileForCrash(log.c_str());
    ASSERT_GE(file, 0);
    EXPECT_TRUE(WriteFileForCrash(file, "half", 4));
    EXPECT_FALSE(FinishFileForCrash(file, log.c_str(), false));
    EXPECT_EQ(read(log), "report\r\n");
    EXPECT_FALSE(std::filesystem::exists(log + ".tmp"));
    // A missing folder is not created on the way, and the failure is a negative number.
    EXPECT_LT(CreateFileForCrash((folder.Dir() + "missing/x.log").c_str()), 0);

    // Read once, so that both conversions work on the same second.
    const std::time_t now = std::time(nullptr);
    TLocalDateTime t;
    ASSERT_TRUE(ToLocalDateTime(std::int64_t(now), t));
    const std::tm* local = std::localtime(&now);
    // The C library counts years from 1900 and months from 0, while TLocalDateTime holds the
    // calendar numbers.
    EXPECT_EQ(t.year, local->tm_year + 1900);
    EXPECT_EQ(t.month, local->tm_mon + 1);
    EXPECT_EQ(t.day, local->tm_mday);
    EXPECT_EQ(t.weekday, local->tm_wday);
    EXPECT_EQ(t.hour, local->tm_hour);
    EXPECT_EQ(t.minute, local->tm_min);

    TMachineFacts facts;
    GetMachineFacts(facts);
    EXPECT_STREQ(facts.systemName, "Linux");
    EXPECT_GT(facts.physicalMemory, 0u);
    EXPECT_GT(facts.processors, 0u);
    EXPECT_GT(GetDiskFreeBytes(folder.Dir().c_str()), 0u);
}

} // namespace
