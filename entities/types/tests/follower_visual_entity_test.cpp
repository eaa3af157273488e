/*
 * Spawns visual copies of a character and checks their life from creation to removal. A copy is
 * made from a record holding the character's handle, takes its pose by matching bone names and
 * follows it on each Update until the character is gone, while a physics step moves and later
 * damps its parts. Removal comes from the count limits, farthest first, or from the release of the
 * owner's id, and takes effect when the requests are flushed. Counters, limits, skeletons and the
 * player are global, so the fixture resets them.
 */
#include "entities/types/follower_visual_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/animation/pose_bones.h"
#include "engine/core/game_time.h"
#include "engine/core/time.h"
#include "engine/data/tests/json_data.h"
#include "engine/render/camera.h"
#include "engine/render/frame_view.h"
#include "engine/spatial/body_part_physics.h"
#include "engine/world/entity_channels.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"

namespace {

// The character's skeleton has a root, a spine and a head; the copy's has a tail besides,
// which the character lacks.
const char* const kData = R"({
  "character": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 1, 0]},
    {"name": "spine", "parent": 0, "offset": [0, 0.5, 0]},
    {"name": "head", "parent": 1, "offset": [0, 0.5, 0]}]},
  "with_tail": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 1, 0]},
    {"name": "tail", "parent": 0, "offset": [0, 0, -0.5]},
    {"name": "head", "parent": 0, "offset": [0, 1, 0]}]}
})";

class FollowerTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetFollowerCounts();
        ResetFollowerSettings();
        const std::string json = kData;
        json_.Load(json, "follower.json", 16384, 64);
        ASSERT_NE(json_.Root(), nullptr);
        const char* why = nullptr;
        for (const char* name : {"character", "with_tail"})
            ASSERT_TRUE(
                SkeletonSetups::AddFromData(HashName64(name), json_.Root()->GetTree(HashName64(name)), &why))
                << why;
        actor_ = SpawnActor("character", Vec4{2, 0, 3, 1}, 4001);
        ASSERT_NE(actor_, nullptr);
        // player_ is the point the trim tests measure distance from. It is not an ActorEntity,
        // which the refusal test relies on.
        SetPlayerCharacter(&player_);
    }
    void TearDown() override {
        // Requested removals are carried out first, so copies already on their way out are not
        // found in the list and destroyed a second time.
        Entity::FlushRemovalRequests();
        std::vector<WorldEntity*> left;
        ForEachInWorldList(
            nullptr, WorldGroup::Followers,
            [](WorldEntity* entity, void* context) {
                static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
                return true;
            },
            &left, 0);
        // Destroyed after the walk, since taking entities out of the group during it could break
        // the iteration.
        for (WorldEntity* entity : left) Entity::Destroy(entity);
        for (const std::unique_ptr<ActorEntity>& actor : actors_) SpawnPoses::Release(actor.get());
        actors_.clear();
        *Camera::Get(0) = Camera{};
        SetPlayerCharacter(nullptr);
        SkeletonSetups::Reset();
        ResetFollowerSettings();
        ResetWorldState();
    }

    WorldEntity* SpawnActor(const char* skeleton, const Vec4& at, uint64_t scriptId) {
        // Each actor has its own allocation, so pointers such as actor_ stay valid when the vector
        // grows. An actor whose pose fails is left in the list and goes with the rest in TearDown.
        actors_.push_back(std::make_unique<ActorEntity>());
        ActorEntity* actor = actors_.back().get();
        actor->transform.position = at;
        actor->scriptId = scriptId;
        actor->nameHash = 0xabc0 + scriptId;
        SpawnParameterSet set{};
        SpawnParameterSet::Set(&set, SpawnPoses::kSkeletonKey, TypedValue::MakeKey(HashName64(skeleton)));
        if (SpawnPoses::CreateFor(actor, &set) == nullptr) return nullptr;
        return actor;
    }
    void DropActor(WorldEntity* actor) {
        // The actor must come from SpawnActor and still be listed, because erasing a missing entry
        // is undefined. The pointer dangles afterwards and its pose is gone.
        SpawnPoses::Release(actor);
        actors_.erase(
            std::find_if(actors_.begin(), actors_.end(),
                         [actor](const std::unique_ptr<ActorEntity>& a) { return a.get() == actor; }));
    }

    FollowerCreationRecord RecordFor(const WorldEntity* character) const {
        FollowerCreationRecord record{};
        record.character = character->GetHandle();
        // nameWord1 stays 0, which makes the copy take words 2 and 3 as its names. A nonzero word
        // 1 leads to a generated name.
        record.nameWord2 = 0x1234;
        record.nameWord3 = 0x5678;
        record.velocity = Vec4{1, 2, 3, 0};
        // Each parameter carries its index in x, so a test can tell which one reached a channel:
        // index 2 lands in channel 10 and index 3 in channel 11.
        for (int32_t k = 0; k < 4; ++k) record.parameters[k] = Vec4{float(k), 0, 0, 1};
        return record;
    }

    FollowerVisualEntity* SpawnCopy(const Vec4& at) {
        return FollowerVisualEntity::Spawn(RecordFor(actor_), Transform{at, Quat{}});
    }

    JsonData json_;
    std::vector<std::unique_ptr<ActorEntity>> actors_;
    WorldEntity* actor_ = nullptr;
    WorldEntity player_;
};

