/*
 * Checks the text and byte forms of network addresses and the lookup of host names. Dotted text
 * parses to a DWORD whose low byte is the first number, and the TCP address takes and returns its
 * host in that same form. The address tests compare raw bytes to fix the layout, then build
 * objects back from such bytes by the family at their start. Host lookups run against a hook that
 * a fixture installs before the test and removes after it.
 */
#include "game/net/IPXAddr.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NetAddr.h"
#include "game/net/NetFuzz.h"
#include "game/net/TCPAddr.h"

#include "NetTestSupport.h"
#include "compat/Socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(DottedQuadTest, OnlyFourNumbersUpTo255WithSingleDotsParse) {
    struct TCase {
        const char* text;
        bool ok;
        DWORD address;
    };
    const TCase cases[] = {
        {"192.168.0.1", true, 0x0100A8C0u},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"127.0.0.1", true, 0x0100007Fu},
        {"010.1.1.1", true, 0x0101010Au},
        {"192.168.0", false, 0},
        {"192.168.0.1.5", false, 0},
        {"192.168.0.256", false, 0},
        {"1000.1.1.1", false, 0},
        {"192.168..1", false, 0},
        {" 192.168.0.1", false, 0},
        {"192.168.0.1 ", false, 0},
        {"192.168.0.", false, 0},
        {".192.168.0.1", false, 0},
        {"192.168.0.1.", false, 0},
        {"192.168.-0.1", false, 0},
        {"192.168.0x1.1", false, 0},
        {"a.b.c.d", false, 0},
        {"", false, 0},
        {"99999999999999999999.1.1.1", false, 0},
    };
    for (const TCase& c : cases) {
        // The marker shows that a failed parse writes nothing: after a bad text it must still be
        // there.
        DWORD address = 0xDEADBEEFu;
        std::int32_t result = ParseDottedQuad(c.text, &address);
        if (c.ok) {
            EXPECT_EQ(result, 0) << c.text;
            EXPECT_EQ(address, c.address) << c.text;
        } else {
            EXPECT_EQ(result, NETERR_BADADDRESS) << c.text;
            EXPECT_EQ(address, 0xDEADBEEFu) << c.text;
        }
    }
    DWORD address = 0;
    EXPECT_EQ(ParseDottedQuad(nullptr, &address), NETERR_BADADDRESS);
}

TEST(DottedQuadTest, AddressesFormatAsFourNumbers) {
    char text[NET_ADDRESS_TEXT_SIZE];
    FormatAddress(0x0100A8C0u, text);
    EXPECT_STREQ(text, "192.168.0.1");
    FormatAddress(0xFFFFFFFFu, text);
    EXPECT_STREQ(text, "255.255.255.255");
}

