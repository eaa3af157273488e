/*
 * Checks the frame statistics overlay by drawing it into a recording text target and reading back
 * the text, colour and position of what was drawn. A fixture test appends samples to the shared
 * series, sets switches in the app state, calls DrawFrameStatistics, and then looks through the
 * recorded lines with Texts, Find, Has or PeakOf. The series, budgets and engine state are reached
 * through global getters, so they are reset around each test. A test that draws again and wants to
 * see only the new lines resets the text targets first; target_ itself stays usable after that.
 */
#include "app/frame/statistics_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/frame/float_ring.h"
#include "app/frame/frame_statistics.h"
#include "app/frame/tests/frame_world.h"
#include "engine/core/services.h"
#include "engine/platform/store.h"
#include "engine/platform/system_memory.h"
#include "engine/render/statistics_sources.h"
#include "engine/render/text_target.h"

namespace {

// Height of the first line, and also the value returned when nothing is drawn.
constexpr float kTop = 40.0f;
constexpr float kLine = 16.0f;  // the default font's line at scale 1

class StatisticsDisplayTest : public ::testing::Test {
protected:
    // The targets are reset before target_ is made. Only the overlay's main switch is turned on
    // here; each test picks its own display mode and line switches.
    void SetUp() override {
        ResetStatisticsSourcesForTests();
        ResetTextTargetsForTests();
        ResetStatisticsDisplay();
        // The memory lines read this fixed file instead of the machine's own figures, which is
        // what lets a test expect an exact "memory 3906 / 7812 MB".
        SetMeminfoPathForTests(GAME_SOURCE_DIR "/app/frame/tests/data/meminfo.txt");
        TextTarget::Make(&target_, 4);
        app()->statsOverlayOn = 1;
        std::snprintf(app()->identityText, sizeof(app()->identityText), "%s", "test build");
    }
    // The path override, the sources and the targets outlive the fixture object, so they are put
    // back for whichever test runs next in the process.
    void TearDown() override {
        SetMeminfoPathForTests(nullptr);
        ResetStatisticsSourcesForTests();
        ResetTextTargetsForTests();
    }

    AppState* app() { return services_.app(); }

    // Each series gets the same samples: seconds of the frame-time series, plain numbers of the
    // cost series.
    static void Fill(float seconds, int32_t count = 4) {
        // Samples are added to whatever a ring already holds. Because all samples are equal, mean
        // and peak agree: 0.010 gives 10.00 twice for a frame series, while the cost series print
        // it unscaled as 0.01 and their sum as 0.02.
        for (FloatRing* ring : {GetFrameSeriesA(), GetFrameSeriesB(), GetFrameSeriesC(), GetFrameSeriesD(),
                                GetFrameSeriesE(), GetFrameSeriesF(), GetWindowSeries(),
                                GetFrameTotalSeries(), GetCostSeriesA(), GetCostSeriesB()}) {
            for (int32_t i = 0; i < count; ++i) RingAppend(ring, seconds);
        }
    }

    // Stores the given byte in the switch of each optional line, so 0 turns them off again between
    // the cases of one test.
    void AllLines(uint8_t on) {
        AppState* a = app();
        for (uint8_t* line :
             {&a->statsLineA, &a->statsLineB, &a->statsLineE, &a->statsLineWindow, &a->statsLineC,
              &a->statsLineD, &a->statsLineTotal, &a->statsLineCosts, &a->statsLineStream, &a->statsLineGraph,
              &a->statsLineMemory, &a->statsLinePending, &a->statsLineSystem, &a->statsLineRate,
              &a->statsLineFooter})
            *line = on;
    }

