#include "engine/jobs/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

struct ThreadState {
    pthread_t thread;
    ThreadEntry entry;
    void* argument;
    bool joined;
    char name[16];  // Linux thread names are at most 15 characters
};

std::atomic<uint64_t> g_nextThreadId{1};

// The thread names itself before its entry runs, so the entry already sees its name.
void* ThreadMain(void* raw) {
    ThreadState* state = static_cast<ThreadState*>(raw);
    if (state->name[0]) pthread_setname_np(pthread_self(), state->name);
    state->entry(state->argument);
    return nullptr;
}

}  // namespace

bool CreateThread(ThreadHandle* out, const ThreadParams& params, ThreadEntry entry, void* argument) {
    if (!out) return false;
    *out = ThreadHandle{nullptr, 0};
    if (!entry) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    if (params.stackSize > 0) {
        pthread_attr_setstacksize(&attributes, std::max<size_t>(params.stackSize, PTHREAD_STACK_MIN));
    }
    ThreadState* state = new ThreadState{{}, entry, argument, false, {}};
    if (params.name) std::strncpy(state->name, params.name, sizeof(state->name) - 1);
    int result = pthread_create(&state->thread, &attributes, &ThreadMain, state);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete state;
        return false;
    }
    *out = ThreadHandle{state, g_nextThreadId.fetch_add(1)};
    return true;
}

namespace Thread {

void Join(ThreadHandle* handle) {
    if (!handle || !handle->impl) return;
    ThreadState* state = static_cast<ThreadState*>(handle->impl);
    if (state->joined) return;
    pthread_join(state->thread, nullptr);
    state->joined = true;
}

void Close(ThreadHandle* handle) {
    if (!handle || !handle->impl) return;
    Join(handle);
    delete static_cast<ThreadState*>(handle->impl);
    *handle = ThreadHandle{nullptr, 0};
}

}  // namespace Thread
