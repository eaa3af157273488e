/*
 * Plays lighting effects on devices whose LEDs are addressed one by one. Connect takes the
 * interface's LED list and works out the device's width and top edge, and SetUpEffects makes the
 * effect objects, which reach that shared state through their owner. The effects turn their
 * colours into single-LED records that go straight to the interface, with no buffer between.
 * Disconnect drops the list, so the code that walks it tests it first. Device events come in on
 * another thread and do no more than request a refresh.
 */
#include "platform/lighting/device_output_a.h"

#include <algorithm>

#include "engine/platform/os.h"

namespace {

int32_t Clamp(int32_t value) {
    return std::clamp(value, 0, 255);
}

// The cast is unchecked. It holds because the effect classes that use it are local to this file
// and made only in DeviceOutputA::SetUpEffects.
DeviceOutputA* OwnerA(const LightingEffect& effect) {
    return static_cast<DeviceOutputA*>(effect.owner);
}

class StaticEffectA : public StaticEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StampStart();
        DeviceOutputA* output = OwnerA(*this);
        if (output->ledList == nullptr) return;
        // Goes over the whole list rather than CappedLedCount, so LEDs past kLedCap get the static
        // colour too.
        for (int32_t i = 0; i < output->ledList->count; ++i) {
            output->SendKeyColour(output->ledList->leds[i].id, params.colour1.red, params.colour1.green,
                                  params.colour1.blue);
        }
    }
    void Update(float) override {}
};

class BlinkEffectA : public BlinkEffect {
protected:
    void ApplyColour(const LightingColour& colour) override { OwnerA(*this)->ApplyColour(*this, colour); }
};

class PulseEffectA : public PulseEffect {
protected:
    void ShowLevel(const LightingColour& colour) override {
        OwnerA(*this)->SendColourToAll(colour.red, colour.green, colour.blue);
    }
};

class WaveEffectA : public WaveEffect {
public:
    WaveEffectA() : WaveEffect(DeviceOutputA::kLedCap) {}

protected:
    // A device without width has nowhere to spread the wave: it shows nothing.
    int32_t FillRecords(WaveRecord* records, int32_t capacity) override {
        const DeviceOutputA* output = OwnerA(*this);
        if (output->ledList == nullptr || output->deviceWidth <= 0.0) return 0;
        const int32_t count = std::min(output->CappedLedCount(), capacity);
        for (int32_t i = 0; i < count; ++i) {
            const LedPosition& led = output->ledList->leds[i];
            records[i] = SpreadRecord(led.id, led.left, output->deviceWidth);
        }
        return count;
    }
    void ShowStart() override { ShowRecords(); }
    void ShowRecords() override {
        DeviceOutputA* output = OwnerA(*this);
        for (int32_t i = 0; i < recordCount_; ++i) {
            const WaveRecord& record = records_[i];
            output->SendKeyColour(record.id, record.red, record.green, record.blue);
        }
    }
};

class SweepEffectA : public SweepEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StampStart();
        LightingInterfaceA::RestoreDefaultLighting(255);
    }
    void Update(float) override {
        if (owner == nullptr) return;
        DeviceOutputA* output = OwnerA(*this);
        if (output->ledList == nullptr || output->deviceWidth <= 0.0) return;
        const double position =
            Phase(ElapsedSeconds(), params.period + 10, params.period) * output->deviceWidth;
        for (int32_t i = 0; i < output->CappedLedCount(); ++i) {
            const LedPosition& led = output->ledList->leds[i];
            // The lit band runs from extra behind the position to one LED's width ahead, both ends
            // excluded. With position 100, extra 45 and an LED 20 wide, left edges above 55 and
            // below 120 are lit.
            const bool lit = led.left > position - params.extra && led.left < position + led.width;
            if (lit) {
                output->SendKeyColour(led.id, params.colour1.red, params.colour1.green, params.colour1.blue);
                continue;
            }
            // Unlit LEDs are written black on each update; otherwise the band would leave its
            // colour behind as it moves on. Zeros need no clamping, so the record goes out
            // directly.
            const KeyColourRecord dark = {led.id, 0, 0, 0};
            LightingInterfaceA::SetKeyColours(1, &dark, 0, 0);
        }
    }
};

}  // namespace

DeviceOutputA::DeviceOutputA() {
    kind = kKind;
}

DeviceOutputA::~DeviceOutputA() {
    if (started.load() != 0 && connected.load() != 0) Disconnect();
    DestroyEffects();
    started.store(0);
    // The interface's thread must not call back into an output that is gone.
    if (callbackRegistered != 0) LightingInterfaceA::SetEventCallback(nullptr, nullptr);
}

