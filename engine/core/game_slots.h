#pragma once

// The engine's slots for what the game hands it at start-up: the stimulus query, the four
// callback slots (the gameplay debug callback, the type-key match, then two engine routines)
// and the option value a forced option sets.

#include <cstdint>

using StimulusQueryFunction = uint8_t (*)(uint64_t key, const float* position, void* out);
using GameplayDebugFunction = void* (*)(void* out, uint64_t key, void* object);
using TypeMatchFunction = bool (*)(uint64_t a, uint64_t b);
using EngineRoutine = void (*)();
struct EngineGameSlots {
    StimulusQueryFunction stimulusQuery;
    GameplayDebugFunction gameplayDebug;
    TypeMatchFunction typeMatch;
    EngineRoutine routines[2];
    int32_t optionValue;
};
EngineGameSlots* GetEngineGameSlots();
// Empties every slot.
void ResetEngineGameSlotsForTests();
