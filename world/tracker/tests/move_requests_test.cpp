/*
 * Runs one pass of the tracker over a small world and checks which move request each character
 * ends up with, and when a side step starts, stays or is dropped. Tests place a target and
 * characters, set up the conditions of one branch, then call Batches or SideSteps, which settle
 * the world before the pass. The field moveRequest.sourceLine tells which branch wrote the
 * request, so most checks read that first and the request's values after it. Side steps are read
 * from steerFlags and steerDirection instead. Two tests call the character predicates directly,
 * and the final one goes through the tracker's whole update.
 */
#include "world/tracker/move_requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/variants/character_variant_e.h"
#include "engine/actors/held_item.h"
#include "engine/actors/steering_object.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/tracker/tests/group_fixture.h"

namespace {

// A record about a subject, as a character's tracked knowledge record.
class SubjectEntry : public KnowledgeEntryBase {
public:
    // The handle is written through the caller's pointer, and that same pointer is returned.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool IsInactive() const override { return inactive; }
    EntityHandle subject;
    // Switched on by tests to show that a record about the right subject no longer counts.
    bool inactive = false;
};

// Joins a placement record to its hold record: SideStepper puts the same key in both, and adding a
// hold record under it again changes the permission for members already placed.
constexpr uint64_t kHoldKey = 0x401d;
// A marker put in sourceLine before a pass. If it is still there afterwards, no branch wrote a new
// request, which is a different outcome from a cleared request, since clearing leaves a source
// line of its own.
constexpr uint32_t kUntouchedLine = 4242;

class MoveRequestsTest : public GroupFixture {
protected:
    // Knowledge objects are locals of the test bodies and are already destroyed here, so the
    // pointers to them are dropped before the base teardown runs with the characters still in the
    // world.
    void TearDown() override {
        for (Character* c : characters) {
            c->knowledge = nullptr;
            Character::SetBusy(c, false);
        }
        // The switch is global, so a value left at 1 would carry over into the next test.
        PlacementOverrideSwitch = 0;
        GroupFixture::TearDown();
    }
    // A character the batches steer: placed, with a placement key, the batch bit and busy.
    template <typename T = GroupCharacter>
    T* Steered(GroupCharacter* target, float x, float z) {
        // Member supplies the rest of what the batches need: group readiness, the pursuit of the
        // target, a placement record of band mode 2 and a band from 1 to 4. Tests then take away
        // or replace one of these parts.
        T* c = Member<T>(x, z, target);
        c->placementKey = 1;
        c->steerFlags = Character::kBatchSteered;
        c->goalLocation = LocationRef::FromPoint(target->transform.position);
        // Busy is one of several ways to be steered. Tests of the other ways switch it off again,
        // so that it can't be what brought the request about.
        Character::SetBusy(c, true);
        c->moveRequest.sourceLine = kUntouchedLine;
        return c;
    }
    void Batches() {
        Settle();
        CharacterTracker::UpdateMoveRequests(tracker_.get());
    }
    void SideSteps() {
        Settle();
        CharacterTracker::UpdateSideSteps(tracker_.get());
    }
    // A member whose placement's hold record permits side steps.
    GroupCharacter* SideStepper(GroupCharacter* target, float x, float z, uint8_t freePlacement = 1) {
        // Member's record is copied and added again with the key, so its band mode and free
        // placement carry over. The character must then point at the new index, because the record
        // added by Member has no hold key.
        GroupCharacter* c = Member(x, z, target, 1.0f, 4.0f, freePlacement);
        PlacementRecord placement = *Character::GetIndexedRecord(c);
        placement.holdKey = kHoldKey;
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        // The second value permits side steps; a later test adds the same key with 0 to withdraw
        // that.
        PlacementTable::AddHoldRecord({kHoldKey, 1});
        return c;
    }
};

// The target takes a place in a batch although it gets no request: 4 characters and 1 target are 5
// entities, which fill one batch of four and leave one for a second.
TEST_F(MoveRequestsTest, FiveLiveCharactersMakeABatchOfFourAndOneOfOne) {
    GroupCharacter* target = Target(10, 16);
    std::vector<GroupCharacter*> steered;
    for (int32_t i = 0; i < 4; ++i)
        steered.push_back(Steered(target, 4.0f + 3.0f * static_cast<float>(i), 4));
    Batches();
    EXPECT_EQ(tracker_->groupStats.batches, 2u) << "five live entities: the target and four characters";
    for (GroupCharacter* c : steered) EXPECT_EQ(c->moveRequest.sourceLine, kSolvedRequestLine);
    // Target never writes the marker, so an untouched request reads 0 here and not kUntouchedLine.
    EXPECT_EQ(target->moveRequest.sourceLine, 0u) << "no placement key";
}

// All characters go through the same pass, so the test also shows that neighbours in a batch don't
// take on each other's branch. Every character starts with the marker in its request.
TEST_F(MoveRequestsTest, EachKindOfCharacterGetsTheRequestOfItsOwnBranch) {
    GroupCharacter* groupTarget = Target(10, 16);
    GroupCharacter* plainTarget = At<GroupCharacter>(16, 16);
    GroupCharacter* solved = Steered(groupTarget, 4, 4);
    GroupCharacter* kept = Steered(groupTarget, 16, 4);
    // Replaces the group target Member gave it. Pursuing a plain target is what leads to the
    // keep-distance request in place of the solved one.
    Pursue(kept, plainTarget);
    Character::SetBusy(kept, true);
    GroupCharacter* steered = Steered(groupTarget, 8, 4);
    SteeringObject steering;
    // The steering value is 0, so the probe has no sideways lean; the record is there to give the
    // character something to steer by.
    SteeringObject::AddRecord(&steering, SteeringObject::kSteerRecordKind, 0);
    steered->steeringObject = &steering;
    Character::SetBusy(steered, false);
    steered->statusFlags[3] |= 0x08;  // steered through its status flag and the marked target
    GroupCharacter* holding = Steered(groupTarget, 12, 4);
    // The hold request is set up from two parts: a kept pursuit result for this pair and a hold
    // point stamped with the character's present time. The point (12, 6) lies off the target's
    // position, so finding it in the request shows that it was copied from the hold point.
    Arrives(holding, groupTarget, {0, 0, 1, 0});
    holding->holdPoint = {12, 0, 6, 1};
    holding->holdPointTime = NowOf(holding);
    GroupCharacter* idle = Steered(groupTarget, 6, 2);
    Character::SetBusy(idle, false);  // not steered: its request is stored back as it was
    CharacterVariantE* excluded = Steered<CharacterVariantE>(groupTarget, 4, 8);
    Character::SetBusy(excluded, false);  // steered all the same, by its class
    GroupCharacter* fallen = Steered(groupTarget, 2, 8);
    fallen->outOfAction = true;  // its request is cleared, and nothing is solved for it
    // Set up like the steered character except for its place. Off the floor its request stays as
    // it was, while a busy character without the status flag at the same point has its request
    // cleared as unreachable.
    GroupCharacter* adrift = Steered(groupTarget, 40, 40);  // steered, its probe off the floor
    adrift->steeringObject = &steering;
    Character::SetBusy(adrift, false);
    adrift->statusFlags[3] |= 0x08;
    // This character and the next two each lack one precondition: the placement key, the batch bit
    // or the placement record. They are busy and have a target, yet keep the marker.
    GroupCharacter* unkeyed = Steered(groupTarget, 14, 2);
    unkeyed->placementKey = 0;
    GroupCharacter* unflagged = Steered(groupTarget, 18, 2);
    unflagged->steerFlags = 0;
    GroupCharacter* unplaced = Steered(groupTarget, 20, 2);
    unplaced->indexedRecordIndex = -1;  // no placement state
    // With busy off, the status flag is backed by a marked target and a knowledge record about
    // that target. The steered and adrift characters share the one knowledge object.
    StateOf(groupTarget)->markByte = AttachedStateB::kMarked;
    std::vector<std::unique_ptr<CharacterKnowledge>> knowledge;
    std::vector<std::unique_ptr<SubjectEntry>> entries;
    knowledge.push_back(std::make_unique<CharacterKnowledge>());
    entries.push_back(std::make_unique<SubjectEntry>());
    entries.back()->subject = groupTarget->GetHandle();
    knowledge.back()->AppendEntry(entries.back().get());
    steered->knowledge = knowledge.back().get();
    adrift->knowledge = knowledge.back().get();

    Batches();
    EXPECT_EQ(solved->moveRequest.sourceLine, kSolvedRequestLine);
    EXPECT_EQ(solved->moveRequest.active, 1);
    EXPECT_EQ(kept->moveRequest.sourceLine, kKeepDistanceRequestLine);
    EXPECT_EQ(steered->moveRequest.sourceLine, kSteeredRequestLine);
    EXPECT_EQ(holding->moveRequest.sourceLine, kHoldRequestLine);
    EXPECT_EQ(holding->moveRequest.target.position, (Vec4{12, 0, 6, 1}));
    EXPECT_EQ(idle->moveRequest.sourceLine, kUntouchedLine);
    EXPECT_EQ(excluded->moveRequest.sourceLine, kSolvedRequestLine);
    // Being out of action clears the request, while not being steered leaves it alone, so the
    // fallen and the idle character must end with different source lines.
    EXPECT_EQ(fallen->moveRequest.sourceLine, kClearedRequestLine);
    EXPECT_EQ(fallen->moveRequest.active, 0);
    EXPECT_EQ(adrift->moveRequest.sourceLine, kUntouchedLine);
    EXPECT_EQ(unkeyed->moveRequest.sourceLine, kUntouchedLine);
    EXPECT_EQ(unflagged->moveRequest.sourceLine, kUntouchedLine);
    EXPECT_EQ(unplaced->moveRequest.sourceLine, kUntouchedLine);
    steered->knowledge = nullptr;
}

// Being unreachable has its own source line, apart from the one for a character out of action,
// though both leave the request inactive.
TEST_F(MoveRequestsTest, ACharacterThatCannotReachItsTargetHasItsRequestCleared) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* stranded = Steered(target, 40, 40);  // off the floor
    Batches();
    EXPECT_EQ(stranded->moveRequest.sourceLine, kUnreachableRequestLine);
    EXPECT_EQ(stranded->moveRequest.active, 0);
}

