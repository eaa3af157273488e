#pragma once

#include <cstdint>

struct Transform;

// The character's controller of the frame phases.
class EntityController {
public:
    virtual ~EntityController() = default;
    virtual void Arm(bool armed) { this->armed = armed ? 1 : 0; }
    // The controller's step of frame phase 2.
    virtual void PhaseStep() {}
    // Where an armed controller turns its character, and which way; false when it turns it
    // nowhere.
    virtual bool GetFacingTarget(Transform* /*out*/) const { return false; }

    uint8_t armed = 0;
};
