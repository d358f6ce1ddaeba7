/*
 * Installs itself as the net services and scales times by the test's speed.
 */
#include "tests/support/FakeNetSession.h"

CFakeNetSession::CFakeNetSession() {
    SetNetServices(this);
}

CFakeNetSession::~CFakeNetSession() {
    if (&GetNetServices() == this)
        SetNetServices(nullptr);
}

std::uint32_t CFakeNetSession::ScaleBySpeed(std::uint32_t ms) {
    const std::uint64_t value = ms;
    // Speed 20 turns 100 ms into 200; speed 5 gives 15 * 100 / 20 = 75.
    const std::uint64_t scaled = speed >= 10 ? value * speed / 10 : (speed + 10) * value / 20;
    return static_cast<std::uint32_t>(scaled);
}
