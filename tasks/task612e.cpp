/*
 * Runs one side of an interaction between the two members of a character group. OnStart finds the
 * partner through the group registry and picks the role. The member of type 1 goes to PerformState
 * and ends when its clip has played far enough. The other walks to the partner in MoveState, waits
 * in WaitState until the partner is still, then lets the link state settle in SettleState.
 * UseState, entered through EnterState1, instead hands the character to a use-entity sub task. The
 * states keep their shared data on the node, such as partner, isFirst and usePoint, and Update
 * ends the task once the partner no longer resolves.
 */
#include "tasks/task612e.h"

#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "engine/actors/entity_state_answers.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/data/service_records.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/use_interactive_entity_task.h"

namespace {

TaskTypeDescriptor g_task612E{};
// The initialiser runs the registration during static initialisation; the bool only gives it
// something to initialise. The descriptor has to stay defined above it in this file.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task612E, "Task612E", Task612E::kTypeId, Task612E::Create, sizeof(Task612E),
                               sizeof(Task612EParams), StateTask::kTypeId);
    return true;
}();

// Shared by every node of the type; the first constructor that finds one unset sets it.
NamedRef g_interactionTableA{};
NamedRef g_interactionTable{};

constexpr float kDegreesPerRadian = 57.2957795f;
constexpr float kRadiansPerDegree = 1.0f / kDegreesPerRadian;
// Vectors no longer than this count as having no direction. Normalised returns zero for them, and
// ComputePlacement tests for that zero.
constexpr float kShortDirection = 1.0e-4f;
// The knowledge record's state value of an engaged subject.
constexpr int32_t kEngagedState = 2;
// A primary record's engagement decides between these two action modes.
constexpr int32_t kEngagedMode = 5;
constexpr int32_t kWatchMode = 2;
// Takes the place of kEngagedMode for a variant-A character when OnStart finds a secondary record
// or a searching first member.
constexpr int32_t kVariantAMode = 1;
// Used when there is no secondary record, no primary record and no searching first member.
constexpr int32_t kNoActionMode = 0;

// The cast is unchecked, so the states in this file may run only on a Task612E node.
Task612E* NodeOf(const TaskState* state) {
    return static_cast<Task612E*>(state->Node());
}

// An entity that is not a character has speed 0 here, so the comparisons with StillSpeedSq treat
// it as standing still. The result is squared and must be compared with a squared limit.
float SpeedSquared(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return 0.0f;
    Vec4 velocity{};
    character->GetVelocity(&velocity);
    return Dot3(velocity, velocity);
}

// A character faces along its +z axis turned by its rotation.
Vec4 FacingOf(const Transform& transform) {
    return Transform::Rotate(&transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}
Vec4 FacingOf(const WorldEntity* entity) {
    return FacingOf(entity->transform);
}

// The size of the goal's debug sphere, in metres.
constexpr float kDebugMarkerRadius = 0.25f;

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// Gives a unit vector, or the zero vector when the input is too short to divide by its length.
// Callers that need a real direction must check for zero.
Vec4 Normalised(const Vec4& v) {
    const float length = Length3(v);
    return length > kShortDirection ? v * (1.0f / length) : Vec4{};
}

// The horizontal direction turned by `degrees` about the vertical axis.
Vec4 TurnAboutUp(const Vec4& direction, float degrees) {
    // The sign matches SignedAngle: {0, 0, 1} turned by 90 degrees becomes {1, 0, 0}, and the
    // signed angle from the first to the second is +90. ComputePlacement relies on this when it
    // turns by a signed deviation.
    const float c = std::cos(degrees * kRadiansPerDegree);
    const float s = std::sin(degrees * kRadiansPerDegree);
    return Vec4{direction.x * c + direction.z * s, 0.0f, -direction.x * s + direction.z * c, 0.0f};
}

// The signed horizontal angle, in degrees, from `from` to `to`; positive turns the way that
// the vertical component of from x to is positive.
float SignedAngle(const Vec4& from, const Vec4& to) {
    const Vec4 a = Normalised(Horizontal(from));
    const Vec4 b = Normalised(Horizontal(to));
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    // If either direction was too short, the dot product is 0 and the answer is +90 degrees, not
    // 0, so callers must handle that case first.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Dot3(a, b)));
    const float degrees = std::acos(cosine) * kDegreesPerRadian;
    return Cross3(a, b).y < 0.0f ? -degrees : degrees;
}

// Turns the character's state code into the bit that ChooseInteraction tests against an entry's
// codeMask. Code 2 gives 4, for example, which passes a mask of 6 but not a mask of 3.
uint16_t StateCodeBit(const Character* character) {
    switch (Entity::QueryStateCode(character)) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        case 5:
            return 64;
        default:
            LogWarning("Task612E: state code %d matches only entries for any code",
                       Entity::QueryStateCode(character));
            return Task612EInteraction::kAnyCode;
    }
}

