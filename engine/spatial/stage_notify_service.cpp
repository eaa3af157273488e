/*
 * Stores the set-up value; a later call replaces it.
 */
#include "engine/spatial/stage_notify_service.h"

void StageNotifyService::SetUp(StageNotifyService* service, int32_t value) {
    service->setUpValue = value;
}
