#pragma once

// The definitions behind the sources of hits (a weapon, an item, a thrown object) as far as
// impact effects read them: whether they show effects at all, their named values and two
// values the wound requests carry. Filed by id in one of three tables; start-up or tests fill
// them.

#include <cstdint>

struct ImpactNamedValue {
    uint64_t key;
    uint64_t value;
};

struct ImpactNamedValueList {
    int32_t count;
    const ImpactNamedValue* entries;
};

struct ImpactSourceDefinition {
    uint8_t noEffects;
    const ImpactNamedValueList* namedValues;  // null when it has none
    float firstValue;
    float secondValue;
};

namespace ImpactSources {

enum class Table : int32_t { Source, Item, Other };

// Files the definition under the id in the table (a null definition removes it).
void Register(Table table, uint64_t id, const ImpactSourceDefinition* definition);
// The definition filed under the id, or null (always null for id 0).
const ImpactSourceDefinition* Find(Table table, uint64_t id);
// The value of the named-value list under the key, or 0.
uint64_t FindValue(const ImpactSourceDefinition* definition, uint64_t key);
void Reset();

}  // namespace ImpactSources
