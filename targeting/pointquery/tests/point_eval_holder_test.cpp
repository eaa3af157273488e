/*
 * Checks that a new point evaluation request carries the holder's owner and words and the caller's
 * arguments, starts without candidates, and comes back null when the current heap refuses memory.
 */
#include "targeting/pointquery/point_eval_holder.h"

#include <gtest/gtest.h>

#include "engine/memory/memory.h"

namespace {

class RefusingHeap : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
};

TEST(PointEvalRequestTest, ARequestCarriesItsHolderAndIsNullWithoutMemory) {
    WorldEntity owner;
    owner.id = 12;
    const PointEvalHolder holder{EntityHandle::FromEntity(&owner), 0x11, 0x22};
    // The test compares this pointer as an address, so a cast holder will do for a snapshot.
    const AttachedState* snapshot = reinterpret_cast<const AttachedState*>(&holder);
    const int data = 5;
    PointEvalRequest* request = CreatePointEvalRequest(&holder, snapshot, 0x33, &data);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->owner.Resolve(), &owner);
    EXPECT_EQ(request->wordA, 0x11u);
    EXPECT_EQ(request->wordB, 0x22u);
    EXPECT_EQ(request->snapshot, snapshot);
    EXPECT_EQ(request->value, 0x33u);
    EXPECT_EQ(request->data, &data);
    EXPECT_EQ(request->count, 0);  // an empty candidate set
    PointEvalRequest::Destroy(request);

    RefusingHeap refusing;
    // Creation allocates from the heap pushed last, and the pop must come before refusing goes out
    // of scope.
    HeapScope::Push(&refusing);
    EXPECT_EQ(CreatePointEvalRequest(&holder, snapshot, 0, nullptr), nullptr);
    HeapScope::Pop();
}

}  // namespace
