#include "engine/jobs/jobs.h"

#include <sched.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/cpu_pause.h"
#include "engine/core/log.h"
#include "engine/core/prefetch.h"
#include "engine/jobs/fiber.h"
#include "engine/jobs/job_local.h"
#include "engine/jobs/ready_queue.h"
#include "engine/jobs/record_pool.h"
#include "engine/jobs/threads.h"
#include "engine/jobs/wait_word.h"
#include "engine/jobs/wake_word.h"
#include "engine/jobs/work_deque.h"

namespace {

constexpr int32_t kMaxWorkers = 64;  // one per mask bit
constexpr uint32_t kMinimumJobRecords = 16384;
constexpr uint32_t kMinimumCounters = 16384;
constexpr int32_t kFiberCount = 512;
constexpr int32_t kMinimumFiberCount = 32;
constexpr size_t kMinimumFiberStackBytes = 256 * 1024;
constexpr uint32_t kMinimumWorkerStackBytes = 64 * 1024;
constexpr uint32_t kDefaultWorkerStackBytes = 128 * 1024;
constexpr int32_t kLogLevel = 1;

// Rounds of looking for work an idle worker makes before it sleeps.
constexpr int32_t kIdleSpinRounds = 1000;
// Every so many of those rounds it looks whether to give way to another of the pool's threads on
// its processor: seldom enough that its looks for work keep their pace.
constexpr int32_t kRoundsBetweenGiveWays = 16;
// A thread outside the pool waits this long before it sleeps: waking a sleeping thread costs it
// a few hundred microseconds on a busy machine, more than a frame of jobs takes, and while it
// waits its processor has nothing else of the pool's to do.
constexpr std::chrono::microseconds kThreadSpinTime{1000};
// For the first part of that spin it keeps its processor: most waits end sooner, and a thread
// that offers its processor on a busy machine gets it back only after another's time slice.
constexpr std::chrono::microseconds kThreadKeepTime{100};
constexpr int32_t kPausesBetweenClockReads = 64;
// An idle worker's pauses between looks double every kBackOffRounds looks, up to a cap.
constexpr int32_t kBackOffRounds = 32;
constexpr int32_t kMaxBackOffPauses = 16;
// An idle worker takes over work another worker's jobs queued there, or its next work, only once
// the work has waited this long, unless that worker's queue holds a burst: most such work is a
// short job its kicker waits for soon and then runs itself, on data in its own cache, and moved
// it costs several cache-line trips each way, far more than it runs. The frame's phases queue one
// or two such jobs at a time; a fan-out of jobs that each kick more leaves a backlog that its
// worker would otherwise grind through alone.
constexpr std::chrono::microseconds kForeignWorkAge{5};
constexpr int64_t kForeignBurst = 3;
// How often an idle worker looks at the lines other workers write as they queue and take their
// own work: their queues' ends, and their next work. Each look hands such a line over from a busy
// worker, which then waits to get it back, so between looks an idle worker reads only lines
// written seldom. Queued work is looked at as often as it ages; next work is left to its worker
// far longer, as that worker takes it the moment its job waits or ends.
constexpr std::chrono::microseconds kQueueLookEvery = kForeignWorkAge;
constexpr std::chrono::microseconds kNextLookEvery{20};

constexpr int64_t kNoWaiter = INT64_MIN;

struct Fiber;
struct Job;
struct Host;

enum class WaiterKind : uint8_t { Fiber, Prerequisite, Thread };

// One party waiting for a counter to reach a value: a parked job, a job not yet begun, or a
// thread outside the pool.
struct Waiter {
    Waiter* next;
    int64_t value;
    void* owner;
    JobCounter* counter;
    WaiterKind kind;
};

}  // namespace

// A counter lives while anyone may still touch it: its holder (until it releases it), every
// kicked job that will count it down, and every party that waits on it hold a reference. It
// keeps its own waiters; a change that brings the count to a waited-for value readies exactly
// those, and a change nobody waits for takes no lock.
// Each on a line of its own: counters of unrelated work never share one.
struct alignas(64) JobCounter {
    std::atomic<int64_t> count{0};
    std::atomic<int32_t> references{0};
    std::atomic<int64_t> highestWait{kNoWaiter};  // the largest value a listed waiter waits for
    std::atomic<bool> locked{false};
    Waiter* waiters = nullptr;
    // The number of the thread outside the pool whose kick made it, 0 for a kick on a worker: only
    // that thread runs the counter's jobs as it waits, never another thread's.
    uint64_t kicker = 0;
};

