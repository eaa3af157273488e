/*
 * Checks an entity's last action time before a record is posted, after it, and once the records
 * are forgotten.
 */
#include "engine/interaction/action_report.h"

#include <gtest/gtest.h>

#include "engine/world/entity_now.h"

namespace {

TEST(ActionReport, AnEntitysLastRecordIsStampedOnItsOwnClockAndForgotten) {
    WorldEntity actor;
    EXPECT_EQ(Entity::GetLastActionTime(&actor), kNeverTime);
    EntityClock clock{1, GameTime{42} << 32, 0};
    // The report posted below is empty, so the time read back has to come from this clock.
    actor.clock = &clock;
    Entity::PostActionRecord(&actor, ActionReport{});
    EXPECT_EQ(Entity::GetLastActionTime(&actor), GameTime{42} << 32);
    Entity::ForgetActionRecords(&actor);
    EXPECT_EQ(Entity::GetLastActionTime(&actor), kNeverTime);
}

}  // namespace
