/*
 * Starts pthreads and keeps one heap record per thread, which the handle points to. CreateThread
 * fills the record and passes it to ThreadMain, which runs the entry and then marks the record
 * finished. Release joins before it deletes the record, since the thread uses it until its end.
 * Creators and the threads themselves share a count of running threads, which the test limit is
 * compared with.
 */
#include "engine/jobs/threads.h"

#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace {

struct ThreadState {
    pthread_t thread;
    ThreadEntry entry;
    void* argument;
    bool joined;
    std::atomic<bool> finished;
    char name[16];  // Linux thread names are at most 15 characters
};

// Ids start at 1, as a null handle has id 0.
std::atomic<uint64_t> g_nextThreadId{1};
std::atomic<int32_t> g_runningThreads{0};
std::atomic<int32_t> g_threadLimit{-1};

// The thread names itself before its entry runs, so the entry already sees its name.
void* ThreadMain(void* raw) {
    ThreadState* state = static_cast<ThreadState*>(raw);
    // Uses pthread_self because pthread_create may not have stored state->thread yet when this
    // runs.
    if (state->name[0]) pthread_setname_np(pthread_self(), state->name);
    state->entry(state->argument);
    // Lowered before `finished` is set, so a caller that sees IsRunning turn false finds this
    // thread no longer counted.
    g_runningThreads.fetch_sub(1);
    state->finished.store(true, std::memory_order_release);
    return nullptr;
}

// The process's static thread-local storage, which the C library carves from each new thread's
// stack: a thread asked for with a small stack would otherwise have little or none of it left.
size_t StaticThreadLocalBytes() {
    static const size_t bytes = [] {
        size_t total = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& header = info->dlpi_phdr[i];
                    // The alignment is added to leave room for padding: a segment of 100 bytes
                    // aligned to 64 counts as 164.
                    if (header.p_type == PT_TLS)
                        *static_cast<size_t*>(data) += header.p_memsz + header.p_align;
                }
                return 0;
            },
            &total);
        return total;
    }();
    return bytes;
}

}  // namespace

bool CreateThread(ThreadHandle* out, const ThreadParams& params, ThreadEntry entry, void* argument,
                  int32_t* error) {
    // Serves the two argument checks below; later failures overwrite it, and success sets it to 0.
    if (error) *error = EINVAL;
    if (!out) return false;
    *out = ThreadHandle{nullptr, 0};
    if (!entry) return false;
    const int32_t limit = g_threadLimit.load();
    if (limit >= 0 && g_runningThreads.load() >= limit) {
        if (error) *error = EAGAIN;
        return false;
    }
    pthread_attr_t attributes;
    if (int result = pthread_attr_init(&attributes); result != 0) {
        if (error) *error = result;
        return false;
    }
    if (params.stackSize > 0) {
        const size_t bytes = params.stackSize + StaticThreadLocalBytes();
        // pthread_attr_setstacksize refuses a size below PTHREAD_STACK_MIN, so smaller sums are
        // raised to it.
        pthread_attr_setstacksize(&attributes, std::max<size_t>(bytes, PTHREAD_STACK_MIN));
    }
    ThreadState* state = new (std::nothrow) ThreadState{{}, entry, argument, false, {false}, {}};
    if (!state) {
        pthread_attr_destroy(&attributes);
        if (error) *error = ENOMEM;
        return false;
    }
    // The record starts zeroed, so copying at most 15 characters leaves a terminator.
    if (params.name) std::strncpy(state->name, params.name, sizeof(state->name) - 1);
    // Counted before the start, as a short thread may end and subtract itself before
    // pthread_create returns.
    g_runningThreads.fetch_add(1);
    int result = pthread_create(&state->thread, &attributes, &ThreadMain, state);
    pthread_attr_destroy(&attributes);
    if (error) *error = result;
    if (result != 0) {
        g_runningThreads.fetch_sub(1);
        delete state;
        return false;
    }
    *out = ThreadHandle{state, g_nextThreadId.fetch_add(1)};
    return true;
}

void SetThreadLimitForTests(int32_t limit) {
    g_threadLimit.store(limit);
}

namespace Thread {

void Join(ThreadHandle* handle) {
    if (!handle || !handle->impl) return;
    ThreadState* state = static_cast<ThreadState*>(handle->impl);
    // Joining a pthread twice is undefined, and Release calls this again after an explicit Join.
    if (state->joined) return;
    pthread_join(state->thread, nullptr);
    state->joined = true;
}

bool IsRunning(const ThreadHandle* handle) {
    if (!handle || !handle->impl) return false;
    return !static_cast<const ThreadState*>(handle->impl)->finished.load(std::memory_order_acquire);
}

void Release(ThreadHandle* handle) {
    if (!handle || !handle->impl) return;
    Join(handle);
    delete static_cast<ThreadState*>(handle->impl);
    *handle = ThreadHandle{nullptr, 0};
}

void Close(ThreadHandle* handle) {
    Release(handle);
}

}  // namespace Thread
