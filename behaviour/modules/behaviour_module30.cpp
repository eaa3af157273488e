/*
 * Moves a character between interaction points and runs its tasks there, for as long as it has a
 * coordinator and a primary knowledge record. Activate picks a first state, and Update repeats the
 * eligibility test, does the upkeep and answers with the idle test. FindPoint proposes a point,
 * and TakePoint stores it in chosenPoint and switches to the approach state, whose Start claims it
 * and pushes a movement task. When that task ends, ChooseNextState picks the item task, the point
 * task or another search. The states share the module's runner, chosenPoint and the character's
 * held interaction record, so chosenPoint has to be written before the switch.
 */
#include "behaviour/modules/behaviour_module30.h"

#include <algorithm>
#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/interrupt_record.h"
#include "character/class/item_records.h"
#include "character/class/pose_values.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/interaction/interaction_query.h"
#include "engine/navigation/nav_path.h"
#include "engine/platform/session.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"
#include "navigation/timed_status.h"
#include "options/team_index.h"
#include "targeting/look/target_request.h"
#include "tasks/controller_slots.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"
#include "tasks/taskf4a6.h"

namespace {

using Module = BehaviourModule30;

// Bit 1 of the entity's first flag byte: a character of the player's side.
constexpr uint8_t kSideFlag = 0x02;
// Bit 1 of the point-holding flags: the character keeps its point past the module.
constexpr uint8_t kKeepsPoint = 0x02;
constexpr int32_t kScriptIdTag = 7;

Vec4 PositionOf(const Character* character) {
    return ModuleSteps::WorldPosition(character);
}

// The local gives GetPosition a place to write, and the position is copied out of the returned
// pointer before that local goes away.
Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

Vec4 PointPosition(const InteractionRecord& point) {
    Vec4 at{};
    InteractionRecord::GetPosition(&point, &at);
    return at;
}

Vec4 ForwardOf(const Character* character) {
    return Transform::Rotate(&character->transform, Module::kForwardAxis);
}

// The limit is compared with the squared length, so a vector too short to divide by yields the
// fallback instead of a huge or undefined direction. For (3, 0, 4) the squared length is 25, the
// inverse 0.2 and the result (0.6, 0, 0.8). The fallback is returned as given, so it should
// already be a unit vector or a deliberate zero.
Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= Module::kSmallLength) return fallback;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vec4{v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// A resolving carrier is told it was looked to, and answers for the character.
bool TouchCarrier(const Character* character) {
    WorldEntity* carrier = character->carrierHandle.Resolve();
    if (carrier == nullptr) return false;
    // Only a variant-B carrier has the mark to set, but a carrier of another type still makes the
    // function return true. The store is atomic but relaxed, so it orders no other memory access.
    if (CharacterVariantB* b = CharacterVariantB::Cast(carrier))
        b->touched.store(1, std::memory_order_relaxed);
    return true;
}

// The const_cast only satisfies the signature of Cast; the result is compared with null and
// nothing is written through it.
bool IsVariantA(const Character* character) {
    return CharacterVariantA::Cast(const_cast<Character*>(character)) != nullptr;
}

bool IsVariantE(WorldEntity* entity) {
    return entity != nullptr && CharacterVariantE::Cast(entity) != nullptr;
}

bool HasComponent(const Character* character, int32_t slot) {
    return Character::GetComponentOfOwner(character, slot) != nullptr;
}

uint32_t StatusOf(const TaskNode* task) {
    return TaskNode::GetStatus(task);
}

// Null means either no current task or one of another class. The type check is what makes the
// static_cast in the callers valid, so ask here before reading task-specific fields.
TaskNode* CurrentOfClass(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) ? task : nullptr;
}

// Of the records the character's knowledge holds, some subject is a busy character and some
// record is marked.
bool AreaListBusy(const Character* character) {
    if (character->knowledge == nullptr) return false;
    PointerList64 records;
    character->knowledge->QueryRecords(&records);
    // The two tests are independent: the record with the busy subject and the flagged one need not
    // be the same.
    return PointerList64::AnyBusy(&records) && !PointerList64::NoneFlagged(&records);
}

void PushItemTask(Character* character) {
    Task12C1Params params;
    Task12C1Params::Init(&params);
    params.actionParams.flags |= Task8888Params::kUsePrimaryRecord;
    params.enabled = Character::CanUseFeatureB(character) ? 1 : 0;
    ModuleSteps::PushTask(character, Task12C1Params::kTypeId, params);
}

