#include "behaviour/modules/behaviour_module20.h"

#include <algorithm>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/ready_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/core/name_hash.h"
#include "engine/events/event_instance.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "events/delayed_event.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "navigation/timed_status.h"
#include "options/team_index.h"
#include "tasks/controller_slots.h"

// ---- the shared table ----

SharedHandleTable* SharedHandleTable::Get() {
    static SharedHandleTable table{};
    return &table;
}

bool SharedHandleTable::Contains(const SharedHandleTable* table, const EntityHandle& handle) {
    for (int32_t i = 0; i < table->count; ++i)
        if (table->entries[i] == handle) return true;
    return false;
}

bool SharedHandleTable::Add(SharedHandleTable* table, const EntityHandle& handle) {
    // A full table takes no more: there is no room to write beyond its 32 entries.
    if (Contains(table, handle) || table->count >= kCapacity) return false;
    table->entries[table->count++] = handle;
    return true;
}

void SharedHandleTable::Remove(SharedHandleTable* table, const EntityHandle& handle) {
    for (int32_t i = 0; i < table->count; ++i) {
        if (!(table->entries[i] == handle)) continue;
        --table->count;
        table->entries[i] = table->entries[table->count];
        table->entries[table->count] = EntityHandle{};
        return;
    }
}

void SharedHandleTable::Reset(SharedHandleTable* table) {
    for (EntityHandle& entry : table->entries) entry = EntityHandle{};
    table->count = 0;
}

// ---- the states: their work comes with the investigation itself; until then each goes on ----

namespace {

class InvestigationState : public RunnerState {
public:
    bool Tick() override { return true; }
    bool IsIdle() const override { return true; }
};
class StartState : public InvestigationState {};
class HoldState : public InvestigationState {};
// The world hears when a character starts and stops its alert move.
class AlertMoveState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override { Announce(BehaviourModule20::kAlertMoveStartEvent); }
    void Exit() override { Announce(BehaviourModule20::kAlertMoveEndEvent); }

private:
    void Announce(uint64_t event) const {
        const Character* character = static_cast<const BehaviourModule20*>(owner)->owner;
        EventQueue::PostNamed(GetGlobalMessageQueue(), event,
                              TypedValue::MakeKey(character->scriptId, ValueTag::EntityId));
    }
};
class AnnounceState : public InvestigationState {};
class AwaitLeadState : public InvestigationState {};
class SearchState : public InvestigationState {};
class StandState : public InvestigationState {};
class InvestigateState : public InvestigationState {};
class Task612EState : public InvestigationState {};
class WaitState : public InvestigationState {};

constexpr StateDescriptor kStates[BehaviourModule20::kStateCount] = {
    MakeStateDescriptor<StartState>("BehaviourModule20::StartState"),
    MakeStateDescriptor<HoldState>("BehaviourModule20::HoldState"),
    MakeStateDescriptor<AlertMoveState>("BehaviourModule20::AlertMoveState"),
    MakeStateDescriptor<AnnounceState>("BehaviourModule20::AnnounceState"),
    MakeStateDescriptor<AwaitLeadState>("BehaviourModule20::AwaitLeadState"),
    MakeStateDescriptor<SearchState>("BehaviourModule20::SearchState"),
    MakeStateDescriptor<StandState>("BehaviourModule20::StandState"),
    MakeStateDescriptor<InvestigateState>("BehaviourModule20::InvestigateState"),
    MakeStateDescriptor<Task612EState>("BehaviourModule20::Task612EState"),
    MakeStateDescriptor<WaitState>("BehaviourModule20::WaitState"),
};

}  // namespace

const StateDescriptor* BehaviourModule20::GetStateDescriptor(int32_t state) {
    return state >= 0 && state < kStateCount ? &kStates[state] : nullptr;
}

void BehaviourModule20::SwitchToState(BehaviourModule20* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

size_t BehaviourModule20::GetLargestStateSize() const {
    size_t largest = 0;
    for (const StateDescriptor& state : kStates) largest = std::max(largest, state.size);
    return largest;
}

// ---- the module ----

namespace {

// Answers `use` of the character's pair-kind group, under the registry's shared lock; false
// when the character is in none.
template <typename Use>
bool WithPairGroup(const Character* character, Use&& use) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, 1, &group)) return false;
    return use(group);
}

// The record with `key`, found under the knowledge's lock; null without knowledge or record.
KnowledgeEntryBase* FindRecord(ActorKnowledge* knowledge, uint64_t key) {
    if (knowledge == nullptr) return nullptr;
    RwSharedHold hold(&knowledge->Lock);
    return knowledge->FindByKey(key);
}

// The character restores its own mode code when it leads no group of its own kind: it has
// none, or founded the one it is in.
bool OwnsItsModeCode(const Character* character) {
    return !WithPairGroup(character, [character](const CharacterGroup* group) {
        return group->id != 0 && group->id != character->scriptId;
    });
}

}  // namespace

BehaviourModule20::BehaviourModule20() : BehaviourModule(kName) {
    // Other members tell the module by this id whatever its name text.
    nameId = kNameId;
    eventValues.vector = {eventValueStorage, kEventValueCapacity, 0};
}

BehaviourModule20::~BehaviourModule20() {
    // Gives back only storage the values grew into; the inline storage is the module's.
    SortedKeyVector::Free(&eventValues.vector);
}

void BehaviourModule20::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    BehaviourModule::Relocate(delta, oldBegin, oldEnd);
    RwExclusiveHold hold(&eventValues.lock);
    auto* at = reinterpret_cast<char*>(eventValues.vector.items);
    if (at >= static_cast<const char*>(oldBegin) && at < static_cast<const char*>(oldEnd))
        eventValues.vector.items = reinterpret_cast<KeyedValue*>(at + delta);
}

bool BehaviourModule20::HoldsRole(const Character* character, uint64_t role) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    return coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, role);
}

Character* BehaviourModule20::FindRoleHolder(const BehaviourModule20* module, uint64_t role) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(module->owner);
    if (coordinator == nullptr) return nullptr;
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
         ++it) {
        Character* member = Character::CastAny(it->Resolve());
        if (member == nullptr || !ActorCoordinator::SameSecondarySubject(coordinator, module->owner, member))
            continue;
        if (ActorCoordinator::HasRole(coordinator, member, role)) return member;
    }
    return nullptr;
}

bool BehaviourModule20::CanTakeRole(const BehaviourModule20* module, uint64_t role) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(module->owner);
    return coordinator != nullptr && ActorCoordinator::IsEligible(coordinator, module->owner, role);
}

