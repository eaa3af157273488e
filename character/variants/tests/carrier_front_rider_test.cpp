/*
 * Tests the ride from both sides: how a rider gets into a carrier's front slot, and what the
 * carrier's component does with placed points once someone sits there. Time is stepped by hand. A
 * rider's Step posts its request, the message pump delivers it, and the next Step sees the seat
 * and turns the link on. Component updates are separate calls, so a test runs two rider frames
 * before it expects an update to count as ridden.
 */
#include <memory>

#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component16.h"
#include "engine/interaction/carrier_interaction_points.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/world/messages.h"
#include "entities/types/controlled_rider.h"

namespace {

// A spawned carrier (script id 777) and a controlled rider that names it; the rider's class
// is the one the game names as the controlled objects.
class CarrierFrontRiderTest : public CarrierSpawnTest {
public:
    void SetUp() override {
        CarrierSpawnTest::SetUp();
        savedClass_ = ControlledObjectClass;
        // Switched before anything is spawned, so the type-X checks on the front slot go by the
        // rider's class for the whole test.
        ControlledObjectClass = &ControlledRider::descriptor;
        ResetControlledRiderCounts();
        CharacterComponent16::ResetPointCounts();
        carrier_ = SpawnOk();
        carrier_->scriptId = 777;
        Entity::GetAnimationComponent(carrier_)->graphBPresent = 1;
    }
    void TearDown() override {
        // The rider goes first, while the carrier it may be seated on still exists. The placements
        // are cleared next, and the base tear-down destroys the carriers last.
        rider_.reset();
        CarrierPointPlacements::Reset();
        ControlledObjectClass = savedClass_;
        CarrierSpawnTest::TearDown();
    }
    // carrierId 0: without the property.
    ControlledRider* SpawnRider(uint64_t carrierId) {
        // Replaces and destroys any earlier rider, so a pointer from a previous call is dead after
        // this line.
        rider_ = std::make_unique<ControlledRider>();
        SpawnParameterSet params{};
        params.scriptId = 4321;
        if (carrierId != 0)
            SpawnParameterSet::Set(&params, ControlledRider::kCarrierIdKey, TypedValue::MakeKey(carrierId));
        SpawnResult result;
        rider_->transform = carrier_->transform;
        rider_->SpawnInit(&result, &params);
        EXPECT_EQ(result.code, 0);
        return rider_.get();
    }

    // Built before SetUp and destroyed after TearDown, so the records are on file both when the
    // carrier spawns and when it is destroyed.
    CarrierData records_;
    FrameScope frame_;
    CharacterVariantB* carrier_ = nullptr;
    const ClassDescriptor* savedClass_ = nullptr;
    std::unique_ptr<ControlledRider> rider_;
};

// A frame of the rider and the pump of the posted messages after it.
void Frame(ControlledRider* rider) {
    // The order matters: a request posted by this Step is delivered in the same frame, but the
    // rider reacts to the outcome in its next Step.
    rider->Step();
    GetGlobalMessageQueue()->Pump();
}

TEST_F(CarrierFrontRiderTest, TheRiderAsksUntilSeatedInFrontRidesWithItsLinkAndStaysOffOnceLetGo) {
    ControlledRider* rider = SpawnRider(777);
    EXPECT_EQ(ControllerLinks::Get(rider), &rider->link) << "its link is the engine's from the start";
    EXPECT_TRUE(CharacterVariantB::IsTypeX(rider));
    // Step and pump are called apart here, not through Frame, to show that the slot is still empty
    // between the posting and the delivery.
    rider->Step();
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(carrier_, 0), nullptr) << "asked by a posted message";
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(carrier_, 0), rider) << "seated in front";
    EXPECT_EQ(rider->link.active, 0) << "it learns so in its next frame";
    Frame(rider);
    EXPECT_EQ(rider->link.carrier.Resolve(), carrier_);
    EXPECT_EQ(rider->link.active, 1);
    Frame(rider);
    EXPECT_EQ(rider->seatRequests, 1u) << "seated: it asks no more";
    EXPECT_EQ(rider->link.recordCount, 1) << "its query is the segment where it stands";
    EXPECT_EQ(rider->link.records[0].position.x, rider->transform.position.x);
    EXPECT_FLOAT_EQ(rider->link.records[0].end.z - rider->link.records[0].position.z,
                    ControlledRider::kSegmentLength)
        << "along its forward";
    ControlledRiderCounts counts = GetControlledRiderCounts();
    EXPECT_EQ(counts.spawned, 1);
    EXPECT_EQ(counts.seated, 1);
    EXPECT_EQ(counts.seatRequests, 1);
    // One refresh for each Step so far: the bare one and the two inside Frame, so the query is
    // renewed before the rider is seated as well as after.
    EXPECT_EQ(counts.queryRefreshes, 3);

    // Empties slot 0 directly, without telling the rider; it finds out in the next Step by itself.
    CharacterVariantB::SetSlotObject(carrier_, nullptr, 0);
    Frame(rider);
    EXPECT_EQ(rider->link.active, 0) << "let go: the ride is off";
    EXPECT_EQ(rider->link.carrier.Resolve(), nullptr);
    Frame(rider);
    EXPECT_EQ(rider->seatRequests, 1u) << "and it does not ask again";
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(carrier_, 0), nullptr);

    rider->Remove();
    EXPECT_EQ(ControllerLinks::Get(rider), nullptr) << "it leaves with its link";
}

