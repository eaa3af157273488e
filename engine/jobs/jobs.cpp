#include "engine/jobs/jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/assert.h"

// A counter lives while anyone may still touch it: its holder (until it releases it),
// every kicked job that will count it down, and every job that waits on it as a
// prerequisite each hold a reference.
struct JobCounter {
    std::atomic<int64_t> count;
    std::atomic<int32_t> references;
};

namespace {

void Retain(JobCounter* counter) {
    counter->references.fetch_add(1, std::memory_order_relaxed);
}

void Drop(JobCounter* counter) {
    if (counter->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete counter;
}

bool Reached(const JobCounter* counter, int64_t value) {
    return counter->count.load(std::memory_order_acquire) <= value;
}

struct Job {
    JobEntry entry;
    uint64_t argument;
    JobCounter* counter;  // counted down when the job ends; may be null
    int32_t prerequisiteCount;
    JobPrerequisite prerequisites[kMaxJobPrerequisites];

    bool Ready() const {
        for (int32_t i = 0; i < prerequisiteCount; ++i) {
            if (!Reached(prerequisites[i].counter, prerequisites[i].value)) return false;
        }
        return true;
    }
};

// One lock guards both queues. Idle workers sleep on `work`; threads waiting for a
// counter sleep on `changed`, which every change that could let them go on (a job
// queued, a counter counted down) signals under the lock, so no wake-up is lost.
struct Scheduler {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable changed;
    int32_t waiters = 0;  // threads asleep on `changed`
    std::deque<Job*> ready;
    std::vector<Job*> blocked;  // waiting for prerequisites
    std::vector<std::thread> workers;
    bool stopping = false;
    std::atomic<bool> running{false};
};

Scheduler& g_scheduler = *new Scheduler;
std::mutex g_lifecycleMutex;  // serialises Start and Stop
thread_local bool t_isWorker = false;

// Wakes the sleepers that `queued` new ready jobs and a counter change concern. Caller
// holds the lock.
void Signal(size_t queued) {
    if (queued == 1) g_scheduler.work.notify_one();
    if (queued > 1) g_scheduler.work.notify_all();
    if (g_scheduler.waiters > 0) g_scheduler.changed.notify_all();
}

// Moves every blocked job whose prerequisites are met to the ready queue and returns how
// many moved. Caller holds the lock.
size_t PromoteBlocked() {
    std::vector<Job*>& blocked = g_scheduler.blocked;
    auto firstReady =
        std::stable_partition(blocked.begin(), blocked.end(), [](Job* job) { return !job->Ready(); });
    size_t moved = static_cast<size_t>(blocked.end() - firstReady);
    for (auto it = firstReady; it != blocked.end(); ++it) g_scheduler.ready.push_back(*it);
    blocked.erase(firstReady, blocked.end());
    return moved;
}

void NotifyChange() {
    std::lock_guard<std::mutex> lock(g_scheduler.mutex);
    Signal(PromoteBlocked());
}

void RunJob(Job* job) {
    // Prerequisites were met when the job became ready; it needs them no longer.
    for (int32_t i = 0; i < job->prerequisiteCount; ++i) Drop(job->prerequisites[i].counter);
    job->entry(job->argument);
    JobCounter* counter = job->counter;
    delete job;
    if (!counter) return;
    counter->count.fetch_sub(1, std::memory_order_acq_rel);
    NotifyChange();
    Drop(counter);
}

// Pops a ready job, one counting down `preferred` first; any other job only when
// `anyJob`. Caller holds the lock.
Job* PopReady(const JobCounter* preferred = nullptr, bool anyJob = true) {
    std::deque<Job*>& ready = g_scheduler.ready;
    auto it = ready.begin();
    if (preferred)
        it = std::find_if(ready.begin(), ready.end(),
                          [preferred](Job* job) { return job->counter == preferred; });
    if (it == ready.end()) {
        if (!anyJob || ready.empty()) return nullptr;
        it = ready.begin();
    }
    Job* job = *it;
    ready.erase(it);
    return job;
}

void WorkerLoop() {
    t_isWorker = true;
    std::unique_lock<std::mutex> lock(g_scheduler.mutex);
    for (;;) {
        g_scheduler.work.wait(lock, [] { return g_scheduler.stopping || !g_scheduler.ready.empty(); });
        Job* job = PopReady();
        if (!job) return;  // stopping, and nothing left to drain
        lock.unlock();
        RunJob(job);
        lock.lock();
    }
}

// Waits until `counter` reaches `value`, running ready jobs meanwhile. A worker runs
// any job, so a wait from inside a job never starves the pool. Any other thread runs only
// the jobs it waits for while workers exist to take the rest: a foreign job run here
// could need a lock this thread holds.
void HelpUntilReached(JobCounter* counter, int64_t value) {
    std::unique_lock<std::mutex> lock(g_scheduler.mutex);
    while (!Reached(counter, value)) {
        bool anyJob = t_isWorker || !g_scheduler.running.load(std::memory_order_acquire);
        if (Job* job = PopReady(counter, anyJob)) {
            lock.unlock();
            RunJob(job);
            lock.lock();
            continue;
        }
        ++g_scheduler.waiters;
        g_scheduler.changed.wait(lock);
        --g_scheduler.waiters;
    }
}

int32_t DefaultWorkerCount() {
    int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    return std::max(cores - 1, 1);
}

void EnsureStarted() {
    if (!g_scheduler.running.load(std::memory_order_acquire)) JobSystem::Start(0);
}

}  // namespace

JobDescriptor* PrepareJob(JobDescriptor* descriptor, JobEntry entry, uint64_t argument) {
    descriptor->entry = entry;
    descriptor->argument = argument;
    return descriptor;
}

void AddJobPrerequisite(JobDescriptor* descriptor, JobCounter* counter, int64_t value) {
    if (!counter) return;
    if (!Check(descriptor->prerequisiteCount < kMaxJobPrerequisites,
               "prerequisiteCount < kMaxJobPrerequisites", "too many job prerequisites")) {
        return;
    }
    descriptor->prerequisites[descriptor->prerequisiteCount++] = JobPrerequisite{counter, value};
}

void KickJob(const JobDescriptor* descriptors, int32_t count, JobCounter** counterOut, uint8_t, uint64_t,
             int32_t, std::source_location loc) {
    if (counterOut) *counterOut = nullptr;
    if (count <= 0) return;
    if (!Check(descriptors != nullptr, "descriptors != nullptr", "job descriptors missing", loc)) return;
    for (int32_t i = 0; i < count; ++i) {
        if (!Check(descriptors[i].entry != nullptr, "entry != nullptr", "job without an entry", loc)) return;
    }
    JobCounter* counter = nullptr;
    if (counterOut) counter = new JobCounter{{count}, {1 + count}};

    std::vector<Job*> jobs;
    jobs.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const JobDescriptor& descriptor = descriptors[i];
        Job* job = new Job{descriptor.entry, descriptor.argument, counter, 0, {}};
        bool waitValue = (descriptor.mode & kJobModeWaitValue) != 0;
        int32_t prerequisites = std::clamp(descriptor.prerequisiteCount, 0, kMaxJobPrerequisites);
        for (int32_t p = 0; p < prerequisites; ++p) {
            JobCounter* prerequisite = descriptor.prerequisites[p].counter;
            if (!prerequisite) continue;
            Retain(prerequisite);
            job->prerequisites[job->prerequisiteCount++] =
                JobPrerequisite{prerequisite, waitValue ? descriptor.prerequisites[p].value : 0};
        }
        jobs.push_back(job);
    }

