#include "engine/core/callback_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_calls;

void First(int value) {
    g_calls.push_back(value);
}
void Second(int value) {
    g_calls.push_back(-value);
}

// A callback is kept once, in order, until the list is full; a reset empties it.
TEST(CallbackListTest, RegistersOnceInOrderUpToItsCapacity) {
    CallbackList<void (*)(int), 2> list;
    g_calls.clear();
    EXPECT_TRUE(list.Register(&First));
    EXPECT_TRUE(list.Register(&First));
    EXPECT_TRUE(list.Register(&Second));
    EXPECT_FALSE(list.Register([](int) {}));
    EXPECT_EQ(list.Count(), 2);
    list.Notify(3);
    EXPECT_EQ(g_calls, (std::vector<int>{3, -3}));
    list.Reset();
    list.Notify(4);
    EXPECT_EQ(g_calls.size(), 2u);
}

}  // namespace
