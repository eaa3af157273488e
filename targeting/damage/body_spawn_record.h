#pragma once

// The description a body entity is spawned from: where it stands, its bones' poses, its zones
// and the severing that made it. A character becoming a body fills one, and so does a severed
// part; the fields only zeroed here mean what the code that fills them makes them mean.

#include <cstdint>

#include "engine/world/transform.h"
#include "targeting/damage/body_zone_table.h"

struct BodyPose {
    Vec4 position;
    Quat rotation;
};

struct BodySpawnRecord {
    static constexpr int32_t kPoseCount = 32;
    static constexpr int32_t kFlagCount = 7;

    Quat rotation;
    Vec4 position;
    BodyPose poses[kPoseCount];
    uint64_t values[3];
    uint8_t poseBlock[32];
    uint64_t modelId;
    uint64_t anchorBone;
    uint64_t extraValues[2];
    BodyZoneTable zones;
    DamageResult severing;
    uint32_t bodyType;
    uint32_t ids[2];
    uint32_t value;
    uint64_t word;
    uint32_t smallValue;
    uint8_t team;
    uint8_t flags[kFlagCount];
    uint64_t tag;

    // Every field to its starting value: the default orientation, the default point's w lane,
    // zeroed poses facing the default way, reset zones, team 0.
    static void Init(BodySpawnRecord* record);
};
