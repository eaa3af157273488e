#pragma once

// Engine locks. Calls that take a source position record the call site.
// Re-entry rules the game relies on:
//  - SharedMutex (the world lock): a thread holding it shared may take it shared again
//    even while a writer waits; its exclusive holder may re-enter in either mode.
//  - RwLock: shared holds nest the same way.
//  - GlobalLock is recursive.
// An RwLock (and so the world lock) is held by the running job, or by the thread outside
// jobs: a job may wait while holding it and go on on another worker, and other jobs run on its
// worker meanwhile, so "this thread" below means the calling job. Mutex, SpinLock and
// GlobalLock belong to threads: never hold one across a job wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <source_location>
#include <thread>

class RwLock {
public:
    void LockShared(std::source_location loc = std::source_location::current());
    void UnlockShared(std::source_location loc = std::source_location::current());
    void LockExclusive(std::source_location loc = std::source_location::current());
    void UnlockExclusive(std::source_location loc = std::source_location::current());

    bool IsHeldExclusiveByThisThread() const;
    // Shared holds of this lock by the calling thread (nesting included).
    int32_t SharedDepthOfThisThread() const;
    // True while a thread waits to take the lock exclusive, for diagnostics and tests.
    bool HasWaitingWriter() const;
    // Last call site that took the lock, for diagnostics.
    std::source_location LastLockSite() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int32_t readers_ = 0;
    int32_t waitingWriters_ = 0;
    const void* writer_ = nullptr;  // the holding job or thread, as its lock-hold record
    int32_t writerDepth_ = 0;
    std::source_location lastSite_{};
};

// The world lock's kind; shared through Lock::Lock/Unlock, exclusive through its own calls.
class SharedMutex : public RwLock {
public:
    void LockExclusive(std::source_location loc = std::source_location::current()) {
        RwLock::LockExclusive(loc);
    }
    void UnlockExclusive(std::source_location loc = std::source_location::current()) {
        RwLock::UnlockExclusive(loc);
    }
};

namespace Lock {
void Lock(SharedMutex* mutex, std::source_location loc = std::source_location::current());
void Unlock(SharedMutex* mutex, std::source_location loc = std::source_location::current());
}  // namespace Lock

// Holds a SharedMutex shared for a scope.
class ScopedSharedLock {
public:
    explicit ScopedSharedLock(SharedMutex* mutex, std::source_location loc = std::source_location::current());
    ~ScopedSharedLock();
    ScopedSharedLock(const ScopedSharedLock&) = delete;
    ScopedSharedLock& operator=(const ScopedSharedLock&) = delete;

private:
    SharedMutex* mutex_;
};

// Holds a SharedMutex exclusive for a scope.
class ScopedExclusiveLock {
public:
    explicit ScopedExclusiveLock(SharedMutex* mutex,
                                 std::source_location loc = std::source_location::current());
    ~ScopedExclusiveLock();
    ScopedExclusiveLock(const ScopedExclusiveLock&) = delete;
    ScopedExclusiveLock& operator=(const ScopedExclusiveLock&) = delete;

private:
    SharedMutex* mutex_;
};

// Holds a reader-writer lock shared, or exclusive, for a scope: released on every way out, a
// failed check that throws included.
class RwSharedHold {
public:
    explicit RwSharedHold(RwLock* lock, std::source_location loc = std::source_location::current())
        : lock_(lock), loc_(loc) {
        lock_->LockShared(loc_);
    }
    ~RwSharedHold() { lock_->UnlockShared(loc_); }
    RwSharedHold(const RwSharedHold&) = delete;
    RwSharedHold& operator=(const RwSharedHold&) = delete;

private:
    RwLock* lock_;
    std::source_location loc_;
};

class RwExclusiveHold {
public:
    explicit RwExclusiveHold(RwLock* lock, std::source_location loc = std::source_location::current())
        : lock_(lock), loc_(loc) {
        lock_->LockExclusive(loc_);
    }
    ~RwExclusiveHold() { lock_->UnlockExclusive(loc_); }
    RwExclusiveHold(const RwExclusiveHold&) = delete;
    RwExclusiveHold& operator=(const RwExclusiveHold&) = delete;

private:
    RwLock* lock_;
    std::source_location loc_;
};

class Mutex {
public:
    // `self` is the mutex again, as callers pass it twice.
    static void Lock(Mutex* mutex, Mutex* self, std::source_location loc = std::source_location::current());
    static void Unlock(Mutex* mutex);

    void Lock(std::source_location loc = std::source_location::current()) { Lock(this, this, loc); }
    void Unlock() { Unlock(this); }

private:
    std::mutex mutex_;
};

// The timed mutex kind: no caller waits on it with a time limit, so it is the plain mutex.
using TimedMutex = Mutex;

class SpinLock {
public:
    static void Lock(SpinLock* lock, int32_t zero = 0);
    // Takes the lock only when it is free now; false, without waiting, when it is held.
    static bool TryLock(SpinLock* lock);
    static void Unlock(SpinLock* lock);

private:
    std::atomic<bool> held_{false};
};

// Holds a SpinLock for a scope: released on every way out, a failed check that throws included.
class SpinHold {
public:
    explicit SpinHold(SpinLock* lock) : lock_(lock) { SpinLock::Lock(lock_); }
    ~SpinHold() { SpinLock::Unlock(lock_); }
    SpinHold(const SpinHold&) = delete;
    SpinHold& operator=(const SpinHold&) = delete;

private:
    SpinLock* lock_;
};

class GlobalLock {
public:
    static void Lock(GlobalLock* lock, std::source_location loc = std::source_location::current());
    static void Unlock(GlobalLock* lock);

private:
    std::recursive_mutex mutex_;
};

// The engine's global recursive lock (taken after the world lock, never before it).
GlobalLock* GetGlobalRecursiveLock();
