/*
 * Drives the threat record of player zero from spawned actors to the reading a caller gets. Each
 * threatening actor carries one knowledge entry saying where it believes the player to be; an
 * update turns those beliefs into a position and a direction, and the read hands them out as
 * position and rotation. The player has to be registered before an update, and actors are settled
 * into the population before the record is computed. Team relations, the coordinator registry, the
 * session flag and the suspend byte are global, so teardown puts them back for the next test.
 */
#include "world/tracker/player_threat_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"
#include "world/tests/population_fixture.h"

namespace {

// What an actor believes of the player: where it is and when that was last confirmed.
class BeliefEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsValid() const override { return valid; }
    GameTime* GetNewestStamp(GameTime* out) const override {
        *out = stamp;
        return out;
    }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init comes first so that it cannot overwrite the handle and the position set after it.
        HandleAndTransform::Init(out);
        out->handle = subject;
        out->transform.position = believed;
        return out;
    }

    EntityHandle subject;
    GameTime stamp = 0;
    bool valid = true;
    Vec4 believed;
};

// Lets a test put an actor out of action by setting a bool, without any damage or state logic.
class DownCharacter : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    bool down = false;
};

class PlayerThreatRecordTest : public PopulationFixture {
protected:
    static constexpr uint8_t kPlayerTeam = 41;
    static constexpr uint8_t kHostileTeam = 42;
    static constexpr uint8_t kAlliedTeam = 43;

    void SetUp() override {
        PopulationFixture::SetUp();
        player_ = Spawn<Character>(0.0f);
        player_->team = kPlayerTeam;
        player_->transform.position = {0, 0, 0, 1};
        SetPlayerCharacter(player_);
        InitPlayerThreatRecords();
    }
    void TearDown() override {
        // The actors point at knowledge owned by this fixture, so the pointers are dropped before
        // the base class tears the population down.
        for (DownCharacter* c : actors_) c->knowledge = nullptr;
        TeamRelations::SetAllied(TeamRelations::GetTable(), kPlayerTeam, kAlliedTeam, false);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SetPlayerCharacter(nullptr);
        NetworkSessionFlag = 0;
        ThreatUpdateSuspended = 0;
        InitPlayerThreatRecords();
        PopulationFixture::TearDown();
    }

    // An actor at the point that believes the player to be at `believed`, confirmed `age` ago.
    DownCharacter* Threat(const Vec4& at, const Vec4& believed, uint8_t team = kHostileTeam,
                          GameTime age = 0) {
        DownCharacter* c = Spawn<DownCharacter>(at.x);
        c->transform.position = at;
        c->team = team;
        // Knowledge and entries are held through unique_ptr, so the raw pointers given to the
        // actor and to AppendEntry stay good when the vectors grow with further threats.
        knowledge_.push_back(std::make_unique<CharacterKnowledge>());
        entries_.push_back(std::make_unique<BeliefEntry>());
        BeliefEntry* entry = entries_.back().get();
        entry->subject = player_->GetHandle();
        entry->believed = believed;
        entry->stamp = NowOf(c) - age;
        knowledge_.back()->AppendEntry(entry);
        c->knowledge = knowledge_.back().get();
        actors_.push_back(c);
        return c;
    }
    static PlayerThreatRecord* Record() { return PlayerThreatRecord::ByIndex(0); }
    // Recomputes the record on each call, so a test can change an actor or its entry and read
    // again. False means there was no valid reading.
    bool Read(ThreatReading* out) {
        Settle();
        PlayerThreatRecord::Update(Record());
        return PlayerThreatRecord::Read(Record(), out);
    }

    Character* player_ = nullptr;
    std::vector<DownCharacter*> actors_;
    std::vector<std::unique_ptr<CharacterKnowledge>> knowledge_;
    std::vector<std::unique_ptr<BeliefEntry>> entries_;
};

TEST_F(PlayerThreatRecordTest, WithoutAHostileActorThatKnowsThePlayerThereIsNothingToRead) {
    // The sevens are a marker: a failed read must not write to the caller's struct.
    ThreatReading out{{7, 7, 7, 1}, {}};
    EXPECT_FALSE(Read(&out));
    EXPECT_EQ(out.position, (Vec4{7, 7, 7, 1})) << "left untouched";
    // Being hostile is not enough: this actor is spawned without an entry about the player, so it
    // has no belief to add.
    DownCharacter* unknowing = Spawn<DownCharacter>(3.0f);
    unknowing->team = kHostileTeam;
    EXPECT_FALSE(Read(&out));
}

TEST_F(PlayerThreatRecordTest, OneThreatGivesItsBeliefAndTheWayAwayFromIt) {
    Threat({0, 0, -5, 1}, {0, 0, 1, 1});
    ThreatReading out{};
    ASSERT_TRUE(Read(&out));
    // The player really stands at the origin; the reading gives the believed z of 1 instead.
    EXPECT_EQ(out.position, (Vec4{0, 0, 1, 1}));
    // From the threat at z -5 to the believed z 1 the line runs along +z, and the record stores
    // its opposite, -z, at unit length.
    EXPECT_EQ(Record()->direction, (Vec4{0, 0, -1, 0})) << "away from the threat's line toward the player";
    // A turn about the vertical axis lives in w and y, so those two components are compared.
    const Quat facing = Quat::FromForward(Vec4{0, 0, -1, 0});
    EXPECT_FLOAT_EQ(out.rotation.w, facing.w);
    EXPECT_FLOAT_EQ(out.rotation.y, facing.y);
}

