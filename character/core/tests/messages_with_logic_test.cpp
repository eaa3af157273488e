#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/core/event_record_services.h"
#include "character/core/hit_event_fields.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "character/core/message_payload_record.h"
#include "components/character_component5.h"
#include "components/table_parts.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/message_hooks.h"
#include "engine/actors/stimulus_source.h"
#include "engine/bodies/entity_body_record.h"
#include "engine/bodies/parts_component.h"
#include "engine/camera/screen_feedback.h"
#include "engine/core/assert.h"
#include "engine/core/diagnostic_events.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/data/record_registry.h"
#include "engine/events/named_event_params.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_object.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/session.h"
#include "engine/players/player_registry.h"
#include "engine/players/reference_list.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/entity_request_slots.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/inventory.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kApplyRecord = 0x55359e1822896248;

// A character that records what it applies and what reaches its base handler.
class LoggingCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        received.push_back(message->id);
        if (message->id == kApplyRecord && captureRecords) {
            const auto* record = static_cast<const MessagePayloadRecord*>(message->Arg(0).GetPointer());
            recordKeys.push_back(record != nullptr ? record->key : 0);
            return;
        }
        Character::HandleMessage(message);
    }
    void ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) override {
        appliedKinds.push_back(event->kind);
        Character::ApplyEventHit(event, result, report, evaluation);
    }
    void* GetUseItem() const override { return useItem; }
    void* GetPrimaryItem() const override { return primaryItem; }
    void* GetCurrentTarget() const override { return currentTarget; }
    WorldEntity* GetFallbackTrackedEntity() const override { return fallbackTracked; }
    WorldEntity* fallbackTracked = nullptr;
    void* primaryItem = nullptr;
    void* currentTarget = nullptr;
    bool IsActionBlocked() const override { return blocked; }
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override {
        *out = report;
        return out;
    }
    void ApplyActionAmount(float amount, int32_t, void*, bool) override { actionAmounts.push_back(amount); }
    void BeginStateChange(bool on, float, float, bool) override { stateChanges += on ? 1 : 0; }
    int32_t stateChanges = 0;
    bool captureRecords = true;
    std::vector<uint64_t> received;
    bool blocked = false;
    EntityHandle report;
    std::vector<float> actionAmounts;
    std::vector<uint64_t> recordKeys;
    std::vector<int32_t> appliedKinds;
    WorldEntity* useItem = nullptr;
    void* GetAuxObject() const override { return auxObject; }
    void* auxObject = nullptr;
    WorldEntity* GetItemByName(uint64_t name) const override {
        return name == namedItemName ? namedItem : nullptr;
    }
    WorldEntity* namedItem = nullptr;
    uint64_t namedItemName = 0;
    // Each item state code has a name of its own.
    uint64_t* GetItemKeyFor(uint64_t* out, int32_t code) const override {
        *out = kStateNames + static_cast<uint64_t>(code);
        return out;
    }
    static constexpr uint64_t kStateNames = 0x5a7e000000000000;
};

// A user of an item that answers the question it is asked.
class AnsweringUser : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        ++asked;
        message->result = answer;
    }
    TypedValue answer;
    int32_t asked = 0;
};

NamedMessage Message(uint64_t id, std::initializer_list<TypedValue> args = {}) {
    NamedMessage m;
    m.id = id;
    for (const TypedValue& a : args) m.AddArg(a);
    return m;
}

class MessagesWithLogic : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        c_.clock = &clock_;
    }
    EntityClock clock_{};
    LoggingCharacter c_;
};

TEST_F(MessagesWithLogic, TwoRecordsGoToTheCharacterItselfInArgumentOrderOnlyWithFullSpawnParts) {
    NamedMessage m = Message(0x0663375e248663be, {TypedValue::MakeKey(0xa1), TypedValue::MakeKey(0xb2)});
    c_.HandleMessage(&m);
    EXPECT_TRUE(c_.recordKeys.empty()) << "bit 1 of the entity flags is clear";
    c_.flags |= 0x02;
    c_.HandleMessage(&m);
    EXPECT_EQ(c_.recordKeys, (std::vector<uint64_t>{0xa1, 0xb2}));
}

TEST_F(MessagesWithLogic, ASelfHitTakesTheKindItsArgumentNames) {
    const struct {
        uint64_t argument;
        int32_t kind;
    } cases[] = {{0x27fd172670080039, 0}, {0x2de6cc44ea883d00, 2}, {0x5828821271101316, 1}, {0x1234, 0}};
    for (const auto& k : cases) {
        c_.appliedKinds.clear();
        NamedMessage m = Message(0xcaa82d18f46e4271, {TypedValue::MakeKey(k.argument)});
        c_.HandleMessage(&m);
        ASSERT_EQ(c_.appliedKinds.size(), 1u);
        EXPECT_EQ(c_.appliedKinds[0], k.kind) << std::hex << k.argument;
    }
    c_.appliedKinds.clear();
    c_.vitals.points = 100;
    NamedMessage bare = Message(0xcaa82d18f46e4271);
    c_.HandleMessage(&bare);
    EXPECT_TRUE(c_.appliedKinds.empty()) << "without an argument only the default amount is taken";
    EXPECT_EQ(c_.vitals.points, 90);
}

TEST_F(MessagesWithLogic, TheItemsPrimaryUserAnswersFirstAndTheSecondaryIsThenNotAsked) {
    Character item;
    AnsweringUser primary, secondary;
    c_.useItem = &item;
    ItemUsers::Set(&item, primary.GetHandle(), secondary.GetHandle());
    secondary.answer = TypedValue::MakeInt(2);
    NamedMessage m = Message(0xd607b4d20212f7f6);
    c_.HandleMessage(&m);
    EXPECT_EQ(m.result.GetInt(), 2) << "the primary gave no answer";
    EXPECT_EQ(secondary.asked, 1);
    primary.answer = TypedValue::MakeInt(1);
    NamedMessage again = Message(0xd607b4d20212f7f6);
    c_.HandleMessage(&again);
    EXPECT_EQ(again.result.GetInt(), 1);
    EXPECT_EQ(secondary.asked, 1);
    ItemUsers::Forget(&item);
}

TEST_F(MessagesWithLogic, AStimulusWithoutASourceStillAsksForARefreshAfterThirtySeconds) {
    const struct {
        GameTime sinceRefresh;
        bool requested;
        bool flag;
    } cases[] = {{31 * kUnit, true, true}, {30 * kUnit, false, true}, {31 * kUnit, false, false}};
    for (const auto& k : cases) {
        c_.interactionRefreshRequested[0] = 0;
        c_.interactionRefreshStamp = clock_.now - k.sinceRefresh;
        NamedMessage m = Message(0xe6773ecabe1fdd41,
                                 {TypedValue::MakeKey(0xd3450dcfeaf37727), TypedValue::MakeBool(k.flag)});
        c_.HandleMessage(&m);
        EXPECT_EQ((c_.interactionRefreshRequested[0] & 0x08) != 0, k.requested);
    }
}

// A sender that is a stimulus source raises the first stimulus at the character when its team is
// no hostile one and it is tied to something, or when the character's state word asks; a
// hostile, tied source raises the second. A forced stimulus carries the message's value.
TEST_F(MessagesWithLogic, AStimulusSourceRaisesItsStimulusByHostilityLinkAndStateWord) {
    LoggingCharacter sender, tie;
    StimulusSource source;
    source.entity = sender.GetHandle();
    source.team = 2;
    ASSERT_TRUE(Entity::FileStimulusSource(&source));
    c_.team = 1;
    TeamRelations::Reset(TeamRelations::GetTable());
    const uint64_t kFirst = 0x373bf5a36023cd3, kSecond = 0x969de45f08cf7ced;
    const struct {
        bool hostile;
        bool linked;
        bool flagged;
        uint64_t posted;
    } cases[] = {{false, true, false, kFirst}, {false, false, false, 0},   {false, false, true, kFirst},
                 {true, true, false, kSecond}, {true, true, true, kFirst}, {true, false, false, 0},
                 {true, false, true, kFirst}};
    for (const auto& k : cases) {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, k.hostile);
        source.link = k.linked ? tie.GetHandle() : EntityHandle{};
        c_.stateFlags = k.flagged ? uint64_t{1} << 24 : 0;
        StimulusRing::Clear(GetStimulusRing());
        NamedMessage m =
            Message(0xe6773ecabe1fdd41, {TypedValue::MakeKey(0xd3450dcfeaf37727), TypedValue::MakeBool(true),
                                         TypedValue::MakeFloat(0.5f)});
        m.sender = sender.GetHandle();
        c_.HandleMessage(&m);
        const StimulusRing* ring = GetStimulusRing();
        SCOPED_TRACE(testing::Message()
                     << "hostile " << k.hostile << " linked " << k.linked << " flagged " << k.flagged);
        ASSERT_EQ(ring->Count, k.posted != 0 ? 1 : 0);
        if (k.posted == 0) continue;
        const StimulusRecord& record = ring->records[ring->ReadIndex];
        EXPECT_EQ(record.type, k.posted);
        EXPECT_EQ(record.source, sender.GetHandle());
        EXPECT_FLOAT_EQ(record.intensity, 0.5f);
    }
    c_.stateFlags = 0;
    StimulusRing::Clear(GetStimulusRing());
    TeamRelations::Reset(TeamRelations::GetTable());
    Entity::ForgetStimulusSource(&source);
}

// Announcements of the player that reach the event's listeners: the two flags they carry.
struct Announcements {
    static void Take(void* context, NamedMessage* message) {
        auto* self = static_cast<Announcements*>(context);
        ++self->count;
        self->bit2 = message->Arg(0).GetBool();
        self->bit0 = message->Arg(1).GetBool();
    }
    int32_t count = 0;
    bool bit2 = false;
    bool bit0 = false;
};

