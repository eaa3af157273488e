/*
 * Checks that an entity's recorded instigator can be read back, is forgotten when an empty handle
 * is set and is no longer returned once it has been destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/effects/entity_instigator.h"
#include "engine/world/entity.h"

namespace {

TEST(EntityInstigator, AnInstigatorIsAnsweredOnlyWhileBothEntitiesLive) {
    WorldEntity shooter;
    EntityInstigator::Reset();
    auto shot = std::make_unique<WorldEntity>();
    EntityInstigator::Set(shot.get(), shooter.GetHandle());
    EXPECT_EQ(EntityInstigator::Get(shot.get()), &shooter);
    EntityInstigator::Set(shot.get(), EntityHandle{});
    EXPECT_EQ(EntityInstigator::Get(shot.get()), nullptr) << "an empty handle forgets it";

    EntityInstigator::Set(shot.get(), shooter.GetHandle());
    {
        // The inner scope destroys this entity right after its handle is stored, leaving a record
        // that leads to nothing.
        auto gone = std::make_unique<WorldEntity>();
        EntityInstigator::Set(shot.get(), gone->GetHandle());
    }
    EXPECT_EQ(EntityInstigator::Get(shot.get()), nullptr) << "the instigator is gone";
    EntityInstigator::Reset();
}

}  // namespace
