/*
 * Follows messages from sender to recipient, both delivered at once and held in a queue until it
 * is pumped. Arguments and results travel as tagged values, which clone any owned record they
 * carry, so a queued message stays valid after the caller's values are gone. Listener records what
 * it receives and answers one id, while Counted tracks live record copies to expose a leaked or
 * shared one. Messages with an empty target go to listeners registered by id, and each test that
 * registers one removes it again before ending.
 */
#include "engine/world/messages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// What a Listener noted of one message, copied out field by field so that it can be checked after
// the message itself is gone.
struct Seen {
    uint64_t id;
    EntityHandle sender;
    int16_t argCount;
    std::vector<int32_t> tags;
    int32_t firstInt;
};

class Listener : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        Seen seen{message->id, message->sender, message->argCount, {}, message->Arg(0).GetInt()};
        // Five slots are read however many arguments were sent, so those not given show up as tag
        // 0.
        for (int32_t i = 0; i < 5; ++i) seen.tags.push_back(message->Arg(i).tag);
        received.push_back(seen);
        // The answer is written into the message itself; the sending call copies it out to the
        // caller afterwards.
        if (message->id == kQuery) message->result = TypedValue::MakeFloat(4.5f);
    }
    static constexpr uint64_t kQuery = 0x1111;
    std::vector<Seen> received;
};

// A record that counts its live copies, so ownership can be observed.
class Counted : public OwnedRecord {
public:
    explicit Counted(int v) : value(v) { ++live; }
    Counted(const Counted& other) : OwnedRecord(), value(other.value) { ++live; }
    ~Counted() override { --live; }
    OwnedRecord* Clone() const override { return new Counted(*this); }
    // Release deletes the object, so it suits only heap copies made by Clone. The tests keep their
    // originals on the stack and let the values own clones.
    void Release() override { delete this; }
    int value;
    static int live;
};
int Counted::live = 0;

TEST(TypedValueTest, LayoutKeepsTheTagInTheLastWord) {
    // A tag at offset 12 of 16 bytes leaves 12 bytes for the payload, so an eight-byte key fits
    // without touching the tag.
    EXPECT_EQ(sizeof(TypedValue), 16u);
    EXPECT_EQ(offsetof(TypedValue, tag), 12u);
    const TypedValue v = TypedValue::MakeKey(0x0102030405060708);
    EXPECT_EQ(v.tag, ValueTag::Key);
    EXPECT_EQ(v.GetKey(), 0x0102030405060708u);
    EXPECT_TRUE(EmptyTypedValue().IsEmpty());
}

