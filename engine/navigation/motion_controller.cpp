/*
 * Keeps one controller per entity in a process-wide table, made on the first lookup and dropped by
 * Forget. Find and Forget hold the table's mutex; Stop writes to the controller it is handed
 * without taking it.
 */
#include "engine/navigation/motion_controller.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/world/entity.h"

namespace {

struct ControllerTable {
    std::mutex mutex;
    // By entity: a controller's address stays put while the entity lives.
    std::unordered_map<const WorldEntity*, std::unique_ptr<MotionController>> byEntity;
};

ControllerTable& Controllers() {
    // Never deleted, so the table can still be used by static destructors that run at exit.
    static auto* table = new ControllerTable;
    return *table;
}

}  // namespace

MotionController* MotionController::Find(const WorldEntity* entity, uint64_t id) {
    if (entity == nullptr || (id != 0 && id != kLocomotionId)) return nullptr;
    ControllerTable& table = Controllers();
    const std::lock_guard hold(table.mutex);
    // operator[] files an empty slot for a new entity, which the block below fills under the same
    // lock.
    std::unique_ptr<MotionController>& slot = table.byEntity[entity];
    if (slot == nullptr) {
        slot = std::make_unique<MotionController>();
        slot->entity = entity;
    }
    return slot.get();
}

void MotionController::Stop(MotionController* controller, int32_t mode, int32_t flag) {
    ++controller->stops;
    controller->lastStopMode = mode;
    controller->lastStopFlag = flag;
}

void MotionController::Forget(const WorldEntity* entity) {
    ControllerTable& table = Controllers();
    const std::lock_guard hold(table.mutex);
    table.byEntity.erase(entity);
}
