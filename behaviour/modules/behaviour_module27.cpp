/*
 * Keeps a character busy at interaction points tied to its area and, once it has stayed inside
 * long enough, points its group at an area nearer to the subject of its primary knowledge record.
 * Activate picks the first state. A move state finds a free point, stores it on the character as
 * the held record and pushes a walk, and when that is done the use-point state acts on the held
 * record until a reason to leave sends it through ChooseNextState to a move again. Update runs
 * beside the states: it refreshes the mode code, tests eligibility and a pending stop, then does
 * the area upkeep, which measures time inside from outsideStamp.
 */
#include "behaviour/modules/behaviour_module27.h"

#include <cmath>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_area.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/platform/session.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_records.h"
#include "options/team_index.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"
#include "tasks/taskf4a6.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

using Module = BehaviourModule27;

constexpr float kSharedDuration = 1.0f;

AreaHandle AreaOf(const Character* character) {
    AreaHandle handle;
    GetCharacterAreaHandle(character, &handle);
    return handle;
}

// Reads the assignment that is kept per actor, so it works for any world entity in a pool walk,
// where AreaOf needs a Character.
AreaHandle AssignedAreaOf(const WorldEntity* entity) {
    AreaHandle handle;
    AreaAssignment::GetAreaOfActor(&handle, entity);
    return handle;
}

// The character stores id and slot as signed numbers while AreaHandle is unsigned, so a stored -1
// and -1 comes back as 0xffffffff and 0xffff, which is kNoArea.
AreaHandle TargetAreaOf(const Character* character) {
    return AreaHandle{static_cast<uint32_t>(character->targetAreaHandle.id),
                      static_cast<uint16_t>(character->targetAreaHandle.slot)};
}

// The inverse of TargetAreaOf. Writing kNoArea through it stores -1 in both fields, which is how
// AreaUpkeep clears a target.
void SetTargetArea(Character* character, const AreaHandle& handle) {
    character->targetAreaHandle = {static_cast<int32_t>(handle.id), static_cast<int16_t>(handle.slot)};
}

constexpr AreaHandle kNoArea{0xffffffffu, 0xffff};

// An area with a marker is represented by the marker's position, otherwise by its own transform.
// ChooseArea measures all its distances between such points, so both kinds of area compare alike.
Vec4 AreaPoint(const Area* area) {
    return area->marker != nullptr ? MarkerObject::GetTransform(area->marker)->position
                                   : area->transform.position;
}

Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

// Gives a unit vector, with w cleared so that it is a pure direction. From (0, 0, 0) to (3, 0, 4)
// the squared length is 25, the factor 0.2 and the result (0.6, 0, 0.8). Points that nearly
// coincide give the fallback direction, which avoids a division by zero.
Vec4 Direction(const Vec4& from, const Vec4& to) {
    Vec4 d = to - from;
    d.w = 0.0f;
    const float lengthSq = Dot3(d, d);
    return lengthSq <= Module::kEpsilon ? Module::kFallbackDirection : d * (1.0f / std::sqrt(lengthSq));
}

// Under the world lock held shared: how many live entities of the pool each area is
// assigned, by the area's slot (one walk for every area).
void CountOccupants(int32_t (&counts)[AreaPool::kSlotCount]) {
    // Cleared before the manager is looked up, so that without a manager the caller still reads
    // zeros and not uninitialised stack memory.
    for (int32_t& count : counts) count = 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       const AreaHandle area = AssignedAreaOf(entity);
                       // The slot is checked against the array size before it is used as an index,
                       // and an entity whose handle is not valid counts for no area.
                       if (area.slot < AreaPool::kSlotCount && IsAreaHandleValid(area)) ++counts[area.slot];
                       return true;
                   });
}

// Counts for a single area with a pool walk of its own, matching by id rather than slot. Without a
// manager the answer is 0. Calling it for each of many areas would repeat the whole walk;
// CountOccupants serves that case.
int32_t CountAssigned(uint32_t areaId) {
    int32_t count = 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       if (AssignedAreaOf(entity).id == areaId) ++count;
                       return true;
                   });
    return count;
}

