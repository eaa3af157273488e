/*
 * Checks the registry that finds markers by key and the small property list a marker carries. Both
 * have a fixed capacity and answer false when full. The registry hands back the very pointers it
 * was given, and the test owns the markers.
 */
#include <gtest/gtest.h>

#include "engine/data/marker_registry.h"

TEST(MarkerRegistry, FindsMarkersByKeyAndRefusesKeyZeroAndDuplicates) {
    MarkerRegistry registry;
    MarkerObject a;
    a.key = 0x11;
    MarkerObject twin;
    twin.key = 0x11;
    // Its key is left at the default, 0, which the registry does not accept.
    MarkerObject none;
    EXPECT_TRUE(MarkerRegistry::Register(&registry, &a));
    EXPECT_FALSE(MarkerRegistry::Register(&registry, &twin)) << "a key already held";
    EXPECT_FALSE(MarkerRegistry::Register(&registry, &none)) << "key 0";
    EXPECT_FALSE(MarkerRegistry::Register(&registry, nullptr));
    EXPECT_EQ(MarkerRegistry::Find(&registry, 0x11), &a);
    EXPECT_EQ(MarkerRegistry::Find(&registry, 0x12), nullptr);
    MarkerRegistry::Reset(&registry);
    EXPECT_EQ(MarkerRegistry::Find(&registry, 0x11), nullptr);
}

TEST(MarkerRegistry, AFullRegistryTakesNoMore) {
    // One marker more than the registry holds, so that the last registration has to fail.
    static MarkerObject markers[MarkerRegistry::kCapacity + 1];
    MarkerRegistry registry;
    for (int32_t i = 0; i <= MarkerRegistry::kCapacity; ++i) {
        // Keys start at 1 because key 0 would be refused for a different reason.
        markers[i].key = static_cast<uint64_t>(i + 1);
        EXPECT_EQ(MarkerRegistry::Register(&registry, &markers[i]), i < MarkerRegistry::kCapacity) << i;
    }
    EXPECT_EQ(MarkerRegistry::Find(&registry, MarkerRegistry::kCapacity),
              &markers[MarkerRegistry::kCapacity - 1]);
}

TEST(MarkerObject, PropertiesAreFoundSetAgainAndBoundedByTheirRoom) {
    MarkerObject marker;
    uint64_t value = 7;
    EXPECT_FALSE(MarkerObject::FindProperty(&marker, 0x1, &value));
    EXPECT_EQ(value, 7u) << "a missing property leaves the output alone";
    // Property i + 1 holds i * 10, so property 2 starts as 10 and the last one holds
    // (kPropertyCapacity - 1) * 10.
    for (int32_t i = 0; i < MarkerObject::kPropertyCapacity; ++i)
        EXPECT_TRUE(
            MarkerObject::SetProperty(&marker, static_cast<uint64_t>(i + 1), static_cast<uint64_t>(i * 10)));
    EXPECT_FALSE(MarkerObject::SetProperty(&marker, 0x99, 1)) << "no room for another";
    // Being full stops new keys alone: key 2 already has its place, and its value changes from 10
    // to 55.
    EXPECT_TRUE(MarkerObject::SetProperty(&marker, 2, 55)) << "an existing one is set again";
    ASSERT_TRUE(MarkerObject::FindProperty(&marker, 2, &value));
    EXPECT_EQ(value, 55u);
    ASSERT_TRUE(MarkerObject::FindProperty(&marker, MarkerObject::kPropertyCapacity, &value));
    EXPECT_EQ(value, static_cast<uint64_t>((MarkerObject::kPropertyCapacity - 1) * 10));
}
