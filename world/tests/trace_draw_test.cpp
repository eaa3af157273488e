/*
 * Checks how a trace becomes debug lines and how the point sampler works through its queue.
 * Drawing passes two gates: the developer switch and the character's flag decide whether the trace
 * is marked as shown, then the trace's own active and ready flags decide whether lines are drawn
 * and its frame is ended. The sampler tests use the manager's queue of entity handles, where each
 * step makes the next live entity the current one.
 */
#include "world/trace_draw.h"

#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "engine/world/world.h"
#include "world/tests/world_fixture.h"
#include "world/world_entity_manager.h"

namespace {

// Starts with both gates open, so a test needs to close only the ones it studies. The developer
// switch and the debug drawing state are global, so they are put back on both sides of a test.
class TraceDrawTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        DebugDraw::Reset();
        g_developerTraceSwitch = 1;
        character_ = EnterAt(3.0f);
        character_->traceFlag = 1;
        trace_ = {};
        trace_.active = 1;
        trace_.ready = 1;
    }
    void TearDown() override {
        g_developerTraceSwitch = 0;
        DebugDraw::Reset();
        WorldFixture::TearDown();
    }

    Character* character_ = nullptr;
    TraceObject trace_;
};

// The gates are nested: with the switch off or the flag clear, an active and ready trace is still
// not drawn. An inactive or unready trace is marked as shown, but its frame does not end.
TEST_F(TraceDrawTest, SwitchFlagAndTraceStateGateTheDrawing) {
    struct Case {
        const char* name;
        uint8_t traceSwitch;
        uint8_t traceFlag;
        uint8_t active;
        uint8_t ready;
        bool shown;
        bool ended;
    };
    const Case cases[] = {
        {"switch off", 0, 1, 1, 1, false, false}, {"flag clear", 1, 0, 1, 1, false, false},
        {"inactive", 1, 1, 0, 1, true, false},    {"not ready", 1, 1, 1, 0, true, false},
        {"drawn", 1, 1, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugDraw::Reset();
        DebugDraw::SetEntityTraceShown(character_, !c.shown);  // each case must set it
        g_developerTraceSwitch = c.traceSwitch;
        character_->traceFlag = c.traceFlag;
        // Clears the frame count and points of the previous row, so the counts below are those of
        // this row alone.
        trace_ = {};
        trace_.active = c.active;
        trace_.ready = c.ready;
        // One point makes one line, which is why a drawn row expects a line count of exactly 1.
        TraceObject::AddPoint(&trace_, {0, 0, 0, 1}, {1, 0, 0, 1}, 0.0f);

        WorldEntityManager::DrawTrace(&trace_, character_);
        EXPECT_EQ(DebugDraw::IsEntityTraceShown(character_), c.shown);
        EXPECT_EQ(trace_.frameCount, c.ended ? 1u : 0u);
        EXPECT_EQ(DebugDraw::LineCount(), c.ended ? 1u : 0u);
        EXPECT_EQ(DebugDraw::WasEntityTraceDrawn(character_), c.ended);
    }
}

// The same two points are drawn twice. The first draw runs each line to the stored end position;
// the second goes only as far as the point's progress: 0.5 of 4 ends at x = 2, and 0.25 of 8 ends
// at z = 2.
TEST_F(TraceDrawTest, RedLinesRunFromPreviousToShownPositionWithTheReferencePoint) {
    TraceObject::AddPoint(&trace_, {0, 0, 0, 1}, {4, 0, 0, 1}, 0.5f);
    TraceObject::AddPoint(&trace_, {0, 1, 0, 1}, {0, 1, 8, 1}, 0.25f);

    WorldEntityManager::DrawTrace(&trace_, character_);  // plain positions
    trace_.holdsProgress = 1;
    // These writes fill the two slots directly and add no points, so the second draw again yields
    // two lines, four in all.
    trace_.points[0] = {{0, 0, 0, 1}, {4, 0, 0, 1}, 0.5f};
    trace_.points[1] = {{0, 1, 0, 1}, {0, 1, 8, 1}, 0.25f};
    WorldEntityManager::DrawTrace(&trace_, character_);  // by progress

    ASSERT_EQ(DebugDraw::LineCount(), 4u);
    const Vec4 expectedStarts[] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}};
    const Vec4 expectedEnds[] = {{4, 0, 0, 1}, {0, 1, 8, 1}, {2, 0, 0, 1}, {0, 1, 2, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        DebugLine line = DebugDraw::LineAt(i);
        EXPECT_EQ(line.colour, 0xff0000ffu);
        EXPECT_EQ(line.from, expectedStarts[i]);
        EXPECT_EQ(line.to, expectedEnds[i]);
    }
    // One reference sphere per draw, not per point, centred on the character.
    ASSERT_EQ(DebugDraw::SphereCount(), 2u);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre, character_->transform.position);
    EXPECT_EQ(trace_.frameCount, 2u);
    EXPECT_TRUE(DebugDraw::WasEntityTraceDrawn(character_));
}

