#pragma once

// The engine's hanging-segment base: an entity that hangs from its top point along the
// world's down axis. It keeps the top point, the swing value its component drives, the base
// length its spawn data gives, a state flag word (bit 0x10 while something touches it) and
// an activity byte.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct SpawnParameterSet;

class SegmentEntityBase : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("SegmentEntityBase");
    // The spawn parameter of the base length, and its default.
    static constexpr uint64_t kBaseLengthKey = HashTypeName("segmentBaseLength");
    static constexpr float kDefaultBaseLength = 2.0f;
    // Bit of segmentFlags: something touches the segment now.
    static constexpr uint32_t kTouchedFlag = 0x10;

    SegmentEntityBase();
    ~SegmentEntityBase() override;
    static ClassDescriptor* Descriptor();

    // The top point is the spawn position; the base length comes from the spawn data (a
    // length that is not above 0 is refused with code 1). The segment is active afterwards.
    static void InitFromParameters(SegmentEntityBase* entity, SpawnResult* out,
                                   const SpawnParameterSet* params);
    static void Activate(SegmentEntityBase* entity, SpawnResult* out);
    static bool IsActive(const SegmentEntityBase* entity) { return entity->activity != 0; }
    // The engine's point a query point is measured from: the top point.
    static Vec4 GetReferencePoint(const SegmentEntityBase* entity, const Vec4& queryPoint);

    Vec4 topPoint{};
    float swing = 0.0f;
    float baseLength = 0.0f;
    uint32_t segmentFlags = 0;
    uint8_t activity = 0;
};
