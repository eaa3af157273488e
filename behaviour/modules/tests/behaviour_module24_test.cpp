/*
 * Drives behaviour module 24 for a character linked to a live partner: when it may run, how it
 * picks a point and walks there, and when it gives the point up. The fixture places two points and
 * supplies a record whose link answers the tests flip. Tests that need a running module call
 * Activate, change the walk's outcome, the clock or the group, and then call Step. They read the
 * current task to tell a walk that was kept from a new one. The placement test at the end works on
 * bare characters without the fixture.
 */
#include "behaviour/modules/behaviour_module24.h"

#include <gtest/gtest.h>

#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule24;
using namespace point_modules;

// The state is true for good, so that tests vary only the link handle and the record.
class Bound : public CharacterVariantA {
public:
    bool IsInStateA() const override { return true; }
};

// Both answers start true, so a new fixture may activate. They weigh differently: HasLiveBoundLink
// fails without linkA but passes without linkB, which CanActivate needs as well.
class LinkRecord : public Record {
public:
    bool LinkTestA() const override { return linkA; }
    bool LinkTestB() const override { return linkB; }
    bool linkA = true;
    bool linkB = true;
};

// A variant-A character linked to a live partner, with kind-76 points 5 m ahead and 5 m behind.
class Module24Test : public PointModuleTest<24, Module, Bound> {
public:
    void SetUp() override {
        PointModuleTest::SetUp();
        knowledge_.primary = &link_;
        self_.linkedHandle = partner_.GetHandle();
        FileKinds({Module::kPointKind});
        // The points are equally far from the start, so tests read the chosen point's id or
        // position instead of assuming which one was taken.
        PlacePoint(1, Module::kPointKind, Vec4{0.0f, 0.0f, 5.0f, 1.0f});
        PlacePoint(2, Module::kPointKind, Vec4{0.0f, 0.0f, -5.0f, 1.0f});
    }
    void TearDown() override {
        // The registry is global while the characters that join it are fixture members, so it must
        // let go of them before they are destroyed. Tests that never set it up pass through here
        // too.
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        PointModuleTest::TearDown();
    }
    void Step() {
        Tick();
        // A failed assertion leaves only this helper: the test is marked as failed but its body
        // runs on.
        ASSERT_TRUE(module_->Update(&self_));
    }

    LinkRecord link_;
    Character partner_;
    Character mate_;
};

TEST_F(Module24Test, ItRunsOnlyWithALiveBoundLinkThatTheRecordConfirms) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&self_, &value));
    link_.linkB = false;
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
    EXPECT_TRUE(Module::HasLiveBoundLink(&self_));
    link_.linkA = false;
    EXPECT_FALSE(Module::HasLiveBoundLink(&self_));
    // The first answer is restored so that the emptied handle alone explains the next refusal.
    link_.linkA = true;
    self_.linkedHandle = EntityHandle{};
    EXPECT_FALSE(Module::HasLiveBoundLink(&self_));
    EXPECT_FALSE(module_->Update(&self_)) << "the keep-running test ends it";
}

TEST_F(Module24Test, AFailedMoveDropsThePointForAnotherAndASuccessfulOneGoesToThePoint) {
    Activate();
    EXPECT_EQ(self_.modeCode, 5);
    ASSERT_TRUE(InteractionRecord::IsValid(&module_->pointRecord));
    const uint16_t first = self_.interaction.pointId;
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(static_cast<MoveToTask*>(walk)->params.controllerRequest.type, Module::kMoveController);

    // The walk ends as failed here and as completed further down; that result decides between
    // another point and the at-point state.
    TaskNode::Finish(walk, kMoveToFailed);
    // The character's list of points is renewed by hand, so that the coming step has another point
    // to choose.
    RefreshInteractionList(&self_, Module::kPointKind);
    Step();
    EXPECT_EQ(State(), &Module::kApproachState);
    ASSERT_NE(Current(), nullptr) << "a new walk";
    EXPECT_NE(self_.interaction.pointId, first) << "the held point is skipped";

    TaskNode::Complete(Current());
    Step();
    EXPECT_EQ(State(), &Module::kAtPointState);
    // Clearing the mode shows that going back to the approach state sets 5 again, and that it is
    // not left over from activation.
    self_.modeCode = 0;
    Step();  // the at-point action needs the slot-4 component: refused, it is over at once
    EXPECT_EQ(State(), &Module::kApproachState);
    EXPECT_EQ(self_.modeCode, 5);
}

