// The owned objects' frame work and the small engine questions a character answers beside its
// update.

#include "behaviour/module37.h"
#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/world/state_block.h"
#include "navigation/timed_status.h"
#include "tasks/task_controller.h"

namespace {

// The route module's reference follows the character while it holds a target object.
void UpdateRouteReference(Character* c) {
    const BehaviourStateRecord* state = c->behaviourState;
    if (state == nullptr || state->targetObject == nullptr) return;
    uint64_t id = 0;
    if (*Character::GetActiveModuleId(c, &id) != BehaviourModule42::kModuleId) return;
    BehaviourModule42::UpdateCharacterReference(
        static_cast<BehaviourModule42*>(Character::GetActiveModule(c)), c);
}

}  // namespace

void Character::UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) {
    WorldEntity::UpdateOwnedObjects(a, b, c);
    if (typeRef.drivenModule != nullptr) Module37::Step(typeRef.drivenModule);
    VariantSelector::Reload(&variantSelector);
    if (timedStatus != nullptr) TimedStatus::Step(timedStatus);
    if (taskController != nullptr) StepTaskController(taskController);
    // The block is only read for the engine's sake: nothing here keeps it.
    StateBlock scratch;
    StateBlocks::Fill(this, &scratch);
    UpdateRouteReference(this);
}

void Character::StepTaskController(TaskController* controller) {
    // The late update runs the tasks' own update; this step only ends a head task that has
    // finished since, so no task runs twice in a frame.
    TaskControllerBase::SecondFrameStep(controller);
}

Vec4* Character::GetFacingAxis(Vec4* out, int32_t /*mode*/, int32_t /*arg*/) const {
    *out = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    return out;
}
