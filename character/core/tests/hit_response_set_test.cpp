/*
 * Checks how a character's hit-response set answers hits: which entries respond, which carried
 * items and body parts come off, and which effects, events and messages follow. The fixture builds
 * one threshold record with a class entry and a catch-all entry, plus one piece definition that
 * candidates refer to by name. A test lists parts or items as candidates for the character's kind,
 * drives the set directly or through a message, then counts spawned entities, queued events or
 * hidden flags. Candidate lists, registered names, spawned entities and queued events are global
 * state, so they have to be cleared between tests.
 */
#include "character/core/hit_response_set.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "character/class/character.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_result.h"
#include "engine/bodies/parts_component.h"
#include "engine/core/assert.h"
#include "engine/effects/effect_entity.h"
#include "engine/interaction/item_entity.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_attributes.h"
#include "engine/world/world.h"
#include "entities/types/follower_visual_entity.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "navigation/inventory.h"

namespace {

// These keys are arbitrary and only have to differ from one another. One test also uses kKind + 1
// as a kind with no candidates and kCategory + 1 as a category with no pieces, so neither
// neighbour may be put to use in the fixture.
constexpr uint64_t kKind = 0x5151;
constexpr uint64_t kCategory = 0xca7;
constexpr uint64_t kZone = 0x20e;
constexpr uint64_t kCatchAllZone = 0x20f;

// A character whose threshold record the test sets.
class ThresholdCharacter : public Character {
public:
    // Ignores the event and the level it is given, so the same record answers for every hit until
    // a test swaps the pointer.
    const HitThresholdRecord* GetHitThresholdRecord(const EventMessage*, float) const override {
        return record;
    }
    // Borrowed, not owned. Null stands for a character without hit thresholds, which the profile
    // test relies on.
    const HitThresholdRecord* record = nullptr;
};

int32_t CountEffects(uint64_t effectType) {
    // The callback is a lambda without captures, so the wanted type and the running count travel
    // together through the context pointer.
    struct Count {
        uint64_t type;
        int32_t n;
    } count{effectType, 0};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* c = static_cast<Count*>(context);
            if (const EffectEntity* effect = EffectEntity::Cast(entity);
                effect != nullptr && effect->effectType == c->type)
                ++c->n;
            // Returning true keeps the walk going; stopping at the first match would cap the count
            // at one.
            return true;
        },
        &count);
    return count.n;
}

// Effects spawned by earlier cases stay in the world until TearDown, so tests that loop over cases
// take this count before and after a call and compare the difference.
int32_t CountAllEffects() {
    int32_t n = 0;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            if (EffectEntity::Cast(entity) != nullptr) ++*static_cast<int32_t*>(context);
            return true;
        },
        &n);
    return n;
}

// Counts how often an event key is waiting in the deferred queue. The cast is unchecked, so every
// item queued at that moment has to be a PendingRaise. The queue is not cleared by the fixture: a
// test that counts must call ResetDeferredQueueStoreForTests first.
int32_t CountRaised(uint64_t event) {
    int32_t n = 0;
    for (int32_t i = 0; i < GetDeferredQueueStore()->count; ++i)
        if (static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i])->eventKey == event) ++n;
    return n;
}

// A part that comes off leaves a FollowerVisualEntity in the world, so the number of these
// entities is the number of pieces shed so far.
int32_t CountPieces() {
    int32_t n = 0;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            if (FollowerVisualEntity::Cast(entity) != nullptr) ++*static_cast<int32_t*>(context);
            return true;
        },
        &n);
    return n;
}

// Owns everything the set reads. The record points into thresholds_ and definitions_, and the
// registered table points into names_ and records_, so a test changes behaviour by editing these
// members in place. Entry values are the exception: they are filled by Init, which a test calls
// again to get fresh ones.
class HitResponseSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        PieceCandidates::Reset();
        character_.kindId = kKind;
        character_.partsComponent = &parts_;
        character_.inventory = nullptr;
        // Entry 0 is the class entry, tied to kZone. Its 0.5 is the split that the debug colour
        // compares the entry's value with, and the null at the end means that the zone names no
        // profile.
        definitions_[0] = HitEntryDefinition{nullptr, 0, kCategory, 1, 0, kZone, 0.5f, nullptr};
        // Entry 1 is the catch-all entry: same category, but no class entry, and reached through
        // kCatchAllZone. Sharing the category means that both entries compete for the same pieces.
        definitions_[1] = HitEntryDefinition{nullptr, 0, kCategory, 0, 1, kCatchAllZone, 0.5f, nullptr};
        // Area hits are judged against 40, other hits against the three thresholds 25, 50 and 75.
        // The final 1.0 is the value that entries other than catch-all ones start with.
        record_ = HitThresholdRecord{40.0f, 3, thresholds_, 2, definitions_, 1.0f};
        character_.record = &record_;
        set_.Init(&record_);
        // 0xe1 and 0xe2 are the effects played when a piece is hit but stays on; 0xe3 and 0xe4 are
        // the pair the tests hand to the calls that take a piece off. A maximum distance of -1
        // means no distance limit, and flags of 0 leave the piece open to every kind of hit.
        piece_ = PieceDefinition{kCategory, 0xe1, 0xe2, 0xe3, 0xe4, -1.0f, 0};
        names_ = {0x100};
        records_ = {&piece_};
        table_ = PieceDefinitionTable{1, names_.data(), records_.data()};
        // The registry is given the address of table_, so a test can assign a new table to that
        // member without registering it again.
        NameRegistry::Register(kPieceDefinitionTableName, &table_);
    }
    void TearDown() override {
        NameRegistry::Unregister(kPieceDefinitionTableName);
        PieceCandidates::Reset();
        // The parts component is a fixture member, not something the character owns, so the
        // character lets go of it before the destructors run.
        character_.partsComponent = nullptr;
        // The entities are collected first and destroyed afterwards, so that the world's entity
        // list does not change while it is being walked.
        std::vector<WorldEntity*> spawned;
        ForEachEntity(
            [](WorldEntity* entity, void* context) {
                if (EffectEntity::Cast(entity) != nullptr || FollowerVisualEntity::Cast(entity) != nullptr ||
                    ItemEntity::Cast(entity) != nullptr)
                    static_cast<std::vector<WorldEntity*>*>(context)->push_back(entity);
                return true;
            },
            &spawned);
        for (WorldEntity* entity : spawned) Entity::Destroy(entity);
    }
    // A part can only be gathered when it is known on both sides: as a candidate of the
    // character's kind, which names its piece definition, and as a part in the component, which
    // holds its hidden flag. Both entries carry the same name, which is what pairs them.
    void AddPart(uint64_t name) {
        PieceCandidate candidate{name, {{kPieceDefinitionKey, 0x100}}, 1};
        PieceCandidates::AddPart(kKind, candidate);
        PartsComponent::AddPart(&parts_, name);
    }
    // Makes an event with a single hit point at (1, 1, 1) whose part key is the zone. The zone
    // picks the entry; the position matters only where distances are measured, and those tests
    // overwrite it.
    EventMessage HitOn(uint64_t zone, int32_t kind = HitEvent::kDirect) {
        EventMessage event(kind);
        event.hit.pointCount = 1;
        event.hit.points[0].position = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
        event.hit.points[0].partKey = zone;
        return event;
    }

    float thresholds_[3] = {25.0f, 50.0f, 75.0f};
    HitEntryDefinition definitions_[2]{};
    HitThresholdRecord record_{};
    PieceDefinition piece_{};
    std::vector<uint64_t> names_;
    std::vector<const PieceDefinition*> records_;
    PieceDefinitionTable table_{};
    // Members are destroyed in reverse order: set_ first, then character_, then parts_. A test
    // that points the character at set_ therefore has to undo that before it ends.
    PartsComponent parts_;
    ThresholdCharacter character_;
    HitResponseSet set_;
};

