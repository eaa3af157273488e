/*
 * Follows a character's skeleton from its JSON description to placed bones. The data is checked
 * and filed as a set-up under a key; creating a pose from that key copies the set-up, places the
 * bones from the entity's transform and makes itself the entity's pose component. Later placements
 * move the bones and the body parts that go with them. Set-ups are shared, so the fixture resets
 * them, while each pose is created and destroyed by the test itself.
 */
#include "engine/animation/character_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/vector_math.h"
#include "engine/world/world_build.h"

namespace {

// The one key the tests file under; the key after it stands for a set-up that does not exist.
constexpr uint64_t kSetup = 0x5e1e7017;

class CharacterPoseTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override { SkeletonSetups::Reset(); }
    // Parses into a member, because the returned root is still read after this function has
    // returned.
    const PropertyTree* Load(const std::string& text) {
        json_.Load(text, "skeleton.json");
        return json_.Root();
    }
    // The reason for a refusal is asked for but not compared; the tests look only at the result
    // and at what was filed.
    bool Add(const std::string& text) {
        const char* why = nullptr;
        return SkeletonSetups::AddFromData(kSetup, Load(text), &why);
    }

    JsonData json_;
};

// A root half a metre above the character, a spine a metre above it and a hand forward of the
// spine.
const char* const kThreeBones = R"({"bones": [
    {"name": "root", "offset": [0, 0.5, 0]},
    {"name": "spine", "parent": 0, "offset": [0, 1, 0]},
    {"name": "hand", "parent": 1, "offset": [0, 0.5, 2]}]})";

// Goes the way a user of the entity would, from its pose component to the skeleton and then to the
// bone by the hash of its name. Without a component or such a bone it answers a point far from the
// expected ones, so the comparison fails instead of crashing.
Vec4 BonePosition(const WorldEntity* entity, const char* name) {
    const PoseComponent* component = Entity::GetPoseComponent(entity);
    Transform at;
    if (component == nullptr ||
        !Skeleton::GetBoneTransform(component->skeleton,
                                    Skeleton::FindBone(component->skeleton, HashName64(name)), &at))
        return Vec4{-999.0f, -999.0f, -999.0f, 0.0f};
    return at.position;
}

// Leaves w out, so the expected points can be written with three numbers. The tolerance takes up
// the rounding of turned positions.
void ExpectNear(const Vec4& got, const Vec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(CharacterPoseTest, TheDataGivesBonesWithEarlierParentsAndUniqueNames) {
    ASSERT_TRUE(Add(kThreeBones));
    const SkeletonSetup* setup = SkeletonSetups::Find(kSetup);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->boneCount, 3);
    EXPECT_EQ(setup->names[2], HashName64("hand"));
    EXPECT_EQ(setup->parents[2], 1);
    // The rest offset is relative to the parent and not summed along the chain.
    EXPECT_FLOAT_EQ(setup->rest[2].position.z, 2.0f);
    EXPECT_EQ(setup->parents[0], -1) << "a bone without a parent sits on the character";
    EXPECT_FLOAT_EQ(setup->rest[0].rotation.w, 1.0f);
    EXPECT_EQ(SkeletonSetups::Find(kSetup + 1), nullptr);

    // Writes bones with distinct names and no parents, so the number of bones is the one thing
    // that can get the text refused.
    const auto bones = [](int count) {
        std::string text = R"({"bones": [)";
        for (int i = 0; i < count; ++i)
            text += std::string(i > 0 ? "," : "") + R"({"name": "b)" + std::to_string(i) + R"("})";
        return text + "]}";
    };
    SkeletonSetups::Reset();
    EXPECT_TRUE(Add(bones(SkeletonSetup::kMaxBones))) << "as many bones as a set-up holds";
    const std::string many = bones(SkeletonSetup::kMaxBones + 1);
    const struct {
        const char* what;
        std::string text;
    } refused[] = {
        {"no bones", R"({})"},
        {"an empty list", R"({"bones": []})"},
        {"more than the set-up holds", many},
        {"a parent of its own", R"({"bones": [{"name": "a", "parent": 0}]})"},
        {"a later parent", R"({"bones": [{"name": "a", "parent": 1}, {"name": "b", "parent": -1}]})"},
        {"a parent below -1", R"({"bones": [{"name": "a", "parent": -2}]})"},
        {"a name given twice", R"({"bones": [{"name": "a"}, {"name": "a", "parent": 0}]})"},
        {"no name", R"({"bones": [{"parent": -1}]})"},
        {"a bone that is no object", R"({"bones": [1]})"},
        {"an offset of two numbers", R"({"bones": [{"name": "a", "offset": [1, 2]}]})"},
        {"an offset far away", R"({"bones": [{"name": "a", "offset": [0, 0, 101]}]})"},
        {"limbs that are no list", R"({"bones": [{"name": "a"}], "limbs": 1})"},
        {"a limb of two bones", R"({"bones": [{"name": "a"}, {"name": "b"}], "limbs": [["a", "b"]]})"},
        {"a limb naming no bone of the set-up",
         R"({"bones": [{"name": "a"}, {"name": "b"}], "limbs": [["a", "b", "c"]]})"},
        {"a limb of numbers", R"({"bones": [{"name": "a"}], "limbs": [[0, 0, 0]]})"},
        {"three limbs",
         R"({"bones": [{"name": "a"}], "limbs": [["a", "a", "a"], ["a", "a", "a"], ["a", "a", "a"]]})"},
    };
    for (const auto& c : refused) {
        // Emptied for each text, so that a count of 0 shows the refused set-up left nothing
        // behind.
        SkeletonSetups::Reset();
        EXPECT_FALSE(Add(c.text)) << c.what;
        EXPECT_EQ(SkeletonSetups::Count(), 0) << c.what;
    }
}

