// What the limb controllers did in a bounded run of the program with the default data, where
// two characters of a type that asks for them stand by walls: one facing a wall, one with a
// wall along its side, which the test walks along it as a task would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/world_step_run.h"
#include "engine/core/log.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/spatial.h"
#include "entities/types/limb_controller_set.h"

namespace {

constexpr int32_t kFrames = 90;
constexpr int32_t kWalkFrom = 5;  // frames of standing before the walk starts
constexpr float kWalk = 6.0f;     // metres along its wall

bool ReadLimbLine(const ScopedLogCapture& capture, LimbCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "limbs: %" SCNu64 " sets, %" SCNu64 " updates, %" SCNu64 " contact targets, %" SCNu64
                        " reach targets, %" SCNu64 " sides engaged",
                        &out->sets, &out->updates, &out->contactTargets, &out->reachTargets,
                        &out->sideEngagements) == 5)
            return true;
    }
    return false;
}

uint32_t Targets(const LimbChainSlot (&slots)[2]) {
    return slots[0].targetCount + slots[1].targetCount;
}

// Per frame: the sets, the targets their chains have been given, and whether a side is
// engaged. The set that found no wall ahead by the walk's frame walks along its side wall.
struct LimbWatch {
    int32_t frame = 0;
    int64_t most = 0;
    uint64_t contactTargets = 0;
    uint64_t reachTargets = 0;
    int32_t firstContactFrame = -1;
    int32_t contactFramesAfter =
        0;  // frames, from the first, in which both contact chains were given a target
    bool walking = false;
    bool engaged = false;
};
LimbWatch* g_watch = nullptr;

void WatchStep() {
    LimbWatch& w = *g_watch;
    ++w.frame;
    std::vector<Character*> owners;
    for (Character* c : BuiltCharacters())
        if (c->limbControllers != nullptr) owners.push_back(c);
    w.most = std::max<int64_t>(w.most, static_cast<int64_t>(owners.size()));
    uint64_t contact = 0;
    uint64_t reach = 0;
    for (Character* c : owners) {
        const LimbControllerSet* set = c->limbControllers;
        contact += Targets(set->contact->slots);
        reach += Targets(set->reach->slots);
        w.engaged = w.engaged || set->reach->engaged[0] != 0 || set->reach->engaged[1] != 0;
        if (w.frame == kWalkFrom && set->contact->hitValid[0] == 0 && set->contact->hitValid[1] == 0) {
            MoveSettings walk;
            walk.moveMode = 0;
            Locomotion::MoveTowards(c, c->transform.position + Vec4{0.0f, 0.0f, kWalk, 0.0f}, walk);
            w.walking = true;
        }
    }
    // Each update, the chains of a set facing its wall are given one target each.
    if (contact > w.contactTargets && w.firstContactFrame < 0) w.firstContactFrame = w.frame;
    if (w.firstContactFrame >= 0 && contact >= w.contactTargets + 2) ++w.contactFramesAfter;
    w.contactTargets = contact;
    w.reachTargets = reach;
}

class LimbRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        ResetLimbCounts();
    }
};

TEST_F(LimbRunTest, ALimbFacingAWallIsPlacedEveryFrameAndAWalkAlongAWallEngagesASide) {
    LimbWatch watch;
    g_watch = &watch;
    StepEachWorldUpdate(&WatchStep);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=90", "-framestep=0.0333"}), 0);
    g_watch = nullptr;

    LimbCounts line{};
    ASSERT_TRUE(ReadLimbLine(capture, &line));
    ASSERT_GT(watch.most, 1) << "the data makes two characters with limb controllers";
    EXPECT_EQ(line.sets, static_cast<uint64_t>(watch.most));
    EXPECT_EQ(line.updates, line.sets * kFrames) << "each set updates once a frame";

    // The contacts of a frame come from rays cast in an earlier one.
    EXPECT_GT(watch.firstContactFrame, 1);
    EXPECT_LE(watch.firstContactFrame, 4) << "the chains received targets after the first frames";
    EXPECT_GE(watch.contactFramesAfter, kFrames - watch.firstContactFrame - 2)
        << "and from then on every frame";
    EXPECT_GE(line.contactTargets, watch.contactTargets) << "the line counts what the chains were given";

    EXPECT_TRUE(watch.walking) << "one set stands with no wall ahead";
    EXPECT_TRUE(watch.engaged) << "its side engaged on the wall it walks along";
    EXPECT_GE(line.sideEngagements, 1u);
    EXPECT_GT(line.reachTargets, 0u) << "and its hand was given targets on it";
    EXPECT_GE(line.reachTargets, watch.reachTargets);
}

// In the default run, with no help from the test, the data's script walks the character that
// has its wall on its side along it, and that side engages and places the hand.
TEST_F(LimbRunTest, TheDefaultDataWalksACharacterAlongItsWallAndASideEngages) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=600"}), 0);
    LimbCounts line{};
    ASSERT_TRUE(ReadLimbLine(capture, &line));
    EXPECT_GE(line.sideEngagements, 1u);
    EXPECT_GT(line.reachTargets, 0u);
}

// The probe scene holds each good wall of the data while the world stands: a box that is not
// six numbers, each maximum above its minimum, is named and left out, and so are walls that are
// no list; the world's release clears the scene.
int32_t g_shapesSeen = -1;

class WallDataTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        char pattern[] = "/tmp/wall-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir_ = pattern;
        g_shapesSeen = -1;
        StepEachWorldUpdate([] { g_shapesSeen = SpatialScene::ShapeCount(); });
    }
    void TearDown() override {
        WorldStepRunTest::TearDown();
        std::filesystem::remove_all(dataDir_);
    }
    // A run of the data with the walls; the scene's shapes are read while its world stands.
    int32_t Run(const std::string& walls) {
        ResetProgramForTests();
        std::ofstream(dataDir_ + "/walls.json") << R"({"world": {"walls": )" << walls << "}}";
        const int32_t code =
            RunProgram({"game", "-engineframes=2", "-datapath=" + dataDir_, "-startupdata=walls"});
        EndProgramRunForTests();
        return code;
    }
    std::string dataDir_;
};

TEST_F(WallDataTest, GoodWallsFillTheProbeSceneAndBadOnesAreNamed) {
    {
        ScopedLogCapture capture;
        ASSERT_EQ(Run(R"([[0, 0, 0, 1, 2, 1], [1, 2, 3], [0, 0, 0, -1, 1, 1], "wall", [5, 0, 5, 6, 3, 6]])"),
                  0);
        EXPECT_EQ(g_shapesSeen, 2);
        for (const int32_t item : {1, 2, 3})
            EXPECT_TRUE(capture.Contains("item " + std::to_string(item) + " of \"world.walls\"")) << item;
        EXPECT_FALSE(capture.Contains("item 0 of \"world.walls\""));
    }
    EXPECT_EQ(SpatialScene::ShapeCount(), 0) << "the world's release cleared the scene";
    ScopedLogCapture capture;
    ASSERT_EQ(Run("5"), 0);
    EXPECT_EQ(g_shapesSeen, 0);
    EXPECT_TRUE(capture.Contains("\"world.walls\" is not a list; it is ignored"));
    ScopedLogCapture object;
    ASSERT_EQ(Run(R"({"box": [0, 0, 0, 1, 2, 1]})"), 0);
    EXPECT_EQ(g_shapesSeen, 0);
    EXPECT_TRUE(object.Contains("\"world.walls\" is not a list; it is ignored")) << "an object is no list";
}

}  // namespace
