/*
 * Files condition sets in the name registry and finds them again, with the same group and type tag
 * on both sides so that the two calls match.
 */
#include "engine/data/condition_sets.h"

#include "engine/data/registry_entries.h"

namespace {

// Condition sets share the registry's default group.
constexpr uint64_t kConditionGroup = 0;

}  // namespace

void ConditionSet::File(uint64_t name, ConditionSet* set) {
    NameRegistry::RegisterTagged(kConditionGroup, name, set, kConditionSetType);
}

const ConditionSet* ConditionSet::Find(uint64_t name) {
    return RegistryRecord::As<ConditionSet>(NameRegistry::FindIn(name, kConditionGroup, 0),
                                            kConditionSetType);
}
