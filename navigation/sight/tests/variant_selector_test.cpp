/*
 * Checks how an observer's sight picks a profile from a grid of four rows and eight columns, and
 * how the targets it may see are listed. Tests place characters with Add, write their sight fields
 * directly, then call the static functions of VariantSelector on the observer's selector.
 * Selection turns the target's state, zones and knowledge into a row and column; RefreshCandidates
 * uses the chosen profile's reach to list targets and report lost ones; view tests then build
 * volumes through the profile cache or frame memory. The fixture's grid, cone and manager are
 * shared by these steps, so tests that lend them or a character a local object take it back before
 * the body ends.
 */
#include "navigation/sight/variant_selector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/sight_rays.h"
#include "navigation/sight/tests/sight_fixture.h"
#include "navigation/sight/view_profile_cache.h"
#include "navigation/tuning_record.h"

namespace {

using SelectorTest = SightFixture;

// Every cell of the fixture's grid its own profile, each a copy of the fixture's cone.
struct DistinctCells {
    // The cells hold equal values, so a test tells which one was picked by its address.
    SightProfile cells[4][8];
    // The grid keeps raw pointers into this object, which must therefore stay in place and outlive
    // the last selection made through the grid.
    explicit DistinctCells(VariantRecord* grid, const SightProfile& like) {
        for (int32_t r = 0; r < 4; ++r) {
            for (int32_t c = 0; c < 8; ++c) {
                cells[r][c] = like;
                grid->profiles[r][c] = &cells[r][c];
            }
        }
    }
};

TEST_F(SelectorTest, KeysAndGridCells) {
    Character* observer = Add(kObserverTeam, 0, 0);
    VariantSelector* selector = &observer->variantSelector;
    // Key 0 is accepted, yet GetKey then returns a fixed nonzero key, so a reader cannot expect to
    // get back the 0 it set.
    EXPECT_TRUE(VariantSelector::SetKey(selector, 0));
    uint64_t key = 0;
    EXPECT_EQ(*VariantSelector::GetKey(selector, &key), 0xebada5168620c5feu);
    // A refused key is stored all the same: SetKey returns false, but GetKey reports 0x1234
    // afterwards. The return value only tells whether a grid was found.
    EXPECT_FALSE(VariantSelector::SetKey(selector, 0x1234)) << "a key naming no grid";
    EXPECT_EQ(*VariantSelector::GetKey(selector, &key), 0x1234u);
    EXPECT_TRUE(VariantSelector::SetKey(selector, kDefaultSightKey)) << "a key naming a grid";
    EXPECT_NE(selector->keyRecord, nullptr);
    // Even after a good key is replaced by one naming no grid, SelectFirst must yield a profile,
    // because selection falls back to the default grid.
    EXPECT_FALSE(VariantSelector::SetKey(selector, 0x1234));
    EXPECT_NE(VariantSelector::SelectFirst(selector, 0, 0), nullptr) << "the default grid serves";

    SightProfile cells[4][8];
    VariantRecord grid{};
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 8; ++c) grid.profiles[r][c] = &cells[r][c];
    // Rows and columns out of range are treated differently. A bad row falls back to row 0, so (4,
    // 2) reads cell (0, 2) and (-1, 5) reads (0, 5). A bad column has no fallback, so (2, 8) gives
    // null, written here as an expected row of -1.
    const struct {
        int32_t row, column, expectedRow, expectedColumn;
    } cases[] = {{1, 3, 1, 3}, {3, 7, 3, 7}, {4, 2, 0, 2}, {-1, 5, 0, 5}, {2, 8, -1, -1}, {2, -1, -1, -1}};
    for (const auto& k : cases) {
        const SightProfile* expected = k.expectedRow < 0 ? nullptr : &cells[k.expectedRow][k.expectedColumn];
        EXPECT_EQ(VariantRecord::Get(&grid, k.row, k.column), expected) << k.row << "," << k.column;
    }
    // A missing grid gives null, not a crash, so callers may pass a record that was not found.
    EXPECT_EQ(VariantRecord::Get(nullptr, 0, 0), nullptr);
}

TEST_F(SelectorTest, TheOwnersOwnSightKeyNamesItsGrid) {
    Character* observer = Add(kObserverTeam, 0, 0);
    VariantSelector* selector = &observer->variantSelector;
    // An owner with no key and one whose key names no grid end up alike: ownerRecord is null. The
    // default grid is not put in its place here.
    for (const uint64_t key : {uint64_t{0}, uint64_t{0x1234}}) {
        observer->sightKey = key;
        VariantSelector::Reload(selector);
        EXPECT_EQ(selector->ownerRecord, nullptr) << key;
    }
    // The key is written straight to the character, so Reload has to run before ownerRecord is
    // compared with the grid it names.
    observer->sightKey = kDefaultSightKey;
    VariantSelector::Reload(selector);
    EXPECT_EQ(selector->ownerRecord, &grid_);
}

