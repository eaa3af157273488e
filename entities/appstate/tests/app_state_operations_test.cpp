/*
 * Checks AppState against tables of expected answers: mode flags, lookups by hash, level tiers,
 * the objects it makes for the engine, definition lookups and the fixed answers of its interface.
 * A fixture builds a fresh AppState per test and registers it, because some answers are read
 * through the registered object and not through the one called. Resolvers, finders, the heap scope
 * and the static record live outside that object, so tests that replace them put them back by
 * hand. The engineAnswers counter tells an answer given by AppState itself from one left to its
 * engine base.
 */
#include "entities/appstate/app_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/definition_index.h"
#include "engine/data/keyed_state_set.h"
#include "engine/memory/memory.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/world/attachment_object.h"
#include "engine/world/engine_answers.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state_links.h"
#include "entities/appstate/named_services.h"
#include "entities/base/named_team_sets.h"
#include "entities/types/modifier_components.h"
#include "options/point_budget.h"
#include "options/slot_record_set.h"

namespace {

// With a pair such as {0, 6} the 6 moves to the primary output and this value fills the secondary,
// unless clearing is asked for, which gives 0. Clearing also turns a stored sentinel into 0.
constexpr uint64_t kSentinel = 0xf89be2db55a1a694;

// Service 0 for one test, registered as the engine finds it.
class AppStateOperationsTest : public ::testing::Test {
protected:
    // Registration takes the raw pointer while app_ keeps ownership, so the registration has to
    // end before app_ is destroyed.
    void SetUp() override { AppState::Register(app_.get()); }
    // gtest runs TearDown before it destroys the fixture's members, so the registered pointer is
    // dropped while the object still exists.
    void TearDown() override { AppState::Register(nullptr); }

    // Hash and name are set together because the flag tests read both: a name prefix counts only
    // beside a hash that is not 0.
    void SetMode(int32_t index, uint64_t hash, const char* name) {
        app_->modeHash[index] = hash;
        // The copy below stops one byte short of the array, so the last byte keeps the zero
        // written here and a name that is too long is cut but still terminated.
        std::memset(app_->modeName[index], 0, sizeof(app_->modeName[index]));
        std::strncpy(app_->modeName[index], name, sizeof(app_->modeName[index]) - 1);
    }

    // Declared ahead of app_, so it is constructed first and destroyed last and is in force while
    // the AppState is built and torn down.
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<AppState> app_ = std::make_unique<AppState>();
};

// A heap whose blocks come filled with a pattern, so bytes nobody writes show it.
class PatternHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        void* block = GetDefaultAllocator()->Alloc(size, alignment);
        // A refused allocation is passed on as null and must not be filled.
        if (block != nullptr) std::memset(block, 0xa5, size);
        return block;
    }
    // The memory belongs to the default allocator, and this heap keeps no record of its blocks.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
};

// A heap that refuses every allocation.
class RefusingHeap : public Allocator {
public:
    // Null for any size, which drives the factories into their out-of-memory path.
    void* Alloc(size_t, size_t) override { return nullptr; }
    // Alloc above hands out nothing, so a block that arrives here came from elsewhere and goes to
    // the default allocator.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
};

// The flags column is a mask. Hashes contribute 2, 8 and 64, name prefixes contribute 4 and 16,
// and the two add up: the last row has 64 from its hash and 4 from "arena", which makes 68.
TEST_F(AppStateOperationsTest, ModeFlagsFollowTheModeHashAndNamePrefixes) {
    struct Case {
        uint64_t hash;
        const char* name;
        uint32_t flags;
    };
    // Near misses sit beside the hits. "tutorial7" matches because the prefix is complete, while
    // "tutoria", "arenx" and "repla" are short of theirs or differ in one letter and give 0.
    const Case cases[] = {
        {0, "tutorial", 0},  // no mode hash: no flag whatever the name
        {0x2d7b3df1e4e75761, "", 2},  {0x1234, "arena", 4},
        {0x1234, "replay-2", 4},      {0x1234, "arenx", 0},
        {0x1234, "repla", 0},         {0x088e7d07b539bbe9, "", 8},
        {0x1234, "tutorial7", 16},    {0x1234, "tutoria", 0},
        {0x3027ec72e554bda5, "", 64}, {0x3027ec72e554bda5, "arena", 68},
    };
    for (const Case& c : cases) {
        SetMode(0, c.hash, c.name);
        // Walks the single bits 1 to 128, so the bits 1, 32 and 128, which no row contains, are
        // also shown to stay clear.
        for (uint32_t bit = 1; bit <= 128; bit <<= 1)
            EXPECT_EQ(app_->TestModeFlags(bit, 0), (c.flags & bit) != 0) << c.name << " bit " << bit;
        EXPECT_EQ(app_->IsModePrefixAB(), (c.flags & 4) != 0) << c.name;
        EXPECT_EQ(app_->IsModeHashC(), (c.flags & 64) != 0) << c.name;
        // The mask is the complement of 4 + 64, the two flags that have tests of their own above.
        // The row with 68 therefore counts as not other, while "tutorial7" with 16 does.
        EXPECT_EQ(app_->IsModeOther(), (c.flags & 0xffffffbb) != 0) << c.name;
    }
}

