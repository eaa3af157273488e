#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"

void FramePhase7Job(uint64_t) {
    WaitAndReleaseCounter(&StageJoinCounter);
    WaitAndReleaseCounter(&EngineStageCounter);
    WaitAndReleaseCounter(&PostStageCounter);
    WaitAndReleaseCounter(&CharacterPassCounter);
    WaitAndReleaseCounter(&EventFlushCounter);
    WaitAndReleaseCounter(&Phase3CounterA);
    WaitAndReleaseCounter(&Phase3CounterB);
    WaitAndReleaseCounter(&LateWorkCounter);
    // Without the engine's frame-work counter to order it, the late world pass is waited for
    // here, so it never overlaps the next frame's world update.
    JobCounter* latePass = nullptr;
    StartFrameJob(&LateWorldPassJob, 0, &latePass, true);
    WaitAndReleaseCounter(&latePass);
}
