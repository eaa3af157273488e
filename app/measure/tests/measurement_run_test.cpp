// The run object: its developer-menu items, its script stack and what it owns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/measure/tests/run_fixture.h"
#include "debug/debug_menu_builders.h"

namespace {

// TearDown takes the run's items out of the menu first, while the menu tree and the run still
// exist; the base class then resets the menu and destroys the run. It also runs after tests that
// built no menu or have already released it.
class MeasurementRunTest : public RunFixture {
protected:
    void TearDown() override {
        ReleaseRunMenu();
        RunFixture::TearDown();
    }
};

TEST_F(MeasurementRunTest, TheRootMenuBuilderAppendsTheRunsItemsInTheirOrder) {
    BuildRootDebugMenus();
    std::vector<std::string> names;
    // Only the top level is walked, and the prefix test leaves out items other builders may append
    // to the same root.
    for (MenuItem* item = DebugMenu::Root()->first; item != nullptr; item = item->next) {
        if (std::string(item->name).rfind("measure", 0) == 0) names.push_back(item->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"measure quick report", "measure reports", "measure start",
                                               "measure resume", "measure active"}));
    ASSERT_TRUE(DebugMenu::Activate(DebugMenu::FindByPath(DebugMenu::Root(), "measure start")));
    EXPECT_EQ(app_->measurementStartRequest, 1);
    ASSERT_TRUE(DebugMenu::Activate(DebugMenu::FindByPath(DebugMenu::Root(), "measure reports")));
    EXPECT_EQ(run_->reportsOn, 1);
    EXPECT_FALSE(RunMenuAction(nullptr, 4));  // only activation writes a quick report
    EXPECT_FALSE(BaseFileExists(kSummaryFileName));
    ASSERT_TRUE(DebugMenu::Activate(DebugMenu::FindByPath(DebugMenu::Root(), "measure quick report")));
    EXPECT_TRUE(BaseFileExists(kSummaryFileName));
    ReleaseRunMenu();
    EXPECT_EQ(DebugMenu::FindByPath(DebugMenu::Root(), "measure start"), nullptr);
}

TEST_F(MeasurementRunTest, WithoutARunThereAreNoItems) {
    RunObject::Destroy();
    BuildRunMenu(DebugMenu::Root());
    EXPECT_EQ(DebugMenu::FindByPath(DebugMenu::Root(), "measure start"), nullptr);
    ASSERT_NE(RunObject::Create(), nullptr);
    // The run SetUp made is gone, so run_ has to point at the new one, which TearDown then
    // destroys.
    run_ = GetMeasurementRun();
}

TEST_F(MeasurementRunTest, TheStackHoldsFourScriptsAndTheRunReleasesWhatIsLeftOnIt) {
    for (uint32_t i = 0; i < MeasurementRun::kMaxDepth; ++i)
        ASSERT_TRUE(run_->PushScript(static_cast<char*>(run_->Allocate(4)), 4));
    EXPECT_FALSE(run_->PushScript(static_cast<char*>(run_->Allocate(4)), 4));
    // Five blocks were allocated and four are live: the refused push gave its text back instead of
    // leaving it to the caller.
    EXPECT_EQ(run_->LiveBlocks(), 4);
    EXPECT_EQ(run_->depth, MeasurementRun::kMaxDepth);
}

TEST_F(MeasurementRunTest, ARunNameIsCutToItsFieldAndAlwaysEnded) {
    const std::string longName(300, 'r');
    CopyRunName(run_->runName, longName.c_str());
    // 127 of the 300 characters are kept, and the comparison reads up to the terminator that must
    // follow them.
    EXPECT_EQ(std::string(run_->runName), longName.substr(0, 127));
}

}  // namespace
