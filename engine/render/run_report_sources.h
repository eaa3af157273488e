#pragma once

// What a measurement run's report reads from the engine: service 4's memory statistics and
// its own report part, the unit list, the page managers by index and the gate of quick
// reports. Each is the engine's state as it is now; tests may set the figures.

#include <cstdint>

class PageManager;
class TextStream;

// Service 4's memory statistics: three page counts (2 MB pages: the main and the second
// page manager's units in use, and the main manager's peak) and the budget, in 2048-byte
// units of the main manager's reserve.
struct RenderMemoryStatistics {
    static constexpr uint64_t kPageBytes = uint64_t{2} << 20;
    static constexpr uint64_t kBudgetUnitBytes = 2048;
    uint32_t pageCounts[3];
    uint32_t budget;
};
RenderMemoryStatistics ReadRenderMemoryStatistics();
// Figures the next reads answer instead of the managers' (null: the managers' again).
void SetRenderMemoryStatisticsForTests(const RenderMemoryStatistics* statistics);

// Service 4's own part of a report: members of a JSON object, the first without a separator.
void WriteRenderStateReport(TextStream* stream);

// One engine unit as a report lists it.
struct EngineUnit {
    static constexpr uint32_t kHiddenFlags = 0x200 | 0x4;
    const char* name;
    uint8_t state[2];  // which one counts follows the buffering query
    uint8_t enabled;
    uint8_t nonEmpty;
    uint32_t descriptorFlags;
    uint8_t secondField;
};
struct EngineUnitList {
    static constexpr int32_t kCapacity = 64;
    EngineUnit* units[kCapacity];
    int32_t count;
};
EngineUnitList* GetEngineUnitList();
// Which of a unit's two state bytes is current (the engine double-buffers them).
bool EngineBufferingQuery();
// A unit a report lists: its current state has bit 1 and not bit 2, it is enabled and not
// empty, and its descriptor hides it by neither flag.
bool IsReportedUnit(const EngineUnit& unit);

// The engine's four page managers by index; null where none exists.
constexpr int32_t kReportPageManagerCount = 4;
PageManager* GetReportPageManager(int32_t index);
