/*
 * Stores the users, use state and holder of items in a map keyed by the item's address. Set and
 * SetUse each write their own half of a record and create it if needed, so they may come in either
 * order. The getters answer 0, an empty handle or null for a null item or one without a record.
 */
#include "engine/interaction/item_users.h"

#include <map>
#include <mutex>

namespace {

struct Users {
    EntityHandle primary;
    EntityHandle secondary;
    int32_t useState = 0;
    EntityHandle holder;
};

std::mutex g_usersLock;
std::map<const WorldEntity*, Users>& AllUsers() {
    static std::map<const WorldEntity*, Users> users;
    return users;
}

// Returns a copy, so the lock is already released when a getter resolves a handle, and a
// concurrent Set or Forget cannot change what the getter reads.
Users Find(const WorldEntity* item) {
    std::lock_guard<std::mutex> hold(g_usersLock);
    const auto found = AllUsers().find(item);
    return found != AllUsers().end() ? found->second : Users{};
}

}  // namespace

void ItemUsers::Set(const WorldEntity* item, const EntityHandle& primary, const EntityHandle& secondary) {
    std::lock_guard<std::mutex> hold(g_usersLock);
    Users& users = AllUsers()[item];
    // Both users are replaced together; passing an empty handle clears that one. Use state and
    // holder stay as they were.
    users.primary = primary;
    users.secondary = secondary;
}

void ItemUsers::SetUse(const WorldEntity* item, int32_t useState, const EntityHandle& holder) {
    std::lock_guard<std::mutex> hold(g_usersLock);
    Users& users = AllUsers()[item];
    users.useState = useState;
    users.holder = holder;
}

int32_t ItemUsers::GetUseState(const WorldEntity* item) {
    return item != nullptr ? Find(item).useState : 0;
}

EntityHandle ItemUsers::GetHolderHandle(const WorldEntity* item) {
    return item != nullptr ? Find(item).holder : EntityHandle{};
}

WorldEntity* ItemUsers::GetPrimaryUser(const WorldEntity* item) {
    return item != nullptr ? Find(item).primary.Resolve() : nullptr;
}

WorldEntity* ItemUsers::GetSecondaryUser(const WorldEntity* item) {
    return item != nullptr ? Find(item).secondary.Resolve() : nullptr;
}

void ItemUsers::Forget(const WorldEntity* item) {
    std::lock_guard<std::mutex> hold(g_usersLock);
    AllUsers().erase(item);
}
