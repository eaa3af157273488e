/*
 * Exercises the path from a raised event key through response tables to a started, delayed,
 * redirected or refused response. The tests put hand-built entries into tables, raise an event
 * with a set of role values, then compare what the actors' participants took, what the shared
 * g_heard record heard from the completion, and what state the event instance was left in. Hooks,
 * table count, clock service, immediate mode and session are process-wide, so a test that changes
 * one for itself sets it back or relies on the fixture. Containers, completions and instances are
 * counted or held by handle, so each test must also balance what it creates.
 */
#include "events/response_handling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/named_table.h"
#include "engine/events/event_completion.h"
#include "engine/script/script_events.h"
#include "events/delayed_response.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "events/family_b_entity.h"
#include "events/name_references.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/service/tests/counting_heap.h"
#include "events/tests/event_content_fixture.h"
#include "events/tests/heard_completion.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kEvent = 0xe100;
constexpr uint64_t kFirstStep = 0xe101;
// No test gives kLeaf a table entry, so a chain that reaches it ends there and starts it as the
// response. kNext plays the same part after a redirect, except in the one test that gives it an
// entry of its own.
constexpr uint64_t kLeaf = 0xe102;
constexpr uint64_t kNext = 0xe103;
constexpr uint64_t kFollowUp = 0xf011;

// A participant that takes every request it is handed and says whether it was handled.
class RecordingParticipant : public FamilyBEntity {
public:
    // Plain copies of the request's fields, so a test can read them after the request is gone.
    // completionKey is 0 when the request came without a completion context.
    struct Taken {
        uint8_t mode;
        uint64_t completionKey;
        uint64_t lineKey;
        uint64_t key;
    };
    // Stands in for the real queue: the request is recorded and its completion is signalled as
    // handled within the same call. That is why tests can check g_heard straight after raising an
    // event, with no update step between.
    bool EnqueueResponse(const StartRequest& request, EngineRequestSlot*) override {
        // The request's priority value is what lands in lineKey; the same value is handed on to
        // the signal below.
        taken.push_back({request.mode, request.context != nullptr ? request.context->key : 0,
                         request.priority, request.key});
        EventCompletion::Signal(request.context, request.priority, true);
        return true;
    }
    std::vector<Taken> taken;
};

// An actor whose willingness a test can switch off. The participant is a member, so the pointer
// handed out is good only as long as the actor lives.
class Actor : public ActorEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    RecordingParticipant participant;
    bool accepts = true;
};

bool ActorAccepts(const WorldEntity* actor) {
    // Anything that is not an Actor gives a null cast and counts as accepting. ListeningActor
    // further down relies on this: it has no accepts flag, yet passes this hook.
    const auto* ours = dynamic_cast<const Actor*>(actor);
    return ours == nullptr || ours->accepts;
}

// A response table with room for a few entries.
struct Table {
    explicit Table(uint64_t key) {
        // The 8 is the length of the three arrays below; change them together, or inserts could
        // run past the storage.
        table.key = key;
        NamedTable::Init(&table.entries, 8, used, keys, entries);
    }
    // The entry is stored by pointer, not copied: a use of the response stamps the test's own
    // local entry. Entry and candidates must therefore stay alive for as long as events are raised
    // against the table.
    void Add(uint64_t eventKey, ResponseEntry* entry) { NamedTable::Insert(&table.entries, eventKey, entry); }

    ResponseTable table{};
    uint8_t used[8];
    uint64_t keys[8];
    void* entries[8];
};

// Owns the actors and value containers a test makes and installs the accepting hook. Tests only
// have to release the instance handles they keep and undo the global settings they change
// themselves.
class ResponseHandlingTest : public EventContentFixture {
protected:
    void SetUp() override {
        EventContentFixture::SetUp();
        g_heard = {};
        // Only the second hook is set, the one that asks whether an actor accepts. Tests that need
        // a further hook must pass this one again, since the whole set is replaced.
        SetEventActorHooks({nullptr, &ActorAccepts, nullptr, nullptr, nullptr, nullptr, nullptr});
        service_ = EventService::Get();
        ASSERT_NE(service_, nullptr);
    }
    void TearDown() override {
        // Values have to go before the container count is compared with 0, otherwise the fixture's
        // own containers would show up as leaks. A container left over after this loop was made by
        // the code under test.
        for (LockedKeyVector* values : values_) ResponseRules::ReleaseValues(values);
        EXPECT_EQ(ResponseRules::LiveContainers(), 0) << "a value container outlived its use";
        actors_.clear();
        SetEventActorHooks({});
        // Checked only once values and actors are gone, so a completion that one of them still
        // held would have had its chance to be let go.
        EXPECT_EQ(EventCompletion::LiveCount(), 0);
        EventContentFixture::TearDown();
    }

    // Each actor sits in its own allocation, so earlier pointers stay valid when the vector grows.
    // Callers in loops pass 100 + actors_.size(), which is worked out before the push and so gives
    // 100, 101, 102 and so on without repeats.
    Actor* MakeActor(uint64_t id, uint8_t team = 3) {
        actors_.push_back(std::make_unique<Actor>());
        Actor* actor = actors_.back().get();
        actor->scriptId = id;
        actor->team = team;
        return actor;
    }

