/*
 * Runs one character through five states: hold a point, move to a point, approach the player,
 * follow a tracked character and carry out an opportunity task. Update asks Decide, which measures
 * the related characters around owner and player, turns the results into flags, distances and a
 * mode, and then ends the module, switches the state or leaves the running one alone. The states
 * read those shared results back through the module, so AssessRelated must run before the calm
 * flag, the mode and the opportunity tests. Activate resets the stamps and takes the engine
 * overrides; End returns them.
 */
#include "behaviour/modules/behaviour_module34.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/activity_monitor.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/distinguished_view.h"
#include "character/class/item_handler.h"
#include "character/class/player_status.h"
#include "character/class/pose_values.h"
#include "character/core/character_definition.h"
#include "character/core/hit_response_set.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/cooldown_stamps.h"
#include "components/counter_component.h"
#include "components/movement_request.h"
#include "components/ready_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/path_object.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/ballistic_registry.h"
#include "engine/spatial/line_tests.h"
#include "engine/spatial/occupancy_registry.h"
#include "engine/spatial/visibility_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/location_ref.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "knowledge/path_measures.h"
#include "knowledge/player_side.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"
#include "options/level_settings.h"
#include "options/tier_record2.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/probe_request.h"
#include "world/world_entity_manager.h"

namespace {

// Tuning values.
constexpr float kVerticalWeight = 2.0f;  // the up component of a weighted distance counts double
constexpr float kDetourFactor = 1.25f;   // the straight distance stands for the path
constexpr float kLocationHeightLimit = 2.0f;
constexpr float kLocationRadius = 3.0f;
constexpr float kNavDistanceLimit = 200.0f;
constexpr float kBreakRadius = 6.0f;
constexpr float kModeOneRadius = 30.0f;
constexpr float kUnitValue = 1.0f;
constexpr float kPointUserWait[2] = {20.0f, 60.0f};  // seconds, by personality
constexpr float kPlainWait[2] = {30.0f, 90.0f};
constexpr float kUnitRadius = 1.0f;
constexpr uint64_t kSlotOneControllerType = 0xa1b073aa819d8bc9;
constexpr float kSlotOneRequestSeconds = 0.5f;
constexpr int32_t kNavAgentMode = 2;
// The engine switches A and B run at this level while the module is active.
constexpr uint8_t kOverrideLevel = 3;
constexpr float kGoalLookAhead = 1.0f;
constexpr Vec4 kGoalRaise{0.0f, 1.5f, 0.0f, 0.0f};
constexpr float kLineRadius = 2.0f;
constexpr float kReadyRadius = 8.0f;
constexpr int32_t kHitLevelLimit = 2;
constexpr float kWatchRadius = 20.0f;
constexpr float kFarDistance = 1000.0f;
// Compared with a squared distance, so 900 stands for a remembered position 30 away from the
// player.
constexpr float kFarSightingLimit = 900.0f;  // squared
constexpr float kTypeFourRadius = 12.0f;
constexpr GameTime kChangeFloor = 0;
// Calm durations in seconds.
constexpr float kLongCalm = 60.0f;
constexpr float kShortCalm = 5.0f;
constexpr float kFreshReadyCalm = 10.0f;
constexpr float kStaleReadyCalm = 20.0f;
constexpr float kStaleCalm = 30.0f;
constexpr float kFirstAgeLimit = 4.0f;
constexpr float kSecondAgeLimit = 8.0f;
constexpr float kCalmCounterFactor = 0.5f;
constexpr float kBusyCounterFactor = 1.0f;
constexpr float kPointUserRatio = 0.6f;
constexpr float kPlainRatio = 0.4f;
constexpr float kPressingRatio = 0.5f;
constexpr float kHighRatio = 0.8f;
constexpr float kReactionCap = 5.0f;  // seconds
// The path check of mode 2: how far the player may stand from a stale navigation location,
// and when a related character stands in the way of the owner's path.
constexpr float kStaleLocationRadius = 4.0f;
constexpr float kPathClearance = 2.0f;
constexpr float kSegmentHeightBand = 2.5f;
constexpr float kMinimumSpacing = 3.0f;
constexpr float kSpacingFactor = 1.5f;
// The owner kept out of mode 2 while the special character carries the excluded record.
constexpr uint64_t kExcludedScriptId = 0x81d4519177948f1;
constexpr uint64_t kExcludedRecordKey = 0xffe6ff17a019e430;
constexpr float kLowRatio = 0.2f;
constexpr uint64_t kPlayerTag = 0x1f0d05eb8a0e0f3f;
constexpr uint64_t kCalmTaskValue = 0xf71576c322f32597;
constexpr uint64_t kBusyTaskValue = 0x53a65d33b2155cd8;
constexpr int32_t kTaskValueKind = 3;
// An item whose definition carries this bit links its holder with its users.
constexpr uint32_t kLinkingItemFlag = 0x2;

// The aim segment: how far along the aim it reaches, per axis, how far past its end the
// nearest point may lie (in lengths of the segment), and the shortest squared length kept.
constexpr Vec4 kAimReach{1.0f, 1.0f, 1.0f, 0.0f};
constexpr float kAimSegmentLimit = 1.0f;
constexpr float kAimMinimumLength = 0.01f;

float WeightedDistance(const Vec4& a, const Vec4& b) {
    return ModuleSteps::WeightedDistance(a, b, kVerticalWeight);
}

bool HoldsStandAsideKey(Character* character) {
    return ModuleSteps::HasNamedFlag(character, BehaviourModule34::kStandAsideKey);
}

// Null and the owner itself are turned away before the team test reads `other`. A character that
// is act-blocked or excluded from the group does not count as related, so it adds nothing to the
// counts, flags and distances that AssessRelated builds.
bool IsRelated(const Character* owner, Character* other) {
    return other != nullptr && other != owner && TeamRelations::Test(owner->team, other->team) &&
           !other->IsActBlocked() && !other->IsExcludedFromGroup();
}

bool IsFighterCode(int32_t code) {
    return code == 3 || code == 4 || code == 5 || code == 7;
}

// A character without a type record gets -1. That is none of the codes IsFighterCode accepts, so
// it is treated as a plain character by the fighter distances and by the type rules of the tracked
// choice.
int32_t TypeCodeOf(const Character* character) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    return record != nullptr ? record->typeCode : -1;
}

// What a character's newest knowledge entry about a subject says, read under that
// knowledge's lock. The near test is asked of the distance from the entry's remembered
// position to `subjectPosition` when one is given.
struct SubjectKnowledge {
    // False when there is no knowledge, no entry or an invalid entry. The other fields then keep
    // their defaults, so test this one before drawing anything from them.
    bool valid = false;
    bool alerted = false;
    bool seen = false;
    bool seenRecently = false;
    bool hasSighting = false;
    bool confirmed = false;
    bool near = false;
    GameTime timeValue = kNeverTime;  // the record's time value: how long it has gone unrefreshed
    GameTime sightingAge = 0;         // the entry's now minus its last-seen stamp
    // The largest float is the neutral start: a minimum taken over several characters ignores one
    // whose remembered distance was not measured.
    float sightingDistanceSq = FLT_MAX;
};

// The w components enter the sum as well, so both positions must carry the same w for the result
// to be the plain squared distance.
float DistanceSquared4(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}

SubjectKnowledge KnowledgeAbout(const Character* character, const WorldEntity* subject,
                                const Vec4* subjectPosition = nullptr) {
    SubjectKnowledge result;
    const ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr || subject == nullptr) return result;
    // The cast removes the const from the lock object, which has to change even though the
    // knowledge is only read. The hold lasts until the function returns, so the entry is read
    // entirely under it, and callers receive copied values instead of a pointer into the locked
    // table.
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, subject->GetHandle());
    if (entry == nullptr || !entry->IsValid()) return result;
    result.valid = true;
    result.alerted = entry->IsAlerted();
    result.seen = entry->IsSeen();
    result.seenRecently = entry->IsSeenRecently();
    result.hasSighting = entry->HasSighting();
    result.confirmed = entry->IsConfirmed();
    entry->TimeSince(&result.timeValue);
    // Age, distance and the near flag are filled when the entry has a sighting and the caller gave
    // a position. A call without one, such as the question what somebody knows about the owner,
    // leaves the age at 0 and the distance at FLT_MAX.
    if (!result.hasSighting || subjectPosition == nullptr) return result;
    GameTime lastSeen;
    result.sightingAge = entry->GetClock()->now - *entry->GetLastSeenStamp(&lastSeen, -1);
    HandleAndTransform remembered;
    HandleAndTransform::Init(&remembered);
    entry->GetPosition(&remembered);
    result.sightingDistanceSq = DistanceSquared4(remembered.transform.position, *subjectPosition);
    result.near = entry->IsNear(result.sightingDistanceSq);
    return result;
}

// The owner's path distance to the player's navigation location while that location lies
// where the player stands; else, or past the navigation limit, the detoured straight distance.
float PlayerDistanceOf(const Character* owner, const Character* player) {
    const Vec4 p = player->transform.position;
    const Vec4 r = LocationRef::GetPosition(player->navigationLocation);
    const float dx = p.x - r.x;
    const float dz = p.z - r.z;
    // Across the ground the test stays squared and strict: a location off by 2 in both x and z
    // gives 8, which is under 9 and passes, while one off by 3 along a single axis gives 9 and
    // fails. The height is tested on its own, so a location on another floor is not used even when
    // it lies directly below the player.
    if (std::fabs(p.y - r.y) < kLocationHeightLimit &&
        dx * dx + dz * dz < kLocationRadius * kLocationRadius) {
        const float path = Character::NavDistanceTo(owner, player->navigationLocation);
        if (path <= kNavDistanceLimit) return path;
    }
    // With both on one level and 8 apart this gives 8 * 1.25 = 10, an estimate of the walk that
    // can be compared with real path lengths in the same limits.
    return WeightedDistance(owner->transform.position, p) * kDetourFactor;
}

// To the nearest point of the segment from a to b, in the horizontal plane.
float HorizontalDistanceToSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const float sx = b.x - a.x;
    const float sz = b.z - a.z;
    const float lengthSq = sx * sx + sz * sz;
    // Two equal end points would divide by zero, so t is then 0 and the distance is the one to
    // `a`. For a segment from x = 0 to x = 10 and a point at x = 14, t is 1.4 and the clamp brings
    // it back to 1: the distance is measured to the end point, not to the line beyond it.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * sx + (p.z - a.z) * sz) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return HorizontalDistance(p, Vec4{a.x + sx * t, 0.0f, a.z + sz * t, 0.0f});
}

// Where a related character aims: from its position toward its snapshot's aim point, scaled
// by the aim reach; a character that does not aim, or aims too short a way, is its position.
struct AimSegment {
    Vec4 from{};
    Vec4 to{};
    // While this is false `to` has not been set, and NearestTo answers with `from`. That also
    // keeps the division by the segment's length away from a segment of no length.
    bool built = false;

    Vec4 NearestTo(const Vec4& point) const {
        if (!built) return from;
        const Vec4 d = to - from;
        // The divisor cannot be zero here: AimSegmentOf sets `built` after it has checked that the
        // squared length reaches kAimMinimumLength. The clamp keeps the answer between the
        // character and the end of its aim.
        const float t = std::clamp(Dot3(point - from, d) / Dot3(d, d), 0.0f, kAimSegmentLimit);
        return from + d * t;
    }
};

// One unset component is enough to treat the character as not aiming. With the present reach of 1
// per axis the segment ends exactly at the aim point; w is forced to 0 so that the end keeps the w
// of the position.
AimSegment AimSegmentOf(const Character* character) {
    AimSegment segment;
    segment.from = character->transform.position;
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(character);
    if (snapshot == nullptr || snapshot->aim.x == CharacterSnapshot::kUnset ||
        snapshot->aim.y == CharacterSnapshot::kUnset || snapshot->aim.z == CharacterSnapshot::kUnset)
        return segment;
    const Vec4 toAim = snapshot->aim - segment.from;
    const Vec4 reach{toAim.x * kAimReach.x, toAim.y * kAimReach.y, toAim.z * kAimReach.z, 0.0f};
    // The limit is a squared length, so 0.01 drops aims shorter than 0.1. The result then stays
    // unbuilt and stands for the position alone.
    if (Dot3(reach, reach) < kAimMinimumLength) return segment;
    segment.to = segment.from + reach;
    segment.built = true;
    return segment;
}

// The stance flag: the character has an item in the hand.
bool HasStanceFlag(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const EquipmentComponent* equipment = table != nullptr ? table->GetEquipmentComponent() : nullptr;
    return equipment != nullptr && equipment->GetStance() != 0;
}

CounterComponent* CounterOf(const Character* character) {
    return CharacterComponentTable::GetCounterComponent(character->GetComponentTable());
}

// The five states: the point and approach rules come with the hold, move, approach, follow
// and opportunity behaviour; the task states cancel their task when left.
class QuietState : public RunnerState {
public:
    bool Tick() override { return true; }
    bool IsIdle() const override { return true; }

protected:
    // The cast holds because these state classes are private to this source file and are used in
    // BehaviourModule34's own descriptors, so the owner is that module.
    BehaviourModule34* Module() const { return static_cast<BehaviourModule34*>(owner); }
};

class TaskState : public QuietState {
public:
    // Cancels whatever task is current, not one particular task. A state derived from this one
    // must therefore not leave a task behind that is meant to outlive it. The controller may be
    // absent, hence the null test.
    void Exit() override {
        Character* character = Module()->owner;
        if (character != nullptr && character->taskController != nullptr)
            TaskControllerBase::CancelCurrent(character->taskController);
    }
};

class HoldPointState : public TaskState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override;
    // Counts ticks that found a clearly better candidate. Tick compares it with a patience that
    // shrinks as the candidate's lead grows, and a tick whose candidate does not lead by enough
    // sets it back to 0.
    int32_t blockedTicks = 0;
};
class MoveToPointState : public TaskState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override;
    bool PushPointTask();
    int32_t blockedTicks = 0;
    // Where the walk began. ShouldTakePoint measures the held point from here as well as from the
    // owner's present position, which lets it tell a short walk from a long one that is nearly
    // over.
    Vec4 startPosition{};
    // 1 while ShouldTakePoint approves the held point. The move then runs in mode 0 with the
    // facing flag set; at 0 ChooseSpeedMode sets the pace.
    uint8_t pointAccepted = 0;
    // Set by a tick in which FaceOnTheWay asked for the default facing. The next tick pushes the
    // point task again before it looks at the running move.
    uint8_t repushRequested = 0;
};
// Walks toward the player's location, its pose set by the distance.
class ApproachPlayerState : public QuietState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override { return Module()->UpdateApproach(Module()->owner); }
    // Unlike the task states this one does not cancel its walk on leaving. It undoes the pose
    // scalar, which SetApproachPoseScalar has lowered while the player was near.
    void Exit() override { SetEntityPoseScalarOne(Module()->owner); }
};
// Keeps near the tracked character; the owner counts as busy meanwhile.
class FollowTrackedState : public QuietState {
public:
    void Enter(const void* /*argument*/) override {
        // While the owner is busy, the walks that other characters' modules make pass over it:
        // PassesTrackFilters and IsPathFree, for example, both turn a busy character away. Exit
        // has to clear the mark again, or the character would stay out of those choices.
        Character::SetBusy(Module()->owner, true);
        Character::SetModeCode(Module()->owner, 2, -1);
        // The first step is made on entry, so the walk is pushed together with the switch and does
        // not wait for the first tick.
        Module()->FollowTracked(Module()->owner);
    }
    bool Tick() override {
        Module()->FollowTracked(Module()->owner);
        return true;
    }
    void Exit() override {
        Character::SetBusy(Module()->owner, false);
        if (Module()->owner->taskController != nullptr)
            TaskControllerBase::CancelCurrent(Module()->owner->taskController);
    }
};
// Lasts while its one opportunity task runs.
class OpportunityState : public TaskState {
public:
    void Enter(const void* /*argument*/) override { Module()->StartOpportunityTask(Module()->owner); }
    bool Tick() override { return Module()->PollOpportunityTask(Module()->owner); }
};

}  // namespace

// States are told apart by the address of these descriptors: Decide and ModeTwoAllows compare
// CurrentState() with them. There must be one object per state, and a copy would not compare
// equal.
const StateDescriptor BehaviourModule34::kHoldPointState = MakeStateDescriptor<HoldPointState>("hold point");
const StateDescriptor BehaviourModule34::kMoveToPointState =
    MakeStateDescriptor<MoveToPointState>("move to point");
const StateDescriptor BehaviourModule34::kApproachPlayerState =
    MakeStateDescriptor<ApproachPlayerState>("approach player");
const StateDescriptor BehaviourModule34::kFollowTrackedState =
    MakeStateDescriptor<FollowTrackedState>("follow tracked");
const StateDescriptor BehaviourModule34::kOpportunityState =
    MakeStateDescriptor<OpportunityState>("opportunity");

// One record shared by all instances of the module. ChooseMode reads it to keep one particular
// owner out of mode 2.
BehaviourModule34::SpecialCharacter BehaviourModule34::specialCharacter;

namespace {

// Reached through kDecideProfile and kDetourProfile as indices, so the order of these entries has
// to follow those constants.
ProfileRecord g_profiles[BehaviourModule34::kProfileCount] = {
    {"module 34 decision"},
    {"module 34 detour test"},
};

}  // namespace

// `which` must be 0 or more and less than kProfileCount; it is used as an index without a test.
const ProfileRecord* BehaviourModule34::GetProfile(int32_t which) {
    return &g_profiles[which];
}

BehaviourModule34::BehaviourModule34() : BehaviourModule(kName) {
    // Weighs the two ends of the waiting times in Decide. Activate draws it anew, so the same
    // character may be patient in one activation and hasty in the next.
    personality = RandomFloat01();
    stateFlags &= static_cast<uint8_t>(~kStopRequested);
}

// MoveToPointState carries a counter, a position and two bytes, while the other four states have
// at most one counter. If another state grows past it, that state has to be named here instead.
size_t BehaviourModule34::GetLargestStateSize() const {
    return sizeof(MoveToPointState);
}

GameTime BehaviourModule34::Now() const {
    return GetOwnerClock(this)->now;
}

const StateDescriptor* BehaviourModule34::CurrentState() const {
    return runner.GetCurrentDescriptor();
}

// Serves the code that switches from outside a state's own tick, such as Decide, OpenOpportunity
// and Activate, and syncs the runner on the spot. Paths that run inside a state, such as
// ReturnToHold, call SwitchTo without the sync. The returned kSwitched can be handed straight back
// as the decision.
int32_t BehaviourModule34::SwitchAndSync(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
    StateRunner::Sync(&runner);
    return kSwitched;
}

bool BehaviourModule34::IsEligible(const Character* character) {
    if (character == nullptr || CharacterVariantD::CastAny(const_cast<Character*>(character)) == nullptr)
        return false;
    // Callers rely on this test: CanActivate reads the player's fields after it without asking
    // again whether there is a player. A player that cannot act ends the module on the next
    // Update, since that starts with the same test.
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr || player->IsActBlocked()) return false;
    return !Character::HasRequestDefinitionFlag(character);
}

bool BehaviourModule34::HasFirstTargetSpec(const EventTracker* tracker) {
    if (tracker == nullptr) return false;
    // A spec that names a point counts as set as soon as one component differs from kNoPosition. A
    // spec that names an entity counts while its handle is live, so one that pointed at a
    // character now gone is treated as unset.
    const EventTracker::TargetSpec& spec = tracker->targetSpecs[EventTracker::kFirstSpec];
    if (spec.pointMode != 0)
        return spec.point.x != kNoPosition.x || spec.point.y != kNoPosition.y ||
               spec.point.z != kNoPosition.z;
    return spec.entity.IsLive();
}

int32_t BehaviourModule34::GetPointKind(const Character* owner, int32_t variantFlag) const {
    // The hold and approach states pass 0 and the move state passes 1, so a moving owner searches
    // the neighbouring kind. Without engine counter A the flag is ignored and both search the same
    // kind.
    const int32_t v = Character::GetEngineCounterA(owner) != 0 ? variantFlag : 0;
    // Outside mode 2 this comes before the mode is looked at: with no idle related character
    // about, or with a variant E character nearest, both mode 0 and mode 1 use kind 33, or 34 on
    // the move. Otherwise mode 0 gives 25, mode 1 gives 27, and mode 2 gives 29 with a free path
    // and 31 without.
    if (mode != 2 && ((stateFlags & kRelatedIdle) == 0 || (relatedFlags & kNearestIsVariantE) != 0))
        return 33 + v;
    if (mode == 0) return 25 + v;
    if (mode == 2) return ((extraFlags & kPathFree) != 0 ? 29 : 31) + v;
    return 27 + v;
}

