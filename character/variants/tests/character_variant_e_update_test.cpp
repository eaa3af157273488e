/*
 * Takes a spawned variant-E character through the steps of its frame update, from the alert scan,
 * channel drive and facing rule to group engagement and the re-spawn of its entry object. Tests
 * either prepare fields and call one step directly, or run the whole update to show that the step
 * takes part in it. In most of the fixtures' tests the character's knowledge is replaced by a
 * recording one, and what it perceived is the evidence. Session mode, player pointers, team
 * relations and scan tables are shared by the process, so tear-down puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character_type_ref.h"
#include "character/class/query_components.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/variant_e_fixture.h"
#include "character/variants/tests/variant_fixture.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/paired_point_scan.h"
#include "engine/navigation/movement_body.h"
#include "engine/platform/session.h"
#include "engine/spatial/swept_probe.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_now.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/events/spawn_from_definition.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/navigation_helper.h"

namespace {

constexpr uint64_t kEntryKey = 0x5eed0e0e0e0e0e02;
// Set-up makes team 10 an ally of the character and says nothing about team 9, whose members the
// scan then treats as worth noting.
constexpr uint8_t kOtherTeam = 9;
constexpr uint8_t kAlliedTeam = 10;

// A record about one subject, valid or not.
class AboutRecord : public KnowledgeEntryBase {
public:
    AboutRecord(const EntityHandle& subject, bool valid) : subject_(subject), valid_(valid) {}
    bool IsValid() const override { return valid_; }
    // Assigns through the pointer and returns that same pointer, so the caller gets its own handle
    // back, filled in.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject_); }

private:
    EntityHandle subject_;
    bool valid_;
};

// What the character perceived, and whether the world lock was held shared when it did.
struct Perceived {
    EntityHandle subject;
    int32_t kind;
    uint8_t flags;
    bool underWorldLock;
};

class RecordingKnowledge : public ActorKnowledge {
public:
    // The alert scan does nothing while this flag is clear, so it is on by default and
    // AlertScanGates clears it for one case.
    RecordingKnowledge() : ActorKnowledge(0) { Flags = kFlagA; }
    void Perceive(const TrackedRecord* descriptor) override {
        // Descriptors arrive by base pointer. One of another type fails the test here instead of
        // being read as the wrong layout.
        const auto* record = dynamic_cast<const TrackedRecordB*>(descriptor);
        ASSERT_NE(record, nullptr);
        // The lock depth has to be sampled during the call, because the scan has released the lock
        // by the time the test looks. Without a manager the answer is false.
        WorldEntityManager* manager = GetWorldEntityManager();
        perceived.push_back({record->perception.subjectHandle, record->kind, record->flags,
                             manager != nullptr && manager->worldLock.SharedDepthOfThisThread() > 0});
    }
    // The list is whatever starts at head, and it is empty when head is null. The active range is
    // the same list. Overriding these names hides the base class's other overloads, which the
    // using lines bring back.
    void Begin(Iterator* out) const override { *out = head; }
    void End(Iterator* out) const override { *out = nullptr; }
    void BeginActive(Iterator* out) const override { *out = head; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::End;
    using ActorKnowledge::EndActive;

    std::vector<Perceived> perceived;
    // Not owned. Tests point it at a record on their own stack and set it back to null before that
    // record goes away.
    KnowledgeEntryBase* head = nullptr;
};

// Holds the facing target the test gives it.
class FacingController : public EntityController {
public:
    bool GetFacingTarget(Transform* out) const override {
        *out = target;
        return true;
    }
    Transform target{};
};

// Comparing directions instead of quaternions ignores the sign, since q and -q are the same
// rotation, and any roll about the forward axis.
Vec4 ForwardOf(const Quat& q) {
    Transform frame{};
    frame.rotation = q;
    return Transform::Forward(&frame);
}

// The vector must not have zero length. The fourth component is scaled too, so directions are
// passed with it at 0.
Vec4 Unit(const Vec4& v) {
    return v * (1.0f / Length3(v));
}

class VariantEUpdateTest : public VariantFixture {
public:
    void SetUp() override {
        VariantFixture::SetUp();
        CharacterVariantE::ResetUpdateCounts();
        PairedPointScan::Reset();
        InteractionPoints::Reset();
        savedSessionMode_ = GetSessionMode();
        clock_.elapsed = Units(1);  // one second a frame
        entry_ = VariantEEntry{};
        // The two radii lie far apart, so a scan that used the engaged one by mistake would also
        // note the character standing at 7.
        entry_.alertRadius = 5.0f;
        entry_.alertRadiusEngaged = 100.0f;
        NameRegistry::Register(kEntryKey, &entry_);
        SpawnDataFixture::Describe(&params_, CharacterVariantE::kTypeHash, 0);
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantE::kEntryKeyParameter,
                               TypedValue::MakeKey(kEntryKey));
        e_ = Spawned<CharacterVariantE>(nullptr);
        // At the origin with no rotation, another character's x is its distance and forward is +z.
        // The expected values below rely on both.
        e_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        e_->transform.rotation = Quat{};
        // The spawned knowledge is freed before its pointer is overwritten. The replacement takes
        // its place in the character, and knowledge_ merely observes it.
        delete e_->knowledge;
        knowledge_ = new RecordingKnowledge;
        e_->knowledge = knowledge_;
        TeamRelations::SetAllied(TeamRelations::GetTable(), e_->team, kAlliedTeam, true);
    }
    void TearDown() override {
        // The relation table outlives the test, so the alliance is undone here. It has to happen
        // before the characters are cleared, because the team is read from one of them, and the
        // player pointers are dropped first for the same reason.
        TeamRelations::SetAllied(TeamRelations::GetTable(), e_->team, kAlliedTeam, false);
        SetLocalPlayerRecord(nullptr);
        SetPlayerCharacter(nullptr);
        SetSessionMode(savedSessionMode_);
        PairedPointScan::Reset();
        InteractionPoints::Reset();
        owned_.clear();
        NameRegistry::Unregister(kEntryKey);
        VariantFixture::TearDown();
    }

    // A character in the world pool at x with a snapshot of the given flags.
    Character* Other(float x, uint8_t team, uint16_t snapshotFlags = 0, bool snapshot = true) {
        Character* other = Spawn<Character>(x);
        other->team = team;
        // The character keeps a raw pointer to its snapshot. Holding each one through its own
        // unique_ptr keeps its address fixed when the vector grows.
        snapshots_.push_back(std::make_unique<CharacterSnapshot>());
        snapshots_.back()->flags = snapshotFlags;
        snapshots_.back()->transform.position = other->transform.position;
        if (snapshot) other->attachedState = snapshots_.back().get();
        Settle();
        return other;
    }
    // The window counts as running while its end lies ahead of the character's clock, here by 10
    // seconds.
    void OpenWindow() { e_->timedWindowEnd = NowOf(e_) + Units(10); }
    std::vector<EntityHandle> NotedSubjects() const {
        std::vector<EntityHandle> subjects;
        for (const Perceived& p : knowledge_->perceived) subjects.push_back(p.subject);
        return subjects;
    }

    VariantEEntry entry_;
    CharacterVariantE* e_ = nullptr;
    RecordingKnowledge* knowledge_ = nullptr;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots_;
    int32_t savedSessionMode_ = 0;
};

// ---- the alert scan ----

TEST_F(VariantEUpdateTest, AlertScanNotesOnlyOtherTeamsStrictlyInsideTheRadiusUnderTheWorldLock) {
    // Session mode 3 and a running window are both needed for the pool walk. Each of the other
    // characters placed below fails exactly one condition, which leaves the one at 3.0.
    SetSessionMode(3);
    OpenWindow();
    Character* hostile = Other(3.0f, kOtherTeam);
    Other(3.5f, kAlliedTeam);                                           // allied
    Other(5.0f, kOtherTeam);                                            // on the radius: not inside
    Other(7.0f, kOtherTeam);                                            // outside
    Other(2.0f, kOtherTeam, 0x400);                                     // snapshot left out
    Other(2.5f, kOtherTeam, 0, false);                                  // no snapshot
    Other(1.5f, kOtherTeam)->worldFlags |= Character::kPlayerTeamFlag;  // announced
    // A value the scan would not write, so the later comparison with the current time proves that
    // the scan stamped it.
    e_->lastAlertStamp = kNeverTime;

    e_->ScanForAlerts();

    ASSERT_EQ(knowledge_->perceived.size(), 1u);
    const Perceived& noted = knowledge_->perceived[0];
    EXPECT_EQ(noted.subject, hostile->GetHandle());
    EXPECT_EQ(noted.kind, 2);
    // Both bits of the mask must be set; the remaining flag bits are not looked at.
    EXPECT_EQ(noted.flags & 0x18, 0x18);
    EXPECT_TRUE(noted.underWorldLock) << "the pool is walked under the world lock";
    EXPECT_EQ(e_->lastAlertStamp, NowOf(e_));
    // The lock was held when the subject was noted and must be fully released once the scan
    // returns.
    EXPECT_EQ(GetWorldEntityManager()->worldLock.SharedDepthOfThisThread(), 0);
}

// One hostile stands in range throughout, so a case that notes nobody can only be explained by the
// gate it closes.
TEST_F(VariantEUpdateTest, AlertScanGates) {
    Character* hostile = Other(3.0f, kOtherTeam);
    struct Case {
        const char* name;
        int32_t sessionMode;
        bool window;
        bool knowledgeFlag;
        size_t noted;
    };
    const Case cases[] = {
        {"scans in session mode 3 with the window running", 3, true, true, 1},
        {"no pool walk outside session mode 3", 0, true, true, 0},
        {"no module and the window closed: no scan", 3, false, true, 0},
        {"knowledge flag 1 clear: no scan", 3, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knowledge_->perceived.clear();
        SetSessionMode(c.sessionMode);
        e_->timedWindowEnd = c.window ? NowOf(e_) + Units(10) : kNeverTime;
        knowledge_->Flags = c.knowledgeFlag ? ActorKnowledge::kFlagA : 0;
        e_->ScanForAlerts();
        EXPECT_EQ(knowledge_->perceived.size(), c.noted);
        if (c.noted == 1) {
            EXPECT_EQ(knowledge_->perceived[0].subject, hostile->GetHandle());
        }
    }
}

// The player stands at 100 while the alert radius is 5, so a pool walk at that radius would miss
// it. It is noted on the strength of the window and the local record's flags.
TEST_F(VariantEUpdateTest, TheLocalPlayerIsNotedAtAnyDistanceWhileTheWindowRunsOrIsForcedOpen) {
    Character* player = Other(100.0f, kOtherTeam);
    SetPlayerCharacter(player);
    LocalPlayerRecord local{};
    SetLocalPlayerRecord(&local);
    struct Case {
        const char* name;
        bool running;
        bool forced;
        uint32_t localFlags;
        bool noted;
    };
    const Case cases[] = {
        {"window running", true, false, 0, true},
        {"window forced open", false, true, 0, true},
        {"the record flagged out", true, false, 0x2, false},
        {"the record's other flag out", true, false, 0x4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knowledge_->perceived.clear();
        e_->timedWindowEnd = c.running ? NowOf(e_) + Units(10) : kNeverTime;
        // Overwrites the whole flag byte, so a case with forced false also clears what the case
        // before it set.
        e_->variantFlagsB = c.forced ? CharacterVariantE::kWindowForcedOpen : 0;
        local.flags = c.localFlags;
        e_->ScanForAlerts();
        // The comparison holds only when the player is the single subject noted.
        EXPECT_EQ(NotedSubjects() == std::vector<EntityHandle>{player->GetHandle()}, c.noted);
    }
}

// ---- the channel drive ----

TEST_F(VariantEUpdateTest, ChannelDriveLowersAfterItsDelayAndAlwaysSendsTheWholePart) {
    struct Case {
        const char* name;
        bool on;
        float level;
        float elapsed;
        float expectedLevel;
        float sent;  // what channel 3 holds after; 7 is what the test left there
    };
    // A frame lasts 1 second and the rate is 0.5, so 2.9 falls to 2.4 and 2 is sent. In the third
    // case the elapsed time of -0.5 plus the frame is 0.5, still under the delay of 1: the level
    // holds, yet 2 is sent again. Fractions are dropped, not rounded.
    const Case cases[] = {
        {"level 0 stays 0 and 0 is sent", true, 0.0f, 5.0f, 0.0f, 0.0f},
        {"past the delay it falls by rate x dt", true, 2.9f, 5.0f, 2.4f, 2.0f},
        {"within the delay it holds", true, 2.9f, -0.5f, 2.9f, 2.0f},
        {"drive off: nothing changes or is sent", false, 2.9f, 5.0f, 2.9f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel starts at 7, which no running case sends, so a 7 afterwards means that
        // nothing was sent.
        Entity::SetChannelValue(e_, CharacterVariantE::kDriveChannel, 7.0f, 0);
        e_->variantFlagsA = c.on ? CharacterVariantE::kChannelDriveOn : 0;
        e_->channelLevel = c.level;
        e_->channelElapsed = c.elapsed;
        e_->channelDelay = 1.0f;
        e_->channelRate = 0.5f;
        e_->UpdateChannelDrive();
        EXPECT_FLOAT_EQ(e_->channelLevel, c.expectedLevel);
        EXPECT_FLOAT_EQ(Entity::GetChannelValue(e_, CharacterVariantE::kDriveChannel), c.sent);
    }
}

// ---- the event source ----

TEST_F(VariantEUpdateTest, ReportEventSourceForgetsTheSourceAndAddsARecordOnlyWhenNoneIsValid) {
    Character* source = Other(4.0f, kOtherTeam);
    struct Case {
        const char* name;
        bool knownValid;
        size_t added;
    };
    // A record about the source exists in both cases and only its validity differs. An invalid
    // record counts as not knowing the source.
    const Case cases[] = {{"already known", true, 0}, {"not known", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutRecord known(source->GetHandle(), c.knownValid);
        knowledge_->head = &known;
        knowledge_->perceived.clear();
        e_->eventSource = source->GetHandle();
        e_->variantFlagsB = CharacterVariantE::kEventSourceNoted;
        // Read anew for each case because the count keeps running, and one stimulus is expected
        // whether or not a record is added.
        const int32_t posted = StimulusRing::PostedCount();

        e_->ReportEventSource();

        EXPECT_EQ(StimulusRing::PostedCount(), posted + 1);
        EXPECT_EQ(knowledge_->perceived.size(), c.added);
        if (c.added == 1) {
            EXPECT_EQ(knowledge_->perceived[0].kind, 4);
        }
        // The handle and its flag are cleared together, so a report is made once per noted source.
        EXPECT_FALSE(e_->eventSource.IsValid());
        EXPECT_EQ(e_->variantFlagsB & CharacterVariantE::kEventSourceNoted, 0);
        EXPECT_EQ(e_->lastEventSourceStamp, NowOf(e_));
        knowledge_->head = nullptr;
    }
}

// The source has no snapshot attached, so the report leaves the handle, the flag and the stamp
// exactly as they were.
TEST_F(VariantEUpdateTest, ASourceWithoutAStateObjectStaysStored) {
    Character* source = Other(4.0f, kOtherTeam, 0, false);
    e_->eventSource = source->GetHandle();
    e_->variantFlagsB = CharacterVariantE::kEventSourceNoted;
    e_->lastEventSourceStamp = kNeverTime;

    e_->ReportEventSource();

    EXPECT_EQ(e_->eventSource, source->GetHandle());
    EXPECT_NE(e_->variantFlagsB & CharacterVariantE::kEventSourceNoted, 0);
    EXPECT_EQ(e_->lastEventSourceStamp, kNeverTime);
}

// ---- the facing rule ----

TEST_F(VariantEUpdateTest, FacingRule) {
    FacingController controller;
    controller.armed = 1;
    e_->controller = &controller;
    // A rotation quaternion holds the sine of half the angle, so this stands for a turn of 0.5
    // radians. The check at the end doubles the arcsine to get the 0.5 back.
    const float turnedBack = std::sin(0.5f * 0.5f);  // the largest turn back, in radians' sine
    struct Case {
        const char* name;
        int32_t controlMode;
        bool turnLimit;
        Vec4 desired;         // the desired direction
        Vec4 applied;         // the applied forward expected
        bool desiredRebuilt;  // the desired rotation is rebuilt from the same direction
    };
    const Vec4 right45 = Unit(Vec4{1.0f, 0.0f, 1.0f, 0.0f});
    // The applied facing is levelled and never points behind: (0.71, 0, -0.71) has its z flipped
    // to give (0.71, 0, 0.71), and (1, 1, 1) loses its y and is scaled back to the same direction.
    // The desired rotation keeps the direction that was asked for.
    const Case cases[] = {
        {"control mode 1 follows the current forward", 1, true, Vec4{1, 0, 0, 0}, Vec4{0, 0, 1, 0}, true},
        {"a level direction with the limit on: p = 0", 0, true, right45, right45, true},
        {"straight behind is mirrored ahead", 0, false, Vec4{0, 0, -1, 0}, Vec4{0, 0, 1, 0}, true},
        {"behind and to the side mirrors across the side", 0, false, Unit(Vec4{1, 0, -1, 0}), right45, true},
        {"pointing up without the limit: levelled", 0, false, Unit(Vec4{1, 1, 1, 0}), right45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entry_.controlMode = c.controlMode;
        // The switch is static and so applies to every variant-E character, which is why each case
        // sets it before updating.
        CharacterVariantE::turnLimitSwitch = c.turnLimit ? 1 : 0;
        Quat::FromDirection(&controller.target.rotation, c.desired, Vec4{0, 1, 0, 0}, Quat::kLookAlong);
        e_->UpdateFacing(0);
        const Vec4 applied = ForwardOf(e_->appliedFacing.rotation);
        // Two unit directions that agree have a dot product of 1. The tolerance of 0.0001 allows
        // about 0.014 radians, or 0.8 degrees.
        EXPECT_NEAR(Dot3(applied, c.applied), 1.0f, 1e-4f);
        if (c.desiredRebuilt) {
            EXPECT_NEAR(Dot3(ForwardOf(e_->facingTarget.rotation), c.desired), 1.0f, 1e-4f);
        }
    }
    // Pointing up and to the side with the limit on: the heading turns back toward the forward.
    entry_.controlMode = 0;
    CharacterVariantE::turnLimitSwitch = 1;
    const Vec4 up = Unit(Vec4{1, 1, 1, 0});
    Quat::FromDirection(&controller.target.rotation, up, Vec4{0, 1, 0, 0}, Quat::kLookAlong);
    e_->UpdateFacing(0);
    const Vec4 applied = ForwardOf(e_->appliedFacing.rotation);
    EXPECT_NEAR(applied.y, 0.0f, 1e-5f) << "the applied facing stays level";
    // At 45 degrees the product with forward is 0.707. It has to exceed that by more than 0.01, so
    // a heading that was merely levelled does not pass.
    EXPECT_GT(Dot3(applied, Vec4{0, 0, 1, 0}), Dot3(right45, Vec4{0, 0, 1, 0}) + 0.01f);
    EXPECT_LT(std::acos(Dot3(applied, right45)), 2.0f * std::asin(turnedBack) + 1e-3f);
    EXPECT_LT(Dot3(ForwardOf(e_->facingTarget.rotation), up), 1.0f - 1e-4f)
        << "the desired rotation turns too";
    // The controller lives on this test's stack, so it is detached before the character is torn
    // down.
    e_->controller = nullptr;
}

// ---- the paired-point scan ----

bool g_lockedDuringTest = true;
// The scan takes a plain function that receives only an index, so the test and its callback share
// state through globals. They keep their values between runs and have to be set before each scan.
int32_t g_visibilityCalls = 0;
uint16_t g_hiddenPoint = 0xffff;

// Stands in for the visibility test and checks the locks from inside the scan: the table lock
// shared and the scan lock exclusive, both held by this thread. One failed call keeps the result
// false for good.
bool VisibleUnderBothLocks(int32_t index) {
    ++g_visibilityCalls;
    g_lockedDuringTest = g_lockedDuringTest && PairedPointScan::TableLock()->SharedDepthOfThisThread() > 0 &&
                         PairedPointScan::ScanLock()->IsHeldExclusiveByThisThread();
    return index != g_hiddenPoint;
}

// Facing +z from the origin, point 901 is straight ahead at 2 and 902 is about 7 degrees off at
// 2.5. Point 905 is only 2.1 away but about 76 degrees off, so it is rejected by angle and not by
// distance.
TEST_F(VariantEUpdateTest, PairedScanKeepsVisiblePointsAheadAndInRangeUnderBothLocks) {
    // Ahead in range, ahead but hidden, ahead too far, behind, off to the side.
    InteractionPoints::Place(901, Vec4{0.0f, 0.0f, 2.0f, 1.0f});
    InteractionPoints::Place(902, Vec4{0.3f, 0.0f, 2.5f, 1.0f});
    InteractionPoints::Place(903, Vec4{0.0f, 0.0f, 5.0f, 1.0f});
    InteractionPoints::Place(904, Vec4{0.0f, 0.0f, -2.0f, 1.0f});
    InteractionPoints::Place(905, Vec4{2.0f, 0.0f, 0.5f, 1.0f});
    g_hiddenPoint = 902;
    g_lockedDuringTest = true;
    g_visibilityCalls = 0;
    PairedPointScan::SetVisibilityTest(&VisibleUnderBothLocks);

    e_->variantFlagsB = 0x02;  // one module bit: not paired
    e_->ScanPairedPoints();
    EXPECT_EQ(PairedPointScan::ConsumedCount(), 0u);

    e_->variantFlagsB = CharacterVariantE::kPairedModeBits;
    e_->ScanPairedPoints();

    ASSERT_EQ(PairedPointScan::ConsumedCount(), 1u);
    const PointIndexSet& kept = PairedPointScan::LastConsumed();
    EXPECT_EQ(PointIndexSet::Count(&kept), 1);
    EXPECT_TRUE(PointIndexSet::Contains(&kept, 901));
    // Points 901 and 902 pass the geometry and reach the visibility test; the other three are
    // dropped before it.
    EXPECT_EQ(g_visibilityCalls, 2) << "only the points in the facing range are tested";
    EXPECT_TRUE(g_lockedDuringTest);
    EXPECT_EQ(PairedPointScan::TableLock()->SharedDepthOfThisThread(), 0);
    EXPECT_FALSE(PairedPointScan::ScanLock()->IsHeldExclusiveByThisThread());
}

// ---- group engagement and the group alert ----

class GroupedVariantE : public VariantEUpdateTest {
public:
    // Builds a group of two that share one coordinator and one type record, with a target at 6.
    // The registry is cleared and started before either joins, and each gets its type record
    // before joining.
    void SetUp() override {
        VariantEUpdateTest::SetUp();
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        type_ = CharacterTypeRecord{};
        type_.typeCode = 6;
        type_.contactWait = 2.0f;
        type_.engageRadius = 10.0f;
        type_.joinRadius = 4.0f;
        e_->typeRef.typeRecord = &type_;
        e_->lastContactStamp = kNeverTime;
        Character::JoinCoordinator(e_);
        member_ = Spawned<CharacterVariantE>(nullptr);
        member_->typeRef.typeRecord = &type_;
        member_->activeModuleIndex = 5;
        Character::JoinCoordinator(member_);
        target_ = Other(6.0f, kOtherTeam);
        SetPlayerCharacter(target_);
        // Two from the target, within the join radius of 4, so the member qualifies unless a case
        // changes something.
        member_->transform.position = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        // Both leave while the coordinators and the characters still exist. Clearing the registry
        // or destroying the characters first would leave a membership pointing at something gone.
        Character::LeaveCoordinator(member_);
        Character::LeaveCoordinator(e_);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        VariantEUpdateTest::TearDown();
    }
    CharacterTypeRecord type_;
    CharacterVariantE* member_ = nullptr;
    Character* target_ = nullptr;
};

// The first two cases open the window and the rest each break one condition. With the target at 6
// and a join radius of 4, a member at 10 is exactly on the limit and counts, and one at 10.5 does
// not. The contact wait is 2 seconds, so 3 is enough and 1 is not.
TEST_F(GroupedVariantE, GroupEngagementOpensTheWindowOnlyWithAQualifyingMember) {
    struct Case {
        const char* name;
        float memberX;  // the target stands at 6
        int32_t memberModule;
        bool knownEngaged;    // the knowledge's record of the target passes its test
        GameTime contactAgo;  // clock units since the last contact
        bool opens;
    };
    const Case cases[] = {
        {"member engaged within join radius", 8.0f, 5, true, Units(3), true},
        {"member exactly on the join radius", 10.0f, 5, true, Units(3), true},
        {"member beyond the join radius", 10.5f, 5, true, Units(3), false},
        {"member not engaged", 8.0f, 4, true, Units(3), false},
        {"the record's test fails", 8.0f, 5, false, Units(3), false},
        {"contact too recent", 8.0f, 5, true, Units(1), false},
    };
    class EngagedRecord : public AboutRecord {
    public:
        // The record is valid in every case, so only its state test decides whether the target
        // counts as engaged.
        EngagedRecord(const EntityHandle& subject, bool engaged)
            : AboutRecord(subject, true), engaged_(engaged) {}
        bool StateTestD() const override { return engaged_; }

    private:
        bool engaged_;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngagedRecord record(target_->GetHandle(), c.knownEngaged);
        knowledge_->head = &record;
        member_->transform.position = Vec4{c.memberX, 0.0f, 0.0f, 1.0f};
        member_->activeModuleIndex = c.memberModule;
        // Counted back from the current time, so the age of the contact is exact whatever the
        // clock shows.
        e_->lastContactStamp = NowOf(e_) - c.contactAgo;
        e_->timedWindowEnd = kNeverTime;

        e_->CheckGroupEngagement();

        // The clock keeps whole seconds above 32 fraction bits, so this constant is 0x12c, or 300,
        // seconds from now.
        EXPECT_EQ(e_->timedWindowEnd, c.opens ? NowOf(e_) + 0x12c00000000 : kNeverTime);
        knowledge_->head = nullptr;
    }
}

TEST_F(GroupedVariantE, GroupAlertMarksMembersThatListModuleSlotOne) {
    const TypeModuleEntry entries[] = {{1, {}, 0, 0}};
    const TypeModuleList modules{entries, 1};
    // A copy of the shared type with a module list added, so the listing is the only difference
    // between the two records the member is given.
    CharacterTypeRecord listing = type_;
    listing.modules = &modules;
    member_->typeRef.typeRecord = &type_;
    e_->AlertGroupMembers();
    EXPECT_EQ(member_->variantFlagsB & CharacterVariantE::kGroupAlerted, 0) << "does not list slot 1";

    member_->typeRef.typeRecord = &listing;
    // This static switch works by holding back: 1 suppresses the alert, 0 lets it through. It is
    // set back to 0 below, which also leaves it that way for later tests.
    CharacterVariantE::alertSwitch = 1;
    e_->AlertGroupMembers();
    EXPECT_EQ(member_->variantFlagsB & CharacterVariantE::kGroupAlerted, 0) << "the switch holds it back";

    CharacterVariantE::alertSwitch = 0;
    e_->AlertGroupMembers();
    EXPECT_NE(member_->variantFlagsB & CharacterVariantE::kGroupAlerted, 0);
    EXPECT_EQ(e_->variantFlagsB & CharacterVariantE::kGroupAlerted, 0) << "never itself";
}

// ---- the frame's navigation region, body focus and facing turns ----

TEST_F(VariantEUpdateTest, TheNavigationHelperGetsTheEnclosingRegionOfAMarkedSubRegion) {
    ProbeRegions::Reset();
    // The small region is found first where both hold the character.
    ASSERT_TRUE(ProbeRegions::Add(2, Vec4{-1, -1, -1, 0}, Vec4{1, 1, 1, 0}, nullptr));
    ASSERT_TRUE(ProbeRegions::Add(1, Vec4{-50, -50, -50, 0}, Vec4{50, 50, 50, 0}, nullptr));
    // Both regions contain the origin and the one added first is returned, so this is the small
    // region with id 2.
    const ProbeRegion* inner = FindRegionAt(Vec4{});
    ASSERT_NE(inner, nullptr);
    NavigationHelper helper(e_);
    // The character's own helper is set aside and put back at the end, because the character frees
    // whatever it holds and must not free one on the stack.
    NavigationHelper* saved = e_->navHelper;
    e_->navHelper = &helper;

    e_->Update();
    EXPECT_EQ(helper.area, inner) << "an unmarked region is its own";
    // An enclosing id of 0 means that none is known, and the helper then gets the sub-region
    // itself. Naming region 1 further down makes the update pass that one on instead.
    ASSERT_TRUE(ProbeRegions::MarkSubRegion(2, 0));
    e_->Update();
    EXPECT_EQ(helper.area, inner) << "a sub-region without a known enclosing region";
    ASSERT_TRUE(ProbeRegions::MarkSubRegion(2, 1));
    e_->Update();
    ASSERT_NE(helper.area, nullptr);
    EXPECT_EQ(static_cast<const ProbeRegion*>(helper.area)->id, 1u);

    e_->navHelper = saved;
    ProbeRegions::Reset();
}

// The focus is preset to the character's own handle, so both outcomes are visible writes: the
// player's handle when flag and player are present, the empty handle otherwise. A frame that left
// the focus alone would fail every case.
TEST_F(VariantEUpdateTest, TheBodyKeepsThePlayerInFocusOnlyWhileStatusFlagThreeIsSet) {
    Character* player = Other(20.0f, kOtherTeam);
    MovementBody body;
    body.focus = e_->GetHandle();  // anything but the empty handle
    e_->movementBody = &body;
    const struct {
        const char* name;
        bool flag3;
        bool player;
        bool focused;
    } cases[] = {
        {"flag set with a player", true, true, true},
        {"flag clear", false, true, false},
        {"no player", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlayerCharacter(c.player ? player : nullptr);
        // Flag three is bit 0x08 of the status byte at index 3.
        e_->statusFlags[3] = c.flag3 ? 0x08 : 0x00;
        e_->Update();
        EXPECT_EQ(body.focus, c.focused ? player->GetHandle() : EntityHandle{});
        body.focus = e_->GetHandle();
    }
    e_->movementBody = nullptr;
}

// What counts is the heading after the facing rule, not the one asked for. Up and ahead is
// levelled to straight ahead, and control mode 1 ignores the request, so neither adds a turn.
TEST_F(VariantEUpdateTest, AFacingTurnIsCountedOnlyWhenTheAppliedHeadingLeavesTheForward) {
    FacingController controller;
    controller.armed = 1;
    e_->controller = &controller;
    const struct {
        const char* name;
        int32_t controlMode;
        Vec4 desired;
        uint64_t turns;
    } cases[] = {
        {"straight ahead", 0, Vec4{0, 0, 1, 0}, 0},
        {"to the side", 0, Unit(Vec4{1, 0, 1, 0}), 1},
        {"up and ahead: levelled to the forward", 0, Unit(Vec4{0, 1, 1, 0}), 0},
        {"control mode 1 keeps the forward", 1, Vec4{1, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterVariantE::ResetUpdateCounts();
        entry_.controlMode = c.controlMode;
        Quat::FromDirection(&controller.target.rotation, c.desired, Vec4{0, 1, 0, 0}, Quat::kLookAlong);
        e_->UpdateFacing(0);
        EXPECT_EQ(CharacterVariantE::GetUpdateCounts().facingTurns.load(), c.turns);
    }
    e_->controller = nullptr;
}

TEST_F(VariantEUpdateTest, AFrameTurnsByTheFacingRuleAndScansPairedPointsInPairedMode) {
    FacingController controller;
    controller.armed = 1;
    e_->controller = &controller;
    Quat::FromDirection(&controller.target.rotation, Unit(Vec4{1, 0, 1, 0}), Vec4{0, 1, 0, 0},
                        Quat::kLookAlong);
    e_->Update();
    EXPECT_EQ(CharacterVariantE::GetUpdateCounts().facingTurns.load(), 1u);
    EXPECT_EQ(CharacterVariantE::GetUpdateCounts().pairedScans.load(), 0u) << "not in paired mode";

    // Only the paired-mode bits are added here and removed below, so the other flags in the byte
    // stay as the spawn left them.
    e_->variantFlagsB |= CharacterVariantE::kPairedModeBits;
    e_->Update();
    EXPECT_EQ(CharacterVariantE::GetUpdateCounts().pairedScans.load(), 1u);
    e_->variantFlagsB &= static_cast<uint8_t>(~CharacterVariantE::kPairedModeBits);
    e_->controller = nullptr;
}

// ---- the entry object's re-spawn ----

class VariantERespawnTest : public VariantEFixture {
public:
    // Leaves the character ready to re-spawn its entry object: the gate is open, a blocker is
    // installed, and its state began 10 seconds ago against a wait of 3.
    void SetUp() override {
        VariantEFixture::SetUp();
        objectDefinition_ = SpawnDefinition{LaunchedItem::kTypeHash, 0.0f};
        entry_.entryObjectDefinition = &objectDefinition_;
        entry_.entryObjectRespawnSeconds = 3.0f;
        e_ = SpawnE();
        e_->gateOpen = true;
        e_->SetActionBlocker(&blocker_);
        clock_.now = Units(100);
        e_->stateStamp = Units(90);
    }
    void TearDown() override {
        // The blocker belongs to the fixture and the character only points to it, so it is
        // detached before the character goes.
        e_->SetActionBlocker(nullptr);
        VariantEFixture::TearDown();
    }
    // Judges by the character's flag and not by looking for the object, so the flag must be
    // cleared before another spawn can be detected.
    bool Spawned() const { return (e_->variantFlagsB & CharacterVariantE::kEntryObjectSpawned) != 0; }

    SpawnDefinition objectDefinition_{};
    ActionBlocker blocker_;
    GatedVariantE* e_ = nullptr;
};

// The time since the state began must be strictly greater than the wait: exactly 3 seconds does
// nothing, one clock unit more spawns. A wait of 0 therefore needs one unit to pass, and a
// negative wait turns re-spawning off.
TEST_F(VariantERespawnTest, AGatedBlockedCharacterRespawnsItsEntryObjectOnlyAfterTheWait) {
    const struct {
        const char* name;
        bool gate;
        bool blocked;
        float seconds;
        GameTime sinceState;
        bool spawns;
    } cases[] = {
        {"past the wait", true, true, 3.0f, Units(3) + 1, true},
        {"exactly the wait", true, true, 3.0f, Units(3), false},
        {"gate closed", false, true, 3.0f, Units(10), false},
        {"not blocked", true, false, 3.0f, Units(10), false},
        {"never re-spawns", true, true, -1.0f, Units(10), false},
        {"a zero wait, one unit on", true, true, 0.0f, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A set flag holds back further spawns, so one left over from the case before would hide
        // this case's result.
        e_->variantFlagsB &= static_cast<uint8_t>(~CharacterVariantE::kEntryObjectSpawned);
        e_->gateOpen = c.gate;
        blocker_.blocking = c.blocked ? 1 : 0;
        entry_.entryObjectRespawnSeconds = c.seconds;
        e_->stateStamp = clock_.now - c.sinceState;
        e_->RespawnEntryObject();
        EXPECT_EQ(Spawned(), c.spawns);
        // Removes what this case spawned, so the next one starts without an entry object in the
        // world.
        DestroySpawned();
    }
}

TEST_F(VariantERespawnTest, TheFrameRespawnsOnceAndNotWhileTheObjectOfThisLifeStands) {
    e_->Update();
    ASSERT_TRUE(Spawned());
    // Read after the first frame, so it already includes that spawn and any increase would come
    // from the second frame.
    const uint64_t before = CharacterVariantE::GetEntryCounts().entryObjects.load();
    e_->Update();
    EXPECT_EQ(CharacterVariantE::GetEntryCounts().entryObjects.load(), before) << "bit 4 holds it back";
}

}  // namespace
