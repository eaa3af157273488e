#include "events/keyed_registries.h"

#include <gtest/gtest.h>

#include "events/event_service.h"

namespace {

TEST(KeyedRegistries, ObjectIndexSizeAndOccupancyEdges) {
    EXPECT_EQ(ObjectIndex::MemoryEstimate(), 25827u);
    // Buckets are rounded up to a multiple of 16: 641 nodes need 656 buckets.
    EXPECT_EQ(ObjectIndex::MemoryEstimate(641) - ObjectIndex::MemoryEstimate(640), (1 + 16 + 4) * 8u);

    struct Case {
        int32_t slot;  // -1: none set
    };
    for (const Case c : {Case{-1}, Case{0}, Case{63}, Case{64}, Case{4991}, Case{4992}, Case{4995}, Case{4999}}) {
        OccupancyBits bits{};
        if (c.slot >= 64 * OccupancyBits::kWords) bits.tail = static_cast<uint8_t>(1u << (c.slot - 4992));
        else if (c.slot >= 0) bits.words[c.slot / 64] = 1ull << (c.slot % 64);
        EXPECT_EQ(FirstSetBit(bits), c.slot);
    }
    OccupancyBits both{};
    both.words[77] = 1ull << 5;
    both.tail = 1;
    EXPECT_EQ(FirstSetBit(both), 77 * 64 + 5);
}

TEST(KeyedRegistries, ContentSetKeyFollowsTheFlag) {
    EventServiceShared* shared = GetEventServiceShared();
    const uint64_t savedKeys[2] = {shared->primaryScopeKey, shared->alternateScopeKey};
    const uint8_t savedFlag = shared->alternateContentSet;
    shared->primaryScopeKey = 11;
    shared->alternateScopeKey = 22;
    uint64_t key = 0;
    for (uint8_t flag : {0, 1, 0}) {
        shared->alternateContentSet = flag;
        ContentSet::CurrentKey(&key);
        EXPECT_EQ(key, flag != 0 ? 22u : 11u);
    }
    shared->primaryScopeKey = savedKeys[0];
    shared->alternateScopeKey = savedKeys[1];
    shared->alternateContentSet = savedFlag;
}

}  // namespace
