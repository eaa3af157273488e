#pragma once

// The engine's attachment component of an entity: the objects attached to it, by handle, in
// the order they were attached.

#include <cstdint>

#include "engine/world/entity.h"

struct AttachmentComponent {
    static constexpr int32_t kHandleCount = 8;
    EntityHandle objects[kHandleCount];
};

namespace Entity {
// The entity's attachment component, or null for none (null for null).
AttachmentComponent* GetAttachmentComponent(const WorldEntity* entity);
// Gives the entity the component (not owned); null takes it away.
void SetAttachmentComponent(const WorldEntity* entity, AttachmentComponent* component);
void ResetAttachmentComponents();
}  // namespace Entity
