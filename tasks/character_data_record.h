#pragma once

// The data record a character's task controller finds by its data key, as far as the
// character's tasks read it: the key of the point list the character chooses its points from.

#include <cstdint>

struct CharacterDataRecord {
    uint64_t listKey;  // the name registry key of its point list; 0 for none
};

// An entry of a named point list: what kind of point it is, then what it names.
struct ListedPoint {
    int32_t kind;
    uint64_t value;
};

// The list registered under a data record's list key.
struct ListedPointList {
    int32_t count;
    const ListedPoint* entries;
};
