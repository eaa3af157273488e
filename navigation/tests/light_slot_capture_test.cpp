#include "navigation/light_slot_capture.h"

#include <gtest/gtest.h>

#include "engine/render/frame.h"

namespace {

LightSlotRecord Slot(uint32_t bits, const Vec4& colour, float range) {
    LightSlotRecord slot{};
    slot.colour = colour;
    slot.range = range;
    slot.bits = bits;
    return slot;
}

// Slots 1, 4 and 6 are of the captured kind; 4 lacks its flag bit. The record past the 32 is
// of the captured kind too: the callback never reads it.
struct CaptureFixture {
    CaptureFixture() {
        settings.intensity = 2.0f;
        for (LightSlotRecord& slot : slots) slot = Slot(1, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f);
        slots[1] = Slot(kCapturedLightKind | LightSlotRecord::kFlagBit, {1.0f, 1.0f, 1.0f, 1.0f}, 3.0f);
        slots[4] = Slot(kCapturedLightKind, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f);
        slots[6] =
            Slot(kCapturedLightKind | LightSlotRecord::kFlagBit | 0x10, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
        slots[7] = Slot(kCapturedLightKind + 1, {1.0f, 1.0f, 1.0f, 1.0f}, 5.0f);  // another kind
        slots[kLightSlotCount] = slots[1];
        record.frameSettings = &settings;
        record.lightSlots = slots;
    }
    RenderSettingsBlock settings{};
    LightSlotRecord slots[kLightSlotCount + 1];
    FrameRecord record{};
    float out[kLightSlotCount + 1] = {};
};

TEST(LightSlotCaptureTest, EverySlotOfTheCapturedKindIsEvaluatedInSlotOrder) {
    CaptureFixture c;
    LightSlotCaptureCallback(&c.record, 0, nullptr, kAllLightSlots, c.out);
    ASSERT_EQ(c.out[0], 3.0f);
    EXPECT_FLOAT_EQ(c.out[1], 3.0f * 1.0f * 2.0f);             // white, flagged
    EXPECT_FLOAT_EQ(c.out[2], 10.0f * 0.2126f * 2.0f * 0.5f);  // red, without its flag
    EXPECT_FLOAT_EQ(c.out[3], 1.0f * 0.0722f * 2.0f);          // blue, flagged
}

TEST(LightSlotCaptureTest, ASelectionTakesItsSlotAloneAndARecordWithoutCopiesNothing) {
    CaptureFixture c;
    LightSlotCaptureCallback(&c.record, 0, nullptr, 4, c.out);
    ASSERT_EQ(c.out[0], 1.0f);
    EXPECT_FLOAT_EQ(c.out[1], 10.0f * 0.2126f * 2.0f * 0.5f);
    LightSlotCaptureCallback(&c.record, 0, nullptr, 7, c.out);
    EXPECT_EQ(c.out[0], 0.0f);  // not of the captured kind
    LightSlotCaptureCallback(&c.record, 0, nullptr, kLightSlotCount, c.out);
    EXPECT_EQ(c.out[0], 0.0f);  // past the block

    c.record.lightSlots = nullptr;
    c.out[0] = 9.0f;
    LightSlotCaptureCallback(&c.record, 0, nullptr, kAllLightSlots, c.out);
    EXPECT_EQ(c.out[0], 0.0f);
    LightSlotCaptureCallback(nullptr, 0, nullptr, kAllLightSlots, nullptr);  // nothing to write to
}

}  // namespace