// Sorts a signed angle into one of four bits for an entry's angleMask. With the limits ordered B1
// < B0 <= A0 < A1, the two side ranges exclude their ends: A1 and B1 themselves fall into class 2,
// A0 and B0 into class 1.
uint8_t AngleClass(float a) {
    if (Task612E::AngleA0 < a && a < Task612E::AngleA1) return 4;
    if (Task612E::AngleB1 < a && a < Task612E::AngleB0) return 8;
    if (a >= Task612E::AngleA1 || a <= Task612E::AngleB1) return 2;
    return 1;
}

// The link object of a variant-C character, or null.
PairLinkObject* LinkOf(const Character* character) {
    const CharacterVariantC* variant = CharacterVariantC::CastAny(const_cast<Character*>(character));
    return variant != nullptr ? PairLinkObject::Resolve(variant->linkObjectHandle) : nullptr;
}

// Whether the character's pair group stands in the linked state (false without a group).
bool GroupIsLinked(const Character* character) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // Takes the registry lock itself and holds it until the state has been read, because the group
    // pointer is only looked at under the lock. The state is read only after FindGroupOf has
    // answered true.
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    return CharacterGroupRegistry::FindGroupOf(registry, character, Task612E::kPairGroupKind, &group) &&
           group->state == Task612E::kLinkedState;
}

// Finds the interactive entity closest to the point among at most 16 objects the query returns.
// Other kinds of object are skipped, the first of two equally distant entities is kept, and null
// means none was found.
InteractiveEntity* InteractiveEntityNear(const Vec4& point) {
    EngineObject* found[16];
    const int32_t count = ObjectId::QueryNear(point, Task612E::EntityReach, found, 16);
    InteractiveEntity* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        InteractiveEntity* entity = InteractiveEntity::FromObject(found[i]);
        if (entity == nullptr) continue;
        const float distance = DistanceSquared3(entity->position, point);
        if (nearest != nullptr && distance >= nearestDistance) continue;
        nearest = entity;
        nearestDistance = distance;
    }
    return nearest;
}

ControllerRequest LookAt(const Vec4& point) {
    ControllerRequest request;
    request.hasParams = 1;
    request.type = Task612E::kLookController;
    std::memcpy(request.params, &point, sizeof(point));
    return request;
}

