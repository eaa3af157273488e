/*
 * Checks the debug memory menu from its built tree down to the effect of single items. The fixture
 * fills the process-wide heap registry first, because building the page turns the registered heaps
 * into menu rows. Tests then find items by path, send them an activation or a query, and read the
 * result back from the heap trackers, mark flags, engine switches or settings. The page has to be
 * released before the heaps and the registry entries behind it go away.
 */
#include "app/memory/memory_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/memory/memory_settings.h"
#include "engine/core/assert.h"
#include "engine/memory/allocator_tracker.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/memory_switches.h"
#include "engine/menu/menu.h"

namespace {

// The ids are not registered in ascending order, yet the expected page lists sixteen, watched,
// second, which is the order of ids 16, 20, 22.
constexpr int32_t kWatched = 20;
constexpr int32_t kSecond = 22;
constexpr int32_t kUntracked = 21;

class MemoryMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registry, switches, start-up flags and settings outlive a test, so each one begins by
        // clearing what the previous one left.
        HeapRegistry::Reset();
        ResetEngineMemorySwitchesForTests();
        *GetEngineStartupFlags() = {};
        // Three of the five heaps get a tracker; these are the ones the page offers for checking
        // and marking.
        watched_.SetTracked(true);
        second_.SetTracked(true);
        named16_.SetTracked(true);
        // Register takes the id by address, so the loop binds it to a named variable. The first
        // entry spells out the pair type and the others are converted to it.
        for (auto [id, heap] : {std::pair<int32_t, Allocator*>{kWatched, &watched_},
                                {kSecond, &second_},
                                {kUntracked, &untracked_},
                                {16, &named16_},
                                {50, &named50_}})
            HeapRegistry::Register(&id, heap);
        // Every setting starts at 1, so a 0 seen after a build must have been written by that
        // build.
        for (uint8_t& setting : GetMemorySettings()->settings) setting = 1;
    }
    void TearDown() override {
        // The page goes first, while the registry is still filled. The heaps are fixture members
        // and are destroyed after TearDown has returned.
        ReleaseMemoryMenu();
        HeapRegistry::Reset();
        ResetEngineMemorySwitchesForTests();
        *GetMemorySettings() = {};
    }

    // Path steps are separated by a slash, as in "tracked heap/watched". A missing item is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    static MenuItem* At(MenuGroup* page, const char* path) {
        MenuItem* item = DebugMenu::FindByPath(page, path);
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    // Declared before the heaps, so it is constructed before them and destroyed after them.
    ScopedAssertThrow assertThrow_;
    BlockHeap watched_{"watched"};
    BlockHeap second_{"second"};
    BlockHeap untracked_{"untracked"};
    BlockHeap named16_{"sixteen"};
    BlockHeap named50_{"fifty"};  // untracked: its list-B row still shows its name
};

// A heap with no memory to give.
class EmptyHeap : public Allocator {
public:
    // Every request fails, which makes a build inside this heap's scope fail at its first
    // allocation from it.
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
};

