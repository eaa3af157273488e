/*
 * Tests the track following of BehaviourModule41 in three layers: the blend of two directions, the
 * motion computed from a position and a track, and the module that feeds that motion to a task.
 * The first two are pure calls on plain values. In the last, a request on the follower names the
 * leader, the track's ends and a settings record; Update reads them, hands over a steering task
 * and afterwards changes that same task. The settings hold curves that point into Flat objects, so
 * those objects must outlive the settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module41.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "tasks/action_tasks.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule41;

// The key that joins the two halves of the setup: settings_ is registered under it, and the
// request payload carries it.
constexpr uint64_t kSettingsName = 0x5ca7000000000041;

float Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The input must not be the zero vector, since its length is divided by. ExpectSame compares some
// of these results exactly, so rewriting the arithmetic here could change the last bit and fail
// those tests.
Vec4 Unit(float x, float y, float z) {
    const float inverse = 1.0f / std::sqrt(x * x + y * y + z * z);
    return Vec4{x * inverse, y * inverse, z * inverse, 0.0f};
}

// Exact equality on purpose, for results that must come through unchanged or be computed the same
// way; w is not compared.
void ExpectSame(const Vec4& a, const Vec4& b, const char* name) {
    EXPECT_EQ(a.x, b.x) << name;
    EXPECT_EQ(a.y, b.y) << name;
    EXPECT_EQ(a.z, b.z) << name;
}

void ExpectNear(const Vec4& a, const Vec4& b, const char* name) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << name;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << name;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << name;
}

// A curve that answers the same value everywhere.
struct Flat {
    explicit Flat(float y) : point{0.0f, y} {}
    // The curve refers to this object's point by address and is valid only as long as the Flat
    // lives. Assigning a new Flat to the same variable keeps that address.
    Curve curve() const { return Curve{&point, 1}; }
    CurvePoint point;
};

TEST(TrackBlendTest, TurnsTowardTheMotionByTheFactorAndNeverDividesByAVanishingSine) {
    const Vec4 x{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 z{0.0f, 0.0f, 1.0f, 0.0f};
    ExpectSame(Module::BlendDirections(x, z, 0.0f), x, "factor 0 keeps d exactly");
    ExpectNear(Module::BlendDirections(x, z, 1.0f), z, "factor 1 gives u");
    ExpectNear(Module::BlendDirections(x, z, 0.5f), Unit(1.0f, 0.0f, 1.0f), "half way");

    // The two directions are about 0.0001 radians apart. Half of each adds up to (1, 0, 0.00005),
    // the direction of (2, 0, 0.0001). The expected z of 0.00005 is farther than the 0.00001
    // tolerance from both inputs, so returning either one would fail.
    const Vec4 almost = Unit(1.0f, 0.0f, 1e-4f);
    const Vec4 linear = Module::BlendDirections(x, almost, 0.5f);
    ExpectNear(linear, Unit(2.0f, 0.0f, 1e-4f), "nearly equal: the normalised linear blend");

    // Half of each opposite direction sums to zero, which has no direction to normalise, so u
    // itself is the answer.
    const Vec4 back{-1.0f, 0.0f, 0.0f, 0.0f};
    ExpectSame(Module::BlendDirections(x, back, 0.5f), back, "opposite, half way: u");
    // At a quarter the plain sum is 0.75 - 0.25 = 0.5 along x, which is not zero; the test asks no
    // more than that x is a number.
    EXPECT_FALSE(std::isnan(Module::BlendDirections(x, back, 0.25f).x));
}

// A track along +z from the origin, an entity moving along it at 1 m/s.
class TrackMotionTest : public ::testing::Test {
protected:
    // Reads the fixture's members at the time of the call, so a test alters one of them and calls
    // again.
    TrackMotion Compute(const Vec4& position) const {
        return Module::ComputeMotion(position, forward_, velocity_, p0_, p1_, settings_);
    }
    Vec4 forward_{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 velocity_{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 p0_{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 p1_{0.0f, 0.0f, 8.0f, 1.0f};
    Flat align_{1.0f}, correct_{0.5f}, speed_{0.0f};
    // Members are initialised in declaration order, so the three Flats must stay above the
    // settings that take their curves. The leading 0 leaves the directions unblended.
    TrackFollowSettings settings_{0.0f, correct_.curve(), align_.curve(), speed_.curve()};
};

TEST_F(TrackMotionTest, WithoutBlendTheDirectionsAreTheTrackAndTheWayToItsEnd) {
    // A diagonal motion, so that any blend toward it would turn both expected directions. From (2,
    // 0, 3) to the end at (0, 0, 8) the way is (-2, 0, 5).
    velocity_ = Vec4{1.0f, 0.0f, 1.0f, 0.0f};
    const TrackMotion motion = Compute(Vec4{2.0f, 0.0f, 3.0f, 1.0f});
    ExpectSame(motion.along, Unit(-2.0f, 0.0f, 5.0f), "E = d");
    ExpectSame(motion.track, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, "N = d'");
}

TEST_F(TrackMotionTest, OnlyACharacterOffTheLineIsCorrectedTowardIt) {
    const TrackMotion onLine = Compute(Vec4{0.05f, 0.0f, 3.0f, 1.0f});
    // The entity moves at 1 m/s, so its speed times E is E itself and the two can be compared
    // exactly.
    ExpectSame(onLine.motion, onLine.along, "within the tolerance: the entity's speed along E alone");

    const Vec4 position{2.0f, 0.0f, 3.0f, 1.0f};
    const TrackMotion off = Compute(position);
    const Vec4 e = off.along;
    const Vec4 q{-2.0f, 0.0f, 0.0f, 0.0f};  // to the nearest track point
    // Removes from q its part along E, which leaves a purely sideways correction. Here E is about
    // (-0.37, 0, 0.93) and the product about 0.74, so lateral is about (-1.72, 0, -0.69). Weighted
    // by 0.5 it brings motion.x from -0.37 to about -1.23.
    const float eq = Dot(e, q);
    const Vec4 lateral{q.x - eq * e.x, q.y - eq * e.y, q.z - eq * e.z, 0.0f};
    ExpectNear(off.motion, Vec4{e.x + 0.5f * lateral.x, 0.0f, e.z + 0.5f * lateral.z, 0.0f},
               "speed x E + the weighted lateral offset");
    EXPECT_LT(off.motion.x, e.x) << "pulled back toward the line";

    align_ = Flat{0.0f};
    settings_.alignment = align_.curve();
    ExpectSame(Compute(position).motion, e, "no alignment weight, no correction");
}

// The upper limits belong to the slower choice: 4 still gives the brisk key and 2 gives no key.
// The mode goes the other way, with 0.5 itself already giving mode 2.
TEST_F(TrackMotionTest, TheSpeedValuePicksTheSpeedKeyAndMode) {
    struct Case {
        float value;
        uint64_t key;
        int32_t mode;
    };
    // With the entity at rest, the key and mode can come from the curve's value alone.
    velocity_ = Vec4{};
    const Case cases[] = {
        {5.0f, Module::kFastKey, 2},
        {4.0f, Module::kBriskKey, 2},
        {2.5f, Module::kBriskKey, 2},
        {2.0f, 0, 2},
        {0.5f, 0, 2},
        {0.4f, 0, 1},
    };
    for (const Case& c : cases) {
        speed_ = Flat{c.value};
        settings_.speedValue = speed_.curve();
        const TrackMotion motion = Compute(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
        EXPECT_EQ(motion.speedKey, c.key) << c.value;
        EXPECT_EQ(motion.mode, c.mode) << c.value;
    }
}

class Leader : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4 velocity{0.0f, 0.0f, 1.0f, 0.0f};
};

// A follower whose request names a moving leader, a track and a filed settings record.
class Module41Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The follower starts at x = 2, to the side of the track, which runs along z at x = 0.
        follower_ = Spawn(2.0f);
        leader_ = Spawn<Leader>();
        NameRegistry::Register(kSettingsName, &settings_);
        // The holder must exist before Name is called, because Name assigns its payload into this
        // slot.
        follower_->requestSlot = CreateRequestHolder<ActionRequestHolder>(follower_->GetHandle());
        Name(leader_->GetHandle());
        // The registry allocates the module and the fixture owns it; TearDown deletes it before
        // the characters go.
        module_ = static_cast<Module*>(BuildBehaviourModule(41));
        ASSERT_NE(module_, nullptr);
        BehaviourModule::Init(module_, follower_, 41);
    }
    void TearDown() override {
        delete module_;
        TaskControllerBase::Clear(follower_->taskController);
        // The registry was given the address of a fixture member, so the entry has to go before
        // the fixture does.
        NameRegistry::Unregister(kSettingsName);
        PopulationFixture::TearDown();
    }
    // Replaces the follower's whole request, so a test can change the target midway. The
    // constructor takes the track's end p1, while its start p0 is copied into valueB as bytes.
    void Name(const EntityHandle& target) {
        const Vec4 p1{0.0f, 0.0f, 8.0f, 1.0f}, p0{0.0f, 0.0f, 0.0f, 1.0f};
        TypedPayloadC226 payload{};
        TypedPayloadC226::Construct(&payload, target, &p1);
        std::memcpy(payload.valueB, &p0, sizeof p0);
        payload.valueC = kSettingsName;
        RequestHolder::Assign(follower_->requestSlot, &payload);
    }
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(follower_->taskController); }

    ScopedAssertThrow assertThrow_;
    Flat align_{1.0f}, correct_{0.5f}, speed_{3.0f};
    TrackFollowSettings settings_{0.0f, correct_.curve(), align_.curve(), speed_.curve()};
    Character* follower_ = nullptr;
    Leader* leader_ = nullptr;
    Module* module_ = nullptr;
};

TEST_F(Module41Test, IsBuiltAlignedWithItsHelper) {
    // Takes the remainder of the address itself, so it checks the block the registry returned and
    // not the alignment the type declares.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(module_) % 32, 0u);
    EXPECT_TRUE(TrackHelper::IsBuilt(&module_->motionHelper));
}

// The first update hands a steering task the motion; later ones change that task in place; a
// gone entity ends the module, and so does a switch request.
TEST_F(Module41Test, HandsOneSteeringTaskAndSteersItInPlace) {
    uint64_t value = 7;
    ASSERT_TRUE(module_->CanActivate(follower_, &value));
    module_->Activate(follower_, 0, 0);
    // Activation forgets the last update time; the first Update then stamps it with the owner's
    // clock, as checked below.
    EXPECT_EQ(module_->lastUpdate, kNeverTime);

    ASSERT_TRUE(module_->Update(follower_));
    auto* task = dynamic_cast<Task78BB*>(Current());
    ASSERT_NE(task, nullptr);
    EXPECT_NE(follower_->trackFlags & Character::kTrackTaskHandedOver, 0);
    EXPECT_NE(follower_->movementFlags[0] & Module::kMovementHandedOver, 0);
    // The speed curve answers 3, which lies above 2 and not above 4, hence the brisk key.
    EXPECT_EQ(task->params.settings.groupStateHash, Module::kBriskKey);
    EXPECT_EQ(module_->lastUpdate, BehaviourModule::GetOwnerClock(module_)->now);
    // Kept as a copy, because the next update changes the task's own value in place.
    const Vec4 first = task->params.targetPosition;

    // Crossing to the other side of the track moves the steering target, and a speed value of 5
    // selects the fast key.
    follower_->transform.position = Vec4{-3.0f, 0.0f, 2.0f, 1.0f};
    speed_ = Flat{5.0f};
    settings_.speedValue = speed_.curve();
    ASSERT_TRUE(module_->Update(follower_));
    EXPECT_EQ(Current(), task) << "the running task is steered, not replaced";
    EXPECT_NE(task->params.targetPosition.x, first.x);
    EXPECT_EQ(task->params.settings.groupStateHash, Module::kFastKey);

    Name(EntityHandle{});
    EXPECT_FALSE(module_->CanActivate(follower_, &value));
    EXPECT_FALSE(module_->Update(follower_));

    // The leader is named again so that the next false result comes from the switch request and
    // not from the missing target.
    Name(leader_->GetHandle());
    module_->OnSwitchRequest(follower_, nullptr, nullptr);
    EXPECT_FALSE(module_->Update(follower_));
    module_->End(follower_);
    EXPECT_TRUE(module_->Update(follower_)) << "the end clears the request";
}

}  // namespace
