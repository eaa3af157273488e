/*
 * Plays lighting effects by drawing into six colour buffers, three strips and three grids, and
 * sending them to the interface together. Start allocates the buffers, connects and then makes the
 * effects; Stop undoes this. Connect sets how many cells of each buffer are in use, cut to the
 * buffer's capacity, and the drawing code fills by those counts. The effects reach buffers and
 * counts through their owner, write packed colours and call SendBuffers. The buffers exist
 * together or not at all, so testing one of them is enough before drawing.
 */
#include "platform/lighting/device_output_c.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/data/localization.h"
#include "engine/memory/memory.h"

namespace {

using Buffer = DeviceOutputC::Buffer;

DeviceOutputC* OwnerC(const LightingEffect& effect) {
    return static_cast<DeviceOutputC*>(effect.owner);
}

uint32_t Pack(const LightingColour& colour) {
    return LightingInterfaceC::PackColour(colour.red, colour.green, colour.blue);
}

void IgnoreEvent(int32_t) {}

// A text of the text table into a UTF-16 field: at most `bytes` bytes of it are taken; when
// the conversion gives nothing, the bytes are widened one by one.
void CopyText(uint64_t key, int32_t bytes, char16_t* field, int32_t characters) {
    // Room for the largest `bytes` passed in this file, 1024, and the terminator. snprintf below
    // is told bytes + 1, so a caller must not ask for more.
    char text[1025] = {};
    const char* found = FindLocalizedText(key);
    std::snprintf(text, static_cast<size_t>(bytes) + 1, "%s", found != nullptr ? found : "");
    if (ConvertUtf8ToUtf16(text, field, characters) > 0) return;
    int32_t i = 0;
    // Stops one short of the field to leave room for the terminator. The unsigned cast keeps a
    // byte such as 0xE9 at 0x00E9; a signed char would widen to 0xFFE9.
    for (; i < characters - 1 && text[i] != '\0'; ++i) field[i] = static_cast<unsigned char>(text[i]);
    field[i] = 0;
}

class StaticEffectC : public StaticEffect {
public:
    void Start() override {
        if (owner == nullptr) return;
        StampStart();
        OwnerC(*this)->FillAll(Pack(params.colour1));
        OwnerC(*this)->SendBuffers();
    }
    void Update(float) override {}
};

class BlinkEffectC : public BlinkEffect {
protected:
    void ApplyColour(const LightingColour& colour) override {
        OwnerC(*this)->ApplyColour(*this, Pack(colour));
    }
};

class PulseEffectC : public PulseEffect {
protected:
    void ShowLevel(const LightingColour& colour) override {
        OwnerC(*this)->FillAll(Pack(colour));
        OwnerC(*this)->SendBuffers();
    }
};

class WaveEffectC : public WaveEffect {
public:
    WaveEffectC() : WaveEffect(DeviceOutputC::kWaveRecords) {}

protected:
    // A keyboard grid without width has no columns to spread over: the wave shows nothing.
    int32_t FillRecords(WaveRecord* records, int32_t capacity) override {
        DeviceOutputC* output = OwnerC(*this);
        const int32_t width = LightingInterfaceC::RowWidth(0);
        // The width test also guards i % width and the divisions by band below.
        if (width <= 0 || output->buffers[DeviceOutputC::kGrid0] == nullptr) return 0;
        const int32_t cells = output->counts[DeviceOutputC::kGrid0];
        const int32_t count = std::min(cells, capacity);
        const double band = width * kWaveBandFraction;
        for (int32_t i = 0; i < count; ++i) {
            // The cell's column in a grid stored row by row: with a width of 22, cell 25 is in
            // column 3.
            const int32_t m = i % width;
            WaveRecord record = {i, 0, 0, 0, 0};
            if (m < band) {
                record.red = static_cast<int32_t>(i / band * kWaveRedScale);
                record.blue = 255;
                record.target = 5;
            } else if (m < 2.0 * band || m < band * kWaveFarFactor) {
                const double u = m < 2.0 * band ? (i - band) / band : (band * kWaveFarFactor - i) / band;
                record.red = static_cast<int32_t>(u * kWaveRedScale + kWaveRedOffset);
                record.blue = static_cast<int32_t>(kWaveBlueScale - u * kWaveBlueScale);
            } else {
                record.red = static_cast<int32_t>((cells - i) / band * kWaveRedScale);
                record.blue = 255;
                record.target = 5;
            }
            records[i] = record;
        }
        return count;
    }
    // Loads the first grid without sending it; ShowRecords does the sending.
    void ShowStart() override {
        uint32_t* grid = OwnerC(*this)->buffers[DeviceOutputC::kGrid0];
        for (int32_t i = 0; i < recordCount_; ++i) grid[i] = PackRecord(records_[i]);
    }
    void ShowRecords() override {
        DeviceOutputC* output = OwnerC(*this);
        if (output->buffers[DeviceOutputC::kGrid0] == nullptr) return;
        for (int32_t i = 0; i < recordCount_; ++i) {
            const uint32_t colour = PackRecord(records_[i]);
            for (int32_t buffer = 0; buffer < DeviceOutputC::kBufferCount; ++buffer) {
                // One record colours the same index in each buffer that reaches that far, so a
                // strip of 10 cells takes records 0 to 9. The first grid needs no test, as
                // FillRecords makes no more records than it has cells.
                if (buffer == DeviceOutputC::kGrid0 || output->counts[buffer] > i)
                    output->buffers[buffer][i] = colour;
            }
        }
        output->SendBuffers();
    }

private:
    static uint32_t PackRecord(const WaveRecord& record) {
        return LightingInterfaceC::PackColour(record.red, record.green, record.blue);
    }
};

class SweepEffectC : public SweepEffect {
public:
    void Init(DeviceOutput* newOwner, const EffectParams& newParams) override {
        SweepEffect::Init(newOwner, newParams);
        // Widths and colour are read once here, so the interface must already be running;
        // DeviceOutputC::Start connects before it sets effects up. A later change to
        // params.colour1 does not show until the next Init.
        for (int32_t kind = 0; kind < kLightingDeviceKindsC; ++kind)
            rowWidths_[kind] = LightingInterfaceC::RowWidth(kind);
        packedColour_ = Pack(params.colour1);
    }
    void Start() override {
        if (owner == nullptr) return;
        StampStart();
    }
    void Update(float) override {
        if (owner == nullptr) return;
        DeviceOutputC* output = OwnerC(*this);
        if (output->buffers[DeviceOutputC::kGrid0] == nullptr) return;
        const double phase = Phase(ElapsedSeconds(), params.extra + params.period + 1, params.period);
        SweepGrid(output, DeviceOutputC::kGrid0, rowWidths_[0], phase, params.extra);
        SweepGrid(output, DeviceOutputC::kGrid1, rowWidths_[1], phase, kSweepGridEdge);
        SweepStrip(output, DeviceOutputC::kStrip2, phase);
        SweepStrip(output, DeviceOutputC::kStrip0, phase);
        // These two buffers take no part in the sweep and hold the full colour throughout.
        Fill(output, DeviceOutputC::kStrip1, packedColour_);
        Fill(output, DeviceOutputC::kGrid2, packedColour_);
        output->SendBuffers();
    }

private:
    // A grid without width has no column to sweep over and is left as it is.
    void SweepGrid(DeviceOutputC* output, Buffer buffer, int32_t width, double phase, int32_t edge) const {
        if (width <= 0) return;
        for (int32_t i = 0; i < output->counts[buffer]; ++i) {
            const int32_t column = i % width;
            // Both ends are excluded: with width 22, phase 0.5 and edge 3 the front is 11, and
            // columns 9 and 10 are lit.
            const bool lit = column < width * phase && column > width * phase - edge;
            output->buffers[buffer][i] = lit ? packedColour_ : 0;
        }
    }
    void SweepStrip(DeviceOutputC* output, Buffer buffer, double phase) const {
        // An empty strip needs no guard as a grid does, since n is multiplied and not divided by.
        const int32_t n = output->counts[buffer];
        for (int32_t i = 0; i < n; ++i) {
            const bool lit = i < n * phase && i > n * phase - kSweepStripEdge;
            output->buffers[buffer][i] = lit ? packedColour_ : 0;
        }
    }
    static void Fill(DeviceOutputC* output, Buffer buffer, uint32_t colour) {
        std::fill_n(output->buffers[buffer], output->counts[buffer], colour);
    }

