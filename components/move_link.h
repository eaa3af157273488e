#pragma once

// The link the movement component attaches to its move's support object: it carries the
// component's view of the travel to the engine's locomotion (the request it fills each frame,
// the progress it reports), keeps a smoothed direction towards the owner's target and says
// which targets the locomotion may take.

#include <atomic>
#include <cstdint>

#include "engine/navigation/locomotion_link.h"
#include "engine/navigation/locomotion_request.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
class CharacterComponent0;
struct Pose;

// Derived from the engine's value-object base (through the locomotion's link), under whose
// type the link is filed; the support object of the move builds it from the type registry.
class alignas(32) MoveLink : public LocomotionLink {
public:
    static constexpr uint64_t kTypeHash = 0xec9ee8ef7ecc9c65;
    static ClassDescriptor descriptor;
    // The boost and turn keys of the mode parameters, and the request's kind.
    static constexpr uint64_t kBoostKey = 0xe176e46d7db9034f;
    static constexpr uint64_t kTurnKey = 0xe69a506bb1facd68;
    static constexpr uint64_t kRequestKind = 0x72657b1f6e5accf5;

    // (ignored, place): builds in place, or allocates 32-byte aligned cleared memory; null when
    // allocation fails.
    static void* Create(void* ignored, void* place);
    static void Destroy(MoveLink* link);
    static void Init(MoveLink* link, WorldEntity* owner);
    // Whether the owner's class record carries the class bit that ownerClassIndex holds.
    static bool IsOwnerOfClass(const MoveLink* link);
    // The class bit index the owner test reads; 0 is never handed out, so it matches no owner.
    static std::atomic<uint32_t> ownerClassIndex;

    static CharacterComponent0* GetMovementComponent(const MoveLink* link);
    static void FillLocomotion(const MoveLink* link, LocomotionRequest* out);
    static void Update(MoveLink* link, const LinkSample& sample);
    static float ComputeSpeed(const MoveLink* link);
    static float GetProgress(const MoveLink* link);
    // Whether the locomotion may take the target point now.
    static bool AcceptsTarget(const MoveLink* link, float recordValue, bool flag, const Vec4& point);
    // The move target the locomotion asks for while its agent moves along the route path;
    // the empty target in every other case. recordValue > 0 is the locomotion's own speed.
    static void ProvideMoveTarget(LocomotionMoveTarget* out, WorldEntity* agent, float recordValue);
    // The start target the locomotion asks for while a variant-B carrier under a rider starts
    // off: where it faces and which way its guide sends it. The empty target for any other owner
    // or while the owner's movement holds.
    static void ProvideStartTarget(LocomotionStartTarget* out, WorldEntity* owner,
                                   const LocomotionStartRecord* record, float frameSpeed);
    // The speed capped by what the query allows at the route's next corner.
    static float LimitSpeedAtCorner(const MoveLink* link, float speed, const LocomotionSpeedQuery& query);
    // The pose with its two foot effectors moved towards the stride block's foot targets by
    // the foot blend (a frame-memory copy); the pose itself while the blend is off, without a
    // movement component, or when no copy could be made.
    static const Pose* BlendFootTargets(const MoveLink* link, const Pose* pose);
    // The same for the movement component the link reaches: what the engine's pose pass asks
    // of a character while its move (and so its link) runs.
    static const Pose* BlendFootTargetsOf(const CharacterComponent0* component, const Pose* pose);
    static constexpr uint64_t kFootEffectors[2] = {0x61212bb72e527fd3, 0x1932141f23d602f1};

    // What the locomotion asks of the link, answered by the operations above.
    void Attach(WorldEntity* entity) override { MoveLink::Init(this, entity); }
    void FillRequest(LocomotionRequest* out) const override { MoveLink::FillLocomotion(this, out); }
    void MoveTargetFor(LocomotionMoveTarget* out, WorldEntity* agent, float recordValue) const override {
        MoveLink::ProvideMoveTarget(out, agent, recordValue);
    }
    void StartTargetFor(LocomotionStartTarget* out, WorldEntity* entity, const LocomotionStartRecord* record,
                        float frameSpeed) const override {
        MoveLink::ProvideStartTarget(out, entity, record, frameSpeed);
    }
    bool TakesTarget(float recordValue, bool flag, const Vec4& point) const override {
        return MoveLink::AcceptsTarget(this, recordValue, flag, point);
    }
    void TakeSample(const LinkSample& sample) override { MoveLink::Update(this, sample); }
    float SpeedScale() const override { return MoveLink::ComputeSpeed(this); }
    float CornerSpeed(float speed, const LocomotionSpeedQuery& query) const override {
        return MoveLink::LimitSpeedAtCorner(this, speed, query);
    }

    WorldEntity* owner = nullptr;
    Vec4 storedPosition;
    float progress = 0.0f;
    uint8_t targetMode = 0;
    float turnAmount = 0.0f;
    Vec4 wantedTarget;
    Vec4 smoothedDirection;
    Vec4 smoothedRate;
    uint64_t words[2] = {};
    uint8_t boost = 0;
    float boostFactor = 1.0f;
    float cosine = 1.0f;
};

// The point a character's link steers towards, with its mode: 0 for the character's own
// target point; with `flag` and a target record of a mode, 1 (kept), 2, or for a busy
// character 3 (from 2) or 2, at the record's point turned with the character. A busy
// character without such a record is in mode 2.
Vec4 DesiredTarget(const Character* character, bool flag, uint8_t* mode);

namespace MoveLinkTuning {
extern float gBoostScale;
extern float gTargetSpring;   // < 0: no smoothing
extern float gPassScale;      // the move target's scale for a two-point pass-through
extern float gGuideMin;       // the guide length past which the guide object refines it
extern float gGuideTurnRate;  // degrees a second the start direction turns towards the guide's point
}  // namespace MoveLinkTuning
