/*
 * Collects requests in a context and, on closing it, counts a run for each, detaches them and
 * releases the batch counter. The order is Open, Join and Start while it is open, then Close. Two
 * relaxed atomic totals add up batches and runs across contexts.
 */
#include "engine/interaction/request_batch.h"

#include <algorithm>
#include <atomic>

#include "engine/interaction/interaction_request.h"
#include "engine/jobs/jobs.h"

uint8_t InteractionDiagnosticSwitch = 0;

namespace {

std::atomic<uint64_t> g_batches{0};
std::atomic<uint64_t> g_requestsRun{0};

}  // namespace

void InteractionBatchContext::Open(InteractionBatchContext* context, int32_t capacity, int32_t lanes,
                                   int32_t limit) {
    // A capacity of 50 becomes 32, the size of the array, and -1 becomes 0, which leaves no room
    // at all.
    context->capacity = std::clamp(capacity, 0, kMaxRequests);
    context->lanes = lanes;
    context->limit = limit;
    context->open = 1;
    // Only the pointer is dropped, without lowering its counter, so a started batch has to be
    // closed before its context is opened again.
    context->batch = nullptr;
    context->count = 0;
}

bool InteractionBatchContext::HasRoom(const InteractionBatchContext* context) {
    return context->open != 0 && context->count < context->capacity;
}

void InteractionBatchContext::Join(InteractionBatchContext* context, InteractionRequest* request) {
    // A request that finds the context closed or full is dropped without a sign; callers that need
    // to know ask HasRoom first.
    if (!HasRoom(context)) return;
    context->requests[context->count++] = request;
}

void InteractionBatchContext::Close(InteractionBatchContext* context) {
    for (int32_t i = 0; i < context->count; ++i) {
        InteractionRequest* request = context->requests[i];
        ++request->runs;
        request->context = nullptr;
        context->requests[i] = nullptr;
    }
    g_requestsRun.fetch_add(static_cast<uint64_t>(context->count), std::memory_order_relaxed);
    context->count = 0;
    context->open = 0;
    // Lowered only after the requests are detached and counted, so whoever waits for zero finds
    // that work done. A context that was never started has no counter to lower.
    if (context->batch != nullptr) AddToCounter(context->batch, -1);
    context->batch = nullptr;
}

namespace InteractionBatch {

JobCounter* Start(InteractionBatchContext* context) {
    // The counter starts at 1, which stands for the open context; Close takes that one away.
    // Starting again before Close returns the same counter.
    if (context->batch == nullptr) context->batch = CreateCounter(1);
    g_batches.fetch_add(1, std::memory_order_relaxed);
    return context->batch;
}

}  // namespace InteractionBatch

InteractionTotals GetInteractionTotals() {
    return {g_batches.load(std::memory_order_relaxed), g_requestsRun.load(std::memory_order_relaxed)};
}

void ResetInteractionTotals() {
    g_batches.store(0, std::memory_order_relaxed);
    g_requestsRun.store(0, std::memory_order_relaxed);
}
