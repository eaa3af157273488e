/*
 * Keeps a character engaged with the subject of its primary knowledge record, switching between a
 * repeated action and walks to interaction points. IsEngageable holds the main conditions:
 * CanActivate asks it before the start, and Update asks it again once the first window has passed
 * or the record is no longer active. Activate adds a coordinator key that other members'
 * CanActivate looks at, and End removes it. The state's tick reads the current task to learn which
 * of the two activities is running, and its last result becomes the answer of Update. The module's
 * pointAligned, refreshed by Update, decides whether IsEngageable applies its area test.
 */
#include "behaviour/modules/behaviour_module38.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/behaviour_module16.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_area.h"
#include "character/class/character_flags.h"
#include "character/class/character_weapon_records.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "components/character_component5.h"
#include "components/character_component8.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/entity_placement.h"
#include "engine/players/player_group_state.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "tasks/controller_slots.h"
#include "tasks/task69b1.h"
#include "tasks/taskf4a6.h"
#include "world/attached_state.h"

namespace {

using Module = BehaviourModule38;

// Stands in for a direction when two positions are too close together to give one.
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// The local forward axis, which the code below rotates or transforms into world space.
constexpr Vec4 kEngageForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};

float Distance(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

GameTime NowOf(const Character* character) {
    return ClockNowOf(character);
}

// The position is read through the pointer GetPosition returns, with the local record as the
// storage offered to it.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    HandleAndTransform::Init(&place);
    return record->GetPosition(&place)->transform.position;
}

// The time since the record's stamp of `index`, by the record's own clock.
GameTime RecordAge(const KnowledgeEntryBase* record, int32_t index) {
    GameTime stamp;
    return record->GetClock()->now - *record->GetLastSeenStamp(&stamp, index);
}

// A character's world flag bit 1: a subject of the player's team.
bool IsFlagged(const Character* subject) {
    return (WorldFlagsOf(subject) & kPlayerTeamFlag) != 0;
}

// The location record reports state 1 while the character stands on the navigation surface.
bool LocationReportsStateOne(const Character* character) {
    return LocationRef::IsValid(NavigationLocationOf(character));
}

bool IsInteractionTarget(const WorldEntity* entity) {
    // This bit is shared with module 16. While it is 0, no entity counts as an interaction target.
    const uint32_t bit = BehaviourModule16::targetClassBit;
    return entity != nullptr && bit != 0 && entity->typeRecord != nullptr && entity->typeRecord->HasBit(bit);
}

// A move runs while the character's locomotion carries it toward a goal.
bool IsMoveRunning(const Character* character) {
    return !IsCharacterLocomotionIdle(character);
}

// The hold is centred on where the entity stands at the time of the call, so a later call moves
// the centre with it.
void HoldHere(Character* character, float radius) {
    const GameTime duration = Module::kHoldTime;
    WorldEntity* entity = EntityOf(character);
    Entity::HoldPosition(entity, ModuleSteps::WorldPosition(entity), radius, &duration);
}

// Gives null both for no task and for a task of another type, so a caller may cast any non-null
// result to the type it asked for.
TaskNode* CurrentOfType(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* current = ModuleSteps::CurrentTask(character);
    return current != nullptr && TaskNode::IsOfType(current, type) ? current : nullptr;
}

// The given flags replace those set by Init instead of being added, so passing 0 starts the action
// with neither the feature flag nor the handed-over flag.
void HandOverRepeatedAction(Character* character, uint8_t flags) {
    TaskF4A6Params params;
    TaskF4A6Params::Init(&params);
    params.flags = flags;
    ModuleSteps::PushTask(character, TaskF4A6Params::kTypeId, params);
}

