/*
 * Builds a point evaluation request in the heap that is current at the call and records that heap
 * in the request.
 */
#include "targeting/pointquery/point_eval_holder.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

PointEvalRequest* CreatePointEvalRequest(const PointEvalHolder* holder, const AttachedState* snapshot,
                                         uint64_t value, const void* data) {
    Allocator* heap = HeapScope::Current();
    void* memory = heap->Allocate(sizeof(PointEvalRequest), alignof(PointEvalRequest));
    // Returns before the memory is cleared or constructed on, so a full heap reaches the caller as
    // null.
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, sizeof(PointEvalRequest));
    auto* request =
        new (memory) PointEvalRequest(holder->owner, holder->wordA, holder->wordB, snapshot, value, data);
    request->heap = heap;
    return request;
}
