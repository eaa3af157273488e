/*
 * Checks how cue names are joined from text pieces and hashed. A handler's cue sets give prefixes,
 * suffixes and part texts, key text tables turn keys into words, and named texts or surface names
 * give the surface; underscores join the pieces. Expected values are hashes of the spelled-out
 * name, so a wrong piece, order or separator fails a check. The records are filed in process-wide
 * tables, so the fixtures file them before each test and reset them after it. Tests that change
 * other global state put it back themselves.
 */
#include "entities/events/cue_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_kind.h"
#include "engine/actors/attachment_component.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "engine/animation/anim_elements.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/cue_data.h"
#include "engine/data/definition_table.h"
#include "engine/data/dependency_index.h"
#include "engine/render/cue_developer.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "entities/events/named_event_handler.h"

namespace {

// Lets an expected name be written as readable text. The builders return only a hash, so a failing
// check prints two numbers and not the names behind them.
uint64_t H(const std::string& text) {
    return HashName64(text);
}

// The set is value-initialised, so flags are 0 and the slots, part texts and kind texts not given
// here are null. Tests that need more fill them in before adding the set.
CueSet MakeSet(uint64_t id, int16_t priority, const char* prefix, const char* suffix = nullptr) {
    CueSet set{};
    set.id = id;
    set.priority = priority;
    set.texts[static_cast<int32_t>(CueSetSlot::Prefix)] = prefix;
    set.texts[static_cast<int32_t>(CueSetSlot::Suffix)] = suffix;
    return set;
}

// Gives each test a fresh handler, one filed key text table with three words, and two named texts.
// Only mud carries the layering flag, which the tests that split a pair of surfaces depend on. The
// records are members so that their addresses stay valid until TearDown has reset the tables.
class CueNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CueData::FileKeyTextTable(KeyTextTables::kNames[0], &assets_);
        CueData::FileNamedText(&grass_);
        CueData::FileNamedText(&mud_);
        // Every filing of a key text table here is followed by this call before the next lookup;
        // keep that order when adding a table.
        KeyTextTables::MarkStale();
    }
    void TearDown() override {
        CueData::Reset();
        KeyTextTables::MarkStale();
        // A global that the priority test sets to 2. Left at that value it could hide a set with
        // id 2 in a later test.
        CurrentCueOwnerId = 0;
    }

    // The EXPECT_THROW checks rely on this: a failed engine assert must surface as an
    // AssertionFailure exception for them to catch.
    ScopedAssertThrow assertThrow_;
    // The keys ascend. The lookup test probes 0x50, 0x250 and 0x400, which fall below, between and
    // above them.
    const KeyTextEntry entries_[3] = {{"step", 0x100}, {"land", 0x200}, {"slide", 0x300}};
    const KeyTextTable assets_{3, entries_};
    const NamedTextRecord grass_{0x51, "grass", nullptr, 0};
    const NamedTextRecord mud_{0x52, "mud", nullptr, NamedTextRecord::kLayeringFlag};
    NamedEventHandler handler_;
};

// The two results matter to the builders. Key 0 means no text, so the piece is left out, while an
// absent key puts the word "missing" into the name, as in "watch_missing_default_soft".
TEST_F(CueNamesTest, LookupGivesNullForKeyZeroAndTheNotFoundTextForAbsentKeys) {
    EXPECT_EQ(KeyTextTables::Lookup(0, 0), nullptr);
    EXPECT_STREQ(KeyTextTables::Lookup(0, 0x100), "step");
    EXPECT_STREQ(KeyTextTables::Lookup(0, 0x300), "slide");
    EXPECT_EQ(KeyTextTables::Lookup(0, 0x50), KeyTextTables::kNotFoundText);  // below the first entry
    EXPECT_EQ(KeyTextTables::Lookup(0, 0x250), KeyTextTables::kNotFoundText);
    EXPECT_EQ(KeyTextTables::Lookup(0, 0x400), KeyTextTables::kNotFoundText);
    EXPECT_EQ(KeyTextTables::Lookup(1, 0x100), KeyTextTables::kNotFoundText);  // no such table
    // An index with no table filed is an ordinary miss, as for table 1 above, but index 8 trips
    // the assert.
    EXPECT_THROW(KeyTextTables::Lookup(8, 0x100), AssertionFailure);
}

// The set with priority 9 has an empty prefix and so does not compete for that slot. Of the
// others, 5 beats 1, and of the two with 5 the one added first wins.
TEST_F(CueNamesTest, TheHighestPriorityWinsAndTheEarlierOneOnATie) {
    CueSet low = MakeSet(1, 1, "low");
    CueSet first = MakeSet(2, 5, "first");
    CueSet second = MakeSet(3, 5, "second");
    CueSet empty = MakeSet(4, 9, "");
    for (const CueSet* set : {&low, &first, &second, &empty}) NamedEventHandler::AddCueSet(&handler_, set, 0);
    EXPECT_EQ(FindCueSet(&handler_, CueSetSlot::Prefix), &first);
    // None of the four sets has a suffix, so there is no candidate at all and the result is null.
    EXPECT_EQ(FindCueSet(&handler_, CueSetSlot::Suffix), nullptr);

    // 2 is the id of `first`. The owner id alone changes nothing; once the skip is switched on,
    // that set is passed over and `second`, equal in priority, takes its place.
    CurrentCueOwnerId = 2;
    EXPECT_EQ(FindCueSet(&handler_, CueSetSlot::Prefix), &first) << "the current owner counts until skipped";
    NamedEventHandler::SetSkipCurrent(&handler_, 1);
    EXPECT_EQ(FindCueSet(&handler_, CueSetSlot::Prefix), &second);
}

