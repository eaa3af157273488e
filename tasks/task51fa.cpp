/*
 * Runs a throw of a linked item in two phases, prepare and release; either one lasts at least
 * kLeastPhase and until its action is no longer busy. OnStart samples hasTarget once, so both
 * phases and the busy test agree on preferring the linked component over the equip object. The
 * spawned flag chooses the first phase and keeps the item from being spawned twice. Update
 * refreshes the aimed point, ticks the phase and then syncs the runner. A blocked owner or an
 * action that does not start finishes the task with a result code; only the end of the release
 * completes it.
 */
#include "tasks/task51fa.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component2.h"
#include "components/table_parts.h"
#include "engine/animation/anim_set_layer.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/event_tracker.h"
#include "world/attached_state.h"

namespace {

TaskTypeDescriptor g_task51FA{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task51FA, "Task51FA", Task51FA::kTypeId, Task51FA::Create, sizeof(Task51FA),
                               sizeof(Task51FAParams), StateTask::kTypeId);
    return true;
}();

// The linked point's lead along the snapshot's direction: its ratio when the snapshot stands
// at its base, the factor the ratio is scaled by, and the most it leads.
constexpr float kSmallLength = 1.0e-3f;
constexpr float kStandingRatio = 0.5f;
constexpr float kLeadFactor = 2.0f;
constexpr float kLeadMaximum = 3.0f;
constexpr size_t kArgumentCapacity = 8;

struct ItemSet {
    uint64_t itemKey;
    const char* text;
};
constexpr ItemSet kItemSets[] = {
    {0x2a3164cb4a1c95d9, "throw-a"},
    {0xcb7e4696d38d13e3, "throw-b"},
    {0xe11aca4625d26fa9, "throw-c"},
    {0xf9236d1e24832c9a, "throw-d"},
};
constexpr const char* kDefaultItemSet = "throw";

class PhaseState : public TaskState {
public:
    Task51FA* Task() const { return static_cast<Task51FA*>(Node()); }
    // The common tick of both phases: false once the node has ended.
    bool Hold(uint64_t notStarted) {
        Character* character = Task()->OwnerCharacter();
        if (character == nullptr) return true;
        if (character->IsActionBlocked()) {
            TaskNode::Finish(Node(), Task51FA::kActionBlocked);
            return false;
        }
        // Zero here means entry found no owner and returned before starting anything; if the owner
        // resolves later, the task ends with the phase's own code.
        if (started == 0) {
            TaskNode::Finish(Node(), notStarted);
            return false;
        }
        // The least time matters when the action does not yet report busy on the first tick:
        // without it the phase would end at once. False from this line means the phase is over,
        // not that the node has ended.
        return TaskNode::Now(Node()) - startTime < Task51FA::kLeastPhase || Task()->IsActionBusy(character);
    }

    // The common entry of both phases: nothing started yet, and the owner when it may act now;
    // a blocked owner ends the task.
    Character* EnterPhase(const void* argument) {
        TaskState::OnEntry(argument);
        started = 0;
        Character* character = Task()->OwnerCharacter();
        if (character == nullptr) return nullptr;
        if (character->IsActionBlocked()) {
            TaskNode::Finish(Node(), Task51FA::kActionBlocked);
            return nullptr;
        }
        return character;
    }

    uint8_t started = 0;
};

EquipObject* EquipOf(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    return table != nullptr ? table->GetEquipObject() : nullptr;
}

CharacterComponent2* LinkComponentOf(const Character* character) {
    // Null when slot 2 is empty or holds another type; the phases then fall back to the equip
    // object even with a target.
    return dynamic_cast<CharacterComponent2*>(Character::GetComponentOfOwner(character, 2));
}

