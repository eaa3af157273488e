/*
 * Checks the coordinator of a character group: its score table by role kind and player slot,
 * half-precision scores, time stamps, the start and reset path, members joining and leaving, and
 * the hooks it takes over from its base. Several tests first write wrong values, then run Init,
 * Reset or ResetState and read the fields back, so that a skipped step shows. The entity clock,
 * service 0, the team relations, the local player's team and the coordinator registry are shared
 * by the whole process, so tests set what they depend on and undo it afterwards.
 */
#include "knowledge/actor_coordinator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/app_state_base.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/world.h"
#include "options/local_player_team.h"

namespace {

// Equals none of the kind keys, so lookups with it take the not-found path.
constexpr uint64_t kUnknownKind = 0x1234567812345678;

// Service 0 for the length of a test, with its player-slots byte as given.
class ScopedAppState {
public:
    // Has to be made before the coordinator under test, whose constructor sizes its tables by this
    // byte: 0 gives one player slot, 1 gives 64. Locals are destroyed in reverse order, so the
    // service also stays registered until that coordinator is gone.
    explicit ScopedAppState(uint8_t playerSlots) {
        app_.playerSlots = playerSlots;
        ServiceLocator::Register(0, static_cast<AppInterface*>(&app_), sizeof(app_));
    }
    ~ScopedAppState() { ServiceLocator::Register(0, nullptr, 0); }

private:
    AppStateBase app_;
};

// Puts the shared clock back at the end of a test, even when a failed ASSERT returns early.
// Declare it before the first Set, or the saved time is already the changed one.
class ScopedClock {
public:
    ScopedClock() : saved_(GetEntityClock()->now) {}
    ~ScopedClock() { GetEntityClock()->now = saved_; }
    // Game time is fixed point with 32 fraction bits, so Set(300) stores 300 << 32. Expected times
    // in the tests are shifted the same way.
    static void Set(int64_t units) { GetEntityClock()->now = GameTime{units} << 32; }

private:
    GameTime saved_;
};

// Runs the same checks with one slot and with 64, because with one slot a wrong stride or swapped
// indices could go unseen.
TEST(ActorCoordinator, TheScoreTableHoldsOneRecordPerKindAndPlayerSlotAtSlotPlusKindTimesSlots) {
    struct Case {
        uint8_t playerSlots;
        uint32_t slotCount;
    };
    for (const Case c : {Case{0, 1}, Case{1, 64}}) {
        SCOPED_TRACE(c.slotCount);
        ScopedAppState app(c.playerSlots);
        ActorCoordinator coordinator;
        ASSERT_EQ(coordinator.playerSlotCount, c.slotCount);
        ASSERT_NE(coordinator.scoreRecords, nullptr);
        ASSERT_NE(coordinator.playerNoticeStamps, nullptr);
        // 19 kinds give 19 * 1 = 19 records with one slot and 19 * 64 = 1216 with 64.
        EXPECT_EQ(ActorCoordinator::KindCount(&coordinator) * c.slotCount, c.slotCount == 1 ? 19u : 1216u);

        // First, middle and last kind, each with the first and last slot. With 64 slots, kind 18
        // and slot 63 give 63 + 18 * 64 = 1215, the final index of 1216 records.
        for (uint32_t k : {0u, 7u, 18u}) {
            uint64_t kind = 0;
            ActorCoordinator::KindKeyAt(&kind, k);
            for (uint32_t s : {0u, c.slotCount - 1}) {
                RoleScoreRecord* record = ActorCoordinator::GetScoreRecord(&coordinator, s, kind);
                EXPECT_EQ(record, coordinator.scoreRecords + s + k * c.slotCount) << k << " " << s;
                record->a = 7;  // the last record is inside the allocation
                // Selects the const overload, which has to find the same record as the mutable
                // one.
                const ActorCoordinator* readOnly = &coordinator;
                EXPECT_EQ(ActorCoordinator::GetScoreRecord(readOnly, s, kind), record);
            }
        }
        // Construction clears the records it allocates.
        EXPECT_EQ(coordinator.scoreRecords[1].kindValue, 0u);
        EXPECT_EQ(coordinator.playerNoticeStamps[c.slotCount - 1], 0);
    }
}

// Index to key and back has to give the same index for each kind. An unknown key answers
// 0xffffffff, and the record lookups have to turn that into null instead of using it as an index.
TEST(ActorCoordinator, KindLookupsFindEveryKeyAndAnUnknownHashFindsNothing) {
    ActorCoordinator coordinator;
    for (uint32_t i = 0; i < kRoleKindCount; ++i) {
        uint64_t kind = 0;
        EXPECT_EQ(ActorCoordinator::KindIndexOf(*ActorCoordinator::KindKeyAt(&kind, i)), i);
    }
    EXPECT_EQ(ActorCoordinator::KindIndexOf(ActorCoordinator::kLeadRoleKind), 7u);

    EXPECT_EQ(ActorCoordinator::KindIndexOf(kUnknownKind), 0xffffffffu);
    EXPECT_EQ(ActorCoordinator::GetScoreRecord(&coordinator, 0, kUnknownKind), nullptr);
    const ActorCoordinator* readOnly = &coordinator;
    EXPECT_EQ(ActorCoordinator::GetScoreRecord(readOnly, 0, kUnknownKind), nullptr);
    Character character;
    EXPECT_EQ(ActorCoordinator::GetScoreRecordFor(&coordinator, &character, kUnknownKind), nullptr);
    // No app service is set up here and the table has one slot per kind, so the lead kind's index
    // 7 is also its record's offset.
    EXPECT_EQ(ActorCoordinator::GetScoreRecordFor(&coordinator, &character, ActorCoordinator::kLeadRoleKind),
              coordinator.scoreRecords + 7);
}

// The narrowing drops the low mantissa bits, overflows to infinity from 65536 on and flushes
// values below 2^-14 to a zero of the same sign. As an example, -2.5 is -1.25 * 2^1: sign bit
// 0x8000, exponent 16 as 0x4000, fraction 0.25 * 1024 = 0x100, together 0xc100.
TEST(RoleScoreRecord, ScoresAreStoredAsHalvesByTruncation) {
    struct Case {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3c00},
        {-2.5f, 0xc100},
        {1.0f + 0x1p-10f, 0x3c01},
        {1.0f + 0x1p-10f - 0x1p-23f, 0x3c00},  // rounding would give 0x3c01
        {65504.0f, 0x7bff},
        {65535.0f, 0x7bff},
        {65536.0f, 0x7c00},  // exponent 143
        {-1e30f, 0xfc00},
        {0x1p-14f, 0x0400},  // exponent 113, the smallest kept
        {0x1p-15f, 0x0000},  // exponent 112
        {-0x1p-15f, 0x8000},
        {ActorCoordinator::kNoScore, 0xfc00},
    };
    for (const Case& c : cases) EXPECT_EQ(RoleScoreRecord::FloatToHalf(c.value), c.half) << c.value;

