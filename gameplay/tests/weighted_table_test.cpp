/*
 * Exercises weighted picking from the bottom up: index and range draws first, then tables, groups
 * of tables, tier tables and the tagged definitions that lead to them, and last the loot tables.
 * Most functions are handed their draw as a number, so the expected result can be worked out by
 * hand; PickEntry takes none, so its test seeds the generator. Definitions and loot tables go
 * through shared registers, which their tests reset at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "gameplay/loot_table.h"
#include "gameplay/weighted_table.h"

namespace {

TEST(WeightedPick, CumulativeIndexPassesExactTotalsOnAndFallsToTheLast) {
    // These weights and their running totals 0.25, 0.5 and 1 are exact in binary, so the cases can
    // test equality: a draw of 0.25 is not below the first total and moves on to index 1.
    const float weights[] = {0.25f, 0.25f, 0.5f};
    struct Case {
        float draw;
        int32_t index;
    };
    for (const Case& c :
         std::vector<Case>{{0.0f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {0.999999f, 2}, {1.5f, 2}})
        EXPECT_EQ(PickWeightedIndex(0, 2, weights, c.draw), c.index) << c.draw;
    // Two weights serve indices 4 and 5, so weights are read from the start of the array while the
    // result is an index in the caller's range.
    const float none[] = {0.0f, 0.0f};
    EXPECT_EQ(PickWeightedIndex(4, 5, none, 0.5f), 5) << "nothing to run through: the last index";
}

TEST(WeightedPick, RangesTakeTheirBoundsAndWrapTheDraw) {
    EXPECT_EQ(RandomInRange(5, 5, 0.7f), 5);
    EXPECT_EQ(RandomInRange(2, 4, 0.0f), 2);
    // The draw 1.0 scales to 4294967295, which 3 divides evenly, so the remainder is 0 and the
    // result is the minimum 2, not the maximum 4.
    EXPECT_EQ(RandomInRange(2, 4, 1.0f), 2 + static_cast<int32_t>(4294967295u % 3u));
    EXPECT_EQ(RandomInRange(4, 2, 0.3f), 4) << "an empty range gives its minimum";
}

TEST(WeightedPick, TablePicksByWeightAndReportsTheNothingRow) {
    struct Case {
        const char* name;
        std::vector<WeightedEntry> entries;
        bool nothingIn;
        int32_t picked;  // index, -1 for null
        bool nothingOut;
    };
    const std::vector<Case> cases = {
        {"only the nothing row weighs", {{1, 0.0f, nullptr}, {kNothingKey, 1.0f, nullptr}}, false, 1, false},
        {"every weight 0", {{1, 0.0f, nullptr}, {2, 0.0f, nullptr}}, false, -1, false},
        {"the flag keeps the nothing row out",
         {{kNothingKey, 1.0f, nullptr}, {1, 1.0f, nullptr}},
         true,
         1,
         true},
        {"a zero nothing row sets the flag",
         {{kNothingKey, 0.0f, nullptr}, {1, 1.0f, nullptr}},
         false,
         1,
         true},
        {"weights summing to 2", {{1, 0.0f, nullptr}, {2, 2.0f, nullptr}}, false, 1, false},
        {"a landing on no weight steps down", {{1, 1.0f, nullptr}, {2, 0.0f, nullptr}}, false, 0, false},
    };
    for (const Case& c : cases) {
        const WeightedTable table{c.entries.data(), static_cast<int32_t>(c.entries.size())};
        bool nothing = c.nothingIn;
        // Seeding per case keeps the cases independent of their order. In the case with the flag
        // set, a draw below one half would land on the nothing row in front, so getting index 1
        // shows that the row was left out.
        SeedRandom(1);  // a first draw below one half
        const WeightedEntry* entry = WeightedTable::PickEntry(&table, &nothing);
        // Addresses are compared, so the pick must point into the caller's entries and not at a
        // copy.
        EXPECT_EQ(entry, c.picked < 0 ? nullptr : &c.entries[c.picked]) << c.name;
        EXPECT_EQ(nothing, c.nothingOut) << c.name;
    }
    bool nothing = false;
    EXPECT_EQ(WeightedTable::PickEntry(nullptr, &nothing), nullptr);
}

TEST(WeightedPick, GroupWeighsTheTiersColumnAndFoldsOrDropsTheNothingRow) {
    // Both tables are empty; only their addresses tell which row was picked.
    const WeightedTable a{nullptr, 0};
    const WeightedTable b{nullptr, 0};
    WeightedGroupRow rows[2] = {};
    // The two rows never weigh in the same column: the nothing row has only column 3, the default
    // row has all the others. Getting b below therefore needs the nothing row's weight to move
    // over.
    rows[0] = {kNothingKey, {0, 0, 0, 1, 0, 0, 0, 0}, &a};
    rows[1] = {kDefaultRowKey, {1, 1, 1, 0, 1, 1, 1, 1}, &b};
    const WeightedGroup group{2, rows};
    EXPECT_EQ(WeightedGroup::PickMember(&group, false, false), &a) << "column 3 weighs only the nothing row";
    EXPECT_EQ(WeightedGroup::PickMember(&group, true, false), nullptr) << "dropped, nothing weighs";
    EXPECT_EQ(WeightedGroup::PickMember(&group, false, true), &b) << "folded into the default row";
    EXPECT_EQ(WeightedGroup::PickMember(nullptr, false, false), nullptr);
}

TEST(WeightedPick, TierTablesFallDownThenUpAndDrawTheirRanges) {
    // The range 5 to 5 leaves a single amount, so the draws cannot change it, and the leading 7 is
    // not used.
    const RangeEntry fixed[] = {{7, 5, 5, 0x99, 1.0f}};
    // With a negative maximum there is no range to draw from and the leading 4 is itself the
    // amount.
    const RangeEntry valueOnly[] = {{4, 1, -1, 0, 1.0f}};
    TierTable table{};
    table.tiers[5] = {fixed, 1};
    EXPECT_EQ(TierTables::Pick(&table, 0, false, 0.5f, 0.5f).amount, 5)
        << "tier 3 empty, down empty, then up";
    EXPECT_EQ(TierTables::Pick(&table, 0, false, 0.5f, 0.5f).payload, 0x99u);
    // Tier 5 is still filled, so getting 4 shows that the search from tier 3 goes through 2 to 1
    // before it tries anything higher.
    table.tiers[1] = {valueOnly, 1};
    EXPECT_EQ(TierTables::Pick(&table, 0, false, 0.5f, 0.5f).amount, 4)
        << "downwards first; a negative maximum";
    const TierTable empty{};
    EXPECT_EQ(TierTables::Pick(&empty, 0, false, 0.5f, 0.5f).amount, -1);

    // A draw of 0 takes the first entry that remains, so the amount changes from 1 to 2 only
    // because the first entry is dropped.
    const RangeEntry levels[] = {{1, 0, -1, 0, 1.0f}, {2, 3, -1, 0, 1.0f}};
    EXPECT_EQ(TierTables::PickFromTier({levels, 2}, true, 0.0f, 0.0f).amount, 2)
        << "the lowest level dropped";
    EXPECT_EQ(TierTables::PickFromTier({levels, 2}, false, 0.0f, 0.0f).amount, 1);
}

TEST(WeightedPick, ResolveChoiceGivesKeyAndAmount) {
    // The outputs start non-zero so that the zeros checked below must come from the call.
    uint64_t key = 5;
    uint64_t payload = 6;
    int32_t amount = 7;
    WeightedTable::ResolveChoice(nullptr, false, &key, &payload, &amount, -1.0f, -1.0f);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(payload, 0u);
    EXPECT_EQ(amount, 0);
    const WeightedEntry plain{0x42, 1.0f, nullptr};
    WeightedTable::ResolveChoice(&plain, false, &key, &payload, &amount, -1.0f, -1.0f);
    EXPECT_EQ(key, 0x42u);
    EXPECT_EQ(amount, 1);
    const RangeEntry range[] = {{0, 3, 3, 0, 1.0f}};
    TierTable tiers{};
    tiers.tiers[3] = {range, 1};
    const WeightedEntry tiered{0x43, 1.0f, &tiers};
    payload = 9;
    WeightedTable::ResolveChoice(&tiered, false, &key, &payload, &amount, 0.0f, 0.0f);
    EXPECT_EQ(amount, 3);
    EXPECT_EQ(payload, 9u) << "a zero payload leaves the output";
}

TEST(WeightedPick, TaggedDefinitionsResolveGroupsAndTables) {
    static const WeightedEntry entries[] = {{1, 1.0f, nullptr}};
    static const WeightedTable table{entries, 1};
    static WeightedGroupRow row{2, {1, 1, 1, 1, 1, 1, 1, 1}, &table};
    static const WeightedGroup group{1, &row};
    TaggedDefinitions::Register(10, kWeightedTableTag, &table);
    TaggedDefinitions::Register(11, kWeightedGroupTag, &group);
    // The same table under a different tag: the tag alone decides whether the record is used.
    TaggedDefinitions::Register(12, 0x1234, &table);
    EXPECT_EQ(ResolveTaggedDefinition(10, false, false), &table);
    EXPECT_EQ(ResolveTaggedDefinition(11, false, false), &table);
    EXPECT_EQ(ResolveTaggedDefinition(12, false, false), nullptr) << "another kind of record";
    EXPECT_EQ(ResolveTaggedDefinition(0, false, false), nullptr);
    EXPECT_EQ(ResolveTaggedDefinition(13, false, false), nullptr);
    TaggedDefinitions::Reset();
}

TEST(LootTables, TablesAnswerByIdCountFractionAndTeam) {
    LootTable table{};
    table.id = 9;
    table.count = 2;
    // The second number is a mask with one bit per team. At fraction 0.3, team 1 fails mask 0x1
    // and matches 0x2, giving id 2; mask 0x3 has no bit 5, so team 5 gets nothing.
    table.entries[0] = {0.3f, 0x1, 1};
    table.entries[1] = {0.3f, 0x2, 2};
    table.entries[2] = {1.0f, 0x3, 3};
    table.entryCount = 3;
    LootTable::Register(&table);
    EXPECT_EQ(LootTable::Get(9, 2), &table);
    EXPECT_EQ(LootTable::Get(9, 1), nullptr);
    EXPECT_EQ(LootTable::GetEntry(&table, 0.3f, 1)->definitionId, 2u) << "up to and including";
    EXPECT_EQ(LootTable::GetEntry(&table, 0.31f, 0)->definitionId, 3u);
    EXPECT_EQ(LootTable::GetEntry(&table, 0.5f, 5), nullptr);
    // Team 3 is bit 0x8, which 0x4 lacks and 0xc contains, so the first match is 71.
    LootDefinition definition{7, {{0x4, 70}, {0xc, 71}}, 2};
    LootDefinition::Register(&definition);
    EXPECT_TRUE(LootDefinition::IsValid(7));
    EXPECT_FALSE(LootDefinition::IsValid(0));
    EXPECT_EQ(LootDefinition::FirstIdForTeam(&definition, 3), 71u);
    EXPECT_EQ(LootDefinition::FirstIdForTeam(&definition, 40), 0u);
    LootTable::Reset();
    EXPECT_EQ(LootTable::Get(9, 2), nullptr);
}

}  // namespace
