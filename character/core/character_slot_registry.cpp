#include "character/core/character_slot_registry.h"

#include <cstring>

#include "engine/heaps.h"

namespace {
CharacterSlotRegistry g_registry = {};
}

void CharacterSlotRegistry::Init(CharacterSlotRegistry* registry) {
    registry->block = AllocateRegionBlock(kBlockBytes, kRegion);
    registry->slotCount = registry->block != nullptr ? kSlotCount : 0;
    if (registry->block != nullptr) std::memset(registry->block, 0, kBlockBytes);
}

CharacterSlotRegistry* GetCharacterSlotRegistry() { return &g_registry; }
