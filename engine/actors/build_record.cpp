/*
 * Fills a build record by clearing it, storing the identifying fields and then collecting the
 * flagged dependency entries of the definition as parts.
 */
#include "engine/actors/build_record.h"

#include <cstring>

#include "engine/data/dependency_index.h"

void BuildRecord::Construct(BuildRecord* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(BuildRecord));
}

// The count is both the number of parts and the next free slot: at 15 the part goes into
// parts[15], and at 16 it is refused.
bool BuildRecord::AddPart(BuildRecord* record, uint64_t part) {
    if (record->count >= kMaxParts) return false;
    record->parts[record->count++] = part;
    return true;
}

bool BuildRecord::BuildFromDefinition(BuildRecord* record, uint64_t definition, uint64_t scriptId,
                                      uint32_t word0, uint32_t word1, uint64_t name) {
    // Clearing comes first because AddPart relies on count starting at 0.
    Construct(record);
    record->definition = definition;
    record->name = name;
    record->scriptId = scriptId;
    record->words[0] = word0;
    record->words[1] = word1;
    return DependencyIndex::Find(
        definition,
        [](void*, const DependencyEntry* entry, void* context) {
            if (entry->flagged != 0) AddPart(static_cast<BuildRecord*>(context), entry->partKey);
            return true;
        },
        record);
}
