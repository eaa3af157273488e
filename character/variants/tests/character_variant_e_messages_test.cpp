/*
 * Feeds a variant E character named messages, module events and event records, and checks what
 * each one changes in the character or leaves in the engine's stores. Handlers are called
 * directly, so changes to the character can be read on return, whereas posted messages wait for
 * Pump and raised events stay in the deferred store. That store, the clock and the entry record
 * are shared, so tests that loop over cases reset what the previous case may have left. The second
 * fixture works on one lasting character whose tracked record the test sets itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "character/class/character_type_ref.h"
#include "character/class/scalar_source.h"
#include "character/core/hit_result.h"
#include "character/variants/tests/variant_e_fixture.h"
#include "character/variants/tests/variant_e_test_scene.h"
#include "engine/actors/lifecycle_calls.h"
#include "engine/actors/presence_flags.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/effects/entity_instigator.h"
#include "engine/events/named_event_params.h"
#include "engine/events/named_event_source.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_launch.h"
#include "engine/players/player_lookup_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/message_replies.h"
#include "engine/world/messages.h"
#include "entities/events/event_message.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"

namespace {

constexpr uint64_t kItemId = 0x27e3;
// The value an item is created with when the message or event does not supply a usable one.
constexpr uint64_t kDefaultKey = 0x784a7089a57078e0;
// Suppression messages move suppressUntil to the current time plus this span, but never backwards:
// if it already stands two spans ahead, it stays there.
constexpr GameTime kSuppressSpan = 0x5dc00000000;

class VariantEMessagesTest : public VariantEFixture {
public:
    void SetUp() override {
        VariantEFixture::SetUp();
        ItemLaunches::Reset();
        ResetDeferredQueueStoreForTests();
        GetGlobalMessageQueue()->Clear();
    }
    // Undoes SetUp in reverse, with the base fixture last, so that no queued message or pending
    // event reaches the next test.
    void TearDown() override {
        GetGlobalMessageQueue()->Clear();
        ResetDeferredQueueStoreForTests();
        ItemLaunches::Reset();
        VariantEFixture::TearDown();
    }
    // Calls the handler directly instead of going through the queue, so the effect is there on
    // return. The message dies with the call, so a test that needs its result or its sender has to
    // build its own.
    static void Send(CharacterVariantE* e, uint64_t id, std::vector<TypedValue> args = {}) {
        NamedMessage message;
        message.id = id;
        for (const TypedValue& arg : args) message.AddArg(arg);
        e->HandleMessage(&message);
    }
    // Wraps the parameters in a source whose other fields are zero. The returned bool says whether
    // the event was taken; an unknown name gives false.
    static bool ModuleEvent(CharacterVariantE* e, NamedEventParams* params) {
        const NamedEventSource source{0, params, 0, 0, 0, 0};
        return e->HandleModuleEvent(&source);
    }
    // Lists the raise requests waiting in the store without removing them, so requests from
    // earlier steps show up again unless the store is reset. The pointers belong to the store and
    // must not be used after such a reset.
    static std::vector<PendingRaise*> Raised() {
        std::vector<PendingRaise*> raised;
        DeferredQueueStore* store = GetDeferredQueueStore();
        // The store may hold other kinds of request as well, so the kind has to be checked before
        // the downcast.
        for (int32_t i = 0; i < store->count; ++i)
            if (store->items[i]->kind == PendingEventRequest::kRaise)
                raised.push_back(static_cast<PendingRaise*>(store->items[i]));
        return raised;
    }
};

TEST_F(VariantEMessagesTest, EachMessageChangesItsOwnState) {
    // Each row prepares one state, sends one argument-less message and checks the outcome. The
    // same message can appear twice with a different preparation to show the condition it depends
    // on.
    struct Case {
        const char* name;
        uint64_t id;
        std::function<void(CharacterVariantE*)> before;
        std::function<void(CharacterVariantE*)> check;
    };
    // Static, so that the lambdas below can refer to it without capturing it.
    static constexpr GameTime now = Units(2000);
    // The flag rows begin with neighbouring bits set to show that only one bit changes: 0x07
    // becomes 0x05 by losing 0x02, and 0xff becomes 0xdf by losing 0x20.
    const Case cases[] = {
        {"approach allowed", 0x2782b87131afdd18, [](CharacterVariantE* e) { e->variantFlagsC = 0; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x02); }},
        {"approach forbidden", 0x9582e1785a6411d7, [](CharacterVariantE* e) { e->variantFlagsC = 0x07; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x05); }},
        {"window no longer forced", 0x48fa1b4be9128ab1, [](CharacterVariantE* e) { e->variantFlagsB = 0xff; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsB, 0xdf); }},
        {"stand down and hold the window", 0xbb434af286349ed0,
         [](CharacterVariantE* e) { e->SetAlerted(true); },
         [](CharacterVariantE* e) {
             EXPECT_FALSE(e->IsAlertState());
             // This is the bit the previous row clears. While it is set, the alert message two
             // rows further down has no effect.
             EXPECT_NE(e->variantFlagsB & 0x20, 0);
         }},
        {"alerted", 0x9e17f31e69713a16, [](CharacterVariantE* e) { e->variantFlagsB = 0; },
         [](CharacterVariantE* e) { EXPECT_TRUE(e->IsAlertState()); }},
        {"not alerted while the window is forced", 0x9e17f31e69713a16,
         [](CharacterVariantE* e) { e->variantFlagsB = 0x20; },
         [](CharacterVariantE* e) { EXPECT_FALSE(e->IsAlertState()); }},
        {"stand down", 0x1d648a54a2262751, [](CharacterVariantE* e) { e->SetAlerted(true); },
         [](CharacterVariantE* e) { EXPECT_FALSE(e->IsAlertState()); }},
        {"stop request with the selected entry", 0x60177a97ecad7acb,
         [](CharacterVariantE* e) {
             e->selectedEntry = 1;
             e->variantFlagsC = 0;
         },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0x01); }},
        {"no stop request without it", 0x60177a97ecad7acb,
         [](CharacterVariantE* e) {
             // The same message as in the row before. With no entry selected, the stop bit 0x01
             // must stay clear.
             e->selectedEntry = 0;
             e->variantFlagsC = 0;
         },
         [](CharacterVariantE* e) { EXPECT_EQ(e->variantFlagsC, 0); }},
        {"alert stamp", 0xffcdd69be2f92475, [](CharacterVariantE*) {},
         [](CharacterVariantE* e) { EXPECT_EQ(e->lastAlertStamp, now); }},
        {"suppression raised", 0xd697861b930efb4c, [](CharacterVariantE* e) { e->suppressUntil = 0; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + kSuppressSpan); }},
        {"suppression never lowered", 0xbe475971cbc5efdb,
         [](CharacterVariantE* e) { e->suppressUntil = now + 2 * kSuppressSpan; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + 2 * kSuppressSpan); }},
        {"the third suppression id", 0xe6773ecabe1fdd41, [](CharacterVariantE* e) { e->suppressUntil = 0; },
         [](CharacterVariantE* e) { EXPECT_EQ(e->suppressUntil, now + kSuppressSpan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedVariantE* e = SpawnE();
        // The clock is set after the spawn and before the row's preparation, so stamps are
        // compared with a known time and the preparation can still place its own values relative
        // to it.
        clock_.now = now;
        c.before(e);
        Send(e, c.id);
        c.check(e);
    }
}

TEST_F(VariantEMessagesTest, TheItemMessageTakesItsArgumentOnlyWhenItIsTheOnlyOne) {
    entry_.entryItem = kItemId;
    GatedVariantE* e = SpawnE();
    struct Case {
        std::vector<TypedValue> args;
        uint64_t value;
    };
    // Only exactly one argument is used. With two, the first is not taken as a fallback; the
    // default key is used instead.
    const Case cases[] = {{{}, kDefaultKey},
                          {{TypedValue::MakeKey(0x31)}, 0x31},
                          {{TypedValue::MakeKey(0x31), TypedValue::MakeKey(0x32)}, kDefaultKey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Send(e, 0xeb782e281cd582e1, c.args);
        // Each message replaces the held item, so the handle has to be read again in every pass.
        const ItemEntity* item = ItemEntity::Cast(e->entryItemHandle.Resolve());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->requestValue, c.value);
    }

    // This query answers through the message's result field, not through the character's state.
    // The same message can be sent again, since the handler overwrites the result.
    NamedMessage query;
    query.id = 0x21c26515bdd825f4;
    e->HandleMessage(&query);
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_TRUE(query.result.GetBool()) << "it holds a live item";
    CharacterVariantE::ReleaseEntryItem(e);
    e->HandleMessage(&query);
    EXPECT_FALSE(query.result.GetBool());
}

TEST_F(VariantEMessagesTest, PairedModeSetsItsBitAndPostsItsBeginAndEnd) {
    GatedVariantE* e = SpawnE();
    std::vector<uint64_t> heard;
    std::vector<EntityHandle> senders;
    // A listener gets a single context pointer, so this bundles the two vectors it fills.
    struct Heard {
        std::vector<uint64_t>* ids;
        std::vector<EntityHandle>* senders;
    } context{&heard, &senders};
    auto listen = [](void* c, NamedMessage* message) {
        static_cast<Heard*>(c)->ids->push_back(message->id);
        static_cast<Heard*>(c)->senders->push_back(message->sender);
    };
    // One listener serves both ids, so the recorded list also proves the order in which begin and
    // end were posted.
    RegisterNamedMessageListener(0xa5afb639a27bb2ec, listen, &context);
    RegisterNamedMessageListener(0x1270a77bb7b07235, listen, &context);

    NamedEventParams enter{};
    enter.name = 0x0653841a2eed3c23;
    EXPECT_TRUE(ModuleEvent(e, &enter));
    EXPECT_NE(e->variantFlagsB & 0x04, 0);
    NamedEventParams leave{};
    leave.name = 0xb039d728df07e336;
    EXPECT_TRUE(ModuleEvent(e, &leave));
    EXPECT_EQ(e->variantFlagsB & 0x04, 0);

    // Entering and leaving only queue their messages, and both are delivered here in the order
    // they were posted.
    GetGlobalMessageQueue()->Pump();
    // The context points at locals of this test, so both registrations must be removed before it
    // returns.
    UnregisterNamedMessageListener(0xa5afb639a27bb2ec, listen, &context);
    UnregisterNamedMessageListener(0x1270a77bb7b07235, listen, &context);
    EXPECT_EQ(heard, (std::vector<uint64_t>{0xa5afb639a27bb2ec, 0x1270a77bb7b07235}));
    EXPECT_EQ(senders[0], e->GetHandle());

    NamedEventParams other{};
    other.name = 0x1234;
    EXPECT_FALSE(ModuleEvent(e, &other)) << "an id the class does not take goes to the base";
}

TEST_F(VariantEMessagesTest, TheAnimationValueIsAppliedOncePerLife) {
    GatedVariantE* e = SpawnE();
    AnimationComponent* animation = Entity::GetAnimationComponent(e);
    ASSERT_NE(animation, nullptr);
    // Builds an event with two parameters: the key of the animation parameter to set, here 0x77,
    // and the new value as raw float bits.
    auto event = [](float value) {
        NamedEventParams params{};
        params.name = 0xe789e741747d46c5;
        // The copy below fills only four of the eight bytes, so the rest must be zero beforehand.
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(value));
        params.parameters[0] = {0x96d4c683b56f2fd0, 0x77};
        params.parameters[1] = {0xaee43d14f6953252, bits};
        params.count = 2;
        return params;
    };
    NamedEventParams first = event(0.25f);
    NamedEventParams second = event(0.75f);
    EXPECT_TRUE(ModuleEvent(e, &first));
    // The second event is still reported as taken, but it changes nothing: the value stays 0.25
    // and the set count stays 1.
    EXPECT_TRUE(ModuleEvent(e, &second));
    const AnimParameter* parameter = AnimationComponent::FindParameter(animation, 0x77);
    ASSERT_NE(parameter, nullptr);
    EXPECT_FLOAT_EQ(parameter->value, 0.25f);
    EXPECT_EQ(parameter->setCount, 1u);
}

TEST_F(VariantEMessagesTest, AValueEventCarriesThreeValuesUnlessTheCharacterIsSilenced) {
    GatedVariantE* e = SpawnE();
    e->scriptId = 0x51;
    // Each bit is assigned on its own, so either one is shown to be enough to hold the event back.
    for (const uint64_t silencing : {uint64_t{0x01}, uint64_t{0x04}}) {
        e->stateFlags = silencing;
        PostCharacterValueEvent(0xe1e2, e, 9);
        EXPECT_TRUE(Raised().empty()) << silencing;
    }
    // A different state bit does not silence the character. The store was empty until now, so
    // exactly one request is expected.
    e->stateFlags = 0x02;
    PostCharacterValueEvent(0xe1e2, e, 9);
    const std::vector<PendingRaise*> raised = Raised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]->eventKey, 0xe1e2u);
    ASSERT_NE(raised[0]->values, nullptr);
    EXPECT_EQ(raised[0]->values->vector.count, 3u);
}

TEST_F(VariantEMessagesTest, TheAttachMessageHandsTheSendersObjectToTheStepAttachment) {
    GatedVariantE* e = SpawnE();
    GatedVariantE* sender = SpawnE();
    NamedMessage message;
    message.id = 0xb52f77c35a4a261f;
    message.sender = sender->GetHandle();
    e->HandleMessage(&message);
    // The sender's handle is resolved first, and the attachment receives the object itself.
    EXPECT_EQ(e->GetStepAttachment()->attached[0], sender);
    EXPECT_EQ(e->stepAttachment.attachCalls, 1u);

    // A sender that is gone detaches whatever was attached.
    message.sender = EntityHandle{message.sender.slot, message.sender.id + 1};
    // Same slot but another id, so the handle no longer resolves. The attach call is still made,
    // now with null, which is why the call count rises to 2.
    e->HandleMessage(&message);
    EXPECT_EQ(e->stepAttachment.attached[0], nullptr);
    EXPECT_EQ(e->stepAttachment.attachCalls, 2u);
}

TEST_F(VariantEMessagesTest, TheLinkedReplyNamesEveryLinkedEntityInOrderAStaleOneAsNull) {
    GatedVariantE* e = SpawnE();
    GatedVariantE* first = SpawnE();
    GatedVariantE* third = SpawnE();
    // The first entity's slot with an id that is not its own, which gives a handle that looks
    // filled but resolves to nothing.
    const EntityHandle stale{first->GetHandle().slot, first->GetHandle().id + 1};
    ASSERT_TRUE(e->AddLinked(first->GetHandle()));
    // Accepted although it resolves to nothing: linking stores the handle and leaves resolving to
    // those who read the list.
    ASSERT_TRUE(e->AddLinked(stale));
    ASSERT_TRUE(e->AddLinked(third->GetHandle()));

    NamedMessage message;
    message.id = 0xfe595498fdcf12b8;
    NamedMessageReplies replies;
    {
        // Replies are collected only while this scope is open. The block closes it, so the later
        // send of the same message has nowhere to put its answers.
        NamedMessageReplyScope scope(&message, &replies);
        e->HandleMessage(&message);
    }
    ASSERT_EQ(replies.count, 3);
    EXPECT_EQ(replies.entities[0], first);
    // The stale entity keeps its place as null, so a reply's index still matches the linked slot.
    EXPECT_EQ(replies.entities[1], nullptr);
    EXPECT_EQ(replies.entities[2], third);

    // Nobody asked for the replies of this one: nothing is kept anywhere.
    e->HandleMessage(&message);
    EXPECT_EQ(replies.count, 3);
}

// The wait is the entry's action delay plus the length of the clip named in the message. A missing
// or unknown clip adds nothing.
TEST_F(VariantEMessagesTest, TheActionEndWaitsTheNamedClipsLengthBesideTheEntryDelay) {
    constexpr uint64_t kClip = 0xc11b;
    AnimClip clip;
    clip.key = kClip;
    clip.duration = 2.0f;
    AnimClips::File(&clip);
    // Equal bounds leave only one possible delay, so the expected times are exact.
    entry_.actionDelayMin = 1.0f;
    entry_.actionDelayMax = 1.0f;
    struct Case {
        const char* name;
        std::vector<TypedValue> args;
        int64_t waitSeconds;
    };
    // The filed clip lasts 2 seconds and the delay is 1, so the wait is 3. The other two rows are
    // left with the delay alone.
    const Case cases[] = {
        {"no clip named", {}, 1},
        {"a filed clip", {TypedValue::MakeKey(kClip)}, 3},
        {"a clip the animation does not file", {TypedValue::MakeKey(0xc11c)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedVariantE* e = SpawnE();
        ASSERT_NE(Entity::GetAnimationComponent(e), nullptr);
        clock_.now = Units(2000);
        e->variantFlagsA |= CharacterVariantE::kActionRunning;
        Send(e, 0xe0322e213426a76d, c.args);
        // The end of the wait is exclusive: at exactly this time the character is not ready yet,
        // and one tick later it is.
        clock_.now = Units(2000) + Units(c.waitSeconds);
        EXPECT_FALSE(CharacterVariantE::IsReadyForPendingAction(e));
        clock_.now += 1;
        EXPECT_TRUE(CharacterVariantE::IsReadyForPendingAction(e));
    }
    // The table was given the address of a local clip, so the entry has to go before the clip
    // does.
    AnimClips::Remove(kClip);
}

TEST_F(VariantEMessagesTest, LifesEndClearsThePresenceMarkAndHandsTheEngineTheEntryValue) {
    EngineLifecycle::Reset();
    PresencePoolRecord* presence = PresencePool::Take();
    ASSERT_NE(presence, nullptr);
    // Adds the life bit to the bit that marks the record as taken. Only the former may be cleared
    // at the end of life, or the pool would see the record as free while it is in use.
    presence->words[0] |= 0x02;
    // A non-zero id here is what makes the record count as a presence; the second half of the test
    // sets it to 0.
    presence->words[1] = 0x51;
    entry_.lifecycleEngineValue = 2.5f;
    GatedVariantE* e = SpawnE();
    e->presenceRecord = presence->words;
    clock_.now = Units(2000);
    // Four seconds before the clock's time, which is the elapsed time the engine call has to
    // report.
    e->lastEntryObjectStamp = Units(1996);

    e->OnLifecycleEvent();
    EXPECT_EQ(presence->words[0], PresencePoolRecord::kTakenBit) << "only the life bit goes";
    ASSERT_EQ(EngineLifecycle::CallCount(), 1u);
    const EngineLifecycle::Call call = EngineLifecycle::LastCall();
    EXPECT_EQ(call.entity, e->GetHandle());
    EXPECT_FLOAT_EQ(call.value, 2.5f);
    EXPECT_DOUBLE_EQ(call.elapsedSeconds, 4.0);

    // A record without its holder's id is no presence; an entry value of 0 calls nothing.
    presence->words[0] |= 0x02;
    presence->words[1] = 0;
    entry_.lifecycleEngineValue = 0.0f;
    e->OnLifecycleEvent();
    // With no id in the record the life bit is left alone, even though the same function ran.
    EXPECT_NE(presence->words[0] & 0x02, 0u);
    EXPECT_EQ(EngineLifecycle::CallCount(), 1u);
    // The character outlives this test body, so it must let go of the record before the pool can
    // hand it to someone else.
    e->presenceRecord = nullptr;
    PresencePool::Give(presence);
}

TEST_F(VariantEMessagesTest, AnEventRecordFromALiveSourceRaisesTheSourceEventWhileTheEntryAsks) {
    GatedVariantE* source = SpawnE();
    source->scriptId = 0x5c;
    for (const uint8_t report : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(report));
        // Raised reads everything still in the store, so the second pass would otherwise count
        // what the first one left.
        ResetDeferredQueueStoreForTests();
        entry_.reportSourceEvents = report;
        GatedVariantE* e = SpawnE();
        EventMessage record(kEventKindBlast);
        record.source = source->GetHandle();
        TypedValue value;
        TypedValue::Assign(&value, &record);
        NamedMessage message;
        message.id = kEventMessageId;
        message.AddArg(value);
        e->HandleMessage(&message);

        // The same message can raise other events too, so only those with the source event's key
        // are counted.
        std::vector<PendingRaise*> sourceEvents;
        for (PendingRaise* raised : Raised())
            if (raised->eventKey == 0xac84a757da75708a) sourceEvents.push_back(raised);
        ASSERT_EQ(sourceEvents.size(), report != 0 ? 1u : 0u);
        // In the pass without reporting the list is empty, so going on would read a missing first
        // element.
        if (report == 0) continue;
        ASSERT_NE(sourceEvents[0]->values, nullptr);
        EXPECT_EQ(sourceEvents[0]->values->vector.count, 1u);
    }
}

// The character sits at the origin, so both distances are measured from it. It is alerted when the
// target is inside the ally's target radius or, failing that, when the ally itself is inside the
// ally radius.
TEST_F(VariantEMessagesTest, AnAllyTrackingTheSameEntityAlertsTheCharacterWithinItsRadii) {
    CharacterTypeRecord allyType;
    allyType.contactWait = 5.0f;
    allyType.allyTargetRadius = 10.0f;
    allyType.allyRadius = 4.0f;
    AttachedStateB targetState;
    WorldEntity target;
    WorldEntity other;
    const GameTime now = Units(2000);
    struct Case {
        const char* name;
        float targetDistance, allyDistance;
        GameTime lastContact;
        bool allyTracksTarget, targetHasState, allyHasType, allyIsE;
        bool alerted;
    };
    // Both radii are exclusive. A target at exactly 10 does not count, so the second row is
    // alerted only because the ally is at 3, and with the ally at exactly 4 nothing happens.
    // Against a wait of 5 seconds, a contact 2 seconds ago still blocks the alert and one 6
    // seconds ago does not.
    const Case cases[] = {
        {"the target inside the ally's target radius", 9.0f, 20.0f, 0, true, true, true, true, true},
        {"the target on it, the ally inside its radius", 10.0f, 3.0f, 0, true, true, true, true, true},
        {"both on their radii", 10.0f, 4.0f, 0, true, true, true, true, false},
        {"a contact within the ally's wait", 9.0f, 20.0f, now - Units(2), true, true, true, true, false},
        {"a contact before the ally's wait", 9.0f, 20.0f, now - Units(6), true, true, true, true, true},
        {"the ally tracks another entity", 9.0f, 3.0f, 0, false, true, true, true, false},
        {"the target has no state object", 9.0f, 3.0f, 0, true, false, true, true, false},
        {"the ally has no type record", 9.0f, 3.0f, 0, true, true, false, true, false},
        {"the sender is no variant-E character", 9.0f, 3.0f, 0, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedVariantE* e = SpawnE();
        GatedVariantE* ally = SpawnE();
        clock_.now = now;
        e->lastContactStamp = c.lastContact;
        e->transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        target.transform.position = {0.0f, 0.0f, c.targetDistance, 1.0f};
        ally->transform.position = {c.allyDistance, 0.0f, 0.0f, 1.0f};
        target.attachedState = c.targetHasState ? &targetState : nullptr;
        e->overrideHandle = target.GetHandle();
        e->overrideFlags[0] = 1;
        // When the ally tracks another entity the alert must not come, even though both distances
        // would allow it.
        ally->overrideHandle = c.allyTracksTarget ? target.GetHandle() : other.GetHandle();
        ally->overrideFlags[0] = 1;
        // Kept so that the character gets its real type record back. It lives on after this pass,
        // while allyType is a local of the test.
        const CharacterTypeRecord* spawnedType = ally->typeRef.typeRecord;
        ally->typeRef.typeRecord = c.allyHasType ? &allyType : nullptr;
        // The ally is named by the message's argument, not by its sender field. A plain entity
        // passed here must be ignored.
        Send(e, 0x641069a1d26e0a0d,
             {TypedValue::MakeHandle(c.allyIsE ? ally->GetHandle() : other.GetHandle())});
        EXPECT_EQ(e->IsAlertState(), c.alerted);
        ally->typeRef.typeRecord = spawnedType;
    }
    target.attachedState = nullptr;
}

TEST_F(VariantEMessagesTest, TheNoticeTestStampsASenderWithinTheReachOfTheSightProfile) {
    // With a range-only view and a fixed range of 10, distance alone decides, so the direction the
    // character faces plays no part.
    SightProfile profile{};
    profile.primaryView.rangeOnly = 1;
    profile.primaryView.fixedRange = 10.0f;
    VariantRecord grid{};
    grid.profiles[0][0] = &profile;
    struct Case {
        const char* name;
        float senderDistance;
        bool senderLive, hasGrid;
        bool noticed;
    };
    // Unlike the ally radii, this reach is inclusive: a sender at exactly 10 is noticed and one at
    // 10.5 is not.
    const Case cases[] = {
        {"inside the reach", 9.0f, true, true, true},   {"on the reach", 10.0f, true, true, true},
        {"beyond it", 10.5f, true, true, false},        {"a sender that is gone", 1.0f, false, true, false},
        {"no sight profile", 1.0f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedVariantE* e = SpawnE();
        GatedVariantE* sender = SpawnE();
        clock_.now = Units(2000);
        // Starts at never, so any other value afterwards must come from the message.
        e->noticeStamp = kNeverTime;
        e->transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        sender->transform.position = {0.0f, 0.0f, c.senderDistance, 1.0f};
        e->variantSelector.owner = e->GetHandle();
        // The other two records below are set to null, so without the grid there is no profile to
        // fall back on and the notice test has to fail.
        e->variantSelector.keyRecord = c.hasGrid ? &grid : nullptr;
        e->variantSelector.ownerRecord = nullptr;
        e->variantSelector.defaultRecord = nullptr;
        NamedMessage message;
        message.id = 0x99be141b61596a91;
        message.sender = c.senderLive ? sender->GetHandle() : EntityHandle{};
        e->HandleMessage(&message);
        EXPECT_EQ(e->noticeStamp, c.noticed ? Units(2000) : kNeverTime);
        // The grid is a local of this test and the character outlives it, so the pointer is taken
        // back in each pass.
        e->variantSelector.keyRecord = nullptr;
    }
}

// A source whose value reads from a list, one entry per read: the value before and after a hit.
class SteppedSource : public ScalarSource {
public:
    // The first read returns values[0] and moves reads to 1. Each later read returns values[1], so
    // the index stays inside the array however often the value is asked for.
    float GetValue() const override { return values[reads < 1 ? reads++ : 1]; }
    float values[2] = {};
    // Mutable because GetValue is const but still has to remember that it was called.
    mutable int32_t reads = 0;
};

TEST_F(VariantEMessagesTest, ARecordThatBringsTheValueDownAcrossTheThresholdRaisesTheThresholdEvent) {
    constexpr uint64_t kThresholdEvent = 0xfdb1cc5391a22a72;
    GatedVariantE* character = SpawnE();
    WorldEntity plain;
    struct Case {
        const char* name;
        float threshold, before, after;
        bool characterSource;
        bool gateOpen;
        size_t raised;
    };
    // The event needs a value above the threshold before the hit and at or below it afterwards.
    // With a threshold of 5, going from 6 to 5 raises it, while 5 to 4 and 6 to 5.5 do not. A
    // threshold of 0 turns the check off, even for 6 to -1.
    const Case cases[] = {
        {"down across it", 5.0f, 6.0f, 5.0f, true, false, 1},
        {"already at it", 5.0f, 5.0f, 4.0f, true, false, 0},
        {"still above it", 5.0f, 6.0f, 5.5f, true, false, 0},
        {"no threshold", 0.0f, 6.0f, -1.0f, true, false, 0},
        {"a source that is no character", 5.0f, 6.0f, 5.0f, false, false, 0},
        {"the action gate is open", 5.0f, 6.0f, 5.0f, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDeferredQueueStoreForTests();
        GatedVariantE* e = SpawnE();
        entry_.valueThreshold = c.threshold;
        e->gateOpen = c.gateOpen;
        SteppedSource source;
        source.values[0] = c.before;
        source.values[1] = c.after;
        // The source lives only for this pass, so it is detached right after the hit, before the
        // pending events are examined.
        e->scalarSource = &source;
        EventMessage record(kEventKindBlast);
        record.source = c.characterSource ? character->GetHandle() : plain.GetHandle();
        HitResult result;
        e->ApplyEventHit(&record, &result, false, false);
        e->scalarSource = nullptr;
        size_t raised = 0;
        // The hit can raise other events as well, so only the threshold event is counted.
        for (const PendingRaise* r : Raised()) raised += r->eventKey == kThresholdEvent ? 1 : 0;
        EXPECT_EQ(raised, c.raised);
    }
}

TEST_F(VariantEMessagesTest, AHeldSourcePassesTheEventMessageStraightToTheBase) {
    constexpr uint64_t kSourceEvent = 0xac84a757da75708a;
    EntityInstigator::Reset();
    entry_.reportSourceEvents = 1;
    GatedVariantE* e = SpawnE();
    GatedVariantE* shot = SpawnE();
    GatedVariantE* shooter = SpawnE();
    // Makes the shooter the one behind the shot. The class's own steps could then store the
    // shooter as the event source, so an empty eventSource at the end shows that they were
    // skipped.
    EntityInstigator::Set(shot, shooter->GetHandle());
    ScalarSource held;
    // This state marks the source as held, which sends the event message past the class's own
    // handling.
    held.state = 4;
    e->scalarSource = &held;
    EventMessage record(kEventKindCharacter);
    record.source = shot->GetHandle();
    record.flagsA = 0x02;
    TypedValue value;
    TypedValue::Assign(&value, &record);
    NamedMessage message;
    message.id = kEventMessageId;
    message.AddArg(value);
    e->HandleMessage(&message);
    e->scalarSource = nullptr;
    // The instigator table is shared by the process, so it is emptied before the checks, and a
    // failing one leaves nothing behind.
    EntityInstigator::Reset();

    EXPECT_EQ(e->eventSource, EntityHandle{}) << "the class's own steps are skipped";
    size_t raised = 0;
    for (const PendingRaise* r : Raised()) raised += r->eventKey == kSourceEvent ? 1 : 0;
    EXPECT_EQ(raised, 1u) << "the base's statistics still ran";
}

TEST_F(VariantEMessagesTest, TheItemEventIsServedAsItsMessageWithTheEventsValue) {
    entry_.entryItem = kItemId;
    GatedVariantE* e = SpawnE();
    struct Case {
        bool withValue;
        uint64_t value;
    };
    for (const Case& c : {Case{true, 0x44}, Case{false, kDefaultKey}}) {
        SCOPED_TRACE(c.withValue);
        NamedEventParams params{};
        // The same id as the item message, so event and message should lead to the same creation
        // step.
        params.name = 0xeb782e281cd582e1;
        // Without the value parameter the count stays 0, and the item must get the default key.
        if (c.withValue) {
            params.parameters[0] = {0x55e078051b737e66, 0x44};
            params.count = 1;
        }
        EXPECT_TRUE(ModuleEvent(e, &params));
        const ItemEntity* item = ItemEntity::Cast(e->entryItemHandle.Resolve());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->requestValue, c.value);
    }
}

// The event message's steps before the reaction, on a character whose knowledge the test sets.
class VariantEEventSourceTest : public variant_e_test::VariantEScene {
protected:
    // The player gets lookup 0x77, under which the notes are counted later. The tracked record
    // starts with no subject, so the character knows nobody until a test says so.
    void SetUp() override {
        VariantEScene::SetUp();
        PlayerLookupTable::ResetNotes();
        EntityInstigator::Reset();
        player_.characterLookup = 0x77;
        SetPlayerCharacter(&player_);
        record_.subject = EntityHandle{};
    }
    void TearDown() override {
        EntityInstigator::Reset();
        PlayerLookupTable::ResetNotes();
        VariantEScene::TearDown();
    }
    // Builds an event record from the sender and hands it straight to HandleEventMessage. A false
    // return is expected for each record sent here, so the tests read the outcome from the
    // character or from the notes.
    void Receive(const WorldEntity* sender, int32_t kind, uint8_t flagsA, uint64_t typeHash = 0) {
        EventMessage record(kind);
        record.source = EntityHandle::FromEntity(sender);
        record.flagsA = flagsA;
        record.typeHash = typeHash;
        TypedValue value;
        TypedValue::Assign(&value, &record);
        NamedMessage message;
        message.id = kEventMessageId;
        message.AddArg(value);
        EXPECT_FALSE(character_.HandleEventMessage(&message));
    }

    CharacterVariantE player_;
    // Sends the records in the instigator test, where shooter_ is the entity that may stand behind
    // it.
    WorldEntity shot_;
    WorldEntity shooter_;
};

TEST_F(VariantEEventSourceTest, ADirectRecordFromThePlayerUpdatesItsLookupWhenAskedOrWhenForwarded) {
    struct Case {
        const char* name;
        bool fromPlayer;
        int32_t kind;
        uint8_t flagsA;
        uint8_t forward;
        bool knowsPlayer;
        int32_t noted;
    };
    // A note needs a direct record from the player and one of two reasons: flag 0x01 in the
    // record, or forwarding switched on while the player is the tracked subject. Either half of
    // the second reason alone is not enough.
    const Case cases[] = {
        {"the record asks", true, kEventKindCharacter, 0x01, 0, false, 1},
        {"forwarded to the known attacker", true, kEventKindCharacter, 0, 1, true, 1},
        {"forwarding without knowing the player", true, kEventKindCharacter, 0, 1, false, 0},
        {"knowing the player without forwarding", true, kEventKindCharacter, 0, 0, true, 0},
        {"not direct", true, kEventKindBlast, 0x01, 1, true, 0},
        {"not the player", false, kEventKindCharacter, 0x01, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes add up across records, so the count has to start from zero in each case.
        PlayerLookupTable::ResetNotes();
        entry_.forwardEventsToAttacker = c.forward;
        // When the player is unknown the subject is someone else and not empty, so the check has
        // to compare identities and not just look for a subject.
        record_.subject = c.knowsPlayer ? player_.GetHandle() : shooter_.GetHandle();
        Receive(c.fromPlayer ? static_cast<const WorldEntity*>(&player_) : &shooter_, c.kind, c.flagsA);
        EXPECT_EQ(PlayerLookupTable::NotedCount(0x77, &character_), c.noted);
    }
}

TEST_F(VariantEEventSourceTest, TheInstigatorBehindTheSenderBecomesTheSourceUnlessTheTrackedRecordHolds) {
    constexpr uint64_t kForcedReason = 0xe11aca4625d26fa9;
    const GameTime now = clock_.now;
    struct Case {
        const char* name;
        bool instigated;
        int32_t kind;
        uint8_t flagsA;
        uint64_t typeHash;
        GameTime lastStamp;
        bool testA, testD;
        bool stored;
    };
    // Storing needs an instigator plus either a direct record with flag 0x02 or the forcing
    // reason. It is refused while the tracked record passes either of its two tests. The age limit
    // is exclusive: a last source exactly 1500 units old still blocks, and one of 1501 does not.
    const Case cases[] = {
        {"direct and flagged", true, kEventKindCharacter, 0x02, 0, kNeverTime, false, false, true},
        {"a sender nobody set off", false, kEventKindCharacter, 0x02, 0, kNeverTime, false, false, false},
        {"flagged but not direct", true, kEventKindBlast, 0x02, 0, kNeverTime, false, false, false},
        {"a forcing reason", true, kEventKindBlast, 0, kForcedReason, kNeverTime, false, false, true},
        {"neither flag nor reason", true, kEventKindCharacter, 0, 0, kNeverTime, false, false, false},
        {"the last source is recent", true, kEventKindCharacter, 0x02, 0, now - variant_e_test::Units(1500),
         false, false, false},
        {"the last source is old", true, kEventKindCharacter, 0x02, 0, now - variant_e_test::Units(1501),
         false, false, true},
        {"the tracked record is confirmed", true, kEventKindCharacter, 0x02, 0, kNeverTime, false, true,
         false},
        {"the tracked record is placed", true, kEventKindCharacter, 0x02, 0, kNeverTime, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that stores a source leaves both the handle and bit 0x80 behind, so both are
        // cleared before the next one.
        character_.eventSource = EntityHandle{};
        character_.variantFlagsB = 0;
        character_.lastEventSourceStamp = c.lastStamp;
        record_.testA = c.testA;
        record_.testD = c.testD;
        EntityInstigator::Set(&shot_, c.instigated ? shooter_.GetHandle() : EntityHandle{});
        Receive(&shot_, c.kind, c.flagsA, c.typeHash);
        EXPECT_EQ(character_.eventSource, c.stored ? shooter_.GetHandle() : EntityHandle{});
        // The bit and the stored handle go together: when no source is taken, neither may change.
        EXPECT_EQ((character_.variantFlagsB & 0x80) != 0, c.stored);
    }
}

// The launch request, while the last event point is fresh and once it is not.
TEST_F(VariantEEventSourceTest, TheLaunchRequestLaunchesWhileTheEventPointIsFreshElseLetsTheItemGo) {
    constexpr uint64_t kItem = 0x37e3;
    constexpr uint64_t kLaunchRequest = 0x978cd48c8a8a8674;
    // This fixture does not reset the launch table itself, so the test does so at its start and at
    // its end.
    ItemLaunches::Reset();
    ASSERT_TRUE(ItemLaunches::FileDefinition({kItem, 0, 12.0f}));
    entry_.entryItem = kItem;
    struct Case {
        const char* name;
        std::vector<TypedValue> args;
        uint8_t keyGiven;
    };
    // The launch happens with or without an argument; the argument only decides whether the launch
    // is marked as having a key.
    const Case cases[] = {{"a key given", {TypedValue::MakeKey(0x9)}, 1}, {"no key", {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stamped with the current time, so the event point has age 0 and counts as fresh.
        character_.eventPointStamp = clock_.now;
        ASSERT_TRUE(CharacterVariantE::CreateEntryItem(&character_, 0));
        NamedMessage message;
        message.id = kLaunchRequest;
        for (const TypedValue& arg : c.args) message.AddArg(arg);
        character_.HandleMessage(&message);
        EXPECT_EQ(character_.entryItemHandle, EntityHandle{}) << "launched and let go";
        struct Last {
            LaunchedItem* launched = nullptr;
        } last;
        ForEachEntity(
            [](WorldEntity* entity, void* context) {
                if (LaunchedItem* l = LaunchedItem::Cast(entity)) static_cast<Last*>(context)->launched = l;
                return true;
            },
            &last);
        ASSERT_NE(last.launched, nullptr);
        EXPECT_EQ(last.launched->launch.keyGiven, c.keyGiven);
        // Removed so that the next walk cannot pick up this launch instead of its own.
        Entity::Destroy(last.launched);
    }

    // An event point as old as its life: the item goes, its handle stays, nothing flies.
    character_.eventPointStamp = clock_.now - variant_e_test::Units(3000);
    ASSERT_TRUE(CharacterVariantE::CreateEntryItem(&character_, 0));
    // Kept for comparison, because the item itself will be gone after the message.
    const EntityHandle item = character_.entryItemHandle;
    NamedMessage message;
    message.id = kLaunchRequest;
    character_.HandleMessage(&message);
    EXPECT_EQ(item.Resolve(), nullptr);
    // Unlike a launch, which empties the handle, this path leaves it in place. It no longer
    // resolves, so code that needs the item must resolve the handle and not merely compare it with
    // the empty one.
    EXPECT_EQ(character_.entryItemHandle, item);
    ItemLaunches::Reset();
}

}  // namespace
