#pragma once

// Service 11, the effect service: presentation effects and presets, with the path-cost,
// lighting and setting queries game code asks of it. Set up from its record (fields in
// this order); its per-frame step is where the camera presets are handed over.

#include <cstdint>

#include "engine/render/cue_descriptor.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct EffectLayerParams;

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

// The cues the service played, as a caller could observe them: totals and the latest names.
struct CuePlayLog {
    static constexpr int32_t kRecent = 32;
    struct Entry {
        uint64_t name;  // the primary name of a descriptor
        EntityHandle entity;
        uint32_t flags;
        uint8_t fromDescriptor;
    };
    uint64_t played;
    uint64_t descriptors;
    uint64_t refused;  // asked while not ready, or with name 0
    Entry recent[kRecent];
    int32_t next;
};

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
    // A notice from the game (a code and a value), counted; the last one kept.
    int32_t lastNotice[2];
    uint32_t notices;
    static void Notify(EffectService* service, int32_t code, int32_t value) {
        service->lastNotice[0] = code;
        service->lastNotice[1] = value;
        ++service->notices;
    }
    static void Init(EffectService* service, const EffectServiceSetUpRecord& record);
    CuePlayLog cues;
    static bool IsReady(const EffectService* service);
    // Plays the cue of that name at the position record (point, then rotation) for the entity;
    // out := the cue's handle, empty when the service is not ready or the name is 0. The
    // event is the caller's record, handed back to listeners; it is not kept.
    static EntityHandle* Play(EffectService* service, EntityHandle* out, uint64_t name, float level,
                              const EntityHandle& entity, const Vec4* position, const void* event,
                              uint32_t flags);
    // The same for a two-name descriptor; one with neither a primary nor a third name plays
    // nothing.
    static EntityHandle* PlayDescriptor(EffectService* service, EntityHandle* out,
                                        const CueDescriptor& descriptor, const EntityHandle& entity,
                                        const Vec4* position, const void* event, uint32_t flags);
    static void MarkStarted(EffectService* service);
    // Every service's plays of this process, kept past the service's release (tests of a
    // whole run read it); ResetProcessCueLog empties it.
    static const CuePlayLog& ProcessCueLog();
    static void ResetProcessCueLog();
    static void SetSlots(EffectService* service, EffectServiceSlot a, EffectServiceSlot b);
    static void Step(EffectService* service);
    // The cost of going from one point to the other: their straight distance, whatever the
    // service's state (null too). Both outputs, when given, are written 0.
    static float EstimateCost(const EffectService* service, float* outA, float* outB, const Vec4& from,
                              const Vec4& to);

    // The screen layers and their override (engine/render/effect_layers.h keeps them).
    static float GetLevel(const EffectService* service, uint64_t name);
    static bool IsOverridden(const EffectService* service);
    static void SetLayer(EffectService* service, int32_t slot, int32_t layer,
                         const EffectLayerParams& params);
    static void SetOverride(EffectService* service, int32_t slot, const EffectLayerParams& params);
    static void SetLayerScalar(EffectService* service, int32_t slot, float value);
    static void Commit(EffectService* service, int32_t zero);
};
