#pragma once

// The drift controller: it reports the position of a smoothed point that follows a target
// point it picks again and again from the owner's behaviour target, holding each for a while.
// Its runner has one state, ticked by the controller's own update.

#include <cstdint>

#include "engine/tick/state_runner.h"
#include "targeting/look/slot_controller.h"

class SlotControllerC238;

class DriftState : public RunnerState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;

    SlotControllerC238* Controller() const { return static_cast<SlotControllerC238*>(owner); }
    // Rate and hold from the behaviour record, then a new target point.
    static void PickNextTarget(DriftState* state);
    // The next point to drift toward.
    static Vec4 ChooseTarget(DriftState* state);

    float pathPosition = -1.0f;
    float rate = 0.0f;
    GameTime arrivedAt = 0;
    GameTime holdSpan = 0;
    uint8_t firstFrame = 1;
};

class SlotControllerC238 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xc23857f52bbe183a;
    static constexpr size_t kStateBlockSize = 64;
    static ClassDescriptor descriptor;

    explicit SlotControllerC238(const void* params = nullptr);
    ~SlotControllerC238() override = default;

    void Attach(const EntityHandle& owner) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void Update() override;
    void GetOutput(ControllerOutput* out) override;
    // Target and output back to the default transform, velocity 0, forward 1.
    static void Reset(SlotControllerC238* controller);

    StateRunner runner;
    Transform target;
    Transform output;
    Vec4 velocity{};
    uint8_t forward = 1;
};
