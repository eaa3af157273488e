#include "behaviour/modules/behaviour_module20.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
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
#include "engine/core/random.h"
#include "engine/events/event_instance.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/point_projection.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/volume_sources.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_model.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "events/delayed_event.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "events/sorted_key_vector.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "navigation/object_reaction.h"
#include "navigation/timed_status.h"
#include "options/team_index.h"
#include "tasks/component_command_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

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
        return group->key != 0 && group->key != character->scriptId;
    });
}

}  // namespace

namespace {

// The steps of every character, on whichever worker ticks it.
ProfileRecord g_stepProfiles[BehaviourModule20::kProfiledStepCount] = {
    {"BehaviourModule20::PushLookTask"},
    {"BehaviourModule20::VisitSearchPoint"},
    {"BehaviourModule20::GoToLeadPoint"},
    {"BehaviourModule20::AlertMoveState"},
};

}  // namespace

const ProfileRecord* BehaviourModule20::GetStepProfile(int32_t step) {
    return &g_stepProfiles[step];
}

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
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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
        if (group->key == character->scriptId) return false;
        return CharacterGroup::AnyMember(group, [&](const GroupMember& record) {
            const Character* member = Character::CastAny(record.character.Resolve());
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
bool IsEngagedSecondMember(const GroupMember& record) {
    if (record.memberType != kSecondMemberRole) return false;
    const CharacterVariantC* member = CharacterVariantC::CastAny(record.character.Resolve());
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
        const MemberSet* members = &coordinator->members;
        for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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
        return CharacterGroup::AnyMember(group, [&](const GroupMember& entry) {
            Character* member = Character::CastAny(entry.character.ResolveAndTouch());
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
        const MemberSet* members = &coordinator->members;
        for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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

namespace {

// While the knowledge still keeps an area about the character, its equipment stays as it is.
bool KeepsNoAreas(const ActorKnowledge* knowledge) {
    const AreaList* areas = knowledge != nullptr ? knowledge->GetAreaList() : nullptr;
    AreaItemRef first;
    return areas == nullptr || AreaList::Fetch(areas, &first, 1) == 0;
}

}  // namespace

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
    if (componentValue == 0 && KeepsNoAreas(character->knowledge)) {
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
    if (OwnsItsModeCode(character)) RestoreModeCode();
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
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator it = MemberSet::Begin(members); it != MemberSet::End(members); ++it) {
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
    const RunnerState* current = runner.GetCurrent();
    if (current == nullptr || current->descriptor != GetStateDescriptor(kSearchState))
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
    PassMessageToState(message);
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

// ---- the states ----

namespace {

using namespace ModuleSteps;

// Tuning of the states: how they move, look and wait.
constexpr float kStartMoveSpeed = 1.0f;
constexpr int32_t kLookValue = 256;
constexpr GameTime kHoldTime = GameTime{300} << 32;
constexpr GameTime kShareToAllAfter = GameTime{600} << 32;
constexpr GameTime kMarkAfter = GameTime{600} << 32;
constexpr GameTime kAnnounceLinger = GameTime{0x2ee} << 32;
constexpr GameTime kRecentlySeen = GameTime{300} << 32;
constexpr GameTime kSearchRetry = GameTime{0x96} << 32;
constexpr GameTime kLeadPointWindow = GameTime{300} << 32;
constexpr GameTime kWaitRestartAfter = GameTime{300} << 32;
constexpr GameTime kFacingTime = GameTime{2} << 32;
constexpr int32_t kDecisionCountdown = 4;
constexpr int32_t kBlockingModuleIndex = 57;
constexpr float kFarMoveDistance = 20.0f;
constexpr float kAlertSpeeds[2] = {1.0f, 2.0f};
constexpr float kAnnounceRequestValue = 1.0f;
constexpr float kControllerSeconds = 2.0f;
constexpr float kSpreadDistance = 10.0f;
// How far above or below the navigation surface a searched place may lie.
constexpr float kSearchMeshTolerance = 1.0f;
constexpr float kApproachDistance = 8.0f;
// The probe toward the subject stops at every shape.
constexpr uint64_t kApproachProbeFilter = ~uint64_t{0};
constexpr float kApproachHeightLimit = 1.0f;
constexpr float kInvestigationLineStep = 0.25f;
constexpr GameTime kRecentStateChange = GameTime{150} << 32;
constexpr uint32_t kInvestigationLineColour = 0xffffff00;
constexpr float kApproachStandOff = 1.0f;
// The subject's two bones whose line an approach faces along, and how far along that line the
// approach point moves (a fraction of the bones' distance).
constexpr uint64_t kApproachBoneA = 0xbe6ac5ccc444e6cc;
constexpr uint64_t kApproachBoneB = 0x48372f989dc9d75a;
constexpr float kApproachLineFraction = 0.5f;
// The character's point that meets the approach point, and the offset in the approach's frame
// that stands in for it when the character names no such point.
constexpr uint64_t kApproachNamedPoint = 0x5a2a8b2adf35ae2e;
constexpr Vec4 kApproachDestinationOffset{0.0f, 0.0f, 0.5f, 0.0f};
constexpr float kLookPointLimitSq = 0.25f;
constexpr float kLookOriginOffset = 0.5f;
constexpr float kLookElevationLimit = -0.35f;
constexpr float kElevationMinDistance = 1.0f;
constexpr float kLookTaskValue = 1.0f;
constexpr float kFarVisitDistance = 15.0f;
// Within this distance of its point a walk near an ally's record stops watching.
constexpr float kWatchReleaseDistance = 4.0f;
// The first search walk tells the contact once it has come this far of the way, and is still
// more than the distance off its point.
constexpr float kContactProgressFraction = 0.5f;
constexpr float kContactMinimumDistance = 1.0f;
constexpr Vec4 kBehaviourTargetOffset{0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kBehaviourTargetRate = 1.0f;
constexpr float kBehaviourTargetDwell = 5.0f;
// The first decision of an investigation waits by the distance to the record, longer for a
// subject of the watchers' class, plus a random share.
struct DecisionDelay {
    float d0;
    float d1;
    float h;
    float v;
    float h2;
};
constexpr DecisionDelay kPlainDelay{5.0f, 20.0f, 2.0f, 0.0f, 1.0f};
constexpr DecisionDelay kWatchedDelay{5.0f, 20.0f, 3.0f, 1.0f, 1.5f};

constexpr uint64_t kMoveControllerType = 0x176112caa3b9e8c;
constexpr uint64_t kLookControllerType = 0xe6f6650598473e2b;
constexpr uint64_t kTrackControllerType = 0x9fc27288b32d54b6;
constexpr uint64_t kTrackKey = 0x48372f989dc9d75a;
constexpr uint64_t kDrawControllerType = 0x610cea8978324e30;
constexpr uint64_t kAnnounceRequestType = 0x5a2a8b2adf35ae2e;
constexpr uint64_t kVisitTypeKind = 0x94e6e728cc40f9ba;

KnowledgeEntryBase* RecordOf(const Character* character) {
    return Character::GetSecondaryKnowledgeRecord(character);
}

Vec4 PositionOf(const KnowledgeEntryBase* record) {
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    return at.transform.position;
}

// A record moves while its motion is not zero.
bool IsMoving(const KnowledgeEntryBase* record) {
    Vec4 motion;
    record->GetMotion(&motion);
    return motion.x != 0.0f || motion.y != 0.0f || motion.z != 0.0f;
}

void ActivateSlotOne(Character* character, const ControllerRequest& request,
                     std::source_location loc = std::source_location::current()) {
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds, loc);
}

void ActivateSlotOne(Character* character, uint64_t type,
                     std::source_location loc = std::source_location::current()) {
    ControllerRequest request;
    request.type = type;
    ActivateSlotOne(character, request, loc);
}

// A request aimed at the record's subject.
void ActivateTracking(Character* character, const KnowledgeEntryBase* record,
                      std::source_location loc = std::source_location::current()) {
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kTrackControllerType;
    struct TrackParams {
        Vec4 at;
        uint64_t key;
    };
    static_assert(sizeof(TrackParams) <= sizeof request.params);
    const WorldEntity* subject = record->GetSubjectEntity();
    const TrackParams params{subject != nullptr ? subject->transform.position : PositionOf(record),
                             kTrackKey};
    std::memcpy(request.params, &params, sizeof params);
    ActivateSlotOne(character, request, loc);
}

EquipmentObject* EquipmentOf(const Character* character) {
    return CharacterComponentTable::GetEquipmentObject(character->GetComponentTable());
}

void RaiseEquipment(const Character* character) {
    if (EquipmentObject* equipment = EquipmentOf(character)) equipment->Raise();
}

// The newest valid record the character holds about the distinguished character, or null.
const KnowledgeEntryBase* NewestAboutPlayer(const Character* character) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || character->knowledge == nullptr) return nullptr;
    RwSharedHold hold(&character->knowledge->Lock);
    return ActorKnowledge::FindNewestByHandle(character->knowledge, player->GetHandle());
}

bool PlayerRecordAllowsLink(const Character* character) {
    const KnowledgeEntryBase* record = NewestAboutPlayer(character);
    return record != nullptr && record->AllowsLinkEvent();
}

MoveToTaskParams* InitMove(MoveToTaskParams* params, const Vec4& destination, int32_t first, int32_t second) {
    MoveToTaskParams::Init(params);
    params->destination = LocationRef::At(destination);
    params->settings.intSettingA = first;
    params->settings.intSettingB = second;
    params->controllerRequest = ControllerRequest{};
    params->controllerRequest.type = kMoveControllerType;
    return params;
}

void FaceTowards(MoveToTaskParams* params, const Vec4& point) {
    params->facingPoint = point;
    params->hasFacingPoint = 1;
}

// A rotation facing along `direction` on the ground plane.
Quat FacingAlong(const Vec4& direction) {
    return Quat::FromForward(direction);
}

Vec4 Minus(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

bool IsWatchedVariant(const Character* character) {
    return IsOfWatchedClass(character);
}

bool LeadIsFreeWithPartner(const BehaviourModule20* module);
bool BoundInModeThree(const Character* character);

// What every state of the module shares: its module and character, when it began, whether
// its last tick went on, and the flag byte the message hook writes.
class InvestigationState : public RunnerState {
public:
    InvestigationState() = default;
    bool Tick() final {
        goOn = Step() ? 1 : 0;
        return goOn != 0;
    }
    // The module goes on while the state does.
    bool IsIdle() const override { return goOn != 0; }
    // The hold message stops an investigate state that has not yet looked at its next tick.
    void OnMessage(const NamedMessage* message) { BehaviourModule20::StateMessageHook(&flags, message); }

    uint8_t flags = 0;

protected:
    virtual bool Step() { return true; }
    BehaviourModule20* Module() const { return static_cast<BehaviourModule20*>(owner); }
    Character* Owner() const { return Module()->owner; }
    GameTime Now() const { return ModuleSteps::Now(Module()); }
    GameTime SinceEntry() const { return Now() - Entered(); }
    GameTime Entered() const { return entered != kNeverTime ? entered : Now(); }
    void SwitchTo(int32_t state) const { BehaviourModule20::SwitchToState(Module(), state); }
    // Stamped at the first look at the clock: the runner builds the state as it enters.
    void StampEntry() { entered = Now(); }

    uint8_t goOn = 1;
    GameTime entered = kNeverTime;
};

// Where a kind-12 investigation heads: the record's place, or, for a subject character that
// changed its state a moment ago, the entity it is linked to while the world still holds it.
Vec4 ApproachPointOf(const KnowledgeEntryBase* record, GameTime now) {
    const Vec4 stored = PositionOf(record);
    const Character* subject = Character::CastAny(record->GetSubjectEntity());
    if (subject == nullptr || now - subject->stateStamp >= kRecentStateChange) return stored;
    const WorldEntity* linked = subject->linkedEntity.Resolve();
    const WorldEntity* found = linked != nullptr ? World::FindEntityById(linked->scriptId) : nullptr;
    return found != nullptr ? found->transform.position : stored;
}

// The developer lines an investigation writes over the character: its type, the
// distinguished character's type, the distance between them and that character's state.
void WriteInvestigationLines(const Character* character) {
    if (BehaviourModule20::investigationLinesOff != 0) return;
    const Character* player = Character::CastAny(GetPlayerCharacter());
    if (player == nullptr) return;
    static constexpr const char* kStateTexts[] = {"state: none", "state: 0", "state: 1", "state: 2",
                                                  "state: 3"};
    const int32_t mode = player->GetMode();
    char distance[32];
    std::snprintf(distance, sizeof distance, "distance: %.0f",
                  static_cast<double>(Distance3(player->transform.position, character->transform.position)));
    const char* lines[4] = {CharacterTypeRef::GetStaticDescriptor(&character->typeRef),
                            CharacterTypeRef::GetStaticDescriptor(&player->typeRef), distance,
                            mode >= -1 && mode <= 3 ? kStateTexts[mode + 1] : "state: other"};
    Vec4 at = character->transform.position;
    for (const char* line : lines) {
        at.y += kInvestigationLineStep;
        DebugDraw::Text(at, line, kInvestigationLineColour);
    }
}

class StartState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        Character* character = Owner();
        if (const KnowledgeEntryBase* record = RecordOf(character)) {
            MoveToTaskParams params;
            InitMove(&params, PositionOf(record), 0, 0);
            params.settings.floatSetting = kStartMoveSpeed;
            PushTask(character, MoveToTaskParams::kTypeId, params);
            BehaviourModule20::ShareRecord(Module(), false);
        }
        flags &= static_cast<uint8_t>(~0x01);
    }
    void Exit() override { CancelTask(Owner()); }

protected:
    bool Step() override {
        Character* character = Owner();
        const KnowledgeEntryBase* record = RecordOf(character);
        if (record == nullptr) return false;
        if (IsRunning(CurrentTask(character))) return true;
        if ((flags & 0x01) != 0) {
            // The object the record is about reacts to having been looked at.
            ObjectReaction::Trigger(ObjectReactions::Find(record->GetSubjectEntity()), 1);
            SwitchTo(BehaviourModule20::kAwaitLeadState);
            return true;
        }
        flags |= 0x01;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        const Vec4 at = PositionOf(record);
        params.target = at;
        const Quat facing = FacingAlong(Minus(character->transform.position, at));
        params.requestVector = Vec4{facing.x, facing.y, facing.z, facing.w};
        params.requestValue = kLookValue;
        params.actionKind = 2;
        params.options = static_cast<uint8_t>((params.options & ~0x0c) | 0x01);
        PushTask(character, TaskFC99Params::kTypeId, params);
        return true;
    }
};

class HoldState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override { StampEntry(); }
    void Exit() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        module->ForgetRecord(FindRecord(character->knowledge, module->recordKey));
        ActorCoordinator* coordinator = Character::GetCoordinator(character);
        if (coordinator != nullptr) {
            ActorCoordinator::DropRole(coordinator, character, BehaviourModule20::kRoleA);
            if (!ActorCoordinator::IsRoleBlocked(coordinator, character, BehaviourModule20::kRoleA))
                module->ForgetRecord(const_cast<KnowledgeEntryBase*>(NewestAboutPlayer(character)));
        }
        if ((module->flagsA & BehaviourModule20::kEscalation2) != 0)
            module->OnSwitchRequest(character, "", "");
    }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if ((flags & 0x01) == 0 && BehaviourModule20::IsContactUnavailable(module, module->contact)) {
            RecordContact(character, Character::CastAny(module->contact.Resolve()));
            flags |= 0x01;
        }
        if (SinceEntry() < kHoldTime) return true;
        if (PlayerRecordAllowsLink(character) || character->lastEndedModuleIndex == kBlockingModuleIndex)
            return false;
        SwitchTo(BehaviourModule20::kWaitState);
        return true;
    }

private:
    void RecordContact(Character* character, const Character* contact,
                       std::source_location loc = std::source_location::current()) const {
        if (contact == nullptr || character->knowledge == nullptr) return;
        TrackedRecordB noted(loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name());
        noted.kind = 3;
        noted.perception.subjectHandle = contact->GetHandle();
        noted.perception.lastPosition.handle = contact->GetHandle();
        contact->GetProbePosition(&noted.perception.lastPosition.transform.position);
        noted.Stamp(Now());
        character->knowledge->Perceive(&noted);
    }
};

// The world hears when a character starts and stops its alert move.
class AlertMoveState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        character->investigating = 0;
        character->investigationStamp = Now();
        deadline = Now();
        module->RestoreModeCode();
        flags = (module->flagsA & BehaviourModule20::kTargetOfType4) != 0 ? 0x01 : 0x00;
        Announce(BehaviourModule20::kAlertMoveStartEvent);
        if (TimedStatus* status = character->timedStatus) {
            TimedStatus::Stamp(status, Now(), true);
            status->mode = 2;
        }
    }
    void Exit() override {
        Announce(BehaviourModule20::kAlertMoveEndEvent);
        CancelTask(Owner());
    }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (HoldsBlockingRequest(character)) return false;
        if (const KnowledgeEntryBase* about = NewestAboutPlayer(character);
            about != nullptr &&
            (about->BlockTestB() || about->BlockTestA() || about->AllowsLinkEvent() || about->BlockTestC()))
            return false;
        if (Now() < deadline) return true;
        if ((flags & 0x01) != 0) return IsRunning(CurrentTask(character));
        float distance = 0.0f;
        {
            const ScopedProfile profile(&g_stepProfiles[BehaviourModule20::kAlertMoveProfile]);
            distance = Character::NavDistanceTo(character, module->probeTransform.position, 0);
        }
        MoveToTaskParams params;
        InitMove(&params, module->probeTransform.position, 1, 0);
        FaceTowards(&params, module->lookAheadPoint);
        params.settings.flagA = distance > kFarMoveDistance ? 1 : 0;
        params.settings.floatSetting = kAlertSpeeds[0];
        params.settings.floatSettingB = kAlertSpeeds[1];
        PushTask(character, MoveToTaskParams::kTypeId, params);
        flags |= 0x01;
        return true;
    }

