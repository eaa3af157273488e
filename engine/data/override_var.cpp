/*
 * Keeps each variable's effective value ready to read. Setup, pushes, removals and expiry edit the
 * entry array, then Recompute folds the default and the sorted entries into the value bytes, which
 * the As readers merely copy. Values of every kind travel as 64 bits and are converted in the
 * typed functions. A variable must be set up before it is pushed to, because its kind decides how
 * entries combine. Passing time alone changes nothing until Expire is called.
 */
#include "engine/data/override_var.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<OverrideClock> g_clock{nullptr};

uint64_t BitsOf(const void* value, size_t size) {
    uint64_t bits = 0;
    std::memcpy(&bits, value, size);
    return bits;
}

float FloatOf(uint64_t bits) {
    const uint32_t low = static_cast<uint32_t>(bits);
    float result;
    std::memcpy(&result, &low, sizeof(result));
    return result;
}

// Widening from 32 bits leaves the upper half zero, the form FloatOf takes apart again.
uint64_t BitsOfFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void Recompute(OverrideVar* var) {
    // At most kCapacity entries: an insertion sort from the lowest priority up, ties in push order.
    const OverrideEntry* sorted[OverrideVar::kCapacity];
    // Ties need the order field because array position doesn't tell push order: a source that
    // pushes again keeps its slot but gets a newer order.
    for (int32_t i = 0; i < var->count; ++i) {
        const OverrideEntry* entry = &var->entries[i];
        int32_t at = i;
        while (at > 0 &&
               (sorted[at - 1]->priority > entry->priority ||
                (sorted[at - 1]->priority == entry->priority && sorted[at - 1]->order > entry->order))) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = entry;
    }
    uint64_t bits = var->defaultBits;
    for (int32_t i = 0; i < var->count; ++i) {
        const OverrideEntry& entry = *sorted[i];
        if (var->kind == OverrideKind::Float) {
            const float from = FloatOf(bits);
            // Each step blends from the result so far, not from the default. With default 10, an
            // override of 20 at weight 0.5 gives 15, and a higher-priority 40 at weight 0.25 then
            // gives 21.25.
            bits = BitsOfFloat(from + (FloatOf(entry.value) - from) * entry.weight);
        } else if (entry.weight > 0.0f) {
            bits = entry.value;
        }
    }
    std::memcpy(var->value, &bits, sizeof(bits));
}

// The pushes counter runs on across a new setup, since only the relative order of entries matters.
void Init(OverrideVar* var, OverrideKind kind, uint64_t bits) {
    var->kind = kind;
    var->defaultBits = bits;
    var->count = 0;
    Recompute(var);
}

// Both parts must match. Entity pushes share source 0 and are told apart by their handle, while
// named pushes carry an empty handle.
bool SameSource(const OverrideEntry& entry, uint64_t source, const EntityHandle& entity) {
    return entry.source == source && entry.entity == entity;
}

bool Push(OverrideVar* var, uint64_t source, const EntityHandle& entity, uint64_t bits, int32_t priority,
          float weight, GameTime duration, uint8_t flag) {
    int32_t slot = 0;
    while (slot < var->count && !SameSource(var->entries[slot], source, entity)) ++slot;
    // Reaching kCapacity means no entry matched and no slot is free. A source that already holds
    // one of the 8 entries can still push, as its search stops earlier.
    if (slot == OverrideVar::kCapacity) return false;
    if (slot == var->count) var->count++;
    // The end is fixed at push time: pushed at 100 for 50, the override goes at the first Expire
    // whose now is 150 or more.
    const GameTime expiry = duration > 0 ? GetOverrideClockTime() + duration : 0;
    var->entries[slot] =
        OverrideEntry{source, entity, bits, priority, weight, duration, expiry, flag, var->pushes++};
    Recompute(var);
    return true;
}

// Shifts the later entries down and leaves the value stale, so callers must recompute. They walk
// from the end, so the entries that move have already been checked.
void RemoveAt(OverrideVar* var, int32_t index) {
    for (int32_t i = index + 1; i < var->count; ++i) var->entries[i - 1] = var->entries[i];
    var->count--;
}

}  // namespace

