// The command packets byte for byte, their names, the selection header and
// the reader's refusals of packets that do not hold together.
#include "game/session/CommandPackets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The packet is built by a call inside the test body, while the expected bytes are written out by
// hand, so the builder's output is not compared with itself.
struct TPacketCase {
    const char* name;
    std::function<Bytes()> build;
    Bytes expected;
};

// The two bytes of each handle differ, so a swapped byte order would show: 0x0102 must appear in
// the packet as 0x02, 0x01.
const std::vector<TObjectHandle> kTwo = {0x0102, 0x0304};

// Each row starts with the whole packet's size and then the code, both as two bytes with the low
// byte first. GameSpeed gives 8, 0, 57, 0 and then the speed 15 in four bytes. Where there is a
// selection, a count byte and two bytes per handle follow the code.
const TPacketCase kPackets[] = {
    {"DefaultAction",
     [] { return BuildDefaultActionPacket(kTwo, -2, 0x0150, 0x0A0B, 7); },
     {17, 0, 51, 0, 2, 0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0x50, 0x01, 0x0B, 0x0A, 7, 0}},
    {"DefaultActionEmptySelection",
     [] { return BuildDefaultActionPacket({}, 1, 2, 0, 3); },
     {13, 0, 51, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0}},
    {"CreateObject",
     [] {
         // The length 3 is written as two bytes ahead of the data, so the size is 4 for the head,
         // 3 for the selection, 2 for the 44, 2 for the length and 3 for the data: 14.
         const std::uint8_t data[3] = {0xAA, 0xBB, 0xCC};
         return BuildCreateObjectPacket({0x0005}, 44, data, 3);
     },
     {14, 0, 52, 0, 1, 5, 0, 44, 0, 3, 0, 0xAA, 0xBB, 0xCC}},
    {"ExecOrderMulti",
     [] {
         // The parameter count takes two bytes and each parameter four, so two parameters give 4 +
         // 3 + 4 + 2 + 2 + 8 = 23 bytes.
         return BuildExecOrderMultiPacket({9}, 0x01020304, 0x0506, {0x11223344, 7});
     },
     {23, 0, 55, 0, 1, 9, 0, 0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 2, 0, 0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0}},
    {"ExecOrder",
     [] { return BuildExecOrderPacket(0x0708, 3, 0, {0xFFFFFFFF}); },
     {18, 0, 56, 0, 0x08, 0x07, 3, 0, 0, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"GameSpeed", [] { return BuildGameSpeedPacket(15); }, {8, 0, 57, 0, 15, 0, 0, 0}},
    {"SetAlly", [] { return BuildSetAllyPacket(1, 2, 0x40000041); }, {10, 0, 58, 0, 1, 2, 0x41, 0, 0, 0x40}},
    {"QuitGame", [] { return BuildQuitGamePacket(1); }, {5, 0, 59, 0, 1}},
    {"Disconnect", [] { return BuildEmptyPacket(kCommandDisconnect); }, {4, 0, 60, 0}},
    {"StopDemo", [] { return BuildEmptyPacket(kCommandStopDemo); }, {4, 0, 61, 0}},
    {"ScreenDump", [] { return BuildEmptyPacket(kCommandScreenDump); }, {4, 0, 63, 0}},
    {"AdjustTick", [] { return BuildAdjustTickPacket(0x000107D0); }, {8, 0, 65, 0, 0xD0, 0x07, 1, 0}},
    {"SendMoney",
     [] { return BuildSendMoneyPacket(0, kNoPlayer, 500, 3); },
     {14, 0, 66, 0, 0, 0, 0xFF, 0xFF, 0xF4, 0x01, 0, 0, 3, 0}},
    {"Resign", [] { return BuildResignPacket(2); }, {6, 0, 67, 0, 2, 0}},
    {"DropLaggers", [] { return BuildDropLaggersPacket(0x0104); }, {6, 0, 72, 0, 4, 1}},
    {"ReverseOrder",
     [] { return BuildReverseOrderPacket(0x1234, 99); },
     {10, 0, 68, 0, 0x34, 0x12, 99, 0, 0, 0}},
    {"EmergeObject", [] { return BuildEmergeObjectPacket(3, 4, 1); }, {9, 0, 69, 0, 3, 0, 4, 0, 1}},
    {"PlaceWallSegments",
     [] {
         // A wall record takes six bytes: two signed 16-bit numbers and two single bytes. The -1
         // must come out as 0xFF, 0xFF and kWallShapeSkip as one 0xFF, and the two records bring
         // the size to 11 + 12 = 23.
         return BuildPlaceWallSegmentsPacket({6}, 1, {{10, -1, 16, 1}, {11, 12, kWallShapeSkip, 0}});
     },
     {23, 0, 71, 0, 1, 6, 0, 1, 0, 2, 0, 10, 0, 0xFF, 0xFF, 16, 1, 11, 0, 12, 0, 0xFF, 0}},
    {"Synchronize",
     [] { return BuildSynchronizePacket(0x00AB00CD, 250); },
     {10, 0, 100, 0, 0xCD, 0x00, 0xAB, 0x00, 250, 0}},
};

class CommandPacketBytes : public ::testing::TestWithParam<TPacketCase> {};

// Checks both directions: the built bytes must equal the row, and the reader must accept them,
// which it reports by returning nullptr. Comparing the code with byte 2 alone is enough because
// the codes in the table are below 256.
TEST_P(CommandPacketBytes, AreWrittenFieldByFieldAndReadBack) {
    const TPacketCase& c = GetParam();
    const Bytes packet = c.build();
    EXPECT_EQ(packet, c.expected);
    TCommandFields fields;
    EXPECT_EQ(ReadCommandPacket(packet.data(), packet.size(), fields), nullptr);
    EXPECT_EQ(fields.code, packet[2]);
}

// The row's name becomes part of the test's name, so a new row needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Codes, CommandPacketBytes, ::testing::ValuesIn(kPackets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandPackets, CheatCarriesItsTextInA32ByteField) {
    // The 39 bytes are 4 for the head, 2 for the cheat id, 1 for the kingdom and 32 for the text;
    // the 1 added is the count byte of an empty selection. A null text must give a field full of
    // zeros.
    const Bytes empty = BuildCheatPacket({}, 4, 2, nullptr);
    ASSERT_EQ(empty.size(), 39u + 1);
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 8), (Bytes{40, 0, 62, 0, 0, 4, 0, 2}));
    EXPECT_EQ(Bytes(empty.begin() + 8, empty.end()), Bytes(32, 0));

    const std::string longText(40, 'x');
    // Forty characters do not fit, so 31 are kept and the last byte of the field stays zero; the
    // reader refuses a text without that zero. Two handles make the selection header 1 + 2 * 2 = 5
    // bytes.
    const Bytes cut = BuildCheatPacket({1, 2}, 3, 1, longText.c_str());
    ASSERT_EQ(cut.size(), 39u + 5);
    TCommandFields f;
    ASSERT_EQ(ReadCommandPacket(cut.data(), cut.size(), f), nullptr);
    EXPECT_EQ(f.text, std::string(31, 'x'));
    EXPECT_EQ(f.selection, (std::vector<TObjectHandle>{1, 2}));
    EXPECT_EQ(f.cheatId, 3);
    EXPECT_EQ(f.kingdom, 1);
}

