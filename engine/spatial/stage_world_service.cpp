/*
 * Copies the record in, then marks the service initialised.
 */
#include "engine/spatial/stage_world_service.h"

void StageWorldService::Init(StageWorldService* service, const NameToEntityRecord& record) {
    service->record = record;
    service->initialised = true;
}