Character* BehaviourModule20::FindMemberForRole(const BehaviourModule20* module, uint64_t role,
                                                int32_t flag) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(module->owner);
    if (coordinator == nullptr) return nullptr;
    EntityHandle picked;
    ActorCoordinator::PickMemberForRole(coordinator, &picked, module->owner, role, flag);
    return Character::CastAny(picked.Resolve());
}

Character* BehaviourModule20::FindRoleSuccessor(const BehaviourModule20* module) {
    Character* character = module->owner;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr || Character::GetSecondaryKnowledgeRecord(character) == nullptr)
        return nullptr;
    Character* candidate = FindMemberForRole(module, kRoleA, 1);
    if (candidate != character) return candidate;
    // The character is the candidate itself: the next in line is the member with the lowest
    // role number among the others that want the role (numbers of -1 come first).
    Character* next = nullptr;
    int32_t nextNumber = 0;
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
         ++it) {
        Character* member = Character::CastAny(it->Resolve());
        if (member == nullptr || member == character ||
            !ActorCoordinator::IsRoleWanted(coordinator, member, kRoleA))
            continue;
        const int32_t number = ActorCoordinator::GetRoleNumber(coordinator, member, kRoleA);
        if (next == nullptr || number < nextNumber) {
            next = member;
            nextNumber = number;
        }
    }
    return next;
}

const char* BehaviourModule20::GetStateName() const {
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    if (IsOutsideLeadRole(this, owner)) {
        if (state == GetStateDescriptor(kInvestigateState)) return "investigating behind the lead";
        if (state == GetStateDescriptor(kTask612EState)) return "holding behind the lead";
    }
    return BehaviourModule::GetStateName();
}

bool BehaviourModule20::IsOutsideLeadRole(const BehaviourModule20* module, const Character* character) {
    if (Character::GetCoordinator(character) == nullptr) return false;
    if (HoldsRole(character, kRoleA)) return false;
    const Character* contact = Character::CastAny(module->contact.Resolve());
    return contact == nullptr || !HoldsRole(contact, kRoleA);
}

int32_t BehaviourModule20::GetLeadStage(const BehaviourModule20* module) {
    const Character* character = module->owner;
    if (HoldsRole(character, kRoleA)) {
        const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
        if (record == nullptr) return 0;
        // The engaged test of a record is its second state test.
        return record->StateTestB() ? 2 : module->leadStage;
    }
    Character* holder = FindRoleHolder(module, kRoleA);
    if (holder == nullptr) return 0;
    TypedValue answer;
    SendNamedMessage(&answer, holder->GetHandle(), kLeadStageMessage, holder->GetHandle());
    // A member sees at most stage 1 of the leader's.
    return std::min(answer.GetInt(), 1);
}

namespace {

// Visits the other live members of the character's pair-kind group, under the registry's
// shared lock, until the visit answers true; nothing when the character has no group or
// founded it.
template <typename Visit>
bool AnyOtherGroupMember(const Character* character, Visit&& visit) {
    return WithPairGroup(character, [&](const CharacterGroup* group) {
        if (group->id == character->scriptId) return false;
        return CharacterGroup::AnyMember(group, [&](const CharacterGroupMember& record) {
            const Character* member = Character::CastAny(record.handle.Resolve());
            return member != nullptr && member != character && visit(member);
        });
    });
}

// The member investigates too, with no valid primary record, and its runner is past the
// start and hold states.
bool InvestigatesBeyondHold(const Character* member) {
    if (Character::GetPrimaryKnowledgeRecord(member) != nullptr) return false;
    const BehaviourModule* module = Character::GetActiveModuleConst(member);
    if (module == nullptr || module->nameId != BehaviourModule20::kNameId) return false;
    const StateDescriptor* state = module->runner.GetCurrentDescriptor();
    return state != BehaviourModule20::GetStateDescriptor(BehaviourModule20::kStartState) &&
           state != BehaviourModule20::GetStateDescriptor(BehaviourModule20::kHoldState);
}

GameTime StampOf(const KnowledgeEntryBase* record, GameTime* (KnowledgeEntryBase::*read)(GameTime*) const) {
    GameTime stamp = kNeverTime;
    (record->*read)(&stamp);
    return stamp;
}

}  // namespace

bool BehaviourModule20::MayContinue(const BehaviourModule20* module, const Character* character) {
    if (Character::GetPrimaryKnowledgeRecord(character) != nullptr) return false;
    if (Character::GetCoordinator(character) == nullptr) return false;
    if ((module->flagsA & kAnnouncePending) != 0 || (module->flagsB & kRestartRequested) != 0) return true;
    const Character* contact = Character::CastAny(module->contact.Resolve());
    if (contact != nullptr && HoldsRole(contact, kRoleA)) return true;
    if (Character::GetSecondaryKnowledgeRecord(character) == nullptr) return false;
    if (HoldsRole(character, kRoleA) || HoldsRole(character, kRoleB)) return true;
    return !AnyOtherGroupMember(character, InvestigatesBeyondHold);
}

namespace {

// The role a second member holds in a pair group.
constexpr int32_t kSecondMemberRole = 2;
// The mode in which a character stays out of presentation and target evaluation.
constexpr int32_t kExcludedMode = 3;

// A variant-C second member whose bound character is live, in the excluded mode or not held
// by a marking controller, and may act.
bool IsEngagedSecondMember(const CharacterGroupMember& record) {
    if (record.role != kSecondMemberRole) return false;
    const CharacterVariantC* member = CharacterVariantC::CastAny(record.handle.Resolve());
    const Character* bound = member != nullptr ? Character::GetBoundCharacter(member) : nullptr;
    if (bound == nullptr) return false;
    return (bound->GetMode() == kExcludedMode || !WorldEntity::IsMarked(bound)) && !bound->IsActBlocked();
}

}  // namespace

bool BehaviourModule20::IsMemberAlreadyEngaged(const BehaviourModule20* module, const Character* character) {
    if (IsOutsideLeadRole(module, character)) {
        const Character* bound = Character::GetBoundCharacter2(character);
        if (bound == nullptr || !HoldsRole(bound, kRoleA)) return false;
    }
    return WithPairGroup(character, [](const CharacterGroup* group) {
        return CharacterGroup::AnyMember(group, IsEngagedSecondMember);
    });
}

