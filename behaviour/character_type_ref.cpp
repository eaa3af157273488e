/*
 * Ties a type reference to its record by searching the registry's sorted type table for the key.
 * The reference stores a bare pointer to the record, so Rebind must run again after the records
 * have been replaced or moved.
 */
#include "behaviour/character_type_ref.h"

#include "tasks/data_record_registry.h"

void CharacterTypeRef::Build(CharacterTypeRef* out, uint64_t typeKey, const CharacterTypeRecord* record) {
    *out = CharacterTypeRef{};
    out->definitionKey = typeKey;
    out->record = record;
}

void CharacterTypeRef::Assign(CharacterTypeRef* ref, const CharacterTypeRef& from) {
    ref->definitionKey = from.definitionKey;
    ref->record = from.record;
    for (int32_t i = 0; i < 3; ++i) ref->words[i] = from.words[i];
    // The name reference is copied through its own Assign, unlike the plain words around it.
    NamedRef::Assign(&ref->nameRef, from.nameRef);
    for (int32_t i = 0; i < 6; ++i) ref->tail[i] = from.tail[i];
}

const CharacterTypeRecord* LookupDataRecord3(uint64_t typeKey) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    const DataRecordTable* table = registry != nullptr ? registry->typeTable : nullptr;
    if (typeKey == 0 || table == nullptr) return nullptr;
    int32_t low = 0;
    // An empty table gives -1, so the loop does not run.
    int32_t high = table->count - 1;
    while (low <= high) {
        // Needs ascending keys with records in parallel. For 12 in {3, 8, 12}, middle is 1, then
        // 2.
        const int32_t middle = low + (high - low) / 2;
        const uint64_t key = table->keys[middle];
        if (key == typeKey) return static_cast<const CharacterTypeRecord*>(table->records[middle]);
        if (key < typeKey)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

void CharacterTypeRef::Rebind(CharacterTypeRef* ref) {
    ref->record = LookupDataRecord3(ref->definitionKey);
}