// The band runs from 2 to 6, so its middle is 4. The target stands at z 16 and the character
// straight behind it at z 4, which puts the goal at 16 - 4 = 12 and the direction along positive
// z.
TEST_F(MoveRequestsTest, TheKeepDistanceRequestHoldsTheMiddleOfTheBandFromAPlainTarget) {
    GroupCharacter* groupTarget = Target(2, 18);
    GroupCharacter* plainTarget = At<GroupCharacter>(10, 16);
    GroupCharacter* c = Steered(groupTarget, 10, 4);
    Pursue(c, plainTarget);
    PlacementRecord placement{};
    placement.bandMode = 2;
    placement.approachStyle = 1;
    c->indexedRecordIndex = PlacementTable::AddRecord(placement);
    ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
    Batches();
    ASSERT_EQ(c->moveRequest.sourceLine, kKeepDistanceRequestLine);
    EXPECT_NEAR(c->moveRequest.target.position.z, 12.0f, 1.0e-3f) << "four metres back toward the character";
    EXPECT_NEAR(Dot3(c->moveRequest.direction, Vec4{0, 0, 1, 0}), 1.0f, 1.0e-5f)
        << "from the character to it";
    EXPECT_EQ(c->moveRequest.speedClass, 2) << "approach style 1";

    struct Case {
        uint8_t style;
        int32_t speedClass;
    };
    // Styles 0 and 1 give class 2, styles 2 and 3 give class 1, and style 4 gives class 0. Each
    // style needs a new record, because the character refers to its placement by table index.
    for (const Case& k : {Case{0, 2}, Case{2, 1}, Case{3, 1}, Case{4, 0}}) {
        placement.approachStyle = k.style;
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        Batches();
        EXPECT_EQ(c->moveRequest.speedClass, k.speedClass) << int(k.style);
    }
    EXPECT_EQ(c->moveRequest.hurry, 0) << "a placement that is not enabled never hurries";

    // Far outside its band, with an enabled placement, it hurries back to it.
    placement.approachStyle = 1;
    placement.enabled = 1;
    c->indexedRecordIndex = PlacementTable::AddRecord(placement);
    // Set by hand to 50 against a far edge of 6, so the distance is well outside the band.
    c->trackedDistance = 50.0f;
    Batches();
    ASSERT_EQ(c->moveRequest.sourceLine, kKeepDistanceRequestLine);
    EXPECT_EQ(c->moveRequest.hurry, 1);
}