// The two modes differ in both hash and name, so a test that read the wrong index would give the
// opposite answer. A hash that is not a named feature is compared with the mode's own hash: 0x77
// holds for index 0 and fails for index 1.
TEST_F(AppStateOperationsTest, FeatureHashesTestTheModeOfTheirIndex) {
    SetMode(0, 0x77, "arena");
    SetMode(1, 0x88, "tutorial");
    EXPECT_FALSE(app_->TestFeatureByHash(0x1ce658ebd45d3a35, 0));
    EXPECT_TRUE(app_->TestFeatureByHash(0x1ce658ebd45d3a35, 1));
    EXPECT_TRUE(app_->TestFeatureByHash(0x1ce658ebd45d3a35, 9)) << "any index but 0 is the second mode";
    EXPECT_TRUE(app_->TestFeatureByHash(0x65366faf6a291813, 0));
    EXPECT_TRUE(app_->TestFeatureByHash(0x7e6283be0952e02b, 0));
    EXPECT_FALSE(app_->TestFeatureByHash(0x7e6283be0952e02b, 1));
    EXPECT_TRUE(app_->TestFeatureByHash(0x77, 0));
    EXPECT_FALSE(app_->TestFeatureByHash(0x77, 1));
    EXPECT_TRUE(app_->TestFeatureByHash(0x88, 1));
    EXPECT_TRUE(app_->QueryOption(0x65366faf6a291813)) << "the option query asks the first mode";
    // The mode tests the engine combines are the three mode-flag tests.
    EXPECT_TRUE(app_->TestA());
    EXPECT_FALSE(app_->TestB());
    EXPECT_FALSE(app_->TestC());
}

// Asks each hash on a fresh object, then changes six words and asks the six hashes that depend on
// them, whose answers must all flip. Several settings are on by default, so both directions occur.
TEST_F(AppStateOperationsTest, SettingsByHash) {
    struct Case {
        uint64_t hash;
        bool answer;
    };
    // The last row is a hash that names no setting, which answers false.
    const Case defaults[] = {
        {0xecf01a1e2f1494a5, false},
        {0x46728afff856b7ce, true},
        {0xdf5d7269658b223c, true},
        {0x4292b9a57d3151c0, true},
        {0x6cb49ba417394cbe, true},
        {0x0b454f7453718a2e, false},
        {0x0d8527de6a0b3aa3, true},
        {0x80e80f7122372d6d, true},
        {0x58a07cb582d005ab, true},
        {0x4ae08a1d28f9b564, true},
        {0x1234, false},
    };
    for (const Case& c : defaults) EXPECT_EQ(app_->TestSettingByHash(c.hash), c.answer) << std::hex << c.hash;

    app_->engineWordC = 3;
    app_->featureWordB = 2;
    app_->platformWordsB[1] = 1;
    app_->platformWordsB[0] = 1;
    app_->engineWordD = 1;
    app_->featureWordC = 0;
    const Case changed[] = {{0xecf01a1e2f1494a5, true},  {0x46728afff856b7ce, false},
                            {0xdf5d7269658b223c, false}, {0x4292b9a57d3151c0, false},
                            {0x6cb49ba417394cbe, false}, {0x0b454f7453718a2e, true}};
    for (const Case& c : changed) EXPECT_EQ(app_->TestSettingByHash(c.hash), c.answer) << std::hex << c.hash;
    // The first is read through service 0, not through the object asked.
    AppState::Register(nullptr);
    // app_ still holds the words that made this hash true just above. With nothing registered
    // there is no service 0 to read them from, so the answer falls back to false.
    EXPECT_FALSE(app_->TestSettingByHash(0xecf01a1e2f1494a5));
}