// Checks on entry that the interaction is possible and then pushes the sub task that carries it
// out. Each failed check ends the task with its own reason, so the order of the checks decides
// which reason is reported.
class UseState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task612E* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        const WorldEntity* partner = node->partner.Resolve();
        if (character == nullptr || partner == nullptr) return;
        // Only whether some table entry fits matters here; the key itself is not kept.
        if (node->ChooseInteraction() == 0) {
            LogWarning("Task612E: no interaction fits the character");
            TaskNode::Finish(node, Task612E::kNoInteraction);
            return;
        }
        // The transform's position is the fallback for a partner that is not a character; a
        // character supplies its own probe position.
        Vec4 probe = partner->transform.position;
        if (const Character* partnerCharacter = Character::CastAny(const_cast<WorldEntity*>(partner)))
            partnerCharacter->GetProbePosition(&probe);
        const InteractiveEntity* target = InteractiveEntityNear(probe);
        if (target == nullptr) {
            TaskNode::Finish(node, Task612E::kNoPartnerEntity);
            return;
        }
        Transform placement;
        // With probing on, a failed placement has already finished the task with kNoPlacement, so
        // nothing more is reported here.
        if (!node->ComputePlacement(character, partner, true, &placement)) return;
        node->usePoint = placement.position;
        if (FindServiceRecord(kDataServiceId, target->id, 0) == nullptr) {
            TaskNode::Finish(node, Task612E::kNoEntityRecord);
            return;
        }
        // The lookup is repeated around the use point and may find a different entity from the one
        // near the partner. The first one only has to have a data record; this one is handed to
        // the sub task.
        const InteractiveEntity* atPoint = InteractiveEntityNear(node->usePoint);
        if (atPoint == nullptr) {
            TaskNode::Finish(node, Task612E::kNoEntityAtPoint);
            return;
        }
        UseInteractiveEntityTaskParams use;
        UseInteractiveEntityTaskParams::Init(&use, atPoint->id);
        if (Character::IsPointBlocked(character, node->usePoint, Task612E::StopBlend)) {
            TaskNode::Finish(node, Task612E::kPointBlocked);
            return;
        }
        ActivateControllerSlot(character, 1, LookAt(node->usePoint), Task612E::StopBlend);
        TaskNode::PushSubTask(node, UseInteractiveEntityTaskParams::kTypeId, &use);
    }
    bool Tick() override {
        Task612E* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        const TaskNode* sub = node->subTask;
        // A missing sub task, one of another type and one that has ended all count as no longer
        // using. The task then completes whatever the sub task's own result was.
        const bool using_ = sub != nullptr &&
                            TaskNode::IsOfType(sub, UseInteractiveEntityTask::StaticType()) &&
                            !TaskNode::HasEnded(sub);
        if (!using_ || LinkSettled(character)) {
            TaskNode::Complete(node);
            return false;
        }
        const WorldEntity* partner = node->partner.Resolve();
        // The look request is renewed only while the partner stands still. It keeps aiming at the
        // use point fixed on entry, not at the partner's current position.
        if (partner != nullptr && SpeedSquared(partner) < Task612E::StillSpeedSq)
            ActivateControllerSlot(character, 1, LookAt(node->usePoint), Task612E::StopBlend);
        return true;
    }

private:
    // The group's and the link object's linked states agree, the link object's flag says the
    // opposite, and the character's animation neither holds nor blocks it.
    static bool LinkSettled(const Character* character) {
        const PairLinkObject* link = LinkOf(character);
        if (link == nullptr) return false;
        const bool linked = GroupIsLinked(character);
        if (linked != (link->linkState == Task612E::kLinkedState)) return false;
        // The released flag must be the opposite of the linked state: a linked pair needs it to be
        // 0, an unlinked pair needs it to be non-zero.
        if ((link->releasedState != 0) != !linked) return false;
        const CharacterComponentTable* table = character->GetComponentTable();
        const ActionStateObject* state = table != nullptr ? table->GetActionStateObject() : nullptr;
        const ActionBlockingObject* blocking = table != nullptr ? table->GetActionBlockingObject() : nullptr;
        // A missing state or blocking object does not hold the link up; only an object that exists
        // can say no.
        return (state == nullptr || state->IsReady()) && (blocking == nullptr || !blocking->IsBlocked());
    }
};

// Keeps a walk towards the partner going and moves its destination along as the partner moves. It
// leaves for WaitState on arrival, after kWalkRenewSpan, or when there is no walk left to steer.
class MoveState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        NodeOf(this)->PushPartnerWalk();
    }
    bool Tick() override {
        Task612E* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        const WorldEntity* partner = node->partner.Resolve();
        MoveToTask* walk = node->MoveSubTask();
        if (walk != nullptr && !TaskNode::HasEnded(walk) && character != nullptr && partner != nullptr) {
            // The gap is the distance to the partner less the length of the offset, whatever side
            // the character is on. At 3 units away with an offset 1 unit long, the gap is 2.
            const float gap = Distance3(character->transform.position, partner->transform.position) -
                              Length3(node->approachOffset);
            // startTime belongs to the state, and pushing a new walk does not reset it, so the
            // span covers all walks of this state together.
            if (gap >= Task612E::ArriveSlack && TaskNode::Now(node) - startTime <= Task612E::kWalkRenewSpan) {
                walk->SetDestination(
                    Character::ResolveLocation(character, partner->transform.position + node->approachOffset),
                    3);
                return true;
            }
        }
        // A walk with this status is replaced by a fresh one and the state stays. Any other
        // outcome falls through to the wait.
        if (walk != nullptr && TaskNode::GetStatus(walk) == kTaskFinished) {
            node->PushPartnerWalk();
            return true;
        }
        // The walk is over (or was cut short): nothing may keep it going while the character
        // waits.
        TaskNode::EndSubTask(node);
        node->EnterState4();
        return true;
    }
};

