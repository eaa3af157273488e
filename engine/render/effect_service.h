#pragma once

// Service 11, the effect service: presentation effects and presets, with the path-cost,
// lighting and setting queries game code asks of it. Set up from its record (fields in
// this order); its per-frame step is where the camera presets are handed over.

#include <cstdint>

#include "engine/world/transform.h"

using EngineHandler = void (*)(void* context);
struct EffectServiceSetUpRecord {
    EngineHandler handlers[3];
    void* object;
    uint8_t zero[16];
    uint32_t values[5];
    uint32_t levels[2];
    uint32_t zeroWord;
};
using EffectServiceSlot = void (*)(void** out);
struct EffectService {
    EffectServiceSetUpRecord record;
    int32_t initCount;
    bool started;
    EffectServiceSlot slotA;
    EffectServiceSlot slotB;
    uint64_t steps;
    // The point the effects are heard and seen from; name lookups measure from it too.
    Vec4 referencePoint;
    uint8_t worldMode;  // the engine's world mode byte
    static void Init(EffectService* service, const EffectServiceSetUpRecord& record);
    static bool IsReady(const EffectService* service);
    static void MarkStarted(EffectService* service);
    static void SetSlots(EffectService* service, EffectServiceSlot a, EffectServiceSlot b);
    static void Step(EffectService* service);
};
