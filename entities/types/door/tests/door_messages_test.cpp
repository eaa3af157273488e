// The door's message table, sent as other entities send it.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/anim_play_request.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/platform/session.h"
#include "engine/platform/session_kind.h"
#include "entities/events/event_message.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

using B = TypedValue;

// Gives each test a freshly spawned door. The spawned_ list comes from the base fixture, so a test
// that removes the door must also clear that list.
class DoorMessagesTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        door_ = Spawn();
        ASSERT_NE(door_, nullptr);
        door_->pendingCounter = 0;
    }
    // Sends through the door's handle with an empty sender handle and gives back the reply. The
    // tests leave a1 empty and start a message's own arguments at a2, so keep to that when adding
    // a case.
    TypedValue Send(uint64_t id, const TypedValue& a1 = {}, const TypedValue& a2 = {},
                    const TypedValue& a3 = {}, const TypedValue& a4 = {}) {
        TypedValue out;
        SendNamedMessage(&out, door_->GetHandle(), id, EntityHandle{}, a1, a2, a3, a4);
        return out;
    }
    SwingDoorEntity* door_ = nullptr;
};

TEST_F(DoorMessagesTest, TheTableActsOnTheDoor) {
    struct Case {
        const char* what;
        uint64_t id;
        uint8_t stateBefore;
        uint8_t stateAfter;
    };
    // The toggle picks its direction from the open bit: from 0 it opens, from kDoorOpen it closes.
    // Opening sets kDoorKeepOpen as well and drops the closed-side bit, while marking the door
    // closed clears kDoorOpen and leaves kDoorHold.
    const Case cases[] = {
        {"close now", 0x049229a8a2a5e421, kDoorOpen, 0},
        {"close", 0xe863ea7730307706, kDoorOpen, 0},
        {"toggle from closed", 0x0f282d9ac27af388, 0, kDoorOpen | kDoorKeepOpen},
        {"toggle from open", 0x0f282d9ac27af388, kDoorOpen, 0},
        {"begin opening", 0x45a7287320bc9596, kDoorClosedSideA, kDoorOpen | kDoorKeepOpen},
        {"mark closed", 0xb57da7f07c2f6c52, kDoorOpen | kDoorHold, kDoorHold},
        {"open named", 0xcd193edafc552434, 0, kDoorOpen | kDoorKeepOpen},
    };
    for (const Case& c : cases) {
        // The flags are written afresh for each case, so the result of one does not feed the next.
        door_->stateFlags = c.stateBefore;
        Send(c.id);
        EXPECT_EQ(door_->stateFlags, c.stateAfter) << c.what;
    }
}

TEST_F(DoorMessagesTest, HoldingCountingDownAndWakingSetTheirFields) {
    Send(0x938030bf7e8716fe);
    EXPECT_EQ(door_->heldByMessage, 1);
    EXPECT_NE(door_->stateFlags & kDoorOpen, 0);
    Send(0x7c1b0ec9cdebbca3);
    EXPECT_EQ(door_->heldByMessage, 0);

    // The bit is set first so that the 0 expected below shows the message cleared it.
    door_->interfaceFlags = PropEntity::kInterfaceDisabledBit;
    const uint32_t wakes = Entity::GetWakeCount(door_);
    Send(0xa51f6d3ad23ca201);
    EXPECT_EQ(door_->countdown, 2);
    EXPECT_EQ(door_->interfaceFlags, 0);
    EXPECT_EQ(Entity::GetWakeCount(door_), wakes + 1);
    // The countdown keeps the door shut against openings until two main ticks lowered it.
    door_->stateFlags = 0;
    Send(0xcd193edafc552434);
    EXPECT_EQ(door_->stateFlags, 0);
    Send(0x558f34823ee8d47f);
    EXPECT_EQ(Entity::GetWakeCount(door_), wakes + 2);

    Send(0xe22d3916caba3e0d, {}, B::MakeKey(0xff));
    // Removal is put off: the message queues one request, and the door goes when the requests are
    // flushed. Do not use door_ after that.
    Send(0xb104135000123fa4);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    Entity::FlushRemovalRequests();
    spawned_.clear();  // the removal took the door
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
}

