/*
 * Keeps a character going round a loop of three runner states: the move state walks to a free
 * interaction point, ChooseNextState then picks the watch or the component wait, and both of those
 * switch back to the move state. Activate joins the loop at the point already held when that point
 * is usable and in range, else at the walk. Watchers of one area take turns by message:
 * AreaTurnGranted asks the coordinator's other members, and OnMessage replies for each of them.
 * The replies rest on two atomics, answering and watchEntry, which the states publish on entry;
 * answering is cleared again on exit and in End.
 */
#include "behaviour/modules/behaviour_module28.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_area.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "components/character_component13.h"
#include "components/table_parts.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/task8176.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule28;

// GameTime holds seconds in its upper 32 bits, as kComponentWaitLimit shows (0x258 << 32 is 600
// s), so this is one second. It serves both as the duration of the facing request and, through
// TimeToSeconds, as the walk's limitB.
constexpr GameTime kSharedDuration = GameTime{1} << 32;
constexpr int32_t kTargetKindFour = 4;

AreaHandle AreaOf(const Character* character) {
    AreaHandle handle;
    GetCharacterAreaHandle(character, &handle);
    return handle;
}

bool HasKindFourTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(EntityOf(character)->GetCurrentTarget());
    return target != nullptr && target->kind == kTargetKindFour;
}

// The slot-13 component waits for a use or runs one.
bool ComponentIsWaiting(const CharacterComponent13* component) {
    // A missing component counts as not waiting, so the wait state leaves on its first tick for a
    // character without one.
    return component != nullptr &&
           (CharacterComponent13::IsBusy(component) || CharacterComponent13::CanActivate(component));
}

// Narrower than ComponentIsWaiting: a component that is busy but cannot activate passes that test
// and fails this one. The wait state's time limit applies to just that gap.
bool ComponentIsReady(const CharacterComponent13* component) {
    return component != nullptr && CharacterComponent13::CanActivate(component);
}

// The local z axis turned into world space, which is the third column of the rotation matrix; it
// expects a unit quaternion. No rotation gives (0, 0, 1), and a quarter turn about y, q = (0,
// 0.707, 0, 0.707), gives (1, 0, 0).
Vec4 ForwardAxis(const Character* character) {
    const Quat& q = EntityOf(character)->transform.rotation;
    return Vec4{2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f};
}

// q's inverse applied to d: d + 2(w(d x v) + (d x v) x v), v the rotation's vector part.
Vec4 RotateByInverse(const Quat& q, const Vec4& d) {
    // With the quarter turn q = (0, 0.707, 0, 0.707) and d = (1, 0, 0), c is (0, 0, 0.707) and cc
    // is (-0.5, 0, 0), so the result is (0, 0, 1): the world direction the character faces becomes
    // its own forward. This holds for unit quaternions.
    const Vec4 v{q.x, q.y, q.z, 0.0f};
    const Vec4 c = Cross3(d, v);
    const Vec4 cc = Cross3(c, v);
    return Vec4{d.x + 2.0f * (q.w * c.x + cc.x), d.y + 2.0f * (q.w * c.y + cc.y),
                d.z + 2.0f * (q.w * c.z + cc.z), 0.0f};
}

EquipmentComponent* EquipmentOf(const Character* character) {
    return CharacterComponentTable::GetEquipmentObject(ComponentTableOf(character));
}

// The member and receiver answers of the turn question: set only for the asker's own area.
bool AsksAboutMyArea(const Character* receiver, const NamedMessage* message) {
    // The id is tested first because the arguments have the expected meaning only in a turn
    // message. The cast then keeps the low half of the packed handle: slot 3 with id 7 arrives as
    // 0x300000007 and is compared as 7.
    if (message->id != Module::kTurnMessage) return false;
    const TypedValue& area = message->Arg(0);
    return area.tag == Module::kAreaHandleTag && static_cast<uint32_t>(area.GetKey()) == AreaOf(receiver).id;
}

