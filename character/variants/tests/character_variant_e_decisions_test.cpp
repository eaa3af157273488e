/*
 * Checks the decisions a variant-E character derives from its type code, its knowledge records,
 * its active module and its entry: which reaction it picks, whether an action is permitted, which
 * candidate wins, and a range of smaller answers. Most tests are tables of cases that rewrite the
 * inputs, ask one question and compare the outcome key or number. The fixture adds a type record,
 * an answering module and a player to a shared scene. Levels, kind counts, tier records, filed
 * names, the presence pool and the player character live outside the fixture, so tests set or
 * reset them around their own checks.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/character_records.h"
#include "character/class/character_type_ref.h"
#include "character/core/candidate_choice.h"
#include "character/variants/tests/variant_e_test_scene.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/actors/signal_board.h"
#include "engine/data/curve.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/kind_counts.h"
#include "engine/world/messages.h"
#include "options/level_settings.h"
#include "options/tier_record4.h"
#include "world/tests/sensed_knowledge.h"

namespace {

// A module that answers true to the messages it lists.
class AnsweringModule : public BehaviourModule {
public:
    AnsweringModule() : BehaviourModule("answering") {}
    // An id that is not listed leaves the result untouched, so the asker keeps whatever default it
    // put in the message. An empty list is therefore a module that answers nothing.
    void OnMessage(Character* /*character*/, NamedMessage* message) override {
        for (uint64_t id : answers)
            if (id == message->id) message->result = TypedValue::MakeBool(true);
    }
    std::vector<uint64_t> answers;
};

class VariantEDecisionTest : public variant_e_test::VariantEScene {
protected:
    // The scene's own setup runs first, then the character is pointed at this fixture's type
    // record, whose typeCode each test may change directly. The player's record is prepared here
    // but counts only once a test lists it.
    void SetUp() override {
        VariantEScene::SetUp();
        character_.typeRef.typeRecord = &type_;
        playerRecord_.subject = player_.GetHandle();
        playerRecord_.noticed = true;
    }
    // The type record belongs to this derived fixture and is destroyed before the scene's
    // character, so the pointer is cleared first.
    void TearDown() override {
        character_.typeRef.typeRecord = nullptr;
        VariantEScene::TearDown();
    }

    CharacterTypeRecord type_{};
    AnsweringModule module_;
    WorldEntity player_;
    variant_e_test::SceneRecord playerRecord_;
    variant_e_test::SceneRecord secondary_;
};

// Plain and Active both supply a primary record; they differ only in its testD answer, which is
// true for Active.
enum class Primary { None, Plain, Active };

struct ResponseCase {
    const char* what;
    int32_t typeCode;
    // This is the argument passed to the question, not the character's type. The "kind 6" and
    // "kind 3" that open the case texts refer to typeCode.
    int32_t kind;
    // An initializer_list does not own its elements. It works inside this array because the braces
    // keep the elements alive as long as the case; a copied case would only point at them.
    std::initializer_list<uint64_t> moduleAnswers;
    Primary primary;
    bool secondary;
    bool playerSeen;
    uint64_t expected;
};

