// What milestones, the state swapper, the preloaders and the player entry page ask of a
// character: how many items it carries, its two swap states, the entity it keeps under a key
// and the entry its options apply.

#include "character/class/character.h"
#include "entities/types/definition_preloader.h"
#include "entities/types/milestone_service.h"
#include "navigation/inventory.h"

EntityHandle Character::FindKeyedEntity(const KeyedEntityDirectory* directory, EntityHandle* out,
                                        uint64_t key) {
    const EntityHandle found = KeyedEntityDirectory::Find(directory, key);
    if (out != nullptr) *out = found;
    return found;
}

namespace {

const Character* AsCharacter(const WorldEntity* entity) {
    return Character::Cast(const_cast<WorldEntity*>(entity));
}

int32_t CarriedItemCount(const WorldEntity* entity) {
    const Character* character = AsCharacter(entity);
    if (character == nullptr || character->inventory == nullptr) return -1;
    return Inventory::GetItemCount(character->inventory);
}

bool SwapStateA(const WorldEntity* entity) {
    const Character* character = AsCharacter(entity);
    return character != nullptr && Character::QuerySwapStateA(character);
}

bool SwapStateB(const WorldEntity* entity) {
    const Character* character = AsCharacter(entity);
    return character != nullptr && Character::QuerySwapStateB(character);
}

EntityHandle KeptEntity(const WorldEntity* entity, uint64_t key) {
    const Character* character = AsCharacter(entity);
    if (character == nullptr) return EntityHandle{};
    EntityHandle handle;
    return Character::FindKeyedEntity(&character->keyedEntities, &handle, key);
}

void ApplyEntry(WorldEntity* entity, uint64_t entryId) {
    if (Character* character = Character::Cast(entity))
        CharacterOptions::ApplyEntry(&character->options, entryId);
}

const bool kMilestoneHooks =
    RegisterMilestoneHooks(MilestoneHooks{&CarriedItemCount, &SwapStateA, &SwapStateB});
const bool kPreloaderHooks = RegisterPreloaderHooks(PreloaderHooks{&KeptEntity, &ApplyEntry});

}  // namespace
