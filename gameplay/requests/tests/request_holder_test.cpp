/*
 * Tests the request holders against a real frame state and an owner entity that records its
 * messages. The fixture puts a known time in the clock, so stamps can be compared exactly, and
 * resets the script waits before each test. The tests cover which kinds each holder takes, what a
 * replacement does to the waiter, requester, stamp and done flag, the defaults payload
 * constructors fill in, and how many bytes an assignment copies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/script/script_context.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "options/frame_state.h"

namespace {

// Differs from 0, the time the holders fall back to without a frame state, so a matching stamp
// proves the clock was read.
constexpr GameTime kNow = GameTime{77} << 32;

// An owner that records the messages it is sent.
class Owner : public WorldEntity {
public:
    // Each message adds one element to all three lists, so the same index in each describes the
    // same message. The argument's pointer is kept as an address only, for comparison with the
    // holder's payload.
    void HandleMessage(NamedMessage* message) override {
        ids.push_back(message->id);
        firstArgTags.push_back(message->Arg(0).tag);
        firstArgs.push_back(message->Arg(0).GetPointer());
    }
    std::vector<uint64_t> ids;
    std::vector<int32_t> firstArgTags;
    std::vector<void*> firstArgs;
};

class RequestHolders : public testing::Test {
protected:
    // The frame state is built in the fixture's raw storage and has to be registered before a
    // holder takes a request, since assignment reads its time.
    void SetUp() override {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->time = kNow;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        ScriptWaits::Reset();
    }
    void TearDown() override {
        // Withdrawn from the locator first, so that nobody can look up a frame state already
        // destroyed. The destructor is called by hand because the storage is a plain byte array.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    Owner owner_;
};

// One payload of every kind.
struct AllKinds {
    AllKinds() {
        const EntityHandle none{};
        const uint8_t sixteen[16] = {};
        TypedPayload06ac::Construct(&k06ac);
        TypedPayload744b::Construct(&k744b);
        TypedPayload7b72::Construct(&k7b72, 9);
        TypedPayload5759::Construct(&k5759);
        TypedPayloadA849::Construct(&kA849);
        TypedPayload6a94::Construct(&k6a94, 0x1, nullptr, 2.0f, nullptr, 3, 0, 0x5, 0);
        TypedPayloadA9a0::Construct(&kA9a0, none, 0, 1, 0, 0);
        TypedPayloadFa0d::Construct(&kFa0d, 4.0f);
        TypedPayload3419::Construct(&k3419, none, nullptr, 0, 0, 0);
        TypedPayloadC916::Construct(&kC916);
        TypedPayloadC226::Construct(&kC226, none, sixteen);
    }
    // The pointers lead into this object, so it has to outlive the list.
    std::vector<const TypedPayload*> All() const {
        return {&k06ac, &k744b, &k7b72, &k5759, &kA849, &k6a94, &kA9a0, &kFa0d, &k3419, &kC916, &kC226};
    }
    TypedPayload06ac k06ac;
    TypedPayload744b k744b;
    TypedPayload7b72 k7b72;
    TypedPayload5759 k5759;
    TypedPayloadA849 kA849;
    TypedPayload6a94 k6a94;
    TypedPayloadA9a0 kA9a0;
    TypedPayloadFa0d kFa0d;
    TypedPayload3419 k3419;
    TypedPayloadC916 kC916;
    TypedPayloadC226 kC226;
};

// Tries each payload kind on each holder. A refusal has to leave no trace: tag still 0, stamp
// unchanged and no message sent.
TEST_F(RequestHolders, EachHolderTakesOnlyItsOwnKinds) {
    const AllKinds kinds;
    ActionRequestHolder action(owner_.GetHandle());
    ReactionGateHolder gate(owner_.GetHandle());
    RequestHolder06ac holder06ac(owner_.GetHandle());
    RequestHolder7b72 holder7b72(owner_.GetHandle());
    const struct {
        RequestHolder* holder;
        std::vector<uint64_t> takes;
    } cases[] = {
        {&action,
         {TypedPayload3419::kTag, TypedPayload6a94::kTag, TypedPayloadA9a0::kTag, TypedPayloadC226::kTag,
          TypedPayloadC916::kTag, TypedPayloadFa0d::kTag}},
        {&gate, {TypedPayload5759::kTag, TypedPayloadA849::kTag}},
        {&holder06ac, {TypedPayload06ac::kTag, TypedPayload744b::kTag}},
        {&holder7b72, {TypedPayload7b72::kTag}},
    };
    for (const auto& c : cases) {
        for (const TypedPayload* payload : kinds.All()) {
            SCOPED_TRACE(testing::Message() << std::hex << payload->tag);
            // Each round starts from an empty holder. Clear does not reset the stamp, so it is set
            // to kNeverTime by hand; otherwise the kNow of an earlier round would hide a wrongly
            // changed or missing stamp.
            RequestHolder::Clear(c.holder);
            *c.holder->Stamp() = kNeverTime;
            // Messages pile up over the whole table, so only the growth during this one assignment
            // is compared.
            const size_t sentBefore = owner_.ids.size();
            RequestHolder::Assign(c.holder, payload);
            const bool takes = std::find(c.takes.begin(), c.takes.end(), payload->tag) != c.takes.end();
            EXPECT_EQ(c.holder->Payload()->tag, takes ? payload->tag : 0u);
            EXPECT_EQ(RequestHolder::GetStamp(c.holder), takes ? kNow : kNeverTime);
            // Only the action holder tells its owner, and only of a request it took.
            EXPECT_EQ(owner_.ids.size() - sentBefore, takes && c.holder == &action ? 1u : 0u);
        }
    }
    // A kind of another holder leaves the held request as it was.
    RequestHolder::Assign(&action, &kinds.k3419);
    *action.Done() = 0;
    // Done was forced to 0 above because a kA849 payload is done at once, as the gate shows below;
    // had the action holder taken it, the flag would have turned to 1.
    RequestHolder::Assign(&action, &kinds.kA849);
    EXPECT_NE(TypedPayload3419::Cast(&action), nullptr);
    EXPECT_EQ(TypedPayloadA849::Cast(&action), nullptr);
    EXPECT_FALSE(RequestHolder::IsDone(&action));
    RequestHolder::Assign(&gate, &kinds.kA849);
    EXPECT_NE(TypedPayloadA849::Cast(&gate), nullptr);
    EXPECT_TRUE(RequestHolder::IsDone(&gate));
}

// Replaces an open request that has a waiter and checks each effect of the replacement, then
// finishes another one through Complete. The order matters: a waiter can be registered only after
// an assignment that awaits completion.
TEST_F(RequestHolders, AssignReleasesTheWaiterStampsAndTellsTheOwnerWithTheKind13Payload) {
    ActionRequestHolder action(owner_.GetHandle());
    TypedPayload3419 follow;
    TypedPayload3419::Construct(&follow, owner_.GetHandle(), nullptr, 0, 2, 1);
    RequestHolder::Assign(&action, &follow);
    EXPECT_FALSE(RequestHolder::IsDone(&action));  // awaits completion
    EXPECT_TRUE(RequestHolder::RegisterWaiter(&action, 0x51, 3));
    EXPECT_FALSE(RequestHolder::RegisterWaiter(&action, 0x52, 3));  // somebody waits already
    ScriptWaits::Suspend(0x51);
    // Set by hand, as Assign does not store a requester; the next assignment has to clear it
    // through Cancel.
    action.requester = ScriptCallerRef{0x51, 8};

    // The clock moves on so that the second stamp can be told from the first.
    clock_->time = kNow + 5;
    TypedPayloadFa0d speed;
    TypedPayloadFa0d::Construct(&speed, 2.0f);
    RequestHolder::Assign(&action, &speed);
    EXPECT_FALSE(ScriptWaits::IsSuspended(0x51));
    EXPECT_EQ(action.requester.threadId, 0u);
    EXPECT_EQ(RequestHolder::GetStamp(&action), kNow + 5);
    EXPECT_TRUE(RequestHolder::IsDone(&action));  // done at once
    // Refused for another reason than before: nobody waits now, but the request is already done.
    EXPECT_FALSE(RequestHolder::RegisterWaiter(&action, 0x53, 3));
    // Index 0 is the message for the follow request and index 1 the one for the speed request.
    ASSERT_EQ(owner_.ids.size(), 2u);
    EXPECT_EQ(owner_.ids[1], kRequestChangedMessage);
    EXPECT_EQ(owner_.firstArgTags[1], ValueTag::Record);
    // The owner gets the address of the holder's own copy, not of the payload on this stack.
    EXPECT_EQ(owner_.firstArgs[1], action.Payload());
    EXPECT_EQ(TypedPayloadFa0d::Cast(&action)->value, 2.0f);

    // Finished by its handler, the request releases its waiter too.
    RequestHolder::Assign(&action, &follow);
    // This succeeds only because the new request awaits completion and Assign put done back to 0
    // after the speed request had set it.
    ASSERT_TRUE(RequestHolder::RegisterWaiter(&action, 0x54, 3));
    RequestHolder::Complete(&action);
    EXPECT_FALSE(ScriptWaits::IsRegistered(0x54));
    EXPECT_TRUE(RequestHolder::IsDone(&action));
}

TEST_F(RequestHolders, DefaultsStandInForZeroNamesAndValues) {
    TypedPayloadFa0d fa0d;
    // Zero and a negative value both have to give the default.
    for (float value : {0.0f, -3.0f}) {
        TypedPayloadFa0d::Construct(&fa0d, value);
        EXPECT_EQ(fa0d.value, TypedPayloadFa0d::kDefaultValue);
    }
    TypedPayloadA9a0 a9a0;
    TypedPayloadA9a0::Construct(&a9a0, owner_.GetHandle(), 0, 4, 0x404, 1);
    EXPECT_EQ(a9a0.definitionName, 0x9800d537e58f9cebu);
    EXPECT_EQ(a9a0.definition.id, 0x9800d537e58f9cebu);
    EXPECT_EQ(a9a0.options, TypedPayloadA9a0::kConstructorFlag);
    // Key 0x404 was never registered here, unlike 0x505 further down, so the reference stays null.
    EXPECT_EQ(a9a0.record.record, nullptr);  // the key names no record
    EXPECT_EQ(a9a0.target, owner_.GetHandle());
    TypedPayload3419 p3419;
    TypedPayload3419::Construct(&p3419, owner_.GetHandle(), nullptr, 0, 0, 0);
    EXPECT_EQ(p3419.definitionName, 0x0ccefc8b856a2e60u);
    EXPECT_EQ(p3419.awaitsCompletion, 1);
    EXPECT_TRUE(TypedPayload::IsTargetValid(&p3419));
    TypedPayload::ClearTarget(&p3419);
    EXPECT_FALSE(TypedPayload::IsTargetValid(&p3419));

    // A record the data service holds is referenced with its first word and linked object.
    int linked = 0;
    const ServiceRecord record{0xf1f1, &linked};
    ServiceRecords::Register(0x505, &record);
    // Reset runs on the payload built above, so the checks below show new values replacing the
    // defaults, while the constructor's flag survives.
    TypedPayloadA9a0::Reset(&a9a0, EntityHandle{}, 0x77, 5, 0x505);
    EXPECT_EQ(a9a0.record.firstWord, 0xf1f1u);
    EXPECT_EQ(a9a0.record.linked.object, &linked);
    EXPECT_EQ(a9a0.definitionName, 0x77u);
    EXPECT_EQ(a9a0.options, TypedPayloadA9a0::kConstructorFlag);  // bit 2 stays
    // Withdrawn before the local record goes out of scope.
    ServiceRecords::Unregister(0x505);

    ActionRequestHolder action(owner_.GetHandle());
    TypedPayload6a94 waits;
    TypedPayload6a94::Construct(&waits, 0x1, nullptr, 1.0f, nullptr, 0, 1, 0x9, 1);
    EXPECT_EQ(waits.options, TypedPayload6a94::kWaits | TypedPayload6a94::kMode);
    RequestHolder::Assign(&action, &waits);
    EXPECT_FALSE(RequestHolder::IsDone(&action));
    TypedPayload6a94 atOnce;
    // Differs from the payload before it only in two arguments that are 0 instead of 1. That one
    // stayed open after its assignment; this one has to be done at once, although it replaces an
    // open request.
    TypedPayload6a94::Construct(&atOnce, 0x1, nullptr, 1.0f, nullptr, 0, 0, 0x9, 0);
    RequestHolder::Assign(&action, &atOnce);
    EXPECT_TRUE(RequestHolder::IsDone(&action));
}

// Fills the area with a long payload, overwrites it with a short one and checks that the bytes
// behind the short one are still the old ones.
TEST_F(RequestHolders, AShortKindCopiesItsOwnBytesAndLeavesTheRestOfTheArea) {
    ActionRequestHolder action(owner_.GetHandle());
    TypedPayload6a94 longer;
    TypedPayload6a94::Construct(&longer, 0xabcdef, nullptr, 8.5f, nullptr, 42, 0, 0x9, 0);
    RequestHolder::Assign(&action, &longer);
    // As large as the holder's whole area, which is 8 bytes more than the 136 an assignment may
    // copy, so the snapshot covers the untouched end too.
    uint8_t before[144];
    std::memcpy(before, action.Payload(), sizeof(before));
    // Short payloads on the stack: copying more than their size would read past them.
    TypedPayloadFa0d shorter;
    TypedPayloadFa0d::Construct(&shorter, 3.0f);
    RequestHolder::Assign(&action, &shorter);
    const auto* area = reinterpret_cast<const uint8_t*>(action.Payload());
    // Compares from the end of the short payload up to byte 144. A copy of the full limit would
    // have changed bytes there with whatever lay behind the short payload.
    EXPECT_EQ(std::memcmp(area + sizeof(TypedPayloadFa0d), before + sizeof(TypedPayloadFa0d),
                          sizeof(before) - sizeof(TypedPayloadFa0d)),
              0);
    // The tag now names the short kind, so the old bytes still in the area cannot be reached as
    // the long one.
    EXPECT_EQ(TypedPayload6a94::Cast(&action), nullptr);

    // Unlike an assignment, Clear wipes the whole area, leftovers included. The area lies inside
    // the holder, so the pointer taken above still holds.
    RequestHolder::Clear(&action);
    EXPECT_TRUE(RequestHolder::IsEmpty(&action));
    for (size_t i = 0; i < action.AreaSize(); ++i) ASSERT_EQ(area[i], 0) << i;
}

}  // namespace
