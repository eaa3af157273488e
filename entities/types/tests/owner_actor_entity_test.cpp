#include "entities/types/owner_actor_entity.h"

#include <gtest/gtest.h>

#include "engine/actors/targetable_record.h"
#include "engine/bodies/entity_parts.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"
#include "entities/appstate/handle_operations.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"

namespace {

// Made as the engine makes them, so destroying one frees it.
OwnerActorEntity* MakeOwner() {
    auto* owner = static_cast<OwnerActorEntity*>(TypeRegistry::Create(OwnerActorEntity::kTypeHash));
    if (owner != nullptr) owner->engineOwned = 1;
    return owner;
}

WorldEntity* MakeEntity() {
    auto* entity = new WorldEntity;
    entity->engineOwned = 1;
    return entity;
}

// Counts its releases, so a test sees that the owner let go of it.
class CountedObject : public OwnedObject {
public:
    explicit CountedObject(int32_t* releases) : releases_(releases) {}
    ~CountedObject() override { ++*releases_; }

private:
    int32_t* releases_;
};

class OwnerActorTest : public testing::Test {
protected:
    void SetUp() override { ResetWorldState(); }
    void TearDown() override {
        Entity::FlushRemovalRequests();
        ResetWorldState();
    }
};

TEST_F(OwnerActorTest, TheClassIsFiledUnderItsHashesAndBuildsClean) {
    TypeRegistry::Build();
    const ClassDescriptor* owner = TypeRegistry::Find(OwnerActorEntity::kTypeHash);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->parentHash, OwnerActorBase::kTypeHash);
    EXPECT_EQ(owner->registrationWord, 256000u);
    ASSERT_NE(TypeRegistry::Find(OwnerActorBase::kTypeHash), nullptr);
    EXPECT_EQ(TypeRegistry::Create(OwnerActorBase::kTypeHash), nullptr) << "the base is abstract";

    OwnerActorEntity* entity = MakeOwner();
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(ActorEntity::Cast(entity), nullptr);
    EXPECT_EQ(OwnerActorEntity::Cast(entity), entity);
    EXPECT_NE(entity->dependantBlock, nullptr);
    EXPECT_EQ(entity->offset.w, 1.0f);
    EXPECT_FALSE(entity->linkedEntity.IsSet());
    EXPECT_EQ(entity->GetOwnKeyedValues(), nullptr) << "no keyed values before the set-up";
    WorldEntity plain;
    EXPECT_EQ(OwnerActorEntity::Cast(&plain), nullptr);
    Entity::Destroy(entity);
}

TEST_F(OwnerActorTest, DestroyingTheOwnerRemovesItsLiveDependantsAndReleasesWhatItOwns) {
    OwnerActorEntity* owner = MakeOwner();
    WorldEntity* first = MakeEntity();
    WorldEntity* last = MakeEntity();
    WorldEntity* gone = MakeEntity();
    owner->dependants[0] = first->GetHandle();
    owner->dependants[5] = gone->GetHandle();
    owner->dependants[31] = last->GetHandle();
    Entity::Destroy(gone);
    int32_t releases = 0;
    owner->ownedObject = new CountedObject(&releases);

    Entity::Destroy(owner);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(Entity::PendingRemovalCount(), 2u) << "the stale dependant is skipped";
    EXPECT_EQ(first->touched.load(), 1);
    EXPECT_EQ(last->touched.load(), 1);
    EXPECT_EQ(Entity::FlushRemovalRequests(), 2);
}

TEST_F(OwnerActorTest, ItsComponentHoldsItsArgumentAndTicksIt) {
    OwnerActorEntity* owner = MakeOwner();
    int argument = 0;
    LogicComponent* component = owner->CreateLogicComponent(&argument);
    ASSERT_NE(dynamic_cast<ComponentBase*>(component), nullptr);
    EXPECT_EQ(component->argument, &argument);
    component->entity = owner;
    component->Tick();
    delete component;
    Entity::Destroy(owner);
}

