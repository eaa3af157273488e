/*
 * Drives the load progress calculation with hand-made completion bits, byte totals and level data,
 * and checks the ratios, the finish decision, the wanted mask and the weighted total. A typical
 * test marks items as wanted and done, starts a load with BeginLoadProgress and then calls
 * UpdateLoadProgress, reading the results from the block or the shared progress globals.
 * BeginLoadProgress already makes one computation, so update counts start at 1. The completion
 * data, level data and globals are shared, so the fixture resets them before each test, and tests
 * that loop over cases call SetUp again themselves.
 */
#include "platform/loading/load_progress.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/level_data.h"
#include "engine/render/loading_progress.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

class LoadProgressTest : public ::testing::Test {
protected:
    // Also called inside loops: without it the bits, start ratios and counters of one case would
    // carry over into the next.
    void SetUp() override {
        CompletionData::Reset(data_);
        LevelData::Reset(GetLevelData());
        *GetLoadProgressGlobals() = {};
        block_ = {};
    }

    // Items first to first + count - 1 in the category, each of the given size, pending.
    void Want(int32_t category, int32_t first, int32_t count, uint32_t bytes = 0) {
        // Pending as well as wanted, because an unfinished item that is not pending is not waited
        // for.
        for (int32_t item = first; item < first + count; ++item) {
            data_->categories[category].Set(item);
            data_->pending.Set(item);
            data_->itemBytes[item] = bytes;
        }
    }
    void Complete(int32_t first, int32_t count) {
        // The pending bits stay set; a done item counts as done whether or not it is still
        // pending.
        for (int32_t item = first; item < first + count; ++item) data_->complete.Set(item);
    }

    CompletionData* data_ = GetCompletionData();
    LoadProgressBlock block_ = {};
};

TEST_F(LoadProgressTest, TotalIsTheWeightedSumAndTheSettersKeepTheirRules) {
    // 2.5 is clamped to 1 and the clamped value is returned, so the time term of the expected sum
    // is 1.0.
    EXPECT_FLOAT_EQ(SetProgressTime(2.5f), 1.0f);
    SetProgressStageA(0.5f);
    SetProgressStageB(0.25f);
    // A non-zero secondary value beforehand, so that the clearing by the item setter shows.
    GetLoadProgressGlobals()->progressSecondary = 0.7f;
    SetProgressItemsOnly(0.75f);
    float secondary = -1.0f;
    float total = -1.0f;
    const float expected = 0.5f * progressWeightA + 0.25f * progressWeightB + 0.75f * progressWeightItems +
                           1.0f * progressWeightTime;
    EXPECT_FLOAT_EQ(GetLoadProgress(&secondary, &total), expected);
    EXPECT_FLOAT_EQ(total, expected);
    EXPECT_FLOAT_EQ(secondary, 0.0f) << "the item setter clears the secondary value";
    EXPECT_FLOAT_EQ(ReportLoadProgress(), expected);
    EXPECT_FLOAT_EQ(LoadingProgress::LastReported(), expected);

    // Reset means complete here: both stages go to 1 and add their full weight to the total until
    // a setter lowers them.
    ResetStageProgress();
    EXPECT_FLOAT_EQ(GetLoadProgressGlobals()->progressStageA, 1.0f);
    EXPECT_FLOAT_EQ(GetLoadProgressGlobals()->progressStageB, 1.0f);
}

struct RatioCase {
    const char* name;
    void (*arrange)(CompletionData* data);
    float itemRatio;
    float byteRatio;
    bool stillLoading;
};

void SetItems(CompletionBits* bits, int32_t first, int32_t count) {
    for (int32_t item = first; item < first + count; ++item) bits->Set(item);
}