// kEnabled is cleared whatever Init left there, and feature B decides kActAtOnce instead.
// PushItemTask differs: it puts the same feature test into its own enabled field.
void PushPointTask(Character* character) {
    TaskF4A6Params params;
    TaskF4A6Params::Init(&params);
    params.action.flags = static_cast<uint8_t>(params.action.flags & ~Task8888Params::kEnabled);
    params.action.flags |= Task8888Params::kUsePrimaryRecord;
    if (Character::CanUseFeatureB(character)) params.action.flags |= Task8888Params::kActAtOnce;
    ModuleSteps::PushTask(character, TaskF4A6Params::kTypeId, params);
}

// Releasing means storing an empty record in place of the held one; chosenPoint is left untouched,
// so an approach can still claim its point afterwards.
void ReleaseHeldPoint(Character* character) {
    InteractionRecord empty;
    Character::SetInteractionRecord(character, empty, false);
}

uint8_t HeldKind(Character* character) {
    return InteractionRecord::GetKind(Character::GetInteractionRecord(character));
}

bool HeldIsValid(Character* character) {
    return InteractionRecord::IsValid(Character::GetInteractionRecord(character));
}

// Runs the item task and keeps renewing it while watching for a reason to move. This is the one
// state whose idle test can turn false: Tick stores the answer of Step in goOn, and IsIdle reports
// it until the next tick.
class ItemTaskStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        Character::EquipFirstItemOfKind4(c, 0);
        // The event goes out before the component test, so it is posted even when no task can be
        // started.
        EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kItemTaskEvent,
                              TypedValue::MakeKey(c->scriptId, kScriptIdTag));
        if (!HasComponent(c, 2)) {
            LogWarning("%s", Module::kNoItemComponent);
            return;
        }
        PushItemTask(c);
    }
    void Exit() override {
        Character* c = Owner();
        // A task with status 0 or 1 is sent the stop message before the cancel, while it is still
        // the current task and can react to it.
        if (TaskNode* task = ModuleSteps::CurrentTask(c); task != nullptr && StatusOf(task) <= 1) {
            TypedValue reply;
            TaskNode::SendMessage(task, &reply, Task12C1::kStopMessage);
        }
        ModuleSteps::CancelTask(c);
    }
    bool Tick() override { return goOn = Step(); }
    bool IsIdle() const override { return goOn; }

private:
    // False asks for the module to end; true means carry on, including the early returns that
    // merely wait. The order matters: the task is renewed first, then a spent point is given up,
    // and only then is a new point looked for.
    bool Step() {
        Character* c = Owner();
        auto* cur = static_cast<Task12C1*>(CurrentOfClass(c, Task12C1::StaticType()));
        if (!HasComponent(c, 2)) {
            LogWarning("%s", Module::kNoItemComponent);
            return false;
        }
        // Recent activity, or a role blocked by the coordinator, leaves both the task and the held
        // point as they are for this tick.
        if (NowOf(c) - c->activityStamp < Module::kActivityCalm) return true;
        if (const ActorCoordinator* coordinator = Character::GetCoordinator(c);
            coordinator != nullptr && ActorCoordinator::IsRoleBlocked(coordinator, c, Module::kRoleBlockKey))
            return true;
        // The counter is read before a new task can replace (and free) the finished one.
        const bool spent = cur != nullptr && cur->repeatCount >= Module::kSpentUses;
        // Tells whether the push below took the place of a finished task. In that case cur may
        // already be freed and must not be touched again.
        bool replaced = false;
        if (cur != nullptr && StatusOf(cur) != 3) {
            // Status 2 ends the state's work, while status 3 or a missing task leads to a new
            // push. A task in any other status only has its feature switch refreshed.
            if (StatusOf(cur) == 2) return false;
            cur->params.enabled = Character::CanUseFeatureB(c) ? 1 : 0;
        } else {
            PushItemTask(c);
            replaced = cur != nullptr;
        }
        if (spent) {
            // A task that is still in place starts its count again, otherwise the next tick would
            // see it as spent once more. A replaced one needs no reset, and writing to it could
            // touch freed memory.
            if (!replaced) cur->repeatCount = 0;
            Module::ForgetPoint(c);
        }
        // In state A, with no item ready and no busy area, the held point is not tested and the
        // search starts at once.
        const bool skipToSearch = c->IsInStateA() && !c->IsItemReady() && !AreaListBusy(c);
        if (!skipToSearch) {
            if (!c->IsRoleCandidate()) {
                ReleaseHeldPoint(c);
            } else if (!Character::IsInteractionPointInRange(c, Module::kUnitFactor) && c->IsInStateA() &&
                       NowOf(c) - c->roleStamp > Module::kRoleGap) {
                ReleaseHeldPoint(c);
            } else {
                // The point is kept when the character is a role candidate and the point is in
                // range, the character is not in state A, or the role gap has not yet passed. The
                // use test then decides alone: a successful use that is not busy returns false,
                // anything else keeps the state going without a search.
                return !Module::UsePoint(c, 13);
            }
        }
        InteractionRecord r;
        if (TheModule()->FindPoint(&r, true)) TheModule()->TakePoint(r);
        return true;
    }

    // Starts true so that an idle test made before the first Tick does not end the module.
    bool goOn = true;
};