// A set added in state 3 is invisible to the general search and is reached only by asking for its
// state. The plain prefix text therefore falls back to "default" although the list is not empty.
TEST_F(CueNamesTest, StateThreeIsSkippedByFindCueSetAndFoundInItsState) {
    CueSet held = MakeSet(1, 0, "held");
    NamedEventHandler::AddCueSet(&handler_, &held, 3);
    EXPECT_EQ(FindCueSet(&handler_, CueSetSlot::Prefix), nullptr);
    EXPECT_EQ(FindCueSetInState(&handler_, 3, CueSetSlot::Prefix), &held);
    EXPECT_EQ(FindCueSetInState(&handler_, 2, CueSetSlot::Prefix), nullptr);
    EXPECT_STREQ(GetPrefixTextInState(&handler_, 3), "held");
    EXPECT_STREQ(GetPrefixText(&handler_), "default") << "no set outside state 3";
    CueSet plain = MakeSet(2, 0, "plain");
    NamedEventHandler::AddCueSet(&handler_, &plain, 0);
    EXPECT_STREQ(GetPrefixText(&handler_), "plain");
}

// Adds 21 sets to a list that holds 20. The first ten are in state 2 and the rest in state 0; sets
// at even indices have flags 0x1 and those at odd indices 0x3.
TEST_F(CueNamesTest, TheListHoldsTwentyAndRemovesByStateAndMask) {
    CueSet sets[21];
    for (int32_t i = 0; i < 21; ++i) {
        sets[i] = MakeSet(i + 1, 0, "p");
        sets[i].flags = static_cast<uint16_t>(i % 2 == 0 ? 0x1 : 0x3);
        NamedEventHandler::AddCueSet(&handler_, &sets[i], i < 10 ? 2 : 0);
    }
    // The twenty-first set is dropped without an error, and the last slot still holds the
    // twentieth.
    EXPECT_EQ(handler_.cueSets.count, 20u);
    EXPECT_EQ(handler_.cueSets.entries[19].set, &sets[19]);

    // Sets 0, 2, 4, 6 and 8 go, since they are in state 2 and have no bit outside the mask. The
    // odd ones also carry 0x2 and stay, and sets 10 to 19 are in another state, so 20 becomes 15.
    NamedEventHandler::RemoveCueSets(&handler_, 2, 0x1);  // only flags inside 0x1: the even ones
    ASSERT_EQ(handler_.cueSets.count, 15u);
    // The survivors keep their order: sets 1, 3, 5, 7 and 9 move up to the front and set 10
    // follows them. Detaching part sets works differently and moves the last entry into the gap.
    EXPECT_EQ(handler_.cueSets.entries[0].set, &sets[1]);
    EXPECT_EQ(handler_.cueSets.entries[4].set, &sets[9]);
    EXPECT_EQ(handler_.cueSets.entries[5].set, &sets[10]);
    NamedEventHandler::ClearCueSets(&handler_);
    EXPECT_EQ(handler_.cueSets.count, 0u);
}

// The handler keeps pointers to sets, so when a block of sets is moved in memory the pointers into
// it must be shifted. Pointers to sets elsewhere must stay as they are.
TEST_F(CueNamesTest, RelocationMovesOnlyTheSetsInsideTheBlock) {
    CueSet block[2] = {MakeSet(1, 0, "a"), MakeSet(2, 0, "b")};
    CueSet outside = MakeSet(3, 0, "c");
    CueSet moved[2] = {block[0], block[1]};
    NamedEventHandler::AddCueSet(&handler_, &block[1], 0);
    NamedEventHandler::AddCueSet(&handler_, &outside, 0);
    // The shift is counted in bytes, not in sets, hence the casts. The entry for block[1] plus
    // this shift is the address of moved[1].
    const ptrdiff_t delta = reinterpret_cast<uint8_t*>(moved) - reinterpret_cast<uint8_t*>(block);
    NamedEventHandler::RelocateCueSets(&handler_, delta, block, block + 2);
    EXPECT_EQ(handler_.cueSets.entries[0].set, &moved[1]);
    EXPECT_EQ(handler_.cueSets.entries[1].set, &outside);
}

TEST_F(CueNamesTest, BuildersJoinTheirPiecesIntoTheHashedName) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    // The order is prefix, key text, surface, suffix: 0x100 gives "step" and surface index 2 gives
    // "grass".
    EXPECT_EQ(BuildSurfaceCueName(&handler_, 0x100, 2), H("watch_step_grass_soft"));
    // Index 91 is one past the last surface name, so the out-of-range text takes the surface's
    // place and the name is still built.
    EXPECT_EQ(BuildSurfaceCueName(&handler_, 0x100, 91), H("watch_step_surface_unknown_soft"));
    EXPECT_EQ(BuildSurfaceCueName(&handler_, 0x999, 0), H("watch_missing_default_soft"));
    EXPECT_EQ(BuildFixedCueName(&handler_, 0x200), H("watch_land_fixed_soft"));
    EXPECT_EQ(BuildNamedTextCueName("rain", 0x51), H("rain_grass"));
    // 0x77 has no named text filed, so "default" stands in; a null first text, by contrast,
    // asserts.
    EXPECT_EQ(BuildNamedTextCueName("rain", 0x77), H("rain_default"));
    EXPECT_THROW(BuildNamedTextCueName(nullptr, 0x51), AssertionFailure);
    // Naming the same part twice gives no cue, and neither does a key that is no known part. With
    // the first key 0, the second key supplies the part, and "default" follows because the set has
    // no text for it.
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0x0a8f12cc5f9a0c03, 0x0a8f12cc5f9a0c03, 0), 0u);
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0x77, 0, 0), 0u);
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0, 0x63aad17d73451d24, 0), H("arm_default"));
    EXPECT_EQ(BuildKindCueName(&handler_, 0x8ad48bb52a811585, 0), 0u) << "no set has kind texts";
    // A slide cue is carried by the third name and its key alone; the primary name stays 0.
    const CueDescriptor slide = BuildSlideCueDescriptor(&handler_, 0x300, nullptr);
    EXPECT_EQ(slide.thirdName, H("watch_slide_slide_soft"));
    EXPECT_EQ(slide.thirdKey, 0xd3cacd4c82e5be70u);
    EXPECT_EQ(slide.primaryName, 0u);
}