// Facing the subject's way: the engaged character's target faces away from the character.
bool TargetFacesAway(const Character* character, const KnowledgeEntryBase* record) {
    // The test applies just to a current target of kind 0; with no target or another kind the
    // answer is false.
    const auto* target = static_cast<const EngineObject*>(EntityOf(character)->GetCurrentTarget());
    if (target == nullptr || target->kind != 0) return false;
    // An engine object keeps no rotation: its forward is the axis itself.
    const Vec4 f = kEngageForwardAxis;
    const Vec4 d =
        Module::DirectionTo(ModuleSteps::WorldPosition(EntityOf(character)), RecordPosition(record));
    // With the character at the origin and the record at (0, 0, -5), the direction is (0, 0, -1)
    // and the dot product with the reversed axis is 1, so the answer is true. At (0, 0, 5) it is
    // -1 and the answer is false.
    return Dot3(d, Vec4{-f.x, -f.y, -f.z, 0.0f}) > 0.0f;
}

// A missing coordinator counts as not holding the key, which spares callers a null check.
bool CoordinatorHolds(const ActorCoordinator* coordinator, const Character* character, uint64_t key) {
    return coordinator != nullptr && ActorCoordinator::IsKeyHeld(coordinator, EntityOf(character), key);
}

// Has no phase variable of its own: the type of the character's current task tells Step whether it
// is repeating the action or walking.
class PointEngageState : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        // Clears the stored point first, so Step cannot mistake one from earlier behaviour for the
        // point this state walked to.
        SetInteractionRecordOf(c, empty, false);
        HandOver(c);
        // Forgets item actions from an earlier run, so that the wait in TryItemAction is not
        // counted from them.
        lastItemAction = kNeverTime;
    }
    bool Tick() override {
        goOn = Step();
        return goOn;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    // Idle while its last tick went on: the module's update then lets it run.
    bool IsIdle() const override { return goOn; }

    GameTime lastItemAction = 0;

private:
    // Equips the item before pushing the action. The handed-over flag marks this first push; the
    // one Step makes after a walk goes without it.
    static void HandOver(Character* c) {
        const uint8_t feature = CanCharacterUseFeatureB(c) ? TaskF4A6Params::kFeatureB : 0;
        EquipFirstItemOfKind4Of(c, 0);
        HandOverRepeatedAction(c, static_cast<uint8_t>(feature | TaskF4A6Params::kHandedOver));
    }
    bool Step();
    void TryItemAction(Character* c, const KnowledgeEntryBase* r);
    bool goOn = true;
};

