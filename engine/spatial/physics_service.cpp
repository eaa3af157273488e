#include "engine/spatial/physics_service.h"

void PhysicsService::SetUp(PhysicsService* service) {
    ++service->setUpCalls;
}

void PhysicsService::SetCallbacks(PhysicsService* service, AnimationCallback dispatch,
                                  AnimationCallback query) {
    service->dispatch = dispatch;
    service->query = query;
}
