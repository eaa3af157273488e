#include "events/global_facts.h"

#include <gtest/gtest.h>

namespace {

// A name holds one table; a full registry and a null table are refused, and a table that
// leaves makes room for another.
TEST(GlobalFacts, ANameHoldsOneTableAndAFullRegistryRefusesMore) {
    GlobalFacts::Reset();
    LockedKeyVector tables[GlobalFacts::kCapacity + 1];
    EXPECT_EQ(GlobalFacts::Find(1), nullptr);
    EXPECT_FALSE(GlobalFacts::Register(1, nullptr));
    ASSERT_TRUE(GlobalFacts::Register(1, &tables[0]));
    EXPECT_FALSE(GlobalFacts::Register(1, &tables[1])) << "the name is taken";
    EXPECT_EQ(GlobalFacts::Find(1), &tables[0]);
    for (int32_t i = 1; i < GlobalFacts::kCapacity; ++i)
        ASSERT_TRUE(GlobalFacts::Register(i + 1, &tables[i]));
    EXPECT_FALSE(GlobalFacts::Register(100, &tables[GlobalFacts::kCapacity])) << "full";
    GlobalFacts::Unregister(1);
    EXPECT_EQ(GlobalFacts::Find(1), nullptr);
    EXPECT_EQ(GlobalFacts::Find(GlobalFacts::kCapacity), &tables[GlobalFacts::kCapacity - 1]);
    EXPECT_TRUE(GlobalFacts::Register(100, &tables[GlobalFacts::kCapacity]));
    // The world's table goes under its name once, and keeps what is written into it.
    GlobalFacts::Reset();
    GlobalFacts::RegisterWorldFacts();
    GlobalFacts::RegisterWorldFacts();
    LockedKeyVector* world = GlobalFacts::Find(GlobalFacts::kWorldFactsName);
    ASSERT_EQ(world, GlobalFacts::WorldFacts());
    SortedKeyInsertResult out;
    const uint64_t key = 7;
    LockedKeyVector::InsertOrAssign(world, &out, &key, TypedValue::MakeBool(true));
    EXPECT_EQ(LockedKeyVector::Size(world), 1u);
    GlobalFacts::Reset();
    EXPECT_EQ(GlobalFacts::Find(GlobalFacts::kWorldFactsName), nullptr);
    EXPECT_EQ(LockedKeyVector::Size(GlobalFacts::WorldFacts()), 0u);
}

}  // namespace
