/*
 * Searches a knowledge list in order for the record about one character.
 */
#include "gameplay/knowledge_list.h"

#include "character/character_fwd.h"
#include "knowledge/entries/actor_knowledge.h"

KnowledgeEntryBase* KnowledgeList::FindForCharacter(const PointerList64* list, const Character* character) {
    if (list == nullptr || character == nullptr) return nullptr;
    for (int32_t i = 0; i < PointerList64::Count(list); ++i) {
        auto* entry = static_cast<KnowledgeEntryBase*>(PointerList64::At(list, i));
        // Subjects are entities, so the character is compared through its entity; null entries are
        // skipped.
        if (entry != nullptr && entry->GetSubjectEntity() == EntityOf(character)) return entry;
    }
    return nullptr;
}
