/*
 * Drives named-event handling from end to end: a typed event with a parameter list is built for an
 * entity, passed to HandleEvent, and judged by the cue log, the recorded messages or the live
 * effects. Two fixtures do the building. The base one acts on a plain entity and lets the caller
 * pick the throttle key, while the derived one acts on an actor that counts notices and takes a
 * fresh key per event. Much of the state touched is process-wide (service slot, text tables,
 * groups, registries, global flags), so tests put back what they change. Events must be
 * initialised before contact or limb data is written into them, and handled after that.
 */
#include "entities/events/named_event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_kind.h"
#include "engine/actors/held_item.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/condition_sets.h"
#include "engine/data/cue_data.h"
#include "engine/data/data_loader.h"
#include "engine/data/definition_table.h"
#include "engine/data/named_values.h"
#include "engine/data/registry_entries.h"
#include "engine/effects/aligned_entity.h"
#include "engine/effects/asset_entities.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/effect_key.h"
#include "engine/effects/effect_system.h"
#include "engine/events/location_event.h"
#include "engine/render/cue_developer.h"
#include "engine/render/effect_service.h"
#include "engine/spatial/part_owners.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_value_table.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"
#include "entities/types/character_hooks.h"

namespace {

// Events carry their asset under this key. The fixtures pass 0x100 or 0x200 as its value when a
// cue name needs text, and an unfiled number when the asset's text plays no part.
constexpr uint64_t kAssetParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kFootContact = 0x418f812b2f84b125;
constexpr uint64_t kEventSlotCue = 0x07cf0d54e310e1b1;

// What a listener keeps of one message. The values are copied out while the message is being
// delivered, so a test can look at them after the handler has returned.
struct Received {
    uint64_t id;
    EntityHandle sender;
    TypedValue first;
    TypedValue second;
};

// The context must be the std::vector<Received> given at registration, because the cast is
// unchecked. Messages are appended in arrival order, so the vector's size doubles as a count of
// deliveries.
void Record(void* context, NamedMessage* message) {
    static_cast<std::vector<Received>*>(context)->push_back(
        {message->id, message->sender, message->Arg(0), message->Arg(1)});
}

// Gives each test a ready cue service, a two-entry asset text table and a handler with one cue set
// in state 0. Played() and LastName() then read the service's log instead of listening for sound.
class NamedEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceLocator::Register(11, &cues_, sizeof(cues_));
        EffectService::Init(&cues_, EffectServiceSetUpRecord{});
        CueData::FileKeyTextTable(KeyTextTables::kNames[0], &assets_);
        KeyTextTables::MarkStale();
        // The three texts filled here decide the names the tests expect: a limb cue reads
        // prefix_asset_surface_suffix, as in watch_step_default_soft, and a slot cue reads
        // asset_event, as in breath_idle. SecondEvent and AlternateSuffix stay unset, and the
        // tests that need them fill them in.
        set_.id = 1;
        set_.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = "watch";
        set_.texts[static_cast<int32_t>(CueSetSlot::Suffix)] = "soft";
        set_.texts[static_cast<int32_t>(CueSetSlot::FirstEvent)] = "idle";
        // The handler goes on reading set_ through this pointer: tests that write a text into set_
        // later see it in the next cue name. The set therefore has to stay alive for as long as
        // the handler is used.
        NamedEventHandler::AddCueSet(&handler_, &set_, 0);
    }
    void TearDown() override {
        // Removal names the same id, function and context as the registration did. It has to
        // happen here because the context is received_, which dies with the fixture while the
        // listener table lives on.
        for (uint64_t id : listened_) UnregisterNamedMessageListener(id, &Record, &received_);
        // The slot still points at cues_, a member of this fixture, so it is emptied before that
        // member is destroyed.
        ServiceLocator::Register(11, nullptr, 0);
        CueData::Reset();
        KeyTextTables::MarkStale();
        WorldGroups::ResetForTests();
    }

    // Remembers the id so that TearDown can unregister it. A listener registered directly, without
    // this helper, has to be removed by the test itself.
    void Listen(uint64_t id) {
        RegisterNamedMessageListener(id, &Record, &received_);
        listened_.push_back(id);
    }

    // Builds an event for entity_ and handles it, returning the handle the handler wrote. Calls
    // that leave throttleKey at 0x99 share one throttle entry, so a second cue soon after the
    // first is held back unless the clock is advanced or another key is passed. The parameters
    // must fit the fixed array in list_, as nothing here checks the count.
    EntityHandle Handle(uint64_t type, std::vector<std::pair<uint64_t, uint64_t>> parameters,
                        uint8_t mirror = 0, uint64_t throttleKey = 0x99) {
        list_ = EventParams{};
        list_.name = type;
        for (const auto& [key, value] : parameters) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, throttleKey, mirror, 0, 0};
        // The source record can be a local, but the list cannot: event_.params goes on pointing at
        // list_ after the call, and tests read event_ once it has been handled.
        NamedEvent::Init(nullptr, &event_, &source, &entity_, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        return out;
    }

    // A cue counts in one of two places, depending on whether it was played by name or through a
    // descriptor. The sum lets a test say that nothing played without knowing which way it would
    // have gone.
    uint64_t Played() const { return cues_.cues.played + cues_.cues.descriptors; }
    uint64_t LastName() const {
        // The log is a ring whose next field is the slot to be written next, so the newest entry
        // sits one before it. Adding kRecent before subtracting keeps the index from going below
        // zero: with next at 0 the result is kRecent - 1.
        return cues_.cues.recent[(cues_.cues.next + CuePlayLog::kRecent - 1) % CuePlayLog::kRecent].name;
    }

    ScopedAssertThrow assertThrow_;
    EffectService cues_{};
    // Asset 0x100 reads as "step" and 0x200 as "breath", which is where those words in the
    // expected cue names come from.
    const KeyTextEntry entries_[2] = {{"step", 0x100}, {"breath", 0x200}};
    const KeyTextTable assets_{2, entries_};
    CueSet set_{};
    NamedEventHandler handler_;
    WorldEntity entity_;
    EventParams list_;
    NamedEvent event_;
    std::vector<Received> received_;
    std::vector<uint64_t> listened_;
};

// One cue of each route: the slot cue is played by name and the limb cue through a descriptor, yet
// both land in the same log.
TEST_F(NamedEventHandlerTest, CueTypesPlayTheirBuiltNamesThroughTheCueService) {
    const EntityHandle slot = Handle(kEventSlotCue, {{kAssetParameter, 0x200}});
    EXPECT_NE(slot.id, 0);
    EXPECT_EQ(event_.lastCue, slot);
    EXPECT_EQ(LastName(), HashName64("breath_idle"));

    // Both events use the default throttle key, so the second would be held without this second of
    // elapsed time.
    EventThrottle::AdvanceClock(1.0f);
    const EntityHandle limb = Handle(kFootContact, {{kAssetParameter, 0x100}});
    EXPECT_NE(limb.id, 0);
    EXPECT_EQ(cues_.cues.descriptors, 1u);
    // No contact was filled in, so the surface part of the name is "default". The other parts are
    // the set's prefix, the asset text and the set's suffix.
    EXPECT_EQ(LastName(), HashName64("watch_step_default_soft"));
    // Index 1 is the second cue of this test, the slot cue having taken index 0 of the fresh log.
    EXPECT_EQ(cues_.cues.recent[1].entity, entity_.GetHandle());
    EXPECT_EQ(cues_.cues.recent[1].flags, 4u);
}

TEST_F(NamedEventHandlerTest, FilteredEventsDoNothing) {
    // The second parameter carries the value 0 and still suppresses the event, so its presence is
    // what counts and not its value.
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}, {0x9b365b68e2d213, 0}}).id, 0);
    EXPECT_EQ(handler_.throttle.accepted + handler_.throttle.held, 0u) << "suppressed before the throttle";

    cues_.initCount = 0;  // not ready
    // The suppressed event above left no trace in the throttle, so it is the unready service, and
    // not a held key, that empties this result.
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Played(), 0u);
    EXPECT_EQ(cues_.cues.refused, 0u) << "a service that is not ready is not asked";
}

// Followed on the clock: at 0 the first cue plays and its repeat is held, while key 0x98 plays at
// once. At 0.25 the first key is still held, and at 0.5 it plays again, which makes three cues.
// The held attempt at 0.25 does not restart the wait, or the one at 0.5 would be held as well.
TEST_F(NamedEventHandlerTest, TheThrottleHoldsARepeatUntilItsTimeHasPassed) {
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x98).id, 0) << "another key";
    EventThrottle::AdvanceClock(0.25f);
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EventThrottle::AdvanceClock(0.25f);
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0);
    EXPECT_EQ(Played(), 3u);

    // An empty result records nothing: the key is free again at once.
    cues_.initCount = 0;
    // This key is used with an unready service first and a ready one straight after, with no clock
    // step between. Had the empty result been recorded, the second call would be held.
    EXPECT_EQ(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x97).id, 0);
    cues_.initCount = 1;
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}, 0, 0x97).id, 0);
}

// Effect events pass the throttle by and leave no mark in it: a repeat starts its effect again,
// and a cue under the same key is not held back by them.
TEST_F(NamedEventHandlerTest, EffectEventsAreNeitherThrottledNorRecorded) {
    EffectSystem* effects = EffectSystem::Get();
    EffectSystem::Reset(effects);
    // The effect system is shared by the whole process, so the test counts from a baseline and
    // does not rely on the total being zero after a reset.
    const int64_t before = effects->created;
    EXPECT_NE(Handle(0xc0d9313c7f55b23e, {{kAssetParameter, 0x300}}).id, 0);
    EXPECT_NE(Handle(0xc0d9313c7f55b23e, {{kAssetParameter, 0x300}}).id, 0);
    EXPECT_EQ(effects->created - before, 2) << "the repeat is not held back";
    EXPECT_EQ(handler_.throttle.accepted + handler_.throttle.held, 0u) << "not asked";
    EXPECT_NE(Handle(kEventSlotCue, {{kAssetParameter, 0x200}}).id, 0) << "the key is still free";
    EffectSystem::Reset(effects);
}

