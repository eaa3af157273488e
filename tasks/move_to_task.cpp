/*
 * Moves a character to an object, a route or a location by sending Locomotion requests and
 * watching their state on each tick. OnStart sends the first request, or leaves it to Update when
 * a hold is set. Setters edit params and mark `changed`, and Update then sends the new request.
 * Each tick checks admission, route progress and hints, stops there while holding, and otherwise
 * goes on to the knowledge scan, the move state, the block timer and finally a new request or
 * completion. Timed holds, blocked moves and group waits share holdActive, which tells Update that
 * a request is owed.
 */
#include "tasks/move_to_task.h"

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component17.h"
#include "engine/bodies/probe_offset.h"
#include "engine/core/value_source.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/path_object.h"
#include "engine/world/world.h"
#include "gameplay/handle_record.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/local_player_team.h"
#include "options/tier_record1.h"
#include "tasks/controller_slots.h"
#include "world/handle_and_transform.h"

// Both times are in seconds and count from the same blockedSince. The hold must be the shorter
// one, or no retry would fit in before the timeout.
float BlockedHoldTime = 1.0f;
float BlockedTimeout = 5.0f;
int32_t kDefaultMoveToIntSetting = 0;

namespace {

TaskTypeDescriptor g_moveToTask{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_moveToTask, "MoveToTask", MoveToTask::kTypeId, MoveToTask::Create,
                               sizeof(MoveToTask), sizeof(MoveToTaskParams), MovementTask::kTypeId);
    return true;
}();

// The small tolerances and margins of the setters and of the effective move mode.
constexpr float kLimitTolerance = 0.01f;
constexpr float kFloatTolerance = 0.001f;
constexpr float kFloatToleranceC = 0.01f;
constexpr float kRadiusTolerance = 0.01f;
constexpr float kFacingTolerance = 0.0001f;
// Compared with squared lengths, so it stands for a length of 0.001.
constexpr float kDirectionTolerance = 1.0e-6f;
constexpr float kDirectionCosine = 0.999f;
constexpr float kMarginM1 = 0.5f;
constexpr float kMarginM2 = 1.0f;
// The destination counts as away from the player beyond these (step 5 of the tick).
constexpr float kPlayerFarDistance = 30.0f;
constexpr float kPlayerFarHeight = 2.0f;
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// The re-issue interval and the watch limit, in clock units.
constexpr GameTime kReissueInterval = GameTime{60} << 32;
constexpr GameTime kWatchLimit = GameTime{1500} << 32;
// The active module whose completion raises bit 0x10 of the status word, and the one that
// skips the knowledge scan.
constexpr uint64_t kFlaggingModule = 0x613fb837405307b;
constexpr uint64_t kNoScanModule = 0x1e78710db1a14e34;
// The second relevance test of the scan: a subject within this distance.
constexpr float kScanNearDistance = 10.0f;

Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    // Written as a negated test so that a NaN length also takes the fallback. For example (3, 0,
    // 4) has the squared length 25 and becomes (0.6, 0, 0.8).
    if (!(squared > kDirectionTolerance)) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

void SetHint(Character* character, uint8_t bit) {
    character->locomotionHints = static_cast<uint8_t>(character->locomotionHints | bit);
}

// The pair of the group the character owns: its last role-1 member (a variant A), its last
// role-2 member (a variant C), and whether a role-2 member is the group's owner. The caller
// holds the registry's lock.
struct OwnedPair {
    CharacterVariantA* head = nullptr;
    CharacterVariantC* mate = nullptr;
    bool mateIsOwner = false;
};

// Succeeds only for the group's owner, and also when one of the two members was not found, so
// callers must test head and mate before using them.
bool FindOwnedPair(CharacterGroupRegistry* registry, const Character* character, OwnedPair* out) {
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, 1, &group)) return false;
    if (group->key != character->scriptId) return false;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        WorldEntity* entity = member.character.Resolve();
        if (member.memberType == 1) {
            if (CharacterVariantA* head = CharacterVariantA::Cast(entity)) out->head = head;
        } else if (member.memberType == 2) {
            if (CharacterVariantC* mate = CharacterVariantC::Cast(entity)) out->mate = mate;
            if (entity != nullptr && entity->scriptId == group->key) out->mateIsOwner = true;
        }
        return false;
    });
    return true;
}

// The character's trigger object may start the item action: it is kept down or available.
bool TriggerReady(const Character* character) {
    // A null trigger object counts as not ready.
    const HandleRecord* trigger = character->handleRecord;
    return trigger != nullptr && (trigger->hold != 0 || HandleRecord::IsAvailable(trigger));
}

}  // namespace

MoveToTaskParams* MoveToTaskParams::Init(MoveToTaskParams* params, uint64_t type) {
    *params = MoveToTaskParams{};
    params->type = type != 0 ? type : kTypeId;
    return params;
}

MoveToTask::MoveToTask(const MoveToTaskParams* record) : MovementTask(kTypeId) {
    MoveToTaskParams::Init(&params);
    if (record != nullptr) MoveToTaskParams::Assign(&params, *record);
}

