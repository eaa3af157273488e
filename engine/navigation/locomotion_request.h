#pragma once

// What a support object's link hands the engine's locomotion for its owner each frame: the
// direction to move in, keyed values for the locomotion graph (at most kMaxKeys), the clip,
// the target and the provider that supplies motion targets, the rate and the limits.

#include <cstdint>

#include "engine/navigation/path_object.h"
#include "engine/world/transform.h"

struct LocomotionRequest {
    static constexpr int32_t kMaxKeys = 12;
    static constexpr uint8_t kNoProvider = 0;
    static constexpr uint8_t kMoveTargetProvider = 1;
    static constexpr uint8_t kStartTargetProvider = 2;

    struct KeyedValue {
        uint64_t key;
        float value;
    };

    Vec4 direction;
    uint8_t directionValid = 0;
    KeyedValue keys[kMaxKeys] = {};
    int32_t keyCount = 0;
    Vec4 secondVector;
    uint64_t clip = 0;
    Vec4 target;
    float animValue = 0.0f;
    uint8_t provider = kNoProvider;
    uint8_t footFlag = 0;
    uint64_t kind = 0;
    float rate = 1.0f;
    float turnLimit = 0.0f;
    float slowDown = 0.0f;
    float brake = 0.0f;
    float weight = 0.0f;

    // A key already present takes the new value; a new one is appended while there is room.
    // False when the key was dropped.
    static bool Put(LocomotionRequest* request, uint64_t key, float value) {
        for (int32_t i = 0; i < request->keyCount; ++i) {
            if (request->keys[i].key != key) continue;
            request->keys[i].value = value;
            return true;
        }
        if (request->keyCount >= kMaxKeys) return false;
        request->keys[request->keyCount++] = {key, value};
        return true;
    }
};

// What the move-target provider answers the locomotion: the points to follow and the facing
// at their end, how fast to come in and where to stop. Empty: no points, the default rotation,
// index -1, stop rate -1, scale 1, reversible, not near.
struct LocomotionMoveTarget {
    int32_t pointCount = 0;
    Vec4 points[PathObject::kPointCapacity] = {};
    Quat rotation;
    int32_t index = -1;
    float stopRate = -1.0f;
    float scale = 1.0f;
    uint8_t reverse = 1;
    uint8_t near = 0;
    float speed = 0.0f;
    float stopDistance = 0.0f;
    Vec4 direction;
    uint8_t directionValid = 0;
};

// The range record a start target carries; the engine's default is the full circle.
struct LocomotionRange {
    float low = 0.0f;
    float high = 360.0f;
};

// What the start-target provider answers the locomotion for an owner that starts off carrying a
// rider: whether it starts, where it faces, the direction to start in and what its guide says.
// Empty: no target, the default rotation and vector, the default range, time stamps -1, scale 1.
struct LocomotionStartTarget {
    uint8_t start = 0;
    Vec4 facing;
    Vec4 target;
    Quat rotation;
    Vec4 vector;
    LocomotionRange range;
    int64_t stamps[2] = {-1, -1};
    float scale = 1.0f;
    uint32_t kindFlags = 0;
    float distances[2] = {};
    float angles[2] = {};
    Vec4 guideFrom;
    Vec4 guideTo;
    float values[2] = {};
    Vec4 placement;
    float reach = 0.0f;
    Vec4 heading;
    uint8_t headingFixed = 0;
};

// What the locomotion hands the start-target provider: the direction it takes.
struct LocomotionStartRecord {
    Vec4 direction;
};

// The locomotion's answer to how fast its agent may pass a point given in the agent's frame;
// below 0 when it has none.
class LocomotionSpeedQuery {
public:
    virtual ~LocomotionSpeedQuery() = default;
    virtual float SpeedAt(const Vec4& point) const = 0;
};
