/*
 * Checks the view that Entity::AsCarrier fills in for an entity that carries others, and that it
 * refuses entities which do not, clearing the view as it does so.
 */
#include "engine/actors/carrier_view.h"

#include <gtest/gtest.h>

#include "engine/actors/carrier_seating.h"
#include "engine/world/world.h"

namespace {

TEST(CarrierView, ASeatCarrierShowsItsLiveOccupantsItsDriverAndItsFacing) {
    SeatCarrierEntity carrier;
    WorldEntity first;
    EntityHandle gone;
    {
        // The entity dies at the end of this block, leaving a handle that no longer resolves.
        WorldEntity leaving;
        gone = leaving.GetHandle();
    }
    CarrierView view;
    ASSERT_TRUE(Entity::AsCarrier(&carrier, &view));
    EXPECT_EQ(view.carrier, &carrier);
    EXPECT_EQ(view.occupantCount, 0);
    EXPECT_EQ(view.driver.Resolve(), nullptr);
    EXPECT_EQ(view.linkedItemLevel, CarrierView::kNoItemLevel);

    ASSERT_TRUE(SeatedEntity::AddOccupant(&carrier, first.GetHandle()));
    // The dead handle is accepted into the list; it is the view that leaves it out, counting 1 of
    // the 2 added.
    ASSERT_TRUE(SeatedEntity::AddOccupant(&carrier, gone));
    carrier.transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};  // a quarter turn
    ASSERT_TRUE(Entity::AsCarrier(&carrier, &view));
    EXPECT_EQ(view.occupantCount, 1) << "only the occupant that still exists";
    EXPECT_EQ(view.driver.Resolve(), &first) << "the first seat steers";
    // Half the turn is 45 degrees about y, so x = 2 * 0.7071 * 0.7071 = 1 and z = 1 - 2 * 0.5 = 0.
    EXPECT_NEAR(view.facing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(view.facing.z, 0.0f, 1e-5f);
}

TEST(CarrierView, NoSourceClaimsOtherEntitiesAndTheViewIsReset) {
    WorldEntity plain;
    SeatAnchorEntity anchor;
    CarrierView view;
    // A stale count shows whether a refused call still resets the view.
    view.occupantCount = 5;
    EXPECT_FALSE(Entity::AsCarrier(&plain, &view));
    EXPECT_EQ(view.occupantCount, 0);
    EXPECT_EQ(view.carrier, nullptr);
    EXPECT_FALSE(Entity::AsCarrier(&anchor, &view)) << "an anchor carries no one";
    EXPECT_FALSE(Entity::AsCarrier(nullptr, &view));
    EXPECT_FALSE(Entity::RegisterCarrierSource(nullptr));
}

}  // namespace
