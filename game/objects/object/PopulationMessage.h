// What a kingdom at its population limit is told.
#pragma once

#include <cstdint>

// The key (section "viewmsg") of the message for a kingdom at its population
// limit: "poplimit1" when its maximum holds it back (more houses would not
// help), "poplimit2" when its housing does.
const char* PopulationFullMessageKey(std::uint32_t index);