// Keeps a point task running at the held point and looks for a better point each tick. Its idle
// test is constant, so it leaves by switching state, or when Update ends the module for another
// reason.
class PointTaskStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        PushPointTask(Owner());
        Character::EquipFirstItemOfKind4(Owner(), 0);
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        Module* module = TheModule();
        auto* cur = static_cast<TaskF4A6*>(CurrentOfClass(c, TaskF4A6::StaticType()));
        // A successful start has already switched the runner to another state, so nothing more of
        // this tick may run here. The approach state begins with the same test for the same
        // reason.
        if (module->TryStartComponentAction()) return true;
        Module::UpdateModeCode(c);
        // One branch runs per tick. The use count is tested before the status, so a task that has
        // reached the limit gives up its point in this tick instead of being pushed again.
        if (cur == nullptr) {
            PushPointTask(c);
        } else if (cur->completedCycles >= Module::kSpentUses) {
            Module::ForgetPoint(c);
        } else if (const uint32_t status = StatusOf(cur); status == 2 || status == 3) {
            PushPointTask(c);
        } else {
            cur->SetFeatureFlag(Character::CanUseFeatureB(c));
        }
        const KnowledgeEntryBase* p = Character::GetPrimaryKnowledgeRecord(c);
        bool want = Module::UsePoint(c, c->IsItemReady() ? 4 : 5);
        // Any one of three reasons admits a second-kind point: the held point answers the use
        // test, the primary subject is not moving, or the definition asks for the close check and
        // the subject is nearer than kCloseDistance. With none of them FindPoint may still offer a
        // first-kind point to a role candidate.
        want = want || (p != nullptr && !p->IsMoving()) ||
               (p != nullptr && Character::GetDefinitionRecord(c)->closeCheck != 0 &&
                p->GetDistance() < Module::kCloseDistance);
        InteractionRecord r;
        if (module->FindPoint(&r, want)) {
            module->TakePoint(r);
            return true;
        }
        auto* variant = CharacterVariantA::Cast(c);
        // Reached only when no new point was taken. The linked target follows the primary record's
        // position, and only for a variant A without a carrier record.
        if (variant != nullptr && p != nullptr && Character::GetCarrierRecord(c) == nullptr) {
            HandleAndTransform place;
            CharacterVariantA::UpdateLinkedTarget(
                variant, LocationRef::At(p->GetPosition(&place)->transform.position));
        }
        return true;
    }
};

// Claims chosenPoint, moves the character there and watches on the way for a reason to choose
// differently. Step calls Start while started is 0 and supervises the pushed task afterwards.
class ApproachStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character::SetForceCondition(Owner(), true);
        // Makes the next Step call Start, which reads chosenPoint afresh.
        started = 0;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Step();
        return true;
    }

    // Whether the approach uses the hurried move settings. Start decides it; during the move Step
    // can only lower it, since its block is skipped once the value is 0.
    uint8_t hurry = 0;
    // Set once Start has pushed a movement task. The close-fight branch leaves it at 0, so Start
    // runs again on each tick and re-examines the situation.
    uint8_t started = 0;