TEST_F(FollowerTest, ASpawnWithoutARecordOrALiveActorIsRefusedAndNotCounted) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, FollowerVisualEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    EXPECT_EQ(SpawnEntity(&params), nullptr);

    FollowerCreationRecord stale = RecordFor(actor_);
    // Changing the id alone is enough to make the handle stale, although the actor it was taken
    // from is still alive.
    stale.character.id += 1;
    EXPECT_EQ(FollowerVisualEntity::Spawn(stale, Transform{}), nullptr);
    FollowerCreationRecord notActor = RecordFor(&player_);
    EXPECT_EQ(FollowerVisualEntity::Spawn(notActor, Transform{}), nullptr);

    EXPECT_EQ(GetFollowerCounts().refused, 3);
    EXPECT_EQ(FollowerVisualEntity::LiveCount(), 0u) << "a refused spawn is taken off again";
}

TEST_F(FollowerTest, SpawnTakesTheCharactersIdentityNameParametersAndPose) {
    FollowerVisualEntity* copy = SpawnCopy(Vec4{2, 0, 3, 1});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FollowerVisualEntity::LiveCount(), 1u);
    // The owner id is the character's scriptId, the key ReleaseObjectsOwnedBy later uses to find a
    // character's copies.
    EXPECT_EQ(copy->ownerId, 4001u);
    uint64_t key = 0;
    EXPECT_EQ(*copy->GetIdentityKey(&key), actor_->nameHash);
    EXPECT_EQ(copy->nameHash, 0x1234u);
    EXPECT_EQ(Entity::GetSecondName(copy), 0x5678u);
    EXPECT_FLOAT_EQ(copy->launchVelocity.y, 2.0f + FollowerLaunchOffset.y);
    EXPECT_FLOAT_EQ(copy->launchVelocity.x, 1.0f + FollowerLaunchOffset.x);
    EXPECT_FLOAT_EQ(Entity::GetChannelValue(copy, 6), FollowerChannel6Value);
    EXPECT_FLOAT_EQ(Entity::GetChannelVector(copy, 10).x, 2.0f);
    EXPECT_FLOAT_EQ(Entity::GetChannelVector(copy, 11).x, 3.0f);
    EXPECT_EQ(Entity::GetTickMode(copy), 3);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::Followers), 1);
    ASSERT_NE(copy->physicsParts, nullptr);
    EXPECT_EQ(BodyPartPhysics::GetListMode(copy->physicsParts), 8);

    // Every bone stands where the character's does.
    const CharacterPose* source = SpawnPoses::Of(actor_);
    ASSERT_NE(copy->pose, nullptr);
    // Offsets add up from the root, so with the actor at height 0 the bones stand at 1, 1.5 and 2.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(copy->pose->bones[i].position.y, source->bones[i].position.y) << i;
        EXPECT_FLOAT_EQ(copy->pose->bones[i].position.x, source->bones[i].position.x) << i;
    }

    // A creator's combined name gives a generated name instead.
    FollowerCreationRecord named = RecordFor(actor_);
    named.nameWord1 = 0x99;
    FollowerVisualEntity* second = FollowerVisualEntity::Spawn(named, Transform{});
    FollowerVisualEntity* third = FollowerVisualEntity::Spawn(named, Transform{});
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    // The number counts generated names, not copies: the first copy took its name from the record,
    // so the second copy gets 0.
    EXPECT_EQ(Entity::GetNameText(second), "follower_0");
    EXPECT_EQ(Entity::GetNameText(third), "follower_1");
    EXPECT_EQ(Entity::GetNameTextKey(third), FollowerNameKey);
}

