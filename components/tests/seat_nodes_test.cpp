/*
 * Checks the graph nodes that hold a rider on a carrier's seat, and the effect that bends a limb
 * chain towards a target. Seat nodes are built by type hash through NodeGraph::CreateNode, and
 * most tests then let them write into a GraphOutput, where the height or position shows which seat
 * or carrier they followed. The fixture's ride component names the carrier and seat 1, so nodes
 * that read their seat from the rider need no parameters. Fixture nodes share one buffer, so a
 * node is destroyed before the next is made. The limb tests construct the effect directly and
 * drive it through activation, weight steps and solves.
 */
#include "components/seat_nodes.h"

#include <gtest/gtest.h>

#include "character/class/character_component_table.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/limb_reach_effect.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/ik_chain.h"
#include "engine/core/assert.h"
#include "engine/world/entity_state.h"

namespace {

TEST(SeatNodes, TheSixTypesAreFiledUnderTheirParentsAndBuiltByTheirHash) {
    struct Case {
        uint64_t type;
        uint64_t parent;
        // Compared with the descriptor's registrationWord, which carries the object size for these
        // types.
        size_t size;
    };
    const Case cases[] = {
        {SeatNode::kTypeHash, kGraphNodeTypeHash, sizeof(SeatNode)},
        {SeatNodeB::kTypeHash, SeatNode::kTypeHash, sizeof(SeatNodeB)},
        {SeatNodeC::kTypeHash, SeatNode::kTypeHash, sizeof(SeatNodeC)},
        {RiderSeatNode::kTypeHash, SeatNode::kTypeHash, sizeof(RiderSeatNode)},
        {SeatPointsNode::kTypeHash, kGraphNodeTypeHash, sizeof(SeatPointsNode)},
        {LimbReachEffect::kTypeHash, kGraphEffectTypeHash, sizeof(LimbReachEffect)},
    };
    WorldEntity owner;
    for (const Case& c : cases) {
        const ClassDescriptor* descriptor = TypeRegistry::Find(c.type);
        ASSERT_NE(descriptor, nullptr) << std::hex << c.type;
        EXPECT_EQ(descriptor->parentHash, c.parent) << std::hex << c.type;
        EXPECT_EQ(descriptor->registrationWord, c.size);
        // Without a storage argument the caller owns the node and frees it with delete. Nodes
        // built into the fixture's buffer must only have their destructor called.
        GraphNode* node = NodeGraph::CreateNode(c.type, &owner);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(GraphNode::GetOwner(node), &owner);
        delete node;
    }
    EXPECT_EQ(NodeGraph::CreateNode(0x1234, &owner), nullptr) << "an unknown type";
    // Parent and size could match for two different classes, so the dynamic type is checked once
    // as well.
    GraphNode* rider = NodeGraph::CreateNode(RiderSeatNode::kTypeHash, &owner);
    EXPECT_NE(dynamic_cast<RiderSeatNode*>(rider), nullptr);
    delete rider;
}

// A rider on seat 1 of a carrier 4 m up, with its seat-1 reference point 1 m above the carrier.
class SeatNodeTest : public ::testing::Test {
protected:
    // Seat 1 lies at y 4 + 1 = 5 in the world and the carrier itself at y 4, so a height alone
    // tells the tests which of the two a node used.
    void SetUp() override {
        carrier_.transform.position = {2.0f, 4.0f, 0.0f, 1.0f};
        carrier_.referencePoints[1].position = {0.0f, 1.0f, 0.0f, 1.0f};
        rider_.componentTable = CharacterComponentTable::Create();
        Entity::CreateAnimationComponent(&rider_);
        ride_ = CharacterComponent15::Create(&rider_);
        ComponentTable::Set(rider_.componentTable, CharacterComponent15::kSlot, ride_);
        ride_->Start(&rider_, 0);
        // Carrier and seat are written after Start, so nothing Start does can overwrite them.
        EntityHandle::FromEntity(&ride_->carrier, &carrier_);
        ride_->seat = 1;
    }
    void TearDown() override {
        ComponentTable::Set(rider_.componentTable, CharacterComponent15::kSlot, nullptr);
    }