void MoveToTask::ConstructWithType(MoveToTask* task, uint64_t type) {
    // The node gets the type exactly as given, while Init replaces a type of 0 in params with the
    // record's own.
    TaskNode::Construct(task, type);
    MoveToTaskParams::Init(&task->params, type);
}

TaskNode* MoveToTask::Create(const void* params, void* memory) {
    return CreateTaskNode<MoveToTask, MoveToTaskParams>(params, memory);
}

const TaskTypeDescriptor* MoveToTask::StaticType() {
    return TaskTypeRegistry::Built(&g_moveToTask);
}

Character* MoveToTask::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

const PathObject* MoveToTask::GetPathRecord() const {
    const Character* character = OwnerCharacter();
    // The pointer leads into the character itself, so it must not be kept longer than the
    // character lives.
    if (character == nullptr || (character->path.flags & PathObject::kProducedFlag) == 0) return nullptr;
    return &character->path;
}

const RouteRecord* MoveToTask::ResolveRoute() const {
    // The id is tried first, and the key serves when the id is unset or finds nothing. The route
    // is looked up on each call and no pointer is stored, so one that has left the registry simply
    // answers null.
    if (params.route.id != 0) {
        if (const RouteRecord* route = RouteRegistry::FindById(params.route.id)) return route;
    }
    if (params.route.key == 0) return nullptr;
    return RouteRegistry::FindByKey(params.route.keyPart, params.route.key);
}

// ---- start and end ----

void MoveToTask::OnStart() {
    TaskNode::OnStart();
    StartRunner();
    const GameTime now = TaskNode::Now(this);
    lastScanTime = now;
    Character* character = OwnerCharacter();
    if (character == nullptr) return;  // the owner lives while its task runs
    // EffectiveMoveMode measures limitB from this position, so it has to be set before the mode is
    // worked out below.
    startPosition = params.hasStartPoint != 0 ? params.startPoint : character->transform.position;
    if (params.notifyComponentOnStart != 0) {
        const CharacterComponentTable* table = character->GetComponentTable();
        if (EquipObject* equip = table != nullptr ? table->GetEquipObject() : nullptr) equip->OnMoveStarted();
    }
    effectiveMoveMode = EffectiveMoveMode();
    controllerActive = 0;
    ApplyControllerRequest(params.controllerRequest);
    slotValueSet = 0;
    if (params.characterSlotValue != 0) {
        Character::SetSlotPointer(character, 1, params.characterSlotValue);
        slotValueSet = 1;
    }
    holdStartTime = now;
    // Raised before the request, which clears it once sent. If the request is put off because the
    // character is on a carrier, the flag stays up and Update tries again.
    changed = 1;
    holdActive = params.holdDuration > 0 ? 1 : 0;
    if (holdActive == 0) IssueMoveRequest();
}

void MoveToTask::OnEnd() {
    TaskNode::OnEnd();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    // The two flags record what this task took over, so ending it leaves alone a slot it did not
    // touch.
    if (slotValueSet != 0) {
        Character::ClearSlotPointer(character, 1);
        slotValueSet = 0;
    }
    if (controllerActive != 0) {
        Character::ResetControllerSlot(character, 3);
        controllerActive = 0;
    }
}

void MoveToTask::ApplyControllerRequest(const ControllerRequest& request) {
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (request.type == kDefaultControllerType) {
        Character::ResetControllerSlot(character, 3);
        controllerActive = 0;
        return;
    }
    const ControllerRequest copy = request;
    if (character->CanUseControllerSlot(3, copy) && character->controllerSlots != nullptr)
        ControllerSlots::ActivateInBothBanks(character->controllerSlots, 3, copy, StopBlend);
    controllerActive = 1;
}

// ---- the request ----