// The first member's state. It has no time limit: while the clip track cannot be read or its
// progress is not above PerformDone, the state goes on.
class PerformState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task612E* node = NodeOf(this);
        const Character* character = node->OwnerCharacter();
        if (character == nullptr || CharacterComponent4::Of(character) == nullptr)
            TaskNode::Finish(node, Task612E::kNoActionComponent);
    }
    bool Tick() override {
        Task612E* node = NodeOf(this);
        // The clip's name hash is the action seed continued with a text that depends on the role,
        // so both members can share one seed and still look up different clips.
        const uint64_t hash = ContinueNameHash(
            node->actionSeed, node->isFirst != 0 ? Task612E::kFirstSeedText : Task612E::kSecondSeedText);
        float progress = 0.0f;
        AnimationComponent* animation = Entity::GetAnimationComponent(node->OwnerCharacter());
        if (AnimationComponent::QueryClipTrack(animation, hash, Task612E::kProgressTrack, &progress) &&
            progress > Task612E::PerformDone) {
            TaskNode::Complete(node);
            return false;
        }
        return true;
    }
};

// The wait and the settling both begin by stopping the character.
class StoppingState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        if (Character* character = NodeOf(this)->OwnerCharacter())
            Locomotion::Stop(character, Task612E::StopBlend);
    }
};

// Holds the character until the partner's action is no longer blocked and the partner is slower
// than the still limit. A partner that is not a character passes both tests at once.
class WaitState : public StoppingState {
public:
    bool Tick() override {
        Task612E* node = NodeOf(this);
        const WorldEntity* partner = node->partner.Resolve();
        const Character* partnerCharacter = Character::CastAny(const_cast<WorldEntity*>(partner));
        if (partner == nullptr || (partnerCharacter != nullptr && partnerCharacter->IsActionBlocked()))
            return true;
        if (SpeedSquared(partner) < Task612E::StillSpeedSq) node->EnterState5();
        return true;
    }
};

// Gives the pair up to kSettleSpan to agree on its link state. Agreement is tested before the
// time, so a pair that agrees on the first tick past the span still completes the task.
class SettleState : public StoppingState {
public:
    bool Tick() override {
        Task612E* node = NodeOf(this);
        if (PartnerLinkAgrees(node->OwnerCharacter())) {
            TaskNode::Complete(node);
            return false;
        }
        if (TaskNode::Now(node) - startTime > Task612E::kSettleSpan) {
            TaskNode::Finish(node, Task612E::kSettleTimeout);
            return false;
        }
        return true;
    }

private:
    // A variant-A character linked to a variant-C character: the variant's group state and
    // its link object's state agree on the linked state.
    static bool PartnerLinkAgrees(const Character* character) {
        // For a character that is not variant A this stays false, so the settling can then end
        // only by the timeout.
        if (CharacterVariantA::CastAny(const_cast<Character*>(character)) == nullptr) return false;
        const Character* variant = Character::CastAny(character->GetLinkedEntity());
        const PairLinkObject* link = variant != nullptr ? LinkOf(variant) : nullptr;
        // Both sides being unlinked counts as agreement too. The group and the link object looked
        // at are those of the linked entity, not of the task's own character.
        return link != nullptr && GroupIsLinked(variant) == (link->linkState == Task612E::kLinkedState);
    }
};