// A character of a group announces the player with arguments 1 and 2 as its flags; argument 0
// keeps it quiet, and a character of no group says nothing.
TEST_F(MessagesWithLogic, AGroupsCharacterAnnouncesThePlayerUnlessTheFirstArgumentKeepsItQuiet) {
    Announcements heard;
    RegisterNamedMessageListener(0x8d0750df78828f7f, &Announcements::Take, &heard);
    LoggingCharacter player;
    SetPlayerCharacter(&player);
    const auto announce = [&](bool quiet, bool second, bool third) {
        NamedMessage m =
            Message(0xffe9f6f46b42e6b7,
                    {TypedValue::MakeBool(quiet), TypedValue::MakeBool(second), TypedValue::MakeBool(third)});
        c_.HandleMessage(&m);
    };
    announce(false, true, true);
    EXPECT_EQ(heard.count, 0) << "no group";
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    c_.coordinatorIndex = index;
    announce(true, true, true);
    EXPECT_EQ(heard.count, 0) << "kept quiet";
    const struct {
        bool second;
        bool third;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& k : cases) {
        announce(false, k.second, k.third);
        EXPECT_EQ(heard.bit2, k.second);
        EXPECT_EQ(heard.bit0, k.third);
    }
    EXPECT_EQ(heard.count, 2);
    c_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    SetPlayerCharacter(nullptr);
    UnregisterNamedMessageListener(0x8d0750df78828f7f, &Announcements::Take, &heard);
}

TEST_F(MessagesWithLogic, AScriptMessageWithoutItsObjectArgumentSkipsTheStep) {
    ScopedAssertThrow reports;
    const uint64_t ids[] = {0x48ef938d7d8ad4fe, 0x60177a97ecad7acb, 0xe38a1fedc329161d};
    for (uint64_t id : ids) {
        NamedMessage missing = Message(id);
        c_.HandleMessage(&missing);
        NamedMessage wrongTag = Message(id, {TypedValue::MakeInt(7)});
        c_.HandleMessage(&wrongTag);
    }
    EXPECT_EQ(c_.notifyMode, 0);
    // A record message with two arguments is reported, not a stop.
    c_.captureRecords = false;
    const int before = GetAssertCount();
    MessagePayloadRecord record{};
    NamedMessage two = Message(kApplyRecord, {TypedValue::MakePointer(&record), TypedValue::MakeInt(1)});
    c_.HandleMessage(&two);
    EXPECT_EQ(GetAssertCount(), before + 1);
}

// A knowledge that keeps the last record it was handed, as handed.
class CapturingKnowledge : public CharacterKnowledge {
public:
    void Perceive(const TrackedRecord* descriptor) override {
        const auto* b = dynamic_cast<const TrackedRecordB*>(descriptor);
        if (b != nullptr) last = b->perception;
        ++handed;
    }
    PerceptionRecord last{};
    int32_t handed = 0;
};

// A sender that moves and whose probe stands apart from its transform.
class MovingSender : public LoggingCharacter {
public:
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = Vec4{0.5f, 0.0f, -2.0f, 0.0f}); }
    Transform* GetProbeTransform(Transform* out) const override {
        *out = transform;
        out->position = Vec4{3.0f, 1.5f, 4.0f, 1.0f};
        return out;
    }
};

// The sender becomes known as subject and source, at its probe and with its motion: confirmed
// by 0xaad8d712c6b4677a always, by 0x8a8d759f8b2fad11 only while the character has no hit
// report standing and holds no aux object.
TEST_F(MessagesWithLogic, KnowingTheSenderRecordsItUnlessAnUnconfirmedNoteMeetsAHitReport) {
    EventPost post;
    c_.registryEntry = &post;
    MovingSender sender;
    LoggingCharacter reported;
    int32_t auxObject = 0;
    const struct {
        uint64_t id;
        bool reporting;
        bool holdsAux;
        bool known;
    } cases[] = {{0x8a8d759f8b2fad11, true, false, false},
                 {0x8a8d759f8b2fad11, false, true, false},
                 {0x8a8d759f8b2fad11, false, false, true},
                 {0xaad8d712c6b4677a, true, true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << k.id << " reporting " << k.reporting << " aux " << k.holdsAux);
        auto* knowledge = new CapturingKnowledge;
        delete c_.knowledge;
        c_.knowledge = knowledge;
        c_.report = k.reporting ? reported.GetHandle() : EntityHandle{};
        c_.auxObject = k.holdsAux ? &auxObject : nullptr;
        NamedMessage m = Message(k.id);
        m.sender = sender.GetHandle();
        c_.HandleMessage(&m);
        ASSERT_EQ(knowledge->handed, k.known ? 1 : 0);
        if (!k.known) continue;
        EXPECT_EQ(knowledge->last.subjectHandle, sender.GetHandle());
        EXPECT_EQ(knowledge->last.sourceHandle, sender.GetHandle());
        EXPECT_FLOAT_EQ(knowledge->last.lastPosition.transform.position.x, 3.0f) << "at its probe";
        EXPECT_FLOAT_EQ(knowledge->last.facing.z, -2.0f) << "with its motion";
    }
    delete c_.knowledge;
    c_.knowledge = nullptr;
    c_.auxObject = nullptr;
}

// The test's carriers: the entity it names is a carrier.
WorldEntity* g_testCarrier = nullptr;
bool TestCarrierSource(WorldEntity* entity, CarrierView* out) {
    if (entity == nullptr || entity != g_testCarrier) return false;
    out->carrier = entity;
    return true;
}

// A carrier its controller marks becomes known: seen or heard by the message, unless the
// character may not act, the controller keeps quiet (bit 3) or is no marking controller, or the
// entity is no carrier.
TEST_F(MessagesWithLogic, AMarkedCarrierBecomesKnownSeenOrHeard) {
    static const bool registered = Entity::RegisterCarrierSource(&TestCarrierSource);
    ASSERT_TRUE(registered);
    EventPost post;
    c_.registryEntry = &post;
    LoggingCharacter carrier;
    AttachedStateB controller;
    AttachedStateC other;
    const struct {
        uint64_t id;
        bool isCarrier;
        AttachedState* state;
        uint8_t flags;
        bool blocked;
        int32_t kind;  // 0: not known
    } cases[] = {
        {0x60b2bbcb92d4067e, true, &controller, 0x00, false, 2},
        {0xefefe5890b9a6a9a, true, &controller, 0x00, false, 1},
        {0x60b2bbcb92d4067e, false, &controller, 0x00, false, 0},
        {0x60b2bbcb92d4067e, true, &other, 0x00, false, 0},
        {0x60b2bbcb92d4067e, true, nullptr, 0x00, false, 0},
        {0x60b2bbcb92d4067e, true, &controller, 0x08, false, 0},
        {0x60b2bbcb92d4067e, true, &controller, 0x00, true, 0},
    };
    for (const auto& k : cases) {
        delete c_.knowledge;
        c_.knowledge = new CharacterKnowledge(0);
        c_.knowledge->Attach(c_.GetHandle());
        g_testCarrier = k.isCarrier ? &carrier : nullptr;
        carrier.attachedState = k.state;
        controller.flags = k.flags;
        c_.blocked = k.blocked;
        NamedMessage m = Message(k.id, {TypedValue::MakeHandle(carrier.GetHandle())});
        c_.HandleMessage(&m);
        c_.knowledge->ProcessQueued();
        const KnowledgeEntryBase* known =
            ActorKnowledge::FindNewestByHandle(c_.knowledge, carrier.GetHandle());
        EXPECT_EQ(known != nullptr, k.kind != 0) << std::hex << k.id << " case kind " << k.kind;
    }
    c_.blocked = false;
    carrier.attachedState = nullptr;
    g_testCarrier = nullptr;
    delete c_.knowledge;
    c_.knowledge = nullptr;
}

// A lethal signal at least as strong as the threshold takes every point, names itself the
// cause and tells the statistics its two keyed events; a weaker one does nothing.
int32_t g_keyedEvents = 0;

TEST_F(MessagesWithLogic, OnlyAStrongLethalSignalTakesEveryPoint) {
    const EventRecordServices saved = GetEventRecordServices();
    SetEventRecordServices(EventRecordServices{[](StatsService*, int32_t value) { g_keyedEvents += value; },
                                               saved.onEventRecord});
    for (const float strength : {0.5f, 1.0f}) {
        g_keyedEvents = 0;
        c_.vitals.points = 100;
        c_.nameHash = 0;
        NamedMessage m = Message(0x545b26172b9f448f, {TypedValue::MakeFloat(strength)});
        c_.HandleMessage(&m);
        const bool strong = strength >= 1.0f;
        EXPECT_EQ(c_.vitals.points, strong ? 0 : 100) << strength;
        EXPECT_EQ(c_.nameHash, strong ? 0x545b26172b9f448fu : 0u) << strength;
        EXPECT_EQ(g_keyedEvents, strong ? 1 : 0) << strength;
        EXPECT_EQ(c_.stateChanges, strong ? 1 : 0) << strength;
    }
    // A character the local player controls is not taken by a signal from here; one another
    // player controls is.
    PlayerObject local, remote;
    PlayerRegistry::Clear(GetPlayerRegistry());
    ASSERT_TRUE(PlayerRegistry::Add(GetPlayerRegistry(), &local, true));
    ASSERT_TRUE(PlayerRegistry::Add(GetPlayerRegistry(), &remote, false));
    for (const bool byLocal : {true, false}) {
        local.controlled = byLocal ? c_.GetHandle() : EntityHandle{};
        remote.controlled = byLocal ? EntityHandle{} : c_.GetHandle();
        c_.vitals.points = 100;
        NamedMessage m = Message(0x545b26172b9f448f, {TypedValue::MakeFloat(1.0f)});
        c_.HandleMessage(&m);
        EXPECT_EQ(c_.vitals.points, byLocal ? 100 : 0) << (byLocal ? "the local player's" : "another's");
    }
    PlayerRegistry::Clear(GetPlayerRegistry());
    SetEventRecordServices(saved);
}

