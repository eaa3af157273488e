#pragma once

// The motion controller of a family-A entity: a state runner with the family's own data. It
// turns the heading and speed targets of the entity's motion record into motion states,
// measures the move clip's speed, sets the animation rate and tells a listener each frame.
// The entity's behaviour step ticks it (the scheduler holds it at priority 240 but leaves the
// tick to its owner, so it runs once a frame, after the steering that feeds it).

#include <cfloat>
#include <cstdint>

#include "engine/animation/target_params.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class EngineController;
class FamilyAEntity;
struct AnimationComponent;
struct EntityClock;
class InteractionUser;
struct AnimClip;
struct EngineObject;
class FamilyAMotionRecord;

// The engine data record a profile id names; read only.
struct FamilyAMotionProfile {
    float standBlendIn;   // 0
    float standBlendOut;  // 4
    uint8_t pad8[24];
    float blendD929;        // 32: graph variable 0xd929926dbf27f334
    float blend3654;        // 36: 0x3654bdcbc20b9e9a
    float blendDa59;        // 40: 0xda590fa2a798dbe9
    float reactionBlendIn;  // 44
    uint8_t variation;      // 48
};

// The pose node a pose evaluation hands the controller: the engine item it places and its
// flags (any of kFixedFlags keeps the pose as the graph made it).
struct FamilyAPoseNode {
    static constexpr uint32_t kFixedFlags = 0x4038;

    const void* item = nullptr;
    uint32_t flags = 0;
};

// An object target the controller keeps for later (filled by the use operations).
struct FamilyAPendingTarget {
    int32_t objectId = -1;
    GameTime stamp = NeverStamp;
};

class FamilyAMotionController : public StateRunner {
public:
    static constexpr uint64_t kStandMode = 0x9e9b04c54923ae13;
    static constexpr uint64_t kMoveMode = 0x0d0f17a2c3f687b4;
    static constexpr uint64_t kStartMoveMode = 0xba34516444576e8e;
    static constexpr uint64_t kStopMoveMode = 0xbcd112d192611588;
    static constexpr uint64_t kHoldMode = 0x2b880a192bc0490e;
    static constexpr uint64_t kListenerMessage = 0xbda71a94118a1124;
    static constexpr uint64_t kTrackedResource = 0xeed0be9177357068;
    static constexpr uint64_t kRootTrack = 0x509903bb65ac341e;
    static constexpr uint64_t kGraphBState = 0x12dac4598598e6de;
    static constexpr uint64_t kFamilyGraphValue = 0x9a7ce19baa54c278;
    static constexpr size_t kStateBlockSize = 544;
    static constexpr size_t kArgumentCapacity = 128;
    static constexpr int32_t kTickPriority = 240;
    static constexpr float kNotMeasured = FLT_MAX;
    // Below this many seconds a clip is too short to measure.
    static constexpr float kSamplingLimit = 1.0e-3f;
    static constexpr float kStopSpeed = 0.05f;
    static constexpr float kRunSpeed = 0.5f;
    // Turns on the spot (degrees): at most the small limit is no turn; beyond the around
    // limit the entity turns about; a turn left of the negative limit takes the first side
    // clip, one right of the small limit the second.
    static constexpr float kSmallTurnLimit = 30.0f;
    static constexpr float kAroundTurnLimit = 135.0f;
    static constexpr float kNegativeTurnLimit = -30.0f;
    static constexpr uint64_t kTurnAroundClip = HashName64("family_a_turn_around");
    static constexpr uint64_t kTurnFirstSideClip = HashName64("family_a_turn_left");
    static constexpr uint64_t kTurnSecondSideClip = HashName64("family_a_turn_right");
    // The four clips a turn toward a point chooses from.
    static constexpr uint64_t kTurnToPointClips[4] = {
        HashName64("family_a_turn_to_point_45"), HashName64("family_a_turn_to_point_90"),
        HashName64("family_a_turn_to_point_135"), HashName64("family_a_turn_to_point_180")};
    // A reaction that a state plays for the controller blends in over this.
    static constexpr float kReactionBlend = 0.2f;
    static constexpr uint64_t kReactionStateKey = 0xfb054de02ea57405;
    static constexpr uint64_t kReactingKey = 0xaa616bdfe454ecb3;

    // flags
    static constexpr uint8_t kInTransition = 0x01;
    static constexpr uint8_t kProfileOverride = 0x02;
    static constexpr uint8_t kStrongReaction = 0x04;
    static constexpr uint8_t kHoldStill = 0x08;

