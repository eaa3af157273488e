#pragma once

// What the engine's item layer keeps of an item entity's definition: its flag word and the
// kinds of the kind records it carries. An item nobody filed a definition for has a zero one.

#include <cstdint>

#include "engine/world/entity.h"

struct ItemEntityDefinition {
    uint64_t flags = 0;
    uint64_t recordKinds = 0;  // bit k: the definition carries a kind record of kind k (0 to 63)
    uint8_t category = 0;

    bool HasFlag(uint32_t bit) const { return bit < 64 && (flags >> bit & 1) != 0; }
    bool HasKindRecord(uint32_t kind) const { return kind < 64 && (recordKinds >> kind & 1) != 0; }
};

namespace ItemDefinitions {
void Set(const WorldEntity* item, const ItemEntityDefinition& definition);
// The item's definition; the zero one for null or an item without one.
ItemEntityDefinition Get(const WorldEntity* item);
void Forget(const WorldEntity* item);
}  // namespace ItemDefinitions
