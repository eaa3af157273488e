/*
 * Clears a watch when it is set and again when it is released, where its flags first decide
 * whether the owner is touched.
 */
#include "character/class/owner_watch_record.h"

#include "knowledge/entries/knowledge_entry_base.h"

namespace {

void Disarm(OwnerWatchRecord* record) {
    for (GameTime& stamp : record->stamps) stamp = kNeverTime;
    record->vector = Vec4{};
    record->count = 0;
    record->flags = 0;
}

}  // namespace

void OwnerWatchRecord::Set(OwnerWatchRecord* record, const EntityHandle& owner) {
    record->owner = owner;
    Disarm(record);
}

void OwnerWatchRecord::Update(OwnerWatchRecord* /*record*/, const KnowledgeEntryBase* /*entry*/) {}

void ReleaseOwnerWatch(OwnerWatchRecord* record, const KnowledgeEntryBase* entry) {
    const bool due =
        (record->flags & OwnerWatchRecord::kArmed) != 0 && (record->flags & OwnerWatchRecord::kReported) == 0;
    EntityHandle subject;
    if (due && entry != nullptr && entry->GetSubjectHandle(&subject)->IsValid())
        record->owner.ResolveAndTouch();
    // Clears the flags, so it must follow the reading of due. The owner handle stays, but a second
    // release finds nothing armed and touches nobody.
    Disarm(record);
}
