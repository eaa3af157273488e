/*
 * Builds a request and tears it down through the heap recorded in it.
 */
#include "engine/points/point_eval_request.h"

#include "engine/memory/memory.h"

PointEvalRequest::PointEvalRequest(const EntityHandle& owner_, uint64_t wordA_, uint64_t wordB_,
                                   const AttachedState* snapshot_, uint64_t value_, const void* data_)
    : owner(owner_), wordA(wordA_), wordB(wordB_), snapshot(snapshot_), value(value_), data(data_) {}

void PointEvalRequest::Destroy(PointEvalRequest* request) {
    if (request == nullptr) return;
    // Read before the destructor ends the object's life. The constructor leaves it null, so it
    // must be set before Destroy.
    Allocator* heap = request->heap;
    request->~PointEvalRequest();
    heap->Free(request, sizeof(PointEvalRequest), alignof(PointEvalRequest));
}
