#pragma once

// An entity's active interaction (it uses an object: a lever, a ledge, a seat) and the
// trackers that follow one. The interaction carries its progress (0 to 1, below 0 while it
// has none), the animation state that plays it and the keys its object holds; a tracker is
// bound to the interaction it follows and, once started, holds its exit time.

#include <cstdint>

struct AnimState;
class WorldEntity;

struct ActiveInteraction {
    static constexpr int32_t kMaxKeys = 4;

    uint64_t id = 0;
    float progress = -1.0f;
    AnimState* source = nullptr;  // the state that plays it, not owned; null for none
    uint64_t keys[kMaxKeys] = {};
    int32_t values[kMaxKeys] = {};
    int32_t keyCount = 0;

    // The value the interaction's object holds under the key, -1 for none.
    static int32_t LookupKey(const ActiveInteraction* interaction, uint64_t key);
};

// How a tracker is started: the exit time it holds and its start flag.
struct InteractionStartRecord {
    float duration = -1.0f;
    uint8_t start = 0;
};

struct InteractionTracker {
    const ActiveInteraction* bound = nullptr;
    float exitTime = -1.0f;
    uint8_t started = 0;
    uint32_t startCount = 0;

    // The engine binds a tracker to the interaction it is to follow.
    static void Bind(InteractionTracker* tracker, const ActiveInteraction* interaction);
    // Starts following the interaction it is bound to; false (nothing started) while unbound
    // or without the start flag.
    static bool Start(InteractionTracker* tracker, const InteractionStartRecord& record);
    static bool IsBoundTo(const InteractionTracker* tracker, const ActiveInteraction* interaction);
    // The bound interaction's progress; false while unbound or without progress.
    static bool GetProgress(const InteractionTracker* tracker, float* out);
    // The state that plays the bound interaction, or null.
    static AnimState* GetActiveSource(const InteractionTracker* tracker);
};

namespace Entity {
// The interaction the entity is in now, or null.
ActiveInteraction* GetActiveInteraction(const WorldEntity* entity);
void SetActiveInteraction(const WorldEntity* entity, ActiveInteraction* interaction);
}  // namespace Entity
