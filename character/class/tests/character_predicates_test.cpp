/*
 * Pins down the character's yes/no rules and a few small state changes by setting raw fields and
 * comparing the answers with case tables. Many of these rules read state outside the character:
 * the name registry, the coordinator registry, the service locator, the player character, the
 * local team and the debug record. Tests that change such state undo it at the end, because later
 * tests in the same process read the same objects. Where a rule has several conditions, the cases
 * usually break one at a time, or set a later condition that would give another answer, so that
 * the order of the checks is tested too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/class/character_run_counts.h"
#include "character/class/character_type_ref.h"
#include "character/class/guarded_records.h"
#include "character/class/shared_settings.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/character_definition.h"
#include "engine/actors/channel_set.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_channels.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/phase_result.h"
#include "engine/core/services.h"
#include "engine/data/named_ref.h"
#include "engine/render/view_prediction.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/coordinator_suspension.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/team_index.h"
#include "tasks/task_controller.h"

namespace {

constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;
constexpr uint64_t kRankKey = 0xe565abbd5321b467;

TEST(IdSelection, TheOnlyExcludedIdDecidesAloneAndAnIncludedIdIsNeverSelected) {
    Character c;
    c.overrideIdList[0] = 10;
    // 11 goes into both overrideIdList and excludedRecords, so its case shows that the second list
    // wins over the first.
    c.overrideIdList[1] = 11;
    c.overrideIdCount = 2;
    c.excludedRecords[0] = 11;
    c.excludedRecordCount = 1;
    const struct {
        uint64_t onlyExcluded;
        uint64_t id;
        bool selected;
    } cases[] = {
        {0, 10, true},    // gathered
        {0, 11, false},   // gathered and included
        {0, 12, false},   // in neither list
        {12, 12, true},   // the only-excluded id, in neither list
        {12, 10, false},  // gathered, but another id is the only one
    };
    for (const auto& k : cases) {
        // Zero leaves the decision to the two lists. With 12 here the lists no longer count: 12
        // passes though neither holds it, and 10 fails though it was gathered.
        c.exclusiveRecord = k.onlyExcluded;
        EXPECT_EQ(Character::IsIdSelected(&c, k.id), k.selected) << k.onlyExcluded << " " << k.id;
        EXPECT_EQ(Character::MayUseRecord(&c, k.id), k.selected) << "the use rule is the same selection";
    }
}

// Binds a definition to the character by name, the way the rule finds it: the name is registered
// first, then the task controller's reference is pointed at it.
class TeamRule : public ::testing::Test {
protected:
    static constexpr uint64_t kDefinitionName = 0x5ca7000000000791;
    void SetUp() override {
        NameRegistry::Register(kDefinitionName, &definition_);
        NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, kRecordGroup);
    }
    void TearDown() override {
        // The reference is emptied before its name is unregistered, so it never names a definition
        // that is gone from the registry.
        NamedRef::InitEmpty(&c_.taskController->definitionRef);
        NameRegistry::Unregister(kDefinitionName);
        // The debug record outlives the fixture, and the test of its defaults expects this byte to
        // be 0.
        GetCharacterDebugVariables()->teamRuleDefault = 0;
        c_.typeRef.typeRecord = nullptr;
    }

    // Declared first, so it is in force while the members below are built and until they are
    // destroyed.
    ScopedAssertThrow assertThrow_;
    CharacterDefinition definition_{};
    CharacterTypeRecord type_{};
    Character c_;
};

// The first row would pass on each other ground (the definition's flag, the fixed team, a nonzero
// developer byte) and still answers 0, which proves that type 16 is checked first.
TEST_F(TeamRule, TypeSixteenFailsFirstAndAnotherTeamTakesTheDeveloperByteUnchanged) {
    uint8_t team4 = 0;
    // The team is asked for at run time, so the rows follow whatever it is. Adding 1 gives a
    // different team even at 255, where the cast wraps to 0.
    const uint8_t fixedTeam = *GetFixedTeam4(&team4);
    const struct {
        const char* name;
        int32_t typeCode;
        uint8_t alwaysPasses;
        uint8_t team;
        uint8_t developerByte;
        uint8_t answer;
    } cases[] = {
        {"type 16, always passes", 16, 1, fixedTeam, 7, 0},
        {"always passes", 3, 1, static_cast<uint8_t>(fixedTeam + 1), 0, 1},
        {"the fixed team", 3, 0, fixedTeam, 0, 1},
        {"another team: the byte as it is", 3, 0, static_cast<uint8_t>(fixedTeam + 1), 7, 7},
        {"another team, byte 0", 3, 0, static_cast<uint8_t>(fixedTeam + 1), 0, 0},
    };
    // Set once: the loop edits type_ in place and the character sees each change through this
    // pointer.
    c_.typeRef.typeRecord = &type_;
    for (const auto& k : cases) {
        type_.typeCode = k.typeCode;
        definition_.flagBytes[3] = k.alwaysPasses;
        c_.team = k.team;
        GetCharacterDebugVariables()->teamRuleDefault = k.developerByte;
        // The counters are running totals shared by the process, so only the difference across one
        // call means anything.
        const CharacterRunCounts::Counts before = CharacterRunCounts::Read();
        // Compares the byte itself and not its truth value: a developer byte of 7 has to come back
        // as 7.
        EXPECT_EQ(c_.PassesTeamRule(), k.answer) << k.name;
        const CharacterRunCounts::Counts after = CharacterRunCounts::Read();
        EXPECT_EQ(after.teamRuleAsks - before.teamRuleAsks, 1u) << k.name;
        // A pass is counted once for any nonzero answer, so the answer 7 adds 1 and not 7.
        EXPECT_EQ(after.teamRulePasses - before.teamRulePasses, k.answer != 0 ? 1u : 0u) << k.name;
    }
}

// The coordinator registry is shared by the process. It is emptied before it is started and again
// afterwards, so that no coordinator from one test is joined in the next.
class CoordinatorLimits : public ::testing::Test {
protected:
    void SetUp() override {
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    }
    void TearDown() override { CoordinatorRegistry::Clear(GetCoordinatorRegistry()); }

    ScopedAssertThrow assertThrow_;
};

// The rank is the member's number among the key's holders; -1 (none) is the largest unsigned
// value and so never below a limit.
TEST_F(CoordinatorLimits, ARankBelowTheLimitPassesAndNoRankFailsUnlessThereIsNoCoordinator) {
    // Read from the settings rather than written out, so the expected answers below follow the
    // configured limit.
    const uint32_t limitA = GetSharedSettingsRecord()->coordinatorLimitA;
    Character alone;
    EXPECT_TRUE(Character::IsBelowCoordinatorLimitA(&alone)) << "no coordinator";
    EXPECT_TRUE(Character::HasNoCoordinatorRank(&alone));

    Character members[3];
    for (Character& m : members) {
        m.team = 3;
        Character::JoinCoordinator(&m);
    }
    // The coordinator is fetched through the first member and then hands roles to all three, which
    // joined with the same team number.
    ActorCoordinator* coordinator = Character::GetCoordinator(&members[0]);
    ASSERT_NE(coordinator, nullptr);
    EXPECT_FALSE(Character::IsBelowCoordinatorLimitA(&members[0])) << "rank -1, compared unsigned";
    EXPECT_FALSE(Character::IsBelowCoordinatorLimitB(&members[0]));
    EXPECT_TRUE(Character::HasNoCoordinatorRank(&members[0]));

    // Three places for three members, so that each TakeRole below can succeed.
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(coordinator, kRankKey, 3));
    for (Character& m : members) ASSERT_TRUE(ActorCoordinator::TakeRole(coordinator, &m, kRankKey, 0));
    for (int32_t i = 0; i < 3; ++i) {
        // Ranks count from 1 in the order the roles were taken: member 0 has rank 1 and member 2
        // has rank 3. The comparison is strict, so a limit of 3 would pass ranks 1 and 2 and fail
        // rank 3.
        const uint32_t rank = static_cast<uint32_t>(i + 1);
        EXPECT_FALSE(Character::HasNoCoordinatorRank(&members[i]));
        EXPECT_EQ(Character::IsBelowCoordinatorLimitA(&members[i]), rank < limitA) << rank;
    }
}

// The notice belongs to the change into the minimal level, not to the call. Level 1 sends none, a
// repeated minimal level sends none, and leaving to level 0 and coming back sends the second.
TEST_F(CoordinatorLimits, SuspendingTellsTheCoordinatorOnceOnTheWayIn) {
    Character c;
    c.team = 4;
    Character::JoinCoordinator(&c);
    ActorCoordinator* coordinator = Character::GetCoordinator(&c);
    ASSERT_NE(coordinator, nullptr);
    // Starts the count at zero, whatever was recorded for this coordinator before.
    ForgetSuspensionNotices(coordinator);

    Character::SetUpdateLevel(&c, 1, 0);
    EXPECT_EQ(CountSuspensionNotices(coordinator), 0);
    Character::SetUpdateLevel(&c, WorldEntity::kUpdateLevelMinimal, 0);
    Character::SetUpdateLevel(&c, WorldEntity::kUpdateLevelMinimal, 0);
    EXPECT_EQ(CountSuspensionNotices(coordinator), 1) << "already suspended: no second notice";
    EXPECT_EQ(c.updateLevel, WorldEntity::kUpdateLevelMinimal);
    Character::SetUpdateLevel(&c, 0, 0);
    Character::SetUpdateLevel(&c, WorldEntity::kUpdateLevelMinimal, 0);
    EXPECT_EQ(CountSuspensionNotices(coordinator), 2);
    ForgetSuspensionNotices(coordinator);

    // Without a coordinator the level still has to be stored, so the notice must be skipped
    // without skipping the rest of the change.
    Character alone;
    Character::SetUpdateLevel(&alone, WorldEntity::kUpdateLevelMinimal, 0);
    EXPECT_EQ(alone.updateLevel, WorldEntity::kUpdateLevelMinimal) << "no coordinator to tell";
}

// With a stamp of 7 only frames 7 and 8 are recent. Frame 6 is tested as well because in 32-bit
// unsigned arithmetic 6 - 7 wraps to 4294967295, and a stamp ahead of the counter must not count
// as recent.
TEST(ServiceClockStamp, CountsInItsFrameAndTheNextOnly) {
    ScopedAssertThrow assertThrow;
    // Raw storage with the right alignment: Construct builds the object inside it, so nothing
    // destroys it automatically and the test calls the destructor itself.
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frames = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frames, sizeof(FrameState));
    Character c;
    c.serviceClockStamp = 7;
    for (const auto& [frame, recent] : {std::pair{6u, false}, {7u, true}, {8u, true}, {9u, false}}) {
        frames->frameCounter = frame;
        EXPECT_EQ(Character::IsServiceClockStampRecent(&c), recent) << frame;
    }
    // The service is withdrawn before the object is destroyed, so the locator never hands out a
    // dead frame state.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frames->~FrameState();
}

// Answers with the chosen count only for the arguments 1 and 2, in that order. Anything else gives
// 99, so swapped or dropped arguments would show up as a wrong capacity.
class GuardedCount : public Character {
public:
    uint64_t GetGuardedRecordCount(int32_t a, int32_t b) const override {
        return a == 1 && b == 2 ? count : 99;
    }
    uint64_t count = 0;
};

TEST(GuardedRecords, TheArrayIsClearedAndAFailedAllocationKeepsTheFields) {
    ScopedAssertThrow assertThrow;
    GuardedCount c;
    // Filled with a code and a detail pointer beforehand, so the checks show that the call resets
    // both even when it allocates nothing.
    PhaseResult result{5, &c};
    Character::AllocateGuardedRecords(&c, &result, 1, 2);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_EQ(c.guardedObject, nullptr) << "a count of 0 allocates nothing";

    c.count = 3;
    Character::AllocateGuardedRecords(&c, &result, 1, 2);
    ASSERT_EQ(result.code, 0);
    ASSERT_NE(c.guardedObject, nullptr);
    // The capacity takes the count that was asked for, while guardedCount, the records in use,
    // starts at 0.
    EXPECT_EQ(c.guardedCapacity, 3u);
    EXPECT_EQ(c.guardedCount, 0u);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.guardedObject[i].first, 0u);
        EXPECT_EQ(c.guardedObject[i].second, 0u);
        EXPECT_EQ(c.guardedObject[i].count, 0u);
    }
    // The old pointer and a nonzero used count are set up here so that a failed call which touched
    // either would be noticed.
    GuardedRecord* kept = c.guardedObject;
    c.guardedCount = 2;

    FailingHeap heap;
    {
        // The inner scope takes the failing heap away again before the overflow case, so that case
        // cannot fail because of it.
        ScopedHeap scope(&heap);
        heap.FailAllocation(1);
        c.count = 5;
        Character::AllocateGuardedRecords(&c, &result, 1, 2);
    }
    EXPECT_EQ(result.code, 0xcf10004);
    EXPECT_EQ(c.guardedObject, kept);
    EXPECT_EQ(c.guardedCapacity, 3u);
    EXPECT_EQ(c.guardedCount, 2u);

    // UINT64_MAX / 2 is 9223372036854775807 records. At three bytes or more per record the product
    // no longer fits in 64 bits, and a wrapped product could look like a small request that
    // succeeds. The answer is the same code as for a failed allocation.
    c.count = UINT64_MAX / 2;  // a total size that overflows
    Character::AllocateGuardedRecords(&c, &result, 1, 2);
    EXPECT_EQ(result.code, 0xcf10004);
    EXPECT_EQ(c.guardedObject, kept);
}

// Hashes the channel's name, for example "character.channel.2" for 2. The spelling must match the
// loader's exactly, since one different character gives another key and the channel would count as
// missing.
uint64_t ParameterKey(int32_t i) {
    const std::string name = "character.channel." + std::to_string(i);
    return HashName64(std::string_view(name));
}

// The animation component is attached before the channel set is created for the character. The
// rig's channel list is shared by the tests, so TearDown resets it whatever a test put there.
class KeyedParameters : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&c_, &animation_);
        set_ = ChannelSet::Create(&c_);
    }
    void TearDown() override {
        Entity::SetAnimationComponent(&c_, nullptr);
        ChannelSet::Release(set_);
        ResetRigChannels();
    }

    ScopedAssertThrow assertThrow_;
    AnimationComponent animation_{};
    Character c_;
    ChannelSet* set_ = nullptr;
};

// Only 3 of the 15 keys are present, so the key with index 3 is the first one missing. Twelve keys
// are absent, yet a single assert is counted, and the three entries already added are not rolled
// back.
TEST_F(KeyedParameters, TheFirstMissingKeyIsReportedOnceAndWhatLoadedBeforeStays) {
    const uint64_t present[3] = {ParameterKey(0), ParameterKey(1), ParameterKey(2)};
    SetRigChannels(present, 3);
    const int before = GetAssertCount();
    PhaseResult result;
    Character::LoadKeyedParameters(&c_, &result, set_);
    EXPECT_EQ(result.code, 0xcf10000);
    EXPECT_EQ(GetAssertCount() - before, 1);
    ASSERT_EQ(set_->count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set_->entries[i].index, i);
        EXPECT_EQ(set_->entries[i].byte, i) << "the rig gives each key its index";
    }

    ResetRigChannels();
    // The failed load left three entries behind. Clearing the count makes the 15 below come from
    // the second load alone.
    set_->count = 0;
    Character::LoadKeyedParameters(&c_, &result, set_);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(set_->count, 15);
}

// The mask is read from a record found by name. Since the rig resolves nothing, a key that is
// looked up at all causes an error: mask 0 looks up none and succeeds, while bit 4 selects one and
// fails.
TEST_F(KeyedParameters, AReducedCharacterLoadsOnlyWhatItsMaskSelects) {
    constexpr uint64_t kMaskRecord = 0x65e14a7c716e65aa;
    SetRigChannels(nullptr, 0);  // no key resolves
    c_.flags |= Character::kReducedModeFlags;
    const uint32_t masks[2] = {0, 1u << 4};
    for (uint32_t mask : masks) {
        uint32_t record = mask;
        NameRegistry::Register(kMaskRecord, &record);
        set_->count = 0;
        PhaseResult result;
        Character::LoadKeyedParameters(&c_, &result, set_);
        // The record is a local of this iteration, so its name is removed before the record goes
        // out of scope.
        NameRegistry::Unregister(kMaskRecord);
        EXPECT_EQ(result.code, mask == 0 ? 0 : 0xcf10000) << mask;
        EXPECT_EQ(set_->count, 0);
    }
}

// The anchor is at the origin, so x is the distance itself. The limit is inclusive: 2.0 is near
// and 2.01 is not. Without latch bit 0x04 even a distance of 0 is not near.
TEST(Anchor, TheCharacterIsAtItsAnchorUpToTheLimitWhileLatched) {
    Character c;
    c.anchorTransform.position = {0.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        uint8_t latch;
        float x;
        bool near;
    } cases[] = {{0x04, 2.0f, true}, {0x04, 2.01f, false}, {0x00, 0.0f, false}};
    for (const auto& k : cases) {
        c.latchFlags = k.latch;
        c.transform.position = {k.x, 0.0f, 0.0f, 1.0f};
        EXPECT_EQ(Character::IsNearAnchor(&c), k.near) << k.x << " latch " << int(k.latch);
    }
}

// Holds only while each test that writes to this shared record puts the starting value back.
TEST(DeveloperVariables, TheRecordHoldsItsDefaultsBeforeAnyCharacterExists) {
    const CharacterDebugVariables* v = GetCharacterDebugVariables();
    for (uint8_t on : v->onSwitches) EXPECT_EQ(on, 1);
    EXPECT_EQ(v->playerTargetRecords, 0);
    EXPECT_EQ(v->nameKey, 0xa51f1914e0541b99u);
    EXPECT_EQ(v->unsetWord, -1);
    EXPECT_EQ(v->mode, 2);
    for (const DebugBandRecord& band : v->bands) {
        EXPECT_EQ(band.low, -1);
        EXPECT_EQ(band.high, -1);
        EXPECT_EQ(band.mode, 3);
    }
    EXPECT_EQ(v->threshold.scale, 1.0f);
    EXPECT_EQ(v->threshold.limitA, 16);
    EXPECT_EQ(v->threshold.limitB, 16);
    EXPECT_EQ(v->historyLength, 16);
    // Exact comparison works because nothing is computed: both sides are the same literal rounded
    // to float in the same way.
    EXPECT_EQ(v->spanKeep, 0.85f);
    EXPECT_EQ(v->teamRuleDefault, 0);
    EXPECT_EQ(v->tailRange, 10.0f);
    EXPECT_FALSE(NamedRef::IsSet(&v->tailRecord));
    EXPECT_EQ(v->trailing[0], 0);
}

// The definition's flag stays set throughout and only the type code changes from 16 to 3, so the
// type alone accounts for the first refusal.
TEST_F(TeamRule, TypeSixteenFailsTheActionRulesBeforeTheDefinitionPasses) {
    type_.typeCode = 16;
    definition_.flagBytes[3] = 1;
    c_.typeRef.typeRecord = &type_;
    EXPECT_FALSE(Character::PassesActionRules(&c_));
    type_.typeCode = 3;
    EXPECT_TRUE(Character::PassesActionRules(&c_)) << "the definition passes another type";
}

TEST(TypeAndStateAnswers, EachAnswersItsOwnCodesTeamAndNames) {
    CharacterTypeRecord type{};
    Character c;
    c.typeRef.typeRecord = &type;
    // 4 matches none of the three questions, 5 and 8 have one of their own, and 7 is accepted only
    // by the combined one.
    for (const int32_t code : {4, 5, 7, 8}) {
        type.typeCode = code;
        EXPECT_EQ(Character::IsTypeCode5(&c), code == 5) << code;
        EXPECT_EQ(Character::IsTypeCode8(&c), code == 8) << code;
        EXPECT_EQ(Character::IsTypeCode7Or8(&c), code == 7 || code == 8) << code;
    }
    // The character may have no type record, and the answer is then false, so the pointer has to
    // be tested before the code is read.
    c.typeRef.typeRecord = nullptr;
    EXPECT_FALSE(Character::IsTypeCode5(&c)) << "no type record";
    c.team = 9;
    EXPECT_FALSE(Character::IsNotTeam9(&c));
    c.team = 8;
    EXPECT_TRUE(Character::IsNotTeam9(&c));
    EXPECT_FALSE(Character::IsNotVariantAAndLifeBit5(&c));
    // 0x20 is bit 5, 1 << 5 = 32. It is the only thing changed since the check before, so it alone
    // turns the answer around.
    c.lifeFlags = 0x20;
    EXPECT_TRUE(Character::IsNotVariantAAndLifeBit5(&c));
    // The first two names belong to set B, the second is also name C, and 0x1 is in neither.
    for (const uint64_t name : {0x11a28374d735adbdull, 0xd6e2aa9035768c37ull, 0x1ull}) {
        c.stateNameHash = name;
        EXPECT_EQ(Character::IsStateNameInSetB(&c), name != 0x1) << std::hex << name;
        EXPECT_EQ(Character::HasStateNameC(&c), name == 0xd6e2aa9035768c37ull) << std::hex << name;
    }
    // The call returns the current key and also records it as the applied one, so both are
    // checked.
    c.animationKey = 0x42;
    EXPECT_EQ(Character::SyncAnimationKey(&c), 0x42u);
    EXPECT_EQ(c.appliedAnimationKey, 0x42u);
}

// Each call after the first adds one requirement: a player, then a lookup entry on the character.
// A refusal still writes the largest float to the output, so callers can compare times without
// checking the answer first.
TEST(MarkedPointVisibility, OnlyACharacterThePlayerLooksUpIsPredicted) {
    ScopedAssertThrow assertThrow;
    CameraView view;
    CameraView::InitDefault(&view);
    view.fieldOfViewDegrees = 90.0f;
    view.aspect = 1.0f;
    View::SetCamera(0, &view);
    Character c;
    c.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    float time = 0.0f;
    EXPECT_FALSE(Character::PredictMarkedPointVisibility(&c, &time)) << "no player";
    EXPECT_EQ(time, std::numeric_limits<float>::max());
    Character player;
    SetPlayerCharacter(&player);
    // Reset before each call; otherwise the largest float left by the last refusal would hide a
    // call that writes nothing.
    time = 0.0f;
    EXPECT_FALSE(Character::PredictMarkedPointVisibility(&c, &time)) << "no lookup entry";
    EXPECT_EQ(time, std::numeric_limits<float>::max());
    c.lookupEntry = 1;
    time = 0.0f;
    EXPECT_TRUE(Character::PredictMarkedPointVisibility(&c, &time)) << "in view of a still camera";
    EXPECT_EQ(time, ViewPrediction::kNoChange);
    // The player and the view are locals, so the global pointers to them are cleared before they
    // go out of scope.
    SetPlayerCharacter(nullptr);
    View::SetCamera(0, nullptr);
}

// The first row meets all the conditions and each later row breaks exactly one: the life bit 0x10,
// the world flag 0x02, the alliance between teams 2 and 6, or the existence of a player.
TEST(AlliedAnnouncer, AnAnnouncedCharacterOfThePlayersAllyWithItsLifeBitOnly) {
    ScopedAssertThrow assertThrow;
    uint8_t saved = 0;
    GetLocalPlayerTeam(&saved);
    // The player's side is the local team set here, 2. The player character's own team field is
    // never set in this test.
    SetLocalPlayerTeam(2);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 2, 6, true);
    Character player;
    const struct {
        const char* name;
        bool player;
        uint8_t lifeFlags;
        uint8_t worldFlags;
        uint8_t team;
        bool announcer;
    } cases[] = {
        {"all of it", true, 0x10, 0x02, 6, true},      {"no life bit", true, 0x00, 0x02, 6, false},
        {"not announced", true, 0x10, 0x00, 6, false}, {"not allied", true, 0x10, 0x02, 7, false},
        {"no player", false, 0x10, 0x02, 6, false},
    };
    for (const auto& k : cases) {
        SetPlayerCharacter(k.player ? &player : nullptr);
        Character c;
        c.lifeFlags = k.lifeFlags;
        c.worldFlags = k.worldFlags;
        c.team = k.team;
        EXPECT_EQ(Character::IsAlliedAnnouncer(&c), k.announcer) << k.name;
    }
    SetPlayerCharacter(nullptr);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 2, 6, false);
    SetLocalPlayerTeam(saved);
}

// The base test passes exactly the engine's own answers; numbers outside its 32 tests and a
// character the engine keeps no record for pass nothing.
TEST(BaseTest, PassesWhatTheEnginesNumberedTestAnswers) {
    Character c;
    EXPECT_FALSE(Character::BaseTest(&c, 0)) << "no engine record";
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&c);
    ASSERT_NE(record, nullptr);
    // 0x80000005 has bits 0, 2 and 31 set, so those three tests pass while 1 and 30 fail. 32 and
    // -1 lie outside the word, where a shift would be undefined in C++, so they have to be refused
    // by range.
    record->baseTestAnswers = 0x80000005u;
    const struct {
        int32_t which;
        bool passes;
    } cases[] = {{0, true}, {1, false}, {2, true}, {31, true}, {30, false}, {32, false}, {-1, false}};
    for (const auto& k : cases) EXPECT_EQ(Character::BaseTest(&c, k.which), k.passes) << k.which;
}

TEST(IdPairs, TheWalkStopsAtTheCountOrTheFirstEmptyPair) {
    Character a;
    Character b;
    WorldEntity plain;
    // The first pair has a's id but a plain entity, and a's good pair sits behind the empty one.
    // So a is refused only if the object is checked as well as the id and the walk really ends at
    // the empty pair.
    const Character::IdPair pairs[] = {{a.id, &plain}, {b.id, &b}, {0, nullptr}, {a.id, &a}};
    EXPECT_TRUE(Character::MatchesIdPairs(&b, pairs, 4));
    EXPECT_FALSE(Character::MatchesIdPairs(&b, pairs, 1)) << "the count ends the walk first";
    EXPECT_FALSE(Character::MatchesIdPairs(&a, pairs, 4))
        << "its pair's object is no character; the empty pair ends the walk";
}

// The limit holds only over a subject of the limited class: a primary subject of another class
// lifts it, even for a member with no rank.
TEST_F(CoordinatorLimits, APrimarySubjectOutsideTheLimitedClassLiftsTheLimit) {
    // These two overrides make the chain from knowledge to primary entry to subject settable by
    // hand. A null subject in an existing entry is a separate case from having no knowledge at
    // all.
    struct SubjectEntry : KnowledgeEntryBase {
        WorldEntity* GetSubjectEntity() const override { return subject; }
        WorldEntity* subject = nullptr;
    };
    struct OneEntryKnowledge : ActorKnowledge {
        OneEntryKnowledge() : ActorKnowledge(0) {}
        KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
        KnowledgeEntryBase* entry = nullptr;
    };
    Character c;
    c.team = 3;
    Character::JoinCoordinator(&c);
    ASSERT_NE(Character::GetCoordinator(&c), nullptr);
    WorldEntity subject;
    SubjectEntry entry;
    OneEntryKnowledge knowledge;
    knowledge.entry = &entry;
    c.knowledge = &knowledge;
    // The character has joined but taken no role, so it has no rank and fails wherever the limit
    // applies. That makes the later pass attributable to the subject alone.
    EXPECT_FALSE(Character::IsBelowCoordinatorLimitA(&c)) << "a record without a subject: limited";
    entry.subject = &subject;
    EXPECT_TRUE(Character::IsBelowCoordinatorLimitA(&c));
    EXPECT_TRUE(Character::IsBelowCoordinatorLimitB(&c));
    // The knowledge is declared after the character and so is destroyed first; the pointer is
    // cleared so that the character never holds a dead one.
    c.knowledge = nullptr;
}

}  // namespace
