/*
 * These tests check how option records and side-wide operations read and write two global
 * parameter tables. A record names a side and a kind: kind 0 sets a side's value in table A, kinds
 * 1 and 2 set its companion integers, and kinds 3 and 4 set keys in table B. Applying a record
 * acts as a toggle, and IsOptionRecordApplied tells which state it is in. The tables are
 * process-wide, so the fixture registers definitions and initialises both tables before use, then
 * releases them. Tests that loop over cases repeat that cycle by hand for each case.
 */
#include "options/game_options.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "options/options_services.h"
#include "options/parameter_table.h"
#include "options/unlock_lists.h"
#include "options/unlock_state.h"

namespace {

// Both sample values are nonzero because zero means an empty parameter throughout these tests.
constexpr uint64_t kChoice = 0x7101;
constexpr uint64_t kPreset = 0x7201;
// Table B's side keys: kind 3 and kind 4 of each side, then the two more each side clears.
constexpr uint64_t kKind3Side0 = 0x226cdcf298320a8c;
constexpr uint64_t kKind3Side1 = 0x70ba08b56a9b22dd;
constexpr uint64_t kKind4Side0 = 0xe2894bc89a31fefb;
constexpr uint64_t kKind4Side1 = 0x6f9e0b5e4629587b;
constexpr uint64_t kMoreSide0[2] = {0xd5faf4a8f770dab0, 0xedb78c8290e58d29};
constexpr uint64_t kMoreSide1[2] = {0xde27bcb4523cc830, 0x7bc878d925393ea9};

// Definitions for both tables, kept together because they point at one another: each table points
// to an array, and the array to the parameters beside it. A copy would still point into the
// original object, so an instance should stay where it was created.
struct Definitions {
    ParameterDefinition side0{"side 0", kSideParameter0, nullptr, 0};
    ParameterDefinition side1{"side 1", kSideParameter1, nullptr, 0};
    const ParameterDefinition* aParameters[2] = {&side0, &side1};
    TableDefinition a{aParameters, 2};

    ParameterDefinition b0{"kind 3 side 0", kKind3Side0, nullptr, 0};
    ParameterDefinition b1{"kind 3 side 1", kKind3Side1, nullptr, 0};
    ParameterDefinition b2{"kind 4 side 0", kKind4Side0, nullptr, 0};
    ParameterDefinition b3{"kind 4 side 1", kKind4Side1, nullptr, 0};
    ParameterDefinition b4{"more side 0", kMoreSide0[0], nullptr, 0};
    ParameterDefinition b5{"more side 0", kMoreSide0[1], nullptr, 0};
    ParameterDefinition b6{"more side 1", kMoreSide1[0], nullptr, 0};
    ParameterDefinition b7{"more side 1", kMoreSide1[1], nullptr, 0};
    const ParameterDefinition* bParameters[8] = {&b0, &b1, &b2, &b3, &b4, &b5, &b6, &b7};
    TableDefinition b{bParameters, 8};
};

class OptionRecords : public ::testing::Test {
protected:
    // Init receives only a key and not the definition, so the definitions have to be registered
    // under those keys first.
    void SetUp() override {
        NameRegistry::Register(kParameterTableAKey, &defs_->a);
        NameRegistry::Register(kParameterTableBKey, &defs_->b);
        ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
        ParameterTable::Init(&ParameterTableB, kParameterTableBKey, &ParameterTableBInstance);
    }
    // Undoes SetUp in reverse: the tables are released while their definitions are still
    // registered and alive. Some tests also call this directly, so it must leave things ready for
    // another SetUp.
    void TearDown() override {
        ParameterTable::Release(&ParameterTableA);
        ParameterTable::Release(&ParameterTableB);
        NameRegistry::Reset();
    }

    // Every side key of both tables holds a value.
    void FillBothSides() {
        // Companion integers are indexed by side number, whereas values in table A are addressed
        // by the side's key. Everything written here is nonzero, so a later zero proves that
        // something was cleared.
        for (int32_t side = 0; side < 2; ++side) {
            ParameterTableA.SetValue(side == 0 ? kSideParameter0 : kSideParameter1, kChoice, true);
            ParameterTableA.companionInt1[side] = 4;
            ParameterTableA.companionInt2[side] = 5;
        }
        for (const ParameterDefinition* parameter : defs_->bParameters)
            ParameterTableB.SetValue(parameter->key, kPreset, true);
    }

