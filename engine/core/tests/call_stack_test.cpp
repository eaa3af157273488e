/*
 * Captures the running call stack and checks both its text form and its frame order. Format must
 * write one line per frame, return the length it wrote and stay inside the buffer. A second
 * capture from a deeper call then shows which end of the stack comes first.
 */
#include "engine/core/call_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEST(CallStackTest, FramesAreWrittenOnePerLineAndTheTextIsCutToFit) {
    void* frames[64];
    const int32_t count = CallStack::Capture(frames, 64);
    ASSERT_GT(count, 1);
    EXPECT_EQ(CallStack::Capture(frames, 0), 0);
    char text[4096];
    const size_t length = CallStack::Format(frames, count, text, sizeof(text));
    EXPECT_EQ(length, std::strlen(text));
    const std::string lines(text);
    EXPECT_EQ(static_cast<int32_t>(std::count(lines.begin(), lines.end(), '\n')), count);
    EXPECT_EQ(lines.rfind("#0 ", 0), 0u);

    char small[8];
    // Eight bytes hold seven characters and the closing zero.
    EXPECT_EQ(CallStack::Format(frames, count, small, sizeof(small)), 7u);
    EXPECT_EQ(std::strlen(small), 7u);
    // With size 0 there is no room even for the closing zero, so the result is 0.
    EXPECT_EQ(CallStack::Format(frames, count, small, 0), 0u);
}

// The outermost frame comes first: a deeper capture shares the shallower one's first frames.
[[gnu::noinline]] int32_t CaptureDeeper(void** frames) {
    return CallStack::Capture(frames, 64);
}

TEST(CallStackTest, TheOutermostFrameComesFirst) {
    void* shallow[64];
    void* deep[64];
    const int32_t a = CallStack::Capture(shallow, 64);
    const int32_t b = CaptureDeeper(deep);
    // Equal counts are allowed, as when both captures fill all 64 entries.
    ASSERT_GE(b, a);
    EXPECT_EQ(shallow[0], deep[0]);
}

}  // namespace
