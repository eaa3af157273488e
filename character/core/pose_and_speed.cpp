#include <algorithm>
#include <atomic>
#include <string>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/pose_values.h"
#include "character/class/shared_settings.h"
#include "engine/actors/focus_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/core/run_summary.h"
#include "engine/world/area_service.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "options/tier_record1.h"

namespace {

// The crowd role whose holders lower the pose scalar, and the scalar's base and step.
constexpr uint64_t kCrowdRole = 0x3452d12a5fdb629e;
constexpr float kCrowdPoseBase = 1.0f;
constexpr float kCrowdPoseStep = 0.25f;

std::atomic<uint64_t> g_playRates{0};
std::atomic<uint64_t> g_playRatesOffOne{0};

// "4800 set (0 away from 1)"
std::string DescribePlayRates() {
    const uint64_t set = g_playRates.load();
    if (set == 0) return "";
    return std::to_string(set) + " set (" + std::to_string(g_playRatesOffOne.load()) + " away from 1)";
}

const RunSummary::Registration kPlayRateSummary{"play rates", &DescribePlayRates};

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
    if (character->IsInOverrideState() || HasNoEnabledModules(character)) SetEntityPoseScalarOne(character);
    float rate = pose->rateFactors[0] * pose->rateFactors[1] * pose->rateFactors[2] * pose->rateFactors[3];
    const RateSource* source = GetRateSource(character);
    rate *= source != nullptr ? source->GetRate() : 1.0f;
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type != nullptr && type->tierRateFlag) rate *= GetTierRecord1()->rate;
    pose->rate = rate;
    g_playRates.fetch_add(1, std::memory_order_relaxed);
    if (rate != 1.0f) g_playRatesOffOne.fetch_add(1, std::memory_order_relaxed);
    if (RateTarget* target = character->GetRateTarget()) target->rate = rate;
}

void Character::UpdateCrowdPoseScalar(Character* character) {
    const ActorCoordinator* coordinator = GetCoordinator(character);
    const int32_t a =
        coordinator != nullptr ? ActorCoordinator::CountRoleHolders(coordinator, kCrowdRole) : 0;
    const int32_t n = crowdPoseCount;
    const int32_t c = n < 3 ? 1 : (n == 3 ? n - 1 : 2);
    const float share = static_cast<float>(std::min(a, c)) * kCrowdPoseStep / static_cast<float>(c);
    SetEntityPoseScalar(character, kCrowdPoseBase - share);
}

float Character::GetSpeedCap(const Character* character, uint32_t type) {
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    float cap = 0.0f;
    if (type == 0)
        cap = 1.0f;
    else if (type <= 2)
        cap = record != nullptr ? record->speedCaps[type - 1] : 1.0f;
    return std::min(cap, AreaService::GetSpeedFactor(GetAreaService(), character->transform.position));
}

float Character::GetMoveSpeed(Character* character, uint32_t type, const void* /*unused*/, float value) {
    BehaviourModule* module = character->activeModule;
    const float m =
        module != nullptr ? module->GetMultiplier(character, static_cast<int32_t>(type), value) : 1.0f;
    const CharacterTypeRecord* record = character->typeRef.typeRecord;
    const float base = record != nullptr ? record->baseSpeed : 1.0f;
    return base * character->speedScale * m * GetSpeedCap(character, type);
}

float Character::GetSharedSpeedValue() const {
    return GetSharedSettingsRecord()->speedValue;
}

bool Character::IsEngineFocusCharacter() const {
    if (!CanBeFocus()) return false;
    const FocusSource* source = GetEngineFocusSource();
    if (source == nullptr || !source->IsActive() || source->character == nullptr) return false;
    return source->character->GetHandle() == GetHandle();
}