class PrepareState : public PhaseState {
public:
    void OnEntry(const void* argument) override {
        Character* character = EnterPhase(argument);
        if (character == nullptr) return;
        EquipObject* equip = EquipOf(character);
        // With a current target the linked component leaves toward the point instead.
        if (CharacterComponent2* link = Task()->hasTarget != 0 ? LinkComponentOf(character) : nullptr)
            started = static_cast<uint8_t>(
                CharacterComponent2::BeginLeaveToPoint(link, Task()->params.point, false));
        else
            started = static_cast<uint8_t>(equip != nullptr && equip->StartAction(0));
        if (started == 0) {
            TaskNode::Finish(Node(), Task51FA::kPrepareNotStarted);
            return;
        }
        // Equip is null here only on the linked path, as the other path cannot start without it;
        // arming and showing are then skipped.
        if (equip == nullptr) return;
        equip->Arm(1);
        if (character->GetHeldItem() != nullptr) equip->Show(0, 1, 1, 0, 1);
    }
    bool Tick() override {
        if (Hold(Task51FA::kPrepareNotStarted)) return true;
        // Hold answers false both for a finished node and for a phase that ran its time; this test
        // keeps a finished node from being switched on to the release.
        if (TaskNode::HasEnded(Node())) return false;
        Task()->EnterReleaseState();
        return true;
    }
};

class ReleaseState : public PhaseState {
public:
    void OnEntry(const void* argument) override {
        Character* character = EnterPhase(argument);
        if (character == nullptr) return;
        EquipObject* equip = EquipOf(character);
        if (CharacterComponent2* link = Task()->hasTarget != 0 ? LinkComponentOf(character) : nullptr) {
            started = static_cast<uint8_t>(CharacterComponent2::BeginLinkedPose(link, false));
        } else if (equip != nullptr) {
            // Works on a copy, so the character itself is not turned. The direction is flattened
            // to leave only a turn about the vertical: from the origin, a point at 4, 2, 3 gives
            // 4, 0, 3.
            Transform facing = character->transform;
            Vec4 toward = Task()->params.point - facing.position;
            toward.y = 0.0f;
            toward.w = 0.0f;
            facing.rotation = Quat::FromForward(toward);
            started = static_cast<uint8_t>(equip->Release(facing, 0));
        }
        if (started == 0) {
            TaskNode::Finish(Node(), Task51FA::kReleaseNotStarted);
            return;
        }
        // The throw's grab: a thrower's own hook takes it; for others the task spawns the item.
        character->OnThrowGrabEvent();
        Task51FA::EnsureSpawned(Task());
    }
    bool Tick() override {
        if (Hold(Task51FA::kReleaseNotStarted)) return true;
        if (TaskNode::HasEnded(Node())) return false;
        Character* character = Task()->OwnerCharacter();
        // The release ends the action: a thrower launches what it holds.
        character->OnThrowReleaseEvent();
        Character::ReleaseHeld(character);
        if (EventTracker* tracker = character->eventTracker) {
            // Scheduling counts from the end of the release; a task that ended earlier with a
            // failure does not get here and leaves the schedule alone.
            EventTracker::ScheduleNext(tracker, TaskNode::Now(Node()), Task()->params.extraNotice != 0);
            tracker->pendingFlag = 0;
            tracker->pendingStamp = kNeverTime;
        }
        TaskNode::Complete(Node());
        return false;
    }
    void Exit() override {
        // Placed in the exit, not the tick, so the handle is dropped also when the runner is
        // stopped in mid-release.
        if (auto* variant = CharacterVariantD::Cast(Task()->OwnerCharacter()))
            CharacterVariantD::DropLinkedHandle(variant);
    }
};

constexpr StateDescriptor kPrepareState = MakeStateDescriptor<PrepareState>("Task51FA::PrepareState");
constexpr StateDescriptor kReleaseState = MakeStateDescriptor<ReleaseState>("Task51FA::ReleaseState");

uint64_t ScriptIdOf(const EntityHandle& handle) {
    // An entity that is gone yields 0, which Announce then sends as the linked key.
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

}  // namespace

