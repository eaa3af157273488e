/*
 * Decides whether a reaction may start and keeps the running kind on the controller, where -1
 * means none. Whether one is running is mirrored as a bool in the entity's keyed values, read
 * under the shared lock and written under the exclusive one. A clip is started by asking for a
 * motion state switch, not by touching the animation.
 */
#include "engine/sync/sync.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"

namespace {

// The reaction states in which a reaction may start: none recorded, standing, or idle.
constexpr uint64_t kIdleReactionState = 0xd76493f934e9343c;

bool HasKeyedStore(const FamilyAEntity* entity) {
    return entity != nullptr && entity->keyedValues.items != nullptr;
}

}  // namespace

void FamilyAMotionController::RequestReaction(FamilyAMotionController* controller, int32_t kind) {
    controller->pendingReaction = kind;
}

bool FamilyAMotionController::IsReactionAllowed(const FamilyAMotionController* controller) {
    const int32_t current = controller->currentReaction;
    FamilyAEntity* entity = controller->entity;
    if (HasKeyedStore(entity)) {
        uint64_t key = kReactionStateKey;
        uint64_t state = 0;  // a missing key reads as "none recorded"
        entity->keyedValuesGuard.LockShared();
        KeyedValue* found = nullptr;
        SortedKeyVector::Find(&entity->keyedValues, &found, &key);
        // Find reports a miss as one past the last item, so the slot is compared with the end
        // before it is read, still under the lock.
        if (found != entity->keyedValues.items + entity->keyedValues.count) state = found->value.GetKey();
        entity->keyedValuesGuard.UnlockShared();
        const bool calm = state == 0 || state == kStandMode || state == kIdleReactionState;
        if (calm && current == -1) return true;
    } else if (current == -1) {
        return true;
    }
    // Reached while a reaction runs or the recorded state is not calm; a nonzero switch then
    // permits the reaction anyway.
    return GetFamilyARegistry()->reactionSwitch != 0;
}

void FamilyAMotionController::SetCurrentReaction(FamilyAMotionController* controller, int32_t kind) {
    // Clearing twice returns before taking the exclusive lock. Kind 0 counts as a reaction, since
    // only -1 means none.
    if (kind == -1 && controller->currentReaction == -1) return;
    FamilyAEntity* entity = controller->entity;
    if (HasKeyedStore(entity)) {
        entity->keyedValuesGuard.LockExclusive();
        SortedKeyInsertResult result;
        SortedKeyVector::InsertOrAssign(&entity->keyedValues, &result,
                                        KeyedValue{kReactingKey, TypedValue::MakeBool(kind != -1)});
        entity->keyedValuesGuard.UnlockExclusive();
    }
    controller->currentReaction = kind;
}

void FamilyAMotionController::MarkStrongReaction(FamilyAMotionController* controller) {
    // Kind 3 sets the flag; 2 or -1 leaves it as it was, set or not.
    if (controller->currentReaction > 2) controller->flags |= kStrongReaction;
}

void FamilyAMotionController::PlayClip(FamilyAMotionController* controller, uint64_t clip, float variation,
                                       const Transform& transform, uint8_t clipFlag) {
    FamilyAPlayClipRequest request;
    request.clip = clip;
    request.variation = variation;
    request.blend = kReactionBlend;
    request.transform = transform;
    request.clipFlag = clipFlag;
    FamilyAMotionStates::SwitchToPlayClip(controller, request);
}
