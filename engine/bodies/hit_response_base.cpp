/*
 * Fills a fixed table of hit entries from a body's record and searches it by body zone. Init must
 * run before the lookups can find anything. The entries keep pointers to the record's definitions,
 * which must outlive their use here.
 */
#include "engine/bodies/hit_response_base.h"

#include <cmath>

void HitResponseBase::Init(const HitThresholdRecord* record) {
    entries = storage;
    entryCount = 0;
    if (record == nullptr || record->definitions == nullptr) return;
    // Definitions past the sixteenth are dropped: a record of 20 fills 16 entries.
    for (int32_t i = 0; i < record->definitionCount && entryCount < kCapacity; ++i)
        storage[entryCount++] = HitResponseEntry{&record->definitions[i], record->startValue};
}

float HitResponseBase::ComputeBaseAmount(float amount, uint64_t /*zoneName*/) const {
    // NaN fails this comparison and so gives 0; testing for amount <= 0 instead would let it
    // through.
    return amount > 0.0f ? amount : 0.0f;
}

int32_t HitResponseBase::FindEntryForLocation(const HitResponseBase* set, uint64_t zoneName) {
    // Zone 0 means none and is turned away here, or it would match a definition that answers for
    // no zone.
    if (set == nullptr || zoneName == 0) return -1;
    for (uint32_t i = 0; i < set->entryCount; ++i) {
        const HitEntryDefinition* definition = set->entries[i].definition;
        if (definition != nullptr && definition->zoneName == zoneName) return static_cast<int32_t>(i);
    }
    return -1;
}

const void** HitResponseBase::LookupZoneProfile(const HitResponseBase* set, const void** out,
                                                uint64_t zoneName, const void* defaultProfile,
                                                uint64_t /*extra*/) {
    *out = defaultProfile;
    // A null set yields -1, so the default profile stands and the set is not dereferenced.
    const int32_t index = FindEntryForLocation(set, zoneName);
    if (index >= 0 && set->entries[index].definition->profile != nullptr)
        *out = set->entries[index].definition->profile;
    return out;
}

void HitResponseBase::ApplyEntryBase(HitResponseBase* set, const WorldEntity* /*entity*/, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= set->entryCount) return;
    ++set->baseApplications;
}
