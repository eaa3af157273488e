/*
 * Arbitrates a re-entrant reader-writer lock and wraps standard mutexes and an atomic flag behind
 * static calls. The reader-writer counts sit under a short internal mutex with one condition
 * variable, while each caller's shared holds are listed in its own job-local record. Locking
 * searches that record to tell re-entry from a first entry, and unlocking checks against it, so a
 * hold must be released by the job that took it.
 */
#include "engine/sync/sync.h"

#include "engine/core/assert.h"
#include "engine/jobs/job_local.h"

namespace {

// Shared holds of each lock by the running job (or this thread outside jobs). One holds
// few locks at once, so a short list beats a map.
struct SharedHold {
    const RwLock* lock;
    int32_t depth;
};

constexpr int32_t kMaxSharedHolds = 16;

// Entries 0 to count - 1 are in use, one per distinct lock; nesting raises an entry's depth
// instead of adding another.
struct LockHolds {
    int32_t count;
    SharedHold holds[kMaxSharedHolds];
};

// The record's address also names its holder as a lock's writer.
LockHolds& Holds() {
    static const JobLocalSlot slot = RegisterJobLocal(sizeof(LockHolds));
    return *static_cast<LockHolds*>(GetJobLocal(slot));
}

const void* Self() {
    return &Holds();
}

SharedHold* FindHold(LockHolds& holds, const RwLock* lock) {
    for (int32_t i = 0; i < holds.count; ++i) {
        if (holds.holds[i].lock == lock) return &holds.holds[i];
    }
    return nullptr;
}

SharedHold* FindHold(const RwLock* lock) {
    return FindHold(Holds(), lock);
}

void AddHold(const RwLock* lock, std::source_location loc) {
    LockHolds& holds = Holds();
    if (SharedHold* hold = FindHold(holds, lock)) {
        ++hold->depth;
        return;
    }
    if (!Check(holds.count < kMaxSharedHolds, "count < kMaxSharedHolds", "too many locks held shared at once",
               loc)) {
        return;
    }
    holds.holds[holds.count++] = SharedHold{lock, 1};
}

// At depth zero the last entry moves into the freed place: with locks A, B, C, dropping A leaves
// C, B and a count of 2. Pointers from FindHold are therefore stale after a drop.
void DropHold(SharedHold* hold) {
    if (--hold->depth > 0) return;
    LockHolds& holds = Holds();
    *hold = holds.holds[--holds.count];
}

}  // namespace

void RwLock::LockShared(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread already inside (shared or exclusive) never waits: waiting behind a queued
    // writer that waits for this very thread would deadlock.
    bool reentry = writer_ == Self() || FindHold(this) != nullptr;
    if (!reentry) {
        // A first entry also yields to queued writers, so a steady run of readers cannot keep a
        // writer out.
        changed_.wait(lock, [this] { return writer_ == nullptr && waitingWriters_ == 0; });
    }
    ++readers_;
    AddHold(this, loc);
    lastSite_ = loc;
}

void RwLock::UnlockShared(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    SharedHold* hold = FindHold(this);
    if (!Check(hold != nullptr, "hold != nullptr", "shared unlock without a shared hold on this thread", loc))
        return;
    DropHold(hold);
    // Waiting readers do not look at readers_, so only its fall to zero can let a waiter, a
    // writer, in.
    if (--readers_ == 0) changed_.notify_all();
}

void RwLock::LockExclusive(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    const void* self = Self();
    if (writer_ == self) {
        ++writerDepth_;
        lastSite_ = loc;
        return;
    }
    // Taking exclusive while holding shared would wait for this thread's own hold.
    if (!Check(FindHold(this) == nullptr, "FindHold(this) == nullptr",
               "exclusive lock taken by a thread holding it shared", loc)) {
        return;
    }
    // Counted before the wait releases mutex_, so new readers hold back from then on. The count
    // drops and writer_ is set under one hold of mutex_, so no reader slips in between.
    ++waitingWriters_;
    changed_.wait(lock, [this] { return writer_ == nullptr && readers_ == 0; });
    --waitingWriters_;
    writer_ = self;
    writerDepth_ = 1;
    lastSite_ = loc;
}

void RwLock::UnlockExclusive(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Check(writer_ == Self(), "writer_ == this thread",
               "exclusive unlock by a thread that does not hold it", loc)) {
        return;
    }
    if (--writerDepth_ > 0) return;
    writer_ = nullptr;
    // Readers and writers share changed_, so waking just one could pick a reader that must stay
    // behind a queued writer, and the wake-up would be lost.
    changed_.notify_all();
}

bool RwLock::IsHeldExclusiveByThisThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_ == Self();
}

int32_t RwLock::SharedDepthOfThisThread() const {
    // Needs no mutex_, since the record searched is the caller's own.
    const SharedHold* hold = FindHold(this);
    return hold ? hold->depth : 0;
}

bool RwLock::HasWaitingWriter() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitingWriters_ > 0;
}

std::source_location RwLock::LastLockSite() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastSite_;
}

namespace Lock {

void Lock(SharedMutex* mutex, std::source_location loc) {
    mutex->LockShared(loc);
}
void Unlock(SharedMutex* mutex, std::source_location loc) {
    mutex->UnlockShared(loc);
}

}  // namespace Lock

ScopedSharedLock::ScopedSharedLock(SharedMutex* mutex, std::source_location loc) : mutex_(mutex) {
    Lock::Lock(mutex_, loc);
}

ScopedSharedLock::~ScopedSharedLock() {
    Lock::Unlock(mutex_);
}

ScopedExclusiveLock::ScopedExclusiveLock(SharedMutex* mutex, std::source_location loc) : mutex_(mutex) {
    mutex_->LockExclusive(loc);
}

ScopedExclusiveLock::~ScopedExclusiveLock() {
    mutex_->UnlockExclusive();
}

void Mutex::Lock(Mutex* mutex, Mutex*, std::source_location) {
    mutex->mutex_.lock();
}
void Mutex::Unlock(Mutex* mutex) {
    mutex->mutex_.unlock();
}

void SpinLock::Lock(SpinLock* lock, int32_t) {
    // The inner loop only reads, so waiters do not keep writing to the shared flag. Acquire here
    // pairs with the release in Unlock, which makes the previous holder's writes visible.
    while (lock->held_.exchange(true, std::memory_order_acquire)) {
        while (lock->held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
}

bool SpinLock::TryLock(SpinLock* lock) {
    return !lock->held_.exchange(true, std::memory_order_acquire);
}

void SpinLock::Unlock(SpinLock* lock) {
    lock->held_.store(false, std::memory_order_release);
}

void GlobalLock::Lock(GlobalLock* lock, std::source_location) {
    lock->mutex_.lock();
}
void GlobalLock::Unlock(GlobalLock* lock) {
    lock->mutex_.unlock();
}

GlobalLock* GetGlobalRecursiveLock() {
    // Never deleted, so code running during static destruction can still take it.
    static GlobalLock* const lock = new GlobalLock;
    return lock;
}
