#pragma once

// Instances an entity makes from a keyed template: from a record the description brings, or
// from the entity's own source with its attempt count. The world (service 16) may refuse an
// instance that does not fit; its test is stricter for a maker's first attempts.

#include <cstdint>

#include "engine/world/transform.h"

// The 32-byte template a definition gives: two words and a value.
struct InstanceTemplate {
    uint64_t words[2];
    Vec4 value;
};

// A definition filed under the instance group; it counts only with the instance type tag.
struct InstanceDefinition {
    uint64_t typeTag;
    InstanceTemplate instanceTemplate;
};

struct InstanceSourceRecord {
    uint64_t key;
    int32_t first;
    int32_t second;
};

struct InstanceDescription {
    const InstanceSourceRecord* record;  // null: the maker's own source
    const void* data;
};

struct CreatedInstance {
    uint64_t source;
    int32_t attempt;
    int32_t variant;
    InstanceTemplate instanceTemplate;
};

namespace InstanceCreation {

constexpr uint64_t kDefinitionGroup = 0xbf24e1b6bade9dcc;
constexpr uint64_t kDefinitionTypeTag = 0xb99cb92447dfe0d0;

// The definition registered for the key in the instance group with the instance tag, or null.
const InstanceDefinition* FindDefinition(uint64_t key);
CreatedInstance FromRecord(const InstanceSourceRecord& record, const InstanceTemplate& instanceTemplate,
                           const void* data);
CreatedInstance FromSource(uint64_t source, int32_t attempt, int32_t variant,
                           const InstanceTemplate& instanceTemplate);
// Service 16's answer. Tests make it refuse: every instance, or only under the strict test.
bool WorldAccepts(const CreatedInstance& instance, bool strict);
void SetRefusalsForTests(bool refuseAll, bool refuseStrict);
// Instances made since the last reset, and the engine's own creation steps run.
int32_t CreatedCount();
int32_t FinishedCount();
void Finish();
void ResetForTests();

}  // namespace InstanceCreation
