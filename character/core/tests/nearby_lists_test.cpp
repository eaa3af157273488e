/*
 * Checks how a character ranks its team mates into its two nearby lists, how entries are sorted
 * and how long a cached answer lasts. The fixture registers a frame state of its own, gives one
 * character the lists and places mates around it; the tests compare the order returned with keys
 * worked out by hand. A list is refreshed when the low bits of the frame counter change, so a test
 * that alters the mates moves the counter on before it expects a new answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/core/nearby_list.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/memory/zone_scope.h"
#include "knowledge/character_knowledge.h"
#include "options/frame_state.h"

namespace {

// A team no other test's entities use, so the roster holds only this fixture's characters.
constexpr uint8_t kTeam = 201;

class Mate : public Character {
public:
    // The point is ignored, so the route field alone sets the answer. Left at kNoNavDistance, it
    // sends the ranking to the straight distance.
    float NavigationDistance(const Vec4& /*point*/) const override { return route; }
    bool IsNearbyCandidate() const override { return candidate; }
    float route = kNoNavDistance;
    bool candidate = true;
};

// What a team mate knows of the asking character: an entry that is alertable or not.
class KnownEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsAlertable() const override { return alertable; }
    EntityHandle subject;
    bool alertable = true;
};

class NearbyLists : public ::testing::Test {
protected:
    // The frame state is in place before a list is queried, because a refresh depends on its
    // counter. Only self_ gets lists, with room for 32.
    void SetUp() override {
        frame_ = FrameState::Construct(&frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        frame_->frameCounter = 10;
        self_ = Add(0.0f);
        Character::CreateNearbyLists(self_, 32);
    }
    // The registered pointer leads into frameBlock_, which goes with the fixture, so it is
    // withdrawn here. Setting the limit to 0 lifts it for later tests even if this one ended
    // early.
    void TearDown() override {
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        SetTempAllocLimitForTests(0);
    }

    // Each mate has its own heap block, so the returned pointers stay good while mates_ grows.
    // With self_ at the origin, a positive x is also the straight distance.
    Mate* Add(float x, float route = kNoNavDistance) {
        mates_.push_back(std::make_unique<Mate>());
        Mate* m = mates_.back().get();
        m->team = kTeam;
        m->transform.position = {x, 0.0f, 0.0f, 1.0f};
        m->route = route;
        return m;
    }
    // The buffer holds 16, so max must not exceed that. The returned count then cuts off the
    // unused tail.
    std::vector<Character*> Allies(int32_t max = 16) {
        std::vector<Character*> out(16, nullptr);
        out.resize(self_->GetNearbyAllies(max, out.data()));
        return out;
    }
    std::vector<Character*> Supporters(int32_t max = 16) {
        std::vector<Character*> out(16, nullptr);
        out.resize(self_->GetNearbySupporters(max, out.data()));
        return out;
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    std::vector<std::unique_ptr<Mate>> mates_;
    Mate* self_ = nullptr;
};

TEST(NearbySort, OrdersCharactersByAscendingKeyAndPutsEmptyEntriesLast) {
    Mate a;
    SeedRandom(7);
    for (const uint32_t n : {0u, 1u, 2u, 7u, 8u, 9u, 40u, 200u}) {
        std::vector<NearbyEntry> entries(n);
        for (NearbyEntry& e : entries) {
            // Few distinct keys, so equal keys and empty entries meet the partition often.
            e.key = static_cast<float>(RandomUInt() % 12);
            e.character = RandomUInt() % 5 == 0 ? nullptr : &a;
        }
        SortNearbyEntries(entries.data(), n, &CompareNearbyEntries);
        // The first empty entry splits the result: the tail must be empty throughout and the head
        // ascending, so an empty entry left among the used ones fails the first check.
        const auto firstEmpty = std::find_if(entries.begin(), entries.end(),
                                             [](const NearbyEntry& e) { return e.character == nullptr; });
        EXPECT_TRUE(std::all_of(firstEmpty, entries.end(), [](const NearbyEntry& e) {
            return e.character == nullptr;
        })) << n;
        EXPECT_TRUE(std::is_sorted(entries.begin(), firstEmpty,
                                   [](const NearbyEntry& x, const NearbyEntry& y) { return x.key < y.key; }))
            << n;
    }
}

// Two equal keys answer 1 and two empty entries answer -1 whichever way round they are passed, so
// the sort has to cope with an entry that does not compare equal to itself.
TEST(NearbySort, TheComparatorNeverAnswersZero) {
    Mate a;
    const NearbyEntry one{1.0f, &a};
    const NearbyEntry two{2.0f, &a};
    const NearbyEntry empty{0.0f, nullptr};
    EXPECT_EQ(CompareNearbyEntries(&one, &two), -1);
    EXPECT_EQ(CompareNearbyEntries(&two, &one), 1);
    EXPECT_EQ(CompareNearbyEntries(&one, &one), 1) << "equal keys";
    EXPECT_EQ(CompareNearbyEntries(&one, &empty), -1);
    EXPECT_EQ(CompareNearbyEntries(&empty, &one), 1);
    EXPECT_EQ(CompareNearbyEntries(&empty, &empty), -1);
}

TEST_F(NearbyLists, AlliesGoByRouteAndByStraightDistanceTimesTheFactorWithoutOne) {
    Mate* routed = Add(50.0f, 10.0f);
    Mate* straight = Add(8.0f);  // no route: 8 x 1.5 = 12, behind the route of 10
    // Only 1 away, yet its route of 20 is the key and puts it last: a known route counts even
    // where the straight distance is far shorter.
    Mate* far = Add(1.0f, 20.0f);
    EXPECT_EQ(Allies(), (std::vector<Character*>{routed, straight, far}));
}

TEST_F(NearbyLists, TheStraightDistanceCountsEveryAxis) {
    // Off the origin and off the plane: dropping any axis, or adding where it subtracts,
    // reorders these three (true distances 2.0, 2.26 and 2.45).
    const Vec4 at{10.0f, 5.0f, -3.0f, 1.0f};
    self_->transform.position = at;
    // The farthest is added first, so the order of adding cannot pass for the sorted order.
    Mate* c = Add(0.0f);
    c->transform.position = at + Vec4{0.5f, 2.4f, 0.0f, 0.0f};
    Mate* b = Add(0.0f);
    b->transform.position = at + Vec4{0.5f, 0.0f, 2.2f, 0.0f};
    Mate* a = Add(0.0f);
    a->transform.position = at + Vec4{2.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Allies(), (std::vector<Character*>{a, b, c}));
    frame_->frameCounter = 11;
    EXPECT_EQ(Supporters(), (std::vector<Character*>{a, b, c})) << "twice the distance, no route";
}

TEST_F(NearbyLists, AloneInItsTeamOrWithoutACacheACharacterGetsNothing) {
    EXPECT_TRUE(Allies().empty());
    EXPECT_EQ(self_->nearbyListA->count, 0);
    // This character does have a team mate, self_, but no lists were made for it, so the missing
    // cache alone accounts for the 0.
    Mate other;
    other.team = kTeam;
    Character* out[2] = {nullptr, nullptr};
    EXPECT_EQ(other.GetNearbyAllies(2, out), 0u);
    EXPECT_EQ(other.GetNearbySupporters(2, out), 0u);
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(NearbyLists, LaterCallsOfAFrameReadTheCacheAndANewFrameRefreshes) {
    Mate* a = Add(1.0f);
    Mate* b = Add(2.0f);
    EXPECT_EQ(Allies(1), (std::vector<Character*>{a}));
    EXPECT_EQ(self_->nearbyListA->count, 2) << "the cache keeps every candidate";
    // It is the nearest of the three but arrives after this frame's refresh, so it has to wait for
    // the next one.
    Mate* late = Add(0.5f);
    EXPECT_EQ(Allies(16), (std::vector<Character*>{a, b})) << "no refresh within the frame";
    // Erasing destroys the mate while its entry is still cached. Reading the cache must drop that
    // entry, or the caller would get a dangling pointer.
    mates_.erase(std::find_if(mates_.begin(), mates_.end(), [&](const auto& m) { return m.get() == a; }));
    EXPECT_EQ(Allies(16), (std::vector<Character*>{b})) << "a removed mate is left out";
    EXPECT_TRUE(Allies(0).empty());
    frame_->frameCounter = 11;
    EXPECT_EQ(Allies(16), (std::vector<Character*>{late, b}));
}

TEST_F(NearbyLists, OnlyEqualityOfTheLowBitsKeepsTheCache) {
    Mate* a = Add(1.0f);
    frame_->frameCounter = 0xfffffffeull;
    EXPECT_EQ(Allies().size(), 1u);
    Mate* b = Add(0.5f);
    // The low 32 bits fall from 0xfffffffe to 0. A test for a greater counter would keep the old
    // list; a test for equality refreshes it.
    frame_->frameCounter = 0x100000000ull;  // wrapped to 0
    EXPECT_EQ(Allies(), (std::vector<Character*>{b, a}));
    Add(0.2f);
    frame_->frameCounter = 0x200000000ull;  // the same low bits as the last refresh
    EXPECT_EQ(Allies(), (std::vector<Character*>{b, a}));
}

TEST_F(NearbyLists, SupportersByKnowledgeRouteOrTwiceTheStraightDistancePlusTheCost) {
    // Keys: knows of self at 10: 10 + 2.5 = 12.5; route 11 at 4: 11 + 1 = 12; no route at 5:
    // 10 + 1.25 = 11.25; the one refusing the role is left out.
    Mate* knows = Add(10.0f, 1.0f);
    CharacterKnowledge knowledge;
    KnownEntry entry;
    entry.subject = self_->GetHandle();
    knowledge.AppendEntry(&entry);
    knows->knowledge = &knowledge;
    Mate* routed = Add(4.0f, 11.0f);
    Mate* unrouted = Add(5.0f);
    // At 0.1 it would lead the list if its refusal were not honoured.
    Add(0.1f)->candidate = false;
    EXPECT_EQ(Supporters(), (std::vector<Character*>{unrouted, routed, knows}));
    EXPECT_EQ(self_->nearbyListB->count, 3);

    // Not alertable, the same mate goes by its route of 1 (+ 2.5) and comes first.
    entry.alertable = false;
    frame_->frameCounter = 11;
    // Its key is now 1 + 2.5 = 3.5, ahead of the 11.25 of the unrouted mate.
    EXPECT_EQ(Supporters().front(), knows);
    // The knowledge and its entry are locals, while the mate lives until the fixture goes, so both
    // links are undone first.
    knowledge.UnlinkEntry(&entry);
    knows->knowledge = nullptr;
}

TEST_F(NearbyLists, WithoutTemporaryMemoryTheListIsEmptyAndReported) {
    Add(1.0f);
    // 300 bytes hold the 32 entity pointers but not the 32 entries: either failure reports.
    for (const size_t limit : {size_t{1}, size_t{300}}) {
        SetTempAllocLimitForTests(limit);
        const int reports = GetAssertCount();
        EXPECT_TRUE(Allies().empty()) << limit;
        EXPECT_EQ(GetAssertCount(), reports + 1) << limit;
        SetTempAllocLimitForTests(0);
        EXPECT_TRUE(Allies().empty()) << "the failed refresh holds for its frame";
        // Without a new frame the next limit would meet the cached empty list, try no allocation
        // and raise no report.
        ++frame_->frameCounter;
    }
    EXPECT_EQ(Allies().size(), 1u);
}

}  // namespace
