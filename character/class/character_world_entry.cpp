#include "character/class/character.h"
#include "knowledge/actor_knowledge.h"
#include "options/target_eval_record.h"
#include "world/world_entity_manager.h"

void Character::ReleaseWorldEntryLocked(Character* character) {
    character->ownLock.Lock();
    SharedWorldEntry* entry = character->worldEntry;
    character->worldEntry = nullptr;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (entry != nullptr && manager != nullptr) WorldEntityManager::ReleaseSharedEntry(manager, entry);
    character->ownLock.Unlock();
}

KnowledgeEntry* Character::GetPrimaryKnowledgeRecord(const Character* character) {
    if (character->knowledge == nullptr) return nullptr;
    KnowledgeEntry* record = character->knowledge->GetPrimaryRecord();
    return record != nullptr && record->IsValid() ? record : nullptr;
}

uint64_t* Character::GetActiveModuleId(const Character* character, uint64_t* out) {
    *out = character->activeModuleId;
    return out;
}

bool Character::IsTierEligible(const EntityHandle& handle) {
    const Character* character = Cast(handle.Resolve());
    return character != nullptr && character->tierEligible != 0;
}

void Character::FillReplacementRecord(TargetEvalRecord* record) const {
    Transform::Assign(&record->transform, &transform);
    record->stateData = stateFlags;
}