    EXPECT_EQ(RoleScoreRecord::HalfToFloat(0x3c01), 1.0f + 0x1p-10f);
    EXPECT_EQ(RoleScoreRecord::HalfToFloat(0xc100), -2.5f);
    EXPECT_EQ(RoleScoreRecord::HalfToFloat(0x7bff), 65504.0f);
    EXPECT_EQ(RoleScoreRecord::HalfToFloat(0x7c00), INFINITY);
    EXPECT_TRUE(std::isnan(RoleScoreRecord::HalfToFloat(0x7e00)));
    // Widening does handle subnormal halves, though FloatToHalf never yields one: 0x0001 is the
    // smallest, 2^-24.
    EXPECT_EQ(RoleScoreRecord::HalfToFloat(0x0001), 0x1p-24f);
    // kNoScore has to survive the trip through a half unchanged, so that a stored score can still
    // be compared with it. It does so as negative infinity, 0xfc00.
    EXPECT_EQ(RoleScoreRecord::HalfToFloat(RoleScoreRecord::FloatToHalf(ActorCoordinator::kNoScore)),
              ActorCoordinator::kNoScore);
}

TEST(ActorCoordinator, ResetStateSetsEveryScoreEntryStampAndTheHandle) {
    ScopedAppState app(1);
    ScopedClock clock;
    ActorCoordinator coordinator;
    Character character;
    // Each field gets a value that differs from its reset value, so a field that ResetState misses
    // fails its check below.
    coordinator.stampA = coordinator.stampB = coordinator.stampC = coordinator.stampD = 5;
    coordinator.resetByte = 3;
    coordinator.variantAMemberCount = 2;
    coordinator.handleC = character.GetHandle();
    // Spoils a late entry in each of the 1216 records, so a reset that covers only the first slot,
    // kind or entries is caught.
    for (uint32_t i = 0; i < 19 * 64; ++i) coordinator.scoreRecords[i].entries[31] = {99, 99};
    // Set after construction, which leaves the notice stamps at 0; a stamp of 300 can then only
    // come from ResetState.
    ScopedClock::Set(300);

    ActorCoordinator::ResetState(&coordinator);

    EXPECT_EQ(coordinator.stampA, kNeverTime);
    EXPECT_EQ(coordinator.stampB, kNeverTime);
    EXPECT_EQ(coordinator.stampC, kNeverTime);
    EXPECT_EQ(coordinator.stampD, kNeverTime);
    EXPECT_EQ(coordinator.resetByte, 0);
    EXPECT_EQ(coordinator.variantAMemberCount, 0);
    EXPECT_FALSE(coordinator.handleC.IsSet());
    for (uint32_t s = 0; s < 64; ++s) EXPECT_EQ(coordinator.playerNoticeStamps[s], GameTime{300} << 32);
    // Entries hold scores as halves, so the expected value is converted before it is compared.
    const uint16_t noScore = RoleScoreRecord::FloatToHalf(ActorCoordinator::kNoScore);
    for (uint32_t k = 0; k < kRoleKindCount; ++k) {
        for (uint32_t s = 0; s < 64; ++s) {
            const RoleScoreRecord& record = coordinator.scoreRecords[s + k * 64];
            ASSERT_EQ(record.kindValue, g_roleKinds[k].value) << k;
            ASSERT_EQ(record.a, ActorCoordinator::kRecordStartValue);
            ASSERT_EQ(record.b, ActorCoordinator::kRecordStartValue);
            for (int32_t i = 0; i < RoleScoreRecord::kEntryCount; ++i) {
                // After a reset the entries are in member order, entry i naming member i, and no
                // score has been given yet.
                ASSERT_EQ(record.entries[i].memberIndex, i) << k << " " << s;
                ASSERT_EQ(record.entries[i].score, noScore) << k << " " << s;
            }
        }
    }
    // Entry 12 keeps a value of its own; the others share one.
    EXPECT_NE(g_roleKinds[12].value, g_roleKinds[0].value);
    for (int32_t k = 1; k < kRoleKindCount; ++k) {
        if (k != 12) {
            EXPECT_EQ(g_roleKinds[k].value, g_roleKinds[0].value) << k;
        }
    }
}