TEST_F(VariantEDecisionTest, TheReactionResponseFollowsKindRecordsModuleAndWhetherThePlayerIsSeen) {
    // The rows also fix an order. The module's own response wins even with an active primary, a
    // secondary and a seen player, and the kind-6 answer wins over a secondary record. For "d
    // without e" the module answers true to a second id: that answer is what takes e away, so "d
    // and e" lists one id and not two.
    const ResponseCase cases[] = {
        {"kind 6, a secondary record, player unseen",
         6,
         0,
         {},
         Primary::None,
         true,
         false,
         0x0cb7b44dd45273a6},
        {"kind 6, a secondary record, player seen", 6, 0, {}, Primary::None, true, true, 0x8d23c796753da027},
        {"the module's own response first",
         3,
         0,
         {0x64bbedfd07357aea},
         Primary::Active,
         true,
         true,
         0x3d5dd56be3296048},
        {"kind 6, the module's kind-6 answer",
         6,
         0,
         {0x4f77b3fd6a2aebbd},
         Primary::None,
         true,
         true,
         0xd5e5f2790881ba81},
        {"kind 6, d and e, active",
         6,
         0,
         {0x065c987f035e9991},
         Primary::Active,
         false,
         false,
         0x900f8687dd9e43fe},
        {"kind 6, d and e, seen", 6, 0, {0x065c987f035e9991}, Primary::None, false, true, 0xca97d16c44f58e66},
        {"kind 6, d and e, unseen",
         6,
         0,
         {0x065c987f035e9991},
         Primary::None,
         false,
         false,
         0x6cf38af2211a75fb},
        {"kind 6, d without e, active",
         6,
         0,
         {0x065c987f035e9991, 0x5e7c25796e79284f},
         Primary::Active,
         false,
         false,
         0xb6a118f150e8d9b9},
        {"kind 6, d without e, unseen",
         6,
         0,
         {0x065c987f035e9991, 0x5e7c25796e79284f},
         Primary::None,
         false,
         false,
         0xb16175a39c69d292},
        {"kind 6, no d, a primary record", 6, 0, {}, Primary::Plain, false, true, 0xa72f7b764c09639d},
        {"kind 6, no d, no record, seen", 6, 0, {}, Primary::None, false, true, 0x23d7afc3d48a14d1},
        {"kind 3, an active primary", 3, 0, {}, Primary::Active, false, false, 0xa72f7b764c09639d},
        {"kind 3, asked for kind 3", 3, 3, {}, Primary::Plain, false, false, 0xa72f7b764c09639d},
        {"kind 3, asked for kind 4, a secondary", 3, 4, {}, Primary::Plain, true, false, 0x0a1033c5e8cc2860},
        {"kind 3, seen, alone", 3, 0, {}, Primary::None, false, true, 0xffd458fe07e92abe},
        {"kind 3, calm, a secondary", 3, 0, {}, Primary::None, true, false, 0x7e67a9a37fd2bfef},
        {"kind 3, calm, alone", 3, 0, {}, Primary::None, false, false, 0x11c81ee5f97fb973},
    };
    // The player character stays set for all cases. Whether it is seen varies only through the
    // listed record below.
    SetPlayerCharacter(&player_);
    for (const ResponseCase& k : cases) {
        type_.typeCode = k.typeCode;
        // Every input is written again for each case, with null for an absent record, so no case
        // depends on the one before it.
        module_.answers.assign(k.moduleAnswers.begin(), k.moduleAnswers.end());
        character_.activeModule = &module_;
        record_.testD = k.primary == Primary::Active;
        knowledge_.primary = k.primary == Primary::None ? nullptr : &record_;
        knowledge_.secondary = k.secondary ? &secondary_ : nullptr;
        knowledge_.listed = k.playerSeen ? &playerRecord_ : nullptr;
        OutcomeKey out;
        EXPECT_EQ(character_.ChooseReactionResponse(&out, k.kind), &out);
        EXPECT_EQ(out.key, k.expected) << k.what;
        EXPECT_FLOAT_EQ(out.weight, 1.0f) << k.what;
        // The low byte tells whether there is a selected record and the next byte is 1: 0x100
        // without one, 0x101 with one, as the held-in-place cases show.
        EXPECT_EQ(out.flags, 0x100) << k.what << ": no selected record, and the last byte 1";
    }
}

// A selected record of the engine's, for the held-in-place cases.
class SelectedVariantE : public CharacterVariantE {
public:
    SelectedRecord* GetSelectedRecord() const override { return selected; }
    bool IsRestrained() const override { return restrained; }
    SelectedRecord* selected = nullptr;
    bool restrained = false;
};

struct HeldCase {
    const char* what;
    int32_t typeCode;
    uint8_t subRecordKind;  // 0: no sub-record
    uint64_t definitionId;
    bool restrained;
    uint64_t expected;
};

