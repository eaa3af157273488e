#pragma once

// A prop whose physics parts hang on one anchor bone. Every frame each part's offset from the
// anchor is compared with its rest offset: a part that strays a little is loosened, one that
// strays beyond the maximum distance comes off. A message takes every part off at once.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/entity_base.h"

class TetheredPartsProp : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x5ae1b13a10c8b1cc;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kAnchorBone = 0x1f5962a2ce9803c8;
    static constexpr uint64_t kMaxDistanceKey = 0x388f7e809440541;
    static constexpr uint64_t kDetachAll = 0xe4502a1f7509eb7;
    static constexpr uint64_t kQuery = 0x9706acbbfc1af3f4;
    static constexpr float kDefaultMaxDistance = 0.5f;
    static constexpr float kSlack = 0.0025f;  // squared metres: 5 cm of play
    static constexpr int32_t kMaxParts = 32;

    // What the prop has done to each part.
    enum PartState : uint8_t { kAttached = 0, kLoosened = 1, kDetached = 2 };

    TetheredPartsProp();
    ~TetheredPartsProp() override;
    static TetheredPartsProp* Cast(WorldEntity* entity);
    // How many exist now.
    static int32_t LiveCount();

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void UpdateStep() override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    // The class's static record: its descriptor.
    void* StaticLookup(void* argument) override;

    // The prop's tuning value of the key, when its spawn gave one.
    bool GetTuningFloat(uint64_t key, float* out) const;
    // The bone of the physics part, or -1.
    int32_t BoneOfPart(int32_t part) const;
    // Loosens or takes off each part by how far it strayed from its rest offset.
    void CheckParts();
    void DetachAll();

    int16_t anchorBone = -1;
    float maxDistance = -1.0f;  // the spawn's tuning value; negative: none given
    PartState partStates[kMaxParts] = {};
};

struct TetheredCounts {
    int32_t props;
    int32_t anchored;
    int32_t tethered;  // parts set to hang on the anchor
    int32_t checks;
    int32_t loosened;
    int32_t detached;
};
TetheredCounts GetTetheredCounts();
void ResetTetheredCounts();
