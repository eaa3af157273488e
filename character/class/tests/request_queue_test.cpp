/*
 * Fills a queue to capacity with requests typed from 100 upward, then checks that one more is
 * refused and the first and last keep their types.
 */
#include "character/class/request_queue.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestQueue, AddsCopiesInOrderAndRefusesOnceFull) {
    RequestQueue queue;
    for (int32_t i = 0; i < RequestQueue::kCapacity; ++i) {
        RelayRequest request;
        request.type = 100 + static_cast<uint64_t>(i);
        ASSERT_TRUE(RequestQueue::Add(&queue, request)) << i;
        request.type = 0;  // the queue kept its own copy
    }
    RelayRequest late;
    late.type = 999;
    EXPECT_FALSE(RequestQueue::Add(&queue, late));
    EXPECT_EQ(queue.count, RequestQueue::kCapacity);
    EXPECT_EQ(queue.requests[0].type, 100u);
    EXPECT_EQ(queue.requests[RequestQueue::kCapacity - 1].type, 100u + RequestQueue::kCapacity - 1);
    // Never set above, so these are a new request's defaults, carried through the copy.
    EXPECT_EQ(queue.requests[0].index, -1);
    EXPECT_FALSE(queue.requests[0].subject.IsSet());
}

}  // namespace
