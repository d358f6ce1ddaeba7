/*
 * Decides by chance for each datagram whether it is dropped, doubled or delayed, and keeps the
 * delayed copies in one list for all gates. SendWithFaults fills the list and SendDueDatagrams
 * sends what is due. Entries hold a bare gate pointer, so ForgetHeldDatagrams must run before a
 * gate is destroyed.
 */
#include "game/net/DatagramFaults.h"

#include "compat/Timer.h"
#include "game/net/NetAddr.h"
#include "game/net/NetSettings.h"
#include "game/net/SocketGate.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

struct THeld {
    CSocketGate* gate;
    std::vector<BYTE> bytes;
    std::unique_ptr<CNetAddr> address;
    DWORD due;
};

std::vector<THeld> g_held; // in the order they were held back
// The faults draw from a generator of their own, never the game's.
std::minstd_rand g_draw{0x5EEDu};

bool Chance(WORD percent) {
    // The draw is 0 to 99, so 25 percent passes for 0 to 24. Values above 100 act as 100, and 0
    // makes no draw.
    return percent > 0 && std::uniform_int_distribution<int>(0, 99)(g_draw) < std::min<int>(percent, 100);
}

} // namespace

bool DatagramFaultsOn() {
    const tagNetSettings& net = GetNetSettings();
    return net.wDropPercent || net.wDupPercent || net.wJitterMs;
}

TNetError SendWithFaults(CSocketGate* gate, const void* data, DWORD length, DWORD* sent, CNetAddr* address) {
    const tagNetSettings& net = GetNetSettings();
    if (sent)
        *sent = length;
    if (Chance(net.wDropPercent))
        return 0;
    const int copies = Chance(net.wDupPercent) ? 2 : 1;
    TNetError first = 0;
    bool sentNow = false;
    for (int copy = 0; copy < copies; ++copy) {
        const DWORD delay =
            net.wJitterMs ? static_cast<DWORD>(std::uniform_int_distribution<int>(0, net.wJitterMs)(g_draw))
                          : 0;
        // The address is copied because the datagram outlives this call. A delay of 0, a missing
        // address or a failed copy sends at once instead.
        CNetAddr* held = delay && address ? CreateNetAddr(address->GetSockAddr()) : nullptr;
        if (!held) {
            DWORD done = 0;
            // The qualified name calls CSocketGate's own Send, not an override.
            const TNetError result = gate->CSocketGate::Send(data, length, &done, address);
            if (!sentNow) {
                first = result;
                if (sent)
                    *sent = done;
                sentNow = true;
            }
            continue;
        }
        const auto* bytes = static_cast<const BYTE*>(data);
        g_held.push_back(THeld{gate, std::vector<BYTE>(bytes, bytes + length),
                               std::unique_ptr<CNetAddr>(held), GetTickCount() + delay});
    }
    return first;
}

void SendDueDatagrams() {
    if (g_held.empty())
        return;
    const DWORD now = GetTickCount();
    std::vector<THeld> due;
    for (auto it = g_held.begin(); it != g_held.end();) {
        // The signed difference survives the wrap of the tick count: now 0xFFFFFFF0 and due 5 give
        // -21, so the datagram still waits.
        if (static_cast<std::int32_t>(now - it->due) >= 0) {
            due.push_back(std::move(*it));
            it = g_held.erase(it);
        } else {
            ++it;
        }
    }
    // Due entries have left g_held before the first send, so a change of that list during a send
    // cannot disturb this loop.
    for (THeld& held : due) {
        DWORD done = 0;
        held.gate->CSocketGate::Send(held.bytes.data(), static_cast<DWORD>(held.bytes.size()), &done,
                                     held.address.get());
    }
}

void ForgetHeldDatagrams(const CSocketGate* gate) {
    g_held.erase(
        std::remove_if(g_held.begin(), g_held.end(), [gate](const THeld& held) { return held.gate == gate; }),
        g_held.end());
}

DWORD CountHeldDatagrams() {
    return static_cast<DWORD>(g_held.size());
}
