#include <gtest/gtest.h>

#include <algorithm>

#include "engine/data/localization.h"
#include "platform/lighting/tests/lighting_fixture.h"

namespace {

LedPosition Led(int32_t id, double top, double left, double height, double width) {
    return {id, 0, top, left, height, width};
}

// Red alone tells the colours here apart: the blinks start at 255 and the base colour has 32. An
// LED with no recorded colour counts as not coloured.
bool Coloured(int32_t id, int32_t red) {
    LightingStandInA::Colour colour = {};
    return LightingStandInA::LedColour(id, &colour) && colour.red == red;
}

TEST_F(LightingTest, BackEndATakesItsGeometryFromTheLeds) {
    // Three LEDs on one left edge: the device is one LED wide.
    LightingStandInA::SetLeds(
        {Led(1, 4.0, 10.0, 2.0, 7.0), Led(2, 2.0, 10.0, 2.0, 7.0), Led(3, 9.0, 10.0, 2.0, 7.0)});
    DeviceOutputA output;
    output.Connect();
    ASSERT_EQ(output.connected.load(), 1);
    // All left edges are 10 and the right edge is 10 + 7, so the width is 7; the smallest top, 2,
    // belongs to the second LED.
    EXPECT_DOUBLE_EQ(output.deviceWidth, 7.0);
    EXPECT_DOUBLE_EQ(output.top, 2.0);

    // Of two LEDs on the rightmost edge the last one gives the right edge.
    LightingStandInA::SetLeds(
        {Led(1, 0.0, 0.0, 2.0, 5.0), Led(2, 0.0, 10.0, 2.0, 2.0), Led(3, 0.0, 10.0, 2.0, 6.0)});
    DeviceOutputA other;
    other.Connect();
    ASSERT_EQ(other.connected.load(), 1);
    // The right edge is 10 + 6 = 16, measured from the left edge 0. Taking the earlier LED at 10,
    // with its width of 2, would give 12.
    EXPECT_DOUBLE_EQ(other.deviceWidth, 16.0);
}

TEST_F(LightingTest, BackEndAClosesTheDeviceWhenAStartedConnectedOutputGoes) {
    for (const bool started : {false, true}) {
        const int32_t closes = LightingStandInA::CloseCount();
        {
            DeviceOutputA output;
            output.Connect();
            ASSERT_EQ(output.connected.load(), 1);
            // Connect alone does not set the started flag, so the test sets it by hand to reach
            // both cases of the destructor.
            output.started.store(started ? 1 : 0);
        }
        EXPECT_EQ(LightingStandInA::CloseCount() - closes, started ? 1 : 0) << started;
    }
}

TEST_F(LightingTest, BackEndASweepSendsOneRecordPerLedEachFrame) {
    LightingStandInA::SetLeds(
        {Led(1, 0.0, 0.0, 2.0, 5.0), Led(2, 0.0, 10.0, 2.0, 5.0), Led(3, 0.0, 20.0, 2.0, 5.0)});
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 3);
    Frame(1.0 / 30);
    // The count is read after the first frame, so records sent by activation, by Play or by that
    // frame do not blur the result: one per LED for the second frame.
    const int32_t records = LightingStandInA::RecordsSent();
    Frame(1.0 / 30);
    EXPECT_EQ(LightingStandInA::RecordsSent() - records, 3);
}

TEST_F(LightingTest, BackEndATopRowIsTheLedsWithinHalfTheirHeightOfTheTop) {
    // Half the height is 5: the LED at 4 is still in the top row, the one at 10 is not.
    LightingStandInA::SetLeds(
        {Led(1, 0.0, 0.0, 10.0, 10.0), Led(2, 4.0, 10.0, 10.0, 10.0), Led(3, 10.0, 20.0, 10.0, 10.0)});
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 6);  // the white blink, top row only
    EXPECT_TRUE(Coloured(1, 255));
    EXPECT_TRUE(Coloured(2, 255));
    EXPECT_FALSE(Coloured(3, 255));  // a full row lower
}

