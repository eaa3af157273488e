#include "platform/lighting/lighting_effect.h"

#include <gtest/gtest.h>

#include "platform/lighting/tests/lighting_fixture.h"

// Stands outside the unnamed namespace because GoogleTest looks this function up through the type
// of its argument.
void PrintTo(const LightingColour& c, std::ostream* out) {
    *out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace {

// How a test reads one device: the colour its whole surface shows, the colour of its top row,
// and a colour as that device holds it.
struct DeviceView {
    const char* name;
    int32_t slot;
    LightingColour (*whole)();
    LightingColour (*topRow)();
    // Devices may store a colour in another form, so expected colours go through this conversion
    // before they are compared.
    LightingColour (*held)(const LightingColour& colour);
    int32_t sweepModulus;  // sweep ticks after which the sweep repeats
};

LightingColour Unpack(uint32_t packed) {
    // Red sits in the lowest byte, then green, then blue, and higher bits are dropped. For
    // example, 0x0000bf gives {191, 0, 0}.
    return {static_cast<int32_t>(packed & 0xff), static_cast<int32_t>(packed >> 8 & 0xff),
            static_cast<int32_t>(packed >> 16 & 0xff)};
}

LightingColour LedA(int32_t id) {
    // A value of -1 cannot be a real colour part, so a light the call leaves unfilled does not
    // pass for black.
    LightingStandInA::Colour colour = {-1, -1, -1};
    LightingStandInA::LedColour(id, &colour);
    return {colour.red, colour.green, colour.blue};
}

LightingColour FromIntensity(const LightingStandInB::Intensity& intensity) {
    // The numbers stay intensities and are not scaled back to 0..255. They must be compared with a
    // colour that went through `held`, not with a plain one.
    return {intensity.red, intensity.green, intensity.blue};
}

LightingColour FirstCellC() {
    const std::vector<uint32_t> grid = LightingStandInC::Grid(0);
    return grid.empty() ? LightingColour{-1, -1, -1} : Unpack(grid[0]);
}

// For A and C one light or cell stands for both readings. B needs two, since a colour set for
// everything and a colour set for a single key are read back separately.
const DeviceView kDevices[] = {
    {"A", 0, [] { return LedA(1); }, [] { return LedA(1); }, [](const LightingColour& c) { return c; }, 55},
    {"B", 1, [] { return FromIntensity(LightingStandInB::AllColour()); },
     [] {
         LightingStandInB::Intensity key = {-1, -1, -1};
         LightingStandInB::KeyColour(kKeyTableB[0], &key);
         return FromIntensity(key);
     },
     [](const LightingColour& c) {
         return LightingColour{ToIntensity(c.red), ToIntensity(c.green), ToIntensity(c.blue)};
     },
     49},
    {"C", 2, &FirstCellC, &FirstCellC,
     [](const LightingColour& c) { return Unpack(LightingInterfaceC::PackColour(c.red, c.green, c.blue)); },
     48},
};

// Everything a device shows, to compare two moments of a sweep.
std::vector<int32_t> Snapshot(int32_t slot) {
    std::vector<int32_t> shown;
    auto add = [&](const LightingColour& c) { shown.insert(shown.end(), {c.red, c.green, c.blue}); };
    if (slot == 0) {
        for (int32_t id = 1; id <= DeviceOutputA::kLedCap; ++id) add(LedA(id));
    } else if (slot == 1) {
        for (int32_t code : kKeyTableB) {
            LightingStandInB::Intensity key = {};
            // Empty table entries and keys without a colour are left out. The list can therefore
            // change length between two moments, which also counts as a difference.
            if (code != 0 && LightingStandInB::KeyColour(code, &key)) add(FromIntensity(key));
        }
        for (int32_t zone = 1; zone <= kLightingZoneCountB; ++zone) {
            LightingStandInB::Intensity colour = {};
            LightingStandInB::ZoneColour(zone, &colour);
            add(FromIntensity(colour));
        }
    } else {
        for (int32_t kind = 0; kind < kLightingDeviceKindsC; ++kind) {
            // Packed cells are kept whole, since snapshots are only compared with other snapshots
            // of the same device.
            for (uint32_t cell : LightingStandInC::Grid(kind)) shown.push_back(static_cast<int32_t>(cell));
            for (uint32_t cell : LightingStandInC::Strip(kind)) shown.push_back(static_cast<int32_t>(cell));
        }
    }
    return shown;
}

void PrintTo(const DeviceView& device, std::ostream* out) {
    *out << device.name;
}

class EffectTest : public LightingTest, public ::testing::WithParamInterface<DeviceView> {
protected:
    DeviceOutput* Output() { return set_->outputs[GetParam().slot]; }
    // Puts the manual clock at a moment a given number of sweep ticks (plus half a tick) after
    // the front effect started.
    void AtSweepTick(GameTime start, int32_t ticks) {
        // The moment falls half a tick short of the number given: 20 means 19.5 ticks after the
        // start. Staying midway between whole ticks keeps rounding of the time from tipping the
        // sweep into a neighbouring tick.
        clock_->time = start + SecondsToTime((ticks - 0.5) / kSweepTimeScale);
        // With no step, what is shown must follow from the absolute time alone, so the clock may
        // also be moved backwards.
        clock_->timeStep = 0;
        DeviceOutputSet::UpdateAll(set_);
    }
};

TEST_P(EffectTest, IdleShowsTheBaseColour) {
    CreateActiveSet();
    EXPECT_EQ(Queue(Output()), std::vector<int32_t>({0}));
    EXPECT_EQ(GetParam().whole(), GetParam().held(kLightingBaseColour));
}

TEST_P(EffectTest, RedBlinkShowsRedThenDarkRedThenGivesWayToTheEntryBehind) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 5);
    // No frame has run yet, so starting the effect must itself send the first colour.
    EXPECT_EQ(GetParam().topRow(), GetParam().held({255, 0, 0}));
    // Whole frames run until the time is reached: 14 frames of 1/60 end at about 0.233 s, and two
    // more in the next run end at about 0.267 s. The change from red to dark red has to fall
    // between those moments.
    Run(0.23, 1.0 / 60);
    EXPECT_EQ(GetParam().topRow(), GetParam().held({255, 0, 0}));
    Run(0.03, 1.0 / 60);
    EXPECT_EQ(GetParam().topRow(), GetParam().held({191, 0, 0}));
    Run(0.25, 1.0 / 60);
    EXPECT_EQ(Queue(Output()), std::vector<int32_t>({0}));
    EXPECT_EQ(GetParam().whole(), GetParam().held(kLightingBaseColour));
}

