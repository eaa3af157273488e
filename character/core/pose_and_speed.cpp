/*
 * Works out how fast a character animates and moves, how far it reaches and whether it is the
 * engine's focus, and passes on knowledge updates and timed actions. The methods mostly stand
 * alone, but GetMoveSpeed builds on GetSpeedCap, and the two timed actions share one gate.
 * UpdatePlayRate also feeds process-wide counters that the run summary prints.
 */
#include <algorithm>
#include <atomic>
#include <string>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/pose_values.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "components/character_component3.h"
#include "components/timed_action_component.h"
#include "engine/actors/focus_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/core/run_summary.h"
#include "engine/spatial/area_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_relay.h"
#include "options/tier_record1.h"

namespace {

// The crowd role whose holders lower the pose scalar, and the scalar's base and step.
constexpr uint64_t kCrowdRole = 0x3452d12a5fdb629e;
constexpr float kCrowdPoseBase = 1.0f;
constexpr float kCrowdPoseStep = 0.25f;
// How much wider than its probe a character reaches when offset.
constexpr float kReachMargin = 0.25f;

// The counters are raised with relaxed ordering, as they guard no other data; a summary taken
// during play may see one raised before the other.
std::atomic<uint64_t> g_playRates{0};
std::atomic<uint64_t> g_playRatesOffOne{0};

// "4800 set (0 away from 1)"
std::string DescribePlayRates() {
    const uint64_t set = g_playRates.load();
    if (set == 0) return "";
    return std::to_string(set) + " set (" + std::to_string(g_playRatesOffOne.load()) + " away from 1)";
}

const RunSummary::Registration kPlayRateSummary{"play rates", &DescribePlayRates};

// Action `index` of the timed component, when the definition's bit for it is set, the component
// is free and the definition's delay has passed since the component last fired it.
void FireTimedAction(Character* character, int32_t index, uint64_t a, uint64_t b) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(character);
    if ((definition->timedActionFlags & (1u << index)) == 0) return;
    TimedActionComponent* timed = CharacterComponentTable::GetTimedComponent(character->GetComponentTable());
    if (timed == nullptr || timed->IsBusy()) return;
    const GameTime now = NowOf(character);
    // A request that comes too early is dropped, not queued: with a delay of 2 seconds, one made
    // 1.5 seconds after the last does nothing.
    if (now - timed->lastAction[index] < SecondsToClockTicks(definition->timedActionDelays[index])) return;
    TimedActionComponent::StartAction(timed, index, now, a, b, 0);
}

}  // namespace

int32_t Character::crowdPoseCount = 3;

AnimPlayback* Character::SetPoseWeightOne(Character* character) {
    AnimPlayback* pose = AnimationComponent::GetPlayback(Entity::GetAnimationComponent(character));
    if (pose != nullptr) pose->weight = 1.0f;
    return pose;
}

void Character::UpdatePlayRate(Character* character) {
    AnimPlayback* pose = AnimationComponent::GetPlayback(Entity::GetAnimationComponent(character));
    if (pose == nullptr) return;
    // Done before the factors are multiplied, so a factor it changes already counts in this rate.
    if (character->IsInOverrideState() || HasNoEnabledModules(character)) SetEntityPoseScalarOne(character);
    // The factors multiply, so a single zero stops playback. Factors of 1, 0.75, 1 and 1 with a
    // source rate of 2 give 1.5; a missing source counts as 1.
    float rate = pose->rateFactors[0] * pose->rateFactors[1] * pose->rateFactors[2] * pose->rateFactors[3];
    const RateSource* source = GetRateSource(character);
    rate *= source != nullptr ? source->GetRate() : 1.0f;
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type != nullptr && type->tierRateFlag) rate *= GetTierRecord1()->rate;
    pose->rate = rate;
    g_playRates.fetch_add(1, std::memory_order_relaxed);
    // An exact comparison, so a product that misses one only by rounding is counted too.
    if (rate != 1.0f) g_playRatesOffOne.fetch_add(1, std::memory_order_relaxed);
    if (RateTarget* target = character->GetRateTarget()) target->rate = rate;
}

