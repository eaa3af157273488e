#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/world.h"

#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "navigation/nav_agent.h"
#include "options/frame_state.h"

namespace {

class CharacterQueries : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is built inside the fixture's own aligned bytes, not on the heap. That is why
        // TearDown calls the destructor by hand and nothing deletes the pointer.
        clock_ = FrameState::Construct(&clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        NavigationService::Reset();
    }
    void TearDown() override {
        NavigationService::Reset();
        // The registration is cleared before the destructor runs, so the locator does not hand out
        // a clock that has already been destroyed.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
};

// Returns whatever pointer the test has stored as the secondary entry, null by default. It does
// not own the entry, which stays a local of the test.
class TwoRecordKnowledge : public ActorKnowledge {
public:
    TwoRecordKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* secondary = nullptr;
};

// An entry that never reports itself valid.
class InvalidEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return false; }
};

// Climbs one condition at a time: no knowledge object, knowledge without a record, a record of
// varying age, and last the state flag that makes age irrelevant.
TEST_F(CharacterQueries, KnownWithinUsesTheNewestRecordAndTheClock) {
    Character c;
    WorldEntity other;
    EXPECT_FALSE(Character::IsEntityKnownWithin(&c, &other, 10.0f)) << "no knowledge object";

    auto* knowledge = new CharacterKnowledge;
    c.knowledge = knowledge;
    EXPECT_FALSE(Character::IsEntityKnownWithin(&c, &other, 10.0f)) << "no record about the other";

    // The entry was last seen at 100 s, on the character's own clock.
    EntityClock clock{0, 0, 0};
    c.clock = &clock;
    KnowledgeEntry entry;
    entry.Owner = c.GetHandle();
    entry.Perception.subjectHandle = other.GetHandle();
    // With every sight level set to never, the single stamp written at level 1 is the only time
    // the query can find, so the ages below are all measured from 100 s.
    std::fill(std::begin(entry.SightLevelStamps), std::end(entry.SightLevelStamps), kNeverTime);
    entry.SightLevelStamps[1] = SecondsToTime(100.0);
    knowledge->AppendEntry(&entry);

    // The window includes its end: at 110.0 the sighting is exactly 10 s old and still counts,
    // while at 110.5 it is 10.5 s old and does not. The last row has an age of 0.25 s inside a
    // window of 0.5 s, so fractions of a second must survive the conversion.
    const struct {
        double now;
        float seconds;
        bool known;
    } cases[] = {{105.0, 10.0f, true}, {110.0, 10.0f, true}, {110.5, 10.0f, false}, {100.25, 0.5f, true}};
    for (const auto& k : cases) {
        clock.now = SecondsToTime(k.now);
        EXPECT_EQ(Character::IsEntityKnownWithin(&c, &other, k.seconds), k.known)
            << k.now << " " << k.seconds;
    }

    // The state flags that let the character know everything need a variant selector too.
    clock.now = SecondsToTime(1000.0);
    // By now the sighting is 900 s old against a window of 1 s, so age alone gives false. A true
    // answer can therefore come only from the flag together with the selector key set below.
    c.behaviourState = BehaviourStateRecord::Create();
    c.behaviourState->flags = BehaviourStateRecord::kKnowsAll;
    EXPECT_FALSE(Character::IsEntityKnownWithin(&c, &other, 1.0f));
    c.variantSelector.key = 0x5e1;
    EXPECT_TRUE(Character::IsEntityKnownWithin(&c, &other, 1.0f));
    // The character points at a clock local to this test that is destroyed before the character
    // is, so the pointer goes back to the shared entity clock.
    c.clock = GetEntityClock();
}

TEST_F(CharacterQueries, KnowledgeRecordAndFlagNeedAKnowledgeObject) {
    Character c;
    EXPECT_EQ(Character::GetSecondaryKnowledgeRecord(&c), nullptr);
    EXPECT_FALSE(Character::IsKnowledgeSetFlag1(&c));

    auto* knowledge = new TwoRecordKnowledge;
    c.knowledge = knowledge;
    InvalidEntry invalid;  // returned although it does not report itself valid
    knowledge->secondary = &invalid;
    EXPECT_EQ(Character::GetSecondaryKnowledgeRecord(&c), &invalid);

    // Only bit 1 counts. 0x04 sets bit 2 and must read as false, 0x02 sets bit 1 and reads as
    // true, so a test for any nonzero flags would fail here.
    knowledge->Flags = 0x04;
    EXPECT_FALSE(Character::IsKnowledgeSetFlag1(&c));
    knowledge->Flags = 0x02;
    EXPECT_TRUE(Character::IsKnowledgeSetFlag1(&c));
}