bool BehaviourModule20::IsPartnerUnavailable(const BehaviourModule20* module) {
    if (Character::GetCoordinator(module->owner) == nullptr) return false;
    const WorldEntity* partner = module->watchHandle.Resolve();
    return partner != nullptr && partner->IsInactive();
}

bool BehaviourModule20::IsNearPartnerOrRecord(const BehaviourModule20* /*module*/,
                                              const Character* character) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    if (coordinator == nullptr || record == nullptr) return false;
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const Vec4 at = character->transform.position;
    const float d1 = settings->investigationPartnerDistance;
    if (d1 >= 0.0f) {
        const MemberHandleSet* members = &coordinator->members;
        for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
             ++it) {
            const Character* member = Character::CastAny(it->Resolve());
            if (member == nullptr || member == character) continue;
            if (!member->IsInactive() && !ActorCoordinator::IsEligible(coordinator, member, kRoleB)) continue;
            if (DistanceSquared3(member->transform.position, at) <= d1 * d1) return true;
        }
    }
    const float d2 = settings->investigationRecordDistance;
    if (d2 < 0.0f) return false;
    HandleAndTransform stored;
    HandleAndTransform::Init(&stored);
    record->GetPosition(&stored);
    return DistanceSquared3(stored.transform.position, at) <= d2 * d2;
}

namespace {

// The watchers' class: a record about one of them never escalates.
bool IsOfWatchedClass(const WorldEntity* subject) {
    return CharacterVariantE::CastAny(const_cast<WorldEntity*>(subject)) != nullptr;
}

bool IsBlockedByComponentE(const Character* character) {
    const CharacterComponent* component =
        CharacterComponentTable::GetComponentE(character->GetComponentTable());
    return component != nullptr && CharacterComponent::IsBlockingE(component);
}

// Shortly after a special use of an object, a character that holds a point of the use kind
// does not turn to investigate one of the watchers.
bool UsesWatchedPointAfterRecentUse(Character* character, const KnowledgeEntryBase* record, GameTime now) {
    if (character->componentTable == nullptr) return false;
    const auto* component =
        static_cast<const CharacterComponent13*>(ComponentTable::Get(character->componentTable, 13));
    if (component == nullptr) return false;
    const GameTime used = CharacterComponent13::GetLastUseStamp(component);
    if (used == kNeverTime || now - used >= BehaviourModule20::kShortWindow) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    const WorldEntity* entity = subject.Resolve();
    if (entity == nullptr || !IsOfWatchedClass(entity)) return false;
    const InteractionRecord* point = Character::GetInteractionRecord(character);
    return InteractionRecord::IsValid(point) &&
           InteractionRecord::GetKind(point) == BehaviourModule20::kWatchedUsePointKind;
}

// The bit of a request's role bits that holds back a member of each role.
struct RoleBit {
    uint64_t role;
    uint8_t bit;
};
constexpr RoleBit kRequestRoleBits[] = {
    {0xfbf1ac4d96ebd022, 0x01}, {0x5a2d194b8a8ae591, 0x02}, {0xa9faa808256bdf62, 0x04},
    {0xa9faa908256be115, 0x08}, {0xe2ade553030cf5cb, 0x10}, {0x5683de19e6ea1a10, 0x20},
    {0x5683df19e6ea1bc3, 0x40},
};

}  // namespace

bool BehaviourModule20::IsHeldByRequest(const Character* character) {
    FamilyBEntity* handler = GetEntityRequestHandler(const_cast<Character*>(character), false);
    if (handler == nullptr) return false;
    const EventInstanceHandle* request = FamilyBEntity::InstanceHandleAddress(handler);
    uint64_t role = 0;
    if (!EventInstance::GetMemberRole(request, character->scriptId, &role)) return false;
    const uint8_t bits = EventInstance::GetRoleBits(request);
    for (const RoleBit& entry : kRequestRoleBits)
        if (entry.role == role) return (bits & entry.bit) != 0;
    return false;
}

bool BehaviourModule20::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    uint8_t teamTwo = 0;
    GetTeamConst2(&teamTwo);
    if (!TeamRelations::Test(character->team, teamTwo) || !MayContinue(this, character) ||
        character->IsExcludedFromGroup())
        return false;
    if (IsBlockedByComponentE(character) || character->GetInterrupt() != nullptr || character->IsBusy())
        return false;
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    if (record == nullptr || StampOf(record, &KnowledgeEntryBase::GetDuration) < kMinRecordDuration)
        return false;
    const GameTime now = GetOwnerClock(this)->now;
    if (UsesWatchedPointAfterRecentUse(character, record, now)) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (AnyOtherGroupMember(character, [&](const Character* member) {
            return ActorCoordinator::IsEligible(coordinator, member, kRoleA) &&
                   InvestigatesBeyondHold(member);
        }))
        return false;
    if (CanTakeRole(this, kRoleB) || Character::GetPairedCharacter(character) != nullptr) return true;
    if (IsHeldByRequest(character)) return false;
    const GameTime last = StampOf(record, &KnowledgeEntryBase::GetLastStamp);
    const GameTime started = character->investigationStartStamp;
    if (started != kNeverTime && last != kNeverTime && started < last + kShortWindow) return false;
    if (IsSubjectOfInterest(record) &&
        now - StampOf(record, &KnowledgeEntryBase::GetFirstStamp) < kShortWindow)
        return true;
    return IsNearPartnerOrRecord(this, character);
}

namespace {

// Every member of the character's group is marked touched; for a record of kind 12, or a
// sighting of a watcher, each member's timed status is stamped again (never beyond now) and
// restarts.
void TouchGroupAndRestamp(const Character* character, const KnowledgeEntryBase* record, GameTime now) {
    const bool restamp =
        record != nullptr &&
        (record->Kind == 12 || (record->Kind == 1 && IsOfWatchedClass(record->GetSubjectEntity())));
    WithPairGroup(character, [&](const CharacterGroup* group) {
        return CharacterGroup::AnyMember(group, [&](const CharacterGroupMember& entry) {
            Character* member = Character::CastAny(entry.handle.ResolveAndTouch());
            if (member == nullptr || member->timedStatus == nullptr || !restamp) return false;
            TimedStatus* status = member->timedStatus;
            if (status->floorStamp != kNeverTime) {
                const GameTime later = status->floorStamp + BehaviourModule20::kMemberStampCap;
                TimedStatus::Stamp(status, later < now ? later : now, true);
            }
            status->mode = 1;
            return false;
        });
    });
}

double RepeatWindowSeconds(const Character* character) {
    const float window = Character::GetDefinitionRecord(character)->investigationRepeatWindow;
    return window > 0.0f ? window : BehaviourModule20::kDefaultRepeatWindow;
}

}  // namespace