// With the mirror argument set to 1 the event is sent under its partner's id. Both ids are
// listened to, so a message under the event's own id as well would show up as a second record.
TEST_F(NamedEventHandlerTest, MirroredTypesGoOutAsTheirPartnerMessage) {
    Listen(0x1b23b90114dd7838);
    Listen(0xa7406b89ac36f031);
    Handle(0xa7406b89ac36f031, {}, 1);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].id, 0x1b23b90114dd7838u);
    // The message carries the address of the handled event itself, in contrast to forwarded
    // events, whose receivers get a copy.
    EXPECT_EQ(received_[0].first.GetPointer(), &event_);
}

TEST_F(NamedEventHandlerTest, ValueMessagesCarryTheEventsValues) {
    Listen(0x4ecc0af4f5488e49);
    // A parameter value is a raw 64-bit word. A float travels as its IEEE single-precision bit
    // pattern in the low half, so 3.0 is written as 0x40400000 and not as the integer 3.
    Handle(0x019b458968ce313b, {{0xea11573f1af59eb5, 0x40400000}});  // 3.0
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, entity_.GetHandle());
    EXPECT_EQ(received_[0].first.GetFloat(), 3.0f);
}

// A 300-character asset text has to come out as its first 255 characters. The comparison is by
// hash, so a cut one character to either side would fail.
TEST_F(NamedEventHandlerTest, TheFormattedTextIsCutAt255Characters) {
    const std::string longText(300, 'a');
    const KeyTextEntry longEntry[1] = {{longText.c_str(), 0x300}};
    const KeyTextTable longTable{1, longEntry};
    // Filed under the name of the fixture's own table, so it takes that table's place. It points
    // into locals of this test, and the handler is called while they are still alive.
    CueData::FileKeyTextTable(KeyTextTables::kNames[0], &longTable);
    Handle(0x9031c4845c02b651, {{kAssetParameter, 0x300}});
    EXPECT_EQ(LastName(), HashName64(std::string(255, 'a')));
}

TEST_F(NamedEventHandlerTest, TheGlobalValueChoosesTheFormattedTextsEnding) {
    // The cases sit on both sides of the range that adds an ending: 1 and 4 give "_1" and "_4",
    // while 0 and 5, just outside, leave the bare asset text.
    const struct {
        int32_t globalValue;
        const char* name;
    } cases[] = {{0, "step"}, {1, "step_1"}, {4, "step_4"}, {5, "step"}};
    uint64_t key = 0x500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.globalValue);
        NamedEventGlobalValue = c.globalValue;
        // A new throttle key per case lets all four cues play without moving the clock.
        Handle(0x9031c4845c02b651, {{kAssetParameter, 0x100}}, 0, key++);
        EXPECT_EQ(LastName(), HashName64(c.name));
    }
    // The value is a global and would otherwise colour the formatted names of tests run later.
    NamedEventGlobalValue = 0;
}

TEST_F(NamedEventHandlerTest, ASlotCueWithoutItsSetsTextPlaysNothing) {
    EXPECT_EQ(Handle(0x1415b308f53e0acc, {{kAssetParameter, 0x200}}).id, 0) << "the set has no second text";
    EXPECT_EQ(Played(), 0u);
    // Written straight into the set the handler already holds, with no second AddCueSet. The same
    // event type that played nothing a moment ago now finds its text and plays "breath_run".
    set_.texts[static_cast<int32_t>(CueSetSlot::SecondEvent)] = "run";
    EXPECT_NE(Handle(0x1415b308f53e0acc, {{kAssetParameter, 0x200}}, 0, 0x98).id, 0);
    EXPECT_EQ(LastName(), HashName64("breath_run"));
}

// The event is retyped to a contact and sent to the members of the group. The handling entity
// plays no cue for it, even though event_.type now names a type that does play one.
TEST_F(NamedEventHandlerTest, ForwardedEventsReachTheGroupAndTheirCopyIsFreed) {
    Listen(kForwardedEventMessage);
    WorldEntity member;
    WorldGroups::Join(WorldGroup::Entities, &member);
    Handle(0x4136a5c6f61af720, {});
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, member.GetHandle());
    // The received pointer is compared but must not be followed, because the copy was released
    // before HandleEvent returned, as the zero live count below confirms.
    EXPECT_NE(received_[0].first.GetPointer(), &event_) << "members get a copy";
    EXPECT_EQ(event_.type, kFootContact);
    EXPECT_EQ(NamedEventHandler::LiveForwardedCopies(), 0);
    EXPECT_EQ(Played(), 0u);
}

// An item's handler that keeps what the event it was handed carried.
class ItemHandler : public NamedEventHandler {
public:
    // Looks the two keys up during the call, because the list with the renamed key exists only
    // while the item is handling the event. The returned 0x1e is an arbitrary marker: seeing it in
    // the caller's result proves that the item's answer is passed back.
    EntityHandle* HandleEventOperation(EntityHandle* out, NamedEvent* event) override {
        ++calls;
        sawRenamed = EventParams::Find(event->params, 0xaf63ad4c86019caf) != nullptr;
        sawOriginal = EventParams::Find(event->params, 0x603819cfd5b3bbd6) != nullptr;
        entity = event->entity;
        out->id = 0x1e;
        return out;
    }
    int32_t calls = 0;
    bool sawRenamed = false;
    bool sawOriginal = false;
    EntityHandle entity;
};

// The item is an untyped pointer, so a test may hand over a bare int when only the address
// matters, or a HeldItem when the item's key is read. Null, the starting value, means the actor
// holds nothing.
class HoldingActor : public ActorEntity {
public:
    void* GetHeldItem() const override { return item; }
    void* item = nullptr;
};

// The parameter 0x603819cfd5b3bbd6 with a non-zero value sends an effect event to the held item.
// The item sees the same event under a different parameter key and with its own entity in place of
// the actor's, and the caller's event has its own list back afterwards.
TEST_F(NamedEventHandlerTest, HeldItemEventsReachTheItemsHandlerUnderARenamedKey) {
    HoldingActor actor;
    int itemObject = 0;
    actor.item = &itemObject;
    ItemHandler itemHandler;
    WorldEntity itemEntity;
    // Handlers are found by the item's address. The registry outlives this test, so the entry has
    // to be withdrawn before the handler and the item go out of scope.
    NamedEventHandler::RegisterObjectHandler(&itemObject, &itemHandler, itemEntity.GetHandle());

    list_ = EventParams{};
    list_.name = 0xc0d9313c7f55b23e;
    // 0x3f800000 is the bit pattern of 1.0f.
    list_.parameters[list_.count++] = {0x603819cfd5b3bbd6, 0x3f800000};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EntityHandle out;
    NamedEventHandler::HandleEvent(&handler_, &out, &event_);
    EXPECT_EQ(itemHandler.calls, 1);
    EXPECT_TRUE(itemHandler.sawRenamed);
    EXPECT_FALSE(itemHandler.sawOriginal);
    EXPECT_EQ(itemHandler.entity, itemEntity.GetHandle());
    EXPECT_EQ(out.id, 0x1e);
    EXPECT_EQ(event_.params, &list_) << "the renamed list is gone once the item is done";

    list_.parameters[0].value = 0;  // a zero value names no item: the effect spawner takes it
    // The event is initialised again after the list is edited, so each delivery starts from a
    // fresh event and not from what the previous handling left in it.
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    NamedEventHandler::HandleEvent(&handler_, &out, &event_);
    EXPECT_EQ(itemHandler.calls, 1);
    list_.parameters[0].value = 0x3f800000;

    // Capturing starts here, so the warning that is looked for can only come from the deliveries
    // that follow.
    ScopedLogCapture log;
    actor.item = nullptr;  // holding nothing: nothing is handed on
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    EXPECT_EQ(itemHandler.calls, 1);
    EXPECT_TRUE(log.Contains("holds no item")) << "a warning says why";
    actor.item = &itemObject;
    // Registering a null handler removes the entry. The actor still holds the item, which shows
    // that an item with no handler is treated like no item: the result is an empty handle.
    NamedEventHandler::RegisterObjectHandler(&itemObject, nullptr, EntityHandle{});
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0) << "unregistered";
    EXPECT_EQ(itemHandler.calls, 1);
}

// The two stamps sit right at the limit: 149 seconds of age gives no cue and exactly 150 gives
// one, so the limit itself counts as passed.
TEST_F(NamedEventHandlerTest, AnActorPlaysNoCueUntil150SecondsAfterItsStamp) {
    ActorEntity actor;
    EntityClock clock{};
    actor.clock = &clock;
    clock.now = 0x10000000000;
    list_ = EventParams{};
    list_.name = kEventSlotCue;
    list_.parameters[list_.count++] = {kAssetParameter, 0x200};
    const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
    EntityHandle out;
    actor.stamp = clock.now - 149 * kTimeUnitsPerSecond;
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    actor.stamp = clock.now - 150 * kTimeUnitsPerSecond;
    // The same throttle key is used again with no clock step. That works because the refused first
    // attempt returned an empty handle and was not recorded.
    NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
    EXPECT_NE(NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id, 0);
    // The clock was declared after the actor and is therefore destroyed first. Detaching it keeps
    // the actor from holding a dangling pointer during its own destruction.
    actor.clock = nullptr;
}

// An actor that counts the cue notices it hears and answers the engine's cue question.
class ListeningActor : public SecondaryActor {
public:
    void NotifyCuePlayed(int32_t argument) override {
        ++bodyNotices;
        // Or-ing keeps a trace of any non-zero argument across all the notices, where a plain
        // assignment would show just the last one.
        arguments |= argument;
    }
    void NotifyContactCuePlayed(int32_t argument) override {
        ++contactNotices;
        arguments |= argument;
    }
    bool AcceptsCue() const override { return accepts; }
    int32_t bodyNotices = 0;
    int32_t contactNotices = 0;
    int32_t arguments = 0;  // every notice is told 0
    bool accepts = true;
};