TEST_F(MoveRequestsTest, AKeepAroundCharacterWhoseProbeIsBlockedTurnsToTheLongestClearWay) {
    GroupCharacter* groupTarget = Target(2, 18);
    GroupCharacter* plainTarget = At<GroupCharacter>(10, 16);
    Post({10, 0, 14, 1}, 0.3f);  // two metres straight back from the target toward the character
    GroupCharacter* c = Steered(groupTarget, 10, 4);
    Pursue(c, plainTarget);
    // Both bands are the same, so changing the band mode between rows leaves the wanted distance
    // at 4 and changes only whether the character may turn.
    ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
    struct Row {
        const char* what;
        uint8_t kind;
        uint8_t bandMode;
        bool turns;
    };
    // Turning needs both kind 23 and band mode 3; the last two rows each change one of them.
    const Row rows[] = {
        {"keeps around", 23, 3, true},
        {"another band mode", 23, 2, false},
        {"another kind", 22, 3, false},
    };
    const Vec4 goal{10, 0, 16, 1};
    for (const Row& row : rows) {
        c->variantCode = row.kind;
        PlacementRecord placement{};
        placement.bandMode = row.bandMode;
        c->indexedRecordIndex = PlacementTable::AddRecord(placement);
        Batches();
        ASSERT_EQ(c->moveRequest.sourceLine, kKeepDistanceRequestLine) << row.what;
        const Vec4 end = c->moveRequest.target.position;
        if (row.turns) {
            // A turned probe keeps its full length of 4 from the goal but points elsewhere. On a
            // circle of that radius, more than 1 metre sideways means a turn of over 14 degrees.
            EXPECT_NEAR(std::sqrt(DistanceSquared3(end, goal)), 4.0f, 1.0e-3f) << row.what;
            EXPECT_GT(std::fabs(end.x - 10.0f), 1.0f) << row.what;
        } else {
            EXPECT_NEAR(end.x, 10.0f, 1.0e-3f) << row.what;
            // An unblocked probe would end at z 12. The post stands at z 14, so an end beyond 13
            // on the same line shows that the probe was cut short there.
            EXPECT_GT(end.z, 13.0f) << row.what << ": stopped at the post";
        }
    }
}