private:
    void Announce(uint64_t event) const {
        EventQueue::PostNamed(GetGlobalMessageQueue(), event,
                              TypedValue::MakeKey(Owner()->scriptId, ValueTag::EntityId));
    }
    static bool HoldsBlockingRequest(const Character* character) {
        auto* holder = reinterpret_cast<RequestHolder*>(character->requestSlot);
        return holder != nullptr && TypedPayloadA9a0::Cast(holder) != nullptr;
    }

    GameTime deadline = 0;
};

class AnnounceState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        started = kNeverTime;
        Module()->flagsA |= BehaviourModule20::kAnnouncePending;
        WriteInvestigationLines(Owner());
    }
    void Exit() override {
        BehaviourModule20* module = Module();
        module->flagsA &= static_cast<uint8_t>(~BehaviourModule20::kAnnouncePending);
        // An announcement that never started has not gone on for any time.
        const bool toAll = started != kNeverTime && Now() - started >= kShareToAllAfter;
        BehaviourModule20::ShareRecord(module, toAll);
        if (ActorCoordinator* coordinator = Character::GetCoordinator(Owner()))
            ActorCoordinator::DropRole(coordinator, Owner(), BehaviourModule20::kRoleA);
        CancelTask(Owner());
    }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (started == kNeverTime) {
            if (!Character::IsEquipBlocked(character)) Start(module, character);
            return true;
        }
        if (!IsOver(module, character)) return true;
        if ((module->flagsA & BehaviourModule20::kUseAltLocation) != 0) {
            SwitchTo(BehaviourModule20::kStartState);
            return true;
        }
        return false;
    }

