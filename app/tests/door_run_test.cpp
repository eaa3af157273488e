// The swing doors in a whole run of the program on the default start-up data: both doors and
// the marker are listed at spawn, the world's walk takes the doors every frame, their first
// real tick comes on frame 2 (the door kept open then opens), and both leave the registry when
// the world is released.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "app/tests/world_step_run.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/world/entity_state.h"
#include "engine/world/world_build.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"

namespace {

class DoorRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(DoorRunTest, TheDataDoorsAreListedWalkedAndReadyOnTheSecondFrame) {
    struct Case {
        int32_t frames;
        std::string line;
    };
    const Case cases[] = {
        {1, "doors: 2 registered, 0 refused, 2 copied to the world walk, 0 ready, 1 markers, 1 follow steps"},
        {2, "doors: 2 registered, 0 refused, 4 copied to the world walk, 2 ready, 1 markers, 2 follow steps"},
        {30,
         "doors: 2 registered, 0 refused, 60 copied to the world walk, 2 ready, 1 markers, 30 follow steps"},
    };
    for (const Case& c : cases) {
        ScopedLogCapture capture;
        ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(c.frames)}), 0);
        EXPECT_TRUE(capture.Contains(c.line)) << c.line;
        WorldEntity* doors[2] = {};
        ASSERT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), doors, 2), 2);
        // The first door opened for the watcher bound to it; the second door's data keeps it
        // open: it opens once its first real tick came.
        int32_t open = 0;
        for (WorldEntity* entity : doors)
            open += (SwingDoorEntity::Cast(entity)->stateFlags & kDoorOpen) != 0 ? 1 : 0;
        EXPECT_EQ(open, c.frames >= 2 ? 2 : 1) << c.frames;
        EndProgramRunForTests();
        // The world went with the program's services: the doors left with it.
        EXPECT_TRUE(capture.Contains("doors at shut-down: 2 left the registry, 0 still listed"));
        EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
        ResetProgramForTests();
    }
}

TEST_F(DoorRunTest, TheBoundDoorPlaysItsClipAtTheTimeOfItsWatchersAnimation) {
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    WorldEntity* doors[2] = {};
    ASSERT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), doors, 2), 2);
    SwingDoorEntity* door =
        SwingDoorEntity::Cast(doors[0]->transform.position.x == 3.0f ? doors[0] : doors[1]);
    WorldEntity* watcher = door->boundUser.Resolve();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->scriptId, 101u);
    const AnimGraphPlayer* player =
        AnimGraph::GetCurrentPlayer(AnimationComponent::GetGraph(Entity::GetAnimationComponent(watcher)));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->state, HashName64("watcher_push_door"));
    EXPECT_GT(player->time, 0.0f) << "the watcher's animation played on";
    const AnimSource* clip = GetAnimSource(AnimationComponent::FindParameter(
        Entity::GetAnimationComponent(door), SwingDoorEntity::kClipParameter));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->clip, HashName64("door_push_open"));
    EXPECT_EQ(clip->normalisedTime, player->time);
    EXPECT_EQ(clip->rate, player->rate);
    EXPECT_EQ(static_cast<DoorFollowTicker*>(door->secondLogicComponent)->following, 1);
}

}  // namespace

namespace {

// A watcher walked through the first door of the default data, frame by frame; it uses the
// door once the door has sensed it.
struct Walk {
    Character* watcher = nullptr;
    SwingDoorEntity* door = nullptr;
    int32_t frames = 0;
    bool sensed = false;
    bool used = false;
};
Walk* g_walk = nullptr;

SwingDoorEntity* FirstDataDoor() {
    WorldEntity* doors[2] = {};
    const int32_t n = DoorRegistry::CopyDoors(GetDoorRegistry(), doors, 2);
    for (int32_t i = 0; i < n; ++i)
        if (doors[i]->transform.position.x == 3.0f) return SwingDoorEntity::Cast(doors[i]);
    return nullptr;
}

void WalkStep() {
    Walk& w = *g_walk;
    if (w.door == nullptr) {
        w.door = FirstDataDoor();
        for (const EntityHandle& handle : WorldBuild::LastReport().entities)
            if (Character* c = Character::Cast(handle.Resolve()); c != nullptr && w.watcher == nullptr)
                w.watcher = c;
        if (w.door == nullptr || w.watcher == nullptr) return;
        // An automatic door watches the movers around it.
        w.door->flags |= SwingDoorEntity::kAutomaticFlag;
    }
    auto* snapshot = const_cast<CharacterSnapshot*>(CharacterSnapshot::CastAny(w.watcher->attachedState));
    if (snapshot == nullptr) return;
    // From two metres in front of the leaf to one behind it, a tenth of a metre a frame.
    const Vec4 local{2.0f - 0.1f * static_cast<float>(w.frames), 0.0f, 0.5f, 0.0f};
    ++w.frames;
    w.watcher->transform.position = w.door->transform.position + Transform::Rotate(&w.door->transform, local);
    w.watcher->transform.position.w = 1.0f;
    snapshot->transform = w.watcher->transform;
    if (w.door->approachClear == 0 || w.door->someoneNear != 0) w.sensed = true;
    if (w.sensed && !w.used && w.door->usePoint.CanUseNow(w.watcher) == 1) {
        w.door->usePoint.Begin(w.watcher, 0);
        w.used = true;
    }
}

class DoorWalkRunTest : public WorldStepRunTest {};

TEST_F(DoorWalkRunTest, AWatcherWalkedThroughADoorIsSensedAndOpensIt) {
    Walk walk;
    g_walk = &walk;
    StepEachWorldUpdate(&WalkStep);
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);
    ASSERT_NE(walk.door, nullptr);
    ASSERT_NE(walk.watcher, nullptr);
    EXPECT_TRUE(walk.sensed) << "the door saw the watcher come";
    EXPECT_TRUE(walk.used);
    EXPECT_NE(walk.door->stateFlags & kDoorOpen, 0) << "and opened for it";
    EXPECT_EQ(walk.door->user.Resolve(), walk.watcher);
    EXPECT_EQ(walk.door->team, walk.watcher->team);
    g_walk = nullptr;
}

}  // namespace