const RatioCase kRatioCases[] = {
    {"nothing wanted is done", [](CompletionData*) {}, 1.0f, 1.0f, false},
    {"no byte total leaves nothing to wait for",
     [](CompletionData* d) {
         // Three of the four items are pending and unfinished, yet with totalBytes at 0 the byte
         // ratio is 1 and the load does not count as still loading.
         SetItems(&d->categories[0], 0, 4);
         SetItems(&d->pending, 0, 4);
         SetItems(&d->complete, 0, 1);
     },
     0.25f, 1.0f, false},
    {"bytes of the done items and the allowance against the total",
     [](CompletionData* d) {
         SetItems(&d->categories[5], 10, 4);
         SetItems(&d->pending, 10, 4);
         SetItems(&d->complete, 10, 1);
         d->itemBytes[10] = 10 * kMiB;
         // Item 11 is not done, so its 40 MiB stay out. The allowance is 50 MiB: (10 + 50) / 100 =
         // 0.6.
         d->itemBytes[11] = 40 * kMiB;
         d->totalBytes = 100 * kMiB;
     },
     0.25f, 0.6f, true},
    {"requested items count unless category 6 holds them",
     [](CompletionData* d) {
         SetItems(&d->requested, 20, 4);
         // Items 22 and 23 drop out, which leaves 20 and 21 wanted and 20 done: 1 / 2. No item has
         // a size, so the byte ratio is the 50 MiB allowance alone: 50 / 200 = 0.25.
         SetItems(&d->categories[6], 22, 2);
         SetItems(&d->pending, 20, 4);
         SetItems(&d->complete, 20, 1);
         d->totalBytes = 200 * kMiB;
     },
     0.5f, 0.25f, true},
    {"unfinished items no longer pending are not waited for",
     [](CompletionData* d) {
         // With no pending bit set, items 1 to 3 do not keep the load going, but the ratio still
         // counts them: 1 / 4.
         SetItems(&d->categories[1], 0, 4);
         SetItems(&d->complete, 0, 1);
         d->totalBytes = 200 * kMiB;
     },
     0.25f, 0.25f, false},
};

TEST_F(LoadProgressTest, RatiosOfDoneItemsAndBytes) {
    for (const RatioCase& c : kRatioCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(data_);
        float itemRatio = -1.0f;
        float byteRatio = -1.0f;
        EXPECT_EQ(ComputeLoadProgress(&block_, &itemRatio, &byteRatio), c.stillLoading);
        EXPECT_FLOAT_EQ(itemRatio, c.itemRatio);
        EXPECT_FLOAT_EQ(byteRatio, c.byteRatio);
        EXPECT_FALSE(std::isnan(itemRatio));
    }
}

TEST_F(LoadProgressTest, ItemProgressRisesFromTheStartAndNeverFalls) {
    Want(0, 0, 10);
    Complete(0, 2);
    // A total of 0 would mean nothing left to wait for; with 1000 MiB the unfinished items keep
    // the load going.
    data_->totalBytes = 1000 * kMiB;
    BeginLoadProgress(&block_, 0);
    EXPECT_FLOAT_EQ(block_.startItemRatio, 0.2f);
    EXPECT_EQ(block_.updateCount, 1u);

    Complete(2, 4);  // 6 of 10: (0.6 - 0.2) / 0.8
    UpdateLoadProgress(&block_, false);
    EXPECT_NEAR(GetLoadProgressGlobals()->progressItems, 0.5f, 1e-6);

    data_->complete.Clear();  // items evicted again: the display does not go back
    // 3 of 10 would scale to (0.3 - 0.2) / 0.8 = 0.125; the block's maxProgress of 0.5 is shown
    // instead.
    Complete(0, 3);
    UpdateLoadProgress(&block_, false);
    EXPECT_NEAR(GetLoadProgressGlobals()->progressItems, 0.5f, 1e-6);
    EXPECT_EQ(GetLoadProgressGlobals()->progressItems, block_.maxProgress);
}

TEST_F(LoadProgressTest, PreloadedBytesCountFromTheStart) {
    Want(0, 0, 2, static_cast<uint32_t>(100 * kMiB));
    // The 100 MiB of item 0 and the 50 MiB base make a byteBase of 150 MiB; with the 50 MiB
    // allowance that is 200 / 400 = 0.5. Item 1 has a size too, but is neither preloaded nor done
    // and adds nothing.
    data_->preloaded.Set(0);
    data_->baseBytes = 50 * kMiB;
    data_->totalBytes = 400 * kMiB;
    BeginLoadProgress(&block_, 0);
    EXPECT_EQ(block_.byteBase, 150 * kMiB);
    EXPECT_FLOAT_EQ(block_.startByteRatio, 0.5f);
}