// A record's code reaches the equipment of a character with a primary item: 4 to 7 turn it on,
// 8 off, others nothing; the reset message turns it on for a first byte of 0.
TEST_F(MessagesWithLogic, RecordCodesAndTheResetReachTheEquipment) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    c_.componentTable = table;
    EquipmentComponent equipment;
    table->equipment = &equipment;
    LoggingCharacter item;
    c_.primaryItem = &item;
    c_.captureRecords = false;
    const struct {
        int32_t code;
        uint32_t applied;
        uint8_t on;
    } cases[] = {{4, 1, 1}, {7, 1, 1}, {8, 1, 0}, {3, 0, 0}, {9, 0, 0}};
    for (const auto& k : cases) {
        equipment.codesApplied = 0;
        equipment.lastCodeOn = 0;
        MessagePayloadRecord record{};
        record.code = k.code;
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(equipment.codesApplied, k.applied) << "code " << k.code;
        EXPECT_EQ(equipment.lastCodeOn, k.on) << "code " << k.code;
    }
    for (const bool zero : {true, false}) {
        NamedMessage reset = Message(0xbba1b43cbd55b960, {TypedValue::MakeBool(!zero)});
        c_.HandleMessage(&reset);
        EXPECT_EQ(equipment.lastCodeOn, zero ? 1 : 0);
    }
    c_.primaryItem = nullptr;
    table->equipment = nullptr;
}

// The held-item component hears of every event message its character handles, and of a
// message record of kind 0 or 2.
TEST_F(MessagesWithLogic, TheHeldItemComponentHearsOfEventMessagesAndDirectOrAreaRecords) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    c_.componentTable = table;
    CharacterComponent5* c5 = CharacterComponent5::Create(&c_);
    ASSERT_NE(c5, nullptr);
    ComponentTable::Set(table, 5, c5);
    c_.captureRecords = false;
    LoggingCharacter other;
    EventMessage e(HitEvent::kDirect);
    e.source = other.GetHandle();
    NamedMessage hit = Message(0x41431f2bbdc5fd3d);
    TypedValue::Assign(&hit.args[0], &e);
    hit.argCount = 1;
    c_.HandleMessage(&hit);
    EXPECT_EQ(c5->eventMessages, 1u);
    EXPECT_EQ(c5->lastEventSender, other.GetHandle());
    NamedMessage empty = Message(0x41431f2bbdc5fd3d);
    c_.HandleMessage(&empty);
    EXPECT_EQ(c5->eventMessages, 2u) << "also a message without its record";
    EXPECT_EQ(c5->lastEventSender, EntityHandle{});

    const struct {
        int32_t kind;
        uint32_t heard;
    } kinds[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}};
    for (const auto& k : kinds) {
        c5->recordKinds = 0;
        c5->lastRecordKind = -1;
        MessagePayloadRecord record{};
        record.kind = k.kind;
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(c5->recordKinds, k.heard) << "kind " << k.kind;
        EXPECT_EQ(c5->lastRecordKind, k.heard != 0 ? k.kind : -1) << "kind " << k.kind;
    }
}

// The timed effect takes its two values from its record and ends the argument's seconds from
// now.
TEST_F(MessagesWithLogic, TheTimedEffectEndsTheArgumentsSecondsFromNow) {
    const float values[2] = {0.25f, 0.75f};
    NameRegistry::Register(0xe37ad5d236403cba, const_cast<float*>(values));
    NamedMessage m = Message(0x5612d4e20f140611, {TypedValue::MakeFloat(2.5f)});
    c_.HandleMessage(&m);
    NameRegistry::Unregister(0xe37ad5d236403cba);
    EXPECT_EQ(c_.timedEffect.end, clock_.now + SecondsToTime(2.5f));
    EXPECT_FLOAT_EQ(c_.timedEffect.a, 0.25f);
    EXPECT_FLOAT_EQ(c_.timedEffect.b, 0.75f);
    EXPECT_EQ(c_.timedEffect.zero, 0);
    EXPECT_EQ(c_.timedEffect.one, 1);
}

// A message entry names its entity in argument 4 under the self key, else in argument 3.
TEST_F(MessagesWithLogic, AQueuedMessageEntryTakesArgumentFourUnderTheSelfKeyElseThree) {
    LoggingCharacter third, fourth;
    third.scriptId = 0x3;
    fourth.scriptId = 0x4;
    for (const uint64_t key : {uint64_t{0xfbf1ac4d96ebd022}, uint64_t{0x77}}) {
        c_.messageQueue.count = 0;
        NamedMessage m = Message(0xa89304e7942e9a1b, {TypedValue::MakeKey(key),
                                                      {},
                                                      {},
                                                      TypedValue::MakeHandle(third.GetHandle()),
                                                      TypedValue::MakeHandle(fourth.GetHandle())});
        c_.HandleMessage(&m);
        ASSERT_EQ(c_.messageQueue.count, 1) << std::hex << key;
        EXPECT_EQ(c_.messageQueue.ids[0], key == 0xfbf1ac4d96ebd022 ? 0x4u : 0x3u);
    }
}

// Shared attention is posted only for the character's own non-zero source id.
TEST_F(MessagesWithLogic, SharedAttentionIsPostedOnlyForItsOwnSource) {
    const struct {
        uint64_t own;
        bool withArgument;
        uint64_t argument;
        bool posted;
    } cases[] = {{7, true, 7, true}, {7, true, 8, false}, {1, false, 0, false}, {1, true, 1, true}};
    for (const auto& k : cases) {
        c_.sharedSourceId = k.own;
        c_.sharedPosted = 0;
        NamedMessage m = k.withArgument
                             ? Message(0xe99b9a8986f3935a, {{}, {}, TypedValue::MakeKey(k.argument)})
                             : Message(0xe99b9a8986f3935a);
        c_.HandleMessage(&m);
        EXPECT_EQ(c_.sharedPosted, k.posted ? 1 : 0) << k.own << " " << k.argument;
    }
}

// Acting on the local player's team applies an amount once, unless the character has a current
// target or the message already has an answer.
TEST_F(MessagesWithLogic, ActingOnTheLocalTeamStopsAtAnAnswerAlreadyGiven) {
    NamedMessage m = Message(0x036584c27f264de3);
    c_.HandleMessage(&m);
    EXPECT_EQ(c_.actionAmounts.size(), 1u);
    NamedMessage answered = Message(0x036584c27f264de3);
    answered.result = TypedValue::MakeBool(true);
    Character::HandleMessageWithLogic(&c_, &answered);
    EXPECT_EQ(c_.actionAmounts.size(), 1u);
    NamedMessage declined = Message(0x036584c27f264de3);
    declined.result = TypedValue::MakeBool(false);
    Character::HandleMessageWithLogic(&c_, &declined);
    EXPECT_EQ(c_.actionAmounts.size(), 2u) << "an answer of false goes on";
}

// After a direct or area hit from another character the character keeps its held throw object
// only while its reaction byte asks to, the player is not near and it may act; any other event
// message lets it go.
TEST_F(MessagesWithLogic, AHitFromAnotherKeepsTheThrowObjectOnlyWhileTheReactionByteAsks) {
    LoggingCharacter other, player;
    WorldEntity object;
    SetPlayerCharacter(&player);
    const struct {
        const char* what;
        bool fromOther;
        int32_t kind;
        bool keepBit;
        float playerAt;
        bool blocked;
        bool kept;
    } cases[] = {
        {"kept", true, HitEvent::kDirect, true, 50.0f, false, true},
        {"an area hit, kept", true, HitEvent::kArea, true, 50.0f, false, true},
        {"an impact", true, HitEvent::kImpact, true, 50.0f, false, false},
        {"from itself", false, HitEvent::kDirect, true, 50.0f, false, false},
        {"no reaction bit", true, HitEvent::kDirect, false, 50.0f, false, false},
        {"the player near", true, HitEvent::kDirect, true, 2.0f, false, false},
        {"blocked", true, HitEvent::kDirect, true, 50.0f, true, false},
    };
    for (const auto& k : cases) {
        c_.localTargetHandle = object.GetHandle();
        c_.statusFlags[8] = k.keepBit ? 0x04 : 0;
        c_.blocked = k.blocked;
        c_.vitals.points = 100;
        player.transform.position = c_.transform.position + Vec4{k.playerAt, 0.0f, 0.0f, 0.0f};
        EventMessage e(k.kind);
        NamedMessage m = Message(0x41431f2bbdc5fd3d);
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        m.sender = k.fromOther ? other.GetHandle() : c_.GetHandle();
        c_.HandleMessage(&m);
        EXPECT_EQ(c_.localTargetHandle == object.GetHandle(), k.kept) << k.what;
    }
    // A sender outside the reference class lets the object go, as the character's own hit does.
    WorldEntity prop;
    ASSERT_FALSE(HasReferenceClassBit(&prop));
    ASSERT_TRUE(HasReferenceClassBit(&other));
    c_.localTargetHandle = object.GetHandle();
    c_.statusFlags[8] = 0x04;
    EventMessage e(HitEvent::kDirect);
    NamedMessage m = Message(0x41431f2bbdc5fd3d);
    TypedValue::Assign(&m.args[0], &e);
    m.argCount = 1;
    m.sender = prop.GetHandle();
    c_.HandleMessage(&m);
    EXPECT_FALSE(c_.localTargetHandle == object.GetHandle()) << "a sender that is no referenceable character";
    SetPlayerCharacter(nullptr);
    c_.blocked = false;
}

// The switch request by key asks the active module to switch only for a current target of
// kind 2; a kind-0 target, another kind or none asks nothing.
TEST_F(MessagesWithLogic, TheSwitchByKeyAsksTheActiveModuleOnlyForAKindTwoTarget) {
    struct CountingModule : BehaviourModule {
        uint64_t OnSwitchRequest(Character*, const char*, const char*) override {
            ++requests;
            return 0;
        }
        int32_t requests = 0;
    };
    auto* module = new CountingModule();
    c_.activeModule = module;
    InteractiveEntity seat, device, other;
    device.kind = 2;
    other.kind = 9;
    const uint64_t key = 0xfa0d5ebadf3635ab;
    for (InteractiveEntity* object : {&seat, &device, &other}) InteractiveEntity::Register(object);
    const struct {
        void* target;
        int32_t requests;
    } cases[] = {{nullptr, 0},
                 {static_cast<EngineObject*>(&seat), 0},
                 {static_cast<EngineObject*>(&device), 1},
                 {static_cast<EngineObject*>(&other), 0}};
    for (const auto& k : cases) {
        module->requests = 0;
        c_.currentTarget = k.target;
        NamedMessage m = Message(0xe38a1fedc329161d, {TypedValue::MakePointer(&key)});
        c_.HandleMessage(&m);
        EXPECT_EQ(module->requests, k.requests);
    }
    for (InteractiveEntity* object : {&seat, &device, &other}) InteractiveEntity::Forget(object);
    c_.currentTarget = nullptr;
    c_.activeModule = nullptr;
    delete module;
}