    // The texts of the lines drawn, in order (frame edges left out).
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < TextTarget::LineCount(&target_); ++i) {
            const TextLine line = TextTarget::LineAt(&target_, i);
            // Frame edges and the bars of the graph are recorded as lines with an empty text, so
            // this test keeps only real text.
            if (line.text[0] != '\0') texts.push_back(line.text);
        }
        return texts;
    }

    // The first line whose text starts with `start`; a zeroed line when none does.
    TextLine Find(const std::string& start) const {
        for (int32_t i = 0; i < TextTarget::LineCount(&target_); ++i) {
            const TextLine line = TextTarget::LineAt(&target_, i);
            // With position 0, rfind can match only at the very start, which makes this a prefix
            // test. Leading blanks count: " 40.00" finds a padded number, "40.00" would not.
            if (std::string(line.text).rfind(start, 0) == 0) return line;
        }
        return TextLine{};
    }

    // Relies on Find returning a zeroed line, whose text is empty, when nothing matches.
    bool Has(const std::string& start) const { return Find(start).text[0] != '\0'; }

    // The peak of a pair line: drawn right after the line whose text starts with `start`.
    TextLine PeakOf(const std::string& start) const {
        // Stops one short of the end because the result is the following line. If the label is
        // missing or is the last line recorded, the result is a zeroed line.
        for (int32_t i = 0; i + 1 < TextTarget::LineCount(&target_); ++i) {
            if (std::string(TextTarget::LineAt(&target_, i).text).rfind(start, 0) == 0)
                return TextTarget::LineAt(&target_, i + 1);
        }
        return TextLine{};
    }

    FrameServices services_;
    TextTarget target_{};
};

// The share turns yellow at 80 of 100 and red at 100 of 100. A budget of zero is red even when
// nothing is used, and the rows with the largest 64-bit value check that neither a huge budget nor
// a huge use upsets the result.
TEST(StatisticsColours, BudgetColourAtItsEdges) {
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    struct Case {
        uint64_t used;
        uint64_t budget;
        uint32_t colour;
    };
    for (const Case& c :
         {Case{0, 1, kStatisticsGreen}, Case{0, kMost, kStatisticsGreen}, Case{79, 100, kStatisticsGreen},
          Case{80, 100, kStatisticsYellow}, Case{99, 100, kStatisticsYellow}, Case{100, 100, kStatisticsRed},
          Case{kMost, 100, kStatisticsRed}, Case{0, 0, kStatisticsRed}})
        EXPECT_EQ(BudgetColour(c.used, c.budget), c.colour) << c.used << " of " << c.budget;
}

// The first component lands in the lowest byte and the fourth in the highest, as the rows with a
// single 1.0 show.
TEST(StatisticsColours, PackColourClampsAndPlacesEachComponent) {
    const float nan = std::nanf("");
    EXPECT_EQ(PackColour(0.0f, 0.0f, 0.0f, 0.0f), 0u);
    EXPECT_EQ(PackColour(1.0f, 1.0f, 1.0f, 1.0f), 0xffffffffu);
    EXPECT_EQ(PackColour(1.0f, 0.0f, 0.0f, 0.0f), 0x000000ffu);
    EXPECT_EQ(PackColour(0.0f, 0.0f, 0.0f, 1.0f), 0xff000000u);
    // Traced by component: -1 is raised to 0, 2 is lowered to 1 and gives ff, 0.5 * 255 = 127.5 is
    // cut to 7f, and a NaN becomes 0. From the highest byte down that reads 00 7f ff 00.
    EXPECT_EQ(PackColour(-1.0f, 2.0f, 0.5f, nan), 0x007fff00u);
}

// Samples and line switches are all present, so only the two main switches can keep the target
// empty. Suppression wins while the overlay is on, and the line count at the end covers both
// draws.
TEST_F(StatisticsDisplayTest, OffOrSuppressedDrawsNothingAndGivesTheTopMargin) {
    Fill(0.010f);
    AllLines(1);
    app()->statsOverlaySuppressed = 1;
    EXPECT_EQ(DrawFrameStatistics(&target_), kTop);
    app()->statsOverlaySuppressed = 0;
    app()->statsOverlayOn = 0;
    EXPECT_EQ(DrawFrameStatistics(&target_), kTop);
    EXPECT_EQ(TextTarget::LineCount(&target_), 0);
}

