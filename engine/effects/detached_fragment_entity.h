#pragma once

// A fragment of a model that came off its body and now stands alone: spawned where its body
// stands, it keeps the body's handle, its own name (the fragment's name combined with the
// body's) and the four pose matrices it had on the body.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/matrix4.h"

class DetachedFragmentEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xfd5ca6e836fa81ca;
    static constexpr int32_t kPoseCount = 4;

    struct Request {
        EntityHandle body;
        Transform placement;
        uint64_t fragmentName;
        Matrix4 poses[kPoseCount];
    };

    DetachedFragmentEntity();
    static ClassDescriptor* Descriptor();
    static DetachedFragmentEntity* Cast(WorldEntity* entity);
    // The fragment the request describes, or null when the engine could not make it.
    static DetachedFragmentEntity* Spawn(const Request& request);

    EntityHandle body;
    uint64_t fragmentName = 0;
    Matrix4 poses[kPoseCount];
};