// Covers the texts found by index. Kinds 8 and 11 share the second state slot, 4 and 10 the
// fourth, 5 has the third, and 6 lands on the first like 0.
TEST_F(CueNamesTest, StateAndPartTextsComeFromTheirSlotsWithinBounds) {
    CueSet set = MakeSet(1, 0, "watch");
    const char* const states[4] = {"s0", "s1", "s2", "s3"};
    for (int32_t i = 0; i < 4; ++i) set.texts[static_cast<int32_t>(CueSetSlot::State0) + i] = states[i];
    // Only index 5 has a text. Index 4 is inside the array but null, while 6 and -1 fall outside
    // it, and all three must give no set.
    const CueSetPartTexts parts{{nullptr, nullptr, nullptr, nullptr, nullptr, "last"}};
    set.partTexts = &parts;
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    const struct {
        int32_t kind;
        const char* text;
    } kinds[] = {{0, "s0"}, {8, "s1"}, {11, "s1"}, {5, "s2"}, {4, "s3"}, {10, "s3"}, {6, "s0"}};
    for (const auto& k : kinds) EXPECT_STREQ(GetStateText(&handler_, 0, k.kind), k.text) << "kind " << k.kind;
    EXPECT_EQ(FindCueSetWithPartText(&handler_, 5), &set);
    EXPECT_EQ(FindCueSetWithPartText(&handler_, 4), nullptr) << "an empty part text";
    EXPECT_EQ(FindCueSetWithPartText(&handler_, 6), nullptr) << "past the part texts";
    EXPECT_EQ(FindCueSetWithPartText(&handler_, -1), nullptr);
    EXPECT_STREQ(SurfaceNames::Get(-1), SurfaceNames::kOutOfRangeText);
    EXPECT_STREQ(SurfaceNames::Get(90), "bark");
    EXPECT_STREQ(SurfaceNames::Get(91), SurfaceNames::kOutOfRangeText);
}

// The 100-character prefix uses up the whole buffer by itself, so the key text and "fixed" are
// lost and the hash covers just the first 63 characters.
TEST_F(CueNamesTest, ANameLongerThanItsBufferIsCut) {
    const std::string longPrefix(100, 'x');
    CueSet set = MakeSet(1, 0, longPrefix.c_str());
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    EXPECT_EQ(BuildFixedCueName(&handler_, 0x100), H(std::string(63, 'x')));
}

// Turns a limb record's two entries into a first and a second surface. A layered text such as mud
// belongs in second place over an unlayered one such as grass, unless the record's flag byte asks
// for the second entry to come first.
TEST_F(CueNamesTest, LimbSurfacesAreOrderedForTheLimbCue) {
    const LimbSurface grassAndMud{0x51, 0x52, 0.5f, 1.0f, 0};
    const LimbSurface plain{0x51, 0, 1.0f, 1.0f, 0};
    const LimbSurface mudOnly{0x52, 0, 1.0f, 1.0f, 0};
    struct Case {
        LimbRecord record;
        uint64_t firstA, firstB, secondA;
    };
    // In the first row grass and mud share one entry, so mud, which has the layering flag, moves
    // out to the second surface. In the fourth the flag byte swaps the entries, putting mud first.
    // In the last the entry's first key is dropped and its second key moves up.
    const Case cases[] = {
        {{{0, 0, 0, 0}, {grassAndMud, {}}}, 0x51, 0, 0x52},  // split: without the flag first
        {{{0, 0, 0, 0}, {plain, {}}}, 0x51, 0, 0},           // nothing to split
        {{{0, 0, 0, 0}, {plain, {0x1b8aa477c0ad69c1, 0, 1, 1, 0}}}, 0x51, 0, 0},
        {{{1, 0, 0, 0}, {plain, mudOnly}}, 0x52, 0, 0x51},        // flag byte: second first
        {{{0, 0, 0, 0}, {mudOnly, grassAndMud}}, 0x51, 0, 0x52},  // layered first key
        {{{0, 0, 0, 0}, {plain, mudOnly}}, 0x51, 0, 0},           // second entry unused
        {{{0, 0, 0, 0}, {{0x679656c4c1099516, 0x1205c50c1e4e9ddf, 1, 1, 0}, {}}}, 0x1205c50c1e4e9ddf, 0, 0},
    };
    for (const Case& c : cases) {
        LimbSurface first{};
        LimbSurface second{};
        NormaliseLimbSurfaces(&c.record, &first, &second);
        EXPECT_EQ(first.keyA, c.firstA);
        EXPECT_EQ(first.keyB, c.firstB);
        EXPECT_EQ(second.keyA, c.secondA);
    }
    NormaliseLimbSurfaces(&cases[0].record, nullptr, nullptr);  // outs are optional
}

// Follows one limb entry through the descriptor twice, first with a pair of keys that splits by
// layering and then with a pair that stays together as a blend.
TEST_F(CueNamesTest, TheLimbDescriptorBlendsTheSecondKeyBelowFullWeight) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    LimbRecord limb{};
    limb.entries[0] = {0x51, 0x52, 0.25f, 0.5f, 0};
    CueDescriptor d = BuildLimbCueDescriptor(&handler_, 0x100, 0, EntityHandle{}, &limb, nullptr, 1);
    // Grass and mud split: grass leads, mud becomes the third part.
    EXPECT_EQ(d.primaryName, H("watch_step_grass_soft"));
    EXPECT_EQ(d.secondaryName, 0u);
    EXPECT_EQ(d.thirdName, H("watch_step_mud_soft"));

    // 0x77 has no named text, so the pair is not split. The 0.25 in the entry becomes the weight,
    // and the second key is reported although no name can be built for it.
    limb.entries[0] = {0x51, 0x77, 0.25f, 0.5f, 0};
    d = BuildLimbCueDescriptor(&handler_, 0x100, 0, EntityHandle{}, &limb, nullptr, 2);
    EXPECT_EQ(d.primaryName, H("watch_step_grass_default"));
    EXPECT_EQ(d.weight, 0.25f);
    EXPECT_EQ(d.secondaryKey, 0x77u);
    EXPECT_EQ(d.secondaryName, 0u) << "a key without a named text gives no secondary name";
}