TEST_F(OwnerActorTest, AnOwnerWithoutOwnedObjectOrDependantsGoesQuietly) {
    OwnerActorEntity* owner = MakeOwner();
    Entity::Destroy(owner);
    EXPECT_EQ(Entity::PendingRemovalCount(), 0u);
}

TEST_F(OwnerActorTest, AccessorsAnswerFromTheOwnersFields) {
    OwnerActorEntity* owner = MakeOwner();
    OwnerActorEntity::PartLabel label;
    owner->GetPartLabel(&label);
    EXPECT_EQ(label.valid, 1);
    EXPECT_EQ(label.weight, 100.0f);
    EXPECT_EQ(label.name, 0x8dfeaf9950df0ffau);
    owner->modeWord = 3;
    EXPECT_EQ(owner->GetPartLabel(&label)->name, 0x20f8d119253bcc70u);

    EXPECT_FALSE(owner->CallOwnedOperation());
    AttachedStateC state;
    owner->attachedState = &state;
    EXPECT_TRUE(owner->CallOwnedOperation());
    owner->attachedState = nullptr;
    Entity::Destroy(owner);
}

TEST_F(OwnerActorTest, TheHeadPointIsTheHeadBonesRaisedAndTheTargetRecordLeavesWithTheOwner) {
    OwnerActorEntity* owner = MakeOwner();
    owner->transform.position = Vec4{1, 0, 2, 1};
    Vec4 point;
    owner->GetNamedBonePoint(&point);
    EXPECT_FLOAT_EQ(point.x, 1.0f) << "without a skeleton: the owner's place";
    const float rise = point.y;
    EXPECT_GT(rise, 0.0f);

    const uint64_t head = 0x48372f989dc9d75a;
    const Transform bone{Vec4{5, 6, 7, 1}, Quat{}};
    Skeleton skeleton{1, &head, &bone};
    PoseComponent pose;
    pose.skeleton = &skeleton;
    Entity::SetPoseComponent(owner, &pose);
    owner->GetNamedBonePoint(&point);
    EXPECT_FLOAT_EQ(point.x, 5.0f);
    EXPECT_FLOAT_EQ(point.y, 6.0f + rise);
    EXPECT_FLOAT_EQ(point.z, 7.0f);
    Entity::SetPoseComponent(owner, nullptr);

    auto* record = static_cast<TargetableRecord*>(MemAlloc(sizeof(TargetableRecord)));
    TargetableRecord::Construct(record);
    owner->targetable = record;
    Entity::AttachTargetable(owner, record);
    const void* gone = owner;
    Entity::Destroy(owner);
    EXPECT_EQ(Entity::GetTargetable(static_cast<const WorldEntity*>(gone)), nullptr);
}

}  // namespace

namespace {

TEST(HandleOpsTest, CopiesAndControllersAnswerOnlyForTheRightClass) {
    OwnerActorEntity* owner = MakeOwner();
    WorldEntity plain;
    const EntityHandle ownerHandle = owner->GetHandle();
    EntityHandle out{};
    EXPECT_EQ(*HandleOps::CopyIfClass(&out, ownerHandle, OwnerActorEntity::Descriptor()), ownerHandle);
    EXPECT_FALSE(HandleOps::CopyIfClass(&out, plain.GetHandle(), OwnerActorEntity::Descriptor())->IsSet());
    EXPECT_EQ(HandleOps::ResolveNoTouch(ownerHandle), owner);
    EXPECT_EQ(owner->touched.load(), 0);

    EXPECT_EQ(HandleOps::GetValidController(owner), nullptr);
    AttachedStateB controller;
    AttachedStateC other;
    owner->attachedState = &other;
    EXPECT_EQ(HandleOps::HandleToController(ownerHandle), nullptr) << "not of the controller class";
    owner->attachedState = &controller;
    EXPECT_EQ(HandleOps::HandleToController(ownerHandle), &controller);
    owner->attachedState = nullptr;
    Entity::Destroy(owner);
    EXPECT_EQ(HandleOps::HandleToController(ownerHandle), nullptr);
    EXPECT_FALSE(HandleOps::MakeNull(&out)->IsSet());
}

}  // namespace
