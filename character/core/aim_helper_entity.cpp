/*
 * Makes a character's aim helper, binds it to that character and corrects its pointer when memory
 * moves. Create hands back an inactive helper or null, and Init must bind it before Relocate has a
 * character pointer to adjust.
 */
#include "character/core/aim_helper_entity.h"

#include <cstring>
#include <new>

#include "character/core/character_base.h"
#include "engine/memory/memory.h"
#include "engine/world/relocate_pointer.h"

void AimHelperEntity::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

AimHelperEntity* AimHelperEntity::Create() {
    void* block = MemAlloc(sizeof(AimHelperEntity));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(AimHelperEntity));
    return new (block) AimHelperEntity;
}

void AimHelperEntity::Init(AimHelperEntity* helper, CharacterBase* character, const void* settings,
                           const SpawnParameterSet* /*params*/) {
    helper->character = character;
    helper->AttachToOwner(character->GetHandle(), 0, 0);
    helper->settings = settings;
    helper->active = 1;
}

void AimHelperEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // Only the character pointer is adjusted; settings keeps the address given to Init.
    MoveIfInside(character, delta, oldBegin, oldEnd);
}
