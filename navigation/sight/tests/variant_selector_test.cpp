#include "navigation/sight/variant_selector.h"

#include <gtest/gtest.h>

#include "navigation/sight/tests/sight_fixture.h"
#include "navigation/sight/view_profile_cache.h"

namespace {

using SelectorTest = SightFixture;

TEST_F(SelectorTest, KeysAndGridCells) {
    Character* observer = Add(kObserverTeam, 0, 0);
    VariantSelector* selector = &observer->variantSelector;
    EXPECT_TRUE(VariantSelector::SetKey(selector, 0));
    uint64_t key = 0;
    EXPECT_EQ(*VariantSelector::GetKey(selector, &key), 0xebada5168620c5feu);
    EXPECT_FALSE(VariantSelector::SetKey(selector, 0x1234)) << "a key naming no grid";
    EXPECT_EQ(*VariantSelector::GetKey(selector, &key), 0x1234u);
    EXPECT_NE(VariantSelector::SelectFirst(selector, 0, 0), nullptr) << "the default grid serves";

    SightProfile cells[4][8];
    VariantRecord grid{};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 8; ++c) grid.profiles[r][c] = &cells[r][c];
    const struct {
        int32_t row, column, expectedRow, expectedColumn;
    } cases[] = {{1, 3, 1, 3}, {3, 7, 3, 7}, {4, 2, 0, 2}, {-1, 5, 0, 5}, {2, 8, -1, -1}, {2, -1, -1, -1}};
    for (const auto& k : cases) {
        const SightProfile* expected = k.expectedRow < 0 ? nullptr : &cells[k.expectedRow][k.expectedColumn];
        EXPECT_EQ(VariantRecord::Get(&grid, k.row, k.column), expected) << k.row << "," << k.column;
    }
    EXPECT_EQ(VariantRecord::Get(nullptr, 0, 0), nullptr);
}

TEST_F(SelectorTest, RowsAndColumnsFollowTheTargetAndTheSightZones) {
    SightProfile cells[4][8];
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 8; ++c) grid_.profiles[r][c] = &cells[r][c];
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    VariantSelector* selector = &observer->variantSelector;

    // A target without an actor interface: column 2, row 0.
    WorldEntity plain;
    plain.transform.position = {0, 0, 10, 1};
    int32_t row = -1;
    int32_t column = -1;
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, &plain, true, &row, &column), &cells[0][2]);

    const struct {
        int32_t level, columnValue;
        bool zone;
        int32_t expectedRow, expectedColumn;
    } cases[] = {
        {0, 0, false, 0, 0}, {1, 4, false, 1, 4}, {0, 0, true, 2, 1},
        {1, 0, true, 2, 1},  {3, 0, true, 3, 1},  {2, 5, true, 2, 5},
    };
    for (const auto& k : cases) {
        SightZoneQuery::Reset();
        if (k.zone) SightZoneQuery::Add({0, 1.5f, 5, 1.0f});
        target->sight.stateLevel = k.level;
        target->sight.columnValue = k.columnValue;
        const SightProfile* chosen = VariantSelector::SelectForTarget(selector, target, true, &row, &column);
        EXPECT_EQ(row, k.expectedRow) << k.level << " zone " << k.zone;
        EXPECT_EQ(column, k.expectedColumn) << k.columnValue << " zone " << k.zone;
        EXPECT_EQ(chosen, &cells[k.expectedRow][k.expectedColumn]);
    }
    // Without useState the state level does not count.
    SightZoneQuery::Reset();
    target->sight.stateLevel = 3;
    VariantSelector::SelectForTarget(selector, target, false, &row, &column);
    EXPECT_EQ(row, 0);
}

TEST_F(SelectorTest, SpecialTeamObserversSeeBothViewsWithoutParameters) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, -10);  // behind the observer
    observer->sightTeamFlags |= Character::kSpecialTeam;
    bool primary = false;
    bool secondary = false;
    VariantSelector::TestPoint(&observer->variantSelector, target, &profile_, {0, 1.5f, -10, 0.1f}, &primary,
                               &secondary);
    EXPECT_TRUE(primary);
    EXPECT_TRUE(secondary);
    EXPECT_EQ(manager_->viewProfileCache.params.inUse, 0u);
}

using CandidateTest = SightFixture;

