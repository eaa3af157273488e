#pragma once

// Lighting effects: what a lighting back-end shows while the effect's index is in front of
// its ring. Five kinds (static, blink, pulse, wave, sweep) compute their colours the same way
// on every back-end; each back-end derives its own class of each kind that hands the colours
// to its device. Times are read from service 1's clock.

#include <cstdint>

#include "engine/core/game_time.h"

class Allocator;
class DeviceOutput;

struct LightingColour {
    int32_t red;
    int32_t green;
    int32_t blue;

    friend bool operator==(const LightingColour&, const LightingColour&) = default;
};

struct EffectParams {
    LightingColour colour1;
    LightingColour colour2;
    int32_t mode;    // blinks: 1 = the keyboard's top row only
    int32_t period;  // in the kind's own units
    int32_t count;   // blink phases; wave seconds
    int32_t extra;   // the sweep's trailing width
};

// Constants of the kinds' curves and speeds.
constexpr double kBlinkTimeScale = 1000.0;  // blink periods are milliseconds
constexpr float kPulseRateScale = 0.05f;    // level units a second per unit of period
constexpr float kPulseMax = 2.0f;
constexpr double kPulseOne = 1.0;
constexpr double kPulseCentre = 1.0;
constexpr double kPulseExponent = 2.0;
constexpr double kWaveBandFraction = 0.25;
constexpr double kWaveFarFactor = 3.0;
constexpr double kWaveRedScale = 180.0;
constexpr double kWaveRedOffset = 75.0;
constexpr double kWaveBlueScale = 255.0;
constexpr double kSweepTimeScale = 30.0;  // sweep ticks a second

class LightingEffect {
public:
    virtual ~LightingEffect() = default;
    virtual void Init(DeviceOutput* owner, const EffectParams& params);
    // Every kind's Start begins with StampStart.
    virtual void Start() = 0;
    virtual void Update(float dt) = 0;
    // Nothing to do: every Start sets up all of its kind's state again.
    virtual void Reset() {}

    void StampStart();
    // Seconds since the last start, on service 1's clock.
    double ElapsedSeconds() const;

    GameTime startTime = 0;
    EffectParams params = {};
    DeviceOutput* owner = nullptr;
};

class StaticEffect : public LightingEffect {};

class BlinkEffect : public LightingEffect {
public:
    void Start() override;
    void Update(float dt) override;

    int32_t phaseCounter = 0;

protected:
    // Shows the colour on the effect's selection (the whole device, or the top row in mode 1).
    virtual void ApplyColour(const LightingColour& colour) = 0;
};

class PulseEffect : public LightingEffect {
public:
    void Start() override;
    void Update(float dt) override;

    float level = 0.0f;
    float rate = 0.0f;

protected:
    // Sets every LED of the device to the scaled colour.
    virtual void ShowLevel(const LightingColour& colour) = 0;
};

// Wave keyframes, red to violet; the wave runs through them and wraps.
constexpr int32_t kWaveKeyframeCount = 6;
constexpr LightingColour kWaveKeyframes[kWaveKeyframeCount] = {{255, 0, 0}, {255, 150, 0}, {255, 244, 0},
                                                               {0, 255, 0}, {0, 0, 255},   {180, 0, 255}};

struct WaveRecord {
    int32_t id;
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t target;  // keyframe 0..5
};

class WaveEffect : public LightingEffect {
public:
    ~WaveEffect() override;
    // Allocates the per-LED table from the current heap.
    void Init(DeviceOutput* owner, const EffectParams& params) override;
    void Start() override;
    void Update(float dt) override;

    int32_t Capacity() const { return capacity_; }
    int32_t RecordCount() const { return recordCount_; }
    const WaveRecord* Records() const { return records_; }

    // Moves the record one step toward its keyframe (and picks the next keyframe first when
    // it has arrived).
    static void StepRecord(WaveRecord* record, float up, float down);
    // A record of the edge-to-centre spread: position x of a width w.
    static WaveRecord SpreadRecord(int32_t id, double x, double w);
    static WaveRecord KeyframeRecord(int32_t id, int32_t keyframe, int32_t target);

protected:
    explicit WaveEffect(int32_t capacity) : capacity_(capacity) {}
    // Fills the table with the first colours and sets the record count (0: nothing to show).
    virtual int32_t FillRecords(WaveRecord* records, int32_t capacity) = 0;
    virtual void ShowStart() {}
    // Shows the stepped records; the kind has already stepped them.
    virtual void ShowRecords() = 0;

    WaveRecord* records_ = nullptr;
    int32_t recordCount_ = 0;

private:
    int32_t capacity_;
    Allocator* heap_ = nullptr;
};

class SweepEffect : public LightingEffect {
public:
    // The sweep's phase: sweep ticks since the start, modulo `modulus`, over the period; 0 for
    // a period or modulus of 0.
    static double Phase(double elapsedSeconds, int32_t modulus, int32_t period);
};

// The eight effects every back-end makes, in the order it makes them, and what each is.
constexpr int32_t kEffectSetUpOrder[8] = {0, 1, 7, 2, 4, 3, 5, 6};
enum class EffectKind { kStatic, kPulse, kWave, kSweep, kBlink };
EffectKind KindOfEffect(int32_t index);

// What differs between the back-ends' effects: the base colour, the pulse, wave and sweep
// periods and the sweep's trailing width.
struct EffectColumn {
    LightingColour base;
    int32_t idlePulsePeriod;
    int32_t warningPulsePeriod;
    int32_t wavePeriod;
    int32_t sweepPeriod;
    int32_t sweepExtra;
};
constexpr LightingColour kLightingBaseColour = {32, 96, 255};
EffectParams EffectParamsFor(int32_t index, const EffectColumn& column);

// The kinds' shared rule for colour components: times a factor, rounded toward zero.
LightingColour ScaleColour(const LightingColour& colour, double factor);
