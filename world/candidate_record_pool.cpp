/*
 * Keeps the one static record; Init gives its slot pool storage and Destroy takes it back.
 */
#include "world/candidate_record_pool.h"

namespace {

constexpr HeapTag kCandidateTag{94, 0};
// 1104 is 69 times 16, so records laid end to end keep this alignment.
constexpr uint64_t kCandidateAlignment = 16;

CandidateRecordPool g_record{};

}  // namespace

void CandidateRecordPool::Init(CandidateRecordPool* record) {
    record->count = 0;
    if (record->pool.base != nullptr) return;
    SlotPool::Init(&record->pool, kCapacity, kRecordSize, &kCandidateTag, kCandidateAlignment);
}

void CandidateRecordPool::Destroy(CandidateRecordPool* record) {
    record->count = 0;
    SlotPool::Destroy(&record->pool);
}

CandidateRecordPool* GetCandidateRecordPool() {
    return &g_record;
}
