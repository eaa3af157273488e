#pragma once

// A visual copy of a character: spawned by the character's code with a creation record naming
// the character, it takes the character's identity and pose at spawn, is launched when it is
// activated and copies the character's pose every frame while the character exists. The frame
// loop trims the copies to a soft and a hard limit, farthest first; a character that leaves the
// world takes its copies with it.

#include <cstdint>

#include "engine/animation/character_pose.h"
#include "engine/spatial/physics_service.h"
#include "entities/base/component_base.h"
#include "entities/base/entity_base.h"

// What the character's code hands the spawn (SpawnParams::creationRecord).
struct FollowerCreationRecord {
    EntityHandle character;
    uint64_t nameWord1;  // combined name hash from the creator; 0 = none
    uint64_t nameWord2;
    uint64_t nameWord3;
    Vec4 velocity;       // base of the launch velocity
    Vec4 parameters[4];  // the visual parameter vectors of channels 8 to 11
};

constexpr uint64_t FollowerNameKey = 0x6c8f2b1d37a94e05;
constexpr float FollowerChannel6Value = 1.0f;
constexpr Vec4 FollowerLaunchOffset{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float FollowerSettleRate = 0.5f;
constexpr uint32_t kFollowerDefaultSoftLimit = 16;
constexpr uint32_t kFollowerDefaultHardLimit = 24;
// The channel the first parameter vector goes to; the others follow it.
constexpr int32_t kFollowerFirstParameterChannel = 8;
constexpr int32_t kFollowerPlacementValue = 2;

class FollowerVisualEntity : public EntityBase {
public:
    static constexpr uint64_t kTypeHash = 0xfd5ca6e836fa81ca;
    static ClassDescriptor descriptor;
    // The spawn's answer when the record or its character is missing.
    static constexpr int32_t kNoCharacterCode = 0xcf10002;

    FollowerVisualEntity();
    ~FollowerVisualEntity() override;
    static FollowerVisualEntity* Cast(WorldEntity* entity);

    // Spawns a copy of the record's character where the transform says; null when the spawn
    // failed.
    static FollowerVisualEntity* Spawn(const FollowerCreationRecord& record, const Transform& at);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // Activation: the launch impulse and the physics step callback.
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // The pose copy while the character exists; a copy whose character is gone keeps its pose.
    void Update();
    // The impulse part of activation alone: every part takes its mass times the launch
    // velocity; false without a part list.
    bool ApplyLaunchImpulse();
    uint64_t* GetIdentityKey(uint64_t* out) const;
    // Mode 0 at spawn places a bone the character lacks by its own record; mode 1 leaves it.
    void CopyPose(WorldEntity* actor, int32_t mode);
    // The physics service's per-step callback.
    static void PhysicsStep(const PhysicsStepContext& context, float step);
    // Once the settle timer runs out, the parts take the settle rates.
    static void Settle(FollowerVisualEntity* follower);

    // Trims the live copies to the limits; run once a frame by the frame loop.
    static void EnforceLimits();

    static uint32_t LiveCount();
    static uint32_t GetSoftLimit();
    static uint32_t GetHardLimit();
    static void SetLimits(uint32_t soft, uint32_t hard);
    // The developer switch that logs the trim's three lines.
    static uint8_t* DebugSwitch();

    uint64_t ownerId = 0;
    Vec4 launchVelocity{};
    uint64_t identityKey = 0;
    float settleTimer = 0.0f;
    // Set when a trim or its character's removal asked for its removal, so a later search in
    // the same frame does not count it twice.
    uint8_t removalRequested = 0;
    CharacterPose* pose = nullptr;  // owned; a copy of the character's skeleton
};

// Removes every live copy that follows the character with this script id.
void ReleaseObjectsOwnedBy(uint64_t ownerId);

struct FollowerCounts {
    int32_t spawned;
    int32_t refused;  // spawns without a creation record or a live actor
    int32_t launched;
    int32_t poseCopies;
    int32_t trims;  // EnforceLimits runs
    int32_t trimmed;
    int32_t released;
};
FollowerCounts GetFollowerCounts();
void ResetFollowerCounts();
// Back to the start-up limits and name counter.
void ResetFollowerSettings();
