#pragma once

// The entity of family A: a lightweight agent that scripts and the family's own code drive with
// queued commands. It keeps itself on its route and on the ground, remembers three targets, and
// owns its motion controller, message interceptor, companion and playback object. The family
// registry updates every registered one on six jobs each frame (FrameStep); the engine's
// entity update runs its per-frame tick (Tick).

#include <cstdint>

#include "engine/actors/family_a_entity_base.h"
#include "engine/actors/family_a_state_record.h"
#include "engine/data/named_ref.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/matrix4.h"
#include "engine/world/transform.h"
#include "events/sorted_key_vector.h"
#include "families/entity/family_a_target_slot.h"
#include "families/motion/family_a_motion_record.h"
#include "families/script/family_a_command.h"

struct AnimState;
class EventMessage;
class FamilyAAttachment;
class FamilyAFollowerBase;
class FamilyAComponent;
struct SteeringContext;
class FamilyAInterceptor;
class FamilyAMotionController;
struct FamilyAPendingTarget;
class FamilyBCompanion;
class Inventory;
struct ComponentRequestList;
struct FamilyADefinition;
struct PlaybackObject;
struct RenderObject;
struct RenderProxy;
struct SurfaceQuery;
struct TuningRecord;
struct RouteNode;

// The entries of an entity's animation layers that placed it in a movement step.
struct FamilyALayerList {
    static constexpr int32_t kCapacity = 16;
    const AnimState* entries[kCapacity];
    int32_t count = 0;
};

// A ring of commands over storage that lives elsewhere (the entity's own inline records).
struct FamilyACommandQueue {
    int32_t head;
    int32_t tail;
    int32_t count;
    FamilyACommand* items;
    int32_t capacity;
};

// An engine record bound to another entity (a player reference, a look-at target).
struct FamilyABindingRecord {
    static constexpr uint8_t kBound = 0x02;  // flags

    EntityHandle target;
    int32_t index = -1;
    uint8_t flags = 0;
};

class alignas(32) FamilyAEntity : public FamilyAEntityBase {
public:
    static constexpr uint64_t kTypeHash = 0xddf143a527f8853e;
    static constexpr int32_t kQueueCapacity = 8;

    // flagsA
    static constexpr uint8_t kVisible = 0x01;
    static constexpr uint8_t kNeverByCadence = 0x02;
    static constexpr uint8_t kNoOptionalRequests = 0x08;
    static constexpr uint8_t kAnchorWhole = 0x40;
    // flagsB
    static constexpr uint8_t kSkipRegionInModeOne = 0x04;
    static constexpr uint8_t kAvoidance = 0x08;
    static constexpr uint8_t kStateBit = kAvoidance;  // the state other subsystems read
    static constexpr uint8_t kEventsBlocked = 0x40;   // disabled; with a player, always updated
    // flagsC
    static constexpr uint8_t kRouteEndReported = 0x01;
    static constexpr uint8_t kOptionalParameterRequested = 0x04;
    static constexpr uint8_t kTrackResource =
        kOptionalParameterRequested;  // the controller tracks its switch
    static constexpr uint8_t kOptionalComponentRequested = 0x08;
    static constexpr uint8_t kHeld = 0x10;
    static constexpr uint8_t kAvoidanceMoved = 0x20;
    static constexpr uint8_t kToBeRemoved = 0x40;
    static constexpr uint8_t kFar = 0x80;
    // flagsD
    static constexpr uint8_t kForcedUpdate = 0x01;
    static constexpr uint8_t kClassificationTaken = 0x02;
    static constexpr uint8_t kClassified = 0x08;
    static constexpr uint8_t kCulled = 0x10;
    static constexpr uint8_t kRemovableWhenCulled = 0x20;
    static constexpr uint8_t kAlwaysUpdate = 0x40;
    static constexpr uint8_t kSuspendedEveryFrame = 0x80;
    // flagsE
    static constexpr uint8_t kNoAnchorCorrection = 0x01;
    static constexpr uint8_t kOnScreenThreeFramesAgo = 0x08;