// A definition lists the parts it needs, but only entries flagged 1 count as missing when absent.
// Such an entity gets "_bare" added to its name, and only for the two hand-surface types.
TEST_F(CueNamesTest, AHandSurfaceCueMarksAnEntityLackingAPartItsDefinitionNeeds) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    WorldEntity entity;
    const EntityDefinition definition{0xdef, 0};
    entity.definition = &definition;
    BodyPart parts[1] = {};
    parts[0].name = 0xa1;
    BodyPartList list{1, parts};
    entity.physicsParts = &list;
    const DependencyEntry needs[2] = {{0xb2, 0},
                                      {0xa1, 1}};  // an unflagged part it lacks, a flagged one it has
    DependencyIndex::File(0xdef, needs, 2);
    LimbRecord limb{};
    limb.entries[0] = {0x51, 0, 1.0f, 1.0f, 0};
    const auto name = [&](uint64_t type) {
        return BuildLimbCueDescriptor(&handler_, 0x100, type, entity.GetHandle(), &limb, nullptr, 1)
            .primaryName;
    };
    // The entity has 0xa1 but not 0xb2. Since 0xb2 is not flagged, nothing counts as missing yet.
    EXPECT_FALSE(HasMissingDependency(&entity));
    EXPECT_EQ(name(0x36fc9bf87160c6a8), H("watch_step_grass_soft"));

    // Renaming the only part takes 0xa1 away, and that is the flagged need, so the result flips.
    parts[0].name = 0xa2;  // the flagged part is gone
    EXPECT_TRUE(HasMissingDependency(&entity));
    EXPECT_EQ(name(0x36fc9bf87160c6a8), H("watch_step_grass_soft_bare"));
    EXPECT_EQ(name(0xdeca48c078e9759d), H("watch_step_grass_soft_bare"));
    EXPECT_EQ(name(0x418f812b2f84b125), H("watch_step_grass_soft")) << "only the hand-surface types";

    entity.definition = nullptr;
    EXPECT_FALSE(HasMissingDependency(&entity)) << "no definition";
    EXPECT_FALSE(HasMissingDependency(nullptr));
    // The entity was declared before the part list and is destroyed after it, so the pointer is
    // cleared while both still exist.
    entity.physicsParts = nullptr;
    // The fixture does not reset this index, and the filed entries are a local array, so the test
    // clears it before returning.
    DependencyIndex::Reset();
}

// A model part brings in the cue set whose id is the hash of the part's name. Of the four parts,
// "boots" has no filed set and the third has no name, so two sets are attached, in state 2.
TEST_F(CueNamesTest, TheCueSetsOfAnEntitysNamedPartsComeAndGoWithItsParts) {
    CueSet helmet = MakeSet(H("helmet"), 0, "iron");
    CueSet cloak = MakeSet(H("cloak"), 0, "cloth");
    CueData::FileCueSet(&helmet);
    CueData::FileCueSet(&cloak);
    WorldEntity entity;
    ModelPart parts[4] = {};
    parts[0].name = "helmet";
    parts[1].name = "boots";  // no set of that name
    parts[3].name = "cloak";  // parts[2] has no name
    ModelComponent model;
    model.partCount = 4;
    model.parts = parts;
    Entity::SetModelComponent(&entity, &model);
    const ModelChange changed{ModelChange::kPartsChanged};
    const ModelChange other{4};

    NamedEventHandler::AttachPartCueSets(&handler_, &entity, &other);
    EXPECT_EQ(handler_.cueSets.count, 0u) << "another kind of change";
    NamedEventHandler::AttachPartCueSets(&handler_, &entity, &changed);
    // The second call must add nothing, since a repeated model change would otherwise fill the
    // list with copies.
    NamedEventHandler::AttachPartCueSets(&handler_, &entity, &changed);
    ASSERT_EQ(handler_.cueSets.count, 2u) << "each set once";
    EXPECT_EQ(handler_.cueSets.entries[0].set, &helmet);
    EXPECT_EQ(handler_.cueSets.entries[0].state, 2);
    EXPECT_EQ(handler_.cueSets.entries[1].set, &cloak);

    CueSet kept = MakeSet(7, 0, "kept");
    NamedEventHandler::AddCueSet(&handler_, &kept, 0);
    NamedEventHandler::DetachPartCueSets(&handler_, &entity, &other);
    EXPECT_EQ(handler_.cueSets.count, 3u);
    // Before this call the list is helmet, cloak, kept. Removing helmet moves kept into slot 0,
    // and cloak, now last, is then dropped.
    NamedEventHandler::DetachPartCueSets(&handler_, &entity, &changed);
    ASSERT_EQ(handler_.cueSets.count, 1u);
    EXPECT_EQ(handler_.cueSets.entries[0].set, &kept) << "the last entry fills the gap";

    // Fills the list with the same set, starting at 1 because one entry remains. Adding directly
    // accepts duplicates, unlike attaching by part. With no room left, the two part sets are
    // turned away.
    for (uint32_t i = 1; i < CueSetList::kCapacity; ++i) NamedEventHandler::AddCueSet(&handler_, &kept, 0);
    NamedEventHandler::AttachPartCueSets(&handler_, &entity, &changed);
    EXPECT_EQ(handler_.cueSets.count, static_cast<uint32_t>(CueSetList::kCapacity))
        << "a full list takes none";
    // The model is destroyed before the entity, so it is taken off first. Other tests that attach
    // a local model do the same.
    Entity::SetModelComponent(&entity, nullptr);
}