private:
    void Start(BehaviourModule20* module, Character* character) {
        if ((module->flagsB & BehaviourModule20::kApproachRunning) != 0) {
            if (CharacterComponent4* component = CharacterComponent4::Of(character)) {
                ComponentRequest request;
                request.type = kAnnounceRequestType;
                request.transform = module->approachTransform;
                request.value = kAnnounceRequestValue;
                module->announceRequest = CharacterComponent4::SubmitRequest(component, request);
            }
        } else {
            TaskFCA3Params params;
            TaskFCA3Params::Init(&params, (module->flagsA & BehaviourModule20::kTargetOfType4) != 0 ? 5 : 4);
            PushTask(character, TaskFCA3Params::kTypeId, params);
            module->PutLocationTag();
        }
        int32_t count = 1;
        module->ForgetRecords(&count);
        module->RaiseGroupEvent((module->flagsA & BehaviourModule20::kEscalation2) != 0, count);
        if (ActorCoordinator* coordinator = Character::GetCoordinator(character))
            LockedCounter::Increment(&coordinator->sharedCounter);
        started = Now();
    }
    static bool IsOver(const BehaviourModule20* module, const Character* character) {
        if ((module->flagsB & BehaviourModule20::kApproachRunning) != 0) {
            const CharacterComponent4* component = CharacterComponent4::Of(character);
            return component == nullptr ||
                   !CharacterComponent4::IsRequestRunning(component, module->announceRequest);
        }
        return !IsRunning(CurrentTask(character));
    }

    GameTime started = kNeverTime;
};

class AwaitLeadState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if ((module->flagsB & BehaviourModule20::kDrawnFromFar) == 0) {
            TaskFCA3Params params;
            TaskFCA3Params::Init(&params, LookOption(module, character));
            PushTask(character, TaskFCA3Params::kTypeId, params);
        }
        if (!IsWatchedVariant(character)) module->RaiseTargetEvent(false);
    }
    void Exit() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        CancelTask(character);
        module->RestoreModeCode();
        if (IsWatchedVariant(character)) module->RaiseTargetEvent(false);
    }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if ((module->flagsB & BehaviourModule20::kDrawnFromFar) != 0) {
            ActivateSlotOne(character, kLookControllerType);
            RaiseEquipment(character);
        } else if (IsRunning(CurrentTask(character))) {
            return true;
        }
        const int32_t stage = BehaviourModule20::GetLeadStage(module);
        if (stage > 0 && stage > module->leadStage &&
            (module->flagsA & BehaviourModule20::kEscalation2) == 0) {
            SwitchTo(BehaviourModule20::kAlertMoveState);
            return true;
        }
        SwitchTo(BehaviourModule20::kStandState);
        return true;
    }

private:
    static int32_t LookOption(const BehaviourModule20* module, const Character* character) {
        if ((module->flagsA & BehaviourModule20::kTargetOfType4) == 0) return module->leadStage < 2 ? 6 : 0;
        const Vec4 offset = Minus(module->recordLocation.transform.position, character->transform.position);
        const float distance = std::max(Length3(offset), kElevationMinDistance);
        const float elevation = std::asin(std::clamp(offset.y / distance, -1.0f, 1.0f));
        return elevation < kLookElevationLimit ? 2 : 1;
    }
};

