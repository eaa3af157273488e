/*
 * Joins a character to a coordinator and takes it out again, holding one membership lock so that
 * the member set and the character's own fields change together.
 */
#include "character/class/character.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/coordinator_membership.h"

void Character::JoinCoordinator(Character* character) {
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    const std::lock_guard hold(CoordinatorMembershipLock());
    const int32_t index = CoordinatorRegistry::FindOrAllocate(registry, character);
    ActorCoordinator* coordinator = index >= 0 ? registry->slots[index] : nullptr;
    // Without a coordinator the character's fields stay unchanged.
    if (coordinator == nullptr) return;
    // The notice is sent only if Add reports true, but the index and entry are stored either way.
    if (MemberSet::Add(&coordinator->members, character->GetHandle()))
        ActorCoordinator::OnMemberAdded(coordinator, character);
    character->coordinatorIndex = index;
    character->registryEntry = &coordinator->post;
}

void Character::LeaveCoordinator(Character* character) {
    const std::lock_guard hold(CoordinatorMembershipLock());
    if (ActorCoordinator* coordinator = GetCoordinator(character)) {
        MemberSet::Remove(&coordinator->members, character->GetHandle());
        ActorCoordinator::OnMemberRemoved(coordinator, character);
    }
    // Reset even when no coordinator was found; registryEntry pointed inside the coordinator.
    character->coordinatorIndex = -1;
    character->registryEntry = nullptr;
}