TEST_F(LoadProgressTest, FinishedNeedsFiveComputationsAndTheEngineIdle) {
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "engine busy" : "engine idle");
        SetUp();
        Want(0, 0, 2);
        Complete(0, 2);
        data_->totalBytes = 1000 * kMiB;
        BeginLoadProgress(&block_, 0);
        // All items are done from the start, so only the number of computations holds the load
        // back here. The update after this loop is the first that may finish, and it does so only
        // when the busy flag is false.
        for (int32_t update = 1; update < kMinimumComputations; ++update)
            EXPECT_FALSE(UpdateLoadProgress(&block_, false)) << "update " << update;
        EXPECT_EQ(UpdateLoadProgress(&block_, busy), !busy);
    }
}

TEST_F(LoadProgressTest, ALoadThatStopsMovingFinishesOnlyWhileTheStreamingStandsStill) {
    // The limit is exclusive: 5 stalled updates still keep the load waiting, 6 let it finish with
    // 3 of its 4 items missing. The loop below stops at 20 updates so that the waiting case ends.
    for (uint64_t stalled : {uint64_t{5}, uint64_t{6}}) {
        SCOPED_TRACE(stalled);
        SetUp();
        Want(0, 0, 4);
        Complete(0, 1);
        data_->totalBytes = 1000 * kMiB;
        data_->stalledUpdates = stalled;
        BeginLoadProgress(&block_, 0);
        bool finished = false;
        for (int32_t update = 0; update < 20 && !finished; ++update)
            finished = UpdateLoadProgress(&block_, false);
        EXPECT_EQ(finished, stalled > 5);
        if (finished) {
            EXPECT_EQ(block_.unchangedCount, kMinimumComputations + 1);
        }
    }
}

TEST_F(LoadProgressTest, WantedMaskTakesEnabledGroupsResourcesAndTheLeftOverCategoryItems) {
    LevelData* level = GetLevelData();
    level->resources[0].nameHash = HashName64("town");
    level->resources[0].items.Set(100);
    level->resources[1].nameHash = HashName64("streamed");
    level->resources[1].items.Set(101);
    level->resources[2].nameHash = HashName64("switched off");
    level->resources[2].items.Set(102);
    level->resourceCount = 3;
    // Group 0 adds item 100 through the hash of its first name, and its unknown second name adds
    // nothing. Group 1 is left out for its first field, 2 where group 0 has 0, and group 2 for its
    // second field, 0 where group 0 has 1.
    level->groups[0] = {0, 1, 2, {"town", "no such resource"}};
    level->groups[1] = {2, 1, 1, {"streamed"}};
    level->groups[2] = {0, 0, 1, {"switched off"}};
    level->groupCount = 3;
    // Of the items 200 to 203, category 0 holds 200 and category 6 holds 201, so 202 and 203 are
    // left over. Item 300 comes in through category 4 itself. With item 100 that makes 4.
    SetItems(&data_->categories[7], 200, 4);
    data_->categories[0].Set(200);
    data_->categories[6].Set(201);
    data_->categories[4].Set(300);

    CompletionBits mask;
    mask.Clear();
    BuildWantedMask(&block_, &mask);
    for (int32_t item : {100, 202, 203, 300}) EXPECT_TRUE(mask.Test(item)) << item;
    for (int32_t item : {101, 102, 200, 201}) EXPECT_FALSE(mask.Test(item)) << item;
    EXPECT_EQ(mask.Count(), 4u);

    // A load that begins tells the completion service what it waits for.
    BeginLoadProgress(&block_, 0);
    EXPECT_TRUE(block_.wantedMask == mask);
    EXPECT_TRUE(data_->wanted == mask);
}

TEST_F(LoadProgressTest, LeftOverItemsAreThoseNoBaseCategoryNorCategoryFiveOrSixHolds) {
    for (int32_t category : {0, 1, 2, 3, 5, 6}) {
        SCOPED_TRACE(category);
        // Needed in each round: an earlier category would still hold item 200 and keep it out of
        // the mask, whatever the category under test does.
        SetUp();
        SetItems(&data_->categories[7], 200, 2);
        data_->categories[category].Set(200);
        CompletionBits mask;
        mask.Clear();
        BuildWantedMask(&block_, &mask);
        EXPECT_FALSE(mask.Test(200));
        EXPECT_TRUE(mask.Test(201));
    }
}

