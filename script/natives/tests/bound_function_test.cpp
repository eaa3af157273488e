#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/points/point_table.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_lookups.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "script/natives/bound_function.h"
#include "script/natives/tests/natives_world_fixture.h"
#include "tasks/task_controller.h"

namespace {

using namespace BoundArg;

constexpr uint64_t kWord = 0xb0b0;
constexpr uint64_t kObjectId = 0x0b1ec7;
int32_t g_object = 0;
int32_t g_calls = 0;

uint64_t Sum(int32_t a, float b, bool c, uint64_t d) {
    g_calls++;
    return static_cast<uint64_t>(a) + static_cast<uint64_t>(b) + (c ? 100 : 0) + d;
}
bool BothObjects(void*, void*) {
    g_calls++;
    return true;
}
float One() {
    return 1.0f;
}
void Nothing(void*, uint64_t) {
    g_calls++;
}

class BoundFunctions : public testing::Test {
protected:
    void SetUp() override {
        g_calls = 0;
        ObjectTable::Register(kObjectId, &g_object);
        ScriptBinding::TakeReports();
    }
    void TearDown() override {
        ObjectTable::Unregister(kObjectId);
        EXPECT_EQ(ScriptCallScope::OpenCount(), 0);  // closed on every path
    }
};

TEST_F(BoundFunctions, ExtraValuesAreIgnoredAndOneShortIsReportedWithOutUntouched) {
    ScriptBoundFunction<uint64_t, Int32, Float, Bool, Word> sum(kWord, &Sum);
    const std::vector<uint64_t> values = {5, ScriptHarness::Float(2.5f), 0x100, 1000, 0xdead};
    uint64_t out = 0;
    EXPECT_TRUE(sum.Invoke(values.data(), 5, &out));
    EXPECT_EQ(out, 1007u);  // the bool is the low byte only

    out = 0x77;
    EXPECT_FALSE(sum.Invoke(values.data(), 3, &out));
    EXPECT_EQ(out, 0x77u);
    EXPECT_EQ(g_calls, 1);
    const std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].values.size(), 3u);
    EXPECT_EQ(reports[0].values[0].integer, static_cast<int64_t>(kWord));
    EXPECT_EQ(reports[0].values[1].integer, 4);
    EXPECT_EQ(reports[0].values[2].integer, 3);

    // No parameters: any count of 0 or more calls the function.
    ScriptBoundFunction<float> one(kWord, &One);
    EXPECT_TRUE(one.Invoke(nullptr, 0, &out));
    EXPECT_EQ(out, 0x3f800000u);
}

TEST_F(BoundFunctions, NullRequiredObjectsAreReportedOnceAndNothingIsCalled) {
    ScriptBoundFunction<bool, ObjectA<kRequired>, ObjectA<kRequired>> both(kWord, &BothObjects);
    const std::vector<uint64_t> nulls = {0x404, 0x405};
    uint64_t out = 0x77;
    EXPECT_FALSE(both.Invoke(nulls.data(), 2, &out));
    EXPECT_EQ(out, 0u);
    std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 1);  // the second is converted first

    const std::vector<uint64_t> firstNull = {0x404, kObjectId};
    EXPECT_FALSE(both.Invoke(firstNull.data(), 2, &out));
    reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 0);

    const std::vector<uint64_t> objects = {kObjectId, kObjectId};
    EXPECT_TRUE(both.Invoke(objects.data(), 2, &out));
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(g_calls, 1);

    // A nullable object passes null on.
    ScriptBoundFunction<void, ObjectB<kNullable>, Word> nullable(kWord, &Nothing);
    EXPECT_TRUE(nullable.Invoke(nulls.data(), 2, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(ScriptBinding::TakeReports().empty());
}

TEST_F(BoundFunctions, AnEmptyCallableIsAFailedCheck) {
    ScriptBoundFunction<float> empty(kWord, nullptr);
    EXPECT_FALSE(empty.IsBound());
    uint64_t out = 0;
    ScopedAssertThrow assertThrow;
    EXPECT_THROW(empty.Invoke(nullptr, 0, &out), AssertionFailure);
    ScriptCallScope scope{1};
    ScriptCallScope::End(&scope);  // the thrown call left its scope open
}

// Task types under the three ids the request functions name, keeping the value they got.
constexpr uint64_t kRequestTypes[3] = {0x914825c9ce138ee2, 0x841ad8e1f044dd57, 0x102e794c13240795};

class ValueProbe : public TaskNode {
public:
    ValueProbe(const TypedValue* record, uint64_t type) {
        TaskNode::Construct(this, type);
        if (record != nullptr) key = record->GetKey(), tag = record->tag;
    }
    ~ValueProbe() override { TaskNode::Destroy(this); }
    uint64_t key = 0;
    int32_t tag = 0;
};

template <int Which>
class RequestProbe : public ValueProbe {
public:
    explicit RequestProbe(const TypedValue* record) : ValueProbe(record, kRequestTypes[Which]) {}
};

TaskTypeDescriptor g_requestTypes[3];
const bool kRequestTypesFiled = [] {
    TaskTypeRegistry::Register(&g_requestTypes[0], "RequestProbeA", kRequestTypes[0],
                               CreateTaskNode<RequestProbe<0>, TypedValue>, sizeof(RequestProbe<0>),
                               sizeof(TypedValue), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_requestTypes[1], "RequestProbeB", kRequestTypes[1],
                               CreateTaskNode<RequestProbe<1>, TypedValue>, sizeof(RequestProbe<1>),
                               sizeof(TypedValue), kTaskNodeTypeId);
    TaskTypeRegistry::Register(&g_requestTypes[2], "RequestProbeC", kRequestTypes[2],
                               CreateTaskNode<RequestProbe<2>, TypedValue>, sizeof(RequestProbe<2>),
                               sizeof(TypedValue), kTaskNodeTypeId);
    return true;
}();

class BoundGameFunctions : public NativesWorldFixture {
protected:
    void SetUp() override { SetUpCharacters(0.0f); }
    void TearDown() override {
        PointTable::Reset(GetPointTable());
        NativesWorldFixture::TearDown();
    }
};

TEST_F(BoundGameFunctions, TaskRequestsReachTheCharactersControllerInModeOneWithTheValueAsAKey) {
    TaskController* controller = character_->taskController;
    ASSERT_NE(controller, nullptr);
    struct Case {
        void (*request)(WorldEntity*, uint64_t);
        int32_t which;
    };
    const Case cases[] = {{&::BoundFunctions::RequestTask9148WithValue, 0},
                          {&::BoundFunctions::RequestTask841AWithValue, 1},
                          {&::BoundFunctions::RequestTask102EWithValue, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        c.request(character_, 0x5500 + c.which);
        const TaskNode* node = TaskControllerBase::GetCurrentState(controller);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->descriptor->TypeId(), kRequestTypes[c.which]);
        EXPECT_EQ(node->mode, 1);
        const auto* probe = static_cast<const ValueProbe*>(node);
        EXPECT_EQ(probe->key, 0x5500u + c.which);
        EXPECT_EQ(probe->tag, ValueTag::Key);
    }
    // Without a value the request carries no record: the task starts with its defaults. An
    // entity that is no character asks nothing.
    ::BoundFunctions::RequestTask9148(character_);
    const TaskNode* node = TaskControllerBase::GetCurrentState(controller);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->descriptor->TypeId(), kRequestTypes[0]);
    EXPECT_EQ(static_cast<const ValueProbe*>(node)->key, 0u);
    WorldEntity plain;
    ::BoundFunctions::RequestTask9148WithValue(&plain, 1);
    ::BoundFunctions::RequestTask9148(nullptr);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(controller), node);
}

