#pragma once

// Small operations of the event service that other code shares: a binary search and an
// in-place sort over pointer arrays with a comparison function, their comparators, the
// presenter's default record, the preparation of an event instance for a response, the kind
// names, two parser callbacks, the level step's entry and the log dump of category lists.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/events/event_instance.h"
#include "events/event_sort.h"

class WorldEntity;
struct NameKeyList;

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

// The display text of kind 0..34; any other index reads as one fixed text.
constexpr int32_t kKindNameCount = 35;
const char* KindName(int32_t index);

// Parser callbacks; each answers 1, so the parse goes on. CountEntries counts the kind-1
// calls. CollectTopLevel keeps a copy of each kind-10 value met at depth 0: kinds 1 and 2
// set the depth to 0 and -1, and every kind-10 call goes one deeper.
int32_t CountEntries(void* unused, int32_t kind);
int32_t CollectTopLevel(void* unused, int32_t kind, const char* value);
int32_t CountedEntries();
const std::vector<std::string>& CollectedTopLevel();
// Empties the count, the collected values and the depth.
void ResetParserCallbacks();

// Kind 5 runs the event service's level step; always true.
bool OnLevelEventForService(void* unused, int32_t kind);

// The two named lists of each of the 16 categories (null for an empty one). The dump writes a
// heading, then for each category in order whose first non-empty list has keys its label and
// one line per key, and a closing line when no category had any.
constexpr int32_t kListCategoryCount = 16;
using CategoryListPair = const NameKeyList* [2];
void DumpCategoryLists(const CategoryListPair* lists);
