/*
 * Carries a path query into a job by way of a heap block. BuildPathQuery makes the query,
 * StartPathJob copies it into the block and kicks the job, and RunPathJob hands it to the path
 * service and frees the block. The filler and the start count are atomics shared by all callers.
 */
#include "engine/navigation/path_job.h"

#include <atomic>
#include <new>

#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/navigation/agent_registry.h"

namespace {

struct PathJob {
    PathQuery query;
    PathObject* path;
    EntityHandle owner;
};

std::atomic<int64_t> g_started{0};
std::atomic<PathQueryFiller> g_filler{nullptr};

void RunPathJob(uint64_t argument) {
    auto* job = reinterpret_cast<PathJob*>(argument);
    PathService::FindPath(PathService::Get(), job->query.agentId, &job->query.request, job->query.goal,
                          job->path);
    // The object was built in a MemAlloc block with placement new, so its destructor is called by
    // hand before the block goes back.
    job->~PathJob();
    MemFree(job, sizeof(PathJob));
}

}  // namespace

PathQuery BuildPathQuery(int32_t agentId, const NavLocation& goal) {
    PathQuery query;
    query.agentId = agentId;
    query.goal = goal;
    query.usable = agentId >= 0 && LocationRef::IsValid(goal) ? 1 : 0;
    // The filler runs last, even for an unusable query, so it can override any field set above.
    if (const PathQueryFiller filler = g_filler.load(std::memory_order_acquire))
        filler(NavAgentRegistry::OwnerOf(agentId), &query);
    return query;
}

void SetPathQueryFiller(PathQueryFiller filler) {
    g_filler.store(filler, std::memory_order_release);
}

JobCounter* StartPathJob(const PathQuery& query, PathObject* path, const EntityHandle& owner) {
    void* block = MemAlloc(sizeof(PathJob));
    if (block == nullptr) return nullptr;
    auto* job = new (block) PathJob{query, path, owner};
    alignas(64) JobDescriptor descriptor{};
    PrepareJob(&descriptor, &RunPathJob, reinterpret_cast<uint64_t>(job));
    JobCounter* counter = nullptr;
    KickJob(&descriptor, 1, &counter, 0, 0);
    // A failed allocation returns earlier and is not counted.
    g_started.fetch_add(1, std::memory_order_relaxed);
    return counter;
}

int64_t PathJobsStarted() {
    return g_started.load(std::memory_order_relaxed);
}

void ResetPathJobs() {
    g_started.store(0, std::memory_order_relaxed);
}
