/*
 * Drives Character::UpdateTargetPosition and Character::UpdateReferenceLocation frame by frame and
 * checks the fields they leave on the character. The character starts at (2, 2), the target stands
 * at (10, 10) and the knowledge record places it at (12, 12), so a result of 10, 12 or something
 * between shows which source was used. Results stay on the character from one call to the next and
 * feed the following one, so a case that must stand alone first resets referenceLocation.
 * FollowTarget has to run before the reference can leave the character, because it supplies the
 * entry, the state object and the busy flag that the update needs.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/data/activity_postings.h"
#include "engine/navigation/path_network.h"
#include "engine/world/entity_now.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "world/tracker/target_group_job.h"
#include "world/tracker/tests/pursuit_fixture.h"

namespace {

// A record of the tracked subject: its handle, where it was last known and its kind.
class TargetRecord : public KnowledgeEntryBase {
public:
    // Fills the caller's storage and returns that same pointer, as the other getters with an out
    // parameter do. An empty handle here stands for a subject that is gone.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    // Init comes first because only the position is written afterwards; the remaining fields keep
    // what Init gave them.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = known;
        return out;
    }
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    bool IsKnown() const override { return true; }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t /*index*/) const override { return &(*out = seen); }
    EntityHandle subject;
    // Starts as never seen. That matters only when bit 0x02 of BusyFlags2 is set, where the age of
    // this stamp decides between the live placement and the known position.
    GameTime seen = kNeverTime;
    Vec4 known{};
    Vec4 motion{};
};

class TrackedKnowledge : public CharacterKnowledge {
public:
    // Returns whatever the test has put in entry, including null, which is how the case of a
    // character without a record is made.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

// A character whose blend toward the record's location the test sets.
class BlendCharacter : public Character {
public:
    float GetTargetBlend(const KnowledgeEntryBase* /*record*/) const override { return blend; }
    // A negative travel passes the question on to the base class, so 0 is still a usable answer of
    // its own.
    float NavigationDistance(const Vec4& point) const override {
        return travel >= 0.0f ? travel : Character::NavigationDistance(point);
    }
    void* GetHeldItem() const override { return held; }
    // Feeds the path blend: a stamp close to now pulls the path point toward the character, while
    // an old one has no effect.
    GameTime GetMovementChangeStamp() const override { return changed; }
    float blend = 0.0f;
    float travel = -1.0f;  // the surface's own answer unless set
    HeldItem* held = nullptr;
    GameTime changed = kNeverTime;
};

class TargetReference : public PursuitFixture {
protected:
    // The base SetUp runs before the characters are made. The record takes the target's handle, so
    // a test that replaces target_ must also set record_.subject again.
    void SetUp() override {
        PursuitFixture::SetUp();
        c_ = At<BlendCharacter>(2, 2, false);
        target_ = At<Character>(10, 10, false);
        auto* knowledge = new TrackedKnowledge;
        // The entry is borrowed: it points at the fixture's own record_, so changes a test makes
        // to record_ show up in the next update.
        knowledge->entry = &record_;
        c_->knowledge = knowledge;
        record_.subject = target_->GetHandle();
        record_.known = {12, 0, 12, 1};
    }
    void TearDown() override {
        // Registered paths are reached through static calls and would otherwise carry over into
        // the next test.
        PathNetwork::Reset();
        PursuitFixture::TearDown();
    }
    // The target's state object of the class the reference follows, at the target.
    void FollowTarget() {
        c_->registryEntry = &entry_;
        AttachedStateB* state = StateOf(target_);
        // Works on a private copy of the type record, so the membership bit added below does not
        // change the record that the registry hands to other users.
        stateType_ = std::make_unique<TypeRecord>(*TypeRegistry::RecordOf(AttachedStateB::Descriptor()));
        const uint32_t bit = GroupTargetClass()->record.bitIndex;
        // Membership is a bit set in 64-bit words: index 70, for example, is bit 6 of word 1. The
        // one being shifted must be 64 bits wide, since shifting a plain int by 32 or more is
        // undefined.
        stateType_->membership[bit / 64] |= uint64_t{1} << (bit % 64);
        // The state object now points into stateType_, which is a fixture member so that it lasts
        // beyond this call.
        state->typeRecord = stateType_.get();
        target_->attachedState = state;
        // Without the busy flag the reference is simply the state object's location, and the blend
        // is ignored.
        Character::SetBusy(c_, true);
    }

