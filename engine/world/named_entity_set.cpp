/*
 * Keeps one global table of unique name keys in fixed slots, where a negative index marks a free
 * one. The static methods all work on that table and take no lock, so callers must not overlap.
 */
#include "engine/world/named_entity_set.h"

#include <cstring>

namespace {

// Free slots carry index -1 from the start, before any set-up ran.
NamedEntitySet MakeEmpty() {
    NamedEntitySet set{};
    for (NamedEntitySlot& slot : set.slots) slot.index = -1;
    return set;
}

NamedEntitySet g_set = MakeEmpty();

void EmptySlots(NamedEntitySet* set) {
    for (NamedEntitySlot& slot : set->slots) slot = {-1, 0};
    std::memset(set->summary, 0, sizeof(set->summary));
    set->count = 0;
}

}  // namespace

void NamedEntitySet::Prepare() {
    EmptySlots(&g_set);
    g_set.prepared = 1;
}

void NamedEntitySet::Init() {
    g_set.initialised = 1;
}

// Leaves the prepared and initialised flags set, unlike ResetForTests.
void NamedEntitySet::Reset() {
    EmptySlots(&g_set);
}

// Scans every slot, since a duplicate may sit past the first free one. The stored index is the
// count before adding, so the first name gets 0 and the next 1.
bool NamedEntitySet::AddName(uint64_t nameKey) {
    int32_t free = -1;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (g_set.slots[i].index >= 0 && g_set.slots[i].nameKey == nameKey) return false;
        if (g_set.slots[i].index < 0 && free < 0) free = i;
    }
    if (free < 0) return false;
    g_set.slots[free] = {g_set.count++, nameKey};
    return true;
}

NamedEntitySet* NamedEntitySet::Get() {
    return &g_set;
}

void NamedEntitySet::ResetForTests() {
    g_set = MakeEmpty();
}
