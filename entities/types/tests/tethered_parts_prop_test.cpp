/*
 * Spawns a tethered prop from small JSON skeletons, shifts single bones of its pose by hand, ticks
 * its logic component and reads back the state the parts ended in. The skeletons are registered
 * under hashed names and a spawn picks one by that hash, so the fixture's SetUp has to come before
 * any spawn. Results come from two places: the prop's own partStates, and shared counts that add
 * up over the props of a test and are therefore zeroed in SetUp.
 */
#include "entities/types/tethered_parts_prop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/character_pose.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

namespace {

// 0x1f5962a2ce9803c8 is the bone the class hangs its parts on. Two parts hanging half a metre
// under the anchor, which hangs from the root; and a skeleton
// whose anchor is its first bone.
const char* const kData = R"({
  "hanging": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "0x1f5962a2ce9803c8", "parent": 0, "offset": [0, 2, 0]},
    {"name": "part_a", "parent": 1, "offset": [0, -0.5, 0]},
    {"name": "part_b", "parent": 1, "offset": [0.3, -0.5, 0]}]},
  "anchor_first": {"bones": [
    {"name": "0x1f5962a2ce9803c8", "parent": -1, "offset": [0, 2, 0]},
    {"name": "part_a", "parent": 0, "offset": [0, -0.5, 0]}]},
  "no_anchor": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "part_a", "parent": 0, "offset": [0, -0.5, 0]}]}
})";

// Indices into the bone list of "hanging": root 0, anchor 1, then the two parts. Part and bone
// indices coincide there, so the constants serve both to move a bone and to look up partStates.
// Reordering the bones in the JSON breaks both uses.
constexpr int32_t kPartA = 2;
constexpr int32_t kPartB = 3;

class TetheredPartsTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetTetheredCounts();
        const std::string json = kData;
        json_.Load(json, "tethered.json", 16384, 64);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which
        // then finds made_ empty.
        ASSERT_NE(json_.Root(), nullptr);
        const char* why = nullptr;
        for (const char* name : {"hanging", "anchor_first", "no_anchor"})
            ASSERT_TRUE(
                SkeletonSetups::AddFromData(HashName64(name), json_.Root()->GetTree(HashName64(name)), &why))
                << why;
    }
    void TearDown() override {
        // The props go first, while the skeleton setups and the world state they were spawned with
        // still exist.
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        SkeletonSetups::Reset();
        ResetWorldState();
    }

    // A negative maxDistance leaves the parameter unset, so the class default applies. Zero is a
    // real maximum and is passed on, which is why the test below is >= and not >.
    TetheredPartsProp* Spawn(const char* skeleton = "hanging", float maxDistance = -1.0f) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, TetheredPartsProp::kTypeHash, nullptr,
                                 Transform{Vec4{4, 0, 1, 1}, Quat{}});
        SpawnParams::Init(&params);
        SpawnParameterSet::Set(&params.parameters, SpawnPoses::kSkeletonKey,
                               TypedValue::MakeKey(HashName64(skeleton)));
        if (maxDistance >= 0.0f)
            SpawnParameterSet::Set(&params.parameters, TetheredPartsProp::kMaxDistanceKey,
                                   TypedValue::MakeFloat(maxDistance));
        WorldEntity* made = SpawnEntity(&params);
        // Recorded before the cast, so that an entity of an unexpected type would still be
        // destroyed in TearDown.
        if (made != nullptr) made_.push_back(made);
        return TetheredPartsProp::Cast(made);
    }

    JsonData json_;
    std::vector<WorldEntity*> made_;
};

TEST_F(TetheredPartsTest, SpawnHangsEveryPartButTheAnchorOnIt) {
    TetheredPartsProp* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->anchorBone, 1);
    ASSERT_NE(prop->physicsParts, nullptr) << "the pose's parts, one for each bone";
    EXPECT_EQ(prop->physicsParts->count, 4);
    // Four parts less the anchor itself. The root is counted too, although it is the anchor's
    // parent and not its child.
    EXPECT_EQ(GetTetheredCounts().tethered, 3);
    EXPECT_EQ(prop->BoneOfPart(kPartB), kPartB);
    EXPECT_EQ(prop->BoneOfPart(0), 0);
    EXPECT_EQ(prop->BoneOfPart(4), -1) << "past the parts";

    TetheredPartsProp* loose = Spawn("no_anchor");
    ASSERT_NE(loose, nullptr);
    EXPECT_LT(loose->anchorBone, 0);
    EXPECT_EQ(GetTetheredCounts().tethered, 3) << "nothing hangs without the anchor";
    EXPECT_EQ(GetTetheredCounts().anchored, 1);
    loose->logicComponent->Tick();
    // With a negative anchorBone the tick ends before it counts a check.
    EXPECT_EQ(GetTetheredCounts().checks, 0);
    EXPECT_EQ(GetTetheredCounts().props, 2);
    EXPECT_EQ(TetheredPartsProp::LiveCount(), 2);
    // Destroyed here so that the live count can be seen to fall to zero. The list must then be
    // cleared, or TearDown would destroy the same props again.
    for (WorldEntity* entity : made_) Entity::Destroy(entity);
    made_.clear();
    EXPECT_EQ(TetheredPartsProp::LiveCount(), 0);
}

TEST_F(TetheredPartsTest, ARootPartIsNeverCheckedAndAMaximumOfZeroTakesOffAnyStray) {
    TetheredPartsProp* prop = Spawn("hanging", 0.0f);
    ASSERT_NE(prop, nullptr);
    CharacterPose* pose = SpawnPoses::Of(prop);
    // The root is moved further than the part, 0.3 against 0.1, so its staying attached cannot be
    // put down to a smaller stray.
    CharacterPose::TranslateBone(pose, 0, Vec4{0.3f, 0, 0, 0});
    CharacterPose::TranslateBone(pose, kPartA, Vec4{0.1f, 0, 0, 0});
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->partStates[0], TetheredPartsProp::kAttached) << "bone 0 hangs on nothing";
    EXPECT_EQ(prop->partStates[kPartA], TetheredPartsProp::kDetached) << "a given maximum of 0 holds nothing";
}

