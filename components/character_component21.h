#pragma once

// The approach-and-perform component in slot 21 of a variant-D character's table: it walks
// its owner to a goal in front of a target transform, plays a main action there while turning
// the owner after a stream of direction samples with directional clips, reports the action's
// progress by a named message and ends with an end action. A weight that fades in with the main
// action and out with the end action keeps the owner aligned to the target. The table calls
// its update each frame. States: 0 idle, 1 approach, 2 perform, 3 finish.

#include <cstddef>
#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/alignment_pair.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/directional_clips.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;

namespace ApproachPerform {
constexpr uint64_t kMainAction = 0x3dee2c5b49ae150c;
constexpr uint64_t kEndAction = 0x749cf77e80ee2392;
constexpr uint64_t kLoopNode = 0x1af2880f4c5f5f21;
constexpr uint64_t kProgressNode = 0x1ec05d344d63a2e3;
constexpr uint64_t kDoneNode = 0x82de093cf89487f7;
constexpr uint64_t kHoldNode = 0xa804f81928f0236c;
constexpr uint64_t kShapedEndNode = 0xa48db5a2c437eea9;
constexpr uint64_t kStartedEvent = 0x2d6c1aa759ac08b4;
constexpr uint64_t kProgressMessage = 0xbbc9d82cfcc17d81;
constexpr uint64_t kAlignKey = 0xa8e543b4e1813813;
constexpr uint64_t kActionSetKey = 0x2f4b89bfbdb3392a;
constexpr uint64_t kActionSetGroup = 0xc2a30e7d296fcc26;
constexpr uint64_t kTurnSignal = 0x47ab94b3cae7d6ac;
constexpr uint64_t kMoveSignal = 0x4d51427a049cf4d8;
constexpr uint64_t kMoveAgainSignal = 0x22bee7fb4bc2f8bd;
constexpr uint64_t kStopSignal = 0x941ddad8c90fb5c2;
constexpr uint64_t kHaltSignal = 0xe9aa8f5677e5b84f;

constexpr float kUnit = 1.0f;
constexpr Vec4 kApproachGoalOffset{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kFacingAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kMoveRequestA = 0.5f;
constexpr float kArriveDistance = 0.3f;
constexpr float kRetargetDistanceSq = 0.25f;
constexpr float kApproachRadius = 0.3f;
constexpr float kPerformBlendIn = 0.25f;
constexpr float kDefaultBlendTime = 0.2f;
constexpr float kMaxSampleLength = 100.0f;
constexpr float kTinyLengthSq = 1.0e-6f;
constexpr float kAlignFadeTime = 0.2f;
constexpr float kEndShape = 2.0f;
constexpr float kPi = 3.14159265f;
constexpr float kMinusPi = -3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// The alignment flag bits of a graph state's flag word.
constexpr uint32_t kAlignmentBits = 0x30;
constexpr int32_t kRingCapacity = 6;
extern bool gAlignFlag;
}  // namespace ApproachPerform

// One direction sample of the perform state.
struct DirectionSample {
    Vec4 direction;
    float magnitude;
    float parameter;
};

// The clip tables the perform state steers with: the move-start, stop and turn pairs and the
// stiffness of the heading's damped step.
struct DirectionalActionSet {
    const DirectionalClipTable* moveStart[2] = {};
    const DirectionalClipTable* stop[2] = {};
    const DirectionalClipTable* turn[2] = {};
    float stiffness = 8.0f;
};

namespace ApproachPerformCounts {
void Reset();
uint64_t Attached();
uint64_t Updates();
uint64_t Approaches();
uint64_t Performs();
}  // namespace ApproachPerformCounts

class CharacterComponent21 : public TableComponent {
public:
    static constexpr int32_t kSlot = 21;
    CharacterComponent21();
    ~CharacterComponent21() override;

    // A new component from the current heap, or null when memory ran out.
    static CharacterComponent21* Create();
    static CharacterComponent21* Of(const Character* character);
    // Attaches to the owner: everything reset, the ring taken once, the alignment bound.
    void OnAttach(WorldEntity* owner);
    void Relocate(ptrdiff_t delta, const void* oldLow, const void* oldHigh) override;

    void SetTarget(const Transform& transform, const EntityHandle& value);
    void RequestStop();
    bool IsBusy() const;
    bool IsBaseBusy() const { return TableComponent::IsActive(); }
    // Ignored unless performing; a direction longer than the bound or a non-finite magnitude
    // is not stored.
    void PushSample(const Vec4& direction, float magnitude, float parameter);
    void Update();
    void FrameWork() override { Update(); }
    // The alignment follows the frame's animation.
    void LateFrameWork() override { ApplyAlignment(); }
    void ApplyAlignment();
    bool IsInOwnAction() const;
    bool IsMainActionPlaying() const { return mainPlayer.state == AnimActionPlayer::kPlaying; }

    // The forms the character's messages use: a point (with two values kept beside the
    // target) and a transform with the entity it names. Asked whether it is active, a
    // component that was given a target and not yet started says so too.
    bool IsActive() const override { return IsBusy() || startRequested != 0; }
    void SetTarget(const Vec4& point, float a, float b);
    void SetTargetTransform(const Transform& transform, const EntityHandle& entity) {
        SetTarget(transform, entity);
    }
    void Stop() { RequestStop(); }

    AnimActionPlayer mainPlayer;
    AnimActionPlayer endPlayer;
    uint8_t startRequested = 0;
    uint8_t stopRequested = 0;
    Vec4 goalPoint{};
    uint8_t approachActive = 0;
    uint8_t busyOut = 0;
    Transform target;
    EntityHandle targetValue;
    float progress = 0.0f;
    int32_t state = 0;
    int32_t requestedState = 0;
    int32_t ringHead = 0;
    int32_t ringTail = 0;
    int32_t ringCount = 0;
    DirectionSample* ring = nullptr;
    int32_t ringCapacity = 0;
    float lastMagnitude = 0.0f;
    int32_t clipChoice = 0;
    uint8_t clipFlag = 0;
    int32_t clipIndex = -1;
    float heading = 0.0f;
    float headingRate = 0.0f;
    AlignmentTrack alignTrack;
    AlignmentSolver alignSolver;
    // The two values a point target came with.
    float pointValues[2] = {};

private:
    void Enter(int32_t next);
    void Step();
    void StartApproach(const Vec4& goal);
    Vec4 GoalFor(const Transform& transform) const;
    void SteerHeading(const DirectionalActionSet* set, const DirectionSample& sample);
    void ChooseClip(const DirectionalActionSet* set, float h, float magnitude, float parameter);
    void PlayChoice(const DirectionalClipTable* const pair[2], const DirectionalClipChoice& choice,
                    float parameter, uint64_t signal);
};
