/*
 * Allocates, fills and frees a character's fixed-size channel set on the engine heap.
 */
#include "engine/actors/channel_set.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

ChannelSet* ChannelSet::Create(const WorldEntity* owner) {
    void* block = MemAlloc(sizeof(ChannelSet));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ChannelSet));
    auto* set = new (block) ChannelSet{};
    set->owner = EntityHandle::FromEntity(owner);
    return set;
}

void ChannelSet::Release(ChannelSet* set) {
    // The size matches the one Create allocated; no destructor is run.
    if (set != nullptr) MemFree(set, sizeof(ChannelSet));
}

bool ChannelSet::Add(ChannelSet* set, int32_t index, uint8_t byte) {
    // Entries stay packed from 0, so count is also the next free slot.
    if (set->count == kCapacity) return false;
    set->entries[set->count++] = Entry{index, byte, {}, {}};
    return true;
}
