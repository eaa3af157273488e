#include "events/event_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/events/event_instance.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_context.h"
#include "events/tests/event_content_fixture.h"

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

TEST(EventUtility, KindNamesCoverZeroToThirtyFourAndOneTextElse) {
    const std::string other = KindName(kKindNameCount);
    EXPECT_EQ(KindName(-1), other);
    for (int32_t kind = 0; kind < kKindNameCount; ++kind) {
        EXPECT_NE(KindName(kind), other) << kind;
        if (kind > 0) {
            EXPECT_NE(std::string(KindName(kind)), KindName(kind - 1));
        }
    }
}

TEST(EventUtility, ParserCallbacksCountEntriesAndKeepTopLevelValues) {
    ResetParserCallbacks();
    for (int32_t kind : {1, 10, 1, 2, 1}) EXPECT_EQ(CountEntries(nullptr, kind), 1);
    EXPECT_EQ(CountedEntries(), 3);
    struct Call {
        int32_t kind;
        const char* value;
    };
    // Kind 1 opens at depth 0 and kind 2 at -1; each value goes one deeper.
    for (const Call& call : {Call{1, nullptr}, Call{10, "a"}, Call{10, "b"}, Call{1, nullptr}, Call{10, "c"},
                             Call{2, nullptr}, Call{10, "d"}, Call{10, "e"}, Call{10, "f"}})
        EXPECT_EQ(CollectTopLevel(nullptr, call.kind, call.value), 1);
    EXPECT_EQ(CollectedTopLevel(), (std::vector<std::string>{"a", "c", "e"}));
    ResetParserCallbacks();
    EXPECT_EQ(CountedEntries(), 0);
    EXPECT_TRUE(CollectedTopLevel().empty());
}

TEST(EventUtility, TheDumpWritesTheFirstNonEmptyListOfEachCategory) {
    const uint64_t allowKeys[] = {0x11, 0x22};
    const uint64_t blockKeys[] = {0x33};
    const NameKeyList empty{0, nullptr};
    const NameKeyList allow{2, allowKeys};
    const NameKeyList block{1, blockKeys};
    CategoryListPair lists[kListCategoryCount] = {};
    lists[2][0] = &empty;
    lists[2][1] = &allow;
    lists[15][0] = &block;
    lists[15][1] = &allow;
    const auto texts = [](const ScopedLogCapture& capture) {
        std::vector<std::string> lines;
        for (const LogLine& line : capture.Lines()) lines.push_back(line.text);
        return lines;
    };
    {
        ScopedLogCapture capture;
        DumpCategoryLists(lists);
        EXPECT_EQ(texts(capture),
                  (std::vector<std::string>{"event suppression lists:", "team 2:", "  0x0000000000000011",
                                            "  0x0000000000000022", "every team:", "  0x0000000000000033"}));
    }
    const CategoryListPair none[kListCategoryCount] = {};
    ScopedLogCapture capture;
    DumpCategoryLists(none);
    EXPECT_EQ(texts(capture),
              (std::vector<std::string>{"event suppression lists:", "no category lists a key"}));
}

class EventLevelStepTest : public EventContentFixture {};

TEST_F(EventLevelStepTest, OnlyALevelEventOfKindFiveRunsTheLevelStep) {
    int slotValue = 0;
    PointerSlots::Set(0x5107, &slotValue);
    void* found = nullptr;
    EXPECT_TRUE(OnLevelEventForService(nullptr, 4));
    EXPECT_EQ(PointerSlots::Get(&found, 0x5107), &slotValue);
    EXPECT_TRUE(OnLevelEventForService(nullptr, 5));
    EXPECT_EQ(PointerSlots::Get(&found, 0x5107), nullptr);
}

}  // namespace
