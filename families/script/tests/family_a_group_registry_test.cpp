/*
 * Exercises a registry of 16 keyed group sets together with the anchors that its centroid is
 * worked out from. Entities join a set by key, the set takes its radius, growth and anchor ids
 * from a definition looked up under that key, and pruning later frees sets whose members have been
 * destroyed. Each test gets a newly constructed registry, but the options and the name registry
 * are global, so the fixture puts both back around every test. Many tests write sets and anchors
 * directly to reach a state without the calls that would normally lead to it.
 */
#include "families/script/family_a_group_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/registry_entries.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"
#include "families/script/family_a_follower.h"

namespace {

constexpr uint64_t kGroupKey = 0x6a11;

// Stands in for a real follower and records the key it is handed; 0 means that no key has arrived.
class KeyedFollower : public FamilyAFollowerBase {
public:
    void AssignGroupKey(uint64_t key) override { assigned = key; }
    uint64_t assigned = 0;
};

class FamilyAGroupRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = std::make_unique<FamilyAGroupRegistry>();
        FamilyAGroupRegistry::Construct(registry_.get());
        *GetFamilyAGroupOptions() = FamilyAGroupOptions{};
        // Sets whose key names no definition fall back to this record, so without it the radius of
        // 3.0 and growth of 0.5 expected below would have no source.
        NameRegistry::RegisterTagged(kFamilyAGroupDefaultGroup, kFamilyAGroupDefaultDefinition, &default_,
                                     kFamilyAGroupDefinitionTag);
    }
    void TearDown() override {
        // Registering a null record with tag 0 replaces the entry, so the global registry keeps no
        // pointer to default_ once the fixture is destroyed.
        NameRegistry::RegisterTagged(kFamilyAGroupDefaultGroup, kFamilyAGroupDefaultDefinition, nullptr, 0);
        // A test may have registered its local definition under this key; that local is already
        // gone when TearDown runs, so the entry must not reach the next test.
        NameRegistry::RegisterTagged(0, kGroupKey, nullptr, 0);
        *GetFamilyAGroupOptions() = FamilyAGroupOptions{};
    }
    FamilyAGroupSet* Set(int32_t index) { return &registry_->sets[index]; }

    // Radius, growth and anchor id list. With a null list a set ends up with the single id
    // kFamilyAGroupAnchorName.
    FamilyAGroupDefinition default_{3.0f, 0.5f, nullptr};
    std::unique_ptr<FamilyAGroupRegistry> registry_;
    // Makes a failed assertion arrive as an AssertionFailure exception, which lets a test expect
    // one and go on.
    ScopedAssertThrow assertThrow_;
};

TEST_F(FamilyAGroupRegistryTest, ANewKeyClaimsTheHighestFreeSetAndAKnownKeyReusesItsOwn) {
    WorldEntity a, b, c;
    // Sets are claimed from the top down: the first new key gets index 15, the second 14. The
    // third add finds its key in set 15 and joins there, so two sets are in use, not three.
    ASSERT_TRUE(FamilyAGroupRegistry::AddByKey(registry_.get(), a.GetHandle(), kGroupKey, false));
    EXPECT_EQ(Set(15)->key, kGroupKey);
    ASSERT_TRUE(FamilyAGroupRegistry::AddByKey(registry_.get(), b.GetHandle(), 0x6a12, false));
    EXPECT_EQ(Set(14)->key, 0x6a12u);
    ASSERT_TRUE(FamilyAGroupRegistry::AddByKey(registry_.get(), c.GetHandle(), kGroupKey, false));
    EXPECT_EQ(FamilyAGroupSet::CountMembers(Set(15)), 2);
    EXPECT_EQ(FamilyAGroupRegistry::CountUsedSets(registry_.get()), 2);

    // Every set in use: the entity joins none, and the line says so.
    for (uint64_t key = 1; key <= 14; ++key)
        FamilyAGroupRegistry::AddByKey(registry_.get(), a.GetHandle(), key, false);
    // Two sets were taken above and keys 1 to 14 take the other 14. Adding the same entity under a
    // new key does not release the sets it joined before.
    EXPECT_EQ(FamilyAGroupRegistry::CountUsedSets(registry_.get()), 16);
    ScopedLogCapture capture;
    EXPECT_FALSE(FamilyAGroupRegistry::AddByKey(registry_.get(), a.GetHandle(), 0x7777, false));
    EXPECT_TRUE(capture.Contains("family A groups: all 16 group sets are in use; the entity joins no group"));
}