void MoveToTask::IssueMoveRequest() {
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (params.hasFacingPoint != 0) {
        WorldEntity::SetFocusPoint(character, params.facingPoint);
    } else if (character->controllerSlots == nullptr ||
               !ControllerSlots::GetApplyFlag(character->controllerSlots)) {
        SetHint(character, kHintNoFocus);
    }
    // An occupant of a carrier moves with it: the change waits until it is free.
    if (character->carrierHandle.ResolveAndTouch() != nullptr) return;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // Filled once: later requests carry the hash the first one found.
    if (params.settings.groupStateHash == 0)
        CharacterGroupRegistry::GetGroupStateHash(registry, &params.settings.groupStateHash, character);

    // Mode, direction and group value are filled into a copy, so params keeps what the caller
    // asked for and the next request starts from that again. The group state hash above is the
    // exception: it is stored in params.
    MoveSettings request = params.settings;
    request.moveMode = effectiveMoveMode;
    if (params.hasFacingPoint != 0) {
        const Vec4 from = LocationRef::GetPosition(params.destination);
        // The direction runs from the destination, not from the character, and ignores height.
        // With the destination at (2, 0, 2) and the facing point at (2, 1, 5) it is (0, 0, 3),
        // normalised to (0, 0, 1). It replaces any direction given through SetDirection.
        const Vec4 flat{params.facingPoint.x - from.x, 0.0f, params.facingPoint.z - from.z, 0.0f};
        request.hasDirection = 1;
        request.direction = Normalised(flat, kDefaultDirection);
    }
    // A value of -1 asks for the group's own value. Without a group, -1 goes out unchanged.
    if (params.settings.groupValue == -1) {
        RwSharedHold hold(&registry->lock);
        CharacterGroup* group = nullptr;
        if (CharacterGroupRegistry::FindGroupOf(registry, character, 1, &group))
            request.groupValue = CharacterGroup::GetValueFor(group, character);
    }
    // The kinds of target have a fixed rank: object, then route, then location. This is why the
    // destination setters clear the kinds they do not use.
    if (const EngineObject* object = GetDestinationObject()) {
        if (!EngineObject::Admits(object, character)) {
            TaskNode::Finish(this, kMoveToNotAdmitted);
        } else {
            Locomotion::MoveToObject(character, object, request);
        }
    } else if (const RouteRecord* route = ResolveRoute()) {
        const float paramA = params.routeReversed != 0 ? -params.routeParamA : params.routeParamA;
        Locomotion::MoveAlongRoute(character, route, params.routeStart, params.routeEnd, paramA,
                                   params.routeParamB, request);
    } else if (params.useArrivalRadius != 0) {
        const LocationRef destination = params.destination;
        Locomotion::MoveToLocationWithin(character, destination, params.arrivalRadius, request);
    } else {
        const LocationRef destination = params.destination;
        Locomotion::MoveToLocation(character, destination, request);
    }
    // From here on the request matches params, and DistanceToDestination may rely on the path that
    // Locomotion is following.
    changed = 0;
    lastIssueTime = TaskNode::Now(this);
}

// ---- the tick ----

void MoveToTask::Update() {
    StateTask::Update();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (const EngineObject* object = GetDestinationObject()) {
        if (!EngineObject::Admits(object, character)) {
            TaskNode::Finish(this, kMoveToNotAdmitted);
            Locomotion::Stop(character, StopBlend);
            return;
        }
    }
    // Asked once per tick, because IsHolding can itself end a group wait; the route progress and
    // the early return below have to go by the same answer.
    const bool holding = IsHolding();
    UpdateRouteProgress(holding);
    if (params.requireInsideContainer != 0) {
        WorldEntity* container = Locomotion::GetContainingObject(character);
        const bool inside = container != nullptr && container->stateFlags == 0 &&
                            Character::IsWithinObjectOutline(character, container, false, nullptr) &&
                            Locomotion::GetContainingKind(character) == 0x848f51275bcbfdc2;
        if (!inside) SetHint(character, kHintNotInside);
    }
    if (params.setHint20 != 0) SetHint(character, kHintHold);
    SetDestinationHints(character);
    // While holding, the hints above are still refreshed, but the move state, the scan and the
    // block timeout are left alone.
    if (holding) return;
    const bool itemActionOff =
        !Character::IsItemActionActive(character) || Character::GetItemActionObject(character) == nullptr;
    if (itemActionOff && TriggerReady(character)) character->StartItemAction(0);
    // The hold is over, so the request it delayed goes out before the move state is read;
    // otherwise an idle character would look as if it had arrived.
    if (holdActive != 0) {
        IssueMoveRequest();
        holdActive = 0;
    }
    ScanKnowledge(character);
    bool watching = false;
    bool done = false;
    // False means the task has already been finished with a failure, so nothing below may run.
    if (!HandleMoveState(character, &watching, &done)) return;

    // With the default times, a block that starts at 10 seconds holds until 11. After that, failed
    // requests are sent again until the timeout passes at 15 seconds. From then on a further
    // failure no longer waits but ends the task, even if finishOnBlockTimeout is off.
    if (blocked != 0) {
        if (Locomotion::IsUnblocked(character)) {
            blocked = 0;
            blockedSince = NeverExpires;
        } else if (blockTimedOut == 0 &&
                   TaskNode::Now(this) - blockedSince > SecondsToClockTicks(BlockedTimeout)) {
            blockTimedOut = 1;
            if (params.finishOnBlockTimeout != 0) TaskNode::Finish(this, kMoveToBlockTimeout);
        }
    }
    if (blockTimedOut != 0) SetHint(character, kHintHold);

    if (watching) {
        // A single move state that lasts beyond the limit counts as stuck, whether or not a new
        // request is due.
        if (Locomotion::GetStateTime(character) > kWatchLimit) {
            TaskNode::Finish(this, kMoveToStuck);
            return;
        }
        if (StartGroupWait(character)) return;
        const int32_t mode = EffectiveMoveMode();
        if (mode != effectiveMoveMode) {
            effectiveMoveMode = mode;
            changed = 1;
        } else if (changed == 0) {
            return;
        }
        // Limits how often a moving character gets a new request. Until the interval has passed
        // `changed` stays up, so several setter calls are merged into one request; variant D
        // characters do not wait.
        if (CharacterVariantD::Cast(character) != nullptr ||
            TaskNode::Now(this) - lastIssueTime > kReissueInterval)
            IssueMoveRequest();
        return;
    }
    if (!done) return;
    // The move that ended belongs to older settings. Completing now would drop the change, so the
    // new request is sent instead.
    if (changed != 0) {
        IssueMoveRequest();
        return;
    }
    TaskNode::Complete(this);
    uint64_t moduleId = 0;
    Character::GetActiveModuleId(character, &moduleId);
    if (moduleId == kFlaggingModule) character->statusFlagWord |= 0x10;
}