TEST_F(FollowerTest, UpdatesCopyTheCharactersMovesAndABoneItLacksKeepsItsSpawnPlace) {
    WorldEntity* tailed = SpawnActor("with_tail", Vec4{0, 0, 0, 1}, 4002);
    ASSERT_NE(tailed, nullptr);
    // The copy has the character's skeleton; give the character's pose bones the copy looks
    // up by name.
    FollowerVisualEntity* copy =
        FollowerVisualEntity::Spawn(RecordFor(tailed), Transform{Vec4{5, 0, 0, 1}, Quat{}});
    ASSERT_NE(copy, nullptr);
    CharacterPose* source = SpawnPoses::Of(tailed);
    // The tail of the copy: the character now loses it (renamed), so it keeps its own place.
    const Transform tailAtSpawn = copy->pose->bones[1];
    EXPECT_FLOAT_EQ(tailAtSpawn.position.z, -0.5f);
    source->setup.names[1] = 0xdead;
    source->skeleton.boneNames = source->setup.names;

    // The unmatched bone is moved as well, because a copy matching by index would rise by 3 here
    // and fail the tail check. The head moves by 1 along z and must be followed.
    CharacterPose::TranslateBone(source, 2, Vec4{0, 0, 1, 0});
    CharacterPose::TranslateBone(source, 1, Vec4{0, 3, 0, 0});
    copy->Update();
    EXPECT_FLOAT_EQ(copy->pose->bones[2].position.z, source->bones[2].position.z);
    EXPECT_FLOAT_EQ(copy->pose->bones[1].position.y, tailAtSpawn.position.y) << "not touched by updates";
    // The head's record in its parent's frame is the character's head seen from the root.
    Transform local;
    ASSERT_TRUE(Pose::GetBoneModelTransform(copy->pose, 2, &local));
    EXPECT_FLOAT_EQ(local.position.z, source->bones[2].position.z - copy->pose->bones[0].position.z);

    // Without its character the copy keeps its last pose.
    DropActor(tailed);
    // source points to the pose that was just released, so from here the checks read the copy
    // alone.
    const float headZ = copy->pose->bones[2].position.z;
    copy->Update();
    EXPECT_FLOAT_EQ(copy->pose->bones[2].position.z, headZ);
}

TEST_F(FollowerTest, ABoneTheCharacterLacksAtSpawnIsPlacedOnItsParentByItsOwnRecord) {
    WorldEntity* tailed = SpawnActor("with_tail", Vec4{0, 0, 0, 1}, 4004);
    ASSERT_NE(tailed, nullptr);
    // The character's skeleton answers no tail.
    CharacterPose* source = SpawnPoses::Of(tailed);
    // The names are swapped through a local array, so setup.names stays intact for putting back at
    // the end. The name is missing before the spawn here, not after it as in the update test.
    uint64_t names[SkeletonSetup::kMaxBones];
    std::copy(std::begin(source->setup.names), std::end(source->setup.names), names);
    names[1] = 0xdead;
    source->skeleton.boneNames = names;
    FollowerVisualEntity* copy =
        FollowerVisualEntity::Spawn(RecordFor(tailed), Transform{Vec4{5, 0, 0, 1}, Quat{}});
    ASSERT_NE(copy, nullptr);
    const Transform& root = copy->pose->bones[0];
    EXPECT_FLOAT_EQ(root.position.y, source->bones[0].position.y) << "the root is the character's";
    EXPECT_FLOAT_EQ(copy->pose->bones[1].position.z, root.position.z - 0.5f);
    EXPECT_FLOAT_EQ(copy->pose->bones[1].position.y, root.position.y);
    // names is on the stack, so the pose must stop pointing at it before the test returns and
    // TearDown releases the pose.
    source->skeleton.boneNames = source->setup.names;
}

