/*
 * Creates and frees the behaviour state record in heap memory, constructing and destroying it by
 * hand.
 */
#include "character/class/behaviour_state_record.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

BehaviourStateRecord* BehaviourStateRecord::Create() {
    void* block = MemAlloc(sizeof(BehaviourStateRecord));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(BehaviourStateRecord));
    // The constructor then sets the nonzero defaults, such as spawnTargetIndex at -1.
    return new (block) BehaviourStateRecord;
}

void BehaviourStateRecord::Release(BehaviourStateRecord* record) {
    if (record == nullptr) return;
    record->~BehaviourStateRecord();
    MemFree(record, sizeof(BehaviourStateRecord));
}
