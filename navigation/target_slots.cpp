/*
 * Keeps a character's target slots in a fixed array whose occupancy mask decides which entries
 * count. Both forms of Add claim a slot through the same helper and then overwrite the whole
 * entry; the fill form also allocates a target array that the slot owns until it is removed,
 * released or reset. Lookups by key go through Find, and the flat walks pass over slots without
 * targets. Reservation marks set on an entry are what PickRandom draws from.
 */
#include "navigation/target_slots.h"

#include <bit>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/memory/memory.h"
#include "engine/points/point_table.h"
#include "engine/spatial/body_shape.h"
#include "engine/world/relocate_pointer.h"
#include "navigation/character_reads.h"

namespace {

// The size passed is the one used for the allocation, so capacity must not change while the slot
// owns targets. Clearing the pointer keeps a second call from freeing the block again.
void FreeTargets(TargetSlots::Entry* entry) {
    if (entry->targets != nullptr) MemFree(entry->targets, sizeof(TargetEntry) * entry->capacity);
    entry->targets = nullptr;
}

// The occupancy bit is set here, before the entry has contents, so the caller must fill the entry
// at once. With slots 0 and 2 in use (mask 5), slot 1 is taken.
int32_t TakeFreeSlot(TargetSlots* slots, uint64_t key) {
    if (!Check(TargetSlots::Find(slots, key) < 0, "Find(slots, key) < 0", "target slot key already present"))
        return -1;
    for (int32_t i = 0; i < TargetSlots::kSlotCount; ++i) {
        if ((slots->occupied >> i & 1u) != 0) continue;
        slots->occupied = static_cast<uint8_t>(slots->occupied | (1u << i));
        return i;
    }
    Check(false, "free target slot", "every target slot is in use");
    return -1;
}

}  // namespace

void TargetSlots::Reset(TargetSlots* slots) {
    for (Entry& entry : slots->entries) {
        // Entries are freed whatever the mask says, so each must hold either null or a block it
        // owns when this is called.
        FreeTargets(&entry);
        entry = Entry{};
    }
    slots->occupied = 0;
    slots->current = -1;
    slots->changed = 0;
}

int32_t TargetSlots::Find(const TargetSlots* slots, uint64_t key) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // The mask test matters because a cleared entry has key 0, which a search for key 0 would
        // otherwise match.
        if ((slots->occupied >> i & 1u) != 0 && slots->entries[i].key == key) return i;
    }
    return -1;
}

TargetSlots::Entry* TargetSlots::Find(TargetSlots* slots, uint64_t key, int32_t* outIndex) {
    const int32_t index = Find(static_cast<const TargetSlots*>(slots), key);
    if (index < 0) return nullptr;
    // The index is written only when the key is found; on null the caller's variable keeps its
    // value.
    if (outIndex != nullptr) *outIndex = index;
    return &slots->entries[index];
}

int32_t TargetSlots::Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count,
                         GatherCallback gather, void* context) {
    const int32_t index = TakeFreeSlot(slots, key);
    if (index >= 0)
        slots->entries[index] = Entry{key, nullptr, gather, context, capacity, count, nullptr, {}, 0};
    return index;
}

int32_t TargetSlots::Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count, FillCallback fill,
                         void* argument) {
    const int32_t index = TakeFreeSlot(slots, key);
    if (index < 0) return -1;
    Entry& entry = slots->entries[index];
    // The entry is complete before any allocation, with null targets, so the early returns below
    // leave a valid slot that the target walks skip.
    entry = Entry{key, nullptr, nullptr, argument, capacity, count, nullptr, {}, 0};
    if (fill == nullptr || capacity <= 0) return index;
    entry.targets = static_cast<TargetEntry*>(MemAlloc(sizeof(TargetEntry) * capacity));
    if (entry.targets == nullptr) return index;
    const int32_t written = fill(entry.targets, capacity, argument);
    // The callback's answer is held to the block's size, since the walks trust count: with
    // capacity 4, an answer of 6 becomes 4 and -1 becomes 0.
    entry.count = written < 0 ? 0 : (written > capacity ? capacity : written);
    return index;
}

void TargetSlots::RemoveByKey(TargetSlots* slots, uint64_t key) {
    const int32_t index = Find(slots, key);
    if (index < 0) return;
    FreeTargets(&slots->entries[index]);
    slots->entries[index] = Entry{};
    slots->occupied = static_cast<uint8_t>(slots->occupied & ~(1u << index));
}

void* TargetSlots::FindPayload(const TargetSlots* slots, uint64_t key) {
    const int32_t index = Find(slots, key);
    return index < 0 ? nullptr : slots->entries[index].payload;
}

int32_t TargetSlots::CountFlagged(const TargetSlots* slots, uint64_t key) {
    const int32_t index = Find(slots, key);
    if (index < 0) return 0;
    const Entry& entry = slots->entries[index];
    if (entry.targets == nullptr) return 0;
    return std::popcount(entry.reserved[0]) + std::popcount(entry.reserved[1]);
}

