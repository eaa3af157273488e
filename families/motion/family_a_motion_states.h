#pragma once

// The thirteen motion states of a family-A entity, in their fixed order, with the descriptors
// the controller identifies them by. Each state decides from the entity's motion record, the
// controller's requests and the animation's answers which state comes next; the states with
// a clip of their own advance it in their pre-update and decide in their tick.

#include <cstdint>

#include "engine/animation/motion_request.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class FamilyAMotionController;
struct AnimClip;

class FamilyAMotionState : public RunnerState {
public:
    FamilyAMotionController* Controller() const { return static_cast<FamilyAMotionController*>(owner); }

    // True while the state's own clip plays.
    virtual bool IsBusy() const { return false; }
    virtual void PreUpdate() {}
    virtual void PostUpdate() {}
    virtual void OnGraphVariable(uint64_t variable, int32_t a, int32_t b) {
        (void)variable;
        (void)a;
        (void)b;
    }
    virtual bool Query(uint64_t a, uint64_t b, uint64_t c) {
        (void)a;
        (void)b;
        (void)c;
        return false;
    }
    // The state's own clip request, null for a state without one.
    virtual MotionRequest* Request() { return nullptr; }
};

// A state's own request: the graph lets go of it when the state object goes.
struct StateRequest : MotionRequest {
    StateRequest() = default;
    StateRequest(const StateRequest&) = delete;
    StateRequest& operator=(const StateRequest&) = delete;
    ~StateRequest() { MotionRequest::Release(this); }
};

class FamilyAStandState : public FamilyAMotionState {
public:
    static constexpr uint64_t kStandingState = 0x028874edbe610815;

    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override;
    void PreUpdate() override;
    void OnGraphVariable(uint64_t variable, int32_t a, int32_t b) override;
    bool IsBusy() const override { return MotionRequest::IsActive(&request); }
    MotionRequest* Request() override { return &request; }

    float blend = -1.0f;  // negative: the profile's blends
    StateRequest request{};
};

// What a one-shot clip plays: the request name, the clip, how and where.
struct FamilyAPlayClipRequest {
    static constexpr uint64_t kRequestName = 0x44b587fec5b6de77;

    uint64_t requestName = kRequestName;
    uint64_t clip = 0;
    float variation = 0.0f;
    float blend = -1.0f;
    Transform transform;
    uint8_t clipFlag = 0;
};

// A turn on the spot: the clip the controller chose, then what the turn planner fills in.
struct FamilyATurnRequest {
    const AnimClip* clip = nullptr;
    uint64_t clipName = 0;
    float variation = 0.0f;
    Transform start;
    Transform alignTarget;
    float window[2] = {-1.0f, 0.0f};
    uint8_t kind = 2;
    uint8_t flag = 0;
};

// A turn toward a point: the clip and the transform the clip should end on.
struct FamilyATurnToPointRequest {
    const AnimClip* clip = nullptr;
    Transform target;
};

namespace FamilyAMotionStates {

enum Order : int32_t {
    kStand,
    kMove,
    kStartMove,
    kStopMove,
    kHold,
    kAttached,
    kUseEnter,
    kUse,
    kUseExit,
    kReaction,
    kTurnInPlace,
    kTurnToPoint,
    kPlayClip,
    kCount,
};

constexpr uint64_t kStandHash = 0xc92905d14a9421f3;
constexpr uint64_t kMoveHash = 0x379c18aec5654894;
constexpr uint64_t kStartMoveHash = 0x07aa6e94524f7acb;
constexpr uint64_t kStopMoveHash = 0x0c0c0e94b3f1a18b;
constexpr uint64_t kHoldHash = 0x386c9402b2567a3b;
// The message a state broadcasts on entering with its mode hash as the first argument.
constexpr uint64_t kModeMessage = 0x93d4de2531de0d8e;

// The descriptor of a state by its order.
const StateDescriptor* Get(int32_t order);
// The order of a descriptor, -1 for one that is not a family-A motion state.
int32_t OrderOf(const StateDescriptor* descriptor);
// The use group: Attached, UseEnter, Use and UseExit.
bool IsUseGroup(const StateDescriptor* descriptor);

// Each descriptor's switch: the runner is asked for that state with exactly its argument.
void SwitchToStand(FamilyAMotionController* controller, float blend);
void SwitchToReaction(FamilyAMotionController* controller, bool resumeMoving);
void SwitchToPlayClip(FamilyAMotionController* controller, const FamilyAPlayClipRequest& request);
void SwitchToTurnInPlace(FamilyAMotionController* controller, const FamilyATurnRequest& request);
void SwitchToTurnToPoint(FamilyAMotionController* controller, const FamilyATurnToPointRequest& request);
// A state without an argument.
void SwitchTo(FamilyAMotionController* controller, int32_t order);

}  // namespace FamilyAMotionStates