void Character::UpdateCrowdPoseScalar(Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    const int32_t a =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kCrowdRole) : 0;
    const int32_t n = crowdPoseCount;
    // The number of holders that count: 1 below a crowd count of 3, otherwise 2. It is never zero,
    // so the division below is defined.
    const int32_t c = n < 3 ? 1 : (n == 3 ? n - 1 : 2);
    // Dividing by the same limit keeps the full drop at 0.25. With the default count of 3, no
    // holder gives 1, one gives 0.875, and two or more give 0.75.
    const float share = static_cast<float>(std::min(a, c)) * kCrowdPoseStep / static_cast<float>(c);
    SetEntityPoseScalar(character, kCrowdPoseBase - share);
}

// Type 0 has a cap of 1, and types 1 and 2 read the record's first and second caps. A higher type
// keeps 0, so its cap cannot rise above zero.
float Character::GetSpeedCap(const Character* character, uint32_t type) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    float cap = 0.0f;
    if (type == 0)
        cap = 1.0f;
    else if (type <= 2)
        cap = record != nullptr ? record->speedCaps[type - 1] : 1.0f;
    // The area can only lower the cap: 0.8 in an area with factor 0.5 becomes 0.5.
    return std::min(cap, AreaService::GetSpeedFactor(GetAreaService(), character->transform.position));
}

float Character::GetMoveSpeed(Character* character, uint32_t type, const void* /*unused*/, float value) {
    BehaviourModule* module = character->activeModule;
    const float m =
        module != nullptr ? module->GetMultiplier(character, static_cast<int32_t>(type), value) : 1.0f;
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    const float base = record != nullptr ? record->baseSpeed : 1.0f;
    // A missing module or type record counts as 1 in its place. A base of 4, a scale of 1, a
    // multiplier of 0.5 and a cap of 0.8 give 1.6.
    return base * character->speedScale * m * GetSpeedCap(character, type);
}

float Character::GetSharedSpeedValue() const {
    return GetSharedSettingsRecord()->speedValue;
}

bool Character::IsEngineFocusCharacter() const {
    if (!CanBeFocus()) return false;
    const FocusSource* source = GetEngineFocusSource();
    if (source == nullptr || !source->IsActive() || source->character == nullptr) return false;
    // Compares handles, not addresses, so identity rests on what the handle names.
    return source->character->GetHandle() == GetHandle();
}

Character::ReachPair Character::GetOffsetReach() const {
    const auto* reaction = static_cast<const CharacterComponent3*>(
        ComponentTable::Get(componentTable, CharacterComponentTable::kHitReactionSlot));
    // While the component reports its mode bit, both values are the default reach and the margin
    // is not added. Otherwise a probe radius of 0.5 gives 0.75 and 0.5.
    if (reaction != nullptr && CharacterComponent3::ReportsModeBit(reaction)) {
        const float reach = GetDefaultReach();
        return {reach, reach};
    }
    const float radius = GetProbeRadius();
    return {radius + kReachMargin, radius};
}

void Character::ForwardKnowledgeUpdate(Character* character, const EntityHandle& handle, uint64_t value,
                                       uint64_t other) {
    // The character's own knowledge is updated before the relay is told; either may be absent
    // without holding back the other.
    if (character->knowledge != nullptr) character->knowledge->ApplyUpdate({value, handle}, other);
    if (EventRelay* relay = character->GetEventRelay()) EventRelay::Update(relay, {handle}, value);
}

void Character::FireTimedActionA(Character* character, uint64_t a, uint64_t b) {
    FireTimedAction(character, 0, a, b);
}

void Character::FireTimedActionB(Character* character, uint64_t a, uint64_t b) {
    // Action B has one gate more than action A: a counter of 1 or above blocks it before the
    // shared checks run.
    if (character->counterWord >= 1) return;
    FireTimedAction(character, 1, a, b);
}
