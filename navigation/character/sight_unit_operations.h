#pragma once

// The sight unit's small lookups: a part holder's part by kind, a call passed on to the
// holder's own lookup, and the names of the unit's 32 values.

#include <cstdint>

class PartHolder;

// Kinds 0, 3, 4, 6 and 11 are kept in the holder's record; 1, 2 and 9 come from the holder's
// own operations; 5 and 7 from the record's sub-objects (null without one); any other is null.
void* PartByKind(PartHolder* object, int32_t kind);
// The holder's own lookup, with the arguments as given.
void* ForwardFindPart(PartHolder* object, uint64_t name, int32_t index);
// The name of a value from 0 to 31; "unknown" for any other.
const char* EnumName32(int32_t value);
