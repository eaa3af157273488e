#pragma once

// The developer switch of the characters' lost-target gauge (a plain byte read without a lock).

#include <cstdint>

extern uint8_t DebugGaugeEnabled;
