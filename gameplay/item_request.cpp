/*
 * Overwrites the whole request with default values, then sets slot to -1.
 */
#include "gameplay/item_request.h"

#include "engine/interaction/item_entity.h"

void InitDefaultsRecord(ObjectRequest* record) {
    *record = ObjectRequest{};
    record->slot = -1;
}