// A missing task and a task of another type count as done too, so a move state also goes on when
// its walk was replaced.
bool IsMoveDone(const Character* c) {
    const TaskNode* task = ModuleSteps::CurrentTask(c);
    return task == nullptr || !TaskNode::IsOfType(task, MoveToTask::StaticType()) ||
           !ModuleSteps::IsRunning(task);
}

// Kind 0 points take an item action, the others a repeated action.
void PushPointTask(Character* c) {
    // The held record is the one StartMove stored or the one the character already had, so it must
    // be set before this runs.
    const InteractionRecord* held = Character::GetInteractionRecord(c);
    if (InteractionRecord::GetKind(held) == 0) {
        Task12C1Params params;
        Task12C1Params::Init(&params);
        params.actionParams.flags |= Task8888Params::kUsePrimaryRecord;
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
        // Without a primary record the flag stays 0; the test for null has to come before IsFlagC.
        params.flags = record != nullptr && record->IsFlagC() ? 1 : 0;
        ModuleSteps::PushTask(c, Task12C1Params::kTypeId, params);
        return;
    }
    TaskF4A6Params params;
    TaskF4A6Params::Init(&params);
    params.flags |= TaskF4A6Params::kHandedOver;
    ModuleSteps::PushTask(c, TaskF4A6Params::kTypeId, params);
}

// The result and `started` together tell three cases apart. No free point gives true with
// `started` untouched, so the caller searches again on its next tick. A point that was found but
// is not valid gives false. A pushed walk gives true and sets `started` to 1.
bool StartMove(Character* c, int32_t kind, uint8_t* started) {
    InteractionRecord r;
    InteractionRecord::Init(&r);
    if (!Character::FindFreeInteractionPoint(c, kind, &r, false, nullptr, false)) return true;
    if (!InteractionRecord::IsValid(&r)) return false;
    // Stored before the walk is pushed, because the use-point state later reads its point from the
    // character and not from the move state.
    Character::SetInteractionRecord(c, r, false);
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    const int32_t mode = definition->moveModeA;
    const int32_t second = definition->moveModeB;
    const uint8_t kindOf = InteractionRecord::GetKind(&r);
    // Mode 0 gives 0 and mode 2 gives 1 whatever the point. Other modes give 1 unless moveModeB is
    // 2 or 3 and the point's kind is neither 0 nor 2. With mode 1 and moveModeB 2, a point of kind
    // 4 gives 0 and one of kind 0 gives 1.
    int32_t quick = 0;
    if (mode == 2)
        quick = 1;
    else if (mode != 0)
        quick = (second != 2 && second != 3) || kindOf == 0 || kindOf == 2 ? 1 : 0;
    Task69B1Params params;
    Task69B1Params::Init(&params);
    params.move.settings.moveMode = quick;
    params.move.settings.intSettingB = 0;
    EngineObject* object = InteractionRecord::GetObject(&r);
    params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform at;
    InteractionRecord::GetTransform(&r, &at);
    params.move.destination = LocationRef::At(at.position);
    params.move.controllerRequest = ControllerRequest{};
    params.move.controllerRequest.type = Module::kMoveController;
    params.move.limitA = params.move.limitB = kSharedDuration;
    params.action.flags |= Task8888Params::kUsePrimaryRecord;
    // In a networked session the feature also needs this side to be the authority; outside one,
    // CanUseFeature decides alone.
    const bool mayUse = Character::CanUseFeature(c) && (!IsNetworkedSession() || Session::IsAuthority());
    if (mayUse)
        params.action.flags &= static_cast<uint8_t>(~Task8888Params::kEnabled);
    else
        params.action.flags |= Task8888Params::kEnabled;
    ModuleSteps::PushTask(c, Task69B1Params::kTypeId, params);
    *started = 1;
    return true;
}

// Walks to a free post. `started` separates the two phases, searching and walking, and is reset on
// entry so that a re-entered state searches afresh. Leaving the state cancels the current task, so
// the walk does not run on into the next state.
class MoveStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character::SetModeCode(Owner(), 2, -1);
        started = 0;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    // The step's result is kept in goOn, because IsIdle is asked separately and answers with the
    // outcome of the last tick.
    bool Tick() override { return goOn = Step(); }
    bool IsIdle() const override { return goOn; }

    uint8_t started = 0;

