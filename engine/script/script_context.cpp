/*
 * Tracks which script runs on each thread and which script threads are waiting. ScriptContextScope
 * sets a thread-local pointer that the natives read through Get, GetCallerRef and BeginWait. The
 * wait register is shared by all threads under one mutex, because a release may come from another
 * thread than the wait. A waiting call goes Register, BeginWait, SuspendCall, then Release.
 */
#include "engine/script/script_context.h"

#include <mutex>
#include <unordered_map>

#include "engine/script/script_native.h"

ScriptContextHolder g_scriptContextHolder{};

namespace {

thread_local ScriptContext* t_running = nullptr;

constexpr int32_t kCallingLevel = -1;

struct Waiting {
    uint16_t programIndex;
    bool suspended;
};

struct WaitRegister {
    std::mutex mutex;
    std::unordered_map<uint64_t, Waiting> threads;
    int32_t releases = 0;
};

WaitRegister& TheWaits() {
    static WaitRegister waits;
    return waits;
}

}  // namespace

// The holder is not read; the answer depends only on the calling thread.
ScriptContext* ScriptContext::Get(const ScriptContextHolder*) {
    return t_running;
}

uint64_t ScriptContext::GetThreadId(const ScriptContext* context, int32_t level) {
    if (context == nullptr || level != kCallingLevel) return 0;
    return context->threadId;
}

ScriptThread* ScriptContext::GetThread(const ScriptContext* context, int32_t level) {
    if (context == nullptr || level != kCallingLevel) return nullptr;
    return context->thread;
}

ScriptProgram* ScriptContext::GetProgram(const ScriptContext* context, int32_t level) {
    if (context == nullptr || level != kCallingLevel) return nullptr;
    return context->program;
}

// A result of 0 can mean a missing record or a program whose index is 0.
uint16_t ScriptContext::GetProgramIndex(const ScriptProgram* program) {
    if (program == nullptr || program->header == nullptr) return 0;
    return program->header->programIndex;
}

// The output is zeroed first, so it never keeps old contents when no script runs.
ScriptCallerRef* ScriptContext::GetCallerRef(ScriptCallerRef* out) {
    *out = ScriptCallerRef{};
    if (t_running != nullptr) *out = ScriptCallerRef{t_running->threadId, t_running->call};
    return out;
}

void ScriptContext::BeginWait(const ScriptWaitDescriptor* descriptor) {
    if (t_running != nullptr) t_running->wait = descriptor;
}

// Remembers the outer context so that scopes nest; they must end in reverse order on the thread
// that opened them. A null context hides the outer script for the duration.
ScriptContextScope::ScriptContextScope(ScriptContext* context) : previous_(t_running) {
    t_running = context;
}

ScriptContextScope::~ScriptContextScope() {
    t_running = previous_;
}

void ScriptNative::SuspendCall(const uint64_t* values) {
    ScriptContext* context = t_running;
    // Without a begun wait there is nothing to wait for; the machine ignores the call.
    if (context == nullptr || context->wait == nullptr || context->threadId == 0) return;
    context->suspendedValues = values;
    // Holds the outcome at this moment: false when the registration was already released. A later
    // Release does not clear it; IsSuspended gives the current state.
    context->suspended = ScriptWaits::Suspend(context->threadId);
}

namespace ScriptWaits {

void Register(uint64_t threadId, uint16_t programIndex) {
    if (threadId == 0) return;
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    // Registering a thread again replaces its entry and clears the suspended mark.
    waits.threads[threadId] = Waiting{programIndex, false};
}

bool Suspend(uint64_t threadId) {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    const auto it = waits.threads.find(threadId);
    // A missing entry means the release came first or nothing was registered, so the call must not
    // wait: no later Release would be due for it.
    if (it == waits.threads.end()) return false;
    it->second.suspended = true;
    return true;
}

void Release(uint64_t threadId) {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    // Only a release that removes an entry counts: Register(7), Release(7), Release(7) adds 1.
    if (waits.threads.erase(threadId) > 0) waits.releases++;
}

bool IsRegistered(uint64_t threadId) {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    return waits.threads.count(threadId) > 0;
}

bool IsSuspended(uint64_t threadId) {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    const auto it = waits.threads.find(threadId);
    return it != waits.threads.end() && it->second.suspended;
}

int32_t ReleaseCount() {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    return waits.releases;
}

void Reset() {
    WaitRegister& waits = TheWaits();
    std::lock_guard<std::mutex> hold(waits.mutex);
    waits.threads.clear();
    waits.releases = 0;
}

}  // namespace ScriptWaits
