#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module1.h"
#include "behaviour/modules/behaviour_module3.h"
#include "behaviour/modules/behaviour_module4.h"
#include "behaviour/modules/behaviour_module5.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/messages.h"
#include "tasks/task_controller.h"

namespace {

// A task that keeps the ids of the messages handed to it.
struct ListenerParams {
    static constexpr uint64_t kTypeId = 0x71573e4e00000097;
    uint64_t type = kTypeId;
};
class Listener : public TaskNode {
public:
    explicit Listener(const ListenerParams* /*record*/) {
        TaskNode::Construct(this, ListenerParams::kTypeId);
    }
    void OnMessage(NamedMessage* message) override { heard.push_back(message->id); }
    std::vector<uint64_t> heard;
};
TaskTypeDescriptor g_listener{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_listener, "ListenerOfVariantE", ListenerParams::kTypeId,
                               CreateTaskNode<Listener, ListenerParams>, sizeof(Listener),
                               sizeof(ListenerParams), kTaskNodeTypeId);
    return true;
}();

constexpr uint64_t kOther = 0x1234;

// The running task hears what the module does not take for itself; the messages a module
// answers or acts on stay with it (module 5 hands every message on after its own cases).
TEST(VariantEMessagesTest, EachModuleHandsTheMessagesItDoesNotTakeToTheRunningTask) {
    ScopedAssertThrow assertThrow;
    struct Case {
        int32_t slot;
        uint64_t message;
        bool handedOn;
    };
    const Case cases[] = {
        {1, kOther, true},
        {3, kOther, true},
        {3, BehaviourModule3::kWatchQuery, false},
        {3, BehaviourModule3::kForceWatchMessage, false},
        {4, kOther, true},
        {4, BehaviourModule4::kRefollowMessage, false},
        {5, kOther, true},
        {5, BehaviourModule5::kActionStateQuery, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << k.slot << ", message " << std::hex << k.message);
        EntityClock clock{0, GameTime{1000} << 32, 0};
        VariantRequiredEntry entry;
        CharacterVariantE character;
        character.clock = &clock;
        character.requiredEntry = &entry;
        BehaviourModule* module = BuildBehaviourModule(k.slot);
        ASSERT_NE(module, nullptr);
        module->owner = &character;
        ASSERT_TRUE(StateRunner::Init(&module->runner, module, module->GetLargestStateSize(), 0));
        ListenerParams params;
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, ListenerParams::kTypeId, &params,
                                             sizeof params));
        auto* listener =
            static_cast<Listener*>(TaskControllerBase::GetCurrentState(character.taskController));
        ASSERT_NE(listener, nullptr);

        NamedMessage message;
        message.id = k.message;
        module->OnMessage(&character, &message);
        EXPECT_EQ(listener->heard.size(), k.handedOn ? 1u : 0u);
        StateRunner::Stop(&module->runner);
        delete module;
        TaskControllerBase::Clear(character.taskController);
    }
}

TEST(VariantEMessagesTest, Module1AsksForTheRequiredEntryBeforeItHandsAMessageOn) {
    ScopedAssertThrow assertThrow;
    EntityClock clock{0, GameTime{1000} << 32, 0};
    CharacterVariantE character;
    character.clock = &clock;
    BehaviourModule1 module;
    module.owner = &character;
    NamedMessage message;
    message.id = kOther;
    EXPECT_ANY_THROW(module.OnMessage(&character, &message)) << "no required entry is a failed check";
}

}  // namespace
