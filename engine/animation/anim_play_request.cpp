/*
 * Resets a whole play request, then fills in name, flags and identity base.
 */
#include "engine/animation/anim_play_request.h"

void AnimPlayRequest::Init(AnimPlayRequest* request, uint64_t name, uint32_t flags) {
    *request = AnimPlayRequest{};
    request->name = name;
    request->flags = flags;
    Transform::InitIdentity(&request->base);
}
