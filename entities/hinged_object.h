#pragma once

// Hinged objects (doors, gates, lids) and the pool the world's grid batch collects them from.
// A hinged object turns about a vertical axis through its anchor; angles are radians about z.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

struct Segment {
    Vec4 a;
    Vec4 b;
};

class HingedObject {
public:
    virtual ~HingedObject() = default;

    // The part the object is attached to (a door's handle, say), or null.
    virtual EngineObject* GetAttachment() const { return attachment; }
    // Selects which of the two fixed target angles the object turns toward.
    virtual bool GetStateFlag() const { return open != 0; }
    virtual float GetTargetAngle() const { return GetStateFlag() ? openAngle : closedAngle; }
    virtual float GetCurrentAngle() const { return angle; }
    // The leaf's outer edge now and at `toward`: the path its free end sweeps.
    virtual Segment GetSweepSegment(float toward) const;
    // The leaf itself: from the anchor to its free end at the current angle.
    virtual Segment GetSpanSegment() const;
    virtual Vec4 GetAnchor() const { return anchor; }
    virtual float GetHeight() const { return height; }

    EngineObject* attachment = nullptr;
    Vec4 anchor{};
    float width = 1.0f;
    float height = 2.0f;
    float angle = 0.0f;
    float closedAngle = 0.0f;
    float openAngle = 1.5707964f;
    uint8_t open = 0;
};

class HingedObjectPool {
public:
    static constexpr int32_t kCapacity = 256;

    struct Slot {
        EntityHandle handle;  // the entity the object belongs to
        HingedObject* object;
    };

    // The slot taken for the object, or -1 when the pool is full.
    static int32_t Add(HingedObjectPool* pool, const WorldEntity* owner, HingedObject* object);
    static void Remove(HingedObjectPool* pool, int32_t slot);
    // 0 for capacity 0; otherwise, under the lock shared, the objects of the occupied slots
    // whose handle still resolves, in slot order, at most `capacity` of them.
    static int32_t CollectLive(HingedObjectPool* pool, HingedObject** out, int32_t capacity);

    RwLock lock;
    uint64_t occupancy[kCapacity / 64] = {};
    Slot slots[kCapacity] = {};
};

HingedObjectPool* GetHingedObjectPool();
