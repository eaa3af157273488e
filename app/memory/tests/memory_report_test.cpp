/*
 * Checks the text of the memory report line by line. A writer that collects lines stands in for
 * the real output, and a hand-filled frame record with two private page managers supplies numbers
 * that are known in advance. Other tests cover the cases without a usable frame, the fallback to
 * the latest ended frame, and waiting for a frame's jobs before anything is reported.
 */
#include "app/memory/memory_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/memory/heap_startup.h"
#include "engine/core/assert.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/page_manager.h"
#include "engine/render/frame.h"

namespace {

class LineWriter final : public LineReportWriter {
public:
    std::vector<std::string> lines;

protected:
    // Copies the text, so the lines can be compared after the report's own buffer is gone.
    void WriteLine(const char* line) override { lines.emplace_back(line); }
};

constexpr uint64_t kMb = uint64_t{1} << 20;

class MemoryReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_->frameIndex = 3;
        // 64 KiB is 0.0625 MB, which is the gap in the main row: 0.25 - 0.0625 = 0.1875, printed
        // as 0.19.
        record_->pageManagerBytes[0] = 64 * 1024;
        for (int32_t i = 0; i < kFrameMemoryCategoryCount; ++i) {
            names_[i] = "category " + std::to_string(i);
            // Every column gets a different value, so swapped columns or rows show up: category 3
            // has 3, 6 and 1.5 MB, 3 heaps and 103 kept. The product is formed before the halving,
            // so category 1 gives 0.5 MB and not 0. The record keeps a pointer into names_, whose
            // strings must stay unchanged.
            record_->memoryCategories[i] = {names_[i].c_str(),
                                            {uint64_t(i) * kMb, uint64_t(i) * 2 * kMb, uint64_t(i) * kMb / 2},
                                            {uint32_t(i), uint32_t(100 + i)}};
        }
        // Six units in groups of four: one whole group; the second manager keeps no groups.
        mainUnits_ = main_.TakeUnits(6);
        secondUnits_ = second_.TakeUnits(3);
        ASSERT_NE(mainUnits_, nullptr);
        ASSERT_NE(secondUnits_, nullptr);
    }
    void TearDown() override {
        // Units go back with the same counts they were taken with, before the managers are
        // destroyed.
        main_.GiveUnits(mainUnits_, 6);
        second_.GiveUnits(secondUnits_, 3);
    }

    ScopedAssertThrow assertThrow_;
    std::unique_ptr<FrameRecord> record_ = std::make_unique<FrameRecord>();
    std::string names_[kFrameMemoryCategoryCount];
    PageManager main_{"test main", 16 * kMb, 4};
    PageManager second_{"test second", 16 * kMb, 0};
    void* mainUnits_ = nullptr;
    void* secondUnits_ = nullptr;
};

TEST_F(MemoryReportTest, TheReportGivesTheManagersThenTheCategoriesInItsOrder) {
    LineWriter writer;
    WriteMemoryReport(false, &writer, record_.get(), &main_, &second_);
    const std::vector<std::string> expected = {
        "Memory report of frame 3",
        "main pages           0.19       0.25          6      16.00",
        "second pages         0.00       0.00          3      16.00",
        "category           in use   reserved       peak heaps  kept",
        "(MB)",
        "category 1           1.00       2.00       0.50     1   101",
        "category 2           2.00       4.00       1.00     2   102",
        "category 3           3.00       6.00       1.50     3   103",
        "category 4           4.00       8.00       2.00     4   104",
        "category 5           5.00      10.00       2.50     5   105",
        "category 6           6.00      12.00       3.00     6   106",
        "category 8           8.00      16.00       4.00     8   108",
    };
    // Twelve fixed lines and at least five more must exist; stopping here keeps the indexing below
    // in range.
    ASSERT_GE(writer.lines.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(writer.lines[i], expected[i]) << i;
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(writer.lines[expected.size()].rfind("engine", 0), 0u);
    char pages[16];
    // The engine figure is live, so the expected text is formatted from the same counter. A space
    // plus a width of 10 gives the 11 characters cut from the end of the line below.
    std::snprintf(pages, sizeof(pages), " %10.2f", ReportMegabytes(GetMemoryStats().counters[2]));
    const std::string& engine = writer.lines[expected.size()];
    EXPECT_EQ(engine.substr(engine.size() - 11), pages) << "the engine's page units come last: " << engine;
    EXPECT_EQ(writer.lines[expected.size() + 1], "late categories");
    const size_t last = writer.lines.size();
    // The late rows are addressed from the end, because the number of lines before them is not
    // fixed here. Categories 7 and 9 belong here, which is why 7 is missing between 6 and 8 above.
    EXPECT_EQ(writer.lines[last - 2], "category 7           7.00      14.00       3.50     7   107");
    EXPECT_EQ(writer.lines[last - 1], "category 9           9.00      18.00       4.50     9   109");
}

TEST_F(MemoryReportTest, NothingIsWrittenWithoutAFrame) {
    LineWriter writer;
    WriteMemoryReport(false, &writer, nullptr, &main_, &second_);
    // A negative index marks a record without a frame, even though all its other fields are
    // filled.
    record_->frameIndex = -1;
    WriteMemoryReport(false, &writer, record_.get(), &main_, &second_);
    EXPECT_TRUE(writer.lines.empty());
}

TEST_F(MemoryReportTest, BetweenFramesTheLatestEndedFrameIsReported) {
    // Starting from a clean frame state makes the first ended frame number 0; the reset at the end
    // keeps it from showing in later tests.
    ResetFramesForTests();
    LineWriter writer;
    WriteMemoryReport(false, &writer);
    EXPECT_TRUE(writer.lines.empty()) << "no frame has ended";
    EngineFrameEndStep();
    WriteMemoryReport(false, &writer);
    ASSERT_FALSE(writer.lines.empty());
    EXPECT_EQ(writer.lines[0], "Memory report of frame 0");
    ResetFramesForTests();
}

TEST_F(MemoryReportTest, AWaitingReportWaitsForTheFramesJobs) {
    JobSystem::Start();
    // The counter stands for one outstanding job; the report may go on when it reaches zero.
    record_->jobCounter = CreateCounter(1);
    std::atomic<bool> finished{false};
    std::thread job([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Set before the counter drops, so a report that really waited must find it true. The
        // sleep gives a report that does not wait time to return too early.
        finished = true;
        AddToCounter(record_->jobCounter, -1);
    });
    LineWriter writer;
    WriteMemoryReport(true, &writer, record_.get(), &main_, nullptr);
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(writer.lines.empty());
    // The thread uses the counter, so it is joined before the counter is released.
    job.join();
    ReleaseCounter(record_->jobCounter);
}

}  // namespace
