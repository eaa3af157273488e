#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/task1d63.h"
#include "tasks/task_controller.h"

namespace {

// A character whose current target the test names.
class Holder : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// The stop task completes at once on a character at rest, leaving its movement alone;
// otherwise it stops the movement and completes once the scripted stance and the target are
// gone.
TEST(StopTaskTest, ItCompletesOnceTheCharacterRestsAndStopsItOnlyWhenItDoesNot) {
    ScopedAssertThrow assertThrow;
    int32_t anchor = 0;
    const struct {
        const char* what;
        bool stance;
        bool target;
    } cases[] = {{"at rest", false, false},
                 {"in a scripted stance", true, false},
                 {"with a target", false, true},
                 {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Holder character;
        Entity::SetStateFlagE(&character, c.stance);
        character.target = c.target ? &anchor : nullptr;
        Locomotion::SetMoveState(&character, Locomotion::kMoving);
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 1, Task1D63::kTypeId, nullptr, 0));
        const TaskNode* task = TaskControllerBase::GetCurrentState(character.taskController);
        const bool resting = !c.stance && !c.target;
        EXPECT_EQ(task == nullptr, resting) << "a resting character completes it in its start";
        EXPECT_EQ(Locomotion::GetMoveState(&character), resting ? Locomotion::kMoving : Locomotion::kIdle);
        if (resting) {
            EXPECT_EQ(Task1D63::StaticType()->lastStatus.load(), kTaskCompleted);
            continue;
        }
        Entity::SetStateFlagE(&character, false);
        TaskControllerBase::Update(character.taskController);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController) == nullptr, !c.target)
            << "a target still held keeps it running";
        character.target = nullptr;
        TaskControllerBase::Update(character.taskController);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController), nullptr);
        EXPECT_EQ(Task1D63::StaticType()->lastStatus.load(), kTaskCompleted);
        Locomotion::Forget(&character);
    }
}

}  // namespace