// The tier depends on both fields, and a level means different things to different kinds: level 8
// gives 17 for kind 0, 13 for kind 1, 16 for kind 2 and 15 for kind 4. Kinds 3 and 6 give 0 even
// at level 9.
TEST_F(AppStateOperationsTest, LevelTierByProfileKindAndPresetLevel) {
    struct Case {
        int32_t kind;
        int32_t level;
        int32_t tier;
    };
    // The rows pin the edges of the level ranges. For kind 1 levels 8 and 5 share tier 13 and
    // level 4 drops to 10; for kind 0 level 5 still gives 12 and level 4 gives 0.
    const Case cases[] = {
        {0, 9, 18}, {0, 8, 17}, {0, 7, 15}, {0, 6, 12}, {0, 5, 12}, {0, 4, 0},  {5, 8, 17},
        {5, 4, 0},  {1, 9, 18}, {1, 8, 13}, {1, 5, 13}, {1, 4, 10}, {1, 3, 6},  {1, 2, 3},
        {1, 1, 0},  {2, 9, 18}, {2, 8, 16}, {2, 7, 16}, {2, 6, 12}, {2, 5, 12}, {2, 4, 7},
        {2, 3, 7},  {2, 2, 3},  {2, 1, 0},  {3, 9, 0},  {3, 5, 0},  {4, 9, 19}, {4, 8, 15},
        {4, 7, 15}, {4, 6, 12}, {4, 5, 12}, {4, 4, 0},  {6, 9, 0},
    };
    for (const Case& c : cases) {
        // One object serves all rows, so the tier has to follow the two fields as they stand and
        // may not be kept from an earlier call.
        app_->runtimeProfile.kind = c.kind;
        app_->presetLevel = c.level;
        EXPECT_EQ(app_->GetLevelTier(), c.tier) << "kind " << c.kind << " level " << c.level;
    }
}

// The first pair is used if either half is set, otherwise the second pair. The returned value is
// the second half of the pair chosen: {5, 6} returns 6, and with the first pair empty {7, 8}
// returns 8.
TEST_F(AppStateOperationsTest, HashPairsResolveWithTheSentinel) {
    struct Case {
        AppStateHashPair first;
        AppStateHashPair second;
        bool clear;
        uint64_t primary;
        uint64_t secondary;
        uint64_t result;
    };
    // Two empty pairs give 0 in both outputs even without clearing, so the sentinel marks a
    // half-filled pair and not an absent one.
    const Case cases[] = {
        {{0, 0}, {0, 0}, false, 0, 0, 0},         {{0, 0}, {0, 0}, true, 0, 0, 0},
        {{5, 6}, {7, 8}, false, 5, 6, 6},         {{0, 6}, {7, 8}, false, 6, kSentinel, 6},
        {{0, 6}, {7, 8}, true, 6, 0, 0},          {{0, 0}, {7, 8}, false, 7, 8, 8},
        {{0, 0}, {0, 8}, false, 8, kSentinel, 8}, {{0, 0}, {0, 8}, true, 8, 0, 0},
        {{kSentinel, 6}, {0, 0}, true, 0, 6, 6},
    };
    for (const Case& c : cases) {
        app_->hashPairs[0] = c.first;
        app_->hashPairs[1] = c.second;
        // 99 occurs in no row, so an output that the call left unwritten shows up as a mismatch.
        uint64_t primary = 99;
        uint64_t secondary = 99;
        EXPECT_EQ(app_->ResolveHashPair(&primary, &secondary, c.clear), c.result);
        EXPECT_EQ(primary, c.primary);
        EXPECT_EQ(secondary, c.secondary);
    }
}

