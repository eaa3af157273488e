#pragma once

// The pieces a hit knocks off a body: an entity spawned at the hit's anchor that carries the
// key of the debris it shows, takes its body's team and settles where it lands.

#include <cstdint>

#include "engine/world/entity.h"

class DebrisEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xf2b5f55becfd0df1;
    // The spawn parameter that names the debris.
    static constexpr uint64_t kDebrisKeyParameter = HashTypeName("DebrisKey");
    // The placement flag of a debris spawn request.
    static constexpr uint32_t kPlacementFlag = 0x10;

    DebrisEntity();
    static ClassDescriptor* Descriptor();
    // Null for null or an entity of another class.
    static DebrisEntity* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // Run once by whoever spawned it, before it settles.
    virtual void Initialise() { initialised = 1; }
    // Lets the piece come to rest: `mode` says how, `delay` after how long.
    virtual void Settle(int32_t mode, float delay) {
        settleMode = mode;
        settleDelay = delay;
    }

    static constexpr int32_t kMaxParameters = 16;
    // A material parameter of the piece's look; false when it holds kMaxParameters others.
    bool SetMaterialParameter(uint64_t key, uint64_t value);
    // The tint of the body it came off.
    void SetTint(const Vec4& colour) {
        tint = colour;
        tinted = 1;
    }

    uint64_t debrisKey = 0;
    uint64_t parameterKeys[kMaxParameters] = {};
    uint64_t parameterValues[kMaxParameters] = {};
    int32_t parameterCount = 0;
    Vec4 tint{};
    uint8_t tinted = 0;
    uint8_t initialised = 0;
    int32_t settleMode = -1;
    float settleDelay = 0.0f;
};
