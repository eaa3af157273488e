#include "character/class/character.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/candidate_scoring.h"

namespace {

// Scales the summed knowledge values into the score the rankings compare.
constexpr float kKnowledgeScoreFactor = 1.0f;
// The alerted level; searching and standing down lie above it.
constexpr int32_t kAlertedLevel = 2;

// An actor is alarmed while any entry of its own knowledge has reached the alerted level. Its
// primary entry alone would not do: entries are first kinded before anyone has taken a primary.
bool IsAlarmedActor(const Character* actor) {
    const ActorKnowledge* knowledge = actor->knowledge;
    if (knowledge == nullptr) return false;
    for (KnowledgeEntryBase* entry = knowledge->Begin(); entry != knowledge->End(); entry = entry->Next)
        if (entry->Level >= kAlertedLevel) return true;
    return false;
}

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

int32_t Character::DeriveKindFromHandle(const EntityHandle& handle) {
    const Character* actor = Cast(handle.Resolve());
    if (actor == nullptr) return 1;
    return IsAlarmedActor(actor) ? 12 : 2;
}

void Character::NotifyIndexKeyReplaced(Character* character, const IndexedHandle& oldKey,
                                       const IndexedHandle& newKey) {
    if (character->knowledge != nullptr) character->knowledge->ReplaceIndexKey(oldKey, newKey);
    TargetSelectionRecord::ReplaceChoiceKey(&character->targetSelection, oldKey, newKey);
}

const TargetScoringParams* Character::GetTargetScoringParams(const Character* /*character*/) {
    return TargetScoringParams::Standard();
}
