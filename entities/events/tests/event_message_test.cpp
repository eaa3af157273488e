/*
 * Checks how event records are built, cloned, carried in messages and delivered. A record reaches
 * a Receiver by two paths: PostEventMessage leaves a copy in the global message queue for the next
 * Pump, while SendEventMessage hands over the caller's own record at once and returns one byte of
 * the answer. The fixture supplies a filler and field by field comparisons that the copy and
 * delivery tests share. The queue, the session flag, the services, the player table and the world
 * are global state, so the fixture clears them around the tests.
 */
#include "entities/events/event_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/actors/actor_entity.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "entities/events/event_kinds.h"
#include "options/frame_state.h"

namespace {

// An entity that keeps a copy of the last event record it was handed and answers with a byte.
class Receiver : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        // Counted before the id check: a message with another id still shows in messages and
        // sender, but gets no result.
        ++messages;
        sender = message->sender;
        if (message->id != kEventMessageId) return;
        if (EventMessage* record = GetFirstListItem(message)) {
            // The copy is taken before the doubling, so received holds the strength that arrived.
            // A record sent with 3.0 is kept as 3.0 and goes back to the caller as 6.0.
            received.reset(record->Clone());
            record->strength *= 2.0f;  // later handlers see changes made in place
        }
        // Answered for a matching id even when the message carries no event record.
        message->result = TypedValue::MakeInt(answer);
    }

    int32_t messages = 0;
    EntityHandle sender;
    // A clone has to go back through Release rather than delete, hence the custom deleter.
    // unique_ptr skips the deleter for a null pointer, so an empty receiver or a failed clone
    // needs no check.
    std::unique_ptr<EventMessage, void (*)(EventMessage*)> received{nullptr,
                                                                    [](EventMessage* r) { r->Release(); }};
    // Wider than one byte, so that the cut to the low byte can be seen: 0x1a5 becomes 0xa5.
    int32_t answer = 0x1a5;
};

// Pushed on HeapScope to make allocations fail. Free does nothing, so a block that came from
// another heap must not be released while this one is on top.
class NoMemory final : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
};

class EventMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetGlobalMessageQueue()->Clear();
        NetworkSessionFlag = 0;
    }
    void TearDown() override {
        // The test body has ended by now, so entities held in its local pointers are already
        // destroyed. HeapScope is not among the things cleared here: a test that pushes an
        // allocator has to pop it itself.
        GetGlobalMessageQueue()->Clear();
        NetworkSessionFlag = 0;
        ServiceLocator::Reset();
        SessionPlayerTable::Clear(GetSessionPlayerTable());
        ResetWorldState();
    }

    // A record with every field away from its default.
    static void FillAll(EventMessage* r, WorldEntity* source) {
        // The kind is not written by this function. Two filled records compare equal only if they
        // were also built with the same kind.
        r->source = EntityHandle::FromEntity(source);
        r->typeHash = 0x2a3164cb4a1c95d9;
        r->definitionId = 77;
        r->index = 3;
        r->hit.amount = 2.5f;
        r->hit.pointCount = 2;
        r->hit.partCount = 1;
        r->hit.partNames[0] = 0xabc;
        // Only the second point is filled and the first keeps its defaults, so a copy that mixed
        // up the slots would not compare equal.
        r->hit.points[1].position = Vec4{1, 2, 3, 1};
        r->hit.points[1].direction = Vec4{0, 1, 0, 0};
        r->hit.points[1].partKey = 9;
        r->hit.points[1].value = 0.75f;
        r->hit.tailValue = 5;
        r->timeStamp = 1234;
        r->flags = 0xf6;
        // A plain assignment, which also drops bits outside the record's own. A test that wants
        // such bits has to add them after the fill.
        r->flags2 = kEventSwingNotification | kEventApplyImpulse | kEventCharacterFlag;
        r->aux = 11;
        r->strength = 4.0f;
        r->strengthFactor = 0.5f;
        r->baseRange = 2.0f;
        r->instigator.id = 42;
        r->instigator.transform.position = Vec4{7, 8, 9, 1};
        r->instigator.transform.rotation = Quat{0, 1, 0, 0};
        r->instigator.actorTag = 0x1234;
        r->instigator.idIsSessionId = 1;
        r->aux2 = 12;
        r->responseData = 13;
    }

    // Field by field: a hit point has padding that copies need not keep.
    static void ExpectSameHit(const HitData& a, const HitData& b) {
        EXPECT_EQ(a.amount, b.amount);
        EXPECT_EQ(a.pointCount, b.pointCount);
        EXPECT_EQ(a.partCount, b.partCount);
        EXPECT_EQ(a.tailValue, b.tailValue);
        // Runs over all the slots, not just the first pointCount: with a pointCount of 2 the
        // unused slots must match as well.
        for (uint32_t i = 0; i < kMaxHitPoints; ++i) {
            EXPECT_EQ(a.partNames[i], b.partNames[i]) << i;
            EXPECT_EQ(a.points[i].position, b.points[i].position) << i;
            EXPECT_EQ(a.points[i].direction, b.points[i].direction) << i;
            EXPECT_EQ(a.points[i].normal, b.points[i].normal) << i;
            EXPECT_EQ(a.points[i].part.value, b.points[i].part.value) << i;
            EXPECT_EQ(a.points[i].partKey, b.points[i].partKey) << i;
            EXPECT_EQ(a.points[i].value, b.points[i].value) << i;
        }
    }

    static void ExpectSameRecord(const EventMessage& a, const EventMessage& b) {
        EXPECT_EQ(a.source, b.source);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.typeHash, b.typeHash);
        EXPECT_EQ(a.definitionId, b.definitionId);
        EXPECT_EQ(a.index, b.index);
        ExpectSameHit(a.hit, b.hit);
        EXPECT_EQ(a.timeStamp, b.timeStamp);
        EXPECT_EQ(a.flags, b.flags);
        // Bits outside kEventFlags2Bits belong to the memory the record lies in, so two equal
        // records may differ there.
        EXPECT_EQ(a.flags2 & kEventFlags2Bits, b.flags2 & kEventFlags2Bits);
        EXPECT_EQ(a.aux, b.aux);
        EXPECT_EQ(a.strength, b.strength);
        EXPECT_EQ(a.strengthFactor, b.strengthFactor);
        EXPECT_EQ(a.baseRange, b.baseRange);
        EXPECT_EQ(a.instigator.id, b.instigator.id);
        EXPECT_EQ(a.instigator.transform.position, b.instigator.transform.position);
        // These are the two lanes that tell a filled rotation from a fresh one: FillAll sets y to
        // 1 and takes w from its default of 1 down to 0.
        EXPECT_EQ(a.instigator.transform.rotation.y, b.instigator.transform.rotation.y);
        EXPECT_EQ(a.instigator.transform.rotation.w, b.instigator.transform.rotation.w);
        EXPECT_EQ(a.instigator.actorTag, b.instigator.actorTag);
        EXPECT_EQ(a.instigator.idIsSessionId, b.instigator.idIsSessionId);
        EXPECT_EQ(a.aux2, b.aux2);
        EXPECT_EQ(a.responseData, b.responseData);
    }

    // As a member it lives from before SetUp until after TearDown, so it covers both of them and
    // the test body.
    ScopedAssertThrow assertThrow_;
};