TEST_F(DoorMessagesTest, ACharacterNamedInAUseMessageGivesItsTeamAndTime) {
    // Static because the hook lambda captures nothing and still has to know which entity counts as
    // a character.
    static WorldEntity* s_character = nullptr;
    DoorHooks& hooks = GetDoorHooks();
    // GetDoorHooks returns a reference to shared hooks, so a replaced hook would stay in place for
    // later tests unless this copy is put back. The checks up to that point use EXPECT, since a
    // failing ASSERT would return before the restore.
    const DoorHooks saved = hooks;
    hooks.castCharacter = [](WorldEntity* e) -> WorldEntity* { return e == s_character ? e : nullptr; };
    BodyDriveEntity character;
    EntityClock clock{};
    // The value needs more than 32 bits. Cut to 32 bits it would read 0, so the check below also
    // shows that the whole time is kept.
    clock.now = 0x500000000;
    character.clock = &clock;
    character.team = 6;
    s_character = &character;
    Send(0xae9cd90f9a488cc3, {}, B::MakeHandle(character.GetHandle()));
    EXPECT_EQ(door_->team, 6);
    EXPECT_EQ(door_->lastUseTime, clock.now);
    // Without a clock of its own the character gives the engine's time.
    EntityClock* engineClock = GetEntityClock();
    // The engine clock is shared as well, so its time is noted here and put back after the check.
    const GameTime engineNow = engineClock->now;
    engineClock->now = 0x700000000;
    character.clock = nullptr;
    Send(0xae9cd90f9a488cc3, {}, B::MakeHandle(character.GetHandle()));
    EXPECT_EQ(door_->lastUseTime, 0x700000000);
    engineClock->now = engineNow;
    // Anything else leaves them.
    BodyDriveEntity other;
    other.team = 9;
    // The hook gives null for this entity, so its team 9 is not taken and the 6 from the first
    // character stays.
    Send(0xae9cd90f9a488cc3, {}, B::MakeHandle(other.GetHandle()));
    EXPECT_EQ(door_->team, 6);
    hooks = saved;
}

// A table of four stamps stands in for the gameplay table the hook reaches.
TEST_F(DoorMessagesTest, AnAreaStampIndexOutsideTheTableIsRefusedWithAReport) {
    static std::vector<int32_t> s_reset;
    DoorHooks& hooks = GetDoorHooks();
    const DoorHooks saved = hooks;
    // The vector is static for the lambda's sake and would keep entries if the test ran twice in
    // one process.
    s_reset.clear();
    hooks.resetAreaStamp = [](int32_t index) {
        if (index < 0 || index >= 4) return false;
        s_reset.push_back(index);
        return true;
    };
    // The count keeps running, so the checks compare against its value at this point.
    const int before = GetAssertCount();
    Send(0xbf157ad5989a2187, {}, B::MakeInt(3), B::MakeBool(false));
    EXPECT_TRUE(s_reset.empty()) << "without the flag nothing is reset";
    Send(0xbf157ad5989a2187, {}, B::MakeInt(3), B::MakeBool(true));
    EXPECT_EQ(s_reset, std::vector<int32_t>{3});
    EXPECT_EQ(GetAssertCount(), before);
    // 4 is the first index past the four stamps, -1 lies below them and 1 << 20 far above. Each
    // refusal adds one assert report, three together, and s_reset keeps its single entry.
    for (int32_t index : {4, -1, 1 << 20}) Send(0xbf157ad5989a2187, {}, B::MakeInt(index), B::MakeBool(true));
    EXPECT_EQ(GetAssertCount(), before + 3);
    EXPECT_EQ(s_reset.size(), 1u);
    hooks = saved;
}

TEST_F(DoorMessagesTest, UnlistedIdsReachTheBodyDriveHandlerUnchanged) {
    door_->driveStrength = 2.5f;
    // The strength set on the door comes back as the reply, so the answer of the later handler has
    // to be passed through to the sender.
    EXPECT_EQ(Send(0x2c66b00a196ab20f).GetFloat(), 2.5f);
    // A listed id goes on to it too: the event record's source is kept after the door's own part.
    BodyDriveEntity source;
    EventMessage record(kEventKindPlain);
    record.source = source.GetHandle();
    SendEventMessage(&record, door_);
    EXPECT_EQ(door_->lastEventSource, source.GetHandle());
    Send(0x12345678);
    EXPECT_EQ(door_->stateFlags, 0);
}

}  // namespace

