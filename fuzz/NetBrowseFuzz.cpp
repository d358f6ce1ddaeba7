// What the network browse screen takes from outside: the address and range
// texts of the network settings (quor.ini), and the session record of a game
// found on the network shown as its information text. The first byte picks
// which.
#include "fuzz/FuzzSupport.h"
#include "game/net/NetSettings.h"
#include "game/net/ShellMessages.h"
#include "game/ui/frontend/NetBrowseScreen.h"

#include <string>

namespace {

void Check(bool holds) {
    if (!holds)
        __builtin_trap();
}

// A text refused leaves the setting as it was; a range taken is a range.
void FuzzSettingsTexts(const std::string& text) {
    ResetNetSettings();
    Check(SetBindAddressText("127.0.0.9"));
    const tagNetSettings before = GetNetSettings();
    if (!SetBindAddressText(text.c_str()))
        Check(GetNetSettings().dwBindAddress == before.dwBindAddress);
    if (SetBroadcastRangeText(text.c_str())) {
        const tagNetSettings& s = GetNetSettings();
        Check(s.bBroadcastFirst >= 1 && s.bBroadcastFirst <= s.bBroadcastLast && s.bBroadcastLast <= 254);
    } else {
        Check(GetNetSettings().bBroadcastFirst == before.bBroadcastFirst &&
              GetNetSettings().bBroadcastLast == before.bBroadcastLast);
    }
    ResetNetSettings();
}

// A record taken is shown as lines of printable text of bounded length.
void FuzzGameText(const std::uint8_t* data, std::size_t size) {
    CSessionRecord record;
    if (!ReadSessionRecord(data, size, &record))
        return;
    const std::string shown = DescribeNetGame(record, size);
    Check(shown.size() < 4096);
    for (char c : shown)
        Check(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        FuzzSettingsTexts(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        FuzzGameText(data + 1, size - 1);
    return 0;
}
