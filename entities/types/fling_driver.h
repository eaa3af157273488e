#pragma once

// A registered object that throws an entity through the air: started with a body part of the
// target, it turns the part's velocity into a launch with an upward minimum and a random spin,
// then flies the target under gravity every tick, turning it along its flight, and tells it
// when it lands. It removes itself once the target is gone.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/registered_object.h"

struct BodyPart;

class FlingDriver : public RegisteredObject {
public:
    static constexpr uint64_t kTypeHash = 0xcd4ae4bb685c3bf2;
    static constexpr uint64_t kLandedMessage = 0xf70d06c08df67c05;
    static ClassDescriptor descriptor;

    // Class constants.
    static constexpr float kMaxSpeed = 12.0f;
    static constexpr float kSidePushScale = 2.0f;  // a
    static constexpr float kSidePushBase = 1.0f;   // b
    static constexpr float kUpPush = 3.0f;         // c: the push along the up axis lies in [c, 2c]
    static constexpr float kSpinScale = 4.0f;      // s
    static constexpr float kSpinOffset = 2.0f;     // u
    static constexpr float kLowerUprightness = 0.3f;
    static constexpr float kUprightnessSpan = 0.7f;
    static constexpr float kUprightnessGain = 3.0f;
    static constexpr float kUprightMinimum = 6.0f;
    static constexpr float kGravity = 9.8f;
    static constexpr float kTiny = 1.0e-6f;

    FlingDriver();
    static FlingDriver* Cast(WorldEntity* entity);

    // Takes the launch from the part's velocity at the target's position (null target: empty).
    void Start(WorldEntity* target, const BodyPart* part, float blendTime);
    // One tick of the flight; removes the driver once the target is gone.
    void FlightStep();
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    EntityHandle target;
    float blendTime = 0.0f;
    Vec4 position{};
    Vec4 velocity{};
    Vec4 spinRates{};
    Vec4 spinAngles{};
};

class FlingComponent : public LogicComponent {
public:
    void Tick() override;
};
