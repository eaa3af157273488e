/*
 * Plays lighting effects through a library that keeps a selected device class as state, so drawing
 * code selects a class before it sets keys, zones or the whole device. Static and pulse hand the
 * library one colour and then rest, while the wave and the sweep draw keys and zones themselves.
 * Because the library can animate by itself, its effects are stopped before those four start, and
 * also when the queue is cleared or its front entry removed. Colours become the library's
 * intensities on the way out.
 */
#include "platform/lighting/device_output_b.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/data/localization.h"
#include "engine/memory/memory.h"

namespace {

constexpr int32_t kConnectHeap = 16;
// Keys take records 0 to 143 and the five zones 144 to 148.
constexpr int32_t kWaveRecordsB = kKeyCountB + kLightingZoneCountB;

void SetAllColour(const LightingColour& colour) {
    LightingInterfaceB::SetAll(ToIntensity(colour.red), ToIntensity(colour.green), ToIntensity(colour.blue));
}

void SetKeyColour(int32_t code, const LightingColour& colour) {
    LightingInterfaceB::SetKey(code, ToIntensity(colour.red), ToIntensity(colour.green),
                               ToIntensity(colour.blue));
}

void SetZoneColour(int32_t zone, const LightingColour& colour) {
    LightingInterfaceB::SetZone(0, zone, ToIntensity(colour.red), ToIntensity(colour.green),
                                ToIntensity(colour.blue));
}

// Leaves the whole-device class selected. The static and pulse effects rely on that, as they set
// their colour right after without selecting a class.
void StopDeviceEffects() {
    LightingInterfaceB::SelectDeviceClass(kDeviceClassAll);
    LightingInterfaceB::StopEffects();
}

class StaticEffectB : public StaticEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StopDeviceEffects();
        StampStart();
        SetAllColour(params.colour1);
    }
    void Update(float) override {}
};

class BlinkEffectB : public BlinkEffect {
protected:
    void ApplyColour(const LightingColour& colour) override {
        static_cast<DeviceOutputB*>(owner)->ApplyColour(*this, colour);
    }
};

// The library animates the pulse itself.
class PulseEffectB : public LightingEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StopDeviceEffects();
        StampStart();
        LightingInterfaceB::Pulse(ToIntensity(params.colour1.red), ToIntensity(params.colour1.green),
                                  ToIntensity(params.colour1.blue), 0, params.period);
    }
    void Update(float) override {}
};

class WaveEffectB : public WaveEffect {
public:
    WaveEffectB() : WaveEffect(kWaveRecordsB) {}
    void Start() override {
        if (owner == nullptr) return;
        StopDeviceEffects();
        WaveEffect::Start();
    }

protected:
    int32_t FillRecords(WaveRecord* records, int32_t capacity) override {
        // All records or none: ShowRecords walks the full fixed layout, so a shorter array cannot
        // serve it.
        if (capacity < kWaveRecordsB) return 0;
        // Places without a key get a record too, with id 0, so that a record's index is still row
        // times 24 plus column; ShowRecords skips them.
        for (int32_t i = 0; i < kKeyCountB; ++i) records[i] = ColumnRecord(kKeyTableB[i], i % kKeyColumnsB);
        for (int32_t zone = 1; zone <= kLightingZoneCountB; ++zone) {
            records[kKeyCountB + zone - 1] = KeyframeRecord(zone, zone - 1, zone);
        }
        return kWaveRecordsB;
    }
    void ShowRecords() override {
        LightingInterfaceB::SelectDeviceClass(kDeviceClassWave);
        for (int32_t i = 0; i < kKeyCountB; ++i) {
            const WaveRecord& record = records_[i];
            if (record.id != 0) SetKeyColour(record.id, {record.red, record.green, record.blue});
        }
        LightingInterfaceB::SelectDeviceClass(kDeviceClassZones);
        for (int32_t i = kKeyCountB; i < kWaveRecordsB; ++i) {
            const WaveRecord& record = records_[i];
            SetZoneColour(record.id, {record.red, record.green, record.blue});
        }
    }

private:
    static WaveRecord ColumnRecord(int32_t code, int32_t x) {
        WaveRecord record = {code, 0, 0, 0, 0};
        // A double, so the divisions below keep their fraction: column 15 gives (18 - 15) / 6 =
        // 0.5, where integers would give 0.
        constexpr double width = kWaveColumnWidth;
        if (x < kWaveColumnWidth || (x >= kWaveColumnSplit && x < kWaveColumnEnd)) {
            const double h = (x < kWaveColumnWidth ? x - kWaveColumnWidth : kWaveColumnEnd - x) / width;
            record.red = static_cast<int32_t>(h * kWaveRedScale + kWaveRedOffset);
            record.blue = static_cast<int32_t>(kWaveBlueScale - h * kWaveBlueScale);
            return record;
        }
        record.red =
            static_cast<int32_t>((x < kWaveColumnSplit ? x : kKeyColumnsB - x) / width * kWaveRedScale);
        record.blue = 255;
        record.target = 5;
        return record;
    }
};

