/*
 * Stores the given value, so passing false clears the flag again.
 */
#include "engine/core/startable_service.h"

void EngineStartableService::Start(EngineStartableService* service, bool on) {
    service->started = on;
}
