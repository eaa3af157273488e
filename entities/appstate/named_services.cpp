/*
 * Looks a name up among the team sets first and the family A keys second, where a key's position
 * is its record index, so 0x8deacf0b5f60c940 asks for GetFamilyARecord(1).
 */
#include "entities/appstate/named_services.h"

#include <iterator>

#include "entities/appstate/app_state_links.h"
#include "entities/base/named_team_sets.h"

void* FindNamedService(uint64_t nameHash) {
    if (void* set = FindNamedTeamSet(nameHash)) return set;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kFamilyARecordKeys)); ++i) {
        if (kFamilyARecordKeys[i] == nameHash) return GetFamilyARecord(i);
    }
    return nullptr;
}
