/*
 * Pins down how long an animation query can be reached. The first test drives an AnimQueryObject
 * directly, passing the tickets from Submit to GetResult and Release until the object is full. The
 * second reaches the object through an entity and checks that it is created once and dropped with
 * the entity's state.
 */
#include "engine/animation/anim_query.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"
#include "engine/world/entity.h"
#include "engine/world/entity_state.h"

namespace {

// Words 2 and 6 are the ones read back below to show that the contents were kept.
constexpr uint64_t kQuery[AnimQueryResult::kWords] = {3, 0, 0x5ae9eac9344ce1f7, 0, 0, 7, 8, 0};

// A ticket names its query until released, and never again after, even once its place holds
// another query; a full object answers the empty ticket, which names nothing.
TEST(AnimQueryObjectTest, ATicketNamesItsQueryUntilReleased) {
    AnimQueryObject object{};
    const AnimQueryTicket first = AnimQueryObject::Submit(&object, kQuery);
    const AnimQueryResult* held = AnimQueryObject::GetResult(&object, first);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->words[2], 0x5ae9eac9344ce1f7u);
    EXPECT_EQ(held->words[6], 8u);
    EXPECT_TRUE(AnimQueryObject::Release(&object, first));
    EXPECT_EQ(AnimQueryObject::GetResult(&object, first), nullptr);
    EXPECT_FALSE(AnimQueryObject::Release(&object, first)) << "released once";

    const AnimQueryTicket second = AnimQueryObject::Submit(&object, kQuery);
    // Only the low 32 bits are compared. The full words must still differ, since the first ticket
    // finds nothing while the second finds its query.
    EXPECT_EQ(static_cast<uint32_t>(second.word), static_cast<uint32_t>(first.word)) << "the place is reused";
    EXPECT_EQ(AnimQueryObject::GetResult(&object, first), nullptr) << "the old ticket stays stale";
    EXPECT_NE(AnimQueryObject::GetResult(&object, second), nullptr);

    // Starts at 1 because the second ticket still holds a place, so these submissions fill the
    // object exactly.
    for (int32_t i = 1; i < AnimQueryObject::kMaxQueries; ++i) AnimQueryObject::Submit(&object, kQuery);
    EXPECT_EQ(AnimQueryObject::Count(&object), AnimQueryObject::kMaxQueries);
    const AnimQueryTicket none = AnimQueryObject::Submit(&object, kQuery);
    EXPECT_EQ(none.word, AnimQueryTicket::kNone);
    EXPECT_EQ(AnimQueryObject::GetResult(&object, none), nullptr);
    EXPECT_FALSE(AnimQueryObject::Release(&object, none));
    EXPECT_EQ(AnimQueryObject::GetResult(nullptr, second), nullptr);
}

// Only an entity with an animation component has an object; it goes with the entity's state.
TEST(AnimQueryObjectTest, AnEntityWithAnimationHasOneObjectUntilItsStateIsForgotten) {
    WorldEntity plain;
    EXPECT_EQ(Entity::GetAnimQueryObject(&plain), nullptr);
    WorldEntity animated;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&animated, &animation);
    AnimQueryObject* object = Entity::GetAnimQueryObject(&animated);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Entity::GetAnimQueryObject(&animated), object);
    AnimQueryObject::Submit(object, kQuery);
    Entity::ForgetState(&animated);
    // The component is set again because an entity without one has no query object; the count of 0
    // then shows that the earlier query is gone.
    Entity::SetAnimationComponent(&animated, &animation);
    EXPECT_EQ(AnimQueryObject::Count(Entity::GetAnimQueryObject(&animated)), 0) << "a fresh object";
    // The component is declared after the entity and so destroyed first; it is detached while both
    // still exist.
    Entity::SetAnimationComponent(&animated, nullptr);
}

}  // namespace
