/*
 * Chooses aim points near a line of fire from a set of keyed target entries and checks which entry
 * wins. Offer registers a fill callback under the key and attaches a bit mask of usable entries;
 * Pick then runs the selection, which passes over entries chosen lately, heeds a filter or the
 * geometry, and takes the nearest one left. The history of recent choices is shared by shooters
 * and threads and outlives a single call, so the fixture empties it before and after a test.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "character/class/character.h"
#include "character/class/keyed_aim_point.h"
#include "engine/core/assert.h"
#include "navigation/target_slots.h"

namespace {

// More than the 32 entries the history holds, so at least 40 - 32 = 8 flagged entries stay free
// when all are offered.
constexpr int32_t kEntities = 40;
constexpr Vec4 kOrigin{0, 1, 0, 1};
constexpr Vec4 kTarget{0, 1, 10, 1};

struct Targets {
    WorldEntity* entities;
    int32_t count;
};

// Writes entry n for entity n, so an entry's index, its entity's index and its payload bit agree.
// It stops at the capacity it is given and returns how many it wrote.
int32_t FillEntityTargets(TargetEntry* out, int32_t capacity, void* argument) {
    const auto* targets = static_cast<const Targets*>(argument);
    int32_t n = 0;
    for (; n < targets->count && n < capacity; ++n) {
        out[n] = TargetEntry{};
        out[n].flags = TargetEntry::kEntity;
        TargetEntry::SetHandle(&out[n], targets->entities[n].GetHandle());
    }
    return n;
}

// Keyed aim entries for entities standing where a test puts them; the key's payload flags the
// first `flagged` of them.
class KeyedAimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecentAimEntries();
        TargetSlots::Reset(&slots_);
        for (WorldEntity& e : entities_) Transform::InitIdentity(&e.transform);
        Transform::InitIdentity(&shooter_.transform);
    }
    void TearDown() override {
        TargetSlots::Reset(&slots_);
        ResetRecentAimEntries();
    }
    void Offer(int32_t count, int32_t flagged) {
        targets_ = Targets{entities_, count};
        const int32_t slot =
            TargetSlots::Add(&slots_, kKeyedAimKey, kEntities, 0, &FillEntityTargets, &targets_);
        ASSERT_GE(slot, 0);
        // Bit i lives in word i / 64 at position i % 64, so 34 flags fill bits 0 to 33 of the
        // first word. Bits are only added here; a test that wants fewer clears them itself.
        for (int32_t i = 0; i < flagged; ++i) bits_[i / 64] |= uint64_t{1} << (i % 64);
        // The slot keeps a pointer to bits_, so a test can change which entries count after Offer
        // without offering again.
        slots_.entries[slot].payload = bits_;
    }
    void Place(int32_t i, const Vec4& at) { entities_[i].transform.position = at; }
    // The chosen entity, or null when nothing was chosen.
    WorldEntity* Pick(const Character* shooter = nullptr, AimPointFilter* filter = nullptr) {
        Vec4 point = kTarget;
        WorldEntity* chosen = nullptr;
        const EntityHandle from = (shooter != nullptr ? shooter : &shooter_)->GetHandle();
        if (!SelectKeyedTargetNearSegment(from, &slots_, kOrigin, &point, &chosen, filter)) return nullptr;
        EXPECT_EQ(point, chosen->transform.position) << "the target point becomes the entry's position";
        return chosen;
    }

    ScopedAssertThrow assertThrow_;
    WorldEntity entities_[kEntities];
    Targets targets_{};
    uint64_t bits_[2] = {};
    TargetSlots slots_{};
    Character shooter_;
};

class FixedFilter : public AimPointFilter {
public:
    FixedFilter(bool decides, uint8_t accepts) : decides_(decides), accepts_(accepts) {}
    // The accepted answer is written even when the filter does not decide, which lets a test show
    // that the answer is then ignored.
    bool JudgePoint(const Vec4& /*point*/, uint8_t* accepted) override {
        ++asked;
        *accepted = accepts_;
        return decides_;
    }
    int32_t asked = 0;

private:
    bool decides_;
    uint8_t accepts_;
};

