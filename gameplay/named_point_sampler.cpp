/*
 * Runs a small first-in, first-out queue of entity handles and owns the heap block that points at
 * the provider table. Queue appends, and Step takes from the front until a handle resolves.
 * Nothing here locks, so callers must serialise access to a sampler.
 */
#include "gameplay/named_point_sampler.h"

#include <algorithm>
#include <new>

#include "engine/memory/memory.h"

namespace {
const HeapTag kHolderHeapTag = {NamedPointSampler::kHolderTag, 0};
const int32_t g_providerTable[1] = {0};
}  // namespace

const void* GetPointSamplerTable() {
    return g_providerTable;
}

void NamedPointSampler::Construct(NamedPointSampler* member) {
    // Set here because Reset leaves the holder alone.
    member->holder = nullptr;
    Reset(member);
}

bool NamedPointSampler::Init(NamedPointSampler* member) {
    void* block = MemAllocTagged(sizeof(PointSamplerHolder), &kHolderHeapTag);
    // Overwrites the pointer without freeing, so an earlier holder must be released first.
    member->holder = block != nullptr ? new (block) PointSamplerHolder{GetPointSamplerTable()} : nullptr;
    Reset(member);
    return member->holder != nullptr;
}

void NamedPointSampler::Reset(NamedPointSampler* member) {
    member->count = 0;
    for (EntityHandle& entry : member->queue) entry.Clear();
    member->current.Clear();
    member->sampledCount = 0;
    member->handedOverCount = 0;
}

void NamedPointSampler::Release(NamedPointSampler* member) {
    // Makes a repeated Release harmless.
    if (member->holder == nullptr) return;
    MemFreeTagged(member->holder, sizeof(PointSamplerHolder), &kHolderHeapTag);
    member->holder = nullptr;
}

bool NamedPointSampler::Queue(NamedPointSampler* member, const EntityHandle& handle) {
    if (handle.slot == nullptr || member->count >= kQueueCapacity) return false;
    member->queue[member->count++] = handle;
    return true;
}

bool NamedPointSampler::Step(NamedPointSampler* member) {
    member->current.Clear();
    while (member->count > 0) {
        EntityHandle next = member->queue[0];
        // Shifts the rest down one place to keep arrival order: with three queued, entries 1 and 2
        // move to 0 and 1, then slot 2 is cleared.
        std::copy(member->queue + 1, member->queue + member->count, member->queue);
        member->queue[--member->count].Clear();
        if (next.Resolve() == nullptr) continue;
        member->current = next;
        return true;
    }
    return false;
}