TEST_F(EventMessageTest, FreshRecordHasItsDefaultsWhicheverWayItIsBuilt) {
    alignas(EventMessage) unsigned char blocks[2][sizeof(EventMessage)];
    // Dirty memory makes a forgotten field visible: one that the builder leaves unwritten reads as
    // 0xcd bytes instead of its default.
    std::memset(blocks, 0xcd, sizeof(blocks));
    // Both builders must end in the same state. ConstructKind11 takes no kind argument and is
    // still expected to give kEventKindPlain.
    const EventMessage* built[] = {EventMessage::Construct(blocks[0], kEventKindPlain),
                                   EventMessage::ConstructKind11(blocks[1])};
    for (const EventMessage* r : built) {
        EXPECT_EQ(r->kind, kEventKindPlain);
        EXPECT_EQ(r->source, EntityHandle{});
        EXPECT_EQ(r->typeHash, 0u);
        EXPECT_EQ(r->definitionId, 0u);
        EXPECT_EQ(r->index, -1);
        EXPECT_EQ(r->flags, 9);
        // Masked because the remaining bits may still hold the 0xcd fill.
        EXPECT_EQ(r->flags2 & kEventFlags2Bits, 4);
        EXPECT_EQ(r->timeStamp, 0u) << "outside a networked session";
        EXPECT_EQ(r->strength, 0.0f);
        EXPECT_EQ(r->strengthFactor, 1.0f);
        EXPECT_EQ(r->baseRange, 0.01f);
        EXPECT_EQ(r->hit.amount, 0.0f);
        EXPECT_EQ(r->hit.pointCount, 0u);
        EXPECT_EQ(r->hit.partCount, 0u);
        EXPECT_EQ(r->hit.tailValue, 0u);
        for (uint32_t i = 0; i < kMaxHitPoints; ++i) {
            EXPECT_TRUE(IsUnsetPoint(r->hit.points[i].position)) << i;
            EXPECT_EQ(r->hit.points[i].direction, Vec4{});
            EXPECT_EQ(r->hit.points[i].part.value, 0u);
            EXPECT_EQ(r->hit.partNames[i], 0u);
        }
        EXPECT_EQ(r->instigator.id, 0u);
        EXPECT_EQ(r->instigator.transform.position, (Vec4{0, 0, 0, 1}));
        EXPECT_EQ(r->instigator.transform.rotation.w, 1.0f);
        EXPECT_EQ(r->instigator.actorTag, 0);
        EXPECT_EQ(r->instigator.idIsSessionId, 0);
        EXPECT_EQ(r->aux, 0u);
        EXPECT_EQ(r->aux2, 0u);
        EXPECT_EQ(r->responseData, 0u);
        // The record lies in a stack block, so it is ended with Destroy and not with Release,
        // which is for clones. The cast is needed because the array holds const pointers.
        EventMessageBase::Destroy(const_cast<EventMessage*>(r));
    }
    EXPECT_GT(UnsetPoint.x, 1e30f) << "larger than any distance";
}

TEST_F(EventMessageTest, InASessionTheRecordTakesTheClockServicesSessionTime) {
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(clockBlock);
    // The two times differ, so the check can tell which one is used. The low 32 bits of this value
    // are 0, so a stamp cut to 32 bits would read 0 and fail too.
    clock->sessionTime = 0x3c00000000;
    clock->time = 0x1e00000000;
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));

    // The stamp is taken while a record is constructed, so each check builds a new temporary after
    // the state has changed.
    EXPECT_EQ(EventMessage(0).timeStamp, 0u) << "no session";
    NetworkSessionFlag = 1;
    EXPECT_EQ(EventMessage(0).timeStamp, 0x3c00000000u);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    EXPECT_EQ(EventMessage(0).timeStamp, 0u) << "no clock service: nothing to stamp";
}

