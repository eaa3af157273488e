/*
 * Tests CharacterComponent2, which links a character to an interactive object, by scripting its
 * inputs and reading back its channels. The fixture joins an owner, an animation component whose
 * graph B is set by Play, and one registered object; Link stores that object's id without running
 * an entry. Much depends on the category that ClassifyOwnerState derives from graph B's active
 * state: movement flags, exits, transitions and entry lists go by it. LinkQuery, AnimClips,
 * NameRegistry and the player registry are reached through static calls, so what a test puts there
 * has to be cleared before the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "components/character_component2.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/link_query.h"
#include "engine/core/name_hash.h"
#include "engine/core/time.h"
#include "engine/data/name_key_table.h"
#include "engine/data/named_records.h"
#include "engine/players/player_registry.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/types/character_hooks.h"
#include "tasks/data_record_registry.h"

namespace {

// Lets a test choose the owner's current target and record the two transition events. The events
// are appended to told in the order they arrive, so a test can check both their order and that
// none comes twice. The text keeps eventMissing because a clip that names no event still tells the
// owner, at a default time and with true.
class LinkOwner : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void OnLeaveEvent(bool eventMissing) override {
        told.push_back(eventMissing ? "leave, missing" : "leave");
    }
    void OnPoseEvent(bool eventMissing) override { told.push_back(eventMissing ? "pose, missing" : "pose"); }
    // Not owned. Tests that point it at a local object set it back to null at their end, because
    // the component is still alive in TearDown.
    void* target = nullptr;
    std::vector<std::string> told;
};

class LinkComponent : public ::testing::Test {
protected:
    // The owner's animation component is created before Start is called with that owner. The
    // object is both registered and given an id: the component stores only the id in
    // linkedObjectId and has to find the object again through it.
    void SetUp() override {
        animation_ = Entity::CreateAnimationComponent(&owner_);
        // With graph B present, requests play there. The exit-channel test clears this for a
        // moment to make a request play on graph A instead.
        animation_->graphBPresent = 1;
        animation_->setLayer = &setLayer_;
        component_ = CharacterComponent2::Create();
        component_->Start(&owner_, 0);
        object_.world.position = {2.0f, 0.0f, 0.0f, 1.0f};
        // An entry turns kind 2 into mode 2, and the entry lists in these tests are filed under
        // this kind. A test that needs another kind overwrites it after SetUp.
        object_.subKind = 2;
        InteractiveEntity::Register(&object_);
        ObjectId::Make(&object_);
    }
    void TearDown() override {
        InteractiveEntity::Forget(&object_);
        ObjectId::Forget(&object_);
        LinkQuery::Reset();
        AnimClips::Reset();
        NameRegistry::ResetTables();
        Entity::ForgetAnimStartNotices();
        // Cleared while state_ and the component still exist, so graph B is left with no pointer
        // into either.
        animation_->graphB.activeState = nullptr;
        delete component_;
    }

    // Graph B plays the state from now on (0: none).
    void Play(uint64_t hash) {
        // The whole state is replaced, so flags, times and blend weights set earlier are lost. A
        // test that needs them has to set them after Play, as the leaving test does with flags
        // 0x200.
        state_ = AnimState{hash, 0.0f, 0, 0.0f};
        animation_->graphB.activeState = hash != 0 ? &state_ : nullptr;
    }
    // Writes nothing but the id. Mode, cached category and channels keep their values, whereas
    // BeginEnter also chooses the mode, plays the hold channel and carries a resource. Tests that
    // depend on a mode or a cached category set it themselves.
    void Link() { component_->linkedObjectId = object_.id; }

    LinkOwner owner_;
    AnimationComponent* animation_ = nullptr;
    AnimSetLayer setLayer_{};
    CharacterComponent2* component_ = nullptr;
    InteractiveEntity object_;
    AnimState state_{};
};

TEST_F(LinkComponent, ClassifiesGraphBStatesByTheTable) {
    component_->linkPoint = {50.0f, 0.0f, 0.0f, 1.0f};  // far: the approach has not arrived
    // No state and a state outside the table both give 0. kEnterState and kApproachState share
    // category 1 here only because linkPoint is 50 units along x: once the owner has arrived,
    // kApproachState gives 2, as the next test checks.
    const std::pair<uint64_t, int32_t> cases[] = {
        {0, 0},
        {0x1234, 0},
        {CharacterComponent2::kEnterState, 1},
        {CharacterComponent2::kApproachState, 1},
        {0x5b5c9f5e7d32ab2f, 2},
        {0x9fa0fb20cb78876d, 3},
        {0xc8b3ea22e304b4a2, 4},
        {0x99f3d487cdd5e6fa, 5},
        {0xbd630c44bf6e917b, 6},
        {0xa862e743624f4e67, 7},
        {0xb958d455aa9b0a96, 8},
        {0xdfe364d210123a3b, 9},
        {0x9d40ca58acc32304, 10},
        {0xfe57549bb16ce7a1, 11},
        {0xe70c7c0ff6b2159e, 12},
    };
    for (const auto& [hash, category] : cases) {
        Play(hash);
        EXPECT_EQ(component_->ClassifyOwnerState(), category) << std::hex << hash;
    }
}

// Three conditions have to hold together before kApproachState moves from 1 to 2: distance to
// linkPoint below 0.25, facing that agrees with linkOrientation, and a graph that is not blocked.
// The test breaks them one at a time while the other two hold, so each answer of 1 has a single
// cause.
TEST_F(LinkComponent, TheApproachCountsAsArrivedOnlyInsideTheDistanceAndFacing) {
    Play(CharacterComponent2::kApproachState);
    component_->linkPoint = owner_.transform.position;
    EXPECT_EQ(component_->ClassifyOwnerState(), 2);
    // Exactly at the arrival distance is not inside it.
    component_->linkPoint = owner_.transform.position + Vec4{0.25f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(component_->ClassifyOwnerState(), 1);
    component_->linkPoint = owner_.transform.position + Vec4{0.2f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(component_->ClassifyOwnerState(), 2);
    // Facing away from the stored orientation.
    component_->linkOrientation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(component_->ClassifyOwnerState(), 1);
    // A blocked graph never arrives.
    component_->linkOrientation = Quat{};
    animation_->graphB.blocked = 1;
    EXPECT_EQ(component_->ClassifyOwnerState(), 1);
}

// A playing exit channel is decisive on its own: no state, an unknown state and the state of
// category 10 all read 7 while it plays. Without it, 7 survives only through cachedCategory and
// only for some states.
TEST_F(LinkComponent, TheExitChannelMakesEveryStateSevenAndSevenHoldsOnlyInLinkStates) {
    TargetParams params;
    TargetParams::Init(&params);
    animation_->graphBPresent = 0;  // the exit plays on graph A; graph B keeps its own state
    AnimRequest::Play(&component_->exitChannel, animation_, CharacterComponent2::kDefaultExitState, params,
                      0);
    animation_->graphBPresent = 1;
    for (uint64_t hash : {uint64_t{0}, uint64_t{0x1234}, uint64_t{0x9d40ca58acc32304}}) {
        Play(hash);
        EXPECT_EQ(component_->ClassifyOwnerState(), 7) << std::hex << hash;
    }
    // The channel has to stop first, or it would answer 7 for the cases below whatever the cached
    // category says.
    AnimRequest::Stop(&component_->exitChannel, animation_);

    // From 7 on: a link state or the approach keeps 7, anything else is 0.
    component_->cachedCategory = 7;
    // With 7 cached, a state's own category no longer counts. 0x5b5c9f5e7d32ab2f, normally 2,
    // stays at 7 because it is a link state; 0x9d40ca58acc32304, normally 10, gives 0 because it
    // is not; with no state the answer is 0 too.
    const std::pair<uint64_t, int32_t> cases[] = {
        {0x9d40ca58acc32304, 0}, {0x6c1b4fd00eae0405, 7}, {CharacterComponent2::kApproachState, 7},
        {0x675280c63430b236, 0}, {0x5b5c9f5e7d32ab2f, 7}, {0, 0}};
    // cachedCategory is set once before the loop, yet a case that gives 0 is followed by one that
    // gives 7. ClassifyOwnerState therefore reads the cache but does not store its answer; callers
    // that want it cached assign it themselves.
    for (const auto& [hash, category] : cases) {
        Play(hash);
        EXPECT_EQ(component_->ClassifyOwnerState(), category) << std::hex << hash;
    }
}

// Samples three members and four values outside the set. kApproachState is not a member, so the
// rule that keeps category 7 has to admit it separately. 0x9d40ca58acc32304 is outside as well,
// which is why a cached 7 drops to 0 in that state.
TEST(LinkStates, AreTheThirtyNineOfTheVocabulary) {
    EXPECT_TRUE(IsLinkState(0x409cca417c1beeeb));
    EXPECT_TRUE(IsLinkState(0xf670854ebea2c6c0));
    EXPECT_TRUE(IsLinkState(CharacterComponent2::kEnterState));
    EXPECT_FALSE(IsLinkState(CharacterComponent2::kApproachState));
    EXPECT_FALSE(IsLinkState(0x675280c63430b236));
    EXPECT_FALSE(IsLinkState(0x9d40ca58acc32304));
    EXPECT_FALSE(IsLinkState(0));
}

// Without a linked object the answer is 0. Afterwards the flags depend on the category of graph
// B's state, on mode and, for some pairs, on toggle; the state is played anew for each case
// because the method classifies it on the call.
TEST_F(LinkComponent, MovementFlagsFollowTheCategoryAndTheMode) {
    EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), 0u) << "no linked object";
    Link();
    struct Case {
        uint64_t state;
        int32_t mode;
        uint8_t toggle;
        uint64_t flags;
    };
    // In category 3 the toggle separates two answers: mode 2 gives 0x40000 with it and 0x2000
    // without, mode 3 gives 0x80000 and 0x4000. Mode 4 answers 0x4000 even with the toggle set,
    // the same as mode 3 without it. Mode 5 has no flag in the two categories tried, 3 and 2.
    const Case cases[] = {
        {0x9fa0fb20cb78876d, 0, 1, 0x10000}, {0x9fa0fb20cb78876d, 1, 1, 0x20000},
        {0x9fa0fb20cb78876d, 2, 1, 0x40000}, {0x9fa0fb20cb78876d, 2, 0, 0x2000},
        {0x9fa0fb20cb78876d, 3, 1, 0x80000}, {0x9fa0fb20cb78876d, 3, 0, 0x4000},
        {0x9fa0fb20cb78876d, 4, 1, 0x4000},  {0x9fa0fb20cb78876d, 5, 1, 0},
        {0x45bec5f96d42be56, 2, 1, 0x800},   {0x4987af1567465150, 0, 1, 0x200},
        {0xe70c7c0ff6b2159e, 1, 1, 0x4},     {0xa862e743624f4e67, 1, 1, 0x4},
        {0x5b5c9f5e7d32ab2f, 1, 1, 0x400},   {0x5b5c9f5e7d32ab2f, 3, 1, 0x1000},
        {0x5b5c9f5e7d32ab2f, 4, 1, 0x1000},  {0x5b5c9f5e7d32ab2f, 5, 1, 0},
    };
    for (const Case& c : cases) {
        Play(c.state);
        component_->mode = c.mode;
        component_->toggle = c.toggle;
        EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), c.flags)
            << std::hex << c.state << " mode " << c.mode << " toggle " << int(c.toggle);
    }
    // Category 1 by the entry request's third option byte.
    component_->linkPoint = {50.0f, 0.0f, 0.0f, 1.0f};
    // The far linkPoint keeps this state in category 1; at the owner's position it would count as
    // arrived and give 2. mode is still 5 from the last case, so the 0x8 and 0x1 below come from
    // the option byte being 0 or 1.
    Play(CharacterComponent2::kApproachState);
    EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), 0x8u);
    component_->entryRequest.options[2] = 1;
    EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), 0x1u);
    // Carrying adds 0x8000; the extra flags count only while the probe plays.
    component_->ownerAnswers.carrying = 1;
    // Set while the probe is idle, so the first result is 0x1 + 0x8000 = 0x8001. Once the probe's
    // status says playing, 0x100000 is added and the result is 0x108001.
    component_->extraMovementFlags = 0x100000;
    EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), 0x8001u);
    component_->probeChannel.status = AnimRequest::kPlaying;
    EXPECT_EQ(CharacterComponent2::GetMovementFlags(component_), 0x108001u);
    // The status was written by hand with no request behind it, so it is put back to idle the same
    // way.
    component_->probeChannel.status = AnimRequest::kIdle;
}

// Kinds 0 to 3 are their own mode. Kind 4 gives mode 2 for type 1 and mode 3 for types 0 and 2. A
// kind outside 0 to 4 is refused, and so is a type outside 0 to 2, even for kind 2, whose mode
// does not depend on the type.
TEST(ResolveLinkMode, KeepsKindsZeroToThreeAndSplitsKindFourByRequestType) {
    struct Case {
        int32_t kind;
        int32_t type;
        bool resolved;
        int32_t mode;
    };
    const Case cases[] = {{0, 1, true, 0},   {3, 2, true, 3},  {4, 0, true, 3},
                          {4, 1, true, 2},   {4, 2, true, 3},  {5, 0, false, 9},
                          {-1, 0, false, 9}, {4, 3, false, 9}, {2, -1, false, 9}};
    for (const Case& c : cases) {
        // No case resolves to 9, so finding 9 after a refusal proves that the output was left
        // untouched. Callers must check the result before they use the mode.
        int32_t mode = 9;
        EXPECT_EQ(ResolveLinkMode(c.kind, c.type, &mode), c.resolved) << c.kind << " " << c.type;
        EXPECT_EQ(mode, c.mode) << c.kind << " " << c.type;
    }
}

TEST_F(LinkComponent, AnEntryByTheLinkServiceHoldsWhenRefusedAndWaitsEitherWay) {
    LinkDefinition definition;
    int record = 0;
    // A definition with a link record sends the entry to the link service. The test needs only a
    // valid address here, which the int supplies.
    definition.linkRecord = &record;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.definition = &definition;
    for (bool accepts : {true, false}) {
        // When the service accepts, it handles the entry and the hold channel stays silent. When
        // it refuses, the component plays the hold itself. holdPending is set in both cases.
        LinkQuery::Script()->acceptsEntry = accepts;
        // Stops a hold left over from the previous pass, so the status read below belongs to this
        // BeginEnter.
        AnimRequest::Stop(&component_->holdChannel, animation_);
        CharacterComponent2::BeginEnter(component_, &object_, request);
        EXPECT_EQ(component_->holdPending, 1);
        EXPECT_EQ(component_->holdChannel.status == AnimRequest::kPlaying, !accepts);
        EXPECT_EQ(component_->mode, 2);
    }
    // One entry per pass: the service is asked before the component knows whether it will be
    // refused.
    EXPECT_EQ(LinkQuery::Script()->entries, 2);
}

// The resource key selects between two kinds of entry. With one, kEnterState plays toward the
// request's own first transform, without following, from the requested start time. Without one,
// kHoldState plays, follows, and takes its target from the linked object, and kHoldResource is
// both carried and prepared on the object.
TEST_F(LinkComponent, AnEntryByResourcePlaysTheEntryStateAndOneWithoutPlaysTheHoldState) {
    owner_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.resourceKey = 0x77;
    request.first.position = {1.0f, 0.0f, 0.0f, 1.0f};
    request.startTime = 0.25f;
    CharacterComponent2::BeginEnter(component_, &object_, request);
    EXPECT_EQ(component_->holdChannel.key, CharacterComponent2::kEnterState);
    EXPECT_EQ(component_->holdChannel.follow, 0);
    EXPECT_EQ(component_->holdChannel.startTime, 0.25f);
    EXPECT_EQ(component_->holdChannel.target.position, request.first.position);
    EXPECT_EQ(animation_->carriedResource, 0x77u);
    EXPECT_EQ(component_->linkedObjectId, object_.id);
    EXPECT_EQ(animation_->graphB.layerClears, 1u);
    // No reference velocity: the speed factor is the larger of 1.0 and the minimum.
    EXPECT_EQ(animation_->linkPose.speed, 1.0f);

    // Wipes the key 0x77, the position and the start time of the first entry; a leftover key would
    // select the entry state again.
    TargetParamsPair::Init(&request);
    // The largest speed sits in the middle, so taking the first or the last value would not give
    // the expected 3.
    owner_.body.speeds[0] = 1.0f;
    owner_.body.speeds[1] = 3.0f;
    owner_.body.speeds[2] = 2.0f;
    CharacterComponent2::BeginEnter(component_, &object_, request);
    EXPECT_EQ(component_->holdChannel.key, CharacterComponent2::kHoldState);
    EXPECT_EQ(component_->holdChannel.follow, 1);
    EXPECT_EQ(animation_->carriedResource, CharacterComponent2::kHoldResource);
    EXPECT_EQ(object_.use.preparedResource, CharacterComponent2::kHoldResource);
    EXPECT_EQ(object_.use.preparedSpeed, 3.0f) << "the body's fastest speed";
    EXPECT_EQ(component_->linkPoint, object_.world.position) << "no clip: the linked transform";
}

// Kind 7 resolves to no mode. The refusal comes before anything is stored: the id is still kNone
// and the hold channel idle. BeginEnter returns nothing, so only these fields reveal it, while
// BeginEnterSimple returns false.
TEST_F(LinkComponent, AnObjectKindOutsideTheModesIsRefused) {
    object_.subKind = 7;
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    CharacterComponent2::BeginEnter(component_, &object_, request);
    EXPECT_EQ(component_->linkedObjectId, ObjectId::kNone);
    EXPECT_EQ(component_->holdChannel.status, AnimRequest::kIdle);
    EXPECT_FALSE(CharacterComponent2::BeginEnterSimple(component_, &object_, request));
}

// With the owner at rest, its velocity along the reference is 0, and the clamp raises the factor
// to 0.5. The entry by resource, which gives no reference velocity, ends at 1.0 instead.
TEST_F(LinkComponent, TheSpeedFactorIsTheVelocityAlongTheReferenceClamped) {
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    request.referenceVelocity = {2.0f, 0.0f, 0.0f, 0.0f};
    CharacterComponent2::BeginEnter(component_, &object_, request);
    // The owner stands still: the factor is held at the minimum.
    EXPECT_EQ(animation_->linkPose.speed, 0.5f);
    EXPECT_EQ(animation_->linkPose.entryMotionKind, 0xd12eafa527136998u);
}

// BeginExit has three outcomes here. From category 1 with an exit entry it only posts a notice and
// the exit channel stays idle; with a path it plays the exit the path asks for; without one it
// plays kDefaultExitState. Each of the three posts one notice, hence the count of 3 at the end.
TEST_F(LinkComponent, LeavingPicksTheExitByCategoryAndPostsTheNotice) {
    Link();
    component_->mode = 2;
    // Category 1 with an exit entry: the notice names the entry.
    component_->linkPoint = {50.0f, 0.0f, 0.0f, 1.0f};
    Play(CharacterComponent2::kApproachState);
    LinkQuery::Script()->hasExitEntry = true;
    LinkQuery::Script()->exitEntry.key = 0xe1;
    CharacterComponent2::BeginExit(component_, nullptr);
    AnimStartNotice notice;
    ASSERT_TRUE(Entity::GetLastAnimStartNotice(&owner_, &notice));
    EXPECT_EQ(notice.entryKey, 0xe1u);
    EXPECT_EQ(component_->cachedCategory, 7);
    EXPECT_EQ(component_->exitChannel.status, AnimRequest::kIdle);

    // A path with the exit flag: the moving exit with its threshold.
    component_->cachedCategory = 0;
    // BeginExit left cachedCategory at 7, and with that value a link state would read 7 again. The
    // reset to 0 lets this state count as category 3.
    Play(0x9fa0fb20cb78876d);
    LinkQuery::Script()->findsPath = true;
    LinkQuery::Script()->pathEntry.exitFlag = 1;
    // The path's threshold ends up in two places, exitThreshold and times[0] of the notice, so
    // both are compared with 0.6.
    LinkQuery::Script()->pathEntry.threshold = 0.6f;
    CharacterComponent2::BeginExit(component_, nullptr);
    EXPECT_EQ(component_->exitChannel.key, CharacterComponent2::kMovingExitState);
    EXPECT_EQ(component_->exitChannel.flagsWord, 3u);
    EXPECT_EQ(component_->exitThreshold, 0.6f);
    EXPECT_EQ(animation_->linkPose.exitMotionKind, 0xc4f01cbac4ec666u);
    ASSERT_TRUE(Entity::GetLastAnimStartNotice(&owner_, &notice));
    EXPECT_EQ(notice.stateHash, CharacterComponent2::kMovingExitState);
    EXPECT_EQ(notice.times[0], 0.6f);

    // No path: the default exit.
    component_->cachedCategory = 0;
    Play(0x9fa0fb20cb78876d);
    LinkQuery::Script()->findsPath = false;
    CharacterComponent2::BeginExit(component_, nullptr);
    EXPECT_EQ(component_->exitChannel.key, CharacterComponent2::kDefaultExitState);
    EXPECT_EQ(Entity::CountAnimStartNotices(&owner_), 3);
}

TEST_F(LinkComponent, TheExitPostsAgainAtItsThreshold) {
    Link();
    LinkQuery::Script()->findsPath = true;
    LinkQuery::Script()->pathEntry.threshold = 0.5f;
    AnimClip clip;
    clip.key = CharacterComponent2::kExitState;
    clip.duration = 1.0f;
    AnimClips::File(&clip);
    Play(0x9fa0fb20cb78876d);
    // The path has no exit flag this time, so kExitState plays and not kMovingExitState. This call
    // posts the first of the two notices.
    CharacterComponent2::BeginExit(component_, nullptr);
    ASSERT_EQ(component_->exitChannel.key, CharacterComponent2::kExitState);
    // Puts the exit at its threshold of 0.5, halfway through the 1.0 second clip. The next channel
    // update posts the second notice and lets the channel go idle, well before the clip would end.
    component_->exitChannel.state.normalisedTime = 0.5f;
    CharacterComponent2::UpdateChannels(component_);
    EXPECT_EQ(Entity::CountAnimStartNotices(&owner_), 2);
    EXPECT_EQ(component_->exitChannel.status, AnimRequest::kIdle);
}

TEST_F(LinkComponent, TheToggleAppliesTheSetOnlyWhenItChanges) {
    char name[64];
    // The sets are looked up by a name built from the owner: its name hash as sixteen lower-case
    // hex digits, then ".link-sets". Fewer digits or another case would hash to a different table.
    std::snprintf(name, sizeof(name), "%016llx.link-sets", static_cast<unsigned long long>(owner_.nameHash));
    // The keys are in ascending order, and keys and records match by index. The first is the set
    // of mode 2 without the toggle, the second the set with it.
    const uint64_t keys[] = {0x59c03b5d47fadb92, 0xe69fc9e87a6041eb};
    const int marker = 0;
    const void* records[] = {&marker, &marker};
    const NameKeyTable sets{2, keys, records};
    NameRegistry::RegisterTable(HashName64(name), &sets);
    component_->mode = 2;
    CharacterComponent2::SetToggle(component_, true);  // already on
    EXPECT_EQ(setLayer_.applyCount, 0u);
    // A real change from on to off. One call raises applyCount by 2, and the first key applied is
    // the one GetAnimSetKey gives for mode 2 without the toggle.
    CharacterComponent2::SetToggle(component_, false);
    EXPECT_EQ(setLayer_.applyCount, 2u);
    EXPECT_EQ(setLayer_.applied[0], 0x59c03b5d47fadb92u);
    // Mode 5 has no set.
    component_->mode = 5;
    // The toggle does change here, but GetAnimSetKey gives 0 for mode 5, so nothing is applied and
    // the count stays at 2.
    CharacterComponent2::SetToggle(component_, true);
    EXPECT_EQ(setLayer_.applyCount, 2u);
}

// Side 0 asks the method to choose the side itself from how the owner faces the object's x axis.
// Kind 4 makes the choice visible, because its mode depends on the side: 2 for side 1 and 3 for
// side 2.
TEST_F(LinkComponent, AttachingOnSideZeroPicksTheSideByFacing) {
    object_.subKind = 4;
    // The object's x axis is the world's +x; the owner faces +z, then +x.
    Transform out;
    CharacterComponent2::AttachDirect(component_, &object_, 0.2f, &out, 0);
    EXPECT_EQ(component_->mode, 3) << "side 2 (facing across): kind 4 gives mode 3";
    // A quarter turn about y, which carries the forward direction from +z to +x and so lines it up
    // with the object's x axis.
    owner_.transform.rotation = Quat{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    CharacterComponent2::AttachDirect(component_, &object_, 0.2f, &out, 0);
    EXPECT_EQ(component_->mode, 2) << "side 1 (facing along)";
    EXPECT_EQ(component_->holdChannel.blendIn, 0.2f);
    EXPECT_EQ(out.position, object_.world.position);
}

TEST_F(LinkComponent, NamedTargetsActOnlyWithTheirTagAndNeverInCategoryTen) {
    Link();
    Play(0x9fa0fb20cb78876d);
    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->targetChannel, animation_, 0x1, params, 0);
    // Brings the category-3 state back to graph B after the request above was played on the target
    // channel.
    Play(0x9fa0fb20cb78876d);
    EXPECT_FALSE(CharacterComponent2::ApplyLinkedTargetD(component_));
    animation_->graphB.tags[0] = 0x9bce4fdb54bd0a9e;
    animation_->graphB.tagCount = 1;
    EXPECT_TRUE(CharacterComponent2::ApplyLinkedTargetD(component_));
    EXPECT_EQ(component_->targetChannel.targetName, 0x9bce4fdb54bd0a9eu);
    // The tag is still on the graph, so this refusal comes from category 10 and not from a missing
    // tag.
    Play(0x9d40ca58acc32304);
    EXPECT_FALSE(CharacterComponent2::ApplyLinkedTargetD(component_));
    EXPECT_TRUE(CharacterComponent2::ApplyLinkedTransformParamB(component_) ||
                !AnimGraph::HasTag(&animation_->graphB, 0xffb2f5e347561d6a));
}

// Entries are found in steps: a registry key leads to a table, the table to a list by kind, and
// for categories there is a group in between. The tables are local arrays linked by address, so
// they have to stay alive while the component searches them.
TEST_F(LinkComponent, EntryTablesFallBackToTheDefaultGroupAndSearchModeFourWithoutTheToggle) {
    const KindEntry kindEntries[] = {KindEntry(0xa1), KindEntry(0xa2)};
    const KindEntryList kindList{kindEntries, 2};
    // Kind 2 matches the fixture object's subKind, so lookups for object_ land on this list. Kind
    // 3 has no key here, and FindLinkKindEntries returns null for it.
    const uint64_t kindKeys[] = {LinkKindKey(2)};
    const void* kindRecords[] = {&kindList};
    const NameKeyTable kinds{1, kindKeys, kindRecords};
    NameRegistry::RegisterTable(0x100, &kinds);

    CategoryEntry defaultEntries[] = {CategoryEntry(0xd1)};
    // An entry with a second key is collected under that key, so 0xd2 comes out and not 0xd1. The
    // mode-4 entry has none and comes out as 0xf1.
    defaultEntries[0].secondKey = 0xd2;
    CategoryEntry modeFourEntries[] = {CategoryEntry(0xf1)};
    const CategoryEntryList defaultList{defaultEntries, 1};
    const CategoryEntryList modeFourList{modeFourEntries, 1};
    // The default group has kind 2; category 3's group has kind 4 only.
    const uint64_t defaultKindKeys[] = {LinkKindKey(2)};
    const void* defaultKindRecords[] = {&defaultList};
    const NameKeyTable defaultGroup{1, defaultKindKeys, defaultKindRecords};
    const uint64_t groupThreeKeys[] = {LinkKindKey(4)};
    const void* groupThreeRecords[] = {&modeFourList};
    const NameKeyTable groupThree{1, groupThreeKeys, groupThreeRecords};
    uint64_t groupKeys[] = {LinkCategoryGroup(3), kLinkDefaultGroup};
    const void* groupRecords[] = {&groupThree, &defaultGroup};
    // The table wants its keys in ascending order, and the order of these two values is not
    // evident here. Keys and records are swapped together, because a record belongs to the key at
    // the same index.
    if (groupKeys[0] > groupKeys[1]) {
        std::swap(groupKeys[0], groupKeys[1]);
        std::swap(groupRecords[0], groupRecords[1]);
    }
    const NameKeyTable groups{2, groupKeys, groupRecords};
    NameRegistry::RegisterTable(0x200, &groups);
    // The four fields name, in order, the kind registry, the category registry, the registry of
    // alternative kinds and the rig. Only the first two are needed for these lookups; the other
    // two are 0.
    CharacterLinkDefinition definition{0x100, 0x200, 0, 0};
    component_->ownerAnswers.definition = &definition;

    EXPECT_EQ(CharacterComponent2::CountKindEntries(component_, &object_), 2);
    // Room for four, although only two entries exist: the method returns how many it wrote, and
    // the rest of the array is not meaningful.
    uint64_t keys[4] = {};
    EXPECT_EQ(CharacterComponent2::CollectKindEntryKeys(component_, &object_, keys, 4), 2);
    EXPECT_EQ(keys[1], 0xa2u);
    EXPECT_EQ(FindLinkKindEntries(0x100, 3), nullptr);

    // Category 6 has no group of its own here: the default group answers.
    component_->mode = 2;
    // Group lookup for category 6 fails, so the default group is searched with mode 2 as the kind,
    // which gives 0xd2.
    component_->cachedCategory = 6;
    EXPECT_EQ(CharacterComponent2::CollectCategoryEntryKeys(component_, keys, 4), 1);
    EXPECT_EQ(keys[0], 0xd2u) << "the second key names the entry";
    // Category 3 with the toggle clear searches mode 4.
    component_->cachedCategory = 3;
    // Category 3 with the toggle off replaces mode 2 by 4 for the search, and group 3 does hold
    // kind 4. With the toggle on, the search stays at 2, which group 3 lacks, so it falls back to
    // the default group although category 3 has a group of its own.
    component_->toggle = 0;
    EXPECT_EQ(CharacterComponent2::CollectCategoryEntryKeys(component_, keys, 4), 1);
    EXPECT_EQ(keys[0], 0xf1u) << "no second key: the first";
    component_->toggle = 1;
    EXPECT_EQ(CharacterComponent2::CollectCategoryEntryKeys(component_, keys, 4), 1);
    EXPECT_EQ(keys[0], 0xd2u) << "group 3 has no mode-2 list: the default group's";
}

// The toggle selects between two sets in modes 2 and 3. Mode 4 shares the key that mode 3 has
// without the toggle, the same pairing as in the movement flags. A key of 0 means that there is no
// set to apply, as for mode 5.
TEST(LinkAnimationSets, KeysByModeAndToggle) {
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(0, false), 0x7accf5a3579cb3a5u);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(1, true), 0x30bcecc41457b2beu);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(2, true), 0xe69fc9e87a6041ebu);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(2, false), 0x59c03b5d47fadb92u);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(3, true), 0xd6f05d811e064af4u);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(3, false), 0x83903d5c91b4b95fu);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(4, true), 0x83903d5c91b4b95fu);
    EXPECT_EQ(CharacterComponent2::GetAnimSetKey(5, true), 0u);
}

// The flag chooses between two markers in category 1. For categories 12 and 0 the result is 0 and
// not the hash found in the case before, so a caller can reuse its variable from one query to the
// next.
TEST_F(LinkComponent, MarkersFollowTheCachedCategory) {
    uint64_t marker = 1;
    const std::tuple<int32_t, bool, uint64_t> cases[] = {{1, false, 0xf0011b5dec3d3a82},
                                                         {1, true, 0x538d76779d0a63fc},
                                                         {11, true, 0xb9096db419c6d7d4},
                                                         {12, false, 0},
                                                         {0, true, 0}};
    for (const auto& [category, flag, expected] : cases) {
        component_->cachedCategory = category;
        EXPECT_EQ(*CharacterComponent2::GetCategoryMarkerHash(component_, &marker, flag), expected)
            << category;
    }
}

TEST(LinkRig, TheSpringIsCriticallyDampedInClosedFormAndResetsWhenInactive) {
    float value = 0.0f;
    float velocity = 0.0f;
    const float k = 8.0f;
    const float dt = 0.1f;
    // One step from rest toward 1 with k = 8 and dt = 0.1: f is -0.8 and the decay is e^-0.8,
    // about 0.449. The velocity becomes 6.4 * 0.449, about 2.88, and the value 1 - 1.8 * 0.449,
    // about 0.19.
    CharacterComponent2::StepSpring(&value, &velocity, 1.0f, k, dt);
    const float f = ((0.0f - 1.0f) * k + 0.0f) * dt;
    EXPECT_FLOAT_EQ(velocity, (0.0f - f * k) * std::exp(-k * dt));
    EXPECT_FLOAT_EQ(value, (0.0f - 1.0f + f) * std::exp(-k * dt) + 1.0f);
    // A further 200 steps make 20 seconds of spring time. Because the step uses the exact
    // exponential, the value settles on the target without blowing up.
    for (int i = 0; i < 200; ++i) CharacterComponent2::StepSpring(&value, &velocity, 1.0f, k, dt);
    EXPECT_NEAR(value, 1.0f, 1.0e-4f);

    // Made without Start and without a link, so UpdateRig takes the inactive path: it zeroes the
    // value and the velocity together, and the spring later starts from rest.
    CharacterComponent2* component = CharacterComponent2::Create();
    component->springValue = 0.5f;
    component->springVelocity = 0.2f;
    CharacterComponent2::UpdateRig(component, dt);
    EXPECT_EQ(component->springValue, 0.0f);
    EXPECT_EQ(component->springVelocity, 0.0f);
    delete component;
}

// A default PresentationRecord already holds usable values, and FillPresentationQuery overwrites
// some of them. The defaults are checked first so that a changed field below can be put down to
// the query.
TEST_F(LinkComponent, ThePresentationQueryStartsFromItsDefaultsAndTurnsWhenTheOwnerTargetsAnother) {
    const PresentationRecord fresh;
    EXPECT_EQ(fresh.count, 1);
    EXPECT_EQ(fresh.kind, 3);
    EXPECT_EQ(fresh.fourthValue, 0.25f);
    EXPECT_EQ(fresh.checkBytes[0], 0);
    EXPECT_EQ(fresh.checkBytes[1], 1);
    EXPECT_EQ(fresh.checkBytes[2], 0);
    EXPECT_EQ(fresh.checkBytes[3], 0);

    PresentationRecord record;
    CharacterComponent2::FillPresentationQuery(component_, nullptr, &object_, &record);
    EXPECT_EQ(record.firstValue, 3.0f);
    EXPECT_NE(record.thirdValue, 45.0f);
    EXPECT_EQ(record.checkBytes[1], 1);

    // The owner targets something other than the queried object, which sets thirdValue to 45 and
    // clears checkBytes[1]. Having no target, or targeting the queried object itself, does not
    // give 45.
    InteractiveEntity other;
    owner_.target = &other;
    PresentationRecord turned;
    CharacterComponent2::FillPresentationQuery(component_, nullptr, &object_, &turned);
    EXPECT_EQ(turned.thirdValue, 45.0f);
    EXPECT_EQ(turned.checkBytes[0], 0);
    EXPECT_EQ(turned.checkBytes[1], 0);
    owner_.target = &object_;
    PresentationRecord own;
    CharacterComponent2::FillPresentationQuery(component_, nullptr, &object_, &own);
    EXPECT_NE(own.thirdValue, 45.0f);
    owner_.target = nullptr;
}

}  // namespace

namespace {

// canLink has to be set in every case. Beyond that, only modes 0 and 1 with motionLinkFlag ask for
// a side, and any nonzero sideFlag satisfies them. No object is linked in this test, so CanLinkNow
// does not require one.
TEST_F(LinkComponent, LinkingNowNeedsTheSideInModesZeroAndOneWhenTheMotionAsksAndTheOwnersLeave) {
    struct Case {
        int32_t mode;
        uint8_t motionFlag, side, canLink;
        bool now;
    };
    const Case cases[] = {{0, 1, 0, 1, false}, {1, 1, 0, 1, false}, {2, 1, 0, 1, true},
                          {0, 0, 0, 1, true},  {0, 1, 2, 1, true},  {3, 0, 1, 0, false}};
    for (const Case& c : cases) {
        component_->mode = c.mode;
        component_->ownerAnswers.motionLinkFlag = c.motionFlag;
        component_->sideFlag = c.side;
        component_->ownerAnswers.canLink = c.canLink;
        EXPECT_EQ(CharacterComponent2::CanLinkNow(component_), c.now)
            << c.mode << int(c.motionFlag) << int(c.side);
    }
}

// The first two states are categories 2 and 6, for which StateTest holds; the others are 7 and 12,
// for which it does not. The second half moves on to Update, which changes the flags of the state
// graph B is playing.
TEST_F(LinkComponent, TheStateTestHoldsAtTheObjectAndTheLeavingStateLetsTheLinkGoAtItsThreshold) {
    for (const auto& [hash, at] : {std::pair<uint64_t, bool>{0x5b5c9f5e7d32ab2f, true},
                                   {0xbd630c44bf6e917b, true},
                                   {0xa862e743624f4e67, false},
                                   {0xe70c7c0ff6b2159e, false}}) {
        Play(hash);
        EXPECT_EQ(component_->StateTest(), at) << std::hex << hash;
    }
    // Leaving: a link state whose flag 0x200 is swapped for 0x40000 once the threshold is met.
    Link();
    // A cached 7 is needed, and the state has to be a link state so that the 7 is kept when Update
    // classifies it. At 0.4 the flag stays 0x200; at 0.5, equal to the threshold, it becomes
    // 0x40000.
    component_->cachedCategory = 7;
    Play(0x70086e703def5ad3);
    state_.flags = 0x200;
    state_.normalisedTime = 0.4f;
    component_->exitThreshold = 0.5f;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(state_.flags, 0x200u);
    state_.normalisedTime = 0.5f;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(state_.flags, 0x40000u);
    // Outside category 7 nothing changes.
    component_->cachedCategory = 0;
    // Category 3 now. The state is past its threshold at 1.0, yet the flag stays 0x200, so time
    // alone does not trigger the swap.
    Play(0x9fa0fb20cb78876d);
    state_.flags = 0x200;
    state_.normalisedTime = 1.0f;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(state_.flags, 0x200u);
}

}  // namespace

// GetLinkedPartRef returns the address of one of the object's two part slots, set or empty, and
// null for an index outside 0 and 1 or when nothing is linked. LinkedPartByHook goes through slot
// 2 of the owner's component table and takes the first slot that holds a part, so part 1 answers
// only while part 0 is empty.
TEST_F(LinkComponent, TheLinkedObjectNamesTwoPartsAndTheCharacterAnswersTheFirstThatIsSet) {
    EXPECT_EQ(CharacterComponent2::GetLinkedPartRef(component_, 0), nullptr) << "not linked";
    Link();
    EXPECT_EQ(CharacterComponent2::GetLinkedPartRef(component_, 1), &object_.use.parts[1]);
    EXPECT_EQ(CharacterComponent2::GetLinkedPartRef(component_, 2), nullptr);
    EXPECT_EQ(CharacterComponent2::GetLinkedPartRef(component_, -1), nullptr);

    BodyPart first{};
    BodyPart second{};
    PartRef::Set(&object_.use.parts[1], &second);
    owner_.componentTable = CharacterComponentTable::Create();
    EXPECT_EQ(LinkedPartByHook(&owner_), nullptr) << "no component in slot 2";
    // A second component is used because the table deletes what it holds. Putting component_ there
    // would free it twice, once with the table and once in TearDown.
    CharacterComponent2* linked = CharacterComponent2::Create();
    linked->Start(&owner_, 0);
    linked->linkedObjectId = object_.id;
    ComponentTable::Set(owner_.componentTable, 2, linked);  // the table owns it now
    EXPECT_EQ(LinkedPartByHook(&owner_), &second) << "part 0 is not set";
    PartRef::Set(&object_.use.parts[0], &first);
    EXPECT_EQ(LinkedPartByHook(&owner_), &first);
    // An entity that is no character gets null, so the hook can be called with any WorldEntity.
    WorldEntity notACharacter;
    EXPECT_EQ(LinkedPartByHook(&notACharacter), nullptr);
    delete owner_.componentTable;
    // The owner would otherwise keep the address of the deleted table.
    owner_.componentTable = nullptr;
}

namespace {

// Both transitions stop the other channels, clear the layers, carry their clip's resource and
// play on the transition channel; each is refused without a linked object, on a blocked graph,
// in a category that has none, or without its clip.
TEST_F(LinkComponent, TheLinkedPoseAndTheLeaveTowardAPointPlayOnTheTransitionChannel) {
    AnimClip pose;
    pose.key = 0xa52eab899cf35189;
    AnimClips::File(&pose);
    AnimClip leave;
    leave.key = 0xcf3612069548c938;
    leave.duration = 1.5f;
    // The clip's root moves 2 units along its own z. Fitting the leave toward the point depends on
    // this track, as the case with trackCount 0 shows.
    leave.tracks[0] = AnimTrack{CharacterComponent2::kMotionTrack, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, Quat{}};
    leave.trackCount = 1;
    AnimClips::File(&leave);
    owner_.transform.position = {1.0f, 0.0f, 1.0f, 1.0f};
    const Vec4 point{4.0f, 0.0f, 1.0f, 1.0f};  // straight along +x from the owner
    // A started transition and the refusals before it disturb the graph and the cached category,
    // so this puts both back before each attempt.
    const auto inHold = [this] {
        Play(CharacterComponent2::kHoldState);
        component_->cachedCategory = 0;  // a cached 7 would hold in the hold state
        component_->cachedCategory = component_->ClassifyOwnerState();
    };

    inHold();
    EXPECT_FALSE(CharacterComponent2::BeginLinkedPose(component_, false)) << "no linked object";
    EXPECT_FALSE(CharacterComponent2::BeginLeaveToPoint(component_, point, false)) << "no linked object";
    Link();
    inHold();
    ASSERT_NE(component_->cachedCategory, 0);
    animation_->graphB.blocked = 1;
    EXPECT_FALSE(CharacterComponent2::BeginLinkedPose(component_, false)) << "a blocked graph";
    EXPECT_FALSE(CharacterComponent2::BeginLeaveToPoint(component_, point, false)) << "a blocked graph";
    animation_->graphB.blocked = 0;
    // Written straight into the cache while graph B still plays the hold state, so
    // BeginLeaveToPoint goes by the cached category here. 0 means not at the object and 7 means
    // already leaving.
    for (const int32_t category : {0, 7}) {
        component_->cachedCategory = category;
        EXPECT_FALSE(CharacterComponent2::BeginLeaveToPoint(component_, point, false))
            << "category " << category;
    }
    // The cache still holds 7 from the loop. With no state playing, a cached 7 falls to 0, which
    // is the category that refuses the linked pose.
    Play(0);
    ASSERT_EQ(component_->ClassifyOwnerState(), 0);
    EXPECT_FALSE(CharacterComponent2::BeginLinkedPose(component_, false)) << "category 0";
    inHold();
    // AnimClips keeps the address of the filed clip, so changing the local object changes what the
    // component finds. The count is put back to 1 for the leave that must succeed.
    leave.trackCount = 0;
    EXPECT_FALSE(CharacterComponent2::BeginLeaveToPoint(component_, point, false)) << "no root track to fit";
    leave.trackCount = 1;
    // None of the refusals above got as far as writing a request to the transition channel.
    EXPECT_EQ(component_->transitionChannel.key, 0u);

    inHold();
    // Gives the leave a playing hold to stop. The layer clears are read after this call, so the
    // expected increase of one belongs to the leave alone.
    CharacterComponent2::PlayHoldState(component_, 1);
    const uint32_t clears = animation_->graphB.layerClears;
    // Left set as if an earlier leave had told the owner. The new leave has to clear it, or its
    // own event would be taken as already sent.
    component_->leaveEventFired = 1;
    ASSERT_TRUE(CharacterComponent2::BeginLeaveToPoint(component_, point, false));
    EXPECT_EQ(component_->transitionChannel.key, 0xb958d455aa9b0a96u);
    EXPECT_EQ(component_->transitionChannel.flagsWord, 3u);
    EXPECT_EQ(component_->transitionChannel.layer, 1);
    EXPECT_EQ(component_->transitionChannel.mode, 3);
    EXPECT_EQ(animation_->carriedFlag, 0) << "carried in mode 1";
    EXPECT_EQ(component_->leaveEventFired, 0);
    EXPECT_NE(component_->holdChannel.status, AnimRequest::kPlaying) << "the hold stops";
    EXPECT_EQ(animation_->graphB.layerClears, clears + 1);
    EXPECT_EQ(animation_->carriedResource, leave.key);
    EXPECT_EQ(component_->transitionChannel.blendOut, 1.5f) << "blends out over the clip";
    // The point lies 3 units along +x from the owner. Rotating +z by the target's rotation
    // therefore has to give a direction with x close to 1.
    const Vec4 facing =
        Transform::Rotate(&component_->transitionChannel.target, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(facing.x, 1.0f, 1e-5f) << "the leave ends facing the point";
    EXPECT_EQ(component_->leaveStarted, 1);

    inHold();
    // Mode 0 makes the resource be carried with the flag set, in contrast to the leave above,
    // where carriedFlag was 0.
    component_->mode = 0;
    component_->poseEventFired = 1;
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, false));
    EXPECT_EQ(component_->transitionChannel.key, 0xdfe364d210123a3bu);
    EXPECT_EQ(component_->transitionChannel.flagsWord, 1u);
    EXPECT_EQ(component_->transitionChannel.mode, 3);
    EXPECT_EQ(animation_->carriedFlag, 1) << "carried with the flag in mode 0";
    EXPECT_EQ(component_->poseEventFired, 0);
    EXPECT_EQ(animation_->carriedResource, pose.key);
    // The pose ends at the object and not at a point given by the caller, so its target must equal
    // the linked transform.
    Transform linked;
    CharacterComponent2::GetLinkedTransform(component_, &linked);
    EXPECT_EQ(component_->transitionChannel.target.position, linked.position);
    EXPECT_EQ(component_->poseStarted, 1);

    // With the clips gone both calls refuse although link, graph and category are in order.
    AnimClips::Reset();
    inHold();
    EXPECT_FALSE(CharacterComponent2::BeginLinkedPose(component_, false)) << "no clip";
    EXPECT_FALSE(CharacterComponent2::BeginLeaveToPoint(component_, point, false)) << "no clip";
}

// Each transition tells the owner once, when its state has played up to its clip's event, or
// to the default time when the clip names none; once the channel ends both started bytes clear.
TEST_F(LinkComponent, TransitionsTellTheOwnerOnceAtTheirClipEvent) {
    // The frame time is global, so it is saved here and restored at the end. A step of 0.25 is
    // exact in binary, which keeps the sums below free of rounding.
    const float step = GetFrameDeltaTime();
    SetFrameDeltaTime(0.25f);
    AnimClip pose;  // the resource carries the event; the state's clip gives the length
    pose.key = 0xa52eab899cf35189;
    pose.events[0] = {0x94244d2d5ca8b3ec, 0.6f};
    pose.eventCount = 1;
    AnimClips::File(&pose);
    AnimClip leave;
    leave.key = 0xcf3612069548c938;
    leave.tracks[0] = AnimTrack{CharacterComponent2::kMotionTrack, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, Quat{}};
    leave.trackCount = 1;
    leave.events[0] = {0xc8a2fc9ae2f48740, 0.3f};
    leave.eventCount = 1;
    AnimClips::File(&leave);
    AnimClip poseState;
    poseState.key = 0xdfe364d210123a3b;
    // Two clips matter for one transition. This one gives the length of the state, 2 seconds or 8
    // frames, while the resource clip above only supplies the event time.
    poseState.duration = 2.0f;
    AnimClips::File(&poseState);
    AnimClip leaveState;
    leaveState.key = 0xb958d455aa9b0a96;
    leaveState.duration = 2.0f;
    AnimClips::File(&leaveState);
    Link();
    const auto frames = [this](int32_t n) {
        for (int32_t i = 0; i < n; ++i) CharacterComponent2::UpdateChannels(component_);
    };

    Play(CharacterComponent2::kHoldState);
    component_->cachedCategory = 2;
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, false));
    // The event lies at 0.6: after 2 frames 0.5 s have passed and nothing is told, the third
    // reaches 0.75 and the owner hears it. After 6 frames, at 1.5 s, the pose still runs; after 9,
    // at 2.25 s, it has passed its 2.0 s and poseStarted is clear.
    frames(2);  // 0.5 s played: before the event
    EXPECT_TRUE(owner_.told.empty());
    frames(1);
    EXPECT_EQ(owner_.told, (std::vector<std::string>{"pose"}));
    frames(3);
    EXPECT_EQ(owner_.told.size(), 1u) << "once";
    EXPECT_EQ(component_->poseStarted, 1);
    frames(3);  // the state's clip has ended
    EXPECT_EQ(component_->poseStarted, 0);

    // The filed clip is changed through its address. Two frames, 0.5 s, are then enough for the
    // default time, and the notice carries eventMissing.
    pose.eventCount = 0;  // no event: the default time stands in
    owner_.told.clear();
    Play(CharacterComponent2::kHoldState);
    component_->cachedCategory = 2;
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, false));
    frames(2);
    EXPECT_EQ(owner_.told, (std::vector<std::string>{"pose, missing"}));

    owner_.told.clear();
    Play(CharacterComponent2::kHoldState);
    component_->cachedCategory = 2;
    ASSERT_TRUE(CharacterComponent2::BeginLeaveToPoint(component_, Vec4{4.0f, 0.0f, 1.0f, 1.0f}, false));
    // The leave's event is at 0.3, so the first frame at 0.25 is silent and the second at 0.5
    // tells the owner. Eight more frames bring the time to 2.5 s, past the 2.0 s of the state's
    // clip.
    frames(1);
    EXPECT_TRUE(owner_.told.empty());
    frames(1);
    EXPECT_EQ(owner_.told, (std::vector<std::string>{"leave"})) << "the pose has not started again";
    frames(8);
    EXPECT_EQ(component_->leaveStarted, 0);
    SetFrameDeltaTime(step);
}

// A kind table for kind 2 (the fixture object's kind) under registry 0x100, with the alternative
// kinds under 0x300, as the owner's link definition names them.
class LinkEntryRequests : public LinkComponent {
protected:
    void SetUp() override {
        // Runs first because the lines below need the owner and the component it creates. The
        // tables registered here are members of the fixture, so they are still alive when the base
        // TearDown resets the registry.
        LinkComponent::SetUp();
        NameRegistry::RegisterTable(0x100, &kinds_);
        NameRegistry::RegisterTable(0x300, &altKinds_);
        NameRegistry::RegisterTable(0x7d1e0c2a9b3f4e51, &kinds_);  // the pending-entry registry
        component_->ownerAnswers.definition = &linkDefinition_;
        TargetParamsPair::Init(&out_);
        out_.definition = &definition_;
        // The results made by Result carry the same key; the standard preparation refuses a result
        // whose resource differs from the one requested.
        out_.resourceKey = 0x5e1;
        owner_.transform.position = {2.0f, 0.0f, -1.0f, 1.0f};  // a step in front of the object
    }
    // A scripted query result at x, z facing +z (no rotation) or -z.
    static LinkQueryResult Result(float x, float z, bool facingAway, const LinkDefinition* definition) {
        LinkQueryResult result;
        result.transform.position = {x, 0.0f, z, 1.0f};
        // A half turn about y, which carries the facing from +z to -z.
        if (facingAway) result.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
        result.resourceKey = 0x5e1;
        result.definition = definition;
        return result;
    }

    const KindEntry entries_[1] = {KindEntry(0xa1)};
    const KindEntryList list_{entries_, 1};
    // Two entries against one in the ordinary list, both under kind 2, so a count tells which
    // registry was searched.
    const KindEntry altEntries_[2] = {KindEntry(0xb1), KindEntry(0xb2)};
    const KindEntryList altList_{altEntries_, 2};
    const uint64_t keys_[1] = {LinkKindKey(2)};
    const void* records_[1] = {&list_};
    const void* altRecords_[1] = {&altList_};
    const NameKeyTable kinds_{1, keys_, records_};
    const NameKeyTable altKinds_{1, keys_, altRecords_};
    CharacterLinkDefinition linkDefinition_{0x100, 0, 0x300, 0};
    LinkDefinition definition_;
    TargetParamsPair out_;
};

// The standard preparation evaluates the request's own definition at the linked transform:
// each failing answer fails it, and a success fills the request for this object and type.
TEST_F(LinkEntryRequests, TheStandardPreparationFailsOnEachAnswerAndFillsTheRequest) {
    LinkScript* script = LinkQuery::Script();
    script->evaluates = true;
    // The evaluated result lies in front of the owner and carries its own start time and byte, so
    // each value found later in out_ can be traced back to it.
    script->evaluated = Result(2.0f, -0.5f, false, &definition_);
    script->evaluated.startTime = 0.3f;
    script->evaluated.byte = 4;
    script->fits = true;
    // 0x10 is bit 4 of the definition's flags, which becomes options[0] in the request. options[1]
    // is 4 because it takes the result's byte.
    definition_.flags = 0x10;
    const LinkEntrySource source{1};
    const auto prepare = [&] {
        return CharacterComponent2::PrepareEntryRequest(component_, source, &object_, &out_);
    };

    ASSERT_TRUE(prepare());
    EXPECT_EQ(out_.objectId, object_.id);
    EXPECT_EQ(out_.requestType, 1);
    EXPECT_EQ(out_.first.position, script->evaluated.transform.position);
    EXPECT_EQ(out_.startTime, 0.3f);
    EXPECT_EQ(out_.options[0], 1) << "definition bit 4";
    EXPECT_EQ(out_.options[1], 4);

    // The refusal also resets objectId to UINT32_MAX, so a failed request does not go on naming
    // the object from the success before.
    object_.use.occupied = 1;
    EXPECT_FALSE(prepare()) << "occupied";
    EXPECT_EQ(out_.objectId, UINT32_MAX);
    // Stays set for the rest of the test, as does occupied. The failures below therefore come from
    // the one answer that is changed, and each answer is put back before the next is tried.
    component_->ownerAnswers.spawnFlag1 = 1;
    EXPECT_TRUE(prepare()) << "the spawn flag enters an occupied object";
    script->evaluated.resourceKey = 0x5e2;
    EXPECT_FALSE(prepare()) << "another resource";
    script->evaluated.resourceKey = 0x5e1;
    script->applyFailFlags = 2;
    EXPECT_FALSE(prepare()) << "flagged";
    script->applyFailFlags = 0;
    script->fits = false;
    EXPECT_FALSE(prepare()) << "no fit";
    script->fits = true;
    out_.definition = nullptr;
    EXPECT_FALSE(prepare()) << "no definition";
}

// With definition bit 0 a special request, or one the owner is far from, is chosen among the
// candidates instead: by facing and distance, inside each definition's distance window.
TEST_F(LinkEntryRequests, FarOrSpecialRequestsAreChosenAmongTheCandidatesByFacing) {
    LinkScript* script = LinkQuery::Script();
    script->evaluates = true;
    // Lies far from the four candidates, so its position tells whether the definition's own
    // evaluation or the candidate search filled the request.
    script->evaluated = Result(9.0f, 9.0f, false, &definition_);
    script->fits = true;
    LinkDefinition narrow;
    narrow.distanceWindow[0] = 0.5f;  // at least half a unit from the owner
    // The owner at (2, -1) facing +z: a result ahead facing along the way to it wins over one
    // facing back, and the nearest is outside its window.
    script->results[0] = Result(2.0f, 1.0f, true, &definition_);
    script->results[1] = Result(2.5f, 2.0f, false, &definition_);
    script->results[2] = Result(2.1f, -1.0f, false, &narrow);
    script->results[3] = Result(-2.0f, 2.0f, false, &definition_);  // across, so it faces past the way
    // The owner stands at (2, -1). The first result faces against the way to it. The second lies
    // at (0.5, 3) from the owner, and its facing agrees by 3 / 3.04, about 0.99. The third is only
    // 0.1 away, below the 0.5 its window asks for. The fourth lies at (-4, 3) and agrees by 3 / 5
    // = 0.6, so the second wins.
    script->resultCount = 4;
    definition_.flags = 0x1;
    // One unit from the owner, close enough to use the evaluation although bit 0 of the definition
    // is set. The 20 used further down is too far, and the candidates decide.
    out_.first.position = {2.0f, 0.0f, 0.0f, 1.0f};  // near: the definition's own evaluation
    const LinkEntrySource source{0};
    ASSERT_TRUE(CharacterComponent2::PrepareEntryRequest(component_, source, &object_, &out_));
    EXPECT_EQ(out_.first.position, script->evaluated.transform.position);

    out_.first.position = {20.0f, 0.0f, 0.0f, 1.0f};  // far
    ASSERT_TRUE(CharacterComponent2::PrepareEntryRequest(component_, source, &object_, &out_));
    EXPECT_EQ(out_.first.position, script->results[1].transform.position);
    EXPECT_EQ(out_.options[7], 1) << "not special";
    out_.kindHash = TargetParamsPair::kSpecialKind;
    // Near again, so it is the special kind and not the distance that sends this request to the
    // candidates.
    out_.first.position = {2.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(CharacterComponent2::PrepareEntryRequest(component_, source, &object_, &out_));
    EXPECT_EQ(out_.first.position, script->results[1].transform.position) << "special";

    narrow.distanceWindow[0] = -1.0f;  // open: the near one scores by the owner's facing, fully
    // At 0.1 from the owner the way to the result says little about direction, so the owner's own
    // facing is used. Both face +z, which scores a full 1 and beats the 0.99 of the second result.
    ASSERT_TRUE(CharacterComponent2::PrepareEntryFromCandidates(component_, source, &object_, &out_));
    EXPECT_EQ(out_.first.position, script->results[2].transform.position);
    // The search does not fall back to the runner-up: when the best result has no definition, the
    // whole preparation fails.
    script->results[2].definition = nullptr;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryFromCandidates(component_, source, &object_, &out_))
        << "the winner needs a definition";
    script->results[2].transform.position.x = 9.0f;  // out of the running
    // The other three results lie 2, about 3.04 and 5 units from the owner, so a lower bound of 50
    // shuts them out.
    narrow.distanceWindow[0] = 50.0f;
    script->results[1].definition = &narrow;
    script->results[3].definition = &narrow;
    script->results[0].definition = &narrow;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryFromCandidates(component_, source, &object_, &out_))
        << "every result outside its window";
    object_.subKind = 7;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryFromCandidates(component_, source, &object_, &out_))
        << "a kind with no mode";
    object_.subKind = 2;
    object_.kind = 1;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryRequest(component_, source, &object_, &out_))
        << "an object of another type";
    object_.kind = 0;
}

// The pending clip is tried first, then the best collected result; with none the request
// walks to the linked transform and fails.
TEST_F(LinkEntryRequests, ThePendingClipComesFirstThenTheBestResult) {
    LinkScript* script = LinkQuery::Script();
    script->fits = true;
    script->results[0] = Result(1.0f, 0.0f, false, &definition_);
    script->results[1] = Result(3.0f, 0.0f, false, &definition_);
    script->results[1].resourceKey = 0x5e9;
    script->resultCount = 2;
    // The scripted query names the second result as the best. Its key 0x5e9 differs from that of
    // the first result and of the request, so the outcome shows which source was used.
    script->best = 1;
    AnimClip pending;
    pending.key = 0xc11;
    pending.tracks[0] = AnimTrack{CharacterComponent2::kMotionTrack, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, Quat{}};
    pending.trackCount = 1;
    AnimClips::File(&pending);
    const LinkEntrySource source{0};

    // The clip resolves, so it wins over the two collected results and its key replaces the
    // request's 0x5e1.
    CharacterComponent2::SetPendingEntryClip(component_, 0xc11);
    ASSERT_TRUE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    EXPECT_EQ(out_.resourceKey, 0xc11u);
    EXPECT_EQ(out_.objectId, object_.id);
    // A pending key without a clip is no error: the preparation goes on to the best result. This
    // path accepts 0x5e9 although the request asked for 0x5e1, which the standard preparation
    // would refuse.
    CharacterComponent2::SetPendingEntryClip(component_, 0xc12);  // no such clip
    definition_.flags = 0x10;
    script->results[1].transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    EXPECT_EQ(out_.resourceKey, 0x5e9u);
    EXPECT_EQ(out_.first.position, script->results[1].transform.position);
    EXPECT_EQ(out_.options[0], 1) << "the definition's side bit";
    // The owner has no rotation, so the rotation relative to it is the result's own half turn: y =
    // 1 and w = 0.
    EXPECT_FLOAT_EQ(out_.facing.y, 1.0f) << "the result's rotation, from the owner's";
    EXPECT_FLOAT_EQ(out_.facing.w, 0.0f);
    EXPECT_EQ(out_.word, 0) << "an owner without a behaviour state";
    object_.subKind = 1;  // no entries of that kind under the pending registry
    EXPECT_FALSE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    object_.subKind = 2;
    script->fits = false;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    // With no results the call still returns false, but it has filled the request with a walk to
    // the linked transform. A caller may use these fields after a failure, so the test checks
    // them.
    script->resultCount = 0;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    Transform linked;
    CharacterComponent2::ComputeRecordTransform(component_, &linked, &object_, 0);
    EXPECT_EQ(out_.first.position, linked.position) << "the walk to the linked transform";
    EXPECT_EQ(out_.resourceKey, 0u);
    EXPECT_EQ(out_.options[0], 1);
    EXPECT_EQ(out_.fit.position.x, linked.position.x) << "a body without speed walks to the point itself";
    EXPECT_EQ(out_.fit.position.z, linked.position.z);
    // The walk ends behind the linked transform by the body's fastest speed.
    owner_.body.speeds[1] = 2.0f;
    // An owner with a behaviour state gets its mode copied into the request's word, on the failing
    // walk as well as on success. Before, without such a state, the word was 0.
    owner_.behaviourState = BehaviourStateRecord::Create();
    owner_.behaviourState->mode = 7;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    // The fastest speed, 2, is used as a distance: the walk ends 2 units behind the linked
    // transform along its forward direction. With speeds of 0 the two points were the same.
    const Vec4 back = linked.position - Transform::Forward(&linked) * 2.0f;
    EXPECT_FLOAT_EQ(out_.fit.position.x, back.x);
    EXPECT_FLOAT_EQ(out_.fit.position.z, back.z);
    EXPECT_EQ(out_.word, 7) << "the behaviour's mode word";
    // Cleared so that the 7 expected from the successful preparation cannot be left over from the
    // failed one.
    out_.word = 0;
    script->resultCount = 2;
    script->fits = true;
    ASSERT_TRUE(CharacterComponent2::PrepareEntryWithPendingClip(component_, source, &object_, &out_));
    EXPECT_EQ(out_.word, 7);
}

// A special request with a local player chooses the result farthest from the player, and a
// flagged source the table's query object answers for chooses by the owner's aim; either way
// the request carries the behaviour's mode word.
TEST_F(LinkEntryRequests, CandidatesScoreByThePlayerOrByTheAim) {
    LinkScript* script = LinkQuery::Script();
    script->fits = true;
    // The owner at (2, -1) facing +z: A lies ahead facing along the way, B to the side facing -x.
    script->results[0] = Result(2.0f, 1.0f, false, &definition_);
    script->results[1] = Result(4.0f, -1.0f, false, &definition_);
    script->results[1].transform.rotation = Quat{0.0f, -0.70710678f, 0.0f, 0.70710678f};
    // A lies straight ahead and faces along the way, a score of 1. B lies to the +x side but faces
    // -x, against the way, a score of -1. Ordinary scoring therefore takes A, and B can win only
    // when another rule is in force.
    script->resultCount = 2;
    owner_.behaviourState = BehaviourStateRecord::Create();
    owner_.behaviourState->mode = 3;
    const auto chosen = [&](const LinkEntrySource& source) {
        // Wiped before each choice, so the position returned was written by this call. It also
        // puts the request at the origin for each run.
        out_.first.position = Vec4{};
        EXPECT_TRUE(CharacterComponent2::PrepareEntryFromCandidates(component_, source, &object_, &out_));
        return out_.first.position;
    };
    const Vec4 a = script->results[0].transform.position;
    const Vec4 b = script->results[1].transform.position;
    script->results[0].byte = 6;
    EXPECT_EQ(chosen({0, 0x42, 1}), a) << "no query object";
    EXPECT_EQ(out_.word, 3);
    EXPECT_EQ(out_.options[1], 6) << "the result's byte";

    CharacterComponentTable* table = CharacterComponentTable::Create();
    owner_.componentTable = table;
    // Scoring by aim needs this object in the table, a source whose key it answers and the
    // source's flag. The aim from (2, -1) to the origin is (-2, 1) / 2.24: B's facing agrees by
    // about 0.89 and A's by about 0.45, so B wins. Without any one of the three, A wins again.
    TableQueryObject query;
    query.answersKey = 0x42;
    table->queryObject = &query;
    // The aim point is the origin: the aim runs along (-2, 0, 1), which B faces more nearly.
    EXPECT_EQ(chosen({0, 0x42, 1}), b);
    EXPECT_EQ(chosen({0, 0x42, 0}), a) << "the source's flag is clear";
    EXPECT_EQ(chosen({0, 0x43, 1}), a) << "the query object answers another key";

    out_.kindHash = TargetParamsPair::kSpecialKind;
    EXPECT_EQ(chosen({0}), a) << "no local player";
    EXPECT_EQ(out_.options[7], 1);
    LinkOwner playerEntity;
    PlayerObject player;
    player.controlled = playerEntity.GetHandle();
    ASSERT_TRUE(PlayerRegistry::Add(GetPlayerRegistry(), &player, true));
    // The player is registered now, but scoring by the player also needs the clip of the result,
    // so the choice stays with the ordinary rule until the clip below is filed.
    EXPECT_EQ(chosen({0}), a) << "the result's clip does not resolve";
    AnimClip clip;
    clip.key = 0x5e1;
    AnimClips::File(&clip);
    // From (4, -5), A is about 6.3 units away and B 4, so A is taken. A alone would not prove the
    // rule, since ordinary scoring prefers it too; the next position, (2, 5), swaps the distances
    // and B is taken.
    playerEntity.transform.position = {4.0f, 0.0f, -5.0f, 1.0f};
    EXPECT_EQ(chosen({0}), a) << "A lies farther from the player";
    // The option is 0 when the player decided and was 1 for the same special request without a
    // player.
    EXPECT_EQ(out_.options[7], 0);
    playerEntity.transform.position = {2.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_EQ(chosen({0}), b);
    // The registry was given the address of a local object, so it is emptied before the test ends.
    PlayerRegistry::Clear(GetPlayerRegistry());
    owner_.componentTable = nullptr;
    delete table;
}

// Toward another target, each timed result is timed by the query for the distance its clip
// does not cover; one longer than its limit is dropped and the nearest of the rest is taken.
TEST_F(LinkEntryRequests, TowardAnotherTargetTheNearestTimelyResultIsTaken) {
    LinkScript* script = LinkQuery::Script();
    LinkDefinition timed;
    timed.hasTiming = 1;
    timed.timing[0] = 0.2f;  // start time
    timed.timing[1] = 1.0f;  // longest duration
    script->results[0] = Result(2.0f, -0.3f, false, &timed);
    script->results[1] = Result(2.0f, -0.8f, false, &definition_);  // nearest, but the query refuses it
    // This flag makes the query refuse the result. At 0.2 units it is the nearest of the three,
    // and it would win if the refusal were ignored.
    script->results[1].flags = 4;
    script->results[2] = Result(2.0f, 3.0f, false, &timed);
    script->resultCount = 3;
    script->duration = 0.5f;
    const LinkEntrySource source{0};
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_))
        << "no current target";
    InteractiveEntity other;
    owner_.target = &object_;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_))
        << "the target is the object";
    owner_.target = &other;
    // The same call as the one that succeeds below, apart from the cached 3, so the category alone
    // refuses it.
    component_->cachedCategory = 3;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_));
    component_->cachedCategory = 0;

    EXPECT_TRUE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_))
        << "0.7 units from the owner: within reach";
    // The query reports 0.5 s, within the limit of 1.0, so both timed results stay. They lie 0.7
    // and 4 units from the owner, and the nearer one gives the position, its timing the start
    // time.
    EXPECT_EQ(out_.first.position, script->results[0].transform.position);
    EXPECT_EQ(out_.duration, 0.5f);
    EXPECT_EQ(out_.startTime, 0.2f);
    Transform second;
    CharacterComponent2::ComputeRecordTransform(component_, &second, &object_, 0);
    EXPECT_EQ(out_.second.position, second.position);
    // Now 2.5 units away, still closer than 4. The call returns false because that is out of
    // reach, yet the request holds this result: false does not mean that nothing was written.
    script->results[0].transform.position.z = 1.5f;  // still the nearer, now out of reach
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_));
    EXPECT_EQ(out_.first.position, script->results[0].transform.position);
    // With a clip for its resource, a timed entry starts where the clip fits the owner.
    AnimClip clip;
    clip.key = 0x5e1;
    clip.tracks[0] = AnimTrack{CharacterComponent2::kMotionTrack, Vec4{1.0f, 0.0f, 2.0f, 0.0f}, Quat{}};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    Transform fitted;
    ASSERT_TRUE(AnimClip::FitToPoint(0, &clip, owner_.transform, &fitted, 0.0f, false));
    // The result of the call is ignored, since the target is still out of reach; only the fitted
    // position matters here.
    CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_);
    EXPECT_EQ(out_.first.position, fitted.position) << "byte 0: not mirrored";
    out_.kindHash = TargetParamsPair::kSpecialKind;
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_))
        << "a special query";
    out_.kindHash = 0;
    script->results[0].transform.position.z = -0.3f;  // within reach again
    script->duration = 1.5f;                          // every timed result too slow
    // 1.5 s exceeds the limit of 1.0, which drops both timed results, and the remaining one is
    // refused by its flag. Nothing is left to take, although the distance would be fine.
    EXPECT_FALSE(CharacterComponent2::PrepareEntryTowardTarget(component_, source, &object_, &out_));
    owner_.target = nullptr;
}

// The exit path is asked from the linked transform over the current category's entries; the
// loop, the category-3 parameter, the default set and the alternative kinds each need their
// own piece.
TEST_F(LinkEntryRequests, ThePathTheLoopTheParameterAndTheAlternativeKinds) {
    LinkExitEntry entry;
    EXPECT_FALSE(CharacterComponent2::RequestPathToLinked(component_, nullptr, &entry)) << "no linked object";
    // The link is checked before the service is asked, so no request was counted.
    EXPECT_EQ(LinkQuery::Script()->pathRequests, 0);
    Link();
    LinkQuery::Script()->findsPath = true;
    LinkQuery::Script()->pathEntry.key = 0xe7;
    ASSERT_TRUE(CharacterComponent2::RequestPathToLinked(component_, nullptr, &entry));
    EXPECT_EQ(entry.key, 0xe7u);

    EXPECT_FALSE(CharacterComponent2::PlayLinkedLoop(component_)) << "no current target";
    owner_.target = &object_;
    EXPECT_FALSE(CharacterComponent2::PlayLinkedLoop(component_)) << "no loop clip";
    AnimClip loop;
    // The clip required for the loop has a different key from the state that plays on the channel,
    // 0x67a0bcb18339ad3e. Filing a clip under the state's key would not satisfy the check.
    loop.key = 0x324b1c237c89af7c;
    AnimClips::File(&loop);
    ASSERT_TRUE(CharacterComponent2::PlayLinkedLoop(component_));
    EXPECT_EQ(component_->targetChannel.key, 0x67a0bcb18339ad3eu);
    EXPECT_EQ(component_->targetChannel.layer, 1);
    owner_.target = nullptr;

    Play(0x9fa0fb20cb78876d);  // category 3
    EXPECT_FALSE(CharacterComponent2::SetCategory3Parameter(component_)) << "no parameter";
    // Three things are needed: category 3, this parameter on the animation component, and the clip
    // to bind. The test adds the parameter first and the clip second, so each refusal has one
    // cause. On success the value becomes 1 and the object is the clip's address.
    AnimParameter* parameter = AnimationComponent::AddParameter(animation_, 0x932f90f311514ea0);
    ASSERT_NE(parameter, nullptr);
    EXPECT_FALSE(CharacterComponent2::SetCategory3Parameter(component_)) << "no clip";
    AnimClip bound;
    bound.key = 0xa4911ccc4288f0f7;
    AnimClips::File(&bound);
    ASSERT_TRUE(CharacterComponent2::SetCategory3Parameter(component_));
    EXPECT_EQ(parameter->value, 1.0f);
    EXPECT_EQ(parameter->object, &bound);
    Play(0x5b5c9f5e7d32ab2f);  // category 2
    EXPECT_FALSE(CharacterComponent2::SetCategory3Parameter(component_));

    // Two entries come from registry 0x300 and one from 0x100 for the same object, so the two
    // lookups do not mix their registries.
    EXPECT_EQ(CharacterComponent2::CountAltKindEntries(component_, &object_), 2);
    uint64_t keys[4] = {};
    EXPECT_EQ(CharacterComponent2::CollectAltKindEntryKeys(component_, &object_, keys, 4), 2);
    EXPECT_EQ(keys[1], 0xb2u);
    EXPECT_EQ(CharacterComponent2::CountKindEntries(component_, &object_), 1);

    char name[64];
    std::snprintf(name, sizeof(name), "%016llx.link-sets", static_cast<unsigned long long>(owner_.nameHash));
    const uint64_t setKeys[] = {0x65aeb41f1e25a56d};
    const int set = 0;
    const void* setRecords[] = {&set};
    const NameKeyTable sets{1, setKeys, setRecords};
    NameRegistry::RegisterTable(HashName64(name), &sets);
    // One call does two things: it takes the offset back to 0, and it applies the set filed under
    // this key in the owner's table.
    component_->linkOffset = 0.5f;
    CharacterComponent2::ResetOffsetAndApplyOverride(component_);
    EXPECT_EQ(component_->linkOffset, 0.0f);
    EXPECT_EQ(setLayer_.appliedSet[0], &set);
}

// An entry with a duration, once its hold has played out, points the hold at where its clip
// aligns the owner; one without a duration keeps its target.
TEST_F(LinkComponent, AnEntryWithADurationEndsAlignedWhereItsClipSays) {
    const float step = GetFrameDeltaTime();
    // One frame is as long as the hold's clip, so a single channel update plays it out.
    SetFrameDeltaTime(0.5f);
    AnimClip hold;
    hold.key = CharacterComponent2::kHoldState;
    hold.duration = 0.5f;
    hold.hasAlignment = 1;
    hold.alignment.position = {3.0f, 0.0f, 4.0f, 1.0f};
    AnimClips::File(&hold);
    Link();
    // A negative duration stands for none, so that hold keeps its target. With 2.0 the finished
    // hold is moved to the clip's alignment at (3, 0, 4).
    for (const float duration : {-1.0f, 2.0f}) {
        component_->entryRequest.duration = duration;
        CharacterComponent2::PlayHoldState(component_, 1);
        // Read before the update, because the update is what may replace the target.
        const Vec4 played = component_->holdChannel.target.position;
        CharacterComponent2::UpdateChannels(component_);  // the hold plays out
        ASSERT_TRUE(AnimRequest::HasFinished(&component_->holdChannel));
        EXPECT_EQ(component_->holdChannel.target.position, duration > 0.0f ? hold.alignment.position : played)
            << duration;
    }
    SetFrameDeltaTime(step);
}

// A definition that names a rig gives the component the three-bone rig and its two effectors
// at start; an entry triggers both. None without a rig key.
TEST_F(LinkComponent, TheRigIsMadeAtStartWhenTheDefinitionNamesOne) {
    // The fixture's component was started without a definition and has no rig. Start is where the
    // rig is made, so a second component gets its definition before that call.
    EXPECT_EQ(component_->rig, nullptr);
    CharacterLinkDefinition definition{0, 0, 0, 0x7a9};
    CharacterComponent2* rigged = CharacterComponent2::Create();
    rigged->ownerAnswers.definition = &definition;
    rigged->Start(&owner_, 0);
    ASSERT_NE(rigged->rig, nullptr);
    ASSERT_NE(rigged->effectorA, nullptr);
    ASSERT_NE(rigged->effectorB, nullptr);
    EXPECT_EQ(rigged->rig->key, 0x7a9u);
    EXPECT_EQ(rigged->rig->rootBone, 0xa354fd1ff0c467c5u);
    EXPECT_EQ(rigged->rig->bones[2], 0x3fb3d54ac76797afu);
    EXPECT_EQ(rigged->effectorA->bone, 0xd8a2fb5d70cc6241u);
    EXPECT_EQ(rigged->effectorB->name, 0x6cec45bbf938cb91u);
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    // A plain entry without a resource is enough to trigger both effectors, once each.
    CharacterComponent2::BeginEnter(rigged, &object_, request);
    EXPECT_EQ(rigged->effectorA->triggers, 1);
    EXPECT_EQ(rigged->effectorB->triggers, 1);
    delete rigged;  // frees the rig and both effectors
}

// The request each entry and exit plays with, the side each takes from the object, and the
// sides an accepted object may be attached on.
TEST_F(LinkComponent, EntriesAndTheExitPlayWithTheirFlagsAndSides) {
    TargetParamsPair request;
    TargetParamsPair::Init(&request);
    // Set first and clear second, so the second pass also proves that an entry takes sideFlag back
    // to 0 and does not only raise it.
    for (const uint8_t flags : {0x02, 0x00}) {
        object_.flags = flags;
        CharacterComponent2::BeginEnter(component_, &object_, request);
        EXPECT_EQ(component_->sideFlag, flags != 0 ? 1 : 0) << int(flags);
    }
    // Side 1 is given directly, so facing plays no part, and the output transform may be null when
    // the caller does not need it.
    CharacterComponent2::AttachDirect(component_, &object_, 0.2f, nullptr, 1);
    EXPECT_EQ(component_->holdChannel.flagsWord, 0u) << "a direct attach";
    request.resourceKey = 0x5e1;
    ASSERT_TRUE(CharacterComponent2::BeginEnterSimple(component_, &object_, request));
    EXPECT_EQ(component_->holdChannel.key, CharacterComponent2::kEnterState);
    EXPECT_EQ(component_->holdChannel.flagsWord, 1u) << "an entry by resource without a duration";

    // Sides run up to 2 here; 3 is refused although the object itself was accepted just before.
    EXPECT_TRUE(component_->AcceptObject(&object_, 0.2f, nullptr, 2));
    EXPECT_FALSE(component_->AcceptObject(&object_, 0.2f, nullptr, 3)) << "no such side";

    // The exit by path plays its state in request mode 3 and refreshes the exit channel first.
    Link();
    LinkQuery::Script()->findsPath = true;
    Play(0x9fa0fb20cb78876d);
    component_->cachedCategory = 3;
    // Compared before and after, since earlier use of the channel may already have counted.
    const uint32_t refreshes = component_->exitChannel.refreshes;
    CharacterComponent2::BeginExit(component_, nullptr);
    EXPECT_EQ(component_->exitChannel.key, CharacterComponent2::kExitState);
    EXPECT_EQ(component_->exitChannel.mode, 3);
    EXPECT_GT(component_->exitChannel.refreshes, refreshes);
}

// Kinds 0 and 1 stand at the object's approach point, the others at the object itself.
TEST_F(LinkComponent, TheKindTransformStandsAtTheApproachPointForKindsZeroAndOne) {
    object_.position = {2.0f, 0.0f, 0.0f, 1.0f};
    // The offset moves the approach point one unit toward -z, so z = -1 identifies it and z = 0
    // the object itself.
    object_.anchorOffset = {0.0f, 0.0f, -1.0f, 0.0f};
    for (const auto& [kind, z] : {std::pair<int32_t, float>{0, -1.0f}, {1, -1.0f}, {2, 0.0f}, {4, 0.0f}}) {
        Transform out;
        CharacterComponent2::GetKindTransform(&out, &object_, kind);
        EXPECT_EQ(out.position.z, z) << kind;
    }
}

// A read-only component keeps its shared record, and the pose probe at the object waits for an
// active part of the linked object.
TEST_F(LinkComponent, AReadOnlyComponentKeepsItsSharedRecordAndTheProbeNeedsAnActivePart) {
    CharacterComponent2::SetSharedTarget(component_, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    // While the component is read-only, ClearSharedTarget does nothing and reports nothing. The
    // same call works once the mark is gone, so the mode only changes then.
    component_->ownerAnswers.readOnly = 1;
    CharacterComponent2::ClearSharedTarget(component_);
    EXPECT_EQ(component_->sharedMode, 1);
    component_->ownerAnswers.readOnly = 0;
    CharacterComponent2::ClearSharedTarget(component_);
    EXPECT_EQ(component_->sharedMode, 0);

    AnimClip probe;
    probe.key = 0xd53b0c9f595d06eb;
    AnimClips::File(&probe);
    Link();
    Play(CharacterComponent2::kHoldState);  // category 2
    // The probe needs the posture, a category at the object, an active part of the object and an
    // owner without the probe bit. The test adds them one after the other, and the probe plays
    // only in the last update.
    component_->ownerAnswers.linkPosture = 1;
    CharacterComponent2::Update(component_);
    EXPECT_NE(component_->probeChannel.status, AnimRequest::kPlaying) << "no active part";
    object_.use.partsActive[1] = 1;
    // The other bit, 0x100, is present in both attempts, so the refusal is due to the probe bit
    // alone.
    owner_.stateBits = g_linkProbeStateBit | 0x100;
    CharacterComponent2::Update(component_);
    EXPECT_NE(component_->probeChannel.status, AnimRequest::kPlaying) << "the owner holds the probe bit";
    owner_.stateBits = 0x100;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->probeChannel.key, CharacterComponent2::kProbeState);
}

// The component table's roles hear the link: an exit lets go of the request the holder keeps,
// the refresh target refreshes after the first named target and once a transition has ended,
// and takes the standard value on the approach while the spawn part and the control ask it.
TEST_F(LinkComponent, TheTableRolesHearExitsTransitionsAndTheApproach) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    owner_.componentTable = table;
    TableRequestHolder holder;
    // Any nonzero key will do: the exit has to set it to 0 and count one release.
    holder.currentKey = 0x55;
    TableRefreshTarget target;
    table->requestHolder = &holder;
    table->refreshTarget = &target;
    Link();

    Play(CharacterComponent2::kHoldState);
    CharacterComponent2::BeginExit(component_, nullptr);
    EXPECT_EQ(holder.currentKey, 0u);
    EXPECT_EQ(holder.releases, 1u);

    // The method returns false without the tag, but the table's target has been refreshed by then.
    // The return value speaks only for the named target.
    EXPECT_FALSE(CharacterComponent2::RefreshLinkedParamA(component_)) << "no tag";
    EXPECT_EQ(target.refreshes, 1u) << "refreshed without the tag too";
    CharacterComponent2::UpdateChannels(component_);
    EXPECT_EQ(target.refreshes, 1u) << "no transition had started";
    // The byte is set by hand while the transition channel is idle, which looks like a transition
    // that has just ended. The update refreshes once and clears the byte, so the update after it
    // does not refresh again.
    component_->poseStarted = 1;
    CharacterComponent2::UpdateChannels(component_);
    EXPECT_EQ(target.refreshes, 2u);
    EXPECT_EQ(component_->poseStarted, 0);
    CharacterComponent2::UpdateChannels(component_);
    EXPECT_EQ(target.refreshes, 2u);

    CharacterComponent2::StopAllChannels(component_);
    // The exit above left the cached category at 7, which would hold in kEnterState because that
    // is a link state. With 0 and a far link point the state reads as category 1.
    component_->cachedCategory = 0;
    component_->linkPoint = {50.0f, 0.0f, 0.0f, 1.0f};
    Play(CharacterComponent2::kEnterState);  // category 1
    component_->ownerAnswers.spawnFlag1 = 1;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(target.values, 0u) << "the control is not ready";
    // Both the spawn flag and the control have to agree. The value arrives in the one update where
    // both are set; after the spawn flag is cleared the count stays at 1.
    component_->ownerAnswers.controlReady = 1;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(target.values, 1u);
    EXPECT_EQ(target.lastValue, 1.0f);
    component_->ownerAnswers.spawnFlag1 = 0;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(target.values, 1u);
    owner_.componentTable = nullptr;
    delete table;
}

// A transition asked with the flag resets the owner's link motion to its weapon definition's
// key first: with the mode-0 flag for the linked pose, without it for the leave.
TEST_F(LinkComponent, AFlaggedTransitionResetsTheLinkMotionToTheWeaponKey) {
    AnimClip pose;
    pose.key = 0xa52eab899cf35189;
    AnimClips::File(&pose);
    Link();
    Play(CharacterComponent2::kHoldState);
    component_->cachedCategory = component_->ClassifyOwnerState();
    CharacterComponentTable* table = CharacterComponentTable::Create();
    owner_.componentTable = table;
    TableRefreshTarget target;
    table->refreshTarget = &target;
    // Without the flag the link motion is left alone, but the table's refresh target is still
    // refreshed when the transition begins.
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, false));
    EXPECT_EQ(owner_.linkMotionResets, 0u);
    EXPECT_EQ(target.refreshes, 1u) << "the table's refresh target refreshes";
    owner_.componentTable = nullptr;
    delete table;

    owner_.weaponKey = 0x99;
    // A missing definition does not stop the transition. The reset still happens and is counted,
    // with 0 as its key.
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, true)) << "no registry: no definition";
    EXPECT_EQ(owner_.linkMotionResets, 1u);
    EXPECT_EQ(owner_.linkMotionKey, 0u);
    Play(CharacterComponent2::kHoldState);
    // The fourth value, 0xabc, is the one that arrives as the link motion key; the other three
    // differ from it so that a wrong index would be noticed.
    Character::WeaponDefinition weapon{{1, 2, 3, 0xabc}};
    const uint64_t keys[] = {0x99};
    void* records[] = {&weapon};
    const DataRecordTable second{1, keys, records};
    DataRecordRegistry registry{nullptr};
    registry.secondTable = &second;
    // The registry is a local object known by its address, so it has to be unregistered before the
    // test returns.
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    owner_.weaponKey = 0x99;
    component_->mode = 0;
    Play(CharacterComponent2::kHoldState);
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, true));
    EXPECT_EQ(owner_.linkMotionResets, 2u);
    EXPECT_EQ(owner_.linkMotionKey, 0xabcu);
    EXPECT_EQ(owner_.linkMotionFlag, 1);

    // The registry is there but has no record for 0x98, which gives key 0 just like a missing
    // registry. Mode 1 also clears the flag that mode 0 had set.
    owner_.weaponKey = 0x98;  // no definition under it
    component_->mode = 1;
    Play(CharacterComponent2::kHoldState);
    ASSERT_TRUE(CharacterComponent2::BeginLinkedPose(component_, true));
    EXPECT_EQ(owner_.linkMotionKey, 0u);
    EXPECT_EQ(owner_.linkMotionFlag, 0);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
}

// The approach weighs how far the owner's graph stands at the object, layer by layer, and
// over a kind-4 object seen toward its far side asks for extra lift by the aim line's gap.
TEST_F(LinkComponent, TheApproachWeighsTheLinkStatesOfTheGraphAndLiftsOverAFarSide) {
    float lift = -1.0f;
    // lift starts at -1 so that the 0 read afterwards must have been written: the output is filled
    // even when there is no object to weigh.
    EXPECT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, true), 0.0f) << "no object";
    EXPECT_EQ(lift, 0.0f);
    Link();
    AnimState linked{0x5032acf36b8c971a, 0.0f, 0, 0.0f};  // standing at the object
    AnimState other{0x1234, 0.0f, 0, 0.0f};
    other.blendWeights[0] = 0.5f;
    // Larger than the 0.5 before it, so the weight would come out differently if this float were
    // used. The same goes for the 0.6 and 0.7 of the other state, which have no effect.
    other.blendWeights[1] = 0.8f;
    linked.blendWeights[0] = 0.6f;  // the first state of a layer weighs 1.0 whatever its floats
    linked.blendWeights[1] = 0.7f;
    AnimGraphLayer layer{{&other, &linked}, 2, 1.0f};
    animation_->graphB.layers[0] = &layer;
    animation_->graphB.layerCount = 1;
    // The last state weighs fully (1.0); the one before it blends by its smaller float.
    EXPECT_FLOAT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, true), 0.5f);
    EXPECT_EQ(lift, 0.0f) << "kind 2 has no far side";
    EXPECT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, false), 0.0f) << "inactive";

    object_.subKind = 4;
    object_.use.heightOffset = 2.1f;  // its top stands 0.5 above the owner's aim line
    // The owner stands 3 units in front of the object, looking along +z at its far side. The gap
    // of 0.5 is scaled by 0.3 to 0.15 and then by the weight 0.5, so the lift is 0.075.
    owner_.transform.position = {2.0f, 0.0f, -3.0f, 1.0f};
    EXPECT_FLOAT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, false), 0.5f)
        << "the far side weighs even when inactive";
    EXPECT_NEAR(lift, 0.15f * 0.5f, 1e-6f);
    // Looking up across it: the aim line meets the object higher, so the gap is smaller.
    const float pitch = 0.1f;
    // The negative x turns the facing upward by 0.1 radians, so forward y is about 0.1. Over 3
    // units the aim line rises from 1.6 to about 1.9, the gap shrinks to about 0.2 and the lift to
    // about 0.03.
    owner_.transform.rotation = Quat{-std::sin(pitch / 2.0f), 0.0f, 0.0f, std::cos(pitch / 2.0f)};
    ASSERT_GT(Transform::Forward(&owner_.transform).y, 0.0f);
    const float gap = 2.1f - (1.6f + Transform::Forward(&owner_.transform).y * 3.0f);
    EXPECT_FLOAT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, false), 0.5f);
    EXPECT_NEAR(lift, gap * 0.3f * 0.5f, 1e-5f);
    // Exactly across, the facing has no part toward the far side, and that already counts as not
    // facing it: the weight is 0, just as for the near side below.
    owner_.transform.rotation = Quat{0.5f, 0.5f, 0.5f, 0.5f};  // along its edge: forward exactly +x
    EXPECT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, false), 0.0f);
    owner_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};  // facing the near side
    EXPECT_EQ(CharacterComponent2::ComputeApproachWeight(component_, &lift, false), 0.0f);
    // The layer and its states are local, so graph B must not keep their address after the test.
    animation_->graphB.layers[0] = nullptr;
    animation_->graphB.layerCount = 0;
}

// On the approach the shared record follows the outline and the pose's speed eases toward
// normal; at the object a change of the outline points the target channel at the outline's
// target, and nothing is asked while the outline stays as it was.
TEST_F(LinkComponent, TheApproachEasesTheSpeedAndOutlineChangesRetarget) {
    const float step = GetFrameDeltaTime();
    SetFrameDeltaTime(0.1f);
    Link();
    component_->linkPoint = {50.0f, 0.0f, 0.0f, 1.0f};
    Play(CharacterComponent2::kEnterState);  // category 1
    // Gives the record something to lose, so the 0 after the update shows that the component
    // cleared it.
    CharacterComponent2::SetSharedTarget(component_, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
    // Half a unit below normal speed. With a 0.1 s frame the update closes 0.4 of the remaining
    // 0.5, which gives 0.7.
    animation_->linkPose.speed = 0.5f;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->sharedMode, 0) << "outside the outline";
    EXPECT_FLOAT_EQ(animation_->linkPose.speed, 0.5f + 0.5f * 0.4f);
    // Inside it, the shared record takes the local player's point.
    LinkOwner playerEntity;
    playerEntity.transform.position = {3.0f, 0.0f, 4.0f, 1.0f};
    PlayerObject player;
    player.controlled = playerEntity.GetHandle();
    ASSERT_TRUE(PlayerRegistry::Add(GetPlayerRegistry(), &player, true));
    // The player was registered first, since the record takes its point from the entity that the
    // player controls. Clearing the outline afterwards takes the record back to mode 0 in the next
    // update.
    component_->ownerAnswers.outline = 1;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->sharedMode, 1);
    EXPECT_EQ(component_->sharedPoint, playerEntity.transform.position);
    component_->ownerAnswers.outline = 0;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->sharedMode, 0) << "the player left the outline";
    PlayerRegistry::Clear(GetPlayerRegistry());
    component_->ownerAnswers.outline = 0;
    // The remembered outline has to match the current one, or the first update at the object would
    // see a change and retarget at once.
    component_->outlineFlag = 0;

    Play(CharacterComponent2::kHoldState);  // category 2
    TargetParams params;
    TargetParams::Init(&params);
    AnimRequest::Play(&component_->targetChannel, animation_, 0x77, params, 0);
    Play(CharacterComponent2::kHoldState);  // the channel plays on; the graph stays at the object
    animation_->graphB.tags[0] = 0x1375c8ef99279dd1;
    animation_->graphB.tags[1] = 0x6e308e493acb8858;
    animation_->graphB.tagCount = 2;
    // Both tags are on the graph and the target channel plays, yet the name stays 0, because only
    // a change of the outline asks for a target.
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->targetChannel.targetName, 0u) << "the outline stayed as it was";
    owner_.target = &object_;
    // The change from 0 to 1 picks the second tag, 0x6e308e493acb8858, and the change back to 0
    // picks the first, so the direction of the change decides.
    component_->ownerAnswers.outline = 1;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->targetChannel.targetName, 0x6e308e493acb8858u);
    component_->ownerAnswers.outline = 0;
    CharacterComponent2::Update(component_);
    EXPECT_EQ(component_->targetChannel.targetName, 0x1375c8ef99279dd1u);
    animation_->graphB.tagCount = 0;
    owner_.target = nullptr;
    SetFrameDeltaTime(step);
}

}  // namespace

// The engine relocates through the component base: a pointer into the moved block follows it,
// one outside stays.
TEST_F(LinkComponent, RelocationThroughTheBaseMovesPointersIntoTheBlock) {
    // Only the addresses of these two blocks are used. No rig or effector is ever built in them,
    // so the pointers set below must not be followed.
    alignas(16) static uint8_t from[256];
    alignas(16) static uint8_t to[256];
    // The real pointers are kept and put back at the end, because deleting the component frees its
    // rig and effectors; with the test's addresses still in place TearDown would free memory that
    // was never allocated.
    TwoEffectorRig* const keptRig = component_->rig;
    RigEffector* const keptA = component_->effectorA;
    RigEffector* const keptB = component_->effectorB;
    RigEffector outside;
    component_->rig = reinterpret_cast<TwoEffectorRig*>(from + 16);
    component_->effectorA = reinterpret_cast<RigEffector*>(from + 64);
    component_->effectorB = &outside;
    TableComponent* base = component_;
    // The arguments are the distance moved and the bounds of the old block. The rig at from + 16
    // becomes to + 16 and effectorA at from + 64 becomes to + 64, while effectorB lies outside the
    // bounds and keeps its address.
    base->Relocate(to - from, from, from + sizeof(from));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(component_->rig), to + 16);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(component_->effectorA), to + 64);
    EXPECT_EQ(component_->effectorB, &outside);
    component_->rig = keptRig;
    component_->effectorA = keptA;
    component_->effectorB = keptB;
}