protected:
    virtual bool Step() {
        Character* c = Owner();
        // The tick that pushes the walk returns here, so the walk is first tested for completion
        // on a later tick.
        if (started == 0) return StartMove(c, Module::kPostKind, &started);
        if (IsMoveDone(c)) TheModule()->SwitchTo(&Module::kUsePointState);
        return true;
    }
    bool goOn = true;
};

// The same two phases with the alternate kind of post. It differs on failure: an invalid point
// switches to the ordinary move state instead of reporting false through goOn.
class AlternateMoveStateObject : public MoveStateObject {
protected:
    bool Step() override {
        Character* c = Owner();
        if (started == 0) {
            if (!StartMove(c, Module::kAlternatePostKind, &started))
                TheModule()->SwitchTo(&Module::kMoveToPointState);
            return true;
        }
        if (IsMoveDone(c)) TheModule()->SwitchTo(&Module::kUsePointState);
        return true;
    }
};

// Acts on the held point and looks for a reason to leave it. The reasons are tested in order: the
// point is out of range, the hold time has run out (when entered outside the area) or a better
// point is free (when entered inside), and last the task has repeated often enough.
class UsePointStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        entered = TheModule()->Now();
        Character::SetModeCode(c, 2, -1);
        Character::EquipFirstItemOfKind4(c, 0);
        Character::SetArmedState(c, 1, false);
        PushPointTask(c);
        // Decided once on entry and not updated by Tick, so a character that steps over the area's
        // edge while in this state keeps the branch it started with.
        outside = Module::IsInsideArea(c) ? 0 : 1;
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        Module* module = TheModule();
        if (!Character::IsInteractionPointInRange(c, Module::kUnitFactor)) {
            module->ChooseNextState(c);
            return true;
        }
        // A character that entered from outside does not look for better points; it stays until
        // kOutsideHold has passed and then chooses again.
        if (outside != 0) {
            if (module->Now() - entered >= Module::kOutsideHold) {
                module->ChooseNextState(c);
                return true;
            }
        } else if (BetterPointFound(c)) {
            module->ChooseNextState(c);
            return true;
        }
        KeepTask(c);
        return true;
    }

    GameTime entered = 0;
    uint8_t outside = 0;

private:
    // The use kind asked for depends on the point: 13 for a point of kind 0, 4 for the others.
    static int32_t UseKind(const InteractionRecord& point) {
        return InteractionRecord::GetKind(&point) != 0 ? 4 : 13;
    }
    // Clears the flag before the call, so an answer left from an earlier point cannot be taken for
    // this one's. Each call overwrites the flag, so callers must read it before they ask again.
    static bool Use(Character* c, const InteractionRecord& point, int32_t kind, bool* flag) {
        float cost = 0.0f;
        *flag = false;
        return Character::TryUseInteractionPoint(c, point, kind, flag, &cost, 0, nullptr);
    }
    // A free post the character may take where the held one no longer serves.
    static bool BetterPointFound(Character* c) {
        const InteractionRecord held = *Character::GetInteractionRecord(c);
        InteractionRecord r;
        InteractionRecord::Init(&r);
        // Without a different, valid candidate there is nothing to switch to, however poor the
        // held point is.
        if (!Character::FindFreeInteractionPoint(c, Module::kPostKind, &r, false, nullptr, false) ||
            !InteractionRecord::IsValid(&r) || InteractionRecord::Equals(&r, &held))
            return false;
        bool flag = false;
        // Here a held point that can be used as a post but leaves the flag unset is given up at
        // once. Activate applies the same test to choose its first state.
        if (Use(c, held, Module::kPostKind, &flag) && !flag) return true;
        // From here both points must be usable by their own kinds, and the candidate must also set
        // the flag. If the held point then leaves it unset, the candidate wins.
        if (!Use(c, r, UseKind(r), &flag) || !flag) return false;
        if (!Use(c, held, UseKind(held), &flag)) return false;
        if (!flag) return true;
        // With both flagged, just a kind 0 candidate against a held point of another kind wins.
        // Two points of kind 0 give false, which keeps the character from swapping between equals.
        return InteractionRecord::GetKind(&r) == 0 && InteractionRecord::GetKind(&held) != 0;
    }
    void KeepTask(Character* c) {
        TaskNode* task = ModuleSteps::CurrentTask(c);
        // A task that ended is pushed again for the same point, and its repeat count is looked at
        // on a later tick.
        if (task == nullptr || !ModuleSteps::IsRunning(task)) {
            PushPointTask(c);
            return;
        }
        int32_t repeats = 0;
        if (TaskNode::IsOfType(task, TaskF4A6::StaticType())) {
            auto* action = static_cast<TaskF4A6*>(task);
            // Refreshed on each tick that gets here with this task running, since the answer may
            // change during the action.
            action->SetFeatureFlag(Character::CanUseFeatureB(c));
            repeats = action->completedCycles;
        } else if (TaskNode::IsOfType(task, Task12C1::StaticType())) {
            repeats = static_cast<Task12C1*>(task)->repeatCount;
        }
        // A running task of neither type leaves repeats at 0, and so does not reach a positive
        // limit.
        if (repeats < Module::kRepeatLimit) return;
        // Noted before the state changes, while the character is still at the point it is about to
        // leave.
        Character::RememberPosition(c, ModuleSteps::WorldPosition(c), Module::kMemoryRadius,
                                    Module::kMemoryTime);
        TheModule()->ChooseNextState(c);
    }
};

}  // namespace

