#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/clear_line_probes.h"
#include "engine/core/assert.h"
#include "engine/spatial/body_kinds.h"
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
    void TearDown() override {
        SpatialIndex::Clear(SpatialIndex::Get());
        ProbeRegions::Reset();
        BodyKinds::Reset();
        StaticLevel::Clear();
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
        Place(inTheWay, Vec4{0.3f, 0, 5, 1});
        EXPECT_EQ(ToOther(c.ignoreClass, c.ignoreOthers), c.clear) << c.what;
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
    BodyKinds::Set(&otherKind, 3);
    Place(&open, Vec4{1, 0, 6, 1}, 0.3f);
    Place(&walled, Vec4{-1, 0, 6, 1}, 0.3f);
    Place(&far, Vec4{7, 0, 3, 1}, 0.3f);
    Place(&otherKind, Vec4{0, 0, 6, 1}, 0.3f);
    // Each faces the character, so its back is turned the way the character looks.
    for (WorldEntity* body : {&open, &walled, &far, &otherKind}) body->transform.rotation = Quat{0, 1, 0, 0};
    StaticLevel::AddBox({-2, -1, 3, 0}, {-0.5f, 1, 4, 0}, {~0ull, 0, 0, nullptr});
    WorldEntity* out[8] = {};
    ASSERT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 8), 1);
    EXPECT_EQ(out[0], &open);
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, nullptr, 8), 0);
    ProbeRegions::Reset();
    EXPECT_EQ(GatherClearBodiesAhead(&prober_, Vec4{0, 0, 6, 1}, out, 8), 0) << "no region";
}

}  // namespace