// Bit 0 of the character's control flags follows bit 0 of the restored record's flag bits.
constexpr uint8_t kControlFlagFromRecord = 0x01;

void BehaviourModule20::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    const GameTime now = GetOwnerClock(this)->now;
    KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    recordKey = record != nullptr ? record->Key : 0;
    HandleAndTransform::Init(&recordLocation);
    if (record != nullptr) record->GetPosition(&recordLocation);
    flagsA = 0;
    flagsB = 0;
    activationStamp = now;
    reportValue = 0.0f;
    pointDistance = -1.0f;
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    if (target != nullptr && target->kind == 4) flagsA |= kTargetOfType4;
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    Character::ResetControllerSlot(character, 6);
    if (const EquipmentObject* equipment =
            CharacterComponentTable::GetEquipmentObject(character->GetComponentTable()))
        componentValue = equipment->GetReadyState();
    savedModeCode = character->modeCode;
    visitCount = 0;
    leadStage = 0;
    contact = EntityHandle{};
    partnerHandle = EntityHandle{};
    if (character->eventTracker != nullptr) {
        const WorldEntity* player = GetPlayerCharacter();
        character->eventTracker->tracked = player != nullptr ? player->GetHandle() : EntityHandle{};
    }
    if (controlMode == 1 || controlMode == 2) {
        savedBlock = character->reference;
        CharacterControlRecord::CopyFrom(&savedControl, &character->control);
        HandleAndTransform::Init(&character->reference);
    }
    Vec4 probe;
    character->GetProbePosition(&probe);
    probeTransform.position = probe;
    probeTransform.rotation = character->transform.rotation;
    const Vec4 ahead = Transform::Rotate(&character->transform, kLookAheadOffset);
    lookAheadPoint = Vec4{probe.x + ahead.x, probe.y + ahead.y, probe.z + ahead.z, probe.w};
    TouchGroupAndRestamp(character, record, now);
    if (record != nullptr && !IsOfWatchedClass(record->GetSubjectEntity()) && record->Kind != 1)
        flagsA |= kEscalation1;

    const GameTime ended = character->investigationStamp;
    if (ended == kNeverTime || TimeToSeconds(now - ended) > RepeatWindowSeconds(character))
        character->investigationRepeatCount = 0;
    if ((flagsA & kEscalation1) != 0) ++character->investigationRepeatCount;
    if (character->investigationRepeatCount >= kRepeatThreshold) {
        flagsA |= kEscalation2 | kEscalation3;
        ShareRecord(this, false);
    }
    flagsB &= static_cast<uint8_t>(~kRestartRequested);
    SwitchToState(this, 0);
}

void BehaviourModule20::ShareRecord(BehaviourModule20* module, bool toAll, std::source_location loc) {
    Character* character = module->owner;
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    const EntityHandle subject = player->GetHandle();
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator != nullptr && ActorCoordinator::AnyMemberPrimaryAbout(coordinator, subject)) return;
    if (const CharacterVariantA* variant = CharacterVariantA::CastAny(character)) {
        const Character* bound = Character::CastAny(variant->boundCharacter.Resolve());
        if (bound == nullptr || bound->IsActBlocked()) return;
    }
    TrackedRecordB shared(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name());
    shared.kind = kSharedRecordKind;
    shared.perception.subjectHandle = subject;
    shared.perception.lastPosition =
        (module->flagsB & kShareFromSecond) != 0 ? module->secondLocation : module->recordLocation;
    shared.perception.lastPosition.handle = subject;
    shared.Stamp(GetOwnerClock(module)->now);
    if (character->knowledge != nullptr) character->knowledge->Perceive(&shared);
    if (toAll && coordinator != nullptr) {
        const MemberHandleSet* members = &coordinator->members;
        for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
             ++it) {
            Character* member = Character::CastAny(it->ResolveAndTouch());
            if (member == nullptr || member == character || member->IsActBlocked() ||
                member->knowledge == nullptr)
                continue;
            member->knowledge->Perceive(&shared);
        }
    }
    module->flagsB |= kShared;
    module->savedModeCode = kSharedModeCode;
}

bool BehaviourModule20::Update(Character* character) {
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if ((flagsA & kStopRequested) != 0 || coordinator == nullptr || !MayContinue(this, character))
        return false;
    if (pointDistance < 0.0f && ActorCoordinator::IsEligible(coordinator, character, kRoleB)) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        if (Character::FindFreeInteractionPoint(character, kRoleBPointKind, &point, false, nullptr, false) &&
            InteractionRecord::IsValid(&point)) {
            Transform at;
            InteractionRecord::GetTransform(&point, &at);
            pointDistance = Character::NavDistanceTo(character, at.position, 0);
        }
    }
    const bool idle = BehaviourModule::IsIdle(this);
    const StateDescriptor* state = runner.GetCurrentDescriptor();
    if (state != GetStateDescriptor(kWaitState) && state != GetStateDescriptor(kSearchState)) {
        KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
        bool wait = record == nullptr && !IsPartnerUnavailable(this);
        if (record != nullptr) {
            HandleAndTransform stored;
            HandleAndTransform::Init(&stored);
            record->GetPosition(&stored);
            wait = Character::IsTrackedTaggedEntityNearPoint(character, stored.transform.position,
                                                             kTaggedEntityRadius);
        }
        if (wait) {
            SwitchToState(this, kWaitState);
            StateRunner::Sync(&runner);
        }
        if (Character* paired = Character::CastAny(Character::GetPairedCharacter(character))) {
            const auto* theirs =
                dynamic_cast<const KnowledgeEntry*>(Character::GetSecondaryKnowledgeRecord(paired));
            const auto* ours = dynamic_cast<const KnowledgeEntry*>(record);
            if (theirs != nullptr && ours != nullptr && theirs->SameAs(ours, false)) {
                partnerHandle = contact;
                contact = paired->GetHandle();
            }
            paired->pairHandle = EntityHandle{};
        }
    }
    if (!idle) return false;
    StateRunner::Sync(&runner);
    if ((flagsB & kRestartRequested) != 0) {
        SwitchToState(this, kStartState);
        flagsB &= static_cast<uint8_t>(~kRestartRequested);
    }
    if (LockedKeyVector* values = character->GetNamedValues()) {
        const uint64_t key = kOutsideLeadKey;
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(values, &result, &key,
                                        TypedValue::MakeBool(IsOutsideLeadRole(this, character)));
    }
    return true;
}

