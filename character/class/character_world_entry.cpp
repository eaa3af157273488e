/*
 * Finds a character's valid primary knowledge record, tests a handle for tier eligibility, and
 * flattens a character into a record for target evaluation. Type and link references that are
 * absent become zero there.
 */
#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/target_eval_record.h"

KnowledgeEntryBase* Character::GetPrimaryKnowledgeRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    KnowledgeEntryBase* record = character->knowledge->GetPrimaryEntry();
    // An entry that exists but is not valid is reported as null, so callers need just one test.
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

void Character::FillTargetEvalRecord(const Character* character, TargetEvalRecord* record) {
    record->kindId = character->kindId;
    record->kindParamA = character->kindParamA;
    record->kindParamB = character->kindParamB;
    record->classWord = character->typeRecord != nullptr ? TypeRecord::Word(character->typeRecord, 0) : 0;
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    record->typeValue = type != nullptr ? static_cast<uint32_t>(type->typeCode) : 0;
    TargetEvalRecord::SetTransform(record, character->transform);
    // Written after the transform, so this w stands whatever SetTransform left there.
    record->position.w = kDescribedPositionW;
    record->selectable = character->IsSelectable() ? 1 : 0;
    record->filled = 1;
    record->team = character->team;
    const WorldEntity* linked = character->linkedHandle.Resolve();
    // Zero covers both no link and a handle that no longer resolves.
    record->linkedKey = linked != nullptr ? linked->engineKey : 0;
}