    LockedKeyVector* Values(std::vector<KeyedValue> records) {
        LockedKeyVector* values =
            ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), records.size() + 4);
        for (const KeyedValue& record : records) {
            SortedKeyInsertResult result;
            // Records go in one at a time through the sorted insert, so the caller may list them
            // in any order, and a key given twice keeps the later value.
            LockedKeyVector::InsertOrAssign(values, &result, &record.key, record.value);
        }
        // Remembered for TearDown. A test that releases the container itself must first take it
        // out of this list, or it would be released twice.
        values_.push_back(values);
        return values;
    }

    // A role record pairs the key of the role with the actor's script id. The actor is found again
    // through that id, so two live actors must not share one.
    static KeyedValue Role(int32_t role, const Actor* actor) {
        return {kEventRoleKeys[role], TypedValue::MakeKey(actor->scriptId)};
    }

    // Raises one event on a fresh instance with the shared completion. With kept given, the
    // caller's handle is assigned before the local one is released, so the instance outlives the
    // call and can be inspected; the caller then has to release that handle.
    void Handle(uint64_t key, LockedKeyVector* values, EventInstanceHandle* kept = nullptr) {
        EventInstanceHandle instance;
        EventInstance::Create(&instance, key, 0);
        EventService::HandleImmediately(service_, key, values, instance, Completion(), 0);
        if (kept != nullptr) EventInstanceHandle::Assign(kept, instance);
        EventInstanceHandle::Release(&instance);
    }

    EventService* service_ = nullptr;
    std::vector<std::unique_ptr<Actor>> actors_;
    std::vector<LockedKeyVector*> values_;
};

TEST_F(ResponseHandlingTest, TheGateNeedsAnAcceptingActorOfAnEnabledTeamUnlessTheKeyIsFree) {
    std::vector<uint64_t> blocked = {0xb10c};
    // A suppression list with the single key 0xb10c, registered under 0x901 and then switched on.
    // The 0xb10c row below has an accepting actor of an enabled team, so only this list can stop
    // it.
    NameKeyList list{1, blocked.data()};
    NameRegistry::RegisterInGroup(NameReferences::kContentGroups[0], 0x901, &list);
    SuppressionLists::Set(3, 0x901, 0);
    EventService::SetTeamEnabled(service_, 5, false);
    struct Case {
        uint64_t key;
        uint8_t team;
        bool accepts;
        bool withActor;
        bool started;
    };
    // Key 0x1234 starts for team 3 but not for team 5, which was disabled above. The two gate-free
    // keys start for team 5 all the same, the second even with an actor that does not accept. An
    // ordinary key fails when the actor does not accept or no actor is given. Team 200 was never
    // disabled and starts.
    for (const Case c :
         {Case{0x1234, 3, true, true, true}, Case{0x1234, 5, true, true, false},
          Case{kGateFreeKeys[0], 5, true, true, true}, Case{kGateFreeKeys[1], 5, false, true, true},
          Case{0x1234, 3, false, true, false}, Case{0x1234, 3, true, false, false},
          Case{0xb10c, 3, true, true, false}, Case{0x1234, 200, true, true, true}}) {
        g_heard = {};
        // The actor is made even for the row that leaves it out of the values, so the check on its
        // participant works for every row.
        Actor* actor = MakeActor(100 + actors_.size(), c.team);
        actor->accepts = c.accepts;
        Handle(c.key,
               Values(c.withActor ? std::vector<KeyedValue>{Role(0, actor)} : std::vector<KeyedValue>{}));
        EXPECT_EQ(actor->participant.taken.size(), c.started ? 1u : 0u)
            << std::hex << c.key << " team " << int(c.team);
        // One signal per event whether it was started or stopped at the gate: a caller waiting on
        // the completion is not left hanging by a refusal.
        EXPECT_EQ(g_heard.signals, 1);
        EXPECT_EQ(g_heard.handled, c.started);
    }
}

TEST_F(ResponseHandlingTest, TwoTableStepsStartOneResponseWithOneCompletionForTheRootKey) {
    const TypedValue first[1] = {TypedValue::MakeKey(kFirstStep)};
    const TypedValue second[1] = {TypedValue::MakeKey(kLeaf)};
    // In the order of the initializer: candidate count, candidates, their criteria, settings, time
    // of last use, session of that use, payloads. Criteria and payloads are arrays that run
    // parallel to the candidates and may be null.
    ResponseEntry eventEntry{1, first, nullptr, nullptr, 0, 0, nullptr};
    ResponseEntry stepEntry{1, second, nullptr, nullptr, 0, 0, nullptr};
    Table a(1), b(2);
    // The first table turns kEvent into kFirstStep and the second turns kFirstStep into kLeaf. The
    // steps are in different tables on purpose, since each step has to look through all tables
    // again and not just the one it came from.
    a.Add(kEvent, &eventEntry);
    b.Add(kFirstStep, &stepEntry);
    EventService::AddTable(service_, 1, &a.table);
    EventService::AddTable(service_, 2, &b.table);
    Actor* actor = MakeActor(100);
    Actor* other = MakeActor(101);
    EventInstanceHandle instance;
    Handle(kEvent, Values({Role(0, actor), Role(1, other)}), &instance);

    ASSERT_EQ(actor->participant.taken.size(), 1u);
    // The completion is keyed by the event that was raised, not by the leaf that was reached two
    // steps later. The instance below keeps both: kEvent as root key and kLeaf as response entry.
    EXPECT_EQ(actor->participant.taken[0].completionKey, kEvent);
    EXPECT_EQ(actor->participant.taken[0].lineKey, kDefaultLineKey);
    EXPECT_EQ(actor->participant.taken[0].mode, 2);
    ASSERT_TRUE(instance.IsLive());
    EXPECT_EQ(instance.instance->rootKey, kEvent);
    EXPECT_EQ(instance.instance->responseEntry, kLeaf);
    // Only the role-0 actor is asked to respond, yet the actor in role 1 is bound as a member too.
    EXPECT_TRUE(EventInstance::HasMember(&instance, 101));
    EXPECT_TRUE(g_heard.handled);
    // The handled response stamped the root key's entry in this session.
    EXPECT_EQ(eventEntry.session, CurrentEventSession());
    // A step in the middle of the chain is not marked as used; only the entry of the raised key
    // is, so recency is kept for the event as a whole.
    EXPECT_EQ(stepEntry.session, 0u);
    EventInstanceHandle::Release(&instance);
}

