/*
 * Makes and frees heap copies of a parameter list, so that a key can be renamed without touching
 * the source.
 */
#include "engine/events/named_event_params.h"

#include <new>

#include "engine/memory/memory.h"

NamedEventParams* NamedEventParams::Create(const NamedEventParams* source, uint64_t renameFrom,
                                           uint64_t renameTo, const HeapTag* tag) {
    void* block = MemAllocTaggedAligned(sizeof(NamedEventParams), tag, alignof(NamedEventParams));
    if (block == nullptr) return nullptr;
    auto* copy = new (block) NamedEventParams(*source);
    // Every matching entry is renamed, and the second bound keeps a count above 16 inside the
    // array.
    for (int32_t i = 0; i < copy->count && i < kCapacity; ++i)
        if (copy->parameters[i].key == renameFrom) copy->parameters[i].key = renameTo;
    return copy;
}

void NamedEventParams::Release(NamedEventParams* list, const HeapTag* tag) {
    if (list == nullptr) return;
    MemFreeTagged(list, sizeof(NamedEventParams), tag, alignof(NamedEventParams));
}
