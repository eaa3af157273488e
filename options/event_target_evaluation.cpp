#include "options/event_target_evaluation.h"

#include <atomic>

namespace {

constexpr int32_t kEvaluatesNothingMode = 3;

std::atomic<EventTargetEvaluator> g_evaluator{nullptr};
std::atomic<int32_t> g_evaluations{0};

}  // namespace

bool RegisterEventTargetEvaluator(EventTargetEvaluator evaluator) {
    EventTargetEvaluator none = nullptr;
    return g_evaluator.compare_exchange_strong(none, evaluator);
}

void UnregisterEventTargetEvaluator() {
    g_evaluator.store(nullptr);
}

EventTargetEvaluation* EvaluateTargets(EventTargetEvaluation* out, const void* event, WorldEntity* character,
                                       int32_t characterMode) {
    *out = EventTargetEvaluation{};
    if (characterMode == kEvaluatesNothingMode) return out;
    const EventTargetEvaluator evaluator = g_evaluator.load();
    if (evaluator == nullptr) return out;
    g_evaluations.fetch_add(1, std::memory_order_relaxed);
    evaluator(out, event, character);
    return out;
}

int32_t EventTargetEvaluationCount() {
    return g_evaluations.load(std::memory_order_relaxed);
}
