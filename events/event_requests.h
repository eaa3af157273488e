#pragma once

// Name requests that arrived while they had to wait: up to eight, each by alias key or by
// name text. The event service's frame step serves them in the first frame in which the
// deferral flag is clear; the flag is set around work during which names may only queue.

#include <cstdint>

struct DeferredNameRequest {
    static constexpr int32_t kNameCapacity = 128;

    uint64_t key;  // 0 for a request by name
    char name[kNameCapacity];
    uint8_t extraOnly;
};

struct DeferredNameRequests {
    static constexpr int32_t kCapacity = 8;

    int32_t count;
    DeferredNameRequest requests[kCapacity];
};

DeferredNameRequests* GetDeferredNameRequests();
// The deferral flag: while it is set, name requests queue instead of being served.
extern uint8_t NameRequestDeferral;

enum class DeferResult { kQueued, kAlreadyWaiting, kFull };
// Queues a request by key (when key is not 0) or by name, once per key or name, while one of
// the eight records is free.
DeferResult DeferNameRequest(uint64_t key, const char* name, bool extraOnly);
void ResetDeferredNameRequestsForTests();
