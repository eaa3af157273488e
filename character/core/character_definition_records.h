#pragma once

// Character definition records of the start-up data, filed in the named-record namespace under
// their key, where a character's task controller finds its definition by name (the default
// definition's name when it names none). Each starts as the default definition.

#include <cstdint>

class PropertyTree;

namespace CharacterDefinitionRecords {

// Reads one `characterDefinitions` record: `secondFlagWord` (0 to 4294967295; non-zero: a
// character's item action may go on without a fresh record), `placesMarkers` and the watch
// radii in metres (`nearPointRadius`, `trackingRadius`, `spotRadius`, `reactNearRadius`,
// `watchInnerRadius`, `watchOuterRadius`: 0 or more, 0 when left out). False, with the reason, for a
// record that cannot be used; nothing is filed then.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unfiles every definition the data filed.
void Reset();

}  // namespace CharacterDefinitionRecords
