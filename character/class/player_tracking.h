#pragma once

// The distinguished character's tracking records: one per character it tracks, with a flag
// word (bit 0: tracked now) and a count. Other characters ask whether the player tracks them.

#include <cstdint>

#include "engine/world/entity.h"

struct PlayerTrackingRecord {
    EntityHandle subject;
    uint32_t flags = 0;
    int32_t count = 0;
};

namespace PlayerTracking {
inline constexpr int32_t kMaxRecords = 64;
inline constexpr uint32_t kTrackedFlag = 0x01;
// Sets the record about the subject; false when the table is full.
bool Set(const EntityHandle& subject, uint32_t flags, int32_t count);
// A copy of the record about the subject; false without one.
bool Find(const EntityHandle& subject, PlayerTrackingRecord* out);
void Reset();
}  // namespace PlayerTracking
