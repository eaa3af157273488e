#include "character/class/character.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/candidate_scoring.h"

namespace {

// Scales the summed knowledge values into the score the rankings compare.
constexpr float kKnowledgeScoreFactor = 1.0f;

}  // namespace

// A value that names the id `except` would be left out; no entry kind's value names an id.
float Character::GetKnowledgeValueExcept(const Character* character, const EntityHandle* handle,
                                         int32_t /*except*/) {
    const ActorKnowledge* knowledge = character->knowledge;
    return knowledge != nullptr ? knowledge->GetValueOrDefault(*handle, 0.0f) : 0.0f;
}

float Character::GetKnowledgeScore(const Character* character, const EntityHandle* handle, int32_t except) {
    const ActorKnowledge* knowledge = character->knowledge;
    if (character->IsIncapacitated() || character->IsBusy() || knowledge == nullptr) return 0.0f;
    const float value = GetKnowledgeValueExcept(character, handle, except);
    return (value + knowledge->GetValue2OrDefault(*handle)) * kKnowledgeScoreFactor;
}

void Character::NotifyIndexKeyReplaced(Character* character, const IndexedHandle& oldKey,
                                       const IndexedHandle& newKey) {
    if (character->knowledge != nullptr) character->knowledge->ReplaceIndexKey(oldKey, newKey);
    TargetSelectionRecord::ReplaceChoiceKey(&character->targetSelection, oldKey, newKey);
}

const TargetScoringParams* Character::GetTargetScoringParams(const Character* /*character*/) {
    return TargetScoringParams::Standard();
}