    // ---- life cycle ----
    // A zero-filled, constructed controller from the current heap; null when out of memory.
    // The entity frees it with delete.
    static FamilyAMotionController* Create(uint64_t defaultMode);
    static void Construct(FamilyAMotionController* controller, uint64_t defaultMode);
    // Binds the entity, registers the tick and sets the per-run defaults; false when the tick
    // could not be registered.
    static bool Init(FamilyAMotionController* controller, InteractionUser* user, FamilyAEntity* entity);
    static size_t GetStateBlockSize() { return kStateBlockSize; }
    static void Shutdown(FamilyAMotionController* controller);
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- per-frame hooks ----
    static void PreUpdate(FamilyAMotionController* controller);
    static void Tick(FamilyAMotionController* controller);
    static void PostUpdate(FamilyAMotionController* controller);
    static float UpdateAnimationRate(FamilyAMotionController* controller);

    // ---- mode requests and queries ----
    static void SetMode(FamilyAMotionController* controller, uint64_t mode, float blend);
    static void ApplyDefaultMode(FamilyAMotionController* controller);
    static uint64_t* GetModeId(const FamilyAMotionController* controller, uint64_t* out);
    static bool IsMoving(const FamilyAMotionController* controller);
    static bool IsInUseState(const FamilyAMotionController* controller);
    static bool IsHoldingInUseState(const FamilyAMotionController* controller);
    static bool IsAttached(const FamilyAMotionController* controller);
    static bool IsHoldingStill(const FamilyAMotionController* controller) {
        return (controller->flags & kHoldStill) != 0;
    }
    static bool QueryState(FamilyAMotionController* controller, uint64_t a, uint64_t b, uint64_t c);
    // While moving, out := the source position turned to face along the heading (or the
    // entity's facing override); false, out untouched, for any other node or state.
    static bool FaceAlongHeading(const FamilyAMotionController* controller, const FamilyAPoseNode* node,
                                 const Transform& source, Transform* out);

    // ---- interaction use ----
    // Queues a target for a later action. The queue's rules come with the use operations;
    // until then nothing is queued.
    static void PushPendingTarget(FamilyAMotionController* controller, const FamilyAPendingTarget& target);
    // Hands the interaction handler the exit path of the use (with `suspend` it only
    // detaches). Nothing is handed over until the use operations exist.
    static void BuildExitPath(FamilyAMotionController* controller, bool suspend);

    // ---- graph variables ----
    // The entity set one of the tracked graph variables: stamp the time, measure the move clip
    // chosen with b, and tell the current state.
    static void OnGraphVariable(FamilyAMotionController* controller, uint64_t variable, int32_t a, int32_t b);

    // ---- clip speed ----
    static float MeasureClipSpeed(FamilyAMotionController* controller, uint64_t clipKey);
    static float MeasureMoveClipSpeed(FamilyAMotionController* controller);
    // The length of the clip's root displacement at its end; *duration := its frames times
    // its frame time. 0 (and 0) without a loaded clip or a root track.
    static float SampleClipDisplacement(const FamilyAMotionController* controller, uint64_t clipKey,
                                        float* duration);
    static float RateForSpeed(const FamilyAMotionController* controller, float speed);
    static float SpeedForRate(const FamilyAMotionController* controller, float rate) {
        return rate * controller->clipSpeed;
    }
    static bool IsBelowStopSpeed(const FamilyAMotionController* controller, float speed) {
        (void)controller;
        return speed < kStopSpeed;
    }
    static bool IsBelowStopRate(const FamilyAMotionController* controller, float rate) {
        return rate < kStopSpeed * controller->clipSpeed;
    }
    static float GetProfileBlend(const FamilyAMotionController* controller, uint64_t variable);

    // ---- heading and speed setters (they write the entity's motion record) ----
    static void SetTargetHeadingSpeed(FamilyAMotionController* controller, const Vec4& direction,
                                      float speed);
    static void SetTargetFromVector(FamilyAMotionController* controller, const Vec4& vector);
    static void SetTurnTarget(FamilyAMotionController* controller, const Vec4& direction, float speed);
    static int32_t SetAllFromDirection(FamilyAMotionController* controller, const Vec4& direction,
                                       float speed);
    static int32_t SetAllFromVector(FamilyAMotionController* controller, const Vec4& vector);
    // The current heading and speed from the entity's velocity estimate.
    static void FaceLookTarget(FamilyAMotionController* controller);
    static void SetMotionType(FamilyAMotionController* controller, int32_t type);
    static void ResetGoal(FamilyAMotionController* controller);
    static void StopTargetSpeed(FamilyAMotionController* controller);
    static float GetTargetSpeed(const FamilyAMotionController* controller);
    static void SetTurnRateFactorA(FamilyAMotionController* controller, float factor) {
        controller->turnRateFactorA = factor;
    }
    static void SetTurnRateFactorB(FamilyAMotionController* controller, float factor) {
        controller->turnRateFactorB = factor;
    }

