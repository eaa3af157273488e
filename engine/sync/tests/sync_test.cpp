/*
 * Checks the locks' re-entry, queueing and exclusion rules with real threads. Blocking is shown by
 * waiting a short settle time and then reading an atomic that the blocked thread would have set.
 * Bodies that could deadlock run under FinishesWithin with a time limit, and helper threads are
 * joined once the locks they wait for have been released.
 */
#include "engine/sync/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a thread that should stay blocked to have got in if it could.
constexpr auto kSettle = 50ms;

// A true answer means the writer is queued: LockExclusive raises the count and starts to wait
// under one hold of the lock's mutex, which HasWaitingWriter also takes. The deadline turns a
// writer that never arrives into a failure instead of an endless loop.
void AwaitWriter(const RwLock& lock) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!lock.HasWaitingWriter() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(lock.HasWaitingWriter());
}

TEST(SharedMutexTest, SharedHolderReentersWhileAWriterWaits) {
    SharedMutex world;
    std::atomic<int> writerIn{0};
    // Declared outside the body so that it can be joined after the last shared hold is gone.
    std::thread writer;
    FinishesWithin(10s, [&] {
        Lock::Lock(&world);
        writer = std::thread([&] {
            world.LockExclusive();
            writerIn = 1;
            world.UnlockExclusive();
        });
        AwaitWriter(world);
        Lock::Lock(&world);  // must not queue behind the waiting writer
        EXPECT_EQ(world.SharedDepthOfThisThread(), 2);
        Lock::Unlock(&world);
        // One of the two shared holds is left, so readers_ is 1 and the writer must still be
        // waiting.
        std::this_thread::sleep_for(kSettle);
        EXPECT_EQ(writerIn.load(), 0) << "writer got in while a shared hold remained";
        Lock::Unlock(&world);
    });
    writer.join();
    EXPECT_EQ(writerIn.load(), 1);
    EXPECT_EQ(world.SharedDepthOfThisThread(), 0);
}

TEST(SharedMutexTest, NewReadersQueueBehindAWaitingWriter) {
    SharedMutex world;
    // Each thread takes the next number while inside the lock, so the numbers give the order of
    // entry: 0 for the writer, 1 for the reader.
    std::atomic<int> order{0};
    std::atomic<int> writerAt{-1};
    std::atomic<int> readerAt{-1};
    Lock::Lock(&world);
    std::thread writer([&] {
        world.LockExclusive();
        writerAt = order++;
        world.UnlockExclusive();
    });
    AwaitWriter(world);
    std::thread reader([&] {
        ScopedSharedLock hold(&world);
        readerAt = order++;
    });
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(readerAt.load(), -1) << "a new reader overtook the waiting writer";
    // Lets the writer go first; the reader gets in only once no writer is waiting or holding.
    Lock::Unlock(&world);
    writer.join();
    reader.join();
    EXPECT_EQ(writerAt.load(), 0);
    EXPECT_EQ(readerAt.load(), 1);
}

TEST(SharedMutexTest, ExclusiveHolderReentersInEitherMode) {
    SharedMutex world;
    std::atomic<int> otherIn{0};
    std::thread other;
    FinishesWithin(10s, [&] {
        ScopedExclusiveLock outer(&world);
        {
            ScopedExclusiveLock inner(&world);
            ScopedSharedLock walk(&world);
            EXPECT_TRUE(world.IsHeldExclusiveByThisThread());
            EXPECT_EQ(world.SharedDepthOfThisThread(), 1);
        }
        EXPECT_TRUE(world.IsHeldExclusiveByThisThread());
        other = std::thread([&] {
            ScopedSharedLock hold(&world);
            otherIn = 1;
        });
        std::this_thread::sleep_for(kSettle);
        EXPECT_EQ(otherIn.load(), 0) << "another thread entered while the lock was exclusive";
    });
    other.join();
    EXPECT_EQ(otherIn.load(), 1);
}

TEST(SharedMutexTest, RecordsTheLastCallSite) {
    RwLock lock;
    std::source_location here = std::source_location::current();
    lock.LockShared(here);
    EXPECT_EQ(lock.LastLockSite().line(), here.line());
    lock.UnlockShared();
}

