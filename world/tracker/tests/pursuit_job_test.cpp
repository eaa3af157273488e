/*
 * Runs the pursuit computation directly on one record, without the tracker's frame step, and
 * checks what it leaves in the record's result: flags, path, start offset and follow point. The
 * ray and path services keep counts and their last request, which show what was asked of them and
 * how often. A further test pushes hand-made results into the tracker's ring and reads them
 * through the query functions, and the last one checks the path cost function by itself.
 */
#include "world/tracker/pursuit_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "world/tracker/tests/pursuit_fixture.h"

namespace {

constexpr uint8_t kComputed = PursuitResult::kComputedFlag;
constexpr uint8_t kTargetRay = PursuitResult::kTargetRayClear;
constexpr uint8_t kAnyRay = PursuitResult::kAnyRayClear;
constexpr uint8_t kStraight = PursuitResult::kNearlyStraight;
constexpr uint8_t kFollow = PursuitResult::kHasFollowPoint;

class PursuitJobTest : public PursuitFixture {
protected:
    // Pursuer and target stand on one line along x, at 2 and 14, so the distance is 12 and the
    // direct way runs along z 10. The record is made after Attach and holds handles and a goal,
    // not pointers to the characters.
    void SetUp() override {
        PursuitFixture::SetUp();
        pursuer_ = At(2, 10);
        target_ = At(14, 10);
        Attach(pursuer_, target_);
        record_ = RecordOf(pursuer_, target_);
    }
    // The result stays in record_ between calls. A test that compares two runs has to copy what it
    // needs from the first before the second.
    uint8_t Run() {
        ComputePursuit(tracker_.get(), &record_);
        return record_.result.flags;
    }

