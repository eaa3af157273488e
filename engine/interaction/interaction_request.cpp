/*
 * Creates and frees interaction requests in tagged memory and fills in their parts. A request owns
 * its work block: SetWorkBlock hands it over and the destructor frees it.
 */
#include "engine/interaction/interaction_request.h"

#include <new>

#include "engine/interaction/request_batch.h"
#include "engine/memory/memory.h"

namespace {

constexpr HeapTag kRequestTag = {InteractionRequest::kAllocationTag, 0};

}  // namespace

InteractionRequest* InteractionRequest::Create() {
    void* block = MemAllocTaggedAligned(kAllocationSize, &kRequestTag, kAlignment);
    if (block == nullptr) return nullptr;
    return new (block) InteractionRequest();
}

void InteractionRequest::Destroy(InteractionRequest* request) {
    if (request == nullptr) return;
    // The object was built in place in raw memory, so its destructor must be run by hand, before
    // the memory goes, to free the work block.
    request->~InteractionRequest();
    // Size, tag and alignment repeat those given in Create.
    MemFreeTagged(request, kAllocationSize, &kRequestTag, kAlignment);
}

void* InteractionRequest::AllocateWorkBlock() {
    return MemAllocTagged(kWorkBlockSize, &kRequestTag);
}

void InteractionRequest::FreeWorkBlock(void* block) {
    if (block != nullptr) MemFreeTagged(block, kWorkBlockSize, &kRequestTag);
}

InteractionRequest::~InteractionRequest() {
    FreeWorkBlock(workBlock);
}

void InteractionRequest::SetRequester(const EntityHandle& handle, const void* entry, int32_t index,
                                      const InteractionWork& requestWork) {
    requester = handle;
    requesterEntry = entry;
    listIndex = index;
    work = requestWork;
}

void InteractionRequest::SetResultSets(const InteractionResultSet& a, const InteractionResultSet& b,
                                       const InteractionResultSet& c) {
    results[0] = a;
    results[1] = b;
    results[2] = c;
}

void InteractionRequest::SetWorkBlock(void* block) {
    // Setting the same block again must not free it, or the request would keep a freed pointer.
    // Null frees the old block and leaves none.
    if (workBlock != nullptr && workBlock != block) FreeWorkBlock(workBlock);
    workBlock = block;
}

void InteractionRequest::SetBatch(InteractionBatchContext* batchContext, JobCounter* requestBatch) {
    // Stored even when the context is null or full; in that case the request does not join and its
    // context stays as it was.
    batch = requestBatch;
    if (batchContext == nullptr || !InteractionBatchContext::HasRoom(batchContext)) return;
    context = batchContext;
    InteractionBatchContext::Join(batchContext, this);
}
