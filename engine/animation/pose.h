#pragma once

// A character's output pose as the locomotion hands it to the game: a few keyed effectors,
// each a target position with its velocity. Copies live in frame memory, so a game step may
// hand back an adjusted copy without owning it.

#include <cstdint>

#include "engine/world/transform.h"

struct PoseEffector {
    uint64_t key = 0;
    Vec4 position{};
    Vec4 velocity{};
};

struct Pose {
    static constexpr int32_t kMaxEffectors = 8;
    PoseEffector effectors[kMaxEffectors];
    int32_t count = 0;

    // A frame-memory copy of the pose, valid until the frame memory is reset; null when it
    // ran out.
    static Pose* Clone(const Pose* pose);
    // The effector under the key, or null.
    static const PoseEffector* GetEffector(const Pose* pose, uint64_t key);
    // Sets the effector under the key, adding it when there is room; false when the pose is full.
    static bool SetEffector(Pose* pose, uint64_t key, const Vec4& position, const Vec4& velocity);
};
