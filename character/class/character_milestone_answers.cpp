// What milestones ask of a character: how many items it carries, for the reward limit.

#include "character/class/character.h"
#include "entities/types/milestone_service.h"
#include "navigation/inventory.h"

namespace {

int32_t CarriedItemCount(const WorldEntity* entity) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    if (character == nullptr || character->inventory == nullptr) return -1;
    return Inventory::GetItemCount(character->inventory);
}

const bool kMilestoneHooks = RegisterMilestoneHooks(MilestoneHooks{&CarriedItemCount, nullptr, nullptr});

}  // namespace
