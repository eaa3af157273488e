#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/world/world.h"
#include "world/tests/world_fixture.h"
#include "world/world_entity_manager.h"

namespace {

class FactTableWorld : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
};

// The hostile-object fact sums what the world counts in each of teams 0 to 14 that the
// character regards as hostile: team 15 and the teams it does not are left out.
TEST_F(FactTableWorld, TheHostileObjectCountSumsTeamsZeroToFourteen) {
    Character* c = EnterAt(0.0f);
    c->team = 1;
    const struct {
        uint8_t team;
        int32_t objects;
        bool hostile;
    } teams[] = {{0, 1, true}, {14, 2, true}, {15, 4, true}, {3, 8, false}};
    for (const auto& k : teams) {
        for (int32_t i = 0; i < k.objects; ++i) GiveSnapshot(EnterAt(1.0f), k.team, 1.0f);
        TeamRelations::SetHostile(TeamRelations::GetTable(), c->team, k.team, k.hostile);
    }
    Settle();
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeInt(1));
    clock_->frameCounter = 41;
    ASSERT_TRUE(Character::RefreshFacts(c));
    const uint64_t key = 0x5b2afdcfd1fcbad3;
    TypedValue value;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value));
    EXPECT_EQ(value.GetInt(), 3);
}

}  // namespace