TEST_F(StatisticsDisplayTest, LinesStackRightAlignedFromTheTopMargin) {
    Fill(0.010f);
    app()->statsDisplayMode = 1;
    const float bottom = DrawFrameStatistics(&target_);
    const std::vector<std::string> texts = Texts();
    ASSERT_FALSE(texts.empty());
    // One text per row holds here because no mean and peak pair is switched on; a pair records two
    // texts at the same height.
    EXPECT_EQ(bottom, kTop + kLine * static_cast<float>(texts.size()));
    for (int32_t i = 0; i < TextTarget::LineCount(&target_); ++i) {
        const TextLine line = TextTarget::LineAt(&target_, i);
        if (line.text[0] == '\0') continue;
        // The x position is worked back from the text's width, so every line ends at 1920 whatever
        // its length.
        EXPECT_FLOAT_EQ(line.x + TextWidthAt(line.text, 1.0f), 1920.0f) << line.text;
    }
    // A 0.010 s frame is 1 / 0.010 = 100 frames a second, and that line comes first.
    EXPECT_EQ(Find(" 100.0 fps").y, kTop);
}

TEST_F(StatisticsDisplayTest, EachModeDrawsItsLines) {
    struct Case {
        int32_t mode;
        uint8_t lines;
        float seconds;  // every sample of every series
        std::vector<std::string> texts;
    };
    const std::vector<std::string> footer = {"build", "mode: play", "test build"};
    // The three footer texts are expected in every case, the identity line only where the line
    // switches are on. The list is taken by value, so each case extends its own copy.
    auto with = [&](std::vector<std::string> texts, bool buildInformation) {
        texts.insert(texts.end(), footer.begin(), footer.end());
        if (buildInformation) texts.push_back("identity test build; no store platform");
        return texts;
    };
    // In mode 3 the same 10 ms reads 10.0% for frame A and 30.0% for frame C, which means they are
    // measured against 100 ms and 33.3 ms.
    const Case cases[] = {
        // Below the threshold (0.1 ms) the statistics stay away; only the footer shows.
        {1, 1, 0.00005f, with({}, true)},
        {1, 0, 0.010f, with({" 100.0 fps"}, false)},
        {0, 0, 0.010f, with({" 100.0 fps"}, false)},
        {3, 0, 0.010f, with({" 100.0 fps", "frame A   10.0%", "frame C   30.0%"}, false)},
        {1, 1, 0.010f,
         with({"frame A  10.00",
               " 10.00",
               "frame B  10.00",
               " 10.00",
               "frame E  10.00",
               " 10.00",
               "window  10.00",
               " 10.00",
               "frame C  10.00",
               " 10.00",
               "frame D  10.00",
               " 10.00",
               "frame  10.00",
               " 10.00",
               "costs   0.02",
               "  0.02",
               "cost A   0.01",
               "  0.01",
               "cost B   0.01",
               "  0.01",
               " 100.0 fps",
               "stream 100.00%",
               "resident",
               "pages",
               "pending 0",
               "memory 3906 / 7812 MB",
               "page file 488 / 1953 MB",
               "rate 10.00",
               "rate 10.00"},
              true)},
    };
    for (const Case& c : cases) {
        ResetTextTargetsForTests();
        ResetFrameStatisticsSeries();
        // Sets the position and count fields of these two rings to zero but keeps their storage
        // and capacity. Samples left from the case before would be averaged in, and 0.05 ms mixed
        // with 10 ms would no longer stay below the threshold.
        for (FloatRing* ring : {GetFrameSeriesA(), GetCostSeriesA()})
            *ring = {0, 0, 0, ring->items, ring->capacity};
        Fill(c.seconds);
        AllLines(c.lines);
        app()->statsDisplayMode = c.mode;
        DrawFrameStatistics(&target_);
        std::vector<std::string> texts = Texts();
        // Byte counts of the process change between runs: those lines are kept by their start.
        for (std::string& text : texts) {
            for (const char* start : {"resident", "pages", "build"}) {
                // Only a text that begins with the word is cut down, so "test build" and the
                // identity line are still compared in full.
                if (text.rfind(start, 0) == 0) text = start;
            }
        }
        EXPECT_EQ(texts, c.texts) << "mode " << c.mode << ", lines " << int(c.lines) << ", " << c.seconds
                                  << " s";
    }
}