// The runner is given the addresses of these descriptors, so they stay at namespace scope and
// outlive every node.
constexpr StateDescriptor kUseState = MakeStateDescriptor<UseState>("Task612E::UseState");
constexpr StateDescriptor kMoveState = MakeStateDescriptor<MoveState>("Task612E::MoveState");
constexpr StateDescriptor kPerformState = MakeStateDescriptor<PerformState>("Task612E::PerformState");
constexpr StateDescriptor kWaitState = MakeStateDescriptor<WaitState>("Task612E::WaitState");
constexpr StateDescriptor kSettleState = MakeStateDescriptor<SettleState>("Task612E::SettleState");

}  // namespace

// A null record is allowed and leaves the values set by Init.
Task612E::Task612E(const Task612EParams* record) : StateTask(kTypeId) {
    Task612EParams::Init(&params);
    if (record != nullptr) params = *record;
    if (!NamedRef::IsSet(&g_interactionTableA))
        NamedRef::Assign(&g_interactionTableA, NamedRef::InitFromId(kInteractionTableAId));
    if (!NamedRef::IsSet(&g_interactionTable))
        NamedRef::Assign(&g_interactionTable, NamedRef::InitFromId(kInteractionTableId));
}

TaskNode* Task612E::Create(const void* params, void* memory) {
    return CreateTaskNode<Task612E, Task612EParams>(params, memory);
}

const TaskTypeDescriptor* Task612E::StaticType() {
    return TaskTypeRegistry::Built(&g_task612E);
}

// Resolved anew on each call and null when the owner is gone or not a character, so callers check
// the result each time.
Character* Task612E::OwnerCharacter() const {
    return Character::CastAny(TaskNode::ResolveOwner(this));
}

// The type check guards the downcast. A sub task of another type gives null, which MoveState
// treats as having no walk.
MoveToTask* Task612E::MoveSubTask() const {
    TaskNode* sub = subTask;
    return sub != nullptr && TaskNode::IsOfType(sub, MoveToTask::StaticType()) ? static_cast<MoveToTask*>(sub)
                                                                               : nullptr;
}

// Takes no lock itself, unlike GroupIsLinked. The caller must hold the registry lock for the call
// and for as long as it uses the returned group, as OnStart and OnEnd do.
CharacterGroup* Task612E::FindGroup() const {
    CharacterGroup* group = nullptr;
    return CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), OwnerCharacter(), kPairGroupKind,
                                               &group)
               ? group
               : nullptr;
}

// None of the states adds a data member, so the base size fits them all. A state that gains fields
// needs this size raised to match.
size_t Task612E::GetStateBlockSize() const {
    return sizeof(TaskState);
}

void Task612E::EnterState1() {
    StateRunner::SwitchTo(&runner, &kUseState);
}

void Task612E::EnterState2() {
    StateRunner::SwitchTo(&runner, &kMoveState);
}

void Task612E::EnterState3() {
    StateRunner::SwitchTo(&runner, &kPerformState);
}

void Task612E::EnterState4() {
    StateRunner::SwitchTo(&runner, &kWaitState);
}

void Task612E::EnterState5() {
    StateRunner::SwitchTo(&runner, &kSettleState);
}

// Finds the two group members, decides which one this character is, selects the first state and
// sets the motion mode. Without an owner character none of this happens.
void Task612E::OnStart() {
    StateTask::OnStart();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        EntityHandle first;
        EntityHandle second;
        if (CharacterGroup* group = FindGroup()) {
            // The callback collects both handles instead of looking for one member, so it answers
            // false each time. The character recognises itself by script id.
            CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
                if (member.memberType == 1) first = member.character;
                if (member.memberType == 2) second = member.character;
                const WorldEntity* entity = member.character.Resolve();
                if (entity != nullptr && entity->scriptId == character->scriptId)
                    isFirst = static_cast<uint8_t>(member.memberType == 1);
                return false;
            });
        }
        // The partner is the member of the other type. If there is no such member the handle stays
        // empty, and Update ends the task when it does not resolve.
        partner = isFirst != 0 ? second : first;
        if (isFirst != 0) {
            EnterState3();
        } else {
            Character::EquipSuitableItem(character, 0);
            EnterState2();
        }
        // The searching test looks at the member of type 1 in both roles, so for the first member
        // it is the character's own status.
        const Character* firstMember = Character::CastAny(first.Resolve());
        const bool searching = firstMember != nullptr && firstMember->timedStatus != nullptr &&
                               TimedStatus::IsActive(firstMember->timedStatus);
        int32_t mode = kNoActionMode;
        // A secondary record or a searching first member outranks the primary record. The primary
        // record's state is read only when neither applies.
        if (Character::GetSecondaryKnowledgeRecord(character) != nullptr || searching) {
            mode = CharacterVariantA::CastAny(character) != nullptr ? kVariantAMode : kEngagedMode;
        } else if (const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character)) {
            mode = primary->GetStateValue() == kEngagedState ? kEngagedMode : kWatchMode;
        }
        Entity::SetMotionMode(character, mode, -1.0f);
    }
    // The first state enters once the registry is unlocked: the walk it pushes takes locks of
    // its own.
    StateRunner::Sync(&runner);
}