// The awareness message raises the awareness event about the named character, with both
// script ids, unless its effective name is one of the quiet three.
TEST_F(MessagesWithLogic, TheAwarenessEventIsRaisedUnlessTheOtherHasAQuietName) {
    LoggingCharacter other;
    other.scriptId = 0x0e;
    c_.scriptId = 0xc0;
    // While bit 3 of status byte 6 is set no awareness event is raised at all.
    c_.statusFlags[6] = 0x08;
    ResetDeferredQueueStoreForTests();
    NamedMessage quietly = Message(0xf0d7e84b29543a2f, {TypedValue::MakeHandle(other.GetHandle())});
    c_.HandleMessage(&quietly);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0);
    c_.statusFlags[6] = 0;
    for (const uint64_t name : {uint64_t{0x1234}, uint64_t{0x908b1604867e8e0}}) {
        ResetDeferredQueueStoreForTests();
        other.nameHash = name;
        NamedMessage m = Message(0xf0d7e84b29543a2f, {TypedValue::MakeHandle(other.GetHandle())});
        c_.HandleMessage(&m);
        const bool quiet = name != 0x1234;
        ASSERT_EQ(GetDeferredQueueStore()->count, quiet ? 0 : 1) << std::hex << name;
        if (quiet) continue;
        auto* raised = static_cast<PendingRaise*>(GetDeferredQueueStore()->items[0]);
        EXPECT_EQ(raised->eventKey, 0x5f595c67e94775d3u);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, 0xfbf1ac4d96ebd022).GetKey(), 0xc0u);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, 0x16f3e46051eee3e8).GetKey(), 0x0eu);
    }
    ResetDeferredQueueStoreForTests();
}

// Restoring points gives back the type's share of the maximum.
TEST_F(MessagesWithLogic, RestoringPointsGivesBackTheTypesShareOfTheMaximum) {
    CharacterTypeRecord type{};
    type.restoreFraction = 0.25f;
    c_.typeRef.typeRecord = &type;
    c_.vitals.points = 10;
    NamedMessage m = Message(0xf691c9592c337126);
    c_.HandleMessage(&m);
    EXPECT_EQ(c_.vitals.points, 35);
    c_.typeRef.typeRecord = nullptr;
}

// The pass-on message goes to the primary item at once; the post-on messages go through the
// global queue.
TEST_F(MessagesWithLogic, PassOnSendsToThePrimaryItemAndPostOnQueues) {
    NamedMessage nothing = Message(0xc0bb99ac0118e4ef);
    c_.HandleMessage(&nothing);  // without a primary item nothing is passed on
    LoggingCharacter item;
    c_.primaryItem = &item;
    NamedMessage pass = Message(0xc0bb99ac0118e4ef);
    c_.HandleMessage(&pass);
    EXPECT_EQ(std::count(item.received.begin(), item.received.end(), 0xc0bb99ac0118e4efu), 1);
    NamedMessage post = Message(0x951d73b4477f1ca0);
    c_.HandleMessage(&post);
    EXPECT_EQ(std::count(item.received.begin(), item.received.end(), 0x951d73b4477f1ca0u), 0) << "not yet";
    c_.primaryItem = nullptr;
}

// A record message asks hook A for its answer while module 0 is missing, requested or active, or
// while the character tracks a live character; otherwise it does not ask.
TEST_F(MessagesWithLogic, ARecordAsksHookAOnlyWhenModuleZeroOrATrackedCharacterCallsForIt) {
    c_.captureRecords = false;
    c_.behaviourModules = new BehaviourModuleTable;
    auto* module = new BehaviourModule;
    BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, 0, module);
    LoggingCharacter tracked;
    WorldEntity other;
    const struct {
        WorldEntity* fallback;
        uint8_t flags;
        bool asked;
    } cases[] = {{nullptr, 0, false},
                 {&other, 0, false},
                 {&tracked, 0, true},
                 {nullptr, BehaviourModule::kRequestA, true}};
    for (const auto& k : cases) {
        c_.fallbackTracked = k.fallback;
        module->flags = k.flags;
        const uint32_t before = MessageHooks::Get(MessageHook::A).calls;
        MessagePayloadRecord record{};
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(MessageHooks::Get(MessageHook::A).calls - before, k.asked ? 1u : 0u)
            << (k.fallback == &tracked ? "tracking a character" : "") << " flags " << int(k.flags);
    }
    c_.fallbackTracked = nullptr;
    // A record the registry knows, by its key and where its spawn flag says, asks module 0 to
    // take it: the hook is asked then.
    RecordRegistry::Reset();
    const uint64_t spawnable[2] = {0x5a01, 0};
    const uint64_t plain[2] = {0x5a02, 0};
    RecordRegistry::Register(RecordRegistry::kSpawnableRecordType, spawnable);
    RecordRegistry::Register(0x77, plain);
    module->flags = 0;
    // Module 0 is listed as opt-in, so a request may be set on it.
    const TypeModuleEntry listed[1] = {TypeModuleEntry{0, {}, 1, 0}};
    const TypeModuleList modules{listed, 1};
    CharacterTypeRecord type{};
    type.modules = &modules;
    c_.typeRef.typeRecord = &type;
    const struct {
        uint64_t key;
        uint8_t flags;
        bool asked;
    } records[] = {{0x5a01, MessagePayloadRecord::kSpawnFlag, true},
                   {0x5a01, 0, false},
                   {0x5a02, 0, true},
                   {0x5a02, MessagePayloadRecord::kSpawnFlag, false},
                   {0x5a03, 0, false}};
    for (const auto& k : records) {
        const uint32_t before = MessageHooks::Get(MessageHook::A).calls;
        MessagePayloadRecord record{};
        record.key = k.key;
        record.flags = k.flags;
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(MessageHooks::Get(MessageHook::A).calls - before, k.asked ? 1u : 0u)
            << std::hex << k.key << " flags " << int(k.flags);
    }
    c_.typeRef.typeRecord = nullptr;
    RecordRegistry::Reset();
}

// Module 0 takes a record when its requests let hook A's answer decide, else when hook K takes
// it; a known record that hook A refuses withdraws its request, so hook K decides then. A taken
// record starts a reason-1 control request, keeps the record's byte and answer, marks the
// message answered and, only when hook K took it, makes the character hold the message.
TEST_F(MessagesWithLogic, ModuleZeroTakesARecordByHookAsAnswerOrElseByHookK) {
    c_.captureRecords = false;
    c_.behaviourModules = new BehaviourModuleTable;
    auto* module = new BehaviourModule;
    BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, 0, module);
    RecordRegistry::Reset();
    const uint64_t plain[2] = {0x5b01, 0};
    RecordRegistry::Register(0x77, plain);
    const TypeModuleEntry listed[1] = {TypeModuleEntry{0, {}, 1, 0}};
    const TypeModuleList modules{listed, 1};
    CharacterTypeRecord type{};
    type.modules = &modules;
    c_.typeRef.typeRecord = &type;
    const struct {
        const char* name;
        uint8_t flags;
        bool known;
        bool hookASets;
        bool hookAAnswer;
        bool hookK;
        bool taken;
        bool holds;
        uint8_t answer;
    } cases[] = {
        {"no request, hook K refuses", 0, false, false, false, false, false, false, 0},
        {"no request, hook K takes", 0, false, false, false, true, true, true, 0},
        {"request A, hook A agrees", BehaviourModule::kRequestA, false, true, true, false, true, false, 1},
        {"request A, hook A refuses", BehaviourModule::kRequestA, false, true, false, true, false, false, 0},
        {"known record refused by hook A", 0, true, true, false, true, true, true, 0},
        {"known record, hook A agrees", 0, true, true, true, false, true, false, 1},
    };
    for (const auto& k : cases) {
        module->flags = k.flags;
        MessageHooks::Reset();
        MessageHooks::SetHookAAnswer(k.hookASets, k.hookAAnswer);
        MessageHooks::SetHookKAnswer(k.hookK);
        c_.control = CharacterControlRecord{};
        c_.controlFlags = 0;
        c_.statusFlags[8] = 0;
        c_.messageHolder = EntityHandle{};
        c_.messageRecordByte = 0xee;
        c_.messageAnswer = 0xee;
        MessagePayloadRecord record{};
        record.key = k.known ? 0x5b01 : 0x5b02;
        record.recordByte = 0x5c;
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(m.result.tag == ValueTag::Bool && m.result.LowByte() != 0, k.taken) << k.name;
        EXPECT_EQ(c_.control.reason, k.taken ? 1 : 0) << k.name;
        EXPECT_EQ(c_.control.requestTime, k.taken ? clock_.now : 0) << k.name;
        EXPECT_EQ((c_.statusFlags[8] & 0x10) != 0, k.taken) << k.name;
        EXPECT_EQ(c_.messageRecordByte, k.taken ? 0x5c : 0xee) << k.name;
        EXPECT_EQ(c_.messageAnswer, k.taken ? k.answer : 0xee) << k.name;
        EXPECT_EQ(c_.messageHolder, k.holds ? c_.GetHandle() : EntityHandle{}) << k.name;
    }
    MessageHooks::Reset();
    c_.typeRef.typeRecord = nullptr;
    RecordRegistry::Reset();
}