// Compares the whole printed tree at once, so a row that is moved, missing, relabelled or given
// another start value breaks the test.
TEST_F(MemoryMenuTest, TheBuiltPageHoldsItsBlocksInOrderAndResetsTheSettings) {
    MenuGroup* page = BuildMemoryMenu();
    ASSERT_NE(page, nullptr);
    const uint8_t* settings = GetMemorySettings()->settings;
    for (int32_t setting = 0; setting < MemorySettings::kSettingCount; ++setting) {
        // These four keep the 1 written by SetUp. Setting 16 has no numbered row in the tree, so
        // this loop is where its value is checked.
        const bool kept = setting == 11 || setting == 13 || setting == 14 || setting == 16;
        // The condition groups as (kept || setting == 9) ? 1 : 0, so setting 9 must read 1 as
        // well, while setting 5, for example, must have dropped to 0.
        EXPECT_EQ(settings[setting], kept || setting == 9 ? 1 : 0) << "setting " << setting;
    }
    // The heap without a tracker has neither a check item nor a mark item.
    const std::string expected =
        "[bool] setting 0 = 0\n[bool] setting 1 = 0\n[bool] setting 2 = 0\n[bool] setting 3 = 0\n"
        "[bool] setting 4 = 0\n[bool] setting 6 = 0\n[bool] setting 5 = 0\n[bool] setting 15 = 0\n"
        "[bool] start-up memory menu = 0\n[bool] setting 17 = 0\n[separator] -\n"
        "[bool] setting 7 = 0\n[bool] setting 8 = 0\n[bool] engine switch 0 = 0\n[bool] engine switch 1 = 0\n"
        "[bool] engine switch 2 = 0\n[separator] -\n"
        "[bool] object 1 switch 1 = 0\n[bool] object 2 switch 1 = 0\n[bool] object 1 switch 2 = 0\n"
        "[bool] object 2 switch 2 = 0\n[bool] engine switch 3 = 0\n[separator] -\n"
        "[bool] setting 12 = 0\n[bool] setting 10 = 0\n[bool] setting 11 = 1\n[bool] engine switch 4 = 0\n"
        "[bool] setting 9 = 1\n[action] page manager action\n[separator] -\n"
        "[link] tracked heap -> tracked heap\n  [check] sixteen [ ]\n  [check] watched [ ]\n"
        "  [check] second [ ]\n"
        "[tested action] tracker action B (disabled)\n[tested action] tracker action A (disabled)\n"
        "[separator] -\n"
        "[link] mark heap -> mark heap\n  [options] tracking detail = off\n  [separator] -\n"
        "  [action] sixteen\n  [action] watched\n  [action] second\n  [bool] engine switch 5 = 0\n"
        "[action] service 4 action 15\n[action] service 24 first action\n[action] service 24 second action\n"
        "[action] service 6 action\n[action] write memory report\n[action] flush first\n"
        "[action] flush second\n[bool] engine switch 6 = 0\n[bool] engine switch 7 = 0\n"
        "[action] service 4 action\n[separator] -\n"
        "[bool] setting 13 = 1\n[bool] engine switch 8 = 0\n[bool] engine switch 9 = 0\n"
        "[bool] engine switch 10 = 0\n[bool] setting 14 = 1\n[bool] engine switch 11 = 0\n"
        "[bool] engine switch 12 = 0\n[bool] engine switch 13 = 0\n[separator] -\n"
        "[options] logged heap = none\n[separator] -\n"
        "[bool] engine switch 14 = 0\n[bool] engine switch 15 = 0\n[bool] engine switch 16 = 0\n";
    EXPECT_EQ(DebugMenu::PrintTree(page), expected);
    EXPECT_EQ(GetMemoryMenuCounts().trackedHeaps, 3);
    // Every printed line is a node, with the root and the two pages behind the links.
    int32_t lines = 0;
    // A true comparison adds 1. The text has 69 rows, so 72 items are expected.
    for (char c : expected) lines += c == '\n';
    EXPECT_EQ(GetMemoryMenuCounts().items, lines + 3);
}

