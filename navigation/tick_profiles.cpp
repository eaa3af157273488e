/*
 * Keeps one process-wide table of five-byte profiles under non-zero keys. AddFromData checks a
 * data record and stores it through Add, and Find hands out a pointer into the table.
 */
#include "navigation/tick_profiles.h"

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_record_store.h"

namespace {

// A profile found stays where it is while others are added.
KeyedRecordStore<EventFlagDefinition>& Profiles() {
    static KeyedRecordStore<EventFlagDefinition> profiles;
    return profiles;
}

}  // namespace

namespace TickProfiles {

bool Add(uint64_t key, const EventFlagDefinition& profile) {
    if (key == 0) return false;
    Profiles().FindOrAdd(key) = profile;
    return true;
}

const EventFlagDefinition* Find(uint64_t key) {
    return Profiles().Find(key);
}

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    const PropertyValue* flags = record != nullptr ? record->Find(HashName64("flags")) : nullptr;
    constexpr size_t kCount = sizeof(EventFlagDefinition::d);
    // The kind is tested before `tree` is touched, and the list must hold one entry for each byte
    // of `d`.
    if (flags == nullptr || flags->kind != PropertyKind::kList || flags->tree->Count() != kCount) {
        *whyRefused = "its \"flags\" is not a list of five numbers";
        return false;
    }
    // Filled locally and stored last: a list of 1, 2, 3, 4, 256 is refused at its fifth value and
    // leaves a profile already under the key untouched. Without the range check the cast would
    // turn 256 into 0.
    EventFlagDefinition profile{};
    for (size_t i = 0; i < kCount; ++i) {
        const PropertyValue* item = flags->tree->At(i);
        if (item->kind != PropertyKind::kInt || item->intValue < 0 || item->intValue > 255) {
            *whyRefused = "its \"flags\" holds a value that is no whole number from 0 to 255";
            return false;
        }
        profile.d[i] = static_cast<uint8_t>(item->intValue);
    }
    return Add(key, profile);
}

int32_t Count() {
    return Profiles().Count();
}

void Reset() {
    Profiles().Clear();
}

}  // namespace TickProfiles
