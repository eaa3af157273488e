/*
 * Alternates a character between using interaction points and placing objects at markers, breaking
 * off to react to its primary knowledge record. PointState walks to a free point, UsePointState
 * uses it, and ChooseNext then picks either another point or MarkerApproachState, which leads on
 * to PlaceState and SpawnObject. The point, marker and place states test PassReactionGate before
 * their own step, so a reaction can cut in on walking or placing but not on the use of a point.
 * The states share the module's time stamps, currentMarkerKey and the paired slot arrays, and
 * GoToNearestMarker has to set the key before SpawnObject files it.
 */
#include "behaviour/modules/behaviour_module46.h"

#include <cfloat>
#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_ops.h"
#include "character/core/character_definition.h"
#include "engine/actors/action_player.h"
#include "engine/core/log.h"
#include "engine/data/marker_registry.h"
#include "engine/data/settings_table.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/spawned_object.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/tier_record1.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task12c1.h"

namespace {

using Module = BehaviourModule46;

constexpr int32_t kScriptIdTag = 7;
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kStartAxis{0.0f, 0.0f, 1.0f, 0.0f};

GameTime SecondsOf(float seconds) {
    return SecondsToTime(seconds);
}

bool ReactsToRecord(Character* c) {
    KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c);
    return record != nullptr && record->ReactionTest();
}

// True only while the current task is a move that is still running. No task, or a task of another
// type, also counts as finished, so a caller learns that the walk is over, not that the character
// arrived.
bool IsMoveUnfinished(const Character* c) {
    const TaskNode* task = ModuleSteps::CurrentTask(c);
    return task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType()) &&
           ModuleSteps::IsRunning(task);
}

void PushMove(Character* c, const Vec4& destination, uint32_t object) {
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    move.destination = LocationRef::At(destination);
    move.destinationObject = object;
    move.settings.moveMode = 0;
    move.settings.intSettingA = 0;
    ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, move);
}

// The point, marker and place states: a flag set once the state handed its work over.
class FlaggedState : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        handedOver = 0;
        if (Announces()) {
            const WorldEntity* entity = EntityOf(Owner());
            EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kAnnounceEvent,
                                  TypedValue::MakeHandle(entity->GetHandle()),
                                  TypedValue::MakeKey(entity->scriptId, kScriptIdTag));
        }
    }
    // A state left in the middle of its walk, for instance through the reaction gate, takes its
    // move task with it.
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        // The gate comes first because it may already have switched to the react state. Stepping
        // after that could push a move or ask for another switch on top of the reaction.
        if (TheModule()->PassReactionGate(Owner())) return true;
        Step(Owner());
        return true;
    }

    uint8_t handedOver = 0;

protected:
    virtual bool Announces() const { return false; }
    virtual void Step(Character* c) = 0;
};

class PointStateObject : public FlaggedState {
protected:
    void Step(Character* c) override {
        // Until GoToPoint has found a point the flag stays 0, so the search runs again on each
        // tick. Once the walk has been pushed, later ticks only wait for it to end.
        if (handedOver == 0) {
            GoToPoint(c);
            return;
        }
        if (!IsMoveUnfinished(c)) TheModule()->SwitchTo(&Module::kUsePointState);
    }

private:
    void GoToPoint(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        if (!FindFreeInteractionPointOf(c, Module::kPointKind, &point, false, nullptr, false)) return;
        if (!InteractionRecord::IsValid(&point)) return;
        Transform at;
        InteractionRecord::GetTransform(&point, &at);
        EngineObject* object = InteractionRecord::GetObject(&point);
        PushMove(c, at.position, object != nullptr ? ObjectId::Make(object) : ObjectId::kNone);
        // The record stays on the character after the walk has ended. Activate and End replace it
        // with an empty one.
        SetInteractionRecordOf(c, point, false);
        handedOver = 1;
    }
};

class MarkerApproachStateObject : public FlaggedState {
protected:
    bool Announces() const override { return true; }
    void Step(Character* c) override {
        if (handedOver != 0) {
            if (!IsMoveUnfinished(c)) TheModule()->SwitchTo(&Module::kPlaceState);
            return;
        }
        if (TheModule()->GoToNearestMarker(c)) {
            handedOver = 1;
            return;
        }
        // No usable marker was found, so the character goes back to points instead of waiting
        // here.
        TheModule()->SwitchTo(&Module::kPointState);
    }
};