// The tracker actions act on whichever heap is selected at that moment, and a query tells whether
// they are enabled.
TEST_F(MemoryMenuTest, TheCheckMarkFollowsTheSelectedHeapAndTheTrackerActionsNeedOne) {
    MenuGroup* page = BuildMemoryMenu();
    MenuItem* actionA = At(page, "tracker action A");
    MenuItem* actionB = At(page, "tracker action B");
    // With no heap selected the actions are disabled and do nothing.
    DebugMenu::Activate(actionA);
    DebugMenu::Activate(actionB);
    EXPECT_EQ(watched_.GetTracker()->ActionsA(), 0);
    EXPECT_FALSE(MenuCheck::Answer(actionA, kMenuEventQuery));

    MenuItem* watched = At(page, "tracked heap/watched");
    MenuItem* second = At(page, "tracked heap/second");
    DebugMenu::Activate(watched);
    // Activating a check item stores the heap's id as the selection; the check marks are then
    // worked out by comparing with it, so selecting one heap clears the other.
    EXPECT_EQ(GetTrackedHeapId(), kWatched);
    EXPECT_TRUE(MenuCheck::Answer(watched, kMenuEventQuery));
    EXPECT_FALSE(MenuCheck::Answer(second, kMenuEventQuery));
    EXPECT_TRUE(MenuCheck::Answer(actionA, kMenuEventQuery));
    DebugMenu::Activate(actionB);
    DebugMenu::Activate(actionA);
    EXPECT_EQ(watched_.GetTracker()->ActionsB(), 1);
    EXPECT_EQ(watched_.GetTracker()->ActionsA(), 1);

    DebugMenu::Activate(second);
    EXPECT_FALSE(MenuCheck::Answer(watched, kMenuEventQuery));
    EXPECT_TRUE(MenuCheck::Answer(second, kMenuEventQuery));
    // The same item now reaches the second heap: its count goes to 1 while the first heap's count
    // stays at 1.
    DebugMenu::Activate(actionA);
    EXPECT_EQ(second_.GetTracker()->ActionsA(), 1);
    EXPECT_EQ(watched_.GetTracker()->ActionsA(), 1);

    // A selected heap that is gone disables them again.
    int32_t id = kSecond;
    // Registering null under id 22 empties the entry. No menu item is touched in between, so the
    // query itself has to notice that the heap is gone.
    HeapRegistry::Register(&id, nullptr);
    EXPECT_FALSE(MenuCheck::Answer(actionA, kMenuEventQuery));
}

TEST_F(MemoryMenuTest, MarkAndActionItemsActOnActivationOnly) {
    MenuGroup* page = BuildMemoryMenu();
    MenuItem* mark = At(page, "mark heap/watched");
    // A query may be sent at any time to draw the item, so it must not set the mark.
    mark->OnEvent(kMenuEventQuery);
    EXPECT_EQ(*watched_.GetMarkFlag(), 0);
    DebugMenu::Activate(mark);
    EXPECT_EQ(*watched_.GetMarkFlag(), 1);
    EXPECT_EQ(*second_.GetMarkFlag(), 0);

    DebugMenu::Activate(At(page, "service 6 action"));
    DebugMenu::Activate(At(page, "flush second"));
    // Run counts are kept per action index: "service 6 action" counts under 3 and "flush second"
    // under 5, while index 0 shows that no other counter moved with them.
    EXPECT_EQ(EngineMemoryActionsRun(3), 1);
    EXPECT_EQ(EngineMemoryActionsRun(5), 1);
    EXPECT_EQ(EngineMemoryActionsRun(0), 0);

    DebugMenu::Activate(At(page, "object 1 switch 2"));
    // Labels count from 1 and the array from 0, so "object 1 switch 2" is [0][1]. The next check
    // looks at [1][0], the byte that would change if the two indices were swapped.
    EXPECT_EQ(GetEngineMemorySwitches()->objectBytes[0][1], 1);
    EXPECT_EQ(GetEngineMemorySwitches()->objectBytes[1][0], 0);

    MenuItem* setting = At(page, "setting 13");
    DebugMenu::Activate(setting);
    // The build leaves setting 13 at 1, so one activation toggles it to 0.
    EXPECT_EQ(GetMemorySettings()->settings[13], 0);
    MenuItem* list = At(page, "mark heap/tracking detail");
    DebugMenu::Activate(list);
    DebugMenu::Activate(list);
    // Each activation moves the list on by one row, so two of them go from 0 to 2.
    EXPECT_EQ(GetEngineMemorySwitches()->listA, 2);
}

TEST_F(MemoryMenuTest, ASecondBuildReplacesTheFirstPageInItsParent) {
    MenuGroup holder("holder");
    MenuGroup* first = BuildMemoryMenu();
    MenuGroup::Append(&holder, first);
    const int32_t items = GetMemoryMenuCounts().items;
    // Dirtied on purpose: reading 0 after the second build proves that the reset runs on every
    // build.
    GetMemorySettings()->settings[0] = 1;
    MenuGroup* second = BuildMemoryMenu();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(holder.first, nullptr) << "the first page left its parent before it was freed";
    // An equal count shows that counting starts afresh and does not add the second page to the
    // first.
    EXPECT_EQ(GetMemoryMenuCounts().items, items);
    EXPECT_EQ(GetMemorySettings()->settings[0], 0);
    EXPECT_EQ(GetMemoryMenu(), second);
}