// Opens one category at a time and asks all nine hashes, so a hash mapped to a wrong category
// fails twice: in its own round and in the other one. No entry has category 8, so a round for it
// must answer false throughout.
TEST_F(AppStateOperationsTest, PointCategoriesMapNineHashesToTheBudget) {
    struct Entry {
        uint64_t hash;
        int32_t category;
    };
    const Entry entries[] = {{0xf84c74cb48a3c35a, 0}, {0x23e067cd21cc93db, 1}, {0x0ddd92466b02a6ca, 2},
                             {0xec8950d568bc9ded, 3}, {0xfab59a47933defdd, 4}, {0x3e60909c26ee300a, 5},
                             {0x22aecd09b35765a1, 6}, {0xcee072e2c1d23a79, 7}, {0xd16c0daedf67c6d7, 9}};
    for (int32_t category = 0; category < PointBudget::kCategoryCount; ++category) {
        // Without this the category opened in the round before would stay selectable and its hash
        // would answer true again.
        PointBudget::Reset();
        PointBudget::SetCategorySelectable(category, true);
        for (const Entry& e : entries)
            EXPECT_EQ(app_->TestPointCategoryByHash(e.hash, 0), e.category == category) << category;
        EXPECT_FALSE(app_->TestPointCategoryByHash(0x1234, 0));
    }
    // The budget is shared static state, so the last round's category is taken out before other
    // tests run.
    PointBudget::Reset();
}

// Follows a service hash to its three possible sources: the team-set resolver, the family-A links
// and the engine's named objects. The stubs hand back addresses of dummy integers, so comparing
// pointers shows which source and which index answered.
TEST_F(AppStateOperationsTest, NamedServicesByHash) {
    // Static because the stubs below are lambdas without captures, which cannot name a local with
    // automatic storage.
    static int teamSets[6];
    static int familyRecords[3];
    // The resolver and the links are process-wide, so the present ones are saved here and restored
    // at the end.
    const NamedTeamSetResolver worldResolver = GetNamedTeamSetResolver();
    const AppStateLinks links = GetAppStateLinks();
    SetNamedTeamSetResolver([](int32_t index) -> void* { return &teamSets[index]; });
    SetFamilyALinks({[](int32_t index) -> void* { return &familyRecords[index]; }, nullptr});
    int engineObject = 0;
    EngineAnswers::FileNamedObject(0x55, &engineObject);

    for (int32_t i = 0; i < kNamedTeamSetCount; ++i)
        EXPECT_EQ(app_->GetNamedService(0, kNamedTeamSetKeys[i], 0, 0), &teamSets[i]) << i;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(app_->GetNamedService(0, kFamilyARecordKeys[i], 0, 0), &familyRecords[i]) << i;
    EXPECT_EQ(app_->GetNamedService(0, kEngineLookupService, 0x55, 0), &engineObject);
    // The counter is compared by difference, which shows that exactly this one request went on to
    // the engine base.
    const uint64_t engineAnswers = app_->engineAnswers;
    // The same key 0x55 found an object through the lookup service above. Under the base service
    // the question is passed on and comes back null.
    EXPECT_EQ(app_->GetNamedService(0, kEngineBaseService, 0x55, 0), nullptr);
    EXPECT_EQ(app_->engineAnswers, engineAnswers + 1) << "the engine base answered";
    EXPECT_EQ(app_->GetNamedService(0, 0x1234, 0, 0), nullptr);

    SetNamedTeamSetResolver(worldResolver);
    RestoreAppStateLinks(links);
    // The engine's records hold the address of the local engineObject, so they are cleared before
    // it goes out of scope.
    EngineAnswers::Reset();
}

// An entity whose class record holds exactly the class bits given.
struct TypedEntity {
    // A bit index is split into a 64-bit word and a position in it: index 70 sets bit 6 of
    // membership[1]. Several indexes may fall into one word, hence the |=.
    explicit TypedEntity(std::initializer_list<uint32_t> bits) {
        for (uint32_t bit : bits) record.membership[bit / 64] |= uint64_t{1} << (bit % 64);
        // The entity points into this same object, so a copy would still refer to the original's
        // record. The tests build these in place and pass addresses.
        entity.typeRecord = &record;
    }
    TypeRecord record{};
    WorldEntity entity;
};

// Only an address the finder hands back; the linked class itself is the engine's anchor class.
ClassDescriptor g_linkedClass{};

// The hash must name a registered type, because the record found is dereferenced at once.
uint32_t BitOf(uint64_t typeHash) {
    return TypeRegistry::RecordOf(TypeRegistry::Find(typeHash))->bitIndex;
}

