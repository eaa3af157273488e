/*
 * Drives CharacterComponent19 through requests, engaging, boarding, turning and gated events, and
 * checks the state it leaves in its controller, its claims and the global message queue. Phases
 * are not reached by moving a character: the tests write the controller's or a player's state by
 * hand, then call Update, UpdateTurn or a query and look at the result. The base fixture supplies
 * one owner, one component and one object with use data, and the derived fixture adds points and
 * locators for the choice tests. Entities point at use data and animation components that the
 * tests own, so these must be detached before they go out of scope. The message queue and
 * UsePointGlobals are shared by the whole process, so tests that depend on them clear them
 * themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component19.h"
#include "components/character_component7.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/interaction/use_data.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"

namespace {

// Lets a unique_ptr own the raw pointer that Create returns, so a test can also destroy the
// component early and look at what its destruction releases.
struct ComponentDeleter {
    void operator()(CharacterComponent19* component) const { delete component; }
};

// A character with its use point component and an object with use data to use.
class UsePointComponentTest : public ::testing::Test {
protected:
    // The clock is in place before Create runs, so the component is not attached to an owner
    // without one. A failed ASSERT here makes gtest skip the test body, which may therefore use
    // component_ without a null check.
    void SetUp() override {
        owner_.clock = &clock_;
        component_.reset(CharacterComponent19::Create(&owner_));
        ASSERT_NE(component_, nullptr);
        object_.transform.position = Vec4{4, 0, 2, 1};
        Entity::SetUseData(&object_, &use_);
    }
    // Runs before the fixture's members are destroyed, so both entities are still whole when their
    // state is dropped. Entities local to a test are not covered and have to be forgotten by that
    // test.
    void TearDown() override {
        Entity::ForgetState(&object_);
        Entity::ForgetState(&owner_);
    }
    // Init comes first because it would overwrite the fields set after it. The stop word stays as
    // Init leaves it, which makes this a request to start. The mode may also be a controller
    // phase, as when a test asks for kUsing.
    UseRequest RequestFor(const WorldEntity& target, int32_t mode = UseRequest::kApproachFromSide) const {
        UseRequest request;
        UseRequest::Init(&request);
        request.target = target.GetHandle();
        request.mode = mode;
        return request;
    }

    // The second value is the current time: the relay test reads Units(100) back as the time its
    // request was started.
    EntityClock clock_{0, Units(100), 0};
    Character owner_;
    WorldEntity object_;
    UseData use_;
    // Declared last so that it is destroyed first, while the owner, the object and the use data
    // still exist. Its destruction writes to use data when it gives up a claim.
    std::unique_ptr<CharacterComponent19, ComponentDeleter> component_;
};

// These are the values before any request. The relay test later sees the time go from kNeverTime
// to the clock's time and the request time from -1 to 0. Side 2 means neither side.
TEST_F(UsePointComponentTest, AttachMakesTheControllerAndAnUnstartedRelay) {
    EXPECT_NE(component_->GetController(), nullptr);
    ASSERT_NE(component_->GetRelay(), nullptr);
    EXPECT_EQ(component_->GetRelayTime(), kNeverTime);
    EXPECT_EQ(component_->GetRelay()->request.time, -1.0f);
    EXPECT_EQ(component_->side, 2);
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(component_->GetUseCode(), 0);
}

// A use starts only on a live object with use data; the same phase again changes nothing; a
// stop word ends the use.
TEST_F(UsePointComponentTest, ARequestStartsAUseOnlyOnAnObjectWithUseData) {
    WorldEntity plain;
    component_->Request(RequestFor(plain));
    EXPECT_FALSE(component_->IsActive()) << "no use data: nothing changes";

    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->IsActive());
    EXPECT_TRUE(component_->IsApproaching());
    EXPECT_FALSE(component_->IsApproachOver());
    EXPECT_EQ(component_->placementValid, 0) << "only objects used from a placement are placed at";
    EntityHandle target;
    EXPECT_EQ(*component_->GetTarget(&target), object_.GetHandle());

    // Writing the phase directly stands for the owner having arrived. The use code is 0 without a
    // use and 2 in this phase.
    component_->GetController()->state = TargetFollowController::kUsing;
    EXPECT_EQ(component_->GetUseCode(), 2);
    EXPECT_TRUE(component_->IsApproachOver());
    component_->Request(RequestFor(object_, TargetFollowController::kUsing));
    EXPECT_TRUE(component_->IsUsing()) << "the phase asked for already runs";

    // The request still names the object and the approach mode, so a stop word that was not looked
    // at first would start the approach again instead of ending the use.
    UseRequest stop = RequestFor(object_);
    stop.stopWord = 1;
    component_->Request(stop);
    EXPECT_FALSE(component_->IsActive());
}

// The relay starts the request other code filled and keeps the time it started it.
TEST_F(UsePointComponentTest, TheRelayStartsItsRequestAndKeepsTheTime) {
    // Storing the request starts nothing by itself; RelayRequest does that and stamps the time
    // from the owner's clock.
    component_->SetRelayRequest(RequestFor(object_));
    component_->RelayRequest();
    EXPECT_EQ(component_->GetRelayTime(), Units(100));
    EXPECT_TRUE(component_->IsActive());
    EXPECT_EQ(component_->GetRelay()->request.time, 0.0f);
    EXPECT_FALSE(component_->HoldsRequest()) << "the object is not the owner's linked entity";
    // Holding needs the owner's linked entity to match the relayed target. An active use on that
    // target is not enough, as the check before this shows.
    owner_.linkedEntity = object_.GetHandle();
    EXPECT_TRUE(component_->HoldsRequest());
}

// Engaging plays the turn player's engage signal; it pauses outside a use phase only, resumes
// and ends when the action has played out.
TEST_F(UsePointComponentTest, EngagingPausesResumesAndEnds) {
    EXPECT_FALSE(component_->StartEngage()) << "nothing plays without an animation component";
    AnimationComponent* animation = Entity::CreateAnimationComponent(&owner_);
    ASSERT_NE(animation, nullptr);
    // A blocked graph keeps the action from playing out, so the engage stays under way until the
    // test clears the flag.
    animation->graph.blocked = 1;
    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->StartEngage());
    EXPECT_TRUE(component_->IsEngaging());
    EXPECT_EQ(component_->GetController()->GetParameterBlock()->keyA, CharacterComponent19::kEngageKeyA);

    // The refused stop must leave the engage running, hence the second check. The same call
    // succeeds once the phase is back to approaching.
    component_->GetController()->state = TargetFollowController::kPlacing;
    EXPECT_FALSE(component_->StopEngage()) << "not while the owner is being placed";
    EXPECT_TRUE(component_->IsEngaging());
    component_->GetController()->state = TargetFollowController::kApproaching;
    EXPECT_TRUE(component_->StopEngage());
    EXPECT_FALSE(component_->IsEngaging());
    EXPECT_TRUE(component_->StartEngage());
    EXPECT_TRUE(component_->IsEngaging());

    // Update is what notices the end of the action. With the graph blocked it finds the engage
    // still running; after the flag is cleared, the next call ends it.
    component_->Update();
    EXPECT_FALSE(component_->IsEngageOver());
    animation->graph.blocked = 0;
    component_->Update();
    EXPECT_TRUE(component_->IsEngageOver());
    EXPECT_FALSE(component_->IsEngaging());
}

// The object's points placed at its locators, in the object's frame (turned half round, so
// its local +x lies at world -x).
class UsePointChoiceTest : public UsePointComponentTest {
protected:
    // The base runs first because it creates the component and attaches use_; the object's
    // position it sets is then replaced. Filling use_ after it was attached works because the
    // entity refers to this same object.
    void SetUp() override {
        UsePointComponentTest::SetUp();
        Transform::InitIdentity(&owner_.transform);
        Transform::InitIdentity(&object_.transform);
        object_.transform.position = Vec4{10, 0, 0, 1};
        object_.transform.rotation = Quat{0, 1, 0, 0};
        use_.points = points_;
        use_.pointCount = 3;
        use_.locators = locators_;
        use_.locatorCount = 2;
    }
    void TearDown() override {
        // Claimant slots hold handles to characters, so they are emptied before the base drops the
        // state of the owner they may name.
        for (EntityHandle& claimant : use_.claimants) claimant.Clear();
        UsePointComponentTest::TearDown();
    }
    // The second number picks the locator with the same key, and the last one is the value copied
    // into the record. 0x10 and 0x20 match a locator; 0x99 matches none, so index 2 cannot be
    // placed.
    UsePointEntry points_[3] = {
        {0, 0x10, 0, nullptr, 0, 1, 7}, {0, 0x20, 0, nullptr, 0, 1, 8}, {0, 0x99, 0, nullptr, 0, 1, 9}};
    // The half turn about y negates local x, and the object stands at x = 10. Point 0 therefore
    // lies at 10 + 2 = 12 and point 1 at 10 - 3 = 7.
    UseLocator locators_[2] = {{0x10, Vec4{-2, 0, 0, 1}}, {0x20, Vec4{3, 0, 0, 1}}};
};

// Every placed point faces the owner alike, so the first free one in the list wins; a point
// whose locator the object lacks is never placed; the choice claims the point.
TEST_F(UsePointChoiceTest, TheFirstFreePointFacingTheOwnerIsChosenAndClaimed) {
    UsePointRecord record;
    UsePointClaim claim;
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, &claim);
    ASSERT_EQ(record.index, 0);
    EXPECT_EQ(record.valid, 1);
    EXPECT_FLOAT_EQ(record.placement.position.x, 12.0f) << "the locator turned with the object";
    EXPECT_EQ(record.value, 7);
    EXPECT_EQ(claim.index, 0);
    EXPECT_EQ(use_.claimants[0].Resolve(), &owner_);

    // Another user holds point 0: the next free one.
    Character other;
    UsePointClaim otherClaim;
    ASSERT_FALSE(UsePointClaim::TryClaim(&otherClaim, &other, &object_, 0)) << "held by the owner";
    // Index -1 gives up the claim that the record holds. Without this step the other character's
    // next attempt on point 0 would fail as the one before did.
    UsePointClaim::TryClaim(&claim, &owner_, &object_, -1);
    ASSERT_TRUE(UsePointClaim::TryClaim(&otherClaim, &other, &object_, 0));
    // Passing no claim record makes this a plain query: index 1 is reported, but its claimant slot
    // is empty afterwards.
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, nullptr);
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(use_.claimants[1].Resolve(), nullptr) << "without a claim record the claim is let go";

    Vec4 nearest{};
    EXPECT_EQ(CharacterComponent19::FindNearestUsePoint(&object_, &owner_, &nearest), 1)
        << "point 0 is held by another";
    EXPECT_FLOAT_EQ(nearest.x, 7.0f);
    // With point 0 free again, distance alone decides. The owner is at the origin, so 7 beats 12
    // and index 1 wins, where ChooseUsePoint would take index 0 for coming first in the list.
    UsePointClaim::TryClaim(&otherClaim, &other, &object_, -1);
    EXPECT_EQ(CharacterComponent19::FindNearestUsePoint(&object_, &owner_, &nearest), 1)
        << "7 is nearer than 12";

    use_.pointCount = 0;
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, &claim);
    EXPECT_EQ(record.index, -1) << "no points, no choice";
}

// A point placed right at the owner has no facing and is never chosen, though it comes first.
TEST_F(UsePointChoiceTest, APointWithoutFacingIsNeverChosen) {
    // Local x of 10 becomes 10 - 10 = 0 in the world, exactly where the owner stands. The
    // direction between them has no length, so no yaw can be taken from it.
    locators_[0].local = Vec4{10, 0, 0, 1};  // turned with the object: the owner's own place
    UsePointRecord record;
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, nullptr);
    EXPECT_EQ(record.index, 1);
    // Now both placeable points lie on the owner and the third has no locator, so no candidate is
    // left and the index is -1.
    locators_[1].local = Vec4{10, 0, 0, 1};
    CharacterComponent19::ChooseUsePoint(component_.get(), &record, &object_, nullptr);
    EXPECT_EQ(record.index, -1);
}

// Boarding takes the chosen point, the object and the side, and starts the boarding action;
// without a point nothing starts.
TEST_F(UsePointChoiceTest, BoardingStartsAtTheChosenPoint) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&owner_);
    ASSERT_NE(animation, nullptr);
    animation->graph.blocked = 1;
    // The empty list is tried first, on a component that has not boarded yet, so a false
    // IsBoarding shows that this call started nothing.
    use_.pointCount = 0;
    component_->StartBoarding(object_.GetHandle());
    EXPECT_FALSE(component_->IsBoarding());

    use_.pointCount = 3;
    component_->StartBoarding(object_.GetHandle());
    EXPECT_TRUE(component_->IsBoarding());
    EXPECT_EQ(component_->usePoint.index, 0);
    EXPECT_EQ(component_->claim.index, 0);
    EXPECT_EQ(component_->useTarget, object_.GetHandle());
    EXPECT_EQ(component_->side, 2) << "no controller target to tell the side by";
    const UseParameterBlock* block = component_->GetController()->GetParameterBlock();
    EXPECT_EQ(block->sideKey, CharacterComponent19::kSideKeys[2]);
    EXPECT_NE(block->sideKeys[0], block->sideKeys[1]);

    // Destroying the component here, before TearDown clears the claimant slots, shows that the
    // component itself releases the claim.
    component_.reset();
    EXPECT_EQ(use_.claimants[0].Resolve(), nullptr) << "the claim goes with the component";
}

// The side of the controller's target another object lies on: straight ahead counts as side
// 1, behind as neither.
TEST_F(UsePointComponentTest, TheSideFollowsTheYawFromTheControllersTarget) {
    WorldEntity other;
    UseData otherUse;
    Entity::SetUseData(&other, &otherUse);
    EXPECT_EQ(component_->ClassifySide(&other), 2) << "no controller target";
    component_->Request(RequestFor(object_));
    struct Case {
        Vec4 offset;
        int32_t side;
    };
    // The offsets are seen from the controller's target, with +z straight ahead. {5, 0, 1} is a
    // yaw of about 79 degrees and still a side, while {1, 0, -5} is about 169 degrees and counts
    // as behind. Their w is 0, so adding one to a position keeps its w at 1.
    const Case cases[] = {
        {{0, 0, 5, 0}, 1}, {{5, 0, 1, 0}, 0}, {{-5, 0, 1, 0}, 1}, {{0, 0, -5, 0}, 2}, {{1, 0, -5, 0}, 2},
    };
    for (const Case& k : cases) {
        other.transform.position = object_.transform.position + k.offset;
        EXPECT_EQ(component_->ClassifySide(&other), k.side) << k.offset.x << " " << k.offset.z;
    }
    WorldEntity plain;
    EXPECT_EQ(component_->ClassifySide(&plain), 2) << "no use data";
    // Both other and its use data are locals, and TearDown does not know them, so the link between
    // them is dropped here.
    Entity::ForgetState(&other);
}

// The owner's own entry is not counted against it: one occupant that is the owner is accepted, and
// the owner plus one more is refused. No use is running, so the rule about approached objects
// plays no part.
TEST_F(UsePointComponentTest, AnObjectTakesTheOwnerOnlyWithoutOtherOccupants) {
    Character other;
    EXPECT_TRUE(component_->AcceptsCarrier(object_.GetHandle()));
    use_.occupants[0] = owner_.GetHandle();
    use_.occupantCount = 1;
    EXPECT_TRUE(component_->AcceptsCarrier(object_.GetHandle())) << "the owner itself";
    use_.occupants[1] = other.GetHandle();
    use_.occupantCount = 2;
    EXPECT_FALSE(component_->AcceptsCarrier(object_.GetHandle()));
    WorldEntity plain;
    EXPECT_FALSE(component_->AcceptsCarrier(plain.GetHandle())) << "no use data";
}

// An object the owner is on its way to does not take it; another object still may.
TEST_F(UsePointComponentTest, AnObjectBeingApproachedDoesNotTakeTheOwner) {
    WorldEntity other;
    UseData otherUse;
    Entity::SetUseData(&other, &otherUse);
    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->IsApproaching());
    EXPECT_FALSE(component_->AcceptsCarrier(object_.GetHandle()));
    EXPECT_TRUE(component_->AcceptsCarrier(other.GetHandle()));
    EXPECT_TRUE(component_->AcceptsCarrier(other.GetHandle(), 1.0f, 4.0f))
        << "the squared values are not read";
    // The refusal depends on the phase and not on the target alone: with the same object still in
    // use, leaving the approach phase is enough to lift it.
    component_->GetController()->state = TargetFollowController::kUsing;
    EXPECT_TRUE(component_->AcceptsCarrier(object_.GetHandle())) << "past the approach";
    Entity::ForgetState(&other);
}

// A use whose object is gone ends with the next update; leaving at once ends it too.
TEST_F(UsePointComponentTest, AUseEndsWhenItsObjectGoesOrItIsLeft) {
    {
        // The inner scope destroys the target while the controller still holds its handle. The
        // state is forgotten before the entity goes, and the shared use data outlives it in the
        // fixture.
        WorldEntity gone;
        Entity::SetUseData(&gone, &use_);
        component_->Request(RequestFor(gone));
        ASSERT_TRUE(component_->IsActive());
        Entity::ForgetState(&gone);
    }
    component_->Update();
    EXPECT_FALSE(component_->IsActive());
    EXPECT_EQ(component_->placementValid, 0);

    component_->Request(RequestFor(object_));
    // No Update follows: this way of leaving ends the use within the call, unlike a vanished
    // object, which is checked for after the next update.
    component_->LeaveUse(CharacterComponent19::kLeaveAtOnce);
    EXPECT_FALSE(component_->IsActive());
}

// The gate is one frame number shared by all components. A request at frame 10 sets it to 10 + 6 =
// 16, and one at frame 15 joins that gate instead of moving it to 21. Each component keeps its own
// pending flag and posts its own event, so two arrive at frame 16.
TEST_F(UsePointComponentTest, GatedEventsOfTwoCallersFireTogetherAtTheFirstCallersGate) {
    // The gate and the queue outlast a test, so leftovers from an earlier one would change both
    // the gate value and the event count.
    UsePointGlobals::Reset();
    EventQueue* queue = GetGlobalMessageQueue();
    queue->Clear();
    EntityClock otherClock{0, Units(100), 0};
    Character other;
    other.clock = &otherClock;
    std::unique_ptr<CharacterComponent19, ComponentDeleter> second(CharacterComponent19::Create(&other));
    ASSERT_NE(second, nullptr);
    // Each owner has its own clock, so both are moved together to keep the components in the same
    // frame.
    const auto at = [&](uint64_t frame) { clock_.frame = otherClock.frame = frame; };
    at(10);
    component_->RequestGatedEvent();
    EXPECT_EQ(UsePointGlobals::GetEventGate(), 16);
    at(15);
    second->RequestGatedEvent();
    EXPECT_EQ(UsePointGlobals::GetEventGate(), 16) << "only the first caller moves the gate";
    component_->Update();
    second->Update();
    EXPECT_EQ(queue->Size(), 0u);
    EXPECT_EQ(component_->eventPending, 1);
    at(16);
    // Reaching the gate frame is enough to fire: 16 is not less than 16. The same boundary lets
    // the next request move the gate, to 16 + 6 = 22.
    component_->Update();
    second->Update();
    EXPECT_EQ(component_->eventPending, 0);
    EXPECT_EQ(second->eventPending, 0);
    EXPECT_EQ(queue->Size(), 2u);
    // Past its gate a request moves it again, six frames on.
    at(16);
    second->RequestGatedEvent();
    EXPECT_EQ(UsePointGlobals::GetEventGate(), 22);
    queue->Clear();
    Entity::ForgetState(&other);
    UsePointGlobals::Reset();
}

// The eight callers read the same frame, 40, so the gate must be 46 whichever thread comes first,
// and no caller may lose its pending flag.
TEST_F(UsePointComponentTest, CallersOnSeveralThreadsMoveTheGateOnce) {
    UsePointGlobals::Reset();
    clock_.frame = 40;
    // Holding the characters by pointer keeps their addresses fixed while the vector grows, which
    // matters because each component was created with its owner's address.
    std::vector<std::unique_ptr<Character>> owners;
    std::vector<std::unique_ptr<CharacterComponent19, ComponentDeleter>> components;
    for (int32_t i = 0; i < 8; ++i) {
        owners.push_back(std::make_unique<Character>());
        owners.back()->clock = &clock_;
        components.emplace_back(CharacterComponent19::Create(owners.back().get()));
    }
    std::vector<std::thread> threads;
    // The lambda refers to the vector's element, so the vector must not change until the threads
    // are joined. Each thread touches its own component; the gate is what they write in common.
    for (auto& c : components) threads.emplace_back([&c] { c->RequestGatedEvent(); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(UsePointGlobals::GetEventGate(), 46);
    for (auto& c : components) EXPECT_EQ(c->eventPending, 1);
    // The components go first, while the owners they were created for still exist and have their
    // state.
    components.clear();
    for (auto& owner : owners) Entity::ForgetState(owner.get());
    UsePointGlobals::Reset();
}

TEST_F(UsePointComponentTest, TheSideOverrideAnswersTheSideDirectly) {
    // A key's position in the array is the side it must give.
    const uint64_t keys[3] = {0x24b070ada2041cb0, 0x76aaaa535714d805, 0x9a46ff9baa276602};
    for (int32_t side = 0; side < 3; ++side) {
        UsePointGlobals::SetSideOverride(keys[side]);
        // The null object shows that a known key answers before the object is looked at.
        EXPECT_EQ(component_->ClassifySide(nullptr), side);
    }
    UsePointGlobals::SetSideOverride(0x1234);
    EXPECT_EQ(component_->ClassifySide(nullptr), 2) << "another key overrides nothing";
    // An override left behind would decide the side in whichever test classifies one next.
    UsePointGlobals::Reset();
    EXPECT_EQ(UsePointGlobals::GetSideOverride(), 0u);
}

// Takes one engage through the conditions that hold a turn back, then the turn itself, then the
// case that needs none. The object at z = 5 is behind the owner, a relative yaw of pi; at z = -5
// the yaw is 0.
TEST_F(UsePointComponentTest, AnEngagedOwnerTurnsInPlaceWhenTheObjectIsBehindIt) {
    AnimationComponent animation{};
    AnimState node{};
    node.normalisedTime = 0.5f;
    animation.graph.activeState = &node;
    Entity::SetAnimationComponent(&owner_, &animation);
    object_.transform.position = Vec4{0, 0, 5, 1};
    component_->Request(RequestFor(object_));
    ASSERT_TRUE(component_->StartEngage());
    UseParameterBlock* block = component_->controller->GetParameterBlock();

    // An item action runs: no turn, but the yaw is kept.
    owner_.componentTable = CharacterComponentTable::Create();
    CharacterComponent7* items = CharacterComponent7::Create(&owner_);
    ASSERT_NE(items, nullptr);
    // UpdateTurn finds the item component through slot 7 of the owner's table, so it has to be set
    // before the item action can hold back the turn.
    ComponentTable::Set(owner_.componentTable, 7, items);
    items->itemActionActive = 1;
    component_->UpdateTurn();
    EXPECT_NEAR(block->relativeYaw, 3.14159265f, 1e-4f);
    EXPECT_EQ(component_->turnPlayer.action, CharacterComponent19::kEngageSignal);
    items->itemActionActive = 0;

    // The graph's node has not played long enough: no turn yet.
    block->relativeYaw = 0.0f;
    // The yaw was zeroed just before, so finding pi again proves this call wrote it. A node time
    // of 0.1 is too early for a turn, while 0.5 is enough.
    node.normalisedTime = 0.1f;
    component_->UpdateTurn();
    EXPECT_NEAR(block->relativeYaw, 3.14159265f, 1e-4f);
    EXPECT_EQ(component_->turnPlayer.action, CharacterComponent19::kEngageSignal);
    EXPECT_EQ(component_->pendingKeyA, 0u);

    node.normalisedTime = 0.5f;
    // Starting the turn puts its key into the block at once, but the three keys that follow it are
    // kept pending until the turn has ended. The owner still counts as engaging meanwhile.
    component_->UpdateTurn();
    EXPECT_EQ(component_->turnPlayer.action, CharacterComponent19::kTurnSignal);
    EXPECT_EQ(block->turnKey, CharacterComponent19::kTurnKeys[1]);
    EXPECT_EQ(component_->pendingKeyA, CharacterComponent19::kTurnPendingKeys[0]);
    EXPECT_TRUE(component_->IsEngaging());
    // Once the turn has played out its keys go into the block.
    component_->turnPlayer.state = AnimActionPlayer::kEnded;
    component_->UpdateTurn();
    EXPECT_EQ(block->keyA, CharacterComponent19::kTurnPendingKeys[0]);
    EXPECT_EQ(block->keyB, CharacterComponent19::kTurnPendingKeys[1]);
    EXPECT_EQ(block->keyC, CharacterComponent19::kTurnPendingKeys[2]);
    // Clearing the pending key marks the hand-over as done, as it was 0 before the turn began.
    EXPECT_EQ(component_->pendingKeyA, 0u);

    // Facing the object within the limits the owner holds still.
    ASSERT_TRUE(component_->StartEngage());
    object_.transform.position = Vec4{0, 0, -5, 1};
    // Zeroed first, because the earlier turn left its key here; a key that is still 0 after the
    // update shows that no new turn was started.
    block->turnKey = 0;
    component_->UpdateTurn();
    EXPECT_NEAR(block->relativeYaw, 0.0f, 1e-4f);
    EXPECT_EQ(block->turnKey, 0u);
    // The animation component and its node are locals, so the owner must let go of them before the
    // test returns.
    Entity::SetAnimationComponent(&owner_, nullptr);
    delete owner_.componentTable;
    owner_.componentTable = nullptr;
}

TEST_F(UsePointComponentTest, ThePlacedEventIsPostedOncePerPlacingAndTheBlockKnowsItsTarget) {
    EventQueue* queue = GetGlobalMessageQueue();
    queue->Clear();
    object_.id = 77;
    component_->Request(RequestFor(object_));
    // No boarding runs here, so the target and the aligned state it would lead to are set by hand.
    component_->useTarget = object_.GetHandle();
    component_->alignPlayer.state = CharacterComponent19::kAlignedState;
    component_->Update();
    // The flag is what limits the event to one: Update posts when it finds the owner aligned and
    // the flag 0, then sets it, and the second Update finds it set.
    EXPECT_EQ(component_->useFlag, 1);
    EXPECT_EQ(queue->Size(), 1u);
    EXPECT_EQ(component_->controller->GetParameterBlock()->setFlag, 1);
    EXPECT_EQ(component_->controller->GetParameterBlock()->taggedTargetFlag, 0) << "a plain object";
    component_->Update();
    EXPECT_EQ(queue->Size(), 1u) << "once until the placing starts again";
    // An object without an id is placed at without the event.
    object_.id = 0;
    // Clearing the flag stands for a new placing. With id 0 the flag is set again but nothing is
    // posted, so the queue still holds the one event from before.
    component_->useFlag = 0;
    component_->Update();
    EXPECT_EQ(component_->useFlag, 1);
    EXPECT_EQ(queue->Size(), 1u);
    queue->Clear();
}

}  // namespace