TEST_F(Module24Test, AMateFartherThanDnearWithThePointBehindItMakesItGiveUpAfterItsPatience) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    self_.scriptId = 0x2401;
    mate_.scriptId = 0x2402;
    {
        // The exclusive hold covers just the two joins; the braces release it before the module
        // runs.
        const RwExclusiveHold hold(&registry->lock);
        CharacterGroupRegistry::JoinGroupLocked(registry, &self_, 0x24, CharacterGroup::kPairKind, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, &mate_, 0x24, CharacterGroup::kPairKind,
                                                Module::kMateRole, 0);
    }
    Activate();
    const uint16_t first = self_.interaction.pointId;
    Vec4 point;
    InteractionRecord::GetPosition(&module_->pointRecord, &point);
    // The mate faces away from the point (its forward is +z, the point lies at -z from it).
    self_.transform.position =
        Vec4{point.x, 0.0f, point.z, 1.0f} + Vec4{0.0f, 0.0f, 2.0f * Module::kNear, 0.0f};
    mate_.transform.position.z = self_.transform.position.z - Module::kNear;  // exactly Dnear away
    // One tick beyond the near patience, so a walk that is kept cannot be explained by too little
    // time.
    clock_.now += SecondsToTime(Module::kPatienceNear) + 1;
    // The value is a mark written into the running task. A walk started afresh brings its own
    // limit, so finding 99 again proves that the task was not replaced.
    static_cast<MoveToTask*>(Current())->params.limitA = 99.0f;
    Step();
    EXPECT_EQ(static_cast<MoveToTask*>(Current())->params.limitA, 99.0f)
        << "a mate at exactly Dnear never makes it give up";

    EXPECT_EQ(Module::Patience(Module::kFar + 1.0f), Module::kPatienceFar);
    // Halfway between the two distances the mate is beyond kNear. The clock is not moved again, so
    // the time already passed has to be enough there.
    const float between = (Module::kNear + Module::kFar) / 2.0f;
    mate_.transform.position.z = self_.transform.position.z - between;
    RefreshInteractionList(&self_, Module::kPointKind);
    auto* walk = static_cast<MoveToTask*>(Current());
    ASSERT_NE(walk, nullptr);
    walk->params.limitA = 99.0f;  // marks the walk under way
    Step();
    // Farther than Dnear, the point behind the mate, its patience passed: the point is given up
    // and the nearest free one (the same, now released) walked to afresh.
    ASSERT_NE(Current(), nullptr);
    EXPECT_NE(static_cast<MoveToTask*>(Current())->params.limitA, 99.0f);
    EXPECT_EQ(self_.interaction.pointId, first);
}

TEST_F(Module24Test, ASwitchRequestOnlyEndsItAtTheNextKeepRunningTest) {
    Activate();
    // The request leaves the current state alone. The next Update returns false because of it, and
    // End then takes the task away.
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_EQ(State(), &Module::kApproachState);
    EXPECT_FALSE(module_->Update(&self_));
    module_->End(&self_);
    EXPECT_EQ(Current(), nullptr);
}

}  // namespace

namespace {

TEST_F(Module24Test, ActivationStartsTheRequestAndWalksToThePointWhichTheEndReleases) {
    Activate();
    EXPECT_NE(Character::GetActiveRequest(&self_), nullptr);
    const auto* walk = static_cast<const MoveToTask*>(Current());
    ASSERT_NE(walk, nullptr);
    Vec4 point;
    InteractionRecord::GetPosition(&module_->pointRecord, &point);
    // The two points differ only in z, 5 against -5, so comparing z is enough to tell which one
    // the walk heads for.
    EXPECT_EQ(walk->params.destination.position.z, point.z);
    module_->End(&self_);
    EXPECT_EQ(Character::GetActiveRequest(&self_), nullptr);
    self_.linkedHandle = EntityHandle{};
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
}

TEST_F(Module24Test, OnlyMatesOfTheGroupCountInItsCheck) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    self_.scriptId = 0x2401;
    mate_.scriptId = 0x2402;
    {
        const RwExclusiveHold hold(&registry->lock);
        // This time the character is the mate and the other the pair's head.
        CharacterGroupRegistry::JoinGroupLocked(registry, &self_, 0x24, CharacterGroup::kPairKind,
                                                Module::kMateRole, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, &mate_, 0x24, CharacterGroup::kPairKind, 1, 0);
    }
    Activate();
    Vec4 point;
    InteractionRecord::GetPosition(&module_->pointRecord, &point);
    // The layout is much like the one that makes the character give up above: the mate between it
    // and the point, its back to the point, the patience passed. Only the swapped roles should
    // keep the walk going.
    self_.transform.position = Vec4{point.x, 0.0f, point.z + 2.0f * Module::kNear, 1.0f};
    mate_.transform.position = Vec4{point.x, 0.0f, point.z + 0.5f, 1.0f};  // its back to the point
    clock_.now += SecondsToTime(Module::kPatienceNear) + 1;
    static_cast<MoveToTask*>(Current())->params.limitA = 99.0f;
    Step();
    EXPECT_EQ(static_cast<MoveToTask*>(Current())->params.limitA, 99.0f) << "a head does not count";
}

}  // namespace

namespace {

// The placement stands beside the carrier only while the bound character rides it attached
// (modes 1 and 2); a bound character in one of its seats gives none.
TEST(Module24Placement, BesideTheCarrierOnlyWhileTheBoundCharacterRidesItAttached) {
    CharacterVariantA self;
    Character bound;
    Character carrier;
    // Carrier, bound character and self stand on one line at z 0, 2.5 and 5, and the placement is
    // expected at z 2.5.
    carrier.transform = Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    bound.transform.position = Vec4{0.0f, 0.0f, 2.5f, 1.0f};
    self.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    // The module has to follow two handles: from the character to the one bound to it, and from
    // that one's carrier record to the carrier.
    self.boundCharacter = bound.GetHandle();
    bound.carrierRecord.carrier = carrier.GetHandle();
    const struct {
        int32_t mode;
        int32_t seat;
        bool placed;
    } cases[] = {{1, -1, true}, {2, -1, true}, {0, 1, false}, {0, -1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.seat);
        bound.carrierRecord.mode = k.mode;
        bound.carrierRecord.seatIndex = k.seat;
        Transform out;
        EXPECT_EQ(Module::ComputePlacement(&self, &out), k.placed);
        // The result is read only after a success, since a refusal promises nothing about it.
        if (k.placed) EXPECT_NEAR(out.position.z, 2.5f, 1e-4f);
    }
}

}  // namespace
