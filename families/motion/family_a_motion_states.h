#pragma once

// The thirteen motion states of a family-A entity, in their fixed order, with the descriptors
// the controller identifies them by. The states' own decisions come later; until then each
// state does nothing and its queries answer false. Stand keeps the blend it entered with.

#include <cstdint>

#include "engine/tick/state_runner.h"

class FamilyAMotionController;

class FamilyAMotionState : public RunnerState {
public:
    FamilyAMotionController* Controller() const { return static_cast<FamilyAMotionController*>(owner); }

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
};

class FamilyAStandState : public FamilyAMotionState {
public:
    void Enter(const void* argument) override;
    float blend = -1.0f;  // negative: the profile's blends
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

// The descriptor of a state by its order.
const StateDescriptor* Get(int32_t order);
// The order of a descriptor, -1 for one that is not a family-A motion state.
int32_t OrderOf(const StateDescriptor* descriptor);
// The use group: Attached, UseEnter, Use and UseExit.
bool IsUseGroup(const StateDescriptor* descriptor);

}  // namespace FamilyAMotionStates
