/*
 * Puts pointers to local objects into the service table and reads them back by id, with their
 * sizes. The table is shared by the process and holds the bare addresses, so the test that fills
 * it resets it before and after.
 */
#include "engine/core/services.h"

#include <gtest/gtest.h>

#include "engine/core/assert.h"

namespace {

TEST(ServiceLocatorTest, RegisterFindAndRemove) {
    ServiceLocator::Reset();
    int clock = 0;
    double store = 0;
    ServiceLocator::Register(1, &clock, sizeof(clock));
    ServiceLocator::Register(63, &store, sizeof(store));
    EXPECT_EQ(ServiceLocator::GetAs<int>(1), &clock);
    EXPECT_EQ(ServiceLocator::Get(63, 0), &store);
    EXPECT_EQ(ServiceLocator::GetSize(63), sizeof(store));
    EXPECT_EQ(ServiceLocator::Get(2), nullptr);

    // Registering null is how a service is removed; its size goes back to 0 too.
    ServiceLocator::Register(1, nullptr, 0);
    EXPECT_EQ(ServiceLocator::Get(1), nullptr);
    EXPECT_EQ(ServiceLocator::GetSize(1), 0u);

    ServiceLocator::Reset();
    EXPECT_EQ(ServiceLocator::Get(63), nullptr);
}

TEST(ServiceLocatorTest, IdsOutsideTheTableAreRefused) {
    int object = 0;
    // The nearest id on either side of the valid range 0 to kMaxServices - 1.
    for (int32_t id : {-1, ServiceLocator::kMaxServices}) {
        EXPECT_EQ(ServiceLocator::Get(id), nullptr) << id;
        EXPECT_EQ(ServiceLocator::GetSize(id), 0u) << id;
        // Turns a failed assertion into an exception for this scope, so the refusal can be
        // checked.
        ScopedAssertThrow asserts;
        EXPECT_THROW(ServiceLocator::Register(id, &object, sizeof(object)), AssertionFailure) << id;
    }
}

}  // namespace
