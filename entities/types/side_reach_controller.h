#pragma once

// Lets a character put a hand on a surface beside it while it moves. Six rays a frame look
// sideways (one a side), outward from each hand, ahead and above; a side whose ray finds a
// wall it faces, while the owner moves and its contact registry grants that hand, engages:
// the contact is kept and the hand is pulled to the contact plane through the limb chain,
// with animation parameters carrying the reach and the clip of the chosen animation set. A
// side lets go when its smoothed reach score has fallen away, when it is blocked, or 150 s
// after the owner last moved. A low surface above puts side 0 in an alternate mode. While the
// owner uses an object, an interaction tracker is followed and one segment probe finds where
// the hand is to go.

#include <cstddef>
#include <cstdint>

#include "engine/animation/anim_source.h"
#include "engine/animation/limb_chain_slot.h"
#include "engine/core/game_time.h"
#include "engine/interaction/contact_registry.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/controller_math.h"

class WorldEntity;
struct AnimParameter;

// Off: every side reach controller deactivates at once.
extern uint8_t g_sideReachEnabled;
// While it names a live entity, side 0 of every controller is blocked.
extern EntityHandle g_sideReachBlockingEntity;

// What the owner decides for its controller.
class SideReachPolicy {
public:
    virtual ~SideReachPolicy() = default;
    // The first animation set (and the higher side rays) rather than the plain one.
    virtual bool Choose(const WorldEntity* owner) = 0;
    // The surface ahead may take the hand during an interaction.
    virtual bool AcceptForward(const WorldEntity* owner) = 0;
    // Side 0 may reach in the alternate mode.
    virtual bool AllowAlternate(const WorldEntity* owner) = 0;
};

// The interface the engine drives a side reach controller through.
class SideReachInterface {
public:
    virtual ~SideReachInterface() = default;
    virtual void Init(WorldEntity* owner, SideReachPolicy* policy) = 0;
    virtual void Activate(float value, float blendInTime) = 0;
    virtual void Deactivate(float blendOutTime) = 0;
    virtual bool IsActive() const = 0;
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) = 0;
    virtual void Update(float x) = 0;
    virtual int32_t Reserved() { return 0; }
};

struct OptionalVector {
    Vec4 value;
    uint8_t valid;
};

// The four clip keys of an animation set and its three flags.
struct SideReachAnimationSet {
    uint64_t keys[4];
    uint8_t f32;
    uint8_t f33;
    uint8_t f34;
};

class SideReachController : public SideReachInterface {
public:
    static constexpr uint64_t kHeldBlocksSide0 = 0xf170dca7466d11c1;
    static constexpr uint64_t kHeldBlocksSide1 = 0x784a7089a57078e0;
    static constexpr uint64_t kRequesterKey = 0x5a3f4b94a3615f9f;
    static constexpr uint64_t kParamA1 = 0x23cfb30903a54ee;
    static constexpr uint64_t kParamB1 = 0x2c781645d7b94ad6;
    static constexpr uint64_t kParamA0 = 0x29b1b4d30705d457;
    static constexpr uint64_t kParamB0 = 0xb19088cd9d100b1d;
    static constexpr uint64_t kPointA = 0x36e4be0543fce376;
    static constexpr uint64_t kPointB = 0x36e4b80543fcd944;
    static constexpr uint64_t kReferencePoint = 0x5fed8d7a1d8cf89;
    static constexpr uint64_t kRayFilter = 0x61da06000a;
    static constexpr uint32_t kUnusableHitFlag = 0x1000000;
    static constexpr GameTime kStillTime = 0x9600000000;    // 150 s without motion
    static constexpr GameTime kTrackerTime = 0xf000000000;  // 240 s
    static constexpr uint64_t kEmptyHit = ~uint64_t{0};
    static constexpr uint32_t kDeferredHitAge = 3;  // frames