TEST_P(EffectTest, WavesEndAfterTheirSecondsAtAnyFrameRate) {
    for (double step : {1.0 / 24, 1.0 / 144}) {
        SCOPED_TRACE(step);
        CreateActiveSet();
        for (const auto& [index, seconds] : {std::pair{2, 4.0}, std::pair{4, 2.0}}) {
            DeviceOutputSet::PlayAll(set_, index);
            // A run can overshoot by up to one frame, which is about 0.042 s at the slower rate.
            // Stopping 0.1 s early still leaves the wave unfinished, and the 0.2 s that follow
            // carry it past its end.
            Run(seconds - 0.1, step);
            EXPECT_TRUE(Output()->IsCurrent(index));
            Run(0.2, step);
            EXPECT_EQ(Queue(Output()), std::vector<int32_t>({0}));
        }
        // Creation fills only empty slots, so the set is emptied for the next frame rate to begin
        // with new outputs.
        DeviceOutputSet::Destroy(set_);
    }
}

TEST_P(EffectTest, WaveColoursSpreadAtTheStartAndMoveEachFrame) {
    CreateActiveSet();
    const std::vector<int32_t> idle = Snapshot(GetParam().slot);
    DeviceOutputSet::PlayAll(set_, 2);
    Frame(1.0 / 60);
    const std::vector<int32_t> first = Snapshot(GetParam().slot);
    const LightingColour firstKey = GetParam().topRow();
    EXPECT_NE(first, idle);
    Run(0.2, 1.0 / 60);
    EXPECT_NE(Snapshot(GetParam().slot), first);
    EXPECT_NE(GetParam().topRow(), firstKey) << "the first record moves too";
}

