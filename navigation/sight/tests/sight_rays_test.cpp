/*
 * Tests how a selector picks targets and turns them into rays in the probe queue: where the rays
 * start, how many a target takes, which filters they carry, and how the cap per frame and the room
 * in the queue limit them. Tests call BuildRaySet to look at the set for one target, or
 * IssueSightRays to run a whole step. After a step, queryRecords names the targets, and each
 * record's group is the index of its first ray in the queue. A test that plays several frames
 * resets the frame memory and the queue between them, while the selector keeps its lists and its
 * turn.
 */
#include "navigation/sight/sight_rays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "character/class/character_component_table.h"
#include "character/class/character_debug_variables.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component13.h"
#include "components/character_component2.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_state.h"
#include "engine/world/sight_state.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/tests/sight_fixture.h"

namespace {

using RayTest = SightFixture;

// An observer that uses the object it is given.
class SpotUser : public Character {
public:
    // The object is handed over untyped; null means that no spot is in use.
    void* GetCurrentTarget() const override { return spot; }
    Transform* GetQueryPosition(Transform* out) const override {
        Character::GetQueryPosition(out);
        // A low view sits 0.5 above the feet, low enough for the tests below to see a minimum
        // start height at work.
        if (lowView) out->position.y = transform.position.y + 0.5f;
        return out;
    }
    InteractiveEntity* spot = nullptr;
    bool lowView = false;
};

// An observer at the origin using a spot just ahead of it that faces +z, a hostile ahead.
class SpotTest : public SightFixture {
protected:
    void SetUp() override {
        SightFixture::SetUp();
        observer_ = Add<SpotUser>(kObserverTeam, 0, 0);
        target_ = Add(kHostileTeam, 0, 10);
        // The spot is 1 m ahead of the owner, within the reach of 1.5 m, and its own point lies
        // half a metre to the side, so starts taken from it differ from the plain view.
        spot_.location = LocationRef::At({0.0f, 0.0f, 1.0f, 1.0f});
        spot_.pointA = {0.5f, 0.0f, 1.0f, 1.0f};
        InteractiveEntity::Register(&spot_);
        observer_->spot = &spot_;
        Transform view;
        observer_->GetQueryPosition(&view);
        // The view is taken once, for the owner at the origin. A test that moves the owner or
        // lowers its view has to ask for the view again.
        view_ = view.position;
    }
    void TearDown() override {
        InteractiveEntity::Forget(&spot_);
        SightFixture::TearDown();
    }

    // The starts the spot gives; nothing when it gives none.
    std::optional<std::vector<std::pair<uint8_t, Vec4>>> Starts() {
        Vec4 points[4];
        uint8_t kinds[4] = {};
        // The count goes in as the room in the arrays and comes back as the number of starts
        // written.
        int32_t count = 4;
        // A refusal becomes nullopt, which a test can tell apart from an empty list of starts.
        if (!VariantSelector::GetSpotStartPoints(&observer_->variantSelector, target_, points, kinds, &count))
            return std::nullopt;
        std::vector<std::pair<uint8_t, Vec4>> out;
        for (int32_t i = 0; i < count; ++i) out.emplace_back(kinds[i], points[i]);
        return out;
    }

