/*
 * Tests the binding that turns raw 64-bit script words into typed C++ arguments and the return
 * value back into a word, then the game functions meant to be called that way. The first tests
 * bind small local functions and use a call counter to see whether the target ran, while failures
 * are collected as reports to be taken. The later tests call the game functions directly with
 * characters, plain entities and null. Object ids, reports, points and carrier links live in
 * shared tables, so tests clear what they add.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "character/class/character_component_table.h"
#include "engine/actors/carrier_object.h"
#include "engine/actors/held_item.h"
#include "engine/actors/motion_state.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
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

// Each argument adds an amount that can be told apart in the total: a true bool would add 100, and
// the float is cut to its whole part, so 2.5 counts as 2.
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

// Inside this namespace the fixture hides the game's scope of the same name, which is why the
// later tests write ::BoundFunctions with leading colons.
class BoundFunctions : public testing::Test {
protected:
    void SetUp() override {
        g_calls = 0;
        // Makes kObjectId resolve to an object. Ids that are not registered, such as 0x404, serve
        // as null objects.
        ObjectTable::Register(kObjectId, &g_object);
        // Reports gather in a shared list, so any left by an earlier test are thrown away before
        // this one counts its own.
        ScriptBinding::TakeReports();
    }
    void TearDown() override {
        ObjectTable::Unregister(kObjectId);
        EXPECT_EQ(ScriptCallScope::OpenCount(), 0);  // closed on every path
    }
};

TEST_F(BoundFunctions, ExtraValuesAreIgnoredAndOneShortIsReportedWithOutUntouched) {
    ScriptBoundFunction<uint64_t, Int32, Float, Bool, Word> sum(kWord, &Sum);
    // The third word is not zero, but its low byte is, so it reads as false. The sum is 5 + 2 + 0
    // + 1000 = 1007, and the fifth word is not used.
    const std::vector<uint64_t> values = {5, ScriptHarness::Float(2.5f), 0x100, 1000, 0xdead};
    uint64_t out = 0;
    EXPECT_TRUE(sum.Invoke(values.data(), 5, &out));
    EXPECT_EQ(out, 1007u);  // the bool is the low byte only

    // A recognisable value is put in first, as a 0 here could not be told from a result of 0.
    out = 0x77;
    EXPECT_FALSE(sum.Invoke(values.data(), 3, &out));
    EXPECT_EQ(out, 0x77u);
    EXPECT_EQ(g_calls, 1);
    const std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].values.size(), 3u);
    // The report names the function, then the four values it needs and the three it was given.
    EXPECT_EQ(reports[0].values[0].integer, static_cast<int64_t>(kWord));
    EXPECT_EQ(reports[0].values[1].integer, 4);
    EXPECT_EQ(reports[0].values[2].integer, 3);

    // No parameters: any count of 0 or more calls the function.
    ScriptBoundFunction<float> one(kWord, &One);
    EXPECT_TRUE(one.Invoke(nullptr, 0, &out));
    // A float result is returned as its bit pattern, and 0x3f800000 is 1.0f. The whole word is
    // written, as the 0x77 left from before is gone.
    EXPECT_EQ(out, 0x3f800000u);
}

TEST_F(BoundFunctions, NullRequiredObjectsAreReportedOnceAndNothingIsCalled) {
    ScriptBoundFunction<bool, ObjectA<kRequired>, ObjectA<kRequired>> both(kWord, &BothObjects);
    const std::vector<uint64_t> nulls = {0x404, 0x405};
    uint64_t out = 0x77;
    EXPECT_FALSE(both.Invoke(nulls.data(), 2, &out));
    // Here the output is set to 0, unlike a call with too few values, which leaves it alone.
    EXPECT_EQ(out, 0u);
    std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 1);  // the second is converted first

    // Conversion runs from the last argument to the first and stops at the first failure. With a
    // good second object it now gets as far as the first, and the report gives index 0.
    const std::vector<uint64_t> firstNull = {0x404, kObjectId};
    EXPECT_FALSE(both.Invoke(firstNull.data(), 2, &out));
    reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 0);

    const std::vector<uint64_t> objects = {kObjectId, kObjectId};
    EXPECT_TRUE(both.Invoke(objects.data(), 2, &out));
    EXPECT_EQ(out, 1u);
    // Three calls were made but only the last reached the function.
    EXPECT_EQ(g_calls, 1);

    // A nullable object passes null on.
    ScriptBoundFunction<void, ObjectB<kNullable>, Word> nullable(kWord, &Nothing);
    EXPECT_TRUE(nullable.Invoke(nulls.data(), 2, &out));
    // A function without a result still writes the output: the 1 from the call before becomes 0.
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(ScriptBinding::TakeReports().empty());
}

TEST_F(BoundFunctions, AnEmptyCallableIsAFailedCheck) {
    ScriptBoundFunction<float> empty(kWord, nullptr);
    EXPECT_FALSE(empty.IsBound());
    uint64_t out = 0;
    // Turns a failed assertion into an exception for the length of this scope, so that the check
    // can be observed without ending the test program.
    ScopedAssertThrow assertThrow;
    EXPECT_THROW(empty.Invoke(nullptr, 0, &out), AssertionFailure);
    // The fixture's tear-down expects no open scope, so the one left behind is ended by hand.
    ScriptCallScope scope{1};
    ScriptCallScope::End(&scope);  // the thrown call left its scope open
}

// A task type filed under an id that is none of the controller's own parameters.
constexpr uint64_t kProbeType = 0x5e7a11cba0000001;
// A minimal task that keeps only the key of the value it was created from, so that a test can see
// the record arrive. A null record is accepted and leaves the key at 0.
class ValueProbe : public TaskNode {
public:
    explicit ValueProbe(const TypedValue* record) {
        TaskNode::Construct(this, kProbeType);
        if (record != nullptr) key = record->GetKey();
    }
    ~ValueProbe() override { TaskNode::Destroy(this); }
    uint64_t key = 0;
};
TaskTypeDescriptor g_probeType;
// The initialiser registers the type before the tests run. The descriptor is defined above it
// because objects in one file are initialised in order, and the registry is handed its address.
const bool kProbeTypeFiled = [] {
    TaskTypeRegistry::Register(&g_probeType, "ValueProbe", kProbeType, CreateTaskNode<ValueProbe, TypedValue>,
                               sizeof(ValueProbe), sizeof(TypedValue), kTaskNodeTypeId);
    return true;
}();

class BoundGameFunctions : public NativesWorldFixture {
protected:
    void SetUp() override { SetUpCharacters(0.0f); }
    void TearDown() override {
        // The point table is shared, so points set by one test would otherwise be found by the
        // next.
        PointTable::Reset(GetPointTable());
        NativesWorldFixture::TearDown();
    }
};

TEST_F(BoundGameFunctions, TaskRequestsSetTheControllersOwnParametersAndStartNoTask) {
    TaskController* controller = character_->taskController;
    ASSERT_NE(controller, nullptr);
    // Pairs each request function with the controller field it should set, by pointer to member,
    // so one loop can check them all.
    struct Case {
        void (*request)(WorldEntity*, uint64_t);
        uint64_t TaskController::*field;
    };
    const Case cases[] = {
        {&::BoundFunctions::RequestTask9148WithValue, &TaskController::definitionName},
        {&::BoundFunctions::RequestTask841AWithValue, &TaskController::secondaryDefinitionName},
        {&::BoundFunctions::RequestTask102EWithValue, &TaskController::dataKey}};
    // Goes up by one for each case, so a request that wrote to the wrong field could not pass on a
    // value left by an earlier one.
    uint64_t value = 0x5500;
    for (const Case& c : cases) {
        SCOPED_TRACE(value);
        c.request(character_, value);
        EXPECT_EQ(controller->*c.field, value);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(controller), nullptr);
        ++value;
    }
    // Without a value the definition goes back to the default one. An entity that is no
    // character asks nothing.
    ::BoundFunctions::RequestTask9148(character_);
    EXPECT_EQ(controller->definitionName, 0u);
    // The value 1 would show up in the field if a plain entity were accepted.
    WorldEntity plain;
    ::BoundFunctions::RequestTask9148WithValue(&plain, 1);
    ::BoundFunctions::RequestTask9148(nullptr);
    EXPECT_EQ(controller->definitionName, 0u);
}

TEST_F(BoundGameFunctions, AValueRequestOfAnyOtherTypePushesThatTaskWithTheValueAsItsRecord) {
    TaskController* controller = character_->taskController;
    // The probe type is none of the three parameter types above, so the same kind of request now
    // starts a task. The 1 passed below becomes the node's mode.
    const TypedValue value = TypedValue::MakeKey(0x77, ValueTag::Key);
    ASSERT_TRUE(TaskController::RequestWithValue(controller, 1, kProbeType, &value));
    const TaskNode* node = TaskControllerBase::GetCurrentState(controller);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->descriptor->TypeId(), kProbeType);
    EXPECT_EQ(node->mode, 1);
    EXPECT_EQ(static_cast<const ValueProbe*>(node)->key, 0x77u);
}

TEST_F(BoundGameFunctions, TheNearestPointOfTheKindWithinTheRadiusIsFound) {
    // The lambda returns nothing because the ASSERT macros leave a function with a plain return.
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
    // Seen from the origin, point 10 is 1.5 away, points 11 and 13 are both about 0.71 away and
    // point 12 is 0.1 away. For kind 3 that leaves a tie between 11 and 13.
    Transform::InitIdentity(&at);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 3), 11);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 4), 12);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 5), kNoPoint);
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(nullptr, 3), kNoPoint);
    // From x = 20 the closest point is still 18.5 away, so the radius and not the kind rules
    // everything out.
    at.position = {20, 0, 0, 1};  // every point out of reach
    EXPECT_EQ(::BoundFunctions::FindNearestPointIndex(&at, 3), kNoPoint);
}

TEST_F(BoundGameFunctions, AKeyFindsThePooledEntityFiledUnderItAndNothingWithoutTheManager) {
    // The entity comes back as its address in an integer, with 0 for not found.
    EXPECT_EQ(::BoundFunctions::FindEntityByKey(other_->scriptId), reinterpret_cast<uintptr_t>(other_));
    EXPECT_EQ(::BoundFunctions::FindEntityByKey(0x9999), 0u);
    // The same key that worked above now gives 0, so it is the missing manager that makes the
    // difference.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    EXPECT_EQ(::BoundFunctions::FindEntityByKey(other_->scriptId), 0u);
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
    // The target and B share y = 0 and z = 5, so the way from B to the target is exactly +x. A
    // stands elsewhere, which lets the position checks tell which transform the result was placed
    // at.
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
    // Without A there is nothing to blend from: B comes back too, whatever the target.
    EXPECT_EQ(::BoundFunctions::AimTransformAtUseTarget(&aimer, nullptr, &b, 1.0f), &b);
    EXPECT_EQ(::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, nullptr, 1.0f), nullptr);
    const Transform* full = ::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, &b, 1.0f);
    ASSERT_NE(full, nullptr);
    // A blended result is a new transform, not B changed in place. The test has to free it,
    // whereas the earlier answers that were &b must not be freed.
    ASSERT_NE(full, &b);
    EXPECT_EQ(full->position, b.position);
    const Vec4 forward = Transform::Forward(full);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);  // faces +x, where the target lies from B
    EXPECT_NEAR(forward.z, 0.0f, 1e-4f);
    // With a blend of 0 the rotation stays A's, yet the position is still B's: the factor affects
    // only the turn.
    const Transform* none = ::BoundFunctions::AimTransformAtUseTarget(&aimer, &a, &b, 0.0f);
    ASSERT_NE(none, nullptr);
    EXPECT_NEAR(none->rotation.w, a.rotation.w, 1e-6f);  // no blend keeps A's rotation
    EXPECT_EQ(none->position, b.position);
    // Both results are given back with the size and heap tag belonging to such a transform. The
    // const_cast is needed because the function returns a pointer to const.
    const HeapTag resultTag{18, 0};
    MemFreeTagged(const_cast<Transform*>(full), sizeof(Transform), &resultTag);
    MemFreeTagged(const_cast<Transform*>(none), sizeof(Transform), &resultTag);
}

TEST(BoundGameFunction, TheControllerValueAndThePointUseRecordAreTheCharactersOwn) {
    // Overrides the virtual query so that the test decides which record the character reports.
    class PointUser : public Character {
    public:
        void GetPointUseRecord(const void** out) const override { *out = record; }
        const void* record = nullptr;
    };
    PointUser user;
    ASSERT_NE(user.taskController, nullptr);
    user.taskController->currentValue = 0x1234567890ull;
    uint64_t value = 77;
    ::BoundFunctions::GetTaskControllerValue(&value, &user);
    EXPECT_EQ(value, 0x1234567890ull);
    const int32_t record = 5;
    user.record = &record;
    const void* out = nullptr;
    ::BoundFunctions::GetPointUseRecord(&out, &user);
    EXPECT_EQ(out, &record);
    // An entity that is no character has neither.
    WorldEntity plain;
    // Set to 77 again, so that the 0 below is known to be written by the call and not left over.
    value = 77;
    ::BoundFunctions::GetTaskControllerValue(&value, &plain);
    EXPECT_EQ(value, 0u);
    ::BoundFunctions::GetPointUseRecord(&out, &plain);
    EXPECT_EQ(out, nullptr);
    Character nobody;
    // The output still points to a record, so a null afterwards shows that the plain character's
    // answer was written.
    out = &record;
    ::BoundFunctions::GetPointUseRecord(&out, &nobody);  // a plain character uses no point
    EXPECT_EQ(out, nullptr);
}

TEST(BoundGameFunction, TheMotionStateTestsReadTheCharactersStateAndTheCarrierModeOtherwise) {
    Character character;
    CharacterComponentTable table;
    MotionState state;
    // Without a table, or a table without a motion state, both tests answer false.
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentA(&character));
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentB(&character));
    character.componentTable = &table;
    // Both state bytes are set but the state is not yet in the table, so the false answers come
    // from the missing pointer.
    state.stateA = 1;
    state.stateB = 1;
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentA(&character));
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentB(&character));
    table.motionState = &state;
    struct Case {
        uint8_t a, b;
    };
    // The mixed pairs show that each test reads its own byte: swapped or shared bytes would fail
    // on 1, 0 or 0, 1.
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
        state.stateA = c.a;
        state.stateB = c.b;
        EXPECT_EQ(::BoundFunctions::TestCharacterComponentA(&character), c.a != 0);
        EXPECT_EQ(::BoundFunctions::TestCharacterComponentB(&character), c.b != 0);
    }
    // A character's carrier object is not asked: its motion state answers.
    CarrierObject carrier;
    // This mode makes the B test true for a plain entity further down. The motion state was left
    // at 0, 0 by the loop, so a false answer here can only come from the motion state.
    carrier.modeSet = 1;
    carrier.mode.flags = 0x04;
    ASSERT_TRUE(Entity::SetCarrierObject(&character, &carrier));
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentB(&character));
    // The table is destroyed before the character, being declared after it, so the pointer is
    // cleared.
    character.componentTable = nullptr;

    WorldEntity plain;
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentA(&plain));
    EXPECT_FALSE(::BoundFunctions::TestCharacterComponentB(&plain));  // no carrier object
    ASSERT_TRUE(Entity::SetCarrierObject(&plain, &carrier));
    struct ModeCase {
        uint8_t modeSet, flags;
        bool active;
    };
    // A carrier counts as active when modeSet is not 0 and at least one of the bits 0x04 and 0x08
    // is set. The value 0xf3 has every other bit of the byte and fails, as does 0x0c with modeSet
    // 0.
    const ModeCase modes[] = {{1, 0x04, true},  {1, 0x08, true},  {1, 0x0c, true},
                              {1, 0xf3, false}, {0, 0x0c, false}, {1, 0x00, false}};
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(static_cast<int>(m.flags));
        carrier.modeSet = m.modeSet;
        carrier.mode.flags = m.flags;
        EXPECT_EQ(::BoundFunctions::TestCharacterComponentB(&plain), m.active);
        EXPECT_FALSE(::BoundFunctions::TestCharacterComponentA(&plain));
    }
    // Links between entities and carriers must not outlast the locals they refer to.
    Entity::ResetCarrierObjects();
}

TEST(BoundGameFunction, AnOwnFlaggedItemNeedsTheCharacterAsItsOwnerAndFlagBit30) {
    HoldingCharacter holder;
    HoldingCharacter stranger;
    HeldItemDefinition flagged{};
    flagged.flagWord = uint64_t{1} << 30;
    HeldItemDefinition plainDefinition{};
    // The exact opposite pattern, every bit but 30, shows that no other flag can stand in for it.
    plainDefinition.flagWord = ~(uint64_t{1} << 30);
    HeldItem item{};
    item.owner = EntityHandle::FromEntity(&holder);
    item.definition = &flagged;
    holder.held = &item;
    EXPECT_TRUE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    item.definition = &plainDefinition;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    // The good definition is put back, so that the foreign owner is the only thing wrong in the
    // next check.
    item.definition = &flagged;
    item.owner = EntityHandle::FromEntity(&stranger);
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    holder.held = nullptr;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&holder));
    WorldEntity plain;
    EXPECT_FALSE(::BoundFunctions::HoldsOwnFlaggedItem(&plain));
}

}  // namespace