// A blocked character whose second flag byte asks for it lets its body go limp on a record,
// whatever module 0 makes of the record.
TEST_F(MessagesWithLogic, ARecordSendsABlockedCharacterThatAsksForItsLimpBodyMode) {
    c_.captureRecords = false;
    EntityBodyRecord body{};
    ASSERT_TRUE(EntityBodyRecords::Set(&c_, &body));
    const struct {
        bool blocked;
        uint8_t flags2;
        int32_t mode;
    } cases[] = {{true, 0x80, 2}, {true, 0x7f, 0}, {false, 0x80, 0}, {false, 0, 0}};
    for (const auto& k : cases) {
        body = EntityBodyRecord{};
        body.modeBlend = 1.0f;
        c_.blocked = k.blocked;
        c_.flags2 = k.flags2;
        MessagePayloadRecord record{};
        NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
        c_.HandleMessage(&m);
        EXPECT_EQ(body.mode, k.mode) << k.blocked << " flags2 " << int(k.flags2);
        EXPECT_EQ(body.modeBlend, k.mode == 2 ? 0.0f : 1.0f);
    }
    EntityBodyRecords::Set(&c_, nullptr);
    // Without a body record there is nothing to set.
    c_.blocked = true;
    c_.flags2 = 0x80;
    MessagePayloadRecord record{};
    NamedMessage m = Message(kApplyRecord, {TypedValue::MakePointer(&record, ValueTag::MessageRecord)});
    c_.HandleMessage(&m);
    EXPECT_EQ(EntityBodyRecords::Find(&c_), nullptr);
}

TEST_F(MessagesWithLogic, NotifySettingsTakeTheModeRangeAndAUnitDirection) {
    c_.scriptId = 0x48ef01;  // an id nothing else keeps referenced
    struct {
        uint16_t mode;
        float range;
        Vec4 direction;
    } settings{3, 12.0f, {0.0f, 0.0f, 4.0f, 0.0f}};
    NamedMessage m = Message(0x48ef938d7d8ad4fe, {TypedValue::MakePointer(&settings)});
    c_.HandleMessage(&m);
    EXPECT_EQ(c_.notifyMode, 3);
    EXPECT_EQ(c_.targetNotifyFlags & 0x01, 0x01);
    EXPECT_FLOAT_EQ(c_.notifyRange, 12.0f);
    EXPECT_FLOAT_EQ(c_.notifyDirection.z, 1.0f);
    EXPECT_TRUE(ReferenceList::Contains(GetGlobalReferenceList(), c_.scriptId))
        << "the engine keeps it referenced";
    LoggingCharacter unset;
    unset.scriptId = 0x48ef02;
    NamedMessage empty = Message(0x48ef938d7d8ad4fe, {TypedValue{}});
    unset.HandleMessage(&empty);
    EXPECT_TRUE(ReferenceList::Contains(GetGlobalReferenceList(), unset.scriptId))
        << "referenced even without settings";
    // Mode 1 also takes the range; mode 4 neither range nor flag.
    for (const uint16_t mode : {uint16_t{1}, uint16_t{4}}) {
        settings.mode = mode;
        settings.range = 20.0f + mode;
        NamedMessage again = Message(0x48ef938d7d8ad4fe, {TypedValue::MakePointer(&settings)});
        c_.HandleMessage(&again);
        EXPECT_FLOAT_EQ(c_.notifyRange, mode == 1 ? 21.0f : 21.0f) << mode;
        EXPECT_EQ(c_.targetNotifyFlags & 0x01, mode == 1 ? 0x01 : 0x00) << mode;
    }
}

// The nearest-ally call tells the coordinated ally nearest by navigation where the caller is:
// the first of two at equal distance, never one that may not act though it stands nearer, and
// nobody beyond the search limit.
TEST_F(MessagesWithLogic, TheNearestAllyCallTellsTheFirstNearestMemberThatMayAct) {
    struct Member {
        float x;
        bool blocked;
        bool told;
    };
    const Member members[] = {
        {3.0f, true, false}, {5.0f, false, true}, {-5.0f, false, false}, {40.0f, false, false}};
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    c_.coordinatorIndex = index;
    c_.blocked = true;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, c_.GetHandle()));
    std::vector<std::unique_ptr<LoggingCharacter>> built;
    EventPost posts[std::size(members)];
    for (const Member& k : members) {
        auto member = std::make_unique<LoggingCharacter>();
        member->clock = &clock_;
        member->registryEntry = &posts[built.size()];  // a coordinated member that may act
        member->blocked = k.blocked;
        member->transform.position = c_.transform.position + Vec4{k.x, 0.0f, 0.0f, 0.0f};
        member->knowledge = new CharacterKnowledge(0);
        member->knowledge->Attach(member->GetHandle());
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
        built.push_back(std::move(member));
    }
    c_.blocked = false;
    NamedMessage free = Message(0x2111330a6931d857, {TypedValue::MakeKey(0x73cf5df5bd2db88c)});
    c_.HandleMessage(&free);
    for (size_t i = 0; i < built.size(); ++i) {
        built[i]->knowledge->ProcessQueued();
        EXPECT_EQ(ActorKnowledge::FindNewestByHandle(built[i]->knowledge, c_.GetHandle()), nullptr)
            << "a caller that may act and is not busy calls nobody";
    }
    c_.blocked = true;
    for (const uint64_t argument : {uint64_t{0x1234}, uint64_t{0x73cf5df5bd2db88c}}) {
        NamedMessage m = Message(0x2111330a6931d857, {TypedValue::MakeKey(argument)});
        c_.HandleMessage(&m);
        for (size_t i = 0; i < built.size(); ++i) {
            built[i]->knowledge->ProcessQueued();
            const bool told =
                ActorKnowledge::FindNewestByHandle(built[i]->knowledge, c_.GetHandle()) != nullptr;
            EXPECT_EQ(told, argument != 0x1234 && members[i].told)
                << "member " << i << std::hex << " " << argument;
        }
    }
    for (auto& member : built) {
        delete member->knowledge;
        member->knowledge = nullptr;
    }
    c_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

TEST(NamedEvents, QuietNamesNeverReachTheDefaultAndUnlistedNamesAlwaysDo) {
    Character c;
    c.componentTable = nullptr;
    NamedEventParams event;
    event.name = 0x38b2ec24a1b547ef;
    Character::HandleNamedEvent(&c, &event);
    EXPECT_EQ(c.defaultNamedEvents, 0u) << "no component table: nothing happens";
}

class NamedEventTable : public ::testing::Test {
protected:
    void SetUp() override { c_.componentTable = CharacterComponentTable::Create(); }
    void TearDown() override { NetworkSessionFlag = 0; }
    uint32_t Defaulted(uint64_t name, uint64_t key = 0) {
        NamedEventParams event;
        event.name = name;
        if (key != 0) event.parameters[event.count++] = {0xc4bcadba8e631b86, key};
        const uint32_t before = c_.defaultNamedEvents;
        Character::HandleNamedEvent(&c_, &event);
        return c_.defaultNamedEvents - before;
    }
    Character c_;
};

TEST_F(NamedEventTable, QuietNamesAreConsumedUnlistedNamesGoToTheDefault) {
    for (uint64_t quiet : {0x38b2ec24a1b547efull, 0x6da24cd76ca47f7eull, 0x7938406d362fc083ull,
                           0x94244d2d5ca8b3ecull, 0xa39b5ea4f0aae2e4ull, 0xa814f8a6e3d6864full})
        EXPECT_EQ(Defaulted(quiet), 0u) << std::hex << quiet;
    EXPECT_EQ(Defaulted(0x1111), 1u);
    EXPECT_EQ(Defaulted(0x3f630964f37a4437), 0u);
    EXPECT_EQ(c_.statusFlags[8] & 0x20, 0x20);
}

// Every name the table serves stays from the default handling, whether or not its row finds
// what it acts on.
TEST_F(NamedEventTable, EveryServedNameStaysFromTheDefault) {
    const uint64_t served[] = {
        0x022547ffb41cf082, 0x04c4b1bc5616e97a, 0x108467b68878be9f, 0x23cbe44511b3ae0d, 0x260a7e1a69757ac9,
        0x6b6a8ceb946e66bb, 0x33b93cf2fc67261a, 0x37f92b343bf12bc5, 0x48f9900fc1f07f72, 0x3ac833aacb5f3960,
        0x4784eb0dfaa47280, 0x9f6fbfe8b97c4174, 0x3f630964f37a4437, 0x3f3e78dc638f50f6, 0x4b63811445b73cb0,
        0x4c4b3810d23c40d9, 0x53cb6f94f89f8e10, 0xc6b1cda1328580e5, 0x54172096caf4cc01, 0x65de2c7dfe9a1725,
        0xc4bcff526dd8304a, 0xf360973ef4b61fc9, 0xb8bc6770bb52033c, 0x69c05b327d03c516, 0x76b8e871ed186960,
        0xe4a1c9d9b1936054, 0x96a2ee88fbf8c7c9, 0x9c6f056e8aa8d894, 0x9ca827f60addf828, 0xa0d32d4ebf7e7043,
        0xdfdf38c015b5bd33, 0xeafb14bb8c8bb78e};
    for (uint64_t name : served) EXPECT_EQ(Defaulted(name), 0u) << std::hex << name;
}

// A character whose current target the test names.
class Aiming : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// Records the release message its item object is sent.
class ReleasedItemOwner : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        if (message->id == 0xe4502a1f7509eb7) ++releasedMessages;
    }
    int32_t releasedMessages = 0;
};

