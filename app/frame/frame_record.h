#pragma once

// Small records and routines of the frame loop: the debug colour conversion, the spawn settings
// record's start values, the hazard record defaults, the render worker state reset and a few
// word-level helpers.

#include <cstdint>
#include <source_location>

#include "engine/sync.h"
#include "engine/transform.h"

class Simulation;

// Colour components are clamped to [0, kColorUnit] and scaled by kColorByteScale.
constexpr float kColorUnit = 1.0f;
constexpr float kColorByteScale = 255.0f;

// out[0..3] = red, green, blue, alpha of the colour (red, green, blue, alpha floats).
uint8_t* ColorToRGBA8(uint8_t* out, const float* colour);

struct SpawnIdPair {
    uint64_t value;
    uint32_t sub;
};

// The spawn settings record filled before a spawn.
struct SettingsWithTransform {
    static SettingsWithTransform* Init(SettingsWithTransform* record);

    SpawnIdPair ids[2];
    Vec4 vectors[3];
    float spawnRange;
    uint32_t rangePad;
    float spawnLimit;
    uint64_t words[2];
    float spawnScale;
    uint32_t scalePad;
    Vec4 extraVector;
    uint32_t extraValues[2];
    uint64_t extraWords[3];
    Vec4 secondVector;
    uint64_t secondWord;
    uint16_t shortValue;
    uint8_t byteValue;
    uint64_t lastWord;
    Transform spawnTransform;
    uint16_t tailShort;
    uint8_t tailByte;
    int32_t spawnIndex;
};

// One record of the 32-entry hazard table that the frame snapshot copies.
struct HazardRecord {
    static constexpr int32_t kParameterCount = 7;

    static HazardRecord* Init(HazardRecord* record);

    Vec4 position;
    Vec4 direction;
    Vec4 extent;
    int32_t counters[2];
    float weights[2];
    uint8_t enabled;
    float parameters[kParameterCount];
    uint8_t flags;  // the low two bits are the record's flag bits, clear after Init
};

// The state a render worker keeps between frames.
struct RenderWorkerState {
    static constexpr int32_t kSlotCount = 32;

    struct Slot {
        uint8_t flag;
        uint16_t generation;
    };

    void* links[2];
    void* block;  // 2048 bytes from the render heap
    uint64_t firstWord;
    uint32_t useFields[2];
    void* link;
    uint32_t useCount;
    int32_t endMarker;
    int32_t markers[3];
    Slot slots[kSlotCount];
};

// Markers := -1, use fields and links cleared, the use count bumped, every slot freed with a new
// generation so stale references to it no longer match.
void ResetRenderWorker(RenderWorkerState* state);

uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high);

constexpr int32_t kBitsetWords = 36;  // 288 bytes
// out[i] = a[i] AND NOT b[i] over the 36 words.
void BitsetAndNot(uint64_t* out, const uint64_t* a, const uint64_t* b);

void SetLowHalfSentinel(uint32_t* out);

// As TicksToSeconds, with the engine's second tick frequency.
float TicksToSecondsAlt(uint64_t ticks);

// Copies the engine's two 16-bit state words into out[0..1].
void CopyStateWords(uint16_t* out);

// A guard over a mutex with the call site that took it.
struct ScopedNamedLock {
    // Unlocks the held mutex, once; a guard without one does nothing.
    static void Unlock(ScopedNamedLock* guard);

    Mutex* mutex;
    std::source_location site;
};

// Has the engine walk the members of (second set AND NOT first) AND NOT third of the simulation.
void WalkSetDifference(Simulation* simulation, void (*callback)(uint32_t member, void* context),
                       void* context);
