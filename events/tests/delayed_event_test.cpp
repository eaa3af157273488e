/*
 * Spawns delayed events from a context and a delay, moves time by hand and runs their update to
 * see when they raise and when they leave. The fixture registers its own frame state as the clock
 * the events read, so a test advances time by adding to it and then calls UpdateAll. A raise is
 * read back from the deferred queue, and whether an event is still alive from the size of the
 * ServiceObjects group. Queue and groups are global, so both are reset before and after each test.
 */
#include "events/delayed_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kEvent = 0xde1a;

class DelayedEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        WorldGroups::ResetForTests();
        ResetDeferredQueueStoreForTests();
        // Raises are looked for in the deferred queue, so immediate mode must be off.
        GetEventServiceGlobals()->immediateMode = 0;
        clock_ = FrameState::Construct(&block_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // Whole units of time sit above the low 32 bits, so adding a bare 1 to the clock is the
        // smallest possible step.
        clock_->time = GameTime{100} << 32;
        subject_.scriptId = 41;
    }
    void TearDown() override {
        // The registered pointer leads into this fixture's own block_, so it has to go before the
        // fixture ends.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        ResetDeferredQueueStoreForTests();
        WorldGroups::ResetForTests();
        // Counted last, because a raise still in the queue points at its values until the queue is
        // reset.
        EXPECT_EQ(ResponseRules::LiveContainers(), 0);
    }

    // Gives null past the end of the queue, which is how the tests check that nothing, or nothing
    // more, was raised.
    static PendingRaise* Queued(int32_t index) {
        DeferredQueueStore* store = GetDeferredQueueStore();
        return index < store->count ? static_cast<PendingRaise*>(store->items[index]) : nullptr;
    }
    WorldEntity* Spawn(EventContext* context, LockedKeyVector* extra, GameTime delay) {
        // The request and the delay it is given by address end with this call, so the spawned
        // event must have taken what it needs by the time SpawnEntity returns.
        DelayedEventRequest request;
        DelayedEventRequest::Construct(&request, kEvent, context, extra, &delay, nullptr, EntityHandle{}, 0);
        return SpawnEntity(&request.params);
    }

    ScopedAssertThrow assertThrow_;
    // Raw room for the frame state, which Construct builds in place; clock_ is the typed pointer
    // into it.
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    WorldEntity subject_;
};

// The event waits until more than its delay has passed, raises once with the roles and the
// values it copied at its spawn (the context's value over an extra one), and leaves.
TEST_F(DelayedEventTest, RaisesOnceAfterMoreThanItsDelayWithWhatItCopiedAtItsSpawn) {
    const GameTime delay = GameTime{150} << 32;
    LockedKeyVector* extra = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 2);
    {
        // This scope ends the context before the event is due, so what is raised later can only
        // come from copies.
        EventContext context;
        ASSERT_TRUE(EventContext::SetRoleEntity(&context, 0, subject_.GetHandle()));
        EventContext::SetValue(&context, 0x77, TypedValue::MakeInt(1));
        EventContext::SetValue(&context, 0x79, TypedValue::MakeInt(3));
        SortedKeyInsertResult result;
        // Key 0x77 is in both lists, as 1 in the context and 2 in the extra one, while 0x78 is in
        // the extra one only. The raise must therefore carry 1 under 0x77 and 2 under 0x78.
        const uint64_t shared = 0x77;
        const uint64_t own = 0x78;
        const TypedValue two = TypedValue::MakeInt(2);
        LockedKeyVector::Insert(extra, &result, &shared, &two);
        LockedKeyVector::Insert(extra, &result, &own, &two);
        WorldEntity* spawned = Spawn(&context, extra, delay);
        ASSERT_NE(spawned, nullptr);
        // Room for both lists from the start: the copies never outgrow it.
        const DelayedEventObject* object = DelayedEventObject::Cast(spawned);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->values.vector.items, object->storage);
    }
    ResponseRules::ReleaseValues(extra);  // the spawned event keeps copies
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 1);

    // Spawned at 100 units with a delay of 150, the event is exactly 150 old at 250 and must still
    // wait. The single step added below makes it older than its delay.
    clock_->time += delay;
    DelayedEventObject::UpdateAll();
    EXPECT_EQ(Queued(0), nullptr) << "exactly the delay is not yet due";
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 1);

    clock_->time += 1;
    DelayedEventObject::UpdateAll();
    PendingRaise* raised = Queued(0);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->eventKey, kEvent);
    EXPECT_EQ(ResponseRules::FindValue(raised->values, 0x77).GetInt(), 1);
    EXPECT_EQ(ResponseRules::FindValue(raised->values, 0x78).GetInt(), 2);
    // The role's entity arrives as its script id, the 41 given to subject_ in SetUp.
    EXPECT_EQ(ResponseRules::FindValue(raised->values, kEventRoleKeys[0]).GetKey(), 41u);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 0) << "a raised event leaves";

    clock_->time += delay;
    DelayedEventObject::UpdateAll();
    // The first raise is still at index 0, so a second one would show at index 1.
    EXPECT_EQ(Queued(1), nullptr) << "it raises once";
}

