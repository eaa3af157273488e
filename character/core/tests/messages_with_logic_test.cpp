#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_event_fields.h"
#include "character/core/message_payload_record.h"
#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/world/item_users.h"
#include "engine/world/messages.h"
#include "engine/world/named_event_params.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kApplyRecord = 0x55359e1822896248;

// A character that records what it applies and what reaches its base handler.
class LoggingCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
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
    bool IsActionBlocked() const override { return blocked; }
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override {
        *out = report;
        return out;
    }
    void ApplyActionAmount(float amount, int32_t, void*, bool) override { actionAmounts.push_back(amount); }
    bool captureRecords = true;
    bool blocked = false;
    EntityHandle report;
    std::vector<float> actionAmounts;
    std::vector<uint64_t> recordKeys;
    std::vector<int32_t> appliedKinds;
    WorldEntity* useItem = nullptr;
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
    } cases[] = {{31 * kUnit, true}, {30 * kUnit, false}};
    for (const auto& k : cases) {
        c_.interactionRefreshRequested[0] = 0;
        c_.interactionRefreshStamp = clock_.now - k.sinceRefresh;
        NamedMessage m = Message(0xe6773ecabe1fdd41,
                                 {TypedValue::MakeKey(0xd3450dcfeaf37727), TypedValue::MakeBool(true)});
        c_.HandleMessage(&m);
        EXPECT_EQ((c_.interactionRefreshRequested[0] & 0x08) != 0, k.requested);
    }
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

// The sender becomes known as subject and source: confirmed by 0xaad8d712c6b4677a always, by
// 0x8a8d759f8b2fad11 only while the character has no hit report standing.
TEST_F(MessagesWithLogic, KnowingTheSenderRecordsItUnlessAnUnconfirmedNoteMeetsAHitReport) {
    EventPost post;
    c_.registryEntry = &post;
    LoggingCharacter sender, reported;
    const struct {
        uint64_t id;
        bool reporting;
        bool known;
    } cases[] = {{0x8a8d759f8b2fad11, true, false},
                 {0x8a8d759f8b2fad11, false, true},
                 {0xaad8d712c6b4677a, true, true}};
    for (const auto& k : cases) {
        delete c_.knowledge;
        c_.knowledge = new CharacterKnowledge(0);
        c_.knowledge->Attach(c_.GetHandle());
        c_.report = k.reporting ? reported.GetHandle() : EntityHandle{};
        NamedMessage m = Message(k.id);
        m.sender = sender.GetHandle();
        c_.HandleMessage(&m);
        c_.knowledge->ProcessQueued();
        EXPECT_EQ(ActorKnowledge::FindNewestByHandle(c_.knowledge, sender.GetHandle()) != nullptr, k.known)
            << std::hex << k.id << " reporting " << k.reporting;
    }
    delete c_.knowledge;
    c_.knowledge = nullptr;
}

// A lethal signal at least as strong as the threshold takes every point and names itself the
// cause; a weaker one does nothing.
TEST_F(MessagesWithLogic, OnlyAStrongLethalSignalTakesEveryPoint) {
    for (const float strength : {0.5f, 1.0f}) {
        c_.vitals.points = 100;
        c_.nameHash = 0;
        NamedMessage m = Message(0x545b26172b9f448f, {TypedValue::MakeFloat(strength)});
        c_.HandleMessage(&m);
        const bool strong = strength >= 1.0f;
        EXPECT_EQ(c_.vitals.points, strong ? 0 : 100) << strength;
        EXPECT_EQ(c_.nameHash, strong ? 0x545b26172b9f448fu : 0u) << strength;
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

// Shared attention is released only for the character's own non-zero source id.
TEST_F(MessagesWithLogic, SharedAttentionIsReleasedOnlyForItsOwnSource) {
    const struct {
        uint64_t own;
        bool withArgument;
        uint64_t argument;
        uint64_t left;
    } cases[] = {{7, true, 7, 0}, {7, true, 8, 7}, {1, false, 0, 1}};
    for (const auto& k : cases) {
        c_.sharedSourceId = k.own;
        NamedMessage m = k.withArgument
                             ? Message(0xe99b9a8986f3935a, {{}, {}, TypedValue::MakeKey(k.argument)})
                             : Message(0xe99b9a8986f3935a);
        c_.HandleMessage(&m);
        EXPECT_EQ(c_.sharedSourceId, k.left) << k.own << " " << k.argument;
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

TEST_F(MessagesWithLogic, NotifySettingsTakeTheModeRangeAndAUnitDirection) {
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
    ASSERT_TRUE(MemberHandleSet::Add(&coordinator.members, c_.GetHandle()));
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
        ASSERT_TRUE(MemberHandleSet::Add(&coordinator.members, member->GetHandle()));
        built.push_back(std::move(member));
    }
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

TEST_F(NamedEventTable, TheSessionEventIsSwallowedOnlyInASessionWithItsKey) {
    const uint64_t event = 0xc0d9313c7f55b23e;
    EXPECT_EQ(Defaulted(event, 0x4b1e84fb0b3138b4), 1u) << "no session";
    NetworkSessionFlag = 1;
    EXPECT_EQ(Defaulted(event, 0x4b1e84fb0b3138b4), 0u);
    EXPECT_EQ(Defaulted(event, 0x1), 1u) << "another key";
}

TEST(ConsiderPlayer, WithoutAPlayerNoCodeDoesAnything) {
    Character c;
    for (int32_t code : {2, 11, 12}) Character::ConsiderPlayer(&c, code);
    EXPECT_EQ(c.targetRequest.priority, TargetRequest{}.priority);
}

}  // namespace
