/*
 * Exercises the debug menu that lists and edits a player's keyed entries: single items, the page
 * built from two entry tables, its memory and its copies. The fixture installs small tables, a
 * player and a hook that turns a key into the entity an item acts on. Building a page walks both
 * tables and nests links, groups and items, and the page is stamped with a checksum of the tables
 * or a given value. Items look their entity up at each action, so a test can swap it through
 * g_keyed between two calls.
 */
#include "entities/types/player_entry_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "engine/memory/memory.h"
#include "engine/players/entry_tables.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

namespace {

constexpr uint64_t kKey = 0x4b;
constexpr uint64_t kEntry = 0xe7;

// What the hook below answers with. It is global because the hook is registered as a plain
// function pointer and cannot reach the fixture.
WorldEntity* g_keyed = nullptr;
// Answers an empty handle for another key, or while no entity is set; the items then have nothing
// to act on.
EntityHandle KeptEntity(const WorldEntity*, uint64_t key) {
    return key == kKey && g_keyed != nullptr ? g_keyed->GetHandle() : EntityHandle{};
}

class PlayerEntryMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        Entity::ResetEntryLevels();
        RegisterPreloaderHooks(PreloaderHooks{&KeptEntity, nullptr});
        SetPlayerCharacter(&player_);
        EntryTableA::Set(&tableA_);
        EntryTableB::Set(&tableB_);
        g_keyed = nullptr;
        // Build does nothing while the menu is inactive, so the tests that build pages depend on
        // this.
        DebugMenu::SetActive(true);
    }
    void TearDown() override {
        DebugMenu::ResetForTests();
        // Both tables are members of the fixture, so they are taken out of the global slots before
        // they are destroyed.
        EntryTableA::Set(nullptr);
        EntryTableB::Set(nullptr);
        SetPlayerCharacter(nullptr);
        g_keyed = nullptr;
        Entity::ResetEntryLevels();
        ResetWorldState();
    }

    // The members from here to tableB_ point at one another by address, so they must live as long
    // as the tables that use them.
    const uint64_t entriesA_[2] = {kEntry, 0xe8};
    EntryListRecord recordA_{2, entriesA_};
    const EntryListRecord* recordsA_[1] = {&recordA_};
    const uint64_t keysA_[1] = {kKey};
    EntryTableA tableA_{1, keysA_, recordsA_};
    // The two numbers both enter the checksum; the 2 is also the largest level an item reaches
    // before it wraps.
    EntryLevelRecord level_{5, 2};
    // The second entry has no level record, so it gets no menu item and adds nothing to the
    // checksum.
    EntryTableB::Entry entriesB_[2] = {{kEntry, &level_}, {0xe9, nullptr}};
    EntryTableB::Key keysB_[1] = {{kKey, 2, entriesB_}};
    EntryTableB tableB_{1, keysB_};
    WorldEntity player_;
};

TEST_F(PlayerEntryMenuTest, AKeyedEntryWithoutAnEntityAnswersFalseAndATogglesItOnTheHolder) {
    KeyedEntryItem item("entry", kKey, kEntry);
    EXPECT_FALSE(item.OnAction(kMenuEventActivate));

    KeyedHolder holder;
    // The same item now finds an entity without being made again, since it asks the hook at each
    // action.
    g_keyed = &holder;
    EXPECT_TRUE(item.OnAction(kMenuEventActivate));
    EXPECT_NE(KeyedHolder::Find(&holder, kEntry), nullptr);
    EXPECT_TRUE(item.OnAction(kMenuEventQuery)) << "a query only answers";
    // The answer is the state after the toggle: true when the entry was added, false when it was
    // removed.
    EXPECT_FALSE(item.OnAction(kMenuEventActivate));
    EXPECT_EQ(KeyedHolder::Find(&holder, kEntry), nullptr);
    EXPECT_EQ(holder.changeCount, 2) << "each toggle tells the holder, a query does not";
}

