/*
 * Runs the registered targeting rules for a character and logs the kinds of the requests made. The
 * request form notes its kind, then goes through the event form with a local result that it drops,
 * so its callers see just the rules' side effects and the count. The evaluator and the count are
 * atomics, while the log is guarded by a mutex.
 */
#include "options/event_target_evaluation.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

constexpr int32_t kEvaluatesNothingMode = 3;

std::atomic<EventTargetEvaluator> g_evaluator{nullptr};
std::atomic<int32_t> g_evaluations{0};

}  // namespace

bool RegisterEventTargetEvaluator(EventTargetEvaluator evaluator) {
    EventTargetEvaluator none = nullptr;
    // The exchange takes place just while the pointer is null, so a second registration fails
    // until UnregisterEventTargetEvaluator runs.
    return g_evaluator.compare_exchange_strong(none, evaluator);
}

void UnregisterEventTargetEvaluator() {
    g_evaluator.store(nullptr);
}

EventTargetEvaluation* EvaluateTargets(EventTargetEvaluation* out, const void* event, WorldEntity* character,
                                       int32_t characterMode) {
    *out = EventTargetEvaluation{};
    if (characterMode == kEvaluatesNothingMode) return out;
    // Loaded once, so an unregistration between the test and the call cannot turn the pointer
    // null.
    const EventTargetEvaluator evaluator = g_evaluator.load();
    if (evaluator == nullptr) return out;
    g_evaluations.fetch_add(1, std::memory_order_relaxed);
    evaluator(out, event, character);
    return out;
}

int32_t EventTargetEvaluationCount() {
    return g_evaluations.load(std::memory_order_relaxed);
}

namespace {

std::mutex g_requestLock;
uint64_t g_requests[kEvaluationRequestLog] = {};
int32_t g_requestCount = 0;

void NoteRequest(uint64_t requestKind) {
    std::lock_guard<std::mutex> guard(g_requestLock);
    // A full log keeps the newest requests.
    if (g_requestCount == kEvaluationRequestLog) {
        std::copy(g_requests + 1, g_requests + kEvaluationRequestLog, g_requests);
        --g_requestCount;
    }
    g_requests[g_requestCount++] = requestKind;
}

}  // namespace

void EvaluateTargets(uint64_t requestKind, WorldEntity* character, int32_t mode, const void* /*settings*/,
                     const void* /*none*/, int32_t /*one*/, const void* event, int32_t /*alsoOne*/) {
    NoteRequest(requestKind);
    EventTargetEvaluation result;
    EvaluateTargets(&result, event, character, mode);
}

int32_t CopyEvaluationRequests(uint64_t* out, int32_t capacity) {
    std::lock_guard<std::mutex> guard(g_requestLock);
    // With 10 requests noted and a capacity of 4, the oldest 4 are copied.
    const int32_t count = std::min(capacity, g_requestCount);
    std::copy(g_requests, g_requests + count, out);
    return count;
}

void ResetEvaluationRequests() {
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_requestCount = 0;
}