// Runs in two phases told apart by duration. While it is kUnsetDuration the watcher asks for its
// turn on each tick; once granted, it becomes the real length of the watch. The length is measured
// from entered and not from the grant, so time spent waiting for the turn counts towards it.
class WatchStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        entered = NowOf(EntityOf(c));
        const Vec4 at = ModuleSteps::WorldPosition(EntityOf(c));
        if (CoordinatorOf(c) != nullptr) AreaAssignment::RecordVisit(AreaOf(c), at);
        // The default facing is requested only without a kind-4 target.
        if (!HasKindFourTarget(c)) RequestFaceDefaultOf(c, kSharedDuration);
        const Vec4 d = Module::GetAreaDirection(c, at);
        // With the character at (10, 0, 5) and an outward direction of (1, 0, 0), the watched
        // point is (18, 1.5, 5): eight units out and one and a half up.
        Vec4 target{d.x * Module::kWatchDistance.x + at.x + Module::kWatchOffset.x,
                    d.y * Module::kWatchDistance.y + at.y + Module::kWatchOffset.y,
                    d.z * Module::kWatchDistance.z + at.z + Module::kWatchOffset.z, Module::kWatchW};
        const BehaviourStateRecord* state = BehaviourStateOf(c);
        SetBehaviourTargetOf(c, target, state != nullptr ? state->followRate : 0.0f,
                             state != nullptr ? state->dwellTime : 0.0f);
        Task9ECAParams params;
        Task9ECAParams::Init(&params);
        ModuleSteps::PushTask(c, Task9ECAParams::kTypeId, params);
        if (EquipmentComponent* equipment = EquipmentOf(c)) equipment->Lower();
        duration = Module::kUnsetDuration;
        // The entry time must be stored before the state. The release store below pairs with the
        // acquire load in OnMessage, so a thread that sees kAnswersWatch also sees this watch's
        // time; in the reverse order it could compare against the time of an earlier watch.
        TheModule()->watchEntry.store(entered, std::memory_order_relaxed);
        TheModule()->answering.store(Module::kAnswersWatch, std::memory_order_release);
    }
    void Exit() override {
        // From here on OnMessage leaves turn questions unanswered, and the asker takes that as
        // consent, so leaving the watch is what lets the next watcher of the area go ahead.
        TheModule()->answering.store(Module::kAnswersNone, std::memory_order_release);
        ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        if (duration == Module::kUnsetDuration) {
            if (!Module::AreaTurnGranted(c, entered)) return true;
            const SharedSettingsRecord* settings = GetSharedSettingsRecord();
            const GameTime a = SecondsToTime(settings->areaWatchTimeA);
            const GameTime b = SecondsToTime(settings->areaWatchTimeB);
            // The longer of the two settings times wins: 5 s and 8 s give a watch of 8 s.
            duration = a > b ? a : b;
            return true;
        }
        if (NowOf(EntityOf(c)) - entered >= duration) TheModule()->SwitchTo(&Module::kMoveToPointState);
        return true;
    }
    GameTime entered = 0;
    GameTime duration = Module::kUnsetDuration;
};

// The ready mark is never taken back while the state lasts. Once the component has been able to
// activate, the time limit no longer applies and the state ends only when the component stops
// waiting. A component that stays busy without becoming ready is given up after
// kComponentWaitLimit.
class ComponentWaitStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        entered = NowOf(EntityOf(c));
        if (CoordinatorOf(c) != nullptr)
            AreaAssignment::RecordVisit(AreaOf(c), ModuleSteps::WorldPosition(EntityOf(c)));
        RequestFaceDefaultOf(c, kSharedDuration);
        ready = ComponentIsReady(CharacterComponent13::Of(c)) ? 1 : 0;
        TheModule()->answering.store(Module::kAnswersComponentWait, std::memory_order_release);
    }
    void Exit() override {
        TheModule()->answering.store(Module::kAnswersNone, std::memory_order_release);
        ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        const CharacterComponent13* component = CharacterComponent13::Of(c);
        if (!ComponentIsWaiting(component)) {
            TheModule()->SwitchTo(&Module::kMoveToPointState);
            return true;
        }
        if (ready != 0) return true;
        // Readiness is read again before the limit is tested, so a component that becomes ready on
        // the very tick the limit runs out is still waited for.
        ready = ComponentIsReady(component) ? 1 : 0;
        if (ready == 0 && NowOf(EntityOf(c)) - entered >= Module::kComponentWaitLimit)
            TheModule()->SwitchTo(&Module::kMoveToPointState);
        return true;
    }
    GameTime entered = 0;
    uint8_t ready = 0;
};

// Until started is set, each tick tries to begin the walk; afterwards each tick only checks
// whether the walk still runs.
class MoveStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { started = 0; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        if (started == 0) {
            if (!StartMove(c)) TheModule()->ChooseNextState(c);
            return true;
        }
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // No task, a task of another type and a task that has stopped all count as the end of the
        // walk. Arrival and failure are not told apart here; either way the next state is chosen.
        if (task == nullptr || !TaskNode::IsOfType(task, Task8176::StaticType()) ||
            !ModuleSteps::IsRunning(task))
            TheModule()->ChooseNextState(c);
        return true;
    }

    uint8_t started = 0;