TEST_F(LightingTest, BackEndASelectionReachesOnlyTheFirst160LedsButTheIdleColourAll) {
    std::vector<LedPosition> leds;
    // All 200 LEDs have the same top, so position cannot exclude any from the top row; only the
    // limit can. Ids start at 1, which makes 160 the last LED within it.
    for (int32_t i = 0; i < 200; ++i) leds.push_back(Led(i + 1, 0.0, i * 10.0, 8.0, 8.0));
    LightingStandInA::SetLeds(leds);
    CreateActiveSet();
    EXPECT_TRUE(Coloured(200, kLightingBaseColour.red));
    DeviceOutputSet::PlayAll(set_, 6);
    EXPECT_TRUE(Coloured(160, 255));
    // LED 161 still has the idle colour from activation, which shows that the blink did not touch
    // it.
    EXPECT_TRUE(Coloured(161, kLightingBaseColour.red));
}

TEST_F(LightingTest, BackEndAConnectsOnlyToAReadyDeviceAndRegistersItsCallbackOnce) {
    DeviceOutputA output;
    LightingStandInA::SetStatus(3);
    output.Connect();
    EXPECT_EQ(output.connected.load(), 0);
    // The status is refused before the callback is registered, so a device that is not ready
    // leaves no registration behind.
    EXPECT_EQ(LightingStandInA::CallbackRegistrations(), 0);

    LightingStandInA::SetStatus(0);
    LightingStandInA::SetLeds({});
    output.Connect();
    EXPECT_EQ(output.connected.load(), 0);  // no LEDs to show anything on

    LightingStandInA::SetLeds(LightingStandInA::DefaultLeds());
    output.Connect();
    // The registration outlasts a disconnect: connecting again must not add a second one.
    output.Disconnect();
    output.Connect();
    EXPECT_EQ(output.connected.load(), 1);
    EXPECT_EQ(LightingStandInA::CallbackRegistrations(), 1);
}

TEST_F(LightingTest, BackEndARefusedCallbackLeavesItUnconnected) {
    LightingStandInA::SetCallbackAccepted(false);
    DeviceOutputA output;
    output.Connect();
    EXPECT_EQ(output.connected.load(), 0);
    EXPECT_EQ(output.callbackRegistered, 0);
}

TEST_F(LightingTest, BackEndBPulseIsStoppedByClearingOrByRemovingTheFrontOnly) {
    CreateActiveSet();
    DeviceOutput* b = set_->outputs[1];
    DeviceOutputSet::PlayAll(set_, 1);
    ASSERT_TRUE(LightingStandInB::Pulse().running);
    // Clearing the queue must also stop the pulse, because the library runs it by itself once
    // started.
    b->ClearQueue();
    EXPECT_FALSE(LightingStandInB::Pulse().running);

    DeviceOutputSet::PlayAll(set_, 1);
    DeviceOutputSet::PlayAll(set_, 5);  // a blink in front; the library's pulse goes on beneath it
    b->RemoveEffect(1);                 // not the front: the pulse is not stopped
    EXPECT_TRUE(LightingStandInB::Pulse().running);
    // The earlier removal took the pulse out of the queue, so it is played again to get it in
    // front; removing it there does stop the library.
    DeviceOutputSet::PlayAll(set_, 1);
    b->RemoveEffect(1);
    EXPECT_FALSE(LightingStandInB::Pulse().running);
}

TEST_F(LightingTest, BackEndBZoneSweepWrapsAroundTheFiveZones) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 3);
    const GameTime start = set_->outputs[1]->effects[3]->startTime;
    auto litZones = [&](int32_t ticks) {
        // Half a tick before the wanted one, since the phase rounds up: for 44 the elapsed time is
        // 43.5 ticks, which becomes 44 without resting on an exact boundary.
        clock_->time = start + SecondsToTime((ticks - 0.5) / kSweepTimeScale);
        DeviceOutputSet::UpdateAll(set_);
        std::vector<int32_t> lit;
        for (int32_t zone = 1; zone <= kLightingZoneCountB; ++zone) {
            LightingStandInB::Intensity colour = {};
            LightingStandInB::ZoneColour(zone, &colour);
            // The base colour has blue 255, so a blue part other than 0 marks a zone the sweep
            // lights.
            if (colour.blue != 0) lit.push_back(zone);
        }
        return lit;
    };
    EXPECT_EQ(litZones(44), std::vector<int32_t>({1, 5}));  // zone 5 leads, zone 1 comes next
    // The clock goes back from tick 44 to tick 1, which works because the sweep is computed from
    // the time since its start and not from earlier frames.
    EXPECT_EQ(litZones(1), std::vector<int32_t>({1, 5}));   // zone 1 leads, zone 5 trails
    EXPECT_EQ(litZones(22), std::vector<int32_t>({3}));
    EXPECT_EQ(litZones(19), std::vector<int32_t>({2, 3}));  // zone 3 leads, zone 2 trails
}

