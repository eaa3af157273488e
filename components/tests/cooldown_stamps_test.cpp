#include "components/cooldown_stamps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/services.h"
#include "options/frame_state.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;

// Service 1 on a clock the test sets: the stamps read their time from it.
class CooldownStampsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = FrameState::Construct(&block_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
    }
    void TearDown() override {
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
};

TEST_F(CooldownStampsTest, InitNamesTheLockAndLeavesBothStampsAtNever) {
    CooldownStamps table;
    table.lockName = 0;
    table.lockKind = 0;
    table.stamps[1] = 5;
    CooldownStamps::Init(&table);
    EXPECT_EQ(table.lockName, 0x9d791972a98ab20fu);
    EXPECT_EQ(table.lockKind, 29);
    EXPECT_EQ(table.stamps[0], kNeverTime);
    EXPECT_EQ(table.stamps[1], kNeverTime);

    const GameTime now = 3000 * kUnit;
    clock_->time = now;
    EXPECT_EQ(CooldownStamps::ElapsedSince(&table, 0), now - kNeverTime);
}

// Both calls read service 1's clock: a stamp is its time then, and the span grows with it.
TEST_F(CooldownStampsTest, StampAndElapsedReadTheClockService) {
    CooldownStamps table;
    clock_->time = 2100 * kUnit;
    CooldownStamps::Stamp(&table, 1);
    EXPECT_EQ(table.stamps[1], 2100 * kUnit);
    clock_->time = 3000 * kUnit;
    EXPECT_EQ(CooldownStamps::ElapsedSince(&table, 1), 900 * kUnit);
    EXPECT_EQ(CooldownStamps::ElapsedSince(&table, 0), 3000 * kUnit - kNeverTime) << "the other stamp";
}

// A slot outside the two is neither written nor read: its span is the one since never.
TEST_F(CooldownStampsTest, ASlotOutsideTheTwoIsNeitherStampedNorRead) {
    struct Guarded {
        CooldownStamps table;
        GameTime after = 7;
    } guarded;
    const GameTime now = 3000 * kUnit;
    clock_->time = now;
    for (const int32_t slot : {-1, 2}) {
        CooldownStamps::Stamp(&guarded.table, slot);
        EXPECT_EQ(CooldownStamps::ElapsedSince(&guarded.table, slot), now - kNeverTime) << slot;
    }
    EXPECT_EQ(guarded.table.stamps[0], kNeverTime);
    EXPECT_EQ(guarded.table.stamps[1], kNeverTime);
    EXPECT_EQ(guarded.after, 7);
}

// Many threads run the callers' pattern at one time: take the lock, test the elapsed time,
// stamp on a pass. The lock makes the decision happen once.
TEST_F(CooldownStampsTest, UnderTheLockOnlyOneCallerPassesATest) {
    CooldownStamps table;
    clock_->time = 10000 * kUnit;
    std::atomic<int> passed{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                CooldownStamps::Lock(&table);
                if (CooldownStamps::ElapsedSince(&table, 0) > 1500 * kUnit) {
                    CooldownStamps::Stamp(&table, 0);
                    ++passed;
                }
                CooldownStamps::Unlock(&table);
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(passed.load(), 1);
    CooldownStamps::Reset(&table);
    EXPECT_EQ(table.stamps[0], kNeverTime);
}

}  // namespace
