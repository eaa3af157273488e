/*
 * A fixed table of areas, each with a centre and two radii, filed by owner and key behind one
 * mutex. The first g_count slots are in use and have no gaps. Entries of owners that left the
 * world stay until an Add with a new key clears them out, so Count may include them.
 */
#include "engine/effects/effect_set.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
EffectSet::Entry g_entries[EffectSet::kCapacity];
int32_t g_count = 0;

// The caller must already hold g_lock, and must keep it while it uses the returned pointer.
EffectSet::Entry* FindLocked(const EntityHandle& owner, uint64_t key) {
    EffectSet::Entry* end = g_entries + g_count;
    EffectSet::Entry* at = std::find_if(
        g_entries, end, [&](const EffectSet::Entry& e) { return e.owner == owner && e.key == key; });
    return at != end ? at : nullptr;
}

// Fills the gap with the last entry, so order is not kept. Add clears stale entries from the end
// backwards for this reason: the entry moved into the gap has already been checked.
void RemoveAt(EffectSet::Entry* entry) {
    *entry = g_entries[--g_count];
    g_entries[g_count] = EffectSet::Entry{};
}

}  // namespace

bool EffectSet::Add(const WorldEntity* owner, uint64_t key, const Vec4& centre, float innerRadius,
                    float outerRadius) {
    if (owner == nullptr) return false;
    const EntityHandle handle = owner->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    if (Entry* existing = FindLocked(handle, key)) {
        existing->centre = centre;
        existing->innerRadius = innerRadius;
        existing->outerRadius = outerRadius;
        return true;
    }
    // The entries of owners that left the world make room first.
    for (int32_t i = g_count - 1; i >= 0; --i)
        if (g_entries[i].owner.Resolve() == nullptr) RemoveAt(&g_entries[i]);
    if (g_count == kCapacity) return false;
    g_entries[g_count++] = Entry{handle, key, centre, innerRadius, outerRadius};
    return true;
}

void EffectSet::Remove(const WorldEntity* owner, uint64_t key) {
    if (owner == nullptr) return;
    const EntityHandle handle = owner->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    if (Entry* entry = FindLocked(handle, key)) RemoveAt(entry);
}

bool EffectSet::Find(const WorldEntity* owner, uint64_t key, Entry* out) {
    if (owner == nullptr) return false;
    const EntityHandle handle = owner->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    const Entry* entry = FindLocked(handle, key);
    // The owner may have left the world while its entry remains, so its handle is checked too; out
    // is untouched on failure.
    if (entry == nullptr || entry->owner.Resolve() == nullptr) return false;
    *out = *entry;
    return true;
}

int32_t EffectSet::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

void EffectSet::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::fill(g_entries, g_entries + g_count, Entry{});
    g_count = 0;
}
