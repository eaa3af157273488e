#include "knowledge/actor_coordinator.h"

namespace {

bool Holds(const CoordinatorRoles::Holding& holding, const EntityHandle& member, uint64_t key) {
    return holding.key == key && holding.member == member;
}

int32_t LimitOf(const CoordinatorRoles& roles, uint64_t key) {
    for (int32_t i = 0; i < roles.limitCount; ++i)
        if (roles.limits[i].key == key) return roles.limits[i].holders;
    return 1;
}

}  // namespace

bool ActorCoordinator::HasRole(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
    return GetRoleNumber(coordinator, member, key) != -1;
}

bool ActorCoordinator::IsRoleWanted(const ActorCoordinator* coordinator, const WorldEntity* member,
                                    uint64_t key) {
    return HasRole(coordinator, member, key) || !IsRoleBlocked(coordinator, member, key);
}

bool ActorCoordinator::IsRoleBlocked(const ActorCoordinator* coordinator, const WorldEntity* member,
                                     uint64_t key) {
    if (HasRole(coordinator, member, key)) return false;
    return CountRoleHolders(coordinator, key) >= LimitOf(coordinator->roles, key);
}

bool ActorCoordinator::TakeRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key,
                                int32_t /*flag*/) {
    if (member == nullptr) return false;
    if (HasRole(coordinator, member, key)) return true;
    CoordinatorRoles& roles = coordinator->roles;
    if (IsRoleBlocked(coordinator, member, key) || roles.count >= CoordinatorRoles::kCapacity) return false;
    roles.holdings[roles.count++] = CoordinatorRoles::Holding{key, member->GetHandle()};
    return true;
}

void ActorCoordinator::DropRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
    if (member == nullptr) return;
    CoordinatorRoles& roles = coordinator->roles;
    const EntityHandle handle = member->GetHandle();
    for (int32_t i = 0; i < roles.count; ++i) {
        if (!Holds(roles.holdings[i], handle, key)) continue;
        // Later holders move up one place and keep their order.
        for (int32_t j = i + 1; j < roles.count; ++j) roles.holdings[j - 1] = roles.holdings[j];
        --roles.count;
        return;
    }
}

int32_t ActorCoordinator::GetRoleNumber(const ActorCoordinator* coordinator, const WorldEntity* member,
                                        uint64_t key) {
    if (coordinator == nullptr || member == nullptr) return -1;
    const CoordinatorRoles& roles = coordinator->roles;
    const EntityHandle handle = member->GetHandle();
    int32_t number = 0;
    for (int32_t i = 0; i < roles.count; ++i) {
        if (roles.holdings[i].key != key) continue;
        ++number;
        if (roles.holdings[i].member == handle) return number;
    }
    return -1;
}

int32_t ActorCoordinator::CountRoleHolders(const ActorCoordinator* coordinator, uint64_t key) {
    int32_t holders = 0;
    for (int32_t i = 0; i < coordinator->roles.count; ++i)
        if (coordinator->roles.holdings[i].key == key) ++holders;
    return holders;
}

bool ActorCoordinator::SetRoleLimit(ActorCoordinator* coordinator, uint64_t key, int32_t holders) {
    CoordinatorRoles& roles = coordinator->roles;
    const int32_t limit = holders < 1 ? 1 : holders;
    for (int32_t i = 0; i < roles.limitCount; ++i) {
        if (roles.limits[i].key != key) continue;
        roles.limits[i].holders = limit;
        return true;
    }
    if (roles.limitCount >= CoordinatorRoles::kLimitCapacity) return false;
    roles.limits[roles.limitCount++] = CoordinatorRoles::Limit{key, limit};
    return true;
}