class PlaceStateObject : public FlaggedState {
protected:
    bool Announces() const override { return true; }
    void Step(Character* c) override {
        // The first step starts the action and later steps poll the player, so the object appears
        // only after the action has ended. A reaction that cuts in before then leaves nothing
        // spawned, and the marker stays free because only SpawnObject writes the slots.
        if (handedOver == 0) {
            ActionPlayRequest request;
            request.type = Module::kPlaceAction;
            Transform::GetWorld(&EntityOf(c)->transform, &request.transform);
            request.values[0] = Module::kPlaceDurations[0];
            request.values[1] = Module::kPlaceDurations[1];
            if (ActionPlayer* player = GetActionPlayer(EntityOf(c))) ActionPlayer::Start(player, request);
            handedOver = 1;
            return;
        }
        if (ActionPlayer::IsBusy(GetActionPlayer(EntityOf(c)))) return;
        TheModule()->SpawnObject(c);
        TheModule()->SwitchTo(&Module::kPointState);
    }
};

class ReactStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        Character* c = Owner();
        // Stamped on entry, so kReactionInterval in PassReactionGate counts from the start of a
        // reaction, not from its end.
        TheModule()->reactionStamp = TheModule()->Now();
        Task718DParams params;
        Task718DParams::Init(&params, 2, -1);
        params.action.flags |= Task8888Params::kActAtOnce;
        ModuleSteps::PushTask(c, Task718DParams::kTypeId, params);
    }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        // The reaction ends early once the record exists but no longer passes its test. A missing
        // record does not end it here; the task check below does that when the task stops or gives
        // way to another type.
        if (PrimaryKnowledgeRecordOf(c) != nullptr && !ReactsToRecord(c)) TheModule()->ChooseNext(c);
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        if (task == nullptr || !TaskNode::IsOfType(task, Task718D::StaticType()) ||
            !ModuleSteps::IsRunning(task))
            TheModule()->ChooseNext(c);
        return true;
    }
};

class UsePointStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        stamp = TheModule()->Now();
        EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kUseEvent);
        Task12C1Params params;
        Task12C1Params::Init(&params);
        ModuleSteps::PushTask(Owner(), Task12C1Params::kTypeId, params);
    }
    void Exit() override {
        // ChooseNext measures the marker interval from this stamp, and it is set however the state
        // is left.
        TheModule()->pointUseEndStamp = TheModule()->Now();
        ModuleSteps::CancelTask(Owner());
    }
    bool IsIdle() const override { return true; }
    bool Tick() override {
        Character* c = Owner();
        Module* module = TheModule();
        const CharacterDefinition* definition = DefinitionOf(c);
        // Using a point ends in one of three ways: the time limit from the definition has passed,
        // the point reports that it is no longer busy, or the primary record's value falls below
        // the definition's minimum.
        if (module->Now() - stamp > SecondsOf(definition->pointUseSeconds)) module->ChooseNext(c);
        bool busy = false;
        float value = 0.0f;
        if (UseCurrentInteractionPointOf(c, Module::kUseKind, &busy, &value, 0) && !busy)
            module->ChooseNext(c);
        KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c);
        if (record != nullptr && record->GetValue() < definition->minPrimaryValue) module->ChooseNext(c);
        return true;
    }

    GameTime stamp = 0;
};

}  // namespace

const StateDescriptor BehaviourModule46::kPointState =
    MakeStateDescriptor<PointStateObject>("BehaviourModule46::PointState");
const StateDescriptor BehaviourModule46::kMarkerApproachState =
    MakeStateDescriptor<MarkerApproachStateObject>("BehaviourModule46::MarkerApproachState");
const StateDescriptor BehaviourModule46::kPlaceState =
    MakeStateDescriptor<PlaceStateObject>("BehaviourModule46::PlaceState");
const StateDescriptor BehaviourModule46::kReactState =
    MakeStateDescriptor<ReactStateObject>("BehaviourModule46::ReactState");
const StateDescriptor BehaviourModule46::kUsePointState =
    MakeStateDescriptor<UsePointStateObject>("BehaviourModule46::UsePointState");

// A state added to this module has to join this list too, or the reported size may be too small
// for it.
size_t BehaviourModule46::GetLargestStateSize() const {
    return ModuleSteps::LargestState(
        {kPointState, kMarkerApproachState, kPlaceState, kReactState, kUsePointState});
}

GameTime BehaviourModule46::Now() const {
    return GetOwnerClock(this)->now;
}

void BehaviourModule46::SwitchTo(const StateDescriptor* state) {
    StateRunner::SwitchTo(&runner, state);
}

bool BehaviourModule46::PlacesMarkers(const Character* character) {
    return DefinitionOf(character)->placesMarkers != 0;
}

// Leaves outValue unwritten, so a caller cannot count on a value from it.
bool BehaviourModule46::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return PlacesMarkers(character);
}

bool BehaviourModule46::PermitsAction() {
    return owner != nullptr && PlacesMarkers(owner);
}

