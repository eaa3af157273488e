/*
 * Drives the drawing jobs of the fifth frame phase and reads back the counters and text stores
 * they leave. Spawned objects count the calls to their two debug overrides, so a test can see
 * which one the typed walk chose for a registered type. The statistics job runs on its own against
 * a current frame record, while the whole phase is run to see when the developer pick takes place.
 * The counts live outside the fixture, so SetUp clears them before a test expects exact numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame/developer_pick.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/statistics_display.h"
#include "app/frame/tests/frame_world.h"
#include "engine/core/assert.h"
#include "engine/render/debug_draw.h"
#include "engine/render/statistics_sources.h"
#include "engine/render/text_target.h"
#include "engine/world/world.h"

namespace {

// One class per drawn kind, the third deriving from the second: a derived kind is drawn as
// its base is, too.
class Drawn : public WorldEntity {
public:
    void DrawDebugText(TextTarget* target) override {
        ++first;
        WorldEntity::DrawDebugText(target);
    }
    void DrawDebugDetail(TextTarget* target) override {
        ++second;
        WorldEntity::DrawDebugDetail(target);
    }
    int32_t first = 0;
    int32_t second = 0;
};

// The engine files kinds A (carriers) and C (anchors) itself; the test's objects derive from them.
constexpr uint64_t kDerivedFromA = 0x7e57d7a3000000a1;
constexpr uint64_t kDerivedFromB = 0x7e57d7a3000000b1;
constexpr uint64_t kDerivedFromC = 0x7e57d7a3000000c1;
ClassDescriptor g_kinds[4];
// Runs during static initialisation, so the types are filed before a test spawns one; g_kinds is
// defined above it in the same file and is therefore ready first.
[[maybe_unused]] const bool kRegistered = [] {
    // Each row is a type followed by its base; kind B, unlike A and C, is filed here, ahead of the
    // type that derives from it.
    const uint64_t types[4][2] = {{kDerivedFromA, kTypedObjectKindA},
                                  {kTypedObjectKindB, kWorldEntityTypeHash},
                                  {kDerivedFromC, kTypedObjectKindC},
                                  {kDerivedFromB, kTypedObjectKindB}};
    // Every row builds the same C++ class, so a difference in the counters comes from the
    // registered type alone.
    for (int32_t i = 0; i < 4; ++i)
        TypeRegistry::Register(
            &g_kinds[i], nullptr, types[i][0], [](void*, void* place) { return FactoryCreate<Drawn>(place); },
            0, types[i][1]);
    return true;
}();

class PhaseFiveViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTextTargetsForTests();
        ResetStatisticsSourcesForTests();
        ResetStatisticsDisplay();
        ResetTypedObjectWalkCounts();
        ResetDeveloperPick();
        DebugDraw::Clear();
        WorldGroups::ResetForTests();
    }
    // The player pointer is cleared first, since a test may have set it to one of the objects
    // destroyed next.
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        for (Drawn* object : made_) Entity::Destroy(object);
        Entity::DeleteHeld();
        WorldGroups::ResetForTests();
        ResetTextTargetsForTests();
        ResetDeveloperPick();
        DebugDraw::Clear();
    }

    // The cast is unchecked, so type must be one of the four filed above with the Drawn factory. A
    // failed spawn returns null and is not kept for TearDown.
    Drawn* Make(uint64_t type) {
        SpawnParams params;
        SpawnParams::ConstructWithOwner(&params, type, WorldGroup::TypedObjects);
        SpawnParams::Init(&params);
        auto* object = static_cast<Drawn*>(SpawnEntity(&params));
        if (object != nullptr) made_.push_back(object);
        return object;
    }

    ScopedAssertThrow assertThrow_;
    FrameServices services_;
    std::vector<Drawn*> made_;
};

TEST_F(PhaseFiveViewsTest, TheTypedWalkDrawsEachObjectByItsKind) {
    Drawn* a = Make(kDerivedFromA);
    Drawn* b = Make(kTypedObjectKindB);
    Drawn* c = Make(kDerivedFromC);
    Drawn* derived = Make(kDerivedFromB);
    ASSERT_NE(derived, nullptr);
    DrawTypedWorldObjects(0);
    EXPECT_EQ(a->first, 1);
    EXPECT_EQ(a->second, 0);
    EXPECT_EQ(b->first, 0);
    EXPECT_EQ(b->second, 1);
    EXPECT_EQ(derived->second, 1);
    EXPECT_EQ(c->first + c->second, 0);
    EXPECT_EQ(DebugDraw::TextCount(), 1u) << "the third kind is drawn by the engine where it stands";
    EXPECT_EQ(GetTypedObjectWalkCounts().objects, 4);
    EXPECT_EQ(GetTypedObjectWalkCounts().walks, 1);

    // The player character's debug text follows, its detail only with an engine debug byte.
    SetPlayerCharacter(a);
    DrawTypedWorldObjects(0);
    // One call from the first walk, then two from this one: as a kind A object and again as the
    // player.
    EXPECT_EQ(a->first, 3);
    EXPECT_EQ(a->second, 0);
    // Exactly one byte is set per turn, which shows each to be enough alone; a->second grows by
    // one a turn: 1, 2, 3.
    for (int32_t byte = 0; byte < 3; ++byte) {
        uint8_t* debugBytes = GetEngineStatisticsState().debugBytes;
        debugBytes[0] = debugBytes[1] = debugBytes[2] = 0;
        debugBytes[byte] = 1;
        DrawTypedWorldObjects(0);
        EXPECT_EQ(a->second, byte + 1) << "engine debug byte " << byte;
    }
    EXPECT_GT(GetTextLineStore(4)->shownCount, 0) << "the player's lines are shown";
}

TEST_F(PhaseFiveViewsTest, TheStatisticsJobDrawsIntoTheFrameAndKeepsWhereItEnded) {
    FrameRecord* frame = GetFrameRecord(GetFrameNumber());
    SetCurrentFrameRecord(frame);
    ASSERT_EQ(frame->textTarget, GetFrameTextTarget());
    services_.app()->statsOverlayOn = 1;
    Phase5StatisticsJob(0);
    const TextLineStore* store = frame->textTarget->store;
    // The log line, then the footer's three lines below the top margin.
    EXPECT_EQ(store->shownCount, 4);
    EXPECT_EQ(std::string(store->shown[0].text).rfind("log 7:", 0), 0u) << store->shown[0].text;
    // 40 is the top margin and each of the three footer lines adds 16, giving 88; the log line
    // adds nothing.
    EXPECT_EQ(frame->statisticsBottom, 40.0f + 3 * 16.0f);
    EXPECT_EQ(GetEngineStatisticsState().steps[4], 1);
    EXPECT_EQ(GetEngineStatisticsState().steps[7], 1);
    EXPECT_EQ(GetStatisticsDisplayCounts().runs, 1);
    EXPECT_EQ(GetStatisticsDisplayCounts().drawn, 1);

    // Hidden statistics draw nothing and leave the record as it was.
    services_.app()->statisticsHidden = 1;
    // A drawing run stores 88 here, so -1 survives only if the hidden run leaves the field alone.
    frame->statisticsBottom = -1.0f;
    Phase5StatisticsJob(0);
    EXPECT_EQ(store->shownCount, 0);
    EXPECT_EQ(frame->statisticsBottom, -1.0f);
    SetCurrentFrameRecord(nullptr);
}

TEST_F(PhaseFiveViewsTest, PhaseFiveRunsThePickOnlyWithASpawnMode) {
    ScopedFrameStepRecorder recorder;
    RunJobAndWait(&FramePhase5Job, 0, kPhaseJobFlags);
    EXPECT_EQ(GetDeveloperPickCounts().runs, 0);
    GetDeveloperPick()->spawnModeB = 1;
    // Drops the first run's steps, so the search below sees only the run with the mode set.
    recorder.Clear();
    RunJobAndWait(&FramePhase5Job, 0, kPhaseJobFlags);
    const std::vector<std::string> steps = recorder.Steps();
    const auto pick = std::find(steps.begin(), steps.end(), "5.developerPick");
    const auto typed = std::find(steps.begin(), steps.end(), "5.typedWorldObjects");
    ASSERT_NE(pick, steps.end());
    EXPECT_LT(pick, typed) << "the pick runs before the typed objects are drawn";
    EXPECT_EQ(GetDeveloperPickCounts().runs, 1);
    DrainFrameLoopCounters();
}

}  // namespace
