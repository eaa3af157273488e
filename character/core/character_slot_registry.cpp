#include "character/core/character_slot_registry.h"

#include <cstring>

#include "character/class/character.h"
#include "engine/memory/memory_region.h"
#include "engine/sync/sync.h"

namespace {
CharacterSlotRegistry g_registry = {};
// The registry's lock lives beside it, so the registry record stays a plain copyable value.
Mutex g_registryLock;
}  // namespace

void CharacterSlotRegistry::Init(CharacterSlotRegistry* registry) {
    registry->block = AllocateRegionBlock(kBlockBytes, kRegion);
    registry->slotCount = registry->block != nullptr ? kSlotCount : 0;
    if (registry->block != nullptr) std::memset(registry->block, 0, kBlockBytes);
}

CharacterSlotRegistry* GetCharacterSlotRegistry() {
    return &g_registry;
}

CharacterSlot* CharacterSlotRegistry::SlotAt(CharacterSlotRegistry* registry, int32_t index) {
    if (registry->block == nullptr || index < 0 || index >= registry->slotCount) return nullptr;
    constexpr size_t kSlotBytes = kBlockBytes / kSlotCount;
    return reinterpret_cast<CharacterSlot*>(static_cast<uint8_t*>(registry->block) + index * kSlotBytes);
}

bool CharacterSlotRegistry::UpdateFromCharacter(CharacterSlotRegistry* registry, const Character* character) {
    if (character == nullptr || character->scriptId == 0) return false;
    for (int32_t i = 0; i < registry->slotCount; ++i) {
        CharacterSlot* slot = SlotAt(registry, i);
        if (slot->scriptId != character->scriptId) continue;
        if (slot->entityId == character->id) return false;
        slot->entityId = character->id;
        return true;
    }
    return false;
}

void CharacterSlotRegistry::FrameStep(CharacterSlotRegistry*) {
    Mutex::Lock(&g_registryLock, &g_registryLock);
    Mutex::Unlock(&g_registryLock);
}

void CharacterSlotRegistry::FlagSlotOf(CharacterSlotRegistry* registry, const Character* character) {
    if (character == nullptr || character->scriptId == 0) return;
    Mutex::Lock(&g_registryLock, &g_registryLock);
    for (int32_t i = 0; i < registry->slotCount; ++i) {
        CharacterSlot* slot = SlotAt(registry, i);
        if (slot->scriptId != character->scriptId || slot->entityId != character->id) continue;
        slot->flag = 1;
        break;
    }
    Mutex::Unlock(&g_registryLock);
}

bool CharacterSlotRegistry::StoreCharacterState(CharacterSlotRegistry* registry, const Character* character) {
    if (registry == nullptr || character == nullptr || character->scriptId == 0) return false;
    Mutex::Lock(&g_registryLock, &g_registryLock);
    bool stored = false;
    for (int32_t i = 0; i < registry->slotCount && !stored; ++i) {
        CharacterSlot* slot = SlotAt(registry, i);
        if (slot->scriptId != character->scriptId) continue;
        slot->entityId = character->id;
        stored = true;
    }
    Mutex::Unlock(&g_registryLock);
    return stored;
}