// Rules are tried in order and the first match decides: the amount-scale type, the class bit held
// in the static record, the linked type, and last a plain owner registration. Entities with two
// bits set fix the order between neighbouring rules.
TEST_F(AppStateOperationsTest, EntityModifiersByTypeInRuleOrder) {
    // Checked before BitOf asks for the same hash, since a missing type would crash there instead
    // of failing the test.
    ASSERT_NE(TypeRegistry::Find(0xedfbc65f2e40d9d1), nullptr);
    const uint32_t prop = BitOf(0x7aba5786dc9b78ca);
    const uint32_t linked = BitOf(0xedfbc65f2e40d9d1);
    const uint32_t other = BitOf(kWorldEntityTypeHash);
    // This field chooses which bit the class rule looks at. Here it is given the bit of the world
    // entity type.
    GetAppStaticRecord()->typeBitY = other;
    struct Case {
        std::initializer_list<uint32_t> bits;
        const char* kind;
    };
    TypedEntity amount{prop}, both{prop, linked}, plain{other}, plainAndLinked{other, linked},
        linkedOnly{linked}, none{};
    // The factory's results are owned by the caller. Null is ruled out just below, before their
    // types are read.
    std::unique_ptr<ModifierBase> made[] = {
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&amount.entity)),
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&both.entity)),
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&plain.entity)),
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&plainAndLinked.entity)),
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&linkedOnly.entity)),
        std::unique_ptr<ModifierBase>(app_->CreateEntityModifier(&none.entity)),
    };
    for (const auto& modifier : made) ASSERT_NE(modifier, nullptr);
    // The dynamic type of each, read through a plain reference.
    const auto typeOf = [&](size_t i) -> const std::type_info& {
        const ModifierBase& modifier = *made[i];
        return typeid(modifier);
    };
    EXPECT_EQ(typeOf(0), typeid(AmountScaleComponent));
    EXPECT_EQ(typeOf(1), typeid(AmountScaleComponent)) << "the amount-scale rule comes first";
    EXPECT_EQ(typeOf(2), typeid(PlainModifierComponent));
    EXPECT_EQ(typeOf(3), typeid(PlainModifierComponent)) << "the class bit comes before the linked type";
    // The exact type differs from the base while the cast below succeeds, which together prove a
    // subclass without the test having to name it.
    EXPECT_NE(typeOf(4), typeid(OwnerRegistrationComponent)) << "its own subclass";
    EXPECT_NE(dynamic_cast<OwnerRegistrationComponent*>(made[4].get()), nullptr);
    EXPECT_EQ(typeOf(5), typeid(OwnerRegistrationComponent));
    EXPECT_EQ(made[0]->flag, 0);
    // The static record is not part of app_, so the bit chosen above would otherwise reach later
    // tests.
    GetAppStaticRecord()->typeBitY = 0;
    EXPECT_EQ(app_->CreateEntityModifier(nullptr), nullptr);

    // Without memory every factory answers null.
    RefusingHeap heap;
    // Between push and pop the checks are EXPECT and not ASSERT: an early return would leave a
    // pointer to the local heap in force.
    HeapScope::Push(&heap);
    for (TypedEntity* entity : {&amount, &plain, &linkedOnly, &none})
        EXPECT_EQ(app_->CreateEntityModifier(&entity->entity), nullptr);
    EXPECT_EQ(app_->CreateAuxObject(), nullptr);
    EXPECT_EQ(app_->CreateSlotRecordSet(), nullptr);
    WorldEntity owner;
    EXPECT_EQ(app_->CreateAttachment(&owner, 5), nullptr);
    HeapScope::Pop();
}