TEST_F(EventMessageTest, CopyConstructCopiesEveryFieldAndKeepsTheDestinationsForeignFlagBits) {
    std::unique_ptr<Receiver> source = std::make_unique<Receiver>();
    EventMessage original(kEventKindSwing);
    FillAll(&original, source.get());
    original.flags2 |= 0xe0;  // not part of the record: not copied

    alignas(EventMessage) unsigned char block[sizeof(EventMessage)];
    EventMessage* destination = EventMessage::Construct(block, 0);
    // The destination lacks bit 0x40, which the copied record has. If the whole byte were copied,
    // the result would carry 0xe0 in its upper bits instead of 0xa0.
    destination->flags2 = 0xa0;
    // Runs over a block that already holds a record and keeps some of its old flag bits. The block
    // must therefore hold meaningful bytes beforehand, unlike the destination of a normal copy
    // constructor.
    EventMessage* copy = EventMessage::CopyConstruct(block, &original);
    ASSERT_EQ(copy, reinterpret_cast<EventMessage*>(block));
    ExpectSameRecord(*copy, original);
    EXPECT_EQ(copy->flags2, 0xa0 | kEventSwingNotification | kEventApplyImpulse | kEventCharacterFlag);
    EventMessageBase::Destroy(copy);

    EventMessage* clone = original.Clone();
    ASSERT_NE(clone, nullptr);
    ExpectSameRecord(*clone, original);
    EXPECT_EQ(clone->flags2 & ~kEventFlags2Bits, 0) << "a fresh copy has no foreign bits";
    clone->Release();
}

TEST_F(EventMessageTest, ClonesKeepTheirClassAndFailCleanlyWithoutMemory) {
    CharacterEventMessage character;
    character.subKind = 5;
    character.value64 = 0xfeed;
    character.flagsB = 3;
    character.strength = 1.5f;
    // Called through the base to show that Clone picks the class at run time. A copy of the base
    // part alone would make the dynamic_cast below give null.
    EventMessageBase* copy = static_cast<const EventMessageBase&>(character).Clone();
    auto* typed = dynamic_cast<CharacterEventMessage*>(copy);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->kind, kEventKindCharacter);
    EXPECT_EQ(typed->subKind, 5);
    EXPECT_EQ(typed->value64, 0xfeedu);
    EXPECT_EQ(typed->flagsB, 3);
    EXPECT_EQ(typed->strength, 1.5f);
    copy->Release();

    EXPECT_EQ(VolumeExposureMessage().kind, kEventKindVolumeExposure);
    EXPECT_EQ(StateExposureMessage().kind, kEventKindStateExposure);

    EventMessageBase base(6);
    NoMemory none;
    HeapScope::Push(&none);
    EventMessageBase* baseCopy = base.Clone();
    EventMessageBase* fullCopy = character.Clone();
    EventMessageBase* volumeCopy = VolumeExposureMessage().Clone();
    // Popped before the checks, so that the test framework and later tests do not run with the
    // empty allocator on top.
    HeapScope::Pop();
    EXPECT_EQ(baseCopy, nullptr);
    EXPECT_EQ(fullCopy, nullptr);
    EXPECT_EQ(volumeCopy, nullptr);
}

TEST_F(EventMessageTest, APostedRecordArrivesWholeAfterTheBuilderDestroyedIt) {
    auto source = std::make_unique<Receiver>();
    auto recipient = std::make_unique<Receiver>();
    {
        EventMessage record(kEventKindBlast);
        FillAll(&record, source.get());
        PostEventMessage(&record, recipient.get());
        EXPECT_EQ(source->touched, 1) << "a resolving source is touched";
        // Overwrites the source as well. The strength has to be changed after this call, because
        // FillAll sets it back to 4.0.
        FillAll(&record, nullptr);
        record.strength = -1.0f;  // changes after the post do not reach the queued copy
    }
    EXPECT_EQ(recipient->messages, 0) << "queued, not delivered";
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(recipient->messages, 1);
    ASSERT_NE(recipient->received, nullptr);
    // Built with the same kind as the posted record, since FillAll leaves the kind alone. The
    // strength still matches at 4.0 because the receiver clones before it doubles.
    EventMessage expected(kEventKindBlast);
    FillAll(&expected, source.get());
    ExpectSameRecord(*recipient->received, expected);
    EXPECT_EQ(recipient->sender, source->GetHandle());
}

