#pragma once

// What the data says about a cause of hits (the detail name an event record carries): as far
// as a struck character reads it, whether its hits alert the character's allies. Filed by id;
// start-up or tests fill the table.

#include <cstdint>

struct CauseDefinition {
    uint8_t noAlert;
};

namespace CauseDefinitions {

// Files the definition under the id (a null definition removes it).
void Register(uint64_t id, const CauseDefinition* definition);
// The definition filed under the id, or null (always null for id 0).
const CauseDefinition* Find(uint64_t id);
void Reset();

}  // namespace CauseDefinitions
