/*
 * Checks the team entity sets, A to G, which entities join as they enter the world and leave as
 * they are removed. A set of the mask kind has one bit per team and takes the entities whose team
 * bit is set. The tests go through the world entity manager first, then call the sets directly for
 * the full, repeated and null cases, and end with the lookup by key, which reaches the sets
 * through the service locator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entities/base/entity_base.h"
#include "entities/base/named_team_sets.h"
#include "world/team_entity_sets.h"
#include "world/tests/population_fixture.h"

namespace {

class TeamEntitySetsTest : public PopulationFixture {
protected:
    // The team must be set before EnterEntity, because the sets are joined on entry by the team
    // held at that moment. characters_ keeps ownership, so the returned pointer stays good after
    // the entity has left the world.
    Character* SpawnOfTeam(uint8_t team) {
        auto owned = std::make_unique<Character>();
        owned->team = team;
        Character* character = owned.get();
        characters_.push_back(std::move(owned));
        EXPECT_TRUE(WorldEntityManager::EnterEntity(manager_, character));
        return character;
    }

    // The letters of the sets that hold the entity, A to G.
    static std::string SetsHolding(const WorldEntity* entity) {
        std::string letters;
        for (int32_t i = 0; i < TeamEntitySets::kSetCount; ++i) {
            if (TeamEntitySet::Holds(TeamEntitySets::GetSet(i), entity->GetHandle()))
                letters += static_cast<char>('A' + i);
        }
        return letters;
    }
};

TEST_F(TeamEntitySetsTest, SetsStartEmptyWithTheirKindsMasksValuesAndFlags) {
    struct Case {
        TeamEntitySet* set;
        const TeamEntitySetKind* kind;
        uint32_t mask;
        uint8_t value;
        uint8_t flag;
    };
    // Bit n of a team mask stands for team n: set D's bits 3, 4 and 5 make 0x38. F and G have no
    // bits, so no team can match them.
    const Case cases[] = {
        {TeamEntitySets::GetSetA(), GetTeamMaskSetKind(), 1u << 7, 0, 0},
        {TeamEntitySets::GetSetB(), GetTeamMaskSetKind(), 1u << 7, 0, 1},
        {TeamEntitySets::GetSetC(), GetFixedValueSetKind(), 3u, 0, 0},
        {TeamEntitySets::GetSetD(), GetTeamMaskSetKind(), (1u << 3) | (1u << 4) | (1u << 5), 1, 0},
        {TeamEntitySets::GetSetE(), GetTeamMaskSetKind(), 1u << 6, 0, 0},
        {TeamEntitySets::GetSetF(), GetTeamMaskSetKind(), 0u, 0, 0},
        {TeamEntitySets::GetSetG(), GetTeamMaskSetKind(), 0u, 0, 0},
    };
    for (const Case& c : cases) {
        // The pointer difference gives the set's index for the trace, which relies on the sets
        // lying in one array.
        SCOPED_TRACE(c.set - TeamEntitySets::GetSetA());
        EXPECT_EQ(c.set->kind, c.kind);
        EXPECT_EQ(c.set->teamMask, c.mask);
        EXPECT_EQ(c.set->value, c.value);
        EXPECT_EQ(c.set->flag, c.flag);
        EXPECT_EQ(c.set->count, 0u);
        for (const EntityHandle& entry : c.set->entries) EXPECT_FALSE(entry.IsSet());
    }
}

TEST_F(TeamEntitySetsTest, AnEnteringEntityJoinsTheSetsOfItsTeamAndLeavesThemWithThePool) {
    struct Case {
        uint8_t team;
        const char* sets;
    };
    // Team 7 is in the masks of both A and B and joins both. 31 is the top bit of a 32-bit mask
    // and 200 lies beyond it; both must join nothing.
    const Case cases[] = {{3, "D"}, {4, "D"}, {5, "D"}, {6, "E"}, {7, "AB"}, {2, ""}, {31, ""}, {200, ""}};
    std::vector<Character*> entered;
    for (const Case& c : cases) {
        Character* character = SpawnOfTeam(c.team);
        EXPECT_EQ(SetsHolding(character), c.sets) << int(c.team);
        entered.push_back(character);
    }
    EXPECT_EQ(TeamEntitySets::GetSetD()->count, 3u);
    // A copy takes no more than it has room for.
    EntityHandle copy[2] = {};
    EXPECT_EQ(TeamEntitySet::CopyEntries(TeamEntitySets::GetSetD(), copy, 1), 1);
    EXPECT_EQ(copy[0], entered[0]->GetHandle());
    EXPECT_FALSE(copy[1].IsSet());

    WorldEntityManager::RemoveEntity(manager_, entered[1]);
    EXPECT_EQ(SetsHolding(entered[1]), "");
    // The others keep their order.
    ASSERT_EQ(TeamEntitySets::GetSetD()->count, 2u);
    EXPECT_EQ(TeamEntitySets::GetSetD()->entries[0], entered[0]->GetHandle());
    EXPECT_EQ(TeamEntitySets::GetSetD()->entries[1], entered[2]->GetHandle());
    // Closing the gap moves the third entry to index 1, and the slot it leaves must be unset.
    EXPECT_FALSE(TeamEntitySets::GetSetD()->entries[2].IsSet());

    // The first entry leaves too; a handle the set does not hold is refused.
    EXPECT_TRUE(TeamEntitySet::Remove(TeamEntitySets::GetSetD(), entered[0]->GetHandle()));
    EXPECT_FALSE(TeamEntitySet::Remove(TeamEntitySets::GetSetD(), entered[0]->GetHandle()));
    ASSERT_EQ(TeamEntitySets::GetSetD()->count, 1u);
    EXPECT_EQ(TeamEntitySets::GetSetD()->entries[0], entered[2]->GetHandle());

    // The world empties every set with its pool, the first included.
    TeamEntitySets::Reset();
    for (int32_t i = 0; i < TeamEntitySets::kSetCount; ++i)
        EXPECT_EQ(TeamEntitySets::GetSet(i)->count, 0u) << i;
    EXPECT_EQ(TeamEntitySets::GetSet(-1), nullptr);
    EXPECT_EQ(TeamEntitySets::GetSet(TeamEntitySets::kSetCount), nullptr);
}

TEST_F(TeamEntitySetsTest, AFullSetRefusesAndAHeldEntityIsNotAddedTwice) {
    std::vector<std::unique_ptr<Character>> owned(TeamEntitySet::kCapacity + 1);
    TeamEntitySet* set = TeamEntitySets::GetSetE();
    for (auto& character : owned) {
        character = std::make_unique<Character>();
        character->team = 6;
    }
    for (int32_t i = 0; i < TeamEntitySet::kCapacity; ++i)
        ASSERT_TRUE(TeamEntitySet::Add(set, owned[i].get()));
    // Adding a held entity succeeds without a second entry even when the set is full, so being
    // held has to count before the lack of room does.
    EXPECT_TRUE(TeamEntitySet::Add(set, owned[0].get()));
    EXPECT_FALSE(TeamEntitySet::Add(set, owned.back().get()));
    EXPECT_EQ(set->count, static_cast<uint64_t>(TeamEntitySet::kCapacity));
    EXPECT_FALSE(TeamEntitySet::Add(set, nullptr));
    // These characters were added to the set directly and did not enter through the fixture, so
    // their state is dropped by hand before the pointers free them.
    for (auto& character : owned) Entity::ForgetState(character.get());
}

TEST_F(TeamEntitySetsTest, TheNamedLookupGivesSixSetsThroughTheWorldAndNullOtherwise) {
    PropEntity prop;
    EntityInterface* entity = prop.GetInterface();
    // In the order of kNamedTeamSetKeys; set B is passed over, as none of these keys leads to it.
    const TeamEntitySet* expected[] = {TeamEntitySets::GetSetA(), TeamEntitySets::GetSetC(),
                                       TeamEntitySets::GetSetD(), TeamEntitySets::GetSetE(),
                                       TeamEntitySets::GetSetF(), TeamEntitySets::GetSetG()};
    for (int32_t i = 0; i < kNamedTeamSetCount; ++i)
        EXPECT_EQ(entity->NamedTeamSetLookup(kNamedTeamSetKeys[i], 0, 0), expected[i]) << i;
    EXPECT_EQ(entity->NamedTeamSetLookup(0x1234, 0, 0), nullptr);

    // The lookup finds the world through the locator, so without a registered manager even a known
    // key gives null. The registration is put back afterwards because it outlasts this lookup.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    EXPECT_EQ(entity->NamedTeamSetLookup(kNamedTeamSetKeys[0], 0, 0), nullptr);
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
}

}  // namespace