    BlendCharacter* c_ = nullptr;
    Character* target_ = nullptr;
    TargetRecord record_;
    EventPost entry_;
    std::unique_ptr<TypeRecord> stateType_;
};

TEST_F(TargetReference, TheTargetStandsWhereItsProbeSaysAndTheTrackerGivesItsDistance) {
    // Both region bits are set beforehand so that the checks below prove the update clears them,
    // not merely that they were clear already.
    Character::BusyFlags(c_) |= 0x80;
    Character::BusyFlags2(c_) |= 0x01;
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(Character::BusyFlags(c_) & 0x80, 0) << "region flag A starts clear";
    EXPECT_EQ(Character::BusyFlags2(c_) & 0x01, 0) << "region flag B starts clear";
    EXPECT_EQ(c_->targetLocation.position.x, 10.0f);
    EXPECT_EQ(c_->targetLocation.position.z, 10.0f);
    EXPECT_NE(c_->targetPositionFlags & 0x08, 0) << "on the surface, and no agent to ask";
    EXPECT_EQ(c_->targetPositionFlags & 0x04, 0) << "the surface holds it where it stands";
    // From (2, 2) to (10, 10) is 8 along each axis, so the distance is the root of 64 + 64, about
    // 11.31.
    EXPECT_NEAR(c_->targetDistance, std::sqrt(128.0f), 1e-4f);
    EXPECT_EQ(c_->regionStamp, kNeverTime) << "the answer asks for no stamp";

    // Off the floor the surface bit 0x08 goes, but the target's own position is still taken.
    target_->transform.position = {40, 0, 40, 1};  // off the floor
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x08, 0);
    EXPECT_EQ(c_->targetLocation.position.x, 40.0f);
}

TEST_F(TargetReference, WithoutALiveSubjectOnlyAPositionedRecordGivesADistance) {
    // Set to 1 first so that the update can be seen to clear it.
    c_->savedTargetValid = 1;
    record_.subject = EntityHandle{};
    record_.Kind = 7;
    c_->travel = 7.5f;  // a way there that kind 7 never asks for
    Character::UpdateTargetPosition(c_);
    // The 7.5 set above is ignored for this kind, and FLT_MAX marks that no distance is available.
    EXPECT_EQ(c_->targetDistance, FLT_MAX);
    EXPECT_EQ(c_->savedTargetValid, 0);
    EXPECT_EQ(c_->targetLocation.position.x, 0.0f) << "reset to the origin";

    record_.Kind = 0;  // a record that keeps a position
    c_->travel = 7.5f;
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(c_->targetDistance, 7.5f) << "the way to where the record last knew it";
    c_->travel = -1.0f;

    // Knowledge is held through its base type, so the cast is needed to reach entry. The handle is
    // still empty here, but now there is no record to fall back on either.
    static_cast<TrackedKnowledge*>(c_->knowledge)->entry = nullptr;
    c_->savedTargetValid = 1;
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(c_->savedTargetValid, 0) << "no record";
}

TEST_F(TargetReference, TheReferenceStaysOnTheCharacterUntilItFollowsATargetsState) {
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->referenceLocation.position.x, 2.0f) << "no coordinator entry";
    EXPECT_NE(Character::BusyFlags(c_) & 0x20, 0);
    FollowTarget();
    // The entry and the busy flag from FollowTarget stay in place, so the missing state object
    // alone keeps the reference on the character.
    target_->attachedState = nullptr;
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->publishedReference.position.x, 2.0f) << "no state object";
}

