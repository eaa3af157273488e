#pragma once

// The records the character tracker keeps per pursuing character and per pursued entity,
// the per-frame lanes and lines, and the ring its finished job results go into.

#include <cfloat>
#include <cstdint>

#include "engine/jobs/jobs.h"
#include "engine/navigation/path_object.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterTracker;

// A fixed ring over storage it does not own; elements are copied in and out whole. A push
// into a full ring drops the oldest element.
template <typename T>
struct ResultRing {
    uint32_t readIndex;
    uint32_t writeIndex;
    uint32_t count;
    T* storage;
    uint32_t capacity;

    static void Init(ResultRing* ring, T* storage, uint32_t capacity) {
        *ring = {0, 0, 0, storage, capacity};
    }
    static void Clear(ResultRing* ring) { ring->readIndex = ring->writeIndex = ring->count = 0; }
    static void Push(ResultRing* ring, const T& result) {
        if (ring->capacity == 0) return;
        if (ring->count == ring->capacity) {
            --ring->count;
            ring->readIndex = ring->readIndex + 1 == ring->capacity ? 0 : ring->readIndex + 1;
        }
        ring->storage[ring->writeIndex] = result;
        ring->writeIndex = ring->writeIndex + 1 == ring->capacity ? 0 : ring->writeIndex + 1;
        ++ring->count;
    }
    // The newest element for which matches(element) holds, or null; newest first.
    template <typename Matches>
    static const T* FindNewest(const ResultRing* ring, Matches&& matches) {
        if (ring->capacity == 0) return nullptr;
        uint32_t at = ring->writeIndex == 0 ? ring->capacity - 1 : ring->writeIndex - 1;
        for (uint32_t visited = 0; visited < ring->count; ++visited) {
            if (matches(ring->storage[at % ring->capacity])) return &ring->storage[at % ring->capacity];
            at = at == 0 ? ring->capacity - 1 : at - 1;
        }
        return nullptr;
    }
};

// What a pursuit job leaves for its pursuer and target.
struct PursuitResult {
    static constexpr uint8_t kComputedFlag = 0x01;    // computed: the harvest keeps it
    static constexpr uint8_t kTargetRayClear = 0x02;  // a direct ray clear for the target's filter
    static constexpr uint8_t kAnyRayClear = 0x04;     // a direct ray clear for either filter
    static constexpr uint8_t kNearlyStraight = 0x08;  // the goal reachable and the way nearly straight
    static constexpr uint8_t kHasFollowPoint = 0x10;  // the follow point is there
    static constexpr uint8_t kJobFlags = 0x1e;

    uint8_t flags = 0;
    EntityHandle pursuer;
    EntityHandle target;
    PathObject path;
    float straightDistance = FLT_MAX;
    float startOffset = -1.0f;
    Vec4 followPoint;

    // Every field as constructed.
    static void Reset(PursuitResult* result) { *result = PursuitResult{}; }
};

struct PursuitRecord {
    CharacterTracker* owner = nullptr;
    EntityHandle pursuer;
    EntityHandle target;
    NavLocation goal;
    JobCounter* jobCounter = nullptr;
    PursuitResult result;

    // No owner, empty handles and goal, no counter, an empty result.
    static void Reset(PursuitRecord* record) {
        record->owner = nullptr;
        record->pursuer.Clear();
        record->target.Clear();
        record->goal = NavLocation{};
        record->jobCounter = nullptr;
        PursuitResult::Reset(&record->result);
    }
};

// One of the sixteen directions around a pursued entity.
struct GroupSector {
    Vec4 direction;
    Vec4 nearPoint;
    Vec4 reachPoint;
    float clearance = 0.0f;
    uint8_t flags = 0;

    static void Reset(GroupSector* sector) {
        sector->clearance = 0.0f;
        sector->flags = 0;
    }
};

// A group member with its direction, angle to the group's axis and sector.
struct GroupMemberSlot {
    EntityHandle member;
    Vec4 direction;
    float angle = 0.0f;
    int32_t sector = -1;  // -1: none
    uint8_t flags = 0;    // bit 0: keeps to the view side

    static constexpr uint8_t kViewSide = 0x01;

    // angle := the signed angle from the axis to the direction (positive turning left about
    // the up axis), in the group job's angle unit.
    static void ComputeAngle(GroupMemberSlot* slot, const Vec4& axis);
    // Larger angle first, for the member-slot sort.
    static int CompareAngleDesc(const void* a, const void* b);
    // No member, sector -1, flags clear; the direction and angle stay.
    static void Reset(GroupMemberSlot* slot) {
        slot->member.Clear();
        slot->sector = -1;
        slot->flags = 0;
    }
};

struct TargetGroupResult {
    static constexpr int32_t kSectorCount = 16;
    static constexpr int32_t kMemberCapacity = 4;

    uint8_t valid = 0;
    EntityHandle target;
    NavLocation groundLocation;
    Vec4 axis;
    uint32_t memberCount = 0;
    GroupSector sectors[kSectorCount];
    GroupMemberSlot candidates[kMemberCapacity];
    GroupMemberSlot assignments[kMemberCapacity];

    // Not valid, empty handles, the empty ground location, a zero axis, no members, every
    // sector clear of flags and clearance and every slot empty.
    static void Reset(TargetGroupResult* result) {
        result->valid = 0;
        result->target.Clear();
        result->groundLocation = NavLocation{};
        result->axis = Vec4{};
        result->memberCount = 0;
        for (GroupSector& sector : result->sectors) GroupSector::Reset(&sector);
        for (GroupMemberSlot& slot : result->candidates) GroupMemberSlot::Reset(&slot);
        for (GroupMemberSlot& slot : result->assignments) GroupMemberSlot::Reset(&slot);
    }
};

struct TargetGroupRecord {
    static constexpr uint8_t kFreshRequestFlag = 0x01;

    CharacterTracker* owner = nullptr;
    EntityHandle target;
    EntityHandle members[TargetGroupResult::kMemberCapacity];
    uint32_t memberCount = 0;
    JobCounter* jobCounter = nullptr;
    TargetGroupResult result;
    uint8_t flags = 0;

    // No owner, empty handles, no members and no counter, an empty result and the flags clear.
    static void Reset(TargetGroupRecord* record) {
        record->owner = nullptr;
        record->target.Clear();
        for (EntityHandle& member : record->members) member.Clear();
        record->memberCount = 0;
        record->jobCounter = nullptr;
        TargetGroupResult::Reset(&record->result);
        record->flags = 0;
    }
};

// The stretch of ground an armed character's motion carries it over, short of its target.
struct AimLane {
    EntityHandle character;
    float radius = 0.0f;
    Vec4 start;
    Vec4 end;
};

// From a character to the entity it is after.
struct EngagementLine {
    Vec4 from;
    Vec4 to;
};