private:
    // The result has to be read together with started. False means both searches answered and
    // neither gave a valid point, so the caller moves on. True with started still 0 means a search
    // has not delivered yet and the next tick tries again. True with started at 1 means the walk
    // is under way.
    bool StartMove(Character* c) {
        InteractionRecord a;
        InteractionRecord b;
        InteractionRecord::Init(&a);
        InteractionRecord::Init(&b);
        // Both kinds are searched on every try, and the walk waits for both calls to return true
        // even when the first record is already valid.
        const bool foundA = FindFreeInteractionPointOf(c, Module::kHeldPointKind, &a, true, nullptr, false);
        const bool foundB = FindFreeInteractionPointOf(c, Module::kOtherPointKind, &b, true, nullptr, false);
        if (!foundA || !foundB) return true;
        // The held kind is preferred; a point of the other kind is used only when no valid one of
        // the held kind was found.
        const InteractionRecord* r = InteractionRecord::IsValid(&a)   ? &a
                                     : InteractionRecord::IsValid(&b) ? &b
                                                                      : nullptr;
        if (r == nullptr) return false;
        Vec4 x;
        InteractionRecord::GetPosition(r, &x);
        // The facing point lies half a unit outward of the interaction point: x = (4, 0, 2) with d
        // = (1, 0, 0) gives t = (4.5, 0, 2).
        const Vec4 d = Module::GetAreaDirection(c, x);
        const Vec4 t = d * Module::kOffsetScale + x + Module::kOffset;
        SetInteractionRecordOf(c, *r, false);
        // Without a primary record the age stays 0 and the walk is quick. Otherwise a value of 4 s
        // gives move mode 1, and 12 s gives 0.
        GameTime age = 0;
        if (const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c)) record->GetStampValue(&age);
        const double seconds = TimeToSeconds(age);

        Task8176Params params;
        Task8176Params::Init(&params);
        EngineObject* object = InteractionRecord::GetObject(r);
        params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
        Transform at;
        InteractionRecord::GetTransform(r, &at);
        params.move.destination = LocationRef::At(at.position);
        params.move.settings.moveMode = seconds < Module::kQuickMoveSeconds ? 1 : 0;
        params.move.limitA = Module::kFirstMoveFloat;
        params.move.limitB = TimeToSeconds(kSharedDuration);
        params.move.controllerRequest = ControllerRequest{};
        params.move.controllerRequest.type = Module::kWalkController;
        // Where the walk ends beside the point, in the character's own frame.
        const WorldEntity* entity = EntityOf(c);
        params.move.facingPoint =
            RotateByInverse(entity->transform.rotation, t - ModuleSteps::WorldPosition(entity));
        params.move.hasFacingPoint = 1;
        ModuleSteps::PushTask(c, Task8176Params::kTypeId, params);
        started = 1;
        if (EquipmentComponent* equipment = EquipmentOf(c)) equipment->Raise();
        return true;
    }
};

}  // namespace

const StateDescriptor BehaviourModule28::kWatchState =
    MakeStateDescriptor<WatchStateObject>("BehaviourModule28::WatchState");
const StateDescriptor BehaviourModule28::kComponentWaitState =
    MakeStateDescriptor<ComponentWaitStateObject>("BehaviourModule28::ComponentWaitState");
const StateDescriptor BehaviourModule28::kMoveToPointState =
    MakeStateDescriptor<MoveStateObject>("BehaviourModule28::MoveToPointState");

// A state added to this module must join the list, or the reported size may be too small to hold
// it.
size_t BehaviourModule28::GetLargestStateSize() const {
    return ModuleSteps::LargestState({kWatchState, kComponentWaitState, kMoveToPointState});
}

void BehaviourModule28::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

// The slot goes in the upper half and the id in the lower, the layout AsksAboutMyArea unpacks, so
// the two must change together. The slot is widened before the shift so that its bits reach the
// upper half.
TypedValue BehaviourModule28::MakeAreaHandleValue(const AreaHandle& handle) {
    return TypedValue::MakeKey(uint64_t{handle.slot} << 32 | handle.id, kAreaHandleTag);
}

bool BehaviourModule28::IsEligible(const Character* character) {
    const Area* area = AreaPool::Get(GetAreaPool(), AreaOf(character));
    if (area == nullptr) return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr || !record->IsFlagC()) return false;
    if (RequestDefinitionByteOf(character) != 0) return false;
    // Flags of 0x40 pass, while 0x60 fails because the held bit overrides the points bit.
    return (area->flags & kAreaPointsFlag) != 0 && (area->flags & kAreaHeldFlag) == 0;
}

bool BehaviourModule28::CanActivate(Character* character, uint64_t* /*outValue*/) {
    // The record is used without a null test because IsEligible has already refused a character
    // that has none, so the order of the two operands matters. Flag D is needed only to start;
    // Update does not ask for it again.
    return IsEligible(character) && PrimaryKnowledgeRecordOf(character)->IsFlagD();
}

bool BehaviourModule28::Update(Character* character) {
    if (!IsEligible(character) || stopRequested != 0) return false;
    return IsIdle(this);
}