TEST_F(ResponseHandlingTest, CandidatesThatAllFailStartNothing) {
    // This criterion does not hold for the values raised here, and it guards the entry's only
    // candidate, so nothing is left to choose.
    const ResponseCriterion never{0xc1, 99};
    const void* criteria[1] = {&never};
    const TypedValue candidates[1] = {TypedValue::MakeKey(kLeaf)};
    ResponseEntry entry{1, candidates, criteria, nullptr, 0, 0, nullptr};
    Table a(1);
    a.Add(kEvent, &entry);
    EventService::AddTable(service_, 1, &a.table);
    Actor* actor = MakeActor(100);
    EventInstanceHandle instance;
    Handle(kEvent, Values({Role(0, actor)}), &instance);
    EXPECT_TRUE(actor->participant.taken.empty());
    // The instance was created with kEvent but its root key is still 0: that field is filled in
    // only when a response is reached, so it tells a started instance from an untouched one.
    EXPECT_EQ(instance.instance->rootKey, 0u);
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    EventInstanceHandle::Release(&instance);
}

TEST_F(ResponseHandlingTest, ChainsThatLeadBackToThemselvesAreRefused) {
    // A step that chooses its own key, and a delay leaf that redirects the event back to the
    // first role: both end with a refusal instead of recursing.
    const TypedValue itself[1] = {TypedValue::MakeKey(kEvent)};
    ResponseEntry loop{1, itself, nullptr, nullptr, 0, 0, nullptr};
    ResponsePayload back{};
    // Role 1 becomes the new centre and kFirstStep is raised again, which chooses the delay leaf
    // and redirects once more. With no delay in the payload all of this would happen inside a
    // single call.
    back.targetKey = kEventRoleKeys[1];
    back.target = TypedValue::MakeKey(kFirstStep);
    const ResponsePayload* payloads[1] = {&back};
    const TypedValue delay[1] = {TypedValue::MakeKey(kDelayResponseKey)};
    ResponseEntry bounce{1, delay, nullptr, nullptr, 0, 0, payloads};
    Table a(1);
    a.Add(kEvent, &loop);
    a.Add(kFirstStep, &bounce);
    EventService::AddTable(service_, 1, &a.table);
    Actor* actor = MakeActor(100);
    Actor* other = MakeActor(101);
    for (uint64_t key : {kEvent, kFirstStep}) {
        g_heard = {};
        Handle(key, Values({Role(0, actor), Role(1, other)}));
        // However deep the chain went before it was refused, the completion hears of it once.
        EXPECT_EQ(g_heard.signals, 1);
        EXPECT_FALSE(g_heard.handled);
        EXPECT_TRUE(actor->participant.taken.empty());
        EXPECT_TRUE(other->participant.taken.empty());
    }
}

TEST_F(ResponseHandlingTest, SelectionTakesOneEntryPerTableAndSettlesThePriority) {
    const ResponseCriterion never{0xc1, 99};
    const void* refused[1] = {&never};
    const TypedValue firstCandidates[1] = {TypedValue::MakeKey(0xa1)};
    const TypedValue secondCandidates[1] = {TypedValue::MakeKey(0xa2)};
    ResponseSettings level5{};
    level5.priority = 5;
    level5.secondLevel = -1;
    struct Case {
        const ResponseSettings* secondSettings;
        int8_t priority;
    };
    for (const Case c : {Case{nullptr, 2}, Case{&level5, 5}}) {
        // The tables are locals of the loop body, so the service must forget those of the previous
        // round before new ones are added; their storage is gone by then.
        GetEventServiceGlobals()->tableCount = 0;
        ResponseEntry first{1, firstCandidates, refused, nullptr, 0, 0, nullptr};
        ResponseEntry second{1, secondCandidates, nullptr, c.secondSettings, 0, 0, nullptr};
        Table a(1), b(2);
        a.Add(kEvent, &first);
        b.Add(kEvent, &second);
        EventService::AddTable(service_, 1, &a.table);
        EventService::AddTable(service_, 2, &b.table);
        ResponseChoice choice;
        EventService::SelectResponse(&choice, kEvent, Values({}), false);
        // Both tables have an entry for kEvent, but the first one's candidate is refused by its
        // criterion. The counts come out as 1 and the choice falls on 0xa2 from the second table,
        // with priority 2 when that entry has no settings and 5 when it brings its own.
        EXPECT_EQ(choice.evaluated, 1);
        EXPECT_EQ(choice.found, 1);
        EXPECT_EQ(choice.chosen.GetKey(), 0xa2u);
        EXPECT_EQ(choice.settings.priority, c.priority);
        // The same choice object is used again for a key that no table knows. Counts left from the
        // first selection must be reset, and null values must be accepted.
        EventService::SelectResponse(&choice, 0x4444, nullptr, false);
        EXPECT_EQ(choice.evaluated, 0);
        EXPECT_EQ(choice.found, 0);
    }
}

TEST_F(ResponseHandlingTest, ASingleTableGivesItsEntrysSettings) {
    const TypedValue candidates[1] = {TypedValue::MakeKey(0xa1)};
    ResponseSettings level5{};
    level5.priority = 5;
    // The two-table test leaves this level at -1. Here it has a real value, so both numbers of the
    // settings are seen to arrive in the choice.
    level5.secondLevel = 4;
    ResponseEntry entry{1, candidates, nullptr, &level5, 0, 0, nullptr};
    Table a(1);
    a.Add(kEvent, &entry);
    EventService::AddTable(service_, 1, &a.table);
    ResponseChoice choice;
    EventService::SelectResponse(&choice, kEvent, Values({}), false);
    ASSERT_EQ(choice.found, 1);
    EXPECT_EQ(choice.settings.priority, 5);
    EXPECT_EQ(choice.settings.secondLevel, 4);
}