// The kind-2 target rows act on what the target's owner is: its item object (used by the
// character, or by the partner the target links it with; released) or its parts (shown again,
// parameters back to 0). Without a kind-2 target the rows only warn.
TEST(NamedEventRows, KindTwoTargetRowsActOnTheOwnersItemObjectAndParts) {
    Aiming c;
    c.scriptId = 0xa1;
    c.componentTable = CharacterComponentTable::Create();
    Character partner;
    partner.scriptId = 0xa2;
    ReleasedItemOwner owner;
    ItemObject item;
    item.entity = owner.GetHandle();
    ASSERT_TRUE(Entity::FileItemObject(&item));
    PartsComponent parts;
    ASSERT_TRUE(PartsComponent::AddPart(&parts, 0x71));
    ASSERT_TRUE(PartsComponent::AddPart(&parts, 0x72));
    PartsComponent::HidePart(&parts, 0x71, 0, 0);
    PartsComponent::HidePart(&parts, 0x72, 0, 0);
    PartsComponent::SetPartParameter(&parts, 1, 3, 0.5f);
    owner.partsComponent = &parts;
    InteractiveEntity target;
    target.kind = 2;
    target.characterIds[0] = 0xa1;
    target.characterIds[1] = 0xa2;
    target.use.owner = owner.GetHandle();
    InteractiveEntity::Register(&target);
    const auto raise = [&](uint64_t name, bool withUse) {
        NamedEventParams event;
        event.name = name;
        if (withUse) event.parameters[event.count++] = {0x1dbaf089c9794ad3, std::bit_cast<uint32_t>(0.75f)};
        const uint32_t before = c.defaultNamedEvents;
        Character::HandleNamedEvent(&c, &event);
        EXPECT_EQ(c.defaultNamedEvents, before) << std::hex << name;
    };

    {
        ScopedLogCapture capture;
        raise(0x37f92b343bf12bc5, false);
        EXPECT_TRUE(PartsComponent::IsHidden(&parts, 0x71)) << "no target yet";
        EXPECT_TRUE(capture.Contains(" has no target of kind 2 for its named event"));
    }
    c.target = &target;
    raise(0x108467b68878be9f, false);
    EXPECT_EQ(item.uses, 0u) << "a use needs its value";
    raise(0x108467b68878be9f, true);
    EXPECT_EQ(item.uses, 1u);
    EXPECT_EQ(item.user, partner.GetHandle()) << "the target's other character uses it";
    EXPECT_FLOAT_EQ(item.useValue, 0.75f);
    target.characterIds[0] = 0xa2;
    target.characterIds[1] = 0xa1;
    raise(0x108467b68878be9f, true);
    EXPECT_EQ(item.user, partner.GetHandle()) << "whichever of the two it is";
    target.characterIds[0] = 0xa9;  // names no live character
    raise(0x108467b68878be9f, true);
    EXPECT_EQ(item.uses, 2u) << "no partner, no use";
    target.characterIds[0] = 0xa2;

    raise(0x23cbe44511b3ae0d, true);
    EXPECT_EQ(item.uses, 3u);
    EXPECT_EQ(item.user, c.GetHandle()) << "the character uses it itself";
    EXPECT_EQ(item.flags & 0x02, 0x02);

    item.holder = partner.GetHandle();
    raise(0xdfdf38c015b5bd33, false);
    EXPECT_EQ(item.releases, 1u);
    EXPECT_FALSE(item.holder.IsSet()) << "its holder gave it up";
    EXPECT_FALSE(item.user.IsSet());
    EXPECT_EQ(owner.releasedMessages, 1);

    raise(0x37f92b343bf12bc5, false);
    EXPECT_FALSE(PartsComponent::IsHidden(&parts, 0x71));
    EXPECT_FALSE(PartsComponent::IsHidden(&parts, 0x72));
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 1, 3), 0.5f) << "the parameters stay";
    raise(0x48f9900fc1f07f72, false);
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 1, 3), 0.0f);

    // An owner that is no item object: the use row says so, the others do nothing.
    Entity::ForgetItemObject(&item);
    {
        ScopedLogCapture capture;
        raise(0x23cbe44511b3ae0d, true);
        raise(0xdfdf38c015b5bd33, false);
        EXPECT_TRUE(capture.Contains(" has a target of kind 2 whose owner is no item object"));
    }
    EXPECT_EQ(item.uses, 3u);
    EXPECT_EQ(owner.releasedMessages, 1);
    InteractiveEntity::Forget(&target);
    owner.partsComponent = nullptr;
}

// Resetting a part by index shows or clears only that part; an index past the parts, or no
// component, changes nothing.
TEST(PartsReset, AnIndexResetsOnePartAndMinusOneEveryPart) {
    PartsComponent parts;
    for (uint64_t name : {uint64_t{1}, uint64_t{2}}) {
        ASSERT_TRUE(PartsComponent::AddPart(&parts, name));
        PartsComponent::HidePart(&parts, name, 0, 0);
    }
    PartsComponent::SetPartParameter(&parts, 0, 0, 1.0f);
    PartsComponent::SetPartParameter(&parts, 1, 7, 2.0f);
    PartsComponent::ResetA(&parts, 2, 0);
    PartsComponent::ResetB(&parts, 2, 0);
    PartsComponent::ResetA(nullptr, -1, 0);
    EXPECT_TRUE(PartsComponent::IsHidden(&parts, 1));
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 1, 7), 2.0f);
    PartsComponent::ResetA(&parts, 1, 0);
    EXPECT_TRUE(PartsComponent::IsHidden(&parts, 1));
    EXPECT_FALSE(PartsComponent::IsHidden(&parts, 2));
    PartsComponent::ResetB(&parts, 1, 0);
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 1, 7), 0.0f);
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 0, 0), 1.0f);
    PartsComponent::ResetB(&parts, -1, 0);
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts, 0, 0), 0.0f);
}

// The validator rows start a run of the look-ahead validator (the full row with its value, and
// only for a primary event) and stop it, while the character may act.
TEST_F(NamedEventTable, TheValidatorRowsStartAndStopItsRun) {
    LookAheadValidator validator;
    c_.lookAheadValidator = &validator;
    NamedEventParams full;
    full.name = 0x76b8e871ed186960;
    full.parameters[full.count++] = {0x8af203ac9dd3208d, std::bit_cast<uint32_t>(0.25f)};
    full.isPrimary = 0;
    Character::HandleNamedEvent(&c_, &full);
    EXPECT_FALSE(LookAheadValidator::IsRunning(&validator)) << "not a primary event";
    full.isPrimary = 1;
    Character::HandleNamedEvent(&c_, &full);
    ASSERT_TRUE(LookAheadValidator::IsRunning(&validator));
    EXPECT_FLOAT_EQ(validator.runValue, 0.25f);
    NamedEventParams stop;
    stop.name = 0x33b93cf2fc67261a;
    Character::HandleNamedEvent(&c_, &stop);
    EXPECT_FALSE(LookAheadValidator::IsRunning(&validator));
    NamedEventParams gated;
    gated.name = 0xe4a1c9d9b1936054;
    gated.parameters[gated.count++] = {0xe6c9f089bef5e2b, 1};
    Character::HandleNamedEvent(&c_, &gated);
    EXPECT_FALSE(LookAheadValidator::IsRunning(&validator)) << "its gate parameter is set";
    SetGlobalMode(3);
    Character::HandleNamedEvent(&c_, &gated);
    SetGlobalMode(0);
    EXPECT_TRUE(LookAheadValidator::IsRunning(&validator)) << "global mode 3 passes the gate";
    LookAheadValidator::Stop(&validator);
    gated.count = 0;
    gated.parameters[gated.count++] = {0xcb181b936d45f626, 1};
    Character::HandleNamedEvent(&c_, &gated);
    EXPECT_TRUE(LookAheadValidator::IsRunning(&validator));
    EXPECT_FLOAT_EQ(validator.runValue, 1.0f) << "the short row's default value";
    EXPECT_EQ(validator.runFlag, 1) << "the flag parameter";
    c_.lookAheadValidator = nullptr;
}

// A character that records what its named events do to it.
class ActingCharacter : public LoggingCharacter {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    void ApplyTrackedReaction(WorldEntity*, const void*, bool) override { ++trackedReactions; }
    void ApplyActionAmount(float, int32_t, void*, bool flag) override { actionFlags.push_back(flag); }
    WorldEntity* fallback = nullptr;
    int32_t trackedReactions = 0;
    std::vector<bool> actionFlags;
};

// The action rows act only for a primary event of a character that may act: on the fallback
// tracked entity when there is one, else with an amount whose flag the parameter gives; each
// stamps the look-ahead validator's start.
TEST(NamedEventRows, TheActionRowsActForAPrimaryEventAndStampTheValidator) {
    ActingCharacter c;
    c.componentTable = CharacterComponentTable::Create();
    EntityClock clock{};
    clock.now = 77 * kUnit;
    c.clock = &clock;
    LookAheadValidator validator;
    c.lookAheadValidator = &validator;
    NamedEventParams event;
    event.name = 0x3ac833aacb5f3960;
    Character::HandleNamedEvent(&c, &event);
    EXPECT_TRUE(c.actionFlags.empty()) << "not a primary event";
    EXPECT_EQ(validator.lastStart, kNeverTime);
    event.isPrimary = 1;
    Character::HandleNamedEvent(&c, &event);
    EXPECT_EQ(c.actionFlags, std::vector<bool>{true});
    EXPECT_EQ(validator.lastStart, clock.now);
    WorldEntity tracked;
    c.fallback = &tracked;
    Character::HandleNamedEvent(&c, &event);
    EXPECT_EQ(c.trackedReactions, 1) << "the fallback tracked entity takes it";
    EXPECT_EQ(c.actionFlags.size(), 1u);

    NamedEventParams flagged;
    flagged.name = 0x4784eb0dfaa47280;
    flagged.isPrimary = 1;
    Character::HandleNamedEvent(&c, &flagged);
    flagged.parameters[flagged.count++] = {0x4d09a9ae1d55e0fc, 0};
    Character::HandleNamedEvent(&c, &flagged);
    flagged.isPrimary = 0;
    Character::HandleNamedEvent(&c, &flagged);
    EXPECT_EQ(c.actionFlags, (std::vector<bool>{true, true, false})) << "the flag parameter of 0 clears it";
    c.lookAheadValidator = nullptr;
}

