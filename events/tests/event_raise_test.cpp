/*
 * Raises events through the service's different entry points and checks what reaches the response
 * handling or the deferred queue. With immediateMode at 0 a raise becomes a queued request that
 * the tests inspect by index; at 1 its values go straight to the observer, which copies them into
 * g_handed. Completions report through g_heard, which counts signals and keeps the last result.
 * The queue refuses a repeat of the same event and primary entity within a round, so tests that
 * raise the same pair again must advance the round first. Teardown empties the queue and then
 * checks that no completion or value container is left alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/events/event_completion.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"
#include "events/tests/heard_completion.h"

namespace {

constexpr uint64_t kEvent = 0xe1e1;
// The completion's payload entity travels under this key, as the entity's script id.
constexpr uint64_t kPayloadKey = 0x6a15b4158aa383d7;
// The distance between the entities of roles 0 and 1 travels under this key, as a float.
constexpr uint64_t kDistanceKey = 0x286d63fbb9516c7c;

// What the response handling was handed last.
struct Handed {
    uint64_t key = 0;
    uint64_t capacity = 0;
    std::vector<KeyedValue> values;
};
Handed g_handed;

// Copies the records out, so the checks do not depend on how long the container lives after the
// raise has returned. Each call replaces what the last one stored.
void Observe(uint64_t key, LockedKeyVector* values) {
    g_handed = {key, values->vector.capacity, {}};
    for (uint64_t i = 0; i < values->vector.count; ++i) g_handed.values.push_back(values->vector.items[i]);
}

// The returned pointer points into the vector that was passed in, so it holds until the next
// observed event replaces g_handed. Null means the key is absent.
const TypedValue* Find(const std::vector<KeyedValue>& values, uint64_t key) {
    for (const KeyedValue& record : values) {
        if (record.key == key) return &record.value;
    }
    return nullptr;
}

class EventRaiseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetDeferredQueueStoreForTests();
        GetEventServiceGlobals()->immediateMode = 0;
        EventService::ObserveHandling(&Observe);
        g_heard = {0, true};  // so a completion that reports false is seen
        g_handed = {};
    }
    // The queue is emptied before the counts are read, because waiting requests keep their
    // completions and value containers alive and would show up as leaks.
    void TearDown() override {
        EventService::ObserveHandling(nullptr);
        GetEventServiceGlobals()->immediateMode = 0;
        ResetDeferredQueueStoreForTests();
        EXPECT_EQ(EventCompletion::LiveCount(), 0);
        EXPECT_EQ(ResponseRules::LiveContainers(), 0);
    }

    // The fixture owns the entity and the test gets a plain pointer. That pointer stays valid as
    // the vector grows, since only the owning pointers move.
    WorldEntity* Make(float x, uint64_t id) {
        auto owned = std::make_unique<WorldEntity>();
        owned->transform.position = {x, 0, 0, 1};
        owned->scriptId = id;
        entities_.push_back(std::move(owned));
        return entities_.back().get();
    }

    // Returns null past the end of the queue, so a test can assert that a request exists before it
    // reads from it.
    static PendingRaise* Queued(int32_t index) {
        DeferredQueueStore* store = GetDeferredQueueStore();
        return index < store->count ? static_cast<PendingRaise*>(store->items[index]) : nullptr;
    }

    static uint64_t Read(LockedKeyVector* values, uint64_t key) {
        return ResponseRules::FindValue(values, key).GetKey();
    }

    ScopedAssertThrow assertThrow_;
    // Destroyed with the fixture, after TearDown, so the entities outlive the queued requests that
    // name them.
    std::vector<std::unique_ptr<WorldEntity>> entities_;
};

TEST_F(EventRaiseTest, AContextRaisesItsRolesWithItsValuesOverTheExtraOnes) {
    WorldEntity* a = Make(0, 10);
    EventContext context;
    EventContext::SetRoleEntity(&context, 0, a->GetHandle());
    EventContext::SetValue(&context, 0x77, TypedValue::MakeInt(1));
    LockedKeyVector* extra = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 2);
    const uint64_t shared = 0x77;
    const uint64_t own = 0x78;
    SortedKeyInsertResult result;
    const TypedValue two = TypedValue::MakeInt(2);
    // The two containers overlap on 0x77, with 1 in the context and 2 here. The queued request
    // must carry 1 for it, and 2 for 0x78, which exists only here.
    LockedKeyVector::Insert(extra, &result, &shared, &two);
    LockedKeyVector::Insert(extra, &result, &own, &two);

    EventService::RaiseFromContext(nullptr, kEvent, &context, extra, nullptr, 0);
    PendingRaise* queued = Queued(0);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->eventKey, kEvent);
    EXPECT_EQ(ResponseRules::FindValue(queued->values, 0x77).GetInt(), 1);
    EXPECT_EQ(ResponseRules::FindValue(queued->values, 0x78).GetInt(), 2);
    EXPECT_EQ(LockedKeyVector::GetRoleEntity(0, queued->values), a);
    // The raise does not take over the caller's container, so the test still has to release it.
    ResponseRules::ReleaseValues(extra);
}

TEST_F(EventRaiseTest, RaisesWithoutARole0SignalFalseAndQueueNothing) {
    EventContext empty;
    // Three ways to arrive without a primary follow: an empty context, a container that holds just
    // role 1, and an id list of length 0. Each must signal its completion at once with false,
    // because no request is queued that could do so later.
    EventService::RaiseFromContext(nullptr, kEvent, &empty, nullptr, Completion(), 0);
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);

    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 1);
    SortedKeyInsertResult result;
    const TypedValue id = TypedValue::MakeKey(5);
    LockedKeyVector::Insert(values, &result, &kEventRoleKeys[1], &id);  // role 1 only
    EventService::RaiseWithValues(nullptr, kEvent, values, EventInstanceHandle::None, Completion(), 0);
    EXPECT_EQ(g_heard.signals, 2);
    EventService::RaiseForEntities(nullptr, kEvent, 0, nullptr, nullptr, EventInstanceHandle::None,
                                   Completion(), 0);
    EXPECT_EQ(g_heard.signals, 3);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
    ResponseRules::ReleaseValues(values);
}

TEST_F(EventRaiseTest, IdsFillRolesZeroToSixOnly) {
    std::vector<uint64_t> ids;
    // Nine ids, 100 to 108, for seven roles: 100 to 106 are placed, and the last two are dropped
    // without failing the raise.
    for (uint64_t i = 0; i < 9; ++i) ids.push_back(Make(0, 100 + i)->scriptId);
    EventService::RaiseForEntities(nullptr, kEvent, 9, ids.data(), nullptr, EventInstanceHandle::None,
                                   nullptr, 0);
    PendingRaise* queued = Queued(0);
    ASSERT_NE(queued, nullptr);
    for (int32_t role = 0; role < kEventRoleCount; ++role)
        EXPECT_EQ(Read(queued->values, kEventRoleKeys[role]), 100u + static_cast<uint64_t>(role)) << role;
    EXPECT_EQ(queued->values->vector.count, 8u);  // the seven roles and the role 0-1 distance

    auto gone = std::make_unique<WorldEntity>();
    gone->scriptId = 300;
    const EntityHandle stale = gone->GetHandle();
    gone.reset();
    // The primary is the same entity as in the raise above and the round has not advanced, so a
    // different event key is needed for this request to be queued as well. A stale second entity
    // does not stop the raise, since role 0 is live.
    EventService::RaiseForTwo(nullptr, kEvent + 1, entities_[0]->GetHandle(), stale, nullptr,
                              EventInstanceHandle::None, nullptr, 0);
    PendingRaise* second = Queued(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LockedKeyVector::GetRoleEntity(0, second->values), entities_[0].get());
    EXPECT_EQ(LockedKeyVector::GetRoleEntity(1, second->values), nullptr);  // the stale id names no entity
}

TEST_F(EventRaiseTest, ImmediateDispatchAddsThePayloadAndTheRoleDistance) {
    // Handling now runs inside the raise call, so g_handed can be read as soon as it returns and
    // the queue stays empty.
    GetEventServiceGlobals()->immediateMode = 1;
    WorldEntity* a = Make(0, 1);
    WorldEntity* b = Make(3, 2);
    WorldEntity* carried = Make(9, 3);
    b->transform.position.z = 4;  // 5 units from a
    EventCompletion* completion = Completion();
    // The payload is set as a handle, but the handled values carry the entity's script id, 3, with
    // the Key tag.
    completion->payload = carried->GetHandle();
    EventService::RaiseForTwo(nullptr, kEvent, a->GetHandle(), b->GetHandle(), nullptr,
                              EventInstanceHandle::None, completion, 0);
    EXPECT_EQ(g_handed.key, kEvent);
    // The spare records are what the payload and the distance go into, so the container is filled
    // to its capacity.
    EXPECT_EQ(g_handed.capacity, 4u);  // the two roles and two spare records
    const TypedValue* payload = Find(g_handed.values, kPayloadKey);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->tag, ValueTag::Key);
    EXPECT_EQ(payload->GetKey(), 3u);
    const TypedValue* distance = Find(g_handed.values, kDistanceKey);
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->tag, ValueTag::Float);
    EXPECT_FLOAT_EQ(distance->GetFloat(), 5.0f);
    // Until responses are handled, the completion hears the event was not.
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
}

TEST_F(EventRaiseTest, QueuedDispatchKeepsOneRaisePerRoundAndReleasesWhatItDrops) {
    WorldEntity* a = Make(0, 1);
    WorldEntity* b = Make(0, 2);
    // Two identical raises in one round: the first is queued and the second is dropped with its
    // completion. No signal is heard for either, so a caller cannot count on hearing back from a
    // raise dropped as a repeat.
    EventService::RaiseForEntity(nullptr, kEvent, a->GetHandle(), nullptr, EventInstanceHandle::None,
                                 Completion(), 0);
    EventService::RaiseForEntity(nullptr, kEvent, a->GetHandle(), nullptr, EventInstanceHandle::None,
                                 Completion(), 0);
    EXPECT_EQ(GetDeferredQueueStore()->count, 1);  // the same key, entity and round
    EXPECT_EQ(EventCompletion::LiveCount(), 1);    // the dropped raise's completion is gone, unsignalled
    EXPECT_EQ(g_heard.signals, 0);
    ASSERT_NE(Queued(0)->completion, nullptr);  // the queued one travels with its request
    // Another primary makes a different request, so it is queued although event and round are the
    // same. After the round advances, the first entity is accepted again, which makes three.
    EventService::RaiseForEntity(nullptr, kEvent, b->GetHandle(), nullptr, EventInstanceHandle::None, nullptr,
                                 0);
    AdvanceDeferredQueueRound();
    EventService::RaiseForEntity(nullptr, kEvent, a->GetHandle(), nullptr, EventInstanceHandle::None, nullptr,
                                 0);
    EXPECT_EQ(GetDeferredQueueStore()->count, 3);

    // A full store refuses the request: it is destroyed with its completion.
    while (GetDeferredQueueStore()->count < DeferredQueueStore::kCapacity) {
        // Without a new round each raise would be dropped as a repeat, the count would never grow
        // and this loop would not end.
        AdvanceDeferredQueueRound();
        EventService::RaiseForEntity(nullptr, kEvent, a->GetHandle(), nullptr, EventInstanceHandle::None,
                                     nullptr, 0);
    }
    // Advancing once more means that the full store, and not the check for repeats, is what
    // refuses this raise.
    AdvanceDeferredQueueRound();
    EventService::RaiseForEntity(nullptr, kEvent, a->GetHandle(), nullptr, EventInstanceHandle::None,
                                 Completion(), 0);
    EXPECT_EQ(GetDeferredQueueStore()->count, DeferredQueueStore::kCapacity);
    // The one left alive belongs to the first raise, which is still queued; the refused raise's
    // completion is gone.
    EXPECT_EQ(EventCompletion::LiveCount(), 1);
    EXPECT_EQ(g_heard.signals, 0);
}

TEST_F(EventRaiseTest, PropertiesNameTheEventAndUpToThreeEntities) {
    WorldEntity* second = Make(0, 0x20);
    WorldEntity* third = Make(0, 0x1);  // 1 is an id like any other
    WorldEntity* character = Make(0, 0x10);
    SpawnParameterSet record;
    SpawnParameterSet::Set(&record, 0xc4bcadba8e631b86, TypedValue::MakeKey(kEvent));
    SpawnParameterSet::Set(&record, 0xa9faa808256bdf62, TypedValue::MakeKey(third->scriptId));
    // The event key and the third entity are set but no second, and the third is then ignored: the
    // queued values hold one record, the character passed in as primary.
    EventService::RaiseFromProperties(nullptr, character, &record);  // a third without a second
    ASSERT_NE(Queued(0), nullptr);
    EXPECT_EQ(Read(Queued(0)->values, kPrimaryRoleKey), 0x10u);
    EXPECT_EQ(Queued(0)->values->vector.count, 1u);

    SpawnParameterSet::Set(&record, 0x5a2d194b8a8ae591, TypedValue::MakeKey(second->scriptId));
    SpawnParameterSet::Set(&record, 0xfbf1ac4d96ebd022,
                           TypedValue::MakeKey(0x2d19e518d40792b7));  // names none
    // The event and the character are the same as in the request above, so this raise would be
    // dropped as a repeat in the same round.
    AdvanceDeferredQueueRound();
    EventService::RaiseFromProperties(nullptr, character, &record);
    ASSERT_NE(Queued(1), nullptr);
    EXPECT_EQ(Read(Queued(1)->values, kPrimaryRoleKey), 0x10u);
    EXPECT_EQ(Read(Queued(1)->values, kSecondaryRoleKey), 0x20u);
    EXPECT_EQ(Read(Queued(1)->values, kThirdRoleKey), 0x1u);
}

// An entity that counts as a character and targets the object it is given.
class Targeting : public WorldEntity {
public:
    void* GetCurrentTarget() const override { return target; }
    EngineObject* target = nullptr;
};

TEST_F(EventRaiseTest, WithoutASecondPropertyThePairObjectThePrimaryTargetsNamesTheOther) {
    // The hooks are shared by the whole program, so they are kept here and put back at the end of
    // the test.
    const EventCharacterHooks kept = GetEventCharacterHooks();
    // Just the first hook is supplied. It makes the Targeting entities count as characters and
    // leaves a plain WorldEntity out.
    SetEventCharacterHooks(
        {[](const WorldEntity* entity) { return dynamic_cast<const Targeting*>(entity) != nullptr; }, nullptr,
         nullptr, nullptr});
    auto primary = std::make_unique<Targeting>();
    primary->scriptId = 0x10;
    auto partner = std::make_unique<Targeting>();
    partner->scriptId = 0x20;
    WorldEntity* plain = Make(0, 0x30);
    // Confirms that setting the script id is enough for the world to find the entity, which the
    // lookup by the pair's ids relies on.
    ASSERT_EQ(World::FindEntityById(0x20), partner.get());
    EngineObject pair{};
    pair.kind = EngineObject::kPairKind;
    pair.id = 5;
    primary->target = &pair;
    SpawnParameterSet record;
    SpawnParameterSet::Set(&record, 0xc4bcadba8e631b86, TypedValue::MakeKey(kEvent));
    struct Case {
        uint8_t kind;
        uint32_t id;
        uint64_t first;
        uint64_t second;
        uint64_t expected;  // the second role's id; 0 for one role
    };
    // The first two cases show that the order inside the pair does not matter: whichever id is not
    // the primary's 0x10 is chosen, here 0x20. The others each break one condition: kind 1 is not
    // taken as a pair, id 0 is not accepted, and 0x30 is found but is no character. All three
    // raise with one role.
    for (const Case c : {Case{2, 5, 0x20, 0x10, 0x20}, Case{2, 5, 0x10, 0x20, 0x20},
                         Case{1, 5, 0x20, 0x10, 0}, Case{2, 0, 0x20, 0x10, 0}, Case{2, 5, 0x30, 0x10, 0}}) {
        // Each case raises the same event for the same primary, so the store is cleared to put
        // each request at index 0 and keep it from being refused as a repeat.
        ResetDeferredQueueStoreForTests();
        pair.kind = c.kind;
        pair.id = c.id;
        pair.characterIds[0] = c.first;
        pair.characterIds[1] = c.second;
        EventService::RaiseFromProperties(nullptr, primary.get(), &record);
        ASSERT_NE(Queued(0), nullptr);
        EXPECT_EQ(Read(Queued(0)->values, kSecondaryRoleKey), c.expected) << int(c.kind) << " " << c.first;
    }
    (void)plain;  // named by the last case, and no character
    SetEventCharacterHooks(kept);
}

TEST_F(EventRaiseTest, AnInstanceStepIsQueuedOnlyOutsideImmediateMode) {
    const int record = 0;
    EventService::QueueInstanceRequest(nullptr, EventInstanceHandle::None, &record, nullptr, 0, nullptr);
    EXPECT_EQ(GetDeferredQueueStore()->count, 1);
    GetEventServiceGlobals()->immediateMode = 1;
    EventService::QueueInstanceRequest(nullptr, EventInstanceHandle::None, &record, nullptr, 0, nullptr);
    EXPECT_EQ(GetDeferredQueueStore()->count, 1);
}

}  // namespace