TEST_F(ResponseHandlingTest, BindingTracksTheSettingsExtraRolesButNoEmptyKey) {
    // An empty key comes first so that skipping it must not end the walk: the key after it still
    // has to be tracked. Role 0 is not in the list and is tracked regardless.
    const uint64_t extraKeys[2] = {0, kEventRoleKeys[2]};
    const ExtraRoleKeys extra{2, extraKeys};
    ResponseSettings settings{};
    settings.extraRoles = &extra;
    EventInstanceHandle instance;
    EventInstance::Create(&instance, kEvent, 0);
    EventService::BindInstanceRoles(service_, &instance, &settings, nullptr);
    EXPECT_TRUE(EventInstance::TracksRoleKey(&instance, kEventRoleKeys[0]));
    EXPECT_TRUE(EventInstance::TracksRoleKey(&instance, kEventRoleKeys[2]));
    EXPECT_FALSE(EventInstance::TracksRoleKey(&instance, 0));
    EventInstanceHandle::Release(&instance);
}

TEST_F(ResponseHandlingTest, TheDelayResponseRedirectsAtOnceOrFinishesTheInstance) {
    ResponsePayload redirect{};
    redirect.targetKey = kEventRoleKeys[1];
    redirect.target = TypedValue::MakeKey(kNext);
    redirect.followUpKey = kFollowUp;
    ResponsePayload followUpOnly{};
    followUpOnly.followUpKey = kFollowUp;
    const TypedValue candidates[1] = {TypedValue::MakeKey(kDelayResponseKey)};
    struct Case {
        const ResponsePayload* payload;
        bool secondTakes;  // the redirected event reaches the second actor
        int followUps;
        bool handled;
        bool finished;
    };
    // The first payload has a target and no delay, so kNext is raised at once with the role-1
    // actor at the centre, who takes it; the instance goes on. The second has only a follow-up: no
    // actor is asked, but the event counts as handled and the instance is finished. Both send the
    // follow-up script event once.
    for (const Case c : {Case{&redirect, true, 1, true, false}, Case{&followUpOnly, false, 1, true, true}}) {
        GetEventServiceGlobals()->tableCount = 0;
        // Follow-ups are counted since the last reset, so without this the second round would read
        // 2.
        ScriptEvents::ResetForTests();
        g_heard = {};
        const ResponsePayload* payloads[1] = {c.payload};
        ResponseEntry entry{1, candidates, nullptr, nullptr, 0, 0, payloads};
        Table a(1);
        a.Add(kEvent, &entry);
        EventService::AddTable(service_, 1, &a.table);
        Actor* actor = MakeActor(100 + actors_.size());
        Actor* second = MakeActor(100 + actors_.size());
        EventInstanceHandle instance;
        Handle(kEvent, Values({Role(0, actor), Role(1, second)}), &instance);
        EXPECT_TRUE(actor->participant.taken.empty());
        EXPECT_EQ(second->participant.taken.size(), c.secondTakes ? 1u : 0u);
        EXPECT_EQ(ScriptEvents::CountOf(kFollowUp), c.followUps);
        EXPECT_EQ(g_heard.handled, c.handled);
        EXPECT_EQ(g_heard.signals, 1);
        EXPECT_EQ((instance.instance->flags & EventInstance::kFinished) != 0, c.finished);
        EXPECT_EQ(ScriptVm::CurrentFrame()->depth, 0) << "the follow-up left the script machine";
        EventInstanceHandle::Release(&instance);
    }
}

// The redirected event finishes the instance: its one bound member is let go.
TEST_F(ResponseHandlingTest, ARedirectThatFinishesTheInstanceDetachesItsOnlyMember) {
    ResponsePayload redirect{};
    redirect.targetKey = kEventRoleKeys[1];
    redirect.target = TypedValue::MakeKey(kNext);
    ResponsePayload finish{};
    finish.followUpKey = kFollowUp;
    const TypedValue candidates[1] = {TypedValue::MakeKey(kDelayResponseKey)};
    const ResponsePayload* redirectPayloads[1] = {&redirect};
    const ResponsePayload* finishPayloads[1] = {&finish};
    ResponseEntry first{1, candidates, nullptr, nullptr, 0, 0, redirectPayloads};
    ResponseEntry next{1, candidates, nullptr, nullptr, 0, 0, finishPayloads};
    Table a(1);
    a.Add(kEvent, &first);
    a.Add(kNext, &next);
    EventService::AddTable(service_, 1, &a.table);
    Actor* actor = MakeActor(100);
    Actor* second = MakeActor(101);
    EventInstanceHandle instance;
    // The instance is built by hand because it needs a member before the event is raised, which
    // Handle cannot give it. The order matters: track the role key, set its member, commit, and
    // only then attach the instance to the actors.
    EventInstance::Create(&instance, kEvent, 0);
    EventInstance::TrackRoleKey(&instance, kEventRoleKeys[0]);
    EventInstance::SetRoleMember(&instance, second->scriptId, kEventRoleKeys[0]);
    EventInstance::CommitRoles(&instance);
    EventService::AttachInstanceToRoles(service_, &instance, Values({Role(0, second)}), nullptr);
    ASSERT_TRUE(second->participant.instance.IsLive());
    // kEvent redirects to role 1, so the second actor becomes the centre for kNext, and the
    // payload of kNext has no target and finishes the instance. The member bound above is that
    // same second actor.
    EventService::HandleImmediately(service_, kEvent, Values({Role(0, actor), Role(1, second)}), instance,
                                    Completion(), 0);
    EXPECT_NE(instance.instance->flags & EventInstance::kFinished, 0u);
    // Both sides of the link are cut: the instance has no members and the actor's participant
    // holds no instance. The instance itself can still be read because the local handle keeps it.
    EXPECT_EQ(EventInstance::MemberCount(&instance), 0);
    EXPECT_FALSE(second->participant.instance.IsLive());
    EventInstanceHandle::Release(&instance);
}

