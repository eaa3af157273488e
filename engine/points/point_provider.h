#pragma once

// A provider of points near its owner, which others ask where to stand beside it: the engine
// base keeps the owner, the key it was set up with, its value and valid bytes and a
// point-adjust callback, which a class may set to move the point it answers.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct PointProviderKey {
    uint64_t key;
    uint64_t a;
    uint64_t b;
};

class PointProvider {
public:
    // (out, provider, target, fallback point) -> out: the point a user standing at the target
    // should go to.
    using AdjustCallback = Transform* (*)(Transform* out, PointProvider* provider, const EntityHandle& target,
                                          const Vec4& fallback);

    PointProvider() = default;
    explicit PointProvider(const EntityHandle& ownerHandle) : owner(ownerHandle) {}
    virtual ~PointProvider() = default;

    // Binds the provider to its owner with the key record; out {0, the provider}.
    virtual void Initialise(SpawnResult* out, const WorldEntity* ownerEntity, int32_t argumentValue,
                            const PointProviderKey& keyRecord);
    // Starts the provider afresh; out {0, null}.
    virtual void Restart(SpawnResult* out, int32_t a, int32_t b, int32_t c);
    // The base's transform from a direction and a position: at the position, facing the
    // direction flattened (the owner's facing when that is too short).
    Transform ComputeBaseTransform(const Vec4& direction, const Vec4& position) const;
    // What a user at the target is told: the callback's answer, else the owner's transform at
    // the fallback point.
    static Transform* QueryPoint(Transform* out, PointProvider* provider, const EntityHandle& target,
                                 const Vec4& fallback);

    EntityHandle owner;
    PointProviderKey key{};
    int32_t argument = 0;
    uint8_t value = 0;
    uint8_t valid = 0;
    AdjustCallback adjust = nullptr;
    uint32_t restarts = 0;
};