// The elapsed getters write into the caller's variable and return its address, hence the
// dereference. With stamps at 100 and 130 and the clock at 175, they answer 75 and 45 units.
TEST(ActorCoordinator, StampsReadBackAsTimeSince) {
    ScopedClock clock;
    ActorCoordinator coordinator;
    ScopedClock::Set(100);
    ActorCoordinator::StampA(&coordinator);
    ScopedClock::Set(130);
    ActorCoordinator::StampB(&coordinator);
    ActorCoordinator::StampD(&coordinator);
    ScopedClock::Set(175);

    GameTime elapsed = 0;
    EXPECT_EQ(*ActorCoordinator::ElapsedSinceStampA(&coordinator, &elapsed), GameTime{75} << 32);
    EXPECT_EQ(*ActorCoordinator::ElapsedSinceStampB(&coordinator, &elapsed), GameTime{45} << 32);
    EXPECT_EQ(coordinator.stampD, GameTime{130} << 32);
}

// Only variant A characters change the count: the plain character and the null entity are accepted
// and leave it at 1. Leaving also takes the member's handle out of the area assignment.
TEST(ActorCoordinator, MembersJoiningAndLeavingCountVariantAAndLeaveTheAreaAssignment) {
    ScopedAssertThrow assertThrow;
    ActorCoordinator coordinator;
    CharacterVariantA variantA;
    Character plain;
    WorldEntity thing;

    ActorCoordinator::OnMemberAdded(&coordinator, &variantA);
    ActorCoordinator::OnMemberAdded(&coordinator, &plain);
    ActorCoordinator::OnMemberAdded(&coordinator, nullptr);
    EXPECT_EQ(coordinator.variantAMemberCount, 1);

    // The empty handle is put in first on purpose. Its removal below shows up as the count falling
    // from 2 to 1 and the variant A handle moving from index 1 to 0.
    ASSERT_TRUE(MemberAreaAssignment::Add(&coordinator.area, EntityHandle{}));
    ASSERT_TRUE(MemberAreaAssignment::Add(&coordinator.area, variantA.GetHandle()));
    // A non-character takes away the empty entry, and no variant A member.
    ActorCoordinator::OnMemberRemoved(&coordinator, &thing);
    EXPECT_EQ(coordinator.area.count, 1);
    EXPECT_EQ(coordinator.area.handles[0], variantA.GetHandle());
    EXPECT_EQ(coordinator.variantAMemberCount, 1);

    ActorCoordinator::OnMemberRemoved(&coordinator, &variantA);
    EXPECT_EQ(coordinator.area.count, 0);
    EXPECT_EQ(coordinator.variantAMemberCount, 0);
}