// Each failed check throws before the lock's state changes, and unwinding releases the internal
// mutex. The same lock therefore goes on working through the later calls.
TEST(SharedMutexTest, MisuseIsAFailedCheckNotADeadlock) {
    ScopedAssertThrow asserts;
    RwLock lock;
    FinishesWithin(10s, [&] {
        EXPECT_THROW(lock.UnlockShared(), AssertionFailure);
        EXPECT_THROW(lock.UnlockExclusive(), AssertionFailure);
        lock.LockShared();
        EXPECT_THROW(lock.LockExclusive(), AssertionFailure);  // an upgrade would wait on itself
        lock.UnlockShared();
        // Succeeds only if the refused upgrade left no writer behind and the shared hold was fully
        // dropped.
        lock.LockExclusive();
        lock.UnlockExclusive();
    });
}

TEST(SharedMutexTest, WritersExcludeEveryoneUnderContention) {
    RwLock lock;
    // Plain integers on purpose: only the lock guards them. Writers raise both in one hold, so a
    // reader that sees them differ has overlapped a writer.
    int64_t a = 0;
    int64_t b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Threads 0, 2 and 4 write and 1, 3 and 5 read, which makes the final count 3 *
                // 2000 = 6000.
                if (t % 2 == 0) {
                    lock.LockExclusive();
                    ++a;
                    ++b;
                    lock.UnlockExclusive();
                } else {
                    lock.LockShared();
                    // The nested hold is often taken while a writer is queued, so re-entry is
                    // tested under load too.
                    lock.LockShared();
                    if (a != b) torn = true;
                    lock.UnlockShared();
                    lock.UnlockShared();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(a, 3 * 2000);
}

// Each plain lock kind must make an unguarded read-modify-write safe.
template <typename LockFn, typename UnlockFn>
int64_t HammerCounter(LockFn lockFn, UnlockFn unlockFn) {
    // Left non-atomic so that a lock failing to exclude can lose increments; 8 threads times 5000
    // rounds must give exactly 40000.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lockFn();
                ++counter;
                unlockFn();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return counter;
}

TEST(PlainLocksTest, MutexSpinAndGlobalLocksExclude) {
    Mutex mutex;
    EXPECT_EQ(HammerCounter([&] { Mutex::Lock(&mutex, &mutex); }, [&] { Mutex::Unlock(&mutex); }), 40000);
    SpinLock spin;
    EXPECT_EQ(HammerCounter([&] { SpinLock::Lock(&spin, 0); }, [&] { SpinLock::Unlock(&spin); }), 40000);
    GlobalLock global;
    EXPECT_EQ(HammerCounter([&] { GlobalLock::Lock(&global); }, [&] { GlobalLock::Unlock(&global); }), 40000);
}

TEST(PlainLocksTest, SpinHoldHoldsUntilItsScopeEndsByAnyWay) {
    SpinLock spin;
    {
        SpinHold hold(&spin);
        // TryLock is used because SpinLock is not re-entrant: Lock on this thread would spin
        // forever.
        EXPECT_FALSE(SpinLock::TryLock(&spin));
    }
    ASSERT_TRUE(SpinLock::TryLock(&spin));
    SpinLock::Unlock(&spin);
    // The exception leaves the scope while the lock is held, so the TryLock after it succeeds only
    // if SpinHold's destructor ran.
    EXPECT_THROW(
        {
            SpinHold hold(&spin);
            throw std::runtime_error("check failed");
        },
        std::runtime_error);
    EXPECT_TRUE(SpinLock::TryLock(&spin));
}

TEST(PlainLocksTest, GlobalLockIsRecursive) {
    GlobalLock global;
    FinishesWithin(5s, [&] {
        GlobalLock::Lock(&global);
        GlobalLock::Lock(&global);
        GlobalLock::Unlock(&global);
        GlobalLock::Unlock(&global);
    });
    // Another thread can get in only if the two unlocks balanced the two locks, as the mutex stays
    // owned until its count is back to zero.
    std::atomic<int> otherIn{0};
    std::thread other([&] {
        GlobalLock::Lock(&global);
        otherIn = 1;
        GlobalLock::Unlock(&global);
    });
    other.join();
    EXPECT_EQ(otherIn.load(), 1);
}

}  // namespace