    int32_t rowWidths_[kLightingDeviceKindsC] = {};
    uint32_t packedColour_ = 0;
};

}  // namespace

DeviceOutputC::DeviceOutputC() {
    kind = kKind;
}

DeviceOutputC::~DeviceOutputC() {
    // Stop returns early when the output was not started, so the effects are destroyed here as
    // well.
    Stop();
    DestroyEffects();
}

void DeviceOutputC::Start() {
    if (started.load() != 0) return;
    // AllocateBuffers overwrites the pointers, so buffers still held at this point would be lost.
    Check(buffers[kStrip0] == nullptr, "buffers[kStrip0] == nullptr", "lighting buffers made twice");
    AllocateBuffers();
    Connect();
    if (connected.load() != 0) SetUpEffects();
    // Set even when the connection or the buffers failed: Stop does nothing unless started is set,
    // and it is Stop that frees the buffers.
    started.store(1);
}

void DeviceOutputC::Stop() {
    if (started.load() == 0) return;
    // The interface is shut down before the buffers it was given go away.
    Disconnect();
    ReleaseBuffers();
    DestroyEffects();
    started.store(0);
}

// All six or none: every user of the buffers tests the first.
void DeviceOutputC::AllocateBuffers() {
    // Kept because another heap may be current when ReleaseBuffers hands the memory back.
    bufferHeap_ = HeapScope::Current();
    for (int32_t buffer = 0; buffer < kBufferCount; ++buffer) {
        const size_t bytes = sizeof(uint32_t) * kCapacities[buffer];
        buffers[buffer] = static_cast<uint32_t*>(bufferHeap_->Alloc(bytes, alignof(uint32_t)));
        // Frees the buffers made so far; ReleaseBuffers skips the null ones.
        if (buffers[buffer] == nullptr) return ReleaseBuffers();
        std::memset(buffers[buffer], 0, bytes);
    }
}

