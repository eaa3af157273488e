#include "entities/types/player_entry_menu.h"

#include <gtest/gtest.h>

#include "engine/world/entry_tables.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

namespace {

constexpr uint64_t kKey = 0x4b;
constexpr uint64_t kEntry = 0xe7;

WorldEntity* g_keyed = nullptr;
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
    }
    void TearDown() override {
        EntryTableA::Set(nullptr);
        EntryTableB::Set(nullptr);
        SetPlayerCharacter(nullptr);
        g_keyed = nullptr;
        Entity::ResetEntryLevels();
        ResetWorldState();
    }

    const uint64_t entriesA_[2] = {kEntry, 0xe8};
    EntryListRecord recordA_{2, entriesA_};
    const EntryListRecord* recordsA_[1] = {&recordA_};
    const uint64_t keysA_[1] = {kKey};
    EntryTableA tableA_{1, keysA_, recordsA_};
    EntryLevelRecord level_{5, 2};
    EntryTableB::Entry entriesB_[2] = {{kEntry, &level_}, {0xe9, nullptr}};
    EntryTableB::Key keysB_[1] = {{kKey, 2, entriesB_}};
    EntryTableB tableB_{1, keysB_};
    WorldEntity player_;
};

TEST_F(PlayerEntryMenuTest, AKeyedEntryWithoutAnEntityAnswersFalseAndATogglesItOnTheHolder) {
    KeyedEntryItem item("entry", kKey, kEntry);
    EXPECT_FALSE(item.OnAction(kMenuEventActivate));

    KeyedHolder holder;
    g_keyed = &holder;
    EXPECT_TRUE(item.OnAction(kMenuEventActivate));
    EXPECT_NE(KeyedHolder::Find(&holder, kEntry), nullptr);
    EXPECT_TRUE(item.OnAction(kMenuEventQuery)) << "a query only answers";
    EXPECT_FALSE(item.OnAction(kMenuEventActivate));
    EXPECT_EQ(KeyedHolder::Find(&holder, kEntry), nullptr);
}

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
    EXPECT_EQ(PlayerEntryMenu::Checksum(), kKey + kEntry + 0xe8 + kKey + 5 + 2);
    PlayerEntryPage page;
    PlayerEntryMenu::Build(&page, nullptr);
    EXPECT_EQ(page.stamp, PlayerEntryMenu::Checksum());
    ASSERT_EQ(MenuGroup::Count(&page), 4) << "two switches and the two table links";
    auto* linkA = static_cast<MenuLink*>(page.first->next->next);
    auto* keyA = static_cast<MenuLink*>(linkA->page->first);
    EXPECT_EQ(MenuGroup::Count(keyA->page), 2);
    auto* linkB = static_cast<MenuLink*>(page.last);
    auto* keyB = static_cast<MenuLink*>(linkB->page->first);
    EXPECT_EQ(MenuGroup::Count(keyB->page), 1) << "only the entry with a level record";

    const uint64_t given = 99;
    PlayerEntryMenu::Build(&page, &given);
    EXPECT_EQ(page.stamp, 99u);
    EXPECT_EQ(MenuGroup::Count(&page), 4) << "a rebuild replaces the items";
    EntryTableA::Set(nullptr);
    EntryTableB::Set(nullptr);
    EXPECT_EQ(PlayerEntryMenu::Checksum(), 0u);
}

}  // namespace
