#pragma once

// The record an acting entity's model is built from: its definition, name and script id, two
// build words and the parts the definition lists. The parts are what the entity is built of:
// a record without any builds nothing.

#include <cstddef>
#include <cstdint>

struct BuildRecord {
    static constexpr size_t kSize = 35296;
    static constexpr int32_t kMaxParts = 16;

    uint64_t definition;
    uint64_t name;
    uint64_t scriptId;
    uint32_t words[2];
    int32_t count;  // the parts below
    uint32_t reserved;
    uint64_t parts[kMaxParts];
    uint8_t modelData[kSize - 40 - kMaxParts * sizeof(uint64_t)];

    // Every field zero: nothing built.
    static void Construct(BuildRecord* record);
    // Fills the record from the definition's dependency entries (engine/data/dependency_index.h):
    // each flagged entry is a part. False, and no parts, for a definition that is not filed.
    static bool BuildFromDefinition(BuildRecord* record, uint64_t definition, uint64_t scriptId,
                                    uint32_t word0, uint32_t word1, uint64_t name);
    // Adds a part; false when the record holds kMaxParts.
    static bool AddPart(BuildRecord* record, uint64_t part);
};
static_assert(sizeof(BuildRecord) == BuildRecord::kSize);
