#pragma once

// The area assignment manager's set-up and the navigation area record pool's reset.

#include <cstdint>

#include "engine/sync.h"

namespace AreaAssignment {
// Stores the global assignment manager and calls its first operation with 4.
void SetUp();
int32_t Mode();  // the value of that first operation; 0 before SetUp
}  // namespace AreaAssignment

struct AreaRecords {
    static constexpr int32_t kTickOrder = 56;
    static constexpr uint64_t kIdMask = 0xffffffffffff;

    RwLock lock;
    uint32_t flags;
    uint64_t id;  // 48 bits
    int32_t tickOrder;
    int32_t tickPriority;
    bool registeredWithScheduler;

    static void Reset(AreaRecords* pool);
};

AreaRecords* GetAreaRecords();