void DeviceOutputC::ReleaseBuffers() {
    for (int32_t buffer = 0; buffer < kBufferCount; ++buffer) {
        if (buffers[buffer] != nullptr) {
            // The size must be the one allocated, from kCapacities; counts holds the cells in use
            // and can be smaller.
            bufferHeap_->Free(buffers[buffer], sizeof(uint32_t) * kCapacities[buffer], alignof(uint32_t));
        }
        // Null tells the drawing code that the buffer is gone, and makes a second release do
        // nothing.
        buffers[buffer] = nullptr;
    }
}

void DeviceOutputC::Connect() {
    if (connected.load() != 0) return;
    ApplicationRecordC record = {};
    CopyText(kLightingTextKeysC[0], 256, record.title, 256);
    CopyText(kLightingTextKeysC[1], 1024, record.description, 1024);
    CopyText(kLightingTextKeysC[2], 256, record.third, 256);
    CopyText(kLightingTextKeysC[3], 256, record.fourth, 256);
    record.deviceMask = kApplicationDeviceMaskC;
    record.category = kApplicationCategoryC;
    // Load and Init report success as 0. On failure connected stays 0, and Start then makes no
    // effects.
    if (LightingInterfaceC::Load() != 0) return;
    LightingInterfaceC::SetEventCallback(&IgnoreEvent);
    if (LightingInterfaceC::Init(&record) != 0) return;
    // Keeps each count between 0 and its buffer's capacity, which is what lets the effects fill by
    // count without further checks. With a capacity of 132, a grid of 20 by 7 would be cut from
    // 140 to 132, and a length of -1 becomes 0.
    auto cut = [](int32_t value, Buffer buffer) { return std::clamp(value, 0, kCapacities[buffer]); };
    counts[kStrip0] = cut(LightingInterfaceC::StripLength(0), kStrip0);
    counts[kStrip1] = cut(LightingInterfaceC::StripLength(1), kStrip1);
    counts[kStrip2] = cut(LightingInterfaceC::StripLength(2), kStrip2);
    counts[kGrid0] = cut(LightingInterfaceC::RowWidth(0) * LightingInterfaceC::RowCount(0), kGrid0);
    counts[kGrid1] = cut(LightingInterfaceC::RowWidth(1) * LightingInterfaceC::RowCount(1), kGrid1);
    counts[kGrid2] = cut(LightingInterfaceC::RowWidth(2) * LightingInterfaceC::RowCount(2), kGrid2);
    connected.store(1);
}

