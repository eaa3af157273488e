#pragma once

// The clip an entity's animation plays on request: one clip at a time per entity, with the
// blends, speed and end time it was asked for, and its time as the owner advances it. A pair
// of characters reads each other's clips through it.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct ClipPlayRequest {
    uint64_t clip = 0;
    uint64_t name = 0;  // the request's name; 0 for an unnamed request
    Transform at{};
    float blendIn = 0.0f;
    float blendOut = 0.0f;
    float speed = 1.0f;
    float endTime = 0.0f;
};

namespace EntityClips {

// Replaces what the entity plays; false, playing nothing new, for clip 0 or no entity.
bool Play(const WorldEntity* entity, const ClipPlayRequest& request);
// The clip the entity plays, 0 while none.
uint64_t GetCurrent(const WorldEntity* entity);
// The request of the playing clip, or null.
const ClipPlayRequest* GetRequest(const WorldEntity* entity);
// The seconds `clip` has played; false when the entity does not play that clip.
bool GetTime(const WorldEntity* entity, uint64_t clip, float* out);
// Moves the playing clip on by `seconds` times its speed; a clip that reaches its end time
// (when it has one) stops.
void Advance(const WorldEntity* entity, float seconds);
void Stop(const WorldEntity* entity);
void Reset();

}  // namespace EntityClips
