/*
 * Exercises a bounded set of sphere volumes through adding, nearest and overlap queries, segment
 * and shape tests, pruning, path costs and script calls. It works on the one set that
 * GetSphereVolumeSet returns, which the registered callbacks and script functions use too, so the
 * fixture clears it before and after each test. Tests place volumes directly or by script call,
 * then inspect the entries in place. Removal fills a gap with the last entry, so indexes and
 * pointers into the set mean something else afterwards. Records filed in the name registry and the
 * player character are put back by the test that set them.
 */
#include "options/sphere_volumes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/script/script_harness.h"
#include "engine/spatial/named_handlers.h"
#include "engine/spatial/point_test_hook.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"

namespace {

// The w of the sphere is its radius. With no entity and kNeverTime such a volume would not outlast
// a Prune, so it suits tests that don't prune.
SphereVolume Volume(const Vec4& sphere) {
    SphereVolume volume;
    SphereVolume::Init(&volume, sphere, Quat{}, kNeverTime, nullptr, 7);
    return volume;
}

class SphereVolumesTest : public ::testing::Test {
protected:
    void SetUp() override { SphereVolumeSet::Clear(set_); }
    void TearDown() override { SphereVolumeSet::Clear(set_); }
    SphereVolumeSet* set_ = GetSphereVolumeSet();
};

TEST_F(SphereVolumesTest, AFullSetDropsTheNextVolume) {
    // One volume more than fits is added. The last entry must still belong to owner kCapacity - 1,
    // which shows that the extra one did not overwrite it.
    for (uint32_t i = 0; i < SphereVolumeSet::kCapacity + 1; ++i)
        SphereVolumeSet::Add(set_, Volume({static_cast<float>(i), 0, 0, 0.25f}), i);
    EXPECT_EQ(set_->count, SphereVolumeSet::kCapacity);
    EXPECT_EQ(set_->volumes[SphereVolumeSet::kCapacity - 1].owner, SphereVolumeSet::kCapacity - 1);
    // Only InitFromRecord ties a volume to a record; plain Init leaves kNoRecord here.
    EXPECT_EQ(set_->volumes[0].record, SphereVolume::kNoRecord);
    EXPECT_EQ(set_->volumes[0].value, 7);
}

// The nearest centre is chosen first and only that sphere is then tested. From the origin the
// centre at 1 wins, its radius 0.5 does not reach, and the sphere at 3 is passed over although its
// radius 10 holds the point.
TEST_F(SphereVolumesTest, OnlyTheNearestCentreCountsForThePointTest) {
    SphereVolumeSet::Add(set_, Volume({1, 0, 0, 0.5f}), 1);  // nearer, small
    SphereVolumeSet::Add(set_, Volume({3, 0, 0, 10}), 2);    // farther, holds the point
    Vec4 out{};
    EXPECT_FALSE(FindNearestVolume(set_, {0, 0, 0, 0}, nullptr, &out));
    // The w of the query is a radius as well: 0.5 + 0.5 just equals the distance 1, and touching
    // counts.
    EXPECT_TRUE(FindNearestVolume(set_, {0, 0, 0, 0.5f}, nullptr, &out))
        << "a query sphere reaching the small one";
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.w, 0.5f);
    // Exclusion goes by owner and is passed by pointer, null meaning that nobody is left out.
    const uint64_t excluded = 1;
    EXPECT_TRUE(FindNearestVolume(set_, {0, 0, 0, 0}, &excluded, &out))
        << "with the small one's owner left out";
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    // Both centres lie at distance 1 from x = 2, so a later entry has to be strictly nearer to
    // take over.
    EXPECT_EQ(FindNearestVolumeEntry(set_, {2, 0, 0, 0}, nullptr), &set_->volumes[0])
        << "of two as near, the earlier";
    SphereVolumeSet::Clear(set_);
    EXPECT_EQ(FindNearestVolumeEntry(set_, {0, 0, 0, 0}, nullptr), nullptr);
    EXPECT_FALSE(FindNearestVolume(set_, {0, 0, 0, 1}, nullptr, &out)) << "an empty set";
}

