#pragma once

// The object a character keeps while a networked session replicates it: 32 slot records, a
// value the session reads and a pending flag. Offline runs never make one.

#include <cstdint>

struct ReplicaSlot {
    uint64_t a = 0;
    uint64_t b = 0;
    uint32_t c = 0;
    uint16_t d = 1;
};

class ReplicaObject {
public:
    static constexpr int32_t kSlotCount = 32;

    virtual ~ReplicaObject() = default;

    // Allocated zero-filled from the current heap with its slots set up; null when memory ran out.
    static ReplicaObject* Create();
    // Slots from `first` on take their initial form.
    static void InitSlots(ReplicaSlot* slots, int32_t first);
    static void Finish(ReplicaObject* object);
    // Destroys and frees an object Create made; nothing for null.
    static void Destroy(ReplicaObject* object);
    static void SetPendingFlag(ReplicaObject* object) { object->flag = 1; }
    static float GetValue(const ReplicaObject* object) { return object->value; }

    uint8_t items[2][16] = {};
    uint64_t words[4] = {};
    void* subObjects[3] = {};
    ReplicaSlot slots[kSlotCount];
    float value = 0.0f;
    uint8_t flag = 0;
    uint8_t finished = 0;
};
