#pragma once

// A batch of interaction requests: the context the world opens for a frame's requests, and the
// batch whose counter the world waits for before it releases them. Closing the context runs
// the requests that joined it and ends the batch.

#include <cstdint>

class InteractionRequest;
struct JobCounter;

struct InteractionBatchContext {
    static constexpr int32_t kMaxRequests = 32;

    int32_t capacity = 0;
    int32_t lanes = 0;
    int32_t limit = 0;
    uint8_t open = 0;
    JobCounter* batch = nullptr;
    InteractionRequest* requests[kMaxRequests] = {};
    int32_t count = 0;

    // Opens the context for at most `capacity` requests (no more than kMaxRequests).
    static void Open(InteractionBatchContext* context, int32_t capacity, int32_t lanes, int32_t limit);
    // Runs every request that joined, once, then ends the batch; the context is closed and empty.
    static void Close(InteractionBatchContext* context);
    // Whether one more request may join.
    static bool HasRoom(const InteractionBatchContext* context);
    static void Join(InteractionBatchContext* context, InteractionRequest* request);
};

namespace InteractionBatch {
// Starts the context's batch: a counter that reaches zero once the context is closed.
JobCounter* Start(InteractionBatchContext* context);
}  // namespace InteractionBatch

// The engine's diagnostic switch of the interaction system.
extern uint8_t InteractionDiagnosticSwitch;

// What the interaction system did since it started (or since ResetTotals).
struct InteractionTotals {
    uint64_t batches;
    uint64_t requestsRun;
};
InteractionTotals GetInteractionTotals();
void ResetInteractionTotals();
