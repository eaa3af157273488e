#pragma once

// A model part that came off a body as a piece of its own: spawned where its body stands,
// it keeps the body's handle, its own name (the part's name combined with the body's) and
// the four pose matrices the part had.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/matrix4.h"

class LoosePieceEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xfd5ca6e836fa81ca;
    static constexpr int32_t kPoseCount = 4;

    struct Request {
        EntityHandle body;
        Transform placement;
        uint64_t pieceName;
        Matrix4 poses[kPoseCount];
    };

    LoosePieceEntity();
    static ClassDescriptor* Descriptor();
    static LoosePieceEntity* Cast(WorldEntity* entity);
    // The piece the request describes, or null when the engine could not make it.
    static LoosePieceEntity* Spawn(const Request& request);

    EntityHandle body;
    uint64_t pieceName = 0;
    Matrix4 poses[kPoseCount];
};
