#pragma once

// A caller's filtered list of world entities, filled by WorldEntityManager::CollectEntities:
// the caller says which entities it accepts and whether out-of-action ones count, and may
// leave whole classes out with the exclusion mask.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

class EntityCollector {
public:
    static constexpr int32_t kCapacity = 128;
    // Bits of `exclusionMask`, each named for the class (by type hash) it leaves out.
    static constexpr uint8_t kExcludeType94e6 = 0x01;  // unless the entity is also of 0xe0b7...
    static constexpr uint8_t kExcludeTypeE0b7 = 0x02;
    static constexpr uint8_t kExcludeType9ac5 = 0x04;  // CharacterVariantE
    static constexpr uint8_t kExcludeTypeF07b = 0x08;  // CharacterVariantB
    static constexpr uint64_t kType94e6 = 0x94e6e728cc40f9ba;
    static constexpr uint64_t kTypeE0b7 = 0xe0b75b19922bd249;
    static constexpr uint64_t kType9ac5 = 0x9ac5fba6ad7337b9;
    static constexpr uint64_t kTypeF07b = 0xf07b7be1af8da426;

    virtual ~EntityCollector() = default;
    virtual bool Accept(const WorldEntity* entity) = 0;
    virtual bool IncludeOutOfAction() = 0;

    // Whether the mask leaves the entity out.
    bool Excludes(const WorldEntity* entity) const;

    Mutex mutex;
    int32_t count = 0;
    EntityHandle handles[kCapacity];
    uint8_t exclusionMask = 0;
};
