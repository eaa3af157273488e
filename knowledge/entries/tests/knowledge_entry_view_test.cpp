/*
 * Exercises two questions a KnowledgeEntry answers: whether its subject is outside the player's
 * view, and from where the subject can be seen, along with the path point that Update stores.
 * PlayerViewTest feeds the first from player record 0, the player's aim and the entries in the
 * subject's own knowledge. VisiblePointTest stands a target 20 units ahead and puts a wall between
 * it and the owner. Both call Start first and then point the entry at their own character, since
 * Start aims it at the fixture's plain entity. Player character, session flag, player record and
 * spatial scene are shared by the whole process, so the fixtures restore them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/session.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "options/player_record80.h"

namespace {

// What the subject knows about someone: valid, and pursuing as set.
class KnownEntry : public KnowledgeEntryBase {
public:
    // The assignment yields *out itself, so its address is the caller's pointer and not that of a
    // temporary.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = about); }
    bool IsValid() const override { return true; }
    bool MayPursue() const override { return pursue; }
    EntityHandle about;
    bool pursue = false;
};

// While aim stays zero, the cases below follow the heading in the player's record; a set aim takes
// its place.
class AimingCharacter : public Character {
public:
    Vec4 GetAimDirection() const override { return aim; }
    Vec4 aim{};
};

class PlayerViewTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        SetPlayerCharacter(&player_);
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        aboutOwner_.about = owner_.GetHandle();
        aboutPlayer_.about = player_.GetHandle();
        knowledge_.AppendEntry(&aboutOwner_);
        knowledge_.AppendEntry(&aboutPlayer_);
        actor_.knowledge = &knowledge_;
        Start(&entry_);
        // Start named subject_, which has no knowledge; the view check needs a character that has
        // entries of its own.
        entry_.Perception.subjectHandle = actor_.GetHandle();
    }
    void TearDown() override {
        // knowledge_ is declared after actor_ and so destroyed before it; the pointer must not
        // outlast it.
        actor_.knowledge = nullptr;
        SetPlayerCharacter(nullptr);
        NetworkSessionFlag = 0;
        PlayerRecord80::Reset(PlayerRecord80::ByIndex(0), 0);
        KnowledgeFixture::TearDown();
    }
    // The player's record in use at the origin with `heading`.
    void PlaceRecord(float heading) {
        PlayerRecord80* record = PlayerRecord80::ByIndex(0);
        const float value[4] = {0.0f, 0.0f, 0.0f, heading};
        // The first three floats are the position and the fourth is the heading, all written in
        // one copy.
        std::memcpy(record->value, value, sizeof(value));
        // Without this mark the record is ignored and the subject does not count as out of view,
        // as the last test of this fixture shows.
        record->stateA = 1;
    }
    void PlaceSubject(float x, float z) { actor_.transform.position = Vec4{x, 0.0f, z, 1.0f}; }

    AimingCharacter player_;
    Character actor_;
    CharacterKnowledge knowledge_;
    KnownEntry aboutOwner_;
    KnownEntry aboutPlayer_;
    KnowledgeEntry entry_;
};

TEST_F(PlayerViewTest, TheRecordsHeadingDecidesWhetherTheSubjectIsOutOfView) {
    // A heading turns the view from +z towards +x: 0 looks along +z, kPi / 2 along +x. The point
    // (3, 10) is about 17 degrees off a heading of 0 and still in view, while (10, 0) is 90
    // degrees off and outside.
    constexpr float kPi = 3.14159265f;
    struct Case {
        float heading, x, z;
        bool outside;
    } cases[] = {
        {0.0f, 0.0f, 10.0f, false},  // straight ahead
        {0.0f, 3.0f, 10.0f, false},  // within the view angle
        {0.0f, 10.0f, 0.0f, true},   // beside
        {0.0f, 0.0f, -10.0f, true},  // behind
        {kPi, 0.0f, -10.0f, false},  // turned round
        {kPi / 2, 10.0f, 0.0f, false},
        {0.0f, 0.0f, 0.0f, false},  // on the player: the default direction is ahead
    };
    for (const Case& c : cases) {
        PlaceRecord(c.heading);
        PlaceSubject(c.x, c.z);
        EXPECT_EQ(entry_.IsOutsidePlayerView(), c.outside) << c.heading << " " << c.x << " " << c.z;
    }
}

TEST_F(PlayerViewTest, AnAimingPlayerLooksAlongItsAimAndIsAlwaysWatchingAPursuer) {
    PlaceRecord(0.0f);
    PlaceSubject(10.0f, 0.0f);
    // By the record's heading of 0 the subject at +x would be beside the player and outside, so a
    // false here can come only from the aim.
    player_.aim = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(entry_.IsOutsidePlayerView());  // aimed at
    player_.aim = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(entry_.IsOutsidePlayerView());
    player_.aim = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    // The aim is again the one that gave false above, so the changed answer is due to the
    // subject's entry about the player alone.
    aboutPlayer_.pursue = true;
    EXPECT_TRUE(entry_.IsOutsidePlayerView());
}

TEST_F(PlayerViewTest, WithoutTheRecordTheKnowledgeOrOffline) {
    // The subject stands behind the player, where the answer is true once everything is in place.
    // Each step then takes away one condition and restores it before the next, so every false has
    // a single cause.
    PlaceSubject(0.0f, -10.0f);
    EXPECT_FALSE(entry_.IsOutsidePlayerView());  // the record is not in use
    PlaceRecord(0.0f);
    EXPECT_TRUE(entry_.IsOutsidePlayerView());
    NetworkSessionFlag = 1;
    EXPECT_FALSE(entry_.IsOutsidePlayerView());
    NetworkSessionFlag = 0;
    aboutOwner_.about = subject_.GetHandle();  // the subject does not know the owner
    EXPECT_FALSE(entry_.IsOutsidePlayerView());
    aboutOwner_.about = owner_.GetHandle();
    // subject_ is a bare WorldEntity, so no knowledge can be read from it.
    entry_.Perception.subjectHandle = subject_.GetHandle();  // no character
    EXPECT_FALSE(entry_.IsOutsidePlayerView());
}

// A container whose primary entry a test names.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class VisiblePointTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        // Boxes left in the shared scene by another test would block the line of sight.
        SpatialScene::Clear();
        target_.transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
        Start(&entry_);
        entry_.Perception.subjectHandle = target_.GetHandle();
        // Candidate points are judged against the line to the last known position, so it has to
        // agree with where the target stands.
        entry_.Perception.lastPosition.transform.position = target_.transform.position;
    }
    void TearDown() override {
        SpatialScene::Clear();
        // The path point test hangs a local container here, which is already destroyed when the
        // teardown runs.
        owner_.knowledge = nullptr;
        KnowledgeFixture::TearDown();
    }
    Character target_;
    KnowledgeEntry entry_;
};

TEST_F(VisiblePointTest, ASubjectInOpenSightIsSeenWhereItStands) {
    Vec4 point{};
    ASSERT_TRUE(entry_.FindVisiblePoint(&target_, &point));
    EXPECT_EQ(point, target_.transform.position);
    EXPECT_FALSE(entry_.FindVisiblePoint(nullptr, &point));
}

TEST_F(VisiblePointTest, BehindAWallThePointIsTheFirstStepOnTheOwnersSideInSight) {
    // The wall fills z 14 to 15 and is 5 high, between the owner's side and the target at z 20. A
    // negative result would mean that no box was added.
    ASSERT_GE(SpatialScene::AddBox({-2, 0, 14, 1}, {2, 5, 15, 1}, {nullptr, 0, 1}), 0);
    Vec4 point{};
    ASSERT_TRUE(entry_.FindVisiblePoint(&target_, &point));
    EXPECT_LE(point.z, 14.0f);
    // The near face is at 14, so the point found must lie less than 1.5 in front of it, not merely
    // anywhere on the owner's side.
    EXPECT_GT(point.z, 12.5f);

    // Points far off the line to where the subject was last known do not count.
    entry_.Perception.lastPosition.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    // The candidates run along the z axis while the last known position now lies on the x axis, so
    // none is near enough.
    EXPECT_FALSE(entry_.FindVisiblePoint(&target_, &point));
}

namespace {

// An owner whose current target record and weapon muzzle the test sets.
class MuzzleOwner : public Character {
public:
    // A null record stands for an owner that is not aiming, whatever the other fields hold.
    const CurrentTargetRecord* GetCurrentTargetRecord() const override { return aiming ? &record : nullptr; }
    bool GetMuzzlePoint(const CurrentTargetRecord& /*record*/, Vec4* out) const override {
        if (!hasMuzzle) return false;
        *out = muzzle;
        return true;
    }
    CurrentTargetRecord record{};
    bool aiming = false;
    bool hasMuzzle = true;
    Vec4 muzzle{0.0f, 30.0f, 0.0f, 1.0f};  // high enough to see over the wall
};

}  // namespace

