#pragma once

// The motion record every family-A entity embeds: its own placement, four target records, the
// entity it is attached to, and the point list of the path it follows. Placement is taken
// from the attached entity while that one lives.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The point-list part of the engine's path object: up to 32 points with one annotation each.
class FamilyAMotionPath {
public:
    static constexpr uint32_t kCapacity = 32;

    struct Annotation {
        uint64_t word = 0;
        int32_t index = -1;
    };

    virtual ~FamilyAMotionPath() = default;
    // The most points the list holds.
    virtual uint32_t PointLimit() const { return kCapacity; }
    virtual Vec4 PointAt(uint32_t index) const { return index < count ? points[index] : Vec4{}; }

    uint32_t count = 0;
    Vec4 points[kCapacity];
    Annotation annotations[kCapacity];
};

class FamilyAMotionRecordBase {
public:
    virtual ~FamilyAMotionRecordBase() = default;
};

class FamilyAMotionRecord : public FamilyAMotionRecordBase {
public:
    struct Target {
        Transform transform;
    };

    FamilyAMotionRecord();

    // The attached entity's transform while `attachTo` resolves, else the record's own.
    static const Transform* GetPlacement(const FamilyAMotionRecord* record);

    Transform transform;
    uint64_t serial = 1;
    Target targets[4];
    Vec4 axis = {0.0f, 0.0f, 1.0f, 0.0f};
    uint64_t motionValues[3] = {};
    EntityHandle attachTo;
    int32_t attachIndex = -1;
    FamilyAMotionPath path;
    uint64_t pathWord = 0;
    struct {
        Vec4 vector = {0.0f, 0.0f, 1.0f, 0.0f};
        int32_t first = -1;
        uint32_t second = 0;
        uint32_t third = 0;
        int32_t fourth = -1;
        uint64_t word = 0;
    } goal;
    uint64_t lastWord = 0;
};
