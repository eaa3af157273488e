#pragma once

// The simulated object behind a physics body, and the impulse record handed to bodies and
// objects when an event pushes them. Headless, each call is kept as a caller could see it:
// the last instigator, the impulses applied and their count.

#include <cstdint>

#include "engine/world/transform.h"

// What an event hands a body it pushes: where and which way, how hard, its flag bits, a
// vector of four lanes (strength, reach, value, unused), a value and the instigator's team.
// Without a record from the event the fields are zero and the team is 255.
struct ImpactParameters {
    static constexpr uint32_t kGroupedFlag = 1u << 2;   // one push per body, its points grouped
    static constexpr uint32_t kPerPointFlag = 1u << 3;  // one push per point (a blast)

    Vec4 position;
    Vec4 direction;
    float strength = 0.0f;
    uint32_t flags = 0;
    Vec4 vector;
    float value = 0.0f;
    uint8_t team = 255;
};

struct PhysicsImpulse {
    Vec4 position;
    Vec4 direction;
    float strength = 0.0f;
    bool atPoint = false;  // ApplyImpulseAt rather than ApplyImpulse
};

class PhysicsObject {
public:
    static void SetInstigator(PhysicsObject* object, uint8_t team, float value);
    static void ApplyImpulse(PhysicsObject* object, const Vec4& position, const Vec4& direction,
                             float strength);
    static void ApplyImpulseAt(PhysicsObject* object, const Vec4& position, const Vec4& direction,
                               float strength);

    uint8_t instigatorTeam = 255;
    float instigatorValue = 0.0f;
    uint32_t instigatorCalls = 0;
    PhysicsImpulse lastImpulse;
    uint32_t impulseCount = 0;
};

namespace Impact {
// The value an instigating source gives the impulses it causes; the engine's is 1.0.
float GetSourceValue();
void SetSourceValue(float value);
}  // namespace Impact