namespace {

// Opportunity tuning.
constexpr float kBallisticSearchRadius = 40.0f;
constexpr float kStoredValueLimit = 8.0f;
constexpr float kMarkLimit = 4.0f;
constexpr float kScreenMargin = 0.1f;
constexpr float kSpeedLimit = 7.0f;
constexpr float kWalkingSpeed = 2.0f;
constexpr float kSteeringLimit = 4.0f;  // squared
constexpr float kCarrierClearance = 3.0f;
constexpr float kPointUserSpacing = 12.0f;
constexpr float kPlainSpacing = 10.0f;
constexpr float kSpreadRadius = 15.0f;
constexpr float kSpreadRatio = 1.5f;
constexpr float kMotionLimit = 1.0f;
constexpr float kMinimumMotion = 0.1f;
constexpr float kMotionAlignmentLimit = 0.7f;
constexpr Vec4 kBodyHeight{0.0f, 1.8f, 0.0f, 0.0f};
constexpr uint64_t kReasonInventoryKey = 0xa4311670996f650a;
constexpr float kReasonRatioA = 0.5f;
constexpr float kReasonRatioB = 0.3f;
constexpr float kReasonFloor = 0.4f;
constexpr float kReasonCeiling = 0.8f;
constexpr float kCloseRange = 12.0f;
constexpr uint64_t kReasonTagA = 0x2755ac451e25edb8;
constexpr uint64_t kReasonTagB = 0x1f0d05eb8a0e0f3f;
constexpr uint32_t kUnaimableItemFlag = 1u << 12;

// The limits each kind of opportunity tests with its own value.
struct OpportunityLimits {
    float crowdRadius;
    // Indices into the definition's flag bytes, counted from 0. A nonzero byte refuses the
    // opportunity.
    int32_t definitionBytes[2];
    // Counted from 1, unlike the bytes above: the value 6 tests flags[5].
    int32_t typeFlags[2];  // flag N
    int64_t quietUnits;    // the tracker's time since its stamp B
    int64_t mountUnits;
    float targetMargin;
    float aimClearance;
    float playerRange;
    float ownerClearance;
    float ownerRange;
    // The first kind holds the smaller of the two measured distances against this limit, while the
    // second kind tests the target's distance to the player with it and leaves the other distance
    // to pathReach.
    float navigationReach;
    float pathReach;  // the second kind checks each distance on its own limit
    float ballisticClearance;
};
// Both tables are initialised by position, so a new field needs its value at the same place in
// each of them.
constexpr OpportunityLimits kFirstKind{8.0f,  {4, 5}, {6, 7}, 4500,  1800,  0.05f, 1.0f,
                                       30.0f, 1.0f,   40.0f,  25.0f, 25.0f, 1.0f};
constexpr OpportunityLimits kSecondKind{6.0f,  {6, 5}, {8, 7}, 1500,  4200,  0.1f, 1.5f,
                                        25.0f, 1.5f,   30.0f,  20.0f, 30.0f, 1.5f};

// What every condition reads; the two navigation distances are measured once, before the
// conditions, as the final reason test reads their out flags too.
struct OpportunityContext {
    BehaviourModule34* module;
    Character* owner;
    Character* player;
    EventTracker* tracker;
    Character* target;
    // The aim point from the target's snapshot, or the target's own position when FindOpportunity
    // found no aim. Together with the target's position it forms the line from which player and
    // owner must keep clear.
    Vec4 point;
    const BallisticEntry* entries;
    int32_t count;
    GameTime now;
    const OpportunityLimits* limits;
    bool secondKind;
    float targetToPlayer;  // E's navigation distance to P's probe position
    float aimToTarget;     // from P's aim origin to E's probe position
    bool targetOut;
    bool aimOut;
};

using OpportunityCondition = bool (*)(const OpportunityContext&);

Vec4 ProbeOf(const Character* character) {
    Vec4 out{};
    character->GetProbePosition(&out);
    return out;
}

Vec4 MotionOf(const Character* character) {
    Vec4 out{};
    character->GetMotionVector(&out);
    return out;
}

// v / |v|, or zero when shorter than `minimum`.
// A character faces along the z axis of its rotation; y is up.
Vec4 FacingOf(const Transform& transform) {
    return Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// A zero result makes a later Dot3 come out as 0. A test for more than 0.7 then fails and one for
// at most 0.7 passes, so callers must choose the comparison that suits a vector too short to have
// a direction. The second length test covers a minimum of 0.
Vec4 NormalisedOrZero(const Vec4& v, float minimum) {
    const float length = Length3(v);
    return length < minimum || length <= 0.0f ? Vec4{} : v * (1.0f / length);
}

// The navigation's distance from the character to the point; unknown is unreachable, with
// the out flag set.
float NavigationDistanceOf(const Character* character, const Vec4& point, bool* out) {
    const float distance = Character::NavDistanceTo(character, point, 0);
    *out = distance < 0.0f || distance == kUnreachablePathDistance;
    return *out ? kUnreachablePathDistance : distance;
}

// The path distance from `from` (the character's own location placed there) to `to`; the out
// flag is set when the path found stops short.
float PathDistanceBetween(const Character* character, const Vec4& from, const Vec4& to, bool* out) {
    NavQuery::Context* context = NavQuery::Global();
    const auto id = static_cast<uint64_t>(static_cast<uint32_t>(character->id));
    // The start is stored under the character's id for the query and given up again by Release, so
    // no return may be put between these calls. The flag starts at 1, which means a path counts as
    // complete unless the query says otherwise.
    NavQuery::PrepareLocation(context, id, from, 0);
    uint8_t reached = 1;
    const float distance = NavQuery::PathDistance(context, id, NavPoint::Make(to, {}), &reached);
    NavQuery::Release(context, id, kNoPosition);
    *out = reached == 0;
    return distance;
}

bool ModeIsNotOne(const OpportunityContext& c) {
    return c.module->mode != 1;
}
bool TrackerQuietLongEnough(const OpportunityContext& c) {
    return EventTracker::TimeSince(c.tracker, c.now) >= Units(900);
}
bool TriggersStayQuiet(const OpportunityContext& c) {
    return !EventTracker::EvaluateTriggers(c.tracker, c.owner, c.target);
}
bool ChancePasses(const OpportunityContext& c) {
    return EventTracker::CheckChance(c.tracker, c.owner);
}
bool TrackerMayTrigger(const OpportunityContext& c) {
    return EventTracker::MayTrigger(c.tracker, c.owner, nullptr);
}
bool ReactionTimeHasPassed(const OpportunityContext& c) {
    // The wait applies from level 4 upwards. The tier's time is held between 0 and 5 seconds: a
    // record of 7 waits 5, and a negative one does not wait at all.
    if (GetCategoryLevelSetting(2) <= 3) return true;
    const float wait = std::min(std::max(GetTierRecord2()->secondReactionTime, 0.0f), kReactionCap);
    return EventTracker::SecondsSince(c.tracker, c.now) >= wait;
}
bool OwnerEngagedLongAgo(const OpportunityContext& c) {
    return c.now - c.owner->engagement.engagementStamp >= Units(300);
}
// Without a related character the nearest distance is FLT_MAX, so the condition then passes.
bool NoCrowdAround(const OpportunityContext& c) {
    return c.module->nearestRelatedDistance >= c.limits->crowdRadius;
}
bool NoFirstTargetSpec(const OpportunityContext& c) {
    return !BehaviourModule34::HasFirstTargetSpec(c.tracker);
}
// A missing definition or type record refuses nothing. One set byte or flag among the listed ones
// is enough to refuse.
bool OwnerRecordsAllow(const OpportunityContext& c) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c.owner);
    if (definition != nullptr) {
        for (int32_t byte : c.limits->definitionBytes)
            if (definition->flagBytes[byte] != 0) return false;
    }
    const CharacterTypeRecord* type = c.owner->typeRef.typeRecord;
    if (type != nullptr) {
        for (int32_t flag : c.limits->typeFlags)
            if (type->flags[flag - 1]) return false;
    }
    return true;
}
bool TrackerQuietSinceB(const OpportunityContext& c) {
    return EventTracker::TimeSinceB(c.tracker, c.now) >= Units(c.limits->quietUnits);
}
// Not kept by the distinguished character's lookup, and passing the view test as such a
// character does.
bool TargetUnseenByTheDistinguished(const OpportunityContext& c) {
    return !Character::HasDistinguishedLookupEntry(c.target) && PassesDistinguishedViewTest(c.target);
}
// Example: a stored value of 3 passes for both kinds. A value of 6 passes for the second kind,
// while the first also needs the target's marked point on screen. A value of 9 fails for both.
bool StoredValueWithinLimit(const OpportunityContext& c) {
    const float stored = EventTracker::GetStoredFloat(c.tracker);
    if (stored > kStoredValueLimit) return false;
    return c.secondKind || stored <= kMarkLimit || Character::IsMarkedPointOnScreen(c.target, kScreenMargin);
}
// The readiness floor is the same 0.1 that the screen test uses as its margin, so a change to
// kScreenMargin moves both.
bool TargetAimReady(const OpportunityContext& c) {
    return c.target->engagement.aimReadiness >= kScreenMargin;
}
// Three things refuse: the target is among the player's recorded attackers, the player is in the
// alert state while the target passes the screen size test, or the target's response stamp is
// younger than Units(150).
bool TargetNotFacingThePlayer(const OpportunityContext& c) {
    if (EngagementRecord::HasAttacker(c.player->engagement, c.target->GetHandle())) return false;
    if (c.player->IsAlertState() && Character::PassesScreenSizeTest(c.target, 0)) return false;
    return c.now - c.target->engagement.responseStamp >= Units(150);
}
bool PlayerQuietSinceD(const OpportunityContext& c) {
    return PlayerStatus::TimeSinceD(c.player) >= Units(240);
}
// Example: at speed 5 a player without an item in hand passes; with one, the motion vector must be
// no longer than 2, as the limit of 4 is squared. At 2 or less the steering is not asked, and
// above 7 the condition fails either way.
bool PlayerMovesSteadily(const OpportunityContext& c) {
    Vec4 velocity{};
    c.player->GetVelocity(&velocity);
    const float speed = Length3(velocity);
    if (speed > kSpeedLimit) return false;
    if (speed <= kWalkingSpeed || !HasStanceFlag(c.player)) return true;
    const Vec4 steering = MotionOf(c.player);
    return Dot3(steering, steering) <= kSteeringLimit;
}
bool TargetFree(const OpportunityContext& c) {
    return !c.target->IsActBlocked() && !Character::IsOwnedHeldItemEngaged(c.target) &&
           !c.target->IsMounted();
}
bool TargetMountedLongAgo(const OpportunityContext& c) {
    return c.now - c.target->engagement.mountStamp >= Units(c.limits->mountUnits);
}
// A held item with the unaimable bit refuses before the screen test is made. A target without a
// ready component is not held to be blocking.
bool TargetOnScreenAndOpen(const OpportunityContext& c) {
    const auto* item = static_cast<const HeldItem*>(c.target->GetHeldItem());
    if (item != nullptr && item->definition != nullptr && (item->definition->flags & kUnaimableItemFlag) != 0)
        return false;
    if (!Character::IsMarkedPointOnScreen(c.target, c.limits->targetMargin)) return false;
    const CharacterComponent* ready =
        CharacterComponentTable::GetReadyComponent(c.target->GetComponentTable());
    return ready == nullptr || !CharacterComponent::IsBlocking(ready);
}
// The owner needs a valid, confirmed entry about the target whose confirmed time has reached
// Units(90). An owner without knowledge fails. The entry is read under the shared lock, which is
// held until the return.
bool OwnerConfirmedTheTarget(const OpportunityContext& c) {
    const ActorKnowledge* knowledge = c.owner->knowledge;
    if (knowledge == nullptr) return false;
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(knowledge, c.target->GetHandle());
    if (entry == nullptr || !entry->IsValid() || !entry->IsConfirmed()) return false;
    GameTime confirmed = 0;
    return *entry->GetConfirmedTime(&confirmed) >= Units(90);
}
// Player and owner must each stand far enough from the segment between the target and its aim
// point, and yet near enough to the target itself. The first kind, for example, asks for 1 of
// clearance from both, and for the player within 30 and the owner within 40.
bool LinesAreClear(const OpportunityContext& c) {
    const Vec4 e = c.target->transform.position;
    const Vec4 player = c.player->transform.position;
    const Vec4 owner = c.owner->transform.position;
    return SegmentDistance(player, e, c.point) >= c.limits->aimClearance &&
           Distance3(player, e) <= c.limits->playerRange &&
           SegmentDistance(owner, e, c.point) >= c.limits->ownerClearance &&
           Distance3(owner, e) <= c.limits->ownerRange;
}
bool TargetEquipFreeAndClearOfItsCarrier(const OpportunityContext& c) {
    if (Character::IsEquipBlocked(c.target)) return false;
    // The distance rule applies to a carrier record of mode 1 whose carrier still resolves. A
    // target with no record, another mode or a vanished carrier passes.
    const Character::CarrierRecord* carrier = Character::GetCarrierRecord(c.target);
    if (carrier == nullptr || carrier->mode != 1) return true;
    const WorldEntity* entity = carrier->carrier.Resolve();
    return entity == nullptr ||
           Distance3(c.target->transform.position, entity->transform.position) >= kCarrierClearance;
}
bool TargetMetThePlayerLately(const OpportunityContext& c) {
    WorldEntityManager* manager = GetWorldEntityManager();
    PairTimeTable* table = manager != nullptr ? manager->pairTimeTable : nullptr;
    return PairTimeTable::TimeSince(table, c.target->GetHandle(), c.player->GetHandle(), c.now) <= Units(90);
}
bool TargetTracksACharacter(const OpportunityContext& c) {
    EntityHandle fallback;
    c.target->GetFallbackTrackedHandle(&fallback);
    return IsKindOf(fallback, Character::StaticType());
}
bool PlayerNotActive(const OpportunityContext& c) {
    return !ActivityMonitor::IsActive(
        CharacterComponentTable::GetActivityMonitor(c.player->GetComponentTable()));
}
bool PlayerQuietOrLinkReady(const OpportunityContext& c) {
    if (PlayerStatus::TimeSinceA(c.player) >= Units(780)) return true;
    const Character* linked = Character::Cast(c.player->linkedEntity.Resolve());
    return linked != nullptr && Character::IsLinkReady(linked);
}
// With one related character or none there is nobody to keep apart from. Beyond that the nearest
// must be at least 12 from an owner in state A and 10 from another.
bool RelatedSpacedOut(const OpportunityContext& c) {
    if (c.module->relatedCount <= 1) return true;
    return c.module->nearestRelatedDistance >= (c.owner->IsInStateA() ? kPointUserSpacing : kPlainSpacing);
}
// The ratio of the two nearest distances is compared as a product: a nearest distance of 0
// would otherwise divide by zero.
bool RelatedSpreadAroundThePlayer(const OpportunityContext& c) {
    const BehaviourModule34* m = c.module;
    // The spread matters when more than one related character is alerted or one of type code 4 is
    // within 12 of the owner, and then only if the two nearest to the player are both closer than
    // 15. With the nearest at 4 the second must be 6 or more away: 7 passes and 5 fails.
    const bool crowded = m->alertedRelatedCount > 1 || m->nearestTypeFourDistance < kTypeFourRadius;
    if (!crowded || m->nearestToPlayerDistance >= kSpreadRadius ||
        m->secondNearestToPlayerDistance >= kSpreadRadius)
        return true;
    return m->secondNearestToPlayerDistance >= kSpreadRatio * m->nearestToPlayerDistance;
}
// A difference in motion of up to 1 passes without looking at directions. Beyond that the two must
// not head the same way, with the limit at a cosine of 0.7. If one of them stands still its
// direction is zero, the product is 0 and the test passes.
bool MotionsApart(const OpportunityContext& c) {
    const Vec4 p = MotionOf(c.player);
    const Vec4 e = MotionOf(c.target);
    if (Length3(p - e) <= kMotionLimit) return true;
    return Dot3(NormalisedOrZero(p, kMinimumMotion), NormalisedOrZero(e, kMinimumMotion)) <=
           kMotionAlignmentLimit;
}
// Example: with 30 from the target to the player and 20 from the aim to the target, the first kind
// passes, as the smaller value is within 25. The second kind fails, as it asks for 20 on the first
// distance by itself.
bool WithinNavigationReach(const OpportunityContext& c) {
    if (c.secondKind)
        return c.targetToPlayer <= c.limits->navigationReach && c.aimToTarget <= c.limits->pathReach;
    return std::min(c.targetToPlayer, c.aimToTarget) <= c.limits->navigationReach;
}
bool PlayerItemUnusedAgainstAReadyTarget(const OpportunityContext& c) {
    if (!c.target->IsItemReady() || c.now - c.player->lastActionStamp >= Units(720)) return true;
    const auto* item = static_cast<const HeldItem*>(c.player->GetHeldItem());
    return item == nullptr || item->useProgress < 1.0f;
}
bool ClearOfBallistics(const OpportunityContext& c) {
    const Vec4 foot = c.target->transform.position;
    const Vec4 head = foot + kBodyHeight;
    const float clearanceSq = c.limits->ballisticClearance * c.limits->ballisticClearance;
    for (int32_t i = 0; i < c.count; ++i) {
        const BallisticEntry& entry = c.entries[i];
        // The target's foot stands for the whole body when the time of closest approach is worked
        // out. A time of 0 or less means the entry is not getting closer any more, so it is
        // skipped.
        const float t = ClosestApproachTime(entry, foot);
        if (t <= 0.0f) continue;
        // The time is capped at the entry's longest flight time, so no position beyond the end of
        // its flight is tested. The distance is then taken to the whole body line from foot to
        // head, and a miss by less than the clearance refuses the opportunity.
        const Vec4 x = BallisticEntry::PositionAt(entry, std::min(t, entry.longestFlightTime));
        const float d = SegmentDistance(x, foot, head);
        if (d * d < clearanceSq) return false;
    }
    return true;
}
// Counts the entries that carry the key, one for each, and does not look at any quantity inside an
// entry. No inventory counts as 0.
int32_t InventoryCount(const Character* character, uint64_t key) {
    const auto* inventory = static_cast<const Inventory*>(character->GetInventory());
    if (inventory == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
        const InventoryItem* item = Inventory::GetItem(inventory, i);
        if (item != nullptr && item->id == key) ++n;
    }
    return n;
}
// A character without a counter reads as 0, which the callers treat like an empty one.
float RatioOf(const Character* character) {
    const CounterComponent* counter = CounterOf(character);
    return counter != nullptr ? CounterComponent::GetRatio(counter) : 0.0f;
}
// The final reason: whether the player's state gives the owner a reason to act now.
bool HasAReason(const OpportunityContext& c) {
    const Character* p = c.player;
    const Character* e = c.target;
    const float ratio = RatioOf(p);
    // Carrying at least one item with the key raises the threshold from 0.3 to 0.5, so the first
    // reason below can apply earlier.
    const float threshold = InventoryCount(p, kReasonInventoryKey) > 0 ? kReasonRatioA : kReasonRatioB;
    // The first reason needs a single alerted related character, an inactive weapon on the
    // player's side and no recent aim by the target. Failing it refuses nothing; the later reasons
    // are still tried.
    if (c.module->alertedRelatedCount == 1 && p->engagement.weaponActive == 0 &&
        c.now - e->engagement.aimStamp >= Units(780)) {
        if (ratio < threshold && e->IsIdleState() && e->IsAlertState() &&
            c.now - e->lastActionStamp < Units(780) && p->engagement.withinAim != 0)
            return true;
    }
    const bool seen =
        !Character::HasDistinguishedLookupEntry(c.owner) && PassesDistinguishedViewTest(c.owner);
    const bool itemReady = e->IsItemReady();
    // The tags, the posture and the hit responses count as reasons unless three things meet: the
    // player's ratio is at least 0.4, the owner is not seen and the target's item is ready. Any
    // one of them is then enough to answer yes.
    if (!(ratio >= kReasonFloor && !seen && itemReady)) {
        const CharacterComponentTable* table = p->GetComponentTable();
        if (TagSet::Has(&p->engagement.tags, kReasonTagA) || TagSet::Has(&p->engagement.tags, kReasonTagB) ||
            PostureState::IsActive(CharacterComponentTable::GetPostureState(table)) ||
            Character::AnyHitResponseActive(p))
            return true;
    }
    // From a ratio of 0.8 on, the distance reason below is closed at the higher levels, and at the
    // lower ones when the owner is not seen.
    if (ratio >= kReasonCeiling && (GetCategoryLevelSetting(2) > 3 || !seen)) return false;
    // The last reason is plain nearness: the target's item is not ready, both navigation distances
    // are known and the player is within 12 of the target.
    if (itemReady || c.targetOut || c.aimOut) return false;
    return Distance3(p->transform.position, e->transform.position) <= kCloseRange;
}

struct NumberedCondition {
    int32_t number;
    OpportunityCondition test;
};

// The number is what FirstFailingCondition reports; the order of testing is the order of the list.
// Conditions 1, 4 and 15 are absent because they belong to the second kind. Keep a condition's
// number the same in both lists, or the reported value would mean different things.
constexpr NumberedCondition kFirstKindConditions[] = {
    {2, TrackerQuietLongEnough},
    {3, TriggersStayQuiet},
    {5, TrackerMayTrigger},
    {6, ReactionTimeHasPassed},
    {7, OwnerEngagedLongAgo},
    {8, NoCrowdAround},
    {9, NoFirstTargetSpec},
    {10, OwnerRecordsAllow},
    {11, TrackerQuietSinceB},
    {12, TargetUnseenByTheDistinguished},
    {13, StoredValueWithinLimit},
    {14, TargetAimReady},
    {16, PlayerQuietSinceD},
    {17, PlayerMovesSteadily},
    {18, TargetFree},
    {19, TargetMountedLongAgo},
    {20, TargetOnScreenAndOpen},
    {21, OwnerConfirmedTheTarget},
    {22, LinesAreClear},
    {23, TargetEquipFreeAndClearOfItsCarrier},
    {24, TargetMetThePlayerLately},
    {25, TargetTracksACharacter},
    {26, PlayerNotActive},
    {27, PlayerQuietOrLinkReady},
    {28, RelatedSpacedOut},
    {29, RelatedSpreadAroundThePlayer},
    {30, MotionsApart},
    {31, WithinNavigationReach},
    {32, PlayerItemUnusedAgainstAReadyTarget},
    {33, ClearOfBallistics},
    {34, HasAReason},
};

// The order differs from the numbers in one place: 13 comes after 16. Conditions 3, 6, 25, 30, 32
// and 34 belong to the first kind alone, so this kind needs no reason from the player's state.
constexpr NumberedCondition kSecondKindConditions[] = {
    {1, ModeIsNotOne},
    {2, TrackerQuietLongEnough},
    {4, ChancePasses},
    {5, TrackerMayTrigger},
    {7, OwnerEngagedLongAgo},
    {8, NoCrowdAround},
    {9, NoFirstTargetSpec},
    {10, OwnerRecordsAllow},
    {11, TrackerQuietSinceB},
    {12, TargetUnseenByTheDistinguished},
    {14, TargetAimReady},
    {15, TargetNotFacingThePlayer},
    {16, PlayerQuietSinceD},
    {13, StoredValueWithinLimit},
    {17, PlayerMovesSteadily},
    {18, TargetFree},
    {19, TargetMountedLongAgo},
    {20, TargetOnScreenAndOpen},
    {21, OwnerConfirmedTheTarget},
    {22, LinesAreClear},
    {23, TargetEquipFreeAndClearOfItsCarrier},
    {24, TargetMetThePlayerLately},
    {26, PlayerNotActive},
    {27, PlayerQuietOrLinkReady},
    {28, RelatedSpacedOut},
    {29, RelatedSpreadAroundThePlayer},
    {31, WithinNavigationReach},
    {33, ClearOfBallistics},
};

// Stops at the first condition that fails and returns its number. The numbers start at 1, which
// leaves 0 free to mean that all conditions passed.
template <size_t N>
int32_t FirstFailing(const NumberedCondition (&conditions)[N], const OpportunityContext& context) {
    for (const NumberedCondition& condition : conditions) {
        if (!condition.test(context)) return condition.number;
    }
    return 0;
}

}  // namespace

