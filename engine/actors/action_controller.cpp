/*
 * Maps entities to their action controllers and records the notices a controller takes. The table
 * stores bare pointers under a mutex and owns none of them. The mutex covers the lookup, not the
 * later use of the controller found.
 */
#include "engine/actors/action_controller.h"

#include <mutex>
#include <unordered_map>

namespace {

struct ControllerTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ActionController*> controllers;
};

ControllerTable& Table() {
    static ControllerTable table;
    return table;
}

}  // namespace

bool ActionController::AcceptsAttacker(const ActionController* controller, const WorldEntity* /*attacker*/,
                                       const WorldEntity* /*owner*/, uint64_t filter) {
    // With refusedFilter 7, filter 7 is refused and 8 accepted; with 0, every filter is accepted,
    // 0 included.
    return controller->refusedFilter == 0 || filter != controller->refusedFilter;
}

void ActionController::Notify(ActionController* controller, const WorldEntity* holder, int32_t kind,
                              uint64_t key) {
    ++controller->notices;
    // The holder is kept as a handle, not a pointer; a null holder clears the one from an earlier
    // notice.
    controller->lastHolder = holder != nullptr ? holder->GetHandle() : EntityHandle{};
    controller->lastKind = kind;
    controller->lastKey = key;
}

namespace Entity {

ActionController* GetActionController(const WorldEntity* entity) {
    ControllerTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // find, unlike operator[], adds no null entry for an entity without a controller.
    const auto found = table.controllers.find(entity);
    return found != table.controllers.end() ? found->second : nullptr;
}

void SetActionController(const WorldEntity* entity, ActionController* controller) {
    ControllerTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (controller == nullptr) {
        table.controllers.erase(entity);
    } else {
        table.controllers[entity] = controller;
    }
}

}  // namespace Entity
