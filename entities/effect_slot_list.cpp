/*
 * Builds and frees a character's effect slot list, two heap blocks sized by the shared effect-slot
 * record. Release works out the block sizes from the list's count, so that count must stay as Make
 * set it.
 */
#include "entities/effect_slot_list.h"

#include <new>

#include "engine/data/named_ref.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"

namespace {
const EffectSlotRecord* g_record = nullptr;

bool CarriesEffectSlots(const TypeRecord* type) {
    for (uint64_t kind : EffectSlotList::kCarrierTypes) {
        if (IsOfClass(type, TypeRegistry::Find(kind))) return true;
    }
    return false;
}
}  // namespace

void SetEffectSlotRecord(const EffectSlotRecord* record) {
    g_record = record;
}

const EffectSlotRecord* GetEffectSlotRecord() {
    // A record set by hand wins over the data table; setting null brings the table back.
    if (g_record != nullptr) return g_record;
    // The reference is built once, on the first call that needs it, but resolved anew on each such
    // call.
    static const NamedRef table = [] {
        NamedRef ref;
        NamedRef::Init(&ref, EffectSlotList::kTableName, EffectSlotList::kTableGroup);
        return ref;
    }();
    return static_cast<const EffectSlotRecord*>(NamedRef::Get(&table));
}

// The list lives as long as its character, so it comes from the current heap rather than a
// scoped temporary allocator that would take it back at the end of the spawn.
EffectSlotList** EffectSlotList::Make(EffectSlotList** out, const TypeRecord* type) {
    *out = nullptr;
    const EffectSlotRecord* record = GetEffectSlotRecord();
    // A count of 0 or less also gives null, so a list that exists has at least one entry.
    if (!CarriesEffectSlots(type) || record == nullptr || record->count <= 0) return out;
    const int32_t count = record->count;
    void* listBlock = MemAlloc(sizeof(EffectSlotList));
    if (listBlock == nullptr) return out;
    void* entryBlock = MemAlloc(sizeof(EffectSlotEntry) * static_cast<size_t>(count));
    if (entryBlock == nullptr) {
        // Gives the first block back, so a failed Make keeps no memory.
        MemFree(listBlock, sizeof(EffectSlotList));
        return out;
    }
    auto* entries = static_cast<EffectSlotEntry*>(entryBlock);
    for (int32_t i = 0; i < count; ++i) new (&entries[i]) EffectSlotEntry{nullptr, 0, 1, kNeverTime};
    *out = new (listBlock) EffectSlotList{count, entries};
    return out;
}

void EffectSlotList::Release(EffectSlotList* list) {
    if (list == nullptr) return;
    MemFree(list->entries, sizeof(EffectSlotEntry) * static_cast<size_t>(list->count));
    MemFree(list, sizeof(EffectSlotList));
}
