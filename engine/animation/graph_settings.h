#pragma once

// Settings and described parameters of an entity's animation graph: a setting the graph is
// told to apply (kept as the component's override value of that key), and a parameter made
// from a descriptor (its type and the points it carries) and found again by name and type.

#include <cstdint>

#include "engine/animation/animation.h"
#include "engine/world/entity.h"

struct AnimParameterDescriptor {
    uint32_t one;
    uint32_t type;
    uint32_t first;
    uint32_t second;
    uint64_t zero;
    uint32_t nameLow;  // the low 32 bits of the parameter's name
    const uint64_t* points;
    uint32_t pointCount;
    uint16_t flags;
    uint8_t enabled;
};

namespace AnimGraphSettings {
// out := code 0 once the setting is kept; code 1 without a component or when it holds no more
// settings. Returns out.
SpawnResult* Apply(AnimationComponent* component, SpawnResult* out, uint64_t setting);
bool IsApplied(const AnimationComponent* component, uint64_t setting);
// The parameter of that name made of the descriptor's type (capacity its point count); the
// existing one when the name is known; null without a component or room.
AnimParameter* AddParameter(AnimationComponent* component, uint64_t name,
                            const AnimParameterDescriptor& descriptor);
// The parameter of that name and type, or null; the flag is the engine's and is not read.
AnimParameter* GetParameter(AnimationComponent* component, uint64_t name, int32_t flag, int32_t type);
// The graph's play mode, 0 until set.
void SetMode(const AnimationComponent* component, int32_t mode);
int32_t GetMode(const AnimationComponent* component);
// The animation system's refresh of the component's graph, counted; nothing for null.
void Refresh(const AnimationComponent* component);
uint32_t GetRefreshCount(const AnimationComponent* component);
// Drops what the component kept (its owner let it go).
void Forget(const AnimationComponent* component);
}  // namespace AnimGraphSettings