namespace {

struct Played {
    std::vector<AnimPlayRequest> requests;
    // Copies the request out of the message, so a test can read it after the send has returned.
    // The context is the Played given at registration; it must stay alive until it is unregistered
    // with the same function and context.
    static void Listen(void* context, NamedMessage* message) {
        static_cast<Played*>(context)->requests.push_back(
            *static_cast<const AnimPlayRequest*>(message->Arg(0).GetRecord()));
    }
};

TEST_F(DoorMessagesTest, ThePlayAndOpenMessagesPassTheirArgumentsOn) {
    Played played;
    RegisterNamedMessageListener(kAnimPlayMessage, &Played::Listen, &played);
    Send(0x035f42977cb45da7, {}, B::MakeKey(0xabc), B::MakeFloat(0.5f), B::MakeFloat(0.25f));
    ASSERT_EQ(played.requests.size(), 1u);
    EXPECT_EQ(played.requests[0].name, 0xabcu);
    EXPECT_EQ(played.requests[0].values[0], 0.5f);
    EXPECT_EQ(played.requests[0].values[1], 0.25f);
    EXPECT_EQ(played.requests[0].values[2], 0.0f) << "a missing argument reads as 0";
    EXPECT_EQ(played.requests[0].flags, AnimPlayRequest::kNamedBit | AnimPlayRequest::kBaseTransformBit);

    played.requests.clear();
    // The arguments are reversed, animation name and authority, in that order. Reversed play
    // carries 1 in timing[0] and leaves the path notification unarmed; the toggle further down
    // plays forwards with 0 and arms it.
    Send(0x4d5a0e64d6c16efd, {}, B::MakeBool(true), B::MakeKey(0xdef), B::MakeBool(false));
    // Calling back() on an empty vector is undefined, so this must be an ASSERT. The last request
    // is the one judged, which leaves room for a message that plays more than one.
    ASSERT_FALSE(played.requests.empty());
    EXPECT_EQ(played.requests.back().name, 0xdefu);
    EXPECT_EQ(played.requests.back().timing[0], 1.0f) << "reversed";
    EXPECT_EQ(door_->pathNotificationArmed, 0);

    played.requests.clear();
    door_->stateFlags = 0;
    Send(0x0f282d9ac27af388);
    ASSERT_FALSE(played.requests.empty());
    EXPECT_EQ(played.requests.back().timing[0], 0.0f) << "the toggle opens forwards";
    EXPECT_EQ(door_->pathNotificationArmed, 1);
    UnregisterNamedMessageListener(kAnimPlayMessage, &Played::Listen, &played);
}

}  // namespace

