#pragma once

// A use point: the place through which characters use an entity. It names its entity by
// handle; the base answers hold for any used entity, and a class of use point overrides them.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// What an evaluation of a use point tells its caller: a result code and a score.
struct UseEvaluation {
    int32_t code = 0;
    float score = 0.0f;
};

class UsePoint {
public:
    virtual ~UsePoint() = default;

    // -1 not now, 0 refused, 1 usable.
    virtual int32_t CanUseNow(WorldEntity* user);
    // The user starts to use the entity through this point.
    virtual void Begin(WorldEntity* user, uint64_t a);
    // Whether the user may use the entity at all: its entity is live.
    virtual bool CanUse(WorldEntity* user, uint64_t a, uint64_t b);
    // Code 1 with the user's distance to the entity as the score; code 0 when the entity is gone.
    virtual void Evaluate(UseEvaluation* out, WorldEntity* user, uint64_t a);
    // Where the user stands to use the entity: the entity's transform.
    virtual Transform* GetUseTransform(Transform* out, WorldEntity* user);
    virtual Vec4* GetUsePosition(Vec4* out, const Vec4& fallback);
    virtual Transform* GetUsePose(Transform* out, uint64_t a, uint64_t b);

    EntityHandle owner;
    // Who began to use it last, and how often a use began.
    EntityHandle currentUser;
    uint32_t beginCount = 0;
};