TEST(CommandPackets, AiCommandCarriesItsWordInA62ByteField) {
    const Bytes packet = BuildAiCommandPacket(3, "war");
    // 4 bytes of head, 2 for the player and 62 for the word make 68. The three letters of "war"
    // leave 59 bytes, which must be zero rather than leftover memory.
    ASSERT_EQ(packet.size(), 68u);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 9), (Bytes{68, 0, 70, 0, 3, 0, 'w', 'a', 'r'}));
    EXPECT_EQ(Bytes(packet.begin() + 9, packet.end()), Bytes(59, 0));
    TCommandFields f;
    ASSERT_EQ(ReadCommandPacket(packet.data(), packet.size(), f), nullptr);
    EXPECT_EQ(f.player, 3);
    EXPECT_EQ(f.text, "war");
}

TEST(CommandPackets, ReadBackGivesEveryField) {
    // The same TCommandFields is filled by three packets in turn, and the checks after each one
    // look at fields which that packet carries.
    TCommandFields f;
    Bytes p = BuildExecOrderMultiPacket({4, 5}, 12, 9, {1, 2, 3});
    ASSERT_EQ(ReadCommandPacket(p.data(), p.size(), f), nullptr);
    EXPECT_EQ(f.selection, (std::vector<TObjectHandle>{4, 5}));
    EXPECT_EQ(f.orderId, 12u);
    EXPECT_EQ(f.argument, 9);
    EXPECT_EQ(f.parameters, (std::vector<std::uint32_t>{1, 2, 3}));

    // The -3 checks that a negative coordinate keeps its sign through the 16-bit field.
    p = BuildPlaceWallSegmentsPacket({}, 2, {{-3, 4, 24, 0}});
    ASSERT_EQ(ReadCommandPacket(p.data(), p.size(), f), nullptr);
    EXPECT_EQ(f.kingdom, 2);
    EXPECT_EQ(f.walls, (std::vector<TWallSegmentRecord>{{-3, 4, 24, 0}}));

    // Here kNoPlayer stands on the sending side; the table above has it on the receiving side.
    p = BuildSendMoneyPacket(kNoPlayer, 1, 77, 2);
    ASSERT_EQ(ReadCommandPacket(p.data(), p.size(), f), nullptr);
    EXPECT_EQ(f.fromPlayer, kNoPlayer);
    EXPECT_EQ(f.toPlayer, 1);
    EXPECT_EQ(f.amount, 77u);
    EXPECT_EQ(f.resource, 2);
}

