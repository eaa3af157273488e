/*
 * Counts each set-up call on the service and stores one callback, so a later registration replaces
 * the earlier one.
 */
#include "engine/core/scoped_service.h"

void EngineScopedService::SetUp(EngineScopedService* service) {
    ++service->setUpCalls;
}

void EngineScopedService::RegisterCallback(EngineScopedService* service, EngineServiceCallback callback) {
    service->callback = callback;
}
