/*
 * Exercises the stride matching of a character's movement: near the end of a move the play rate is
 * bent so that the feet arrive in the pose in which the stride clip takes over. The fixture files
 * a reference clip and a stride clip, starts a six unit move and sets the inputs by hand; tests
 * then call UpdateStrideMatch, which leaves its phases, strides left and rate in the component's
 * stride block for the next call to build on. Further tests cover the helpers beneath it: phase
 * arithmetic, track sampling, eligibility and the phase read from graph or feet. The rest cover
 * the move link, whose progress scales the speed and which fills the locomotion request from the
 * mode's parameters. Tests that put the component in a table must clear the fixture's pointers
 * before it ends, as the table then deletes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "components/move_link.h"
#include "components/movement_actions.h"
#include "components/tests/movement_fixture.h"
#include "engine/interaction/support_object.h"
#include "engine/world/typed_object.h"

namespace {

using C0 = CharacterComponent0;
using namespace Movement;

// Phases are fractions of a cycle. PhaseDiff is the second minus the first, turned by a whole
// cycle when more than half a cycle apart: 0.1 - 0.9 is -0.8, which becomes 0.2. PhaseDistance
// takes a forward difference as it is and doubles a backward one, so 0.4 to 0.2 costs 0.4.
TEST(StridePhases, PhasesWrapTheShorterWayAndPhasesBehindCountDouble) {
    EXPECT_NEAR(C0::PhaseDiff(0.9f, 0.1f), 0.2f, 1e-6f);
    EXPECT_NEAR(C0::PhaseDiff(0.1f, 0.9f), -0.2f, 1e-6f);
    EXPECT_NEAR(C0::PhaseDiff(0.2f, 0.4f), 0.2f, 1e-6f);
    // Exactly half a cycle apart is not yet the other way round.
    EXPECT_FLOAT_EQ(C0::PhaseDiff(0.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(C0::PhaseDiff(0.5f, 0.0f), -0.5f);
    EXPECT_NEAR(C0::PhaseDistance(0.4f, 0.2f), 0.4f, 1e-6f);  // behind: double
    EXPECT_NEAR(C0::PhaseDistance(0.2f, 0.4f), 0.2f, 1e-6f);
    // A negative phase means that none is known, so it is far from everything. Zero must not fall
    // under this rule, which the next check pins down.
    EXPECT_FLOAT_EQ(C0::PhaseDistance(-1.0f, 0.2f), kFarDistance);
    EXPECT_NEAR(C0::PhaseDistance(0.0f, 0.25f), 0.25f, 1e-6f) << "phase 0 is a phase";
    // 0.3 - 1.6 is -1.3, and whole cycles are added until the sum is back in range: 0.7.
    EXPECT_NEAR(C0::PhaseAdd(0.3f, -1.6f), 0.7f, 1e-6f);
    EXPECT_NEAR(C0::PhaseAdd(0.7f, 0.6f), 0.3f, 1e-6f);
    // At this size adding one to a float changes nothing, so a wrap that only stepped by whole
    // cycles would loop forever.
    EXPECT_FLOAT_EQ(C0::PhaseAdd(-1.0e30f, 0.0f), 0.0f);  // ends for any value
}

// The clips are members because the registry keeps their addresses: a test that edits a clip after
// filing it sees the change in the next update.
class StrideTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        // The root covers 1.5 units in one second, which makes the stride length 1.5 and fits the
        // owner's velocity set below.
        reference = MakeClip(StrideMatchBlock::kReferenceClip, 1.0f, {0, 0, 1.5f, 0});
        stride = MakeClip(kStrideClip, 1.0f, {0, 0, 1.0f, 0});
        AnimClips::File(&reference);
        AnimClips::File(&stride);
        character->velocity = {0, 0, 1.5f, 0};
        StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
        // End mode 1 together with a stride clip is what makes the move eligible for matching;
        // tests take one of these away to see the rate fall back.
        component->endMode = 1;
        component->strideClip = kStrideClip;
        component->strideClipWeight = 0.5f;
        // Set by hand rather than measured from the path: 5 / 1.5 gives 3.333 strides left, the
        // number behind most of the expected phases and rates.
        component->remainingDistance = 5.0f;
    }
    void TearDown() override {
        AnimClips::Reset();
        MovementFixture::TearDown();
    }
    // Each track runs evenly from the origin to the given offset, so foot A of a clip at phase 0.5
    // is at (0.1, 0, 0.3) and foot B at the mirrored place. Both clips share these foot tracks, so
    // the reference phase that best matches the stride clip's feet equals the stride clip's
    // weight.
    static AnimClip MakeClip(uint64_t key, float duration, const Vec4& root) {
        AnimClip clip;
        clip.key = key;
        clip.duration = duration;
        clip.tracks[0] = {kRootTrack, root, Quat{}};
        clip.tracks[1] = {kFootTrackA, {0.2f, 0, 0.6f, 0}, Quat{}};
        clip.tracks[2] = {kFootTrackB, {-0.2f, 0, -0.6f, 0}, Quat{}};
        clip.trackCount = 3;
        return clip;
    }
    // A walk-in-place node of the second graph halfway through the reference clip.
    static AnimState WalkInPlaceNode() {
        AnimState node{};
        node.nameHash = kWalkInPlaceState;
        node.normalisedTime = 0.5f;
        node.clipKey = StrideMatchBlock::kReferenceClip;
        return node;
    }
    static constexpr uint64_t kStrideClip = 0x57de;
    AnimClip reference;
    AnimClip stride;
};

TEST_F(StrideTest, AMoveThatDoesNotEndOnAStrideClipPlaysAtRateOne) {
    for (int32_t endMode : {0, 2}) {
        // A rate other than one is put in before each pass, so the check shows that the update
        // resets it and did not merely leave it alone.
        component->stride.playRate = 1.2f;
        component->endMode = endMode;
        C0::UpdateStrideMatch(component);
        EXPECT_FLOAT_EQ(component->stride.playRate, 1.0f);
        EXPECT_EQ(component->stride.rateValid, 0);
    }
    component->endMode = 1;
    component->strideClip = 0;
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(component->stride.playRate, 1.0f);
}

TEST_F(StrideTest, TheRateStaysInItsModesBoundsAndApproachesItsTargetWithoutOvershoot) {
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        component->activeMode.mode = mode;
        const float low = mode == 0 ? kRateMin : kRateMinRun;
        // A fresh block per mode, so that neither the rate nor the chosen phase of the previous
        // mode carries over.
        component->stride = StrideMatchBlock{};
        float previous = component->stride.playRate;
        float distance = 5.0f;
        for (int32_t frame = 0; frame < 40; ++frame) {
            component->remainingDistance = distance;
            C0::UpdateStrideMatch(component);
            ASSERT_EQ(component->stride.rateValid, 1);
            const float rate = component->stride.playRate;
            // The previous rate widens the bound on both sides because the rate moves only part of
            // the way to its target per frame; one that starts outside the bounds may still be on
            // its way in.
            EXPECT_GE(rate, std::min(low, previous) - 1e-5f);
            EXPECT_LE(rate, std::max(kRateMax, previous) + 1e-5f);
            previous = rate;
            distance -= 0.05f;
        }
        EXPECT_FLOAT_EQ(component->stride.strideLength, 1.5f);
        EXPECT_GE(component->stride.bestPhase, 0.0f);
        // The loop lowers the distance once more after the last update, so the last value used was
        // 3.05, not 3.0. Adding the step back gives 3.05 / 1.5, or about 2.033 strides.
        EXPECT_NEAR(component->stride.stridesLeft, (distance + 0.05f) / 1.5f, 1e-4f);
    }
}

TEST_F(StrideTest, AnOwnerAtExactlyHalfAUnitASecondStillMatchesItsStride) {
    // The speed limit is inclusive: exactly kHalfUnit still matches, one percent less does not.
    character->velocity = {0, 0, kHalfUnit, 0};
    C0::UpdateStrideMatch(component);
    EXPECT_EQ(component->stride.rateValid, 1);
    character->velocity = {0, 0, kHalfUnit * 0.99f, 0};
    C0::UpdateStrideMatch(component);
    EXPECT_EQ(component->stride.rateValid, 0);
}

TEST_F(StrideTest, ASmoothedRateNeverPassesItsTarget) {
    // The distance is left alone here, so the target stands still and a rise from one frame to the
    // next would mean that the smoothing had passed it and swung back.
    component->stride.playRate = kRateMax;  // far above any target near rate one
    float last = component->stride.playRate;
    for (int32_t frame = 0; frame < 60; ++frame) {
        C0::UpdateStrideMatch(component);
        const float rate = component->stride.playRate;
        EXPECT_LE(rate, last + 1e-6f);  // it only comes down towards the target
        last = rate;
    }
    EXPECT_GE(last, kRateMin);
}

// The arrival's step test allows the mode's speed scale by the move link's progress: a step of
// 1.5 a second blocks the end at progress 0.5 and lets it pass at progress 2.
TEST_F(StrideTest, TheArrivalAllowsTheSpeedTheMoveLinksProgressGives) {
    animation.graphBPresent = 1;
    AnimState node = WalkInPlaceNode();
    animation.graphB.activeState = &node;
    // The link is found through the character as its base type, hence the cast; the assert stops
    // the test before the pointer is used if no link of this type is there.
    auto* link = dynamic_cast<MoveLink*>(SupportObject::FindLink(character));
    ASSERT_NE(link, nullptr);
    // The blocked case has to come first, because the second one lets the move end and clears
    // isExplicit. Progress 0.5 allows too little speed for a step of 1.5 a second, progress 2
    // allows enough.
    for (const auto& k : {std::pair{0.5f, true}, std::pair{2.0f, false}}) {
        // Written straight into the link, since Update would hold a progress of 2 down to 1.
        link->progress = k.first;
        component->remainingDistance = 0.2f;
        C0::LateTick(component);
        EXPECT_EQ(component->activeMode.isExplicit != 0, k.second) << k.first;
    }
    // The node lives on this test's stack while the graph belongs to the fixture, so the pointer
    // must go before the node does.
    animation.graphB.activeState = nullptr;
}

TEST_F(StrideTest, AWalkInPlaceNodeThatStepsTooFastBlocksTheEnd) {
    animation.graphBPresent = 1;
    AnimState node = WalkInPlaceNode();
    animation.graphB.activeState = &node;
    // The second argument scales the speed a step may have: 1.5 a second is over the limit at
    // scale 1 and within it at scale 2.
    EXPECT_EQ(C0::CountBlockingSteps(component, 1.0f), 1);  // 1.5 a second
    EXPECT_EQ(C0::CountBlockingSteps(component, 2.0f), 0);
    // Only a node with the walk-in-place name can block; the same clip and time under another name
    // count for nothing.
    node.nameHash = 0x1234;
    EXPECT_EQ(C0::CountBlockingSteps(component, 1.0f), 0);
    // The last argument is the limit itself. A negative one refuses even a missing node, while a
    // limit of zero accepts a missing node, since it makes no step.
    EXPECT_FALSE(C0::StepWithinLimits(&node, &reference, 1.0f, -1.0f));
    EXPECT_FALSE(C0::StepWithinLimits(nullptr, &reference, 1.0f, -1.0f)) << "no limit refuses any node";
    EXPECT_TRUE(C0::StepWithinLimits(nullptr, &reference, 1.0f, 0.0f));
    // A clip without a root track, or of no length, cannot step too fast.
    AnimClip rootless = reference;
    // Renaming the track hides the root from the lookup by name while the track count stays at
    // three.
    rootless.tracks[0].name = 0x99;
    EXPECT_TRUE(C0::StepWithinLimits(&node, &rootless, 1.0f, 0.0f));
    AnimClip still = reference;
    still.duration = 0.0f;
    EXPECT_TRUE(C0::StepWithinLimits(&node, &still, 1.0f, 0.0f));
    animation.graphB.activeState = nullptr;
}

TEST_F(StrideTest, WalkInPlaceNodesOfEveryLayerCountOnceEach) {
    animation.graphBPresent = 1;
    AnimState node = WalkInPlaceNode();
    AnimState second = node;
    // Nodes are told apart by address, not by content: second is an exact copy of node and still
    // counts on its own.
    AnimGraphLayer first{{&node, &second}, 2, 1.0f};  // the active node also sits in layer 0
    AnimState third = node;
    AnimGraphLayer other{{&third}, 1, 1.0f};
    animation.graphB.activeState = &node;
    animation.graphB.layers[0] = &first;
    animation.graphB.layers[1] = &other;
    animation.graphB.layerCount = 2;
    // Four references lead to three nodes: node through the active state and again through layer
    // 0, second through layer 0 and third through layer 1. Counting node twice would give 4.
    EXPECT_EQ(C0::CountBlockingSteps(component, 1.0f), 3);
    // A layer's states past its count are not its own.
    AnimState stale = node;
    // The slot holds a valid blocking node, but the layer's count is 1, so reading slot 1 would
    // raise the result to 4.
    other.states[1] = &stale;
    EXPECT_EQ(C0::CountBlockingSteps(component, 1.0f), 3);
    animation.graphB.layerCount = 0;
    animation.graphB.activeState = nullptr;
}

TEST(MoveLinkType, TheLinkIsFiledUnderItsParentAndBuildsInPlace) {
    // The registry has to be built before a lookup by hash can find the type.
    TypeRegistry::Build();
    const ClassDescriptor* found = TypeRegistry::Find(MoveLink::kTypeHash);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parentHash, kTypedValueType);
    // The buffer needs the type's 32 byte alignment as well as its size, because Create builds the
    // link right in it and returns the same address.
    alignas(32) unsigned char place[sizeof(MoveLink)];
    auto* link = static_cast<MoveLink*>(TypeRegistry::Create(MoveLink::kTypeHash, nullptr, place));
    ASSERT_EQ(static_cast<void*>(link), static_cast<void*>(place));
    EXPECT_FLOAT_EQ(link->progress, 0.0f);
    // The storage is a local array, so only the destructor is run and nothing is freed. The link
    // made below without a place has its own memory and goes back through Destroy.
    link->~MoveLink();
    auto* made = static_cast<MoveLink*>(MoveLink::Create(nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made) % 32, 0u);
    MoveLink::Destroy(made);
}

class ModeParameterMovement : public CharacterComponent0 {
public:
    // Hands out the address of the member, so a test can edit the parameters between two calls and
    // the next request is filled from the new values.
    const ModeParameters* GetModeParameters() const override { return &parameters; }
    ModeParameters parameters;
};

// The fixture's movement replaced by one with mode parameters, held by the owner's table
// (which the test deletes, with the component).
ModeParameterMovement* ReplaceWithModeParameters(C0** component, MovingCharacter* character,
                                                 CharacterComponentTable** table) {
    // The fixture's pointer is moved to the new component before the attach is tried, so a failed
    // attach returns null without leaving that pointer on the deleted one. After success the table
    // owns the component, and the caller must clear the fixture's pointer when it deletes the
    // table.
    delete *component;
    auto* moving = new ModeParameterMovement;
    *component = moving;
    if (!C0::OnAttach(moving, character)) return nullptr;
    *table = CharacterComponentTable::Create();
    ComponentTable::Set(*table, 0, moving);
    character->componentTable = *table;
    return moving;
}

TEST_F(StrideTest, AProbeOfTheOwnersMotionSinceTheMoveBeganGivesTheRequestsDirection) {
    CharacterComponentTable* table = nullptr;
    ModeParameterMovement* moving = ReplaceWithModeParameters(&component, character, &table);
    ASSERT_NE(moving, nullptr);
    MoveLink link;
    MoveLink::Init(&link, character);
    // The owner went along +z, then from the move's start along +x.
    const GameTime start = GameTime{200} << 32;
    const GameTime second = GameTime{1} << 32;
    // Read in pairs, one second apart from a second before the start: (0, -2), (0, 0), (1, 0), (2,
    // 0), (2, 5). From the start to two seconds later the owner moves by (2, 0), which is pure +x;
    // taking in the first or the last sample would tilt the direction towards z.
    const float xs[] = {0.0f, 0.0f, 1.0f, 2.0f, 2.0f};
    const float zs[] = {-2.0f, 0.0f, 0.0f, 0.0f, 5.0f};
    for (int32_t i = 0; i < 5; ++i) {
        TrailSample sample;
        sample.transform.position = Vec4{xs[i], 0.0f, zs[i], 1.0f};
        sample.clock = start + (i - 1) * second;
        MovementTrail::Push(&moving->trail, sample);
    }
    moving->modeTimestamp = start;
    // A probe needs both a positive time and a real start stamp. The three rows that lack one of
    // them fall back to a direction with no x part, and directionValid is 0 only for the probed
    // row.
    const struct {
        float probeTime;
        GameTime stamp;
        bool probed;
    } cases[] = {{2.0f, start, true}, {-1.0f, start, false}, {0.0f, start, false}, {2.0f, kNeverTime, false}};
    for (const auto& k : cases) {
        moving->parameters.probeTime = k.probeTime;
        moving->modeTimestamp = k.stamp;
        LocomotionRequest request;
        MoveLink::FillLocomotion(&link, &request);
        EXPECT_EQ(request.directionValid, k.probed ? 0 : 1) << k.probeTime;
        EXPECT_FLOAT_EQ(request.direction.x, k.probed ? 1.0f : 0.0f) << k.probeTime;
    }
    // The character must let go of the table before it is deleted, and the fixture's component
    // pointer is cleared after it so that the component is not deleted a second time.
    character->componentTable = nullptr;
    delete table;  // the table owns the component now
    component = nullptr;
}

TEST_F(StrideTest, TheLocomotionRequestKeepsAtMostTwelveKeysAndTheBoostRules) {
    CharacterComponentTable* table = nullptr;
    ModeParameterMovement* moving = ReplaceWithModeParameters(&component, character, &table);
    ASSERT_NE(moving, nullptr);
    // Fills fourteen entries with keys 1 to 14; the lines after it overwrite some of them to set
    // up the special cases and append key 15.
    for (uint64_t key = 1; key <= 14; ++key)
        moving->parameters.entries[moving->parameters.count++] = {key, 1.0f};
    moving->parameters.entries[0] = {MoveLink::kBoostKey, 2.0f};
    moving->parameters.entries[1] = {3, 5.0f};  // a key met twice keeps its last value
    moving->parameters.entries[3] = {0, 9.0f};  // an empty entry is no key
    moving->parameters.entries[moving->parameters.count++] = {15, 1.0f};

    MoveLink link;
    MoveLink::Init(&link, character);
    LocomotionRequest request;
    MoveLink::FillLocomotion(&link, &request);
    // Of the fifteen entries the boost key is dropped while the link is not boosted, the empty one
    // is skipped and key 3 appears twice. That leaves 3, 5 to 14 and 15: exactly twelve keys.
    EXPECT_EQ(request.keyCount, LocomotionRequest::kMaxKeys);
    EXPECT_EQ(request.kind, MoveLink::kRequestKind);
    for (int32_t i = 0; i < request.keyCount; ++i) {
        EXPECT_NE(request.keys[i].key, MoveLink::kBoostKey);
        EXPECT_NE(request.keys[i].key, 0u);
    }

    // Boosting lets the boost key through with its value multiplied by the link's factor: 2 * 3 =
    // 6. It comes first because it is entry 0. Key 3 follows in the place of its first entry but
    // with the value of its last, 1 and not 5.
    link.boost = 1;
    link.boostFactor = 3.0f;
    LocomotionRequest boosted;
    MoveLink::FillLocomotion(&link, &boosted);
    EXPECT_EQ(boosted.keys[0].key, MoveLink::kBoostKey);
    EXPECT_FLOAT_EQ(boosted.keys[0].value, 6.0f);
    EXPECT_FLOAT_EQ(boosted.keys[1].value, 1.0f);  // key 3 appears first from entry 1 then entry 2

    // The turn key passes while the mode's turn limit stays within the link's angle, never
    // while boosted.
    moving->parameters.count = 1;
    moving->parameters.entries[0] = {MoveLink::kTurnKey, 1.0f};
    link.boost = 0;
    link.cosine = 0.0f;  // 90 degrees
    // Against the link's 90 degrees a limit of 45 keeps the key and one of 120 drops it. The third
    // row repeats the passing limit with the boost on, so only the boost can be what drops the
    // key.
    for (const auto& [limit, boost, kept] :
         {std::tuple{45.0f, 0, true}, std::tuple{120.0f, 0, false}, std::tuple{45.0f, 1, false}}) {
        moving->parameters.turnLimit = limit;
        link.boost = static_cast<uint8_t>(boost);
        LocomotionRequest turning;
        MoveLink::FillLocomotion(&link, &turning);
        const bool found =
            std::any_of(turning.keys, turning.keys + turning.keyCount,
                        [](const LocomotionRequest::KeyedValue& k) { return k.key == MoveLink::kTurnKey; });
        EXPECT_EQ(found, kept) << limit << " " << boost;
    }
    character->componentTable = nullptr;
    delete table;  // the table owns the component now
    component = nullptr;
}

TEST_F(StrideTest, TheLinksProgressOnlyGrowsAndScalesItsSpeed) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    // From here the table owns the fixture's component, hence the clean-up at the end of the test.
    ComponentTable::Set(table, 0, component);
    character->componentTable = table;
    MoveLink link;
    MoveLink::Init(&link, character);
    // Progress is the first number over the second, held at 1 and never lowered: 2 / 4 gives 0.5,
    // 1 / 4 leaves it there, and 9 / 4 is cut to 1.
    MoveLink::Update(&link, {2.0f, 4.0f, {}});
    EXPECT_FLOAT_EQ(MoveLink::GetProgress(&link), 0.5f);
    MoveLink::Update(&link, {1.0f, 4.0f, {}});
    EXPECT_FLOAT_EQ(MoveLink::GetProgress(&link), 0.5f);
    MoveLink::Update(&link, {9.0f, 4.0f, {}});
    EXPECT_FLOAT_EQ(MoveLink::GetProgress(&link), 1.0f);
    EXPECT_FLOAT_EQ(MoveLink::ComputeSpeed(&link), gDefaultSpeedScale);
    // Reset by hand, because Update would not bring the progress down. The two speed checks cover
    // both ends of the scale.
    link.progress = 0.0f;
    EXPECT_FLOAT_EQ(MoveLink::ComputeSpeed(&link), kMinSpeedScale);
    const float length = std::sqrt(Dot3(link.smoothedDirection, link.smoothedDirection));
    EXPECT_NEAR(length, 1.0f, 1e-5f);
    character->componentTable = nullptr;
    delete table;  // the table owns the component now
    component = nullptr;
}

// The arrival phase follows the distance left; the rate bends towards the feet's best phase:
// rate target ((h / l) / (d e + h / l))^2, of which one frame at 4 a second takes 4/30.
float ExpectedRate(float previous, float strides, float e) {
    // With 10/3 strides left and a best phase 1/6 ahead, root is 0.952 and the target 0.907, so
    // one frame takes a rate of 1 to about 0.988. A negative e gives a target above one. No bounds
    // are applied here, so the helper fits only cases whose target lies within the mode's limits.
    const float root = strides / (e + strides);
    return (root * root - previous) * (4.0f / 30.0f) + previous;
}

TEST_F(StrideTest, TheRateBendsTowardsThePhaseTheFeetMatchAtTheEnd) {
    component->activeMode.mode = 1;
    C0::UpdateStrideMatch(component);
    const StrideMatchBlock& s = component->stride;
    EXPECT_FLOAT_EQ(s.strideLength, 1.5f);
    EXPECT_NEAR(s.stridesLeft, 5.0f / 1.5f, 1e-5f);
    EXPECT_NEAR(s.predictedPhase, 1.0f / 3.0f, 1e-5f);  // from phase -1, 10/3 strides on
    EXPECT_FLOAT_EQ(s.bestPhase, 0.5f);                 // clip B's feet at its weight 0.5
    EXPECT_NEAR(s.previousPhase, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(s.rateValid, 1);
    // The phase error is the best phase less the predicted one, 0.5 - 0.333; it stays the same in
    // the second update because the distance does not change, so only the previous rate differs.
    const float first = ExpectedRate(1.0f, 5.0f / 1.5f, 0.5f - 1.0f / 3.0f);
    EXPECT_NEAR(s.playRate, first, 1e-4f);
    // The same place again keeps its phase and keeps bending.
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(s.bestPhase, 0.5f);
    EXPECT_NEAR(s.playRate, ExpectedRate(first, 5.0f / 1.5f, 0.5f - 1.0f / 3.0f), 1e-4f);
    // Within a small span of the end the rate is one at once.
    component->remainingDistance = 0.05f;
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(s.playRate, 1.0f);
}

TEST_F(StrideTest, APhaseMoreThanHalfACycleAwayIsReachedTheOtherWay) {
    component->activeMode.mode = 1;
    component->strideClipWeight = 0.125f;   // the feet match the reference at phase 0.125
    // 8.625 / 1.5 is 5.75 strides, and from phase -1 that ends at 4.75, or 0.75 within the cycle.
    // Taking the error as -0.625 would speed the clip up; taken as +0.375 the target is (5.75 /
    // 6.125)^2, about 0.881, and the clip slows down.
    component->remainingDistance = 8.625f;  // 5.75 strides: arriving at phase 0.75
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(component->stride.bestPhase, 0.125f);
    EXPECT_NEAR(component->stride.predictedPhase, 0.75f, 1e-5f);
    // 0.125 - 0.75 is -0.625: the way round is +0.375.
    EXPECT_NEAR(component->stride.playRate, ExpectedRate(1.0f, 5.75f, 0.375f), 1e-4f);
}

TEST_F(StrideTest, APhaseZeroMatchIsAPhaseAndExactlyHalfACycleAwayIsNotTurnedRound) {
    // Zero is a valid best phase and must not be mistaken for one not chosen yet, for which
    // negative values are kept.
    component->strideClipWeight = 0.0f;   // the feet match the reference at phase 0
    component->remainingDistance = 4.5f;  // three strides: arriving at phase 0 too
    C0::UpdateStrideMatch(component);
    EXPECT_EQ(component->stride.rateValid, 1);
    EXPECT_FLOAT_EQ(component->stride.bestPhase, 0.0f);
    // Arriving at phase 0 for a phase of 0.5: half a cycle ahead, taken as it is.
    component->stride = StrideMatchBlock{};
    component->strideClipWeight = 0.5f;
    component->activeMode.mode = 0;  // a walk: its floor leaves the target as it is
    C0::UpdateStrideMatch(component);
    ASSERT_FLOAT_EQ(component->stride.bestPhase, 0.5f);
    ASSERT_FLOAT_EQ(component->stride.predictedPhase, 0.0f);
    // The target is (3 / 3.5)^2, about 0.735. Had the half cycle been turned round to -0.5, the
    // rate would have gone up instead.
    EXPECT_NEAR(component->stride.playRate, ExpectedRate(1.0f, 3.0f, 0.5f), 1e-4f);
}

TEST_F(StrideTest, ADriftingArrivalPhaseChoosesAgain) {
    C0::UpdateStrideMatch(component);
    // The feet would give 0.5, so 0.9 serves as a marker: it survives as long as the phase is kept
    // and disappears once it is chosen anew.
    component->stride.bestPhase = 0.9f;                 // as if chosen for another arrival
    component->remainingDistance = 5.0f + 0.1f * 1.5f;  // 0.1 of a cycle later: within the drift
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(component->stride.bestPhase, 0.9f);
    component->remainingDistance = 5.0f + 0.3f * 1.5f;  // 0.3 of a one-second cycle: too far
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(component->stride.bestPhase, 0.5f);
    EXPECT_NEAR(component->stride.previousPhase, component->stride.predictedPhase, 1e-6f);
}

TEST_F(StrideTest, StridesAreMatchedOnlyForAnArrivalOnALongEnoughPathAtSpeed) {
    // Each row breaks a single condition of an otherwise eligible move. The lambdas capture
    // nothing, which is what lets them be stored as plain function pointers.
    struct Case {
        const char* name;
        void (*change)(C0*, MovingCharacter*);
    } cases[] = {
        {"a pass-through end", [](C0* c, MovingCharacter*) { c->endMode = 0; }},
        {"no stride clip", [](C0* c, MovingCharacter*) { c->strideClip = 0; }},
        {"no distance left", [](C0* c, MovingCharacter*) { c->remainingDistance = -1.0f; }},
        {"too slow",
         [](C0*, MovingCharacter* m) {
             m->velocity = {0, 0, 0.49f, 0};
         }},
        {"a path not ready", [](C0* c, MovingCharacter*) { c->path.active = 0; }},
        {"a short path",
         [](C0* c, MovingCharacter*) {
             c->path.path.points[1] = {0, 0, 1.4f, 1};
         }},
    };
    EXPECT_TRUE(C0::StrideEligible(component));
    for (const Case& c : cases) {
        // Everything a row may touch is saved first and put back after the check. The closing
        // EXPECT_TRUE proves the restore, so the next row can only fail for its own reason.
        const int32_t endMode = component->endMode;
        const uint64_t strideClip = component->strideClip;
        const float remaining = component->remainingDistance;
        const uint8_t active = component->path.active;
        const Vec4 end = component->path.path.points[1];
        const Vec4 velocity = character->velocity;
        c.change(component, character);
        EXPECT_FALSE(C0::StrideEligible(component)) << c.name;
        component->endMode = endMode;
        component->strideClip = strideClip;
        component->remainingDistance = remaining;
        component->path.active = active;
        component->path.path.points[1] = end;
        character->velocity = velocity;
        EXPECT_TRUE(C0::StrideEligible(component)) << c.name;
    }
    character->velocity = {0, 0, 0.5f, 0};
    EXPECT_TRUE(C0::StrideEligible(component)) << "at half a unit a second";
    // The least path length is inclusive, like the least speed above it.
    component->path.path.points[1] = {0, 0, kStrideMinPath, 1};
    EXPECT_TRUE(C0::StrideEligible(component)) << "a path of exactly the least length";
}

TEST_F(StrideTest, AMissingClipOrAReferenceOfNoLengthLeavesTheRateAsItWas) {
    // Unlike an ineligible move, which sets the rate back to one, a move whose clips cannot be
    // used keeps its old rate and only clears rateValid.
    component->stride.playRate = 1.2f;
    AnimClips::Remove(kStrideClip);
    C0::UpdateStrideMatch(component);
    EXPECT_EQ(component->stride.rateValid, 0);
    EXPECT_FLOAT_EQ(component->stride.playRate, 1.2f) << "without the stride clip";
    // The stride clip is filed again so that the second half can fail only because of the
    // reference clip's length.
    AnimClips::File(&stride);
    reference.duration = 0.0f;
    C0::UpdateStrideMatch(component);
    EXPECT_EQ(component->stride.rateValid, 0);
    EXPECT_FLOAT_EQ(component->stride.playRate, 1.2f) << "a reference clip of no length";
}

TEST_F(StrideTest, ANewStrideClipOrADriftFromPhaseZeroChoosesThePhaseAgain) {
    C0::UpdateStrideMatch(component);
    StrideMatchBlock& s = component->stride;
    ASSERT_FLOAT_EQ(s.bestPhase, 0.5f);
    // The stride clip changed: chosen again though a phase is set and nothing drifted.
    s.bestPhase = 0.9f;
    // With the previous phase equal to the predicted one there is no drift, so the emptied clip
    // cache is the only reason left to choose again.
    s.previousPhase = s.predictedPhase;
    s.cachedB = nullptr;
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(s.bestPhase, 0.5f);
    // A phase chosen at 0 drifts like any other: a third of a cycle away is too far.
    s.bestPhase = 0.9f;
    // The update above has filled the cache again and the distance is unchanged, so the predicted
    // phase is still 1/3 and only the drift from 0 can cause the new choice. Reading 0 as "no
    // previous phase" would hide that drift.
    s.previousPhase = 0.0f;
    C0::UpdateStrideMatch(component);
    EXPECT_FLOAT_EQ(s.bestPhase, 0.5f);
}

TEST_F(StrideTest, OnlyTheRunningModesKeepTheRateAboveTheirHigherFloor) {
    // Arriving at phase 0.1 for a phase of 0.5: the rate wants about 0.78.
    const float root = 3.1f / (0.4f + 3.1f);
    for (int32_t mode : {0, 1, 2}) {
        component->activeMode.mode = mode;
        component->stride = StrideMatchBlock{};
        // Each frame leaves 26/30 of the gap, so after 120 frames practically nothing remains and
        // the rate can be compared with its target directly. The wanted 0.784 is reached only in
        // mode 0; modes 1 and 2 stop at kRateMinRun.
        for (int32_t frame = 0; frame < 120; ++frame) {
            component->remainingDistance = 3.1f * 1.5f;
            C0::UpdateStrideMatch(component);
        }
        EXPECT_NEAR(component->stride.playRate, mode == 0 ? root * root : kRateMinRun, 1e-3f) << mode;
    }
}

TEST_F(StrideTest, ATracksSampleGivesItsPositionAndItsVelocityOverTheHalfWindow) {
    AnimClip clip = MakeClip(0x5a, 2.0f, {1.0f, 0, 0, 0});  // the root moves 1 over 2 seconds
    // The time is a fraction of the clip and not seconds: 0.5 gives the position 0.5, halfway
    // through two seconds. At 0 and 0.99 the window is cut off at the clip's end, and the velocity
    // stays right only if it is divided by the shortened span. Past the end the call fails but
    // still gives the end position.
    struct Case {
        float t;
        bool sampled;
        float position;
    } cases[] = {{0.5f, true, 0.5f}, {0.0f, true, 0.0f}, {0.99f, true, 0.99f}, {1.2f, false, 1.0f}};
    for (const Case& c : cases) {
        Vec4 position;
        // Starts at an impossible speed, so a sample that reported success without writing the
        // velocity would be noticed.
        Vec4 velocity{9.0f, 9.0f, 9.0f, 0.0f};
        EXPECT_EQ(C0::SampleTrack(&clip, kRootTrack, c.t, &position, &velocity), c.sampled) << c.t;
        EXPECT_NEAR(position.x, c.position, 1e-6f) << c.t;
        if (c.sampled) {
            EXPECT_NEAR(velocity.x, 0.5f, 1e-4f) << c.t;  // 1 over 2 seconds, clamped or not
        }
    }
    Vec4 position;
    Vec4 velocity;
    EXPECT_FALSE(C0::SampleTrack(&clip, 0x77, 0.5f, &position, &velocity)) << "no such track";
    EXPECT_FALSE(C0::SampleTrack(nullptr, kRootTrack, 0.5f, &position, &velocity));
    clip.duration = 0.0f;
    EXPECT_FALSE(C0::SampleTrack(&clip, kRootTrack, 0.5f, &position, &velocity)) << "a window of no length";
}

TEST_F(StrideTest, TheStrideClipsFeetAreSampledAtItsWeight) {
    C0::UpdateStrideMatch(component);
    // Clip B's feet at weight 0.5, and their velocity over the clip's one second.
    EXPECT_NEAR(component->stride.footTargets[0].x, 0.1f, 1e-6f);
    EXPECT_NEAR(component->stride.footTargets[1].z, -0.3f, 1e-6f);
    EXPECT_NEAR(component->stride.footTargets[2].z, 0.6f, 1e-4f);
    EXPECT_NEAR(component->stride.footTargets[3].x, -0.2f, 1e-4f);
    EXPECT_NEAR(component->stride.clipBDistance, 0.5f, 1e-6f);
}

// An owner whose feet stand where the reference clip has them at a phase of 0.25.
class FootedCharacter : public MovingCharacter {
public:
    // Gives a record for the reference clip alone, and none once hasFeet is off, so a test can
    // take the pose match away.
    const CharacterFootRecord* GetFootRecord(uint64_t clip) const override {
        return hasFeet && clip == StrideMatchBlock::kReferenceClip ? &feet : nullptr;
    }
    bool hasFeet = true;
    // A quarter of the clip's foot offsets: 0.2 * 0.25 = 0.05 across and 0.6 * 0.25 = 0.15 along,
    // mirrored for the other foot.
    CharacterFootRecord feet{{{0.05f, 0.0f, 0.15f, 1.0f}, {-0.05f, 0.0f, -0.15f, 1.0f}}, {}};
};

class ClipPhaseTest : public StrideTest {
protected:
    // Keeps the pointer under its own type, so tests can change the feet of the character the
    // fixture works with.
    MovingCharacter* MakeCharacter() override { return footed = new FootedCharacter; }
    FootedCharacter* footed = nullptr;
};

TEST_F(ClipPhaseTest, ThePhaseIsTheGraphsTimeWhileItPlaysTheClipElseTheFeetsPoseMatch) {
    animation.graphBPresent = 1;
    AnimationState node;
    node.clip = ClipHandle{StrideMatchBlock::kReferenceClip};
    // Deliberately different from the 0.25 the feet give, so each result tells which source was
    // used.
    node.time = 0.7f;
    animation.graphBCurrent = &node;
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, &reference), 0.7f);
    node.blendingOut = 1;  // on its way out: the feet tell
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, &reference), 0.25f);
    node.blendingOut = 0;
    node.clip = ClipHandle{kStrideClip};
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, &reference), 0.25f);
    // The feet are taken from where the owner stands.
    character->transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    // The record holds world positions, so the feet have to move with the owner. Matching them
    // without taking off the owner's position would no longer give 0.25.
    footed->feet.positions[0].x += 3.0f;
    footed->feet.positions[1].x += 3.0f;
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, &reference), 0.25f);
    footed->hasFeet = false;
    // The graph's node plays another clip at this point and the feet are gone, so no source is
    // left and the result is kLowUnit. A null clip gives the same even with the feet back.
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, &reference), kLowUnit);
    footed->hasFeet = true;
    EXPECT_FLOAT_EQ(C0::ClipPhase(component, nullptr), kLowUnit);
    animation.graphBCurrent = nullptr;
}

}  // namespace
