/*
 * Sets up and retires attachment objects in place, without allocating or freeing: building marks
 * an object live, and Destroy only clears that mark and the owner handle.
 */
#include "engine/actors/attachment_base.h"

void AttachmentBase::Construct(AttachmentBase* object, int32_t kind, const uint64_t (&value)[2], uint64_t a,
                               uint64_t b) {
    object->kind = kind;
    object->value[0] = value[0];
    object->value[1] = value[1];
    object->words[0] = a;
    object->words[1] = b;
    object->live = 1;
}

void AttachmentBase::ConstructKind(AttachmentBase* object, int32_t kind, const EntityHandle& handle,
                                   const void* config) {
    // Construct leaves the handle and the configuration as they were, so both are filled in after
    // it.
    Construct(object, kind, kAttachmentDefaultValue, 0, 0);
    object->attachedTo = handle;
    object->config = config;
}

void AttachmentBase::Destroy(AttachmentBase* object) {
    object->live = 0;
    object->attachedTo = EntityHandle{};
}

void AttachmentBase::OnRemove(uint64_t /*value*/) {
    removed = 1;
    attachedTo = EntityHandle{};
}

bool AttachmentBase::AcceptsQuery(const AttachmentBase* other) const {
    return live != 0 && other != nullptr && other->live != 0;
}

void Entity::DetachObject(WorldEntity* entity, AttachmentBase* object, const void* /*reason*/) {
    if (object == nullptr) return;
    // With an entity given, an object attached to a different one keeps its handle; a null entity
    // detaches it from any.
    if (entity == nullptr || object->attachedTo.Resolve() == entity) object->attachedTo = EntityHandle{};
}