TEST_F(PlayerThreatRecordTest, AlliedDownAndStaleActorsAddNothing) {
    TeamRelations::SetAllied(TeamRelations::GetTable(), kPlayerTeam, kAlliedTeam, true);
    Threat({0, 0, -5, 1}, {0, 0, 1, 1}, kAlliedTeam);
    Threat({0, 0, -5, 1}, {0, 0, 1, 1})->down = true;
    // A coordinated actor whose coordinator lets no stale knowledge count.
    auto coordinator = std::make_unique<ActorCoordinator>();
    Character* holder = Spawn<Character>(9.0f);
    // Both roles go to a character other than the stale actor, so that actor is judged without
    // holding either of them.
    ASSERT_TRUE(ActorCoordinator::TakeRole(coordinator.get(), holder, kThreatStaleAllowKey, 0));
    ASSERT_TRUE(ActorCoordinator::TakeRole(coordinator.get(), holder, kThreatEngageAllowKey, 0));
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), coordinator.get());
    // One tick past the window, the smallest age that is refused.
    DownCharacter* stale = Threat({0, 0, -5, 1}, {0, 0, 1, 1}, kHostileTeam, kThreatKnowledgeWindow + 1);
    stale->coordinatorIndex = index;
    ThreatReading out{};
    EXPECT_FALSE(Read(&out));

    // The stale actor was the last one made by Threat, so the last entry is its own and can be
    // aged in place.
    entries_.back()->stamp = NowOf(stale) - kThreatKnowledgeWindow;  // exactly at the edge still counts
    EXPECT_TRUE(Read(&out));
    stale->coordinatorIndex = -1;  // without a coordinator any age counts
    entries_.back()->stamp = NowOf(stale) - 2 * kThreatKnowledgeWindow;
    EXPECT_TRUE(Read(&out));
}

TEST_F(PlayerThreatRecordTest, TwoEqualThreatsFromOppositeSidesCancelToTheDefaultDirection) {
    Threat({-5, 0, 0, 1}, {0, 0, 0, 1});
    Threat({5, 0, 0, 1}, {0, 0, 0, 1});
    ThreatReading out{};
    ASSERT_TRUE(Read(&out));
    // The two contributions, +x and -x at the same distance, sum to zero and leave nothing to
    // normalise. The reading still counts as valid, with the default direction in place of the
    // sum.
    EXPECT_EQ(Record()->valid, 1);
    EXPECT_EQ(Record()->direction, kThreatDefaultDirection);
}

TEST_F(PlayerThreatRecordTest, NearThreatsWeighMoreThanFarOnes) {
    Threat({-1, 0, 0, 1}, {0, 0, 0, 1});  // weight w0
    Threat({30, 0, 0, 1}, {0, 0, 0, 1});  // weight w2
    ThreatReading out{};
    ASSERT_TRUE(Read(&out));
    // The threat at x -1 adds -x and the one at x 30 adds +x. The result is a unit vector, so it
    // shows which weight is greater but not by how much.
    EXPECT_EQ(Record()->direction, (Vec4{-1, 0, 0, 0})) << "away from the nearer threat";
}

TEST_F(PlayerThreatRecordTest, TheWeightFallsBetweenTheNearAndTheFarDistance) {
    Threat({1, 0, 0, 1}, {0, 0, 0, 1});    // near: the full weight, toward -x
    Threat({-11, 0, 0, 1}, {0, 0, 0, 1});  // half way out: a little over half the weight, toward +x
    ThreatReading out{};
    ASSERT_TRUE(Read(&out));
    // Distances are 1 and 11. The near threat adds +x and the middle one -x, so +x wins as long as
    // the weight drops with distance.
    EXPECT_EQ(Record()->direction, (Vec4{1, 0, 0, 0})) << "the nearer threat outweighs the middle one";
}

TEST_F(PlayerThreatRecordTest, TheSuspendByteAndAMissingPlayerLeaveTheRecordAsItWas) {
    Threat({0, 0, -5, 1}, {0, 0, 1, 1});
    ThreatReading out{};
    ASSERT_TRUE(Read(&out));
    ThreatUpdateSuspended = 1;
    // The player is removed while the update is suspended: had the update got past the suspend
    // test, valid would already be 0 here.
    SetPlayerCharacter(nullptr);
    PlayerThreatRecord::Update(Record());
    EXPECT_EQ(Record()->valid, 1) << "suspended: nothing ran";
    ThreatUpdateSuspended = 0;
    PlayerThreatRecord::Update(Record());
    EXPECT_EQ(Record()->valid, 0) << "no player: the update starts by clearing";
}

TEST_F(PlayerThreatRecordTest, OutsideANetworkGameEveryEntityReadsPlayerZerosRecord) {
    Character* other = Spawn<Character>(4.0f);
    EXPECT_EQ(PlayerThreatRecord::ForEntity(other), PlayerThreatRecord::ByIndex(0));
    // A null entity is accepted too and falls back to the first record.
    EXPECT_EQ(PlayerThreatRecord::ForEntity(nullptr), PlayerThreatRecord::ByIndex(0));
    EXPECT_EQ(PlayerThreatRecord::ByIndex(2)->playerIndex, 2);
}

TEST_F(PlayerThreatRecordTest, AnIndexPastThePlayersFailsItsCheck) {
    // Turns a failed assertion into an exception for this scope, so both ends of the index range
    // can be tested: the first index past the end and -1.
    ScopedAssertThrow assertThrow;
    EXPECT_ANY_THROW(PlayerThreatRecord::ByIndex(PlayerThreatRecord::kCount));
    EXPECT_ANY_THROW(PlayerThreatRecord::ByIndex(-1));
}

}  // namespace
