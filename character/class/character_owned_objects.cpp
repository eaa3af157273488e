// The owned objects' frame work and the small engine questions a character answers beside its
// update.

#include "character/class/character.h"
#include "navigation/timed_status.h"
#include "tasks/task_controller.h"

void Character::UpdateOwnedObjects(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    VariantSelector::Reload(&variantSelector);
    if (timedStatus != nullptr) TimedStatus::Step(timedStatus);
    if (taskController != nullptr) StepTaskController(taskController);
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