private:
    void Step() {
        Character* c = Owner();
        Module* module = TheModule();
        if (module->TryStartComponentAction()) return;
        Module::UpdateModeCode(c);
        const KnowledgeEntryBase* p = Character::GetPrimaryKnowledgeRecord(c);
        // Forces a fresh Start in this same tick, with a new claim, new hurry decision and new
        // task, even though a movement task may already be running.
        if (Character::PassesEngineCheckA(c) && p != nullptr && !p->IsFlagE()) started = 0;
        if (started == 0) {
            if (!Start()) module->ChooseNextState();
            return;
        }
        auto* cur = static_cast<Task69B1*>(CurrentOfClass(c, Task69B1::StaticType()));
        // The point task is looked up only when no movement task is current, so the two status
        // tests below never both have a task to judge.
        const TaskNode* point = cur == nullptr ? Character::GetCurrentTaskF4A6(c) : nullptr;
        if ((cur != nullptr && StatusOf(cur) == 2) || (point != nullptr && StatusOf(point) == 2)) {
            // Status 2 is handled as a failed approach: the place where the character stands is
            // remembered before the next state is chosen. Status 3, below, leads to the same
            // choice without that record.
            Character::RememberPosition(c, PositionOf(c), Module::kFailureRadius, Module::kSpentMemory);
            module->ChooseNextState();
            return;
        }
        if (cur != nullptr && StatusOf(cur) == 3) {
            module->ChooseNextState();
            return;
        }
        if (hurry != 0) {
            if (!c->IsItemReady())
                hurry = 0;
            else if (p != nullptr)
                hurry = p->IsAware() ? 1 : 0;
            if (cur != nullptr && ModuleSteps::IsRunning(cur) && hurry == 0) {
                // The running task is changed in place, so the character slows down without a new
                // push. These values match the unhurried ones in Start, except that Start uses
                // mode 2 where the definition's hurryMode is set.
                cur->params.settings.moveMode = 1;
                cur->params.settings.intSettingB = 0;
            }
        }
        InteractionRecord r;
        // Variant A asks with kind 8; others ask with 13 when the held point is of kind 0, and
        // with 4 otherwise. UsePoint must succeed before a search is made.
        const int32_t kind = IsVariantA(c) ? 8 : HeldKind(c) == 0 ? 13 : 4;
        if (Module::UsePoint(c, kind) && module->FindPoint(&r, true)) {
            module->TakePoint(r);
            return;
        }
        if (c->IsWatching() && !c->IsItemReady()) {
            // This branch requires that no item is ready, so GetPointKindA yields 16 here.
            const int32_t watchKind = HeldKind(c) == 0 ? Module::GetPointKindA(c) : Module::GetPointKindB(c);
            if (Module::UsePoint(c, watchKind) && module->FindPoint(&r, true)) {
                module->TakePoint(r);
                return;
            }
        }
        // The last two searches apply only while a valid point of kind 1 is held and there is a
        // primary record.
        if (p == nullptr || !HeldIsValid(c) || HeldKind(c) != 1) return;
        // Passing false rules out second-kind points, so this search succeeds only for a role
        // candidate. The probing search below admits both kinds.
        if (!c->IsIdleState() && AreaListBusy(c) && module->FindPoint(&r, false)) {
            module->TakePoint(r);
            return;
        }
        if (KnowledgeClasses::IsKindOf(c->typeRecord, Module::kProbingKind) && module->FindPoint(&r, true))
            module->TakePoint(r);
    }

    // Whether a task now runs for the approach to the chosen point.
    bool Start() {
        Character* c = Owner();
        const InteractionRecord q = TheModule()->chosenPoint;
        if (!InteractionRecord::IsValid(&q)) return false;
        Character::SetInteractionRecord(c, q, false);
        const KnowledgeEntryBase* p = Character::GetPrimaryKnowledgeRecord(c);
        const Vec4 at = PointPosition(q);
        const float d = Distance3(at, PositionOf(c));
        // Close to a kind-0 point in a close fight no movement task is needed. A point task is
        // pushed unless one is already current with a status other than 2, so repeated calls do
        // not stack tasks.
        if (IsCloseFight(c, q, p) && d < Module::kCloseDistance) {
            const TaskNode* point = Character::GetCurrentTaskF4A6(c);
            if (point == nullptr || StatusOf(point) == 2) {
                TaskF4A6Params params;
                TaskF4A6Params::Init(&params);
                ModuleSteps::PushTask(c, TaskF4A6Params::kTypeId, params);
            }
            return true;
        }
        Task69B1Params params;
        Task69B1Params::Init(&params);
        hurry = Hurry(c, p);
        // With the shared check on, a long approach that starts near a tracked character is not
        // hurried. The length is the navigated distance where one can be found, and the straight
        // line otherwise.
        if (hurry != 0 && GetSharedSettingsRecord()->approachHurryCheck != 0) {
            float dn = Distance3(PositionOf(c), at);
            float navigated = 0.0f;
            if (c->NavTryDistanceTo(at, &navigated)) dn = navigated;
            if (dn > Module::kCrowdDistance &&
                Character::AnyTrackedCharacterNearPoint(c, PositionOf(c), Module::kUnitFactor))
                hurry = 0;
        }
        MoveSettings& mode = params.move.settings;
        if (hurry != 0) {
            mode.moveMode = 0;
            mode.intSettingB = 1;
        } else {
            mode.intSettingB = 0;
            mode.moveMode = Character::GetDefinitionRecord(c)->hurryMode != 0 ? 2 : 1;
        }
        params.action.flags |= Task8888Params::kUsePrimaryRecord;
        // Both outcomes write the bit, so the default from Init does not matter. It is set only
        // with an item ready, feature B available and CanUseFeature refusing.
        if (!Character::CanUseFeature(c) && c->IsItemReady() && Character::CanUseFeatureB(c))
            params.action.flags |= Task8888Params::kEnabled;
        else
            params.action.flags = static_cast<uint8_t>(params.action.flags & ~Task8888Params::kEnabled);
        EngineObject* object = InteractionRecord::GetObject(&q);
        params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
        Transform place;
        InteractionRecord::GetTransform(&q, &place);
        params.move.destination = LocationRef::At(place.position);
        params.move.controllerRequest = ControllerRequest{};
        params.move.controllerRequest.type = Module::kApproachController;
        params.move.limitA = params.move.limitB = Module::kMoveSeconds;
        ModuleSteps::PushTask(c, Task69B1Params::kTypeId, params);
        started = 1;
        if (!IsNetworkedSession() && !Session::IsAuthority()) RaiseApproachEvent(c);
        return true;
    }

    // No ready item means no hurry, and a ready item without a primary record means hurry.
    // Otherwise the record must be aware and within the item's range, where a negative range
    // counts as unlimited: range 20 hurries at distance 15 but not at 25.
    static uint8_t Hurry(Character* c, const KnowledgeEntryBase* p) {
        if (!c->IsItemReady()) return 0;
        if (p == nullptr) return 1;
        Character::ItemValueRecord item;
        const float range = c->GetItemValueRecord(&item)->range;
        return p->IsAware() && (range < 0.0f || range > p->GetDistance()) ? 1 : 0;
    }

    // Requires a ready item, a point of kind 0, a character outside state A and an aware primary
    // record with a resolving subject. A variant-E subject is excluded. A subject that is no
    // character passes, and a character passes if it is on the player's side or is itself outside
    // state A.
    static bool IsCloseFight(Character* c, const InteractionRecord& q, const KnowledgeEntryBase* p) {
        if (!c->IsItemReady() || InteractionRecord::GetKind(&q) != 0 || c->IsInStateA()) return false;
        if (p == nullptr || !p->IsAware()) return false;
        WorldEntity* subject = p->GetSubjectEntity();
        if (subject == nullptr || IsVariantE(subject)) return false;
        const Character* other = ModuleSteps::AsCharacter(subject);
        return other == nullptr || (other->flags & kSideFlag) != 0 || !other->IsInStateA();
    }

    static void RaiseApproachEvent(Character* c) {
        EventContextWithNearby context;
        EventContext::ConstructWithNearby(&context, c->GetHandle(), 2, 1, nullptr);
        if (EventContext::HasFixedRoleKey(&context))
            EventService::RaiseFromContext(EventService::Get(), Module::kApproachEvent, &context, nullptr,
                                           nullptr, 0);
    }
};

