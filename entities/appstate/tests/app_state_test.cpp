/*
 * Checks the application state object from construction to release: the defaults its constructor
 * writes, the bytes it leaves alone, and the helpers that work on its options, item bits, clocks,
 * counter and start text. The fixture constructs the object in a block filled with a known
 * pattern, so a field that was never written can be told from one set to zero. The last test goes
 * through the heap and the service registry instead, where the block is zeroed before
 * construction.
 */
#include "entities/appstate/app_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "options/frame_state.h"

namespace {

// The block comes from aligned_alloc, so it must go back through free; the default deleter cannot
// be used on a void pointer. It releases memory only and runs no destructor.
struct AlignedFree {
    void operator()(void* block) const { std::free(block); }
};

// A block filled with a pattern, so fields the constructor leaves alone show it.
class AppStateTest : public ::testing::Test {
protected:
    static constexpr unsigned char kFill = 0x5a;

    void SetUp() override {
        // Rounds up to a multiple of 16, as aligned_alloc expects a size that is a multiple of the
        // alignment. A size of 100 would become 115 / 16 = 7, times 16, which is 112.
        size_t size = (sizeof(AppState) + 15) / 16 * 16;
        block_.reset(std::aligned_alloc(16, size));
        std::memset(block_.get(), kFill, size);
        // The pattern must be written before this call, or it would overwrite the defaults. The
        // object lives inside the block, which the fixture still owns.
        state_ = AppState::Construct(block_.get());
    }
    void TearDown() override {
        // Removes the clock that one test registers, so later tests do not find it. The destructor
        // is then called by hand, because the block's deleter only frees memory; the block itself
        // goes later, with the fixture.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        state_->~AppState();
    }

