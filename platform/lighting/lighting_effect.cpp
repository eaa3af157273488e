/*
 * Computes the timing and colours of the lighting effects, leaving it to derived classes to hand
 * the colours to a device. An index is turned into a kind and a set of parameters; Init stores
 * these with the owner, Start stamps the time and resets the state, and Update advances it frame
 * by frame. Blinks and waves end themselves by popping the owner's queue, while a pulse repeats
 * until something else takes it away. Init must come before Start, since the blink, pulse and wave
 * do nothing without an owner.
 */
#include "platform/lighting/lighting_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/memory/memory.h"
#include "options/frame_state.h"
#include "platform/lighting/device_output.h"

void LightingEffect::Init(DeviceOutput* newOwner, const EffectParams& newParams) {
    params = newParams;
    owner = newOwner;
}

void LightingEffect::StampStart() {
    startTime = GetFrameTime();
}

double LightingEffect::ElapsedSeconds() const {
    return TimeToSeconds(GetFrameTime() - startTime);
}

EffectKind KindOfEffect(int32_t index) {
    switch (index) {
        case 0:
            return EffectKind::kStatic;
        case 1:
        case 7:
            return EffectKind::kPulse;
        case 2:
        case 4:
            return EffectKind::kWave;
        case 3:
            return EffectKind::kSweep;
        default:
            return EffectKind::kBlink;
    }
}

EffectParams EffectParamsFor(int32_t index, const EffectColumn& column) {
    constexpr LightingColour kRed = {255, 0, 0};
    EffectParams params = {};
    switch (index) {
        case 0:
            params.colour1 = column.base;
            break;
        case 1:
            params.colour1 = column.base;
            params.period = column.idlePulsePeriod;
            break;
        case 2:
        case 4:
            params.colour1 = kRed;
            params.period = column.wavePeriod;
            // The count is the wave's length in seconds.
            params.count = index == 2 ? 4 : 2;
            break;
        case 3:
            params.colour1 = column.base;
            params.period = column.sweepPeriod;
            params.extra = column.sweepExtra;
            break;
        case 5:
            // Fields in order: both colours, mode 1 (top row), 250 ms a phase, two phases, no
            // extra. Red shows for 250 ms, the darker red until 500 ms, then the blink ends.
            params = {kRed, {191, 0, 0}, 1, 250, 2, 0};
            break;
        case 6:
            params = {{255, 255, 255}, {127, 127, 127}, 1, 250, 2, 0};
            break;
        case 7:
            params.colour1 = kRed;
            params.period = column.warningPulsePeriod;
            break;
        default:
            break;
    }
    return params;
}

LightingColour ScaleColour(const LightingColour& colour, double factor) {
    return {static_cast<int32_t>(colour.red * factor), static_cast<int32_t>(colour.green * factor),
            static_cast<int32_t>(colour.blue * factor)};
}

void BlinkEffect::Start() {
    if (owner == nullptr) return;
    StampStart();
    phaseCounter = 0;
    ApplyColour(params.colour1);
}

// Moves on by at most one phase a call, timed from the start and not by summing steps. With a
// period of 250 and a count of 2, a first update at 600 ms shows phase 1 and the next one ends the
// blink.
void BlinkEffect::Update(float) {
    if (owner == nullptr) return;
    const int32_t next = phaseCounter + 1;
    if (ElapsedSeconds() * kBlinkTimeScale < static_cast<double>(next) * params.period) return;
    phaseCounter = next;
    if (phaseCounter >= params.count) {
        owner->PopQueued();  // the blink is over: the entry behind it returns
        return;
    }
    ApplyColour((phaseCounter & 1) != 0 ? params.colour2 : params.colour1);
}

void PulseEffect::Start() {
    if (owner == nullptr) return;
    StampStart();
    // A period of 20 gives 1 level unit a second, so a full curve from 0 to 2 takes 2 s; a period
    // of 50 gives 2.5 units and 0.8 s.
    rate = static_cast<float>(params.period) * kPulseRateScale;
    // Level 1 is the top of the curve, so the pulse begins at full colour.
    level = 1.0f;
}

void PulseEffect::Update(float dt) {
    if (owner == nullptr) return;
    level = std::min(kPulseMax, level + dt * rate);
    // A parabola over levels 0 to 2: level 0 gives 0, 1 gives 1, 1.5 gives 0.75 and 2 gives 0. The
    // cap on the level keeps the factor from going negative.
    const double factor = kPulseOne - std::pow(static_cast<double>(level) - kPulseCentre, kPulseExponent);
    ShowLevel(ScaleColour(params.colour1, factor));
    // The exact comparison works because min returns kPulseMax itself once the level reaches it.
    if (level == kPulseMax) level = 0.0f;  // the curve starts over
}

