/*
 * Marks the service by storing 1, so repeated calls change nothing.
 */
#include "engine/core/set_up_marker_service.h"

void SetUpMarkerService::SetUp(SetUpMarkerService* service) {
    service->setUp = 1;
}