TEST_F(StatisticsDisplayTest, BudgetModeShowsTheMeanAsItsShareAndColoursByBudget) {
    // Two different samples separate the mean, 30 ms, from the peak, 40 ms.
    for (float seconds : {0.020f, 0.040f}) RingAppend(GetFrameSeriesA(), seconds);
    for (FloatRing* ring : {GetWindowSeries(), GetFrameTotalSeries()}) RingAppend(ring, 0.010f);
    app()->statsLineA = 1;
    app()->statsLineWindow = 1;
    app()->statsDisplayMode = 2;
    DrawFrameStatistics(&target_);
    // 30 of 33.3 ms is yellow, the 40 ms peak red; the window's 10 ms of its 33.3 green.
    const TextLine mean = Find("frame A");
    // 30 / 33.3 = 0.9009, printed as 90.1%. The peak next to it stays in milliseconds even in this
    // mode.
    EXPECT_STREQ(mean.text, "frame A   90.1%");
    EXPECT_EQ(mean.colour, kStatisticsYellow);
    EXPECT_EQ(Find(" 40.00").colour, kStatisticsRed);
    // Mean and peak share one row, so the window line sits a single line height below although two
    // texts came before it.
    EXPECT_EQ(Find(" 40.00").y, mean.y);
    EXPECT_STREQ(Find("window").text, "window   30.0%");
    EXPECT_EQ(Find("window").colour, kStatisticsGreen);
    EXPECT_EQ(Find("window").y, mean.y + kLine);

    // Frame E is measured against category 0's 33.3 ms in budget mode too.
    ResetTextTargetsForTests();
    // This is the first sample in frame E's series, so the mean is 20 ms and 20 / 33.3 = 0.6006
    // gives 60.1%.
    RingAppend(GetFrameSeriesE(), 0.020f);
    app()->statsLineE = 1;
    DrawFrameStatistics(&target_);
    EXPECT_STREQ(Find("frame E").text, "frame E   60.1%");
    EXPECT_EQ(Find("frame E").colour, kStatisticsGreen);
}

TEST_F(StatisticsDisplayTest, TheStreamingRecordAddsTheStreamAndCounterLines) {
    Fill(0.010f);
    app()->statsDisplayMode = 1;
    services_.clock()->frameCounter = 42;
    *GetStreamingRecord() = {1, 25, 100};
    DrawFrameStatistics(&target_);
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], " 100.0 fps");
    // The record's 25 of 100 is what is still missing: (100 - 25) / 100 = 75.00%. The test sets no
    // switch for the stream line; the active record brings it up.
    EXPECT_EQ(texts[1], "stream 75.00%");
    EXPECT_EQ(texts[2], "42");
    EXPECT_EQ(Find("42").colour, kStatisticsWhite);

    // The compact form of both.
    ResetTextTargetsForTests();
    app()->statsDisplayMode = 3;
    DrawFrameStatistics(&target_);
    EXPECT_TRUE(Has(" 75.00%"));
    EXPECT_EQ(Find("42").colour, kStatisticsTranslucentWhite);
}

