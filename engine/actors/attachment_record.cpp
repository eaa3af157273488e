/*
 * Creates zeroed attachment records in engine memory and gives them back; Release passes the same
 * size Create asked for, runs no destructor and accepts null.
 */
#include "engine/actors/attachment_record.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

AttachmentRecord* AttachmentRecord::Create(uint64_t name, uint32_t flags) {
    void* block = MemAlloc(sizeof(AttachmentRecord));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(AttachmentRecord));
    auto* record = new (block) AttachmentRecord{};
    record->name = name;
    record->flags = flags;
    return record;
}

void AttachmentRecord::Release(AttachmentRecord* record) {
    if (record != nullptr) MemFree(record, sizeof(AttachmentRecord));
}
