#pragma once

// Override variables: an engine setting whose effective value (a byte, a 32-bit integer, a
// float or a 64-bit key) sits at the start of the variable, where game code reads it, and
// which takes overrides pushed by named sources (or entities) with a priority, a weight and a
// duration. Overrides apply from the lowest priority up (pushes of equal priority in push
// order); a float blends towards each override by its weight, the other kinds take the value
// of any override with a weight above 0. A push from a source replaces that source's previous
// override. A duration of 0 never expires; a positive one ends at push time plus duration.
// Setting a variable up gives it its default and drops every override. Its owner expires it.
// Variables are set up and pushed on the frame's main flow.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

enum class OverrideKind : uint8_t { None, Bool, Int, Float, Key };

struct OverrideEntry {
    uint64_t source;      // the source's name hash (0 for an entity source)
    EntityHandle entity;  // the source entity, when the source is one
    uint64_t value;       // the value's bits, as the variable stores them
    int32_t priority;
    float weight;
    GameTime duration;
    GameTime expiry;  // push time plus duration; unused for a duration of 0
    uint8_t flag;
    uint64_t order;  // push order among equal priorities
};

struct OverrideVar {
    static constexpr int32_t kCapacity = 8;

    // The effective value, first in the variable.
    alignas(8) uint8_t value[8] = {};

    bool AsBool() const { return value[0] != 0; }
    int32_t AsInt() const;
    float AsFloat() const;
    uint64_t AsKey() const;

    static void InitBool(OverrideVar* var, bool fallback);
    static void InitInt(OverrideVar* var, int32_t fallback);
    static void InitFloat(OverrideVar* var, float fallback);
    static void InitKey(OverrideVar* var, uint64_t fallback);

    // False when the variable holds kCapacity overrides from other sources (nothing changes).
    static bool PushBool(uint64_t source, OverrideVar* var, const bool* value, int32_t priority, float weight,
                         GameTime duration, uint8_t flag);
    static bool PushInt(uint64_t source, OverrideVar* var, const int32_t* value, int32_t priority,
                        float weight, GameTime duration, uint8_t flag);
    static bool PushFloat(uint64_t source, OverrideVar* var, const float* value, int32_t priority,
                          float weight, GameTime duration, uint8_t flag);
    static bool PushKey(uint64_t source, OverrideVar* var, const uint64_t* value, int32_t priority,
                        float weight, GameTime duration, uint8_t flag);
    // An entity source: its override also ends when the entity is gone.
    static bool PushBoolForEntity(const WorldEntity* source, OverrideVar* var, const bool* value,
                                  int32_t priority);
    static void RemoveSource(OverrideVar* var, uint64_t source);
    // Drops the overrides that ended by `now` and those whose source entity is gone.
    static void Expire(OverrideVar* var, GameTime now);

    OverrideKind kind = OverrideKind::None;
    uint64_t defaultBits = 0;
    int32_t count = 0;
    OverrideEntry entries[kCapacity] = {};
    uint64_t pushes = 0;
};

// The clock pushes measure durations on; without one, time stands at 0.
using OverrideClock = GameTime (*)();
void SetOverrideClock(OverrideClock clock);
GameTime GetOverrideClockTime();