// The lean needs three things together: the target's offset, a held item with bit 0x400 and a
// positive steering value. This test removes the item's bit; the next one varies the value.
TEST_F(MoveRequestsTest, ASteeredProbeLeansTowardTheTargetsAimOffsetOnlyForAnItemThatLeans) {
    GroupCharacter* target = Target(10, 16);
    target->offset = {1, 0, 0, 0};
    HeldItemDefinition leaning{};
    leaning.flags = 0x400;
    HeldItem item;
    item.definition = &leaning;
    target->held = &item;
    GroupCharacter* c = Steered(target, 10, 4);
    SteeringObject steering;
    SteeringObject::AddRecord(&steering, SteeringObject::kSteerRecordKind, 0x3c00);  // 1.0
    c->steeringObject = &steering;
    // Busy is still on from Steered, so the status flag is enough here without a marked target or
    // a knowledge record.
    c->statusFlags[3] |= 0x08;
    Batches();
    ASSERT_EQ(c->moveRequest.sourceLine, kSteeredRequestLine);
    // The probe starts at the character's (10, 4) and runs toward the target along z. The offset
    // points along x, so the lean shows in x alone and the length in z alone.
    EXPECT_NEAR(c->moveRequest.target.position.x, 10.0f + SteerSideOffset, 1.0e-3f);
    EXPECT_NEAR(c->moveRequest.target.position.z, 4.0f + SteerProbeLength, 1.0e-3f);

    // The target still holds the same item and the steering value is still 1.0, so the missing
    // lean comes from this bit.
    leaning.flags = 0;
    c->pace.gait = 3;  // a gait past the classes falls back to 0
    Batches();
    EXPECT_NEAR(c->moveRequest.target.position.x, 10.0f, 1.0e-3f);
    EXPECT_EQ(c->moveRequest.speedClass, 0);
    c->pace.gait = 2;
    Batches();
    EXPECT_EQ(c->moveRequest.speedClass, 2);
}

