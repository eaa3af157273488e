/*
 * Checks how a step corrects a character's position against a neighbouring mover and against the
 * player, and how the contact walk decides whether the player is close enough to matter. Two
 * walkers are filed in the mover registry, and the fixture's tests move entities, run a step, then
 * read positions and counters. The registry, the counters, the player character and the app state
 * are shared between tests, so the fixture clears them before or after each one. The last test
 * calls the contact walk directly, without the fixture.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/movement_corrections.h"
#include "engine/motion/mover_registry.h"
#include "engine/players/player_body.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "world/world_pool_contacts.h"

namespace {

// A fixed reach makes the distances computable: two walkers have reaches that add up to 2, and the
// 2.05 in the push test is that sum plus a margin of 0.05.
class Walker : public Character {
public:
    float GetDefaultReach() const override { return 1.0f; }
};

class MovementCorrectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MoverRegistry::Reset();
        MovementCorrectionCounts::Reset();
        FileAsMover(&a_);
        FileAsMover(&b_);
        // Twenty units is far beyond the combined reach, so no separation happens until a test
        // moves b_ closer.
        a_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        b_.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        // The body, snapshots and app state that a test attaches are its own locals and are gone
        // by now, while the fixture's entities still point at them. The links are cut here, before
        // the entities themselves are destroyed.
        PlayerPhysicsObject::Attach(&player_, nullptr);
        player_.attachedState = nullptr;
        a_.attachedState = nullptr;
        SetPlayerCharacter(nullptr);
        AppState::Register(nullptr);
        MoverRegistry::Reset();
    }
    Walker a_;
    Walker b_;
    WorldEntity player_;
};

TEST_F(MovementCorrectionsTest, AMoverIsFiledOnceAndTakenOutAgain) {
    // SetUp has already filed a_, so this second filing must leave the count at 2. The count of 1
    // after the removal shows that no duplicate entry stays behind.
    FileAsMover(&a_);
    EXPECT_EQ(MoverRegistry::Count(), 2);
    RemoveMover(&a_);
    EXPECT_EQ(MoverRegistry::Count(), 1);
}

TEST_F(MovementCorrectionsTest, ACharacterInsideItsNeighboursReachIsMovedOutAndOneApartStays) {
    StepMovementCorrections(&a_, nullptr);
    EXPECT_EQ(a_.transform.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "nobody near";

    b_.transform.position = Vec4{1.5f, 0.0f, 0.0f, 1.0f};
    StepMovementCorrections(&a_, nullptr);
    // Both reaches and the margin less the distance, at the soft push scale.
    EXPECT_LT(a_.transform.position.x, 0.0f) << "away from the neighbour";
    // With b_ at 1.5 the overlap is 2.05 - 1.5 = 0.55, and 0.35 of that puts a_ at -0.1925. One
    // step therefore closes only part of the overlap.
    EXPECT_FLOAT_EQ(a_.transform.position.x, -(2.05f - 1.5f) * 0.35f);
    EXPECT_FLOAT_EQ(a_.transform.position.z, 0.0f);
    EXPECT_FLOAT_EQ(b_.transform.position.x, 1.5f) << "the neighbour moves in its own step";

    const MovementCorrectionCounts::Counts counts = MovementCorrectionCounts::Read();
    // A step counts as a separation even when it finds nobody near, so both calls are counted, but
    // only the second one pushed.
    EXPECT_EQ(counts.separations, 2u);
    EXPECT_EQ(counts.pushed, 1u);
    EXPECT_EQ(counts.keptClear, 0u);
    EXPECT_EQ(counts.contactTests, 0u) << "no player";
}

// The frame's order: the walk marks the character a candidate, its snapshot takes the bit,
// and the next step tests the contact and pushes the player out of the body.
TEST_F(MovementCorrectionsTest, APlayerTouchingTheBodyIsPushedOutOnceTheSnapshotCarriesTheBit) {
    AppState app;
    AppState::Register(&app);
    SetPlayerCharacter(&player_);
    PlayerPhysicsObject body;
    PlayerPhysicsObject::Attach(&player_, &body);
    CharacterBaseSnapshot playerSnapshot;
    playerSnapshot.transform.position = Vec4{0.3f, 0.0f, 0.0f, 1.0f};
    player_.attachedState = &playerSnapshot;
    player_.transform.position = Vec4{0.3f, 0.0f, 0.0f, 1.0f};
    CharacterBaseSnapshot snapshot;
    a_.attachedState = &snapshot;
    EntityClock clock{};
    clock.elapsed = GameTime{1} << 31;  // half a second
    a_.clock = &clock;

    StepMovementCorrections(&a_, &player_);
    // The step sets the live flag on the character, while the push-out depends on the bit in the
    // snapshot, which has not been written since. That is why a contact test is counted below
    // without a push-out.
    EXPECT_EQ(CharacterBase::GetContactFlag(&a_) & 0x01, 1) << "the player stands within range";
    EXPECT_GT(a_.contactRadius, 0.0f);
    // The keep-clear radius is 1.2 from the player at x = 0.3.
    EXPECT_FLOAT_EQ(a_.transform.position.x, 0.3f - 1.2f) << "stepped back from the player";
    MovementCorrectionCounts::Counts counts = MovementCorrectionCounts::Read();
    EXPECT_EQ(counts.keptClear, 1u);
    EXPECT_EQ(counts.contactTests, 1u);
    EXPECT_EQ(counts.pushedOut, 0u) << "the snapshot lacks the contact bit yet";

    // The radius is set by hand so that the contact is certain: a_ stands at -0.9 and the player
    // at 0.3, which is 1.2 apart and well inside 2.0.
    a_.contactRadius = 2.0f;
    a_.WriteSnapshot(&snapshot);
    ASSERT_NE(snapshot.contactFlags & CharacterBaseSnapshot::kTouchesPlayer, 0);
    StepMovementCorrections(&a_, &player_);
    counts = MovementCorrectionCounts::Read();
    EXPECT_EQ(counts.contactTests, 2u);
    EXPECT_EQ(counts.pushedOut, 1u);
    EXPECT_EQ(body.moves, 1);
    EXPECT_GT(player_.transform.position.x, 0.3f) << "pushed away from the body at x = -0.9";
    // TearDown does not clear the clock, and this one is a local that ends with the test.
    a_.clock = nullptr;
}

TEST(WorldPoolContacts, ACandidateNeedsAPlayerThatAllowsContactsWithinRange) {
    Walker c;
    WorldEntity player;
    PlayerPhysicsObject body;
    PlayerPhysicsObject::Attach(&player, &body);
    struct Case {
        const char* what;
        const WorldEntity* player;
        uint8_t contactEnabled;
        float x;
        uint8_t bit;
    };
    const Case cases[] = {
        {"no player", nullptr, 1, 1.0f, 0},
        {"contacts off", &player, 0, 1.0f, 0},
        {"within range", &player, 1, WorldPool::kContactCandidateRange - 0.01f, 1},
        {"exactly at range", &player, 1, WorldPool::kContactCandidateRange, 0},
    };
    // Around a character away from the origin; the height does not count.
    c.transform.position = Vec4{10.0f, 0.0f, 5.0f, 1.0f};
    for (const Case& test : cases) {
        // Bit 1 is set beforehand and has to survive the walk, so the flag must end as 0x02 or
        // 0x03.
        c.contactFlag = 0x02;
        body.contactEnabled = test.contactEnabled;
        player.transform.position = Vec4{10.0f + test.x, 5.0f, 5.0f, 1.0f};
        WorldPool::UpdateContacts(&c, test.player);
        EXPECT_EQ(c.contactFlag, 0x02 | test.bit) << test.what << ": only bit 0 is the walk's";
    }
    // Each axis alone is within range at 0.75 of it, but the distance is 0.75 times the square
    // root of 2, about 1.06 of the range. Contacts are still enabled from the last case, so only
    // the distance can refuse the candidate.
    const float diagonal = WorldPool::kContactCandidateRange * 0.75f;
    player.transform.position = Vec4{10.0f + diagonal, 0.0f, 5.0f - diagonal, 1.0f};
    WorldPool::UpdateContacts(&c, &player);
    EXPECT_EQ(c.contactFlag & 0x01, 0) << "beyond range across both axes";
    c.transform.position = Vec4{};
    // The radius follows the reach while a candidate and falls back while not.
    c.contactRadius = 0.0f;
    player.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    body.contactEnabled = 1;
    // Each call closes the follow fraction of the gap to the target. From 0 toward a reach of 1
    // that gives the fraction itself; the next call, without a player, heads for 0 and leaves that
    // value times one minus the fraction.
    WorldPool::UpdateContacts(&c, &player);
    EXPECT_FLOAT_EQ(c.contactRadius, 1.0f * WorldPool::kContactRadiusFollow);
    WorldPool::UpdateContacts(&c, nullptr);
    EXPECT_FLOAT_EQ(c.contactRadius,
                    1.0f * WorldPool::kContactRadiusFollow * (1.0f - WorldPool::kContactRadiusFollow));
    PlayerPhysicsObject::Attach(&player, nullptr);
}

}  // namespace