class SearchState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        StampEntry();
        BehaviourModule20* module = Module();
        Character* character = Owner();
        const KnowledgeEntryBase* record = RecordOf(character);
        const bool drawn = (module->flagsB & BehaviourModule20::kDrawnFromFar) != 0;
        if (!(record != nullptr && record->Kind == 12 && IsMoving(record)) && !drawn)
            ActivateSlotOne(character, kLookControllerType);
        if (EquipmentObject* equipment = EquipmentOf(character)) {
            equipment->SetReady(1, 0, 0);
            if (!drawn) equipment->Raise();
        }
        if ((module->flagsA & BehaviourModule20::kTargetOfType4) == 0)
            Character::RequestFaceDefault(character, kFacingTime);
        module->visitCount = 0;
        flags &= static_cast<uint8_t>(~0x07);
        pointDistance = 0.0f;
        deadline = Now();
        stamp = Now();
    }
    void Exit() override { CancelTask(Owner()); }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        const KnowledgeEntryBase* record = RecordOf(character);
        if (record == nullptr) return false;
        if (record->Kind == 12) FollowMovingRecord(character, record);
        if ((flags & kContactRaised) == 0 && module->visitCount == 1 && Character::IsLinkReady(character))
            RaiseContactOnTheWay(module, character);
        if (Now() < deadline) return true;
        if (TaskNode* task = CurrentTask(character)) {
            const uint32_t status = TaskNode::GetStatus(task);
            if ((status & 2) == 0) {
                if (record->Kind != 12) ReleaseWatchNearAlliedPoint(character, record);
                if ((module->flagsB & BehaviourModule20::kApproachRunning) == 0 &&
                    module->ComputeApproachTransform(nullptr, &module->approachTransform) &&
                    SubjectWithinReach(character, record))
                    module->StartApproachMove();
                return true;
            }
            if (status == 2) Character::RequestFaceDefault(character, kFacingTime);
            if (status == 3 && (module->flagsB & BehaviourModule20::kApproachRunning) != 0) {
                SwitchTo(BehaviourModule20::kSearchState);
                return true;
            }
            CancelTask(character);
        }
        if (deadline < stamp) {
            deadline = Now() + kSearchRetry;
            return true;
        }
        if (module->visitCount != 0 && record->Kind == 2) {
            SwitchTo(BehaviourModule20::kAnnounceState);
            return true;
        }
        const int32_t stage = BehaviourModule20::GetLeadStage(module);
        const bool rose = stage >= 1 && module->leadStage < stage;
        const bool reachable = IsSearchable(character, PositionOf(record));
        const uint32_t limit =
            reachable ? static_cast<uint32_t>(std::max(DefinitionOf(character)->investigationVisitLimit, 0))
                      : 1;
        // An object visit blocks further visits only for a record of another kind than 1.
        const bool objectVisit = (flags & 0x02) != 0 && record->Kind != 1;
        const bool blocked =
            (flags & 0x01) != 0 || objectVisit || (module->flagsB & BehaviourModule20::kLookOnly) != 0;
        if ((rose || module->visitCount < limit) && !blocked)
            return VisitNext(module, character, record, stage);
        if (record->Kind == 12) {
            SwitchTo(BehaviourModule20::kSearchState);
            return true;
        }
        if ((module->flagsA & BehaviourModule20::kEscalation2) != 0 &&
            SinceEntry() < SecondsToTime(DefinitionOf(character)->investigationLingerTime))
            return true;
        SwitchTo(BehaviourModule20::kAwaitLeadState);
        return true;
    }

private:
    static constexpr uint8_t kContactRaised = 0x04;

    void RaiseContactOnTheWay(BehaviourModule20* module, Character* character) {
        const float h = DistanceStillToGo(module, character);
        const float e = pointDistance > 0.0f ? (pointDistance - h) / pointDistance : 0.0f;
        if (h <= kContactMinimumDistance || e <= kContactProgressFraction) return;
        module->RaiseContactEvent();
        flags |= kContactRaised;
    }
    // The character's motion measure: how far it still goes to the visited point, measured as
    // the visit measured its start, so that the two make a fraction of the way.
    static float DistanceStillToGo(const BehaviourModule20* module, Character* character) {
        Transform at;
        InteractionRecord::GetTransform(&module->point, &at);
        float distance = 0.0f;
        if (!character->NavTryDistanceTo(at.position, &distance))
            distance = Distance3(character->transform.position, at.position);
        return distance;
    }
    bool VisitNext(BehaviourModule20* module, Character* character, const KnowledgeEntryBase* record,
                   int32_t stage) {
        const int32_t kind = PointKindFor(module, character, record);
        if (!Character::FindFreeInteractionPoint(character, kind, &module->point, true, nullptr, false))
            return true;
        module->leadStage = stage;
        if (!InteractionRecord::IsValid(&module->point)) return true;
        const int32_t pointKind = InteractionRecord::GetKind(&module->point);
        if (module->VisitSearchPoint(&flags, &pointDistance)) {
            stamp = Now();
            if ((pointKind == 1 || pointKind == 2) &&
                KnowledgeClasses::IsKindOf(character->typeRecord, kVisitTypeKind))
                flags |= 0x02;
        }
        return true;
    }
    static int32_t PointKindFor(const BehaviourModule20* module, Character* character,
                                const KnowledgeEntryBase* record) {
        if (record->Kind == 12) return 70;
        if (record->Kind == 1 || IsSpread(module, character, record)) return 69;
        return module->visitCount != 0 ? 68 : 67;
    }
    // The search spreads when the record lies off the character's reach, or, before any visit,
    // when the nearest free point of the plain kind is far from it.
    static bool IsSpread(const BehaviourModule20* module, Character* character,
                         const KnowledgeEntryBase* record) {
        const Vec4 at = PositionOf(record);
        if (!IsSearchable(character, at)) return true;
        if (module->visitCount != 0) return false;
        InteractionRecord nearest;
        InteractionRecord::Init(&nearest);
        if (!Character::FindFreeInteractionPoint(character, 67, &nearest, true, nullptr, false) ||
            !InteractionRecord::IsValid(&nearest))
            return false;
        Vec4 point;
        InteractionRecord::GetPoint(&nearest, &point);
        return DistanceSquared3(point, at) > kSpreadDistance * kSpreadDistance;
    }
    // A kind-12 record's subject is tracked while it moves, and the plain move request comes
    // back once it stops.
    static void FollowMovingRecord(Character* character, const KnowledgeEntryBase* record) {
        if (character->controllerSlots == nullptr) return;
        uint64_t type = 0;
        ControllerSlots::GetCurrentType(character->controllerSlots, &type);
        const bool moving = IsMoving(record);
        if (type == kMoveControllerType && moving) ActivateTracking(character, record);
        if (type == kTrackControllerType && !moving) ActivateSlotOne(character, kMoveControllerType);
    }
    // A walk to a point near an ally's record need not watch on the way any more.
    static void ReleaseWatchNearAlliedPoint(Character* character, const KnowledgeEntryBase* record) {
        const WorldEntity* subject = record->GetSubjectEntity();
        if (subject == nullptr || !TeamRelations::AreAllied(character->team, subject->team)) return;
        auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(character));
        if (move == nullptr || (TaskNode::GetStatus(move) & 2) != 0 || move->params.waitWhenBlocked == 0)
            return;
        const InteractionRecord* held = Character::GetInteractionRecord(character);
        if (!InteractionRecord::IsValid(held)) return;
        Vec4 at;
        InteractionRecord::GetPoint(held, &at);
        if (DistanceSquared3(at, character->transform.position) <
            kWatchReleaseDistance * kWatchReleaseDistance)
            move->params.waitWhenBlocked = 0;
    }
    // The record's place lies on the navigation data (within the tolerance, across the height)
    // and inside the areas the character may use.
    static bool IsSearchable(const Character* character, const Vec4& at) {
        ProjectedPoint projected;
        Navigation::ProjectPointForCharacter(character, &projected, at, Navigation::kProjectOntoSurface);
        return Navigation::IsPointUsable(character, &projected, kSearchMeshTolerance) &&
               Character::IsPointInAllowedAreas(character, at);
    }
    // The subject is near, stands on the navigation surface and nothing lies between the
    // character and it along that surface.
    static bool SubjectWithinReach(const Character* character, const KnowledgeEntryBase* record) {
        const WorldEntity* subject = record->GetSubjectEntity();
        if (subject == nullptr ||
            DistanceSquared3(subject->transform.position, character->transform.position) >
                kApproachDistance * kApproachDistance)
            return false;
        const Character* other = Character::CastAny(const_cast<WorldEntity*>(subject));
        const LocationRef at = other != nullptr ? other->navigationLocation
                                                : LocationRef::FromPoint(subject->transform.position);
        if (!LocationRef::IsValid(at)) return false;
        const LocationRef from = LocationRef::IsValid(character->navigationLocation)
                                     ? character->navigationLocation
                                     : LocationRef::FromPoint(character->transform.position);
        return RunStraightQuery(from, Minus(subject->transform.position, character->transform.position),
                                kApproachProbeFilter, nullptr) != NavRayQueries::kStopped;
    }

    GameTime stamp = 0;
    GameTime deadline = 0;
    float pointDistance = 0.0f;
};

