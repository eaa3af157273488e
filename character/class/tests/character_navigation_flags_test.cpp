/*
 * Checks how a character keeps its navigation flags, measures path distances and times its
 * cooldowns. The flag tests set a bit to the opposite of what they expect, or mark the
 * neighbouring bits, then run one update and read the flags back. Walkable areas and filed paths
 * live in shared stores, so the tests that fill them empty them before and after. Small subclasses
 * stand in for the target and the knowledge container, which lets a test choose what the probes
 * see without building either.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/navigation/movement_body.h"
#include "engine/navigation/nav_query.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"

namespace {

// An unbound character reaches nothing: its target probe fails.
TEST(NavigationFlags, ThePublishedBitFollowsTheTargetProbeOnlyWhileTheModePublishesIt) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Set beforehand, so that finding it clear shows that the failing probe ran even in the mode
    // that publishes nothing.
    c.updateFlagsB = Character::kNavProbeOk;
    // The second bit is only a witness: publishing a failed probe must take away the navigation
    // bit and nothing beside it.
    c.navigationFlags = Character::kNavigationFlag | Character::kReferencePointLocked;

    c.navigationMode = 0;
    Character::RefreshNavigationFlags(&c);
    EXPECT_EQ(c.updateFlagsB & Character::kNavProbeOk, 0) << "the probe ran";
    EXPECT_EQ(c.navigationFlags, Character::kNavigationFlag | Character::kReferencePointLocked)
        << "not published: left alone";

    c.navigationMode = 1;
    Character::RefreshNavigationFlags(&c);
    EXPECT_EQ(c.navigationFlags, Character::kReferencePointLocked) << "published, the other bits kept";
}

// A character whose current target the test names, and which offers its own offset when
// it is the target (and keeps the extent it was asked for).
class OffsetCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    Vec4* GetOffsetVector(Vec4* out, const Vec4& extent) const override {
        askedExtent = extent;
        *out = offset;
        return out;
    }

    // Null makes the probe fall back on the character's own referenceOffset.
    WorldEntity* target = nullptr;
    Vec4 offset{};
    // Starts at -1 so that being asked at extent 0 differs from not being asked. It is mutable
    // because the override that records it is const.
    mutable Vec4 askedExtent{-1.0f, -1.0f, -1.0f, -1.0f};
};

// The probed point is the character's position plus an offset turned by its rotation: the
// current target's offset, else the character's reference offset.
TEST(NavigationFlags, TheTargetProbeTestsTheTurnedOffsetOfTheTargetOrOfTheCharacter) {
    ScopedAssertThrow assertThrow;
    NavigationService::Reset();
    // The two vectors are opposite corners: x and z run from -1 to 5, y from -1 to 1. An offset of
    // 3 along x is therefore on the surface and one of 9 is off it.
    NavigationService::AddWalkableArea({-1.0f, -1.0f, -1.0f, 1.0f}, {5.0f, 1.0f, 5.0f, 1.0f});
    OffsetCharacter target;
    target.offset = {3.0f, 0.0f, 0.0f, 0.0f};
    // Half a turn about y takes the offset (3, 0, 0) to (-3, 0, 0), which is beyond the area's
    // edge at x = -1. A probe that forgot the rotation would still find the surface.
    const Quat halfTurn{0.0f, 1.0f, 0.0f, 0.0f};
    const struct {
        const char* what;
        Vec4 referenceOffset;
        bool withTarget;
        Quat rotation;
        bool onNav;
    } cases[] = {
        {"its own offset, on the surface", {3.0f, 0.0f, 0.0f, 0.0f}, false, Quat{}, true},
        {"its own offset turned off the surface", {3.0f, 0.0f, 0.0f, 0.0f}, false, halfTurn, false},
        {"its own offset off the surface", {9.0f, 0.0f, 0.0f, 0.0f}, false, Quat{}, false},
        {"the target's offset in place of its own", {9.0f, 0.0f, 0.0f, 0.0f}, true, Quat{}, true},
        {"the target's offset turned", {9.0f, 0.0f, 0.0f, 0.0f}, true, halfTurn, false},
    };
    for (const auto& k : cases) {
        OffsetCharacter c;
        // The agent needs a place on the navigation side first; without one the probe fails
        // whatever the offset is.
        c.navAgent.index = 0;
        c.navAgent.position = {0.0f, 0.0f, 0.0f, 1.0f};
        c.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        c.transform.rotation = k.rotation;
        c.referenceOffset = k.referenceOffset;
        c.target = k.withTarget ? &target : nullptr;
        // The probe's own bit is masked out of the marker 0x42, so the flag starts clear and the
        // comparison of the whole byte also notices a change to another bit.
        const uint8_t others = static_cast<uint8_t>(~Character::kNavProbeOk);
        c.updateFlagsB = static_cast<uint8_t>(others & 0x42);
        Character::UpdateTargetNavFlag(&c);
        EXPECT_EQ(c.updateFlagsB, (others & 0x42) | (k.onNav ? Character::kNavProbeOk : 0)) << k.what;
    }
    NavigationService::Reset();
}

// The target is asked for its offset at the size of the asker's movement body: every lane
// the largest of the body's three extents, whichever axis holds it; no body asks at zero.
TEST(NavigationFlags, TheTargetIsAskedAtTheLargestExtentOfTheMovementBody) {
    ScopedAssertThrow assertThrow;
    // In the last row the fourth lane holds 9 and the answer is still 3, so the largest is taken
    // from x, y and z alone.
    const struct {
        const char* what;
        bool withBody;
        Vec4 extents;
        float asked;
    } cases[] = {
        {"no body", false, {}, 0.0f},
        {"the height is largest", true, {0.4f, 1.9f, 0.6f, 0.0f}, 1.9f},
        {"the width is largest", true, {2.5f, 1.0f, 0.5f, 0.0f}, 2.5f},
        {"the depth is largest", true, {0.5f, 1.0f, 3.0f, 9.0f}, 3.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        OffsetCharacter target;
        OffsetCharacter c;
        MovementBody body;
        body.extents = k.extents;
        c.movementBody = k.withBody ? &body : nullptr;
        c.target = &target;
        // Whether the probe finds a surface does not matter here; the call is made for the extent
        // it hands to the target.
        Character::UpdateTargetNavFlag(&c);
        EXPECT_EQ(target.askedExtent, (Vec4{k.asked, k.asked, k.asked, k.asked}));
        // The body is declared after the character and so is destroyed before it; the pointer must
        // be gone by then.
        c.movementBody = nullptr;
    }
}

TEST(NavigationFlags, EachRefreshEmptiesEveryInteractionList) {
    ScopedAssertThrow assertThrow;
    Character c;
    // The first and last kinds are included to catch a loop that stops short at either end.
    for (int32_t kind : {0, 41, Character::kInteractionListCount - 1}) {
        // An emptied list has the stamp kNeverTime and the frame -1. These values are neither, so
        // both fields have to be written by the refresh.
        c.interactionListStamps[kind] = 77;
        c.interactionListFrames[kind] = 5;
    }
    Character::RefreshNavigationFlags(&c);
    for (int32_t kind : {0, 41, Character::kInteractionListCount - 1}) {
        EXPECT_EQ(c.interactionListStamps[kind], kNeverTime) << kind;
        EXPECT_EQ(c.interactionListFrames[kind], -1) << kind;
    }
}

// The frame's snapshot step refreshes the two flags only: a list a guard was just given stays
// fresh for its point search in the next frame.
TEST(NavigationFlags, TheSnapshotStepProbesAgainButKeepsEveryInteractionList) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Both bits start set. With no usable target and no primary record the step must clear them,
    // which shows that it runs both probes.
    c.updateFlagsB = Character::kNavProbeOk;
    c.updateFlagsC = Character::kPrimaryRecordOnNav;
    for (int32_t kind : {0, 65, Character::kInteractionListCount - 1}) {
        c.interactionListStamps[kind] = 77;
        c.interactionListFrames[kind] = 5;
    }
    c.SnapshotStep(0, 0, 0);
    EXPECT_EQ(c.updateFlagsB & Character::kNavProbeOk, 0) << "the target probe ran";
    EXPECT_EQ(c.updateFlagsC & Character::kPrimaryRecordOnNav, 0) << "no primary record: cleared";
    for (int32_t kind : {0, 65, Character::kInteractionListCount - 1}) {
        EXPECT_EQ(c.interactionListStamps[kind], 77) << kind;
        EXPECT_EQ(c.interactionListFrames[kind], 5) << kind;
    }
}

// A character of no navigating kind still measures by the navigation query: the point form and
// the location form answer alike, filed paths included.
TEST(NavigationDistance, BothFormsAnswerTheNavigationQuerysPathFromTheProbe) {
    ScopedAssertThrow assertThrow;
    NavQuery::Context* navigation = NavQuery::Global();
    NavQuery::Reset(navigation);
    Character c;
    c.id = 41;
    c.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    // Paths are filed under the character's id, so filing and asking must build the same key.
    // Going through uint32_t keeps a negative id from filling the upper half with sign bits.
    const uint64_t from = static_cast<uint32_t>(c.id);
    NavQuery::SetPathDistance(navigation, from, Vec4{0.0f, 0.0f, 9.0f, 1.0f}, 12.5f);
    NavQuery::SetPathDistance(navigation, from, Vec4{0.0f, 0.0f, 20.0f, 1.0f}, kUnreachablePathDistance,
                              false);
    // The first row has no path on file and is measured straight, height included: from (1, 0, 0)
    // to (4, 4, 0) is the root of 9 + 16, which is 5.
    const struct {
        const char* what;
        Vec4 point;
        float distance;
    } cases[] = {
        {"no filed path: the straight distance", {4.0f, 4.0f, 0.0f, 1.0f}, 5.0f},
        {"a filed detour", {0.0f, 0.0f, 9.0f, 1.0f}, 12.5f},
        {"filed unreachable", {0.0f, 0.0f, 20.0f, 1.0f}, kUnreachablePathDistance},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Character::NavDistanceTo(&c, k.point, 0), k.distance) << k.what;
        EXPECT_EQ(Character::NavDistanceTo(&c, LocationRef::At(k.point)), k.distance) << k.what;
        float tried = -2.0f;
        // True means that a distance was written, not that the point can be reached: the row filed
        // as unreachable succeeds too.
        EXPECT_TRUE(c.NavTryDistanceTo(k.point, &tried)) << k.what;
        EXPECT_EQ(tried, k.distance) << k.what;
    }
    NavQuery::Reset(navigation);
}

TEST(EngagementTimers, ACooldownIsReadyFromItsEndUnlessItsStatusBitHoldsIt) {
    ScopedAssertThrow assertThrow;
    EntityClock clock{};
    Character c;
    c.clock = &clock;
    // Whole seconds sit above the low 32 bits of a GameTime. From 100, cooldown A ends at 110 and
    // B at 120, and each is ready at its very end.
    clock.now = GameTime{100} << 32;
    Character::StartCooldownA(&c, GameTime{10} << 32);
    Character::StartCooldownB(&c, GameTime{20} << 32);
    EXPECT_FALSE(Character::IsCooldownAReady(&c));
    clock.now += GameTime{10} << 32;
    EXPECT_TRUE(Character::IsCooldownAReady(&c)) << "at its end";
    EXPECT_FALSE(Character::IsCooldownBReady(&c));
    clock.now += GameTime{10} << 32;
    EXPECT_TRUE(Character::IsCooldownBReady(&c));

    // Both times have run out by now, so only the status byte can hold a cooldown back: 0x04 holds
    // A and leaves B alone, 0x02 does the reverse.
    c.statusFlags[5] = 0x04;
    EXPECT_FALSE(Character::IsCooldownAReady(&c));
    EXPECT_TRUE(Character::IsCooldownBReady(&c));
    c.statusFlags[5] = 0x02;
    EXPECT_TRUE(Character::IsCooldownAReady(&c));
    EXPECT_FALSE(Character::IsCooldownBReady(&c));
    // Two bits at once: with both set, claims are not enabled and claim flag B does not read as
    // clear.
    c.statusFlags[5] = 0x18;
    EXPECT_FALSE(Character::IsClaimEnabled(&c));
    EXPECT_FALSE(Character::IsClaimFlagBClear(&c));
    c.clock = GetEntityClock();
}

// A knowledge container whose primary entry the test places.
class PlacedEntry : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        *out = HandleAndTransform{};
        out->transform.position = at;
        return out;
    }
    Vec4 at{};
};
class OneEntryKnowledge : public ActorKnowledge {
public:
    OneEntryKnowledge() : ActorKnowledge(0) {}
    // Answers from the pointer directly, so the entry need not be filed in the container.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

TEST(NavigationFlags, ThePrimaryRecordBitSaysWhetherTheRecordedPositionIsOnTheSurface) {
    ScopedAssertThrow assertThrow;
    NavigationService::Reset();
    NavigationService::AddWalkableArea({-1.0f, -1.0f, -1.0f, 1.0f}, {5.0f, 1.0f, 5.0f, 1.0f});
    // The area reaches x = 5, so the record at x = 20 is off the surface and the one at (3, 0, 2)
    // is on it.
    const struct {
        Vec4 at;
        bool onNav;
    } cases[] = {{{20.0f, 0.0f, 0.0f, 1.0f}, false}, {{3.0f, 0.0f, 2.0f, 1.0f}, true}};
    for (const auto& k : cases) {
        Character c;
        c.navAgent.index = 0;
        c.navAgent.position = {0.0f, 0.0f, 0.0f, 1.0f};
        PlacedEntry entry;
        entry.at = k.at;
        OneEntryKnowledge knowledge;
        knowledge.entry = &entry;
        c.knowledge = &knowledge;
        // The bit starts as the opposite of the expected answer, so an update that did nothing
        // would fail both rows.
        c.updateFlagsC = k.onNav ? 0 : Character::kPrimaryRecordOnNav;
        Character::UpdatePrimaryRecordNavFlag(&c);
        EXPECT_EQ((c.updateFlagsC & Character::kPrimaryRecordOnNav) != 0, k.onNav) << k.at.x;
        // The container is destroyed before the character, in reverse order of declaration, so the
        // character must not keep it.
        c.knowledge = nullptr;
    }
    NavigationService::Reset();
}

}  // namespace
