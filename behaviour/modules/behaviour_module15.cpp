/*
 * Moves a character between interaction points while it takes part in its group as a role holder.
 * CanActivate runs RoleTest plus checks on freshness, place and timing; Activate then reads the
 * subject's player record and starts the single runner state. From there, Update claims the role
 * and repeats RoleTest, while the state's Tick pushes one move task at a time and waits for it to
 * finish. Activate must come before Update, because Update gives up at once without the
 * player-record flag that Activate sets. End undoes the controller flag and drops the role.
 */
#include "behaviour/modules/behaviour_module15.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/knowledge_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "components/ready_component.h"
#include "engine/interaction/interaction.h"
#include "engine/spatial/volume_sources.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_post.h"
#include "options/tier_record1.h"
#include "tasks/controller_slots.h"
#include "tasks/task69b1.h"

namespace {

using Module = BehaviourModule15;

EntityHandle SubjectOf(const KnowledgeEntryBase* record) {
    EntityHandle handle;
    record->GetSubjectHandle(&handle);
    return handle;
}

// The event raised for the character with at most one nearby entity.
void Raise(Character* character, uint64_t event) {
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, EntityOf(character)->GetHandle(), 0, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), event, &context, nullptr, nullptr, 0);
}

bool ReadyForPoint(const Character* character) {
    const CharacterComponent* ready = CharacterComponentTable::GetReadyComponent(
        static_cast<const CharacterComponentTable*>(ComponentTableOf(character)));
    // A character without this component counts as ready, so only an existing component can hold
    // the point search back.
    return ready == nullptr || CharacterComponent::IsReady(ready);
}

class PositionStateObject : public ModuleSteps::ModuleState<Module> {
public:
    static constexpr uint8_t kAnnounced = 0x01;
    static constexpr uint8_t kFirstKindUsedUp = 0x02;

    void Enter(const void* /*argument*/) override {
        stateFlags = 0;
        pointKindInUse = Module::kNoKind;
        // Exit resets this mode, so the two calls belong together; without the reset the mode
        // would outlast the state.
        SetNavAgentModeOf(Owner(), 1);
    }
    // The result is stored because IsIdle hands it out later. Despite the name, a true IsIdle here
    // means the state wants to go on.
    bool Tick() override { return goOn = PositionTick(); }
    bool IsIdle() const override { return goOn; }
    void Exit() override {
        ResetNavAgentModeOf(Owner());
        ModuleSteps::CancelTask(Owner());
    }

    // Stays kNoKind until GoToKindPoint has pushed a task, so it also tells whether this state has
    // a move of its own to wait for.
    int32_t pointKindInUse = Module::kNoKind;
    uint8_t stateFlags = 0;

private:
    // One step of the search. For example, a kind-62 move finishes and the kind in use is cleared;
    // the next tick finds the kind-62 list used up, sets the flag and pushes a move to a kind-61
    // point in the same tick; when that move finishes, the state stamps success and stops. If
    // neither kind yields a valid point, it stamps failure and stops instead.
    bool PositionTick() {
        Character* c = Owner();
        // Once the used-up flag is set, the short circuit skips kind 62 until Enter clears the
        // flag, so a kind-62 point that becomes free later in the same run is not taken.
        if (pointKindInUse == Module::kNoKind &&
            ((stateFlags & kFirstKindUsedUp) != 0 || !GoToKindPoint(c, Module::kFirstKind))) {
            stateFlags |= kFirstKindUsedUp;
            if (!GoToKindPoint(c, Module::kLastKind)) {
                PositionFailedStampOf(c) = NowOf(EntityOf(c));
                return false;
            }
        }
        Announce(c);
        const TaskNode* task = ModuleSteps::CurrentTask(c);
        // A current task without status bit 2 is still under way, so nothing further is decided
        // this tick.
        if (task != nullptr && (TaskNode::GetStatus(task) & 2) == 0) return true;
        if (pointKindInUse == Module::kFirstKind) {
            // Clearing the kind makes the next tick search for a fresh kind-62 point. Kind 61
            // below has no such loop: one finished move ends the state.
            pointKindInUse = Module::kNoKind;
            return true;
        }
        if (pointKindInUse == Module::kLastKind) {
            PositionDoneStampOf(c) = NowOf(EntityOf(c));
            return false;
        }
        // Reached when the search had no answer yet: no kind is in use, and the state stays alive
        // to ask again.
        return true;
    }