    SpotUser* observer_ = nullptr;
    Character* target_ = nullptr;
    InteractiveEntity spot_;
    Vec4 view_;
};

TEST_F(SpotTest, TheSpotsSubKindSaysWhereTheRaysStart) {
    const Vec4 peek = PeekPointFor(observer_, &spot_);
    const Vec4 over = OverPointFor(observer_, &spot_);
    EXPECT_EQ(peek.y, view_.y) << "peeking at eye height";
    // Were the two points equal, the table below could not tell which of them a sub-kind chose.
    EXPECT_NE(peek, over);
    using StartList = std::vector<std::pair<uint8_t, Vec4>>;
    const struct {
        int32_t subKind;
        uint8_t flags;
        StartList starts;
    } cases[] = {
        {0, 0, {{1, peek}}}, {1, 0x10, {{1, peek}}}, {2, 0, {{1, peek}}}, {3, 0x10, {{2, over}, {1, peek}}},
        {4, 0, {{2, over}}}, {7, 0, {{2, view_}}},
    };
    // Sub-kinds 0 to 2 give the peek point as kind 1, sub-kind 3 gives the over point and then the
    // peek point, and 4 gives the over point alone as kind 2. Sub-kind 7 falls back to the owner's
    // view, also as kind 2. The comparison covers the order too, which matters when there is room
    // for fewer starts.
    for (const auto& c : cases) {
        spot_.subKind = c.subKind;
        spot_.flags = c.flags;
        EXPECT_EQ(Starts(), std::optional{c.starts}) << c.subKind;
    }
}

TEST_F(SpotTest, OnlyANearSpotFacingTheTargetGivesStarts) {
    EXPECT_TRUE(Starts().has_value());
    // The owner stands at the origin, so z is the distance to the spot: 1.6 is refused and 1.5
    // accepted, which puts the limit itself within reach.
    spot_.location = LocationRef::At({0.0f, 0.0f, 1.6f, 1.0f});
    EXPECT_FALSE(Starts().has_value()) << "beyond reach";
    spot_.location = LocationRef::At({0.0f, 0.0f, 1.5f, 1.0f});
    EXPECT_TRUE(Starts().has_value()) << "just within reach";
    spot_.world.rotation = {0.0f, 1.0f, 0.0f, 0.0f};  // turned half round
    EXPECT_FALSE(Starts().has_value()) << "the target behind the spot";
    spot_.world.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // The direction to the target is now +x while the spot faces +z. Their dot product is zero,
    // and zero already counts as not facing.
    target_->transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Starts().has_value()) << "the target exactly beside the spot";
    // Far behind its target, the owner still sees it ahead: the direction runs from its eyes.
    target_->transform.position = {0.0f, 0.0f, 10.0f, 1.0f};
    // The owner at -20 and the spot at -19 keep their distance of 1 m, so only the long way to the
    // target is new.
    observer_->transform.position.z = -20.0f;
    spot_.location = LocationRef::At({0.0f, 0.0f, -19.0f, 1.0f});
    EXPECT_TRUE(Starts().has_value());
    observer_->spot = nullptr;
    EXPECT_FALSE(Starts().has_value()) << "no spot in use";
    observer_->spot = &spot_;
    // The selector finds its character through this handle, so clearing it must end in a refusal
    // even though the spot is back in use.
    observer_->variantSelector.owner.Clear();
    EXPECT_FALSE(Starts().has_value()) << "an owner gone";
}

TEST_F(SpotTest, StartsStayWithinTheRoomGivenAndALowViewIsLifted) {
    // This sub-kind and flag give two starts when there is room, as in the table test above, so a
    // count of one comes from the limit.
    spot_.subKind = 3;
    spot_.flags = 0x10;
    Vec4 points[1];
    uint8_t kinds[1] = {};
    int32_t count = 1;
    ASSERT_TRUE(
        VariantSelector::GetSpotStartPoints(&observer_->variantSelector, target_, points, kinds, &count));
    EXPECT_EQ(count, 1) << "room for one: the over point alone";
    EXPECT_EQ(kinds[0], 2);

    // A spot of another sub-kind starts the ray above the owner's feet by at least the lift.
    spot_.subKind = 9;
    // The feet are at 0 and the low view at 0.5, so a start above 0.5 shows that the view was
    // raised.
    observer_->lowView = true;
    const auto starts = Starts();
    ASSERT_TRUE(starts.has_value());
    ASSERT_EQ(starts->size(), 1u);
    EXPECT_GT(starts->front().second.y, 0.5f);
}