TEST_F(SelectorTest, BindingTakesTheTuningsSightKeyElseTheTypes) {
    Character* observer = Add(kObserverTeam, 0, 0);
    // Saved because the loop points the observer at the locals type and tuning; both pointers go
    // back at the end so that nothing refers to them once the body is left.
    TuningRecord* const ownTuning = observer->tuningRecord;
    const CharacterTypeRecord* const ownType = observer->typeRef.typeRecord;
    CharacterTypeRecord type;
    type.sightKey = 0x5151;
    TuningRecord tuning{};
    // Zero in the tuning counts as no key: with tuning 0 and type 0x5151 the selector binds
    // 0x5151, the same as with no tuning at all. Only when both records are missing is the bound
    // key 0.
    const struct {
        bool withTuning;
        uint64_t tuningKey;
        bool withType;
        uint64_t expected;
    } cases[] = {{true, 0x7777, true, 0x7777},
                 {true, 0, true, 0x5151},
                 {false, 0, true, 0x5151},
                 {false, 0, false, 0}};
    for (const auto& k : cases) {
        tuning.variantKey = k.tuningKey;
        observer->tuningRecord = k.withTuning ? &tuning : nullptr;
        observer->typeRef.typeRecord = k.withType ? &type : nullptr;
        // Bind is called again for each case on the same selector, so it must replace the key left
        // by the case before.
        VariantSelector::Bind(&observer->variantSelector, observer);
        EXPECT_EQ(observer->variantSelector.key, k.expected) << k.withTuning << k.tuningKey << k.withType;
    }
    observer->tuningRecord = ownTuning;
    observer->typeRef.typeRecord = ownType;
}

TEST_F(SelectorTest, RowsAndColumnsFollowTheTargetAndTheSightZones) {
    // Only the addresses of these cells matter at first. They get real views further down, before
    // the refresh that reads them.
    SightProfile cells[4][8];
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 8; ++c) grid_.profiles[r][c] = &cells[r][c];
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    VariantSelector* selector = &observer->variantSelector;

    // A target without an actor interface: column 2, row 0.
    WorldEntity plain;
    // The entity stands where the character target stands, so its column 2 comes from the lack of
    // an actor interface and not from its place.
    plain.transform.position = {0, 0, 10, 1};
    int32_t row = -1;
    int32_t column = -1;
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, &plain, true, &row, &column), &cells[0][2]);

    // A zone on the line of sight lifts the row to at least 2 and turns column 0 into 1. Level 1
    // with column 0 in a zone gives (2, 1), level 3 stays at row 3, and a column that is already
    // set, such as 5, is kept. Without a zone, level and column are used as they are.
    const struct {
        int32_t level, columnValue;
        bool zone;
        int32_t expectedRow, expectedColumn;
    } cases[] = {
        {0, 0, false, 0, 0}, {1, 4, false, 1, 4}, {0, 0, true, 2, 1},
        {1, 0, true, 2, 1},  {3, 0, true, 3, 1},  {2, 5, true, 2, 5},
    };
    for (const auto& k : cases) {
        // Zones are kept outside the selector and add up, so each case clears those of the case
        // before it.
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
    // Level 3 would give row 3 if it counted; the false argument must bring the row back to 0.
    target->sight.stateLevel = 3;
    VariantSelector::SelectForTarget(selector, target, false, &row, &column);
    EXPECT_EQ(row, 0);

    // The level sight last graded the listed target at lifts the row above the target's own.
    target->sight.stateLevel = 1;
    target->sight.columnValue = 0;
    // The refresh reads the views of the chosen cell to find its reach, so the cells need the
    // fixture's real profile before the target can be listed.
    for (auto& cellRow : cells)
        for (SightProfile& cell : cellRow) cell = profile_;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    CandidateEntry* entry = VariantSelector::FindCandidate(selector, target->GetHandle());
    ASSERT_NE(entry, nullptr);
    // The target's own level is 1 and the level on its entry is 3, and the higher one sets the
    // row. The level lives on the list entry, which is why the target had to be listed first.
    entry->SetSightLevel(3);
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, target, true, &row, &column), &cells[3][0]);
    EXPECT_EQ(row, 3);
}