TEST_F(CarrierFrontRiderTest, ARiderNamingNoCarrierOrAnotherEntityIsNeverSeated) {
    Character* other = Spawn<Character>(4.0f);
    other->scriptId = 888;
    carrier_->scriptId = 1;  // a rider without the property names no carrier, not id 1
    // Three ways to have no carrier: 888 belongs to a plain character, 999 to nobody, and 0 leaves
    // the property out. The rider is new in each round, so its request count starts afresh.
    for (const uint64_t id : {uint64_t{888}, uint64_t{999}, uint64_t{0}}) {
        ControlledRider* rider = SpawnRider(id);
        Frame(rider);
        Frame(rider);
        EXPECT_EQ(rider->link.active, 0) << id;
        // For 888 the name leads to an entity, so both frames post a request and the count is 2.
        // The other two lead to none, so nothing is posted and it stays 0.
        EXPECT_EQ(rider->seatRequests, id == 888 ? 2u : 0u)
            << id << ": it asks again each frame while unseated";
        EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(carrier_, 0), nullptr) << id;
    }
}

// With the rider in front, the component searches the carrier's placed points with the rider's
// query and begins the one ahead; its clip then holds it until its end mark.
TEST_F(CarrierFrontRiderTest, APlacedPointIsBegunAndHeldOnceTheRiderIsInFront) {
    CharacterComponent16* component = Character::GetComponent16(carrier_);
    ASSERT_NE(component, nullptr);
    CarrierInteractionPoint placed;
    placed.kind = 5;
    placed.position = carrier_->transform.position + Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // The point lies 1 unit from the carrier along z, well inside its reach of 3.
    placed.reach = 3.0f;
    placed.clip = CharacterComponent16::kListedClips[0];
    CarrierInteractionPoint* point = CarrierPointPlacements::Place(carrier_, placed);
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(component->pointSet.counts[5], 1) << "handed to the bound set";

    // An update with the front slot empty returns without searching, so it is not counted as
    // ridden.
    CharacterComponent16::Update(component);
    EXPECT_EQ(component->activePoint, nullptr) << "no rider yet: nothing";
    EXPECT_EQ(CharacterComponent16::GetPointCounts().riddenUpdates, 0);

    ControlledRider* rider = SpawnRider(777);
    // The first frame seats the rider and the second sets link.active, which the check below
    // needs.
    Frame(rider);
    Frame(rider);
    ASSERT_EQ(rider->link.active, 1);
    CharacterComponent16::Update(component);
    EXPECT_EQ(component->activePoint, point);
    EXPECT_EQ(point->begun, 1u);
    CharacterComponent16::PointCounts counts = CharacterComponent16::GetPointCounts();
    EXPECT_EQ(counts.riddenUpdates, 1);
    EXPECT_EQ(counts.searches, 1);
    EXPECT_EQ(counts.found, 1);
    EXPECT_EQ(counts.begun, 1);
    EXPECT_EQ(counts.ended, 0) << "nothing was engaged before";

    // The second ridden update finds the point active and its clip short of the end mark, so it
    // holds the point, and heldFrames becomes 1.
    CharacterComponent16::Update(component);
    EXPECT_EQ(component->pointHeld, 1) << "its clip starts before the end mark";
    // Moves the clip past its end mark, so the third update ends the point instead of holding it:
    // heldFrames stays at 1 while ended goes to 1.
    AnimGraph::AdvanceClipNodes(&Entity::GetAnimationComponent(carrier_)->graphB, 1.0f);
    CharacterComponent16::Update(component);
    counts = CharacterComponent16::GetPointCounts();
    EXPECT_EQ(counts.heldFrames, 1);
    EXPECT_EQ(counts.ended, 1) << "past the end mark: ended";
    // The update that ends the point may pick the same one again, since it is still in reach, so
    // both outcomes are accepted.
    EXPECT_TRUE(point->IsFinished() || component->activePoint == point) << "ended, or begun afresh";
}

TEST_F(CarrierFrontRiderTest, APlacedPointThatNeedsDeferralWaitsInThePendingBlockAndIsCountedSo) {
    CharacterComponent16* component = Character::GetComponent16(carrier_);
    ASSERT_NE(component, nullptr);
    CarrierInteractionPoint placed;
    placed.kind = 5;
    placed.position = carrier_->transform.position + Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    placed.reach = 3.0f;
    // This flag is what parts the case from the previous test: the point is found the same way but
    // parked in pendingPoint instead of being begun.
    placed.deferral = 1;
    CarrierInteractionPoint* point = CarrierPointPlacements::Place(carrier_, placed);
    ControlledRider* rider = SpawnRider(777);
    Frame(rider);
    Frame(rider);
    CharacterComponent16::Update(component);
    EXPECT_EQ(component->pendingPoint.point, point);
    EXPECT_EQ(component->activePoint, nullptr);
    const CharacterComponent16::PointCounts counts = CharacterComponent16::GetPointCounts();
    EXPECT_EQ(counts.found, 1);
    EXPECT_EQ(counts.deferred, 1);
    EXPECT_EQ(counts.begun, 0);
    // A second update with the point still pending must leave searches at 1; a fresh search would
    // make it 2.
    CharacterComponent16::Update(component);
    EXPECT_EQ(CharacterComponent16::GetPointCounts().searches, 1) << "nothing is sought while one waits";
}

}  // namespace