TEST_F(VariantEDecisionTest, ASelectedRecordOrARestraintKeepsTheCharacterInPlace) {
    constexpr uint64_t kHeld = 0x26c6cf03380bb6b1;
    constexpr uint64_t kEngaged = 0xa72f7b764c09639d;
    constexpr uint64_t kCalmAlone = 0x11c81ee5f97fb973;
    // The definitions count only together with their type code: 0x4e2b50daef0372d9 holds a kind 5
    // but leaves a kind 3 calm. The restraint also depends on it, since kind 4 is held, kind 3
    // gets the engaged response and kind 8 ignores it.
    const HeldCase cases[] = {
        {"a sub-record of kind 20", 3, 20, 0, false, kHeld},
        {"a sub-record of another kind", 3, 21, 0, false, kCalmAlone},
        {"kind 7, its own definition", 7, 0, 0x57efdfcea64c04af, false, kHeld},
        {"kind 5, the first definition", 5, 0, 0x4e2b50daef0372d9, false, kHeld},
        {"kind 5, the second definition", 5, 0, 0xe2f9bdb73254ffbe, false, kHeld},
        {"kind 3, a kind-5 definition", 3, 0, 0x4e2b50daef0372d9, false, kCalmAlone},
        {"restrained, kind 4", 4, 0, 0, true, kHeld},
        {"restrained, kind 3", 3, 0, 0, true, kEngaged},
        {"restrained, kind 8 goes on", 8, 0, 0, true, kCalmAlone},
    };
    // This is a separate character and not the fixture's, so it needs its own clock and type
    // record before the first question.
    SelectedVariantE held;
    held.clock = &clock_;
    held.typeRef.typeRecord = &type_;
    SelectedRecordDefinition definition;
    SelectedRecord selected;
    selected.definition = &definition;
    held.selected = &selected;
    for (const HeldCase& k : cases) {
        type_.typeCode = k.typeCode;
        // The kind is read from the first byte of the sub-record. The array lives for one round of
        // the loop, so the question must be asked within that round.
        const uint8_t subRecord[1] = {k.subRecordKind};
        definition.subRecord = k.subRecordKind != 0 ? subRecord : nullptr;
        definition.id = k.definitionId;
        held.restrained = k.restrained;
        OutcomeKey out;
        held.ChooseReactionResponse(&out, 0);
        EXPECT_EQ(out.key, k.expected) << k.what;
        EXPECT_EQ(out.flags, 0x101) << k.what << ": a selected record";
    }
    held.typeRef.typeRecord = nullptr;
}

// The player's record is listed and noticed, yet without a player character to match it against,
// the answer is the calm one for a character alone.
TEST_F(VariantEDecisionTest, WithoutAPlayerCharacterNoneIsSeen) {
    type_.typeCode = 3;
    knowledge_.primary = nullptr;
    knowledge_.listed = &playerRecord_;
    OutcomeKey out;
    character_.ChooseReactionResponse(&out, 0);
    EXPECT_EQ(out.key, 0x11c81ee5f97fb973u);
}

TEST_F(VariantEDecisionTest, TheEnginesHoldingStateKeepsTheCharacterInPlace) {
    type_.typeCode = 3;
    OutcomeKey out;
    character_.ChooseReactionResponse(&out, 0);
    EXPECT_EQ(out.key, 0x11c81ee5f97fb973u) << "no engine state record";
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&character_);
    ASSERT_NE(record, nullptr);
    // This id is one below the holding state's, so only an exact match of the whole value may hold
    // the character.
    record->stateId = 0xd11937a57a005b14;
    character_.ChooseReactionResponse(&out, 0);
    EXPECT_EQ(out.key, 0x11c81ee5f97fb973u) << "another state";
    record->stateId = 0xd11937a57a005b15;
    character_.ChooseReactionResponse(&out, 0);
    EXPECT_EQ(out.key, 0x26c6cf03380bb6b1u);
    record->stateId = 0;
}

TEST_F(VariantEDecisionTest, AKind7CharacterInModule2IsHeldInPlace) {
    type_.typeCode = 7;
    character_.activeModuleIndex = 2;
    OutcomeKey out;
    character_.ChooseReactionResponse(&out, 0);
    EXPECT_EQ(out.key, 0x26c6cf03380bb6b1u);
    character_.activeModuleIndex = 1;
    character_.ChooseReactionResponse(&out, 0);
    // Only a difference is required, because the key returned then depends on the character's
    // other inputs and is not the point here.
    EXPECT_NE(out.key, 0x26c6cf03380bb6b1u);
}