// Picks mode code 2 or 3 for the character, except while it reacts, when the code is left as it
// was. Code 2 needs all of these: a player lookup stamp older than kContactWindow, a primary
// record last seen less than kUnseenLimit ago, and a first slot stamp still within kContactWindow.
// Every other case, a missing record included, gives 3.
void BehaviourModule46::UpdateModeCode(Character* character) {
    if (runner.GetCurrentDescriptor() == &kReactState) return;
    const GameTime now = Now();
    bool unseen = true;
    if (now - PlayerLookupStampOf(character) > kContactWindow) {
        if (const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character)) {
            GameTime seen = kNeverTime;
            record->GetLastSeenStamp(&seen, -1);
            // The age is taken on the record's own clock, not on the module's.
            unseen = record->GetClock()->now - seen >= kUnseenLimit;
        }
    }
    const bool code3 = now - FirstSlotStampOf(character) > kContactWindow || unseen;
    SetModeCodeOf(character, code3 ? 3 : 2, -1);
}

bool BehaviourModule46::Update(Character* character) {
    // The definition is tested again on each update, so the module also ends if its character
    // stops being one that places markers.
    if (stopRequested != 0 || !PlacesMarkers(character)) return false;
    EquipFirstItemOfKind4Of(character, 0);
    UpdateModeCode(character);
    return IsIdle(this);
}

// Clears the stop request, both stamps and whatever task and point the character still had, then
// starts with points. The spawned slots are left alone, so objects from an earlier activation
// still count towards the limit and still hold their markers.
void BehaviourModule46::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    stopRequested = 0;
    reactionStamp = kNeverTime;
    pointUseEndStamp = kNeverTime;
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    SetInteractionRecordOf(character, empty, false);
    ModuleSteps::CancelTask(character);
    SwitchTo(&kPointState);
}

void BehaviourModule46::End(Character* character) {
    ModuleSteps::CancelTask(character);
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    SetInteractionRecordOf(character, empty, false);
}

uint64_t BehaviourModule46::OnSwitchRequest(Character* character, const char* /*first*/,
                                            const char* /*second*/) {
    const auto* task =
        static_cast<const Task12C1*>(ModuleSteps::CurrentTaskOfType(character, Task12C1::kTypeId));
    // During the protected part of the task the request is dropped, not stored, so the caller has
    // to ask again later. Otherwise the next Update returns false. The result is 0 either way.
    if (task != nullptr && task->IsInProtectedState()) return 0;
    stopRequested = 1;
    return 0;
}

bool BehaviourModule46::PassReactionGate(Character* character) {
    // ReactsToRecord is true only for a record that exists, which is why the record can be used
    // below without another null test.
    if (!(Now() - reactionStamp > kReactionInterval) || !ReactsToRecord(character)) return false;
    HandleAndTransform place;
    const Vec4 p = PrimaryKnowledgeRecordOf(character)->GetPosition(&place)->transform.position;
    Vec4 d = p - ModuleSteps::WorldPosition(EntityOf(character));
    d.w = 0.0f;
    const float lengthSq = Dot3(d, d);
    if (lengthSq > kDirectionThreshold) {
        float g = 1.0f / std::sqrt(lengthSq);
        // One Newton step refines the inverse length. With lengthSq 4, g starts at 0.5, the factor
        // is 1.5 - 0.5 * 4 * 0.25 = 1, and g stays 0.5. The threshold above keeps a length near
        // zero out of the division.
        g = g * (1.5f - 0.5f * lengthSq * g * g);
        d = d * g;
    } else {
        d = kDefaultDirection;
    }
    RequestFaceDirectionOf(character, d, kFaceDuration);
    SwitchTo(&kReactState);
    return true;
}

int32_t BehaviourModule46::CountLive() const {
    int32_t live = 0;
    // A handle whose object is gone resolves to null, so slots free themselves and need no
    // clearing.
    for (const EntityHandle& handle : spawnedHandles)
        if (handle.Resolve() != nullptr) ++live;
    return live;
}

bool BehaviourModule46::EnoughSpawned() const {
    // The slots hold 32 objects: a higher tier limit counts as 32, or the module would place
    // objects it can never track.
    const int32_t limit = GetTierRecord1()->spawnedObjectLimit;
    // A limit of 0 or less is met even with no live object, so such a tier places nothing.
    return CountLive() >= (limit < kSlotCount ? limit : kSlotCount);
}

