#include "engine/spatial/physics_service.h"

#include "engine/render/render_object.h"

void PhysicsService::SetUp(PhysicsService* service) {
    ++service->setUpCalls;
    service->renderObjects = GetRenderObjectTable();
}

void PhysicsService::SetCallbacks(PhysicsService* service, AnimationCallback dispatch,
                                  AnimationCallback query) {
    service->dispatch = dispatch;
    service->query = query;
}
