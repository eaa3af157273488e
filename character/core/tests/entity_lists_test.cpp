/*
 * Counts and reads entity lists against characters placed in a fixture world. GetCount rebuilds a
 * list at most once per value of the clock's frame counter, and GetItem then hands out script ids
 * from that result. Each test therefore places its characters with Of, calls Settle, and counts
 * before it reads items. A list already counted in a frame needs the counter raised before a
 * changed filter or setting shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "character/core/entity_list.h"
#include "world/tests/world_fixture.h"

namespace {

class Blockable : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

// Counts its rebuilds through the accept test's calls.
class CountingList : public EntityList {
public:
    bool Accepts(const WorldEntity* /*entity*/) const override {
        ++asked;
        return true;
    }
    // Mutable because Accepts is const. It grows by one per entity asked about, so one rebuild
    // over two characters adds 2.
    mutable int32_t asked = 0;
};

class EntityLists : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    }
    void TearDown() override {
        // Cleared before the base tears down, so the locator does not keep pointing at the
        // fixture's manager.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
    Blockable* Of(uint8_t team, uint64_t scriptId) {
        Blockable* c = EnterAt<Blockable>(0.0f);
        c->team = team;
        c->scriptId = scriptId;
        return c;
    }
    static uint64_t Payload(const TypedValue& v) {
        uint64_t id = 0;
        std::memcpy(&id, v.payload, sizeof(id));
        return id;
    }
};

TEST_F(EntityLists, TwoCountsInAFrameRebuildOnceAndItemsGiveScriptIds) {
    Of(1, 0x11);
    Of(2, 0x22);
    Settle();
    CountingList list;
    EXPECT_EQ(EntityList::GetCount(&list), 2u);
    EXPECT_EQ(EntityList::GetCount(&list), 2u);
    EXPECT_EQ(list.asked, 2) << "one rebuild";
    TypedValue item;
    EntityList::GetItem(&list, &item, 1);
    EXPECT_EQ(item.tag, 7);
    EXPECT_EQ(Payload(item), 0x22u);
    // Index 2 equals the count, so it is the first out of range; the cast turns -1 into
    // 4294967295. The item still holds 0x22 from the read above, so a zero payload shows that
    // GetItem overwrites it.
    for (const uint32_t index : {2u, 128u, static_cast<uint32_t>(-1)}) {
        EntityList::GetItem(&list, &item, index);
        EXPECT_EQ(item.tag, 7);
        EXPECT_EQ(Payload(item), 0u) << index;
    }
    clock_->frameCounter += 1;
    EXPECT_EQ(EntityList::GetCount(&list), 2u);
    EXPECT_EQ(list.asked, 4) << "a new frame rebuilds";
}

TEST_F(EntityLists, AGoneEntityGivesPayloadZero) {
    Of(1, 0x11);
    Settle();
    EntityList list;
    ASSERT_EQ(EntityList::GetCount(&list), 1u);
    // The frame counter stays put, so the count of 1 stands and index 0 is still in range; the
    // zero comes from the entity being gone.
    DestroyCharacters();
    TypedValue item;
    EntityList::GetItem(&list, &item, 0);
    EXPECT_EQ(Payload(item), 0u);
}

TEST_F(EntityLists, TheTeamMaskTakesTheTeamsOfItsBitsModulo32) {
    Of(5, 1);
    Of(6, 2);
    Of(37, 3);  // 37 mod 32 = 5
    Settle();
    TeamMaskEntityList list;
    list.filterValue = 1u << 5;
    ASSERT_EQ(EntityList::GetCount(&list), 2u);
    TypedValue item;
    EXPECT_EQ(Payload(*EntityList::GetItem(&list, &item, 0)), 1u);
    EXPECT_EQ(Payload(*EntityList::GetItem(&list, &item, 1)), 3u);
    // A later frame that keeps fewer: the slot past the count still holds a live handle.
    list.filterValue = 1u << 6;
    // Without this step the list would keep the two entities it found with the earlier mask.
    clock_->frameCounter += 1;
    ASSERT_EQ(EntityList::GetCount(&list), 1u);
    EXPECT_EQ(Payload(*EntityList::GetItem(&list, &item, 0)), 2u);
    EXPECT_EQ(Payload(*EntityList::GetItem(&list, &item, 1)), 0u) << "past the count";
}

TEST_F(EntityLists, RelationToTeamTwoAlliedBeforeHostileElseOther) {
    TeamRelationTable* table = TeamRelations::GetTable();
    TeamRelations::Reset(table);
    TeamRelations::SetAllied(table, 2, 7, true);
    TeamRelations::SetHostile(table, 2, 7, true);  // allied wins
    TeamRelations::SetHostile(table, 2, 8, true);
    Of(7, 1);
    Of(8, 2);
    Of(9, 3);
    Settle();
    // Indexed by relation, with slot 0 unused: 1 finds allied team 7 (id 1), 2 finds unrelated
    // team 9 (id 3), 3 finds hostile team 8 (id 2).
    const uint64_t expected[] = {0, 1, 3, 2};
    for (uint32_t relation = 1; relation <= 3; ++relation) {
        RelationEntityList list;
        list.filterValue = relation;
        ASSERT_EQ(EntityList::GetCount(&list), 1u) << relation;
        TypedValue item;
        EXPECT_EQ(Payload(*EntityList::GetItem(&list, &item, 0)), expected[relation]) << relation;
    }
    TeamRelations::Reset(table);
}

TEST_F(EntityLists, TheRebuildAsksAboutBlockedEntitiesAndKindClasses) {
    class ActingOnly : public EntityList {
    public:
        bool IncludesBlocked() const override { return false; }
    };
    Of(1, 1)->blocked = true;
    Of(1, 2);
    Settle();
    ActingOnly acting;
    EXPECT_EQ(EntityList::GetCount(&acting), 1u);
    EntityList all;
    EXPECT_EQ(EntityList::GetCount(&all), 2u);

    EntityList kinds;
    // 0x02 is bit 1, which pairs with the index 1 given to SetListKindClass below.
    kinds.kindFlags = 0x02;
    EXPECT_EQ(EntityList::GetCount(&kinds), 0u) << "no class for bit 1";
    WorldEntityManager::SetListKindClass(1, Character::Descriptor());
    clock_->frameCounter += 1;
    EXPECT_EQ(EntityList::GetCount(&kinds), 2u);
    // The class is set on the manager's type, not on this list, so it is taken back for later
    // tests.
    WorldEntityManager::SetListKindClass(1, nullptr);
}

}  // namespace