void BehaviourModule20::End(Character* character) {
    KnowledgeEntryBase* ended = FindRecord(character->knowledge, recordKey);
    // A character that may not go on when the record had to be forgotten tells the others.
    if ((flagsB & kForgetAtEnd) != 0 && IsContactUnavailable(this, character->GetHandle())) {
        if (ended != nullptr) TellMembersToHold(character, ended);
        TellContactOfCharacter(character);
        ForgetRecord(ended);
    }
    if (character->timedStatus != nullptr && TimedStatus::IsActive(character->timedStatus))
        ForgetRecord(ended);
    if (character->controllerSlots != nullptr)
        ControllerSlots::SetApplyFlag(character->controllerSlots, false);
    Character::ResetControllerSlot(character, 1);
    if (NavAgentRecord* agent = Character::GetNavigationAgent(character))
        agent->companion = character->GetHandle();
    // The knowledge keeps no areas yet, so its area list is always empty here.
    if (componentValue == 0) {
        if (EquipmentObject* equipment =
                CharacterComponentTable::GetEquipmentObject(character->GetComponentTable()))
            equipment->SetReady(0, 1, 0);
    }
    if (controlMode == 1 || controlMode == 2) {
        CharacterControlRecord::CopyFrom(&character->control, &savedControl);
        character->controlFlags = static_cast<uint8_t>((character->controlFlags & ~kControlFlagFromRecord) |
                                                       (savedControl.flagBits & kControlFlagFromRecord));
        character->reference = savedBlock;
        HandleAndTransform::Init(&savedBlock);
        const CharacterControlRecord defaults;
        CharacterControlRecord::CopyFrom(&savedControl, &defaults);
    }
    if (OwnsItsModeCode(character)) Character::SetModeCode(character, savedModeCode, -1);
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character)) {
        if (HoldsRole(character, kRoleA)) ActorCoordinator::DropRole(coordinator, character, kRoleA);
        if (HoldsRole(character, kRoleB)) ActorCoordinator::DropRole(coordinator, character, kRoleB);
    }
    if ((flagsB & kKeepTracked) == 0) character->trackedHandle.Clear();
    controlMode = 0;
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(character, empty, 0);
    if (character->timedStatus != nullptr) character->timedStatus->mode = 0;
    const GameTime now = GetOwnerClock(this)->now;
    character->investigating = 0;
    character->investigationStamp = now;
    if (Character* bound = Character::GetBoundCharacter(character);
        bound != nullptr && !HoldsRole(bound, kRoleA)) {
        bound->investigating = 0;
        bound->investigationStamp = now;
    }
    SharedHandleTable::Remove(SharedHandleTable::Get(), character->GetHandle());
    if (LockedKeyVector* values = character->GetNamedValues()) {
        const uint64_t key = kOutsideLeadKey;
        LockedKeyVector::Remove(values, &key);
    }
    EventQueue::PostNamed(GetGlobalMessageQueue(), kEndEvent,
                          TypedValue::MakeKey(character->scriptId, ValueTag::EntityId));
}

void BehaviourModule20::TellMembersToHold(Character* character, const KnowledgeEntryBase* record) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    const auto* ended = dynamic_cast<const KnowledgeEntry*>(record);
    if (coordinator == nullptr || ended == nullptr) return;
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
         ++it) {
        const Character* member = Character::CastAny(it->Resolve());
        if (member == nullptr || member == character || member->IsActBlocked()) continue;
        const auto* theirs =
            dynamic_cast<const KnowledgeEntry*>(Character::GetSecondaryKnowledgeRecord(member));
        if (theirs == nullptr || !theirs->SameAs(ended, false)) continue;
        PostNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), kStateHoldMessage,
                         member->GetHandle());
    }
}

void BehaviourModule20::TellContactOfCharacter(Character* character, std::source_location loc) {
    Character* other = Character::CastAny(contact.Resolve());
    if (other == nullptr || other->knowledge == nullptr) return;
    // A stand-in whose bound character knows the contact already tells it nothing.
    if (const CharacterVariantA* variant = CharacterVariantA::CastAny(character)) {
        const Character* bound = Character::CastAny(variant->boundCharacter.Resolve());
        if (bound != nullptr && bound->knowledge != nullptr) {
            RwSharedHold hold(&bound->knowledge->Lock);
            const KnowledgeEntryBase* known =
                ActorKnowledge::FindNewestByHandle(bound->knowledge, other->GetHandle());
            if (known != nullptr && known->IsValid()) return;
        }
    }
    TrackedRecordB told(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name());
    told.kind = 3;
    told.perception.subjectHandle = character->GetHandle();
    told.perception.lastPosition.handle = character->GetHandle();
    character->GetProbePosition(&told.perception.lastPosition.transform.position);
    told.Stamp(GetOwnerClock(this)->now);
    other->knowledge->Perceive(&told);
}

bool BehaviourModule20::IsSubjectOfInterest(const KnowledgeEntryBase* record) {
    if (record == nullptr || IsOfWatchedClass(record->GetSubjectEntity())) return false;
    return record->Kind != 1;
}

void BehaviourModule20::ForgetRecord(KnowledgeEntryBase* record) {
    if (record == nullptr) return;
    const uint64_t key = record->Key;
    if (owner->knowledge != nullptr) owner->knowledge->Mark(record, 0);
    const ActorCoordinator* coordinator = Character::GetCoordinator(owner);
    if (coordinator == nullptr) return;
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members);
         ++it) {
        Character* member = Character::CastAny(it->Resolve());
        if (member == nullptr || member == owner || member->knowledge == nullptr) continue;
        if (KnowledgeEntryBase* same = FindRecord(member->knowledge, key)) member->knowledge->Mark(same, 0);
    }
}

namespace {

// The record has been held at least as long as it is old (since its last stamp).
bool HeldAsLongAsItsAge(const KnowledgeEntryBase* record, GameTime now) {
    const GameTime last = StampOf(record, &KnowledgeEntryBase::GetLastStamp);
    const GameTime held = StampOf(record, &KnowledgeEntryBase::GetDuration);
    return last != kNeverTime && held != kNeverTime && held >= now - last;
}

}  // namespace

