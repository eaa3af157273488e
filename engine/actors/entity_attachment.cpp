/*
 * Creates, binds and releases attachments; one made by Create has to be given back through
 * Release.
 */
#include "engine/actors/entity_attachment.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

EntityAttachment* EntityAttachment::Create() {
    void* block = MemAlloc(sizeof(EntityAttachment));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(EntityAttachment));
    return new (block) EntityAttachment{};
}

void EntityAttachment::Release(EntityAttachment* attachment) {
    if (attachment == nullptr) return;
    // Placement new built the object, so its destructor is called by hand before the memory goes,
    // with the same size Create asked for.
    attachment->~EntityAttachment();
    MemFree(attachment, sizeof(EntityAttachment));
}

void EntityAttachment::Bind(EntityAttachment* attachment, const WorldEntity* owner, uint64_t key) {
    attachment->key = key;
    attachment->owner = EntityHandle::FromEntity(owner);
}