// Waits until the character's interrupt record is gone or inactive, then returns to the approach
// state. chosenPoint is not changed meanwhile, so the approach takes up the same point; if none
// was chosen, Start refuses and ChooseNextState decides.
class ComponentActionStateObject : public ModuleSteps::ModuleState<Module> {
public:
    bool IsIdle() const override { return true; }
    bool Tick() override {
        const InterruptRecord* record = Owner()->GetInterrupt();
        if (record == nullptr || !InterruptRecord::IsActive(record))
            StateRunner::SwitchTo(&TheModule()->runner, &Module::kApproachState);
        return true;
    }
};

}  // namespace

const StateDescriptor BehaviourModule30::kItemTaskState =
    MakeStateDescriptor<ItemTaskStateObject>("BehaviourModule30::ItemTaskState");
const StateDescriptor BehaviourModule30::kPointTaskState =
    MakeStateDescriptor<PointTaskStateObject>("BehaviourModule30::PointTaskState");
const StateDescriptor BehaviourModule30::kApproachState =
    MakeStateDescriptor<ApproachStateObject>("BehaviourModule30::ApproachState");
const StateDescriptor BehaviourModule30::kComponentActionState =
    MakeStateDescriptor<ComponentActionStateObject>("BehaviourModule30::ComponentActionState");

// A state added to this module must be listed here as well, or its size is not counted.
size_t BehaviourModule30::GetLargestStateSize() const {
    return ModuleSteps::LargestState(
        {kItemTaskState, kPointTaskState, kApproachState, kComponentActionState});
}

// Tested at activation and again on each Update, so losing the coordinator or the primary record
// ends a running module. A character of the player's side qualifies only as variant A.
bool BehaviourModule30::IsEligible(Character* character) {
    if (Character::GetCoordinator(character) == nullptr) return false;
    if ((character->flags & kSideFlag) != 0 && !IsVariantA(character)) return false;
    return Character::GetPrimaryKnowledgeRecord(character) != nullptr &&
           Character::GetRequestDefinitionByte(character) == 0;
}

