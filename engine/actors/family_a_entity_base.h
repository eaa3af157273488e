#pragma once

// The engine's entity base of family A: a pooled world entity with the engine objects the
// family's code drives (its registry slot, route follower, navigation agent and navigation
// reference, render object, physics body and display component), its update mode, the
// transform last pushed to its render object while it sleeps, and the flag bits the engine
// keeps for it. Transforms here are world transforms: an entity's reference frame is the world.

#include <cstdint>

#include "engine/navigation/node_ref.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"

class EngineController;
struct AnimState;
struct AnimationComponent;
struct DisplayComponent;
struct NavigationAgent;
struct NavRegion;
struct PhysicsBody;
struct RenderObject;
struct RouteFollower;
struct ParameterSet;

class FamilyAEntityBase : public WorldEntity {
public:
    static constexpr uint64_t kAsleepFlag = uint64_t{1} << 26;      // stateFlags
    static constexpr uint64_t kRouteStateFlag = uint64_t{1} << 34;  // stateFlags
    static constexpr uint8_t kCadenceFlag = 0x20;                   // flags2: the cadence may skip it
    static constexpr int32_t kUpdateModeSleeping = 0;

    FamilyAEntityBase();
    ~FamilyAEntityBase() override;

    // ---- operations the family's code calls, in table order ----
    virtual const char* GetNameText() const { return "family A entity"; }
    // The float that pose evaluation scales by.
    virtual float GetPoseScale() const { return 1.0f; }
    virtual void Report() {}
    // The slow step the registry's round robin gives the entity.
    virtual void RoundRobinStep(int32_t /*zero*/) {}
    // The object whose activity keeps the entity updated every frame; null when none.
    virtual EngineController* GetActivityObject() const { return nullptr; }
    // Tells the engine the entity's detail level (0 far, 2 near).
    virtual void UpdateLevel(int32_t level, float blend) {
        detailLevel = level;
        (void)blend;
    }
    virtual void AfterMove() {}
    // What the entity hears when a character begins to use an object it owns: the use began,
    // and the user is bound to it. The base keeps the user and counts both.
    virtual void OnUseBegun(WorldEntity* user) {
        boundUser = EntityHandle::FromEntity(user);
        ++useNotices;
    }
    virtual void OnUserBound(WorldEntity* user) {
        boundUser = EntityHandle::FromEntity(user);
        ++userBinds;
    }
    // The 64-bit id the update cadence spreads entities by.
    virtual uint64_t GetId() const { return scriptId; }
    // The engine's classification query of the entity.
    static bool Classify(const FamilyAEntityBase* entity) { return entity->engineClassification != 0; }
    // The engine's placement check of the entity; code 0 lets the placement go on.
    virtual void ValidatePlacement(SpawnResult* out, uint32_t* flags) {
        (void)flags;
        *out = SpawnResult{};
    }

    // ---- engine steps ----
    static void SetUpdateMode(FamilyAEntityBase* entity, int32_t mode) { entity->updateMode = mode; }
    // The region the entity (and its navigation agent) stands in.
    static void SetRegion(FamilyAEntityBase* entity, const NavRegion* region);
    static void ResetNavReference(FamilyAEntityBase* entity) { entity->navReference = nullptr; }
    // The sphere the view tests use: the world position and the bounds radius.
    static Vec4 GetViewBounds(const FamilyAEntityBase* entity);
    // The engine's step of the component table and its post-step.
    static void StepComponents(FamilyAEntityBase* entity);
    static void PostStepComponents(FamilyAEntityBase* entity) { ++entity->componentPostSteps; }
    static void BaseTick(FamilyAEntityBase* entity) { ++entity->baseTicks; }
    // The behaviour step of the component table.
    static void BehaviourStepComponents(FamilyAEntityBase* entity) { ++entity->componentBehaviourSteps; }
    // The engine's handler of the resume message (0x949be7b7822d4798): the entity is awake
    // again; answers true.
    static constexpr uint64_t kResumeMessage = 0x949be7b7822d4798;
    static bool HandleResume(FamilyAEntityBase* entity, NamedMessage* message);
    // The base's disable step: the entity leaves the engine's update lists; answers true.
    static bool DisableStep(FamilyAEntityBase* entity, int32_t mode);
    // The engine is told that the entity moved to `position` by `offset`, with the layer entries
    // that placed it (the first kReportedLayerCapacity are kept).
    static void ReportMove(FamilyAEntityBase* entity, const Vec4& position, const Vec4& offset,
                           const AnimState* const* layers, int32_t layerCount);

    uint64_t routeWord = 0;  // cleared with kRouteStateFlag when the route state is reset
    uint8_t baseFlagByte = 0;
    uint8_t engineClassification = 0;  // what the engine's classification query answers
    EntityHandle boundUser;            // the character that last began to use an object it owns
    uint32_t useNotices = 0;
    uint32_t userBinds = 0;
    int32_t registrySlot = -1;
    EngineController* attachedObject = nullptr;  // the family's object attached to the entity
    RouteFollower* routeFollower = nullptr;
    NavigationAgent* navAgent = nullptr;
    void* navReference = nullptr;  // the navigation object the entity refers to
    const NavRegion* region = nullptr;
    RenderObject* renderObject = nullptr;
    PhysicsBody* physicsBody = nullptr;
    DisplayComponent* display = nullptr;
    AnimationComponent* animation = nullptr;
    float boundsRadius = 1.0f;
    int32_t updateMode = 2;
    int32_t detailLevel = 2;
    Transform cachedTransform;  // the transform last pushed to the sleeping render object
    uint8_t cachedTransformValid = 0;
    uint32_t componentSteps = 0;
    uint32_t componentPostSteps = 0;
    uint32_t baseTicks = 0;
    uint32_t componentBehaviourSteps = 0;
    uint32_t movesReported = 0;
    Vec4 lastReportedMove;
    static constexpr int32_t kReportedLayerCapacity = 16;
    const AnimState* lastReportedLayers[kReportedLayerCapacity] = {};
    int32_t lastReportedLayerCount = 0;
    uint32_t resumes = 0;
    int32_t disabledMode = 0;  // 0 until the disable step ran
    Vec4 localVelocity;        // the velocity estimate, in the entity's own frame
    // The stop on the route: its progress, the node it is on and the entity it waits for.
    float stopProgress = 0.0f;
    NodeRef stopNode = {};
    EntityHandle stopEntity;
    int32_t stopValue = 0;
    // The entity's second parameter set (named transforms of its model), null without one.
    const ParameterSet* secondParameterSet = nullptr;
};