// One tick: check which task is current, return to the action after a finished walk, perhaps push
// a new walk, then try the item action. It returns false when the repeat limit is reached, when
// neither task type is current, or when the primary record is gone.
bool PointEngageState::Step() {
    Character* c = Owner();
    // Both pointers come from the same current task, so at most one of them is set.
    auto* b = static_cast<TaskF4A6*>(CurrentOfType(c, TaskF4A6::StaticType()));
    TaskNode* m = CurrentOfType(c, Task69B1::StaticType());
    // Enough cycles end the state, and the character is left holding its ground near where it
    // stands.
    if (b != nullptr && b->completedCycles >= Module::kRepeatLimit) {
        HoldHere(c, Module::kPointHoldRadius);
        return false;
    }
    // Another kind of task, or none, is current, so this state no longer steers the character.
    if (b == nullptr && m == nullptr) return false;
    // The action restarts with flags 0; the feature flag is brought up to date at the end of this
    // same tick.
    if (m != nullptr && TaskNode::HasEnded(m)) HandOverRepeatedAction(c, 0);

    const KnowledgeEntryBase* r = PrimaryKnowledgeRecordOf(c);
    if (r == nullptr) return false;
    const auto* status = static_cast<const int32_t*>(r->GetStatusRecord());
    // The first integer of the status record decides; a missing record counts as weak.
    const bool strong = status != nullptr && *status >= 1;

    const CharacterDefinition& def = *DefinitionOf(c);
    int32_t kind = r->IsActive() ? 10 : 9;
    // This setting overrides both kinds chosen above, whether the record is active or not.
    if (def.kindElevenPoints != 0) kind = 11;

    // A fresh local target halts a running move here, and the same test below keeps a new walk
    // from being pushed.
    if (HasCharacterFreshLocalTarget(c)) Entity::StopMove(EntityOf(c), Module::kDefaultBlendTime);

    InteractionRecord p;
    const WorldEntity* fallback = ResolveFallbackTrackedEntityOf(c);
    // A walk needs a found and valid point, a tracked entity and no fresh local target. The
    // tracked entity must be an interaction target unless the definition waives that.
    if (FindFreeInteractionPointOf(c, kind, &p, false, nullptr, false) && fallback != nullptr &&
        (IsInteractionTarget(fallback) || def.pointWithoutTarget != 0) && !HasCharacterFreshLocalTarget(c) &&
        InteractionRecord::IsValid(&p)) {
        // An inactive record is reason enough to move. With an active one, the character must fail
        // the action rules and also be near a distinguished entity or stale.
        bool take = !r->IsActive();
        if (!PassesCharacterActionRules(c) && IsCharacterNearDistinguishedOrStale(c)) take = true;
        Vec4 held, point;
        const InteractionRecord* own = InteractionRecordOf(c);
        // Compares the found point with the one stored at the last walk. If they are as good as
        // the same, an active record cancels the walk, which prevents setting out again for a
        // place already chosen.
        if (InteractionRecord::IsValid(own) && InteractionRecord::GetPosition(own, &held) &&
            InteractionRecord::GetPosition(&p, &point) &&
            Distance(held, point) < Module::kSamePointDistance) {
            if (r->IsActive()) {
                take = false;
            } else if (!IsMoveRunning(c)) {
                HoldHere(c, Module::kSamePointDistance);
            }
        }
        // With an active record, a subject farther away than pointDistance also cancels the walk,
        // unless the definition ignores that distance.
        if (r->GetDistance() > def.pointDistance && def.ignorePointDistance == 0 && r->IsActive())
            take = false;
        // A strong status together with an active record keeps the character where it is, whatever
        // was decided above.
        if (take && !(r->IsActive() && strong)) {
            // Stored before the push, since later ticks compare new points with this record.
            SetInteractionRecordOf(c, p, false);
            Task69B1Params params;
            Task69B1Params::Init(&params);
            Transform target;
            InteractionRecord::GetTransform(&p, &target);
            params.move.destination = LocationRef::At(target.position);
            params.move.destinationRotation = target.rotation;
            // The forward axis carried through the point's transform gives a spot ahead of the
            // point, so the character faces the way the point is turned.
            params.move.facingPoint = Transform::TransformPoint(&target, kEngageForwardAxis);
            params.move.hasFacingPoint = 1;
            // The walk acts at once on the primary record with its action enabled; its two
            // integer options say whether the subject is weakly or strongly engaged.
            params.action.flags |=
                Task8888Params::kActAtOnce | Task8888Params::kUsePrimaryRecord | Task8888Params::kEnabled;
            params.move.settings.intSettingA = strong ? 0 : 1;
            params.move.settings.intSettingB = strong ? 1 : 0;
            // Resets whatever Init put in the request, so that the controller type is the one
            // thing set on it.
            params.move.controllerRequest = ControllerRequest{};
            params.move.controllerRequest.type = Module::kPointMoveController;
            params.move.limitA = params.move.limitB = Module::kDefaultBlendTime;
            ModuleSteps::PushTask(c, Task69B1Params::kTypeId, params);
        }
    }

    // Runs on ticks with and without a new walk, as long as the step got this far.
    TryItemAction(c, r);
    // A move pushed above replaced the repeated action, and its node is gone: the flag goes to
    // the one current now, if any.
    if (auto* current = static_cast<TaskF4A6*>(CurrentOfType(c, TaskF4A6::StaticType())))
        current->SetFeatureFlag(CanCharacterUseFeatureB(c));
    return true;
}

