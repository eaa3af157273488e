/*
 * Exercises an entity whose spawn parameters decide its variant count, world list, damage factor
 * and attached object, and a derived entity that pulls two limbs toward points of a linked entity.
 * Most tests spawn through the engine with a parameter set, then look at the entity's fields or at
 * the registry it should have joined. Where a part or pose must be in place before initialisation,
 * the entity is created by hand and the test also destroys it by hand. World state, lists and the
 * frame step are shared by all tests, so the fixture resets or restores them around each one.
 */
#include "entities/types/counted_parts_entity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/graph_settings.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/data/resource_catalog.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_lists.h"
#include "entities/events/event_message.h"
#include "options/created_objects.h"

namespace {

class CountedPartsTest : public testing::Test {
protected:
    // The frame step is fixed at 0.1 s so that blend results can be worked out by hand. The old
    // step is saved because it is global and must be put back.
    void SetUp() override {
        ResetWorldState();
        ResetCountedPartsCounts();
        WorldLists::Reset();
        savedStep_ = GetFrameDeltaTime();
        SetFrameDeltaTime(0.1f);
    }
    // The entities are destroyed while the lists and world state they may belong to still stand;
    // the resets come after.
    void TearDown() override {
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        ResourceCatalog::Reset();
        WorldLists::Reset();
        SetFrameDeltaTime(savedStep_);
        ResetWorldState();
    }
    // Returns null when the spawn is refused or the result is not a T. A spawned entity belongs to
    // the fixture through made_, so a test that destroys one early must also erase it there, or
    // TearDown would destroy it twice.
    template <typename T = CountedPartsEntity>
    T* Spawn(SpawnParameterSet values = {}, bool animated = false) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, T::kTypeHash, nullptr,
                                 Transform{Vec4{1.0f, 0.0f, 2.0f, 1.0f}, Quat{}});
        SpawnParams::Init(&params);
        // Init leaves the spawn transform inside the parameters, and replacing the whole set would
        // lose it. It is therefore saved first and copied back over the caller's set.
        const SpawnParameterSet kept = params.parameters;
        params.parameters = values;
        params.parameters.spawnTransform = kept.spawnTransform;
        params.parameters.animationComponent = animated ? 1 : 0;
        T* made = T::Cast(SpawnEntity(&params));
        if (made != nullptr) made_.push_back(made);
        return made;
    }
    // Builds a set with a single key, so whatever differs from a default spawn comes from that one
    // parameter.
    static SpawnParameterSet With(uint64_t key, const TypedValue& value) {
        SpawnParameterSet set{};
        SpawnParameterSet::Set(&set, key, value);
        return set;
    }
    // An event of the kind and strength handed to the entity; the strength its record holds after.
    static float SendEvent(CountedPartsEntity* entity, int32_t kind, float strength) {
        // The message refers to this local record and does not own it, so it must outlive
        // HandleMessage. Reading the strength back through the message shows whether the handler
        // changed the record in place.
        EventMessage record(kind);
        record.strength = strength;
        NamedMessage message;
        message.id = kEventMessageId;
        message.argCount = 1;
        TypedValue::Assign(&message.args[0], &record);
        entity->HandleMessage(&message);
        return GetFirstListItem(&message)->strength;
    }

    float savedStep_ = 0.0f;
    std::vector<WorldEntity*> made_;
};

TEST_F(CountedPartsTest, TheVariantCountIsClampedToZeroToFive) {
    struct Case {
        int32_t given;
        uint8_t stored;
    };
    // One case above the range, one below and one inside: 9 is stored as 5, -2 as 0 and 3 as 3.
    // The negative one must be clamped before it is put into the unsigned byte.
    for (const Case& c : {Case{9, 5}, Case{-2, 0}, Case{3, 3}}) {
        CountedPartsEntity* entity =
            Spawn(With(CountedPartsEntity::kVariantCountKey, TypedValue::MakeInt(c.given)), true);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->variantCount, c.stored) << c.given;
        // The variant parameter is declared for the count, or the model's floor of 1.
        const AnimParameter* parameter = AnimationComponent::FindParameter(
            Entity::GetAnimationComponent(entity), CountedPartsEntity::kVariantParameter);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->capacity, std::max<int32_t>(c.stored, 1));
    }
}

