#pragma once

// A character's probe points: ground probes first (0 to 3), then the look-ahead points (4 and
// 5), then the points other steps keep. A probe point is armed with a swept sphere (start,
// end, radius, collision mask) and submitted; the spatial stand-in casts it against the static
// level once the query batches have flipped, which they do once between frames, and the next
// frame reads its result.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ProbePoint {
    static constexpr uint8_t kArmed = 0x01;
    static constexpr uint8_t kFromArmedStart = 0x02;
    static constexpr uint8_t kHasResult = 0x04;
    static constexpr uint8_t kHit = 0x08;

    Vec4 point;
    uint8_t flags = 0;
    float radius = 0.0f;
    uint64_t mask = 0;
    Vec4 start{};
    Vec4 end{};
    Vec4 hitPosition{};
    Vec4 hitNormal{};
    uint64_t hitFlags = 0;
    uint64_t hitMaterialId = 0;
    const void* hitObject = nullptr;
    uint64_t batch = 0;  // the query batch it was submitted in
    // How far along from its start a point asking to be moved short of its end is placed.
    float distance = 0.0f;

    static void Reset(ProbePoint* point) { *point = ProbePoint{}; }
    static void SetStart(ProbePoint* point, const Vec4& start) { point->start = start; }
    static void SetEnd(ProbePoint* point, const Vec4& end) { point->end = end; }
    static Vec4 GetHitPosition(const ProbePoint* point) { return point->hitPosition; }
    static const void* GetHitObject(const ProbePoint* point) { return point->hitObject; }
};

struct PointList {
    static constexpr int32_t kCount = 12;

    ProbePoint points[kCount];
    uint8_t reduced = 0;  // the list of a reduced character: its owner probes less
    EntityHandle owner;   // the character whose points these are, from its spawn on

    // A list for a character, reduced or not.
    static void Construct(PointList* list, bool reducedOwner) {
        *list = PointList{};
        list->reduced = reducedOwner ? 1 : 0;
    }

    // The spawn hands the list its character once the character is in the world.
    static void BindOwner(PointList* list, const WorldEntity* owner) {
        list->owner = EntityHandle::FromEntity(owner);
    }
    // Entry `index`, or null outside the list (and for a null list).
    static ProbePoint* GetPoint(PointList* list, int32_t index) {
        if (list == nullptr || index < 0 || index >= kCount) return nullptr;
        return &list->points[index];
    }
    // The points in use (any flag set); 0 for a null list.
    static int32_t GetEntryCount(const PointList* list) {
        if (list == nullptr) return 0;
        int32_t count = 0;
        for (const ProbePoint& point : list->points) count += point.flags != 0 ? 1 : 0;
        return count;
    }
    // 1 when the list keeps no look-ahead points (none, or a reduced owner's), else 0.
    static constexpr int32_t kNoLookAhead = 1;
    static int32_t GetState(const PointList* list) {
        return list == nullptr || list->reduced != 0 ? kNoLookAhead : 0;
    }
    // Every point cleared; the reduced mark stays.
    static void ResetAll(PointList* list);
    // After the owner's block moved from [oldBegin, oldEnd): a hit object inside it moves too.
    static void Relocate(PointList* list, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    // Stamps an armed point with the current query batch: its cast is answered after the flip.
    static void Submit(ProbePoint* point);
    // Casts every armed point whose batch has flipped and that has no result yet (nothing for a
    // null list).
    static void Collect(PointList* list);
    // Casts of the ground probes (points 0 to 3) since the last reset of the count; the
    // look-ahead and watched points cast through the same collection are not among them.
    static int64_t GroundCastCount();
    static constexpr int32_t kGroundPoints = 4;
    static void ResetCastCount();
};
