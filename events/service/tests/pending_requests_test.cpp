/*
 * Exercises the deferred queue store and the pending requests it holds: how they are created,
 * copied, counted and destroyed, and how the store's notes wrap around. The fixture registers a
 * counting heap under the request heap's id, so blocks that a test leaves behind show up as a
 * count other than zero at tear-down. The store comes from a shared accessor and outlives a single
 * test, which is why it is reset on both sides of each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/events/event_instance.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "events/event_context.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/service/tests/counting_heap.h"
#include "events/sorted_key_vector.h"

namespace {

class PendingRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapRegistry::Register(&kHeapId, &heap_);
        ResetDeferredQueueStoreForTests();
    }
    // The store is reset while the counting heap is still registered, so that the requests left in
    // it are given back to that heap before the blocks are counted.
    void TearDown() override {
        ResetDeferredQueueStoreForTests();
        HeapRegistry::Register(&kHeapId, nullptr);
        EXPECT_EQ(heap_.blocks, 0);
    }

    // A queued raise of the key for the entity in role 0.
    static PendingRaise* Raise(uint64_t key, const WorldEntity* primary, uint64_t round) {
        PendingRaise* request = PendingRaise::Create();
        request->eventKey = key;
        request->stamp = round;
        LockedKeyVector roles;
        KeyedValue records[1] = {};
        roles.vector = {records, 1, 0};
        SortedKeyInsertResult result;
        // A null entity is written as key 0, so the role record is there in either case.
        const TypedValue id = TypedValue::MakeKey(primary != nullptr ? primary->scriptId : 0);
        LockedKeyVector::Insert(&roles, &result, &kEventRoleKeys[0], &id);
        // The request gets its own copy because the role vector ends with this call.
        request->values = PendingEventRequest::CopyValuesWithRoom(&roles, 0);
        SortedKeyVector::Free(&roles.vector);
        return request;
    }

    static constexpr int32_t kHeapId = kPendingRequestHeap;
    CountingHeap heap_;
};

// Room for two records on an empty vector comes back as a capacity of 4, so the room granted can
// exceed the room asked for. With nothing to copy and no room asked, the result is null, and
// callers must read null as having no values.
TEST_F(PendingRequestsTest, ValueCopiesComeFromHeap106WithTheirRoom) {
    LockedKeyVector empty;
    LockedKeyVector* copy = PendingEventRequest::CopyValuesWithRoom(&empty, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->vector.capacity, 4u);
    EXPECT_EQ(copy->vector.count, 0u);
    EXPECT_EQ(heap_.blocks, 2);  // the header and the records
    PendingEventRequest::ReleaseValues(copy);
    EXPECT_EQ(PendingEventRequest::CopyValuesWithRoom(&empty, 0), nullptr);
    EXPECT_EQ(PendingEventRequest::CopyValues(&empty), nullptr);
    EXPECT_EQ(PendingEventRequest::CopyValues(nullptr), nullptr);
}

TEST_F(PendingRequestsTest, TheStoreHoldsNinetySixAndCountsMatchingRaises) {
    WorldEntity primary;
    primary.scriptId = 0x900;
    DeferredQueueStore* store = GetDeferredQueueStore();
    // The keys alternate between 0x10 and 0x11, so the 96 requests split into 48 under each key.
    for (int32_t i = 0; i < DeferredQueueStore::kCapacity; ++i)
        ASSERT_TRUE(DeferredQueueStore::Push(store, Raise(0x10 + static_cast<uint64_t>(i % 2), &primary, 0)));
    PendingRaise* refused = Raise(0x10, &primary, 0);
    EXPECT_FALSE(DeferredQueueStore::Push(store, refused));
    EXPECT_EQ(store->count, 96);
    // A refused push leaves the request with the caller, who has to destroy it; the accepted ones
    // are the store's to release.
    refused->Destroy();

    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kRaise, &primary, 0), 48u);
    WorldEntity other;
    other.scriptId = 0x901;
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kRaise, &other, 0), 0u);
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x12, PendingEventRequest::kRaise, &primary, 0), 0u)
        << "a key nothing was queued under";
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kRaise, nullptr, 0), 0u);
    // The raises were stamped 0, so a count for pass 1 finds none of them, though key and entity
    // agree.
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kRaise, &primary, 1), 0u);
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kInstanceStep, &primary, 0),
              0u);
    // With the queue switched off the count is 0 although the requests are still stored.
    DeferredQueueEnabled = 0;
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x10, PendingEventRequest::kRaise, &primary, 0), 0u);
}

TEST_F(PendingRequestsTest, StartsMatchByKeyPassAndAnOwnerThatStillResolvesToTheEntity) {
    WorldEntity owner;
    WorldEntity other;
    DeferredQueueStore* store = GetDeferredQueueStore();
    auto start = [&](uint64_t key, const EntityHandle& by) {
        PendingStart* record = PendingStart::Create();
        record->request.key = key;
        record->stamp = 0;
        record->owner = by;
        // A failed assertion leaves just this lambda; the test itself would go on with fewer
        // starts queued.
        ASSERT_TRUE(DeferredQueueStore::Push(store, record));
    };
    start(0x20, owner.GetHandle());
    start(0x20, owner.GetHandle());
    start(0x20, other.GetHandle());
    start(0x20, EntityHandle{});  // an owner that is gone
    start(0x21, owner.GetHandle());
    struct Case {
        const char* what;
        uint64_t key;
        WorldEntity* entity;
        uint64_t pass;
        uint32_t count;
    };
    // Of the five starts, two carry key 0x20 for the first owner and one carries it for the other.
    // The start with the empty handle must not be counted for a null entity, though both sides
    // resolve to nothing.
    const Case cases[] = {
        {"the owner's", 0x20, &owner, 0, 2u},
        {"another owner's", 0x20, &other, 0, 1u},
        {"no entity matches no start, not even one whose owner is gone", 0x20, nullptr, 0, 0u},
        {"another pass", 0x20, &owner, 1, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            DeferredQueueStore::CountMatching(store, c.key, PendingEventRequest::kStart, c.entity, c.pass),
            c.count);
    }
    EXPECT_EQ(DeferredQueueStore::CountMatching(store, 0x20, PendingEventRequest::kRaise, &owner, 0), 0u)
        << "a start is no raise";
}

TEST_F(PendingRequestsTest, RememberWrapsAfterNinetySixNotes) {
    WorldEntity owner;
    DeferredQueueStore* store = GetDeferredQueueStore();
    DeferredQueueStore::Remember(store, {owner.GetHandle(), 0, 0});  // no key: not noted
    DeferredQueueStore::Remember(store, {EntityHandle{}, 0, 5});     // no owner: not noted
    EXPECT_EQ(store->recentWrite, 0u);
    // There are 97 notes for 96 places: key 96 lands in the last slot, key 97 wraps to slot 0 over
    // key 1, and the next write position is 1. The two incomplete notes before did not move that
    // position.
    for (uint64_t key = 1; key <= 97; ++key) DeferredQueueStore::Remember(store, {owner.GetHandle(), 3, key});
    EXPECT_EQ(store->recentWrite, 1u);
    EXPECT_EQ(store->recent[0].key, 97u);
    EXPECT_EQ(store->recent[95].key, 96u);
}

TEST_F(PendingRequestsTest, AFailedCopyGivesItsHeaderBackAndAFailedCreateMakesNothing) {
    LockedKeyVector empty;
    heap_.refuseAfter = 1;  // the header, then no room for the records
    EXPECT_EQ(PendingEventRequest::CopyValuesWithRoom(&empty, 2), nullptr);
    // The header had already been allocated when the records were refused, so a count of 0 shows
    // that the failed copy returned it.
    EXPECT_EQ(heap_.blocks, 0);
    heap_.refuseAfter = 0;
    EXPECT_EQ(PendingRaise::Create(), nullptr);
    heap_.refuseAfter = -1;
}

TEST_F(PendingRequestsTest, DestroyingAStepOrARaiseReleasesWhatItHolds) {
    static int released = 0;
    // A static's initializer runs once per process, so the counter is set again for a repeated run
    // of the test.
    released = 0;
    EventInstance::InitSystem();
    EventInstanceHandle instance;
    EventInstance::Create(&instance, 0x31, 0);
    // The id is kept because the handle is given up below, and a lookup by id is then the way to
    // ask whether the instance still exists.
    const int32_t id = instance.id;
    PendingInstanceStep* step = PendingInstanceStep::Create();
    ASSERT_NE(step, nullptr);
    // The step holds a reference of its own, so ending the instance and releasing the local handle
    // leaves it in existence until the step is destroyed.
    EventInstanceHandle::Copy(&step->instance, instance);
    step->OwnRecord(&released, [](void* counter) { ++*static_cast<int*>(counter); });
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    EXPECT_TRUE(EventInstance::ExistsById(id)) << "the step still holds it";

    step->Destroy();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(EventInstance::ExistsById(id));

    // A queued raise lets its instance go the same way.
    EventInstance::Create(&instance, 0x32, 0);
    const int32_t raisedId = instance.id;
    PendingRaise* raise = PendingRaise::Create();
    ASSERT_NE(raise, nullptr);
    EventInstanceHandle::Copy(&raise->instance, instance);
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    raise->Destroy();
    EXPECT_FALSE(EventInstance::ExistsById(raisedId));
}

}  // namespace
