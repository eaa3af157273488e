// The developer launch commands in a whole run on the default start-up data: each of six
// commands is run on its own spawned character once the script's halts are over, and each task
// starts and ends as its type's steps say for what the default world holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/world_step_run.h"
#include "character/class/character.h"
#include "character/variants/character_variant_finals_ca.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world_build.h"
#include "tasks/move_to_task.h"
#include "tasks/task1d63.h"
#include "tasks/task4dbd.h"
#include "tasks/task69b1.h"
#include "tasks/task8176.h"
#include "tasks/task_controller.h"
#include "tasks/task_launch_item.h"
#include "tasks/taske1f4.h"
#include "tasks/taskf192.h"

namespace {

// Within the locomotion's arrival radius, so a walk there arrives at its first step whatever
// the frame step.
constexpr Vec4 kBeside{0.4f, 0.0f, 0.0f, 0.0f};

struct Launch {
    const char* command;
    const TaskTypeDescriptor* (*type)();
    bool withTarget = false;
    // The stop command accepts only third-variant characters: it takes the carrier.
    bool variantC = false;
    Character* character = nullptr;
    bool started = false;
    uint64_t endedBefore = 0;
};

struct LaunchRun {
    bool launched = false;
    TaskLaunchItem item;
    std::vector<Launch> launches;
};
LaunchRun* g_run = nullptr;

int32_t CommandIndex(const TaskLaunchItem& item, const char* label) {
    for (int32_t i = 0; i < item.count; ++i)
        if (std::string(item.commands[i]->Label()) == label) return i;
    return -1;
}

// Once the data's script has halted its characters (each halt is a stop task of the default
// module, which would replace a launched task), runs each command on a character of its own
// that has no task and no module of its own (the stop command on the third-variant carrier,
// the others on watchers),
// the follow command with the next watcher as its target, each at a point beside it.
void LaunchStep() {
    LaunchRun& run = *g_run;
    if (run.launched) return;
    std::vector<Character*> characters;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities)
        if (Character* c = Character::Cast(handle.Resolve()); c != nullptr && c->taskController != nullptr)
            characters.push_back(c);
    // The script halts every watcher; the carrier, the escort (of variant A's final class), the
    // keeper (variant E) and the marker character (variant A's second final class) take no
    // stop task.
    const auto halted = [](Character* c) {
        return CharacterVariantC::CastAny(c) == nullptr && CharacterVariantA1::CastAny(c) == nullptr &&
               CharacterVariantE::CastAny(c) == nullptr && CharacterVariantA2::CastAny(c) == nullptr;
    };
    uint64_t watchers = 0;
    for (Character* c : characters)
        if (halted(c)) ++watchers;
    const uint64_t halts = Task1D63::StaticType()->started.load();
    if (watchers == 0 || halts < watchers || Task1D63::StaticType()->ended.load() < halts) return;
    run.launched = true;
    std::vector<Character*> idle;
    Character* carrier = nullptr;
    for (Character* c : characters) {
        if (TaskControllerBase::GetCurrentState(c->taskController) != nullptr) continue;
        // A module that takes its character back once the halt is over (an aim watcher's 59, a
        // marker placer's 46) would replace the launched task.
        if (Character::TypeListsModule(c, 59) || Character::TypeListsModule(c, 46)) continue;
        if (CharacterVariantC::CastAny(c) != nullptr && CharacterVariantD::CastAny(c) == nullptr)
            carrier = c;
        else if (halted(c))
            idle.push_back(c);
    }
    size_t next = 0;
    for (Launch& launch : run.launches) {
        if (!launch.variantC && next >= idle.size()) return;
        Character* c = launch.variantC ? carrier : idle[next++];
        if (c == nullptr) continue;
        launch.character = c;
        WorldEntity* target = launch.withTarget && next < idle.size() ? idle[next] : nullptr;
        const TaskTypeDescriptor* type = launch.type();
        const uint64_t startedBefore = type->started.load();
        launch.endedBefore = type->ended.load();
        run.item.current = CommandIndex(run.item, launch.command);
        run.item.OnButton(TaskLaunchItem::kRunButton, c, target, c->transform.position + kBeside);
        launch.started = type->started.load() > startedBefore;
    }
}

class LaunchRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        TaskTypeRegistry::ResetCounts();
        run_.launches = {
            {"4DBD", &Task4DBD::StaticType, true}, {"F192", &TaskF192::StaticType},
            {"8176", &Task8176::StaticType},       {"69B1", &Task69B1::StaticType},
            {"E1F4", &TaskE1F4::StaticType},       {"1D63", &Task1D63::StaticType, false, true},
        };
        g_run = &run_;
        StepEachWorldUpdate(&LaunchStep);
    }
    void TearDown() override {
        WorldStepRunTest::TearDown();
        g_run = nullptr;
    }

    LaunchRun run_;
};

TEST_F(LaunchRunTest, EachCommandsTaskStartsOnASpawnedCharacterAndEndsWithItsResult) {
    ASSERT_EQ(RunProgram({"game", "-engineframes=200"}), 0);
    ASSERT_TRUE(run_.launched) << "every character was halted once";
    const struct {
        uint32_t status;
        uint64_t result;
    } expected[] = {
        {kTaskFinished, Task4DBD::kObjectGone},     // the target entity owns no world object
        {kTaskFinished, TaskF192::kObjectMissing},  // no usable object lies near the point
        {kTaskCompleted, 0},                        // the walk arrives
        {kTaskCompleted, 0},                        // the walk arrives, acting on the way
        {kTaskCompleted, 0},                        // nothing plays: the watch ends at once
        {kTaskCompleted, 0},                        // the carrier stands at rest
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Launch& launch = run_.launches[i];
        SCOPED_TRACE(launch.command);
        ASSERT_NE(launch.character, nullptr) << "a character without a task for each command";
        EXPECT_TRUE(launch.started);
        const TaskTypeDescriptor* type = launch.type();
        EXPECT_EQ(type->ended.load(), launch.endedBefore + 1);
        EXPECT_EQ(type->lastStatus.load(), expected[i].status);
        EXPECT_EQ(type->lastResult.load(), expected[i].result);
    }
    EXPECT_NE(CharacterVariantC::CastAny(run_.launches.back().character), nullptr);
}

}  // namespace
