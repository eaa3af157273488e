#pragma once

// A character's eight target slots: keyed entries with an occupancy mask. A slot either keeps
// a gather callback that fills its items when asked, or holds position targets filled once,
// when it is added, with the points it reserved marked in two masks.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

// One position target of a slot: the world point it stands for, the entity it belongs to (its
// handle in the two words, empty when zero) and its value.
struct TargetEntry {
    // The low two bits are the entry's type: 0 a registered point (pointIndex), 1 an entity,
    // 2 a part of an entity (partIndex), 3 an entity's indexed record (recordIndex).
    uint8_t flags;
    uint16_t pointIndex;
    int32_t partIndex;
    int32_t recordIndex;
    uint64_t kind;
    uint64_t words[2];
    float weight;
    uint64_t extra;
    // What a developer label on the entry says and where, in its holder's frame.
    const char* label;
    Vec4 labelPoint;

    static constexpr int32_t kRegisteredPoint = 0;
    static constexpr int32_t kEntity = 1;
    static constexpr int32_t kEntityPart = 2;
    static constexpr int32_t kEntityRecord = 3;
    static int32_t GetType(const TargetEntry* entry) { return entry->flags & 3; }
    // The position by the entry's type: the registered point, the entity's position, the
    // middle of its body part, or its record's place (the entity's own position: the engine
    // keeps no record list per entity here). False when the entry is stale: no such point, the
    // entity gone, or no such part.
    static bool ResolvePosition(const TargetEntry* entry, Vec4* out);
    // The entry's entity (a registered point names none).
    static EntityHandle GetHandle(const TargetEntry* entry);
    static void SetHandle(TargetEntry* entry, const EntityHandle& handle);
    static uint64_t GetValue(const TargetEntry* entry) { return entry->extra; }
};

struct TargetSlots {
    static constexpr int32_t kSlotCount = 8;

    // Fills up to `capacity` items for the entry; answers how many it wrote.
    using GatherCallback = int32_t (*)(void* items, int32_t capacity, void* context);
    // Writes up to `capacity` position targets; answers how many it wrote.
    using FillCallback = int32_t (*)(TargetEntry* entries, int32_t capacity, void* argument);

    struct Entry {
        uint64_t key;
        void* payload;
        GatherCallback gather;
        void* context;
        int32_t capacity;
        int32_t count;
        TargetEntry* targets;  // owned; null for a gathering slot
        uint64_t reserved[2];  // bit i: target i holds a reservation of its point
        uint8_t flags;         // bit 0: the slot's owner wants a target
    };
    static constexpr uint8_t kWantsTarget = 0x01;
    Entry entries[kSlotCount];
    uint8_t occupied;      // bit N: entry N is in use
    int32_t current = -1;  // the slot the character attends to; -1 for none
    uint8_t changed;       // set when the slots changed under the character

    // Clears every slot.
    static void Reset(TargetSlots* slots);
    // The lowest free slot takes the entry; a key already present or a full container is a
    // failed check (-1).
    static int32_t Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count,
                       GatherCallback gather, void* context);
    // The same for position targets: the slot's targets are filled through the callback at
    // once (count is 0: the callback says how many). Without memory for them the slot stays
    // empty of targets.
    static int32_t Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count, FillCallback fill,
                       void* argument);
    static int32_t Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count, std::nullptr_t,
                       void* context) {
        return Add(slots, key, capacity, count, static_cast<GatherCallback>(nullptr), context);
    }
    // Frees the slot of the key; nothing when no slot holds it.
    static void RemoveByKey(TargetSlots* slots, uint64_t key);
    // The slot index of the key, or -1.
    static int32_t Find(const TargetSlots* slots, uint64_t key);
    // The slot with the key and its index (0..7), or null.
    static Entry* Find(TargetSlots* slots, uint64_t key, int32_t* outIndex);
    static void* FindPayload(const TargetSlots* slots, uint64_t key);
    // The entry at `index` of the slots' targets taken in slot order (slot 0's first), or null
    // past the last one.
    static TargetEntry* GetEntry(TargetSlots* slots, int32_t index);
    // Copies up to `capacity` targets, in the order GetEntry counts them; returns how many.
    static int32_t CollectEntries(const TargetSlots* slots, TargetEntry* out, int32_t capacity);
    // One of the key's targets marked in its masks, chosen at random (one draw); null when no
    // slot holds the key or none of its targets is marked.
    static TargetEntry* PickRandom(TargetSlots* slots, uint64_t key);
    // Labels the entry (mode 256: the text with the point in its holder's frame); other modes
    // leave it as it is.
    static void UpdateEntry(TargetEntry* entry, const char* label, int32_t mode, const Vec4& point);
    // The number of marked targets of the key's slot; 0 without one.
    static int32_t CountFlagged(const TargetSlots* slots, uint64_t key);
    // The entry at the index while its slot is occupied, else null (also for an index past 7).
    static Entry* GetOccupiedEntry(TargetSlots* slots, int32_t index);
    // Marks target i of the slot as holding a reservation.
    static void MarkReserved(Entry* entry, int32_t target);
    // Frees the slot at the index; when it was the current slot, none is current and the
    // slots changed.
    static void ReleaseSlot(TargetSlots* slots, int32_t index);
    // After a block moved from [oldBegin, oldEnd): the contexts of occupied slots that point
    // into it (a gathering slot's character) move by the delta.
    static void Relocate(TargetSlots* slots, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
};