TEST_F(LightingTest, BackEndBShutsTheLibraryWhenAStartedConnectedOutputGoes) {
    for (const bool started : {false, true}) {
        LightingStandInB::Reset();
        {
            DeviceOutputB output;
            output.Connect();
            ASSERT_EQ(output.connected.load(), 1);
            output.started.store(started ? 1 : 0);
        }
        EXPECT_EQ(LightingStandInB::IsOpen(), !started) << started;
    }
}

TEST_F(LightingTest, BackEndBKeyTableLeavesTheGapAfterTheFirstKeyAndTheSpaceBarWidth) {
    // The table is stored row by row, so a cell's index is its row times the column count plus its
    // column.
    const auto code = [](int32_t row, int32_t column) { return kKeyTableB[row * kKeyColumnsB + column]; };
    const int32_t last = kKeyRowsB - 1;
    struct Case {
        int32_t row, column, expected;
    };
    for (const Case& c : {Case{0, 0, 0x101}, Case{0, 1, 0}, Case{0, 2, 0x103}, Case{last, 3, 0x604},
                          Case{last, 4, 0}, Case{last, 7, 0x608}, Case{last, 9, 0}, Case{last, 10, 0x60b}})
        EXPECT_EQ(code(c.row, c.column), c.expected) << c.row << " " << c.column;
}

TEST_F(LightingTest, BackEndBTakesNoPlaysWhenTheLibraryIsNotReady) {
    LightingStandInB::SetInitAnswer(false);
    CreateActiveSet();
    // The output stays in its slot although it is unconnected, and it must refuse plays itself.
    EXPECT_EQ(set_->outputs[1]->connected.load(), 0);
    EXPECT_TRUE(Queue(set_->outputs[1]).empty());
    EXPECT_EQ(Queue(set_->outputs[0]), std::vector<int32_t>({0}));  // the others still show
}

TEST_F(LightingTest, BackEndCCutsReportedCountsToItsBuffers) {
    LightingStandInC::SetLayout(0, {50, 20, 20});
    LightingStandInC::SetLayout(2, {0, 16, 4});
    CreateActiveSet();
    const auto* c = static_cast<DeviceOutputC*>(set_->outputs[2]);
    // The layout reports 20 x 20 = 400 cells, cut to the buffer's 256, and a strip of 50, cut to
    // 32.
    EXPECT_EQ(c->counts[DeviceOutputC::kGrid0], 256);
    EXPECT_EQ(c->counts[DeviceOutputC::kStrip0], 32);
    EXPECT_EQ(c->counts[DeviceOutputC::kStrip2], 0);
    // Buffers are allocated at full capacity whatever the counts, so even the strip with a count
    // of 0 has one.
    for (int32_t buffer = 0; buffer < DeviceOutputC::kBufferCount; ++buffer)
        EXPECT_NE(c->buffers[buffer], nullptr);
    EXPECT_EQ(LightingStandInC::Grid(0).size(), 256u);  // the device read no further than the buffer
}

