/*
 * Checks a variable that has a default value and a list of overrides pushed by sources. The
 * strongest priority decides, a weight blends floats with the default, and an override ends by
 * removal, by time or with the entity that pushed it. Timed pushes read a replaceable clock, while
 * Expire is given the time to compare with.
 */
#include <gtest/gtest.h>

#include "engine/data/override_var.h"
#include "engine/world/entity.h"

namespace {

// Time stands still unless a test sets it, so expiry can be checked at exact moments.
GameTime g_now = 0;
GameTime TestClock() {
    return g_now;
}

}  // namespace

TEST(OverrideVar, HighestPriorityWinsAndASourceReplacesItsOwnPush) {
    OverrideVar var{};
    OverrideVar::InitInt(&var, -1);
    EXPECT_EQ(var.AsInt(), -1);
    const int32_t five = 5, seven = 7, nine = 9;
    OverrideVar::PushInt(0xa, &var, &seven, 150, 1.0f, 0, 0);
    OverrideVar::PushInt(0xb, &var, &five, 100, 1.0f, 0, 0);
    EXPECT_EQ(var.AsInt(), 7);
    // A second push from 0xa replaces its first one instead of adding.
    OverrideVar::PushInt(0xa, &var, &nine, 90, 1.0f, 0, 0);
    EXPECT_EQ(var.count, 2);
    // 0xa now stands at priority 90, below the 100 of 0xb, so the value falls from 7 to 5 and not
    // to the newest push, 9.
    EXPECT_EQ(var.AsInt(), 5);
    OverrideVar::RemoveSource(&var, 0xb);
    EXPECT_EQ(var.AsInt(), 9);
    // Setting up again gives the default and drops the overrides.
    OverrideVar::InitInt(&var, 3);
    EXPECT_EQ(var.count, 0);
    EXPECT_EQ(var.AsInt(), 3);
}

TEST(OverrideVar, FloatsBlendByWeightAndTimedOverridesExpire) {
    SetOverrideClock(&TestClock);
    g_now = SecondsToTime(10.0);
    OverrideVar var{};
    OverrideVar::InitFloat(&var, 1.0f);
    const float zero = 0.0f;
    OverrideVar::PushFloat(0xc, &var, &zero, 100, 0.25f, SecondsToTime(2.0), 0);
    // A weight of 0.25 moves a quarter of the way from the default to the override: 1.0 * 0.75 +
    // 0.0 * 0.25 = 0.75.
    EXPECT_FLOAT_EQ(var.AsFloat(), 0.75f);
    OverrideVar::Expire(&var, SecondsToTime(11.9));
    EXPECT_EQ(var.count, 1);
    // Pushed at 10 s for 2 s, the override is still there at 11.9 s and gone at exactly 12 s.
    OverrideVar::Expire(&var, SecondsToTime(12.0));
    EXPECT_EQ(var.count, 0);
    EXPECT_FLOAT_EQ(var.AsFloat(), 1.0f);
    // The clock is global; without this, later tests would keep reading g_now.
    SetOverrideClock(nullptr);
}

TEST(OverrideVar, AnEntitySourceEndsWithItsEntity) {
    OverrideVar var{};
    OverrideVar::InitBool(&var, false);
    // Allocated with new so that the test chooses the moment the entity dies.
    auto* source = new WorldEntity;
    const bool on = true;
    ASSERT_TRUE(OverrideVar::PushBoolForEntity(source, &var, &on, 150));
    EXPECT_TRUE(var.AsBool());
    OverrideVar::Expire(&var, 0);
    EXPECT_TRUE(var.AsBool());
    delete source;
    // The time is 0 as before, so the entity's end alone makes this call drop the override.
    OverrideVar::Expire(&var, 0);
    EXPECT_FALSE(var.AsBool());
}

TEST(OverrideVar, AKeyStartsFromItsDefaultAndASecondRemovalLeavesTheOtherSources) {
    OverrideVar var{};
    const uint64_t stale = 0x77, key = 0x1234567890abcdefull, other = 0xfedcba0987654321ull;
    OverrideVar::PushKey(0xa, &var, &stale, 100, 1.0f, 0, 0);
    // The default has its highest and lowest bits set, so a key squeezed through a narrower type
    // would not compare equal.
    OverrideVar::InitKey(&var, 0x8000000000000001ull);
    EXPECT_EQ(var.count, 0);
    EXPECT_EQ(var.AsKey(), 0x8000000000000001ull);

    OverrideVar::PushKey(0xa, &var, &key, 100, 1.0f, 0, 0);
    OverrideVar::PushKey(0xb, &var, &other, 150, 1.0f, 0, 0);
    OverrideVar::RemoveSource(&var, 0xb);
    // The removed entry's old slot must not count as 0xb's any more.
    OverrideVar::RemoveSource(&var, 0xb);
    EXPECT_EQ(var.count, 1);
    EXPECT_EQ(var.AsKey(), key);
    OverrideVar::RemoveSource(&var, 0xa);  // the first slot goes too
    EXPECT_EQ(var.count, 0);
    EXPECT_EQ(var.AsKey(), 0x8000000000000001ull);
}
