/*
 * Holds the waiting name requests in one fixed array, in arrival order, and turns away repeats
 * before it looks for room. The event service reads the array through GetDeferredNameRequests and
 * sets count back to 0 once it has served them, so old records stay in place until their slot is
 * taken again.
 */
#include "events/event_requests.h"

#include <cstring>

uint8_t NameRequestDeferral = 0;

namespace {

DeferredNameRequests g_requests = {};

bool AlreadyWaiting(uint64_t key, const char* name) {
    for (int32_t i = 0; i < g_requests.count; ++i) {
        const DeferredNameRequest& request = g_requests.requests[i];
        // A keyed request is compared by key alone; the text decides only when both keys are 0.
        if (key != 0 ? request.key == key : request.key == 0 && std::strcmp(request.name, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

DeferredNameRequests* GetDeferredNameRequests() {
    return &g_requests;
}

DeferResult DeferNameRequest(uint64_t key, const char* name, bool extraOnly) {
    const char* text = name != nullptr ? name : "";
    if (AlreadyWaiting(key, text)) return DeferResult::kAlreadyWaiting;
    if (g_requests.count == DeferredNameRequests::kCapacity) return DeferResult::kFull;
    DeferredNameRequest& request = g_requests.requests[g_requests.count++];
    // The slot may still hold a request that was served earlier. Clearing it also provides the
    // terminator for the copy below, which writes at most 127 characters.
    request = {};
    request.key = key;
    if (key == 0) std::strncpy(request.name, text, DeferredNameRequest::kNameCapacity - 1);
    request.extraOnly = extraOnly ? 1 : 0;
    return DeferResult::kQueued;
}

void ResetDeferredNameRequestsForTests() {
    g_requests = {};
    NameRequestDeferral = 0;
}
