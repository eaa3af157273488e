/*
 * Appends goals in call order, so naming a bone twice stores two goals.
 */
#include "engine/animation/ik_rig.h"

void IkRig::SetGoal(IkRig* rig, uint64_t bone, const Vec4& position, const Quat& rotation, float weight) {
    if (rig->goalCount >= kMaxGoals) return;
    rig->goals[rig->goalCount++] = Goal{bone, position, rotation, weight};
}