TEST_F(StatisticsDisplayTest, TheGraphicsMemoryLineCountsAnOverBudgetUseAsNothingLeft) {
    Fill(0.010f);
    app()->statsDisplayMode = 1;
    app()->statsLineMemory = 1;
    EngineStatisticsState& engine = GetEngineStatisticsState();
    engine.graphicsMemoryMode = 2;
    // With twice the budget in use, an unsigned subtraction would wrap to a huge remainder and
    // come out red. Green in the last row shows that what is left stops at zero.
    struct Case {
        uint64_t amount;
        uint32_t colour;
    };
    // What is left of the budget is coloured: all of it left is red, none left green.
    for (const Case& c :
         {Case{0, kStatisticsRed}, Case{kGraphicsMemoryBudget / 2, kStatisticsGreen},
          Case{kGraphicsMemoryBudget, kStatisticsGreen}, Case{kGraphicsMemoryBudget * 2, kStatisticsGreen}}) {
        ResetTextTargetsForTests();
        engine.graphicsAmount = c.amount;
        DrawFrameStatistics(&target_);
        // This prefix fits the "graphics blocks" line too, so the check relies on Find returning
        // the earlier line, the one with the amount.
        EXPECT_EQ(Find("graphics ").colour, c.colour) << c.amount;
    }
    // The block count is raised to a whole number; below 1 it counts as none.
    ResetTextTargetsForTests();
    engine.graphicsCount = 0.5;
    DrawFrameStatistics(&target_);
    EXPECT_STREQ(Find("graphics blocks").text, "graphics blocks 1");
    EXPECT_EQ(Find("graphics blocks").colour, kStatisticsGreen);
}

TEST_F(StatisticsDisplayTest, TheCaptureEndsWhenItsCountdownRunsOut) {
    app()->statsLineFooter = 1;
    // The time step carries 32 fractional bits, so shifting by 32 gives whole seconds.
    services_.clock()->timeStep = int64_t{2} << 32;  // two seconds a frame
    CaptureRecord* capture = GetCaptureRecord();
    CaptureRecord::Begin(capture, 7, 0);
    DrawFrameStatistics(&target_);
    // The first draw still shows 0.00 although a frame lasts two seconds, so the time is shown
    // before that frame's step is counted.
    EXPECT_TRUE(Has("capture 0.00 s"));
    DrawFrameStatistics(&target_);
    EXPECT_TRUE(CaptureRecord::IsActive(capture)) << "one second is left";
    // Two seconds are taken with one left, so the countdown passes zero without ever landing on
    // it, and that has to end the capture too.
    DrawFrameStatistics(&target_);
    // Both words start at 1 so that the zeros below can only come from Read.
    uint64_t words[2] = {1, 1};
    CaptureRecord::Read(capture, words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
}

TEST_F(StatisticsDisplayTest, AConnectedStorePlatformClosesTheStatisticsWithAGreenLine) {
    Fill(0.010f);
    app()->statsDisplayMode = 3;
    // The platform object lives in this stack block, and the service locator holds its address
    // only until the test takes it out again.
    alignas(StorePlatform) unsigned char block[sizeof(StorePlatform)];
    StorePlatform* store = StorePlatform::Construct(block);
    ServiceLocator::Register(kStoreServiceId, store, sizeof(StorePlatform));
    DrawFrameStatistics(&target_);
    EXPECT_FALSE(Has("store platform connected")) << "registered, not yet connected";
    ResetTextTargetsForTests();
    store->started = true;
    store->ready = true;
    DrawFrameStatistics(&target_);
    const std::vector<std::string> texts = Texts();
    // Taken out before the assertions, because a failing ASSERT_GE returns at once and would leave
    // the locator pointing into a dead stack frame.
    ServiceLocator::Register(kStoreServiceId, nullptr, 0);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[3], "store platform connected") << "after the three compact lines";
    EXPECT_EQ(Find("store platform").colour, kStatisticsGreen);
}