int32_t BehaviourModule34::FirstFailingCondition(bool secondKind, Character* target, const Vec4& point,
                                                 const BallisticEntry* entries, int32_t count) {
    // -1 says that a participant or the owner's tracker is missing and nothing was tested.
    // TestOpportunityA and TestOpportunityB compare with 0, so for them it is a failure like the
    // others.
    Character* player = Character::Cast(GetPlayerCharacter());
    if (owner == nullptr || player == nullptr || target == nullptr || owner->eventTracker == nullptr)
        return -1;
    OpportunityContext context{};
    context.module = this;
    context.owner = owner;
    context.player = player;
    context.tracker = owner->eventTracker;
    context.target = target;
    context.point = point;
    context.entries = entries;
    context.count = count;
    // The clock is read once, so all conditions of one run measure their stamps against the same
    // moment.
    context.now = Now();
    context.limits = secondKind ? &kSecondKind : &kFirstKind;
    context.secondKind = secondKind;
    const Vec4 targetProbe = ProbeOf(target);
    context.targetToPlayer = NavigationDistanceOf(target, ProbeOf(player), &context.targetOut);
    // This path starts at the place the player aims from and not where the player stands, so the
    // two distances in the context can differ even though both connect player and target.
    context.aimToTarget =
        PathDistanceBetween(player, player->GetAimTransform().position, targetProbe, &context.aimOut);
    return secondKind ? FirstFailing(kSecondKindConditions, context)
                      : FirstFailing(kFirstKindConditions, context);
}

bool BehaviourModule34::TestOpportunityA(Character* target, const Vec4& point, const BallisticEntry* entries,
                                         int32_t count) {
    return FirstFailingCondition(false, target, point, entries, count) == 0;
}

bool BehaviourModule34::TestOpportunityB(Character* target, const Vec4& point, const BallisticEntry* entries,
                                         int32_t count) {
    return FirstFailingCondition(true, target, point, entries, count) == 0;
}

int32_t BehaviourModule34::FindOpportunity() {
    // The result is 0 for none, 1 for the first kind and 2 for the second. Mode 2 and a set first
    // spec leave early, since Decide handles the first spec by itself before it gets here. The
    // second spec must name a character; a point does not qualify.
    if (mode == 2 || owner == nullptr) return 0;
    const EventTracker* tracker = owner->eventTracker;
    if (tracker == nullptr || HasFirstTargetSpec(tracker)) return 0;
    const EventTracker::TargetSpec& spec = tracker->targetSpecs[EventTracker::kSecondSpec];
    if (spec.pointMode != 0) return 0;
    Character* target = Character::Cast(spec.entity.Resolve());
    if (target == nullptr) return 0;
    Vec4 point = target->transform.position;
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(target);
    if (snapshot != nullptr && snapshot->aim.x != CharacterSnapshot::kUnset) point = snapshot->aim;

    BallisticEntry entries[kBallisticCapacity];
    // The ballistic entries around the target are collected once and serve both kinds. At most
    // kBallisticCapacity of them fit, within 40 of the target.
    const int32_t count = BallisticRegistry::Collect(GetBallisticRegistry(), entries, kBallisticCapacity,
                                                     target->transform.position, kBallisticSearchRadius, 0);
    // The first kind is tried first, so when both would pass the answer is 1.
    if (TestOpportunityA(target, point, entries, count)) return 1;
    if (TestOpportunityB(target, point, entries, count)) return 2;
    return 0;
}

namespace {

// The guard choice.
constexpr uint64_t kUnguardedTypeKey = 0xe6cf291765a9791e;
constexpr float kGuardDistanceWeight = 0.5f;
constexpr float kWatchingFactor = 0.5f;
constexpr float kUnseenFactor = 2.0f;
constexpr float kIncumbentBonus = -2.0f;  // a negative bonus keeps the guarded character
// The starting value of the search for the lowest cost, so a character that costs 200 or more is
// not chosen even when it is alone.
constexpr float kGuardCostCeiling = 200.0f;
constexpr float kGuardValue = 24.0f;
constexpr float kGuardSecondValue = 0.08f;

// The tracked choice.
constexpr float kTrackingReach[2][2] = {{30.0f, 40.0f}, {40.0f, 50.0f}};  // [Z exists][O has lookup]
constexpr float kPursuitRadius = 8.0f;
constexpr float kTrackedWatchRadius = 10.0f;
// Indexed by whether the candidate is the one tracked before: that one tolerates others as near as
// 2, a new one asks for 3.
constexpr float kNeighbourRadius[2] = {3.0f, 2.0f};  // without Z, with Z
constexpr float kNeighbourHeightBand = 2.0f;
constexpr float kFarReach = 40.0f;
constexpr float kReadinessFloor = 0.3f;
constexpr float kMotionDistance = 10.0f;
constexpr float kMotionFactor = 1.5f;
// Index 0 is not used. Up to 14 the entries are reach limits, chosen in pairs in which the larger
// belongs to the character already tracked, so the choice does not flip between two of equal
// standing. From 15 on they are additions, deductions and the two bases used when the candidate's
// item is not ready.
constexpr float kReach[21] = {0.0f,  30.0f, 25.0f, 28.0f, 22.0f, 26.0f, 20.0f, 24.0f, 18.0f, 22.0f, 16.0f,
                              20.0f, 14.0f, 26.0f, 20.0f, 4.0f,  3.0f,  24.0f, 18.0f, 4.0f,  3.0f};
constexpr float kNoticeRange = 35.0f;
constexpr float kModeOneReach = 30.0f;
constexpr float kNearPlayerDistance = 6.0f;
constexpr float kNearFactor = 1.0f;
// Serves as a cosine in ChooseTrackedCharacter, as the random part of the hold time in
// MoveToPointState::Tick and as the lower speed bound in SettlesAtOwnPoint. A change here moves
// all of them.
constexpr float kBaseFraction = 0.5f;
constexpr float kTrackedMidRange = 20.0f;
constexpr float kRampBase = 4.0f;
constexpr float kRampStart = 5.0f;
constexpr float kRampEnd = 15.0f;
constexpr float kRampSpan = 10.0f;
constexpr float kRampRise = 6.0f;
constexpr float kRampCap = 10.0f;
constexpr float kProximityReach = 10.0f;
constexpr float kTrackCostCeiling = 1000.0f;
constexpr int32_t kTrackCapacity = 64;
constexpr uint32_t kPartnerApartFlags = (1u << 10) | (1u << 30);
constexpr uint8_t kUnpairedItemKind = 20;
constexpr float kProbeSideOffset = 0.5f;

bool IsUnreachableDistance(float d) {
    return d < 0.0f || d == kUnreachablePathDistance;
}

// What the candidate list asks of every character, without the type rules.
bool PassesTrackFilters(const Character* owner, Character* e, GameTime now, bool* itemRuleFailed) {
    if (e == owner || !TeamRelations::Test(owner->team, e->team)) return false;
    if (e->IsActBlocked() || e->IsExcludedFromGroup() || CharacterVariantA::CastAny(e) != nullptr)
        return false;
    if (e->IsBlockedStateA(nullptr, 0, 0) || e->IsMounted()) return false;
    if (now - e->engagement.mountStamp < Units(720)) return false;
    if (e->IsBusy() || Character::IsOwnedHeldItemEngaged(e) || Character::IsTypeCode16(e)) return false;
    if (e->engagement.blockedStateB != 0) return false;
    Vec4 probe{};
    e->GetProbePosition(&probe);
    {
        // The inner scope limits the occupancy lock to this one lookup, so it is not held while
        // the rest of the character is examined.
        OccupancyLockScope scope;
        if (OccupancyRegistry::IsTaken(scope.registry, probe)) return false;
    }
    // The item rule is reported and not applied: a kind-2 item of category 19 to 21 sets the flag,
    // and the caller decides, because it lets the linked character through. The flag is written on
    // the way to a true result, so it has no meaning after a false one.
    const auto* item = static_cast<const HeldItem*>(e->GetHeldItem());
    *itemRuleFailed = item != nullptr && item->kind == 2 && item->definition != nullptr &&
                      item->definition->category >= 19 && item->definition->category <= 21;
    return true;
}

// The byte counts from 0 and the type flag from 1: (2, 3) reads flagBytes[2] and flags[2]. Missing
// records count as clear.
bool OwnerFlagsClear(const Character* owner, int32_t definitionByte, int32_t typeFlag) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(owner);
    if (definition != nullptr && definition->flagBytes[definitionByte] != 0) return false;
    const CharacterTypeRecord* type = owner->typeRef.typeRecord;
    return type == nullptr || !type->flags[typeFlag - 1];
}

// The partner of `player` among an item's four users: a player among the first two pairs with
// the first of the last two (unless the item keeps them apart), one among the last two with the
// first of the first two (unless the item is of kind 20).
const WorldEntity* PartnerUser(const HeldItem* item, const Character* player) {
    if (item == nullptr) return nullptr;
    const WorldEntity* users[HeldItem::kEntityRecordCount];
    for (int32_t i = 0; i < HeldItem::kEntityRecordCount; ++i)
        users[i] = item->entityRecords[i].entity.Resolve();
    if (users[0] == player || users[1] == player) {
        const uint32_t flags = item->definition != nullptr ? item->definition->flags : 0;
        if ((flags & kPartnerApartFlags) != 0) return nullptr;
        // If the first of the pair does not resolve, the second is returned, and that may be null
        // as well. The caller compares the result with real candidates, so null matches none of
        // them.
        return users[2] != nullptr ? users[2] : users[3];
    }
    if (users[2] == player || users[3] == player) {
        if (item->kind == kUnpairedItemKind) return nullptr;
        return users[0] != nullptr ? users[0] : users[1];
    }
    return nullptr;
}

// Both probes from the candidate to either side of the linked character must be clear.
bool ProbesBesideClear(const Character* candidate, const Character* linked) {
    const Vec4 from = ProbeOf(candidate);
    const Vec4 side = Transform::Rotate(&linked->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // The probes end beside the linked character and not inside it: with a radius of 0.4 they aim
    // 0.9 to the right and 0.9 to the left of its position.
    const float reach = Character::GetRadius(linked) + kProbeSideOffset;
    for (const float sign : {1.0f, -1.0f}) {
        RequestRecord264 request;
        RequestRecord264::Init(&request, from, linked->transform.position + side * (sign * reach), 0);
        if (SubmitProbeRequest(&request) != 0) return false;
    }
    return true;
}

// Rises in a straight line from 4 at a distance of 5 to 10 at 15. A distance of 10, for example,
// gives 4 + 5 / 10 * 6 = 7.
float RampLimit(float remembered) {
    if (remembered <= kRampStart) return kRampBase;
    if (remembered >= kRampEnd) return kRampCap;
    return kRampBase + (remembered - kRampStart) / kRampSpan * kRampRise;
}

}  // namespace

void BehaviourModule34::ChooseGuardedCharacter() {
    EventTracker* tracker = owner != nullptr ? owner->eventTracker : nullptr;
    if (tracker == nullptr) return;
    EventTracker::TargetSpec& guard = tracker->targetSpecs[EventTracker::kPartnerSpec];
    // The incumbent is resolved before the spec is cleared, since the cost below favours it.
    // Clearing first means that a missing player or an empty choice leaves nobody guarded.
    const WorldEntity* incumbent = guard.entity.Resolve();
    guard.entity.Clear();
    guard.point = kNoPosition;
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return;

    const GameTime now = Now();
    Character* winner = nullptr;
    float best = kGuardCostCeiling;
    ModuleSteps::WalkCharacters([&](Character* e) {
        if (e == owner || !IsRelated(owner, e) || HoldsStandAsideKey(e)) return;
        if (e->typeRef.key == kUnguardedTypeKey) return;
        if (CharacterVariantE::CastAny(e) != nullptr) {
            const int32_t code = TypeCodeOf(e);
            if (code == 5 || code == 7) return;
        }
        const CharacterComponent* ready = CharacterComponentTable::GetReadyComponent(e->GetComponentTable());
        // A ready component stamped within Units(900) puts the character out of the choice, the
        // incumbent included. A character without the component passes.
        if (ready != nullptr && now - CharacterComponent::GetStamp(ready) <= Units(900)) return;
        const float dOE = Distance3(owner->transform.position, e->transform.position);
        const float dPE = Distance3(player->transform.position, e->transform.position);
        // Example: 10 from the owner and 6 from the player cost 10 * 0.5 + 6 = 11. Watching halves
        // that to 5.5, and having no distinguished lookup entry doubles it back to 11. The
        // incumbent then pays 2 less, so another must be better by more than 2 to replace it.
        float cost = (dOE * kGuardDistanceWeight + dPE) * (e->IsWatching() ? kWatchingFactor : kUnitValue) *
                     (Character::HasDistinguishedLookupEntry(e) ? kUnitValue : kUnseenFactor);
        if (e == incumbent) cost += kIncumbentBonus;
        if (cost < best) {
            best = cost;
            winner = e;
        }
    });
    if (winner == nullptr || !winner->GetHandle().IsLive()) return;
    // Starting from a fresh spec resets the fields not set below. Nothing from the previous choice
    // can linger in them.
    guard = EventTracker::TargetSpec{};
    guard.value = kGuardValue;
    guard.pointMode = 0;
    guard.entity = winner->GetHandle();
    guard.secondValue = kGuardSecondValue;
    guard.flag = 1;
    guard.point = kNoPosition;
}

