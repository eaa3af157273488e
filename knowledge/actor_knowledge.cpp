/*
 * Holds a fixed array of owned records: AddEntry appends, the destructor deletes what was added,
 * and both lookups scan in insertion order, passing over records whose active byte is zero.
 */
#include "knowledge/actor_knowledge.h"

#include "gameplay/pointer_list64.h"

#include <new>

#include "engine/memory/memory.h"

void* ActorKnowledge::operator new(size_t size) {
    void* block = MemAlloc(size);
    // Throwing here means a constructor is never run on a null address.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void ActorKnowledge::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

ActorKnowledge::~ActorKnowledge() {
    for (int32_t i = 0; i < entryCount; ++i) delete entries[i];
}

// The base keeps its records as they are; classes that age or expire them override this.
void ActorKnowledge::Tick(Character* /*character*/) {}

bool ActorKnowledge::AddEntry(KnowledgeEntry* entry) {
    // A full array (32 records) deletes the offered record, so after a false return the caller's
    // pointer is dangling.
    if (entryCount == kCapacity) {
        delete entry;
        return false;
    }
    entries[entryCount++] = entry;
    return true;
}

void ActorKnowledge::QueryRecords(PointerList64* out) const {
    out->count = 0;
    for (int32_t i = 0; i < entryCount && out->count < PointerList64::kCapacity; ++i)
        if (entries[i]->active != 0) out->items[out->count++] = entries[i];
}

void ActorKnowledge::MarkEntry4(ActorKnowledge* /*knowledge*/, KnowledgeEntry* entry) {
    entry->markCode = 4;
}

KnowledgeEntry* ActorKnowledge::FindNewestByHandle(ActorKnowledge* knowledge, const EntityHandle& handle) {
    if (knowledge == nullptr) return nullptr;
    KnowledgeEntry* newest = nullptr;
    for (int32_t i = 0; i < knowledge->entryCount; ++i) {
        KnowledgeEntry* entry = knowledge->entries[i];
        if (entry->active == 0 || entry->subject != handle) continue;
        // The strict comparison keeps the earlier record on equal stamps: with stamps 5, 9, 9 the
        // second one is returned.
        if (newest == nullptr || entry->stamp > newest->stamp) newest = entry;
    }
    return newest;
}