TEST_F(HitResponseSetTest, InitStartsCatchAllEntriesAtATenthAndTheRestAtTheRecordsValue) {
    ASSERT_EQ(set_.entryCount, 2u);
    EXPECT_FLOAT_EQ(set_.entries[0].value, 1.0f);
    EXPECT_FLOAT_EQ(set_.entries[1].value, 0.1f);
    EXPECT_TRUE(HitResponseSet::AnyActive(&set_));
    EXPECT_TRUE(HitResponseSet::AnyPieceActive(&set_))
        << "the catch-all entry is no class entry but has a value";
    // Entry 0 still holds 1.0 here, so the false answer shows that a class entry's value does not
    // count towards AnyPieceActive.
    set_.entries[1].value = 0.0f;
    EXPECT_FALSE(HitResponseSet::AnyPieceActive(&set_));
    // No set answers nothing active, and applies nothing.
    EXPECT_FALSE(HitResponseSet::AnyActive(nullptr));
    EXPECT_FALSE(HitResponseSet::AnyPieceActive(nullptr));
    EventMessage hit = HitOn(kZone);
    EXPECT_FALSE(HitResponseSet::Apply(nullptr, &character_, &hit, 0.0f, 0.0f));
    EXPECT_FALSE(HitResponseSet::Apply(&set_, &character_, nullptr, 0.0f, 0.0f));
}

// Applying the active class entries takes only those that still have a value.
TEST_F(HitResponseSetTest, ApplyingTheActiveClassTakesOnlyClassEntriesWithAValue) {
    for (const float value : {1.0f, 0.0f}) {
        set_.Init(&record_);
        set_.entries[0].value = value;
        // baseApplications keeps counting over the life of the set, so each pass compares it with
        // the number read just before the call.
        const uint32_t before = set_.baseApplications;
        HitResponseSet::ApplyActiveClass(&set_, &character_, false);
        EXPECT_EQ(set_.baseApplications - before, value > 0.0f ? 1u : 0u) << value;
        // The exact comparison is deliberate: the value must be untouched, not merely close to
        // 0.1.
        EXPECT_EQ(set_.entries[1].value, 0.1f) << "the catch-all entry is no class entry";
    }
}

// The hit-response messages a character serves apply their entries with the pieces' own effects:
// a carried item thrown off plays its two.
TEST_F(HitResponseSetTest, TheApplyingMessagesThrowOffItemsWithTheirEffects) {
    const struct {
        uint64_t message;
        uint64_t category;
        const char* what;
    } cases[] = {{0x09e2fa989ae485a5, kCategory, "the active class"},
                 {0x6d393fcd050e3941, kCategory, "every entry with a value"},
                 {0xda9f54d599ec7631, kSpecialCategory, "the special category"}};
    Inventory inventory;
    character_.inventory = &inventory;
    // The messages reach the set through this pointer; without it the character would have nothing
    // to apply them to.
    character_.hitResponses = &set_;
    for (const auto& k : cases) {
        // The entry and the piece change category together, because an entry only takes pieces of
        // its own category. Init then refills the value that the previous case spent.
        definitions_[0].category = k.category;
        piece_.category = k.category;
        set_.Init(&record_);
        // The item is listed again in every pass, so the old listing is dropped first; otherwise
        // it would be a candidate twice.
        PieceCandidates::Reset();
        ASSERT_TRUE(Inventory::AddByName(&inventory, 0x301, 0));
        // Slot kind 7 is thrown off by itself, without a spare. An item of a kind that stays on
        // would still be in the inventory after the message.
        Inventory::GetItem(&inventory, Inventory::FindIndexByName(&inventory, 0x301))->kind = 7;
        PieceCandidates::AddItem(kKind, PieceCandidate{0x301, {{kPieceDefinitionKey, 0x100}}, 1});
        const int32_t effectsBefore = CountAllEffects();
        NamedMessage message;
        message.id = k.message;
        character_.HandleMessage(&message);
        EXPECT_LT(Inventory::FindIndexByName(&inventory, 0x301), 0) << k.what;
        EXPECT_EQ(CountAllEffects() - effectsBefore, 2) << k.what;
    }
    // set_ is destroyed before character_, and the inventory is local to this test, so both
    // pointers are cleared while their targets still exist.
    character_.hitResponses = nullptr;
    character_.inventory = nullptr;
}

// A hit takes as many pieces as it crosses thresholds, all of them once it falls to the first.
TEST_F(HitResponseSetTest, TheBudgetIsTheNumberOfThresholdsCrossed) {
    for (int32_t i = 0; i < 4; ++i) AddPart(0x200 + i);
    const struct {
        float before;
        float after;
        int32_t hidden;
    } cases[] = {{80, 40, 2}, {80, 50, 1}, {80, 76, 0}, {60, 10, 4}};
    for (const auto& k : cases) {
        // Parts hidden by the previous case would be passed over, so each case starts with all
        // four showing.
        for (int32_t i = 0; i < parts_.count; ++i) parts_.parts[i].hidden = 0;
        set_.Init(&record_);
        // Only a catch-all entry responds above 0, so the area hit picks it.
        EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
        hit.typeHash = 0x2a3164cb4a1c95d9;
        // True is expected even for 80 to 76, where nothing comes off: the result says that an
        // entry responded, not that a piece was lost.
        EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, k.before, k.after))
            << k.before << " -> " << k.after;
        int32_t hidden = 0;
        for (int32_t i = 0; i < parts_.count; ++i) hidden += parts_.parts[i].hidden;
        EXPECT_EQ(hidden, k.hidden) << k.before << " -> " << k.after;
    }
}