    std::unique_ptr<void, AlignedFree> block_;
    AppState* state_ = nullptr;
};

TEST_F(AppStateTest, ConstructorWritesTheBaseDefaults) {
    const AppState& s = *state_;
    EXPECT_EQ(s.levelSetting, 2);
    EXPECT_EQ(s.GetLevelSetting(), 2);
    EXPECT_EQ(s.baseWordA, 1);
    EXPECT_EQ(s.baseCountA, 4);
    EXPECT_EQ(s.defaultNameA, 0xb2ee94d62a016d5full);
    EXPECT_EQ(s.baseTextA[0], 0);
    EXPECT_EQ(s.defaultNameB, 0xbe6463f4eded4cc7ull);
    EXPECT_EQ(s.baseTextB[0], 0);
    EXPECT_EQ(s.optionsEnabled, 1);
    EXPECT_EQ(s.optionsRestricted, 0);
    EXPECT_EQ(s.baseWordB, 2);
    EXPECT_EQ(s.baseWordC, 0);

    // Expected values by index. The -1 at index 2 is only a placeholder, since the loop skips that
    // word, and words from index 28 on must be zero.
    const int32_t words[28] = {2, 1, -1, 1, 0, 2, 1, 1, 1, 1, 1, 0, 1, 1,
                               1, 1, 0,  1, 2, 1, 1, 3, 1, 1, 3, 2, 1, 1};
    for (int i = 0; i < AppState::kOptionWordCount; ++i) {
        if (i == 2) continue;  // keeps the engine base's value
        EXPECT_EQ(s.optionWords[i], i < 28 ? words[i] : 0) << "option word " << i;
    }
}

TEST_F(AppStateTest, ConstructorWritesTheGameDefaults) {
    const AppState& s = *state_;
    EXPECT_EQ(s.pendingRequest, 0u);
    EXPECT_EQ(s.counterA, 1);
    EXPECT_EQ(s.counterB, 1);
    EXPECT_EQ(s.reportValueD, 1);
    EXPECT_EQ(s.slotIndexA, -1);
    EXPECT_EQ(s.slotIndexB, -1);
    EXPECT_EQ(s.slotIndexC, -1);
    EXPECT_EQ(s.presetName[0], 0);
    EXPECT_EQ(s.platformWordA, 1);
    EXPECT_EQ(s.platformFlagA, 1);
    EXPECT_EQ(s.presetLevel, 0);
    EXPECT_EQ(s.tuningEnabled, 1);
    EXPECT_EQ(s.tuningBytes[0], 0);
    EXPECT_EQ(s.tuningBytes[1], 0);
    EXPECT_EQ(s.tuningBytes[2], 1);
    EXPECT_EQ(s.tuningBytes[3], 1);
    EXPECT_EQ(s.tuningFlag, 1);
    EXPECT_EQ(s.tuningScaleA, 1.0f);
    EXPECT_EQ(s.tuningScaleB, 1.5f);
    EXPECT_EQ(s.tuningScaleC, 0.5f);
    EXPECT_EQ(s.tuningIndex, -1);
    EXPECT_EQ(s.featureWordA, 1);
    EXPECT_EQ(s.featureWordB, 1);
    EXPECT_EQ(s.featureWordC, 1);
    for (int32_t level : s.categoryLevels) EXPECT_EQ(level, 2);
    EXPECT_EQ(s.platformFlagB, 1);
    EXPECT_EQ(s.stateWordsA[0], 2);
    EXPECT_EQ(s.stateWordsA[1], 2);
    EXPECT_EQ(s.stateWordsA[2], 0);
    EXPECT_EQ(s.platformReady, 1);
    const int32_t wordsC[8] = {1, 0, 0, 1, 0, 1, 1, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.stateWordsC[i], wordsC[i]) << i;
    EXPECT_EQ(s.nativeWordsA[0], 1);
    EXPECT_EQ(s.nativeWordsA[1], 0);
    EXPECT_EQ(s.nativeWordsB[2], 1);
    const int32_t nativeC[14] = {0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(s.nativeWordsC[i], nativeC[i]) << i;
    EXPECT_EQ(s.eventFlagWord, 1);
    EXPECT_EQ(s.menuFloatA, 0.5f);
    EXPECT_EQ(s.menuFloatB, 0.5f);
    for (float scale : s.unitScales) EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(s.savedCount, 0);
    EXPECT_EQ(s.savedValid, 0);
    for (const AppStateRequest* request : {&s.requestA, &s.requestB}) {
        EXPECT_EQ(request->active, 0);
        EXPECT_EQ(request->index, -1);
        EXPECT_EQ(request->reference, kEmptyNamedReference);
    }
    EXPECT_EQ(s.nativeFloat, -1.0f);
    EXPECT_EQ(s.elapsedA, 0.0);
    EXPECT_EQ(s.elapsedB, 0.0);
    EXPECT_EQ(s.optionByteLast, 0);
}

TEST_F(AppStateTest, FieldsNotSetKeepWhatTheBlockHeld) {
    // Still holding the pattern means the constructor did not write the field. Code that
    // constructs in a block of its own must therefore not rely on these fields being zero.
    EXPECT_EQ(state_->nativeFlagC, kFill);
    EXPECT_EQ(state_->menuBytes[4], kFill);
    // Index 4 is left out because it is the one checked above as unwritten; its neighbours on both
    // sides are set to zero.
    for (int32_t i : {0, 1, 2, 3, 5}) EXPECT_EQ(state_->menuBytes[i], 0) << i;
    EXPECT_EQ(state_->savedBytes[0], kFill);
}

TEST_F(AppStateTest, TheFrameLoopsAsyncSwitchIsFrameFlagsByteOne) {
    EXPECT_EQ(state_->LateWorkAsync(), 0);
    state_->frameFlags[1] = 1;
    EXPECT_EQ(state_->LateWorkAsync(), 1);
    // Assigning to the call works because it returns a reference to the byte, so the frame loop
    // can write the switch as well as read it.
    state_->LateWorkAsync() = 0;
    EXPECT_EQ(state_->frameFlags[1], 0);
    EXPECT_EQ(state_->frameFlags[0], 0);
    EXPECT_EQ(state_->frameFlags[2], 0);
}

TEST_F(AppStateTest, GatedOptionsReadOffWhileRestrictedAndNotEnabled) {
    const int32_t gated[] = {3, 6, 9, 10, 14, 16, 17};
    // Stores 7 to show that a gated word is reduced to 0 or 1 when read, while word 0 comes back
    // as its raw default of 2. Indexes outside the table give 0 rather than reading past it.
    for (int32_t word : gated) state_->optionWords[word] = 7;
    for (int32_t word : gated) EXPECT_EQ(state_->GetGatedOption(word), 1) << word;
    EXPECT_EQ(state_->GetGatedOption(0), 2) << "the first word, not gated";
    EXPECT_EQ(state_->GetGatedOption(-1), 0) << "no such word";
    EXPECT_EQ(state_->GetGatedOption(AppState::kOptionWordCount), 0) << "no such word";

    // Restricted and not enabled together turn the gated words off, though each still stores 7.
    // Word 5 is not gated and keeps its default of 2.
    state_->optionsRestricted = 1;
    state_->optionsEnabled = 0;
    for (int32_t word : gated) EXPECT_EQ(state_->GetGatedOption(word), 0) << word;
    EXPECT_EQ(state_->GetGatedOption(5), 2);  // not gated

    // Enabling brings word 3 back to 1 with the restriction still on. Words 9 and 10 nevertheless
    // read 0 at level 5, so they depend on more than the two switches.
    state_->optionsEnabled = 1;
    state_->levelSetting = 5;
    EXPECT_EQ(state_->GetGatedOption(9), 0);
    EXPECT_EQ(state_->GetGatedOption(10), 0);
    EXPECT_EQ(state_->GetGatedOption(3), 1);
    // Once the gate is open the stored word decides, so a stored 0 still reads as 0.
    state_->optionWords[3] = 0;
    EXPECT_EQ(state_->GetGatedOption(3), 0);
}

TEST_F(AppStateTest, ItemBitsAndPriority) {
    struct Case {
        uint32_t value;
        int32_t priority;
    };
    // The priority is the number of the highest set bit among bits 0 to 5: 0x21 has bits 5 and 0
    // and gives 5, 0x12 has bits 4 and 1 and gives 4. Zero gives -1, and so does 0x40, whose only
    // bit is bit 6.
    const Case cases[] = {{0, -1}, {0x40, -1}, {0x3, 1}, {0x1, 0}, {0x21, 5}, {0xc, 3}, {0x4, 2}, {0x12, 4}};
    const int32_t index = 1;
    for (const Case& c : cases) {
        *GetItemValueSlot(state_, &index) = c.value;
        EXPECT_EQ(GetItemPriorityBit(state_, &index), c.priority) << c.value;
    }
    *GetItemValueSlot(state_, &index) = 0x4;
    EXPECT_TRUE(TestItemBit(state_, 2, &index));
    EXPECT_FALSE(TestItemBit(state_, 3, &index));
    // The writes went to slot 1, so slot 0 must still be zero; this catches an index that is
    // ignored or off by one.
    const int32_t other = 0;
    EXPECT_EQ(state_->itemValues[other], 0u);
}

TEST_F(AppStateTest, ElapsedClocksScaleAndReset) {
    AddElapsedA(state_, 1.5f);
    EXPECT_EQ(state_->elapsedA, 1.5);
    // The expected value uses the same factor and the same cast, which drops the fraction instead
    // of rounding.
    EXPECT_EQ(GetScaledClockValue(state_), static_cast<int64_t>(1.5 * kScaledClockFactor));
    ResetElapsedA(state_);
    EXPECT_EQ(state_->elapsedA, 0.0);

    // Static, so the memory outlives the test body while the registry still points to it; teardown
    // removes the entry.
    alignas(16) static unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(clockBlock);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    // The step is divided by the time scale: 2.0 / 0.5 adds 4.0.
    clock->timeScale = 0.5f;
    AddScaledElapsedB(state_, 2.0f);
    EXPECT_EQ(state_->elapsedB, 4.0);
    // A scale of zero cannot be divided by, so the step is added unscaled: 4.0 + 2.0 = 6.0.
    clock->timeScale = 0.0f;
    AddScaledElapsedB(state_, 2.0f);
    EXPECT_EQ(state_->elapsedB, 6.0);
    EXPECT_EQ(GetScaledClockValueB(state_), static_cast<int64_t>(6.0 * kScaledClockFactor));
    ResetElapsedB(state_);
    EXPECT_EQ(state_->elapsedB, 0.0);
}

TEST_F(AppStateTest, EventCounterHasNoBound) {
    AddEventCounter(state_, 5);
    AddEventCounter(state_, -2);
    EXPECT_EQ(GetEventCounter(state_), 3);
    // Adding 1 at the top of the range wraps to the lowest value instead of stopping, so callers
    // must not take the counter as always rising.
    state_->eventCounter = INT32_MAX;
    AddEventCounter(state_, 1);
    EXPECT_EQ(GetEventCounter(state_), INT32_MIN);
}

TEST_F(AppStateTest, TheStartTextIsCopiedCutToFit) {
    EXPECT_EQ(AppState::CopyStartText(state_, "build 7"), 0);
    EXPECT_STREQ(state_->identityText, "build 7");
    // 200 characters exceed the field, so the copy keeps one byte less than the field's size and
    // ends with a terminator. A null source then empties the text instead of leaving the old one.
    const std::string longText(200, 'x');
    AppState::CopyStartText(state_, longText.c_str());
    EXPECT_EQ(std::strlen(state_->identityText), sizeof(state_->identityText) - 1);
    AppState::CopyStartText(state_, nullptr);
    EXPECT_STREQ(state_->identityText, "");
}

// Uses no fixture, because creation allocates its own block and the pattern-filled one would play
// no part.
TEST(AppStateService, CreateRegistersAsServiceZeroWithItsSize) {
    const HeapTag tag = {0, 0};
    AppState* state = AppState::Create(&tag);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % 16, 0u);
    AppState::Register(state);
    EXPECT_EQ(AppState::Get(), state);
    EXPECT_EQ(ServiceLocator::GetSize(AppState::kServiceId), sizeof(AppState));
    EXPECT_EQ(state->levelSetting, 2);
    EXPECT_EQ(state->nativeFlagC, 0) << "the block is zero-filled before the constructor runs";
    // Dirties two fields the constructor does not write. If the heap hands out the same block
    // again, these values would show through unless creation clears it.
    state->nativeFlagC = 0x77;
    state->menuBytes[4] = 0x77;
    AppState::Destroy(state, &tag);
    // Destroying the registered object also removes its registry entry, so no one can fetch a
    // pointer to freed memory.
    EXPECT_EQ(AppState::Get(), nullptr);

    // A block handed out again is zero-filled again where the constructor writes nothing.
    AppState* again = AppState::Create(&tag);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->nativeFlagC, 0);
    EXPECT_EQ(again->menuBytes[4], 0);
    AppState::Destroy(again, &tag);

    AppState::Register(nullptr);
    EXPECT_EQ(AppState::Get(), nullptr);
}

}  // namespace