    // Builds the node inside storage_ with the rider as its owner. The cast is unchecked and
    // relies on kTypeHash building exactly Node. The caller ends the node with an explicit
    // destructor call, never delete, and before the next Make, which reuses the same bytes.
    template <typename Node>
    Node* Make() {
        return static_cast<Node*>(NodeGraph::CreateNode(Node::kTypeHash, &rider_, &storage_));
    }

    ScopedAssertThrow assertThrow_;
    CharacterVariantB carrier_;
    CharacterVariantC rider_;
    CharacterComponent15* ride_ = nullptr;
    // Room for one node at a time. A static_assert in the first fixture test holds RiderSeatNode
    // to these 512 bytes.
    alignas(32) unsigned char storage_[512];
};

TEST_F(SeatNodeTest, TheSeatValuePicksTheSeatOrForAnyOtherValueTheCarrierItself) {
    static_assert(sizeof(RiderSeatNode) <= 512);
    struct Case {
        int32_t value;
        int32_t mode;
        float height;
    };
    // Value 1 gives mode 1 and the seat height 4 + 1 = 5. Values 5 and -1 both fall to mode 2, the
    // carrier itself at 4. Value 0 also ends at 4, because seat 0's reference point adds no height
    // here, so only seatMode tells it apart from the fallback.
    for (const Case& c : {Case{0, 0, 4.0f}, Case{1, 1, 5.0f}, Case{5, 2, 4.0f}, Case{-1, 2, 4.0f}}) {
        SeatNode* node = Make<SeatNode>();
        GraphNodeParams params;
        params.seatValue = c.value;
        GraphNodeResult result;
        node->OnActivate(&result, &params, 0);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(node->seatMode, c.mode) << c.value;
        // The carrier is named by hand after activation, so the placement below depends only on
        // this handle and the mode just chosen.
        EntityHandle::FromEntity(&node->carrier, &carrier_);
        GraphOutput output;
        node->ApplyToOutput(&output);
        EXPECT_FLOAT_EQ(output.transform.position.y, c.height) << c.value;
        node->~SeatNode();
    }
}

TEST_F(SeatNodeTest, TheRiderSeatNodeFollowsTheRidersSeatAndTheCarriersHeight) {
    RiderSeatNode* node = Make<RiderSeatNode>();
    carrier_.ridingKey = 0x77;
    carrier_.ridingFlag = 1;
    GraphNodeResult result;
    // Null parameters are allowed here: the seat comes from the rider's ride component. Activation
    // also stores the carrier's height, the base for later height changes, and passes the
    // carrier's riding flag on to the rider's attach record.
    node->OnActivate(&result, nullptr, 0);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(node->GetSeat(), 1);
    EXPECT_FLOAT_EQ(node->carrierHeight, 4.0f);
    EXPECT_EQ(Entity::GetAttachRecord(&rider_)->ridingFlag, 1);
    EXPECT_NE(Entity::GetAttachRecord(&rider_)->ridingKey, 0u);

    GraphOutput height;
    height.name = RiderSeatNode::kHeightOutput;
    height.transform.position.y = 10.0f;
    carrier_.transform.position.y = 4.5f;
    // The inactive pass must not advance carrierHeight either. If it did, the rise from 4.0 to 4.5
    // would be used up and the active pass below would add nothing.
    node->Apply(&height);
    EXPECT_FLOAT_EQ(height.transform.position.y, 10.0f) << "an inactive output is left alone";
    height.active = 1;
    node->Apply(&height);
    // The height output is moved by the carrier's change since the last stored height: 10 + (4.5 -
    // 4.0) = 10.5. The stored height then becomes 4.5, so the same rise is not added twice.
    EXPECT_FLOAT_EQ(height.transform.position.y, 10.5f);
    EXPECT_FLOAT_EQ(node->carrierHeight, 4.5f);

    GraphOutput seat;
    node->Apply(&seat);
    // An output without the height name is placed outright instead of shifted: carrier 4.5 plus
    // seat offset 1 gives 5.5.
    EXPECT_FLOAT_EQ(seat.transform.position.y, 5.5f) << "other outputs sit on the rider's seat";
    node->~RiderSeatNode();
}

TEST_F(SeatNodeTest, TheRiderSeatNodeRefusesAnOwnerThatIsNoCharacter) {
    WorldEntity plain;
    auto* node =
        static_cast<RiderSeatNode*>(NodeGraph::CreateNode(RiderSeatNode::kTypeHash, &plain, &storage_));
    GraphNodeResult result;
    node->OnActivate(&result, nullptr, 0);
    EXPECT_EQ(result.code, RiderSeatNode::kNotACharacter);
    EXPECT_EQ(result.pointer, nullptr);
    node->~RiderSeatNode();
}

TEST_F(SeatNodeTest, ADeadCarrierLeavesTheOutputWhereItWas) {
    SeatNode* node = Make<SeatNode>();
    GraphOutput output;
    // A value unlike the carrier's x of 2, so a placement by mistake would show.
    output.transform.position.x = 9.0f;
    node->ApplyToOutput(&output);  // no carrier was ever named
    EXPECT_FLOAT_EQ(output.transform.position.x, 9.0f);
    node->~SeatNode();
}

TEST(LimbReachEffect, TheWeightRisesOverTheDurationAndLandsExactlyOnItsTarget) {
    WorldEntity owner;
    WorldEntity target;
    LimbReachEffect effect;
    EntityHandle::FromEntity(&effect.owner, &owner);
    GraphNodeParams params;
    params.duration = 0.25f;
    params.target = &target;
    GraphNodeResult result;
    effect.OnActivate(&result, &params, 0);
    EXPECT_FLOAT_EQ(effect.weight, 0.0f);
    // The rate is weight per second, 1 / 0.25 = 4, so a step of 0.1 s adds 0.4.
    EXPECT_FLOAT_EQ(effect.rate, 4.0f);
    EXPECT_EQ(effect.tipSlot, 1) << "mode 0's tip bone";
    effect.StepWeight(0.1f);
    EXPECT_FLOAT_EQ(effect.weight, 0.4f);
    effect.StepWeight(0.2f);  // 0.8 more would pass 1
    // Compared exactly, not within a tolerance: a step that would reach 1.2 has to store the
    // target itself.
    EXPECT_EQ(effect.weight, 1.0f);
    effect.Solve();
    EXPECT_EQ(effect.chain->commits, 1u);
    EXPECT_FLOAT_EQ(effect.chain->committedWeight, 1.0f);

    // Fading from 1 over 0.5 s runs at 2 per second, so 0.4 s takes off 0.8 and leaves 0.2. The
    // next step would go below zero, stops at exactly 0, and only then is the effect released.
    effect.FadeOut(0.5f);
    effect.StepWeight(0.4f);
    EXPECT_FLOAT_EQ(effect.weight, 0.2f);
    EXPECT_FALSE(GraphEffectBase::IsReleased(&effect));
    effect.StepWeight(1.0f);
    EXPECT_EQ(effect.weight, 0.0f);
    EXPECT_TRUE(GraphEffectBase::IsReleased(&effect));
    // The chain is kept for the owner outside the effect, so it is dropped while the owner still
    // exists.
    Entity::ForgetLimbChain(&owner);
}

TEST(LimbReachEffect, ZeroDurationsStartAtFullWeightAndEndAtTheNextStep) {
    WorldEntity owner;
    LimbReachEffect effect;
    EntityHandle::FromEntity(&effect.owner, &owner);
    GraphNodeParams params;
    params.mode = 1;
    GraphNodeResult result;
    // No duration is set, so the weight starts at its target without any step.
    effect.OnActivate(&result, &params, 0);
    EXPECT_EQ(effect.weight, 1.0f);
    EXPECT_EQ(effect.GetMode(), 1);
    effect.Solve();
    EXPECT_EQ(effect.solves, 0u) << "no live target";
    // A zero fade drops the weight at once but leaves the release to StepWeight. Even a step of
    // zero seconds is enough to complete it.
    effect.FadeOut(0.0f);
    EXPECT_EQ(effect.weight, 0.0f);
    EXPECT_FALSE(GraphEffectBase::IsReleased(&effect));
    effect.StepWeight(0.0f);
    EXPECT_TRUE(GraphEffectBase::IsReleased(&effect));
    Entity::ForgetLimbChain(&owner);
}

TEST_F(SeatNodeTest, NodesWithoutAnOwnerFailTheirActivationAndTakeNothing) {
    WorldEntity gone;
    GraphNodeParams params;
    // Seat value 1 would set seatMode to 1 on success, so a seatMode still at 0 proves that the
    // failed activation wrote nothing.
    params.seatValue = 1;
    for (uint64_t type : {SeatNode::kTypeHash, RiderSeatNode::kTypeHash}) {
        auto* node = static_cast<SeatNode*>(NodeGraph::CreateNode(type, &gone, &storage_));
        // CreateNode files an owner, so the handle is cleared afterwards to reach the ownerless
        // case.
        node->owner.Clear();
        GraphNodeResult result;
        node->OnActivate(&result, &params, 0);
        EXPECT_EQ(result.code, 1) << std::hex << type;
        EXPECT_EQ(node->seatMode, 0);
        node->~SeatNode();
    }
    // This effect never receives an owner, and its activation must fail before it takes a chain.
    LimbReachEffect effect;
    GraphNodeResult result;
    effect.OnActivate(&result, &params, 0);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(effect.chain, nullptr);
}

TEST_F(SeatNodeTest, ARiderWhoLeftItsSeatIsPutInCloseModeOnce) {
    SeatNode* node = Make<SeatNode>();
    EntityHandle::FromEntity(&node->carrier, &carrier_);
    // The carrier's slot for seat 1 decides whether the rider is still seated. While it resolves
    // to the rider, OnRiderLeft changes nothing.
    EntityHandle::FromEntity(&carrier_.occupantSlots[1], &rider_);
    node->OnRiderLeft();
    EXPECT_EQ(Entity::GetCloseMode(&rider_), 0) << "still seated";
    carrier_.occupantSlots[1].Clear();
    node->OnRiderLeft();
    EXPECT_EQ(Entity::GetCloseMode(&rider_), 1);
    Entity::ForgetActionLocks(&rider_);
    node->~SeatNode();
}

TEST_F(SeatNodeTest, TheRiderSeatNodeReadsTheCarriersProgressAndHandsOutItsSeat) {
    ASSERT_NE(Entity::CreateAnimationComponent(&carrier_), nullptr);
    // The node finds the progress by the name of the carrier's active state, so the state needs
    // this hash for the 0.25 to be picked up.
    AnimState progress{RiderSeatNode::kProgressNode, 0.25f, 0, 1.0f};
    AnimationComponent::GetGraph(Entity::GetAnimationComponent(&carrier_))->activeState = &progress;
    RiderSeatNode* node = Make<RiderSeatNode>();
    GraphNodeResult result;
    node->OnActivate(&result, nullptr, 0);
    GraphOutput output;
    node->Apply(&output);
    EXPECT_FLOAT_EQ(output.progress, 0.25f);
    GraphOutput refreshed;
    // Starts at a different value to show that RefreshKey overwrites the progress. It also places
    // the output on the seat, at 4 + 1 = 5.
    refreshed.progress = 0.9f;
    node->RefreshKey(&refreshed);
    EXPECT_FLOAT_EQ(refreshed.progress, 0.25f);
    EXPECT_FLOAT_EQ(refreshed.transform.position.y, 5.0f);
    Transform seat;
    // Starts at 0 so that the 1 below can only come from the call, which uses it to report that a
    // transform was written.
    uint8_t set = 0;
    node->GetSeatTransform(&seat, &set);
    EXPECT_EQ(set, 1);
    EXPECT_FLOAT_EQ(seat.position.x, 2.0f);
    node->~RiderSeatNode();
}

TEST_F(SeatNodeTest, TheSeatPointsNodePlacesItsOutputOnTheRidersSeatAndNeedsARider) {
    SeatPointsNode* node = Make<SeatPointsNode>();
    // No activation comes first: Apply itself finds the carrier through the rider's ride
    // component.
    GraphOutput output;
    node->Apply(&output);
    EXPECT_FLOAT_EQ(output.transform.position.y, 5.0f);
    EXPECT_EQ(node->carrier.Resolve(), &carrier_) << "taken from the ride component";
    node->~SeatPointsNode();

    WorldEntity plain;
    auto* loose =
        static_cast<SeatPointsNode*>(NodeGraph::CreateNode(SeatPointsNode::kTypeHash, &plain, &storage_));
    GraphOutput untouched;
    loose->Apply(&untouched);
    EXPECT_FLOAT_EQ(untouched.transform.position.y, 0.0f);
    loose->~SeatPointsNode();
}

TEST_F(SeatNodeTest, TheSeatPointsNodeSpreadsBothSeatPointsOverTheRidersSeatNodes) {
    // Puts seat 0 at y 4 + 2 = 6 and z 1, clearly apart from seat 1 at y 5 and z 0.
    carrier_.referencePoints[0].position = {0.0f, 2.0f, 1.0f, 1.0f};
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(&rider_));
    Transform away;
    away.position = {0.0f, -9.0f, 0.0f, 1.0f};
    const uint64_t follow = CharacterComponent15::kSeatFollowNodes[0];
    const uint64_t switchAction = CharacterComponent15::kSeatSwitchActions[0];
    // Among nodes with the follow name, the third value picks the seat point: 1 for seat one, 0
    // for seat zero. The switch node also carries 0 but goes to seat one because of its attached
    // state. The last node carries 1 and stays put, as its name is no seat node's.
    ASSERT_TRUE(AnimGraph::AddNode(graph, {follow, 0x1, 1, away, 0.0f}));
    ASSERT_TRUE(AnimGraph::AddNode(graph, {follow, 0x2, 0, away, 0.0f}));
    ASSERT_TRUE(AnimGraph::AddNode(
        graph, {switchAction, CharacterComponent15::kSeatAttachedStates[0], 0, away, 0.0f}));
    ASSERT_TRUE(AnimGraph::AddNode(graph, {0x7777, 0x3, 1, away, 0.0f}));
    SeatPointsNode* node = Make<SeatPointsNode>();
    // A null output is accepted; the graph's own nodes are still placed.
    node->Apply(nullptr);
    EXPECT_FLOAT_EQ(graph->nodes[0].transform.position.y, 5.0f) << "seat one's point";
    EXPECT_FLOAT_EQ(graph->nodes[1].transform.position.y, 6.0f) << "seat zero's point";
    EXPECT_FLOAT_EQ(graph->nodes[1].transform.position.z, 1.0f);
    EXPECT_FLOAT_EQ(graph->nodes[2].transform.position.y, 5.0f) << "an attached state blends from seat one";
    EXPECT_FLOAT_EQ(graph->nodes[3].transform.position.y, -9.0f) << "not a seat node";
    node->~SeatPointsNode();

