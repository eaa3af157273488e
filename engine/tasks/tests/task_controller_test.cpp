/*
 * Tests the task controller and the TaskNode helpers with probe tasks that count their starts,
 * updates, ends and frees. A static initialiser registers the probe types, so the tests push them
 * by type id. Fixture tests build a controller in a raw block, reset the counters and check at the
 * end that no live node is left over. The TaskNodeTest cases instead put probes on the stack and
 * call the node helpers on them without a controller.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"

namespace {

// What the nodes of these tests did, counted per kind of node.
struct Counts {
    int32_t starts = 0;
    int32_t updates = 0;
    int32_t ends = 0;
    // Counted in the destructor, apart from ends, so a test can tell a node that has ended from
    // one whose memory is gone.
    int32_t freed = 0;
};
// Shared by the nodes of a kind, so totals run on across replaced nodes until SetUp resets them.
Counts g_parent;
Counts g_child;

struct ProbeParams {
    uint64_t type = 0;
    int32_t value = 7;      // the default a record-less push keeps
    int32_t finishAt = -1;  // the update on which the node finishes itself (-1: never)
    uint8_t pushChild = 0;  // OnStart pushes a child
    uint8_t finishInStart = 0;
};

constexpr uint64_t kParentType = 0x7a50000000000001;
constexpr uint64_t kChildType = 0x7a50000000000002;
constexpr uint64_t kAbstractType = 0x7a50000000000003;
constexpr uint64_t kFailingType = 0x7a50000000000004;
constexpr uint64_t kOtherType = 0x7a50000000000005;
constexpr uint64_t kResult = 0xabcdef;
constexpr uint64_t kEndChildMessage = 0x7a50000000000010;

// A task whose behaviour is set by its parameter record. It finishes in OnStart, on a chosen
// update or not at all, and can push a child of its own.
class Probe : public TaskNode {
public:
    explicit Probe(const ProbeParams* record, uint64_t type, Counts* counts) : counts(counts) {
        TaskNode::Construct(this, type);
        // Copies the record, so the caller may change or drop its own afterwards. Without one, the
        // member defaults of ProbeParams stay.
        if (record != nullptr) params = *record;
    }
    ~Probe() override {
        ++counts->freed;
        TaskNode::Destroy(this);
    }

    void OnStart() override {
        TaskNode::OnStart();
        ++counts->starts;
        if (params.pushChild != 0) {
            ProbeParams child;
            // The child finishes itself on its first update. This record is a local, which works
            // because PushSubTask copies it before returning.
            child.finishAt = 1;
            TaskNode::PushSubTask(this, kChildType, &child);
        }
        if (params.finishInStart != 0) TaskNode::Finish(this, kResult);
    }
    void OnEnd() override {
        // The base step ends the sub-task first, so a running child is counted as ended before its
        // parent.
        TaskNode::OnEnd();
        ++counts->ends;
    }
    // Ends the sub-task and replies with its result, read after the ending as a handler may.
    void OnMessage(NamedMessage* message) override {
        // Recorded before the early return, so a message the probe does not answer still shows
        // which arguments arrived.
        heardArgs = message->argCount;
        heardSecond = message->Arg(1).GetInt();
        if (message->id != kEndChildMessage || subTask == nullptr) return;
        // EndSubTask clears subTask, so the pointer is kept here to read the result afterwards.
        // That read relies on the surrounding operation delaying the free.
        const TaskNode* child = subTask;
        TaskNode::EndSubTask(this);
        freedInHandler = g_child.freed;
        message->result = TypedValue::MakeKey(child->resultId);
    }
    void Update() override {
        ++counts->updates;
        // The count belongs to the kind and not to this node, so finishAt = 2 means the second
        // update of that kind since the counters were reset.
        if (counts->updates != params.finishAt) return;
        TaskNode::Finish(this, kResult);
        // Written after the finish: the node must still be alive here.
        lastWord = 0x5a5a;
    }

    Counts* counts;
    ProbeParams params;
    uint32_t lastWord = 0;
    // The -1 values mean that no handler got this far, which keeps them apart from a real count of
    // 0.
    int32_t freedInHandler = -1;
    int32_t heardArgs = -1;
    int32_t heardSecond = -1;
};

// The two subclasses fix the type id and counters, giving the constructor that takes just a
// record, as CreateTaskNode needs.
class ParentProbe : public Probe {
public:
    explicit ParentProbe(const ProbeParams* record) : Probe(record, kParentType, &g_parent) {}
};
class ChildProbe : public Probe {
public:
    explicit ChildProbe(const ProbeParams* record) : Probe(record, kChildType, &g_child) {}
};

// Stands for a factory that cannot make its node; the push must then be refused.
TaskNode* FailingFactory(const void*, void*) {
    return nullptr;
}

// Static objects, because the registry keeps pointers to them until exit.
TaskTypeDescriptor g_parentType{};
TaskTypeDescriptor g_childType{};
TaskTypeDescriptor g_abstractType{};
TaskTypeDescriptor g_failingType{};
TaskTypeDescriptor g_otherType{};

// Builds the tree the type tests rely on: Child under Parent under Abstract under the root, Other
// beside Parent under Abstract, and Failing directly under the root. Abstract and Other have no
// factory, so they cannot be pushed.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_abstractType, "Abstract", kAbstractType, nullptr, 0, 0, kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_parentType, "Parent", kParentType, CreateTaskNode<ParentProbe, ProbeParams>,
                               sizeof(ParentProbe), sizeof(ProbeParams), kAbstractType);
    TaskTypeRegistry::Register(&g_childType, "Child", kChildType, CreateTaskNode<ChildProbe, ProbeParams>,
                               sizeof(ChildProbe), sizeof(ProbeParams), kParentType);
    TaskTypeRegistry::Register(&g_failingType, "Failing", kFailingType, FailingFactory, 64,
                               sizeof(ProbeParams), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_otherType, "Other", kOtherType, nullptr, 0, 0, kAbstractType);
    return true;
}();

class TaskControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_parent = {};
        g_child = {};
        // Taken before the controller exists, so TearDown compares against whatever was alive
        // before this test.
        baseline = TaskControllerBase::LiveNodeCount();
        controller = TaskControllerBase::Construct(block);
    }
    void TearDown() override {
        // The controller was built inside the fixture's own block, so it is destroyed by an
        // explicit destructor call and its memory is not freed. The count is read afterwards, once
        // its nodes should be gone.
        controller->~TaskControllerBase();
        EXPECT_EQ(TaskControllerBase::LiveNodeCount(), baseline);
    }
    // A null record goes with size 0, since a size without a record is refused.
    bool Push(const ProbeParams* params, uint64_t type = kParentType) {
        return TaskControllerBase::Push(controller, 1, type, params,
                                        params != nullptr ? sizeof(ProbeParams) : 0);
    }
    // The cast holds because the types that can start here all derive from Probe. It gives null
    // when no task is current.
    Probe* Current() { return static_cast<Probe*>(TaskControllerBase::GetCurrentState(controller)); }

    alignas(TaskControllerBase) unsigned char block[sizeof(TaskControllerBase)] = {};
    TaskControllerBase* controller = nullptr;
    int64_t baseline = 0;
};

// A Child node must match itself, Parent, Abstract and the root. Other shares the ancestor
// Abstract but is not on that path, so it must not match.
TEST_F(TaskControllerTest, TypeTestsHoldForTheTypeAndItsAncestorsOnly) {
    ASSERT_TRUE(Push(nullptr, kChildType));
    const TaskNode* node = Current();
    // The class bits are compared, so each descriptor goes through Built first.
    for (const TaskTypeDescriptor* d : std::initializer_list<const TaskTypeDescriptor*>{
             &g_childType, &g_parentType, &g_abstractType, TaskTypeRegistry::Root()})
        EXPECT_TRUE(TaskNode::IsOfType(node, TaskTypeRegistry::Built(d))) << d->name;
    EXPECT_FALSE(TaskNode::IsOfType(node, TaskTypeRegistry::Built(&g_otherType)));
    EXPECT_FALSE(TaskNode::IsOfType(node, TaskTypeRegistry::Built(&g_failingType)));
    EXPECT_TRUE(TypeInfo::IsKindOf(node->descriptor, kAbstractType));
    EXPECT_FALSE(TypeInfo::IsKindOf(node->descriptor, kOtherType));
}

TEST_F(TaskControllerTest, RefusedPushesStartNothingAndKeepTheCurrentTask) {
    ASSERT_TRUE(Push(nullptr));
    TaskNode* current = Current();
    ProbeParams params;
    // Each row is refused for a different reason, and the current task must be the same node after
    // each.
    const struct {
        uint64_t type;
        const void* record;
        size_t size;
    } refused[] = {
        {0x1234, nullptr, 0},                        // unregistered
        {kAbstractType, nullptr, 0},                 // no factory
        {kFailingType, &params, sizeof(params)},     // the factory gives null
        {kParentType, &params, sizeof(params) - 4},  // a record of another size
        {kParentType, nullptr, sizeof(params)},      // a size without a record
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(TaskControllerBase::Push(controller, 0, r.type, r.record, r.size)) << std::hex << r.type;
        EXPECT_EQ(Current(), current);
    }
    // One start and no end, both counted from the first push, show that the five refusals neither
    // started nor replaced anything.
    EXPECT_EQ(g_parent.starts, 1);
    EXPECT_EQ(g_parent.ends, 0);
}

TEST_F(TaskControllerTest, TheRecordIsCopiedAndANullRecordKeepsTheDefaults) {
    ProbeParams params;
    params.value = 42;
    ASSERT_TRUE(Push(&params));
    params.value = 99;  // the node holds its own copy
    EXPECT_EQ(Current()->params.value, 42);
    // This push replaces the first node, so 7 comes from a newly built record and not from the
    // earlier 42.
    ASSERT_TRUE(Push(nullptr));
    EXPECT_EQ(Current()->params.value, 7);
}

// The end count goes up by one for each way a task can end: by finishing, by being replaced, by
// being cleared and by finishing inside its own start.
TEST_F(TaskControllerTest, OnEndRunsOnceOverFinishCancelAndReplace) {
    ProbeParams finishing;
    finishing.finishAt = 2;
    ASSERT_TRUE(Push(&finishing));
    TaskControllerBase::Update(controller);
    EXPECT_EQ(g_parent.ends, 0);
    TaskControllerBase::Update(controller);  // finishes; ended and freed after its update
    EXPECT_EQ(g_parent.ends, 1);
    EXPECT_EQ(Current(), nullptr);
    // With no current task there is nothing to update, so the count stays at 2.
    TaskControllerBase::Update(controller);
    EXPECT_EQ(g_parent.updates, 2);

    ASSERT_TRUE(Push(nullptr));
    ASSERT_TRUE(Push(nullptr));  // replaces
    EXPECT_EQ(g_parent.ends, 2);
    TaskControllerBase::Clear(controller);  // cancels
    EXPECT_EQ(g_parent.ends, 3);
    // Clearing an empty controller must not run OnEnd again, so the count stays at 3.
    TaskControllerBase::Clear(controller);
    EXPECT_EQ(g_parent.ends, 3);

    ProbeParams atOnce;
    atOnce.finishInStart = 1;
    EXPECT_TRUE(Push(&atOnce));  // taken, and ended inside its start
    EXPECT_EQ(g_parent.ends, 4);
    EXPECT_EQ(Current(), nullptr);
}

// A finished sub-task stays linked so its parent can read the result. It gets no further updates,
// and releasing it later must not run OnEnd a second time.
TEST_F(TaskControllerTest, ASubTaskEndsOnceAndWaitsForItsParentWithItsResult) {
    ProbeParams parent;
    parent.pushChild = 1;
    ASSERT_TRUE(Push(&parent));
    TaskNode* child = Current()->subTask;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(TaskNode::GetStatus(child), kTaskRunning);

    TaskControllerBase::Update(controller);  // the child finishes on its first update
    EXPECT_EQ(g_child.ends, 1);
    ASSERT_EQ(Current()->subTask, child);  // kept for the parent to read
    EXPECT_TRUE(TaskNode::HasEnded(child));
    EXPECT_EQ(child->resultId, kResult);
    TaskControllerBase::Update(controller);
    EXPECT_EQ(g_child.updates, 1);

    TaskNode::EndSubTask(Current());
    EXPECT_EQ(Current()->subTask, nullptr);
    EXPECT_EQ(g_child.ends, 1);

    // A running child goes with its parent, once.
    ASSERT_TRUE(TaskNode::PushSubTask(Current(), kChildType, nullptr));
    EXPECT_FALSE(TaskNode::PushSubTask(Current(), kAbstractType, nullptr));
    TaskControllerBase::Clear(controller);
    EXPECT_EQ(g_child.ends, 2);
    EXPECT_EQ(g_parent.ends, 1);
}

TEST_F(TaskControllerTest, ASubTaskEndedByAMessageHandlerIsFreedOnlyAfterTheHandlerReturns) {
    ProbeParams parent;
    parent.pushChild = 1;
    ASSERT_TRUE(Push(&parent));
    // Sets the child's status without running a controller step, so the child is still linked when
    // the message arrives.
    TaskNode::Finish(Current()->subTask, kResult);
    TypedValue reply;
    TaskNode::SendMessage(Current(), &reply, kEndChildMessage);
    // The handler's snapshot must be 0 although it had just ended the child; the count reaches 1
    // after SendMessage leaves the operation.
    EXPECT_EQ(Current()->freedInHandler, 0) << "the child went while its parent's handler still ran";
    EXPECT_EQ(reply.GetKey(), kResult);
    EXPECT_EQ(g_child.ends, 1);
    EXPECT_EQ(g_child.freed, 1);
    EXPECT_EQ(Current()->subTask, nullptr);
}

TEST(TaskNodeTest, AMessageReachesTheHandlerWithItsArguments) {
    ParentProbe node(nullptr);
    // Starts as 5 to show that SendMessage overwrites the reply even when the handler sets no
    // result.
    TypedValue reply = TypedValue::MakeInt(5);
    // The type id serves here as a message id the probe does not answer. Two arguments are given,
    // and the empty defaults for the other two must not be counted.
    TaskNode::SendMessage(&node, &reply, kOtherType, TypedValue::MakeInt(1), TypedValue::MakeInt(2));
    EXPECT_EQ(node.heardArgs, 2);
    EXPECT_EQ(node.heardSecond, 2);
    EXPECT_TRUE(reply.IsEmpty()) << "a message nobody answered replies with the empty value";
}

TEST(TaskNodeTest, FinishAndCompleteSetTheStatusOnce) {
    const struct {
        bool complete;
        uint32_t status;
        uint64_t result;
    } cases[] = {{false, kTaskFinished, kResult}, {true, kTaskCompleted, 0}};
    for (const auto& k : cases) {
        ChildProbe node(nullptr);
        // Set by hand because no controller starts this node.
        node.status = kTaskRunning;
        if (k.complete) {
            TaskNode::Complete(&node);
        } else {
            TaskNode::Finish(&node, kResult);
        }
        // Had this taken effect, the result would be 1 instead of kResult or 0, and a completed
        // node would read as finished.
        TaskNode::Finish(&node, 1);  // a second ending changes nothing
        EXPECT_EQ(TaskNode::GetStatus(&node), k.status);
        EXPECT_EQ(node.resultId, k.result);
        EXPECT_TRUE(TaskNode::HasEnded(&node));
    }
}

// The first step updates the task once. The second ends a task whose status was set in between,
// and leaves a running one alone.
TEST_F(TaskControllerTest, TheSecondFrameStepEndsATaskFinishedSinceTheFirst) {
    ProbeParams params;
    ASSERT_TRUE(Push(&params));
    TaskControllerBase::FirstFrameStep(controller);
    EXPECT_EQ(g_parent.updates, 1);
    TaskControllerBase::SecondFrameStep(controller);
    EXPECT_NE(TaskControllerBase::GetCurrentState(controller), nullptr) << "still running";

    TaskNode::Finish(Current(), kResult);  // as a message would
    TaskControllerBase::SecondFrameStep(controller);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(controller), nullptr);
    EXPECT_EQ(g_parent.ends, 1);
    TaskControllerBase::SecondFrameStep(controller);  // nothing left: nothing to do
}

// The moved block covers offsets 64 up to but not including 128. With a delta of 16, offsets 64
// and 127 become 80 and 143, while 128 and 32 stay.
TEST(TaskNodeTest, RelocateMovesAHandlerOnlyWhenItPointsIntoTheMovedBlock) {
    alignas(16) static unsigned char memory[256];
    const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
    const struct {
        uintptr_t offset;
        bool moves;
    } cases[] = {{64, true}, {127, true}, {128, false}, {32, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.offset);
        ChildProbe node(nullptr);
        // Just an address to compare: no object lives there, so it must not be dereferenced.
        node.handler = reinterpret_cast<ObjectBase*>(base + k.offset);
        node.Relocate(16, memory + 64, memory + 128);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node.handler), base + k.offset + (k.moves ? 16 : 0));
        node.handler = nullptr;
    }
}

TEST(TaskNodeTest, ATypeTestWithoutATypeOnEitherSideIsFalse) {
    ChildProbe typed(nullptr);
    Probe untyped(nullptr, 0, &g_parent);
    // Cleared by hand so the test does not depend on what the registry finds for id 0.
    untyped.descriptor = nullptr;
    const TaskTypeDescriptor* child = TaskTypeRegistry::Built(&g_childType);
    EXPECT_TRUE(TaskNode::IsOfType(&typed, child));
    EXPECT_FALSE(TaskNode::IsOfType(&typed, nullptr));
    EXPECT_FALSE(TaskNode::IsOfType(&untyped, child));
    EXPECT_FALSE(TaskNode::IsOfType(nullptr, child));
}

}  // namespace
