#pragma once

// What the frame asks of the platform state kept by service 0: the global platform flag with
// service 0's platform state words, mode answer and the local player record's flag 0x2.

#include <cstdint>

// Set while the game runs under the platform's own session flow.
extern uint8_t PlatformFlag;

// The flag is set, service 0's state word is 2, its second word is non-zero and service 0's
// mode query answers false.
bool PlatformModeQuery();
// The flag is set and service 0's state word is 1.
bool PlatformStateQuery1();
// PlatformStateQuery1, and the local player record exists with its flag 0x2 set.
bool PlatformStateQuery1WithPlayer();