// Swaps the plain entity for an actor that counts its notices and takes a new throttle key for
// each event sent through HandleOnActor. Tests built on it can repeat an event at once without
// touching the throttle clock.
class NamedEventDispatchTest : public NamedEventHandlerTest {
protected:
    // Handles the event on the actor; `prepare` fills what the engine sets after unpacking.
    EntityHandle HandleOnActor(uint64_t type, std::vector<std::pair<uint64_t, uint64_t>> parameters,
                               void (*prepare)(NamedEvent*) = nullptr) {
        list_ = EventParams{};
        list_.name = type;
        for (const auto& [key, value] : parameters) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, nextThrottleKey_++, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &actor_, nullptr, 0, 0);
        // Runs between Init and HandleEvent, so what it writes into the event is what the handler
        // sees. It is a plain function pointer, so a lambda passed here cannot capture anything.
        if (prepare != nullptr) prepare(&event_);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        return out;
    }
    // Uses the same ring arithmetic as LastName() but returns the whole entry. The reference
    // points into the log itself, so it should be read before further cues overwrite that slot.
    const CuePlayLog::Entry& Last() const {
        return cues_.cues.recent[(cues_.cues.next + CuePlayLog::kRecent - 1) % CuePlayLog::kRecent];
    }

    ListeningActor actor_;
    uint64_t nextThrottleKey_ = 0x1000;
};

constexpr uint64_t kKeyAParameter = 0xa79439ef7bfa9c2d;
constexpr uint64_t kThirdKeyParameter = 0x7847e6a1da5f184c;

// Despite its name it fills four contact slots, each with its own surface key. The surface word in
// a built cue name then tells which slot the handler read.
void TwoContacts(NamedEvent* event) {
    event->contacts[0] = {0x700, 0, 1.0f, 1.0f, 0};
    event->contacts[1] = {0x701, 0, 1.0f, 1.0f, 0};
    event->contacts[2] = {0x702, 0, 1.0f, 1.0f, 0};
    event->contacts[3] = {0x703, 0, 1.0f, 1.0f, 0};
}

TEST_F(NamedEventDispatchTest, EachCueTypePlaysItsBuiltNameAndTellsTheActor) {
    // This is the text behind the voice case: the asset's "step" followed by the actor's voice set
    // gives "step_gruff".
    actor_.voiceSetText = "gruff";
    const NamedTextRecord surfaces[] = {{0x700, "grass", nullptr, 0},
                                        {0x701, "gravel", nullptr, 0},
                                        {0x702, "mud", nullptr, 0},
                                        {0x703, "snow", nullptr, 0}};
    for (const NamedTextRecord& record : surfaces) CueData::FileNamedText(&record);
    // Each row gives one event and the result expected of it. The first and second contact rows
    // share a type and differ in one extra parameter, which moves the read from contacts[0]
    // (grass) to contacts[1] (gravel). The third and fourth rows do the same with mud and snow.
    // The body cue is named "_step" because its prefix comes from the set in state 3, and none has
    // been added here.
    const struct {
        const char* what;
        uint64_t type;
        std::vector<std::pair<uint64_t, uint64_t>> parameters;
        void (*prepare)(NamedEvent*);
        std::string name;  // "" : nothing played
        bool descriptor;
        uint32_t flags;
        int32_t bodyNotices;
        int32_t contactNotices;
    } cases[] = {
        {"voice", 0x12bf60847d4fac82, {{kAssetParameter, 0x100}}, nullptr, "step_gruff", false, 0, 0, 1},
        {"held object",
         0xef287a20dcc2100b,
         {{kAssetParameter, 0x100}, {kKeyAParameter, 0x0a8f12cc5f9a0c03}},
         nullptr,
         "hand_default_missing",
         false,
         0,
         0,
         1},
        {"held object of no kind",
         0xef287a20dcc2100b,
         {{kAssetParameter, 0x100}},
         nullptr,
         "",
         false,
         0,
         0,
         1},
        {"first contact",
         0x99ea78eabd2f8e04,
         {{kAssetParameter, 0x100}},
         &TwoContacts,
         "watch_step_grass_soft",
         false,
         4,
         0,
         0},
        {"second contact",
         0x99ea78eabd2f8e04,
         {{kAssetParameter, 0x100}, {0x9455e629b2a42c7d, 0x9a46ff9baa276602}},
         &TwoContacts,
         "watch_step_gravel_soft",
         false,
         4,
         0,
         0},
        {"third contact",
         0xc0b78caa658feb0c,
         {{kAssetParameter, 0x100}},
         &TwoContacts,
         "watch_step_mud_soft",
         false,
         4,
         0,
         0},
        {"fourth contact",
         0xc0b78caa658feb0c,
         {{kAssetParameter, 0x100}, {0x9455e629b2a42c7d, 0x0e0aa934ee5322cd}},
         &TwoContacts,
         "watch_step_snow_soft",
         false,
         4,
         0,
         0},
        {"slide contact",
         0x6f119275220dab97,
         {{kAssetParameter, 0x100}},
         &TwoContacts,
         "watch_step_grass_soft",
         false,
         0,
         0,
         0},
        {"slide without a surface",
         0x6f119275220dab97,
         {{kAssetParameter, 0x100}},
         nullptr,
         "",
         false,
         0,
         0,
         0},
        {"first-hand surface",
         0x36fc9bf87160c6a8,
         {{kAssetParameter, 0x100}},
         [](NamedEvent* e) {
             // No contact is filled for this row, so "mud" can only have been read from the first
             // limb's entry.
             e->limbs[0].entries[0] = {0x702, 0, 1.0f, 1.0f, 0};
         },
         "watch_step_mud_default",
         true,
         0,
         0,
         0},
        {"second-hand surface, alternate suffix",
         0x786df04429ea0b46,
         {{kAssetParameter, 0x100}},
         [](NamedEvent* e) {
             // The second limb is filled and the first left empty, so "snow" shows that this type
             // reads limbs[1].
             e->limbs[1].entries[0] = {0x703, 0, 1.0f, 1.0f, 0};
         },
         "watch_step_snow_rough",
         true,
         0,
         0,
         0},
        {"body cue", 0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}, nullptr, "_step", false, 0, 1, 0},
    };
    // The fixture leaves this text unset; the second-hand row needs it to end in "rough" instead
    // of "soft".
    set_.texts[static_cast<int32_t>(CueSetSlot::AlternateSuffix)] = "rough";
    BodyCueAcceptFlag = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is not cleared between rows, so each row is measured against the counts it
        // started with.
        const uint64_t before = Played();
        const uint64_t refusedBefore = cues_.cues.refused;
        actor_.bodyNotices = actor_.contactNotices = 0;
        const EntityHandle out = HandleOnActor(c.type, c.parameters, c.prepare);
        // Checked before the branch below because an event may tell the actor without playing
        // anything: the held object of no kind expects one contact notice and no cue.
        EXPECT_EQ(actor_.bodyNotices, c.bodyNotices);
        EXPECT_EQ(actor_.contactNotices, c.contactNotices);
        if (c.name.empty()) {
            EXPECT_EQ(Played(), before);
            continue;
        }
        ASSERT_EQ(Played(), before + 1);
        EXPECT_EQ(cues_.cues.refused, refusedBefore);
        EXPECT_EQ(Last().name, HashName64(c.name));
        EXPECT_EQ(Last().fromDescriptor, c.descriptor ? 1 : 0);
        EXPECT_EQ(Last().flags, c.flags);
        // What the caller receives and what the event remembers as its last cue must be the same
        // handle.
        EXPECT_EQ(out, event_.lastCue);
    }
    BodyCueAcceptFlag = 0;
    EXPECT_EQ(actor_.arguments, 0);
}

// Here the asset's number is used directly as the cue's name. 0x4242 has no entry in the text
// table and needs none, as no text is built from it.
TEST_F(NamedEventDispatchTest, AnAssetEventPlaysTheAssetItselfAsTheCue) {
    EXPECT_NE(HandleOnActor(0xe46e61567f7193fe, {{kAssetParameter, 0x4242}}).id, 0);
    EXPECT_EQ(Last().name, 0x4242u);
    EXPECT_EQ(Last().flags, 0u);
    EXPECT_EQ(actor_.bodyNotices, 1);
    cues_.initCount = 0;  // the notice comes on every path
    EXPECT_EQ(HandleOnActor(0x650006b2df6ba786, {{kAssetParameter, 0x4242}}).id, 0);
    EXPECT_EQ(actor_.bodyNotices, 2);
}

// With BodyCueAcceptFlag set, the actor's AcceptsCue() decides. A refusal suppresses the notice
// along with the cue.
TEST_F(NamedEventDispatchTest, ABodyCueGoesOnlyToAnActorThatTakesIt) {
    BodyCueAcceptFlag = 1;
    actor_.accepts = false;
    EXPECT_EQ(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}).id, 0);
    EXPECT_EQ(actor_.bodyNotices, 0) << "no cue, no notice";
    actor_.accepts = true;
    set_.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = "watch";
    CueSet stateSet{};
    stateSet.id = 2;
    stateSet.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = "hurt";
    // Added for state 3 next to the fixture's set in state 0. Both carry a prefix, so "hurt_step"
    // rather than "watch_step" shows which of the two the body cue reads.
    NamedEventHandler::AddCueSet(&handler_, &stateSet, 3);
    EXPECT_NE(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}).id, 0);
    EXPECT_EQ(Last().name, HashName64("hurt_step")) << "the prefix of the set in state 3";
    EXPECT_NE(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x6a964ce5541fb53c}}).id, 0);
    EXPECT_EQ(Last().fromDescriptor, 1) << "the limb assets play a descriptor";
    BodyCueAcceptFlag = 0;
    EXPECT_EQ(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}).id, 0)
        << "with the flag clear, an actor that does not answer the question takes nothing";
}

// A handler family whose cue names come from its own resolver.
class ResolvingHandler : public NamedEventHandler {
public:
    // Answers only when the fixed arguments arrive as expected, and then returns thirdKey + 1. A
    // passed key of 0x900 comes back as 0x901, which proves that the name came from here and that
    // the third key reached it. A zero answer means that there is no cue to play.
    uint64_t* ResolveCueName(uint64_t* out, WorldEntity*, uint64_t key, uint64_t thirdKey, int32_t zero,
                             uint32_t flags) override {
        *out = key == 0x77 && zero == 0 && flags == 0x100 ? thirdKey + 1 : 0;
        return out;
    }
};

