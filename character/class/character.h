#pragma once

// The Character class: its members and their defaults, construction and destruction, the
// class test, the spawn-time stage, the component registration, the core accessors, and what
// the world entity manager reads of a character (its knowledge object, the counters and flags
// the world passes read, the per-frame world step).

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <source_location>

#include "character/character_fwd.h"
#include "character/class/animation_driver.h"
#include "character/class/blend_state.h"
#include "character/class/character_aim_record.h"
#include "character/class/character_assigned_area.h"
#include "character/class/character_attached_record.h"
#include "character/class/character_detail_unit.h"
#include "character/class/character_flags.h"
#include "character/class/character_parts.h"
#include "character/class/character_records.h"
#include "character/class/character_type_ref.h"
#include "character/class/character_weapon_records.h"
#include "character/class/combat_inputs.h"
#include "character/class/condition_component.h"
#include "character/class/current_target_record.h"
#include "character/class/engagement_record.h"
#include "character/class/entity_controller.h"
#include "character/class/gather_world_handles.h"
#include "character/class/interaction_point_set.h"
#include "character/class/keyed_entity_directory.h"
#include "character/class/player_member_object.h"
#include "character/class/transition_settings.h"
#include "character/class/used_object_order.h"
#include "character/core/character_base.h"
#include "character/core/character_ticker.h"
#include "character/core/movement_component.h"
#include "character/variants/chance_pattern.h"
#include "character/variants/spawn_flags.h"
#include "engine/actors/keyed_value_sink.h"
#include "engine/actors/motion_state.h"
#include "engine/actors/selection_set.h"
#include "engine/animation/hand_target_record.h"
#include "engine/animation/node_callbacks.h"
#include "engine/bodies/physics_proxy.h"
#include "engine/core/frame_allowance.h"
#include "engine/core/game_time.h"
#include "engine/core/phase_result.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/events/shared_request.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/locomotion_record.h"
#include "engine/motion/motion_presets.h"
#include "engine/navigation/navigation_focus.h"
#include "engine/navigation/navigation_target.h"
#include "engine/navigation/point_projection.h"
#include "engine/navigation/query_filter.h"
#include "engine/navigation/travel_path.h"
#include "engine/players/slot_entry_records.h"
#include "engine/render/presentation_object.h"
#include "engine/script/script_wait_link.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/point_query_service.h"
#include "engine/spatial/view_query.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/entity_class_names.h"
#include "engine/world/linked_record.h"
#include "engine/world/location_ref.h"
#include "engine/world/world_step_record.h"
#include "events/sorted_key_vector.h"
#include "navigation/character/sight_unit_member.h"
#include "navigation/nav_agent.h"
#include "navigation/perception/perception_state.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/tuning_record.h"
#include "options/event_target_evaluation.h"
#include "options/target_eval_record.h"
#include "targeting/look/target_request.h"
#include "targeting/look/target_selection_record.h"
#include "tasks/controller_request.h"
#include "world/tracker/move_request.h"
#include "world/value_binding.h"
#include "world/world_entity_manager.h"

class ActorKnowledge;
struct SupportObject;
struct NamedEventSource;
struct AnimClip;
struct GuardedRecord;
struct InstanceDescription;
struct RuleRecord;
struct CharacterPose;
struct PerceptionComponent;
class PointProvider;
struct FacingObject;
struct LimbControllerSet;
struct EventRelay;
struct RequestQueue;
struct CoverRecord;
struct RelayRecord;
class EquipmentComponent;
struct ObjectRequest;
struct AnimationRequest;
struct NamedEventParams;
class NavPath;
struct ActionRequestRecord;
struct ScoringRecord;
class KnowledgeEntryBase;
struct ActionRecord;
struct AttentionRecord;
struct ProbePoint;
struct PerceptionProfile;
struct TimedStatus;
struct StateExportRecord;
class EntityStateHandlers;
struct AnimationComponent;
struct KeyedRequestHolder;
class CharacterComponent16;
struct InterruptRecord;
struct ReactionSettings;
struct IndexedHandle;
struct SharedWorldEntry;
struct PlacementRecord;
struct TargetEvalRecord;
struct SelectedRecord;
class CharacterComponentTable;
struct PlayerSystems;
class TaskController;
struct CharacterRequest;
struct FocusTransform;
struct LayoutNameList;
struct SettingsRecord;
class TaskNode;
struct AnimPlayback;
struct BlendStack;
struct BlendStackLayer;
struct BlendStackEntry;
struct ActorCoordinator;
class ActionRequestHolder;
class ReactionGateHolder;
class EventMessage;
class EndHitObject;
class HitHookObject;
struct HitOutcome;
struct HitResult;
class ControllerSlots;
struct CharacterDefinition;
class BehaviourModuleTable;
class BehaviourModule;
struct MotionController;
struct TravelContext;
struct EventPost;
struct ShotRecord;
struct HandleRecord;
class ItemEntity;
struct EffectComponent;
struct BehaviourStateRecord;
struct BodyPart;
struct EngineObject;
class CharacterSnapshot;
struct SnapshotLists;
struct PointList;
class PointSequence;
class AreaRecord;
struct NamedValueTarget;
struct AssetResolveRecord;
struct EnterableArea;
class LookAheadValidator;
struct NearbyCache;
class EventTracker;
class OverrideSource;
class HitResponseSet;
class Inventory;
class InventoryItem;
struct TaskOwnerTable;
struct HeldItem;
struct HerdMemberRecord;
class LimbIKSolver;
struct LimbTargets;
struct MotionChannel;
struct MotionChannelBoneRecord;
class ActionBlocker;
struct PointerList64;
struct ResourceNameList;
struct TargetScoringParams;
struct BestSubjectChoice;
struct TargetSlots;
struct SituationRecord;
struct OptionList;
struct EntityAttachment;
struct EffectSlotList;
struct ControlLinkRecord;
struct ChannelSet;
struct AttachmentRecord;
class PropertyTree;
struct MarkableObject;
struct SelectedRecord;
struct ShapeHost;
struct InteractiveEntity;
struct PathQuery;
class SequenceObject;
class BlockedState;
struct SequenceComponent;
struct UseCandidate;
struct PoseChannel;
struct UseBlockQuery;
struct ParameterSet;
struct BodyShape;
class HeightSource;

// Whether any live entity carries an armed controller of the team (arming bit 7 for A, bit 6
// for B) that is not switched off.
bool AnyTeamControllerArmedA(uint8_t team);
bool AnyTeamControllerArmedB(uint8_t team);

// What the navigation answers when it knows no path distance.
constexpr float kNoNavDistance = -1.0f;
struct JobCounter;
struct NavReferenceRecord;
struct InteractionPointList;
struct InteractionKindDef;
struct InteractionLayerBlock;
struct InteractionResultSet;
struct CueBinding;
class ScalarSource;
struct ItemRecord;
struct LoadoutRecord;
struct ItemDefinitionRecord;

// A character's linked object: the two entities it links and its state word.
struct CharacterLinkedObject {
    static constexpr uint64_t kBusyBit = uint64_t{1} << 62;

    EntityHandle linked[2];
    uint64_t stateWord;
    uint64_t kind = 0;   // what the object is
    GameTime stamp = 0;  // when the character was linked to it
};

// A named action request for a character's action object, and its answer: the object that
// took it and its id, or the failure byte.
struct ActionObjectRequest {
    uint64_t kind = 0;
    uint64_t name = 0;
    EntityHandle character;
    uint64_t value = 0;
    uint32_t flag = 0;
    uint64_t tag = 0;
    int32_t modeA = 0;
    int32_t modeB = 0;
    uint8_t extraFlag = 0;
};
struct ActionObjectResult {
    void* object = nullptr;
    uint64_t id = 0;
    uint8_t failed = 0;
};

// An object a character acts through: a flag byte whose top bit lets a request that is
// switched away from finish the object's running action.
class CharacterActionObject {
public:
    static constexpr uint8_t kTopFlag = 0x80;
    virtual ~CharacterActionObject() = default;
    virtual bool IsActionRunning() const { return false; }
    // Ends the running action after `delay`.
    virtual void FinishAction(GameTime /*delay*/) {}
    // Whether a selected action may start now (mode 2: nothing of the object's own runs).
    virtual bool IsFree(int32_t /*mode*/) const { return !IsActionRunning(); }
    // Starts the selected action with the record; the stand-in keeps what it was given.
    struct StartRecord {
        Quat rotation;
        Vec4 target;
        uint8_t hasTarget = 0;
        int32_t first = 0;
        int32_t index = -1;
        float duration = 0.0f;
        float scale = 1.0f;
    };
    // Takes a named action request; the stand-in keeps the last and answers itself with the
    // request's name as the id.
    virtual ActionObjectResult* HandleNamedRequest(const ActionObjectRequest& request,
                                                   ActionObjectResult* out) {
        lastNamedRequest = request;
        ++namedRequests;
        *out = ActionObjectResult{this, request.name, 0};
        return out;
    }
    ActionObjectRequest lastNamedRequest;
    uint32_t namedRequests = 0;
    virtual void StartSelectedAction(uint64_t action, const StartRecord& record) {
        startedAction = action;
        lastStart = record;
        ++actionsStarted;
    }
    // The index of the key among the object's action keys, -1 when it has none of it.
    virtual int32_t FindKeyIndex(uint64_t key) const {
        for (int32_t i = 0; i < keyCount; ++i)
            if (keys[i] == key) return i;
        return -1;
    }
    uint8_t flags = 0;
    uint64_t startedAction = 0;
    StartRecord lastStart;
    uint32_t actionsStarted = 0;
    static constexpr int32_t kMaxKeys = 8;
    uint64_t keys[kMaxKeys] = {};
    int32_t keyCount = 0;
};

// Sent to an attached child when its parent lets it go.
constexpr uint64_t kAttachedChildReleasedMessage = 0x5b0c1f4d2e7a9863;
// The bit of Character::stateBits that lets the link component probe the pose at its
// object; process-wide, as the engine chooses it.
extern uint64_t g_linkProbeStateBit;

// The record a character's replacement is described by: a flag byte and the byte after it.
struct CharacterReplacementRecord {
    static constexpr uint8_t kReplacingFlag = 0x04;    // flags: set when the world acts on the entity
    static constexpr uint8_t kClearedOnAction = 0x80;  // flags2: cleared then

    uint8_t flags = 0;
    uint8_t flags2 = 0;
};

// The character's state record: whether a state is set and its level.
struct CharacterStateRecord {
    bool set = false;
    int32_t level = 0;

    bool IsSet() const { return set; }
    int32_t GetLevel() const { return level; }
};

// What a character holds, and the record attached to it; a replacement's description takes
// the held record's position and the attached record's value.
struct CharacterHeldRecord {
    Vec4 position;
};

// A point on screen a character is anchored to.
struct AnchorObject {
    float point[2];

    // out = the two floats of the point ((0, 0) for null); returns out.
    static float* Get2D(const AnchorObject* object, float out[2]);
};

// The character's body description: the pair count of slots 28 to 31 first, its body key,
// and its pairing fields: a head flag (it heads a pair keyed by its own script id) and a
// partner key (the script id of the head whose pair it joins as mate).
struct BodyRecord {
    uint8_t pairCount = 0;
    uint64_t bodyKey = 0;
    uint64_t stanceKey = 0;  // 0: the character's stance value decides
    uint64_t pairHeadFlag = 0;
    uint64_t pairPartnerKey = 0;
    // The body's resource keys and its name key (an enum name the stance may be given by).
    uint64_t keyA = 0;
    uint64_t keyB = 0;
    uint64_t keyC = 0;
    uint64_t nameKey = 0;
};

// The message a character sends its notify entity, and the event it posts, when destroyed.
constexpr uint64_t kCharacterDestroyedMessage = 0x5bca8c91ebad1cf3;
constexpr uint64_t kCharacterDestroyedEvent = 0x8c7014e40166726;

// A named action handed to a character's reaction state; no index picks the action's own.
struct NamedActionRequest {
    uint64_t name = 0;
    int32_t index = -1;
};

// A filter of named action requests; a request without an index passes every filter.
struct RequestFilter {
    virtual ~RequestFilter() = default;
    virtual bool Test(int32_t a, const NamedActionRequest& request, int32_t b) const = 0;
    static bool Passes(const RequestFilter* filter, int32_t a, const NamedActionRequest& request, int32_t b);
};

// The stamps of the exposure events a character's hits raise, and the named action the
// reaction side is asked to start next.
struct CharacterReactionState {
    GameTime firstStamp = kNeverTime;
    GameTime secondStamp = kNeverTime;
    NamedActionRequest pendingAction;

    void StartNamedAction(const NamedActionRequest& request) { pendingAction = request; }
};

struct PathRequest;
struct TaskValueBlock;

// ==== h83: the records of the candidate choice and of the thrower's answers ====
struct CandidateRecord;   // a candidate of the candidate choice (character/core/candidate_choice.h)
struct LinkedItemRecord;  // the item record a linked object is spawned with
                          // (character/class/linked_item_record.h)
// An outcome's key, weight and flags; the flag byte is the low byte of the flags.
struct OutcomeKey {
    uint64_t key = 0;
    float weight = 1.0f;
    uint16_t flags = 256;
};
// The record FillStateKey writes its key into.
struct StateKeyRecord {
    uint64_t key = 0;
};
// ==== end h83 ====

// The keep-clear option (the wider radius while set) and rate (negative: the whole correction
// at once), as the options set them.
extern uint8_t g_keepClearOption;
extern float g_keepClearRate;

class Character : public CharacterBase {
public:
    // Bit 7 of the second flag byte blocks the animation binding.
    static constexpr uint8_t kBindingBlockedFlag = ::kBindingBlockedFlag;
    static constexpr uint64_t kTypeHash = 0x3701f119c2f4d8d0;
    static constexpr uint32_t kRegistrationWord = 0x10000;
    static constexpr int32_t kStatusByteCount = 16;
    static constexpr uint32_t kNoReportedModule = 63;
    // Bit 3 of the root's second flag byte: a character.
    static constexpr uint8_t kCharacterFlag = 0x08;
    // Names the effective name hash keeps or takes.
    static constexpr uint64_t kKeptNameHash = 0xe567fd5a494ffb82;
    static constexpr uint64_t kVariantThreeNameHash = 0x20a3f9efaff8a92d;

    Character();
    ~Character() override;

    static ClassDescriptor* Descriptor();
    static const TypeRecord* StaticType();
    // The registry's factory: null, so no plain Character is made through the registry.
    static void* CreateFromRegistry(void* argument, void* place);
    // The object when its TypeRecord carries the Character class bit, else null; null for null.
    static Character* Cast(WorldEntity* object);
    static Character* CastAny(WorldEntity* object);
    // The bone a character is marked at on screen.
    static constexpr uint64_t kMarkerBoneName = 0x8b29524672c308d3;
    // out := zero, then the position of the marker bone when the animation's skeleton has one.
    static Vec4* GetMarkerBonePosition(Character* character, Vec4* out);

    // The live and the highest live count of characters.
    static int32_t liveCharacterCount;
    static int32_t peakCharacterCount;

    // The spawn-time stage: the base stage, then the knowledge object and the component
    // registration (the rest of the spawn is the spawn Part's).
    void InitialiseFromSpawn(SpawnResult* out, const SpawnParameterSet* params) override;
    // Once the engine has activated it, the character takes part in the frame's world steps
    // and takes its late update.
    void OnActivated() override;
    // Forwards to the base's declaration pass.
    bool DeclareLayout(EntityLayout* layout) override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- spawn initialisation: what the spawn resolves, reads and makes ----
    // The spawn's result codes (out->code); a positive code refuses the spawn.
    static constexpr int32_t kSpawnRefused = 0xcf10000;  // with a spawn error text
    static constexpr int32_t kNoAnimationComponent = 0xcf60002;
    static constexpr int32_t kNoBehaviourRoot = 0xcf60003;
    static constexpr int32_t kHitThresholdsBound = 0xcf10002;
    // Bits 7 and 6 of the entity's first flag byte (flags), set together: a reduced character
    // gets fewer sub-objects.
    static constexpr uint8_t kReducedModeFlags = 0xc0;
    static constexpr uint8_t kPlayerTeamFlag = ::kPlayerTeamFlag;
    static constexpr int32_t kFullUpdateRate = 32;
    // The navigation-agent registry key of characters.
    static constexpr uint64_t kNavAgentKey = 0xebada5168620c5fe;

    bool IsReduced() const { return (flags & kReducedModeFlags) == kReducedModeFlags; }
    static bool IsNavAgentRegistered(const Character* character) {
        return static_cast<int16_t>(character->navAgent.index & 0xffff) != -1;
    }
    // Registers the character's navigation agent. A character registered already, or an index
    // the registry refuses, is reported and left unregistered.
    static void RegisterNavAgent(Character* character);
    // The pose of the type's skeleton set-up, which the animation's skeleton and the pose
    // component are, and an effect component for effects on its bones; nothing when the type
    // names no set-up the data holds. DropPose takes both back.
    static void TakePose(Character* character);
    static void DropPose(Character* character);
    // In a networked session of mode 6: the character's session-team flag; else nothing.
    static void ApplySessionTeamFlag(Character* character);
    // key 0 gives 0; a key the tier-override table lists with an entry for the current tier
    // gives that entry's value; any other key gives itself. Returns out.
    static uint64_t* LookupTierOverride(const Character* character, uint64_t* out, uint64_t key);
    // The definition reference from the tuning key, else the type's, else the fixed default id.
    virtual void ResolveDefinitionRef(SpawnResult* out);

    // The spawn's virtual steps; the bodies here are the base's.
    virtual void OnTypeRefChanged() {}
    virtual int32_t* ComputeMovementMode(int32_t* out) const {
        *out = 0;
        return out;
    }
    virtual void SpawnStageA(SpawnResult* out) { *out = SpawnResult{}; }
    virtual void SpawnStageB(SpawnResult* out) { *out = SpawnResult{}; }
    virtual void SetTeam(uint8_t team) { this->team = team; }
    virtual bool MayRegisterNavAgent() const { return false; }
    virtual int32_t GetNavAgentValueA() const { return 0; }
    virtual int32_t GetNavAgentValueB() const { return 0; }
    virtual void ApplySessionRecord(const void* sessionPlayerRecord) { (void)sessionPlayerRecord; }
    virtual const void* GetHitThresholds() const { return nullptr; }
    virtual const void* GetMovementBody() const { return this; }
    // The base keeps the key and value the spawn starts the character with.
    virtual void SetStartKey(uint64_t key, uint64_t value) {
        startKey = key;
        startKeyValue = value;
    }

    // The record kept for a character off the player team: bound to the character with a
    // value of 1 once the spawn has its start state.
    struct SpawnBlockA {
        EntityHandle owner;
        uint64_t value;
        uint64_t word;
        uint8_t reduced;
    };
    // The candidate record and the description record of a spawned character.
    struct SpawnBlockD {
        EntityHandle owner;
        int32_t words[4];
    };
    struct SpawnBlockE {
        const void* source;
        uint64_t value;
    };

    TuningRecord* tuningRecord = nullptr;  // owned
    SpawnBlockA* ownedBlockA = nullptr;    // owned; none for the player team
    SpawnBlockD* ownedBlockD = nullptr;    // owned
    SpawnBlockE* ownedBlockE = nullptr;    // owned; none when reduced
    // The two-word record that holds the character's own handle once the spawn binds it.
    struct SpawnBlockC {
        EntityHandle handle;
    };
    SpawnBlockC* ownedBlockC = nullptr;        // owned
    ControlLinkRecord* ownedBlockG = nullptr;  // owned
    uint64_t kindId = 0;      // the engine's kind of the entity; the world remembers the kinds it met
    uint32_t kindParamA = 0;  // the two instance values that follow the kind id
    uint32_t kindParamB = 0;
    // A value the character carries with its weight; it counts while non-zero and weighed.
    uint64_t weightedValue = 0;
    float weight = 0.0f;
    const LinkedRecord* linkedObject = nullptr;  // the engine object it is linked to; not owned
    // What the character keeps of itself across the entities that play it.
    TargetEvalRecord::PersistBlock persistBlock{};
    // Copies the weighted value and its weight; true when the value is non-zero and weighed.
    static bool GetWeightedValue(const Character* character, uint64_t* value, float* weight);
    uint8_t childFlag = 0;             // what the character's attached children are told in their flag
    ChannelSet* channelSet = nullptr;  // owned
    AttachmentRecord* attachmentRecord = nullptr;  // owned
    uint8_t physicsActive = 0;
    // The name the character's attachment record is made under.
    virtual uint64_t* GetAttachmentName(uint64_t* out) const {
        *out = nameHash;
        return out;
    }
    virtual void SetPhysicsActive(bool active) { physicsActive = active ? 1 : 0; }
    // Every counting child is told the flag; the first counting child is updated, or a new
    // one spawned (false when that spawn fails).
    static void SignalAttachedChild(Character* character, bool flag);
    static bool SpawnOrUpdateAttachedChild(Character* character, uint64_t value, float x);
    // The attached reaction object: the one of either child type, or a new one of the
    // alternate type with the side and amount; false when that spawn fails.
    static bool UpdateAttachedReaction(Character* character, uint64_t side, float amount);
    uint64_t secondName = 0;
    uint64_t behaviourRoot = 0;  // what the description's behaviour-root query answered
    uint8_t worldFlags = 0;
    uint8_t lifeFlags = 0;
    uint8_t originFlags = 0;
    uint8_t navFlags = 0;
    uint8_t recentMarkFlags = 0;
    uint8_t entityOptionFlags = 0;
    uint8_t limbIkAllowed = 1;
    uint8_t lifecycleNoticeByte = 0;
    uint8_t lifecycleNoticeNext = 0;
    int32_t movementMode = 0;
    int32_t movementModeAtSpawn = 0;
    int32_t registeredIndex = -1;    // the engine's per-index table; -1 for none
    uint8_t navAgentInRegistry = 0;  // 1 while navAgent.index is the registry's
    int64_t serviceClockStamp = 0;
    int64_t spawnIndexWord = -1;
    int32_t updateRateWord = kFullUpdateRate;
    uint64_t guardValue = 0;
    int32_t keptTuningInt = 0;
    EntityHandle anchorEntity;
    GameTime startStamp = 0;
    Vec4 startPosition{};
    NamedRef definitionRef{};
    // The guarded record array other threads read under guardedLock; set up once at spawn.
    GuardedRecord* guardedObject = nullptr;
    uint64_t guardedCapacity = 0;
    uint64_t guardedCount = 0;
    RwLock guardedLock;
    // The animation key the update chose, and the one last handed to the animation.
    uint64_t animationKey = 0;
    uint64_t appliedAnimationKey = 0;
    uint64_t stateNameHash = 0;  // the character's current named state
    Transform anchorTransform;   // where the character holds its ground while latched
    EntityHandle attachedItem;   // what the last attachment by key attached
    int32_t instanceAttempts = 0;
    const void* guardPointer = nullptr;
    Vec4 pointTable[16] = {};  // two blocks of eight points
    uint8_t pointTableMode = 0;
    uint64_t definitionRefId = 0;
    uint64_t startKey = 0;
    uint64_t startKeyValue = 0;
    float phaseValue = 0.0f;
    GameTime noticeStamp = kNeverTime;
    // The notice stamp's reset time, and how alert the character is (what a module's response
    // curve must reach before it acts).
    GameTime noticeResetStamp = kNeverTime;
    float alertLevel = 0.0f;
    // The key a variant-E character's required entry is filed under in the name registry.
    uint64_t variantEntryKey = 0;
    // A destination the character keeps for itself: set, its movement option, its navigation
    // node (-1 for none) and where it lies.
    struct StoredDestination {
        uint8_t set = 0;
        int32_t option = 0;
        int32_t navId = -1;
        Vec4 location{};
    };
    StoredDestination storedDestination;
    // The sub-object that aims the character's control: a point it holds and the entity it
    // is aimed at.
    struct ControlSubObject {
        Vec4 firstValue{};
        EntityHandle target;
    };
    ControlSubObject controlSub;
    // The engine's engage tests of the character (the first: it may engage where it stands;
    // the second: something keeps it from engaging) and its action test; none pass by default.
    virtual bool PassesEngageTest(int32_t which) const {
        (void)which;
        return false;
    }
    virtual bool PassesActionTest(int32_t which) const {
        (void)which;
        return false;
    }
    // Bit `selector` of the first status byte.
    static bool GetStatusBit(const Character* character, int32_t selector) {
        return selector >= 0 && selector < 8 && (character->statusFlags[0] & (1u << selector)) != 0;
    }
    GameTime holdEndStamp = kFarFuture;  // the hold that never ends until a hold sets one
    uint64_t dataIdWord = 0;             // the data id the tuning record hands the entity
    float itemValue = 0.0f;
    float moduleValueSmoothed = 0.0f;
    uint64_t configValue = 0;
    NamedRef cueRef{};
    EffectSlotList* effectSlots = nullptr;  // owned; only characters of the effect-carrying types
    // Owned; made when the type names a skeleton set-up. The pose is the character's pose
    // component, its animation's skeleton and, unless it has its own, its body parts; the
    // effect component starts effects on its bones.
    CharacterPose* pose = nullptr;
    EffectComponent* ownedEffectComponent = nullptr;
    // Owned; made with the pose when the type asks for limb controllers and the pose gives two
    // limb chains.
    LimbControllerSet* limbControllers = nullptr;
    CueBinding* cueBinding = nullptr;      // owned; made when the type names a cue set
    ScalarSource* scalarSource = nullptr;  // not owned; whoever gives the character one keeps it
    uint8_t parameterByte = 255;           // the spawn's byte parameter while slot 19 asks for it
    uint8_t ownsReferenceRecord = 0;       // 1 when the spawn made referenceRecord
    // Told once the scalar source has taken its start record.
    virtual void NotifyScalarSourceReady() {}
    // The character's loadout key: the data id its tuning record carries, else its type's.
    uint64_t* GetLoadoutKey(uint64_t* out) const override;
    // The loadout record of the loadout key, or null.
    static const LoadoutRecord* GetLoadoutDefinition(const Character* character);
    // The stance the character takes its first item in: 0 or 1, or its own stance value.
    static int32_t DecideItemStance(const Character* character);
    // The loadout's items into the inventory, the first selected and its stance taken;
    // nothing when the config says so or without a loadout or inventory.
    static void GiveStartingItems(Character* character);
    // The flag of the object the slot-19 component gives; false without them.
    static bool QueryComponent19Flag(const Character* character);

    // ---- the rest of the spawn: attachments, the animation driver, team-relation hooks ----
    static constexpr uint64_t kKeyedAttachmentKey = 0xa8e543b4e1813813;
    static constexpr int32_t kAttachmentCapacity = 8;
    // The base makes the keyed attachment every character carries and hands it to
    // AddAttachment; out is {0, null} (a failed allocation makes nothing).
    virtual void CreateKeyedAttachments(SpawnResult* out);
    // The character owns the attachment from then on and releases it with itself; past the
    // capacity the attachment is released at once and a report says so.
    virtual void AddAttachment(EntityAttachment* attachment);
    static void ReleaseAttachments(Character* character);
    virtual AnimationDriver* GetAnimationDriver() { return &animationDriver; }
    // The record whose property table the spawn reads configuration fields from, or null.
    virtual const PropertyTree* GetConfigRecord() const { return configRecord; }
    // The name the character's reports and hooks use.
    virtual const char* GetDisplayName() const;
    // Warnings name the character by the same text.
    const char* GetNameText() const override { return GetDisplayName(); }
    // Bit 4 of auxFlags and an offline session: the script hooks of the character's name,
    // of the local player's hostility (hostile set) and alliance (allied set) are invoked.
    static void PostTeamRelationEvents(Character* character, uint8_t hostile, uint8_t allied);
    static constexpr uint8_t kTeamRelationHooksFlag = 0x10;  // auxFlags

    // ---- what the entity types ask of the player's character (through their hooks) ----
    // The entity the character keeps under the key; *out is set to it (empty when none).
    static EntityHandle FindKeyedEntity(const KeyedEntityDirectory* directory, EntityHandle* out,
                                        uint64_t key);
    // The two states the player state swapper follows.
    static bool QuerySwapStateA(const Character* character) { return character->swapStateA != 0; }
    static bool QuerySwapStateB(const Character* character) { return character->swapStateB != 0; }
    KeyedEntityDirectory keyedEntities;
    CharacterOptions options;
    uint8_t swapStateA = 0;
    uint8_t swapStateB = 0;

    uint8_t auxFlags = 0;
    char displayName[32] = {};  // the name hash as hex text, written with the identity
    AnimationDriver animationDriver;
    const PropertyTree* configRecord = nullptr;
    EntityAttachment* attachments[kAttachmentCapacity] = {};
    int32_t attachmentCount = 0;
    // A new CharacterKnowledge from the current heap, or null.
    virtual ActorKnowledge* CreateKnowledge();
    // The single-entry container for a character in the single-entry state, else the one its
    // knowledge factory makes; then attached to the character. No memory, no container.
    static void AttachKnowledge(Character* character);
    // Fills the slots every character has, then OnComponentsRegistered.
    static void RegisterComponents(Character* character);
    // The action-node components of slots 28 to 31: 28 and 29 for a pair count of at least
    // 1, 30 and 31 for at least 2. A failed allocation leaves its slot empty.
    static void RegisterActionNodePairs(Character* character);
    // The first component of slots 27 to 31 whose key is `key`, or null.
    static LogicComponent* FindPairedComponent(const Character* owner, uint64_t key);
    static LogicComponent* GetComponentOfOwner(const Character* owner, int32_t slot);
    static LogicComponent* GetComponent27(const Character* character) {
        return GetComponentOfOwner(character, 27);
    }
    // {27, 27, 32, 28, 32}: the single block's first and last slot and end, the paired slots'
    // first and end.
    static const int32_t* GetPairedSlotRange();

    // Spawns the entity of service 23's attached template for the character; null when the
    // template is missing or the spawn failed.
    static WorldEntity* SpawnAttachedEntity(Character* character);
    // With bit 2 of status byte 10 set and no live attached entity, spawns one first; the live
    // attached entity (touched), or null.
    static WorldEntity* GetAttachedEntity(Character* character);
    // The live attached entity or helper whose name is `key`; null for key 0 or none.
    static WorldEntity* FindAttachedEntity(const Character* character, uint64_t key);
    // Installs the four-contact controllers into the contact-animation host, when there is one.
    static void SetUpContactAnimation(Character* character);
    // The layout names a character takes when its layout names none, in a list from the
    // temporary allocator (empty when no zone scope is open).
    static LayoutNameList GetDefaultLayoutNames();
    // With a settings value among the spawn parameters: a new settings record, kept on the
    // character and set up for its spawn parts; its set-up result. Else the empty value.
    static TypedValue* CreateSettingsRecord(Character* character, TypedValue* out,
                                            const SpawnParameterSet* params, int32_t value);

    // ---- core accessors ----
    // Never null: the definition the controller names, else one zero-filled record.
    static const CharacterDefinition* GetDefinitionRecord(const Character* character);
    // Whether the task controller names a definition record (GetDefinitionRecord then answers
    // it, else the empty one).
    static bool HasDefinitionRecord(const Character* character);
    static uint8_t GetDefinitionAuxOption(const Character* character);
    static void* GetDataRecord(const Character* character);
    static uint64_t* GetDataKey(const Character* character, uint64_t* out);
    static KnowledgeEntryBase* GetPrimaryKnowledgeRecordFor(const Character* character, uint64_t a,
                                                            uint64_t b);
    static KnowledgeEntryBase* GetTrackedKnowledgeRecord(const Character* character);
    // A navigable point within the radius of the point (and the height band) into *out.
    static bool FindNavPointNear(const Character* character, Vec4* out, const Vec4& point, float radius,
                                 int32_t flag, float height);
    // The entity the character is anchored to (its anchor record); null when it has none live.
    static const WorldEntity* GetAnchorRecord(const Character* character);
    // Whether the character may turn on the spot now: neither busy nor out of action.
    static bool CanTurnInPlace(const Character* character);
    // The character's world rotation becomes the rotation, normalised.
    static void ApplyTurn(Character* character, const Quat& rotation);
    static KnowledgeEntryBase* GetTrackedCharacterRecord(const Character* character);
    static void* GetKnowledgeRecordPart(const Character* character, const EntityHandle& handle);
    static void* GetKnowledgeRecordPartAlt(const Character* character, const EntityHandle& handle) {
        return GetKnowledgeRecordPart(character, handle);
    }
    // The last three need a knowledge object.
    static uint8_t* GetStatusByte(const Character* character, uint8_t* out);
    static GameTime* GetTimeSinceStatusA(const Character* character, GameTime* out);
    static GameTime* GetTimeSinceStatusB(const Character* character, GameTime* out);
    static WorldEntity* GetTrackedEntity(const Character* character);
    static WorldEntity* GetTrackedEntityAlt(const Character* character);
    static EntityHandle* GetTrackedHandle(const Character* character, EntityHandle* out);
    static WorldEntity* ResolveFallbackTrackedEntity(const Character* character);
    static WorldEntity* ResolveFallbackTrackedEntityTouched(const Character* character);
    static EntityHandle* GetDefaultFocusHandle(const Character* character, EntityHandle* out);
    static void GetAimSubject(const Character* character, KnowledgeEntryBase** outRecord, Vec4* outPoint);
    static uint64_t* GetEffectiveNameHash(const Character* character, uint64_t* out);
    // The team of the primary user of the item this character, or else the player character,
    // holds; the character's own team when neither holds one with a user.
    static uint8_t* GetEffectiveTeam(const Character* character, uint8_t* out);
    // Where the character's focus is: from its attack-slot task or its primary record's player,
    // with the named settings record after it. False without a valid primary record or a point.
    static bool GetFocusTransform(const Character* character, FocusTransform* out);
    // Bit 3 of status byte 3.
    static bool IsStatusFlag3Set(const Character* character) {
        return (character->statusFlags[3] & 0x08) != 0;
    }

    // ---- may-act gates, busy and status bits (may_act.cpp) ----
    // The status bytes the gates read: busyFlags (bit 0 busy, bit 1 the engagement override,
    // bit 7 target region flag A), busyFlags2 (bit 0 region flag B, bits 1 and 2 the option
    // copies, bit 3 the carried option), busyFlags3 (bit 5 the knowledge bypass, bit 6 the
    // area bypass, bit 7 status flag 7) and interactionFlags (bit 1: a point is held).
    static constexpr int32_t kBusyFlagsByte = 10;
    static constexpr int32_t kBusyFlags2Byte = 11;
    static constexpr int32_t kBusyFlags3Byte = 9;
    static constexpr int32_t kInteractionFlagsByte = 13;
    static uint8_t& BusyFlags(Character* c) { return c->statusFlags[kBusyFlagsByte]; }
    static uint8_t BusyFlags(const Character* c) { return c->statusFlags[kBusyFlagsByte]; }
    static uint8_t& BusyFlags2(Character* c) { return c->statusFlags[kBusyFlags2Byte]; }
    static uint8_t BusyFlags2(const Character* c) { return c->statusFlags[kBusyFlags2Byte]; }
    static uint8_t& BusyFlags3(Character* c) { return c->statusFlags[kBusyFlags3Byte]; }
    static uint8_t BusyFlags3(const Character* c) { return c->statusFlags[kBusyFlags3Byte]; }
    static uint8_t& InteractionFlags(Character* c) { return c->statusFlags[kInteractionFlagsByte]; }
    static uint8_t InteractionFlags(const Character* c) { return c->statusFlags[kInteractionFlagsByte]; }

