/*
 * Drives a character that hides from variant-E characters through three runner states: going to a
 * point, watching from it and reacting at it. WantsActivation gates both the start and each
 * update, and activation always enters the point state. The states then switch among themselves,
 * mostly on the answer of AnyTrackedCharacterNearPoint, which also decides the first activation.
 * The module's clock supplies the time stamps, and a failed point search is stamped on the module
 * so that the next update ends the run.
 */
#include "behaviour/modules/behaviour_module55.h"

#include <cmath>

#include "behaviour/behaviour_module_registry.h"
#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/core/random.h"
#include "engine/data/data_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/team_index.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// Compared with a squared length, so 1.0e-6 means vectors shorter than 0.001 units.
constexpr float kLengthThreshold = 1.0e-6f;

Transform WorldOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world;
}

// Height counts in this distance: a watcher 3 across and 4 above is 5 away.
float Distance(const Vec4& a, const Vec4& b) {
    const Vec4 d{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    return std::sqrt(Dot3(d, d));
}

// The reciprocal square root refined by one Newton step; zero for a vector too short to turn.
Vec4 UnitOrZero(const Vec4& v) {
    const float square = Dot3(v, v);
    if (square < kLengthThreshold) return Vec4{};
    float inverse = 1.0f / std::sqrt(square);
    inverse = inverse * (1.5f - 0.5f * square * inverse * inverse);
    return Vec4{v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// The knowledge operations under the names the watcher rules give them: the engaged test is
// the entry's second state test, the aim test whether it holds a position, the stored
// position its last known one.
bool IsEngaged(const KnowledgeEntryBase* entry) {
    return entry->StateTestB();
}
bool HasAimPosition(const KnowledgeEntryBase* entry) {
    return entry->HasPosition();
}
Vec4 StoredPosition(const KnowledgeEntryBase* entry) {
    HandleAndTransform place;
    entry->GetPosition(&place);
    return place.transform.position;
}
EntityHandle SubjectOf(const KnowledgeEntryBase* entry) {
    EntityHandle handle;
    entry->GetSubjectHandle(&handle);
    return handle;
}

// A variant-E character that takes part: live, in play and active.
Character* LiveVariantE(WorldEntity* subject) {
    // The state tests need only a Character, so they run before the narrower variant cast. The
    // result is the Character pointer, not the variant, and callers use null as the sign to skip
    // the entry.
    Character* character = Character::CastAny(subject);
    if (character == nullptr || character->IsOutOfAction() || character->IsInactive()) return nullptr;
    return CharacterVariantE::CastAny(character) != nullptr ? character : nullptr;
}

// The navigation distance from the watcher to a point given in its own frame; negative when
// the point cannot be reached.
float NavDistanceInOwnFrame(const Character* watcher, const Vec4& local) {
    // Turns the local point back into world space with the watcher's own transform, so the caller
    // must have built it in that same frame.
    const Transform world = WorldOf(watcher);
    return watcher->NavigationDistance(Transform::TransformPoint(&world, local));
}

// The rule needs the global mode and a nonzero watchRule, and then a primary subject that is
// either of the player class or a character whose fallback tracked entity is this one. While it
// holds, WatcherCounts ignores what a watcher has stored about other subjects.
bool FollowRuleApplies(const Character* character) {
    if (GlobalModeFlag == 0) return false;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    const Character* watcher = Character::CastAny(subject);
    const bool watchedBySubject = watcher != nullptr && watcher->GetFallbackTrackedEntity() == character;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    return settings != nullptr && settings->watchRule != 0 &&
           (Entity::IsOfPlayerClass(subject) || watchedBySubject);
}

// One watcher entry's answer: 1 near or watching, 0 skip.
bool WatcherCounts(const Character* character, const EntityHandle& own, const Vec4& point, float factor,
                   bool follow, const KnowledgeEntryBase* entry) {
    if (!entry->IsValid()) return false;
    Character* watcher = LiveVariantE(entry->GetSubjectEntity());
    if (watcher == nullptr) return false;
    // The radii come from the hiding character's definition, not from the watcher's.
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    const Vec4 position = WorldOf(watcher).position;
    const float d = Distance(point, position);
    const float r = factor * definition->nearPointRadius;
    if (r > d) return true;
    // Between one and two radii the walking distance is asked for as well. With factor 1 and a
    // near radius of 5, a watcher 8 away gets this query and one 12 away does not.
    if (2.0f * r > d && Character::GetNavigationAgent(watcher) != nullptr) {
        const Transform world = WorldOf(watcher);
        // The offset has w zero and is only rotated, which gives the point in the watcher's frame
        // as NavDistanceInOwnFrame expects it.
        const Vec4 local = Transform::InverseRotate(
            &world, Vec4{point.x - position.x, point.y - position.y, point.z - position.z, 0.0f});
        const float travel = NavDistanceInOwnFrame(watcher, local);
        // A negative travel means unreachable and must not pass as a short distance, so the sign
        // is tested first.
        if (travel >= 0.0f && r > travel) return true;
    }
    // The secondary record wins over the primary one; a watcher with neither does not count beyond
    // the near tests above.
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(watcher);
    if (record == nullptr) record = Character::GetPrimaryKnowledgeRecord(watcher);
    if (record == nullptr) return false;
    const bool tracksOwner = SubjectOf(record) == own;
    // Under the follow rule, tracking this character is enough without being engaged or alerted,
    // but a watcher that tracks someone else is dismissed here.
    if (follow) return tracksOwner && factor * definition->trackingRadius > d;
    // An engaged or alerted watcher that tracks this character is judged by its own distance to
    // the point.
    if ((IsEngaged(record) || record->IsAlerted()) && tracksOwner)
        return factor * definition->trackingRadius > d;
    // Other watchers are judged by where they believe their subject is, not by where they stand.
    // With factor 1 and a spot radius of 6, a stored position 4 from the point counts however far
    // off the watcher is.
    return factor * definition->spotRadius > Distance(StoredPosition(record), point);
}

class PointStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override {
        // The answer is kept so that IsIdle can report the last tick's result between ticks.
        goOn = PointTick();
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

    // Nonzero while a point is taken; zero makes the next tick search for one.
    uint8_t taskFlag = 0;
    // Raised when a point is given up. It outlasts the new search, so the direction check runs on
    // the replacement point.
    uint8_t compareFlag = 0;
    Vec4 pointDirection{};
    // Set when the point is taken, not when the character reaches it, so the walk counts toward
    // kPointGiveUpAfter.
    GameTime arrivalStamp = kNeverTime;

private:
    BehaviourModule55* Module() const { return static_cast<BehaviourModule55*>(owner); }
    bool GoToKind60Point();
    bool PointTick();
    bool PointCompromised(Character* character) const;
    Vec4 WorldPointDirection(const Character* character) const;
    bool goOn = true;
};

class WatchStateObject : public RunnerState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    bool IsIdle() const override { return goOn; }

private:
    BehaviourModule55* Module() const { return static_cast<BehaviourModule55*>(owner); }
    bool goOn = true;
};

// Entering marks the character busy and Exit clears the mark, so the two must stay paired. IsIdle
// is constantly true here: this state ends by switching back to the point state, never by
// reporting that it is done.
class ReactStateObject : public RunnerState {
public:
    void Enter(const void* argument) override;
    bool Tick() override;
    void Exit() override { Character::SetBusy(Module()->owner, false); }
    bool IsIdle() const override { return true; }

    // Rolled again by each FaceAndReact call, while enteredAt stays fixed for the whole stay.
    GameTime duration = 0;
    GameTime enteredAt = 0;

private:
    BehaviourModule55* Module() const { return static_cast<BehaviourModule55*>(owner); }
    void FaceAndReact();
};

void SwitchTo(BehaviourModule55* module, const StateDescriptor* state) {
    StateRunner::SwitchTo(&module->runner, state);
}

// Returns false for a character without a controller. The states here ignore the result and notice
// a missing task in their later ticks, if at all.
bool PushTask(Character* character, uint64_t typeId, const void* params, size_t size) {
    return character->taskController != nullptr &&
           TaskControllerBase::Push(character->taskController, 2, typeId, params, size);
}

void PointStateObject::Enter(const void* /*argument*/) {
    taskFlag = 0;
    compareFlag = 0;
    arrivalStamp = kNeverTime;
    // The result can be ignored: after a failed search taskFlag is still 0, so the first tick
    // searches again and records the failure there.
    GoToKind60Point();
}

Vec4 PointStateObject::WorldPointDirection(const Character* character) const {
    Vec4 local;
    Character::GetPointDirection(character, &local);
    const Transform world = WorldOf(character);
    return Transform::Rotate(&world, local);
}

// True: a point was taken, or none could be asked now; false: no valid point exists.
bool PointStateObject::GoToKind60Point() {
    Character* character = Module()->owner;
    InteractionRecord record;
    // When the query itself declines, the answer is true with taskFlag still 0, so the next tick
    // asks again and no failure is stamped.
    if (!Character::FindFreeInteractionPoint(character, BehaviourModule55::kPointKind, &record, false,
                                             nullptr, false))
        return true;
    if (!InteractionRecord::IsValid(&record)) return false;

    Task69B1Params params;
    Task69B1Params::Init(&params);
    EngineObject* object = InteractionRecord::GetObject(&record);
    // A point may come without an object; the move then carries the none id along with the
    // position and rotation set below.
    params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
    Transform destination;
    InteractionRecord::GetTransform(&record, &destination);
    params.move.destination = LocationRef::At(destination.position);
    params.move.destinationRotation = destination.rotation;
    params.move.controllerRequest.hasParams = 0;
    params.move.controllerRequest.type = BehaviourModule55::kMoveControllerType;
    params.move.settings.moveMode = 1;
    params.move.limitA = BehaviourModule55::kControllerDuration;
    params.move.limitB = BehaviourModule55::kControllerDuration;
    PushTask(character, Task69B1Params::kTypeId, &params, sizeof(params));

    // Set whether or not the push succeeded. If no move task appears, PointTick falls through to
    // the watch state.
    taskFlag = 1;
    arrivalStamp = Module()->Now();
    Character::SetInteractionRecord(character, record, 0);
    // This is the baseline for the direction check in PointTick.
    pointDirection = WorldPointDirection(character);
    return true;
}

// A point is lost when its record is no longer valid, when a watcher counts near it at the plain
// radii, or when the use query finds it unreachable.
bool PointStateObject::PointCompromised(Character* character) const {
    const InteractionRecord* held = Character::GetInteractionRecord(character);
    if (!InteractionRecord::IsValid(held)) return true;
    Vec4 position;
    InteractionRecord::GetPosition(held, &position);
    if (Character::AnyTrackedCharacterNearPoint(character, position, BehaviourModule55::kUnitFactor))
        return true;
    bool reachable = false;
    float value = 0.0f;
    // Only a query that succeeds and leaves reachable false condemns the point. If the query
    // returns false, the point is kept.
    return Character::TryUseInteractionPoint(character, *held, BehaviourModule55::kPointKind, &reachable,
                                             &value, 0, nullptr) &&
           !reachable;
}

bool PointStateObject::PointTick() {
    BehaviourModule55* module = Module();
    Character* character = module->owner;
    const GameTime now = module->Now();
    if (taskFlag == 0) {
        if (GoToKind60Point()) return true;
        // WantsActivation reads this stamp, so the module's next update returns false and
        // reactivation is blocked for the time of kFailureBlock.
        module->lastFailureStamp = now;
        return false;
    }
    // A nonzero taskFlag means arrivalStamp holds a real time. A point taken at 100 s is not
    // tested before 700 s; from then on each tick that gets here tests it.
    if (now - arrivalStamp >= BehaviourModule55::kPointGiveUpAfter && PointCompromised(character)) {
        taskFlag = 0;
        // The replacement is searched for on the next tick, through the taskFlag branch above.
        compareFlag = 1;
        return true;
    }
    if (compareFlag != 0) {
        const Vec4 current = WorldPointDirection(character);
        if (Character::IsAligning(character)) {
            // While the character is still aligning the baseline follows it, so only a change
            // after the last aligning tick is measured.
            pointDirection = current;
        } else {
            compareFlag = 0;
            // For unit directions a dot product of 0.5 is 60 degrees, so a turn that large or
            // larger abandons the walk and starts watching.
            if (Dot3(current, pointDirection) <= BehaviourModule55::kTurnThreshold) {
                SwitchTo(module, &BehaviourModule55::kWatchState);
                return true;
            }
        }
    }
    const TaskNode* move = Character::GetCurrentMoveToTask(character);
    // A move still under way keeps the state. A completed one leads to the reaction or to a new
    // search, and a missing or finished one drops to the watch state below.
    if (move != nullptr && TaskNode::GetStatus(move) != kTaskFinished) {
        if (TaskNode::GetStatus(move) != kTaskCompleted) return true;
        // An arrival at a target that is missing or done searches again.
        const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
        const bool usable = target != nullptr && target->done == 0;
        SwitchTo(module, usable ? &BehaviourModule55::kReactState : &BehaviourModule55::kPointState);
        return true;
    }
    SwitchTo(module, &BehaviourModule55::kWatchState);
    return true;
}

void WatchStateObject::Enter(const void* /*argument*/) {
    Task12C1Params params;
    Task12C1Params::Init(&params);
    // Watching only: the task neither uses the item nor pauses.
    params.enabled = 0;
    params.allowPause = 0;
    PushTask(Module()->owner, Task12C1Params::kTypeId, &params, sizeof(params));
}

bool WatchStateObject::Tick() {
    BehaviourModule55* module = Module();
    Character* character = module->owner;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    const Vec4 position = WorldOf(character).position;
    // The definition's value is passed as the factor, so it multiplies the near, tracking and spot
    // radii instead of being a distance itself. The inner test comes first because a watcher that
    // close calls for a new point, not for more waiting.
    if (Character::AnyTrackedCharacterNearPoint(character, position, definition->watchInnerRadius)) {
        SwitchTo(module, &BehaviourModule55::kPointState);
        goOn = true;
        return goOn;
    }
    // Once no watcher counts at the outer factor, the state stops reporting that it goes on.
    goOn = Character::AnyTrackedCharacterNearPoint(character, position, definition->watchOuterRadius);
    return goOn;
}

void ReactStateObject::Enter(const void* /*argument*/) {
    enteredAt = Module()->Now();
    Character::SetBusy(Module()->owner, true);
    // Also rolls the duration, which must be set before the first tick compares against it.
    FaceAndReact();
}

bool ReactStateObject::Tick() {
    BehaviourModule55* module = Module();
    Character* character = module->owner;
    // Time runs from entry, not from the latest reaction. Entered at 10 s with a roll of 5 s, then
    // rolled again as 6.5 s at 12 s, the state ends at 16.5 s.
    if (module->Now() - enteredAt >= duration) {
        SwitchTo(module, &BehaviourModule55::kPointState);
        return true;
    }
    const TaskNode* task = character->taskController != nullptr
                               ? TaskControllerBase::GetCurrentState(character->taskController)
                               : nullptr;
    // A reaction that ends early is repeated until the time is up.
    if (task == nullptr || TaskNode::GetStatus(task) == kTaskFinished) FaceAndReact();
    return true;
}

void ReactStateObject::FaceAndReact() {
    Character* character = Module()->owner;
    const Transform world = WorldOf(character);
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    Vec4 direction;
    if (record != nullptr && HasAimPosition(record)) {
        const Vec4 target = StoredPosition(record);
        direction = UnitOrZero(Vec4{target.x - world.position.x, target.y - world.position.y,
                                    target.z - world.position.z, 0.0f});
    } else {
        Vec4 facing;
        character->GetFacingVector(&facing);
        // Without a known position the height is dropped from the facing vector and the result is
        // reversed. A nearly vertical facing leaves a zero vector.
        const Vec4 away = UnitOrZero(Vec4{facing.x, 0.0f, facing.z, 0.0f});
        direction = Vec4{-away.x, -away.y, -away.z, 0.0f};
    }
    const Vec4 turned = Transform::Rotate(&world, direction);

    Task718DParams params;
    Task718DParams::Init(&params, 2, -1);
    // Adds bits 0 and 3 and keeps the flags that Init set.
    params.action.flags |= 0x09;
    params.action.request.hasParams = 0;
    params.action.request.type = BehaviourModule55::kReactControllerType;
    Character::SetFacePoint(character, Vec4{world.position.x + turned.x, world.position.y + turned.y,
                                            world.position.z + turned.z, world.position.w});
    Character::RequestFaceDirection(character, turned, BehaviourModule55::kFacingDuration);
    PushTask(character, Task718DParams::kTypeId, &params, sizeof(params));
    // Gives 3 to 7 seconds; a random value of 0.5 gives 5.
    const float seconds =
        RandomFloat01() * BehaviourModule55::kReactSpreadSeconds + BehaviourModule55::kReactBaseSeconds;
    duration = SecondsToTime(seconds);
}

}  // namespace

// The state classes are local to this file, so code elsewhere can name the states only through
// these descriptors.
const StateDescriptor BehaviourModule55::kPointState =
    MakeStateDescriptor<PointStateObject>("go to hidden point");
const StateDescriptor BehaviourModule55::kWatchState =
    MakeStateDescriptor<WatchStateObject>("watch from point");
const StateDescriptor BehaviourModule55::kReactState =
    MakeStateDescriptor<ReactStateObject>("react at point");

bool Character::AnyTrackedCharacterNearPoint(const Character* character, const Vec4& point, float factor) {
    // The own handle and the follow rule are the same for each entry, so they are worked out once
    // before the lock is taken.
    const EntityHandle own = EntityHandle::FromEntity(character);
    const bool follow = FollowRuleApplies(character);
    const ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return false;
    // Held for the whole walk because the loop follows links inside the shared list. WatcherCounts
    // runs under it, so nothing called there may take this lock for writing. The cast is needed
    // because locking changes the lock of a const object.
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const ActorKnowledge::Iterator end = knowledge->EndActive();
    for (ActorKnowledge::Iterator it = knowledge->BeginActive(); it != end; it = it->Next) {
        if (WatcherCounts(character, own, point, factor, follow, it)) return true;
    }
    return false;
}

// With the global mode off everyone passes. WantsActivation spells out the same condition itself,
// so a change to the rule belongs in both places.
bool Character::PassesModeGate(const Character* character) {
    return GlobalModeFlag == 0 || character->IsIdleForMode();
}

GameTime BehaviourModule55::Now() const {
    // The failure, point and reaction stamps are all taken from this clock, which is what makes
    // their differences meaningful.
    return GetOwnerClock(this)->now;
}

// A new state class must be added here, or the reported size may be too small for it.
size_t BehaviourModule55::GetLargestStateSize() const {
    size_t size = sizeof(PointStateObject);
    if (sizeof(WatchStateObject) > size) size = sizeof(WatchStateObject);
    if (sizeof(ReactStateObject) > size) size = sizeof(ReactStateObject);
    return size;
}

bool BehaviourModule55::WantsActivation(Character* character) const {
    // A search that failed at 200 s keeps this false until 1700 s. Update asks too, so the same
    // line ends a running module.
    if (Now() - lastFailureStamp < kFailureBlock) return false;
    if (Character::HeldItemIsNotKind20(character)) return false;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    const bool subjectIsPlayerClass =
        record != nullptr && Entity::IsOfPlayerClass(record->GetSubjectEntity());
    if (GlobalModeFlag != 0 && !character->IsIdleForMode()) return false;
    // A true subjectIsPlayerClass implies that the record exists, so it needs no second null test.
    if (subjectIsPlayerClass && record->GetValueA(0.0f) < kReactionThreshold && record->ReactionTest()) {
        const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
        const Vec4 position = WorldOf(character).position;
        // Here too the definition's value is a factor on the radii. The call takes and releases
        // the knowledge lock itself, which is why it comes before the hold below.
        if (!Character::AnyTrackedCharacterNearPoint(character, position, definition->reactNearRadius))
            return false;
    }
    const ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return false;
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const ActorKnowledge::Iterator end = knowledge->End();
    // Walks the full list rather than the active range used by AnyTrackedCharacterNearPoint, so
    // one live variant-E entry is enough even if it is not in that range.
    for (ActorKnowledge::Iterator it = knowledge->Begin(); it != end; it = it->Next) {
        if (LiveVariantE(it->GetSubjectEntity()) != nullptr) return true;
    }
    return false;
}

bool BehaviourModule55::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    if (!WantsActivation(character)) return false;
    // Only the start needs a watcher nearby. Update does not repeat this test, so the states
    // decide when the hiding ends.
    return Character::AnyTrackedCharacterNearPoint(character, WorldOf(character).position, kUnitFactor);
}

