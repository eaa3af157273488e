/*
 * Builds a replica object by constructing it in zeroed heap memory, and takes it down with an
 * explicit destructor call before the sized free.
 */
#include "character/core/replica_object.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

ReplicaObject* ReplicaObject::Create() {
    void* block = MemAlloc(sizeof(ReplicaObject));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ReplicaObject));
    auto* object = new (block) ReplicaObject;
    InitSlots(object->slots, 0);
    Finish(object);
    return object;
}

void ReplicaObject::InitSlots(ReplicaSlot* slots, int32_t first) {
    // A fresh slot is not all zero: its d starts at 1.
    for (int32_t i = first; i < kSlotCount; ++i) slots[i] = ReplicaSlot{};
}

void ReplicaObject::Finish(ReplicaObject* object) {
    object->finished = 1;
}

void ReplicaObject::Destroy(ReplicaObject* object) {
    if (object == nullptr) return;
    object->~ReplicaObject();
    MemFree(object, sizeof(ReplicaObject));
}
