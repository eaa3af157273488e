#include "events/event_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/events/event_instance.h"
#include "engine/world/entity.h"
#include "events/event_context.h"

namespace {

int g_compares = 0;

int32_t CountingCompare(const void* a, const void* b) {
    ++g_compares;
    return CompareKeys(a, b);
}

std::vector<uint64_t> Values(const std::vector<void*>& pointers) {
    std::vector<uint64_t> values;
    for (void* p : pointers) values.push_back(*static_cast<uint64_t*>(p));
    return values;
}

// The stack is written only when a range is split: untouched entries keep their marker.
TEST(EventUtility, QuickSortSplitsOnlyRangesLongerThanSeven) {
    std::mt19937 random(7);
    for (int32_t count : {7, 8, 64}) {
        SCOPED_TRACE(count);
        std::vector<uint64_t> keys(static_cast<size_t>(count));
        for (uint64_t& key : keys) key = random() % 50;
        std::vector<void*> pointers;
        for (uint64_t& key : keys) pointers.push_back(&key);
        std::vector<SortRange> stack(static_cast<size_t>(count), SortRange{-1, -1});
        QuickSort(pointers.data(), count, &CompareKeys, stack.data());
        std::vector<uint64_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Values(pointers), expected);
        const auto written =
            std::count_if(stack.begin(), stack.end(), [](const SortRange& r) { return r.first != -1; });
        if (count == 7) {
            EXPECT_EQ(written, 0);
        } else if (count == 8) {
            EXPECT_EQ(written, 1);
        }
    }
}

TEST(EventUtility, BinarySearchFindsOrPointsBeforeTheKey) {
    g_compares = 0;
    void* const* insertion = nullptr;
    EXPECT_EQ(BinarySearch(nullptr, 0, nullptr, &CountingCompare, &insertion), nullptr);
    EXPECT_EQ(g_compares, 0);
    EXPECT_EQ(insertion, nullptr);

    uint64_t keys[] = {2, 4, 6, 8};
    void* array[] = {&keys[0], &keys[1], &keys[2], &keys[3]};
    const uint64_t six = 6;
    const uint64_t five = 5;
    const uint64_t one = 1;
    EXPECT_EQ(BinarySearch(array, 4, &six, &CompareKeys, nullptr), &array[2]);
    EXPECT_EQ(BinarySearch(array, 4, &five, &CompareKeys, &insertion), nullptr);
    EXPECT_EQ(insertion, &array[1]);
    EXPECT_EQ(BinarySearch(array, 4, &one, &CompareKeys, &insertion), nullptr);
    EXPECT_EQ(insertion, nullptr);  // nothing is before the key
}

TEST(EventUtility, NamesThenIndexesCompare) {
    const NamedIndex a{"alpha", 2};
    const NamedIndex b{"alpha", 5};
    const NamedIndex c{"beta", 0};
    const NamedIndex extreme{"alpha", INT32_MIN};
    EXPECT_LT(CompareNameThenIndex(&a, &b), 0);
    EXPECT_GT(CompareNameThenIndex(&c, &a), 0);
    EXPECT_EQ(CompareNameThenIndex(&a, &a), 0);
    EXPECT_LT(CompareNameThenIndex(&extreme, &b), 0);
}

TEST(EventUtility, PrepareInstanceReusesALiveInstanceOrStartsOne) {
    EventInstance::InitSystem();
    WorldEntity actor;
    actor.scriptId = 0x55;
    EventInstanceHandle made;
    PrepareInstance(&made, EventInstanceHandle::None, 0xabc, nullptr, &actor, 1);
    ASSERT_TRUE(made.IsLive());
    EXPECT_TRUE(EventInstance::TracksRoleKey(&made, kPrimaryRoleKey));
    EXPECT_TRUE(EventInstance::HasMember(&made, 0x55));
    EXPECT_EQ(EventInstance::GetOwner(made.id), &actor);
    EXPECT_EQ(made.instance->flags & EventInstance::kMembersBound, EventInstance::kMembersBound);

    EventInstanceHandle again;
    PrepareInstance(&again, made, 0xdef, nullptr, nullptr, 0);
    EXPECT_EQ(again.instance, made.instance);
    EXPECT_EQ(EventInstance::LiveCount(), 1);
    EventInstanceHandle::Release(&again);
    EventInstance::End(&made);
    EventInstanceHandle::Release(&made);
    EXPECT_EQ(EventInstance::LiveCount(), 0);
}

}  // namespace
