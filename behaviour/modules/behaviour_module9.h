#pragma once

// Module 9: the everyday life of a variant-E character. With a target object in its behaviour
// record it follows that object; otherwise it wanders to random navigable destinations and
// pauses between moves. While following or wandering it now and then uses a nearby
// interactive entity, runs a delayed action whenever its random delay has passed, drives its
// pending actions and, while following, posts a periodic event.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class CharacterVariantE;
struct InteractiveEntity;
struct Transform;

class BehaviourModule9 : public BehaviourModule {
public:
    static constexpr const char* kName = "idle life";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint64_t kPeriodicEvent = 0x55ccd3b2538fd7ad;
    static constexpr uint64_t kPeriodicEventValue = 0xb8c758d8bd1845d4;
    static constexpr uint64_t kStartAction = 0xa1302bec9753abb4;
    static constexpr uint64_t kControllerType = 0x176112caa3b9e8c;
    // The module's pending-action id, also the move-to type of its wander moves.
    static constexpr uint64_t kActionId = 0x9b2f6c1d5e0a7734;
    // The event period base (seconds), the controller's duration, the wander distances, the
    // pick radii without and with a target, the view cone and the move speed.
    static constexpr float kEventPeriodSeconds = 10.0f;
    static constexpr float kControllerSeconds = 2.0f;
    static constexpr float kWanderFar = 10.0f;
    static constexpr float kWanderNear = 4.0f;
    static constexpr float kPickRadius = 8.0f;
    static constexpr float kPickRadiusWithTarget = 12.0f;
    static constexpr float kViewAngleDegrees = 60.0f;
    static constexpr float kMoveSpeed = 1.0f;
    static constexpr int32_t kCandidateCapacity = 256;
    static constexpr int32_t kPickKind = 2;
    static constexpr int32_t kNoObject = -1;

    static const StateDescriptor kFollowTargetState;
    static const StateDescriptor kWanderState;
    static const StateDescriptor kDelayedActionState;
    static const StateDescriptor kUseEntityState;
    static const StateDescriptor kPauseState;

    BehaviourModule9() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    bool IsIn(const StateDescriptor* state) const;
    void SwitchTo(const StateDescriptor* state);
    void SwitchToFollowTarget() { SwitchTo(&kFollowTargetState); }
    void SwitchToWander() { SwitchTo(&kWanderState); }
    void SwitchToDelayedAction() { SwitchTo(&kDelayedActionState); }
    void SwitchToUseEntity() { SwitchTo(&kUseEntityState); }
    void SwitchToPause() { SwitchTo(&kPauseState); }
    // The follow state with a target object, else the wander state.
    void SwitchToTargetOrWander();
    // Picks a nearby interactive entity once the pick time has passed and switches to use it;
    // a blocked or empty pick schedules the next one.
    bool TryPickInteractiveEntity();
    void ScheduleNextPick();
    // A nearby kind-2 interactive entity the character may use, ahead within its view cone and
    // reachable, chosen at random among those; null when none is.
    InteractiveEntity* PickNearbyInteractiveEntity();
    bool FindWanderDestination(Transform* out);

    // The state callbacks; `eventTime` is the state's own word.
    void EnterFollowTarget(GameTime* eventTime);
    void FollowTargetTick(GameTime* eventTime);
    void LeaveFollowTarget();
    void EnterWander(GameTime* eventTime);
    void WanderTick(GameTime* eventTime);
    void LeaveWander();
    void EnterPause(GameTime* waitDuration);
    void PauseTick(const GameTime* waitDuration);
    void EnterDelayedAction();
    void DelayedActionTick();
    void LeaveDelayedAction();
    void EnterUseEntity();
    void UseEntityTick();
    void LeaveUseEntity();

    WorldEntity* followedTarget = nullptr;
    GameTime nextPickTime = 0;
    int32_t pickedObjectId = kNoObject;
    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // on the owner's clock
    // What the run counts: follow and wander entries, entities used and delayed actions.
    uint32_t follows = 0;
    uint32_t wanders = 0;
    uint32_t uses = 0;
    uint32_t delayedActions = 0;

private:
    void PostPeriodicEvent(GameTime* eventTime);
    void SetNavFilter(int32_t filter);
    void ClearNavFilterUnlessKept();
};
