/*
 * Answers from the concealed test alone: Passes turns null away before that test, IsBlocked hands
 * its pointer straight on, and the other two answers are constant.
 */
#include "engine/actors/subject_gate.h"

#include "engine/actors/sight_world.h"

namespace SubjectGate {

bool Passes(const WorldEntity* subject) {
    return subject != nullptr && !Entity::IsConcealed(subject);
}

bool IsBlocked(const WorldEntity* subject) {
    return Entity::IsConcealed(subject);
}

bool IsMountedRecently(const WorldEntity* /*subject*/) {
    return false;
}

bool IsHandedOver(const WorldEntity* /*subject*/) {
    return false;
}

}  // namespace SubjectGate