void BehaviourModule20::ForgetRecords(int32_t* outCount) {
    *outCount = 1;
    ActorKnowledge* knowledge = owner->knowledge;
    if (knowledge == nullptr) return;
    KnowledgeEntryBase* investigated = FindRecord(knowledge, recordKey);
    ForgetRecord(investigated);
    const GameTime now = GetOwnerClock(this)->now;
    // Chosen under the lock, forgotten after it: forgetting takes the group members' knowledge
    // locks, and two characters holding their own while waiting for the other's could deadlock.
    std::vector<KnowledgeEntryBase*> settled;
    {
        RwSharedHold hold(&knowledge->Lock);
        knowledge->VisitActiveEntries([&](KnowledgeEntryBase* entry) {
            if (entry == investigated || !entry->IsValid() || entry->Kind != 12) return true;
            if (entry->IsResolved(0) && entry->BlockTestB() && HeldAsLongAsItsAge(entry, now))
                settled.push_back(entry);
            return true;
        });
    }
    for (KnowledgeEntryBase* entry : settled) ForgetRecord(entry);
    *outCount += static_cast<int32_t>(settled.size());
}

void BehaviourModule20::HandOverRecord(Character* character, uint64_t oldKey, uint64_t newKey) {
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return;
    KnowledgeEntryBase* oldRecord = nullptr;
    KnowledgeEntryBase* newRecord = nullptr;
    {
        RwSharedHold hold(&knowledge->Lock);
        oldRecord = knowledge->FindByKey(oldKey);
        newRecord = knowledge->FindByKey(newKey);
    }
    if (newRecord == nullptr) return;
    if (oldRecord != nullptr) knowledge->Mark(oldRecord, 8);
    altRecordKey = newRecord->Key;
    HandleAndTransform::Init(&altLocation);
    newRecord->GetPosition(&altLocation);
    flagsA |= kUseAltLocation;

    const bool led = HoldsRole(character, kRoleA);
    const Character* bound = Character::GetBoundCharacter(character);
    const bool boundLed = bound != nullptr && HoldsRole(bound, kRoleA);

    if (Character* other = Character::CastAny(contact.Resolve());
        other != nullptr && other->knowledge != nullptr) {
        TrackedRecordB handed;
        KnowledgePayload::Assign(&handed.perception, newRecord->GetPerception());
        handed.kind = newRecord->Kind;
        handed.flags2 |= TrackedRecordB::kHandedOver;
        handed.perception.sourceHandle = character->GetHandle();
        handed.Stamp(GetOwnerClock(this)->now);
        other->knowledge->Perceive(&handed);
    }
    if (ActorCoordinator* coordinator = Character::GetCoordinator(character)) {
        if (led) {
            ForgetRecord(oldRecord);
            ActorCoordinator::DropRole(coordinator, character, kRoleA);
        }
        if (HoldsRole(character, kRoleB)) ActorCoordinator::DropRole(coordinator, character, kRoleB);
    }

    if (oldRecord != nullptr && oldRecord->Kind == 12 && newRecord->Kind == 1 && (led || boundLed)) {
        flagsB &= static_cast<uint8_t>(~kApproachRunning);
        flagsA |= kEscalation2;
        SwitchToState(this, kSearchState);
        return;
    }
    if (IsSubjectOfInterest(newRecord)) {
        bool escalate = !IsSubjectOfInterest(oldRecord);
        if (!escalate) {
            GameTime oldStamp;
            GameTime newAge;
            oldRecord->GetNewestStamp(&oldStamp);
            newRecord->TimeSince(&newAge);
            escalate = TimeToSeconds(GetOwnerClock(this)->now - oldStamp - newAge) > kEscalationSeconds;
        }
        if (escalate) RaiseEscalation();
    }
    if (runner.GetCurrent() == nullptr || runner.GetCurrent()->descriptor != GetStateDescriptor(kSearchState))
        flagsB |= kRestartRequested;
}

void BehaviourModule20::RaiseEscalation() {
    if ((flagsA & kEscalation1) == 0) {
        flagsA |= kEscalation1;
    } else if ((flagsA & kEscalation2) == 0) {
        flagsA |= kEscalation2;
        ShareRecord(this, false);
    } else {
        flagsA |= kEscalation3;
    }
}

uint64_t BehaviourModule20::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    flagsA |= kStopRequested;
    return 0;
}

namespace {

// Argument i names the entity whose handle it holds; the empty handle when it names none live.
EntityHandle HandleArgument(const NamedMessage* message, int32_t i) {
    EntityHandle handle;
    EventArg::GetHandle(message->Arg(i), &handle);
    WorldEntity* entity = handle.ResolveAndTouch();
    return entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

}  // namespace

void BehaviourModule20::OnMessage(Character* character, NamedMessage* message) {
    switch (message->id) {
        case kLeadStageMessage:
            message->result = TypedValue::MakeInt(leadStage);
            message->result.tag = ValueTag::Int32;  // the stage is a 32-bit integer
            break;
        case kReportMessage:
            message->result = TypedValue::MakeFloat(reportValue);
            break;
        case kShareMessage:
            ShareRecord(this, false);
            break;
        case kHandOverMessage: {
            uint64_t oldKey = 0;
            uint64_t newKey = 0;
            EventArg::GetInt(message->Arg(0), &oldKey, 0);
            EventArg::GetInt(message->Arg(1), &newKey, 0);
            HandOverRecord(character, oldKey, newKey);
            break;
        }
        case kReplaceEntityMessage: {
            const EntityHandle old = HandleArgument(message, 0);
            const EntityHandle replacement = HandleArgument(message, 1);
            if (old.IsValid() && contact == old) contact = replacement;
            if (old.IsValid() && partnerHandle == old) partnerHandle = replacement;
            break;
        }
        case kRoleQueryMessage: {
            bool answer = false;
            if (Character::GetCoordinator(character) != nullptr) {
                answer = (EventArg::GetBool(message->Arg(0), false) && HoldsRole(character, kRoleA)) ||
                         (EventArg::GetBool(message->Arg(1), false) && !IsOutsideLeadRole(this, character)) ||
                         (EventArg::GetBool(message->Arg(2), false) && HoldsRole(character, kRoleB));
            }
            message->result = TypedValue::MakeBool(answer);
            break;
        }
        default:
            break;
    }
}

// ---- the event values ----

namespace {

// The kinds of subject that name themselves by a class key.
struct KindKey {
    uint64_t kind;
    uint64_t key;
};
constexpr KindKey kSubjectKinds[] = {
    {0x1b9e9b79cb7d05e7, 0x4f970eb634c08746},
    {0x9914c13f77a03ad7, 0x27fd172670080039},
    {0x71d65b0839eac45d, 0xa19e23a3229c5733},
};
constexpr uint64_t kUnnamedObjectKey = 0x834d66ce6ced995b;
constexpr uint64_t kOwnKeyKind = 0xabfe23c45dfe3050;
constexpr uint64_t kKeptKeys[] = {0x4d10eb8e8c64d17c, 0x7f3462abed5bcfbd};
constexpr uint64_t kSightingPlain = 0x236661952d476585;
constexpr uint64_t kSightingOfPartner = 0xaa9f68d5206998df;
constexpr uint64_t kSightingSearch = 0x9a46777ffcbf5cb0;
// A sighting this old names what was seen rather than only that something was.
constexpr GameTime kSightingAge = GameTime{300} << 32;
constexpr int32_t kSightingStamp = 5;

// The class key of a subject with the record key `key`: its kind's key; an object's record
// key; else the key itself (the subject's id for key 0, and for a subject of the own-key kind
// unless the key is one it keeps).
uint64_t ClassKeyOf(const WorldEntity* subject, uint64_t key) {
    if (subject != nullptr) {
        for (const KindKey& entry : kSubjectKinds)
            if (KnowledgeClasses::IsKindOf(subject->typeRecord, entry.kind)) return entry.key;
        if (KnowledgeClasses::IsKindOf(subject->typeRecord, kPropEntityType))
            return subject->definition != nullptr ? subject->definitionName : kUnnamedObjectKey;
    }
    if (subject == nullptr) return key;
    if (key == 0) return subject->scriptId;
    if (KnowledgeClasses::IsKindOf(subject->typeRecord, kOwnKeyKind) && key != kKeptKeys[0] &&
        key != kKeptKeys[1])
        return subject->scriptId;
    return key;
}

void PutValue(LockedKeyVector* values, uint64_t key, const TypedValue& value) {
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(values, &result, &key, value);
}

bool SubjectIsGrouped(const WorldEntity* subject) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(subject));
    if (character == nullptr) return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    for (int32_t kind = 0; kind < CharacterGroupRegistry::kKindCount; ++kind)
        if (CharacterGroupRegistry::FindGroupOf(registry, character, kind, &group)) return true;
    return false;
}

}  // namespace