TEST_F(CountedPartsTest, SpawnHandsTheParentItsWorldTransformAndPointKey) {
    CountedPartsEntity* entity = Spawn();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->spawnPointKey, CountedPartsEntity::kSpawnPointKey);
    // The 2.0 is the z that Spawn puts into the transform; it arrives only because Spawn copies
    // the transform back over the caller's parameters.
    EXPECT_EQ(entity->spawnTransform.position.z, 2.0f);
    EXPECT_EQ(entity->flags2 & 0x02, 0x02);
    EXPECT_EQ(entity->damageFactor, 0.0f) << "no parts, no factor";
}

TEST_F(CountedPartsTest, TheListValueSelectsOneOfThreeWorldLists) {
    struct Case {
        uint64_t value;
        int32_t entry;
    };
    const Case cases[] = {
        {CountedPartsEntity::kListA, 64}, {CountedPartsEntity::kListB, 67}, {CountedPartsEntity::kListC, 66}};
    // The entries are not in the order of the values: the second value leads to 67 and the third
    // to 66.
    for (const Case& c : cases) {
        CountedPartsEntity* entity =
            Spawn(With(CountedPartsEntity::kWorldListKey, TypedValue::MakeKey(c.value)));
        ASSERT_NE(entity, nullptr);
        EXPECT_TRUE(WorldEntityList::Contains(WorldLists::Get(c.entry), entity)) << c.entry;
        EXPECT_EQ(entity->list, WorldLists::Get(c.entry));
    }
    CountedPartsEntity* none = Spawn();
    EXPECT_EQ(none->list, nullptr) << "the default value selects none";
    // The first entity made is the one from the kListA case and the only one in entry 64, so
    // destroying it must bring that count to 0.
    CountedPartsEntity* first = static_cast<CountedPartsEntity*>(made_[0]);
    Entity::Destroy(first);
    made_.erase(made_.begin());
    EXPECT_EQ(WorldLists::Get(64)->count, 0) << "an entity leaves its list when it goes";
}

TEST_F(CountedPartsTest, EventsAboveTheThresholdAreScaledInPlaceBeforeTheParentTakesThem) {
    // These parts live on the test's stack and are only lent to the entity below.
    BodyPart part{};
    BodyPartList parts{1, &part};
    SpawnParameterSet values = With(CountedPartsEntity::kDamageFactorKey, TypedValue::MakeFloat(3.0f));
    CountedPartsEntity* plain = Spawn(values);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(SendEvent(plain, 1, 2.0f), 2.0f) << "a factor read without parts stays 0: unscaled";
    EXPECT_EQ(plain->messagesTaken, 1u);

    // With parts the factor is read; the engine hands the parts over before the initialise.
    auto* entity = static_cast<CountedPartsEntity*>(TypeRegistry::Create(CountedPartsEntity::kTypeHash));
    ASSERT_NE(entity, nullptr);
    entity->physicsParts = &parts;
    SpawnResult result;
    entity->SpawnInit(&result, &values);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(entity->damageFactor, 3.0f);
    EXPECT_EQ(SendEvent(entity, 1, 2.0f), 6.0f);
    // The strength goes 2 x 3 = 6 as for kind 1, and ends at 3, so the extra factor for kind 2
    // works out at one half.
    EXPECT_EQ(SendEvent(entity, 2, 2.0f), 3.0f) << "kind 2 by the extra factor too";
    EXPECT_EQ(entity->messagesTaken, 2u);
    // The comparison is strict: a factor equal to the threshold leaves the strength at 2. The
    // message still goes to the parent, as the count of 3 shows.
    entity->damageFactor = CountedPartsEntity::kDamageThreshold;
    EXPECT_EQ(SendEvent(entity, 1, 2.0f), 2.0f) << "at the threshold: unscaled";
    EXPECT_EQ(entity->messagesTaken, 3u);
    // The borrowed parts are detached before the destructor runs. The memory is then given back
    // with the size of the type and an alignment of 32.
    entity->physicsParts = nullptr;
    entity->~CountedPartsEntity();
    MemFreeAligned(entity, sizeof(CountedPartsEntity), 32);
}

