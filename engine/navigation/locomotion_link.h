#pragma once

// The link a support object carries for the locomotion of the entity it was spawned for: the
// locomotion asks it each step for the request to follow, the targets it may take and how fast
// to go, and tells it how far the step carried the entity. A link is a value object of the
// typed-object service, built from the type registry by the support object it belongs to.

#include <cstdint>

#include "engine/navigation/locomotion_request.h"
#include "engine/world/transform.h"
#include "engine/world/typed_object.h"

class WorldEntity;

// What the locomotion reports to the link after a step: how far along the travel it is, of
// what length, and where the agent stands.
struct LinkSample {
    float distance = 0.0f;
    float length = 0.0f;
    Vec4 position;
};

class LocomotionLink : public TypedObjectBase {
public:
    // Run once, right after the support object built the link for `owner`.
    virtual void Attach(WorldEntity* owner) = 0;
    virtual void FillRequest(LocomotionRequest* out) const = 0;
    // recordValue > 0 is the locomotion's own speed.
    virtual void MoveTargetFor(LocomotionMoveTarget* out, WorldEntity* agent, float recordValue) const = 0;
    virtual void StartTargetFor(LocomotionStartTarget* out, WorldEntity* owner,
                                const LocomotionStartRecord* record, float frameSpeed) const = 0;
    virtual bool TakesTarget(float recordValue, bool flag, const Vec4& point) const = 0;
    virtual void TakeSample(const LinkSample& sample) = 0;
    // The factor the locomotion scales its speed by.
    virtual float SpeedScale() const = 0;
    virtual float CornerSpeed(float speed, const LocomotionSpeedQuery& query) const = 0;

    // Set by the locomotion once it took a start target with its start flag from the link;
    // the link's owner clears it when its move begins and ends.
    uint8_t startFlag = 0;
};
