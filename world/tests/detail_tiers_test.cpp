/*
 * Tests how AssignDetailTiers sorts the world's characters by distance into four tiers, the first
 * three of limited size, and how characters in linked groups share the best tier among them. Each
 * test fills the pool through the fixture, runs Update so that newcomers stop being pending, then
 * assigns and reads tiers, messages or the admitted list. The churning tests draw from fixed
 * random seeds, and the last one compares the group sharing with ShareBySearching, a slower search
 * that serves as reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "engine/world/messages.h"
#include "world/detail_tiers.h"
#include "world/tests/population_fixture.h"

namespace {

class TierCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        // Both ids raise the same counter, so a test reads how often the character was told of a
        // change, not which message came.
        if (message->id == DetailTiers::kEnterTierThreeMessage ||
            message->id == DetailTiers::kLeaveTierThreeMessage) {
            ++messages;
        }
    }
    int messages = 0;
};

class DetailTiersTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // Tiers 0 to 2 take 2, 4 and 8 characters, 14 together, so from the fifteenth nearest on a
        // character falls to tier 3.
        GetSharedSettingsRecord()->tierCapacities[0] = 2;
        GetSharedSettingsRecord()->tierCapacities[1] = 4;
        GetSharedSettingsRecord()->tierCapacities[2] = 8;
        player_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Characters at 1, 2, 3 ... units from the origin, entered in reverse distance order.
    std::vector<TierCharacter*> Line(int count) {
        std::vector<TierCharacter*> line(count);
        // Index i becomes the distance rank: line[0] stands at 1 and line[count - 1] is farthest.
        // Entering the farthest first keeps entry order from passing for distance order.
        for (int i = count; i-- > 0;) line[i] = Spawn<TierCharacter>(static_cast<float>(i + 1));
        WorldEntityManager::Update(manager_);  // entered ones are no longer pending
        return line;
    }

    static std::array<int, 4> Histogram(const std::vector<TierCharacter*>& line) {
        std::array<int, 4> counts{};
        for (const TierCharacter* c : line) ++counts.at(c->currentTier);
        return counts;
    }

    // Only handed over as the player; it is not entered in the pool, so the pool counts below
    // leave it out.
    Character player_;
    uint64_t nextScriptId = 0;
};

TEST_F(DetailTiersTest, NearestCharactersFillTheTiersInOrder) {
    SetPlayerCharacter(&player_);
    std::vector<TierCharacter*> line = Line(20);
    WorldEntityManager::AssignDetailTiers(manager_);
    EXPECT_EQ(Histogram(line), (std::array<int, 4>{2, 4, 8, 6}));
    for (int i = 0; i < 20; ++i) {
        // The bounds are running sums of the capacities: 2, then 2 + 4 = 6, then 6 + 8 = 14.
        const int expected = i < 2 ? 0 : i < 6 ? 1 : i < 14 ? 2 : 3;
        EXPECT_EQ(line[i]->currentTier, expected) << i;
    }
    EXPECT_EQ(line[19]->presentationFlag, 1);
    EXPECT_EQ(line[0]->presentationFlag, 0);
    EXPECT_EQ(Population::LoweredLevel(line[19]), 1);
    EXPECT_FALSE(manager_->worldLock.SharedDepthOfThisThread() != 0);
}

TEST_F(DetailTiersTest, WithoutAPlayerOrWithTheModeFlagNobodyTakesTierThree) {
    std::vector<TierCharacter*> line = Line(20);
    WorldEntityManager::AssignDetailTiers(manager_);
    // Tier 2 takes everyone past the first six, 20 - 2 - 4 = 14, so its capacity of 8 does not
    // bind while tier 3 is closed.
    EXPECT_EQ(Histogram(line), (std::array<int, 4>{2, 4, 14, 0}));

    SetPlayerCharacter(&player_);
    EngineModeFlag = 1;
    WorldEntityManager::AssignDetailTiers(manager_);
    EXPECT_EQ(Histogram(line)[3], 0);
}

TEST_F(DetailTiersTest, FixedTiersStayAndLinkedCharactersShareTheBestTier) {
    SetPlayerCharacter(&player_);
    std::vector<TierCharacter*> line = Line(20);
    // As the sixth nearest this one would get tier 1 by distance; managed with a fixed tier, it
    // must come out at 3.
    line[5]->tierManaged = 1;
    line[5]->fixedTier = 3;
    // The nearest and the farthest join the same group, so line[19], tier 3 by distance, is lifted
    // to line[0]'s tier 0.
    CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), line[0], 1, 0, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), line[19], 1, 0, 1, 0);
    WorldEntityManager::AssignDetailTiers(manager_);
    EXPECT_EQ(line[5]->currentTier, 3);
    EXPECT_EQ(line[0]->currentTier, 0);
    EXPECT_EQ(line[19]->currentTier, 0);
}

TEST_F(DetailTiersTest, OnlyACharacterWhoseTierChangesIsTold) {
    SetPlayerCharacter(&player_);
    std::vector<TierCharacter*> line = Line(3);
    WorldEntityManager::AssignDetailTiers(manager_);
    // Leaving kNoTier counts as a change, so the first assignment already sends a message.
    EXPECT_EQ(line[0]->messages, 1);
    WorldEntityManager::AssignDetailTiers(manager_);
    EXPECT_EQ(line[0]->messages, 1);
    line[0]->transform.position.x = 100.0f;  // now the farthest: tier 1 instead of 0
    WorldEntityManager::AssignDetailTiers(manager_);
    // Tier 0 holds two and the order is now line[1], line[2], line[0]: line[2] rises from 1 to 0
    // and line[0] drops from 0 to 1, while line[1] stays in 0 and hears nothing. Moves that do not
    // touch tier 3 are told too.
    EXPECT_EQ(line[0]->messages, 2);
    EXPECT_EQ(line[2]->messages, 2);
    EXPECT_EQ(line[1]->messages, 1);
}

TEST_F(DetailTiersTest, NothingHappensWhileTheClockStands) {
    SetPlayerCharacter(&player_);
    std::vector<TierCharacter*> line = Line(3);
    clock_->frameStepSeconds = 0.0f;
    WorldEntityManager::AssignDetailTiers(manager_);
    EXPECT_EQ(line[0]->currentTier, Character::kNoTier);
}

TEST_F(DetailTiersTest, TiersStayWithinTheirCapacitiesWhileCharactersComeAndGo) {
    SetPlayerCharacter(&player_);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 200.0f);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Some leave (destroyed, which takes them out of the world), some arrive, some move.
        for (int leave = static_cast<int>(random() % 6); leave > 0 && !characters_.empty(); --leave) {
            characters_.erase(characters_.begin() +
                              static_cast<std::ptrdiff_t>(random() % characters_.size()));
        }
        for (int arrive = static_cast<int>(random() % 8); arrive > 0 && characters_.size() < 100; --arrive) {
            Spawn<TierCharacter>(place(random));
        }
        for (const auto& c : characters_) {
            if (random() % 3 == 0) c->transform.position.x = place(random);
        }
        WorldEntityManager::Update(manager_);
        WorldEntityManager::AssignDetailTiers(manager_);

        std::array<uint32_t, 4> counts{};
        for (const auto& c : characters_) {
            ASSERT_GE(c->currentTier, 0);
            ASSERT_LE(c->currentTier, 3);
            ++counts[c->currentTier];
        }
        EXPECT_LE(counts[0], 2u);
        EXPECT_LE(counts[1], 4u);
        EXPECT_LE(counts[2], 8u);
        EXPECT_EQ(manager_->entityPool.inUse, characters_.size());
        // Exactly the characters below tier 3 are admitted, once each.
        EXPECT_EQ(manager_->admittedEntities.count, characters_.size() - counts[3]);
    }
}

// The sharing as it was first built: from each record not yet visited, mark its group's
// members over and over until nothing new is marked; every marked one takes the best tier.
std::vector<int32_t> ShareBySearching(const std::vector<Character*>& characters, std::vector<int32_t> tiers) {
    const auto count = static_cast<uint32_t>(characters.size());
    std::vector<WorldEntity*> entities(characters.begin(), characters.end());
    const uint32_t words = (count + 63) / 64;
    std::vector<uint64_t> visited(words);
    for (uint32_t i = 0; i < count; ++i) {
        if ((visited[i / 64] >> (i % 64) & 1) != 0) continue;
        std::vector<uint64_t> group(words), expanded(words);
        group[i / 64] |= 1ull << (i % 64);
        // A pass may mark a member at an index it has already gone by, so passes repeat until one
        // expands nobody. Each member is expanded at most once, which ends the loop. If A shares a
        // group with B, and B another with C, expanding A marks B and expanding B marks C.
        for (bool grew = true; grew;) {
            grew = false;
            for (uint32_t j = 0; j < count; ++j) {
                const uint64_t bit = 1ull << (j % 64);
                if ((group[j / 64] & bit) == 0 || (expanded[j / 64] & bit) != 0) continue;
                expanded[j / 64] |= bit;
                WorldEntityManager::MarkGroupMembers(entities.data(), count, group.data(), characters[j]);
                grew = true;
            }
        }
        // Starting from the last tier caps the result: a character linked to nobody with an input
        // of 4 comes out at the last tier.
        int32_t best = DetailTiers::kTierCount - 1;
        for (uint32_t j = 0; j < count; ++j) {
            if ((group[j / 64] >> (j % 64) & 1) != 0 && tiers[j] < best) best = tiers[j];
        }
        for (uint32_t j = 0; j < count; ++j) {
            if ((group[j / 64] >> (j % 64) & 1) == 0) continue;
            tiers[j] = best;
            visited[j / 64] |= 1ull << (j % 64);
        }
    }
    return tiers;
}

TEST_F(DetailTiersTest, GroupsShareTiersAsTheSearchDidWhileCharactersAndGroupsChurn) {
    SetPlayerCharacter(&player_);
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        for (int leave = static_cast<int>(random() % 6); leave > 0 && !characters_.empty(); --leave) {
            const auto at = random() % characters_.size();
            CharacterGroupRegistry::RemoveCharacter(registry, characters_[at].get());
            characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // Members are told apart by script id.
        for (int arrive = static_cast<int>(random() % 10); arrive > 0 && characters_.size() < 120; --arrive) {
            Spawn<TierCharacter>(static_cast<float>(random() % 200))->scriptId = ++nextScriptId;
        }
        // Characters join groups of the three kinds, one of each kind at most, so that chains
        // run through several groups.
        for (const auto& c : characters_) {
            if (random() % 4 != 0) continue;
            const auto group = static_cast<int32_t>(random() % CharacterGroupRegistry::kGroupCount);
            // Deriving the kind from the group gives a group number the same kind every time it is
            // drawn.
            const int32_t kind = group % CharacterGroupRegistry::kKindCount;
            const auto memberType = static_cast<int32_t>(1 + random() % 2);
            CharacterGroup* held = nullptr;
            if (CharacterGroupRegistry::FindGroupOf(registry, c.get(), kind, &held)) continue;
            CharacterGroupRegistry::JoinGroupLocked(registry, c.get(), group + 1, kind, memberType, 0);
        }
        std::vector<Character*> list;
        std::vector<int32_t> tiers;
        for (const auto& c : characters_) {
            list.push_back(c.get());
            tiers.push_back(static_cast<int32_t>(random() % 5));  // 4 stands for a fixed tier above 3
        }
        // Shuffled so that the sharing cannot lean on the order of entry; tiers[i] belongs to
        // whoever lands at list[i].
        std::shuffle(list.begin(), list.end(), random);
        // Worked out first, on a copy of tiers, because ShareTiersInGroups overwrites the array in
        // place.
        const std::vector<int32_t> expected = ShareBySearching(list, tiers);
        DetailTiers::ShareTiersInGroups(list.data(), tiers.data(), static_cast<uint32_t>(list.size()));
        EXPECT_EQ(tiers, expected);

        WorldEntityManager::Update(manager_);
        WorldEntityManager::AssignDetailTiers(manager_);
    }
    EXPECT_FALSE(characters_.empty());
}

}  // namespace