// Ends the sub task and, for the second member, brings the link object's released flag into line
// with the group before the runner stops.
void Task612E::OnEnd() {
    TaskNode::OnEnd();
    TaskNode::EndSubTask(this);
    Character* character = OwnerCharacter();
    if (isFirst == 0 && character != nullptr) {
        PairLinkObject* link = LinkOf(character);
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        // The group is looked up only if the character has a link object, which needs a variant-C
        // character. For others nothing is written.
        const CharacterGroup* group = link != nullptr ? FindGroup() : nullptr;
        if (group != nullptr) {
            // The flag changes only when group and link object agree on bit 0x2. With the bit set
            // in both, as in states 2 and 3, the flag becomes 0; with it clear in both it becomes
            // 1; if they differ, the old value stays.
            const bool d = (group->state & 0x2u) != 0;
            if (d == ((link->linkState & 0x2u) != 0)) link->releasedState = static_cast<uint8_t>(!d);
        }
    }
    StopRunner();
}

// The partner is checked before the state ticks, in both roles, so losing it ends even a
// performance in progress.
void Task612E::Update() {
    if (partner.Resolve() == nullptr) {
        TaskNode::Finish(this, kPartnerGone);
        return;
    }
    StateTask::Update();
}

bool Task612E::QueryAnimationFlag() const {
    const Character* character = OwnerCharacter();
    const MotionObject* motion =
        character != nullptr ? CharacterComponentTable::GetMotionObject(character->GetComponentTable())
                             : nullptr;
    return motion != nullptr && motion->HasRootMotion();
}

// Returns the key of the first entry whose code, group and angle conditions all hold, so the
// table's order is its priority. 0 means no match, so a usable entry needs a non-zero key.
uint64_t Task612E::ChooseInteraction() const {
    const auto* table = static_cast<const Task612EInteractionTable*>(NamedRef::Get(&g_interactionTable));
    if (table == nullptr) {
        LogWarning("Task612E: the interaction table is not filed");
        return 0;
    }
    const Character* character = OwnerCharacter();
    const WorldEntity* partnerEntity = partner.Resolve();
    if (character == nullptr || partnerEntity == nullptr) return 0;
    const uint16_t code = StateCodeBit(character);
    const uint32_t group = GroupIsLinked(character) ? 1u : 0u;
    // The angle runs from the character's facing to the direction of the partner, so it tells on
    // which side of the character the partner is.
    const uint8_t angle = AngleClass(
        SignedAngle(FacingOf(character), partnerEntity->transform.position - character->transform.position));
    for (uint32_t i = 0; i < table->count; ++i) {
        const Task612EInteraction& entry = table->entries[i];
        if (entry.codeMask != Task612EInteraction::kAnyCode && (entry.codeMask & code) == 0) continue;
        // The group flag has no value for any state: an entry fits either linked or unlinked
        // pairs.
        if (entry.groupFlag != group) continue;
        if (entry.angleMask != Task612EInteraction::kAnyAngle && (entry.angleMask & angle) == 0) continue;
        return entry.key;
    }
    return 0;
}