TEST_F(TargetReference, TheBlendPlacesTheReferenceBetweenTheStateAndTheRecord) {
    FollowTarget();
    struct Case {
        float blend;
        float x;
    };
    // The reference runs from the state at 10 to the record at 12: a blend of 0.5 gives 10 + 0.5 *
    // 2 = 11. A negative blend gives the same result as 0.
    for (const Case& c : {Case{0.0f, 10.0f}, Case{-1.0f, 10.0f}, Case{1.0f, 12.0f}, Case{0.5f, 11.0f}}) {
        c_->blend = c.blend;
        // A reference left by the previous case could be kept in place of the new one, which would
        // hide the effect of this blend.
        c_->referenceLocation = LocationRef{};  // no last frame to hold on to
        Character::UpdateReferenceLocation(c_);
        EXPECT_NEAR(c_->referenceLocation.position.x, c.x, 1e-4f) << c.blend;
        EXPECT_NEAR(c_->referenceLocation.position.z, c.x, 1e-4f) << c.blend;
    }
    // Last frame's reference stays while it is as near the target and as cheap to reach.
    c_->blend = 1.0f;
    // A blend of 1 alone would give 12, but the loop's last case left 11, which is nearer the
    // target at 10 and so stays.
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 11.0f, 1e-4f) << "the nearer one of last frame";
    c_->blend = 0.5f;
    // The reverse case: the seeded 12 is farther from the target than the new 11, so it is
    // replaced.
    c_->referenceLocation = LocationRef::FromPoint({12, 0, 12, 1});
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 11.0f, 1e-4f) << "a farther one of last frame goes";

    Character::SetBusy(c_, false);
    c_->blend = 1.0f;
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->referenceLocation.position.x, 10.0f) << "not busy: the state object's location";
}

TEST_F(TargetReference, ThePublishedReferenceLeadsAlongTheRecordsMotionFadedNearTheCharacter) {
    FollowTarget();
    // Seen from (2, 2) the line to the reference runs along (1, 1), and (1, -1) is square to it,
    // so the whole motion counts as lateral. Seen from (12, 16) the line runs along z, so only the
    // x part is lateral, and half of it gives 12.5.
    record_.motion = {1, 0, -1, 0};  // the subject itself reports no motion
    struct Case {
        float blend;
        Vec4 standing;
        float x, z;
    };
    // Far off, all the motion across the line to the character leads the reference; 4 units
    // away only half of it does, and the part toward the character stops at the stand-off.
    for (const Case& k : {Case{1.0f, {2, 0, 2, 1}, 13.0f, 11.0f}, Case{0.5f, {2, 0, 2, 1}, 12.5f, 11.5f},
                          Case{1.0f, {12, 0, 16, 1}, 12.5f, 12.0f}}) {
        c_->blend = k.blend;
        c_->transform.position = k.standing;
        c_->referenceLocation = LocationRef{};
        Character::UpdateReferenceLocation(c_);
        const Vec4 raw = c_->referenceLocation.position;
        // The expected values are written as if the raw reference were at 12, and this term shifts
        // them to where it really is. With a blend of 0.5 the raw x is 11, so the check is 12.5 -
        // 1 = 11.5: the lead itself has shrunk to 0.5 along with the blend.
        EXPECT_NEAR(c_->publishedReference.position.x, k.x + (raw.x - 12.0f), 1e-3f) << k.blend;
        EXPECT_NEAR(c_->publishedReference.position.z, k.z + (raw.z - 12.0f), 1e-3f) << k.blend;
    }
}

TEST_F(TargetReference, AFailedValidationKeepsLastFramesReference) {
    FollowTarget();
    c_->blend = 1.0f;
    Character::UpdateReferenceLocation(c_);
    // Taken by value, because the next update works on the same field.
    const LocationRef previous = c_->referenceLocation;
    record_.known = {60, 0, 60, 1};  // far off the navigation data
    c_->transform.position = {70, 0, 70, 1};
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->referenceLocation.position, previous.position);
    EXPECT_EQ(c_->publishedReference.position, previous.position);
}

TEST_F(TargetReference, ATargetFarFromItsSurfaceOnAPathTakesItsReferenceFromThePath) {
    FollowTarget();
    NavPath shortPath;
    shortPath.count = 2;
    shortPath.points[0] = {4, 0, 4, 1};
    shortPath.points[1] = {6, 0, 4, 1};  // 2 long: shorter than the end margin limit
    shortPath.flags = NavPath::kUsable;
    PathNetwork::Register(0x77, &shortPath);
    // A route alone is not enough to use the path: the target must also count as far from its
    // surface, which the raised state below brings about.
    target_->path.count = 2;  // the target walks a route
    // It stands high above its place on the surface.
    StateOf(target_)->location.position.y = 3.0f;
    Character::UpdateReferenceLocation(c_);
    // Two separate bits are checked: 0x01 remains once the network is emptied, while 0x02 is set
    // only when a path really supplied the reference.
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0x03) << "on a path, the reference from it";
    EXPECT_EQ(c_->pathOwnerId, 0x77u);
    EXPECT_NEAR(c_->pathTransform.position.x, 5.0f, 1e-4f) << "half way along a short path";
    // The path runs toward +x, so a push along it ends beyond the midpoint at 5.
    EXPECT_GT(c_->referenceLocation.position.x, 5.0f) << "pushed along the path's direction";
    EXPECT_EQ(c_->publishedReference.position, c_->referenceLocation.position);

    PathNetwork::Reset();  // no path at all: the blend places the reference
    // With no earlier reference to fall back on, a failed validation shows up as an invalid
    // location.
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0x01);
    EXPECT_EQ(c_->pathOwnerId, 0u);
    EXPECT_FALSE(LocationRef::IsValid(c_->referenceLocation))
        << "the raised state's place fails validation: last frame's (none) stays";
}

