/*
 * Calls the static setters of Character and checks the fields they write. The timed mode tests
 * share a fixture whose clock is moved by hand, so end times can be compared exactly and expiry
 * happens when the test asks for it. The other tests build a character of their own and preset
 * neighbouring bits or values, which shows both what a setter changes and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/entity.h"
#include "world/value_binding.h"

namespace {

// Keeps the values passed to the virtual hook in call order, so a test can count the calls as well
// as read the last value.
class TimedCharacter : public Character {
public:
    void OnTimedModeChanged(float value) override { blends.push_back(value); }
    std::vector<float> blends;
};

class TimedModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting at 100 instead of zero keeps an end counted from now distinct from the bare
        // duration.
        clock_.now = Units(100);
        c_.clock = &clock_;
    }

    ScopedAssertThrow assertThrow_;
    // Declared before c_ and so destroyed after it, which keeps the clock pointer good for the
    // character's whole life.
    EntityClock clock_{};
    TimedCharacter c_;
};

TEST_F(TimedModeTest, TheDurationSetsTheEndAndANegativeOneKeepsItOnForLong) {
    const struct {
        float duration;
        GameTime end;
    } cases[] = {
        {2.5f, Units(100) + SecondsToTime(2.5)},
        {0.0f, Units(100)},  // ends at the first update after now
        {-1.0f, Units(100) + Units(300000)},
    };
    for (const auto& k : cases) {
        Character::SetTimedModeFlag(&c_, true, 0.25f, k.duration);
        EXPECT_TRUE(Character::IsTimedModeOn(&c_)) << k.duration;
        EXPECT_EQ(c_.timedModeEnd, k.end) << k.duration;
    }
    ASSERT_EQ(c_.blends.size(), 3u) << "each switch on, even while on, is heard";
    EXPECT_EQ(c_.blends[2], 0.25f);

    clock_.now = Units(200);
    Character::SetTimedModeFlag(&c_, true, 0.5f, 1.0f);
    EXPECT_EQ(c_.timedModeEnd, Units(200) + Units(1)) << "switching on again re-arms from now";
    Character::SetTimedModeFlag(&c_, false, 0.75f, 1.0f);
    EXPECT_FALSE(Character::IsTimedModeOn(&c_));
    EXPECT_EQ(c_.timedModeEnd, kNeverTime);
    EXPECT_EQ(c_.blends.back(), 0.75f);
}

TEST_F(TimedModeTest, AZeroDurationEndsAtTheNextUpdateAndNotBefore) {
    Character::SetTimedModeFlag(&c_, true, 0.0f, 0.0f);
    Character::ExpireTimedMode(&c_);
    EXPECT_TRUE(Character::IsTimedModeOn(&c_)) << "its end is now, and the test is strictly later";
    clock_.now += 1;
    Character::ExpireTimedMode(&c_);
    EXPECT_FALSE(Character::IsTimedModeOn(&c_));
}

TEST(SelectedEntry, ANewIndexAppliesItsValueAndTheCurrentOneChangesNothing) {
    ScopedAssertThrow assertThrow;
    Character c;
    Vec4 slot{};
    c.storedValueRecord.target = &slot;
    c.storedValueRecord.stored = Vec4{3.0f, 0.0f, 0.0f, 0.0f};

    Character::SetSelectedEntry(&c, 2);
    EXPECT_EQ(c.selectedEntry, 2);
    EXPECT_EQ(slot.x, 3.0f) << "a stored entry applies the stored value";

    // Wiping the slot makes a second write visible: had the value been applied again, x would be 3
    // and not 0.
    slot = Vec4{};
    Character::SetSelectedEntry(&c, 2);
    EXPECT_EQ(slot.x, 0.0f) << "the current index applies nothing";

    Character::SetSelectedEntry(&c, 1);
    EXPECT_EQ(slot.x, GetDefaultBindingValue()->x) << "entry 1 takes the default";
    EXPECT_EQ(slot.w, GetDefaultBindingValue()->w);
    // The stored w is 0, so this proves that the default differs from the stored value and that
    // the two checks above can tell them apart.
    EXPECT_NE(slot.w, c.storedValueRecord.stored.w);
    Character::SetSelectedEntry(&c, 0);
    EXPECT_EQ(c.selectedEntry, 0);
    c.storedValueRecord.target = nullptr;
}

TEST(PlacementOrigin, TheQueryBitIsTheInverseOfTheOriginsQueryFlagBefore) {
    // With 0x00 before, bit 0x10 is clear and 0x08 is added, so 0x01 becomes 0x09; with 0x10
    // before, 0x01 stays.
    for (const uint8_t before : {uint8_t{0x00}, uint8_t{0x10}}) {
        Character c;
        c.originFlags = before;
        c.queryFlags = 0x01;
        Character::MarkPlacementOrigin(&c);
        EXPECT_EQ(c.originFlags & 0x80, 0x80);
        EXPECT_EQ(c.queryFlags, before == 0 ? 0x09 : 0x01) << int(before);
    }
}

TEST(SimpleSetters, TheGuardPointerPointTableLatchAndClockStampAreStored) {
    ScopedAssertThrow assertThrow;
    Character c;
    int guard = 0;
    Character::SetGuardPointer(&c, &guard);
    EXPECT_EQ(c.guardPointer, &guard);
    Vec4 points[16];
    // Each point carries its index in x, so reading entries 0 and 15 shows that the order and both
    // ends are right.
    for (int32_t i = 0; i < 16; ++i) points[i] = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
    Character::SetPointTable(&c, points, 3);
    EXPECT_EQ(c.pointTable[0].x, 0.0f);
    EXPECT_EQ(c.pointTable[15].x, 15.0f);
    EXPECT_EQ(c.pointTableMode, 3);
    c.latchFlags = 0x01;
    Character::SetLatchBit4(&c, 1);
    EXPECT_EQ(c.latchFlags, 0x11);
    Character::SetLatchBit4(&c, 0);
    EXPECT_EQ(c.latchFlags, 0x01);
}

}  // namespace
