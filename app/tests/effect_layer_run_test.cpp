// The effect layer driver in a whole run of the program on the default start-up data: the
// effect service's frame step runs it every frame, and the end-of-run line says so. The
// default data sets no override, fade, intensity, level or effect state, so no source holds
// a layer, and so no helper is spawned and no intensity message sent.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/render/effect_layers.h"
#include "events/effect_layer_driver.h"

namespace {

constexpr int32_t kFrames = 60;

struct EffectLayersLine {
    uint64_t updates = 0;
    uint64_t commits = 0;
    uint64_t sources[4] = {};
    uint64_t layerOne = 0;
    uint64_t helpers[2] = {};
    uint64_t intensityMessages = 0;
};

bool ReadLine(const ScopedLogCapture& capture, EffectLayersLine* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "effect layers: %" SCNu64 " updates, %" SCNu64
                        " commits; layer 0 held by the override %" SCNu64 ", a fade %" SCNu64
                        ", the intensity %" SCNu64 " and the level %" SCNu64
                        " frames; layer 1 set in %" SCNu64 " frames; helpers spawned: %" SCNu64
                        " override, %" SCNu64 " intensity; %" SCNu64 " intensity messages",
                        &out->updates, &out->commits, &out->sources[0], &out->sources[1], &out->sources[2],
                        &out->sources[3], &out->layerOne, &out->helpers[0], &out->helpers[1],
                        &out->intensityMessages) == 10)
            return true;
    }
    return false;
}

class EffectLayerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        EffectLayerDriver::Reset();
        ResetEffectLayers();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(EffectLayerRunTest, TheDriverRunsEveryFrameAndNoSourceOfTheDefaultDataHoldsALayer) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    EffectLayersLine line;
    ASSERT_TRUE(ReadLine(capture, &line));
    EXPECT_GE(line.updates, static_cast<uint64_t>(kFrames) - 1);
    EXPECT_LE(line.updates, static_cast<uint64_t>(kFrames) + 1);
    EXPECT_EQ(line.commits, line.updates) << "each update commits once";
    for (uint64_t frames : line.sources) EXPECT_EQ(frames, 0u);
    EXPECT_EQ(line.layerOne, 0u);
    EXPECT_EQ(line.helpers[0] + line.helpers[1], 0u) << "no source, no helper";
    EXPECT_EQ(line.intensityMessages, 0u);
}

}  // namespace