bool MoveToTask::HandleMoveState(Character* character, bool* watching, bool* done) {
    // The result goes into two flags: watching for a move still under way, done for one that has
    // ended. Both stay false while a blocked move waits or in a state not listed here, and Update
    // then only runs the block timer.
    switch (Locomotion::GetMoveState(character)) {
        // Update clears holdActive before it calls this, so in that path idle means done.
        case Locomotion::kIdle:
            (holdActive != 0 ? *watching : *done) = true;
            return true;
        case Locomotion::kMoving:
            *watching = true;
            return true;
        case Locomotion::kStopped:
            if (Locomotion::EndedShort(character)) {
                TaskNode::Finish(this, kMoveToEndedShort);
                return false;
            }
            *done = true;
            return true;
        case Locomotion::kFailed:
            // Only the first failure of a block sets blockedSince; repeated failures leave it, so
            // retries cannot push the timeout back. Raising holdActive makes Update send the
            // request again after the hold.
            if (params.waitWhenBlocked != 0 && blockTimedOut == 0) {
                if (blocked == 0) {
                    blocked = 1;
                    blockedSince = TaskNode::Now(this);
                }
                holdActive = 1;
                return true;
            }
            // With `changed` set, the failed request was already out of date, so its failure does
            // not end the task. Marking it as watching leads Update to the code that sends the new
            // one.
            if (changed == 0) {
                TaskNode::Finish(this, kMoveToFailed);
                return false;
            }
            TaskNode::SetStatusText(this, "re-issuing after a failed request");
            *watching = true;
            lastIssueTime = NeverStamp;
            return true;
        default:
            return true;
    }
}

namespace {

// Which of the scan's two relevance tests the entry passes: 0 seen recently, 1 near; -1 none.
int32_t RelevanceTest(const KnowledgeEntryBase* entry) {
    // The number returned also selects the entry's delay in subjectScanDelays. An entry that is
    // both recently seen and near uses delay 0.
    if (entry->IsSeenRecently()) return 0;
    if (entry->IsNear(kScanNearDistance * kScanNearDistance)) return 1;
    return -1;
}

// From the point to where the subject looks from: its position raised by its view offset in
// its own frame; straight ahead when the two coincide.
Vec4 AimFrom(const Vec4& point, const WorldEntity* subject) {
    Vec4 offset;
    Entity::GetProbeOffset(subject, &offset);
    const Vec4 aim = subject->transform.position + Transform::Rotate(&subject->transform, offset);
    return Normalised(aim - point, kDefaultDirection);
}

}  // namespace

void MoveToTask::ScanKnowledge(Character* character) {
    if (SkipsKnowledgeScan(character)) return;
    const GameTime previous = lastScanTime;
    const GameTime now = TaskNode::Now(this);
    // Moved on to now first; the scan puts the previous time back if it finds a subject ahead. A
    // tick without one therefore starts the wait afresh.
    lastScanTime = now;
    ScanEntriesAhead(character, previous, now, &lastScanTime, nullptr);
}

bool MoveToTask::SkipsKnowledgeScan(const Character* character) {
    uint64_t moduleId = 0;
    Character::GetActiveModuleId(character, &moduleId);
    return moduleId == kNoScanModule;
}

