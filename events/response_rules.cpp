#include "events/response_rules.h"

#include <atomic>
#include <new>

namespace {

ResponseRuleStore g_store = {};
std::atomic<int32_t> g_live{0};

// A container and the storage it was made with (its vector may have grown past it).
struct Container : LockedKeyVector {
    KeyedValue* own;
    uint64_t ownCapacity;
};

}  // namespace

namespace ResponseRules {

ResponseRuleStore* GetStore() {
    return &g_store;
}

LockedKeyVector* MakeEmptyValues(ResponseRuleStore* /*store*/, uint64_t capacity) {
    auto* container = new (std::nothrow) Container;
    if (container == nullptr) return nullptr;
    container->own = capacity > 0 ? new (std::nothrow) KeyedValue[capacity] : nullptr;
    if (capacity > 0 && container->own == nullptr) {
        delete container;
        return nullptr;
    }
    container->ownCapacity = capacity;
    container->vector = {container->own, capacity, 0};
    g_live.fetch_add(1, std::memory_order_relaxed);
    return container;
}

LockedKeyVector* MakeValues(ResponseRuleStore* store, LockedKeyVector* values, uint64_t extra) {
    const uint64_t size = values != nullptr ? LockedKeyVector::Size(values) : 0;
    LockedKeyVector* made = MakeEmptyValues(store, size + extra);
    if (made != nullptr && values != nullptr) {
        values->lock.LockShared();
        LockedKeyVector::CopyFrom(made, values);
        values->lock.UnlockShared();
    }
    return made;
}

void ReleaseValues(LockedKeyVector* values) {
    if (values == nullptr) return;
    auto* container = static_cast<Container*>(values);
    // Storage HandleFull made goes back to its heap; the container's own goes with it.
    SortedKeyVector::Free(&container->vector);
    delete[] container->own;
    delete container;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

TypedValue FindValue(LockedKeyVector* values, uint64_t key) {
    TypedValue found;
    if (values != nullptr) LockedKeyVector::TryGetValue(values, &key, &found);
    return found;
}

void SetMode(ResponseRuleStore* store, int32_t mode, int32_t a, int32_t b) {
    *store = {mode, a, b};
}

int32_t LiveContainers() {
    return g_live.load(std::memory_order_relaxed);
}

}  // namespace ResponseRules
