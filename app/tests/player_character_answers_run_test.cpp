// What the player's character answers the entity types in a whole run: with the first watcher
// as the player keeping an entity under the definition the preloader loads, the preloader stays
// active to the end instead of letting the definition go.

#include <gtest/gtest.h>

#include "app/tests/preloader_summary.h"
#include "app/tests/world_step_run.h"
#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kFirstWatcher = 101;
constexpr uint64_t kTriggerId = 731;

class PlayerCharacterAnswersRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        ResetPreloaderCounts();
    }
};

// The watcher plays and keeps the view trigger under whatever definition the first preloader
// handles.
void KeepTheDefinition() {
    auto* watcher = Character::Cast(World::FindEntityById(kFirstWatcher));
    const WorldEntity* kept = World::FindEntityById(kTriggerId);
    PreloaderSet* set = GetPreloaderSet();
    if (watcher == nullptr || kept == nullptr || set->count == 0) return;
    SetPlayerCharacter(watcher);
    for (uint64_t id : {set->items[0]->currentId, set->items[0]->pendingId})
        if (id != 0) KeyedEntityDirectory::Keep(&watcher->keyedEntities, id, kept->GetHandle());
}

TEST_F(PlayerCharacterAnswersRunTest, APlayerKeepingTheDefinitionsEntityKeepsThePreloaderActive) {
    StepEachWorldUpdate(&KeepTheDefinition);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    const std::optional<PreloaderCounts> line = PreloaderCountsFromRun(capture.Lines());
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->loaded, 1);
    EXPECT_EQ(line->applied, 1);
    EXPECT_EQ(line->released, 0) << "the player still has it";
}

}  // namespace