// The area threshold is 40. A hit from 50 or from exactly 40 down to 10 crosses it, while one from
// 30 starts below it already. A starting level of -1 is also accepted, but 0 to 0 is not. An
// applied entry is recognised by its value having dropped to 0.
TEST_F(HitResponseSetTest, AnAreaHitAppliesActiveClassEntriesOnlyWhenItCrossesTheAreaThreshold) {
    const struct {
        float before;
        bool applied;
        float after = 10.0f;
    } cases[] = {{50, true}, {30, false}, {-1, true}, {40, true}, {0, false, 0.0f}};
    for (const auto& k : cases) {
        set_.Init(&record_);
        EventMessage hit = HitOn(kZone, HitEvent::kArea);
        HitResponseSet::Apply(&set_, &character_, &hit, k.before, k.after);
        EXPECT_EQ(set_.entries[0].value == 0.0f, k.applied) << "before " << k.before;
    }
}

TEST_F(HitResponseSetTest, AnEntryWithoutCatchAllNeverRespondsWhileTheLevelIsAboveZero) {
    AddPart(0x200);
    EventMessage hit = HitOn(kZone);
    // Both calls end at level 0 and differ only in where they start, so it is the level before the
    // hit that keeps this entry from responding.
    EXPECT_FALSE(HitResponseSet::Apply(&set_, &character_, &hit, 10.0f, 0.0f));
    EXPECT_EQ(parts_.parts[0].hidden, 0);
    EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, 0.0f, 0.0f));
    EXPECT_EQ(parts_.parts[0].hidden, 1);
    // Hiding the part and spawning its loose piece go together: one hidden part, one follower
    // entity.
    EXPECT_EQ(CountPieces(), 1);
    EventMessage nowhere = HitOn(0x999);
    EXPECT_FALSE(HitResponseSet::Apply(&set_, &character_, &nowhere, 0.0f, 0.0f)) << "no entry for the zone";
}

TEST_F(HitResponseSetTest, HiddenAndFlaggedPiecesUseNoBudget) {
    AddPart(0x200);
    AddPart(0x201);
    AddPart(0x202);
    parts_.parts[0].hidden = 1;
    PieceDefinition impactProof = piece_;
    impactProof.pieceFlags = PieceDefinition::kNotForImpacts;
    names_ = {0x100, 0x101};
    records_ = {&piece_, &impactProof};
    // Assigning two elements to vectors that held one can move their storage, so the table has to
    // be rebuilt with the new data pointers and the new count.
    table_ = PieceDefinitionTable{2, names_.data(), records_.data()};
    // AddPart listed all three parts under definition 0x100. The lists are rebuilt so that the
    // middle part refers to the impact-proof definition 0x101 instead.
    PieceCandidates::Reset();
    PieceCandidates::AddPart(kKind, PieceCandidate{0x200, {{kPieceDefinitionKey, 0x100}}, 1});
    PieceCandidates::AddPart(kKind, PieceCandidate{0x201, {{kPieceDefinitionKey, 0x101}}, 1});
    PieceCandidates::AddPart(kKind, PieceCandidate{0x202, {{kPieceDefinitionKey, 0x100}}, 1});
    EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
    hit.typeHash = 0x2a3164cb4a1c95d9;
    // One threshold crossed: the hidden part and the impact-proof one are passed over.
    EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, 60.0f, 45.0f));
    // Going from 60 to 45 crosses only 50, which gives a budget of one. Part 0 is already hidden
    // and part 1 is not for impacts; had either used up the budget, part 2 would still be showing.
    EXPECT_EQ(parts_.parts[1].hidden, 0);
    EXPECT_EQ(parts_.parts[2].hidden, 1);
}

// A low-level piece comes off only when the hit leaves the level below the low-level limit, and
// takes no budget above it.
TEST_F(HitResponseSetTest, ALowLevelPieceComesOffOnlyBelowTheLowLevel) {
    PieceDefinition lowOnly = piece_;
    lowOnly.pieceFlags = PieceDefinition::kLowLevelOnly;
    // One element replaces one, so the vector keeps its storage and the registered table sees the
    // new record without being rebuilt.
    records_ = {&lowOnly};
    AddPart(0x200);
    const struct {
        float before;
        float after;
        bool off;
    } cases[] = {{80.0f, 40.0f, false}, {30.0f, 20.0f, true}};
    for (const auto& k : cases) {
        parts_.parts[0].hidden = 0;
        set_.Init(&record_);
        EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
        hit.typeHash = 0x2a3164cb4a1c95d9;
        HitResponseSet::Apply(&set_, &character_, &hit, k.before, k.after);
        EXPECT_EQ(parts_.parts[0].hidden, k.off ? 1 : 0) << k.before << " -> " << k.after;
    }
}

TEST_F(HitResponseSetTest, ItemsComeBeforePartsAndBudgetZeroPlaysTheItemsHitEffects) {
    Inventory inventory;
    character_.inventory = &inventory;
    Inventory::AddByName(&inventory, 0x300, 0);
    PieceCandidates::AddItem(kKind, PieceCandidate{0x300, {{kPieceDefinitionKey, 0x100}}, 1});
    AddPart(0x200);
    EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
    hit.typeHash = 0x2a3164cb4a1c95d9;
    // From 80 to 78 the budget is zero, so the response is only the item's hit effect: the call
    // returns true, 0xe1 plays once and the item stays.
    EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, 80.0f, 78.0f)) << "no threshold crossed";
    EXPECT_EQ(Inventory::FindIndexByName(&inventory, 0x300), 0) << "nothing thrown";
    EXPECT_EQ(CountEffects(0xe1), 1);
    EXPECT_EQ(set_.throwCount, 0u);

    // From 80 to 60 the hit crosses 75, a budget of one. The item uses it up, so part 0x200 stays
    // on although it belongs to the same category.
    EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, 80.0f, 60.0f));
    EXPECT_EQ(Inventory::FindIndexByName(&inventory, 0x300), -1);
    EXPECT_EQ(set_.throwCount, 1u);
    EXPECT_EQ(parts_.parts[0].hidden, 0) << "the item answered first";
    character_.inventory = nullptr;
}

