#pragma once

// The job system: a pool of worker threads running job entries. Kicked jobs count down a
// counter as they finish; a job may wait for prerequisite counters before it begins.
//
// Each job runs on a fiber of its own. A job that waits (RunJobAndWait, WaitForCounter,
// WaitAndReleaseCounter) is set aside whole and its worker takes other work; once the counter
// reaches the value, the job goes on on any worker its mask allows. A job waiting for zero may
// first run, on its own stack, jobs it waits for that nobody has begun (it could not go on
// before they end anyway); no other job ever runs on top of a waiting one, so nested waits
// never deadlock, however deep and whatever waits for what.
// A job may hold an RwLock or the world lock across a wait (their holds belong to the job);
// it must not hold a Mutex, GlobalLock or SpinLock across one, as those belong to a thread.
//
// A thread that is not a worker runs no job but those it waits for: the one of RunJobAndWait,
// until that one first waits, and, while it waits for a counter to reach zero (or below), jobs
// that count it down, that it kicked itself, nobody has begun and stand first in the highest band
// with work, on its own stack if it has room (their waits are then its own). It never runs another
// thread's jobs, whoever's counter it waits on. Otherwise it sleeps until it is reached.

#include <cstddef>
#include <cstdint>
#include <source_location>

using JobEntry = void (*)(uint64_t argument);

// An engine-owned counter. KickJob creates one holding the number of jobs kicked; each
// finished job takes one off. A counter has "reached" a value once its count is at or
// below it.
struct JobCounter;

struct JobPrerequisite {
    JobCounter* counter;
    int64_t value;
};

constexpr int32_t kMaxJobPrerequisites = 4;

// Bits of JobDescriptor::flags the engine gives meaning to; the top four bits are kept
// as the caller found them.
constexpr uint32_t kJobFlagSet = 0x1;
constexpr uint32_t kJobFlagTopBits = 0xf0000000u;

// Bits of JobDescriptor::mode.
constexpr uint32_t kJobModeWaitValue = 0x4;  // prerequisites wait for their value, not zero

// Zero-fill, then PrepareJob, then optionally set flags and prerequisites, then KickJob.
struct alignas(64) JobDescriptor {
    JobEntry entry;
    uint64_t argument;
    uint32_t flags;
    uint32_t mode;
    int32_t prerequisiteCount;
    int32_t reserved;
    JobPrerequisite prerequisites[kMaxJobPrerequisites];
    uint8_t pad[32];
};
static_assert(sizeof(JobDescriptor) == 128);

// Fills a zeroed descriptor and returns it.
JobDescriptor* PrepareJob(JobDescriptor* descriptor, JobEntry entry, uint64_t argument);

// Adds a prerequisite counter (null is ignored) that must reach `value` before the job begins.
void AddJobPrerequisite(JobDescriptor* descriptor, JobCounter* counter, int64_t value = 0);

// Priority bands of KickJob's queue byte.
constexpr int32_t kJobQueueCount = 8;

// Starts `count` jobs from the array. `counterOut` receives a fresh counter that reaches
// zero once all have finished, or is null when nobody waits for them.
//
// `queue` is the jobs' priority band: a worker takes the highest band with work first, so a
// band's jobs never wait behind a lower band's (bytes from kJobQueueCount up are the top band).
// A waiting job that may go on is taken before any job not yet begun. Jobs that a job on a
// worker kicks, or whose prerequisites it meets, are queued on that worker, newest first, where
// their data is; other workers take the oldest of them when they have nothing else. `mask`
// names the workers allowed to run the jobs, bit i for worker i; a mask that names no running
// worker (0 included) allows every worker. A thread outside the pool that kicks jobs one at a time
// holds them a moment, a few at most, for the wait that usually follows: workers take them once
// they have stood there a few microseconds. The trailing priority is not used.
void KickJob(const JobDescriptor* descriptors, int32_t count, JobCounter** counterOut, uint8_t queue,
             uint64_t mask, int32_t priority = 1, std::source_location loc = std::source_location::current());

// Runs entry(argument) as a job and returns when it has finished. Called from a job on a worker,
// the new job runs there at once.
void RunJobAndWait(JobEntry entry, uint64_t argument, uint32_t flags, int32_t priority = 1,
                   std::source_location loc = std::source_location::current());

// Waits for *counter to reach zero, releases it and stores null. A null counter is not
// waited for.
void WaitAndReleaseCounter(JobCounter** counter, int32_t a = 0, int32_t b = 0);

// Waits for *counter to reach `value` (mode is passed through by callers). Null: no wait.
void WaitForCounter(JobCounter** counter, int64_t value, int32_t mode = 0);

// Counters the engine itself drives (for example a frame's engine work): created with a
// count, changed with AddToCounter, released with ReleaseCounter.
JobCounter* CreateCounter(int64_t initial);
void AddToCounter(JobCounter* counter, int64_t delta);
int64_t GetCounterValue(const JobCounter* counter);
void ReleaseCounter(JobCounter* counter);

// The record the game starts the job system with.
struct JobSystemStartRecord {
    void* firstBlock;
    size_t firstBlockSize;
    void* secondBlock;  // may be null
    size_t secondBlockSize;
    int32_t jobCapacity;
    int32_t counterCapacity;
    int32_t workerCount;
    int32_t secondPoolCount;
    uint8_t flags[2];
    uint32_t engineValue;
    int32_t queueDepth;
    int32_t descriptorSize;
    int32_t stackSize;
    int32_t fiberStackSize;
};

namespace JobSystem {

// Keeps the record and starts its worker count (at least one) unless the pool is already
// running; the second pool's count is kept for callers to read. The first start (or the first
// CreateCounter, before any) sizes the fixed pools of job records, counters and fiber stacks,
// from the record if it comes first but never below the job system's own minimums, for the
// rest of the process. Returns the number of workers
// running. Workers the system refuses are logged with the reason, and the pool starts with
// those it got; 0 means none could start (also logged), and jobs cannot run.
int32_t StartWith(const JobSystemStartRecord& record);
// The record of the last StartWith; false before any.
bool LastStartRecord(JobSystemStartRecord* out);

// Starts the workers: one fewer than the processors this process may use (at least one), at
// most `workerCap` when it is above 0, and at most 64 (one per mask bit). Does nothing while
// running; Stop first to change the count. Work that arrives while the pool is stopped (a kick,
// a prerequisite met) starts it with the default count. Returns the number of workers running.
int32_t Start(int32_t workerCap = 0);
// Waits until every job that was kicked has run to its end, including each job whose
// prerequisites the others meet meanwhile, then joins the workers. A job that still waits on a
// counter nothing in the job system will count down (one from CreateCounter that its holder has
// not lowered) is not run, as that would break its order, and not dropped: it stays waiting,
// and runs on the next pool once its counter is reached. Returns how many jobs stay waiting.
// Not from a worker.
int32_t Stop();
bool IsRunning();
int32_t GetWorkerCount();
bool IsWorkerThread();
// The mask bit of the worker running the caller, 0 (every worker) outside the pool: a job that
// kicks with it keeps its jobs where its own data is, and they still run once it waits.
uint64_t CurrentWorkerMask();

// The processors this process may run on (its affinity mask), at least 1.
int32_t UsableProcessorCount();

}  // namespace JobSystem