TEST_F(CharacterQueries, NavigationAgentReachesWithinItsAreaAndStepsWhenAsked) {
    Character c;
    const Vec4 inside{2.0f, 0.0f, 2.0f, 1.0f};
    EXPECT_FALSE(Character::NavTestPoint(&c, inside, 0)) << "unbound agent";

    NavAgentRecord& agent = c.navAgent;
    agent.index = 0;
    // The two squares span 0 to 4 and 10 to 14 on x and z with a gap between them, so no point can
    // belong to both. The checks are fatal because everything below needs both areas in place.
    ASSERT_EQ(NavigationService::AddWalkableArea({0, -1, 0, 0}, {4, 1, 4, 0}), 0);
    ASSERT_EQ(NavigationService::AddWalkableArea({10, -1, 10, 0}, {14, 1, 14, 0}), 1);
    EXPECT_TRUE(Character::NavTestPoint(&c, inside, 0));
    EXPECT_FALSE(Character::NavTestPoint(&c, {12.0f, 0.0f, 12.0f, 1.0f}, 0)) << "another area";

    // Steps only when the agent asks, then follows the character.
    c.transform.position = {12.0f, 0.0f, 12.0f, 1.0f};
    clock_->time = SecondsToTime(7.0);
    // The character already stands in the second area, but without a request the step leaves the
    // agent where it was, and points are still judged from the first area.
    Character::WorldStep(&c);
    EXPECT_EQ(agent.steps, 0u);
    EXPECT_TRUE(Character::NavTestPoint(&c, inside, 0));

    // The request is good for one step: the step counts itself, stamps the frame clock's 7 s,
    // clears the flag, and moves the agent to the character's area. The two reach answers swap as
    // a result.
    agent.stepRequested = 1;
    Character::WorldStep(&c);
    EXPECT_EQ(agent.steps, 1u);
    EXPECT_EQ(agent.referenceTime, SecondsToTime(7.0));
    EXPECT_EQ(agent.stepRequested, 0);
    EXPECT_FALSE(Character::NavTestPoint(&c, inside, 0));
    EXPECT_TRUE(Character::NavTestPoint(&c, {13.0f, 0.0f, 11.0f, 1.0f}, 0));
}

TEST_F(CharacterQueries, OffTheSurfaceTheGoalPointIsTheCharacterFacingAboutTheVerticalOnly) {
    Character c;
    c.transform.position = {1.0f, 5.0f, 1.0f, 1.0f};
    // A quarter turn about y: +z turns to +x.
    const float h = std::sqrt(0.5f);
    c.transform.rotation = {0.0f, h, 0.0f, h};
    Transform out;
    // Both ids start at 9, so the zeros expected at the end prove that the call writes them even
    // when it finds no surface. SetUp's reset left no walkable area for it to find.
    uint64_t mesh = 9, poly = 9;
    // The 3.0 passed here does not shift the result: off the surface the point stays at the
    // character's own position.
    Character::ComputeGoalPointAndFacing(&c, &out, 3.0f, &mesh, &poly);
    EXPECT_NEAR(out.position.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(out.position.y, 5.0f);
    EXPECT_NEAR(out.position.z, 1.0f, 1e-5f);
    EXPECT_EQ(out.rotation.x, 0.0f);
    EXPECT_EQ(out.rotation.z, 0.0f);
    EXPECT_NEAR(out.rotation.y, h, 1e-5f);
    EXPECT_EQ(mesh, 0u);
    EXPECT_EQ(poly, 0u);
}

TEST_F(CharacterQueries, StateFlag3AsksTheStateOperationWithOne) {
    Character c;
    c.stateFlags = 0x1;
    EXPECT_FALSE(Character::TestStateFlag3(&c));
    c.stateFlags = 0x2;
    EXPECT_TRUE(Character::TestStateFlag3(&c));
}

}  // namespace