uint64_t BehaviourModule20::GetSubjectClassKey(const KnowledgeEntryBase* record) {
    return record != nullptr ? ClassKeyOf(record->GetSubjectEntity(), record->Key) : 0;
}

void BehaviourModule20::WriteEventValues() {
    {
        RwExclusiveHold hold(&eventValues.lock);
        while (eventValues.vector.count > 0)
            SortedKeyVector::EraseAt(&eventValues.vector,
                                     &eventValues.vector.items[eventValues.vector.count - 1]);
    }
    Character* character = owner;
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    const uint64_t classKey = GetSubjectClassKey(record);
    PutValue(&eventValues, kSubjectClassValue, TypedValue::MakeKey(classKey));
    if (const Character* other = Character::CastAny(const_cast<WorldEntity*>(subject))) {
        const char* name = CharacterTypeRef::GetStaticDescriptor(&other->typeRef);
        PutValue(&eventValues, kSubjectTypeValue, TypedValue::MakeKey(HashName64(std::string_view(name))));
    }
    if (record != nullptr && record->Kind == 12 && record->BlockTestB()) {
        ActorCoordinator* coordinator = Character::GetCoordinator(character);
        const bool counted = coordinator != nullptr && LockedCounter::Get(&coordinator->sharedCounter) != 0;
        PutValue(&eventValues, kCounterSetValue, TypedValue::MakeBool(counted));
        PutValue(&eventValues, kSubjectGroupedValue, TypedValue::MakeBool(SubjectIsGrouped(subject)));
    }
    if (record != nullptr && record->Kind == 1) {
        uint64_t sighting = kSightingPlain;
        GameTime seen = kNeverTime;
        record->StampD(&seen, kSightingStamp);
        const EntityClock* clock = record->GetClock();
        const GameTime now = clock != nullptr ? clock->now : GetOwnerClock(this)->now;
        const uint64_t ownKey = ClassKeyOf(character, 0);
        if (seen != kNeverTime && now - seen >= kSightingAge && (classKey == 0 || classKey != ownKey)) {
            EntityHandle about;
            record->GetSubjectHandle(&about);
            if (about.IsValid() && about == partnerHandle) {
                sighting = kSightingOfPartner;
            } else {
                sighting = record->Key == kSightingSearch ? kSightingSearch : kSightingOfPartner;
            }
        }
        PutValue(&eventValues, kSightingValue, TypedValue::MakeKey(sighting));
        EntityHandle about;
        record->GetSubjectHandle(&about);
        const bool linked = IsOfWatchedClass(subject) &&
                            CharacterGroupRegistry::IsVariantALinkedAlive(GetCharacterGroupRegistry(), about);
        PutValue(&eventValues, kLinkedWatcherValue, TypedValue::MakeBool(linked));
    }
    PutValue(&eventValues, kEscalation2Value, TypedValue::MakeBool((flagsA & kEscalation2) != 0));
    const int32_t repeats = character->investigationRepeatCount;
    PutValue(&eventValues, kRepeatValue, TypedValue::MakeInt(repeats > 0 ? repeats - 1 : 0));
    WriteRoleValues();
    PutValue(&eventValues, kSharedValue, TypedValue::MakeBool((flagsB & kShared) != 0));
    PutValue(&eventValues, kEscalation3Value, TypedValue::MakeBool((flagsA & kEscalation3) != 0));
    if (record != nullptr && record->Kind == 1) {
        const WorldEntity* tracked =
            character->eventTracker != nullptr ? character->eventTracker->tracked.Resolve() : nullptr;
        PutValue(&eventValues, kTrackedSubjectValue,
                 TypedValue::MakeBool(subject != nullptr && subject == tracked));
    }
}

void BehaviourModule20::WriteRoleValues() {
    const Character* other = Character::CastAny(contact.Resolve());
    const bool otherContact =
        other != nullptr && other != owner && other != Character::GetBoundCharacter(owner);
    const bool differ = otherContact && FindRoleHolder(this, kRoleB) != FindRoleHolder(this, kRoleA);
    PutValue(&eventValues, kRolesDifferValue, TypedValue::MakeBool(differ));
    PutValue(&eventValues, kOtherContactValue, TypedValue::MakeBool(otherContact));
}

// ---- the events ----