TEST_F(StatisticsDisplayTest, DetailLinesAreColouredByTheirCategoriesBudgets) {
    // 20 ms is over category 1's 16.6 ms and well inside category 2's 33.3; 30 ms is yellow
    // against 33.3 and green against category 3's 100.
    for (FloatRing* ring : {GetFrameSeriesB(), GetFrameSeriesE(), GetFrameTotalSeries()})
        RingAppend(ring, 0.020f);
    RingAppend(GetFrameSeriesD(), 0.030f);
    // The cost lines against the second budgets: cost B's 10 of 15 is green, the pair's 20 of
    // 15 would be red.
    RingAppend(GetCostSeriesA(), 10.0f);
    RingAppend(GetCostSeriesB(), 10.0f);
    GetStatisticsBudgets().secondBudget[1] = 15.0f;
    // With 15 set for these two categories, the pair's sum of 20 would be at 133% and red, so
    // green on the costs line proves it is measured elsewhere.
    GetStatisticsBudgets().secondBudget[4] = 15.0f;
    app()->statsLineB = 1;
    app()->statsLineE = 1;
    app()->statsLineD = 1;
    app()->statsLineCosts = 1;
    app()->statsDisplayMode = 1;
    DrawFrameStatistics(&target_);
    EXPECT_EQ(Find("frame B").colour, kStatisticsRed);
    EXPECT_EQ(Find("frame E").colour, kStatisticsGreen) << "20 of category 0's 33.3";
    EXPECT_EQ(Find("frame D").colour, kStatisticsYellow);
    EXPECT_EQ(Find("cost B").colour, kStatisticsGreen);
    EXPECT_EQ(Find("costs").colour, kStatisticsGreen) << "20 of category 3's 100";
    // The peak carries no label and other peaks may print a similar number, so it is found by its
    // place after the mean.
    EXPECT_EQ(PeakOf("costs").colour, kStatisticsGreen);

    // The compact budget view colours frame C by the category below its own.
    ResetTextTargetsForTests();
    RingAppend(GetFrameSeriesC(), 0.020f);
    // 20 ms against this 15 would be red, so the green below shows that category 4's budget is not
    // the one used.
    GetStatisticsBudgets().budget[4] = 15.0f;
    app()->statsDisplayMode = 3;
    DrawFrameStatistics(&target_);
    EXPECT_EQ(Find("frame C").colour, kStatisticsGreen) << "20 of category 2's 33.3";

    // Budget mode with a category of no budget shows no share rather than an infinite one.
    ResetTextTargetsForTests();
    RingAppend(GetFrameSeriesA(), 0.020f);
    app()->statsLineA = 1;
    app()->statsDisplayMode = 2;
    GetStatisticsBudgets().budget[0] = 0.0f;
    DrawFrameStatistics(&target_);
    EXPECT_STREQ(Find("frame A").text, "frame A    0.0%");
}

TEST_F(StatisticsDisplayTest, TheGraphFrameWarningAndServiceLines) {
    for (int32_t i = 0; i < 5; ++i) RingAppend(GetFrameTotalSeries(), 0.010f);
    app()->statsDisplayMode = 1;
    app()->statsLineGraph = 1;
    EngineStatisticsState& engine = GetEngineStatisticsState();
    engine.connectionLost = 1;  // one test alone does not warn
    engine.serviceActive = 1;
    engine.serviceValues[0] = 3;
    engine.serviceValues[1] = 4;
    const float bottom = DrawFrameStatistics(&target_);
    int32_t edges = 0;
    // Each comparison adds 1 for a line without text, which counts the graph's bars and the
    // frame's edges together.
    for (int32_t i = 0; i < TextTarget::LineCount(&target_); ++i)
        edges += TextTarget::LineAt(&target_, i).text[0] == '\0';
    // One bar per sample, and four edges framing the identification line.
    EXPECT_EQ(edges, 5 + 4);
    EXPECT_FALSE(Has("connection lost"));
    EXPECT_TRUE(Has("service 3"));
    EXPECT_TRUE(Has("service detail 4"));
    // The graph's height is added below the lines.
    EXPECT_EQ(bottom, kTop + kLine * static_cast<float>(Texts().size()) + 48.0f);

    ResetTextTargetsForTests();
    // connectionLost is still 1 from the first draw. Only with this second flag does the warning
    // appear, and connectionCount is the number in its brackets.
    engine.connectionWarned = 1;
    engine.connectionCount = 2;
    DrawFrameStatistics(&target_);
    EXPECT_EQ(Find("connection lost (2)").colour, kStatisticsRed);
}

}  // namespace
