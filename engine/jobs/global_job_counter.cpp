/*
 * Waits on one shared counter until its target, leaving the counter itself unreleased.
 */
#include "engine/jobs/global_job_counter.h"

#include "engine/jobs/jobs.h"

JobCounter* GlobalJobCounter = nullptr;
int64_t GlobalJobCounterTarget = 0;

void WaitForGlobalJobCounter() {
    if (GlobalJobCounter == nullptr) return;
    WaitForCounter(&GlobalJobCounter, GlobalJobCounterTarget);
}