WaveEffect::~WaveEffect() {
    if (records_ != nullptr) heap_->Free(records_, sizeof(WaveRecord) * capacity_, alignof(WaveRecord));
}

void WaveEffect::Init(DeviceOutput* newOwner, const EffectParams& newParams) {
    LightingEffect::Init(newOwner, newParams);
    // A second Init keeps the existing table, so it is neither leaked nor allocated twice.
    if (records_ != nullptr) return;
    // The heap is remembered because another one may be current when the destructor frees the
    // table.
    heap_ = HeapScope::Current();
    records_ = static_cast<WaveRecord*>(heap_->Alloc(sizeof(WaveRecord) * capacity_, alignof(WaveRecord)));
    if (records_ != nullptr) std::memset(records_, 0, sizeof(WaveRecord) * capacity_);
}

void WaveEffect::Start() {
    if (owner == nullptr) return;
    StampStart();
    // Without a table the wave has no records, yet it still runs its time and leaves the queue.
    recordCount_ = records_ != nullptr ? FillRecords(records_, capacity_) : 0;
    ShowStart();
}

void WaveEffect::Update(float dt) {
    if (owner == nullptr) return;
    if (static_cast<double>(params.count) < ElapsedSeconds()) {
        owner->PopQueued();  // the wave has run its course
        return;
    }
    // Components rise faster than they fall: with a period of 300 and a step of 1/60 s, up is 25
    // and down is 20.
    const float up = 5.0f * static_cast<float>(params.period) * dt;
    const float down = 4.0f * static_cast<float>(params.period) * dt;
    for (int32_t i = 0; i < recordCount_; ++i) StepRecord(&records_[i], up, down);
    ShowRecords();
}

namespace {

// Rounding away from the current value makes even a tiny step move by one whole unit, and the
// clamp stops it at the target: 100 falling by 20 gives 80, and 10 gives 0.
int32_t StepComponent(int32_t current, int32_t target, float up, float down) {
    if (current > target) return std::max(target, static_cast<int32_t>(std::floor(current - down)));
    if (current < target) return std::min(target, static_cast<int32_t>(std::ceil(current + up)));
    return current;
}

}  // namespace

void WaveEffect::StepRecord(WaveRecord* record, float up, float down) {
    const LightingColour& goal = kWaveKeyframes[record->target];
    // Arrival needs all three components to match. The record then heads for the next keyframe in
    // this same step, so it does not pause; after keyframe 5 comes 0.
    if (record->red == goal.red && record->green == goal.green && record->blue == goal.blue) {
        record->target = (record->target + 1) % kWaveKeyframeCount;
    }
    const LightingColour& target = kWaveKeyframes[record->target];
    record->red = StepComponent(record->red, target.red, up, down);
    record->green = StepComponent(record->green, target.green, up, down);
    record->blue = StepComponent(record->blue, target.blue, up, down);
}

// The width must be above 0, because the band divides. For a width of 100 the band is 25: x = 10
// and x = 90 both give red 72 and blue 255, x = 30 gives red 111 and blue 204, and the centre, 50,
// is pure red. Green stays 0 throughout.
WaveRecord WaveEffect::SpreadRecord(int32_t id, double x, double w) {
    const double band = w * kWaveBandFraction;
    WaveRecord record = {id, 0, 0, 0, 0};
    if (x < band) {
        record.red = static_cast<int32_t>(x / band * kWaveRedScale);
        record.blue = 255;
        record.target = 5;
    } else if (x < 2.0 * band || x < band * kWaveFarFactor) {
        const double u = x < 2.0 * band ? (x - band) / band : (band * kWaveFarFactor - x) / band;
        record.red = static_cast<int32_t>(u * kWaveRedScale + kWaveRedOffset);
        record.blue = static_cast<int32_t>(kWaveBlueScale - u * kWaveBlueScale);
        record.target = 0;
    } else {
        record.red = static_cast<int32_t>((w - x) / band * kWaveRedScale);
        record.blue = 255;
        record.target = 5;
    }
    return record;
}

WaveRecord WaveEffect::KeyframeRecord(int32_t id, int32_t keyframe, int32_t target) {
    const LightingColour& colour = kWaveKeyframes[keyframe];
    return {id, colour.red, colour.green, colour.blue, target};
}

double SweepEffect::Phase(double elapsedSeconds, int32_t modulus, int32_t period) {
    if (modulus <= 0 || period == 0) return 0.0;
    // Rounding up makes any time above 0 count as tick 1. With modulus and period 45, 1.45 s is
    // tick 44 and phase 44/45; a modulus above the period lets the phase pass 1.
    const int64_t ticks = static_cast<int64_t>(std::ceil(elapsedSeconds * kSweepTimeScale));
    return static_cast<double>(ticks % modulus) / period;
}
