/*
 * Drives the per-frame concealment update over a small population: a player with a view, one
 * character inside it and one beyond its range. A character that is seen, or makes no request,
 * goes straight to zero, while an unseen request moves its value toward a target in steps scaled
 * by the clock. Frame raises the request and runs one update of the whole world, and all three
 * characters share one clock, so changing it affects them together. Run counters, cleared in
 * SetUp, tell updates from resets.
 */
#include <gtest/gtest.h>

#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "world/presentation_run_counts.h"
#include "world/tests/population_fixture.h"

namespace {

// A tenth of a second in 32.32 ticks: the most a value moves a frame is 0.1 x 0.5.
constexpr int64_t kTenthOfASecond = (int64_t{1} << 32) / 10;
constexpr float kStep = 0.05f;
// Five steps of 0.05 lead from zero to this target.
constexpr float kTarget = 0.25f;  // the fixed offset, with no base or engine term

class ConcealmentTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        PresentationRunCounts::Reset();
        clock_.elapsed = kTenthOfASecond;
        player_ = Spawn(0.0f);
        player_->clock = &clock_;
        player_->viewQuery.viewer = player_;
        player_->viewQuery.ready = 1;
        SetPlayerCharacter(player_);
        near_ = Spawn(10.0f);  // in the player's view
        far_ = Spawn(100.0f);  // beyond the view's range
        near_->clock = far_->clock = &clock_;
        Settle();
    }

    void Frame(Character* requesting) {
        // An update consumes the request, so it has to be raised again for each frame.
        requesting->concealmentFlags |= Character::kConcealmentRequest;
        WorldEntityManager::UpdateAllConcealment();
    }

    EntityClock clock_{};
    Character* player_ = nullptr;
    Character* near_ = nullptr;
    Character* far_ = nullptr;
};

TEST_F(ConcealmentTest, ASeenCharacterStaysAtZeroWhateverItsRequest) {
    // A step down would leave 0.15, so the zero expected below proves an immediate drop.
    near_->concealment = 0.2f;
    Frame(near_);
    EXPECT_EQ(near_->concealment, 0.0f);
    EXPECT_EQ(near_->concealmentLatch, 1);
    EXPECT_EQ(near_->concealmentFlags & Character::kConcealmentRequest, 0)
        << "the request is taken each frame";
    EXPECT_GT(player_->viewQuery.finished, 0u);
}

TEST_F(ConcealmentTest, AnUnseenRequestMovesTheValueTowardItsTargetByOneStepAFrameUpAndDown) {
    float expected = 0.0f;
    // Five frames reach 0.25; the last two show that the value holds there and does not overshoot.
    for (int32_t frame = 0; frame < 7; ++frame) {
        Frame(far_);
        expected = std::min(expected + kStep, kTarget);
        EXPECT_NEAR(far_->concealment, expected, 1e-6f) << frame;
    }
    // The surroundings' term lowers the target below the value: it falls a step at a time.
    Entity::SetConcealmentTerm(far_, -0.2f);
    // The target is now 0.25 - 0.2 = 0.05, so two falling steps, to 0.20 and then 0.15, both stay
    // above it.
    Frame(far_);
    EXPECT_NEAR(far_->concealment, kTarget - kStep, 1e-6f);
    Frame(far_);
    EXPECT_NEAR(far_->concealment, kTarget - 2 * kStep, 1e-6f);
    // Without the request the value drops at once.
    WorldEntityManager::UpdateAllConcealment();
    EXPECT_EQ(far_->concealment, 0.0f);
}

TEST_F(ConcealmentTest, AClockThatStandsStillOrRunsBackwardsMovesNothing) {
    // Starts between zero and the target, so a step either way or a reset would show: one forward
    // step would give 0.15.
    far_->concealment = 0.1f;
    clock_.elapsed = -kTenthOfASecond;
    Frame(far_);
    EXPECT_NEAR(far_->concealment, 0.1f, 1e-6f) << "a negative frame time takes no step";

    clock_.rate = 0.0f;
    // Time is positive again, which leaves the zero rate as the only thing holding the value.
    clock_.elapsed = kTenthOfASecond;
    Frame(far_);
    EXPECT_NEAR(far_->concealment, 0.1f, 1e-6f);
    EXPECT_NE(far_->concealmentFlags & Character::kConcealmentRequest, 0)
        << "the request waits for the clock";
    Character::UpdateConcealment(far_, player_);
    EXPECT_NEAR(far_->concealment, 0.1f, 1e-6f) << "asked directly, a stopped clock still moves nothing";
    EXPECT_NE(far_->concealmentFlags & Character::kConcealmentRequest, 0);
}

// A viewer that has no view to ask.
class BlindViewer : public Character {
public:
    ViewQuery* GetViewQuery() override { return nullptr; }
};

TEST_F(ConcealmentTest, AViewerWithoutAViewQuerySeesNobody) {
    BlindViewer viewer;
    near_->concealmentFlags |= Character::kConcealmentRequest;
    // Called directly, since the world update would use the registered player as the viewer.
    Character::UpdateConcealment(near_, &viewer);
    EXPECT_NEAR(near_->concealment, kStep, 1e-6f) << "unseen, though near";
}

TEST_F(ConcealmentTest, WithoutAReadyViewEveryCharacterIsResetInstead) {
    far_->concealment = 0.2f;
    near_->concealment = 0.2f;
    player_->viewQuery.ready = 0;
    Frame(far_);
    EXPECT_EQ(far_->concealment, 0.0f);
    EXPECT_EQ(near_->concealment, 0.0f);
    // The player counts too: three characters are reset in the first pass and three more in the
    // second, making 6 below.
    EXPECT_EQ(PresentationRunCounts::Read().concealmentResets, 3u);
    EXPECT_EQ(PresentationRunCounts::Read().concealmentUpdates, 0u);

    SetPlayerCharacter(nullptr);
    // The view is made ready again so that the missing player alone causes the second reset.
    player_->viewQuery.ready = 1;
    WorldEntityManager::UpdateAllConcealment();
    EXPECT_EQ(PresentationRunCounts::Read().concealmentResets, 6u);
}

TEST_F(ConcealmentTest, EntitiesThatAreNoCharactersAndCharactersWithoutAClockArePassedOver) {
    WorldEntity prop;
    // Pool order matters: a walk that stopped at the prop or at the clockless character would
    // never reach the last one.
    EnterRecord(&prop);  // in the pool before a character
    Character* clockless = Spawn(20.0f);
    clockless->clock = nullptr;
    Character* last = Spawn(200.0f);  // out of the view
    last->clock = &clock_;
    Settle();
    Frame(last);
    EXPECT_NEAR(last->concealment, kStep, 1e-6f) << "the walk goes on past the others";
    EXPECT_EQ(clockless->concealment, 0.0f);

    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    WorldEntityManager::UpdateAllConcealment();  // no world: nothing to walk
    // The manager is registered again so that whatever runs after this test body can find it.
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    // The earlier frame took the request, so a walk here would have dropped the value to zero; an
    // unchanged 0.05 shows that none took place.
    EXPECT_NEAR(last->concealment, kStep, 1e-6f);
}

}  // namespace
