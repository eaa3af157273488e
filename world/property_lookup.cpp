/*
 * Finds the byte for a key by having the source's enumeration pass its records to Consider, which
 * keeps the best match so far in a Search on the caller's stack.
 */
#include "world/property_lookup.h"

namespace {

struct Search {
    uint64_t key;
    bool found;
    uint8_t value;
    uint16_t priority;
};

void Consider(void* context, const PropertyRecordView* record) {
    auto* search = static_cast<Search*>(context);
    if (record->key != search->key) return;
    // Priorities 3, 5, 5 keep the first 5. Testing found as well lets a record of priority 0
    // replace the fallback.
    if (search->found && record->priority <= search->priority) return;
    *search = {search->key, true, record->value, record->priority};
}

}  // namespace

uint8_t LookupPrioritisedByte(const PropertyRecordSource* source, uint64_t key, uint8_t fallback) {
    if (source == nullptr || source->enumerate == nullptr) return fallback;
    Search search{key, false, fallback, 0};
    source->enumerate(source, Consider, &search);
    return search.value;
}
