#pragma once

// The engine's component that serves an entity's current motion mode (a mode-1 move that
// follows an interaction, say): the mode it serves, whether it holds the entity where it is,
// and the heading its owner last handed it. Headless it keeps only what a caller observes.

#include <cstdint>

#include "engine/world/entity.h"

struct MotionModeServer {
    EntityHandle owner;
    int32_t mode = 0;
    uint8_t hold = 0;  // set while it holds the owner in place: it takes no heading then
    Vec4 heading{};
    uint32_t headingsTaken = 0;

    // The owner's server, made when it has none (for the mode given); null for null or when
    // every server is taken. A server whose owner is gone is free for another.
    static MotionModeServer* Create(const WorldEntity* owner, int32_t mode);
    static MotionModeServer* Find(const WorldEntity* owner);
    static void Destroy(const WorldEntity* owner);
    static void Reset();
    // Hands the server its owner's heading; false (nothing taken) while it holds the owner.
    static bool TakeHeading(MotionModeServer* server, const Vec4& heading);
};
