/*
 * Turns a record's index key into a plain number, with -1 for an invalid key.
 */
#include "knowledge/entries/record_group.h"

#include "gameplay/indexed_handle.h"
#include "knowledge/entries/knowledge_entry_base.h"

int32_t GetRecordGroupIndex(const KnowledgeEntryBase* record) {
    const IndexedHandle key = record->GetIndexKey();
    return key.IsValid() ? key.index : -1;
}
