/*
 * Spawns characters of the D, C1 and A2 variants through one fixture and checks what each adds to
 * its base: keys, tuning, point tables, carrier notices, readiness, area slots, move requests and
 * markers. Most tests spawn a character, set its fields or a global by hand, call one method and
 * compare the result, often over a table of named cases. Characters stay with the fixture until it
 * is torn down, so a test that lends one a local object takes the pointer or handle back before
 * returning. Globals such as the session kind, the navigation mesh and the mode flag outlive a
 * test, so they are put back as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_type_ref.h"
#include "character/class/item_records.h"
#include "character/class/scalar_source.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variant_finals.h"
#include "character/variants/character_variant_finals_ca.h"
#include "character/variants/tests/variant_fixture.h"
#include "engine/actors/carrier_objects.h"
#include "engine/actors/presence_areas.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/animation_set.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/session_kind.h"
#include "engine/data/asset_lookup.h"
#include "engine/data/asset_resolve_record.h"
#include "engine/data/data_ref.h"
#include "engine/data/global_switch.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/engine_markers.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_class_names.h"
#include "engine/world/world.h"
#include "gameplay/area_registry.h"
#include "world/tests/population_fixture.h"

namespace {

// The base fixture supplies the spawn parameters, the clock and the list of owned characters; this
// class adds a skeleton, the spawn helpers and an area registry emptied before and after each
// test. Its members are public because the free template functions below call Spawned through a
// pointer to the fixture.
class FinalClassTest : public VariantFixture {
public:
    void SetUp() override {
        VariantFixture::SetUp();
        AreaRegistry::Reset(AreaRegistry::Get());
    }
    // The characters go first, while the area registry and everything the base fixture set up are
    // still in place. The base's TearDown comes last, mirroring SetUp, where it comes first.
    void TearDown() override {
        owned_.clear();
        AreaRegistry::Reset(AreaRegistry::Get());
        VariantFixture::TearDown();
    }
    // Pass describe as false when the test has already described params_ and then changed it;
    // describing again here would work over those changes. The result code is left to the caller,
    // so this also serves spawns that are meant to fail.
    template <typename T>
    T* SpawnOne(SpawnResult* result, bool describe = true) {
        if (describe) SpawnDataFixture::Describe(&params_, T::kTypeHash, 0);
        T* character = Own<T>();
        // The clock and skeleton are handed over before SpawnInit runs, and tests that spawn by
        // hand keep the same order.
        PrepareForSpawn(character, &clock_, bones_.Get());
        character->SpawnInit(result, &params_.parameters);
        return character;
    }
    template <typename T>
    T* Spawned() {
        // For tests that need a working character and have no interest in the spawn itself. A
        // failed spawn is reported with EXPECT because ASSERT cannot be used in a function that
        // returns a value, so the test carries on with the character it got.
        SpawnResult result;
        T* character = SpawnOne<T>(&result);
        EXPECT_EQ(result.code, 0);
        return character;
    }

    // Lent to each character this fixture spawns. Members of a derived class are destroyed before
    // those of its base, so the characters have to be cleared in TearDown, while this skeleton
    // still exists.
    RigSkeleton bones_;
};

// Each final class answers its own keys and tuning and fills its stance profile's key words.
template <typename T>
void ExpectAnswers(FinalClassTest* test) {
    // The same checks run for many classes, so the type hash in the trace is what tells which one
    // failed.
    SCOPED_TRACE(T::kTypeHash);
    T* d = test->Spawned<T>();
    uint64_t key = 0;
    EXPECT_EQ(*d->GetClassKey(&key), T::kClassKey);
    EXPECT_EQ(*d->GetTypeNameKey(&key), T::kTypeNameKey);
    EXPECT_FLOAT_EQ(d->GetClassTuning(), T::kTuning);
    // Word 4 is 1 for every class checked here, while words 9 and 10 come from the class's own
    // pair of profile keys.
    EXPECT_EQ(d->stanceProfile[4], 1u);
    EXPECT_EQ(d->stanceProfile[9], T::kProfileKeys[0]);
    EXPECT_EQ(d->stanceProfile[10], T::kProfileKeys[1]);
    EXPECT_EQ(d->classNames.typeNames[0], T::kTypeNameKey);
    EXPECT_EQ(d->classNames.typeNames[2], T::kTypeNameKey);
    EXPECT_NE(d->classNames.classRecord, nullptr);
    const ClassDescriptor* descriptor = T::Descriptor();
    // Compares addresses: the registry has to hand back the very descriptor the class returns, not
    // an equal one.
    EXPECT_EQ(TypeRegistry::Find(T::kTypeHash), descriptor);
    EXPECT_EQ(descriptor->registrationWord, 0xeb000u);
    EXPECT_EQ(descriptor->parentHash, CharacterVariantD::kTypeHash);
    EXPECT_NE(CharacterVariantD::Cast(d), nullptr) << "a final class is a thrower";
}

TEST_F(FinalClassTest, EveryFinalClassOverDAnswersItsOwnConstants) {
    ScopedAssertThrow assertThrow;
    ExpectAnswers<CharacterVariantD1>(this);
    ExpectAnswers<CharacterVariantD2>(this);
    ExpectAnswers<CharacterVariantD3>(this);
    ExpectAnswers<CharacterVariantD4>(this);
    ExpectAnswers<CharacterVariantD5>(this);
    ExpectAnswers<CharacterVariantD6>(this);
    ExpectAnswers<CharacterVariantD7>(this);
    ExpectAnswers<CharacterVariantD8>(this);
    ExpectAnswers<CharacterVariantD9>(this);
    ExpectAnswers<CharacterVariantD10>(this);
    ExpectAnswers<CharacterVariantD11>(this);
}

TEST_F(FinalClassTest, AFailedThrowerSpawnSetsNoClassRecordAndReadsNoByteAgain) {
    ScopedAssertThrow assertThrow;
    SpawnDataFixture::Describe(&params_, CharacterVariantD7::kTypeHash, 0);
    // The zero root is what makes this spawn fail. It is set after Describe, and SpawnOne is told
    // not to describe again, so the zero and the byte parameter below are still there when
    // SpawnInit runs.
    params_.parameters.behaviourRoot = 0;
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kSecondByteParameter,
                           TypedValue::MakeInt(7));
    SpawnResult result;
    CharacterVariantD7* d = SpawnOne<CharacterVariantD7>(&result, false);
    EXPECT_EQ(result.code, Character::kNoBehaviourRoot);
    EXPECT_EQ(d->classNames.classRecord, nullptr);
    EXPECT_EQ(d->classNames.typeNames[0], 0u);
    // The set does hold a 7 for this character, and a spawn that succeeds would put it in this
    // slot, as the next test shows. 255 is what a slot holds when nothing has been read into it.
    EXPECT_EQ(d->byteParameters[0], 255);
}

TEST_F(FinalClassTest, ByteParametersAreReadAgainFromTheParameterSet) {
    ScopedAssertThrow assertThrow;
    SpawnDataFixture::Describe(&params_, CharacterVariantD6::kTypeHash, 0);
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kSecondByteParameter,
                           TypedValue::MakeInt(7));
    SpawnResult result;
    CharacterVariantD6* d = SpawnOne<CharacterVariantD6>(&result, false);
    EXPECT_EQ(result.code, 0);
    // Slots fill in the order values are found, not by which parameter they came from. Only the
    // second parameter is set, so its 7 lands in slot 0 and slot 1 keeps 255.
    EXPECT_EQ(d->byteParameters[0], 7);
    EXPECT_EQ(d->byteParameters[1], 255);
}

TEST_F(FinalClassTest, BothByteParametersFillTheFirstSlotThenTheSecond) {
    ScopedAssertThrow assertThrow;
    SpawnDataFixture::Describe(&params_, CharacterVariantD6::kTypeHash, 0);
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kFirstByteParameter,
                           TypedValue::MakeInt(4));
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kSecondByteParameter,
                           TypedValue::MakeInt(7));
    SpawnResult result;
    CharacterVariantD6* d = SpawnOne<CharacterVariantD6>(&result, false);
    EXPECT_EQ(result.code, 0);
    // With both parameters present the first takes slot 0 and the second moves on to slot 1, so
    // the same 7 that stood in slot 0 in the previous test is now in slot 1.
    EXPECT_EQ(d->byteParameters[0], 4);
    EXPECT_EQ(d->byteParameters[1], 7);
}

TEST_F(FinalClassTest, InstancesShareTheirClassesPointTable) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD8* first = Spawned<CharacterVariantD8>();
    CharacterVariantD8* second = Spawned<CharacterVariantD8>();
    first->UpdateNamedPoints();
    // Read after the first instance's update, so the comparison below is the same whether that
    // update built the table or found it already there.
    const uint64_t built = FinalPointTable::BuiltCount();
    second->UpdateNamedPoints();
    EXPECT_EQ(FinalPointTable::BuiltCount(), built) << "the second instance builds nothing";
    EXPECT_EQ(first->pointSetHeader.records, second->pointSetHeader.records);
    // Count and mode are read from the header through NamedPointTable's accessors, while the
    // descriptor and options are plain fields.
    EXPECT_EQ(NamedPointTable::CountOf(&first->pointSetHeader), FinalPointTable::kCount);
    EXPECT_EQ(NamedPointTable::ModeOf(&first->pointSetHeader), FinalPointTable::kMode);
    EXPECT_EQ(first->pointSetHeader.descriptor, FinalPointTable::kDescriptor);
    EXPECT_EQ(first->pointSetHeader.options, 0x0f);
    CharacterVariantD9* other = Spawned<CharacterVariantD9>();
    other->UpdateNamedPoints();
    // The rise of exactly one needs D9's table to be still unbuilt when this update runs; a test
    // placed earlier that builds it would change the count.
    EXPECT_EQ(FinalPointTable::BuiltCount(), built + 1) << "another class builds its own";
    EXPECT_NE(other->pointSetHeader.records, first->pointSetHeader.records);
    const NamedPointRecord* table = other->pointSetHeader.records;
    EXPECT_EQ(table[0].name, 0u) << "record 1 keeps its static name";
    // Entries 11 and 16 carry the same name and differ in slot, 0 against -1, so a name alone does
    // not identify an entry of this table.
    EXPECT_EQ(table[11].name, table[16].name);
    EXPECT_EQ(table[16].slot, -1);
    EXPECT_EQ(table[11].slot, 0);
    EXPECT_EQ(table[14].flag, 1);
    EXPECT_EQ(table[0].constant[3], 0x3f);
}

// Asks for the table through the static PointTable, so no character is spawned. However the
// threads interleave, both must get the same address and the build count may rise by only one,
// which needs D10's table to be unbuilt at the start.
TEST_F(FinalClassTest, TwoThreadsBuildOneTable) {
    const uint64_t built = FinalPointTable::BuiltCount();
    const NamedPointRecord* seen[2] = {};
    // Each thread writes its own element, and both are joined before either is read, so the array
    // itself needs no lock.
    std::thread a([&seen] { seen[0] = CharacterVariantD10::PointTable(); });
    std::thread b([&seen] { seen[1] = CharacterVariantD10::PointTable(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(FinalPointTable::BuiltCount(), built + 1);
}

TEST_F(FinalClassTest, D11DrivesItsParameterOnlyForItsKinds) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD11* d = Spawned<CharacterVariantD11>();
    const uint32_t hash = CharacterVariantD11::DrivingParameterHash();
    EXPECT_EQ(hash, HashName32(CharacterVariantD11::kDrivingParameterName));
    struct Case {
        uint64_t kind;
        float value;
    };
    // One character goes through all the rows in turn. The closing row with kind 0 follows three
    // that set the tuning value, so it shows that Update writes 0 back for a kind outside the list
    // and does not leave the earlier value standing.
    const Case cases[] = {{0x1234, 0.0f},
                          {0x75c31251a544b84, kFinalTuningSecond},
                          {0xa0effa498c7eb732, kFinalTuningSecond},
                          {0xf71e0e508cbbf857, kFinalTuningSecond},
                          {0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        d->kindId = c.kind;
        d->Update();
        // The -1.0f passed here differs from the 0.0f expected for unlisted kinds, so getting it
        // back fails those rows and cannot pass for a written zero.
        EXPECT_FLOAT_EQ(d->GetAnimationDriver()->GetDrivingParameter(hash, -1.0f), c.value);
    }
}

TEST_F(FinalClassTest, ConstructingAD1EmptiesTheDistinguishedCarrier) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    // Set before the D1 exists, since an already empty handle would make the check below pass
    // without proving anything.
    CharacterVariantB::globalCarrierHandle = carrier.GetHandle();
    // Construction alone has to empty the handle; this D1 is never spawned, and it is kept outside
    // the fixture so that it ends within the test.
    auto d1 = std::make_unique<CharacterVariantD1>();
    EXPECT_FALSE(CharacterVariantB::globalCarrierHandle.IsSet());
    d1.reset();
    // Runs even when the check above failed, so the static handle does not go on naming a carrier
    // that dies with this test.
    CharacterVariantB::globalCarrierHandle.Clear();
}

TEST_F(FinalClassTest, SmallOperationsOfD1D2D3D5) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD1* d1 = Spawned<CharacterVariantD1>();
    CharacterVariantD5* d5 = Spawned<CharacterVariantD5>();
    uint64_t key = 0;
    // The method writes through the pointer and returns it, which is why one variable can serve
    // several calls: each value is compared before the next call overwrites it.
    EXPECT_EQ(*d1->GetVariantKey(&key, true), 0x40ba2ad9f005e1ffu);
    EXPECT_EQ(*d1->GetVariantKey(&key, false), 0x8fbf01663489a844u);
    EXPECT_EQ(*d5->GetVariantKey(&key, true), 0x3b0ce15723271a94u);
    EXPECT_FALSE(d5->IsComponent15Engaged(1, 1, 0)) << "no slot-15 component";

    CharacterVariantD2* d2 = Spawned<CharacterVariantD2>();
    struct Case {
        const char* name;
        GameTime stamp;
        bool recent;
    };
    // The rows put the fixture's clock at 1000 units, so a stamp of 851 is 149 units old and one
    // of 850 is 150 units old. The limit is exclusive: 149 still counts as recent and 150 does
    // not. A carrier never boarded has its own time value and is not recent.
    const Case cases[] = {{"never boarded", kNeverTime, false},
                          {"just now", Units(1000), true},
                          {"149 units ago", Units(851), true},
                          {"150 units ago", Units(850), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d2->boardingStamp = c.stamp;
        EXPECT_EQ(d2->IsBoardingRecent(), c.recent);
    }

    CharacterVariantD3* d3 = Spawned<CharacterVariantD3>();
    SpawnResult result;
    d3->ResolveDefinitionRef(&result);
    EXPECT_EQ(result.code, 0) << "without a named record the base's answer stands";
}

// D1 and D4 tell the distinguished carrier's policy while it lives, else variant D's carrier.
template <typename T>
void ExpectDistinguishedCarrierFirst(FinalClassTest* test) {
    SCOPED_TRACE(T::kTypeHash);
    T* d = test->Spawned<T>();
    CharacterVariantB distinguished;
    CharacterVariantB own;
    // Both carriers get a policy of their own, so the notice counts show which of them was told.
    distinguished.occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    own.occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    d->carrierHandle = own.GetHandle();
    CharacterVariantB::globalCarrierHandle = distinguished.GetHandle();
    d->NotifyOccupancyPolicy(0, 0, 6);
    // A single call makes two notices, hence 2 and not 1. The policy keeps only the latest, so the
    // fields below describe the second one and the 6 passed in is not seen there.
    EXPECT_EQ(distinguished.occupancyPolicy->notices, 2u);
    EXPECT_EQ(distinguished.occupancyPolicy->lastOccupant, d);
    EXPECT_EQ(distinguished.occupancyPolicy->lastOccupantFlag, 1) << "the second notice is of flag 1";
    EXPECT_EQ(distinguished.occupancyPolicy->lastNoticeValue, 0) << "and carries no value";
    EXPECT_EQ(own.occupancyPolicy->notices, 0u) << "the distinguished carrier stands first";
    // With the global handle empty the same call falls through to the carrier in carrierHandle:
    // the first policy stays at 2 and the other goes from 0 to 2.
    CharacterVariantB::globalCarrierHandle.Clear();
    d->NotifyOccupancyPolicy(0, 0, 6);
    EXPECT_EQ(distinguished.occupancyPolicy->notices, 2u);
    EXPECT_EQ(own.occupancyPolicy->notices, 2u) << "variant D's own carrier";
    // The policies were created by hand, so they are destroyed by hand, and the pointers are
    // nulled so that no carrier reaches its destructor still pointing at a destroyed policy.
    for (CharacterVariantB* carrier : {&distinguished, &own}) {
        CarrierPolicy::Destroy(carrier->occupancyPolicy);
        carrier->occupancyPolicy = nullptr;
    }
    // The character lives on until TearDown, but the carrier it refers to is a local that ends
    // with this function.
    d->carrierHandle.Clear();
}

TEST_F(FinalClassTest, D1AndD4TellTheDistinguishedCarrierFirst) {
    ScopedAssertThrow assertThrow;
    ExpectDistinguishedCarrierFirst<CharacterVariantD1>(this);
    ExpectDistinguishedCarrierFirst<CharacterVariantD4>(this);
}

// ---- C1 ----

// A C1 that cannot act, for the outcome key's flag byte.
class OutOfActionC1 : public CharacterVariantC1 {
public:
    bool IsOutOfAction() const override { return true; }
};

TEST_F(FinalClassTest, C1OutcomeKeys) {
    ScopedAssertThrow assertThrow;
    CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
    struct Case {
        const char* name;
        int32_t kind;
        int32_t session;
        uint64_t key;
    };
    // Kinds 3, 4 and 2 have a fixed outcome, and kind 2 is tried in two sessions to show that the
    // session does not matter to it. Kind 0 and kinds above 4 depend on the session: kind 2 of
    // session gives the far key, while sessions 0 and 1 give the other-session key.
    const Case cases[] = {
        {"kind 3 is a hit", 3, 0, CharacterVariantC1::kHitOutcome},
        {"kind 4 is near", 4, 0, CharacterVariantC1::kNearOutcomes[0]},
        {"kind 2 keeps the far key", 2, 0, CharacterVariantC1::kFarOutcomes[0]},
        {"kind 2 in session kind 2", 2, 2, CharacterVariantC1::kFarOutcomes[0]},
        {"kind 0 in another session", 0, 0, CharacterVariantC1::kOtherSessionOutcome},
        {"kind 0 in session kind 2", 0, 2, CharacterVariantC1::kFarOutcomes[0]},
        {"above 4 without a primary record, far", 5, 2, CharacterVariantC1::kFarOutcomes[0]},
        {"above 4, another session", 7, 1, CharacterVariantC1::kOtherSessionOutcome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionKind::Set(c.session);
        OutcomeKey out;
        out.key = 1;
        EXPECT_EQ(c1->SelectOutcomeKey(&out, c.kind, 0), &out);
        EXPECT_EQ(out.key, c.key);
        EXPECT_FLOAT_EQ(out.weight, 1.0f);
        // The flag byte is the low byte of the word, and the bit above it is set in both cases:
        // 256 is 0x100, and 257 below is 0x101.
        EXPECT_EQ(out.flags, 256) << "flag byte 0: no selected record, able to act";
    }
    SessionKind::Set(0);
    // Only constructed, not spawned: for kind 3 the key selection needs nothing that a spawn would
    // set up.
    OutOfActionC1* out = Own<OutOfActionC1>();
    OutcomeKey key;
    out->SelectOutcomeKey(&key, 3, 0);
    EXPECT_EQ(key.flags, 257) << "a character out of action sets the flag byte";
}

// A C1 whose action gate turns over each time it is asked, as a hit that changes it would.
class TogglingC1 : public CharacterVariantC1 {
public:
    // Answers closed on the first call and open on the second, then keeps alternating, so two
    // successive calls always disagree. The counter is mutable because the overridden method is
    // const.
    bool ActionGate() const override { return (gateCalls++ % 2) == 1; }
    mutable int32_t gateCalls = 0;
};

TEST_F(FinalClassTest, C1OfTypeCode16TakesItsLevelAndZeroCounters) {
    ScopedAssertThrow assertThrow;
    const int8_t level = 5;
    struct Case {
        const char* name;
        int32_t typeCode;
        const int8_t* profile;
        int32_t level;
        int32_t counters;
    };
    // All rows but the last offer a profile level of 5. Type code 9 ignores it and stays at level
    // 0 with counters of 1; type code 16 takes the 5, or falls back to 3 without an entry, and has
    // its counters zeroed.
    const Case cases[] = {{"another type code", 9, &level, 0, 1},
                          {"type code 16 with a profile entry", 16, &level, 5, 0},
                          {"type code 16 without", 16, nullptr, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh fixture and destroys the previous row's character. The calls stay
        // balanced because the framework made the first SetUp and will make the last TearDown; a
        // character pointer is good only within its own pass.
        TearDown();
        SetUp();
        CharacterTypeRecord record;
        // The type record holds a bare pointer to this list, so the list is static and outlasts
        // the block.
        static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
        static constexpr TypeModuleList kModuleList{kModules, 1};
        record.modules = &kModuleList;
        record.typeCode = c.typeCode;
        record.profileEntry = c.profile;
        // Has to come before the spawn, since the level, counters and flag checked below depend on
        // the type record the character is spawned with.
        CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
        CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
        ASSERT_NE(c1->behaviourState, nullptr);
        EXPECT_EQ(c1->behaviourState->level, c.level);
        EXPECT_EQ(c1->behaviourState->counters[0], c.counters);
        EXPECT_EQ(c1->behaviourState->counters[1], c.counters);
        EXPECT_EQ((c1->behaviourState->secondFlags & CharacterVariantC1::kTypedLevelBit) != 0,
                  c.typeCode == 16);
        EXPECT_EQ(c1->stanceProfile[CharacterVariantC1::kProfileWord], CharacterVariantC1::kProfileWordValue);
        EXPECT_FLOAT_EQ(c1->steeringSettings[1], CharacterVariantC1::kSteeringValue);
        // Starts at 1 so that the 0 expected for another type code must have been written by the
        // call.
        uint64_t key = 1;
        EXPECT_EQ(*c1->GetTypedKeyA(&key), c.typeCode == 16 ? CharacterVariantC1::kTypedKeyA : 0u);
        EXPECT_EQ(*c1->GetTypedKeyB(&key), c.typeCode == 16 ? CharacterVariantC1::kTypedKeyB : 0u);
        EXPECT_EQ(c1->points[0].name, 0x6f90ea24cba33952u);
        // Unlike the D classes above, whose instances share one table per class, the header here
        // points into the character itself, so its records live only as long as it does.
        c1->UpdateNamedPoints();
        EXPECT_EQ(c1->pointSetHeader.records, c1->points) << "its own points";
        EXPECT_EQ(NamedPointTable::ModeOf(&c1->pointSetHeader), CharacterVariantC1::kPointMode);
    }
}

// The animation set's sub-record, when it has one, reaches the animation; a character the engine
// made no set for is named and binds nothing, and the program goes on.
TEST_F(FinalClassTest, C1AppliesItsAnimationSetsSubRecord) {
    ScopedAssertThrow assertThrow;
    const AnimationSubRecord subRecord{0x5ab};
    struct Case {
        const char* name;
        bool animated;
        const AnimationSubRecord* subRecord;
        int32_t code;
        const AnimationSubRecord* applied;
    };
    const Case cases[] = {{"a set with a sub-record", true, &subRecord, 0, &subRecord},
                          {"a set without", true, nullptr, 0, nullptr},
                          {"no set", false, nullptr, CharacterVariantC1::kNoAnimationSet, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last row takes a character that was constructed but never spawned, which is how it
        // comes to have no animation set.
        CharacterVariantC1* c1 = c.animated ? Spawned<CharacterVariantC1>() : Own<CharacterVariantC1>();
        if (c.subRecord != nullptr) {
            ASSERT_TRUE(Entity::SetAnimationSubRecord(c1, c.subRecord));
        }
        // Opened after the spawn, so that only messages from the binding itself are looked at.
        ScopedLogCapture capture;
        SpawnResult result;
        c1->BindAnimationSet(&result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(Entity::GetAppliedAnimationSubRecord(c1), c.applied);
        EXPECT_EQ(capture.Contains("the engine made no animation set for it"), !c.animated);
        // Checked in the failing row too: the base's binding has already set the key by the time
        // the missing set is reported.
        EXPECT_EQ(c1->profileKey, c1->typeRef.key) << "variant C's binding ran first";
    }
}

TEST_F(FinalClassTest, C1AreaTest) {
    ScopedAssertThrow assertThrow;
    CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
    c1->scriptId = 41;
    EXPECT_FALSE(c1->CanEnterArea(nullptr)) << "no area";
    // A match already noted answers yes before the area is looked at, even when there is no area.
    c1->areaMatch = 1;
    EXPECT_TRUE(c1->CanEnterArea(nullptr)) << "the slot is its own already";
    c1->areaMatch = 0;
    EnterableArea closed;
    // Set ahead of the closed area on purpose: forcing does not get past a clear enterable flag.
    // Once the flag is set, forcing is enough, and without it the answer depends on the primary
    // record.
    c1->areaForced = 1;
    EXPECT_FALSE(c1->CanEnterArea(&closed)) << "bit 1 of the area's flags is clear";
    EnterableArea open;
    open.flags = EnterableArea::kEnterable;
    EXPECT_TRUE(c1->CanEnterArea(&open)) << "forced";
    c1->areaForced = 0;
    EXPECT_FALSE(c1->CanEnterArea(&open)) << "no primary record";
    // Asking is free of side effects on the registry: after all the questions above, the slot for
    // script id 41 is still unclaimed.
    EXPECT_FALSE(AreaRegistry::Test(AreaRegistry::Get(), 41, CharacterVariantC1::kAreaSlot));
    // The slot held for its script id makes its update note the match, and its removal frees it.
    ASSERT_TRUE(AreaRegistry::Claim(AreaRegistry::Get(), 41, CharacterVariantC1::kAreaSlot));
    c1->Update();
    EXPECT_EQ(c1->areaMatch, 1);
    c1->OnRemoveFromWorld(0, 0, 0);
    EXPECT_FALSE(AreaRegistry::Test(AreaRegistry::Get(), 41, CharacterVariantC1::kAreaSlot));
}

TEST_F(FinalClassTest, C1AnswersWhetherItsAttachedRecordIsOfTheKind) {
    ScopedAssertThrow assertThrow;
    CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
    CharacterAttachedRecord ofKind{CharacterVariantC1::kAttachedKind};
    CharacterAttachedRecord other{CharacterVariantC1::kAttachedKind + 1};
    const struct {
        const char* name;
        const CharacterAttachedRecord* record;
        uint8_t answer;
    } cases[] = {{"no record", nullptr, 0}, {"another kind", &other, 0}, {"the kind", &ofKind, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c1->attachedRecord = c.record;
        c1->kindId = CharacterVariantC1::kAttachedKind;  // the character's own kind is not asked
        NamedMessage message;
        message.id = CharacterVariantC1::kAttachedKindMessage;
        c1->HandleMessage(&message);
        // A reply of 0 is still a reply. Without this check, a message that nobody answered could
        // pass for the answer no.
        ASSERT_FALSE(message.result.IsEmpty());
        EXPECT_EQ(message.result.LowByte(), c.answer);
    }
    // The records are locals of this test and the character outlives them.
    c1->attachedRecord = nullptr;
}

TEST_F(FinalClassTest, C1ReportsEachChangeOfItsGateOnce) {
    ScopedAssertThrow assertThrow;
    CharacterTypeRecord record;
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
    record.modules = &kModuleList;
    // The whole test runs on a character of type code 16, with its record registered before the
    // spawn as in the type code test above.
    record.typeCode = 16;
    CharacterTypeRecords::Add(HashName64(SpawnDataFixture::kTypeText), record);
    SpawnDataFixture::Describe(&params_, CharacterVariantC1::kTypeHash, 0);
    TogglingC1* toggling = Own<TogglingC1>();
    PrepareForSpawn(toggling, &clock_, bones_.Get());
    SpawnResult result;
    toggling->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    // The counts are static and so shared between characters; resetting them after the spawn
    // leaves only what the messages below add.
    CharacterVariantC1::ResetCounts();
    NamedMessage message;
    message.id = CharacterVariantC1::kEventMessage;
    toggling->HandleMessage(&message);
    // The gate answers differently on two successive calls, so handling one message sees it change
    // and counts one event, whichever answer came first.
    EXPECT_EQ(CharacterVariantC1::GetCounts().gateEvents.load(), 1u);
    toggling->behaviourState->hitByte = 1;
    toggling->HandleMessage(&message);
    EXPECT_EQ(CharacterVariantC1::GetCounts().gateEvents.load(), 1u) << "none while the hit byte is set";
    toggling->behaviourState->hitByte = 0;
    // Puts the gate back to closed first and open second, the same sequence as a fresh character,
    // so that the guard byte is the only thing holding the event back.
    toggling->gateCalls = 0;
    toggling->behaviourState->guardByte = 1;
    toggling->HandleMessage(&message);
    EXPECT_EQ(CharacterVariantC1::GetCounts().gateEvents.load(), 1u) << "none while the guard byte is set";
}

TEST_F(FinalClassTest, C1TuningFlagNeedsTheSwitchTheBitAndACharacterUnableToAct) {
    ScopedAssertThrow assertThrow;
    CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
    GlobalSwitch on{1};
    struct Case {
        const char* name;
        bool switchOn;
        uint32_t featureWord;
        bool active;
    };
    // Each failing row removes one condition. The last one uses bit 9, so the word is nonzero and
    // only the test of bit 10 can turn it down.
    const Case cases[] = {{"all three", true, 1u << 10, true},
                          {"the switch off", false, 1u << 10, false},
                          {"bit 10 clear", true, 1u << 9, false}};
    c1->stateFlags |= 0x01;  // the character cannot act
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row registered, so that the row with the switch off really runs
        // without one.
        NameRegistry::Unregister(CharacterVariantC1::kTuningSwitch);
        if (c.switchOn) NameRegistry::Register(CharacterVariantC1::kTuningSwitch, &on);
        c1->featureWord = c.featureWord;
        EXPECT_EQ(c1->IsTuningFlagActive(0, 0, 0), c.active);
    }
    // The registry was given the address of a local switch, so the entry must be gone before the
    // test returns.
    NameRegistry::Unregister(CharacterVariantC1::kTuningSwitch);
}

TEST_F(FinalClassTest, C1StepsAwayToTheNearestNavigablePoint) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool surface;
        Vec4 from;
        float x, z;  // where the request leads; no request without a surface
    };
    // The character stands at the origin and is sent one unit along the direction from the given
    // point to itself, whatever the distance: from (0, 0, -3) the offset is (0, 0, 3), which
    // scales to (0, 0, 1). A point at the origin gives no direction to scale, so the class's own
    // is used, here also (0, 0, 1).
    const Case cases[] = {
        {"away from a point behind", true, {0.0f, 0.0f, -3.0f, 1.0f}, 0.0f, 1.0f},
        {"away from a point to the side", true, {-4.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0.0f},
        {"standing on the point: the class direction", true, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f},
        {"no navigable point near", false, {0.0f, 0.0f, -3.0f, 1.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMesh::Reset();
        if (c.surface) {
            // Reaches from -5 to 5 in x and z, so each target one unit from the origin lies well
            // inside. The last row adds no area and must end without a request.
            ASSERT_NE(NavMesh::AddArea({-5, -1, -5, 1}, {5, 1, 5, 1}), nullptr);
        }
        CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
        c1->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        c1->StepAwayFrom(c.from);
        const MoveRequest& request = c1->moveRequest;
        EXPECT_EQ(request.active, c.surface ? 1 : 0);
        if (!c.surface) continue;
        EXPECT_NEAR(request.target.position.x, c.x, 1.0e-4f);
        EXPECT_NEAR(request.target.position.z, c.z, 1.0e-4f);
        EXPECT_EQ(request.speedClass, CharacterVariantC1::kStepAwaySpeedClass);
        EXPECT_FLOAT_EQ(request.value, CharacterVariantC1::kStepAwaySpeed);
        // The request records the source position it was made from. Only its presence is checked,
        // so moving code about does not break the test.
        EXPECT_GT(request.sourceLine, 0u);
        ASSERT_NE(request.sourceFile, nullptr);
    }
    NavMesh::Reset();
}

TEST_F(FinalClassTest, C1Readiness) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool held;
        int32_t sourceState;
        bool busy;
        bool accepts;
        bool ready;
    };
    // Being held, by the engine or by a scalar source in state 4, blocks readiness even when the
    // engine accepts an action. Being busy is weaker: it blocks only while the engine does not
    // accept one. Source state 3 blocks nothing.
    const Case cases[] = {{"idle", false, 0, false, false, true},
                          {"held by the engine", true, 0, false, true, false},
                          {"its scalar source held", false, 4, false, true, false},
                          {"its scalar source in another state", false, 3, false, false, true},
                          {"busy", false, 0, true, false, false},
                          {"busy, but the engine accepts an action", false, 0, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
        // The table holds for a closed gate; the open gate has its own test further down.
        ASSERT_FALSE(c1->ActionGate());
        if (c.held) c1->engineState = WorldEntity::kEngineStateHeld;
        ScalarSource source;
        source.state = c.sourceState;
        c1->scalarSource = &source;
        Character::SetBusy(c1, c.busy);
        Entity::GetEngineStateRecord(c1)->option = c.accepts ? 1 : 0;
        EXPECT_EQ(c1->CheckReadiness(), c.ready);
        // The source is a local of this pass, while the character stays with the fixture after it.
        c1->scalarSource = nullptr;
    }
}

TEST_F(FinalClassTest, C1TakesTheSubstituteOfAListedAssetOfAnyKind) {
    ScopedAssertThrow assertThrow;
    AssetLookup::Reset();
    // Three assets are filed under kinds 4, 5 and 4. The first is replaced by the second although
    // their kinds differ; the third is on the class's list, but its replacement has not been
    // filed, so it gets none; the second is filed but not on the list, so a request for it stays
    // as it is.
    AssetLookup::File(0x874e1420a0bc301b, 4);
    AssetLookup::File(0x554547d41647a0b5, 5);  // another kind: C1 does not compare kinds
    AssetLookup::File(0x37611226c7ef37fe, 4);
    CharacterVariantC1* c1 = Spawned<CharacterVariantC1>();
    const struct {
        const char* name;
        uint64_t request;
        uint64_t substitute;
    } cases[] = {{"listed, its replacement known", 0x874e1420a0bc301b, 0x554547d41647a0b5},
                 {"listed, its replacement unknown", 0x37611226c7ef37fe, 0},
                 {"not listed", 0x554547d41647a0b5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetResolveRecord record;
        c1->ResolveAssetRecord(&record, c.request);
        EXPECT_EQ(record.asset, c.request) << "the base resolved the request first";
        EXPECT_EQ(record.substitute, c.substitute);
        // The retained mark goes with the substitute: 1 when one was found, 0 when the request
        // stands alone.
        EXPECT_EQ(record.retained, c.substitute != 0 ? 1 : 0);
    }
    AssetLookup::Reset();
}

// A C1 whose item record is the test's.
class ItemC1 : public CharacterVariantC1 {
public:
    const ItemRecord* GetItemRecord() const override { return item; }
    const ItemRecord* item = nullptr;
};

TEST_F(FinalClassTest, C1HasAPairedItemRecordOfCountTwoOrThreeOnlyAsTypeCode16) {
    ScopedAssertThrow assertThrow;
    CharacterTypeRecord typed;
    typed.typeCode = 16;
    CharacterTypeRecord plain;
    plain.typeCode = 9;
    // Constructed without a spawn, because the answer rests only on the type record and item
    // record that each row sets directly.
    auto owned = std::make_unique<ItemC1>();
    ItemC1& c1 = *owned;
    ItemRecord records[4] = {};
    // Counts run from 1 to 4, one above the index, so records[1] and records[2] are the accepted
    // counts 2 and 3, with a rejected count on either side. The last row takes an accepted count
    // under type code 9 to show that the type code is needed as well.
    for (int32_t i = 0; i < 4; ++i) records[i].count = i + 1;
    const struct {
        const char* name;
        const CharacterTypeRecord* type;
        const ItemRecord* item;
        bool paired;
    } cases[] = {
        {"no item record", &typed, nullptr, false}, {"count 1", &typed, &records[0], false},
        {"count 2", &typed, &records[1], true},     {"count 3", &typed, &records[2], true},
        {"count 4", &typed, &records[3], false},    {"another type code", &plain, &records[1], false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c1.typeRef.typeRecord = c.type;
        c1.item = c.item;
        EXPECT_EQ(c1.HasPairedItemRecord(), c.paired);
    }
    c1.typeRef.typeRecord = nullptr;
}

// A C1 whose action gate is open.
class GatedC1 : public CharacterVariantC1 {
public:
    bool ActionGate() const override { return true; }
};

TEST_F(FinalClassTest, C1WithItsGateOpenIsNotReadyInTheGlobalMode) {
    ScopedAssertThrow assertThrow;
    SpawnDataFixture::Describe(&params_, CharacterVariantC1::kTypeHash, 0);
    GatedC1* c1 = Own<GatedC1>();
    PrepareForSpawn(c1, &clock_, bones_.Get());
    SpawnResult result;
    c1->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_TRUE(c1->CheckReadiness());
    // The gate stays open and nothing else about the character changes, so the flag alone turns
    // the answer from ready to not ready. It is global and is put back to 0 below for the tests
    // that follow.
    GlobalModeFlag = 1;
    EXPECT_FALSE(c1->CheckReadiness());
    GlobalModeFlag = 0;
}

// ---- A2 ----

TEST_F(FinalClassTest, A2HandsItsMarkerAreaWithItsPresence) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA2* a2 = Spawned<CharacterVariantA2>();
    ASSERT_NE(a2->markerObject, nullptr);
    // The character's own record is set aside while one taken from the pool stands in, and it is
    // restored at the end before the borrowed record is given back.
    PresencePoolRecord* own = a2->ownPresence;
    PresencePoolRecord* record = PresencePool::Take();
    ASSERT_NE(record, nullptr);
    a2->ownPresence = record;
    a2->transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    a2->markerObject->recordOn = 1;
    a2->markerObject->extents[0] = 1.0f;
    a2->markerObject->extents[1] = 2.0f;
    a2->UpdatePresenceRecord();
    // The extents reach to both sides of the position (3, 4) in x and z: x is 3 plus or minus 1,
    // giving 4 and 2, and z is 4 plus or minus 2, giving 6 and 2. The corners start at the high x,
    // high z one and go round by way of low x.
    const Vec4 corners[4] = {{4.0f, 0.0f, 6.0f, 1.0f},
                             {2.0f, 0.0f, 6.0f, 1.0f},
                             {2.0f, 0.0f, 2.0f, 1.0f},
                             {4.0f, 0.0f, 2.0f, 1.0f}};
    Vec4 area[PresenceAreas::kCorners];
    ASSERT_TRUE(PresenceAreas::Find(record, area)) << "the engine keeps the area with the record";
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(area[i].x, corners[i].x, 1.0e-5f);
        EXPECT_NEAR(area[i].z, corners[i].z, 1.0e-5f);
    }
    // One point well within the rectangle, and one whose x fits but whose z of 6.5 lies past the
    // edge at 6.
    EXPECT_TRUE(PresenceAreas::Contains(record, Vec4{3.5f, 0.0f, 5.5f, 1.0f}));
    EXPECT_FALSE(PresenceAreas::Contains(record, Vec4{3.0f, 0.0f, 6.5f, 1.0f}));
    EXPECT_FLOAT_EQ(record->vector.x, 3.0f);
    EXPECT_EQ(record->team, a2->team);
    // Without its marker, variant A's presence: no marker area is handed.
    const uint64_t areas = CharacterVariantA2::GetCounts().areaUpdates.load();
    // Removal takes the marker away, so the update after it must leave the area count where it
    // was.
    a2->OnRemoveFromWorld(0, 0, 0);
    a2->UpdatePresenceRecord();
    EXPECT_EQ(CharacterVariantA2::GetCounts().areaUpdates.load(), areas);
    const uint64_t markerUpdates = CharacterVariantA2::GetCounts().markerUpdates.load();
    a2->UpdateMarker(0, 0, 0);
    EXPECT_EQ(CharacterVariantA2::GetCounts().markerUpdates.load(), markerUpdates) << "no marker to move";
    a2->ownPresence = own;
    PresencePool::Give(record);
}

TEST_F(FinalClassTest, A2KeepsItsMarkerAndGivesItBackOnce) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA2* a2 = Spawned<CharacterVariantA2>();
    ASSERT_NE(a2->markerObject, nullptr);
    EXPECT_EQ(a2->markerObject->key, CharacterVariantA2::kMarkerKey);
    // The height of 1 gives the marker a vertical change to deal with, so that its motion can be
    // seen to drop that part while the position still follows in x.
    a2->transform.position = Vec4{3.0f, 1.0f, 2.0f, 1.0f};
    a2->UpdateMarker(0, 0, 0);
    EXPECT_FLOAT_EQ(a2->markerObject->position.x, 3.0f);
    EXPECT_FLOAT_EQ(a2->markerObject->motion.y, 0.0f) << "the vertical lane is cleared";
    // The count covers the whole process, so the test measures how far it rises and not its value.
    const uint64_t released = EngineMarkers::ReleasedCount();
    a2->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(a2->markerObject, nullptr);
    EXPECT_EQ(EngineMarkers::ReleasedCount(), released + 1);
    a2->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(EngineMarkers::ReleasedCount(), released + 1) << "no marker, nothing released";
    EXPECT_TRUE(a2->AnswersMarkerQueryA());
    EXPECT_EQ(a2->GetMarkerModuleValue(), 0) << "no marker";
}

TEST_F(FinalClassTest, A2DestroyedWithoutItsRemovalStillGivesItsMarkerBack) {
    const int32_t live = EngineMarkers::LiveCount();
    Spawned<CharacterVariantA2>();
    EXPECT_EQ(EngineMarkers::LiveCount(), live + 1);
    // Destroys the character without OnRemoveFromWorld, so the marker can only be given back by
    // destruction itself. TearDown then clears a list that is already empty.
    owned_.clear();
    EXPECT_EQ(EngineMarkers::LiveCount(), live);
}

}  // namespace
