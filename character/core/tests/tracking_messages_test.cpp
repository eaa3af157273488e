/*
 * Checks how a character answers its two tracking messages and how it turns event records into
 * statistics. The first fixture calls the message handler directly, with a knowledge stub that
 * notes what it is told and a character whose answers are plain fields. The second swaps in its
 * own statistics service and callbacks, feeds in records and reads the counters, then puts the
 * former ones back. Both rely on a global network session flag that tests raise and must lower
 * again, because later tests expect to run offline.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/core/event_record_services.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/platform/stats_service.h"
#include "engine/world/control_object.h"
#include "engine/world/engine_item.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "entities/events/event_message.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/tuning_record.h"
#include "tasks/controller_slots.h"

namespace {

// The handler keeps its own copies of these ids in an unnamed namespace, so a change there has to
// be repeated here.
constexpr uint64_t kRecordEntityMessage = 0xbedd23be330da460;
constexpr uint64_t kFollowPrimaryMessage = 0x7cd087c22c7feded;

// Copies the fields out during the call, because the handler builds the record as a local that is
// gone once Perceive returns.
class RecordingKnowledge : public ActorKnowledge {
public:
    RecordingKnowledge() : ActorKnowledge(0) {}
    void Perceive(const TrackedRecord* record) override {
        // The downcast holds because the handler passes a TrackedRecordB; another record type
        // reaching this stub would make it invalid.
        const auto* b = static_cast<const TrackedRecordB*>(record);
        ++count;
        kind = b->kind;
        subject = b->perception.subjectHandle;
        source = b->perception.sourceHandle;
        place = b->perception.lastPosition;
        stamp = b->perception.lastPositionStamp;
    }
    int32_t count = 0;
    // Starts at -1 so that a stub that was never called cannot pass for one that received kind 2.
    int32_t kind = -1;
    EntityHandle subject;
    EntityHandle source;
    HandleAndTransform place{};
    GameTime stamp = 0;
};

// Turns the virtual questions the handler asks into fields a test can set. By default it may start
// a controller, may not act, has no control object and follows nobody. The pointers are borrowed,
// so whoever sets them keeps the targets alive.
class Tracker : public Character {
public:
    bool CanStartController() const override { return mayStart; }
    bool IsActionAllowed() const override { return allowed; }
    ControlObject* GetControlObject() const override { return control; }
    WorldEntity* GetFallbackTrackedEntity() const override { return followed; }
    bool mayStart = true;
    bool allowed = false;
    ControlObject* control = nullptr;
    WorldEntity* followed = nullptr;
};

// The kind of actor whose control value a follower hands on: a kind of character.
const TypeRecord* ControlledKindRecord() {
    constexpr uint64_t kControlledKind = 0xc9fe66aeeb131417;
    // Static because the registry is handed its address and outlives a single test.
    static ClassDescriptor controlled{};
    // Registers the kind under Character only when the lookup fails, so the second use in the case
    // table finds the first registration.
    if (TypeRegistry::Find(kControlledKind) == nullptr) {
        Character::Descriptor();
        TypeRegistry::Register(&controlled, nullptr, kControlledKind, nullptr, 0, Character::kTypeHash);
        TypeRegistry::Build();
    }
    return TypeRegistry::RecordOf(TypeRegistry::Find(kControlledKind));
}

class TrackingMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // A nonzero time, so a recorded stamp can be told from the stub's initial 0.
        GetEntityClock()->now = GameTime{77} << 32;
        c_.knowledge = &knowledge_;
        subject_.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    }
    // The knowledge belongs to the fixture and not to the character, so the pointer is withdrawn
    // before the character is destroyed.
    void TearDown() override { c_.knowledge = nullptr; }

    // Sends one message and returns whether it was consumed. Without arg0 the message has no
    // arguments at all; otherwise the 12 bytes of the handle become argument 0, tagged as a key.
    bool Handle(uint64_t id, const EntityHandle* arg0 = nullptr) {
        NamedMessage m;
        m.id = id;
        if (arg0 != nullptr) {
            TypedValue v;
            std::memcpy(v.payload, arg0, 12);
            v.tag = ValueTag::Key;
            m.AddArg(v);
        }
        return Character::HandleTrackingMessage(&c_, &m);
    }

    RecordingKnowledge knowledge_;
    Tracker c_;
    Character subject_;
};

TEST_F(TrackingMessages, RecordingAnEntityAddsAKindTwoRecordAndIsNotConsumed) {
    // With nothing to resolve, the handler returns before it builds a record, so knowledge is
    // never told.
    EXPECT_FALSE(Handle(kRecordEntityMessage)) << "no argument";
    EXPECT_EQ(knowledge_.count, 0);
    const EntityHandle subject = subject_.GetHandle();
    EXPECT_FALSE(Handle(kRecordEntityMessage, &subject));
    ASSERT_EQ(knowledge_.count, 1);
    EXPECT_EQ(knowledge_.kind, 2);
    EXPECT_EQ(knowledge_.subject, subject);
    EXPECT_EQ(knowledge_.source, c_.GetHandle());
    EXPECT_EQ(knowledge_.place.handle, subject);
    // For a character the position comes from its probe transform, whose x here equals the 3 set
    // on the subject in SetUp.
    EXPECT_EQ(knowledge_.place.transform.position.x, 3.0f);
    EXPECT_EQ(knowledge_.stamp, NowOf(&c_));
}

TEST_F(TrackingMessages, FollowingWithoutAPrimaryRecordRequestsTheSeekingController) {
    // Clears the bit first, so finding it set afterwards proves that the message caused it.
    Character::BusyFlags(&c_) &= static_cast<uint8_t>(~0x20);
    AnimationRecord look;
    Entity::CreateAnimationComponent(&c_)->record = &look;
    // Set beforehand for the opposite reason: the handler has to clear it, since the character has
    // no primary record.
    c_.updateFlagsC |= Character::kPrimaryRecordOnNav;
    EXPECT_TRUE(Handle(kFollowPrimaryMessage));
    EXPECT_NE(Character::BusyFlags(&c_) & 0x20, 0) << "the reference location was recomputed";
    EXPECT_EQ(c_.updateFlagsC & Character::kPrimaryRecordOnNav, 0) << "no record stands on the mesh";
    EXPECT_EQ(look.looksApplied, 1u) << "the character put on its own look";
    // The request goes to slot 0 of both banks, so both must show the seeking controller.
    EXPECT_EQ(c_.controllerSlots->bankA[0].type, 0x8871e1d46b886b68u);
    EXPECT_EQ(c_.controllerSlots->bankB[0].type, 0x8871e1d46b886b68u);
    Entity::ForgetState(&c_);
}

TEST_F(TrackingMessages, ARefusedControllerStillConsumesTheMessageAndOtherIdsPass) {
    c_.mayStart = false;
    // The refusal skips only the activation. The slot is compared with its earlier content, while
    // the return value stays true.
    const uint64_t before = c_.controllerSlots->bankA[0].type;
    EXPECT_TRUE(Handle(kFollowPrimaryMessage));
    EXPECT_EQ(c_.controllerSlots->bankA[0].type, before);
    EXPECT_FALSE(Handle(0x1234));
}

TEST_F(TrackingMessages, InANetworkedSessionTheSecondArgumentBecomesTheLookAtUnlessActing) {
    const EntityHandle subject = subject_.GetHandle();
    NamedMessage m;
    m.id = kFollowPrimaryMessage;
    TypedValue none;
    TypedValue v;
    std::memcpy(v.payload, &subject, 12);
    v.tag = ValueTag::Key;
    // An untagged filler takes index 0, because the look-at entity is read from index 1.
    m.AddArg(none);
    m.AddArg(v);
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_FALSE(c_.lookAtHandle.IsSet()) << "offline the arguments are not read";
    NetworkSessionFlag = 1;
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_EQ(c_.lookAtHandle, subject);
    c_.lookAtHandle = EntityHandle{};
    // This helper call sends no arguments, so the handle cleared just above must stay unset.
    EXPECT_TRUE(Handle(kFollowPrimaryMessage)) << "no second argument: nothing to look at";
    EXPECT_FALSE(c_.lookAtHandle.IsSet());
    // Once the character may act, the message's second argument is ignored and the followed
    // entity, null here, is used instead.
    c_.allowed = true;
    Character::HandleTrackingMessage(&c_, &m);
    EXPECT_FALSE(c_.lookAtHandle.IsSet()) << "a character that may act follows its own target";
    NetworkSessionFlag = 0;
}

// In a networked session a character that may act hands its control object the control value
// of the actor it follows (an actor of the controlled kind only) and that of the owner of the
// entity the message names; offline, or while it may not act, nothing is handed on.
TEST_F(TrackingMessages, InANetworkedSessionAnActingCharacterAppliesTheFollowedAndTheOwnersControlValues) {
    ControlObject own;
    ControlObject followedControl;
    ControlObject ownerControl;
    // Different values for the two sources, so swapping the two results would be noticed.
    followedControl.value = 7;
    ownerControl.value = 11;
    Tracker followed;
    Tracker owner;
    followed.control = &followedControl;
    owner.control = &ownerControl;
    Character controlled;
    // The second value is read from the owner, not from the entity the message names, so the link
    // must exist before the message is sent.
    ASSERT_TRUE(Entity::SetControlOwner(&controlled, &owner));
    c_.control = &own;
    c_.allowed = true;
    c_.followed = &followed;
    const EntityHandle named = controlled.GetHandle();
    const TypeRecord* plain = followed.typeRecord;
    NetworkSessionFlag = 1;
    // The first case gives 7 and 11. The plain type fails the class check, so its first value
    // falls to 0; leaving out the named entity drops the second to 0.
    const struct {
        const TypeRecord* followedType;
        bool names;
        int32_t x;
        int32_t y;
    } cases[] = {
        {ControlledKindRecord(), true, 7, 11}, {plain, true, 0, 11}, {ControlledKindRecord(), false, 7, 0}};
    for (const auto& k : cases) {
        followed.typeRecord = k.followedType;
        const uint32_t before = own.applications;
        EXPECT_TRUE(Handle(kFollowPrimaryMessage, k.names ? &named : nullptr));
        // The values are applied once per message even when one of them is 0, so a missing source
        // overwrites the old value.
        EXPECT_EQ(own.applications, before + 1);
        EXPECT_EQ(own.applied[0], k.x) << k.names;
        EXPECT_EQ(own.applied[1], k.y) << k.names;
    }
    Entity::SetControlOwner(&controlled, nullptr);
    Handle(kFollowPrimaryMessage, &named);
    EXPECT_EQ(own.applied[1], 0) << "the owner was taken away";

    // Neither message may raise this count: the first stops at the permission check, and the
    // second never enters the session branch because the flag is down.
    const uint32_t applied = own.applications;
    c_.allowed = false;
    Handle(kFollowPrimaryMessage, &named);
    NetworkSessionFlag = 0;
    c_.allowed = true;
    Handle(kFollowPrimaryMessage, &named);
    EXPECT_EQ(own.applications, applied) << "neither while it may not act nor offline";
    // The real type record goes back before the local character is destroyed, and the fixture's
    // character drops its pointers to locals of this test.
    followed.typeRecord = plain;
    c_.followed = nullptr;
    c_.control = nullptr;
}

// ---- event-record statistics ----

struct Told {
    // Values handed to the keyed-event callback, which is called for kind 1 records only.
    std::vector<int32_t> keyedValues;
    // Kinds in the order the per-record callback saw them.
    std::vector<int32_t> kinds;
};
// Global because the callbacks are lambdas without captures and cannot reach the fixture; SetUp
// empties it.
Told g_told;

class EventRecordStatistics : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a member because the getter returns a reference to the same global that the
        // next call overwrites.
        saved_ = GetEventRecordServices();
        SetEventRecordServices(
            EventRecordServices{[](StatsService*, int32_t value) { g_told.keyedValues.push_back(value); },
                                [](const EventMessage* record) { g_told.kinds.push_back(record->kind); }});
        g_told = Told{};
        previous_ = ServiceLocator::GetAs<StatsService>(9);
        ServiceLocator::Register(9, stats_.get(), sizeof(StatsService));
        Stats::Reset();
        c_.typeRef.typeRecord = &type_;
    }
    void TearDown() override {
        // Restores the earlier service, or an empty entry of size 0 when there was none.
        ServiceLocator::Register(9, previous_, previous_ != nullptr ? sizeof(StatsService) : 0);
        SetEventRecordServices(saved_);
        c_.typeRef.typeRecord = nullptr;
        // A test may have pointed this at its own local, so it is cleared before the character is
        // destroyed.
        c_.tuningRecord = nullptr;
        Stats::Reset();
    }
    // A null source leaves the handle empty, so it resolves to nothing and the record is dropped
    // before any counting.
    void Note(int32_t kind, uint8_t flags, const WorldEntity* source) {
        EventMessage record(kind);
        record.flags = flags;
        record.source = source != nullptr ? source->GetHandle() : EntityHandle{};
        Character::NoteEventRecord(&c_, &record, 0, 0);
    }
    int32_t Stat(uint64_t key) const {
        // Starts at 0, so a read that leaves it untouched reports no count.
        int32_t value = 0;
        StatsService::ReadInt(stats_.get(), key, &value);
        return value;
    }

    EventRecordServices saved_;
    StatsService* previous_ = nullptr;
    std::unique_ptr<StatsService> stats_ = std::make_unique<StatsService>();
    CharacterTypeRecord type_;
    Character c_;
    Character source_;
};

TEST_F(EventRecordStatistics, AKindOneRecordCountsItsStatisticsAndEveryRecordReachesTheTracker) {
    type_.statisticsFlag = 1;
    Note(1, 0x08, &source_);
    EXPECT_EQ(g_told.keyedValues, std::vector<int32_t>{1});
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 1);
    EXPECT_EQ(Stat(0x1fe9ad1a50cfefbe), 1) << "from a definition";
    EXPECT_EQ(Stat(0x4991c02b33b0fcba), 1);
    EXPECT_EQ(Stat(0x54f7b2a72aa5fca9), 1);
    EXPECT_EQ(Stat(0x83a4630b30451c67), 1) << "a counted type";
    // Without flag 0x08 the general count rises to 2 while the definition count stays at 1.
    Note(1, 0, &source_);
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 2);
    EXPECT_EQ(Stat(0x1fe9ad1a50cfefbe), 1);
    // Bit 0x40 in byte 8 suppresses the typed count even though the type is still marked as
    // counted.
    c_.statusFlags[8] = 0x40;
    Note(1, 0, &source_);
    EXPECT_EQ(Stat(0x83a4630b30451c67), 2) << "the status bit keeps the typed count";
    c_.statusFlags[8] = 0;
    type_.statisticsFlag = 0;
    Note(1, 0, &source_);
    EXPECT_EQ(Stat(0x83a4630b30451c67), 2) << "nor a type that is not counted";
    Note(0, 0x08, &source_);
    // Four kind 1 records have been sent by now; the kind 0 one adds nothing here, though its
    // callback still runs.
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 4) << "kind 0 counts nothing";
    EXPECT_EQ(Stats::Count(), 0);
    Note(2, 0, &source_);
    EXPECT_EQ(Stats::Count(), 1) << "kind 2 is sampled";
    EXPECT_EQ(g_told.kinds, (std::vector<int32_t>{1, 1, 1, 1, 0, 2}));
    // Six records reached the per-record callback, but only the four of kind 1 sent a keyed event.
    EXPECT_EQ(g_told.keyedValues.size(), 4u);
}

TEST_F(EventRecordStatistics, AStaleSourceOrACharacterWithoutStatisticsTellsNothing) {
    Note(1, 0x08, nullptr);
    TuningRecord tuning;
    TuningRecord::Construct(&tuning);
    // Bit 0x20 shuts out the whole record, including the per-record callback, not just the
    // counters.
    tuning.statisticsFlags = 0x20;
    c_.tuningRecord = &tuning;
    Note(1, 0x08, &source_);
    EXPECT_TRUE(g_told.kinds.empty());
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 0);
    tuning.statisticsFlags = 0x10;
    Note(1, 0, &source_);
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 1) << "another bit";
}

// The character's own handling of an event message notes the record first; a message that
// carries no record notes nothing.
TEST_F(EventRecordStatistics, AnEventMessageTheCharacterHandlesIsNotedFirst) {
    EventMessage e(1);
    e.source = source_.GetHandle();
    NamedMessage m{};
    m.id = 0x41431f2bbdc5fd3d;
    TypedValue::Assign(&m.args[0], &e);
    // Writing args[0] directly bypasses AddArg, so the count has to be set by hand.
    m.argCount = 1;
    c_.HandleMessage(&m);
    EXPECT_EQ(g_told.kinds, std::vector<int32_t>{1});
    EXPECT_EQ(Stat(0x6ccc8ed3da909e78), 1);

    NamedMessage empty{};
    empty.id = 0x41431f2bbdc5fd3d;
    c_.HandleMessage(&empty);
    EXPECT_EQ(g_told.kinds.size(), 1u);
}

// Offline, the source of a record (of any kind) that holds a secondary item asks the item for
// its id.
TEST_F(EventRecordStatistics, TheSourcesSecondaryItemIsAskedForItsIdOnlyOffline) {
    struct Holder : Character {
        void* GetSecondaryItem() const override { return item; }
        WorldEntity* item = nullptr;
    };
    Holder holder;
    WorldEntity item;
    holder.item = &item;
    // The counter runs on across tests, so only differences from this starting value are compared.
    const uint64_t before = Item::IdQuestions();
    // Kind 0 adds to no counter, yet the item is still asked, because that step does not depend on
    // the kind.
    Note(0, 0, &holder);
    EXPECT_EQ(Item::IdQuestions() - before, 1u);
    NetworkSessionFlag = 1;
    Note(0, 0, &holder);
    NetworkSessionFlag = 0;
    holder.item = nullptr;
    Note(0, 0, &holder);
    Note(0, 0, &source_);
    EXPECT_EQ(Item::IdQuestions() - before, 1u) << "not in a networked session, nor without an item";
}

}  // namespace
