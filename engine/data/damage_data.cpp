#include "engine/data/damage_data.h"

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

// Filled at start-up and read by hits on any thread; the mutex keeps a late registration safe.
std::mutex registryMutex;
BodyRuleEntry bodyRules[DamageRules::kCapacity];
SourceRuleEntry sourceRules[DamageRules::kCapacity];
int32_t bodyRuleCount = 0;
int32_t sourceRuleCount = 0;

}  // namespace

namespace DamageRules {

const DamageRule* FindForBody(uint64_t key, uint32_t bodyBits, uint64_t* source) {
    std::lock_guard<std::mutex> hold(registryMutex);
    for (int32_t i = 0; i < bodyRuleCount; ++i) {
        const BodyRuleEntry& entry = bodyRules[i];
        if (entry.key != key) continue;
        if (entry.bodyBits != 0 && (entry.bodyBits & bodyBits) == 0) continue;
        if (source != nullptr) *source = entry.source;
        return entry.rule;
    }
    return nullptr;
}

const DamageRule* FindForSource(uint64_t key, uint64_t source) {
    std::lock_guard<std::mutex> hold(registryMutex);
    for (int32_t i = 0; i < sourceRuleCount; ++i) {
        if (sourceRules[i].key == key && sourceRules[i].source == source) return sourceRules[i].rule;
    }
    return nullptr;
}

bool RegisterForBody(uint64_t key, uint32_t bodyBits, uint64_t source, const DamageRule* rule) {
    std::lock_guard<std::mutex> hold(registryMutex);
    if (bodyRuleCount >= kCapacity || rule == nullptr) return false;
    bodyRules[bodyRuleCount++] = BodyRuleEntry{key, bodyBits, source, rule};
    return true;
}

bool RegisterForSource(uint64_t key, uint64_t source, const DamageRule* rule) {
    std::lock_guard<std::mutex> hold(registryMutex);
    if (sourceRuleCount >= kCapacity || rule == nullptr) return false;
    sourceRules[sourceRuleCount++] = SourceRuleEntry{key, source, rule};
    return true;
}

void Reset() {
    std::lock_guard<std::mutex> hold(registryMutex);
    bodyRuleCount = 0;
    sourceRuleCount = 0;
}

}  // namespace DamageRules
