/*
 * Checks the Character functions that decide or change something: the effective mode and its key,
 * whether a character may notice, entry into the world, a change of type and the player's mark.
 * The fixture gives the character its own clock, so time stands still unless a test moves it, and
 * its teardown resets the modes, global mode, hook, option and activity record that tests change.
 * Several tests run a table of cases in which every row sets its whole input again, so no row
 * leans on the one before.
 */
#include <gtest/gtest.h>

#include "behaviour/character_type_records.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component17.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_modes.h"
#include "engine/actors/notice_test.h"
#include "engine/core/assert.h"
#include "engine/core/global_mode.h"
#include "engine/data/activity_postings.h"
#include "engine/players/player_lookup_table.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/world/world.h"

namespace {

class Probe : public Character {
public:
    bool IsBusyState() const override { return busy; }
    bool IsTypeFlagged() const override { return typeFlagged; }
    bool busy = false;
    bool typeFlagged = false;
};

class InterfaceProcedures : public ::testing::Test {
protected:
    void SetUp() override { c_.clock = &clock_; }
    void TearDown() override {
        Entity::ResetModes();
        SetGlobalMode(0);
        SetNoticeTestHook(nullptr);
        // The notice tests count on the option being 1 when they start, so the one that clears it
        // must not leave it at 0.
        Character::noticeOption = 1;
        // The activity record comes from a shared table and has to go back while the character
        // still knows its index.
        Character::ReleaseIndexedRecord(&c_, false);
        c_.clock = GetEntityClock();
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Probe c_;
};

TEST_F(InterfaceProcedures, TheEffectiveModeIsTheRecordsWordAndADormantCharactersOwnRule) {
    const EntityModeRecord records[] = {{"a", 1, 0x11}, {"b", 3, 0x33}};
    EXPECT_EQ(Character::GetEffectiveMode(&c_), 0) << "no mode record";
    // A character that is not dormant takes the record's number, 1 or 3, even with bit 0x04 of
    // status byte 12 set. A dormant one turns 1 into 2 and keeps 3, unless that bit is set, which
    // gives 0.
    const struct {
        int32_t index;
        uint8_t poolFlags, status12;
        int32_t want;
    } cases[] = {
        {0, 0, 0, 1},
        {1, 0, 0x04, 3},
        {0, kDormantFlag, 0, 2},
        {1, kDormantFlag, 0, 3},
        {1, kDormantFlag, 0x04, 0},
    };
    for (const auto& k : cases) {
        EntityModes modes;
        modes.modeIndex = k.index;
        modes.records = records;
        modes.recordCount = 2;
        Entity::SetModes(&c_, modes);
        c_.poolFlags = k.poolFlags;
        c_.statusFlags[12] = k.status12;
        EXPECT_EQ(Character::GetEffectiveMode(&c_), k.want) << k.index << " " << int{k.poolFlags};
    }
    c_.poolFlags = 0;
}

TEST_F(InterfaceProcedures, TheModeKeyComesFromTheGlobalModeElseTheCurrentRecord) {
    const EntityModeRecord records[] = {{"a", 1, 0x11}};
    EntityModes modes;
    modes.modeIndex = 0;
    modes.records = records;
    modes.recordCount = 1;
    Entity::SetModes(&c_, modes);
    // Global modes 2 and 4 share one fixed key and 3 has another, all without regard to the
    // record. Modes 0 and 1 fall through to the current record's 0x11.
    const struct {
        int32_t mode;
        uint64_t want;
    } cases[] = {
        {2, 0x17cff00edee11d3c}, {4, 0x17cff00edee11d3c}, {3, 0xca0bf97cce717b21}, {1, 0x11}, {0, 0x11}};
    for (const auto& k : cases) {
        SetGlobalMode(k.mode);
        uint64_t out = 0;
        EXPECT_EQ(*Character::GetModeKey(&c_, &out), k.want) << k.mode;
    }
}

// Each obstacle is removed before the next is set, so every refusal has a single cause.
TEST_F(InterfaceProcedures, NoticingWaitsForTheHoldTheBusyStateAndTheStepComponent) {
    EXPECT_TRUE(Character::CanNotice(&c_));
    c_.statusFlags[9] = 0x08;
    EXPECT_FALSE(Character::CanNotice(&c_));
    c_.statusFlags[9] = 0;
    // The hold refuses while its stamp lies after the clock: now + 1 still holds, now itself no
    // longer does.
    c_.holdUntilA = clock_.now + 1;
    EXPECT_FALSE(Character::CanNotice(&c_));
    c_.holdUntilA = clock_.now;
    EXPECT_TRUE(Character::CanNotice(&c_)) << "the hold ends at its stamp";
    c_.busy = true;
    EXPECT_FALSE(Character::CanNotice(&c_));
    c_.busy = false;

    c_.flags |= 0x02;
    EXPECT_FALSE(Character::CanNotice(&c_)) << "a full character notices only through its step component";
    c_.componentTable = CharacterComponentTable::Create();
    CharacterComponent17* step = CharacterComponent17::Create();
    ComponentTable::Set(c_.componentTable, 17, step);
    EXPECT_TRUE(Character::CanNotice(&c_));
    // The new component let the notice through, so this one field turns the answer.
    step->clipsResolved = 1;
    EXPECT_FALSE(Character::CanNotice(&c_)) << "a step ready to play holds the notice back";
    c_.flags &= static_cast<uint8_t>(~0x02);
}

TEST_F(InterfaceProcedures, TheEngineTestHoldsAPlainCharacterBackOnlyWithTheOptionClear) {
    SetNoticeTestHook([](const WorldEntity*) { return true; });
    EXPECT_TRUE(Character::CanNotice(&c_));
    // The hook answers true both times; only together with the cleared option does it refuse, and
    // without the hook the cleared option does no harm.
    Character::noticeOption = 0;
    EXPECT_FALSE(Character::CanNotice(&c_));
    SetNoticeTestHook(nullptr);
    EXPECT_TRUE(Character::CanNotice(&c_));
}

TEST_F(InterfaceProcedures, ARequestWithoutAnIndexPassesEveryFilter) {
    // Would refuse index -1 if its answer counted, so the first check passes only because a
    // request without an index skips the filter's verdict.
    struct Refuses : RequestFilter {
        bool Test(int32_t, const NamedActionRequest& request, int32_t) const override {
            return request.index == 5;
        }
    } filter;
    EXPECT_TRUE(RequestFilter::Passes(&filter, 0, NamedActionRequest{1, -1}, 0));
    EXPECT_TRUE(RequestFilter::Passes(&filter, 0, NamedActionRequest{1, 5}, 0));
    EXPECT_FALSE(RequestFilter::Passes(&filter, 0, NamedActionRequest{1, 2}, 0));
}

TEST_F(InterfaceProcedures, EnteringTheWorldTakesAnActivityRecordOnceAndADormantCharacterGivesItBack) {
    Character::OnEnterWorld(&c_, nullptr, 0);
    const int32_t index = c_.indexedRecordIndex;
    ASSERT_NE(index, -1);
    EXPECT_NE(ActivityTable::Get(index), nullptr);
    EXPECT_EQ(c_.movementRecordMark, 0);
    Character::OnEnterWorld(&c_, nullptr, 0);
    EXPECT_EQ(c_.indexedRecordIndex, index) << "a character with a record keeps it";

    c_.poolFlags = kDormantFlag;
    // Any stamp other than kNeverTime will do here; it makes the reset on entry visible.
    c_.agentStamp = 5;
    Character::OnEnterWorld(&c_, nullptr, 0);
    EXPECT_EQ(c_.indexedRecordIndex, -1);
    EXPECT_EQ(c_.movementRecordMark, 1);
    EXPECT_EQ(c_.agentStamp, kNeverTime);
    c_.poolFlags = 0;
}

TEST_F(InterfaceProcedures, TheScriptIdWalkStopsAtTheFirstOtherEntityWithTheId) {
    Probe twin;
    Probe other;
    c_.scriptId = 0x51;
    twin.scriptId = 0x51;
    other.scriptId = 0x52;
    Character::ScriptIdSearch search{&c_, 0x51, 0};
    // True lets the walk go on and false ends it. The searcher carries the id itself and must not
    // count, or every search would end on its own character.
    EXPECT_TRUE(Character::FindEntityWithScriptId(&c_, &search)) << "the searcher itself";
    EXPECT_TRUE(Character::FindEntityWithScriptId(&other, &search));
    EXPECT_EQ(search.found, 0);
    EXPECT_FALSE(Character::FindEntityWithScriptId(&twin, &search));
    EXPECT_EQ(search.found, 1);
}

TEST_F(InterfaceProcedures, ATypeChangeBindsTheTypeAndHandsItsPointsAndScalesToTheVitals) {
    constexpr uint64_t kKey = 0x5ca7000000000701;
    CharacterTypeRecord record;
    record.typeCode = 5;
    record.maxHitPoints = 250;
    record.hitScales[0] = 0.5f;
    record.hitScales[1] = 2.0f;
    ASSERT_TRUE(CharacterTypeRecords::Add(kKey, record));
    // Only the other key was added, so this lookup fails and both the type and the vitals must
    // stay as they were.
    Character::SetType(&c_, 0x5ca7000000000702);
    EXPECT_EQ(c_.typeRef.typeRecord, nullptr) << "an unknown key changes nothing";
    EXPECT_EQ(c_.vitals.maxPoints, VitalsComponent::kDefaultPoints);

    MainBodyRecord body{};
    // Bit 0 is set beforehand to show that only bit 0x10 follows the type flag: 0x01 becomes 0x11
    // and then 0x01 again.
    body.flags = 0x01;
    BodyPartList parts{};
    parts.mainBody = &body;
    c_.physicsParts = &parts;
    c_.typeFlagged = true;
    Character::SetType(&c_, kKey);
    EXPECT_EQ(body.flags, 0x11) << "the main body's type bit follows the type flag";
    c_.typeFlagged = false;
    // Setting the same key again is not skipped; the body's bit is still brought up to date.
    Character::SetType(&c_, kKey);
    EXPECT_EQ(body.flags, 0x01);
    // The parts and the body are locals, so the character drops them before they go out of scope.
    c_.physicsParts = nullptr;
    ASSERT_NE(c_.typeRef.typeRecord, nullptr);
    EXPECT_EQ(c_.typeRef.typeRecord->typeCode, 5);
    EXPECT_EQ(c_.typeRef.key, kKey);
    EXPECT_EQ(c_.vitals.maxPoints, 250);
    EXPECT_FLOAT_EQ(c_.vitals.scales[0], 0.5f);
    EXPECT_FLOAT_EQ(c_.vitals.scales[1], 2.0f);
    // The reference is dropped before the records are reset, so the character does not keep one
    // across the reset.
    c_.typeRef = CharacterTypeRef{};
    CharacterTypeRecords::Reset();
}

TEST_F(InterfaceProcedures, ThePlayersMarkCountsWithItsFirstFlagAndAValue) {
    Probe player;
    c_.scriptId = 0x5ca7000000000801;
    EXPECT_FALSE(Character::HasMarkedDistinguishedLookupEntry(&c_)) << "no player";
    SetPlayerCharacter(&player);
    EXPECT_FALSE(Character::HasMarkedDistinguishedLookupEntry(&c_)) << "not listed";
    PlayerLookupTable::Add(&player, c_.scriptId);
    const struct {
        uint8_t flags;
        uint32_t value;
        // 0xfe sets every flag except the first and does not count, nor does the first flag with a
        // value of 0; 0x03 shows that a further flag does no harm.
        bool want;
    } cases[] = {{0x01, 7, true}, {0x01, 0, false}, {0xfe, 7, false}, {0x03, 1, true}};
    for (const auto& k : cases) {
        PlayerLookupTable::SetMark(&player, c_.scriptId, k.flags, k.value);
        EXPECT_EQ(Character::HasMarkedDistinguishedLookupEntry(&c_), k.want)
            << int{k.flags} << " " << k.value;
    }
    SetPlayerCharacter(nullptr);
}

}  // namespace