TEST_F(AppStateOperationsTest, ObjectsMadeForTheEngine) {
    // Counted from a baseline, so objects alive before the test do not matter.
    const int32_t before = AuxiliaryObject::LiveCount();
    auto* aux = static_cast<AuxiliaryObject*>(app_->CreateAuxObject());
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(AuxiliaryObject::LiveCount(), before + 1);
    delete aux;
    EXPECT_EQ(AuxiliaryObject::LiveCount(), before);

    PatternHeap pattern;
    // The factory's block arrives filled with 0xa5, so a zero byte in the set proves that it was
    // cleared and was not zero by luck.
    HeapScope::Push(&pattern);
    auto* set = static_cast<SlotRecordSet16*>(app_->CreateSlotRecordSet());
    // Popped before the ASSERT lines below, which may leave the test early.
    HeapScope::Pop();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->used, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(set);
    for (int32_t i = 0; i < SlotRecordSet16::kBlockBytes; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Released by size as one raw block of kBlockBytes, the same extent the loop has just read.
    MemFree(set, SlotRecordSet16::kBlockBytes);

    WorldEntity owner;
    EXPECT_EQ(app_->CreateAttachment(&owner, 0), nullptr) << "the engine refuses key 0";
    EXPECT_EQ(app_->CreateAttachment(nullptr, 5), nullptr);
    std::unique_ptr<AttachmentObject> attachment(app_->CreateAttachment(&owner, 5));
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->owner, owner.GetHandle());
    EXPECT_EQ(attachment->key, 5u);
    // Exactly 1, so the attachment was set up, and not twice.
    EXPECT_EQ(attachment->setUps, 1u);

    // Asking again with one key finds the object made the first time, while another key gets an
    // object of its own.
    EXPECT_EQ(app_->FindOrCreateEngineObject(3), app_->FindOrCreateEngineObject(3));
    EXPECT_NE(app_->FindOrCreateEngineObject(3), app_->FindOrCreateEngineObject(4));
    EXPECT_EQ(app_->GetEmbeddedObject(), &app_->embeddedObject);
    EXPECT_EQ(app_->GetStaticRecordBase(), GetAppStaticRecord());
    EngineAnswers::Reset();
}

// Adds a registered index and the ready flag to the fixture. The flag goes up after the index is
// in place and comes down before it is removed, so the flag never announces an index that is not
// there.
class DefinitionLookupTest : public AppStateOperationsTest {
protected:
    void SetUp() override {
        AppStateOperationsTest::SetUp();
        NameRegistry::Register(kDefinitionIndexName, &index_);
        DefinitionsReady = 1;
    }
    void TearDown() override {
        DefinitionsReady = 0;
        NameRegistry::Unregister(kDefinitionIndexName);
        AppStateOperationsTest::TearDown();
    }

    // The keys must stay in ascending order and in step with kValues. A value's first half is the
    // answer and its second half goes to the caller's check record; key 20 lacks the first and key
    // 30 the second.
    static constexpr uint64_t kKeys[] = {10, 20, 30, 40, 50, 60, 70};
    static constexpr DefinitionValue kValues[] = {{100, 1000}, {0, 2000},   {300, 0},   {400, 4000},
                                                  {500, 5000}, {600, 6000}, {700, 7000}};
    // The count 7 is given by hand and has to match both arrays.
    DefinitionIndex index_ = {7, kKeys, kValues};
};

// No check record is passed, so halves are not compared with each other: key 30 answers 300 here,
// although the test below gets 0 for it when it passes a record.
TEST_F(DefinitionLookupTest, FindsEveryKeyOfTheSortedIndex) {
    for (int32_t i = 0; i < 7; ++i) {
        // Starts at 9, so the zeros expected for key 20 and for missing keys must have been
        // written by the call.
        uint64_t out = 9;
        EXPECT_EQ(*app_->FindDefinition(&out, kKeys[i], nullptr), kValues[i].first) << kKeys[i];
    }
    // One key below the first, two in gaps and one beyond the last, the places where a search can
    // run over an end or stop on a neighbour.
    for (uint64_t missing : {5u, 15u, 35u, 75u}) {
        uint64_t out = 9;
        EXPECT_EQ(*app_->FindDefinition(&out, missing, nullptr), 0u) << missing;
    }
    // The index is still registered and still holds key 10, so the flag alone turns the answer
    // into 0.
    DefinitionsReady = 0;
    uint64_t out = 9;
    EXPECT_EQ(*app_->FindDefinition(&out, 10, nullptr), 0u)
        << "nothing is read before the definitions are ready";
}