TEST_F(FamilyAGroupRegistryTest, AHandleTakesOneSlotEvenAfterAnEarlierSlotFreedAndAFullSetTakesNoMore) {
    FamilyAGroupSet* set = Set(0);
    FamilyAGroupSet::SetKey(set, kGroupKey, false);
    auto first = std::make_unique<WorldEntity>();
    WorldEntity second;
    ASSERT_TRUE(FamilyAGroupSet::AddHandle(set, first->GetHandle(), false));
    ASSERT_TRUE(FamilyAGroupSet::AddHandle(set, second.GetHandle(), false));
    // Destroying the entity makes its handle stale but leaves the set's masks untouched, so bit 0
    // still counts as taken.
    first.reset();  // slot 0 is stale now
    // The search has to find the handle in slot 1 before it considers slot 0; settling for the
    // first reusable slot would list the same entity twice.
    ASSERT_TRUE(FamilyAGroupSet::AddHandle(set, second.GetHandle(), true));
    EXPECT_EQ(set->members[1], second.GetHandle());
    EXPECT_EQ(set->memberMask.words[0], 0b11u) << "the stale slot stays until pruned";
    EXPECT_EQ(set->pendingMask.words[0], 0b11u);
    EXPECT_EQ(set->notifiedMask.words[0], 0b10u) << "added with notification";
    FamilyAGroupSet::AddHandle(set, second.GetHandle(), false);
    EXPECT_EQ(set->notifiedMask.words[0], 0u) << "a plain add clears the notified bit";

    // Pruning clears bit 0 and leaves the live member in slot 1, without moving it down. The key
    // stays because the set still has a member.
    EXPECT_EQ(FamilyAGroupSet::Prune(set), 1);
    EXPECT_EQ(set->memberMask.words[0], 0b10u);
    EXPECT_EQ(set->key, kGroupKey);

    std::vector<std::unique_ptr<WorldEntity>> many;
    // One live member remains, so kCapacity - 1 more fill the set, and that requires the pruned
    // slot 0 to be used again. The vector keeps the entities alive, since a destroyed one would
    // leave a stale handle.
    for (int32_t i = 0; i < FamilyAGroupSet::kCapacity - 1; ++i) {
        many.push_back(std::make_unique<WorldEntity>());
        ASSERT_TRUE(FamilyAGroupSet::AddHandle(set, many.back()->GetHandle(), false)) << i;
    }
    WorldEntity extra;
    EXPECT_FALSE(FamilyAGroupSet::AddHandle(set, extra.GetHandle(), false));
    EXPECT_EQ(FamilyAGroupSet::CountMembers(set), FamilyAGroupSet::kCapacity);
}

TEST_F(FamilyAGroupRegistryTest, AFamilyAMembersFollowerIsHandedTheKey) {
    FamilyAEntity entity;
    KeyedFollower follower;
    entity.follower = &follower;
    ASSERT_TRUE(FamilyAGroupRegistry::AddByKey(registry_.get(), entity.GetHandle(), kGroupKey, false));
    EXPECT_EQ(follower.assigned, kGroupKey);
    // The follower is declared after the entity and so is destroyed first; detaching it keeps the
    // entity's destructor from seeing a dangling pointer.
    entity.follower = nullptr;
}