TEST_F(TargetReference, ACoordinatorGrantingTheKeepKeyKeepsTheSnappedPathPoint) {
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    c_->team = 3;
    Character::JoinCoordinator(c_);
    // Holding this key is the one difference in setup that turns off the push along the path. The
    // assertion ends the test if the key is refused, since the later checks would then measure the
    // pushed case.
    ASSERT_TRUE(ActorCoordinator::TryTakeKey(Character::GetCoordinator(c_), c_, 0x150d50340ed615b9));
    FollowTarget();
    NavPath shortPath;
    shortPath.count = 2;
    shortPath.points[0] = {4, 0, 4, 1};
    shortPath.points[1] = {6, 0, 4, 1};
    shortPath.flags = NavPath::kUsable;
    PathNetwork::Register(0x77, &shortPath);
    target_->path.count = 2;
    StateOf(target_)->location.position.y = 3.0f;
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0x03);
    // Same path and same raised target as in the case without the key, but the reference now stays
    // on the path point itself.
    EXPECT_NEAR(c_->referenceLocation.position.x, c_->pathTransform.position.x, 1e-4f) << "no push";
    c_->registryEntry = nullptr;
    CoordinatorRegistry::Clear(registry);
}

TEST_F(TargetReference, ARecentMovementChangeBlendsThePathPointTowardTheCharacter) {
    FollowTarget();
    NavPath longPath;
    longPath.count = 2;
    longPath.points[0] = {4, 0, 4, 1};
    longPath.points[1] = {16, 0, 4, 1};
    longPath.flags = NavPath::kUsable;
    PathNetwork::Register(0x78, &longPath);
    target_->path.count = 2;
    StateOf(target_)->location.position.y = 3.0f;
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->pathTransform.position.x, 10.0f, 1e-4f) << "the point nearest the target";
    // The path point nearest the target is x = 10 and the one nearest the character is the end at
    // x = 4, so half way between them is (10 + 4) / 2 = 7.
    c_->changed = NowOf(c_);
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->pathTransform.position.x, 7.0f, 1e-4f) << "half way toward the character's point";
    // GameTime keeps whole units in its upper 32 bits, so an age of 300 units is 300 shifted up by
    // 32.
    c_->changed = NowOf(c_) - (GameTime{300} << 32);
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->pathTransform.position.x, 10.0f, 1e-4f) << "a change 300 units old no longer counts";
}