TEST_F(SelectorTest, SpecialTeamObserversSeeBothViewsWithoutParameters) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, -10);  // behind the observer
    // The observer faces +z and the point lies at z = -10, outside an ordinary view. Only this
    // flag can make both answers true.
    observer->sightTeamFlags |= Character::kSpecialTeam;
    bool primary = false;
    bool secondary = false;
    VariantSelector::TestPoint(&observer->variantSelector, target, &profile_, {0, 1.5f, -10, 0.1f}, &primary,
                               &secondary);
    EXPECT_TRUE(primary);
    EXPECT_TRUE(secondary);
    // No parameter slot is in use afterwards, as expected when the flag answers before a view is
    // built.
    EXPECT_EQ(manager_->viewProfileCache.params.inUse, 0u);
}

TEST_F(SelectorTest, AnAlertTargetIsReadFromRowTwoColumnTwoUnlessTheObserverIsSureOfIt) {
    const DistinctCells grid(&grid_, profile_);
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    // Level 1 and column 4 would give cell (1, 4). The two checks expecting (2, 2) thus show the
    // alert rule overriding both numbers, and the last check shows it giving way.
    target->sight.stateLevel = 1;
    target->sight.columnValue = 4;
    AwarenessObject awareness;
    awareness.activeCount = 1;
    awareness.stateB = 1;
    target->sight.awareness = &awareness;
    // Stands in for the observer's knowledge during this test only. The observer's own object is
    // put back below, before this local one is destroyed.
    CharacterKnowledge knowledge(0);
    knowledge.Attach(observer->GetHandle());
    ActorKnowledge* own = observer->knowledge;
    observer->knowledge = &knowledge;
    VariantSelector* selector = &observer->variantSelector;
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, target, true), &grid.cells[2][2])
        << "knows nothing of it";
    // Declared after the knowledge, so it is destroyed first. It must be unlinked before the test
    // ends, or the knowledge would be left holding a dead entry.
    AboutEntry about;
    about.subject = target->GetHandle();
    knowledge.AppendEntry(&about);
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, target, true), &grid.cells[2][2]) << "not confirmed";
    // The entry is already linked, and changing it in place is enough: selection reads the entry
    // itself and not a copy made when it was appended.
    about.confirmed = true;
    // Sure of it: the row is the highest of its state level and its awareness level.
    EXPECT_EQ(VariantSelector::SelectForTarget(selector, target, true), &grid.cells[1][4]);
    knowledge.UnlinkEntry(&about);
    observer->knowledge = own;
    target->sight.awareness = nullptr;
}

TEST_F(SelectorTest, TheSightZoneRuleReadsTheLineToTheMainBodyPoint) {
    const DistinctCells grid(&grid_, profile_);
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    // The line from the eyes (1.6) to the main body point (1.5) passes 1.55 at z = 5; the line to
    // the second body point (1.0) passes 1.3 there.
    SightZoneQuery::Add({0, 1.55f, 5, 0.1f});
    // At z = 5 the two lines are 0.25 apart and each zone is only 0.1 wide around its centre, so a
    // zone can touch one line but not both. A hit on the main line gives row 2, column 1; the zone
    // on the other line leaves cell (0, 0).
    EXPECT_EQ(VariantSelector::SelectForTarget(&observer->variantSelector, target, true), &grid.cells[2][1]);
    SightZoneQuery::Reset();
    SightZoneQuery::Add({0, 1.3f, 5, 0.1f});
    EXPECT_EQ(VariantSelector::SelectForTarget(&observer->variantSelector, target, true), &grid.cells[0][0]);
}

TEST_F(SelectorTest, TheDefaultGridServesAnEntityWithoutAnObserver) {
    const DistinctCells grid(&grid_, profile_);
    Character* target = Add(kHostileTeam, 0, 10);
    target->sight.stateLevel = 2;
    target->sight.columnValue = 3;
    WorldEntity plain;
    // With no observer, an entity without an actor interface gets cell (0, 0), whereas
    // SelectForTarget gives column 2 for the same kind of entity.
    EXPECT_EQ(VariantSelector::SelectDefaultForEntity(&plain, true), &grid.cells[0][0])
        << "no actor interface";
    EXPECT_EQ(VariantSelector::SelectDefaultForEntity(target, true), &grid.cells[2][3]);
    // Dropping the state resets only the row: the column value 3 still counts, so the cell is (0,
    // 3).
    EXPECT_EQ(VariantSelector::SelectDefaultForEntity(target, false), &grid.cells[0][3]);
}