void MoveToTask::ScanEntriesAhead(Character* character, GameTime previous, GameTime now, GameTime* scanTime,
                                  bool (*first)(KnowledgeEntryBase* entry, Character* character)) {
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return;
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    const float factor = GetTierRecord1()->subjectScanFactor;
    // The character's forward axis: its rotation applied to the z axis.
    const Vec4 forward = Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // Held for the whole visit, so `first` and the reaction run under the knowledge lock and must
    // not try to take it exclusively.
    RwSharedHold hold(&knowledge->Lock);
    // Every path returns true, so one entry that is skipped or reacted to does not keep the others
    // from being visited.
    knowledge->VisitActiveEntries([&](KnowledgeEntryBase* entry) {
        if (!entry->IsValid()) return true;
        // The caller's own handler sees a valid entry first and, by returning true, takes it out
        // of the common tests below.
        if (first != nullptr && first(entry, character)) return true;
        WorldEntity* subject = entry->GetSubjectEntity();
        if (subject == nullptr || subject->GetActor() == nullptr) return true;
        const int32_t test = RelevanceTest(entry);
        if (test < 0) return true;
        // Keeps subjects in the half space ahead. With forward (0, 0, 1), an offset of (5, 0, 1)
        // gives 1 and passes, while (5, 0, -1) gives -1 and is skipped.
        if (!(Dot3(subject->transform.position - character->transform.position, forward) > 0.0f)) return true;
        HandleAndTransform at;
        const Vec4 point = entry->GetPosition(&at)->transform.position;
        const Vec4 aim = AimFrom(point, subject);
        // A blocked subject, or one in its special state, is no reason to react.
        if (const Character* part = Character::Cast(subject);
            part != nullptr && (part->IsActionBlocked() || part->IsInSpecialState()))
            return true;
        // The scan time stays where it was while a subject stays ahead: the wait runs from it.
        *scanTime = previous;
        // The delay is sampled again for each entry on each tick. A sample of 2 with a factor of
        // 0.5 waits 1 second, so a subject ahead since 10 seconds brings a reaction on the first
        // tick after 11.
        const float wait = ValueSource::Sample(&definition->subjectScanDelays[test]) * factor;
        if (now - previous > SecondsToClockTicks(wait)) Character::ReactToSubject(character, point, aim);
        return true;
    });
}

void MoveToTask::SetDestinationHints(Character* character) {
    const Vec4 destination = LocationRef::GetPosition(params.destination);
    const WorldEntity* player = GetPlayerCharacter();
    // Three cases exclude one another, in this order: a task that waits when blocked, a task with
    // a distance around the player, and the team test for the rest.
    if (params.waitWhenBlocked != 0) {
        // Asked on every tick, blocked or not, so its next update may step even where its
        // module and mode checks refuse.
        if (blockTimedOut == 0) {
            if (auto* stepAside = dynamic_cast<CharacterComponent17*>(
                    Character::GetComponentOfOwner(character, CharacterComponent17::kSlot)))
                stepAside->RequestStep();
        }
        WorldEntity* container = Locomotion::GetContainingObject(character);
        const bool inside = container != nullptr && container->stateFlags == 0 &&
                            Character::IsWithinObjectOutline(character, container, false, nullptr);
        if (!inside) SetHint(character, kHintNotInside);
        return;
    }
    // A negative distance turns this case off. With 5 set, the character 8 from the destination
    // and the player 3 from it, both hints are set, because one of the two being within the
    // distance is enough.
    if (params.nearPlayerDistance >= 0.0f && player != nullptr) {
        if (params.nearPlayerDistance > Length3(character->transform.position - destination) ||
            params.nearPlayerDistance > Length3(player->transform.position - destination)) {
            SetHint(character, kHintNotInside);
            SetHint(character, kHintHold);
        }
        return;
    }
    uint8_t playerTeam = 0;
    GetLocalPlayerTeam(&playerTeam);
    if (player == nullptr || !TeamRelations::Test(character->team, playerTeam)) return;
    const Vec4 p = player->transform.position;
    const float horizontal = std::sqrt((destination.x - p.x) * (destination.x - p.x) +
                                       (destination.z - p.z) * (destination.z - p.z));
    // Both gaps must be exceeded: 40 across and 3 in height sets the hint, 40 across and 1 in
    // height does not.
    if (horizontal > kPlayerFarDistance && std::fabs(destination.y - p.y) > kPlayerFarHeight)
        SetHint(character, kHintNotInside);
}

void MoveToTask::UpdateRouteProgress(bool holding) {
    const RouteRecord* route = ResolveRoute();
    if (route == nullptr) return;
    Character* character = OwnerCharacter();
    float progress = 0.0f;
    if (Locomotion::GetRouteProgress(character, route, &progress)) {
        // Moving the start along lets a later request resume where the character has got to. With
        // routeStartKeepsMax, a start of 0.6 stays when the progress reads 0.4, so the character
        // is not sent back.
        params.routeStart =
            params.routeStartKeepsMax != 0 ? std::fmax(params.routeStart, progress) : progress;
        return;
    }
    // Without a progress reading, the start is only projected anew during a hold, when the
    // character may be moved while no request of this task runs.
    if (!holding) return;
    Vec4 motion{};
    character->GetMotion(&motion);
    const bool moving = Dot3(motion, motion) > kDirectionTolerance;
    // A null motion tells the projection that the character has no direction of travel worth
    // using.
    Locomotion::ProjectOntoRoute(character, moving ? &motion : nullptr, route, params.routeEnd,
                                 params.routeParamA, character->GetNavParamA(), params.routeParamB,
                                 &params.routeStart);
}