TEST_F(NamedEventDispatchTest, AResolvedCueIsPlayedOnlyWhenTheFamilyNamesOne) {
    ResolvingHandler resolving;
    list_ = EventParams{};
    list_.name = 0x77a9ef9682aeeb46;
    list_.parameters[list_.count++] = {kKeyAParameter, 0x77};
    list_.parameters[list_.count++] = {kThirdKeyParameter, 0x900};
    const NamedEventSource source{0x77, &list_, 1, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &actor_, nullptr, 0, 0);
    EntityHandle out;
    EXPECT_NE(NamedEventHandler::HandleEvent(&resolving, &out, &event_)->id, 0);
    EXPECT_EQ(Last().name, 0x901u);
    list_.parameters[0].value = 0x78;
    NamedEvent::Init(nullptr, &event_, &source, &actor_, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&resolving, &out, &event_)->id, 0);
    list_.parameters[0].value = 0x77;
    cues_.initCount = 0;  // not ready: nothing is resolved or played
    const uint64_t before = Played();
    NamedEvent::Init(nullptr, &event_, &source, &actor_, nullptr, 0, 0);
    EXPECT_EQ(NamedEventHandler::HandleEvent(&resolving, &out, &event_)->id, 0);
    // Adding the refused count covers both outcomes in one check: the unready service neither
    // played the cue nor was asked and turned it down.
    EXPECT_EQ(Played() + cues_.cues.refused, before);
}

// The y coordinate tells the sources apart: the named point has 2, the entity's own position 7,
// the root bone 5, the other bone 6, and a point the set lacks gives 0.
TEST_F(NamedEventDispatchTest, ALocationEventIsPostedAtTheEventsNamedPoint) {
    ParameterSet points{};
    ParameterSet::Set(&points, 0x5150, {1, 2, 3, 1}, {0, 0, 0, 2});
    Entity::SetPointParameterSet(&actor_, &points);
    // Chosen to differ from both the named point and the origin, so falling back on the entity
    // cannot be mistaken for either.
    actor_.transform.position = {7, 7, 7, 1};
    LocationEventService* service = GetLocationEventService();
    const uint64_t before = service->posted;
    HandleOnActor(0xb5d86053b45503a3, {{0xb138739a1af3a044, 0x5150}});
    ASSERT_EQ(service->posted, before + 1);
    EXPECT_EQ(service->last.point.y, 2.0f);
    EXPECT_EQ(service->last.direction, (Vec4{}));
    EXPECT_EQ(service->last.strength, 1.0f);
    EXPECT_EQ(service->last.kind, 0);
    EXPECT_EQ(service->last.source, 0);
    EXPECT_EQ(service->last.radius, 10000);
    EXPECT_EQ(service->last.group, 0);
    EXPECT_EQ(service->last.flags, 1);
    HandleOnActor(0xb5d86053b45503a3, {{0xb138739a1af3a044, 0x5151}});
    EXPECT_EQ(service->last.point.y, 0.0f) << "a point the set lacks is the origin";
    HandleOnActor(0xb5d86053b45503a3, {});
    EXPECT_EQ(service->last.point.y, 7.0f) << "no point named: the entity's own";

    // A joint the skeleton lacks reads as its root bone.
    const uint64_t bones[2] = {0x10, 0x11};
    Transform transforms[2];
    Transform::InitIdentity(&transforms[0]);
    Transform::InitIdentity(&transforms[1]);
    transforms[0].position = {0, 5, 0, 1};
    transforms[1].position = {0, 6, 0, 1};
    Skeleton skeleton{2, bones, transforms};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(&actor_, &pose);
    HandleOnActor(0xb5d86053b45503a3, {{0x52e7fc8056bc65d7, 0x11}});
    EXPECT_EQ(service->last.point.y, 6.0f);
    HandleOnActor(0xb5d86053b45503a3, {{0x52e7fc8056bc65d7, 0x99}});
    EXPECT_EQ(service->last.point.y, 5.0f);
    // The pose and the point set are locals, while actor_ is a fixture member that outlives them,
    // so both are detached before the test body ends.
    Entity::SetPoseComponent(&actor_, nullptr);
    Entity::SetPointParameterSet(&actor_, nullptr);
    const uint64_t posted = service->posted;
    list_ = EventParams{};
    list_.name = 0xb5d86053b45503a3;
    list_.parameters[list_.count++] = {0x52e7fc8056bc65d7, 0x11};
    const NamedEventSource source{0x77, &list_, 2, 0, 0, 0};
    // The entity is null here. The joint name alone gives no place to post at, so the service's
    // count must stay where it was.
    NamedEvent::Init(nullptr, &event_, &source, nullptr, nullptr, 0, 0);
    EntityHandle out;
    NamedEventHandler::HandleEvent(&handler_, &out, &event_);
    EXPECT_EQ(service->posted, posted) << "a named joint without an entity: nothing";
}

// The asset value is read as a type hash, and the returned handle belongs to a newly created
// entity, not to a cue.
TEST_F(NamedEventDispatchTest, AnAssetTypeSpawnsItsEntity) {
    EffectEntity::Descriptor();
    const EntityHandle spawned =
        HandleOnActor(0xa39b5ea4f0aae2e4, {{kAssetParameter, EffectEntity::kTypeHash}});
    WorldEntity* entity = spawned.Resolve();
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(EffectEntity::Cast(entity), nullptr);
    // The handler does not keep hold of what it spawned, so the test destroys it once the type has
    // been checked.
    Entity::Destroy(entity);
    EXPECT_EQ(HandleOnActor(0xa39b5ea4f0aae2e4, {}).id, 0) << "no asset, nothing spawned";
    EXPECT_EQ(HandleOnActor(0xa39b5ea4f0aae2e4, {{kAssetParameter, 0x7777}}).id, 0) << "no such type";
}

// Member names of the test's property tree: "allowed" is the allowed-values key.
uint64_t TreeKey(const char* text, size_t length) {
    // Other member names go through HashName64, the same function the test uses to make its
    // parameter values such as "calm".
    return std::string(text, length) == "allowed" ? 0x77e8070d17f2472d : HashName64(text, length);
}

// The entity's property tree lists the values it allows. An event carrying a non-zero value
// outside that list is dropped, and EventHasDisallowedValue, asked directly about the same event,
// has to agree with whether a cue played.
TEST_F(NamedEventHandlerTest, AValueTheEntitysTreeDoesNotAllowEndsTheEvent) {
    StartupDataService loader;
    StartupDataService::Construct(&loader);
    // Set before the first load, as the member names of a document are hashed while it is being
    // loaded.
    StartupDataService::SetKeyHash(&loader, &TreeKey);
    const std::string single = R"({"allowed": "calm"})";
    const StartupDataLoadParams one = {nullptr, "tree.json", single.data(), single.size(), 256, 8, {}, false};
    StartupData* oneValue = StartupDataService::Load(&loader, one);
    ASSERT_NE(oneValue, nullptr);
    const std::string text = R"({"allowed": ["calm", 7]})";
    const StartupDataLoadParams params = {nullptr, "tree.json", text.data(), text.size(), 256, 8, {}, false};
    StartupData* data = StartupDataService::Load(&loader, params);
    ASSERT_NE(data, nullptr);
    PropertyComponent properties;
    // The component points into the loaded data and does not own it. The data must not be released
    // while the tree is still going to be read.
    properties.tree = &data->root;
    Entity::SetPropertyComponent(&entity_, &properties);
    constexpr uint64_t kValue = 0xb503c5f4b62dafc0;

    // The last row carries two values under the same key. The first, 7, is allowed and the second
    // is not, so the check has to go through all the values and not stop at the first.
    const struct {
        const char* what;
        std::vector<std::pair<uint64_t, uint64_t>> values;
        bool plays;
    } cases[] = {
        {"no value", {}, true},
        {"an allowed text", {{kValue, HashName64("calm")}}, true},
        {"an allowed number", {{kValue, 7}}, true},
        {"a zero value is not asked", {{kValue, 0}}, true},
        {"one value not allowed", {{kValue, 7}, {kValue, HashName64("angry")}}, false},
    };
    uint64_t key = 0x600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<uint64_t, uint64_t>> parameters = c.values;
        parameters.push_back({kAssetParameter, 0x200});
        const uint64_t before = Played();
        // Each row has a throttle key of its own, so a row that plays nothing was stopped by its
        // value and not held back as a repeat.
        Handle(kEventSlotCue, parameters, 0, key++);
        EXPECT_EQ(Played(), before + (c.plays ? 1 : 0));
        EXPECT_EQ(EventHasDisallowedValue(nullptr, &event_), !c.plays);
    }
    properties.tree = &oneValue->root;  // one allowed value, not a list
    // These two events carry no asset because only the question is tested here, not a cue. A
    // single allowed value that is not in a list must work like a list of one.
    Handle(kEventSlotCue, {{kValue, HashName64("calm")}}, 0, key++);
    EXPECT_FALSE(EventHasDisallowedValue(nullptr, &event_));
    Handle(kEventSlotCue, {{kValue, 7}}, 0, key++);
    EXPECT_TRUE(EventHasDisallowedValue(nullptr, &event_));
    StartupDataService::Release(oneValue);
    // Cleared before the next question, because the root it pointed to was released together with
    // oneValue.
    properties.tree = nullptr;
    EXPECT_FALSE(EventHasDisallowedValue(nullptr, &event_)) << "no tree, nothing disallowed";
    Entity::SetPropertyComponent(&entity_, nullptr);
    StartupDataService::Release(data);
}