TEST_F(SphereVolumesTest, AVolumeKeepsTheEntityItLivesWith) {
    WorldEntity owner;
    SphereVolume volume;
    SphereVolume::Init(&volume, {1, 2, 3, 4}, Quat{}, 99, &owner, 0);
    EXPECT_EQ(volume.entity, owner.GetHandle());
    EXPECT_EQ(volume.expiry, 99);
    Vec4 sphere;
    EXPECT_EQ(*SphereVolume::GetSphere(&volume, &sphere), (Vec4{1, 2, 3, 4}));
    // Initialising the same volume again without an entity must clear the handle left by the first
    // call, or the volume would stay tied to the old owner.
    SphereVolume::Init(&volume, {1, 2, 3, 4}, Quat{}, 99, nullptr, 0);
    EXPECT_EQ(volume.entity, EntityHandle{});
}

TEST_F(SphereVolumesTest, OverlapsAreCollectedInOrderUpToTheMaximumAndOwnersRemovedByTheLastVolume) {
    SphereVolumeSet::Add(set_, Volume({0, 0, 0, 1}), 5);
    SphereVolumeSet::Add(set_, Volume({10, 0, 0, 1}), 6);
    SphereVolumeSet::Add(set_, Volume({2.5f, 0, 0, 1}), 5);
    SphereVolumeSet::Add(set_, Volume({3.5f, 0, 0, 1}), 6);
    const SphereVolume* out[4] = {};
    // The limit is the sum of the radii, 1 + 0.5 = 1.5. The centre at 0 is exactly 1.5 away and
    // counts, the one at 2.5 is 1 away, and the one at 3.5 is 2 away and stays out.
    EXPECT_EQ(CollectOverlappingVolumes(set_, {1.5f, 0, 0, 0.5f}, out, 4), 2) << "touching counts";
    EXPECT_EQ(out[0], &set_->volumes[0]);
    EXPECT_EQ(out[1], &set_->volumes[2]);
    EXPECT_EQ(CollectOverlappingVolumes(set_, {1.5f, 0, 0, 0.5f}, out, 1), 1);

    // Entries 0 and 2 belong to owner 5. The last volume, at 3.5, ends up in entry 0, ahead of the
    // one at 10, so the set does not keep the order of adding.
    SphereVolumeSet::RemoveByOwner(set_, 5);
    ASSERT_EQ(set_->count, 2u);
    EXPECT_FLOAT_EQ(set_->volumes[0].transform.position.x, 3.5f);
    EXPECT_FLOAT_EQ(set_->volumes[1].transform.position.x, 10.0f);
}