// The carried item, the activity object and the type decide how the published reference leads.
TEST_F(TargetReference, TheItemTheActivityAndTheTypeShapeTheLead) {
    FollowTarget();
    record_.motion = {1, 0, -1, 0};
    c_->blend = 1.0f;
    HeldItem item{};
    c_->held = &item;
    CharacterTypeRecord type;
    c_->typeRef.typeRecord = &type;
    ActivityObject activity{};
    // Only the address of this integer matters: it is the key under which the activity is
    // registered and then found through the character's indexed record.
    int64_t object = 0;
    ActivityObjects::Register(&object, &activity);
    c_->indexedRecordIndex = ActivityTable::Allocate();
    Character::SetIndexedRecordObject(c_, &object);
    // Returns the published reference minus the raw one, so the expected leads do not depend on
    // where the blend placed the reference. Clearing referenceLocation keeps the calls independent
    // of each other.
    auto lead = [&](const Vec4& standing) {
        c_->transform.position = standing;
        c_->referenceLocation = LocationRef{};
        Character::UpdateReferenceLocation(c_);
        return c_->publishedReference.position - c_->referenceLocation.position;
    };
    auto expectLead = [](const Vec4& got, float x, float z, const char* what) {
        EXPECT_NEAR(got.x, x, 1e-3f) << what;
        EXPECT_NEAR(got.z, z, 1e-3f) << what;
    };
    expectLead(lead({2, 0, 2, 1}), 1.0f, -1.0f, "an item without the property leads as no item");
    expectLead(lead({12, 0, 16, 1}), 0.5f, 0.0f, "4 units off: half the lateral term");
    activity.lateral = 1;
    expectLead(lead({12, 0, 16, 1}), 1.0f, 0.0f, "the activity keeps the whole lateral term");
    item.kind = 20;
    // The character is on the +z side of the reference, so the floor of 0.5 toward it appears as
    // +0.5 in z, on top of the lateral 1 in x.
    expectLead(lead({12, 0, 16, 1}), 1.0f, 0.5f, "a kind-20 item approaches at least its floor");
    type.flagWord = 0x1000;
    // The activity still asks for the whole lateral term, yet the type's bit overrides it. What is
    // left is 0.5 toward (2, 2), which is 0.5 / 1.4142 = 0.3536 on each axis, both negative.
    expectLead(lead({2, 0, 2, 1}), -0.3536f, -0.3536f, "the type drops the lateral term, the floor stays");
    item.kind = 0;
    // Kind and type bit are put back to 0 so that property 204 alone explains the result. At -1 it
    // removes the lateral part as well, although the same standing point gave (1, -1) at the
    // start.
    item.values[0] = {204, 0, {-1, 0, 0, 0}};
    item.valueCount = 1;
    type.flagWord = 0;
    expectLead(lead({2, 0, 2, 1}), 0.0f, 0.0f, "an approach property not above 0: no lead");
    // The activity and its key are locals of this test, so the registration must not outlast it.
    ActivityObjects::Reset();
    PlacementTable::ResetRecords();
}

TEST_F(TargetReference, TheItemsSmoothingRateDrivesTheOffsetAndANegativeOneHoldsIt) {
    FollowTarget();
    record_.motion = {1, 0, -1, 0};
    c_->blend = 1.0f;
    HeldItem item{};
    c_->held = &item;
    auto* const ownClock = c_->clock;
    // A copy is altered rather than the character's own clock, so the long frame stays within this
    // test.
    EntityClock clock = *ClockOf(c_);
    clock.elapsed = GameTime{1} << 31;  // a frame of half a second
    c_->clock = &clock;
    // Each call starts from an offset of 0.25 and no speed, so the rate alone, given as property
    // 205, accounts for the change.
    auto offsetAfter = [&](float rate) {
        item.values[0] = {205, 0, {rate, 0, 0, 0}};
        item.valueCount = 1;
        c_->referenceOffset = {0.25f, 0, 0, 0};
        c_->referenceOffsetRate = {};
        c_->referenceLocation = LocationRef{};
        Character::UpdateReferenceLocation(c_);
        return c_->referenceOffset;
    };
    EXPECT_EQ(offsetAfter(-1.0f).x, 0.25f) << "held where it was";
    EXPECT_EQ(offsetAfter(-1.0f).z, 0.0f);
    const Vec4 still = offsetAfter(0.0f);
    EXPECT_NEAR(still.x, 0.25f, 1e-5f) << "a zero rate springs nowhere";
    // Its own motion carries on: a rate term of 1 over half a second moves it by 0.5.
    item.values[0] = {205, 0, {0, 0, 0, 0}};
    c_->referenceOffset = {0.25f, 0, 0, 0};
    c_->referenceOffsetRate = {1, 0, 0, 0};
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceOffset.x, 0.75f, 1e-5f);
    // The speed is still 1 after the frame: a zero rate neither pulls toward the goal nor slows
    // the offset down.
    EXPECT_NEAR(c_->referenceOffsetRate.x, 1.0f, 1e-5f);
    // A quick rate over half a second brings it all but onto the goal: the lead of (1, -1).
    const Vec4 quick = offsetAfter(50.0f);
    EXPECT_NEAR(quick.x, 1.0f, 1e-3f);
    EXPECT_NEAR(quick.z, -1.0f, 1e-3f);
    // The character outlives the local clock, so its own one must be back before the test body
    // ends.
    c_->clock = ownClock;
}

