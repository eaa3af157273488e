/*
 * Exercises how a character marks points of attention, keeps and throws a local target object, and
 * follows attention points along paths. The fixtures move a hand-driven clock, change the primary
 * knowledge entry, then call the static Character functions and read the character's fields back.
 * Marks covers a plain character, AttendingMarks one whose registered definition asks for
 * attention, and AttentionPaths adds static level geometry to the latter. Projectile flights, the
 * static level, the name registry and the service slots live outside the fixtures, so whatever a
 * test puts there has to be taken out again before its members are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/item_records.h"
#include "character/core/attention_record.h"
#include "character/core/character_definition.h"
#include "engine/core/services.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/motion/projectile.h"
#include "engine/platform/stats.h"
#include "engine/platform/stats_service.h"
#include "engine/spatial/static_level.h"
#include "engine/world/world.h"
#include "gameplay/nav_target_point.h"
#include "knowledge/character_knowledge.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

// One time unit is 2^32 ticks, so a whole number of units sits above the low 32 bits: 150 units
// are 150 << 32. Ages are built from whole units, which lets a test land exactly on a limit.
constexpr GameTime kUnit = GameTime{1} << 32;

// A knowledge entry whose subject and position are set independently. Tests use this to give a
// position that differs from the subject's own transform and so see which of the two the code
// read.
class MarkRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    // Writes the position only; the rest of the caller's structure keeps what it held.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    EntityHandle subject;
    Vec4 position{5.0f, 0.0f, 5.0f, 1.0f};
};

// Hands out whatever entry primary points at and does not own it. Tests set it to null between
// calls to take the primary subject away.
class MarkKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Marks on a manual clock, for a character that stands away from the origin and turned a
// quarter, so a point kept in the wrong frame shows.
class Marks : public testing::Test {
protected:
    void SetUp() override {
        // Starting late matters: a stamp of zero is then 10000 units old, beyond the 150, 1500 and
        // 3000 unit limits tested below, so a mark that was never stamped can't pass for a recent
        // one.
        clock_.now = 10000 * kUnit;
        c_.clock = &clock_;
        c_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        // A quarter turn about y takes local +z to world +x and local +x to world -z. With the
        // position added, local (0, 0, 2) is world (12, 0, 0).
        c_.transform.rotation = Quat{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
        knowledge_ = new MarkKnowledge;
        knowledge_->primary = &record_;
        c_.knowledge = knowledge_;
        record_.subject = subjectA_.GetHandle();
        // Flights are kept in static state, so one left by an earlier test would still be there
        // for FindFlight and GetFlightCount.
        Projectile::ResetForTests();
    }
    void TearDown() override { Projectile::ResetForTests(); }

    // Compares x, y and z and leaves w out. A failure is reported at these lines, not at the
    // caller's, which is why callers that use it several times add a SCOPED_TRACE.
    static void ExpectNear(const Vec4& a, const Vec4& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    // Declared before the character that keeps a pointer to it, so it is destroyed after that
    // character.
    EntityClock clock_{};
    Character c_;
    Character subjectA_;
    Character subjectB_;
    Character thrown_;
    MarkKnowledge* knowledge_ = nullptr;  // owned by the character
    MarkRecord record_;
};

const Vec4 kPointA{1.0f, 2.0f, 3.0f, 1.0f};
const Vec4 kPointB{-4.0f, 0.0f, 7.0f, 1.0f};

// A plain character's records are all indexed marks: index 0 and 1 take the mark slots only
// for a character whose definition asks for attention, which none of these does.
TEST_F(Marks, TheIndexedMarkKeepsItsIndexUntilCleared) {
    Character::SetAttentionMark(&c_, 2, kPointA, 0);
    EXPECT_EQ(c_.lookAtIndex, 2);
    const GameTime stamp = c_.markStampIndexed;
    // Time has to move between the calls, or a stamp wrongly renewed by index 3 would equal the
    // old one and the check would pass anyway.
    clock_.now += kUnit;
    Character::SetAttentionMark(&c_, 3, kPointB, 0);
    EXPECT_EQ(c_.lookAtIndex, 2) << "index 3 while 2 is recorded does nothing";
    EXPECT_EQ(c_.markStampIndexed, stamp) << "not even the stamp";
    Vec4 marked{};
    // An indexed mark does not supply the marked point: neither kPointA nor kPointB comes back,
    // but the primary entry's position (5, 0, 5).
    ExpectNear(*Character::GetMarkedWorldPoint(&c_, &marked, 0, 0), record_.position);
    Character::SetAttentionMark(&c_, 2, kPointB, 0);
    EXPECT_EQ(c_.markStampIndexed, clock_.now) << "the same index is set again";
    AttentionRecord out{};
    EXPECT_TRUE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, &out));
    EXPECT_EQ(out.markKind, AttentionRecord::kPlain);
    // The return value is the kind of record the given index stands for, not a sign that something
    // was cleared: index 3 reports kPlain while index 2 stays recorded.
    EXPECT_EQ(Character::ClearAttentionMark(&c_, 3, 0), AttentionRecord::kPlain);
    EXPECT_EQ(c_.lookAtIndex, 2) << "another index clears nothing";
    Character::ClearAttentionMark(&c_, 2, 0);
    EXPECT_EQ(c_.lookAtIndex, -1);
    EXPECT_FALSE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, nullptr));
}

TEST_F(Marks, ANewPrimarySubjectClearsTheMarksFirst) {
    Character::SetAttentionMark(&c_, 4, kPointA, 0);
    // The bits are set by hand because a plain character's indices never take the mark slots; they
    // let the subject change show that it drops marks A and B along with the index.
    c_.attentionMarkFlags = Character::kMarkASet | Character::kMarkBSet;
    record_.subject = subjectB_.GetHandle();
    // Index 6 can be recorded only because the new subject frees index 4 first. Under the same
    // subject a different index would be ignored.
    Character::SetAttentionMark(&c_, 6, kPointB, 0);
    EXPECT_EQ(c_.attentionMarkFlags & (Character::kMarkASet | Character::kMarkBSet), 0);
    EXPECT_EQ(c_.lookAtIndex, 6) << "the old index went with the old subject";
    // focusSubject keeps the subject's address as an integer, and it is what the next call's
    // subject is measured against.
    EXPECT_EQ(c_.focusSubject, reinterpret_cast<uintptr_t>(&subjectB_));
    // The limit is exclusive here: an age of 149 units is recent, 149 + 1 = 150 is not.
    clock_.now += 149 * kUnit;
    EXPECT_TRUE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, nullptr));
    clock_.now += kUnit;
    EXPECT_FALSE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, nullptr))
        << "150 units: not recent";
    knowledge_->primary = nullptr;
    Character::SetAttentionMark(&c_, 7, kPointA, 0);
    EXPECT_EQ(c_.lookAtIndex, 6) << "no record: nothing is marked";
}

TEST_F(Marks, MarkBWinsOverAAndAClearedMarkStillCountsWhileRecent) {
    // Points and stamps are written directly and the set bits stay clear, which is the state a
    // cleared mark leaves behind. GetMarkedWorldPoint goes by the stamps alone, while
    // IsMarkBRecent wants the bit too.
    c_.markPointA = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    c_.markPointB = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    c_.markStampA = clock_.now - 10 * kUnit;
    // B is made the older of the two, 20 units against 10, so its win comes from its rank and not
    // from a newer stamp.
    c_.markStampB = clock_.now - 20 * kUnit;
    Vec4 out{};
    // The mark points are in the character's frame: +z turns to +x and adds its position.
    ExpectNear(*Character::GetMarkedWorldPoint(&c_, &out, 0, 0), Vec4{12.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(Character::IsMarkBRecent(&c_)) << "its flag is clear";
    c_.markStampB = clock_.now - 150 * kUnit;
    {
        SCOPED_TRACE("exactly 150 units still counts here");
        ExpectNear(*Character::GetMarkedWorldPoint(&c_, &out, 0, 0), Vec4{12.0f, 0.0f, 0.0f, 1.0f});
    }
    // One unit past the inclusive limit B drops out and A answers: local (0, 0, 1) turns to (1, 0,
    // 0) and lands at (11, 0, 0). The fallbacks go from B to A, then to the primary entry, then to
    // a zero vector.
    c_.markStampB = clock_.now - 151 * kUnit;
    ExpectNear(*Character::GetMarkedWorldPoint(&c_, &out, 0, 0), Vec4{11.0f, 0.0f, 0.0f, 1.0f});
    c_.markStampA = clock_.now - 151 * kUnit;
    ExpectNear(*Character::GetMarkedWorldPoint(&c_, &out, 0, 0), record_.position);
    knowledge_->primary = nullptr;
    ExpectNear(*Character::GetMarkedWorldPoint(&c_, &out, 0, 0), Vec4{});
}

TEST_F(Marks, TheLocalTargetIsFreshForLessThan1500Units) {
    EXPECT_FALSE(c_.HasFreshLocalTarget());
    // The last argument is written to the caller flag on each call, so the later call with false
    // clears what this one sets.
    EXPECT_TRUE(Character::SetLocalTargetPoint(&c_, kPointA, true));
    EXPECT_NE(c_.localTargetFlags & Character::kLocalTargetCallerFlag, 0);
    clock_.now += 1499 * kUnit;
    EXPECT_TRUE(c_.HasFreshLocalTarget());
    clock_.now += kUnit;
    EXPECT_FALSE(c_.HasFreshLocalTarget()) << "exactly 1500 units is stale";
    // Setting the point again renews its stamp, so the final check fails through
    // ClearLocalTargetHandle and not through age.
    Character::SetLocalTargetPoint(&c_, kPointA, false);
    EXPECT_EQ(c_.localTargetFlags & Character::kLocalTargetCallerFlag, 0);
    Character::ClearLocalTargetHandle(&c_);
    EXPECT_FALSE(c_.HasFreshLocalTarget());
}

TEST_F(Marks, TheLocalTargetPointIsKeptInTheCharactersFrameAndGivenBackInTheWorld) {
    Vec4 out{};
    {
        SCOPED_TRACE("a world position comes back where it was");
        // Without a fresh point the primary entry is taken, stored in the character's frame and
        // turned back to the world. The fallback argument plays no part while there is an entry.
        ExpectNear(*Character::GetLocalTargetWorldPoint(&c_, &out, kPointB), record_.position);
    }
    {
        SCOPED_TRACE("kept relative to the character");
        // World (5, 0, 5) less the position (10, 0, 0) is (-5, 0, 5). Undoing the quarter turn
        // takes world x to local z and world z to local -x, which gives (-5, 0, -5).
        ExpectNear(c_.localTargetPoint, Vec4{-5.0f, 0.0f, -5.0f, 1.0f});
    }
    knowledge_->primary = nullptr;
    {
        SCOPED_TRACE("the fallback without a record");
        ExpectNear(*Character::GetLocalTargetWorldPoint(&c_, &out, kPointB), kPointB);
    }
    // A fresh point with a recent mark holds against the record.
    knowledge_->primary = &record_;
    Character::SetLocalTargetPoint(&c_, kPointA, false);
    // A mark counts as recent here with both its bit and its stamp. At an age of 150 units it no
    // longer does, and the entry's position replaces the point although that point is still fresh.
    c_.attentionMarkFlags = Character::kMarkASet;
    c_.markStampA = clock_.now;
    ExpectNear(*Character::GetLocalTargetWorldPoint(&c_, &out, kPointB), kPointA);
    c_.markStampA = clock_.now - 150 * kUnit;
    ExpectNear(*Character::GetLocalTargetWorldPoint(&c_, &out, kPointB), record_.position);
}

TEST_F(Marks, AThrowGoesToMarkBForLessThan3000UnitsThenToThePrimaryRecord) {
    c_.markPointB = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    // The ages sit on both sides of the 3000 unit limit. At 2999 the target is mark B, local (0,
    // 0, 2) or world (12, 0, 0); at 3000 it is the primary entry's position. Mark B's set bit is
    // not needed for this.
    struct Case {
        GameTime age;
        Vec4 target;
    };
    for (const Case& k :
         {Case{2999 * kUnit, Vec4{12.0f, 0.0f, 0.0f, 1.0f}}, Case{3000 * kUnit, record_.position}}) {
        // A throw empties the handle, so the object is put back in the hand for each case.
        c_.localTargetHandle = thrown_.GetHandle();
        c_.markStampB = clock_.now - k.age;
        ASSERT_TRUE(Character::ThrowLocalTargetObject(&c_, nullptr));
        const ProjectileFlight* flight = Projectile::FindFlight(thrown_.GetHandle());
        ASSERT_NE(flight, nullptr);
        ExpectNear(flight->launch.target, k.target);
        EXPECT_FALSE(c_.localTargetHandle.IsLive()) << "the object left the hand";
        EXPECT_EQ(c_.throwStamp, clock_.now);
        // Removes this case's flight, so the next FindFlight on the same object can't return it.
        Projectile::ResetForTests();
    }
    EXPECT_FALSE(Character::ThrowLocalTargetObject(&c_, nullptr)) << "nothing in hand";
    // The object stays in hand through the two refused throws below: the throw that succeeds at
    // the end uses the handle set here. Mark B is 3000 units old by now and no longer offers a
    // target.
    c_.localTargetHandle = thrown_.GetHandle();
    knowledge_->primary = nullptr;
    EXPECT_FALSE(Character::ThrowLocalTargetObject(&c_, nullptr)) << "nothing to throw at";
    EXPECT_FALSE(Character::ThrowLocalTargetObject(&c_, &kPointA)) << "an aim point alone is not enough";
    // With no primary entry, a recent mark is what lets the throw go ahead. The explicit aim point
    // then decides where it goes.
    c_.attentionMarkFlags = Character::kMarkASet;
    c_.markStampA = clock_.now;
    ASSERT_TRUE(Character::ThrowLocalTargetObject(&c_, &kPointA));
    ExpectNear(Projectile::FindFlight(thrown_.GetHandle())->launch.target, kPointA);
}

TEST_F(Marks, AThrownObjectFollowsItsArcToTheTarget) {
    c_.localTargetHandle = thrown_.GetHandle();
    const Vec4 target{6.0f, 0.0f, 6.0f, 1.0f};
    // The aim point takes precedence over the primary entry, which stands at (5, 0, 5).
    ASSERT_TRUE(Character::ThrowLocalTargetObject(&c_, &target));
    const ProjectileFlight* flight = Projectile::FindFlight(thrown_.GetHandle());
    ASSERT_NE(flight, nullptr);
    // Copied before stepping, because the flight is removed when it ends and the pointer must not
    // be read after that.
    const float duration = flight->duration;
    Projectile::StepAll(duration * 0.5f);
    EXPECT_GT(thrown_.transform.position.y, 0.0f) << "half way it is up in the air";
    // The steps add up to one and a half times the duration. The object must stop exactly at the
    // target instead of flying on past it, and its flight must be gone.
    Projectile::StepAll(duration);
    ExpectNear(thrown_.transform.position, target);
    EXPECT_EQ(Projectile::GetFlightCount(), 0);
}

// The throw leaves the hand bone of the object's kind, or the aim origin without that bone.
TEST_F(Marks, AThrowLeavesTheHandBoneOfItsObject) {
    // The order of the names matters: the first is the hand bone of the plain object, the second
    // that of the variant, and bones[i] belongs to names[i].
    const uint64_t names[2] = {0x2d4583d39e2ede7e, 0x98b1c9c760c09e6c};
    Transform bones[2];
    bones[0].position = Vec4{1.0f, 1.5f, 0.0f, 1.0f};
    bones[1].position = Vec4{-1.0f, 1.5f, 0.0f, 1.0f};
    Skeleton skeleton{2, names, bones};
    c_.GetAnimationDriver()->skeleton = &skeleton;
    const Vec4 target{6.0f, 0.0f, 6.0f, 1.0f};
    for (const bool variant : {false, true}) {
        // Both bits are written anew on each pass, so the object's kind doesn't carry over from
        // the pass before.
        c_.localTargetFlags =
            Character::kLocalTargetSet | (variant ? Character::kLocalTargetObjectVariant : 0);
        c_.localTargetHandle = thrown_.GetHandle();
        ASSERT_TRUE(Character::ThrowLocalTargetObject(&c_, &target));
        const ProjectileFlight* flight = Projectile::FindFlight(thrown_.GetHandle());
        EXPECT_EQ(flight->launch.origin, bones[variant ? 1 : 0].position);
        EXPECT_EQ(flight->launch.variant, variant ? 1 : 0);
        EXPECT_EQ(c_.localTargetFlags & Character::kLocalTargetSet, 0) << "the hand is empty";
        Projectile::ResetForTests();
    }
    // The count of 1 hides the second name. The variant bit still stands from the last pass, so
    // the bone lookup fails and the throw starts at the aim origin.
    Skeleton oneHanded{1, names, bones};  // no bone for the variant object
    c_.GetAnimationDriver()->skeleton = &oneHanded;
    c_.localTargetHandle = thrown_.GetHandle();
    ASSERT_TRUE(Character::ThrowLocalTargetObject(&c_, &target));
    Vec4 origin{};
    c_.GetAimOrigin(&origin);
    EXPECT_EQ(Projectile::FindFlight(thrown_.GetHandle())->launch.origin, origin);
    // The skeletons and their arrays are locals of this test, while the character lives until the
    // fixture is destroyed. The driver must let go of them first.
    c_.GetAnimationDriver()->skeleton = nullptr;
}

// A dropped object counts for the player that brought the character down just now.
TEST_F(Marks, ADropCountsForThePlayerWhoseHitIsRecent) {
    auto stats = std::make_unique<StatsService>();  // too large for the stack
    // The slot's former service is kept and put back at the end, before the local service is
    // freed, so the locator never holds a pointer to a destroyed object.
    StatsService* previous = ServiceLocator::GetAs<StatsService>(9);
    ServiceLocator::Register(9, stats.get(), sizeof(StatsService));
    Character player;
    player.typeKey = 0x333dc56ddffd8ea0;
    c_.lastAttackerHandle = player.GetHandle();
    // The hit must be less than 10 units old. At 9 units the drop is counted and the attacker
    // becomes the thrower; at 10 neither happens. An attacker with another type key still becomes
    // the thrower, but the statistic doesn't move.
    const struct {
        GameTime age;
        uint64_t attackerType;
        bool counted;
        bool creditedToAttacker;
    } cases[] = {
        {9 * kUnit, 0x333dc56ddffd8ea0, true, true},
        {10 * kUnit, 0x333dc56ddffd8ea0, false, false},
        {1 * kUnit, 0x1234, false, true},
    };
    // The statistic adds up over the cases, since the service isn't reset between them: it should
    // read 1, 1 and 1.
    int32_t expected = 0;
    for (const auto& k : cases) {
        player.typeKey = k.attackerType;
        c_.lastHitStamp = clock_.now - k.age;
        c_.localTargetHandle = thrown_.GetHandle();
        Character::DropLocalTargetObject(&c_);
        expected += k.counted ? 1 : 0;
        int32_t value = 0;
        StatsService::ReadInt(stats.get(), 0x9ea6ac4e16a8c121, &value);
        EXPECT_EQ(value, expected) << k.age;
        const ProjectileFlight* flight = Projectile::FindFlight(thrown_.GetHandle());
        ASSERT_NE(flight, nullptr);
        // When the hit is too old, the character that dropped the object is its own thrower.
        EXPECT_EQ(flight->launch.thrower, k.creditedToAttacker ? player.GetHandle() : c_.GetHandle())
            << k.age;
        Projectile::ResetForTests();
    }
    ServiceLocator::Register(9, previous, previous != nullptr ? sizeof(StatsService) : 0);
}

TEST_F(Marks, SpawningAnotherObjectLetsTheHeldOneGoAndKeepsItsKind) {
    c_.localTargetHandle = thrown_.GetHandle();
    Character::SpawnLocalTargetObject(&c_, 0, true);
    EXPECT_FALSE(c_.localTargetHandle.IsSet());
    EXPECT_NE(c_.localTargetFlags & Character::kLocalTargetObjectVariant, 0);
    // Each call writes the kind bit from its argument, so a second call with false must clear the
    // bit that the first one set.
    Character::SpawnLocalTargetObject(&c_, 0, false);
    EXPECT_EQ(c_.localTargetFlags & Character::kLocalTargetObjectVariant, 0);
}

TEST_F(Marks, ArmingNeedsAnObjectInHand) {
    Stats::Reset();
    EXPECT_FALSE(Character::ArmThrow(&c_, &kPointA));
    EXPECT_EQ(Stats::Count(), 0);
    c_.localTargetHandle = thrown_.GetHandle();
    // Arming does not use up the object: the same handle serves the second call below. A null aim
    // point is accepted and leaves aimPointSet at 0.
    EXPECT_TRUE(Character::ArmThrow(&c_, nullptr));
    EXPECT_EQ(Stats::Count(), 1) << "an armed throw is sampled";
    Stats::Reset();
    EXPECT_EQ(c_.aimPointSet, 0);
    EXPECT_TRUE(Character::ArmThrow(&c_, &kPointA));
    EXPECT_EQ(c_.aimPointSet, 1);
    EXPECT_EQ(c_.explicitAimPoint, kPointA);
    // The aim point is stored together with a pending bit in the local target flags, so code that
    // changes those flags as a whole would lose it.
    EXPECT_NE(c_.localTargetFlags & Character::kAimPointPending, 0);
}

TEST_F(Marks, TheIndexedMarkAnswersForItsSubjectOrItsPointWhileRecent) {
    Character::SetAttentionMark(&c_, 2, kPointA, 0);
    AttentionRecord out{};
    EXPECT_TRUE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, &out));
    EXPECT_EQ(out.markKind, AttentionRecord::kPlain) << "the record of index 2";
    // Differs from record_ only in its subject, which shows that the answer depends on the entity
    // and not on the position.
    MarkRecord other;
    other.subject = subjectB_.GetHandle();
    EXPECT_FALSE(Character::GetIndexedMarkRecordForSubject(&c_, &other, nullptr));

    // The point form compares x, y and z with the point the marks were set for.
    c_.markFocusPoint = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    // The w values differ, 0 against 1, and the points still match. Each point in the loop below
    // then changes one coordinate, so a comparison that skipped an axis would fail.
    EXPECT_TRUE(Character::GetIndexedMarkRecordForPoint(&c_, Vec4{1.0f, 2.0f, 3.0f, 0.0f}, nullptr, 0));
    for (const Vec4& p :
         {Vec4{9.0f, 2.0f, 3.0f, 1.0f}, Vec4{1.0f, 9.0f, 3.0f, 1.0f}, Vec4{1.0f, 2.0f, 9.0f, 1.0f}})
        EXPECT_FALSE(Character::GetIndexedMarkRecordForPoint(&c_, p, nullptr, 0)) << p.x << p.y << p.z;

    clock_.now += 150 * kUnit;
    EXPECT_FALSE(Character::GetIndexedMarkRecordForSubject(&c_, &record_, nullptr))
        << "150 units: not recent";
    EXPECT_FALSE(Character::GetIndexedMarkRecordForPoint(&c_, Vec4{1.0f, 2.0f, 3.0f, 1.0f}, nullptr, 0));
}

// ---- a character whose definition asks for attention ----

class AttendingCharacter : public Character {
public:
    // Writes the key to the caller's storage and returns that same pointer.
    uint64_t* GetLoadoutKey(uint64_t* out) const override { return &(*out = kLoadoutKey); }
    static constexpr uint64_t kLoadoutKey = 0x10ae;
    // Attention points for the paths: each index names a provider; none are given by default.
    int32_t GetAttentionPointCount() const override { return static_cast<int32_t>(points.size()) + unplaced; }
    // Indices from points.size() up to the count have no provider and give null. The returned
    // pointer goes into the vector, so it holds only until a test resizes or reassigns points.
    const NavTargetProvider* GetAttentionRecord(uint32_t index) const override {
        return index < points.size() ? &points[index] : nullptr;
    }
    // This callback and the next only log, in call order. Tests compare the whole list, so an
    // extra or repeated call fails as well as a missing one.
    void AbandonAttentionPoint(uint32_t index) override { abandoned.push_back(index); }
    void ReachAttentionPoint(uint32_t index, const Vec4& target) override {
        reached.push_back(index);
        reachedAt = target;
    }
    std::vector<NavTargetProvider> points;
    int32_t unplaced = 0;  // further points without a provider of their own
    std::vector<uint32_t> abandoned;
    std::vector<uint32_t> reached;
    Vec4 reachedAt{};
};

constexpr uint64_t kAttendingDefinition = 0x5ca7000000000114;

// Index 0 and 1 of such a character are marks A and B; its records come from its definition.
class AttendingMarks : public testing::Test {
protected:
    void SetUp() override {
        clock_.now = 10000 * kUnit;
        c_.clock = &clock_;
        knowledge_ = new MarkKnowledge;
        knowledge_->primary = &record_;
        c_.knowledge = knowledge_;
        record_.subject = subject_.GetHandle();
        definition_.attention = 1;
        NameRegistry::Register(kAttendingDefinition, &definition_);
        // The character finds its definition through this reference, by the name registered just
        // above. The flag in the definition makes index 0 and 1 the A and B marks.
        NamedRef::Init(&c_.taskController->definitionRef, kAttendingDefinition, 0x89c3b07b545891f);
        registry_.secondTable = &table_;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry_);
    }
    void TearDown() override {
        // The registry and the reference point at members of this fixture, so they are undone
        // here, in the reverse order of SetUp, before those members go away.
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
        NamedRef::InitEmpty(&c_.taskController->definitionRef);
        NameRegistry::Unregister(kAttendingDefinition);
    }
    // Builds the record for an index from the current state and writes nothing back to the
    // fixture, so a test can change one field and ask again.
    AttentionRecord Record(int32_t index) const {
        AttentionRecord out{};
        Character::BuildAttentionRecord(&c_, &out, index);
        return out;
    }

    EntityClock clock_{};
    AttendingCharacter c_;
    Character subject_;
    MarkKnowledge* knowledge_ = nullptr;  // owned by the character
    MarkRecord record_;
    CharacterDefinition definition_{};
    int itemDefinition_ = 0;
    LoadoutRecord loadout_{
        {reinterpret_cast<const ItemDefinitionRecord*>(&itemDefinition_), nullptr, nullptr}};
    // keys_[0] goes with records_[0], so the key returned by GetLoadoutKey leads through the
    // registry's second table to loadout_.
    const uint64_t keys_[1] = {AttendingCharacter::kLoadoutKey};
    void* records_[1] = {&loadout_};
    const DataRecordTable table_{1, keys_, records_};
    DataRecordRegistry registry_{nullptr};
};

TEST_F(AttendingMarks, TheRecordsAreThePairAStoredCountOrTheCloseSubjectAbove) {
    ASSERT_TRUE(Character::HasAttentionDefinition(&c_));
    EXPECT_EQ(Record(0).markKind, AttentionRecord::kMarkA);
    EXPECT_EQ(Record(2).markKind, AttentionRecord::kMarkA) << "only bit 0 of the index counts";
    EXPECT_EQ(Record(1).markKind, AttentionRecord::kMarkB);
    EXPECT_FLOAT_EQ(Record(0).value, 0.5f * Record(1).value) << "mark A carries the A factor";
    EXPECT_NE(Record(0).range, Record(1).range);

    // A subject above by more than the height limit and horizontally close: one record.
    record_.position = Vec4{c_.transform.position.x + 1.0f, 2.5f, 0.0f, 1.0f};
    EXPECT_EQ(Record(1).markKind, AttentionRecord::kMarkA);
    const float close = Record(1).value;
    record_.position = Vec4{c_.transform.position.x + 3.5f, 2.5f, 0.0f, 1.0f};
    EXPECT_EQ(Record(1).markKind, AttentionRecord::kMarkB) << "too far aside";
    record_.position = Vec4{c_.transform.position.x + 1.0f, 1.5f, 0.0f, 1.0f};
    EXPECT_EQ(Record(1).markKind, AttentionRecord::kMarkB) << "not high enough";

    // The subject is now too low to count as close above, so the mark A record for index 1 can
    // only come from the stored count, and its value from attentionValue.
    c_.attentionCount = 2;
    c_.attentionValue = 0.9f;
    EXPECT_EQ(Record(1).markKind, AttentionRecord::kMarkA) << "a stored count: whatever the index";
    EXPECT_FLOAT_EQ(Record(1).value, 0.9f);
    EXPECT_NE(close, 0.9f);

    // The stored count of 2 is still in place, so this shows that the status bit overrides it.
    c_.statusFlags[1] |= 0x10;  // no attention: plain records again
    EXPECT_EQ(Record(0).markKind, AttentionRecord::kPlain);
}

TEST_F(AttendingMarks, SettingMarksTakesTheirSlotsAndStampsAndClearingDropsTheirBits) {
    // B is set first and both marks get the same stamp, so neither the order of the calls nor
    // their age explains why B is the marked point.
    Character::SetAttentionMark(&c_, 1, kPointB, 0);
    Character::SetAttentionMark(&c_, 0, kPointA, 0);
    EXPECT_TRUE(Character::IsMarkARecent(&c_));
    EXPECT_TRUE(Character::IsMarkBRecent(&c_));
    EXPECT_EQ(c_.lookAtIndex, -1) << "no indexed mark";
    Vec4 marked{};
    Character::GetMarkedWorldPoint(&c_, &marked, 0, 0);
    EXPECT_NEAR(marked.x, kPointB.x, 1e-4f);
    EXPECT_NEAR(marked.z, kPointB.z, 1e-4f) << "B over A";
    // For these indices the return value names the slot whose bit was dropped. The other mark
    // keeps its bit and stays recent.
    EXPECT_EQ(Character::ClearAttentionMark(&c_, 1, 0), AttentionRecord::kMarkB);
    EXPECT_FALSE(Character::IsMarkBRecent(&c_));
    EXPECT_TRUE(Character::IsMarkARecent(&c_));
    EXPECT_EQ(Character::ClearAttentionMark(&c_, 0, 0), AttentionRecord::kMarkA);
    EXPECT_FALSE(Character::IsMarkARecent(&c_));
}

// ---- the attention paths ----

// Attention points followed along straight paths from the character at the origin: one step
// of the path an update, the casts armed in one update read in the next.
class AttentionPaths : public AttendingMarks {
protected:
    void SetUp() override {
        // The base sets up the entry and the definition first. The entry is then placed where the
        // subject stands, so both describe the same spot until a test moves one of them.
        AttendingMarks::SetUp();
        StaticLevel::Clear();
        subject_.transform.position = Vec4{0.0f, 0.0f, 3.5f, 1.0f};
        record_.position = subject_.transform.position;
    }
    void TearDown() override {
        StaticLevel::Clear();
        AttendingMarks::TearDown();
    }
    void Update(int32_t times = 1) {
        for (int32_t i = 0; i < times; ++i) Character::UpdateAttentionPaths(&c_);
    }
    // Puts a box 2 wide, 2 high and 0.2 deep across the path along z. The object pointer tells the
    // path code what was hit, and it is how a wall and the target are told apart.
    void Wall(float z, const void* object) {
        ASSERT_GE(StaticLevel::AddBox(Vec4{-1.0f, -1.0f, z, 1.0f}, Vec4{1.0f, 1.0f, z + 0.2f, 1.0f},
                                      StaticShapeInfo{~uint64_t{0}, 0, 0, object}),
                  0);
    }
};

TEST_F(AttentionPaths, WithoutAttentionPointsTheSlotsAreNeverTouched) {
    Update(3);
    EXPECT_EQ(c_.cueCounter, 0u);
    for (const CueSlot& slot : c_.cueSlots) {
        EXPECT_EQ(slot.active, 0);
        EXPECT_EQ(slot.stepCounter, 0);
        EXPECT_EQ(slot.pathQuery.armedCount, 0);
    }
}

TEST_F(AttentionPaths, AnInactiveSlotTriesANewPointOnEveryUpdate) {
    c_.points = {NavTargetProvider{EntityHandle{}, Vec4{}}, NavTargetProvider{EntityHandle{}, Vec4{}},
                 NavTargetProvider{EntityHandle{}, Vec4{}}};  // no entity: no target for any of them
    Update();
    // Both slots draw from one shared counter, and the index is the counter modulo the number of
    // points. With three points the first update draws 0 and 1, the second 2 and 3 % 3 = 0.
    EXPECT_EQ(c_.cueCounter, 2u);
    EXPECT_EQ(c_.abandoned, (std::vector<uint32_t>{0, 1}));
    Update();
    EXPECT_EQ(c_.cueCounter, 4u);
    EXPECT_EQ(c_.abandoned, (std::vector<uint32_t>{0, 1, 2, 0})) << "the points are handed out in turn";
    EXPECT_EQ(c_.cueSlots[0].active, 0);
    EXPECT_EQ(c_.cueSlots[0].pathQuery.armedCount, 0) << "a failed restart arms nothing";
}

TEST_F(AttentionPaths, WithoutAnAimSubjectNothingIsFollowed) {
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    // The check for an aim subject comes before a point is drawn: the counter stays at 0 although
    // there is a valid point.
    knowledge_->primary = nullptr;
    Update();
    EXPECT_EQ(c_.cueCounter, 0u);
    EXPECT_EQ(c_.cueSlots[0].active, 0);
}

TEST_F(AttentionPaths, APointWithoutAProviderIsTheAimSubjectsPlace) {
    c_.unplaced = 1;
    // Moved away from the subject's own transform at z 3.5, which shows that the target comes from
    // the entry's position.
    record_.position = Vec4{2.0f, 0.0f, 2.0f, 1.0f};
    Update();
    EXPECT_EQ(c_.cueSlots[0].active, 1);
    EXPECT_EQ(c_.cueSlots[0].target, record_.position);
}

TEST_F(AttentionPaths, FastStepsAdvanceAHundredStepsAnUpdate) {
    definition_.attentionFastSteps = 1;
    // A path of 250 steps. The counter goes 1, 101, 201, 301 over four updates, and the last value
    // is past 248, so both slots report the point reached.
    subject_.transform.position = Vec4{0.0f, 0.0f, 250.0f, 1.0f};
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    Update(2);
    EXPECT_EQ(c_.cueSlots[0].stepCounter, 101);
    Update(2);
    EXPECT_EQ(c_.reached, (std::vector<uint32_t>{0, 0})) << "past step 248 of 250";
}

TEST_F(AttentionPaths, AFollowedPointThatLosesItsPlaceIsAbandonedAndTheSlotStops) {
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    Update();
    // Each slot gives up the path it was following and restarts in the same update. The restart
    // draws point 0 again, finds no place and abandons it too: two calls for each of two slots.
    c_.points[0].entity = EntityHandle{};
    Update();
    EXPECT_EQ(c_.abandoned, (std::vector<uint32_t>{0, 0, 0, 0})) << "the kept path, then the restart";
    EXPECT_EQ(c_.cueSlots[0].active, 0);
}

TEST_F(AttentionPaths, AFollowedIndexWrapsWhenThePointsGrowFewer) {
    // If index 1 were looked up after the resize without wrapping, it would have no provider and
    // fall back to this position. The target would seem to have moved and the slot would restart,
    // raising the counter above 2.
    record_.position = Vec4{-5.0f, 0.0f, 0.0f, 1.0f};  // not where the points are
    c_.points.assign(3, NavTargetProvider{subject_.GetHandle(), Vec4{}});
    Update();
    ASSERT_EQ(c_.cueSlots[1].pointIndex, 1u);
    // The second slot holds index 1 and there is now one point, so it wraps to 1 % 1 = 0.
    c_.points.resize(1);
    Update();
    EXPECT_EQ(c_.cueSlots[1].pointIndex, 0u);
    EXPECT_EQ(c_.cueCounter, 2u) << "the slot goes on with point 0 in the same place";
}

TEST_F(AttentionPaths, AClearPathIsWalkedStepByStepToItsPoint) {
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    Update();
    const CueSlot& slot = c_.cueSlots[0];
    ASSERT_EQ(slot.active, 1);
    EXPECT_EQ(slot.target, subject_.transform.position);
    EXPECT_EQ(slot.stepCounter, 1);
    // A distance of 3.5 makes four steps. The path ends once the counter is past the step count
    // less 2: 1 and 2 go on, 3 is past 2, so the third update reaches the point.
    EXPECT_EQ(slot.pathQuery.armedCount, 2) << "steps 1 and 2 of four";
    Update();
    EXPECT_EQ(slot.stepCounter, 2) << "four steps: step 2 still goes on";
    EXPECT_TRUE(c_.reached.empty());
    Update();
    EXPECT_EQ(c_.reached, (std::vector<uint32_t>{0, 0})) << "both slots reach the one point";
    EXPECT_EQ(c_.reachedAt, subject_.transform.position);
    EXPECT_TRUE(c_.abandoned.empty());
}

TEST_F(AttentionPaths, AWayBlockedByAnythingButTheTargetAbandonsThePoint) {
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    const int wall = 0;
    // The box spans z 1.2 to 1.4, between the character and the target at 3.5. The first update
    // arms the casts and the second reads the hit, hence two updates.
    Wall(1.2f, &wall);
    Update(2);
    EXPECT_EQ(c_.abandoned, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(c_.reached.empty());

    // The target itself in the way is the point reached.
    StaticLevel::Clear();
    c_.abandoned.clear();
    Update();  // the slots restart on a clear way
    // The box is added after the slots have armed their casts, yet the next update already sees
    // it. Its object is the target's entity, so the hit counts as arrival and not as a blocked
    // way.
    Wall(1.2f, &subject_);
    Update();
    EXPECT_EQ(c_.reached, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(c_.abandoned.empty());
}

TEST_F(AttentionPaths, APointThatMovedPastTheToleranceRestartsTheSlot) {
    c_.points = {NavTargetProvider{subject_.GetHandle(), Vec4{}}};
    Update();
    const uint32_t handedOut = c_.cueCounter;
    // The tolerance is inclusive: a point moved by exactly 0.5 keeps its path, and no new point is
    // drawn.
    subject_.transform.position.z += 0.5f;  // at the calm tolerance: the slot goes on
    Update();
    EXPECT_EQ(c_.cueCounter, handedOut);
    // The distance is taken from the target the slot stored, not from the place seen in the last
    // update: 4.5 - 3.5 = 1.0. Against the last place it would be 0.5 again, and a slowly drifting
    // point would never restart its slot.
    subject_.transform.position.z += 0.5f;  // 1.0 from the path it follows
    Update();
    // Each slot draws a new point, so the counter rises by 2, and the new path starts again at
    // step 1.
    EXPECT_EQ(c_.cueCounter, handedOut + 2);
    EXPECT_EQ(c_.cueSlots[0].target, subject_.transform.position);
    EXPECT_EQ(c_.cueSlots[0].stepCounter, 1);
}

}  // namespace