TEST_F(SelectorTest, ViewsAreTestedFromTheOwnersEyesAndAQueryRecordTestsItsFirstPoint) {
    Character* observer = Add(kObserverTeam, 20, 0);
    Character* target = Add(kHostileTeam, 20, 10);
    VariantSelector::RefreshCandidates(&observer->variantSelector, VariantSelector::kHostile);
    bool primary = false;
    bool secondary = false;
    // Seen from the world's origin this point would be about 63 degrees off the axis and 22.4 m
    // away, past the 20 m reach. It passes only when measured from the owner's eyes at x = 20.
    VariantSelector::TestPoint(&observer->variantSelector, target, &profile_, {20, 1.5f, 10, 0.1f}, &primary,
                               &secondary);
    EXPECT_TRUE(primary) << "ahead of the owner, off to the side of the world's origin";

    SightQueryRecord record;
    SightQueryRecord::Construct(&record);
    record.target = target->GetHandle();
    record.set.points[0] = {20, 1.5f, 10, 1};
    // Cleared so that the true left by TestPoint cannot pass for the answer of the query record.
    primary = secondary = false;
    VariantSelector::TestQueryRecord(&observer->variantSelector, &record, &primary, &secondary);
    EXPECT_TRUE(primary);
    record.set.points[0] = {20, 1.5f, -10, 1};
    // Here primary still holds true from the call before, so the check also shows that a failed
    // test writes false and does not leave the output alone.
    VariantSelector::TestQueryRecord(&observer->variantSelector, &record, &primary, &secondary);
    EXPECT_FALSE(primary) << "behind the owner";
}

TEST_F(SelectorTest, HiddenTargetsStayHiddenFromAllButTheSpecialTeamUnlessConcealed) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* special = Add(kObserverTeam, 1, 0);
    special->sightTeamFlags |= Character::kSpecialTeam;
    Character* target = Add(kHostileTeam, 0, 10);
    EXPECT_FALSE(IsHiddenFromSight(observer, target));
    target->sight.hiddenFlags |= SightState::kHidden;
    EXPECT_TRUE(IsHiddenFromSight(observer, target));
    // The hidden flag alone is ignored by an observer of the special team; concealment, set next,
    // is not.
    EXPECT_FALSE(IsHiddenFromSight(special, target));
    target->sight.concealed = 1;
    EXPECT_TRUE(IsHiddenFromSight(special, target)) << "concealment hides from everyone";
    // With no observer there is nobody to hide from, so the answer is false although the target is
    // both hidden and concealed.
    EXPECT_FALSE(IsHiddenFromSight(nullptr, target));
}

using CandidateTest = SightFixture;

// A character to the world that offers sight no actor interface.
class Actorless : public Character {
public:
    // The object keeps its handle, team and place in the target list, so a refresh that skips it
    // can only have done so for want of an actor.
    WorldEntity* GetActor() override { return nullptr; }
};

TEST_F(CandidateTest, AnAllyWithoutAnActorInterfaceIsNeverListed) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* ally = Add<Actorless>(kAlliedTeam, 0, 10);
    // Stands beside the other ally in plain range. Finding it shows that the refresh did fill the
    // list, so the missing one was turned down.
    Character* plainAlly = Add(kAlliedTeam, 1, 10);
    VariantSelector::RefreshCandidates(&observer->variantSelector, VariantSelector::kAllied);
    EXPECT_EQ(VariantSelector::FindCandidate(&observer->variantSelector, ally->GetHandle()), nullptr);
    EXPECT_NE(VariantSelector::FindCandidate(&observer->variantSelector, plainAlly->GetHandle()), nullptr);
}

TEST_F(CandidateTest, APlayerControlledOwnerListsTheTargetOfItsActiveDeviceWithTheDevicesOperator) {
    Character* observer = Add(kObserverTeam, 0, 0);
    // Far beyond the 20 m reach, so the range test cannot list it and the device is the only way
    // in.
    Character* far = Add(kHostileTeam, 400, 400);
    Character* operating = Add(kHostileTeam, 0, 10);
    ControlledDevice device{};
    device.self = far->GetHandle();
    device.operatorHandle = operating->GetHandle();
    device.hasLink = 1;
    device.active = 1;
    SetPlayerDeviceObject(&device);
    VariantSelector* selector = &observer->variantSelector;
    // Runs without control first, then with it. The same device is active both times, so the flag
    // on the owner alone decides.
    for (const uint8_t controllable : {0, 1}) {
        SCOPED_TRACE(controllable);
        observer->playerControllable = controllable;
        VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
        const CandidateEntry* entry = VariantSelector::FindCandidate(selector, far->GetHandle());
        ASSERT_EQ(entry != nullptr, controllable != 0) << "listed only through the device";
        if (entry != nullptr) {
            // The entry stands for the device's target, while its link names the character
            // operating the device; the two handles must not be swapped.
            EXPECT_EQ(entry->linked, operating->GetHandle());
        }
    }
    // The device is a local reached through a global pointer, which has to be cleared before the
    // test ends.
    SetPlayerDeviceObject(nullptr);
    observer->playerControllable = 0;
}

