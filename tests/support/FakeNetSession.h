// The network session for object-core tests: a game speed that the test sets,
// applied as the session applies it. It installs itself for its lifetime.
#pragma once

#include "game/objects/core/NetServices.h"

#include <cstdint>

class CFakeNetSession : public CNetServices {
public:
    CFakeNetSession();
    ~CFakeNetSession() override;

    std::uint32_t ScaleBySpeed(std::uint32_t ms) override;

    std::uint32_t speed = 10; // 10 is the normal speed
};