    // False at the first of: the entity's state flag bit 0, a blocked action, an action not
    // allowed, no knowledge, no coordinator entry, a skeleton in state 3 or beyond.
    static bool CanActNow(const Character* character);
    // Clearing always stamps busyEndStamp and gives up a held interaction point.
    static void SetBusy(Character* character, bool busy);
    // Busy, or the tracked record's live subject is marked.
    static bool IsBusyOrTargetMarked(const Character* character);
    // Once a frame: the first frame with flag 7 clear and the target marked stamps the clear.
    static void StampMarkedTarget(Character* character);
    // which: region flag B; else region flag A.
    static bool GetBusyOrRegionFlag(const Character* character, bool which);
    // Region flag B, else whether the region stamp is at most `duration` old.
    static bool IsWithinTimeOfStamp(const Character* character, GameTime duration);
    static void SetStatusFlag3(Character* character, bool on);
    // flag7OnStamp moves only on a real change; setting it unsets flag7ClearStamp.
    static void SetStatusFlag7(Character* character, bool on);
    static void RefreshOptionFlagA(Character* character);
    static void RefreshOptionFlagB(Character* character);
    // Whether an attached object's configuration forces the carried option.
    static void RefreshCarriedOptionFlag(Character* character);
    static bool UsesCarriedOption(const Character* character);
    static bool IsPrimaryCharacterActionable(const Character* character);
    static bool CanStartModuleAction(const Character* character, int32_t module, bool ignoreTarget);
    virtual bool IsFreeToAct() const;
    static bool IsTargetHandleLive(const Character* character);
    // Whether the character has no record of `entity` that is seen and known (false while its
    // action is not allowed).
    virtual bool IsNotKnownOrStale(const WorldEntity* entity) const;
    static bool IsHeldOrForced(const Character* character);
    static bool IsTargetUsedObject(const Character* character);
    static bool IsModeWord3(const Character* character, bool fromField);
    static bool IsMovementCategory6(const Character* character);
    static bool IsSequenceAtEnd(const Character* character);
    static bool IsKnowledgeSetFlag2(const Character* character);
    static bool IsPrimaryTargetInState2(const Character* character);
    static bool HasSelectableVariant(const Character* character);
    static bool IsTargetSelectable(const Character* character);
    static bool IsOutsideBlockedArea(const Character* character);
    // The interactive object the character uses now, or null.
    virtual const InteractiveEntity* GetUsedInteractive() const { return nullptr; }
    // The point at which the character handles the item it uses, into out; the result is the
    // handling value (0, out kept, when it handles the item nowhere).
    static float ComputeItemTargetPoint(const Character* character, const InteractiveEntity* item, Vec4* out);
    // The sequence object of the character's animation-sequence component, or null.
    virtual const SequenceObject* GetSequenceObject() const { return nullptr; }

    GameTime regionStamp = kNeverTime;
    GameTime flag7OnStamp = kNeverTime;
    GameTime flag7ClearStamp = kNeverTime;
    // Bits of targetPositionFlags: 0 the target moves along a path, 1 the reference was taken
    // from the path, 2 the target location was displaced, 3 the target lies on the surface.
    uint8_t targetPositionFlags = 0;
    // Where the tracked target stands and how far it is (FLT_MAX: not known), and the
    // reference location the character keeps relative to it (target_reference.cpp).
    LocationRef targetLocation{};
    float targetDistance = FLT_MAX;
    Vec4 referenceOffsetRate{};
    Vec4 referenceOffset{};
    LocationRef referenceLocation{};
    LocationRef publishedReference{};
    Transform pathTransform{};
    uint64_t pathOwnerId = 0;
    uint8_t savedTargetValid = 0;
    LocationRef savedTargetLocation{};
    // Once a frame: where the tracked target stands (its location, distance, surface bits and
    // the region flags), and the reference location kept relative to it.
    static void UpdateTargetPosition(Character* character);
    static void UpdateReferenceLocation(Character* character);
    // How far the reference leans from the target's live location (0) toward the record's
    // last known one (1).
    virtual float GetTargetBlend(const KnowledgeEntryBase* record) const;
    // The coordinator entry of the character (its group's event post), or null while it has no
    // coordinator: kept in step with `coordinatorIndex` by joining and leaving.
    static EventPost* GetRegistryEntry(const Character* character) { return character->registryEntry; }
    // Joins the coordinator the registry finds for the character (none when every one is
    // taken); leaving takes the character out of its member set and clears its entry.
    static void JoinCoordinator(Character* character);
    static void LeaveCoordinator(Character* character);
    // True without a coordinator; else whether the coordinator takes the character as its member.
    static bool CoordinatorAllows(const Character* character);
    // 1000 without a coordinator; 1 when the primary record's subject is no character; else
    // the character's number among the holders of the count key (1000 while it holds none).
    static int32_t GetCoordinatorCount(const Character* character);
    // No key of the group's seven holds rests on the character, it stands inside its area in
    // global mode 3, and it is neither full-parts nor in state block F.
    static bool IsFreeOfCoordinatorHolds(const Character* character);
    // Engagement timers: bits 1 to 4 of status byte 5 and two cooldowns.
    static bool IsClaimEnabled(const Character* character) { return (character->statusFlags[5] & 0x08) == 0; }
    static bool IsClaimFlagBClear(const Character* character) {
        return (character->statusFlags[5] & 0x10) == 0;
    }
    static bool IsCooldownAReady(const Character* character);
    static bool IsCooldownBReady(const Character* character);
    static void StartCooldownA(Character* character, GameTime duration);
    static void StartCooldownB(Character* character, GameTime duration);
    GameTime cooldownA = 0;
    GameTime cooldownB = 0;
    // With an exclusive record only that id; else ids on the override list and not excluded.
    static bool MayUseRecord(const Character* character, uint64_t recordId);
    // False, with a report, when all 32 places are taken: the id is then not excluded.
    static bool AddExcludedRecord(Character* character, uint64_t recordId);
    // The override list again from the id lists of the override set's records.
    static void RebuildOverrideIdList(Character* character);

