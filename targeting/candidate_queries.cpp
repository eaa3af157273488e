/*
 * Setting up stores service 1's clock in the object; a failed check returns before either field is
 * written, so the flag is set only together with a clock.
 */
#include "targeting/candidate_queries.h"

#include "engine/core/assert.h"
#include "engine/core/services.h"

namespace {
constexpr int32_t kClockServiceId = 1;
CandidateQueries g_queries = {};
}  // namespace

void CandidateQueries::SetUp(CandidateQueries* queries) {
    void* clock = ServiceLocator::Get(kClockServiceId);
    if (!Check(clock != nullptr, "clock != nullptr", "the clock service must exist")) return;
    queries->clock = clock;
    queries->registeredWithScheduler = true;
}

CandidateQueries* GetCandidateQueries() {
    return &g_queries;
}
