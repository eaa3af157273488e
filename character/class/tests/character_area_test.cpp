/*
 * Checks which areas a character may stand in, how its area record keeps a target entry, and how
 * the position query cache answers for the primary subject. The fixture adds two areas to the
 * global pool and joins the character to a coordinator, through which areas are assigned. A
 * position query runs from the character's handle through its primary knowledge entry to a place,
 * which the cache looks up among its filed records. The target entry's gather callback takes the
 * same path, so the later tests supply knowledge entries with places they choose.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_area.h"
#include "engine/actors/carrier_view.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "navigation/target_slots.h"
#include "world/handle_and_transform.h"
#include "world/position_query_cache.h"

namespace {

// Two 10 x 10 areas side by side on the ground: the assigned one round the origin, the
// character's own one round (20, 0, 0).
class AllowedAreas : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global, so it is emptied before it is started, and it must be running
        // before the character joins.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
        c_.team = 3;
        Character::JoinCoordinator(&c_);
        c_.areaRecord = &record_;
        // Releasing and refreshing the target entry reach the character through this handle, and
        // several tests use the record without calling Init.
        record_.owner = c_.GetHandle();
        assigned_ = AddArea(101, 0.0f);
        own_ = AddArea(102, 20.0f);
    }
    void TearDown() override {
        // The record is destroyed before the character, being declared after it, and the target
        // slots are locals of the test body, so the character must let go of both.
        c_.areaRecord = nullptr;
        c_.targetSlots = nullptr;
        // Assignments go first, while the areas they name are still in the pool.
        AreaAssignment::ClearAssignments();
        AreaPool::Remove(GetAreaPool(), assigned_);
        AreaPool::Remove(GetAreaPool(), own_);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }

    static AreaHandle AddArea(uint32_t id, float x) {
        Transform at;
        at.position = {x, 0.0f, 0.0f, 1.0f};
        AreaHandle handle{};
        EXPECT_TRUE(AreaPool::Add(GetAreaPool(), id, at, &handle));
        // Half sizes: 5 to each side gives the 10 x 10 shape, so the assigned area spans x from -5
        // to 5 and the own one from 15 to 25. The two never overlap.
        AreaPool::Edit(GetAreaPool(), handle)->halfExtents = {5.0f, 5.0f, 5.0f, 0.0f};
        return handle;
    }
    void StandAt(float x) { c_.transform.position = {x, 0.0f, 0.0f, 1.0f}; }

    ScopedAssertThrow assertThrow_;
    Character c_;
    AreaRecord record_;
    AreaHandle assigned_{};
    AreaHandle own_{};
};

TEST_F(AllowedAreas, WithoutAnAssignedAreaTheCharacterIsOutsideAndAnOwnAreaKeepsItInside) {
    StandAt(0.0f);
    EXPECT_TRUE(IsCharacterOutsideAssignedArea(&c_)) << "nothing assigned";

    AreaAssignment::AssignArea(&c_, assigned_);
    // At 50 the character stands beyond both areas, so the later change to inside comes from
    // having an own area at all, not from standing in it.
    StandAt(50.0f);
    EXPECT_TRUE(IsCharacterOutsideAssignedArea(&c_));
    record_.ownArea = own_;
    EXPECT_FALSE(IsCharacterOutsideAssignedArea(&c_)) << "an own area: never outside";
}

TEST_F(AllowedAreas, AnAssignedAreaFullToItsCapacityStillHoldsTheCharacterButOneMoreDoesNot) {
    Character mate, stranger;
    mate.team = 3;
    stranger.team = 4;
    AreaAssignment::AssignArea(&c_, assigned_);
    AreaAssignment::AssignArea(&mate, assigned_);
    // Three characters are assigned, but the one on team 4 does not count towards team 3. The
    // count is therefore 2: capacities 3 and 2 hold it, 1 does not, and -1 is taken as a number
    // below the count rather than as no limit.
    AreaAssignment::AssignArea(&stranger, assigned_);
    StandAt(1.0f);
    Area* area = AreaPool::Edit(GetAreaPool(), assigned_);

    struct Case {
        int32_t capacity;
        bool outside;
    };
    for (const Case& k : {Case{3, false}, Case{2, false}, Case{1, true}, Case{-1, true}}) {
        area->capacity = k.capacity;
        EXPECT_EQ(IsCharacterOutsideAssignedArea(&c_), k.outside) << "capacity " << k.capacity;
    }
}

TEST_F(AllowedAreas, TheAssignedAreaIsLeftWhenTheCharacterStandsBeyondItsShape) {
    AreaAssignment::AssignArea(&c_, assigned_);
    struct Case {
        float x;
        bool outside;
    };
    // The shape ends at 5, yet 5.4 still counts as inside and 5.6 does not, so the check allows a
    // margin somewhere between 0.4 and 0.6.
    for (const Case& k : {Case{0.0f, false}, Case{5.4f, false}, Case{5.6f, true}, Case{-9.0f, true}}) {
        StandAt(k.x);
        EXPECT_EQ(IsCharacterOutsideAssignedArea(&c_), k.outside) << k.x;
    }
}

TEST_F(AllowedAreas, APointMustLieInTheOwnAndTheAssignedAreaWhereTheCharacterHasThem) {
    const Vec4 inAssigned{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 inOwn{21.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Character::IsPointInAllowedAreas(&c_, inOwn)) << "no areas";
    AreaAssignment::AssignArea(&c_, assigned_);
    EXPECT_TRUE(Character::IsPointInAllowedAreas(&c_, inAssigned));
    EXPECT_FALSE(Character::IsPointInAllowedAreas(&c_, inOwn)) << "outside the assigned area";
    // With both areas set and no overlap between them, no point can pass. Clearing the assignments
    // below leaves only the own area to satisfy, so x = 21 passes again.
    record_.ownArea = own_;
    EXPECT_FALSE(Character::IsPointInAllowedAreas(&c_, inAssigned)) << "outside the own area";
    AreaAssignment::ClearAssignments();
    EXPECT_TRUE(Character::IsPointInAllowedAreas(&c_, inOwn));

    // The own area is reached through the record, so without one nothing limits the point, even
    // though record_ itself still names an area.
    c_.areaRecord = nullptr;
    EXPECT_TRUE(Character::IsPointInAllowedAreas(&c_, Vec4{99.0f, 0.0f, 0.0f, 1.0f})) << "no record";
}

TEST_F(AllowedAreas, WithoutACoordinatorEntryNoAreaIsAssigned) {
    AreaAssignment::AssignArea(&c_, assigned_);
    Character::LeaveCoordinator(&c_);
    // Left unset on purpose: the call must write the handle that means no area, all ones in both
    // id and slot.
    AreaHandle handle;
    GetCharacterAreaHandle(&c_, &handle);
    EXPECT_EQ(handle.id, 0xffffffffu);
    EXPECT_EQ(handle.slot, 0xffff);
    EXPECT_TRUE(IsCharacterOutsideAssignedArea(&c_));
}

TEST_F(AllowedAreas, TheOwnAreaIsTakenFromTheObjectItIsAttachedTo) {
    // The search goes by address; the two integers only supply distinct ones.
    int object = 0;
    int other = 0;
    AreaPool::Edit(GetAreaPool(), own_)->attachedObject = &object;

    EXPECT_FALSE(AreaRecord::SetOwnAreaFromObject(&record_, &other));
    EXPECT_FALSE(AreaRecord::HasOwnArea(&record_));
    EXPECT_TRUE(AreaRecord::SetOwnAreaFromObject(&record_, &object));
    EXPECT_TRUE(AreaRecord::HasOwnArea(&record_));
    EXPECT_EQ(record_.ownArea.id, own_.id);
    EXPECT_FALSE(AreaRecord::SetOwnAreaFromObject(&record_, &other));
    EXPECT_EQ(record_.ownArea.id, own_.id) << "a failed search keeps the own area";
}

TEST_F(AllowedAreas, TheTargetEntryWantsATargetAndIsGivenBackOnRelease) {
    TargetSlots slots{};
    c_.targetSlots = &slots;
    AreaRecord::Init(&record_, &c_, nullptr);
    ASSERT_EQ(record_.targetSlot, 0);
    // Init may run again on a record in use. Taking a second entry would leave the first occupied
    // with nothing to release it, which the occupied mask of 0x01 rules out.
    AreaRecord::Init(&record_, &c_, nullptr);
    EXPECT_EQ(record_.targetSlot, 0) << "a second start keeps the entry it holds";
    EXPECT_EQ(slots.occupied, 0x01);
    TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(&slots, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags & TargetSlots::kWantsTarget, TargetSlots::kWantsTarget);
    // Cleared by hand so that the refresh has to set the flag again itself.
    entry->flags = 0;
    record_.UpdateTargetSlot(&c_);
    EXPECT_EQ(entry->flags & TargetSlots::kWantsTarget, TargetSlots::kWantsTarget)
        << "no hit and no primary subject: it wants a target again";

    // Makes the entry the current one, so the release must also drop that choice to -1 and mark
    // the slots as changed.
    slots.current = 0;
    AreaRecord::ReleaseTargetSlot(&record_);
    EXPECT_EQ(TargetSlots::GetOccupiedEntry(&slots, 0), nullptr);
    EXPECT_EQ(slots.current, -1);
    EXPECT_EQ(slots.changed, 1);
    EXPECT_EQ(record_.targetSlot, -1);
}

// A spawn description that turns the target entry off leaves the slots alone, and so does a
// character without slots; either way there is no slot to release.
TEST_F(AllowedAreas, TheTargetEntryIsTakenOnlyWhenTheDescriptionKeepsItAndSlotsExist) {
    TargetSlots slots{};
    SpawnParameterSet off;
    SpawnParameterSet::Set(&off, AreaRecord::kKeepsTargetEntryKey, TypedValue::MakeBool(false));
    const struct {
        const char* name;
        const SpawnParameterSet* description;
        TargetSlots* slots;
    } cases[] = {{"turned off", &off, &slots}, {"no slots", nullptr, nullptr}};
    for (const auto& k : cases) {
        c_.targetSlots = k.slots;
        AreaRecord::Init(&record_, &c_, k.description);
        EXPECT_EQ(record_.targetSlot, -1) << k.name;
        EXPECT_EQ(slots.occupied, 0) << k.name;
        // With targetSlot at -1 this must return without touching anything, also in the row where
        // the character has no slots.
        AreaRecord::ReleaseTargetSlot(&record_);
    }
}

// The target entry's refresh needs a live owner with target slots and a slot of its own.
TEST_F(AllowedAreas, TheTargetEntryIsLeftAloneWithoutAnOwnerSlotsOrASlot) {
    TargetSlots slots{};
    c_.targetSlots = &slots;
    AreaRecord::Init(&record_, &c_, nullptr);
    TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(&slots, record_.targetSlot);
    ASSERT_NE(entry, nullptr);
    const struct {
        const char* name;
        bool owner;
        bool slots;
        bool slot;
    } cases[] = {{"no live owner", false, true, true},
                 {"no target slots", true, false, true},
                 {"no slot of its own", true, true, false}};
    for (const auto& k : cases) {
        // The character is unhit and has no primary subject, so a refresh that got through would
        // set the flag. It staying 0 shows that the missing piece stopped it.
        entry->flags = 0;
        record_.owner = k.owner ? c_.GetHandle() : EntityHandle{};
        c_.targetSlots = k.slots ? &slots : nullptr;
        // Kept and put back after each row, because the rows share one record and the next one
        // needs its slot again.
        const int32_t slot = record_.targetSlot;
        if (!k.slot) record_.targetSlot = -1;
        record_.UpdateTargetSlot(&c_);
        EXPECT_EQ(entry->flags, 0) << k.name;
        record_.targetSlot = slot;
    }
    record_.owner = c_.GetHandle();
}

TEST_F(AllowedAreas, ReleasingWithoutATargetSlotLeavesTheSlotsAlone) {
    TargetSlots slots{};
    c_.targetSlots = &slots;
    // An entry the record does not hold, also made current, so a release that went astray would
    // show in the entry, in current or in changed.
    const int32_t other = TargetSlots::Add(&slots, 0x77, 16, 1, nullptr, nullptr);
    slots.current = other;
    record_.targetSlot = -1;

    AreaRecord::ReleaseTargetSlot(&record_);
    EXPECT_NE(TargetSlots::GetOccupiedEntry(&slots, other), nullptr);
    EXPECT_EQ(slots.current, other);
    EXPECT_EQ(slots.changed, 0);

    // A slot past the eighth is a failed check; without a live owner or its slots nothing is
    // released.
    record_.targetSlot = TargetSlots::kSlotCount;
    // Valid slots run from 0 to kSlotCount - 1. The fixture's assertThrow_ turns the failed check
    // into an exception the test can expect.
    EXPECT_THROW(AreaRecord::ReleaseTargetSlot(&record_), std::exception);
    record_.targetSlot = other;
    record_.owner = EntityHandle{};
    AreaRecord::ReleaseTargetSlot(&record_);
    c_.targetSlots = nullptr;
    record_.owner = c_.GetHandle();
    AreaRecord::ReleaseTargetSlot(&record_);
    EXPECT_NE(TargetSlots::GetOccupiedEntry(&slots, other), nullptr);
    // A release that cannot reach the slots keeps the record's slot number instead of resetting it
    // to -1.
    EXPECT_EQ(record_.targetSlot, other);
}

// A primary subject standing at a point the test sets.
class PlacedEntry : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init fills the whole answer first; only the position is then replaced, so the handle
        // stays as Init leaves it.
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    Vec4 at{};
    WorldEntity* subject = nullptr;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    // The entry is not owned: it must outlive this object, and deleting it stays with the caller.
    explicit PrimaryKnowledge(KnowledgeEntryBase* entry) : entry_(entry) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry_; }

private:
    KnowledgeEntryBase* entry_;
};

class HitCharacter : public Character {
public:
    // Reports the handle the test has set; an empty handle means the character was not hit.
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override {
        *out = hitBy;
        return out;
    }
    EntityHandle hitBy;
};

TEST(AreaTargetEntry, ItWantsATargetWhileUnhitAndItsPrimarySubjectIsFarFromThePlayer) {
    HitCharacter c;
    AreaRecord record;
    record.owner = c.GetHandle();
    TargetSlots slots{};
    c.targetSlots = &slots;
    AreaRecord::Init(&record, &c, nullptr);
    TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(&slots, record.targetSlot);
    ASSERT_NE(entry, nullptr);
    PlacedEntry primary;
    PrimaryKnowledge knowledge(&primary);
    c.knowledge = &knowledge;
    Character player;
    player.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    SetPlayerCharacter(&player);
    struct Case {
        const char* what;
        Vec4 subject;
        bool hit;
        bool wants;
    };
    // Taken from the record's own constant, so the rows keep to either side of the limit by 0.1 if
    // the distance changes. Each row moves the subject from the player's place along one axis
    // only.
    const float d = AreaRecord::kWantsTargetDistance;
    const Case cases[] = {
        {"far along z", {1.0f, 2.0f, 3.0f + d + 0.1f, 1.0f}, false, true},
        {"within reach along z", {1.0f, 2.0f, 3.0f + d - 0.1f, 1.0f}, false, false},
        {"far along x", {1.0f + d + 0.1f, 2.0f, 3.0f, 1.0f}, false, true},
        {"far but just hit", {1.0f, 2.0f, 3.0f + d + 0.1f, 1.0f}, true, false},
    };
    for (const Case& test : cases) {
        primary.at = test.subject;
        c.hitBy = test.hit ? player.GetHandle() : EntityHandle{};
        // From the second row on, each row expects the opposite of the one before, so the refresh
        // has to clear the flag as well as set it.
        record.UpdateTargetSlot(&c);
        EXPECT_EQ((entry->flags & TargetSlots::kWantsTarget) != 0, test.wants) << test.what;
    }
    SetPlayerCharacter(nullptr);
    c.hitBy = EntityHandle{};
    // Far enough to want a target if the player still stood at its old place. Without a player
    // there is no distance to measure, and the flag stays off, unlike the case without a primary
    // subject, which sets it.
    primary.at = Vec4{1.0f, 2.0f, 3.0f + d + 0.1f, 1.0f};
    record.UpdateTargetSlot(&c);
    EXPECT_EQ(entry->flags & TargetSlots::kWantsTarget, 0) << "a primary subject and no player";
    // Both objects are declared after the character and destroyed before it, so it must not keep
    // pointing at them.
    c.knowledge = nullptr;
    c.targetSlots = nullptr;
}

}  // namespace

namespace {

// Chooses the one entity the source below answers for. Null switches the source off, which matters
// because nothing here takes its registration back.
WorldEntity* g_testCarrier = nullptr;
bool TestCarrierSource(WorldEntity* entity, CarrierView* out) {
    // The null test is needed on its own: while no carrier is chosen, a null entity would
    // otherwise equal g_testCarrier and be reported as a carrier.
    if (entity == nullptr || entity != g_testCarrier) return false;
    out->carrier = entity;
    return true;
}

// The world's query cache answers for where the primary subject is known to be.
TEST(TargetPositionQuery, TheCacheAnswersForThePrimarySubjectsKnownPlace) {
    PositionQueryCache* cache = GetPositionQueryCache();
    PositionQueryCache::Reset(cache);
    const Vec4 found[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 0.0f, 1.0f}};
    PositionQueryCache::File(cache, Vec4{10.0f, 0.0f, 0.0f, 1.0f}, found, 3);

    Character c;
    PlacedEntry primary;
    // Filed at x = 10 and asked for at 10.1, which is near enough to be the same place. The w of 0
    // against the filed 1 makes no difference to the match.
    primary.at = Vec4{10.1f, 0.0f, 0.0f, 0.0f};
    PrimaryKnowledge knowledge(&primary);
    Vec4 buffer[4] = {};
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 0) << "no knowledge";
    c.knowledge = &knowledge;
    EXPECT_EQ(AreaRecord::QueryTargetPosition(EntityHandle{}, buffer, 4), 0) << "no character";
    ASSERT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 3);
    EXPECT_EQ(buffer[2].x, 3.0f);
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 2), 2) << "the buffer's count";
    primary.at = Vec4{11.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 0) << "nothing filed there";

    // A carrier subject is asked for ahead of it, along its heading.
    static const bool registered = Entity::RegisterCarrierSource(&TestCarrierSource);
    ASSERT_TRUE(registered);
    WorldEntity carrier, plain;
    g_testCarrier = &carrier;
    primary.subject = &plain;
    // Nothing is filed at z = -2. The plain subject is looked up right there and finds nothing;
    // the carrier, heading along +z, is looked up two ahead at z = 0 and finds the three results.
    primary.at = Vec4{10.0f, 0.0f, -2.0f, 0.0f};
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 0) << "no carrier: where it stands";
    primary.subject = &carrier;
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 3) << "two ahead along +z";
    const float h = std::sqrt(0.5f);
    // A quarter turn about y, whose half angle of 45 degrees gives sine and cosine both sqrt(0.5).
    // Two ahead of x = 8 is now the filed x = 10, while (10, 0, -2) leads to (12, 0, -2), where
    // nothing is filed.
    carrier.transform.rotation = Quat{0.0f, h, 0.0f, h};  // heading along +x
    primary.at = Vec4{8.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 3);
    primary.at = Vec4{10.0f, 0.0f, -2.0f, 0.0f};
    EXPECT_EQ(AreaRecord::QueryTargetPosition(c.GetHandle(), buffer, 4), 0) << "the heading turned away";
    // The carrier is a local of this test, so the global must stop naming it before it goes.
    g_testCarrier = nullptr;
    primary.subject = nullptr;
    primary.at = Vec4{11.0f, 0.0f, 0.0f, 0.0f};

    // The character's target entry gathers through the same query.
    TargetSlots slots{};
    c.targetSlots = &slots;
    AreaRecord record;
    AreaRecord::Init(&record, &c, nullptr);
    const TargetSlots::Entry* entry = TargetSlots::GetOccupiedEntry(&slots, record.targetSlot);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->gather, nullptr);
    primary.at = Vec4{10.1f, 0.0f, 0.0f, 0.0f};
    Vec4 gathered[4] = {};
    // Three results are filed but there is room for two, so two come back in filed order, the
    // second with x = 2.
    EXPECT_EQ(entry->gather(gathered, 2, entry->context), 2);
    EXPECT_EQ(gathered[1].x, 2.0f);
    AreaRecord::ReleaseTargetSlot(&record);
    EXPECT_EQ(slots.occupied, 0) << "the record knows its owner from the start";
    c.targetSlots = nullptr;
    c.knowledge = nullptr;
    PositionQueryCache::Reset(cache);
}

// The ring keeps the newest records: past its size the oldest place is forgotten, and the
// newest record filed at a place is the one read.
TEST(TargetPositionQuery, TheRingKeepsTheNewestRecords) {
    PositionQueryCache cache;
    const Vec4 one[1] = {{7.0f, 0.0f, 0.0f, 1.0f}};
    const Vec4 two[1] = {{8.0f, 0.0f, 0.0f, 1.0f}};
    PositionQueryCache::File(&cache, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, one, 1);
    PositionQueryCache::File(&cache, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, two, 1);
    Vec4 out[1] = {};
    ASSERT_EQ(PositionQueryCache::Query(&cache, Vec4{}, out, 1), 1);
    EXPECT_EQ(out[0].x, 8.0f);
    // The two records at the origin and these kRecords - 1 make one more than the ring holds, so
    // only the first at the origin is dropped. The record filed at 900 afterwards pushes out the
    // second.
    for (int32_t i = 1; i < PositionQueryCache::kRecords; ++i)
        PositionQueryCache::File(&cache, Vec4{100.0f * i, 0.0f, 0.0f, 1.0f}, one, 1);
    ASSERT_EQ(PositionQueryCache::Query(&cache, Vec4{}, out, 1), 1)
        << "the second record at the origin is kept";
    PositionQueryCache::File(&cache, Vec4{900.0f, 0.0f, 0.0f, 1.0f}, one, 1);
    EXPECT_EQ(PositionQueryCache::Query(&cache, Vec4{}, out, 1), 0) << "both records at the origin are gone";
    // The place is the same within the distance along every axis, and only within it.
    const float near = PositionQueryCache::kSamePlace * 0.99f;
    // One percent to either side of the limit. The last row sits exactly on it and still matches,
    // so the limit itself is included.
    const float far = PositionQueryCache::kSamePlace * 1.01f;
    PositionQueryCache::File(&cache, Vec4{50.0f, 50.0f, 50.0f, 1.0f}, one, 1);
    const struct {
        Vec4 at;
        int32_t want;
    } places[] = {{{50.0f, 50.0f + near, 50.0f, 1.0f}, 1},
                  {{50.0f, 50.0f, 50.0f - near, 1.0f}, 1},
                  {{50.0f, 50.0f + far, 50.0f, 1.0f}, 0},
                  {{50.0f, 50.0f, 50.0f + far, 1.0f}, 0},
                  {{50.0f + far, 50.0f, 50.0f, 1.0f}, 0},
                  {{50.0f + PositionQueryCache::kSamePlace, 50.0f, 50.0f, 1.0f}, 1}};
    for (const auto& p : places) EXPECT_EQ(PositionQueryCache::Query(&cache, p.at, out, 1), p.want) << p.at.y;
    EXPECT_EQ(PositionQueryCache::Query(&cache, Vec4{50.0f, 50.0f, 50.0f, 1.0f}, out, 0), 0) << "no room";
    // A record filed with no results answers 0, which a caller cannot tell from a place that was
    // never filed.
    PositionQueryCache::File(&cache, Vec4{60.0f, 0.0f, 0.0f, 1.0f}, one, 0);
    EXPECT_EQ(PositionQueryCache::Query(&cache, Vec4{60.0f, 0.0f, 0.0f, 1.0f}, out, 1), 0)
        << "nothing found there";
    // Four more results than a record holds. The reading buffer has room for them all, so the cut
    // to kResults comes from the record and not from the reader.
    const Vec4 many[PositionQueryCache::kResults + 4] = {};
    PositionQueryCache::File(&cache, Vec4{}, many, PositionQueryCache::kResults + 4);
    Vec4 wide[PositionQueryCache::kResults + 4];
    EXPECT_EQ(PositionQueryCache::Query(&cache, Vec4{}, wide, PositionQueryCache::kResults + 4),
              PositionQueryCache::kResults);
}

}  // namespace