TEST_F(LoadProgressTest, AGroupItemWithoutANameIsPassedOver) {
    LevelData* level = GetLevelData();
    level->resources[0].nameHash = HashName64("town");
    level->resources[0].items.Set(100);
    level->resourceCount = 1;
    // The null name comes first, so item 100 gets in only if the walk goes on past it.
    level->groups[0] = {0, 1, 2, {nullptr, "town"}};
    level->groupCount = 1;
    CompletionBits mask;
    mask.Clear();
    BuildWantedMask(&block_, &mask);
    EXPECT_TRUE(mask.Test(100));
    EXPECT_EQ(mask.Count(), 1u);
}

TEST_F(LoadProgressTest, ALoadBeginsFromAClearedBlock) {
    // Remains of an earlier load. A kept maxProgress of 0.9 would hold the new load's display at
    // 90 percent from its first update.
    block_.loadWord = 7;
    block_.maxProgress = 0.9f;
    block_.unchangedCount = 9;
    block_.updateCount = 40;
    Want(0, 0, 4);
    data_->totalBytes = 1000 * kMiB;
    BeginLoadProgress(&block_, 0);
    EXPECT_EQ(block_.loadWord, 0u);
    EXPECT_EQ(block_.maxProgress, 0.0f);
    EXPECT_EQ(block_.unchangedCount, 0);
    EXPECT_EQ(block_.updateCount, 1u);
}

TEST_F(LoadProgressTest, StartRatiosKeepTheLowestRatiosSeen) {
    Want(0, 0, 4);
    Complete(0, 2);
    data_->totalBytes = 200 * kMiB;
    // ComputeLoadProgress itself lowers the start ratios, so they must begin high: from 1.0 they
    // fall to 2 / 4 and 50 / 200.
    block_.startItemRatio = 1.0f;
    block_.startByteRatio = 1.0f;
    float itemRatio = 0.0f;
    float byteRatio = 0.0f;
    ComputeLoadProgress(&block_, &itemRatio, &byteRatio);
    EXPECT_FLOAT_EQ(block_.startItemRatio, 0.5f);
    EXPECT_FLOAT_EQ(block_.startByteRatio, 0.25f);

    Complete(2, 1);  // a higher ratio leaves the start where it was
    ComputeLoadProgress(&block_, &itemRatio, &byteRatio);
    EXPECT_FLOAT_EQ(itemRatio, 0.75f);
    EXPECT_FLOAT_EQ(block_.startItemRatio, 0.5f);
}

TEST_F(LoadProgressTest, AStartWithEverythingDoneShowsTheRawRatio) {
    // With no room to grow from the start, scaling would divide by zero.
    Want(0, 0, 2);
    Complete(0, 2);
    data_->totalBytes = 1000 * kMiB;
    BeginLoadProgress(&block_, 0);
    ASSERT_FLOAT_EQ(block_.startItemRatio, 1.0f);
    UpdateLoadProgress(&block_, false);
    EXPECT_FLOAT_EQ(GetLoadProgressGlobals()->progressItems, 1.0f);
}

TEST_F(LoadProgressTest, TimeComponentIsTheElapsedShareOfTheExpectedTime) {
    BeginLoadProgress(&block_, SecondsToTime(10.0));
    // Times are absolute and the share counts from the begin time: 12 - 10 = 2 s here and 15 - 10
    // = 5 s below, where the flag picks the other expected time. At 500 s the share is capped at
    // 1.
    EXPECT_FLOAT_EQ(UpdateLoadTime(&block_, SecondsToTime(12.0), false), 2.0f / kExpectedLoadSeconds);
    EXPECT_FLOAT_EQ(UpdateLoadTime(&block_, SecondsToTime(15.0), true), 5.0f / kExpectedLongLoadSeconds);
    EXPECT_FLOAT_EQ(UpdateLoadTime(&block_, SecondsToTime(500.0), false), 1.0f);
    EXPECT_FLOAT_EQ(GetLoadProgressGlobals()->progressTime, 1.0f);
}

}  // namespace