TEST_F(FollowerTest, ActivationLaunchesEveryPartAndTheSettleStepRunsOnce) {
    FollowerVisualEntity* copy = SpawnCopy(Vec4{2, 0, 3, 1});
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->physicsParts, nullptr);
    EXPECT_EQ(BodyPartPhysics::GetListState(copy->physicsParts), 3) << "the engine activated it";
    for (int32_t i = 0; i < copy->physicsParts->count; ++i)
        EXPECT_FLOAT_EQ(copy->physicsParts->parts[i].velocity.z, copy->launchVelocity.z) << i;

    SetFrameDeltaTime(0.25f);
    // Settling is skipped while the clock is at 0, so it needs a later time for the timer to run.
    GetEntityClock()->now = SecondsToTime(1.0);
    copy->settleTimer = 0.4f;
    const PhysicsStepContext context{copy->handleSlot, copy->id};
    // The timer goes 0.4, 0.15, -0.1: the first step leaves it above 0 and the rates stay 0, the
    // second crosses 0 and sets them, and the third finds it spent and changes nothing.
    FollowerVisualEntity::PhysicsStep(context, 0.25f);
    EXPECT_FLOAT_EQ(BodyPartPhysics::GetRates(&copy->physicsParts->parts[0]).linear, 0.0f);
    FollowerVisualEntity::PhysicsStep(context, 0.25f);
    EXPECT_FLOAT_EQ(BodyPartPhysics::GetRates(&copy->physicsParts->parts[0]).linear, FollowerSettleRate);
    EXPECT_FLOAT_EQ(BodyPartPhysics::GetRates(&copy->physicsParts->parts[2]).angular, FollowerSettleRate);
    const float timer = copy->settleTimer;
    FollowerVisualEntity::PhysicsStep(context, 0.25f);
    EXPECT_FLOAT_EQ(copy->settleTimer, timer) << "the timer is no longer above 0";

    // The parts move by their velocity every step, the clock stopped or not, damped by their rate.
    GetEntityClock()->now = 0;
    BodyPart& part = copy->physicsParts->parts[0];
    part.velocity = Vec4{0, 0, 2, 0};
    const float z = part.transform.position.z;
    FollowerVisualEntity::PhysicsStep(context, 0.25f);
    // The move uses the speed from before the damping, 2 * 0.25 = 0.5. The speed is then cut by
    // the rate for the step.
    EXPECT_FLOAT_EQ(part.transform.position.z, z + 0.5f);
    EXPECT_FLOAT_EQ(part.velocity.z, 2.0f * (1.0f - FollowerSettleRate * 0.25f));
    EXPECT_FLOAT_EQ(copy->settleTimer, timer) << "no settling while the clock is stopped";
}