TEST(CommandPackets, NamesAndUnknownCodes) {
    EXPECT_STREQ(GetCommandName(51), "Default Action");
    EXPECT_STREQ(GetCommandName(55), "Exec Order (Multi)");
    EXPECT_STREQ(GetCommandName(70), "AI Command");
    EXPECT_STREQ(GetCommandName(100), "Synchronize");
    EXPECT_STREQ(GetCommandName(53), "Unknown (53)");
    // Code 71 can be built and read as a wall packet, yet it has no name and is reported like an
    // unused code.
    EXPECT_STREQ(GetCommandName(71), "Unknown (71)");
    EXPECT_STREQ(GetCommandName(200), "Unknown (200)");
}

TEST(CommandPackets, SelectionHeaderSizes) {
    EXPECT_EQ(GetCommandHeaderSize(0), 1u);
    EXPECT_EQ(GetCommandHeaderSize(50), 101u);
    // The payload starts at the count byte, not at the packet's size field. A count of 3 gives 1 +
    // 3 * 2 = 7 bytes.
    const std::uint8_t payload[] = {3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetPacketHeaderSize(payload), 7u);
    EXPECT_TRUE(HasSelectionHeader(kCommandCheat));
    EXPECT_FALSE(HasSelectionHeader(kCommandExecOrder));
}

TEST(CommandPackets, PacketsThatCannotBeCarriedAreNotBuilt) {
    // A count byte cannot say 256 handles.
    const std::vector<TObjectHandle> many(256, 1);
    // Refusal shows as an empty vector, so a caller has to check for that before sending. 255
    // handles are the most that fit: their header takes 1 + 510 = 511 bytes, beside 12 bytes of
    // head and fixed fields.
    EXPECT_TRUE(BuildDefaultActionPacket(many, 0, 0, 0, 1).empty());
    EXPECT_TRUE(BuildCheatPacket(many, 1, 1, "").empty());
    EXPECT_EQ(BuildDefaultActionPacket(std::vector<TObjectHandle>(255, 1), 0, 0, 0, 1).size(), 12u + 511);
    // The size field cannot say more than 65535 bytes.
    EXPECT_TRUE(BuildExecOrderMultiPacket({}, 1, 0, std::vector<std::uint32_t>(16381, 0)).empty());
    // With 13 bytes before the parameters, 16380 of them give 13 + 65520 = 65533, which fits; one
    // more gives 65537, which does not.
    EXPECT_EQ(BuildExecOrderMultiPacket({}, 1, 0, std::vector<std::uint32_t>(16380, 0)).size(), 65533u);
    // 65530 would still fit the 16-bit length field of the data, but with the 9 bytes before it
    // the packet would be 65539 bytes long.
    const Bytes big(65530, 0);
    EXPECT_TRUE(BuildCreateObjectPacket({}, 1, big.data(), big.size()).empty());
}

// ---- Packets that do not hold together ----

Bytes WithSize(Bytes p, std::uint16_t size) {
    // Overwrites the size field whatever the real length is, so a case can make the two disagree.
    // The packet needs at least two bytes.
    p[0] = static_cast<std::uint8_t>(size);
    p[1] = static_cast<std::uint8_t>(size >> 8);
    return p;
}

Bytes Cut(Bytes p, std::size_t by) {
    // Corrects the size field after cutting, so that the reader gets past the size comparison and
    // refuses the packet for its missing bytes instead.
    p.erase(p.end() - static_cast<std::ptrdiff_t>(by), p.end());
    const auto size = static_cast<std::uint16_t>(p.size());
    return WithSize(std::move(p), size);
}

