/*
 * One process-wide table of up to 64 entries, filled in order and scanned by name under a single
 * lock. It stores the pointer to the caller's byte, not the byte's value.
 */
#include "engine/data/named_values.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct Values {
    std::mutex lock;
    NamedValueEntry entries[kCapacity];
    int32_t count = 0;
};

Values& GetValues() {
    static Values values;
    return values;
}

}  // namespace

namespace NamedValue {

uint8_t Read(const uint8_t* value) {
    return value != nullptr ? *value : 0;
}

bool Register(uint64_t name, uint8_t* value, int32_t whole, float fraction) {
    Values& values = GetValues();
    const std::lock_guard hold(values.lock);
    for (int32_t i = 0; i < values.count; ++i) {
        if (values.entries[i].name != name) continue;
        values.entries[i] = {name, value, whole, fraction};
        return true;
    }
    if (values.count >= kCapacity) return false;
    values.entries[values.count++] = {name, value, whole, fraction};
    return true;
}

// The result points into the table itself, so registering the same name again changes what it
// shows.
const NamedValueEntry* Find(uint64_t name) {
    Values& values = GetValues();
    const std::lock_guard hold(values.lock);
    for (int32_t i = 0; i < values.count; ++i)
        if (values.entries[i].name == name) return &values.entries[i];
    return nullptr;
}

// Dropping the count is enough: scans stop at it, and later registrations overwrite the old
// entries.
void Reset() {
    Values& values = GetValues();
    const std::lock_guard hold(values.lock);
    values.count = 0;
}

}  // namespace NamedValue