    virtual bool IsActive() const { return true; }
    // Bit 5 of the first flag byte: the character takes part in this frame's world steps.
    static constexpr uint8_t kFrameActiveFlag = 0x20;
    virtual bool IsBusy() const { return (BusyFlags(this) & kBusy) != 0; }
    // ---- what hit reactions ask ----
    // The may-act gate under the name the natives and hit reactions give it: true while the
    // character cannot act, which keeps it out of acting and out of the natives' queries.
    virtual bool IsIncapacitated() const { return IsOutOfAction(); }
    // The stance the movement limits its turns by: 0, 1 or 2; -1 for a character without one.
    virtual int32_t GetStanceKind() const { return -1; }
    // What the variant characters' behaviour modules ask: whether the character is on alert,
    // whether it faces its current target, its link query and its reset with a mode. A plain
    // character is never alert, faces nothing, links nothing and keeps nothing to reset.
    virtual bool IsAlertState() const { return false; }
    virtual bool IsFacingTarget() const { return false; }
    virtual bool PassesLinkQuery() const { return false; }
    virtual void ResetQuery(int32_t mode) { (void)mode; }
    // What the travel component asks: a facing direction that overrides its own (false for
    // none), and the blends and mode a transition of the owner hands on (null for none).
    virtual bool GetFacingOverride(Vec4* /*out*/) const { return false; }
    virtual const TransitionSettings* GetTransitionSettings() const { return nullptr; }
    // ---- what the movement component asks of its owner (character_movement_owner.cpp) ----
    // Whether the character can head along `heading` (the records' angle unit): a plain
    // character can while its locomotion is not blocked, whatever the heading.
    virtual bool CanHeadTo(float heading) const;
    // The controller that carries the character's motion, by id (the engine's empty id: the
    // one carrying it now); a plain character's is the engine's, null for another id.
    virtual MotionController* GetMotionController(uint64_t id) const;
    // The nodes that follow the character's motion (the engine's travel context), or null.
    virtual TravelContext* GetTravelContext() const;
    // The forward direction the debugging tools set for the standing character; a plain
    // character has none.
    virtual void GetDirectionOverride(DirectionOverrideRecord* out) const {
        *out = DirectionOverrideRecord{};
    }
    // The object the character's registry holds at the index (an animation node names it),
    // or null; a plain character registers none.
    virtual const SupportObject* GetRegisteredObject(int32_t /*index*/) const { return nullptr; }
    // Whether the character's posture has any of the mask's bits; a plain character's has none.
    virtual bool TestPosture(uint32_t /*mask*/) const { return false; }
    // Where the character looks from, relative to its position in its own frame (none here).
    virtual Vec4* GetViewOffset(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    // What the use point component tells its owner: a busy object was asked for, a use
    // started, the use ends with the owner placed at a pose, the owner's interaction is reset.
    // A plain character counts them; the placement moves it there at once.
    virtual void OnBusyUseTarget() { ++busyUseTargets; }
    // The entity the character's use controllers aim at; a plain character aims at none.
    virtual WorldEntity* GetUseTarget() const { return nullptr; }
    // The record of the point the character uses, handed to scripts; a plain character uses none.
    virtual void GetPointUseRecord(const void** out) const { *out = nullptr; }
    virtual void OnUseStarted() { ++useStarts; }
    virtual void PlaceAt(const Transform& pose);
    virtual void ResetInteraction() { ++interactionResets; }
    uint32_t busyUseTargets = 0;
    uint32_t useStarts = 0;
    uint32_t interactionResets = 0;
    // What the idle life asks: the navigation filter the character's own moves use, whether
    // it may pick entities to use and whether a pick is blocked now. A plain character uses
    // filter 0 and picks nothing.
    virtual int32_t GetNavFilter() const { return 0; }
    virtual bool CanPickEntities() const { return false; }
    virtual bool IsPickBlocked() const { return false; }
    virtual bool IsInSpecialState() const { return false; }
    virtual bool TestStateForFlag39() const { return false; }
    // Classes that keep the time of their last hit answer true.
    virtual bool KeepsLastHitTime() const { return false; }
    virtual CharacterReactionState* GetReactionState() { return &reactionState; }
    // Hands the reaction state a request for the named action (no index).
    static void StartNamedAction(Character* character, uint64_t name);
    // A hit taken without its reaction: the amount, then the caller's flags.
    virtual void OnHitFallback(float amount, int32_t mode, bool flag, bool notify) {
        (void)amount;
        (void)mode;
        (void)flag;
        (void)notify;
    }
    // Whether the character is up to being aware of a hit's sender now; classes refine it.
    virtual bool IsAvailable() const { return true; }
    // Whether a hit finds the character aware (through its primary knowledge record).
    static bool PrimaryRecordFlag(const Character* character);
    // Classes carrying the class bit X, or the pose class bit, answer true.
    virtual bool CarriesClassBitX() const { return false; }
    virtual bool HasPoseClassBit() const { return false; }
    // The marker classes the character does not take: a marker is usable when it names another.
    virtual uint32_t GetClassMask() const { return 0; }
    // Flag 0x20 of the first flag byte on a character without the class bit X.
    static bool IsFlaggedNotClassX(const Character* character) {
        return !character->CarriesClassBitX() && (character->flags & 0x20) != 0;
    }
    // The record of the hits and cues the character deals out, or null.
    virtual EndHitObject* GetEndHitObject() const { return nullptr; }
    // A struck character's cues stop: the two of every hit and those its target's handler names.
    static void ReleaseHitCues(Character* character);
    // While open, a hit drops the item equip in progress.
    virtual bool IsHitReactionWindowOpen() const { return false; }
    // How an engaged character is engaged (0: in no particular way).
    virtual int32_t GetEngagementKind(int32_t /*argument*/) const { return 0; }
    // What tells the character's activity when none of its components does; null for none.
    virtual const LogicComponent* GetActivityFallbackHandler() const { return nullptr; }
    // Works out what the hit would do to the character, into `outcome` when one is given.
    static void ProcessHitEvent(Character* character, const EventMessage* hit, HitResult* outcome);
    // Turns a hit message into a hit reaction with its events; 1 when the hit was consumed.
    static uint8_t ReactToHit(Character* character, const EventMessage* message, const HitOutcome* outcome);
    // Whether the message would produce a reaction now, starting nothing.
    static uint8_t CanReactToHit(Character* character, const EventMessage* message);
    // A named reaction outside hit processing: the item equip in progress is dropped first.
    static bool PlayNamedHitReaction(Character* character, const EventMessage* message, uint64_t name);
    virtual bool CanTakeBinding() const { return false; }
    virtual const CharacterStateRecord* GetStateRecord() const { return &stateRecord; }
    // The movement part of the world step.
    virtual void MovementStep() {}
    // The character's own work of frame phase 2: the engine's movement step carries it toward
    // the goal of its locomotion for the frame's step of its clock.
    virtual void PhaseTwoWork();

    // Runs the knowledge object's per-frame tick with `self`; no knowledge object, no tick.
    static void TickKnowledge(Character* character, Character* self);
    static void TickKnowledge(Character* character) { TickKnowledge(character, character); }
    // The world update's step: the navigation agent, then whether the character is blocked or
    // selected, then the world-step record.
    static void WorldStep(Character* character);
    // The phase-2 step: marks the frame and counts HoldOffFrames down (not below 0); then, for
    // a character in this frame's world steps, the blocked steps or else the movement step.
    static void FrameStep(Character* character);
    // What the engine kept of the character at its last world step; refreshed once a frame.
    WorldStepRecord worldStepRecord;
    // The engine hands the character's control object the pair a networked follow message
    // settled on; nothing without a control object.
    static void ApplyControlValues(Character* character, int32_t x, int32_t y);

    // ---- the world's entering, removal and detail tiers ----
    static constexpr int32_t kNoFixedTier = 4;
    static constexpr int32_t kNoTier = -1;              // not yet given a detail tier
    static constexpr uint8_t kTierExcludedFlag = 0x02;  // bit 1 of tierFlags
    static constexpr uint32_t kFlagB = 0x02;            // bit 1 of flagWordB

    // Under worldEntryLock hands the shared world entry back to the world and clears it;
    // nothing when it holds none.
    static void ReleaseWorldEntryLocked(Character* character);
    // The knowledge object's primary record when that record reports itself valid; else null.
    static KnowledgeEntryBase* GetPrimaryKnowledgeRecord(const Character* character);
    static bool GetFlagB(const Character* character) { return (character->flagWordB & kFlagB) != 0; }
    // Bit 3 of eventFlags, cleared whenever the event service starts or resets its teams.
    static constexpr uint8_t kEventFlag = 0x08;
    static void ClearEventFlag(Character* character) {
        character->eventFlags &= static_cast<uint8_t>(~kEventFlag);
    }
    // A character is an actor: it answers for itself as the entity's actor interface.
    WorldEntity* GetActor() override { return this; }
    // False for a handle that no longer resolves to a character.
    static bool IsTierEligible(const EntityHandle& handle);
    static bool MayTakeTierThree(const Character* character) { return character->mayTakeTierThree != 0; }

    // The named query: writes one byte for the key (0 when the character knows no answer).
    virtual void NamedQuery(uint64_t key, uint8_t* out) const {
        (void)key;
        *out = 0;
    }
    // The mode operation; 3 excludes the character from presentation and target evaluation.
    virtual int32_t GetMode() const { return modeWord; }
    // The level operation: the detail tier or level the world gives the character.
    virtual void SetLevel(int32_t level) { currentTier = level; }
    // The leave operation, run when the world retires the character.
    virtual void OnLeave() {}
    // The developer tools' action on the character, run from the world's debug actions.
    virtual void OnDebugAction() {}
    // Fills the evaluation record that describes the character (a replacement is spawned from
    // it): its kind, class word, type code, place, whether it can be selected, team and link.
    static void FillTargetEvalRecord(const Character* character, TargetEvalRecord* record);
    // The record marked before the world replaces or destroys the character, or null.
    virtual CharacterReplacementRecord* GetReplacementRecord() const { return nullptr; }

    Mutex ownLock;          // the character's own lock
    RwLock worldEntryLock;  // guards worldEntry
    SharedWorldEntry* worldEntry = nullptr;
    // The action block: the level it holds at, when it began (never: not timed) and the engine
    // object that says whether it is still on.
    int32_t blockedLevel = 0;
    GameTime blockedStamp = kNeverTime;
    const BlockedState* blockedState = nullptr;
    // What the state tests read: when the character's knowledge was last reset, a hold that
    // keeps it from the player and from points after a hit, the last time an item partner
    // used its item with that partner, how relevant it is to the viewer, its last contact
    // with the player, and the local target's flag byte (bit 5: the caller's flag).
    GameTime knowledgeResetStamp = kNeverTime;
    uint8_t holdFlag = 0;
    GameTime partnerStamp = kNeverTime;
    EntityHandle partnerHandle;
    float viewerRelevance = 0.0f;
    GameTime contactStamp = kNeverTime;
    uint8_t localTargetFlags = 0;
    // Where the character handles an item whose data asks for the user's own point, and the
    // handling value that goes with it (0: none stored).
    Vec4 storedHandlingPoint{};
    float storedHandlingValue = 0.0f;
    uint64_t worldEntryKey = 0;  // the key the entry was bound with
    uint32_t flagWordB = 0;
    uint8_t eventFlags = 0;
    uint8_t tierManaged = 0;
    int32_t fixedTier = kNoFixedTier;
    int32_t currentTier = kNoTier;
    uint8_t tierFlags = 0;
    int32_t stateWord = 0;
    int32_t modeWord = 0;
    uint8_t tierEligible = 1;
    uint8_t mayTakeTierThree = 1;
    uint8_t presentationFlag = 0;    // the component flag handed to the presentation component
    uint8_t bindingComponentOn = 1;  // the binding component as service 17 switched it
    uint8_t lowered = 0;             // set when the engine was told to lower the character
    EventTracker* eventTracker = nullptr;
    // Carried over to a replacement.
    int64_t bestHitTime = 0;
    float bestHitValue = 0.0f;
    uint8_t keyedValues[12][16] = {};
    uint64_t flagTable = 0;
    uint32_t appearance = 0;
    uint8_t appearanceFlags = 0;  // bit 6: hidden from the spawn test
    const CharacterHeldRecord* heldRecord = nullptr;
    const CharacterAttachedRecord* attachedRecord = nullptr;

    ActorKnowledge* knowledge = nullptr;  // owned
    // The target the group assigned the character (its focus), and the entry it would rather
    // attend to next; the knowledge container follows both as its primary and secondary entry.
    TargetSelectionRecord targetSelection;
    BestSubjectChoice* bestSubject = nullptr;  // owned, made with the knowledge
    // The weights the character scores its target candidates with; null for none.
    static const TargetScoringParams* GetTargetScoringParams(const Character* character);
    // What the character perceives of the stimulus ring each frame.
    PerceptionState perception;
    // The id of the stimulus descriptor table the character perceives with; 0: its type's.
    uint64_t stimulusProfileOverride = 0;
    // The point stimuli are perceived from, and the share of a stimulus's range the character
    // perceives it at for a visibility class (Perception's classes -1 to 3).
    static Vec4* GetPerceptionOrigin(const Character* character, Vec4* out);
    static float GetPerceptionRangeScale(const Character* character, int32_t visibilityClass);
    int32_t HoldOffFrames = 0;  // a script sets 2; the frame step counts it down
    uint32_t frameFlags = 0;    // bit 0: the frame step ran
    uint64_t typeKey = 0;
    uint8_t componentBlocks[2] = {0, 0};
    uint64_t currentTargetKey = 0;  // the character's current target; 0 for none
    uint64_t lastPostedTarget = 0;  // the target key phase 7 last posted for the player
    CharacterStateRecord stateRecord;
    uint8_t traceFlag = 0;  // set: the world draws this character's trace (developer switch on)

    // ---- what the world's lookups, dispatchers and walks ask of a character ----
    static constexpr uint8_t kRandomActionCandidate = 0x02;  // optionByte: may get a random world action
    static constexpr uint8_t kRandomActionExcluded = 0x08;   // exclusionFlags: never gets one
    static constexpr uint8_t kReferencePointLocked = ::kReferencePointLocked;
    static constexpr uint8_t kNavigationFlag = ::kNavigationFlag;
    static constexpr uint8_t kAttachedChildFlags = 0x03;  // attachFlags cleared on release

    // The character's own gate for world action `action` (0..16).
    virtual bool AcceptsWorldAction(int32_t /*action*/) const { return true; }
    // Carries out a world action; what each index does is the character's business.
    virtual void OnWorldAction(int32_t /*action*/) {}
    virtual bool MayEngage(int32_t /*argument*/) const { return true; }
    // Whether the character may engage a subject that is guarded.
    virtual bool MayEngageGuarded() const { return true; }
    // Whether the character takes over a subject another controller hands over.
    virtual bool AcceptsHandover() const { return true; }
    virtual CharacterLinkedObject* GetLinkedObject() const { return nullptr; }
    // The reset operation of the character's state object.
    virtual void ResetStateObject() {}

    // The gate, then the action.
    static void HandleWorldAction(Character* character, int32_t action);
    // Waits for a pending path job and releases its counter; a ready path is copied into
    // `path` with its length, progress and remaining length. The path object is freed.
    static void TakePendingNavResult(Character* character);
    // Every reference of the character to `oldHandle` (knowledge, the referenced and tracked
    // handles, the controller slots, its own) becomes `newHandle`; then the replacement is
    // announced to the listeners whatever the character held.
    static void ReplaceHandleReferences(Character* character, const EntityHandle& oldHandle,
                                        const EntityHandle& newHandle);
    // Tells the attached child it is released and clears the attachment flags.
    static void ReleaseAttachedChild(Character* character, int32_t one);
    // Once a frame: the target's and the primary record's reachability, every interaction
    // list emptied, and, while the navigation mode publishes it, the target's reachability as
    // bit 7 of the navigation flags (the other bits kept).
    static void RefreshNavigationFlags(Character* character);
    static bool HasDistinguishedLookupEntry(const Character* character) {
        return character->lookupEntry != 0;
    }

    uint8_t optionByte = 0;
    uint8_t exclusionFlags = 0;
    uint8_t navigationFlags = 0;
    uint8_t navigationMode = 0;  // non-zero: the navigation flag follows the second flag byte
    uint8_t attachFlags = 0;
    uint8_t lookupEntry = 0;  // set while the character holds a distinguished lookup entry
    EntityHandle trackedHandle;
    EntityHandle attachedChild;
    NavReferenceRecord* referenceRecord = nullptr;
    // The reference record the world's setters change, or null.
    static NavReferenceRecord* GetNavigationQueryConst(const Character* character) {
        return character->referenceRecord;
    }

    // ---- the interaction refresh's steps, which the world's refresh job runs ----
    static constexpr int32_t kInteractionListCount = ::kInteractionListCount;
    // The refresh's first step for a kind: false without its definition; true at once when
    // the set equals the one the kind stored last; otherwise the set is filtered for the
    // character, queried, cut to the nearest points within the kind's limit and stored.
    // Kinds 67 to 72 and kind 57 lose the points inside the world's exclusion zones first
    // (while g_interactionExclusionSwitch is on); the query runs only while
    // g_interactionQuerySwitch is on.
    static bool CollectInteractionCandidates(Character* character, int32_t kind, uint64_t* candidates,
                                             const GameTime* deadline);
    // Runs the kind's query layers (those in `layerMask`) for the character's coordinator
    // entry, or its carrier's first flagged occupant's; true at once for a kind without
    // layers, else whether the first layer's query succeeded.
    static bool PrepareInteractionLayers(Character* character, const InteractionKindDef* definition,
                                         uint64_t* candidates, const GameTime* deadline,
                                         InteractionLayerBlock* block, uint32_t layerMask);
    // acquires the world entry for the key, then attaches the route object to it.
    static void AcquireWorldEntryFor(Character* character, InteractionResultSet* out, uint64_t key,
                                     int32_t keyLength);
    // TryUseInteractionPoint on the held point, without a snapshot.
    static bool UseCurrentInteractionPoint(Character* character, int32_t kind, bool* outReachable,
                                           float* outCost, int32_t unused);
    // Whether the world writes the character into its state stream.
    virtual bool IsStreamed() const { return true; }
    // The engagement test the threat feedback asks: the blocked flag (bit 2 of engagementFlags)
    // is clear and the character's clock has reached its hold-off time.
    static constexpr uint8_t kEngagementBlocked = 0x04;
    uint8_t engagementFlags = 0;
    GameTime engagementHoldOff = 0;
    // The hit a bulk action of the world deals: taken without its reaction.
    virtual void TakeBulkHit(float amount, int32_t mode, int32_t notify) {
        OnHitFallback(amount, mode, false, notify != 0);
    }

    // ---- what the world's frame steps and late pass ask of a character ----
    // The refresh pair the stalest-first refresh runs: Refresh(false), then Refresh(true).
    virtual void Refresh(bool /*on*/) {}
    virtual bool SkipsRefresh() const { return false; }
    virtual Vec4* GetProbePosition(Vec4* out) const {
        *out = transform.position;
        return out;
    }
    // ---- what the aim solver and the clear-line probes read of a character ----
    // The point on the character that aim candidates are built around: its chest.
    virtual Vec4* GetAimCentre(Vec4* out) const;
    // The character's body parts as segments, for aim candidates on its body; null while it
    // has no shape.
    virtual const BodyShape* GetBodyShape() const { return nullptr; }
    // The ground under the character, when something keeps it; aim candidates near its feet
    // stand on it.
    HeightSource* heightSource = nullptr;
    // 1 when a swept sphere of `radius` from the probe position along `sweep` (or to the
    // other's probe position) meets nothing the probe counts; 0 otherwise, also without a
    // region or scene there.
    static int32_t ProbeClearToPoint(const Character* character, const Vec4& sweep, float radius,
                                     bool ignoreClass, bool ignoreOthers, uint8_t filterValue);
    static int32_t ProbeClearToEntity(const Character* character, const WorldEntity* other, float radius,
                                      bool ignoreClass, bool ignoreOthers, uint8_t filterValue);
    virtual void SetPriorityMark(bool mark) { priorityMark = mark ? 1 : 0; }
    // The late per-frame operation, once per frame for every active character: the late update.
    virtual void LateTick() { LateUpdate(this, false); }
    // The character's work of the late character pass.
    virtual void LateStepWork() {}
    // The navigation's path distance from the probe position to `point`, as the navigation
    // query answers it (kUnreachablePathDistance when no path reaches it).
    virtual float NavigationDistance(const Vec4& point) const;
    // The unit the nearest-first pass switches, or null.
    virtual CharacterDetailUnit* GetDetailUnit() const { return nullptr; }
    // Whether the active module, the movement components or the held item keep full detail off.
    virtual bool IsDetailBlocked() const { return false; }
    // The id the detail unit follows: the linked id, or that of the followed vehicle.
    virtual uint64_t GetDetailTargetId() const { return scriptId; }
    // The keyed-record step of the character's record table; false when it has none.
    virtual bool StepKeyedRecords() { return false; }

    // The agent record's mode, with the world's copy of it.
    static void SetNavAgentMode(Character* character, int32_t mode) {
        character->navAgent.mode = mode;
        character->navAgentMode = mode;
    }
    // Back to the agent's default mode.
    static void ResetNavAgentMode(Character* character) { SetNavAgentMode(character, kDefaultNavAgentMode); }
    static constexpr int32_t kDefaultNavAgentMode = 13;
    // The default module's stamp of the character's last request: now.
    static void StampDefaultModuleTime(Character* character);
    // A control request of `kind` (1 to 31) for the default module, linked, when asked, to
    // the target rather than to a script.
    static void PostActionRequest(Character* character, int32_t kind, const WorldEntity* target,
                                  bool withTarget);
    // Hands the character to the default module (on) or back; knowledgeFlag is the knowledge
    // object's override bit. Without the default module only that bit is written.
    static void SetExternalOverride(Character* character, bool on, bool knowledgeFlag, uint64_t linkKey);
    static void SetExternalOverrideMode(Character* character, bool on, bool second, uint64_t linkKey);
    static bool IsExternalOverrideActive(const Character* character);
    static float NavDistanceTo(const Character* character, const Vec4& point, int32_t /*zero*/) {
        return character->NavigationDistance(point);
    }
    static void MarkBankMember(Character* character, bool member) { character->bankMember = member ? 1 : 0; }
    static void LateStep(Character* character) { character->LateStepWork(); }
    // Whether the character's group counts it as taking part in the group's activity.
    virtual bool IsGroupActive() const { return false; }
    // The knowledge value about the handle's entity: 0 without knowledge, and 0 when `except`
    // is not 0 and the entry's value names that id.
    static float GetKnowledgeValueExcept(const Character* character, const EntityHandle* handle,
                                         int32_t except);
    // How well the character knows the handle's entity: 0 while incapacitated, busy or without
    // knowledge, else the two knowledge values summed and scaled.
    static float GetKnowledgeScore(const Character* character, const EntityHandle* handle, int32_t except);

    int64_t refreshStamp = 0;  // the last refresh by the stalest-first refresh
    int64_t eventStamp = 0;    // the last ambient event raised for the character
    int64_t holdStamp = 0;     // compared with a known entity's clock by the ambient event
    int32_t navAgentMode = 0;
    int32_t postureMode = 0;
    uint8_t priorityMark = 0;
    uint8_t bankMember = 0;
    uint8_t debugDraw = 0;  // the character's debug-draw bit
    uint8_t forcedRun = 0;  // a follower runs at full pace whatever its smoothed pace says
    EntityController* controller = nullptr;

    // ---- what behaviour modules share: mode, facing, arming, overrides, moves ----
    // A timed facing request: the default facing, or a direction, until `until`.
    struct FaceRequest {
        static constexpr uint8_t kNone = 0;
        static constexpr uint8_t kDefault = 1;
        static constexpr uint8_t kDirection = 2;
        uint8_t kind = kNone;
        Vec4 direction{};
        GameTime until = kNeverTime;
    };
    // The carrier the character rides: mode 1 or 2 while it rides attached, mode 0 with a seat
    // (0 to 3) while it sits in one of the carrier's seats, mode 0 without a seat when it does
    // not ride.
    struct CarrierRecord {
        int32_t mode = 0;
        EntityHandle carrier;
        int32_t seatIndex = -1;
    };
    // Where a riding character is held on its carrier: a joint (-1 for none), the joint's
    // place and the rotation it holds the rider in.
    struct CarrierAttachment {
        int32_t jointIndex = -1;
        LocationRef joint;
        Quat rotation{};
    };
    // A position the character keeps in mind for a while.
    struct RememberedPosition {
        Vec4 point{};
        float radius = 0.0f;
        GameTime until = kNeverTime;
    };
    static constexpr uint8_t kOverrideA = 0x01;
    static constexpr uint8_t kOverrideB = 0x02;
    static constexpr uint8_t kOverrideC = 0x04;

    static void SetModeCode(Character* character, int32_t code, int32_t blend = -1);
    static void SetActivityMode(Character* character, int32_t mode, int32_t blend = -1);
    static void RequestFaceDefault(Character* character, GameTime duration,
                                   std::source_location loc = std::source_location::current());
    static void RequestFaceDirection(Character* character, const Vec4& direction, GameTime duration,
                                     std::source_location loc = std::source_location::current());
    // 0 puts the weapon away, 1 draws it; nothing while equipping is blocked.
    static void SetArmedState(Character* character, int32_t state, bool flag, const void* unused = nullptr);
    static bool IsEquipBlocked(const Character* character) { return character->equipBlocked != 0; }
    // The destination a move task is handed for the wanted transform: the transform itself
    // (the move task finds its way there); returns out.
    static Transform* ComputeMoveDestination(const Character* character, Transform* out,
                                             const Transform& wanted, int32_t mode);
    // The registered navigation agent, or null.
    static NavAgentRecord* GetNavigationAgent(Character* character);
    // The destination of the running move-to task, else where the character stands.
    static Vec4* GetMoveGoal(const Character* character, Vec4* out);
    // The record while the character rides attached (mode 1 or 2) or in a seat, else null.
    static CarrierRecord* GetCarrierRecord(Character* character);
    // The joint that holds the riding character, or null when it rides on none.
    static const CarrierAttachment* GetCarrierAttachment(const Character* character);
    // The character that drives the entity the character rides: its carrier, when that is a
    // character; null when it rides nothing.
    static Character* GetLinkedDriver(const Character* character);
    // What a companion beside the character needs of it: where to come up to it and where to
    // aim its look. Both stand in front of the character, its body radius away.
    virtual Vec4* GetApproachPoint(Vec4* out) const;
    virtual Vec4* GetAimPointForCompanion(Vec4* out) const;
    // The point the character looks at while it waits.
    static void SetLookPoint(Character* character, const Vec4& point);
    // How far (radians) the character still has to turn to the direction it was asked to face;
    // 0 while no direction request holds.
    static float GetTurnMeasure(const Character* character, int32_t zero);
    // 1 when the point lies in one of the level's restricted areas, else 0.
    static int32_t IsDestinationBlocked(const Character* character, const Vec4& point);
    // Switches A and B run at the level the module turning them on gives; ending one drops it.
    static void BeginOverrideA(Character* character, uint8_t level) {
        character->engineOverrides |= kOverrideA;
        character->overrideLevels[0] = level;
    }
    static void BeginOverrideB(Character* character, uint8_t level) {
        character->engineOverrides |= kOverrideB;
        character->overrideLevels[1] = level;
    }
    static void BeginOverrideC(Character* character) { character->engineOverrides |= kOverrideC; }
    static void EndOverrideA(Character* character) {
        character->engineOverrides &= ~kOverrideA;
        character->overrideLevels[0] = 0;
    }
    static void EndOverrideB(Character* character) {
        character->engineOverrides &= ~kOverrideB;
        character->overrideLevels[1] = 0;
    }
    static void EndOverrideC(Character* character) { character->engineOverrides &= ~kOverrideC; }
    // The linked entity is live.
    static bool IsLinkReady(const Character* character) { return character->linkedEntity.IsLive(); }
    static EntityHandle GetLinkHandle(const Character* character) { return character->linkedEntity; }
    // The character's own object in the world (what points on the character name), the key
    // it faces with and the target block it holds, as the engine keeps them.
    static EngineObject* GetEngineObject(const Character* character);
    static uint64_t GetFacingKey(const Character* character) { return character->facingKey; }
    static bool HasTargetBlock(const Character* character) { return character->hasTargetBlock != 0; }
    static uint64_t GetTargetBlockKey(const Character* character) { return character->targetBlockKey; }
    // Busy with something besides its move: an item action or its own busy state.
    static bool IsOtherwiseBusy(const Character* character) {
        return IsItemActionActive(character) || character->IsBusy();
    }
    // The radius of the character's body, what probes beside it keep clear of.
    static float GetRadius(const Character* character) { return character->bodyRadius; }
    // The held item exists and carries a property record 30.
    static bool HeldItemHasProperty30(const Character* character);
    static void RememberPosition(Character* character, const Vec4& point, float radius, GameTime duration);
    // The current top-level task when it is of the class (or derives from it), else null.
    static TaskNode* GetCurrentTaskOfTypeD(const Character* character);  // Task12C1
    static TaskNode* GetCurrentMoveToTask(const Character* character);
    static TaskNode* GetCurrentTaskOfType78BB(const Character* character);
    static TaskNode* GetCurrentTaskF4A6(const Character* character);
    static TaskNode* GetCurrentTaskFC99(const Character* character);
    // Where module 29 sends the character: the entity it is to reach, whether that entity is
    // its area's destination, and the factor of the radius within which it is there already.
    static EntityHandle* GetDestinationHandle(Character* character) { return &character->destinationHandle; }
    static bool HasAreaDestination(const Character* character) { return character->hasAreaDestination != 0; }
    static float GetAreaRadiusValue(const Character* character) { return character->areaRadiusValue; }
    static bool IsModuleZeroActive(const Character* character) { return character->activeModuleIndex == 0; }
    static bool IsInBlockingState(const Character* character);
    // The host entity of the character (the entity it is attached to), or null.
    static WorldEntity* GetLinkedHostEntity(const Character* character) { return GetHostEntity(character); }
    // ---- interaction record and points (interaction_points.cpp) ----
    // Chooses a free point from the kind's list: false for an unknown kind or a stale list (a
    // refresh is then requested); true otherwise, with out the point or the empty record.
    static bool FindFreeInteractionPoint(Character* character, int32_t kind, InteractionRecord* out,
                                         bool skipCurrent, int32_t* outKindValue, bool startUse);
    // Takes the record's point: a different held point is released, a valid one claimed (again
    // when it is the held one); the held bit follows `hold` for a valid record.
    static void SetInteractionRecord(Character* character, const InteractionRecord& record, bool hold);
    static bool IsInteractionPointInRange(const Character* character, float range);
    // The kind's list goes stale at once.
    static void ResetInteractionList(Character* character, int32_t kind);
    static void ResetAllInteractionLists(Character* character);
    // The refresh's completion: the list, stamped now with a random stagger.
    static void StoreInteractionList(Character* character, const InteractionCandidateList& list,
                                     int32_t kind);
    // The character's shared world entry under the key, taken or made under worldEntryLock;
    // the caller holds one reference of its own to it (the character keeps another).
    static SharedWorldEntry* AcquireWorldEntry(Character* character, uint64_t key, int32_t keyLength);
    // Hands a held entry back; the caller holds worldEntryLock.
    static void ReleaseWorldEntry(Character* character);
    // The coordinator the character is registered with, or null.
    static ActorCoordinator* GetCoordinator(const Character* character);
    // The distinguished character exists and its tracking record about this one says it
    // tracks it now (player_tracking.h).
    static bool IsPlayerTracked(const Character* character);
    // A disabled character neither uses objects nor reacts; a plain one never is.
    virtual bool IsDisabled() const { return false; }

    // What modules ask of the character's state; a kind of character that knows more
    // answers for itself.
    virtual bool IsActBlocked() const { return false; }  // true: may not act
    virtual bool IsExcludedFromGroup() const { return false; }
    // The record of what interrupts the character's own course, or null while nothing does.
    virtual const InterruptRecord* GetInterrupt() const { return interrupt; }
    const InterruptRecord* interrupt = nullptr;  // not owned
    virtual bool IsIdleState() const { return false; }
    virtual bool IsInStateA() const { return false; }
    // Readiness for engaging from points: a kind-4 item is the one in hand; the character
    // watches the point a timed facing turned it to; its slot-4 component is there and idle,
    // so it could start a move of the query's kind itself.
    virtual bool IsItemReady() const;
    virtual bool IsWatching() const;
    // The point a line test toward the character ends at: where it stands, unless its class
    // says otherwise.
    virtual Vec4 GetLinePoint() const { return transform.position; }
    struct ComponentActionQuery {
        uint32_t kind = 0;
        uint32_t mask = 0;
    };
    virtual bool CanStartComponentAction(const ComponentActionQuery& query, int32_t mode) const;
    // The reach of the item in hand: its value for a kind-4 item, else -1 (no reach).
    struct ItemValueRecord {
        float range = -1.0f;
    };
    virtual const ItemValueRecord* GetItemValueRecord(ItemValueRecord* out) const;
    // Where the character aims at the object, and its second aim point on it; an object
    // offers its own position unless a character knows better.
    virtual Vec4* GetObjectAimPoint(const EngineObject* object, Vec4* out) const;
    virtual Vec4* GetObjectAimPointB(const EngineObject* object, Vec4* out) const;
    // ---- what the group engagement modules ask (character_engagement.cpp) ----
    // An item the character holds in its second hand; a plain character holds none.
    virtual HeldItem* GetSecondaryHeldItem() const { return nullptr; }
    // Set while the character takes part in a group engagement as a candidate.
    uint8_t engagementMode = 0;
    static bool IsEngagementCandidate(const Character* character) { return character->engagementMode != 0; }
    // While forceCondition is set, the character's engage condition holds at once.
    static void SetForceCondition(Character* character, bool on) { character->forceCondition = on ? 1 : 0; }
    // The force condition, else whether the primary knowledge record is a valid one.
    static bool IsEngageConditionMet(const Character* character);
    // The first byte of the definition the request slot's a9a0 payload names; 0 when either
    // is missing.
    static uint8_t GetRequestDefinitionByte(const Character* character);
    // When the character last entered its zone; engagement decisions wait 150 s after it.
    GameTime zoneStamp = kNeverTime;
    // With a group: the tracked entity faces the character, within the strict or the loose cone.
    static bool TrackedEntityFacingTest(const Character* character, bool strict);
    // False while the tracked entity is excluded; true while busy or settling in the zone.
    static bool EngagementGate(const Character* character);
    // The pose scalar follows how many group members hold the shared stance role.
    static void ApplyRolePoseScalar(Character* character);
    static constexpr uint64_t kStanceRole = 0x3452d12a5fdb629e;
    // The value the engine reads while a module tunes the character, and its own default.
    float activeTuningValue = 0.0f;
    virtual float GetDefaultTuningValue() const { return 0.0f; }
    // Set while the character keeps a link with the distinguished character.
    uint8_t playerLinkFlag = 0;
    // The word the character's link block keeps beside its linked entity.
    uint64_t linkWord = 0;
    // Set for a character kept to restricted kinds of engagement.
    uint8_t restrictedKinds = 0;
    // The preferred weapon mode's item kind (1 -> 1, 2 -> 2, 3 -> 4, else 0).
    static int32_t GetPreferredItemKind(const Character* character);
    // Equips the item the event tracker prefers, unless equipping is blocked or it is held.
    static void EquipPreferredItem(Character* character);
    // ---- what group cover asks (character_engagement.cpp) ----
    // The veto query: true while something vetoes the character's engagement; vetoStamp says
    // when it last did.
    virtual bool IsVetoed() const { return false; }
    GameTime vetoStamp = kNeverTime;
    // The combat-ready query: a character that may act is ready.
    virtual bool IsCombatReady() const { return !IsActBlocked(); }
    // The aim record modules aim the character's item with.
    using AimRecord = CharacterAimRecord;
    AimRecord aimRecord;
    // ---- what a role point asks (character_engagement.cpp) ----
    // Whether the character may take a group role: one that may act may.
    virtual bool IsRoleCandidate() const { return !IsActBlocked(); }
    // The engine's first check on a character out of state A; set by the engine, clear here.
    uint8_t engineCheckA = 0;
    static bool PassesEngineCheckA(const Character* character) { return character->engineCheckA != 0; }
    // The last frame's clock at which the character was not in state A (the update stamps it).
    GameTime notInStateAStamp = kNeverTime;
    // Until when the character takes no interaction point for its primary record; the core
    // counts it while it lies after the record's time stamp.
    GameTime pointHoldOffStamp = kNeverTime;
    // ---- what a herd member asks (character_engagement.cpp) ----
    // The record the herd simulation shares with a herd animal; null for any other character.
    virtual HerdMemberRecord* GetHerdMemberRecord() const { return nullptr; }
    // Hands the request to the character's animation driver, keyed by its clip with the
    // requesting player's id beside it; nothing without a driver.
    static void PushAnimationRequest(Character* character, const AnimationRequest& request,
                                     std::source_location loc = std::source_location::current());
    // The other live members of the character's group that engage the entity it tracks (the
    // coordinated engagement's count); 0 when it tracks nothing.
    static uint32_t CountGroupEngagingTracked(const Character* character);
    // The speed the character's moves are handed.
    float moveSpeed = 1.0f;
    static float* GetMoveSpeedRef(Character* character) { return &character->moveSpeed; }
    // Told once by an owner holding its point with no free related character about.
    virtual void NotifyHoldAlone(int32_t value) { (void)value; }
    // True while the character moves slowed; a kind of character that can be answers for itself.
    virtual bool IsSlowed() const { return false; }
    // The inventory item whose id is the current item id, or null.
    virtual InventoryItem* GetCurrentItem() const;
    // The action item: the current item when it is one the character carries to use (kind 4);
    // the action record: the one filed for the action item's id. Null when there is none.
    void* GetActionItem() const override;
    void* GetActionRecord() const override;
    // Engaged while the engagement claim of its primary knowledge entry is in its engaged
    // state; idle while its locomotion carries it toward no goal (none asked, or the move done).
    bool IsEngaged() const override;
    bool IsIdle() const override;
    // The HeldItem the character carries in hand: the held record of its primary item's entity
    // while that item is its equipped action item and the carrier is the character; else null.
    void* GetHeldItem() const override;
    // The EngineObject the character's current action is directed at: the object of the target
    // its target request holds, else the interactive entity its use moves it to; else null.
    void* GetCurrentTarget() const override;
    // The entity the character tracks when nothing else names one: its default focus (the
    // override handle, else its primary knowledge entry's subject, ...).
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override;
    WorldEntity* GetFallbackTrackedEntity() const override;
    WorldEntity* GetFallbackTrackedEntityTouched() const override;
    // A count the engine keeps for the character; module 34 takes the variant point kinds
    // while it is not 0.
    uint32_t engineCounterA = 0;
    static uint32_t GetEngineCounterA(const Character* character) { return character->engineCounterA; }
    // Told after a module changed the character's counter value: the counter notes the change.
    static void OnCounterChanged(Character* character);
    // The character's navigation location: where the navigation last placed it on its
    // surface (empty while off it), and when.
    LocationRef navigationLocation;
    // The navigation location the character stands on, as use-location queries take it.
    virtual uint64_t GetNavLocationId() const { return navigationLocation.polygonRef; }
    GameTime navigationLocationStamp = kNeverTime;
    // The path distance from the character to the location; kUnreachablePathDistance when no
    // path reaches it.
    static float NavDistanceTo(const Character* character, const LocationRef& location);
    // The navigation's path from the character's probe position to the location into *out;
    // no points when none is found or the location is empty.
    static NavPath* NavQueryInto(const Character* character, NavPath* out, const LocationRef& location);
    // The character's named values, or null when it keeps none.
    LockedKeyVector* GetKeyedStore() const override { return &keyedStore; }
    // The placed object that spawned the character, or null.
    PlacedObject* GetPropertyHolder() const override;
    // The keyed store under the name the modules use for it.
    virtual LockedKeyVector* GetNamedValues() { return GetKeyedStore(); }
    // A request payload names a definition whose first byte is set: the a9a0 kind's, else the
    // 3419 kind's.
    static bool HasRequestDefinitionFlag(const Character* character);
    static bool IsTypeCode16(const Character* character) {
        return character->typeRef.typeRecord != nullptr && character->typeRef.typeRecord->typeCode == 16;
    }
    static constexpr uint8_t kPointHeld = 0x02;
    static constexpr uint8_t kPointHoldingModule = 0x04;  // set while module 33, 34, 51 or 53 runs

    int32_t modeCode = 0;
    int32_t activityMode = 0;
    uint8_t pointHoldingFlags = 0;
    FaceRequest faceRequest;
    int32_t armedState = 0;
    uint8_t equipBlocked = 0;  // the engine's veto on equipping
    uint8_t engineOverrides = 0;
    uint8_t overrideLevels[2] = {};  // the levels switches A and B run at while on
    CarrierRecord carrierRecord;
    CarrierAttachment carrierAttachment;
    RememberedPosition rememberedPosition;

    // ---- what the paired action asks of a character ----
    // Asked alone (no asker): the character holds an attached child. Asked for an asker: it
    // holds one and is free to pair with the asker.
    virtual bool IsBlockedStateA(const Character* asker, int32_t a, int32_t b) const {
        (void)a, (void)b;
        const bool holds = (attachFlags & kAttachedChildFlags) != 0 && attachedChild.IsLive();
        return holds && (asker == nullptr || !IsBusy());
    }
    // The weight of what the character carries; the base carries nothing of weight.
    virtual float GetLoadValue() const { return 0.0f; }
    // The key of the action the character performs now; 0 while it performs none.
    virtual uint64_t GetCurrentActionKey() const { return 0; }
    static constexpr uint8_t kPairActionEnded = 0x10;  // moduleStateFlags
    uint8_t moduleStateFlags = 0;
    // How the character picks its targets; 3: it keeps to none of its own.
    virtual int32_t GetTargetingMode() const { return 0; }

    // ---- what the watcher query and the paired-character module ask of a character ----
    static constexpr uint8_t kBusy = 0x01;  // busyFlags bit 0, written only by SetBusy
    // Whether a live variant-E character the character knows stands within factor x the near
    // radius of `point` (or reaches it on a short path), or watches the character or the point.
    static bool AnyTrackedCharacterNearPoint(const Character* character, const Vec4& point, float factor);
    // The watcher test applies at all: always while the global mode flag is clear.
    static bool PassesModeGate(const Character* character);
    // A held item whose definition has no kind record or one other than 20.
    static bool HeldItemIsNotKind20(const Character* character);
    static bool IsFlaggedOrStampElapsed(const Character* character);
    static bool IsNearDistinguishedOrStale(const Character* character);
    static bool PassesActionRules(const Character* character);
    static void SetFacePoint(Character* character, const Vec4& point);
    // While a timed facing request has not run out.
    static bool IsAligning(const Character* character);
    // The held point's facing in the character's own frame; zero without a point. Returns out.
    static Vec4* GetPointDirection(const Character* character, Vec4* out);
    // Whether the point can be used now: `outReachable` says the kind's filter and query for the
    // character keep it (with the query's cost). False only when the query layers could not be
    // prepared for the character's coordinator.
    static bool TryUseInteractionPoint(Character* character, const InteractionRecord& record, int32_t kind,
                                       bool* outReachable, float* outCost, int32_t unused,
                                       const void* snapshot);
    // The live entity of the pair handle (touched), else null.
    static WorldEntity* GetPairedCharacter(const Character* character);
    // A variant-A or variant-C character's live bound character (touched), else null; the two
    // names are one routine.
    static Character* GetBoundCharacter(const Character* character);
    static Character* GetBoundCharacter2(const Character* character) { return GetBoundCharacter(character); }
    // ---- small predicates and guarded records (character/class/character_predicates.cpp) ----
    // The stamp counts in its own frame and the next.
    static bool IsServiceClockStampRecent(const Character* character);
    // With an only-excluded id set, only that id is selected; else an included id never is, and
    // a gathered one is.
    static bool IsIdSelected(const Character* character, uint64_t id);
    static bool IsNotVariantAAndLifeBit5(const Character* character);
    static void SetOriginLatch(Character* character) { character->originFlags |= 0x01; }
    static bool IsNotTeam9(const Character* character);
    static bool IsTypeCode7Or8(const Character* character);
    static bool IsTypeCode8(const Character* character);
    static bool IsTypeCode5(const Character* character);
    static bool GetRecentMarkBit0(const Character* character) {
        return (character->recentMarkFlags & 0x01) != 0;
    }
    static bool IsAttachedHelperActive(const Character* character) {
        return (character->helperFlags & 0x04) != 0;
    }
    static uint8_t GetBlockedOrSelected(const Character* character) { return character->blockedOrSelected; }
    static bool HasAttachedChildFlag(const Character* character) {
        return (character->originFlags & 0x80) != 0;
    }
    static bool HasStartClip(const Character* character) { return (character->lifeFlags & 0x02) != 0; }
    static bool IsPrimaryRecordOnNav(const Character* character) {
        return (character->updateFlagsC & 0x01) != 0;
    }
    static bool GetStepFlag0(const Character* character) { return (character->stepFlags & 0x01) != 0; }
    static bool IsStateNameInSetB(const Character* character);
    static bool HasStateNameC(const Character* character);
    // True without a coordinator; the keyed rank -1 counts as none.
    static bool HasNoCoordinatorRank(const Character* character);
    // The rank is compared unsigned, so a character without one is never below a limit.
    static bool IsBelowCoordinatorLimitA(const Character* character);
    static bool IsBelowCoordinatorLimitB(const Character* character);
    static bool IsPrimaryRecordValueLow(const Character* character);
    // *time := how long the marked point keeps its visibility (the largest float without a
    // change or without a player's lookup entry); the answer is whether it is in view now.
    static bool PredictMarkedPointVisibility(const Character* character, float* time);
    static uint64_t SyncAnimationKey(Character* character);
    // How many guarded records the character keeps; a kind that keeps some says how many.
    virtual uint64_t GetGuardedRecordCount(int32_t /*a*/, int32_t /*b*/) const { return 0; }
    // Allocates the guarded array (none for a count of 0); a failed allocation answers
    // 0xcf10004 and keeps the fields.
    static PhaseResult* AllocateGuardedRecords(Character* character, PhaseResult* out, int32_t a, int32_t b);
    // The guarded array is temporary memory: the character's release hands it back.
    static void ReleaseGuardedRecords(Character* character);
    // ---- rule checks (character/class/character_rules.cpp) ----
    // Loads the parameters the mask selects into the set; the first missing one is reported and
    // answers 0xcf10000, keeping what was loaded before it.
    static PhaseResult* LoadKeyedParameters(Character* character, PhaseResult* out, ChannelSet* target);
    static bool IsNearAnchor(const Character* character);
    static bool IsAlliedAnnouncer(const Character* character);
    static bool IsAnnounced(const Character* character) { return (character->worldFlags & 0x02) != 0; }
    static bool IsAwarenessBit4(const Character* character) {
        return (character->awarenessFlags & 0x10) != 0;
    }
    static bool IsTimedModeOn(const Character* character);
    static void ClearQueryBit3(Character* character) { character->queryFlags &= static_cast<uint8_t>(~0x08); }
    // The engine's base test of the character with the same number, as a bool.
    static bool BaseTest(const Character* character, int32_t which);
    // Walks the {id, object} pairs while the object is set and the index below count.
    struct IdPair {
        int32_t id;
        const WorldEntity* object;
    };
    static bool MatchesIdPairs(const WorldEntity* entity, const IdPair* pairs, int32_t count);
    // ---- relocation and registration (character/class/character_registration.cpp) ----
    // Level 3 suspends the update; the coordinator hears of it once, on the way in.
    static void SetUpdateLevel(Character* character, int32_t level, int32_t extra);
    static float ScoreFromLevel(int32_t level, float value);
    // Leaves the coordinator registry; a character not in it passes -1, which the registry ignores.
    static void Unregister(Character* character);
    // out := the name hash of the kind value (0 outside the kinds). Returns out.
    static uint64_t* ToKindHash(uint64_t* out, int32_t value);
    // Creates the keyed instance, trying again (at most 12 times) while the tuning asks for
    // retries and the world refuses what was made; then the engine's own creation step.
    virtual PhaseResult* CreateInstanceWithRetries(PhaseResult* out, const InstanceDescription* description,
                                                   uint64_t key);
    // What the character's instances are made from when a description brings no record.
    virtual uint64_t GetInstanceSource() const { return scriptId; }
    int32_t instanceVariant = 0;
    // The engine's limb reset, then the limb chains back to their rest.
    virtual void ResetLimbState();
    // The object goes to mode 2 at the character's world transform.
    virtual void PlaceObjectAtTransform(WorldEntity* object);
    // Whether a request may go on with the flags; a plain character lets every one go on.
    virtual bool CanPassRequest(uint32_t flags, const void* request) const;
    // A request that may go on reaches the engine with the flags, bit 1 added for type code 6.
    virtual void PassFlaggedRequest(uint32_t flags, const void* request);
    uint32_t limbStateResets = 0;  // the engine's base limb resets taken
    uint32_t passedRequests = 0;   // requests handed on to the engine
    uint32_t lastPassedFlags = 0;
    const void* lastPassedRequest = nullptr;

    // ---- operations of the character's table that answer a constant
    // (character/class/character_constant_answers.cpp) ----
    // Beside relocation and registration.
    virtual Vec4* RegistrationZeroVector(Vec4* out) const;
    virtual bool RegistrationAnswersFalseA() const;
    virtual bool RegistrationAnswersFalseB() const;
    virtual void RegistrationNoEffect();
    // Beside the predicates and view tests.
    virtual bool PredicateAnswersTrueA() const;
    virtual bool PredicateAnswersTrueB() const;
    virtual bool PredicateAnswersTrueC() const;
    virtual bool PredicateAnswersTrueD() const;
    virtual bool PredicateAnswersTrueE() const;
    virtual bool PredicateAnswersTrueF() const;
    virtual bool PredicateAnswersFalseA() const;
    virtual bool PredicateAnswersFalseB() const;
    virtual bool PredicateAnswersFalseC() const;
    virtual bool PredicateAnswersFalseD() const;
    virtual bool PredicateAnswersFalseE() const;
    static int32_t PredicateCallbackZero(const Character* character);
    virtual void PredicateNoEffectA();
    virtual void PredicateNoEffectB();
    virtual void PredicateNoEffectC();
    virtual void PredicateNoEffectD();
    virtual void PredicateNoEffectE();
    virtual void PredicateNoEffectF();
    virtual void PredicateNoEffectG();
    virtual void PredicateNoEffectH();
    virtual void PredicateNoEffectI();
    virtual void PredicateNoEffectJ();
    virtual void PredicateNoEffectK();
    // Beside the state setters.
    virtual void SetterNoEffectA();
    virtual void SetterNoEffectB();
    // Beside the rule checks.
    virtual bool RuleAnswersFalseA() const;
    virtual bool RuleAnswersFalseB() const;
    virtual bool RuleAnswersFalseC() const;
    virtual bool RuleAnswersFalseD() const;
    virtual void RuleNoEffectA();
    virtual void RuleNoEffectB();
    // Whether the character is free for the global mode; a kind that knows more answers itself.
    virtual bool IsIdleForMode() const { return IsIdleState(); }
    // The character's forward direction in world space. Returns out.
    virtual Vec4* GetFacingVector(Vec4* out) const;

    uint8_t facePointSet = 0;
    uint8_t entryKindByte = 0;  // the knowledge-entry kind its group's members are asked about
    GameTime busyEndStamp = kNeverTime;
    Vec4 facePoint{};
    EntityHandle pairHandle;

    // ---- what the world's presentation and situation passes ask of a character ----
    // out := where the character will be a short distance ahead and which way it will face
    // there, from the first situation that applies (a link target, standing off the surface,
    // an interactive target, an engaged item, being occupied, an upcoming link on its path),
    // else a probe ahead along its facing. The rotation turns about the vertical only; the
    // references name the goal's mesh and polygon (both 0 off the surface).
    static Transform* ComputeGoalPointAndFacing(const Character* character, Transform* out, float lookAhead,
                                                uint64_t* outMeshRef, uint64_t* outPolyRef);
    // Where the character stands to use the target: at its location in mode 3 (facing away
    // from its forward), else beside the footprint corner on the side it approaches from. The
    // references are read as the probe's start and overwritten; a target without a valid
    // location leaves all three untouched.
    static void PlaceAtInteractiveEntity(const Character* character, const InteractiveEntity* target,
                                         Transform* out, uint64_t* outMeshRef, uint64_t* outPolyRef);
    // True while the character's busy state or its engaged held item keeps it occupied.
    static bool IsOccupied(const Character* character);
    // What the engine's movement keeps for the character: its path, the link object on it
    // and the path left to walk, and its locomotion mode (0 while it is not moving on foot).
    virtual const PointSequence* GetMovementPath() const { return nullptr; }
    virtual const EngineObject* GetPathLinkObject() const { return nullptr; }
    virtual float GetRemainingPathLength() const { return 0.0f; }
    // The path object the character travels along, null without one; its relocation hands back
    // the object the engine moved. Moving what is attached to the character from one point to
    // another answers whether anything moved.
    virtual TravelPath* GetCurrentPathObject() const { return nullptr; }
    virtual TravelPath* RelocatePathObject(int32_t a) {
        (void)a;
        return TravelPath::Relocate(GetCurrentPathObject());
    }
    virtual bool ShiftAttachedObjects(int32_t a, const Vec4& from, const Vec4& to) {
        (void)a, (void)from, (void)to;
        return false;
    }
    // What the character answers of the records it names and of its fixed tuning; the base
    // character names no record, so it answers none (zero, false, null).
    virtual bool GetAttachmentVector(uint64_t record, Vec4* out) const {
        (void)record, (void)out;
        return false;
    }
    virtual int32_t GetRecordValue(uint64_t record, int32_t index) const {
        (void)record, (void)index;
        return 0;
    }
    virtual float GetCurvedRecordFloat(uint64_t record) const {
        (void)record;
        return 0.0f;
    }
    virtual float GetRecordFloat(uint64_t record) const {
        (void)record;
        return 0.0f;
    }
    virtual Vec4* GetThresholdSumA(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual Vec4* GetThresholdSumB(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    // Up to 4 (and up to count) vectors or int32 values of the named records; answers how many.
    virtual int32_t GetRecordVectors(const uint64_t* records, int32_t count, Vec4* out) const {
        (void)records, (void)count, (void)out;
        return 0;
    }
    virtual int32_t GetRecordInts(const uint64_t* records, int32_t count, int32_t* out) const {
        (void)records, (void)count, (void)out;
        return 0;
    }
    virtual const MotionChannelBoneRecord* GetMotionChannelBoneRecord() const { return nullptr; }
    virtual Vec4* GetAnimationStateVector(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual Vec4* GetSmoothedPosition(Vec4* out) const {
        *out = transform.position;
        return out;
    }
    // Writes the character's fixed vectors (as many as count allows); answers how many.
    virtual int32_t GetFixedVectors(Vec4* out, int32_t count) const {
        (void)out, (void)count;
        return 0;
    }
    virtual Vec4* GetFixedVectorA(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual Vec4* GetFixedVectorB(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    struct BalanceTuning {
        float values[4];
    };
    struct LimitTuning {
        float first;
        float second;
        uint8_t flag;
        float last;
    };
    struct TuningFloats {
        float values[6];
    };
    virtual BalanceTuning* GetBalanceTuning(BalanceTuning* out) const {
        *out = BalanceTuning{};
        return out;
    }
    virtual LimitTuning* GetLimitTuning(LimitTuning* out) const {
        *out = LimitTuning{};
        return out;
    }
    // The base record is neutral: every float 1.0.
    virtual TuningFloats* GetTuningFloats(TuningFloats* out) const {
        for (float& value : out->values) value = 1.0f;
        return out;
    }
    // The animation-sequence component's state, heading and goal records; null without one.
    virtual const SequenceComponent* GetSequenceComponent() const { return nullptr; }
    // The point the movement keeps the character facing, while it has one.
    virtual bool HasFacingPoint() const { return false; }
    virtual Vec4 GetFacingPoint() const { return Vec4{}; }
    // Whether the engine's movement state runs, and whether it steers to a goal of its own.
    virtual bool IsMovementStateActive() const { return false; }
    virtual bool HasMovementGoal() const { return false; }
    virtual int32_t GetLocomotionMode() const { return 0; }

    // ---- knowledge keys and small accessors ----
    // The knowledge object's secondary record, untested; null without a knowledge object.
    static KnowledgeEntryBase* GetSecondaryKnowledgeRecord(const Character* character);
    // The knowledge object's key for (a, b); 0 without a knowledge object. Returns out.
    static uint64_t* GetKnowledgeKey(const Character* character, uint64_t* out, uint64_t a, uint64_t b);
    // The key of the valid primary record, 0 without one. Returns out.
    static uint64_t* GetPrimaryRecordKey(const Character* character, uint64_t* out);
    // The object registered under the fixed name in the named-record namespace, or null.
    static void* FindRegisteredObject6696(const Character* character, const void* unused);
    // The handle the module of id 0x200914eeea20dd39 holds while it is active; else empty.
    static EntityHandle* GetModule2009TargetHandle(const Character* character, EntityHandle* out);
    static bool IsPathFlag7Set(const Character* character);
    // Always valid memory; InteractionRecord::IsValid says whether it names a point.
    static InteractionRecord* GetInteractionRecord(Character* character) { return &character->interaction; }
    // True when the character's navigation agent can reach the point; false while it is unbound.
    static bool NavTestPoint(const Character* character, const Vec4& point, int32_t flag);
    // The tag of entities a character keeps track of near the places it knows.
    static constexpr uint64_t kTrackedTag = 0x6c1f3a92d04e7b15;
    // Whether the character knows a live entity with the tracked tag within `radius` of
    // `point`.
    static bool IsTrackedTaggedEntityNearPoint(const Character* character, const Vec4& point, float radius);
    // True when the state flags let the character know everything, else when its newest
    // record about `other` was known within `seconds`.
    static bool IsEntityKnownWithin(const Character* character, const WorldEntity* other, float seconds);
    // The state operation with argument 1: the extra flag bit 3.
    static bool TestStateFlag3(const Character* character) { return character->TestState(1); }
    // Bit 1 of the knowledge object's flag byte; false without one.
    static bool IsKnowledgeSetFlag1(const Character* character);
    // Hands a replaced knowledge index key to the character's knowledge.
    static void NotifyIndexKeyReplaced(Character* character, const IndexedHandle& oldKey,
                                       const IndexedHandle& newKey);
    // True when the character's own held item, or the distinguished character's, is held by
    // this character, has a definition and is engaged (shared, used past its threshold, of the
    // always-engaged category or marked always engaged).
    static bool IsOwnedHeldItemEngaged(const Character* character);
    // Bit 7 of busyFlags2.
    static bool IsOptionFlag7Set(const Character* character);
    // The type record's type is 4, 5, 7 or 8.
    static bool IsTypeKind4578(const Character* character);
    // The second graph runs one of its closing states and is past the progress limit in it.
    static bool IsGraphStateProgressed(const Character* character);
    // A wait drawn by how many members of the character's coordinator hold the delay key: the
    // more of them, the longer; the default without a coordinator or holder (no draw then).
    static GameTime* RandomDelayByLevel(const Character* character, GameTime* out);
    // What RandomDelayByLevel answers without a level source: callers read it as no delay.
    static const GameTime kNoDelay;
    // Some live member of the coordinator running the reach module can reach its target.
    static bool AnyCoordinatedMemberCanReach(const Character* character);
    // While action-blocked: whether the blocked state still holds for this level and type, by
    // how long ago it began, else by the blocked-state object.
    static bool TestBlockedWindow(const Character* character, int32_t level, int32_t type, int32_t extra);
    // A record stamped before the character's knowledge was last reset; false while it never
    // was, or without a record.
    static bool IsRecordOlderThanReset(const Character* character, const KnowledgeEntryBase* record);
    // Whether the character's definition asks for attention reactions (never while bit 4 of
    // status byte 1 is set), and the attention mode that follows: 2 with one, else 1.
    static bool HasAttentionDefinition(const Character* character);
    static int32_t GetAttentionMode(const Character* character);
    // What the knowledge query gives: some record of kind 8; any record at all.
    static bool HasKnowledgeRecordOfKind8(const Character* character, int32_t a, int32_t b, int32_t c);
    static bool HasAnyKnowledgeRecord(const Character* character, int32_t a, int32_t b, int32_t c);
    static bool HasDefinitionKey28ec(const Character* character);
    static bool IsGlobalMode3();
    // The character's use action with its definition's key (0 without one).
    static void UseDefinitionAction(Character* character);
    // The unit direction toward the tracked entity, else the default direction.
    static Vec4* GetDirectionToTracked(const Character* character, Vec4* out);
    // The tier asks for alertable primary records, and the character's primary record is one.
    static bool IsPrimaryRecordAlertable(const Character* character);
    // Record queries through the coordinator entry (false without one): a record whose state
    // test fails about an entity that is no character or one without entity flag 1; such a
    // record of kind 7, or any record, about an entity with the script id (or none).
    static bool HasUnflaggedRecordEntity(const Character* character, int32_t a, int32_t b, int32_t c);
    static bool HasKind7RecordFor(const Character* character, uint64_t scriptId);
    static bool HasRecordFor(const Character* character, uint64_t scriptId);
    // Whether the character may pursue its primary target now; the definition's pursue byte
    // once every reason against has been ruled out.
    static bool PassesPrimaryTargetGate(const Character* character);
    // The gate of the modules' attention reaction.
    static bool CanStartAttentionReaction(const Character* character);
    // Whether the character is busy with, or relevant to, the local player.
    static bool IsEngagedWithLocalPlayer(const Character* character);
    // After a hit, asks for a free point of kind 3 while the hit is fresh, else of kind 79
    // while the character's state is locked.
    static void FindInteractionPointAfterHit(Character* character);

    // The character's state operation: bit `argument` of its engine state flags.
    virtual bool TestState(int32_t argument) const { return (stateFlags >> argument & 1u) != 0; }

    // The character's own removal test, asked before the population limit removes it.
    virtual bool MayBeRemoved() const { return true; }
    static constexpr uint8_t kKeptFromRemoval = 0x01;  // removalFlags: never removed by the limit

    // 1 while the character interacts in the way that keeps it from approaching; -1: none.
    int32_t interactionModeWord = -1;
    uint8_t removalFlags = 0;

    // ---- what sight reads of a character ----
    static constexpr uint8_t kSightSuppressed = 0x02;  // bit 1 of sightState
    static constexpr uint8_t kSpecialTeam = 0x02;      // bit 1 of sightTeamFlags (teams 4 and 9)
    static constexpr float kViewHeight = 1.6f;
    // How near a watcher that only suspects this character must stand to notice it; a plain
    // character keeps no radius of its own and answers `common`, the shared settings' one.
    virtual float GetSightRadius(float common) const { return common; }
    // The view transform: the character's transform raised to its eyes.
    virtual Transform* GetQueryPosition(Transform* out) const;
    virtual Transform* GetEyeTransform(Transform* out) const { return GetQueryPosition(out); }
    // ---- where the look controllers look from ----
    // A point in the character's own frame for a selector; a plain character names one point,
    // its eyes, whatever the selector.
    virtual Vec4* GetLocalPoint(Vec4* out, int32_t /*selector*/) const {
        *out = Vec4{0.0f, kViewHeight, 0.0f, 1.0f};
        return out;
    }
    // Whether this character asks others not to look at it, and whether it may not look now;
    // a plain character does neither.
    virtual bool VetoesLook() const { return false; }
    virtual bool IsLookBlocked() const { return false; }
    // The transform the character looks along, and the point the engine's look starts from.
    Transform* GetLookTransform(Transform* out) const { return GetEyeTransform(out); }
    Vec4* GetEngineLookPoint(Vec4* out) const {
        Transform look;
        *out = GetLookTransform(&look)->position;
        return out;
    }
    // The record of what the character aims at now; a plain character aims at nothing.
    virtual const CurrentTargetRecord* GetCurrentTargetRecord() const { return nullptr; }
    // ---- what knowledge's probes and relays ask of a character (character_aim_starts.cpp) ----
    // The queue the character takes relayed requests from; a plain character keeps none.
    virtual RequestQueue* GetRequestQueue() { return nullptr; }
    // The muzzle of the item the character acts with, in the world, when it aims along the
    // record; false when that item's data places none.
    virtual bool GetMuzzlePoint(const CurrentTargetRecord& record, Vec4* out) const;
    // Where the character's weapon aims from along the record: its muzzle, else its eyes.
    virtual Vec4* GetAimPointForRecord(const CurrentTargetRecord& record, Vec4* out) const;
    // Whether the weapon wants the probes of a kind-4 record started ahead along it.
    virtual bool WantsProbesAheadOfRecord() const { return false; }
    // What those who probe this character as their subject's pair read; a plain character
    // keeps neither.
    virtual const CoverRecord* GetCoverRecord() const { return nullptr; }
    virtual const RelayRecord* GetRelayRecord() const { return nullptr; }
    // Set by the knowledge probes: bit 0 the target-record aim start saw the subject, bit 1 the
    // weapon's aim start did.
    uint8_t aimFlags = 0;
    virtual uint64_t* GetSightKey(uint64_t* out) const {
        *out = sightKey;
        return out;
    }
    virtual bool IsPlayerControllable() const { return playerControllable != 0; }
    // Player-controllable, and the engine's active player device names this character.
    static bool IsControlledByPlayer(const Character* character);
    virtual bool HasDistinguishedLookupEntry() const { return false; }
    // Whether a character coming up to this one may go on with its approach; any character
    // may be approached unless its kind says otherwise.
    virtual bool IsApproachTarget() const { return true; }
    virtual bool GetFlagB() const { return false; }
    // 0 for type code 16; else the rule's fixed team or the definition passes; else the
    // developer default byte, unchanged.
    virtual uint8_t PassesTeamRule() const;
    // The live linked entity, marked touched; null once it is gone.
    virtual WorldEntity* GetLinkedEntity() const { return linkedEntity.ResolveAndTouch(); }
    // out := the navigation's path distance to the point; false when it knows none.
    bool NavTryDistanceTo(const Vec4& point, float* out) const;
    // The 32-bit type value of the required registry entry of a variant-E character; 0 for others.
    virtual int32_t GetRequiredEntryType() const { return 0; }
    uint8_t sightState = 0x80;
    uint8_t sightTeamFlags = 0;
    uint8_t playerControllable = 0;
    uint64_t sightKey = 0;

    // ---- what knowledge code reads of a character ----
    static constexpr uint32_t kSuppressFlag = ::kSuppressFlag;
    static constexpr uint8_t kMarkedForContactFlag = ::kMarkedForContactFlag;
    static constexpr uint8_t kClassFlag = 0x02;             // bit 1 of the first flag byte
    static constexpr uint8_t kSingleEntryStateFlag = 0x40;  // bit 6 of the first flag byte
    // out := the point the character names `name`; false when it has no such point.
    // Five names read the body's socket set under a key of their own; any other name, or a
    // body without sockets, has no point here.
    virtual bool GetNamedPoint(uint64_t name, Vec4* out) const;
    // Where the character's detection feedback is felt.
    virtual Vec4* GetFeedbackPoint(Vec4* out) const { return GetProbePosition(out); }
    // The character's own stamp; the invalid time until the character sets one.
    virtual GameTime* GetOwnStamp(GameTime* out) const {
        *out = ownStamp;
        return out;
    }
    // How far the character is perceived by the given team, and how far it reaches for that
    // team with the squared vertical offset of the two points; the shared settings' defaults
    // until a class has ranges of its own.
    virtual float GetRangeFor(uint8_t team) const;
    virtual float GetReachFor(uint8_t team, float verticalOffsetSq) const;
    // Asks the navigation service about `point` for the character: true with the service's
    // answer (the walkable area that holds both).
    static bool NavQueryPointValue(const Character* character, const Vec4& point, int32_t* out);

    uint32_t knowledgeFlagWord = 0;
    const PerceptionProfile* perceptionProfile = nullptr;
    TimedStatus* timedStatus = nullptr;
    // What a class's spawn sets for the character's movement: the two movement tuning floats,
    // the engine's locomotion record and the flag byte of its movement body (the character).
    float movementTuning[2] = {};
    LocomotionRecord locomotionRecord;
    uint8_t movementBodyFlags = 0;
    static uint64_t GetArchetypeKey(const Character* character) { return character->typeKey; }
    // The engine's physics proxy and final-class names of the character.
    PhysicsProxy physicsProxy;
    EntityClassNames classNames;
    // Set: the character's lifecycle cue is its cue table's preset cue.
    uint8_t presetFlag = 0;
    // What knowledge reactions read: no reaction before the hold-off stamp, the last alert and
    // level stamps, and the settings the reactions are paced by (none: no crowding test).
    GameTime reactionHoldOff = kNeverTime;
    GameTime lastAlertStamp = kNeverTime;
    GameTime lastLevelStamp = kNeverTime;
    const ReactionSettings* reactionSettings = nullptr;
    uint64_t feedbackSettingsKey = 0;  // 0: the default feedback settings
    GameTime ownStamp = kNeverTime;

    // ---- what options and scripts ask of a character ----
    // The character's side: 0 or 1.
    virtual bool IsSide0() const { return side == 0; }
    virtual bool IsSide1() const { return side == 1; }
    // Named signals: the first is delivered to the character at once, the second posted.
    virtual void SendSignal(uint64_t signal);
    virtual void SendSignalB(uint64_t signal);
    // The systems of the distinguished character; null for a character without them.
    virtual PlayerSystems* GetPlayerSystems() { return nullptr; }
    // Refreshes after the player-system changes scripts make.
    virtual void ScriptRefreshA() {}
    virtual void ScriptRefreshB() {}
    virtual void ScriptRefreshC() {}
    // The first attached object of the first kind, or null.
    virtual void* FindAttachedA(int32_t, int32_t, int32_t) { return nullptr; }
    virtual void ActionA() {}
    virtual void ActionB() {}
    virtual void ActionC() {}
    virtual void ApplyKeyFlags(uint64_t, bool, bool, bool) {}
    // Told after a script raised the event around the character's nearest neighbour.
    virtual void AfterNeighbourEvent() {}

    // ---- what a camera that follows the character asks of it (neutral answers here) ----
    virtual bool GetStateFlag() const { return false; }
    // The motion of the ground under the character since the last frame.
    virtual void GetSupportMotion(Vec4* translation, Quat* rotation) const {
        *translation = Vec4{};
        *rotation = Quat{};
    }
    // The world rotation of what the character stands on.
    virtual Quat GetSupportRotation() const { return Quat{}; }
    virtual bool AsksCameraSnap() const { return false; }
    // True while the character rides on or is held by something (argument: the kind asked).
    virtual bool IsAttachedTo(int32_t /*kind*/) const { return false; }
    virtual float GetHeightValue() const { return 1.0f; }
    virtual float GetHeightComponentValue() const { return 0.0f; }
    virtual Transform GetAimTransform() const { return transform; }
    virtual Vec4 GetAimDirection() const { return Vec4{}; }
    // The answer of the component the character keeps for the camera's collision filter.
    virtual bool CameraFilterTest() const { return false; }
    virtual uint64_t GetAnimationStateName() const { return 0; }
    virtual bool GetAnimationSupportTransform(Transform* /*out*/) const { return false; }
    // The camera profile the active behaviour module asks for; 0 for none.
    virtual uint64_t GetModuleCameraProfile() const;
    virtual bool IsMounted() const { return false; }
    virtual bool CameraEngineTest() const { return false; }
    // The active tests of the first (0) and second (1) locomotion components.
    virtual bool LocomotionActive(int32_t /*which*/) const { return false; }
    virtual bool ActionTest() const { return false; }

    uint8_t side = 0;
    uint64_t scriptKey = 0;
    uint8_t scriptMarker = 0;
    int32_t pendingCount = 0;
    // The object the character is anchored to on screen, or null.
    const AnchorObject* anchorObject = nullptr;

    // While either byte is set, a live override handle is the default focus.
    uint8_t overrideFlags[2] = {};
    EntityHandle overrideHandle;

    // ---- the message handler ----
    // The task state and the active module see the message first; an answer from them ends it.
    // Then the listening inventory items, the tracking pre-handler and the character's own
    // ids; every other id goes to CharacterBase::HandleMessage. An id the character serves is
    // always consumed, also when its step finds nothing to act on.
    void HandleMessage(NamedMessage* message) override;
    // The tracking pre-handler: true when it consumed the message.
    static bool HandleTrackingMessage(Character* character, NamedMessage* message);
    // The first step of an event-record handler: statistics, the platform's event-sequence
    // tracker and the source's secondary item hear of a record from a live source.
    static void NoteEventRecord(Character* character, const EventMessage* record, uintptr_t a, uintptr_t b);

    static void SetSecondaryTarget(Character* character, const WorldEntity* entity) {
        character->secondaryTarget = EntityHandle::FromEntity(entity);
    }
    // ---- the activity record and equip mode (activity_record.cpp) ----
    // What the character's activity is about: the object it names is kept on the character and,
    // with a record, in the record, the old object told it is left and the new one that it is
    // entered; the same object only refreshes the key, start time and pointer key.
    static void SetIndexedRecordObject(Character* character, void* object);
    // The object of the activity record, or null without one.
    static const void* GetIndexedRecordObject(const Character* character);
    // The record's pointer key while it names an object, else null.
    static const uint64_t* GetActivityValue(const Character* character);
    // Gives the record back to the engine's table (index -1 from then on).
    static void ReleaseIndexedRecord(Character* character, bool clearReferences);
    // A new key that names a group of the activity namespace is kept and applied to the record.
    static void SetActivityKey(Character* character, uint64_t key);
    // The block the character tracker hands over, kept whole.
    struct ActivityParameters {
        uint64_t id;
        Vec4 vectorsA[5];
        int32_t valuesA[2];
        Vec4 vectorB;
        int32_t valueB;
        Vec4 vectorsC[2];
        int32_t valueC;
        float factor;
        uint64_t words[3];
    };
    static void SetActivityParameters(Character* character, const ActivityParameters& parameters);
    static constexpr int32_t kEquipNone = 1;
    static constexpr int32_t kEquipCarried = 2;  // the first item of kind 4
    static constexpr int32_t kEquipSecond = 3;   // the first item of kind 2
    static void ApplyEquipMode(Character* character);
    static uint32_t GetEquipModeMask(const Character* character);
    // The slot's equip object set for the mode's item (none: put away); null without one.
    static EquipmentComponent* SelectEquipItem(Character* character, int32_t slot);
    uint64_t activityKey = 0;
    int32_t equipMode = kEquipNone;
    uint8_t itemStateFlags = 0;  // bit 3: the item override
    // The held-item tests; each is false without a held item.
    static bool HeldItemHasProperty188(const Character* character);
    static bool HeldItemFlag4(const Character* character);
    static bool IsHeldItemUsePhaseActive(const Character* character);
    static bool IsHeldItemUsePhaseIdle(const Character* character);
    static bool IsItemOverrideOrForcedHolder(const Character* character);
    // Writes the override bit and switches the primary item to its override or normal operation.
    static void SetItemOverride(Character* character, bool on);
    // How far the character reaches with its held item, by its role as the item's user.
    virtual Vec4* GetHeldItemReach(Vec4* out) const;
    // Without a held item, the engine is told the item went missing.
    virtual void OnHeldItemMissing();
    // The character's player stamps (A and B) for the distinguished character, now for an
    // entity that passes the matching player test, else never.
    static GameTime GetStampForA(const Character* character, const WorldEntity* entity);
    static GameTime GetStampForB(const Character* character, const WorldEntity* entity);
    // The live entity of the handle, untouched; null when it no longer resolves.
    static WorldEntity* ResolveHandle(const EntityHandle& handle) { return handle.Resolve(); }
    // The handle's live entity carries the class bit of `type`; false for a stale handle.
    static bool IsHandleOfClass(const EntityHandle& handle, const ClassDescriptor* type);
    // The tracked entity is live and a character (the tracked-target class).
    static bool IsLiveTargetOfTrackedClass(const Character* character);
    // The placement record the character keeps for later (written by its placement steps).
    static LocationRef* GetSavedPlacement(const Character* character, LocationRef* out) {
        return &(*out = character->savedPlacement);
    }
    LocationRef savedPlacement;
    static bool ReturnFalse(const Character* /*character*/) { return false; }
    ActivityParameters activityParameters{};
    static void SetNotifyEntity(Character* character, const WorldEntity* entity) {
        character->notifyHandle = EntityHandle::FromEntity(entity);
    }
    // The address of the character's fact table.
    static LockedKeyVector* GetFactTable(Character* character) { return &character->factTable; }
    // Whether a hit response of the set is active; none is without a set.
    static bool AnyHitResponseActive(const Character* character);
    static bool AnyHitPieceActive(const Character* character);
    // The profile a hit on the surface (the struck body part, or null) takes: the override
    // while one is set, else the type's default, or the response set's profile for the part's
    // zone when the character has hit thresholds.
    static const CharacterProfileRecord** GetHitProfile(const Character* character,
                                                        const CharacterProfileRecord** out,
                                                        const BodyPart* surface, uint64_t extra);
    static void SetHitProfileOverride(Character* character, const CharacterProfileRecord* profile) {
        character->hitProfileOverride = profile;
    }
    static void ClearHitProfileOverride(Character* character) { character->hitProfileOverride = nullptr; }
    // ---- inventory and equipment (character_inventory.cpp) ----
    // How GiveItemByHash hands an item over: mode 0 replaces the primary item, 1 adds and
    // assigns it, 2 only adds it; slot -1 lets the action record decide. alreadyHeld is set
    // when the character holds the item already.
    struct GiveItemOptions {
        int32_t slot = -1;
        uint8_t keepRestricted = 0;
        int32_t mode = 0;
        uint8_t alreadyHeld = 0;
    };
    // A bundle id names, through the bundle table, an item definition the inventory takes.
    static constexpr uint64_t kItemBundleId = 0xa19e23a3229c5733;
    static constexpr uint64_t kItemBundleTable = 0xa28a6636d1a25835;
    // The primary item among the inventory's: its selected item, or null.
    static InventoryItem* GetPrimaryInventoryItem(const Character* character);
    // What the character acts with: its linked entity, else its inventory's selected item. At
    // most one is set; both are null when it has neither.
    struct ActiveItemEntity {
        WorldEntity* entity = nullptr;
        InventoryItem* item = nullptr;
    };
    static ActiveItemEntity GetActiveItemEntity(const Character* character);
    static InventoryItem* FindItemOfKind4(const Character* character);
    static InventoryItem* FindItemOfKind2(const Character* character);
    static bool HasItemOfKindFourOrAbove(const Character* character);
    static bool HasItemOfKind2(const Character* character);
    static bool HasItemNamed(const Character* character, uint64_t id);
    // The loadout entry (of three) whose id is the primary item's; null without one.
    static const ItemDefinitionRecord* GetActiveLoadoutEntry(const Character* character);
    // The primary item while the equipment holds item number 1; else null.
    static InventoryItem* GetEquippedPrimaryItem(const Character* character);
    // The equipment takes a change of the item's mode into account; counted, as nothing here
    // reads its answer.
    static void RefreshEquipState(Character* character) { ++character->equipStateRefreshes; }
    uint32_t equipStateRefreshes = 0;
    static uint64_t* GetLoadoutId(const Character* character, uint64_t* out);
    // Re-applies the loadout under the new id; nothing when the id is the current one or the
    // character has no tuning record.
    static void SetLoadoutId(Character* character, uint64_t id);
    static int32_t GetDropItemNumber(const Character* character);
    static uint64_t* GetHandSocketKey(const Character* character, uint64_t* out, int32_t kind);
    static bool GetHandednessFlag(const Character* character);
    // What a role hash names: an inventory item, the primary or secondary item entity, the
    // item component of one, or the equipment's role item; null for a role with nothing.
    static void* FindItemByRole(const Character* character, uint64_t role);
    static bool EquipItemById(Character* character, uint64_t id, int32_t flag);
    static bool EquipFirstItemOfKind4(Character* character, int32_t flag);
    // The new item, or null: the held item's id (alreadyHeld set), a bundle, a restricted item
    // refused, or no item made.
    static InventoryItem* GiveItemByHash(Character* character, uint64_t id, GiveItemOptions* options);
    // Keeps the carried items the loadout names, removes the others, adds the missing entries
    // and re-equips only when the selected item went.
    static void ApplyLoadout(Character* character);
    static void AddLoadoutItems(Character* character) { GiveStartingItems(character); }
    // Uses the primary item unless its cooldown runs (force skips that test); true at once
    // while the item action runs.
    static bool TryUseEquippedItem(Character* character, bool force);
    static void RemoveInventoryItem(Character* character, InventoryItem* item);
    // Hands each item the equipment holds under the id to RemoveInventoryItem; 0 without the
    // equipment component.
    static int32_t ForEachEquippedItem(Character* character, uint64_t id);
    // ---- what the character passes on to its inventory items (character_item_notices.cpp) ----
    // The two named engine states, cleared on the character and then on every item.
    static void ClearNamedStates(Character* character);
    // The part flag of every item with parts; on also marks each item's engine object.
    static void SetInventoryItemsFlag(Character* character, bool on);
    // The ids of the inventory's items, at most `maximum`; the count written is returned too.
    static int32_t CollectInventoryItemIds(const Character* character, uint64_t* ids, int32_t* count,
                                           int32_t maximum);
    // The notice goes to the character, its primary item, the entities its parameter set lists
    // and every inventory item, in that order.
    static void NotifyAll(Character* character, uint64_t a, uint64_t b, uint64_t c);
    // The spawn value goes to the character and every item, then the change event to the
    // character's linked objects.
    static void SetSpawnValue(Character* character, uint64_t a, uint64_t b);
    GameTime lastItemUseStamp = kNeverTime;
    // The first item that can be used now, or null.
    static InventoryItem* FindUsableItem(const Character* character);
    // The use state of the item the character uses on its target; 0 without one.
    static int32_t GetUsedItemState(const Character* character);
    // The live entity the character was linked with last, while the link is recent (always in
    // a networked game); null otherwise.
    static WorldEntity* GetRecentLinkedEntity(const Character* character);
    // Every inventory item is refreshed, in order.
    static void RefreshInventoryItems(Character* character);
    EntityHandle recentLink{};
    GameTime recentLinkStamp = kNeverTime;
    // The first item of kind 4 whose state is neither 2 nor 3, nor the ready state, or null.
    static InventoryItem* FindReadyItemOfKind4(const Character* character);
    // Hands the item to the equipment component, which assigns and activates it; false when
    // the item or the component is missing.
    static bool EquipItem(Character* character, InventoryItem* item, int32_t flag);
    // ---- dropped items and loot (character_loot.cpp) ----
    // Lets go of the linked items and the inventory's (handed over as loot, released into the
    // world or dropped) and spawns a loot container when the loot found no taker; returns the
    // character's debug name.
    static const char* NotifyLifecycleLinks(Character* character);
    // Which loot table applies and what it gives: {definition, entry, count}, or empty.
    struct LootChoice {
        const void* definition = nullptr;
        const void* entry = nullptr;
        int32_t count = 0;
    };
    static LootChoice* ResolveLoot(const Character* character, LootChoice* out);
    // Reads the override entries of the property list (id 0: none, the overrides not ready).
    static void SetLootOverrides(Character* character, uint64_t listId);
    // Empties the inventory, then scatters the drop count's pickups around the character.
    static void DropInventory(Character* character);
    // Releases the primary item into the world; nothing for a full-parts character unless
    // forced, or without an inventory or primary item.
    static void DropPrimaryItem(Character* character, bool force);
    // Discards every inventory item and puts the equipment away.
    static void ClearInventory(Character* character);
    // An item request for the id from the character; nothing when the id has no definition.
    static void FillItemRequest(const Character* character, ObjectRequest* out, uint64_t itemId, bool fresh,
                                uint64_t value);
    struct DropPoint {
        bool found = false;
        Transform transform;
    };
    // The best of five probed points around `base`: found when the ground there is flat enough.
    static DropPoint* FindDropPoint(const Character* character, DropPoint* out, const Vec4& base);
    static void RecordLootStatistics(const char* name, uint64_t itemId, int32_t count, const Vec4& position);
    static constexpr int32_t kLootOverrideCapacity = 8;
    static constexpr int32_t kLootLevels = 7;
    struct LootOverrideEntry {
        uint64_t id;
        float weights[kLootLevels];
        const void* record;
    };
    struct LootOverrides {
        uint8_t ready;
        uint64_t tableId;  // 0: the default table
        int32_t count;
        LootOverrideEntry entries[kLootOverrideCapacity];
    };
    uint64_t lootId = 0;
    uint64_t lootSecondId = 0;
    uint64_t lootValue = 0;
    LootOverrides lootOverrides{};
    // What released items and the loot container take as their owner link.
    void* ownerLink = nullptr;
    // The character takes notice of the player character, by the notice code.
    static void ConsiderPlayer(Character* character, int32_t code);

    // ---- hits, events and facts ----
    // A hit as message kEventMessageId: gated, computed, applied to the vitals, the hit
    // response set and the knowledge; the reaction, the allies' alert and the source's note.
    static void HandleEventMessage(Character* character, NamedMessage* message);
    static void ApplyHitResult(Character* character, const EventMessage* event, HitResult* result,
                               bool report, bool evaluation);
    static bool ApplyHitResultWithoutDamage(Character* character, const EventMessage* event,
                                            HitResult* result);
    static bool IsHitReactionSuppressed(const EventMessage* event, const Character* character);
    static void AlertCoordinatedAllies(Character* character, WorldEntity* attacker);
    static void AlertGroupOfAttack(Character* character, const EventMessage* event);
    static bool HasRecentResponseChange(const Character* character);
    // The cause name of the event by its kind (0 for null and for a kind without one).
    virtual uint64_t* GetCauseName(uint64_t* out, const EventMessage* event) const;
    static const char* GetEventKindText(int32_t kind);
    // A diagnostic hook: it does nothing.
    static void TraceMessage(Character* character, const char* text, const char* detail) {
        (void)character, (void)text, (void)detail;
    }
    void ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) override;
    // The ids with logic of their own; true when the id is one of them (always consumed).
    static bool HandleMessageWithLogic(Character* character, NamedMessage* message);
    // A named event of the animation or behaviour data.
    static void HandleNamedEvent(Character* character, const NamedEventParams* event);
    // The engine's handling of a named event the character does not serve.
    static void HandleNamedEventDefault(Character* character, const NamedEventParams* event);
    static void RequestTrackingOf(Character* character, WorldEntity* entity);
    // Rewrites the facts at most once a frame; false when they were written this frame
    // already or the table is empty.
    static bool RefreshFacts(Character* character);

    float hitCooldown = 0.0f;  // seconds during which direct hits are ignored
    const CharacterProfileRecord* hitProfileOverride = nullptr;  // not owned
    GameTime lastHitStamp = kNeverTime;
    uint8_t longPauseFlag = 0;
    GameTime lastResponseStamp = kNeverTime;
    GameTime lastReactionStamp = kNeverTime;  // when a hit last started a reaction
    GameTime responseChangeStamp = kNeverTime;
    uint64_t lastAttackerId = 0;
    EntityHandle allyAlertHandle;
    int32_t eventCounter = 0;
    uint64_t lastHitZone = 0;
    uint8_t holdEventRaised = 0;
    // The targeting rules' evaluation of the latest event that asked for one.
    EventTargetEvaluation lastEvaluation{};
    uint8_t deathReactionFlag = 0;
    EntityHandle lastAttackerHandle;
    // The attacker's side of a hit: whom the character last attacked and when.
    struct CombatRecord {
        EntityHandle lastAttacked;
        GameTime stamp = kNeverTime;
    };
    CombatRecord combatRecord;
    // The combat record of an entity that keeps one (a character); null for any other.
    static CombatRecord* GetCombatRecord(WorldEntity* entity);
    uint64_t lastAttackCause = 0;
    uint32_t attackerPeerId = 0;
    uint32_t peerIds[64] = {};
    uint8_t peerCount = 0;
    uint8_t linkCheckByte = 0;
    uint8_t reportHits = 0;
    HitHookObject* hitHookObject = nullptr;  // not owned
    uint8_t targetNotifyFlags = 0;
    float notifyRange = 0.0f;
    uint16_t notifyMode = 0;
    Vec4 notifyDirection{};
    struct TimedEffect {
        int32_t zero;
        float a;
        float b;
        Vec4 vector;
        int32_t one;
        GameTime end;
    } timedEffect{0, 0.0f, 0.0f, {}, 0, kNeverTime};
    uint8_t messageRecordByte = 0;
    uint8_t messageAnswer = 0;
    EntityHandle messageHolder;
    EntityHandle messageEntity;
    uint64_t sharedSourceId = 0;
    GameTime interactionRefreshStamp = kNeverTime;
    GameTime lastAlarmStamp = kNeverTime;
    GameTime targetStamps[2] = {kNeverTime, kNeverTime};
    uint32_t defaultNamedEvents = 0;  // named events handed to the engine's handling
    uint8_t playerStateFlags = 0;     // the player character's: bit 2 is read by the notice of it

    uint8_t messageFlags = 0;  // bits 0 to 6, written only by messages; tasks read bits 3 and 4
    uint8_t latchByte = 0;
    GameTime signalStamp = kNeverTime;
    GameTime actionStampB = kNeverTime;
    EntityHandle secondaryTarget;
    void* indexedRecordObject = nullptr;

    // ---- the late update ----
    // Bit 5 of the second flag byte: the character takes its late update.
    static constexpr uint8_t kLateUpdateFlag = 0x20;
    // Bits of the status bytes the late update reads and writes.
    static constexpr uint8_t kLandingGuard = 0x02;      // byte 0
    static constexpr uint8_t kLocalTargetKept = 0x10;   // byte 2
    static constexpr uint8_t kSelectionPending = 0x10;  // byte 8
    static constexpr uint8_t kClearedEachFrame = 0x02;  // byte 12
    // Bits of subjectFlags and probeFlags.
    static constexpr uint8_t kSubjectWasReady = 0x01;
    static constexpr uint8_t kSubjectWasCrossing = 0x02;
    static constexpr uint8_t kHostileTeamMark = 0x20;
    // Where the late update keeps its subject stamps and the local target's stamp in stampBlock.
    static constexpr int32_t kLocalTargetStampSlot = 1;
    static constexpr int32_t kSubjectReadyStampSlot = 2;
    static constexpr int32_t kSubjectReadyEndStampSlot = 3;
    static constexpr int32_t kSubjectCrossingStampSlot = 4;
    static constexpr int32_t kSubjectCrossingEndStampSlot = 5;
    static GameTime GetStamp(const Character* character, int32_t slot) {
        return static_cast<GameTime>(character->stampBlock[slot]);
    }
    static void SetStamp(Character* character, int32_t slot, GameTime stamp) {
        character->stampBlock[slot] = static_cast<uint64_t>(stamp);
    }
    // Once a frame after the engine moved and animated the character: aim settling, tasks, the
    // allowed area, the controller slots, a pending tracked reaction, pose and play rate, the
    // landing guard, the behaviour stamps, the local target's expiry, module selection (also
    // whenever `force` is set), the movement stamp and the primary subject's stamps.
    static void LateUpdate(Character* character, bool force);
    // Selection refreshes once in each frame of service 1, and at once again while a selection
    // is pending (bit 4 of status byte 8).
    bool WantsModuleReselection() const override;
    static constexpr uint64_t kNoSelectionFrame = ~uint64_t{0};
    uint64_t moduleSelectionFrame = kNoSelectionFrame;  // the frame of the last selection
    // The current state of the character's animation graph as the landing guard reads it.
    struct GraphState {
        uint64_t key;
        float progress;
        float elapsed;
    };
    // What the late update asks of parts of the character specified apart; until they are
    // built each does nothing or answers false.
    // The first slot pointer set, from index 2 down; null when none is.
    virtual void* GetTopSlotPointer() const;
    virtual void UpdateNavigationOrigin() {}
    virtual bool GetCurrentGraphState(GraphState* out) const {
        (void)out;
        return false;
    }
    // The engine's landing completion, run inside its tracking scope.
    virtual void CompleteLanding() {}
    // Point 4, else point 5, passes the validator.
    virtual bool TestLookAheadPoints() const;
    // The local target point is set and younger than its lifetime (or kept by definition).
    virtual bool HasFreshLocalTarget() const;
    virtual bool IsGraphStateHeld() const { return false; }
    bool IsInOverrideState() const override { return false; }
    // The engine's second override state, which holds attention reactions back.
    virtual bool IsInOverrideStateB() const { return false; }
    // Whether any module of the component table holds its blocking flag.
    virtual bool AnyModuleBlocking() const { return false; }
    // The definition record keeps the local target however old it is.
    virtual bool KeepsLocalTarget() const { return false; }
    // The time of the last event the character took part in.
    virtual GameTime GetLastEventStamp() const { return kNeverTime; }
    // The character's hit-point object reports it ready.
    virtual bool IsHitPointObjectReady() const { return false; }
    // Releases the throw object and clears the local target's set bit.
    static void ClearLocalTargetHandle(Character* character);

    // ---- what the default module's states use ----
    // Holds the posture low whatever the posture probe finds; the base never holds it.
    virtual bool IsPostureLocked() const { return false; }
    // Copies what the live linked entity hands this character into the request and answers
    // whether the copy carried anything; the base has nothing to copy.
    virtual bool CopyLinkedEntityRecord(const WorldEntity* /*linked*/,
                                        CharacterControlRecord* /*request*/) const {
        return false;
    }
    // The object whose running action a message request that is switched away from lets
    // finish; the base has none.
    virtual CharacterActionObject* GetActionObject() const { return nullptr; }
    // The character's override priority, or kNoOverridePriority.
    virtual int32_t GetOverridePriority() const { return kNoOverridePriority; }
    // A second override that keeps a waited-for stand request going; the base has none.
    virtual bool IsHeldByOverride() const { return false; }
    static constexpr int32_t kNoOverridePriority = ::kNoOverridePriority;
    // Copies the transform into savedTransform and sets the saved mark (bit 2 of status byte 9).
    static void SaveTransform(Character* character);
    static bool IsTransformSaved(const Character* character) {
        return (character->statusFlags[kSavedMarkByte] & kTransformSaved) != 0;
    }
    static constexpr int32_t kSavedMarkByte = ::kSavedMarkByte;
    static constexpr uint8_t kTransformSaved = 0x04;
    // Bit 3 of the same byte: the character is back at its saved transform.
    static constexpr uint8_t kAtSavedTransform = ::kAtSavedTransform;
    // Within this squared distance of the saved position a character is back at it.
    static constexpr float kNearSavedTransformSquared = 0.25f;
    static void ClearSavedTransform(Character* character) {
        character->statusFlags[kSavedMarkByte] &= static_cast<uint8_t>(~kTransformSaved);
    }
    static bool IsNearSavedTransform(const Character* character);
    // The component in table slot 16 when it is the hand-over component, else null.
    static CharacterComponent16* GetComponent16(const Character* character);
    // The keyed request the character's type supplies a holder for; null when it supplies none.
    KeyedRequestHolder* keyedRequests = nullptr;  // not owned
    // True while the character's own decision logic runs; a character driven from outside
    // answers false.
    virtual bool RunsOwnLogic() const { return true; }
    // The engine drives the character's animation between begin and end; refresh has it read
    // the character's state again.
    static void BeginEngineOverride(Character* character);
    static void EndEngineOverride(Character* character);
    static void RefreshEngineState(Character* character);
    // The override id and the ids gathered for it; id 0 clears it.
    static void SetOverrideId(Character* character, uint64_t id);
    static void ClearOverrideId(Character* character);
    // What overrides the character's ambient layer, or null.
    static OverrideSource* GetOverrideSource(const Character* character) { return character->overrideSource; }
    // ---- member getters (character/class/character_member_getters.cpp) ----
    static HitResponseSet* GetHitResponses(const Character* character) { return character->hitResponses; }
    static LimbIKSolver* GetLimbIk(const Character* character) { return character->limbIk; }
    // The character's current limb targets, written to out (character_frame_steps.cpp).
    static LimbTargets* GetLimbTargets(LimbTargets* out, const Character* character);
    static VariantSelector* GetVariantSelector(Character* character) { return &character->variantSelector; }
    static const VariantSelector* GetVariantSelector(const Character* character) {
        return &character->variantSelector;
    }
    // The record the stance reference names, or null.
    static const void* GetStanceRefRecord(const Character* character);
    static int32_t GetNavAgentIndex(const Character* character);
    // The key at the head of the description record; 0 without one.
    static uint64_t GetDescriptionKey(const Character* character);
    // One list every character shares, empty at start-up.
    static PointerList64* GetSharedPointerList();
    static bool GetRecordBit44(uint64_t flagWord) { return ((flagWord >> 44) & 1) != 0; }
    // The kind-14 scale for a record of kind 14, else 1.
    static constexpr uint8_t kScaledKind = 14;
    static float kindScale;
    static float GetScaleForKind(uint8_t kind) { return kind == kScaledKind ? kindScale : 1.0f; }
    // The 32-bit value filed under the global value key, else 0.
    static constexpr uint64_t kGlobalValueKey = 0xaf08f25537a8a5b;
    static int32_t GetGlobalValue();
    // 1 << (value mod 32) over the values of the list the override key names in the list group;
    // 0 without a list.
    static constexpr uint64_t kMaskListGroup = 0x29129e13420929be;
    static uint32_t GetMaskFromList(const Character* character);
    // The state vector: the blocked one while state block G holds.
    static Vec4 stateVectors[2];
    static Vec4* GetStateVector(const Character* character, Vec4* out);
    // The class offset: the first vector for a character of the offset class (bit index
    // `offsetClassBit`, 0 for none).
    static Vec4 classOffsets[2];
    static uint32_t offsetClassBit;
    static Vec4* GetClassOffset(const Character* character, Vec4* out);
    // The default direction pair: the base vector, then the second vector turned by the
    // default angle about the vertical, normalised.
    static Vec4 defaultDirectionBase;
    static Vec4 defaultDirectionVector;
    static float defaultDirectionAngle;
    static void GetDefaultDirectionPair(Vec4 out[2]);
    static constexpr int32_t GetInvalidIndex() { return -1; }
    // ---- the type, body, request and task-controller reads (character_interface_reads.cpp) ----
    static int32_t GetTypeValueA(const Character* character);
    static int32_t GetTypeValueB(const Character* character);
    static float GetTypeScaleA(const Character* character);
    static float GetTypeScaleB(const Character* character);
    static uint64_t GetTypeKey(const Character* character);
    // The lookup key the type reference keeps after its name reference, and the record filed
    // under it in the record group; null for none.
    static uint64_t GetTypeRefKey(const Character* character) { return character->typeRef.copy1; }
    static const void* LookupTypeRefRecord(const Character* character);
    // *out := 0, then 1 unless busy; in the pressing state the type's third scale, its fourth
    // in the secondary state. True while *out is above 0.
    static bool GetActiveScale(const Character* character, float* out);
    static uint64_t GetBodyKeyA(const Character* character);
    static uint64_t GetBodyKeyB(const Character* character);
    // The body's third key; outside a networked session an installed override hook may replace it.
    static uint64_t GetBodyKeyC(const Character* character);
    using BodyKeyOverrideHook = uint64_t (*)(const Character* character, uint64_t key);
    static BodyKeyOverrideHook bodyKeyOverrideHook;
    // *out := the stance enum value, or the enum the body's name key converts to.
    static int32_t* GetEnumFromName(const Character* character, int32_t* out);
    // The task controller's second definition record, its secondary definition name and the
    // record filed under that name in the record group; null or 0 without a controller.
    static const void* GetSecondDefinitionRecord(const Character* character);
    static const void* LookupSecondaryDefinition(const Character* character);
    static uint64_t GetSecondaryDefinitionName(const Character* character);
    static uint64_t GetWorldTag(const Character* character) { return character->worldTag; }
    static const void* GetBehaviourReference(const Character* character);
    static uint64_t GetBehaviourValueA(const Character* character);
    static uint64_t GetBehaviourValueB(const Character* character);
    // The first byte of the record the request slot's payload names: the a9a0 kind's
    // definition, the 3419 kind's definition name in the record group; 0 when either is missing.
    static uint8_t GetRequestPayloadByte(const Character* character);
    // The a9a0 payload's target; without one the player's handle for a character of the full
    // part set; else the empty handle.
    static EntityHandle* GetRequestTargetHandle(const Character* character, EntityHandle* out);
    // Adds the character's resource name (when non-zero) and the type's resource names, in
    // order; nothing for a null list.
    static void AddResourceNames(const Character* character, ResourceNameList* names);
    // The pose record's scales become {1, 1, the type's pose scale, 1}, then the pose scalar 1.
    static void ResetAnimationScales(Character* character);
    // 2 when the held item's second user is the character and its definition engages when used;
    // else the stance value.
    static float GetItemStance(const Character* character);
    // Bit 4 of status byte 11 follows the body mode flag; the parts component's active mode
    // follows a live carrier's bit, else the new bit. Nothing without a parts component.
    static void RefreshBodyMode(Character* character);
    // Bytes A and B of the definition record while the slot-2 (the slot-10) component exists.
    static bool GetDefinitionFlagA(const Character* character);
    static bool GetDefinitionFlagB(const Character* character);
    static void* GetPrimaryItemReady(const Character* character) { return character->GetPrimaryItem(); }
    static void* GetStepTargetReady(const Character* character) { return character->GetSecondaryItem(); }
    // The six keys of the character interface's key getters, and the default variant key.
    static constexpr uint64_t kInterfaceKeys[6] = {0x3a89d1313d0f4ef1, 0x1fc76a2e1806ed1e,
                                                   0x846fa483fc56e7c6, 0xeaa154278538d4d0,
                                                   0x1dc01f902e3272de, 0xd93d1db2df2b6740};
    static uint64_t GetInterfaceKey(int32_t index) { return kInterfaceKeys[index]; }
    bool CanStartAction() const override;
    bool CanAcceptRequest(const WorldEntity* requester) const override;
    // Small records the interface hands back: the live entity of the handle one starts with
    // (touched), the owner one keeps after its operations, the value another keeps there.
    struct OwnedRecord {
        const void* operations;
        void* owner;
    };
    struct ValueRecord {
        const void* operations;
        uint8_t value[20];
    };
    static WorldEntity* ResolveRecordHandle(const EntityHandle* record) { return record->ResolveAndTouch(); }
    static void* GetRecordOwner(const OwnedRecord* record) { return record->owner; }
    static uint8_t* CopyRecordValue(const ValueRecord* record, uint8_t (&out)[20]);
    // ---- modes, noticing, entering the world (character_interface_procedures.cpp) ----
    // The current mode record's word; for a dormant character 0 while bit 2 of status byte
    // 12 is set, else 2 unless the word is 3.
    static int32_t GetEffectiveMode(const Character* character);
    // The unarmed key while the held item is not of kind 20; else the global mode's key, or
    // the current mode record's.
    static uint64_t* GetModeKey(const Character* character, uint64_t* out);
    // Whether the character may notice the player now: not held, busy or without a record of
    // the player in the second state; the notice option and the engine's test; then the
    // step component's readiness.
    static bool CanNotice(const Character* character);
    static uint8_t noticeOption;  // 0: the engine's notice test may hold a plain character back
    // The engine's step; then a dormant character marks its movement record and gives back
    // its activity record and world entry, while another takes an activity record when it
    // has none, with its type's activity key.
    static void OnEnterWorld(Character* character, void* world, int32_t zero);
    uint8_t movementRecordMark = 0;
    // A visitor of the entity walk: stops at the first entity other than the searcher with the
    // searched script id, and says it found one.
    struct ScriptIdSearch {
        const WorldEntity* searcher;
        uint64_t scriptId;
        uint8_t found;
    };
    static bool FindEntityWithScriptId(WorldEntity* entity, void* search);
    // The player keeps a mark for the character in its lookup table with flag bit 0 and a value.
    static bool HasMarkedDistinguishedLookupEntry(const Character* character);
    // Binds the character to the type filed under the key, whose maximum points and hit scales
    // its vitals take, and whose flag the main body's type bit follows; nothing for a key that
    // names no type.
    static void SetType(Character* character, uint64_t key);
    // The interactive object's two points, as its point operations give them.
    static Vec4* ForwardOperation27(Vec4* out, const InteractiveEntity* object);
    static Vec4* ForwardOperation26(Vec4* out, const InteractiveEntity* object);
    // ---- slot forwards, the hit-point value, resource requests, queries and small objects
    // (character_interface_forwards.cpp) ----
    // The ride component holds the character back (its block test); false without one.
    static bool IsBlockedBySlot15(const Character* character, bool ignoreMount, bool ignoreDismount,
                                  bool withTransitions);
    // *flag := 0, then the ride component's seat point and flag; the identity without one.
    static Transform* GetSlot15Transform(const Character* character, Transform* out, uint8_t* flag,
                                         int32_t a);
    // The clip component's switch (on or off), when it exists.
    static void ForwardToComponent20(Character* character, uint8_t on);
    // The active module hears the notification, then the engine's own step runs.
    static void ForwardToActiveModule(Character* character, uint64_t a, uint64_t b, uint64_t c);
    // The vitals' value for (amount, scale, from the level), kept in hitPointValue and returned.
    static float RefreshHitPointValue(Character* character, float amount, int32_t scaleIndex, bool fromLevel);
    float hitPointValue = 0.0f;
    // Asks the cue listener for the two cue resources, then for the current target's names as
    // the component table's record of it gives them (zero names skipped).
    static void RequestTargetResources(const Character* character);
    static constexpr uint64_t kCueResourceA = 0x90fa95b23a88b6b1;
    static constexpr uint64_t kCueResourceB = 0x6fb731ccea68223b;
    // The engine's line query from `from` to `to` with a filter that holds the character's
    // handle (empty for null): true when the line is clear of everything the filter lets count.
    static bool QueryWithHandle(const Character* characterOrNull, const Vec4& from, const Vec4& to);
    // A clip sample request: the rig and the clip it names, and the transform it starts from.
    struct KeyedQueryRecord {
        uint32_t rigId;
        const AnimClip* clip;
        Transform start;
    };
    static constexpr uint64_t kKeyedQueryTrack = 0x5fed8d7a1d8cf89;
    // out := the root track's sample of the record's clip at `time` from its start transform.
    static Transform* RunKeyedQuery(const KeyedQueryRecord* record, Transform* out, float time);
    // The developer menu's hit (event 5): the player hits each selected entity that is not of
    // the local player's team at its head bone, along the view; always false.
    static bool DebugHitFromPlayer(void* item, int32_t code);
    static constexpr uint64_t kHeadBone = 0xfb5974f31b48ce75;
    static GameTime GetTimedStamp(const Character* character) {
        return static_cast<GameTime>(character->timerStamps[0]);
    }
    static uint32_t GetRootStateWord(const Character* character) { return character->updateGroup; }
    static Transform* GetRootSubRecord(Character* character) { return &character->transform; }
    static const uint64_t* GetSharedTable() { return kInterfaceKeys; }
    // The engine's rule record for (a, b), with the character's rule key while actions are not
    // blocked.
    static RuleRecord* GetRuleKeyFor(const Character* character, RuleRecord* out, int32_t a, int32_t b);
    // Small objects the interface hands out: {operations, value} and {operations}; null when
    // memory ran out. The caller gives them back with MemFree.
    struct ValueObject {
        const void* operations;
        uint64_t value;
    };
    struct PlainObject {
        const void* operations;
    };
    static ValueObject* CreateObjectA(uint64_t value);
    static PlainObject* CreateObjectB();
    // `selectionValue` while the primary part of the component table holds a selection, else 0.
    static uint64_t GetSelectionValue(const Character* character);
    // ---- the selection set ----
    // Re-evaluates the character's selection set through the table's selection component and
    // acts on what it selects; a set skip byte skips one evaluation.
    static void EvaluateSelectionSet(Character* character);
    // Whether the set selects an action toward the object (null: none) that the selection
    // component for it accepts.
    static bool EvaluateSelectionFor(Character* character, const WorldEntity* object);
    // The override id's entry of the selection set, and the target slot it keeps, under one key.
    static constexpr uint64_t kOverrideEntryKey = 0xd0f17a2c3f687b4;
    // The key of the one-entry set an override target's id is evaluated in.
    static constexpr uint64_t kOverrideTargetEntryKey = 0x862df34652cf74e;
    uint8_t selectionSkip = 0;
    SelectionSet selectionSet;
    uint64_t lastSelection = 0;
    uint64_t lastSelectionTarget = 0;  // the script id of the override target's entity, or 0
    MovementComponent groundMovement;
    // The attachment query the physics step posts in its due frame: the bone and offset it
    // starts from, the point it aims at along the approach, the candidate points (112-byte
    // records) and the three mode bytes.
    struct AttachmentQuery {
        int64_t dueFrame = -1;
        uint64_t boneKey = 0;
        Vec4 offset{};
        Vec4 target{};
        Vec4 approach{0.0f, 0.0f, 1.0f, 0.0f};
        const void* candidates = nullptr;
        int32_t candidateCount = 0;
        uint8_t attachA = 0;
        uint8_t attachB = 0;
        uint8_t attachC = 0;
        uint8_t copiedByte = 0;
        void* owner = nullptr;
    };
    AttachmentQuery attachmentQuery;
    static void PostAttachmentQuery(Character* character);
    // The record of message 0x60177a97ecad7acb: its code, value, position and direction, and
    // whether an announced character ignores it.
    struct RecordMessage {
        int32_t code = 0;
        float value = 0.0f;
        Vec4 position{};
        Vec4 direction{};
        uint8_t ignoreAnnounced = 0;
        // Who linked the record to the character: a character that checks links ignores its own.
        EntityHandle owner;
    };
    static void HandleRecordMessage(Character* character, const RecordMessage& record);
    // The object a message links to the character: taken by the record handler while the
    // character's action gate is open.
    static void ApplyLinkedObject(Character* character, const RecordMessage& record);

    // ---- the module target step, attachment by key, tuned spawns and named actions ----
    // The physics step's look-ahead work, while the character has an animation component:
    // the look-ahead points, the watched point 6 and the motion entry.
    static void UpdateModuleTarget(Character* character);
    // Points 4 and 5 disarmed; with look-ahead points and a request driver, re-aimed along the
    // look-ahead validator's reach.
    static void UpdateLookAheadEntries(Character* character);
    // Point 0 reset while the active module idles and the character is blocked.
    static void UpdateMotionEntry(Character* character);
    // The core's per-frame state step after the motion entry.
    static void UpdateCoreState(Character* character);
    static constexpr uint64_t kWatchedPointMessage = 0x1ffa9de52549d3e9;
    // False when an active module runs and the component of slot 15 vetoes the three values.
    static bool ActiveModuleAllows(const Character* character, int32_t a, int32_t b, int32_t c);
    static bool IsStateBit5(const Character* character);
    // ActionGate, then the character's state stored in (or a slot claimed for it in) the slot
    // registry: the first time a claim, afterwards a store.
    virtual bool MayActAndRecord();
    // Every inventory item gets the event, then the character hears 0x716a6024e3fe999c.
    virtual void BroadcastItemEvent(int32_t value, uint8_t flag);
    static constexpr uint64_t kItemEventBroadcast = 0x716a6024e3fe999c;
    // Whether the item record's interval has passed since the tracked entity last stood still.
    static bool IsRecordIntervalElapsed(const Character* character);
    // Attaches what the key names: a held object the arguments detach wins; else the request
    // driver's object from the sorted attachment table, an inventory item of the key, or a
    // default request; `attachedItem` keeps the result.
    virtual void AttachByKey(uint64_t key, uint64_t itemKey, const void* arguments);
    // The held object the arguments of an attachment by key detach; a plain character has none.
    virtual WorldEntity* DetachHeldObjectFor(uint64_t /*key*/, const void* /*arguments*/) { return nullptr; }
    // The entity's update record: the live handle it holds, when it holds one.
    virtual EntityHandle GetUpdateRecordHandle() const { return EntityHandle{}; }
    static constexpr uint64_t kAttachmentTableKey = 0xd740edc54df2192d;
    static constexpr uint64_t kAttachmentRequestKind = 0x9388245ab759b5e8;
    static constexpr uint64_t kDefaultAttachmentKind = 0x1a33e05c37f252b6;
    static constexpr uint64_t kAttachmentRequestTag = 0xa354fd1ff0c467c5;
    // Spawns an entity of the definition under a new unique name, tuned from the source's
    // settings and the parameters; null when the spawn is refused.
    static WorldEntity* SpawnTunedEntity(const TuningRecord* source, uint64_t definition,
                                         const SpawnParameterSet* parameters);
    // Hands a named action request to the character's action object; out keeps its answer,
    // or {null, 0} with the failure byte for a zero name or value, no animation component or no
    // action object.
    static ActionObjectResult* RequestNamedAction(Character* character, ActionObjectResult* out,
                                                  uint64_t name, uint64_t value);
    static constexpr uint64_t kNamedActionKind = 0xc0d9313c7f55b23e;
    // A visit of the point table with a sphere: the visited index, the sphere and what the
    // engine's own test answered.
    struct SphereVisit {
        int32_t index = 0;
        Vec4 centre{};
        float radius = 0.0f;
        uint8_t engineOutside = 0;
    };
    static bool IsOutsideSphere(const Character* character, const SphereVisit& visit);
    // The inventory's item entities each posted event A (or B) at the life's end.
    static void PostItemEventsA(Character* character);
    static void PostItemEventsB(Character* character);
    static constexpr uint64_t kItemEventA = 0xc966921c76cbfdd3;
    static constexpr uint64_t kItemEventB = 0x5e0b7d3c94a1f26d;
    // The inventory's end-of-life step: the items' entities are let go where the character
    // stands; the inventory keeps the items.
    static void ReleaseItemsAtEnd(Character* character);

    // ---- entering, ending and leaving the world ----
    // Entering after the spawn, with the spawn's placement: answers EnterStep's code unchanged
    // and places the character only below code 1.
    virtual PhaseResult* OnEnterWorld(PhaseResult* out, const void* placement, const void* unused);
    // Once, when the life ends: the report, events, items and registrations released.
    virtual void OnLifecycleEvent();
    // Leaving the world: every service it joined released; answers CharacterBase::Remove.
    virtual int32_t OnRemoveFromWorld(int32_t a, int32_t b, int32_t c);
    // The short release of a character dropped without the full removal.
    virtual int32_t OnRelease();

    // ---- what the engine asks of a character's class ----
    // A module event the character's clips raise: true when the class took it, so the
    // entity's named-event handling leaves it; the base takes none.
    virtual bool HandleModuleEvent(const NamedEventSource* event) {
        (void)event;
        return false;
    }
    // The engine's calls after each frame update: the class's spatial queries (mode 0), its
    // presence record's refresh and its controller-record check. The base has none of them.
    virtual void RunStateRecordQueries(int32_t mode, int32_t a, int32_t b) { (void)mode, (void)a, (void)b; }
    virtual void UpdatePresenceRecord() {}
    virtual void CheckControllerRecord() {}
    // On entering the world, before the entry itself: a class that keeps a presence record
    // takes it from the engine's pool; the base keeps none.
    virtual void AcquirePresenceRecord(SpawnResult* out) { *out = SpawnResult{}; }
    // The state the engine's animation selects for the character: {hash, blend, flags}.
    struct StateHash {
        uint64_t hash = 0;
        float blend = 1.0f;
        uint32_t flags = 0x100;
    };
    virtual StateHash* SelectStateHash(StateHash* out, int32_t kind) {
        (void)kind;
        *out = StateHash{};
        return out;
    }
    // Whether the character may start what the engine asks of it now; the base always may.
    virtual bool CheckReadiness() { return true; }
    // What the engine's state selection answered last frame (SelectStateHash with kind 0) and
    // whether the character was ready (CheckReadiness).
    StateHash selectedState;
    uint8_t readyAnswer = 0;
    // The record the controller slots keep of the character's controller; word 1 is its id.
    uint32_t controllerRecord[4] = {};
    // The owned objects' frame work the engine runs beside the update: the engine's own step,
    // the variant records, the timed status, the task controller's closing step, a state block
    // filled for the engine and the route module's reference.
    void UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) override;
    // The task controller's step beside the late update's: a finished head task is ended.
    static void StepTaskController(TaskController* controller);
    // The definition byte a class tests while the slot-2 component exists (GetDefinitionFlagA).
    static bool TestDefinitionByte(const Character* character) { return GetDefinitionFlagA(character); }
    virtual bool TestDefinitionByte169() const { return TestDefinitionByte(this); }
    // The keyed values are the fact table, rewritten at most once a frame (RefreshFacts): true
    // when this call wrote them.
    virtual bool RefreshKeyedValues(int32_t a, const void* p, const void* q) {
        (void)a, (void)p, (void)q;
        return RefreshFacts(this);
    }
    // The slot-4 component's notification and the cue player's debug hook, for a class that
    // forwards them; the base forwards neither.
    virtual bool NotifyComponentSlot4(uint64_t a, uint64_t b, uint64_t c) {
        (void)a, (void)b, (void)c;
        return false;
    }
    virtual void DebugCueHook(const void* context, uint64_t value) { (void)context, (void)value; }
    // Bit 2 of worldFlags from the script id, for a class that keeps it there.
    virtual void SetStatusBit2FromScriptId() {}
    // The axis the character faces along: its world forward axis (rotated +Z) for every mode.
    virtual Vec4* GetFacingAxis(Vec4* out, int32_t mode, int32_t arg) const;
    // The animation set and the animation parameters bound as the character enters the world;
    // the base binds no set (the entity's profile key becomes its type definition's) and answers
    // 0 for both.
    virtual void BindAnimationSet(SpawnResult* out) {
        profileKey = tuningRecord != nullptr ? tuningRecord->typeDefinitionKey : 0;
        *out = SpawnResult{};
    }
    virtual void BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t a) {
        (void)node, (void)a;
        *out = SpawnResult{};
    }
    // Whether the character stands for a bound character that is gone; the base stands for none.
    virtual bool IsBoundCharacterMissing() const { return false; }
    // What the definition-byte test answered last frame.
    uint8_t definitionByteAnswer = 0;

    // ---- stance profile, slot records, state export, state handlers, fixed class answers ----
    // The stance profile the entity's profile source selected, copied word by word into this
    // block, and the entity's profile key it is selected by (the animation set's binding gives
    // it). A class that keeps a stance profile refreshes it; the base keeps none and answers 0.
    static constexpr int32_t kStanceProfileWords = 29;
    uint64_t stanceProfile[kStanceProfileWords] = {};
    uint64_t profileKey = 0;
    virtual void RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
        (void)useItemStance;
        *out = SpawnResult{};
    }
    // The slot records: the update slots of the tick profile they were bound from, with its key
    // and the binding's flag. BindSlotRecords answers kNoSlotRecords when no profile is filed for
    // the key; the base's own binding binds the character's own tick profile (the default one
    // when it names none).
    static constexpr int32_t kSlotRecordCount = 5;
    static constexpr int32_t kNoSlotRecords = 0xcf10003;
    uint8_t slotRecords[kSlotRecordCount] = {};
    uint64_t slotRecordKey = 0;
    uint8_t slotRecordFlag = 0;
    uint64_t slotRecordItem = 0;  // the item the records were bound for (0: none)
    // Not the tick-profile slot records above: per slot definition, which of its slots hold an
    // entry, as the engine asks of the player character.
    SlotRecordSet slotEntryRecords = {};
    static SpawnResult* BindSlotRecords(SpawnResult* out, Character* character, uint64_t key, uint64_t item);
    virtual void BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag);
    // The state export: the base names the entity in the target; a class adds its own records.
    virtual void CopyStateRecordsOut(const SpawnParameterSet* source, StateExportRecord* target, int32_t a);
    // The handlers the entity's state object runs for the class (given as the character enters
    // the world); when the character last entered a state, and how long it has been in it.
    virtual const EntityStateHandlers* GetStateHandlers() const;
    GameTime stateEnteredAt = 0;
    uint32_t stateEntries = 0;
    uint32_t stateSteps = 0;
    GameTime GetElapsedTime() const;
    // Fixed answers a final class gives; the base answers 0, a zero key and a zero value.
    virtual int32_t GetClassRank() const { return 0; }
    virtual int32_t GetClassCapacity() const { return 0; }
    virtual uint64_t* GetSecondAttachmentKey(uint64_t* out) const { return &(*out = 0); }
    virtual uint64_t* GetClassKey(uint64_t* out) const { return &(*out = 0); }
    virtual Vec4* GetClassValue(Vec4* out) const { return &(*out = Vec4{}); }
    virtual uint64_t* GetProfileSetKey(uint64_t* out) const { return &(*out = 0); }
    virtual uint64_t* GetArchetypeSetKey(uint64_t* out) const { return &(*out = 0); }
    virtual float GetClassTuningFirst() const { return 0.0f; }
    virtual float GetClassTuningSecond() const { return 0.0f; }
    // Three class queries and a class notice; the base answers false and hears nothing.
    virtual bool AnswersFirstClassQuery() const { return false; }
    virtual bool AnswersSecondClassQuery() const { return false; }
    virtual bool AnswersThirdClassQuery() const { return false; }
    virtual void OnClassNotice() {}
    // ---- h82c: a class's constant gate and query answers, its type record, and the kind query ----
    // Gate and query answers a class may fix; the base answers false and does nothing.
    virtual bool GateQueryAnswersFalseA() const { return false; }
    virtual bool GateQueryAnswersFalseB() const { return false; }
    virtual bool GateQueryAnswersFalseC() const { return false; }
    virtual bool GateQueryAnswersFalseD() const { return false; }
    virtual bool GateQueryAnswersTrueA() const { return false; }
    virtual bool GateQueryAnswersTrueB() const { return false; }
    virtual void GateQueryNoEffect() {}
    // Small queries a class may fix; the base answers false and 0.
    virtual bool SmallQueryAnswersFalseA() const { return false; }
    virtual bool SmallQueryAnswersFalseB() const { return false; }
    virtual bool SmallQueryAnswersFalseC() const { return false; }
    virtual bool SmallQueryAnswersTrueA() const { return false; }
    virtual bool SmallQueryAnswersTrueB() const { return false; }
    virtual float SmallQueryFixedFloat() const { return 0.0f; }
    // The type record and the class descriptor of the character's own class.
    virtual const TypeRecord* GetClassTypeRecord() const { return StaticType(); }
    virtual ClassDescriptor** GetClassDescriptorInto(ClassDescriptor** out) const;
    // Whether the entity counts under the query kind: the engine's answer (EntityKindQuery).
    virtual bool QueryEntityKind(const WorldEntity* entity, int32_t kind) const;
    // The core's step on entering, before a stored placement applies.
    static void EnterWorldCoreStep(Character* character);
    static uint64_t PickEndRecord(const Character* character);
    static void StopModules(Character* character);
    static constexpr uint64_t kEnteredWorldEvent = 0x6721b5f595ee473;
    static constexpr uint64_t kLifeEndedEvent = 0x3e14aea30d929f71;
    static constexpr uint64_t kLeftWorldEvent = 0xa22c11051198179a;
    static constexpr uint8_t kKeepServices = 0x04;  // keepFlags: removal keeps the services
    uint64_t lastEventSourceId = 0;
    uint64_t lastEventKey = 0;
    int32_t lastEventValue = 0;
    GameTime lifecycleEventTime = kNeverTime;
    GameTime stateStamp = 0;  // when the entity's state last changed
    uint64_t endRecord = 0;
    uint8_t endRecordSet = 0;
    uint8_t keepFlags = 0;
    GameTime storedSlotStamp = kNeverTime;
    // What the passage asks of the character; the bases answer for a plain character.
    // The keyed value's first byte (0 without it).
    virtual bool QueryKeyedFlag(uint64_t key, uint8_t* out, const void* argument);
    virtual void ApplyMovementMode(int32_t mode) { groundMovement.mode = mode; }
    virtual void PlaceAtTransform(const Transform& placed, float value, int32_t a, int32_t b);
    virtual void RefreshAfterPlacement() {}
    virtual bool QueryMotionStop() const { return false; }
    virtual int32_t GetLifecycleCode() const { return 0; }
    virtual bool HasLifecycleRecord() const { return false; }
    virtual bool MayEmitLifecycleRecord() const { return true; }
    virtual MarkableObject* GetMarkerObject() const { return nullptr; }
    virtual ShapeHost* GetShapeHost() const { return nullptr; }
    // ---- h79c: the passage's questions with no answer above ----
    // The key the character's parameter set is sized under (0: the set's own).
    virtual uint64_t GetParameterSetKey() const { return 0; }
    // ---- end h79c ----
    virtual EntityHandle GetLinkedEntityHandle() const { return linkedEntity; }
    virtual void OnLinkedEntityLive() {}
    virtual WorldEntity* DetachHeldObject() { return nullptr; }
    virtual void BeginCollisionFilterChange(float /*blend*/) { ++collisionFilterChanges; }
    uint32_t collisionFilterChanges = 0;
    // The core's stamp flags B and C, brought up to date from their stamps.
    static void RefreshStampFlagB(Character* character);
    static void RefreshStampFlagC(Character* character);
    // Ends the reaction under way after `count` completions; a class with no reaction of its
    // own has none to end.
    virtual void EndReaction(float /*count*/) {}
    // Set by a module's keep-running test each frame it runs; cleared before each selection.
    static constexpr uint8_t kModuleFrameMark = ::kModuleFrameMark;
    // Bit 7: a follow-up of the secondary record is under way (a module sets and clears it);
    // the stamps say when the last one started and ended.
    static constexpr uint8_t kFollowUpUnderWay = 0x80;
    uint8_t moduleFrameFlags = 0;
    GameTime followUpStartStamp = kNeverTime;
    GameTime followUpEndStamp = kNeverTime;
    // Maps the equip mode (0 to 5) to a mode code and, with `equip`, takes a suitable item in
    // hand or puts the held one away.
    static void SetEquipMode(Character* character, int32_t mode, bool equip, bool preferUsable);
    // Hand the item found to the equipment component; false without item or component.
    static bool EquipUsableItem(Character* character, int32_t flag);
    static bool EquipReadyItemOfKind4(Character* character, int32_t flag);
    // Equips the first item of kind 2 the inventory holds; false without one.
    static bool EquipFirstItemOfKind2(Character* character, int32_t flag);
    // While the engine plays a sequence over the character, its equip mode stays.
    virtual bool IsSequenceOverridden() const { return false; }
    // The definition allows the feature, or the held item's definition does and the task
    // controller's definition key is registered.
    static bool CanUseFeature(const Character* character);
    // Bit 0 of arrivalFlags: the character is near the destination of its default module's move.
    static constexpr uint8_t kNearDestination = ::kNearDestination;

    // ---- behaviour-module selection ----
    // The default module: index 0 and this id.
    static constexpr uint64_t kDefaultModuleId = 0x613fb837405307b;
    static constexpr int32_t kNoModule = -1;
    // Never enabled by a reset, whatever the type lists.
    static constexpr int32_t kNeverStartsEnabled = 61;
    // Bits of status byte 1, the module flags.
    static constexpr uint8_t kModuleStopRequested = 0x01;
    static constexpr uint8_t kWaitingForEquipMode = 0x20;
    static constexpr uint8_t kWaitingForItem = 0x40;
    // Bit 7 of status byte 0: set while the active module's update runs.
    static constexpr uint8_t kModuleUpdating = 0x80;
    // Bit 1 of controlFlags: the default module holds a control request.
    static constexpr uint8_t kDefaultModuleHoldsControl = 0x02;

    static BehaviourModule* GetActiveModule(Character* character) { return character->activeModule; }
    static const BehaviourModule* GetActiveModuleConst(const Character* character) {
        return character->activeModule;
    }
    // The active module's name text, or the empty text.
    static const char* GetActiveModuleName(const Character* character);
    // out := the active behaviour module's id, 0 when none is active.
    static uint64_t* GetActiveModuleId(const Character* character, uint64_t* out);
    static int32_t GetActiveModuleIndex(const Character* character) { return character->activeModuleIndex; }
    // Modules 8, 13 or 24.
    static bool IsActiveModuleInFixedSet(const Character* character);
    static bool IsModuleEnabled(const Character* character, int32_t index);
    static bool HasNoEnabledModules(const Character* character);
    static bool TypeListsModule(const Character* character, int32_t index);
    // 3 when an entry lists the index as opt-in, 1 when it is listed only otherwise, 0 when
    // it is not listed.
    static int32_t GetModuleListing(const Character* character, int32_t index);
    // The slot-2 component classifies the character's state as category 4.
    static bool IsStateCategoryFour(const Character* character);

    // Enabling or disabling an index the type does not list warns and changes nothing.
    static void EnableModule(Character* character, int32_t index);
    static void DisableModule(Character* character, int32_t index);
    // Rebinds the type reference, then enables every listed module except kNeverStartsEnabled.
    static void ResetModuleMask(Character* character);
    static void DisableAllModules(Character* character);
    // True, and the module marked for selection, when it is enabled and present.
    static bool RequestModule(Character* character, int32_t index);

    // The frame's selection step; `allowed` false stops the active module.
    static void SelectModule(Character* character, bool allowed);
    // False when the active module is finished. Needs an active module.
    static bool UpdateActiveModule(Character* character);
    // Needs an active module.
    static void EndActiveModule(Character* character);
    static void StopActiveModule(Character* character);
    // The module selection would choose now, or null; only CanActivate is asked.
    static BehaviourModule* FindSelectableModule(Character* character, uint64_t* outValue);
    static void AskActiveModuleToSwitch(Character* character, const char* reason);
    // The active module waits until the character has reached the equip mode or the item.
    static void RequestEquipModeForModule(Character* character, int32_t mode);
    static void RequestItemForModule(Character* character, int32_t item);
    // Offers an argument-less message to the active module; true when it answered a set value.
    static bool SendToActiveModule(Character* character, uint64_t messageId);

    // The engine's side of equipping: the request moves the mode or item the character heads
    // for, and the engine brings the current one there.
    static void RequestEquipMode(Character* character, int32_t mode, int32_t item);
    static void RequestItem(Character* character, int32_t item, int32_t flags, const void* options);
    static int32_t GetCurrentItemNumber(const Character* character);
    static bool IsItemActionActive(const Character* character);
    // Whether the character is in an item action now: its action object runs one.
    virtual bool IsInAction() const { return IsItemActionActive(this); }
    // The character's motion gate for the gate word; true keeps it from starting an item
    // action. A plain character keeps no gate.
    virtual bool TestMotionGate(uint32_t word, int32_t mode) const {
        (void)word, (void)mode;
        return false;
    }
    // Whether the character lets its held item drive its item pose; a plain character does.
    virtual bool AllowsItemPose() const { return true; }
    // out := the character's clock minus the newest stamp among its knowledge entries; the
    // never value when it keeps no knowledge or no entry.
    static GameTime* TimeSinceKnowledge(const Character* character, GameTime* out);
    // Starts the action of the character's trigger object; the mode is the engine's. Nothing
    // by default: the classes with item actions start theirs.
    virtual void StartItemAction(int32_t /*mode*/) {}

    // ---- what the controller slots ask of a character ----
    // The winners of the frame's slot selection: bank B's output, then bank A's.
    virtual void ApplyControllerOutputs(const ControllerOutput& bankB, const ControllerOutput& bankA) {
        controllerOutputs[0] = bankB;
        controllerOutputs[1] = bankA;
    }
    // Asked before a request is activated in a controller slot.
    virtual bool CanUseControllerSlot(int32_t slot, const ControllerRequest& request) const {
        (void)slot, (void)request;
        return true;
    }
    // Whether the character roams on its own; a tour of interaction points then neither runs
    // out of time nor of visits.
    virtual bool IsRoaming() const { return false; }
    // Whether a body of `radius` at the point would meet a shape of the world other than the
    // character itself.
    static bool IsPointBlocked(const Character* character, const Vec4& point, float radius);
    // What a use task asks of its character: whether it may use interactive entities at all,
    // whether its own use condition holds, and whether something interrupted it.
    virtual bool CanUseInteractiveEntities() const { return true; }
    virtual bool TestUseCondition() const { return true; }
    virtual bool IsInterrupted() const { return false; }
    // Both banks of that slot back to the default controller.
    static void ResetControllerSlot(Character* character, int32_t slot,
                                    std::source_location loc = std::source_location::current());
    // Without a point list, false with the flag clear.
    static bool TestLookAheadPoints(const Character* character, bool* outFlag);
    // The late update's controller step, run while the character may act.
    static void UpdateControllerSlots(Character* character);

    // ---- control requests: orders that scripts and messages give, carried out by the default
    // module ----
    // Every request resets the record: a linked script (bit 0 or 1 of controlFlags) is let go,
    // the request is stamped now under its reason, and with the link flag and a link key the
    // script the key names waits on the character.
    static void ResetControlRecord(Character* character, int32_t reason, uint64_t linkKey, int32_t linkValue,
                                   bool link);
    // The request reports back: it is no longer pending and its waiting script goes on.
    static void ReportActionRequestDone(Character* character);
    // The 24-byte target of a reason-29 request.
    struct RequestTarget {
        EntityHandle handle;
        uint64_t word;
    };
    static void RequestAction2(Character* character, const Transform& placement, const Vec4& vector,
                               const ActionRequestOptions& settings, int32_t a, int32_t b, int32_t c,
                               int32_t d, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction3(Character* character, const Transform& placement,
                               const ActionRequestOptions& settings, int32_t a, int32_t b, uint64_t data,
                               const Transform& transform, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction4(Character* character, float seconds, uint64_t linkKey, int32_t linkValue,
                               bool link);
    static void RequestAction5(Character* character, uint64_t data, const ActionRequestOptions& settings,
                               int32_t a, int32_t b, int32_t c, int32_t d, uint64_t linkKey,
                               int32_t linkValue, bool link);
    // The slot-19 component's answer on the target; false without the component.
    static bool RequestAction6(Character* character, uint64_t linkKey, int32_t linkValue,
                               const ActionRequestRecord& target);
    static void RequestAction7(Character* character, const Transform& placement, const Vec4& vector,
                               const Transform* transform, int32_t a, uint64_t data, const Vec4& value,
                               const ActionRequestOptions& settings, int32_t b, int32_t c, uint64_t linkKey,
                               int32_t linkValue, bool link);
    static void RequestAction8(Character* character, const Transform& placement, int32_t a,
                               const ActionRequestOptions& settings, uint64_t value, int32_t b,
                               uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction9(Character* character, int32_t a, const ActionRequestOptions& settings,
                               const Vec4& vector, int32_t b, int32_t c, int32_t d, uint64_t linkKey,
                               int32_t linkValue, bool link);
    static void RequestAction10(Character* character, const Transform& placement, const Vec4& vectorA,
                                const Vec4& vectorB, int32_t a, int32_t b, int32_t c, uint64_t linkKey,
                                int32_t linkValue, bool link);
    static void RequestAction10B(Character* character, int32_t a, const Vec4& vectorA, const Vec4& vectorB,
                                 int32_t b, int32_t c, int32_t d, uint64_t linkKey, int32_t linkValue,
                                 bool link);
    static void RequestAction11(Character* character, const NavPath* path, float p, float q, float sign,
                                const ActionRequestOptions& settings, int32_t a, uint64_t linkKey,
                                int32_t linkValue, bool link);
    static void RequestAction12(Character* character, const Vec4& vector,
                                const ActionRequestOptions& settings, int32_t a, uint64_t linkKey,
                                int32_t linkValue);
    static void RequestAction13(Character* character, int32_t a, uint64_t linkKey, int32_t linkValue,
                                bool link);
    static void RequestAction14(Character* character, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction15(Character* character, const Vec4& position, int32_t a, int32_t b,
                                uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction16(Character* character, const Vec4& value, uint64_t linkKey, int32_t linkValue);
    static void RequestAction17(Character* character, uint64_t linkKey, int32_t linkValue);
    static void RequestAction18(Character* character, uint64_t linkKey, int32_t linkValue);
    static void RequestAction18B(Character* character, uint64_t linkKey, int32_t linkValue);
    static void RequestAction19(Character* character, uint64_t linkKey, int32_t linkValue,
                                const Transform& transform, bool link, int32_t a);
    static void RequestAction20(Character* character, uint64_t data, const Vec4& position, uint64_t linkKey,
                                int32_t linkValue, bool link);
    static void RequestAction21(Character* character, uint64_t data, uint64_t linkKey, int32_t linkValue,
                                bool link);
    // A negative duration lasts for ever.
    static void RequestAction22(Character* character, const Transform& placement,
                                const ActionRequestOptions& settings, float seconds, uint64_t linkKey,
                                int32_t linkValue, bool link);
    static void RequestAction23(Character* character, uint64_t data, const ActionRequestOptions& settings,
                                uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction24(Character* character, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction25(Character* character, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction26(Character* character, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction27(Character* character, uint64_t linkKey, int32_t linkValue, bool link);
    static void RequestAction29(Character* character, uint64_t linkKey, int32_t linkValue,
                                const RequestTarget& target);
    // Refused in the engine's override state: the record stays and a marker is drawn instead.
    static void RequestAction30(Character* character, uint64_t linkKey, int32_t linkValue, const Vec4& vector,
                                bool link);
    static void RequestAction31(Character* character, uint64_t linkKey, int32_t linkValue, const Vec4& vector,
                                uint8_t byte, bool link);
    // Targets the current request without resetting it.
    static void SetActionRequestTarget(Character* character, int32_t, int32_t, int32_t,
                                       const Transform* point, const WorldEntity* entity, uint64_t data);
    // The aim override of the control record.
    static void SetAimOverridePlace(Character* character, const Transform& transform, int32_t repeatMode,
                                    int32_t hitMode, int32_t aimFlags);
    static void SetAimOverrideEntity(Character* character, const EntityHandle& handle, int32_t repeatMode,
                                     int32_t hitMode, int32_t aimFlags, uint64_t pointKey);
    static void ClearAimOverride(Character* character);
    // Ends the override's target and resets the aim controller slot.
    static void ClearOverrideTarget(Character* character);
    // The engine's placement for the character at a world position. Returns out.
    static Transform* ResolvePlacement(const Character* character, Transform* out, const Vec4& position,
                                       int32_t flag);
    // Off clears the timed mode and its end; on (again or anew) re-arms it for `duration`
    // seconds (negative: 300000 units). Either way the character hears of it with the blend.
    static void SetTimedModeFlag(Character* character, bool on, float blend, float duration,
                                 std::source_location loc = std::source_location::current());
    // ---- state setters (character/class/character_setters.cpp) ----
    static void SetGuardPointer(Character* character, const void* pointer);
    // Marks the character placed at its origin; the query bit follows the origin's query flag.
    static void MarkPlacementOrigin(Character* character);
    static void SetPointTable(Character* character, const Vec4 (&points)[16], uint8_t mode);
    // A new index selects its entry and applies the entry's value; the current one does nothing.
    static void SetSelectedEntry(Character* character, int32_t index);
    // The clock service's frame, which IsServiceClockStampRecent compares with.
    static void StampServiceClock(Character* character);
    static void SetLatchBit4(Character* character, uint8_t on);
    // ---- the behaviour state, helper, blocker and navigation setters
    // (character/class/character_state_setters.cpp) ----
    // Marks the default preset asked for, then applies the registered preset.
    virtual void ApplyDefaultPreset();
    // The registered preset, applied to the character when it is registered.
    static void ApplyRegisteredPreset(Character* character);
    // The character joins the coordinator registry under the index.
    static void Register(Character* character, int32_t index);
    // The engine's session step, then the session team flag.
    virtual void RunSessionStep(int32_t a, int32_t b);
    // Turning the helper off removes a live helper through the removal service.
    static void SetAttachedHelperActive(Character* character, uint8_t on);
    // False when the helper is gone.
    static bool SetAttachedHelperValue(Character* character, const Vec4& value);
    // Blocked by a blocker that says so; the change either way is announced once.
    bool IsActionBlocked() const override;
    virtual void SetActionBlocker(ActionBlocker* blocker);
    virtual void OnBecameBlocked() {}
    virtual void OnBecameUnblocked() {}
    static void ForwardToComponentSlot(Character* character, uint64_t word, void* pointer);
    // The engine's item operation, then the same on every inventory item of the operated kind.
    virtual void ApplyItemOperation(uint64_t a, uint64_t b, uint64_t c);
    static void SetBehaviourStateValue(Character* character, uint64_t value);
    static void SetTargetHolder(Character* character, void* holder);
    // Movement modes 0..5 name their kind; any other value clears it.
    static void SetPendingNavKind(Character* character, int32_t mode);
    // The engine's flag operation, then the flag on every listed item.
    virtual void ApplyItemFlag(uint8_t flag, uint64_t a, uint64_t b);
    static void SetListOverrideKey(Character* character, uint64_t key);
    virtual void SetNavigationRecord(const NavigationRecord& record);
    // A tuning record that names a target object routes the character to it.
    virtual void UpdatePendingNavKind();
    // Sizes the parameter set for the type's and the kind's profiles and applies both.
    virtual void ApplyParameterProfiles();
    // A fresh hit-response set from the hit thresholds, when the engine has the character ready.
    virtual PhaseResult* RebuildHitResponses(PhaseResult* out);
    // The base set-up; on success the four task parameters from the description and the records.
    virtual PhaseResult* InitialiseTaskParameters(PhaseResult* out, const SpawnParameterSet* description,
                                                  uint64_t arg);
    // Every interaction point list stale (the unset time), without its index and empty.
    static void ResetInteractionPointLists(Character* character);
    // The record says who it comes from: the team, filled, described or not, priority 127.
    virtual void FillRecordSource(RecordSource* record, uint64_t a, uint64_t b);
    // Whether the character adds a description of its own to a record it fills.
    virtual bool DescribeRecordSource(const RecordSource* record, uint64_t a, uint64_t b) const;
    virtual int32_t ReturnZero() const { return 0; }
    ActionBlocker* actionBlocker = nullptr;  // not owned
    void* movementBody = nullptr;            // the engine's movement object; not owned
    NavigationRecord navigation{};
    uint32_t presetApplications = 0;  // registered presets applied to the character
    uint32_t sessionSteps = 0;        // the engine's session steps taken
    uint32_t itemOperations = 0;      // the engine's item operations and flags taken
    uint32_t itemFlags = 0;
    uint32_t parameterProfilesApplied = 0;

    // ---- the overrides other code reaches through the character's table
    // (character/class/character_overrides.cpp) ----
    // Clears out, the engine's base set-up, then the motion channel's mode and bound entries.
    virtual PhaseResult* SetUpMotionChannel(PhaseResult* out, int32_t a, int32_t b);
    // The inventory hears of the subject first; then the engine's base operation.
    virtual PhaseResult* PassRequestToInventory(PhaseResult* out, const void* request, const void* subject);
    virtual bool HasKnowledgeEntriesOfKind(int32_t a, int32_t b, int32_t c) const;
    // The entity's model sphere, its radius scaled by at least 0, against the segment a..b.
    virtual bool TestScaledEntitySphere(const WorldEntity* entity, const Vec4& a, const Vec4& b,
                                        float scale) const;
    virtual bool ForwardWithScratch(int32_t a, int32_t b);
    // What a character class answers with its scratch record; a plain character has none.
    virtual bool ScratchQuery(ScratchRecord* scratch, int32_t a, int32_t b);
    // Busy while a component outside the mask is active, or while the animation graph is busy
    // and the character is not held in a blocking state (bit 0 of flags ignores the graph).
    virtual bool IsAnimationOrComponentBusy(const ActivityMask& mask, uint32_t flags) const;
    // The engine's base answer unless the player's control object refuses the character.
    virtual bool GateByPlayerControl(uint8_t a, int32_t b);
    virtual bool IsModuleOrComponent19Ready(int32_t a, int32_t b, int32_t c) const;
    // False under the session start override or a refusing player record; else the blocker's
    // permission (none permits).
    virtual bool PassesSessionActionGate() const;
    virtual bool QueryComponent15(int32_t a, int32_t b) const;
    virtual bool QueryTypedController() const;
    virtual bool IsComponent15EngagedKind0(int32_t a, int32_t b, int32_t c) const;
    // Only for a character (or a character marked to evaluate others).
    virtual bool EvaluateCharacterInteraction(WorldEntity* entity, int32_t a, int32_t b);
    virtual bool CanEvaluateInteraction(const WorldEntity* /*entity*/, int32_t /*a*/, int32_t /*b*/) const {
        return false;
    }
    virtual int32_t EvaluateInteraction(WorldEntity* /*entity*/, int32_t /*a*/, int32_t /*b*/) { return 0; }
    virtual void CopyTuningTargetSettings(const TuningRecord* source);
    virtual void NotifyEventTrackerAfterBase(int32_t a, int32_t b, int32_t c);
    // The action object knows one of the two target keys, or a key of the current target's
    // component record.
    static bool HasActionForTargetKeys(const Character* character);
    // On: the effect parameter set (the effect entity spawned first when it has none); off:
    // a running parameter stopped.
    static void SetAttachedEffect(Character* character, bool on, uint64_t key, uint64_t value, float level);
    MotionChannel* motionChannel = nullptr;  // the engine's; not owned
    uint32_t motionChannelSetUps = 0;        // the engine's base set-ups taken
    uint32_t inventoryRequests = 0;          // the engine's base request operations taken
    uint32_t trackerNotices = 0;             // the engine's base notices taken

    // ---- the feature gate's group rule (character/class/character_request_support.cpp) ----
    // A character class may open the feature gate on its own terms; a plain character does not.
    virtual bool CanUseFeatureOverrideA() const { return false; }
    virtual bool CanUseFeatureOverrideB() const { return false; }
    // Whether the feature rule asks where the character stands; a plain character's does not.
    virtual bool UsesFeaturePosition() const { return false; }
    static bool HasFeaturePosition(const Character* character) { return character->UsesFeaturePosition(); }
    // The attention marks' stamps back to never.
    static void ResetMarkStamps(Character* character);
    // Empty debug outputs.
    static void DebugKeyValueStub2(const Character* character, const char* label, const char* value);
    static void DebugKeyValueStub3(const Character* character, const char* label, const char* value);
    // Where a mover stops short of its goal.
    struct MoveDefaults {
        float arrivalDistance = 0.5f;
    };
    static const MoveDefaults* GetMoveDefaults(const Character* character) {
        return &character->moveDefaults;
    }
    // Stops the character where it stands; the second form also turns it to the direction.
    static void HaltMotion(Character* character, float tolerance,
                           std::source_location loc = std::source_location::current());
    static void HaltAndFace(Character* character, const Vec4& direction, float tolerance,
                            std::source_location loc = std::source_location::current());

    ScriptWaitLink requestWait{};  // the script waiting on the current action request
    MoveDefaults moveDefaults;
    uint8_t movementFlags[2] = {};           // byte 1 bit 7: an animated move forced its speed class
    ScoringRecord* scoringRecord = nullptr;  // kept by whoever set it

    // ---- what the item action task asks of a character ----
    // Whether the held item can be used on the primary target now, and if not why: the first
    // rule of the chain that applies (4: ready; 14: nothing to use or no validator; others
    // name the rule). With `jumpOnReady` a character ready to act on its record skips to the
    // last rules.
    static int32_t GetItemUseStatus(const Character* character, bool jumpOnReady) {
        return character->ComputeItemUseStatus(jumpOnReady);
    }
    // The chain itself; classes whose status comes from elsewhere answer it their way.
    virtual int32_t ComputeItemUseStatus(bool jumpOnReady) const;
    // The status, with the validator told of a ready use (4); a ready use without a validator
    // is 14.
    static int32_t CommitItemUse(Character* character, bool jumpOnReady);

    // ---- what the link component tells its owner ----
    // The leave toward a point and the linked pose reached their clip's event; eventMissing
    // when the clip names none and its default time stood in. A plain character does nothing.
    virtual void OnLeaveEvent(bool /*eventMissing*/) {}
    virtual void OnPoseEvent(bool /*eventMissing*/) {}

    // ---- what the item-use task reads of a character ----
    // The task-flag byte: bit 3 forces item use, bit 4 forbids it.
    static constexpr uint8_t kForceUse = 0x08;
    static constexpr uint8_t kForbidUse = 0x10;
    // The second gate of item use, engagement and pausing; a plain character keeps none.
    virtual bool ActionGateB() const { return true; }
    // Whether the character carries something in the given carry state; a plain character
    // carries nothing.
    virtual bool IsCarryingState(int32_t /*state*/) const { return false; }
    // False without a held item; a plain character's item reaches its aim point.
    virtual bool IsAimPointInItemRange() const { return GetHeldItem() != nullptr; }
    // Whether the character wants to use its item at once, without the deciding rules.
    virtual bool WantsImmediateUse() const { return false; }
    // The key of the weapon definition (0: none) and the weapon record; a plain character
    // holds no weapon definition.
    using WeaponRecord = CharacterWeaponRecord;
    virtual uint64_t GetWeaponKey() const { return weaponKey; }
    virtual const WeaponRecord* GetWeaponRecord() const { return weaponKey != 0 ? &weaponRecord : nullptr; }
    // The weapon definition the data-record registry's second table holds under the weapon
    // key, or null; its fourth word is the key a link motion reset takes.
    using WeaponDefinition = CharacterWeaponDefinition;
    static const WeaponDefinition* LookupWeaponDefinition(const Character* character);
    // The link component's reset of the character's link motion to the key's; the character
    // keeps what it was told and how often.
    virtual void ResetLinkMotion(uint64_t key, bool flag) {
        linkMotionKey = key;
        linkMotionFlag = flag ? 1 : 0;
        ++linkMotionResets;
    }
    uint64_t linkMotionKey = 0;
    uint8_t linkMotionFlag = 0;
    uint32_t linkMotionResets = 0;
    // The engine's reaction at a point: the character keeps what it was asked last.
    static void PostPointReaction(Character* character, const Vec4& position, float value, GameTime duration);
    // The character-owned item timer: its due flag and the time until it is ready (seconds).
    struct ItemTimer {
        uint8_t due = 0;
        float readyTime = 0.0f;
        static float GetReadyTime(const ItemTimer* timer) { return timer->readyTime; }
    };
    uint8_t taskFlagByte = 0;
    uint64_t weaponKey = 0;
    WeaponRecord weaponRecord{};
    ItemTimer* itemTimer = nullptr;  // not owned
    // The three bytes the default module sets while it has the character use its item.
    uint8_t moduleUseBytes[3] = {};
    struct PointReaction {
        Vec4 position{};
        float value = 0.0f;
        GameTime duration = 0;
        uint32_t count = 0;
    } pointReaction{};

    // ---- aim, look-ahead and the aim cone (character/core/aim_and_item_use.cpp) ----
    // The aim value and its spring: the validator's value while one exists.
    static void SetAimValue(Character* character, float value);
    static void ResetAimValue(Character* character, float value);
    static float GetAimValue(const Character* character);
    // One critically damped step toward `target` over the clock's frame step; returns the new
    // offset from the target.
    static float StepAimValue(Character* character, float target);
    // The world position plus the rotated view direction.
    static Vec4* GetViewPoint(const Character* character, Vec4* out);
    static Vec4* GetAimTargetPoint(const Character* character, Vec4* out, int32_t a, int32_t b);
    static Vec4* GetSecondaryAimPoint(const Character* character, Vec4* out);
    // Where to aim at the entity: a named point of it (key 0: its body; the own-aim key on a
    // class that keeps its own aim point: that point), or, unnamed, where the character's
    // newest record places it, else its position; zero without an entity.
    static Vec4* GetEntityAimPoint(const Character* character, Vec4* out, const WorldEntity* entity,
                                   uint64_t key, bool named);
    // The slot-2 component sees the character in its state 5.
    static bool IsComponent2State5(const Character* character);
    // The approach test, only while the tier's switch asks it.
    static bool IsTargetApproachableIfEnabled(const Character* character);
    // The point flattened onto the ground plane lies within the aim limit around the forward
    // axis of the current target's frame (the character's without one).
    static bool IsPointWithinAimCone(const Character* character, const Vec4& point);
    static bool IsViewPointWithinAimCone(const Character* character);
    static bool IsPointWithinItemAimAngle(const Character* character, const Vec4& point, float maxDegrees);
    static bool IsAimPointWithinItemRange(const Character* character);
    // Arms look-ahead points 4 and 5 from the segment start toward the two aim points.
    static void InitLookAheadPoints(Character* character);
    static void ResetLookAheadPoints(Character* character);
    static bool ValidateLookAheadPoint(const Character* character, const ProbePoint* point);
    // Another character's snapshot stands on the look-ahead segment, before its end.
    static bool IsLookAheadBlocked(const Character* character);
    // The target points within maxDegrees of the direction, nearest angle first; the count
    // written (at most capacity).
    static int32_t CollectTargetPointsInCone(const Character* character, const Vec4& origin,
                                             const Vec4& direction, float maxDegrees, Vec4* out,
                                             int32_t capacity);
    // The aim weight, the aim blend and the settle stamp, once a frame.
    virtual void UpdateAimSettle();

    float aimWeight = 0.0f;       // from the knowledge-weight step; 0 without a target
    float aimVelocity = 0.0f;     // the aim-value spring's velocity
    float aimValue = 0.0f;        // the aim value without a validator
    float aimWeightState = 0.0f;  // what the knowledge-weight step steps
    float aimBlend = 0.0f;        // read by the action factor

    // ---- hit chance and target tests (character/core/hit_chance.cpp) ----
    static float ComputeHitChance(const Character* character, const WorldEntity* target,
                                  const ActionRecord* record, char* reasons, bool withDrift);
    static float ComputeHitChanceFactors(const Character* character, const WorldEntity* target,
                                         const ActionRecord* record, char* reasons, bool withDrift);
    static float ComputeActionFactor(const Character* character, const WorldEntity* target,
                                     const ActionRecord* record, char* reasons);
    // The target's guard holds against the held item (override hit mode 2: always).
    static bool IsTargetBlocked(const Character* character, const WorldEntity* target, char* reasons);
    // The fallback tracked actor comes at the character inside the action's approach cone.
    static bool IsTargetApproachable(const Character* character, bool useRecordInterval);
    // The virtual forms the action code reaches.
    virtual float GetHitChanceFor(const WorldEntity* target, const ActionRecord* record, char* reasons,
                                  bool withDrift) const {
        return ComputeHitChance(this, target, record, reasons, withDrift);
    }
    virtual float GetActionFactorFor(const WorldEntity* target, const ActionRecord* record,
                                     char* reasons) const {
        return ComputeActionFactor(this, target, record, reasons);
    }

    // ---- item actions (character/core/item_action.cpp) ----
    // Uses the held item on the target: decides hit and amount, aims, hands the request to the
    // item; true also when the team's history held the action back.
    virtual bool PerformActionOnTarget(WorldEntity* target, const uint64_t* option, bool aimAtBody);
    // Uses the held item straight ahead along its muzzle, with an optional random spread.
    virtual void PerformActionUntargeted(uint32_t units, bool spread, const uint64_t* option, bool flagged);

    int32_t forcedResultCount = 0;  // 1 forces a full hit; any other non-zero value a miss
    int32_t freeHitCount = 0;
    int32_t actionCount = 0;
    // Spreads the character's hits evenly over its actions for the chance it rolls at.
    ChancePattern hitPattern{};
    // Engine side of the history's limit: how many actions it held back.
    int32_t heldBackActions = 0;

    // ---- attention marks, local target point and throw object (character/core/attention_marks.cpp) ----
    static AttentionRecord* BuildAttentionRecord(const Character* character, AttentionRecord* out,
                                                 int32_t index);
    static void SetAttentionMark(Character* character, int32_t index, const Vec4& point, int32_t extra);
    static uint64_t ClearAttentionMark(Character* character, int32_t index, int32_t extra);
    static bool IsMarkARecent(const Character* character);
    static bool IsMarkBRecent(const Character* character);
    // ---- what modules 15, 17 to 19, 23, 51 and 58 read (character_module_reads.cpp) ----
    // In its exclusive state the character takes no short task of a module.
    static bool IsInExclusiveState(const Character* character) { return character->exclusiveState != 0; }
    // The record the character's selected entry names (its stored value record), or null
    // while no entry is selected.
    static const ValueBinding* GetSelectedEntryRecord(const Character* character) {
        return character->selectedEntry != 0 ? &character->storedValueRecord : nullptr;
    }
    // Where the character's attention rests: its primary record's position, else where it stands.
    static Vec4 GetPointOfInterest(const Character* character);
    static bool IsInIdleStance(const Character* character) { return character->IsIdleState(); }
    // The character stands at the interaction point it holds.
    static bool IsInPointStance(const Character* character);
    // Bit 0: something vetoes the character's engagement (the veto query).
    static uint32_t VetoFlags(const Character* character) { return character->IsVetoed() ? 1u : 0u; }
    // out := the mode code the character's mode query gives (its current one); returns out.
    static int32_t* GetModeCodeFor(const Character* character, int32_t* out, int32_t zero,
                                   const void* request);
    // Where the character faces when it has nothing else to face: the point ahead of it.
    static Vec4 GetFallbackPoint(const Character* character);
    // Stores the behaviour reference when any part differs from the stored one, clears bit 0 of
    // the record's flag byte and tells the character (message 0x26529d7496dedb8e).
    static void SetBehaviourReference(Character* character, EngineObject* object, uint64_t key,
                                      int32_t index);
    static bool GetIndexedMarkRecordForSubject(const Character* character, const KnowledgeEntryBase* record,
                                               AttentionRecord* out);
    static bool GetIndexedMarkRecordForPoint(const Character* character, const Vec4& point,
                                             AttentionRecord* out, int32_t extra);
    // A recent mark B, else a recent mark A, placed in the world; else the primary record's
    // position; else zero.
    static Vec4* GetMarkedWorldPoint(const Character* character, Vec4* out, uint64_t a, uint64_t b);
    static bool SetLocalTargetPoint(Character* character, const Vec4& worldPoint, bool flag);
    // The local target point in the world; refreshed from the primary record unless a fresh
    // point with a recent mark holds it.
    static Vec4* GetLocalTargetWorldPoint(Character* character, Vec4* out, const Vec4& fallback);
    static void SpawnLocalTargetObject(Character* character, uint64_t name, bool variant);
    static bool ArmThrow(Character* character, const Vec4* aimPoint);
    static bool ThrowLocalTargetObject(Character* character, const Vec4* aimPoint);
    static void DropLocalTargetObject(Character* character);
    static void StampThrow(Character* character) { character->throwStamp = NowOfCharacter(character); }
    static GameTime NowOfCharacter(const Character* character);

    static constexpr uint8_t kMarkASet = 0x40;  // attentionMarkFlags
    static constexpr uint8_t kMarkBSet = 0x80;
    static constexpr uint8_t kLocalTargetSet = 0x10;  // localTargetFlags
    static constexpr uint8_t kLocalTargetCallerFlag = 0x20;
    static constexpr uint8_t kAimPointPending = 0x40;
    static constexpr uint8_t kLocalTargetObjectVariant = 0x80;
    uintptr_t focusSubject = 0;
    Vec4 markFocusPoint{kNoPosition};  // kNoPosition: no point
    uint8_t attentionMarkFlags = 0;
    Vec4 markPointIndexed{};
    Vec4 explicitAimPoint{};
    uint8_t aimPointSet = 0;
    GameTime throwStamp = kNeverTime;
    float throwSpread = 0.0f;
    int32_t attentionCount = 0;  // the stored attention count and value of a special character
    float attentionValue = 0.0f;
    uint8_t objectFlag = 0;
    // True while the character's linked entity resolves; else, once the character is ready to
    // act, when its last action lies at least the action duration back.
    static bool IsActionTimedOut(const Character* character);
    static bool HasLinkedEntity(const Character* character) { return character->linkedEntity.IsLive(); }
    // Whether the character is ready to act with its item; a plain character always is.
    virtual bool IsReadyToAct() const { return true; }

    // The gate for item use; a plain character keeps none.
    virtual bool ActionGateA() const { return true; }
    // Whether an interaction waits to begin; route walkers then let the equip object hold.
    virtual bool HasPendingInteraction() const { return false; }
    // The record that blocks the character's actions, or null; a plain character keeps none.
    virtual const void* GetBlockingRecord() const { return nullptr; }
    // True while something vetoes equipping; a plain character keeps no veto.
    virtual bool TestEquipVeto() const { return false; }
    // Equip state 1 makes the first item of the inventory the current one, state 0 leaves the
    // character holding none; a change is stamped. Nothing changes without an inventory.
    static void EquipSuitableItem(Character* character, int32_t flag);
    // The id of the current item; 0 without one.
    static uint64_t* GetCurrentItemId(const Character* character, uint64_t* out);
    // The action object the item-action component reports now, or null.
    static void* GetItemActionObject(const Character* character);
    // The entity the character is attached to as an occupant while its handle still names it;
    // not marked touched.
    static WorldEntity* GetHostEntity(const Character* character);
    // Whether the character may act on its primary record now: never while it uses its
    // feature or before byte 3 bit 5 of its status flags allows it; then by its definition's
    // rules, the record's age and, for a character subject, CanActOnTarget.
    static bool CanActOnPrimaryRecord(const Character* character);
    // True when a live character other than this one stands on the look-ahead segment (point
    // 4, or 5 when 4 is rejected) within 1.0 of it, on this character's side of its end; at
    // most 32 entities are tested.
    static bool ComputeLookAheadPoint(const Character* character);
    // How much acting on the subject with the action record is worth; at or below 0 the item
    // action waits. A plain character finds every subject worth it.
    virtual float ScoreSubject(const WorldEntity* subject, const void* actionRecord, int32_t mode) const {
        return (void)subject, (void)actionRecord, (void)mode, 1.0f;
    }
    // A state that keeps the character from turning to aim; a plain character has none.
    virtual bool TestBlockingState() const { return false; }
    // The engine's item query: 0 while no item change is under way.
    virtual int32_t QueryItemState() const { return 0; }
    // The pressure rule's last step: the component table's action state object is ready (a
    // table without one does not hold pressure back).
    static bool NotifyPressure(const Character* character);
    // The integer amount of the current action against the entity: 0 without an action record.
    static int32_t ComputeActionAmount(const Character* character, const WorldEntity* entity, bool flag,
                                       bool ownFlag);
    // The point the camera tests for the character; no character keeps a parameter set with
    // its marked point, so it is the world position.
    static Vec4 GetMarkedPoint(const Character* character) { return character->transform.position; }
    // The marked point projects through view 0 inside the screen inset by the margin on each
    // side (a margin above 0.5 gives the band of 1 - margin).
    static bool IsMarkedPointOnScreen(const Character* character, float margin);
    static void SetActionRequest(Character* character, int32_t value) { character->actionRequest = value; }

    HandleRecord* handleRecord = nullptr;  // the trigger object, kept by whoever set it
    EntityHandle hostHandle;               // weak: the host entity of an occupant
    // The entity of the item the character carries to use on targets (its primary item): the
    // entity of its first carried item with an action, which that item owns; empty while it
    // carries none, stale once the item is gone.
    EntityHandle primaryItem;
    void* GetPrimaryItem() const override;
    // Chosen after the starting items: the first carried item with an action record; its
    // trigger follows the character's trigger, and its use is an action on the subject of the
    // primary knowledge record.
    static void MakePrimaryItem(Character* character);
    // Each frame after the tasks: the item is usable while it has cooled down, and it fires
    // while the character's trigger is held and the item is the action item.
    static void UpdatePrimaryItem(Character* character, GameTime now);
    static void ReleasePrimaryItem(Character* character);
    uint64_t currentItemId = 0;
    GameTime itemStamp = NeverStamp;      // when the current item last changed
    GameTime pointUseStamp = NeverStamp;  // when the character last worked at an interaction point
    // The ids the character keeps registered (a link it waits on among them), which the
    // behaviour modules file and look up (behaviour/character_control.h).
    static constexpr int32_t kRegisteredIdCapacity = 8;
    uint64_t registeredIds[kRegisteredIdCapacity] = {};
    int32_t registeredIdCount = 0;
    int32_t actionRequest = 0;
    GameTime lastActionStamp = NeverStamp;
    EventPost* registryEntry = nullptr;  // the joined coordinator's event post

    // Bit 4 of reactionFlags: a heavy reaction plays this frame (set by the component).
    static constexpr uint8_t kHeavyReactionThisFrame = 0x10;
    // Whether the character may act on its own: not while its active module's update runs.
    static bool MayActGate(const Character* character) {
        return (character->statusFlags[0] & kModuleUpdating) == 0;
    }
    // Once a frame while a full-body reaction runs; the character keeps nothing of it yet.
    static void OnHitReactionFrame(Character* character) { (void)character; }
    // What a reaction asks of the character: to hear of a reaction its hit flagged, and to let
    // go of what it holds; the character counts both for the code that acts on them.
    static void OnReactionFlags39(Character* character) { ++character->flaggedReactions; }
    static void ReleaseHeld(Character* character) { ++character->heldReleaseRequests; }
    // Starts the release of the character's linked entity toward the point (none: where it
    // is) in the mode: the point is kept with its valid flag and the release flag set. False,
    // changing nothing, without a linked entity.
    static bool StartLinkedRelease(Character* character, const Vec4* point, int32_t mode);
    Vec4 releasePoint{};
    uint8_t releasePointValid = 0;
    uint8_t releaseStarted = 0;
    int32_t releaseMode = 0;
    uint64_t reactionTag = 0;  // the tag of the reaction the character plays while carried
    // The push the movement keeps in the character's frame, and whether the character refuses
    // to be bumped into a paired reaction.
    Vec4 pushVector{};
    uint8_t refusesBumps = 0;
    uint32_t flaggedReactions = 0;
    uint32_t heldReleaseRequests = 0;
    // The effect component lives on the world entity, where the bone effects read it too.
    static EffectComponent* GetEffectComponent(const Character* character) {
        return static_cast<EffectComponent*>(character->effectComponent);
    }

    uint8_t reactionFlags = 0;

    // The behaviour's target: a point (its w a scatter radius) or an object.
    static void SetBehaviourTarget(Character* character, const Vec4& point, float followRate,
                                   float dwellTime);
    static void SetBehaviourTargetObject(Character* character, WorldEntity* object, float followRate);
    static void ClearBehaviourTargetObject(Character* character);
    // The held weapon item, or null.
    virtual void* GetWeaponItem() const { return GetHeldItem(); }

    ControllerOutput controllerOutputs[2];

    // ---- what the movement tasks ask of a character ----
    // The point facing and distance tests measure from, given the character's world transform:
    // where it stands, unless a class turns about another point.
    virtual const Vec4* GetFacingOrigin(const Transform* world) const { return &world->position; }
    // The navigation surface's location of a point; without a surface, the point itself.
    static LocationRef ResolveLocation(const Character* character, const Vec4& point);
    // Whether the local player stands inside the outline around the object, or within the
    // margin of it (`wide` widens the margin); false while the character's spawn part does not
    // ask for the test or no local player record exists.
    static bool IsWithinObjectOutline(const Character* character, const WorldEntity* object, bool wide,
                                      Transform* outPlayer);
    static void SetSlotPointer(Character* character, int32_t index, uint64_t value);
    static constexpr int32_t kSlotPointerCount = 3;
    static void ClearSlotPointer(Character* character, int32_t index) { SetSlotPointer(character, index, 0); }

    uint8_t locomotionHints = 0;  // 0x10, 0x20, 0x80: set by movement tasks
    uint32_t statusFlagWord = 0;
    uint64_t slotPointers[kSlotPointerCount] = {};

    // ---- the active request and the used object (character/core/character_requests.cpp) ----
    static constexpr uint64_t kRequestType = 0xcad54f18415b5fa1;
    // An order to use an interactive object: at once (delay 0) or stored for later.
    using UsedObjectOrder = CharacterUsedObjectOrder;
    // A live request is released before the new one is kept.
    static void StartRequest(Character* character, uint64_t value, int32_t kind);
    static PooledRecord* GetActiveRequest(const Character* character);
    // Releases the record while the handle resolves; the handle is cleared either way.
    static void ReleaseActiveRequest(Character* character);
    // An object that is not registered, or refuses the character, is warned of and changes
    // nothing; an order still held is warned of and replaced.
    static void SetUsedObject(Character* character, const UsedObjectOrder& order);
    // Whether the character may use the object now: kind 0 not with the full spawn parts,
    // kind 1 not its current target, kind 9 while its use is not restricted; otherwise the
    // use control (while restricted) and the object's own use test decide.
    static bool MayUseInteractive(const Character* character, const InteractiveEntity* object,
                                  const void* context);
    // The engine's start of a use: the object is used by the character with the order's two
    // use arguments, a blend time and the interaction point flag.
    static void BeginUse(Character* character, InteractiveEntity* object, uint8_t firstArgument,
                         uint8_t secondArgument, float time, int32_t pointFlag);
    // Begins using the nearest object of the kind that accepts the character; false when none.
    static bool UseNearbyObjectOfKind(Character* character, uint32_t kind, float time);
    // The engine's use control over the character; held unless the class takes it away.
    virtual bool HasUseControl() const { return true; }
    uint32_t usedObject = 0;  // the object id of the order held; 0: none
    uint32_t usedObjectDelay = 0;
    uint8_t usedObjectArgs[3] = {};
    uint32_t usesBegun = 0;

    // ---- the class's members in declaration order ----
    TaskController* taskController = nullptr;  // owned
    // Made at spawn from the current heap; owned.
    ActionRequestHolder* requestSlot = nullptr;
    ReactionGateHolder* reactionGate = nullptr;
    // Hit reactions: bit 5 allows the heavy reactions, bit 1 lifts the strength of the hits
    // this character deals to a floor.
    uint8_t hitFlags = 0;
    GameTime lastHitTime = kNeverTime;
    CharacterReactionState reactionState;
    ConditionComponent condition;
    uint16_t poseState = 0;          // the 16-bit state of the character's pose record
    int32_t tickRegistryIndex = -1;  // -1: not in the engine's entity tick registry
    Transform auxTransform;
    GameTime selectionStamp = kNeverTime;
    uint64_t selectionValue = 0;
    uint8_t forceCondition = 0;
    KeyedRecordSet overrideSet;
    KeyedRecordSet overrideSetB;
    uint64_t overrideId = 0;
    uint64_t overrideIdList[32] = {};
    int32_t overrideIdCount = 0;
    uint64_t excludedRecords[32] = {};
    int32_t excludedRecordCount = 0;
    uint64_t exclusiveRecord = 0;
    struct AreaHandle {
        int32_t id;
        int16_t slot;
    } areaHandle{-1, -1};
    // The area module 27 gave the character to move to, which the area assignment reads
    // ({-1, -1}: none).
    AreaHandle targetAreaHandle{-1, -1};
    EntityHandle destinationHandle;
    uint8_t hasAreaDestination = 0;
    float areaRadiusValue = 1.0f;
    // When the character last took a group role that holds it at a point; module 29's role
    // gate waits after it.
    GameTime roleStamp = kNeverTime;
    uint8_t spawnBytes[2] = {};
    struct SpawnValueBlock {
        uint64_t value;
        uint8_t flag;
        uint64_t words[3];  // the last is the action record's stamp
    } spawnValues{};
    GameTime stampB = kNeverTime;
    struct SpawnPositionBlock {
        uint64_t words[2];
        int32_t value;
    } spawnPosition{};
    CharacterMessageQueue messageQueue;
    int32_t updateWordA = 0;
    uint8_t updateByte = 0;
    int32_t updateWordB = 0;
    uint8_t statusFlags[kStatusByteCount] = {};
    VariantSelector variantSelector;
    // Built by its own unit in the constructor and ended in the destructor, so it lives in a
    // union that C++ leaves alone.
    union {
        SightUnitMember sightMember;
    };
    EntityHandle carrierHandle;
    NamedRef carrierRef{};
    // What a carrier's seating writes on the character: 1 each time it is seated or released,
    // and whether the engine simulates it on its own (cleared while it sits in a carrier).
    // A carrier keeps its own relation to the local player's team in playerRelation.
    int64_t supportState = 0;
    uint8_t freeSimulation = 1;
    uint8_t playerRelation = 0;
    // Told by a carrier whose life event came while the character could not act.
    virtual void NotifyCannotAct() { ++cannotActNotices; }
    uint32_t cannotActNotices = 0;
    // The ride refresh: the riding key of the attach record the character last rode with, and
    // the byte that asks for its attachment to be refreshed from it.
    uint64_t rideAttachmentValue = 0;
    uint8_t rideRefresh = 0;
    // The blend and layer a rider asks for when its carrier's state is a special one; null
    // while it offers none.
    struct SpecialRideBlend {
        float blend;
        uint8_t layer;
    };
    virtual const SpecialRideBlend* GetSpecialRideBlend() const {
        return specialRideBlendSet != 0 ? &specialRideBlend : nullptr;
    }
    SpecialRideBlend specialRideBlend{};
    uint8_t specialRideBlendSet = 0;
    // The item clips' two timed events; defaultTime: the clip named no time of its own.
    virtual void OnItemEventA(bool defaultTime) {
        ++itemEventsA;
        itemEventDefault[0] = defaultTime ? 1 : 0;
    }
    virtual void OnItemEventB(bool defaultTime) {
        ++itemEventsB;
        itemEventDefault[1] = defaultTime ? 1 : 0;
    }
    uint32_t itemEventsA = 0;
    uint32_t itemEventsB = 0;
    uint8_t itemEventDefault[2] = {};
    // The character's upper-body pose plays the key from now on; false, nothing played, for
    // key 0. While the character has a pose override of its own, item actions leave it.
    static bool ApplyPoseKey(Character* character, uint64_t key, int32_t flags);
    static constexpr float kPoseKeyBlend = 0.2f;
    bool HasPoseOverride() const { return poseOverride != 0; }
    uint8_t poseOverride = 0;
    CueSlot cueSlots[2];
    int32_t lookAtIndex = -1;
    EntityHandle lookAtHandle;
    EntityHandle handleA;
    PooledHandle activeRequest;
    int32_t coordinatorIndex = -1;
    uint64_t updateValue = 0;
    GameTime linkStamp = 0;
    GameTime stampC = kNeverTime;
    uint64_t smallRecords[4] = {};
    uint64_t worldId = 0;
    uint64_t worldTag = 0;  // the tag the world gave the character with its id
    EntityHandle notifyHandle;
    uint64_t equipModeValue = 0;
    int32_t equipModeRequest = 0;
    int32_t itemRequest = 0;                           // the item the active module waits for
    BehaviourModuleTable* behaviourModules = nullptr;  // owned
    void* selectionObject = nullptr;
    void* spawnObjectA = nullptr;
    Inventory* inventory = nullptr;                  // owned
    BehaviourStateRecord* behaviourState = nullptr;  // made at spawn, released with the character
    PointList* lookAheadPoints = nullptr;
    TargetSlots* targetSlots = nullptr;          // owned
    SituationRecord* situationRecord = nullptr;  // made at spawn from the current heap; owned
    OptionList* optionList = nullptr;            // the options it engages subjects by; not owned
    // What the option step chose last: its status code and the chosen option's id and index.
    int32_t optionStatus = 0;
    uint64_t chosenOptionId = 0;
    int32_t chosenOptionIndex = -1;
    AreaRecord* areaRecord = nullptr;
    ControllerSlots* controllerSlots = nullptr;  // owned; made and initialised at construction
    // Where the character's running animation node keeps the callbacks registered on it for
    // the frame; the engine finds it from the character's construction to its destruction.
    NodeCallbackHost nodeCallbackHost;
    static NodeCallbackHost* GetNodeCallbackHost(Character* character) {
        return &character->nodeCallbackHost;
    }
    void* spawnObjectB = nullptr;
    uint64_t moduleTarget = 0;
    int32_t moduleTargetIndex = 0;
    BehaviourModule* activeModule = nullptr;
    LookAheadValidator* lookAheadValidator = nullptr;
    TargetRequest targetRequest;
    void* requestObject = nullptr;
    uint64_t requestValue = 0;
    HitResponseSet* hitResponses = nullptr;
    GameTime markStampA = kNeverTime;
    GameTime markStampB = kNeverTime;
    GameTime markStampIndexed = kNeverTime;
    GameTime holdUntilA = kNeverTime;
    GameTime holdUntilB = kNeverTime;
    // A script asks the character to search its point of interest (module 17); in its
    // exclusive state it takes no short task (module 18); a waiting module holds it until
    // holdUntilStamp (module 19); when it last took a point, and when its positioning last
    // found no point and last reached its final point (module 15).
    uint8_t searchRequested = 0;
    uint8_t exclusiveState = 0;
    GameTime holdUntilStamp = kNeverTime;
    GameTime pointStamp = kNeverTime;
    GameTime positionFailedStamp = kNeverTime;
    GameTime positionDoneStamp = kNeverTime;
    // The name of the character's behaviour settings record (BehaviourSettingsRecord).
    NamedRef behaviourSettings{};
    uint64_t stampBlock[31] = {};
    uint64_t timerStamps[64] = {};
    int32_t timerWord = 0;
    const BodyRecord* bodyRecord = nullptr;
    // The body record the character's own spawn description gave it (its pairing fields).
    BodyRecord ownBodyRecord;
    // Riding: the two ride tuning names (main, alternative; 0 takes the ride's default), the
    // pose-reaction test of the ride pose, and the voice value variant names are built from.
    uint64_t rideTuningNames[2] = {};
    uint8_t poseReactions = 0;
    uint64_t voiceValue = 0;
    // Action nodes: whether one engaged the character, and the snap an instant start makes.
    static constexpr uint8_t kSnapEnabled = 0x10;  // snapFlags: instant starts snap
    static constexpr uint8_t kSnapActive = 0x01;
    uint8_t nodeEngaged = 0;
    uint8_t snapFlags = 0;
    uint8_t snapState = 0;
    int32_t snapWord = 0;
    uint64_t snapKey = 0;
    Vec4 snapVector{};
    // What a node's start and end hand the character: the object the start's placement links
    // to, a note of each start too short to blend, and the state level a level node applies.
    virtual void SetPlacementLink(const void* object) { placementLink = object; }
    virtual void OnInstantStart() { ++instantNodeStarts; }
    virtual void ApplyStateLevel(float level, int32_t weight, int32_t mode, uint8_t flag);
    const void* placementLink = nullptr;
    uint32_t instantNodeStarts = 0;
    float appliedStateLevel = 0.0f;
    uint32_t stateLevelApplications = 0;
    // The holder of the character's items: the table's equipment component, or null.
    static EquipmentComponent* GetItemHolder(const Character* character);
    // ---- item hand-over (item_hand_over.cpp) ----
    // Adds the item to the holder, from the local player when asked (a giver record goes with
    // it and is released when the add is refused); false without character, item or holder.
    static bool GiveItem(Character* character, ItemEntity* item, bool fromPlayer, int32_t extra);
    // The table's item handler takes the item and activates it by type (0, 2, 3 plain; 1
    // flagged; others the alternate activation); false without item or handler, or refused.
    static bool EquipItemAs(Character* character, ItemEntity* item, int32_t type, float x, bool value);
    // Fires the item's shot along direction (range 0 or less: the item's own; a shooter
    // shortens it) with its rise capped; the engine's shot record, null without an item.
    static ShotRecord* FireItemShot(const Vec4& start, const Vec4& direction, ItemEntity* item, uint64_t kind,
                                    float range, Character* shooter);
    // The preset key under which the character holds an item of the kind in hand; 0: none.
    virtual uint64_t* GetItemKindPresetKey(uint64_t* out, int32_t kind) const;
    // The item definition filed under the character's definition key, or null.
    static const ItemDefinitionRecord* LookupVirtual733Definition(const Character* character);
    uint64_t spawnWords[2] = {};
    NamedRef stanceRef{};
    EntityHandle attachedEntity;
    uint64_t spawnPointers[6] = {};
    int32_t spawnPointerWord = 0;
    GameTime movedStamp = 0;
    Vec4 lastUpdatePosition;
    GameTime actionStamp = 0;
    LimbIKSolver* limbIk = nullptr;  // owned
    Vec4 limbTarget;                 // where the character's limbs reach, for the limbs of limbTargetMask
    int32_t limbTargetMask = 0;
    uint8_t hitFeedbackFlag = 0;
    uint8_t endRequestAllowed = 1;
    int32_t indexedRecordIndex = -1;  // its placement record in the engine's table; -1 none
    // The table of task entries the character's owner keeps, whose entries may name the
    // character (not owned; null for none).
    TaskOwnerTable* ownerTable = nullptr;
    struct ItemState {
        uint8_t flags[4];
        Vec4 vectors[3];
        float value;
        const void* tables[2];
        int32_t code;
        int64_t id;
    } itemState{{}, {kDefaultVector, kDefaultVector, kDefaultVector}, -1.0f, {}, 417, -1};
    CharacterFrameRequest frameRequest;
    struct ReferencePointBlock {
        EntityHandle handles[2];
        Vec4 defaultPoint{kDefaultVector};
        Vec4 zeroPoint{};
        Vec4 points[2]{};
        Transform transform;
        uint8_t flags[4]{};
    } referencePoints;
    int32_t lastEndedModuleIndex = -1;
    // Group investigation: whether the character investigates now, when its investigation
    // last began and last ended, and how often it investigated within the repeat window.
    uint8_t investigating = 0;
    GameTime investigationStartStamp = kNeverTime;
    GameTime investigationStamp = kNeverTime;
    int32_t investigationRepeatCount = 0;
    int32_t activeModuleIndex = -1;
    int32_t pendingModuleIndex = -1;
    CharacterTypeRef typeRef{};
    EngagementRecord engagement{};
    EntityHandle linkedEntity;
    float bodyRadius = 0.35f;
    uint64_t facingKey = 0;
    uint8_t hasTargetBlock = 0;
    uint64_t targetBlockKey = 0;
    // The distinguished character's member object, not owned; null while it keeps none.
    PlayerMemberObject* memberObject = nullptr;
    CharacterBody body;
    CombatInputs combat;
    // What the link and use components read of the character: its state bits (the link probe
    // bit, g_linkProbeStateBit, among them) and the hand-target record its aim keeps.
    uint64_t stateBits = 0;
    HandTargetRecord handTargets;
    // The variant character linked to this one that this one last perceived and knows of.
    EntityHandle linkedRecord;
    EntityHandle handleB;
    EntityHandle localTargetHandle;
    EntityHandle handleC;
    Vec4 localTargetPoint{kDefaultVector};
    Vec4 markPointA{kDefaultVector};
    Vec4 markPointB{kDefaultVector};
    CharacterControlRecord control;
    CharacterControlRecord controlSaved;
    uint8_t controlFlags = 0;
    uint8_t moduleHoldFlag = 0;  // read by the busy test; cleared whenever a module is activated
    EntityHandle controlHandle;
    uint64_t controlWordA = 0;
    FlaggedWord flaggedWord{};
    int32_t controlWordB = 0;
    int32_t controlWordC = 0;
    uint64_t controlWordsD[2] = {};
    HandleAndTransform reference;
    JobCounter* pendingNavQuery = nullptr;
    PathObject path;
    // The character's keyed facts: its storage grows from the current heap on the first
    // insert and goes with the character.
    LockedKeyVector factTable;
    // The keyed values other characters and jobs read (GetKeyedStore); its own lock guards it.
    mutable KeyedStore keyedStore;
    GameTime factFrame = -1;  // the frame of the last refresh
    int64_t navigationWordA = -1;
    std::atomic<uint64_t> navigationWordB{0};
    uint64_t navigationWordC = 0;
    int32_t usedObjectIndex = -1;
    NavigationQuery navigationQuery;
    EntityHandle handlesD[3];
    int32_t selectedEntry = 0;
    InteractionRecord interaction;  // the point the character holds; empty when none
    InteractionCandidateList interactionCandidates[kInteractionListCount];
    uint64_t interactionRefreshRequested[2] = {};  // bit k: a refresh of kind k is pending
    GameTime interactionRequestStamps[kInteractionListCount] = {};
    GameTime interactionListStamps[kInteractionListCount] = {};  // 0 at construction: stale
    int32_t interactionListFrames[kInteractionListCount];
    int32_t interactionKindWords[kInteractionListCount];  // the cached set's handle; -1: none
    NavAgentRecord navAgent;
    PhysicsBody physicsBody;  // the surface polygon under the character, kept by the world step
    uint8_t pathFlags = 0;
    uint8_t subjectFlags = 0;
    uint8_t probeFlags = 0;                    // bit 5: the hostile-team mark
    OverrideSource* overrideSource = nullptr;  // not owned
    uint32_t reportedModuleIndex = kNoReportedModule;
    uint8_t offlineAtConstruction = 0;
    Transform savedTransform;
    uint8_t arrivalFlags = 0;
    uint64_t spawnOverrides[11] = {};
    uint64_t listOverrideKey = 0;
    uint64_t spawnOverrideWord = 0;
    uint64_t nameOverride = 0;
    uint64_t spawnOverrideWordB = 0;
    uint8_t variantCode = 0;
    uint64_t spawnOverrideTail[4] = {};
    struct LifecycleRecords {
        uint64_t a;
        uint64_t b;
        int32_t c;
        EntityHandle handles[2];  // up to two linked entities, appended by a message
        int32_t handleCount;
        uint16_t e;
    } lifecycleRecords{};

    // What the character tracker keeps on the character: its rank among the characters after
    // the same entity (255: after none, so from spawn on) and its distance to that entity.
    static constexpr uint8_t kNoTrackedEntityRank = 255;
    uint8_t trackedEntityRank = kNoTrackedEntityRank;
    float trackedDistance = FLT_MAX;
    // How the character pursues: the goal its pursuit job heads for, its move flags, its side
    // step (written by the tracker's side steps) and the navigation settings of its agent.
    static constexpr uint8_t kFixedBandZero = 0x02;  // moveFlags: the fixed band is 0
    static constexpr uint8_t kNoPathFollowing = ::kNoPathFollowing;
    static constexpr uint8_t kEndDirectionSector = 0x08;  // moveFlags: its end direction fixes its sector
    static constexpr uint8_t kSideStepActive = 0x40;      // steerFlags
    NavLocation pursuitGoal;
    uint8_t moveFlags = 0;
    uint8_t steerFlags = 0;
    Vec4 steerDirection{};
    NavAgentSettings navAgentSettings;
    // What the tracker's move steps read and write: the one-shot fresh-request bit, the
    // placement profile's key (0: none), the current move request, the goal and its
    // fallback, the point it holds and when it was set, when it last was kept from wandering,
    // and the stamp its lead test measures from.
    static constexpr uint8_t kFreshRequest = 0x01;  // requestFlags
    static constexpr uint8_t kBatchSteered = 0x20;  // steerFlags
    uint8_t requestFlags = 0;
    uint64_t placementKey = 0;
    MoveRequest moveRequest;
    NavLocation goalLocation;
    NavLocation fallbackGoalLocation;
    Vec4 holdPoint{};
    GameTime holdPointTime = kNeverTime;
    GameTime wanderBlockTime = kNeverTime;
    // Whether the last navigation query brought the character's position onto the surface.
    uint8_t navigationProjected = 0;
    const TaskValueBlock* taskValues = nullptr;  // not owned; null: none
    // How much the character closes in on what it tracks (above one half: it heads for the
    // entity's own place rather than where it was seen).
    float approachFactor = 0.0f;
    static float GetApproachFactor(const Character* character, const WorldEntity* /*tracked*/) {
        return character->approachFactor;
    }
    // A character takes part in the group of the entity it is after once its behaviour says
    // so (groupReady), and only while it can act.
    bool IsReadyForGroup() const override { return groupReady != 0 && !IsOutOfAction(); }
    uint8_t groupReady = 0;
    static void SetMoveRequest(Character* character, const MoveRequest& request) {
        character->moveRequest = request;
    }
    static bool HasNavigationProjection(const Character* character) {
        return character->navigationProjected != 0;
    }
    // Reachable for the character's agent: the result, with *flag saying the location lies on
    // the surface.
    static bool NavTestPointFlag(const Character* character, const NavLocation& location, bool* flag);
    // The path from the character's agent to the destination into *path; its flags say
    // whether one was produced. 0 when asked, 1 without an agent.
    static int32_t NavQueryPointPair(const Character* character, const PathRequest* request,
                                     const NavLocation& destination, PathObject* path);
    // False when one of the character's assigned areas does not hold the point, else true.
    static bool IsPointInAssignedAreas(const Character* character, const Vec4& point);
    // Inside the character's own area (when it has one) and its assigned area (when it has
    // one); true without an area record.
    static bool IsPointInAllowedAreas(const Character* character, const Vec4& point);
    // The record of the engine's placement table that indexedRecordIndex names, or null.
    static const PlacementRecord* GetIndexedRecord(const Character* character);
    int32_t* GetNavAgentId(int32_t* out) const override {
        *out = navAgent.index;
        return out;
    }
    // The location under the character's probe position.
    LocationRef* GetProbeLocation(LocationRef* out) const override;

    // The engine animation record's block of controller entries (owned), made by
    // SetUpContactAnimation.
    void** contactBlock = nullptr;

    // ---- the world and frame steps, the per-frame update and its per-frame operations ----
    // The engine's entity tick for a character: the update through its most derived override,
    // then the six frame steps, once per frame on the tick's thread.
    void FrameUpdate() override;
    // The per-frame update. Steps up to the controller hold and the keyed value run every
    // frame; the rest only while the engine's update level is not the minimal one.
    virtual void Update();
    // The part of the update that runs only above the minimal update level.
    void FullUpdate(GameTime now);
    virtual void PoseStep();
    virtual void PostWorldStep();
    virtual void PhysicsStep();
    virtual void UpdateWorldGroup();
    virtual void TargetSlotsStep(uint8_t flag, int32_t b, int32_t c);
    virtual void SnapshotStep(int32_t a, int32_t b, int32_t c);
    static void ClearModuleLatch(Character* character) { character->moduleLatch = 0; }
    static void ArmHoldSteps(Character* character) { character->holdSteps = 2; }

    // Pieces of the update that are operations of their own.
    static void UpdatePlayerLookupLatch(Character* character);
    // Asks the engine's point query about a point ahead of the character; the answer comes a
    // frame later into pointQueryResult, by handle and member offset.
    static void PostPointQuery(Character* character);
    static void UpdateLinkedClassFlag(Character* character);
    static void ExpireTimedMode(Character* character);
    // While attachedHelperActive: keeps a helper spawned from the attach template and hands it
    // the scalar source's value.
    static void UpdateAttachedHelper(Character* character);
    // Builds a record about the target and hands it to the character's knowledge, which keeps
    // its own copy; false without knowledge. Without an extra record, a shared default is used.
    static bool SubmitTargetRecord(Character* character, const EntityHandle& target, int32_t kind,
                                   const TargetRecordOptions* options = nullptr,
                                   const TargetExtraRecord* extra = nullptr,
                                   std::source_location loc = std::source_location::current());
    // The character core's steps the update runs after OnUpdateStep.
    static void UpdateFocusReference(Character* character);
    // Asks the slot-20 component for a move at the point along the direction when the
    // definition has subject reactions, no reaction is under way, nothing vetoes and its
    // interval passed since the component's last move; true when the component started one.
    static bool ReactToSubject(Character* character, const Vec4& point, const Vec4& direction);
    // The same for a threat coming at the character, with the definition's threat switch and
    // interval, and no reaction counter.
    static bool ReactToThreat(Character* character, const Vec4& point, const Vec4& direction);
    // Tells the subject of every known entry that passes the broadcast test that this
    // character knows it (message 0x99be141b61596a91); both names reach one routine.
    static void BroadcastToKnownEntities(Character* character);
    static void BroadcastToKnowledgeSubjects(Character* character) { BroadcastToKnownEntities(character); }
    // The point the world gives the character to be seen at, kept with the time it was found.
    static void UpdateSightPoint(Character* character);
    // Places the character at the live placement target, offset by the control record's
    // point in the target's frame, or at the given point; false without a live target.
    static bool ApplyPlacement(Character* character, const Vec4* point = nullptr);
    static void UpdateReferenceStamp(Character* character);
    static void UpdateReferenceTransform(Character* character);
    static void UpdateHook(Character* character) { (void)character; }
    // The agent's ring of the last positions the character stood at: a step of kTrailStep or
    // more across the ground adds one, a jump beyond kTrailResetDistance starts it again.
    static void UpdatePositionTrail(Character* character);
    static void ResetTrail(Character* character);
    // Bits 1, 2 and 3 of busyFlags2: option A, option B and the carried option that an
    // attached object forces.
    static void RefreshOptionFlags(Character* character);
    // The slot-2 component's toggle follows bit 0 of status byte 4; with bits 0 and 1 both set
    // it is off for a character with spawn flag 1, else a random bit.
    static void UpdateComponent2Toggle(Character* character);
    // The definition record's category key, else the type record's, else one of two keys by
    // the team rule.
    static uint64_t* GetCategoryKey(const Character* character, uint64_t* out);
    // baseRecord := where the character stands, turned toward its current target, else along
    // its view direction (its own rotation when neither gives a direction).
    static void UpdateBaseRecord(Character* character);
    // Runs UpdateBaseRecord, then facingPose := baseRecord's position with only the yaw of its
    // rotation (the forward axis flattened onto the ground, or whole when it points straight
    // up or down).
    static void UpdateFacingPose(Character* character);

    // ---- blend state, play rate and speed ----
    // The character's blend state this frame: frozen, the adjusted default without a blend
    // stack, else the stack's walk with the held item's and the override's item weight.
    static BlendValue* ComputeBlendState(BlendValue* out, Character* character);
    // Folds the layers from the top one down, each layer's entries from its last down.
    static BlendValue* ApplyBlendStack(BlendVisitor* visitor, BlendValue* out, const BlendStack& stack,
                                       const BlendValue& start);
    static BlendValue* ApplyBlendLayer(BlendVisitor* visitor, BlendValue* out, const BlendStackLayer& layer,
                                       const BlendValue& start);
    // The character visitor's entry operation: the entry's weight as the item weight, then the
    // registry's handler of the entry; always true.
    static bool WeighBlendEntry(BlendVisitor* visitor, const BlendStackEntry& entry, BlendValue* value,
                                Character* character);
    static BlendValue GetBlendOverride();
    // The pose record (the animation's playback record) with its weight whole, or null.
    static AnimPlayback* SetPoseWeightOne(Character* character);
    // The four speed factors times the engine's rate (and the tier's for a tiered type) into
    // the pose record and the rate target.
    static void UpdatePlayRate(Character* character);
    // Lowers the pose scalar by the share of the crowd that holds the crowd role.
    static void UpdateCrowdPoseScalar(Character* character);
    static int32_t crowdPoseCount;  // the crowd size the scalar is shared over (3 at start-up)
    // base speed x speed scale x the module's factor x min(cap of the type, area factor);
    // types above 2 have cap 0.
    static float GetMoveSpeed(Character* character, uint32_t type, const void* unused, float value);
    static float GetSpeedCap(const Character* character, uint32_t type);
    static void SetSpeedScale(Character* character, float scale) { character->speedScale = scale; }
    // The speed value of the shared settings record.
    virtual float GetSharedSpeedValue() const;
    // Whether the engine's focus source, active, is set for this character (and it may be one).
    virtual bool IsEngineFocusCharacter() const;
    // Dresses the character in the look its company calls for: the variant table that `other`
    // (null for none) picks, through the animation component's look record.
    static void ApplyLookVariant(Character* character, WorldEntity* other);
    // The same, with the company the character keeps now: the distinguished character when it
    // focuses on this one, else the other side of a shared carried item, else the tracked actor.
    static void ApplyOwnLookVariant(Character* character);
    // Characters of the look's variant class wear its own table; none by default.
    virtual bool IsOfLookVariantClass() const { return false; }
    // How far the character reaches when offset: the default reach in each value while its
    // reaction component plays a mode, else the probe radius widened by the reach margin.
    struct ReachPair {
        float first;
        float second;
    };
    virtual ReachPair GetOffsetReach() const;
    // The knowledge update an event hands on: to the character's knowledge, then to its event
    // relay, each when the character has one.
    static void ForwardKnowledgeUpdate(Character* character, const EntityHandle& handle, uint64_t value,
                                       uint64_t other);
    // The character's event relay, or null while it has none.
    virtual EventRelay* GetEventRelay() const { return nullptr; }
    // The two timed actions of the table's timed component, each when the definition allows it,
    // the component is free and its delay has passed since the component's last such action;
    // the second waits while the counter word is 1 or more.
    static void FireTimedActionA(Character* character, uint64_t a, uint64_t b);
    static void FireTimedActionB(Character* character, uint64_t a, uint64_t b);
    int32_t counterWord = 0;
    Transform facingPose{};
    // The point kept at the keep-clear radius from the nearest local player, moved at most the
    // frame's share of the keep-clear rate (all at once for a negative rate).
    static Vec4* KeepClearOfPlayers(Character* character, Vec4* out, const Vec4& point, const void* unused);
    // How present the character is in the local player's view, 0 (absent) and up.
    static float EvaluateScreenPresence(const Character* character);
    BlendValue blendState = kDefaultBlendValue;  // computed each frame by the update
    float speedScale = 1.0f;
    // The smoothed heading from the trail to the character, on the ground (zero without one).
    static Vec4* GetTrailDirection(const Character* character, Vec4* out);
    // Moves the active module's value (the character's own without one) towards the target by
    // a damped step over the frame's time step; returns the new value.
    static float SmoothModuleValue(Character* character, float target);
    // What the reference stamp waits for; a character class that keeps a reference says.
    virtual bool PassesReferenceTest() const { return false; }
    // Keeps the character a member, once, of the volumes holding its probe position and its
    // interaction point: every change of either side leaves and enters as the union changes.
    static void UpdateAreaMembership(Character* character);

    // The per-frame operations the frame steps and the update call.
    static bool RefreshBlockedFlag(Character* character);
    static void UpdateTargetNavFlag(Character* character);
    static void UpdatePrimaryRecordNavFlag(Character* character);
    static void EmitPulseSignal(Character* character);
    static void EmitPointSignal(Character* character);
    static void EmitRandomPointSignal(Character* character);
    static void SmoothExternalValue(Character* character);
    static void UpdateRequestTarget(Character* character);
    static void UpdateTrackedStillStamp(Character* character);
    // ---- engagement decisions (character/core/engagement_decisions.cpp) ----
    // False within 150 units of a volume contact and under the engagement override; the
    // reaction override answers before any timing test.
    static bool ShouldEngageTrackedTarget(const Character* character);
    static bool ShouldHoldEngagement(const Character* character);
    // The character's fallback tracked entity is hostile to `entity`, and `entity` stands behind
    // the character's facing.
    static bool IsBehindEntity(const WorldEntity* entity, const Character* character);
    // Among the candidates other than the preferred one, scored at least as high, the one of
    // smallest reach within the limit (a negative reach: no confirmed record); on equal reach
    // the later one. False when none is chosen.
    static bool ChooseCandidate(const Character* character, int32_t preferred, const float* reaches,
                                const float* scores, uint32_t count, uint32_t* outIndex);
    // The classes the gates test, and the carrier test; the base belongs to none of them.
    virtual bool IsOfWatchedClass() const { return false; }
    virtual bool IsOfShieldedClass() const { return false; }
    virtual bool IsOfFacingClass() const { return false; }
    // The tracked entity is a carrier, known as hostile, whose driver's team is allied with the
    // character's, and it faces the way the tracker says the character is approached.
    virtual bool IsFacedByHostileCarrier(bool wide) const;
    // The tracked entity's actor is ready in both tests of its slot-12 component; or it acted
    // lately and the character's kind-2 item is not below the carrier's; or its held item is a
    // threat in its secondary user's hands.
    static bool IsTrackedTargetThreatening(const Character* character);
    // When the movement component last changed what it does; never without one.
    virtual GameTime GetMovementChangeStamp() const { return kNeverTime; }
    // The held item's reactions, run by the update: A to the distinguished character closing in
    // with a ready item, B to the tracked entity starting a use of its own item. Each tells the
    // carried item and asks the slot-3 component for a reaction when every condition holds.
    static void TryItemReactionA(Character* character);
    static void TryItemReactionB(Character* character);
    GameTime reactionStampA = kNeverTime;
    // Whether the character must heed the entity now; false for null, for the user of the
    // character's own shared item and while the character rides.
    virtual bool IsEntityOfConcern(const WorldEntity* entity) const;
    // The first tracker volume that the tracker's answer shape, then the character's own
    // sphere, touches: its sphere and now.
    static void UpdateVolumeContact(Character* character);
    // Stamps the uses of the carried item and the character's item states.
    static void StampItemEvents(Character* character);
    GameTime volumeContactStamp = kNeverTime;
    Vec4 volumeContact{};
    GameTime lastOwnUseStamp = kNeverTime;
    GameTime lastFlagAStamp = kNeverTime;
    GameTime lastFlagBStamp = kNeverTime;
    EntityHandle lastItemHolder{};

    // ---- ground probes (character/core/ground_probes.cpp) ----
    // Arms probe 0 (and the triangle probes 1 to 3 when the class uses them) from where the
    // feet will be after the frame step; the skip conditions clear the contact instead.
    static void ArmGroundProbes(Character* character);
    // Reads the probes the engine cast since they were armed into the ground contact, normal,
    // hit flags and material; nothing while probe 0 has no result.
    static void ReadGroundProbes(Character* character);
    static bool CanArmGroundProbes(const Character* character);
    // The engine's placement of the character, then fresh probes: an interrupting placement
    // also stops the task, marks the placement and sends the default module back to default.
    static void PlaceAndResetProbes(Character* character, const Vec4& position, const Quat& rotation,
                                    bool interrupt, int32_t mode);
    static void BasePlace(Character* character, const Vec4& position, const Quat& rotation, bool interrupt,
                          int32_t mode);
    static void ClearGroundContact(Character* character);
    virtual uint64_t GetProbeCollisionMask() const;
    Vec4 groundContactPoint{};
    Vec4 groundNormal{0.0f, 1.0f, 0.0f, 0.0f};
    uint64_t groundHitFlags = 0;  // 0: no contact; 1: the contact was refused
    uint64_t groundMaterialId = 0;
    uint8_t placementFlags = 0;

    // ---- nearby-character lists (character/core/nearby_lists.cpp) ----
    // The team mates in order of nearness, refreshed on the first call of a frame: allies by
    // route distance (straight distance times a factor without a route), supporters, those
    // that accept the role, by a cost of distance and position. Writes at most max characters;
    // a character without its cache gets 0.
    virtual uint32_t GetNearbyAllies(int32_t max, Character** out);
    virtual uint32_t GetNearbySupporters(int32_t max, Character** out);
    // Makes both caches with room for `capacity` handles each (the refresh's candidate limit);
    // a cache that cannot be made stays null. Earlier caches are released.
    static void CreateNearbyLists(Character* character, uint32_t capacity);
    static void ReleaseNearbyLists(Character* character);
    NearbyCache* nearbyListA = nullptr;  // owned
    NearbyCache* nearbyListB = nullptr;  // owned
    uint32_t nearbyCapacity = 0;

    // ---- the per-frame ticker (character/core/character_ticker.cpp) ----
    // Run first in every frame update: the ground read, hit cooldown, projection latch, event
    // tracker, nearby scan and the use item's partner stamps.
    CharacterTicker ticker{this};
    GameTime stepTargetStamp = kNeverTime;  // when the character last had a secondary item
    EntityHandle stepTarget;
    EntityHandle itemPartnerHandle;  // the primary user of the item it shares as secondary user
    GameTime itemUseStamp = kNeverTime;
    // The hook both step listeners run right after their base step.
    static void PreTickStep(Character* character) { character->OnPreTick(); }
    virtual void OnPreTick() {}
    // Stamps where and when the character last looked at the objects around it.
    static void NotifyNearbyObjects(Character* character);
    // Starts using the nearest interaction point around the character (its owner must accept
    // the character), or without one the nearest usable object of kind 0; false when neither.
    static bool UseNearestInteractionPoint(Character* character, float time, int32_t pointFlag);
    GameTime nearbyScanStamp = kNeverTime;
    Vec4 nearbyScanPosition{};

    // ---- knowledge weight (character/core/knowledge_weight.cpp) ----
    // Steps *weight toward 1 while the record about its subject is current and toward 0 when
    // not, at a rate the action's curves give by distance; returns the new weight, or what the
    // tests before the step answer (then the weight is left as it was).
    static float StepKnowledgeWeight(float* weight, Character* character, const KnowledgeEntryBase* record);
    // Whether the item is held by the character and engaged: shared, used past its threshold,
    // of the always-engaged category or marked always engaged.
    static bool IsHeldItemEngagedFor(const HeldItem* item, const Character* character);
    float knowledgeWeight = 0.0f;
    float knowledgeWeightAnswer = 0.0f;  // what the frame's step answered

    // ---- shared attention (character/core/shared_attention.cpp) ----
    // Shares through every live activity of the coordinator's unblocked members (each member's
    // own request handler, at most 32 activities); true when an event was raised for one.
    static bool ShareAttention(Character* character, bool announce);
    // Copies the sharer's id and place into every other member; the leader also posts the
    // record and raises one event, for the first member whose event goes out. False unless the
    // request is live, holds the sharer and lets the sharer's role share.
    static bool ShareWithActivity(SharedRequestHandle request, Character* sharer, bool announce);
    // Posts the record a share left unposted, unless the primary record is suspected or
    // confirmed; either way the share counts as posted.
    static void PostSharedAttention(Character* character);
    static bool CanRaiseTeamEvents(const Character* character);
    static bool IsNotQuiet(const Character* character);
    static void ClearQuiet(Character* character);
    static bool IsUnblockedAndFree(const Character* character, uint8_t allowBusy);
    static bool HasFlaggedSharedRequest(const Character* character);
    static bool IsSharedRequestKey(const Character* character, uint64_t key);
    // Calls the nearest player's team mate when the primary record's subject was last known
    // long ago by the whole group: at most once per 3000 units, never for team 6 or a
    // character whose world entity flag bit 1 is set.
    static void CheckLostTargetCall(Character* character);
    // The developer's gauge beside the character on the screen overlay: an ellipse, two needles
    // and three boxes above it. Drawn after each lost-target check while DebugGaugeEnabled is
    // set and the character's action block waits on a lost target.
    static void DrawDebugGauge(const Character* character);
    // Hands the message to the linked entity, the attached entity and the item controller,
    // in that order, each while it is live.
    static void BroadcastToLinked(Character* character, NamedMessage* message);
    // The guarded flag read under the character's own lock; false when the entity's flag
    // word turns it off.
    static bool QueryGuardedFlag(Character* character);
    GameTime lastCallStamp = kNeverTime;  // the last lost-target call
    uint8_t sharedPosted = 0;             // the record for sharedSourceId is in the knowledge already
    uint8_t sharedSecondHand = 0;         // the sharer had a shared source of its own

    // ---- the end state (character/core/character_end_state.cpp) ----
    // What the engine answers about a character that stopped acting; the bodies here are the
    // base's: no timed end, a body that has settled, nothing held.
    virtual void PrepareEnd(int32_t mode) { (void)mode; }
    virtual bool IsReactionActive() const { return false; }
    bool HasTimedEnd() const override { return false; }
    virtual bool CanRetire() const { return false; }
    virtual void Retire() {}
    virtual bool IsBodySettled() const { return true; }
    // How long the end has lasted; the base's out-parameter form stays reachable beside it.
    using CharacterBase::GetEndAge;
    virtual GameTime GetEndAge() const { return 0; }
    virtual double GetEndDelay() const { return 0.0; }  // seconds before a timed end acts
    virtual void BeginStateChange(bool on, float value, float time, bool flag) {
        (void)on, (void)value, (void)time, (void)flag;
    }
    virtual bool IsSlot5Holding() const { return false; }
    virtual bool IsEndHeld() const { return false; }
    virtual void ApplyNamedVariant(uint64_t name, int32_t mode) { (void)name, (void)mode; }
    virtual void EnableBody(bool on) { (void)on; }
    virtual void ResetMotion(float time, float value, bool flag) { (void)time, (void)value, (void)flag; }
    virtual void OnSlotRegistryChanged() {}
    float endLevel = 0.0f;  // the end request goes out only while below 1
    uint8_t endedFlag = 0;
    // The body a stopped character comes to rest on, as the engine answers: still settling,
    // the resting ground refined from the rest point and normal (the ground value returned),
    // pinned by the reaction, and the state byte of its body object (-1: no body object).
    virtual bool IsBodySettling() const { return false; }
    virtual uint64_t ComputeRestingGround(Vec4* point, Vec4* normal) const {
        (void)point, (void)normal;
        return 0;
    }
    virtual bool IsReactionPinned() const { return false; }
    virtual int32_t GetBodyObjectState() const { return -1; }
    // The effects the end came with; a strong first one makes a strong end.
    static constexpr int32_t kEndEffectCapacity = 4;
    int32_t endEffectCount = 0;
    float endEffectStrength[kEndEffectCapacity] = {};

    // ---- the attention paths (character/core/attention_paths.cpp) ----
    // Follows up to two attention points along straight paths, reaching or abandoning each.
    static void UpdateAttentionPaths(Character* character);
    uint32_t cueCounter = 0;  // attention points handed out to the cue slots

    // ---- the aim ray and the item's users (character/core/aim_and_item_use.cpp) ----
    // Offline the base's aim ray; in a networked session from the own aim point to the view point.
    static Segment* GetAimRayOverride(const Character* character, Segment* out);
    // Whether an ally of the character uses the entity's held item, or holds the entity's
    // item as the world's characters see it.
    static bool IsUsedByAlly(const Character* character, const WorldEntity* entity);

    // ---- the navigation agent record (character/core/navigation_agent_record.cpp) ----
    // Hands the agent's parameters to the navigation service once a frame; nothing without
    // an agent. A slot stamp newer than the one seen last releases the world entry.
    static void UpdateNavAgent(Character* character);
    // The mode hash of the agent's mode (0 for none); the second output is always 0.
    static uint64_t* GetNavModeHash(const Character* character, uint64_t* outHash, uint64_t* outSecond);
    static uint32_t ComputeGroupNavFlags(const struct CharacterGroup* group, const Character* character);
    // Starts a path job toward the primary record's location (start false only gates); a
    // pending job is taken first, so no path object is left behind.
    static void RequestPathToPrimaryTarget(Character* character, bool start);
    // The surface point nearest `point` (true, *outObject its node); unanswered, the point as
    // given (false, *outObject null). Mode 1 then keeps the result inside the navigation query's
    // area. The Local form gives the result in the character's frame.
    static bool PlacePointNear(const Character* character, Vec4* out, const void** outObject,
                               const Vec4& point, float margin, int32_t mode, int32_t ignored);
    static bool PlacePointNearWorld(const Character* character, Vec4* out, const Vec4& point, float margin,
                                    int32_t mode, int32_t ignored);
    static bool PlacePointNearLocal(const Character* character, Vec4* out, const Vec4& point, float margin,
                                    int32_t mode, int32_t ignored);
    // What the character adds to a path query the engine builds for its agent: its mode hash
    // (and the cleared word after it).
    static void FillNavRequestMode(const Character* character, PathQuery* request);
    // Both widths of `out` 3.5 for the mode-9 and the loose mode's hash, or when the flags
    // force it; other requests are left alone.
    static void WidenNavRequest(uint32_t flags, const PathQuery* request, PathQuery* out);
    // One developer line: the first text when the mode has a hash, else the second.
    static void DrawNavModeDebugLine(const Character* character, const char* text);
    int64_t agentStamp = 0;
    PathObject* pendingPath = nullptr;  // owned while a path job fills it (tag 19)
    float pathProgress = 0.0f;
    float pathLength = 0.0f;
    float pathRemaining = 0.0f;
    static void BlockedStepA(Character* character) { character->OnBlockedStepA(); }
    static void BlockedStepB(Character* character) { character->OnBlockedStepB(); }
    static void RefreshStampFlags(Character* character);
    static void UpdateIdleStamp(Character* character);
    static void SyncPresentationState(Character* character);
    // The screen-size test the update stamps by; false until the view tests exist.
    // Whether the character is small on the screen: its projected size stays below a size that
    // grows with its depth (strict: the stricter band) and with the camera's zoom.
    static bool PassesScreenSizeTest(const Character* character, int32_t strict);
    // The character's external level in [0, 1]; 0 while nothing perceives it.
    static float GetExternalLevel(const Character* character) { return character->externalLevel; }

    // What the frame steps and the update ask of a character; neutral answers here.
    virtual SelectedRecord* GetSelectedRecord() const { return nullptr; }
    // h81c: how present the selected record keeps its character (a presence level); 0 for a
    // class that keeps no level of its record.
    virtual float GetSelectedRecordLevel() const { return 0.0f; }
    virtual bool ActionGate() const { return false; }
    virtual bool IsSelectable() const { return false; }
    virtual Vec4* GetVelocity(Vec4* out) const { return GetMotionVector(out); }
    // The character's motion per second in its own frame: what its locomotion's last step
    // carried it by, turned out of its world rotation; zero while it stands.
    Vec4* GetMotionVector(Vec4* out) const override;
    // Whether the character emits signals at all; it may scale the strength.
    virtual bool GetSignalScale(float* scale, int32_t mode) const {
        (void)scale, (void)mode;
        return true;
    }
    // The request driver's target block: the point the driver heads for and its flag, the key
    // an attachment by key looks its object up by, and whether it refuses attachments now.
    struct RequestDriver {
        Vec4 targetPoint;
        uint8_t targetFlag;
        uint64_t key = 0;
        uint8_t refusesAttachment = 0;
    };
    virtual RequestDriver* GetRequestDriver() const { return nullptr; }
    virtual bool UsesPrimaryWorldGroup() const { return false; }
    virtual void SetWorldGroup(uint32_t group, int32_t zero) {
        (void)zero;
        updateGroup = group;
    }
    virtual bool ControlGate() const { return false; }
    virtual Vec4* GetMotionPosition(Vec4* out) const { return GetMotionVector(out); }
    // Each frame while a developer has the character selected: its developer drawing.
    virtual void OnDebugSelected();
    virtual const char* GetParameterNameStem() const { return ""; }
    virtual bool IsStampConditionMet() const { return false; }
    virtual void OnTimedModeChanged(float value) { (void)value; }
    virtual void OnUpdateStep() {}
    virtual bool WantsDefaultRequest() const { return false; }
    // The item record the character's type names, or null.
    virtual const ItemRecord* GetItemRecord() const;
    // What takes the value the engine binds to the character's script id.
    virtual KeyedValueSink* GetKeyedValueSink() { return &keyedValueSink; }
    virtual bool TestPlayerRelationA(const WorldEntity* player) const {
        (void)player;
        return false;
    }
    virtual bool TestPlayerRelationB(const WorldEntity* player) const {
        (void)player;
        return false;
    }
    virtual int32_t GetControlMode() const { return 0; }

    // Bits of the update's flag bytes.
    static constexpr uint8_t kRequestTargetFlag = 0x01;     // awarenessFlags
    static constexpr uint8_t kPlayerLookupLatch = 0x02;     // awarenessFlags
    static constexpr uint8_t kAccumulatorLatched = 0x01;    // latchFlags
    static constexpr uint8_t kTimedControlHold = 0x02;      // holdFlags
    static constexpr uint8_t kModuleHold = 0x04;            // holdFlags
    static constexpr uint8_t kPlacementPending = 0x40;      // updateFlagsA
    static constexpr uint8_t kTimedMode = 0x04;             // modeFlags
    static constexpr uint8_t kTimedModeMark = 0x10;         // markFlags
    static constexpr uint8_t kAttachedHelperActive = 0x04;  // helperFlags
    static constexpr uint8_t kPointQueryEnabled = 0x10;     // queryFlags
    static constexpr uint8_t kNavProbeOk = 0x80;            // updateFlagsB
    static constexpr uint8_t kPrimaryRecordOnNav = 0x01;    // updateFlagsC
    static constexpr uint8_t kThirdWorldGroup = 0x02;       // stepFlags
    static constexpr uint8_t kFrameStepRan = 0x01;          // frameFlags (the entity state flags)
    static constexpr uint8_t kReducedFlag = 0x40;           // flags: bit 6 of a reduced character
    static constexpr int32_t kSlotStampCount = 64;

    // The timed control hold: its start and its duration (not positive: no limit).
    struct TimedHoldRecord {
        GameTime start = 0;
        int64_t duration = 0;
    };

    uint32_t updateCount = 0;  // updates run, for the once-per-frame checks of the frame
    // The frame steps.
    uint8_t blockedOrSelected = 0;
    uint8_t moduleLatch = 0;
    int32_t stepCountdown = 0;
    int32_t holdSteps = 0;
    uint8_t overrideTargetSet = 0;
    Vec4 overrideTarget{};
    static constexpr size_t kDebugTextSize = 256;
    char* debugText = nullptr;  // owned, made only while debug allocations are on
    EntityHandle effectEntity;
    GameTime idleStamp = kNeverTime;
    GameTime activityStamp = kNeverTime;
    EntityHandle referencedHandle;
    GameTime unselectedStamp = kNeverTime;
    uint8_t stepFlags = 0;
    uint8_t stampFlags = 0;
    uint8_t idleByte = 0;
    GameTime idleSinceStamp = kNeverTime;  // when the idle byte was last set
    uint8_t linkedClassFlag = 0;           // the class-flag record's word: the link names the class
    uint8_t presentationLevel = 0;         // the visibility level handed to the engine's presentation
    float externalLevel = 0.0f;
    // The update.
    GameTime playerLookupStamp = kNeverTime;
    uint64_t characterLookup = static_cast<uint64_t>(kNeverTime);
    GameTime slotStamps[kSlotStampCount];
    uint8_t awarenessFlags = 0;
    int32_t controllerHoldFrames = 0;
    uint8_t latchFlags = 0;
    float activityAccumulator = 0.0f;
    GameTime linkVetoStamp = kNeverTime;
    GameTime linkClearStamp = kNeverTime;
    GameTime screenSizeStamp = kNeverTime;
    GameTime primaryRecordLostStamp = kNeverTime;
    float recordItemValue = 0.0f;
    GameTime playerTestStampA = kNeverTime;
    GameTime playerTestStampB = kNeverTime;
    float moduleValueTarget = 0.0f;
    uint8_t holdFlags = 0;
    TimedHoldRecord controlRecord;
    EntityHandle holdHandle;
    int32_t holdCounter = 0;
    uint16_t aimWord = 0;
    int64_t lastTargetScriptId = 0;
    GameTime presenceStamp = kNeverTime;
    const uint64_t* presenceRecord = nullptr;  // engine object: absent when null or its second word is 0
    uint8_t updateFlagsA = 0;
    Vec4 placementPoint{};
    uint8_t placementPointSet = 0;
    uint8_t modeFlags = 0;
    GameTime timedModeEnd = kNeverTime;
    uint8_t markFlags = 0;
    uint8_t helperFlags = 0;
    EntityHandle attachedHelper;
    AreaVolumeRef probeArea;
    AreaVolumeRef interactionArea;
    GameTime specialStateStamp = kNeverTime;
    GameTime normalStateStamp = kNeverTime;
    uint8_t queryFlags = 0;
    PointQueryResult pointQueryResult{};
    uint8_t sessionModeSink = 0;  // 1 while the engine's session mode is 3 or 4
    int32_t reactionCounter = 0;  // reactions under way; a subject reaction waits for none
    MotionState motionState;      // the engine's: the rate the activity accumulator reads
    KeyedValueSink keyedValueSink;
    // The sight point the world last gave the character, and when.
    Vec4 sightPoint{};
    GameTime sightStamp = kNeverTime;
    // What a pending placement places the character at, and when it last did.
    EntityHandle placementTarget;
    GameTime placementStamp = 0;
    // The core's references: the stamp of the first reference, the focus on the tracked
    // subject and the reference transform with its previous value.
    static constexpr uint8_t kLatchSignBit = 0x80;       // latchFlags: holds the reference stamp back
    static constexpr uint8_t kFocusReferenceSet = 0x01;  // focusReferenceFlags
    static constexpr uint8_t kFocusReferenceFromProbe = 0x02;
    GameTime referenceStamp = kNeverTime;
    Vec4 focusReferencePoint{};
    Vec4 focusReferenceDirection{};
    float focusReferenceDistance = 0.0f;
    uint8_t focusReferenceFlags = 0;
    Transform referenceTransform{};
    Transform previousReferenceTransform{};
    static constexpr float kTrailStep = 1.0f;
    static constexpr float kTrailResetDistance = 10.0f;
    static constexpr float kTrailDecay = 0.5f;  // each older step weighs this much less
    float moduleValueVelocity = 0.0f;
    ValueBinding storedValueRecord;  // applied every update; selectedEntry 1 takes the default
    // The per-frame operations.
    uint8_t updateFlagsB = 0;
    uint8_t updateFlagsC = 0;
    GameTime pulseSignalStamp = 0;
    GameTime randomSignalDue = 0;
    float externalValue = 0.0f;
    float externalValueSmoothed = 0.0f;
    Vec4 externalPeakPoint{};
    GameTime externalPeakStamp = kNeverTime;
    GameTime playerApproachStamp = kNeverTime;
    GameTime trackedStillStamp = kNeverTime;
    Vec4 requestTarget{};
    uint64_t signalSettingsKey = 0;

    // ---- concealment and what the character presents each frame (character_presentation.cpp) ----
    static constexpr uint8_t kConcealmentRequest = 0x10;  // concealmentFlags: asked to hide
    static constexpr uint16_t kDefaultPosture = 3;
    static constexpr int16_t kNoExplicitState = -1;
    // Moves the concealment value toward its target while the viewer does not see the
    // character, else drops it to 0; a clock at rate 0 leaves everything as it is.
    static void UpdateConcealment(Character* character, Character* viewer);
    // The posture of the character's situation, handed to the engine.
    static void SelectPostureId(Character* character, bool inVehicle, int32_t a, int32_t b);
    // The presentation mode, the binding's value and the state byte, then the engine's refresh.
    static void PublishPresentation(Character* character);
    static void PublishStateByte(Character* character);
    static void UpdateFacingTarget(Character* character, int32_t a, int32_t b);
    // Stamps the clock's time when the condition test turns true; a false test re-arms it.
    static void StampConditionStart(Character* character);
    static int32_t GetLookProfileIndex(const Character* character) { return character->lookProfileIndex; }
    // Where the character's head is. Returns out.
    static Vec4* GetHeadPosition(const Character* character, Vec4* out);
    // The four steps above as the update runs them once a frame, last.
    static void PresentationSteps(Character* character);

    // The viewer's side: whether its view can be asked, and the object asked.
    virtual bool IsViewReady() const { return viewQuery.ready != 0; }
    virtual ViewQuery* GetViewQuery() { return &viewQuery; }
    // Run instead of the update while the player's view cannot be asked.
    virtual void ResetConcealment();
    virtual float GetBaseConcealment() const { return 0.0f; }
    // The posture tests: the first chooses the movement postures, the second the standing one.
    virtual bool HasMovementPosture() const { return true; }
    virtual bool HasSecondPosture() const { return false; }
    virtual bool IsVehicleInSpecialState() const { return false; }
    virtual uint16_t GetDefaultPosture() const { return kDefaultPosture; }
    virtual bool TestConditionStart() const;
    virtual uint8_t ComputeStateByte() const;
    // The look-source operation: the rotation the character's look is drawn toward.
    virtual Quat* GetLookSourceRotation(Quat* out) const;
    // How far the character reaches for an object it is about to use; 0 when it reaches for none.
    virtual float GetReachValue() const { return reachValue; }
    // The base writer, then the snapshot's situation block.
    void WriteSnapshot(AttachedState* snapshot) const override;
    // The situation operation: a copy of the character's situation record; false when the
    // character keeps none.
    virtual bool FillSituationRecord(SituationRecord* out) const;
    // The mode word of the character's linked record (0 without one).
    virtual int32_t GetLinkedRecordMode() const { return 0; }
    // The last point of the character's path, or the default vector without a path of points.
    static Vec4 GetPathPoint(const Character* character);
    // The snapshot the character makes for itself at spawn (when it has none) with its lists,
    // and gives back when it goes; a failed allocation leaves it with none.
    static void CreateOwnedSnapshot(Character* character);
    static void ReleaseOwnedSnapshot(Character* character);
    static void ReleaseSnapshot(CharacterSnapshot* snapshot);
    // The engine's snapshot step: the owner's part of the snapshot (masks cleared, lists
    // given), then WriteSnapshot.
    static void WriteFrameSnapshot(Character* character);
    static void PrepareSnapshot(Character* character, CharacterSnapshot* snapshot);

    float concealment = 0.0f;
    uint8_t concealmentFlags = 0;
    uint8_t concealmentLatch = 0;
    ViewQuery viewQuery;
    PresentationObject presentation;
    ValueBinding presentationBinding;
    int16_t explicitStateByte = kNoExplicitState;
    NamedRef stateRecordRef{};  // unset: the state byte goes without a record
    EntityHandle currentTargetHandle;
    Transform facingTarget{};
    GameTime conditionStamp = kNeverTime;
    uint8_t conditionLatch = 0;
    int32_t lookProfileIndex = 0;
    float reachValue = 0.0f;
    // The snapshot made at spawn and the lists it points to (owned; null for a character
    // built without spawning).
    CharacterSnapshot* ownedSnapshot = nullptr;
    SnapshotLists* snapshotLists = nullptr;

    // ---- the points the character is asked for ----
    static constexpr uint64_t kFocusSubjectType = 0xb850664a71845585;
    // The view direction put into the world while either aim flag byte is set; else the
    // primary record's aim point; else zero.
    static Vec4* GetAimPoint(const Character* character, Vec4* out);
    // The second controller target block's point, in the character's frame.
    static Vec4* GetControllerSlotPoint(const Character* character, Vec4* out);
    // The aim service's point for the character when asked and it has one, else the first
    // controller target block's point; in the character's frame.
    static Vec4* GetTargetPoint(const Character* character, Vec4* out, bool useService, int32_t a);
    static Transform* GetPointAhead(const Character* character, Transform* out, int32_t a, int32_t b);
    static Vec4* GetPathLookPoint(const Character* character, Vec4* out);
    static Vec4* GetPathPointAhead(const Character* character, Vec4* out);
    static Vec4* GetPlayerFocusPoint(const Character* character, Vec4* out);
    static Vec4* GetPrimaryRecordPosition(const Character* character, Vec4* out);
    // The point of the action line from the action item's start toward `end` that lies
    // nearest the aim origin.
    static Vec4* ComputeSegmentStart(const Character* character, Vec4* out, const Vec4& end);
    // The attachment bone is the marker bone.
    static Vec4* GetAttachBonePosition(Character* character, Vec4* out) {
        return GetMarkerBonePosition(character, out);
    }
    // The index-th of the three pose channels of the owner's animation; null past 2.
    static const PoseChannel* GetPoseChannel(const WorldEntity* owner, int32_t index);
    static NavigationQuery* GetNavigationQuery(Character* character) { return &character->navigationQuery; }
    static const NavigationQuery* GetNavigationQueryAddress(const Character* character) {
        return &character->navigationQuery;
    }
    // The engine movement's goal in the character's frame (zero: where it stands).
    virtual Vec4 GetMovementLocalGoal() const { return Vec4{}; }

    // ---- use candidates and why a use is refused ----
    static constexpr uint64_t kPointUseRecord = 0xcaa14f7628dcdc7;
    static constexpr uint64_t kLowPointUseRecord = 0x80dab57af113a2fb;
    static constexpr int32_t kMaxPointCandidates = 8;
    // The points and interactive objects the character named by `handle` may use now, up to
    // `maximum` (the override slot's gathering); the count written.
    static int32_t GatherUseCandidates(const EntityHandle& handle, UseCandidate* out, int32_t maximum);
    static int32_t GetUseBlockReason(const void* ignored, uint64_t useKey, const char** outText,
                                     UseBlockQuery* query);
    static bool UseBlockFilter(const void* ignored, uint64_t useKey, UseBlockQuery* query);

    // ---- status bits, state tests and keys ----
    static bool IsStatusB8Bit3Clear(const Character* c) { return (c->statusFlags[8] & 0x08) == 0; }
    static bool GetStatusB7Bit4(const Character* c) { return (c->statusFlags[7] & 0x10) != 0; }
    static bool GetStatusB12Bit3(const Character* c) { return (c->statusFlags[12] & 0x08) != 0; }
    static bool GetStatusB3Bit1(const Character* c) { return (c->statusFlags[3] & 0x02) != 0; }
    static bool GetStatusB9Bit4(const Character* c) { return (c->statusFlags[9] & 0x10) != 0; }
    static void ClearStatusB9Bit2(Character* c) { c->statusFlags[9] &= static_cast<uint8_t>(~0x04); }
    static void SetStatusB7Bit0(Character* c) { c->statusFlags[7] |= 0x01; }
    static void ClearStatusB7Bit0(Character* c) { c->statusFlags[7] &= static_cast<uint8_t>(~0x01); }
    static void ClearDownFlag(Character* c) { c->flags2 &= static_cast<uint8_t>(~0x01); }
    static void ClearModuleTargetHigh(Character* character);
    static int32_t GetStateByPermission(const Character* character);
    // Whether the damage would take the character past more of its hit thresholds than its
    // hit zones have marked; true whenever it cannot tell.
    static bool WouldCrossHitThreshold(const Character* character, float damage);
    static bool IsDisengaged(const Character* character);
    static bool IsDistracted(const Character* character);
    virtual bool IsInSecondaryState() const { return false; }
    static uint64_t* GetActionKey(uint64_t* out, bool flag);
    static uint64_t GetRuleKey() { return kRuleKey; }
    static uint64_t* GetAnimationKey(const Character* character, uint64_t* out);
    // Up to `maximum` names of the shared bone-name list whose bone the entity's skeleton
    // holds among its first 128, in list order; the count.
    static int32_t CollectPresentBoneNames(const WorldEntity* entity, uint64_t* outNames, int32_t maximum);
    static constexpr uint64_t kRuleKey = 0x20f8d119253bcc70;
    static constexpr uint64_t kDefaultAnimationKey = 0x4e1c2b0d8a7f3365;
    static constexpr uint64_t kBoneNameListKey = 0xcd32daec9b6c28ca;
    // The 14 hit-zone masks of the body: {mask, mode}; the first is the body's own and never
    // counts.
    struct HitZoneMask {
        uint16_t mask;
        uint16_t mode;
    };
    static constexpr int32_t kHitZoneCount = 14;
    HitZoneMask hitZoneMasks[kHitZoneCount] = {};
    uint64_t animationReasonKey = 0;  // a stored reason wins over every derived key

    // ---- the nearest hostile entry, the override value and three handles ----
    // The entry of the hostile list whose live subject, of a team not allied with the
    // character's, stands nearest the character within the search radius; null for none.
    static KnowledgeEntryBase* FindNearestHostileEntry(const Character* character);
    // The first word of the override source's entry in force; 0 without one.
    static int32_t GetOverrideValue(const Character* character);
    static WorldEntity* GetHandleCEntity(const Character* c) { return c->handleC.ResolveAndTouch(); }
    static WorldEntity* GetHandleCEntityConst(const Character* c) { return c->handleC.Resolve(); }
    static bool IsLocalTargetLive(const Character* c) { return c->localTargetHandle.IsLive(); }
    static int32_t GetHandleId(const EntityHandle& handle) { return handle.IsLive() ? handle.id : 0; }
    ParameterSet* socketSet = nullptr;  // not owned; the named points of the body

    // ---- what the target, approach, point and track modules ask (character/class/character_readiness.cpp)
    // ---- Whether the character can answer what happens around it: neither out of action nor disabled.
    virtual bool IsResponsive() const;
    // Whether the character may start a reaction to its target: its own gates pass, its primary
    // record is visible within the definition's reaction range, its local target is fresh or a
    // mark is recent, and no slot sphere blocks the distinguished character's spot.
    static bool IsReadyForTargetAction(const Character* character);
    // The item the character carries in hand; a plain character carries none.
    virtual HeldItem* GetCarriedItem() const { return nullptr; }
    // Whether a rule of the character's class keeps it from engaging; a plain character has none.
    virtual bool BlocksEngagement() const { return false; }
    // Whether a rule of the character's class keeps it from asking for an item action.
    virtual bool BlocksItemAction() const { return false; }
    // Whether the character would take the point as its aim: the point lies in its aim cone.
    virtual bool AcceptsAimPoint(const Vec4& point) const { return IsPointWithinAimCone(this, point); }
    // out := the point moved by the constant offset of the character's class.
    static Vec4* ApplyClassOffset(const Character* character, Vec4* out, const Vec4& point);
    // The stricter feature gate of the point-engagement and item tasks.
    static bool CanUseFeatureB(const Character* character);
    static constexpr uint8_t kTrackTaskHandedOver = ::kTrackTaskHandedOver;
    uint8_t trackFlags = 0;
    GameTime lastEngageStamp = kNeverTime;  // set by the module that last engaged

    // ---- queries, gates and steps a carrier answers for itself; neutral answers here ----
    // The motion step, after the components' frame work and before the pose; nothing here.
    virtual void MotionStep() {}
    // The character's relation code toward the local player.
    virtual uint8_t GetRelationCode() const { return relationCode; }
    uint8_t relationCode = 0;
    // Moves the character to a free interaction point when the value asks for it; out gets the
    // new transform. A plain character does not move.
    virtual bool RelocateToInteractionPoint(float value, Transform* out) {
        (void)value, (void)out;
        return false;
    }
    // The key an occupant of the character answers with; the stored key here.
    virtual uint64_t* GetOccupantKey(uint64_t* out) const {
        *out = occupantKey;
        return out;
    }
    uint64_t occupantKey = 0;
    // The value and valid bytes of the character's point provider.
    struct ProviderState {
        uint8_t value;
        uint8_t valid;
    };
    virtual ProviderState* GetProviderState(ProviderState* out) const {
        *out = providerState;
        return out;
    }
    ProviderState providerState{};
    virtual bool IsNotTeam9() const { return IsNotTeam9(this); }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual void ClearOverrideSettings() {}
    // The collision object the engine asks the character to make as it enters the world; a
    // plain character makes none.
    virtual PhaseResult* CreateCollisionObject(PhaseResult* out) {
        *out = {};
        return out;
    }
    // Passes the character's forward to the component that serves its current motion mode.
    virtual void ForwardInteraction() {}
    virtual bool HasNearbyPoints() const { return false; }
    // A name key no other character of the kind has; 0 for none.
    virtual uint64_t MakeUniqueNameKey() { return 0; }
    virtual void RepickGait() {}
    // out := 1 when a rider drives the character; the answer says whether out was written.
    virtual bool GetRiderFlag(uint8_t* out) const {
        *out = 0;
        return false;
    }
    // What the character's rider answers about the character; null without a rider.
    virtual const void* RiderQuery(int32_t a, int32_t b) const {
        (void)a, (void)b;
        return nullptr;
    }
    virtual const void* RiderQueryAlias(int32_t a, int32_t b) const { return RiderQuery(a, b); }
    virtual Vec4* GetMotionPolicyVector(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual void SetOccupancyLimit(int32_t value) { (void)value; }
    virtual void SetOccupancySide(int32_t value) { (void)value; }
    // The interaction-point component's tests: a point is active; the component holds it waiting.
    virtual bool HasActiveInteractionPoint() const { return false; }
    virtual bool IsInteractionPointWaiting() const { return false; }
    // The component-table test, and it without the interaction-point component's.
    virtual bool TestComponentTable() const { return componentTable != nullptr; }
    virtual bool TestComponentTableAlone() const { return TestComponentTable(); }
    virtual bool IsAlternateLocomotionActive() const { return false; }
    virtual bool IsNormalLocomotionActive() const { return !IsAlternateLocomotionActive(); }
    virtual bool AcceptsControllerRequestType(uint64_t type) const {
        (void)type;
        return true;
    }
    // Whether the character moves freely (out cleared): false while an override holds it.
    virtual bool TestMovementOverride(uint8_t* out) const {
        *out = 0;
        return true;
    }
    virtual bool QueryFlag4() const { return false; }
    virtual bool IsGaitBlocked() const { return false; }
    // out := the script id of the handle's live entity, else 0.
    virtual uint64_t* GetHandleScriptId(uint64_t* out, const EntityHandle& handle) const {
        const WorldEntity* entity = handle.Resolve();
        *out = entity != nullptr ? entity->scriptId : 0;
        return out;
    }
    virtual void CallGlobalTable(void* argument) { (void)argument; }
    // What the character's motion object holds; zero without one.
    struct StoredPoint {
        Vec4 point;
        uint8_t valid;
    };
    virtual Vec4* GetDesiredHeading(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual Vec4* GetMotionObjectVelocity(Vec4* out) const {
        *out = Vec4{};
        return out;
    }
    virtual float GetMotionObjectSpeed() const { return 0.0f; }
    virtual int32_t GetMotionModeWord() const { return 0; }
    virtual StoredPoint* GetStoredPoint(StoredPoint* out) const {
        out->valid = 0;
        return out;
    }
    virtual const void* GetMotionLink() const { return nullptr; }
    virtual void* GetAuxObject() const { return nullptr; }
    virtual uint64_t* GetProfileKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t* GetSecondaryKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual const void* GetAuxRecord() const { return nullptr; }
    virtual float GetSteerRate() const { return 0.0f; }
    virtual void OnDebugDisplay() {}
    // Who drives the character, and whether a player does.
    virtual bool IsLinkedOrBase() const { return false; }
    virtual bool IsPlayerControlled() const { return false; }
    virtual bool IsPlayerCarrierOrFlagged() const { return false; }
    virtual bool HasDriver() const { return (awarenessFlags & 0x10) != 0; }
    virtual WorldEntity* GetDriver() const { return nullptr; }
    virtual void CopyRiderBytes(const uint8_t* source) { (void)source; }

    // ---- what a carrier adds for its perception, facing and fixed answers; neutral here ----
    // The engine's perception part of the character (not owned; null without one) and the
    // character's visibility byte: bit 4 while it is shown.
    PerceptionComponent* perceptionComponent = nullptr;
    uint8_t visibilityFlags = 0;
    static constexpr uint8_t kShownBit = 0x10;
    // Whether the local player's character could see this one: visible while it stands within
    // *distance, which is lowered to how far it stands; false without a player character.
    virtual bool VisibilityQuery(int32_t mode, float* distance) const;
    // The object holding the character's facing while something else turns it; null without one.
    virtual FacingObject* GetFacingObject() const { return facingObject; }
    FacingObject* facingObject = nullptr;  // not owned
    // Fixed answers of the character's class: two keys scripts name it by, its class key, the
    // kind of its engine object, its group key, a class code, two tuning values and a label.
    virtual uint64_t* GetScriptNameKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t* GetControlNameKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t* GetClassNameKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t* GetEngineObjectKind(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint64_t* GetClassGroupKey(uint64_t* out) const {
        *out = 0;
        return out;
    }
    virtual uint8_t GetClassCode() const { return 0; }
    virtual float GetFirstTuningValue() const { return 0.0f; }
    virtual float GetSecondTuningValue() const { return 0.0f; }
    virtual const char* GetClassLabel() const { return ""; }
    // The character's point provider, which users ask where to stand beside it (owned by the
    // class that made it; null without one), and the factory the engine calls for it as the
    // character enters the world: a plain character makes none.
    PointProvider* pointProvider = nullptr;
    virtual void CreatePointProvider(SpawnResult* out, int32_t argument) {
        (void)argument;
        *out = SpawnResult{};
    }

    // ---- h56: per-frame operations of the navigation focus, the linked state and the
    // player's approach ----
    // Stamps playerApproachStamp while the local player views the character closely from the
    // front and the character is not walking away from the view.
    static void UpdatePlayerApproachStamp(Character* character);
    // Adds the points the navigation's focus mode names to its focus set.
    static void FeedNavigationFocus(Character* character);
    // Whether the character's linked state holds: its own route bit, or what the linked entity's
    // animation says, or the route bit of an entity its linked ids name.
    static bool TestLinkedState(const Character* character);
    // Sends the navigation toward the target the tuning names (an entity, else an object found
    // by its key), or clears its target; the navigation's route lock (navFlags bit 2) is cleared.
    static void ApplyPendingNavTarget(Character* character);
    static constexpr uint8_t kLinkedStateNeedsHitGate = 0x10;  // updateFlagsB
    static constexpr uint8_t kNavRouteLocked = ::kNavRouteLocked;
    static constexpr uint64_t kRouteStateBit = uint64_t{1} << 34;             // stateFlags
    static constexpr uint64_t kSpawnCoordinatedStateBit = uint64_t{1} << 32;  // stateFlags, set at spawn
    NavigationFocus navigationFocus;
    NavigationTarget navigationTarget;
    // The ids of the entities whose route bit stands in for an unlinked character's own.
    static constexpr int32_t kMaxLinkedStateIds = 4;
    uint64_t linkedStateIds[kMaxLinkedStateIds] = {};
    int32_t linkedStateIdCount = 0;
    // Through the occupied carrier when there is one (touched, code 25 and the byte), else the
    // character's own routing, which takes nothing.
    virtual bool RouteThroughCarrier(uint8_t argument);
    // A reduced character refreshes component 2; otherwise, in a networked session that is not
    // paused, a frame past the character's allowance is reported.
    virtual void CheckFrameAllowance();
    virtual const FrameAllowance* GetAllowanceObject() const { return nullptr; }
    static bool RouteOnOwn(const Character* character, uint8_t argument);
    uint32_t frameAllowanceReports = 0;
    // ---- end h56 ----
    // ==== h83: the candidate choice, the thrower's questions and its throw hooks ====
    // The candidate choice: the base takes the cheapest live candidate (the first of equal
    // costs) into *outIndex and answers whether one is set; a class may pick again after it.
    virtual bool SelectCandidate(int32_t kind, const CandidateRecord* candidates, const float* costs,
                                 int32_t count, int32_t* outIndex);
    // The object associated with the character (an empty handle for none).
    EntityHandle associatedObject;
    virtual void SetAssociatedObject(WorldEntity* object);
    // A class's step before its frame's update; the base has none.
    virtual void PreUpdateStep() {}
    // The outcome key of a kind of outcome; the base leaves the default record.
    virtual OutcomeKey* SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t b) {
        (void)kind;
        (void)b;
        *out = OutcomeKey{};
        return out;
    }
    // The record's key word: the base writes kRuleKey when the character may not act and
    // answers the record's key.
    virtual uint64_t FillStateKey(StateKeyRecord* record, int32_t a, int32_t b);
    // Whether the character may react now, its damage state (0 none, 1 special, 2 blocked),
    // whether it wants its primary component and whether it may act: the base answers no.
    virtual bool CanReact() const { return false; }
    virtual int32_t GetDamageState(int32_t a, int32_t b, int32_t c) const {
        (void)a;
        (void)b;
        (void)c;
        return 0;
    }
    virtual bool WantsPrimaryComponent() const { return false; }
    virtual bool IsAllowedToAct() const { return false; }
    // Whether a character in its special state confirms it; the base has no special state.
    virtual bool ConfirmsSpecialState() const { return false; }
    // The motion preset for an argument, and for the state of another entity.
    virtual MotionPreset* SelectMotionPreset(MotionPreset* out, int32_t ignored, uint64_t arg) {
        (void)ignored;
        (void)arg;
        *out = MotionPreset{};
        return out;
    }
    virtual MotionPreset* SelectMotionPresetByMode(MotionPreset* out, int32_t ignored,
                                                   const WorldEntity* other) {
        (void)ignored;
        (void)other;
        *out = MotionPreset{};
        return out;
    }
    // Tells the occupancy policy of the carrier that concerns the character; the base tells none.
    virtual void* NotifyOccupancyPolicy(int32_t a, int32_t b, int32_t p) {
        (void)a;
        (void)b;
        (void)p;
        return nullptr;
    }
    // Whether the character may start a module reaction: modules 31 or 34 enabled, free to act
    // and not blocked. The base class answers no; the throwers ask ModuleReactionTest.
    static bool ModuleReactionTest(const Character* character, const Character* other, int32_t a, int32_t p);
    virtual bool CanStartModuleReaction(int32_t a, int32_t b, int32_t p) {
        (void)a;
        (void)b;
        (void)p;
        return false;
    }
    // Throwing: the throw at the current target, whether the item to throw is ready, and the
    // throw's grab and release as the animation raises them. The base throws nothing.
    virtual bool ThrowAtCurrentTarget(int32_t a, const Vec4& point, int32_t b) {
        (void)a;
        (void)point;
        (void)b;
        return false;
    }
    virtual bool IsThrowItemReady() const { return false; }
    virtual void OnThrowGrabEvent() {}
    virtual void OnThrowReleaseEvent() {}
    // The throw arc's answer read into the character's flag; the base casts no arc.
    virtual void CollectTrajectoryResult() {}
    // The way up the character stands along (the world's up unless something tilts it).
    Vec4 upVector{0.0f, 1.0f, 0.0f, 0.0f};
    // Fixed answers of a thrower's class: its throw style, four things it does and three it
    // does not; the base answers 0 and no.
    virtual int32_t GetThrowStyle() const { return 0; }
    virtual bool IsThrower() const { return false; }
    virtual bool ChecksThrowArc() const { return false; }
    virtual bool WatchesIncomingObjects() const { return false; }
    virtual bool KeepsLinkedObject() const { return false; }
    virtual bool IsCarrierClass() const { return false; }
    virtual bool TakesRiders() const { return false; }
    virtual bool HoldsPointTable() const { return false; }
    // Fills the item record for the item the hash names (its definition's class word, the
    // hash); the record's other words stay as the caller set them.
    static LinkedItemRecord* GiveItemByHash(Character* character, LinkedItemRecord* out, uint64_t itemHash,
                                            bool a, int32_t b);
    // ==== end h83 ====
    // ---- h82d: what a carrier's frame asks of a character, neutral here ----
    // Whether something holds the character in a restricted state; nothing does here.
    virtual bool IsInRestrictedState() const { return false; }
    // The refresh a class runs after its post-world step; nothing here.
    virtual void RefreshAfterStep(int32_t mode) { (void)mode; }
    // Whether a step from the point along the direction is clear; nothing blocks one here.
    virtual bool IsStepClear(const Vec4& from, const Vec4& direction) {
        (void)from, (void)direction;
        return true;
    }
    // ---- end h82d ----
    // ---- h83e: variant E and the final classes ----
    // The entity's named points, handed to the engine once a frame after the pose step: the
    // root hands none; a class with a point table hands it.
    virtual void UpdateNamedPoints() {}
    // The marker step, once a frame after the named points: the root keeps no marker.
    virtual void UpdateMarker(int32_t a, int32_t b, int32_t c) {
        (void)a;
        (void)b;
        (void)c;
    }
    // The named values a class files with a target as it enters the world and takes back as
    // it leaves; the root files none.
    virtual void RegisterNamedValues(NamedValueTarget* target) { (void)target; }
    virtual void UnregisterNamedValues(NamedValueTarget* target) { (void)target; }
    // The asset a request resolves to: the root takes the request's asset when the asset
    // lookup knows it (out->asset 0 otherwise); a class may set a substitute after it.
    virtual void ResolveAssetRecord(AssetResolveRecord* out, uint64_t request);
    // Answers of the final classes; the root's are neutral (false, 0, a zero key, no effect).
    virtual uint64_t* GetVariantKey(uint64_t* out, bool flag) const {
        (void)flag;
        return &(*out = 0);
    }
    virtual bool IsBoardingRecent() const { return false; }
    virtual bool IsComponent15Engaged(int32_t a, int32_t b, int32_t c) const {
        (void)a;
        (void)b;
        (void)c;
        return false;
    }
    virtual bool CanEnterArea(const EnterableArea* area) {
        (void)area;
        return false;
    }
    virtual bool IsReferenceBoneBehind() const { return false; }
    virtual bool TestLocalPlayerRelation() const { return false; }
    virtual bool IsTuningFlagActive(int32_t a, int32_t b, int32_t c) const {
        (void)a;
        (void)b;
        (void)c;
        return false;
    }
    virtual float GetTypedTuning() const { return 0.0f; }
    virtual uint64_t* GetTypedKeyA(uint64_t* out) const { return &(*out = 0); }
    virtual uint64_t* GetTypedKeyB(uint64_t* out) const { return &(*out = 0); }
    virtual bool HasPairedItemRecord() const { return false; }
    virtual bool IsTypeKey3c5e() const { return false; }
    virtual bool IsNotTypeCode16() const { return false; }
    virtual void StepAwayFrom(const Vec4& point) { (void)point; }
    virtual int32_t GetFixedClassAnswer() const { return 0; }
    virtual int32_t GetMarkerModuleValue() const { return 0; }
    virtual bool AnswersMarkerQueryA() const { return false; }
    virtual bool AnswersMarkerQueryB() const { return false; }
    // ---- end h83e ----
    // ---- h84h: the bases variant E builds on ----
    // The request acceptance: the character's own request test for the request's requester;
    // a class may accept more.
    virtual bool AcceptsRequest(const CharacterRequest& request) const;
    // The object the engine keeps for the character, which holds a reaction back; the root
    // keeps none.
    virtual const void* GetEngineObject() const { return nullptr; }
    // The range query (a, flag, b): the root's range is a as given.
    virtual float QueryRange(float a, int32_t flag, float b) const {
        (void)flag;
        (void)b;
        return a;
    }
    // The distance value into out: the root has no value of its own, leaves out as it is and
    // answers whether the caller asked for one (flag).
    virtual bool EvaluateDistanceValue(float* out, bool flag) {
        (void)out;
        return flag;
    }
    // The tag ids after the first count, never past capacity; the root appends none.
    virtual int32_t AppendTagIds(uint64_t* ids, int32_t count, int32_t capacity) const {
        (void)ids;
        (void)capacity;
        return count;
    }
    // The approach pose a knowledge record gives: its known transform; false while it knows no
    // place.
    virtual bool QueryApproachPose(const KnowledgeEntryBase* record, Transform* pose) const;
    // ---- end h84h ----
};

// The guard byte of the guarded target class (0: a module action may start on it), and the
// switch that lets a held item's forced use hold its two users.
extern uint8_t g_moduleActionGuard;
extern uint8_t g_itemRuleSwitch;
// The refresh runs its query of the candidate points (on by default).
extern uint8_t g_interactionQuerySwitch;
// The refresh removes the points inside the world's exclusion zones (on by default).
extern uint8_t g_interactionExclusionSwitch;
// While the override count is positive, characters without the full spawn parts or a type
// mode byte take mode 9's hash; the group-status switch lets a pair's status clear its group
// flags; the strict mode keeps a path query's own tolerances.
extern int32_t g_navModeOverrideCount;
// With it on, a character not engaged always engages.
extern uint8_t g_engageSwitch;
// While set, no held item reacts to a player closing in (item reaction A).
extern uint8_t g_itemReactionSwitch;
// Lets a character whose class suppresses its probes probe all the same.
extern uint8_t g_probeSwitch;
extern uint8_t g_navGroupStatusSwitch;
extern uint8_t g_navStrictMode;
// With it set, a coordinator of two is too small for the feature gate's count test.
extern uint8_t g_featureGroupSizeFlag;
// While positive, a path query flagged with bit 2 is widened whatever its mode.
extern int32_t g_navWideningCount;

// A point and its distance key, as the nearest-point cut sorts them.
struct DistanceKeyEntry {
    float key;
    uint16_t pointId;
};
// Sorts the entries by key, ascending (equal keys in any order); `stack` holds 2 x count.
void SortByDistanceKey(DistanceKeyEntry* entries, int32_t count, int32_t* stack);
// Keeps in the set only the `keep` points nearest `origin` (the vertical distance weighted).
void KeepNearestInteractionPoints(uint64_t* set, uint32_t keep, const Vec4& origin, float verticalWeight);

// out := the entity's own handle, or {null, 0} for null.
EntityHandle* MakeEntityHandle(EntityHandle* out, const WorldEntity* entity);
// out := the entity's own handle; a null entity is a failed check.
EntityHandle* MakeEntityHandleNonNull(EntityHandle* out, const WorldEntity* entity);
// out := the team of the handle's live entity, 0 for a stale handle.
uint8_t* GetHandleTeam(uint8_t* out, const EntityHandle& handle);