class StandState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        StampEntry();
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (DefinitionOf(character)->investigationAnnounces == 0)
            ActivateSlotOne(character, kLookControllerType);
        if (!BehaviourModule20::IsOutsideLeadRole(module, character)) {
            if (EquipmentObject* equipment = EquipmentOf(character)) {
                equipment->SetReady(1, 0, 0);
                if ((module->flagsB & BehaviourModule20::kDrawnFromFar) == 0) equipment->Raise();
            }
        }
        if ((module->flagsA & BehaviourModule20::kTargetOfType4) == 0)
            Character::RequestFaceDefault(character, kFacingTime);
    }
    void Exit() override { CancelTask(Owner()); }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (!BehaviourModule20::IsPartnerUnavailable(module) && LeadIsFreeWithPartner(module)) {
            SwitchTo(BehaviourModule20::kWaitState);
            return true;
        }
        if (IsRunning(CurrentTask(character))) return true;
        const int32_t stage = BehaviourModule20::GetLeadStage(module);
        if (stage > module->leadStage && SinceEntry() < kLeadPointWindow) {
            const int32_t kind = BehaviourModule20::IsOutsideLeadRole(module, character) ? 72 : 71;
            if (Character::FindFreeInteractionPoint(character, kind, &module->point, true, nullptr, false) &&
                InteractionRecord::IsValid(&module->point)) {
                module->leadStage = stage;
                module->GoToLeadPoint();
            }
            return true;
        }
        module->leadStage = std::max(module->leadStage, stage);
        SwitchTo(BehaviourModule20::kTask612EState);
        return true;
    }
};

// Nobody leads while the partner could still act.
bool LeadIsFreeWithPartner(const BehaviourModule20* module) {
    return BehaviourModule20::FindRoleHolder(module, BehaviourModule20::kRoleA) == nullptr &&
           !BehaviourModule20::IsContactUnavailable(module, module->partnerHandle);
}

class InvestigateState : public InvestigationState {
public:
    static constexpr uint8_t kLooked = 0x01;
    static constexpr uint8_t kTargetRaised = 0x02;
    static constexpr uint8_t kKeptTargetFlag = 0x04;
    static constexpr uint8_t kMarked = 0x08;

    void Enter(const void* /*argument*/) override;
    void Exit() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        CancelTask(character);
        if (ActorCoordinator* coordinator = Character::GetCoordinator(character);
            coordinator != nullptr && BehaviourModule20::HoldsRole(character, BehaviourModule20::kRoleB))
            ActorCoordinator::DropRole(coordinator, character, BehaviourModule20::kRoleB);
        if ((flags & kMarked) == 0) MarkRecord(module, character);
    }

protected:
    bool Step() override;

private:
    void CountDown(BehaviourModule20* module, Character* character, const KnowledgeEntryBase* record);
    bool Decide(BehaviourModule20* module, Character* character, const KnowledgeEntryBase* record);
    void DelayFirstDecision(const BehaviourModule20* module, Character* character,
                            const KnowledgeEntryBase* record);
    static void MarkRecord(const BehaviourModule20* module, Character* character) {
        if (character->knowledge != nullptr) character->knowledge->MarkByKey(module->recordKey, 8);
    }

    int32_t countdown = 0;
    GameTime deadline = 0;
};

void InvestigateState::Enter(const void* /*argument*/) {
    StampEntry();
    BehaviourModule20* module = Module();
    Character* character = Owner();
    const GameTime now = Now();
    module->investigateStamp = now;
    module->flagsB &= static_cast<uint8_t>(~BehaviourModule20::kRestartRequested);
    flags = (module->flagsA & BehaviourModule20::kTargetOfType4) != 0 ? kKeptTargetFlag : 0;
    const KnowledgeEntryBase* record = RecordOf(character);
    if ((module->flagsA & BehaviourModule20::kUseAltLocation) != 0) {
        module->recordKey = module->altRecordKey;
        module->recordLocation = module->altLocation;
        module->flagsA &= static_cast<uint8_t>(~BehaviourModule20::kUseAltLocation);
    } else if (record != nullptr) {
        module->recordKey = record->Key;
        HandleAndTransform::Init(&module->recordLocation);
        record->GetPosition(&module->recordLocation);
    }
    character->investigating = 1;
    character->investigationStartStamp = now;
    if (character->knowledge != nullptr) character->knowledge->MarkByKey(module->recordKey, 6);
    if (CharacterVariantA* variant = CharacterVariantA::CastAny(character)) {
        if (const CueRecord* cue = CharacterVariantA::GetCurrentCue(variant))
            CharacterVariantA::PlayCue(variant, cue->cueId, 0, 2);
    }
    module->leadStage = 0;
    countdown = kDecisionCountdown;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    bool tookRoleB = false;
    if (coordinator != nullptr &&
        BehaviourModule20::FindRoleHolder(module, BehaviourModule20::kRoleB) == nullptr &&
        BehaviourModule20::CanTakeRole(module, BehaviourModule20::kRoleB))
        tookRoleB = ActorCoordinator::TakeRole(coordinator, character, BehaviourModule20::kRoleB, 0);
    if (!tookRoleB) {
        if (Character* paired = Character::CastAny(Character::GetPairedCharacter(character))) {
            const auto* theirs = dynamic_cast<const KnowledgeEntry*>(RecordOf(paired));
            const auto* ours = dynamic_cast<const KnowledgeEntry*>(record);
            if (theirs != nullptr && ours != nullptr && theirs->SameAs(ours, false)) {
                module->partnerHandle = module->contact;
                module->contact = paired->GetHandle();
            }
        }
    }
    module->flagsA &= static_cast<uint8_t>(~BehaviourModule20::kAnnouncePending);
    module->flagsB &= static_cast<uint8_t>(~(
        BehaviourModule20::kLookOnly | BehaviourModule20::kApproachRunning | BehaviourModule20::kTookRoleA));
    WriteInvestigationLines(character);
    deadline = now;
    flags &= static_cast<uint8_t>(~(kLooked | kTargetRaised));
    module->flagsB &= static_cast<uint8_t>(~BehaviourModule20::kDrawnFromFar);

    const CharacterDefinition* definition = DefinitionOf(character);
    const Character* bound = Character::GetBoundCharacter(character);
    const bool boundHoldsRole =
        bound != nullptr && (BehaviourModule20::HoldsRole(bound, BehaviourModule20::kRoleA) ||
                             BehaviourModule20::HoldsRole(bound, BehaviourModule20::kRoleB));
    if (definition->investigationAnnounces != 0 && record != nullptr &&
        Distance3(PositionOf(record), character->transform.position) >=
            definition->investigationFarDistance) {
        ActivateSlotOne(character, kDrawControllerType);
        Character::SetArmedState(character, 1, false);
        if (EquipmentObject* equipment = EquipmentOf(character)) equipment->Lower();
        Character::SetModeCode(character, 2, -1);
        const Vec4 at = module->recordLocation.transform.position;
        Character::SetBehaviourTarget(character,
                                      Vec4{at.x + kBehaviourTargetOffset.x, at.y + kBehaviourTargetOffset.y,
                                           at.z + kBehaviourTargetOffset.z, at.w},
                                      kBehaviourTargetRate, kBehaviourTargetDwell);
        flags |= kLooked;
        module->flagsB |= BehaviourModule20::kDrawnFromFar;
    } else if (record == nullptr || tookRoleB || boundHoldsRole) {
        module->StartLook(&flags);
    } else {
        DelayFirstDecision(module, character, record);
    }
    if ((module->flagsB & BehaviourModule20::kKeepTracked) == 0) character->trackedHandle.Clear();
    flags &= static_cast<uint8_t>(~(kMarked | BehaviourModule20::kStateHeldBit));
    module->flagsB &= static_cast<uint8_t>(~BehaviourModule20::kShareFromSecond);
    if (record != nullptr && record->Kind == 12) {
        Transform wanted{};
        wanted.position = ApproachPointOf(record, now);
        wanted.rotation = character->transform.rotation;
        Character::ComputeMoveDestination(character, &module->secondLocation.transform, wanted, 0);
        module->flagsB |= BehaviourModule20::kShareFromSecond;
    }
}