TEST_F(CandidateTest, TheRefreshChoosesTheProfileWithoutTheTargetsState) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* target = Add(kHostileTeam, 0, 10);
    target->sight.stateLevel = 3;
    // Empties the row that level 3 would pick. If the refresh took the state into account it would
    // find no profile and drop the target.
    for (auto& cell : grid_.profiles[3]) cell = nullptr;
    VariantSelector::RefreshCandidates(&observer->variantSelector, VariantSelector::kHostile);
    EXPECT_NE(VariantSelector::FindCandidate(&observer->variantSelector, target->GetHandle()), nullptr)
        << "listed from row 0 though its state's row holds nothing";
}

TEST_F(CandidateTest, ListsHoldThirtyFourAndAFullListIsEmptiedByItsNextRefresh) {
    Character* observer = Add(kObserverTeam, 0, 0);
    // The targets stand from x = 0 to 3.9 at z = 5, at most about 6.4 m away. All 40 are in range,
    // so only the size of the list can turn six of them down.
    for (int32_t i = 0; i < 40; ++i) Add(kHostileTeam, 0.1f * static_cast<float>(i), 5);
    VariantSelector* selector = &observer->variantSelector;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 34);
    EXPECT_EQ(selector->lists[0].size, 0);
    // Starting full, the refresh examines nobody: every entry stays stale and goes.
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 0);
    // The refresh before left the list empty, so this one has room again and fills it. A crowd
    // larger than the list therefore makes it swing between full and empty.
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

    // Both targets began at the same spot; 31 m is past the 20 m reach. The position is changed
    // without listing the target anew, so it is still found near its old place and then fails the
    // range test.
    far->transform.position.z = 31.0f;
    // The second round matters: the target is no longer on the list by then and is still reported,
    // so the report count grows from 1 to 2. Reports do not depend on the target having just left.
    for (int32_t round = 1; round <= 2; ++round) {
        VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
        EXPECT_EQ(selector->lists[1].size, 1);
        EXPECT_NE(VariantSelector::FindCandidate(selector, near->GetHandle()), nullptr);
        EXPECT_EQ(VariantSelector::FindCandidate(selector, far->GetHandle()), nullptr);
        ASSERT_EQ(KnowledgeOf(observer)->seen.size(), static_cast<size_t>(round));
        EXPECT_EQ(KnowledgeOf(observer)->seen.back().subject, far->GetHandle());
    }
}

// Whether the target passes the refresh's range test: its target point within the farthest
// view of its profile (every cell here: 20 m) from the observer's query position.
bool WithinSight(Character* observer, Character* target) {
    // Works out the expected answer without the selector, so that the test can compare the two.
    // Exactly 20 m counts as in range, and a target that yields no point counts as out of sight.
    Transform view;
    observer->GetQueryPosition(&view);
    Vec4 point;
    if (!GetTargetPoint(target, observer, &point, 0, false)) return false;
    return DistanceSquared3(view.position, point) <= 20.0f * 20.0f;
}

