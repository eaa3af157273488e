#pragma once

// The link component in slot 2: links its owner to one placed world object, drives the owner's
// animation while it enters, holds, acts at and leaves the object on six request channels, and
// sorts the state the owner's second graph is in into thirteen categories (0: not linked).

#include <cstdint>

#include "character/class/character_component_table.h"
#include "components/link_entry_tables.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/ik_rig.h"
#include "engine/animation/presentation_record.h"
#include "engine/animation/target_params.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

class Character;
struct AnimationComponent;
struct AnimGraph;
struct InteractiveEntity;
struct LinkExitEntry;
struct PartRef;

// What asks for an entry request: the request type (0 to 2), and for the candidate choice a key
// with a flag byte that aims the owner at the component table's query object.
struct LinkEntrySource {
    int32_t requestType = 0;
    uint64_t key = 0;
    uint8_t flag = 0;
};

// True for the 39 states in which the owner counts as linked to its object.
bool IsLinkState(uint64_t hash);

// The link mode of an object kind for a request type: kinds 0 to 3 keep their kind; kind 4
// gives 3 for types 0 and 2 and 2 for type 1. False (out untouched) for a kind outside 0 to 4
// or a request type outside 0 to 2: the data named no mode this component knows.
bool ResolveLinkMode(int32_t kind, int32_t requestType, int32_t* outMode);

// What the owner answers the component of itself: its link definition, whether it may link
// now, its posture test, its motion record's link flag, whether its component is read-only,
// whether it carries something, and the spawn flag bit 1. A character keeps this record with
// the component until its class answers these itself.
struct LinkOwnerAnswers {
    const CharacterLinkDefinition* definition = nullptr;
    uint8_t canLink = 1;
    uint8_t linkPosture = 0;
    uint8_t motionLinkFlag = 0;
    uint8_t readOnly = 0;
    uint8_t carrying = 0;
    uint8_t spawnFlag1 = 0;
    uint8_t outline = 0;       // the local player stands inside the linked object's outline
    uint8_t controlReady = 0;  // the owner's control object answers its readiness test
};

class CharacterComponent2 : public TableComponent {
public:
    // Category states and channel targets the rest of the game names.
    static constexpr uint64_t kEnterState = 0x62daeda0764d18a9;
    static constexpr uint64_t kApproachState = 0xa7bab3ef2c54087d;
    static constexpr uint64_t kHoldState = 0x5b5c9f5e7d32ab2f;
    static constexpr uint64_t kSpecialHoldState = 0x6bdf7c895936150e;
    static constexpr uint64_t kHoldResource = 0xa708d3754f568c85;
    static constexpr uint64_t kDefaultExitState = 0x28874edbe610815;
    static constexpr uint64_t kExitTarget = 0x9e9b04c54923ae13;
    static constexpr uint64_t kPathExitState = 0x5b5c9f5e7d32ab2f;
    static constexpr uint64_t kMovingExitState = 0xa862e743624f4e67;
    static constexpr uint64_t kExitState = 0x70086e703def5ad3;
    static constexpr uint64_t kLinkedParamTarget = 0xdff7680dd73b88fe;
    static constexpr uint64_t kProbeState = 0xfe57549bb16ce7a1;
    static constexpr uint64_t kUntaggedTag = 0x5dc77784260a7236;
    static constexpr uint64_t kMotionTrack = 0x5fed8d7a1d8cf89;
    static constexpr int32_t kNoMode = 5;

    CharacterComponent2();
    // Frees the rig and its two effectors.
    ~CharacterComponent2() override;
    // A new component from the current heap, or null when memory ran out.
    static CharacterComponent2* Create();