const StateDescriptor BehaviourModule27::kUsePointState =
    MakeStateDescriptor<UsePointStateObject>("BehaviourModule27::UsePointState");
const StateDescriptor BehaviourModule27::kMoveToPointState =
    MakeStateDescriptor<MoveStateObject>("BehaviourModule27::MoveToPointState");
const StateDescriptor BehaviourModule27::kMoveToAlternatePointState =
    MakeStateDescriptor<AlternateMoveStateObject>("BehaviourModule27::MoveToAlternatePointState");

size_t BehaviourModule27::GetLargestStateSize() const {
    // A state added to this module belongs in this list too, since the size reported is the
    // largest among those named here.
    return ModuleSteps::LargestState({kUsePointState, kMoveToPointState, kMoveToAlternatePointState});
}

GameTime BehaviourModule27::Now() const {
    return GetOwnerClock(this)->now;
}

void BehaviourModule27::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

// A character whose area cannot be found counts as outside. AreaUpkeep then keeps moving
// outsideStamp forward, so no group move follows.
bool BehaviourModule27::IsInsideArea(const Character* character) {
    const Area* area = AreaPool::Get(GetAreaPool(), AreaOf(character));
    return area != nullptr && Area::ContainsPoint(area, ModuleSteps::WorldPosition(character), 0.0f, nullptr);
}

// Decides both whether the module may start and whether it may go on. It needs a valid area, a
// primary record with flag B and a request byte of 0. A record without a subject entity is then
// enough. With one, a recorded position inside the character's own area refuses, and a position
// elsewhere leaves the choice to engagesOutsideArea.
bool BehaviourModule27::IsEligible(const Character* character) {
    const AreaHandle area = AreaOf(character);
    if (!IsAreaHandleValid(area)) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->IsFlagB()) return false;
    if (Character::GetRequestDefinitionByte(character) != 0) return false;
    if (record->GetSubjectEntity() == nullptr) return true;
    const Area* own = AreaPool::Get(GetAreaPool(), area);
    if (own != nullptr && Area::ContainsPoint(own, RecordPosition(record), 0.0f, nullptr)) return false;
    return Character::GetDefinitionRecord(character)->engagesOutsideArea != 0;
}

// Sets mode code 3 for an engaged character and 2 otherwise, each behind a condition of its own.
// When that condition fails the code stays as it was, so the mode does not follow every change at
// once.
void BehaviourModule27::UpdateModeCode(Character* character) {
    bool engaged = Character::PassesActionRules(character);
    // A character that does not pass by itself still counts as engaged through its fallback
    // tracked entity, provided this is a CharacterVariantE with a coordinator that has a member
    // with a matching entry.
    if (!engaged) {
        if (const CharacterVariantE* other =
                CharacterVariantE::CastAny(character->GetFallbackTrackedEntity())) {
            const ActorCoordinator* coordinator = Character::GetCoordinator(other);
            uint8_t team = 0;
            GetTeamConst6(&team);
            engaged = coordinator != nullptr &&
                      ActorCoordinator::AnyMemberHasEntry(coordinator, team, character->team);
        }
    }
    if (engaged) {
        if (Character::IsFlaggedOrStampElapsed(character)) Character::SetModeCode(character, 3, -1);
    } else if (Character::IsNearDistinguishedOrStale(character)) {
        Character::SetModeCode(character, 2, -1);
    }
}