namespace {

// A door that records what its message handler hands to the operations a door class gives.
class RecordingDoor : public SwingDoorEntity {
public:
    // Stores the mask in place of the base class's own work, so the test sees the argument itself
    // and not an effect of it.
    void SetPartMask(uint64_t mask) override { partMask = mask; }
    // Keeps the bare pointers and no copies, so the test can compare identity. They are good for
    // as long as the sender's objects live.
    void SetState(WorldEntity* entity, const void* record) override {
        stateEntity = entity;
        stateRecord = record;
    }
    uint64_t partMask = 0;
    WorldEntity* stateEntity = nullptr;
    const void* stateRecord = nullptr;
};

TEST_F(DoorMessagesTest, ClosingMessagesKeepTheKeepOpenBitAndOpeningOnesNeedNoAuthority) {
    struct Case {
        const char* what;
        uint64_t id;
        uint8_t stateBefore;
        uint8_t stateAfter;
    };
    // In a session of kind 2 without authority an opening keeps the door open only when its
    // request had authority; a close without reset leaves the keep-open bit alone.
    const Case cases[] = {
        {"close now", 0x049229a8a2a5e421, kDoorOpen | kDoorKeepOpen, kDoorKeepOpen},
        {"close", 0xe863ea7730307706, kDoorOpen | kDoorKeepOpen, kDoorKeepOpen},
        {"toggle from open", 0x0f282d9ac27af388, kDoorOpen | kDoorKeepOpen, kDoorKeepOpen},
        {"toggle from closed", 0x0f282d9ac27af388, 0, kDoorOpen},
        {"open named", 0xcd193edafc552434, 0, kDoorOpen},
    };
    // Kind and authority are set on Session itself, not on the door, so the end of the test sets
    // kind 0 and authority again for the tests that follow.
    Session::SetKind(2);
    Session::SetAuthority(false);
    for (const Case& c : cases) {
        door_->stateFlags = c.stateBefore;
        // Cleared for each case, so the 0 checked after the send shows that none of these messages
        // started a swing without authority.
        door_->swingStarted = 0;
        Send(c.id);
        EXPECT_EQ(door_->stateFlags, c.stateAfter) << c.what;
        EXPECT_EQ(door_->swingStarted, 0) << c.what;
    }
    // The open message hands its third argument on as the authority.
    door_->stateFlags = 0;
    // The openings in the cases above gave kDoorOpen alone. Here true as the third argument adds
    // kDoorKeepOpen, although the session still has no authority.
    Send(0x4d5a0e64d6c16efd, {}, B::MakeBool(false), B::MakeKey(0xdef), B::MakeBool(true));
    EXPECT_EQ(door_->stateFlags, kDoorOpen | kDoorKeepOpen);
    // Beginning to open arms the path notification: it opens forwards.
    door_->pathNotificationArmed = 0;
    Send(0x45a7287320bc9596);
    EXPECT_EQ(door_->pathNotificationArmed, 1);
    // Marking the door closed publishes the state.
    door_->stateFlags = kDoorOpen | kDoorHold;
    // Earlier sends may have published already, so the check takes the difference, which must be
    // exactly one.
    const int32_t published = ReplicationService::PublishCount();
    Send(0xb57da7f07c2f6c52);
    EXPECT_EQ(ReplicationService::PublishCount(), published + 1);
    Session::SetKind(0);
    Session::SetAuthority(true);
}

TEST_F(DoorMessagesTest, ArgumentsReachTheOperationsAndOnlyExtraOnesAreWarnedOf) {
    // This door is a local and not a spawned one, so the test has its parts forgotten itself
    // before the object goes out of scope.
    RecordingDoor door;
    BodyDriveEntity entity;
    // The contents do not matter; the check is that this very address arrives.
    const uint64_t record[5] = {};
    const auto send = [&](uint64_t id, const TypedValue& a1, const TypedValue& a2 = {},
                          const TypedValue& a3 = {}) {
        TypedValue out;
        SendNamedMessage(&out, door.GetHandle(), id, EntityHandle{}, {}, a1, a2, a3);
    };
    ScopedLogCapture capture;
    const auto warnings = [&capture] {
        size_t n = 0;
        // Captured lines pile up over the whole test, so the cases below compare the count before
        // and after a message.
        for (const LogLine& line : capture.Lines()) n += line.text.find("door") != std::string::npos ? 1 : 0;
        return n;
    };
    send(0xe22d3916caba3e0d, B::MakeKey(0xf0));
    EXPECT_EQ(door.partMask, 0xf0u);
    send(0x4bf9a76dda5ae50c, B::MakeHandle(entity.GetHandle()), B::MakePointer(record));
    EXPECT_EQ(door.stateEntity, &entity);
    EXPECT_EQ(door.stateRecord, record);
    // A count above the last argument a message reads is warned of, once.
    struct Case {
        uint64_t id;
        int32_t count;
        size_t warned;
    };
    // The state message reads two arguments, the named opening one and the toggle none. A count
    // equal to that stays quiet; one more, such as 3 for the state message, gives one warning.
    const Case cases[] = {
        {0x4bf9a76dda5ae50c, 2, 0}, {0x4bf9a76dda5ae50c, 3, 1}, {0xcd193edafc552434, 1, 0},
        {0xcd193edafc552434, 2, 1}, {0x0f282d9ac27af388, 0, 0}, {0x0f282d9ac27af388, 1, 1},
    };
    door.pendingCounter = 0;
    for (const Case& c : cases) {
        const size_t before = warnings();
        // Built by hand and given straight to HandleMessage, so that argCount can be set freely
        // without passing matching arguments.
        NamedMessage message{};
        message.id = c.id;
        message.argCount = static_cast<int16_t>(c.count);
        door.HandleMessage(&message);
        EXPECT_EQ(warnings() - before, c.warned) << std::hex << c.id << " " << c.count;
    }
    Entity::ForgetParts(&door);
}

TEST_F(DoorMessagesTest, AHoldingCharacterInTheFirstArgumentGivesItsTeam) {
    static WorldEntity* s_character = nullptr;
    DoorHooks& hooks = GetDoorHooks();
    const DoorHooks saved = hooks;
    hooks.castCharacter = [](WorldEntity* e) -> WorldEntity* { return e == s_character ? e : nullptr; };
    BodyDriveEntity character;
    character.team = 4;
    s_character = &character;
    // The hold message finds the team through the same castCharacter hook as the use message, so
    // without the replaced hook the entity would not be known as a character here.
    Send(0x938030bf7e8716fe, {}, B::MakeHandle(character.GetHandle()));
    EXPECT_EQ(door_->team, 4);
    hooks = saved;
}

TEST_F(DoorMessagesTest, ThePlayRequestStandsOnTheDoorsTransform) {
    Played played;
    RegisterNamedMessageListener(kAnimPlayMessage, &Played::Listen, &played);
    // Moved off the origin on two axes with different values, so a request based on the origin or
    // with its axes swapped would fail.
    door_->transform.position = Vec4{4.0f, 0.0f, -2.0f, 1.0f};
    Send(0x035f42977cb45da7, {}, B::MakeKey(0xabc));
    ASSERT_EQ(played.requests.size(), 1u);
    EXPECT_EQ(played.requests[0].base.position.x, 4.0f);
    EXPECT_EQ(played.requests[0].base.position.z, -2.0f);
    UnregisterNamedMessageListener(kAnimPlayMessage, &Played::Listen, &played);
}

}  // namespace
