#include "app/render/query_batch.h"

#include "engine/engine_services.h"
#include "engine/memory.h"

namespace {

constexpr size_t kResultBlockBytes = size_t{QueryBatch::kCapacity} * QueryBatch::kResultBytes;
constexpr size_t kResultAlignment = 256;

QueryBatch g_batch;

}  // namespace

void QueryBatch::Init(QueryBatch* batch) {
    batch->firstWaitValue = EngineRender::FirstWaitValue();
    HeapTag tag = {kResultHeap, 0};
    batch->resultStorage = static_cast<uint8_t*>(MemAllocTaggedAligned(kResultBlockBytes, &tag, kResultAlignment));
    batch->results = nullptr;
    batch->records = nullptr;
    batch->count = 0;
    batch->copyCounter = nullptr;
    batch->submitFrame = -1;
    batch->expectedTick = -1;
}

uint8_t* QueryBatch::Reserve(QueryBatch* batch, int32_t n, int32_t* firstIndex) {
    batch->countMutex.Lock();
    const int32_t first = batch->count;
    batch->count += n;
    batch->countMutex.Unlock();
    if (batch->records == nullptr || first + n > kCapacity) {
        *firstIndex = -1;
        return nullptr;
    }
    *firstIndex = first;
    return batch->records + static_cast<size_t>(first) * kRecordBytes;
}

const uint8_t* QueryBatch::GetResult(const QueryBatch* batch, int32_t index) {
    if (index < 0 || batch->results == nullptr) return nullptr;
    return batch->results + static_cast<size_t>(index) * kResultBytes;
}

void QueryBatch::Release(QueryBatch* batch) {
    HeapTag tag = {kResultHeap, 0};
    MemFreeTagged(batch->resultStorage, kResultBlockBytes, &tag, kResultAlignment);
    batch->resultStorage = nullptr;
    batch->results = nullptr;
}

QueryBatch* GetQueryBatch() { return &g_batch; }
