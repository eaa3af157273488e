#include "engine/motion/entity_attachment.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/entity.h"
#include "engine/world/entity_state.h"

namespace {

// The entity keeps the last usable transform it took; a broken one is refused and the last
// stands; the part it rides on is kept beside it, and both go with the entity's state.
TEST(EntityAttachmentTest, TheLastUsableTransformAndThePartAreKeptUntilTheStateGoes) {
    WorldEntity entity;
    Transform out;
    EXPECT_FALSE(Entity::GetAttachmentTransform(&entity, &out));
    Transform held;
    Transform::InitIdentity(&held);
    held.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    EXPECT_TRUE(Entity::SetAttachmentTransform(&entity, held));
    Transform turned = held;  // a unit rotation about each axis is taken
    for (const Quat& q :
         {Quat{0.6f, 0.0f, 0.0f, 0.8f}, Quat{0.0f, 0.6f, 0.0f, 0.8f}, Quat{0.0f, 0.0f, 0.6f, 0.8f}}) {
        turned.rotation = q;
        EXPECT_TRUE(Entity::SetAttachmentTransform(&entity, turned));
    }
    EXPECT_TRUE(Entity::SetAttachmentTransform(&entity, held));
    Transform broken = held;
    broken.rotation = Quat{0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_FALSE(Entity::SetAttachmentTransform(&entity, broken));
    broken = held;
    broken.position.x = std::nanf("");
    EXPECT_FALSE(Entity::SetAttachmentTransform(&entity, broken));
    ASSERT_TRUE(Entity::GetAttachmentTransform(&entity, &out));
    EXPECT_EQ(out.position.y, 2.0f);
    EXPECT_EQ(Entity::GetAttachmentCount(&entity), 5u);

    Entity::SetPartReference(&entity, 42);
    EXPECT_EQ(Entity::GetPartReference(&entity), 42u);
    Entity::ForgetState(&entity);
    EXPECT_FALSE(Entity::GetAttachmentTransform(&entity, &out));
    EXPECT_EQ(Entity::GetPartReference(&entity), 0u);
}

}  // namespace
