/*
 * Checks both ends of a character's life: the values it starts with, and what it sends, releases
 * and unregisters when it is destroyed. The destruction tests put the character in an inner block,
 * so that the closing brace runs the destructor and the results can be read after it. A Witness
 * receives the direct message at once, while the event waits in the global queue until Pump hands
 * it to RecordEvent. Queue, listeners, session flag and service counters are shared by the
 * process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/guarded_records.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/aim_helper_entity.h"
#include "engine/actors/character_agent.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/render/effect_component.h"
#include "engine/world/entity_spawner.h"
#include "engine/world/messages.h"
#include "engine/world/tick_registry.h"
#include "engine/world/world.h"
#include "engine/world/world_sync.h"
#include "navigation/inventory.h"
#include "tasks/task_controller.h"

namespace {

TEST(CharacterConstruction, StartsWithTheDocumentedDefaults) {
    ScopedAssertThrow assertThrow;
    const Character c;
    // The 16 bytes are compared as one block, so a stray value in a byte that should start at zero
    // fails too.
    const uint8_t status[16] = {12, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(c.statusFlags, status, sizeof(status)), 0);

    // Fields of different widths are widened to int64_t so that one loop can compare them. EXPECT
    // lets the loop go on after a mismatch, and the text names each field that is wrong.
    const struct {
        const char* what;
        int64_t value;
        int64_t expected;
    } cases[] = {
        {"baseFlags", c.baseFlags, 0x20},
        {"activeModuleIndex", c.activeModuleIndex, -1},
        {"pendingModuleIndex", c.pendingModuleIndex, -1},
        {"lastEndedModuleIndex", c.lastEndedModuleIndex, -1},
        {"reportedModuleIndex", c.reportedModuleIndex, 63},
        {"indexedRecordIndex", c.indexedRecordIndex, -1},
        {"hitFeedbackFlag", c.hitFeedbackFlag, 0},
        {"endRequestAllowed", c.endRequestAllowed, 1},
        {"areaHandle.id", c.areaHandle.id, -1},
        {"areaHandle.slot", c.areaHandle.slot, -1},
        {"navAgent.index", c.navAgent.index, -1},
        {"navAgent.mode", c.navAgent.mode, 13},
        {"tickRegistryIndex", c.tickRegistryIndex, -1},
        {"lookAtIndex", c.lookAtIndex, -1},
        {"usedObjectIndex", c.usedObjectIndex, -1},
        {"entityFlags bit 0 (kept out of events)", c.flags & 0x01, 0},
        {"character flag bit 3", c.flags2 & 0x08, 0x08},
        {"stampB", c.stampB, kNeverTime},
        {"stampC", c.stampC, kNeverTime},
        {"selectionStamp", c.selectionStamp, kNeverTime},
        {"holdUntilA", c.holdUntilA, kNeverTime},
        {"targetRequest.storedStatus", c.targetRequest.storedStatus, 1},
        {"targetRequest.flags", c.targetRequest.flags, 4},
        {"targetRequest.nextCoinFlip", c.targetRequest.nextCoinFlip, kNeverTime},
        {"interactionKindWords[82]", c.interactionKindWords[82], -1},
        {"itemState.code", c.itemState.code, 417},
        {"control.kind", static_cast<int64_t>(c.control.kind), 3},
        {"offlineAtConstruction", c.offlineAtConstruction, 1},
        {"control.aimOverride transform at the identity",
         static_cast<int64_t>(c.control.aimOverride.overrideTransform.position.w), 1},
    };
    for (const auto& k : cases) EXPECT_EQ(k.value, k.expected) << k.what;

    EXPECT_EQ(c.aimHelper, nullptr);
    EXPECT_EQ(c.layoutObject, nullptr);
    EXPECT_EQ(c.agent, nullptr);
    EXPECT_EQ(c.behaviourModules, nullptr);
    // The storage starts on its own inline buffer rather than on a heap block.
    EXPECT_EQ(c.navAgent.extra.storage, c.navAgent.extra.inlineStorage);
    ASSERT_NE(c.taskController, nullptr);
    EXPECT_FALSE(NamedRef::IsSet(&c.taskController->definitionRef));
}

TEST(CharacterConstruction, AFailedTaskControllerAllocationLeavesItNull) {
    ScopedAssertThrow assertThrow;
    FailingHeap heap;
    heap.FailAllocation(1);
    // Makes the failing heap current while the character is built. Declared between the heap and
    // the character, it also stays in force until the destructor has run with the null controller.
    ScopedHeap scope(&heap);
    const Character c;
    EXPECT_EQ(c.taskController, nullptr);
}

TEST(CharacterConstruction, TheLiveCountReturnsAndThePeakNeverFalls) {
    ScopedAssertThrow assertThrow;
    // Measured from the present count rather than from zero, since the counter is shared by the
    // process. The peak is compared with "at least" because an earlier test may have reached a
    // higher one.
    const int32_t live = Character::liveCharacterCount;
    {
        Character a;
        Character b;
        EXPECT_EQ(Character::liveCharacterCount, live + 2);
        EXPECT_GE(Character::peakCharacterCount, live + 2);
    }
    EXPECT_EQ(Character::liveCharacterCount, live);
    EXPECT_GE(Character::peakCharacterCount, live + 2);
}

// Records what a destroyed character sends and what it releases.
class Witness : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override { messages.push_back(message->id); }
    std::vector<uint64_t> messages;
};

// What the last event carried. The values are overwritten by each event and only count adds up, so
// a test that expects one event checks count as well.
struct SeenEvent {
    int32_t count = 0;
    int32_t tags[4] = {};
    uint64_t id = 0;
    bool depleted = false;
    uint64_t third = 0;
};
void RecordEvent(void* context, NamedMessage* message) {
    auto* seen = static_cast<SeenEvent*>(context);
    ++seen->count;
    // Reads four tags although only three values are used: the fourth shows that nothing was sent
    // after the third argument.
    for (int32_t i = 0; i < 4; ++i) seen->tags[i] = message->Arg(i).tag;
    seen->id = message->Arg(0).GetKey();
    seen->depleted = message->Arg(1).GetBool();
    seen->third = message->Arg(2).GetKey();
}

// A global count, because the module is gone by the time the test wants to ask about it.
int g_modulesDestroyed = 0;
class CountedModule : public BehaviourModule {
public:
    ~CountedModule() override { ++g_modulesDestroyed; }
};

class CharacterDestruction : public ::testing::Test {
protected:
    void SetUp() override {
        // Characters destroyed by earlier tests also post this event, and leftovers would spoil
        // the counts that Pump returns.
        GetGlobalMessageQueue()->Clear();
        RegisterNamedMessageListener(kCharacterDestroyedEvent, &RecordEvent, &seen_);
        Service19::Reset();
        TemplateService::ResetTemplates();
        g_modulesDestroyed = 0;
    }
    void TearDown() override {
        UnregisterNamedMessageListener(kCharacterDestroyedEvent, &RecordEvent, &seen_);
        GetGlobalMessageQueue()->Clear();
        // The session test sets this flag and leaves it to the tear-down to clear, so it is
        // cleared even when an assertion ends that test early.
        NetworkSessionFlag = 0;
        Service19::Reset();
        Entity::FlushRemovalRequests();
        TemplateService::ResetTemplates();
    }

    ScopedAssertThrow assertThrow_;
    SeenEvent seen_;
};

TEST_F(CharacterDestruction, ANeverSpawnedCharacterSendsItsMessageAndEvent) {
    Witness witness;
    uint64_t scriptId = 0;
    {
        Character c;
        c.scriptId = scriptId = 0x1234;
        c.engineKey = 0xabcd;
        c.notifyHandle = witness.GetHandle();
    }
    // Checked before Pump runs: this message goes straight to the notified entity, without passing
    // through the queue.
    EXPECT_EQ(witness.messages, std::vector<uint64_t>{kCharacterDestroyedMessage});
    ASSERT_EQ(GetGlobalMessageQueue()->Pump(), 1);
    EXPECT_EQ(seen_.count, 1);
    EXPECT_EQ(seen_.id, scriptId);
    EXPECT_EQ(seen_.third, 0xabcdu);
    const int32_t offlineTags[4] = {ValueTag::Key, ValueTag::Bool, ValueTag::Key, ValueTag::None};
    EXPECT_EQ(std::memcmp(seen_.tags, offlineTags, sizeof(offlineTags)), 0);
}

TEST_F(CharacterDestruction, TheEventSaysWhetherTheCharacterWasDepleted) {
    // Takes both sides of the limit: 0 points count as depleted, 1 point does not.
    for (const int32_t points : {0, 1}) {
        SCOPED_TRACE(points);
        {
            Character c;
            VitalsComponent::SetPoints(&c.vitals, points);
        }
        ASSERT_EQ(GetGlobalMessageQueue()->Pump(), 1);
        EXPECT_EQ(seen_.depleted, points == 0);
    }
}

TEST_F(CharacterDestruction, InASessionTheThirdArgumentIsTheSessionIndex) {
    NetworkSessionFlag = 1;
    { Character c; }
    ASSERT_EQ(GetGlobalMessageQueue()->Pump(), 1);
    EXPECT_EQ(seen_.tags[2], 2);
}

TEST_F(CharacterDestruction, ReleasesWhatItOwnsAndHandsTheAttachedEntityBack) {
    // Static because a local class cannot use the enclosing function's automatic variables. It
    // keeps its value between runs, hence the reset below.
    static int released = 0;
    struct CountedInventory : Inventory {
        ~CountedInventory() override { ++released; }
    };
    released = 0;
    Service19::syncFlag = 1;
    {
        // Outlives the character, so that the effect of the destructor on the attached entity can
        // still be read.
        Witness attached;
        {
            Character c;
            c.inventory = new CountedInventory;
            c.behaviourModules = new BehaviourModuleTable;
            // The character owns the table and the table its modules, so destroying the character
            // must delete this one exactly once.
            BehaviourModuleTable::SetModule(c.behaviourModules, &c, 4, new CountedModule);
            c.attachedEntity = attached.GetHandle();
        }
        EXPECT_EQ(attached.touched, 1);
        EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(g_modulesDestroyed, 1);
    EXPECT_EQ(Service19::SyncCount(), 2);  // around the inventory's release
    EXPECT_EQ(TemplateService::ReleasedCount(), 1);
}

TEST_F(CharacterDestruction, GivesBackEveryBlockItHolds) {
    { Character warm; }  // whatever a first character leaves behind in the process
    // Queued events take memory too, so the queue is emptied before both readings and only the
    // character's own blocks can make a difference.
    GetGlobalMessageQueue()->Clear();
    const size_t before = GetDefaultAllocator()->BytesInUse();
    {
        Character c;
        // The capacity is set together with the block, which has room for exactly three records.
        c.guardedCapacity = 3;
        c.guardedObject = static_cast<GuardedRecord*>(MemAlloc(3 * sizeof(GuardedRecord)));
        c.contactBlock = static_cast<void**>(MemAllocAligned(sizeof(void*) * 5, 16));
        // Built in memory from MemAlloc so that it is counted by the allocator the test measures.
        c.ownedEffectComponent = new (MemAlloc(sizeof(EffectComponent))) EffectComponent{};
        // Two fields now name the same component, but only the owning one may free it.
        c.effectComponent = c.ownedEffectComponent;
    }
    GetGlobalMessageQueue()->Clear();
    EXPECT_EQ(GetDefaultAllocator()->BytesInUse(), before);
}

TEST_F(CharacterDestruction, LeavesTheEngineTickRegistry) {
    int32_t index = TickRegistry::kNone;
    {
        Character c;
        // The index is copied out because the test needs it after the character, and its field,
        // are gone.
        c.tickRegistryIndex = index = TickRegistry::Add(&c);
        ASSERT_NE(index, TickRegistry::kNone);
    }
    EXPECT_EQ(TickRegistry::Get(index), nullptr);
}

}  // namespace
