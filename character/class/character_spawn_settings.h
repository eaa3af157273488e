#pragma once

// The developer settings a character's spawn reads: whether reduced mode is ignored, which
// sub-objects a reduced character still gets, and the values the spawn hands on. One record
// for the program, bound to developer-menu items; all off by default.

#include <cstdint>

struct CharacterSpawnSettings {
    bool ignoreReducedMode = false;
    bool targetSlotsWhenReduced = false;
    bool inventoryWhenReduced = false;
    bool keyedRecordsWhenReduced = false;
    bool coordinatorWhenReduced = false;
    bool limbIkWhenReduced = false;
    bool fullUpdateRateWhenReduced = false;
    bool entityOptionBit1 = false;
    float navAgentSetting = 0.5f;
    // The phase value: the low 16 bits of the script id x scale / divisor - offset.
    float phaseScale = 1.0f;
    float phaseDivisor = 65536.0f;
    float phaseOffset = 0.0f;
    // The most a character's item value starts at, and where it starts without a curve.
    float itemLimit = 1.0f;
};

CharacterSpawnSettings& GetCharacterSpawnSettings();