// Covers two things an entity can change: the type that selects a named text's variant, here
// "wet_heavy" in place of "wet", and a keyed value that decides what a silenced key removes.
TEST_F(CueNamesTest, TheLimbDescriptorTakesVariantTextsAndLeavesSilencedKeysOut) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    constexpr uint64_t kSilenced = 0x049cef6ea060a1d2;
    const NamedTextRecord wet{0x53, "wet", "wet_heavy", 0};
    const NamedTextRecord hush{kSilenced, "hush", nullptr, NamedTextRecord::kLayeringFlag};
    CueData::FileNamedText(&wet);
    CueData::FileNamedText(&hush);
    WorldEntity plain;
    WorldEntity variant;
    variant.typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(0xf07b7be1af8da426));
    // Stops here if the type is not registered, as the variant entity would have no type record
    // and the check on its text would mean nothing.
    ASSERT_NE(variant.typeRecord, nullptr);
    LimbRecord limb{};
    limb.entries[0] = {0x53, 0, 1.0f, 1.0f, 0};
    const auto build = [&](const WorldEntity& entity) {
        return BuildLimbCueDescriptor(&handler_, 0x100, 0, entity.GetHandle(), &limb, nullptr, 1);
    };
    EXPECT_EQ(build(plain).primaryName, H("watch_step_wet_soft"));
    EXPECT_EQ(build(variant).primaryName, H("watch_step_wet_heavy_soft"));

    // The silenced key as the third part: without the entity's value it silences the first part.
    limb.entries[0] = {0x51, kSilenced, 1.0f, 1.0f, 0};
    // The silenced key has the layering flag, so grass leads and the silenced key becomes the
    // third part. Without the keyed value, the grass name is the one that is lost.
    CueDescriptor d = build(plain);
    EXPECT_EQ(d.primaryName, 0u);
    EXPECT_EQ(d.thirdKey, kSilenced);
    EntityKeyedValues values;
    plain.keyedValues = &values;
    // Setting this value reverses the outcome: the grass name comes back, and the third part loses
    // both its key and its name.
    EntityKeyedValues::Set(&values, 0x1b2118edc6218d00, 1);
    d = build(plain);
    EXPECT_EQ(d.primaryName, H("watch_step_grass_soft")) << "with it, only parts naming the key go";
    EXPECT_EQ(d.thirdKey, 0u);
    EXPECT_EQ(d.thirdName, 0u);
    // The values object goes out of scope before the entity does, so the link is cut first.
    plain.keyedValues = nullptr;
}

// The two builders treat a missing text differently. A held object without a text still gets a
// name ending in "default", while a kind without one gives 0 and so no cue.
TEST_F(CueNamesTest, HeldObjectAndKindNamesComeFromTheirOwnSlots) {
    CueSet set = MakeSet(1, 0, "watch");
    set.texts[static_cast<int32_t>(CueSetSlot::HeldObject1)] = "strap";
    const CueSetKindTexts kinds{{"blade", nullptr, "staff"}};
    set.kindTexts = &kinds;
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0x63aad17d73451d24, 0, 0), H("arm_strap"));
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0x0a8f12cc5f9a0c03, 0, 0), H("hand_default"));
    EXPECT_EQ(BuildKindCueName(&handler_, 0x8ad48bb52a811585, 0), H("blade"));
    EXPECT_EQ(BuildKindCueName(&handler_, 0x4a5cd0e9ab067079, 0), H("staff"));
    EXPECT_EQ(BuildKindCueName(&handler_, 0x1198526e0e9e1a02, 0), 0u) << "no text for the second kind";
    EXPECT_EQ(BuildKindCueName(&handler_, 0x1234, 0), 0u) << "not a kind";

    const KeyTextEntry edges[1] = {{"edge", 0x9}};
    const KeyTextTable edgeTable{1, edges};
    // Each kind looks up its extra key in its own table. 0x9 is found for the third kind, giving
    // "staff_edge", but the first kind does not see this entry and gets "blade_missing".
    CueData::FileKeyTextTable(KeyTextTables::kNames[7], &edgeTable);  // the third kind's table
    KeyTextTables::MarkStale();
    EXPECT_EQ(BuildKindCueName(&handler_, 0x4a5cd0e9ab067079, 0x9), H("staff_edge"));
    EXPECT_EQ(BuildKindCueName(&handler_, 0x8ad48bb52a811585, 0x9), H("blade_missing")) << "not in its table";

    const KeyTextEntry wear[1] = {{"worn", 0x5}};
    const KeyTextTable wearTable{1, wear};
    CueData::FileKeyTextTable(KeyTextTables::kNames[4], &wearTable);  // the held objects' suffixes
    KeyTextTables::MarkStale();
    EXPECT_EQ(BuildHeldObjectCueName(&handler_, 0x63aad17d73451d24, 0, 0x5), H("arm_strap_worn"));
}

// At weight 1 the first surface covers everything, so the second key is left out of the
// descriptor. At 0.25, in the blending test, the same key 0x77 was kept.
TEST_F(CueNamesTest, ALimbEntryAtFullWeightNamesNoSecondSurface) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    LimbRecord limb{};
    limb.entries[0] = {0x51, 0x77, 1.0f, 0.5f, 0};
    const CueDescriptor d = BuildLimbCueDescriptor(&handler_, 0x100, 0, EntityHandle{}, &limb, nullptr, 1);
    EXPECT_EQ(d.weight, 1.0f);
    EXPECT_EQ(d.secondaryKey, 0u);
    // A pair with one key lacking a named text is not split by layering.
    LimbSurface first{};
    LimbSurface second{};
    // Mud has the layering flag, but its partner has no named text, so both keys stay together in
    // the first surface and the second is empty.
    limb.entries[0] = {0x52, 0x77, 1.0f, 1.0f, 0};
    NormaliseLimbSurfaces(&limb, &first, &second);
    EXPECT_EQ(first.keyA, 0x52u);
    EXPECT_EQ(first.keyB, 0x77u);
    EXPECT_EQ(second.keyA, 0u);
}

