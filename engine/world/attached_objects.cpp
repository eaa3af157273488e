/*
 * Keeps an entity's attachments as records in one fixed-size list, found by a linear search on the
 * key. AttachObject allocates the list when the first record comes, and the lookups read a null
 * list as empty.
 */
#include "engine/world/attached_objects.h"

#include <new>

#include "engine/memory/memory.h"
#include "engine/world/entity.h"

namespace {

AttachRecord* FindIn(AttachedObjectList* list, uint64_t key) {
    if (list == nullptr) return nullptr;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->records[i].key == key) return &list->records[i];
    return nullptr;
}

}  // namespace

AttachRecord* WorldEntity::AttachObject(const AttachRecord& record) {
    // A known key is overwritten in place before capacity is tested, so replacing works with all
    // 16 records taken and keeps the order.
    if (AttachRecord* known = FindIn(attachedObjects, record.key)) {
        *known = record;
        return known;
    }
    if (attachedObjects == nullptr) {
        void* block = MemAlloc(sizeof(AttachedObjectList));
        if (block == nullptr) return nullptr;
        // The block is raw memory; constructing the list in it sets count to zero.
        attachedObjects = new (block) AttachedObjectList;
    }
    if (attachedObjects->count == AttachedObjectList::kCapacity) return nullptr;
    AttachRecord* stored = &attachedObjects->records[attachedObjects->count++];
    *stored = record;
    return stored;
}

const AttachRecord* FindAttachedObject(const WorldEntity* entity, uint64_t key) {
    return entity != nullptr ? FindIn(entity->attachedObjects, key) : nullptr;
}

int32_t CountAttachedObjects(const WorldEntity* entity) {
    return entity != nullptr && entity->attachedObjects != nullptr ? entity->attachedObjects->count : 0;
}