// The pause lives in a spawned object that holds the completion; once the delay has passed
// the object ends, and the next flush redirects the event to the second role. While events
// are handled at once, an ended pause queues nothing and its completion reports not handled.
TEST_F(ResponseHandlingTest, ADelayedResponseRedirectsAtTheFirstFlushAfterItsDelay) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    // The clock lives in this stack block and is found through the service locator, so the
    // registration must be cleared before the test returns.
    FrameState* clock = FrameState::Construct(&block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    ResponsePayload delayed{};
    delayed.targetKey = kEventRoleKeys[1];
    delayed.target = TypedValue::MakeKey(kNext);
    delayed.followUpKey = kFollowUp;
    delayed.delayMinimum = 1.5f;
    const TypedValue candidates[1] = {TypedValue::MakeKey(kDelayResponseKey)};
    const ResponsePayload* payloads[1] = {&delayed};
    ResponseEntry entry{1, candidates, nullptr, nullptr, 0, 0, payloads};
    Table table(1);
    table.Add(kEvent, &entry);
    EventService::AddTable(service_, 1, &table.table);
    const auto delayedCount = [] { return WorldGroups::Count(WorldGroup::DelayedResponses); };
    for (const uint8_t immediate : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(immediate));
        GetEventServiceGlobals()->immediateMode = immediate;
        ScriptEvents::ResetForTests();
        g_heard = {};
        // Each round starts from the same time, as the round before it moved the clock past the
        // delay.
        clock->time = GameTime{100} << 32;
        Actor* actor = MakeActor(100 + actors_.size());
        Actor* second = MakeActor(100 + actors_.size());
        LockedKeyVector* values = Values({Role(0, actor), Role(1, second)});
        Handle(kEvent, values);
        // The pause keeps a copy: the raise's own values may go at once.
        values_.pop_back();
        ResponseRules::ReleaseValues(values);
        EXPECT_EQ(delayedCount(), 1);
        EXPECT_EQ(g_heard.signals, 0) << "the completion waits with the pause";
        EXPECT_EQ(ScriptEvents::CountOf(kFollowUp), 1) << "the follow-up goes with the spawn";

        DelayedResponseObject::ResetQueuedCount();
        // Stops one time unit short of the end: the object must still be there. The single unit
        // added next makes the clock equal to the expiry, and that is enough to end the pause, so
        // the comparison includes the moment itself.
        clock->time += SecondsToTime(1.5) - 1;
        DelayedResponseObject::UpdateAll();
        EXPECT_EQ(delayedCount(), 1);
        clock->time += 1;  // the pause ends exactly now
        DelayedResponseObject::UpdateAll();
        EXPECT_EQ(delayedCount(), 0);
        EXPECT_EQ(GetDeferredQueueStore()->count, immediate != 0 ? 0 : 1);
        EXPECT_EQ(DelayedResponseObject::QueuedCount(), immediate != 0 ? 0 : 1);
        // The event reaches the second actor only here. With immediate mode on, the queue is empty
        // and the flush has nothing to deliver, but the completion was signalled all the same when
        // the pause ended.
        DeferredQueueStore::Flush(GetDeferredQueueStore());
        EXPECT_TRUE(actor->participant.taken.empty());
        EXPECT_EQ(second->participant.taken.size(), immediate != 0 ? 0u : 1u);
        EXPECT_EQ(g_heard.signals, 1);
        EXPECT_EQ(g_heard.handled, immediate == 0);
    }
    // The mode is global and the loop leaves it at 1, which would change how later events are
    // handled.
    GetEventServiceGlobals()->immediateMode = 0;
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

