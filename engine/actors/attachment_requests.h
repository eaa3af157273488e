#pragma once

// Attachment requests the game hands the engine: a request of a kind names the object to
// attach (or, without one, the key of the entity to attach) for a holder; the engine answers
// the handle of what it attached. Keyed records say whether a key may attach through a request
// driver. The stand-in attaches live entities at once and keeps what it was asked.

#include <cstdint>

#include "engine/world/entity.h"

struct AttachmentRequest {
    uint64_t kind = 0;
    uint64_t tag = 0;
    uint64_t key = 0;                     // the entity to attach when no object is named
    const WorldEntity* object = nullptr;  // the object to attach; null: by key
    EntityHandle holder;                  // the live handle the requester's update record holds
    EntityHandle requester;
};

// The record registered under an attachment key (NameRegistry::Register): its attach byte lets
// the key attach the request driver's object.
struct AttachmentKeyRecord {
    uint8_t attach = 0;
};

namespace AttachmentRequests {

// The handle of the attached entity: the named object's, else the live entity whose key is
// the request's key; the empty handle when there is nothing to attach.
EntityHandle Submit(const AttachmentRequest& request);
// Attaches an entity the requester already holds, in the mode (2: an announced holder, 4: any
// other); the entity's handle, or the empty handle for null.
EntityHandle AttachHeld(const WorldEntity* entity, const EntityHandle& requester, int32_t mode);
// What was asked: requests submitted, held entities attached, and the last of each.
int64_t SubmittedCount();
int64_t HeldCount();
AttachmentRequest LastSubmitted();
int32_t LastHeldMode();
// The key an attached object was given (0 for none).
void SetObjectKey(const WorldEntity* entity, uint64_t key);
uint64_t GetObjectKey(const WorldEntity* entity);
void Reset();

}  // namespace AttachmentRequests