TEST_F(MoveRequestsTest, OnlyAPositiveSteeringValueLeansTheProbe) {
    GroupCharacter* target = Target(10, 16);
    target->offset = {1, 0, 0, 0};
    HeldItemDefinition leaning{};
    leaning.flags = 0x400;
    HeldItem item;
    item.definition = &leaning;
    target->held = &item;
    GroupCharacter* c = Steered(target, 10, 4);
    c->statusFlags[3] |= 0x08;
    struct Row {
        uint16_t half;
        float x;
    };
    // The values are half-precision floats: 0x3c00 is 1.0 and 0xbc00 is -1.0. A negative value
    // doesn't lean the probe the other way; it counts like zero.
    for (const Row& row : {Row{0x3c00, 10.0f + SteerSideOffset}, Row{0x0000, 10.0f}, Row{0xbc00, 10.0f}}) {
        SteeringObject steering;
        SteeringObject::AddRecord(&steering, SteeringObject::kSteerRecordKind, row.half);
        c->steeringObject = &steering;
        Batches();
        ASSERT_EQ(c->moveRequest.sourceLine, kSteeredRequestLine) << row.half;
        EXPECT_NEAR(c->moveRequest.target.position.x, row.x, 1.0e-3f) << row.half;
        // The steering object lives for one row, so the pointer is taken back before the object
        // goes out of scope.
        c->steeringObject = nullptr;
    }
}

// The override is set up in three places: a record of the override kind in the steering object,
// the override kind in the placement state, and the global switch. The request then carries the
// record's value, sets flagB and repeats its target as the secondary location.
TEST_F(MoveRequestsTest, ThePlacementOverrideTakesTheSteeringValueAndTheSecondaryLocation) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* c = Steered(target, 10, 4);
    SteeringObject steering;
    SteeringObject::AddRecord(&steering, SteeringObject::kOverrideRecordKind, 0x3c00);  // 1.0
    c->steeringObject = &steering;
    c->statusFlags[3] |= 0x08;  // steered though it has a steering object
    PlacementTable::GetState(c->indexedRecordIndex)->kind = kOverridePlacementKind;
    PlacementOverrideSwitch = 1;
    Batches();
    ASSERT_EQ(c->moveRequest.sourceLine, kSolvedRequestLine);
    EXPECT_EQ(c->moveRequest.value, 1.0f);
    EXPECT_EQ(c->moveRequest.flagB, 1);
    EXPECT_EQ(c->moveRequest.secondary.position, c->moveRequest.target.position);

    // The keep-distance request takes it too.
    GroupCharacter* plainTarget = At<GroupCharacter>(16, 16);
    GroupCharacter* kept = Steered(target, 16, 4);
    Pursue(kept, plainTarget);
    kept->steeringObject = &steering;
    kept->statusFlags[3] |= 0x08;
    // The kind is kept per placement record, so this character's own state has to be changed as
    // well.
    PlacementTable::GetState(kept->indexedRecordIndex)->kind = kOverridePlacementKind;
    Batches();
    ASSERT_EQ(kept->moveRequest.sourceLine, kKeepDistanceRequestLine);
    EXPECT_EQ(kept->moveRequest.value, 1.0f);
    EXPECT_EQ(kept->moveRequest.flagB, 1);
    EXPECT_EQ(kept->moveRequest.secondary.position, kept->moveRequest.target.position);
}