TEST_F(SpotTest, ACrouchedOwnerPeeksFromTheSpotsOwnPointUnlessItIsSureOfTheTarget) {
    // Its slot-2 component classifies the graph's state as crouched (category 2).
    AnimationComponent* animation = Entity::CreateAnimationComponent(observer_);
    animation->graphBPresent = 1;
    AnimState crouched{0x5b5c9f5e7d32ab2f, 0.0f, 0, 0.0f};
    // The graph keeps a pointer to a local variable, so it has to be cleared before the test
    // returns.
    animation->graphB.activeState = &crouched;
    CharacterComponent2* component = CharacterComponent2::Create();
    component->Start(observer_, 0);
    // Checks the setup itself: if the state were not classified as 2, the expectations below would
    // test a standing owner.
    ASSERT_EQ(component->ClassifyOwnerState(), 2);
    if (observer_->componentTable == nullptr) observer_->componentTable = CharacterComponentTable::Create();
    ComponentTable::Set(observer_->componentTable, 2, component);
    CharacterKnowledge knowledge(0);
    knowledge.Attach(observer_->GetHandle());
    // The character's own knowledge is set aside and put back at the end, because the local object
    // does not outlive this test.
    ActorKnowledge* own = observer_->knowledge;
    observer_->knowledge = &knowledge;
    AboutEntry about;
    about.subject = target_->GetHandle();
    knowledge.AppendEntry(&about);

    using StartList = std::vector<std::pair<uint8_t, Vec4>>;
    // The spot's own point is expected for a crouched owner without a confirmed entry. Standing up
    // or confirming the entry is enough, each by itself, to bring back the leaning point; the
    // three checks below change one condition at a time.
    const StartList fromSpot{{1, SpotPeekPoint(&spot_)}};
    const StartList leaningOut{{1, PeekPointFor(observer_, &spot_)}};
    EXPECT_EQ(Starts(), std::optional{fromSpot}) << "not confirmed";
    animation->graphB.activeState = nullptr;
    EXPECT_EQ(Starts(), std::optional{leaningOut}) << "standing";
    animation->graphB.activeState = &crouched;
    about.confirmed = true;
    EXPECT_EQ(Starts(), std::optional{leaningOut});

    // The entry is destroyed before the knowledge, as it was declared later, so it must be
    // unlinked first or the knowledge would be left holding a dead entry.
    knowledge.UnlinkEntry(&about);
    observer_->knowledge = own;
    ComponentTable::Set(observer_->componentTable, 2, nullptr);  // frees the component
    animation->graphB.activeState = nullptr;
}

TEST_F(SpotTest, AHostilesRaysStartAtTheSpotAndAnAllysDoNot) {
    SightRaySet set{};
    VariantSelector::BuildRaySet(&observer_->variantSelector, target_, &set);
    ASSERT_GE(set.Count(), 1);
    EXPECT_EQ(set.rays[0].start, PeekPointFor(observer_, &spot_));
    // The kind of a start sits in three bits of the flags from bit 2 upward, so kind 1 is stored
    // as the value 4.
    EXPECT_EQ((set.rays[0].flags >> 2) & 7, 1) << "the start's kind";
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ((set.rays[1].flags >> 2) & 7, 1) << "the sideways ray keeps the start's kind";

    // The same target in the same place, now allied: the spot is still in use, yet the single ray
    // starts from the plain view.
    target_->team = kAlliedTeam;
    set = {};
    VariantSelector::BuildRaySet(&observer_->variantSelector, target_, &set);
    EXPECT_EQ(set.Mode(), 1);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.rays[0].start, view_);
}

