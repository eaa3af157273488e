/*
 * Checks the callback routines by calling each one directly: the writers through their out
 * pointer, the answering ones by their result, and the addition against a table of sums that
 * crosses both ends of the 32-bit range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "character/class/callback_routines.h"
#include "entities/base/controller_math.h"

namespace {

TEST(CallbackRoutines, EachWritesOrAnswersItsFixedValue) {
    // Starts nonzero, so a routine that wrote nothing would fail the check.
    int32_t zero = 7;
    WriteZero32(&zero);
    EXPECT_EQ(zero, 0);
    const void* pointer = nullptr;
    WriteDefaultPointer(&pointer);
    EXPECT_NE(pointer, nullptr);
    EXPECT_EQ(pointer, GetDefaultCallbackObject()) << "one shared object for every caller";
    EXPECT_TRUE(ReturnTrue());
}

TEST(CallbackRoutines, AddValuesSumsAndWrapsRatherThanOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const struct {
        int32_t a;
        int32_t b;
        int32_t sum;
    } cases[] = {{2, 3, 5}, {-4, 1, -3}, {0, 0, 0}, {kMax, 1, kMin}, {kMin, -1, kMax}};
    for (const auto& k : cases) EXPECT_EQ(AddValues(k.a, k.b), k.sum) << k.a << " + " << k.b;
}

}  // namespace
