/*
 * Checks a component that publishes its owner's heading, in the owner's own frame, as a typed
 * value other code can look up. The fixture wires a heading record to a turned owner. A test sets
 * the heading, calls Start or Update, and reads the value back through FindValue. The published
 * entry lives among the typed objects, a store shared by the tests, so the fixture resets it on
 * both sides of each test and the release tests count what is left in it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "components/facing_value_component.h"
#include "engine/memory/memory.h"
#include "engine/motion/heading_record.h"

namespace {

constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

class FacingValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypedObjects::Reset();
        owner = new WorldEntity;
        // The owner is turned 45 degrees, halfway between +x and +z, so a heading left in world
        // space would not pass for one in the owner's frame.
        Quat::FromDirection(&owner->transform.rotation, Vec4{1.0f, 0.0f, 1.0f, 0.0f}, kUp, Quat::kAboutUp);
        Entity::SetHeadingRecord(owner, &heading);
        component = FacingValueComponent::Create();
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        // The record is a member of the fixture, so it is unlinked while the owner it is filed
        // under still exists.
        Entity::SetHeadingRecord(owner, nullptr);
        delete owner;
        TypedObjects::Reset();
    }

    TaggedVector Read() const {
        TaggedVector out;
        // A failed EXPECT does not end the function, so the null test below it keeps GetValue from
        // being reached without a value.
        const FacingValue* value = component->FindValue();
        EXPECT_NE(value, nullptr);
        if (value != nullptr) FacingValue::GetValue(value, &out);
        return out;
    }

    HeadingRecord heading;
    WorldEntity* owner = nullptr;
    FacingValueComponent* component = nullptr;
};

TEST_F(FacingValueTest, PublishesTheHeadingInTheOwnersFrameOnStartAndEachUpdate) {
    // Three units along the owner's forward axis: in its frame that is (0, 0, 3), which is
    // published at unit length as (0, 0, 1).
    heading.direction = Transform::Rotate(&owner->transform, Vec4{0.0f, 0.0f, 3.0f, 0.0f});
    component->Start(owner, 0);
    ASSERT_TRUE(component->HasEntry());
    TaggedVector out = Read();
    EXPECT_EQ(out.typeTag, FacingValue::kValueTag);
    EXPECT_NEAR(out.value.x, 0.0f, 3e-3f);  // one Newton step leaves a small error
    EXPECT_NEAR(out.value.z, 1.0f, 3e-3f);  // one Newton step leaves a small error
    EXPECT_EQ(out.value.y, 0.0f);
    EXPECT_EQ(out.value.w, 0.0f);

    // A heading to the owner's side, tilted: flattened and made unit length.
    heading.direction = Transform::Rotate(&owner->transform, Vec4{-2.0f, 5.0f, 0.0f, 0.0f});
    // In the owner's frame the heading is (-2, 5, 0). Dropping y leaves (-2, 0, 0), and unit
    // length makes it (-1, 0, 0).
    component->Update();
    out = Read();
    EXPECT_NEAR(out.value.x, -1.0f, 3e-3f);  // one Newton step leaves a small error
    EXPECT_NEAR(out.value.z, 0.0f, 3e-3f);   // one Newton step leaves a small error
    EXPECT_EQ(out.value.y, 0.0f);
}

TEST_F(FacingValueTest, AHeadingAlongTheOwnersUpAxisGivesTheZeroVector) {
    // Flattening (0, 4, 0) leaves no length at all, and dividing by that length would give NaN,
    // hence the check below.
    heading.direction = Vec4{0.0f, 4.0f, 0.0f, 0.0f};
    component->Start(owner, 0);
    const TaggedVector out = Read();
    EXPECT_EQ(out.value.x, 0.0f);
    EXPECT_EQ(out.value.z, 0.0f);
    EXPECT_FALSE(std::isnan(out.value.x));
}

TEST_F(FacingValueTest, WithoutAHeadingRecordTheOwnerFacesItsOwnForward) {
    Entity::SetHeadingRecord(owner, nullptr);
    component->Start(owner, 0);
    const TaggedVector out = Read();
    EXPECT_NEAR(out.value.z, 1.0f, 3e-3f);
    EXPECT_NEAR(out.value.x, 0.0f, 1e-4f);
}

TEST_F(FacingValueTest, ReleaseDestroysTheEntryAndItsValueOnce) {
    component->Start(owner, 0);
    EXPECT_EQ(TypedObjects::LiveCount(), 2);
    component->Release();
    EXPECT_FALSE(component->HasEntry());
    EXPECT_EQ(TypedObjects::LiveCount(), 0);
    EXPECT_EQ(component->FindValue(), nullptr);
}

TEST_F(FacingValueTest, AfterTheEngineDestroyedTheEntryUpdateAndReleaseTouchNothing) {
    component->Start(owner, 0);
    // The entry goes away without the component being told, so its handle stays set but stale.
    TypedObject::Destroy(static_cast<TypedObject*>(TypedHandle::Resolve(&component->entry)));
    // Counted after that destruction, so an increase would mean that Update or Release destroyed
    // something through the stale handle.
    const uint32_t destroyed = TypedObjects::DestroyedCount();
    // A new entry may take the freed slots: the stale handle must not reach it.
    FacingValueComponent* other = FacingValueComponent::Create();
    other->Start(owner, 0);
    component->Update();
    component->Release();
    EXPECT_FALSE(component->HasEntry());
    EXPECT_EQ(TypedObjects::DestroyedCount(), destroyed);
    EXPECT_NE(other->FindValue(), nullptr);
    other->Release();
    delete other;
}

TEST(FacingValueType, IsRegisteredUnderTheTypedValueBaseAndBuildsZeroFilledWithoutMemory) {
    TypeRegistry::Build();
    ClassDescriptor* facing = TypeRegistry::Find(FacingValue::kType);
    ASSERT_NE(facing, nullptr);
    EXPECT_TRUE(IsOfClass(TypeRegistry::RecordOf(facing), TypeRegistry::Find(kTypedValueType)));
    FacingValue* value = FacingValue::Create(nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % 32, 0u);
    EXPECT_EQ(value->value.x, 0.0f);
    // The block goes back to the heap it came from; a null value is no block.
    Allocator* heap = HeapScope::Current();
    const size_t before = heap->BytesInUse();
    FacingValue::DestroyOwned(value);
    EXPECT_LT(heap->BytesInUse(), before);
    FacingValue::DestroyOwned(nullptr);
}

}  // namespace
