/*
 * Answers whether a character's primary knowledge record is known, and turns a bare name into a
 * request for the reaction state.
 */
#include "character/class/character.h"
#include "engine/world/population.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/tier_record1.h"

bool Character::PrimaryRecordFlag(const Character* character) {
    // A zero hitAwareness answers no for every character, before any knowledge is looked up.
    if (GetTierRecord1()->hitAwareness == 0) return false;
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(character);
    if (primary == nullptr) return false;
    if (Population::IsExcluded(character) || !character->IsAvailable()) return false;
    return primary->IsKnown();
}

void Character::StartNamedAction(Character* character, uint64_t name) {
    NamedActionRequest request;
    request.name = name;
    character->GetReactionState()->StartNamedAction(request);
}