TEST_F(EventMessageTest, StaleOrMissingSourceFallsBackToTheSystemEntity) {
    auto system = std::make_unique<Receiver>();
    auto recipient = std::make_unique<Receiver>();
    EventMessage record(0);
    // An id without an entity: the handle is not empty, yet it resolves to nothing.
    record.source = EntityHandle{nullptr, 99};

    PostEventMessage(&record, recipient.get());
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(recipient->messages, 1);
    EXPECT_EQ(recipient->sender, EntityHandle{}) << "no system entity: empty sender";

    SetSystemEntity(system.get());
    PostEventMessage(&record, recipient.get());
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(recipient->messages, 2);
    EXPECT_EQ(recipient->sender, system->GetHandle());
    EXPECT_EQ(recipient->received->source, (EntityHandle{nullptr, 99}))
        << "the record keeps its stale source";

    // A null recipient: the message goes to the id's listeners.
    static int32_t heard = 0;
    // A static keeps its value when the test is repeated in one process, so it starts from 0 here.
    heard = 0;
    // The lambda captures nothing, which a static allows. It adds 1 only if the message really
    // carries an event record, so a bare message would leave heard at 0.
    auto listener = [](void*, NamedMessage* m) { heard += GetFirstListItem(m) != nullptr; };
    RegisterNamedMessageListener(kEventMessageId, listener, nullptr);
    PostEventMessage(&record, nullptr);
    GetGlobalMessageQueue()->Pump();
    // Takes the same function and context as the registration, and runs before the check so that
    // the listener does not stay behind for later tests.
    UnregisterNamedMessageListener(kEventMessageId, listener, nullptr);
    EXPECT_EQ(heard, 1);
}

TEST_F(EventMessageTest, SendHandsOverTheRecordItselfAndAnswersTheResultsLowByte) {
    auto recipient = std::make_unique<Receiver>();
    EventMessage record(0);
    record.strength = 3.0f;
    EXPECT_EQ(SendEventMessage(&record, recipient.get()), 0xa5);
    ASSERT_EQ(recipient->messages, 1);
    EXPECT_EQ(recipient->received->strength, 3.0f);
    EXPECT_EQ(record.strength, 6.0f) << "the handler wrote into the caller's record";
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);

    // Nothing is cloned on the way, so the record arrives even when no memory is left. The
    // receiver's first copy goes back to its heap before the empty one is pushed.
    recipient->received.reset();
    NoMemory none;
    HeapScope::Push(&none);
    // The receiver's own Clone fails now and leaves received empty, but the record in place is
    // still doubled, from 6.0 to 12.0.
    SendEventMessage(&record, recipient.get());
    HeapScope::Pop();
    EXPECT_EQ(recipient->messages, 2);
    EXPECT_EQ(record.strength, 12.0f);
}

TEST_F(EventMessageTest, ALentRecordIsNeverReleasedAndACopyOfItOwnsAClone) {
    EventMessage record(0);
    record.strength = 5.0f;
    {
        TypedValue lent;
        // The record is a local variable. If the value owned it, the end of the block would
        // release memory that did not come from a heap.
        TypedValue::Lend(&lent, &record);
        EXPECT_EQ(lent.GetRecord(), static_cast<OwnedRecord*>(&record));
        const TypedValue copy(lent);  // a forwarded or posted copy may outlive the record
        ASSERT_NE(copy.GetRecord(), nullptr);
        EXPECT_NE(copy.GetRecord(), static_cast<OwnedRecord*>(&record));
        EXPECT_EQ(static_cast<EventMessage*>(static_cast<OwnedRecord*>(copy.GetRecord()))->strength, 5.0f);
    }
    EXPECT_EQ(record.strength, 5.0f);  // the lent value left the record alone
}