// Value and check record must be both present or both empty. If they disagree, the lookup logs the
// key and answers 0, even where it had found a value such as 300 for key 30.
TEST_F(DefinitionLookupTest, AnInconsistentEntryIsReportedAndAnsweredAsNone) {
    struct Case {
        uint64_t key;
        uint64_t check[2];  // what the caller's record holds before
        uint64_t out;
        bool reported;
    };
    const Case cases[] = {
        {10, {0, 0}, 100, false},  // a hit with a whole record
        {15, {0, 0}, 0, false},    // a miss with an empty record
        {20, {0, 0}, 0, true},     // a record but no value
        {30, {0, 0}, 0, true},     // a value but an empty record
        {15, {5, 6}, 0, true},     // a miss with a record the caller filled
    };
    for (const Case& c : cases) {
        // A new capture for each row, so a report from an earlier key is not counted for this one.
        ScopedLogCapture capture;
        uint64_t out = 9;
        uint64_t check[2] = {c.check[0], c.check[1]};
        EXPECT_EQ(*app_->FindDefinition(&out, c.key, check), c.out) << c.key;
        char line[96];
        // The key is written with sixteen hex digits: key 20 appears as 0x0000000000000014.
        std::snprintf(line, sizeof(line), "definition lookup inconsistent for key 0x%016llx",
                      static_cast<unsigned long long>(c.key));
        EXPECT_EQ(capture.Contains(line), c.reported) << c.key;
    }
    uint64_t out = 0;
    uint64_t check[2] = {};
    app_->FindDefinition(&out, 40, check);
    // The record receives the entry's second value and then the key itself, 4000 and 40 for key
    // 40.
    EXPECT_EQ(check[0], 4000u);
    EXPECT_EQ(check[1], 40u);
}

TEST_F(AppStateOperationsTest, RegisteredObjectsByKey) {
    const AppStateLinks links = GetAppStateLinks();
    SetRegisteredObjectFinder([](uint64_t key, uint64_t* value, void** data) {
        // On a miss the stub writes neither output, so the 0 and the null expected for key 4 have
        // to come from AppState.
        if (key != 3) return false;
        *value = 33;
        *data = &g_linkedClass;
        return true;
    });
    uint64_t out = 9;
    // Starts as some address that is not null, so both the hit and the miss below must replace it.
    void* data = &out;
    EXPECT_EQ(*app_->FindRegisteredByKey(&out, 3, &data), 33u);
    EXPECT_EQ(data, &g_linkedClass);
    EXPECT_EQ(*app_->FindRegisteredByKey(&out, 4, &data), 0u);
    EXPECT_EQ(data, nullptr);
    RestoreAppStateLinks(links);
}

