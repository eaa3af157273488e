/*
 * Tests the world entity manager's queries and bulk actions, most of which depend on teams:
 * nearest controller, hits on hostiles or allies, tracking, collecting with exclusions, contact
 * times and the weight report. A typical test adds characters, calls Settle() if the manager is
 * going to walk them, then calls the manager and reads what it left in the characters or in static
 * recorders. The recorders, the relation table and the debug selection outlive a single test, so
 * the fixture resets them on both sides of it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_now.h"
#include "engine/world/world_answers.h"
#include "options/local_player_team.h"
#include "world/entity_collector.h"
#include "world/tests/population_fixture.h"

namespace {

// Team 3 is the local player's; SetUp makes 4 hostile and 5 allied to it. Team 7, used further
// down, is given no relation here.
constexpr uint8_t kLocalTeam = 3;
constexpr uint8_t kHostileTeam = 4;

// Records a bulk hit instead of acting on it, and lets a test steer the answers the manager asks
// for through plain fields. The last mode and notify start at -1, so that a 0 can be told from no
// call at all.
class BulkCharacter : public Character {
public:
    void TakeBulkHit(float amount, int32_t mode, int32_t notify) override {
        ++hits;
        lastAmount = amount;
        lastMode = mode;
        lastNotify = notify;
    }
    bool IsBusy() const override { return busy; }
    bool IsOutOfAction() const override { return down; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    int32_t hits = 0;
    float lastAmount = 0.0f;
    int32_t lastMode = -1;
    int32_t lastNotify = -1;
    bool busy = false;
    bool down = false;
    WorldEntity* tracked = nullptr;
};

class TeamQueriesTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        SetLocalPlayerTeam(kLocalTeam);
        TeamRelations::SetHostile(TeamRelations::GetTable(), kLocalTeam, kHostileTeam, true);
        TeamRelations::SetAllied(TeamRelations::GetTable(), kLocalTeam, 5, true);
        DebugContext::ClearSelection(GetDebugContext());
        EntityReactions::Reset();
        PlayerTests::Reset();
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        SetLocalPlayerTeam(0);
        DebugContext::ClearSelection(GetDebugContext());
        EntityReactions::Reset();
        PlayerTests::Reset();
        PopulationFixture::TearDown();
    }

    // Team and script id are written after the entity has entered, which is enough here because
    // the manager reads them when it is called. Tests that walk the added characters call Settle()
    // after the last Add.
    BulkCharacter* Add(uint8_t team, uint64_t scriptId = 0) {
        auto* character = EnterAt<BulkCharacter>(0.0f);
        character->team = team;
        character->scriptId = scriptId;
        return character;
    }
};

TEST_F(TeamQueriesTest, TheNearestAlliedControllerKeepsTheFirstOfTwoEquallyNear) {
    BulkCharacter* first = Add(kLocalTeam);
    BulkCharacter* second = Add(kLocalTeam);
    BulkCharacter* hostile = Add(kLocalTeam);
    // Team 5 is allied with the characters' team.
    GiveSnapshot(first, 5, 4.0f);
    // 4 and -4 are equally far from the origin, so the tie goes to the one that entered first.
    GiveSnapshot(second, 5, -4.0f);
    GiveSnapshot(hostile, kHostileTeam, 1.0f);  // nearer, but not allied
    Settle();
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(WorldEntityManager::IsNearestAlliedController(manager_, first, origin));
    EXPECT_FALSE(WorldEntityManager::IsNearestAlliedController(manager_, second, origin));
    // From x = -3 the second is 1 away and the first 7, so the order of entry no longer decides.
    const Vec4 west{-3.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(WorldEntityManager::IsNearestAlliedController(manager_, second, west));
    EXPECT_FALSE(WorldEntityManager::IsNearestAlliedController(manager_, nullptr, origin));
}

TEST_F(TeamQueriesTest, BulkActionsActAfterTheWalkOnTheirTeamAndNeverOnThePlayersKind) {
    BulkCharacter* hostile = Add(kHostileTeam, 1);
    BulkCharacter* busyHostile = Add(kHostileTeam, 2);
    BulkCharacter* ally = Add(5, 3);
    BulkCharacter* player = Add(kLocalTeam, 4);
    busyHostile->busy = true;
    // The type key, not the team, keeps this character out: ApplyToCharacters, which picks no
    // team, passes over it too.
    player->typeKey = kPlayerTypeKey;
    Settle();

    WorldEntityManager::ApplyToHostiles(manager_, 0, false);
    EXPECT_EQ(hostile->hits, 1);
    EXPECT_EQ(hostile->lastMode, 0);
    EXPECT_EQ(hostile->lastNotify, 1);
    EXPECT_EQ(busyHostile->hits, 1);
    EXPECT_EQ(ally->hits, 0);
    EXPECT_EQ(EntityReactions::FirstCount(hostile), 1u);
    EXPECT_EQ(EntityReactions::SecondCount(hostile), 1u);
    EXPECT_EQ(EntityReactions::FirstCount(busyHostile), 0u) << "a busy character takes no reactions";
    EXPECT_EQ(EntityReactions::ReportCount(), 0u) << "reported only in the engine mode";

    WorldEntityManager::ApplyToAllies(manager_, 0, false);
    EXPECT_EQ(ally->hits, 1);

    EngineModeFlag = 1;
    WorldEntityManager::ApplyToCharacters(manager_, false, false);
    EXPECT_EQ(player->hits, 0) << "never the player's kind";
    EXPECT_EQ(hostile->hits, 2);
    // One report for each character hit: hostile, busyHostile and ally. Being busy stops the
    // reactions but neither the hit nor its report.
    EXPECT_EQ(EntityReactions::ReportCount(), 3u);

    DebugContext::AddToSelection(GetDebugContext(), 3);
    WorldEntityManager::ApplyToCharacters(manager_, false, true);
    // Script id 3 is the ally's. Its hits come from the allies call, the call on all characters
    // and this one, while the hostile stays at its earlier 2.
    EXPECT_EQ(ally->hits, 3) << "selected only";
    EXPECT_EQ(hostile->hits, 2);
}

TEST_F(TeamQueriesTest, AnEmptySelectionDoesNothing) {
    BulkCharacter* hostile = Add(kHostileTeam, 1);
    Settle();
    // An empty selection stands for nobody, not for everybody, and a null manager is accepted and
    // does nothing.
    WorldEntityManager::ApplyToSelected(manager_, false);
    WorldEntityManager::ApplyToHostiles(manager_, 0, true);
    WorldEntityManager::ApplyBulkAction(nullptr, 0, true);
    EXPECT_EQ(hostile->hits, 0);
    EXPECT_EQ(EntityReactions::FirstCount(hostile), 0u);
}

TEST_F(TeamQueriesTest, ScriptIdsAndIdleTrackingAreAskedOfLiveEntities) {
    BulkCharacter* watcher = Add(kLocalTeam, 77);
    BulkCharacter* target = Add(kLocalTeam, 78);
    Settle();
    EXPECT_TRUE(WorldEntityManager::ScriptIdExists(manager_, 77));
    EXPECT_FALSE(WorldEntityManager::ScriptIdExists(manager_, 79));
    EXPECT_FALSE(WorldEntityManager::IsTrackedByIdle(manager_, target));
    watcher->tracked = target;
    EXPECT_TRUE(WorldEntityManager::IsTrackedByIdle(manager_, target));
    watcher->down = true;
    EXPECT_FALSE(WorldEntityManager::IsTrackedByIdle(manager_, target)) << "only entities that may act";
    // The target is live and tracks null, so a bare pointer comparison would answer true here; a
    // null argument has to be refused by itself.
    EXPECT_FALSE(WorldEntityManager::IsTrackedByIdle(manager_, nullptr));
}

// Accepts everyone; counts out-of-action entities only when asked to.
class EveryoneCollector : public EntityCollector {
public:
    bool Accept(const WorldEntity*) override { return true; }
    bool IncludeOutOfAction() override { return includeDown; }
    bool includeDown = false;
};

TEST_F(TeamQueriesTest, TheExclusionMaskLeavesOutItsClasses) {
    auto* plain = EnterAt<BulkCharacter>(0.0f);
    auto* variantE = EnterAt<CharacterVariantE>(0.0f);
    auto* variantB = EnterAt<CharacterVariantB>(0.0f);
    auto* down = EnterAt<BulkCharacter>(0.0f);
    // Stands between the variants, so that including it must also put it at its own place in the
    // order of entry.
    down->down = true;
    auto* variantA = EnterAt<CharacterVariantA>(0.0f);
    auto* variantC = EnterAt<CharacterVariantC>(0.0f);
    Settle();
    struct Case {
        uint8_t mask;
        bool includeDown;
        std::vector<const WorldEntity*> expected;
    };
    // Each bit leaves out one class: 94e6 drops variant C, E0b7 variant A, 9ac5 variant E and F07b
    // variant B. Bits combine, and the plain character stays in throughout.
    const std::vector<Case> cases = {
        {0x00, false, {plain, variantE, variantB, variantA, variantC}},
        {0x00, true, {plain, variantE, variantB, down, variantA, variantC}},
        {EntityCollector::kExcludeType94e6, false, {plain, variantE, variantB, variantA}},
        {EntityCollector::kExcludeTypeE0b7, false, {plain, variantE, variantB, variantC}},
        {EntityCollector::kExcludeType9ac5, false, {plain, variantB, variantA, variantC}},
        {EntityCollector::kExcludeTypeF07b, false, {plain, variantE, variantA, variantC}},
        {EntityCollector::kExcludeType9ac5 | EntityCollector::kExcludeTypeF07b,
         false,
         {plain, variantA, variantC}},
        {EntityCollector::kExcludeType94e6 | EntityCollector::kExcludeTypeE0b7,
         false,
         {plain, variantE, variantB}},
    };
    for (const Case& c : cases) {
        // A new collector for each case, so that count and handles do not carry over from the one
        // before.
        EveryoneCollector collector;
        collector.exclusionMask = c.mask;
        collector.includeDown = c.includeDown;
        WorldEntityManager::CollectEntities(manager_, &collector);
        std::vector<const WorldEntity*> got;
        for (int32_t i = 0; i < collector.count; ++i) got.push_back(collector.handles[i].Resolve());
        EXPECT_EQ(got, c.expected) << "mask " << int(c.mask);
    }
}

TEST_F(TeamQueriesTest, TeamContactsStampEntryOneForAHostileAndZeroOtherwise) {
    BulkCharacter* hostile = Add(kHostileTeam);
    BulkCharacter* other = Add(7);
    // -1 marks both entries as not stamped, so a write to the wrong one shows.
    manager_->relationTimes[0] = manager_->relationTimes[1] = -1;
    WorldEntityManager::StampTeamContact(manager_, hostile);
    EXPECT_EQ(manager_->relationTimes[1], NowOf(hostile));
    EXPECT_EQ(manager_->relationTimes[0], -1);
    WorldEntityManager::StampTeamContact(manager_, other);
    EXPECT_EQ(manager_->relationTimes[0], NowOf(other));
}

TEST_F(TeamQueriesTest, HostilesAreClearOfThePlayerUntilOneFailsThePlayerTest) {
    BulkCharacter* hostile = Add(kHostileTeam);
    Add(5);
    Settle();
    EXPECT_TRUE(WorldEntityManager::AreHostilesClearOfPlayer(manager_));
    PlayerTests::SetBlocked(hostile, true);
    EXPECT_FALSE(WorldEntityManager::AreHostilesClearOfPlayer(manager_));
}

TEST_F(TeamQueriesTest, ThePlayerQueryAsksAtThePlayersPositionForItsTeam) {
    EXPECT_FALSE(WorldEntityManager::PlayerQuery(manager_)) << "no player character";
    BulkCharacter* player = Add(kLocalTeam);
    // w is 0 in the stored position, but the point asked about must have w = 1, so the query
    // cannot pass the position on unchanged.
    player->transform.position = {2.0f, 3.0f, 4.0f, 0.0f};
    SetPlayerCharacter(player);
    EXPECT_TRUE(WorldEntityManager::PlayerQuery(manager_));
    EXPECT_EQ(WorldQuery::LastPoint().x, 2.0f);
    EXPECT_EQ(WorldQuery::LastPoint().w, 1.0f);
    WorldQuery::SetPointClosed(kLocalTeam, true);
    EXPECT_FALSE(WorldEntityManager::PlayerQuery(manager_));
    // This fixture's TearDown does not reset the point query, so the closed team is undone here.
    WorldQuery::ResetPointQuery();
}

TEST_F(TeamQueriesTest, NobodyTracksAnObjectInAnEmptyWorld) {
    Character object;
    EXPECT_FALSE(WorldEntityManager::IsTrackedByIdle(manager_, &object));
}

TEST_F(TeamQueriesTest, BulkActionsPassOverEntitiesThatAreNoCharacters) {
    auto plain = std::make_unique<WorldEntity>();
    // Has the hostile team and enters first, so team alone would select it. It must be skipped
    // without ending the walk before the real character is hit.
    plain->team = kHostileTeam;
    EnterRecord(plain.get());
    BulkCharacter* hostile = Add(kHostileTeam, 1);
    Settle();
    WorldEntityManager::ApplyToHostiles(manager_, 0, false);
    EXPECT_EQ(hostile->hits, 1);
    EXPECT_EQ(EntityReactions::FirstCount(plain.get()), 0u);
}

// The kind names of the weight report, as the configuration hands them.
struct KindNames {
    uint32_t count;
    const char* const* names;
};
const char* const kKindNames[] = {"kind.watch", "kind.other"};
// The registry is given this record's address, so static storage keeps it valid beyond the
// registering test. The count must not exceed the length of kKindNames, or a reader would run past
// its end.
KindNames g_kindNames{2, kKindNames};

TEST_F(TeamQueriesTest, TheKindWeightReportSumsByTeamFlagAndByKindName) {
    NameRegistry::Register(0xa7a777e0008f3176, &g_kindNames);
    BulkCharacter* watch = Add(kLocalTeam);
    BulkCharacter* flagged = Add(kLocalTeam);
    Add(kLocalTeam);
    watch->nameHash = HashName64("kind.watch");
    flagged->nameHash = HashName64("kind.watch");
    // This bit moves one of the three weights of 1.0 to the other team sum, hence 2.0 and 1.0 in
    // the totals line.
    flagged->poolFlags |= 0x04;
    for (const auto& character : characters_)
        character->poolFlags &= static_cast<uint8_t>(~kDistanceManagedFlag);
    Settle();
    ScopedLogCapture capture;
    WorldEntityManager::ReportKindWeights(manager_);
    EXPECT_TRUE(capture.Contains("kind weights: 3.0 in all, 2.0 and 1.0 by team"));
    char watchLine[64];
    std::snprintf(watchLine, sizeof(watchLine), "kind weights: 0x%016llx 2.0",
                  static_cast<unsigned long long>(HashName64("kind.watch")));
    EXPECT_TRUE(capture.Contains(watchLine));
    int32_t lines = 0;
    for (const LogLine& line : capture.Lines())
        lines += line.channel == 1 && line.text.find("kind weights") != std::string::npos;
    // The third line is for kind.other, which is reported although the test gives no character
    // that name.
    EXPECT_EQ(lines, 3) << "the totals and one line per kind, on channel 1";
}

TEST_F(TeamQueriesTest, TheTeamTestAsksForTheCharactersTeamAndDestroyEndsTheEntity) {
    BulkCharacter* passing = Add(kLocalTeam);
    BulkCharacter* other = Add(kHostileTeam);
    Settle();
    // The pass is held for the pair of team and id, so the hostile team fails with the same 0x77.
    Population::SetTeamPasses(kLocalTeam, 0x77, true);
    EXPECT_TRUE(WorldEntityManager::TeamTest(manager_, passing, 0x77));
    EXPECT_FALSE(WorldEntityManager::TeamTest(manager_, other, 0x77));
    EXPECT_FALSE(WorldEntityManager::TeamTest(manager_, nullptr, 0x77));
    // The engine owns what it destroys: the fixture lets go of it.
    const EntityHandle handle = other->GetHandle();
    other->engineOwned = 1;
    (void)characters_.back().release();
    // other was added last, so back() was its pointer. release() gives it up without deleting;
    // otherwise the fixture would free it a second time.
    characters_.pop_back();
    WorldEntityManager::DestroyEntity(manager_, other);
    // other must not be touched after the call; the handle, taken beforehand, can still be asked
    // and now resolves to null.
    EXPECT_EQ(handle.Resolve(), nullptr);
}

}  // namespace