    static ClassDescriptor descriptor;

    FamilyAEntity();
    ~FamilyAEntity() override;

    static const TypeRecord* StaticType();
    // The entity when its type record has the family-A class bit, else null (null for null).
    static FamilyAEntity* Cast(WorldEntity* entity);
    static FamilyAEntity* CastAny(void* entity);

    // The cached answer of the engine's classification query: 0 or 1.
    static int32_t GetClassificationFlag(const FamilyAEntity* entity);
    virtual void RefreshClassificationFlag();
    virtual uint64_t* GetClassificationName(uint64_t* out) const;

    // Bit 3 of flagsB, 0 or 1.
    static int32_t GetStateBit3(const FamilyAEntity* entity) {
        return (entity->flagsB & kStateBit) != 0 ? 1 : 0;
    }

    // Flag set: the name becomes the start name and the alternate name is cleared; flag
    // clear: the other way round. Returns the start name.
    static uint64_t SetStartName(FamilyAEntity* entity, uint64_t name, bool flag) {
        entity->startName = flag ? name : 0;
        entity->alternateName = flag ? 0 : name;
        return entity->startName;
    }

    // Empties the command queue; the stored records stay as they are.
    static void ClearCommandQueue(FamilyAEntity* entity);
    // Queues the target in the motion controller (none: nothing).
    static void ForwardPendingTarget(FamilyAEntity* entity, const FamilyAPendingTarget& target);
    // Stores the command at the back of the queue (a full queue drops its oldest first);
    // a command of kind -1 is ignored.
    virtual void QueueCommand(const FamilyACommand& command);
    // The first queued command from the head whose kind bit is in `kindMask`; the walk stops
    // at the first record that is not live.
    static const FamilyACommand* FindQueuedCommand(const FamilyAEntity* entity, uint32_t kindMask);
    static bool IsCommandLive(const FamilyAEntity* entity, const FamilyACommand& command);
    // The oldest command copied to out and taken off the queue; false (out untouched) when
    // the queue is empty or its head is not live.
    static bool PopCommand(FamilyAEntity* entity, FamilyACommand* out);
    // The node of the newest queued node command (kind 1 or 2), *outCommand := that command;
    // without one, the route follower's current node when useDefault is set, else null.
    static const RouteNode* GetNewestMoveNode(const FamilyAEntity* entity, bool useDefault,
                                              const FamilyACommand** outCommand);

    // ---- target slots ----
    // Empties slot `index` and stops it with (a, b); an index of 3 or more means slot 1 and a
    // negative one is ignored.
    static void ResetTargetSlot(FamilyAEntity* entity, int32_t index, int32_t a, int32_t b);
    static FamilyATargetSlot* GetTargetSlot(FamilyAEntity* entity, int32_t index) {
        return &entity->targetSlots[index];
    }
    // The highest active slot, 3 when none is.
    static int32_t GetActiveTargetSlot(const FamilyAEntity* entity);
    // The largest slot weight, never below 0.
    static float GetMaxSlotWeight(const FamilyAEntity* entity);
    // The active slot's target point as it is; without one, the default look point in the
    // entity's own frame.
    static Vec4* GetLookPoint(const FamilyAEntity* entity, Vec4* out);
    // One unit ahead of the entity's eye point, in the world.
    static Vec4* GetDefaultLookPoint(const FamilyAEntity* entity, Vec4* out);