// The material set maps key 0x900 to surface index 2, which is "grass". A key not in the set gives
// no name, and a null set gives a descriptor with weight 0.
TEST_F(CueNamesTest, AMaterialCueNamesTheSurfaceTheSetShowsForTheKey) {
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    MaterialSet materials;
    materials.entries[materials.count++] = {0x900, 2};
    const CueDescriptor shown = BuildMaterialCueDescriptor(&handler_, 0x100, &materials, 0x900);
    EXPECT_EQ(shown.primaryName, H("watch_step_grass_soft"));
    EXPECT_EQ(shown.weight, 1.0f);
    EXPECT_EQ(shown.valueA, 1.0f);
    EXPECT_EQ(BuildMaterialCueDescriptor(&handler_, 0x100, &materials, 0x901).primaryName, 0u);
    EXPECT_EQ(BuildMaterialCueDescriptor(&handler_, 0x100, nullptr, 0x900).weight, 0.0f);
}

}  // namespace

// An actor whose held item a test can choose by setting the field; null means it holds nothing.
class HoldingActor : public ActorEntity {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

// A part's text is sought in the cue set first, so "palm" beats the hand's own text. The equipment
// part uses the definition name of what the actor carries, and falls back to "equipment" for an
// actor with no key or an entity that is no actor.
TEST_F(CueNamesTest, PartTextsComeFromSetsEquipmentOrFixedTexts) {
    CueSet set = MakeSet(1, 0, "watch");
    const CueSetPartTexts parts{{nullptr, "palm", nullptr, nullptr, nullptr, nullptr}};
    set.partTexts = &parts;
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    const DefinitionNameRecord sabreName{"sabre"};
    const DefinitionRecord sabre{0x5ab, &sabreName};
    DefinitionTable::File(&sabre);
    HoldingActor armed;
    armed.equipmentKey = 0x5ab;
    HoldingActor unarmed;
    WorldEntity prop;
    const struct {
        uint64_t key;
        const WorldEntity* entity;
        const char* text;
    } cases[] = {
        {0x0a8f12cc5f9a0c03, nullptr, "palm"},  // the set's part text
        {0xef2359791696c97c, nullptr, "hip"},   // the key's own text without one
        {0x24b477ada208116c, nullptr, "leg"},        {0xa0b610205f2c6e01, &armed, "sabre"},
        {0xa0b610205f2c6e01, &unarmed, "equipment"}, {0xa0b610205f2c6e01, &prop, "equipment"},
        {0xe701bb1905288437, nullptr, "haft"},       {0x1234, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const char* text = GetPartText(&handler_, c.key, c.entity);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr) << std::hex << c.key;
        } else {
            EXPECT_STREQ(text, c.text) << std::hex << c.key;
        }
    }
    // The filed definition is a local and the fixture leaves this table alone, so it has to be
    // emptied here.
    DefinitionTable::Reset();
}

// In a pair name the acting side's part comes second. Hand on the first side against arm on the
// second gives "arm_hand", then the suffix if its key is not 0.
TEST_F(CueNamesTest, ContactNamesJoinBothPartsWithTheActingSideSecond) {
    const KeyTextEntry suffixEntries[1] = {{"hard", 0x9}};
    const KeyTextTable suffixes{1, suffixEntries};
    CueData::FileKeyTextTable(KeyTextTables::kNames[1], &suffixes);
    KeyTextTables::MarkStale();
    HoldingActor a;
    HoldingActor b;
    HeldItem keepsItsName{};
    keepsItsName.kind = 6;
    constexpr uint64_t kHand = 0x0a8f12cc5f9a0c03, kArm = 0x63aad17d73451d24, kGrip = 0xb927b5ad0e5decb0;
    EXPECT_EQ(BuildContactCueName(&handler_, kHand, &a, 0x9), H("hand_hard"));
    EXPECT_EQ(BuildContactCueName(&handler_, kHand, &a, 0), H("hand"));
    EXPECT_EQ(BuildContactCueName(&handler_, 0x1234, &a, 0x9), 0u);
    const ContactSide plain[2] = {{&a, kHand}, {&b, kArm}};
    EXPECT_EQ(BuildPairContactCueName(&handler_, plain, 0x9, 0, 0), H("arm_hand_hard"));
    const ContactSide heldFirst[2] = {{&a, kGrip}, {&b, kArm}};
    EXPECT_EQ(BuildPairContactCueName(&handler_, heldFirst, 0x9, 0, 0), H("grip_arm_hard"))
        << "a held-item part on the first side makes the second side act";
    // The override replaces the acting side's part, so "hand" becomes "grip" while "arm" stays. It
    // is ignored once the other side holds an item of kind 6.
    EXPECT_EQ(BuildPairContactCueName(&handler_, plain, 0, kGrip, 0), H("arm_grip")) << "the override";
    b.held = &keepsItsName;
    EXPECT_EQ(BuildPairContactCueName(&handler_, plain, 0, kGrip, 0), H("arm_hand"))
        << "the other side holds an item of kind 6";
    // One side without a known part is enough to give no name at all; the builder does not fall
    // back to the side it can name.
    const ContactSide unnamed[2] = {{&a, kHand}, {&b, 0x1234}};
    EXPECT_EQ(BuildPairContactCueName(&handler_, unnamed, 0x9, 0, 0), 0u);
}

class KindActor : public SecondaryActor {};

