#pragma once

// The record a following move names (filed in the named-record namespace): the distances at
// which the follower stands, walks and runs, and the curve that scales its pose on the way.

#include <cstdint>

struct FollowChoice {
    int32_t gait = 0;  // 0 walk, 1 faster, 2 run
    float poseScale = 1.0f;
    bool stand = false;
};

struct FollowRecord {
    float standDistance;  // at or within it the follower stands
    float fastDistance;   // beyond it gait 1
    float runDistance;    // beyond it gait 2
    // The pose scale at the stand distance and at the run distance, linear between.
    float nearPoseScale;
    float farPoseScale;

    // The record filed under `name`, or null.
    static const FollowRecord* Find(uint64_t name);
    // The gait, the pose scale and whether to stand at `distance` from the followed point.
    static FollowChoice Choose(const FollowRecord* record, float distance);
};