TEST_F(FamilyAGroupRegistryTest, TheKeysDefinitionOrTheDefaultOneGivesTheSetsParameters) {
    const uint64_t fiveIds[] = {11, 12, 13, 14, 15};
    const FamilyAGroupIdList idList{5, fiveIds};
    FamilyAGroupDefinition own{8.0f, 2.0f, &idList};

    FamilyAGroupSet* fresh = Set(0);
    FamilyAGroupSet::SetKey(fresh, kGroupKey, false);
    EXPECT_EQ(fresh->radius, 3.0f) << "a key naming nothing takes the default";
    EXPECT_EQ(fresh->growth, 0.5f);
    EXPECT_EQ(fresh->hasDefinition, 0);
    EXPECT_EQ(fresh->anchorIdCount, 1);
    EXPECT_EQ(fresh->anchorIds[0], kFamilyAGroupAnchorName);
    FamilyAGroupSet::SetKey(fresh, kGroupKey, false);  // the same key again is taken quietly
    // Giving a set that already has a key a different one needs force; without it the assertion
    // fires.
    EXPECT_THROW(FamilyAGroupSet::SetKey(fresh, 0x6a12, false), AssertionFailure);

    NameRegistry::RegisterTagged(0, kGroupKey, &own, kFamilyAGroupDefinitionTag);
    FamilyAGroupSet* owned = Set(1);
    FamilyAGroupSet::SetKey(owned, kGroupKey, false);
    EXPECT_EQ(owned->hasDefinition, 1);
    EXPECT_EQ(owned->radius, 8.0f);
    EXPECT_EQ(owned->growth, 2.0f);
    ASSERT_EQ(owned->anchorIdCount, 2) << "of five ids two are copied";
    EXPECT_EQ(owned->anchorIds[1], 12u);

    // With force a key naming nothing keeps what the set had.
    FamilyAGroupSet::SetKey(owned, 0x6a13, true);
    // Force replaces the key even though nothing is registered under it, and the radius stays 8.0
    // instead of falling back to the default 3.0.
    EXPECT_EQ(owned->key, 0x6a13u);
    EXPECT_EQ(owned->radius, 8.0f);
    // A record of another kind under the key is no definition either.
    NameRegistry::RegisterTagged(0, kGroupKey, &own, 0x1234);
    // Starting from a reset set shows that neither source was used: own would give a radius of 8.0
    // and the default 3.0, while the result stays 0.0.
    FamilyAGroupSet::Reset(Set(2));
    FamilyAGroupSet::SetKey(Set(2), kGroupKey, true);
    EXPECT_EQ(Set(2)->radius, 0.0f);

    // The developer options win; a triggered set keeps its radius under force while it grows.
    NameRegistry::RegisterTagged(0, kGroupKey, &own, kFamilyAGroupDefinitionTag);
    // Zero is a real override here, not "unset": the growth becomes 0.0 although the definition
    // says 2.0. A negative value, as set further down, hands the choice back to the definition.
    GetFamilyAGroupOptions()->groupGrowth = 0.0f;
    GetFamilyAGroupOptions()->groupRadius = 6.0f;
    FamilyAGroupSet::SetKey(Set(3), kGroupKey, false);
    EXPECT_EQ(Set(3)->growth, 0.0f);
    EXPECT_EQ(Set(3)->radius, 6.0f);
    GetFamilyAGroupOptions()->groupGrowth = -1.0f;
    FamilyAGroupSet::Arm(Set(3));
    // A radius that no source supplies: the option still says 6.0 and the definition 8.0, so
    // reading back 1.5 proves that the armed set kept its own value.
    Set(3)->radius = 1.5f;
    FamilyAGroupSet::SetKey(Set(3), kGroupKey, true);
    EXPECT_EQ(Set(3)->growth, 2.0f);
    EXPECT_EQ(Set(3)->radius, 1.5f);
}