TEST_P(EffectTest, RestartedWarningPulseBeginsAtFullStrength) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 7);
    Frame(0.3);
    // Slot 1 is left out because its library runs the pulse by itself, so its colour is not dimmed
    // frame by frame.
    if (GetParam().slot != 1) {
        EXPECT_LT(GetParam().whole().red, GetParam().held({255, 0, 0}).red);
    }
    DeviceOutputSet::PlayAll(set_, 7);
    // A frame of zero length updates the effect without moving time, so the pulse is read exactly
    // at its restart.
    Frame(0.0);
    if (GetParam().slot != 1) {
        EXPECT_EQ(GetParam().whole(), GetParam().held({255, 0, 0}));
        return;
    }
    // The second library animates the pulse itself, from the colour and period it was given.
    const LightingStandInB::PulseState pulse = LightingStandInB::Pulse();
    EXPECT_TRUE(pulse.running);
    EXPECT_EQ(FromIntensity(pulse.colour), GetParam().held({255, 0, 0}));
    EXPECT_EQ(pulse.period, 1500);
}

TEST_P(EffectTest, SweepRepeatsAfterItsModulus) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 3);
    const GameTime start = Output()->effects[3]->startTime;
    AtSweepTick(start, 20);
    const std::vector<int32_t> first = Snapshot(GetParam().slot);
    // For A this is tick 75, one full round of 55 after tick 20.
    AtSweepTick(start, 20 + GetParam().sweepModulus);
    EXPECT_EQ(Snapshot(GetParam().slot), first);
    // Tick 35 is 15 past the first moment, well inside the shortest round of 48. This shows that
    // the sweep really moves, as a frozen one would pass the check above.
    AtSweepTick(start, 35);
    EXPECT_NE(Snapshot(GetParam().slot), first);
}

INSTANTIATE_TEST_SUITE_P(Devices, EffectTest, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveRecord, TheSpreadRisesThroughTheNearBandsAndFallsBackInTheFarOne) {
    // A width of 8: bands of 2, the far band ending at 6.
    struct Case {
        double x;
        int32_t red, blue, target;
    };
    for (const Case& c :
         {Case{1.0, 90, 255, 5}, Case{3.0, 165, 127, 0}, Case{5.0, 165, 127, 0}, Case{7.0, 90, 255, 5}}) {
        // The points mirror each other about the middle of the width: 1 and 7 give the same
        // record, and so do 3 and 5.
        const WaveRecord record = WaveEffect::SpreadRecord(4, c.x, 8.0);
        EXPECT_EQ(record.id, 4);
        EXPECT_EQ(record.red, c.red) << c.x;
        EXPECT_EQ(record.blue, c.blue) << c.x;
        EXPECT_EQ(record.target, c.target) << c.x;
    }
}

TEST(WaveRecord, AfterVioletComesRed) {
    WaveRecord record = WaveEffect::KeyframeRecord(1, 5, 5);
    // The first amount is the rise and the second the fall. The target wraps from 5 to 0 in the
    // same step that already moves the colours.
    WaveEffect::StepRecord(&record, 10.0f, 8.0f);
    EXPECT_EQ(record.target, 0);
    EXPECT_EQ(record.red, 190);   // up toward red by ceil(180 + 10)
    EXPECT_EQ(record.blue, 247);  // down toward 0 by floor(255 - 8)
}

TEST_F(LightingTest, DevicesWithoutWidthSkipTheWaveAndTheSweep) {
    LightingStandInA::SetLeds({{1, 0, 0.0, 5.0, 1.0, 0.0}, {2, 0, 1.0, 5.0, 1.0, 0.0}});
    LightingStandInC::SetLayout(0, {16, 0, 6});
    LightingStandInC::SetLayout(1, {8, 0, 2});
    CreateActiveSet();
    // Counted after activation, because showing the idle colour has already sent records.
    const int32_t recordsBefore = LightingStandInA::RecordsSent();
    for (int32_t index : {2, 3}) {
        DeviceOutputSet::PlayAll(set_, index);
        Run(0.5, 1.0 / 30);
    }
    EXPECT_EQ(LightingStandInA::RecordsSent(), recordsBefore);
    // For this device the check looks at the wave itself: it holds no records, so it has nothing
    // to step or draw.
    EXPECT_EQ(static_cast<WaveEffect*>(set_->outputs[2]->effects[2])->RecordCount(), 0);
}

}  // namespace