// Copies the first four of the eight bytes, which hold the low half of the bits on a little-endian
// machine.
int32_t OverrideVar::AsInt() const {
    int32_t result;
    std::memcpy(&result, value, sizeof(result));
    return result;
}

float OverrideVar::AsFloat() const {
    float result;
    std::memcpy(&result, value, sizeof(result));
    return result;
}

uint64_t OverrideVar::AsKey() const {
    uint64_t result;
    std::memcpy(&result, value, sizeof(result));
    return result;
}

void OverrideVar::InitBool(OverrideVar* var, bool fallback) {
    Init(var, OverrideKind::Bool, fallback ? 1 : 0);
}
void OverrideVar::InitInt(OverrideVar* var, int32_t fallback) {
    // The cast to uint32_t prevents sign extension: -1 is kept as 0x00000000ffffffff.
    Init(var, OverrideKind::Int, static_cast<uint32_t>(fallback));
}
void OverrideVar::InitFloat(OverrideVar* var, float fallback) {
    Init(var, OverrideKind::Float, BitsOfFloat(fallback));
}
void OverrideVar::InitKey(OverrideVar* var, uint64_t fallback) {
    Init(var, OverrideKind::Key, fallback);
}

bool OverrideVar::PushBool(uint64_t source, OverrideVar* var, const bool* value, int32_t priority,
                           float weight, GameTime duration, uint8_t flag) {
    return Push(var, source, EntityHandle{}, *value ? 1 : 0, priority, weight, duration, flag);
}
bool OverrideVar::PushInt(uint64_t source, OverrideVar* var, const int32_t* value, int32_t priority,
                          float weight, GameTime duration, uint8_t flag) {
    return Push(var, source, EntityHandle{}, BitsOf(value, sizeof(*value)), priority, weight, duration, flag);
}
bool OverrideVar::PushFloat(uint64_t source, OverrideVar* var, const float* value, int32_t priority,
                            float weight, GameTime duration, uint8_t flag) {
    return Push(var, source, EntityHandle{}, BitsOfFloat(*value), priority, weight, duration, flag);
}
bool OverrideVar::PushKey(uint64_t source, OverrideVar* var, const uint64_t* value, int32_t priority,
                          float weight, GameTime duration, uint8_t flag) {
    return Push(var, source, EntityHandle{}, *value, priority, weight, duration, flag);
}

bool OverrideVar::PushBoolForEntity(const WorldEntity* source, OverrideVar* var, const bool* value,
                                    int32_t priority) {
    if (source == nullptr) return false;
    // With full weight and no duration, this override never ends by time; Expire drops it once the
    // entity no longer resolves.
    return Push(var, 0, EntityHandle::FromEntity(source), *value ? 1 : 0, priority, 1.0f, 0, 0);
}

void OverrideVar::RemoveSource(OverrideVar* var, uint64_t source) {
    for (int32_t i = var->count - 1; i >= 0; --i) {
        // Entries with an entity are passed over, so removing source 0 doesn't take out entity
        // overrides.
        if (var->entries[i].source == source && var->entries[i].entity.slot == nullptr) RemoveAt(var, i);
    }
    Recompute(var);
}

void OverrideVar::Expire(OverrideVar* var, GameTime now) {
    const int32_t before = var->count;
    for (int32_t i = var->count - 1; i >= 0; --i) {
        const OverrideEntry& entry = var->entries[i];
        const bool ended = entry.duration > 0 && now >= entry.expiry;
        // A null slot marks an override from a named source, which must not be taken for a lost
        // entity.
        const bool sourceGone = entry.entity.slot != nullptr && entry.entity.Resolve() == nullptr;
        if (ended || sourceGone) RemoveAt(var, i);
    }
    if (var->count != before) Recompute(var);
}

void SetOverrideClock(OverrideClock clock) {
    g_clock.store(clock);
}

GameTime GetOverrideClockTime() {
    // Loaded once, so the null test and the call use the same pointer even if the clock is changed
    // in between.
    const OverrideClock clock = g_clock.load();
    return clock != nullptr ? clock() : 0;
}