// The limbs name their bones root first; the pose's skeleton gives each chain's three joints,
// and a set-up without limbs gives the skeleton none.
TEST_F(CharacterPoseTest, TheLimbsOfTheDataAreTheSkeletonsChains) {
    // By their order the bones are root 0, arm 1, hand 2, arm2 3 and hand2 4. The second limb must
    // therefore come out as 0, 3 and 4, sharing its root with the first.
    ASSERT_TRUE(
        Add(R"({"bones": [{"name": "root"}, {"name": "arm", "parent": 0}, {"name": "hand", "parent": 1},
        {"name": "arm2", "parent": 0}, {"name": "hand2", "parent": 3}],
        "limbs": [["root", "arm", "hand"], ["root", "arm2", "hand2"]]})"));
    WorldEntity entity;
    CharacterPose* pose = CharacterPose::Create(&entity, kSetup);
    ASSERT_NE(pose, nullptr);
    const Skeleton& skeleton = pose->skeleton;
    ASSERT_EQ(skeleton.limbCount, 2);
    EXPECT_EQ(skeleton.limbRoots[1], 0);
    EXPECT_EQ(skeleton.limbMiddles[1], 3);
    EXPECT_EQ(skeleton.limbEnds[1], 4);
    EXPECT_EQ(skeleton.limbMiddles[0], 1);
    EXPECT_EQ(skeleton.limbEnds[0], 2);
    CharacterPose::Destroy(pose, &entity);

    // The entity is used again with another set-up once its first pose is destroyed.
    SkeletonSetups::Reset();
    ASSERT_TRUE(Add(kThreeBones));
    pose = CharacterPose::Create(&entity, kSetup);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->skeleton.limbCount, 0);
    // Without limbs the pointer is null, so limbCount has to be checked before the array is read.
    EXPECT_EQ(pose->skeleton.limbEnds, nullptr);
    CharacterPose::Destroy(pose, &entity);
}

