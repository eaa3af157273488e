#pragma once

// The engine's queue of impact effects a struck character asks for: where the hit landed, the
// direction the effect faces and its kind. The engine plays them; the stand-in keeps the most
// recent ones and counts every one queued, so callers and tests can see what was asked.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ImpactEffectRequest {
    EntityHandle character;
    Vec4 position;
    Vec4 direction;
    int32_t kind;
};

struct ImpactEffectQueue {
    static constexpr int32_t kKept = 32;
    ImpactEffectRequest recent[kKept];
    uint64_t queued = 0;
};

namespace ImpactEffects {

// The one global queue.
ImpactEffectQueue* GetQueue();
void Queue(ImpactEffectQueue* queue, const ImpactEffectRequest& request);
// The i-th most recent request (0: the latest) while it is kept, else null.
const ImpactEffectRequest* Recent(const ImpactEffectQueue* queue, int32_t i);
void Reset(ImpactEffectQueue* queue);

}  // namespace ImpactEffects