    // ---- engine entry points ----
    void Start(WorldEntity* owner, int32_t b) override;
    void FrameWork() override;
    static void Update(CharacterComponent2* component);
    static void UpdateChannels(CharacterComponent2* component);
    static bool AbortIfBusy(CharacterComponent2* component);
    static void RefreshWhenIdle(CharacterComponent2* component);
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- queries ----
    int32_t ClassifyOwnerState() const;
    static bool IsCategory6(const CharacterComponent2* component) {
        return component->ClassifyOwnerState() == 6;
    }
    static bool IsModeOne(const CharacterComponent2* component) { return component->mode == 1; }
    // The linked object, or null when the id is stale or names an object of another type.
    static InteractiveEntity* GetLinkedRecord(const CharacterComponent2* component);
    static bool LinkedRecordHasActivePart(const CharacterComponent2* component);
    // Part reference 0 or 1 of the linked object; null without a linked object.
    static const PartRef* GetLinkedPartRef(const CharacterComponent2* component, int32_t index);
    static bool IsLinkedTargetChannelActive(const CharacterComponent2* component) {
        return component->parameterChannel.status == AnimRequest::kPlaying;
    }
    static bool IsAnyChannelActive(const CharacterComponent2* component);
    // Busy while one of its channels plays or an entry waits for the link service.
    static bool IsBusy(const CharacterComponent2* component) {
        return IsAnyChannelActive(component) || component->holdPending != 0;
    }
    static bool IsCachedCategory3(const CharacterComponent2* component) {
        return component->cachedCategory == 3;
    }
    static bool IsNotExited(const CharacterComponent2* component) { return component->cachedCategory != 7; }
    static bool IsInTransitionState(const CharacterComponent2* component);
    static bool HasReachedLinkPoint(const CharacterComponent2* component);
    static uint64_t GetMovementFlags(const CharacterComponent2* component);
    // The component's flag word: its movement flags' low 32 bits.
    static uint32_t GetFlagWord(const CharacterComponent2* component) {
        return static_cast<uint32_t>(GetMovementFlags(component));
    }
    static bool CanLinkNow(const CharacterComponent2* component);
    static uint64_t* GetHoldStateHash(const CharacterComponent2* component, uint64_t* out);
    static Transform* GetLinkedTransform(const CharacterComponent2* component, Transform* out);
    static Transform* ComputeLinkedTransform(Transform* out, const InteractiveEntity* object, int32_t mode,
                                             float offset);
    // Where a character stands to use the object as one of that kind: the object's approach
    // point (its position moved by the anchor offset) for kinds 0 and 1, its position for the
    // others, turned toward the object. Returns out.
    static Transform* GetKindTransform(Transform* out, const EngineObject* object, int32_t kind);
    // The value a follow request hands the component.
    static void SetRequestValue(CharacterComponent2* component, uint64_t value) {
        component->requestValue = value;
    }
    // The component's state test: whether the owner is at its object (categories 2 to 6).
    virtual bool StateTest() const;
    // The table's lookup by object: the component takes placed objects (kind 0) and accepts
    // one by attaching its owner directly; it refuses an object whose link mode for that side
    // does not resolve, or without an owner.
    bool HandlesObject(const EngineObject* object) const override;
    bool AcceptObject(EngineObject* object, float blend, Transform* out, int32_t side) override;

    // ---- link operations ----
    static void BeginEnter(CharacterComponent2* component, InteractiveEntity* object,
                           const TargetParamsPair& request);
    static bool BeginEnterSimple(CharacterComponent2* component, InteractiveEntity* object,
                                 const TargetParamsPair& request);
    static bool AttachDirect(CharacterComponent2* component, InteractiveEntity* object, float blend,
                             Transform* outTransform, int32_t side);
    static void PlayHoldState(CharacterComponent2* component, int32_t mode);
    static void BeginExit(CharacterComponent2* component, const void* message);
    // The transitions on the transition channel: the linked pose, and the leave that ends
    // facing the point. False, nothing played, without a linked object, on a blocked graph, in
    // a category that has none, or without the transition's clip.
    static bool BeginLinkedPose(CharacterComponent2* component, bool flag);
    static bool BeginLeaveToPoint(CharacterComponent2* component, const Vec4& point, bool flag);
    static void StopAllChannels(CharacterComponent2* component);
    static void SetToggle(CharacterComponent2* component, bool on);
    static void SetPendingEntryClip(CharacterComponent2* component, uint64_t resource) {
        component->pendingEntryClip = resource;
    }
    static void SetSharedTarget(CharacterComponent2* component, const Vec4& point, const Vec4& direction);
    static void ClearSharedTarget(CharacterComponent2* component);

    // ---- named targets, pose probe and mode targets ----
    static bool RefreshLinkedParamA(CharacterComponent2* component);
    static bool RefreshLinkedPose(CharacterComponent2* component);
    static bool ApplyLinkedTransformParamC(CharacterComponent2* component);
    static bool UpdateLinkedTransform(CharacterComponent2* component, bool flag);
    static bool ApplyLinkedTargetD(CharacterComponent2* component);
    static bool ApplyLinkedTransformParam(CharacterComponent2* component);
    static bool ApplyLinkedTransformParamB(CharacterComponent2* component);
    static bool ApplyOutlineTargetA(CharacterComponent2* component, float blend);
    static bool ApplyOutlineTargetB(CharacterComponent2* component, float blend);
    static void RefreshModeTarget(CharacterComponent2* component);
    static uint64_t QueryPoseAtLinked(CharacterComponent2* component, uint64_t* out, uint64_t probeKey,
                                      TargetParams* probe, uint64_t extraFlags);
    static void FillPresentationQuery(const CharacterComponent2* component, const void* message,
                                      const InteractiveEntity* object, PresentationRecord* record);
    static bool PlayLinkedLoop(CharacterComponent2* component);
    static bool SetCategory3Parameter(CharacterComponent2* component);

