#include "engine/sync/sync.h"

#include <vector>

#include "engine/core/assert.h"

namespace {

// Shared holds of each lock by this thread. A thread holds few locks at once, so a
// short list beats a map.
struct SharedHold {
    const RwLock* lock;
    int32_t depth;
};

thread_local std::vector<SharedHold> t_sharedHolds;

SharedHold* FindHold(const RwLock* lock) {
    for (SharedHold& hold : t_sharedHolds) {
        if (hold.lock == lock) return &hold;
    }
    return nullptr;
}

void AddHold(const RwLock* lock) {
    if (SharedHold* hold = FindHold(lock)) {
        ++hold->depth;
        return;
    }
    t_sharedHolds.push_back(SharedHold{lock, 1});
}

void DropHold(SharedHold* hold) {
    if (--hold->depth > 0) return;
    *hold = t_sharedHolds.back();
    t_sharedHolds.pop_back();
}

}  // namespace

void RwLock::LockShared(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread already inside (shared or exclusive) never waits: waiting behind a queued
    // writer that waits for this very thread would deadlock.
    bool reentry = writer_ == std::this_thread::get_id() || FindHold(this) != nullptr;
    if (!reentry) {
        changed_.wait(lock, [this] { return writer_ == std::thread::id{} && waitingWriters_ == 0; });
    }
    ++readers_;
    AddHold(this);
    lastSite_ = loc;
}

void RwLock::UnlockShared(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    SharedHold* hold = FindHold(this);
    if (!Check(hold != nullptr, "hold != nullptr", "shared unlock without a shared hold on this thread", loc))
        return;
    DropHold(hold);
    if (--readers_ == 0) changed_.notify_all();
}

void RwLock::LockExclusive(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::thread::id self = std::this_thread::get_id();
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
    ++waitingWriters_;
    changed_.wait(lock, [this] { return writer_ == std::thread::id{} && readers_ == 0; });
    --waitingWriters_;
    writer_ = self;
    writerDepth_ = 1;
    lastSite_ = loc;
}

void RwLock::UnlockExclusive(std::source_location loc) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Check(writer_ == std::this_thread::get_id(), "writer_ == this thread",
               "exclusive unlock by a thread that does not hold it", loc)) {
        return;
    }
    if (--writerDepth_ > 0) return;
    writer_ = std::thread::id{};
    changed_.notify_all();
}

bool RwLock::IsHeldExclusiveByThisThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writer_ == std::this_thread::get_id();
}

int32_t RwLock::SharedDepthOfThisThread() const {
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
    while (lock->held_.exchange(true, std::memory_order_acquire)) {
        while (lock->held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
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
