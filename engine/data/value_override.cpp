/*
 * Holds registered bytes at requested values for a time and writes the outcome straight into the
 * owner's memory. Register makes an entry, Request adds or replaces a timed request on it, and
 * Update counts requests down and drops the expired ones. Request and Update both finish through
 * Decide, which picks the value to write. One fixed-size table behind one mutex holds the state.
 */
#include "engine/data/value_override.h"

#include <mutex>

namespace {

constexpr int32_t kMaxValues = 32;
constexpr int32_t kMaxRequests = 8;

struct OverrideRequest {
    uint64_t key;
    uint8_t value;
    int32_t priority;
    float remaining;
    uint64_t word;
    uint8_t flag;
};

struct OverriddenValue {
    // Points into the owner's memory and also identifies the entry, so the byte must stay valid
    // until Reset.
    uint8_t* value;
    uint8_t registered;
    OverrideRequest requests[kMaxRequests];
    int32_t requestCount;
};

struct OverrideTable {
    std::mutex lock;
    OverriddenValue values[kMaxValues] = {};
    int32_t count = 0;
};

OverrideTable& Table() {
    static OverrideTable table;
    return table;
}

OverriddenValue* Find(OverrideTable& table, const uint8_t* value) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.values[i].value == value) return &table.values[i];
    return nullptr;
}

// The strict comparison gives a tie to the request stored first: with priorities 3, 5, 5 the
// second one wins. Callers hold the table lock.
void Decide(OverriddenValue* entry) {
    const OverrideRequest* best = nullptr;
    for (int32_t i = 0; i < entry->requestCount; ++i)
        if (best == nullptr || entry->requests[i].priority > best->priority) best = &entry->requests[i];
    *entry->value = best != nullptr ? best->value : entry->registered;
}

}  // namespace

namespace ValueOverride {

void Register(uint8_t* value, const uint8_t* registered) {
    OverrideTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    OverriddenValue* entry = Find(table, value);
    if (entry == nullptr) {
        // With 32 values registered a new one is ignored, and later requests for it return false.
        if (table.count == kMaxValues) return;
        entry = &table.values[table.count++];
        *entry = OverriddenValue{value, 0, {}, 0};
    }
    // The byte is not written here; the new value takes effect when Decide next finds no request.
    entry->registered = *registered;
}

bool Request(uint64_t key, uint8_t* value, const uint8_t* requested, int32_t priority, float seconds,
             const uint64_t* word, uint8_t flag) {
    OverrideTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    OverriddenValue* entry = Find(table, value);
    if (entry == nullptr) return false;
    OverrideRequest* slot = nullptr;
    // A request under a known key reuses its slot, so it keeps its place in ties and succeeds even
    // when all 8 slots are taken.
    for (int32_t i = 0; i < entry->requestCount; ++i)
        if (entry->requests[i].key == key) slot = &entry->requests[i];
    if (slot == nullptr) {
        if (entry->requestCount == kMaxRequests) return false;
        slot = &entry->requests[entry->requestCount++];
    }
    *slot = OverrideRequest{key, *requested, priority, seconds, word != nullptr ? *word : 0, flag};
    Decide(entry);
    return true;
}

void Update(float seconds) {
    OverrideTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    for (int32_t v = 0; v < table.count; ++v) {
        OverriddenValue& entry = table.values[v];
        // Without requests the byte is left alone, so what its owner writes there between
        // overrides is not overwritten each frame.
        if (entry.requestCount == 0) continue;
        // Live requests are packed to the front in their old order, which keeps ties stable. With
        // 0.5 and 2.0 seconds left, a step of 0.5 drops the first and moves the second to slot 0
        // with 1.5.
        int32_t kept = 0;
        for (int32_t i = 0; i < entry.requestCount; ++i) {
            OverrideRequest request = entry.requests[i];
            request.remaining -= seconds;
            if (request.remaining > 0.0f) entry.requests[kept++] = request;
        }
        entry.requestCount = kept;
        Decide(&entry);
    }
}

bool IsHeld(const uint8_t* value) {
    OverrideTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    const OverriddenValue* entry = Find(table, value);
    return entry != nullptr && entry->requestCount > 0;
}

void Reset() {
    OverrideTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    // Forgets the entries without touching the bytes, so a byte under override keeps its
    // overriding value.
    table.count = 0;
}

}  // namespace ValueOverride
