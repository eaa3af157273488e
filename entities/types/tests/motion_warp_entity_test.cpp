#include "entities/types/motion_warp_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/graph_settings.h"
#include "engine/animation/source_reference.h"
#include "engine/animation/warp_range_record.h"
#include "engine/bodies/entity_node.h"
#include "engine/bodies/entity_parts.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_state.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kClip = 0xc11f0001;
constexpr float kTolerance = 1.0e-4f;

Transform At(float x, float y, float z) {
    return Transform{Vec4{x, y, z, 1.0f}, Quat{}};
}

void ExpectNear(const Vec4& a, const Vec4& b) {
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.z, b.z, kTolerance);
}

// A clip of five keys: the root walks 1 m a key along +x from the origin, the reference point
// stays at the root's start, limb end A1 rides 1 m above the root; nothing for the other ends.
class MotionWarpTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetMotionWarpCounts();
        AnimSourceClip::Reset();
        MotionWarpMode = 0;
        clip_.key = kClip;
        clip_.frameCount = 5;
        clip_.duration = 1.0f;
        AnimClips::File(&clip_);
        for (int32_t k = 0; k < 5; ++k) {
            rootKeys_[k] = At(static_cast<float>(k), 0.0f, 0.0f);
            referenceKeys_[k] = At(-static_cast<float>(k), 0.0f, 0.0f);  // in the root's frame: the start
            limbKeys_[k] = At(0.0f, 1.0f, 0.0f);
        }
        tracks_[0] = {MotionWarpEntity::kRoot, 5, rootKeys_};
        tracks_[1] = {MotionWarpEntity::kReference, 5, referenceKeys_};
        tracks_[2] = {MotionWarpEntity::kLimbEndA1, 5, limbKeys_};
        set_ = {kClip, tracks_, 3};
        ClipKeyTracks::File(&set_);
    }
    void TearDown() override {
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        ClipKeyTracks::Reset();
        AnimClips::Remove(kClip);
        NameRegistry::RegisterTable(WarpRangeRecord::kWarpRangeRegistry, nullptr);
        MotionWarpMode = 0;
        ResetWorldState();
    }

    MotionWarpEntity* Spawn(bool withAnimation = true) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, MotionWarpEntity::kTypeHash, nullptr, At(5.0f, 0.0f, 5.0f));
        SpawnParams::Init(&params);
        params.parameters.animationComponent = withAnimation ? 1 : 0;
        auto* prop = MotionWarpEntity::Cast(SpawnEntity(&params));
        if (prop != nullptr) made_.push_back(prop);
        return prop;
    }
    static AnimSideSource* SourceOf(MotionWarpEntity* prop) {
        return AnimGraph::GetSideSource(AnimationComponent::GetGraph(Entity::GetAnimationComponent(prop)));
    }
    static void Play(MotionWarpEntity* prop, float position) {
        AnimSideSource* source = SourceOf(prop);
        source->clipKey = kClip;
        source->playPosition = position;
    }
    // Files one warp record for the clip, its ranges for A1 and the root.
    void FileRanges(WarpRange limbA1, WarpRange root) {
        ranges_[0] = limbA1;
        ranges_[1] = root;
        record_ = WarpRangeRecord{&ranges_[1], nullptr, &ranges_[0], nullptr, nullptr};
        recordPointer_ = &record_;
        table_ = {1, &kClip, &recordPointer_};
        NameRegistry::RegisterTable(WarpRangeRecord::kWarpRangeRegistry, &table_);
    }

    AnimClip clip_{};
    Transform rootKeys_[5];
    Transform referenceKeys_[5];
    Transform limbKeys_[5];
    AnimKeyTrack tracks_[3];
    ClipKeyTrackSet set_;
    WarpRange ranges_[2];
    WarpRangeRecord record_{};
    const void* recordPointer_ = nullptr;
    NameKeyTable table_{};
    std::vector<WorldEntity*> made_;
};

TEST_F(MotionWarpTest, RegistersUnderItsHashWithTheEntityBaseParentAndWord) {
    const ClassDescriptor* found = TypeRegistry::Find(MotionWarpEntity::kTypeHash);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parentHash, 0x1fb00af329d6b0c2u);
    EXPECT_EQ(found->registrationWord, 2560000u);
}

