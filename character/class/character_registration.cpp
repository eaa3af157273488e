// A character's update level, which its coordinator follows, and the score it gives a level.

#include "animation/limb_ik.h"
#include "character/class/character.h"
#include "character/class/character_records.h"
#include "engine/motion/entity_placement.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_now.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/coordinator_suspension.h"

namespace {

// The score falls by this factor for each unit the value lies below the base.
constexpr float kScoreBase = 1.0f;
constexpr float kScoreFactor = 10.0f;
// An object placed at the character is put in this mode first.
constexpr int32_t kPlacedObjectMode = 2;
// Characters of this type code pass their requests with bit 1 added to the flags.
constexpr int32_t kFlaggedTypeCode = 6;
constexpr uint32_t kTypeCodeFlag = 0x02;

}  // namespace

void Character::SetUpdateLevel(Character* character, int32_t level, int32_t /*extra*/) {
    if (level == kUpdateLevelMinimal && character->updateLevel != kUpdateLevelMinimal) {
        if (ActorCoordinator* coordinator = GetCoordinator(character))
            NoteMemberSuspended(coordinator, character, character->coordinatorIndex);
    }
    character->updateLevel = static_cast<uint8_t>(level);
}

float Character::ScoreFromLevel(int32_t level, float value) {
    return (kScoreBase - value) * kScoreFactor + static_cast<float>(level);
}

void Character::ResetLimbState() {
    ++limbStateResets;
    if (limbIk != nullptr) LimbIKSolver::ResetChains(limbIk, NowOf(this));
}

// The engine's mode and placement calls do nothing for a null object.
void Character::PlaceObjectAtTransform(WorldEntity* object) {
    Entity::SetEntityMode(object, kPlacedObjectMode);
    Entity::PlaceAt(object, transform);
}

bool Character::CanPassRequest(uint32_t /*flags*/, const void* /*request*/) const {
    return true;
}

void Character::PassFlaggedRequest(uint32_t flags, const void* request) {
    if (!CanPassRequest(flags, request)) return;
    const CharacterTypeRecord* type = typeRef.typeRecord;
    if (type != nullptr && type->typeCode == kFlaggedTypeCode) flags |= kTypeCodeFlag;
    ++passedRequests;
    lastPassedFlags = flags;
    lastPassedRequest = request;
}

void* SecondWordRecord::RelocateSecondWord(SecondWordRecord* record, ptrdiff_t delta, const void* oldBegin,
                                           const void* oldEnd) {
    void* old = record->second;
    const auto word = reinterpret_cast<uintptr_t>(old);
    if (old != nullptr && word >= reinterpret_cast<uintptr_t>(oldBegin) &&
        word < reinterpret_cast<uintptr_t>(oldEnd))
        record->second = reinterpret_cast<void*>(word + delta);
    return old;
}
