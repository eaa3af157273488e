/*
 * Yields the whole thread to the kernel; a calling job keeps its worker.
 */
#include "engine/jobs/job_yield.h"

#include <sched.h>

namespace Job {

void Yield(int32_t) {
    sched_yield();
}

}  // namespace Job
