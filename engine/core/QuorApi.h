// Marks the names that the library QuorEdit exports. Everything else in the
// library is hidden.
#pragma once

#define QUOR_API __attribute__((visibility("default")))