    Character* pursuer_ = nullptr;
    Character* target_ = nullptr;
    PursuitRecord record_;
};

TEST_F(PursuitJobTest, OpenGroundGivesClearRaysAStraightPathAndNoFollowPoint) {
    // The follow flag is set here although the follow point is zero, so a zero point together with
    // the flag means that the pursuer can head straight on.
    EXPECT_EQ(Run(), kComputed | kTargetRay | kAnyRay | kStraight | kFollow);
    const PursuitResult& result = record_.result;
    EXPECT_EQ(result.pursuer, pursuer_->GetHandle());
    EXPECT_EQ(result.target, target_->GetHandle());
    EXPECT_EQ(result.followPoint, Vec4{}) << "a nearly straight way needs no follow point";
    EXPECT_FLOAT_EQ(result.straightDistance, 12.0f);
    // The offset is the gap between the pursuer and the start of the path, here 0, plus the
    // margin.
    EXPECT_FLOAT_EQ(result.startOffset, PursuitRadiusMargin) << "the path starts where the pursuer stands";
    EXPECT_EQ(result.path.count, 2);
    EXPECT_EQ(NavRayQueries::Count(), 1u) << "the second ray only when the first is stopped";
    const NavRayRequest ray = NavRayQueries::Last();
    // The ray is a vector from the pursuer, not an end point: the goal is at x 14, but the length
    // starts from 12.
    EXPECT_FLOAT_EQ(ray.ray.x, 12.0f - 2.0f * PursuitRadiusMargin)
        << "short of the goal by radius and margin";
    EXPECT_EQ(ray.areaMask, NavAgentSettings::kDefaultAreaMask);
    EXPECT_EQ((std::vector<uint8_t>{ray.flags[0], ray.flags[1], ray.flags[2], ray.flags[3]}),
              (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_FLOAT_EQ(ray.reach, 0.5f + PursuitReachMargin);
    EXPECT_FLOAT_EQ(ray.tolerance, NavRayTolerance);
    EXPECT_EQ(PathService::GetStats(PathService::Get()).lastAgentId, pursuer_->navAgent.index);
}

TEST_F(PursuitJobTest, TheRaysSayWhichFilterLetThemThrough) {
    // The target's own body does not stop a ray asked for the target.
    Post(target_->transform.position, 0.5f, target_);
    // One ray is enough here, as the first one already gets through.
    EXPECT_EQ(Run() & (kTargetRay | kAnyRay), kTargetRay | kAnyRay);
    // Another character between them stops the target's ray; the pursuer's lets characters by.
    Character* bystander = At(8, 10);
    Post(bystander->transform.position, 0.5f, bystander);
    EXPECT_EQ(Run() & (kTargetRay | kAnyRay), kAnyRay);
    // One ray from the first run and two from the second, where the bystander stopped the target's
    // ray and the other was tried.
    EXPECT_EQ(NavRayQueries::Count(), 3u);
    // A prop that is no character stops both; so does a post of the level.
    auto prop = std::make_unique<WorldEntity>();
    // Centred at z 10.2 with radius 0.3, it reaches down to z 9.9 and so crosses the line at z 10.
    Post({6, 0, 10.2f, 1}, 0.3f, prop.get());
    EXPECT_EQ(Run() & (kTargetRay | kAnyRay), 0);
    // Clears all the posts, so that the next one alone accounts for the stopped rays. It also
    // drops the scene's pointer to the prop while the prop is still alive.
    SpatialScene::Clear();
    Post({6, 0, 10, 1}, 0.5f);
    EXPECT_EQ(Run() & (kTargetRay | kAnyRay), 0);
    // The straight flag comes from the path, and posts in the spatial scene stop rays without
    // bending the path. The two kinds of flag can therefore disagree.
    EXPECT_EQ(record_.result.flags & kStraight, kStraight)
        << "the path is still straight and the goal reachable";
}

TEST_F(PursuitJobTest, TheRaysKeepToTheAgentsAreaMaskUnlessTheTypeSaysNoMask) {
    // The stamp lies in the far future, so the override mask is in force during the run.
    pursuer_->navAgentSettings.overrideStamp = kFarFuture;
    pursuer_->navAgentSettings.overrideMask = 0x5;
    Run();
    EXPECT_EQ(NavRayQueries::Last().areaMask, 0x5);
    CharacterProfileRecord profile{};
    profile.flagA = 1;
    pursuer_->typeRef.profile = &profile;
    Run();
    // The override is still set at this point, so the profile's flag takes precedence over it and
    // the mask becomes 0.
    EXPECT_EQ(NavRayQueries::Last().areaMask, 0);
    // The profile is a local of this test; the character outlives it and must not keep the
    // pointer.
    pursuer_->typeRef.profile = nullptr;
}

TEST_F(PursuitJobTest, AnAvoidedVolumeBendsThePathAndTheFollowPointLeadsAlongIt) {
    Post({8, 0, 10, 1}, 0.5f);  // no straight ray
    PursuitPathContext avoid{};
    // Bit 0x2 switches avoidance on and the bits from the third up hold the number of volumes, so
    // this byte is 6: on, with one volume.
    avoid.flags = static_cast<uint8_t>(0x2 | (1 << 2));
    avoid.volumes[0] = {{8, 0, 10, 1}, 1.5f};
    Run();
    // A copy, because the next run writes its path into the same record. The bent path below can
    // be a reference, as no run follows it.
    const PathObject straight = record_.result.path;
    PathService::SetCostContext(PathService::Get(), pursuer_->navAgent.index, &avoid);
    const uint8_t flags = Run();
    const PathObject& bent = record_.result.path;
    EXPECT_GT(bent.count, straight.count);
    EXPECT_GT(bent.length, straight.length + 0.5f);
    for (int32_t i = 0; i < bent.count; ++i)
        EXPECT_GT(std::sqrt(DistanceSquared3(bent.points[i], {8, 0, 10, 1})), 1.5f) << i;
    // Longer than the straight line by more than the offset: the follow point stands on the way.
    EXPECT_EQ(flags, kComputed | kFollow);
    Vec4 expected;
    // Worked out again from the same path and start offset that the result holds, so the test does
    // not depend on fixed coordinates.
    ASSERT_TRUE(
        PathObject::FindFollowPoint(pursuer_->GetHandle(), &bent, &expected, record_.result.startOffset));
    EXPECT_EQ(record_.result.followPoint, expected);
    EXPECT_FALSE(record_.result.followPoint == Vec4{});
}

TEST_F(PursuitJobTest, APairThatCannotBeEvaluatedLeavesTheResultUncomputed) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"a stale pursuer", [this] { record_.pursuer.id += 1; }},
        {"a stale target", [this] { record_.target.id += 1; }},
        {"a target without a controller state", [this] { target_->attachedState = nullptr; }},
        {"a target whose state is of another class",
         [this] { target_->attachedState = SnapshotOf(target_); }},
        {"neither side with an agent",
         [this] {
             // Both agents have to go for this case: with one side bound, the search can still be
             // made from that side.
             pursuer_->navAgent.index = NavAgentRecord::kUnbound;
             target_->navAgent.index = NavAgentRecord::kUnbound;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilding the record and attaching again undoes the damage of the case before. The
        // agent indices are not covered by that, so they are saved here and put back at the end of
        // the loop.
        record_ = RecordOf(pursuer_, target_);
        Attach(pursuer_, target_);
        const int32_t pursuerAgent = pursuer_->navAgent.index;
        const int32_t targetAgent = target_->navAgent.index;
        // Bits left over from an earlier run: a pair that is refused must lose the computed bit,
        // not merely fail to gain it.
        record_.result.flags = kComputed | kFollow;
        c.spoil();
        const uint64_t searches = PathService::GetStats(PathService::Get()).searches;
        EXPECT_EQ(Run() & kComputed, 0);
        EXPECT_EQ(record_.result.pursuer, record_.pursuer) << "the handles are copied before any test";
        EXPECT_EQ(record_.result.target, record_.target);
        EXPECT_EQ(PathService::GetStats(PathService::Get()).searches, searches) << "no search";
        pursuer_->navAgent.index = pursuerAgent;
        target_->navAgent.index = targetAgent;
    }
}

TEST_F(PursuitJobTest, ANearGoalStillCastsARayOfNoLengthAndShortPathsAreSearchedAgain) {
    Character* near = At(14.8f, 10);
    // This pursuer is never attached and the result is still computed, so the computation does not
    // need the pursuer's snapshot.
    record_ = RecordOf(near, target_);
    EXPECT_EQ(Run() & kComputed, kComputed);
    EXPECT_EQ(NavRayQueries::Count(), 1u);
    // The goal is 0.8 away, less than the radius and margin taken off the ray, so its length stops
    // at zero instead of turning negative.
    EXPECT_EQ(NavRayQueries::Last().ray, Vec4{}) << "within radius and margin of the goal";
    // Below the short length the search runs again, extended to that length.
    PathService::Stats stats = PathService::GetStats(PathService::Get());
    EXPECT_EQ(stats.searches, 2u);
    EXPECT_EQ(stats.lastRequest.mode, 1);
    EXPECT_EQ(stats.lastRequest.extend, 1);
    EXPECT_EQ(stats.lastRequest.search.searchLength, PursuitShortPathLength);
    EXPECT_EQ(stats.lastRequest.requestClass, GetPathRequestClass());

    record_ = RecordOf(pursuer_, target_);  // twelve apart: one search
    Run();
    stats = PathService::GetStats(PathService::Get());
    // Two searches for the short path and one for this pair; the counter runs on over the whole
    // test.
    EXPECT_EQ(stats.searches, 3u);
    EXPECT_EQ(stats.lastRequest.mode, 2);
    EXPECT_EQ(stats.lastRequest.extend, 0);
}

TEST_F(PursuitJobTest, APursuerWithoutAnAgentGetsTheTargetsPathTurnedRound) {
    pursuer_->navAgent.index = NavAgentRecord::kUnbound;
    Post({8, 0, 10, 1}, 0.5f);
    EXPECT_EQ(Run() & (kComputed | kStraight), kComputed | kStraight) << "reachable without an agent to ask";
    // The search is made by the target's agent, from the target's end. The path is then reversed,
    // so readers still find the pursuer at the first point.
    EXPECT_EQ(PathService::GetStats(PathService::Get()).lastAgentId, target_->navAgent.index);
    const PathObject& path = record_.result.path;
    ASSERT_GE(path.count, 2);
    EXPECT_EQ(path.points[0], pursuer_->transform.position) << "from the pursuer";
    EXPECT_EQ(path.points[path.count - 1], target_->transform.position) << "to the target";
}

TEST_F(PursuitJobTest, WithoutPathFollowingOnlyTheComputedBitStays) {
    pursuer_->moveFlags |= Character::kNoPathFollowing;
    // A leftover point, to show that the early way out also clears it.
    record_.result.followPoint = {1, 2, 3, 4};
    EXPECT_EQ(Run(), kComputed);
    EXPECT_EQ(record_.result.followPoint, Vec4{});
}

TEST_F(PursuitJobTest, AGoalOffTheSurfaceGivesNoPathAndTheMarginAloneAsStartOffset) {
    // The walkable floor ends at 20 on both axes, so this goal lies well outside it.
    record_.goal = LocationRef::At({40, 0, 40, 1});
    const uint8_t flags = Run();
    // The computed bit says that the pair was evaluated, not that a path was found.
    EXPECT_EQ(flags & kComputed, kComputed);
    EXPECT_EQ(record_.result.path.count, 0);
    EXPECT_FLOAT_EQ(record_.result.startOffset, PursuitRadiusMargin);
    EXPECT_EQ(flags & (kStraight | kFollow), 0);

    // A target the pursuer's agent cannot reach: no straight flag and no follow point.
    record_ = RecordOf(pursuer_, target_);
    // The goal in the record is good again; it is the place in the target's controller state that
    // is now off the surface, and that alone takes both flags away.
    StateOf(target_)->location = LocationRef::At({40, 0, 40, 1});
    EXPECT_EQ(Run() & (kStraight | kFollow), 0);
}

TEST_F(PursuitJobTest, TheResultQueriesReadTheNewestKeptResultOfThePair) {
    const EntityHandle p = pursuer_->GetHandle();
    const EntityHandle t = target_->GetHandle();
    // The offset marks each result: it is the start offset, the x of the follow point and the
    // length of the two-point path, so any query shows which push it read.
    auto push = [this](const EntityHandle& pursuer, const EntityHandle& target, uint8_t flags, float offset) {
        PursuitResult result;
        result.pursuer = pursuer;
        result.target = target;
        result.flags = flags;
        result.startOffset = offset;
        result.followPoint = {offset, 0, 0, 1};
        result.path.flags = PathObject::kProducedFlag;
        result.path.count = 2;
        result.path.points[0] = {0, 0, 0, 1};
        result.path.points[1] = {0, 0, offset, 1};
        ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, result);
    };
    PursuitResult out;
    EXPECT_FALSE(FindPursuitResult(tracker_.get(), p, t, &out));
    push(p, t, kComputed | kFollow, 1.0f);
    push(p, EntityHandle{t.slot, t.id + 1}, kComputed | kFollow, 2.0f);  // the same slot, another id
    push(p, t, kComputed, 3.0f);
    push(t, p, kComputed | kFollow, 4.0f);
    ASSERT_TRUE(FindPursuitResult(tracker_.get(), p, t, &out));
    // Offset 2 has the wrong id and offset 4 the pair reversed, so 3 is the newest match although
    // it was not the last one pushed.
    EXPECT_FLOAT_EQ(out.startOffset, 3.0f) << "the newest of the pair";
    // The target is taken from the pursuer's snapshot, where Attach put it. A null output asks
    // just whether a result exists.
    EXPECT_TRUE(FindPursuitResultForSnapshot(tracker_.get(), p, nullptr));
    // A result for this reversed pair is in the ring, and the query still refuses it.
    EXPECT_FALSE(FindPursuitResult(tracker_.get(), t, p, nullptr)) << "a pursuer without a snapshot";

    Vec4 direction;
    ASSERT_TRUE(PursuitEndDirection(tracker_.get(), p, t, &direction));
    EXPECT_EQ(direction, (Vec4{0, 0, 1, 0}));
    Vec4 follow;
    // The older result with offset 1 has the flag, but the query does not fall back on it.
    EXPECT_FALSE(PursuitFollowPoint(tracker_.get(), p, t, &follow)) << "the newest has no follow point";
    push(p, t, kComputed | kFollow, 1e-4f);
    ASSERT_TRUE(PursuitEndDirectionForSnapshot(tracker_.get(), p, &direction));
    // The call succeeds even so: points 0.0001 apart give no direction to normalise, so the caller
    // must be ready for a zero vector.
    EXPECT_EQ(direction, Vec4{}) << "two points that nearly coincide";
    ASSERT_TRUE(PursuitFollowPointForSnapshot(tracker_.get(), p, &follow));
    EXPECT_FLOAT_EQ(follow.x, 1e-4f);

    PursuitResult onePoint;
    onePoint.pursuer = p;
    onePoint.target = t;
    onePoint.flags = kComputed;
    onePoint.path.flags = PathObject::kProducedFlag;
    onePoint.path.count = 1;
    ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, onePoint);
    EXPECT_FALSE(PursuitEndDirection(tracker_.get(), p, t, &direction));
    // Now there are enough points, so the missing produced flag is what makes the query fail.
    onePoint.path.count = 2;
    onePoint.path.flags = 0;
    ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, onePoint);
    EXPECT_FALSE(PursuitEndDirection(tracker_.get(), p, t, &direction)) << "no produced path";
}