Bytes Patched(Bytes p, std::size_t at, std::uint8_t value) {
    // Changes one byte and leaves length and size field alone; the offset must lie inside the
    // packet.
    p[at] = value;
    return p;
}

// Unlike TPacketCase, this holds a finished packet, since the bytes are damaged after building.
struct TBadPacket {
    const char* name;
    Bytes packet;
    const char* reason;
};

std::vector<TBadPacket> BadPackets() {
    // With no handles the cheat text begins at 4 + 1 + 2 + 1 = 8, and the AI word below begins at
    // 6. Filling from there to the end removes every terminating zero but keeps the size right.
    Bytes cheat = BuildCheatPacket({}, 1, 1, "abc");
    std::fill(cheat.begin() + 8, cheat.end(), 'x');
    Bytes ai = BuildAiCommandPacket(1, "eco");
    std::fill(ai.begin() + 6, ai.end(), 'y');
    // 256 handles written after a count byte of 0: the header says 1 byte.
    Bytes wrapped = BuildDefaultActionPacket(std::vector<TObjectHandle>(255, 1), 0, 0, 0, 1);
    // The added handle makes 256, which a count byte can hold just as 0. The reader then takes a
    // one-byte header and is left with 512 bytes too many. The size field is set to the real 525
    // so that it is not the cause of the refusal.
    wrapped.insert(wrapped.begin() + 5, {1, 0});
    wrapped[4] = 0;
    wrapped = WithSize(wrapped, static_cast<std::uint16_t>(wrapped.size()));
    // The patched offsets follow the layouts: 4 is the selection count, 12 the parameter count of
    // a single order, and 7 the data length or wall count after an empty selection. A count of 200
    // at offset 4 asks for 401 header bytes in a packet of 15.
    return {
        {"Empty", {}, kPacketTooShort},
        {"HeadOnlyTwoBytes", {2, 0}, kPacketTooShort},
        {"SizeAboveBytes", WithSize(BuildGameSpeedPacket(10), 9), kPacketSizeMismatch},
        {"SizeBelowBytes", WithSize(BuildGameSpeedPacket(10), 7), kPacketSizeMismatch},
        {"FixedSizeWithExtra", WithSize(Patched(Bytes(9, 0), 2, 57), 9), kPacketSizeMismatch},
        {"CutFixed", Cut(BuildSendMoneyPacket(0, 1, 5, 0), 1), kPacketTooShort},
        {"HeaderPastEnd", Patched(BuildDefaultActionPacket({1}, 0, 0, 0, 1), 4, 200), kPacketTooShort},
        {"HeaderCountBelowHandles", wrapped, kPacketSizeMismatch},
        {"OrderCountPastEnd", Patched(BuildExecOrderPacket(1, 1, 0, {5}), 12, 2), kPacketSizeMismatch},
        {"OrderCountBelowParameters", Patched(BuildExecOrderPacket(1, 1, 0, {5, 6}), 12, 1),
         kPacketSizeMismatch},
        {"CreateLengthPastEnd", Patched(BuildCreateObjectPacket({}, 1, Bytes(60, 0).data(), 60), 7, 61),
         kPacketSizeMismatch},
        {"CreateLengthBelowData", Patched(BuildCreateObjectPacket({}, 1, Bytes(60, 0).data(), 60), 7, 59),
         kPacketSizeMismatch},
        {"WallCountPastEnd", Patched(BuildPlaceWallSegmentsPacket({}, 1, {{1, 1, 0, 0}}), 7, 2),
         kPacketSizeMismatch},
        {"CheatTextUnterminated", cheat, kPacketTextNotTerminated},
        {"AiWordUnterminated", ai, kPacketTextNotTerminated},
        {"UnusedCode53", {4, 0, 53, 0}, kPacketUnknownCode},
        {"UnusedCode64", {4, 0, 64, 0}, kPacketUnknownCode},
        {"UnusedCode99", {4, 0, 99, 0}, kPacketUnknownCode},
        {"CodeZero", {4, 0, 0, 0}, kPacketUnknownCode},
    };
}

class CommandPacketRefusal : public ::testing::TestWithParam<TBadPacket> {};

TEST_P(CommandPacketRefusal, NamesItsReason) {
    const TBadPacket& c = GetParam();
    TCommandFields fields;
    // EXPECT_EQ on two char pointers compares addresses, not text, so the reader has to return the
    // very constant named in the case.
    EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), fields), c.reason);
}

INSTANTIATE_TEST_SUITE_P(Packets, CommandPacketRefusal, ::testing::ValuesIn(BadPackets()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