TEST_F(SpotTest, WithoutASpotAnOwnerHoldingItsSpecialRecordStartsJustAboveItsViewAndNeverLow) {
    observer_->spot = nullptr;
    if (observer_->componentTable == nullptr) observer_->componentTable = CharacterComponentTable::Create();
    auto* component13 = CharacterComponent13::Create(observer_);
    ASSERT_NE(component13, nullptr);
    InteractiveEntity object;  // a mode-3 object the observer uses
    object.kind = 11;
    object.mode = 3;
    // Registering yields the id the component asks for, so it has to come before EnterActive.
    component13->requestObjectId = InteractiveEntity::Register(&object);
    CharacterComponent13::EnterActive(component13);
    StateRunner::Sync(&component13->runner);
    ComponentTable::Set(observer_->componentTable, 13, component13);
    // Makes sure the setup took hold; without the special record the rays would start at the plain
    // view and the heights below would mean nothing.
    ASSERT_TRUE(CharacterComponent13::IsLinkedRecordSpecial(component13));

    for (const bool low : {false, true}) {
        SCOPED_TRACE(low ? "a low view" : "at eye height");
        observer_->lowView = low;
        Transform view;
        observer_->GetQueryPosition(&view);
        SightRaySet set{};
        VariantSelector::BuildRaySet(&observer_->variantSelector, target_, &set);
        ASSERT_GE(set.Count(), 1);
        EXPECT_EQ(set.rays[0].start.x, view.position.x);
        // The start is 0.3 above the view but at least 1.0 above the feet, which are at 0 here. A
        // low view of 0.5 would give 0.8 and is raised to 1.0.
        EXPECT_FLOAT_EQ(set.rays[0].start.y, low ? 1.0f : view.position.y + 0.3f);
        EXPECT_EQ((set.rays[0].flags >> 2) & 7, 0) << "no spot: the plain start";
    }
    // Clearing the slot frees the component while the object it uses is still registered; the
    // local object is forgotten after that, before it goes out of scope.
    ComponentTable::Set(observer_->componentTable, 13, nullptr);
    InteractiveEntity::Forget(&object);
}

TEST_F(RayTest, ChecksPerFrameAreCappedAtFive) {
    const struct {
        int32_t setting;
        uint32_t expected;
    } cases[] = {{32, 5}, {5, 5}, {3, 3}, {1, 1}};
    for (const auto& k : cases) {
        // The setting is global; the fixture's SetUp puts it back to 5 for the next test.
        SightChecksPerFrame = k.setting;
        EXPECT_EQ(GetSightChecksPerFrame(), k.expected) << k.setting;
    }
}

TEST_F(RayTest, PicksAlternateBetweenTheListsFrameToFrame) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* ally = Add(kAlliedTeam, 0, 10);
    Character* hostile = Add(kHostileTeam, 1, 10);
    // With one check a frame, each step shows a single pick, and the order of the picks shows
    // whose turn it was.
    SightChecksPerFrame = 1;
    VariantSelector* selector = &observer->variantSelector;
    EntityHandle picked[4];
    for (const Character* expected : {hostile, ally, hostile}) {
        // Each pass plays one frame. Memory and queue start empty, but the selector remembers
        // which list comes next, and that is what makes the picks alternate.
        FrameMemory::Reset();
        ProbeQueue::Reset(&manager_->probeQueue);
        ASSERT_GT(VariantSelector::IssueSightRays(selector, &manager_->probeQueue), 0u);
        ASSERT_EQ(selector->queryCount, 1);
        EXPECT_EQ(selector->queryRecords[0].target, expected->GetHandle());
    }
    // With one list used up the picking keeps to the other until it fails too.
    selector->lists[0].cursor = selector->lists[0].size;
    selector->lists[1].cursor = 0;
    // There is room for four, but the allied list 0 is at its end and the hostile list 1 holds one
    // target, so one pick comes back.
    EXPECT_EQ(VariantSelector::PickCandidates(selector, picked, 4), 1u);
    EXPECT_EQ(picked[0], hostile->GetHandle());
}

