/*
 * Checks the probes a character runs along a straight line to a point, to another entity or to
 * free bodies ahead of it, and what may block them. The fixture puts a prober and a second entity
 * into the shared spatial index, the tests add blockers, level boxes and collision objects, and
 * ToOther asks the question, with 1 for clear and 0 for not clear. A probe needs a registered
 * region with a scene, and its collision group decides which bodies it passes through. The stores
 * behind this are reached through static calls, so TearDown empties them.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/class/clear_line_probes.h"
#include "engine/core/assert.h"
#include "engine/memory/profile_scope.h"
#include "engine/spatial/body_kinds.h"
#include "engine/spatial/collision_object.h"
#include "engine/spatial/spatial_index.h"
#include "engine/spatial/static_level.h"
#include "engine/spatial/swept_probe.h"

namespace {

class BusyCharacter : public Character {
public:
    bool IsBusy() const override { return busy; }
    bool busy = false;
};

// A region over the whole test area whose scene is moved by (100, 0, 0), so probes must work
// in the scene's frame; the prober at the origin, the other ten units ahead.
class ClearLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Transform::InitIdentity(&scene_.frame);
        scene_.frame.position = Vec4{100, 0, 0, 1};
        ASSERT_TRUE(ProbeRegions::Add(1, Vec4{-50, -50, -50, 0}, Vec4{50, 50, 50, 0}, &scene_));
        Place(&prober_, Vec4{0, 0, 0, 1});
        Place(&other_, Vec4{0, 0, 10, 1});
    }
    // Walls, regions and body kinds left behind would change the answers in the next test, and the
    // index would keep pointers to entities that no longer exist.
    void TearDown() override {
        SpatialIndex::Clear(SpatialIndex::Get());
        ProbeRegions::Reset();
        BodyKinds::Reset();
        StaticLevel::Clear();
        CollisionObjects::Reset();
    }
    void Place(WorldEntity* e, const Vec4& at, float radius = 0.5f) {
        Transform::InitIdentity(&e->transform);
        e->transform.position = at;
        SpatialIndex::Add(SpatialIndex::Get(), e, radius);
    }
    int32_t ToOther(bool ignoreClass = false, bool ignoreOthers = false) {
        return Character::ProbeClearToEntity(&prober_, &other_, 0.2f, ignoreClass, ignoreOthers, 0);
    }

    ScopedAssertThrow assertThrow_;
    PhysicsScene scene_{};
    BusyCharacter prober_;
    Character other_;
};

TEST_F(ClearLineTest, AProbeMeetingOnlyTheProberAndTheOtherIsClear) {
    EXPECT_EQ(ToOther(), 1);
    // The same end position gives opposite answers: the entity form leaves its own target out,
    // while the point form knows of no target and meets the body standing there.
    EXPECT_EQ(Character::ProbeClearToPoint(&prober_, Vec4{0, 0, 10, 0}, 0.2f, false, false, 0), 0)
        << "to a point the other entity is in the way";
    EXPECT_EQ(Character::ProbeClearToPoint(&prober_, Vec4{0, 0, 5, 0}, 0.2f, false, false, 0), 1);
    StaticLevel::AddBox({-2, -1, 4, 0}, {2, 1, 5, 0}, {~0ull, 0, 0, nullptr});
    EXPECT_EQ(ToOther(), 0) << "the level's wall blocks";
}

TEST_F(ClearLineTest, TheTwoFlagsLeaveOutCharactersThatAreNotBusyAndEverythingElse) {
    struct Case {
        const char* what;
        bool character;
        bool busy;
        bool ignoreClass;
        bool ignoreOthers;
        int32_t clear;
    } cases[] = {
        {"a character in the way", true, false, false, false, 0},
        {"ignoring the class", true, false, true, false, 1},
        {"a busy character blocks even so", true, true, true, false, 0},
        {"ignoring others leaves characters in", true, false, false, true, 0},
        {"a plain entity in the way", false, false, false, false, 0},
        {"ignoring others", false, false, false, true, 1},
        {"ignoring the class leaves plain entities in", false, false, true, false, 0},
    };
    for (const Case& c : cases) {
        BusyCharacter blocker;
        WorldEntity thing;
        WorldEntity* inTheWay = c.character ? static_cast<WorldEntity*>(&blocker) : &thing;
        blocker.busy = c.busy;
        // With radius 0.5 at x 0.3 the blocker covers x from -0.2 to 0.8, so it lies across the
        // line at x 0, halfway to the other entity.
        Place(inTheWay, Vec4{0.3f, 0, 5, 1});
        EXPECT_EQ(ToOther(c.ignoreClass, c.ignoreOthers), c.clear) << c.what;
        // Both candidates are locals of this pass; left in the index, the entry would point at a
        // dead object and could block the rows that follow.
        SpatialIndex::Remove(SpatialIndex::Get(), inTheWay);
    }
}

TEST_F(ClearLineTest, WithoutARegionOrASceneEveryProbeAnswersNotClear) {
    ProbeRegions::Reset();
    EXPECT_EQ(ToOther(), 0);
    ASSERT_TRUE(ProbeRegions::Add(2, Vec4{-50, -50, -50, 0}, Vec4{50, 50, 50, 0}, nullptr));
    EXPECT_EQ(ToOther(), 0) << "a region without a scene";
    EXPECT_EQ(Character::ProbeClearToEntity(&prober_, nullptr, 0.2f, false, false, 0), 0);
    EXPECT_EQ(Character::ProbeClearToPoint(nullptr, Vec4{0, 0, 1, 0}, 0.2f, false, false, 0), 0);
}

TEST_F(ClearLineTest, ClearBodiesAheadAreFreeBodiesNearThePointThatAClearProbeReaches) {
    WorldEntity open, walled, far, otherKind;
    for (WorldEntity* body : {&open, &walled, &far, &otherKind}) BodyKinds::Set(body, 6);
    // Overrides the 6 given in the loop, so this body stands exactly at the queried point and is
    // still refused for its kind.
    BodyKinds::Set(&otherKind, 3);
    Place(&open, Vec4{1, 0, 6, 1}, 0.3f);
    Place(&walled, Vec4{-1, 0, 6, 1}, 0.3f);
    // About 7.6 units from the queried point (7 across, 3 along), which is too far to be gathered.
    Place(&far, Vec4{7, 0, 3, 1}, 0.3f);
    Place(&otherKind, Vec4{0, 0, 6, 1}, 0.3f);
    // Each faces the character, so its back is turned the way the character looks.
    for (WorldEntity* body : {&open, &walled, &far, &otherKind}) body->transform.rotation = Quat{0, 1, 0, 0};
    // The line to the walled body runs from x -0.5 at z 3 to x -0.67 at z 4, inside this box; the
    // line to the open one stays at positive x and passes.
    StaticLevel::AddBox({-2, -1, 3, 0}, {-0.5f, 1, 4, 0}, {~0ull, 0, 0, nullptr});
    WorldEntity* out[8] = {};
    ASSERT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 8), 1);
    EXPECT_EQ(out[0], &open);
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, nullptr, 8), 0);
    ProbeRegions::Reset();
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 8), 0) << "no region";
}

// A character in the way that, when asked whether it is busy during the probe, notes which
// filter record the prober's collision object holds.
class Watcher : public Character {
public:
    bool IsBusy() const override {
        CollisionObject object;
        if (CollisionObjects::Read(prober, &object)) seen = object.filterRecord;
        ++asked;
        // Answering not busy lets a probe with ignoreClass pass, so the watcher observes without
        // blocking.
        return false;
    }
    const WorldEntity* prober = nullptr;
    mutable const void* seen = nullptr;
    mutable int32_t asked = 0;
};

TEST_F(ClearLineTest, TheProbeRunsInItsCollisionObjectsTimedGroupWithTheFilterRegisteredOnIt) {
    WorldEntity blocker;
    Place(&blocker, Vec4{0.3f, 0, 5, 1});
    CollisionObjects::Create(&blocker)->defaultGroup = 7;
    EXPECT_EQ(ToOther(), 0) << "without an object the probe's group is 127 and meets group 7";
    EntityClock clock{0, 1000, 0, 1.0f};
    prober_.clock = &clock;
    CollisionObject* own = CollisionObjects::Create(&prober_);
    ASSERT_NE(own, nullptr);
    own->defaultGroup = 7;
    EXPECT_EQ(ToOther(), 1) << "a body of the probe's own group is passed through";
    EXPECT_EQ(Character::ProbeClearToPoint(&prober_, Vec4{0, 0, 6, 0}, 0.2f, false, false, 0), 1)
        << "by the point form too";
    // The override to group 9 carries the stamp 1000. Moving the clock to 1001 passes it, so the
    // default group 7 returns and again matches the blocker's group.
    CollisionObjects::SetOverrideGroup(&prober_, 9, 1000);
    EXPECT_EQ(ToOther(), 0) << "the override holds up to its stamp";
    clock.now = 1001;
    EXPECT_EQ(ToOther(), 1) << "then the default group is back";
    // The default group is still 7, but the flag takes it out of use, so the probe runs in group 0
    // and meets the blocker of group 7.
    own->flags = CollisionObject::kNoDefaultGroup;
    EXPECT_EQ(ToOther(), 0) << "group 0 meets everything";
    own->flags = 0;
    CharacterTypeRecord record;
    record.coreFlag = true;
    prober_.typeRef.typeRecord = &record;
    EXPECT_EQ(ToOther(), 0) << "a type that asks for it probes in group 0";
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, nullptr, 1), 0);
    // The record and the clock are locals while the prober lives in the fixture, so its pointers
    // to them are cleared before they go out of scope.
    prober_.typeRef.typeRecord = nullptr;
    prober_.clock = nullptr;

    SpatialIndex::Remove(SpatialIndex::Get(), &blocker);
    Watcher watcher;
    watcher.prober = &prober_;
    Place(&watcher, Vec4{0.3f, 0, 5, 1});
    EXPECT_EQ(ToOther(true), 1);
    ASSERT_EQ(watcher.asked, 1);
    EXPECT_NE(watcher.seen, nullptr) << "the filter record is on the object while the probe runs";
    CollisionObject after;
    ASSERT_TRUE(CollisionObjects::Read(&prober_, &after));
    EXPECT_EQ(after.filterRecord, nullptr) << "and gone once it returns";
    EXPECT_EQ(after.filter, nullptr);
}

TEST_F(ClearLineTest, BodiesAheadAreProbedInGroup127WhateverTheCharactersObject) {
    WorldEntity body;
    BodyKinds::Set(&body, 6);
    Place(&body, Vec4{1, 0, 6, 1}, 0.3f);
    body.transform.rotation = Quat{0, 1, 0, 0};
    WorldEntity wall;
    // Halfway between the prober at the origin and the body at (1, 0, 6), so it lies exactly on
    // the probe's line.
    Place(&wall, Vec4{0.5f, 0, 3, 1});
    CollisionObjects::Create(&wall)->defaultGroup = 127;
    CollisionObjects::Create(&prober_)->defaultGroup = 5;
    WorldEntity* out[4] = {};
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 4), 1) << "a group-127 wall is passed";
    EXPECT_EQ(Character::ProbeClearToEntity(&prober_, &body, 0.0f, false, false, 0), 0)
        << "while the character's own probe runs in group 5 and meets it";
    CollisionObjects::Destroy(&wall);
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 4), 0)
        << "a plain wall in no group blocks";
}

TEST_F(ClearLineTest, EveryCallThatGetsACharacterIsProfiled) {
    // The profile counters run on across tests, so the checks compare with the values read here
    // and not with fixed numbers.
    const uint32_t toPoint = ClearLineProfiles::ToPoint()->count;
    const uint32_t toEntity = ClearLineProfiles::ToEntity()->count;
    const uint32_t ahead = ClearLineProfiles::BodiesAhead()->count;
    // Without a region the answers are negative, which shows that a probe that fails is counted
    // too.
    ProbeRegions::Reset();
    Character::ProbeClearToPoint(&prober_, Vec4{0, 0, 1, 0}, 0.2f, false, false, 0);
    ToOther();
    WorldEntity* out[1];
    GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 1);
    GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, nullptr, 1);
    EXPECT_EQ(ClearLineProfiles::ToPoint()->count, toPoint + 1);
    EXPECT_EQ(ClearLineProfiles::ToEntity()->count, toEntity + 1);
    EXPECT_EQ(ClearLineProfiles::BodiesAhead()->count, ahead + 1) << "not for missing arguments";
}

}  // namespace
