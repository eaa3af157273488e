/*
 * Keeps two lists in memory, timed requests and entity signals, which grow in posting order until
 * each one's reset empties it. Both share one mutex, and reads return copies, so a caller's value
 * stays good when a later post reallocates the vector.
 */
#include "engine/events/timed_requests.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<TimedRequest> g_requests;
std::vector<EntitySignal> g_signals;

}  // namespace

namespace TimedRequestQueue {

void Post(const TimedRequest& request) {
    std::lock_guard hold(g_mutex);
    g_requests.push_back(request);
}

int32_t Count() {
    std::lock_guard hold(g_mutex);
    return static_cast<int32_t>(g_requests.size());
}

TimedRequest At(int32_t index) {
    std::lock_guard hold(g_mutex);
    // A negative index casts to a huge size_t, so at() throws std::out_of_range for it just as for
    // one past the end.
    return g_requests.at(static_cast<size_t>(index));
}

void ResetForTests() {
    std::lock_guard hold(g_mutex);
    g_requests.clear();
}

}  // namespace TimedRequestQueue

namespace EntitySignals {

void Post(uint64_t scriptId, const uint8_t payload[16]) {
    EntitySignal signal{scriptId, {}};
    // The size comes from the member array, 16 bytes; the parameter is really a pointer, and its
    // sizeof would be the pointer's.
    std::memcpy(signal.payload, payload, sizeof(signal.payload));
    std::lock_guard hold(g_mutex);
    g_signals.push_back(signal);
}

int32_t Count() {
    std::lock_guard hold(g_mutex);
    return static_cast<int32_t>(g_signals.size());
}

EntitySignal At(int32_t index) {
    std::lock_guard hold(g_mutex);
    return g_signals.at(static_cast<size_t>(index));
}

void ResetForTests() {
    std::lock_guard hold(g_mutex);
    g_signals.clear();
}

}  // namespace EntitySignals
