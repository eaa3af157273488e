#include "behaviour/modules/behaviour_module11.h"

#include <algorithm>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/players/player_entities.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

// Each state keeps its tick's answer, which is what the continuation reads.
template <bool (BehaviourModule11::*StateTick)()>
class TickingState : public RunnerState {
public:
    bool Tick() override {
        goOn = (static_cast<BehaviourModule11*>(owner)->*StateTick)();
        return goOn;
    }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

// The calm measures no time; only the alarm keeps its entry stamp.
using CalmStateObject = TickingState<&BehaviourModule11::CalmTick>;

class AlarmStateObject : public TickingState<&BehaviourModule11::AlarmTick> {
public:
    void Enter(const void* /*argument*/) override {
        auto* module = static_cast<BehaviourModule11*>(owner);
        module->stateEnteredAt = VariantESteps::Now(module);
        module->AlarmEnter();
    }
};

bool PassesRelation(const Character* character, const WorldEntity* other) {
    return TeamRelations::Test(character->team, other->team);
}

}  // namespace

const StateDescriptor BehaviourModule11::kCalmState = MakeStateDescriptor<CalmStateObject>("calm");
const StateDescriptor BehaviourModule11::kAlarmState = MakeStateDescriptor<AlarmStateObject>("alarm");

size_t BehaviourModule11::GetLargestStateSize() const {
    return std::max(sizeof(CalmStateObject), sizeof(AlarmStateObject));
}

bool BehaviourModule11::IsIn(const StateDescriptor* state) const {
    return ModuleSteps::IsInState(runner, state);
}

void BehaviourModule11::EnterCalmState() {
    StateRunner::SwitchTo(&runner, &kCalmState);
}
void BehaviourModule11::EnterAlarmState() {
    StateRunner::SwitchTo(&runner, &kAlarmState);
}

bool BehaviourModule11::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    if (e->GetHeldItem() != nullptr || e->IsBusy() || Character::IsOwnedHeldItemEngaged(e) ||
        e->selectedEntry == 1)
        return false;
    return e->IsAlertState();
}

void BehaviourModule11::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    e->controlValue = 0.0f;
    Character::SetModeCode(e, 0, -1);
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    if (CharacterComponent22* actions = VariantESteps::GetActionComponent(e)) actions->StartAlert();
    CharacterVariantE::SetAnimationTag(e, kCalmTag);
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    EnterCalmState();
}

bool BehaviourModule11::Update(Character* character) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || e->GetCurrentItem() != nullptr || (moduleFlags & kStopRequested) != 0) return false;
    return IsIdle(this);
}

uint64_t BehaviourModule11::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    RequestStop();
    return 0;
}

void BehaviourModule11::End(Character* character) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    e->controlValue = e->controlQueryValue;
    if (CharacterComponent22* actions = VariantESteps::GetActionComponent(e)) actions->StopAlert();
    CharacterVariantE::SetAnimationTag(e, kEndTag);
    if (e->pendingModuleIndex != -1) e->ResetQuery(0);
}

void BehaviourModule11::OnMessage(Character* character, NamedMessage* message) {
    if (CharacterVariantE::Cast(character) == nullptr) return;
    if (message->id == kStateQuery)
        message->result = TypedValue::MakeBool(IsIn(&kCalmState) || IsIn(&kAlarmState));
    if (message->id == kActiveModuleQuery) message->result = TypedValue::MakeBool(true);
}

int32_t BehaviourModule11::CollectRelatedCharacters(const Character* character, EntityHandle* out,
                                                    int32_t maximum) {
    if (maximum <= 0) return 0;
    int32_t count = 0;
    AppState* app = AppState::Get();
    const int32_t players = app != nullptr ? app->GetPlayerCount(0) : 0;
    for (int32_t i = 0; i < players && count < maximum; ++i)
        if (const WorldEntity* player = PlayerEntities::Get(i, 0)) out[count++] = player->GetHandle();
    ModuleSteps::WalkCharacters([&](Character* other) {
        if (count >= maximum) return false;
        if (other != character && PassesRelation(character, other) && (other->flags & kExcludedFromScan) == 0)
            out[count++] = other->GetHandle();
        return true;
    });
    return count;
}

bool BehaviourModule11::AnyRelatedCharacterRated(const Character* character) {
    EntityHandle related[kRelatedCapacity];
    const int32_t count = CollectRelatedCharacters(character, related, kRelatedCapacity);
    for (int32_t i = 0; i < count; ++i) {
        const WorldEntity* other = related[i].Resolve();
        if (other == nullptr || !PassesRelation(character, other)) continue;
        if (character->knowledge == nullptr) continue;
        character->knowledge->Lock.LockShared();
        const float value = character->knowledge->GetValueOrDefault(related[i], 0.0f);
        character->knowledge->Lock.UnlockShared();
        if (value > 0.0f) return true;
    }
    return false;
}

bool BehaviourModule11::CalmTick() {
    const CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr || !e->IsAlertState()) return false;
    if (AnyRelatedCharacterRated(e)) EnterAlarmState();
    return true;
}

void BehaviourModule11::AlarmEnter() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    if (e->reactionPlaying == 0)
        if (CharacterComponent22* actions = VariantESteps::GetActionComponent(e))
            actions->StartReaction(kAlarmEvent);
    PostCharacterValueEvent(kAlarmEvent, e, kAlarmEventValue);
    PostNamedMessage(e->GetHandle(), GetGlobalMessageQueue(), kAlarmMessage, EntityHandle{});
}

bool BehaviourModule11::AlarmTick() {
    const CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return false;
    if (VariantESteps::Now(this) - stateEnteredAt <= SecondsToWorldTime(kAlarmSeconds)) return true;
    if (!AnyRelatedCharacterRated(e)) EnterCalmState();
    return true;
}

// Filed under its slot, so a variant-E character whose type lists slot 11 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule11>(11);