// The alternate rays of an owner of the advancing archetype, or of one in states A and E that
// passes the team rule, start a step toward their ends.
TEST_F(RayTest, SomeOwnersStartTheirAlternateRaysAStepAhead) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Add(kHostileTeam, 0, 10);
    constexpr uint64_t kAdvancing = 0x61053f0e3ebbd272;
    constexpr uint8_t kAE = SightState::kStateA | SightState::kStateE;
    // The team rule is a global debug setting; it is saved here and restored at the end.
    const uint8_t savedRule = GetCharacterDebugVariables()->teamRuleDefault;
    struct Case {
        uint64_t typeKey;
        uint8_t code;
        uint8_t states;
        uint8_t teamRule;
        bool advanced;
    };
    // The advancing archetype steps ahead with code 6 but not with 7, and code 6 does nothing for
    // another archetype. The second way needs states A and E together and the team rule as well:
    // taking away either state or the rule leaves the start where it was.
    for (const Case c :
         {Case{kAdvancing, 6, 0, 0, true}, Case{kAdvancing, 7, 0, 0, false}, Case{0x1, 6, 0, 0, false},
          Case{0x1, 0, kAE, 1, true}, Case{0x1, 0, SightState::kStateA, 1, false},
          Case{0x1, 0, SightState::kStateE, 1, false}, Case{0x1, 0, kAE, 0, false}}) {
        observer->typeKey = c.typeKey;
        observer->variantCode = c.code;
        observer->sight.stateTests = c.states;
        GetCharacterDebugVariables()->teamRuleDefault = c.teamRule;
        FrameMemory::Reset();
        ProbeQueue* batch = &manager_->probeQueue;
        ProbeQueue::Reset(batch);
        // Cursors at the end of both lists make the issue step gather its candidates again, so the
        // one hostile is picked in every pass.
        for (CandidateList& list : observer->variantSelector.lists) list.cursor = list.size;
        ASSERT_GT(VariantSelector::IssueSightRays(&observer->variantSelector, batch), 0u);
        // A ray and its alternate are neighbours in the queue: the main ray is at the group's
        // index and the alternate right after it.
        const uint16_t ray = observer->variantSelector.queryRecords[0].group;
        const ProbeQueue::Probe& main = batch->probes[ray];
        const ProbeQueue::Probe& alternate = batch->probes[ray + 1];
        const float step = std::sqrt(DistanceSquared3(main.from, alternate.from));
        EXPECT_NEAR(step, c.advanced ? 0.5f : 0.0f, 1e-4f) << int{c.code} << " " << int{c.states};
        if (c.advanced) {
            // The distance alone would also pass for a step of 0.5 backwards, so this checks that
            // the alternate begins nearer to its end.
            EXPECT_LT(DistanceSquared3(alternate.from, alternate.to),
                      DistanceSquared3(main.from, alternate.to))
                << "toward its end";
        }
    }
    observer->sight.stateTests = 0;
    GetCharacterDebugVariables()->teamRuleDefault = savedRule;
}