// Works out a position at the partner and a direction from the partner towards the character,
// limited to PlacementTurn either side of the partner's facing. With probe set it also searches
// for an unblocked direction, and it finishes the task when there is none.
bool Task612E::ComputePlacement(Character* character, const WorldEntity* partnerEntity, bool probe,
                                Transform* out) {
    Vec4 base = partnerEntity->transform.position;
    const ParameterSet* points = Entity::GetPointParameterSet(partnerEntity);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    // The partner's own position stays the base unless its parameter set holds the placement point
    // and a vector can be read from it.
    if (ParameterSet::TryGet(points, kPlacementPoint, &index) &&
        ParameterSet::GetVector(points, index, values))
        base = values[0];
    Vec4 facing = Normalised(Horizontal(FacingOf(partnerEntity)));
    Vec4 dir = Normalised(Horizontal(character->transform.position - partnerEntity->transform.position));
    // A character directly above, below or at the partner has no horizontal direction, so the
    // facing stands in for it. This must come before SignedAngle, which would give 90 degrees for
    // a zero vector.
    if (Length3(dir) == 0.0f) dir = facing;
    if (Length3(facing) == 0.0f) facing = dir;  // a partner facing straight up or down limits nothing
    const float deviation = SignedAngle(facing, dir);
    // If PlacementTurn were 60, a character at +90 degrees from the facing would get the direction
    // at +60, and one at -90 the direction at -60.
    if (std::fabs(deviation) > PlacementTurn)
        dir = TurnAboutUp(facing, deviation > 0.0f ? PlacementTurn : -PlacementTurn);
    if (probe) {
        // The search keeps turning away from the facing on the character's side; a deviation of
        // exactly 0 turns the positive way.
        const float side = deviation >= 0.0f ? 1.0f : -1.0f;
        float turned = 0.0f;
        while (Character::IsPointBlocked(character, base + dir * PlacementReach, StopBlend)) {
            dir = TurnAboutUp(dir, side * PlacementStep);
            turned += PlacementStep;
            // The limit is checked before the new direction is tested. With a step of 10 and a
            // maximum of 30, the offsets 0, 10 and 20 are tried, and the search fails on reaching
            // 30.
            if (turned >= PlacementMax) {
                TaskNode::Finish(this, kNoPlacement);
                return false;
            }
        }
    }
    // The position is the base point itself; the chosen direction goes only into the rotation.
    out->position = base;
    out->rotation = Quat::FromForward(dir);
    return true;
}

// Starts a walk to the partner's position plus the approach offset, replacing the current sub
// task. If the character or partner is gone nothing is pushed.
void Task612E::PushPartnerWalk() {
    Character* character = OwnerCharacter();
    const WorldEntity* partnerEntity = partner.Resolve();
    if (character == nullptr || partnerEntity == nullptr) return;
    MoveToTaskParams walk;
    MoveToTaskParams::Init(&walk, 0);
    walk.destination =
        Character::ResolveLocation(character, partnerEntity->transform.position + approachOffset);
    walk.settings.moveMode = 1;
    walk.settings.intSettingA = 0;
    const float nearSq = NearDistance * NearDistance;
    // Decided once per walk, with the limit itself counting as near. The later destination updates
    // in MoveState leave it as it is.
    walk.settings.intSettingB =
        DistanceSquared3(character->transform.position, partnerEntity->transform.position) <= nearSq ? 1 : 0;
    walk.settings.floatSettingC = WalkFloatC;
    walk.limitA = WalkLimitA;
    walk.limitB = StopBlend;
    walk.controllerRequest = ControllerRequest{0, kWalkController, {}};
    // The old sub task is ended before the new one goes in, so a replaced walk does not keep
    // running beside its successor.
    TaskNode::EndSubTask(this);
    TaskNode::PushSubTask(this, MoveToTaskParams::kTypeId, &walk);
}

// Draws the goal as a sphere with a line along its facing. Nothing is drawn while the action seed
// is 0.
void Task612E::DrawDebug() const {
    const Character* character = OwnerCharacter();
    if (actionSeed == 0 || character == nullptr) return;
    Transform goal = character->transform;
    // Only the second member approaches, so the first member's goal stays at its own position. The
    // offset is added to the character's current position, so the marker moves along with the
    // character.
    if (isFirst == 0) goal.position = goal.position + approachOffset;
    goal.rotation = goalRotation;
    DebugDraw::Sphere(goal.position, kDebugMarkerRadius, kDebugColourRed);
    DebugDraw::Line(goal.position, goal.position + FacingOf(goal), kDebugColourRed);
}