// Played() is used as a running total. It stands at 1 after the plain limb cue and at 3 once the
// foot has an amount, as that event plays both the limb cue and the fixed one. The hand joint then
// adds one, the lower leg one more, and from 5 on each step tells whether the restrained actor
// accepted the asset.
TEST_F(NamedEventDispatchTest, AFootThatComesDownHardPlaysItsFixedCueWithTheAmount) {
    Listen(0x118de5aa8a51b44e);
    constexpr uint64_t kLimbAmounts = 0xd90c92aba1400acb;
    constexpr uint64_t kJoint = 0x52e7fc8056bc65d7;
    constexpr uint64_t kLeftFoot = 0x61212bb72e527fd3;  // a foot joint of class 2
    EntityValueTable* values = GetEntityValueTable();

    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, kLeftFoot}});
    EXPECT_EQ(Played(), 1u) << "the limb cue alone while the foot has no amount";
    EXPECT_TRUE(received_.empty());

    // Amounts are stored per entity, name and slot. For this foot joint it is slot 10 that makes
    // the step hard enough for the extra cue.
    EntityValueTable::Set(values, actor_.GetHandle(), kLimbAmounts, 10, 0.75f);
    const EntityHandle cue = HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, kLeftFoot}});
    EXPECT_EQ(Played(), 3u);
    // The fixed cue is the later of the two, which is why it is the one found last in the log. Its
    // name has "fixed" where the surface would stand.
    EXPECT_EQ(Last().name, HashName64("watch_step_fixed_soft"));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, cue) << "sent to the new cue";
    // The message carries the hash as a signed integer, so the expected value is cast the same
    // way; a hash with its top bit set would not compare equal otherwise.
    EXPECT_EQ(received_[0].first.GetInt(), static_cast<int32_t>(HashName32("impact", 6)));
    EXPECT_EQ(received_[0].second.GetFloat(), 0.75f);

    received_.clear();
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x40f32982f879fcdc}});
    EXPECT_TRUE(received_.empty()) << "a joint of class 2 that is no foot takes no foot step";

    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x5935931546cd4d4a}});
    EXPECT_EQ(Played(), 5u) << "a lower-leg joint of class 3 takes no foot step";

    // Restrained by the tag, or steered by another (its status passes the state test): only
    // its own two assets play a limb cue.
    Entity::AddTag(&actor_, 0x1999418517f28100);
    // With the tag on the actor the ordinary asset is refused and the total stays at 5. The next
    // line sends one of the two permitted assets through the same joint and brings it to 6.
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x998f870a134e827d}});
    EXPECT_EQ(Played(), 5u);
    HandleOnActor(kFootContact, {{kAssetParameter, 0xd6a3dac328bf6aee}, {kJoint, 0x998f870a134e827d}});
    EXPECT_EQ(Played(), 6u);
    // Drops the tag, and the asset refused above plays again. The steered status is then tried by
    // itself, which shows that either condition is enough to restrict the assets.
    Entity::ForgetState(&actor_);
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x998f870a134e827d}});
    EXPECT_EQ(Played(), 7u) << "untagged and not steered: any asset plays";
    actor_.status.steered = 1;
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x998f870a134e827d}});
    EXPECT_EQ(Played(), 7u);
    HandleOnActor(kFootContact, {{kAssetParameter, 0x1946276bce4fd16b}, {kJoint, 0x998f870a134e827d}});
    EXPECT_EQ(Played(), 8u);
    actor_.status.steered = 0;
    // The table is shared by the whole process and still has entries under this actor's handle.
    EntityValueTable::Reset(values);
}

TEST_F(NamedEventDispatchTest, ASlotCueTellsItsCueHowFastTheLimbMoves) {
    Listen(0x118de5aa8a51b44e);
    constexpr uint64_t kLimbAmounts = 0xd90c92aba1400acb;
    constexpr uint64_t kJoint = 0x52e7fc8056bc65d7;
    EntityValueTable* values = GetEntityValueTable();
    // Four slots get four different amounts, so the value in the message tells which was read. The
    // third joint's expected 0.4 equals none of them and is therefore worked out from stored
    // amounts instead of being read from a single slot.
    EntityValueTable::Set(values, actor_.GetHandle(), kLimbAmounts, 7, 0.2f);
    EntityValueTable::Set(values, actor_.GetHandle(), kLimbAmounts, 8, 0.6f);
    EntityValueTable::Set(values, actor_.GetHandle(), kLimbAmounts, 2, 0.3f);
    EntityValueTable::Set(values, actor_.GetHandle(), kLimbAmounts, 3, 0.9f);
    const struct {
        uint64_t joint;
        float amount;  // 0: no message
    } cases[] = {{0x083017c71debf63b, 0.2f}, {0x2950bb040960d515, 0.6f}, {0xfb596df31b48c290, 0.4f},
                 {0x32e5af0ee7ca6d65, 0.3f}, {0x78c11121f30a230b, 0.0f}, {0x1234, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joint);
        // Emptied for every joint, so that a joint expected to send nothing is not credited with
        // the previous one's message.
        received_.clear();
        const EntityHandle cue = HandleOnActor(kEventSlotCue, {{kAssetParameter, 0x200}, {kJoint, c.joint}});
        ASSERT_NE(cue.id, 0);
        // Zero is written as a literal in the table to mean that no message is expected, so an
        // exact comparison is fine here. The amounts themselves are compared with a tolerance
        // because one of them is calculated.
        if (c.amount == 0.0f) {
            EXPECT_TRUE(received_.empty());
            continue;
        }
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_EQ(received_[0].sender, cue);
        EXPECT_FLOAT_EQ(received_[0].second.GetFloat(), c.amount);
    }
    EntityValueTable::Reset(values);
}

TEST_F(NamedEventDispatchTest, AForwardedEffectEventGoesOutOnlyWhenPlayable) {
    Listen(kForwardedEventMessage);
    WorldEntity member;
    WorldGroups::Join(WorldGroup::Entities, &member);
    HandleOnActor(0x53507c26f8f4b8b9, {});
    EXPECT_TRUE(received_.empty()) << "not playable";
    // The parameter's value is 0, yet it makes the event playable: being in the list is enough.
    // The forwarded event is also retyped, this time to the effect type.
    HandleOnActor(0x53507c26f8f4b8b9, {{0x9fb7d47569c6ccc6, 0}});  // a range makes it playable
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(event_.type, 0xc0d9313c7f55b23eu);
}

TEST_F(NamedEventDispatchTest, ALowerLegContactFallsBackOnItsExtraSurface) {
    const NamedTextRecord grass{0x700, "grass", nullptr, 0};
    CueData::FileNamedText(&grass);
    // No contact is filled in, so the surface has to come from one of the extras. Only the second
    // is set, and "grass" in the name shows that a lower-leg joint reads that one.
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {0x52e7fc8056bc65d7, 0x1932141f23d602f1}},
                  [](NamedEvent* e) {
                      e->extras[1] = {0x700, 0, 1.0f, 1.0f, 0};
                  });
    EXPECT_EQ(Last().name, HashName64("watch_step_grass_soft")) << "class 3 takes the second extra";
}

// An asset event can be taken over by entities that stand for the asset. The holder with the
// matching key receives a message and its handle is returned in place of a cue, while the one with
// key 0x4343 hears nothing.
TEST_F(NamedEventDispatchTest, AssetEventsReachTheHoldersAndListenersOfTheirAsset) {
    Listen(0x03e34c19546bab73);
    Listen(0xaf1f52191db2bcc5);
    AssetHolderEntity holder;
    holder.assetKey = 0x4242;
    AssetHolderEntity otherHolder;
    otherHolder.assetKey = 0x4343;
    AssetListenerEntity listener;
    listener.assetKey = 0x4242;
    WorldEntity plain;
    AssetEntityList::Join(GetAssetHolderList(), &otherHolder);
    AssetEntityList::Join(GetAssetHolderList(), &holder);
    // A plain entity in the holder list has no asset key to compare, so walking the list must pass
    // over it without treating it as a holder.
    AssetEntityList::Join(GetAssetHolderList(), &plain);
    AssetEntityList::Join(GetAssetListenerList(), &listener);

    // Without a time span the holders are not told and the asset plays by name.
    EXPECT_NE(HandleOnActor(0x5641a91d85475b6f, {{kAssetParameter, 0x4242}}).id, 0);
    EXPECT_TRUE(received_.empty());
    const uint64_t played = Played();
    list_ = EventParams{};
    list_.name = 0x5641a91d85475b6f;
    list_.parameters[list_.count++] = {kAssetParameter, 0x4242};
    // This event is put together by hand because HandleOnActor starts with a fresh list and has no
    // way to set the time span.
    list_.hasTimeSpan = 1;
    const NamedEventSource source{0x77, &list_, 0x5555, 0, 0, 0};
    NamedEvent::Init(nullptr, &event_, &source, &actor_, nullptr, 0, 0);
    EntityHandle out;
    NamedEventHandler::HandleEvent(&handler_, &out, &event_);
    ASSERT_EQ(received_.size(), 1u) << "only the holder of the asset";
    EXPECT_EQ(received_[0].id, 0x03e34c19546bab73u);
    EXPECT_EQ(received_[0].sender, holder.GetHandle());
    EXPECT_EQ(out, holder.GetHandle()) << "the holder stands for the cue";
    EXPECT_EQ(Played(), played) << "nothing played by name";

    received_.clear();
    HandleOnActor(0x7938406d362fc083, {{kAssetParameter, 0x4242}});
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].id, 0xaf1f52191db2bcc5u);
    EXPECT_EQ(received_[0].sender, listener.GetHandle());
    // The shared lists still refer to entities that are local to this test, so they are emptied
    // before those go out of scope.
    AssetEntityList::Reset(GetAssetHolderList());
    AssetEntityList::Reset(GetAssetListenerList());
}

