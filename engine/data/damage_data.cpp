#include "engine/data/damage_data.h"

#include <atomic>
#include <mutex>

namespace {

struct BodyRuleEntry {
    uint64_t key;
    uint32_t bodyBits;
    uint64_t source;
    const DamageRule* rule;
};

struct SourceRuleEntry {
    uint64_t key;
    uint64_t source;
    const DamageRule* rule;
};

// Filled at start-up and read by hits on any thread without a lock: entries are only ever
// appended, each written before the count that publishes it; writers take the mutex.
std::mutex registryMutex;
BodyRuleEntry bodyRules[DamageRules::kCapacity];
SourceRuleEntry sourceRules[DamageRules::kCapacity];
std::atomic<int32_t> bodyRuleCount{0};
std::atomic<int32_t> sourceRuleCount{0};

}  // namespace

namespace DamageRules {

const DamageRule* FindForBody(uint64_t key, uint32_t bodyBits, uint64_t* source) {
    const int32_t count = bodyRuleCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        const BodyRuleEntry& entry = bodyRules[i];
        if (entry.key != key) continue;
        if (entry.bodyBits != 0 && (entry.bodyBits & bodyBits) == 0) continue;
        if (source != nullptr) *source = entry.source;
        return entry.rule;
    }
    return nullptr;
}

const DamageRule* FindForSource(uint64_t key, uint64_t source) {
    const int32_t count = sourceRuleCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        if (sourceRules[i].key == key && sourceRules[i].source == source) return sourceRules[i].rule;
    }
    return nullptr;
}

bool RegisterForBody(uint64_t key, uint32_t bodyBits, uint64_t source, const DamageRule* rule) {
    std::lock_guard<std::mutex> hold(registryMutex);
    const int32_t count = bodyRuleCount.load(std::memory_order_relaxed);
    if (count >= kCapacity || rule == nullptr) return false;
    bodyRules[count] = BodyRuleEntry{key, bodyBits, source, rule};
    bodyRuleCount.store(count + 1, std::memory_order_release);
    return true;
}

bool RegisterForSource(uint64_t key, uint64_t source, const DamageRule* rule) {
    std::lock_guard<std::mutex> hold(registryMutex);
    const int32_t count = sourceRuleCount.load(std::memory_order_relaxed);
    if (count >= kCapacity || rule == nullptr) return false;
    sourceRules[count] = SourceRuleEntry{key, source, rule};
    sourceRuleCount.store(count + 1, std::memory_order_release);
    return true;
}

// Only while no hit is evaluated: a reader may still be walking the old entries.
void Reset() {
    std::lock_guard<std::mutex> hold(registryMutex);
    bodyRuleCount.store(0, std::memory_order_release);
    sourceRuleCount.store(0, std::memory_order_release);
}

}  // namespace DamageRules