    // Speaks at most once per entry of the state, and not before a move has been started.
    void Announce(Character* c) {
        if ((stateFlags & kAnnounced) != 0 || pointKindInUse == Module::kNoKind) return;
        ActorCoordinator* coordinator = CoordinatorOf(c);
        if (coordinator == nullptr) return;
        GameTime since = 0;
        // An age of exactly 1500 s is still too recent. The announced flag stays clear on this
        // path, so the check is repeated on later ticks and the event can still go out during the
        // same run.
        if (*EventPost::ElapsedSinceLatest(&coordinator->post, &since) <= Module::kAnnounceSpan) return;
        Raise(c, Module::kAnnounceEvent);
        stateFlags |= kAnnounced;
    }

    // False only for a kind whose list yields an invalid record; no answer yet is a success
    // without a task, and the next tick asks again.
    bool GoToKindPoint(Character* c, int32_t kind) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        if (!FindFreeInteractionPointOf(c, kind, &point, false, nullptr, false)) return true;
        if (!InteractionRecord::IsValid(&point)) return false;
        SetInteractionRecordOf(c, point, false);
        Task69B1Params params;
        Task69B1Params::Init(&params);
        EngineObject* object = InteractionRecord::GetObject(&point);
        params.move.destinationObject = object != nullptr ? ObjectId::Make(object) : ObjectId::kNone;
        Transform destination;
        InteractionRecord::GetTransform(&point, &destination);
        params.move.destination = LocationRef::At(destination.position);
        params.move.controllerRequest = ControllerRequest{};
        params.move.controllerRequest.type = Module::kMoveController;
        const CharacterDefinition* definition = DefinitionOf(c);
        params.move.useArrivalRadius = definition->positionPointUseFlag != 0 ? 1 : 0;
        // The tighter 0.5 needs both a point of non-zero kind and a character in point stance;
        // either one missing gives 1.0.
        params.move.limitA = InteractionRecord::GetKind(&point) != 0 && IsCharacterInPointStance(c)
                                 ? Module::kPointStanceArrival
                                 : Module::kDefaultArrival;
        params.move.limitB = Module::kDefaultSecond;
        params.action.flags |= 0x01 | 0x04;
        // Bit 0x08 is written both ways, so it ends up as the exact opposite of the feature test
        // whatever Init left there. Starting from 0, the flags become 0x05 with the feature and
        // 0x0D without it.
        if (CanCharacterUseFeature(c)) {
            params.action.flags &= static_cast<uint8_t>(~0x08);
        } else {
            params.action.flags |= 0x08;
        }
        const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c);
        if (definition->positionsTowardTarget != 0 && record != nullptr) {
            Transform wanted = destination;
            // Copying the point's transform first keeps its orientation; only the position is
            // swapped for the record's point A. The computed position then replaces the point's
            // own as destination, while destinationObject still names the point's object.
            wanted.position = KnowledgeReads::GetPointA(record);
            Transform out;
            ComputeMoveDestinationOf(c, &out, wanted, 1);
            params.move.destination = LocationRef::At(out.position);
        }
        ModuleSteps::PushTask(c, Module::kMoveTask, params);
        // Set only after the push, so the early returns above leave the kind at kNoKind and
        // PositionTick does not mistake them for a started move.
        pointKindInUse = kind;
        return true;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule15::kPositionState =
    MakeStateDescriptor<PositionStateObject>("BehaviourModule15::PositionState");

size_t BehaviourModule15::GetLargestStateSize() const {
    return kPositionState.size;
}

GameTime BehaviourModule15::GetActivationDelay() {
    return SecondsToTime(static_cast<double>(GetTierRecord1()->positionActivationDelay) *
                         GetSharedSettingsFloat());
}

// Shared gate of CanActivate and Update, so a condition that forbids starting also stops a run
// already under way.
bool BehaviourModule15::RoleTest(const Character* character) {
    KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr) return false;
    const uint32_t veto = VetoFlagsOf(character);
    // One common bit is enough to refuse: a veto byte of 0x06 against flags of 0x04 refuses, 0x02
    // against 0x04 does not. A record that is not alerted skips this comparison.
    if (record->IsAlerted() && (KnowledgeReads::GetVetoByte(record) & veto) != 0) return false;
    if (!PassesPrimaryTargetGateOf(character)) return false;
    const CharacterDefinition* definition = DefinitionOf(character);
    // Such a definition needs neither the minimum value nor a coordinator role, so true can be
    // returned here for a character with no coordinator.
    if (definition->positionsTowardTarget != 0) return true;
    const auto* full = dynamic_cast<const KnowledgeEntry*>(record);
    // The minimum applies only with some veto flag set and a full record that has a value; a plain
    // record is let through to the role check.
    if (veto != 0 && full != nullptr && full->HasValue() &&
        record->GetValueA(0.0f) < definition->positionMinValue)
        return false;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr) return false;
    const WorldEntity* entity = EntityOf(character);
    // Before activation the role is normally not held yet, so it is the wanted test that lets a
    // newcomer in; a holder passes on the first test.
    return ActorCoordinator::HasRole(coordinator, entity, kPositionRoleKey) ||
           ActorCoordinator::IsRoleWanted(coordinator, entity, kPositionRoleKey);
}

