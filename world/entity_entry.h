#pragma once

// Entering, replacing and removing the world's entities, and the small registries that
// travel with entering: the banks of admitted entities and their recent rings, the recently
// entered kind ids with their translation table, and the registered objects.

#include <cstdint>

#include "engine/world/entity.h"
#include "world/world_entity_manager.h"

// An object that carries an attached entity pointer as its first member.
struct EntityCarrier {
    WorldEntity* entity;
};

// The kind-id translation record found under kKindTranslationKey: a count and pairs.
struct KindTranslationTable {
    struct Pair {
        uint64_t kind;
        uint64_t replacement;
    };
    uint32_t count;
    const Pair* pairs;
};

namespace EntityEntry {

constexpr uint64_t kKindTranslationKey = 0xff2a83cc8e2fecb8;
// The binding a retiring character hands to its replacement.
constexpr uint64_t kRetirementBindingKey = 0x95b34800dbbf8f27;
// The key under which the engine tests a target's team when it has no event tracker.
constexpr uint64_t kTargetTeamKey = 0xef8c40ba22a926c2;
constexpr uint8_t kNoBank = 2;
constexpr uint64_t kRaiseReplacementFlagBit = 0x2;  // bit 1 of the state flags
constexpr uint64_t kLeavingBit = 0x1;               // bit 0 of the state flags
constexpr uint8_t kHiddenAppearanceBit = 0x40;      // bit 6 of the appearance flags
constexpr uint8_t kCarriedFlag2Bit = 0x01;          // the flag bit a replacement takes over
// The engine's values 4, 5 and 6 of a retiring entity go into its replacement's description.
constexpr int32_t kFirstDescribedValue = 4;

}  // namespace EntityEntry