// The tables hold pointers to members of AppInterface. Called on a reference to app_ they reach
// AppState's overrides, and called on a plain AppInterface they reach the engine's own versions,
// which raise engineAnswers.
TEST_F(AppStateOperationsTest, TheFixedAnswersAreTheApplicationsOwn) {
    constexpr bool (AppInterface::*kFlagQueries[])() = {
        &AppInterface::FlagQuery01, &AppInterface::FlagQuery02, &AppInterface::FlagQuery03,
        &AppInterface::FlagQuery04, &AppInterface::FlagQuery05, &AppInterface::FlagQuery06,
        &AppInterface::FlagQuery07, &AppInterface::FlagQuery08, &AppInterface::FlagQuery09,
        &AppInterface::FlagQuery10, &AppInterface::FlagQuery11, &AppInterface::FlagQuery12,
        &AppInterface::FlagQuery13, &AppInterface::FlagQuery14, &AppInterface::FlagQuery15,
        &AppInterface::FlagQuery16, &AppInterface::FlagQuery17, &AppInterface::FlagQuery18,
        &AppInterface::FlagQuery19, &AppInterface::FlagQuery20, &AppInterface::FlagQuery21,
        &AppInterface::FlagQuery22, &AppInterface::FlagQuery23, &AppInterface::FlagQuery24,
        &AppInterface::FlagQuery25, &AppInterface::FlagQuery26, &AppInterface::FlagQuery27,
        &AppInterface::FlagQuery28, &AppInterface::FlagQuery29, &AppInterface::FlagQuery30,
        &AppInterface::FlagQuery31, &AppInterface::FlagQuery32, &AppInterface::FlagQuery33,
        &AppInterface::FlagQuery34, &AppInterface::FlagQuery35, &AppInterface::FlagQuery36,
        &AppInterface::FlagQuery37, &AppInterface::FlagQuery38, &AppInterface::FlagQuery39,
        &AppInterface::FlagQuery40, &AppInterface::FlagQuery41, &AppInterface::FlagQuery42,
        &AppInterface::FlagQuery43};
    constexpr void* (AppInterface::*kObjectQueries[])() = {
        &AppInterface::ObjectQuery01, &AppInterface::ObjectQuery02, &AppInterface::ObjectQuery03,
        &AppInterface::ObjectQuery04, &AppInterface::ObjectQuery05, &AppInterface::ObjectQuery06,
        &AppInterface::ObjectQuery07, &AppInterface::ObjectQuery08, &AppInterface::ObjectQuery09,
        &AppInterface::ObjectQuery10, &AppInterface::ObjectQuery11, &AppInterface::ObjectQuery12,
        &AppInterface::ObjectQuery13, &AppInterface::ObjectQuery14, &AppInterface::ObjectQuery15,
        &AppInterface::ObjectQuery16, &AppInterface::ObjectQuery17, &AppInterface::ObjectQuery18,
        &AppInterface::ObjectQuery19, &AppInterface::ObjectQuery20, &AppInterface::ObjectQuery21};
    constexpr void (AppInterface::*kNoticeQueries[])() = {&AppInterface::Notice01, &AppInterface::Notice02,
                                                          &AppInterface::Notice03, &AppInterface::Notice04,
                                                          &AppInterface::Notice05, &AppInterface::Notice06};
    constexpr uint64_t* (AppInterface::*kKeyQueries[])(uint64_t*) = {
        &AppInterface::KeyQuery01, &AppInterface::KeyQuery02, &AppInterface::KeyQuery03,
        &AppInterface::KeyQuery04, &AppInterface::KeyQuery05};
    constexpr bool (AppInterface::*kOptionQueries[])() = {
        &AppInterface::OptionQuery01, &AppInterface::OptionQuery02, &AppInterface::OptionQuery03};
    constexpr EntityHandle* (AppInterface::*kHandleQueries[])(EntityHandle*) = {&AppInterface::HandleQuery01,
                                                                                &AppInterface::HandleQuery02};
    constexpr uint8_t* (AppInterface::*kByteQueries[])(uint8_t*) = {&AppInterface::ByteQuery01,
                                                                    &AppInterface::ByteQuery02};
    // The sizes are pinned because the total at the end depends on them, and a query dropped from
    // a table would otherwise go untested in silence.
    EXPECT_EQ(std::size(kFlagQueries), 43u);
    EXPECT_EQ(std::size(kObjectQueries), 21u);
    EXPECT_EQ(std::size(kNoticeQueries), 6u);
    EXPECT_EQ(std::size(kKeyQueries), 5u);
    EXPECT_EQ(std::size(kOptionQueries), 3u);
    EXPECT_EQ(std::size(kHandleQueries), 2u);
    EXPECT_EQ(std::size(kByteQueries), 2u);

    // Asked through the interface, each answers its value without leaving it to the engine.
    AppInterface& asked = *app_;
    for (auto query : kFlagQueries) EXPECT_FALSE((asked.*query)());
    for (auto query : kObjectQueries) EXPECT_EQ((asked.*query)(), nullptr);
    for (auto query : kNoticeQueries) (asked.*query)();
    for (auto query : kKeyQueries) {
        uint64_t out = 9;
        EXPECT_EQ(*(asked.*query)(&out), 0u);
    }
    for (auto query : kOptionQueries) EXPECT_TRUE((asked.*query)());
    EXPECT_EQ(asked.CountQuery01(), 1);
    EXPECT_EQ(asked.GetPlayerCount(0), 1);
    WorldEntity entity;
    for (auto query : kHandleQueries) {
        // Starts as a live handle, so the empty handle expected must have been written.
        EntityHandle out = entity.GetHandle();
        EXPECT_EQ(*(asked.*query)(&out), EntityHandle{});
    }
    for (auto query : kByteQueries) {
        uint8_t out = 0;
        EXPECT_EQ(*(asked.*query)(&out), 255);
    }
    EXPECT_EQ(asked.IndexQuery01(), -1);
    // Had one of the queries above fallen through to the engine base, this counter would have
    // moved.
    EXPECT_EQ(app_->engineAnswers, 0u);

    // The engine's own answers are counted as its.
    AppInterface engineOnly;
    for (auto query : kFlagQueries) (engineOnly.*query)();
    for (auto query : kObjectQueries) (engineOnly.*query)();
    for (auto query : kNoticeQueries) (engineOnly.*query)();
    // 43 flag, 21 object and 6 notice queries make 70 calls, each counted once.
    EXPECT_EQ(engineOnly.engineAnswers, 70u);
}

}  // namespace
