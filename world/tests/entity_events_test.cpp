/*
 * Checks that one posted entity event is heard twice: at once as a named message carrying the four
 * values, and again when the global queue is pumped, with the subject's script id placed in front
 * of them. Both deliveries reach the same function and land in one shared vector, so index 0 is
 * the immediate one and index 1 exists only after Pump. The fixture also attaches a counting
 * listener to the event recorder, whose global switch decides whether it is called.
 */
#include "world/entity_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assert.h"
#include "engine/events/event_record.h"
#include "engine/world/messages.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kEvent = 0x5ee5ee5ee5ee5ee5;

struct Heard {
    EntityHandle sender;
    std::vector<TypedValue> args;
};
std::vector<Heard> g_heard;
// Copies the range from args to args + argCount, so a test can read the values after the message
// itself is gone.
void Hear(void*, NamedMessage* message) {
    g_heard.push_back({message->sender, {message->args, message->args + message->argCount}});
}

class CountingListener : public EventRecordListener {
public:
    void OnEvent(const EventRecord* record, int32_t zero) override {
        ++calls;
        lastKey = record->key;
        lastCount = record->argCount;
        lastZero = zero;
    }
    int32_t calls = 0;
    uint64_t lastKey = 0;
    int16_t lastCount = 0;
    // Starts at -1 so that the check for 0 passes only if OnEvent has written it.
    int32_t lastZero = -1;
};

class EntityEventsTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_heard.clear();
        GetGlobalMessageQueue()->Clear();
        RegisterNamedMessageListener(kEvent, Hear, nullptr);
        EventRecorder::SetListener(EventRecorder::Get(), &listener_);
        SetEventRecorderSwitch(true);
    }
    void TearDown() override {
        UnregisterNamedMessageListener(kEvent, Hear, nullptr);
        // listener_ dies with the fixture, so the recorder must let go of its address first.
        EventRecorder::SetListener(EventRecorder::Get(), nullptr);
        // One test ends with the switch cleared, and this keeps that from reaching the next.
        SetEventRecorderSwitch(true);
        GetGlobalMessageQueue()->Clear();
        WorldFixture::TearDown();
    }

    void Post(const EntityHandle& subject) {
        // This array is gone before a test pumps the queue, so the queued record must not depend
        // on its addresses.
        const TypedValue values[4] = {TypedValue::MakeInt(1), TypedValue::MakeFloat(2.0f),
                                      TypedValue::MakeKey(3), TypedValue::MakeInt(4)};
        PostEntityEvent(manager_, kEvent, &subject, &values[0], &values[1], &values[2], &values[3]);
    }

    CountingListener listener_;
};

TEST_F(EntityEventsTest, TheMessageGoesOutFromTheSubjectAndTheQueuedRecordCarriesItsIdAndFourValues) {
    Character subject;
    subject.scriptId = 0xabc;
    Post(subject.GetHandle());

    ASSERT_EQ(g_heard.size(), 1u) << "the named message, delivered at once";
    EXPECT_EQ(g_heard[0].sender, subject.GetHandle());
    ASSERT_EQ(g_heard[0].args.size(), 4u);
    EXPECT_EQ(g_heard[0].args[0].GetInt(), 1);
    EXPECT_EQ(g_heard[0].args[3].GetInt(), 4);

    EXPECT_EQ(GetGlobalMessageQueue()->Pump(), 1);
    ASSERT_EQ(g_heard.size(), 2u) << "the queued record, delivered with the queue";
    const std::vector<TypedValue>& record = g_heard[1].args;
    // The id takes slot 0 and shifts each posted value up by one, so the fourth value, 4, is read
    // from record[4].
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0].tag, ValueTag::Key);
    EXPECT_EQ(record[0].GetKey(), 0xabcu);
    EXPECT_EQ(record[1].GetInt(), 1);
    EXPECT_EQ(record[2].GetFloat(), 2.0f);
    EXPECT_EQ(record[3].GetKey(), 3u);
    EXPECT_EQ(record[4].GetInt(), 4);
    EXPECT_EQ(g_heard[1].sender, subject.GetHandle());
}

TEST_F(EntityEventsTest, AStaleSubjectStillPostsWithTheIdZero) {
    EntityHandle stale;
    {
        Character gone;
        // A nonzero id, so the key 0 expected below cannot be the old id read through the stale
        // handle.
        gone.scriptId = 7;
        stale = gone.GetHandle();
    }
    Post(stale);
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].args[0].tag, ValueTag::Key);
    EXPECT_EQ(g_heard[1].args[0].GetKey(), 0u);
}

TEST_F(EntityEventsTest, TheRecorderHearsEachEventWhileItsSwitchIsOn) {
    EXPECT_TRUE(EventRecorderSwitch()) << "on from start-up";
    Character subject;
    Post(subject.GetHandle());
    EXPECT_EQ(listener_.calls, 1);
    EXPECT_EQ(listener_.lastKey, kEvent);
    EXPECT_EQ(listener_.lastCount, 5);
    EXPECT_EQ(listener_.lastZero, 0);

    SetEventRecorderSwitch(false);
    Post(subject.GetHandle());
    EXPECT_EQ(listener_.calls, 1) << "no listener is called with the switch cleared";
    // Neither post was pumped before this, so both records are still queued.
    EXPECT_EQ(GetGlobalMessageQueue()->Pump(), 2) << "the event is posted all the same";
}

TEST_F(EntityEventsTest, TheRecorderSettingsStartAsTheEnginesSettingsDoAndTheSwitchIsTheTopByte) {
    // Cleared, the whole word reads 0; set, it reads 0x1000000, which is 1 << 24.
    SetEventRecorderSwitch(false);
    EXPECT_EQ(GetEventRecorderSettings().second, 0u);
    SetEventRecorderSwitch(true);
    const EventRecorderSettings& settings = GetEventRecorderSettings();
    EXPECT_EQ(settings.first, 0x1010000u);
    EXPECT_EQ(settings.second, 0x1000000u);
    EXPECT_EQ(settings.small, 0);
    EXPECT_EQ(settings.value, 0u);
    EXPECT_EQ(settings.enabled, 1);
    EXPECT_EQ(settings.scale, EventRecorderSettings::kRecorderScale);
}

TEST_F(EntityEventsTest, TheOneValueFormPostsTheOtherThreeEmpty) {
    Character subject;
    subject.scriptId = 9;
    PostEntityEvent(kEvent, subject.GetHandle(), TypedValue::MakeInt(6));
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(g_heard.size(), 2u);
    // Still five arguments: the id, the 6, then three empty values.
    ASSERT_EQ(g_heard[1].args.size(), 5u);
    EXPECT_EQ(g_heard[1].args[1].GetInt(), 6);
    EXPECT_TRUE(g_heard[1].args[2].IsEmpty());
    EXPECT_TRUE(g_heard[1].args[4].IsEmpty());
}

}  // namespace