// Passes the handle through when it resolves to a character and otherwise writes an empty handle,
// so the output is set in both cases.
EntityHandle* BehaviourModule30::CharacterHandleOnly(EntityHandle* out, const EntityHandle& handle) {
    *out = Character::CastAny(handle.Resolve()) != nullptr ? handle : EntityHandle{};
    return out;
}

// The busy test stands here and not in IsEligible, so a character that becomes busy while the
// module runs is not stopped by it.
bool BehaviourModule30::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return !character->IsBusy() && IsEligible(character);
}

int32_t BehaviourModule30::GetPointKindA(const Character* character) {
    return character->IsItemReady() ? 15 : 16;
}

int32_t BehaviourModule30::GetPointKindB(const Character* character) {
    if (character->IsRoleCandidate()) return 7;
    return character->IsIdleState() ? 6 : 8;
}

// Resets what an earlier run may have left and then picks the first state, with the first matching
// case winning: variant A, a resolving carrier, a locked state, a point close by. Whatever remains
// goes to the approach state.
void BehaviourModule30::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    Character::ResetControllerSlot(character, kModeSlot);
    Character::SetArmedState(character, 1, false);
    if (Character::IsNearDistinguishedOrStale(character)) Character::SetModeCode(character, 2, -1);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::ClearBehaviourTargetObject(character);
    stopRequested = 0;
    // Drops the point of an earlier run. Entering the approach with nothing chosen is allowed:
    // Start refuses the empty record and ChooseNextState makes the first choice.
    InteractionRecord::Init(&chosenPoint);
    if (IsVariantA(character)) {
        StateRunner::SwitchTo(&runner, &kApproachState);
        return;
    }
    if (TouchCarrier(character)) {
        StateRunner::SwitchTo(&runner, &kPointTaskState);
        return;
    }
    if (character->IsStateLocked()) {
        Character::EquipFirstItemOfKind4(character, 0);
        StateRunner::SwitchTo(&runner, &kItemTaskState);
        return;
    }
    // Works on a copy, so a nearby object can stand in for a missing held point without being
    // claimed yet. It becomes the held record only if it lies within kClaimDistance; a farther one
    // is ignored here and the approach searches for itself.
    InteractionRecord r = *Character::GetInteractionRecord(character);
    Character::EquipFirstItemOfKind4(character, 0);
    if (!InteractionRecord::IsValid(&r)) {
        const bool v = character->IsInStateA();
        const EngineObject* object =
            InteractionQuery::FindNearest(v ? 1 : 2, PositionOf(character), kSearchRadius, 0, kSearchOffset);
        InteractionRecord::InitForObject(&r, object, v ? 13 : 4, kRecordRadius);
    }
    if (InteractionRecord::IsValid(&r) &&
        Distance3(PointPosition(r), PositionOf(character)) <= kClaimDistance) {
        Character::SetInteractionRecord(character, r, false);
        if (InteractionRecord::GetKind(&r) != 0) {
            StateRunner::SwitchTo(&runner, &kPointTaskState);
            return;
        }
        if (character->GetCurrentTarget() != nullptr && !Character::HasTargetBlock(character)) {
            StateRunner::SwitchTo(&runner, &kItemTaskState);
            return;
        }
        // Read back after the claim, so the approach starts from the record the character now
        // holds.
        chosenPoint = *Character::GetInteractionRecord(character);
    }
    StateRunner::SwitchTo(&runner, &kApproachState);
}

bool BehaviourModule30::Update(Character* character) {
    if (!IsEligible(character) || stopRequested != 0) return false;
    if (!character->IsItemReady()) Character::EquipFirstItemOfKind4(character, 0);
    if (auto* variant = CharacterVariantA::Cast(character)) {
        const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
        WorldEntity* subject = primary != nullptr ? primary->GetSubjectEntity() : nullptr;
        if (Character::HasDistinguishedLookupEntry(variant) && subject != nullptr &&
            CharacterVariantB::IsTypeX(subject)) {
            const Vec4 d = PositionOf(character) - ModuleSteps::WorldPosition(subject);
            if (Dot3(d, d) < kCueRadius * kCueRadius) {
                // The cue is tried once per visit inside the radius. The mark is set even if there
                // was no cue to play, and is cleared when a type-X subject is found outside the
                // radius again.
                if (cuePlayed == 0) {
                    if (const CueRecord* cue = CharacterVariantA::GetCurrentCue(variant))
                        CharacterVariantA::PlayCue(variant, cue->cueId, kCueStimulus, 1);
                    cuePlayed = 1;
                }
            } else {
                cuePlayed = 0;
            }
        }
        UpdatePoseScalar(character);
    }
    if (Character::IsPrimaryCharacterActionable(character)) {
        Character::SetForceCondition(character, true);
        Character::SetBusy(character, true);
    }
    if (TimedStatus* status = character->timedStatus) {
        const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
        // A missing primary record counts as not low, so the status is armed with 2. Only an
        // unblocked record with a Level below kLowValue gives 0.
        const bool low = primary != nullptr && !primary->BlockTestB() && primary->Level < kLowValue;
        Timer::Arm(status, low ? 0 : 2, &kNeverTime);
    }
    return IsIdle(this);
}