void DeviceOutputA::Connect() {
    if (connected.load() != 0) return;
    uint8_t query[32];
    LightingInterfaceA::Query(query);
    if (LightingInterfaceA::Status() != 0) return;
    // The callback stays registered through Disconnect, so a reconnect finds the flag set and
    // skips this step.
    if (callbackRegistered == 0) {
        callbackRegistered = LightingInterfaceA::SetEventCallback(&DeviceOutputA::OnDeviceEvent, this);
        if (callbackRegistered == 0) {
            LightingInterfaceA::Status();
            return;
        }
    }
    const LedList* list = LightingInterfaceA::LedPositions();
    // An empty list counts as a failure, since the code below reads leds[0]. connected stays 0, so
    // a later call starts again from the query.
    if (list == nullptr || list->count <= 0) {
        LightingInterfaceA::Status();
        return;
    }
    LightingInterfaceA::Select(0);
    const LedPosition* leftmost = &list->leds[0];
    const LedPosition* rightmost = &list->leds[0];
    double highest = list->leds[0].top;
    for (int32_t i = 1; i < list->count; ++i) {
        const LedPosition& led = list->leds[i];
        if (led.left < leftmost->left) leftmost = &led;
        if (led.left >= rightmost->left) rightmost = &led;
        // Tops grow downwards, so the smallest one marks the highest row.
        highest = std::min(highest, led.top);
    }
    ledList = list;
    // From the leftmost left edge to the right edge of the LED that starts furthest right: lefts
    // of 10 and 400 with a last width of 20 give 410.
    deviceWidth = rightmost->left + rightmost->width - leftmost->left;
    top = highest;
    // Set last, once the list and the sizes taken from it are in place.
    connected.store(1);
}

void DeviceOutputA::Disconnect() {
    if (connected.load() == 0) return;
    // The list was kept by pointer, not copied, so it is dropped before the interface is closed.
    ledList = nullptr;
    deviceWidth = 0.0;
    LightingInterfaceA::Close(0);
    connected.store(0);
}

void DeviceOutputA::SetUpEffects() {
    for (int32_t index : kEffectSetUpOrder) {
        const EffectParams params = EffectParamsFor(index, kEffects);
        switch (KindOfEffect(index)) {
            case EffectKind::kStatic:
                MakeEffect<StaticEffectA>(index, params);
                break;
            case EffectKind::kPulse:
                MakeEffect<PulseEffectA>(index, params);
                break;
            case EffectKind::kWave:
                MakeEffect<WaveEffectA>(index, params);
                break;
            case EffectKind::kSweep:
                MakeEffect<SweepEffectA>(index, params);
                break;
            case EffectKind::kBlink:
                MakeEffect<BlinkEffectA>(index, params);
                break;
        }
    }
}

void DeviceOutputA::SendKeyColour(int32_t ledId, int32_t red, int32_t green, int32_t blue) {
    const KeyColourRecord record = {ledId, Clamp(red), Clamp(green), Clamp(blue)};
    LightingInterfaceA::SetKeyColours(1, &record, 0, 0);
}

int32_t DeviceOutputA::CappedLedCount() const {
    // Without a list the count is 0, so loops over it end before they touch ledList. A list of 200
    // gives 160.
    return ledList != nullptr ? std::min(ledList->count, kLedCap) : 0;
}

void DeviceOutputA::ApplyColour(const LightingEffect& effect, const LightingColour& colour) {
    for (int32_t i = 0; i < CappedLedCount(); ++i) {
        const LedPosition& led = ledList->leds[i];
        // With a device top of 10 and LEDs 20 high the limit is 20: an LED at 20 is in the top
        // row, one at 21 is not.
        if (effect.params.mode != 0 && led.top > kTopRowFactor * led.height + top) continue;
        SendKeyColour(led.id, colour.red, colour.green, colour.blue);
    }
}

void DeviceOutputA::SendColourToAll(int32_t red, int32_t green, int32_t blue) {
    if (started.load() == 0 || ledList == nullptr) return;
    for (int32_t i = 0; i < ledList->count; ++i) SendKeyColour(ledList->leds[i].id, red, green, blue);
}

void DeviceOutputA::OnDeviceEvent(void* context, const LightingEventA* event) {
    if (context == nullptr || event == nullptr) return;
    if (event->kind != kLightingEventDeviceChanged || event->device == nullptr || event->device->present == 0)
        return;
    ThreadBodyBegin();
    static_cast<DeviceOutputA*>(context)->RequestRefresh();
    ThreadBodyEnd();
}