bool BehaviourModule55::Update(Character* character) {
    // A pending switch request or lost eligibility ends the run before the mode code is touched.
    if (!WantsActivation(character) || stopRequested != 0) return false;
    UpdateModeCode(character);
    return IsIdle(this);
}

void BehaviourModule55::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    StateRunner::SwitchTo(&runner, &kPointState);
    // End undoes this with ResetNavAgentMode.
    Character::SetNavAgentMode(character, 8);
}

void BehaviourModule55::End(Character* character) {
    // Cleared here because Activate does not do it; a leftover request would end the next run at
    // its first update.
    stopRequested = 0;
    if (character->taskController != nullptr) TaskControllerBase::CancelCurrent(character->taskController);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    Character::ResetNavAgentMode(character);
}

uint64_t BehaviourModule55::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

void BehaviourModule55::UpdateModeCode(Character* character) {
    const bool rules = Character::PassesActionRules(character);
    bool flag = rules;
    const CharacterVariantE* variant = CharacterVariantE::CastAny(character->GetFallbackTrackedEntity());
    if (const ActorCoordinator* coordinator =
            variant != nullptr ? Character::GetCoordinator(variant) : nullptr) {
        uint8_t team6 = 0;
        // The action rules alone decide unless the fallback tracked entity is a variant E with a
        // coordinator. Then the flag is also set when no group member has an entry: rules false
        // and no entry gives code 3, rules false and an entry gives code 2.
        flag = !ActorCoordinator::AnyMemberHasEntry(coordinator, *GetFixedTeam6(&team6),
                                                    character->entryKindByte);
        // Passing the action rules wins over an entry known to the group.
        if (!flag) flag = rules;
    }
    if (flag) {
        // If the stamp test fails, the old mode code stays; code 2 is not tried as a substitute.
        if (Character::IsFlaggedOrStampElapsed(character)) Character::SetModeCode(character, 3, -1);
        return;
    }
    if (Character::IsNearDistinguishedOrStale(character)) Character::SetModeCode(character, 2, -1);
}

// Filed under its slot, so a character whose type lists slot 55 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule55>(55);