TEST_F(NamedEventDispatchTest, TheMaterialSetNamesTheSurfaceAFootShowsAndTakesOverrides) {
    constexpr uint64_t kJoint = 0x52e7fc8056bc65d7;
    constexpr uint64_t kLeftFoot = 0x61212bb72e527fd3;
    MaterialSet materials;
    // No surface text is filed in this test, so "grass" can only come from the number 2 stored for
    // the foot joint.
    materials.entries[materials.count++] = {kLeftFoot, 2};  // surface 2 is grass
    Entity::SetMaterialSet(&actor_, &materials);
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, kLeftFoot}});
    EXPECT_EQ(Last().name, HashName64("watch_step_grass_soft"));
    EXPECT_EQ(Last().fromDescriptor, 1);
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {kJoint, 0x1932141f23d602f1}});
    EXPECT_EQ(Last().name, HashName64("watch_step_default_soft"))
        << "a joint the set lacks: the limb's own surface";

    // An override needs both of its keys. The second event gives one of the two and must add
    // nothing, which leaves the count at 1 and the first pair in place.
    HandleOnActor(0xb2f8322e86d78cbd, {{0xbb65c532e053660, 0x31}, {0xa1a344df688c1a83, 0x32}});
    HandleOnActor(0xb2f8322e86d78cbd, {{0xbb65c532e053660, 0x33}});  // names only one
    ASSERT_EQ(materials.overrideCount, 1);
    EXPECT_EQ(materials.overrides[0].from, 0x31u);
    EXPECT_EQ(materials.overrides[0].to, 0x32u);
    // The set is a local and the actor a fixture member, so the actor must not go on pointing at
    // it.
    Entity::SetMaterialSet(&actor_, nullptr);
}

// Answers the engine's question whether the entity takes a body cue.
void AnswerYes(void*, NamedMessage* message) {
    message->result = TypedValue::MakeBool(true);
}

// With the flag clear the decision comes from a message, not from AcceptsCue(). The actor's own
// answer stays false, and the cue plays as soon as a listener says yes.
TEST_F(NamedEventDispatchTest, WithTheFlagClearAnActorThatSaysYesTakesTheBodyCue) {
    actor_.accepts = false;
    EXPECT_EQ(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}).id, 0);
    RegisterNamedMessageListener(0x3dab91b12a7f8744, &AnswerYes, nullptr);
    EXPECT_NE(HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}}).id, 0);
    UnregisterNamedMessageListener(0x3dab91b12a7f8744, &AnswerYes, nullptr);
    EXPECT_EQ(actor_.bodyNotices, 1);

    // Without the service only an entity of the taking kind takes it, whatever the flag says.
    BodyCueAcceptFlag = 1;
    actor_.accepts = true;
    cues_.initCount = 0;
    HandleOnActor(0x0f65d48cdf39b41b, {{kAssetParameter, 0x100}});
    EXPECT_EQ(actor_.bodyNotices, 1);
    BodyCueAcceptFlag = 0;
}

TEST_F(NamedEventDispatchTest, AHandContactFallsBackOnTheFirstExtraSurface) {
    const NamedTextRecord mud{0x701, "mud", nullptr, 0};
    CueData::FileNamedText(&mud);
    // Both extras are filled, but only 0x701 has a text. Reading the second one would not give
    // "mud", so the name proves that a hand joint takes the first.
    HandleOnActor(kFootContact, {{kAssetParameter, 0x100}, {0x52e7fc8056bc65d7, 0x40f32982f879fcdc}},
                  [](NamedEvent* e) {
                      e->extras[0] = {0x701, 0, 1.0f, 1.0f, 0};
                      e->extras[1] = {0x702, 0, 1.0f, 1.0f, 0};
                  });
    EXPECT_EQ(Last().name, HashName64("watch_step_mud_soft")) << "class 2 takes the first extra";
}

// Answers the slot cue's variant question with a key.
void AnswerVariant(void*, NamedMessage* message) {
    message->result = TypedValue::MakeKey(0x0102);
}

// The variant is asked for by message only when the event carries the asking parameter, and
// without an answer the name stays as it was built.
TEST_F(NamedEventDispatchTest, ASlotCueFoldsItsEntitysVariantIntoTheName) {
    constexpr uint64_t kAsksVariant = 0xeba39c2508c73c49;
    HandleOnActor(kEventSlotCue, {{kAssetParameter, 0x200}, {kAsksVariant, 1}});
    EXPECT_EQ(Last().name, HashName64("breath_idle")) << "no answer, no fold";
    RegisterNamedMessageListener(0xd607b4d20212f7f6, &AnswerVariant, nullptr);
    HandleOnActor(kEventSlotCue, {{kAssetParameter, 0x200}, {kAsksVariant, 1}});
    uint64_t folded = HashName64("breath_idle");
    // The hash of the name is carried on over the eight bytes of the key, lowest first: 0x0102
    // gives 0x02, 0x01 and six zeros. The zeros must not be skipped, because each of them still
    // multiplies the hash by the prime.
    for (uint64_t byte : {0x02u, 0x01u, 0u, 0u, 0u, 0u, 0u, 0u}) folded = (folded ^ byte) * kNameHashPrime;
    EXPECT_EQ(Last().name, folded);
    HandleOnActor(kEventSlotCue, {{kAssetParameter, 0x200}});
    EXPECT_EQ(Last().name, HashName64("breath_idle")) << "an event that does not ask";
    UnregisterNamedMessageListener(0xd607b4d20212f7f6, &AnswerVariant, nullptr);
}

}  // namespace

constexpr uint64_t kPairContact = 0xa8330399581c3fd4;
constexpr uint64_t kKeyBParameter = 0xc8220561727ab482;
// The part keys are named after the text each contributes: hand, arm, grip and edge. The last two
// count as held-item parts, which changes how a pair of them is played.
constexpr uint64_t kHandPart = 0x0a8f12cc5f9a0c03;
constexpr uint64_t kArmPart = 0x63aad17d73451d24;
constexpr uint64_t kGripPart = 0xb927b5ad0e5decb0;
constexpr uint64_t kEdgePart = 0xcd2fdc9bc6b02255;

// An ordinary pair shares one cue, two held-item parts play one each, and a mixed pair is back to
// one. The totals therefore go up by 1, 2 and 1, giving before + 4.
TEST_F(NamedEventDispatchTest, APairContactNamesBothPartsAndHeldItemPartsPlayOneCueEach) {
    HandleOnActor(0x99ea78eabd2f8e04, {}, TwoContacts);
    EXPECT_EQ(Played(), 0u) << "a contact without an asset names no cue";
    const uint64_t before = Played();
    EXPECT_NE(HandleOnActor(kPairContact, {{kKeyAParameter, kHandPart}, {kKeyBParameter, kArmPart}}).id, 0);
    ASSERT_EQ(Played(), before + 1);
    // The hand was given as the first key and the arm as the second, so the built name does not
    // simply follow the order of the parameters.
    EXPECT_EQ(Last().name, HashName64("arm_hand"));
    EXPECT_EQ(actor_.contactNotices, 1);

    HandleOnActor(kPairContact, {{kKeyAParameter, kGripPart}, {kKeyBParameter, kEdgePart}});
    ASSERT_EQ(Played(), before + 3);
    // Two before the next free slot is the second newest entry. It holds the first key's cue, so
    // the pair is played in the order of its keys.
    EXPECT_EQ(cues_.cues.recent[(cues_.cues.next + CuePlayLog::kRecent - 2) % CuePlayLog::kRecent].name,
              HashName64("grip"));
    EXPECT_EQ(Last().name, HashName64("edge"));
    HandleOnActor(kPairContact, {{kKeyAParameter, kGripPart}, {kKeyBParameter, kArmPart}});
    EXPECT_EQ(Played(), before + 4) << "a held-item part beside another: one cue for the pair";

    EXPECT_EQ(HandleOnActor(kPairContact, {{kKeyAParameter, kHandPart}}).id, 0) << "one key only";
    EXPECT_EQ(Played(), before + 4);
    cues_.initCount = 0;
    const uint64_t refused = cues_.cues.refused;
    EXPECT_EQ(HandleOnActor(kPairContact, {{kKeyAParameter, kHandPart}, {kKeyBParameter, kArmPart}}).id, 0);
    EXPECT_EQ(Played(), before + 4) << "the service is not ready";
    EXPECT_EQ(cues_.cues.refused, refused);
    // One notice for each of the five pair events: the two-cue pair counts once, and the event
    // with one key and the one sent to an unready service count too. The contact at the top of the
    // test added none.
    EXPECT_EQ(actor_.contactNotices, 5) << "told on every path";
}

// The hook is a bare function with no context argument, so the part it returns has to be reachable
// as a global.
BodyPart g_linkedPart{};
BodyPart* LinkedTestPart(WorldEntity* entity) {
    return entity != nullptr ? &g_linkedPart : nullptr;
}

// The owner is found in two steps: the hook gives the entity's linked part, and the owner table
// gives the entity registered for that part. The message is sent to the owner, and the event
// itself returns an empty handle.
TEST_F(NamedEventDispatchTest, ALinkEventTellsTheOwnerOfTheLinkedPart) {
    // The hook in force is saved so that it can be put back at the end, since it applies to the
    // whole process.
    const auto registered = GetCharacterHooks().linkedPart;
    RegisterCharacterLinkedPartHook(&LinkedTestPart);
    WorldEntity owner;
    PartOwners::Set(&g_linkedPart, owner.GetHandle());
    Listen(0x739426b3efb5c148);
    EXPECT_EQ(HandleOnActor(0xe2ee7afc014337bd, {}).id, 0);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].sender, owner.GetHandle());
    EXPECT_EQ(ResolveOwnerEntity(&g_linkedPart), &owner);

    // Storing an empty handle takes the owner away. The message count must then stay at 1,
    // although the part itself is still found.
    PartOwners::Set(&g_linkedPart, EntityHandle{});
    HandleOnActor(0xe2ee7afc014337bd, {});
    EXPECT_EQ(received_.size(), 1u) << "a part without an owner tells no one";
    EXPECT_EQ(ResolveOwnerEntity(nullptr), nullptr);
    RegisterCharacterLinkedPartHook(registered);
}