TEST_F(RayTest, RayCountsFollowTheMode) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Character* ally = Add(kAlliedTeam, 0, 10);
    Character* hostile = Add(kHostileTeam, 0, 12);
    // A bare world entity is not a character, and its set falls back to mode 0 with a single ray.
    WorldEntity plain;
    plain.team = kHostileTeam;
    plain.transform.position = {0, 0, 8, 1};
    VariantSelector* selector = &observer->variantSelector;

    SightRaySet set{};
    VariantSelector::BuildRaySet(selector, ally, &set);
    EXPECT_EQ(set.Mode(), 1);
    EXPECT_EQ(set.Count(), 1);
    // One ray and its alternate make two; an allied target gets no height rays.
    EXPECT_EQ(set.RaysNeeded(), 2u) << "one ray pair for an ally";

    set = {};
    VariantSelector::BuildRaySet(selector, hostile, &set);
    EXPECT_EQ(set.Mode(), 2);
    ASSERT_EQ(set.Count(), 2) << "the body ray and the sideways ray";
    // The body ray is cast as a sphere with this radius and not as a thin line.
    EXPECT_EQ(set.rays[0].radius, 0.07f);
    EXPECT_EQ(set.rays[0].flags & SightRay::kSphereCast, SightRay::kSphereCast);
    EXPECT_EQ(set.rays[0].PointIndex(), 2) << "not recently active: the socket point";
    EXPECT_EQ(set.rays[1].PointIndex(), 1);
    // Two rays with an alternate each make four, and two height rays follow them, which makes six.
    EXPECT_EQ(set.RaysNeeded(), 6u);

    set = {};
    VariantSelector::BuildRaySet(selector, &plain, &set);
    EXPECT_EQ(set.Mode(), 0) << "no actor interface";
    EXPECT_EQ(set.RaysNeeded(), 1u);

    // A ray to a point the set lacks is refused.
    SightRaySet empty{};
    SightRay ray;
    SightRay::Construct(&ray);
    // The ray names a point by its index and the empty set holds none, so the ray is turned away
    // and the count stays at 0.
    EXPECT_FALSE(SightRaySet::AddRay(&empty, ray));
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(RayTest, IssuedRaysMatchTheRecordsAndABatchWithoutRoomStops) {
    Character* observer = Add(kObserverTeam, 0, 0);
    Add(kAlliedTeam, 0, 10);
    Add(kHostileTeam, 1, 10);
    Add(kHostileTeam, 2, 10);
    VariantSelector* selector = &observer->variantSelector;
    ProbeQueue* batch = &manager_->probeQueue;
    const uint32_t added = VariantSelector::IssueSightRays(selector, batch);
    EXPECT_EQ(selector->queryCount, 3);
    // The allied target takes 2 rays and each of the two hostiles 6, so 14 in all.
    EXPECT_EQ(added, 2u + 6u + 6u);
    EXPECT_EQ(batch->used, added);
    // The groups lie end to end: each begins where the rays of the record before it stop. For a
    // hostile, an ally and a hostile in that order they are 0, 6 and 8.
    uint32_t expectedGroup = 0;
    for (uint16_t i = 0; i < selector->queryCount; ++i) {
        EXPECT_EQ(selector->queryRecords[i].group, expectedGroup);
        expectedGroup += selector->queryRecords[i].set.RaysNeeded();
    }

    // Room for the first hostile's six rays only.
    ProbeQueue::Reset(batch);
    FrameMemory::Reset();
    // Setting the cursors back to 0 offers the same targets again, and taking list 1 first makes a
    // hostile the first pick.
    for (CandidateList& list : selector->lists) list.cursor = 0;
    selector->nextList = 1;
    // Seven places are free. The first hostile takes six, and the one left over is too few even
    // for an ally's pair, so the step ends with one record and one place unused.
    batch->used = batch->capacity - 7;
    VariantSelector::IssueSightRays(selector, batch);
    EXPECT_EQ(selector->queryCount, 1);
    EXPECT_EQ(batch->used, batch->capacity - 1);

    // No game time passing: nothing is issued.
    ProbeQueue::Reset(batch);
    // A frame step of zero stands for a paused game; the queue is empty again, so room is not what
    // stops the step.
    clock_->frameStepSeconds = 0.0f;
    EXPECT_EQ(VariantSelector::IssueSightRays(selector, batch), 0u);
}

// A full pool's characters all issue into the one queue of a frame: half of them watch the
// other half, and each watcher gets its full share of five targets, as it does alone.
TEST_F(RayTest, EveryCharacterOfAFullPoolIssuesItsFullShare) {
    constexpr int32_t kPairs = static_cast<int32_t>(kEntityPoolCapacity) / 2;
    std::vector<Character*> observers;
    for (int32_t i = 0; i < kPairs; ++i) {
        // The watchers stand in rows of eight and their hostiles in the same pattern 10 m further
        // on, so every watcher has more than enough targets ahead.
        observers.push_back(Add(kObserverTeam, static_cast<float>(i % 8), static_cast<float>(i / 8)));
        Add(kHostileTeam, static_cast<float>(i % 8), 10.0f + static_cast<float>(i / 8));
    }
    ProbeQueue* batch = &manager_->probeQueue;
    uint32_t added = 0;
    // The queue is not reset between watchers. All of them share it in one frame, so the records
    // of the first are still there to be checked after the last has issued.
    for (Character* observer : observers)
        added += VariantSelector::IssueSightRays(&observer->variantSelector, batch);
    EXPECT_EQ(batch->used, added);
    for (int32_t i = 0; i < kPairs; ++i) {
        const VariantSelector& selector = observers[i]->variantSelector;
        ASSERT_EQ(selector.queryCount, 5) << "observer " << i;
        // From the first record's group to the end of the fifth record's rays is 5 times 6, or 30
        // places. A larger span would mean that another watcher's rays had slipped in between.
        EXPECT_EQ(selector.queryRecords[4].group + selector.queryRecords[4].set.RaysNeeded(),
                  static_cast<uint32_t>(selector.queryRecords[0].group) + 5 * 6)
            << "five hostiles of six rays each, in one run, for observer " << i;
    }
}