// Covers the registry's path: a joining character gets a coordinator that is already started, and
// once four are in use the next request answers -1.
TEST(ActorCoordinator, ACharacterJoiningThroughTheRegistryIsCountedAndAFifthCoordinatorIsNeverMade) {
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    // The registry is shared, so slots that an earlier test left in use are cleared first;
    // otherwise the indices would not run from 0 to 3.
    CoordinatorRegistry::Clear(registry);
    CharacterVariantA characters[5];
    // Teams 10 to 14 are all different, so no character can share the coordinator of another.
    for (int32_t i = 0; i < 5; ++i) characters[i].team = static_cast<uint8_t>(10 + i);

    for (int32_t i = 0; i < 4; ++i) {
        Character::JoinCoordinator(&characters[i]);
        ASSERT_EQ(characters[i].coordinatorIndex, i);
        EXPECT_EQ(registry->slots[i]->variantAMemberCount, 1);
        // Given out is started: its auxiliary is bound and sized.
        EXPECT_EQ(registry->slots[i]->auxiliary.owner, registry->slots[i]);
        EXPECT_EQ(registry->slots[i]->auxiliary.capacity, 64);
    }
    // Asks the registry directly instead of joining, so the fifth character holds no coordinator
    // and needs no leave below.
    EXPECT_EQ(CoordinatorRegistry::FindOrAllocate(registry, &characters[4]), -1);

    Character::LeaveCoordinator(&characters[0]);
    EXPECT_EQ(registry->slots[0]->variantAMemberCount, 0);
    // The members leave while their coordinators are still in use, and the registry is cleared
    // after that for the next test.
    for (int32_t i = 1; i < 4; ++i) Character::LeaveCoordinator(&characters[i]);
    CoordinatorRegistry::Clear(registry);
}

// Init has to bind the auxiliary and the lead tracker to this coordinator, restart both and then
// leave the group's own state as ResetState does. Reset is checked at the end for the same
// restart.
TEST(ActorCoordinator, InitStartsTheSubObjectsAndResetsTheState) {
    ScopedClock clock;
    ActorCoordinator coordinator;
    coordinator.leadTracker.stamps[1] = 9;
    coordinator.stampA = 9;
    // Takes the step count off 0, so the 0 expected after Init shows that the auxiliary was
    // restarted.
    ActorCoordinator::StepAuxiliary(&coordinator);
    ScopedClock::Set(40);
    // The auxiliary learns whether the group is allied with the local player's team.
    SetLocalPlayerTeam(2);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 2, true);
    coordinator.team = 5;

    ActorCoordinator::Init(&coordinator, 0, 0, 0);

    // Team relations and the local player's team are shared, so they are put back before the
    // checks. The auxiliary noted the alliance during Init and does not look it up again, which is
    // why 1 is still expected afterwards.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 2, false);
    SetLocalPlayerTeam(0);
    EXPECT_EQ(coordinator.auxiliary.alliedWithLocalPlayer, 1);
    EXPECT_EQ(coordinator.auxiliary.owner, &coordinator);
    EXPECT_EQ(coordinator.auxiliary.steps, 0u);
    EXPECT_EQ(coordinator.leadTracker.owner, &coordinator);
    EXPECT_EQ(coordinator.leadTracker.stamps[1], kNeverTime);
    EXPECT_EQ(coordinator.leadTracker.latestMemberTime, kNeverTime);
    EXPECT_EQ(coordinator.stampA, kNeverTime);
    EXPECT_EQ(coordinator.playerNoticeStamps[0], GameTime{40} << 32);

    // A single step after Init counts to 1, so the auxiliary still runs and counts from 0. That
    // also gives Reset a count to clear.
    ActorCoordinator::StepAuxiliary(&coordinator);
    EXPECT_EQ(coordinator.auxiliary.steps, 1u);
    coordinator.stampB = 9;
    ActorCoordinator::Reset(&coordinator, 0, 0, 0);
    EXPECT_EQ(coordinator.auxiliary.steps, 0u);
    EXPECT_EQ(coordinator.stampB, kNeverTime);
}

