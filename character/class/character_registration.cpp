// A character's update level, which its coordinator follows, and the score it gives a level.

#include "character/class/character.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/coordinator_suspension.h"

namespace {

// The score falls by this factor for each unit the value lies below the base.
constexpr float kScoreBase = 1.0f;
constexpr float kScoreFactor = 10.0f;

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
