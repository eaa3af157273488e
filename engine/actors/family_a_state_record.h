#pragma once

// The state record a family-A entity embeds (and the derived character classes embed in the
// same form): a transform, two ids, four flag bytes and two channels that the engine fills and
// reads. The game only resets it.

#include <cstdint>

#include "engine/world/transform.h"

struct FamilyAStateChannel {
    uint64_t id;
    uint64_t value;
    float weightA;
    float weightB;
    float param;
    float pointA[3];
    uint8_t hasPointA;
    float pointB[3];
    uint8_t hasPointB;
};

struct FamilyAStateRecord {
    // The channel id every owner resets its record with.
    static constexpr uint64_t kDefaultChannel = 0x3e72a4b43018d624;

    uint8_t header[112];
    float scale;
    uint32_t headerWord;
    uint8_t headerFlag;
    Transform transform;
    int64_t idA;
    int64_t idB;
    uint64_t engineWord;  // the engine's; a reset leaves it
    uint8_t flags[4];
    FamilyAStateChannel channelA;
    FamilyAStateChannel channelB;

    // Channel A takes `channel` as its id, with both weights 1.0 when it is not 0 (else 0.0).
    static void Reset(FamilyAStateRecord* record, uint64_t channel);
    // The engine's two updates from a spatial query: an entity found (its id into idA, its
    // position into channel B's second point) and the query done (idB := how many were found,
    // flag byte 0 := 1, answered).
    static void UpdateFound(FamilyAStateRecord* record, uint64_t id, const Vec4& position);
    static void UpdateDone(FamilyAStateRecord* record, int32_t count);
};
