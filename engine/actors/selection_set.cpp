/*
 * Keeps a small array of weighted entries, unique by key and in the order they were added, picks
 * the heaviest one a request allows, and hashes positions into cell keys. Put and Remove keep the
 * array packed, because the searches scan only up to the count.
 */
#include "engine/actors/selection_set.h"

#include <cmath>

namespace {

int32_t IndexOf(const SelectionSet* set, uint64_t key) {
    for (int32_t i = 0; i < set->count; ++i)
        if (set->entries[i].key == key) return i;
    return -1;
}

bool Allows(const SelectionSet::Entry& entry, const SelectionRequest& request) {
    // The negated test refuses a NaN weight along with zero and negative ones.
    if (!(entry.weight > 0.0f)) return false;
    return (entry.flags & SelectionSet::kNeedsTarget) == 0 || request.hasTarget != 0;
}

// Flooring keeps the cells even across zero: 2.7 goes to 2 and -0.3 to -1, where a plain cast
// would give 0. The bound keeps the cast within the range of int64_t.
uint64_t MixCell(uint64_t hash, float value) {
    // A position far outside any level (or not a number) files under one cell.
    const auto cell = std::fabs(value) < 1.0e15f ? static_cast<int64_t>(std::floor(value)) : 0;
    hash ^= static_cast<uint64_t>(cell);
    return hash * 0x100000001b3ull;
}

}  // namespace

bool SelectionSet::Put(SelectionSet* set, const Entry& entry) {
    const int32_t at = IndexOf(set, entry.key);
    if (at >= 0) {
        set->entries[at] = entry;
        return true;
    }
    if (set->count >= kCapacity) return false;
    set->entries[set->count++] = entry;
    return true;
}

void SelectionSet::Remove(SelectionSet* set, uint64_t key) {
    const int32_t at = IndexOf(set, key);
    if (at < 0) return;
    // Shifting the later entries down, rather than moving the last one in, keeps the order that
    // decides ties in Evaluate.
    for (int32_t i = at + 1; i < set->count; ++i) set->entries[i - 1] = set->entries[i];
    --set->count;
}

const SelectionSet::Entry* SelectionSet::Find(const SelectionSet* set, uint64_t key) {
    const int32_t at = IndexOf(set, key);
    return at >= 0 ? &set->entries[at] : nullptr;
}

bool SelectionSet::Evaluate(const SelectionSet* set, const SelectionRequest& request, SelectionChoice* out) {
    const Entry* best = nullptr;
    for (int32_t i = 0; i < set->count; ++i) {
        const Entry& entry = set->entries[i];
        if (!Allows(entry, request)) continue;
        // Strictly greater, so of the weights 2, 5, 5 the second entry stays chosen.
        if (best == nullptr || entry.weight > best->weight) best = &entry;
    }
    if (best == nullptr) return false;
    out->key = best->key;
    out->action = best->action;
    out->flags = best->flags;
    return true;
}

uint64_t SelectionSet::KeyForPosition(const Vec4& position) {
    uint64_t hash = 0xcbf29ce484222325ull;
    hash = MixCell(hash, position.x);
    hash = MixCell(hash, position.y);
    return MixCell(hash, position.z);
}