namespace {

// Spawns the delayed event; the request's context and values are copied at the spawn.
void SpawnDelayedEvent(uint64_t key, EventContext* context, LockedKeyVector* values, GameTime delay) {
    DelayedEventRequest request;
    DelayedEventRequest::Construct(&request, key, context, values, &delay, nullptr, EntityHandle{}, 0);
    SpawnEntity(&request.params);
}

bool ValueIsTrue(LockedKeyVector* values, uint64_t key) {
    TypedValue value;
    return LockedKeyVector::TryGetValue(values, &key, &value) && value.GetBool();
}

}  // namespace

void BehaviourModule20::RaiseGroupEvent(bool a, int32_t b) {
    Character* character = owner;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    const bool counted = coordinator != nullptr && LockedCounter::Get(&coordinator->sharedCounter) != 0;
    PutValue(&eventValues, kCounterSetValue, TypedValue::MakeBool(counted));
    PutValue(&eventValues, 0xe531015c4e4eb719, TypedValue::MakeBool(b > 1));
    PutValue(&eventValues, 0x5f8c66b2f0f5efd3, TypedValue::MakeBool(a));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, character->GetHandle(), 0, 1, nullptr);
    if (context.roleCount == 0) return;
    if (coordinator != nullptr) {
        const GameTime spaced =
            coordinator->roleTime == kNeverTime ? kNeverTime : coordinator->roleTime + kAnnounceSpacing;
        if (coordinator->announceStamp == kNeverTime || coordinator->announceStamp < spaced)
            coordinator->announceStamp = spaced;
        Character* first = nullptr;
        ActorCoordinator::FindFirstWithActiveStatus(coordinator, &first, true);
        if (const CharacterVariantA* variant = CharacterVariantA::CastAny(first);
            variant != nullptr && variant->boundCharacter.Resolve() != nullptr) {
            PutValue(&eventValues, 0x8f04d42893c60e84, TypedValue::MakeBool(true));
            PutValue(&eventValues, 0xbf851f3120ce8d7b,
                     TypedValue::MakeKey(first->scriptId, ValueTag::EntityId));
        }
    }
    EventService::RaiseFromContext(EventService::Get(), kGroupEvent, &context, &eventValues, nullptr, 0);
}

void BehaviourModule20::RaiseTargetEvent(bool value) {
    Character* character = owner;
    const bool named =
        ValueIsTrue(&eventValues, kRolesDifferValue) || ValueIsTrue(&eventValues, kOtherContactValue);
    const bool near = pointDistance >= kTargetPointNear && pointDistance < kTargetPointFar;
    PutValue(&eventValues, 0xf7a37ce33e7917ed, TypedValue::MakeBool(named && near));
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    uint64_t key = value ? kTargetEventValued : kTargetEventPlain;
    if (record != nullptr && record->Kind == 1 && subject == character) {
        key = kOwnSubjectEvent;
    } else if (record != nullptr && record->Kind == 12 && record->BlockTestB()) {
        key = kBlockingKind12Event;
    } else if (record != nullptr && record->Kind == 1) {
        key = kSightingEvent;
    }
    Character* other = Character::CastAny(contact.Resolve());
    EventContext context;
    EventContext::ConstructForPair(&context, other != nullptr ? other->GetHandle() : EntityHandle{},
                                   character->GetHandle(), 0);
    if (context.roleCount == 0) return;
    uint64_t first = 0;
    uint64_t second = 0;
    EventContext::GetRoleEntityId(&context, &first, 0);
    EventContext::GetRoleEntityId(&context, &second, 1);
    if (first == second || !EventContext::HasRole(&context, 1)) {
        WorldEntity* nearby[SharedHandleTable::kCapacity] = {};
        const uint32_t found = WorldEntity::GatherNearbyEntities(
            character, 0, nearby, SharedHandleTable::kCapacity, SharedHandleTable::kCapacity);
        const Character* bound = Character::GetBoundCharacter(character);
        for (uint32_t i = 0; i < found; ++i) {
            Character* witness = Character::CastAny(nearby[i]);
            if (witness == nullptr || witness == character || witness == other || witness == bound ||
                IsOfWatchedClass(witness))
                continue;
            if (DistanceSquared3(witness->transform.position, character->transform.position) >
                kWitnessRadius * kWitnessRadius)
                continue;
            PutValue(&eventValues, 0x838a37f1c205cbb9,
                     TypedValue::MakeKey(witness->scriptId, ValueTag::EntityId));
            break;
        }
    }
    SpawnDelayedEvent(key, &context, &eventValues, kTargetEventDelay);
    SharedHandleTable::Add(SharedHandleTable::Get(), character->GetHandle());
}

bool BehaviourModule20::RaiseSpotEvent(float delaySeconds) {
    Character* character = owner;
    if (IsContactUnavailable(this, character->GetHandle())) return false;
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(character);
    if (primary != nullptr && (primary->BlockTestB() || primary->BlockTestA())) return false;
    const KnowledgeEntryBase* record = Character::GetSecondaryKnowledgeRecord(character);
    if (record == nullptr) return false;
    SharedHandleTable* table = SharedHandleTable::Get();
    SharedHandleTable::Remove(table, contact);
    SharedHandleTable::Remove(table, character->GetHandle());
    if (table->count != 0) return false;
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, character->GetHandle(), 0, 1, nullptr);
    SpawnDelayedEvent(record->Kind == 1 ? kSpotSightingEvent : kSpotEvent, &context, &eventValues,
                      SecondsToTime(delaySeconds));
    return true;
}

void BehaviourModule20::RaiseContactEvent() {
    Character* other = Character::CastAny(contact.Resolve());
    EventContext context;
    EventContext::ConstructForPair(&context, other != nullptr ? other->GetHandle() : EntityHandle{},
                                   owner->GetHandle(), 0);
    // Due at the clock floor: the first update after the spawn raises it.
    SpawnDelayedEvent(kContactEvent, &context, &eventValues, 0);
}

bool BehaviourModule20::IsContactUnavailable(const BehaviourModule20* /*module*/,
                                             const EntityHandle& handle) {
    const Character* character = Character::CastAny(handle.Resolve());
    if (character == nullptr) return false;
    if (character->IsActBlocked() || character->GetHeldItem() != nullptr || character->IsBusy()) return true;
    const CharacterComponentTable* table = character->GetComponentTable();
    const auto* actions =
        table != nullptr ? static_cast<const CharacterComponent12*>(ComponentTable::Get(table, 12)) : nullptr;
    return actions != nullptr && CharacterComponent12::IsPlaying(actions);
}

// Filed under its slot, so a character whose type lists slot 20 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule20>(20);