TEST_F(HitResponseSetTest, GatherersKeepAtMostThirtyTwoAndTheNearestWithAnEvent) {
    // The eight spare slots give all forty candidates room, so a gatherer that ignored its limit
    // would show up as a wrong count rather than as a write past the array.
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity + 8];
    for (int32_t i = 0; i < 40; ++i) {
        const uint64_t name = 0x400 + i;
        PieceCandidates::AddPart(kKind, PieceCandidate{name, {{kPieceDefinitionKey, 0x100}}, 1});
        // Part i stands i units away along x: later parts are farther.
        const Vec4 at{static_cast<float>(40 - i), 0.0f, 0.0f, 0.0f};
        PartsComponent::AddModelPart(&parts_, name, at, at);
    }
    // Without an event there is no distance to sort by, so the first 32 listed are kept: 0x400 to
    // 0x41f.
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, nullptr, kCategory, buffer), 32);
    EXPECT_EQ(buffer[0].candidate->name, 0x400u) << "list order without an event";
    EXPECT_EQ(buffer[31].candidate->name, 0x41fu);
    EventMessage hit = HitOn(kZone);
    // With the hit at the origin, a part's distance is simply its x coordinate: 40 for 0x400 down
    // to 1 for 0x427.
    hit.hit.points[0].position = Vec4{};
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 32);
    EXPECT_EQ(buffer[0].candidate->name, 0x427u) << "the nearest first";
    // The 32 nearest parts stand at 1 to 32 units. Distance 32 belongs to index 8, so 0x408 comes
    // last, and 0x400 to 0x407 are left out although they were listed first.
    EXPECT_EQ(buffer[31].candidate->name, 0x408u);
}

TEST_F(HitResponseSetTest, CopyFromWithoutTemporaryMemoryLeavesAnEmptySetAndReports) {
    ScopedAssertThrow reports;
    HitResponseSet copy;
    ZoneRecord zone{"test", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // This copy succeeds and fills the target, so the later count of 0 proves that a failed copy
    // clears old entries instead of leaving them.
    HitResponseSet::CopyFrom(&copy, &set_);
    EXPECT_EQ(copy.entryCount, 2u);
    EXPECT_FLOAT_EQ(copy.entries[1].value, 0.1f);
    // With a limit of 1 the temporary allocation inside the next copy fails. The limit is global,
    // so it is set back to 0 straight after the call.
    SetTempAllocLimitForTests(1);
    const int before = GetAssertCount();
    HitResponseSet::CopyFrom(&copy, &set_);
    SetTempAllocLimitForTests(0);
    ZoneScope::End(&scope);
    EXPECT_EQ(copy.entryCount, 0u);
    EXPECT_EQ(GetAssertCount(), before + 1);
}

TEST_F(HitResponseSetTest, GatheringNeedsACharacterAndABufferAndAZeroDistanceLimitKeepsOnlyTouchingParts) {
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, nullptr, kCategory, nullptr), 0);
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, nullptr, nullptr, kCategory, buffer), 0);
    // The registered table holds a pointer to piece_, so each change to maxDistance applies from
    // the next gather on.
    piece_.maxDistance = 0.0f;
    PieceCandidates::AddPart(kKind, PieceCandidate{0x500, {{kPieceDefinitionKey, 0x100}}, 1});
    PartsComponent::AddModelPart(&parts_, 0x500, Vec4{5.0f, 0.0f, 0.0f, 0.0f}, Vec4{5.0f, 0.0f, 0.0f, 0.0f});
    EventMessage hit = HitOn(kZone);
    hit.hit.points[0].position = Vec4{};
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 0)
        << "five units away";
    piece_.maxDistance = -1.0f;
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 1) << "any distance";
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, 0, buffer), 1)
        << "category 0: any category";
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory + 1, buffer), 0);
    // A part four units across reaches two units nearer the hit than its centre.
    PartsComponent::AddModelPart(&parts_, 0x501, Vec4{4.0f, 0.0f, 0.0f, 0.0f}, Vec4{8.0f, 0.0f, 0.0f, 0.0f});
    // Part 0x500 remains in the component but is no longer a candidate, so only 0x501 can be
    // counted below.
    PieceCandidates::Reset();
    PieceCandidates::AddPart(kKind, PieceCandidate{0x501, {{kPieceDefinitionKey, 0x100}}, 1});
    // The part spans x from 4 to 8, so its centre is 6 away and its half width is 2. The distance
    // compared with the limit is 6 - 2 = 4: inside 4.5, outside 3.5.
    piece_.maxDistance = 4.5f;
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 1)
        << "6 away, 2 across";
    piece_.maxDistance = 3.5f;
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 0);
    // Items of a kind that lists none: nothing, whatever the inventory holds.
    Inventory inventory;
    Inventory::AddByName(&inventory, 0x300, 0);
    character_.inventory = &inventory;
    EXPECT_EQ(HitResponseSet::GatherItems(&set_, &character_, &hit, kCategory, buffer), 0);
    character_.inventory = nullptr;
    PieceCandidates::AddItem(kKind, PieceCandidate{0x300, {{kPieceDefinitionKey, 0x100}}, 1});
    EXPECT_EQ(HitResponseSet::GatherItems(&set_, &character_, &hit, kCategory, buffer), 0) << "no inventory";
    character_.inventory = &inventory;
    // The inventory still holds the item and the item is still listed for kKind, so only the
    // changed kind can make both gatherers return 0.
    character_.kindId = kKind + 1;  // a kind that lists nothing at all
    EXPECT_EQ(HitResponseSet::GatherItems(&set_, &character_, &hit, kCategory, buffer), 0);
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 0);
    character_.kindId = kKind;
    character_.inventory = nullptr;
}

// Records the effect-only notice a notifying entry sends.
class NoticedCharacter : public ThresholdCharacter {
public:
    // Counts two message ids and passes nothing on to the base class, so no message has any other
    // effect on this character.
    void HandleMessage(NamedMessage* message) override {
        if (message->id == 0xb9cd5fd8d6dea856) ++notices;
        if (message->id == 0x36993404ff181856) ++notified;
    }
    int32_t notices = 0;
    int32_t notified = 0;
};

