#pragma once

// A prop that warps the motion of the clip its graph's side source plays: for four limb ends
// and the root, the clip's keys over the range the clip's warp record gives become a path
// whose end is re-based from the clip's reference frame onto an adjusted target frame, and
// the point is placed on the warped path by the play position. With the warp mode on, the
// limb ends drive two limb chains and the entity follows the warped root; with it off, the
// entity blends from the reference frame to the target frame by the clip's progress.

#include <cstdint>

#include "engine/animation/clip_key_tracks.h"
#include "engine/animation/limb_targets.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

struct AnimationComponent;
struct AnimSideSource;

// Set: the limb ends drive the chains and the entity follows the warped root. Clear: the
// limb targets are only drawn and the entity blends between the two frames. A developer
// option; read every frame.
extern uint8_t MotionWarpMode;

// One point's path over its clip keys for one frame; items live in the update's zone scope.
struct ClipPath {
    uint32_t count;
    uint32_t capacity;
    Transform* items;
    Transform start;
    Transform end;
    Transform startRebased;
    Transform endRebased;
    int32_t firstIndex;
    int32_t lastIndex;
};

// The two frames a path's start (A) or end (B) is carried between: from `from` onto `to`.
struct WarpFrames {
    Transform from;
    Transform to;
};

class MotionWarpEntity : public EntityBase {
public:
    static constexpr uint64_t kTypeHash = 0xb56666ba1a137da9;
    static constexpr uint32_t kRegistrationWord = 2560000;
    static ClassDescriptor descriptor;

    // The points, in the order every loop visits them, and the reference point.
    static constexpr uint64_t kLimbEndA1 = 0x36e4b80543fcd944;
    static constexpr uint64_t kLimbEndA2 = 0x36e4be0543fce376;
    static constexpr uint64_t kLimbEndB1 = 0x2aa13a7f2c790fd1;
    static constexpr uint64_t kLimbEndB2 = 0x2aa1447f2c7920cf;
    static constexpr uint64_t kRoot = 0x509903bb65ac341e;
    static constexpr uint64_t kReference = 0x5fed8d7a1d8cf89;
    static constexpr uint64_t kPoints[5] = {kLimbEndA1, kLimbEndA2, kLimbEndB1, kLimbEndB2, kRoot};

    // Set-up names.
    static constexpr uint64_t kNode = 0x6c0eafef68e4fd43;
    static constexpr uint64_t kSlotChain = 0xa354fd1ff0c467c5;
    static constexpr uint64_t kChainA = 0xfb596df31b48c290;
    static constexpr uint64_t kChainB = 0xa354fd1ff0c467c5;
    static constexpr uint64_t kBoneA1 = 0xf8fe2f80927b397;
    static constexpr uint64_t kBoneA2 = 0xf164c82adc8fd1b1;
    static constexpr uint64_t kBoneB1 = 0xd8a2fb5d70cc6241;
    static constexpr uint64_t kBoneB2 = 0x3fb3d54ac76797af;
    static constexpr uint64_t kGraphSetting = 0xc2a30e7d296fcc26;
    static constexpr uint64_t kWarpParameter = 0x9a7ce19baa54c278;
    static constexpr uint64_t kWarpNode = 0x9dcf9c7491fa650;
    static constexpr int32_t kWarpParameterType = 14;
    static constexpr int32_t kTargetCount = 10;

    // Class constants.
    static constexpr float kDefaultLastKey = 1000.0f;
    static constexpr float kYawOffset = 3.14159274f;  // the target frame faces back along the clip
    static constexpr Vec4 kLocalOffset{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr float kTinyLength = 1.0e-8f;
    static constexpr uint32_t kMarkerColour = 0xff00ffffu;
    static constexpr uint32_t kPathColour = 0xffff00ffu;
    static constexpr uint32_t kOutOfRangeColour = 0xff00ff00u;
    static constexpr uint32_t kBlendMarkerColour = 0xffffffffu;
    static constexpr uint32_t kTargetMarkerColour = 0xff0000ffu;
    static constexpr uint32_t kReferenceMarkerColour = 0xffff0000u;
    static constexpr float kMarkerSize = 0.25f;

    MotionWarpEntity();
    ~MotionWarpEntity() override;
    static MotionWarpEntity* Cast(WorldEntity* entity) { return CheckedCast<MotionWarpEntity>(entity); }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;
    // The engine's step of a warping prop: the limb update, then the body update.
    void RunEngineStep() override;

    void UpdateLimbTargets();
    void UpdateBody();
    // The warp parameter and the graph setting it needs; the setting's failure is returned.
    SpawnResult* SetUpWarpParameter(AnimationComponent* component, SpawnResult* out);
    // The owner word the limb solver is handed.
    uint64_t GetLimbTargetOwner() const { return static_cast<uint32_t>(id); }

    // The point at the clip's normalised time; a point other than the root is carried by the
    // root. Position zero and no turn when the clip lacks the point.
    static Transform SampleNamedPoint(const AnimClip* clip, uint64_t point, float time);
    // The target frame: the reference turned by the yaw offset and moved by the local offset.
    static Transform AdjustReference(const Transform& reference);
    // The point's keys from first to last key (in the current zone scope); empty without the
    // point's track.
    static void BuildClipPath(ClipPath* out, uint64_t point, const AnimClip* clip, float firstKey,
                              float lastKey, const WarpFrames& framesA, const WarpFrames& framesB);
    // The current transform moved onto the warped path. The fraction along the path is the
    // given one (clamped) when there is one, else the projection on the path's segment.
    static Transform WarpOnPath(const ClipPath& path, const Transform& current, const float* fraction,
                                float* outFraction);
    static void DrawClipPath(const ClipPath& path, uint32_t colour);
    // The path's place at key position x: the items either side blended, and the fraction it
    // is forced to (0 before the first index, 1 past the last); false for no forced fraction.
    static Transform PathAt(const ClipPath& path, float x);
    static bool ForcedFraction(const ClipPath& path, float x, float* fraction);

    LimbChainSlot* limbSlot = nullptr;
    LimbTargetChain* chainA = nullptr;
    LimbTargetChain* chainB = nullptr;
    const AnimSideSource* referencedSource = nullptr;  // the source given a reference, cleared at the end
};

struct MotionWarpCounts {
    int32_t spawned;
    int32_t limbUpdates;
    int32_t bodyUpdates;
    int32_t pointsWarped;
    int32_t setsApplied;
};
MotionWarpCounts GetMotionWarpCounts();
void ResetMotionWarpCounts();