TEST_F(FamilyAGroupRegistryTest, ArmingPendsEveryMemberOnceAndPruningAnEmptySetFreesIt) {
    FamilyAGroupSet* set = Set(0);
    auto member = std::make_unique<WorldEntity>();
    FamilyAGroupRegistry::AddByKey(registry_.get(), member->GetHandle(), kGroupKey, false);
    set = Set(15);
    // Adding the member already set its pending bit, so the mask is cleared to show that the bit
    // seen next comes from Arm.
    set->pendingMask = FamilyAGroupMask{};
    FamilyAGroupSet::Arm(set);
    EXPECT_EQ(set->state, 1);
    EXPECT_EQ(set->pendingMask.words[0], 1u);
    set->pendingMask = FamilyAGroupMask{};
    FamilyAGroupSet::Arm(set);
    EXPECT_EQ(set->pendingMask.words[0], 0u) << "an armed set is not armed again";

    auto other = std::make_unique<WorldEntity>();
    FamilyAGroupRegistry::AddByKey(registry_.get(), other->GetHandle(), 1, false);
    // Both entities must be gone before the prune, since a set with a live member keeps its key.
    member.reset();
    other.reset();
    FamilyAGroupRegistry::PruneAll(registry_.get());
    EXPECT_EQ(Set(14)->key, 0u) << "a set of key 1 is pruned too";
    EXPECT_EQ(set->key, 0u);
    EXPECT_EQ(set->state, 0);
    EXPECT_EQ(set->radius, 0.0f);
    EXPECT_EQ(FamilyAGroupRegistry::CountUsedSets(registry_.get()), 0);

    WorldEntity kept;
    FamilyAGroupRegistry::AddByKey(registry_.get(), kept.GetHandle(), kGroupKey, false);
    // Constructs over a registry in use while the member is still alive, so the handle is empty
    // because construction cleared it and not because it went stale.
    FamilyAGroupRegistry::Construct(registry_.get());
    EXPECT_FALSE(Set(15)->members[0].IsSet()) << "construction empties the member handles";
    EXPECT_EQ(Set(15)->key, 0u);
}

TEST_F(FamilyAGroupRegistryTest, TheAnchorIsTheNamedActorWhileTheAnchorModeIsOn) {
    EXPECT_EQ(FamilyAGroupRegistry::RefreshAnchors(registry_.get()), 0);

    ActorEntity anchor;
    anchor.nameHash = kFamilyAGroupAnchorName;
    anchor.transform.position = {1, 0, 2, 1};
    const EntityHandle handle = anchor.GetHandle();
    // A leftover trail count, planted to show that collecting an anchor starts its trail again
    // from 0.
    registry_->anchors[0].trailCount = 3;
    registry_->anchors[1].handle = handle;  // only one anchor is collected: the next is emptied
    ASSERT_EQ(FamilyAGroupRegistry::RefreshAnchors(registry_.get()), 1);
    EXPECT_EQ(registry_->anchors[0].handle, handle);
    EXPECT_EQ(registry_->anchors[0].key, kFamilyAGroupAnchorName);
    EXPECT_EQ(registry_->anchors[0].position, (Vec4{1, 0, 2, 1}));
    EXPECT_EQ(registry_->anchors[0].trailCount, 0);
    EXPECT_GT(registry_->anchors[0].shape.x, 0.0f);
    EXPECT_FALSE(registry_->anchors[1].handle.IsSet());

    // The named actor still exists, so a count of 0 comes from the mode alone. The mode is then
    // switched back on, or the next check would pass for the wrong reason.
    GetFamilyAGroupOptions()->anchorMode = 0;
    EXPECT_EQ(FamilyAGroupRegistry::RefreshAnchors(registry_.get()), 0);
    GetFamilyAGroupOptions()->anchorMode = 1;

    WorldEntity notAnActor;  // the name alone makes no anchor
    // The real actor gives up the name so that the plain entity is its sole bearer; otherwise the
    // actor would still be collected.
    anchor.nameHash = 0;
    notAnActor.nameHash = kFamilyAGroupAnchorName;
    notAnActor.GetHandle();
    EXPECT_EQ(FamilyAGroupRegistry::RefreshAnchors(registry_.get()), 0);
    EXPECT_FALSE(registry_->anchors[0].handle.IsSet());
}