// Both conditions are needed: the entry's type must equal kNotifyingEntryType and its notify kind
// must be 1. The other two cases each break just one of them.
TEST_F(HitResponseSetTest, OnlyANotifyingEntryOfNotifyKindOneSendsTheEffectNotice) {
    NoticedCharacter noticed;
    const uint64_t notifyingType = kNotifyingEntryType;
    const uint64_t otherType = 0x1;
    const struct {
        const uint64_t* type;
        int32_t kind;
        int32_t notices;
    } cases[] = {{&notifyingType, 1, 1}, {&notifyingType, 2, 0}, {&otherType, 1, 0}};
    for (const auto& k : cases) {
        noticed.notices = 0;
        // The definition stores the address of the type value, so that local has to outlive each
        // call that reads the entry.
        definitions_[0] = HitEntryDefinition{k.type, k.kind, kCategory, 0, 0, kZone, 0.5f, nullptr};
        set_.Init(&record_);
        HitResponseSet::PlayEntryEffects(&set_, &noticed, nullptr, 0, true);
        EXPECT_EQ(noticed.notices, k.notices) << "kind " << k.kind;
    }
}

// Applying a notifying entry of a character notifies it, with the notifying effects, only while
// the entity attached to it stands off the reference value of its parameter 6.
TEST_F(HitResponseSetTest, ANotifyingEntryNotifiesItsCharacterThroughItsAttachedEntity) {
    const uint64_t notifyingType = kNotifyingEntryType;
    definitions_[0] = HitEntryDefinition{&notifyingType, 1, kCategory, 0, 0, kZone, 0.5f, nullptr};
    NoticedCharacter noticed;
    WorldEntity attached;
    const struct {
        bool attachedLive;
        float parameter;
        bool notifies;
    } cases[] = {{false, 1.0f, false}, {true, 0.0f, false}, {true, 1.0f, true}};
    for (const auto& k : cases) {
        set_.Init(&record_);
        noticed.notified = 0;
        noticed.attachedEntity = k.attachedLive ? attached.GetHandle() : EntityHandle{};
        Entity::SetAttributeFloat(&attached, 6, k.parameter);
        const int32_t effectsBefore = CountEffects(0x394327b8459f1553);
        const int32_t locatedBefore = CountEffects(0x2bfa1b656b36e59a);
        const EventMessage hit = HitOn(kZone);
        set_.ApplyToEntry(&noticed, &hit, 0, true, true);
        EXPECT_EQ(noticed.notified, k.notifies ? 1 : 0) << k.attachedLive << " " << k.parameter;
        EXPECT_EQ(CountEffects(0x394327b8459f1553) - effectsBefore, k.notifies ? 1 : 0);
        EXPECT_EQ(CountEffects(0x2bfa1b656b36e59a) - locatedBefore, k.notifies ? 1 : 0);
    }
    // An impact plays no effect at its location.
    set_.Init(&record_);
    noticed.notified = 0;
    const int32_t locatedBefore = CountEffects(0x2bfa1b656b36e59a);
    const EventMessage impact = HitOn(kZone, HitEvent::kImpact);
    set_.ApplyToEntry(&noticed, &impact, 0, true, true);
    EXPECT_EQ(noticed.notified, 1);
    EXPECT_EQ(CountEffects(0x2bfa1b656b36e59a), locatedBefore);
    // TearDown does not touch entity attributes, so the test clears the ones it wrote.
    Entity::ResetAttributes();
}

TEST_F(HitResponseSetTest, RemovingAnItemNeedsTheItemAndAnInventory) {
    Inventory inventory;
    // The character has no inventory yet at this point; the next refusal has an inventory but
    // still no item. Only the call with both removes the item and plays the effect.
    EXPECT_FALSE(HitResponseSet::RemoveItemWithEffect(&set_, &character_, nullptr, 0xe1));
    character_.inventory = &inventory;
    Inventory::AddByName(&inventory, 0x300, 0);
    EXPECT_FALSE(HitResponseSet::RemoveItemWithEffect(&set_, &character_, nullptr, 0xe1));
    EXPECT_TRUE(
        HitResponseSet::RemoveItemWithEffect(&set_, &character_, Inventory::GetItem(&inventory, 0), 0xe1));
    EXPECT_EQ(Inventory::GetItemCount(&inventory), 0);
    EXPECT_EQ(CountEffects(0xe1), 1);
    character_.inventory = nullptr;
}

// The first hit point names a zone without an entry and the second names kZone, so a single note
// is kept, carrying entry index 0. Spending that entry turns responded to 0.
TEST_F(HitResponseSetTest, NotifyHitNotesTheEntriesOfTheZonesItTouchesAndWhetherOneStillResponds) {
    EventMessage hit = HitOn(0x999);
    hit.hit.pointCount = 2;
    hit.hit.points[1].partKey = kZone;
    HitResult result;
    set_.NotifyHit(&character_, &hit, &result);
    ASSERT_EQ(result.zoneCount, 1) << "the unknown zone is passed over";
    EXPECT_EQ(result.zones[0].index, 0);
    EXPECT_EQ(result.responded, 1);
    set_.entries[0].value = 0.0f;
    HitResult spent;
    set_.NotifyHit(&character_, &hit, &spent);
    EXPECT_EQ(spent.responded, 0);
}

TEST_F(HitResponseSetTest, DetachingAndHidingNeedANamedPartAndPlayTheirEffects) {
    AddPart(0x200);
    EventMessage hit = HitOn(kZone);
    // A name of 0 means no part, so the call returns false and no loose piece appears.
    EXPECT_FALSE(HitResponseSet::DetachPart(&set_, &character_, &hit, 0, 0xe3, 0xe4));
    EXPECT_EQ(CountPieces(), 0);
    EXPECT_TRUE(HitResponseSet::HidePartWithEffects(&set_, &character_, &hit, 0x200, 0xe3, 0xe4));
    EXPECT_EQ(parts_.parts[0].hidden, 1);
    EXPECT_EQ(CountEffects(0xe3), 1);
    EXPECT_EQ(CountEffects(0xe4), 1);
}

