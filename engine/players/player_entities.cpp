/*
 * Answers questions about players from two sources: the world's player character, which stands for
 * index 0, and two maps that link entities to control objects and controllers. The maps store
 * plain pointers under one mutex and own nothing, so Forget has to run when an entity goes, or a
 * later entity at the same address would inherit its links.
 */
#include "engine/players/player_entities.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/world.h"

const ClassDescriptor* PlayerEntityClass = nullptr;
const ClassDescriptor* ControlledObjectClass = nullptr;

namespace {

struct Links {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ControlObject*> controls;
    std::unordered_map<const WorldEntity*, PlayerController*> controllers;
};
Links& AllLinks() {
    static Links* const links = new Links;
    return *links;
}

// Takes no lock itself; the caller must already hold the mutex of the map it passes.
template <typename T>
T* Lookup(const std::unordered_map<const WorldEntity*, T*>& map, const WorldEntity* entity) {
    const auto found = map.find(entity);
    return found != map.end() ? found->second : nullptr;
}

}  // namespace

namespace PlayerEntities {

WorldEntity* Get(int32_t index, uint8_t /*b*/) {
    return index == 0 ? GetPlayerCharacter() : nullptr;
}

int32_t IndexOf(const WorldEntity* entity, uint8_t b) {
    // The null test matters when there is no player character: Get then returns null, and a null
    // entity would otherwise match as index 0.
    return entity != nullptr && entity == Get(0, b) ? 0 : -1;
}

int32_t IndexFor(int32_t index, uint8_t b) {
    return Get(index, b) != nullptr ? index : -1;
}

int32_t EngineValue(int32_t index, uint8_t b) {
    const WorldEntity* entity = Get(index, b);
    // A result of 0 can mean either team 0 or no entity.
    return entity != nullptr ? entity->team : 0;
}

bool HasPlayerClass(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, PlayerEntityClass);
}

ControlObject* GetControl(const WorldEntity* entity) {
    const std::lock_guard hold(AllLinks().mutex);
    return Lookup(AllLinks().controls, entity);
}

void SetControl(const WorldEntity* entity, ControlObject* control) {
    const std::lock_guard hold(AllLinks().mutex);
    // Null removes the link, so the map holds no null entries and a missing entry reads back as
    // null.
    if (control == nullptr) {
        AllLinks().controls.erase(entity);
    } else {
        AllLinks().controls[entity] = control;
    }
}

PlayerController* GetController(const WorldEntity* entity) {
    const std::lock_guard hold(AllLinks().mutex);
    return Lookup(AllLinks().controllers, entity);
}

void SetController(const WorldEntity* entity, PlayerController* controller) {
    const std::lock_guard hold(AllLinks().mutex);
    if (controller == nullptr) {
        AllLinks().controllers.erase(entity);
    } else {
        AllLinks().controllers[entity] = controller;
    }
}

void Forget(const WorldEntity* entity) {
    // One hold covers both maps, so no other thread sees the entity with only one link removed.
    const std::lock_guard hold(AllLinks().mutex);
    AllLinks().controls.erase(entity);
    AllLinks().controllers.erase(entity);
}

void Reset() {
    const std::lock_guard hold(AllLinks().mutex);
    AllLinks().controls.clear();
    AllLinks().controllers.clear();
}

}  // namespace PlayerEntities