TEST_F(TargetReference, WithOptionCopyAOnlyARecentSightingGivesTheLivePlacement) {
    // This bit makes the record's last-seen stamp count. In the results 10 means the live
    // placement and 12 the record's known position, so the limit lies somewhere between the ages
    // 10 and 60.
    Character::BusyFlags2(c_) |= 0x02;
    struct Case {
        const char* name;
        GameTime age;
        float x;
    };
    const Case cases[] = {
        {"seen 10 units ago: where it stands", GameTime{10} << 32, 10.0f},
        {"seen 60 units ago: where the record last knew it", GameTime{60} << 32, 12.0f},
    };
    for (const Case& k : cases) {
        record_.seen = NowOf(c_) - k.age;
        Character::UpdateTargetPosition(c_);
        EXPECT_EQ(c_->targetLocation.position.x, k.x) << k.name;
    }
    record_.seen = kNeverTime;
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(c_->targetLocation.position.x, 12.0f) << "never seen";
    // The stamp is still kNeverTime here, which shows that without the bit it is not considered at
    // all.
    Character::BusyFlags2(c_) &= ~0x02;
    Character::UpdateTargetPosition(c_);
    EXPECT_EQ(c_->targetLocation.position.x, 10.0f) << "without the option a known record is live";
}

TEST_F(TargetReference, APathTargetOffTheNavigationDataTakesNoPath) {
    FollowTarget();
    NavPath path;
    path.count = 2;
    path.points[0] = {4, 0, 4, 1};
    path.points[1] = {16, 0, 4, 1};
    path.flags = NavPath::kUsable;
    PathNetwork::Register(0x79, &path);
    target_->path.count = 2;
    // The state is raised by 3 as in the path cases, and a usable path and a route are both
    // present, so the lack of a surface below is what keeps the path from being used.
    StateOf(target_)->location = LocationRef::At({40, 3, 40, 1});
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0) << "no polygon under the target: not far from a surface";
    EXPECT_EQ(c_->pathOwnerId, 0u);
}

// A carrier target: it counts as far from its surface while it carries someone, what it rides
// raises the reference, and a character in front of it that sees it from region B refers to
// its driver.
TEST_F(TargetReference, ACarrierTargetIsSeenThroughWhatItCarriesRidesAndWhoDrivesIt) {
    target_ = At<CharacterVariantB>(10, 10, false);
    // The record must name the new target before FollowTarget runs, which in turn attaches the
    // state object to whatever target_ points at.
    record_.subject = target_->GetHandle();
    FollowTarget();
    auto* carrier = static_cast<CharacterVariantB*>(target_);
    NavPath path;
    path.count = 2;
    path.points[0] = {4, 0, 4, 1};
    path.points[1] = {16, 0, 4, 1};
    path.flags = NavPath::kUsable;
    PathNetwork::Register(0x7a, &path);
    target_->path.count = 2;
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0) << "on its surface and carrying nobody";
    Character* driver = At<Character>(14, 14, false);
    // The state is not raised in this test, so an occupied slot alone makes the target count as
    // far from its surface.
    carrier->occupantSlots[0] = driver->GetHandle();
    Character::UpdateReferenceLocation(c_);
    EXPECT_EQ(c_->targetPositionFlags & 0x03, 0x03) << "carrying its driver: far, on the path";
    EXPECT_EQ(c_->pathOwnerId, 0x7au);
    // Path and route are removed so that the blend, left at 0, places the reference in the
    // remaining checks.
    PathNetwork::Reset();
    target_->path.count = 0;

    // Not in front of it (the carrier faces +z, the character stands at -z of it).
    Character::BusyFlags2(c_) |= 0x01;
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 10.0f, 1e-4f) << "the carrier's own place";
    // Three units along +z from the carrier puts the character in front of it. Region flag B is
    // still set from above, since this update does not clear it as UpdateTargetPosition does.
    c_->transform.position = {10, 0, 13, 1};
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 14.0f, 1e-4f) << "in front: the driver's place";
    carrier->occupantSlots[0] = EntityHandle{};
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 10.0f, 1e-4f) << "a carrier without a driver";
    // The driver is back and the character still stands in front, so the cleared flag alone brings
    // the reference back to the carrier.
    carrier->occupantSlots[0] = driver->GetHandle();
    Character::BusyFlags2(c_) &= ~0x01;
    c_->referenceLocation = LocationRef{};
    Character::UpdateReferenceLocation(c_);
    EXPECT_NEAR(c_->referenceLocation.position.x, 10.0f, 1e-4f) << "without region flag B";
    carrier->occupantSlots[0] = EntityHandle{};
}

}  // namespace