    // ---- placement ----
    // The stored points and directions follow a move of the entity by `transform`; the spring
    // starts again at rest.
    static void ApplyRelocation(FamilyAEntity* entity, const Matrix4& transform);
    // One step of the settling spring toward `anchor`, its point kept on the line through the
    // anchor along the filtered direction; out := the new spring point.
    static Vec4* UpdateSpringPoint(FamilyAEntity* entity, Vec4* out, const Vec4& anchor,
                                   const Vec4& directionTarget);
    static Vec4* GetDownDirection(const FamilyAEntity* entity, Vec4* out);
    // The oldest queued command when it is live, else null.
    static const FamilyACommand* PeekCommand(const FamilyAEntity* entity);
    // Starts every live queued command in order; a head that is not live waits, and the
    // commands behind it with it. While disabled only kind-7 commands start.
    virtual void RunCommands();
    // A stop at `progress` on the node the entity's route will be on; false when there is
    // none (or the progress is already behind it).
    virtual bool SetRouteStop(float progress, const WorldEntity* other, int32_t value);
    // One of the two auxiliary slots takes the pointer and the other is cleared; returns the
    // second slot.
    virtual void* SetCommandAux(void* pointer, bool second);
    // A hit: unless the definition ignores it, the entity reacts and is disabled.
    void HandleEvent(const EventMessage* event);
    // Disables the entity (flagsB bit 6) and posts the disabled event with the causer.
    bool Disable(uint64_t causer);
    // Mode 7 or a queued kind-7 command; with the frame test, also while this frame is the
    // one last written in mode 7.
    static bool IsSuspended(const FamilyAEntity* entity, bool frameTest);
    // Another entity sought this one (movement mode 6) within the last 40 seconds, or its
    // claim lies in the future.
    static bool IsRecentlyClaimed(const FamilyAEntity* entity);
    // The key of the entity's clip of that kind (1 move, 2 approach), chosen with `choice`;
    // 0 while the entity names no clips.
    virtual uint64_t GetClipKey(int32_t kind, int32_t choice) const {
        (void)kind;
        (void)choice;
        return 0;
    }

    virtual bool CanMove() const;
    virtual void ClearRouteState();
    virtual bool IsBaseFlagSet() const;
    // Asks for the entity's components (called when the engine sets them up).
    virtual void DeclareComponents(ComponentRequestList* requests);
    void ValidatePlacement(SpawnResult* out, uint32_t* flags) override;
    // The attached object of the family, made by the type registry; null when that fails.
    static EngineController* CreateAttachedObject(FamilyAEntity* entity);
    // The two integers the animation component request carries.
    virtual int32_t GetAnimationValueA() const { return 0; }
    virtual int32_t GetAnimationValueB() const { return 0; }

    // ---- operations of the family whose work comes later; until then they do nothing
    // and their queries answer null or false ----
    virtual void AlignMotion(bool keep) { (void)keep; }
    virtual void PlayKeyedResource(int32_t zero, uint64_t key, float value) {
        (void)zero, (void)key, (void)value;
    }
    virtual const void* QueryTestA() const { return nullptr; }
    virtual const void* QueryTestB() const { return nullptr; }
    virtual bool IsFreeOfMoveCommands() const { return false; }
    // Starting a use of an object and approaching a point: refused and nothing, until the
    // approach paths exist.
    virtual bool TryBeginUse(int32_t objectId, float displacement, int32_t kind, float range, uint8_t flag,
                             int32_t routeKnown) {
        (void)objectId, (void)displacement, (void)kind, (void)range, (void)flag, (void)routeKnown;
        return false;
    }
    virtual void ApproachPoint(const Transform& goal, uint64_t object, int32_t kind, float range,
                               float displacement) {
        (void)goal, (void)object, (void)kind, (void)range, (void)displacement;
    }
    // The directional reaction to a hit: refused until reactions exist.
    virtual bool PlayDirectionalReaction(const Vec4& direction, const Vec4& position, bool blocking,
                                         int32_t kind) {
        (void)direction, (void)position, (void)blocking, (void)kind;
        return false;
    }
    virtual void SetGraphVariable(const char* variable, const char* value, int32_t a, int32_t b) {
        (void)variable, (void)value, (void)a, (void)b;
    }
    // The segment category mask of the entity's probes.
    virtual void SetTeamKind(uint32_t tag) { teamValue = static_cast<int32_t>(tag); }
    // In a use state with an object, and attached with the second test.
    static bool IsInStateA(const FamilyAEntity* entity);
    static bool IsInStateB(const FamilyAEntity* entity);
    virtual const char* GetDisplayName() const { return GetNameText(); }
    // The flag byte of the entity's property record, or null without one.
    virtual uint8_t* GetPropertyRecordFlags() { return nullptr; }
    // Posts the sighting event when the player comes into the entity's view with a clear line,
    // and the lost event when it leaves.
    virtual void WatchPlayer(int32_t mode);
    // The entity's own per-frame hook of the behaviour step.
    virtual void OnBehaviourFrame() {}
    virtual void UpdateGroundContact() {}
    // The render proxy's contact touches `object`.
    virtual void OnContact(void* object) { (void)object; }
    virtual void UpdateInterceptorProximity() {}
    // Forgets the obstacle hit the avoidance memory keeps; the entity keeps none until its
    // obstacle avoidance is built.
    virtual void ForgetObstacle() {}

