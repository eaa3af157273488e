#include "world/value_binding.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueBinding, ApplyingCopiesTheStoredOrTheDefaultValueIntoABoundSlotOnly) {
    ValueBinding unbound;
    unbound.stored = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(ApplyStoredOrDefaultValue(&unbound, false), nullptr);
    EXPECT_EQ(unbound.current.x, 0.0f) << "nothing changes without a target";

    Vec4 slot{9.0f, 9.0f, 9.0f, 9.0f};
    ValueBinding bound;
    bound.target = &slot;
    bound.stored = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(ApplyStoredOrDefaultValue(&bound, false), &slot);
    EXPECT_EQ(slot.y, 2.0f);
    EXPECT_EQ(bound.current.w, 4.0f);

    *GetDefaultBindingValue() = {5.0f, 6.0f, 7.0f, 8.0f};
    EXPECT_EQ(ApplyStoredOrDefaultValue(&bound, true), &slot);
    EXPECT_EQ(slot.x, 5.0f);
    EXPECT_EQ(bound.current.z, 7.0f);
    EXPECT_EQ(bound.stored.x, 1.0f) << "the stored value is kept for later";
    *GetDefaultBindingValue() = {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace
