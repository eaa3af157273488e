#pragma once

// A table of sixteen slots at the start of an engine object. Each add makes one engine
// object of its kind, registers it with the table's registry and fills the first free slot
// with it and its setting and weight bytes. The four adds differ only in the kind made.

#include <cstdint>

#include "engine/sync/sync.h"

struct EngineSlotRegistry;
struct SlotObject;

struct SlotTable16 {
    static constexpr int32_t kSlotCount = 16;

    struct Slot {
        SlotObject* object;  // null while the slot is free
        uint8_t setting;
        uint8_t weight;
        uint8_t weightCopy;
        uint8_t engineBytes[5];
    };

    Slot slots[kSlotCount];
    EngineSlotRegistry* registry;
    uint8_t dirty;
    uint8_t enabled;  // while 0 every add does nothing
    int32_t heapId;   // the made objects come from this heap
    RwLock lock;

    // The owning engine object's set-up of its table: every slot free, enabled, dirty.
    static void Init(SlotTable16* table, EngineSlotRegistry* registry, int32_t heapId);

    static void Add(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                    void* context, uint8_t extra);
    static void Add2(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                     void* context);
    static void Add3(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                     void* context, uint8_t extraA, uint8_t extraB);
    static void Add4(SlotTable16* table, const void* descriptor, uint8_t setting, uint8_t weight,
                     void* context, uint8_t extra);

    // The made objects in the slots, freed; the slots become free.
    static void Release(SlotTable16* table);
};