TEST_F(MemoryMenuTest, TheOptionListsAreBuiltOnceWithHeapNamesWhereTheHeapHasOne) {
    std::vector<const MenuOption*> seen(4);
    std::vector<std::thread> threads;
    // Four threads ask for the list at once. Each writes its own element of a vector that is
    // already full size, so no lock is needed, and i is captured by value because the loop changes
    // it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = MemoryOptionListB(); });
    for (std::thread& thread : threads) thread.join();
    // Equal pointers mean that all threads got the same table, not copies with equal contents.
    for (const MenuOption* rows : seen) EXPECT_EQ(rows, seen[0]);

    const MenuOption* rows = seen[0];
    std::vector<int32_t> values;
    // A row with null text ends the list.
    for (const MenuOption* row = rows; row->text != nullptr; ++row) values.push_back(row->value);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 11, 13, 16, 42, 43, 50, 52, 60, 64, 65, 66, 71, 72}));
    // The index is the row, not the heap id: row 3 holds value 16 and row 6 holds value 50. The
    // names are picked up when the list is first built, and SetUp registers both heaps for every
    // fixture test, so it doesn't matter which test gets there first.
    EXPECT_STREQ(rows[3].text, "sixteen");
    EXPECT_STREQ(rows[6].text, "fifty");
    EXPECT_STREQ(rows[1].text, "block heap 11") << "rows that are not heap names have texts of their own";
    // Heaps 42 and 43 are registered later, or never: their rows get the fixed text.
    EXPECT_STREQ(rows[5].text, kHeapWithoutAllocatorText);

    const MenuOption* listA = MemoryOptionListA();
    // In this list the value equals the row number, 0 to 3, and row 4 is the end marker.
    for (int32_t value = 0; value < 4; ++value) EXPECT_EQ(listA[value].value, value);
    EXPECT_EQ(listA[4].text, nullptr);
}

// Id 0 counts as a selection for the enabled query, but running the action skips it, so the
// tracker's count stays 0.
TEST_F(MemoryMenuTest, HeapZeroMayBeSelectedButItsTrackerIsNotRun) {
    BlockHeap zero("zero");
    zero.SetTracked(true);
    int32_t id = 0;
    HeapRegistry::Register(&id, &zero);
    MenuGroup* page = BuildMemoryMenu();
    DebugMenu::Activate(At(page, "tracked heap/zero"));
    EXPECT_EQ(GetTrackedHeapId(), 0);
    MenuItem* actionA = At(page, "tracker action A");
    EXPECT_TRUE(MenuCheck::Answer(actionA, kMenuEventQuery));
    DebugMenu::Activate(actionA);
    EXPECT_EQ(zero.GetTracker()->ActionsA(), 0);
    // The heap is a local that dies before TearDown runs, so the page is released here while the
    // heap still exists.
    ReleaseMemoryMenu();
}

TEST_F(MemoryMenuTest, APageWhoseRootCannotBeHadIsLeftOut) {
    EmptyHeap empty;
    int32_t id = 23;
    HeapRegistry::Register(&id, &empty);
    // Makes the empty heap the current one for the build alone; the root then cannot be allocated,
    // and the build must return null and leave no page and no counted items.
    HeapScope::Push(&id);
    MenuGroup* page = BuildMemoryMenu();
    HeapScope::Pop();
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(GetMemoryMenu(), nullptr);
    EXPECT_EQ(GetMemoryMenuCounts().items, 0);
}

TEST(MemorySettingsTest, SettingNineRoundTrips) {
    // The value 7 shows that the byte is stored as given and not reduced to 0 or 1.
    for (uint8_t value : {uint8_t{1}, uint8_t{0}, uint8_t{7}}) {
        MemorySettings::SetSetting9(value);
        EXPECT_EQ(MemorySettings::GetSetting9(), value);
        EXPECT_EQ(GetMemorySettings()->settings[9], value);
    }
    // This test has no fixture to clean up after it, so it puts the setting back itself.
    MemorySettings::SetSetting9(0);
}

}  // namespace
