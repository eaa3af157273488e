#pragma once

// Physics bodies in their scenes as the point machinery reads them: a body's descriptor flags
// (bit 1 it may move, bit 5 it is a sub-body of a root), its scene, its object id and the
// engine's count for it; a scene's state (being torn down, disabled), its frame and what a
// point query in it answers. The engine binds entities to their bodies.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct PhysicsScene {
    uint8_t tearingDown;
    uint8_t disabled;
    Transform frame;
    int32_t pointAnswer;  // what a point query in the scene answers (0: the point is on moving ground)
};

struct SceneBody {
    static constexpr uint32_t kMayMove = 0x02;
    static constexpr uint32_t kSubBody = 0x20;

    uint32_t descriptorFlags;
    const PhysicsScene* scene;
    const SceneBody* root;  // for a sub-body
    uint64_t objectId;
    int32_t count;  // the engine's count of the body's parts
};

namespace SceneBodies {

constexpr int32_t kCapacity = 64;

// Binds an entity to its body (null unbinds).
void Bind(const WorldEntity* entity, const SceneBody* body);
const SceneBody* Of(const WorldEntity* entity);
// The scene's point query at a position in the scene's frame.
int32_t QueryScene(const PhysicsScene* scene, const Vec4& localPosition);
// The engine's current-context flag that new points carry.
uint8_t CurrentContextFlag();
void Reset();

}  // namespace SceneBodies
