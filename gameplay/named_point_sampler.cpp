#include "gameplay/named_point_sampler.h"

#include "engine/memory.h"

namespace {
// The table of the one provider the sampler knows; its entries are filled by the sampler's step.
const uint64_t providerTable[1] = {0};
}  // namespace

const void* NamedPointSampler::ProviderTable() { return providerTable; }

void NamedPointSampler::Construct(NamedPointSampler* sampler) {
    sampler->count = 0;
    for (EntityHandle& handle : sampler->queue) handle.Clear();
    sampler->current.Clear();
    sampler->cursor = {};
    sampler->cursor.endIndex = UINT32_MAX;
    sampler->cursor.index = UINT32_MAX;
    sampler->provider = nullptr;
}

namespace {
constexpr HeapTag kHolderTag{94, 0};
}  // namespace

void NamedPointSampler::Init(NamedPointSampler* sampler) {
    if (sampler->provider != nullptr) Release(sampler);
    auto* holder = static_cast<const void**>(MemAllocTagged(sizeof(void*), &kHolderTag));
    if (holder != nullptr) *holder = providerTable;
    sampler->provider = holder;
    Reset(sampler);
}

void NamedPointSampler::Reset(NamedPointSampler* sampler) {
    sampler->count = 0;
    sampler->current.Clear();
}

void NamedPointSampler::Release(NamedPointSampler* sampler) {
    MemFreeTagged(sampler->provider, sizeof(void*), &kHolderTag);
    sampler->provider = nullptr;
}