bool BehaviourModule15::CanActivate(Character* character, uint64_t* /*outValue*/) {
    if (!RoleTest(character)) return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr || !KnowledgeReads::IsEngaged(record)) return false;
    // Staleness counts only against an idle character; a busy one may still start on an older
    // record.
    if (IsCharacterIdle(character) && KnowledgeReads::IsStaleFor(record, kFreshSpan)) return false;
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    const EntityHandle subject = SubjectOf(record);
    if (coordinator != nullptr && ActorCoordinator::TestSubject(coordinator, subject)) return false;
    if (IsCharacterLinkReady(character)) return false;
    // Kind 0 means the character has no interaction point to start from. It then needs a veto
    // flag, a point stamp at least 600 s old and a ready component; with a point, all three are
    // skipped.
    if (InteractionRecord::GetKind(InteractionRecordOf(character)) == 0) {
        if (VetoFlagsOf(character) == 0 ||
            NowOf(EntityOf(character)) - PointStampOf(character) < kFreshSpan || !ReadyForPoint(character))
            return false;
    }
    const ActorKnowledge* knowledge = KnowledgeOf(character);
    if (knowledge != nullptr && AreaList::AnyContains(knowledge->GetAreaList(), EntityOf(character)))
        return false;
    // Still needed after RoleTest, which can succeed without a coordinator, and the subject test
    // above merely skips a null one.
    if (coordinator == nullptr) return false;
    GameTime elapsed = 0;
    // The comparison is strict: an elapsed time equal to the delay does not activate yet.
    return GetActivationDelay() < *ActorCoordinator::ElapsedSinceMemberStamp(coordinator, &elapsed, subject);
}

// When the inner test of the chosen branch fails, the mode code is left as it was, so the code
// does not flip back merely because a condition lapsed.
void BehaviourModule15::UpdateModeCode(Character* character) {
    if (PassesCharacterActionRules(character)) {
        if (IsCharacterFlaggedOrStampElapsed(character)) SetModeCodeOf(character, 3, -1);
    } else if (IsCharacterNearDistinguishedOrStale(character)) {
        SetModeCodeOf(character, 2, -1);
    }
}

bool BehaviourModule15::Update(Character* character) {
    ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator == nullptr || (moduleFlags & kPlayerRecordValid) == 0) return false;
    // Claimed on each update, ahead of RoleTest, because that test accepts a character that
    // already holds the role. Testing first would make the run depend on the role still being
    // wanted.
    ActorCoordinator::TakeRole(coordinator, EntityOf(character), kPositionRoleKey, 0);
    if (!RoleTest(character)) return false;
    UpdateModeCode(character);
    if ((moduleFlags & kStopRequested) != 0) return false;
    return IsIdle(this);
}

void BehaviourModule15::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    PlayerRecord80* player =
        record != nullptr ? PlayerRecord80::ForEntity(record->GetSubjectEntity()) : nullptr;
    // playerRecordValue is meaningful only while kPlayerRecordValid is set. The bit is cleared on
    // failure too, so a success from an earlier activation cannot carry over.
    const bool valid = player != nullptr && PlayerRecord80::Read(player, &playerRecordValue);
    moduleFlags =
        static_cast<uint8_t>(valid ? moduleFlags | kPlayerRecordValid : moduleFlags & ~kPlayerRecordValid);
    ResetControllerSlotOf(character, 6);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    if (BehaviourStateRecord* state = BehaviourStateOf(character)) state->flags |= kRecordRan;
    EquipFirstItemOfKind4Of(character, 0);
    SetArmedStateOf(character, 1, false);
    // Drops a request left from before, which would otherwise make the first Update return false.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    StateRunner::SwitchTo(&runner, &kPositionState);
}

void BehaviourModule15::End(Character* character) {
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    SetModeCodeOf(character, 2, -1);
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    // The record is fetched afresh, so the reaction test applies to whatever is primary now, which
    // may differ from the record seen at activation.
    if (KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character))
        if (KnowledgeReads::ReactionTest(record)) Raise(character, kReactingEndEvent);
    if (ActorCoordinator* coordinator = CoordinatorOf(character))
        ActorCoordinator::DropRole(coordinator, EntityOf(character), kPositionRoleKey);
}

uint64_t BehaviourModule15::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Only notes the request; the next Update still claims the role and refreshes the mode code
    // before returning false because of it.
    moduleFlags |= kStopRequested;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 15 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule15>(15);
