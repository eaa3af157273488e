#pragma once

// The records of the movement component: the locomotion-mode selector, the move and turn
// requests with their specs, the trail of recent placements and the followed path.

#include <cstdint>

#include "engine/navigation/path_object.h"
#include "engine/world/transform.h"

// A locomotion mode (0, 1, 2: the three locomotion sets; 3: none) with its two flags.
struct LocomotionModeSelector {
    static constexpr int32_t kNone = 3;
    int32_t mode = kNone;
    uint8_t isExplicit = 0;
    uint8_t alternative = 0;
};

struct MovementRequest {
    static constexpr int32_t kNoKind = 0;
    static constexpr int32_t kTurn = 1;
    static constexpr int32_t kMove = 2;

    uint8_t targetFlag = 0;
    int32_t kind = kNoKind;
    Quat facing;
    int32_t endMode = 2;
    int32_t valueB = 3;
    uint8_t flagC = 0;
    Vec4 direction;
    Vec4 point;
    uint64_t modeOverride = 0;
    uint64_t reserved[2] = {};
    Vec4 extent;
    float speedScale = 0.0f;
    int32_t mode = LocomotionModeSelector::kNone;
    int32_t modeFlag = 0;
    int32_t alternative = 0;
    int32_t index = -1;
    int32_t value = 0;
    float arriveRadius = 0.0f;
    float timeLimit = -1.0f;
    uint64_t userData = 0;
    uint8_t flags[4] = {};  // the fourth lets the path end be passed once
    uint8_t followOwnerPath = 0;

    // Every field to its cleared value; targetFlag is left as it was.
    static void Clear(MovementRequest* request) {
        const uint8_t targetFlag = request->targetFlag;
        *request = MovementRequest{};
        request->targetFlag = targetFlag;
    }
};

// A move as callers describe it: a target reference (0 for none), then the request's fields
// after its kind (targetFlag and kind of `fields` are not read).
struct MoveSpec {
    uint64_t target = 0;
    MovementRequest fields;
};

// The facing group of a request: what the end of a move or a turn asks for.
struct FacingSpec {
    Quat facing;
    int32_t endMode = 0;
    int32_t valueB = 0;
    uint8_t flagC = 0;
};

struct TurnSpec {
    Quat facing;
    int32_t endMode = 0;
    int32_t valueB = 0;
    uint8_t flagC = 0;
    float radius = 0.0f;
    uint8_t flag = 0;
};

struct TrailSample {
    Transform transform;
    Vec4 extra;
    int64_t clock = 0;
    int32_t flags = 0;
};

// The owner's last placements, oldest at head; the ring is held inline.
struct MovementTrail {
    static constexpr int32_t kCapacity = 30;

    TrailSample ring[kCapacity];
    int32_t head = 0;
    int32_t writeIndex = 0;
    int32_t count = 0;
    TrailSample* samples = ring;  // follows the ring when the owner moves in memory

    static void Push(MovementTrail* trail, const TrailSample& sample);
    // The sample `age` pushes ago (0: the newest), or null past the count.
    static const TrailSample* Recent(const MovementTrail* trail, int32_t age);
};

// A followed path with the data of its end.
struct PathFollowState {
    uint8_t active = 0;
    Vec4 lastPoint;
    Vec4 endPlane;  // (n, -n . lastPoint), n pointing back along the final segment
    PathObject path;

    // The points the path service has computed: all of a produced path, none otherwise.
    static int32_t ReadyCount(const PathObject* path) {
        return (path->flags & PathObject::kProducedFlag) != 0 ? path->count : 0;
    }
    static void AssignPath(PathFollowState* state, const PathObject* source, bool refreshEnd);
    static bool IsReady(const PathFollowState* state) {
        return state->active == 1 && state->path.count > 1 && ReadyCount(&state->path) >= state->path.count;
    }
    static PathObject* GetReadyPath(PathFollowState* state) {
        return IsReady(state) ? &state->path : nullptr;
    }
    static void Clear(PathFollowState* state);
};

// Small path routines the movement shares: the segment nearest a point (-1 without one),
// the path's length and the distance along it of a point's projection.
namespace PathOps {
int32_t FindNearestSegment(const PathObject* path, const Vec4& point);
float GetLength(const PathObject* path);
float DistanceAlong(const PathObject* path, const Vec4& point);
}  // namespace PathOps