void BehaviourModule34::ChooseTrackedCharacter(Character* o) {
    EventTracker* tracker = o != nullptr ? o->eventTracker : nullptr;
    if (tracker == nullptr) return;
    // The former choice is remembered and then cleared. Every early return below therefore leaves
    // nobody tracked, and Decide takes the owner out of the follow state in the same pass. The
    // remembered one still gets wider limits if the choice is made again.
    Character* z = Character::Cast(tracker->tracked.Resolve());
    EventTracker::ClearTrackedEntity(tracker);
    const GameTime now = Now();
    if (mode == 2 || !EventTracker::HasExpired(tracker, now) ||
        EventTracker::TimeSinceE(tracker, now) < Units(1650))
        return;
    // With a linked character the waiting time after a reassignment and the reach to the player
    // are not asked. Without one the reach is 30 at the least and grows to 50 when somebody was
    // tracked before and the owner has a lookup entry.
    if (linkedCharacter == nullptr) {
        if (now - tracker->reassignmentStamp < Units(1200)) return;
        if (playerDistance > kTrackingReach[z != nullptr][Character::HasDistinguishedLookupEntry(o)]) return;
    }
    const Vec4 ownerProbe = ProbeOf(o);
    {
        // An owner whose own spot is taken chooses nobody. The scope ends before the world lock is
        // taken further down, so the two locks are not held together here.
        OccupancyLockScope scope;
        if (OccupancyRegistry::IsTaken(scope.registry, ownerProbe)) return;
    }
    Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return;

    // The partners of the player through its own held item and its linked character's.
    const Character* playerLinked = Character::CastAny(player->linkedEntity.Resolve());
    const WorldEntity* partners[2] = {
        PartnerUser(static_cast<const HeldItem*>(player->GetHeldItem()), player),
        playerLinked != nullptr
            ? PartnerUser(static_cast<const HeldItem*>(playerLinked->GetHeldItem()), player)
            : nullptr};

    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    // Held in shared mode from here to the end of the function. It covers the walk as well as the
    // later loops, which go on using the raw character pointers collected in it.
    ScopedSharedLock worldLock(&manager->worldLock);
    Character* candidates[kTrackCapacity];
    int32_t count = 0;
    Character* filtered[kTrackCapacity];
    int32_t filteredCount = 0;
    WorldEntity* remembered = nullptr;
    Vec4 rememberedPosition = kNoPosition;
    ModuleSteps::WalkCharacters([&](Character* e) {
        if (e == o) return;
        // A character that holds a point and tracks somebody leaves two notes: whom it tracks and
        // where it stands. If several do so, the last one walked remains. This comes before the
        // filters, so characters that are no candidates themselves can leave the notes too.
        if ((e->pointHoldingFlags & Character::kPointHeld) != 0 && e->eventTracker != nullptr) {
            if (WorldEntity* tracked = e->eventTracker->tracked.Resolve()) {
                remembered = tracked;
                rememberedPosition = e->transform.position;
            }
        }
        if (!OwnerFlagsClear(o, 2, 3)) return;
        bool specialItem = false;
        if (!PassesTrackFilters(o, e, now, &specialItem)) return;
        // The neighbour counts below ask the same filters: they are asked once, here.
        if (filteredCount < kTrackCapacity) filtered[filteredCount++] = e;
        if (count >= kTrackCapacity) return;
        if (specialItem && e != linkedCharacter && !OwnerFlagsClear(o, 3, 4)) return;
        const int32_t code = TypeCodeOf(e);
        // Codes 3, 5 and 7 are turned away outright, while code 4 is accepted for the linked
        // character alone.
        if (code == 3 || code == 5 || code == 7 || (code == 4 && e != linkedCharacter)) return;
        if (ShouldProcessEntity(o, e)) return;
        candidates[count++] = e;
    });

    const Vec4 p = player->transform.position;
    const Vec4 ownerPosition = o->transform.position;
    const InventoryItem* preferred = EventTracker::GetPreferredItem(tracker, o);
    const bool s3 = preferred != nullptr && preferred->state == 3;
    Character* winner = nullptr;
    float best = kTrackCostCeiling;
    for (int32_t i = 0; i < count; ++i) {
        Character* e = candidates[i];
        const Vec4 position = e->transform.position;
        const float dPE = Distance3(p, position);
        const float dOE = Distance3(ownerPosition, position);
        const bool isZ = e == z;
        // The candidate counts as pursued by either of two signs: it is the last attacker on the
        // player's list, within 8 of the player, or it has aimed at the player lately, within 10.
        // For Units(900) after an interrupt during a linked follow the signs are ignored.
        const bool pursued =
            now - interruptStamp > Units(900) &&
            ((PlayerStatus::TimeSinceA(player) < Units(570) && player->engagement.attackerCount > 0 &&
              player->engagement.attackers[player->engagement.attackerCount - 1] == e->GetHandle() &&
              dPE < kPursuitRadius) ||
             (now - e->engagement.aimStamp < Units(570) &&
              e->engagement.targetHandle == player->GetHandle() && dPE < kTrackedWatchRadius));
        const bool itemLinked = e == partners[0] || e == partners[1];
        if (linkedCharacter == nullptr) {
            if (itemLinked || e->IsBusy() || pursued) continue;
            if (e == remembered && now - e->engagement.engagementStamp > Units(450)) continue;
            // Counts the filtered characters around the candidate within the radius and a height
            // band of 2. One fighter among them refuses the candidate; another neighbour refuses a
            // new candidate but not the one tracked before.
            int32_t near = 0;
            bool fighter = false;
            for (int32_t j = 0; j < filteredCount; ++j) {
                const Character* other = filtered[j];
                if (other == e ||
                    HorizontalDistance(other->transform.position, position) >= kNeighbourRadius[isZ])
                    continue;
                if (std::fabs(other->transform.position.y - position.y) >= kNeighbourHeightBand) continue;
                ++near;
                fighter = fighter || IsFighterCode(TypeCodeOf(other));
            }
            if (fighter || (near > 0 && !isZ)) continue;
        }

        bool outFromE = false;
        bool outFromO = false;
        // The length of the way from the candidate is not used. The call is made for its out flag,
        // which the later checks read: they want the way known in both directions.
        NavigationDistanceOf(e, ownerProbe, &outFromE);
        const float q = NavigationDistanceOf(o, ProbeOf(e), &outFromO);
        const CharacterComponent* ready = CharacterComponentTable::GetReadyComponent(e->GetComponentTable());
        const bool rf1 = ready != nullptr && CharacterComponent::IsEngaged(ready, 0);
        const bool rf2 = ready != nullptr && CharacterComponent::StateTestD(ready);
        const bool rt3 = ready != nullptr && CharacterComponent::StateTestB(ready);
        const bool rt4 = ready != nullptr && CharacterComponent::StateTestC(ready);
        if (IsUnreachableDistance(q)) continue;
        // A newcomer more than 40 away is passed over if its ready component is not engaged and
        // its event stamp is recent. The former choice and linked situations are exempt.
        if (z == nullptr && q > kFarReach && linkedCharacter == nullptr && !rf1 &&
            now - e->engagement.eventStamp < Units(900))
            continue;
        // The player's motion as seen from the candidate. A positive product with the direction
        // from candidate to player means that the two are drawing apart.
        const Vec4 relative = MotionOf(player) - MotionOf(e);
        if (linkedCharacter == nullptr) {
            if (ready != nullptr && CharacterComponent::StateTestA(ready)) continue;
            // An engaged candidate that fails the second state test needs a readiness of 0.3. It
            // is also refused while the player, nearby, is moving away from it at more than 1.
            if (rf1 && !rf2) {
                if (CharacterComponent::GetReadiness(ready) < kReadinessFloor) continue;
                if (dPE < kMotionDistance && dPE < dOE * kMotionFactor && Length3(relative) > kMotionLimit &&
                    Dot3(NormalisedOrZero(relative, kMinimumMotion),
                         NormalisedOrZero(p - position, kMinimumMotion)) > kMotionAlignmentLimit)
                    continue;
            }
        }
        // The triggers widen the reach limits further down, but outside mode 0 the flag is false
        // whatever they say.
        const bool trig = EventTracker::EvaluateTriggers(tracker, o, e) && mode == 0;
        // The first branch that fits sets the reach. Example for a former choice with its item
        // ready: 26, plus 4 with the trigger, minus 3 when the owner's preferred item is in state
        // 3, makes 27. A new one with no item ready, no trigger and another preferred item gets
        // 18.
        float limit = 0.0f;
        bool laterChecks = true;
        if (linkedCharacter != nullptr) {
            limit = isZ ? kReach[1] : kReach[2];
            laterChecks = false;
        } else if (!o->IsIdleState()) {
            limit = isZ ? kReach[3] : kReach[4];
        } else if (rf1 && rf2) {
            limit = isZ ? kReach[5] : kReach[6];
            laterChecks = false;
        } else if (rt3) {
            limit = trig ? (isZ ? kReach[7] : kReach[8]) : (isZ ? kReach[9] : kReach[10]);
        } else if (rt4) {
            limit = trig ? (isZ ? kReach[3] : kReach[9]) : (isZ ? kReach[11] : kReach[12]);
        } else if (rf1) {
            limit = trig ? (isZ ? kReach[3] : kReach[11]) : (isZ ? kReach[11] : kReach[12]);
        } else if (e->IsItemReady()) {
            limit = (isZ ? kReach[13] : kReach[14]) + (trig ? kReach[15] : 0.0f) - (s3 ? kReach[16] : 0.0f);
        } else {
            limit = (trig ? kReach[17] : kReach[18]) + (isZ ? kReach[19] : 0.0f) - (s3 ? kReach[20] : 0.0f);
        }
        if (q > limit) continue;
        // Skipped for a linked situation and for a candidate that passes both the engaged test and
        // the second state test. The others need a fresh notice stamp when the player is beyond
        // 35, and navigation distances known in both directions.
        if (laterChecks) {
            if (playerDistance > kNoticeRange && now - e->engagement.noticeStamp > Units(1200)) continue;
            if (outFromE || outFromO) continue;
            if (z == nullptr && mode == 1 && q > kModeOneReach &&
                now - e->engagement.secondNoticeStamp > Units(1080))
                continue;
        }
        if (linkedCharacter == nullptr || !(itemLinked || e->IsBusy() || pursued)) {
            // Turns down a candidate within 6 of the player when the player is nearer to it than
            // the owner and both would reach it from within 60 degrees of the same side. The
            // linked case skips this for a candidate tied to the player by an item, busy or
            // pursued.
            if (dPE < kNearPlayerDistance && dPE < dOE * kNearFactor &&
                Dot3(NormalisedOrZero(position - p, kMinimumMotion),
                     NormalisedOrZero(position - ownerPosition, kMinimumMotion)) > kBaseFraction)
                continue;
        }
        if (linkedCharacter != nullptr && trig) {
            const float dRem =
                rememberedPosition == kNoPosition ? FLT_MAX : Distance3(position, rememberedPosition);
            // Gives way to the character whose position was noted in the walk. A candidate 3 from
            // the owner and 2 from that position is skipped, since 3 is more than 2 and under the
            // ramp's 4; at 5 from the owner it would stay. Without a note the distance is FLT_MAX
            // and the rule does not apply.
            if (dOE > dRem && dOE < kTrackedMidRange && dOE < RampLimit(dRem)) continue;
            if (e != linkedCharacter || !OwnerFlagsClear(o, 6, 9)) continue;
        }
        if (linkedCharacter != nullptr && !ProbesBesideClear(e, linkedCharacter)) continue;
        // The owner's way to the candidate, plus a charge for standing close to the player. With a
        // way of 12, a candidate 4 from the player costs 12 + 6 = 18 and one 15 from the player
        // costs 12.
        const float cost = std::max(0.0f, kProximityReach - dPE) + q;
        if (cost < best) {
            best = cost;
            winner = e;
        }
    }
    if (winner != nullptr) EventTracker::SetTrackedEntity(tracker, winner->GetHandle(), now);
}
namespace {

// Points.
constexpr float kHoldRange = 2.0f;
constexpr float kFarHoldDistance = 15.0f;
constexpr float kHoldSeconds = 3.0f;
constexpr float kScoreFloor = 0.5f;
constexpr float kMidRange = 20.0f;
constexpr float kHoldLowRatio = 0.3f;
constexpr float kHoldMidRatio = 0.6f;
constexpr float kLowReach = 3.0f;
constexpr float kMidReach = 6.0f;
constexpr float kProbeRange = 25.0f;
constexpr float kGain = 1.5f;
constexpr float kModeTwoGain = 1.2f;
constexpr float kPointScore = 0.2f;
constexpr float kModeOnePointScore = 0.3f;
constexpr float kPatienceScale = 4.0f;
constexpr float kPatienceExponent = 1.0f;
constexpr int32_t kPatienceCap = 10;
// Both the test for standing on a point and the one for settling use this radius, so an owner that
// settles also counts as being at its point.
constexpr float kArrivalRadius = 0.75f;
// Settling at a point on the owner itself: between these speeds, for a random while.
constexpr float kSettleSpeed = 1.5f;
constexpr float kHoldBase = 2.0f;
// Facing on the way to an object point.
constexpr float kTrackedFaceDistance = 2.0f;
constexpr float kPlainFaceDistance = 1.0f;
constexpr uint64_t kUnitMoveKey = 0x91aaf91fc7515743;
// The view test of the hold state: where the aim shapes sit below the aim points, and how
// near the view line one must come to count as seen.
constexpr Vec4 kAimOffsets[3] = {
    {0.0f, -0.3f, 0.0f, 0.0f}, {0.0f, 0.9f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f, 0.0f}};
constexpr float kViewMinimumLength = 1e-4f;
constexpr float kViewBackFactor = 1.0f;
constexpr float kViewForwardFactor = 100.0f;
constexpr float kAimRadius = 0.6f;
constexpr uint32_t kSecondAimFlag = 0x10;
constexpr float kMinimumSquaredMove = 1.0f;
constexpr float kMoveGain = 1.5f;
constexpr float kModeTwoMoveGain = 1.2f;
constexpr float kMoveScore = 0.2f;
constexpr float kNearDistance = 5.0f;
constexpr float kFighterClearance = 8.0f;
constexpr float kSpeedRange = 25.0f;
constexpr float kFighterFloor = 4.0f;
// The take limits L1 to L19 (index 0 unused).
constexpr float kTake[20] = {0.0f,  3.0f, 2.0f, 4.0f, 1.0f, 36.0f, 4.0f,  2.0f,  10.0f, 6.0f,
                             15.0f, 8.0f, 5.0f, 4.0f, 8.0f, 6.0f,  12.0f, 10.0f, 6.0f,  9.0f};
constexpr float kFacingCosine = 0.5f;
constexpr float kSharedRequestSeconds = 0.5f;
constexpr uint64_t kPointController = 0x23dfcc0b7c7bb7dd;
constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
constexpr uint64_t kFaceKey = 0x848f51275bcbfdc2;
constexpr GameTime kRetryDelay = Units(390);
// A path counts as a detour when it is this much longer than the navigation's distance.
constexpr float kDetourFloor = 3.0f;
constexpr float kPathDetourFactor = 1.8f;
constexpr float kDetourMargin = 6.0f;

InteractionRecord* HeldPointOf(const Character* owner) {
    return Character::GetInteractionRecord(const_cast<Character*>(owner));
}

bool PointPosition(const InteractionRecord* record, Vec4* out) {
    return InteractionRecord::IsValid(record) && InteractionRecord::GetPosition(record, out);
}

// The distance from the character to the point, or the largest distance.
float DistanceToPoint(const Character* character, const InteractionRecord* record) {
    Vec4 at{};
    if (!PointPosition(record, &at)) return FLT_MAX;
    return Distance3(character->transform.position, at);
}

// The held point lies within `range` of the character.
bool IsInteractionPointInRange(const Character* character, float range) {
    return DistanceToPoint(character, HeldPointOf(character)) <= range;
}

// The character stands on its held point.
bool IsAtPoint(const Character* character) {
    return IsInteractionPointInRange(character, kArrivalRadius);
}

// The navigation's distance to the held point, or the largest distance without one.
float NavDistanceToHeldPoint(const Character* character) {
    Vec4 at{};
    if (!PointPosition(HeldPointOf(character), &at)) return FLT_MAX;
    LocationRef location;
    location.position = at;
    return Character::NavDistanceTo(character, location);
}

bool IsProbeTaken(const Character* character) {
    OccupancyLockScope scope;
    return OccupancyRegistry::IsTaken(scope.registry, ProbeOf(character));
}

// A candidate list is fresh when its kind was searched at this clock time.
void RefreshPointSearch(Character* owner, int32_t kind, GameTime now) {
    // The candidate found is thrown away. The call is made so that the kind has been searched and
    // stamped by the time a tick asks for it. Kinds without a slot are searched but leave no
    // stamp.
    InteractionRecord empty;
    Character::FindFreeInteractionPoint(owner, kind, &empty, false, nullptr, false);
    if (kind >= 0 && kind < Character::kSlotStampCount) owner->slotStamps[kind] = now;
}

bool IsKindFresh(const Character* owner, int32_t kind, GameTime now) {
    // Equality is meant and not an age: the kind must have been searched at exactly this clock
    // reading. FindPoint stamps with the `now` its caller passes on to this test, so a kind
    // outside the stamp table is the case that fails.
    return kind >= 0 && kind < Character::kSlotStampCount && owner->slotStamps[kind] == now;
}

// A candidate of the kind (c) and the held point's score (s); false without a candidate.
bool FindPoint(Character* owner, int32_t kind, InteractionRecord* candidate, float* heldScore, GameTime now) {
    const bool found = Character::FindFreeInteractionPoint(owner, kind, candidate, false, nullptr, false);
    if (kind >= 0 && kind < Character::kSlotStampCount) owner->slotStamps[kind] = now;
    // The held score is 0 without a valid held point. Both ticks take such a score as a free hand
    // to accept a candidate.
    const InteractionRecord* held = HeldPointOf(owner);
    *heldScore = InteractionRecord::IsValid(held) ? held->weight : 0.0f;
    return found && InteractionRecord::IsValid(candidate);
}

// Writing an initialised empty record is how a held point is given up; afterwards the validity
// test on the held point fails.
void ReleasePoint(Character* owner) {
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(owner, empty, 0);
}

// The knowledge record has gone unrefreshed for longer than `units`.
bool IsStaleFor(const KnowledgeEntryBase* entry, int64_t units) {
    GameTime since = 0;
    return *entry->TimeSince(&since) > Units(units);
}

bool IsRecentFor(const KnowledgeEntryBase* entry, int64_t units) {
    return !IsStaleFor(entry, units);
}

TaskNode* CurrentTaskOf(const Character* owner) {
    return owner->taskController != nullptr ? TaskControllerBase::GetCurrentState(owner->taskController)
                                            : nullptr;
}

MoveToTask* CurrentMoveTask(const Character* owner) {
    TaskNode* task = CurrentTaskOf(owner);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())
               ? static_cast<MoveToTask*>(task)
               : nullptr;
}

}  // namespace

void BehaviourModule34::GetHoldFlags(const Character* o, uint8_t* engage, uint8_t* point) const {
    // `engage` goes to 0 when the owner holds back and a free related character is about. The hold
    // task receives it as its permission to pause, and `point` as its enabled option.
    const bool holdsBack = (stateFlags & kHoldsBack) != 0;
    *engage = !(holdsBack && freeRelatedCount != 0) ? 1 : 0;
    const InteractionRecord* held = HeldPointOf(o);
    // A held point is weak in mode 0, when it is missing, when its score is under 0.5 or when it
    // is of kind 1. The validity test comes before the score is read.
    const bool weak = mode == 0 || !InteractionRecord::IsValid(held) || held->weight < kScoreFloor ||
                      InteractionRecord::GetKind(held) == 1;
    const EventTracker* tracker = o->eventTracker;
    const GameTime now = Now();
    *point = 1;
    // Weakness, mode 2, a missing tracker or a tracker stamp younger than 3 seconds each switch
    // the point off. After this return the tracker can be used without another null test.
    if (weak || mode == 2 || tracker == nullptr || EventTracker::SecondsSince(tracker, now) < kHoldSeconds) {
        *point = 0;
        return;
    }
    EntityHandle fallback;
    o->GetFallbackTrackedHandle(&fallback);
    // While holding back, the point stays on if the tracker's contact is the character the owner
    // tracks as its fallback, or if the last contact time is still under Units(150).
    if (holdsBack && !(tracker->contact == fallback) && EventTracker::TimeSinceF(tracker, now) >= Units(150))
        *point = 0;
}

void BehaviourModule34::UpdateHoldMode(Character* o, const InteractionRecord& point, bool skip) {
    const float q = RatioOf(o);
    float reach = 0.0f;
    // The lower the owner's ratio, the shorter the reach: under 0.3 it is 3; under 0.6, or in the
    // special state, it is 6. Otherwise it stays 0, and since the distance cannot be less than 0
    // the point is then not in reach.
    if (!skip) {
        if (q < kHoldLowRatio)
            reach = kLowReach;
        else if (q < kHoldMidRatio || o->IsInSpecialState())
            reach = kMidReach;
    }
    const float d = DistanceToPoint(o, &point);
    const bool near = (mode == 1 || mode == 2) && IsAtPoint(o);
    const bool inReach =
        freeRelatedCount != 0 && mode == 1 && InteractionRecord::GetKind(&point) == 0 && reach > d;
    // The flag outlives this call: MoveToPointState::Tick leaves the mode code alone while it is
    // set.
    stateFlags = static_cast<uint8_t>((stateFlags & ~kPointInReach) | (inReach ? kPointInReach : 0));
    const EventTracker* tracker = o->eventTracker;
    // Mode code 3 is set after a recent tracker stamp, or while a free related character is about
    // and the owner is near its point or has it in reach.
    const bool press = (tracker != nullptr && EventTracker::TimeSince(tracker, Now()) < Units(300)) ||
                       (freeRelatedCount != 0 && (inReach || near));
    Character::SetModeCode(o, press ? 3 : 2, -1);
}

bool BehaviourModule34::IsPointInUseRange(const Character* o) const {
    const InteractionRecord* held = HeldPointOf(o);
    if (!InteractionRecord::IsValid(held)) return false;
    const uint8_t kind = InteractionRecord::GetKind(held);
    if (kind == 5 || kind == 7) return false;
    if ((InteractionRecord::GetFlags(held) & kUsablePointFlag) == 0) return false;
    return IsInteractionPointInRange(o, kHoldRange);
}

bool BehaviourModule34::IsProbeAreaFree() const {
    // Asked in two places: SettlesAtOwnPoint needs it to start a timed hold, and
    // HoldPointState::Tick needs it to keep one going. A false answer there ends the hold at once.
    // A knowledge record that has gone Units(105) without a refresh is enough for false.
    if (mode != 0 || playerDistance > kProbeRange || owner == nullptr || Character::IsItemActionActive(owner))
        return false;
    if (owner->lookAheadValidator != nullptr && owner->lookAheadValidator->flag != 0) return false;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(owner);
    if (primary == nullptr || !IsRecentFor(primary, 105)) return false;
    if (Character::IsModeWord3(owner, true) || owner->modeCode == 3) return false;
    return !IsProbeTaken(owner);
}

int32_t BehaviourModule34::ChooseSpeedMode(const Character* o) const {
    const float x = NavDistanceToHeldPoint(o);
    // The first rule that applies decides, so their order matters. A taken spot gives 2 even when
    // nobody is about, and with nobody free about the owner goes at 1 whatever the mode.
    if (IsProbeTaken(o)) return 2;
    if (freeRelatedCount == 0) return 1;
    if (mode == 2) return 2;
    // Within 5 of the point and with the nearest fighter more than 8 away the pace is 1. This
    // stands before the two rules that would answer 2 for a distant player or a fighter within 4.
    if (x < kNearDistance && nearestFighterDistance > kFighterClearance) return 1;
    if (mode == 1 && playerDistance > kSpeedRange) return 2;
    if (nearestFighterDistance < kFighterFloor) return 2;
    // Past the distance rules, a recent notice stamp, the distinguished view test or plain
    // visibility gives 1; an owner to whom none of them applies goes at 2.
    if (Now() - o->engagement.noticeStamp <= Units(300) || PassesDistinguishedViewTest(o) ||
        VisibilityService::Test(o, 0))
        return 1;
    return 2;
}

bool BehaviourModule34::ShouldTakePoint(const Character* o, const Vec4& start, bool near, bool use) {
    const GameTime now = Now();
    // The stamp is set after a refusal and holds the question off for kRetryDelay, so the move
    // does not change its pace and facing back and forth between ticks.
    if (now < pointRetryStamp) return false;
    if (nearestFighterDistance < kTake[1]) return false;
    if (IsProbeTaken(o) || mode == 2) return false;
    const float d = NavDistanceToHeldPoint(o);
    // The two flags say where the move stands. At the push (`near`) a way under 2 is accepted at
    // once; once accepted (`use`), anything under 4 keeps it; a move not accepted so far is
    // refused within 1 of the goal. The gap between these limits prevents flicker.
    if (near) {
        if (d < kTake[2]) return true;
    } else if (use) {
        if (d < kTake[3]) return true;
    } else if (d < kTake[4]) {
        return false;
    }
    const InteractionRecord* held = HeldPointOf(o);
    Vec4 at{};
    // A held record without a position cannot be measured, so it is accepted here, before the
    // distances below are worked out.
    if (!PointPosition(held, &at)) return true;
    const float e = Distance3(o->transform.position, at);
    // `e` is what remains between the owner and the point, `f` how far the point lay from the
    // start of the move. The rules at the end combine both.
    const float f = Distance3(start, at);
    const bool kindZero = InteractionRecord::GetKind(held) == 0;
    if (o->IsInStateA()) return false;
    if ((relatedFlags & kNearestIsVariantE) != 0) {
        if (playerDistance > kMidRange && Character::GetFlagB(o)) return false;
        return nearestRelatedDistance > kTake[1];
    }
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(o);
    if (primary == nullptr) return freeRelatedCount == 0;
    const Character* q = Character::CastAny(primary->GetSubjectEntity());
    // A fresh record with a recent incident refuses the point when its subject is within 6; the
    // limit of 36 is compared with a squared distance. A subject that cannot be resolved counts as
    // infinitely far and does not refuse.
    if (!IsStaleFor(primary, 330)) {
        const float qSq =
            q != nullptr ? DistanceSquared3(o->transform.position, q->transform.position) : FLT_MAX;
        if (now - o->engagement.incidentStamp < Units(1500) && qSq < kTake[5]) return false;
    }
    if ((stateFlags & kRelatedIdle) == 0 && nearestRelatedDistance == FLT_MAX && q != nullptr &&
        Distance3(o->transform.position, q->transform.position) < kTake[6])
        return false;
    if (!(nearestRelatedDistance > kTake[7])) return false;
    // In mode 1 the answer is final: a point of a kind other than 0, within 10 of the start or 6
    // of the owner. The longer list below is for mode 0, as mode 2 has left earlier.
    if (mode == 1) return (f < kTake[8] || e < kTake[9]) && !kindZero;
    const Character* player = Character::Cast(GetPlayerCharacter());
    const SubjectKnowledge aboutPlayer = player != nullptr ? KnowledgeAbout(o, player) : SubjectKnowledge{};
    const bool aware = aboutPlayer.valid;
    // The player must be nearer than this for two of the rules below: 15 if the owner knows of the
    // player, 8 if not.
    const float h = aware ? kTake[10] : kTake[11];
    if (f < kTake[12] && !kindZero) return true;
    const bool clearOfRelated = nearestRelatedDistance > kTake[7] && targetedByRelatedDistance > kTake[13];
    // Tried in order, and the first that fits accepts. Example with the player at 10, known to the
    // owner, and related characters far off: an object point is accepted here wherever it lies,
    // while a kind-0 point goes on to the next rule, which wants it within 8 of the owner and more
    // than 6 from the start.
    if (h > playerDistance && clearOfRelated && !kindZero) return true;
    if (e < kTake[14] && f > kTake[15] && h > playerDistance && clearOfRelated && kindZero) return true;
    if (e < kTake[16] && e > kTake[4] && f > kTake[17] && nearestRelatedDistance > kTake[9]) return true;
    if (e < kTake[18] && !kindZero) {
        // Within 6 of the point, a nearest related character more than 9 away is enough. With one
        // closer, the owner must already face within 60 degrees of its aim direction, both
        // flattened to the ground.
        if (nearestRelatedDistance > kTake[19]) return true;
        Vec4 toAim = o->GetAimTransform().position - o->transform.position;
        toAim.y = 0.0f;
        Vec4 forward = FacingOf(o->transform);
        forward.y = 0.0f;
        return Dot3(NormalisedOrZero(toAim, kMinimumMotion), NormalisedOrZero(forward, kMinimumMotion)) >
               kFacingCosine;
    }
    return false;
}

void BehaviourModule34::TakePointAndMove(Character* o, const InteractionRecord& point) {
    // The record has to be set first: UpdateHoldMode asks whether the owner stands at its held
    // point, and entering the move state pushes a task for whatever point is held then.
    Character::SetInteractionRecord(o, point, 0);
    UpdateHoldMode(o, point, false);
    StateRunner::SwitchTo(&runner, &kMoveToPointState);
}

namespace {

// The item preference's timers.
constexpr float kSwitchSpread = 4.0f;
constexpr float kWideSpread = 10.0f;
constexpr float kBase[6] = {0.0f, 8.0f, 12.0f, 6.0f, 10.0f, 5.0f};  // B1 to B5, seconds
constexpr float kPreferenceDistance[8] = {0.0f, 6.0f, 10.0f, 20.0f, 5.0f, 12.0f, 25.0f, 18.0f};  // D1 to D7
constexpr float kPreferenceChance[6] = {0.0f, 0.3f, 0.4f, 0.5f, 0.35f, 0.2f};                    // C1 to C5
constexpr float kCloseSwitchDistance = 3.0f;

bool RandomChance(float chance) {
    return RandomFloat01() < chance;
}

}  // namespace

void BehaviourModule34::ScheduleSwitch(EventTracker* tracker, float spread, float base) {
    // Picks a moment between base and base + spread seconds from now. With a base of 8 and a
    // spread of 4 the next switch is considered after 8 to 12 seconds.
    EventTracker::SetNextSwitchStamp(tracker, Now() + SecondsToClockTicks(RandomFloat01() * spread + base));
}

