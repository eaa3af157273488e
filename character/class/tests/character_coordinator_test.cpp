/*
 * Checks how characters join per-team groups held in one shared registry, and which records a
 * character may use. Joining stores a group index and a registry entry in the character, and later
 * queries go from those to the group. Groups are handed out in order, so the tests can predict an
 * index from the order of the joins. The record tests need no registry: they fill the character's
 * own lists by hand and check lookup, exclusion and rebuilding.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "knowledge/actor_coordinator.h"

namespace {

// The registry outlives each test, so it is cleared at both ends. Characters declared in a test
// body are already destroyed when TearDown runs.
class CoordinatorEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes before starting, so that the first join gets group 0 whatever an earlier
        // test left behind.
        CoordinatorRegistry::Clear(registry_);
        CoordinatorRegistry::Start(registry_, CoordinatorRegistry::kStartCount);
    }
    void TearDown() override { CoordinatorRegistry::Clear(registry_); }

    // Returns the same pointer so that the team can be set inside the join call. The team must be
    // in place before the join, which picks the group by it.
    static Character* WithTeam(Character* c, uint8_t team) {
        c->team = team;
        return c;
    }

    ScopedAssertThrow assertThrow_;
    CoordinatorRegistry* registry_ = GetCoordinatorRegistry();
};

TEST_F(CoordinatorEntry, CharactersOfOneTeamShareAGroupAndEachNewTeamTakesTheNextStartedOne) {
    Character a, b, c;
    Character::JoinCoordinator(WithTeam(&a, 3));
    Character::JoinCoordinator(WithTeam(&b, 4));
    Character::JoinCoordinator(WithTeam(&c, 3));

    EXPECT_EQ(a.coordinatorIndex, 0);
    EXPECT_EQ(b.coordinatorIndex, 1);
    EXPECT_EQ(c.coordinatorIndex, 0);
    ActorCoordinator* first = Character::GetCoordinator(&a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->team, 3);
    EXPECT_EQ(ActorCoordinator::MemberCount(first), 2);
    // The entry is the address of the post inside the group, not a copy, so members of one group
    // share the same entry.
    EXPECT_EQ(Character::GetRegistryEntry(&a), &first->post);
    EXPECT_EQ(Character::GetRegistryEntry(&c), &first->post);
    EXPECT_EQ(Character::GetRegistryEntry(&b), &Character::GetCoordinator(&b)->post);
    // One bit per group in use, not per character: three characters in groups 0 and 1 give 0b11.
    EXPECT_EQ(registry_->occupancy, 0b11u);
}

TEST_F(CoordinatorEntry, AFifthTeamFindsNoGroupAndKeepsNoEntry) {
    Character teams[4];
    // Teams 0 to 3 take one group each, which leaves none for team 9. Team 0 counts as a team like
    // the others.
    for (uint8_t t = 0; t < 4; ++t) Character::JoinCoordinator(WithTeam(&teams[t], t));
    Character late;
    Character::JoinCoordinator(WithTeam(&late, 9));

    EXPECT_EQ(late.coordinatorIndex, -1);
    EXPECT_EQ(Character::GetRegistryEntry(&late), nullptr);
    EXPECT_EQ(teams[3].coordinatorIndex, 3);
}

TEST_F(CoordinatorEntry, AFullGroupTurnsTheNextCharacterOfItsTeamToAnotherGroup) {
    // One character more than a group holds. The last that fits has index kBucketSize - 1 and is
    // still in group 0; the next opens group 1 for the same team.
    Character members[MemberSet::kBucketSize + 1];
    for (Character& m : members) Character::JoinCoordinator(WithTeam(&m, 5));

    EXPECT_EQ(members[MemberSet::kBucketSize - 1].coordinatorIndex, 0);
    EXPECT_EQ(members[MemberSet::kBucketSize].coordinatorIndex, 1);
}

TEST_F(CoordinatorEntry, LeavingTakesTheCharacterOutOfItsGroupAndClearsItsEntry) {
    Character a, b;
    Character::JoinCoordinator(WithTeam(&a, 3));
    Character::JoinCoordinator(WithTeam(&b, 3));
    // Fetched before the leave, because afterwards the character no longer leads to its group.
    ActorCoordinator* group = Character::GetCoordinator(&a);

    Character::LeaveCoordinator(&a);

    EXPECT_EQ(a.coordinatorIndex, -1);
    EXPECT_EQ(Character::GetRegistryEntry(&a), nullptr);
    // The remaining handle must sit in slot 0 although b joined second, so leaving may not keep a
    // hole at the front.
    ASSERT_EQ(ActorCoordinator::MemberCount(group), 1);
    EXPECT_EQ(group->members.handles[0], b.GetHandle());
}

TEST_F(CoordinatorEntry, ClearingTheRegistryGivesItsGroupsOutAgainWithoutMembers) {
    Character a;
    Character::JoinCoordinator(WithTeam(&a, 3));
    // Detached by hand instead of through LeaveCoordinator, so the group still lists this
    // character when the registry is cleared. A member that survived the clear would make the
    // final count 2.
    a.coordinatorIndex = -1;
    a.registryEntry = nullptr;

    CoordinatorRegistry::Clear(registry_);
    Character b;
    Character::JoinCoordinator(WithTeam(&b, 4));

    EXPECT_EQ(b.coordinatorIndex, 0);
    EXPECT_EQ(Character::GetCoordinator(&b)->team, 4);
    EXPECT_EQ(ActorCoordinator::MemberCount(Character::GetCoordinator(&b)), 1);
}

}  // namespace

namespace {

// An exclusiveRecord of 0 means there is none, and then an id must be listed and not excluded. Any
// other value admits that single id and ignores the list.
TEST(UseRules, AnExclusiveRecordIsTheOnlyOneAndAnExcludedOneNeverIs) {
    Character c;
    c.overrideIdList[0] = 0xa;
    c.overrideIdList[1] = 0xb;
    c.overrideIdCount = 2;
    c.excludedRecords[0] = 0xb;
    c.excludedRecordCount = 1;
    struct Case {
        uint64_t exclusive, id;
        bool may;
    };
    const Case cases[] = {
        {0, 0xa, true},     // listed
        {0, 0xb, false},    // listed but excluded
        {0, 0xc, false},    // not listed
        {0xc, 0xc, true},   // the exclusive one, listed or not
        {0xc, 0xa, false},  // listed, but another is exclusive
    };
    for (const Case& k : cases) {
        c.exclusiveRecord = k.exclusive;
        EXPECT_EQ(Character::MayUseRecord(&c, k.id), k.may) << std::hex << k.exclusive << " " << k.id;
    }
}

TEST(UseRules, TheThirtyThirdExcludedRecordIsRefusedAndLeavesTheListAsItWas) {
    ScopedAssertThrow assertThrow;
    Character c;
    for (uint64_t id = 1; id <= 32; ++id) ASSERT_TRUE(Character::AddExcludedRecord(&c, id));
    // The id is listed so that the last check depends on the exclusion alone; an unlisted id would
    // be refused anyway.
    c.overrideIdList[0] = 33;
    c.overrideIdCount = 1;

    EXPECT_FALSE(Character::AddExcludedRecord(&c, 33));
    EXPECT_EQ(c.excludedRecordCount, 32);
    EXPECT_EQ(c.excludedRecords[31], 32u);
    EXPECT_TRUE(Character::MayUseRecord(&c, 33)) << "the refused id is not excluded";
}

TEST(UseRules, TheRebuiltListSkipsRepeatsAndWithAnExclusiveRecordLeavesItOut) {
    Character c;
    const uint64_t first[] = {0xa, 0xb, 0xa};
    const uint64_t second[] = {0xc, 0xc};
    KeyedRecordSet::Put(&c.overrideSet, 1, first, 3);
    KeyedRecordSet::Put(&c.overrideSet, 2, second, 2);
    // A leftover entry that is in neither set record. It must be gone afterwards, because the
    // rebuild replaces the list instead of adding to it.
    c.overrideIdList[0] = 0xf;
    c.overrideIdCount = 1;
    Character::AddExcludedRecord(&c, 0xc);

    Character::RebuildOverrideIdList(&c);
    std::vector<uint64_t> list(c.overrideIdList, c.overrideIdList + c.overrideIdCount);
    EXPECT_EQ(list, (std::vector<uint64_t>{0xa, 0xb, 0xc, 0xc})) << "excluded ids are kept as they come";

    c.exclusiveRecord = 0xa;
    Character::RebuildOverrideIdList(&c);
    list.assign(c.overrideIdList, c.overrideIdList + c.overrideIdCount);
    EXPECT_EQ(list, (std::vector<uint64_t>{0xb, 0xc, 0xc}));
}

TEST(UseRules, TheRebuiltListStopsAtThirtyTwoIds) {
    Character c;
    // Ids 1 to 40 go in and the first 32 are kept in order, so slot 31 holds 32 and the last eight
    // are dropped.
    uint64_t ids[40];
    for (uint64_t i = 0; i < 40; ++i) ids[i] = i + 1;
    KeyedRecordSet::Put(&c.overrideSet, 1, ids, 40);

    Character::RebuildOverrideIdList(&c);
    EXPECT_EQ(c.overrideIdCount, 32);
    EXPECT_EQ(c.overrideIdList[31], 32u);
}

TEST(UseRules, ClearingTheOverrideDropsItsRecordFromTheSet) {
    constexpr uint64_t kOverrideKey = 0xd0f17a2c3f687b4;
    Character c;
    const uint64_t ids[] = {0xa};
    KeyedRecordSet::Put(&c.overrideSet, 7, ids, 1);
    // Both records hold the same ids, so the clear has to find the one to drop by its key and
    // leave key 7 alone.
    KeyedRecordSet::Put(&c.overrideSet, kOverrideKey, ids, 1);
    c.overrideId = 0x55;
    c.overrideIdCount = 1;

    Character::ClearOverrideId(&c);
    ASSERT_EQ(KeyedRecordSet::Count(&c.overrideSet), 1);
    EXPECT_EQ(KeyedRecordSet::At(&c.overrideSet, 0)->key, 7u);
    EXPECT_EQ(c.overrideId, 0u);
    EXPECT_EQ(c.overrideIdCount, 0);
}

TEST_F(CoordinatorEntry, WithoutACoordinatorTheGroupAllowsAndCountsAThousand) {
    Character c;
    EXPECT_EQ(Character::GetRegistryEntry(&c), nullptr);
    EXPECT_TRUE(Character::CoordinatorAllows(&c));
    EXPECT_EQ(Character::GetCoordinatorCount(&c), 1000);
    EXPECT_TRUE(Character::IsFreeOfCoordinatorHolds(&c));
}

TEST_F(CoordinatorEntry, TheGroupAllowsOnlyItsMembers) {
    Character member, stranger;
    Character::JoinCoordinator(WithTeam(&member, 3));
    // Copies the index without joining. The group must look for the character among its members,
    // since a matching index is not enough.
    stranger.coordinatorIndex = member.coordinatorIndex;

    EXPECT_TRUE(Character::CoordinatorAllows(&member));
    EXPECT_FALSE(Character::CoordinatorAllows(&stranger));
    EXPECT_EQ(Character::GetCoordinatorCount(&member), 1) << "no primary record about a character";
}

TEST_F(CoordinatorEntry, EachOfTheSevenHoldsKeepsTheCharacterFromBeingFree) {
    const uint64_t keys[] = {0x21b06238fc4153dd, 0xcefe7301d3f21707, 0xbeba0bd0cbfa9676, 0x150d50340ed615b9,
                             0x4f8b891466d52a93, 0x3452d12a5fdb629e, 0x685cb05372a4a120};
    Character c;
    Character::JoinCoordinator(WithTeam(&c, 3));
    ActorCoordinator* group = Character::GetCoordinator(&c);
    ASSERT_TRUE(Character::IsFreeOfCoordinatorHolds(&c));
    for (uint64_t key : keys) {
        ASSERT_TRUE(ActorCoordinator::TryTakeKey(group, &c, key));
        EXPECT_FALSE(Character::IsFreeOfCoordinatorHolds(&c)) << std::hex << key;
        // Released before the next key is taken, so that each key is shown to block on its own.
        ActorCoordinator::ReleaseKey(group, &c, key);
    }
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(group, &c, 0x1234));
    EXPECT_TRUE(Character::IsFreeOfCoordinatorHolds(&c)) << "another key holds nothing";
    c.flags |= 0x02;
    EXPECT_FALSE(Character::IsFreeOfCoordinatorHolds(&c)) << "full parts";
}

}  // namespace