class SweepEffectB : public SweepEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StopDeviceEffects();
        StampStart();
    }
    void Update(float) override {
        if (owner == nullptr) return;
        const double phase = Phase(ElapsedSeconds(), params.extra + params.period + 1, params.period);
        constexpr LightingColour kBlack = {0, 0, 0};
        LightingInterfaceB::SelectDeviceClass(kDeviceClassTopRow);
        // The sweep's front in columns. With phase 0.5 and extra 3 it is 12, and columns 9, 10 and
        // 11 are lit.
        const double reach = phase * kSweepColumnScale;
        for (int32_t i = 0; i < kKeyCountB; ++i) {
            if (kKeyTableB[i] == 0) continue;
            const int32_t column = i % kKeyColumnsB;
            const bool lit = column < reach && column >= reach - params.extra;
            SetKeyColour(kKeyTableB[i], lit ? params.colour1 : kBlack);
        }
        LightingInterfaceB::SelectDeviceClass(kDeviceClassZones);
        const double z = phase * kZoneSweepScale + kZoneSweepOffset;
        const int32_t lead = static_cast<int32_t>(std::floor(z));
        // Neighbours wrap round, 5 to 1 and 1 to 5. A phase of 1 gives lead 6, which is no zone,
        // but zone 5 is then its previous one and lights.
        const int32_t next = lead == kLightingZoneCountB ? 1 : lead + 1;
        const int32_t previous = lead == 1 ? kLightingZoneCountB : lead - 1;
        const double within = z - lead;
        for (int32_t zone = 1; zone <= kLightingZoneCountB; ++zone) {
            // A neighbour lights near either end of the lead zone: at z = 2.25 zones 2 and 1 are
            // lit, at 2.75 zones 2 and 3, at 2.5 zone 2 alone.
            const bool lit = zone == lead || (zone == previous && within <= kZoneTrailLimit) ||
                             (zone == next && within >= kZoneLeadLimit);
            SetZoneColour(zone, lit ? params.colour1 : kBlack);
        }
    }
};

// Codes of a 24-column keyboard, 0 where a row has no key (the gap after the first key and
// the space bar's width).
constexpr int32_t KeyCode(int32_t index) {
    const int32_t row = index / kKeyColumnsB;
    const int32_t column = index % kKeyColumnsB;
    if (row == 0 && column == 1) return 0;
    // Of columns 4 to 9 in the last row only column 7 keeps a code, 0x608.
    if (row == kKeyRowsB - 1 && column >= 4 && column <= 9 && column != 7) return 0;
    // The first key gets 0x101 and the last 0x618. Adding 1 to both parts keeps a real code apart
    // from 0, the mark for no key.
    return 0x100 * (row + 1) + column + 1;
}

constexpr std::array<int32_t, kKeyCountB> BuildKeyTable() {
    std::array<int32_t, kKeyCountB> table = {};
    for (int32_t i = 0; i < kKeyCountB; ++i) table[i] = KeyCode(i);
    return table;
}

}  // namespace

// Built from a constant expression, so it is ready before any start-up code runs. The header's
// extern declaration gives this const array external linkage.
const std::array<int32_t, kKeyCountB> kKeyTableB = BuildKeyTable();

int32_t ToIntensity(int32_t component) {
    const int32_t c = std::clamp(component, 0, 255);
    // Truncates: if the full scale were 100, 128 would become 50. 255 divides to exactly 1 and so
    // reaches the full scale.
    return static_cast<int32_t>(static_cast<float>(c) / kIntensityDivisor * kIntensityFullScale);
}

DeviceOutputB::DeviceOutputB() {
    kind = kKind;
}

DeviceOutputB::~DeviceOutputB() {
    if (started.load() != 0 && connected.load() != 0) Disconnect();
    DestroyEffects();
    started.store(0);
}

void DeviceOutputB::Connect() {
    if (connected.load() != 0) return;
    HeapScope::Push(&kConnectHeap);
    const char* title = FindLocalizedText(kLightingTitleKey);
    // A title that is not found becomes an empty string. Init reports success as nonzero, and a
    // failure leaves connected at 0, so Connect can be called again.
    connected.store(LightingInterfaceB::Init(title != nullptr ? title : "") != 0 ? 1 : 0);
    HeapScope::Pop();
}

void DeviceOutputB::Disconnect() {
    if (connected.load() == 0) return;
    LightingInterfaceB::Shutdown();
    connected.store(0);
}

void DeviceOutputB::SetUpEffects() {
    for (int32_t index : kEffectSetUpOrder) {
        const EffectParams params = EffectParamsFor(index, kEffects);
        switch (KindOfEffect(index)) {
            case EffectKind::kStatic:
                MakeEffect<StaticEffectB>(index, params);
                break;
            case EffectKind::kPulse:
                MakeEffect<PulseEffectB>(index, params);
                break;
            case EffectKind::kWave:
                MakeEffect<WaveEffectB>(index, params);
                break;
            case EffectKind::kSweep:
                MakeEffect<SweepEffectB>(index, params);
                break;
            case EffectKind::kBlink:
                MakeEffect<BlinkEffectB>(index, params);
                break;
        }
    }
}

void DeviceOutputB::ClearQueue() {
    StopDeviceEffects();
    DeviceOutput::ClearQueue();
}

void DeviceOutputB::RemoveEffect(int32_t index) {
    // An effect that is not the current one is not playing, so stopping the library for it would
    // cut off the one that is.
    if (IsCurrent(index)) StopDeviceEffects();
    DeviceOutput::RemoveEffect(index);
}

void DeviceOutputB::ApplyColour(const LightingEffect& effect, const LightingColour& colour) {
    if (effect.params.mode == 0) {
        LightingInterfaceB::SelectDeviceClass(kDeviceClassAll);
        SetAllColour(colour);
        return;
    }
    if (effect.params.mode != 1) return;
    LightingInterfaceB::SelectDeviceClass(kDeviceClassTopRow);
    // The table goes row by row, so its first 24 entries are the top row; column 1 holds 0 and is
    // skipped.
    for (int32_t column = 0; column < kKeyColumnsB; ++column) {
        if (kKeyTableB[column] != 0) SetKeyColour(kKeyTableB[column], colour);
    }
    LightingInterfaceB::SelectDeviceClass(kDeviceClassZones);
    SetZoneColour(kLightingZoneCountB, colour);
}
