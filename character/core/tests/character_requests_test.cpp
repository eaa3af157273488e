#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/entity_targets.h"
#include "engine/world/pooled_records.h"

namespace {

int32_t Warnings(const ScopedLogCapture& capture) {
    int32_t n = 0;
    for (const LogLine& line : capture.Lines())
        n += line.text.find("character ") != std::string::npos ? 1 : 0;
    return n;
}

TEST(CharacterRequests, TheTopSlotPointerIsTheFirstSetFromIndexTwoDown) {
    struct Case {
        uint64_t slots[3];
        uint64_t top;
    };
    for (const Case& k : {Case{{0, 0, 0}, 0}, Case{{5, 0, 0}, 5}, Case{{5, 0, 7}, 7}, Case{{5, 6, 0}, 6}}) {
        Character c;
        for (int32_t i = 0; i < 3; ++i) Character::SetSlotPointer(&c, i, k.slots[i]);
        EXPECT_EQ(reinterpret_cast<uint64_t>(c.GetTopSlotPointer()), k.top);
    }
}

TEST(CharacterRequests, ANewRequestReleasesTheLiveOneAndAStaleHandleOnlyClears) {
    PooledRecords::Reset();
    Character c;
    Character::StartRequest(&c, 0x77, 3);
    PooledRecord* first = Character::GetActiveRequest(&c);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value64, 0x77u);
    EXPECT_EQ(first->value32, 3u);
    Character::StartRequest(&c, 0x78, 4);
    EXPECT_EQ(PooledRecords::LiveCount(), 1) << "the first request's record went back to the pool";
    EXPECT_EQ(Character::GetActiveRequest(&c)->value64, 0x78u);

    // The record released elsewhere: the handle is stale, so nothing more is released.
    PooledRecord* other = PooledRecords::Create(0x1);
    PooledRecords::Release(Character::GetActiveRequest(&c));
    Character::ReleaseActiveRequest(&c);
    EXPECT_EQ(c.activeRequest.pool, nullptr);
    EXPECT_EQ(PooledRecords::LiveCount(), 1) << "the unrelated record stays";
    PooledRecords::Release(other);
}

class UsedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ObjectId::Reset();
        object_.acceptsUsers = 1;
        ObjectId::Make(&object_);
    }
    void TearDown() override { ObjectId::Reset(); }

    Character c_;
    InteractiveEntity object_;
};

TEST_F(UsedObjects, ADelayedOrderIsStoredAndOneHeldStillIsWarnedOfOnce) {
    ScopedLogCapture capture;
    Character::SetUsedObject(&c_, {&object_, 5, 1, 2, 1});
    EXPECT_EQ(c_.usedObject, object_.id);
    EXPECT_EQ(c_.usedObjectDelay, 5u);
    EXPECT_EQ(c_.usedObjectArgs[1], 2);
    EXPECT_EQ(Warnings(capture), 0);

    Character::SetUsedObject(&c_, {&object_, 0, 0, 0, 0});
    EXPECT_EQ(Warnings(capture), 1);
    EXPECT_EQ(c_.usedObject, 0u) << "an order at once clears the stored one";
    EXPECT_EQ(c_.usesBegun, 1u);
}

TEST_F(UsedObjects, ARefusedOrUnregisteredObjectIsWarnedOfAndChangesNothing) {
    ScopedLogCapture capture;
    object_.acceptsUsers = 0;
    Character::SetUsedObject(&c_, {&object_, 5, 1, 2, 1});
    InteractiveEntity unknown;
    Character::SetUsedObject(&c_, {&unknown, 0, 0, 0, 0});
    Character::SetUsedObject(&c_, {nullptr, 0, 0, 0, 0});
    EXPECT_EQ(Warnings(capture), 3);
    EXPECT_EQ(c_.usedObject, 0u);
    EXPECT_EQ(c_.usesBegun, 0u);
}

}  // namespace
