/*
 * Passes step names to one process-wide hook and offers a recorder that installs itself as that
 * hook and copies the names under a mutex. Hook and list are shared, so recorders must not overlap
 * in time.
 */
#include "app/frame/frame_trace.h"

#include <atomic>

namespace {

std::atomic<FrameStepHook> g_hook{nullptr};
std::mutex g_recordLock;
std::vector<std::string> g_recorded;

}  // namespace

void SetFrameStepHook(FrameStepHook hook) {
    g_hook.store(hook, std::memory_order_release);
}

void TraceFrameStep(const char* step) {
    // Loaded once, so the pointer tested is the pointer called even if another thread clears the
    // hook.
    FrameStepHook hook = g_hook.load(std::memory_order_acquire);
    if (hook != nullptr) hook(step);
}

void TracePlaceholderStep(const char* step) {
    FrameStepHook hook = g_hook.load(std::memory_order_acquire);
    // The joined text lasts only for this call, so a hook must copy what it keeps.
    if (hook != nullptr) hook((std::string(step) + " (placeholder)").c_str());
}

bool FrameStepTraceOn() {
    return g_hook.load(std::memory_order_acquire) != nullptr;
}

ScopedFrameStepRecorder::ScopedFrameStepRecorder() {
    Clear();
    SetFrameStepHook(&ScopedFrameStepRecorder::Record);
}

ScopedFrameStepRecorder::~ScopedFrameStepRecorder() {
    // Sets null rather than bringing back an earlier hook.
    SetFrameStepHook(nullptr);
    Clear();
}

std::vector<std::string> ScopedFrameStepRecorder::Steps() const {
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_recorded;
}

void ScopedFrameStepRecorder::Clear() {
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_recorded.clear();
}

void ScopedFrameStepRecorder::Record(const char* step) {
    std::lock_guard<std::mutex> guard(g_recordLock);
    g_recorded.emplace_back(step);
}