// Applying a class entry raises its event and takes off every piece of its category: with the
// pieces' own effects when asked and the hit is no area hit, else with none.
TEST_F(HitResponseSetTest, ApplyingAnEntryTakesOffItsPiecesWithTheirEffectsOnlyWhenAskedOutsideAreaHits) {
    const struct {
        bool withEffects;
        int32_t kind;
        int32_t effects;
    } cases[] = {{true, HitEvent::kDirect, 2}, {false, HitEvent::kDirect, 0}, {true, HitEvent::kArea, 0}};
    for (const auto& k : cases) {
        ResetDeferredQueueStoreForTests();
        // Parts accumulate in the component, so it is replaced by an empty one for each case;
        // otherwise parts[0] and parts[1] would still be those of the first case.
        parts_ = PartsComponent{};
        PieceCandidates::Reset();
        AddPart(0x200);
        AddPart(0x201);
        parts_.parts[0].hidden = 1;  // already off: no second piece of it
        const int32_t effectsBefore = CountAllEffects();
        const int32_t piecesBefore = CountPieces();
        const EventMessage hit = HitOn(kZone, k.kind);
        PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
        EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 1);
        // The set is not initialised again between cases, so from the second case on entry 0 is
        // already at 0. ApplyToEntry still takes the piece off and raises the event with these
        // arguments, so leaving out spent entries is up to its caller.
        set_.ApplyToEntry(&character_, &hit, 0, k.withEffects, true);
        EXPECT_EQ(parts_.parts[1].hidden, 1);
        EXPECT_EQ(CountPieces() - piecesBefore, 1);
        EXPECT_EQ(CountAllEffects() - effectsBefore, k.effects) << k.withEffects << " kind " << k.kind;
        EXPECT_EQ(CountRaised(0x75ba93861339c82c), 1) << "the class entry's event";
        EXPECT_EQ(set_.entries[0].value, 0.0f);
    }
    ResetDeferredQueueStoreForTests();
    // The event may be null here. The queue was emptied just before, so any class event found
    // would come from this call.
    set_.ApplyToEntry(&character_, nullptr, 1, true, true);
    EXPECT_EQ(CountRaised(0x75ba93861339c82c), 0) << "a catch-all entry is no class entry";
}

// An applied entry throws off the carried items of its category by their slot kind: kind 5 with
// the first spare (kind 6) dropped, kind 7 alone, any other kind stays.
TEST_F(HitResponseSetTest, ApplyingAnEntryThrowsOffItemsByTheirSlotKind) {
    Inventory inventory;
    character_.inventory = &inventory;
    const struct {
        uint64_t name;
        int32_t kind;
        bool candidate;
        bool stays;
    } items[] = {{0x300, 5, true, false},
                 {0x301, 7, true, false},
                 {0x302, 3, true, true},
                 {0x303, 6, false, false},
                 {0x304, 6, false, true}};
    for (const auto& item : items) {
        ASSERT_TRUE(Inventory::AddByName(&inventory, item.name, 0));
        Inventory::GetItem(&inventory, Inventory::FindIndexByName(&inventory, item.name))->kind = item.kind;
        if (item.candidate)
            PieceCandidates::AddItem(kKind, PieceCandidate{item.name, {{kPieceDefinitionKey, 0x100}}, 1});
    }
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    // Gathering looks at category and listing, not at slot kind, so the kind 3 item is counted
    // here although it will not be thrown.
    EXPECT_EQ(HitResponseSet::GatherItems(&set_, &character_, nullptr, kCategory, buffer), 3);
    const EventMessage hit = HitOn(kZone);
    set_.ApplyToEntry(&character_, &hit, 0, true, true);
    for (const auto& item : items)
        EXPECT_EQ(Inventory::FindIndexByName(&inventory, item.name) >= 0, item.stays)
            << std::hex << item.name;
    // Two throws for three items gone: 0x300 and 0x301 count, while the dropped spare does not.
    EXPECT_EQ(set_.throwCount, 2u);
    EXPECT_FALSE(HitResponseSet::ThrowOffItemAndDropSpare(&set_, &character_, &hit, nullptr, 0xe3, 0xe4));
    character_.inventory = nullptr;
}

// A thrown-off item leaves the inventory for the world: an item entity of its id and kind,
// released, taking the character's owner link.
TEST_F(HitResponseSetTest, AThrownOffItemGoesIntoTheWorldWithTheCharactersOwnerLink) {
    Inventory inventory;
    character_.inventory = &inventory;
    // Only the address of this variable matters; it serves as a recognisable owner link.
    int32_t link = 0;
    character_.ownerLink = &link;
    ASSERT_TRUE(Inventory::AddByName(&inventory, 0x300, 0));
    Inventory::GetItem(&inventory, 0)->kind = 7;
    const EventMessage hit = HitOn(kZone);
    ASSERT_TRUE(
        HitResponseSet::ThrowOffItem(&set_, &character_, &hit, Inventory::GetItem(&inventory, 0), 0, 0));
    EXPECT_LT(Inventory::FindIndexByName(&inventory, 0x300), 0);
    std::vector<ItemEntity*> items;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            if (ItemEntity* item = ItemEntity::Cast(entity))
                static_cast<std::vector<ItemEntity*>*>(context)->push_back(item);
            return true;
        },
        &items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->nameHash, 0x300u);
    EXPECT_EQ(items[0]->kind, 7);
    EXPECT_EQ(items[0]->object.released, 1);
    // The item's release value is the length of the push recorded for the last throw, so it
    // follows whatever push that throw worked out.
    EXPECT_FLOAT_EQ(items[0]->object.releaseValue, Length3(set_.lastThrow.push));
    EXPECT_EQ(items[0]->ownerLink, &link);
    EXPECT_EQ(items[0]->stateFlags & (uint64_t{1} << 29), 0u);
    character_.ownerLink = nullptr;
    character_.inventory = nullptr;
}

// Taking off a piece of the special category sets its character's parameter 27 first.
TEST_F(HitResponseSetTest, LosingASpecialPieceSetsTheCharactersParameter) {
    definitions_[0].category = kSpecialCategory;
    piece_.category = kSpecialCategory;
    set_.Init(&record_);
    AddPart(0x200);
    // Starting from 0 makes the write visible, since losing the piece sets the parameter to 1.
    Entity::SetAttributeFloat(&character_, 27, 0.0f);
    const EventMessage hit = HitOn(kZone);
    set_.ApplyToEntry(&character_, &hit, 0, true, true);
    EXPECT_EQ(parts_.parts[0].hidden, 1);
    EXPECT_FLOAT_EQ(Entity::GetAttributeFloat(&character_, 27), 1.0f);

    // A piece of another category leaves the parameter alone.
    definitions_[0].category = kCategory;
    piece_.category = kCategory;
    set_.Init(&record_);
    Entity::SetAttributeFloat(&character_, 27, 0.0f);
    // Part 0x200 shares piece_, so it has changed category as well, but it is already hidden. The
    // piece that comes off now is 0x201, at index 1.
    AddPart(0x201);
    set_.ApplyToEntry(&character_, &hit, 0, true, true);
    EXPECT_EQ(parts_.parts[1].hidden, 1);
    EXPECT_FLOAT_EQ(Entity::GetAttributeFloat(&character_, 27), 0.0f);
}

