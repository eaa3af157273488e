#pragma once

// Small operations of the event service that other code shares: a binary search and an
// in-place sort over pointer arrays with a comparison function, their comparators, the
// presenter's default record and the preparation of an event instance for a response.

#include <cstdint>

#include "engine/events/event_instance.h"
#include "events/event_sort.h"

class WorldEntity;

// Negative, 0 or positive as a is before, equal to or after b.
using PointerCompare = int32_t (*)(const void* a, const void* b);

// The element equal to the key, or null; when none is and `insertion` is given, it points at
// the last element before the key (null when no element is before it).
void* const* BinarySearch(void* const* array, int32_t count, const void* key, PointerCompare compare,
                          void* const** insertion);
// In-place sort; the stack holds `count` ranges.
void QuickSort(void** array, int32_t count, PointerCompare compare, SortRange* stack);

// Unsigned 64-bit keys the pointers point to.
int32_t CompareKeys(const void* a, const void* b);

struct NamedIndex {
    const char* name;
    int32_t index;
};
// By name text, then by index.
int32_t CompareNameThenIndex(const void* a, const void* b);

struct PresenterDefaults {
    float offset;
    float scale;
    float range;
    float blend;

    static void Construct(PresenterDefaults* record);
};

// out := the existing instance when it is live; else a new instance for the key with the
// response started and role 0 tracked (the actor as its member when given).
void PrepareInstance(EventInstanceHandle* out, const EventInstanceHandle& existing, uint64_t key,
                     const void* definition, WorldEntity* actor, uint8_t flag);