TEST_F(CountedPartsTest, TheAttachedObjectIsMadeFromTheResourceItsSourceNames) {
    const uint64_t source = 0x50;
    // Files resource 0xfeed under id 0x77 for this source. The entity can find it only if its
    // parameters hold both the id and the same source record.
    ResourceCatalog::File(&source, 0x77, 0xfeed);
    SpawnParameterSet values = With(CountedPartsEntity::kAttachedObjectKey, TypedValue::MakeKey(0x77));
    values.sourceRecord = &source;
    // The count is taken as a starting point, so the checks hold whatever number of objects is
    // already alive.
    const int32_t live = CreatedObjects::LiveCount();
    CountedPartsEntity* entity = Spawn(values);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->attachedObject, nullptr);
    EXPECT_EQ(entity->attachedObject->type, CountedPartsEntity::kAttachedObjectType);
    EXPECT_EQ(entity->attachedObject->resource, 0xfeedu);
    EXPECT_EQ(entity->attachedObject->scriptId, entity->scriptId);
    EXPECT_EQ(entity->attachedObject->storedId[0], 0x77u);
    EXPECT_EQ(CreatedObjects::LiveCount(), live + 1);
    // An id the source does not name makes nothing.
    SpawnParameterSet unnamed = With(CountedPartsEntity::kAttachedObjectKey, TypedValue::MakeKey(0x78));
    unnamed.sourceRecord = &source;
    EXPECT_EQ(Spawn(unnamed)->attachedObject, nullptr);
    Entity::Destroy(entity);
    // The entity with the object was spawned first, so it is the first element. The second one
    // stays for TearDown and adds nothing to the live count, since it made no object.
    made_.erase(made_.begin());
    EXPECT_EQ(CreatedObjects::LiveCount(), live);
}

TEST_F(CountedPartsTest, TheResetRefreshesTheAnimationAndStartsTheResetClip) {
    CountedPartsEntity* entity = Spawn({}, true);
    ASSERT_NE(entity, nullptr);
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    SpawnResult result;
    // Called directly on an entity that has finished spawning, so the single refresh and the clip
    // checked below can be put down to this call.
    entity->ResetAnimation(&result);
    EXPECT_EQ(AnimGraphSettings::GetRefreshCount(animation), 1u);
    const AnimSource* source =
        GetAnimSource(AnimationComponent::FindParameter(animation, CountedPartsEntity::kVariantParameter));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip, CountedPartsEntity::kResetClip);
}