TEST_F(CandidateTest, TheNearbySearchKeepsExactlyTheTargetsAWalkOverEveryTargetKeeps) {
    Character* observer = Add(kObserverTeam, 0.5f, 0.5f);
    std::vector<Character*> targets;
    // Rings just inside, on and just outside the 20 m edge in eight directions, across the
    // 16 m cells, and two rings beyond where only a raised point could reach.
    const float radii[] = {19.9f, 19.999f, 20.0f, 20.001f, 20.1f, 21.3f, 40.0f};
    for (float radius : radii) {
        for (int32_t d = 0; d < 8; ++d) {
            // An eighth of a full turn in radians for each step, so d from 0 to 7 goes once round
            // the observer.
            const float angle = 0.785398f * static_cast<float>(d);
            targets.push_back(
                Add(kHostileTeam, 0.5f + radius * std::cos(angle), 0.5f + radius * std::sin(angle)));
        }
    }
    // A target 40 m off whose body point sits 25 m toward the observer.
    Character* reaching = Add(kHostileTeam, 0.5f, 40.5f);
    // The point ends up near z = 15.5, about 15 m from the observer. A search by the target's
    // origin alone would miss it.
    ASSERT_TRUE(Entity::SetNamedPoint(reaching, kMainBodyPoint, {0.0f, 0.0f, -25.0f, 1.0f}));
    // A target 500 m off seen through the device it operates, whose view point is near.
    Character* operating = Add(kHostileTeam, 500.0f, 500.0f);
    ControlledDevice device;
    device.self = operating->GetHandle();
    device.operatorHandle = operating->GetHandle();
    device.hasLink = 1;
    device.active = 1;
    // About 3.5 m from the observer on the ground, so the target is in sight through this point
    // although its body is hundreds of metres away.
    device.viewPoint = {3.0f, 1.5f, 3.0f, 1.0f};
    operating->sight.device = &device;
    // Listing placed it with the old point; sight reads the points of this frame's list. A
    // handle that names nobody keeps its place in the list.
    SightTargetList::Clear();
    SightTargetList::Add(EntityHandle{});
    SightTargetList::Add(observer->GetHandle());
    for (Character* t : targets) SightTargetList::Add(t->GetHandle());
    SightTargetList::Add(reaching->GetHandle());
    SightTargetList::Add(operating->GetHandle());
    // Added to the vector only now, because the loop above has already listed its members and
    // these two were listed by hand. Earlier they would have been listed twice.
    targets.push_back(reaching);
    targets.push_back(operating);

    VariantSelector* selector = &observer->variantSelector;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    int32_t inSight = 0;
    for (Character* t : targets) {
        const bool expected = WithinSight(observer, t);
        inSight += expected ? 1 : 0;
        EXPECT_EQ(VariantSelector::FindCandidate(selector, t->GetHandle()) != nullptr, expected)
            << t->transform.position.x << ", " << t->transform.position.z;
    }
    // Equal counts close the other gap: nothing beyond the expected targets was listed, such as
    // the observer, which is in the target list too.
    EXPECT_EQ(selector->lists[1].size, inSight);
    // Guards against an empty comparison. Of the 58 targets more than 8 and fewer than 42 must be
    // in sight, so both outcomes really occur.
    EXPECT_GT(inSight, 8) << "the fixture keeps targets on both sides of the edge";
    EXPECT_LT(inSight, static_cast<int32_t>(targets.size()) - 16);
    EXPECT_NE(VariantSelector::FindCandidate(selector, reaching->GetHandle()), nullptr);
    EXPECT_NE(VariantSelector::FindCandidate(selector, operating->GetHandle()), nullptr);
    operating->sight.device = nullptr;

    // A view whose reach is no number fails no range test: the walk kept every target.
    const float last = cone_[2].distance;
    // Comparisons with a NaN are false, so a test for being too far rejects nobody. The nearby
    // search must not narrow the targets by such a reach either. The list holds 34 at most, hence
    // the check asks for more than before and not for all 58.
    cone_[2].distance = std::nanf("");
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_GT(selector->lists[1].size, inSight) << "targets 40 m off are kept too";
    cone_[2].distance = last;
}

// Knowledge with entries about the subjects it is given, in order.
class KnowingKnowledge : public RecordingKnowledge {
public:
    class Entry : public KnowledgeEntryBase {
    public:
        EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
            *out = subject;
            return out;
        }
        EntityHandle subject;
    };
    // Replaces the whole set of entries. A null subject becomes an entry with an empty handle,
    // which lets a test include an entry about nobody.
    void Know(std::initializer_list<const WorldEntity*> subjects) {
        entries.clear();
        for (const WorldEntity* subject : subjects) {
            entries.push_back(std::make_unique<Entry>());
            entries.back()->subject = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        }
        // Links the entries in the order given, which is the order a walk meets them. Writing the
        // bound as i + 1 < size keeps it right for an empty set, where size - 1 would wrap round.
        for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i]->Next = entries[i + 1].get();
    }
    // An iterator is simply a pointer to an entry. An empty set begins at null, which is also the
    // end, so a walk over it stops at once.
    void BeginActive(Iterator* out) const override { *out = entries.empty() ? nullptr : entries[0].get(); }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    // Owns the entries, while the links and iterators are raw pointers to them. A walk must
    // therefore not be carried across a call to Know.
    std::vector<std::unique_ptr<Entry>> entries;
};

