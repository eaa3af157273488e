/*
 * Scores how strongly a character is present on screen, from its place on the view grid, its entry
 * in the player's lookup table and an optional presence value. Apart from the character, these
 * inputs are reached through shared state, which SetUp installs and TearDown removes. The tests
 * start from a character that scores above zero and change one input at a time, so a changed score
 * has one cause.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/class/character.h"
#include "character/class/screen_presence.h"
#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/view_grid.h"
#include "engine/world/world.h"

namespace {

// One number ties the inputs together: it is the character's script id, its key in the player's
// lookup table and its key among the presence values.
constexpr uint64_t kId = 42;
// The focus factor of a view 0.9 above the player's scale point: 2 -> 0.5 and 0.5 -> 1.
const float kAt = 0.5f + (0.9f - 2.0f) / (0.5f - 2.0f) * 0.5f;

class ScreenPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PresenceValues::Reset();
        SetPlayerCharacter(&player_);
        PlayerLookupTable::Add(&player_, kId);
        PlayerLookupTable::SetProminence(&player_, kId, 255);
        SetLocalPlayerRecord(&local_);
        // Level with the character's centre, 0.9 above its feet, so a character at (0, 0, 10)
        // falls on the middle of the grid. At depth 10 the grid reaches 10 to either side and
        // 5.625 up and down.
        grid_.position = Vec4{0.0f, 0.9f, 0.0f, 1.0f};
        grid_.width = 16.0f;
        grid_.height = 9.0f;
        grid_.focalDistance = 20.0f;
        SetViewGrid(&grid_);
        c_.scriptId = kId;
        StandAt(0.0f, 0.0f, 10.0f);
    }
    // The globals point at members of the fixture, so they are cleared before those go. The
    // session flag is reset here too, in case a test stops while it is set.
    void TearDown() override {
        SetViewGrid(nullptr);
        SetLocalPlayerRecord(nullptr);
        SetPlayerCharacter(nullptr);
        NetworkSessionFlag = 0;
        PresenceValues::Reset();
    }
    // The drop origin lies half the character's height (0.9) above its feet.
    void StandAt(float x, float y, float z) { c_.transform.position = Vec4{x, y, z, 1.0f}; }
    float Score() const { return Character::EvaluateScreenPresence(&c_); }
    // Both calls are needed: a value stored while the table is not ready does not count.
    void GiveValue(float value) {
        PresenceValues::SetReady(true);
        PresenceValues::Set(kId, value);
    }

    WorldEntity player_;
    LocalPlayerRecord local_{};
    ViewGrid grid_;
    Character c_;
};

TEST_F(ScreenPresenceTest, MissingInputsAndANetworkedSessionScoreZero) {
    // Guards the zeros below: without a positive start they would prove nothing. Each input is put
    // back before the next is taken away.
    ASSERT_GT(Score(), 0.0f) << "in view, in front of the player";
    NetworkSessionFlag = 1;
    EXPECT_EQ(Score(), 0.0f) << "networked";
    NetworkSessionFlag = 0;
    c_.scriptId = 7;
    EXPECT_EQ(Score(), 0.0f) << "no lookup entry for the character";
    c_.scriptId = 0;
    EXPECT_EQ(Score(), 0.0f) << "no lookup key";
    c_.scriptId = kId;
    SetLocalPlayerRecord(nullptr);
    EXPECT_EQ(Score(), 0.0f) << "no local player record";
    SetLocalPlayerRecord(&local_);
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(Score(), 0.0f) << "no player";
    WorldEntity other;
    SetPlayerCharacter(&other);
    EXPECT_EQ(Score(), 0.0f) << "a player without a lookup table";
}

TEST_F(ScreenPresenceTest, AValueWholeAtTheCentreScoresTheFocusFactorAndZeroLeavesTheStateScore) {
    const float stateScore = Score();
    PresenceValues::Set(kId, 10.0f);
    EXPECT_FLOAT_EQ(Score(), stateScore) << "the table is not ready";
    GiveValue(0.0f);
    EXPECT_FLOAT_EQ(Score(), stateScore) << "a value of 0 adds nothing: A x at";
    GiveValue(10.0f);
    // kAt is 0.5 + (1.1 / 1.5) x 0.5, about 0.867.
    EXPECT_FLOAT_EQ(Score(), kAt) << "B is whole at the centre of the grid";
    EXPECT_LT(stateScore, kAt);
}

TEST_F(ScreenPresenceTest, ACharacterIsInViewWhileAnyOfItsThreePointsIs) {
    GiveValue(10.0f);
    // The bottom edge lies 5.625 below the view at depth 10: the centre just under it, the
    // upper point (0.81 higher) inside.
    StandAt(0.0f, -5.8f, 10.0f);
    EXPECT_GT(Score(), 0.0f) << "upper point inside";
    // The centre is now 8 below the view and the upper point 7.19, both past the edge at 5.625.
    StandAt(0.0f, -8.0f, 10.0f);
    EXPECT_EQ(Score(), 0.0f) << "all three below the grid";
    StandAt(0.0f, 0.0f, -10.0f);
    EXPECT_EQ(Score(), 0.0f) << "behind the view";
}

TEST_F(ScreenPresenceTest, OnTheGridsEdgeTheEdgeFactorIsAtItsLowerEnd) {
    GiveValue(10.0f);
    StandAt(-10.0f, 0.0f, 10.0f);  // x = 0 on the grid
    // The height is unchanged, so the focus factor stays at kAt and the edge factor alone lowers
    // the score, to about 0.173.
    EXPECT_FLOAT_EQ(Score(), 0.2f * kAt);
}

TEST_F(ScreenPresenceTest, ABadValueCountsAsZeroAndIsReportedOnce) {
    ScopedAssertThrow reports;
    const float stateScore = Score();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      PresenceValues::kBound * 2.0f}) {
        // Also returns the report count to zero, so each bad value is counted afresh. Scoring
        // twice below shows that the second look adds no report.
        PresenceValues::Reset();
        GiveValue(bad);
        EXPECT_FLOAT_EQ(Score(), stateScore) << bad;
        EXPECT_FLOAT_EQ(Score(), stateScore) << bad;
        EXPECT_EQ(PresenceValues::ReportedCount(), 1) << bad;
    }
    PresenceValues::Reset();
    GiveValue(PresenceValues::kBound);
    EXPECT_FLOAT_EQ(Score(), kAt) << "the bound itself is a good value";
    EXPECT_EQ(PresenceValues::ReportedCount(), 0);
}

TEST_F(ScreenPresenceTest, APointOnTheTopEdgeOfTheGridIsInView) {
    GiveValue(10.0f);
    // No height: the lower and upper points are the centre. Depth 10 puts the top edge 5.625
    // above the view.
    c_.pace.agentHeight = 0.0f;
    // With no height the centre lies at the feet, so the view comes down to y = 0 to make 5.625
    // exactly the top edge.
    grid_.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    StandAt(0.0f, 5.625f, 10.0f);
    EXPECT_GT(Score(), 0.0f) << "y = 0 lies on the grid";
    StandAt(0.0f, 5.7f, 10.0f);
    EXPECT_EQ(Score(), 0.0f) << "just above it";
}

TEST_F(ScreenPresenceTest, BitZeroOfThePlayerRecordPicksTheSecondEdgeCurves) {
    StandAt(-10.0f, 0.0f, 10.0f);  // x = 0 on the grid: the edge curves' lower ends, 0.2 and 0.4
    const float first = Score();
    ASSERT_GT(first, 0.0f);
    local_.flags = 2;
    EXPECT_FLOAT_EQ(Score(), first) << "another bit";
    local_.flags = 1;
    // No presence value is set, so the score follows the edge curve directly: 0.4 in place of 0.2
    // doubles it.
    EXPECT_FLOAT_EQ(Score(), 2.0f * first);
    local_.flags = 0;
}

}  // namespace