void BehaviourModule34::UpdateItemPreference(Character* o) {
    EventTracker* tracker = o->eventTracker;
    if (tracker == nullptr) return;
    const GameTime now = Now();
    // A recent settling or incident, a locked state or blocked equipment leaves the preference as
    // it is, along with its switch time.
    if (now - o->engagement.settleStamp < Units(300) || now - o->engagement.incidentStamp < Units(390) ||
        o->IsStateLocked() || Character::IsEquipBlocked(o))
        return;
    const InventoryItem* ready = Character::FindReadyItemOfKind4(o);
    const InventoryItem* usable = Character::FindUsableItem(o);
    auto toReady = [&] { EventTracker::PreferKind4Item(tracker, o); };
    auto toUsable = [&] { EventTracker::PreferUsableItem(tracker, o); };
    // With only one of the two kinds at hand there is nothing to weigh. When neither exists the
    // first of these lines is taken.
    if (usable == nullptr) return toReady();
    if (ready == nullptr) return toUsable();

    const GameTime a = now - tracker->firstCueStamp;
    const GameTime b = now - tracker->secondCueStamp;
    // The more recent of the two cues decides as long as it is younger than Units(150). Cues of
    // equal age decide nothing and fall through to the distance rules.
    if (a < b && a < Units(150)) return toReady();
    if (b < a && b < Units(150)) return toUsable();
    // In mode 2, with somebody within 3 or with no free related character, the timers are left
    // alone. The ready item is asked for when the current one is not ready.
    if (mode == 2 || nearestRelatedDistance < kCloseSwitchDistance || freeRelatedCount == 0) {
        if (!o->IsItemReady()) toReady();
        return;
    }
    const bool s3 = usable->state == 3;
    const GameTime next = EventTracker::GetStamp(tracker);
    const float d = nearestRelatedDistance;
    const float* D = kPreferenceDistance;
    // 2 stands for the usable item and 1 for the ready one, while 0 has no preference so far. The
    // 0 case settles on one at once and plans the next look; the other two keep theirs until
    // distance and time call for a change.
    switch (EventTracker::GetItemPreference(tracker)) {
        case 0:
            if (s3) {
                if (d < D[1]) {
                    toUsable();
                    ScheduleSwitch(tracker, kSwitchSpread, kBase[1]);
                } else {
                    toReady();
                    ScheduleSwitch(tracker, kSwitchSpread, kBase[2]);
                }
            } else if (d > kMidRange && RandomChance(kPreferenceChance[1])) {
                // A long way off, beyond 20, the usable item is taken in three cases out of ten.
                // Otherwise the ready one is preferred and the question returns after 10 to 14
                // seconds.
                toUsable();
                ScheduleSwitch(tracker, kWideSpread, kBase[3]);
            } else {
                toReady();
                ScheduleSwitch(tracker, kSwitchSpread, kBase[4]);
            }
            return;
        case 2:
            if (s3) {
                // Adding Units(1500) to the present lets a change happen that much ahead of its
                // planned time, here when the nearest is beyond 20. Once the planned time has
                // come, beyond 10 is enough.
                if (!((now + Units(1500) >= next && d > kMidRange) || (now >= next && d > D[2]))) return;
                if (d > D[3] || RandomChance(kPreferenceChance[2])) {
                    toReady();
                    ScheduleSwitch(tracker, kSwitchSpread, kBase[2]);
                } else {
                    ScheduleSwitch(tracker, kSwitchSpread, D[2]);
                }
            } else if ((now + Units(1500) >= next && d < D[4]) ||
                       (now >= next && (d < D[4] || EventTracker::GetUseCount(tracker) >= 2))) {
                toReady();
                ScheduleSwitch(tracker, kSwitchSpread, kBase[4]);
            }
            return;
        case 1:
            if (s3) {
                if (now + Units(1500) >= next && d < D[2]) {
                    toUsable();
                    ScheduleSwitch(tracker, kSwitchSpread, kBase[1]);
                }
                return;
            }
            if (!(now >= next && d > D[5])) return;
            {
                // The chance grows with the distance: 0.5 beyond 25, 0.35 beyond 18 and 0.2 from
                // 12 to 18. At 20, for example, it is 0.35. A failed draw still sets a new time,
                // so the draw is not repeated on the next pass.
                const float chance = d > D[6]   ? kPreferenceChance[3]
                                     : d > D[7] ? kPreferenceChance[4]
                                                : kPreferenceChance[5];
                if (RandomChance(chance)) {
                    toUsable();
                    ScheduleSwitch(tracker, kWideSpread, kBase[3]);
                } else {
                    ScheduleSwitch(tracker, kSwitchSpread, kBase[5]);
                }
            }
            return;
        default:
            return;
    }
}

namespace {

constexpr float kApproachSpeed = 3.0f;
constexpr float kPoseDistance = 20.0f;
constexpr float kNearPose = 0.2f;
constexpr float kFarPose = 1.0f;
constexpr float kFollowLimit = 2.0f;
constexpr float kFollowRequestSeconds = 0.5f;
constexpr float kCloseDistance = 3.0f;
constexpr uint64_t kFollowController = 0xa1b073aa819d8bc9;
constexpr uint64_t kBowItemValue = 0xe11aca4625d26fa9;
constexpr uint64_t kPlainItemValue = 0xf9236d1e24832c9a;

float HorizontalSpeedOf(const Character* character) {
    Vec4 velocity{};
    character->GetVelocity(&velocity);
    velocity.y = 0.0f;
    return Length3(velocity);
}

// The move record the approach and the follow hand out: the destination, the speed mode and
// the request's timing.
MoveToTaskParams* InitFollowMove(MoveToTaskParams* params, const LocationRef& destination, int32_t speedMode,
                                 float requestSeconds) {
    MoveToTaskParams::Init(params);
    params->destination = destination;
    params->settings.moveMode = speedMode;
    params->settings.intSettingA = 0;
    params->settings.intSettingB = -1;
    params->settings.flagA = 1;
    params->limitA = params->limitB = requestSeconds;
    params->controllerRequest = ControllerRequest{};
    params->controllerRequest.type = kFollowController;
    return params;
}

}  // namespace

void BehaviourModule34::SetApproachPoseScalar(Character* o) {
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return;
    // Blends from 0.2 beside the player to 1 at a distance of 20 and beyond; at 10 it is 0.2 + 0.5
    // * 0.8 = 0.6.
    SetEntityPoseScalar(o, RemapClamped(0.0f, kPoseDistance, kNearPose, kFarPose,
                                        Distance3(o->transform.position, player->transform.position)));
}

void BehaviourModule34::PushApproachTask(Character* o) {
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr || !LocationRef::IsValid(player->navigationLocation) ||
        o->taskController == nullptr)
        return;
    MoveToTaskParams params;
    InitFollowMove(&params, player->navigationLocation, HorizontalSpeedOf(player) > kApproachSpeed ? 2 : 1,
                   kSharedRequestSeconds);
    // The point is given up before the walk starts, since the goal is now the player's location.
    // The tests above come first, so a call that cannot push a task leaves the held point in
    // place.
    ReleasePoint(o);
    TaskControllerBase::Push(o->taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    SetApproachPoseScalar(o);
    if (o->eventTracker != nullptr) EventTracker::StampNow(o->eventTracker, Now());
}

bool BehaviourModule34::UpdateApproach(Character* o) {
    // Keeps the kind searched and stamped although this state does not use points.
    RefreshPointSearch(o, GetPointKind(o, 0), Now());
    const Character* player = Character::Cast(GetPlayerCharacter());
    MoveToTask* x = CurrentMoveTask(o);
    if (x != nullptr && player != nullptr && TaskNode::GetStatus(x) != kTaskCompleted &&
        player->IsApproachTarget() && Character::HasDistinguishedLookupEntry(o) &&
        LocationRef::IsValid(player->navigationLocation)) {
        // Two end statuses are handled differently: a finished walk is pushed again because the
        // player is still worth approaching, while a completed one does not get into this block
        // and leads back to holding.
        if (TaskNode::GetStatus(x) == kTaskFinished) {
            PushApproachTask(o);
            return true;
        }
        // The running task is steered and not replaced. The player's location, pace and distance
        // are passed on each time, which lets the walk follow a moving player.
        x->SetDestination(player->navigationLocation, 3);
        x->SetMoveMode(HorizontalSpeedOf(player) > kApproachSpeed ? 2 : 1);
        SetApproachPoseScalar(o);
        if (o->eventTracker != nullptr) EventTracker::StampNow(o->eventTracker, Now());
        return true;
    }
    // Reached when the walk is missing or completed, or the player can no longer be approached.
    // The default facing is asked for so that the owner does not keep that of the walk.
    Character::RequestFaceDefault(o, SecondsToClockTicks(kSharedRequestSeconds));
    return ReturnToHold();
}

namespace {

// The callouts: the move callout while the owner runs after a linked character, the side
// callout when the tracked one and the nearest related character stand apart around the player.
constexpr float kKnownSeconds = 5.0f;
constexpr float kCalloutReach = 30.0f;
constexpr float kCalloutRange = 15.0f;
constexpr float kCalloutFacingCosine = 0.7f;
constexpr float kCalloutFloor = 4.0f;
constexpr float kCalloutMargin = 2.0f;
constexpr float kCalloutClearance = 5.0f;
constexpr float kCalloutSpeed = 2.0f;
constexpr float kSideReach = 20.0f;
constexpr float kLeftLimit = -0.3f;
constexpr float kRightLimit = 0.3f;
constexpr float kShortDirection = 0.01f;
constexpr int32_t kAvoidedPathPointKind = 3;
const char* const kMoveCalloutTexts[] = {"move up", "go on", "after them", "keep up", "press on"};
const char* const kSideCalloutTexts[] = {"flank them", "go around", "cut them off"};
const char* const kRightCalloutTexts[] = {"right side", "take the right"};

// The path the owner walks holds two points or more, all produced, none of the avoided kind.
bool IsCalloutPath(const PathObject& path) {
    if (path.count < 2 || PathFollowState::ReadyCount(&path) < path.count) return false;
    for (int32_t i = 0; i < path.count; ++i)
        if (static_cast<int32_t>(path.entries[i].words[0] & 0xff) == kAvoidedPathPointKind) return false;
    return true;
}

void ShowCalloutText(const Character* owner, const char* text, int64_t units) {
    if (BehaviourModule34::calloutTexts != 0) DebugDraw::ShowDebugText(owner, text, Units(units));
}

Vec4 HorizontalDirection(const Vec4& from, const Vec4& to) {
    return NormalisedOrZero(Vec4{to.x - from.x, 0.0f, to.z - from.z, 0.0f}, kShortDirection);
}

// The equipment the owner follows with: nothing in hand beside a linked character carrying an
// unaimable item; else its kind-2 item unless it holds a ready one. True: the hand stays empty.
bool EquipForFollow(Character* o, const Character* e, const Character* linked, const Character* player) {
    const ItemHandler* handler = CharacterComponentTable::GetItemHandler(o->GetComponentTable());
    if (o->IsInStateA() || o->IsStateLocked() || Character::IsEquipBlocked(o) || handler == nullptr ||
        !ItemHandler::CanEquip(handler) || o->GetInterrupt() != nullptr)
        return false;
    if (e != nullptr && e == linked) {
        for (const Character* holder : {player, e}) {
            const auto* item =
                holder != nullptr ? static_cast<const HeldItem*>(holder->GetHeldItem()) : nullptr;
            if (item != nullptr && item->definition != nullptr &&
                (item->definition->flags & kUnaimableItemFlag) != 0) {
                Character::SetArmedState(o, 0, false);
                return true;
            }
        }
    }
    const InventoryItem* current = o->GetCurrentItem();
    if (current == nullptr || !Item::IsReady(current)) Character::EquipFirstItemOfKind2(o, 0);
    return false;
}

// Beside a linked character the owner follows from one of four places behind it on its
// navigation section: angles (radians, turned from straight behind) and distances.
constexpr float kFollowSampleAngles[4] = {0.0f, 0.6f, -0.6f, 3.14159265f};
constexpr float kFollowSampleDistances[4] = {2.0f, 2.5f, 2.5f, 3.0f};
constexpr uint64_t kFollowSampleQuery = 17;
constexpr CurvePoint kFollowCurvePoints[] = {{0.0f, 0.0f}, {4.0f, 4.0f}, {10.0f, 20.0f}};
constexpr Curve kFollowCurve{kFollowCurvePoints, 3};
constexpr float kDirectionThreshold = 0.5f;

// The height is dropped and the length along the ground is kept. Turning (0, 0, 1) by 0.6 gives
// about (0.56, 0, 0.83), so a positive angle turns from z towards x.
Vec4 TurnAboutUp(const Vec4& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{v.x * c + v.z * s, 0.0f, v.z * c - v.x * s, 0.0f};
}

// The place behind the linked character that the navigation surface reaches clear of shapes
// with the owner's width, the one the follow curve rates nearest; false when none does.
bool ChooseFollowPlace(const Character* o, const Character* e, Vec4* out) {
    const LocationRef& at = e->navigationLocation;
    if (LocationRef::GetSection(at) == nullptr) return false;
    const Vec4 anchor = LocationRef::GetPosition(at);
    const Vec4 forward = FacingOf(e->transform);
    const Vec4 back = NormalisedOrZero(Vec4{-forward.x, 0.0f, -forward.z, 0.0f}, kShortDirection);
    bool found = false;
    float best = FLT_MAX;
    for (int32_t i = 0; i < 4; ++i) {
        // The angles count from straight behind: 0 puts the sample 2 behind, 0.6 and -0.6 put it
        // 2.5 away to either side of that, and the last, half a turn, puts it 3 in front.
        const Vec4 sample = anchor + TurnAboutUp(back, kFollowSampleAngles[i]) * kFollowSampleDistances[i];
        NavRayRequest request;
        NavRayRequest::Init(&request);
        request.flags[0] = 1;
        request.startNode = reinterpret_cast<uintptr_t>(LocationRef::FindBaseNode(&at));
        request.queryFilter = kFollowSampleQuery;
        request.start = anchor;
        request.ray = sample - anchor;
        // The ray is as wide as the owner and not as the followed character, since the owner has
        // to fit through. A sample that the ray does not fully reach is left out.
        request.reach = Character::GetRadius(o);
        if (RunSpatialQuery(LocationRef::GetRegion(&at), &request) != NavRayQueries::kReached) continue;
        // The curve's points rise with the distance, from 0 through 4 at 4 to 20 at 10, so a place
        // close to the owner is preferred to one at the far side of the followed character.
        const float rated = Curve::Evaluate(HorizontalDistance(o->transform.position, sample), &kFollowCurve);
        if (rated < best) {
            best = rated;
            *out = sample;
            found = true;
        }
    }
    return found;
}

// The way the followed character moves along its section, when it moves far enough to tell.
bool SectionDirectionOf(const Character* e, Vec4* out) {
    if (LocationRef::GetSection(e->navigationLocation) == nullptr) return false;
    const Vec4 motion = MotionOf(e);
    const Vec4 flat{motion.x, 0.0f, motion.z, 0.0f};
    // A motion of 0.5 or less has no direction worth passing on; the move task is then given none.
    if (Length3(flat) <= kDirectionThreshold) return false;
    *out = flat;
    return true;
}

}  // namespace

uint8_t BehaviourModule34::calloutTexts = 0;

