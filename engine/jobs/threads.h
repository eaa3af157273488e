#pragma once

// Engine threads: created with a parameter record, joined and closed through a 16-byte
// handle.

#include <cstdint>

using ThreadEntry = void (*)(void* argument);

struct ThreadParams {
    uint32_t stackSize;  // bytes for the thread's own frames (0: the system's default)
    int32_t priority;
    int32_t affinity;
    uint8_t flag;
    const char* name;
};

struct alignas(16) ThreadHandle {
    void* impl;
    uint64_t id;
};
static_assert(sizeof(ThreadHandle) == 16);

// Starts entry(argument) on a new thread; returns false (and a null handle) on failure, with
// the system's error number in `error` when it is given.
bool CreateThread(ThreadHandle* out, const ThreadParams& params, ThreadEntry entry, void* argument,
                  int32_t* error = nullptr);

// Makes CreateThread refuse with EAGAIN, as a process at its thread limit does, while `limit`
// threads it started are still running; a negative limit lifts it. For tests of start-up
// under a thread limit.
void SetThreadLimitForTests(int32_t limit);

namespace Thread {

// True from a successful create until the thread's entry has returned.
bool IsRunning(const ThreadHandle* handle);
// Waits for the thread to end.
void Join(ThreadHandle* handle);
// Releases the handle and clears it (joining first if it was not joined: a thread is never
// left running without a handle).
void Release(ThreadHandle* handle);
// The same as Release.
void Close(ThreadHandle* handle);

}  // namespace Thread
