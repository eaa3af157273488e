#pragma once

// The records the movement component's travel gates and in-place actions take: what the route
// gate tells its caller, how a clip action is asked for and what its state keeps, and the
// blend an idle action plays with.

#include <cstdint>

#include "engine/world/transform.h"

class PathObject;

// What the route gate hands back with its yes.
struct RouteGateRecord {
    const PathObject* path = nullptr;
    uint8_t endsAtPath = 0;  // the move's end mode is 0
    Vec4 direction;          // the owner's direction of travel
    int32_t mode = 0;        // the active locomotion mode
    float speed = 0.0f;
    float time = 0.0f;
};

// A clip action as a caller asks for it.
struct ClipActionSpec {
    uint8_t skipPathCheck = 0;
    uint8_t hasPlacement = 0;
    Transform placement;
    float placementValue = 0.0f;
    uint8_t blendMode = 0;
    float blendTime = -1.0f;  // < 0: the default clip blend
    uint8_t mirrored = 0;
    uint8_t setFlag = 0;
};

// The clip-action state's parameters.
struct ClipActionParams {
    uint64_t clip = 0;
    Transform placement;
    float placementValue = 0.0f;
    uint8_t placementSet = 0;
    uint8_t blendMode = 0;
    float blendTime = -1.0f;
    uint8_t mirrored = 0;
    uint8_t flag1 = 0;
    uint8_t setFlag = 0;
    uint8_t flag3 = 0;
    uint8_t flag4 = 0;
};

// Two blend values and a mode byte.
struct ActionBlend {
    float a = 0.0f;
    float b = 0.0f;
    uint8_t mode = 0;
};

// The active mode's locomotion parameters: keyed values for the locomotion request, the turn
// above which the turn key is left out, a probe time (< 0: no probe) and the speed scale.
struct ModeParameters {
    static constexpr int32_t kMaxEntries = 16;
    struct Entry {
        uint64_t key;
        float value;
    };
    Entry entries[kMaxEntries] = {};
    int32_t count = 0;
    float turnLimit = 0.0f;
    float probeTime = -1.0f;
    float speedScale = 1.0f;
};
