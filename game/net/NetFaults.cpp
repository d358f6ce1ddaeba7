/*
 * Sends datagrams, and for testing may lose, double or delay them as the settings say. A send
 * first lets out the held datagrams that are due, then draws for loss, doubling and jitter in that
 * order, and sends at once or stores a copy. SendDueDatagrams works that store off by due time,
 * and NextHeldDatagram tells when it next has work. Generator, send counter and store are one
 * shared state without a lock, so calls from different threads must not overlap.
 */
#include "game/net/NetFaults.h"

#include "game/net/NetService.h"
#include "game/net/NetSettings.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

struct THeldDatagram {
    winsock::SOCKET socket;
    std::uint64_t due;
    std::uint64_t order; // keeps datagrams due at the same time in the order they were sent
    winsock::SOCKADDR to;
    int toLength;
    std::vector<std::uint8_t> data;
};

struct TFaults {
    std::uint32_t state = 1;
    std::uint64_t sent = 0;
    std::vector<THeldDatagram> held;
};

TFaults& Faults() {
    static TFaults faults;
    return faults;
}

// xorshift32: small, seeded, and nothing to do with the game's generator.
std::uint32_t Draw() {
    std::uint32_t& x = Faults().state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Draws 0 to 99 and compares. From state 1 the first draw is 270369, so the remainder is 69: 70
// percent hits, 69 percent does not. At 0 percent nothing is drawn, so a fault that is off does
// not shift the sequence for the others.
bool Chance(WORD percent) {
    if (percent == 0)
        return false;
    return Draw() % 100 < percent;
}

// Due times are compared with the time given to SendDueDatagrams, so both must come from the same
// clock. The steady clock stands in only while there is no service.
std::uint64_t Now() {
    if (CNetService* service = GetNetService())
        return service->Now();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

int SendDatagramWithFaults(winsock::SOCKET socket, const void* data, int length, const winsock::SOCKADDR& to,
                           int toLength) {
    const tagNetSettings& settings = GetNetSettings();
    const bool faults =
        settings.wDropPercent || settings.wDupPercent || settings.dwDelayMs || settings.dwJitterMs;
    // Bad arguments also go straight to sendto, so the platform reports the error and the copying
    // below never sees a null pointer or a negative length.
    if (!faults || length < 0 || (length > 0 && !data))
        return winsock::sendto(socket, data, length, 0, &to, toLength);
    SendDueDatagrams(Now());
    if (Chance(settings.wDropPercent))
        return length;
    const int copies = Chance(settings.wDupPercent) ? 2 : 1;
    int result = length;
    for (int copy = 0; copy < copies; ++copy) {
        // Each copy draws its own jitter. A delay of 100 with a jitter of 20 gives 100 to 120 ms,
        // so the second copy may leave before the first.
        DWORD delay = settings.dwDelayMs;
        if (settings.dwJitterMs)
            delay += Draw() % (settings.dwJitterMs + 1);
        if (delay == 0) {
            int sent = winsock::sendto(socket, data, length, 0, &to, toLength);
            // The first copy alone decides the result, as the caller asked for one datagram. If it
            // is held, the result stays the full length.
            if (copy == 0)
                result = sent;
            continue;
        }
        TFaults& state = Faults();
        // The data is copied because the caller's buffer may be gone by the time the datagram
        // leaves.
        THeldDatagram held{socket, Now() + delay, state.sent++, to, toLength, {}};
        try {
            held.data.assign(static_cast<const std::uint8_t*>(data),
                             static_cast<const std::uint8_t*>(data) + length);
            state.held.push_back(std::move(held));
        } catch (...) {
            // Out of memory: the datagram is lost, as a network may lose it.
        }
    }
    return result;
}

void SendDueDatagrams(std::uint64_t now) {
    TFaults& state = Faults();
    for (;;) {
        // The earliest due one first; among equals the one sent first.
        std::size_t best = state.held.size();
        for (std::size_t i = 0; i < state.held.size(); ++i) {
            const THeldDatagram& h = state.held[i];
            if (h.due > now)
                continue;
            // With entries (due 50, order 7), (due 40, order 9) and (due 40, order 8) at time 60,
            // the sending order is 8, 9, 7.
            if (best == state.held.size() || h.due < state.held[best].due ||
                (h.due == state.held[best].due && h.order < state.held[best].order))
                best = i;
        }
        if (best == state.held.size())
            return;
        THeldDatagram h = std::move(state.held[best]);
        state.held.erase(state.held.begin() + static_cast<std::ptrdiff_t>(best));
        // The error is saved and put back around the late send, so a caller that checks its own
        // socket error afterwards does not find this one.
        const int error = winsock::WSAGetLastError();
        winsock::sendto(h.socket, h.data.data(), static_cast<int>(h.data.size()), 0, &h.to, h.toLength);
        // A late failure belongs to nobody's call.
        winsock::WSASetLastError(error);
    }
}

bool NextHeldDatagram(std::uint64_t* due) {
    const TFaults& state = Faults();
    if (state.held.empty())
        return false;
    std::uint64_t first = state.held.front().due;
    for (const THeldDatagram& h : state.held)
        if (h.due < first)
            first = h.due;
    // Written only when something is held; a null pointer just asks whether anything is.
    if (due)
        *due = first;
    return true;
}

// Must run when a socket closes: the system may give the same number to a new socket, and the old
// datagrams would then leave through that one.
void ForgetHeldDatagrams(winsock::SOCKET socket) {
    std::vector<THeldDatagram>& held = Faults().held;
    for (auto it = held.begin(); it != held.end();) {
        if (it->socket == socket)
            it = held.erase(it);
        else
            ++it;
    }
}

std::uint32_t GetHeldDatagramCount() {
    return static_cast<std::uint32_t>(Faults().held.size());
}

// Restarts the draws only; held datagrams and the send counter stay.
void SeedDatagramFaults(DWORD seed) {
    // xorshift never leaves 0.
    Faults().state = seed ? seed : 0x9E3779B9u;
}