TEST_F(FamilyAGroupRegistryTest, TheCentroidIsAheadWithoutAnchorsTheAnchorWithOneAndTheMeanOnlyFarOff) {
    WorldEntity entity;
    entity.transform.position = {0, 0, 0, 1};
    Vec4 out;
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, false);
    EXPECT_GT(out.z, 0.0f) << "ahead along +z";
    EXPECT_EQ(out.x, 0.0f);

    // The anchors are written directly, without a refresh, which would collect them again from the
    // world's actors.
    registry_->anchorCount = 1;
    registry_->anchors[0].position = {4, 0, 4, 1};
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, false);
    EXPECT_EQ(out, (Vec4{4, 0, 4, 1}));

    registry_->anchorCount = 2;
    registry_->anchors[0].position = {1, 0, 0, 1};
    registry_->anchors[1].position = {3, 0, 0, 1};
    // At x = 2 the entity stands between anchors at x = 1 and x = 3, which lie in opposite
    // directions from it.
    entity.transform.position = {2, 0, 0, 1};
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, false);
    EXPECT_GT(out.z, 0.0f) << "amid the anchors: the point ahead";
    // From z = 50 the offsets to the anchors are (-1, -50) and (1, -50), nearly the same
    // direction, so the mean applies: x = (1 + 3) / 2 = 2 and z = 0.
    entity.transform.position = {2, 0, 50, 1};
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, false);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f) << "off to one side of both: their mean";
}

TEST_F(FamilyAGroupRegistryTest, AskedToDrawTheCentroidMarksTheChosenPointAndTheAnchorsSpread) {
    // The debug shapes are kept in a shared list that grows across calls, so it is emptied first
    // for the counts and indices below to hold.
    DebugDraw::Clear();
    WorldEntity entity;
    entity.transform.position = {2, 0, 0, 1};
    registry_->anchorCount = 2;
    registry_->anchors[0].position = {1, 0, 0, 1};
    registry_->anchors[1].position = {3, 0, 0, 1};
    Vec4 out;
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, true);
    // Amid the anchors: the point ahead in grey, and a ring of the farthest anchor's distance.
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xff7f7f7fu);
    ASSERT_EQ(DebugDraw::RingCount(), 1u);
    // Both anchors lie 1 unit from x = 2, hence the radius of 1.0.
    EXPECT_FLOAT_EQ(DebugDraw::RingAt(0).radius, 1.0f);

    registry_->anchorCount = 1;
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, true);
    EXPECT_EQ(DebugDraw::SphereAt(1).colour, 0xff0000ffu);
    EXPECT_EQ(DebugDraw::SphereAt(1).centre, (Vec4{1, 0, 0, 1}));

    // Without the draw flag the point is still computed but no shape is added, so the count stays
    // at two.
    FamilyAGroupRegistry::AnchorCentroid(registry_.get(), &out, &entity, false);
    EXPECT_EQ(DebugDraw::SphereCount(), 2u);
    DebugDraw::Clear();
}

TEST_F(FamilyAGroupRegistryTest, TheUpdateRefreshesTheAnchorAndFreesSetsWhoseMembersAreGone) {
    ActorEntity anchor;
    anchor.nameHash = kFamilyAGroupAnchorName;
    anchor.GetHandle();
    auto member = std::make_unique<WorldEntity>();
    FamilyAGroupRegistry::AddByKey(registry_.get(), member->GetHandle(), kGroupKey, false);
    // One update does both jobs, collecting the anchor and pruning the sets. The first call must
    // leave the set alone because its member is alive.
    FamilyAGroupRegistry::Update(registry_.get());
    EXPECT_EQ(registry_->anchorCount, 1);
    EXPECT_EQ(FamilyAGroupRegistry::CountUsedSets(registry_.get()), 1);
    member.reset();
    FamilyAGroupRegistry::Update(registry_.get());
    EXPECT_EQ(FamilyAGroupRegistry::CountUsedSets(registry_.get()), 0);
}

}  // namespace
