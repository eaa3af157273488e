/*
 * Answers distance-band queries from a character's combat record and turns down attack-slot
 * requests, counting the refusals in one shared service object. The band queries write `out` on
 * every path and return that same pointer, so a null character or a missing record still gives a
 * defined band; they read nothing from the service.
 */
#include "world/combat_settings.h"

#include "character/character_fwd.h"
#include "world/character_reads.h"

namespace {

CombatSettings g_service;

const CombatRecord* RecordOf(const Character* character) {
    return character != nullptr ? CombatRecordOf(character) : nullptr;
}

}  // namespace

CombatSettings* CombatSettings::Get() {
    return &g_service;
}

bool CombatSettings::RequestAttackSlot(CombatSettings* service, const EntityHandle& /*character*/,
                                       LocationRef* /*location*/, int32_t* /*index*/) {
    ++service->refusedSlotRequests;
    return false;
}

CombatRange* CombatSettings::GetCombatRangeA(CombatSettings*, CombatRange* out, const Character* character) {
    const CombatRecord* record = RecordOf(character);
    *out = record != nullptr ? record->rangeA : CombatRange{};
    return out;
}

CombatRange* CombatSettings::GetCombatRangeB(CombatSettings*, CombatRange* out, const Character* character) {
    const CombatRecord* record = RecordOf(character);
    *out = record != nullptr ? record->rangeB : CombatRange{};
    return out;
}

CombatRange* CombatSettings::GetSelectedCombatRange(CombatSettings*, CombatRange* out,
                                                    const Character* character) {
    const CombatRecord* record = RecordOf(character);
    const CombatRange fixed{3, kFixedLow, 0.0f};
    // The null test comes first because the later branches read the record. Unlisted modes end
    // like mode 1: mode 7 gives {3, 2.0, 0.0}.
    if (record == nullptr || record->mode == 1)
        *out = fixed;
    else if (record->mode == 2)
        *out = record->rangeA;
    else if (record->mode == 3)
        *out = record->rangeB;
    else
        *out = fixed;
    return out;
}