    EnsureStarted();
    {
        std::lock_guard<std::mutex> lock(g_scheduler.mutex);
        size_t queued = 0;
        for (Job* job : jobs) {
            if (job->Ready()) {
                g_scheduler.ready.push_back(job);
                ++queued;
            } else {
                g_scheduler.blocked.push_back(job);
            }
        }
        Signal(queued);
    }
    if (counterOut) *counterOut = counter;
}

void RunJobAndWait(JobEntry entry, uint64_t argument, uint32_t flags, int32_t priority,
                   std::source_location loc) {
    JobDescriptor descriptor{};
    PrepareJob(&descriptor, entry, argument);
    descriptor.flags = flags;
    JobCounter* counter = nullptr;
    KickJob(&descriptor, 1, &counter, 0, 0, priority, loc);
    WaitAndReleaseCounter(&counter);
}

void WaitAndReleaseCounter(JobCounter** counter, int32_t, int32_t) {
    if (!counter || !*counter) return;
    HelpUntilReached(*counter, 0);
    Drop(*counter);
    *counter = nullptr;
}

void WaitForCounter(JobCounter** counter, int64_t value, int32_t) {
    if (!counter || !*counter) return;
    HelpUntilReached(*counter, value);
}

JobCounter* CreateCounter(int64_t initial) {
    return new JobCounter{{initial}, {1}};
}

void AddToCounter(JobCounter* counter, int64_t delta) {
    if (!counter) return;
    counter->count.fetch_add(delta, std::memory_order_acq_rel);
    NotifyChange();
}

int64_t GetCounterValue(const JobCounter* counter) {
    return counter ? counter->count.load(std::memory_order_acquire) : 0;
}

void ReleaseCounter(JobCounter* counter) {
    if (counter) Drop(counter);
}

namespace {

JobSystemStartRecord g_startRecord = {};
bool g_startRecordKept = false;

// Called with the lifecycle mutex held.
void StartWorkers(int32_t count) {
    if (g_scheduler.running.load(std::memory_order_acquire)) return;
    {
        std::lock_guard<std::mutex> lock(g_scheduler.mutex);
        g_scheduler.stopping = false;
    }
    for (int32_t i = 0; i < count; ++i) g_scheduler.workers.emplace_back(WorkerLoop);
    g_scheduler.running.store(true, std::memory_order_release);
}

}  // namespace

namespace JobSystem {

void StartWith(const JobSystemStartRecord& record) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    g_startRecord = record;
    g_startRecordKept = true;
    // Kicked jobs only run on workers unless someone waits for them: never start none.
    StartWorkers(std::max(record.workerCount, 1));
}

bool LastStartRecord(JobSystemStartRecord* out) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    if (!g_startRecordKept) return false;
    *out = g_startRecord;
    return true;
}

void Start(int32_t workerCap) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    int32_t count = DefaultWorkerCount();
    if (workerCap > 0) count = std::min(count, workerCap);
    StartWorkers(count);
}

void Stop() {
    // A worker cannot join itself.
    if (!Check(!t_isWorker, "!IsWorkerThread()", "job system stopped from one of its workers")) return;
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    if (!g_scheduler.running.load(std::memory_order_acquire)) return;
    {
        std::lock_guard<std::mutex> lock(g_scheduler.mutex);
        g_scheduler.stopping = true;
        g_scheduler.work.notify_all();
    }
    for (std::thread& worker : g_scheduler.workers) worker.join();
    g_scheduler.workers.clear();
    g_scheduler.running.store(false, std::memory_order_release);
}

bool IsRunning() {
    return g_scheduler.running.load(std::memory_order_acquire);
}

int32_t GetWorkerCount() {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    return static_cast<int32_t>(g_scheduler.workers.size());
}

bool IsWorkerThread() {
    return t_isWorker;
}

}  // namespace JobSystem