// The object keeps its own copy of the values (a single record is copied too) and takes the
// completion; ended before its pause is over, it queues nothing and the completion hears
// "not handled".
TEST_F(ResponseHandlingTest, ADelayedResponseKeepsItsOwnValuesAndTheCompletion) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(&block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    clock->time = GameTime{7} << 32;
    ResponseRecord record = DefaultResponseRecord();
    record.delay = 0.5f;
    record.rootKey = kEvent;
    Actor* actor = MakeActor(100);
    LockedKeyVector* values = Values({Role(0, actor)});
    EventInstanceHandle instance;
    EventInstance::Create(&instance, kEvent, 0);
    g_heard = {};
    {
        DelayedResponseParams params;
        DelayedResponseParams::Construct(&params, instance, &record, values, Completion());
        auto* object = DelayedResponseObject::Cast(SpawnEntity(&params.params));
        ASSERT_NE(object, nullptr);
        // The spawn moved the completion out of the parameters and into the object, so there is
        // one owner and nothing for the caller to release.
        EXPECT_EQ(params.completion, nullptr);
        EXPECT_NE(object->completions, nullptr);
        ASSERT_NE(object->values, nullptr);
        EXPECT_NE(object->values, values);
        EXPECT_EQ(LockedKeyVector::Size(object->values), 1u);
        // The expiry is an absolute time, the clock at the spawn plus the record's delay, so later
        // updates only have to compare.
        EXPECT_EQ(object->expiry, clock->time + SecondsToTime(0.5));
        EXPECT_EQ(object->objectState, 0x28);
        EXPECT_EQ(object->clockRecord, clock);
        EXPECT_EQ(object->instance.instance, instance.instance);

        // The engine may move the block: the handle follows, the separate blocks stay.
        const EntityHandle handle = object->GetHandle();
        const EventCompletion* completions = object->completions;
        const LockedKeyVector* own = object->values;
        alignas(32) static unsigned char to[sizeof(DelayedResponseObject)];
        auto* from = reinterpret_cast<unsigned char*>(object);
        std::memcpy(static_cast<void*>(to), static_cast<void*>(from), sizeof(DelayedResponseObject));
        auto* moved = reinterpret_cast<DelayedResponseObject*>(to);
        // The copy is made first, then the object is told the distance it moved and the bounds of
        // its old block, from which pointers into itself can be corrected. The handle must lead to
        // the new address, while the completion and values, in blocks of their own, keep theirs.
        moved->Relocate(to - from, from, from + sizeof(DelayedResponseObject));
        EXPECT_EQ(handle.Resolve(), moved);
        EXPECT_EQ(moved->completions, completions);
        EXPECT_EQ(moved->values, own);
        // If walking the values took their lock, it has to be given back by the end of the move.
        EXPECT_FALSE(own->lock.IsHeldExclusiveByThisThread());
        // Moved back the same way with the distance reversed, because the object has to be
        // destroyed in the block it was spawned in.
        std::memcpy(static_cast<void*>(from), static_cast<void*>(to), sizeof(DelayedResponseObject));
        object->Relocate(from - to, to, to + sizeof(DelayedResponseObject));
        ASSERT_EQ(handle.Resolve(), object);

        // Without completions or values the move has none to walk.
        EventCompletion* held = object->completions;
        LockedKeyVector* heldValues = object->values;
        object->completions = nullptr;
        object->values = nullptr;
        object->Relocate(0, to, to + sizeof(DelayedResponseObject));
        EXPECT_EQ(object->completions, nullptr);
        EXPECT_EQ(object->values, nullptr);
        object->completions = held;
        object->values = heldValues;
        // The clock has not moved since the spawn, so the pause is still running. Ending it early
        // must drop the rest of the chain but still answer the completion.
        Entity::Destroy(object);
    }
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

// When the request heap has no room for the rest of the chain, the ended pause queues nothing
// and its completion hears "not handled".
TEST_F(ResponseHandlingTest, APauseThatCannotQueueItsChainReportsItNotHandled) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(&block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    // The registry is given the id by address, and a static has one that outlasts the test body.
    static constexpr int32_t kRequestHeap = kPendingRequestHeap;
    CountingHeap full;
    // With the limit at 0 the very first block is refused, so the request for the rest of the
    // chain cannot be built.
    full.refuseAfter = 0;
    HeapRegistry::Register(&kRequestHeap, &full);
    ResponseRecord record = DefaultResponseRecord();
    record.delay = 0.5f;
    record.rootKey = kEvent;
    EventInstanceHandle instance;
    EventInstance::Create(&instance, kEvent, 0);
    g_heard = {};
    DelayedResponseObject::ResetQueuedCount();
    DelayedResponseParams params;
    DelayedResponseParams::Construct(&params, instance, &record, nullptr, Completion());
    ASSERT_NE(SpawnEntity(&params.params), nullptr);
    // Exactly the delay, so the next update ends the pause and tries to queue.
    clock->time += SecondsToTime(0.5);
    DelayedResponseObject::UpdateAll();
    EXPECT_EQ(WorldGroups::Count(WorldGroup::DelayedResponses), 0);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
    EXPECT_EQ(DelayedResponseObject::QueuedCount(), 0);
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    // The heap is a local and must be unregistered before it goes out of scope. The block count is
    // then 0, so the failed attempt left nothing allocated.
    HeapRegistry::Register(&kRequestHeap, nullptr);
    EXPECT_EQ(full.blocks, 0);
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

TEST_F(ResponseHandlingTest, ADelayedResponseNeedsItsParametersAndARecord) {
    // Right class and group, but none of the parameters that DelayedResponseParams adds. The
    // second case has those parameters but a null record, and both fail with the same code.
    SpawnParams bare;
    SpawnParams::ConstructWithOwner(&bare, kDelayedResponseClass, WorldGroup::DelayedResponses);
    SpawnParams::Init(&bare, 0);
    EXPECT_EQ(SpawnEntity(&bare), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 0xcf10002);
    DelayedResponseParams params;
    DelayedResponseParams::Construct(&params, EventInstanceHandle{}, nullptr, nullptr, Completion());
    EXPECT_EQ(SpawnEntity(&params.params), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 0xcf10002);
    EventCompletion::Release(params.completion);  // a failed spawn leaves it with the caller

    // A request refused upstream keeps its own code, the lowest one too, and its completion.
    ResponseRecord record = DefaultResponseRecord();
    DelayedResponseParams refused;
    DelayedResponseParams::Construct(&refused, EventInstanceHandle{}, &record, nullptr, Completion());
    // The value stored under this key is what comes back as the last spawn code: 1 in, 1 out, and
    // not the code of the two failures above.
    SpawnParameterSet::Set(&refused.params.parameters, kSpawnRefusedKey, TypedValue::MakeInt(1));
    EXPECT_EQ(SpawnEntity(&refused.params), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 1);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::DelayedResponses), 0);
    // As with any failed spawn, the completion was not taken over, so it is released here; leaving
    // it would break the live count in TearDown.
    ASSERT_NE(refused.completion, nullptr);
    EventCompletion::Release(refused.completion);
}

// An actor that keeps the refusals it is told of.
class ListeningActor : public ActorEntity {
public:
    // This participant is a plain FamilyBEntity, not the recording one, because the tests look at
    // the recentInstances it keeps.
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    void HandleMessage(NamedMessage* message) override {
        // Other messages are ignored, so the number of refusals is exactly the number of redirects
        // refused. The three arguments are stored in the order of the fields in Refusal.
        if (message->id == kRedirectRefusedMessage)
            refusals.push_back(
                {message->Arg(0).GetKey(), message->Arg(1).GetKey(), message->Arg(2).GetKey()});
    }
    struct Refusal {
        uint64_t instanceId;
        uint64_t instanceData;
        uint64_t roleZeroId;
    };
    FamilyBEntity participant;
    std::vector<Refusal> refusals;
};