    // The ride's own placing moves only the seat-following nodes, to the rider's seat.
    ride_->switchFrame = 1;  // not switching seats this cycle
    ride_->ApplySeatPoints();
    // Drops from 6 to 5, because this path uses the rider's seat 1 for each following node and
    // ignores the node's own seat value.
    EXPECT_FLOAT_EQ(graph->nodes[1].transform.position.y, 5.0f);
    EXPECT_FLOAT_EQ(graph->nodes[2].transform.position.y, 5.0f);
    EXPECT_FLOAT_EQ(graph->nodes[3].transform.position.y, -9.0f);
}

TEST_F(SeatNodeTest, AnExitStepAimsTheDismountAtTheCarriersExitAndTellsTheCarrier) {
    CarrierSeatController exit;
    exit.exitTransform.position = {7.0f, 0.0f, 0.0f, 1.0f};
    carrier_.seatController = &exit;
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(&rider_));
    AnimState state{CharacterComponent15::kRidingState, 0.5f, 0, 1.0f};
    graph->activeState = &state;
    SeatNode* node = Make<SeatNode>();
    // ExitStep returns null whether or not it acts, so its effect is read from the carrier's
    // notice count and the graph's target.
    EXPECT_EQ(node->ExitStep(), nullptr);
    EXPECT_EQ(exit.exitNotices, 0u) << "not dismounting";

    state.nameHash = CharacterComponent15::kDismountSideOne;
    EXPECT_EQ(node->ExitStep(), nullptr);
    EXPECT_EQ(exit.exitNotices, 1u);
    // The exit transform is filed under the dismount state's name, so the aim belongs to that
    // state.
    EXPECT_EQ(graph->activeTargetState, CharacterComponent15::kDismountSideOne);
    EXPECT_FLOAT_EQ(graph->activeTarget.position.x, 7.0f);

    // Gone from the seat, the carrier it left still gives the exit.
    ride_->previousCarrier = ride_->carrier;
    // The handle is copied to previousCarrier before it is cleared, which leaves that copy as the
    // only way to the exit.
    ride_->carrier.Clear();
    EXPECT_EQ(node->ExitStep(), nullptr);
    EXPECT_EQ(exit.exitNotices, 2u);
    node->~SeatNode();
    // The graph and the carrier outlive this test's locals, so both pointers are reset before
    // state and exit go out of scope.
    graph->activeState = nullptr;
    carrier_.seatController = nullptr;
}

