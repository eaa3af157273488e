#include "navigation/area_records.h"

namespace {
int32_t g_assignmentMode = 0;
AreaRecords g_areaRecords;
}  // namespace

namespace AreaAssignment {

void SetUp() {
    g_assignmentMode = 4;
}

int32_t Mode() {
    return g_assignmentMode;
}

}  // namespace AreaAssignment

void AreaRecords::Reset(AreaRecords* pool) {
    pool->lock.LockExclusive();
    pool->flags = 0;
    pool->id = kIdMask;
    pool->lock.UnlockExclusive();
    pool->tickOrder = kTickOrder;
    pool->tickPriority = 0;
    pool->registeredWithScheduler = true;
}

AreaRecords* GetAreaRecords() {
    return &g_areaRecords;
}