namespace {

// Lets a test choose the held item through a plain pointer, which may be null and is not owned.
struct Holder : Character {
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

TEST_F(CharacterQueries, OwnedHeldItemEngagement) {
    Holder c;
    Holder other;
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    item.holder = c.GetHandle();
    item.user = c.GetHandle();
    c.item = &item;
    // Read as a half-precision float, the exponent field is 15, giving a scale of 1, and the
    // fraction is 512/1024, giving 1 + 0.5.
    constexpr uint16_t kHalfOneAndAHalf = 0x3e00;  // 1.5: reached from 0.5 on

    // Flags 0x10 is bit 4, and 0x30 is bits 4 and 5. The threshold rows compare progress plus one
    // with 1.5: 0.5 reaches it exactly and counts, 0.49 gives 1.49 and does not. Each false row
    // lacks just one thing its true neighbour has, except the plain item, which has none.
    const struct {
        const char* name;
        uint32_t flags;
        uint8_t category, always, shared, hasProperty;
        float progress;
        bool engaged;
    } cases[] = {
        {"plain item", 0, 0, 0, 0, 0, 0.0f, false},
        {"shared needs bit 4", 0, 0, 0, 1, 0, 0.0f, false},
        {"shared", 0x10, 0, 0, 1, 0, 0.0f, true},
        {"used past threshold", 0x30, 0, 0, 0, 1, 1.0f, true},
        {"used one unit short of threshold", 0x30, 0, 0, 0, 1, 0.5f, true},
        {"used short of threshold", 0x30, 0, 0, 0, 1, 0.49f, false},
        {"threshold needs bit 5", 0x10, 0, 0, 0, 1, 1.0f, false},
        {"threshold needs the property", 0x30, 0, 0, 0, 0, 1.0f, false},
        {"category 19", 0, 19, 0, 0, 0, 0.0f, true},
        {"always engaged", 0x10, 0, 1, 0, 0, 0.0f, true},
    };
    for (const auto& k : cases) {
        definition = HeldItemDefinition{k.flags, k.category, k.always};
        item.shared = k.shared;
        item.hasEngagementProperty = k.hasProperty;
        item.engagementThreshold = kHalfOneAndAHalf;
        item.useProgress = k.progress;
        EXPECT_EQ(Character::IsOwnedHeldItemEngaged(&c), k.engaged) << k.name;
    }

    // Held by someone else: not this character's engagement; no definition: nothing.
    definition = HeldItemDefinition{0, 19, 0};
    item.holder = other.GetHandle();
    EXPECT_FALSE(Character::IsOwnedHeldItemEngaged(&c));
    item.holder = c.GetHandle();
    item.definition = nullptr;
    EXPECT_FALSE(Character::IsOwnedHeldItemEngaged(&c));

    // The distinguished character's item counts when this character holds it.
    item.definition = &definition;
    // The item now hangs on the other character while its holder handle still names c. The query
    // must follow the handle: true for c, which has no item of its own, and false for the
    // character that returns it.
    c.item = nullptr;
    other.item = &item;
    SetPlayerCharacter(&other);
    EXPECT_TRUE(Character::IsOwnedHeldItemEngaged(&c));
    EXPECT_FALSE(Character::IsOwnedHeldItemEngaged(&other));
    SetPlayerCharacter(nullptr);
}

}  // namespace

namespace {

TEST_F(CharacterQueries, MarkerBonePositionIsZeroUntilTheSkeletonHasTheBone) {
    Character character;
    Vec4 out = {9.0f, 9.0f, 9.0f, 9.0f};
    Character::GetMarkerBonePosition(&character, &out);
    EXPECT_EQ(out.x + out.y + out.z + out.w, 0.0f);  // no skeleton yet

    const uint64_t names[2] = {0x1111, Character::kMarkerBoneName};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    bones[1].position = {1.0f, 2.0f, 3.0f, 1.0f};
    // The count says one although both arrays have two elements, so the lookup must stop at the
    // count and miss the marker in second place.
    Skeleton skeleton = {1, names, bones};
    character.GetAnimationDriver()->skeleton = &skeleton;
    out = {9.0f, 9.0f, 9.0f, 9.0f};
    Character::GetMarkerBonePosition(&character, &out);
    EXPECT_EQ(out.x + out.y + out.z + out.w, 0.0f);  // the bone is not among the first one

    skeleton.boneCount = 2;
    Character::GetMarkerBonePosition(&character, &out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);

    // The first bone of a skeleton is a bone like any other.
    const uint64_t first[1] = {Character::kMarkerBoneName};
    // Guards against treating index 0 as not found, since here the marker is the very first bone.
    Skeleton single = {1, first, &bones[1]};
    character.GetAnimationDriver()->skeleton = &single;
    // Clearing the output keeps the 1.0 left by the previous call from passing for a fresh result.
    out = {};
    Character::GetMarkerBonePosition(&character, &out);
    EXPECT_EQ(out.x, 1.0f);
    character.GetAnimationDriver()->skeleton = nullptr;
}

}  // namespace

// A character turned a quarter about the vertical walks along world +x: its motion vector,
// in its own frame, points along its forward axis at the walk's speed, the world velocity the
// entity layer reads is the step's own, and once it arrives both are zero.
TEST_F(CharacterQueries, TheMotionVectorIsTheLocomotionStepInTheCharactersOwnFrame) {
    Character c;
    c.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c.transform.rotation = Quat{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    Vec4 motion{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(*c.GetMotionVector(&motion), Vec4{}) << "standing";

    MoveSettings walk;
    walk.moveMode = 0;
    // The goal lies 3 ahead along world +x, which is the turned character's local +z. The expected
    // local motion is therefore (0, 0, 1.5), and rotating it back gives (1.5, 0, 0).
    Locomotion::MoveTowards(&c, Vec4{3.0f, 0.0f, 0.0f, 1.0f}, walk);
    Locomotion::Step(&c, 0.5f);
    c.GetVelocity(&motion);
    EXPECT_NEAR(motion.x, 0.0f, 1e-5f);
    EXPECT_NEAR(motion.y, 0.0f, 1e-5f);
    EXPECT_NEAR(motion.z, 1.5f, 1e-5f) << "forward, at the walk's speed";
    EXPECT_EQ(motion.w, 0.0f);
    const Vec4 world = Transform::Rotate(&c.transform, motion);
    EXPECT_NEAR(world.x, Locomotion::GetStepVelocity(&c).x, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);

    // At 1.5 per second a half-second step covers 0.75, so the distance of 3 takes four steps.
    // With the one above these make five, leaving a step after arrival in which the motion must
    // read as zero.
    for (int i = 0; i < 4; ++i) Locomotion::Step(&c, 0.5f);
    EXPECT_EQ(*c.GetMotionVector(&motion), Vec4{}) << "arrived";
    Locomotion::Forget(&c);
}
