#pragma once

// A physics prop of several parts, one of them driven: on each physics step the other parts
// follow the driven one, carried rigidly while it moves fast or is kinematic, otherwise nudged
// by the change of its motion less a dead zone. The steered variant also follows the surface
// under two of its points and turns a linked entity toward a third.

#include <cstdint>

#include "engine/spatial/part_ref.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/surface_point_query.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/base/entity_base.h"

// What the drive keeps between steps: the driven part's last motion and the dead zones.
struct DriveState {
    Vec4 lastLinear;
    Vec4 lastAngular;
    PartRef drivenPart;
    float linearDeadZone = 2.0f / 3.0f;
    float angularDeadZone = 1.0f / 3.0f;
};

class BodyDriveEntity : public PropEntity {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x476cdc315c816bfc;

    // Spawn parameters.
    static constexpr uint64_t kDriveStrengthKey = 0xad7ba4ba04ad906e;
    static constexpr uint64_t kFlagKey = 0x66e377405a28798f;
    static constexpr uint64_t kSecondaryStrengthKey = 0x88534ebefb862384;
    static constexpr uint64_t kFractionAKey = 0xba46c12f97eb8b9f;
    static constexpr uint64_t kTiltKey = 0xb20315a81b680df;
    static constexpr uint64_t kFractionBKey = 0x18156339437aa41c;
    static constexpr uint64_t kVerticalLimitKey = 0x526a27d3344f1ffd;
    static constexpr uint64_t kPushScaleKey = 0xb3ec030e218aeea0;
    static constexpr uint64_t kUseMainBodyKey = 0xf4f05c55501b196f;
    static constexpr uint64_t kDrivenPartKey = 0x337cd1259516c8b1;

    // Messages.
    static constexpr uint64_t kFlagQuery = 0x21a135959599f26e;
    static constexpr uint64_t kDriveStrengthQuery = 0x2c66b00a196ab20f;
    static constexpr uint64_t kSecondaryStrengthQuery = 0xca87a4837786ef79;
    static constexpr uint64_t kTuningQuery = 0x3c8ea3eb6c2a15b7;
    static constexpr uint64_t kSetFractionA = 0x49b984e2c41e3300;
    static constexpr uint64_t kPush = 0x73391a00dd5b8d7b;

    // Class constants.
    static constexpr float kDefaultTilt = 30.0f;
    static constexpr float kLargestTilt = 80.0f;
    static constexpr float kDefaultFractionB = 0.5f;
    static constexpr float kDefaultVerticalLimit = 0.5f;
    static constexpr float kDefaultPushScale = 1.0f;
    static constexpr uint64_t kDefaultDrivenPart = 0x1d7e3f0c5a9b2468;
    static constexpr float kCarryLinearSquared = 400.0f;
    static constexpr float kCarryAngularSquared = 100.0f;

    BodyDriveEntity();
    ~BodyDriveEntity() override;

    static BodyDriveEntity* Cast(WorldEntity* object) {
        return CastByClass<BodyDriveEntity>(object, &descriptor);
    }
    static BodyDriveEntity* CastAny(void* object) { return Cast(static_cast<WorldEntity*>(object)); }
    static ClassDescriptor* Descriptor() { return &descriptor; }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The engine activates the prop after its spawn: the physics registration.
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void UpdateStep() override;
    void Remove() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void* StaticLookup(void* argument) override;
    // The base operation only for an owned entity or one with state bit 39.
    void* GetAnchor() const override;

    // Registers the physics-step callback when the prop has a driven part; false when the
    // base registration failed.
    virtual bool RegisterPhysics();
    // The base operation, then the drive when there is a drive state.
    virtual void DriveEntry();
    // Simulated parts and the active ones among them, with the unsimulated counted parts.
    virtual void CountParts(int32_t* total, int32_t* active) const;

    // One drive of the other parts after the driven one.
    void Drive();
    static void OnPhysicsStep(const PhysicsStepContext& context, float stepTime);

    EntityHandle lastEventSource;
    float driveStrength = 0.0f;
    float secondaryStrength = 0.0f;
    float verticalLimit = 0.0f;
    float pushScale = 0.0f;
    Vec4 tuning;  // fraction a, sine of the tilt, fraction b, unset
    uint8_t flag = 0;
    DriveState* driveState = nullptr;

private:
    void Push(const NamedMessage* message);
    void ChooseDrivenPart(const SpawnParameterSet* params);
};

class SteeredBodyDriveEntity : public BodyDriveEntity {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0xd9d4b18ed6fc3243;
    static constexpr uint64_t kLocatorA = 0x7f0362a133288188;
    static constexpr uint64_t kLocatorB = 0x87030ba499bbffa;
    static constexpr uint64_t kLocatorC = 0x10690c70d6e4042e;
    static constexpr int32_t kMissingLocator = 0xcf60006;

    static constexpr uint64_t kLinkedEntityId = 0x14e8522f0619d8ea;
    static constexpr float kHeightSpringRate = 8.0f;
    static constexpr float kWeightA = 0.5f;
    static constexpr float kWeightB = 0.5f;
    static constexpr float kQueryRadius = 0.25f;
    static constexpr uint32_t kQueryFlags = 31;

    SteeredBodyDriveEntity();
    ~SteeredBodyDriveEntity() override;

    static SteeredBodyDriveEntity* Cast(WorldEntity* object) {
        return CastByClass<SteeredBodyDriveEntity>(object, &descriptor);
    }
    static SteeredBodyDriveEntity* CastAny(void* object) { return Cast(static_cast<WorldEntity*>(object)); }
    static ClassDescriptor* Descriptor() { return &descriptor; }

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void* StaticLookup(void* argument) override;
    // Follows the surface under points A and B and turns the linked entity to face point C.
    void FrameUpdate() override;

    Vec4 pointA;
    Vec4 pointB;
    Vec4 pointC;
    SurfacePointQuery probeA;
    SurfacePointQuery probeB;
    float heightA = 0.0f;
    float heightB = 0.0f;
    float heightVelocityA = 0.0f;
    float heightVelocityB = 0.0f;
    EntityHandle linkedEntity;
};

// The push of message kPush: the impulse for a push along F - G, with up (0, 1, 0).
Vec4 BodyDrivePushImpulse(const Vec4& f, const Vec4& g, float verticalLimit, float pushScale,
                          float multiplier);
// The share of a change beyond the dead zone: (1 - zone / |c|) c, or zero within it.
Vec4 BeyondDeadZone(const Vec4& change, float deadZone);