TEST_F(MoveRequestsTest, ASideStepStartsAwayFromThePursuitArrivalUnlessAnotherArrivesTheSameWay) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* c = SideStepper(target, 10, 4);
    // The path ends along positive z, so the step away from it runs along negative z. No group
    // result exists yet, and the step starts without any check of clearance.
    Arrives(c, target, {0, 0, 1, 0});
    SideSteps();
    EXPECT_EQ(c->steerFlags & Character::kSideStepActive, Character::kSideStepActive);
    EXPECT_EQ(c->steerDirection, (Vec4{0, 0, -1, 0}));
    EXPECT_EQ(tracker_->groupStats.sideStepsStarted, 1u);

    // A group sector with exactly the clearance the band asks for still allows it.
    GroupCharacter* edge = SideStepper(target, 8, 4);
    Arrives(edge, target, {1, 0, 0, 0});
    TargetGroupResult group;
    group.valid = 1;
    group.target = target->GetHandle();
    for (GroupSector& sector : group.sectors) sector.clearance = 0.0f;
    // The near edge of the band is 1.0, so this is exactly the least clearance accepted, which
    // pins the comparison as inclusive. The other sectors have none, so the step could not start
    // if another sector were read.
    group.sectors[0].clearance = 1.0f - SideStepBandMargin;  // its steer direction is still zero: sector 0
    ResultRing<TargetGroupResult>::Push(&tracker_->groupResults, group);
    SideSteps();
    EXPECT_EQ(edge->steerFlags & Character::kSideStepActive, Character::kSideStepActive);
    // Both are reset so that the second pass decides afresh: with the direction back at zero it
    // reads sector 0 again, now with 0.4.
    edge->steerFlags = 0;
    edge->steerDirection = {};
    tracker_->groupResults.storage[0].sectors[0].clearance = 0.4f;
    SideSteps();
    EXPECT_EQ(edge->steerFlags & Character::kSideStepActive, 0) << "too little room beside the target";
    // Takes this character out of the group, and the next line drops the narrow sectors, so
    // neither can decide the outcome for the pair below.
    edge->groupReady = 0;
    ResultRing<TargetGroupResult>::Clear(&tracker_->groupResults);

    GroupCharacter* d = SideStepper(target, 12, 4);
    GroupCharacter* e = SideStepper(target, 14, 4);
    Arrives(d, target, {0, 0, 1, 0});
    // The two arrivals are nearly parallel: their dot product is about 0.995, so each stops the
    // other's side step.
    Arrives(e, target, {0.1f, 0, 0.995f, 0});
    SideSteps();
    EXPECT_EQ(d->steerFlags & Character::kSideStepActive, 0) << "another pursuit arrives from its direction";
    EXPECT_EQ(e->steerFlags & Character::kSideStepActive, 0);
}