TEST_F(MotionWarpTest, SpawnSetsUpItsNodeChainsAndWarpParameter) {
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->flags & 0x04, 0x04);
    const EntityNode* node = Entity::GetNode(prop);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->entity, prop);
    EXPECT_EQ(node->name, MotionWarpEntity::kNode);
    ASSERT_NE(prop->limbSlot, nullptr);
    EXPECT_EQ(prop->limbSlot->chainName, MotionWarpEntity::kSlotChain);
    EXPECT_EQ(prop->limbSlot->endCount, 4);
    EXPECT_EQ(prop->limbSlot->endBones[3], MotionWarpEntity::kBoneB2);
    EXPECT_EQ(prop->limbSlot->boundNode, MotionWarpEntity::kNode);
    ASSERT_NE(prop->chainA, nullptr);
    ASSERT_NE(prop->chainB, nullptr);
    EXPECT_EQ(prop->chainA->name, MotionWarpEntity::kChainA);
    EXPECT_EQ(prop->chainB->entries[2].bone, MotionWarpEntity::kBoneB2);
    EXPECT_EQ(prop->chainB->entries[3].channel, LimbTargetEntry::kRotationChannel);

    AnimationComponent* animation = Entity::GetAnimationComponent(prop);
    EXPECT_TRUE(AnimGraphSettings::IsApplied(animation, MotionWarpEntity::kGraphSetting));
    const AnimParameter* parameter =
        AnimGraphSettings::GetParameter(animation, MotionWarpEntity::kWarpParameter, 1, 14);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->value, 1.0f);
    EXPECT_EQ(animation->graph.sideSource.stateName, MotionWarpEntity::kWarpNode);
}

TEST_F(MotionWarpTest, ARefusedGraphSettingAddsNoWarpParameter) {
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    AnimationComponent component{};
    for (uint64_t key = 1; key <= AnimationComponent::kMaxOverrideValues; ++key)
        AnimationComponent::SetOverrideValue(&component, key, 1);
    SpawnResult result;
    prop->SetUpWarpParameter(&component, &result);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(AnimationComponent::FindParameter(&component, MotionWarpEntity::kWarpParameter), nullptr);
}

TEST_F(MotionWarpTest, AFailedBaseInitialiseStopsTheSpawnThere) {
    auto* prop = static_cast<MotionWarpEntity*>(
        static_cast<WorldEntity*>(TypeRegistry::Create(MotionWarpEntity::kTypeHash)));
    ASSERT_NE(prop, nullptr);
    SpawnParameterSet params{};
    SpawnParameterSet::Set(&params, kSpawnRefusedKey, TypedValue::MakeInt(7));
    SpawnResult result;
    prop->SpawnInit(&result, &params);
    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(prop->flags & 0x04, 0);
    EXPECT_EQ(Entity::GetNode(prop), nullptr);
    EXPECT_EQ(prop->limbSlot, nullptr);
    EXPECT_EQ(GetMotionWarpCounts().spawned, 0);
    prop->~MotionWarpEntity();
    MemFreeAligned(prop, sizeof(MotionWarpEntity), 32);
}

