#pragma once

// A switch the game's data files in the name registry under a key: on while the record is
// filed and its byte is set, off while it is missing or its byte is clear.

#include <cstdint>

struct GlobalSwitch {
    uint8_t on = 0;
};

namespace GlobalSwitches {
bool IsOn(uint64_t key);
}  // namespace GlobalSwitches