// Two limbs pulled toward two keyed points of a linked entity.
class TwoLimbTest : public CountedPartsTest {
protected:
    // Both limbs run from bone 0, one unit up, to bone 1 at the origin, so each has a reach of (0,
    // -1, 0). The skeleton points into the fixture's arrays, which must live as long as an entity
    // uses the pose.
    void SetUp() override {
        CountedPartsTest::SetUp();
        bones_[0] = Transform{Vec4{0.0f, 1.0f, 0.0f, 1.0f}, Quat{}};
        bones_[1] = Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
        skeleton_.boneCount = 2;
        skeleton_.boneNames = names_;
        skeleton_.boneTransforms = bones_;
        skeleton_.limbEnds = ends_;
        skeleton_.limbRoots = roots_;
        skeleton_.limbCount = 2;
        pose_.skeleton = &skeleton_;
    }
    // Builds the limb entity by hand and links it to a plain prop that has one keyed point, 0xaa
    // at (5, 0, 0). The link record and the logic component are set after SpawnInit, and the logic
    // component needs its entity pointer before the first Tick.
    TwoLimbPartsEntity* SpawnLinked(WorldEntity** target) {
        *target = SpawnPlain();
        ParameterSet::Set(&points_, 0xaa, Vec4{5.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        Entity::SetPointParameterSet(*target, &points_);
        link_.linked = (*target)->GetHandle();
        // The limb set-up reads the pose when the initialise runs.
        auto* entity = static_cast<TwoLimbPartsEntity*>(TypeRegistry::Create(TwoLimbPartsEntity::kTypeHash));
        Entity::SetPoseComponent(entity, &pose_);
        SpawnResult result;
        SpawnParameterSet none{};
        entity->SpawnInit(&result, &none);
        entity->linkRecord = &link_;
        entity->logicComponent = entity->CreateLogicComponent(nullptr);
        entity->logicComponent->entity = entity;
        // Ownership goes to owned_ and not to made_, because this entity must be taken down by
        // destructor and MemFreeAligned, not by Entity::Destroy.
        owned_ = entity;
        return entity;
    }
    void TearDown() override {
        // The pose, the logic component, the entity and its memory are released in that order,
        // since each step still needs the entity's address. A test that has already freed the
        // entity sets owned_ to null to skip this.
        if (owned_ != nullptr) {
            Entity::SetPoseComponent(owned_, nullptr);
            delete owned_->logicComponent;
            owned_->~TwoLimbPartsEntity();
            MemFreeAligned(owned_, sizeof(TwoLimbPartsEntity), 32);
        }
        // The point set is a member of this fixture, so the targets must let go of it before the
        // base class destroys them.
        for (WorldEntity* target : plain_) Entity::SetPointParameterSet(target, nullptr);
        CountedPartsTest::TearDown();
    }
    WorldEntity* SpawnPlain() {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, Transform{});
        SpawnParams::Init(&params);
        WorldEntity* made = SpawnEntity(&params);
        made_.push_back(made);
        // The prop is noted in two lists: made_ for its destruction and plain_ for dropping its
        // point set. A test that destroys it early must erase it from both.
        plain_.push_back(made);
        return made;
    }
    static void Send(TwoLimbPartsEntity* entity, uint64_t id, const TypedValue& argument = TypedValue{}) {
        NamedMessage message;
        message.id = id;
        // An empty value is sent as a message without arguments, which is how the tests reach the
        // handler's case for a missing argument.
        message.argCount = argument.IsEmpty() ? 0 : 1;
        message.args[0] = argument;
        entity->HandleMessage(&message);
    }

    uint64_t names_[2] = {1, 2};
    Transform bones_[2];
    int8_t ends_[2] = {1, 1};
    int8_t roots_[2] = {0, 0};
    Skeleton skeleton_{};
    PoseComponent pose_;
    ParameterSet points_;
    EntityLinkRecord link_;
    TwoLimbPartsEntity* owned_ = nullptr;
    std::vector<WorldEntity*> plain_;
};

TEST_F(TwoLimbTest, PointKeyMessagesStoreTheirArgumentOrZero) {
    TwoLimbPartsEntity* entity = Spawn<TwoLimbPartsEntity>();
    ASSERT_NE(entity, nullptr);
    Send(entity, TwoLimbPartsEntity::kSetPointKeyA, TypedValue::MakeKey(0xaa));
    Send(entity, TwoLimbPartsEntity::kSetPointKeyB, TypedValue::MakeKey(0xbb));
    EXPECT_EQ(entity->pointKeyA, 0xaau);
    EXPECT_EQ(entity->pointKeyB, 0xbbu);
    // The keys hold 0xaa and 0xbb at this point, so the zeros below show that a message without an
    // argument clears a key and does not just leave it unset.
    Send(entity, TwoLimbPartsEntity::kSetPointKeyA);
    Send(entity, TwoLimbPartsEntity::kSetPointKeyB);
    EXPECT_EQ(entity->pointKeyA, 0u);
    EXPECT_EQ(entity->pointKeyB, 0u);
    Send(entity, TwoLimbPartsEntity::kBlendIn);
    EXPECT_EQ(entity->blendTarget, 1.0f);
    Send(entity, TwoLimbPartsEntity::kBlendOut);
    EXPECT_EQ(entity->blendTarget, 0.0f);
    EXPECT_EQ(entity->messagesTaken, 0u) << "handled ids stop here";
    EXPECT_EQ(entity->tickMode, 3);
}

TEST_F(TwoLimbTest, TheBlendMovesAtMostTheFrameTimesTheRateAndPullsTheLimbs) {
    WorldEntity* target = nullptr;
    TwoLimbPartsEntity* entity = SpawnLinked(&target);
    ASSERT_EQ(entity->limbs[0].endJoint, 1);
    Send(entity, TwoLimbPartsEntity::kSetPointKeyA, TypedValue::MakeKey(0xaa));
    // Blend 0: the limbs stay untouched.
    entity->logicComponent->Tick();
    EXPECT_EQ(entity->limbs[0].updateCount, 0u);
    EXPECT_EQ(entity->linked, target->GetHandle()) << "taken from the link record";

    Send(entity, TwoLimbPartsEntity::kBlendIn);
    entity->logicComponent->Tick();
    EXPECT_FLOAT_EQ(entity->blend, 0.2f);  // 0.1 s at rate 2
    // Limb 0 reaches from its root (0, 1, 0) to its end (0, 0, 0): the goal is that reach from the
    // keyed point (5, 0, 0).
    EXPECT_EQ(entity->limbs[0].target, (Vec4{5.0f, -1.0f, 0.0f, 1.0f}));
    // The weight of the pull equals the blend, so a limb moves over gradually and not in one jump.
    EXPECT_FLOAT_EQ(entity->limbs[0].targetWeight, 0.2f);
    EXPECT_EQ(entity->limbs[0].transformJoint, 1);
    EXPECT_EQ(entity->limbs[0].resultApplies, 1u);
    EXPECT_EQ(entity->limbs[1].resultApplies, 1u);
    // From 0.2 the blend needs four more steps of 0.2 to reach 1. The remaining ticks show that it
    // stops there and does not overshoot.
    for (int32_t i = 0; i < 10; ++i) entity->logicComponent->Tick();
    EXPECT_EQ(entity->blend, 1.0f);

    // The linked entity gone: the limbs are left alone.
    Entity::SetPointParameterSet(target, nullptr);
    Entity::Destroy(target);
    std::erase(made_, target);
    std::erase(plain_, target);
    const uint32_t applied = entity->limbs[0].updateCount;
    entity->logicComponent->Tick();
    EXPECT_EQ(entity->limbs[0].updateCount, applied);
}

TEST_F(CountedPartsTest, TheBoneOptionFilesTheNamedBoneAndAModelOfPartsRaisesTheFloor) {
    CountedPartsEntity* entity = Spawn({}, true);
    ASSERT_NE(entity, nullptr);
    const uint64_t names[2] = {0xb0, 0xb1};
    const Transform bones[2] = {};
    Skeleton skeleton{};
    skeleton.boneCount = 2;
    skeleton.boneNames = names;
    skeleton.boneTransforms = bones;
    PoseComponent pose;
    pose.skeleton = &skeleton;
    ParameterSet set;
    Entity::SetPoseComponent(entity, &pose);
    Entity::SetPointParameterSet(entity, &set);
    const SpawnParameterSet option = With(CountedPartsEntity::kBoneOptionKey, TypedValue::MakeKey(0xb0));
    entity->ApplyBoneOption(&option);
    EXPECT_EQ(set.mode, 1);
    uint8_t index = ParameterSet::kNoIndex;
    // The bone sits at index 0, which must count as found; a check that took 0 for "none" would
    // file nothing.
    EXPECT_TRUE(ParameterSet::TryGet(&set, 0xb0, &index)) << "bone 0 is a bone";
    ModelPart parts[2];
    ModelComponent model;
    // The capacity expected below comes from these two parts: the model's part count is the lower
    // bound for the declared variants.
    model.partCount = 2;
    model.parts = parts;
    Entity::SetModelComponent(entity, &model);
    AnimationComponent animation{};
    SpawnResult result;
    entity->SetUpAnimation(&animation, &result);
    EXPECT_EQ(AnimationComponent::FindParameter(&animation, CountedPartsEntity::kVariantParameter)->capacity,
              2);
    // The model, set and pose are locals of this test, while the entity lives on until TearDown,
    // so all three must be detached before the test returns.
    Entity::SetModelComponent(entity, nullptr);
    Entity::SetPointParameterSet(entity, nullptr);
    Entity::SetPoseComponent(entity, nullptr);
}

TEST_F(TwoLimbTest, RelocationMovesBothLimbsOwners) {
    WorldEntity* target = nullptr;
    TwoLimbPartsEntity* entity = SpawnLinked(&target);
    // The target block has the same 32-byte alignment with which the original block is freed. It
    // is static storage, so the copy gets a destructor call but its memory is not freed.
    alignas(32) static unsigned char moved[sizeof(TwoLimbPartsEntity)];
    auto* copy = static_cast<TwoLimbPartsEntity*>(RelocateEntity(entity, sizeof(TwoLimbPartsEntity), moved));
    // Each limb keeps a pointer to its entity. A plain copy of the bytes would leave it aimed at
    // the old block, which is freed below.
    EXPECT_EQ(copy->limbs[0].owner, copy);
    EXPECT_EQ(copy->limbs[1].owner, copy);
    // The copy is the entity now: it is taken down there, and what the engine kept beside the
    // old address is dropped before that block is freed.
    Entity::SetPoseComponent(copy, nullptr);
    delete copy->logicComponent;
    copy->~TwoLimbPartsEntity();
    Entity::SetPoseComponent(owned_, nullptr);
    Entity::ForgetState(owned_);
    MemFreeAligned(owned_, sizeof(TwoLimbPartsEntity), 32);
    // Tells TearDown that nothing is left to release; otherwise it would destroy the entity a
    // second time through the old address.
    owned_ = nullptr;
}

TEST_F(CountedPartsTest, AParentRefusalOfCodeOneStopsTheSpawn) {
    // Spawn gives null and records nothing in made_, and the spawned count stays at 0, so the
    // refusal comes before the entity is counted.
    EXPECT_EQ(Spawn(With(kSpawnRefusedKey, TypedValue::MakeInt(1))), nullptr);
    EXPECT_EQ(GetCountedPartsCounts().spawned, 0);
}

}  // namespace
