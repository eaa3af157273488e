#include "behaviour/modules/behaviour_module20.h"

#include <algorithm>

#include "character/class/character.h"
#include "engine/world/messages.h"
#include "knowledge/actor_coordinator.h"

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
class AlertMoveState : public InvestigationState {};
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

BehaviourModule20::BehaviourModule20() : BehaviourModule("BehaviourModule20") {
    // Other members tell the module by this id whatever its name text.
    nameId = kNameId;
}

bool BehaviourModule20::HoldsRole(const Character* character, uint64_t role) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    return coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, role);
}

Character* BehaviourModule20::FindRoleHolder(const BehaviourModule20* module, uint64_t role) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(module->owner);
    if (coordinator == nullptr) return nullptr;
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* it = MemberHandleSet::Begin(members); it != MemberHandleSet::End(members); ++it) {
        Character* member = Character::CastAny(it->Resolve());
        if (member != nullptr && ActorCoordinator::HasRole(coordinator, member, role)) return member;
    }
    return nullptr;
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
        if (Character::GetSecondaryKnowledgeRecord(character) == nullptr) return 0;
        return module->leadStage;
    }
    Character* holder = FindRoleHolder(module, kRoleA);
    if (holder == nullptr) return 0;
    TypedValue answer;
    SendNamedMessage(&answer, holder->GetHandle(), kLeadStageMessage, holder->GetHandle());
    // A member sees at most stage 1 of the leader's.
    return std::min(answer.GetInt(), 1);
}

void BehaviourModule20::NoteTargetEvent(const BehaviourModule20* module) {
    SharedHandleTable::Add(SharedHandleTable::Get(), module->owner->GetHandle());
}

bool BehaviourModule20::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return Character::GetCoordinator(character) != nullptr &&
           Character::GetSecondaryKnowledgeRecord(character) != nullptr;
}

void BehaviourModule20::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    flagsA = 0;
    flagsB = 0;
    activationStamp = GetOwnerClock(this)->now;
    reportValue = 0.0f;
    pointDistance = -1.0f;
    leadStage = 0;
    contact = EntityHandle{};
    partnerHandle = EntityHandle{};
    SwitchToState(this, 0);
}

bool BehaviourModule20::Update(Character* character) {
    if ((flagsA & kStopRequested) != 0 || Character::GetCoordinator(character) == nullptr) return false;
    return BehaviourModule::IsIdle(this);
}

void BehaviourModule20::End(Character* character) {
    SharedHandleTable::Remove(SharedHandleTable::Get(), character->GetHandle());
    controlMode = 0;
}

uint64_t BehaviourModule20::OnSwitchRequest(Character* /*character*/, const char* /*first*/, const char* /*second*/) {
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
            break;
        case kReportMessage:
            message->result = TypedValue::MakeFloat(reportValue);
            break;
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