TEST_F(NamedEventHandlerTest, AHeldItemEventMustNameTheItemsKeyAndWaitsWhileTheActorHoldsItBack) {
    static ClassDescriptor heldBackKind{};
    TypeRegistry::Register(&heldBackKind, nullptr, 0x132aa715806bae97, nullptr, 0, kActorEntityTypeHash);
    // Called after the new kind has been registered under the actor type and before its record is
    // asked for further down.
    TypeRegistry::Build();
    HoldingActor actor;
    HeldItem item{};
    item.itemKey = 0x51;
    actor.item = &item;
    ItemHandler itemHandler;
    WorldEntity itemEntity;
    NamedEventHandler::RegisterObjectHandler(&item, &itemHandler, itemEntity.GetHandle());
    // Sends the same held-item event with extra parameters and returns the resulting id: 0x1e when
    // the item's handler ran, 0 when the event was not handed on. The throttle key can stay 0
    // because effect events are not throttled.
    const auto deliver = [&](std::vector<std::pair<uint64_t, uint64_t>> extra) {
        list_ = EventParams{};
        list_.name = 0xc0d9313c7f55b23e;
        list_.parameters[list_.count++] = {0x603819cfd5b3bbd6, 0x3f800000};
        for (const auto& [key, value] : extra) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        return out.id;
    };
    constexpr uint64_t kItemKey = 0xa0b610205f2c6e01, kAnnounce = 0x95d88b1ce919444c;
    EXPECT_EQ(deliver({{kItemKey, 0x52}}), 0) << "another item's key";
    EXPECT_EQ(deliver({{kItemKey, 0x51}}), 0x1e);
    // The item is held back when three things meet: the state 0x2, an actor of the registered kind
    // and an announced effect. The next checks leave out one of them at a time.
    actor.itemEffectStates[0] = 0x2;
    EXPECT_EQ(deliver({{kAnnounce, 0x3f800000}}), 0x1e) << "an actor of another kind is not held back";
    actor.typeRecord = TypeRegistry::RecordOf(&heldBackKind);
    EXPECT_EQ(deliver({{kAnnounce, 0x3f800000}}), 0);
    EXPECT_EQ(deliver({}), 0x1e) << "only an announced effect waits";
    // State 0x1 lets the event through, while 0x2 before it and 3 in the second entry below hold
    // it back. That fits a test of the bit 0x2 in either entry.
    actor.itemEffectStates[0] = 0x1;
    EXPECT_EQ(deliver({{kAnnounce, 0x3f800000}}), 0x1e);
    actor.itemEffectStates[1] = 3;
    EXPECT_EQ(deliver({{kAnnounce, 0x3f800000}}), 0);
    // Four deliveries got through: the matching key, the actor of another kind, the effect that
    // was not announced and the state 0x1.
    EXPECT_EQ(itemHandler.calls, 4);
    NamedEventHandler::RegisterObjectHandler(&item, nullptr, EntityHandle{});
    TypeRegistry::Unregister(&heldBackKind);
}

const WorldEntity* g_activeItemHolder = nullptr;
int g_activeItemObject = 0;
// Claims an active item for the one entity a test has picked and for no other. The answer brings
// its own item key, 0x61, so no HeldItem record is needed behind the object.
bool ActiveTestItem(WorldEntity* entity, const void** object, uint64_t* key) {
    if (entity != g_activeItemHolder) return false;
    *object = &g_activeItemObject;
    *key = 0x61;
    return true;
}

// While an active item exists it replaces the held one completely: the event goes to its handler,
// and an item key in the event is compared with 0x61 and no longer with 0x51.
TEST_F(NamedEventHandlerTest, ACharactersActiveItemTakesTheHeldItemEventInPlaceOfWhatItHolds) {
    const auto registered = GetCharacterHooks().activeItem;
    RegisterCharacterActiveItemHook(&ActiveTestItem);
    HoldingActor actor;
    HeldItem held{};
    held.itemKey = 0x51;
    actor.item = &held;
    ItemHandler heldHandler, activeHandler;
    WorldEntity heldEntity, activeEntity;
    NamedEventHandler::RegisterObjectHandler(&held, &heldHandler, heldEntity.GetHandle());
    NamedEventHandler::RegisterObjectHandler(&g_activeItemObject, &activeHandler, activeEntity.GetHandle());
    const auto deliver = [&](std::vector<std::pair<uint64_t, uint64_t>> extra) {
        list_ = EventParams{};
        list_.name = 0xc0d9313c7f55b23e;
        list_.parameters[list_.count++] = {0x603819cfd5b3bbd6, 0x3f800000};
        for (const auto& [key, value] : extra) list_.parameters[list_.count++] = {key, value};
        const NamedEventSource source{0x77, &list_, 0, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &actor, nullptr, 0, 0);
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        return out.id;
    };
    constexpr uint64_t kItemKey = 0xa0b610205f2c6e01;

    EXPECT_EQ(deliver({}), 0x1e);
    EXPECT_EQ(heldHandler.calls, 1) << "no active item: the held item takes it";
    g_activeItemHolder = &actor;
    EXPECT_EQ(deliver({}), 0x1e);
    EXPECT_EQ(activeHandler.calls, 1);
    EXPECT_EQ(activeHandler.entity, activeEntity.GetHandle());
    EXPECT_EQ(deliver({{kItemKey, 0x51}}), 0) << "the held item's key no longer names it";
    EXPECT_EQ(deliver({{kItemKey, 0x61}}), 0x1e);
    // With nothing in hand the actor would normally get an empty result. The active item is enough
    // by itself, and this is the third call its handler receives.
    actor.item = nullptr;
    EXPECT_EQ(deliver({}), 0x1e) << "an active item needs nothing held";
    EXPECT_EQ(activeHandler.calls, 3);
    EXPECT_EQ(heldHandler.calls, 1);
    // The entity is cleared after the event was set up, and the delivery step is called directly,
    // so HandleEvent has no chance to stop the event before it gets there.
    event_.entity = EntityHandle{};
    EntityHandle none;
    NamedEventHandler::DeliverToHeldItem(&none, &event_);
    EXPECT_EQ(none.id, 0) << "an event whose entity is gone hands nothing on";
    EXPECT_EQ(activeHandler.calls, 3);

    // The hook, the chosen holder and both registrations outlive the test and point at its locals,
    // so all four are undone.
    g_activeItemHolder = nullptr;
    NamedEventHandler::RegisterObjectHandler(&held, nullptr, EntityHandle{});
    NamedEventHandler::RegisterObjectHandler(&g_activeItemObject, nullptr, EntityHandle{});
    RegisterCharacterActiveItemHook(registered);
}

TEST_F(NamedEventDispatchTest, AKindEventPlaysTheKindsNameOrItsTwoNameForm) {
    const DefinitionNameRecord wolfName{"wolf"};
    const DefinitionRecord wolf{0xd1, &wolfName};
    DefinitionTable::File(&wolf);
    WorldEntity holder;
    // The last field, 0xd1, is the key of the definition filed above. Through it the event arrives
    // at the name "wolf".
    ActorKindRecord kind{0x1bfb2178deeb6cd1, holder.GetHandle(), 0xd1};
    constexpr uint64_t kKindEvent = 0x4e5c7b07e8ce96ad;
    const uint64_t before = Played();

    // With no kind record there is no name and no cue, but the actor is still told. That is why
    // the notice count at the end is 3 for two cues.
    HandleOnActor(kKindEvent, {});
    EXPECT_EQ(Played(), before) << "no kind named";
    actor_.kindRecord = &kind;
    EXPECT_NE(HandleOnActor(kKindEvent, {}).id, 0);
    ASSERT_EQ(Played(), before + 1);
    EXPECT_EQ(Last().name, HashName64("wolf"));
    EXPECT_EQ(Last().fromDescriptor, 0);

    // The joint name is written after Init, like contact data. Together with the third key it
    // switches the event from the plain name to the longer form, which is played through a
    // descriptor.
    const auto onKindSide = [](NamedEvent* e) { e->jointName = 0x028d091515b579a3; };
    HandleOnActor(kKindEvent, {{kThirdKeyParameter, 0x19e45c3557dea846}}, onKindSide);
    ASSERT_EQ(Played(), before + 2);
    EXPECT_EQ(Last().fromDescriptor, 1);
    EXPECT_EQ(Last().name, HashName64("wolf_missing_default")) << "the third key's text, then the default";
    EXPECT_EQ(actor_.contactNotices, 3);
    actor_.kindRecord = nullptr;
    DefinitionTable::Reset();
}

// Adds 2 where the other test resolver adds 1, so a cue named 0x902 can be told apart from one
// named by that class.
class ItemResolver : public NamedEventHandler {
public:
    uint64_t* ResolveCueName(uint64_t* out, WorldEntity*, uint64_t key, uint64_t thirdKey, int32_t,
                             uint32_t) override {
        *out = key == 0x4a5cd0e9ab067079 ? thirdKey + 2 : 0;
        return out;
    }
};

// The event goes to the fixture's handler, but for this key the name is asked of the handler
// registered for the held item. Without an item, or without a handler for it, there is no name and
// nothing plays.
TEST_F(NamedEventDispatchTest, AHeldItemKindCueIsNamedByTheHeldItemsOwnResolver) {
    HoldingActor holder;
    int item = 0;
    ItemResolver resolver;
    const auto handle = [&]() {
        list_ = EventParams{};
        list_.name = 0x77a9ef9682aeeb46;
        list_.parameters[list_.count++] = {kKeyAParameter, 0x4a5cd0e9ab067079};
        list_.parameters[list_.count++] = {kThirdKeyParameter, 0x900};
        const NamedEventSource source{0x77, &list_, nextThrottleKey_++, 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, &holder, nullptr, 0, 0);
        EntityHandle out;
        return NamedEventHandler::HandleEvent(&handler_, &out, &event_)->id;
    };
    EXPECT_EQ(handle(), 0) << "holding nothing";
    holder.item = &item;
    EXPECT_EQ(handle(), 0) << "an item without a resolver";
    // The entity handle is empty because naming a cue needs only the handler.
    NamedEventHandler::RegisterObjectHandler(&item, &resolver, EntityHandle{});
    EXPECT_NE(handle(), 0);
    EXPECT_EQ(Last().name, 0x902u);
    NamedEventHandler::RegisterObjectHandler(&item, nullptr, EntityHandle{});
}

