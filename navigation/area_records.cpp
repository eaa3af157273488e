/*
 * Holds the process-wide area-record set and the steps run on it. FrameStep moves the active areas
 * to their anchors, while the two post-stage steps go through an operations table that a set may
 * replace with its own. The default table merely counts the runs in the set. The assignment mode
 * and the debug switch are separate globals that the set does not store.
 */
#include "navigation/area_records.h"

#include "engine/render/debug_draw.h"

namespace {
int32_t g_assignmentMode = 0;
AreaRecords g_areaRecords;
bool g_debugView = false;
constexpr float kDebugRadius = 0.5f;

void CountPostStage(AreaRecords* set) {
    ++set->postStageRuns;
}

void CountPostStageLate(AreaRecords* set) {
    ++set->postStageLateRuns;
}

// Positions matter here: the two counters sit at indices 5 and 6, matching kPostStage and
// kPostStageLate.
const AreaRecordOperations g_defaultOperations = {
    {nullptr, nullptr, nullptr, nullptr, nullptr, &CountPostStage, &CountPostStageLate, nullptr}};

// A null entry means the operation does nothing. A set's own table replaces the default entirely,
// so its null entries do not fall back to the counters.
void RunOperation(AreaRecords* set, int32_t index) {
    const AreaRecordOperations* table = set->operations != nullptr ? set->operations : &g_defaultOperations;
    if (table->entries[index] != nullptr) table->entries[index](set);
}
}  // namespace

namespace AreaAssignment {

void SetUp() {
    g_assignmentMode = 4;
}

int32_t Mode() {
    return g_assignmentMode;
}

}  // namespace AreaAssignment

// The areas, their count, the operations table and the run counters keep their values.
void AreaRecords::Reset(AreaRecords* pool) {
    pool->lock.LockExclusive();
    pool->flags = 0;
    // All 48 id bits set.
    pool->id = kIdMask;
    pool->lock.UnlockExclusive();
    pool->tickOrder = kTickOrder;
    pool->tickPriority = 0;
    pool->registeredWithScheduler = true;
}

void AreaRecords::FrameStep(AreaRecords* set) {
    set->lock.LockShared();
    // The count is capped at the array's size: an areaCount of 40 still visits 32 areas.
    const int32_t count = set->areaCount < kAreaCapacity ? set->areaCount : kAreaCapacity;
    for (int32_t i = 0; i < count; ++i) {
        NavigationArea& area = set->areas[i];
        if (area.active == 0) continue;
        // Done before drawing, so the sphere shows this frame's position.
        if (area.anchor != nullptr) area.position = area.anchor->position;
        if (g_debugView) DebugDraw::Sphere(area.position, kDebugRadius, kDebugColour);
    }
    set->lock.UnlockShared();
}

void AreaRecords::PostStage(AreaRecords* set) {
    RunOperation(set, AreaRecordOperations::kPostStage);
}

void AreaRecords::PostStageLate(AreaRecords* set) {
    RunOperation(set, AreaRecordOperations::kPostStageLate);
}

void AreaRecords::SetDebugView(bool on) {
    g_debugView = on;
}

const AreaRecordOperations* GetDefaultAreaRecordOperations() {
    return &g_defaultOperations;
}

AreaRecords* GetAreaRecords() {
    return &g_areaRecords;
}
