/*
 * Lets threads share the slots without a lock: each claim or release is a single compare-and-swap
 * on the slot's id. Id 0 marks a free slot, so Claim and Clear refuse it as an owner.
 */
#include "gameplay/area_registry.h"

namespace {

bool InRange(int32_t index) {
    return index >= 0 && index < AreaRegistry::kSlotCount;
}

}  // namespace

AreaRegistry* AreaRegistry::Get() {
    static AreaRegistry registry;
    return &registry;
}

bool AreaRegistry::Claim(AreaRegistry* registry, uint64_t id, int32_t index) {
    if (!InRange(index) || id == 0) return false;
    uint64_t expected = 0;
    if (registry->slots[index].compare_exchange_strong(expected, id)) return true;
    // A failed exchange leaves the slot's current id in expected: id 7 claiming a slot that holds
    // 7 succeeds, while id 9 is refused.
    return expected == id;
}

bool AreaRegistry::Clear(AreaRegistry* registry, uint64_t id, int32_t index) {
    if (!InRange(index) || id == 0) return false;
    uint64_t expected = id;
    return registry->slots[index].compare_exchange_strong(expected, 0);
}

bool AreaRegistry::Test(const AreaRegistry* registry, uint64_t id, int32_t index) {
    // Id 0 is accepted here and asks whether the slot is free.
    return InRange(index) && registry->slots[index].load() == id;
}

void AreaRegistry::Reset(AreaRegistry* registry) {
    for (std::atomic<uint64_t>& slot : registry->slots) slot.store(0);
}
