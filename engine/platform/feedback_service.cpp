/*
 * Records feedback requests in a growing list behind one mutex, where the newest request for a
 * type and entity counts as the active one. The enabled flag is only stored and answered; posting
 * does not consult it.
 */
#include "engine/platform/feedback_service.h"

#include <mutex>
#include <vector>

namespace {

// Requests come from knowledge updates that may run in parallel jobs.
struct State {
    std::mutex mutex;
    bool enabled = false;
    std::vector<FeedbackRequest> posted;
};

// Allocated once and never freed, so calls made while the program's statics are being destroyed
// still find it.
State& S() {
    static State* state = new State();
    return *state;
}

using Guard = std::lock_guard<std::mutex>;

}  // namespace

namespace FeedbackService {

bool IsEnabled() {
    Guard guard(S().mutex);
    return S().enabled;
}

void SetEnabled(bool enabled) {
    Guard guard(S().mutex);
    S().enabled = enabled;
}

float ActiveValue(uint64_t type, const WorldEntity* entity) {
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    Guard guard(S().mutex);
    // Walks from newest to oldest: after posts of 0.2 and then 0.7 for the same type and entity,
    // the answer is 0.7.
    for (auto it = S().posted.rbegin(); it != S().posted.rend(); ++it)
        if (it->type == type && it->entity == handle) return it->value;
    return 0.0f;
}

void Post(const FeedbackRequest& request) {
    Guard guard(S().mutex);
    S().posted.push_back(request);
}

size_t PostedCount() {
    Guard guard(S().mutex);
    return S().posted.size();
}

FeedbackRequest PostedAt(size_t index) {
    Guard guard(S().mutex);
    // An index past the end gives a value-initialised request.
    return index < S().posted.size() ? S().posted[index] : FeedbackRequest{};
}

void Reset() {
    Guard guard(S().mutex);
    S().enabled = false;
    S().posted.clear();
}

}  // namespace FeedbackService