void BehaviourModule34::FollowTracked(Character* o) {
    MoveToTask* x = CurrentMoveTask(o);
    RefreshPointSearch(o, GetPointKind(o, 0), Now());
    EventTracker* tracker = o->eventTracker;
    if (tracker == nullptr || o->taskController == nullptr) return;
    Character* e = Character::CastAny(tracker->tracked.Resolve());
    const Character* player = Character::Cast(GetPlayerCharacter());
    EquipForFollow(o, e, linkedCharacter, player);
    LocationRef destination;
    Vec4 direction{};
    bool hasDirection = false;
    // With nobody tracked the owner's own probe position is the goal, which keeps it in place. An
    // active hold-off leaves even that out.
    if (e == nullptr) {
        destination.position = ProbeOf(o);
        if (EventTracker::IsHoldOffActive(tracker, Now())) return;
    } else {
        destination.position = ProbeOf(e);
        if (e == linkedCharacter) {
            // The stamp keeps ChooseTrackedCharacter from reading the signs of pursuit for
            // Units(900).
            if (o->GetInterrupt() != nullptr) interruptStamp = Now();
            Vec4 place{};
            if (ChooseFollowPlace(o, e, &place)) destination.position = place;
        }
        // Close to its character the owner lets the hold-off suspend new moves. Beyond 3 the move
        // goes on in spite of it.
        if (Distance3(o->transform.position, e->transform.position) < kCloseDistance &&
            EventTracker::IsHoldOffActive(tracker, Now()))
            return;
        hasDirection = SectionDirectionOf(e, &direction);
    }
    // A missing move, or one whose status has the finished bit, is replaced by a new task. The
    // pace is 2 beside a linked character and 1 otherwise, and the owner may stop 2 short.
    if (x == nullptr || (TaskNode::GetStatus(x) & 2) != 0) {
        MoveToTaskParams params;
        InitFollowMove(&params, destination, linkedCharacter != nullptr ? 2 : 1, kFollowRequestSeconds);
        params.arrivalRadius = kFollowLimit;
        if (hasDirection) {
            params.settings.direction = direction;
            params.settings.hasDirection = 1;
        }
        TaskControllerBase::Push(o->taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
        return;
    }
    // A running move only gets a new goal. The callouts stand after this, so they are raised while
    // the owner is under way and not in the call that pushes the task.
    x->SetDestination(destination, 3);
    if (hasDirection) x->SetDirection(direction);
    if (player == nullptr) return;
    RaiseMoveCallout(o, player);
    if (e != nullptr) RaiseSideCallout(o, player, e);
}

bool BehaviourModule34::MayCallOut(const Character* o, const Character* player) const {
    const CharacterComponent13* component = CharacterComponent13::Of(o);
    if (Character::IsEquipBlocked(o) || (component != nullptr && CharacterComponent13::IsBusy(component)) ||
        o->linkedEntity.IsLive())
        return false;
    if (!Character::IsEntityKnownWithin(o, player, kKnownSeconds) || playerDistance >= kCalloutReach)
        return false;
    // Within 15, or with a lookup entry, the facing does not matter. From 15 up to 30 the owner
    // has to look towards the player within about 45 degrees.
    if (playerDistance < kCalloutRange || Character::HasDistinguishedLookupEntry(o)) return true;
    return Dot3(HorizontalDirection(Vec4{}, FacingOf(o->transform)),
                NormalisedOrZero(player->transform.position - o->transform.position, kShortDirection)) >
           kCalloutFacingCosine;
}

void BehaviourModule34::RaiseMoveCallout(Character* o, const Character* player) {
    const GameTime now = Now();
    if (playerDistance <= kCalloutFloor || linkedCharacter == nullptr || !MayCallOut(o, player) ||
        now - moveCalloutStamp <= Units(21000) || now - o->engagement.engagementStamp <= Units(750))
        return;
    if (!IsCalloutPath(o->path)) return;
    // The player may be at most 2 further away than the nearest fighter: with the fighter at 10, a
    // player at 13 gives no callout. The fighter itself must be at least 5 away and the owner must
    // be moving faster than 2.
    if (Distance3(o->transform.position, player->transform.position) >
            nearestTypeCodeDistance + kCalloutMargin ||
        nearestTypeCodeDistance < kCalloutClearance || Length3(MotionOf(o)) <= kCalloutSpeed)
        return;
    moveCalloutStamp = now;
    // The range ends at 4 because there are five texts; a text added to the array needs a larger
    // end here.
    ShowCalloutText(o, kMoveCalloutTexts[RandomIntInRange(0, 4)], 810);
    EventService::RaiseForEntity(EventService::Get(), kMoveCalloutEvent, o->GetHandle(), nullptr,
                                 EventInstanceHandle{}, nullptr, 0);
}

void BehaviourModule34::RaiseSideCallout(Character* o, const Character* player, const Character* e) {
    bool out = false;
    const float n = NavigationDistanceOf(o, ProbeOf(e), &out);
    if (linkedCharacter != nullptr || n >= kSideReach || kCalloutRange <= nearestToPlayerDistance) return;
    const GameTime now = Now();
    // A nearest character that has a lookup entry or is not engaged must have been alert within
    // Units(840). One that is engaged and has no such entry is accepted at any age.
    if (((relatedFlags & kNearestHasLookup) != 0 || (relatedFlags & kNearestEngaged) == 0) &&
        now - nearestRelatedStamp > Units(840))
        return;
    const CharacterComponent12* ready = CharacterComponent12::Of(e);
    if (ready == nullptr || !CharacterComponent12::IsReadyA(ready) || !CharacterComponent12::IsReadyB(ready))
        return;
    if (now - sideCalloutStamp <= Units(27000) || nearestRelatedPosition == kNoPosition) return;
    // Stamped before the side is worked out, so a callout without a clear side also starts the
    // pause of Units(27000).
    sideCalloutStamp = now;
    const Vec4 p = player->transform.position;
    const Vec4 a = HorizontalDirection(p, nearestRelatedPosition);
    const Vec4 b = HorizontalDirection(p, e->transform.position);
    // The cross product of two unit directions on the ground, seen from the player: the sine of
    // the angle from the nearest related character to the tracked one. With the first along z and
    // the second along x it is 1, above 0.3, and so the right side. Between -0.3 and 0.3 they are
    // nearly in line and the side stays 0.
    const float c = a.z * b.x - a.x * b.z;
    uint64_t side = 0;
    if (c < kLeftLimit) {
        side = kLeftSide;
    } else if (c > kRightLimit) {
        side = kRightSide;
        ShowCalloutText(o, kRightCalloutTexts[RandomUInt() % 2], 900);
    }
    ShowCalloutText(o, kSideCalloutTexts[RandomIntInRange(0, 2)], 900);
    KeyedValueList<32> values;
    values.Set(kCalloutOwnerKey, TypedValue::MakeKey(o->scriptId));
    values.Set(kCalloutPlayerKey, TypedValue::MakeKey(player->scriptId));
    values.Set(kCalloutTrackedKey, TypedValue::MakeKey(e->scriptId));
    values.Set(kCalloutSideKey, TypedValue::MakeKey(side));
    EventService::RaiseWithValues(EventService::Get(), kSideCalloutEvent, &values.values,
                                  EventInstanceHandle{}, nullptr, 0);
}

void BehaviourModule34::StartOpportunityTask(Character* o) {
    EventTracker* tracker = o->eventTracker;
    if (tracker == nullptr || o->taskController == nullptr) return;
    Task51FAParams params;
    Task51FAParams::Init(&params);
    // The first spec has precedence here as in Decide, which enters this state for it without
    // running the opportunity tests.
    const EventTracker::TargetSpec& spec = HasFirstTargetSpec(tracker)
                                               ? tracker->targetSpecs[EventTracker::kFirstSpec]
                                               : tracker->targetSpecs[EventTracker::kSecondSpec];
    Task51FAParams::FromSpec(&params, spec);
    if (params.notifyTarget == 0) {
        // A choice of 1 means the bow value and 2 the plain one; another value draws one of the
        // two with equal chance. The item is filled in only when the target is not to be notified.
        const bool bow = tracker->itemChoice == 1 || (tracker->itemChoice != 2 && (RandomUInt() & 1) != 0);
        params.itemKey = bow ? kBowItemValue : kPlainItemValue;
        params.itemValue = tracker->opportunityId;
    }
    // Tells the task which kind of opportunity opened it. Decide clears the flag for the first
    // spec, and OpenOpportunity sets or clears it by kind.
    params.alreadySpawned = (extraFlags & kSecondKindOpportunity) != 0 ? 1 : 0;
    TaskControllerBase::Push(o->taskController, 2, Task51FA::kTypeId, &params, sizeof params);
}

bool BehaviourModule34::PollOpportunityTask(Character* o) {
    const TaskNode* task = CurrentTaskOf(o);
    // The state lasts while the current task is of this type and its finished bit is clear. A task
    // replaced by another therefore also ends the state and returns the owner to holding.
    if (task != nullptr && TaskNode::IsOfType(task, Task51FA::StaticType()) &&
        (TaskNode::GetStatus(task) & 2) == 0)
        return true;
    return ReturnToHold();
}

void ApproachPlayerState::Enter(const void* /*argument*/) {
    Character* o = Module()->owner;
    Character::SetModeCode(o, 2, -1);
    RefreshPointSearch(o, Module()->GetPointKind(o, 0), Module()->Now());
    Module()->PushApproachTask(o);
}

bool BehaviourModule34::ReturnToHold() {
    // The switch is requested without a sync because the callers are inside a state's tick. The
    // true result lets them return this call directly.
    StateRunner::SwitchTo(&runner, &kHoldPointState);
    return true;
}

namespace {

// The distance from a point shape to the view line (the origin alone when the line has no
// direction).
float PointToViewDistance(const Vec4& q, const Vec4& origin, const Vec4& direction) {
    const float lengthSq = Dot3(direction, direction);
    if (lengthSq < kViewMinimumLength) return Distance3(q, origin);
    const Vec4 along = direction * (Dot3(q - origin, direction) / lengthSq);
    return Distance3(q, origin + along);
}

float ShapeToViewDistance(const Vec4& a, const Vec4& b, const Vec4& origin, const Vec4& direction) {
    if (a == b) return PointToViewDistance(a, origin, direction);
    // The view is cut to a segment from 1 behind the origin to 100 ahead, measured in lengths of
    // the direction vector, so a long shape beyond that range gets its distance from the segment's
    // end.
    return SegmentToSegmentDistance(a, b, origin - direction * kViewBackFactor,
                                    origin + direction * kViewForwardFactor);
}

}  // namespace

// Whether the player's view line passes near the aim shapes of the owner's direct target.
bool BehaviourModule34::IsTargetInView(const Character* o, const EngineObject* target, const Camera* view) {
    Vec4 q{};
    o->GetObjectAimPoint(target, &q);
    const Vec4 origin = view->position;
    const Vec4 direction = view->forward;
    // A target with at most one aim point is treated as an upright shape from 0.3 above that point
    // to 0.9 below it, and counts as viewed when the view passes within 0.6 of it.
    if (target->aimCount <= 1)
        return ShapeToViewDistance(q - kAimOffsets[0], q - kAimOffsets[1], origin, direction) < kAimRadius;
    // With the flag set, the second aim point is tried first and is enough by itself. The first
    // one is still tested after a miss, as long as the target has no more than three.
    if ((target->flagWord & kSecondAimFlag) != 0) {
        Vec4 q2{};
        o->GetObjectAimPointB(target, &q2);
        if (PointToViewDistance(q2 - kAimOffsets[2], origin, direction) < kAimRadius) return true;
    }
    return target->aimCount <= 3 && PointToViewDistance(q, origin, direction) < kAimRadius;
}

// The hold state: an item action where the held point is in reach of a point user, a point
// task elsewhere; it leaves only for a better point.
void HoldPointState::Enter(const void* /*argument*/) {
    BehaviourModule34* m = Module();
    Character* o = m->owner;
    blockedTicks = 0;
    uint8_t engage = 0;
    uint8_t point = 0;
    // The two flags are worked out from the held point, so the point has to be set before this
    // state is entered. TakePointAndMove and HoldUsablePoint set theirs before they switch.
    m->GetHoldFlags(o, &engage, &point);
    int32_t code = 2;
    if (IsInteractionPointInRange(o, kHoldRange) && o->IsInStateA()) {
        Task12C1Params params;
        Task12C1Params::Init(&params);
        params.actionParams.flags |= 0x0e;
        const InventoryItem* preferred =
            o->eventTracker != nullptr ? EventTracker::GetPreferredItem(o->eventTracker, o) : nullptr;
        // The item is named when it differs from the one already in hand; otherwise the task keeps
        // the value that Init gave it.
        if (preferred != nullptr && !o->IsStateLocked() && preferred != o->GetCurrentItem())
            params.pendingItem = preferred->id;
        params.enabled = point;
        params.allowPause = engage;
        params.useFirst = 1;
        params.actionParams.request = ControllerRequest{};
        params.actionParams.request.type = kPointController;
        if (o->taskController != nullptr)
            TaskControllerBase::Push(o->taskController, 2, Task12C1Params::kTypeId, &params, sizeof params);
    } else {
        const InteractionRecord* held = HeldPointOf(o);
        // A far point of kind 6 is one where the flag is off and the nearest related character is
        // more than 15 away. In mode 2 GetHoldFlags also turns the flag off, so both ways into the
        // next block clear the task's option bit.
        const bool farKindSix = point == 0 && m->nearestRelatedDistance > kFarHoldDistance &&
                                InteractionRecord::GetKind(held) == 6;
        uint8_t taskFlag = 1;
        if (m->mode == 2 || farKindSix) {
            code = 3;
            taskFlag = point;
        }
        TaskF4A6Params params;
        TaskF4A6Params::Init(&params);
        params.action.flags =
            static_cast<uint8_t>((params.action.flags & ~0x0c) | 0x02 | (taskFlag != 0 ? 0x08 : 0));
        if (o->taskController != nullptr)
            TaskControllerBase::Push(o->taskController, 2, TaskF4A6::kTypeId, &params, sizeof params);
    }
    const EventTracker* tracker = o->eventTracker;
    const bool recent = tracker != nullptr && EventTracker::TimeSince(tracker, m->Now()) < Units(300);
    // A tracker stamp younger than Units(300) forces code 3 whatever the branches above have
    // chosen.
    Character::SetModeCode(o, recent ? 3 : code, -1);
    RefreshPointSearch(o, m->GetPointKind(o, 0), m->Now());
}

bool HoldPointState::Tick() {
    BehaviourModule34* m = Module();
    Character* o = m->owner;
    const GameTime now = m->Now();
    const int32_t k = m->GetPointKind(o, 0);
    InteractionRecord c;
    float s = 0.0f;
    // The search runs before the early return below, so the kind is stamped in this tick even
    // while the owner is settling or locked.
    const bool found = FindPoint(o, k, &c, &s, now);
    if (now - o->engagement.settleStamp < Units(450) || o->IsStateLocked()) return true;
    // True during the timed hold that a move begins when the owner settles at its own point. The
    // hold ends early when the area stops being free; kNeverTime in the deadline then keeps it
    // from starting again.
    bool before = now < m->holdDeadline;
    if (before) {
        m->holdCheckStamp = now;
        if (!m->IsProbeAreaFree()) {
            m->holdDeadline = kNeverTime;
            before = false;
        }
    }
    const bool seen = m->IsSeenHolding(o);
    uint8_t engage = 0;
    uint8_t point = 0;
    // The flags are read again each tick because they depend on the mode and on the related
    // characters, and Decide changes those while the state runs.
    m->GetHoldFlags(o, &engage, &point);
    (seen ? m->itemAimStamp : m->itemNoAimStamp) = now;

    auto* itemTask = static_cast<Task12C1*>(Character::GetCurrentTaskOfTypeD(o));
    if (itemTask != nullptr && TaskNode::GetStatus(itemTask) != kTaskFinished)
        m->KeepItemActionOptions(o, itemTask, engage, point, seen);
    TaskNode* current = CurrentTaskOf(o);
    TaskNode* pointTask =
        current != nullptr && TaskNode::IsOfType(current, TaskF4A6::StaticType()) ? current : nullptr;
    if (pointTask != nullptr && TaskNode::GetStatus(pointTask) != kTaskFinished) {
        const bool farKindSix = point == 0 && m->nearestRelatedDistance > kFarHoldDistance &&
                                InteractionRecord::GetKind(HeldPointOf(o)) == 6;
        const EventTracker* tracker = o->eventTracker;
        const bool recent = tracker != nullptr && EventTracker::TimeSince(tracker, now) < Units(300);
        TaskNode::SetOptionFlag(pointTask, !farKindSix);
        Character::SetModeCode(o, recent ? 3 : (farKindSix ? 3 : 2), -1);
    }

    if (!found) return true;
    const bool fresh = IsKindFresh(o, k, now);
    const bool inRange = s > 0.0f && IsInteractionPointInRange(o, kHoldRange);
    const bool done = (itemTask == nullptr && pointTask == nullptr) ||
                      (itemTask != nullptr && TaskNode::GetStatus(itemTask) == kTaskFinished) ||
                      (pointTask != nullptr && TaskNode::GetStatus(pointTask) == kTaskFinished);
    // Takes the candidate without comparing scores: no timed hold is running and either the held
    // point is worthless or out of range, or the hold's own task has ended or gone. A point in
    // range with its task still at work has to be beaten by score below.
    if (fresh && !before && (!inRange || done)) {
        m->TakePointAndMove(o, c);
        return true;
    }
    if (InteractionRecord::Equals(&c, HeldPointOf(o))) return true;
    // A held score of 0 or less is below every gain: the ratio is taken as passing without a
    // division.
    const float r = s > 0.0f ? c.weight / s : FLT_MAX;
    // The ratio has to pass 1.5, or 1.2 in mode 2, and the candidate must also have a score of its
    // own above 0.2, or 0.3 in mode 1. The second test keeps a poor candidate from winning merely
    // because the held one is worse.
    if (r > (m->mode == 2 ? kModeTwoGain : kGain) &&
        c.weight > (m->mode == 1 ? kModeOnePointScore : kPointScore)) {
        ++blockedTicks;
        // The greater the lead, the shorter the wait. Scores of 0.7 against 0.4 give a ratio of
        // 1.75 and 4 / 1.75 rounds to 2 ticks; a ratio of 9 rounds to 0 and is taken at once. With
        // no related character about the change is not made here.
        const float need = std::clamp(std::round(kPatienceScale / std::pow(r, kPatienceExponent)), 0.0f,
                                      static_cast<float>(kPatienceCap));
        if (fresh && static_cast<float>(blockedTicks) >= need && m->relatedCount != 0)
            m->TakePointAndMove(o, c);
        return true;
    }
    blockedTicks = 0;
    return true;
}

bool BehaviourModule34::IsTaskStateOlderThanA(const Task12C1* task, GameTime duration) {
    return task->IsInState(&Task12C1::kUseState) &&
           TaskNode::Now(task) - task->CurrentState()->entryTime > duration;
}

bool BehaviourModule34::IsTaskStateOlderThanB(const Task12C1* task, GameTime duration) {
    return task->IsInState(&Task12C1::kPauseState) &&
           TaskNode::Now(task) - task->CurrentState()->entryTime > duration;
}

bool BehaviourModule34::IsSeenHolding(const Character* o) const {
    const Character* player = Character::Cast(GetPlayerCharacter());
    const Camera* view = GetMainViewRecord(0);
    // A missing player, a player not in the alert state, an owner out of state A, an inactive view
    // or a distance of 20 and more each answer no before the target's shapes are measured.
    if (player == nullptr || !player->IsAlertState() || !o->IsInStateA() || view == nullptr ||
        view->active == 0 || Distance3(o->transform.position, player->transform.position) >= kMidRange)
        return false;
    const auto* target = static_cast<const EngineObject*>(o->GetCurrentTarget());
    return target != nullptr && target->kind == 0 && IsTargetInView(o, target, view);
}

void BehaviourModule34::KeepItemActionOptions(Character* o, Task12C1* task, uint8_t engage, uint8_t point,
                                              bool seen) {
    if (seen) {
        // Seen at work the owner stops; a use that has gone on long enough moves on.
        task->params.enabled = 0;
        task->params.allowPause = 0;
        // Tick refreshes one of the two stamps, the one for seen or the one for unseen, just
        // before this call. While the owner is seen, the age of the unseen stamp is therefore the
        // length of the present sighting, and the branch below reads the other stamp the same way.
        if (Now() - itemNoAimStamp > Units(90) &&
            (IsTaskStateOlderThanA(task, Units(360)) || IsTaskStateOlderThanB(task, Units(210))))
            Task12C1::PostNamedState(task);
    } else if (Now() - itemAimStamp > Units(180)) {
        // Reached after the owner has been out of view for more than Units(180). With neither
        // permission given it also stops, but a use or pause may run longer here before it is
        // moved on than when it is seen.
        if (engage == 0 && point == 0) {
            task->params.enabled = 0;
            task->params.allowPause = 0;
            if (IsTaskStateOlderThanA(task, Units(450)) || IsTaskStateOlderThanB(task, Units(390)))
                Task12C1::PostNamedState(task);
        } else {
            // A short wait with both options off keeps them while the player does not look.
            const bool keepWaiting = task->IsInState(&Task12C1::kDecideState) && task->params.enabled == 0 &&
                                     task->params.allowPause == 0 &&
                                     TaskNode::Now(task) - task->CurrentState()->entryTime <= Units(510);
            if (!keepWaiting) {
                task->params.enabled = point;
                task->params.allowPause = engage;
            }
        }
    }
    // Given once per activation: the flag is set here and cleared in Activate. It needs the task
    // to be in its deciding state at a time when no free related character is left.
    if (freeRelatedCount == 0 && (extraFlags & kTaskNoticeGiven) == 0 &&
        task->IsInState(&Task12C1::kDecideState)) {
        extraFlags |= kTaskNoticeGiven;
        o->NotifyHoldAlone(0);
    }
}

void MoveToPointState::Enter(const void* /*argument*/) {
    BehaviourModule34* m = Module();
    repushRequested = 0;
    blockedTicks = 0;
    // Start position and retry stamp have to be set before the push: PushPointTask asks
    // ShouldTakePoint, which reads both and would refuse because of a stamp left over from an
    // earlier move.
    startPosition = m->owner->transform.position;
    pointAccepted = 0;
    m->pointRetryStamp = kNeverTime;
    PushPointTask();
    RefreshPointSearch(m->owner, m->GetPointKind(m->owner, 1), m->Now());
}

bool MoveToPointState::PushPointTask() {
    BehaviourModule34* m = Module();
    Character* o = m->owner;
    const InteractionRecord* held = HeldPointOf(o);
    // Without a valid point no task is pushed. The next tick then finds no move and returns to
    // holding.
    if (!InteractionRecord::IsValid(held)) return false;
    pointAccepted = m->ShouldTakePoint(o, startPosition, true, false) ? 1 : 0;
    if (pointAccepted == 0) m->pointRetryStamp = m->Now() + kRetryDelay;
    Task69B1Params params;
    Task69B1Params::Init(&params);
    // An accepted point is approached in mode 0 with the setting switched on. Otherwise
    // ChooseSpeedMode picks 1 or 2, and the question is not asked again until the retry delay is
    // over.
    params.move.settings.moveMode = pointAccepted != 0 ? 0 : m->ChooseSpeedMode(o);
    params.move.settings.intSettingA = pointAccepted;
    params.move.settings.flagA = 1;
    Transform at;
    InteractionRecord::GetTransform(held, &at);
    // A point bound to an object is handed over as that object, together with the player's side of
    // it. The plain position is still set further down for both sorts of point.
    if (InteractionRecord::GetKind(held) == 0 && held->objectId != 0) {
        params.move.destinationObject = held->objectId;
        EngineObject* object = InteractionRecord::GetObject(held);
        params.move.settings.modeValue = GetSideOfLocalPlayer(o, object);
        if (object != nullptr && o->eventTracker != nullptr &&
            EventTracker::ApplyToTarget(o->eventTracker, o, object))
            params.move.settings.engineKey = kFaceKey;
    }
    params.move.destination.position = at.position;
    params.move.limitA = params.move.limitB = kSharedRequestSeconds;
    params.move.controllerRequest = ControllerRequest{};
    params.move.controllerRequest.type = kMoveController;
    params.action.request = params.move.controllerRequest;
    // The last option bit depends on code and mode: it is set unless the owner has mode code 3 or
    // the module is in mode 2. Tick keeps the running task in step with the same rule.
    params.action.flags = static_cast<uint8_t>((params.action.flags & ~0x1d) | 0x02 |
                                               (o->modeCode != 3 && m->mode != 2 ? 0x08 : 0));
    return o->taskController != nullptr &&
           TaskControllerBase::Push(o->taskController, 2, Task69B1Params::kTypeId, &params, sizeof params);
}

bool MoveToPointState::Tick() {
    BehaviourModule34* m = Module();
    Character* o = m->owner;
    const GameTime now = m->Now();
    // The lock is tested before the pending push, so a locked owner does not get a new task.
    if (o->IsStateLocked()) return m->ReturnToHold();
    if (repushRequested != 0) {
        PushPointTask();
        repushRequested = 0;
    }
    MoveToTask* x = CurrentMoveTask(o);
    if (x == nullptr || TaskNode::GetStatus(x) == kTaskCompleted) return m->ReturnToHold();
    // A finished move, unlike a completed one, gives the point up. Its position is read and the
    // cells around it are stamped in the tracker first, because after the release the held record
    // no longer has it.
    if (TaskNode::GetStatus(x) == kTaskFinished) {
        Vec4 at{};
        if (PointPosition(HeldPointOf(o), &at)) {
            if (o->eventTracker != nullptr) EventTracker::StampNearbyCells(o->eventTracker, at);
            ReleasePoint(o);
        }
        return m->ReturnToHold();
    }
    if (m->EndDetour(o, x)) return m->ReturnToHold();
    if (pointAccepted != 0 && m->SettlesAtOwnPoint(o)) {
        // Holds for 2 to 2.5 seconds. The deadline is read by HoldPointState::Tick, and the check
        // stamp blocks another such hold for Units(1500).
        m->holdDeadline = now + SecondsToClockTicks(RandomFloat01() * kBaseFraction + kHoldBase);
        m->holdCheckStamp = now;
        return m->ReturnToHold();
    }
    // The same question is asked with different limits depending on the present answer. A point
    // once accepted is dropped only when it fails the wider limits; a dropped one waits out
    // kRetryDelay before it is considered again. Pace and facing change on the running move
    // without a new task.
    if (pointAccepted != 0 && !m->ShouldTakePoint(o, startPosition, false, true)) {
        pointAccepted = 0;
        m->pointRetryStamp = now + kRetryDelay;
        x->SetMoveMode(m->ChooseSpeedMode(o));
        x->SetFacingFlag(false);
    } else if (pointAccepted == 0 && m->ShouldTakePoint(o, startPosition, false, false)) {
        pointAccepted = 1;
        x->SetMoveMode(0);
        x->SetFacingFlag(true);
    }
    const EventTracker* tracker = o->eventTracker;
    // The mode code is adjusted here unless UpdateHoldMode found the point in reach or the tracker
    // was stamped within Units(300); in those cases the code set earlier stands.
    if ((m->stateFlags & BehaviourModule34::kPointInReach) == 0 && tracker != nullptr &&
        EventTracker::TimeSince(tracker, now) > Units(300)) {
        if (m->mode == 2) {
            OccupancyLockScope scope;
            // Code 3 in mode 2 needs the owner on its point, or its line found blocked while its
            // spot is not reserved.
            const bool free = (m->stateFlags & BehaviourModule34::kLineBlocked) != 0 &&
                              !OccupancyRegistry::IsReserved(scope.registry, ProbeOf(o), 0, 1);
            if (IsAtPoint(o) || free) {
                m->blockStamp = kNeverTime;
                Character::SetModeCode(o, 3, -1);
            } else {
                // The stamp marks when the owner last stopped qualifying for code 3. It falls back
                // to 2 after more than Units(300) of that, so a short interruption does not change
                // the code.
                if (m->blockStamp == kNeverTime) m->blockStamp = now;
                if (now - m->blockStamp > Units(300)) Character::SetModeCode(o, 2, -1);
            }
        } else if (!IsAtPoint(o)) {
            Character::SetModeCode(o, 2, -1);
        }
    }

    TaskNode* current = CurrentTaskOf(o);
    if (current != nullptr && TaskNode::IsOfType(current, Task69B1::StaticType()) &&
        TaskNode::GetStatus(current) <= kTaskRunning)
        TaskNode::SetOptionFlag(current, o->modeCode != 3 && m->mode != 2);
    if (m->FaceOnTheWay(o, x)) repushRequested = 1;

    const int32_t k = m->GetPointKind(o, 1);
    InteractionRecord c;
    float s = 0.0f;
    if (!FindPoint(o, k, &c, &s, now)) return true;
    const bool fresh = IsKindFresh(o, k, now);
    const bool same = InteractionRecord::Equals(&c, HeldPointOf(o));
    bool switchTo = false;
    // Without a scored held point a different candidate is taken at once.
    if (s <= 0.0f && fresh && !same) {
        switchTo = true;
    } else if (same) {
        blockedTicks = 0;
    } else {
        Vec4 at{};
        PointPosition(&c, &at);
        // Otherwise the candidate must lie more than 1 away and lead clearly: against a held score
        // of 0.4 it needs more than 0.6, or more than 0.48 in mode 2.
        if (DistanceSquared3(o->transform.position, at) > kMinimumSquaredMove &&
            c.weight > s * (m->mode == 2 ? kModeTwoMoveGain : kMoveGain) && c.weight > kMoveScore) {
            ++blockedTicks;
            switchTo = fresh;
        } else {
            blockedTicks = 0;
        }
    }
    if (!switchTo) return true;
    // The new point is recorded and the running move is redirected to it, with no new task and no
    // change of state. The in-reach flag described the old point and is cleared with it.
    Character::SetInteractionRecord(o, c, 0);
    m->stateFlags &= static_cast<uint8_t>(~BehaviourModule34::kPointInReach);
    uint64_t gait = 0;
    if (EngineObject* object = InteractionRecord::GetObject(&c)) {
        x->SetDestinationFromObject(object, 3);
        x->SetModeValue(GetSideOfLocalPlayer(o, object));
        if (o->eventTracker != nullptr && EventTracker::ApplyToTarget(o->eventTracker, o, object))
            gait = kFaceKey;
    } else {
        Transform at;
        InteractionRecord::GetTransform(&c, &at);
        LocationRef destination;
        destination.position = at.position;
        x->SetDestination(destination, 3);
    }
    // The move set is written in both cases: it takes the face key when the tracker applies to the
    // object and 0 otherwise, so a key from the previous point does not remain.
    x->SetMoveSet(gait);
    x->SetLimitB(kSharedRequestSeconds);
    x->SetLimitA(kSharedRequestSeconds);
    blockedTicks = 0;
    return true;
}

bool BehaviourModule34::SettlesAtOwnPoint(const Character* o) const {
    const InteractionRecord* held = HeldPointOf(const_cast<Character*>(o));
    // The kind is tested before the object is looked up, and the check stamp enforces a pause of
    // Units(1500) between two such holds. An owner that is aligning or has a target does not
    // settle.
    if (InteractionRecord::GetKind(held) != 0 || mode != 0 || Now() - holdCheckStamp <= Units(1500) ||
        Character::IsAligning(o) || o->GetCurrentTarget() != nullptr)
        return false;
    // The point has to belong to the owner's own engine object. The owner must also be moving at
    // between 0.5 and 1.5 within 0.75 of it, so neither one that stands still nor one that is
    // running settles.
    const EngineObject* own = Character::GetEngineObject(o);
    if (own == nullptr || InteractionRecord::GetObject(held) != own) return false;
    const float speed = HorizontalSpeedOf(o);
    Vec4 at{};
    return speed > kBaseFraction && speed < kSettleSpeed && PointPosition(held, &at) &&
           Distance3(o->transform.position, at) < kArrivalRadius && IsProbeAreaFree();
}

bool BehaviourModule34::FaceOnTheWay(Character* o, MoveToTask* x) {
    const InteractionRecord* held = HeldPointOf(o);
    // Points that are not bound to an object need no facing on the way, and the move is left as it
    // is.
    if (!InteractionRecord::IsValid(held) || InteractionRecord::GetKind(held) != 0) return false;
    EngineObject* object = InteractionRecord::GetObject(held);
    x->SetModeValue(GetSideOfLocalPlayer(o, object));
    Vec4 at{};
    PointPosition(held, &at);
    const float d = Distance3(o->transform.position, at);
    const bool tracked = o->eventTracker != nullptr && EventTracker::GetTrackFlag(o->eventTracker) != 0;
    const bool facing = Character::GetFacingKey(o) == kFaceKey;
    const bool blockFacing = !Character::HasTargetBlock(o) || Character::GetTargetBlockKey(o) == kFaceKey;
    uint64_t moveSet = 0;
    // The tracker's flag decides which facing is wanted. Nothing is done if the owner already has
    // it, or when the point is so near that a turn would come too late: 2 with the flag and 1
    // without.
    if (tracked) {
        const bool blockOther = !Character::HasTargetBlock(o) || Character::GetTargetBlockKey(o) != kFaceKey;
        if (facing || !blockOther || d < kTrackedFaceDistance) return false;
        moveSet = kFaceKey;
    } else {
        if (!facing || !blockFacing || d < kPlainFaceDistance) return false;
        moveSet = kUnitMoveKey;
    }
    // If the owner is free the move set changes on the running move and the answer is false. A
    // busy owner is asked to face the default way instead, and true makes the state push its task
    // again on the next tick.
    if (!Character::IsOtherwiseBusy(o)) {
        x->SetMoveSet(moveSet);
        return false;
    }
    Character::RequestFaceDefault(o, SecondsToClockTicks(kSharedRequestSeconds));
    return true;
}

bool BehaviourModule34::EndDetour(Character* o, MoveToTask* x) {
    if (x->IsHolding() || Character::GetNavigationAgent(o) == nullptr) return false;
    LocationRef destination;
    x->GetDestination(&destination);
    const PathObject* path = x->GetPathRecord();
    // A path that does not lead near the goal says nothing about a detour, so it is left to the
    // move task.
    if (!PathEndsNear(o, destination, path)) return false;
    const ScopedProfile profile(&g_profiles[kDetourProfile]);
    float along = 0.0f;
    float direct = 0.0f;
    // All the limits have to be passed together, with the direct distance between 3 and 20. For a
    // direct distance of 10 the path must be longer than 18, the factor being the stricter test;
    // for 4 it must be longer than 10, where the margin decides.
    const bool detour = ComputePathDistanceTo(o, destination, path, &along, &direct) &&
                        direct > kDetourFloor && direct < kMidRange && along > direct * kPathDetourFactor &&
                        along > direct + kDetourMargin;
    if (detour) {
        const Vec4 end =
            path != nullptr ? path->points[path->count - 1] : LocationRef::GetPosition(destination);
        if (o->eventTracker != nullptr) EventTracker::StampNearbyCells(o->eventTracker, end);
        // The cells at the path's end are stamped before the move is ended with its own result
        // code, and the point is then given up. The caller goes to the hold state.
        TaskNode::Finish(x, kDetourResult);
        Character::RequestFaceDefault(o, SecondsToClockTicks(kSharedRequestSeconds));
        ReleasePoint(o);
    }
    return detour;
}

void BehaviourModule34::EnterModeTwo(Character* /*owner*/, uint8_t flag) {
    mode = 2;
    // Bit 0 of the argument says whether the way to the player is free. GetPointKind and
    // ModeTwoAllows treat the two sorts of mode 2 differently.
    extraFlags = static_cast<uint8_t>((extraFlags & ~kPathFree) | ((flag & 1) != 0 ? kPathFree : 0));
    // Starts the clock that ModeTwoAllows runs on. It is set on entry and not refreshed while the
    // mode lasts.
    modeTwoStamp = Now();
}

const char* BehaviourModule34::GetModeName() const {
    switch (mode) {
        case 0:
            return "calm";
        case 1:
            return "pressing";
        case 2:
            return "engaging";
        default:
            return "unknown mode";
    }
}

bool BehaviourModule34::EnterFollowTrackedState() {
    return StateRunner::SwitchTo(&runner, &kFollowTrackedState);
}

bool BehaviourModule34::EnterApproachPlayerState() {
    return StateRunner::SwitchTo(&runner, &kApproachPlayerState);
}

bool BehaviourModule34::IsSightingStampRecent(const Character* character) {
    const EventTracker* tracker = character->eventTracker;
    const GameTime now = NowOf(character);
    return tracker != nullptr && EventTracker::TimeSinceE(tracker, now) < Units(1650);
}

const char* BehaviourModule34::Describe(const Character* owner) const {
    // One buffer per thread, overwritten by the next call on that thread, so a caller that wants
    // to keep the text has to copy it. Text beyond 159 characters is cut off.
    static thread_local char text[160];
    const StateDescriptor* state = CurrentState();
    const EventTracker* tracker = owner->eventTracker;
    const char* nearest = (relatedFlags & kNearestIsVariantE) != 0 ? "beside"
                          : (stateFlags & kRelatedIdle) != 0       ? "idle"
                                                                   : "busy";
    std::snprintf(
        text, sizeof text, "%s %s %s %s %s %s", state != nullptr ? state->name : "none", GetModeName(),
        tracker != nullptr && EventTracker::GetItemPreference(tracker) == 2 ? "usable" : "ready", nearest,
        owner->modeCode == 3 ? "coded" : "plain", Now() < holdDeadline ? "holding" : "free");
    return text;
}

int32_t BehaviourModule34::RandomIntInRange(int32_t a, int32_t b) {
    // An empty range has only its start, and takes no draw.
    if (b < a) return a;
    // Both ends belong to the range: (0, 4) has a span of 5 and gives 0 to 4.
    const auto span = static_cast<uint32_t>(b - a + 1);
    return a + static_cast<int32_t>(RandomUInt() % span);
}

bool BehaviourModule34::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsEligible(character)) return false;
    const EventTracker* tracker = character->eventTracker;
    // A first spec that may trigger is enough by itself, whatever the related characters know.
    if (HasFirstTargetSpec(tracker) && EventTracker::MayTrigger(tracker, character, nullptr)) return true;
    const Character* player = Character::Cast(GetPlayerCharacter());
    const GameTime now = Now();
    GameTime quiet = kFarFuture;
    GameTime latest = kNeverTime;
    GameTime latestFlagged = kNeverTime;
    bool knowsPlayer = false;
    bool unaware = false;
    bool knowsOwner = false;
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (!IsRelated(character, other)) return;
        // Taken before the filters in the next statement, so a busy or stand-aside character still
        // counts towards the quiet time although its knowledge is not asked.
        quiet = std::min(quiet, now - other->lastActionStamp);
        if (other->IsBusy() || Character::IsOwnedHeldItemEngaged(other) || HoldsStandAsideKey(other)) return;
        const SubjectKnowledge aboutPlayer = KnowledgeAbout(other, player);
        if (aboutPlayer.valid && aboutPlayer.alerted) {
            knowsPlayer = true;
            // `latest` and `latestFlagged` hold the longest time the player has gone unrefreshed
            // in the entries asked, the second among characters with the knowledge flag alone. At
            // kNeverTime nobody has contributed.
            latest = std::max(latest, aboutPlayer.timeValue);
            if (Character::IsKnowledgeSetFlag1(other))
                latestFlagged = std::max(latestFlagged, aboutPlayer.timeValue);
        } else {
            unaware = true;
        }
        const SubjectKnowledge aboutOwner = KnowledgeAbout(other, character);
        if (aboutOwner.valid && aboutOwner.alerted) knowsOwner = true;
    });
    const bool watchByte = tracker != nullptr && tracker->watchByte != 0;
    // If nobody alerted knows the player, the module starts only for a watched owner that somebody
    // alerted knows.
    if (!knowsPlayer) return knowsOwner && watchByte;

    const bool watched = tracker != nullptr &&
                         tracker->targetSpecs[EventTracker::kFirstSpec].entity.IsLive() &&
                         latestFlagged == kNeverTime;
    if (!watched && latestFlagged > Units(1170)) return true;
    if (latestFlagged != kNeverTime && tracker != nullptr && now - tracker->triggerStamp < Units(150))
        return true;
    if (!watched && (now - player->itemStamp < Units(300) || PlayerStatus::TimeSinceB(player) < Units(300) ||
                     (latestFlagged > Units(750) && PlayerStatus::TimeSinceA(player) < Units(300)) ||
                     Character::HeldItemIsNotKind20(character)))
        return true;
    const GameTime e = now - player->lastActionStamp;
    // A window around the player's last action: it must be at least Units(45) old, and at most
    // Units(150) older than the longest unrefreshed knowledge. If that knowledge is Units(600)
    // old, the window ends at Units(750). The next test repeats this with the unflagged value,
    // provided no character asked was unaware.
    if (e >= Units(45) && e <= latestFlagged + Units(150)) return true;
    if (!unaware && e >= Units(45) && e <= latest + Units(150)) return true;
    if (!watched &&
        ActivityMonitor::IsActive(CharacterComponentTable::GetActivityMonitor(player->GetComponentTable())))
        return true;
    return quiet <= latestFlagged + Units(150);
}