// Asks component 5 for an action after a row of tests: nothing carried, nothing blocking, a record
// that has gone unrefreshed for longer than the wait, and a subject within range.
void PointEngageState::TryItemAction(Character* c, const KnowledgeEntryBase* r) {
    if (CarriedItemOf(c) != nullptr || IsCharacterBlockingItemAction(c)) return;
    const GameTime now = NowOf(c);
    if (RecordAge(r, 0) <= Module::kItemActionWait) return;
    auto* holder = static_cast<CharacterComponent5*>(ComponentTable::Get(EntityOf(c)->componentTable, 5));
    if (holder == nullptr || r->GetDistance() >= Module::kItemActionRange) return;
    // The same wait also spaces out accepted requests, counted from the last one.
    if (now - lastItemAction <= Module::kItemActionWait) return;
    const Vec4 f = Transform::Rotate(&EntityOf(c)->transform, kEngageForwardAxis);
    const Vec4 a = Transform::Rotate(&EntityOf(c)->transform, AimDirectionOf(c));
    // The dot product is 1 when aim and forward agree and falls as they part, so the request needs
    // an aim turned far enough away. The stamp is set when the request is accepted; a refused one
    // may be repeated on the next tick.
    if (Dot3(f, a) <= Module::kItemActionDot && holder->RequestAction(0, 1, 0)) lastItemAction = now;
}

}  // namespace

// Shared by all instances. Nonzero makes IsEngageable treat a character as combat ready, while its
// other conditions still apply.
uint8_t BehaviourModule38::forceEngage = 0;

const StateDescriptor BehaviourModule38::kPointEngageState =
    MakeStateDescriptor<PointEngageState>("BehaviourModule38::PointEngage");

size_t BehaviourModule38::GetLargestStateSize() const {
    return sizeof(PointEngageState);
}

void BehaviourModule38::EnterPointEngage(BehaviourModule38* module) {
    StateRunner::SwitchTo(&module->runner, &kPointEngageState);
}

// Returns a unit vector with w at 0. From (1, 0, 1) to (4, 0, 5) the difference is (3, 0, 4), its
// length 5 and the result (0.6, 0, 0.8).
Vec4 BehaviourModule38::DirectionTo(const Vec4& from, const Vec4& to) {
    const Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
    const float lengthSq = Dot3(d, d);
    // Guards the division below: points that nearly coincide would give a zero or tiny length.
    if (lengthSq <= kTinyLengthSq) return kDefaultDirection;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vec4{d.x * inverse, d.y * inverse, d.z * inverse, 0.0f};
}