    // ---- entry requests and the exit path ----
    // The linked transform of the object for a request type: its mode resolved from the kind,
    // with the component's link offset; the default transform when the mode does not resolve.
    static Transform* ComputeRecordTransform(const CharacterComponent2* component, Transform* out,
                                             const InteractiveEntity* object, int32_t type);
    static bool PrepareEntryRequest(CharacterComponent2* component, const LinkEntrySource& source,
                                    InteractiveEntity* object, TargetParamsPair* out);
    static bool PrepareEntryFromCandidates(CharacterComponent2* component, const LinkEntrySource& source,
                                           InteractiveEntity* object, TargetParamsPair* out);
    static bool PrepareEntryWithPendingClip(CharacterComponent2* component, const LinkEntrySource& source,
                                            InteractiveEntity* object, TargetParamsPair* out);
    static bool PrepareEntryTowardTarget(CharacterComponent2* component, const LinkEntrySource& source,
                                         InteractiveEntity* object, TargetParamsPair* out);
    // The exit path from the linked object over the current category's entries.
    static bool RequestPathToLinked(CharacterComponent2* component, const void* message, LinkExitEntry* out);

    // ---- entry tables, animation sets and markers ----
    static const KindEntryList* FindKindEntries(const CharacterComponent2* component, int32_t kind,
                                                uint64_t registryKey);
    static const KindEntryList* FindAltKindEntries(const CharacterComponent2* component, int32_t kind);
    static const CategoryEntryList* FindCategoryEntries(const CharacterComponent2* component, int32_t mode);
    static int32_t CountKindEntries(const CharacterComponent2* component, const InteractiveEntity* object);
    static int32_t CopyKindEntries(const CharacterComponent2* component, const InteractiveEntity* object,
                                   KindEntry* out, int32_t n, bool useAlternative, int32_t type);
    static int32_t CountAltKindEntries(const CharacterComponent2* component, const InteractiveEntity* object);
    static int32_t CollectAltKindEntryKeys(const CharacterComponent2* component,
                                           const InteractiveEntity* object, uint64_t* out, int32_t n);
    static int32_t CountCategoryEntries(const CharacterComponent2* component);
    static int32_t CopyCategoryEntries(const CharacterComponent2* component, CategoryEntry* out, int32_t n);
    static int32_t CollectKindEntryKeys(const CharacterComponent2* component, const InteractiveEntity* object,
                                        uint64_t* out, int32_t n);
    static int32_t CollectCategoryEntryKeys(const CharacterComponent2* component, uint64_t* out, int32_t n);
    // The animation-set key of the mode with the toggle; 0 for a mode that has none.
    static uint64_t GetAnimSetKey(int32_t mode, bool toggle);
    static void ApplyAnimSetForMode(CharacterComponent2* component, int32_t mode, bool side);
    static void ApplyDefaultAnimSet(CharacterComponent2* component);
    static void ResetOffsetAndApplyOverride(CharacterComponent2* component);
    static void ReapplyAnimSet(CharacterComponent2* component) {
        ApplyAnimSetForMode(component, component->mode, component->sideFlag != 0);
    }
    static uint64_t* GetCategoryMarkerHash(const CharacterComponent2* component, uint64_t* out, bool flag);

    // ---- rig ----
    // One frame of the lift spring toward target with stiffness k over dt, critically damped
    // in closed form.
    static void StepSpring(float* value, float* velocity, float target, float stiffness, float dt);
    // One frame of the lift rig: the spring follows the lift toward the owner's hand target
    // and the approach's extra lift; the rig solves while the approach weighs anything.
    static void UpdateRig(CharacterComponent2* component, float dt);
    // How far the owner's graph stands at its object (0 to 1), when active or when the owner
    // looks across a kind-4 object toward its far side; 0 otherwise. outLift: the extra lift
    // the aim line's gap below the object's top asks for on the far side, else 0.
    static float ComputeApproachWeight(const CharacterComponent2* component, float* outLift, bool active);

    // Members in their record order, from the object id on.
    uint32_t linkedObjectId = ObjectId::kNone;
    AnimRequest targetChannel;
    AnimRequest holdChannel;
    AnimRequest exitChannel;
    AnimRequestB parameterChannel;
    AnimRequestB probeChannel;
    AnimRequest transitionChannel;
    uint64_t extraMovementFlags = 0;
    TargetParamsPair entryRequest;
    int32_t mode = kNoMode;
    AnimStartNotice exitNotice;
    uint64_t pendingEntryClip = 0;
    float linkOffset = 0.0f;
    float exitThreshold = -1.0f;
    uint8_t sideFlag = 1;
    uint8_t toggle = 1;
    uint8_t leaveStarted = 0;
    uint8_t poseStarted = 0;
    uint8_t holdPending = 0;
    uint8_t outlineFlag = 0;
    uint8_t leaveEventFired = 0;
    uint8_t poseEventFired = 0;
    int32_t cachedCategory = 0;
    TwoEffectorRig* rig = nullptr;
    RigEffector* effectorA = nullptr;
    RigEffector* effectorB = nullptr;
    float springVelocity = 0.0f;
    float springValue = 0.0f;
    Vec4 linkPoint;
    Quat linkOrientation;

    // Beside the record: what follow requests hand it, what the owner answers, and the shared
    // link record's mode, point and direction.
    uint64_t requestValue = 0;
    LinkOwnerAnswers ownerAnswers;
    int32_t sharedMode = 0;
    Vec4 sharedPoint;
    Vec4 sharedDirection;
};