struct PermissionCase {
    bool basePermits;
    int32_t controlMode;
    uint8_t flagsB;
    bool moduleAnswers;
    bool expected;
};

// A permission from the base stands whatever the mode. After a refusal, mode 0 permits, mode 1
// refuses only when bits 0x02 and 0x04 are both set, and mode 2 leaves it to the module. Flags of
// 0x06 are therefore refused in mode 1, while 0x02 or 0x04 alone is permitted.
TEST_F(VariantEDecisionTest, AnActionTheBaseRefusesIsPermittedByControlMode) {
    const PermissionCase cases[] = {
        {true, 1, 0x06, false, true},  {false, 0, 0x06, false, true}, {false, 1, 0x06, false, false},
        {false, 1, 0x02, false, true}, {false, 1, 0x04, false, true}, {false, 2, 0x00, false, false},
        {false, 2, 0x00, true, true},
    };
    character_.activeModule = &module_;
    for (const PermissionCase& k : cases) {
        entry_.controlMode = k.controlMode;
        character_.variantFlagsB = k.flagsB;
        module_.answers.clear();
        // The list was cleared just above, so the module answers the permission query only in the
        // case that asks for it.
        if (k.moduleAnswers) module_.answers.push_back(0x593d57fc7676d468);
        EXPECT_EQ(character_.IsActionPermitted(k.basePermits), k.expected)
            << k.basePermits << " mode " << k.controlMode << " flags " << int{k.flagsB};
    }
}

// Candidates 0 to 2 name the entities of the table.
class HandleTable : public IndexedHandleOwner {
public:
    // An index of 3 or more gives null, and the generation is ignored, so a key resolves by its
    // index alone.
    const EntityHandle* LookUp(uint16_t index, uint16_t /*generation*/) const override {
        return index < 3 ? &handles[index] : nullptr;
    }
    EntityHandle handles[3];
};

class PrimaryKeyRecord : public variant_e_test::SceneRecord {
public:
    IndexedHandle GetIndexKey() const override { return key; }
    IndexedHandle key;
};