TEST_F(EventMessageTest, FirstListItemIsNullWithoutAnOwnedEventRecord) {
    EventMessage record(0);
    TypedValue owned;
    TypedValue::Assign(&owned, &record);
    struct Case {
        int16_t argCount;
        TypedValue first;
        bool found;
    };
    // The slot is filled in each case, so the second and third show that the count decides: 0 and
    // negative counts both mean no item. The fourth points at a real event record, but under a
    // pointer tag, which does not count as owned.
    const Case cases[] = {
        {1, owned, true},
        {0, owned, false},
        {-1, owned, false},
        {1, TypedValue::MakePointer(&record), false},
        {1, TypedValue::MakeInt(7), false},
    };
    for (const Case& c : cases) {
        NamedMessage message;
        message.id = kEventMessageId;
        message.args[0] = c.first;
        message.argCount = c.argCount;
        EXPECT_EQ(GetFirstListItem(&message) != nullptr, c.found) << c.argCount << " tag " << c.first.tag;
    }
    // An owned record that is only the base is not an event record.
    EventMessageBase base(1);
    NamedMessage message;
    // The value is owned and the count is 1, so only the class of the record can make the lookup
    // answer null.
    TypedValue::Assign(&message.args[0], &base);
    message.argCount = 1;
    EXPECT_EQ(GetFirstListItem(&message), nullptr);
}

TEST_F(EventMessageTest, TouchPointPartsResolvesOnlyThePointsInUse) {
    EventMessage record(0);
    // The last count is larger than the array. It must be cut to kMaxHitPoints, or the loop over
    // the points would run past their end.
    for (uint32_t count : {0u, 3u, kMaxHitPoints, kMaxHitPoints + 10}) {
        record.hit.pointCount = count;
        // The resolve count is shared and adds up, so it is reset for each case.
        PartRef::ResetResolveCount();
        EventMessage::TouchPointParts(nullptr, &record);
        EXPECT_EQ(PartRef::ResolveCount(), std::min(count, kMaxHitPoints)) << count;
    }
}

class Actor : public ActorEntity {};

TEST_F(EventMessageTest, SnapshotFillTakesTheTransformAndForActorsTheirIdentity) {
    InstigatorSnapshot untouched;
    untouched.id = 5;
    InstigatorSnapshot::Fill(&untouched, nullptr);
    EXPECT_EQ(untouched.id, 5u);

    auto plain = std::make_unique<Receiver>();
    plain->transform.position = Vec4{1, 2, 3, 1};
    // Set to show that it is not used: the id stays 5 although the entity has a script id.
    plain->scriptId = 0x77;
    InstigatorSnapshot snapshot;
    snapshot.id = 5;
    snapshot.actorTag = 9;
    InstigatorSnapshot::Fill(&snapshot, plain.get());
    EXPECT_EQ(snapshot.transform.position, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(snapshot.id, 5u) << "a non-actor keeps id, tag and flag";
    EXPECT_EQ(snapshot.actorTag, 9);

    auto actor = std::make_unique<Actor>();
    actor->actorTag = 0x4321;
    actor->scriptId = 0xabcdef;
    actor->transform.position = Vec4{4, 5, 6, 1};
    // Set beforehand so that the clearing shows. An actor without an entry in the player table
    // gets its script id and a flag of 0.
    snapshot.idIsSessionId = 1;
    InstigatorSnapshot::Fill(&snapshot, actor.get());
    EXPECT_EQ(snapshot.actorTag, 0x4321);
    EXPECT_EQ(snapshot.id, 0xabcdefu);
    EXPECT_EQ(snapshot.idIsSessionId, 0);
    EXPECT_EQ(snapshot.transform.position, (Vec4{4, 5, 6, 1}));

    SessionPlayer player;
    // The top bit of the 32-bit id is set. Widened with its sign it would become
    // 0xfffffffffffffff0 and not 0xfffffff0.
    player.playerId = 0xfffffff0u;
    player.entity = actor->GetHandle();
    ASSERT_TRUE(SessionPlayerTable::Add(GetSessionPlayerTable(), &player));
    InstigatorSnapshot::Fill(&snapshot, actor.get());
    EXPECT_EQ(snapshot.id, 0xfffffff0u) << "zero-extended";
    EXPECT_EQ(snapshot.idIsSessionId, 1);
}

}  // namespace