bool MoveToTask::StartGroupWait(Character* character) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    OwnedPair pair;
    Vec4 apart{};
    {
        // The lock covers all use of the pair's pointers. What is needed later, the offset and the
        // owner flag, is held by value, so the lock is gone before the stop below.
        RwSharedHold hold(&registry->lock);
        if (!FindOwnedPair(registry, character, &pair)) return false;
        if (pair.head == nullptr || pair.mate == nullptr) return false;
        if (pair.head->IsActBlocked() || pair.mate->IsActBlocked()) return false;
        if (!IsLinkedPairApart(PairLinkObject::Resolve(pair.mate->linkObjectHandle))) return false;
        apart = pair.mate->transform.position - pair.head->transform.position;
    }
    // On a route the destination is empty and there is no object, so the goal comes from
    // Locomotion.
    Vec4 target;
    if (LocationRef::IsValid(params.destination)) {
        target = LocationRef::GetPosition(params.destination);
    } else if (const EngineObject* object = GetDestinationObject()) {
        target = object->position;
    } else {
        target = Locomotion::GetGoalPosition(character);
    }
    // The side of the pair the destination lies on decides which of the two waits.
    const bool towardHead = Dot3(target - character->transform.position, apart) < 0.0f;
    // The owner waits when it would walk away from its partner. With the head at x = 0 and the
    // mate at x = 2, a goal 5 further along x gives 10, so not towards the head: a mate that owns
    // the group waits, a head that owns it walks on towards the mate.
    if (towardHead == pair.mateIsOwner) return false;
    // Both flags are needed: waitForGroup keeps the hold going, and holdActive makes IsHolding
    // look at the link and Update send the request afterwards.
    waitForGroup = 1;
    holdActive = 1;
    Locomotion::Stop(character, StopBlend);
    return true;
}

bool MoveToTask::IsHolding() {
    const GameTime now = TaskNode::Now(this);
    // Three holds are tested in turn: the timed one, the wait for the pair, and the first stretch
    // of a block.
    if (holdActive != 0 && now < holdStartTime + params.holdDuration) return true;
    if (holdActive != 0 && waitForGroup != 0) {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        OwnedPair pair;
        const Character* character = OwnerCharacter();
        if (character != nullptr && FindOwnedPair(registry, character, &pair) && pair.mate != nullptr) {
            const PairLinkObject* link = PairLinkObject::Resolve(pair.mate->linkObjectHandle);
            // Only the wait is dropped. holdActive stays up, so the same tick can go on to send
            // the request that StartGroupWait stopped.
            if (link != nullptr && IsLinkedPairTogether(link)) waitForGroup = 0;
        }
    }
    if (waitForGroup != 0) return true;
    if (blocked == 0) return false;
    return now < blockedSince + SecondsToClockTicks(BlockedHoldTime);
}

int32_t MoveToTask::EffectiveMoveMode() const {
    // With neither limit above zero the requested mode applies as it is. Otherwise mode 0 is used
    // near the destination and near the start, with margins that keep the mode from flickering at
    // the borders.
    if (params.limitA <= 0.0f && params.limitB <= 0.0f) return params.settings.moveMode;
    const Character* character = OwnerCharacter();
    if (character == nullptr) return params.settings.moveMode;
    const int32_t current = Locomotion::GetCurrentMoveMode(character);
    const float d = DistanceToDestination(character);
    if (d - params.limitA < 0.0f) return 0;
    // What is left of the starting stretch. With limitB at 5, a character in mode 0 keeps it until
    // it is more than 5 from the start, while one in another mode falls back to 0 only when it is
    // less than 4.5 away.
    const float r = params.limitB - Length3(character->transform.position - startPosition);
    if (r >= 0.0f && (current == 0 || r > kMarginM1)) return 0;
    // The margin at the far end: with limitA at 3, mode 0 begins below 3 but is left only above 4.
    // Characters already in mode 1 or 2 need no margin.
    if (current != 1 && current != 2 && !(d - params.limitA > kMarginM2)) return 0;
    if (current == 0) return params.settings.moveMode;
    // A moving character is not raised above its current mode here: current 1 with 2 requested
    // gives 1, and current 3 with 2 requested gives 2.
    return current < params.settings.moveMode ? current : params.settings.moveMode;
}

void MoveToTask::Stop(MoveToTask* task, int32_t mode) {
    // A task that has ended keeps the result it ended with.
    if (TaskNode::HasEnded(task)) return;
    if (mode == 0) {
        TaskNode::Complete(task);
    } else {
        TaskNode::Finish(task, kMoveToEndedShort);
    }
}

float MoveToTask::DistanceToDestination(const Character* character) const {
    const EngineObject* object = GetDestinationObject();
    const Vec4 d = object != nullptr ? object->position : LocationRef::GetPosition(params.destination);
    const Vec4 delta = d - character->transform.position;
    // With a tolerance of 2, a destination 3 above or below counts as far however close it is
    // horizontally, so limitA does not slow a character on another floor.
    if (params.verticalTolerance > 0.0f && std::fabs(delta.y) > params.verticalTolerance) return FarDistance;
    // While the request stands, the way still to walk plus what lies between its end and the
    // destination.
    const float remaining = changed == 0 ? Locomotion::GetRemainingPathLength(character) : 0.0f;
    Locomotion::Path path;
    if (remaining > 0.0f && Locomotion::GetCurrentPath(character, &path) && path.count > 1 &&
        path.count <= path.QueryCount()) {
        // Path points are relative to the character and in its frame, so the last one is rotated
        // and moved into the world. With 12 left to walk and a path that ends 1 short of the
        // destination, the answer is 13.
        const Vec4 last = Transform::Rotate(&character->transform, path.PointAt(path.count - 1)) +
                          character->transform.position;
        return Length3(d - last) + remaining;
    }
    return Length3(delta);
}

