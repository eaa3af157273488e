/*
 * Fills both outputs from one of three limit pairs in the behaviour state, where a linked entity
 * outranks the kind of the current target.
 */
#include "character/class/aim_cone_limits.h"

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/world/entity_targets.h"

void GetAimConeLimits(const Character* character, int32_t* outValue, float* outAngle) {
    const BehaviourStateRecord* state = character->behaviourState;
    if (state == nullptr) return;
    const bool linked = character->linkedEntity.Resolve() != nullptr;
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    const bool kind4 = target != nullptr && target->kind == kAimConeTargetKind;
    const BehaviourStateRecord::AimConePair& pair = linked  ? state->aimCone[2]
                                                    : kind4 ? state->aimCone[1]
                                                            : state->aimCone[0];
    *outValue = pair.value;
    *outAngle = character->carrierHandle.Resolve() != nullptr ? kCarrierAimConeAngle : pair.angle;
}