namespace {

struct Job;

// A job not yet begun as the queues carry it, whole, so that a kick writes one slot and the
// worker that takes it reads that slot alone. With no entry, `argument` is a waiting job's fiber.
// Every job not yet begun holds a ticket, given back as it begins, so the queues (each as long
// as there are tickets) never fill; only a job that needs more takes a record as well.
struct Work {
    JobEntry entry;
    uint64_t argument;
    JobCounter* counter;  // counted down when the job ends; may be null
    Job* record;          // null for a job that needs none
};

// Work as a worker takes it: jobs in the shared queues and the deques may run on any worker
// and carry no mask; only a job some workers are kept to comes from a record that has one.
struct TakenWork {
    Work work;
    uint64_t mask;
    uint8_t band;
};

constexpr uint64_t kAnyWorker = ~uint64_t{0};

// A job that needs a record: one that waits for prerequisites, or one kept to some workers
// (their own queue links records). Each on lines of its own.
struct alignas(64) Job {
    Work work;
    uint64_t mask;
    uint8_t band;
    std::atomic<int32_t> unmet;  // prerequisites not yet reached, plus one while the kick sets them up
    Waiter prerequisites[kMaxJobPrerequisites];
    uintptr_t pinnedNext;
};

// What a fiber asks of its host as it switches out: its job ended; it waits (Park); it waits
// for the job it hands its worker to (ParkAndRun); it steps aside for a while (Yield).
enum class FiberAction : uint8_t { Finished, Park, ParkAndRun, Yield };

struct Fiber {
    FiberContext context = nullptr;   // where it goes on when switched to
    FiberContext returnTo = nullptr;  // the host context it came from
    SwitchSide side;
    Host* host = nullptr;  // the thread running it now
    // The job it begins next, read where its taker left it: copied on, it would be read back wide
    // just after being written narrow, which the processor cannot forward. `job` holds it only
    // when another thread begins it later.
    const Work* start = nullptr;
    Work job = {};
    uint64_t mask = 0;  // of its job: where it may go on
    FiberAction action = FiberAction::Finished;
    Waiter waitEntry = {};
    Work handoff = {};  // for ParkAndRun
    uintptr_t pinnedNext = 0;
    // The running job's storage: the fiber's own, or a block on its stack while it runs a job
    // it waits for itself.
    unsigned char* locals = ownLocals;
    bool localsStale = false;
    // Bytes of `locals` zeroed for the running job: a slot registered after the job first
    // touched its storage lies beyond them and is zeroed when it is first reached.
    size_t localsZeroed = 0;
    // A record on the stack of a thread outside the pool that runs a job there with no switch:
    // it has no context of its own, so its job's waits are the thread's.
    bool onThreadStack = false;
    alignas(16) unsigned char ownLocals[kJobLocalBytes];
};

// A job kept to the worker that queued it, stamped in the order of that worker's pushes.
struct KeptJob {
    Work work;
    uint64_t stamp;
};

// Jobs of one band that a worker queued for itself alone, newest on top. Only that worker's
// thread touches them, so they take no lock and no locked instruction. The worker takes them and
// the jobs of its own queue newest first, as a pool of one worker takes them all: its jobs run in
// the same order whatever the number of workers, but for those other workers take.
struct KeptJobs {
    static constexpr int32_t kCapacity = 128;
    int32_t count = 0;
    KeptJob items[kCapacity] = {};
};

// Tallies of their own for the first threads outside the pool that kick, run or wait for jobs;
// the rest share one.
constexpr int32_t kThreadTallies = 64;
constexpr int32_t kSharedTally = kMaxWorkers;

struct Worker;

// A thread that runs fibers: a worker, or a thread outside the pool running the one job it
// waits for (RunJobAndWait) until that job ends or first waits.
struct Host {
    SwitchSide side;
    Fiber* current = nullptr;
    Worker* worker = nullptr;
    Fiber* spare = nullptr;  // a worker keeps its last fiber for its next job
    // A waiting job that a fiber whose job ended found for its worker and could not run itself
    // (it has its own fiber); the worker runs it as soon as the fiber is back.
    Fiber* handedBack = nullptr;
    bool described = false;
    // A thread outside the pool: the worker that last ended a job it waited for, whose cache
    // holds what that job left.
    Worker* helper = nullptr;
    // A worker's next work: a waiting job that a job on this worker released as it ended. The
    // worker takes it as soon as its job waits or ends, so a job goes on where its data is; a
    // worker with nothing to do takes it over after a while. Only work any worker may run.
    // Idle workers read it: on a line of its own, apart from what the host writes as it runs.
    alignas(64) std::atomic<Fiber*> next{nullptr};
    // A worker that looks for work and has not gone to sleep: work handed to its `next` is
    // taken at once. A hint, written as the worker starts and stops looking.
    std::atomic<bool> looking{false};
};

struct alignas(64) Worker {
    Host host;
    int32_t index = 0;
    uint8_t ownBands = 0;  // bands it queued to and has not seen empty; written at every push
    // Its job released a thread outside the pool, which hands this worker that thread's next
    // job: until it looks for work or takes some it counts as looking, and it looks however many
    // others do, so as to be there to take that job where the thread's data is.
    std::atomic<bool> comingToLook{false};
    uint8_t keptBands = 0;  // bands whose kept jobs are not empty
    // Jobs kicked by jobs on this worker, by band.
    WorkDeque<Work> local[kJobQueueCount];
    KeptJobs kept[kJobQueueCount];
    // The worker's own: a stamp for each push to its kept jobs and its own queue, and the stamps
    // of the jobs in its own queue, by place, so that it takes the newest of either first.
    uint64_t pushStamp = 0;
    uint64_t localStamps[kJobQueueCount][WorkDeque<Work>::kCapacity] = {};
    // Thieves read these hints before they touch a queue, so they sit on a line the worker
    // writes seldom: `stealable` only as one of its queues comes to hold a burst or falls below,
    // so a job that kicks a job or two and takes them back as it waits writes no line that idle
    // workers read at every look.
    alignas(64) std::atomic<uint8_t> usedBands{0};  // bands it ever queued to
    std::atomic<bool> stealable{false};
    alignas(64) WakeWord wakeWord;
    ThreadHandle thread = {};
    // Work only this worker may take (a mask naming some workers but not all).
    std::mutex pinnedMutex;
    uintptr_t pinnedHead = 0;
    uintptr_t pinnedTail = 0;
    std::atomic<int32_t> pinnedCount{0};
};

// Jobs that became ready and jobs that ended, counted apart per worker and per thread outside
// the pool, so that kicking and ending touch no line shared by all; Stop compares sums. Each
// tally but the shared one has a single writer, which adds with a plain store: a kick and a
// job's end take no locked instruction for it.
struct alignas(64) JobTally {
    std::atomic<uint64_t> ready{0};
    alignas(64) std::atomic<uint64_t> ended{0};
};

// The processor a thread of the pool's last ran on, plus one, while it is awake: a worker that
// runs work or looks for it (noted as it starts, wakes and looks), or a thread outside the pool
// that waits for jobs; 0 while it sleeps. Indexed as the tallies, and written only as it changes,
// so that threads looking whether to give way read lines that stay in their caches.
struct alignas(64) ProcessorNote {
    std::atomic<int32_t> cpu{0};
};

// Jobs that a thread outside the pool kicked one at a time, held back for that thread: most such
// kicks are waited for at once, and the waiting thread runs its own job where the kick left its
// data, instead of paying a hand-over to another processor. Idle workers take them once the newest
// has stood there for one of their looks at other threads' work (kForeignWorkAge apart), or as
// they go to sleep.
// `state` is 0 when none are held, 1 while someone takes them, and otherwise the thread's count of
// held kicks, shifted, beside how many it holds: it never repeats. `jobs[fill]` below that many is
// read only by whoever moved `state` to 1, and written only by the thread.
//
// A full run is offered whole on `offer`, a line the thread writes once per run, while it fills the
// other run: one worker takes the offered run with one claim into its own queue, where other
// workers steal from it, and the thread's kicks write only lines no worker reads at every look. A
// run filled while the last offer still stands goes to the shared queue in one push.
// `offer` is 0 when none stands, 1 while someone takes it, and otherwise the run's size, run and
// band (see OfferWord); `jobs` of the offered run is read only by whoever moved `offer` to 1.
constexpr int32_t kHeldRun = 64;
constexpr int32_t kHeldCountBits = 7;
constexpr uint64_t kHeldCountMask = (uint64_t{1} << kHeldCountBits) - 1;
static_assert(kHeldRun <= kHeldCountMask);

struct alignas(64) HeldJobs {
    std::atomic<uint64_t> state{0};
    uint64_t kicks = 0;
    uint8_t band = 0;
    uint8_t fill = 0;  // the run being filled; the other may be offered
    // Apart from `state`: a worker copying the offered run leaves the line of the kick's claim alone.
    alignas(64) Work jobs[2][kHeldRun] = {};
    alignas(64) std::atomic<uint64_t> offer{0};
};

struct Scheduler {
    TicketPool<struct JobTickets, 32> tickets;  // one per job not yet begun
    RecordPool<Job, 16> jobs;
    RecordPool<JobCounter, 16> counters;
    RecordPool<Fiber, 1> fibers;
    FiberStacks stacks;
    ReadyQueue<Work> resumable;              // waiting jobs that may go on
    ReadyQueue<Work> bands[kJobQueueCount];  // jobs not yet begun, by priority band
    Worker workers[kMaxWorkers];
    // The workers', then the shared one, then those of threads outside the pool.
    JobTally tallies[kMaxWorkers + 1 + kThreadTallies];
    std::atomic<int32_t> threadTallies{0};  // handed out
    // Tallies of threads that have ended, handed to the next threads: a program that starts thread
    // after thread keeps a tally, and a place to hold its kicks, for each one that kicks.
    std::mutex endedTalliesMutex;
    int32_t endedTallies[kThreadTallies] = {};
    int32_t endedTallyCount = 0;
    // Read by every kick and seldom written, on a line of their own: what workers write as
    // they look for work and sleep lies on other lines, so a kick reads this one from its
    // own cache.
    alignas(64) std::atomic<int32_t> workerCount{0};
    // Bands of the shared queues that ever held a job, set before the first push to each and never
    // cleared: lookers pass over the others without reading their lines.
    std::atomic<uint32_t> usedSharedBands{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> poolsReady{false};
    std::atomic<bool> reportedJobShortage{false};
    std::atomic<bool> reportedCounterShortage{false};
    std::atomic<bool> reportedFiberShortage{false};
    alignas(64) std::atomic<uint64_t> idleWorkers{0};  // bit per sleeping worker
    alignas(64) std::atomic<int32_t> spinners{0};      // idle workers looking for work before they sleep
    alignas(64) std::atomic<int32_t> watchers{0};      // idle workers asleep a while at a time (Watch)
    alignas(64) std::atomic<int64_t> gatedJobs{0};     // waiting on prerequisites
    alignas(64) std::atomic<uint32_t> pinnedCursor{0};
    ProcessorNote processors[kMaxWorkers + 1 + kThreadTallies];
    // Indexed as the threads' own tallies, with a bit for each that may hold jobs: set by a thread
    // that holds a job while its bit is clear, cleared by a worker that finds none held, so that a
    // thread kicking and taking back one job after another writes no line the workers read.
    HeldJobs held[kThreadTallies];
    alignas(64) std::atomic<uint64_t> heldBits{0};
    // A bit for each thread whose held jobs offer a full run: set by the thread as it offers one,
    // cleared by whoever takes it, before the offer is free again.
    alignas(64) std::atomic<uint64_t> offerBits{0};
    // Idle workers take turns to look at held jobs, one look every kForeignWorkAge however many
    // look, as the line a thread writes at every kick is taken from it by every look: when the next
    // look is due (steady clock ticks), and what each thread's held jobs were at the last one.
    alignas(64) std::atomic<int64_t> nextHeldLook{0};
    std::atomic<uint64_t> heldSeen[kThreadTallies];
};

// Never destroyed: a worker may still be looking for work while static objects go away. Built
// at compile time into zero storage, so the records of workers that never start, and the parts of
// a record a run never reaches, are never written.
union SchedulerStorage {
    Scheduler scheduler;
    constexpr SchedulerStorage() : scheduler() {}
    ~SchedulerStorage() {}
};
constinit SchedulerStorage g_schedulerStorage;
Scheduler& g = g_schedulerStorage.scheduler;
std::mutex g_lifecycleMutex;  // serialises Start and Stop
std::atomic<size_t> g_jobLocalUsed{0};

// The engine is linked into programs, never loaded at run time: its thread storage sits at a
// fixed offset from the thread pointer, and reaching it takes no call. `t_host` is set while
// this thread runs a fiber, and on workers.
[[gnu::tls_model("initial-exec")]] thread_local Host* t_host = nullptr;
thread_local Host t_guestHost;
[[gnu::tls_model("initial-exec")]] alignas(16) thread_local unsigned char t_threadLocals[kJobLocalBytes];

// This thread's number as a kicker outside the pool, never given to another thread (a thread's
// storage may lie where an ended one's did); 0 until it is handed one.
[[gnu::tls_model("initial-exec")]] thread_local uint64_t t_kickerNumber = 0;
std::atomic<uint64_t> g_kickerNumbers{0};

// Not inlined: the thread-local is found anew on each call (see CurrentHost).
[[gnu::noinline]] uint64_t KickerNumber() {
    if (t_kickerNumber == 0) t_kickerNumber = g_kickerNumbers.fetch_add(1, std::memory_order_relaxed) + 1;
    return t_kickerNumber;
}

// This thread's tally outside the pool, plus one; 0 until it is handed one.
[[gnu::tls_model("initial-exec")]] thread_local int32_t t_tally = 0;
// Where `t_tally` lies from the thread pointer (the same on every thread), 0 until noted.
std::atomic<intptr_t> g_tallyPlace{0};

void NotePlaces();

[[gnu::noinline, gnu::cold]] Host* FirstCurrentHost() {
    NotePlaces();
    asm volatile("" ::: "memory");
    return t_host;
}

// Thread-local reads go through these, which find them from the thread pointer read anew: after a
// switch a fiber may be on another thread, and a compiler may keep a thread-local's address across
// a call.
[[gnu::always_inline]] inline Host* CurrentHost() {
    const intptr_t place = job_local_detail::g_places.host.load(std::memory_order_relaxed);
    if (place == 0) [[unlikely]]
        return FirstCurrentHost();
    Host* host;
    std::memcpy(&host, ThreadPointer() + place, sizeof(host));
    return host;
}

[[gnu::always_inline]] inline Fiber* CurrentFiber() {
    Host* host = CurrentHost();
    return host ? host->current : nullptr;
}

// The running job's fiber when the job can be set aside: null outside a job, and for a job that a
// thread outside the pool runs on its own stack.
Fiber* CurrentParkableFiber() {
    Fiber* fiber = CurrentFiber();
    return fiber && !fiber->onThreadStack ? fiber : nullptr;
}

// A thread that had a tally of its own gives it back as it ends. What the tally counted stays in
// its sums, and jobs held there are taken by the workers or by the tally's next thread, as they
// would have been by this one.
struct EndedTallyKeeper {
    ~EndedTallyKeeper() {
        const int32_t index = t_tally - 1;
        t_tally = kSharedTally + 1;  // what the thread still does as it ends counts on the shared one
        std::lock_guard<std::mutex> hold(g.endedTalliesMutex);
        g.endedTallies[g.endedTallyCount++] = index;
    }
};

// An ended thread's tally, or a fresh one while any is left, or the shared one.
int32_t HandOutTally() {
    {
        std::lock_guard<std::mutex> hold(g.endedTalliesMutex);
        if (g.endedTallyCount > 0) return g.endedTallies[--g.endedTallyCount];
    }
    const bool left = g.threadTallies.load(std::memory_order_relaxed) < kThreadTallies;
    const int32_t handed = left ? g.threadTallies.fetch_add(1, std::memory_order_relaxed) : kThreadTallies;
    return handed < kThreadTallies ? kSharedTally + 1 + handed : kSharedTally;
}

// Hands the calling thread its tally outside the pool, once.
[[gnu::noinline, gnu::cold]] int32_t FirstThreadTallyIndex() {
    asm volatile("" ::: "memory");
    if (t_tally == 0) {
        t_tally = 1 + HandOutTally();
        // Reaching the declaration sets the keeper up for the thread's end.
        if (t_tally - 1 != kSharedTally) static thread_local EndedTallyKeeper keeper;
    }
    g_tallyPlace.store(reinterpret_cast<char*>(&t_tally) - ThreadPointer(), std::memory_order_relaxed);
    return t_tally - 1;
}

// This thread's tally outside the pool, found as CurrentHost finds the host.
[[gnu::always_inline]] inline int32_t ThreadTallyIndex() {
    if (const intptr_t place = g_tallyPlace.load(std::memory_order_relaxed); place != 0) {
        int32_t tally;
        std::memcpy(&tally, ThreadPointer() + place, sizeof(tally));
        if (tally != 0) [[likely]]
            return tally - 1;
    }
    return FirstThreadTallyIndex();
}

// Adds to the tally of the thread running `host` (null: a thread outside the pool). The store
// releases what came before, so that Stop, which reads every ended count before any ready count,
// sees each ended job's ready count too.
void AddToTally(std::atomic<uint64_t> JobTally::*field, const Host* host, uint64_t jobs) {
    const int32_t index = host && host->worker ? host->worker->index : ThreadTallyIndex();
    std::atomic<uint64_t>& count = g.tallies[index].*field;
    if (index == kSharedTally) {
        count.fetch_add(jobs, std::memory_order_seq_cst);
        return;
    }
    count.store(count.load(std::memory_order_relaxed) + jobs, std::memory_order_release);
}

void CountReady(uint64_t jobs) {
    AddToTally(&JobTally::ready, CurrentHost(), jobs);
}

// Every job that became ready has ended: ended counts are read first, so equal sums mean
// that at the moment between the two passes nothing was running, queued or waiting.
bool AllReadyJobsEnded() {
    uint64_t ended = 0;
    for (const JobTally& tally : g.tallies) ended += tally.ended.load(std::memory_order_seq_cst);
    uint64_t ready = 0;
    for (const JobTally& tally : g.tallies) ready += tally.ready.load(std::memory_order_seq_cst);
    return ended == ready;
}

// ---- processors ----

void StoreNote(int32_t slot, int32_t value) {
    std::atomic<int32_t>& note = g.processors[slot].cpu;
    if (note.load(std::memory_order_relaxed) != value) note.store(value, std::memory_order_relaxed);
}

// Notes the processor the thread of `slot` runs on and returns it; -1, noting none, when the
// system cannot tell.
int32_t NoteProcessor(int32_t slot) {
    const int32_t cpu = sched_getcpu();
    StoreNote(slot, cpu < 0 ? 0 : cpu + 1);
    return cpu;
}

void ForgetProcessor(int32_t slot) {
    StoreNote(slot, 0);
}

// Whether another of the pool's threads that is awake last ran on `cpu`: while this thread spins
// there, that one waits for the processor, as when the kernel crowds the pool's threads onto the
// processors a busy machine leaves free.
bool AnotherWantsProcessor(int32_t slot, int32_t cpu) {
    if (cpu < 0) return false;
    const auto noted = [slot, cpu](int32_t i) {
        return i != slot && g.processors[i].cpu.load(std::memory_order_relaxed) == cpu + 1;
    };
    const int32_t workers = g.workerCount.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < workers; ++i) {
        if (noted(i)) return true;
    }
    const int32_t threads = std::min(g.threadTallies.load(std::memory_order_relaxed), kThreadTallies);
    for (int32_t i = kSharedTally + 1; i < kSharedTally + 1 + threads; ++i) {
        if (noted(i)) return true;
    }
    return false;
}

// A yield that kept this thread off its processor this long handed it to a process outside the
// pool, for a time slice: giving way to the pool's threads there then stops for a while, longer
// each time it costs a slice again.
constexpr std::chrono::microseconds kSliceLost{1000};
constexpr std::chrono::milliseconds kFirstGiveWayPause{10};
constexpr std::chrono::milliseconds kLongestGiveWayPause{1000};

struct GiveWayState {
    std::chrono::steady_clock::time_point pausedUntil;
    std::chrono::steady_clock::duration pause = kFirstGiveWayPause;
};

// Not on a fiber: the state is the thread's.
thread_local GiveWayState t_giveWay;

// Yields to another of the pool's threads on `cpu` unless giving way has lately cost a time slice.
// True when it yielded.
bool GiveWay(int32_t slot, int32_t cpu) {
    if (!AnotherWantsProcessor(slot, cpu)) return false;
    GiveWayState& state = t_giveWay;
    const auto before = std::chrono::steady_clock::now();
    if (before < state.pausedUntil) return false;
    std::this_thread::yield();
    const auto after = std::chrono::steady_clock::now();
    if (after - before < kSliceLost) {
        state.pause = kFirstGiveWayPause;
        return true;
    }
    state.pausedUntil = after + state.pause;
    state.pause = std::min<std::chrono::steady_clock::duration>(state.pause * 2, kLongestGiveWayPause);
    return true;
}

// ---- counters ----

void LockCounter(JobCounter* counter) {
    while (counter->locked.exchange(true, std::memory_order_acquire)) {
        while (counter->locked.load(std::memory_order_relaxed)) CpuPause();
    }
}

void UnlockCounter(JobCounter* counter) {
    counter->locked.store(false, std::memory_order_release);
}

void Retain(JobCounter* counter) {
    counter->references.fetch_add(1, std::memory_order_relaxed);
}

void Drop(JobCounter* counter, int32_t references = 1) {
    if (counter->references.fetch_sub(references, std::memory_order_acq_rel) == references)
        g.counters.Give(counter);
}

bool Reached(const JobCounter* counter, int64_t value) {
    return counter->count.load(std::memory_order_acquire) <= value;
}

// A thread waiter's word once it is released: the first set value, or one more plus the index of
// the worker that released it.
uint32_t ReleaseMark() {
    const Host* host = CurrentHost();
    if (!host || !host->worker) return WaitWord::kFirstSetValue;
    host->worker->comingToLook.store(true, std::memory_order_relaxed);
    return static_cast<uint32_t>(host->worker->index) + WaitWord::kFirstSetValue + 1;
}

void WakeThreadWaiter(Waiter* waiter) {
    static_cast<WaitWord*>(waiter->owner)->Set(ReleaseMark());
}

// Unlinks every waiter whose value the count has reached. Threads are woken at once, under
// the lock, so a woken thread that takes the lock once more knows its waiter is no longer
// touched; the rest are handed back for waking after the lock. Caller holds the lock.
Waiter* CollectReached(JobCounter* counter) {
    const int64_t count = counter->count.load(std::memory_order_seq_cst);
    int64_t highest = kNoWaiter;
    Waiter* released = nullptr;
    Waiter** link = &counter->waiters;
    while (Waiter* waiter = *link) {
        if (count > waiter->value) {
            highest = std::max(highest, waiter->value);
            link = &waiter->next;
            continue;
        }
        *link = waiter->next;
        if (waiter->kind == WaiterKind::Thread) {
            WakeThreadWaiter(waiter);
            continue;
        }
        waiter->next = released;
        released = waiter;
    }
    counter->highestWait.store(highest, std::memory_order_seq_cst);
    return released;
}

void WakeReleased(Waiter* released, const Waiter* self, bool* selfReleased, Host* keeper);

// Lists `waiter` on its counter; true when the counter had already reached its value, in
// which case nothing was listed.
bool AddWaiter(Waiter* waiter) {
    JobCounter* counter = waiter->counter;
    LockCounter(counter);
    waiter->next = counter->waiters;
    counter->waiters = waiter;
    // Published before the count is read: a change either sees this value and takes the
    // lock, or its count is what CollectReached reads.
    const int64_t highest = counter->highestWait.load(std::memory_order_relaxed);
    counter->highestWait.store(std::max(highest, waiter->value), std::memory_order_seq_cst);
    Waiter* released = CollectReached(counter);
    UnlockCounter(counter);
    bool selfReleased = false;
    WakeReleased(released, waiter, &selfReleased, nullptr);
    return selfReleased;
}

// `keeper`, when given, is the worker whose job ends with this change: it goes on with one
// released job itself.
void ChangeCounter(JobCounter* counter, int64_t delta, Host* keeper = nullptr) {
    const int64_t now = counter->count.fetch_add(delta, std::memory_order_seq_cst) + delta;
    if (now > counter->highestWait.load(std::memory_order_seq_cst)) return;
    LockCounter(counter);
    Waiter* released = CollectReached(counter);
    UnlockCounter(counter);
    WakeReleased(released, nullptr, nullptr, keeper);
}

JobCounter* NewCounter(int64_t count, int32_t references);

// ---- routing ready work ----

// Items of a worker's own queue (records linked through their pinnedNext): a job record, or a
// fiber with its low bit set.
uintptr_t JobItem(Job* job) {
    return reinterpret_cast<uintptr_t>(job);
}

uintptr_t FiberItem(Fiber* fiber) {
    return reinterpret_cast<uintptr_t>(fiber) | 1u;
}

bool IsFiberItem(uintptr_t item) {
    return (item & 1u) != 0;
}

Fiber* FiberOfItem(uintptr_t item) {
    return reinterpret_cast<Fiber*>(item & ~uintptr_t{1});
}

uintptr_t* NextLink(uintptr_t item) {
    if (IsFiberItem(item)) return &FiberOfItem(item)->pinnedNext;
    return &reinterpret_cast<Job*>(item)->pinnedNext;
}

Work FiberWork(Fiber* fiber) {
    return Work{nullptr, reinterpret_cast<uint64_t>(fiber), nullptr, nullptr};
}

// The waiting job's fiber that `work` carries, or null for a job not yet begun.
Fiber* FiberOf(const Work& work) {
    return work.entry ? nullptr : reinterpret_cast<Fiber*>(work.argument);
}

uint64_t RunningWorkers() {
    const int32_t count = g.workerCount.load(std::memory_order_acquire);
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// The workers a mask restricts work to, or 0 when it allows every running worker (or none).
uint64_t RestrictedWorkers(uint64_t mask) {
    const uint64_t running = RunningWorkers();
    const uint64_t allowed = mask & running;
    return allowed == running ? 0 : allowed;
}

void WakeWorker(Worker* worker) {
    worker->wakeWord.Raise();
}

// Wakes up to `count` sleeping workers among `allowed`. Called after the work is queued.
//
// Shared work (any worker may run it) wakes a sleeper for each job beyond the workers looking
// for work, each of which takes one: a kick of many jobs brings every idle worker in at once
// instead of one wake-up after another, and a single job never wakes the pool while someone
// looks. A worker that finds work with more behind it wakes the next (PassOnTheLook), so jobs
// queued one by one draw workers in while they last. The spinner count is read in the single
// order of all sequentially consistent operations, as is every queue's filling of a cell: a
// looker's decrement comes after this read, and then its last look (in Sleep) sees the work,
// or before it, and this read sees the count without it.
//
// For shared work the idle set, too, is read in that single order, after the work was queued:
// either it holds a worker that marked itself idle, or that worker's marking comes later and
// its sequentially consistent look after it (the shared queues' oldest cells, the deques'
// bottoms) finds the work. A plain load, so that a kick while every worker is busy writes no shared line.
// It is read before the spinner count: with no worker asleep there is nobody to wake, and the idle
// set changes far less often than the count, which every worker writes as it starts and stops
// looking. A looker stops (its decrement) before it marks itself idle, so a read of the count after
// a read of the set that holds its mark sees the count without it.
//
// Work for some workers only is for those to find, and their queue is read under its own lock.
// There the idle set is read with a read-modify-write, which sees the latest set: either it
// holds a worker that marked itself idle, or that worker's own marking comes later and its
// look after it finds the work.
//
// Work that only the calling worker may run wakes nobody: that worker is awake, and it looks at
// its own queue before it sleeps.
void WakeIdle(int32_t count, uint64_t allowed) {
    if (allowed != kAnyWorker && allowed == JobSystem::CurrentWorkerMask()) return;
    uint64_t idle = 0;
    if (allowed == ~uint64_t{0}) {
        idle = g.idleWorkers.load(std::memory_order_seq_cst);
        if (idle == 0) return;
        count -= g.spinners.load(std::memory_order_seq_cst);
        if (count <= 0) return;
    } else {
        idle = g.idleWorkers.fetch_or(0, std::memory_order_acq_rel) & allowed;
    }
    while (count > 0 && idle != 0) {
        const uint64_t bit = idle & (~idle + 1);
        const uint64_t before = g.idleWorkers.fetch_and(~bit, std::memory_order_acq_rel);
        if ((before & bit) != 0) {
            WakeWorker(&g.workers[__builtin_ctzll(bit)]);
            --count;
        }
        idle = before & ~bit & allowed;
    }
}

// Work that a job on a worker queued on that worker, fewer jobs than a burst, is that worker's to
// run as soon as its job waits or ends, and idle workers leave it that long (kForeignWorkAge). A
// wake-up for it costs the busy worker a call into the kernel, several microseconds, to bring in
// a worker that nearly always finds nothing, so none is made while an idle worker looks at the
// queue, spinning or watching (see Watch).
void WakeForOwnWork(const Worker* worker, int32_t band, int32_t count) {
    const bool burst = worker->local[band].Size() >= kForeignBurst;
    if (!burst &&
        (g.spinners.load(std::memory_order_seq_cst) > 0 || g.watchers.load(std::memory_order_seq_cst) > 0))
        return;
    WakeIdle(count, kAnyWorker);
}

void PushPinned(Worker* worker, uintptr_t item) {
    {
        std::lock_guard<std::mutex> hold(worker->pinnedMutex);
        *NextLink(item) = 0;
        if (worker->pinnedTail != 0) {
            *NextLink(worker->pinnedTail) = item;
        } else {
            worker->pinnedHead = item;
        }
        worker->pinnedTail = item;
        worker->pinnedCount.fetch_add(1, std::memory_order_relaxed);
    }
    WakeIdle(1, uint64_t{1} << worker->index);
}

// Takes the first item off the worker's own queue, which is not empty; its lock held.
uintptr_t UnlinkPinnedHeadLocked(Worker* worker) {
    const uintptr_t item = worker->pinnedHead;
    worker->pinnedHead = *NextLink(item);
    if (worker->pinnedHead == 0) worker->pinnedTail = 0;
    worker->pinnedCount.fetch_sub(1, std::memory_order_relaxed);
    return item;
}

bool PopPinned(Worker* worker, TakenWork* out) {
    if (worker->pinnedCount.load(std::memory_order_relaxed) == 0) return false;
    uintptr_t item;
    {
        std::lock_guard<std::mutex> hold(worker->pinnedMutex);
        if (worker->pinnedHead == 0) return false;
        item = UnlinkPinnedHeadLocked(worker);
    }
    if (IsFiberItem(item)) {
        *out = TakenWork{FiberWork(FiberOfItem(item)), kAnyWorker, 0};
        return true;
    }
    const Job* job = reinterpret_cast<const Job*>(item);
    *out = TakenWork{job->work, job->mask, job->band};
    return true;
}

Worker* PickWorker(uint64_t allowed) {
    // A job kept to one worker, the usual case, touches no shared cursor.
    if ((allowed & (allowed - 1)) == 0) return &g.workers[__builtin_ctzll(allowed)];
    const int32_t choices = __builtin_popcountll(allowed);
    int32_t skip = static_cast<int32_t>(g.pinnedCursor.fetch_add(1, std::memory_order_relaxed) %
                                        static_cast<uint32_t>(choices));
    uint64_t bits = allowed;
    while (skip-- > 0) bits &= bits - 1;
    return &g.workers[__builtin_ctzll(bits)];
}

// Marks the band of a shared queue (not the resumable one) as used, before its first push: a
// looker that reads the mark in the single order of sequentially consistent operations after it
// finds the push, and one that reads it before marked itself idle early enough to be woken.
void MarkSharedBandUsed(const ReadyQueue<Work>* queue) {
    if (queue < g.bands || queue >= g.bands + kJobQueueCount) return;
    const uint32_t bit = 1u << (queue - g.bands);
    if ((g.usedSharedBands.load(std::memory_order_seq_cst) & bit) == 0)
        g.usedSharedBands.fetch_or(bit, std::memory_order_seq_cst);
}

uint32_t UsedSharedBands() {
    return g.usedSharedBands.load(std::memory_order_seq_cst);
}

// The highest band of `bands`, taken out of it.
int32_t TakeHighestBand(uint32_t* bands) {
    const int32_t band = 31 - __builtin_clz(*bands);
    *bands &= ~(1u << band);
    return band;
}

void PushShared(ReadyQueue<Work>* queue, const Work* items, int32_t count) {
    MarkSharedBandUsed(queue);
    // Each job not yet begun holds a ticket and is in at most one queue, and every queue holds
    // as many as there are tickets, so a push cannot fail.
    const bool pushed = queue->PushAll(items, static_cast<uint32_t>(count)) == static_cast<uint32_t>(count);
    Check(pushed, "pushed", "ready queue full");
}

void PushShared(ReadyQueue<Work>* queue, const Work& item) {
    PushShared(queue, &item, 1);
}

// Queues a waiting job that may go on where the workers its mask allows will find it, and
// wakes one of them.
void RouteFiber(Fiber* fiber) {
    if (const uint64_t restricted = RestrictedWorkers(fiber->mask)) {
        PushPinned(PickWorker(restricted), FiberItem(fiber));
        return;
    }
    PushShared(&g.resumable, FiberWork(fiber));
    WakeIdle(1, kAnyWorker);
}

// Queues a job that any worker may run in its band, and wakes a worker.
void QueueShared(const Work& work, uint8_t band) {
    PushShared(&g.bands[band], work);
    WakeIdle(1, kAnyWorker);
}

// ---- jobs held for threads outside the pool ----

int32_t PushLocal(Worker* worker, int32_t band, const Work* items, int32_t count);

// This thread's held jobs, or null for a thread that shares the last tally.
HeldJobs* OwnHeldJobs() {
    const int32_t index = ThreadTallyIndex();
    return index == kSharedTally ? nullptr : &g.held[index - kSharedTally - 1];
}

uint64_t HeldBit(const HeldJobs* held) {
    return uint64_t{1} << (held - g.held);
}

// Takes every job held while `state` still reads `seen` (0: whatever it reads), oldest first, into
// `out`; returns how many.
int32_t TakeHeld(HeldJobs* held, uint64_t seen, Work* out, uint8_t* band) {
    uint64_t state = held->state.load(std::memory_order_acquire);
    if (state <= 1 || (seen != 0 && state != seen)) return 0;
    if (!held->state.compare_exchange_strong(state, 1, std::memory_order_acquire)) return 0;
    const auto count = static_cast<int32_t>(state & kHeldCountMask);
    const Work* jobs = held->jobs[held->fill];
    std::copy(jobs, jobs + count, out);
    *band = held->band;
    held->state.store(0, std::memory_order_release);
    return count;
}

// An offered run as `offer` carries it: never 0 or 1.
constexpr uint64_t kOfferStanding = uint64_t{1} << 32;

uint64_t OfferWord(int32_t count, uint8_t run, uint8_t band) {
    return kOfferStanding | (uint64_t{band} << 16) | (uint64_t{run} << 8) | static_cast<uint64_t>(count);
}

uint8_t OfferBand(uint64_t offer) {
    return static_cast<uint8_t>(offer >> 16);
}

// Takes the run offered while `offer` still reads `seen` into `out`; returns how many.
int32_t TakeOffer(HeldJobs* held, uint64_t seen, Work* out) {
    if (seen <= 1 || !held->offer.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return 0;
    // Cleared before the offer is free: the thread sets it again only for an offer after this one.
    g.offerBits.fetch_and(~HeldBit(held), std::memory_order_seq_cst);
    const auto count = static_cast<int32_t>(seen & 0xff);
    const Work* jobs = held->jobs[(seen >> 8) & 1];
    std::copy(jobs, jobs + count, out);
    held->offer.store(0, std::memory_order_release);
    return count;
}

// Moves this thread's offered run, if one stands, to the shared queue of its band, and wakes
// workers for it beyond those that look.
void QueueOffered(HeldJobs* held) {
    const uint64_t offer = held->offer.load(std::memory_order_acquire);
    Work jobs[kHeldRun];
    const int32_t count = TakeOffer(held, offer, jobs);
    if (count == 0) return;
    PushShared(&g.bands[OfferBand(offer)], jobs, count);
    WakeIdle(count, kAnyWorker);
}

// A worker that finds none held clears the thread's bit, then looks once more: a hold it missed
// saw the bit still set and left it so.
void ForgetHeld(HeldJobs* held) {
    g.heldBits.fetch_and(~HeldBit(held), std::memory_order_seq_cst);
    if (held->state.load(std::memory_order_seq_cst) > 1)
        g.heldBits.fetch_or(HeldBit(held), std::memory_order_seq_cst);
}

// Moves the run this thread fills, if it holds any, to the shared queue of its band, and wakes
// workers for it beyond those that look.
void QueueFilling(HeldJobs* held) {
    if (held->state.load(std::memory_order_relaxed) <= 1) return;
    Work jobs[kHeldRun];
    uint8_t band = 0;
    const int32_t count = TakeHeld(held, 0, jobs, &band);
    if (count == 0) return;
    PushShared(&g.bands[band], jobs, count);
    WakeIdle(count, kAnyWorker);
}

// Moves all of this thread's held jobs to the shared queues, oldest first.
void QueueHeld(HeldJobs* held) {
    QueueOffered(held);
    QueueFilling(held);
}

// Offers this thread's full run of held jobs, and fills the other run from now on. An offer no
// worker took goes to the shared queue first, so that the thread's jobs reach it oldest first and a
// waiting thread finds its own job at the head; while a worker takes it, the run goes there instead.
void OfferHeld(HeldJobs* held) {
    if (held->offer.load(std::memory_order_acquire) > 1) QueueOffered(held);
    if (held->offer.load(std::memory_order_acquire) != 0) {
        QueueFilling(held);
        return;
    }
    uint64_t state = held->state.load(std::memory_order_acquire);
    if (state <= 1 || !held->state.compare_exchange_strong(state, 1, std::memory_order_acquire)) return;
    const auto count = static_cast<int32_t>(state & kHeldCountMask);
    const uint8_t run = held->fill;
    const uint8_t band = held->band;
    held->fill = run ^ 1;
    held->state.store(0, std::memory_order_release);
    // The run to fill was last read by the worker that took it: ask for all of its lines back at
    // once, rather than one at each kick, whose claim would wait for it.
    PrefetchToWrite(held->jobs[run ^ 1], sizeof(held->jobs[run ^ 1]));
    MarkSharedBandUsed(&g.bands[band]);
    // Pairs with a sleeping worker's last look, as a shared queue's filling does (see WakeIdle).
    held->offer.store(OfferWord(count, run, band), std::memory_order_seq_cst);
    const uint64_t bit = HeldBit(held);
    if ((g.offerBits.load(std::memory_order_seq_cst) & bit) == 0)
        g.offerBits.fetch_or(bit, std::memory_order_seq_cst);
    WakeIdle(1, kAnyWorker);
}

// Holds a job this thread kicked alone. False when it has no place for it, holds jobs of another
// band, or a worker is taking the ones held: the caller then queues it, behind any it held.
// `first` says whether it held none before.
bool HoldJob(const Work& work, uint8_t band, bool* first) {
    HeldJobs* held = OwnHeldJobs();
    if (!held) return false;
    uint64_t state = held->state.load(std::memory_order_acquire);
    uint64_t count = state > 1 ? state & kHeldCountMask : 0;
    if (count == kHeldRun && held->band == band) {
        OfferHeld(held);
        state = held->state.load(std::memory_order_acquire);
        count = 0;
    } else if (count == kHeldRun || (count > 0 && held->band != band)) {
        QueueHeld(held);
        state = held->state.load(std::memory_order_acquire);
        count = 0;
    }
    if (state == 1) return false;
    held->jobs[held->fill][count] = work;
    *first = count == 0;
    if (count == 0) held->band = band;
    const uint64_t next = (++held->kicks << kHeldCountBits) | (count + 1);
    if (!held->state.compare_exchange_strong(state, next, std::memory_order_seq_cst)) return false;
    // Pairs with a sleeping worker's last look, as a shared queue's filling does (see WakeIdle), and
    // with ForgetHeld.
    const uint64_t bit = HeldBit(held);
    if ((g.heldBits.load(std::memory_order_seq_cst) & bit) == 0)
        g.heldBits.fetch_or(bit, std::memory_order_seq_cst);
    return true;
}

// Whether the pool's next look at held jobs is due, and this worker's to make.
bool TakeHeldLook(std::chrono::steady_clock::time_point now) {
    const int64_t ticks = now.time_since_epoch().count();
    int64_t due = g.nextHeldLook.load(std::memory_order_relaxed);
    if (ticks < due) return false;
    const auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kQueueLookEvery);
    return g.nextHeldLook.compare_exchange_strong(due, ticks + every.count(), std::memory_order_relaxed);
}

// Queues all but the oldest of a run taken whole on the worker's own queue, newest last, where
// other workers steal them; what its queue has no room for goes to the shared queue.
void QueueRunRest(Worker* worker, int32_t band, const Work* jobs, int32_t count) {
    if (count <= 1) return;
    Work rest[kHeldRun];
    for (int32_t i = 1; i < count; ++i) rest[count - 1 - i] = jobs[i];
    const int32_t kept = PushLocal(worker, band, rest, count - 1);
    if (kept < count - 1) PushShared(&g.bands[band], rest + kept, count - 1 - kept);
}

// Takes the held jobs of a thread outside the pool: any, or only those whose newest was held
// already, by the same kick, at the pool's last look (see TakeHeldLook).
// The worker runs the oldest and queues the rest on its own queue, newest last.
bool TakeHeldJobs(Worker* worker, bool aged, TakenWork* taken, bool* more) {
    uint64_t bits = g.heldBits.load(aged ? std::memory_order_relaxed : std::memory_order_seq_cst);
    for (; bits != 0; bits &= bits - 1) {
        const int32_t index = __builtin_ctzll(bits);
        HeldJobs* held = &g.held[index];
        const uint64_t state = held->state.load(std::memory_order_relaxed);
        if (state == 0) {
            ForgetHeld(held);
            continue;
        }
        if (aged) {
            const uint64_t seen = g.heldSeen[index].load(std::memory_order_relaxed);
            if (seen != state) g.heldSeen[index].store(state, std::memory_order_relaxed);
            if (state <= 1 || state != seen) continue;
        }
        Work jobs[kHeldRun];
        uint8_t band = 0;
        const int32_t count = TakeHeld(held, aged ? state : 0, jobs, &band);
        if (count == 0) continue;
        *taken = TakenWork{jobs[0], kAnyWorker, band};
        QueueRunRest(worker, band, jobs, count);
        *more = count > 1;
        return true;
    }
    return false;
}

// Takes a run of the band that a thread outside the pool offers: the worker runs the oldest and
// queues the rest on its own queue, newest last, where other workers steal them.
bool TakeOfferedRun(Worker* worker, int32_t band, Work* item, bool* more) {
    for (uint64_t bits = g.offerBits.load(std::memory_order_seq_cst); bits != 0; bits &= bits - 1) {
        HeldJobs* held = &g.held[__builtin_ctzll(bits)];
        const uint64_t offer = held->offer.load(std::memory_order_acquire);
        if (offer <= 1 || OfferBand(offer) != band) continue;
        Work jobs[kHeldRun];
        const int32_t count = TakeOffer(held, offer, jobs);
        if (count == 0) continue;
        *item = jobs[0];
        QueueRunRest(worker, band, jobs, count);
        *more = count > 1;
        return true;
    }
    return false;
}

// Queues the job of a written record where the workers its mask allows will find it.
void RouteJob(Job* job) {
    if (const uint64_t restricted = RestrictedWorkers(job->mask)) {
        PushPinned(PickWorker(restricted), JobItem(job));
        return;
    }
    QueueShared(job->work, job->band);
}

bool KeepOnThisWorker(const Work& work, int32_t band, uint64_t mask);

// Queues taken work again (no fiber was free for it). A job kept to some workers has its record
// written, unless it came from this worker's kept jobs, which have room for it again.
void Requeue(const TakenWork& taken) {
    if (Fiber* fiber = FiberOf(taken.work)) {
        RouteFiber(fiber);
    } else if (KeepOnThisWorker(taken.work, taken.band, taken.mask)) {
        return;
    } else if (RestrictedWorkers(taken.mask) != 0 && taken.work.record) {
        RouteJob(taken.work.record);
    } else {
        QueueShared(taken.work, taken.band);
    }
}

void EnsureStarted();

bool PushLocal(Worker* worker, int32_t band, const Work& item);

// A job whose prerequisites have all been reached. One that any worker may run and that a job
// on a worker readies is queued on that worker, as that job's kick would be: what met the
// prerequisites has just left its data in that worker's cache.
void BecomeReady(Job* job) {
    CountReady(1);
    g.gatedJobs.fetch_sub(1, std::memory_order_relaxed);
    EnsureStarted();
    const Host* host = CurrentHost();
    // Once its work is pushed another worker may run the job and reuse its record, so what
    // the wake needs is read before the push.
    const uint8_t band = job->band;
    const uint64_t mask = job->mask;
    const Work work = job->work;
    if (host && host->worker && RestrictedWorkers(mask) == 0 && PushLocal(host->worker, band, work)) {
        WakeForOwnWork(host->worker, band, 1);
        return;
    }
    if (KeepOnThisWorker(work, band, mask)) return;
    RouteJob(job);
}

// Makes `fiber` the next work of `host`, a worker; one it displaces goes to the shared queue.
void PutNext(Host* host, Fiber* fiber) {
    Fiber* displaced = host->next.exchange(fiber, std::memory_order_acq_rel);
    if (!displaced) return;
    PushShared(&g.resumable, FiberWork(displaced));
    WakeIdle(1, kAnyWorker);
}

// Makes `fiber` the next work of `worker` unless it has some already. The worker may be on its
// way to sleep: it marks itself idle before its last look at `next`, and this reads the mark
// after, so either it finds the fiber or it is woken for it.
bool PlaceNext(Worker* worker, Fiber* fiber) {
    Fiber* none = nullptr;
    if (!worker->host.next.compare_exchange_strong(none, fiber, std::memory_order_seq_cst)) return false;
    const uint64_t bit = uint64_t{1} << worker->index;
    if ((g.idleWorkers.load(std::memory_order_seq_cst) & bit) != 0 &&
        (g.idleWorkers.fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0) {
        WakeWorker(worker);
    }
    return true;
}

// A released waiting job goes back to the worker it waited on when that worker looks for work:
// the job's data is in that worker's cache, and moving it costs more than the wait to come.
bool GiveBackHome(const Host* releaser, Fiber* fiber) {
    Worker* home = fiber->host ? fiber->host->worker : nullptr;
    if (!home || &home->host == releaser || !home->host.looking.load(std::memory_order_relaxed)) return false;
    if (home->index >= g.workerCount.load(std::memory_order_acquire) || RestrictedWorkers(fiber->mask) != 0)
        return false;
    return PlaceNext(home, fiber);
}

// Whether a job ending on `host` keeps the waiting job it releases as its next work.
bool KeepsNext(Host* host, const Fiber* fiber) {
    if (!host || !host->worker || host->next.load(std::memory_order_relaxed) != nullptr) return false;
    return RestrictedWorkers(fiber->mask) == 0;
}

// Readies a released waiting job: at home, as the next work of the worker whose job released
// it, or in the shared queue.
void ReadyFiber(Fiber* fiber, Host* keeper) {
    if (GiveBackHome(CurrentHost(), fiber)) return;
    if (KeepsNext(keeper, fiber)) {
        PutNext(keeper, fiber);
        return;
    }
    RouteFiber(fiber);
}

void WakeReleased(Waiter* released, const Waiter* self, bool* selfReleased, Host* keeper) {
    while (released) {
        // Read first: a woken job may wait again at once and reuse its waiter.
        Waiter* next = released->next;
        JobCounter* counter = released->counter;
        if (released == self) {
            *selfReleased = true;
        } else if (released->kind == WaiterKind::Fiber) {
            ReadyFiber(static_cast<Fiber*>(released->owner), keeper);
        } else {
            Job* job = static_cast<Job*>(released->owner);
            if (job->unmet.fetch_sub(1, std::memory_order_acq_rel) == 1) BecomeReady(job);
            Drop(counter);  // the job's hold on its prerequisite
        }
        released = next;
    }
}

// ---- pools ----

// Said once per pool: a pool that runs dry slows the game, and a hang then has a cause.
void ReportShortage(std::atomic<bool>* reported, const char* what, uint32_t capacity, const char* effect) {
    if (reported->exchange(true, std::memory_order_relaxed)) return;
    Log::Begin(kLogLevel);
    Log::Printf("job system: all %u %s are in use; %s", capacity, what, effect);
}

void SwitchOut(Fiber* fiber, FiberAction action);

// Lets other work run while a pool is empty: a job steps aside, a thread sleeps a moment.
void WaitForRecords() {
    if (Fiber* fiber = CurrentParkableFiber()) {
        SwitchOut(fiber, FiberAction::Yield);
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void TakeJobTicket() {
    while (!g.tickets.Take()) {
        ReportShortage(&g.reportedJobShortage, "job records", g.tickets.Capacity(), "kicks wait for one");
        WaitForRecords();
    }
}

Job* TakeJobRecord() {
    for (;;) {
        if (Job* job = g.jobs.Take()) return job;
        ReportShortage(&g.reportedJobShortage, "job records", g.jobs.Capacity(), "kicks wait for one");
        WaitForRecords();
    }
}

JobCounter* NewCounter(int64_t count, int32_t references) {
    for (;;) {
        if (JobCounter* counter = g.counters.Take()) {
            // Its last holder left no waiter listed: whoever waits holds a reference.
            counter->count.store(count, std::memory_order_relaxed);
            counter->highestWait.store(kNoWaiter, std::memory_order_relaxed);
            const Host* host = CurrentHost();
            counter->kicker = host && host->worker ? 0 : KickerNumber();
            counter->references.store(references, std::memory_order_release);
            return counter;
        }
        ReportShortage(&g.reportedCounterShortage, "counters", g.counters.Capacity(), "callers wait for one");
        WaitForRecords();
    }
}

void FiberMain(FiberTransfer transfer);

TakenWork NoTask() {
    return TakenWork{Work{}, kAnyWorker, 0};
}

bool IsNoTask(const TakenWork& taken) {
    return !taken.work.entry && taken.work.argument == 0;
}

TakenWork FiberTask(Fiber* fiber) {
    return TakenWork{FiberWork(fiber), kAnyWorker, 0};
}

// The waiting job a worker was left to go on with, if any.
TakenWork TakeNext(Host* host) {
    // Idle workers read `next`: an exchange would write its line even when there is nothing to take.
    if (!host->worker || host->next.load(std::memory_order_relaxed) == nullptr) return NoTask();
    Fiber* fiber = host->next.exchange(nullptr, std::memory_order_acq_rel);
    return fiber ? FiberTask(fiber) : NoTask();
}

// A fiber for `taken`, or null when every fiber is busy; `taken` must stay in place until the
// fiber begins it. Fiber records and stacks pair by index; a record is given its context the
// first time it is used.
Fiber* TakeFiber(Host* host, const TakenWork& taken) {
    Fiber* fiber = host->spare;
    host->spare = nullptr;
    if (!fiber) fiber = g.fibers.Take();
    if (!fiber) {
        ReportShortage(&g.reportedFiberShortage, "fibers", g.fibers.Capacity(),
                       "jobs not yet begun wait for one");
        return nullptr;
    }
    if (fiber->context == nullptr) {
        const int32_t index = static_cast<int32_t>(g.fibers.IndexOf(fiber));
        fiber->context = g.stacks.MakeContext(index, &FiberMain);
        g.stacks.DescribeSide(index, &fiber->side);
    }
    fiber->start = &taken.work;
    fiber->mask = taken.mask;
    fiber->localsStale = true;
    return fiber;
}

// ---- running fibers ----

void SwitchOut(Fiber* fiber, FiberAction action) {
    fiber->action = action;
    Host* host = fiber->host;
    FiberTransfer back = SwitchContext(&fiber->side, &host->side, fiber->returnTo, fiber);
    // Resumed, perhaps by another thread: it left its own context and host in place.
    fiber->returnTo = back.fctx;
}

// Runs `job` to its end on `fiber`: the fiber's own job, or one it runs inline. A fiber's own
// job leaves its worker the first waiting job its end releases. With `keepReference` the job's
// hold on its counter is left for the caller to drop together with its own. Every field of
// `job` is read before its entry runs: `job` may be its taker's item, which the host fills with
// its next work once the job waits.
void RunJobOn(Fiber* fiber, const Work& job, bool ownJob, bool keepReference = false) {
    const JobEntry entry = job.entry;
    const uint64_t argument = job.argument;
    JobCounter* counter = job.counter;
    g.tickets.Give();
    if (job.record) g.jobs.Give(job.record);
    entry(argument);
    if (counter) {
        // The host is read only now: the job may have gone on on another worker after a wait.
        ChangeCounter(counter, -1, ownJob ? fiber->host : nullptr);
        if (!keepReference) Drop(counter);
    }
    AddToTally(&JobTally::ended, fiber->host, 1);
}

void EndJob(Fiber* fiber) {
    RunJobOn(fiber, *std::exchange(fiber->start, nullptr), true);
}

// Whether one of the worker's queues holds `jobs` jobs or more, as far as it can tell.
bool QueuesHold(const Worker* worker, int64_t jobs) {
    for (uint32_t bands = worker->ownBands; bands != 0; bands &= bands - 1) {
        if (worker->local[__builtin_ctz(bands)].Size() >= jobs) return true;
    }
    return false;
}

bool PopLocal(Worker* worker, int32_t band, Work* item) {
    const auto bit = static_cast<uint8_t>(1u << band);
    if ((worker->ownBands & bit) == 0) return false;
    const bool popped = worker->local[band].Pop(item);
    if (worker->local[band].Size() == 0) worker->ownBands &= static_cast<uint8_t>(~bit);
    if (worker->stealable.load(std::memory_order_relaxed) && !QueuesHold(worker, kForeignBurst))
        worker->stealable.store(false, std::memory_order_relaxed);
    return popped;
}

// Queues the first of `items` that fit on the worker's own queue of the band; returns how many.
int32_t PushLocal(Worker* worker, int32_t band, const Work* items, int32_t count) {
    const auto bit = static_cast<uint8_t>(1u << band);
    const int64_t bottom = worker->local[band].Bottom();
    const auto pushed = static_cast<int32_t>(worker->local[band].PushAll(items, count));
    if (pushed == 0) return 0;
    // Only while kept jobs wait need pushes be told apart from them: a job queued before them
    // keeps an older stamp from an earlier push, and stamps never wrap.
    if ((worker->keptBands & bit) != 0) {
        for (int32_t i = 0; i < pushed; ++i)
            worker->localStamps[band][(bottom + i) & (WorkDeque<Work>::kCapacity - 1)] = ++worker->pushStamp;
    }
    worker->ownBands |= bit;
    if ((worker->usedBands.load(std::memory_order_relaxed) & bit) == 0)
        worker->usedBands.fetch_or(bit, std::memory_order_relaxed);
    if (!worker->stealable.load(std::memory_order_relaxed) && worker->local[band].Size() >= kForeignBurst)
        worker->stealable.store(true, std::memory_order_relaxed);
    return pushed;
}

bool PushLocal(Worker* worker, int32_t band, const Work& item) {
    return PushLocal(worker, band, &item, 1) == 1;
}

// On the worker's own thread only. False when its kept jobs of the band are full.
bool PushKept(Worker* worker, int32_t band, const Work& item) {
    KeptJobs& kept = worker->kept[band];
    if (kept.count == KeptJobs::kCapacity) return false;
    kept.items[kept.count++] = KeptJob{item, ++worker->pushStamp};
    worker->keptBands |= static_cast<uint8_t>(1u << band);
    return true;
}

// On the worker's own thread only: the newest kept job of the band.
bool PopKept(Worker* worker, int32_t band, Work* item) {
    const auto bit = static_cast<uint8_t>(1u << band);
    if ((worker->keptBands & bit) == 0) return false;  // read from the worker's own line
    KeptJobs& kept = worker->kept[band];
    *item = kept.items[--kept.count].work;
    if (kept.count == 0) worker->keptBands &= static_cast<uint8_t>(~bit);
    return true;
}

// Queues ready work that the calling worker alone may run among that worker's kept jobs; false when
// the work may run elsewhere or they are full.
bool KeepOnThisWorker(const Work& work, int32_t band, uint64_t mask) {
    Host* host = CurrentHost();
    if (!host || !host->worker || RestrictedWorkers(mask) != uint64_t{1} << host->worker->index) return false;
    return PushKept(host->worker, band, work);
}

// Whether the newest kept job of the band came after the newest job of the worker's own queue.
bool KeptIsNewer(const Worker* worker, int32_t band) {
    if ((worker->keptBands & (1u << band)) == 0) return false;
    const KeptJobs& jobs = worker->kept[band];
    const WorkDeque<Work>& local = worker->local[band];
    if (local.Size() <= 0) return true;
    const uint64_t newestLocal =
        worker->localStamps[band][(local.Bottom() - 1) & (WorkDeque<Work>::kCapacity - 1)];
    return jobs.items[jobs.count - 1].stamp > newestLocal;
}

// The newest job of the band among the worker's kept jobs and its own queue; `kept` says which
// it came from. On the worker's own thread only.
bool PopNewest(Worker* worker, int32_t band, Work* item, bool* kept) {
    *kept = KeptIsNewer(worker, band);
    if (*kept) return PopKept(worker, band, item);
    if (PopLocal(worker, band, item)) return true;
    *kept = true;  // a thief took what was newer
    return PopKept(worker, band, item);
}

// Puts a job PopNewest gave back where it came from.
void PushBack(Worker* worker, int32_t band, const Work& item, bool kept) {
    if (kept) {
        PushKept(worker, band, item);
        return;
    }
    PushLocal(worker, band, item);
}

// Stack a job run inline must leave free below it.
constexpr size_t kInlineStackReserve = 128 * 1024;

bool HasStackRoom(const Fiber* fiber) {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<uintptr_t>(fiber->side.stackBottom);
    return here > bottom && here - bottom >= kInlineStackReserve && here - bottom <= fiber->side.stackSize;
}

// Runs a job that `fiber`'s job waits for on the fiber's own stack, with storage of its own:
// the waiting job cannot go on before it anyway, so nothing unrelated sits on top of a wait.
void RunInline(Fiber* fiber, const Work& job) {
    alignas(16) unsigned char locals[kJobLocalBytes];
    unsigned char* const outerLocals = fiber->locals;
    const bool outerStale = fiber->localsStale;
    const size_t outerZeroed = fiber->localsZeroed;
    fiber->locals = locals;
    fiber->localsStale = true;
    RunJobOn(fiber, job, false);
    fiber->locals = outerLocals;
    fiber->localsStale = outerStale;
    fiber->localsZeroed = outerZeroed;
}

// Takes a job of `counter` that is the oldest job of the highest shared band with work, so that
// no job of a higher band waits behind it; false when there is none.
bool TakeOwnSharedJob(const JobCounter* counter, Work* work, uint8_t* band) {
    const auto own = [counter](const Work& item) { return item.entry != nullptr && item.counter == counter; };
    for (uint32_t bands = UsedSharedBands(); bands != 0;) {
        const int32_t b = TakeHighestBand(&bands);
        if (g.bands[b].PopIf(work, own)) {
            *band = static_cast<uint8_t>(b);
            return true;
        }
        if (!g.bands[b].LooksEmpty()) return false;
    }
    return false;
}

// Takes the job next in line among those kept to `worker` when it counts down `counter`.
Job* PopPinnedOf(Worker* worker, const JobCounter* counter) {
    if (worker->pinnedCount.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard<std::mutex> hold(worker->pinnedMutex);
    const uintptr_t item = worker->pinnedHead;
    if (item == 0 || IsFiberItem(item)) return nullptr;
    Job* job = reinterpret_cast<Job*>(item);
    if (job->work.counter != counter) return nullptr;
    UnlinkPinnedHeadLocked(worker);
    return job;
}

// Runs a job inline on the fiber, the job allowed on the workers of `jobMask`. Should the job wait,
// the fiber goes on only where both it and the job below may run. The job is a copy: the run gives
// its record back, and the record may be taken again while the job runs.
void RunInlineWithin(Fiber* fiber, const Work job, uint64_t jobMask) {
    const uint64_t outerMask = fiber->mask;
    fiber->mask = outerMask & jobMask;
    RunInline(fiber, job);
    fiber->mask = outerMask;
}

// Runs, inline, a job counting down `counter` that this fiber's worker has queued and nobody
// has begun; false when its queues hold none on top.
bool RunOwnJob(Fiber* fiber, const JobCounter* counter) {
    Worker* worker = fiber->host->worker;
    if (!worker || !HasStackRoom(fiber)) return false;
    // Only bands it queued to or keeps jobs in can hold one: a wait looks at no other.
    for (uint32_t bands = worker->ownBands | worker->keptBands; bands != 0;) {
        const int32_t band = 31 - __builtin_clz(bands);
        bands &= ~(1u << band);
        Work item;
        bool kept = false;
        if (!PopNewest(worker, band, &item, &kept)) continue;
        if (item.entry && item.counter == counter) {
            RunInlineWithin(fiber, item, kept ? uint64_t{1} << worker->index : kAnyWorker);
            return true;
        }
        PushBack(worker, band, item, kept);  // not one of its own: back where it was
    }
    Job* pinned = PopPinnedOf(worker, counter);
    if (!pinned) return false;
    RunInlineWithin(fiber, pinned->work, pinned->mask);
    return true;
}

bool TakeWork(Worker* worker, TakenWork* taken, bool* more);
void PassOnTheLook(bool more);

// Once a fiber's job has ended nothing is left on its stack, so the next job not yet begun
// that its worker would take runs right here, sparing two switches; a waiting job goes on on
// its own fiber, after this one is back with its worker. False when there is no work.
bool TakeNextJob(Fiber* fiber, TakenWork* taken) {
    Worker* worker = fiber->host->worker;
    bool more = false;
    if (!worker || !TakeWork(worker, taken, &more)) return false;
    PassOnTheLook(more);
    if (Fiber* waiting = FiberOf(taken->work)) {
        fiber->host->handedBack = waiting;
        return false;
    }
    fiber->mask = taken->mask;
    fiber->localsStale = true;
    return true;
}

void FiberMain(FiberTransfer transfer) {
    EnterFreshFiber();
    Host* host = static_cast<Host*>(transfer.data);
    Fiber* fiber = host->current;
    fiber->returnTo = transfer.fctx;
    for (;;) {
        EndJob(fiber);
        // Run where the queue's read left it, word by word: copied on, it would be read back wide
        // just after being written narrow, which the processor cannot forward.
        TakenWork next;
        while (TakeNextJob(fiber, &next)) RunJobOn(fiber, next.work, true);
        SwitchOut(fiber, FiberAction::Finished);
    }
}

// A thread outside the pool gives its spare fiber back as it ends.
struct GuestSpareKeeper {
    ~GuestSpareKeeper() {
        if (Fiber* fiber = std::exchange(t_guestHost.spare, nullptr)) g.fibers.Give(fiber);
    }
};

// A host keeps its last fiber for its next job: taking one from the shared pool and giving it
// back costs two locked instructions on a line every thread uses. A thread outside the pool keeps
// one too, for the job it kicks and runs next.
void GiveBackFiber(Host* host, Fiber* fiber) {
    if (host->spare) {
        g.fibers.Give(fiber);
        return;
    }
    // Reaching the declaration sets the keeper up for the thread's end.
    if (!host->worker) static thread_local GuestSpareKeeper keeper;
    host->spare = fiber;
}

// Runs `fiber` on this host until it ends its job or is set aside; a fiber whose wait is
// already over goes on at once. Sets `next` to the work this host takes next, or none: the job
// the fiber handed its worker to, or a waiting job that its ending released.
void RunOnHost(Host* host, Fiber* fiber, TakenWork* next) {
    // A thread outside the pool may run a fiber from a job it runs on its own stack.
    Fiber* const outer = host->current;
    for (;;) {
        fiber->host = host;
        host->current = fiber;
        Host* previous = t_host;
        t_host = host;
        FiberTransfer back = SwitchContext(&host->side, &fiber->side, fiber->context, host);
        t_host = previous;
        host->current = outer;
        fiber->context = back.fctx;
        switch (fiber->action) {
            case FiberAction::Finished:
                GiveBackFiber(host, fiber);
                if (Fiber* waiting = host->handedBack) {
                    host->handedBack = nullptr;
                    *next = FiberTask(waiting);
                    return;
                }
                *next = TakeNext(host);
                return;
            case FiberAction::Yield:
                RouteFiber(fiber);
                *next = NoTask();
                return;
            case FiberAction::Park:
                // Listed only now that its context is saved: whoever readies it may resume it.
                if (!AddWaiter(&fiber->waitEntry)) {
                    *next = TakeNext(host);
                    return;
                }
                break;
            case FiberAction::ParkAndRun: {
                const Work handoff = fiber->handoff;
                fiber->handoff = Work{};
                if (!AddWaiter(&fiber->waitEntry)) {
                    *next = TakenWork{handoff, kAnyWorker, 0};
                    return;
                }
                QueueShared(handoff, 0);
                break;
            }
        }
    }
}

// ---- workers ----

// A worker that finds a long line in a shared band takes a run of it at once and queues all but
// the oldest on its own queue, where it goes on with them and idle workers steal them: workers
// draining a burst then meet at the shared head a fraction as often. The run is as long as the
// line that calls for it: with runs of 8, workers draining kicks from outside the pool spent about
// a tenth of their time claiming at the head.
constexpr uint32_t kSharedRun = 64;
constexpr uint32_t kSharedRunBacklog = 64;

bool TakeShared(Worker* worker, int32_t band, Work* item, bool* more) {
    Work run[kSharedRun];
    const uint32_t taken = g.bands[band].PopRun(run, kSharedRun, kSharedRunBacklog, more);
    if (taken == 0) return false;
    *item = run[0];
    if (taken == 1) return true;
    // Newest last, so that the worker takes them back oldest first.
    Work rest[kSharedRun];
    for (uint32_t i = 1; i < taken; ++i) rest[taken - 1 - i] = run[i];
    const int32_t kept = PushLocal(worker, band, rest, static_cast<int32_t>(taken - 1));
    if (kept < static_cast<int32_t>(taken - 1))
        PushShared(&g.bands[band], rest + kept, static_cast<int32_t>(taken - 1) - kept);
    *more = true;
    return true;
}

// This worker's own work first, then waiting jobs that may go on, then jobs not yet begun by
// band, highest first: in each band the newest of the jobs it keeps and its own queue, then the
// shared queue. `more` says whether the place the work came from still holds work any other
// worker could take.
bool TakeWork(Worker* worker, TakenWork* taken, bool* more) {
    *more = false;
    // Sequentially consistent, for Sleep's last look (see PlaceNext); a plain load all the same.
    if (worker->host.next.load(std::memory_order_seq_cst) != nullptr) {
        if (Fiber* fiber = worker->host.next.exchange(nullptr, std::memory_order_acq_rel)) {
            *taken = FiberTask(fiber);
            return true;
        }
    }
    if (PopPinned(worker, taken)) return true;
    *taken = NoTask();
    Work* item = &taken->work;
    if (g.resumable.Pop(item, more)) return true;
    for (uint32_t bands = worker->ownBands | worker->keptBands | UsedSharedBands(); bands != 0;) {
        const int32_t band = TakeHighestBand(&bands);
        if (bool kept = false; PopNewest(worker, band, item, &kept)) {
            taken->band = static_cast<uint8_t>(band);
            if (kept) taken->mask = uint64_t{1} << worker->index;
            // Read from its own lines: the stealable hint tells only of bursts.
            *more = QueuesHold(worker, 2);
            return true;
        }
        if (TakeOfferedRun(worker, band, item, more) || TakeShared(worker, band, item, more)) {
            taken->band = static_cast<uint8_t>(band);
            return true;
        }
    }
    return false;
}

// Whether `found` holds for a worker other than `self`, asked of each in turn from the one after
// it, so that workers looking at the same time start at different workers.
template <typename Found>
bool AnyOtherWorker(const Worker* self, Found found) {
    const int32_t count = g.workerCount.load(std::memory_order_acquire);
    for (int32_t step = 1; step < count; ++step) {
        if (found(g.workers[(self->index + step) % count])) return true;
    }
    return false;
}

// Takes the oldest job that another worker's jobs kicked, leaving each of that worker's queues
// its newest `leave`. With `hinted`, queues the worker's hints say hold no more are passed over.
bool Steal(Worker* thief, TakenWork* taken, int64_t leave, bool hinted, bool* more) {
    *more = false;
    *taken = NoTask();
    return AnyOtherWorker(thief, [&](Worker& victim) {
        if (hinted && leave > 0 && !victim.stealable.load(std::memory_order_relaxed)) return false;
        const uint32_t bands = hinted ? victim.usedBands.load(std::memory_order_relaxed) : 0xffu;
        for (int32_t band = kJobQueueCount - 1; band >= 0; --band) {
            if ((bands & (1u << band)) == 0 || !victim.local[band].Steal(&taken->work, leave)) continue;
            taken->band = static_cast<uint8_t>(band);
            *more = victim.local[band].Size() > 1;
            return true;
        }
        return false;
    });
}

bool SharedQueuesLookEmpty();

// A worker that found work with more behind it, there or in the shared queues, wakes a
// sleeper to look for the rest, unless someone already looks.
void PassOnTheLook(bool more) {
    if (g.spinners.load(std::memory_order_seq_cst) > 0) return;
    if (more || !SharedQueuesLookEmpty()) WakeIdle(1, ~uint64_t{0});
}

// Whether `other` has next work that another worker may take over: a worker that looks for work
// takes its next work itself, where that work's data is.
bool HasNextToTakeOver(const Host& other) {
    return other.next.load(std::memory_order_relaxed) != nullptr &&
           !other.looking.load(std::memory_order_relaxed);
}

// Takes the next work of another worker that has not got to it.
bool TakeOverNext(Worker* worker, TakenWork* taken) {
    return AnyOtherWorker(worker, [taken](Worker& other) {
        if (!HasNextToTakeOver(other.host)) return false;
        Fiber* fiber = other.host.next.exchange(nullptr, std::memory_order_acq_rel);
        if (!fiber) return false;
        *taken = FiberTask(fiber);
        return true;
    });
}

// Whether one of another worker's queues holds a job.
bool AnyForeignJobQueued(const Worker* thief) {
    return AnyOtherWorker(thief, [](const Worker& victim) {
        for (uint32_t bands = victim.usedBands.load(std::memory_order_relaxed); bands != 0;
             bands &= bands - 1) {
            if (victim.local[__builtin_ctz(bands)].Size() > 0) return true;
        }
        return false;
    });
}

bool AnyStealableHint(const Worker* thief) {
    return AnyOtherWorker(
        thief, [](const Worker& victim) { return victim.stealable.load(std::memory_order_relaxed); });
}

// Whether another worker that does not look for work has next work waiting.
bool AnyNextToTakeOver(const Worker* worker) {
    return AnyOtherWorker(worker, [](const Worker& other) { return HasNextToTakeOver(other.host); });
}

// How long an idle worker has seen work of other workers that it may take: the watch starts at
// the first look that sees some and ends at the first that sees none, or as the worker takes work
// or sleeps. Work already there at the worker's first look after work came while it was busy, and
// may have waited any time: it is taken at once. A worker that slept found none before it slept, so
// what it finds as it wakes is new and is left to age like work it saw come.
struct ForeignWatch {
    bool watching = false;
    bool sawNone = false;
    std::chrono::steady_clock::time_point since;
};

// One watch for each kind of look an idle worker makes at other workers' work.
struct ForeignWatches {
    ForeignWatch queued;      // queues that hold two jobs or more
    ForeignWatch lastQueued;  // a queue's last job
    ForeignWatch next;        // next work of a worker that does not look for work
};

// The watches of a worker back from Sleep: fresh ones if it ran work there, else ones that saw
// none, as it found none before it slept.
ForeignWatches AfterSleep(bool slept) {
    ForeignWatches watches;
    watches.queued.sawNone = watches.lastQueued.sawNone = watches.next.sawNone = slept;
    return watches;
}

// True once `seen` has held at every look for kForeignWorkAge.
bool WaitedLongEnough(ForeignWatch* watch, bool seen) {
    if (!seen) {
        watch->watching = false;
        watch->sawNone = true;
        return false;
    }
    if (!watch->sawNone) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!watch->watching) {
        watch->watching = true;
        watch->since = now;
        return false;
    }
    return now - watch->since >= kForeignWorkAge;
}

// Steals from another worker's queues, leaving each its newest `leave`: at once from a queue that
// holds a burst (the steal itself tells, reading no line more than a steal does), otherwise once the
// work has waited there.
bool StealWhenWaited(Worker* thief, ForeignWatch* watch, TakenWork* taken, int64_t leave, bool* more) {
    if (Steal(thief, taken, std::max(leave, kForeignBurst - 1), true, more)) {
        watch->watching = false;
        return true;
    }
    const bool seen = leave > 0 ? AnyStealableHint(thief) : AnyForeignJobQueued(thief);
    if (!WaitedLongEnough(watch, seen)) return false;
    watch->watching = false;
    return Steal(thief, taken, leave, true, more);
}

bool TakeOverWhenWaited(Worker* worker, ForeignWatch* watch, TakenWork* taken) {
    if (!WaitedLongEnough(watch, AnyNextToTakeOver(worker))) return false;
    watch->watching = false;
    return TakeOverNext(worker, taken);
}

// The times of an idle worker's next looks at other workers' queues and at their next work.
struct ForeignLooks {
    std::chrono::steady_clock::time_point queues;
    std::chrono::steady_clock::time_point next;
};

ForeignLooks FirstForeignLooks() {
    const auto now = std::chrono::steady_clock::now();
    return ForeignLooks{now + kQueueLookEvery, now + kNextLookEvery};
}

// Whether a look is due by `at`; if so, the next one is set `every` later.
bool LookDue(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point* at,
             std::chrono::microseconds every) {
    if (now < *at) return false;
    *at = now + every;
    return true;
}

// Steals work that has waited in another worker's queue, or takes over next work that has waited,
// when a look at them is due.
bool TakeWaitedForeignWork(Worker* worker, ForeignLooks* looks, ForeignWatches* watches, TakenWork* taken,
                           bool* more) {
    const auto now = std::chrono::steady_clock::now();
    if (LookDue(now, &looks->queues, kQueueLookEvery) &&
        (StealWhenWaited(worker, &watches->lastQueued, taken, 0, more) ||
         (TakeHeldLook(now) && TakeHeldJobs(worker, true, taken, more))))
        return true;
    return LookDue(now, &looks->next, kNextLookEvery) && TakeOverWhenWaited(worker, &watches->next, taken);
}

void BackOff() {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Runs one item of work and whatever it leaves this host to run next, each in `item`'s place:
// a fiber begins its job from there (see Fiber::start).
void RunItem(Host* host, TakenWork* item) {
    while (!IsNoTask(*item)) {
        if (Fiber* waiting = FiberOf(item->work)) {
            RunOnHost(host, waiting, item);
            continue;
        }
        Fiber* fiber = TakeFiber(host, *item);
        if (!fiber) {
            // Every fiber holds a job that has begun; this one waits its turn.
            Requeue(*item);
            BackOff();
            return;
        }
        RunOnHost(host, fiber, item);
    }
}

bool SharedBandsLookEmpty();

bool SharedQueuesLookEmpty() {
    return g.resumable.LooksEmpty() && SharedBandsLookEmpty();
}

// The last look of a worker on its way to sleep: any work it may take, even work of another
// worker's queue that has not waited there.
bool TakeAnyWork(Worker* worker, TakenWork* taken, bool* more) {
    return TakeWork(worker, taken, more) || Steal(worker, taken, 0, false, more) ||
           TakeOverNext(worker, taken) || TakeHeldJobs(worker, false, taken, more);
}

// Whether a worker other than `self` runs work: awake, and not looking for any.
bool AnotherWorkerBusy(const Worker* self) {
    const uint64_t idle = g.idleWorkers.load(std::memory_order_relaxed);
    return AnyOtherWorker(self, [idle](const Worker& other) {
        return (idle & (uint64_t{1} << other.index)) == 0 &&
               !other.host.looking.load(std::memory_order_relaxed);
    });
}

// Takes a job of another worker's queue once it has waited there kForeignWorkAge, watching it
// that long; false when the queues hold none, or its worker took it first.
bool TakeAgedForeignJob(Worker* worker, TakenWork* taken, bool* more) {
    ForeignWatch watch;
    watch.sawNone = true;
    while (!WaitedLongEnough(&watch, AnyForeignJobQueued(worker))) {
        if (!watch.watching) return false;
        CpuPause();
    }
    return Steal(worker, taken, 0, true, more);
}

// How often the watcher wakes: work queued where no wake-up went waits at most about this long
// for a worker whose job holds it without waiting. Seldom enough to cost next to nothing.
constexpr std::chrono::microseconds kWatchEvery{100};

// An idle worker that goes to sleep while another worker runs a job becomes the pool's one
// watcher, unless there is one: it wakes every kWatchEvery and takes work that has waited in
// another worker's queue, for which no wake-up went (WakeForOwnWork). It stops when it is woken,
// when it takes work (returned in `taken`), or once no other worker is busy. False when it did
// not watch, or stopped with nothing to do: the caller then sleeps.
bool Watch(Worker* worker, uint32_t seen, TakenWork* taken, bool* more) {
    if (!AnotherWorkerBusy(worker)) return false;
    int32_t none = 0;
    if (!g.watchers.compare_exchange_strong(none, 1, std::memory_order_seq_cst)) return false;
    bool woken = false;
    while (!g.stopping.load(std::memory_order_acquire)) {
        if (worker->wakeWord.SleepWhileFor(seen, kWatchEvery)) {
            woken = true;
            break;
        }
        if ((TakeHeldLook(std::chrono::steady_clock::now()) && TakeHeldJobs(worker, true, taken, more)) ||
            TakeAgedForeignJob(worker, taken, more) || !AnotherWorkerBusy(worker))
            break;
    }
    // Pairs with the read in WakeForOwnWork: a kick either saw no watcher and woke a worker, or
    // queued its work before this, for the look below (or, once woken, the looks to come) to find.
    g.watchers.store(0, std::memory_order_seq_cst);
    if (woken) return true;
    if (IsNoTask(*taken)) TakeAnyWork(worker, taken, more);
    return !IsNoTask(*taken) || g.stopping.load(std::memory_order_acquire);
}

// Marks the worker idle, looks once more, and sleeps (or watches) until a kick or Stop wakes it.
// False when it found work, which it ran instead.
bool Sleep(Worker* worker) {
    const uint64_t bit = uint64_t{1} << worker->index;
    const uint32_t seen = worker->wakeWord.Value();
    // Pairs with the reads in WakeIdle: a kick either sees this bit or queued its work before
    // it, for the looks below to find.
    g.idleWorkers.fetch_or(bit, std::memory_order_seq_cst);
    TakenWork item = NoTask();
    bool more = false;
    if (TakeAnyWork(worker, &item, &more)) {
        g.idleWorkers.fetch_and(~bit, std::memory_order_relaxed);
        PassOnTheLook(more);
        RunItem(&worker->host, &item);
        return false;
    }
    // A kick that has claimed a place and not yet filled it woke nobody: look again.
    if (!SharedQueuesLookEmpty()) {
        g.idleWorkers.fetch_and(~bit, std::memory_order_relaxed);
        return true;
    }
    ForgetProcessor(worker->index);
    if (!g.stopping.load(std::memory_order_acquire) && !Watch(worker, seen, &item, &more))
        worker->wakeWord.SleepWhile(seen);
    g.idleWorkers.fetch_and(~bit, std::memory_order_relaxed);
    NoteProcessor(worker->index);
    if (IsNoTask(item)) return true;
    PassOnTheLook(more);
    RunItem(&worker->host, &item);
    return false;
}

// Marks the worker as looking for work, or no longer; it joined the spinner count as it began.
void SetSpinning(Worker* worker, bool* spinning, bool on) {
    if (*spinning == on) return;
    *spinning = on;
    worker->host.looking.store(on, std::memory_order_relaxed);
    if (on) return;
    g.spinners.fetch_sub(1, std::memory_order_seq_cst);
}

void WorkerMain(void* argument) {
    Worker* worker = static_cast<Worker*>(argument);
    worker->host.worker = worker;
    DescribeThreadSide(&worker->host.side);
    t_host = &worker->host;
    NoteProcessor(worker->index);
    // Every idle worker looks for work a while before sleeping, so that a kick seldom needs a
    // wake-up: a worker asleep when a burst of nested jobs comes joins it only after one, and with
    // half of them looking a tree of jobs ran about a tenth slower.
    bool spinning = false;
    int32_t idleRounds = 0;
    ForeignLooks looks;
    ForeignWatches watches;
    while (!g.stopping.load(std::memory_order_acquire)) {
        TakenWork item;
        bool more = false;
        if (TakeWork(worker, &item, &more) || StealWhenWaited(worker, &watches.queued, &item, 1, &more)) {
            watches = {};
            SetSpinning(worker, &spinning, false);
            if (worker->comingToLook.load(std::memory_order_relaxed))
                worker->comingToLook.store(false, std::memory_order_relaxed);
            PassOnTheLook(more);
            RunItem(&worker->host, &item);
            continue;
        }
        if (!spinning) {
            g.spinners.fetch_add(1, std::memory_order_seq_cst);
            SetSpinning(worker, &spinning, true);
            worker->comingToLook.store(false, std::memory_order_relaxed);
            idleRounds = 0;
            looks = FirstForeignLooks();
        }
        if (++idleRounds < kIdleSpinRounds) {
            if (TakeWaitedForeignWork(worker, &looks, &watches, &item, &more)) {
                watches = {};
                SetSpinning(worker, &spinning, false);
                PassOnTheLook(more);
                RunItem(&worker->host, &item);
                continue;
            }
            // Give the processor at once to another of the pool's threads that waits for it, and
            // late in the look to whoever does: on a busy machine that may be the very job this
            // worker's work waits on.
            if (idleRounds % kRoundsBetweenGiveWays == 0 &&
                GiveWay(worker->index, NoteProcessor(worker->index)))
                continue;
            if (idleRounds < kIdleSpinRounds / 2) {
                // Looks grow apart: each reads lines a kicker writes, and a crowd of lookers
                // slows the very kick they wait for.
                const int32_t pauses = std::min(1 << (idleRounds / kBackOffRounds), kMaxBackOffPauses);
                for (int32_t i = 0; i < pauses; ++i) CpuPause();
            } else {
                std::this_thread::yield();
            }
            continue;
        }
        SetSpinning(worker, &spinning, false);
        watches = AfterSleep(Sleep(worker));
    }
    SetSpinning(worker, &spinning, false);
    ForgetProcessor(worker->index);
    t_host = nullptr;
}

// ---- waiting ----

// A job on a worker that has run some of the jobs it waits for itself, and whose queues hold no
// more of them, waits in place this long before it is set aside, while no other work is queued
// for its worker: the rest run on other workers, most end sooner than a park and a resume take,
// and a worker that looked for work meanwhile would only take small jobs from workers the wait
// depends on. A wait that ran none of them is for work of another kind and is set aside at once.
constexpr std::chrono::microseconds kWaitInPlaceTime{8};
constexpr int32_t kPausesBetweenInPlaceLooks = 8;

// Whether work waits that `worker` could take: its own, or shared.
bool HasWorkWaiting(const Worker* worker) {
    return QueuesHold(worker, 1) || worker->keptBands != 0 ||
           worker->pinnedCount.load(std::memory_order_relaxed) != 0 ||
           worker->host.next.load(std::memory_order_relaxed) != nullptr || !SharedQueuesLookEmpty();
}

// Waits on the worker for `counter` to reach `value` for up to kWaitInPlaceTime, while no other
// work waits; true once reached.
bool WaitInPlace(const Worker* worker, const JobCounter* counter, int64_t value) {
    const auto start = std::chrono::steady_clock::now();
    for (int32_t round = 1; !Reached(counter, value); ++round) {
        CpuPause();
        if (round % kPausesBetweenInPlaceLooks != 0) continue;
        if (HasWorkWaiting(worker) || std::chrono::steady_clock::now() - start >= kWaitInPlaceTime)
            return false;
    }
    return true;
}

void WaitAsJob(Fiber* fiber, JobCounter* counter, int64_t value) {
    // Only a wait for zero may run the counter's jobs on its own stack: each of them must end
    // before it goes on. A wait for a higher value may go on while one of them still runs, and
    // that one may wait for what this job does next.
    bool ranOwn = false;
    while (value <= 0 && !Reached(counter, value)) {
        if (!RunOwnJob(fiber, counter)) break;
        ranOwn = true;
    }
    if (Reached(counter, value)) return;
    if (ranOwn && fiber->host->worker && WaitInPlace(fiber->host->worker, counter, value)) return;
    Retain(counter);
    fiber->waitEntry = Waiter{nullptr, value, fiber, counter, WaiterKind::Fiber};
    SwitchOut(fiber, FiberAction::Park);
    Drop(counter);
}

bool RunAsGuest(const Work& job, uint8_t band);

// Whether the calling thread, outside the pool, has as much stack left as a fiber would give a job.
bool HasThreadStackRoom(Host* guest) {
    if (!guest->described) {
        DescribeThreadSide(&guest->side);
        guest->described = true;
    }
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<uintptr_t>(guest->side.stackBottom);
    return here > bottom && here - bottom <= guest->side.stackSize && here - bottom >= g.stacks.StackBytes();
}

// Runs a job that the calling thread, outside the pool, waits for on the thread's own stack: no
// fiber is taken and none is switched to. The job starts with zeroed storage of its own, as on a
// fiber; it cannot be set aside there, so its own waits are the thread's, which waits for it anyway.
// The job's hold on its counter is left to the caller.
void RunOnThreadStack(Host* guest, const Work& job) {
    Fiber frame;
    frame.onThreadStack = true;
    frame.host = guest;
    frame.localsStale = true;
    Fiber* const outer = guest->current;
    Host* const previous = t_host;  // nothing switches this stack to another thread
    guest->current = &frame;
    t_host = guest;
    RunJobOn(&frame, job, false, true);
    t_host = previous;
    guest->current = outer;
}

// Runs a job of the counter the calling thread, outside the pool, waits for: on its own stack when
// it has room, adding the job's hold on the counter to `owed`, otherwise on a fiber. False, with the
// job queued, when neither can be had.
bool RunOwnJobAsThread(const Work& job, uint8_t band, int32_t* owed) {
    Host* guest = &t_guestHost;
    if (!job.counter || !HasThreadStackRoom(guest)) return RunAsGuest(job, band);
    RunOnThreadStack(guest, job);
    ++*owed;
    return true;
}

bool SharedBandsLookEmpty() {
    for (uint32_t bands = UsedSharedBands(); bands != 0;) {
        if (!g.bands[TakeHighestBand(&bands)].LooksEmpty()) return false;
    }
    return true;
}

// A thread that waits for zero runs the one job it holds when that job counts the wait's counter
// down and no shared band holds a job that stands before it; jobs it holds otherwise go to the
// shared queue, where a worker takes them at once, as the thread now waits.
void RunOrQueueHeld(HeldJobs* held, const JobCounter* counter, int64_t value, int32_t* owed) {
    const uint64_t state = held->state.load(std::memory_order_relaxed);
    if (state <= 1) {
        QueueOffered(held);
        return;
    }
    if (value <= 0 && (state & kHeldCountMask) == 1 && held->offer.load(std::memory_order_relaxed) == 0 &&
        held->jobs[held->fill][0].counter == counter && SharedBandsLookEmpty()) {
        Work job;
        uint8_t band = 0;
        if (TakeHeld(held, state, &job, &band) == 1) {
            RunOwnJobAsThread(job, band, owed);
            return;
        }
    }
    QueueHeld(held);
}

// A thread outside the pool that waits runs the jobs of its counter that no worker has begun,
// while one is the oldest job of the highest band with work: it would only wait for them, and
// it holds back no job of a higher band. As in WaitAsJob, only a wait that every one of them
// must end for. Adds to `owed` the holds on the counter of the jobs it ran.
void RunOwnJobsAsThread(JobCounter* counter, int64_t value, int32_t* owed) {
    if (HeldJobs* held = OwnHeldJobs()) RunOrQueueHeld(held, counter, value, owed);
    if (counter->kicker != KickerNumber()) return;  // another thread's jobs are not this one's to run
    while (value <= 0 && !Reached(counter, value)) {
        Work work;
        uint8_t band = 0;
        if (!TakeOwnSharedJob(counter, &work, &band) || !RunOwnJobAsThread(work, band, owed)) return;
    }
}

// Once the keeping time is over, between looks at the clock the processor is offered to any
// thread waiting for it: on a busy machine that may be the very worker this thread waits for,
// which would otherwise wait out the whole spin. It is offered at once while a worker last ran on
// it: that one has work, or would take the work this thread waits for. The sleep after the spin
// offers it no more: each offer on a busy machine may cost a time slice.
uint32_t WaitUntilReleased(WaitWord* released) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t slot = ThreadTallyIndex();
    const bool noted = slot != kSharedTally;
    for (int32_t round = 1; released->Value() == 0; ++round) {
        CpuPause();
        if (round % kPausesBetweenClockReads != 0) continue;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kThreadSpinTime) break;
        if (waited >= kThreadKeepTime) {
            std::this_thread::yield();
        } else if (noted) {
            GiveWay(slot, NoteProcessor(slot));
        }
    }
    if (noted) ForgetProcessor(slot);
    if (const uint32_t value = released->Value(); value != 0) return value;
    return released->SleepUntilSet();
}

// The worker that released the thread, or null.
Worker* ReleasingWorker(uint32_t mark) {
    return mark > WaitWord::kFirstSetValue ? &g.workers[mark - WaitWord::kFirstSetValue - 1] : nullptr;
}

// Returns the holds on the counter that jobs run here left to the waiter (see RunOnThreadStack).
int32_t WaitAsThread(JobCounter* counter, int64_t value) {
    int32_t owed = 0;
    RunOwnJobsAsThread(counter, value, &owed);
    if (Reached(counter, value)) return owed;
    WaitWord released;
    Waiter waiter{nullptr, value, &released, counter, WaiterKind::Thread};
    Retain(counter);
    AddWaiter(&waiter);
    t_guestHost.helper = ReleasingWorker(WaitUntilReleased(&released));
    // The waker sets the word under the counter's lock: once this thread holds it, `released` is
    // no longer touched and may go out of scope.
    LockCounter(counter);
    UnlockCounter(counter);
    Drop(counter, 1 + owed);
    return 0;
}

// Returns the holds on the counter left to the caller, who holds one itself: a job that the
// calling thread ran on its own stack dropped none, so that the caller drops them with its own in
// one step.
[[nodiscard]] int32_t WaitUntilReached(JobCounter* counter, int64_t value) {
    if (Reached(counter, value)) return 0;
    if (Fiber* fiber = CurrentParkableFiber()) {
        WaitAsJob(fiber, counter, value);
        return 0;
    }
    return WaitAsThread(counter, value);
}

// ---- start-up ----

int32_t DefaultWorkerCount() {
    return std::clamp(JobSystem::UsableProcessorCount() - 1, 1, kMaxWorkers);
}

// Sizes every pool once, at the first start. Called with the lifecycle mutex held.
bool PreparePools(const JobSystemStartRecord* record) {
    if (g.poolsReady.load(std::memory_order_acquire)) return true;
    const uint32_t jobs =
        std::max(kMinimumJobRecords, record ? static_cast<uint32_t>(std::max(record->jobCapacity, 0)) : 0u);
    const uint32_t counters =
        std::max(kMinimumCounters, record ? static_cast<uint32_t>(std::max(record->counterCapacity, 0)) : 0u);
    const size_t stackBytes = std::max(
        kMinimumFiberStackBytes, record ? static_cast<size_t>(std::max(record->fiberStackSize, 0)) : 0u);
    int error = 0;
    const int32_t fibers = g.stacks.Reserve(kFiberCount, kMinimumFiberCount, stackBytes, &error);
    if (fibers == 0) {
        Log::Begin(kLogLevel);
        Log::Printf("job system: could not reserve %d fiber stacks of %zu bytes: %s", kMinimumFiberCount,
                    stackBytes, std::strerror(error));
        return false;
    }
    if (fibers < kFiberCount) {
        Log::Begin(kLogLevel);
        Log::Printf("job system: %d of %d fiber stacks could not be reserved (%s); running with %d",
                    kFiberCount - fibers, kFiberCount, std::strerror(error), fibers);
    }
    g.tickets.Init(jobs);
    if (!g.jobs.Init(jobs) || !g.counters.Init(counters) || !g.fibers.Init(static_cast<uint32_t>(fibers)) ||
        !g.resumable.Init(static_cast<uint32_t>(fibers))) {
        Log::Begin(kLogLevel);
        Log::Printf("job system: could not reserve its pools of %u jobs and %u counters: %s", jobs, counters,
                    std::strerror(errno));
        return false;
    }
    for (ReadyQueue<Work>& band : g.bands) {
        if (!band.Init(jobs)) return false;
    }
    g.poolsReady.store(true, std::memory_order_release);
    return true;
}

void EnsurePools() {
    if (g.poolsReady.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    PreparePools(nullptr);
}

// Called with the lifecycle mutex held.
int32_t StartWorkers(int32_t wanted, const JobSystemStartRecord* record) {
    if (g.running.load(std::memory_order_acquire)) return g.workerCount.load(std::memory_order_acquire);
    if (!PreparePools(record)) return 0;
    const int32_t count = std::clamp(wanted, 1, kMaxWorkers);
    uint32_t stackBytes = kDefaultWorkerStackBytes;
    if (record && record->stackSize > 0)
        stackBytes = std::max(static_cast<uint32_t>(record->stackSize), kMinimumWorkerStackBytes);
    g.stopping.store(false, std::memory_order_release);
    int32_t started = 0;
    int32_t error = 0;
    for (; started < count; ++started) {
        Worker& worker = g.workers[started];
        worker.index = started;
        if (!std::all_of(std::begin(worker.local), std::end(worker.local),
                         [](WorkDeque<Work>& deque) { return deque.Init(); })) {
            error = ENOMEM;
            break;
        }
        char name[24];
        std::snprintf(name, sizeof(name), "jobs %d", started);
        const ThreadParams params{stackBytes, 0, -1, 0, name};
        if (!CreateThread(&worker.thread, params, &WorkerMain, &worker, &error)) break;
    }
    if (started < count) {
        Log::Begin(kLogLevel);
        if (started == 0) {
            Log::Printf("job system: none of its %d workers could be started: %s", count,
                        std::strerror(error));
        } else {
            Log::Printf("job system: %d of %d workers could not be started (%s); running with %d",
                        count - started, count, std::strerror(error), started);
        }
    }
    if (started == 0) return 0;
    g.workerCount.store(started, std::memory_order_release);
    g.running.store(true, std::memory_order_release);
    return started;
}

void EnsureStarted() {
    if (!g.running.load(std::memory_order_acquire)) JobSystem::Start(0);
}

// The job system could not start at all (logged by the start): a failed check, not a hang.
bool CanRun(const std::source_location& loc) {
    EnsureStarted();
    return Check(g.poolsReady.load(std::memory_order_acquire) && g.running.load(std::memory_order_acquire),
                 "JobSystem::IsRunning()", "the job system could not start", loc);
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

namespace {

// Sets the job's prerequisites waiting; the job is queued once every one is reached.
void Gate(Job* job, int32_t listed) {
    g.gatedJobs.fetch_add(1, std::memory_order_relaxed);
    job->unmet.store(listed + 1, std::memory_order_relaxed);
    for (int32_t p = 0; p < listed; ++p) {
        JobCounter* counter = job->prerequisites[p].counter;
        Retain(counter);
        if (AddWaiter(&job->prerequisites[p])) {
            Drop(counter);
            job->unmet.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    if (job->unmet.fetch_sub(1, std::memory_order_acq_rel) == 1) BecomeReady(job);
}

}  // namespace

namespace {

// Jobs of one kick that are ready at once and may run on any worker, queued together: one
// tally for all, and one claim and publishing store per queue for the lot.
class KickBatch {
public:
    explicit KickBatch(uint8_t band) : band_(band) {}

    // Takes the ticket of the next job; what is gathered is queued first should none be free,
    // so that the wait holds back no job.
    void TakeTicket() {
        if (g.tickets.Take()) return;
        Flush();
        TakeJobTicket();
    }

    void Add(const Work& work) {
        items_[count_++] = work;
        ++queued_;
        if (count_ == kSize) Flush();
    }

    // Queues what is gathered: a job on a worker queues what it kicks on its worker, newest
    // first, where the work's data is. The worker is read only now, after every ticket was
    // had: waiting for one may move the job to another worker.
    void Flush() {
        if (count_ == 0) return;
        Host* host = CurrentHost();
        AddToTally(&JobTally::ready, host, static_cast<uint64_t>(count_));
        Worker* home = host && host->current ? host->worker : nullptr;
        const int32_t local = home ? PushLocal(home, band_, items_, count_) : 0;
        if (local < count_) PushShared(&g.bands[band_], items_ + local, count_ - local);
        if (local < count_ || (home_ && home_ != home)) allHome_ = false;
        home_ = home;
        count_ = 0;
    }

    // Wakes workers for what was queued, once all of it is.
    void Wake() const {
        if (queued_ == 0) return;
        if (allHome_ && home_) {
            WakeForOwnWork(home_, band_, queued_);
            return;
        }
        WakeIdle(queued_, kAnyWorker);
    }

private:
    static constexpr int32_t kSize = 64;

    uint8_t band_;
    int32_t count_ = 0;
    int32_t queued_ = 0;
    Worker* home_ = nullptr;  // the worker whose queue took the last of them, if any
    bool allHome_ = true;     // every one went to that worker's own queue
    Work items_[kSize];
};

// The record of a kicked job that holds its ticket.
Job* KickedJobRecord(const JobDescriptor& descriptor, JobCounter* counter, uint8_t band, uint64_t mask) {
    Job* job = TakeJobRecord();
    job->work = Work{descriptor.entry, descriptor.argument, counter, job};
    job->mask = mask;
    job->band = band;
    return job;
}

// A kicked job that needs a record, with its ticket and its record filled in.
Job* NewKickedJob(const JobDescriptor& descriptor, JobCounter* counter, uint8_t band, uint64_t mask) {
    TakeJobTicket();
    return KickedJobRecord(descriptor, counter, band, mask);
}

// Lists a kicked job's prerequisites on its record and gates it on them.
void GateKicked(Job* job, const JobDescriptor& descriptor) {
    const int32_t prerequisites = std::clamp(descriptor.prerequisiteCount, 0, kMaxJobPrerequisites);
    const bool waitValue = (descriptor.mode & kJobModeWaitValue) != 0;
    int32_t listed = 0;
    for (int32_t p = 0; p < prerequisites; ++p) {
        JobCounter* prerequisite = descriptor.prerequisites[p].counter;
        if (!prerequisite) continue;
        const int64_t value = waitValue ? descriptor.prerequisites[p].value : 0;
        job->prerequisites[listed++] = Waiter{nullptr, value, job, prerequisite, WaiterKind::Prerequisite};
    }
    Gate(job, listed);
}

bool IsGated(const JobDescriptor& descriptor) {
    const int32_t prerequisites = std::clamp(descriptor.prerequisiteCount, 0, kMaxJobPrerequisites);
    return std::any_of(descriptor.prerequisites, descriptor.prerequisites + prerequisites,
                       [](const JobPrerequisite& p) { return p.counter != nullptr; });
}

// Jobs some workers are kept to go one by one to those workers' own queues; those kept to the
// kicking worker alone, to its kept jobs, with no record.
void KickRestricted(const JobDescriptor* descriptors, int32_t count, JobCounter* counter, uint8_t band,
                    uint64_t mask) {
    for (int32_t i = 0; i < count; ++i) {
        const JobDescriptor& descriptor = descriptors[i];
        if (IsGated(descriptor)) {
            GateKicked(NewKickedJob(descriptor, counter, band, mask), descriptor);
            continue;
        }
        TakeJobTicket();
        CountReady(1);
        if (KeepOnThisWorker(Work{descriptor.entry, descriptor.argument, counter, nullptr}, band, mask))
            continue;
        RouteJob(KickedJobRecord(descriptor, counter, band, mask));
    }
}

// Jobs any worker may run: those ready at once are queued in batches, in order, and a gated
// job is set waiting only after the jobs before it are queued.
void KickAnywhere(const JobDescriptor* descriptors, int32_t count, JobCounter* counter, uint8_t band,
                  uint64_t mask) {
    if (CurrentHost() == nullptr) {  // a thread outside the pool, running no job
        if (count == 1 && !IsGated(descriptors[0])) {
            TakeJobTicket();
            CountReady(1);
            const Work work{descriptors[0].entry, descriptors[0].argument, counter, nullptr};
            // Jobs held together are taken together: whoever the first one's wake-up brings in, or
            // a worker looking already, takes the later ones too. A wake-up reads the spinner
            // count, a line every worker writes as it starts and stops looking for work.
            bool first = true;
            if (!HoldJob(work, band, &first)) PushShared(&g.bands[band], work);
            if (first) WakeIdle(1, kAnyWorker);
            return;
        }
        if (HeldJobs* held = OwnHeldJobs()) QueueHeld(held);
    }
    KickBatch batch(band);
    for (int32_t i = 0; i < count; ++i) {
        const JobDescriptor& descriptor = descriptors[i];
        if (!IsGated(descriptor)) {
            batch.TakeTicket();
            batch.Add(Work{descriptor.entry, descriptor.argument, counter, nullptr});
            continue;
        }
        batch.Flush();
        Job* job = NewKickedJob(descriptor, counter, band, mask);
        GateKicked(job, descriptor);
    }
    batch.Flush();
    batch.Wake();
}

}  // namespace

void KickJob(const JobDescriptor* descriptors, int32_t count, JobCounter** counterOut, uint8_t queue,
             uint64_t mask, int32_t, std::source_location loc) {
    if (counterOut) *counterOut = nullptr;
    if (count <= 0) return;
    if (!Check(descriptors != nullptr, "descriptors != nullptr", "job descriptors missing", loc)) return;
    for (int32_t i = 0; i < count; ++i) {
        if (!Check(descriptors[i].entry != nullptr, "entry != nullptr", "job without an entry", loc)) return;
    }
    if (!CanRun(loc)) return;
    JobCounter* counter = counterOut ? NewCounter(count, count + 1) : nullptr;
    const uint8_t band = static_cast<uint8_t>(std::min<int32_t>(queue, kJobQueueCount - 1));
    if (RestrictedWorkers(mask) != 0) {
        KickRestricted(descriptors, count, counter, band, mask);
    } else {
        KickAnywhere(descriptors, count, counter, band, mask);
    }
    if (counterOut) *counterOut = counter;
}

namespace {

// The job of a RunJobAndWait: any worker, the lowest band, its own counter.
Work NewWaitedJob(JobEntry entry, uint64_t argument, JobCounter* counter) {
    TakeJobTicket();
    CountReady(1);
    return Work{entry, argument, counter, nullptr};
}

// A thread outside the pool hands the job it waits for to the worker that last ended one of its
// waits, when that worker looks for work or is on its way to: what the thread's jobs use is in
// that worker's cache.
bool OfferToHelper(Host* guest, const Work& job) {
    Worker* helper = guest->helper;
    if (!helper || helper->index >= g.workerCount.load(std::memory_order_acquire) ||
        (!helper->host.looking.load(std::memory_order_relaxed) &&
         !helper->comingToLook.load(std::memory_order_relaxed)) ||
        helper->host.next.load(std::memory_order_relaxed) != nullptr) {
        return false;
    }
    const TakenWork taken{job, kAnyWorker, 0};
    Fiber* fiber = TakeFiber(guest, taken);
    if (!fiber) return false;
    // The helper begins it later, once `taken` is gone: the fiber keeps its own copy.
    fiber->job = job;
    fiber->start = &fiber->job;
    if (PlaceNext(helper, fiber)) return true;
    GiveBackFiber(guest, fiber);
    return false;
}

// A job waiting for one it has just made. On a worker the job runs inline, or, short of stack,
// the worker goes straight on with it; elsewhere it is queued for the workers.
void RunNextAndWait(Fiber* fiber, const Work& job, JobCounter* counter) {
    if (fiber->host->worker && HasStackRoom(fiber)) {
        RunInline(fiber, job);
        return;
    }
    if (!fiber->host->worker) {
        if (!OfferToHelper(fiber->host, job)) QueueShared(job, 0);
        WaitAsJob(fiber, counter, 0);
        return;
    }
    Retain(counter);
    fiber->handoff = job;
    fiber->waitEntry = Waiter{nullptr, 0, fiber, counter, WaiterKind::Fiber};
    SwitchOut(fiber, FiberAction::ParkAndRun);
    Drop(counter);
}

// A thread outside the pool begins the job it waits for itself, on a fiber: it waits for
// nothing else, and should the job wait, the job goes on on a worker. False, with the job
// queued, when no fiber is free.
bool RunAsGuest(const Work& job, uint8_t band) {
    Host* guest = &t_guestHost;
    const TakenWork taken{job, kAnyWorker, band};
    Fiber* fiber = TakeFiber(guest, taken);
    if (!fiber) {
        QueueShared(job, band);
        return false;
    }
    if (!guest->described) {
        DescribeThreadSide(&guest->side);
        guest->described = true;
    }
    TakenWork next;
    RunOnHost(guest, fiber, &next);
    return true;
}

}  // namespace

void RunJobAndWait(JobEntry entry, uint64_t argument, uint32_t, int32_t, std::source_location loc) {
    if (!Check(entry != nullptr, "entry != nullptr", "job without an entry", loc)) return;
    if (!CanRun(loc)) return;
    JobCounter* counter = NewCounter(1, 2);
    const Work job = NewWaitedJob(entry, argument, counter);
    int32_t owed = 0;
    if (Fiber* fiber = CurrentParkableFiber()) {
        RunNextAndWait(fiber, job, counter);
    } else {
        RunAsGuest(job, 0);
        owed = WaitUntilReached(counter, 0);
    }
    Drop(counter, 1 + owed);
}

void WaitAndReleaseCounter(JobCounter** counter, int32_t, int32_t) {
    if (!counter || !*counter) return;
    const int32_t owed = WaitUntilReached(*counter, 0);
    Drop(*counter, 1 + owed);
    *counter = nullptr;
}

void WaitForCounter(JobCounter** counter, int64_t value, int32_t) {
    if (!counter || !*counter) return;
    if (const int32_t owed = WaitUntilReached(*counter, value); owed > 0) Drop(*counter, owed);
}

JobCounter* CreateCounter(int64_t initial) {
    EnsurePools();
    if (!Check(g.poolsReady.load(std::memory_order_acquire), "poolsReady",
               "the job system could not reserve its counters")) {
        return nullptr;
    }
    return NewCounter(initial, 1);
}

void AddToCounter(JobCounter* counter, int64_t delta) {
    if (counter) ChangeCounter(counter, delta);
}

int64_t GetCounterValue(const JobCounter* counter) {
    return counter ? counter->count.load(std::memory_order_acquire) : 0;
}

void ReleaseCounter(JobCounter* counter) {
    if (counter) Drop(counter);
}

JobLocalSlot RegisterJobLocal(size_t bytes, std::source_location loc) {
    const size_t rounded = (bytes + 15) / 16 * 16;
    const size_t offset = g_jobLocalUsed.fetch_add(rounded, std::memory_order_relaxed);
    if (!Check(offset + rounded <= kJobLocalBytes, "offset + bytes <= kJobLocalBytes",
               "job-local storage is full", loc)) {
        return 0;
    }
    return static_cast<JobLocalSlot>(offset);
}

namespace {

// Zeroes the running job's storage that it has not yet touched: out of line, so that the
// common return saves no registers.
[[gnu::noinline]] void* ZeroJobLocals(Fiber* fiber, JobLocalSlot slot) {
    if (fiber->localsStale) {
        fiber->localsZeroed = 0;
        fiber->localsStale = false;
    }
    const size_t used = std::min(g_jobLocalUsed.load(std::memory_order_relaxed), kJobLocalBytes);
    if (fiber->localsZeroed < used) {
        std::memset(fiber->locals + fiber->localsZeroed, 0, used - fiber->localsZeroed);
        fiber->localsZeroed = used;
    }
    return fiber->locals + slot;
}

}  // namespace

namespace job_local_detail {

Places g_places;

}  // namespace job_local_detail

namespace {

// Notes where the storage and records that the inline path reads sit, once their offsets are known.
[[gnu::noinline, gnu::cold]] void NotePlaces() {
    static_assert(std::is_standard_layout_v<Host> && std::is_standard_layout_v<Fiber>);
    job_local_detail::Places& places = job_local_detail::g_places;
    const auto thread = reinterpret_cast<intptr_t>(ThreadPointer());
    places.threadLocals.store(reinterpret_cast<intptr_t>(t_threadLocals) - thread, std::memory_order_relaxed);
    places.hostFiber.store(offsetof(Host, current), std::memory_order_relaxed);
    places.fiberLocals.store(offsetof(Fiber, locals), std::memory_order_relaxed);
    places.fiberStale.store(offsetof(Fiber, localsStale), std::memory_order_relaxed);
    places.fiberZeroed.store(offsetof(Fiber, localsZeroed), std::memory_order_relaxed);
    places.host.store(reinterpret_cast<intptr_t>(&t_host) - thread, std::memory_order_release);
}

}  // namespace

// Never inlined: its caller may wait and go on on another thread.
[[gnu::noinline]] void* FindJobLocal(JobLocalSlot slot) {
    asm volatile("" ::: "memory");
    if (job_local_detail::g_places.host.load(std::memory_order_relaxed) == 0) [[unlikely]]
        NotePlaces();
    const Host* host = t_host;
    Fiber* fiber = host ? host->current : nullptr;
    if (!fiber) return t_threadLocals + slot;
    // A job comes here as it first reaches storage it has not had zeroed; the inline path gives the rest.
    if (fiber->localsStale || fiber->localsZeroed < g_jobLocalUsed.load(std::memory_order_relaxed))
        [[unlikely]]
        return ZeroJobLocals(fiber, slot);
    return fiber->locals + slot;
}

namespace {

JobSystemStartRecord g_startRecord = {};
bool g_startRecordKept = false;

}  // namespace

namespace JobSystem {

int32_t StartWith(const JobSystemStartRecord& record) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    g_startRecord = record;
    g_startRecordKept = true;
    // Kicked jobs only run on workers unless someone waits for them: never start none.
    return StartWorkers(std::max(record.workerCount, 1), &record);
}

bool LastStartRecord(JobSystemStartRecord* out) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    if (!g_startRecordKept) return false;
    *out = g_startRecord;
    return true;
}

int32_t Start(int32_t workerCap) {
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    int32_t count = DefaultWorkerCount();
    if (workerCap > 0) count = std::min(count, workerCap);
    return StartWorkers(count, nullptr);
}

int32_t Stop() {
    // A worker cannot join itself.
    if (!Check(!IsWorkerThread(), "!IsWorkerThread()", "job system stopped from one of its workers"))
        return 0;
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    if (g.running.load(std::memory_order_acquire)) {
        while (!AllReadyJobsEnded()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        g.stopping.store(true, std::memory_order_release);
        const int32_t count = g.workerCount.load(std::memory_order_acquire);
        for (int32_t i = 0; i < count; ++i) WakeWorker(&g.workers[i]);
        for (int32_t i = 0; i < count; ++i) Thread::Close(&g.workers[i].thread);
        g.workerCount.store(0, std::memory_order_release);
        g.running.store(false, std::memory_order_release);
    }
    return static_cast<int32_t>(g.gatedJobs.load(std::memory_order_acquire));
}

bool IsRunning() {
    return g.running.load(std::memory_order_acquire);
}

int32_t GetWorkerCount() {
    return g.workerCount.load(std::memory_order_acquire);
}

bool IsWorkerThread() {
    Host* host = CurrentHost();
    return host != nullptr && host->worker != nullptr;
}

uint64_t CurrentWorkerMask() {
    const Host* host = CurrentHost();
    return host != nullptr && host->worker != nullptr ? uint64_t{1} << host->worker->index : 0;
}

int32_t UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int32_t>(std::thread::hardware_concurrency()), 1);
}

}  // namespace JobSystem