// The order of the tests matters, because several return true early and so skip what follows. A
// new veto has to stand above the early yes it is meant to overrule.
bool BehaviourModule38::IsEngageable(BehaviourModule38* /*module*/, Character* character, bool pointAligned) {
    if (!IsCharacterResponsive(character)) return false;
    uint64_t activeId = 0;
    ActiveModuleIdOf(character, &activeId);
    if (activeId == kGroupFollowModule && GetPlayerCharacter() != nullptr) {
        const PlayerGroupState* group = GetPlayerGroupState();
        // This yes comes before the primary record is looked at, so a true result does not promise
        // that a record exists.
        if (PlayerGroupState::QueryFirst(group) && !PlayerGroupState::QuerySecond(group)) return true;
    }
    const KnowledgeEntryBase* r = PrimaryKnowledgeRecordOf(character);
    if (r == nullptr) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    // An unseen subject is acceptable if it is still tracked and this character holds the cover
    // key.
    if (!r->IsVisible() && !(CoordinatorHolds(coordinator, character, kCoverKey) && r->IsTracked()))
        return false;
    if (RequestDefinitionByteOf(character) != 0) return false;
    const CharacterDefinition& def = *DefinitionOf(character);
    // Skips the remaining tests, but not the ones above: responsiveness, visibility and the
    // request byte still count.
    if (def.alwaysEngage != 0) return true;
    if (ComputeLookAheadPointOf(character) || IsCharacterBlockingEngagement(character)) return false;

    // A subject that is not a character passes over this whole block.
    if (const Character* s = CastAnyToCharacter(r->GetSubjectEntity())) {
        // Subjects of the player's team are limited by distance. Others are refused when they are
        // already engaged, or when they are visible but their record is too old.
        if (IsFlagged(s) && r->GetDistance() > def.farSubjectDistance) return false;
        if (IsKindOf(EntityOf(s)->GetHandle(), kFeatureSubjectType) && !CanCharacterUseFeatureB(character))
            return false;
        if (!IsFlagged(s)) {
            if (IsCharacterEngaged(s)) return false;
            if (r->IsVisible() && RecordAge(r, 0) > kSeenAgeLimit) return false;
        }
    }
    const auto* use =
        static_cast<const CharacterComponent8*>(ComponentTable::Get(EntityOf(character)->componentTable, 8));
    const InteractiveEntity* used = use != nullptr ? CharacterComponent8::GetUsedObject(use) : nullptr;
    if (used != nullptr && used->kind == 4) return false;
    if (!LocationReportsStateOne(character)) return false;
    if (coordinator != nullptr) {
        if (ActorCoordinator::IsKeyHeld(coordinator, EntityOf(character), kEngagingKey)) return false;
        // Holding the confirm key means that the record has to be confirmed first.
        if (ActorCoordinator::HasKey(coordinator, EntityOf(character), kConfirmKey) && !r->IsConfirmed())
            return false;
    }
    const CharacterWeaponRecord* item = WeaponRecordOf(character);
    // A range of 0 or less sets no limit, and neither does a missing weapon record.
    if (item != nullptr && item->range > 0.0f && r->GetDistance() > item->range) return false;
    if (IsCharacterEngaged(character) && TargetFacesAway(character, r)) return false;

    const GameTime now = NowOf(character);
    // A recent engage stamp gives a yes, which skips the aim, readiness and area tests below.
    if (now - LastEngageStampOf(character) < kEngageStampWindow) return true;
    // Once the aim point is accepted, the answer can no longer be true: the block below is skipped
    // and the return after it gives false.
    const bool aimOk = IsCharacterEngaged(character) && AcceptsAimPointOf(character, RecordPosition(r));
    const bool ready = IsCharacterCombatReady(character) || forceEngage != 0;
    if (!aimOk) {
        // A ready character goes on while the record is younger than memoryTime.
        if (ready && RecordAge(r, -1) < SecondsToClockTicks(def.memoryTime)) return true;
        // Up close, readiness is not needed: following the group is enough, or a record that is
        // both confirmed and active.
        if (r->GetDistance() < def.closeDistance) {
            if (activeId == kGroupFollowModule) return true;
            if (r->IsConfirmed() && r->IsActive()) return true;
        }
    }
    if (!ready || aimOk) return false;
    Vec4 sphere;
    // CanActivate passes true for pointAligned, so this area test is reached from Update alone. A
    // character without a valid area passes, as does a record position inside the character's
    // area; otherwise the record must be active.
    if (!pointAligned && r->GetAreaSphere(&sphere)) {
        AreaHandle handle;
        GetCharacterAreaHandle(character, &handle);
        if (!IsAreaHandleValid(handle)) return true;
        const Area* area = AreaPool::Get(GetAreaPool(), handle);
        if (area != nullptr && Area::ContainsPoint(area, RecordPosition(r), 0.0f, nullptr)) return true;
    }
    return r->IsActive();
}