void BehaviourModule34::AssessRelated(Character* owner, const Character* player, const Vec4& goal) {
    // Everything measured starts afresh: distances at FLT_MAX, counts at 0, flags cleared. FLT_MAX
    // afterwards means that no such character was found, and several tests rely on that. The idle
    // flag is not among those cleared here; Decide clears it just before the call.
    nearestRelatedDistance = targetedByRelatedDistance = nearestTypeFourDistance = FLT_MAX;
    nearestFighterDistance = nearestTypeCodeDistance = nearestReadyToPlayerDistance = FLT_MAX;
    nearestToPlayerDistance = secondNearestToPlayerDistance = nearestSightingDistanceSq = FLT_MAX;
    relatedFlags = 0;
    nearestRelatedPosition = kNoPosition;
    playerSightingAge = kFarFuture;
    relatedCount = freeRelatedCount = alertedRelatedCount = 0;
    stateFlags &= static_cast<uint8_t>(~(kNearSighting | kSeenRecently | kLineBlocked));
    nearestRelatedStamp = kNeverTime;

    const Vec4 o = owner->transform.position;
    const Vec4 p = player->transform.position;
    const Vec4 raisedGoal = goal + kGoalRaise;
    const Character* nearest = nullptr;
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (!IsRelated(owner, other)) return;
        const SubjectKnowledge aboutPlayer = KnowledgeAbout(other, player, &p);
        if (aboutPlayer.valid && aboutPlayer.alerted) {
            relatedFlags |= kRelatedKnowsPlayer;
            if (Character::IsKnowledgeSetFlag1(other)) relatedFlags |= kRelatedKnowsFlagged;
        }
        // The counts go down a ladder. Each related character enters relatedCount; one whose owned
        // item is engaged stops there; a busy one also enters freeRelatedCount but adds no
        // distances; a stand-aside one still adds to the nearest ready distance and nothing after
        // it.
        ++relatedCount;
        if (Character::IsOwnedHeldItemEngaged(other)) return;
        ++freeRelatedCount;
        if (other->IsBusy()) return;
        const Vec4 e = other->transform.position;
        const AimSegment aim = AimSegmentOf(other);
        // Measured to the nearest point of the character's aim segment and not to its position, so
        // one that aims past the player counts as close even when it stands far off.
        const float dP = WeightedDistance(p, aim.NearestTo(p));
        const CharacterComponent* ready =
            CharacterComponentTable::GetReadyComponent(other->GetComponentTable());
        if (ready != nullptr && CharacterComponent::IsReady(ready))
            nearestReadyToPlayerDistance = std::fmin(nearestReadyToPlayerDistance, dP);
        if (HoldsStandAsideKey(other)) return;
        // The line test is asked in mode 2 alone, and not again once one character has been found
        // that stands near the raised goal with a clear line to it.
        if (mode == 2 && (stateFlags & kLineBlocked) == 0 &&
            Distance3(raisedGoal, other->GetLinePoint()) < kLineRadius &&
            LineTests::ClearLine(e, raisedGoal, other))
            stateFlags |= kLineBlocked;
        if (dP < nearestToPlayerDistance) {
            // The old nearest becomes the second before it is overwritten; the other way round
            // both would hold the same value. The flags for lookup and engagement describe the
            // nearest and are replaced together with it.
            secondNearestToPlayerDistance = nearestToPlayerDistance;
            nearestToPlayerDistance = dP;
            relatedFlags = static_cast<uint8_t>(
                (relatedFlags & ~(kNearestHasLookup | kNearestEngaged)) |
                (Character::HasDistinguishedLookupEntry(other) ? kNearestHasLookup : 0) |
                (ready != nullptr && CharacterComponent::IsEngaged(ready, 0) ? kNearestEngaged : 0));
            nearestRelatedPosition = e;
            nearestRelatedStamp = other->lastAlertStamp;
        } else {
            secondNearestToPlayerDistance = std::fmin(secondNearestToPlayerDistance, dP);
        }
        const SubjectKnowledge aboutOwner = KnowledgeAbout(other, owner);
        if (aboutOwner.valid && (aboutOwner.seen || aboutOwner.alerted)) relatedFlags |= kRelatedKnowsOwner;
        if (aboutPlayer.valid) {
            if (aboutPlayer.seenRecently) stateFlags |= kSeenRecently;
            if (aboutPlayer.hasSighting) {
                // Only confirmed sightings raise the alerted count, while the age and the distance
                // take the best value of all that have a sighting.
                if (aboutPlayer.confirmed) ++alertedRelatedCount;
                playerSightingAge = std::min(playerSightingAge, aboutPlayer.sightingAge);
                nearestSightingDistanceSq =
                    std::fmin(nearestSightingDistanceSq, aboutPlayer.sightingDistanceSq);
                if (aboutPlayer.near) stateFlags |= kNearSighting;
            }
        }
        const float dO = WeightedDistance(o, aim.NearestTo(o));
        const int32_t code = TypeCodeOf(other);
        if (dO < nearestRelatedDistance) {
            EntityHandle tracked;
            other->GetFallbackTrackedHandle(&tracked);
            // The tracking test is made for a character that becomes the new nearest to the owner,
            // and its distance is stored when the character it tracks has the owner's script id.
            const WorldEntity* target = tracked.Resolve();
            if (target != nullptr && target->scriptId == owner->scriptId) targetedByRelatedDistance = dO;
            nearestRelatedDistance = dO;
            nearest = other;
        }
        if (Character::IsTypeCode16(other) || IsFighterCode(code))
            nearestFighterDistance = std::fmin(nearestFighterDistance, dO);
        if (code == 4) nearestTypeFourDistance = std::fmin(nearestTypeFourDistance, dO);
        if (IsFighterCode(code)) nearestTypeCodeDistance = std::fmin(nearestTypeCodeDistance, dO);
        if (other->IsIdleState()) stateFlags |= kRelatedIdle;
    });
    // Tested after the walk for the final nearest, so that characters which were nearest for a
    // moment do not leave the flag behind.
    if (nearest != nullptr && CharacterVariantE::CastAny(const_cast<Character*>(nearest)) != nullptr)
        relatedFlags |= kNearestIsVariantE;
}

// The character linked with the player through a held item of the player or of the
// character the player's link handle names: an item whose definition links its holder, with
// the player among its users.
Character* BehaviourModule34::FindItemLinkedCharacter(const Character* player) {
    Character* linked = Character::CastAny(player->linkedEntity.Resolve());
    if (linked == nullptr) return nullptr;
    for (const Character* holder : {player, static_cast<const Character*>(linked)}) {
        const auto* item = static_cast<const HeldItem*>(holder->GetHeldItem());
        if (item == nullptr || item->definition == nullptr ||
            (item->definition->flags & kLinkingItemFlag) == 0)
            continue;
        for (const ItemEntityRecord& user : item->entityRecords)
            if (user.entity.Resolve() == player) return linked;
    }
    return nullptr;
}

float BehaviourModule34::CalmSeconds(const Character* player) const {
    // Nobody's sighting counts as one infinitely far from the player.
    if (nearestSightingDistanceSq > kFarSightingLimit) return kLongCalm;
    const bool hasStance = HasStanceFlag(player);
    // With an item in the player's hand, and with nobody idle or a variant E character nearest,
    // the calm is 5 seconds if somebody is alerted or one of type code 4 is within 12.
    if (hasStance && ((stateFlags & kRelatedIdle) == 0 || (relatedFlags & kNearestIsVariantE) != 0) &&
        (alertedRelatedCount != 0 || nearestTypeFourDistance < kTypeFourRadius))
        return kShortCalm;
    const bool ready = nearestReadyToPlayerDistance != FLT_MAX;
    const float ageLimit = PlayerStatus::FlagA(player) ? kSecondAgeLimit : kFirstAgeLimit;
    // A sighting is fresh while it is younger than 4 seconds, or 8 with the player's flag, and
    // nobody counts as having seen the player recently. Fresh gives 10 seconds with a ready
    // character about and 5 without; otherwise it is 20 and 30.
    const bool fresh = playerSightingAge < SecondsToClockTicks(ageLimit) && (stateFlags & kSeenRecently) == 0;
    if (fresh) return ready ? kFreshReadyCalm : kShortCalm;
    return ready ? kStaleReadyCalm : kStaleCalm;
}

void BehaviourModule34::UpdateCalmFlag(const Character* owner, const Character* player) {
    const GameTime now = Now();
    const GameTime calm = SecondsToClockTicks(CalmSeconds(player));
    const CharacterComponentTable* table = player->GetComponentTable();
    const bool near = nearestReadyToPlayerDistance < kReadyRadius;
    const bool monitored = ActivityMonitor::IsActive(CharacterComponentTable::GetActivityMonitor(table));
    // Read before the flag is replaced at the end. The three signs below count only while the flag
    // was clear, so once the owner holds back they cannot by themselves make it stop.
    const bool wasClear = (stateFlags & kHoldsBack) == 0;
    const GameTime sinceAction = now - player->lastActionStamp;
    const bool tagA = wasClear && HasTag(player, kPlayerTag) && sinceAction > Units(630);
    const bool tagB = wasClear && PostureState::IsActive(CharacterComponentTable::GetPostureState(table)) &&
                      sinceAction > Units(630);
    const bool tagC = wasClear && HitResponseSet::IsActive(player->hitResponses) &&
                      HitResponseSet::GetLevel(player->hitResponses) > kHitLevelLimit;
    const CounterComponent* counter = CharacterComponentTable::GetCounterComponent(table);
    // A player without a counter, or with no change stamped, counts as unchanged for ever, so the
    // counter does not keep the flag clear.
    GameTime sinceChange = kFarFuture;
    if (counter != nullptr && CounterComponent::GetChangeStamp(counter) >= kChangeFloor)
        sinceChange = CounterComponent::TimeSinceChange(counter, now);
    const bool recent = now - player->GetLastEventStamp() < calm || PlayerStatus::TimeSinceA(player) < calm ||
                        now - player->itemStamp < calm || sinceChange < calm;
    // Stands in when the owner tracks no character: 1000 is beyond the watch radius of 20, so none
    // of the signs can apply.
    float trackedDistance = kFarDistance;
    if (const KnowledgeEntryBase* record = Character::GetTrackedCharacterRecord(owner)) {
        if (const WorldEntity* entity = record->GetSubjectEntity())
            trackedDistance = Distance3(owner->transform.position, entity->transform.position);
    }
    const bool watched = (tagA || tagB || tagC) && trackedDistance < kWatchRadius;
    // The owner holds back when nothing at all speaks against it: no ready character within 8 of
    // the player, no link, no active monitor, no watched sign, nothing recent and the player's
    // last action older than the calm time.
    const bool holdsBack =
        !near && linkedCharacter == nullptr && !monitored && !watched && !recent && sinceAction > calm;
    stateFlags = static_cast<uint8_t>((stateFlags & ~kHoldsBack) | (holdsBack ? kHoldsBack : 0));
}

