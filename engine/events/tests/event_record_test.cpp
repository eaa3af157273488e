/*
 * Checks the limits of an event record's argument list and of the array values an argument can
 * carry. Both have a fixed capacity, but extra arguments fail a check while extra array entries
 * are cut off.
 */
#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/events/event_record.h"

namespace {

TEST(EventRecordTest, ARecordTakesSixteenArgumentsAndASeventeenthIsAFailedCheck) {
    // Makes a failed check throw AssertionFailure, which EXPECT_THROW below relies on.
    ScopedAssertThrow assertThrow;
    EventRecord record;
    for (int32_t i = 0; i < EventRecord::kMaxArgs; ++i) EventRecord::AddArg(&record, TypedValue::MakeInt(i));
    EXPECT_EQ(record.argCount, 16);
    EXPECT_EQ(record.args[15].GetInt(), 15);
    EXPECT_THROW(EventRecord::AddArg(&record, TypedValue::MakeInt(16)), AssertionFailure);
    EXPECT_EQ(record.argCount, 16) << "nothing written past the end";
    Event::Destroy(&record);
}

TEST(EventRecordTest, AnArrayArgumentIsCopiedWithEachValueAndCutAtItsCapacity) {
    const uint32_t words[3] = {7, 8, 9};
    TypedValue value;
    {
        // The array dies with this block, so the later reads prove that Assign copied its
        // contents.
        const EventArray array(words, 3, sizeof(uint32_t));
        TypedValue::Assign(&value, &array);
    }
    const TypedValue copy = value;
    // Resetting the original first shows that the copy does not share its storage.
    value.Reset();
    const EventArray* held = EventArray::Of(copy);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Count(), 3);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(held->Data())[2], 9u);
    EXPECT_EQ(EventArray::Of(TypedValue::MakeInt(3)), nullptr);

    uint8_t many[EventArray::kCapacity + 8] = {};
    // Two entries of four bytes more than fit; only whole entries within the capacity are kept.
    const EventArray cut(many, EventArray::kCapacity / 4 + 2, 4);
    EXPECT_EQ(cut.Count(), EventArray::kCapacity / 4);
    // Null data, a negative or zero count and a zero entry size each give an empty array.
    const struct {
        const void* entries;
        int32_t count, entrySize, kept;
    } cases[] = {{nullptr, 4, 4, 0}, {words, -1, 4, 0}, {words, 3, 0, 0},
                 {words, 0, 4, 0},   {words, 1, 4, 1},  {words, 5, 1, 5}};
    for (const auto& k : cases)
        EXPECT_EQ(EventArray(k.entries, k.count, k.entrySize).Count(), k.kept)
            << k.count << " x " << k.entrySize;
}

}  // namespace