// A surface mark needs three things: a registered definition, an effect filed for that definition
// and surface, and, for a hand, one of the marking assets. The negative checks come before the
// positive one because started() stays true once the effect is live.
TEST_F(NamedEventDispatchTest, HandAndSlideSurfacesLeaveTheEffectTheirDefinitionPlaysThere) {
    EffectSystem* effects = EffectSystem::Get();
    // Reads as definition, surface and effect: under this definition, surface 0x700 starts effect
    // 0xe1.
    EffectKey::File(0x1fdafd0bc5901589, 0x700, 0xe1);
    EffectKey::File(0x0b2dce0cbff51e8a, 0x701, 0xe2);
    const auto started = [&](uint64_t name) {
        // An entry with id 0 is unused, so its name is not to be trusted.
        for (const LiveEffect& effect : effects->effects)
            if (effect.id != 0 && effect.name == name) return true;
        return false;
    };
    const auto handLimb = [](NamedEvent* e) { e->limbs[0].entries[0] = {0x700, 0, 1.0f, 1.0f, 0}; };
    const auto slideContact = [](NamedEvent* e) {
        e->contacts[0] = {0x701, 0, 1.0f, 1.0f, 0};
        e->transform.position = Vec4{4, 5, 6, 1};
    };
    constexpr uint64_t kHandSurface = 0x36fc9bf87160c6a8, kMarkingAsset = 0x06cfc81d9b508e13;

    HandleOnActor(kHandSurface, {{kAssetParameter, kMarkingAsset}}, handLimb);
    HandleOnActor(0x6f119275220dab97, {{kAssetParameter, 0x100}}, slideContact);
    EXPECT_FALSE(started(0xe1) || started(0xe2)) << "no definition registered";

    EffectSystem::RegisterDefinition(effects, 0x1fdafd0bc5901589, 0);
    EffectSystem::RegisterDefinition(effects, 0x0b2dce0cbff51e8a, 0);
    HandleOnActor(0x786df04429ea0b46, {{kAssetParameter, kMarkingAsset}}, handLimb);
    EXPECT_FALSE(started(0xe1)) << "the alternate-suffix form leaves no mark";
    HandleOnActor(kHandSurface, {{kAssetParameter, 0x100}}, handLimb);
    EXPECT_FALSE(started(0xe1)) << "an asset that leaves no mark";
    // This case has no effect name to look for, so the number of live effects is compared instead.
    const int32_t live = EffectSystem::LiveCount(effects);
    HandleOnActor(kHandSurface, {{kAssetParameter, kMarkingAsset}}, [](NamedEvent* e) {
        e->limbs[0].entries[0] = {0x799, 0, 1.0f, 1.0f, 0};
    });
    EXPECT_EQ(EffectSystem::LiveCount(effects), live) << "a surface the definition names no effect for";
    HandleOnActor(kHandSurface, {{kAssetParameter, kMarkingAsset}}, handLimb);
    EXPECT_TRUE(started(0xe1));
    EffectKey::File(0xe21f3da397d4dec3, 0x700, 0xe3);
    EffectSystem::RegisterDefinition(effects, 0xe21f3da397d4dec3, 0);
    HandleOnActor(kHandSurface, {{kAssetParameter, 0xfb6f917243f41b1f}}, handLimb);
    EXPECT_TRUE(started(0xe3)) << "the second marking asset has its own definition";
    HandleOnActor(0x6f119275220dab97, {{kAssetParameter, 0x100}}, slideContact);
    ASSERT_TRUE(started(0xe2));
    for (const LiveEffect& effect : effects->effects) {
        if (effect.id != 0 && effect.name == 0xe2) {
            // The slide's effect is placed at the event's transform, which the helper set to (4,
            // 5, 6).
            EXPECT_EQ(effect.transform.position, (Vec4{4, 5, 6, 1}));
        }
    }
    EffectSystem::Reset(effects);
    EffectKey::Reset();
}

TEST_F(NamedEventHandlerTest, AnAlignedEntitysHandMarkTurnsWithItsOwnFrame) {
    EffectSystem* effects = EffectSystem::Get();
    EffectKey::File(0x1fdafd0bc5901589, 0x700, 0xe1);
    EffectSystem::RegisterDefinition(effects, 0x1fdafd0bc5901589, 0);
    AlignedEntity aligned;
    aligned.transform = Transform{{1, 2, 3, 1}, Quat{0.5f, 0.5f, 0.5f, 0.5f}};
    WorldEntity plain;
    plain.transform = aligned.transform;
    // Returns the transform of the mark that belongs to the given entity. The owner has to be
    // checked because the first entity's mark is still live when the second one is made. If no
    // mark is found, a default Transform comes back and the comparisons below fail.
    const auto markOn = [&](WorldEntity* entity) {
        list_ = EventParams{};
        list_.name = 0x36fc9bf87160c6a8;
        list_.parameters[list_.count++] = {kAssetParameter, 0x06cfc81d9b508e13};
        const NamedEventSource source{0x77, &list_, static_cast<uint64_t>(0x5000 + list_.count), 0, 0, 0};
        NamedEvent::Init(nullptr, &event_, &source, entity, nullptr, 0, 0);
        event_.limbs[0].entries[0] = {0x700, 0, 1.0f, 1.0f, 0};
        EntityHandle out;
        NamedEventHandler::HandleEvent(&handler_, &out, &event_);
        for (const LiveEffect& effect : effects->effects)
            if (effect.id != 0 && effect.name == 0xe1 && effect.owner == entity->GetHandle())
                return effect.transform;
        return Transform{};
    };
    const Transform mark = markOn(&aligned);
    EXPECT_EQ(mark.position, aligned.transform.position) << "at the event point";
    // Both factors are chosen so that their order shows. The entity's (0.5, 0.5, 0.5, 0.5)
    // followed by the quarter turn (0, 0.707, 0, 0.707) gives (0, 0.707, 0.707, 0); multiplied the
    // other way round it would give (0.707, 0.707, 0, 0).
    const Quat turned = mark.rotation;  // its own rotation, then a quarter turn about y
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.70710678f, 1e-5f);
    EXPECT_NEAR(turned.w, 0.0f, 1e-5f);
    // The list has one parameter both times, so the two events share the throttle key 0x5001 and
    // the second needs the clock moved on.
    EventThrottle::AdvanceClock(1.0f);
    const Quat own = markOn(&plain).rotation;  // the event point's rotation
    EXPECT_NEAR(own.x, 0.5f, 1e-5f);
    EXPECT_NEAR(own.y, 0.5f, 1e-5f);
    EXPECT_NEAR(own.z, 0.5f, 1e-5f);
    EXPECT_NEAR(own.w, 0.5f, 1e-5f);
    EffectSystem::Reset(effects);
    EffectKey::Reset();
}

// Passes for the word 7 together with the text "north". The text must not be null, since a
// std::string is built from it whenever the word matches.
bool WordIsSeven(const ConditionSet*, uint64_t a, uint64_t, const char* c, const char*) {
    return a == 7 && std::string(c) == "north";
}

// The record is true in three ways: the first set is absent, the first set fails, or the second
// passes. It is false only when the first passes and the second does not, which the check with
// just the first set filed shows.
TEST(EventConditionsTest, TrueWhenTheFirstSetIsMissingOrFailsOrTheSecondPasses) {
    ConditionSet first{&WordIsSeven};
    ConditionSet second{&WordIsSeven};
    const NamedTextRecord north{0x1, "north", nullptr, 0};
    EventConditionRecord record{0xc1, 0xc2, {7, 0}, {&north, nullptr}};
    EXPECT_TRUE(EvaluateEventConditions(nullptr, &record)) << "no first set";
    ConditionSet::File(0xc1, &first);
    EXPECT_FALSE(EvaluateEventConditions(nullptr, &record)) << "the first passes and there is no second";
    ConditionSet::File(0xc2, &second);
    EXPECT_TRUE(EvaluateEventConditions(nullptr, &record));
    // Both sets use the same condition, so the word 8 fails the second as well. The result is
    // still true because the first one's failure decides.
    record.words[0] = 8;
    EXPECT_TRUE(EvaluateEventConditions(nullptr, &record)) << "the first fails";
    record.words[0] = 7;
    record.named[0] = nullptr;
    EXPECT_TRUE(EvaluateEventConditions(nullptr, &record)) << "an empty text fails the first";
    // The same object is registered under another type tag. Find looks at the tag as well as the
    // name, so it must not return it as a condition set.
    NameRegistry::RegisterTagged(0, 0xc3, &second, 0x1234);
    EXPECT_EQ(ConditionSet::Find(0xc3), nullptr) << "a record of another type";
    // The sets are locals and the registry is not, so all three names are emptied before the test
    // ends.
    for (uint64_t name : {0xc1, 0xc2, 0xc3}) NameRegistry::RegisterTagged(0, name, nullptr, 0);
}

TEST(CueDebugFlagTest, RegisteringTurnsTheFlagOnAndExposesIt) {
    // Cleared first, so that the 1 found afterwards must have been set by the registration.
    CueDeveloperFlag = 0;
    int32_t out = -1;
    EXPECT_EQ(*RegisterCueDebugFlag(&out), 0);
    EXPECT_EQ(CueDeveloperFlag, 1);
    const NamedValueEntry* entry = NamedValue::Find(0x0c4bb28135bc9f47);
    ASSERT_NE(entry, nullptr);
    // The entry holds the address of the flag and not a copy of its value, so a change made
    // through the named value reaches the flag itself.
    EXPECT_EQ(entry->value, &CueDeveloperFlag);
    EXPECT_EQ(entry->whole, 100);
    EXPECT_EQ(entry->fraction, 1.0f);
    CueDeveloperFlag = 0;
    NamedValue::Reset();
}

TEST(NamedEventHandlerFamilyTest, ANegativeLevelIsTheDefaultAndEveryLevelMarksAChange) {
    NamedEventHandler handler;
    EXPECT_EQ(handler.levelChanged, 0);
    handler.SetLevel(0.25f);
    EXPECT_EQ(handler.level, 0.25f);
    EXPECT_EQ(handler.levelChanged, 1);
    // Any negative number stands for "use the default" and is not stored or clamped to zero. Zero
    // is tried next because it lies right beside that range and has to be kept as it is.
    handler.SetLevel(-2.0f);
    EXPECT_EQ(handler.level, NamedEventHandler::kDefaultLevel);
    handler.SetLevel(0.0f);
    EXPECT_EQ(handler.level, 0.0f) << "zero is a level, not the default";
    handler.key = 0x77;
    handler.ClearKey();
    EXPECT_EQ(handler.key, 0u);
}
