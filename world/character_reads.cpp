/*
 * Thin free functions that read a character's fields or forward to its methods, so that callers
 * need only the forward declaration of Character. None tests the character for null, so the caller
 * must pass one that exists. DescribeRespawn is the one that gathers several values into an output
 * record.
 */
#include "world/character_reads.h"

#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"

// The flag is tested first, so IsActive is asked only of characters that carry it.
bool IsActiveThisFrame(const Character* character) {
    return (character->flags & Character::kFrameActiveFlag) != 0 && character->IsActive();
}

bool HasBlockingComponent(const Character* character) {
    return character->componentBlocks[0] != 0 || character->componentBlocks[1] != 0;
}

const PointSequence* MovementPathOf(const Character* character) {
    return character->GetMovementPath();
}

bool IsTraceFlagged(const Character* character) {
    return character->traceFlag != 0;
}

// Fills the set in two parts: keyed values from the tuning record, then two fields from the
// character itself.
void DescribeRespawn(const Character* character, SpawnParameterSet* out) {
    const TuningRecord* tuning = character->tuningRecord;
    // Without a tuning record the four keyed values are not set, and whatever the set held before
    // under those keys stays.
    if (tuning != nullptr) {
        SpawnParameterSet::Set(out, TuningKeys::kTypeDefinition,
                               TypedValue::MakeKey(tuning->typeDefinitionKey));
        SpawnParameterSet::Set(out, TuningKeys::kTickProfile, TypedValue::MakeKey(tuning->tickProfileKey));
        SpawnParameterSet::Set(out, TuningKeys::kMovementModeName,
                               TypedValue::MakeKey(tuning->movementModeName));
        SpawnParameterSet::Set(out, TuningKeys::kReducedMode,
                               TypedValue::MakeBool(tuning->reducedModeRequested != 0));
    }
    // Written with or without a tuning record; the animation component is noted only as present
    // (1) or absent (0).
    out->behaviourRoot = character->behaviourRoot;
    out->animationComponent = Entity::GetAnimationComponent(character) != nullptr ? 1 : 0;
}

// The hold-off ends inclusively: with a hold-off of 5.0 the test fails at 4.9 and passes at
// exactly 5.0, unless the blocked flag is set.
bool PassesEngagementTest(const Character* character) {
    return (character->engagementFlags & Character::kEngagementBlocked) == 0 &&
           NowOf(character) >= character->engagementHoldOff;
}

const CombatRecord* CombatRecordOf(const Character* character) {
    return character->combat.combatRecord;
}

float TrackedDistanceOf(const Character* character) {
    return character->trackedDistance;
}

WorldEntity* TrackedEntityOf(const Character* character) {
    return Character::GetTrackedEntity(character);
}

bool IsCharacterViewReady(const Character* character) {
    return character->IsViewReady();
}

void ResetConcealmentOf(Character* character) {
    character->ResetConcealment();
}

void UpdateConcealmentOf(Character* character, Character* viewer) {
    Character::UpdateConcealment(character, viewer);
}

bool IsHeldItemEngaged(const Character* character) {
    return Character::IsOwnedHeldItemEngaged(character);
}

bool IsCharacterStreamed(const Character* character) {
    return character->IsStreamed();
}

void* OwnerRecordOf(const Character* character) {
    return character->GetOwnerRecord();
}

void TakeBulkHitOf(Character* character, float amount, int32_t mode, int32_t notify) {
    character->TakeBulkHit(amount, mode, notify);
}

void ResetModuleMaskOf(Character* character) {
    Character::ResetModuleMask(character);
}

void OnDebugActionOf(Character* character) {
    character->OnDebugAction();
}
