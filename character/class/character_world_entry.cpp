#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/target_eval_record.h"

KnowledgeEntryBase* Character::GetPrimaryKnowledgeRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    KnowledgeEntryBase* record = character->knowledge->GetPrimaryEntry();
    return record != nullptr && record->IsValid() ? record : nullptr;
}

bool Character::IsTierEligible(const EntityHandle& handle) {
    const Character* character = Cast(handle.Resolve());
    return character != nullptr && character->tierEligible != 0;
}

namespace {
// The fourth component every position of the description carries.
constexpr float kDescribedPositionW = 1.0f;
}  // namespace

void Character::FillReplacementRecord(TargetEvalRecord* record) const {
    record->kindId = typeKey;
    record->kindParamA = static_cast<uint32_t>(id);
    record->kindParamB = handleSlot != nullptr ? static_cast<uint32_t>(handleSlot->generation) : 0;
    record->classWord = typeRecord != nullptr ? TypeRecord::Word(typeRecord, 0) : 0;
    record->typeValue = static_cast<uint32_t>(variantCode);
    TargetEvalRecord::SetTransform(record, transform);
    record->position.w = kDescribedPositionW;
    record->selectable = IsSelectable() ? 1 : 0;
    record->filled = 1;
    record->team = team;
    const WorldEntity* linked = linkedHandle.Resolve();
    record->linkedKey = linked != nullptr ? linked->engineKey : 0;
    record->stateData = stateFlags;
}
