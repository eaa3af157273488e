/*
 * Remembers one player and its focus handle as a pair under one mutex; setting another player
 * replaces both.
 */
#include "engine/actors/player_focus.h"

#include <mutex>

namespace {

std::mutex g_lock;
const WorldEntity* g_player = nullptr;
EntityHandle g_focus;

}  // namespace

namespace PlayerFocus {

WorldEntity* GetFocusEntity(const WorldEntity* player) {
    std::lock_guard<std::mutex> hold(g_lock);
    return player != nullptr && player == g_player ? g_focus.Resolve() : nullptr;
}

void Set(const WorldEntity* player, const EntityHandle& focus) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_player = player;
    g_focus = focus;
}

// Takes no lock itself, because Set does and a std::mutex can't be locked twice by one thread.
void Reset() {
    Set(nullptr, EntityHandle{});
}

}  // namespace PlayerFocus