    // ---- the frame (family registry) and the tick (engine entity update) ----
    static void FrameStep(FamilyAEntity* entity);
    static bool ShouldUpdateThisFrame(FamilyAEntity* entity, bool* skipNext);
    virtual RenderObject* UpdateRenderLevel();
    static void SyncSleepingRenderObject(RenderObject* renderObject);
    static void Tick(FamilyAEntity* entity);
    // The engine's entity update: the behaviour step, then (unless the step removed the
    // entity) the tick.
    void FrameUpdate() override {
        const bool removing = (flagsC & kToBeRemoved) != 0;
        UpdateBehaviour();
        if (!removing) Tick(this);
    }
    // Commands, steering, the motion controller and the smaller per-frame duties, in order.
    virtual void UpdateBehaviour();
    void FillSteeringContext(SteeringContext* context, bool debugSelected);
    static void StopTargetSpeed(FamilyAEntity* entity);
    virtual void UpdateFarState();
    virtual void TickPlacement();
    virtual void ApplyDesiredTransform();
    static void UpdateMovement(FamilyAEntity* entity);
    // The step's length along the facing of `rotation` (or whole), 0 backwards and 0 from the
    // step limit on (a jump is no step), in all four lanes.
    static Vec4 MeasureForwardStep(const Vec4& current, const Vec4& desired, const Quat& rotation,
                                   bool wholeLength);
    static bool SmoothTowardRoute(FamilyAEntity* entity, const Transform& desired, float dt,
                                  Vec4* outPosition, Vec4* outDirection);
    static void UpdateRegion(FamilyAEntity* entity, const Vec4& oldPosition, const Vec4& newPosition);
    // The position and rotation the entity's animation layers want, from `base`; the entries
    // that moved it are added to `layers` when one is given.
    static Transform* EvaluateDesiredTransform(const FamilyAEntity* entity, Transform* out,
                                               const Transform& base, FamilyALayerList* layers, int32_t flag);
    // Keeps the entity upright and on the ground after a move.
    static void AlignToGround(FamilyAEntity* entity, FamilyAComponent* component, bool useProbe);
    // The settled position for a move from `from` to `to`.
    static Vec4* SettleHeight(FamilyAEntity* entity, Vec4* out, const Vec4& from, const Vec4& to);

    // Once in the world the entity takes a registry slot, through which the family's frame step
    // reaches it; leaving the world gives the slot back.
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    void Remove() override;

    // The definition record, or null.
    const FamilyADefinition* Definition() const;

