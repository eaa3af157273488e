// The character's slot records: the update slots of a tick profile, bound by the profile's key.

#include <cstring>

#include "character/class/character.h"
#include "navigation/tick_profiles.h"

SpawnResult* Character::BindSlotRecords(SpawnResult* out, Character* character, uint64_t key, uint64_t item) {
    *out = SpawnResult{};
    const EventFlagDefinition* profile = TickProfiles::Find(key);
    if (profile == nullptr) {
        out->code = kNoSlotRecords;
        return out;
    }
    static_assert(sizeof(profile->d) == kSlotRecordCount, "one slot record per update slot");
    std::memcpy(character->slotRecords, profile->d, sizeof(character->slotRecords));
    character->slotRecordKey = key;
    character->slotRecordFlag = item != 0 ? 1 : 0;
    character->slotRecordItem = item;
    return out;
}
