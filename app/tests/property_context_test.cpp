/*
 * Checks where a property read gets its value when a context has two tables and overrides are set
 * for it. The fixture gives each source its own number for the shared key (10, 20 and 99), so the
 * number that comes back names the source that answered. Overrides are kept outside the context
 * and set for its address, which is why the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "app/property_context.h"

namespace {

constexpr uint64_t kShared = 1;  // in both tables
constexpr uint64_t kSecondOnly = 2;
constexpr uint64_t kOverridden = 3;  // in neither table, only overridden
constexpr uint64_t kObject = 4;
constexpr uint64_t kMissing = 9;

class PropertyContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        PropertyOverrides::Reset();
        PropertyOverrides::Set(&context_, PropertyEntry{kOverridden, 0, {33, 0}});
        // The tables hold this key too, so 99 must not come back from a read.
        PropertyOverrides::Set(&context_, PropertyEntry{kShared, 0, {99, 0}});
    }
    void TearDown() override { PropertyOverrides::Reset(); }

    int object_ = 0;
    // The shared key repeats here, once with a stored 0, so that first match, counting and
    // skipping the fallback give different answers. The length passed to the table below has to
    // follow this array.
    const PropertyEntry first_[4] = {
        {kShared, 0, {10, 0}},
        {kObject, PropertyEntry::kObjectTag, {reinterpret_cast<uintptr_t>(&object_), 0}},
        {kShared, 0, {0, 0}},
        {kShared, 0, {11, 0}},
    };
    // The float is stored as its bit pattern, which GetFloat turns back into 2.5 without a numeric
    // conversion.
    const PropertyEntry second_[3] = {
        {kSecondOnly, 0, {std::bit_cast<uint32_t>(2.5f), 0}},
        {kShared, 0, {20, 0}},
        {kObject, 0, {1, 0}},
    };
    const PropertyTable firstTable_{first_, 4};
    const PropertyTable secondTable_{second_, 3};
    const PropertyContext context_{&firstTable_, &secondTable_};
};

TEST_F(PropertyContextTest, TheFirstTableWinsThenTheSecondThenOverridesWhereTheyApply) {
    EXPECT_EQ(PropertyContext::GetUInt64(&context_, kShared, 7), 10u);
    EXPECT_EQ(PropertyContext::GetFloat(&context_, kSecondOnly, 0.0f), 2.5f);
    EXPECT_TRUE(PropertyContext::HasKey(&context_, kSecondOnly));

    // Reads that take overrides: only when neither table has the key.
    EXPECT_EQ(PropertyContext::GetUInt64(&context_, kOverridden, 7), 33u);
    EXPECT_EQ(PropertyContext::GetInt32(&context_, kOverridden, 7), 33);
    EXPECT_EQ(PropertyContext::GetByte(&context_, kOverridden, 7), 33);
    // Reads that do not.
    EXPECT_EQ(PropertyContext::GetValue(&context_, kOverridden, 7), 7u);
    EXPECT_FALSE(PropertyContext::HasKey(&context_, kOverridden));
    const Vec4 fallback{1, 2, 3, 4};
    EXPECT_EQ(PropertyContext::GetVector(&context_, kOverridden, fallback).w, 4.0f);
    EXPECT_EQ(PropertyContext::GetInt32(&context_, kMissing, -5), -5);
}

TEST_F(PropertyContextTest, ObjectsNeedTheirTag) {
    EXPECT_EQ(PropertyContext::GetObject(&context_, kObject, nullptr), &object_);
    // Without the first table only the untagged entry for the key is left; its 1 must not be
    // handed out as a pointer.
    const PropertyContext secondOnly{nullptr, &secondTable_};
    int fallback = 0;
    EXPECT_EQ(PropertyContext::GetObject(&secondOnly, kObject, &fallback), &fallback);
}

TEST_F(PropertyContextTest, GetAllCollectsBothTablesInOrderSkippingTheFallbackUpToCapacity) {
    uint64_t out[8] = {};
    EXPECT_EQ(PropertyContext::GetAll(&context_, kShared, out, 8, 0), 3u);
    EXPECT_EQ(out[0], 10u);
    EXPECT_EQ(out[1], 11u);
    EXPECT_EQ(out[2], 20u);
    // Count takes no fallback, so the stored 0 counts as well: three entries in the first table
    // and one in the second.
    EXPECT_EQ(PropertyContext::Count(&context_, kShared), 4u);

    uint64_t small[2] = {5, 5};
    // With a capacity of 0 nothing may be written, so the 5 stays.
    EXPECT_EQ(PropertyContext::GetAll(&context_, kShared, small, 0, 0), 0u);
    EXPECT_EQ(small[0], 5u);
    // With another fallback the stored 0 counts and the 10 is skipped.
    EXPECT_EQ(PropertyContext::GetAll(&context_, kShared, small, 1, 10), 1u);
    EXPECT_EQ(small[0], 0u);
    EXPECT_EQ(small[1], 5u);
}

}  // namespace