// A redirect the new role-0 actor refuses tells every bound member (and, asked to, their
// participants note the instance); with the debug switch the refusal is logged with the
// actor's busy test. The completion hears "not handled".
TEST_F(ResponseHandlingTest, ARefusedRedirectTellsTheBoundMembersAndTheLogWhenAsked) {
    // The third hook answers false for every actor, which is what makes the log line below say the
    // actor is idle. The second is passed again because setting hooks replaces them all.
    SetEventActorHooks({nullptr, &ActorAccepts, [](const WorldEntity*, uint8_t) { return false; }, nullptr,
                        nullptr, nullptr, nullptr});
    ListeningActor first;
    ListeningActor second;
    first.scriptId = 200;
    second.scriptId = 201;
    ResponseRecord record = DefaultResponseRecord();
    record.targetKey = kEventRoleKeys[1];
    record.target = TypedValue::MakeKey(kNext);
    for (const uint8_t debug : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(debug));
        EventRedirectDebug = debug;
        first.refusals.clear();
        second.refusals.clear();
        g_heard = {};
        EventInstanceHandle instance;
        EventInstance::Create(&instance, kEvent, 0);
        EventInstance::TrackRoleKey(&instance, kEventRoleKeys[0]);
        EventInstance::TrackRoleKey(&instance, kEventRoleKeys[1]);
        EventInstance::SetRoleMember(&instance, 200, kEventRoleKeys[0]);
        EventInstance::SetRoleMember(&instance, 201, kEventRoleKeys[1]);
        EventInstance::CommitRoles(&instance);
        ScopedLogCapture capture;
        // The target is role 1, so actor 201 moves to the centre and refuses. The true asks the
        // participants of the bound members to note the instance, which the check on
        // recentInstances below picks up.
        EventService::RedirectToRole(service_, &instance, &record,
                                     Values({{kEventRoleKeys[0], TypedValue::MakeKey(200)},
                                             {kEventRoleKeys[1], TypedValue::MakeKey(201)}}),
                                     true, Completion());
        for (ListeningActor* member : {&first, &second}) {
            ASSERT_EQ(member->refusals.size(), 1u);
            EXPECT_EQ(member->refusals[0].instanceId, static_cast<uint64_t>(instance.instance->id.load()));
            // Role 0 held 200 in the values passed in; the message carries 201, so it is built
            // from the values after the roles were changed.
            EXPECT_EQ(member->refusals[0].roleZeroId, 201u) << "the role the event was re-centred on";
            EXPECT_EQ(member->participant.recentInstances.size, 1);
        }
        EXPECT_EQ(g_heard.signals, 1);
        EXPECT_FALSE(g_heard.handled);
        // The redirected key is printed as 16 hex digits: kNext, 0xe103, becomes
        // 0x000000000000e103. The line must appear in the debug round and be absent in the other.
        EXPECT_EQ(capture.Contains("redirect of 0x000000000000e103 refused: the actor is idle"), debug != 0);
        // Cleared by hand since the actors live through both rounds; the second round would
        // otherwise not start from an empty list.
        first.participant.recentInstances.size = 0;
        second.participant.recentInstances.size = 0;
        EventInstance::End(&instance);
        EventInstanceHandle::Release(&instance);
    }
    EventRedirectDebug = 0;
    SetEventActorHooks({nullptr, &ActorAccepts, nullptr, nullptr, nullptr, nullptr, nullptr});
}

