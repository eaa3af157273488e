/*
 * Checks how an entity's parent is found, by asking registered source functions in turn, and how a
 * part leads to the whole it belongs to. The sources are plain functions, so the tests steer them
 * through two globals that pair a child with its parent.
 */
#include "engine/world/entity_parent.h"

#include <gtest/gtest.h>

namespace {

// Two sources that name a parent only for the child a test hands them.
struct Named {
    const WorldEntity* child = nullptr;
    WorldEntity* parent = nullptr;
};
Named g_first;
Named g_second;

WorldEntity* FirstSource(const WorldEntity* entity) {
    return entity == g_first.child ? g_first.parent : nullptr;
}
WorldEntity* SecondSource(const WorldEntity* entity) {
    return entity == g_second.child ? g_second.parent : nullptr;
}

// An entity that is part of another.
class Part : public WorldEntity {
public:
    WorldEntity* GetRootEntity() override { return root; }
    WorldEntity* root = nullptr;
};

TEST(EntityParent, SourcesAreAskedInTheOrderTheyCameAndNullNamesNone) {
    // Static, so the sources are registered once even if the test is repeated; the && makes the
    // first one register before the second.
    static const bool registered =
        Entity::RegisterParentSource(&FirstSource) && Entity::RegisterParentSource(&SecondSource);
    ASSERT_TRUE(registered);
    EXPECT_TRUE(Entity::RegisterParentSource(&FirstSource)) << "a second registration is kept as the first";
    EXPECT_FALSE(Entity::RegisterParentSource(nullptr));

    WorldEntity child, a, b;
    EXPECT_EQ(Entity::GetParent(&child), nullptr) << "no source names one";
    EXPECT_EQ(Entity::GetParent(nullptr), nullptr);
    // Only the second source knows the child here, so the search has to go on past a source that
    // returns null.
    g_second = {&child, &b};
    EXPECT_EQ(Entity::GetParent(&child), &b);
    g_first = {&child, &a};
    EXPECT_EQ(Entity::GetParent(&child), &a) << "the first source answers first";
    // The sources stay registered after the test, so they must not keep the addresses of entities
    // about to be destroyed.
    g_first = {};
    g_second = {};
}

TEST(EntityParent, TheSubjectObjectIsTheEntityItIsPartOf) {
    WorldEntity whole;
    Part part;
    EXPECT_EQ(Entity::ResolveSubjectObject(&whole), &whole);
    EXPECT_EQ(Entity::ResolveSubjectObject(&part), &part) << "a part of nothing stands for itself";
    part.root = &whole;
    EXPECT_EQ(Entity::ResolveSubjectObject(&part), &whole);
    EXPECT_EQ(Entity::ResolveSubjectObject(nullptr), nullptr);
}

}  // namespace