// A hit's profile: the override while one is set; else the type's default, or the profile of
// the struck part's zone when the character has hit thresholds and the zone names one.
TEST_F(HitResponseSetTest, AHitsProfileIsTheOverrideElseTheZonesElseTheTypesDefault) {
    CharacterProfileRecord byDefault{}, byZone{}, chosen{};
    CharacterTypeRecord type;
    type.defaultProfile = &byDefault;
    character_.typeRef.typeRecord = &type;
    definitions_[0].profile = &byZone;
    set_.Init(&record_);
    // The character's own pointer is kept and put back at the end, because set_ is destroyed
    // before the character.
    HitResponseSet* const ownSet = character_.hitResponses;
    character_.hitResponses = &set_;
    BodyPart zonePart{};
    zonePart.name = kZone;
    BodyPart otherPart{};
    otherPart.name = 0x999;
    BodyPart unnamed{};
    const struct {
        const BodyPart* surface;
        bool thresholds;
        const CharacterProfileRecord* profile;
    } cases[] = {{nullptr, true, &byDefault},
                 {&zonePart, true, &byZone},
                 {&zonePart, false, &byDefault},
                 {&otherPart, true, &byDefault},
                 {&unnamed, true, &byDefault}};
    for (const auto& k : cases) {
        character_.record = k.thresholds ? &record_ : nullptr;
        const CharacterProfileRecord* out = nullptr;
        EXPECT_EQ(*Character::GetHitProfile(&character_, &out, k.surface, 0), k.profile)
            << "surface " << (k.surface != nullptr ? k.surface->name : 0) << " thresholds " << k.thresholds;
        Character::SetHitProfileOverride(&character_, &chosen);
        EXPECT_EQ(*Character::GetHitProfile(&character_, &out, k.surface, 0), &chosen);
        // The override stays in force until it is cleared, so without this call the next case
        // would see chosen instead of its own profile.
        Character::ClearHitProfileOverride(&character_);
    }
    character_.record = &record_;
    character_.hitResponses = ownSet;
    character_.typeRef.typeRecord = nullptr;
}

// A part's bounds turn with the character: the part's centre is in the character's frame.
TEST_F(HitResponseSetTest, APartsCentreTurnsWithTheCharacter) {
    piece_.maxDistance = 1.0f;
    PieceCandidates::AddPart(kKind, PieceCandidate{0x500, {{kPieceDefinitionKey, 0x100}}, 1});
    PartsComponent::AddModelPart(&parts_, 0x500, Vec4{5.0f, 0.0f, 0.0f, 0.0f}, Vec4{5.0f, 0.0f, 0.0f, 0.0f});
    character_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The half turn carries the part from x = 5 to x = -5. A hit at -5 therefore touches it, while
    // one at +5 is 10 units away, well over the limit of 1.
    character_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};  // half a turn about +y
    PieceCandidatePair buffer[HitResponseSet::kCandidateCapacity];
    EventMessage hit = HitOn(kZone);
    hit.hit.points[0].position = Vec4{-5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 1);
    hit.hit.points[0].position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(HitResponseSet::GatherParts(&set_, &character_, &hit, kCategory, buffer), 0);
    character_.transform.rotation = Quat{};
}

// With a single threshold, a fall to or below it lets every gathered piece go.
TEST_F(HitResponseSetTest, ASingleThresholdReachedLetsEveryPieceGo) {
    AddPart(0x200);
    AddPart(0x201);
    record_.thresholdCount = 1;
    thresholds_[0] = 25.0f;
    set_.Init(&record_);
    EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
    hit.typeHash = 0x2a3164cb4a1c95d9;
    // From 30 to 20 the hit crosses one threshold, which by plain counting would free one part. As
    // 25 is also the first threshold, both go.
    EXPECT_TRUE(HitResponseSet::Apply(&set_, &character_, &hit, 30.0f, 20.0f));
    EXPECT_EQ(parts_.parts[0].hidden + parts_.parts[1].hidden, 2);
}

// The developer colours: a catch-all entry by whether it has parts to lose, a responding entry
// by its value against the definition's split, a spent one by whether it is a class entry.
TEST_F(HitResponseSetTest, AnEntrysDebugColourSaysWhatItCanStillDo) {
    HitResponseEntry* classEntry = &set_.entries[0];
    HitResponseEntry* catchAll = &set_.entries[1];
    const uint32_t emptyCatchAll = HitResponseSet::GetEntryDebugColour(&set_, &character_, catchAll);
    AddPart(0x200);
    EXPECT_NE(HitResponseSet::GetEntryDebugColour(&set_, &character_, catchAll), emptyCatchAll);
    // The definition's split is 0.5, so 0.2 and 0.8 fall on either side of it.
    classEntry->value = 0.2f;
    const uint32_t below = HitResponseSet::GetEntryDebugColour(&set_, &character_, classEntry);
    classEntry->value = 0.8f;
    const uint32_t above = HitResponseSet::GetEntryDebugColour(&set_, &character_, classEntry);
    classEntry->value = 0.0f;
    const uint32_t spentClass = HitResponseSet::GetEntryDebugColour(&set_, &character_, classEntry);
    // The flag is changed without another Init and the colour still follows, so the set reads the
    // definition itself and keeps no copy of the flag.
    definitions_[0].classFlag = 0;
    const uint32_t spentOther = HitResponseSet::GetEntryDebugColour(&set_, &character_, classEntry);
    EXPECT_NE(below, above);
    EXPECT_NE(spentClass, below);
    EXPECT_NE(spentClass, above);
    EXPECT_NE(spentClass, spentOther);
}

// The set's level is the number of entries that still respond; a missing set has none.
TEST_F(HitResponseSetTest, TheLevelCountsTheEntriesThatStillRespond) {
    EXPECT_EQ(HitResponseSet::GetLevel(nullptr), 0);
    EXPECT_EQ(HitResponseSet::GetLevel(&set_), 2);
    set_.entries[0].value = 0.0f;
    EXPECT_EQ(HitResponseSet::GetLevel(&set_), 1);
}

// Applying the special category applies only its entries.
TEST_F(HitResponseSetTest, ApplyingTheSpecialCategoryTakesOnlyItsEntries) {
    // The special entry here is the catch-all one, which starts at 0.1. Its dropping to 0 shows
    // that the category alone selects entries for this call.
    definitions_[1].category = kSpecialCategory;
    set_.Init(&record_);
    HitResponseSet::ApplySpecialCategory(&set_, &character_, false);
    EXPECT_GT(set_.entries[0].value, 0.0f);
    EXPECT_EQ(set_.entries[1].value, 0.0f);
}