TargetEntry* TargetSlots::PickRandom(TargetSlots* slots, uint64_t key) {
    const int32_t marked = CountFlagged(slots, key);
    // This also covers a missing key, so the Find below cannot give -1 and the modulo never has a
    // zero divisor.
    if (marked == 0) return nullptr;
    Entry& entry = slots->entries[Find(slots, key)];
    // pick counts marked targets to pass over. With marks on 1, 4 and 9 and a pick of 1, target 1
    // is passed and target 4 returned.
    int32_t pick = static_cast<int32_t>(RandomUInt() % static_cast<uint32_t>(marked));
    for (int32_t i = 0; i < 128 && i < entry.count; ++i) {
        if ((entry.reserved[i / 64] >> (i % 64) & 1u) == 0) continue;
        if (pick-- == 0) return &entry.targets[i];
    }
    return nullptr;
}

// The output is written only on success; a false answer leaves it untouched.
bool TargetEntry::ResolvePosition(const TargetEntry* entry, Vec4* out) {
    if (GetType(entry) == kRegisteredPoint) {
        const PointEntry* point = PointTable::Find(GetPointTable(), entry->pointIndex);
        if (point == nullptr) return false;
        *out = point->position;
        return true;
    }
    const WorldEntity* entity = GetHandle(entry).Resolve();
    if (entity == nullptr) return false;
    if (GetType(entry) != kEntityPart) {
        *out = entity->transform.position;
        return true;
    }
    const Character* character = CastAnyToCharacter(const_cast<WorldEntity*>(entity));
    const BodyShape* shape = character != nullptr ? BodyShapeOf(character) : nullptr;
    // The part index is checked against the current shape, because the entry stores only a number
    // and the shape is looked up anew on each call.
    if (shape == nullptr || entry->partIndex < 0 || entry->partIndex >= shape->count) return false;
    const BodyPart& part = shape->parts[entry->partIndex];
    *out = (part.start + part.end) * 0.5f;
    out->w = 1.0f;
    return true;
}

TargetEntry* TargetSlots::GetEntry(TargetSlots* slots, int32_t index) {
    if (slots == nullptr || index < 0) return nullptr;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        Entry& entry = slots->entries[i];
        if ((slots->occupied >> i & 1u) == 0 || entry.targets == nullptr) continue;
        if (index < entry.count) return &entry.targets[index];
        // The index is reduced by each slot's targets in turn: with 3 targets in slot 0 and 4 in
        // slot 2, index 5 becomes 2 and names the third target of slot 2. Removing a slot
        // therefore shifts the indices after it.
        index -= entry.count;
    }
    return nullptr;
}

int32_t TargetSlots::CollectEntries(const TargetSlots* slots, TargetEntry* out, int32_t capacity) {
    if (slots == nullptr || out == nullptr) return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < kSlotCount && written < capacity; ++i) {
        const Entry& entry = slots->entries[i];
        if ((slots->occupied >> i & 1u) == 0 || entry.targets == nullptr) continue;
        for (int32_t t = 0; t < entry.count && written < capacity; ++t) out[written++] = entry.targets[t];
    }
    return written;
}

EntityHandle TargetEntry::GetHandle(const TargetEntry* entry) {
    EntityHandle handle;
    handle.slot = reinterpret_cast<HandleSlot*>(static_cast<uintptr_t>(entry->words[0]));
    handle.id = static_cast<int32_t>(entry->words[1]);
    return handle;
}

void TargetEntry::SetHandle(TargetEntry* entry, const EntityHandle& handle) {
    entry->words[0] = reinterpret_cast<uintptr_t>(handle.slot);
    // Going through uint32_t keeps a negative id from spreading its sign into the upper half of
    // the word; GetHandle's cast gives the same id back.
    entry->words[1] = static_cast<uint32_t>(handle.id);
}

void TargetSlots::UpdateEntry(TargetEntry* entry, const char* label, int32_t mode, const Vec4& point) {
    if (mode != 256) return;
    // Only the pointer is kept, so the text must outlive the entry's use of it.
    entry->label = label;
    entry->labelPoint = point;
}

TargetSlots::Entry* TargetSlots::GetOccupiedEntry(TargetSlots* slots, int32_t index) {
    // The range is tested before the shift, which is undefined for a negative count.
    if (index < 0 || index >= kSlotCount || (slots->occupied >> index & 1u) == 0) return nullptr;
    return &slots->entries[index];
}

void TargetSlots::MarkReserved(Entry* entry, int32_t target) {
    if (target < 0 || target >= 128) return;
    // Target 70 is bit 6 of the second word. The 64-bit one is needed for shifts of 32 and more.
    entry->reserved[target / 64] |= uint64_t{1} << (target % 64);
}

void TargetSlots::ReleaseSlot(TargetSlots* slots, int32_t index) {
    if (index < 0 || index >= kSlotCount) return;
    FreeTargets(&slots->entries[index]);
    slots->entries[index] = Entry{};
    slots->occupied = static_cast<uint8_t>(slots->occupied & ~(1u << index));
    // Releasing a slot other than the current one changes neither current nor changed.
    if (slots->current != index) return;
    slots->current = -1;
    slots->changed = 1;
}

void TargetSlots::Relocate(TargetSlots* slots, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    for (int32_t i = 0; i < kSlotCount; ++i)
        if ((slots->occupied & (1u << i)) != 0)
            MoveIfInside(slots->entries[i].context, delta, oldBegin, oldEnd);
}