TEST(TypedValueTest, OwnedRecordIsClonedPerValueAndReleasedWithIt) {
    {
        Counted original(7);
        TypedValue a;
        TypedValue::Assign(&a, &original);
        // One is the original on the stack, the other the clone that Assign made for the value.
        EXPECT_EQ(Counted::live, 2);
        original.value = 8;  // the value holds its own copy
        EXPECT_EQ(static_cast<Counted*>(a.GetRecord())->value, 7);
        TypedValue b = a;
        EXPECT_NE(b.GetRecord(), a.GetRecord());
        EXPECT_EQ(Counted::live, 3);
        // Overwriting b with an integer must release the clone it held, which takes the live count
        // from 3 to 2.
        b = TypedValue::MakeInt(1);
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(EventArgTest, TypedReadsFallBackForOtherTags) {
    const TypedValue f = TypedValue::MakeFloat(1.5f);
    const TypedValue i = TypedValue::MakeInt(3);
    EXPECT_FLOAT_EQ(EventArg::GetFloat(f, 9.0f), 1.5f);
    EXPECT_FLOAT_EQ(EventArg::GetFloat(EmptyTypedValue(), 9.0f), 9.0f);
    EXPECT_EQ(EventArg::GetInt32(i, 9), 3);
    EXPECT_EQ(EventArg::GetInt32(f, 9), 9);
    EXPECT_TRUE(EventArg::GetBool(TypedValue::MakeBool(true), false));
    EXPECT_TRUE(EventArg::GetBool(i, true));
    uint64_t out = 0;
    // The integer read accepts a Key tag and yields 5, while a Float tag is not converted and
    // gives the fallback 9.
    EXPECT_EQ(*EventArg::GetInt(TypedValue::MakeKey(5), &out, 9), 5u);
    EXPECT_EQ(*EventArg::GetInt(f, &out, 9), 9u);
    Vec4 v;
    EventArg::GetVector(TypedValue::MakeVector({1, 2, 3, 0}), &v, {});
    EXPECT_EQ(v, (Vec4{1, 2, 3, 0}));
    int object = 0;
    EXPECT_EQ(EventArg::GetObject(TypedValue::MakePointer(&object)), &object);
    EXPECT_EQ(EventArg::GetObject(i), nullptr);
}

TEST(NamedMessageTest, MissingArgumentsReadEmptyAndSixteenIsTheLimit) {
    NamedMessage message;
    for (int32_t i = 0; i < kMaxMessageArgs; ++i) ASSERT_TRUE(message.AddArg(TypedValue::MakeInt(i)));
    EXPECT_FALSE(message.AddArg(TypedValue::MakeInt(99)));
    EXPECT_EQ(message.argCount, 16);
    EXPECT_EQ(message.Arg(15).GetInt(), 15);
    EXPECT_TRUE(message.Arg(16).IsEmpty());
    EXPECT_TRUE(message.Arg(-1).IsEmpty());
    // Lowering the count hides arguments 2 to 15 although they were written, because reads are
    // bounded by argCount and not by the capacity.
    message.argCount = 2;
    EXPECT_TRUE(message.Arg(2).IsEmpty()) << "stored but not counted";
}

TEST(SendNamedMessageTest, DeliversAtOnceAndCopiesTheReply) {
    Listener target;
    Listener sender;
    TypedValue out = TypedValue::MakeInt(-1);
    // The empty middle argument keeps its place, so the Bool stays at index 2 and the count is 3,
    // not 2.
    SendNamedMessage(&out, target.GetHandle(), Listener::kQuery, sender.GetHandle(), TypedValue::MakeInt(42),
                     EmptyTypedValue(), TypedValue::MakeBool(true));
    ASSERT_EQ(target.received.size(), 1u);
    const Seen& seen = target.received[0];
    EXPECT_EQ(seen.sender, sender.GetHandle());
    EXPECT_EQ(seen.argCount, 3) << "counted up to the last argument given";
    EXPECT_EQ(seen.firstInt, 42);
    EXPECT_EQ(seen.tags, (std::vector<int32_t>{ValueTag::Int, 0, ValueTag::Bool, 0, 0}));
    EXPECT_EQ(out.tag, ValueTag::Float);
    EXPECT_FLOAT_EQ(out.GetFloat(), 4.5f);
    EXPECT_EQ(target.touched.load(), 1);
}

TEST(SendNamedMessageTest, StaleTargetGetsNothingAndEmptyTargetReachesListeners) {
    EntityHandle stale;
    {
        Listener gone;
        stale = gone.GetHandle();
    }
    // Starting from -1 shows that the send clears the output even when nobody answers.
    TypedValue out = TypedValue::MakeInt(-1);
    SendNamedMessage(&out, stale, Listener::kQuery, EntityHandle{});
    EXPECT_TRUE(out.IsEmpty()) << "no handler, no answer";

    // A static can be used by the lambda without a capture. It is set to 0 again because it would
    // keep its value if the test ran twice in one process.
    static int heard = 0;
    heard = 0;
    const NamedMessageListener listener = [](void*, NamedMessage* m) {
        ++heard;
        m->result = TypedValue::MakeInt(m->Arg(0).GetInt() * 2);
    };
    RegisterNamedMessageListener(0x2222, listener, nullptr);
    SendNamedMessage(&out, EntityHandle{}, 0x2222, EntityHandle{}, TypedValue::MakeInt(21));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(out.GetInt(), 42);
    SendNamedMessage(&out, EntityHandle{}, 0x3333, EntityHandle{});
    EXPECT_EQ(heard, 1) << "listeners hear only their id";
    UnregisterNamedMessageListener(0x2222, listener, nullptr);
}

TEST(EventQueueTest, QueuedMessagesAreCopiesDeliveredInOrderOnPump) {
    EventQueue queue;
    Listener target;
    Listener sender;
    {
        Counted record(5);
        TypedValue carried;
        TypedValue::Assign(&carried, &record);
        // The two calls fill the same queue, and the pump later delivers 0x10 before 0x20.
        QueueNamedMessage(sender.GetHandle(), &queue, 0x10, target.GetHandle(), carried);
        PostNamedMessage(sender.GetHandle(), &queue, 0x20, target.GetHandle(), TypedValue::MakeInt(2));
    }
    EXPECT_EQ(Counted::live, 1) << "the queue owns its own copy after the caller's is gone";
    EXPECT_TRUE(target.received.empty()) << "nothing is delivered before the pump";
    EXPECT_EQ(queue.Pump(), 2);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].id, 0x10u);
    EXPECT_EQ(target.received[1].id, 0x20u);
    EXPECT_EQ(target.received[0].tags[0], ValueTag::Owned);
    // Pumping released the queue's copy, and Listener kept only the argument's tag, so no record
    // is left alive.
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(queue.Pump(), 0);
}

TEST(EventQueueTest, RecipientGoneBeforePumpIsSkippedAndRepostsWait) {
    EventQueue queue;
    {
        Listener gone;
        QueueNamedMessage(EntityHandle{}, &queue, 0x10, gone.GetHandle());
    }
    static EventQueue* again = nullptr;
    static int heard = 0;
    again = &queue;
    heard = 0;
    // Each hearing posts the same id again, so a pump that also delivered messages posted while it
    // ran would never finish.
    const NamedMessageListener listener = [](void*, NamedMessage*) {
        ++heard;
        EventQueue::PostNamed(again, 0x4444);
    };
    RegisterNamedMessageListener(0x4444, listener, nullptr);
    EventQueue::PostNamed(&queue, 0x4444, TypedValue::MakeKey(1));
    EXPECT_EQ(queue.Pump(), 1) << "the stale recipient's message is dropped";
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(queue.Size(), 1u) << "a message posted during the pump waits for the next";
    queue.Pump();
    EXPECT_EQ(heard, 2);
    UnregisterNamedMessageListener(0x4444, listener, nullptr);
    // The second pump made the listener post once more, and that message is still waiting here.
    queue.Clear();
}

}  // namespace
