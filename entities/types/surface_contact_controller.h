#pragma once

// Places two limbs of an entity with a skeleton on the surfaces beside it. Each frame a ray
// goes from each limb's end joint along the owner's third axis; the first hit is a contact,
// the limb's joint is projected onto its plane and a named point of the pose is placed there,
// handed to the limb chain as a target and a joint rotation scaled by a blend weight. The
// controller blends in on activation and out on deactivation; 30 s after the owner last moved,
// in the resting state and at full weight, its targets freeze.

#include <cstddef>
#include <cstdint>

#include "engine/animation/limb_chain_slot.h"
#include "engine/core/game_time.h"
#include "engine/spatial/spatial.h"
#include "engine/world/transform.h"
#include "entities/base/controller_math.h"

class WorldEntity;

// Off: no limb is placed, though the weights still blend.
extern uint8_t g_surfaceContactEnabled;
// On: the rays and contacts are drawn.
extern uint8_t g_surfaceContactDebugDraw;

// The interface the engine drives a contact controller through.
class SurfaceContactInterface {
public:
    virtual ~SurfaceContactInterface() = default;
    virtual void Init(WorldEntity* owner) = 0;
    virtual void Activate(float scale, float blendInTime) = 0;
    virtual void Deactivate(float blendOutTime) = 0;
    virtual void DeactivateSides(float time1, float time0) = 0;
    virtual bool IsActive() const = 0;
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) = 0;
    virtual void Update() = 0;
    virtual void Reserved() {}
};

class SurfaceContactController : public SurfaceContactInterface {
public:
    static constexpr uint64_t kRestingState = 0x9e9b04c54923ae13;
    static constexpr GameTime kStillTime = 0x1e00000000;  // 30 s without motion
    static constexpr uint64_t kPointA = 0x36e4be0543fce376;
    static constexpr uint64_t kPointB = 0x36e4b80543fcd944;
    static constexpr uint64_t kReferencePoint = 0x5fed8d7a1d8cf89;
    static constexpr uint64_t kRayFilter = 0x61da06000a;
    static constexpr float kRayLength = 1.5f;

    struct Contact {
        Vec4 position;
        Quat rotation;
    };

    // From the current heap, zero-filled; null when memory ran out.
    static SurfaceContactController* Create();
    static void Destroy(SurfaceContactController* controller);
    ~SurfaceContactController() override;

    void Init(WorldEntity* owner) override;
    void Activate(float scale, float blendInTime) override;
    void Deactivate(float blendOutTime) override;
    void DeactivateSides(float time1, float time0) override;
    bool IsActive() const override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void Update() override;

    void ReadProbeResults();
    void CastProbes();
    void Solve();

    // The named point of the owner's pose relative to the pose's reference point, folded over
    // the graph's layers; invalid when no node holds both.
    static OptionalTransform* EvaluateNamedPoint(OptionalTransform* out, const WorldEntity* owner,
                                                 uint64_t point);

    WorldEntity* owner = nullptr;
    LimbChainSlot slots[2];
    ProbeQuery rays;
    GameTime lastMotionStamp = 0;
    Contact contactTarget[2];
    Contact hit[2];
    OptionalTransform output[2];
    float weight[2] = {};
    float scale = 0.0f;
    float targetWeight = 0.0f;
    float rate[2] = {};
    uint8_t hitValid[2] = {};

private:
    SurfaceContactController();
    void SolveSlot(int32_t i, bool swapped);
};
