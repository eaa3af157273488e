/*
 * Checks that applying a binding copies either its stored value or a default into the bound slot
 * and into its own current value, and returns the slot written, or null when nothing was copied.
 * The plain form shares one global default; the switched form takes it from its target, which must
 * also be enabled.
 */
#include "world/value_binding.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueBinding, ApplyingCopiesTheStoredOrTheDefaultValueIntoABoundSlotOnly) {
    ValueBinding unbound;
    unbound.stored = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(ApplyStoredOrDefaultValue(&unbound, false), nullptr);
    EXPECT_EQ(unbound.current.x, 0.0f) << "nothing changes without a target";

    // Nines appear in neither source, so a slot that was not written would show.
    Vec4 slot{9.0f, 9.0f, 9.0f, 9.0f};
    ValueBinding bound;
    bound.target = &slot;
    bound.stored = {1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(ApplyStoredOrDefaultValue(&bound, false), &slot);
    EXPECT_EQ(slot.y, 2.0f);
    EXPECT_EQ(bound.current.w, 4.0f);

    *GetDefaultBindingValue() = {5.0f, 6.0f, 7.0f, 8.0f};
    // The shared default was changed through its pointer, so the test restores it at the end for
    // later users.
    EXPECT_EQ(ApplyStoredOrDefaultValue(&bound, true), &slot);
    EXPECT_EQ(slot.x, 5.0f);
    EXPECT_EQ(bound.current.z, 7.0f);
    EXPECT_EQ(bound.stored.x, 1.0f) << "the stored value is kept for later";
    *GetDefaultBindingValue() = {0.0f, 0.0f, 0.0f, 1.0f};
}

TEST(ValueBinding, ASwitchedTargetTakesAValueOnlyWhileEnabledAndWithItsOwnDefault) {
    const Vec4 ownDefault{3.0f, 3.0f, 3.0f, 3.0f};
    SwitchedBindingTarget target;
    SwitchedValueBinding binding;
    binding.target = &target;
    binding.stored = {1.0f, 1.0f, 1.0f, 1.0f};
    target.defaultRecord = &ownDefault;
    EXPECT_EQ(ApplyStoredOrDefaultValueIfEnabled(&binding, false), nullptr) << "not enabled";
    target.flags = SwitchedBindingTarget::kEnabled;
    // The target is enabled now, so the missing default record alone causes the refusal.
    target.defaultRecord = nullptr;
    EXPECT_EQ(ApplyStoredOrDefaultValueIfEnabled(&binding, true), nullptr) << "no default record";
    // Both refused calls left the slot at zero.
    EXPECT_EQ(target.slot.x, 0.0f);

    target.defaultRecord = &ownDefault;
    EXPECT_EQ(ApplyStoredOrDefaultValueIfEnabled(&binding, true), &target.slot);
    EXPECT_EQ(target.slot.x, 3.0f) << "the target's own default, not the game's";
    EXPECT_EQ(ApplyStoredOrDefaultValueIfEnabled(&binding, false), &target.slot);
    EXPECT_EQ(target.slot.x, 1.0f);
    EXPECT_EQ(binding.current.x, 1.0f);
    binding.target = nullptr;
    EXPECT_EQ(ApplyStoredOrDefaultValueIfEnabled(&binding, true), nullptr);
}

}  // namespace