TEST_F(MotionWarpTest, PathsComeFromTheZoneScopeAndReBaseTheirEnds) {
    ClipPath outside;
    MotionWarpEntity::BuildClipPath(&outside, MotionWarpEntity::kRoot, &clip_, 0.0f, 10.0f, {}, {});
    EXPECT_EQ(outside.count, 0u);  // no scope, no items

    ZoneRecord zone = {"test", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    const Transform from = At(0.0f, 0.0f, 0.0f);
    Transform to = At(0.0f, 0.0f, 2.0f);
    to.rotation = QuatAboutAxis(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, kHalfTurn);
    ClipPath path;
    MotionWarpEntity::BuildClipPath(&path, MotionWarpEntity::kLimbEndA1, &clip_, 1.7f, 9.0f, {from, from},
                                    {from, to});
    ASSERT_EQ(path.count, 5u);
    EXPECT_EQ(path.firstIndex, 1);
    EXPECT_EQ(path.lastIndex, 4);  // the last key past the clip stops at its last item
    ExpectNear(path.items[2].position, Vec4{2.0f, 1.0f, 0.0f, 1.0f});  // the limb end rides the root
    ExpectNear(path.start.position, Vec4{1.0f, 1.0f, 0.0f, 1.0f});
    ExpectNear(path.startRebased.position, path.start.position);
    // The end (4, 1, 0) turned half about the up axis and carried 2 m along z.
    ExpectNear(path.endRebased.position, Vec4{-4.0f, 1.0f, 2.0f, 1.0f});
    ClipPath missing;
    MotionWarpEntity::BuildClipPath(&missing, MotionWarpEntity::kLimbEndB1, &clip_, 0.0f, 9.0f, {}, {});
    EXPECT_EQ(missing.count, 0u);
    ZoneScope::End(&scope);
}

TEST_F(MotionWarpTest, WarpOnPathBlendsBetweenTheStartAndEndReBasingByTheFraction) {
    ClipPath path{};
    path.count = 2;
    path.start = At(0.0f, 0.0f, 0.0f);
    path.end = At(4.0f, 0.0f, 0.0f);
    path.startRebased = path.start;
    path.endRebased = At(4.0f, 0.0f, 2.0f);
    struct Case {
        Vec4 at;
        const float* given;
        float fraction;
        Vec4 warped;
    };
    const float zero = 0.0f;
    const float above = 1.5f;
    const Case cases[] = {
        {Vec4{1.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0.25f, Vec4{1.0f, 0.0f, 0.5f, 1.0f}},
        {Vec4{-3.0f, 0.0f, 0.0f, 1.0f}, nullptr, 0.0f, Vec4{-3.0f, 0.0f, 0.0f, 1.0f}},
        {Vec4{9.0f, 5.0f, 0.0f, 1.0f}, nullptr, 1.0f, Vec4{9.0f, 5.0f, 2.0f, 1.0f}},
        {Vec4{3.0f, 0.0f, 0.0f, 1.0f}, &zero, 0.0f, Vec4{3.0f, 0.0f, 0.0f, 1.0f}},
        {Vec4{1.0f, 0.0f, 0.0f, 1.0f}, &above, 1.0f, Vec4{1.0f, 0.0f, 2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        float fraction = -1.0f;
        const Transform warped =
            MotionWarpEntity::WarpOnPath(path, Transform{c.at, Quat{}}, c.given, &fraction);
        EXPECT_NEAR(fraction, c.fraction, kTolerance) << c.at.x;
        ExpectNear(warped.position, c.warped);
    }
    // Ends that coincide give no direction: the fraction is 0, not a division by zero.
    path.end = path.start;
    float fraction = -1.0f;
    MotionWarpEntity::WarpOnPath(path, At(1.0f, 0.0f, 0.0f), nullptr, &fraction);
    EXPECT_EQ(fraction, 0.0f);
}

TEST_F(MotionWarpTest, APlayPositionOutsideThePointsRangeForcesTheFraction) {
    FileRanges({1.0f, 3.0f}, {0.0f, 4.0f});
    MotionWarpMode = 1;
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    // Position 0 is key 0, before the first index 1: the start's re-basing, which leaves it.
    Play(prop, 0.0f);
    prop->RunEngineStep();
    ExpectNear(prop->chainA->appliedPositions[0], Vec4{0.0f, 1.0f, 0.0f, 1.0f});
    // Position 1 is key 4, past the last index 3: the end's re-basing onto the target frame.
    // The reference is the origin; the target frame faces back, 1 m along z.
    Play(prop, 1.0f);
    prop->RunEngineStep();
    ExpectNear(prop->chainA->appliedPositions[0], Vec4{-4.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(prop->chainA->applyCount, 2u);
    EXPECT_EQ(prop->limbSlot->updateCount, 2u);
    // B1 and B2 have no tracks: chain B is applied with nothing in it.
    EXPECT_EQ(prop->chainB->appliedPositions[0], Vec4{});
    EXPECT_EQ(GetMotionWarpCounts().pointsWarped, 4);  // A1 and the root, twice
}

TEST_F(MotionWarpTest, WithTheWarpModeClearTheTargetsAreDrawnButNotApplied) {
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    Play(prop, 0.5f);
    DebugDraw::Clear();
    prop->UpdateLimbTargets();
    EXPECT_EQ(prop->chainA->applyCount, 0u);
    EXPECT_EQ(prop->limbSlot->updateCount, 0u);
    EXPECT_EQ(prop->limbSlot->updating, 0);
    EXPECT_EQ(DebugDraw::LineCount(), 6u);  // the axes of A1 and of the root
    EXPECT_EQ(Entity::GetEngineRefreshCount(prop), 1u) << "the pre-update refreshes the engine's state";
    EXPECT_EQ(GetMotionWarpCounts().pointsWarped, 2);
}

TEST_F(MotionWarpTest, TheBodyBlendsFromTheReferenceToTheTargetByTheClipsProgress) {
    // u = h / m with m = the earliest last key over the key scale (4), u clamped to [0, 1].
    struct Case {
        float lastKey;
        uint32_t frames;
        float play;
        float u;
    };
    const Case cases[] = {
        {2.0f, 5, 0.25f, 0.5f}, {2.0f, 5, 0.75f, 1.0f}, {2.0f, 5, 0.0f, 0.0f}, {0.0f, 5, 0.01f, 1.0f},
        {0.0f, 5, 0.0f, 0.0f},  {2.0f, 1, 0.5f, 1.0f},  // a key scale of 0 gives m = 0, not a division by
                                                        // zero
    };
    for (const Case& c : cases) {
        FileRanges({0.0f, 4.0f}, {0.0f, c.lastKey});
        clip_.frameCount = c.frames;
        MotionWarpEntity* prop = Spawn();
        ASSERT_NE(prop, nullptr);
        Play(prop, c.play);
        prop->UpdateBody();
        // R is the origin and T sits 1 m along z: the prop stands u of the way along.
        ExpectNear(prop->transform.position, Vec4{0.0f, 0.0f, c.u, 1.0f});
        Transform reference;
        ASSERT_TRUE(AnimSourceClip::GetReference(SourceOf(prop), &reference));
        ExpectNear(reference.position, prop->transform.position);
    }
}

TEST_F(MotionWarpTest, WithTheWarpModeSetTheBodyFollowsTheWarpedRoot) {
    MotionWarpMode = 1;
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    Play(prop, 0.5f);
    prop->UpdateBody();
    // Key 2 of the root, (2, 0, 0), half way along its path: half its own place and half its
    // place seen from the end re-based at (-4, 0, 1) facing back, (-2, 0, 1).
    ExpectNear(prop->transform.position, Vec4{0.0f, 0.0f, 0.5f, 1.0f});
}

TEST_F(MotionWarpTest, APropWithoutAClipStaysWhereItIs) {
    MotionWarpEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    prop->RunEngineStep();
    ExpectNear(prop->transform.position, Vec4{5.0f, 0.0f, 5.0f, 1.0f});
    MotionWarpEntity* bare = Spawn(false);
    ASSERT_NE(bare, nullptr);
    bare->RunEngineStep();
    ExpectNear(bare->transform.position, Vec4{5.0f, 0.0f, 5.0f, 1.0f});
    EXPECT_EQ(GetMotionWarpCounts().pointsWarped, 0);
}

TEST_F(MotionWarpTest, APathIsDrawnSegmentBySegmentWithItsOutOfRangeSegmentsInTheirOwnColour) {
    Transform items[4] = {At(0.0f, 0.0f, 0.0f), At(1.0f, 0.0f, 0.0f), At(2.0f, 0.0f, 0.0f),
                          At(3.0f, 0.0f, 0.0f)};
    ClipPath path{};
    path.count = 4;
    path.items = items;
    path.start = items[1];
    path.end = items[2];
    path.startRebased = path.start;
    path.endRebased = path.end;
    path.firstIndex = 1;
    path.lastIndex = 3;
    DebugDraw::Clear();
    MotionWarpEntity::DrawClipPath(path, 0xff123456u);
    // Three segments, each the item line and the warped line in two halves.
    ASSERT_EQ(DebugDraw::LineCount(), 9u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, MotionWarpEntity::kOutOfRangeColour)
        << "segment 1 ends on the first index";
    EXPECT_EQ(DebugDraw::LineAt(3).colour, 0xff123456u) << "segment 2 lies inside the range";
    EXPECT_EQ(DebugDraw::LineAt(6).colour, MotionWarpEntity::kOutOfRangeColour);
    EXPECT_EQ(DebugDraw::LineAt(0).from.x, 1.0f);
    EXPECT_EQ(DebugDraw::LineAt(0).to.x, 0.0f);
    // Item 0 lies before the first index: its warped end is drawn black (fraction 0).
    EXPECT_EQ(DebugDraw::LineAt(2).colour, 0xff000000u);
}

}  // namespace