TEST_F(CandidateTest, AFarTargetIsReportedLostOnlyWhenTheObserverKnowsOfIt) {
    Character* observer = Add(kObserverTeam, 0, 0);
    auto* knowledge = new KnowingKnowledge();
    // The replacement is made with new because the observer's knowledge is deleted through this
    // same pointer, here and again at the end of the test.
    delete observer->knowledge;
    observer->knowledge = knowledge;
    Character* known = Add(kHostileTeam, 0, 500);
    Character* stranger = Add(kHostileTeam, 500, 0);
    Character* knownAlly = Add(kAlliedTeam, -500, 0);
    Character* hidden = Add(kHostileTeam, 0, -500);
    hidden->sight.sightFlags |= SightState::kExcluded;
    VariantSelector* selector = &observer->variantSelector;
    // A far target with no sight profile for it (its column has none).
    Character* unprofiled = Add(kHostileTeam, 500, 500);
    // One past the last column, for which the grid returns null. With no profile there is no reach
    // to have lost the target from, so no report is made.
    unprofiled->sight.columnValue = VariantRecord::kColumns;
    Character* alsoKnown = Add(kHostileTeam, -500, -500);
    // Entries about nobody, the observer, an ally, a target sight may not see, the known target
    // twice, the unprofiled one, another known one and, last, the near target: one report about
    // each known one.
    Character* near = Add(kHostileTeam, 0, 5);
    near->transform.position.z = 50.0f;  // out of range, but listed where it stood: near
    // Nine entries lead to three reports. The second entry about the known target adds none, and
    // the near target is reported once although both the walk of near targets and its entry could
    // name it.
    knowledge->Know({nullptr, observer, knownAlly, hidden, known, known, unprofiled, alsoKnown, near});
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    ASSERT_EQ(knowledge->seen.size(), 3u);
    // The near target is the last entry but the first report, so the walk of near targets comes
    // before the pass over the entries.
    EXPECT_EQ(knowledge->seen[0].subject, near->GetHandle()) << "reported by the walk of near targets";
    EXPECT_EQ(knowledge->seen[1].subject, known->GetHandle());
    EXPECT_EQ(knowledge->seen[2].subject, alsoKnown->GetHandle());
    (void)stranger;

    knowledge->seen.clear();
    knowledge->Know({knownAlly});
    // The same far ally was left out of the hostile refresh, so each refresh reports only targets
    // of the side it was asked for.
    VariantSelector::RefreshCandidates(selector, VariantSelector::kAllied);
    ASSERT_EQ(knowledge->seen.size(), 1u) << "the allied list reports its own";
    EXPECT_EQ(knowledge->seen[0].subject, knownAlly->GetHandle());

    // Without knowledge there is nothing to report to.
    delete observer->knowledge;
    observer->knowledge = nullptr;
    VariantSelector::RefreshCandidates(selector, VariantSelector::kHostile);
    EXPECT_EQ(selector->lists[1].size, 0);
}

class InactiveCharacter : public Character {
public:
    bool IsInactive() const override { return true; }
};

class PathObserver : public Character {
public:
    // Ignores the point and returns the number set by the test, so the path length can be varied
    // while everyone stands still.
    float NavigationDistance(const Vec4&) const override { return distance; }
    float distance = kNoNavDistance;
};