TEST_F(VariantEDecisionTest, ThePrimaryRecordsCandidateNeverDisplacesACheaperOrEqualChoice) {
    WorldEntity entities[3];
    HandleTable table;
    CandidateRecord candidates[3];
    // Each candidate names its entity through the table, not directly. Emptying the table later
    // makes all three go dead without touching the candidates.
    for (uint16_t i = 0; i < 3; ++i) {
        table.handles[i] = entities[i].GetHandle();
        candidates[i].handle = IndexedHandle{&table, i, 1};
    }
    PrimaryKeyRecord primary;
    // The primary record names candidate 1, so the cost rows below are chosen around index 1:
    // equal to the best, dearer than it, and the best itself.
    primary.key = candidates[1].handle;
    knowledge_.primary = &primary;

    const float equal[3] = {2.0f, 2.0f, 3.0f};
    int32_t chosen = -1;
    EXPECT_TRUE(character_.SelectCandidate(0, candidates, equal, 3, &chosen));
    EXPECT_EQ(chosen, 0) << "the base's first of equal costs stands";
    const float dearer[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(character_.SelectCandidate(0, candidates, dearer, 3, &chosen));
    EXPECT_EQ(chosen, 0);
    const float cheapest[3] = {3.0f, 1.0f, 2.0f};
    EXPECT_TRUE(character_.SelectCandidate(0, candidates, cheapest, 3, &chosen));
    EXPECT_EQ(chosen, 1) << "the record's own candidate";

    // The lookups still succeed but yield empty handles. Without a live candidate the call fails
    // and also resets the choice from 1 to -1, so the old index cannot be used by mistake.
    table.handles[0] = table.handles[1] = table.handles[2] = EntityHandle{};
    EXPECT_FALSE(character_.SelectCandidate(0, candidates, equal, 3, &chosen)) << "none is live";
    EXPECT_EQ(chosen, -1);
}

TEST_F(VariantEDecisionTest, MayNotActGivesTheClassReasonAndTheRecordSourceIsOfKind2) {
    StateKeyRecord record;
    record.key = 0x1234;
    // The reason is given twice, as the result and in the record, where it replaces the old key
    // 0x1234.
    EXPECT_EQ(character_.CheckMayAct(&record, 0, 0), CharacterVariantE::kMayNotActReason);
    EXPECT_EQ(record.key, CharacterVariantE::kMayNotActReason);

    RecordSource source;
    character_.FillRecordSource(&source, 0, 0);
    EXPECT_EQ(source.kind, 2);
    // A null record source must be accepted and skipped; the test passes if the call returns.
    character_.FillRecordSource(nullptr, 0, 0);
}

struct RateCase {
    uint32_t count;
    float period;
    float expected;
};

TEST_F(VariantEDecisionTest, SmallAnswersReadTheEntryAndFlags) {
    // The rate is count divided by period: 6 / 2.0 = 3. A period of zero or less gives 0, which
    // avoids a division by zero and a negative rate.
    const RateCase rates[] = {{6, 2.0f, 3.0f}, {6, 0.0f, 0.0f}, {0, 2.0f, 0.0f}, {6, -1.0f, 0.0f}};
    for (const RateCase& k : rates) {
        entry_.rateCount = k.count;
        entry_.ratePeriod = k.period;
        EXPECT_FLOAT_EQ(character_.GetEntryRate(), k.expected) << k.count << "/" << k.period;
    }

    entry_.rangeLowA = 1.0f;
    entry_.rangeHighA = 2.0f;
    entry_.rangeLowB = 3.0f;
    entry_.rangeHighB = 4.0f;
    // The switch from the low to the high value lies between levels 2 and 3, so both neighbours
    // are tested along with a value further out on each side.
    for (int32_t level : {0, 2, 3, 5}) {
        LevelSettings::SetLevelSetting(level);
        const bool high = level >= 3;
        EXPECT_FLOAT_EQ(character_.GetLevelRangeA(), high ? 2.0f : 1.0f) << level;
        EXPECT_FLOAT_EQ(character_.GetLevelRangeB(), high ? 4.0f : 3.0f) << level;
    }
    // Setting 6 stands for the smallest of the categories' levels.
    LevelSettings::SetLevelSetting(LevelSettings::kPerCategory);
    // With all categories at 4 the smallest is 4 and the high value applies. Lowering just
    // category 2 to 1 makes the smallest 1, so range B falls back to 3.0.
    for (int32_t category = 0; category < LevelSettings::kCategoryCount; ++category)
        LevelSettings::SetCategoryLevel(category, 4);
    EXPECT_FLOAT_EQ(character_.GetLevelRangeA(), 2.0f);
    LevelSettings::SetCategoryLevel(2, 1);
    EXPECT_FLOAT_EQ(character_.GetLevelRangeB(), 3.0f);
    // The level settings are shared by the whole process, so they are put back for the tests that
    // follow.
    LevelSettings::Reset();

    character_.variantFlagsA = 0;
    character_.SetSpawnOptionB(true);
    EXPECT_TRUE(character_.IsSpawnOptionB());
    EXPECT_FALSE(character_.IsSpawnOptionA());
    // Setting A and clearing B one after the other shows that the options are separate bits: the
    // byte ends up holding A alone.
    character_.SetSpawnOptionA(true);
    character_.SetSpawnOptionB(false);
    EXPECT_EQ(character_.variantFlagsA, CharacterVariantE::kOptionA);
    // Bit 0x40 is there to be preserved: setting bit 0 must give 0x41, not 0x01.
    character_.variantFlagsB = 0x40;
    character_.SetFlagB0(true);
    EXPECT_EQ(character_.variantFlagsB, 0x41);

    // With no entry selected, only the movement mode can make the answer true.
    character_.selectedEntry = 0;
    character_.movementMode = 4;
    EXPECT_TRUE(character_.IsSelectedOrMode4());
    character_.movementMode = 0;
    EXPECT_FALSE(character_.IsSelectedOrMode4());
}

}  // namespace

