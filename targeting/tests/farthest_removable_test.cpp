/*
 * Checks which character the search for the farthest removable one picks as characters are moved,
 * flagged or put in the visible list. Distances run along x from a reference position at the
 * origin, so a candidate's x is its distance. Newly entered characters need a Settle call before
 * the search is expected to see them.
 */
#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/world/population.h"
#include "engine/world/world_queries.h"
#include "options/local_player_team.h"
#include "targeting/farthest_removable.h"
#include "world/tests/world_fixture.h"

namespace {

class FarthestRemovable : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        Population::Reset();
        SetReferencePosition({0.0f, 0.0f, 0.0f, 1.0f});
        // The player's team 1 is allied with itself, so a character moved to team 1 becomes an
        // ally while those on team 2 stay eligible.
        SetLocalPlayerTeam(1);
        TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 1, true);
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        Population::Reset();
        WorldFixture::TearDown();
        // Withdraws the manager that SetUp registered, so later lookups don't reach this fixture's
        // world.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    }

    // A character at x with an animation component, on a team not allied with the player.
    Character* Candidate(float x) {
        Character* c = EnterAt(x);
        c->team = 2;
        Entity::SetAnimationComponent(c, &animation_);
        return c;
    }

    AnimationComponent animation_{};
};

// Refuses removal through the virtual test alone, with no flag set.
struct Keeper : Character {
    bool MayBeRemoved() const override { return false; }
};

TEST_F(FarthestRemovable, EachTestExcludesTheFarthest) {
    Candidate(10.0f);
    Character* near = Candidate(5.0f);
    Settle();

    const struct {
        const char* name;
        void (*exclude)(Character*);
    } cases[] = {
        {"no animation component", [](Character* c) { Entity::SetAnimationComponent(c, nullptr); }},
        {"allied with the player", [](Character* c) { c->team = 1; }},
        {"engine removal test", [](Character* c) { Population::SetRemovalBlocked(c, true); }},
        {"removal flags", [](Character* c) { c->removalFlags = Character::kKeptFromRemoval; }},
    };
    for (const auto& k : cases) {
        // At 20 it lies beyond the candidates at 10 and 5, so it must be the pick until the case's
        // change takes effect.
        Character* far = Candidate(20.0f);
        Settle();
        EXPECT_EQ(FindFarthestRemovableCharacter(0), far) << k.name;
        k.exclude(far);
        EXPECT_NE(FindFarthestRemovableCharacter(0), far) << k.name;
        // Moves out of the way for the next case.
        far->transform.position.x = 0.0f;
        // The flag keeps characters of earlier cases out of the later searches.
        far->removalFlags = Character::kKeptFromRemoval;
    }
    // The character at 10 is still eligible and farther than this one at 5.
    EXPECT_NE(FindFarthestRemovableCharacter(0), near);

    auto own = std::make_unique<Keeper>();
    // At 100 it would win by distance, so only its own refusal can keep it from being chosen.
    own->transform.position = {100.0f, 0.0f, 0.0f, 1.0f};
    own->team = 2;
    Entity::SetAnimationComponent(own.get(), &animation_);
    Keeper* keeper = Enter(std::move(own));
    Settle();
    EXPECT_NE(FindFarthestRemovableCharacter(0), keeper) << "its own removal test";
}

TEST_F(FarthestRemovable, VisibleCharactersCountNearerAndOnlyForFlagZero) {
    Character* visible = Candidate(15.0f);
    Character* hidden = Candidate(10.0f);
    Settle();
    Population::SetInVisibleList(visible, true);
    // 10 squared, scaled for being outside the visible list, beats 15 squared.
    EXPECT_EQ(FindFarthestRemovableCharacter(0), hidden);
    hidden->transform.position.x = 7.0f;
    EXPECT_EQ(FindFarthestRemovableCharacter(0), visible);
    EXPECT_EQ(FindFarthestRemovableCharacter(1), hidden);
    Population::SetRemovalBlocked(hidden, true);
    // Flag 1 leaves out the visible character and the hidden one is now blocked, so nobody remains
    // and the result is null.
    EXPECT_EQ(FindFarthestRemovableCharacter(1), nullptr);
}

}  // namespace