TEST_F(CandidateTest, AnInactiveAllyNeedsANavigationDistanceWithinReach) {
    auto* observer = Add<PathObserver>(kObserverTeam, 0, 0);
    Character* ally = Add(kAlliedTeam, 0, 10);
    Character* resting = Add<InactiveCharacter>(kAlliedTeam, 1, 10);
    VariantSelector* selector = &observer->variantSelector;
    // The resting ally is about 10 m away in a straight line, well in range, so only the path
    // length decides. 5 m admits it; 1000 m and the value for no path do not. The active ally is
    // listed in each case, since this rule is not applied to it.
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
    // A slot of 0 or more names the cache record kept on the list entry, one for each view; -1
    // means that there is none.
    EXPECT_GE(entry->cacheSlots[0], 0);
    EXPECT_NE(profile, &profile_.primaryView) << "a pitched copy in the profile pool";
    const ViewVolumeParams* first = params;
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 0, target, &profile_, &profile, &params, &eye));
    EXPECT_EQ(params, first) << "the cached parameters serve again";
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 1, target, &profile_, &profile, &params, &eye));
    EXPECT_GE(entry->cacheSlots[1], 0) << "the second view has a cache slot of its own";
    EXPECT_NE(entry->cacheSlots[1], entry->cacheSlots[0]);
    // A target that is not listed has no slot to keep: its view is built all the same.
    Character* unlisted = Add(kHostileTeam, 0, 200);
    ASSERT_EQ(VariantSelector::FindCandidate(selector, unlisted->GetHandle()), nullptr);
    EXPECT_TRUE(VariantSelector::BuildForTarget(selector, 0, unlisted, &profile_, &profile, &params, &eye));
    // One call frees the records of both views, since the pools drop to zero after two were built.
    // The entry itself stays listed and can be used again below. The zero also shows that the
    // unlisted target left no record behind.
    VariantSelector::ReleaseCacheFor(selector, target->GetHandle());
    EXPECT_EQ(entry->cacheSlots[0], -1);
    EXPECT_EQ(manager_->viewProfileCache.records.inUse, 0u);
    EXPECT_EQ(manager_->viewProfileCache.profiles.inUse, 0u);

    // Every record taken: the view is built in frame memory and the slot stays empty.
    ViewProfileCache* cache = &manager_->viewProfileCache;
    // Keeps what it takes so that the pool can be given back at the end. Alloc returning null is
    // the sign that the pool is empty.
    std::vector<void*> taken;
    while (void* record = SlotPool::Alloc(&cache->records)) taken.push_back(record);
    const size_t before = FrameMemory::Used();
    ASSERT_TRUE(VariantSelector::BuildForTarget(selector, 0, target, &profile_, &profile, &params, &eye));
    EXPECT_EQ(entry->cacheSlots[0], -1);
    EXPECT_GT(FrameMemory::Used(), before);
    // Parameters built in frame memory must be filled in like cached ones; a far limit above zero
    // shows that they are.
    EXPECT_GT(params->farLimit, 0.0f);
    for (void* record : taken) SlotPool::Free(&cache->records, record);
}

// Without a cache record the pitched view lives in frame memory: one observer's tests of
// several targets, each in both views one after the other, share one build of each view while
// the observer keeps its view and the memory stands; a turn of the view or a reset of the
// memory builds it again.
TEST_F(CandidateTest, AFrameMemoryViewServesItsObserverUntilItTurnsOrTheMemoryIsReset) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* near = Add(kHostileTeam, 0, 10);
    Character* far = Add(kHostileTeam, 5, 20);
    profile_.secondaryView.points = &list_;
    ViewProfileCache* cache = &manager_->viewProfileCache;
    // Passes null as the second argument, so these calls run without a cache record. It returns
    // the profile's address, by which the test tells a shared build from a new one.
    const auto acquire = [&](Character* target, int32_t view) {
        const ViewProfile* profile = nullptr;
        ViewVolumeParams* params = nullptr;
        EXPECT_TRUE(
            ViewProfileCache::Acquire(cache, nullptr, observer, view, target, &profile_, &profile, &params));
        EXPECT_EQ(params->profile, profile);
        return profile;
    };
    const size_t start = FrameMemory::Used();
    const ViewProfile* level = acquire(near, 0);
    const size_t once = FrameMemory::Used() - start;
    EXPECT_GE(once, ViewProfileCache::kProfileSlotSize);
    const ViewProfile* second = acquire(near, 1);
    EXPECT_NE(second, level) << "each view has its own";
    const size_t both = FrameMemory::Used() - start;
    EXPECT_EQ(acquire(far, 0), level) << "the same views for the second target";
    EXPECT_EQ(acquire(far, 1), second);
    // The two calls for the second target may together use less than one profile slot, so neither
    // can have copied a view again.
    EXPECT_LT(FrameMemory::Used() - start, both + ViewProfileCache::kProfileSlotSize)
        << "only the parameters are new";

    // Looking up a little widens the profile upward: a new build.
    const float half = 0.1f;
    // A quaternion holds half the angle, so this turns the view by 0.2 radians, about 11 degrees,
    // around the x axis.
    observer->transform.rotation = Quat{-std::sin(half), 0.0f, 0.0f, std::cos(half)};
    const ViewProfile* up = acquire(near, 0);
    // Must stop the test on failure: if both pointers named one profile, comparing their points
    // below would mean nothing.
    ASSERT_NE(up, level);
    ASSERT_EQ(up->points->count, level->points->count);
    EXPECT_NE(up->points->points[2].up, level->points->points[2].up);

    // Ends the life of the profiles acquired so far, so their pointers must not be read from here
    // on. A new build may land at an old address, which is why the last check measures the memory
    // used and does not compare pointers.
    FrameMemory::Reset();
    acquire(near, 0);
    EXPECT_GE(FrameMemory::Used(), ViewProfileCache::kProfileSlotSize) << "built again after the reset";
}

}  // namespace