TEST_F(KeyedAimTest, AChosenEntryIsSkippedByEveryShooterUntil32LaterChoicesPushItOut) {
    // Entry i stands 0.05 i beyond the target point on the line of fire: nearer entries win.
    for (int32_t i = 0; i < 34; ++i) Place(i, Vec4{0, 1, 10.0f + 0.05f * i, 1});
    Offer(34, 34);
    Character other;
    Transform::InitIdentity(&other.transform);
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(Pick(i % 2 == 0 ? &shooter_ : &other), &entities_[i]) << "pick " << i << ": none repeats";
    EXPECT_EQ(RecentAimEntryCount(), 32);
    EXPECT_EQ(Pick(), &entities_[32]) << "the 33rd choice: every nearer entry is recent";
    EXPECT_EQ(RecentAimEntryCount(), 32) << "it replaced the oldest";
    // The history now holds entities 1 to 32, which makes entity 0 the nearest one not in it. That
    // is the 34th choice: 32 in the loop, the 33rd, and this one.
    EXPECT_EQ(Pick(&other), &entities_[0]) << "the first choice was pushed out, so it is free again";
    EXPECT_EQ(KeyedAimChoiceCount(), 34u);
}

TEST_F(KeyedAimTest, EqualDistancesTakeTheLowerIndexAndOnlyFlaggedResolvableEntriesCount) {
    Place(0, Vec4{0, 1, 12, 1});     // not flagged below
    Place(1, Vec4{0.5f, 1, 10, 1});  // equal distance, higher index
    Place(2, Vec4{0.5f, 1, 10, 1});
    Place(3, Vec4{-0.5f, 1, 10, 1});
    Offer(4, 4);
    bits_[0] &= ~uint64_t{1};
    EXPECT_EQ(Pick(), &entities_[1]) << "ties keep the lower index";
    EXPECT_EQ(Pick(), &entities_[2]);
    EXPECT_EQ(Pick(), &entities_[3]);
    EXPECT_EQ(Pick(), nullptr) << "every flagged entry is recent; the unflagged one never counts";

    TargetSlots::Reset(&slots_);
    EXPECT_EQ(Pick(), nullptr) << "no payload under the key";
    Vec4 point = kTarget;
    EXPECT_FALSE(
        SelectKeyedTargetNearSegment(shooter_.GetHandle(), nullptr, kOrigin, &point, nullptr, nullptr));
    EXPECT_EQ(point, kTarget) << "unchanged without slots";
}

TEST_F(KeyedAimTest, TheGeometricTestKeepsNearTheLineAndStrictShootersKeepNearer) {
    // The last row is just 0.9 aside, less than the 1.5 that a normal shooter accepts, so it is
    // not the sideways distance that turns it down. Height counts too: 1.5 above passes and 2.5
    // below fails.
    struct Case {
        const char* what;
        Vec4 at;
        bool normal;
        bool strict;
    } cases[] = {
        {"on the line", {0, 1, 11, 1}, true, true},
        {"1.5 aside", {1.5f, 1, 10, 1}, true, false},
        {"3 aside", {3, 1, 10, 1}, false, false},
        {"1.5 above", {0, 2.5f, 10, 1}, true, false},
        {"2.5 below", {0, -1.5f, 10, 1}, false, false},
        {"turned away from the origin", {0.9f, 1, 2, 1}, false, false},
    };
    Character strict;
    Transform::InitIdentity(&strict.transform);
    strict.worldFlags = Character::kPlayerTeamFlag;
    for (const Case& c : cases) {
        TargetSlots::Reset(&slots_);
        ResetRecentAimEntries();
        bits_[0] = bits_[1] = 0;
        Place(0, c.at);
        Offer(1, 1);
        EXPECT_EQ(Pick(&strict) != nullptr, c.strict) << c.what;
        // The strict pick may have put the entry into the history, and it would then be passed
        // over for the normal shooter whatever its position.
        ResetRecentAimEntries();
        EXPECT_EQ(Pick() != nullptr, c.normal) << c.what;
    }
}