    // Heap storage gives the definitions a fixed address for the fixture's lifetime. The registry
    // is handed pointers into this object, and it is destroyed only after TearDown has run.
    std::unique_ptr<Definitions> defs_ = std::make_unique<Definitions>();
    ScopedAssertThrow assertThrow_;
};

// Runs each kind through a full toggle: not applied, applied with its value readable, then cleared
// by the second call. For the kind 1 row, the record carries side 1 and integer 6, so side 1's
// first companion integer reads 6 after one call and 0 after two.
TEST_F(OptionRecords, ApplyingARecordTwiceSetsThenClearsItsParameter) {
    struct Case {
        const char* name;
        OptionRecord record;
        uint64_t (*read)();
        uint64_t set;
    };
    // The record fields run in this order: table A value, side, kind, first integer, second
    // integer, clear-only flag, table B value. The readers capture nothing, since the tables are
    // global, and so convert to plain function pointers.
    const Case cases[] = {
        {"kind 0 side 0",
         {kChoice, 0, 0, 0, 0, 0, 0},
         [] { return ParameterTableA.GetRequestedValue(kSideParameter0); },
         kChoice},
        {"kind 0 side 1",
         {kChoice, 1, 0, 0, 0, 0, 0},
         [] { return ParameterTableA.GetRequestedValue(kSideParameter1); },
         kChoice},
        {"kind 1",
         {0, 1, 1, 6, 0, 0, 0},
         [] { return static_cast<uint64_t>(ParameterTableA.GetCompanionInt1(kSideParameter1)); },
         6},
        {"kind 2",
         {0, 0, 2, 0, 7, 0, 0},
         [] { return static_cast<uint64_t>(ParameterTableA.GetCompanionInt2(kSideParameter0)); },
         7},
        {"kind 3 side 0",
         {0, 0, 3, 0, 0, 0, kPreset},
         [] { return ParameterTableB.GetValue(kKind3Side0); },
         kPreset},
        {"kind 4 side 1",
         {0, 1, 4, 0, 0, 0, kPreset},
         [] { return ParameterTableB.GetValue(kKind4Side1); },
         kPreset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case empty tables, so a value left by the previous case can't make this
        // record look applied. The framework's own TearDown then handles the last SetUp.
        TearDown();
        SetUp();
        EXPECT_FALSE(IsOptionRecordApplied(&c.record));
        GlobalUnlockState.ApplyOptionRecord(&c.record);
        EXPECT_EQ(c.read(), c.set);
        EXPECT_TRUE(IsOptionRecordApplied(&c.record));
        GlobalUnlockState.ApplyOptionRecord(&c.record);
        EXPECT_EQ(c.read(), 0u);
    }
}

TEST_F(OptionRecords, AClearOnlyRecordClearsAndCountsAsAppliedOnceItsParameterIsEmpty) {
    struct Case {
        const char* name;
        OptionRecord record;
        uint64_t (*read)();
    };
    const Case cases[] = {
        {"kind 0",
         {kChoice, 0, 0, 0, 0, 1, 0},
         [] { return ParameterTableA.GetRequestedValue(kSideParameter0); }},
        {"kind 3", {0, 0, 3, 0, 0, 1, kPreset}, [] { return ParameterTableB.GetValue(kKind3Side0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        FillBothSides();
        // The stored values differ from the record's by one, 0x7102 against 0x7101 and 0x7202
        // against 0x7201. A clear-only record must remove whatever is there without matching it,
        // and it counts as applied only when the parameter is empty.
        ParameterTableA.SetValue(kSideParameter0, kChoice + 1, true);
        ParameterTableB.SetValue(kKind3Side0, kPreset + 1, true);
        EXPECT_FALSE(IsOptionRecordApplied(&c.record)) << "a value other than the record's is there";
        GlobalUnlockState.ApplyOptionRecord(&c.record);
        EXPECT_EQ(c.read(), 0u);
        EXPECT_TRUE(IsOptionRecordApplied(&c.record));
    }
}

TEST_F(OptionRecords, ARecordOfValueZeroOnlyClears) {
    // The clear-only flag is 0 in both records. The zero value alone makes them clear, since
    // storing zero and emptying a parameter come to the same thing.
    const OptionRecord kind0 = {0, 0, 0, 0, 0, 0, 0};
    const OptionRecord kind4 = {0, 0, 4, 0, 0, 0, 0};
    FillBothSides();
    ParameterTableA.SetValue(kSideParameter0, kChoice, true);
    GlobalUnlockState.ApplyOptionRecord(&kind0);
    GlobalUnlockState.ApplyOptionRecord(&kind4);
    EXPECT_EQ(ParameterTableA.GetRequestedValue(kSideParameter0), 0u);
    EXPECT_EQ(ParameterTableB.GetValue(kKind4Side0), 0u);
}

TEST_F(OptionRecords, ANullOrUnknownRecordIsNotAppliedAndChangesNothing) {
    FillBothSides();
    // Kind 5 lies just past the handled kinds 0 to 4. The other payload fields are nonzero and the
    // integers differ from the filled 4 and 5, so treating it as a kind 1 record would turn the 4
    // checked below into 1.
    const OptionRecord unknown = {kChoice, 0, 5, 1, 1, 0, kPreset};
    EXPECT_FALSE(IsOptionRecordApplied(nullptr));
    EXPECT_FALSE(IsOptionRecordApplied(&unknown));
    GlobalUnlockState.ApplyOptionRecord(nullptr);
    GlobalUnlockState.ApplyOptionRecord(&unknown);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0), kChoice);
    EXPECT_EQ(ParameterTableA.GetCompanionInt1(kSideParameter0), 4);
}

// Each side key that keeps a value keeps the sides it belongs to from being clear.
TEST_F(OptionRecords, SidesAreClearOnlyWhenEveryKeyOfTheSideIsEmpty) {
    struct Case {
        const char* name;
        void (*fill)();
        bool side0;
        bool side1;
    };
    // Each row fills at most one value, so a false result can be traced to that entry alone. The
    // two flags are the expected answers for side 0 and side 1 when asked separately.
    const Case cases[] = {
        {"nothing", [] {}, true, true},
        {"A side 0", [] { ParameterTableA.SetValue(kSideParameter0, kChoice, true); }, false, true},
        {"A side 0 integer 1", [] { ParameterTableA.companionInt1[0] = 1; }, false, true},
        {"A side 0 integer 2", [] { ParameterTableA.companionInt2[0] = 1; }, false, true},
        {"B kind 3 side 0", [] { ParameterTableB.SetValue(kKind3Side0, kPreset, true); }, false, true},
        {"B kind 4 side 0", [] { ParameterTableB.SetValue(kKind4Side0, kPreset, true); }, false, true},
        {"A side 1", [] { ParameterTableA.SetValue(kSideParameter1, kChoice, true); }, true, false},
        {"A side 1 integer 1", [] { ParameterTableA.companionInt1[1] = 1; }, true, false},
        {"A side 1 integer 2 is not looked at", [] { ParameterTableA.companionInt2[1] = 1; }, true, true},
        {"B kind 3 side 1", [] { ParameterTableB.SetValue(kKind3Side1, kPreset, true); }, true, false},
        {"B kind 4 side 1", [] { ParameterTableB.SetValue(kKind4Side1, kPreset, true); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.fill();
        EXPECT_EQ(AreSideParametersClear(false, 0), c.side0);
        EXPECT_EQ(AreSideParametersClear(false, 1), c.side1);
        // With the first argument true both sides are checked and the side number makes no
        // difference. For "A side 0 integer 1", side 0 alone gives false, side 1 alone gives true,
        // and both together give false whichever number is passed.
        EXPECT_EQ(AreSideParametersClear(true, 0), c.side0 && c.side1);
        EXPECT_EQ(AreSideParametersClear(true, 1), c.side0 && c.side1);
    }
}

// The first flag selects both sides and overrides the second. Without it, the second flag chooses
// the side: false clears side 0 and true clears side 1. So two false flags still clear side 0 and
// do not mean "nothing".
TEST_F(OptionRecords, ClearingSidesTakesSideZeroUnlessOnlySideOneIsAskedFor) {
    struct Case {
        bool first;
        bool second;
        bool side0Cleared;
        bool side1Cleared;
    };
    // The braced list lives until the loop ends, so holding each case by reference is valid.
    for (const Case& c : {Case{false, false, true, false}, Case{true, false, true, true},
                          Case{false, true, false, true}, Case{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << ", second " << c.second);
        TearDown();
        SetUp();
        FillBothSides();
        ClearSideParameters(c.first, c.second);
        // Comparing "is zero" with the expected flag checks both directions: a selected side must
        // be emptied, and the other must keep its filled value. With flags false and true, side 0
        // still holds kChoice, 4 and 5.
        EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0) == 0, c.side0Cleared);
        EXPECT_EQ(ParameterTableA.GetCompanionInt1(kSideParameter0) == 0, c.side0Cleared);
        EXPECT_EQ(ParameterTableA.GetCompanionInt2(kSideParameter0) == 0, c.side0Cleared);
        // Clearing reaches four table B keys per side: those of kinds 3 and 4 and two more that no
        // record in these tests addresses.
        for (uint64_t key : {kKind3Side0, kKind4Side0, kMoreSide0[0], kMoreSide0[1]})
            EXPECT_EQ(ParameterTableB.GetValue(key) == 0, c.side0Cleared) << std::hex << key;
        EXPECT_EQ(ParameterTableA.GetValue(kSideParameter1) == 0, c.side1Cleared);
        for (uint64_t key : {kKind3Side1, kKind4Side1, kMoreSide1[0], kMoreSide1[1]})
            EXPECT_EQ(ParameterTableB.GetValue(key) == 0, c.side1Cleared) << std::hex << key;
    }
}

}  // namespace