// Copies on the +x axis are in the main view, on -x out of it; the player stands at the origin.
TEST_F(FollowerTest, TheTrimRemovesTheFarthestCopiesUnseenFirstThenAny) {
    struct Case {
        const char* what;
        int32_t live;
        uint32_t soft;
        uint32_t hard;
        bool seen;
        int32_t removed;
    };
    // The soft limit is enforced on unseen copies, 12 - 10 = 2, and spares seen ones. The hard
    // limit takes seen ones too, 25 - 20 = 5.
    const Case cases[] = {
        {"12 unseen over soft 10", 12, 10, 20, false, 2},
        {"12 seen over soft 10", 12, 10, 20, true, 0},
        {"25 seen over hard 20", 25, 10, 20, true, 5},
        {"under both", 5, 10, 20, false, 0},
    };
    Camera* view = Camera::Get(0);
    view->active = 1;
    view->position = Vec4{0, 0, 0, 1};
    view->forward = Vec4{1, 0, 0, 0};
    // Copies ahead on +x have a cosine of 1 to the view direction and those behind have -1, on
    // either side of this 0.9 limit.
    view->cosHalfAngle = 0.9f;
    view->farDistance = 1000.0f;
    for (const Case& c : cases) {
        // Handles are kept because some copies are destroyed below, and a handle can still be
        // asked whether its entity lives. Copy i is i + 1 from the player, so the highest indices
        // must go first.
        std::vector<EntityHandle> copies;
        for (int32_t i = 0; i < c.live; ++i)
            copies.push_back(SpawnCopy(Vec4{(c.seen ? 1.0f : -1.0f) * float(i + 1), 0, 0, 1})->GetHandle());
        FollowerVisualEntity::SetLimits(c.soft, c.hard);
        const int32_t before = GetFollowerCounts().trimmed;
        FollowerVisualEntity::EnforceLimits();
        EXPECT_EQ(GetFollowerCounts().trimmed - before, c.removed) << c.what;
        // EnforceLimits marks copies for removal, and they leave the live count when the requests
        // are flushed.
        Entity::FlushRemovalRequests();
        EXPECT_EQ(FollowerVisualEntity::LiveCount(), uint32_t(c.live - c.removed)) << c.what;
        // The farthest went: the copies left are the nearest ones.
        for (int32_t i = 0; i < c.live; ++i)
            EXPECT_EQ(copies[i].IsLive(), i < c.live - c.removed) << c.what << " copy " << i;
        // Survivors are destroyed so that the next case starts from no live copies.
        for (const EntityHandle& copy : copies)
            if (WorldEntity* left = copy.Resolve()) Entity::Destroy(left);
    }
}

TEST_F(FollowerTest, TheSoftLimitStaysBelowTheHardAndACopyAtTheReferenceIsNeverChosen) {
    FollowerVisualEntity::SetLimits(10, 8);
    FollowerVisualEntity::EnforceLimits();
    EXPECT_EQ(FollowerVisualEntity::GetSoftLimit(), 7u);

    FollowerVisualEntity* atPlayer = SpawnCopy(Vec4{0, 0, 0, 1});
    FollowerVisualEntity* away = SpawnCopy(Vec4{-3, 0, 0, 1});
    ASSERT_NE(atPlayer, nullptr);
    ASSERT_NE(away, nullptr);
    // With a soft limit of 0 both copies are in excess, yet one is trimmed: the copy at distance 0
    // from the player is passed over.
    FollowerVisualEntity::SetLimits(0, 1);
    FollowerVisualEntity::EnforceLimits();
    EXPECT_EQ(GetFollowerCounts().trimmed, 1);
    EXPECT_EQ(away->removalRequested, 1);
    EXPECT_EQ(atPlayer->removalRequested, 0);

    // Without a player the reference is the view position.
    SetPlayerCharacter(nullptr);
    // The reference moves to where the other copy stands, so atPlayer is now 3 from it and can be
    // chosen.
    g_frameView.position[0] = -3.0f;
    FollowerVisualEntity::EnforceLimits();
    EXPECT_EQ(atPlayer->removalRequested, 1);
    g_frameView.position[0] = 0.0f;
}

TEST_F(FollowerTest, ACharacterLeavingTakesOnlyItsOwnCopies) {
    WorldEntity* other = SpawnActor("character", Vec4{0, 0, 0, 1}, 4003);
    ASSERT_NE(other, nullptr);
    FollowerVisualEntity* mine = SpawnCopy(Vec4{1, 0, 0, 1});
    FollowerVisualEntity* theirs = FollowerVisualEntity::Spawn(RecordFor(other), Transform{});
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    ReleaseObjectsOwnedBy(4001);
    // Read before the flush, which destroys this copy and leaves the pointer dangling.
    EXPECT_EQ(mine->removalRequested, 1);
    EXPECT_EQ(theirs->removalRequested, 0);
    EXPECT_EQ(GetFollowerCounts().released, 1);
    Entity::FlushRemovalRequests();
    EXPECT_EQ(FollowerVisualEntity::LiveCount(), 1u);
}

}  // namespace