// Moves the pose scalar a limited step towards a goal taken from the present speed and the next
// bend of the path. With scalar 1.2 and speed 3, r is 2.5; if the bend gives 3, the goal is 3 /
// 2.5 = 1.2, then held between floor and cap. Without a faster bend value the ratio is 1.
void BehaviourModule30::UpdatePoseScalar(Character* character) {
    float s = 0.0f;
    if (!GetEntityPoseScalar(character, &s)) return;
    Vec4 velocity;
    character->GetVelocity(&velocity);
    const float v = std::sqrt(Dot3(velocity, velocity));
    // A standing pose or a character at rest has no ratio to keep: its goal is the floor.
    const float r = s > 0.0f ? v / s : 0.0f;
    float t = r;
    const NavAgentRecord* agent = Character::GetNavigationAgent(character);
    const NavPath* path = agent != nullptr ? agent->path : nullptr;
    // Three points are needed to have two legs and so a bend between them.
    if (path != nullptr && path->count > 2) {
        const Vec4 a = path->points[1] - path->points[0];
        const Vec4 b = path->points[2] - path->points[1];
        const Vec4 ahat = Normalised(a, ForwardOf(character));
        // A second leg of almost no length takes the direction of the first, so it counts as going
        // straight on with a dot product of 1; a first leg like that uses the character's facing.
        const Vec4 bhat = Normalised(b, ahat);
        const float c = std::clamp(Dot3(ahat, bhat) + kTurnOffset, 0.0f, 1.0f) * kTurnSpeed;
        t = std::max(r, c);
    }
    // Kept from going negative because std::clamp below requires its lower bound not to exceed the
    // upper one. With a rate of 0.05, a scalar of 1.0 and a goal of 1.2, this frame yields 1.05.
    const float rate = std::max(0.0f, GetFrameDeltaTime() * kScalarRate);
    const float goal = r > 0.0f ? std::min(kScalarCap, std::max(t / r, kScalarFloor)) : kScalarFloor;
    const float moved = s + std::clamp(goal - s, -rate, rate);
    SetEntityPoseScalar(character, moved);
}

// Undoes what Activate and Update set: the apply flag, the mode code, the pose scalar of a variant
// A and the timed status. The held point is released too, unless the character's flags say it
// outlives the module.
void BehaviourModule30::End(Character* character) {
    stopRequested = 0;
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    Character::SetModeCode(character, 2, -1);
    if ((character->pointHoldingFlags & kKeepsPoint) == 0) ReleaseHeldPoint(character);
    if (IsVariantA(character)) SetEntityPoseScalarOne(character);
    if (TimedStatus* status = character->timedStatus) Timer::Arm(status, 0, &kNeverTime);
}

// Only records the request; the next Update returns false because of it, and End clears it.
uint64_t BehaviourModule30::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Offers a point but claims nothing; out is written only when true is returned. The first kind
// goes to role candidates that are not tracking a variant E, and the second kind needs
// allowSecondKind. A locked state or a resolving carrier rules out any move.
bool BehaviourModule30::FindPoint(InteractionRecord* out, bool allowSecondKind) {
    Character* c = owner;
    if (c->IsStateLocked()) return false;
    if (TouchCarrier(c)) return false;
    const bool e = IsVariantE(c->GetFallbackTrackedEntity());
    InteractionRecord a;
    InteractionRecord b;
    const bool foundA = Character::FindFreeInteractionPoint(c, GetPointKindA(c), &a, false, nullptr, false);
    const bool foundB = Character::FindFreeInteractionPoint(c, GetPointKindB(c), &b, false, nullptr, false);
    // The first kind must be found even when the second would be used, so a result in b alone is
    // not enough.
    if (!foundA) return false;
    const InteractionRecord* held = Character::GetInteractionRecord(c);
    // A point the character already holds and stands on is not a new destination. The same point
    // is still offered while the character is farther away than kOnPointDistance.
    const auto onIt = [&](const InteractionRecord& point) {
        return InteractionRecord::Equals(&point, held) &&
               Distance3(PositionOf(c), PointPosition(point)) <= kOnPointDistance;
    };
    if (c->IsRoleCandidate() && !e && InteractionRecord::IsValid(&a)) {
        if (onIt(a)) return false;
        *out = a;
        return true;
    }
    if (foundB && InteractionRecord::IsValid(&b) && allowSecondKind) {
        if (onIt(b)) return false;
        *out = b;
        return true;
    }
    return false;
}

