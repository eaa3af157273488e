#pragma once

// The engine's effect entity: a short-lived visual effect of a given effect type, spawned for
// an owner (optionally on one of its bones), with a few keyed parameters the effect reads.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

class EffectEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xab9b98eecc962789;
    static constexpr uint64_t kParentHash = kWorldEntityTypeHash;
    static constexpr uint32_t kParameterCapacity = 8;

    struct Parameter {
        uint64_t key;
        TypedValue value;
    };

    EffectEntity();
    static ClassDescriptor* Descriptor();
    static EffectEntity* Cast(WorldEntity* entity);

    // An effect of `effectType` at `placement`, owned by `owner` and following its bone
    // `ownerBone` (0: none); null when the engine could not make it.
    static EffectEntity* Spawn(uint64_t effectType, const EntityHandle& owner, uint64_t ownerBone,
                               const Transform& placement);
    // False when the parameters are full.
    static bool SetParameter(EffectEntity* effect, uint64_t key, const TypedValue& value);
    // Null when the effect has no such parameter.
    static const TypedValue* GetParameter(const EffectEntity* effect, uint64_t key);

    uint64_t effectType = 0;
    EntityHandle effectOwner;
    uint64_t ownerBone = 0;
    uint8_t acceptsDirection = 1;
    Parameter parameters[kParameterCapacity];
    uint32_t parameterCount = 0;
};