TEST_F(MoveRequestsTest, AnotherArrivalExactlyAtTheAlignmentCosineStillStopsTheSideStep) {
    // Every step of this direction's normalising is exact but the root and the division, which
    // round its depth to the cosine itself.
    const Vec4 atTheCosine{1143.0f / 4096.0f, 0, 2360.0f / 4096.0f, 0};
    struct Row {
        const char* what;
        Vec4 other;
        bool starts;
    };
    // The first direction has a depth of 2360 / sqrt(1143² + 2360²) = 2360 / 2622.22, about 0.9,
    // against an own arrival along z. The second gives 0.8. The divisor 4096 is a power of two, so
    // subtracting the parts from the target's coordinates loses nothing.
    const Row rows[] = {
        {"at the cosine", atTheCosine, false},
        {"wider than the cosine", {0.6f, 0, 0.8f, 0}, true},
    };
    GroupCharacter* target = Target(10, 16);
    float x = 4.0f;
    for (const Row& row : rows) {
        // Arrivals of the row before would still count against this row's pair.
        ResultRing<PursuitResult>::Clear(&tracker_->pursuitResults);
        GroupCharacter* c = SideStepper(target, x, 4);
        GroupCharacter* other = SideStepper(target, x + 1.0f, 4);
        x += 2.0f;
        Arrives(c, target, {0, 0, 1, 0});
        Arrives(other, target, row.other);
        Vec4 own;
        Vec4 theirs;
        // The directions are read back and compared first, so a change in rounding fails here and
        // not as a puzzling side-step result. The equality is meant to be exact: a value just
        // below the cosine would let the step start.
        ASSERT_TRUE(PursuitEndDirection(tracker_.get(), c->GetHandle(), target->GetHandle(), &own));
        ASSERT_TRUE(PursuitEndDirection(tracker_.get(), other->GetHandle(), target->GetHandle(), &theirs));
        if (row.starts) {
            ASSERT_LT(Dot3(own, theirs), SideStepAlignCos) << row.what;
        } else {
            ASSERT_EQ(Dot3(own, theirs), SideStepAlignCos) << row.what;
        }
        SideSteps();
        EXPECT_EQ((c->steerFlags & Character::kSideStepActive) != 0, row.starts) << row.what;
        EXPECT_EQ((other->steerFlags & Character::kSideStepActive) != 0, row.starts) << row.what;
        // Leaves the pair out of the next row's pass, where it would otherwise still be ready to
        // side step.
        c->groupReady = 0;
        other->groupReady = 0;
    }
}

TEST_F(MoveRequestsTest, OnlyAReadyMemberAfterAGroupTargetWithItsStateSideSteps) {
    struct Row {
        const char* what;
        bool groupTarget;
        bool ready;
        bool targetState;
    };
    // Each row breaks one condition and keeps the other two. The pursuit arrival is present every
    // time, so its absence can't be why no step starts.
    const Row rows[] = {
        {"a plain target", false, true, true},
        {"not ready for the group", true, false, true},
        {"a target without its controller state", true, true, false},
    };
    float x = 4.0f;
    for (const Row& row : rows) {
        ResultRing<PursuitResult>::Clear(&tracker_->pursuitResults);
        GroupCharacter* target = row.groupTarget ? Target(x, 16) : At<GroupCharacter>(x, 16);
        GroupCharacter* c = SideStepper(target, x, 4);
        x += 4.0f;
        c->groupReady = row.ready ? 1 : 0;
        if (!row.targetState) target->attachedState = nullptr;
        Arrives(c, target, {0, 0, 1, 0});
        SideSteps();
        EXPECT_EQ(c->steerFlags & Character::kSideStepActive, 0) << row.what;
        EXPECT_EQ(c->steerDirection, (Vec4{})) << row.what;
        c->groupReady = 0;
    }
}

TEST_F(MoveRequestsTest, AnActiveSideStepTowardTheTargetIsDroppedWithoutFreePlacement) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* bound = SideStepper(target, 10, 4, 0);
    GroupCharacter* free = SideStepper(target, 12, 4, 1);
    // No pursuit arrival is pushed, so the pass can only keep or drop the steps set here. The two
    // differ in free placement, and dropping must clear the direction along with the flag.
    for (GroupCharacter* c : {bound, free}) {
        c->steerFlags = Character::kSideStepActive;
        c->steerDirection = {0, 0, 1, 0};  // toward the target
    }
    SideSteps();
    EXPECT_EQ(bound->steerFlags & Character::kSideStepActive, 0);
    EXPECT_EQ(bound->steerDirection, (Vec4{}));
    EXPECT_EQ(free->steerFlags & Character::kSideStepActive, Character::kSideStepActive)
        << "free placement: refreshed, and without a group result left as it was";
    EXPECT_EQ(free->steerDirection, (Vec4{0, 0, 1, 0}));

    // Free placement doesn't outweigh the hold record: the step that survived the pass before is
    // dropped once the permission is gone.
    PlacementTable::AddHoldRecord({kHoldKey, 0});  // the hold record no longer permits side steps
    SideSteps();
    EXPECT_EQ(free->steerFlags & Character::kSideStepActive, 0);
}