void DeviceOutputC::Disconnect() {
    if (connected.load() == 0) return;
    LightingInterfaceC::ReleaseDevices();
    LightingInterfaceC::ReleaseEvents();
    LightingInterfaceC::Uninit();
    connected.store(0);
}

void DeviceOutputC::SetUpEffects() {
    for (int32_t index : kEffectSetUpOrder) {
        const EffectParams params = EffectParamsFor(index, kEffects);
        switch (KindOfEffect(index)) {
            case EffectKind::kStatic:
                MakeEffect<StaticEffectC>(index, params);
                break;
            case EffectKind::kPulse:
                MakeEffect<PulseEffectC>(index, params);
                break;
            case EffectKind::kWave:
                MakeEffect<WaveEffectC>(index, params);
                break;
            case EffectKind::kSweep:
                MakeEffect<SweepEffectC>(index, params);
                break;
            case EffectKind::kBlink:
                MakeEffect<BlinkEffectC>(index, params);
                break;
        }
    }
}

void DeviceOutputC::SendBuffers() {
    if (buffers[kStrip0] == nullptr) return;
    LightingInterfaceC::SetGrid(0, buffers[kGrid0]);
    // The first grid goes out twice from the same buffer, as a plain grid and as a key grid.
    LightingInterfaceC::SetKeyGrid(0, buffers[kGrid0]);
    LightingInterfaceC::SetStrip(0, buffers[kStrip0]);
    LightingInterfaceC::SetStrip(1, buffers[kStrip1]);
    LightingInterfaceC::SetStrip(2, buffers[kStrip2]);
    LightingInterfaceC::SetGrid(1, buffers[kGrid1]);
    LightingInterfaceC::SetGrid(2, buffers[kGrid2]);
}

void DeviceOutputC::FillAll(uint32_t colour) {
    for (int32_t buffer = 0; buffer < kBufferCount; ++buffer) {
        // counts can still be nonzero after the buffers are released, so each pointer is tested
        // before it is filled.
        if (buffers[buffer] != nullptr) std::fill_n(buffers[buffer], counts[buffer], colour);
    }
}

void DeviceOutputC::ApplyColour(const LightingEffect& effect, uint32_t colour) {
    if (buffers[kStrip0] == nullptr) return;
    const int32_t mode = effect.params.mode;
    const int32_t gridCells = counts[kGrid0];
    // The reported width is cut to the cells in use, so filling one row stays within the buffer
    // even for a negative or oversized width.
    const int32_t firstRow = std::clamp(LightingInterfaceC::RowWidth(0), 0, gridCells);
    // With 6 rows of 22, mode 0 colours 132 cells and mode 1 the first 22. The remaining cells,
    // and the whole grid in other modes, keep their earlier colours.
    if (mode == 0 || mode == 1) std::fill_n(buffers[kGrid0], mode == 1 ? firstRow : gridCells, colour);
    // The other five buffers take the colour whatever the mode is.
    for (Buffer buffer : {kStrip1, kGrid2, kStrip0, kStrip2, kGrid1})
        std::fill_n(buffers[buffer], counts[buffer], colour);
    SendBuffers();
}
