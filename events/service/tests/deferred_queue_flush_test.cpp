/*
 * Runs the deferred queue against a counting heap and an owner whose participant writes down the
 * starts it receives. Tests queue work with PushStart, NoteRecent or Push, call Flush and then
 * look at the store, the round, the heap and the signals heard. The store and its round are
 * global, so the fixture resets them before and after a test, and TearDown fails a test that
 * leaves a heap block or a completion behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/log.h"
#include "engine/events/event_completion.h"
#include "engine/memory/memory.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/response_handling.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/service/tests/counting_heap.h"
#include "events/sorted_key_vector.h"

namespace {

// A participant that records the starts it is handed, with the key of their first value.
class TakingParticipant : public FamilyBEntity {
public:
    // Notes the first value's key instead of the values pointer, because the record and its copy
    // are destroyed soon after this call. It does not signal a completion, so a start delivered
    // here should carry none.
    bool EnqueueResponse(const StartRequest& request, EngineRequestSlot*) override {
        uint64_t firstKey = 0;
        if (request.values != nullptr && request.values->vector.count != 0)
            firstKey = request.values->vector.items[0].key;
        taken.push_back({request.key, firstKey});
        return true;
    }
    struct Taken {
        uint64_t key;
        uint64_t firstValueKey;
    };
    std::vector<Taken> taken;
};

class Owner : public ActorEntity {
public:
    // Clearing withParticipant imitates an entity that loses its participant while a start waits.
    EntityRequestHandler* GetFamilyBEntity() override { return withParticipant ? &participant : nullptr; }
    TakingParticipant participant;
    bool withParticipant = true;
};

struct Heard {
    int signals = 0;
    // Begins as true, so a false seen by a test must come from a signal.
    bool handled = true;
};
Heard g_heard;

EventCompletion* HeardCompletion() {
    EventCompletion* completion = EventCompletion::Create();
    completion->callback = [](bool handled, EventCompletion*) {
        ++g_heard.signals;
        g_heard.handled = handled;
    };
    return completion;
}

class DeferredQueueFlushTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeapRegistry::Register(&kHeapId, &heap_);
        ResetDeferredQueueStoreForTests();
        DeferredQueueStore::ResetFlushedCounts();
        g_heard = {};
        owner_.participant.owner = owner_.GetHandle();
    }
    void TearDown() override {
        // The store is emptied while heap_ is still registered, since destroying records gives
        // blocks back to it. The registration is then removed because heap_ dies with the fixture.
        ResetDeferredQueueStoreForTests();
        HeapRegistry::Register(&kHeapId, nullptr);
        EXPECT_EQ(heap_.blocks, 0);
        EXPECT_EQ(EventCompletion::LiveCount(), 0);
        EventService::ResetForTests();
    }

    static StartRequest Request(uint64_t key) {
        StartRequest request;
        request.key = key;
        return request;
    }

    static constexpr int32_t kHeapId = kPendingRequestHeap;
    CountingHeap heap_;
    Owner owner_;
    DeferredQueueStore* store_ = GetDeferredQueueStore();
};

TEST_F(DeferredQueueFlushTest, AQueuedStartReachesItsParticipantWithItsOwnCopyOfTheValues) {
    LockedKeyVector values;
    KeyedValue records[2] = {};
    values.vector = {records, 2, 0};
    SortedKeyInsertResult result;
    const uint64_t valueKey = 0x5151;
    const TypedValue value = TypedValue::MakeInt(7);
    LockedKeyVector::Insert(&values, &result, &valueKey, &value);
    StartRequest request = Request(0xa1);
    request.values = &values;

    // False tells that no slot was armed; the count below shows the start was queued all the same.
    EXPECT_FALSE(DeferredQueueStore::PushStart(&owner_.participant, request));  // no slot asked for
    EXPECT_EQ(store_->count, 1);
    // The same start in the same pass waits once; another key waits beside it.
    DeferredQueueStore::PushStart(&owner_.participant, request);
    EXPECT_EQ(store_->count, 1);
    StartRequest armed = Request(0xa2);
    armed.target = owner_.GetHandle();
    armed.targetSlot = 2;
    EXPECT_TRUE(DeferredQueueStore::PushStart(&owner_.participant, armed));
    EXPECT_EQ(store_->count, 2);
    // The queued copy stays the record's own when the caller's values go.
    records[0] = {};
    values.vector.count = 0;

    const uint64_t pass = GetDeferredQueueRound();
    DeferredQueueStore::Flush(store_);
    ASSERT_EQ(owner_.participant.taken.size(), 2u);
    EXPECT_EQ(owner_.participant.taken[0].key, 0xa1u);
    EXPECT_EQ(owner_.participant.taken[0].firstValueKey, valueKey);
    EXPECT_EQ(owner_.participant.taken[1].key, 0xa2u);
    EXPECT_EQ(store_->count, 0);
    EXPECT_EQ(store_->busy, 0);
    EXPECT_EQ(GetDeferredQueueRound(), pass + 1);
    EXPECT_EQ(DeferredQueueStore::FlushedCount(PendingEventRequest::kStart), 2u);
    EXPECT_EQ(heap_.blocks, 0);
    // The heap could go back in this flush, since both records and the value copy had returned
    // their blocks.
    EXPECT_EQ(heap_.resets, 1);
    // The next pass takes the same start again.
    DeferredQueueStore::PushStart(&owner_.participant, request);
    EXPECT_EQ(store_->count, 1);
}

TEST_F(DeferredQueueFlushTest, AStartWhoseOwnerLostItsParticipantTellsItsCompletionNotHandled) {
    StartRequest request = Request(0xb1);
    request.context = HeardCompletion();
    DeferredQueueStore::PushStart(&owner_.participant, request);
    // The owner itself still resolves; what is missing at the flush is its participant.
    owner_.withParticipant = false;
    DeferredQueueStore::Flush(store_);
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    EXPECT_TRUE(owner_.participant.taken.empty());
}

TEST_F(DeferredQueueFlushTest, ABusyOrFullStoreQueuesNothing) {
    // Set by hand to act as a running flush.
    store_->busy = 1;
    DeferredQueueStore::PushStart(&owner_.participant, Request(0xc0));
    DeferredQueueStore::NoteRecent(&owner_.participant, 0xc0);
    EXPECT_EQ(store_->count, 0);
    EXPECT_EQ(store_->recentWrite, 0u);
    store_->busy = 0;

    // The keys differ, from 0xc100 to 0xc15f, so the duplicate check lets 96 starts in.
    for (uint64_t i = 0; i < DeferredQueueStore::kCapacity; ++i)
        DeferredQueueStore::PushStart(&owner_.participant, Request(0xc100 + i));
    const int blocks = heap_.blocks;
    // The 97th start has a new key, so capacity alone turns it away.
    DeferredQueueStore::PushStart(&owner_.participant, Request(0xcfff));
    EXPECT_EQ(store_->count, DeferredQueueStore::kCapacity);
    EXPECT_EQ(heap_.blocks, blocks);  // the refused record went back at once
    DeferredQueueStore::Flush(store_);
    EXPECT_EQ(owner_.participant.taken.size(), static_cast<size_t>(DeferredQueueStore::kCapacity));
    // The last start taken has key 0xc15f: the refused 0xcfff is absent and the last one queued
    // ran last.
    EXPECT_EQ(owner_.participant.taken.back().key, 0xc100u + DeferredQueueStore::kCapacity - 1);
}

TEST_F(DeferredQueueFlushTest, ANoteWaitsOutTheFlushOfItsOwnPassAndIsTakenByTheNext) {
    DeferredQueueStore::NoteRecent(&owner_.participant, 0);  // a key of 0 is no note
    DeferredQueueStore::NoteRecent(&owner_.participant, 0xd1);
    ASSERT_EQ(store_->recentWrite, 1u);
    EXPECT_EQ(store_->recent[0].passStamp, GetDeferredQueueRound());

    // The round is 0 after the fixture's reset, so the note is stamped 0 and this flush leaves it
    // (0 >= 0). The round becomes 1, and the next flush takes the note (0 < 1) and clears its key.
    DeferredQueueStore::Flush(store_);
    EXPECT_EQ(store_->readIndex, 0u);
    EXPECT_EQ(store_->recent[0].key, 0xd1u);
    DeferredQueueStore::Flush(store_);
    EXPECT_EQ(store_->readIndex, 1u);
    EXPECT_EQ(store_->recent[0].key, 0u);
}

TEST_F(DeferredQueueFlushTest, AnInstanceStepRunsAndGivesItsRecordBack) {
    const ResponseRecord response{};
    PendingInstanceStep* step = PendingInstanceStep::Create();
    ASSERT_NE(step, nullptr);
    // The response is a local that outlives the flush, so the step can borrow it without
    // OwnRecord.
    step->record = &response;
    step->completion = HeardCompletion();
    ASSERT_TRUE(DeferredQueueStore::Push(store_, step));
    DeferredQueueStore::Flush(store_);
    EXPECT_EQ(DeferredQueueStore::FlushedCount(PendingEventRequest::kInstanceStep), 1u);
    EXPECT_EQ(heap_.blocks, 0);
    // RunRecord does not signal a step's completion itself, so this one signal came by way of the
    // redirect.
    EXPECT_EQ(g_heard.signals, 1);
}

TEST_F(DeferredQueueFlushTest, TheHeapStatisticsLineIsLoggedOnlyWhenAskedFor) {
    for (const uint8_t statistics : {uint8_t{0}, uint8_t{1}}) {
        ScopedLogCapture capture;
        DeferredQueueHeapStatistics = statistics;
        // The queue is empty, yet the line is expected when the switch is set: the report depends
        // on the switch and a registered heap, not on records.
        DeferredQueueStore::Flush(store_);
        const std::vector<LogLine> lines = capture.Lines();
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const LogLine& line) {
            return line.text.rfind("family-B frame heap:", 0) == 0;
        });
        EXPECT_EQ(logged, statistics != 0);
    }
    // Put back for later tests, as the fixture does not touch this switch.
    DeferredQueueHeapStatistics = 0;
}

}  // namespace
