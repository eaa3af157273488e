/*
 * Checks that a message record frees the clones it owns and that debug channel signals are counted
 * for channels 0 to 31 alone. Counted tracks live objects, so a leak or a double release shows up
 * as a wrong number.
 */
#include "engine/script/message_record.h"

#include <gtest/gtest.h>

namespace {

// A record a result can own, counting its live copies.
class Counted final : public OwnedRecord {
public:
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() override { --live; }
    OwnedRecord* Clone() const override { return new Counted; }
    // Deletes itself, so it fits heap clones only; the stack original must never be released.
    void Release() override { delete this; }
};

TEST(MessageRecord, DestroyReleasesWhatTheResultAndArgumentsOwn) {
    MessageRecord record;
    MessageRecord::Init(&record, 0x41, EntityHandle{});
    const Counted original;
    TypedValue::Assign(&record.result, &original);
    TypedValue owned;
    TypedValue::Assign(&owned, &original);
    record.AddArg(owned);
    owned.Reset();
    // The three are the original, the result's clone and the argument's own clone; the clone in
    // owned went with its Reset.
    EXPECT_EQ(Counted::live, 3);

    MessageRecord::Destroy(&record);
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(record.argCount, 0);
}

TEST(MessageRecord, OnlyTheThirtyTwoDebugChannelsCountSignals) {
    struct Case {
        int32_t channel;
        int32_t counted;
    };
    const Case cases[] = {{-1, 0}, {0, 1}, {24, 1}, {31, 1}, {32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // Compared as a difference, because counts may remain from earlier signals.
        const int32_t before = DebugChannelSignals(c.channel);
        SignalDebugChannel(c.channel, 1);
        EXPECT_EQ(DebugChannelSignals(c.channel) - before, c.counted);
    }
}

}  // namespace