    uint8_t flagsA = 0x20;
    uint8_t flagsB = 0;
    uint64_t startName = 0;  // the named start the event service gave it
    uint64_t alternateName = 0;
    uint8_t flagsC = 0;
    uint8_t flagsD = 0x01;
    uint8_t flagsE = 0;
    TuningRecord* spawnTuning = nullptr;
    NamedRef dataRecord = {};
    FamilyAMotionController* motionController = nullptr;
    SurfaceQuery* groundProbe = nullptr;
    FamilyAMotionRecord motionRecord;
    uint64_t tuningId = 0;
    uint64_t tuningWordB = 0;
    uint64_t defaultItemKey = 0;
    uint64_t tuningWordD = 0;
    uint64_t extraObject = 0;
    const void* physicsProfile = nullptr;
    FamilyAInterceptor* messageInterceptor = nullptr;
    Vec4 farDistanceSquared;
    uint64_t resourceIdShort = 0;
    uint64_t resourceIdLong = 0;
    uint64_t resourceIdExtra = 0;
    int32_t teamValue = 0;
    float lodDistanceNear = 0.0f;
    float lodDistanceFar = 0.0f;
    uint64_t commandAux[2] = {};
    uint64_t defaultModeId = 0;
    FamilyACommandQueue commandQueue;
    FamilyACommand commandStorage[kQueueCapacity];
    int32_t motionMode = 0;
    uint64_t spawnParam = 0;
    float speedScaleA = 1.0f;
    float speedScaleB = 1.0f;
    int64_t commandStartTime = 0;
    int64_t claimedTime = 0;
    int64_t lastQueuedTime = 0;
    int64_t routeChangeTime = 0;
    int64_t proxyUpdateTime = 0;
    Vec4 savedPosition;
    int32_t routeReverse = 0;
    uint64_t suspendFrame = 0;
    FamilyAComponent* familyComponent = nullptr;
    FamilyBCompanion* companion = nullptr;
    void* helperA = nullptr;
    void* helperB = nullptr;
    FamilyAFollowerBase* follower = nullptr;
    FamilyAAttachment* attachment = nullptr;
    Inventory* inventory = nullptr;
    Vec4 previousPosition;
    Quat previousRotation;
    uint64_t previousWord = 0;
    float fallRate = 0.0f;
    float fallTime = 0.0f;
    uint64_t springEnabled = 0;
    uint64_t contactObject = 0;
    Vec4 anchorPoint;
    Vec4 anchorDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 anchorAux;
    Vec4 trailPoint;
    Vec4 filteredDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 springPoint;
    Vec4 springVelocity;
    int32_t uprightMode = 0;
    uint64_t placementWordA = 0;
    uint32_t placementValueA = 0;
    uint64_t placementWordB = 0;
    uint32_t placementValueB = 0;
    FamilyATargetSlot targetSlots[3];
    int64_t thirdSlotExpiry = 0;
    Vec4 lookPoint;
    RenderProxy* renderProxy = nullptr;
    float viewDistance = 0.0f;
    Vec4 springVelocityA;
    Vec4 springVelocityB;
    NamedRef secondaryRecord = {};
    Vec4 lastEngineVector;
    // The keyed event values and the lock word that guards them.
    SortedKeyVector keyedValues = {};
    RwLock keyedValuesGuard;
    int64_t keyedValuesFrame = -1;
    RwLock keyedValuesLock;
    uint64_t keyedWord = 0;
    int32_t indexValue = 0;
    uint64_t indexWord = 0;
    int32_t countdown = 0;
    int64_t rateStampTime = 0;
    int64_t turnStampTimeA = 0;
    int64_t turnStampTimeB = 0;
    float levelValue = 0.0f;
    int32_t heldMotionType = 0;
    int32_t tuningValue = 0;
    int64_t timerEnd;
    EntityHandle linkedEntity;
    FamilyABindingRecord engineRecordA;
    FamilyABindingRecord engineRecordB;
    Vec4 forwardStep;
    Vec4 smoothedPosition;
    Vec4 smoothedDirection;
    WorldEntity* sensedEntity = nullptr;
    WorldEntity* previousSensedEntity = nullptr;
    float skippedTime = 0.0f;
    uint64_t regionWord = 0;
    uint16_t avoidanceMask = 0;
    float fadeValue = -1.0f;
    uint8_t roundRobinFlag = 0;
    FamilyAStateRecord stateRecord;
    PlaybackObject* player = nullptr;
    EntityHandle playerTarget;
    uint8_t playerFlag = 0;
    // A direction the entity faces along instead of its heading while the byte is set.
    Vec4 facingOverride = {0.0f, 0.0f, 1.0f, 0.0f};
    uint8_t facingOverrideSet = 0;
};