TEST_F(KeyedAimTest, ADiagonalLineOfFireMeasuresTheSidewaysDistanceAcrossIt) {
    // Seen from the target, entity 0 is off by 1.5 in x and -1.5 in z: sqrt(4.5) is about 2.12
    // across the line, too far, though either axis alone would pass.
    const Vec4 target{10, 1, 10, 1};
    Place(0, Vec4{11.5f, 1, 8.5f, 1});  // 2.1 across the line, yet only 1.5 off in x and in z
    Place(1, Vec4{11, 1, 11, 1});       // along the line
    Offer(2, 1);
    Vec4 point = target;
    EXPECT_FALSE(
        SelectKeyedTargetNearSegment(shooter_.GetHandle(), &slots_, kOrigin, &point, nullptr, nullptr));
    // The value 2 moves the flag from entity 0 to entity 1.
    bits_[0] = 2;
    EXPECT_TRUE(
        SelectKeyedTargetNearSegment(shooter_.GetHandle(), &slots_, kOrigin, &point, nullptr, nullptr));
    EXPECT_EQ(point, entities_[1].transform.position);

    // A line of fire away from the world's origin measures from its own target point.
    ResetRecentAimEntries();
    Place(1, Vec4{5.5f, 1, 10.5f, 1});
    point = Vec4{5, 1, 10, 1};
    EXPECT_TRUE(SelectKeyedTargetNearSegment(shooter_.GetHandle(), &slots_, Vec4{5, 1, 0, 1}, &point, nullptr,
                                             nullptr));
}

TEST_F(KeyedAimTest, AFilterThatDecidesOverridesTheGeometryAndOneThatDoesNotLeavesIt) {
    Place(0, Vec4{0, 1, 10.5f, 1});  // passes the geometry
    Place(1, Vec4{5, 1, 10, 1});     // fails it
    Offer(2, 2);
    FixedFilter rejects(true, 0);
    EXPECT_EQ(Pick(nullptr, &rejects), nullptr) << "decided with accepted false";
    EXPECT_EQ(rejects.asked, 2);
    FixedFilter undecided(false, 1);
    EXPECT_EQ(Pick(nullptr, &undecided), &entities_[0]) << "the geometry decides";
    // Entity 0 was chosen just before and is recent, which leaves entity 1; the geometry would
    // refuse it, so its choice rests on the filter.
    FixedFilter accepts(true, 1);
    EXPECT_EQ(Pick(nullptr, &accepts), &entities_[1]) << "accepted although far aside";
}

TEST_F(KeyedAimTest, ARegisteredPointReportsNoEntityAndAPartEntryIsToldApartByItsPart) {
    TargetEntry a{};
    a.flags = TargetEntry::kEntityPart;
    TargetEntry::SetHandle(&a, entities_[0].GetHandle());
    a.partIndex = 1;
    TargetEntry b = a;
    b.partIndex = 2;
    AppendRecentAimEntry(&a);
    EXPECT_EQ(IsRecentAimEntry(&a), 1);
    EXPECT_EQ(IsRecentAimEntry(&b), 0);
    TargetEntry entity = a;
    entity.flags = TargetEntry::kEntity;
    EXPECT_EQ(IsRecentAimEntry(&entity), 0) << "the type must match";
}

TEST_F(KeyedAimTest, TwoThreadsChoosingAtOnceShareOneHistory) {
    for (int32_t i = 0; i < kEntities; ++i) Place(i, Vec4{0, 1, 10.0f + 0.01f * i, 1});
    Offer(kEntities, kEntities);
    constexpr int32_t kRounds = 200;
    auto choose = [&] {
        for (int32_t i = 0; i < kRounds; ++i) {
            // A successful choice overwrites the point, so a round starts from a fresh copy and
            // the threads share just the slots and the history.
            Vec4 point = kTarget;
            SelectKeyedTargetNearSegment(shooter_.GetHandle(), &slots_, kOrigin, &point, nullptr, nullptr);
        }
    };
    std::thread a(choose);
    std::thread b(choose);
    a.join();
    b.join();
    EXPECT_EQ(KeyedAimChoiceCount(), 2u * kRounds) << "40 entries never run out against a history of 32";
    EXPECT_EQ(RecentAimEntryCount(), 32);
}

}  // namespace