    // ---- other operations ----
    static void SetProfile(FamilyAMotionController* controller, uint64_t profileId, bool override);
    static void SetListener(FamilyAMotionController* controller, const WorldEntity* entity);
    static const EntityClock* GetClock(const FamilyAMotionController* controller);
    static void StampGraphId(FamilyAMotionController* controller);
    static bool HasGraphChanged(const FamilyAMotionController* controller);
    static bool IsGraphBInState(const FamilyAMotionController* controller);
    static float GetFamilyGraphValue(AnimationComponent* component);
    // False without an entity; else whether no obstacle of the entity's navigation agent covers
    // the point.
    static bool IsPointClear(const FamilyAMotionController* controller, const Vec4& point);
    static const Transform* GetWorldTransform(const FamilyAMotionController* controller);

    // ---- debug texts ----
    // One line into text (cut at capacity, always ended).
    static void Describe(const FamilyAMotionController* controller, char* text, size_t capacity);
    static const char* GetStateLabel(const FamilyAMotionController* controller);
    static const char* GetUseKindName(int32_t kind);

    // The object the controller uses, or null; no use starts before the use operations exist.
    static EngineController* GetUseObject(const FamilyAMotionController* controller);
    // ---- turns ----
    // From the move state: a turn on the spot toward the target heading when it is far
    // enough off the current one and its clip is loaded; true when the controller switched.
    static bool TryTurnInPlace(FamilyAMotionController* controller);
    // Turns toward the point with the loaded turn clip that leaves the least to close, unless
    // the point lies within `minimumAngle` degrees of the facing; true when it turns.
    static bool TurnToPoint(FamilyAMotionController* controller, const Vec4& point, float minimumAngle);

    // ---- arrival and approach ----
    // How near the goal an entity must be to count as at an object, and how far its facing may
    // stay off the entry's (radians) for a use to start.
    static constexpr float kArrivalDistance = 1.0f;
    static constexpr float kArrivalAngleLimit = 0.35f;
    // While approaching the record's object with no use under way: true, and the use begins,
    // when the object takes the entity on the entity's own navigation area and the entity stands
    // within the record's range of the entry (or of the object) facing along it.
    static bool CheckArrival(FamilyAMotionController* controller);
    // Keeps the approach toward the object current while the entity stands at its entry; an
    // approach the handler no longer holds is made again and the entity approaches anew.
    static void UpdateApproach(FamilyAMotionController* controller, FamilyAEntity* entity,
                               FamilyAMotionRecord* record, EngineObject* object);
    // Starting a use and the engine's default approach belong to the use operations; until they
    // exist a use starts nothing and the approach stays as it is.
    static void BeginUse(FamilyAMotionController* controller, EngineObject* object);
    static void DefaultApproachFor(FamilyAMotionController* controller, EngineObject* object);

    // ---- reactions ----
    static void RequestReaction(FamilyAMotionController* controller, int32_t kind);
    // A reaction may play while none plays and the entity's reaction state (its keyed value)
    // allows it, or always with the registry's reaction switch.
    static bool IsReactionAllowed(const FamilyAMotionController* controller);
    // The current reaction, mirrored into the entity's keyed values as "reacting".
    static void SetCurrentReaction(FamilyAMotionController* controller, int32_t kind);
    static void MarkStrongReaction(FamilyAMotionController* controller);
    // A one-shot clip at the transform, through the play-clip state.
    static void PlayClip(FamilyAMotionController* controller, uint64_t clip, float variation,
                         const Transform& transform, uint8_t clipFlag);
    static void OnObjectRemoved(FamilyAMotionController* controller, EngineController* object);

    EntityHandle listener;
    NamedRef profile = {};
    uint64_t defaultMode = 0;
    float animationRateScale = 1.0f;
    float turnRateFactorA = 1.0f;
    float turnRateFactorB = 1.0f;
    float clipSpeed = 0.0f;
    float inverseClipSpeed = kNotMeasured;
    int32_t resumeRequest = 0;
    uint64_t graphId = 0;
    GameTime lastGraphEventTime = NeverStamp;
    NamedRef trackedResource = {};
    int32_t pendingReaction = -1;
    int32_t currentReaction = -1;
    uint64_t actionValue = 0;
    uint8_t flags = 0;
    InteractionUser* interactionUser = nullptr;
    FamilyAEntity* entity = nullptr;
    const StateDescriptor* history[3] = {};
    GameTime historyTime = 0;
    GameTime useStartTime = 0;
    GameTime useEndTime = 0;
    GameTime takeTime = 0;
    GameTime notifyTime = 0;
    int64_t useCooldown = 0;
    int32_t useObject = -1;
    int32_t lastUseObject = -1;
    int32_t usePhase = 0;
    int32_t useKind = -1;
    TargetParamsPair approach;
    FamilyAPendingTarget pendingTargets[8];
    const void* trackedItem = nullptr;  // what the tracked resource resolved to last
};
