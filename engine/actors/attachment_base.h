#pragma once

// The base of the small world objects that hang on an entity from the side (markers, snapped
// props): a kind, the 16-byte value and two words it was built with, its position, the entity
// it is attached to, and a member area its kinds keep their own values in.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class AttachmentBase {
public:
    virtual ~AttachmentBase() = default;

    static void Construct(AttachmentBase* object, int32_t kind, const uint64_t (&value)[2], uint64_t a,
                          uint64_t b);
    // The kind's own form: built for the handle's entity with its configuration.
    static void ConstructKind(AttachmentBase* object, int32_t kind, const EntityHandle& handle,
                              const void* config);
    static void Destroy(AttachmentBase* object);
    // The engine's removal: the object leaves whatever it was attached to.
    virtual void OnRemove(uint64_t value);
    // Whether another object may query this one; the base accepts a live object.
    virtual bool AcceptsQuery(const AttachmentBase* other) const;

    int32_t kind = 0;
    uint64_t value[2] = {};
    uint64_t words[2] = {};
    const void* config = nullptr;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    EntityHandle attachedTo;
    uint8_t live = 0;
    uint8_t removed = 0;
    Vec4 memberArea[2] = {};
};

// The engine's default value an attachment is built with.
inline constexpr uint64_t kAttachmentDefaultValue[2] = {0, 0};

namespace Entity {

// The object is no longer attached to the entity (null: to whatever holds it).
void DetachObject(WorldEntity* entity, AttachmentBase* object, const void* reason);

}  // namespace Entity