void InvestigateState::DelayFirstDecision(const BehaviourModule20* module, Character* character,
                                          const KnowledgeEntryBase* record) {
    (void)module;
    const bool watched = IsOfWatchedClass(record->GetSubjectEntity());
    const DecisionDelay& delay = watched ? kWatchedDelay : kPlainDelay;
    const float distance = Distance3(PositionOf(record), character->transform.position);
    const float byDistance = std::min(std::max((distance - delay.d0) / delay.d1 * delay.h, 0.0f), delay.h);
    const float seconds = byDistance + (watched ? delay.v : 0.0f) + RandomFloat01() * delay.h2;
    deadline += SecondsToTime(seconds);
    if (Character::IsInBlockingState(character)) Module()->flagsB |= BehaviourModule20::kKeepTracked;
}

bool InvestigateState::Step() {
    BehaviourModule20* module = Module();
    Character* character = Owner();
    const KnowledgeEntryBase* record = RecordOf(character);
    if (record == nullptr) return false;
    if (countdown > 0) CountDown(module, character, record);
    if (countdown == 0 && (flags & kMarked) == 0 && SinceEntry() > kMarkAfter) {
        MarkRecord(module, character);
        flags |= kMarked;
    }
    if ((flags & BehaviourModule20::kStateHeldBit) != 0) return false;
    if (Now() < deadline) return true;
    if ((flags & kLooked) == 0) {
        module->StartLook(&flags);
        return true;
    }
    if (countdown > 0) return true;
    if (DefinitionOf(character)->investigationAnnounces != 0) {
        if (SinceEntry() < kAnnounceLinger) return true;
    } else if (IsRunning(CurrentTask(character))) {
        return true;
    }
    return Decide(module, character, record);
}

void InvestigateState::CountDown(BehaviourModule20* module, Character* character,
                                 const KnowledgeEntryBase* record) {
    --countdown;
    const bool holdsRoleB = BehaviourModule20::HoldsRole(character, BehaviourModule20::kRoleB);
    if (countdown == 3 && holdsRoleB) {
        if (Character* successor = BehaviourModule20::FindRoleSuccessor(module)) {
            successor->trackedHandle = character->GetHandle();
            if (successor->knowledge != nullptr) {
                TrackedRecordB copy;
                KnowledgePayload::Assign(&copy.perception, record->GetPerception());
                copy.kind = record->Kind;
                copy.Stamp(Now());
                successor->knowledge->Perceive(&copy);
            }
            module->partnerHandle = module->contact;
            module->contact = successor->GetHandle();
        }
    }
    if (countdown != 0) return;
    Character* holder = BehaviourModule20::FindRoleHolder(module, BehaviourModule20::kRoleA);
    if (holder == nullptr) {
        ActorCoordinator* coordinator = Character::GetCoordinator(character);
        if (coordinator != nullptr && BehaviourModule20::CanTakeRole(module, BehaviourModule20::kRoleA) &&
            ActorCoordinator::TakeRole(coordinator, character, BehaviourModule20::kRoleA, 0)) {
            module->flagsB |= BehaviourModule20::kTookRoleA;
            holder = character;
        } else {
            holder = BehaviourModule20::FindMemberForRole(module, BehaviourModule20::kRoleA, 0);
        }
    }
    module->WriteRoleValues();
    module->watchHandle = holder != nullptr ? holder->GetHandle() : EntityHandle{};
    if ((flags & kTargetRaised) == 0 && holdsRoleB) {
        GameTime seen = kNeverTime;
        record->GetLastStamp(&seen);
        const bool recent = seen != kNeverTime && Now() - seen < kRecentlySeen;
        module->RaiseTargetEvent(record->StateTestA() || recent);
        flags |= kTargetRaised;
    }
}

bool InvestigateState::Decide(BehaviourModule20* module, Character* character,
                              const KnowledgeEntryBase* record) {
    const bool leads = BehaviourModule20::HoldsRole(character, BehaviourModule20::kRoleA);
    if ((module->flagsA & BehaviourModule20::kEscalation3) != 0) {
        if (leads) {
            SwitchTo(BehaviourModule20::kAwaitLeadState);
            return true;
        }
        if (module->contact.Resolve() != nullptr) {
            SwitchTo(BehaviourModule20::kTask612EState);
            return true;
        }
        return false;
    }
    if (!record->IsResolved(0)) return false;
    module->visitCount = 0;
    if (BehaviourModule20::IsMemberAlreadyEngaged(module, character)) {
        SwitchTo(BehaviourModule20::kHoldState);
    } else if (leads) {
        SwitchTo(BehaviourModule20::kAlertMoveState);
    } else if (BehaviourModule20::IsOutsideLeadRole(module, character) && BoundInModeThree(character)) {
        SwitchTo(BehaviourModule20::kWaitState);
    } else {
        SwitchTo(BehaviourModule20::kInvestigateState);
    }
    return true;
}

// A variant-C character among the character and its bound one (the character first) whose
// bound character is in mode 3.
bool BoundInModeThree(const Character* character) {
    const Character* bound = Character::GetBoundCharacter(character);
    if (bound == nullptr) return false;
    for (const Character* candidate : {character, bound}) {
        const CharacterVariantC* variant = CharacterVariantC::CastAny(const_cast<Character*>(candidate));
        if (variant == nullptr) continue;
        const Character* itsBound = Character::GetBoundCharacter(variant);
        if (itsBound != nullptr && itsBound->GetMode() == 3) return true;
    }
    return false;
}

