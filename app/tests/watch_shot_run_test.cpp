// After a bounded run of the program with the default data, a watcher's action with the sling it
// carries, at a hostile watcher, goes through the sling's engine component and lands on the
// hostile as a hit from the data's shot, which places an impact effect on the struck part.

#include <gtest/gtest.h>

#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/core/hit_run_counts.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/effects/effect_entity.h"
#include "engine/world/item_component.h"
#include "engine/world/item_entity.h"
#include "engine/world/world.h"
#include "entities/types/impact_effects.h"
#include "tools/owned_effects.h"

namespace {

class WatchShotRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetImpactCounts();
        ResetImpactRateRecords();
        HitRunCounts::Reset();
    }
    void TearDown() override {
        ResetImpactRateRecords();
        EndProgramRunForTests();
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(WatchShotRunTest, AForcedHitWithTheSlingLandsOnTheHostileAsTheDataShot) {
    ASSERT_EQ(RunProgram({"game", "-engineframes=40", "-framestep=0.0333", "-workers", "1"}), 0);
    Character* shooter = nullptr;
    Character* hostile = nullptr;
    for (Character* character : BuiltCharacters()) {
        if (shooter == nullptr && character->team == 3) shooter = character;
        if (hostile == nullptr && character->team == 4) hostile = character;
    }
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(hostile, nullptr);
    auto* sling = static_cast<ItemEntity*>(shooter->GetPrimaryItem());
    ASSERT_NE(sling, nullptr);
    // The item-action task equips the first carried item: the sling.
    Character::EquipSuitableItem(shooter, 1);
    ASSERT_NE(shooter->GetActionRecord(), nullptr) << "the sling is in hand";
    EXPECT_EQ(sling->component.hitDefinition, HashName64("source.watch_shot"));

    const ImpactCounts before = GetImpactCounts();
    const int64_t performed = sling->component.performed;
    shooter->forcedResultCount = 1;
    ASSERT_TRUE(shooter->PerformActionOnTarget(hostile, nullptr, false));
    EXPECT_EQ(shooter->forcedResultCount, 0);
    EXPECT_EQ(sling->component.performed, performed + 1);
    EXPECT_EQ(sling->component.lastPerformed.target.Resolve(), hostile);
    EXPECT_EQ(sling->component.hitsDelivered, 1);
    EXPECT_EQ(GetImpactCounts().ruled, before.ruled + 1) << "the hostile took the shot's effects";
    const std::vector<EffectEntity*> effects = EffectsOwnedBy(hostile);
    EXPECT_EQ(effects.size(), 1u) << "one effect, on the struck part";
    for (EffectEntity* effect : effects) Entity::Destroy(effect);
    ReleaseGameBuild();
}

}  // namespace
