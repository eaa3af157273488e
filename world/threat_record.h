#pragma once

// A threat as a character's snapshot lists it: what the sensed entry about it filled in, its
// subject's class record, where it stands, aims and is aimed at, its distance and its flags.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ThreatRecord {
    static constexpr uint8_t kClassMask = 0x03;
    static constexpr uint8_t kCountPositive = 0x04;
    static constexpr uint8_t kPositionValid = 0x08;
    static constexpr uint8_t kPositionMarked = 0x10;  // set with kPositionValid
    static constexpr uint8_t kTargetPointValid = 0x20;
    static constexpr uint8_t kKeptBits = 0xc0;  // a reset and an assignment leave these alone

    // Filled by the sensed entry.
    EntityHandle subject;
    Transform sensedTransform;
    Vec4 sourcePoint;
    int32_t sensedLevel;
    const TypeRecord* subjectType;
    Vec4 position;
    Vec4 aimPoint;
    Vec4 targetPoint;
    float distance;
    uint8_t flags;

    static int32_t GetClass(const ThreatRecord* record) { return record->flags & kClassMask; }
    // Clears the subject, the level, the distance and the class record, and the six low flag
    // bits; the points stay.
    static void Reset(ThreatRecord* record);
    // Every field and the six low flag bits of `source`; the top two bits of `record` stay.
    static void Assign(ThreatRecord* record, const ThreatRecord& source);
};

// SortThreatRecords (world/tracker/sort.h) orders a list of them by distance.
