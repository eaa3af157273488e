#pragma once

// The engine's attachment queries: a swept test along a segment from a bone's transform that
// an entity posts for its attachment, read by the physics side in the next frame. The
// stand-in keeps what was posted, so a caller can observe it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct AttachmentQueryRecord {
    Vec4 start{};
    Vec4 end{};
    Transform bone;
    EntityHandle entity;
    uint32_t flags = 0;
    uint8_t copiedByte = 0;
    void* owner = nullptr;
};

// One candidate point of an attachment, 112 bytes: its transform in the owner's frame.
struct AttachmentCandidate {
    Transform local;
    uint8_t rest[112 - sizeof(Transform)];
};
static_assert(sizeof(AttachmentCandidate) == 112);

namespace AttachmentQueries {

// The flag of the short first query across the attachment point.
constexpr uint32_t kCrossingFlag = 128;

void Post(const AttachmentQueryRecord& record);
int32_t Count();
// The query posted last; an empty record before any.
AttachmentQueryRecord Last();
// The query posted `back` posts before the last (0 is the last): the last kKept are kept, so an
// entity's queries of one frame can be read in order. An empty record past those or before any.
constexpr int32_t kKept = 8;
AttachmentQueryRecord Posted(int32_t back);
void Reset();

}  // namespace AttachmentQueries