TEST(LimbReachEffect, TheModePicksTheBonePairAndTheSolveAsksForTheWholeLimb) {
    struct Case {
        int32_t mode;
        uint64_t root;
        uint64_t tip;
    };
    for (const Case& c : {Case{0, LimbReachEffect::kRootBoneModeZero, LimbReachEffect::kTipBoneModeZero},
                          Case{2, LimbReachEffect::kRootBone, LimbReachEffect::kTipBone}}) {
        // Fresh entities and a fresh effect for each case keep the chain at one mode's two bones
        // and the solve count at 1.
        WorldEntity owner;
        WorldEntity target;
        LimbReachEffect effect;
        EntityHandle::FromEntity(&effect.owner, &owner);
        GraphNodeParams params;
        params.mode = c.mode;
        params.target = &target;
        params.duration = 1.0f;
        GraphNodeResult result;
        effect.OnActivate(&result, &params, 0);
        ASSERT_NE(effect.chain, nullptr);
        EXPECT_EQ(effect.chain->boneCount, 2);
        EXPECT_EQ(effect.chain->bones[0], c.root) << c.mode;
        EXPECT_EQ(effect.rootSlot, 0);
        EXPECT_EQ(effect.tipSlot, 1);
        effect.Solve();
        EXPECT_EQ(effect.solves, 0u) << "weight 0: nothing to bend yet";
        // With a duration of 1 s the rate is 1, so half a second gives the weight 0.5 that the
        // request must carry.
        effect.StepWeight(0.5f);
        // Moved after activation, so the z of 3 in the request shows that Solve reads the target's
        // place at the time of the call.
        target.transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
        effect.Solve();
        ASSERT_EQ(effect.chain->solveCount, 1);
        const LimbRequest& request = effect.chain->solves[0];
        // The request runs from the root slot 0 to the tip slot 1, and its third slot repeats the
        // tip.
        EXPECT_EQ(request.slots[0], 0);
        EXPECT_EQ(request.slots[1], 1);
        EXPECT_EQ(request.slots[2], 1);
        EXPECT_EQ(request.count, 1);
        EXPECT_FLOAT_EQ(request.targets[0].z, 3.0f);
        EXPECT_FLOAT_EQ(request.weight, 0.5f);
        Entity::ForgetLimbChain(&owner);
    }
}

}  // namespace
