/*
 * Keeps one table from entities to their selectors behind a lock, and builds the keys that Apply
 * stores in a selector. The table holds plain pointers, so whoever sets a selector keeps it alive
 * until it is removed.
 */
#include "engine/animation/animation_selector.h"

#include <mutex>
#include <unordered_map>

#include <string_view>

#include "engine/core/name_hash.h"

namespace {

struct Selectors {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, AnimationSelector*> byEntity;
};

Selectors& AllSelectors() {
    static Selectors selectors;
    return selectors;
}

}  // namespace

uint64_t AnimationSelector::MakeKey(uint64_t value, const char* base, const char* suffix) {
    uint64_t key = value ^ HashName64(std::string_view(base != nullptr ? base : ""));
    // The multiply between the two hashes makes their order count, so swapping base and suffix
    // does not simply give the same key. A null text hashes as an empty one.
    return key * 0x100000001b3ull ^ HashName64(std::string_view(suffix != nullptr ? suffix : ""));
}

void AnimationSelector::Apply(AnimationSelector* selector, uint64_t key, int32_t /*mode*/) {
    selector->key = key;
    ++selector->applies;
}

AnimationSelector* GetAnimationSelector(const WorldEntity* entity) {
    Selectors& selectors = AllSelectors();
    const std::lock_guard guard(selectors.mutex);
    const auto it = selectors.byEntity.find(entity);
    return it != selectors.byEntity.end() ? it->second : nullptr;
}

void SetAnimationSelector(const WorldEntity* entity, AnimationSelector* selector) {
    Selectors& selectors = AllSelectors();
    const std::lock_guard guard(selectors.mutex);
    if (selector == nullptr) {
        // Null removes the entry instead of storing it, so the table does not grow with entities
        // that have no selector.
        selectors.byEntity.erase(entity);
    } else {
        selectors.byEntity[entity] = selector;
    }
}
