/*
 * Hands out slots of a fixed array, matched by player handle, under one mutex. Of returns a
 * pointer into that array, so the pointer never dangles while the program runs. Its slot may still
 * pass to another player once the first no longer resolves.
 */
#include "engine/players/interaction_holder.h"

#include <mutex>

namespace {

std::mutex g_lock;
InteractionHolder g_holders[InteractionHolder::kCapacity];

}  // namespace

InteractionHolder* InteractionHolder::Of(const WorldEntity* player, bool create) {
    if (player == nullptr) return nullptr;
    const EntityHandle handle = player->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    InteractionHolder* free = nullptr;
    for (InteractionHolder& holder : g_holders) {
        if (holder.player == handle) return &holder;
        // The free slot is only remembered here, because a later slot may already be this
        // player's: with slot 0 free and slot 2 matching, slot 2 is returned.
        if (free == nullptr && holder.player.Resolve() == nullptr) free = &holder;
    }
    if (!create || free == nullptr) return nullptr;
    *free = InteractionHolder{};
    free->player = handle;
    return free;
}

WorldEntity* InteractionHolder::GetCurrent(const InteractionHolder* holder) {
    if (holder == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    return holder->current.Resolve();
}

void InteractionHolder::SetCurrent(InteractionHolder* holder, const WorldEntity* entity) {
    if (holder == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    holder->current = entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

void InteractionHolder::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (InteractionHolder& holder : g_holders) holder = InteractionHolder{};
}
