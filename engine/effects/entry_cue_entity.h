#pragma once

// The cue a character plays as it enters the world: a cue entity of its own type, spawned for
// one cue name with the character as its owner.

#include <cstdint>

#include "engine/effects/cue_entity.h"

class EntryCueEntity : public CueEntity {
public:
    static constexpr uint64_t kTypeHash = 0xb440fb131e01b6e2;
    static ClassDescriptor* Descriptor();
    // Spawns the entry cue of the name at the owner; null when the spawn fails.
    static EntryCueEntity* SpawnFor(uint64_t name, WorldEntity* owner);
    static uint64_t SpawnedCount();
    static void ResetCounts();

    EntityHandle owner;
};