TEST_F(SphereVolumesTest, ASegmentMeetsTheSphereGrownByAPositiveMargin) {
    const SphereVolume volume = Volume({0, 0, 5, 1});
    const struct {
        const char* what;
        Vec4 p, q;
        float margin;
        bool hit;
        float hitZ;
    } cases[] = {
        {"straight through", {0, 0, 0, 1}, {0, 0, 10, 1}, 0.0f, true, 4.0f},
        {"straight through from farther off", {0, 0, 1, 1}, {0, 0, 10, 1}, 0.0f, true, 4.0f},
        {"starting on the surface, heading away", {0, 0, 6, 1}, {0, 0, 10, 1}, 0.0f, true, 6.0f},
        {"stopping short", {0, 0, 0, 1}, {0, 0, 3.9f, 1}, 0.0f, false, 0},
        {"passing beside", {1.5f, 0, 0, 1}, {1.5f, 0, 10, 1}, 0.0f, false, 0},
        {"beside, within the margin",
         {1.5f, 0, 0, 1},
         {1.5f, 0, 10, 1},
         1.0f,
         true,
         5.0f - std::sqrt(4.0f - 2.25f)},
        {"a negative margin is none", {0, 0, 0, 1}, {0, 0, 10, 1}, -0.5f, true, 4.0f},
        {"starting inside", {0, 0, 5, 1}, {0, 0, 10, 1}, 0.0f, true, 5.0f},
        {"heading away", {0, 0, 7, 1}, {0, 0, 10, 1}, 0.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec4 hit{};
        Vec4 sphere{};
        EXPECT_EQ(TestSegmentAgainstVolume(&volume, c.p, c.q, c.margin, &hit, &sphere), c.hit);
        // The hitZ of a miss is only a filler, so there is no point to compare.
        if (!c.hit) continue;
        EXPECT_NEAR(hit.z, c.hitZ, 1e-4f);
        // The margin widens the test only: in the row with margin 1 the sphere handed back still
        // has radius 1.
        EXPECT_FLOAT_EQ(sphere.w, 1.0f) << "the volume's own radius";
    }
}

// Leaves expiry and entity to the caller, the two things Prune decides by.
SphereVolume Expiring(const Vec4& sphere, GameTime expiry, const WorldEntity* entity = nullptr) {
    SphereVolume volume;
    SphereVolume::Init(&volume, sphere, Quat{}, expiry, entity, 0);
    return volume;
}

// A volume with kNeverTime stays only while its entity lives, so owner 5, which has no entity,
// goes along with the expired owner 1 and the orphaned owner 4. An expiry equal to now is not yet
// past, so owner 2 stays.
TEST_F(SphereVolumesTest, PruneTakesTheExpiredAndTheVolumesWhoseEntityIsGone) {
    const GameTime now = NowOf(nullptr);
    auto alive = std::make_unique<WorldEntity>();
    auto gone = std::make_unique<WorldEntity>();
    SphereVolumeSet::Add(set_, Expiring({0, 0, 0, 1}, now - 1), 1);  // expired
    SphereVolumeSet::Add(set_, Expiring({1, 0, 0, 1}, now), 2);      // due now: stays
    SphereVolumeSet::Add(set_, Expiring({2, 0, 0, 1}, kNeverTime, alive.get()), 3);
    SphereVolumeSet::Add(set_, Expiring({3, 0, 0, 1}, kNeverTime, gone.get()), 4);
    SphereVolumeSet::Add(set_, Expiring({4, 0, 0, 1}, kNeverTime), 5);  // lives with nothing
    // The entity must die after its volume was added: the volume then holds a handle that was good
    // once and now leads to nothing.
    gone.reset();

    SphereVolumeSet::Prune(set_);

    std::vector<uint64_t> owners;
    for (uint32_t i = 0; i < set_->count; ++i) owners.push_back(set_->volumes[i].owner);
    // Owner 3 comes before owner 2 because the last surviving entry was moved into the gap at the
    // front.
    EXPECT_EQ(owners, (std::vector<uint64_t>{3, 2}));
}

TEST_F(SphereVolumesTest, ThePlayersResetEmptiesTheSetUnlessGuarded) {
    WorldEntity player;
    SetPlayerCharacter(&player);
    // Says yes for whatever character it is given, so the guard alone decides whether Prune
    // empties the set. The volume survives the guarded prune, which shows that its own expiry is
    // not what removes it later.
    CharacterVolumeResetTest = [](const WorldEntity*) { return true; };
    SphereVolumeSet::Add(set_, Expiring({0, 0, 0, 1}, kFarFuture), 1);
    VolumeResetGuard = 1;
    SphereVolumeSet::Prune(set_);
    EXPECT_EQ(set_->count, 1u) << "guarded";
    VolumeResetGuard = 0;
    SphereVolumeSet::Prune(set_);
    EXPECT_EQ(set_->count, 0u);
    CharacterVolumeResetTest = nullptr;
    SetPlayerCharacter(nullptr);
}

TEST_F(SphereVolumesTest, ARecordGivesTheRadiusItsFarRadiusElseItsNearOne) {
    // Turns a failed assert into an exception, which lets EXPECT_THROW below catch the lookup of
    // 0x5103, a name that is not registered.
    ScopedAssertThrow assertThrow;
    SphereVolumeDefinition far{1.0f, 2.0f, 3.0f, 0.5f};
    SphereVolumeDefinition nearOnly{1.0f, 2.0f, 0.0f, 0.5f};
    // The registry hands back this very pointer, as the GetRecord check shows, so the local
    // definitions must live until they are unregistered.
    NameRegistry::Register(0x5101, &far);
    NameRegistry::Register(0x5102, &nearOnly);
    SphereVolume volume;
    SphereVolume::InitFromRecord(&volume, 0x5101, {1, 2, 3, 1}, Quat{}, 0, nullptr, 4);
    // The third field of the definition wins when it is set, here 3. In nearOnly it is 0, so the
    // second field, 2, becomes the radius.
    EXPECT_FLOAT_EQ(volume.radius, 3.0f);
    EXPECT_EQ(volume.record, 0x5101u);
    EXPECT_EQ(SphereVolume::GetRecord(&volume), &far);
    SphereVolume::InitFromRecord(&volume, 0x5102, {1, 2, 3, 1}, Quat{}, 0, nullptr, 4);
    EXPECT_FLOAT_EQ(volume.radius, 2.0f);
    EXPECT_THROW(SphereVolume::InitFromRecord(&volume, 0x5103, {}, Quat{}, 0, nullptr, 0), std::exception);
    NameRegistry::Unregister(0x5101);
    NameRegistry::Unregister(0x5102);
}

// A shape made of consecutive points, from none upwards, so that one table can cover an empty
// shape, a single point and a chain of segments.
class Polyline : public PointShape {
public:
    explicit Polyline(std::vector<Vec4> points) : points_(std::move(points)) {}
    uint32_t GetPointCount() const override { return static_cast<uint32_t>(points_.size()); }
    // at() throws on an index past the end, so a caller that runs over the point count fails the
    // test instead of reading stray memory.
    Vec4 GetPoint(uint32_t index) const override { return points_.at(index); }

private:
    std::vector<Vec4> points_;
};

TEST_F(SphereVolumesTest, AShapeCountsAGrazeOnlyWhileItStillApproachesTheCentre) {
    SphereVolumeSet::Add(set_, Volume({0, 0, 5, 1}), 0);
    Transform place;
    Transform::InitIdentity(&place);
    place.position = {1.5f, 0, 0, 1};  // moves every point beside the volume
    // After placing, the grazing lines run at x = 1.5, outside radius 1 but inside the 2 that
    // margin 1 gives. The one running to z = 10 passes the centre and does not count; the one
    // ending at 4.5 is still approaching and does. The lone points land at x = 0: z = 3.6 is 1.4
    // from the centre, within 1 + 0.5, while 3.4 is 1.6 away.
    const struct {
        const char* what;
        std::vector<Vec4> points;
        float margin;
        bool hit;
    } cases[] = {
        {"no points", {}, 1.0f, false},
        {"grazing, ending past the centre", {{0, 0, 0, 0}, {0, 0, 10, 0}}, 1.0f, false},
        {"grazing, ending short of the centre", {{0, 0, 0, 0}, {0, 0, 4.5f, 0}}, 1.0f, true},
        {"leaving from inside", {{-1.5f, 0, 5, 0}, {0, 0, 10, 0}}, 1.0f, true},
        {"crossing on a later segment", {{0, 0, 0, 0}, {0, 0, 10, 0}, {-1.5f, 0, 4, 0}}, 0.0f, true},
        {"one point within the margin", {{-1.5f, 0, 3.6f, 0}}, 0.5f, true},
        {"one point beyond it", {{-1.5f, 0, 3.4f, 0}}, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Polyline shape(c.points);
        Vec4 hit{};
        Vec4 sphere{};
        EXPECT_EQ(TestShapeAgainstVolumes(&shape, place, c.margin, &hit, &sphere), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(sphere.z, 5.0f);
        }
        if (c.hit && c.points.size() == 1) {
            EXPECT_FLOAT_EQ(hit.x, 0.0f) << "the placed point";
            EXPECT_FLOAT_EQ(hit.z, 3.6f);
        }
    }
}

TEST_F(SphereVolumesTest, AStepThatCrossesAVolumeCostsThePenaltyAndIsReported) {
    SphereVolumeSet::Add(set_, Volume({0, 0, 5, 1}), 0);
    uint8_t report = 0;
    // The first member is the margin added to each radius: 1 + 0.5 = 1.5, so the step at x = 2
    // costs its plain length 10 and the one at x = 1.4 is penalised.
    const VolumeCostCallback callback{0.5f, &report};
    uint8_t flag = 0;
    EXPECT_FLOAT_EQ(VolumeSegmentCost(&callback, nullptr, nullptr, {2, 0, 0, 1}, {2, 0, 10, 1}, &flag),
                    10.0f);
    EXPECT_EQ(flag, 0);
    EXPECT_FLOAT_EQ(VolumeSegmentCost(&callback, nullptr, nullptr, {1.4f, 0, 0, 1}, {1.4f, 0, 10, 1}, &flag),
                    10.0f * kVolumeCrossingPenalty)
        << "within the margin";
    EXPECT_EQ(flag, 1);

    // An edge bowing through the volume, and the same step mapped out of its way.
    const VolumePathEdge bow{{{0, 0, 4, 1}, {0, 0, 6, 1}}};
    // The straight step at z = 0 stays 5 away from the centre, but the leg between the control
    // points, from z = 4 to 6, lies in the sphere. The penalty multiplies the direct distance 8,
    // not the length of the bow.
    EXPECT_FLOAT_EQ(VolumeSegmentCost(&callback, nullptr, &bow, {4, 0, 0, 1}, {-4, 0, 0, 1}, nullptr),
                    8.0f * kVolumeCrossingPenalty)
        << "the control points lead through it";
    Transform away;
    Transform::InitIdentity(&away);
    // The transform moves the tested path 50 away from the volume; the length stays 8, so only the
    // penalty disappears.
    away.position = {0, 50, 0, 1};
    EXPECT_FLOAT_EQ(VolumeSegmentCost(&callback, &away, &bow, {4, 0, 0, 1}, {-4, 0, 0, 1}, nullptr), 8.0f);
}

TEST_F(SphereVolumesTest, TheCallbacksReachTheEngine) {
    RegisterVolumeCallbacks();
    SphereVolumeSet::Add(set_, Volume({0, 0, 5, 1}), 0);
    // The hook answers from the same set: 5.5 is 0.5 from the centre, inside radius 1, and 7 is 2
    // away.
    EXPECT_TRUE(TestPointAgainstHook({0, 0, 5.5f, 0}));
    EXPECT_FALSE(TestPointAgainstHook({0, 0, 7, 0}));
    const VolumeCostCallback callback{0.0f, nullptr};
    const Vec4 from{0, 0, 0, 1};
    const Vec4 to{0, 0, 10, 1};
    float cost = 0.0f;
    // The cost comes back through the last pointer. The line runs through the centre, so margin 0
    // is enough for the penalty.
    ASSERT_TRUE(NamedCallbackRegistry::Call(kVolumeSegmentCostName, &callback, nullptr, &from, &to, &cost));
    EXPECT_FLOAT_EQ(cost, 10.0f * kVolumeCrossingPenalty);
    // The hook is global and would go on answering for later tests if it stayed installed.
    SetPointTestHook(nullptr);
}

// Keys by which ScriptHarness::Call finds the script functions. Both adding functions take the
// object's transform, a radius or a record name, the seconds to live, the script id of an entity
// and a value, in that order.
constexpr uint64_t kAddByRecord = 0xeba30be48b4cce46;
constexpr uint64_t kAddByRadius = 0x945f6f4947679755;
constexpr uint64_t kStandsInVolume = 0xf57a5d2f6a7c41ca;

using ScriptHarness::Float;
using ScriptHarness::Int;

TEST_F(SphereVolumesTest, ScriptsPlaceTimedVolumesAroundObjects) {
    ScriptTestValues values;
    Transform object;
    Transform::InitIdentity(&object);
    object.position = {3, 0, 0, 1};
    const uint64_t at = values.Box(&object, sizeof(object));
    SphereVolumeDefinition record{1.0f, 2.0f, 0.0f, 0.5f};
    NameRegistry::Register(0x5104, &record);

    const ScriptCallRecord byRadius =
        ScriptHarness::Call(kAddByRadius, {at, Float(1.5f), Float(4.0f), 0, Int(9)});
    EXPECT_TRUE(byRadius.ReaderClosedProperly());
    EXPECT_EQ(byRadius.declaredCount, 5);
    EXPECT_TRUE(byRadius.reports.empty());
    ASSERT_EQ(set_->count, 1u);
    EXPECT_FLOAT_EQ(set_->volumes[0].radius, 1.5f);
    EXPECT_EQ(set_->volumes[0].value, 9);
    // The comparison is exact, so the clock must not advance between the script call and this
    // line.
    EXPECT_EQ(set_->volumes[0].expiry, NowOf(nullptr) + SecondsToClockTicks(4.0f));

    // Negative seconds tie the volume to an entity, but id 0 names none. The call reports that
    // once and still adds the volume, which the next prune removes. Its radius is 2 because the
    // third field of the record is 0.
    const ScriptCallRecord byRecord =
        ScriptHarness::Call(kAddByRecord, {at, 0x5104, Float(-1.0f), 0, Int(2)});
    EXPECT_EQ(byRecord.declaredCount, 5);
    EXPECT_EQ(byRecord.result, 0u);
    EXPECT_TRUE(byRecord.ReaderClosedProperly());
    EXPECT_EQ(byRecord.reports.size(), 1u) << "living with no entity";
    ASSERT_EQ(set_->count, 2u) << "added all the same";
    EXPECT_EQ(set_->volumes[0].owner, 0u);
    EXPECT_EQ(set_->volumes[1].owner, 0u) << "script volumes have no owner";
    EXPECT_FLOAT_EQ(set_->volumes[1].radius, 2.0f);
    EXPECT_EQ(set_->volumes[1].record, 0x5104u);
    SphereVolumeSet::Prune(set_);
    EXPECT_EQ(set_->count, 1u) << "gone at the next prune";
    const ScriptCallRecord unfiled = ScriptHarness::Call(kAddByRecord, {at, 0x5106, Float(1.0f), 0, Int(2)});
    EXPECT_TRUE(unfiled.ReaderClosedProperly());
    EXPECT_EQ(unfiled.reports.size(), 1u) << "a record nobody filed is the script's error";
    EXPECT_EQ(set_->count, 1u) << "and adds nothing";

    EXPECT_EQ(ScriptHarness::Call(kAddByRadius, {0, Float(1.5f), Float(4.0f), 0, Int(9)}).result, 0u);
    EXPECT_EQ(set_->count, 1u) << "no object, no volume";
    const ScriptCallRecord lasting =
        ScriptHarness::Call(kAddByRadius, {at, Float(1.0f), Float(0.0f), 0, Int(0)});
    EXPECT_TRUE(lasting.reports.empty()) << "no seconds is no error";
    ASSERT_EQ(set_->count, 2u);
    // Zero seconds means an expiry of now; only a negative number asks for the lifetime of an
    // entity.
    EXPECT_EQ(set_->volumes[1].expiry, NowOf(nullptr));
    // Volumes placed by script have owner 0, so this one call takes out both the timed and the
    // zero-second volume.
    SphereVolumeSet::RemoveByOwner(set_, 0);

    // A negative duration with an entity: the volume lives as long as the entity.
    WorldEntity holder;
    // The script call finds the entity by this id, so it has to be set before the call.
    holder.scriptId = 0x5105;
    const ScriptCallRecord living =
        ScriptHarness::Call(kAddByRadius, {at, Float(1.0f), Float(-1.0f), 0x5105, Int(0)});
    EXPECT_TRUE(living.reports.empty());
    ASSERT_EQ(set_->count, 1u);
    EXPECT_EQ(set_->volumes[0].expiry, kNeverTime);
    EXPECT_EQ(set_->volumes[0].entity, holder.GetHandle());
    SphereVolumeSet::RemoveByOwner(set_, 0);
    SphereVolumeSet::Add(set_, Volume({3, 0, 0, 1.5f}), 0);

    EXPECT_EQ(ScriptHarness::Call(kStandsInVolume, {at, Float(0.0f)}).result, 1u);
    object.position = {5, 0, 0, 1};
    const uint64_t beside = values.Box(&object, sizeof(object));
    // The object is now 2 from the centre: 1.5 + 0.25 falls short, while 1.5 + 0.5 just touches
    // and counts.
    EXPECT_EQ(ScriptHarness::Call(kStandsInVolume, {beside, Float(0.25f)}).result, 0u);
    EXPECT_EQ(ScriptHarness::Call(kStandsInVolume, {beside, Float(0.5f)}).result, 1u);
    // Without an object even a margin of 9 finds nothing, yet both parameters are still declared.
    const ScriptCallRecord none = ScriptHarness::Call(kStandsInVolume, {0, Float(9.0f)});
    EXPECT_EQ(none.result, 0u);
    EXPECT_EQ(none.declaredCount, 2);
    NameRegistry::Unregister(0x5104);
}

}  // namespace