TEST_F(BoundGameFunctions, TheNearestPointOfTheKindWithinTheRadiusIsFound) {
    const auto add = [](uint16_t index, uint8_t kind, const Vec4& at) {
        PointEntry entry{};
        entry.descriptor = kind;
        entry.position = at;
        ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), index, entry));
    };
    add(10, 3, {1.5f, 0, 0, 1});
    add(11, 3, {0.5f, 0, 0.5f, 1});
    add(12, 4, {0.1f, 0, 0, 1});      // nearer, another kind
    add(13, 3, {-0.5f, 0, 0.5f, 1});  // as near as 11: the lower index wins
    Transform at;
    Transform::InitIdentity(&at);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 3), 11);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 4), 12);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 5), kNoPoint);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(nullptr, 3), kNoPoint);
    at.position = {20, 0, 0, 1};  // every point out of reach
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 3), kNoPoint);
}

TEST(BoundGameFunction, ClearIntWritesZero) {
    int32_t value = 77;
    ::BoundFunctions::ClearInt(&value);
    EXPECT_EQ(value, 0);
}

// A character that holds the given item and aims its uses at the given target.
class HoldingCharacter : public Character {
public:
    void* GetHeldItem() const override { return held; }
    WorldEntity* GetUseTarget() const override { return target; }
    HeldItem* held = nullptr;
    WorldEntity* target = nullptr;
};

TEST(BoundGameFunction, AnAimedTransformStandsAtBAndTurnsTowardTheUseTarget) {
    HoldingCharacter aimer;
    WorldEntity target;
    target.transform.position = {10, 0, 5, 1};
    Transform a;
    Transform::InitIdentity(&a);
    a.position = {-3, 2, 1, 1};
    Transform b;
    Transform::InitIdentity(&b);
    b.position = {0, 0, 5, 1};
    // Without a use target (or for an entity that is no character) B comes back as it is.
    EXPECT_EQ(::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, &b, 1.0f), &b);
    WorldEntity plain;
    EXPECT_EQ(::BoundFunctions::AimTransformAtUseTarget(&plain, &a, &b, 1.0f), &b);

    aimer.target = &target;
    const Transform* full = ::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, &b, 1.0f);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full, &b);
    EXPECT_EQ(full->position, b.position);
    const Vec4 forward = Transform::Forward(full);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);  // faces +x, where the target lies from B
    EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
    const Transform* none = ::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, &b, 0.0f);
    ASSERT_NE(none, nullptr);
    EXPECT_NEAR(none->rotation.w, a.rotation.w, 1e-6f);  // no blend keeps A's rotation
    EXPECT_EQ(none->position, b.position);
    const HeapTag resultTag{18, 0};
    MemFreeTagged(const_cast<Transform*>(full), sizeof(Transform), &resultTag);
    MemFreeTagged(const_cast<Transform*>(none), sizeof(Transform), &resultTag);
}

TEST(BoundGameFunction, AnOwnFlaggedItemNeedsTheCharacterAsItsOwnerAndFlagBit30) {
    HoldingCharacter holder;
    HoldingCharacter stranger;
    HeldItemDefinition flagged{};
    flagged.flagWord = uint64_t{1} << 30;
    HeldItemDefinition plainDefinition{};
    plainDefinition.flagWord = ~(uint64_t{1} << 30);
    HeldItem item{};
    item.owner = EntityHandle::FromEntity(&holder);
    item.definition = &flagged;
    holder.held = &item;
    EXPECT_TRUE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    item.definition = &plainDefinition;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    item.definition = &flagged;
    item.owner = EntityHandle::FromEntity(&stranger);
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    holder.held = nullptr;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    WorldEntity plain;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&plain));
}

}  // namespace
