/*
 * Checks what a character hands to the navigation engine and what it takes back. The character's
 * mode is turned into a hash, the agent update submits that hash with transforms, values and group
 * flags to the agent registry, and a finished path is later copied out of a pending object.
 * Further tests cover placing a point on the walkable surface, widening path queries and the debug
 * line for the mode. The registries, the sphere volumes, the debug text and the g_nav globals
 * outlive a test, so each test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "character/core/character_group_registry.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/path_job.h"
#include "engine/navigation/path_object.h"
#include "engine/render/debug_draw.h"
#include "navigation/nav_agent.h"
#include "navigation/timed_status.h"
#include "options/sphere_volumes.h"
#include "world/shared_entries.h"

namespace {

constexpr uint64_t kModeNine = 0x178e8ba985e4d980;

// The team rule is a plain field here so that one character can run through both outcomes of mode
// 1 in the table below.
class TeamRuled : public Character {
public:
    uint8_t PassesTeamRule() const override { return teamRule; }
    bool teamRule = false;
};

TEST(NavigationAgentRecord, EachModeHasItsHashAndTheOverrideGivesModeNinesToAll) {
    struct Case {
        int32_t mode;
        bool teamRule;
        uint64_t hash;
    };
    // Mode 1 is the one listed with both answers of the team rule: passing gives a hash of its
    // own, failing gives the hash of mode 11. Modes 10, 13, 14 and the out-of-range -1 have no
    // hash and must yield 0.
    const Case cases[] = {
        {0, false, 0xdd6fbd38986b7842},
        {1, true, 0x257a7a00c88a5643},
        {1, false, 0xe6521211ff049fe3},
        {2, false, 0x4bb8c35635185c96},
        {3, false, 0x8b3fb459d360abe7},
        {4, false, 0x7af76366108f49f7},
        {5, false, 0x4e46690256ae8128},
        {6, false, 0x37d11886f8e49a62},
        {7, false, 0xfb70f5194490c4d6},
        {8, false, 0xed704109b89e4e5a},
        {9, false, kModeNine},
        {10, false, 0},
        {11, false, 0xe6521211ff049fe3},
        {12, false, 0xf7ce14c7deef337b},
        {13, false, 0},
        {14, false, 0},
        {-1, false, 0},
    };
    TeamRuled c;
    for (const Case& k : cases) {
        c.teamRule = k.teamRule;
        Character::SetNavAgentMode(&c, k.mode);
        // Both outputs start at 1, so an expected 0 proves that the call wrote it and did not
        // merely leave the variable alone.
        uint64_t hash = 1;
        uint64_t second = 1;
        Character::GetNavModeHash(&c, &hash, &second);
        EXPECT_EQ(hash, k.hash) << k.mode;
        EXPECT_EQ(second, 0u);
    }
    // With an override counted and neither the full parts nor a type mode byte, mode 9's hash.
    g_navModeOverrideCount = 1;
    uint64_t hash = 0;
    uint64_t second = 0;
    // Modes 10 and 13 have no hash of their own and mode 0 has a different one, so the override is
    // shown both to fill a gap and to replace a value.
    for (int32_t mode : {0, 10, 13}) {
        Character::SetNavAgentMode(&c, mode);
        EXPECT_EQ(*Character::GetNavModeHash(&c, &hash, &second), kModeNine) << mode;
    }
    CharacterTypeRecord type;
    type.navModeByte = 1;
    c.typeRef.typeRecord = &type;
    // The mode is still 13 from the loop, so the 0 is that mode's own result: the type's mode byte
    // switches the override off even though it is still counted.
    EXPECT_EQ(*Character::GetNavModeHash(&c, &hash, &second), 0u) << "the type's mode byte";
    // The type record is taken away again so that the next check depends on the flag alone.
    c.typeRef.typeRecord = nullptr;
    c.flags |= 0x02;
    EXPECT_EQ(*Character::GetNavModeHash(&c, &hash, &second), 0u) << "the full spawn parts";
    // The count is global; left at 1 it would change the hashes that later tests expect.
    g_navModeOverrideCount = 0;
    Character::ResetNavAgentMode(&c);
    EXPECT_EQ(c.navAgent.mode, 13);
}

TEST(NavigationAgentRecord, TheAgentUpdateSubmitsOnlyForARegisteredAgentAndFollowsItsSlotStamp) {
    NavAgentRegistry::Reset();
    Character c;
    c.transform.position = {3, 0, 4, 1};
    Character::UpdateNavAgent(&c);  // index -1: nothing
    EXPECT_EQ(NavAgentRegistry::SubmissionCount(), 0);
    EXPECT_EQ(c.agentStamp, 0);

    // The character is registered by handle, and the returned index is what lets the next update
    // submit. While the index was -1, the update neither submitted nor touched the stamp.
    c.navAgent.index = NavAgentRegistry::Register(1, c.GetHandle(), {}, 1, 0, 0);
    Character::SetNavAgentMode(&c, 2);
    Character::UpdateNavAgent(&c);
    NavParameters submitted;
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(c.navAgent.index, &submitted));
    EXPECT_EQ(submitted.modeHash, 0x4bb8c35635185c96u);
    EXPECT_EQ(submitted.world.position.x, 3.0f);
    // The submission carries a pointer to the character's own physics body, not a copy, so the
    // character has to outlive any use of what it submitted.
    EXPECT_EQ(submitted.physicsBody, &c.physicsBody);
    EXPECT_EQ(c.agentStamp, NavAgentRegistry::GetAgentStamp(c.navAgent.index));
    // A newer slot stamp lets go of the world entry; the same stamp keeps it.
    auto entry = std::make_unique<SharedWorldEntry>();
    c.worldEntry = entry.get();
    Character::UpdateNavAgent(&c);
    EXPECT_EQ(c.worldEntry, entry.get());
    // Setting the character's stamp back by one has the same effect as a newer stamp in the slot.
    // The update then drops its pointer to the entry, which the test's unique_ptr still owns.
    c.agentStamp -= 1;
    Character::UpdateNavAgent(&c);
    EXPECT_EQ(c.worldEntry, nullptr);
    // Mode 9 says whether the character stands off every volume.
    Character::SetNavAgentMode(&c, 9);
    Character::UpdateNavAgent(&c);
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(c.navAgent.index, &submitted));
    EXPECT_EQ(submitted.offVolume, 1);
    SphereVolume volume;
    // The volume is centred on the character's position (3, 0, 4), so the same update that
    // reported 1 without volumes must now report 0.
    SphereVolume::Init(&volume, {3, 0, 4, 2}, Quat{}, kNeverTime, nullptr, 0);
    SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 1);
    Character::UpdateNavAgent(&c);
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(c.navAgent.index, &submitted));
    EXPECT_EQ(submitted.offVolume, 0);
    SphereVolumeSet::Clear(GetSphereVolumeSet());
    NavAgentRegistry::Reset();
}

// Taking a result frees the pending object, so the tests build it in memory from the tagged
// allocator with placement new instead of using an ordinary new expression.
PathObject* NewTaggedPath() {
    static const HeapTag tag{19, 0};
    return new (MemAllocTaggedAligned(sizeof(PathObject), &tag, alignof(PathObject))) PathObject;
}

TEST(NavigationAgentRecord, TakingAResultCopiesOnlyAReadyPathAndAlwaysGivesTheObjectBack) {
    Character c;
    c.path.count = 3;
    c.path.length = 9.0f;
    c.pathLength = 9.0f;
    // Without the ready bit the path stays; the object is freed and forgotten.
    c.pendingPath = NewTaggedPath();
    // The count of 5 differs from the 3 already in the character's path, so a copy made without
    // the ready bit would show.
    c.pendingPath->count = 5;
    Character::TakePendingNavResult(&c);
    EXPECT_EQ(c.pendingPath, nullptr);
    EXPECT_EQ(c.path.count, 3);
    EXPECT_EQ(c.pathLength, 9.0f);
    EXPECT_EQ(c.pathFlags & 0x01, 0);

    c.pendingPath = NewTaggedPath();
    c.pendingPath->count = 2;
    c.pendingPath->points[1] = {4, 0, 0, 1};
    c.pendingPath->length = 4.0f;
    c.pendingPath->flags = PathObject::kProducedFlag;
    Character::TakePendingNavResult(&c);
    EXPECT_EQ(c.pendingPath, nullptr);
    EXPECT_EQ(c.path.count, 2);
    EXPECT_EQ(c.path.points[1].x, 4.0f);
    // A taken path restarts the travel along it: the length of 4 replaces the old 9, all of it
    // remains, the progress is 0 and bit 0 of the path flags is set.
    EXPECT_EQ(c.pathLength, 4.0f);
    EXPECT_EQ(c.pathRemaining, 4.0f);
    EXPECT_EQ(c.pathProgress, 0.0f);
    EXPECT_EQ(c.pathFlags & 0x01, 0x01);

    Character::TakePendingNavResult(&c);  // nothing pending: nothing changes
    EXPECT_EQ(c.path.count, 2);
}

// A character with its own probe, navigation values and group flags.
class Probed : public Character {
public:
    // The probe keeps the transform but reports a position far from the character's own, so the
    // submitted probe and world positions cannot be mistaken for each other.
    Transform* GetProbeTransform(Transform* out) const override {
        *out = transform;
        out->position = Vec4{5.0f, 6.0f, 7.0f, 1.0f};
        return out;
    }
    float GetNavParamA() const override { return 0.25f; }
    float GetNavParamB() const override { return 0.75f; }
    int32_t GetOwnGroupFlags() const override { return 0x55; }
};

// A pair group: the head (role 1) and the walker (role 2) the flags are for.
TEST(NavigationAgentRecord, TheAgentUpdateCarriesTheProbeTheValuesAndThePairGroupsFlags) {
    NavAgentRegistry::Reset();
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    Probed walker;
    Character head;
    // The script ids differ on purpose: the role-2 bit is given only to a character whose script
    // id matches that of the role-2 member, so the head must not get it.
    walker.scriptId = 9;
    head.scriptId = 8;
    walker.transform.position = {3, 0, 4, 1};
    CharacterGroupRegistry::JoinGroupLocked(registry, &head, 1, 1, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, &walker, 1, 1, 2, 0);
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, &walker, 1, &group));
    group->value = 0x100;

    walker.navAgent.index = NavAgentRegistry::Register(1, walker.GetHandle(), {}, 1, 0, 0);
    Character::UpdateNavAgent(&walker);
    NavParameters submitted;
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(walker.navAgent.index, &submitted));
    EXPECT_EQ(submitted.probePosition.x, 5.0f);
    EXPECT_EQ(submitted.probePosition.z, 7.0f);
    EXPECT_EQ(submitted.world.position.x, 3.0f) << "the world transform is the character's own";
    EXPECT_EQ(submitted.valueA, 0.25f);
    EXPECT_EQ(submitted.valueB, 0.75f);
    EXPECT_EQ(submitted.groupFlags, 0x100u | 0x02u) << "the role-2 member shares the script id";

    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &walker), 0x100u | 0x02u);
    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &head), 0x100u) << "another script id";
    // With this flag the group's value is ignored altogether: the result is exactly the 0x55 from
    // GetOwnGroupFlags, without 0x100 or the role-2 bit.
    walker.flags |= 0x02;  // the full spawn parts: the character's own flags
    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &walker), 0x55u);
    Character::UpdateNavAgent(&walker);
    ASSERT_TRUE(NavAgentRegistry::GetSubmitted(walker.navAgent.index, &submitted));
    EXPECT_EQ(submitted.world.position.x, 0.0f) << "full parts submit the identity transform";
    EXPECT_EQ(submitted.groupFlags, 0x55u);

    // Under the status switch, a head without a primary record and with an active timed status
    // clears bits 11, 16 and 20 and only those; the walker is its own role-2 member (bit 1).
    walker.flags &= ~0x02;
    // The value sets bits 8, 11, 12, 16, 17, 20 and 21, so each bit to be cleared has a neighbour
    // that must survive. Clearing 11, 16 and 20 turns 0x331900 into 0x221100, and the role-2 bit
    // makes it 0x221102.
    group->value = 0x00331900;
    TimedStatus status;
    TimedStatus::Init(&status);
    head.timedStatus = &status;
    g_navGroupStatusSwitch = 1;
    // A freshly initialised status is not active, so the switch alone clears nothing; the head
    // needs an active status as well.
    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &walker), 0x00331902u) << "the status not active";
    status.current.stamp = 0;  // a report newer than anything acknowledged
    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &walker), 0x00221102u);
    g_navGroupStatusSwitch = 0;
    EXPECT_EQ(Character::ComputeGroupNavFlags(group, &walker), 0x00331902u) << "the switch off";
    // The status is declared after the head and is destroyed first, so the head lets go of it
    // here.
    head.timedStatus = nullptr;

    // Both characters leave the shared registry before they go out of scope, so it keeps no entry
    // for a destroyed member.
    CharacterGroupRegistry::RemoveCharacter(registry, &walker);
    CharacterGroupRegistry::RemoveCharacter(registry, &head);
    NavAgentRegistry::Reset();
}

// A floor from (0, 0) to (20, 20), and a character on it whose queries keep to 5 units of (10, 10).
class PointPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        NavigationService::Reset();
        NavigationService::AddWalkableArea({0, -1, 0, 0}, {20, 1, 20, 0});
        c_.transform.position = {10, 0, 10, 1};
        c_.navigationQuery.origin = {10, 0, 10, 1};
        c_.navigationQuery.radius = 5.0f;
    }
    void TearDown() override { NavigationService::Reset(); }
    Character c_;
};

TEST_F(PointPlacement, TheSurfaceAnswersAndModeOneKeepsThePointInsideTheArea) {
    struct Case {
        Vec4 point;
        float margin;
        int32_t mode;
        bool answered;
        float x;
    };
    // The area reaches 5 units from x = 10. A margin of 1 leaves 5 - 1 = 4, so a point outside
    // lands at 14; a margin of 3 leaves only 2, less than the margin itself, so it lands at 10 + 3
    // = 13. The last row shows that the area limit applies even when the surface gave no answer.
    const Case cases[] = {
        {{12, 0.5f, 10, 1}, 1.0f, 1, true, 12.0f},  // on the surface and inside: unchanged
        {{18, 0.5f, 10, 1}, 1.0f, 0, true, 18.0f},  // mode 0 keeps no area
        {{18, 0.5f, 10, 1}, 1.0f, 1, true, 14.0f},  // a small margin: that far inside the edge
        {{18, 0.5f, 10, 1}, 3.0f, 1, true, 13.0f},  // a margin past the inset: at the margin
        {{40, 0, 10, 1}, 1.0f, 0, false, 40.0f},    // off the surface: as given, unanswered
        {{40, 0, 10, 1}, 1.0f, 1, false, 14.0f},
    };
    for (const Case& k : cases) {
        Vec4 out{};
        // The pointer starts out non-null, so the check after the call shows that an unanswered
        // query clears it.
        const void* object = &c_;
        EXPECT_EQ(Character::PlacePointNear(&c_, &out, &object, k.point, k.margin, k.mode, 0), k.answered)
            << k.point.x << " " << k.mode;
        EXPECT_NEAR(out.x, k.x, 1e-4f) << k.point.x << " " << k.mode;
        EXPECT_NEAR(out.z, 10.0f, 1e-4f);
        EXPECT_EQ(object != nullptr, k.answered) << "the answering node, or none";
    }
    // The point's height comes from the surface; the local form is in the character's frame.
    Vec4 out{};
    EXPECT_TRUE(Character::PlacePointNearWorld(&c_, &out, {12, 0.5f, 10, 1}, 1.0f, 0, 0));
    EXPECT_NEAR(out.y, 0.0f, 1e-4f);
    // The character stands at (10, 0, 10), so the world point (12, 0.5, 13) comes back as an
    // offset of 2 in x and 3 in z.
    EXPECT_TRUE(Character::PlacePointNearLocal(&c_, &out, {12, 0.5f, 13, 1}, 1.0f, 0, 0));
    EXPECT_NEAR(out.x, 2.0f, 1e-4f);
    EXPECT_NEAR(out.z, 3.0f, 1e-4f);
    c_.navigationQuery.radius = 0.0f;
    // With a radius of 5 this same point was pulled to 14 in mode 1. A radius of 0 means no limit,
    // not an area of zero size. The call also shows that the object output may be null.
    Character::PlacePointNear(&c_, &out, nullptr, {40, 0, 10, 1}, 1.0f, 1, 0);
    EXPECT_EQ(out.x, 40.0f) << "a query without an area keeps the point";
}

TEST(NavigationAgentRecord, AQueryTakesTheModeHashAndOnlyLooseOrForcedOnesAreWidened) {
    TeamRuled c;
    PathQuery query;
    // A leftover value is planted here to show that filling the request overwrites the second
    // field too, not just the hash.
    query.modeSecond = 7;
    Character::SetNavAgentMode(&c, 2);
    Character::FillNavRequestMode(&c, &query);
    EXPECT_EQ(query.modeHash, 0x4bb8c35635185c96u);
    EXPECT_EQ(query.modeSecond, 0u);
    struct Case {
        uint64_t hash;
        uint32_t flags;
        int32_t counted;
        uint8_t strict;
        bool widened;
    };
    // Mode 9's hash is widened even in strict mode, while the hash shared by modes 1 and 11 is
    // widened only outside it. For mode 2's hash, flag 8 forces widening by itself, flag 4 needs a
    // nonzero count as well, and a count without the flag does nothing.
    const Case cases[] = {
        {0x4bb8c35635185c96, 0, 0, 0, false}, {kModeNine, 0, 0, 1, true},
        {0xe6521211ff049fe3, 0, 0, 0, true},  {0xe6521211ff049fe3, 0, 0, 1, false},
        {0x4bb8c35635185c96, 8, 0, 0, true},  {0x4bb8c35635185c96, 4, 0, 0, false},
        {0x4bb8c35635185c96, 4, 1, 0, true},  {0x4bb8c35635185c96, 0, 1, 0, false},
    };
    for (const Case& k : cases) {
        PathQuery in;
        in.modeHash = k.hash;
        PathQuery out;
        g_navWideningCount = k.counted;
        g_navStrictMode = k.strict;
        Character::WidenNavRequest(k.flags, &in, &out);
        // Widening shows as 3.5 in both of the first two widths; a request that is not widened
        // leaves them at 0.
        EXPECT_EQ(out.widths[0], k.widened ? 3.5f : 0.0f) << std::hex << k.hash << " " << k.flags;
        EXPECT_EQ(out.widths[1], out.widths[0]);
    }
    g_navWideningCount = 0;
    g_navStrictMode = 0;
}

TEST(NavigationAgentRecord, TheEngineAsksTheAgentsCharacterWhileItBuildsAPathQuery) {
    NavAgentRegistry::Reset();
    TeamRuled c;
    Character::SetNavAgentMode(&c, 9);
    const int32_t index = NavAgentRegistry::Register(1, c.GetHandle(), {}, 1, 0, 0);
    // Only the agent's index is passed in, so the hash and the width can come only from the
    // character behind the registered handle.
    const PathQuery query = BuildPathQuery(index, LocationRef::At({1, 0, 1, 1}));
    EXPECT_EQ(query.modeHash, kModeNine);
    EXPECT_EQ(query.widths[0], 3.5f) << "mode 9 is a loose mode";
    WorldEntity notACharacter;  // an agent of another kind keeps the engine's defaults
    const int32_t other = NavAgentRegistry::Register(2, notACharacter.GetHandle(), {}, 1, 0, 0);
    EXPECT_EQ(BuildPathQuery(other, LocationRef::At({1, 0, 1, 1})).modeHash, 0u);
    NavAgentRegistry::Reset();
}

TEST(NavigationAgentRecord, TheModeLineSaysWhetherTheModeHasAHash) {
    // The debug text is a shared list, so it is emptied first to make the count of 2 and the
    // indices below refer to this test's lines.
    DebugDraw::Clear();
    Character c;
    Character::SetNavAgentMode(&c, 0);
    Character::DrawNavModeDebugLine(&c, "agent");
    // Mode 10 is valid to set but has no hash, so its line must say none, while mode 0, which has
    // one, says set.
    Character::SetNavAgentMode(&c, 10);
    Character::DrawNavModeDebugLine(&c, "agent");
    ASSERT_EQ(DebugDraw::TextCount(), 2u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "agent: navigation mode set");
    EXPECT_STREQ(DebugDraw::TextAt(1).text, "agent: navigation mode none");
    DebugDraw::Clear();
}

}  // namespace