bool BehaviourModule38::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!IsEngageable(this, character, true) || Entity::IsSuppressed(EntityOf(character))) return false;
    // A recent region stamp allows the start at once, without the linked object, carried item and
    // coordinator tests.
    if (NowOf(character) - RegionStampOf(character) < kRegionWindow) return true;
    // The linked object vetoes while its busy bit is set.
    if (IsCharacterLinkedObjectBusy(character)) return false;
    if (CarriedItemOf(character) != nullptr) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return false;
    // An unengaged character may start while another member holds the cover key, even if the
    // engage key is taken too.
    if (!IsCharacterEngaged(character) &&
        ActorCoordinator::IsKeyHeldByOther(coordinator, EntityOf(character), kCoverKey))
        return true;
    if (ActorCoordinator::HasKey(coordinator, EntityOf(character), kEngageKey)) return true;
    // Without that exception, a member that lacks the engage key may start when no other member
    // holds it.
    return !ActorCoordinator::IsKeyHeldByOther(coordinator, EntityOf(character), kEngageKey);
}

// Refreshes pointAligned before asking IsEngageable, so the answer rests on this update's search.
bool BehaviourModule38::Update(Character* character) {
    if (stopRequested != 0) return false;
    const KnowledgeEntryBase* r = PrimaryKnowledgeRecordOf(character);
    if (r == nullptr) return false;
    if (IsCharacterNearDistinguishedOrStale(character)) SetPostureMode(character, 2, -1);

    InteractionRecord point;
    // If the search finds no valid point, pointAligned keeps its last value, which is 1 straight
    // after Activate.
    if (FindFreeInteractionPointOf(character, kAlignPointKind, &point, false, nullptr, false) &&
        InteractionRecord::IsValid(&point)) {
        pointAligned = 0;
        Vec4 position;
        if (r->IsValid() && InteractionRecord::GetPosition(&point, &position)) {
            const Vec4 here = ModuleSteps::WorldPosition(EntityOf(character));
            const Vec4 u = DirectionTo(here, position);
            const Vec4 v = DirectionTo(here, RecordPosition(r));
            // Compares the directions to the point and to the subject. Point at (0, 0, 5) and
            // subject at (0, 0, 9), seen from the origin, give a dot product of 1; a subject at
            // (9, 0, 0) gives 0.
            pointAligned = Dot3(u, v) > kPointAlignCos ? 1 : 0;
        }
    }
    const GameTime now = NowOf(character);
    // During the first kEngageWindow an active record is enough, which keeps a new engagement from
    // ending on a passing veto.
    if ((now - activeSince >= kEngageWindow || !r->IsActive()) &&
        !IsEngageable(this, character, pointAligned != 0))
        return false;
    const Character* subject = CastAnyToCharacter(r->GetSubjectEntity());
    // A subject of the player's team ends the engagement after kFlaggedSubjectWindow, even if
    // IsEngageable still agrees.
    if (subject != nullptr && now - activeSince >= kFlaggedSubjectWindow && IsFlagged(subject)) return false;
    return IsIdle(this);
}

// Sets up controllers, equipment and the shared key, and enters the state last, when all of that
// is in place.
void BehaviourModule38::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, kControllerSlot);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    SetEquipModeOf(character, 1, false, false);
    ControllerRequest request;
    request.type = kSlotOneController;
    ModuleSteps::ActivateSlotOne(character, request, kDefaultBlendTime);
    EquipFirstItemOfKind4Of(character, 0);
    SetForceConditionOf(character, true);
    // Assumes alignment until Update's search says otherwise, which leaves the area test off at
    // first.
    pointAligned = 1;
    // Both time windows in Update are measured from this stamp.
    activeSince = NowOf(character);
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::AddKey(coordinator, EntityOf(character), kEngageKey);
    EnterPointEngage(this);
}

void BehaviourModule38::End(Character* character) {
    // Cleared here so that a request which ended this run does not also stop the next one;
    // Activate does not reset it.
    stopRequested = 0;
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    // Leaving the key behind would make other members' CanActivate see the engage key as held.
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::RemoveKey(coordinator, EntityOf(character), kEngageKey);
}

uint64_t BehaviourModule38::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only leaves a mark: the next Update returns false because of it.
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 38 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule38>(38);