// Adds four definitions and an actor that is a wolf unless a test changes its kind record. One
// definition has no name, and the stone's id is the hash of "rock", so a result of "stone" shows
// that the definition's name was used and not the model part's.
class ActorKindTest : public CueNamesTest {
protected:
    void SetUp() override {
        CueNamesTest::SetUp();
        for (const DefinitionRecord* record : {&wolf_, &bear_, &unnamed_, &stone_})
            DefinitionTable::File(record);
        // The handle of a live entity makes the kind record count as valid. A test puts an empty
        // handle here to act out a kind that is gone.
        wolfKind_.handle = marker_.GetHandle();
        actor_.kindRecord = &wolfKind_;
    }
    void TearDown() override {
        // These tables are not touched by the base fixture, so they are emptied here before its
        // own TearDown runs.
        DefinitionTable::Reset();
        AnimElements::Reset();
        Entity::ResetAttachmentComponents();
        CueNamesTest::TearDown();
    }
    // Reads the shared event as it stands, so a test steers the result by setting the clip or
    // joint fields first.
    const char* Kind(const WorldEntity* entity, bool sideTest = false) {
        return GetActorKindText(&event_, entity, sideTest);
    }

    const DefinitionNameRecord wolfName_{"wolf"}, bearName_{"bear"}, stoneName_{"stone"};
    const DefinitionRecord wolf_{0xd1, &wolfName_}, bear_{0xd2, &bearName_}, unnamed_{0xd3, nullptr};
    const DefinitionRecord stone_{HashName64("rock"), &stoneName_};
    WorldEntity marker_;
    ActorKindRecord wolfKind_{0x1bfb2178deeb6cd1, {}, 0xd1};  // a side-1 kind
    KindActor actor_;
    NamedEvent event_{};
};

// The actor's own kind is used unless the event plays one of two partner clips and an element
// under the same clip and sub-key leads to a partner with a kind. Any gap in that chain falls back
// to "wolf".
TEST_F(ActorKindTest, AnActorsKindIsNamedByItsRecordsDefinitionAndAPartnerClipByThePartners) {
    EXPECT_STREQ(Kind(&actor_), "wolf");
    ActorKindRecord unnamedKind{0x1, {}, 0xd3};
    actor_.kindRecord = &unnamedKind;
    EXPECT_EQ(Kind(&actor_), kNoKindText) << "a definition without a name";
    actor_.kindRecord = nullptr;
    EXPECT_EQ(Kind(&actor_), kNoKindText);
    actor_.kindRecord = &wolfKind_;

    ActorEntity partner;
    ActorKindRecord bearKind{0x2, {}, 0xd2};
    partner.kindRecord = &bearKind;
    AnimationComponent* animation = Entity::CreateAnimationComponent(&actor_);
    ASSERT_NE(animation, nullptr);
    // The element is filed under the clip key together with sub-key 3, so the event must match
    // both; with sub-key 4 the partner is not found.
    AnimElements::Set(animation, 0xfb872a70daf7adfe, 3, partner.GetHandle());
    event_.animKey = 0xfb872a70daf7adfe;
    event_.animSubKey = 3;
    EXPECT_STREQ(Kind(&actor_), "bear");
    event_.animSubKey = 4;
    EXPECT_STREQ(Kind(&actor_), "wolf") << "no element under that sub-key";
    event_.animSubKey = 3;
    partner.kindRecord = nullptr;
    EXPECT_STREQ(Kind(&actor_), "wolf") << "a partner without a kind";
    partner.kindRecord = &bearKind;
    AnimElements::Set(animation, 0xdb55d7d8c61fcf45, 3, partner.GetHandle());
    event_.animKey = 0xdb55d7d8c61fcf45;
    EXPECT_STREQ(Kind(&actor_), "bear") << "the second partner clip";
    event_.animKey = 0x1234;
    EXPECT_STREQ(Kind(&actor_), "wolf") << "not a partner clip";
    Entity::ForgetState(&actor_);
}

// For an entity that is not such an actor, the attached objects are tried in slot order. Stale
// handles, bare objects and definitions without a name are passed over and do not end the search.
TEST_F(ActorKindTest, AnotherEntityIsNamedByTheFirstNamedDefinitionAttachedToIt) {
    WorldEntity prop;
    EXPECT_EQ(Kind(&prop), kNoKindText) << "no attachment component";
    AttachmentComponent attachments{};
    Entity::SetAttachmentComponent(&prop, &attachments);
    EXPECT_EQ(Kind(&prop), kNoKindText);
    WorldEntity gone;
    attachments.objects[0] = gone.GetHandle();
    attachments.objects[0].id += 1;  // stale
    WorldEntity bare;                // no definition and no model
    attachments.objects[1] = bare.GetHandle();
    EXPECT_EQ(Kind(&prop), kNoKindText);
    WorldEntity plain;
    const EntityDefinition plainDefinition{0xd3, 0};
    plain.definition = &plainDefinition;
    attachments.objects[1] = plain.GetHandle();
    WorldEntity modelled;
    ModelPart parts[1];
    parts[0].name = "rock";
    ModelComponent model{};
    model.partCount = 1;
    model.parts = parts;
    Entity::SetModelComponent(&modelled, &model);
    attachments.objects[2] = modelled.GetHandle();
    // Slot 1 has a definition without a name, so the search goes on to slot 2. That object has no
    // definition, so its first model part "rock" leads to the stone.
    EXPECT_STREQ(Kind(&prop), "stone") << "its first model item's definition";
    const EntityDefinition bearDefinition{0xd2, 0};
    // Once the object in slot 1 has a named definition it wins over slot 2, because the first
    // named one ends the search.
    plain.definition = &bearDefinition;
    EXPECT_STREQ(Kind(&prop), "bear");
    Entity::SetModelComponent(&modelled, nullptr);
}

