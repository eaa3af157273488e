/*
 * Plays two animation clips on a prop and sets the second clip's weight from the game clock.
 * ReadParameters has the two animation parameters declared and a first Update run; after that the
 * prop's own logic component calls Update on each tick. Update passes both weights to
 * SetParameter, which starts a clip only where none is playing. Counters and the lowest and
 * highest pulse are shared by all instances and feed a run summary line.
 */
#include "entities/types/clock_driven_entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/core/game_time.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity_state.h"
#include "entities/base/component_base.h"
#include "options/game_clock.h"

ClassDescriptor ClockDrivenEntity::descriptor{};

namespace {

const bool kRegistered = RegisterClass<ClockDrivenEntity>(ClockDrivenEntity::kTypeHash, kPropEntityType,
                                                          0x10000, ClassFactoryOf<ClockDrivenEntity>);

std::atomic<int32_t> g_spawned{0};
std::atomic<int32_t> g_updates{0};
std::atomic<int32_t> g_restarts{0};
std::mutex g_pulseLock;
bool g_pulseSeen = false;
float g_pulseLow = 0.0f;
float g_pulseHigh = 0.0f;

// The first sample sets both bounds. Without the flag the low bound would stay at its initial 0:
// samples 0.5 and 0.309 give 0.309 to 0.5, not 0 to 0.5.
void NotePulse(float pulse) {
    const std::lock_guard hold(g_pulseLock);
    g_pulseLow = g_pulseSeen ? std::min(g_pulseLow, pulse) : pulse;
    g_pulseHigh = g_pulseSeen ? std::max(g_pulseHigh, pulse) : pulse;
    g_pulseSeen = true;
}

std::string DescribeClockDriven() {
    const ClockDrivenCounts c = GetClockDrivenCounts();
    if (c.spawned == 0) return {};
    // PulseAt stays within 0 to 0.5, so the text is about twenty characters and fits.
    char pulse[64];
    std::snprintf(pulse, sizeof(pulse), "pulse %.3f to %.3f", static_cast<double>(c.pulseLow),
                  static_cast<double>(c.pulseHigh));
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.updates) + " updates, " +
           std::to_string(c.restarts) + " clips started, " + pulse;
}

const RunSummary::Registration kClockDrivenSummary{"clock-driven props", &DescribeClockDriven};

// This prop runs the engine's step before its update; a refresh syncs it after the base's.
class ClockDrivenComponent : public ComponentBase {
public:
    void Tick() override {
        EntityTicker::Step(this);
        if (ClockDrivenEntity* prop = ClockDrivenEntity::Cast(entity)) prop->Update();
    }
    void Refresh() override {
        ComponentBase::Refresh();
        Entity::Sync(this);
    }
};

}  // namespace

ClockDrivenCounts GetClockDrivenCounts() {
    // Held so that the low and high bounds belong to the same set of samples.
    const std::lock_guard hold(g_pulseLock);
    return {g_spawned.load(), g_updates.load(), g_restarts.load(), g_pulseLow, g_pulseHigh};
}

void ResetClockDrivenCounts() {
    g_spawned = 0;
    g_updates = 0;
    g_restarts = 0;
    const std::lock_guard hold(g_pulseLock);
    g_pulseSeen = false;
    g_pulseLow = g_pulseHigh = 0.0f;
}

ClockDrivenEntity::ClockDrivenEntity() {
    typeRecord = ClassRecord<ClockDrivenEntity>();
}

LogicComponent* ClockDrivenEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ClockDrivenComponent>(argument);
}

void* ClockDrivenEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void ClockDrivenEntity::ReadParameters(SpawnResult* /*out*/, const SpawnParameterSet* /*params*/) {
    // The engine sets up a spawned entity's animation right after its initialise; ours has no
    // such hook, so the prop sets up its own here.
    if (AnimationComponent* animation = Entity::GetAnimationComponent(this)) {
        SpawnResult setUp;
        SetUpAnimation(animation, &setUp);
    }
    ++g_spawned;
}

SpawnResult* ClockDrivenEntity::SetUpAnimation(AnimationComponent* component, SpawnResult* out) {
    AnimationComponent::EnsureParameter(component, kSteadyParameter, 1, 2);
    AnimationComponent::EnsureParameter(component, kPulseParameter, 1, 2);
    // Comes after the declarations, so both weights are set before the first tick.
    Update();
    *out = SpawnResult{};
    return out;
}

void ClockDrivenEntity::SetParameter(uint64_t name, uint64_t clip, float value) {
    AnimationComponent* animation = Entity::GetAnimationComponent(this);
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, name);
    if (parameter == nullptr) parameter = AnimationComponent::AddClipParameter(animation, name);
    if (parameter == nullptr) return;
    const AnimSource* source = GetAnimSource(parameter);
    // Update comes through here on each tick, so the clip is started only when the parameter has
    // no source or its source holds clip 0. A different clip that is already there is left
    // playing; just the weight below changes.
    if (source == nullptr || source->clip == 0) {
        AnimPlaySettings settings;
        AnimPlaySettings::Init(&settings, 1.0f, 0.0f, 0.0f);
        PlayAnimParameter(parameter, clip, settings);
        ++g_restarts;
    }
    AnimParameter::SetFloat(parameter, value, 0.0f, 1);
}

float ClockDrivenEntity::PulseAt(double seconds) {
    // With the present constants a cycle takes 4 seconds. At 0 s the cosine is 1, doubled and
    // clamped to 1, giving 0.5; at 0.8 s it is 0.309, giving 0.309; from 1 s to 3 s it is not
    // above 0, giving 0. Doubling before the clamp holds the full weight for two thirds of a
    // second on either side of the peak.
    const double t = seconds * kClockScale * 3.14159265358979 * kPulseRate;
    return static_cast<float>(std::clamp(2.0 * std::cos(t), 0.0, 1.0) * 0.5);
}

void ClockDrivenEntity::Update() {
    ++g_updates;
    const float pulse = PulseAt(TimeToSeconds(GetGameClock().now));
    SetParameter(kSteadyParameter, kSteadyClip, 1.0f);
    SetParameter(kPulseParameter, kPulseClip, pulse);
    NotePulse(pulse);
}