class Task612EState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override {
        Task612EParams params;
        Task612EParams::Init(&params);
        PushTask(Owner(), Task612E::kTypeId, params);
    }
    void Exit() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (IsWatchedVariant(character)) {
            if (EquipmentObject* equipment = EquipmentOf(character)) {
                equipment->SetReady(1, 1, 0);
                equipment->Lower();
            }
        }
        if ((module->flagsA & BehaviourModule20::kStopRequested) != 0) {
            if (const CharacterVariantC* variant = CharacterVariantC::CastAny(character)) {
                if (const Character* bound = Character::GetBoundCharacter(variant)) {
                    (void)bound->GetHandle().ResolveAndTouch();
                    character->modeFlag = bound->modeFlag;
                }
            }
        }
        CancelTask(character);
    }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (IsRunning(CurrentTask(character)) && BehaviourModule20::IsMemberAlreadyEngaged(module, character))
            return true;
        if (AnotherMemberLeads(character)) return false;
        SwitchTo(BehaviourModule20::HoldsRole(character, BehaviourModule20::kRoleA)
                     ? BehaviourModule20::kAlertMoveState
                     : BehaviourModule20::kInvestigateState);
        return true;
    }

private:
    static bool AnotherMemberLeads(const Character* character) {
        return WithPairGroup(character, [character](const CharacterGroup* group) {
            return CharacterGroup::AnyMember(group, [character](const GroupMember& record) {
                const Character* member = Character::CastAny(record.character.Resolve());
                return member != nullptr && member != character && !member->IsInactive() &&
                       BehaviourModule20::HoldsRole(member, BehaviourModule20::kRoleA);
            });
        });
    }
};

class WaitState : public InvestigationState {
public:
    void Enter(const void* /*argument*/) override { StampEntry(); }
    void Exit() override { CancelTask(Owner()); }

protected:
    bool Step() override {
        BehaviourModule20* module = Module();
        Character* character = Owner();
        if (!BehaviourModule20::IsPartnerUnavailable(module)) {
            const KnowledgeEntryBase* record = RecordOf(character);
            if (LeadIsFreeWithPartner(module) || (record != nullptr && !record->IsResolved(0))) {
                SwitchTo(BehaviourModule20::kWaitState);
                return true;
            }
        }
        if (BehaviourModule20::IsOutsideLeadRole(module, character) && SinceEntry() > kWaitRestartAfter) {
            SwitchTo(BehaviourModule20::kWaitState);
            return true;
        }
        if (BehaviourModule20::GetLeadStage(module) > module->leadStage)
            SwitchTo(BehaviourModule20::kInvestigateState);
        return true;
    }
};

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
    return ModuleSteps::StateAt(kStates, state);
}

