/*
 * The tests send move and side-move requests to a CharacterComponent20 and read back the clip it
 * played, its state flags and the time it stamped. The fixture files six clips of known
 * displacement, registers the lists that name them and starts the component, so an outcome can be
 * worked out from the fixture's numbers. Random choices are tested by reseeding before a request
 * and collecting the played keys in a set. Lists are registered by address, so editing one in
 * place changes what the next request sees. A test that needs a path calls Walk first, and
 * repeated requests need a return to idle between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "character/class/character.h"
#include "components/character_component20.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_list_record.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/spawn_description.h"
#include "engine/world/world.h"

namespace {

// Each test clip has a single track under this name, and that track's displacement is the travel
// the tests reason about.
constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
constexpr uint64_t kPathList = 0x7001;
constexpr uint64_t kSideListA = 0x7002;
constexpr uint64_t kSideListB = 0x7003;

// Create hands out a raw pointer that the caller must delete. Holding it in a unique_ptr with this
// deleter lets TearDown release it even when a test stopped early.
struct ComponentDeleter {
    void operator()(CharacterComponent20* component) const { delete component; }
};

// An owner standing on a wide floor facing +z, with clips that each move it a given way: the
// path clips straight ahead by 5.0, 4.5 and 3.9, the side clips a metre to either side.
class ClipChoiceTest : public ::testing::Test {
protected:
    // The order of the last steps matters. The spawn settings are filed after Create and before
    // Start, because Start is where the path list key is read; filed later, they would leave
    // pathClipListKey unset and the closing assertion would fail.
    void SetUp() override {
        // The area spans 60 by 60 around the origin, so the walk goal at z 20 and the longest clip
        // travel of 5 both stay on the floor.
        ASSERT_NE(NavMesh::AddArea({-30, -1, -30, 1}, {30, 1, 30, 1}), nullptr);
        owner_.clock = &clock_;
        owner_.transform.position = Vec4{0, 0, 0, 1};
        ASSERT_NE(Entity::CreateAnimationComponent(&owner_), nullptr);
        const struct {
            uint64_t key;
            Vec4 move;
        } clips[] = {{0x5001, {0, 0, 5.0f, 0}}, {0x5002, {0, 0, 4.5f, 0}}, {0x5003, {0, 0, 3.9f, 0}},
                     {0x6001, {1, 0, 0, 0}},    {0x6002, {-1, 0, 0, 0}},   {0x5004, {0, 0, 4.0f, 0}}};
        for (int32_t i = 0; i < 6; ++i) {
            clips_[i].key = clips[i].key;
            clips_[i].duration = 1.0f;
            clips_[i].tracks[0].name = kRootTrack;
            clips_[i].tracks[0].displacement = clips[i].move;
            clips_[i].trackCount = 1;
            AnimClips::File(&clips_[i]);
        }
        NameRegistry::Register(kPathList, &pathList_);
        // Both side keys name the same list object, so emptying sideList_ empties A and B
        // together. A test that needs them to differ registers one key again with another list.
        NameRegistry::Register(kSideListA, &sideList_);
        NameRegistry::Register(kSideListB, &sideList_);
        Entity::SetClipListRecord(&owner_, ClipListRecord{kSideListB, kSideListA});
        component_.reset(CharacterComponent20::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        Entity::SetSpawnSettings(&owner_, SpawnSettingsRecord{kPathList});
        component_->Start(&owner_, 0);
        ASSERT_EQ(component_->pathClipListKey, kPathList) << "read from the spawn description";
    }
    // The component goes first, while the lists and clips it works with are still registered. The
    // rest clears state held outside the fixture, so that nothing registered here reaches the next
    // test.
    void TearDown() override {
        component_.reset();
        NameRegistry::Unregister(kPathList);
        NameRegistry::Unregister(kSideListA);
        NameRegistry::Unregister(kSideListB);
        Entity::ResetClipListRecords();
        Entity::ResetSpawnDescriptions();
        AnimClips::Reset();
        NavMesh::Reset();
        Entity::ForgetState(&owner_);
    }

    // The owner walks toward a goal far ahead, at state level 1: a path search runs.
    void Walk() {
        MoveSettings settings;
        Locomotion::MoveToLocation(&owner_, LocationRef::At(Vec4{0, 0, 20, 1}), settings);
        Entity::SetStateLevel(&owner_, 1);
    }
    uint64_t PlayedClip() { return Entity::GetAnimationComponent(&owner_)->carriedResource; }
    // The carried key is zeroed by hand so that PlayedClip reports what the next request played
    // and not a leftover from the one before.
    void BackToIdle() {
        component_->ReturnToIdle();
        Entity::GetAnimationComponent(&owner_)->carriedResource = 0;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{100} << 32, 0};
    Character owner_;
    AnimClip clips_[6];
    // The fourth entry starts out hidden, because pathList_ begins with a count of 3. Raising the
    // count to 4 brings in the clip that travels 4.0.
    PathClipEntry entries_[4] = {{0x5001, 1, 1.0f}, {0x5002, 2, 1.0f}, {0x5003, 3, 1.0f}, {0x5004, 4, 1.0f}};
    PathClipList pathList_{entries_, 3};
    uint64_t sideClips_[2] = {0x6001, 0x6002};
    SideClipList sideList_{2, sideClips_};
    std::unique_ptr<CharacterComponent20, ComponentDeleter> component_;
};

TEST_F(ClipChoiceTest, PathCandidatesWithinAMetreOfTheLongestArePickedUniformly) {
    Walk();
    std::set<uint64_t> picked;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SeedRandom(seed);
        ASSERT_TRUE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
        picked.insert(PlayedClip());
        EXPECT_EQ(component_->GetStateFlags(), 32u) << "a path clip entered at level 1";
        BackToIdle();
    }
    EXPECT_EQ(picked, (std::set<uint64_t>{0x5001, 0x5002})) << "3.9 is more than a metre short of 5.0";
    EXPECT_EQ(component_->lastMoveTime, clock_.now);
    // The two request times are separate: a successful path request stamps its own and leaves the
    // side-move time untouched.
    EXPECT_EQ(component_->lastSideMoveTime, NeverStamp);

    // 5.0 - 4.0 is exactly 1.0 in floating point, so this case pins the comparison as inclusive; a
    // strict one would lose 0x5004 from the set.
    pathList_.count = 4;  // a travel of exactly a metre less than the longest is kept too
    picked.clear();
    for (uint64_t seed = 1; seed <= 32; ++seed) {
        SeedRandom(seed);
        ASSERT_TRUE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
        picked.insert(PlayedClip());
        BackToIdle();
    }
    EXPECT_EQ(picked, (std::set<uint64_t>{0x5001, 0x5002, 0x5004}));

    // The list now starts at the third entry and holds it alone. The clip rejected before is its
    // own longest, 3.9 - 3.9 = 0, so it passes.
    pathList_.entries = &entries_[2];
    pathList_.count = 1;
    ASSERT_TRUE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
    EXPECT_EQ(PlayedClip(), 0x5003u) << "a single candidate is taken";
}

// The level is 1 as in Walk, but no move was asked for, so the absent path is what separates this
// case from the successful ones. The refused request must not stamp its time either.
TEST_F(ClipChoiceTest, WithoutACurrentPathNoPathClipStarts) {
    Entity::SetStateLevel(&owner_, 1);
    sideList_.count = 0;  // nor a side clip for the move search's other branch
    EXPECT_FALSE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
    EXPECT_EQ(component_->lastMoveTime, NeverStamp);
}

TEST_F(ClipChoiceTest, ARequestWhileAClipPlaysIsRefusedAndKeepsBothTimes) {
    ASSERT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    const GameTime side = component_->lastSideMoveTime;
    EXPECT_EQ(side, clock_.now);
    EXPECT_EQ(Entity::GetAnimationComponent(&owner_)->carriedFlag, 0);
    EXPECT_TRUE(component_->IsStateBusy());
    EXPECT_EQ(component_->GetStateFlags(), 4u);
    // Time moves on before the refused requests, since a wrongly renewed stamp would equal the old
    // one if the clock stood still.
    clock_.now += GameTime{1} << 32;
    EXPECT_FALSE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    EXPECT_FALSE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    EXPECT_EQ(component_->lastSideMoveTime, side);
    EXPECT_EQ(component_->lastMoveTime, NeverStamp);
    // Once its channel stops playing the side clip gives way to idle.
    static_cast<SideClipState*>(component_->CurrentState())->channel.status = AnimRequest::kEnded;
    // One update is enough: the state sees that its channel has ended and the component is idle
    // before the call returns.
    component_->UpdateState();
    EXPECT_FALSE(component_->IsStateBusy());
    EXPECT_EQ(component_->GetStateFlags(), 0u);
}

TEST_F(ClipChoiceTest, TheEnginesRestartDropsAPendingSwitchAndReturnsToIdleAtOnce) {
    ASSERT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    ASSERT_TRUE(component_->IsStateBusy());
    const GameTime side = component_->lastSideMoveTime;
    // A switch asked for and not yet applied would otherwise stand before the return to idle.
    StateRunner::SwitchTo(&component_->runner, component_->CurrentState()->descriptor, nullptr, 0);
    // Switching to the descriptor of the current state is still queued as a pending switch, which
    // gives the restart something to drop.
    ASSERT_TRUE(component_->runner.HasPendingSwitch());

    // A result of zero or less counts as success here, so the check is for at most 0 and not for
    // true.
    EXPECT_LE(component_->Restart(1, 2, 3), 0) << "the root's restart succeeds";
    EXPECT_FALSE(component_->runner.HasPendingSwitch());
    EXPECT_FALSE(component_->IsStateBusy());
    EXPECT_EQ(component_->GetStateFlags(), 0u);
    EXPECT_EQ(component_->lastSideMoveTime, side) << "the request's time stays";
    EXPECT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true))
        << "idle takes requests again";
}

// The disabled component refuses RequestMove, yet RequestSideMove below still succeeds, even
// though it reaches its clip through the move search.
TEST_F(ClipChoiceTest, TheEnabledFlagGatesOnlyTheMoveRequestAndTheSideFallbackUpdatesOnlyItsTime) {
    component_->SetEnabled(0);
    EXPECT_FALSE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    // Side list A offers nothing to the side of p, so the fallback's move search runs (list B
    // from a standing owner), disabled or not.
    uint64_t frontOnly[1] = {0x5001};
    // Clip 0x5001 moves by (0, 0, 5) and has no sideways part, so a list holding it alone has no
    // candidate for either side.
    SideClipList front{1, frontOnly};
    // Registering the key again replaces the list behind A, while B keeps pointing to sideList_
    // with its two side clips.
    NameRegistry::Register(kSideListA, &front);
    ASSERT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    EXPECT_EQ(component_->lastSideMoveTime, clock_.now);
    EXPECT_EQ(component_->lastMoveTime, NeverStamp);
    EXPECT_TRUE(PlayedClip() == 0x6001u || PlayedClip() == 0x6002u) << "a side clip of list B";
}

// List B still holds two usable clips, so the failure shows that a zero key for A ends the request
// before the fallback. That differs from an A that is present but has nothing suitable.
TEST_F(ClipChoiceTest, WithoutSideListATheSideRequestFailsWithoutTheMoveSearch) {
    Entity::SetClipListRecord(&owner_, ClipListRecord{kSideListB, 0});
    EXPECT_FALSE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, -1, 0}, true));
    EXPECT_EQ(PlayedClip(), 0u);
}

TEST_F(ClipChoiceTest, APointOnTheLineOfTheDirectionPicksTheSideAtRandom) {
    // p straight ahead and q along the same line: no side follows from them.
    std::set<uint64_t> picked;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        SeedRandom(seed);
        ASSERT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
        picked.insert(PlayedClip());
        BackToIdle();
    }
    EXPECT_EQ(picked, (std::set<uint64_t>{0x6001, 0x6002}));
    // Off the line, the side is q's: -q turns from l toward +x.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SeedRandom(seed);
        ASSERT_TRUE(component_->RequestSideMove(Vec4{0, 0, 5, 1}, Vec4{-1, 0, 0, 0}, false));
        // With q = (-1, 0, 0), -q is (1, 0, 0), which matches the displacement of 0x6001. The same
        // clip for eight different seeds shows that no random draw takes part.
        EXPECT_EQ(PlayedClip(), 0x6001u);
        BackToIdle();
    }
}

TEST_F(ClipChoiceTest, APathClipEndsAtItsStopProgressAndTheStateFlagsFollowTheLevel) {
    Walk();
    // Both candidates within a metre of the longest get the same stop progress, because the
    // requests below are not seeded and may pick either.
    entries_[0].stopProgress = 0.5f;
    entries_[1].stopProgress = 0.5f;
    // The flags depend on the level at which the clip is entered. Level 3 gives 4, the same value
    // that a side clip reports.
    const struct {
        int32_t level;
        uint64_t flags;
    } cases[] = {{1, 32}, {2, 64}, {3, 4}};
    for (const auto& k : cases) {
        Entity::SetStateLevel(&owner_, k.level);
        ASSERT_TRUE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
        EXPECT_EQ(component_->GetStateFlags(), k.flags);
        EXPECT_TRUE(component_->IsStateRunning());
        BackToIdle();
    }
    ASSERT_TRUE(component_->RequestMove(Vec4{0, 0, 5, 1}, Vec4{0, 0, 1, 0}, false));
    auto* state = static_cast<PathClipState*>(component_->CurrentState());
    // 0.6 lies past the stop progress of 0.5, so the clip gives way although it has not reached
    // its end and its channel was not marked as ended.
    state->channel.state.normalisedTime = 0.6f;
    component_->UpdateState();
    EXPECT_EQ(component_->GetStateFlags(), 0u) << "past its stop progress: idle again";
    EXPECT_FALSE(component_->IsStateRunning());
}

}  // namespace
