#pragma once

// The area assignment manager's set-up and the navigation area record pool's reset.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct AreaHandle;
class WorldEntity;

namespace AreaAssignment {
// Stores the global assignment manager and calls its first operation with 4.
void SetUp();
int32_t Mode();  // the value of that first operation; 0 before SetUp
// out := the handle of the area assigned to the actor, or {-1, -1} (taken under the
// assignment lock); returns out.
AreaHandle* GetAreaOfActor(AreaHandle* out, const WorldEntity* actor);
// Assigns the area to the actor (an empty handle {-1, -1} takes the assignment away); false
// when the assignment table is full.
bool AssignArea(const WorldEntity* actor, const AreaHandle& area);
// Clears the assignments and the recorded visits.
void ClearAssignments();

// Where a character of the area last stood watch: its position, the area's outward direction
// there and the game time.
struct AreaVisit {
    Vec4 position;
    Vec4 outward;
    GameTime time;
};
constexpr int32_t kVisitAreaCapacity = 64;
constexpr int32_t kVisitRingCapacity = 8;
// Under the assignment lock: the visit goes into the ring of the area's entry, which is added
// when the area has none; false for an invalid handle or when 64 other areas have entries.
bool RecordVisit(const AreaHandle& area, const Vec4& position);
// The area's recorded visits, newest first, at most `capacity`; returns the count.
int32_t GetRecentVisits(const AreaHandle& area, AreaVisit* out, int32_t capacity);
}  // namespace AreaAssignment

struct AreaRecords;

// One navigation area: its position follows its anchor while it is active.
struct NavigationArea {
    uint8_t active;
    const Transform* anchor;  // null: the area keeps its last position
    Vec4 position;
};

// The area-record set's operations table; the post-stage steps forward to the sixth and the
// seventh entries.
struct AreaRecordOperations {
    static constexpr int32_t kCount = 8;
    static constexpr int32_t kPostStage = 5;
    static constexpr int32_t kPostStageLate = 6;
    void (*entries[kCount])(AreaRecords* set);
};

struct AreaRecords {
    static constexpr int32_t kTickOrder = 56;
    static constexpr int32_t kAreaCapacity = 32;
    static constexpr uint32_t kDebugColour = 0xff40c0ffu;
    static constexpr uint64_t kIdMask = 0xffffffffffff;

    RwLock lock;
    uint32_t flags;
    uint64_t id;  // 48 bits
    int32_t tickOrder;
    int32_t tickPriority;
    bool registeredWithScheduler;

    NavigationArea areas[kAreaCapacity];
    int32_t areaCount;
    const AreaRecordOperations* operations;  // null: the default table
    int32_t postStageRuns;
    int32_t postStageLateRuns;

    static void Reset(AreaRecords* pool);
    // Per frame, under the set's lock shared: each active area takes its anchor's position and
    // is drawn while the debug view is on.
    static void FrameStep(AreaRecords* set);
    static void PostStage(AreaRecords* set);
    static void PostStageLate(AreaRecords* set);
    static void SetDebugView(bool on);
};

// The table a set uses until it is given its own: its post-stage entries count their runs.
const AreaRecordOperations* GetDefaultAreaRecordOperations();

AreaRecords* GetAreaRecords();
