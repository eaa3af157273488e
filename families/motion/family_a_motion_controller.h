#pragma once

// The motion controller of a family-A entity: the state machine that turns a target heading
// and speed into animation requests. Its states come with the motion states of the family;
// until then it keeps the target it is given and reports no motion and no use.

#include <cstdint>

#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class EngineController;

class FamilyAMotionController : public StateRunner {
public:
    static void Shutdown(FamilyAMotionController* controller) { (void)controller; }
    static void PreUpdate(FamilyAMotionController* controller) { (void)controller; }
    static void PostUpdate(FamilyAMotionController* controller) { (void)controller; }
    static bool IsMoving(const FamilyAMotionController* controller) { return controller->moving; }
    static bool IsInUseState(const FamilyAMotionController* controller) { return controller->inUse; }
    static float GetTargetSpeed(const FamilyAMotionController* controller) { return controller->targetSpeed; }
    static void SetTargetHeadingSpeed(FamilyAMotionController* controller, const Vec4& direction, float speed) {
        controller->targetDirection = direction;
        controller->targetSpeed = speed;
    }

    // A developer's request for the reaction of `kind`.
    static void RequestReaction(FamilyAMotionController* controller, int32_t kind) {
        controller->requestedReaction = kind;
    }
    // An engine object the controller may be using went away.
    static void OnObjectRemoved(FamilyAMotionController* controller, EngineController* object) {
        (void)controller;
        (void)object;
    }

    Vec4 targetDirection;
    float targetSpeed = 0.0f;
    bool moving = false;
    bool inUse = false;
    int32_t requestedReaction = -1;
};
