/*
 * Clears a tracking record to never-stamped pairs; a new record needs Init, since Reset alone
 * would leave its reference unset.
 */
#include "gameplay/area_tracking_state.h"

#include "engine/core/game_time.h"

void AreaTrackingState::Init(AreaTrackingState* record, uint64_t areaReference) {
    Reset(record);
    record->namedReference = areaReference;
}

void AreaTrackingState::Reset(AreaTrackingState* record) {
    for (AreaTrackingPair& pair : record->pairs) pair = {0, kNeverTime};
}
