/*
 * Checks components that are attached to an entity and looked up by a type hash. An entity holds
 * at most one component per type, numbered from 0 in the order added, and each also has an id that
 * differs from the others compared here. Components go when their entity is destroyed or when
 * everything is reset, and a live entity's component keeps its address when another entity goes.
 */
#include "engine/world/typed_components.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/world/entity.h"

namespace {

constexpr uint64_t kTypeA = 0xa1;
constexpr uint64_t kTypeB = 0xb2;

class TypedComponentsTest : public ::testing::Test {
protected:
    // The components live in state shared by the tests, so it is cleared on both sides of each
    // one.
    void SetUp() override { Entity::ResetTypedComponents(); }
    void TearDown() override { Entity::ResetTypedComponents(); }
};

TEST_F(TypedComponentsTest, EachTypeIsFoundOnItsOwnEntityWithItsOwnIdentity) {
    auto first = std::make_unique<WorldEntity>();
    auto second = std::make_unique<WorldEntity>();
    TypedComponent* a = Entity::AddTypedComponent(first.get(), kTypeA);
    TypedComponent* b = Entity::AddTypedComponent(first.get(), kTypeB);
    TypedComponent* other = Entity::AddTypedComponent(second.get(), kTypeA);

    // Adding again is a lookup: it makes no second component and takes no index, so a caller may
    // add without finding first.
    EXPECT_EQ(Entity::AddTypedComponent(first.get(), kTypeA), a) << "a second add gives the one held";
    EXPECT_EQ(Entity::FindComponentOfType(first.get(), kTypeA), a);
    EXPECT_EQ(Entity::FindComponentOfType(first.get(), kTypeB), b);
    EXPECT_EQ(Entity::FindComponentOfType(second.get(), kTypeA), other);
    EXPECT_EQ(Entity::FindComponentOfType(second.get(), kTypeB), nullptr);
    EXPECT_EQ(Entity::FindComponentOfType(nullptr, kTypeA), nullptr);
    EXPECT_EQ(Entity::AddTypedComponent(nullptr, kTypeA), nullptr);
    EXPECT_NE(a->id, b->id);
    EXPECT_NE(a->id, other->id);
    EXPECT_EQ(a->index, 0u);
    EXPECT_EQ(b->index, 1u);
    EXPECT_EQ(other->index, 0u) << "indexes count each entity's own components";
}

TEST_F(TypedComponentsTest, AnEntityThatLeftTheWorldCarriesNoneAndANewOneStartsAfresh) {
    auto entity = std::make_unique<WorldEntity>();
    TypedComponent* held = Entity::AddTypedComponent(entity.get(), kTypeA);
    auto keeper = std::make_unique<WorldEntity>();
    TypedComponent* kept = Entity::AddTypedComponent(keeper.get(), kTypeB);
    entity.reset();

    // The allocator may give next the address that entity just had, so a lookup by address alone
    // could find the dead entity's component.
    auto next = std::make_unique<WorldEntity>();
    EXPECT_EQ(Entity::FindComponentOfType(next.get(), kTypeA), nullptr);
    TypedComponent* fresh = Entity::AddTypedComponent(next.get(), kTypeA);
    EXPECT_EQ(fresh->index, 0u);
    EXPECT_NE(fresh->id, 0u);
    EXPECT_EQ(Entity::FindComponentOfType(keeper.get(), kTypeB), kept)
        << "a live entity's component stays put";
    EXPECT_EQ(kept->typeHash, kTypeB);
    (void)held;

    Entity::ResetTypedComponents();
    EXPECT_EQ(Entity::FindComponentOfType(keeper.get(), kTypeB), nullptr) << "a reset drops them all";
}

TEST_F(TypedComponentsTest, TheIdentityCarriesTheIdThenTheIndexAndASignalIsKept) {
    auto entity = std::make_unique<WorldEntity>();
    Entity::AddTypedComponent(entity.get(), kTypeA);
    TypedComponent* component = Entity::AddTypedComponent(entity.get(), kTypeB);

    const TypedValue identity = MakeComponentIdentity(component);
    uint32_t index = 0;
    // The index sits in the four payload bytes from offset 8, after the 8-byte id; memcpy reads
    // them without an alignment demand. It is 1 because kTypeA was added first.
    std::memcpy(&index, identity.payload + 8, sizeof(index));
    EXPECT_EQ(identity.tag, ValueTag::Key);
    EXPECT_EQ(identity.GetKey(), component->id);
    EXPECT_EQ(index, 1u);

    SendComponentSignal(component, 0x77, identity);
    // A null component is ignored, so the count stays at 1 and the last signal at 0x77.
    SendComponentSignal(nullptr, 0x78, identity);
    EXPECT_EQ(component->signals, 1u);
    EXPECT_EQ(component->lastSignal, 0x77u);
    EXPECT_EQ(component->lastArgument.GetKey(), component->id);
}

}  // namespace