float MoveToTask::QueryMovementValue(uint8_t* outFlag) const {
    const Character* character = OwnerCharacter();
    // The early returns do not write outFlag, so the caller must give it a value beforehand.
    if (character == nullptr) return FarDistance;
    const CharacterComponent0* motion =
        CharacterComponentTable::GetMotionComponent(character->GetComponentTable());
    // While the request is still being prepared the motion has no distance worth reading.
    if (motion == nullptr || Locomotion::GetMoveState(character) == Locomotion::kPreparing)
        return FarDistance;
    if (outFlag != nullptr) *outFlag = Character::IsSequenceAtEnd(character) ? 1 : 0;
    return CharacterComponent0::DistanceOrFar(motion);
}

// ---- setters ----

void MoveToTask::SetMoveMode(int32_t mode) {
    // An equal value must not raise `changed`, or the same request would be sent again. The key,
    // integer and hash setters below keep to this as well.
    if (mode == params.settings.moveMode) return;
    params.settings.moveMode = mode;
    changed = 1;
}

void MoveToTask::SetMoveSet(uint64_t key) {
    if (key == params.settings.engineKey) return;
    params.settings.engineKey = key;
    changed = 1;
}

void MoveToTask::SetIntSettingA(int32_t value) {
    if (value == params.settings.intSettingA) return;
    params.settings.intSettingA = value;
    changed = 1;
}

void MoveToTask::SetIntSettingB(int32_t value) {
    if (value == params.settings.intSettingB) return;
    params.settings.intSettingB = value;
    changed = 1;
}

void MoveToTask::SetGroupStateHash(uint64_t hash) {
    // Setting 0 makes the next request look the hash up from the character's group again.
    if (hash == params.settings.groupStateHash) return;
    params.settings.groupStateHash = hash;
    changed = 1;
}

uint64_t* MoveToTask::GetGroupStateHash(uint64_t* out) const {
    *out = params.settings.groupStateHash;
    return out;
}

void MoveToTask::SetFacingPoint(const Vec4& point) {
    // The tolerance is compared with a squared distance, so a point within 0.01 of the stored one
    // is ignored.
    if (params.hasFacingPoint != 0 && DistanceSquared3(point, params.facingPoint) <= kFacingTolerance) return;
    params.facingPoint = point;
    params.hasFacingPoint = 1;
    changed = 1;
}

bool MoveToTask::GetFacingPoint(Vec4* out) const {
    if (params.hasFacingPoint == 0) return false;
    *out = params.facingPoint;
    return true;
}

void MoveToTask::SetDestination(const LocationRef& location, int32_t mode, const Quat& rotation) {
    // Mode 3 means the caller leaves the mode as it is.
    if (mode != 3) SetMoveMode(mode);
    const Character* character = OwnerCharacter();
    // Without a character the radius is 0, no distance is below it, and the location is always
    // taken as new.
    const float r = character != nullptr ? *Locomotion::GetRadius(character) : 0.0f;
    // A new location closer to the old one than the character's radius is ignored, along with its
    // rotation. This holds only if the present target is a plain location too, since an object or
    // route would still have to be replaced.
    if (LocationRef::IsValid(params.destination) && params.destinationObject == ObjectId::kNone &&
        ResolveRoute() == nullptr &&
        DistanceSquared3(LocationRef::GetPosition(location), LocationRef::GetPosition(params.destination)) <
            r * r)
        return;
    effectiveMoveMode = EffectiveMoveMode();
    params.destination = location;
    params.destinationRotation = rotation;
    // IssueMoveRequest prefers an object or a route to a location, so both must be cleared for the
    // new destination to count.
    params.destinationObject = ObjectId::kNone;
    params.route = RouteRef::Make(nullptr);
    changed = 1;
}

void MoveToTask::SetDestinationFromObject(EngineObject* object, int32_t mode) {
    if (mode != 3) SetMoveMode(mode);
    Character* character = OwnerCharacter();
    if (object == nullptr || character == nullptr) return;
    // The mode above is taken even when the object or the character turns out to be missing; only
    // the destination stays as it was.
    const Vec4 anchor = object->position + object->anchorOffset;
    const LocationRef location = Character::ResolveLocation(character, anchor);
    const float r = *Locomotion::GetRadius(character);
    const uint32_t id = ObjectId::Make(object);
    // The same object needs a new request only once it has moved beyond the radius: with a radius
    // of 0.5, a shift of 0.4 compares 0.16 with 0.25 and is ignored.
    if (LocationRef::IsValid(params.destination) && params.destinationObject == id &&
        ResolveRoute() == nullptr &&
        DistanceSquared3(LocationRef::GetPosition(location), LocationRef::GetPosition(params.destination)) <=
            r * r)
        return;
    effectiveMoveMode = EffectiveMoveMode();
    params.destination = location;
    params.destinationRotation = Quat{};
    params.destinationObject = id;
    params.route = RouteRef::Make(nullptr);
    changed = 1;
}