TEST(DottedQuadTest, FuzzEntriesAcceptAnyBytes) {
    const std::string inputs[] = {"",
                                  "1.2.3.4",
                                  "1.2.3.4\0junk",
                                  "255.255.255.256",
                                  std::string(300, '9'),
                                  std::string("\xff\x00\x01", 3)};
    for (const std::string& input : inputs)
        EXPECT_EQ(FuzzDottedQuad(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
    std::uint8_t raw[16] = {};
    for (int family : {0, 2, 6, 7, 0x200}) {
        // The family is stored low byte first, so 0x200 becomes the bytes 0, 2.
        StoreLE16(raw, static_cast<std::uint16_t>(family));
        EXPECT_EQ(FuzzNetAddress(raw, sizeof(raw)), 0);
    }
    // Three bytes hold a family but cut the address short, and the entry must still return 0.
    EXPECT_EQ(FuzzNetAddress(raw, 3), 0);
}

TEST(NetAddrTest, TcpAddressesKeepThePortInNetworkOrder) {
    CTCPAddr address;
    EXPECT_EQ(address.GetFamily(), NET_FAMILY_INET);
    EXPECT_EQ(address.GetLength(), 16);
    address.SetPort(40444);
    address.SetHost(0x0100A8C0u);
    // The family is low byte first but the port is high byte first: 40444 is 0x9DFC, so 0x9D comes
    // before 0xFC. The host's four bytes follow in reading order and the last eight stay zero.
    const BYTE expected[16] = {2, 0, 0x9D, 0xFC, 192, 168, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(address.GetData(), expected, 16), 0);
    EXPECT_EQ(address.GetPort(), 40444);

    // This also clears the port set above, so a caller that wants one must set it afterwards.
    address.SetBroadcast();
    EXPECT_EQ(address.GetHost(), 0xFFFFFFFFu);
    EXPECT_EQ(address.GetPort(), 0);
    address.SetAny();
    EXPECT_EQ(address.GetHost(), 0u);

    EXPECT_EQ(address.SetHostText("10.0.0.7"), 0);
    EXPECT_EQ(address.GetHost(), 0x0700000Au);
    // A bad text is refused and the host from the call before stays.
    EXPECT_EQ(address.SetHostText("10.0.0"), NETERR_BADADDRESS);
    EXPECT_EQ(address.GetHost(), 0x0700000Au);

    CTCPAddr copy(address);
    EXPECT_EQ(std::memcmp(copy.GetData(), address.GetData(), 16), 0);
    // IsA answers for base classes and gives null for the sibling IPX class, while GetClassID
    // gives the exact class.
    EXPECT_NE(copy.IsA(CLASSID_CNetAddr), nullptr);
    EXPECT_NE(copy.IsA(CLASSID_CObject), nullptr);
    EXPECT_EQ(copy.IsA(CLASSID_CIPXAddr), nullptr);
    EXPECT_EQ(copy.GetClassID(), CLASSID_CTCPAddr);
}

TEST(NetAddrTest, IpxAddressesLayOutNetworkNodeAndSocket) {
    CIPXAddr address;
    EXPECT_EQ(address.GetFamily(), NET_FAMILY_IPX);
    EXPECT_EQ(address.GetLength(), 14);
    address.SetHost(0x04030201u);
    const BYTE node[6] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    // For IPX the text argument is six raw node bytes, not characters, and has no terminator.
    address.SetHostText(reinterpret_cast<const char*>(node));
    address.SetPort(8888);
    // Unlike the TCP form, the port is low byte first: 8888 is 0x22B8, stored as 0xB8, 0x22.
    const BYTE expected[14] = {6, 0, 1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0xB8, 0x22};
    EXPECT_EQ(std::memcmp(address.GetData(), expected, 14), 0);
    address.SetBroadcast();
    // Broadcast fills the node with ones and clears the network number set earlier. The 12 bytes
    // compared leave out the port.
    const BYTE broadcast[12] = {6, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(address.GetData(), broadcast, 12), 0);
    address.SetAny();
    const BYTE any[12] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(address.GetData(), any, 12), 0);
}

TEST(NetAddrTest, CreateNetAddrKnowsOnlyTheTwoFamilies) {
    BYTE data[16] = {2, 0, 0x12, 0x34, 127, 0, 0, 1};
    // The caller owns the object that comes back, hence the unique_ptr.
    std::unique_ptr<CNetAddr> tcp(CreateNetAddr(data));
    ASSERT_NE(tcp, nullptr);
    EXPECT_NE(tcp->IsA(CLASSID_CTCPAddr), nullptr);
    EXPECT_EQ(std::memcmp(tcp->GetData(), data, 16), 0);
    data[0] = 6;
    std::unique_ptr<CNetAddr> ipx(CreateNetAddr(data));
    ASSERT_NE(ipx, nullptr);
    EXPECT_NE(ipx->IsA(CLASSID_CIPXAddr), nullptr);
    for (BYTE family : {0, 1, 3, 23}) {
        data[0] = family;
        EXPECT_EQ(CreateNetAddr(data), nullptr);
    }
    // The family is read as 16 bits, 2 + 1 * 256 = 258. A check of the low byte alone would take
    // this for a TCP address.
    data[0] = 2;
    data[1] = 1; // family 258
    EXPECT_EQ(CreateNetAddr(data), nullptr);
    EXPECT_EQ(CreateNetAddr(nullptr), nullptr);
}

// Host names resolve through hooks here, so nothing leaves the machine.
int ResolveHook(const char* name, std::uint32_t* address) {
    std::string text = name;
    if (text == "gamehost") {
        *address = 0x0A01A8C0u;
        return 0;
    }
    if (text == "busy")
        return winsock::WSATRY_AGAIN;
    if (text == "broken")
        return winsock::WSANO_RECOVERY;
    return winsock::WSAHOST_NOT_FOUND;
}

class ResolveHostTest : public nettest::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Hooks go in after the base set-up and come out before the base tear-down.
        winsock::SetHostLookupHooks(ResolveHook, nullptr);
    }
    void TearDown() override {
        winsock::SetHostLookupHooks(nullptr, nullptr);
        NetFixture::TearDown();
    }
};

TEST_F(ResolveHostTest, DottedQuadsFirstThenHostNames) {
    DWORD address = 0;
    // The hook would report this name as not found, so success shows that the text was parsed
    // without a lookup.
    EXPECT_EQ(ResolveHost("10.1.2.3", &address), 0);
    EXPECT_EQ(address, 0x0302010Au);
    EXPECT_EQ(ResolveHost("gamehost", &address), 0);
    EXPECT_EQ(address, 0x0A01A8C0u);
    // Each winsock code the hook returns becomes a different network error, and none of the three
    // failures may change the address found for gamehost.
    EXPECT_EQ(ResolveHost("nowhere", &address), NETERR_HOSTNOTFOUND);
    EXPECT_EQ(ResolveHost("busy", &address), NETERR_TRYAGAIN);
    EXPECT_EQ(ResolveHost("broken", &address), NETERR_UNKNOWN);
    EXPECT_EQ(address, 0x0A01A8C0u);
}

} // namespace
