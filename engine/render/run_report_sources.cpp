/*
 * Gathers the figures a report prints, reading the page managers and service 4 afresh on each call
 * instead of caching them. Test figures, kept with their flag under one mutex, take precedence
 * over the managers' counters. The unit list is handed out as a bare pointer to shared state,
 * without that mutex.
 */
#include "engine/render/run_report_sources.h"

#include <atomic>
#include <mutex>

#include "engine/core/services.h"
#include "engine/core/text_stream.h"
#include "engine/memory/page_manager.h"
#include "engine/render/pacing.h"

namespace {

std::mutex g_mutex;
bool g_overridden = false;
RenderMemoryStatistics g_override = {};
EngineUnitList g_units = {};

// Rounds down: 5 MB in use counts as 2 pages, and anything below 2 MB as 0.
uint32_t Pages(uint64_t bytes) {
    return static_cast<uint32_t>(bytes / RenderMemoryStatistics::kPageBytes);
}

}  // namespace

RenderMemoryStatistics ReadRenderMemoryStatistics() {
    {
        // The lock covers only the override and is released before the page managers are asked for
        // their counters.
        std::lock_guard lock(g_mutex);
        if (g_overridden) return g_override;
    }
    // Zeroed first, so a manager that does not exist leaves its figures at 0.
    RenderMemoryStatistics statistics = {};
    const PageManager* main = GetMainPageManager();
    const PageManager* second = GetSecondPageManager();
    if (main != nullptr) {
        const PageManagerCounters counters = main->Counters();
        statistics.pageCounts[0] = Pages(counters.unitsInUse * counters.unitBytes);
        statistics.pageCounts[2] = Pages(counters.peakUnits * counters.unitBytes);
        // Counted in 2048-byte units, unlike the page counts: a reserve of 1 MB gives 512.
        statistics.budget =
            static_cast<uint32_t>(counters.reservedBytes / RenderMemoryStatistics::kBudgetUnitBytes);
    }
    if (second != nullptr) {
        const PageManagerCounters counters = second->Counters();
        statistics.pageCounts[1] = Pages(counters.unitsInUse * counters.unitBytes);
    }
    return statistics;
}

void SetRenderMemoryStatisticsForTests(const RenderMemoryStatistics* statistics) {
    std::lock_guard lock(g_mutex);
    g_overridden = statistics != nullptr;
    // Null only drops the flag; the old figures stay stored but are no longer returned.
    if (statistics != nullptr) g_override = *statistics;
}

void WriteRenderStateReport(TextStream* stream) {
    const auto* service = static_cast<const RenderStateService*>(ServiceLocator::Get(kRenderStateServiceId));
    // A service that is not registered is written as registered 0 and on 0, so both members are
    // present either way.
    stream->Printf("\"renderState\":{\"registered\":%d,\"on\":%d}", service != nullptr ? 1 : 0,
                   service != nullptr ? service->stateOn : 0);
}

EngineUnitList* GetEngineUnitList() {
    return &g_units;
}

bool EngineBufferingQuery() {
    return false;
}

bool IsReportedUnit(const EngineUnit& unit) {
    const uint8_t state = unit.state[EngineBufferingQuery() ? 1 : 0];
    // With the other tests met, state 0x2 is listed, while 0x6 is not because bit 2 rules it out.
    return (state & 0x2) != 0 && (state & 0x4) == 0 && unit.enabled != 0 && unit.nonEmpty != 0 &&
           (unit.descriptorFlags & EngineUnit::kHiddenFlags) == 0;
}

PageManager* GetReportPageManager(int32_t index) {
    if (index == 0) return GetMainPageManager();
    if (index == 1) return GetSecondPageManager();
    return nullptr;
}
