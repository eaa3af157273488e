#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "engine/engine_main.h"
#include "gameplay/trail_set.h"

void FramePhase5Job(uint64_t) {
    // Phase 4's per-view early job ends here at the latest.
    WaitAndReleaseCounter(&Phase4EarlyCounter);
    if (IsEngineModeOn(0)) TrailSet::DebugDraw(GetTrailSet());
}