// The pose is the entity's pose component; each placement puts every bone in its parent's
// frame from the entity's transform, so a turned and moved entity carries its hand with it.
TEST_F(CharacterPoseTest, BonesFollowTheEntitysTransformThroughTheirParents) {
    ASSERT_TRUE(Add(kThreeBones));
    WorldEntity entity;
    entity.transform.position = Vec4{10.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_EQ(CharacterPose::Create(&entity, kSetup + 1), nullptr) << "no set-up under that key";
    // The live count covers the whole process, so it is compared with its value from before and
    // not with a fixed number.
    const int64_t live = CharacterPose::LiveCount();
    CharacterPose* pose = CharacterPose::Create(&entity, kSetup);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(CharacterPose::LiveCount(), live + 1);
    ASSERT_EQ(Entity::GetPoseComponent(&entity), &pose->component);
    EXPECT_EQ(pose->component.skeleton, &pose->skeleton);
    // Create has already placed the bones. The heights add up along the chain, 0.5 + 1 + 0.5 = 2,
    // and the hand's 2 ahead is added to the entity's z of 5.
    ExpectNear(BonePosition(&entity, "hand"), Vec4{10.0f, 2.0f, 7.0f});
    EXPECT_EQ(Skeleton::FindBone(&pose->skeleton, HashName64("foot")), -1);
    EXPECT_EQ(pose->bones[3].position, Vec4{}) << "no bone past the set-up's count is placed";

    // A quarter turn about y takes +z to +x.
    Transform turned;
    turned.position = Vec4{-3.0f, 2.0f, 0.0f, 1.0f};
    turned.rotation = QuatAboutAxis(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    CharacterPose::Place(pose, turned);
    // The offsets of root and spine point straight up, so the turn leaves them alone: 2 + 0.5 + 1
    // = 3.5.
    ExpectNear(BonePosition(&entity, "spine"), Vec4{-3.0f, 3.5f, 0.0f});
    // The hand's 2 along z has become 2 along x, from -3 to -1, at height 3.5 + 0.5 = 4.
    ExpectNear(BonePosition(&entity, "hand"), Vec4{-1.0f, 4.0f, 0.0f});
    // One placement by Create and one by the call above.
    EXPECT_EQ(pose->placements, 2u);
    // Each bone is a body part of its name, where the bone is.
    ASSERT_EQ(pose->partList.count, 3);
    EXPECT_EQ(pose->partList.parts, pose->parts);
    // A part has the same index as its bone, which the checks below use to compare the two arrays.
    const int32_t hand = BodyPartList::FindByName(&pose->partList, HashName64("hand"));
    ASSERT_EQ(hand, 2);
    ExpectNear(pose->parts[hand].transform.position, Vec4{-1.0f, 4.0f, 0.0f});
    EXPECT_FLOAT_EQ(pose->parts[hand].transform.rotation.y, pose->bones[hand].rotation.y);
    // Makes sure the rotations compared above were really turned and not both zero.
    EXPECT_NE(pose->bones[hand].rotation.y, 0.0f);
    EXPECT_EQ(BodyPartList::FindByName(&pose->partList, HashName64("root")), 0);
    EXPECT_EQ(BodyPartList::FindByName(&pose->partList, HashName64("foot")), -1);

    // The data may go; the pose keeps its copy of the set-up.
    SkeletonSetups::Reset();
    // The entity's own transform was never changed by Place, so this brings the hand back to where
    // it was after Create.
    CharacterPose::Place(pose, entity.transform);
    ExpectNear(BonePosition(&entity, "hand"), Vec4{10.0f, 2.0f, 7.0f});

    // Moved entities take their pose component along; the old address holds none.
    WorldEntity moved;
    CharacterPose::Move(pose, &entity, &moved);
    EXPECT_EQ(Entity::GetPoseComponent(&entity), nullptr);
    EXPECT_EQ(Entity::GetPoseComponent(&moved), &pose->component);

    // A pose destroyed after its entity took another pose component leaves that one alone.
    PoseComponent other;
    Entity::SetPoseComponent(&moved, &other);
    // Destroy clears the entity's pose component only if it is still this pose's own.
    CharacterPose::Destroy(pose, &moved);
    EXPECT_EQ(Entity::GetPoseComponent(&moved), &other);
    EXPECT_EQ(CharacterPose::LiveCount(), live);
    CharacterPose::Destroy(nullptr, &moved);
    EXPECT_EQ(Entity::GetPoseComponent(&moved), &other);
    EXPECT_EQ(CharacterPose::LiveCount(), live);
    // Otherwise the entity's pose component goes with the pose.
    ASSERT_TRUE(Add(kThreeBones));
    CharacterPose* second = CharacterPose::Create(&entity, kSetup);
    ASSERT_NE(second, nullptr);
    CharacterPose::Destroy(second, &entity);
    EXPECT_EQ(Entity::GetPoseComponent(&entity), nullptr);
    // Both entities are locals, so what is held for them is dropped before they go out of scope.
    Entity::ForgetParts(&entity);
    Entity::ForgetParts(&moved);
}

}  // namespace