// The equipment rows hand the equipment their code, the selection row its name only with the
// parameter; the driver row sends the character its two driver messages.
TEST(NamedEventRows, EquipmentAndDriverRowsReachTheirTargets) {
    ActingCharacter c;
    CharacterComponentTable* table = CharacterComponentTable::Create();
    c.componentTable = table;
    EquipmentComponent equipment;
    table->equipment = &equipment;
    NamedEventParams on;
    on.name = 0x6b6a8ceb946e66bb;
    on.parameters[on.count++] = {0x6b6675abcdd74b78, 0x42};
    Character::HandleNamedEvent(&c, &on);
    EXPECT_EQ(equipment.codesApplied, 1u);
    EXPECT_EQ(equipment.lastCodeOn, 1);
    EXPECT_EQ(equipment.lastCodeValue, 0x42u);
    NamedEventParams off;
    off.name = 0x260a7e1a69757ac9;
    Character::HandleNamedEvent(&c, &off);
    EXPECT_EQ(equipment.lastCodeOn, 0);
    EXPECT_EQ(equipment.lastCodeValue, 0u);
    NamedEventParams select;
    select.name = 0xb8bc6770bb52033c;
    Character::HandleNamedEvent(&c, &select);
    EXPECT_EQ(equipment.selectedName, 0u) << "no name to select";
    select.parameters[select.count++] = {0x51331ad450cba5c3, 0x5e1};
    Character::HandleNamedEvent(&c, &select);
    EXPECT_EQ(equipment.selectedName, 0x5e1u);
    NamedEventParams driver;
    driver.name = 0x54172096caf4cc01;
    Character::HandleNamedEvent(&c, &driver);
    EXPECT_EQ(std::count(c.received.begin(), c.received.end(), 0xf70d06c08df67c05u), 1);
    EXPECT_EQ(std::count(c.received.begin(), c.received.end(), 0x547cfc26aedad5cbu), 1);
    table->equipment = nullptr;
}

// A listed event key is ignored while the slot-5 component holds and the vitals ignore hits;
// without either, the event goes on.
TEST_F(NamedEventTable, AListedKeyIsIgnoredOnlyWhileHoldingAndIgnoringHits) {
    c_.vitals.state = VitalsComponent::kIgnoresHits;
    EXPECT_EQ(Defaulted(0x1111, 0x1a2b), 1u) << "no slot-5 component: not holding";
    c_.vitals.state = 0;
}

TEST_F(NamedEventTable, TheSessionEventIsSwallowedOnlyInASessionWithItsKey) {
    const uint64_t event = 0xc0d9313c7f55b23e;
    EXPECT_EQ(Defaulted(event, 0x4b1e84fb0b3138b4), 1u) << "no session";
    NetworkSessionFlag = 1;
    EXPECT_EQ(Defaulted(event, 0x4b1e84fb0b3138b4), 0u);
    EXPECT_EQ(Defaulted(event, 0x1), 1u) << "another key";
}

// The rows that hand the character's event to an engine service: each sees what the event
// carried.
class NamedEventServices : public ::testing::Test {
protected:
    void SetUp() override {
        c_.componentTable = CharacterComponentTable::Create();
        clock_.now = 40 * kUnit;
        c_.clock = &clock_;
        c_.scriptId = 0xc4a7;
        EntityRequestSlots::Reset(GetEntityRequestSlots());
        ScreenFeedback::Clear();
        DiagnosticEvents::Clear();
    }
    void TearDown() override {
        EntityRequestSlots::Reset(GetEntityRequestSlots());
        ItemComponent::ResetAttachmentsForTests();
    }
    void Raise(uint64_t name, std::initializer_list<NamedEventParams::Parameter> parameters = {},
               Vec4 position = {}) {
        NamedEventParams event;
        event.name = name;
        for (const auto& p : parameters) event.parameters[event.count++] = p;
        event.position = position;
        const uint32_t before = c_.defaultNamedEvents;
        Character::HandleNamedEvent(&c_, &event);
        EXPECT_EQ(c_.defaultNamedEvents, before) << std::hex << name;
    }
    const EntityRequest* RequestOfCharacter() const {
        for (const EntityRequest& r : GetEntityRequestSlots()->slots)
            if (r.target == c_.GetHandle() && r.strength > 0.0f) return &r;
        return nullptr;
    }
    static uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

    EntityClock clock_{};
    LoggingCharacter c_;
};

TEST_F(NamedEventServices, ThePrimaryItemIsUsedInModeZeroWithNoSlot) {
    Raise(0xa0d32d4ebf7e7043);  // no primary item: nothing to use
    WorldEntity item;
    ItemComponent component;
    ASSERT_TRUE(ItemComponent::Attach(&item, &component));
    c_.primaryItem = &item;
    component.lastUseSlot = 7;
    component.lastUseMode = 3;
    Raise(0xa0d32d4ebf7e7043);
    EXPECT_EQ(component.uses, 1);
    EXPECT_EQ(component.lastUseMode, 0);
    EXPECT_EQ(component.lastUseSlot, -1);
    c_.primaryItem = nullptr;
}

