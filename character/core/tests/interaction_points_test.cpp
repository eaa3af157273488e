/*
 * Exercises how a character picks, holds, uses and refreshes interaction points. Stored candidate
 * lists feed the choice of a free point. Taking a record claims the point, and the use and refresh
 * paths filter point sets by class mask, user, layers, distance limits and exclusion zones.
 * Points, kind definitions, world hooks, the player character and the set cache are process-wide,
 * so tests put back what they change beyond the fixture's own resets. World hooks are swapped for
 * local functions that record or answer calls, which lets ownership and reference counts be
 * checked without a running world.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_world_hooks.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/definition_store.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/interaction_query.h"
#include "engine/interaction/player_sinks.h"
#include "engine/memory/zone_scope.h"
#include "engine/points/point_exclusion.h"
#include "engine/world/entity_targets.h"
#include "engine/world/object_records.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"
#include "knowledge/events/event_post.h"
#include "targeting/interaction/interaction_set_cache.h"

namespace {

// One second of game time, as the stagger check further down treats it. Keeping it as an integer
// lets stamps be compared exactly, to a single tick.
constexpr GameTime kUnit = GameTime{1} << 32;
// Serves as the index into the per-kind arrays, as the request bit in word 0 (12 is below 64) and,
// in the use test, as the value a point is placed with.
constexpr int32_t kKind = 12;

// Lets a test choose what GetCurrentTarget returns, which the range test for type 0 points depends
// on. It starts null, so there is no target until one is assigned.
class TargetingCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// GoogleTest builds a new fixture for each test, so c_ starts with no stored list and no held
// point. The point and kind tables outlive the fixture, which is why they are reset on both sides
// of a test.
class InteractionPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = kKind;
        // Files a definition with default fields, so kKind is known and has no layers. Tests that
        // need a mask or layers file another definition for the same kind over it.
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        // Starting at 100 seconds leaves room to move list stamps back by several seconds without
        // going below zero.
        clock_.now = 100 * kUnit;
        c_.clock = &clock_;
    }
    void TearDown() override {
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
    }
    // Fields other than the id and type keep their defaults, so a test that needs an object sets
    // objectId itself afterwards. The default type 1 is one of those measured by distance rather
    // than by current target.
    static InteractionRecord Point(uint16_t id, uint8_t type = 1) {
        InteractionRecord record;
        record.pointId = id;
        record.type = type;
        return record;
    }
    // Fills the list in the given order, which matters because the choice takes the first
    // acceptable entry. There is no bounds check, so callers must pass no more ids than the list
    // has entries. The 42 is a marker that a later test reads back through the kind value output.
    void Store(std::initializer_list<uint16_t> ids) {
        InteractionCandidateList list;
        for (uint16_t id : ids) list.entries[list.count++] = Point(id);
        list.kindValue = 42;
        Character::StoreInteractionList(&c_, list, kKind);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    TargetingCharacter c_;
};

// In the first seconds of a run a list never stored is no fresh empty list: the character
// asks for it, where it would otherwise find no point at all.
TEST_F(InteractionPointsTest, AListNeverStoredIsStaleAtTheStartOfARunToo) {
    // One second into the run, a missing list stamped with zero would look one second old and pass
    // the 8 second age limit. The distinct stamp for a list that was never stored prevents that.
    clock_.now = kUnit;
    InteractionRecord out = Point(3);
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_NE(c_.interactionRefreshRequested[0] & (uint64_t{1} << kKind), 0u);
    Store({5});
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 5);
}

TEST_F(InteractionPointsTest, AListLivesFreshUntilItsAgeAndAStaleOneAsksOnceForARefresh) {
    // Begins as a valid record so that the IsValid check below proves the failed call emptied it,
    // rather than leaving it as it was.
    InteractionRecord out = Point(3);
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false))
        << "never stored: stale";
    EXPECT_FALSE(InteractionRecord::IsValid(&out));
    EXPECT_NE(c_.interactionRefreshRequested[0] & (uint64_t{1} << kKind), 0u);
    EXPECT_EQ(c_.interactionRequestStamps[kKind], 100 * kUnit);
    // A second has passed but the request is still open, so the stamp must stay at 100 seconds
    // instead of moving to 101.
    clock_.now += kUnit;
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(c_.interactionRequestStamps[kKind], 100 * kUnit) << "a pending request keeps its stamp";

    // Storing adds a random offset to the list's stamp, so the seed keeps the run repeatable. The
    // checks below accept any offset from zero up to, but not including, one second.
    SeedRandom(7);
    Store({5, 6});
    EXPECT_EQ(c_.interactionRefreshRequested[0] & (uint64_t{1} << kKind), 0u);
    EXPECT_GE(c_.interactionListStamps[kKind], clock_.now);
    EXPECT_LT(c_.interactionListStamps[kKind], clock_.now + kUnit) << "a stagger under a second";
    int32_t kindValue = 0;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, &kindValue, false));
    EXPECT_EQ(out.pointId, 5);
    EXPECT_EQ(kindValue, 42);

    // A reset returns the stamp, frame and count to the state of a list that was never stored, so
    // the next choice must fail as it did at the start of the test.
    Character::ResetInteractionList(&c_, kKind);
    EXPECT_EQ(c_.interactionListStamps[kKind], kNeverTime);
    EXPECT_EQ(c_.interactionListFrames[kKind], -1);
    EXPECT_EQ(c_.interactionCandidates[kKind].count, 0u);
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));

    {
        // The warning is built from displayName, so the name has to be set before the call, and
        // the capture has to be alive while the call runs.
        std::snprintf(c_.displayName, sizeof(c_.displayName), "character 00ab");
        ScopedLogCapture log;
        EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, 13, &out, false, nullptr, false))
            << "unknown kind";
        EXPECT_TRUE(log.Contains("character 00ab: no interaction point kind 13"))
            << "the warning names the character";
    }

    // A list exactly its age old is still fresh; one unit of time more and it is stale.
    Store({5});
    // Overwrites the staggered stamp to get an exact age. At 8 seconds the list still answers, and
    // taking one tick off the stamp makes it 8 seconds and one tick old, which fails.
    c_.interactionListStamps[kKind] = clock_.now - SecondsToTime(8.0f);
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    c_.interactionListStamps[kKind] -= 1;
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));

    // Kinds 64 and up keep their request bit in the second word.
    InteractionKindDef high;
    // Kind 70 falls in word 70 / 64 = 1 at bit 70 % 64 = 6, the value the check below compares
    // with.
    high.kind = 70;
    InteractionKindTable::File(GetInteractionKindTable(), high);
    // Cleared first because the next check compares the whole word, not just the one bit.
    c_.interactionRefreshRequested[1] = 0;
    EXPECT_FALSE(Character::FindFreeInteractionPoint(&c_, 70, &out, false, nullptr, false));
    EXPECT_EQ(c_.interactionRefreshRequested[1], uint64_t{1} << 6);
    // Storing an empty list also answers the request: the bit is cleared even though there is no
    // candidate to choose.
    Character::StoreInteractionList(&c_, InteractionCandidateList{}, 70);
    EXPECT_EQ(c_.interactionRefreshRequested[1], 0u);
}

// The world's copies of held points, as the hooks see them.
std::vector<std::pair<EntityHandle, InteractionRecord>> g_copies;
// Keeps at most one copy per owner by erasing the old one before adding the new. An invalid record
// therefore acts as a release: the old copy goes and nothing replaces it.
void StoreCopy(const EntityHandle& owner, const InteractionRecord& record) {
    std::erase_if(g_copies, [&](const auto& copy) { return copy.first == owner; });
    if (InteractionRecord::IsValid(&record)) g_copies.emplace_back(owner, record);
}
// Writes at most maximum records and returns how many were written. The owner's own copy is left
// out, so a character does not see its own point as taken. Team 255 means no team filter; with
// another team, a holder that no longer resolves to a character is skipped, while with 255 its
// copy is still reported.
int32_t GatherCopies(InteractionRecord* out, int32_t maximum, const EntityHandle& owner, uint8_t team) {
    int32_t count = 0;
    for (const auto& [holder, record] : g_copies) {
        const Character* character = Character::Cast(holder.Resolve());
        if (holder == owner || count == maximum) continue;
        if (team != 255 && (character == nullptr || character->team != team)) continue;
        out[count++] = record;
    }
    return count;
}

TEST_F(InteractionPointsTest, TheChoiceSkipsTakenPointsAndWithSkipCurrentOnlyTheHeldOne) {
    // The hooks are global, so the originals are kept here and put back at the end of the test.
    const CharacterWorldHooks saved = GetCharacterWorldHooks();
    CharacterWorldHooks hooks = saved;
    hooks.storeInteractionRecord = &StoreCopy;
    hooks.gatherInteractionRecords = &GatherCopies;
    SetCharacterWorldHooks(hooks);
    // Held by pointer so that it can be destroyed halfway through, to show what happens to its
    // point.
    auto other = std::make_unique<Character>();
    Store({5, 6, 7});
    Character::SetInteractionRecord(other.get(), Point(5), true);
    InteractionRecord out;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 6) << "5 is taken";

    // Now 5 is held by the other character and 6 by c_. Skipping the current point leaves 7;
    // without the skip, 6 comes first again because the gather hook leaves out the asking
    // character's own copy.
    Character::SetInteractionRecord(&c_, Point(6), true);
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, true, nullptr, false));
    EXPECT_EQ(out.pointId, 7) << "the held point is skipped";
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 6) << "without skipCurrent the held point is free for its holder";

    // With the list cut to 6 and 7, the other character moves from 5 to 6, so both characters hold
    // 6. The other's claim wins, and c_ is offered 7.
    Store({6, 7});
    Character::SetInteractionRecord(other.get(), Point(6), true);
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 7) << "taken by another, even while held";

    // The other character now holds 7 and c_ skips its own 6, so no entry is left. The true result
    // means the list was fresh enough to search, not that a point was found, so callers must also
    // check the record.
    Character::SetInteractionRecord(other.get(), Point(7), true);
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, true, nullptr, false));
    EXPECT_FALSE(InteractionRecord::IsValid(&out)) << "every entry taken: true with the empty record";

    other.reset();
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, true, nullptr, false));
    EXPECT_EQ(out.pointId, 7) << "a destroyed holder's point is free again";
    // The list of copies being empty afterwards also shows that the destroyed character left none
    // behind.
    Character::SetInteractionRecord(&c_, InteractionRecord{}, false);
    EXPECT_TRUE(g_copies.empty()) << "the empty record drops the world's copy";
    SetCharacterWorldHooks(saved);
}

TEST_F(InteractionPointsTest, APointOnAnObjectReservedForAnotherIsSkipped) {
    InteractiveEntity object;
    object.reserved = 1;
    object.reservedFor = 500;
    const uint32_t id = InteractiveEntity::Register(&object);
    Store({5, 6});
    // The stored entry is changed in place because the records made by Store carry no object. Only
    // the first entry is tied to the object, so point 6 remains the fallback.
    c_.interactionCandidates[kKind].entries[0].objectId = id;
    InteractionRecord out;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 6) << "reserved for another user";
    // The reservation is matched against the character's scriptId, so equal values turn the
    // reserved point into an allowed one.
    c_.scriptId = 500;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 5) << "reserved for this one";
    // reservedFor still holds 500 while scriptId is 1. The point is accepted anyway, so
    // reservedFor counts only while the reserved flag is set.
    object.reserved = 0;
    c_.scriptId = 1;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 5) << "not reserved";
    // The object lives on this test's stack, so its registration must end before it goes out of
    // scope.
    InteractiveEntity::Forget(&object);
}

TEST_F(InteractionPointsTest, AStartUseChoiceWithNoCandidateTakenStillAnswersAndKeepsNothing) {
    Store({5, 6});
    InteractionRecord out = Point(3);
    // Without a coordinator no point is reachable: nothing is chosen, and the snapshot the
    // choice made is given back (the sanitizer build sees a leak otherwise).
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, true));
    EXPECT_FALSE(InteractionRecord::IsValid(&out));
}

TEST_F(InteractionPointsTest, SettingTheSameRecordClaimsAgainAndTheEmptyOneReleases) {
    InteractionPoints::Place(5, Vec4{1, 0, 0, 1});
    Character::SetInteractionRecord(&c_, Point(5), true);
    EXPECT_EQ(InteractionPoints::GetUser(5), &c_);
    EXPECT_EQ(Character::InteractionFlags(&c_) & 0x02, 0x02);
    // The last argument controls just the hold flag, bit 0x02. Passing the same record with false
    // clears that bit but leaves the character as the point's user.
    Character::SetInteractionRecord(&c_, Point(5), false);
    EXPECT_EQ(InteractionPoints::GetUser(5), &c_) << "not released";
    EXPECT_EQ(Character::InteractionFlags(&c_) & 0x02, 0) << "held only with the hold flag";

    InteractionPoints::Place(6, Vec4{2, 0, 0, 1});
    // Switching to a different record gives up the claim on 5 as well as taking 6, so a character
    // does not keep two points claimed.
    Character::SetInteractionRecord(&c_, Point(6), true);
    EXPECT_EQ(InteractionPoints::GetUser(5), nullptr);
    EXPECT_EQ(InteractionPoints::GetUser(6), &c_);
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    // The hold argument is true here, yet the flag ends up clear: an empty record cannot be held.
    Character::SetInteractionRecord(&c_, empty, true);
    EXPECT_EQ(InteractionPoints::GetUser(6), nullptr);
    EXPECT_EQ(Character::InteractionFlags(&c_) & 0x02, 0);
}

TEST_F(InteractionPointsTest, TheRangeTestByPointType) {
    EXPECT_FALSE(Character::IsInteractionPointInRange(&c_, 10.0f)) << "no held point";
    EngineObject object{};
    ObjectId::Make(&object);
    InteractionPoints::PlaceOnObject(9, Transform{Vec4{0, 3, 0, 1}, Quat{}}, 0, object.id);
    // Written straight into the field, which sets up the held point without going through
    // SetInteractionRecord and its claim.
    c_.interaction = Point(9, 0);
    c_.interaction.objectId = object.id;
    // The point is 3 units from the origin and the range is 10, so distance cannot be why this
    // fails. The missing target is. With the target set, even a range of 0 passes, so type 0 does
    // not use distance at all.
    EXPECT_FALSE(Character::IsInteractionPointInRange(&c_, 10.0f));
    c_.target = &object;
    EXPECT_TRUE(Character::IsInteractionPointInRange(&c_, 0.0f)) << "type 0: the current target";

    const struct {
        uint8_t type;
        Vec4 point;
        bool inRange;
    } cases[] = {
        {1, {1, 0, 0, 1}, true},     {3, {1, 1.9f, 0, 1}, true},  {4, {1, 2.0f, 0, 1}, false},
        {6, {0, 0, 1.99f, 1}, true}, {5, {0, 0, 2.0f, 1}, false}, {7, {0, 0, 0, 1}, false},
    };
    // The limit is 2 and is exclusive: 1.99 passes and 2.0 does not. The type 3 point at (1, 1.9,
    // 0) is about 2.15 from the origin in a straight line yet passes, so this is not a plain 3D
    // distance test. Type 7 fails even at distance zero.
    for (const auto& k : cases) {
        InteractionPoints::Place(10, k.point);
        c_.interaction = Point(10, k.type);
        EXPECT_EQ(Character::IsInteractionPointInRange(&c_, 2.0f), k.inRange)
            << int(k.type) << " " << k.point.y;
    }
    ObjectId::Forget(&object);
}

TEST(InteractionPointSets, KeepNearestKeepsTheNearestAndKeepZeroClearsTheSet) {
    InteractionPoints::Reset();
    std::vector<uint64_t> set(InteractionPointSet::kWordCount, 0);
    const uint16_t ids[] = {3, 70, 200, 8000};
    const float x[] = {5.0f, 1.0f, 3.0f, 2.0f};
    for (int32_t i = 0; i < 4; ++i) {
        InteractionPoints::Place(ids[i], Vec4{x[i], 0, 0, 1});
        // A set stores one bit per point id: word id / 64, bit id % 64. Here 3 is word 0 bit 3, 70
        // is word 1 bit 6, 200 is word 3 bit 8 and 8000 is word 125 bit 0.
        set[ids[i] / 64] |= uint64_t{1} << (ids[i] % 64);
    }
    // The points lie at distances 5, 1, 3 and 2 in id order, so keeping two leaves 70 and 8000.
    // The set is cut in place, and the later calls start from what this one left.
    KeepNearestInteractionPoints(set.data(), 2, Vec4{0, 0, 0, 1}, 1.0f);
    auto has = [&set](uint16_t id) { return (set[id / 64] & (uint64_t{1} << (id % 64))) != 0; };
    EXPECT_TRUE(has(70));
    EXPECT_TRUE(has(8000));
    EXPECT_FALSE(has(200));
    EXPECT_FALSE(has(3));
    KeepNearestInteractionPoints(set.data(), 5, Vec4{0, 0, 0, 1}, 1.0f);
    EXPECT_TRUE(has(70) && has(8000)) << "a keep above the count keeps every point";
    EXPECT_EQ(set[0], 0u) << "and adds none";
    KeepNearestInteractionPoints(set.data(), 0, Vec4{0, 0, 0, 1}, 1.0f);
    EXPECT_FALSE(has(70) || has(8000));
    InteractionPoints::Reset();
}

// The lengths cover an empty range, a single entry, short ranges and a long one. Entries keep
// their original index beside the key, but only the key order is checked, so nothing is promised
// about ties.
TEST(InteractionPointSets, TheDistanceSortOrdersLongAndShortRanges) {
    SeedRandom(3);
    for (int32_t count : {0, 1, 5, 8, 100}) {
        std::vector<DistanceKeyEntry> entries(count);
        for (int32_t i = 0; i < count; ++i)
            entries[i] = DistanceKeyEntry{RandomFloat01() * 10.0f, static_cast<uint16_t>(i)};
        // The sort takes its work space from the caller. Two ints per entry plus two spare gives
        // 202 for 100 entries and still 2 for an empty range.
        std::vector<int32_t> stack(2 * (count + 1));
        SortByDistanceKey(entries.data(), count, stack.data());
        for (int32_t i = 1; i < count; ++i) EXPECT_LE(entries[i - 1].key, entries[i].key) << count;
    }
}

TEST_F(InteractionPointsTest, AnInvalidEntryIsSkippedAndAnUnknownKindStoresNothing) {
    InteractionCandidateList list;
    list.entries[list.count++] = InteractionRecord{};  // no point
    list.entries[list.count++] = Point(8);
    Character::StoreInteractionList(&c_, list, kKind);
    InteractionRecord out;
    EXPECT_TRUE(Character::FindFreeInteractionPoint(&c_, kKind, &out, false, nullptr, false));
    EXPECT_EQ(out.pointId, 8);

    // kInteractionListCount is one past the last valid kind. Both request words are copied so the
    // checks can show that neither the store nor the reset touched them.
    const uint64_t requested[2] = {c_.interactionRefreshRequested[0], c_.interactionRefreshRequested[1]};
    Character::StoreInteractionList(&c_, list, Character::kInteractionListCount);
    Character::ResetInteractionList(&c_, Character::kInteractionListCount);
    EXPECT_EQ(c_.interactionRefreshRequested[0], requested[0]) << "nothing written past the lists";
    EXPECT_EQ(c_.interactionRefreshRequested[1], requested[1]);
}

// The world's shared entries, as the hooks hand them out.
SharedWorldEntry* g_entries[2] = {reinterpret_cast<SharedWorldEntry*>(0x1000),
                                  reinterpret_cast<SharedWorldEntry*>(0x2000)};
// Count the hook calls across a test. They are globals because the hooks are plain function
// pointers with no context argument, so the test zeroes them before use.
int32_t g_acquired = 0, g_references = 0, g_released = 0;
// Hands out the two entries in turn, so a second acquisition is visible as a different pointer.
// The pointers are made-up addresses that these hooks never dereference; they serve for comparison
// alone.
SharedWorldEntry* AcquireEntry(const EntityHandle&, uint8_t) {
    return g_entries[g_acquired++ % 2];
}
void AddReference(SharedWorldEntry*, const EntityHandle&) {
    ++g_references;
}
void ReleaseEntry(SharedWorldEntry*) {
    ++g_released;
}

TEST_F(InteractionPointsTest, TheWorldEntryIsMadeOnceSharedForItsKeyAndReplacedForAnother) {
    const CharacterWorldHooks saved = GetCharacterWorldHooks();
    CharacterWorldHooks hooks = saved;
    hooks.acquireSharedEntry = &AcquireEntry;
    hooks.addSharedReference = &AddReference;
    hooks.releaseSharedEntry = &ReleaseEntry;
    SetCharacterWorldHooks(hooks);
    g_acquired = g_references = g_released = 0;

    EXPECT_EQ(Character::AcquireWorldEntry(&c_, 7, 1), g_entries[0]);
    // The key matches the entry already held, so the acquire hook is not called again, but the
    // reference hook is.
    EXPECT_EQ(Character::AcquireWorldEntry(&c_, 7, 1), g_entries[0]);
    EXPECT_EQ(g_acquired, 1);
    EXPECT_EQ(g_references, 2) << "the same key shares the entry, and each caller holds a reference";
    EXPECT_FALSE(c_.worldEntryLock.IsHeldExclusiveByThisThread());
    // Key 8 differs from the held 7, so the character releases its entry once and then acquires,
    // which yields the second pointer. The two references taken above do not lead to two releases.
    EXPECT_EQ(Character::AcquireWorldEntry(&c_, 8, 1), g_entries[1]);
    EXPECT_EQ(g_released, 1) << "another key gives the old entry back first";
    Character::ReleaseWorldEntryLocked(&c_);
    EXPECT_EQ(c_.worldEntry, nullptr);
    EXPECT_EQ(g_released, 2);
    Character::ReleaseWorldEntryLocked(&c_);
    EXPECT_EQ(g_released, 2) << "nothing held, nothing released";
    SetCharacterWorldHooks(saved);
}

// The use of one point: the kind's class mask, the point's user and the coordinator entry
// decide whether the query keeps it; the cost is the query's.
TEST_F(InteractionPointsTest, UsingAPointAsksTheKindsFilterAndQueryForTheCharacter) {
    // An empty post is enough, since the cases differ only in whether registryEntry is null.
    EventPost entry{};
    Transform place;
    Transform::InitIdentity(&place);
    // A 3-4-5 triangle from the origin, so the reachable cases expect a cost of exactly 5.
    place.position = Vec4{3, 0, 4, 1};
    InteractionPoints::PlaceOnObject(9, place, kKind, 0);
    InteractionKindDef kind;
    kind.kind = kKind;
    // The mask is tested against the bit of the value the point was placed with. The point carries
    // 12, so bit 12 admits it, and the case with bit 13 shows it refused.
    kind.classMask = uint32_t{1} << kKind;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    Character other;
    const struct {
        const char* name;
        bool entry;
        uint32_t classMask;
        const void* user;
        uint16_t point;
        bool reachable;
    } cases[] = {
        {"free, of the kind's class", true, uint32_t{1} << kKind, nullptr, 9, true},
        {"held by the character itself", true, uint32_t{1} << kKind, &c_, 9, true},
        {"held by another", true, uint32_t{1} << kKind, &other, 9, false},
        {"a class the kind does not take", true, uint32_t{1} << (kKind + 1), nullptr, 9, false},
        {"a point not placed", true, uint32_t{1} << kKind, nullptr, 10, false},
        {"no coordinator entry", false, uint32_t{1} << kKind, nullptr, 9, false},
    };
    for (const auto& k : cases) {
        c_.registryEntry = k.entry ? &entry : nullptr;
        kind.classMask = k.classMask;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        if (k.user != nullptr) InteractionPoints::Claim(9, k.user);
        // Starts as the opposite of the expected answer, so the check fails if the call does not
        // write it. The cost starts at -1 and must stay there when the point is not reachable.
        bool reachable = !k.reachable;
        float cost = -1.0f;
        // The call returns true in all six cases, including the refused ones. The answer is in
        // reachable, so a caller must not read the return value as success.
        EXPECT_TRUE(
            Character::TryUseInteractionPoint(&c_, Point(k.point), kKind, &reachable, &cost, 0, nullptr))
            << k.name;
        EXPECT_EQ(reachable, k.reachable) << k.name;
        EXPECT_EQ(cost, k.reachable ? 5.0f : -1.0f) << k.name;
        // Frees point 9 again so that one case's user does not decide the next.
        if (k.user != nullptr) InteractionPoints::Release(9, k.user);
    }
    c_.registryEntry = &entry;
    kind.classMask = uint32_t{1} << kKind;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    bool reachable = false;
    EXPECT_TRUE(Character::UseCurrentInteractionPoint(&c_, kKind, &reachable, nullptr, 0));
    EXPECT_FALSE(reachable) << "no point held";
    c_.interaction = Point(9);
    EXPECT_TRUE(Character::UseCurrentInteractionPoint(&c_, kKind, &reachable, nullptr, 0));
    EXPECT_TRUE(reachable);
    // The query's first route worked through a private entry of its own for the character.
    const InteractionQuery::SubmitRecord submitted = InteractionQuery::LastSubmit();
    EXPECT_EQ(submitted.kind, kKind);
    EXPECT_EQ(submitted.count, 1);
    EXPECT_NE(submitted.routeEntries[0], nullptr);
    // The id passes through uint32_t before widening, so a negative id is not sign-extended: -1
    // becomes 0x00000000FFFFFFFF.
    EXPECT_EQ(submitted.routeKeys[0], static_cast<uint64_t>(static_cast<uint32_t>(c_.id)));
    EXPECT_EQ(submitted.routeEntries[1], nullptr) << "no primary record, no relation route";
    EXPECT_EQ(TempAlloc(16), nullptr) << "the use's temporary scope is closed again";
    c_.interaction = InteractionRecord{};
    // c_ outlives this function's locals, so the pointer to the local entry is dropped before the
    // entry goes.
    c_.registryEntry = nullptr;
}

// Layers run in index order for the layer mask; the first one's answer is the result.
TEST_F(InteractionPointsTest, TheQueryLayersRunForTheMaskAndTheFirstAnswers) {
    InteractionKindDef kind;
    kind.kind = kKind;
    InteractionLayerBlock block;
    InteractionLayerBlock::Init(&block);
    uint64_t set[InteractionPointSet::kWordCount] = {};
    const GameTime deadline = clock_.now + kUnit;
    // This succeeds although c_ has no coordinator entry yet, so the entry matters only when there
    // are layers to run.
    EXPECT_TRUE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, ~0u)) << "no layers";

    kind.layerCount = 3;
    kind.layers[0] = {5, 0x0c};
    // A negative index marks an unused slot. Its mask 0xff would match any layer mask tried here,
    // yet no run is recorded for it.
    kind.layers[1] = {-1, 0xff};
    kind.layers[2] = {2, 0x30};
    EXPECT_FALSE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, ~0u))
        << "no coordinator entry";
    EventPost entry{};
    c_.registryEntry = &entry;
    // Mask 12 is 0x0c. It overlaps layer 5's mask but not layer 2's 0x30, so only layer 5 runs. It
    // runs and is recorded in the block, but returns false because the set is still empty.
    EXPECT_FALSE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, 12u))
        << "the first layer run finds no candidate";
    EXPECT_EQ(block.layerSet, 1u << 5) << "layer 2's mask has no bit of 12";
    EXPECT_EQ(block.runs[5].mask, 0x0cu);
    EXPECT_EQ(block.runs[5].wide, 1);
    EXPECT_EQ(block.runs[2].ran, 0);

    set[0] = 1;
    // The block gathers results, so it is cleared to stop the earlier run of layer 5 from counting
    // towards this check.
    InteractionLayerBlock::Init(&block);
    EXPECT_TRUE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, ~0u));
    EXPECT_EQ(block.layerSet, (1u << 5) | (1u << 2));
    EXPECT_EQ(block.runs[2].mask, 0x30u);
    EXPECT_EQ(block.runs[2].wide, 0);
    // The deadline is a point in time, not a duration. Zero lies before the clock's 100 seconds,
    // so it has already passed.
    const GameTime noTimeLeft = 0;
    EXPECT_FALSE(Character::PrepareInteractionLayers(&c_, &kind, set, &noTimeLeft, &block, ~0u))
        << "no time left for the layers";
    c_.registryEntry = nullptr;
}

// The refresh filters the set for the character, keeps the nearest within the limit, and
// stores it; an unchanged set is recognised at once.
TEST_F(InteractionPointsTest, CollectingCandidatesFiltersCutsToTheLimitAndRemembersTheSet) {
    uint64_t set[InteractionPointSet::kWordCount] = {};
    const GameTime deadline = clock_.now + kUnit;
    EXPECT_FALSE(Character::CollectInteractionCandidates(&c_, kKind + 1, set, &deadline)) << "unknown kind";

    InteractionKindDef kind;
    kind.kind = kKind;
    kind.classMask = ~0u;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    Transform place;
    Transform::InitIdentity(&place);
    // Each point's x equals its id, so id order is also distance order from the origin.
    for (uint16_t id = 0; id < 600; ++id) {
        place.position = Vec4{static_cast<float>(id), 0, 0, 1};
        InteractionPoints::PlaceOnObject(id, place, kKind, 0);
        set[id / 64] |= uint64_t{1} << (id % 64);
    }
    set[700 / 64] |= uint64_t{1} << (700 % 64);  // not placed
    Character other;
    InteractionPoints::Claim(3, &other);
    // -1 means no set is remembered for this kind, which forces the full path on the first call.
    c_.interactionKindWords[kKind] = -1;
    // Of 601 bits, point 700 is not placed and point 3 belongs to another, leaving 599. The
    // nearest 512 of those are ids 0 to 512 without 3, so 512 is the last kept and 513 the first
    // dropped. Filtering comes before the cut, otherwise the refused points would use up places.
    ASSERT_TRUE(Character::CollectInteractionCandidates(&c_, kKind, set, &deadline));
    auto has = [&set](uint16_t id) { return (set[id / 64] >> (id % 64) & 1u) != 0; };
    int32_t count = 0;
    for (const uint64_t word : set) count += __builtin_popcountll(word);
    EXPECT_EQ(count, 512) << "a kind without layers keeps 512";
    EXPECT_FALSE(has(3)) << "another's point";
    EXPECT_FALSE(has(700)) << "not placed";
    EXPECT_TRUE(has(0));
    EXPECT_TRUE(has(512));
    EXPECT_FALSE(has(513)) << "the farthest go";
    const int32_t stored = c_.interactionKindWords[kKind];
    EXPECT_NE(stored, -1);
    // The set was cut in place, so this call passes exactly what was stored and must keep the same
    // cache word.
    EXPECT_TRUE(Character::CollectInteractionCandidates(&c_, kKind, set, &deadline));
    EXPECT_EQ(c_.interactionKindWords[kKind], stored) << "the same set, kept";

    set[0] &= ~uint64_t{1};
    ASSERT_TRUE(Character::CollectInteractionCandidates(&c_, kKind, set, &deadline));
    EXPECT_TRUE(InteractionSetCache::Matches(GetInteractionSetCache(), c_.interactionKindWords[kKind], set))
        << "a changed set is stored anew";
    // Each new set gives the old one back, so the cache never fills with one kind's sets.
    for (int32_t i = 0; i < 2 * InteractionSetCache::kCapacity; ++i) {
        // Flips point 64 in and out, so each call sees a set different from the one before and has
        // to store again. Twice the cache's capacity in rounds would run it full if old sets were
        // not given back.
        set[1] ^= uint64_t{1};
        ASSERT_TRUE(Character::CollectInteractionCandidates(&c_, kKind, set, &deadline));
    }
    EXPECT_NE(c_.interactionKindWords[kKind], -1);
    // The fixture's teardown does not clear this cache, so the test does.
    InteractionSetCache::Reset(GetInteractionSetCache());
    InteractionPoints::Release(3, &other);
}

// A variant-D character's use hands its third route to the player's first sink, any other
// character's to the second; a point past the first word of the set is kept by its own bit.
TEST_F(InteractionPointsTest, TheUseHandsItsThirdRouteToThePlayersSinkByVariant) {
    EventPost entry{};
    Transform place;
    Transform::InitIdentity(&place);
    InteractionPoints::PlaceOnObject(70, place, kKind, 0);
    InteractionKindDef kind;
    kind.kind = kKind;
    kind.classMask = ~0u;
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    Character player;
    // A global pointer to a local, so it is set back to null before the function ends.
    SetPlayerCharacter(&player);
    PlayerResultSinks::Reset();
    CharacterVariantD variant;
    // The variant is not the fixture's character, so it needs its own clock and coordinator entry.
    variant.clock = &clock_;
    variant.registryEntry = &entry;
    bool reachable = false;
    EXPECT_TRUE(
        Character::TryUseInteractionPoint(&variant, Point(70), kKind, &reachable, nullptr, 0, nullptr));
    EXPECT_TRUE(reachable) << "point 70 by its own bit";
    EXPECT_EQ(PlayerResultSinks::FirstCount(), 1u);
    c_.registryEntry = &entry;
    // No cost pointer is passed in either use, so the cost output is optional.
    EXPECT_TRUE(Character::TryUseInteractionPoint(&c_, Point(70), kKind, &reachable, nullptr, 0, nullptr));
    EXPECT_EQ(PlayerResultSinks::SecondCount(), 1u);
    EXPECT_FALSE(c_.worldEntryLock.IsHeldExclusiveByThisThread());
    SetPlayerCharacter(nullptr);
    PlayerResultSinks::Reset();
    c_.registryEntry = nullptr;
}

// A carrier without an entry of its own runs its layers for its first occupant with spawn
// flag 1; layer 0 is a layer like any other.
TEST_F(InteractionPointsTest, ACarrierRunsItsLayersForItsFirstFlaggedOccupant) {
    InteractionKindDef kind;
    kind.kind = kKind;
    kind.layerCount = 1;
    kind.layers[0] = {0, 0x1};
    uint64_t set[InteractionPointSet::kWordCount] = {1};
    const GameTime deadline = clock_.now + kUnit;
    InteractionLayerBlock block;
    InteractionLayerBlock::Init(&block);
    CharacterVariantB carrier;
    carrier.clock = &clock_;
    Character plain;
    Character flagged;
    EventPost plainEntry{};
    EventPost flaggedEntry{};
    plain.registryEntry = &plainEntry;
    flagged.registryEntry = &flaggedEntry;
    // Spawn flag 1 is bit 1 of the first byte, hence 0x02.
    flagged.spawnBytes[0] = 0x02;
    // This occupant has a coordinator entry of its own, so the failure below comes from the
    // missing flag and not from a missing entry.
    carrier.occupantSlots[0] = plain.GetHandle();
    EXPECT_FALSE(Character::PrepareInteractionLayers(&carrier, &kind, set, &deadline, &block, ~0u))
        << "the only occupant lacks spawn flag 1";
    carrier.occupantSlots[1] = flagged.GetHandle();
    EXPECT_TRUE(Character::PrepareInteractionLayers(&carrier, &kind, set, &deadline, &block, ~0u));
    EXPECT_EQ(block.layerSet, 1u);
    EXPECT_EQ(block.runs[0].ran, 1);
    carrier.occupantSlots[0] = flagged.GetHandle();
    // The temporary character is destroyed at the end of this statement, so the second seat holds
    // a handle to a character that no longer exists. The flagged first seat must be enough by
    // itself.
    carrier.occupantSlots[1] = Character{}.GetHandle();
    EXPECT_TRUE(Character::PrepareInteractionLayers(&carrier, &kind, set, &deadline, &block, ~0u))
        << "the first seat flagged";
    EXPECT_FALSE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, ~0u))
        << "no carrier, no entry";
}

// With layers the refresh keeps 448 points for a character with spawn flag 1, 384 without.
TEST_F(InteractionPointsTest, WithLayersTheRefreshKeeps448WithSpawnFlag1And384Without) {
    EventPost entry{};
    // The kind has a layer, so without an entry the layer step would fail before anything could be
    // counted.
    c_.registryEntry = &entry;
    InteractionKindDef kind;
    kind.kind = kKind;
    kind.classMask = ~0u;
    kind.layerCount = 1;
    kind.layers[0] = {2, 0x4};
    InteractionKindTable::File(GetInteractionKindTable(), kind);
    Transform place;
    Transform::InitIdentity(&place);
    for (uint16_t id = 0; id < 500; ++id) {
        place.position = Vec4{static_cast<float>(id), 0, 0, 1};
        InteractionPoints::PlaceOnObject(id, place, kKind, 0);
    }
    const GameTime deadline = clock_.now + kUnit;
    // All 500 points pass the filter, so the count shows the limit alone. The 0x01 case sets bit 0
    // and still gets 384, which shows that bit 1 is read and not just any nonzero byte.
    for (const auto& [spawn, kept] : {std::pair<uint8_t, int32_t>{0x02, 448}, {0x00, 384}, {0x01, 384}}) {
        // Built anew for each case because the call cuts the set in place; otherwise the 384 case
        // would start from the earlier result.
        uint64_t set[InteractionPointSet::kWordCount] = {};
        for (uint16_t id = 0; id < 500; ++id) set[id / 64] |= uint64_t{1} << (id % 64);
        c_.spawnBytes[0] = spawn;
        c_.interactionKindWords[kKind] = -1;
        ASSERT_TRUE(Character::CollectInteractionCandidates(&c_, kKind, set, &deadline));
        int32_t count = 0;
        for (const uint64_t word : set) count += __builtin_popcountll(word);
        EXPECT_EQ(count, kept) << int{spawn};
    }
    InteractionSetCache::Reset(GetInteractionSetCache());
    c_.registryEntry = nullptr;
    c_.spawnBytes[0] = 0;
}

// Layer 7 takes the points of the character's own snapshot's context frame while the frame is
// valid; layer 8 the distinguished character.
TEST_F(InteractionPointsTest, LayerSevenReadsTheCharactersSnapshotFrameAndLayerEightThePlayer) {
    EventPost entry{};
    c_.registryEntry = &entry;
    InteractionKindDef kind;
    kind.kind = kKind;
    kind.layerCount = 2;
    kind.layers[0] = {7, 0x1};
    kind.layers[1] = {8, 0x1};
    uint64_t set[InteractionPointSet::kWordCount] = {1};
    const GameTime deadline = clock_.now + kUnit;
    InteractionLayerBlock block;
    CharacterSnapshot snapshot;
    c_.attachedState = &snapshot;
    Character player;
    SetPlayerCharacter(&player);
    const struct {
        uint8_t valid;
        int32_t layer7;
    } cases[] = {{0, 0}, {1, 4}};
    for (const auto& k : cases) {
        // flags[1] alone decides whether the frame counts: 0 gives layer 7 no entries and 1 gives
        // it four. Preparation succeeds either way, so a layer with nothing to add is not a
        // failure.
        snapshot.contextFrame.flags[1] = k.valid;
        InteractionLayerBlock::Init(&block);
        EXPECT_TRUE(Character::PrepareInteractionLayers(&c_, &kind, set, &deadline, &block, ~0u));
        EXPECT_EQ(block.runs[7].entryCount, k.layer7) << int{k.valid};
        EXPECT_EQ(block.runs[8].entryCount, 1);
    }
    SetPlayerCharacter(nullptr);
    c_.attachedState = nullptr;
    c_.registryEntry = nullptr;
}

}  // namespace

namespace {

std::vector<WorldEntity*> g_live;
// Follows the hook's contract: the walk ends as soon as the visitor returns false.
void VisitLive(bool (*visit)(WorldEntity*, void*), void* context) {
    for (WorldEntity* entity : g_live)
        if (!visit(entity, context)) return;
}

// Makes the blocked answer settable, so a test can turn an otherwise valid anchor off.
class BlockedCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool blocked = false;
};

}  // namespace

// Kinds 67 to 72 lose the points near the anchors that enabled characters of team 6 name
// through their placement record; kind 57 the points inside the world's exclusion set.
TEST_F(InteractionPointsTest, TheRefreshDropsPointsInsideTheExclusionZones) {
    const CharacterWorldHooks saved = GetCharacterWorldHooks();
    CharacterWorldHooks hooks = saved;
    hooks.visitLiveEntities = &VisitLive;
    SetCharacterWorldHooks(hooks);
    constexpr uint64_t kAnchorName = 0x51;
    Transform at;
    Transform::InitIdentity(&at);
    at.position = Vec4{10, 0, 0, 1};
    // An anchor's position is found through a chain: the live character leads to the placement
    // record that spawned it, the record's property gives a name, and the name finds this locator
    // at x = 10. The character's own position is not set here.
    DefinitionStore::AddLocator(kAnchorName, at);
    BlockedCharacter anchor;
    anchor.team = 6;
    const ObjectProperty property{0xfb7a6890414e12d0, kAnchorName};
    const ObjectPropertyTable properties{&property, 1};
    PlacedObject placed;
    placed.id = 0x77;
    placed.properties = &properties;
    placed.spawned = anchor.GetHandle();
    PlacedObject::Register(&placed);
    g_live = {&c_, &anchor};
    // Points 0 to 2 at 10, 12.9 and 13.1 along x: the first two inside a radius of 3.
    const float xs[] = {10.0f, 12.9f, 13.1f};
    // Files the kind, places the three points for it and returns the bits that survive. 0b111
    // means nothing was dropped, and bit 0 is the point at x = 10.
    auto refresh = [&](int32_t kind) {
        InteractionKindDef definition;
        definition.kind = kind;
        definition.classMask = ~0u;
        InteractionKindTable::File(GetInteractionKindTable(), definition);
        Transform place;
        Transform::InitIdentity(&place);
        uint64_t set[InteractionPointSet::kWordCount] = {};
        for (uint16_t id = 0; id < 3; ++id) {
            place.position = Vec4{xs[id], 0, 0, 1};
            InteractionPoints::PlaceOnObject(id, place, static_cast<uint8_t>(kind), 0);
            set[0] |= uint64_t{1} << id;
        }
        // Clears the remembered set, so repeated calls for one kind do the filtering again instead
        // of recognising an earlier set.
        c_.interactionKindWords[kind] = -1;
        const GameTime deadline = clock_.now + kUnit;
        EXPECT_TRUE(Character::CollectInteractionCandidates(&c_, kind, set, &deadline));
        return set[0];
    };
    const uint64_t key = 0xae3028b4736a6a08;
    SortedKeyInsertResult result;
    const struct {
        const char* name;
        int32_t kind;
        uint8_t team;
        uint8_t enabled;
        bool blocked;
        uint64_t kept;
    } cases[] = {
        {"an enabled anchor of team 6", 67, 3, 1, false, 0b100},
        {"kind 72, the last anchored kind", 72, 3, 1, false, 0b100},
        {"kind 73 has no zones", 73, 3, 1, false, 0b111},
        {"the character is of team 6 itself", 67, 6, 1, false, 0b111},
        {"the anchor's store does not enable it", 68, 3, 0, false, 0b111},
        {"the anchor may not act", 69, 3, 1, true, 0b111},
    };
    // With the anchor at 10, the points are 0, 2.9 and 3.1 away, so an active zone leaves only the
    // last, 0b100. The other cases each change one condition and expect all three points back.
    for (const auto& k : cases) {
        c_.team = k.team;
        anchor.blocked = k.blocked;
        LockedKeyVector::InsertOrAssign(anchor.GetKeyedStore(), &result, &key,
                                        TypedValue::MakeBool(k.enabled));
        EXPECT_EQ(refresh(k.kind), k.kept) << k.name;
    }
    c_.team = 3;
    anchor.blocked = false;
    // The last case left the anchor enabled, and the team and blocked flag have just been
    // restored, so the missing record is the only reason for kind 70 to drop nothing.
    PlacedObject::Unregister(&placed);
    EXPECT_EQ(refresh(70), 0b111u) << "no placement record, no anchor";

    EXPECT_EQ(refresh(57), 0b111u) << "an empty exclusion set";
    PointExclusionSet* exclusions = PointExclusion::GetSet();
    // The points at 12.9 and 13.1 are each 0.1 from the centre and the one at 10 is 3 away, so
    // just bit 0 survives.
    PointExclusion::Add(exclusions, Vec4{13, 0, 0, 1}, 0.5f);
    EXPECT_EQ(refresh(57), 0b001u) << "12.9 and 13.1 lie within 0.5 of 13";
    // The exclusion set still has its entry, so this shows that the switch bypasses it. It is
    // global, and is turned on again right after.
    g_interactionExclusionSwitch = 0;
    EXPECT_EQ(refresh(57), 0b111u) << "the switch off";
    g_interactionExclusionSwitch = 1;
    PointExclusion::Clear(exclusions);
    DefinitionStore::Reset();
    InteractionSetCache::Reset(GetInteractionSetCache());
    // Holds addresses of this test's characters, which must not stay in a global list once they
    // are gone.
    g_live.clear();
    c_.team = 0;
    SetCharacterWorldHooks(saved);
}
