#pragma once

// The engine's locomotion record of a character: the three floats its locomotion runs by,
// which each character class's spawn sets.

struct LocomotionRecord {
    float values[3] = {};
};