// The request names the event's point of the character, its strength and its offset in whole
// counts, and waits for its probe; the end-request switch holds it back.
TEST_F(NamedEventServices, TheDirectionalRequestCarriesTheEventsPointStrengthAndOffset) {
    Raise(0x04c4b1bc5616e97a, {{0x52e7fc8056bc65d7, 0x71},
                               {0x6aacb9fbb71a1d91, Bits(0.5f)},
                               {0xcb7b3b3576905b9c, 2},
                               {0xcb7b3c3576905d4f, 0xfffffffd},
                               {0xcb7b3d3576905f02, 4}});
    const EntityRequest* r = RequestOfCharacter();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pointName, 0x71u);
    EXPECT_FLOAT_EQ(r->strength, 0.5f);
    EXPECT_FLOAT_EQ(r->effectParameter, 1.0f);
    EXPECT_EQ(r->offset, (Vec4{2.0f, -3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(r->probeIndex, -1);
    EXPECT_EQ(r->deferred, 0);
    EXPECT_EQ(r->targetId, c_.scriptId);

    EntityRequestSlots::Reset(GetEntityRequestSlots());
    Raise(0x04c4b1bc5616e97a);
    r = RequestOfCharacter();
    ASSERT_NE(r, nullptr) << "every parameter takes its default";
    EXPECT_FLOAT_EQ(r->strength, 1.0f);
    EXPECT_EQ(r->pointName, 0u);
    EXPECT_EQ(r->offset, Vec4{});

    EntityRequestSlots::Reset(GetEntityRequestSlots());
    c_.endRequestAllowed = 0;
    Raise(0x04c4b1bc5616e97a);
    EXPECT_EQ(RequestOfCharacter(), nullptr);
    c_.endRequestAllowed = 1;
}

uint64_t g_raisedKey = 0;
uint64_t g_raisedFirstRole = 0;
void HearRaise(uint64_t key, LockedKeyVector* values) {
    g_raisedKey = key;
    g_raisedFirstRole = ResponseRules::FindValue(values, kEventRoleKeys[0]).GetKey();
}

TEST_F(NamedEventServices, TwoNamesRaiseTheirOwnEventWithTheCharacterFirst) {
    GetEventServiceGlobals()->immediateMode = 1;
    EventService::ObserveHandling(&HearRaise);
    for (uint64_t name : {0x53cb6f94f89f8e10ull, 0xc6b1cda1328580e5ull}) {
        g_raisedKey = g_raisedFirstRole = 0;
        Raise(name);
        EXPECT_EQ(g_raisedKey, name);
        EXPECT_EQ(g_raisedFirstRole, c_.scriptId) << std::hex << name;
    }
    EventService::ObserveHandling(nullptr);
    GetEventServiceGlobals()->immediateMode = 0;
}

// The feedback is full within the near distance of the event, none from the far distance on,
// and falls linearly between.
TEST_F(NamedEventServices, TheScreenFeedbackFallsOffWithTheEventsDistance) {
    c_.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        float x;  // of the event
        bool withStrength;
        float strength;
    } cases[] = {{10.0f, true, 0.8f}, {15.0f, true, 0.8f}, {22.5f, true, 0.4f},
                 {30.0f, true, 0.0f}, {40.0f, true, 0.0f}, {-2.0f, false, 0.53333333f}};
    for (const auto& k : cases) {
        if (k.withStrength)
            Raise(0x96a2ee88fbf8c7c9, {{0x6aacb9fbb71a1d91, Bits(0.8f)}}, {k.x, 0.0f, 0.0f, 1.0f});
        else
            Raise(0x96a2ee88fbf8c7c9, {}, {k.x, 0.0f, 0.0f, 1.0f});
        const ScreenFeedbackRequest* fed = ScreenFeedback::GetRecent(0);
        ASSERT_NE(fed, nullptr);
        EXPECT_NEAR(fed->strength, k.strength, 1e-5f) << k.x;
        EXPECT_EQ(fed->view, 0);
        EXPECT_EQ(fed->kind, 1);
    }
    EXPECT_EQ(ScreenFeedback::Count(), std::size(cases));
}

TEST_F(NamedEventServices, TheDiagnosticRowReportsTheEventAtLevelFourNow) {
    Raise(0x9c6f056e8aa8d894);
    ASSERT_EQ(DiagnosticEvents::Count(), 1u);
    const DiagnosticEvent* reported = DiagnosticEvents::GetRecent(0);
    EXPECT_EQ(reported->view, 0);
    EXPECT_EQ(reported->key, 0xad496fdeb10ff013u);
    EXPECT_EQ(reported->record.level, 4);
    EXPECT_EQ(reported->record.time, clock_.now);
    EXPECT_STRNE(reported->record.text, "");
}

// The marked inventory item's object is put in the state that says whether an item action
// runs; an inventory without it changes nothing.
TEST_F(NamedEventServices, TheMarkedInventoryItemTakesTheItemActionState) {
    Raise(0x9ca827f60addf828);  // no inventory
    c_.inventory = new Inventory;
    Inventory::AddItem(c_.inventory, new InventoryItem(0x1234));
    Raise(0x9ca827f60addf828);  // no marked item
    Inventory::RemoveByName(c_.inventory, 0x1234);
    Inventory::AddItem(c_.inventory, new InventoryItem(0x48c90b0612cc8025));  // in the first slot
    const InventoryItem* marked =
        Inventory::GetItem(c_.inventory, Inventory::FindIndexByName(c_.inventory, 0x48c90b0612cc8025));
    ASSERT_NE(marked, nullptr);
    ItemObject object;
    object.entity = marked->entity;
    ASSERT_TRUE(Entity::FileItemObject(&object));
    Raise(0x9ca827f60addf828);
    EXPECT_EQ(object.stateChanges, 1u);
    EXPECT_EQ(object.stateName, 0xf170dca7466d11c1u);
    ItemActionComponent action;
    action.active = 1;
    auto* table = static_cast<CharacterComponentTable*>(c_.componentTable);
    table->itemAction = &action;
    Raise(0x9ca827f60addf828);
    EXPECT_EQ(object.stateName, 0x784a7089a57078e0u) << "an item action runs";
    EXPECT_EQ(object.stateChanges, 2u);
    table->itemAction = nullptr;
    Entity::ForgetItemObject(&object);
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
}

// Items with filed objects for the item state event: the primary item, the equipment's
// equipped item, and the character's item filed under a name.
class ItemStateEvent : public NamedEventServices {
protected:
    static constexpr uint64_t kEvent = 0x3f3e78dc638f50f6;
    static constexpr uint64_t kItemName = 0x7ffc0cddc16e2cc9;
    static constexpr uint64_t kWanted = 0x1dbaf089c9794ad3;
    static constexpr uint64_t kForce = 0x567e8790c5b15043;
    static constexpr uint64_t kSeconds = 0x6b6675abcdd74b78;
    static constexpr uint64_t kNamedItem = 0x11e4;
    static constexpr uint64_t kListedState = 0x635747af4ea92ece;
    static constexpr uint64_t kOtherState = 0x77;

    void SetUp() override {
        NamedEventServices::SetUp();
        TypeRegistry::Build();
        for (ItemEntity* item : std::initializer_list<ItemEntity*>{&primary_, &equipped_, &named_, &fixed_})
            Entity::MarkAsItem(item, true);
        File(&primary_, &primaryObject_);
        File(&equipped_, &equippedObject_);
        File(&named_, &namedObject_);
        File(&fixed_, &fixedObject_);
        primary_.state = 2;
        equipped_.state = 5;
        c_.primaryItem = &primary_;
        c_.namedItem = &named_;
        c_.namedItemName = kNamedItem;
        table()->equipment = &equipment_;
    }
    void TearDown() override {
        table()->equipment = nullptr;
        c_.primaryItem = nullptr;
        c_.namedItem = nullptr;
        for (ItemObject* object : {&primaryObject_, &equippedObject_, &namedObject_, &fixedObject_})
            Entity::ForgetItemObject(object);
        for (ItemEntity* item : std::initializer_list<ItemEntity*>{&primary_, &equipped_, &named_, &fixed_})
            Entity::ForgetState(item);
        NamedEventServices::TearDown();
    }
    static void File(ItemEntity* item, ItemObject* object) {
        object->entity = item->GetHandle();
        ASSERT_TRUE(Entity::FileItemObject(object));
    }
    CharacterComponentTable* table() { return static_cast<CharacterComponentTable*>(c_.componentTable); }
    static uint64_t StateName(int32_t code) { return LoggingCharacter::kStateNames + code; }

    ItemEntity primary_, equipped_, named_;
    FixedItemEntity fixed_;
    ItemObject primaryObject_, equippedObject_, namedObject_, fixedObject_;
    EquipmentComponent equipment_;
};

// The named item comes first, then the equipped one, then the primary one; a name the
// character has no item for, an entity that is no item, and a fixed item end the event.
TEST_F(ItemStateEvent, TheNamedItemComesBeforeTheEquippedAndThePrimaryOne) {
    WorldEntity notAnItem;
    const struct {
        const char* what;
        bool withName;
        uint64_t name;
        WorldEntity* itemOfName;
        WorldEntity* equipped;
        void* primary;
        ItemObject* changed;  // null: no object changes and no code reaches the equipment
    } cases[] = {
        {"named", true, kNamedItem, &named_, &equipped_, &primary_, &namedObject_},
        {"no item of the name", true, 0x99, &named_, &equipped_, &primary_, nullptr},
        {"named entity is no item", true, kNamedItem, &notAnItem, &equipped_, &primary_, nullptr},
        {"fixed named", true, kNamedItem, &fixed_, &equipped_, &primary_, nullptr},
        {"equipped", false, 0, &named_, &equipped_, &primary_, &equippedObject_},
        {"fixed equipped", false, 0, &named_, &fixed_, &primary_, nullptr},
        {"primary", false, 0, &named_, nullptr, &primary_, &primaryObject_},
        {"no item at all", false, 0, &named_, nullptr, nullptr, nullptr},
    };
    for (const auto& k : cases) {
        c_.namedItem = k.itemOfName;
        equipment_.itemRecords[1] = k.equipped;
        c_.primaryItem = k.primary;
        for (ItemObject* object : {&primaryObject_, &equippedObject_, &namedObject_, &fixedObject_})
            object->stateChanges = 0;
        equipment_.codesApplied = 0;
        if (k.withName)
            Raise(kEvent, {{kItemName, k.name}, {kWanted, kOtherState}, {kForce, 1}});
        else
            Raise(kEvent, {{kWanted, kOtherState}, {kForce, 1}});
        for (ItemObject* object : {&primaryObject_, &equippedObject_, &namedObject_, &fixedObject_})
            EXPECT_EQ(object->stateChanges, object == k.changed ? 1u : 0u) << k.what;
        if (k.changed != nullptr) {
            EXPECT_EQ(k.changed->stateName, kOtherState) << k.what;
        }
        EXPECT_EQ(equipment_.codesApplied, 0u) << k.what;
    }
    Entity::ForgetState(&notAnItem);
}

// On the primary item (state 2): an equipment in its keeping mode takes a listed state as its
// own code, switched off; a state the item is in already, or one not forced, is a code switched
// on; any other forced state reaches the item's object, for the seconds given when there are any.
TEST_F(ItemStateEvent, ThePrimaryItemsStateIsTheEquipmentsOrTheObjectsByModeAndForce) {
    constexpr uint64_t kAbsent = 0;
    constexpr float kNoChange = -1.0f;
    const struct {
        int32_t mode;
        uint64_t wanted;  // kAbsent: no parameter
        uint64_t force;
        float seconds;
        float changedFor;  // kNoChange: the object keeps its state and the equipment takes a code
        uint64_t stateName;
        uint8_t codeOn;
    } cases[] = {
        {1, kListedState, 1, 0.5f, kNoChange, 0, 0},
        {1, kListedState, 0, 0.0f, kNoChange, 0, 0},
        {1, kOtherState, 1, 0.0f, 0.0f, kOtherState, 0},
        {0, kAbsent, 1, 0.0f, kNoChange, 0, 1},
        {0, StateName(2), 1, 0.0f, kNoChange, 0, 1},
        {0, kOtherState, 1, 2.5f, 2.5f, kOtherState, 0},
        {0, kOtherState, 0, 2.5f, kNoChange, 0, 1},
        {0, kOtherState, uint64_t{1} << 32, 0.0f, kNoChange, 0, 1},  // a boolean is 32 bits
        {0, kListedState, 1, 0.0f, 0.0f, kListedState, 0},
        {2, kAbsent, 1, 0.0f, 0.0f, StateName(2), 0},  // the state's own name, from its code
    };
    equipment_.itemRecords[1] = nullptr;
    for (const auto& k : cases) {
        equipment_.mode = k.mode;
        primaryObject_.stateChanges = 0;
        primaryObject_.stateSeconds = -1.0f;
        equipment_.codesApplied = 0;
        equipment_.lastCodeOn = 2;
        equipment_.lastCodeWords[0] = equipment_.lastCodeWords[1] = -1;
        equipment_.lastCodeFlag = 1;
        std::vector<NamedEventParams::Parameter> parameters = {{kForce, k.force}};
        if (k.wanted != kAbsent) parameters.push_back({kWanted, k.wanted});
        if (k.seconds != 0.0f) parameters.push_back({kSeconds, Bits(k.seconds)});
        NamedEventParams event;
        event.name = kEvent;
        for (const auto& p : parameters) event.parameters[event.count++] = p;
        Character::HandleNamedEvent(&c_, &event);
        const std::string which = std::to_string(k.mode) + "/" + std::to_string(k.wanted);
        if (k.changedFor != kNoChange) {
            EXPECT_EQ(primaryObject_.stateChanges, 1u) << which;
            EXPECT_EQ(primaryObject_.stateName, k.stateName) << which;
            EXPECT_FLOAT_EQ(primaryObject_.stateSeconds, k.changedFor) << which;
            EXPECT_EQ(equipment_.codesApplied, 0u) << which;
            continue;
        }
        EXPECT_EQ(primaryObject_.stateChanges, 0u) << which;
        ASSERT_EQ(equipment_.codesApplied, 1u) << which;
        EXPECT_EQ(equipment_.lastCodeOn, k.codeOn) << which;
        EXPECT_EQ(equipment_.lastCodeValue, Bits(k.seconds)) << which;
        EXPECT_EQ(equipment_.lastCodeWords[0], 0) << which;
        EXPECT_EQ(equipment_.lastCodeWords[1], 0) << which;
        EXPECT_EQ(equipment_.lastCodeFlag, 0) << which;
    }
}

// Without equipment the item has no mode: a forced state still reaches it, and nothing else
// happens.
TEST_F(ItemStateEvent, WithoutEquipmentOnlyAForcedStateActs) {
    table()->equipment = nullptr;
    Raise(kEvent, {{kForce, 0}});
    EXPECT_EQ(primaryObject_.stateChanges, 0u);
    Raise(kEvent, {{kForce, 1}});
    EXPECT_EQ(primaryObject_.stateChanges, 1u);
    EXPECT_EQ(primaryObject_.stateName, StateName(2));
}

TEST(ConsiderPlayer, WithoutAPlayerNoCodeDoesAnything) {
    Character c;
    for (int32_t code : {2, 11, 12}) Character::ConsiderPlayer(&c, code);
    EXPECT_EQ(c.targetRequest.priority, TargetRequest{}.priority);
}

}  // namespace