bool BehaviourModule27::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return IsEligible(character);
}

bool BehaviourModule27::Update(Character* character) {
    UpdateModeCode(character);
    // A stop request takes effect here, on the next update, and comes before the upkeep so that an
    // ending module assigns no more target areas.
    if (!IsEligible(character) || stopRequested != 0) return false;
    AreaUpkeep(character);
    return IsIdle(this);
}

void BehaviourModule27::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    Character::ResetControllerSlot(character, 6);
    Character::SetModeCode(character, 2, -1);
    // End clears this flag again, and both places allow for a character without controller slots.
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::SetArmedState(character, 1, false);
    ControllerRequest request;
    request.type = kMoveController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    Character::ClearBehaviourTargetObject(character);
    // Starts the settling time afresh, so time spent inside the area before activation does not
    // count towards a group move.
    outsideStamp = Now();
    bool flag = false;
    float cost = 0.0f;
    const bool used = Character::UseCurrentInteractionPoint(character, kPostKind, &flag, &cost, 0);
    if (GetSharedSettingsRecord()->areaActivationFlag != 0)
        Character::RequestFaceDefault(character, SecondsToTime(kControllerSeconds));
    // Cleared before a state is chosen, so a request left from an earlier run cannot end this one
    // on its first update.
    stopRequested = 0;
    // Moves at once if the point is in range and usable but leaves the flag unset. Otherwise it
    // starts at the point. That includes a point out of range, which the use-point state's first
    // tick notices and leaves through ChooseNextState.
    if (Character::IsInteractionPointInRange(character, kUnitFactor) && used && !flag)
        ChooseNextState(character);
    else
        SwitchTo(&kUsePointState);
}

void BehaviourModule27::End(Character* character) {
    stopRequested = 0;
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
}

uint64_t BehaviourModule27::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Just notes the request; the states and their tasks are not touched here, and Update acts on
    // the note.
    stopRequested = 1;
    return 0;
}

// The alternate kind of post is sought when three things hold together: the character is outside
// its area, it has a primary record, and that record does not allow the link event. Otherwise the
// ordinary move state is used.
void BehaviourModule27::ChooseNextState(Character* character) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (IsInsideArea(character) || record == nullptr || record->AllowsLinkEvent())
        SwitchTo(&kMoveToPointState);
    else
        SwitchTo(&kMoveToAlternatePointState);
}

// Has two parts. The first drops a target area that has been reached or is full. The second, once
// the character has settled inside its own area, looks for a better area and gives it as target to
// members of the group.
void BehaviourModule27::AreaUpkeep(Character* character) {
    const AreaHandle own = AreaOf(character);
    const bool inside = IsInsideArea(character);
    // Moved forward on each update spent outside, so the time since the stamp is the unbroken time
    // inside. With a settling time of 20 s and a last stamp at 100 s, the search starts at 120 s,
    // and one update outside starts the wait again.
    if (!inside) outsideStamp = Now();
    const AreaHandle target = TargetAreaOf(character);
    // The target is the area already assigned, so it is cleared once the character stands inside
    // it; until then it is kept.
    if (target.id == own.id) {
        if (inside) SetTargetArea(character, kNoArea);
    } else if (const Area* area = AreaPool::Get(GetAreaPool(), target)) {
        if (area->capacity == CountAssigned(target.id)) SetTargetArea(character, kNoArea);
    }
    if (Character::GetPrimaryKnowledgeRecord(character) == nullptr) return;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    if (TimeToSeconds(Now() - outsideStamp) < settings->areaSettleTime) return;

    EntityHandle gathered[kGatherCapacity];
    int32_t count = 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                   [&](WorldEntity* entity) {
                       if (AssignedAreaOf(entity).id != own.id) return true;
                       gathered[count++] = entity->GetHandle();
                       // Returning false ends the walk when the array is full, which is what keeps
                       // the write above within bounds.
                       return count < kGatherCapacity;
                   });
    // The number of places asked for is also the number of entities that get the target, so the
    // group sent does not exceed the room ChooseArea looked for.
    const int32_t n = count < settings->areaGroupLimit ? count : settings->areaGroupLimit;
    const AreaHandle better = ChooseArea(character, n);
    if (!IsAreaHandleValid(better)) return;
    for (int32_t i = 0; i < n; ++i)
        if (Character* member = Character::Cast(gathered[i].Resolve())) SetTargetArea(member, better);
}

