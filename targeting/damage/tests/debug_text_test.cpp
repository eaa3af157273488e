/*
 * Checks two small helpers: a text cursor that prints debug lines at a moving position, and a
 * buffer that picks the entry belonging to the current frame. The text tests read back what
 * `DebugDraw` recorded, which is shared state and therefore reset around each test. The buffer
 * tests supply a frame counter through the service locator and switch multi-buffering on when they
 * need it. Both fixtures hold a `ScopedAssertThrow`, so that a failed assertion surfaces as an
 * exception a test can expect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/render/debug_draw.h"
#include "engine/render/engine_state.h"
#include "options/frame_state.h"
#include "targeting/damage/debug_text.h"
#include "targeting/damage/triple_buffer.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

class DebugTextTest : public ::testing::Test {
protected:
    void SetUp() override { DebugDraw::Reset(); }
    void TearDown() override { DebugDraw::Reset(); }

    // Builds a cursor at (10, 100) with scale 2; the fields not set here, the column among them,
    // start at zero.
    DebugText Cursor(uint32_t flags, int32_t direction) {
        DebugText cursor{};
        cursor.flags = flags;
        cursor.direction = direction;
        cursor.x = 10.0f;
        cursor.y = 100.0f;
        cursor.scale = 2.0f;
        return cursor;
    }
    ScopedAssertThrow assertThrow_;
};

TEST_F(DebugTextTest, ADisabledCursorPrintsNothingAndStaysPut) {
    DebugText cursor = Cursor(0, 0);
    DebugText::Printf(&cursor, kWhite, "hidden %d", 1);
    EXPECT_EQ(DebugDraw::TextLineCount(), 0u);
    EXPECT_FLOAT_EQ(cursor.y, 100.0f);
}

TEST_F(DebugTextTest, LinesStandOneTextHeightApartInTheirDirection) {
    const float height = DebugDraw::TextHeight(DebugDraw::kDefaultFont, 2.0f);
    for (int32_t direction : {0, 1}) {
        // Both directions count recorded lines from zero, so the lines of the previous pass have
        // to go first.
        DebugDraw::Reset();
        DebugText cursor = Cursor(DebugText::kEnabled, direction);
        DebugText::Printf(&cursor, kWhite, "first");
        DebugText::Printf(&cursor, kWhite, "second %s", "line");
        ASSERT_EQ(DebugDraw::TextLineCount(), 2u);
        // Direction 0 adds one text height to y for each line and direction 1 subtracts it. The
        // first line is drawn at 100 before the cursor moves, so after two lines the cursor stands
        // two steps away.
        const float step = direction == 0 ? height : -height;
        EXPECT_FLOAT_EQ(DebugDraw::TextLineAt(0).y, 100.0f);
        EXPECT_FLOAT_EQ(DebugDraw::TextLineAt(1).y, 100.0f + step);
        EXPECT_STREQ(DebugDraw::TextLineAt(1).text, "second line");
        EXPECT_FLOAT_EQ(cursor.y, 100.0f + 2 * step);
        EXPECT_FLOAT_EQ(cursor.column, 0.0f);
    }
}

TEST_F(DebugTextTest, ALineOfPiecesAdvancesTheColumnAndTheColourIsClamped) {
    DebugText cursor = Cursor(DebugText::kEnabled | DebugText::kWorldText, 0);
    cursor.emphasis = 1;
    const float colour[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    // `DrawLine` stays on the same row and moves the column by the width of what it drew, so "c"
    // starts where "ab" ended; `Printf` above moves y and leaves the column at 0.
    DebugText::DrawLine(&cursor, colour, "ab");
    DebugText::DrawLine(&cursor, colour, "c");
    ASSERT_EQ(DebugDraw::TextLineCount(), 2u);
    const DebugTextDraw second = DebugDraw::TextLineAt(1);
    EXPECT_FLOAT_EQ(second.x, 10.0f + DebugDraw::TextWidth(DebugDraw::kDefaultFont, "ab", 2.0f));
    EXPECT_EQ(second.world, 1);
    EXPECT_EQ(second.style[2], 1) << "emphasis forces the third style byte";
    // Channels are limited to 0..1 before scaling: 2.0 becomes 255, -1.0 becomes 0, and 0.5
    // becomes 127 because 127.5 loses its fraction.
    EXPECT_EQ(second.colour[0], 255);
    EXPECT_EQ(second.colour[1], 0);
    EXPECT_EQ(second.colour[2], 127);
    EXPECT_EQ(DebugDraw::TextEndCount(), 2u);
}

TEST_F(DebugTextTest, ALongTextIsCutToTheBuffer) {
    DebugText cursor = Cursor(DebugText::kEnabled, 0);
    const std::string text(700, 'x');
    DebugText::Printf(&cursor, kWhite, "%s", text.c_str());
    // One byte of the buffer is kept for the terminator, so 700 characters shrink to the buffer
    // size less one.
    EXPECT_EQ(std::strlen(DebugDraw::TextLineAt(0).text), DebugText::kBufferSize - 1);
}

class TripleBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state is constructed inside a member byte block, so it needs no heap allocation; the
        // block is aligned for `FrameState`, as placement new requires.
        state_ = new (stateBlock_) FrameState();
        ServiceLocator::Register(kFrameStateServiceId, state_, 0);
    }
    void TearDown() override {
        EngineState::SetMultiBuffered(false);
        // The service entry is cleared before the state is destroyed, so the locator does not keep
        // a pointer to a dead object. The destructor is then called by hand because placement new
        // has no matching delete.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        state_->~FrameState();
    }
    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char stateBlock_[sizeof(FrameState)];
    FrameState* state_ = nullptr;
};

TEST_F(TripleBufferTest, TheCurrentEntryIsTheFramesOrTheInlineOne) {
    MeshOverrideEntry copies[3] = {};
    TripleBuffer buffer{};
    for (int32_t i = 0; i < 3; ++i) buffer.entries[i] = &copies[i];
    // Slot 1 is stamped with frame 7, and 7 % 3 = 1, so at frame 7 the counter selects this slot
    // and the stamp agrees. At frame 10 the remainder is 1 again but the stamp differs, which
    // raises the assertion instead of returning old data.
    buffer.frames[1] = 7;
    state_->frameCounter = 7;
    EXPECT_EQ(TripleBuffer::GetCurrent(&buffer), &buffer.inlineEntry) << "multi-buffering off";

    EngineState::SetMultiBuffered(true);
    ASSERT_TRUE(IsMultiBufferActive());
    EXPECT_EQ(TripleBuffer::GetCurrent(&buffer), &copies[1]);
    state_->frameCounter = 10;  // slot 1 again, but written for frame 7
    EXPECT_THROW(TripleBuffer::GetCurrent(&buffer), AssertionFailure);
    buffer.entries[1] = nullptr;
    EXPECT_THROW(TripleBuffer::GetCurrent(&buffer), AssertionFailure);
}

TEST_F(TripleBufferTest, MeshOverrideStateCopiesOnlyBetweenEqualTypes) {
    const OverrideTypeRecord typeA{0xfffe0005};  // type 5 in the low 17 bits
    const OverrideTypeRecord typeB{6};
    TripleBuffer source[2] = {};
    TripleBuffer target[2] = {};
    source[0].typeRecord = target[0].typeRecord = &typeA;
    source[1].typeRecord = &typeA;
    target[1].typeRecord = &typeB;
    source[0].inlineEntry.block[0] = 0x11;
    source[1].inlineEntry.block[0] = 0x22;
    MeshOverrideRecord from{};
    MeshOverrideRecord to{};
    from.slots[0] = &source[0];
    from.slots[1] = &source[1];
    to.slots[0] = &target[0];
    to.slots[1] = &target[1];
    // The mode belongs to the whole record and is copied even though one of the two slots is
    // refused for its type.
    from.mode = 3;
    CopyMeshOverrideState(&from, &to);
    EXPECT_EQ(to.mode, 3);
    EXPECT_EQ(target[0].inlineEntry.block[0], 0x11);
    // A copied entry is also marked as changed; the refused slot keeps both its block and its
    // flags at zero.
    EXPECT_NE(target[0].inlineEntry.flags & MeshOverrideEntry::kChanged, 0u);
    EXPECT_EQ(target[1].inlineEntry.block[0], 0) << "different override types";
    EXPECT_EQ(target[1].inlineEntry.flags, 0u);
}

}  // namespace