TEST_F(MoveRequestsTest, TheCharacterTests) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* c = Member(10, 4, target);
    CharacterMoveContext context = {};
    EXPECT_FALSE(TestNever(&context, c));
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "no coordinator";
    EXPECT_FALSE(TestTrackedSubjectLive(tracker_.get(), c)) << "no knowledge";

    CharacterKnowledge knowledge;
    SubjectEntry entry;
    entry.subject = target->GetHandle();
    knowledge.AppendEntry(&entry);
    c->knowledge = &knowledge;
    EXPECT_TRUE(TestTrackedSubjectLive(tracker_.get(), c));
    // The entry is changed in place and the knowledge keeps pointing at it, so the same record
    // about the same live target stops counting.
    entry.inactive = true;
    EXPECT_FALSE(TestTrackedSubjectLive(tracker_.get(), c));
    c->knowledge = nullptr;
}

// Starts with everything in place, then breaks one condition at a time and restores it before the
// next, so that each failure has a single cause.
TEST_F(MoveRequestsTest, TheCoordinatorKeysTestNeedsEveryKeyAndState) {
    constexpr uint64_t kEngage = 0x685cb05372a4a120;
    constexpr uint64_t kEngageAllowed = 0xbeba0bd0cbfa9676;
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* c = Member(10, 4, target);
    GroupCharacter* rival = Member(12, 4, target);
    CharacterKnowledge knowledge;
    SubjectEntry entry;
    entry.subject = target->GetHandle();
    knowledge.AppendEntry(&entry);
    c->knowledge = &knowledge;
    ActorCoordinator coordinator;
    // The character finds its coordinator by registry index, so the coordinator must be registered
    // before the predicate can see the roles taken below.
    c->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, c, kEngage, 0));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, c, kEngageAllowed, 0));
    c->navigationProjected = 1;
    c->allowsEngage = true;
    CharacterMoveContext context = {};
    EXPECT_TRUE(TestCoordinatorKeys(&context, c));
    EXPECT_FALSE(TestNever(&context, c)) << "even when every key holds";

    entry.inactive = true;
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "an inactive record";
    entry.inactive = false;
    c->navigationProjected = 0;
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "no navigation projection";
    c->navigationProjected = 1;
    c->allowsEngage = false;
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "the character refuses the engagement";
    c->allowsEngage = true;
    // The place has room for one holder, so the character gives it up before the rival can take
    // it.
    ActorCoordinator::DropRole(&coordinator, c, kEngageAllowed);
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, rival, kEngageAllowed, 0));
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "another holds the only allowed place";
    ActorCoordinator::DropRole(&coordinator, rival, kEngageAllowed);
    // The two roles differ: the engage role must be held by the character itself, while for the
    // allowed place it is enough that nobody else has it.
    EXPECT_TRUE(TestCoordinatorKeys(&context, c)) << "a free place is wanted without holding it";
    ActorCoordinator::DropRole(&coordinator, c, kEngage);
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "no engage role";
    // Taken again so that the missing coordinator is the one thing wrong in the next check.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, c, kEngage, 0));

    c->coordinatorIndex = -1;
    EXPECT_FALSE(TestCoordinatorKeys(&context, c)) << "no coordinator";
    // The registry outlives this test and was given the address of a local coordinator, so it is
    // emptied before that object goes away.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The tracker's own update makes the move-request batches, as its last step.
TEST_F(MoveRequestsTest, TheTrackersUpdateSolvesTheBatches) {
    GroupCharacter* target = Target(10, 16);
    GroupCharacter* steered = Steered(target, 4, 4);
    // Batches is bypassed here, so the settling it would do has to be done by hand before the
    // update.
    Settle();
    CharacterTracker::Update(tracker_.get());
    EXPECT_EQ(steered->moveRequest.sourceLine, kSolvedRequestLine);
}

}  // namespace