TEST_F(LightingTest, BackEndCTopRowBlinkColoursTheFirstKeyboardRowAndEveryOtherBufferWhole) {
    CreateActiveSet();
    const auto* c = static_cast<DeviceOutputC*>(set_->outputs[2]);
    EXPECT_EQ(c->counts[DeviceOutputC::kGrid0], 132);  // 6 rows of 22
    DeviceOutputSet::PlayAll(set_, 5);
    const uint32_t red = LightingInterfaceC::PackColour(255, 0, 0);
    const uint32_t base = LightingInterfaceC::PackColour(kLightingBaseColour.red, kLightingBaseColour.green,
                                                         kLightingBaseColour.blue);
    const std::vector<uint32_t> grid = LightingStandInC::Grid(0);
    // With rows of 22, cell 21 ends the first row and cell 22 begins the second, which keeps the
    // idle base colour.
    EXPECT_EQ(grid[21], red);
    EXPECT_EQ(grid[22], base);
    for (int32_t kind = 0; kind < kLightingDeviceKindsC; ++kind) {
        for (uint32_t colour : LightingStandInC::Strip(kind)) EXPECT_EQ(colour, red);
    }
    for (uint32_t colour : LightingStandInC::Grid(2)) EXPECT_EQ(colour, red);
}

TEST_F(LightingTest, BackEndCSweepFillsTheSecondStripAndTheKeyGridFollowsTheKeyboardGrid) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 3);
    auto* c = static_cast<DeviceOutputC*>(set_->outputs[2]);
    // An empty strip would let the loop below pass without checking anything.
    ASSERT_GT(c->counts[DeviceOutputC::kStrip1], 0);
    // Overwrites the strip with a colour no effect here uses, so the sweep colour found afterwards
    // must come from the next frame.
    std::fill_n(c->buffers[DeviceOutputC::kStrip1], c->counts[DeviceOutputC::kStrip1], 0x123456u);
    Frame(1.0 / 30);
    const uint32_t sweepColour = LightingInterfaceC::PackColour(
        kLightingBaseColour.red, kLightingBaseColour.green, kLightingBaseColour.blue);
    for (uint32_t cell : LightingStandInC::Strip(1)) EXPECT_EQ(cell, sweepColour);
    EXPECT_EQ(LightingStandInC::KeyGrid(0), LightingStandInC::Grid(0));
}

TEST_F(LightingTest, BackEndCConnectedOnceKeepsTheCountsItFirstRead) {
    DeviceOutputC output;
    output.Connect();
    ASSERT_EQ(output.connected.load(), 1);
    const int32_t strip = output.counts[DeviceOutputC::kStrip0];
    LightingStandInC::SetLayout(0, {strip + 4, 22, 6});
    // There is no disconnect in between: the output is still connected, so the longer strip
    // reported now must not change its count.
    output.Connect();
    EXPECT_EQ(output.counts[DeviceOutputC::kStrip0], strip);
}

TEST_F(LightingTest, BackEndCNamesTheProgramToTheDevicesInUtf16) {
    // The text contains a letter that takes two bytes in UTF-8 but one unit in UTF-16, so copying
    // byte by byte would fail the test. It is added before the set is created, because the title
    // is handed over then.
    Localization::AddText("english", kLightingTextKeysC[0], "Straße");
    Localization::SetLanguage("english");
    CreateActiveSet();
    const ApplicationRecordC record = LightingStandInC::LastRecord();
    EXPECT_EQ(std::u16string(record.title), u"Straße");
    EXPECT_EQ(record.deviceMask, 63u);
    EXPECT_EQ(record.category, 2u);
    // Back-end B is given the same title in UTF-8.
    EXPECT_EQ(LightingStandInB::LastTitle(), "Straße");
    // The text table is shared, so it is emptied again for the tests that follow.
    Localization::Reset();
}

TEST_F(LightingTest, BackEndCStopReleasesItsBuffersAndAFailedLoadLeavesItUnconnected) {
    LightingStandInC::SetLoadAnswer(1);
    CreateActiveSet();
    auto* c = static_cast<DeviceOutputC*>(set_->outputs[2]);
    EXPECT_EQ(c->connected.load(), 0);
    // Start allocates the buffers even when the device library fails to load, so Stop has
    // something to release on an unconnected output too.
    EXPECT_NE(c->buffers[DeviceOutputC::kStrip0], nullptr);
    c->Stop();
    // The pointers must be null and not merely freed, because Start requires that the strip-0
    // buffer does not exist.
    for (uint32_t* buffer : c->buffers) EXPECT_EQ(buffer, nullptr);
    c->Start();  // a second start finds no buffers left over
    EXPECT_NE(c->buffers[DeviceOutputC::kStrip0], nullptr);
}

}  // namespace