TEST(ActorCoordinator, ReleaseMembersEmptiesTheMemberSet) {
    ActorCoordinator coordinator;
    Character a;
    Character b;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, a.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, b.GetHandle()));

    ActorCoordinator::ReleaseMembers(&coordinator);

    EXPECT_EQ(ActorCoordinator::MemberCount(&coordinator), 0);
    // The count alone would not show a stale handle left behind in the array, so the first place
    // is checked as well.
    EXPECT_FALSE(coordinator.members.handles[0].IsSet());
}

TEST(ActorCoordinator, ConstructionClearsScoreRecordsEvenInReusedMemory) {
    // Asks for a single player slot, so the table has one record per kind and its size equals that
    // of the block prepared below. With 64 slots the sizes would differ and the block would not be
    // reused.
    ScopedAppState app(0);
    // A block of the records' size freed with a pattern in it is what the allocator hands
    // out next.
    const size_t bytes = sizeof(RoleScoreRecord) * ActorCoordinator::KindCount(nullptr);
    auto* dirty = new unsigned char[bytes];
    std::memset(dirty, 0xcd, bytes);
    delete[] dirty;
    ActorCoordinator coordinator;
    ASSERT_NE(coordinator.scoreRecords, nullptr);
    const auto* raw = reinterpret_cast<const unsigned char*>(coordinator.scoreRecords);
    // Compares raw bytes rather than fields, so padding and each entry are covered too.
    for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
}

// Adding the same handle again answers false and leaves the count at 1. Reset has to clear the
// stored handle as well as the count.
TEST(ActorCoordinator, TheAreaAssignmentTakesAHandleOnceAndAResetEmptiesIt) {
    ActorCoordinator coordinator;
    Character a;
    EXPECT_TRUE(MemberAreaAssignment::Add(&coordinator.area, a.GetHandle()));
    EXPECT_FALSE(MemberAreaAssignment::Add(&coordinator.area, a.GetHandle()));
    EXPECT_EQ(coordinator.area.count, 1);

    ActorCoordinator::Reset(&coordinator, 0, 0, 0);
    EXPECT_EQ(coordinator.area.count, 0);
    EXPECT_FALSE(coordinator.area.handles[0].IsSet());
}

TEST(ActorCoordinator, AGroupOfATeamNotAlliedWithTheLocalPlayerSaysSo) {
    ActorCoordinator coordinator;
    SetLocalPlayerTeam(2);
    coordinator.team = 6;
    // Written out although it may already hold, because the table is shared and an earlier test
    // could have allied the two teams.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 6, 2, false);
    ActorCoordinator::Init(&coordinator, 0, 0, 0);
    SetLocalPlayerTeam(0);
    EXPECT_EQ(coordinator.auxiliary.alliedWithLocalPlayer, 0);
}

// Init is checked with a spoiled relation table, Reset with a spoiled tracker. Both have to begin
// again from the start values rather than carry on from what was there.
TEST(ActorCoordinator, InitAndResetStartTheRelationTableTheTrackerAndTheKindValuesAfresh) {
    ActorCoordinator coordinator;
    coordinator.relations.counter = 5;
    coordinator.relations.nextGeneration = 3;
    ActorCoordinator::Init(&coordinator, 0, 0, 0);
    EXPECT_EQ(coordinator.relations.counter, 0);
    EXPECT_EQ(coordinator.relations.nextGeneration, 0);
    // Every kind starts at the shared value but the lead-by-time kind, which keeps its own.
    for (uint32_t k = 0; k < static_cast<uint32_t>(ActorCoordinator::KindCount(&coordinator)); ++k) {
        uint64_t kind = 0;
        ActorCoordinator::KindKeyAt(&kind, k);
        // Index 12 is the exception with 4; each other kind reads 8. The lookup goes by key, so
        // the value is checked where callers would find it.
        EXPECT_EQ(ActorCoordinator::GetScoreRecord(&coordinator, 0, kind)->kindValue, k == 12 ? 4u : 8u) << k;
    }

    coordinator.leadTracker.stamps[0] = 9;
    coordinator.leadTracker.latestMemberTime = 9;
    ActorCoordinator::Reset(&coordinator, 0, 0, 0);
    EXPECT_EQ(coordinator.leadTracker.stamps[0], kNeverTime);
    EXPECT_EQ(coordinator.leadTracker.latestMemberTime, kNeverTime);
}

}  // namespace