// The effect-only response plays the nearest part's hit effects at the first location and
// leaves the entry's value on that part; the entry keeps its value and no piece comes off.
TEST_F(HitResponseSetTest, PlayingAnEntrysEffectsMarksTheNearestPartWithTheEntrysValue) {
    AddPart(0x200);
    const EventMessage hit = HitOn(kZone);
    HitResponseSet::PlayEntryEffects(&set_, &character_, &hit, 0, true);
    EXPECT_EQ(CountEffects(0xe1), 1);
    EXPECT_EQ(CountEffects(0xe2), 1);
    // Parameter 6 of the part receives 1.0, the value entry 0 got from Init.
    EXPECT_FLOAT_EQ(PartsComponent::GetPartParameter(&parts_, 0, 6), 1.0f);
    EXPECT_EQ(parts_.parts[0].hidden, 0);
    EXPECT_EQ(CountPieces(), 0);
}

// Hiding a part with its effects needs the parts component.
TEST_F(HitResponseSetTest, HidingAPartNeedsThePartsComponent) {
    character_.partsComponent = nullptr;
    const EventMessage hit = HitOn(kZone);
    EXPECT_FALSE(HitResponseSet::HidePartWithEffects(&set_, &character_, &hit, 0x200, 0xe3, 0xe4));
    EXPECT_EQ(CountAllEffects(), 0);
    character_.partsComponent = &parts_;
}

// A direct hit without a location throws an item off with the default push.
TEST_F(HitResponseSetTest, AHitWithoutALocationThrowsWithTheDefaultPush) {
    Inventory inventory;
    character_.inventory = &inventory;
    ASSERT_TRUE(Inventory::AddByName(&inventory, 0x300, 0));
    // The event is built by hand because HitOn would add a hit point. The direction set below
    // points along +x, yet the expected push is straight up, so a direction without a counted
    // point is not used.
    EventMessage hit(HitEvent::kDirect);
    hit.hit.points[0].direction = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(
        HitResponseSet::ThrowOffItem(&set_, &character_, &hit, Inventory::GetItem(&inventory, 0), 0, 0));
    EXPECT_EQ(set_.lastThrow.push, (Vec4{0.0f, 1.0f, 0.0f, 0.0f}));
    character_.inventory = nullptr;
}

// An impact never throws off an item whose piece is impact-proof, and the item takes no budget.
TEST_F(HitResponseSetTest, AnImpactLeavesAnImpactProofItem) {
    Inventory inventory;
    character_.inventory = &inventory;
    PieceDefinition impactProof = piece_;
    impactProof.pieceFlags = PieceDefinition::kNotForImpacts;
    // Swapping one record for another leaves the vector's storage where it is, so the registered
    // table needs no rebuilding.
    records_ = {&impactProof};
    Inventory::AddByName(&inventory, 0x300, 0);
    PieceCandidates::AddItem(kKind, PieceCandidate{0x300, {{kPieceDefinitionKey, 0x100}}, 1});
    EventMessage hit = HitOn(kCatchAllZone, HitEvent::kImpact);
    hit.typeHash = 0x2a3164cb4a1c95d9;
    // The hit crosses 75 and so has a budget of one, but the only candidate is ruled out for
    // impacts. With nothing left to respond, the result is false, unlike a zero budget with an
    // eligible item.
    EXPECT_FALSE(HitResponseSet::Apply(&set_, &character_, &hit, 80.0f, 60.0f));
    EXPECT_EQ(Inventory::FindIndexByName(&inventory, 0x300), 0);
    EXPECT_EQ(set_.throwCount, 0u);
    character_.inventory = nullptr;
}

// Every way out of Apply gives its candidate scope back: a block taken afterwards comes from the
// caller's scope again.
TEST_F(HitResponseSetTest, ApplyGivesItsCandidateScopeBackOnEveryReturn) {
    ZoneRecord zone{"caller", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    Inventory inventory;
    AddPart(0x200);
    const struct {
        const char* path;
        bool withItem;
        float before;
        float after;
    } cases[] = {{"parts, none crossed", false, 80.0f, 78.0f},
                 {"parts, one crossed", false, 80.0f, 60.0f},
                 {"items first", true, 80.0f, 60.0f},
                 {"an entry that may not respond", false, 80.0f, 60.0f}};
    for (const auto& k : cases) {
        parts_.parts[0].hidden = 0;
        character_.inventory = k.withItem ? &inventory : nullptr;
        if (k.withItem) {
            Inventory::AddByName(&inventory, 0x300, 0);
            PieceCandidates::AddItem(kKind, PieceCandidate{0x300, {{kPieceDefinitionKey, 0x100}}, 1});
        }
        // The case's label also steers the setup: the one starting with "an entry" uses kZone and
        // sets no type, so its entry does not respond at level 80.
        EventMessage hit = HitOn(std::string_view(k.path).starts_with("an entry") ? kZone : kCatchAllZone,
                                 HitEvent::kImpact);
        if (!std::string_view(k.path).starts_with("an entry")) hit.typeHash = 0x2a3164cb4a1c95d9;
        set_.Init(&record_);
        HitResponseSet::Apply(&set_, &character_, &hit, k.before, k.after);
        const size_t used = zone.bytesUsed;
        ASSERT_NE(TempAlloc(16), nullptr) << k.path;
        EXPECT_GE(zone.bytesUsed, used + 16) << k.path;
    }
    ZoneScope::End(&scope);
    character_.inventory = nullptr;
}

// Runs without the fixture, so no table is registered when the first lookup is made. The local
// table must be unregistered before the test returns, as the registry holds only its address.
TEST(PieceDefinitions, LookupFindsRegisteredNamesAndNothingElse) {
    PieceDefinition a{}, b{};
    // The names ascend as unsigned numbers. Read as signed, the second would be negative and sort
    // before 0x10, so an ordered search comparing signed values could miss it.
    const uint64_t names[] = {0x10, 0x8000000000000000};
    const PieceDefinition* records[] = {&a, &b};
    PieceDefinitionTable table{2, names, records};
    EXPECT_EQ(LookupPieceDefinition(0x10), nullptr) << "no table registered";
    NameRegistry::Register(kPieceDefinitionTableName, &table);
    EXPECT_EQ(LookupPieceDefinition(0x10), &a);
    EXPECT_EQ(LookupPieceDefinition(0x8000000000000000), &b) << "names compare unsigned";
    EXPECT_EQ(LookupPieceDefinition(0), nullptr);
    EXPECT_EQ(LookupPieceDefinition(0x11), nullptr);
    NameRegistry::Unregister(kPieceDefinitionTableName);
}

}  // namespace
