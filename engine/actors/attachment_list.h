#pragma once

// The entities attached to an entity, in the order they were attached, and re-attaching one
// to another owner. The list is the owner's; it leaves with the owner.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace AttachmentList {

constexpr int32_t kCapacity = 64;

// Appends the attached entity's handle; false when the owner's list is full or either is null.
bool Add(const WorldEntity* owner, const WorldEntity* attached);
int32_t Count(const WorldEntity* owner);
// The attachment at index i, or the empty handle for an index past the list.
EntityHandle Get(const WorldEntity* owner, int32_t index);
// Takes the entry at index i out of the list (the later ones move up); nothing past the list.
void Remove(const WorldEntity* owner, int32_t index);
// The owner left the world: its list goes.
void Release(const WorldEntity* owner);
void Reset();

}  // namespace AttachmentList

namespace Attachment {

// Re-attaches the attached entity to the new owner: appended to the new owner's list and
// placed at the owner's transform combined with `local`; the call site is recorded. False for
// a stale attachment or owner.
bool Reattach(const EntityHandle& attachment, const EntityHandle& newOwner, const Transform& local,
              std::source_location loc = std::source_location::current());
// The call site of the last re-attachment.
std::source_location LastReattachSite();

}  // namespace Attachment

// The engine's hand-over of a successor: the attachment object the source was given at its
// spawn (engine/world/spawn_attachments.h) becomes the successor's. False without a source.
bool HandOverAttachments(WorldEntity* successor, WorldEntity* source);