namespace {

struct BlockSizeCase {
    int32_t typeCode;
    bool listed;
    int32_t expected;
};

TEST_F(VariantEDecisionTest, TheBlockSizeIsFourBytesAWordOfTheKindsCountOrTheTypeKindsDefault) {
    // A listed count decides whatever the type code: 5 words x 4 bytes = 20. Without one, kinds 4,
    // 6 and 8 give 68, kind 7 gives 64, and the others tested give 52.
    const BlockSizeCase cases[] = {{6, true, 20},  {3, true, 20},  {4, false, 68}, {6, false, 68},
                                   {8, false, 68}, {7, false, 64}, {3, false, 52}, {5, false, 52}};
    character_.kindId = 0x6b1d;
    for (const BlockSizeCase& c : cases) {
        // The counts are shared and keyed by kind, so a count from an earlier case would make an
        // unlisted case look listed.
        EntityKindCounts::Reset();
        if (c.listed) {
            ASSERT_TRUE(EntityKindCounts::Set(0x6b1d, 5));
        }
        EntityKindCounts::Set(0x7777, 9);  // another kind's count is never read
        type_.typeCode = c.typeCode;
        EXPECT_EQ(character_.GetBlockSize(), c.expected) << c.typeCode << (c.listed ? " listed" : "");
    }
    EntityKindCounts::Reset();
    EXPECT_EQ(CharacterVariantE::StaticType(), character_.typeRecord);
    int32_t value = 0;
    EXPECT_EQ(character_.Self(&value), &value);
}

TEST_F(VariantEDecisionTest, ThePresenceRecordIsTakenOnceMarkedAndGoesBackWithTheCharacter) {
    // The pool is shared, and the taken counts below are absolute, so it has to start empty.
    PresencePool::Reset();
    {
        // The inner scope ends the character's life before the last check, since its destructor is
        // what gives the record back.
        CharacterVariantE e;
        e.scriptId = 0xabc;
        e.team = 6;
        SpawnResult result;
        // A stale code shows that success writes 0 instead of leaving the field alone.
        result.code = 9;
        e.AcquirePresenceRecord(&result);
        EXPECT_EQ(result.code, 0);
        ASSERT_NE(e.ownPresence, nullptr);
        // The general pointer refers to the words inside the character's own record, so it is
        // valid only as long as that record is held.
        EXPECT_EQ(e.presenceRecord, e.ownPresence->words);
        EXPECT_EQ(e.ownPresence->words[0], PresencePoolRecord::kTakenBit | CharacterVariantE::kPresenceFlag);
        EXPECT_EQ(e.ownPresence->words[1], 0xabcu);
        EXPECT_EQ(e.ownPresence->team, 6);
        EXPECT_FLOAT_EQ(e.ownPresence->level, CharacterVariantE::kPresenceLevel);
        PresencePoolRecord* first = e.ownPresence;
        // Acquiring again must not take a second record, because the first would then be lost to
        // the pool when the pointer is overwritten.
        e.AcquirePresenceRecord(&result);
        EXPECT_EQ(e.ownPresence, first) << "a second entry keeps the record it has";
        EXPECT_EQ(PresencePool::TakenCount(), 1);
    }
    EXPECT_EQ(PresencePool::TakenCount(), 0);
}

// Records what it re-bound to; its engine entry step may be refused.
class RebindingVariantE : public CharacterVariantE {
public:
    // Zero lets the entry go on; other values stand for a refusal by the engine step.
    int32_t RunEngineEnterStep(const void* /*placement*/) override { return refusal; }
    void RebindFromName(void* record) override {
        rebound = record;
        ++rebinds;
    }
    int32_t refusal = 0;
    void* rebound = nullptr;
    int32_t rebinds = 0;
};

TEST_F(VariantEDecisionTest, EnteringTheWorldRebindsToTheRecordFiledUnderTheScriptIdUnlessRefused) {
    RebindingVariantE e;
    e.clock = &clock_;
    e.scriptId = 0x5e0a;
    // Only the address of this variable matters: it is the record that the rebinding must receive.
    int32_t filed = 0;
    PhaseResult result;

    e.OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(e.rebinds, 0) << "nothing filed under the id";

    NameRegistry::Register(0x5e0a, &filed);
    // The record is already filed at this point, so the missing rebind is due to the refusal and
    // not to a failed lookup.
    e.refusal = 1;  // the smallest refusal
    e.OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(result.code, 1) << "the base's refusal is answered unchanged";
    EXPECT_EQ(e.rebinds, 0);

    e.refusal = 0;
    // The detail is made non-null beforehand so that the check can see a successful entry clear
    // it.
    result.detail = &filed;
    e.OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_EQ(e.rebinds, 1);
    EXPECT_EQ(e.rebound, &filed);
    // The registry points at a local variable, so the name is removed before that variable goes
    // out of scope.
    NameRegistry::Unregister(0x5e0a);
}

}  // namespace