TEST_F(CandidateTest, ListsHoldThirtyFourAndAFullListIsEmptiedByItsNextRefresh) {
    Character* observer = Add(kObserverTeam, 0, 0);
    for (int32_t i = 0; i < 40; ++i) Add(kHostileTeam, 0.1f * static_cast<float>(i), 5);
    VariantSelector* selector = &observer->variantSelector;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 34);
    EXPECT_EQ(selector->lists[0].size, 0);
    // Starting full, the refresh examines nobody: every entry stays stale and goes.
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 0);
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 34);
}

TEST_F(CandidateTest, OutOfRangeTargetsAreReportedLostAtEachRefresh) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* near = Add(kHostileTeam, 0, 10);
    Character* far = Add(kHostileTeam, 0, 10);
    VariantSelector* selector = &observer->variantSelector;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    ASSERT_EQ(selector->lists[1].size, 2);

    far->transform.position.z = 31.0f;
    for (int32_t round = 1; round <= 2; ++round) {
        VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
        EXPECT_EQ(selector->lists[1].size, 1);
        EXPECT_NE(VariantSelector::FindCandidate(selector, near->GetHandle()), nullptr);
        EXPECT_EQ(VariantSelector::FindCandidate(selector, far->GetHandle()), nullptr);
        ASSERT_EQ(KnowledgeOf(observer)->seen.size(), static_cast<size_t>(round));
        EXPECT_EQ(KnowledgeOf(observer)->seen.back().subject, far->GetHandle());
    }
}

class InactiveCharacter : public Character {
public:
    bool IsInactive() const override { return true; }
};

class PathObserver : public Character {
public:
    float NavigationDistance(const Vec4&) const override { return distance; }
    float distance = kNoNavDistance;
};

TEST_F(CandidateTest, AnInactiveAllyNeedsANavigationDistanceWithinReach) {
    auto* observer = Add<PathObserver>(kObserverTeam, 0, 0);
    Character* ally = Add(kAlliedTeam, 0, 10);
    Character* resting = Add<InactiveCharacter>(kAlliedTeam, 1, 10);
    VariantSelector* selector = &observer->variantSelector;
    const struct {
        float distance;
        bool admitted;
    } cases[] = {{kNoNavDistance, false}, {5.0f, true}, {1000.0f, false}};
    for (const auto& k : cases) {
        observer->distance = k.distance;
        VariantSelector::RefreshCandidates(selector, VariantSelector::kAllied);
        EXPECT_NE(VariantSelector::FindCandidate(selector, ally->GetHandle()), nullptr);
        EXPECT_EQ(VariantSelector::FindCandidate(selector, resting->GetHandle()) != nullptr, k.admitted)
            << k.distance;
    }
}

TEST_F(CandidateTest, CacheRecordsServeLaterTestsAndAFullPoolFallsBackToFrameMemory) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    VariantSelector* selector = &observer->variantSelector;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    CandidateEntry* entry = VariantSelector::FindCandidate(selector, target->GetHandle());
    ASSERT_NE(entry, nullptr);

    const ViewProfile* profile = nullptr;
    ViewVolumeParams* params = nullptr;
    Transform eye;
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 0, target, &profile_, &profile, &params, &eye));
    EXPECT_GE(entry->cacheSlots[0], 0);
    EXPECT_NE(profile, &profile_.primaryView) << "a pitched copy in the profile pool";
    const ViewVolumeParams* first = params;
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 0, target, &profile_, &profile, &params, &eye));
    EXPECT_EQ(params, first) << "the cached parameters serve again";
    VariantSelector::ReleaseCacheFor(selector, target->GetHandle());
    EXPECT_EQ(entry->cacheSlots[0], -1);
    EXPECT_EQ(manager_->viewProfileCache.records.inUse, 0u);
    EXPECT_EQ(manager_->viewProfileCache.profiles.inUse, 0u);

    // Every record taken: the view is built in frame memory and the slot stays empty.
    ViewProfileCache* cache = &manager_->viewProfileCache;
    std::vector<void*> taken;
    while (void* record = SlotPool::Alloc(&cache->records)) taken.push_back(record);
    const size_t before = FrameMemory::Used();
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 0, target, &profile_, &profile, &params, &eye));
    EXPECT_EQ(entry->cacheSlots[0], -1);
    EXPECT_GT(FrameMemory::Used(), before);
    EXPECT_GT(params->farLimit, 0.0f);
    for (void* record : taken) SlotPool::Free(&cache->records, record);
}

}  // namespace