// Finds the area nearest to home that lies towards the record's position, is closer to it than
// home by a margin, can be reached on the navigation mesh and has room for n more. Gives kNoArea
// when there is none or when the record, home area or coordinator is missing.
AreaHandle BehaviourModule27::ChooseArea(Character* character, int32_t n) const {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    const Area* home = AreaPool::Get(GetAreaPool(), AreaOf(character));
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (record == nullptr || home == nullptr || coordinator == nullptr) return kNoArea;
    const Vec4 x = RecordPosition(record);
    const Vec4 homePoint = AreaPoint(home);
    const float dHome = Distance3(x, homePoint);
    const int32_t roles = ActorCoordinator::CountRoleHolders(coordinator, kGroupRole);
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const int32_t first = GetSharedSettingsFirstValue(settings);

    AreaHandle handles[AreaPool::kSlotCount];
    const int32_t total = AreaPool::CollectHandles(GetAreaPool(), handles, AreaPool::kSlotCount);
    int32_t occupants[AreaPool::kSlotCount];
    // Taken once before the loop, so that the candidates share a single pool walk.
    CountOccupants(occupants);
    const NavigationQuery* query = Character::GetNavigationQuery(character);
    AreaHandle best = kNoArea;
    float bestDistance = kInitialDistance;
    for (int32_t i = 0; i < total; ++i) {
        const Area* area = AreaPool::Get(GetAreaPool(), handles[i]);
        if (area == nullptr || area->id == home->id) continue;
        const Vec4 point = AreaPoint(area);
        const float dA = Distance3(x, point);
        // The minimum distance is enforced when someone holds the group role or the first settings
        // value is 0.
        if ((roles > 0 || first == 0) && dA < settings->areaMinTargetDistance) continue;
        const Vec4 u1 = Direction(homePoint, point);
        const Vec4 u2 = Direction(homePoint, x);
        const Vec4 u3 = Direction(x, point);
        // Seen from home, the area must lie in roughly the same direction as the record's
        // position.
        if (Dot3(u2, u1) < kDirectionMin) continue;
        // When the way from the record to the area points the same way as the way from home, the
        // area lies behind the record. It is then refused if it is also farther from the record
        // than the minimum distance.
        if (Dot3(u3, u1) > kBeyond && dA > settings->areaMinTargetDistance) continue;
        // The area has to bring a real gain. With home 50 from the record and a margin of 10, an
        // area 40 away passes and one 41 away does not.
        if (dA > dHome - settings->areaApproachMargin) continue;
        if (!NavigationQueries::Project(query, point, nullptr, kProjectionRadius)) continue;
        // With a capacity of 6 and 3 assigned, 3 places are left, so a group of 4 is refused.
        if (area->capacity - occupants[handles[i].slot] < n) continue;
        const float d = Distance3(homePoint, point);
        // The strict comparison keeps the earlier area when two are equally far from home.
        if (d < bestDistance) {
            best = handles[i];
            bestDistance = d;
        }
    }
    const Area* chosen = AreaPool::Get(GetAreaPool(), best);
    // The room is counted again for the chosen area, as the first count was taken before the loop.
    // If it no longer fits, the result is kNoArea for this update and the second best is not
    // tried.
    if (chosen == nullptr || chosen->capacity - CountAssigned(best.id) < n) return kNoArea;
    return best;
}

const char* BehaviourModule27::GetDebugText(Character* character) {
    const char* where = !IsAreaHandleValid(AreaOf(character)) ? "no area"
                        : IsInsideArea(character)             ? "inside its area"
                                                              : "outside its area";
    // The text lives in the module's own buffer, so the next call overwrites it and a caller that
    // keeps it must copy it. Longer text is cut to the buffer's size.
    std::snprintf(debugText, sizeof debugText, "%s %s", GetStateName(), where);
    return debugText;
}

// Filed under its slot, so a character whose type lists slot 27 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule27>(27);
