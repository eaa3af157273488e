/*
 * Remembers the state of a character's target choice: the key of the chosen knowledge entry, a
 * locked target, and the ids of the last and the previous choice. RefreshChoiceKey lets a usable
 * locked target win over the caller's fallback. The two choice setters keep one entity from
 * standing as both last and previous.
 */
#include "targeting/look/target_selection_record.h"

#include "character/character_fwd.h"
#include "engine/core/time.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

void TargetSelectionRecord::Init(TargetSelectionRecord* record, const Character* owner) {
    record->Owner = owner != nullptr ? EntityOf(owner)->GetHandle() : EntityHandle{};
    record->ChoiceKey = IndexedHandle{};
    record->LockedTarget = EntityHandle{};
    // The character keeps no choice history of its own and no parameter under the rule key yet.
    record->LastChoiceId = 0;
    record->ChoiceExtra = 0;
    record->ChangedAt = kNeverTime;
    record->RuleFlag = 0;
}

void TargetSelectionRecord::ReplaceChoiceKey(TargetSelectionRecord* record, const IndexedHandle& oldKey,
                                             const IndexedHandle& newKey) {
    // Acts only if the record still holds the old key, so a choice made since then is not
    // overwritten.
    if (record->ChoiceKey == oldKey) record->ChoiceKey = newKey;
}

GameTime TargetSelectionRecord::TimeSinceChanged(const TargetSelectionRecord* record) {
    const GameTime now = static_cast<GameTime>(GetTicks());
    return now - record->ChangedAt;
}

// The locked target, both choice ids and the rule flag are left as they are.
void TargetSelectionRecord::Clear(TargetSelectionRecord* record) {
    record->Owner = EntityHandle{};
    record->ChoiceKey = IndexedHandle{};
    record->ChoiceExtra = 0;
    record->ChangedAt = kNeverTime;
}

void TargetSelectionRecord::RefreshChoiceKey(TargetSelectionRecord* record, const IndexedHandle& fallback) {
    // The lock counts only if it resolves, the owner's knowledge has an entry for it and that
    // entry's StateTestF is false. Otherwise the fallback is used, and the lock itself stays set.
    if (record->LockedTarget.Resolve() != nullptr) {
        const Character* owner = CastToCharacter(record->Owner.Resolve());
        const ActorKnowledge* knowledge = owner != nullptr ? KnowledgeOf(owner) : nullptr;
        const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, record->LockedTarget);
        if (entry != nullptr && !entry->StateTestF()) {
            record->ChoiceKey = entry->GetIndexKey();
            return;
        }
    }
    record->ChoiceKey = fallback;
}

void TargetSelectionRecord::SetPreviousChoice(TargetSelectionRecord* record, const WorldEntity* entity,
                                              float seconds) {
    record->PreviousChoiceId = entity != nullptr ? entity->scriptId : 0;
    // Negative seconds also mean no end, while 0 gives an end time of now.
    if (seconds < 0.0f || entity == nullptr) {
        // Without an entity there is no clock to start from: held against with no end.
        record->PreviousChoiceUntil = kFarFuture;
    } else {
        record->PreviousChoiceUntil = NowOf(entity) + SecondsToTime(seconds);
    }
    // The newest call wins: an id just stored as previous is wiped from last, and SetLastChoice
    // does the reverse.
    if (record->LastChoiceId == record->PreviousChoiceId) record->LastChoiceId = 0;
}

void TargetSelectionRecord::SetLastChoice(TargetSelectionRecord* record, const WorldEntity* entity) {
    record->LastChoiceId = entity != nullptr ? entity->scriptId : 0;
    if (record->PreviousChoiceId == record->LastChoiceId) record->PreviousChoiceId = 0;
}
