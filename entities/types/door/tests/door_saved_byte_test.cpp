/*
 * Checks that a door's saved byte survives being written and read back, and what loading leaves in
 * the byte for other input.
 */
#include "entities/types/door/door_saved_byte.h"

#include <gtest/gtest.h>

#include "engine/data/variant_cursor.h"
#include "engine/data/variant_writer.h"

namespace {

TEST(DoorSavedByte, ASavedByteLoadsBackAndOnlyAnObjectIsRead) {
    for (uint8_t saved : {uint8_t{0}, uint8_t{1}, uint8_t{0xff}}) {
        VariantWriter writer;
        SaveDoorByte(&saved, &writer);
        ASSERT_TRUE(VariantWriter::IsComplete(&writer));
        ASSERT_EQ(writer.root.Count(), 1u);
        // 0x5a is none of the saved values, so a load that wrote nothing would show.
        uint8_t loaded = 0x5a;
        LoadDoorByte(&loaded, VariantCursor::At(&writer.root, 0));
        EXPECT_EQ(loaded, saved);
    }

    VariantWriter other;
    VariantWriter::WriteValue(&other, 7);  // a number, not an object
    VariantWriter::BeginObject(&other, 1);
    VariantWriter::WriteKey(&other, 0x1234);  // an object without the byte's key
    VariantWriter::WriteValue(&other, 0x107);
    VariantWriter::EndObject(&other);
    VariantWriter::BeginObject(&other, 1);
    VariantWriter::WriteKey(&other, kDoorSavedByteKey);
    VariantWriter::WriteValue(&other, 0x1c3);  // wider than a byte: its low byte stands
    VariantWriter::EndObject(&other);
    // Index 0 is a number, and -1 and 3 lie outside the three values, so the byte stays 0x5a. The
    // object without the key gives 0, and 0x1c3 is cut to 0xc3.
    const struct {
        int32_t index;
        uint8_t expected;
    } cases[] = {{0, 0x5a}, {-1, 0x5a}, {3, 0x5a}, {1, 0}, {2, 0xc3}};
    for (const auto& c : cases) {
        uint8_t loaded = 0x5a;
        LoadDoorByte(&loaded, VariantCursor::At(&other.root, c.index));
        EXPECT_EQ(loaded, c.expected) << c.index;
    }
}

}  // namespace