namespace {

struct DistanceCase {
    const char* what;
    int32_t typeCode;
    bool useModule;
    bool moduleSaysNone;
    bool ownSettings;  // settings filed under the character's own key, else the fallback's
    bool curve;        // the settings have a range curve
    bool player;       // a player character stands 6 away
    bool expected;
    float value;  // what *out holds after; the base left 7
};

TEST_F(VariantEDecisionTest, AKindSixCharactersDistanceValueIsItsRangeCurveAtThePlayersDistance) {
    // The curve rises in a straight line from 0 to 1 over a distance of 10, so a player 6 away
    // gives 0.6. The fallback's curve is twice as steep and gives 1.2, which makes the settings in
    // use readable from the result.
    const CurvePoint points[] = {{0.0f, 0.0f}, {10.0f, 1.0f}};
    const Curve curve{points, 2};
    SignalSettingsRecord own{};
    own.randomRangeCurve = &curve;
    SignalSettingsRecord fallback{};
    const CurvePoint doubled[] = {{0.0f, 0.0f}, {10.0f, 2.0f}};
    const Curve fallbackCurve{doubled, 2};
    // Two outcomes must be kept apart. Another kind, or settings without a curve, leave the 7 and
    // answer true; a module that says none, or a missing player, writes 0 and answers false.
    const DistanceCase cases[] = {
        {"not kind 6: the base's value", 5, false, false, true, true, true, true, 7.0f},
        {"the module says none", 6, true, true, true, true, true, false, 0.0f},
        {"the module is not asked", 6, false, true, true, true, true, true, 0.6f},
        {"the fallback settings", 6, false, false, false, true, true, true, 1.2f},
        {"settings without a curve", 6, false, false, true, false, true, true, 7.0f},
        {"no player character", 6, false, false, true, true, false, false, 0.0f},
    };
    character_.signalSettingsKey = 0x5e77;
    player_.transform.position = Vec4{0.0f, 0.0f, 6.0f, 1.0f};
    character_.activeModule = &module_;
    // The module would answer "none" in every case, so a case that passes false for useModule
    // proves that it was not asked.
    module_.answers = {CharacterVariantE::kNoDistanceValueQuery};
    for (const DistanceCase& c : cases) {
        type_.typeCode = c.typeCode;
        own.randomRangeCurve = c.curve ? &curve : nullptr;
        fallback.randomRangeCurve = c.curve ? &fallbackCurve : nullptr;
        // Filing null under the character's own key counts as having no settings there, which
        // sends the lookup on to the fallback key.
        NameRegistry::Register(0x5e77, c.ownSettings ? &own : nullptr);
        NameRegistry::Register(CharacterVariantE::kFallbackSignalSettings, &fallback);
        SetPlayerCharacter(c.player ? &player_ : nullptr);
        float value = 7.0f;
        EXPECT_EQ(character_.EvaluateDistanceValue(&value, c.useModule), c.expected) << c.what;
        EXPECT_FLOAT_EQ(value, c.value) << c.what;
    }
    NameRegistry::Unregister(0x5e77);
    NameRegistry::Unregister(CharacterVariantE::kFallbackSignalSettings);
}

// A character of a tag set the test names.
class TaggedVariantE : public CharacterVariantE {
public:
    uint64_t QueryTagSet() const override { return tagSet; }
    uint64_t tagSet = 0;
};

TEST_F(VariantEDecisionTest, TheFourTagIdsFollowTheBasesOnlyForTheirTagSetAndNeverPastTheCapacity) {
    TaggedVariantE e;
    uint64_t ids[6] = {0x1, 0, 0, 0, 0, 0};
    EXPECT_EQ(e.AppendTagIds(ids, 1, 6), 1) << "no tag set";
    // One above the expected id checks for an exact match and not a range or a mere non-zero
    // value.
    e.tagSet = CharacterVariantE::kFourTagSet + 1;
    EXPECT_EQ(e.AppendTagIds(ids, 1, 6), 1) << "another tag set";
    e.tagSet = CharacterVariantE::kFourTagSet;
    // The arguments are the list, the count already in it and its capacity; the result is the new
    // count. One id plus four gives 5, and the first id is left in place.
    ASSERT_EQ(e.AppendTagIds(ids, 1, 6), 5);
    EXPECT_EQ(ids[0], 0x1u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ids[1 + i], CharacterVariantE::kFourTagIds[i]) << i;
    // The slot just past the reduced capacity is zeroed to catch an overrun. With 1 id present and
    // room for 4, three are added at indices 1 to 3 and index 4 must stay 0.
    ids[4] = 0;
    EXPECT_EQ(e.AppendTagIds(ids, 1, 4), 4) << "three fit";
    EXPECT_EQ(ids[4], 0u);
    EXPECT_EQ(e.AppendTagIds(ids, 6, 6), 6) << "a full list stays full";
}

TEST_F(VariantEDecisionTest, TheFixedAnswersGiveTheirValuesThroughTheOutAndAsResults) {
    int32_t out = -1;
    EXPECT_EQ(*character_.GetFixedTwo(&out), 2);
    EXPECT_EQ(*character_.GetFixedZero(&out), 0);
    EXPECT_EQ(character_.GetFixedOne(), 1);
    // The slot is reset because the earlier calls wrote to it; otherwise a call that wrote nothing
    // could go unnoticed.
    out = -1;
    EXPECT_EQ(character_.GetSecondFixedTwo(&out), &out);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(character_.GetFixedTwoValue(), 2);
    EXPECT_FALSE(character_.AnswersFalseA());
    EXPECT_FALSE(character_.AnswersFalseB());
    EXPECT_TRUE(character_.AnswersTrue());
}

TEST_F(VariantEDecisionTest, AScaledRangeIsTheBasesRangeTimesTheTiersRangeScale) {
    TierRecord4 tier{};
    tier.reachScale = 1.5f;
    SetTierRecord4(0, &tier);
    // The result is 4.0 x 1.5 = 6.0; the second argument, 9.0, has no part in it.
    EXPECT_FLOAT_EQ(character_.GetScaledRange(4.0f, 9.0f), 6.0f);
    // Setting null removes the local record before it goes out of scope. The getter still returns
    // a usable record afterwards, so the expected value is computed from its scale and not from a
    // fixed number.
    SetTierRecord4(0, nullptr);
    EXPECT_FLOAT_EQ(character_.GetScaledRange(4.0f, 9.0f), 4.0f * GetTierRecord4()->reachScale);
}

}  // namespace

namespace {

// Entities are visible while the knowledge's records list any, never under a blind module.
TEST_F(VariantEDecisionTest, VisibleEntitiesAreTheKnowledgesRecordsUnlessABlindModuleIsActive) {
    ListedKnowledge listed;
    SensedEntry entry;
    character_.knowledge = &listed;
    EXPECT_FALSE(character_.HasVisibleEntities(0, 0, 0)) << "no records";
    listed.entries.push_back(&entry);
    EXPECT_TRUE(character_.HasVisibleEntities(0, 0, 0));
    character_.activeModule = &module_;
    // The module's name id is overwritten in the loop below, so the original is kept to be
    // restored.
    const uint64_t ownId = module_.nameId;
    EXPECT_TRUE(character_.HasVisibleEntities(0, 0, 0)) << "another module";
    // The record stays listed throughout, so each false answer comes from the module's id alone.
    for (uint64_t blind : CharacterVariantE::kBlindModules) {
        module_.nameId = blind;
        EXPECT_FALSE(character_.HasVisibleEntities(0, 0, 0)) << std::hex << blind;
    }
    module_.nameId = ownId;
    // The character is pointed back at the scene's knowledge before the local one is destroyed.
    character_.knowledge = &knowledge_;
}

}  // namespace