    struct Contact {
        Vec4 position;
        Quat rotation;
    };
    struct Score {
        bool ok;
        float score;
        float clip;
    };

    // Zero-filled and built in `memory` when given, else from the current heap; null when
    // memory ran out. The deferred hits are found through the owner, so the engine builds a
    // controller inside its owner's block.
    static SideReachController* Create(void* memory = nullptr);
    static void Destroy(SideReachController* controller);
    ~SideReachController() override;

    void Init(WorldEntity* owner, SideReachPolicy* policy) override;
    void Activate(float value, float blendInTime) override;
    void Deactivate(float blendOutTime) override;
    bool IsActive() const override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void Update(float x) override;

    void ApplyAnimationSet(const SideReachAnimationSet& set);
    void ResetAnimation();
    void ReadProbes(float x);
    void CastProbes();
    void UpdateSides();
    void ApplyTargets();
    Score SideReachScore(int32_t side);
    // A clear line from the owner to the contact it is about to take.
    bool ClearanceProbe(const Vec4& hit) const;
    static bool ScanHeldObjects(WorldEntity* member, void* context);
    // Where the hand's named point lands in the world for the owner's transform, from the
    // pose's reference point and the named point.
    static Vec4 PredictHandPoint(const Transform& owner, const Transform& reference, const Transform& point);
    // The named point of the owner's pose relative to its reference point; invalid when no node
    // holds both.
    static OptionalTransform SampleNamedPointPair(const WorldEntity* owner, uint64_t point);
    // The segment probe's answer written into the deferred hit its reference names.
    static void OnSegmentHit(const SegmentProbeResult* result, const void* context, const Vec4& start);

    WorldEntity* owner = nullptr;
    LimbChainSlot slots[2];
    ProbeQuery rays;
    Transform handTarget[2];
    float reachWeight[2] = {};
    float weight = 0.0f;
    float value = 0.0f;
    float targetWeight = 0.0f;
    float rate = 0.0f;
    float spring[2] = {};
    float springVelocity[2] = {};
    Contact contact[2];
    uint8_t engaged[2] = {};
    float clipTime[2] = {};
    GameTime lastMotionStamp = 0;
    GameTime engageStamp0 = 0;
    GameTime hitStamp0 = 0;
    GameTime engageStamp1 = 0;
    GameTime hitStamp1 = 0;
    int32_t mode = 0;
    InteractionTracker tracker;
    GameTime trackerStamp = 0;
    uint8_t trackerActive = 0;
    DeferredHitRecord deferredHit[2];
    uint8_t deferredAligned = 0;
    OptionalVector forwardHit{};
    OptionalVector forwardNormal{};
    OptionalVector pullPoint{};
    OptionalVector pullNormal{};
    Quat pullRotation;
    uint8_t pullRotationValid = 0;
    float handVelocity = 0.0f;
    float handWeight = 0.0f;
    int32_t trackerSide = 0;
    AnimSource paramSource[4];
    SideReachPolicy* policy = nullptr;
    uint8_t blocked[2] = {};
    ContactGrant registration[2];
    uint8_t sideFlag = 0;
    uint8_t policyChoice = 0;
    uint8_t alternateMode = 0;
    GameTime altStamp = 0;
    // Where the tracker-phase hand was last frame.
    Vec4 lastHandPosition;

private:
    enum class Phase { Outside, NoTarget, Target };
    SideReachController();
    void ReadTracker(const ActiveInteraction* interaction, GameTime now);
    void EngageSide(int32_t side, uint32_t ray, GameTime now, float x);
    void EaseReachWeights(float speed);
    void CastSegmentProbe(const ActiveInteraction* interaction);
    Phase ApplyTrackerPhase(int32_t side, float dt);
    bool ApplyContact(int32_t side, float dt, bool* keptSide0);
    AnimParameter* Parameter(uint64_t name) const;
    void ReleaseRegistration(int32_t side);
};
