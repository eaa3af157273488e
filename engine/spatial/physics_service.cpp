/*
 * Holds the callbacks the simulation is given and runs the per-step ones from a fixed table. The
 * lock covers the table and its count, and is free again while callbacks run.
 */
#include "engine/spatial/physics_service.h"

#include <vector>

#include "engine/core/services.h"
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

bool PhysicsService::AddStepCallback(PhysicsService* service, HandleSlot* slot, int32_t id,
                                     PhysicsStepCallback callback) {
    std::lock_guard<std::mutex> hold(service->stepLock);
    if (service->stepCount >= kStepCallbackCapacity) return false;
    // Nothing looks for duplicates: the same handle and callback added twice runs twice per step.
    service->steps[service->stepCount++] = StepEntry{{slot, id}, callback};
    return true;
}

void PhysicsService::RemoveStepCallbacks(PhysicsService* service, HandleSlot* slot, int32_t id) {
    std::lock_guard<std::mutex> hold(service->stepLock);
    int32_t kept = 0;
    for (int32_t i = 0; i < service->stepCount; ++i) {
        // Packs the table in place and keeps its order. The write index never passes the read
        // index, so no unread entry is lost: removing A from A, B, A leaves B at 0 and a count of
        // 1.
        const StepEntry& entry = service->steps[i];
        if (entry.context.slot == slot && entry.context.id == id) continue;
        service->steps[kept++] = entry;
    }
    service->stepCount = kept;
}

int32_t PhysicsService::RunStepCallbacks(PhysicsService* service, float stepTime) {
    std::vector<StepEntry> due;
    {
        std::lock_guard<std::mutex> hold(service->stepLock);
        // Callbacks run from this copy, so they can take the lock themselves to add or remove
        // entries. One removed during the run is still called in this step.
        due.assign(service->steps, service->steps + service->stepCount);
    }
    for (const StepEntry& entry : due) entry.callback(entry.context, stepTime);
    service->stepCallbacksRun += due.size();
    return static_cast<int32_t>(due.size());
}

PhysicsService* GetPhysicsService() {
    return ServiceLocator::GetAs<PhysicsService>(kSimulationServiceId);
}
