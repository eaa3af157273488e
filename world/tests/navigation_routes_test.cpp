/*
 * Checks which routes a character accepts and what each does to its navigation target. SetUp
 * raises the probe bit, a route is requested through the manager, and the bit's loss then shows
 * that the target flag was refreshed. The target's own refreshes count is a separate sign.
 */
#include <gtest/gtest.h>

#include "engine/navigation/navigation_target.h"
#include "world/tests/world_fixture.h"

namespace {

// Routes of an unbound character: a target flag refresh probes the target, which such a
// character never reaches, so the probe's bit goes.
class NavigationRoutesTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        character_.updateFlagsB = Character::kNavProbeOk;
    }
    bool Refreshed() const { return (character_.updateFlagsB & Character::kNavProbeOk) == 0; }

    Character character_;
    Character target_;
    int object_ = 0;
};

TEST_F(NavigationRoutesTest, ALockedRouteKeepsItsTarget) {
    character_.navFlags = Character::kNavRouteLocked;
    WorldEntityManager::RouteToEntity(manager_, &character_, &target_);
    // The object route reports the refusal as false; for the entity route, only the untouched
    // target and the probe bit show that it was refused.
    EXPECT_FALSE(WorldEntityManager::RouteToObject(manager_, &character_, &object_, 7));
    EXPECT_TRUE(NavigationTarget::IsEmpty(&character_.navigationTarget));
    EXPECT_EQ(character_.navigationTarget.refreshes, 0u);
    EXPECT_FALSE(Refreshed());
}

TEST_F(NavigationRoutesTest, AnEntityRouteRefreshesTheTargetFlagAndAnObjectRouteReplacesIt) {
    character_.navFlags = static_cast<uint8_t>(~Character::kNavRouteLocked);  // only the lock counts
    WorldEntityManager::RouteToEntity(manager_, &character_, &target_);
    EXPECT_EQ(character_.navigationTarget.entity, target_.GetHandle());
    EXPECT_EQ(character_.navigationTarget.refreshes, 1u);
    EXPECT_TRUE(Refreshed());

    // The entity route cleared the bit, so it is raised again; otherwise Refreshed would still
    // report that earlier refresh.
    character_.updateFlagsB = Character::kNavProbeOk;
    EXPECT_TRUE(WorldEntityManager::RouteToObject(manager_, &character_, &object_, 7));
    // The two kinds exclude each other: setting the object drops the entity handle.
    EXPECT_FALSE(character_.navigationTarget.entity.IsSet());
    EXPECT_EQ(character_.navigationTarget.object, &object_);
    EXPECT_EQ(character_.navigationTarget.value, 7u);
    EXPECT_FALSE(Refreshed()) << "an object route does not refresh the flag";

    WorldEntityManager::RouteToEntity(manager_, &character_, nullptr);
    EXPECT_TRUE(NavigationTarget::IsEmpty(&character_.navigationTarget)) << "no entity clears the route";
    EXPECT_EQ(character_.navigationTarget.refreshes, 2u);
}

}  // namespace
