#pragma once

// The physics object of the player entity as contacts with characters reach it: the entity it
// reports standing at a point, its stored horizontal movement direction, whether contacts may
// move it, and its body move; beside it the notices the player's event target and animation
// graph took of a move, kept as a caller could read them.

#include <cstdint>

#include "engine/world/entity.h"

struct PlayerPhysicsObject {
    EntityHandle standingAt;  // what the object reports at every point it is asked about
    Vec4 movementDirection{};
    uint8_t contactEnabled = 1;
    uint8_t lastMode = 0;
    int32_t moves = 0;
    // The last notice of the event target and the last offset of the animation graph.
    uint64_t lastNotice = 0;
    Transform noticeBefore{};
    Transform noticeAfter{};
    int32_t notices = 0;
    Transform offsetBefore{};
    Transform offsetAfter{};
    int32_t offsets = 0;

    // The player's object, or null when it has none (it is not owned by the entity).
    static PlayerPhysicsObject* Of(const WorldEntity* player);
    static void Attach(const WorldEntity* player, PlayerPhysicsObject* object);
    static EntityHandle EntityAt(const PlayerPhysicsObject* object, const Vec4& point);
    static bool IsContactEnabled(const PlayerPhysicsObject* object) { return object->contactEnabled != 0; }
    // The mode the body moves in along the direction (1: along the ground).
    static uint8_t PrepareMove(PlayerPhysicsObject* object, const Vec4& direction);
    // Moves the body from `from` toward `to`; nothing blocks it here, so *out = to.
    static void Move(PlayerPhysicsObject* object, Vec4* out, const Vec4& from, const Vec4& to, uint8_t mode,
                     int32_t flag);
    // The player's event target takes the named notice with the two transforms.
    static void Notify(PlayerPhysicsObject* object, uint64_t name, const Transform& before,
                       const Transform& after);
    // The player's animation graph shifts by the move between the two transforms.
    static void ApplyOffset(PlayerPhysicsObject* object, const Transform& before, const Transform& after);
};
