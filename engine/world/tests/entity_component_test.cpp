/*
 * Checks the component's message count and state on a bare object, then its ownership by an
 * entity. The count belongs to the latest message and begins again with another message or a
 * trigger. An entity makes at most one component, gives it up when destroyed, and does not release
 * one it was merely pointed at.
 */
#include "engine/world/entity_component.h"

#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/world/entity.h"

namespace {

TEST(EntityComponent, CountsAMessageUntilTriggeredAndStartsAgainForAnother) {
    EntityComponent component;
    EntityComponent::Enter(&component, 1, 2);
    EXPECT_EQ(EntityComponent::QueryState(&component, 0), 1);
    EXPECT_EQ(EntityComponent::QueryState(&component, 1), 0) << "only its state is kept";
    EXPECT_EQ(component.enterOption, 2);

    EXPECT_EQ(EntityComponent::QueryCount(&component, 0xa), 1);
    EXPECT_EQ(EntityComponent::QueryCount(&component, 0xa), 2);
    EXPECT_EQ(EntityComponent::QueryCount(&component, 0xb), 1) << "another message counts anew";
    EntityComponent::Trigger(&component, 7);
    EXPECT_EQ(component.state, EntityComponent::kStateTriggered);
    EXPECT_EQ(component.lastTrigger, 7);
    // Without the trigger this second query for 0xb would give 2.
    EXPECT_EQ(EntityComponent::QueryCount(&component, 0xb), 1) << "a trigger starts the count again";
    EntityComponent::Enter(&component, 1, 1);
    EXPECT_EQ(component.state, 1);
    // Only the two Enter calls count here; the trigger changed the state without adding to enters.
    EXPECT_EQ(component.enters, 2u);
}

TEST(EntityComponent, AnEntityOwnsTheComponentMadeForItAndLeavesAnotherAlone) {
    ScopedAssertThrow assertThrow;
    EntityComponent* made = nullptr;
    {
        WorldEntity entity;
        EXPECT_EQ(Entity::GetMainComponent(&entity), nullptr);
        made = Entity::CreateMainComponent(&entity);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Entity::CreateMainComponent(&entity), made) << "one per entity";
        EXPECT_EQ(Entity::GetMainComponent(&entity), made);
        // A value other than the default, so that a component handed on uncleared would show up in
        // the later entity.
        made->state = 3;
    }
    // An entity made later, maybe at the same address, starts with none.
    WorldEntity later;
    EXPECT_EQ(Entity::GetMainComponent(&later), nullptr);
    EXPECT_EQ(Entity::CreateMainComponent(&later)->state, 0);

    EntityComponent own;
    WorldEntity other;
    other.mainComponent = &own;
    Entity::ReleaseMainComponent(&other);
    EXPECT_EQ(other.mainComponent, &own) << "a component the engine did not make stays";
    // The release left the pointer in place, so the test detaches its own component before the
    // entity is destroyed.
    other.mainComponent = nullptr;
}

}  // namespace
