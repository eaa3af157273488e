#pragma once

// The cue system's developer switch, and the marker developer content puts into asset texts:
// while the switch is set, foot cues name their asset without the marker and what follows it.

#include <cstdint>

extern uint8_t CueDeveloperFlag;
extern const char* const kCueMarkerText;