void BehaviourModule46::ChooseNext(Character* character) {
    if (EnoughSpawned()) {
        SwitchTo(&kPointState);
        return;
    }
    // When a point use ends, this comparison runs before the switch, so it still sees the end of
    // the previous use. With an interval of 60 s and a previous end at 100 s, a use ending at 150
    // s leads to another point, since 50 is under 60. The next one, ending at 215 s, is 65 s after
    // 150 and leads to the markers.
    const GameTime interval = SecondsToTime(DefinitionOf(character)->markerIntervalSeconds);
    SwitchTo(Now() - pointUseEndStamp >= interval ? &kMarkerApproachState : &kPointState);
}

// Starts a walk to the nearest marker that holds no live object of this module. Returns false,
// with no move pushed and currentMarkerKey unchanged, when the query is not ready or no marker
// qualifies.
bool BehaviourModule46::GoToNearestMarker(Character* character) {
    MarkerQuery query;
    MarkerQuery::Init(&query, kMarkerTag);
    if (!MarkerQuery::IsReady(&query) || MarkerQuery::Count(&query) == 0) return false;
    const Vec4 at = ModuleSteps::WorldPosition(EntityOf(character));
    float best = FLT_MAX;
    uint64_t bestKey = 0;
    Vec4 bestPosition{};
    for (int32_t i = 0; i < MarkerQuery::Count(&query); ++i) {
        const uint64_t key = MarkerQuery::GetEntry(&query, i)->key;
        bool taken = false;
        // A marker is taken only while the object in its slot is alive. The key of a dead object
        // stays in the array but no longer blocks its marker.
        for (int32_t j = 0; j < kSlotCount && !taken; ++j)
            taken = spawnedMarkerKeys[j] == key && spawnedHandles[j].Resolve() != nullptr;
        if (taken) continue;
        const MarkerObject* marker = MarkerRegistry::Find(GetMarkerRegistry(), key);
        if (marker == nullptr) continue;
        const Vec4 position = MarkerObject::GetTransform(marker)->position;
        const float d = Distance3(position, at);
        // On equal distances the earlier entry wins, and a distance that is not a number is never
        // chosen.
        if (!(d < best)) continue;
        best = d;
        bestKey = key;
        bestPosition = position;
    }
    // Key 0 stands for no result, so a marker filed under 0 could not be chosen.
    if (bestKey == 0) return false;
    // Kept for SpawnObject, which files it beside the new object's handle once the place action
    // has ended.
    currentMarkerKey = bestKey;
    Transform goal;
    ComputeMoveDestinationOf(character, &goal, Transform{bestPosition, Quat{}}, 1);
    PushMove(character, goal.position, ObjectId::kNone);
    return true;
}

void BehaviourModule46::SpawnObject(Character* character) {
    const uint64_t* setting = SettingsTable::FindU64(kSpawnTypeKey);
    // A missing setting and a setting of 0 both fall back to the default type.
    const uint64_t type = setting != nullptr && *setting != 0 ? *setting : kDefaultSpawnType;
    SpawnParams params;
    // The object appears where the character stands now, not at the marker's own position.
    Transform at{ModuleSteps::WorldPosition(EntityOf(character)), Quat{}};
    SpawnParams::ConstructAt(&params, type, nullptr, at);
    SpawnParams::Init(&params, 0);
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kSettingsTypeKey,
                           TypedValue::MakeKey(kSpawnSettingsType));
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kOwnerKey,
                           TypedValue::MakeHandle(EntityOf(character)->GetHandle()));
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kRoleKey, TypedValue::MakeKey(kSpawnRoleKey));
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kLookupKey, TypedValue::MakeKey(kSpawnTypeKey));
    SpawnParameterSet::Set(&params.parameters, SpawnedObject::kWorldKey,
                           TypedValue::MakeKey(WorldIdOf(character)));
    WorldEntity* spawned = SpawnEntity(&params);
    SpawnedObject* object = SpawnedObject::Cast(spawned);
    if (object == nullptr) {
        // A type that does not spawn, or spawns something else, places nothing this time; what
        // it did spawn goes again, since nothing would ever track it.
        LogWarning("module 46: type 0x%016llx gave no spawned object", static_cast<unsigned long long>(type));
        SpawnedObject::Despawn(spawned);
        return;
    }
    // Takes the first slot whose object is gone and writes handle and key together, since the
    // marker search reads them as a pair. ChooseNext lets the character set out only with fewer
    // live objects than slots, so one is free here.
    for (int32_t j = 0; j < kSlotCount; ++j) {
        if (spawnedHandles[j].Resolve() != nullptr) continue;
        spawnedHandles[j] = object->GetHandle();
        spawnedMarkerKeys[j] = currentMarkerKey;
        break;
    }
    SpawnedObject::Start(object, at.position, Transform::Rotate(&EntityOf(character)->transform, kStartAxis),
                         0, nullptr);
}

// Filed under its slot, so a character whose type lists slot 46 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule46>(46);