TEST_F(TetheredPartsTest, APartIsLoosenedOrTakenOffByHowFarItStrays) {
    struct Case {
        float moved;  // metres along x from the part's rest place
        TetheredPartsProp::PartState state;
    };
    // With a maximum of 0.5 m: inside the slack, beyond it, exactly at the maximum, beyond it.
    const Case cases[] = {
        {0.04f, TetheredPartsProp::kAttached},
        {0.1f, TetheredPartsProp::kLoosened},
        {0.5f, TetheredPartsProp::kLoosened},
        {0.6f, TetheredPartsProp::kDetached},
    };
    // A new prop for each case, because a part's state outlives the tick and a loosened or
    // detached part would spoil the next case. The third case ends on the limit: at 0.5 of 0.5 the
    // part is still held, so detaching needs a distance strictly above the maximum.
    for (const Case& c : cases) {
        TetheredPartsProp* prop = Spawn("hanging", 0.5f);
        ASSERT_NE(prop, nullptr);
        CharacterPose* pose = SpawnPoses::Of(prop);
        ASSERT_TRUE(CharacterPose::TranslateBone(pose, kPartA, Vec4{c.moved, 0, 0, 0}));
        prop->logicComponent->Tick();
        EXPECT_EQ(prop->partStates[kPartA], c.state) << c.moved;
        EXPECT_EQ(prop->partStates[kPartB], TetheredPartsProp::kAttached) << "the other part stayed";
    }
}

TEST_F(TetheredPartsTest, WithoutATuningValueTheClasssMaximumHolds) {
    TetheredPartsProp* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    float value = 0.0f;
    // Confirms that the spawn really left the parameter out, so the limits below come from the
    // class constant. The two parts then stray 0.05 to either side of it, wide enough that
    // rounding cannot decide the result.
    EXPECT_FALSE(prop->GetTuningFloat(TetheredPartsProp::kMaxDistanceKey, &value));
    CharacterPose::TranslateBone(SpawnPoses::Of(prop), kPartA,
                                 Vec4{0, 0, TetheredPartsProp::kDefaultMaxDistance + 0.05f, 0});
    CharacterPose::TranslateBone(SpawnPoses::Of(prop), kPartB,
                                 Vec4{0, 0, TetheredPartsProp::kDefaultMaxDistance - 0.05f, 0});
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->partStates[kPartA], TetheredPartsProp::kDetached);
    EXPECT_EQ(prop->partStates[kPartB], TetheredPartsProp::kLoosened);
    EXPECT_EQ(GetTetheredCounts().detached, 1);
    // The pose has not changed, so a second tick finds the same strays. The counts record changes
    // of state, not parts currently in a state, and stay where they were.
    prop->logicComponent->Tick();
    EXPECT_EQ(GetTetheredCounts().detached, 1) << "a part comes off once";
    EXPECT_EQ(GetTetheredCounts().loosened, 1);
}

TEST_F(TetheredPartsTest, TurningAndMovingTheWholePropLeavesThePartsWhereTheyHang) {
    TetheredPartsProp* prop = Spawn("hanging", 0.5f);
    ASSERT_NE(prop, nullptr);
    // A turn of 1.2 radians about y, given by its half angle 0.6. Part B is the one that tells:
    // its offset has x = 0.3, so if offsets were compared in world axes it would seem to stray 2 *
    // 0.3 * sin(0.6), about 0.34, and be loosened. Part A hangs straight below the anchor and
    // would not show the mistake.
    const Transform turned{Vec4{-3, 5, 2, 1}, Quat{0.0f, std::sin(0.6f), 0.0f, std::cos(0.6f)}};
    CharacterPose::Place(SpawnPoses::Of(prop), turned);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->partStates[kPartA], TetheredPartsProp::kAttached);
    EXPECT_EQ(prop->partStates[kPartB], TetheredPartsProp::kAttached) << "offsets are the anchor's own";
    // One tick counts as one check, however many parts it looks at.
    EXPECT_EQ(GetTetheredCounts().checks, 1);
}

TEST_F(TetheredPartsTest, TheDetachMessageTakesOffEveryPartAfterTheFirstBone) {
    TetheredPartsProp* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    NamedMessage message;
    message.id = TetheredPartsProp::kDetachAll;
    prop->HandleMessage(&message);
    EXPECT_EQ(prop->partStates[0], TetheredPartsProp::kAttached) << "bone 0 stays";
    for (int32_t part : {1, kPartA, kPartB})
        EXPECT_EQ(prop->partStates[part], TetheredPartsProp::kDetached) << part;
    // Bones 1 to 3. The anchor itself is among them, unlike in the tethered count, which leaves it
    // out.
    EXPECT_EQ(GetTetheredCounts().detached, 3);

    // An anchor that is bone 0 takes nothing off.
    TetheredPartsProp* first = Spawn("anchor_first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->anchorBone, 0);
    first->HandleMessage(&message);
    EXPECT_EQ(first->partStates[1], TetheredPartsProp::kAttached);
    EXPECT_EQ(GetTetheredCounts().detached, 3);

    NamedMessage query;
    query.id = TetheredPartsProp::kQuery;
    // The answer comes back in the message's own result, here true even after parts 1 to 3 have
    // come off.
    prop->HandleMessage(&query);
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_TRUE(EventArg::GetBool(query.result, false));
}

}  // namespace
