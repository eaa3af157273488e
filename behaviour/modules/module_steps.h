#pragma once

// What the module kinds share of their states and tasks: lookups in a kind's table of state
// descriptors, and the character's current task, its push and its cancel, and the slot-1
// controller request.

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <type_traits>

#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"
#include "tasks/controller_request.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

class BehaviourModule;
class Character;
class TaskNode;
class WorldEntity;
struct InteractionRecord;

namespace ModuleSteps {

// The descriptor `index` of the table, or null out of its range.
template <size_t N>
const StateDescriptor* StateAt(const StateDescriptor (&table)[N], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? &table[index] : nullptr;
}

// The size of the table's largest state object: what the kind's runner block must hold.
template <size_t N>
size_t LargestState(const StateDescriptor (&table)[N]) {
    size_t largest = 0;
    for (const StateDescriptor& state : table) largest = largest > state.size ? largest : state.size;
    return largest;
}

bool IsInState(const StateRunner& runner, const StateDescriptor* state);
// The time of the module's owner, by the owner's own clock.
GameTime Now(const BehaviourModule* module);

// Base of a kind's state objects: the runner's owner is the kind's module, whose owner is
// the character.
template <class Module>
class ModuleState : public RunnerState {
protected:
    Module* TheModule() const { return static_cast<Module*>(owner); }
    Character* Owner() const { return TheModule()->owner; }
};

// The character's current top-level task, or null.
TaskNode* CurrentTask(const Character* character);
// The current task when its type is exactly `type`, else null.
TaskNode* CurrentTaskOfType(const Character* character, uint64_t type);
// The task runs: its state bits are neither 2 nor 3.
bool IsRunning(const TaskNode* task);
void CancelTask(Character* character);
// Hands the record to the character's task controller in mode 2; false when nothing started.
bool PushTaskRecord(Character* character, uint64_t type, const void* params, size_t size,
                    std::source_location loc = std::source_location::current());
template <typename Params>
bool PushTask(Character* character, uint64_t type, const Params& params,
              std::source_location loc = std::source_location::current()) {
    return PushTaskRecord(character, type, &params, sizeof params, loc);
}
// Hands a `MoveToTask` in mode 1 to the point (its object when it has one).
bool WalkToPoint(Character* character, const InteractionRecord& point);
// The request goes to slot 1 of both banks when the character takes it there.
void ActivateSlotOne(Character* character, const ControllerRequest& request, float seconds,
                     std::source_location loc = std::source_location::current());

// The character the entity is, or null.
Character* AsCharacter(WorldEntity* entity);
// Visits every character of the world's pool under the world lock held shared; a visit that
// answers false ends the walk.
template <typename Visit>
void WalkCharacters(Visit&& visit) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       Character* character = AsCharacter(entity);
                       if (character == nullptr) return true;
                       if constexpr (std::is_void_v<decltype(visit(character))>) {
                           visit(character);
                           return true;
                       } else {
                           return static_cast<bool>(visit(character));
                       }
                   });
}
// sqrt(dx^2 + (dy * verticalWeight)^2 + dz^2).
float WeightedDistance(const Vec4& a, const Vec4& b, float verticalWeight);
// Where the entity stands in the world.
Vec4 WorldPosition(const WorldEntity* entity);
// The may-act gate holds (the character may not act now) while it is out of action.
bool MayActGateHolds(const Character* character);
// Bit 3 of the entity's state flags: the character travels under a module's own moves.
constexpr uint64_t kTravelFlag = 0x08;
void SetTravelFlag(WorldEntity* entity, bool on);
// The character's named value under the key has a nonzero first byte.
bool HasNamedFlag(Character* character, uint64_t key);

}  // namespace ModuleSteps