void BehaviourModule20::SwitchToState(BehaviourModule20* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

size_t BehaviourModule20::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

void BehaviourModule20::PassMessageToState(const NamedMessage* message) {
    // Every state of the module is an investigation state.
    if (RunnerState* state = runner.GetCurrent()) static_cast<InvestigationState*>(state)->OnMessage(message);
}

// ---- the steps the states share ----

void BehaviourModule20::StartLook(uint8_t* stateFlags) {
    Character* character = owner;
    flagsB &= static_cast<uint8_t>(~kKeepTracked);
    if (RecordOf(character) == nullptr) return;
    WriteEventValues();
    if (Character::IsEquipBlocked(character)) return;
    if (PushLookTask()) {
        if (character->IsIdleState()) Character::EquipReadyItemOfKind4(character, 0);
    }
    ApplyLookModeCode();
    *stateFlags |= 0x01;
}

void BehaviourModule20::RestoreModeCode() {
    Character::SetModeCode(owner, savedModeCode, -1);
}

void BehaviourModule20::ApplyLookModeCode() {
    const int32_t code = IsWatchedVariant(owner)                            ? 1
                         : DefinitionOf(owner)->investigationAnnounces != 0 ? 2
                                                                            : 5;
    Character::SetModeCode(owner, code, -1);
}

uint64_t BehaviourModule20::StateMessageHook(uint8_t* stateFlags, const NamedMessage* message) {
    if (message->id != kStateHoldMessage) return message->id;
    if ((*stateFlags & 0x01) == 0) *stateFlags |= kStateHeldBit;
    return 0;
}

bool BehaviourModule20::PushLookTask() {
    Character* character = owner;
    const KnowledgeEntryBase* record = RecordOf(character);
    if (record == nullptr || IsBlockedByComponentE(character) || character->IsExcludedFromGroup())
        return false;
    const ScopedProfile profile(&g_stepProfiles[kLookProfile]);
    TaskFC99Params params;
    TaskFC99Params::Init(&params);
    const Vec4 look = recordLocation.transform.position;
    params.target = look;
    int32_t first = 1;
    if (const CharacterVariantC* variant = CharacterVariantC::CastAny(character)) {
        const Character* bound = Character::GetBoundCharacter(variant);
        if (bound != nullptr && bound->GetMode() == 3) first |= 0x1000;
    }
    params.requestKey = static_cast<uint64_t>(first);
    params.requestValue = static_cast<uint64_t>(static_cast<int64_t>(savedModeCode));
    params.requestFloat = kLookTaskValue;
    uint8_t options = 0x02;
    if (!IsWatchedVariant(character)) options |= 0x01;
    if (record->Kind == 12) {
        ActivateTracking(character, record);
    } else {
        ActivateSlotOne(character, kLookControllerType);
        options |= 0x20;
    }
    RaiseEquipment(character);
    if ((flagsA & kTargetOfType4) != 0) {
        const Vec4 forward = Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        const float reach = Character::GetRadius(character) + kLookOriginOffset;
        const Vec4 origin = Vec4{character->transform.position.x + forward.x * reach,
                                 character->transform.position.y + forward.y * reach,
                                 character->transform.position.z + forward.z * reach, 1.0f};
        const Vec4 along = DistanceSquared3(origin, look) > kLookPointLimitSq ? Minus(look, origin) : forward;
        const Quat facing = FacingAlong(along);
        params.requestVector = Vec4{facing.x, facing.y, facing.z, facing.w};
        options |= 0x04;
    }
    params.options = options;
    PushTask(character, TaskFC99Params::kTypeId, params);
    return true;
}

bool BehaviourModule20::StartApproachMove() {
    Vec4 destination{};
    if ((flagsB & kApproachRunning) != 0 || !ComputeApproachTransform(&destination, &approachTransform))
        return false;
    MoveToTaskParams params;
    InitMove(&params, destination, 1, 0);
    FaceTowards(&params, approachTransform.position);
    PushTask(owner, MoveToTaskParams::kTypeId, params);
    flagsB |= kApproachRunning;
    return true;
}

bool BehaviourModule20::VisitSearchPoint(uint8_t* stateFlags, float* outDistance) {
    Character* character = owner;
    if (!InteractionRecord::IsValid(&point)) return false;
    const ScopedProfile profile(&g_stepProfiles[kVisitProfile]);
    const KnowledgeEntryBase* record = RecordOf(character);
    const CharacterDefinition* definition = DefinitionOf(character);
    if (record != nullptr && record->Kind == 12 && IsMoving(record) &&
        DistanceSquared3(character->transform.position, recordLocation.transform.position) <=
            kApproachDistance * kApproachDistance &&
        !ComputeApproachTransform(nullptr, &approachTransform))
        *stateFlags |= 0x01;
    const bool lookOnly =
        definition->investigationLooksOnly != 0 || (*stateFlags & 0x01) != 0 || (flagsB & kDrawnFromFar) != 0;
    flagsB = static_cast<uint8_t>(lookOnly ? flagsB | kLookOnly : flagsB & ~kLookOnly);
    if (lookOnly) {
        if ((flagsA & kTargetOfType4) == 0) PushTurnToRecord();
        return false;
    }
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    bool watched = Character::NavDistanceTo(character, at.position, 0) > kFarVisitDistance ||
                   (record != nullptr && record->IsSeen());
    if (definition->investigationSparesAllies != 0 && record != nullptr) {
        const WorldEntity* subject = record->GetSubjectEntity();
        if (subject != nullptr && TeamRelations::AreAllied(character->team, subject->team)) watched = false;
    }
    const EngineObject* object = InteractionRecord::GetObject(&point);
    if (object == nullptr || (object->kind & ~8u) != 0) {
        MoveToTaskParams params;
        InitMove(&params, at.position, 0, 0);
        params.destinationObject = point.objectId != 0 ? point.objectId : ObjectId::kNone;
        params.waitWhenBlocked = watched ? 1 : 0;
        if (!IsWatchedVariant(character)) FaceTowards(&params, recordLocation.transform.position);
        PushTask(character, MoveToTaskParams::kTypeId, params);
    } else {
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = point.objectId;
        params.targetLocation = LocationRef::At(at.position);
        params.settings.flagA = watched ? 1 : 0;
        PushTask(character, Task4DBDParams::kTypeId, params);
    }
    ++visitCount;
    Character::SetInteractionRecord(character, point, false);
    float distance = 0.0f;
    if (!character->NavTryDistanceTo(at.position, &distance))
        distance = Distance3(character->transform.position, at.position);
    *outDistance = distance;
    return true;
}

void BehaviourModule20::PutLocationTag() {
    TagSet* tags = &owner->engagement.tags;
    TagValue value = TagValue::SharedDefault();
    value.position = recordLocation.transform.position;
    value.rotation = Quat{};
    value.flags = TagValue::kFlagA | TagValue::kFlagB;
    value.type = kLocationTagType;
    TagSet::Put(tags, kLocationTag, value);
}

void BehaviourModule20::RemoveLocationTag() {
    TagSet::Remove(&owner->engagement.tags, kLocationTag);
}

void BehaviourModule20::PushTurnToRecord() {
    Task5E3EParams params;
    Task5E3EParams::Init(&params);
    params.mode = Task5E3EParams::kTurnToPoint;
    params.point = Transform::InverseRotate(
        &owner->transform, Minus(recordLocation.transform.position, owner->transform.position));
    PushTask(owner, Task5E3EParams::kTypeId, params);
}

int32_t BehaviourModule20::GoToLeadPoint() {
    const ScopedProfile profile(&g_stepProfiles[kLeadPointProfile]);
    Character* character = owner;
    if (DefinitionOf(character)->investigationLooksOnly != 0) {
        if ((flagsA & kTargetOfType4) == 0) PushTurnToRecord();
        return 0;
    }
    Transform at;
    InteractionRecord::GetTransform(&point, &at);
    MoveToTaskParams params;
    InitMove(&params, at.position, 0, 0);
    params.destinationObject = point.objectId != 0 ? point.objectId : ObjectId::kNone;
    FaceTowards(&params, recordLocation.transform.position);
    params.settings.flagA = Character::NavDistanceTo(character, at.position, 0) > kFarMoveDistance ? 1 : 0;
    PushTask(character, MoveToTaskParams::kTypeId, params);
    Character::SetInteractionRecord(character, point, false);
    return 1;
}

namespace {

// The level line from the subject's first approach bone to its second; false unless its
// model names both apart.
bool SubjectBoneLine(const WorldEntity* subject, Vec4* out) {
    const EntityModel* model = Entity::GetModel(subject);
    const EntityParameterSet* bones = model != nullptr ? model->parameters : nullptr;
    Vec4 a;
    Vec4 b;
    if (bones == nullptr || !EntityParameterSet::TryGet(bones, kApproachBoneA, &a) ||
        !EntityParameterSet::TryGet(bones, kApproachBoneB, &b))
        return false;
    *out = Vec4{b.x - a.x, 0.0f, b.z - a.z, 0.0f};
    return Length3(*out) > 0.0f;
}

// The approach before it is tested: a stand-off from the subject's place `at` toward the
// character, facing that way or along the subject's bone line; false with no way to face.
bool PlaceApproach(const Character* character, const WorldEntity* subject, const Vec4& at, Transform* out) {
    Vec4 facing = Minus(character->transform.position, at);
    facing.y = 0.0f;
    const float length = Length3(facing);
    if (length <= 0.0f) return false;
    facing = facing * (1.0f / length);
    out->position =
        Vec4{at.x + facing.x * kApproachStandOff, at.y, at.z + facing.z * kApproachStandOff, 1.0f};
    // The bones' line, turned to the character's side, takes over the facing and carries the
    // point along it.
    Vec4 line;
    if (SubjectBoneLine(subject, &line)) {
        if (Dot3(line, facing) < 0.0f) line = line * -1.0f;
        facing = line;
        out->position = out->position + line * kApproachLineFraction;
    }
    out->rotation = FacingAlong(facing);
    return true;
}

// Where the character walks to meet the approach, brought onto the navigation surface.
Vec4 ApproachDestination(const Character* character, const Transform& approach) {
    // The character's named point, taken in its own frame, is where it meets the approach point.
    Vec4 offset = kApproachDestinationOffset;
    Vec4 named;
    if (character->GetNamedPoint(kApproachNamedPoint, &named))
        offset = Transform::InverseRotate(&character->transform, Minus(named, character->transform.position));
    const Vec4 destination = approach.position + Transform::Rotate(&approach, offset);
    ProjectedPoint projected;
    Navigation::ProjectPointForCharacter(character, &projected, destination, Navigation::kProjectOntoSurface);
    if (projected.surface == kNoPosition) return destination;
    return Vec4{projected.surface.x, projected.surface.y, projected.surface.z, 1.0f};
}

}  // namespace

bool BehaviourModule20::ComputeApproachTransform(Vec4* outDestination, Transform* outTransform) {
    Character* character = owner;
    if (PlayerRecordAllowsLink(character) && Character::CastAny(contact.Resolve()) == nullptr) return false;
    const KnowledgeEntryBase* record = RecordOf(character);
    if (record == nullptr || (flagsA & kEscalation2) != 0 || record->Kind != 12) return false;
    ActorCoordinator* coordinator = Character::GetCoordinator(character);
    const WorldEntity* subject = record->GetSubjectEntity();
    if (coordinator == nullptr || subject == nullptr) return false;
    if (LockedCounter::Get(&coordinator->sharedCounter) != 0) {
        const CharacterVariantA* variant = CharacterVariantA::CastAny(const_cast<WorldEntity*>(subject));
        if (variant == nullptr || variant->boundCharacter.Resolve() != character) return false;
    }
    Vec4 probe = subject->transform.position;
    if (const Character* other = Character::CastAny(const_cast<WorldEntity*>(subject)))
        other->GetProbePosition(&probe);
    const LocationRef location = LocationRef::FromPoint(probe);
    if (!LocationRef::IsValid(location) || LocationRef::GetRegion(&location) == nullptr) return false;
    const Vec4 at = LocationRef::GetPosition(location);
    if (!Character::NavTestPoint(character, at, 0)) return false;
    Transform approach;
    if (!PlaceApproach(character, subject, at, &approach)) return false;
    const int32_t probeCode =
        RunStraightQuery(location, Minus(approach.position, at), kApproachProbeFilter, nullptr);
    if (probeCode != NavRayQueries::kReached && probeCode != NavRayQueries::kStopped) return false;
    if (std::fabs(approach.position.y - subject->transform.position.y) > kApproachHeightLimit) return false;
    *outTransform = approach;
    if (outDestination != nullptr) *outDestination = ApproachDestination(character, approach);
    return true;
}

uint8_t BehaviourModule20::investigationLinesOff = 0;

// Filed under its slot, so a character whose type lists slot 20 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule20>(20);