// The point follows the linked entity until pointFrozen is set; with a frozen record or no
// snapshot the last point stays in use.
void LinkedPoint::Update(Task51FAParams* record) {
    if (record->pointFrozen != 0) return;
    const WorldEntity* entity = record->linkedEntity.Resolve();
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(entity);
    if (snapshot == nullptr) return;
    const Vec4 base = snapshot->lookPoint;
    const Vec4 world = snapshot->transform.position;
    const Vec4 between = base + (world - base) * record->pointParam;
    const float length = std::sqrt(between.x * between.x + between.z * between.z);
    const float moved = HorizontalDistance(world, base);
    // The fallback avoids dividing by nearly nothing and leads by 1.0. Otherwise a ratio of 0.9
    // leads by 1.8, and from 1.5 upward the lead stays at 3.0.
    const float ratio = length > kSmallLength ? moved / length : kStandingRatio;
    const float lead = std::min(kLeadMaximum, ratio * kLeadFactor);
    // The heading's height is dropped, so pointLift alone raises the point above the base.
    const Vec4 direction{snapshot->heading.x, 0.0f, snapshot->heading.z, 0.0f};
    record->point = base + direction * lead + Vec4{0.0f, record->pointLift, 0.0f, 0.0f};
}

Task51FA::Task51FA(const Task51FAParams* record) : StateTask(kTypeId) {
    Task51FAParams::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task51FA::Create(const void* params, void* memory) {
    return CreateTaskNode<Task51FA, Task51FAParams>(params, memory);
}

const TaskTypeDescriptor* Task51FA::StaticType() {
    return TaskTypeRegistry::Built(&g_task51FA);
}

Character* Task51FA::OwnerCharacter() const {
    return Character::CastAny(TaskNode::ResolveOwner(this));
}

uint64_t Task51FA::AnimationSetFor(uint64_t itemKey) {
    const char* text = kDefaultItemSet;
    // A key outside the table keeps the default text, so an unknown item still gets a set name to
    // hash.
    for (const ItemSet& set : kItemSets)
        if (set.itemKey == itemKey) text = set.text;
    return HashName64(std::string_view(text));
}

void Task51FA::OnStart() {
    TaskNode::OnStart();
    Character* character = OwnerCharacter();
    if (character != nullptr) {
        AnimSetLayer* layer = AnimationComponent::GetSetLayer(Entity::GetAnimationComponent(character));
        if (layer != nullptr) {
            // The set is named for the character's own sets, then the item's.
            char name[96];
            // Two 16-digit hex fields and 13 characters between them make 45, with the terminator
            // 46, well inside the 96. The casts match %llx where uint64_t is a plain unsigned
            // long.
            std::snprintf(name, sizeof(name), "%016llx.linked-item.%016llx",
                          static_cast<unsigned long long>(character->nameHash),
                          static_cast<unsigned long long>(AnimationSetFor(params.itemKey)));
            AnimSetLayer::ApplyByName(layer, HashName64(std::string_view(name)), kItemSetSlot);
        }
    }
    // An item spawned beforehand makes EnterInitialState skip the prepare phase and EnsureSpawned
    // return at once.
    spawned = params.alreadySpawned;
    announced = 0;
    hasTarget = static_cast<uint8_t>(character != nullptr && character->GetCurrentTarget() != nullptr);
    // Computed before the runner starts, because the prepare phase may hand params.point to the
    // linked component on entry.
    LinkedPoint::Update(&params);
    StartRunner();
}

void Task51FA::StartRunner() {
    StartRunnerWith(kArgumentCapacity);
}

void Task51FA::EnterInitialState() {
    if (spawned != 0)
        EnterReleaseState();
    else
        EnterPrepareState();
}

void Task51FA::EnterPrepareState() {
    StateRunner::SwitchTo(&runner, &kPrepareState);
}

void Task51FA::EnterReleaseState() {
    StateRunner::SwitchTo(&runner, &kReleaseState);
}

size_t Task51FA::GetStateBlockSize() const {
    return std::max({size_t{32}, sizeof(PrepareState), sizeof(ReleaseState)});
}

void Task51FA::Update() {
    // Comes first because a release entered by the Sync below may turn toward this point.
    LinkedPoint::Update(&params);
    StateTask::Update();
    // A phase that ended switched to the next: it enters now, as the runner is not synced from
    // inside its own state.
    StateRunner::Sync(&runner);
}

void Task51FA::OnEnd() {
    StateTask::OnEnd();
    StopRunner();  // the release state's exit runs now, while the node and its character are there
    // From here on the returns only skip the tracker cleanup, so work that must happen at the end
    // belongs above.
    if (params.notifyTarget == 0) return;
    const Character* character = OwnerCharacter();
    EventTracker* tracker = character != nullptr ? character->eventTracker : nullptr;
    if (tracker == nullptr) return;
    EventTracker::TargetSpec& target = tracker->targetSpecs[EventTracker::kFirstSpec];
    target.values[0] = 0;
    target.values[1] = 0;
    target.point = Vec4{};
}

bool Task51FA::IsActionBusy(const Character* character) const {
    // Mirrors the choice made on phase entry, so the component asked is the one that was started.
    // Without a linked component the item action decides, and a missing table or component counts
    // as idle.
    if (hasTarget != 0)
        if (const CharacterComponent2* link = LinkComponentOf(character))
            return CharacterComponent2::IsBusy(link);
    const CharacterComponentTable* table = character->GetComponentTable();
    const ItemActionComponent* action = table != nullptr ? table->GetItemActionComponent() : nullptr;
    return action != nullptr && action->IsActive();
}

void Task51FA::EnsureSpawned(Task51FA* node) {
    if (node->spawned != 0) return;
    Character* character = node->OwnerCharacter();
    auto* variant = CharacterVariantD::Cast(character);
    if (variant != nullptr) CharacterVariantD::DropLinkedHandle(variant);
    if (character != nullptr)
        if (EquipObject* equip = EquipOf(character)) equip->Show(0, 1, 1, 0, 1);
    if (variant != nullptr) CharacterVariantD::SpawnLinkedObject(variant, node->params.itemKey, 0);
    // Set even when no object was made, for a missing character or another variant: there is one
    // attempt per start.
    node->spawned = 1;
}

void Task51FA::Announce(Task51FA* node) {
    if (node->announced != 0) return;
    // Marked before the owner is looked up, so a call without an owner uses up the single
    // announcement.
    node->announced = 1;
    const Character* character = node->OwnerCharacter();
    if (character == nullptr) return;
    // The vector works in this stack array and the 4 below repeats its size; a further key needs
    // both raised, and the key list too.
    KeyedValue storage[4];
    LockedKeyVector values;
    values.vector = SortedKeyVector{storage, 4, 0};
    SortedKeyInsertResult result;
    const uint64_t keys[4] = {kCharacterKey, kLinkedKey, kNotifyKey, kExtraKey};
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[0], TypedValue::MakeKey(character->scriptId));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[1],
                                    TypedValue::MakeKey(ScriptIdOf(node->params.linkedEntity)));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[2],
                                    TypedValue::MakeBool(node->params.notifyTarget != 0));
    LockedKeyVector::InsertOrAssign(&values, &result, &keys[3],
                                    TypedValue::MakeBool(node->params.extraNotice != 0));
    EventService::RaiseForEntity(EventService::Get(), kAnnounceEvent, character->GetHandle(), &values,
                                 EventInstanceHandle{}, nullptr, 0);
}

void Task51FA::Release(Task51FA* node) {
    if (node->released != 0) return;
    // Also set ahead of the owner check, so a release without an owner is not raised by a later
    // call.
    node->released = 1;
    const Character* character = node->OwnerCharacter();
    if (character == nullptr) return;
    KeyedValue storage[1];
    LockedKeyVector values;
    values.vector = SortedKeyVector{storage, 1, 0};
    SortedKeyInsertResult result;
    const uint64_t key = kCharacterKey;
    LockedKeyVector::InsertOrAssign(&values, &result, &key, TypedValue::MakeKey(character->scriptId));
    EventService::RaiseForEntity(EventService::Get(), kReleaseEvent, character->GetHandle(), &values,
                                 EventInstanceHandle{}, nullptr, 0);
}
