#include "character/class/character.h"
#include "character/class/character_world_hooks.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/target_eval_record.h"

void Character::ReleaseWorldEntryLocked(Character* character) {
    character->ownLock.Lock();
    SharedWorldEntry* entry = character->worldEntry;
    character->worldEntry = nullptr;
    auto releaseSharedEntry = GetCharacterWorldHooks().releaseSharedEntry;
    if (entry != nullptr && releaseSharedEntry != nullptr) releaseSharedEntry(entry);
    character->ownLock.Unlock();
}

KnowledgeEntryBase* Character::GetPrimaryKnowledgeRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    KnowledgeEntryBase* record = character->knowledge->GetPrimaryEntry();
    return record != nullptr && record->IsValid() ? record : nullptr;
}

bool Character::IsTierEligible(const EntityHandle& handle) {
    const Character* character = Cast(handle.Resolve());
    return character != nullptr && character->tierEligible != 0;
}

void Character::FillReplacementRecord(TargetEvalRecord* record) const {
    Transform::Assign(&record->transform, &transform);
    record->stateData = stateFlags;
}