// The rest of a paused chain goes to the queue without the note request: when the new role-0
// actor refuses it, the bound members are told, but no participant notes the instance.
TEST_F(ResponseHandlingTest, ARedirectRefusedAfterAPauseTellsTheMembersWithoutANote) {
    SetEventActorHooks({nullptr, &ActorAccepts, [](const WorldEntity*, uint8_t) { return false; }, nullptr,
                        nullptr, nullptr, nullptr});
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(&block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    clock->time = GameTime{7} << 32;
    ListeningActor first;
    ListeningActor second;
    first.scriptId = 200;
    second.scriptId = 201;
    ResponseRecord record = DefaultResponseRecord();
    record.targetKey = kEventRoleKeys[1];
    record.target = TypedValue::MakeKey(kNext);
    record.delay = 0.5f;
    record.rootKey = kEvent;
    EventInstanceHandle instance;
    EventInstance::Create(&instance, kEvent, 0);
    EventInstance::TrackRoleKey(&instance, kEventRoleKeys[0]);
    EventInstance::TrackRoleKey(&instance, kEventRoleKeys[1]);
    EventInstance::SetRoleMember(&instance, 200, kEventRoleKeys[0]);
    EventInstance::SetRoleMember(&instance, 201, kEventRoleKeys[1]);
    EventInstance::CommitRoles(&instance);
    g_heard = {};
    // The same roles and target as in the direct redirect above, but sent by way of the spawned
    // object and the queue, so the difference in the result comes from the path alone.
    DelayedResponseParams params;
    DelayedResponseParams::Construct(&params, instance, &record,
                                     Values({{kEventRoleKeys[0], TypedValue::MakeKey(200)},
                                             {kEventRoleKeys[1], TypedValue::MakeKey(201)}}),
                                     Completion());
    ASSERT_NE(SpawnEntity(&params.params), nullptr);
    clock->time += SecondsToTime(0.5);
    DelayedResponseObject::UpdateAll();
    // The end of the pause only queues the redirect. The refusal, and with it the messages to the
    // members, happens in the flush.
    ASSERT_EQ(GetDeferredQueueStore()->count, 1);
    DeferredQueueStore::Flush(GetDeferredQueueStore());
    for (ListeningActor* member : {&first, &second}) {
        ASSERT_EQ(member->refusals.size(), 1u);
        EXPECT_EQ(member->refusals[0].roleZeroId, 201u);
        // The direct redirect gave 1 here; after a pause the members get the message but the list
        // stays empty.
        EXPECT_EQ(member->participant.recentInstances.size, 0);
    }
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    EventInstance::End(&instance);
    EventInstanceHandle::Release(&instance);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    SetEventActorHooks({nullptr, &ActorAccepts, nullptr, nullptr, nullptr, nullptr, nullptr});
}

TEST_F(ResponseHandlingTest, TheChosenPayloadsInstanceBytesReachTheInstanceAtTheLeaf) {
    ResponsePayload payload{};
    // The bytes belong to the payload at the same index as the chosen candidate. kLeaf has no
    // entry of its own, so the next step is the leaf, where they are written to the instance.
    payload.instanceBytes[0] = 3;
    payload.instanceBytes[1] = 4;
    const TypedValue candidates[1] = {TypedValue::MakeKey(kLeaf)};
    const ResponsePayload* payloads[1] = {&payload};
    ResponseEntry entry{1, candidates, nullptr, nullptr, 0, 0, payloads};
    Table table(1);
    table.Add(kEvent, &entry);
    EventService::AddTable(service_, 1, &table.table);
    Actor* actor = MakeActor(100);
    EventInstanceHandle instance;
    Handle(kEvent, Values({Role(0, actor)}), &instance);
    EXPECT_EQ(instance.instance->recordBytes[0], 3);
    EXPECT_EQ(instance.instance->recordBytes[1], 4);
    EventInstanceHandle::Release(&instance);
}

TEST_F(ResponseHandlingTest, TheRequestModeComesFromTheValues) {
    struct Case {
        uint64_t value;  // 0: absent
        uint8_t mode;
    };
    // Three known values select modes 1, 0 and 2. An unknown value, 0x1111, and a missing record
    // both fall back to 2, so 2 is the default and not an error.
    for (const Case c : {Case{kRequestModeOne, 1}, Case{kRequestModeZero, 0}, Case{kRequestModeTwo, 2},
                         Case{0x1111, 2}, Case{0, 2}}) {
        Actor* actor = MakeActor(100 + actors_.size());
        std::vector<KeyedValue> records = {Role(0, actor)};
        if (c.value != 0) records.push_back({kRequestModeKey, TypedValue::MakeKey(c.value)});
        // No table is added in this test: kLeaf is raised directly and is its own response, which
        // leaves the values as the only thing that decides the mode.
        Handle(kLeaf, Values(records));
        ASSERT_EQ(actor->participant.taken.size(), 1u);
        EXPECT_EQ(actor->participant.taken[0].mode, c.mode) << std::hex << c.value;
        EXPECT_EQ(actor->participant.taken[0].key, kLeaf) << "the response started on the instance";
    }
}

TEST_F(ResponseHandlingTest, UseTimesOfAnotherSessionCountAsNeverUsed) {
    SetCurrentEventSession(4);
    // The fifth field is the time of last use and the sixth the session it belongs to. The old
    // entry has the larger time, 900, but from session 3, so in session 4 the latest use is 100.
    ResponseEntry now{0, nullptr, nullptr, nullptr, 100, 4, nullptr};
    ResponseEntry old{0, nullptr, nullptr, nullptr, 900, 3, nullptr};
    const ResponseEntry* both[2] = {&now, &old};
    TypedValue latest;
    EventService::LatestUseTime(service_, &latest, both, 2);
    EXPECT_EQ(latest.tag, 8);
    // The time travels as the 64-bit payload of a typed value and is cast back to signed before
    // comparing.
    EXPECT_EQ(static_cast<int64_t>(latest.GetKey()), 100);
    // Only the entry of session 3 is left, so the result is the time that stands for never. The
    // output still holds 100 from the call before and must be overwritten.
    EventService::LatestUseTime(service_, &latest, both + 1, 1);
    EXPECT_EQ(static_cast<int64_t>(latest.GetKey()), kNeverTime);
    // The session is global; later tests compare entry stamps against it.
    SetCurrentEventSession(1);
}

TEST_F(ResponseHandlingTest, AnEndedInstanceLeavesEveryMember) {
    Actor* first = MakeActor(100);
    Actor* second = MakeActor(101);
    EventInstanceHandle instance;
    EventInstance::Create(&instance, kEvent, 0);
    EventInstance::TrackRoleKey(&instance, kEventRoleKeys[0]);
    EventInstance::TrackRoleKey(&instance, kEventRoleKeys[1]);
    EventInstance::SetRoleMember(&instance, 100, kEventRoleKeys[0]);
    EventInstance::SetRoleMember(&instance, 101, kEventRoleKeys[1]);
    EventInstance::CommitRoles(&instance);
    // Attaching sets the link on the actors' side, and it can do so only for roles already
    // committed on the instance.
    EXPECT_TRUE(EventService::AttachInstanceToRoles(service_, &instance,
                                                    Values({Role(0, first), Role(1, second)}), nullptr));
    EXPECT_TRUE(first->participant.instance.IsLive());
    EXPECT_TRUE(second->participant.instance.IsLive());
    // Goes through the service, since ending the instance must also clear the link in each
    // member's participant. The handle stays live afterwards, which lets the finished flag and the
    // member count be read.
    EventService::EndInstance(service_, &instance);
    EXPECT_NE(instance.instance->flags & EventInstance::kFinished, 0u) << "and is ended";
    EXPECT_FALSE(first->participant.instance.IsLive());
    EXPECT_FALSE(second->participant.instance.IsLive());
    EXPECT_EQ(EventInstance::MemberCount(&instance), 0);
    EventInstanceHandle::Release(&instance);
}

TEST_F(ResponseHandlingTest, AResponseForAnEntityWithoutAParticipantIsHeardAsNotHandled) {
    // A plain entity offers no participant to take the request, so the enqueue has to answer the
    // completion itself.
    WorldEntity bystander;
    EventInstanceHandle none;
    g_heard = {0, true};  // so a signal of "not handled" shows
    EventService::EnqueueResponse(nullptr, &bystander, &none, kEvent, nullptr, nullptr, Completion());
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
}

}  // namespace
