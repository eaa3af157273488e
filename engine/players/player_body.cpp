/*
 * Maps players to physics objects and records on each object what it was asked to do. Of and
 * Attach take the mutex, which covers the map alone. The other methods work on the object without
 * it and need a non-null one. Move, Notify and ApplyOffset overwrite the previous call's details
 * and raise their own counters.
 */
#include "engine/players/player_body.h"

#include <map>
#include <mutex>

namespace {

struct Objects {
    std::mutex mutex;
    std::map<const WorldEntity*, PlayerPhysicsObject*> byPlayer;
};

Objects& State() {
    static Objects objects;
    return objects;
}

}  // namespace

PlayerPhysicsObject* PlayerPhysicsObject::Of(const WorldEntity* player) {
    Objects& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.byPlayer.find(player);
    return found != s.byPlayer.end() ? found->second : nullptr;
}

void PlayerPhysicsObject::Attach(const WorldEntity* player, PlayerPhysicsObject* object) {
    Objects& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Null removes the row, and does nothing for a player that has none.
    if (object == nullptr)
        s.byPlayer.erase(player);
    else
        s.byPlayer[player] = object;
}

EntityHandle PlayerPhysicsObject::EntityAt(const PlayerPhysicsObject* object, const Vec4& /*point*/) {
    return object->standingAt;
}

uint8_t PlayerPhysicsObject::PrepareMove(PlayerPhysicsObject* object, const Vec4& direction) {
    // Only a y of exactly zero gives mode 1: y 0 gives 1, while y -0.01 gives 2.
    object->lastMode = direction.y == 0.0f ? 1 : 2;
    return object->lastMode;
}

void PlayerPhysicsObject::Move(PlayerPhysicsObject* object, Vec4* out, const Vec4& /*from*/, const Vec4& to,
                               uint8_t mode, int32_t /*flag*/) {
    // The caller's mode replaces the one PrepareMove stored, so lastMode tells whichever call came
    // last.
    object->lastMode = mode;
    ++object->moves;
    *out = to;
}

void PlayerPhysicsObject::Notify(PlayerPhysicsObject* object, uint64_t name, const Transform& before,
                                 const Transform& after) {
    object->lastNotice = name;
    object->noticeBefore = before;
    object->noticeAfter = after;
    ++object->notices;
}

void PlayerPhysicsObject::ApplyOffset(PlayerPhysicsObject* object, const Transform& before,
                                      const Transform& after) {
    object->offsetBefore = before;
    object->offsetAfter = after;
    ++object->offsets;
}