// Chooses between mode codes 3 and 2. If the tracked entity is a variant E with a coordinator,
// only the entry test on its group counts; otherwise the action rules decide. When 3 is wanted but
// its stamp test fails, the mode stays as it is and does not fall back to 2.
void BehaviourModule30::UpdateModeCode(Character* character) {
    const bool rules = Character::PassesActionRules(character);
    WorldEntity* fallback = character->GetFallbackTrackedEntity();
    const ActorCoordinator* coordinator =
        IsVariantE(fallback) ? Character::GetCoordinator(ModuleSteps::AsCharacter(fallback)) : nullptr;
    bool unguarded = false;
    if (coordinator != nullptr) {
        uint8_t team = 0;
        unguarded = !ActorCoordinator::AnyMemberHasEntry(coordinator, *GetTeamConst6(&team), character->team);
    }
    if (unguarded || (coordinator == nullptr && rules)) {
        if (Character::IsFlaggedOrStampElapsed(character)) Character::SetModeCode(character, 3, -1);
    } else if (Character::IsNearDistinguishedOrStale(character)) {
        Character::SetModeCode(character, 2, -1);
    }
}

bool BehaviourModule30::TryStartComponentAction() {
    Character* c = owner;
    if (c->IsWatching()) return false;
    auto* holder = static_cast<CharacterComponent5*>(Character::GetComponentOfOwner(c, 5));
    if (holder == nullptr) return false;
    if (c->CanStartComponentAction(Character::ComponentActionQuery{0, 128}, 0)) return false;
    const KnowledgeEntryBase* p = Character::GetPrimaryKnowledgeRecord(c);
    if (p == nullptr) return false;
    if (NowOf(c) - componentActionStamp < kComponentActionGap) return false;
    if (p->GetDistance() > kActionRange) return false;
    const Vec4 toward = Normalised(RecordPosition(p) - PositionOf(c), Vec4{});
    if (Dot3(toward, ForwardOf(c)) < kFacingConstant) return false;
    if (!CharacterComponent5::CanPlayItemAction(holder, 0, 1)) return false;
    // Stamped only after all tests have passed, so a refused attempt does not start the waiting
    // gap.
    componentActionStamp = NowOf(c);
    StateRunner::SwitchTo(&runner, &kComponentActionState);
    return true;
}

void BehaviourModule30::TakePoint(const InteractionRecord& point) {
    // Stored before the switch, because Start reads chosenPoint to know where to go.
    chosenPoint = point;
    StateRunner::SwitchTo(&runner, &kApproachState);
}

// Remembers where the character stands, not the point's own position, and then gives the point up.
void BehaviourModule30::ForgetPoint(Character* character) {
    Character::RememberPosition(character, PositionOf(character), kMemoryRadius, kSpentMemory);
    ReleaseHeldPoint(character);
}

// True only if the use succeeded and was not reported busy; the value it also delivers is dropped.
// The states take true as a cue to move on: the approach then searches for another point, and the
// item task asks to end.
bool BehaviourModule30::UsePoint(Character* character, int32_t kind) {
    bool busy = false;
    float value = 0.0f;
    return Character::UseCurrentInteractionPoint(character, kind, &busy, &value, 0) && !busy;
}

// The order sets the priority: an idle target request with a current target, then a held point of
// non-zero kind, then a new search. If the search finds nothing the state is unchanged, and the
// approach runs its tests again on the next tick.
void BehaviourModule30::ChooseNextState() {
    Character* c = owner;
    if (c->GetCurrentTarget() != nullptr && c->targetRequest.kind == TargetKind::Idle) {
        StateRunner::SwitchTo(&runner, &kItemTaskState);
        return;
    }
    if (HeldKind(c) != 0) {
        StateRunner::SwitchTo(&runner, &kPointTaskState);
        return;
    }
    InteractionRecord r;
    if (FindPoint(&r, true)) TakePoint(r);
}

// Filed under its slot, so a character whose type lists slot 30 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule30>(30);