void MoveToTask::SetRoute(const RouteRef& route, float start, float end, uint8_t reversed, int32_t mode) {
    if (mode != 3) SetMoveMode(mode);
    // Naming the current route again keeps the running request and ignores the start, end and
    // direction passed in, so the start that UpdateRouteProgress has moved along is not set back.
    if (params.destinationObject == ObjectId::kNone && ResolveRoute() != nullptr &&
        route.key == params.route.key && route.id == params.route.id)
        return;
    effectiveMoveMode = EffectiveMoveMode();
    params.destination = LocationRef::Empty();
    params.destinationRotation = Quat{};
    params.destinationObject = ObjectId::kNone;
    params.routeReversed = reversed;
    params.routeStart = start;
    params.routeEnd = end;
    params.route = route;
    changed = 1;
}

void MoveToTask::SetDirection(const Vec4& direction) {
    if (params.settings.hasDirection != 0) {
        const Vec4 stored = Normalised(params.settings.direction, kDefaultDirection);
        const Vec4 given = Normalised(direction, kDefaultDirection);
        // Compares directions regardless of length. A cosine above 0.999 means less than about 2.6
        // degrees apart, too little to be worth a new request.
        if (Dot3(stored, given) > kDirectionCosine) return;
    }
    params.settings.direction = direction;
    params.settings.hasDirection = 1;
    changed = 1;
}

void MoveToTask::ClearDirection() {
    if (params.settings.hasDirection == 0) return;
    params.settings.hasDirection = 0;
    changed = 1;
}

namespace {

// Stores x when it differs by more than the tolerance; returns the old value.
float SetWithTolerance(float* stored, float x, float tolerance, uint8_t* changed) {
    // The comparison is with the stored value, not the last one passed in, so small steps add up:
    // from 1.0 with a tolerance of 0.01, 1.006 is dropped and 1.012 is stored.
    const float old = *stored;
    if (std::fabs(x - old) > tolerance) {
        *stored = x;
        *changed = 1;
    }
    return old;
}

}  // namespace

float MoveToTask::SetLimitA(float x) {
    // Negative limits become 0, which EffectiveMoveMode treats as no limit.
    return SetWithTolerance(&params.limitA, x < 0.0f ? 0.0f : x, kLimitTolerance, &changed);
}

float MoveToTask::SetLimitB(float x) {
    return SetWithTolerance(&params.limitB, x < 0.0f ? 0.0f : x, kLimitTolerance, &changed);
}

void MoveToTask::SetMoveModeResetLimits(int32_t mode) {
    if (mode == params.settings.moveMode) return;
    params.settings.moveMode = mode;
    // Turns both limits off, so the new mode applies over the whole way. An equal mode returns
    // earlier and leaves the limits in place.
    params.limitA = -1.0f;
    params.limitB = -1.0f;
    changed = 1;
}

float MoveToTask::SetFloatSetting(float x) {
    return SetWithTolerance(&params.settings.floatSetting, x, kFloatTolerance, &changed);
}

float MoveToTask::SetFloatSettingC(float x) {
    return SetWithTolerance(&params.settings.floatSettingC, x, kFloatToleranceC, &changed);
}

float MoveToTask::SetArrivalRadius(float x) {
    const float old = params.arrivalRadius;
    if (std::fabs(x - old) > kRadiusTolerance) {
        params.arrivalRadius = x;
        changed = params.useArrivalRadius;
    }
    return old;
}

void MoveToTask::SetHoldDuration(const GameTime* duration) {
    params.holdDuration = *duration;
    // The hold counts from this call, not from the start of the task.
    holdStartTime = TaskNode::Now(this);
    // Zero or less ends a running timed hold: holdActive stays up, but its time has already
    // passed, so the next Update sends the delayed request unless a group wait or a block still
    // holds it.
    if (*duration > 0) {
        holdActive = 1;
        changed = 1;
    }
}

LocationRef* MoveToTask::GetDestination(LocationRef* out) const {
    // For an object target this is where the object stands now, not the location stored when it
    // was set.
    if (const EngineObject* object = GetDestinationObject()) {
        *out = LocationRef::At(object->position);
    } else {
        *out = params.destination;
    }
    return out;
}

void MoveToTask::OnMessage(NamedMessage* message) {
    if (message->id != kMoveToSetIntMessage) return;
    const TypedValue& argument = message->Arg(0);
    // An empty argument sets the default instead of leaving the setting unchanged.
    SetIntSettingB(argument.IsEmpty() ? kDefaultMoveToIntSetting
                                      : EventArg::GetInt32(argument, kDefaultMoveToIntSetting));
}