// An activation answers whether the new level is above 0, so the steps 0 to 1 and 1 to 2 answer
// true, and 2 to 0 answers false. Without an entity the answer is false as well.
TEST_F(PlayerEntryMenuTest, LevelsCycleUpToTheLargestAndWrapToZero) {
    LevelEntryItem item("level", kKey, kEntry, 0);
    EXPECT_FALSE(item.OnAction(kMenuEventActivate)) << "no entity";
    WorldEntity entity;
    g_keyed = &entity;
    EXPECT_TRUE(item.OnAction(kMenuEventActivate));
    EXPECT_EQ(Entity::GetEntryLevel(&entity, kEntry), 1);
    EXPECT_TRUE(item.OnAction(kMenuEventActivate));
    EXPECT_EQ(Entity::GetEntryLevel(&entity, kEntry), 2);
    EXPECT_FALSE(item.OnAction(kMenuEventActivate)) << "at the largest level the next is 0";
    EXPECT_EQ(item.shownLevel, 0);
}

TEST_F(PlayerEntryMenuTest, TheBuildListsBothTablesAndStampsTheirChecksum) {
    // Table A adds its key and both entries: 75 + 231 + 232 = 538. Table B adds its key and the
    // numbers of its one level record: 75 + 5 + 2 = 82. The sum is 620; table B's entry ids are
    // not in it.
    EXPECT_EQ(PlayerEntryMenu::Checksum(), kKey + kEntry + 0xe8 + kKey + 5 + 2);
    PlayerEntryPage page;
    PlayerEntryMenu::Build(&page, nullptr);
    EXPECT_EQ(page.stamp, PlayerEntryMenu::Checksum());
    ASSERT_EQ(MenuGroup::Count(&page), 4) << "two switches and the two table links";
    // The two switches come first, so the third item is the link to table A and the last one is
    // the link to table B. Each link's page holds one link per key, whose page holds the entries.
    auto* linkA = static_cast<MenuLink*>(page.first->next->next);
    auto* keyA = static_cast<MenuLink*>(linkA->page->first);
    EXPECT_EQ(MenuGroup::Count(keyA->page), 2);
    auto* linkB = static_cast<MenuLink*>(page.last);
    auto* keyB = static_cast<MenuLink*>(linkB->page->first);
    EXPECT_EQ(MenuGroup::Count(keyB->page), 1) << "only the entry with a level record";

    // A given value is stamped as it is, in place of the checksum.
    const uint64_t given = 99;
    PlayerEntryMenu::Build(&page, &given);
    EXPECT_EQ(page.stamp, 99u);
    EXPECT_EQ(MenuGroup::Count(&page), 4) << "a rebuild replaces the items";
    EntryTableA::Set(nullptr);
    EntryTableB::Set(nullptr);
    EXPECT_EQ(PlayerEntryMenu::Checksum(), 0u);
    PlayerEntryMenu::Build(&page, nullptr);
    EXPECT_EQ(MenuGroup::Count(&page), 4) << "missing tables add no groups";
    // The links are still there without tables; it is the pages behind them that are empty.
    EXPECT_EQ(static_cast<MenuLink*>(page.last)->page->first, nullptr);
}

TEST_F(PlayerEntryMenuTest, NothingIsBuiltWhileTheMenuIsInactive) {
    DebugMenu::SetActive(false);
    PlayerEntryPage page;
    // A stamp that Build would overwrite, so finding it unchanged shows that the page was not
    // touched.
    page.stamp = 7;
    PlayerEntryMenu::Build(&page, nullptr);
    EXPECT_EQ(page.first, nullptr);
    EXPECT_EQ(page.stamp, 7u);
}

// A heap that counts what it hands out and what comes back.
class CountingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 40
        // bytes at 16 become 55 / 16 * 16 = 48. inUse counts the 40 asked for, so Free must be
        // given that same size for the total to return to zero.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        blocks.insert(block);
        inUse += size;
        return block;
    }
    void Free(void* block, size_t size, size_t) override {
        blocks.erase(block);
        inUse -= size;
        std::free(block);
    }
    // Ownership is decided by the set of live blocks, so a block already given back is no longer
    // claimed.
    BlockOwnership Claims(const void* block) const override {
        return blocks.count(const_cast<void*>(block)) != 0 ? BlockOwnership::kMine : BlockOwnership::kNotMine;
    }
    std::set<void*> blocks;
    size_t inUse = 0;
};

