#pragma once

// Parts that come off: a watcher follows one bone of a target and, once the target's watched
// value reaches its threshold, launches a detached part from the bone with the bone's motion.
// The part flies ballistically until its physics takes over, spawns an impact effect when it is
// hit and leaves when its lifetime has passed.

#include <cstdint>

#include "engine/actors/targetable_record.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/component_base.h"
#include "entities/base/registered_object.h"
#include "entities/types/breakable_entity.h"

// What a launched part starts with.
struct DetachLaunchRecord {
    float angular[3];
    float linear[3];
};

class DetachedPartEntity : public DamageParentEntity {
public:
    static constexpr uint64_t kTypeHash = 0xfc8aaba5c6365d3b;
    static ClassDescriptor descriptor;

    static constexpr uint64_t kDefinitionName = 0x869a678535933790;
    static constexpr uint64_t kLongLifetimeKey = 0xe3295e8c6b5a31ca;
    static constexpr uint64_t kParameterKey = 0xd5c3d07908649a55;
    static constexpr uint64_t kHitEffect = 0xb563e266c09f244e;
    static constexpr uint64_t kExpireMessage = 0x614a0ead0aa35590;
    static constexpr uint64_t kPointKeys[2] = {0x51135e2ed62c85c3, 0x9571c9e6999977c3};
    // Class constants.
    static constexpr float kLaunchedLifetime = 0.25f;
    static constexpr float kLongLifetime = 30.0f;
    static constexpr float kNoLifetime = 0.0f;
    static constexpr float kDefaultParameter = 1.0f;
    static constexpr float kGravity = 9.81f;
    static constexpr Vec4 kGravityVector{0.0f, -0.5f * kGravity, 0.0f, 0.0f};
    static constexpr float kHalfAngleFactor = 0.5f;
    static constexpr Vec4 kPointOffset{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kPointScale = 1.0f;

    DetachedPartEntity();
    ~DetachedPartEntity() override;
    static DetachedPartEntity* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    // The class's static record: its descriptor.
    void* StaticLookup(void* argument) override;

    // The engine's body-state call: a launched part hands its velocities to its body. State 1
    // is not this class's and is reported; state 0 does nothing.
    void SetBodyState(int32_t state);
    // The point of either point key; false for any other key.
    bool GetParameterPoint(Transform* out, uint64_t key) const;
    EntityDamageRecord* GetDamageRecordMember() { return &damage; }
    // One ballistic step of dt: position, the falling vertical velocity and the spin.
    void Fly(float dt);

    uint8_t launched = 0;
    Vec4 angularVelocity{};
    Vec4 linearVelocity{};
    float lifetime = 0.0f;
    float parameter = 0.0f;
    uint8_t hit = 0;
    TargetableRecord* targetable = nullptr;
};

// The part's component while it flies or has a lifetime: the start time is taken at its first
// tick, the part flies while launched and expires once its lifetime has passed.
class DetachedPartTimedComponent : public ComponentBase {
public:
    void Tick() override;
    int64_t startTime = 0;
    uint8_t activated = 0;
};

// The part's component otherwise: the physics takes it (mode 3) at its first tick, then only the
// parent's step runs.
class DetachedPartStepComponent : public ComponentBase {
public:
    void Tick() override;
    // The engine's call with an argument for the physics.
    void ApplyPhysicsArgument(float argument);
    uint8_t activated = 0;
};

// The watcher's spawn record: the target, its bone, the threshold and a spare word.
struct DetachWatchRecord {
    EntityHandle target;
    uint32_t boneIndex;
    float threshold;
    uint64_t spare;
};
static_assert(sizeof(DetachWatchRecord) == 32, "copied as one 32-byte block");

class DetachWatcher : public RegisteredObject {
public:
    static constexpr uint64_t kTypeHash = 0x36c4fea95fd215c2;
    static ClassDescriptor descriptor;

    static constexpr int32_t kStaleTargetCode = 0xcf10002;
    static constexpr uint64_t kValueQuery = 0x788ede02698ec30e;
    static constexpr float kTiny = 1.0e-8f;
    static constexpr uint32_t kMarkerColour = 0xff00ffff;
    static constexpr float kMarkerRadius = 0.05f;

    DetachWatcher();
    ~DetachWatcher() override;
    static DetachWatcher* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* record) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    // The class's static record: its descriptor.
    void* StaticLookup(void* argument) override;
    void Watch();

    DetachWatchRecord watched{};
    Vec4 linearVelocity{};
    Vec4 angularVelocity{};
    Vec4 lastPosition{};
    Quat lastRotation{};
    uint8_t done = 0;
};

class DetachWatcherComponent : public ComponentBase {
public:
    void Tick() override;
};
