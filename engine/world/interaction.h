#pragma once

// An interaction record: the reference to one numbered interaction point of the world.
// Game code reads only the point id; the other bytes are the engine's.

#include <cstdint>

#include "engine/world/transform.h"

struct InteractionRecord {
    static constexpr uint16_t kNoPoint = 0xffff;

    uint16_t pointId = kNoPoint;
    uint8_t type = 0;  // small type code of the point (0..6 in use)
    uint8_t reserved = 0;
    uint32_t objectId = 0;  // script id of the object the point belongs to, 0 for none
    float weight = 0.0f;

    // Makes the empty record.
    static void Init(InteractionRecord* record);
    static bool IsValid(const InteractionRecord* record);
    // Same point.
    static bool Equals(const InteractionRecord* a, const InteractionRecord* b);
    static uint8_t GetType(const InteractionRecord* record);
    // The world position of the record's point; false for an invalid record or a point the
    // world does not place.
    static bool GetPoint(const InteractionRecord* record, Vec4* out);
};

namespace InteractionPoints {
// Places point `pointId` in the world (a later call moves it).
void Place(uint16_t pointId, const Vec4& position);
void Reset();
}  // namespace InteractionPoints
static_assert(sizeof(InteractionRecord) == 12);