TEST_F(PlayerEntryMenuTest, TheItemsComeFromTheDevelopmentMenuHeapAndGoBackWhenThePageIsCleared) {
    // The heap registered so far is kept and put back at the end, because the counting heap is a
    // local of this test.
    Allocator* previous = HeapRegistry::Get(&PlayerEntryPage::kHeapId);
    CountingHeap heap;
    HeapRegistry::Register(&PlayerEntryPage::kHeapId, &heap);
    {
        // The page lives in a scope of its own so that its destructor has run, and returned the
        // items, before inUse is read. The page itself is on the stack and is not counted.
        PlayerEntryPage page;
        PlayerEntryMenu::Build(&page, nullptr);
        // 2 switches, 2 table links and groups, 2 key links and groups, 2 + 1 entry items.
        EXPECT_EQ(heap.blocks.size(), 13u);
        EXPECT_EQ(HeapScope::CurrentId(), -1) << "the scope is closed after the build";
        PlayerEntryMenu::Build(&page, nullptr);
        EXPECT_EQ(heap.blocks.size(), 13u) << "a rebuild gives the old items back";
    }
    EXPECT_EQ(heap.inUse, 0u);
    HeapRegistry::Register(&PlayerEntryPage::kHeapId, previous);
}

TEST_F(PlayerEntryMenuTest, ACloneCopiesEveryItemWithItsAttributeAndTheStamp) {
    PlayerEntryPage page;
    PlayerEntryMenu::Build(&page, nullptr);
    // Set after the build, so the copy can only have this value by taking it from the item.
    MenuItem::SetAttribute(page.first, 0x51);
    auto* copy = static_cast<PlayerEntryPage*>(page.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->stamp, page.stamp);
    EXPECT_STREQ(copy->name, page.name);
    // Compares the printed trees, which covers the nested pages without walking them by hand.
    EXPECT_EQ(DebugMenu::PrintTree(copy), DebugMenu::PrintTree(&page));
    EXPECT_EQ(MenuItem::GetAttribute(copy->first), 0x51u);

    auto* linkA = static_cast<MenuLink*>(copy->first->next->next);
    auto* keyA = static_cast<MenuLink*>(linkA->page->first);
    EXPECT_NE(keyA->page,
              static_cast<MenuLink*>(static_cast<MenuLink*>(page.first->next->next)->page->first)->page)
        << "the copy has pages of its own";
    KeyedHolder holder;
    g_keyed = &holder;
    // The first item behind table A's key is the one for kEntry; activating it on the copy must
    // reach the holder through the same hook.
    EXPECT_TRUE(DebugMenu::Activate(keyA->page->first));
    EXPECT_NE(KeyedHolder::Find(&holder, kEntry), nullptr) << "a copied item acts as the original";
    // Clone hands over a separate tree that no page owns, so the test frees it itself.
    DebugMenu::FreeItem(copy);
}

TEST_F(PlayerEntryMenuTest, ALevelItemDrawsItsLabelAndLevelAfterTheMarginInItsColour) {
    DebugMenu::SetTextScale(2.0f);
    LevelEntryItem item("level", kKey, kEntry, 1);
    item.indentation = 3;
    item.Draw(100.0f, 40.0f);
    item.selected = 1;
    item.Draw(100.0f, 72.0f);
    const auto drawn = DebugMenu::DrawnTexts();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "level: level 1");
    // Each indentation step is 10 units wide, and the text scale stretches indentation and margin
    // together: 100 + 2 * (30 + margin). The given x is not scaled, and y is passed through
    // unchanged.
    EXPECT_FLOAT_EQ(drawn[0].x, 100.0f + 2.0f * (10.0f * 3 + LevelEntryItem::kMargin));
    EXPECT_FLOAT_EQ(drawn[0].y, 40.0f);
    EXPECT_FLOAT_EQ(drawn[0].scale, 2.0f);
    EXPECT_EQ(drawn[0].colour, item.normalColour);
    EXPECT_EQ(drawn[1].colour, item.selectedColour);
}

}  // namespace