// A joint belongs to one side or the other, and the kind is named only on its own side. The one
// exception needs the kind's handle to be gone and the actor to report the side value 1, as the
// fourth row shows.
TEST_F(ActorKindTest, KindCuesNameTheKindOnTheJointsSideAndTheirTwoNameForm) {
    const KeyTextEntry suffixEntries[1] = {{"growl", 0x9}};
    const KeyTextTable suffixes{1, suffixEntries};
    CueData::FileKeyTextTable(KeyTextTables::kNames[2], &suffixes);
    KeyTextTables::MarkStale();
    event_.thirdKey = 0x9;
    EXPECT_EQ(BuildActorKindCueName(&event_, &actor_), H("wolf_growl"));
    const struct {
        const char* what;
        uint64_t joint;
        float reported;
        bool validKind;
        const char* base;
    } cases[] = {
        {"the kind's side", 0x028d091515b579a3, 0.0f, true, "wolf"},
        {"the other side", 0x0f8fe2f80927b397, 0.0f, true, kNoKindText},
        {"a joint of neither side", 0x61212bb72e527fd3, 1.0f, false, kNoKindText},
        {"the other side, standing in for a gone kind", 0x0f8fe2f80927b397, 1.0f, false, "wolf"},
        {"the other side, the kind still there", 0x0f8fe2f80927b397, 1.0f, true, kNoKindText},
    };
    // Both surfaces get a name with the same base, for example "wolf_growl_grass" and
    // "wolf_growl_mud", blended by the 0.25. Mud is used as the secondary name here in spite of
    // its layering flag.
    event_.actorKindKeys = {0x51, 0x52, 0.25f};
    for (const auto& c : cases) {
        event_.jointName = c.joint;
        actor_.reportedSideValue = c.reported;
        // Set anew for each row, since the rows differ in whether the kind is still there and an
        // earlier row may have emptied the handle.
        wolfKind_.handle = c.validKind ? marker_.GetHandle() : EntityHandle{};
        const CueDescriptor descriptor = BuildActorKindDescriptor(&event_, &actor_);
        EXPECT_EQ(descriptor.primaryName, H(std::string(c.base) + "_growl_grass")) << c.what;
        EXPECT_EQ(descriptor.secondaryName, H(std::string(c.base) + "_growl_mud")) << c.what;
        EXPECT_EQ(descriptor.weight, 0.25f);
        EXPECT_EQ(descriptor.primaryKey, 0x51u);
    }
    // Without a kind record the actor's definition decides. It needs the flagged part 0xa1 and the
    // actor has no parts, so "bare" takes the place of the kind text.
    actor_.kindRecord = nullptr;
    const EntityDefinition definition{0xdef, 0};
    actor_.definition = &definition;
    const DependencyEntry needs[1] = {{0xa1, 1}};
    DependencyIndex::File(0xdef, needs, 1);
    EXPECT_EQ(BuildActorKindDescriptor(&event_, &actor_).primaryName, H("bare_growl_grass"))
        << "no kind on an actor lacking a part it needs";
    DependencyIndex::Reset();
}

// A null handler is accepted, and "default" then follows the key text. Third key 0 drops the last
// piece and its underscore.
TEST_F(CueNamesTest, AVoiceCueEndsWithItsThirdKeysVoiceText) {
    const KeyTextEntry voices[1] = {{"shout", 0x9}};
    const KeyTextTable voiceTable{1, voices};
    CueData::FileKeyTextTable(KeyTextTables::kNames[3], &voiceTable);
    KeyTextTables::MarkStale();
    EXPECT_EQ(BuildVoiceCueName(nullptr, 0x100, 0x9), H("step_default_shout"));
    EXPECT_EQ(BuildVoiceCueName(nullptr, 0x100, 0), H("step_default"));
}

// With the developer flag on, the key text is cut where "__dev" begins, so "step__dev_wet" becomes
// "step". This holds for the two foot types alone; another type keeps the full text.
TEST_F(CueNamesTest, WithTheDeveloperFlagFootCuesNameTheirAssetWithoutTheMarker) {
    const KeyTextEntry marked[1] = {{"step__dev_wet", 0x100}};
    const KeyTextTable table{1, marked};
    CueData::FileKeyTextTable(KeyTextTables::kNames[0], &table);
    KeyTextTables::MarkStale();
    CueSet set = MakeSet(1, 0, "watch", "soft");
    NamedEventHandler::AddCueSet(&handler_, &set, 0);
    LimbRecord limb{};
    limb.entries[0] = {0x51, 0, 1.0f, 1.0f, 0};
    const auto name = [&](uint64_t type) {
        return BuildLimbCueDescriptor(&handler_, 0x100, type, EntityHandle{}, &limb, nullptr, 1).primaryName;
    };
    EXPECT_EQ(name(0x418f812b2f84b125), H("watch_step__dev_wet_grass_soft"));
    CueDeveloperFlag = 1;
    EXPECT_EQ(name(0x418f812b2f84b125), H("watch_step_grass_soft"));
    EXPECT_EQ(name(0x4136a5c6f61af720), H("watch_step_grass_soft"));
    EXPECT_EQ(name(0x07cf0d54e310e1b1), H("watch_step__dev_wet_grass_soft")) << "only the foot types";

    // At most 127 characters are kept before the marker; the name itself is cut at 63.
    const std::string longAsset = std::string(130, 'a') + "__dev";
    const KeyTextEntry longEntries[1] = {{longAsset.c_str(), 0x100}};
    const KeyTextTable longTable{1, longEntries};
    CueData::FileKeyTextTable(KeyTextTables::kNames[0], &longTable);
    KeyTextTables::MarkStale();
    // The text is first cut to 127 characters, before its marker at 130 is reached. "watch_" then
    // takes 6 of the 63 characters of the name, which leaves room for 57.
    EXPECT_EQ(name(0x418f812b2f84b125), H("watch_" + std::string(57, 'a')));
    CueSet bare = MakeSet(1, 0, "");
    // The old set must go first, since its prefix would win over the empty one. With no prefix the
    // underscore is dropped too, and all 63 characters come from the key text.
    NamedEventHandler::ClearCueSets(&handler_);
    NamedEventHandler::AddCueSet(&handler_, &bare, 0);
    EXPECT_EQ(name(0x418f812b2f84b125), H(std::string(63, 'a')));
    // This flag is global and TearDown does not reset it, so leaving it on would change the foot
    // cues of later tests.
    CueDeveloperFlag = 0;
}
