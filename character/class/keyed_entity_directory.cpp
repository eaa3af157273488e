/*
 * Keeps entities under keys in a small packed array searched from the start, and notes which
 * parameter entry was last applied to a character. Key 0 and a null record are turned away before
 * each search.
 */
#include "character/class/keyed_entity_directory.h"

bool KeyedEntityDirectory::Keep(KeyedEntityDirectory* directory, uint64_t key, EntityHandle entity) {
    if (directory == nullptr || key == 0) return false;
    for (int32_t i = 0; i < directory->count; ++i) {
        if (directory->entries[i].key != key) continue;
        // Replacing needs no free entry, so it works even when all eight are taken.
        directory->entries[i].entity = entity;
        return true;
    }
    if (directory->count >= kCapacity) return false;
    directory->entries[directory->count++] = Entry{key, entity};
    return true;
}

bool KeyedEntityDirectory::Forget(KeyedEntityDirectory* directory, uint64_t key) {
    if (directory == nullptr || key == 0) return false;
    for (int32_t i = 0; i < directory->count; ++i) {
        if (directory->entries[i].key != key) continue;
        // The last entry fills the gap, keeping the used ones packed in front of count; forgetting
        // the first of three moves the third to index 0, so order is not kept.
        directory->entries[i] = directory->entries[--directory->count];
        directory->entries[directory->count] = Entry{};
        return true;
    }
    return false;
}

EntityHandle KeyedEntityDirectory::Find(const KeyedEntityDirectory* directory, uint64_t key) {
    if (directory == nullptr || key == 0) return EntityHandle{};
    for (int32_t i = 0; i < directory->count; ++i)
        if (directory->entries[i].key == key) return directory->entries[i].entity;
    return EntityHandle{};
}

void CharacterOptions::ApplyEntry(CharacterOptions* options, uint64_t entryId) {
    if (options == nullptr || entryId == 0) return;
    options->appliedEntry = entryId;
    ++options->applyCount;
}