TEST_F(DelayedEventTest, AnEventWithoutRolesNeverRaisesAndASpawnWithoutARequestFails) {
    EventContext empty;
    ASSERT_NE(Spawn(&empty, nullptr, GameTime{5} << 32), nullptr);  // leaves before its delay
    clock_->time += GameTime{1} << 32;
    DelayedEventObject::UpdateAll();
    EXPECT_EQ(Queued(0), nullptr);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 0);

    // Has the right class key and group but no delayed event request behind it, so the spawn must
    // give null and leave the matching code.
    SpawnParams bare;
    SpawnParams::ConstructWithOwner(&bare, DelayedEventRequest::kClassKey, WorldGroup::ServiceObjects);
    SpawnParams::Init(&bare, 0);
    EXPECT_EQ(SpawnEntity(&bare), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), kMissingSpawnRecordCode);
}

// The engine may move an object's block: the handle follows it, the values' own block stays.
TEST_F(DelayedEventTest, AMovedEventKeepsItsHandleAndItsValues) {
    EventContext context;
    ASSERT_TRUE(EventContext::SetRoleEntity(&context, 0, subject_.GetHandle()));
    EventContext::SetValue(&context, 0x77, TypedValue::MakeInt(1));
    DelayedEventObject* object = DelayedEventObject::Cast(Spawn(&context, nullptr, GameTime{5} << 32));
    ASSERT_NE(object, nullptr);
    const EntityHandle handle = object->GetHandle();
    const KeyedValue* items = object->values.vector.items;
    alignas(32) static unsigned char to[sizeof(DelayedEventObject)];
    auto* from = reinterpret_cast<unsigned char*>(object);
    std::memcpy(static_cast<void*>(to), static_cast<void*>(from), sizeof(DelayedEventObject));
    auto* moved = reinterpret_cast<DelayedEventObject*>(to);
    // Relocate comes after the bytes are copied, and takes the distance moved and the bounds of
    // the old block, by which addresses inside that block can be told from others.
    moved->Relocate(to - from, from, from + sizeof(DelayedEventObject));
    EXPECT_EQ(handle.Resolve(), moved);
    EXPECT_FALSE(moved->values.lock.IsHeldExclusiveByThisThread()) << "the move lets the values go";
    EXPECT_EQ(moved->values.vector.items, items);
    EXPECT_EQ(ResponseRules::FindValue(&moved->values, 0x77).GetInt(), 1);
    // Back where it was, so the world ends it as usual.
    std::memcpy(static_cast<void*>(from), static_cast<void*>(to), sizeof(DelayedEventObject));
    object->Relocate(from - to, to, to + sizeof(DelayedEventObject));
    EXPECT_EQ(handle.Resolve(), object);
}

}  // namespace