// The wall hides the subject from the owner's own aim height; a muzzle held high above it
// sees the subject where it stands.
TEST_F(VisiblePointTest, AWeaponTheRecordLetsAimSeesFromItsMuzzle) {
    ASSERT_GE(SpatialScene::AddBox({-2, 0, 14, 1}, {2, 5, 15, 1}, {nullptr, 0, 1}), 0);
    struct Case {
        const char* what;
        bool aiming;
        int32_t mode;
        uint32_t flags;
        bool hasMuzzle;
        bool fromMuzzle;
    };
    // Modes 1 and 3 use the muzzle as they are, mode 4 only with the weapon flag. A muzzle that
    // cannot be had falls back to the owner's own sight.
    const Case cases[] = {
        {"no record", false, 0, 0, true, false},
        {"mode 1", true, 1, 0, true, true},
        {"mode 3", true, 3, 0, true, true},
        {"mode 4", true, 4, 0, true, false},
        {"mode 4 with the weapon flag", true, 4, CurrentTargetRecord::kWeaponFlag, true, true},
        {"a weapon without a muzzle", true, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MuzzleOwner owner;
        owner.clock = &clock_;
        owner.aiming = c.aiming;
        owner.record.mode = c.mode;
        owner.record.flags = c.flags;
        owner.hasMuzzle = c.hasMuzzle;
        // Declared after its owner, so the entry is destroyed first in each round.
        KnowledgeEntry entry;
        entry.Initialise(owner.GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = target_.GetHandle();
        entry.Perception.lastPosition.transform.position = target_.transform.position;
        Vec4 point{};
        // A point is found in every case; only its place tells which eye was used.
        ASSERT_TRUE(entry.FindVisiblePoint(&target_, &point));
        if (c.fromMuzzle) {
            // The straight line from the muzzle at height 30 to the target at z 20 is 9 high at z
            // 14 and 7.5 at z 15, clear of the wall's top at 5.
            EXPECT_EQ(point, target_.transform.position);
        } else {
            EXPECT_LE(point.z, 14.0f);
        }
    }
}

TEST_F(VisiblePointTest, AnAlertFlaggedOwnerKeepsThePathPointOfItsPrimaryEntryOnly) {
    PrimaryKnowledge knowledge;
    owner_.knowledge = &knowledge;
    owner_.flags |= 0x02;  // the class flag
    entry_.SwitchToLevel(2);
    // The level asked for above is in force only after the runner is synced, which the assertion
    // confirms before Update relies on it.
    entry_.SyncRunner();
    ASSERT_TRUE(entry_.IsAtLevel2());
    entry_.Update();
    EXPECT_EQ(entry_.PathPointFlag, 0);  // not the primary entry

    knowledge.primary = &entry_;
    // Moves the clock on so that the stamp checked below belongs to the second Update.
    Advance(1);
    entry_.Update();
    EXPECT_EQ(entry_.PathPointFlag, 1);
    EXPECT_EQ(entry_.PathPoint, target_.transform.position);
    EXPECT_EQ(entry_.PathPointStamp, Now());
    owner_.flags &= static_cast<uint8_t>(~0x02);
}

}  // namespace
