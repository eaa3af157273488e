#pragma once

// Our stand-in for the engine's response-rule store, as far as the event service uses it:
// the value containers events are raised with (keyed values with their own storage and
// lock), their look-ups, and the store's mode.

#include <cstdint>

#include "events/sorted_key_vector.h"

struct ResponseRuleStore {
    int32_t mode;
    int32_t modeA;
    int32_t modeB;
};

namespace ResponseRules {

ResponseRuleStore* GetStore();
// A container holding a copy of the values (none for null) with room for `extra` more;
// null when memory ran out.
LockedKeyVector* MakeValues(ResponseRuleStore* store, LockedKeyVector* values, uint64_t extra);
// An empty container with room for `capacity` records.
LockedKeyVector* MakeEmptyValues(ResponseRuleStore* store, uint64_t capacity);
// Destroys a container the store made. Null does nothing.
void ReleaseValues(LockedKeyVector* values);
// The value under the key (under the container's shared lock); the empty value when absent.
TypedValue FindValue(LockedKeyVector* values, uint64_t key);
void SetMode(ResponseRuleStore* store, int32_t mode, int32_t a, int32_t b);
// Containers made and not yet released.
int32_t LiveContainers();

}  // namespace ResponseRules

// The rule store's selection: each candidate carries one criterion; it qualifies when the
// criterion is null or keyless, or when the values hold the criterion's key with a first word
// equal to its value. The first qualifying candidate is the best.
struct ResponseCriterion {
    uint64_t key;
    uint64_t value;
};

struct SelectionContext {
    static constexpr int32_t kArgumentCapacity = 4;

    TypedValue time;
    TypedValue arguments[kArgumentCapacity];
    int32_t argumentCount;
};

namespace ResponseRules {

void InitSelection(SelectionContext* context);
// Adds an argument the criteria may read; beyond the capacity it is dropped.
void AddArgument(SelectionContext* context, const TypedValue& value);
// The index of the best qualifying candidate, or -1 when none qualifies.
int32_t SelectBest(ResponseRuleStore* store, uint32_t count, const void* const* criteria,
                   LockedKeyVector* values, SelectionContext* context, int32_t zero, uint32_t flags);
// True when the candidate's criterion holds for the values.
bool Qualifies(const void* criterion, LockedKeyVector* values);

}  // namespace ResponseRules

// The store's rule list, walked first to last: each item's flag word (bit 21 restricts the
// responses most types may start, bit 10 holds idle requests).
struct ResponseRuleItem {
    uint64_t flags;
};

namespace ResponseRules {

// Adds the item (kept by the caller) to the end of the list; false when the list is full.
bool AddRuleItem(const ResponseRuleItem* item);
void RemoveRuleItem(const ResponseRuleItem* item);
const ResponseRuleItem* FirstRuleItem();
const ResponseRuleItem* NextRuleItem(const ResponseRuleItem* item);

}  // namespace ResponseRules
