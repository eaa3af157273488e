/*
 * Keeps a fixed array of refused (kind, key) pairs behind one mutex, so a pair that is absent from
 * the array is allowed. Lookups scan only the used front of the array, whose end the count marks.
 */
#include "engine/data/archetype_query.h"

#include <algorithm>
#include <mutex>

namespace {

struct Refusal {
    uint64_t kindId;
    uint64_t key;
};

std::mutex g_lock;
Refusal g_refusals[ArchetypeQuery::kRefusalCapacity];
int32_t g_count = 0;

Refusal* FindLocked(uint64_t kindId, uint64_t key) {
    Refusal* end = g_refusals + g_count;
    Refusal* at =
        std::find_if(g_refusals, end, [&](const Refusal& r) { return r.kindId == kindId && r.key == key; });
    return at != end ? at : nullptr;
}

}  // namespace

int32_t* ArchetypeQuery::Allows(int32_t* out, uint64_t kindId, uint64_t key, int32_t /*zero*/) {
    std::lock_guard<std::mutex> hold(g_lock);
    *out = FindLocked(kindId, key) != nullptr ? 0 : 1;
    return out;
}

bool ArchetypeQuery::SetRefused(uint64_t kindId, uint64_t key, bool refused) {
    std::lock_guard<std::mutex> hold(g_lock);
    Refusal* at = FindLocked(kindId, key);
    if (!refused) {
        // The last pair fills the gap and keeps the used front dense: with three pairs held,
        // removing the first leaves the third in its place and a count of 2.
        if (at != nullptr) *at = g_refusals[--g_count];
        return true;
    }
    if (at != nullptr) return true;
    if (g_count == kRefusalCapacity) return false;
    g_refusals[g_count++] = Refusal{kindId, key};
    return true;
}

void ArchetypeQuery::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
