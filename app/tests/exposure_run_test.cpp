// What the exposure messages and bone effects of the characters did in a bounded run of the
// program with the default data, whose effects file lays a warm volume under two watchers.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/core/hit_run_counts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/effects/effect_system.h"
#include "entities/types/bone_effects.h"

namespace {

struct ExposureLine {
    uint64_t volume = 0, state = 0, sphere = 0, started = 0, refreshed = 0, released = 0;
};

bool ReadExposureLine(const ScopedLogCapture& capture, ExposureLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "exposure: %" SCNu64 " volume, %" SCNu64 " state and %" SCNu64
                                     " sphere messages; bone effects: %" SCNu64 " started, %" SCNu64
                                     " refreshed, %" SCNu64 " released",
                                     &out->volume, &out->state, &out->sphere, &out->started, &out->refreshed,
                                     &out->released);
        if (read == 6) return true;
    }
    return false;
}

bool ReadHandledEventMessages(const ScopedLogCapture& capture, uint64_t* out) {
    for (const LogLine& line : capture.Lines()) {
        const char* at = std::strstr(line.text.c_str(), " fact refreshes wrote; ");
        if (line.text.rfind("hits: ", 0) == 0 && at != nullptr &&
            std::sscanf(at, " fact refreshes wrote; %" SCNu64 " event messages", out) == 1)
            return true;
    }
    return false;
}

class ExposureRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetExposureCounts();
        HitRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The characters standing in the volume send themselves a volume message each frame, and
// their own message handling takes every one; no bone effect is left running at the end.
TEST_F(ExposureRunTest, CharactersInTheWarmVolumeSendThemselvesAMessageEachFrameThatTheyHandle) {
    constexpr uint64_t kFrames = 40;
    ScopedLogCapture capture;
    std::vector<char*> argv = {const_cast<char*>("game"), const_cast<char*>("-engineframes=40"), nullptr};
    ASSERT_EQ(ProgramMain(2, argv.data()), 0);

    const auto characters = static_cast<uint64_t>(BuiltCharacterCount());
    ASSERT_GT(characters, 0u);
    ExposureLine line;
    ASSERT_TRUE(ReadExposureLine(capture, &line));
    EXPECT_GT(line.volume, 0u);
    EXPECT_LE(line.volume, characters * kFrames) << "one volume message a character a frame at most";
    EXPECT_LE(line.sphere, characters * kFrames);
    const ExposureCounts counts = GetExposureCounts();
    EXPECT_EQ(counts.volumeMessages, line.volume);
    EXPECT_EQ(counts.stateMessages, line.state);
    EXPECT_EQ(counts.sphereMessages, line.sphere);

    uint64_t handled = 0;
    ASSERT_TRUE(ReadHandledEventMessages(capture, &handled));
    EXPECT_GE(handled, line.volume + line.state + line.sphere);
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
}

}  // namespace