TEST(PursuitPathCostTest, TheFirstNearVolumeAddsOnePenalty) {
    const Vec4 from{0, 0, 0, 1};
    const Vec4 to{10, 0, 0, 1};
    PursuitPathContext context{};
    EXPECT_FLOAT_EQ(PursuitPathCost(&context, nullptr, nullptr, &from, &to), 10.0f) << "avoidance off";
    // The step runs along z 0 from x 0 to 10. The centre is 3 away and the radius 1, which leaves
    // a gap of 2; the next two volumes leave gaps of 0.2 and 0.
    context.volumes[0] = {{5, 0, 3, 1}, 1.0f};  // 2 from the step
    context.volumes[1] = {{5, 0, 1.2f, 1}, 1.0f};
    context.volumes[2] = {{5, 0, 1.0f, 1}, 1.0f};
    context.flags = static_cast<uint8_t>(3 << 2);
    EXPECT_FLOAT_EQ(PursuitPathCost(&context, nullptr, nullptr, &from, &to), 10.0f)
        << "volumes, avoidance off";
    // A count of one hides the two near volumes, and the first is too far away to cost anything.
    context.flags = static_cast<uint8_t>(0x2 | (1 << 2));
    EXPECT_FLOAT_EQ(PursuitPathCost(&context, nullptr, nullptr, &from, &to), 10.0f);
    context.flags = static_cast<uint8_t>(0x2 | (3 << 2));
    EXPECT_FLOAT_EQ(PursuitPathCost(&context, nullptr, nullptr, &from, &to), 10.0f + AvoidVolumePenalty)
        << "two near volumes, one penalty";
    // The step is taken in the region's frame.
    const Transform region{{0, 0, -3, 1}, {0, 0, 0, 1}};
    context.flags = static_cast<uint8_t>(0x2 | (1 << 2));
    // Seen from a region whose origin is at z -3, the step runs along z 3, straight through the
    // centre of the one counted volume. Its length stays 10.
    EXPECT_FLOAT_EQ(PursuitPathCost(&context, &region, nullptr, &from, &to), 10.0f + AvoidVolumePenalty);
}

}  // namespace