TEST_F(TraceDrawTest, EmptyTraceEndsItsFrameAndReportsNothingDrawn) {
    // Set to true beforehand, so the check below proves that drawing an empty trace writes false
    // instead of leaving the mark alone.
    DebugDraw::SetEntityTraceDrawn(character_, true);
    WorldEntityManager::DrawTrace(&trace_, character_);
    // The frame ends even with no points, though neither a line nor the reference sphere is drawn.
    EXPECT_EQ(trace_.frameCount, 1u);
    EXPECT_FALSE(DebugDraw::WasEntityTraceDrawn(character_));
    EXPECT_EQ(DebugDraw::LineCount() + DebugDraw::SphereCount(), 0u);
}

TEST_F(TraceDrawTest, PlayerTraceUsesTheManagersTraceObjectOnlyWithAPlayer) {
    manager_->traceObject.active = 1;
    manager_->traceObject.ready = 1;
    TraceObject::AddPoint(&manager_->traceObject, {0, 0, 0, 1}, {1, 1, 1, 1}, 0.0f);

    WorldEntityManager::DrawPlayerTrace(manager_);
    // Without a player the trace object is left untouched: its frame is not ended, so the point is
    // still there for the second call.
    EXPECT_EQ(manager_->traceObject.frameCount, 0u);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);

    SetPlayerCharacter(character_);
    WorldEntityManager::DrawPlayerTrace(manager_);
    EXPECT_EQ(manager_->traceObject.frameCount, 1u);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_EQ(DebugDraw::LineAt(0).to, (Vec4{1, 1, 1, 1}));
}

// A stale handle is accepted into the queue and dropped only when its turn comes; an empty handle
// is refused at once.
TEST_F(TraceDrawTest, PointSamplerStepTakesQueuedEntitiesInOrderAndDropsStaleOnes) {
    NamedPointSampler* sampler = &manager_->pointSampler;
    Character* second = EnterAt(5.0f);
    EntityHandle stale;
    {
        // The character ends with this block, which leaves a handle that once named an entity but
        // no longer resolves.
        auto gone = std::make_unique<Character>();
        stale = gone->GetHandle();
    }
    ASSERT_TRUE(NamedPointSampler::Queue(sampler, character_->GetHandle()));
    ASSERT_TRUE(NamedPointSampler::Queue(sampler, stale));
    ASSERT_TRUE(NamedPointSampler::Queue(sampler, second->GetHandle()));
    EXPECT_FALSE(NamedPointSampler::Queue(sampler, EntityHandle{}));

    WorldEntityManager::StepPointSampler(manager_);
    EXPECT_EQ(sampler->current.Resolve(), character_);
    // This one step passes over the stale handle and goes on to the second character, so no step
    // is spent on an entity that is gone.
    WorldEntityManager::StepPointSampler(manager_);
    EXPECT_EQ(sampler->current.Resolve(), second);
    EXPECT_EQ(sampler->count, 0);
    // Stepping an empty queue clears the current entity instead of keeping the last one.
    WorldEntityManager::StepPointSampler(manager_);
    EXPECT_EQ(sampler->current.slot, nullptr);
}

// The same handle fills the queue, so duplicates each take a place. One more than the capacity is
// refused.
TEST_F(TraceDrawTest, PointSamplerQueueIsBoundedAndResetEmptiesIt) {
    NamedPointSampler* sampler = &manager_->pointSampler;
    for (int32_t i = 0; i < NamedPointSampler::kQueueCapacity; ++i) {
        ASSERT_TRUE(NamedPointSampler::Queue(sampler, character_->GetHandle()));
    }
    EXPECT_FALSE(NamedPointSampler::Queue(sampler, character_->GetHandle()));
    // Taking one entity first gives Reset both things to clear: a current entity and the handles
    // still waiting.
    NamedPointSampler::Step(sampler);
    NamedPointSampler::Reset(sampler);
    EXPECT_EQ(sampler->count, 0);
    EXPECT_EQ(sampler->current.slot, nullptr);
    EXPECT_FALSE(NamedPointSampler::Step(sampler));
}

}  // namespace