// An observer whose required entry is of the ray type traces with options of its own.
class EntryTypedCharacter : public Character {
public:
    int32_t GetRequiredEntryType() const override { return 1; }
};

TEST_F(RayTest, DirectRaysAndTheirFollowersCarryTheirOwnFilters) {
    Character* plain = Add(kObserverTeam, 0, 0);
    Character* typed = Add<EntryTypedCharacter>(kObserverTeam, 3, 0);
    Add(kAlliedTeam, 0, 10);
    ProbeQueue* batch = &manager_->probeQueue;
    // Both observers look at the same ally, and the one value that differs between them is the
    // options word of the direct ray. The filter words and the follower's options and flags are
    // expected to be alike for both.
    for (const auto& [observer, options] :
         {std::pair{plain, uint64_t{0x1000000000100}}, std::pair{typed, uint64_t{0x10000}}}) {
        ProbeQueue::Reset(batch);
        FrameMemory::Reset();
        ASSERT_EQ(VariantSelector::IssueSightRays(&observer->variantSelector, batch), 2u);  // the allied pair
        const ProbeQueue::Probe& direct = batch->probes[0];
        EXPECT_EQ(direct.filterWord, 0x61da06020eu);
        EXPECT_EQ(direct.optionsWord, options);
        EXPECT_EQ(direct.flags, 0u);
        const ProbeQueue::Probe& follower = batch->probes[1];
        EXPECT_EQ(follower.filterWord, 0x61da06000au);
        EXPECT_EQ(follower.optionsWord, 0u);
        EXPECT_EQ(follower.flags, 0x1000000000000u);
        // The ray leaves from inside the observer's own body, so the observer must be ignored or
        // it could block its own sight.
        EXPECT_EQ(direct.ignored, observer);
    }
}

}  // namespace

// Checks which point of a target GetTargetPoint returns for a kind and an observer. For a plain
// observer, kind 2 reads socket A and kind 3 socket B. For the variant observer, kinds 0 and 1
// both read socket A, and a target with socket B alone gives its position: the lookup does not
// move on to the other socket.
TEST_F(RayTest, SocketPointsComeFromTheTargetsSocketSetWhenItHasOne) {
    Character* observer = Add(kObserverTeam, 0.0f, 0.0f);
    auto* variantA = Add<CharacterVariantA>(kObserverTeam, 1.0f, 0.0f);
    Character* target = Add(kHostileTeam, 0.0f, 10.0f);
    const Vec4 position = target->transform.position;
    const Vec4 first{1.0f, 2.0f, 3.0f, 1.0f};
    const Vec4 second{4.0f, 5.0f, 6.0f, 1.0f};
    EntityParameterSet sockets;
    EntityParameterSet onlySecond;
    ASSERT_TRUE(EntityParameterSet::Add(&sockets, kSocketPointA, first));
    ASSERT_TRUE(EntityParameterSet::Add(&sockets, kSocketPointB, second));
    ASSERT_TRUE(EntityParameterSet::Add(&onlySecond, kSocketPointB, second));
    const struct {
        EntityParameterSet* set;
        const WorldEntity* observer;
        int32_t kind;
        Vec4 expected;
    } cases[] = {
        {&sockets, observer, 2, first},       {&sockets, observer, 3, second},
        {nullptr, observer, 2, position},     {nullptr, observer, 3, position},
        {&sockets, variantA, 0, first},       {&sockets, variantA, 1, first},
        {&onlySecond, variantA, 0, position}, {nullptr, variantA, 0, position},
    };
    for (const auto& k : cases) {
        Entity::SetParameterSet(target, k.set);
        Vec4 point{};
        // The call succeeds without sockets too, because the target's position takes their place.
        ASSERT_TRUE(GetTargetPoint(target, k.observer, &point, k.kind, false)) << k.kind;
        EXPECT_EQ(point, k.expected) << "kind " << k.kind << (k.set != nullptr ? " with sockets" : "");
    }
    // The sets are local variables, so the target has to let go of them before the test returns.
    Entity::SetParameterSet(target, nullptr);
}