void BehaviourModule28::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, 6);
    SetModeCodeOf(character, 5, -1);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    SetArmedStateOf(character, 1, false);
    ControllerRequest request;
    request.type = kMoveController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    ClearBehaviourTargetObjectOf(character);
    // Clears a request left from before this activation, which would otherwise make the first
    // Update return false.
    stopRequested = 0;
    bool flag = false;
    float cost = 0.0f;
    // Called outside the condition below, so the use is attempted even when the point turns out to
    // be out of range.
    const bool used = UseCurrentInteractionPointOf(character, kHeldPointKind, &flag, &cost, 0);
    const bool inRange = IsCharacterInteractionPointInRange(character, kUnitFactor);
    if (inRange && used && flag)
        ChooseNextState(character);
    else
        SwitchTo(&kMoveToPointState);
}

void BehaviourModule28::End(Character* character) {
    stopRequested = 0;
    answering.store(kAnswersNone, std::memory_order_release);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
}

uint64_t BehaviourModule28::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only marks the request; the running state carries on until the next Update returns false.
    stopRequested = 1;
    return 0;
}

// Asked from the asking member's thread: it reads only what the states publish.
void BehaviourModule28::OnMessage(Character* character, NamedMessage* message) {
    const uint8_t state = answering.load(std::memory_order_acquire);
    if (state == kAnswersNone || !AsksAboutMyArea(character, message)) return;
    // A member waiting for its component holds every watcher of its area back.
    if (state == kAnswersComponentWait) {
        message->result = TypedValue::MakeBool(false);
        return;
    }
    // An earlier watcher of the same area goes first; of two that entered together, the one
    // with the lower entity index.
    const GameTime mine = watchEntry.load(std::memory_order_relaxed);
    const auto theirs = static_cast<GameTime>(message->Arg(1).GetKey());
    // True lets the asker go ahead. If this watch began at 80 and the asker's at 100 the answer is
    // false; the other way round it is true.
    bool answer = mine > theirs;
    if (mine == theirs) {
        WorldEntityManager* manager = GetWorldEntityManager();
        const EntityHandle sender =
            CastToCharacter(message->sender.Resolve()) != nullptr ? message->sender : EntityHandle{};
        const int32_t own = manager != nullptr ? WorldEntityManager::IndexOfEntityHandle(
                                                     manager, EntityOf(character)->GetHandle())
                                               : -1;
        const int32_t other =
            manager != nullptr ? WorldEntityManager::IndexOfEntityHandle(manager, sender) : -1;
        // With equal entry times, index 12 asked by index 7 answers true, and 7 asked by 12
        // answers false, so just one of the two goes first.
        answer = own > other;
    }
    message->result = TypedValue::MakeBool(answer);
}

void BehaviourModule28::ChooseNextState(Character* character) {
    // The runner keeps the first request it is given before it applies one, so the watch
    // state wins where it is asked for first.
    if (HasKindFourTarget(character)) SwitchTo(&kWatchState);
    if (CanCharacterUseFeature(character)) SwitchTo(&kWatchState);
    // Requested on every call, but it takes effect only when neither condition above has asked for
    // the watch.
    SwitchTo(&kComponentWaitState);
}

// Falls back to the forward axis in three cases: no area, an area whose position cannot be
// resolved, and a point for which no boundary direction can be computed. Callers therefore need no
// failure path of their own.
Vec4 BehaviourModule28::GetAreaDirection(const Character* character, const Vec4& point) {
    const Vec4 forward = ForwardAxis(character);
    const Area* area = AreaPool::Get(GetAreaPool(), AreaOf(character));
    Vec4 centre;
    const Area* shape = nullptr;
    if (area == nullptr || !Area::ResolvePosition(area, &centre, &shape)) return forward;
    Vec4 direction{};
    float distance = 0.0f;
    return ComputeBoundaryDirection(point, shape, centre, &direction, &distance) ? direction : forward;
}

// A single refusal is enough to deny the turn. Members that leave the answer empty, because they
// are in another area or in neither answering state, do not hold the watcher back.
bool BehaviourModule28::AreaTurnGranted(Character* character, GameTime watchEntry) {
    // Without a coordinator there is nobody to wait for.
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return true;
    const TypedValue area = MakeAreaHandleValue(AreaOf(character));
    const TypedValue stamp = TypedValue::MakeKey(static_cast<uint64_t>(watchEntry), kStampTag);
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = CastToCharacter(handle->Resolve());
        // The character itself has to be skipped: it already publishes its own watch, so it would
        // find equal times and equal indices, answer false and never get its turn.
        if (member == nullptr || member == character) continue;
        TypedValue answer;
        SendNamedMessage(&answer, *handle, kTurnMessage, EntityOf(character)->GetHandle(), area, stamp);
        if (answer.tag != ValueTag::None && !EventArg::GetBool(answer, true)) return false;
    }
    return true;
}

// Filed under its slot, so a character whose type lists slot 28 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule28>(28);
