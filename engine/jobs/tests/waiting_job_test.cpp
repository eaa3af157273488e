#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kFirstWorker = 0x1;
constexpr uint64_t kSecondWorker = 0x2;
constexpr uint64_t kAnyWorker = ~0ull;

// Where the job that the child waits for is queued while the parent waits for the child.
enum class Freed { OnTheParentsQueue, KeptToTheParentsWorker, SharedByTheMainThread };

struct Chain {
    Freed freed;
    JobCounter* gate = nullptr;
    std::atomic<int> childStarted{0};
    std::atomic<int> freedRan{0};
    std::atomic<int> childSawIt{0};
};

void FreeJob(uint64_t argument) {
    reinterpret_cast<Chain*>(argument)->freedRan.store(1);
}

void QuickJob(uint64_t) {}

// Holds its worker until the freeing job has run, or gives up after a while so that a failure
// reads as a wrong result rather than a hang.
void HoldJob(uint64_t argument) {
    Chain* chain = reinterpret_cast<Chain*>(argument);
    chain->childStarted.store(1);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (chain->freedRan.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    chain->childSawIt.store(chain->freedRan.load());
}

// Opens the hold job's gate on the second worker, which then queues it there.
void OpenJob(uint64_t argument) {
    AddToCounter(reinterpret_cast<Chain*>(argument)->gate, -1);
}

// Kicks a quick job, which its wait runs itself, and a job held behind a gate that the second
// worker opens, so that it runs there while the wait is still on.
void ParentJob(uint64_t argument) {
    Chain* chain = reinterpret_cast<Chain*>(argument);
    JobDescriptor freeing{};
    PrepareJob(&freeing, &FreeJob, argument);
    if (chain->freed == Freed::OnTheParentsQueue) KickJob(&freeing, 1, nullptr, 0, kAnyWorker);
    if (chain->freed == Freed::KeptToTheParentsWorker) KickJob(&freeing, 1, nullptr, 0, kFirstWorker);
    JobDescriptor children[2] = {};
    AddJobPrerequisite(PrepareJob(&children[0], &HoldJob, argument), chain->gate);
    PrepareJob(&children[1], &QuickJob, 0);
    JobCounter* childrenDone = nullptr;
    KickJob(children, 2, &childrenDone, 0, kAnyWorker);
    JobDescriptor opener{};
    KickJob(PrepareJob(&opener, &OpenJob, argument), 1, nullptr, 0, kSecondWorker);
    WaitAndReleaseCounter(&childrenDone);
}

// The parent's held child runs on the other worker, which it holds until a job that only the
// parent's worker can run has run: the parent's wait, having run its quick child, must leave
// its worker to that job, wherever it is queued, rather than wait on it for the held child.
TEST(WaitingJob, AWaitLeavesItsWorkerToWorkTheJobsItWaitsForNeed) {
    for (Freed freed :
         {Freed::OnTheParentsQueue, Freed::KeptToTheParentsWorker, Freed::SharedByTheMainThread}) {
        JobSystem::Stop();
        ASSERT_EQ(JobSystem::Start(2), 2);
        for (int32_t round = 0; round < 20; ++round) {
            Chain chain{freed};
            chain.gate = CreateCounter(1);
            FinishesWithin(20s, [&] {
                JobDescriptor parent{};
                JobCounter* parentDone = nullptr;
                KickJob(PrepareJob(&parent, &ParentJob, reinterpret_cast<uint64_t>(&chain)), 1, &parentDone,
                        0, kFirstWorker);
                if (freed == Freed::SharedByTheMainThread) {
                    while (chain.childStarted.load() == 0) std::this_thread::yield();
                    JobDescriptor freeing{};
                    KickJob(PrepareJob(&freeing, &FreeJob, reinterpret_cast<uint64_t>(&chain)), 1, nullptr, 0,
                            kAnyWorker);
                }
                WaitAndReleaseCounter(&parentDone);
            });
            ReleaseCounter(chain.gate);
            ASSERT_EQ(chain.childSawIt.load(), 1)
                << "case " << static_cast<int>(freed) << ", round " << round;
        }
    }
    JobSystem::Stop();
}

}  // namespace
