/*
 * Checks that a rule script compiled into a packed container loads back as the rule set that
 * parsing it directly gives. The yardstick is the serialised form of a rule set: the tests compare
 * those bytes before packing, after loading and after a refused load. A container is a four-byte
 * little-endian length of the serialised form followed by the packed bytes. Compile and load both
 * return null for success and an error text otherwise, while a faulty script throws instead.
 */
#include "game/ai/CompiledAiScript.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/game/ai/AiTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aitest;

namespace {

// Owns the buffer that a compile hands out and frees it at the end of the scope. Copying one would
// free the same buffer twice, so pass the vector from Bytes() around instead.
struct Container {
    BYTE* data = nullptr;
    DWORD length = 0;
    ~Container() { FreeMemory(data); }
    std::vector<BYTE> Bytes() const { return std::vector<BYTE>(data, data + length); }
};

class CompiledAiScriptTest : public ::testing::Test {
protected:
    // The class names are state shared between tests, so they are reset on both sides of each one.
    void SetUp() override { ResetClassNames(); }
    void TearDown() override { ResetClassNames(); }
};

TEST_F(CompiledAiScriptTest, CompilePackUnpackLoad) {
    CFixtureScripts scripts;
    for (const char* name : {"random.ais", "dm.ais"}) {
        SCOPED_TRACE(name);
        AiRuleSet direct;
        ASSERT_EQ(ParseScriptFile(&direct, name, true), nullptr);
        const std::string serialised = Bytes(direct);

        Container c;
        CDebugLogCapture log;
        ASSERT_EQ(CompileAiScript(name, &c.data, &c.length), nullptr);
        ASSERT_NE(c.data, nullptr);
        const std::vector<BYTE> bytes = c.Bytes();
        // The length in front, then at most half of it packed.
        EXPECT_EQ(LoadLE32(bytes.data()), serialised.size());
        // The length is unsigned: a container shorter than four bytes would wrap to a huge number
        // and fail here too.
        EXPECT_LE(c.length - 4, serialised.size() / 2);
        EXPECT_NE(log.GetText().find(std::string("Compiled ") + name + " for "), std::string::npos);
        EXPECT_NE(log.GetText().find("Compiled size: " + std::to_string(serialised.size()) + "\n"),
                  std::string::npos);
        EXPECT_NE(log.GetText().find("Compressed to " + std::to_string(c.length - 4) + " for "),
                  std::string::npos);

        AiRuleSet loaded;
        ASSERT_EQ(LoadCompiledAiScript(&loaded, c.data, c.length), nullptr);
        EXPECT_EQ(Bytes(loaded), serialised);
        EXPECT_EQ(Dump(loaded), Dump(direct));

        // The same script compiles to the same container every time.
        Container again;
        ASSERT_EQ(CompileAiScript(name, &again.data, &again.length), nullptr);
        EXPECT_EQ(again.Bytes(), bytes);
    }
}

TEST_F(CompiledAiScriptTest, NothingToCompile) {
    Container c;
    // Null here means no error, not that there is output: a caller must also look at the data
    // pointer.
    EXPECT_EQ(CompileAiScript(nullptr, &c.data, &c.length), nullptr);
    EXPECT_EQ(CompileAiScript("", &c.data, &c.length), nullptr);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.length, 0u);
    // Eight bytes of an empty rule set do not pack into four.
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\empty.ais", "; nothing\n");
    EXPECT_EQ(CompileAiScript("empty.ais", &c.data, &c.length), ERR_BUFFERTOOSMALL);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.length, 0u);
}

TEST_F(CompiledAiScriptTest, ScriptErrorsStayFatal) {
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\bad.ais", "rule a when nonsense end");
    Container c;
    CDebugLogCapture log;
    EXPECT_THROW(CompileAiScript("bad.ais", &c.data, &c.length), CFatalError);
    EXPECT_EQ(c.data, nullptr);
    // The compile time is logged after the report all the same.
    EXPECT_NE(log.GetText().find("Bad condition"), std::string::npos);
    EXPECT_NE(log.GetText().find("Compiled bad.ais for "), std::string::npos);
}

TEST_F(CompiledAiScriptTest, CorruptContainersAreRefused) {
    CFixtureScripts scripts;
    Container c;
    ASSERT_EQ(CompileAiScript("dm.ais", &c.data, &c.length), nullptr);
    const std::vector<BYTE> good = c.Bytes();

    // The target starts with a rule of its own, so a refused load that cleared or half filled it
    // would show in the comparison.
    AiRuleSet target;
    {
        CMemoryScripts small;
        small.Add("data\\ai\\keep.ais", "rule keep when time 1 end");
        ASSERT_EQ(ParseScriptFile(&target, "keep.ais", true), nullptr);
    }
    const std::string before = Bytes(target);
    auto refused = [&](std::vector<BYTE> bytes, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NE(LoadCompiledAiScript(&target, bytes.data(), DWORD(bytes.size())), nullptr);
        EXPECT_EQ(Bytes(target), before);
    };

    refused({}, "empty");
    refused({1, 0, 0}, "no room for the length");
    refused(std::vector<BYTE>(good.begin(), good.end() - 1), "packed bytes cut short");
    refused(std::vector<BYTE>(good.begin(), good.begin() + 4), "length only");
    std::vector<BYTE> longer = good;
    // The length is little-endian, so byte 0 is its lowest and a step of one there changes the
    // declared size by one.
    longer[0] = BYTE(longer[0] + 1);
    refused(longer, "declared length one too many");
    std::vector<BYTE> shorter = good;
    shorter[0] = BYTE(shorter[0] - 1);
    refused(shorter, "declared length one too few");
    std::vector<BYTE> huge = good;
    // Byte 3 is the highest: 0x7F there declares at least 0x7F000000 bytes, about two thousand
    // million.
    huge[3] = 0x7F;
    refused(huge, "declared length beyond what the packed bytes can hold");
    std::vector<BYTE> tiny = good;
    // The four bytes now read as 4, less than the eight bytes that an empty rule set takes.
    tiny[0] = 4;
    tiny[1] = tiny[2] = tiny[3] = 0;
    refused(tiny, "declared length below the smallest form");

    // Damage anywhere in the packed bytes is refused or loads a consistent set;
    // nothing is read out of bounds (the sanitizers watch).
    for (std::size_t at = 4; at < good.size(); ++at) {
        std::vector<BYTE> bad = good;
        // XOR with a non-zero value always changes the byte. The loop starts behind the length,
        // which therefore stays valid for the size check below.
        bad[at] ^= 0x5A;
        AiRuleSet probe;
        if (LoadCompiledAiScript(&probe, bad.data(), DWORD(bad.size())) == nullptr) {
            EXPECT_EQ(Bytes(probe).size(), LoadLE32(good.data())) << at;
        }
    }
    EXPECT_EQ(LoadCompiledAiScript(&target, good.data(), DWORD(good.size())), nullptr);
    // The size matches the container alone, so the load replaced the earlier rule and did not add
    // to it.
    EXPECT_EQ(Bytes(target).size(), LoadLE32(good.data()));
}

} // namespace