bool BehaviourModule34::ChooseMode(Character* owner) {
    // Leaves the mode as it is: in mode 2 while nobody flagged knows the player, and in each mode
    // while no free related character is about. The function answers false in one case only, the
    // excluded owner below, and Decide then ends the engagement.
    if (((relatedFlags & kRelatedKnowsFlagged) == 0 && mode == 2) || freeRelatedCount == 0) return true;
    const EventTracker* tracker = owner->eventTracker;
    const bool watching = tracker != nullptr && tracker->watchByte != 0;
    // A watched owner that is known while the player is not goes to mode 2 without a path test and
    // without the free-path flag. The stamp is set on the change alone, so the mode's clock is not
    // restarted on each pass.
    if ((relatedFlags & kRelatedKnowsOwner) != 0 && (relatedFlags & kRelatedKnowsPlayer) == 0 && watching) {
        if (mode != 2) {
            mode = 2;
            modeTwoStamp = Now();
            extraFlags &= static_cast<uint8_t>(~kPathFree);
        }
        return true;
    }
    // Neither the owner nor the player is known: mode 2 begins, and the path test runs once, on
    // the way in.
    if ((relatedFlags & (kRelatedKnowsOwner | kRelatedKnowsPlayer)) == 0) {
        if (mode == 2) return true;
        if (owner->scriptId == kExcludedScriptId && specialCharacter.handle.Resolve() != nullptr &&
            specialCharacter.recordKey == kExcludedRecordKey)
            return false;
        const bool free = IsPathFree(owner);
        EnterModeTwo(owner, free ? 1 : 0);
        return true;
    }
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return true;
    const GameTime now = Now();
    const float x = owner->IsInStateA() ? kPointUserRatio : kPlainRatio;
    const CounterComponent* playerCounter = CounterOf(player);
    CounterComponent* ownCounter = CounterOf(owner);
    const float c = playerCounter != nullptr ? CounterComponent::GetRatio(playerCounter) : 0.0f;
    const float d = ownCounter != nullptr ? CounterComponent::GetRatio(ownCounter) : 0.0f;
    // A live contact or a recent one puts the module in mode 0 before counters and distance are
    // looked at.
    if (tracker != nullptr &&
        (tracker->contact.IsLive() || EventTracker::TimeSinceF(tracker, now) < Units(150))) {
        mode = 0;
        return true;
    }
    // An owner whose ratio is low goes to mode 1 if the player's ratio is at least 0.5. If not,
    // its own counter is filled up to the limit instead: with a count of 100 and a limit of 0.4 it
    // gets 41, and the minimum keeps it from going over the count.
    if (x > d) {
        if (c >= kPressingRatio) {
            mode = 1;
            return true;
        }
        if (ownCounter != nullptr) {
            const int32_t count = CounterComponent::GetCount(ownCounter);
            const auto refill = static_cast<int32_t>(static_cast<float>(count) * x + kUnitValue);
            CounterComponent::SetValue(ownCounter, std::min(refill, count));
            Character::OnCounterChanged(owner);
        }
    }
    if (DistanceSquared3(owner->transform.position, player->transform.position) >
        kModeOneRadius * kModeOneRadius) {
        mode = 1;
        return true;
    }
    // A quick reaction to a fresh mode change passes only at the lower levels.
    Character* fallback = Character::CastAny(owner->GetFallbackTrackedEntity());
    const int32_t level = GetCategoryLevelSetting(2);
    // The tier's reaction time, held between 0 and 5 seconds. A reaction of kind 2 that is younger
    // than this counts as quick, and a quick one is refused above level 3.
    const float reaction = std::min(std::max(GetTierRecord2()->reactionTime, 0.0f), kReactionCap);
    const bool quick = tracker != nullptr && tracker->reactionKind == 2 &&
                       EventTracker::TimeSinceD(tracker, now) < SecondsToClockTicks(reaction);
    const bool passes = tracker != nullptr && EventTracker::EvaluateTriggers(tracker, owner, fallback) &&
                        fallback != nullptr && !Character::HasDistinguishedLookupEntry(fallback) &&
                        (!quick || level <= 3);
    // Holding back without a passing trigger means mode 1. Mode 0 otherwise needs an own ratio
    // above 0.8 or a player's ratio of at most 0.2. If neither applies, the mode stays what it
    // was.
    if ((stateFlags & kHoldsBack) != 0 && !passes) {
        mode = 1;
    } else if (d > kHighRatio || c <= kLowRatio) {
        // On the change into mode 0 the owner's counter is set to 80 percent of its count,
        // rounded: 50 becomes 40. While the mode is already 0 the counter is left alone.
        if (mode != 0 && ownCounter != nullptr) {
            CounterComponent::SetValue(
                ownCounter,
                static_cast<int32_t>(std::lround(CounterComponent::GetCount(ownCounter) * kHighRatio)));
            Character::OnCounterChanged(owner);
        }
        mode = 0;
    }
    return true;
}

bool BehaviourModule34::IsPathFree(const Character* owner) const {
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return false;
    const LocationRef& location = player->navigationLocation;
    if (!LocationRef::IsValid(location)) return false;
    // An old navigation location is still accepted while the player stands within 4 of it. Beyond
    // that the path would lead to the wrong place, and the way counts as not free.
    if (Now() - player->navigationLocationStamp > Units(600) &&
        Distance3(player->transform.position, location.position) > kStaleLocationRadius)
        return false;
    NavPath path;
    Character::NavQueryInto(owner, &path, location);
    // A path without points has no segment that somebody could stand on, so it counts as free.
    if (path.count == 0) return true;
    const Vec4 o = owner->transform.position;
    bool free = true;
    ModuleSteps::WalkCharacters([&](Character* other) {
        // The walk cannot be broken off, so once somebody stands in the way the remaining visits
        // return at once.
        if (!free || !IsRelated(owner, other) || other->IsBusy() ||
            Character::IsOwnedHeldItemEngaged(other) || HoldsStandAsideKey(other))
            return;
        const CharacterComponent* ready =
            CharacterComponentTable::GetReadyComponent(other->GetComponentTable());
        if (ready != nullptr && CharacterComponent::IsEngaged(ready, 0)) return;
        const Vec4 e = other->transform.position;
        const float h = HorizontalDistance(e, o);
        for (uint32_t i = 1; i < path.count; ++i) {
            if (std::fabs(e.y - path.points[i].y) > kSegmentHeightBand) continue;
            // Blocks when somebody stands within 2 of a segment on about the same height, and more
            // than 3 from the owner. Someone right beside the owner does not block the path.
            // Segments start at index 1 because each joins a point to the one before it.
            const float d = HorizontalDistanceToSegment(e, path.points[i - 1], path.points[i]);
            if (d < kPathClearance && h > kMinimumSpacing && h > d * kSpacingFactor) {
                free = false;
                return;
            }
        }
    });
    return free;
}

bool BehaviourModule34::ModeTwoAllows(const Character* owner, const Character* player) const {
    const GameTime now = Now();
    const StateDescriptor* state = CurrentState();
    const RunnerState* current = runner.GetCurrent();
    const GameTime inState = current != nullptr ? now - current->entryTime : 0;
    const bool holding = state == &kHoldPointState;
    if ((extraFlags & kPathFree) != 0) {
        // With a free path the first Units(300) are allowed without conditions, counted from the
        // entry into the mode. After that a player within 6 ends it when the owner holds a point
        // or is seen, and holding for longer than Units(300) ends it at any distance.
        if (now - modeTwoStamp <= Units(300)) return true;
        const bool seen =
            Character::HasDistinguishedLookupEntry(owner) && !PassesDistinguishedViewTest(owner);
        if (playerDistance < kBreakRadius && (holding || seen)) return false;
        return !(holding && inState > Units(300));
    }
    const EventTracker* tracker = owner->eventTracker;
    // A watched owner is judged by who knows what and not by its state: it goes on if nobody
    // related is left, if somebody knows the player or the owner, if the player cannot act, or
    // during the first Units(480).
    if (tracker != nullptr && tracker->watchByte != 0) {
        return relatedCount == 0 || (relatedFlags & (kRelatedKnowsPlayer | kRelatedKnowsOwner)) != 0 ||
               player->IsActBlocked() || now - modeTwoStamp <= Units(480);
    }
    // Without a free path the limits concern holding alone. After Units(480) in the mode a holding
    // owner needs a near sighting and must not have held longer than Units(480); past Units(2250)
    // the player must also be at least 6 away.
    if (!(holding && now - modeTwoStamp > Units(480))) return true;
    if ((stateFlags & kNearSighting) == 0) return false;
    if (inState > Units(480)) return false;
    if (now - modeTwoStamp <= Units(2250)) return true;
    return playerDistance >= kBreakRadius;
}

int32_t BehaviourModule34::OpenOpportunity(int32_t kind) {
    CooldownStamps* table = GetCooldownStamps();
    // The cooldown is shared between characters, and the lock covers the test and the stamp
    // together, so two of them cannot both find it expired. Both ways out unlock the table; a new
    // return in between would have to do the same.
    CooldownStamps::Lock(table);
    if (CooldownStamps::ElapsedSince(table, kCooldownSlot) <= kOpportunityCooldown) {
        CooldownStamps::Unlock(table);
        return kNoChange;
    }
    // Stamped before the state is entered, so the cooldown starts even if the task itself does not
    // come to run.
    CooldownStamps::Stamp(table, kCooldownSlot);
    extraFlags = static_cast<uint8_t>((extraFlags & ~kSecondKindOpportunity) |
                                      (kind == 2 ? kSecondKindOpportunity : 0));
    SwitchAndSync(&kOpportunityState);
    CooldownStamps::Unlock(table);
    return kSwitched;
}

void BehaviourModule34::EquipPreferredItem(Character* owner) {
    const ItemHandler* handler = CharacterComponentTable::GetItemHandler(owner->GetComponentTable());
    EventTracker* tracker = owner->eventTracker;
    if (tracker == nullptr || Character::IsEquipBlocked(owner) || handler == nullptr ||
        !ItemHandler::CanEquip(handler))
        return;
    // The preference is brought up to date before it is read, so a switch decided in this pass
    // takes effect at once.
    UpdateItemPreference(owner);
    InventoryItem* preferred = EventTracker::GetPreferredItem(tracker, owner);
    if (preferred == nullptr || owner->IsStateLocked()) return;
    if (!owner->IsInStateA()) {
        Character::EquipItem(owner, preferred, 0);
        return;
    }
    // A character using points hands the item to its running item task instead.
    auto* task = static_cast<Task12C1*>(Character::GetCurrentTaskOfTypeD(owner));
    // Nothing is handed over if the item is already in hand or already named in the task, or while
    // the task is in a protected state.
    if (task == nullptr || preferred == owner->GetCurrentItem() || task->GetItemId() == preferred->id ||
        task->IsInProtectedState())
        return;
    task->SetItemId(preferred->id);
}

void BehaviourModule34::SetUpCounter(Character* owner) {
    CounterComponent* counter = CounterOf(owner);
    const CharacterTypeRecord* type = owner->typeRef.typeRecord;
    if (counter == nullptr || type == nullptr) return;
    // The type's level times the tier's factor, rounded to the nearest whole number: a level of 7
    // and a factor of 1.5 give 10.5 and so 11.
    const auto n =
        static_cast<int32_t>(std::lround(static_cast<float>(type->level) * GetTierRecord2()->counterFactor));
    // An unchanged count leaves the value alone, so a module that is activated again does not
    // refill the counter of a character that has already been set up.
    if (CounterComponent::GetCount(counter) == n) return;
    CounterComponent::SetCount(counter, n);
    CounterComponent::Refill(counter, n);
    Character::OnCounterChanged(owner);
}

void BehaviourModule34::UpdateCounterLimit(Character* owner) {
    CounterComponent* counter = CounterOf(owner);
    if (counter == nullptr) return;
    // Half the count in mode 0 and the whole count in the other modes: with a count of 100 the
    // limit is 50 or 100.
    const float limit = static_cast<float>(CounterComponent::GetCount(counter)) *
                        (mode == 0 ? kCalmCounterFactor : kBusyCounterFactor);
    if (CounterComponent::GetLimit(counter) != limit) {
        // The change is noted with the current value before the new limit is set. Both are done
        // only when the limit differs, so the change stamp is not renewed on each pass.
        CounterComponent::NoteChange(counter, CounterComponent::GetValue(counter), Now());
        CounterComponent::SetLimit(counter, limit);
    }
    // In mode 2 the counter is set to its full count on each pass, so it does not fall while the
    // mode lasts.
    if (mode != 2) return;
    CounterComponent::SetValue(counter, CounterComponent::GetCount(counter));
    Character::OnCounterChanged(owner);
}

int32_t BehaviourModule34::Decide(Character* owner) {
    const ScopedProfile profile(&g_profiles[kDecideProfile]);
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (player == nullptr) return kNoEngagement;
    EventTracker* tracker = owner->eventTracker;
    // A triggering first spec goes ahead of all the measuring below. An opportunity state already
    // running is left alone; otherwise it is entered as the first kind.
    if (HasFirstTargetSpec(tracker) && EventTracker::MayTrigger(tracker, owner, nullptr)) {
        if (CurrentState() == &kOpportunityState) return kNoChange;
        extraFlags &= static_cast<uint8_t>(~kSecondKindOpportunity);
        return SwitchAndSync(&kOpportunityState);
    }
    const GameTime now = Now();
    // Worked out before linkedCharacter is replaced two lines down, so the flag describes the
    // previous pass. Later it shows that a link with a tracked character has just been lost.
    const bool trackedBefore = linkedCharacter != nullptr && tracker != nullptr && tracker->tracked.IsLive();
    stateFlags = static_cast<uint8_t>((stateFlags & ~kLinkedTracked) | (trackedBefore ? kLinkedTracked : 0));
    linkedCharacter = FindItemLinkedCharacter(player);
    playerDistance = PlayerDistanceOf(owner, player);
    Transform goal;
    uint64_t meshRef = 0;
    uint64_t polyRef = 0;
    Character::ComputeGoalPointAndFacing(owner, &goal, kGoalLookAhead, &meshRef, &polyRef);
    // Cleared here because AssessRelated sets this flag but leaves it out of its own reset.
    stateFlags &= static_cast<uint8_t>(~kRelatedIdle);
    AssessRelated(owner, player, goal.position);
    // The owner is linked when the player is linked with it through an item.
    const bool linked = linkedCharacter == owner;
    // Needs the measurements of AssessRelated and the link found above; ChooseMode and
    // GetHoldFlags read its result later.
    UpdateCalmFlag(owner, player);
    ChooseGuardedCharacter();

    if (owner->taskController != nullptr) {
        const bool calmTask = (stateFlags & kRelatedIdle) != 0 && (relatedFlags & kNearestIsVariantE) == 0;
        const TypedValue value =
            TypedValue::MakeKey(calmTask ? kCalmTaskValue : kBusyTaskValue, ValueTag::Key);
        owner->taskController->SetParameter(kTaskParamDataKey, &value, kTaskValueKind);
    }
    // Runs before ChooseMode, so it sees the mode of the previous pass, but the link, the
    // distances and the calm flag of this one.
    ChooseTrackedCharacter(owner);

    const StateDescriptor* state = CurrentState();
    if (tracker != nullptr && tracker->tracked.IsLive()) {
        // Three states give way to following. An owner in its opportunity state is left to finish
        // the task, although somebody is now tracked.
        if (state == &kHoldPointState || state == &kMoveToPointState || state == &kApproachPlayerState)
            return SwitchAndSync(&kFollowTrackedState);
    } else {
        // A character here rides nothing, so its ride byte is always clear.
        if (tracker != nullptr && (stateFlags & kLinkedTracked) != 0 && linkedCharacter == nullptr &&
            !player->IsActBlocked() && playerDistance < kWatchRadius)
            EventTracker::StampLinkLost(tracker, now);
        if (state == &kFollowTrackedState) return SwitchAndSync(&kHoldPointState);
    }

    if (LockedKeyVector* values = owner->GetNamedValues()) {
        const uint64_t key = kAlertMarkerKey;
        // The named value is present while the owner follows a link, is in mode 2 or has one of
        // the two tracker times on the right side of its limit, and is removed otherwise. End
        // removes it as well, so it does not outlive the module.
        const bool alert = tracker != nullptr && (EventTracker::TimeSinceG(tracker, now) > Units(1050) ||
                                                  linkedCharacter != nullptr || mode == 2 ||
                                                  EventTracker::TimeSinceE(tracker, now) < Units(1650));
        if (alert) {
            SortedKeyInsertResult result;
            LockedKeyVector::InsertOrAssign(values, &result, &key, TypedValue::MakeBool(true));
        } else {
            LockedKeyVector::Remove(values, &key);
        }
    }

    state = CurrentState();
    // Not while following, which has its own choice of equipment, nor during an opportunity task,
    // nor for an owner that is itself linked with the player.
    if (state != nullptr && state != &kFollowTrackedState && state != &kOpportunityState && !linked)
        EquipPreferredItem(owner);

    if (Character::GetPrimaryKnowledgeRecord(owner) == nullptr && state != &kFollowTrackedState &&
        state != &kOpportunityState && !linked) {
        if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(owner->GetComponentTable()))
            ItemHandler::Lower(handler);
    }

    const float* wait = owner->IsInStateA() ? kPointUserWait : kPlainWait;
    // Blends the two waits by personality. At 0.25 a character in state A waits 0.75 * 20 + 0.25 *
    // 60 = 30 seconds, and another 0.75 * 30 + 0.25 * 90 = 45. A tracker that has been quiet for
    // longer ends the engagement, as does a missing one.
    const float seconds = (kUnitValue - personality) * wait[0] + personality * wait[1];
    if (tracker == nullptr || EventTracker::TimeSinceOrNever(tracker, now) > SecondsToClockTicks(seconds))
        return kNoEngagement;
    if (!ChooseMode(owner)) return kNoEngagement;
    // The tracker has been tested for null just above. A contact younger than Units(150) turns
    // mode 1 back into mode 0, and it has to happen before the counter limit is derived from the
    // mode.
    if (mode == 1 && now - tracker->contactStamp < Units(150)) mode = 0;
    UpdateCounterLimit(owner);
    if (mode == 2 && !ModeTwoAllows(owner, player)) return kNoEngagement;

    // An opportunity under way is not interrupted by a search for another one.
    if (CurrentState() == &kOpportunityState) return kNoChange;
    const int32_t kind = FindOpportunity();
    if (kind == 0) return kNoChange;
    return OpenOpportunity(kind);
}

bool BehaviourModule34::Update(Character* character) {
    if (!IsEligible(character) || (stateFlags & kStopRequested) != 0) return false;
    // A pass that has switched the state answers true without asking whether the module is idle.
    // Without a change, that question decides whether it goes on.
    switch (Decide(character)) {
        case kNoEngagement:
            return false;
        case kSwitched:
            return true;
        case kNoChange:
            return IsIdle(this);
        default:
            AssertFail("decision", "module 34's decision gave an answer other than 0, 1 or 2");
    }
}

void BehaviourModule34::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    personality = RandomFloat01();
    // kNeverTime makes the elapsed times long and the deadlines already past, so nothing from an
    // earlier activation holds back the first pass.
    itemAimStamp = itemNoAimStamp = interruptStamp = holdCheckStamp = kNeverTime;
    holdDeadline = modeTwoStamp = moveCalloutStamp = blockStamp = kNeverTime;
    linkedCharacter = nullptr;
    nearestRelatedPosition = kNoPosition;
    extraFlags &= static_cast<uint8_t>(~kTaskNoticeGiven);
    stateFlags &= static_cast<uint8_t>(~(kStopRequested | kLinkedTracked | kNearSighting | kLineBlocked));
    relatedFlags &= static_cast<uint8_t>(~(kNearestEngaged | kNearestHasLookup));

    if (character->eventTracker != nullptr)
        EventTracker::SyncItemPreference(character->eventTracker, character);
    Character::ResetControllerSlot(character, 6);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::ClearBehaviourTargetObject(character);
    // The request for slot 1 is activated in both banks for half a second, provided the character
    // may use that slot. End resets the same slot.
    if (character->controllerSlots != nullptr) {
        ControllerRequest request;
        request.hasParams = 0;
        request.type = kSlotOneControllerType;
        if (character->CanUseControllerSlot(1, request))
            ControllerSlots::ActivateInBothBanks(character->controllerSlots, 1, request,
                                                 kSlotOneRequestSeconds);
    }
    Character::SetNavAgentMode(character, kNavAgentMode);
    character->pointHoldingFlags |= Character::kPointHoldingModule;
    // The three overrides begun here are ended in End. A new way out of the module has to go
    // through End, or they would stay in force.
    Character::BeginOverrideA(character, kOverrideLevel);
    Character::BeginOverrideB(character, kOverrideLevel);
    Character::BeginOverrideC(character);

    SetUpCounter(character);

    relatedFlags &= static_cast<uint8_t>(~kNearestIsVariantE);
    // Decide is called below and reads the mode and some of these distances before it has measured
    // anew, so they need defined values here.
    mode = 0;
    nearestRelatedDistance = targetedByRelatedDistance = nearestFighterDistance = FLT_MAX;
    nearestTypeCodeDistance = nearestToPlayerDistance = secondNearestToPlayerDistance = FLT_MAX;
    alertedRelatedCount = 0;

    // kSwitched means that a state is already running, and kNoEngagement that there is nothing to
    // do. In both cases the hold state must not be entered on top.
    if (Decide(character) != kNoChange) return;
    // Comes before the switch because entering the hold state reads the held point to decide which
    // task to push.
    HoldUsablePoint(character);
    SwitchAndSync(&kHoldPointState);
}

void BehaviourModule34::HoldUsablePoint(Character* owner) {
    if (IsPointInUseRange(owner)) return;
    const auto* target = static_cast<const EngineObject*>(owner->GetCurrentTarget());
    // An owner in state A with an interactive target gets a point built from that target. It is
    // kept if it passes the same range test; otherwise the empty record below replaces it, so the
    // hold does not begin with an unusable point.
    if (owner->IsInStateA() && target != nullptr && target->kind == InteractiveEntity::kInteractiveKind) {
        InteractionRecord point;
        InteractionRecord::InitForObject(&point, target, static_cast<uint8_t>(GetPointKind(owner, 0)),
                                         kUnitRadius);
        Character::SetInteractionRecord(owner, point, 0);
        if (IsPointInUseRange(owner)) return;
    }
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(owner, empty, 0);
}

void BehaviourModule34::End(Character* character) {
    Character::ResetNavAgentMode(character);
    character->pointHoldingFlags &= static_cast<uint8_t>(~Character::kPointHoldingModule);
    Character::EndOverrideA(character);
    Character::EndOverrideB(character);
    Character::EndOverrideC(character);
    // Clears the tracked character, so that the tracker does not go on naming somebody after the
    // module has stopped following.
    if (character->eventTracker != nullptr) EventTracker::ClearTrackedEntity(character->eventTracker);
    if (LockedKeyVector* values = character->GetNamedValues()) {
        const uint64_t key = kAlertMarkerKey;
        LockedKeyVector::Remove(values, &key);
    }
    Character::ResetControllerSlot(character, 1);
    // The stop request is used up here; Update answers false for as long as it is set.
    stateFlags &= static_cast<uint8_t>(~kStopRequested);
}

// Filed under its slot, so a character whose type lists slot 34 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule34>(34);
