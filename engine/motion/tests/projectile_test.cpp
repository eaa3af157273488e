#include "engine/motion/projectile.h"

#include <gtest/gtest.h>

#include "engine/interaction/spawned_object.h"
#include "engine/world/world.h"

namespace {

class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpawnedObject::Descriptor();  // files the spawned object's type before a launch names it
        Projectile::ResetForTests();
    }
    void TearDown() override { Projectile::ResetForTests(); }
    static ProjectileLaunch LaunchOf(const WorldEntity& object) {
        ProjectileLaunch launch{};
        launch.object = object.GetHandle();
        launch.origin = Vec4{0, 0, 0, 1};
        return launch;
    }
};

// Of two flights only the one named goes on, from where its object is, with the new velocity
// for the time it had left; an object not in flight is refused.
TEST_F(ProjectileTest, ANewVelocityCarriesOnTheNamedFlightFromWhereItsObjectIs) {
    WorldEntity first;
    WorldEntity second;
    WorldEntity grounded;
    ASSERT_TRUE(Projectile::LaunchWithVelocity(LaunchOf(first), Vec4{1, 0, 0, 0}, 4.0f));
    ASSERT_TRUE(Projectile::LaunchWithVelocity(LaunchOf(second), Vec4{2, 0, 0, 0}, 4.0f));
    Projectile::StepAll(1.0f);
    EXPECT_FALSE(Projectile::SetVelocity(grounded.GetHandle(), Vec4{0, 0, 1, 0}));

    for (const WorldEntity* named : {&first, &second}) {
        const WorldEntity* other = named == &first ? &second : &first;
        const float reached = Projectile::FindFlight(named->GetHandle())->velocity.x;
        const float otherSpeed = Projectile::FindFlight(other->GetHandle())->velocity.x;
        ASSERT_TRUE(Projectile::SetVelocity(named->GetHandle(), Vec4{0, 0, 3, 0}));
        const ProjectileFlight* flight = Projectile::FindFlight(named->GetHandle());
        ASSERT_NE(flight, nullptr);
        EXPECT_FLOAT_EQ(flight->launch.origin.x, reached) << "from where the object got to";
        EXPECT_FLOAT_EQ(flight->velocity.z, 3.0f);
        EXPECT_FLOAT_EQ(flight->duration, 3.0f) << "the time it had left";
        EXPECT_FLOAT_EQ(Projectile::FindFlight(other->GetHandle())->velocity.x, otherSpeed)
            << "the other flies on";
    }
}

// A launched object of a type is spawned at the origin and flies until it is back at its
// height; a type that cannot be spawned launches nothing.
TEST_F(ProjectileTest, ALaunchOfATypeSpawnsItsObjectAndFliesItBackToItsHeight) {
    WorldEntity thrower;
    ProjectileSpawn spawn;
    spawn.type = 0x5eedbad;  // nothing registered under it
    spawn.thrower = thrower.GetHandle();
    Transform::InitIdentity(&spawn.origin);
    spawn.origin.position = Vec4{0, 2, 0, 1};
    spawn.velocity = Vec4{1, kProjectileGravity, 0, 0};
    EXPECT_EQ(Projectile::LaunchOfType(spawn), nullptr);
    EXPECT_EQ(Projectile::GetFlightCount(), 0);

    spawn.type = SpawnedObject::kTypeHash;
    WorldEntity* object = Projectile::LaunchOfType(spawn);
    ASSERT_NE(object, nullptr);
    const ProjectileFlight* flight = Projectile::FindFlightOf(thrower.GetHandle());
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->launch.object.Resolve(), object);
    EXPECT_FLOAT_EQ(flight->duration, 2.0f);
    Projectile::StepAll(2.0f);
    EXPECT_NEAR(object->transform.position.y, 2.0f, 1e-4f);
    Entity::Destroy(object);

    // Thrown level, it falls for the default time.
    spawn.velocity = Vec4{1, 0, 0, 0};
    object = Projectile::LaunchOfType(spawn);
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(Projectile::FindFlight(object->GetHandle())->duration, 1.0f);
    Entity::Destroy(object);
}

}  // namespace