TEST(ActorCoordinator, ThePerPlayerRecordsOfTheBaseStartClearEvenInReusedMemory) {
    ScopedAppState app(0);
    // The object is built in place over bytes set to 0xcd, so a member that the constructors leave
    // unset keeps that pattern instead of happening to be 0. The alignment is needed for the
    // placement new.
    alignas(ActorCoordinator) unsigned char memory[sizeof(ActorCoordinator)];
    std::memset(memory, 0xcd, sizeof(memory));
    auto* coordinator = new (memory) ActorCoordinator();
    for (const CoordinatorPlayerRecord& record : coordinator->playerRecords) {
        ASSERT_EQ(record.first, 0u);
        ASSERT_EQ(record.second, 0u);
        ASSERT_EQ(record.third, 0u);
        for (uint32_t element : record.elements) ASSERT_EQ(element, 0u);
    }
    EXPECT_EQ(coordinator->unhandledHooks, 0u);
    // The memory is a local array, so the destructor is called by hand and nothing is deleted.
    coordinator->~ActorCoordinator();
}

// The base counts a hook that nobody overrides in unhandledHooks. Running the same calls on a
// plain base and on the coordinator shows which of them the coordinator overrides.
TEST(ActorCoordinator, TheBaseHooksDoNothingTheSignalsPassOnAndTheGettersGiveTheirFixedValues) {
    ScopedAppState app(0);
    ActorCoordinator coordinator;
    ActorCoordinatorBase plain;
    const WorldEntity member;
    using Hook = void (*)(ActorCoordinatorBase*, const WorldEntity*);
    // Lambdas without captures convert to plain function pointers, so one table can drive both
    // objects. A new base hook needs a row here and a higher count in the check of the plain
    // object.
    const Hook hooks[] = {
        [](ActorCoordinatorBase* c, const WorldEntity*) { c->OnStartUp(); },
        [](ActorCoordinatorBase* c, const WorldEntity* m) { c->OnRoleGranted(m, 0x51); },
        [](ActorCoordinatorBase* c, const WorldEntity* m) { c->OnRoleRevoked(m, 0x51); },
        [](ActorCoordinatorBase* c, const WorldEntity*) { c->OnTeamChanged(4); },
        [](ActorCoordinatorBase* c, const WorldEntity*) { c->OnRanked(0x51); },
        [](ActorCoordinatorBase* c, const WorldEntity*) { c->OnDebugSelected(true); },
    };
    for (Hook hook : hooks) {
        hook(&coordinator, &member);
        hook(&plain, &member);
    }
    EXPECT_EQ(coordinator.unhandledHooks, 0u) << "the coordinator takes each hook itself";
    // Six rows, each called once on the plain base, make 6.
    EXPECT_EQ(plain.unhandledHooks, 6u);

    // Calls go through the base pointer, so they reach the coordinator only by virtual dispatch.
    // The two signals get different words, so a mix-up between group and member storage would
    // show.
    ActorCoordinatorBase* base = &coordinator;
    base->OnGroupSignal(1, 2, 3, 4);
    base->OnMemberSignal(5, 6, 7, 8);
    EXPECT_EQ(std::vector<uint64_t>(std::begin(coordinator.groupSignal.words),
                                    std::end(coordinator.groupSignal.words)),
              (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint64_t>(std::begin(coordinator.memberSignal.words),
                                    std::end(coordinator.memberSignal.words)),
              (std::vector<uint64_t>{5, 6, 7, 8}));

    EXPECT_TRUE(base->AcceptsRoleRequests());
    EXPECT_FALSE(plain.AcceptsRoleRequests());
    EXPECT_FLOAT_EQ(base->GetRankingTolerance(), ActorCoordinator::kRankingTolerance);
    EXPECT_STREQ(base->GetDebugName(), "actor coordinator");
    EXPECT_STRNE(plain.GetDebugName(), "actor coordinator");
}

namespace {

// Every walk over the members resolves each member it passes and so marks it touched: the
// engine keeps what the group still reaches for.
TEST(ActorCoordinator, EveryMemberWalkTouchesEachMemberItPasses) {
    ScopedAssertThrow assertThrow;
    ActorCoordinator coordinator;
    Character first;
    Character second;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, first.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, second.GetHandle()));
    const EntityHandle none;
    // One row per walk, with a common signature so that the loop can run them alike. Results are
    // dropped, since only the touching matters here; a new member walk should get a row of its
    // own.
    const struct {
        const char* name;
        void (*walk)(ActorCoordinator* coordinator, const EntityHandle& none, WorldEntity* about);
    } walks[] = {
        {"team entry", [](ActorCoordinator* c, const EntityHandle&,
                          WorldEntity*) { ActorCoordinator::TeamMemberHasEntry(c, 0, 0); }},
        {"primary about", [](ActorCoordinator* c, const EntityHandle& n,
                             WorldEntity*) { ActorCoordinator::AnyMemberPrimaryAbout(c, n); }},
        {"knows about", [](ActorCoordinator* c, const EntityHandle&,
                           WorldEntity* a) { ActorCoordinator::AnyMemberKnowsAbout(c, a); }},
        {"elapsed since known",
         [](ActorCoordinator* c, const EntityHandle& n, WorldEntity*) {
             GameTime elapsed{};
             ActorCoordinator::MinElapsedSinceKnown(c, &elapsed, n);
         }},
        {"entry of a kind", [](ActorCoordinator* c, const EntityHandle&,
                               WorldEntity*) { ActorCoordinator::AnyMemberHasEntry(c, 0, 2); }},
        {"runs the module", [](ActorCoordinator* c, const EntityHandle&,
                               WorldEntity*) { ActorCoordinator::AnyMemberRunsModule(c); }},
        {"active status",
         [](ActorCoordinator* c, const EntityHandle&, WorldEntity*) {
             Character* found = nullptr;
             ActorCoordinator::FindFirstWithActiveStatus(c, &found, true);
         }},
        {"other ready member", [](ActorCoordinator* c, const EntityHandle& n,
                                  WorldEntity*) { ActorCoordinator::AnyOtherReadyMemberWithKey(c, 1, n); }},
        {"count with key", [](ActorCoordinator* c, const EntityHandle&,
                              WorldEntity*) { ActorCoordinator::CountWithKey(c, 1); }},
        {"after the update",
         [](ActorCoordinator* c, const EntityHandle&, WorldEntity*) { ActorCoordinator::PostUpdate(c); }},
    };
    for (const auto& w : walks) {
        // Both counts start from 0 for each walk, so touches do not add up across rows.
        first.touched = 0;
        second.touched = 0;
        w.walk(&coordinator, none, &first);
        // Exactly 1 means that the walk resolved the member once. The 1 on the second member also
        // shows that the walk did not stop at the first, which holds here because neither member
        // meets a condition that ends a walk early.
        EXPECT_EQ(first.touched.load(), 1) << w.name;
        EXPECT_EQ(second.touched.load(), 1) << w.name;
    }
}

}  // namespace

// The later of two handles is removed, so the earlier one has to stay at index 0 and the freed
// place has to read as empty.
TEST(ActorCoordinator, RemovingFromTheAreaAssignmentTakesOnlyThatHandle) {
    ActorCoordinator coordinator;
    Character a;
    Character b;
    ASSERT_TRUE(MemberAreaAssignment::Add(&coordinator.area, a.GetHandle()));
    ASSERT_TRUE(MemberAreaAssignment::Add(&coordinator.area, b.GetHandle()));

    MemberAreaAssignment::Remove(&coordinator.area, b.GetHandle());
    ASSERT_EQ(coordinator.area.count, 1);
    EXPECT_TRUE(coordinator.area.handles[0] == a.GetHandle());
    EXPECT_FALSE(coordinator.area.handles[1].IsSet());
}
