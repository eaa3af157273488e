/*
 * Checks how a character's activity record follows the object it is busy with, and how the
 * character's held item, equip mode, player stamps and handles answer. The activity tests share a
 * fixture with two registered objects that post to the same enter and leave tables, so a test
 * reads notice counts from the tables and the last event from the object. The held-item tests
 * spawn a character in a populated world and steer it by changing the item and its definition in
 * place. Several tests write to process-wide state such as the tracker, the name registry or the
 * player character, and put it back before their local objects go.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/data/activity_postings.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_component.h"
#include "engine/world/entity_now.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"
#include "tasks/task_owner_table.h"
#include "world/tests/population_fixture.h"
#include "world/tracker/character_tracker.h"

namespace {

// One second of game time: 100 units on the clock are expected to read back as a start time of
// 100.0f.
constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kLeaveEvent = 0xf9f4f5e3415d8a14;
constexpr uint64_t kEnterEvent = 0x657681080dd90790;

// A character holding an activity record, and two objects whose tables hear of it.
class ActivityRecordTest : public ::testing::Test {
protected:
    // The shared tables are reset before the record is allocated and the objects are registered,
    // because they outlive a single test. The release test depends on this: it expects the freed
    // entry to come back as index 0.
    void SetUp() override {
        PlacementTable::ResetRecords();
        ActivityObjects::Reset();
        clock_.now = 100 * kUnit;
        c_.clock = &clock_;
        c_.scriptId = 0x51;
        c_.indexedRecordIndex = ActivityTable::Allocate();
        // Both objects name the same two tables, so the posting counts add up over both of them;
        // lastEvent is kept per object and tells which one was entered or left.
        first_ = {0x1111, &enter_, &leave_, -1.0f, 0, 0};
        second_ = {0x2222, &enter_, &leave_, -1.0f, 0, 0};
        ActivityObjects::Register(&a_, &first_);
        ActivityObjects::Register(&b_, &second_);
    }
    void TearDown() override {
        ActivityObjects::Reset();
        PlacementTable::ResetRecords();
    }
    const ActivityRecord* Record() const { return ActivityTable::Get(c_.indexedRecordIndex); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character c_;
    ActivityTable enter_;
    ActivityTable leave_;
    ActivityObject first_;
    ActivityObject second_;
    // The tests use these two by address: the address is what the character is given as its object
    // and what is registered for the matching ActivityObject.
    int64_t a_ = 0;
    int64_t b_ = 0;
};

TEST_F(ActivityRecordTest, ANewObjectIsEnteredAndTheOldOneLeft) {
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(Character::GetIndexedRecordObject(&c_), &a_);
    EXPECT_EQ(first_.lastEvent, kEnterEvent);
    EXPECT_EQ(enter_.postings, 1u);
    // The first posted value is the object's address as an integer, so it is compared with the
    // address of a_ and not with what a_ holds.
    EXPECT_EQ(enter_.lastValues[0], reinterpret_cast<uintptr_t>(&a_));
    EXPECT_EQ(enter_.lastValues[2], 0x51u) << "the character's script id";
    EXPECT_EQ(Record()->objectKey, 0x1111u);
    EXPECT_FLOAT_EQ(Record()->startTime, 100.0f);
    EXPECT_EQ(Record()->values[0], -1.0f);

    // Five seconds pass before the switch, so a start time taken over from the first object (100)
    // can be told from a fresh one (105).
    clock_.now = 105 * kUnit;
    // Numbers other than -1 are put in first, since otherwise the reset on the change of object
    // could not be seen.
    ActivityTable::Get(c_.indexedRecordIndex)->values[0] = 3.0f;
    ActivityTable::Get(c_.indexedRecordIndex)->values[1] = 4.0f;
    Character::SetIndexedRecordObject(&c_, &b_);
    EXPECT_EQ(Record()->values[0], -1.0f) << "both values reset on a change of object";
    EXPECT_EQ(Record()->values[1], -1.0f);
    EXPECT_EQ(first_.lastEvent, kLeaveEvent);
    EXPECT_EQ(leave_.postings, 1u);
    EXPECT_EQ(second_.lastEvent, kEnterEvent);
    EXPECT_FLOAT_EQ(Record()->startTime, 105.0f);
    // The call returns a pointer, which is null once the object is cleared, so it may be followed
    // here only because b_ is set.
    EXPECT_NE(*Character::GetActivityValue(&c_), 0u);
}

// Sets one object three times: at 100 s, at 200 s, and again at 200 s after its key has changed.
// The second call finds the same key and leaves the start at 100; the third finds a new key and
// moves it to 200. The notices depend on the object, the start time on the key.
TEST_F(ActivityRecordTest, TheSameObjectOnlyRefreshesItsKeys) {
    Character::SetIndexedRecordObject(&c_, &a_);
    ActivityTable::Get(c_.indexedRecordIndex)->values[0] = 3.0f;
    clock_.now = 200 * kUnit;
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(enter_.postings, 1u) << "no second notice";
    EXPECT_EQ(leave_.postings, 0u);
    EXPECT_EQ(Record()->values[0], 3.0f) << "the values stay";
    EXPECT_FLOAT_EQ(Record()->startTime, 100.0f) << "the key did not change";
    // The key is changed inside the registered object itself, so the next call sees it without a
    // new registration.
    first_.key = 0x3333;
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_FLOAT_EQ(Record()->startTime, 200.0f) << "a new key restarts the time";
}

// Clearing counts as leaving: the old object gets its notice, and the record drops object and key.
// The start time becomes kNeverTime rather than zero, which would read as a real moment.
TEST_F(ActivityRecordTest, ClearingLeavesTheObjectAndUnsetsTheStart) {
    Character::SetIndexedRecordObject(&c_, &a_);
    Character::SetIndexedRecordObject(&c_, nullptr);
    EXPECT_EQ(first_.lastEvent, kLeaveEvent);
    EXPECT_EQ(leave_.postings, 1u);
    EXPECT_EQ(Record()->object, nullptr);
    EXPECT_EQ(Record()->objectKey, 0u);
    EXPECT_FLOAT_EQ(Record()->startTime, static_cast<float>(TimeToSeconds(kNeverTime)));
    EXPECT_EQ(Character::GetActivityValue(&c_), nullptr);
}

// The object is kept in two places, on the character and in the record. With the index at -1 the
// setter still writes the character's own field, but the getter answers null and no table hears of
// the change.
TEST_F(ActivityRecordTest, WithoutARecordOnlyTheCharactersObjectChanges) {
    Character::ReleaseIndexedRecord(&c_, false);
    EXPECT_EQ(c_.indexedRecordIndex, -1);
    Character::SetIndexedRecordObject(&c_, &a_);
    EXPECT_EQ(c_.indexedRecordObject, &a_);
    EXPECT_EQ(Character::GetIndexedRecordObject(&c_), nullptr);
    EXPECT_EQ(enter_.postings, 0u);
    Character::ReleaseIndexedRecord(&c_, true);  // nothing left to release
    EXPECT_EQ(c_.indexedRecordIndex, -1);
    // Holds only while nothing else has taken an entry since the reset in SetUp, as the fixture's
    // own record was the first one allocated.
    EXPECT_EQ(ActivityTable::Allocate(), 0) << "the freed entry is handed out again";
}

// Letting go of the record strikes the character from its owner's task entries when asked,
// wherever it stands in them, and without a record as well; other characters stay named.
TEST_F(ActivityRecordTest, ReleasingWithReferencesClearsTheCharacterFromItsOwnersEntries) {
    TaskOwnerEntry entries[4] = {};
    entries[0].references[0] = 0x51;
    entries[0].references[1] = 0x77;
    entries[2].references[1] = 0x51;
    entries[3].references[0] = 0x51;  // beyond the table's count
    // The count of 3 leaves the fourth entry outside the table although the array holds it, so a
    // walk past the count would clear its 0x51 and fail the last check.
    TaskOwnerTable table{3, entries};
    c_.ownerTable = &table;
    Character::ReleaseIndexedRecord(&c_, false);
    EXPECT_EQ(entries[0].references[0], 0x51u) << "not asked";
    EXPECT_EQ(c_.indexedRecordIndex, -1);

    Character::ReleaseIndexedRecord(&c_, true);  // no record left, the references still go
    EXPECT_EQ(entries[0].references[0], 0u);
    EXPECT_EQ(entries[0].references[1], 0x77u) << "another character";
    EXPECT_EQ(entries[2].references[1], 0u);
    EXPECT_EQ(entries[3].references[0], 0x51u) << "only the table's entries";
    // The table is a local of this test and the character outlives it, so the pointer is taken
    // back; the next call then also covers the case of no table.
    c_.ownerTable = nullptr;
    Character::ReleaseIndexedRecord(&c_, true);  // no table: nothing to clear
}

// Within the object's reach of a tracked character, entering binds the character in the
// tracker; leaving lets go of its own binding.
TEST_F(ActivityRecordTest, ACharacterNearItsTrackedCharacterIsBoundOnEnteringAndLetGoOnLeaving) {
    // Replaces the virtual that names the tracked entity, so a row can choose a character, a plain
    // entity or nothing.
    struct Tracking : Character {
        WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
        WorldEntity* tracked = nullptr;
    };
    Tracking t;
    Character target;
    WorldEntity thing;
    t.clock = &clock_;
    t.indexedRecordIndex = ActivityTable::Allocate();
    CharacterSnapshot snapshot;
    t.attachedState = &snapshot;
    CharacterTracker* tracker = GetCharacterTracker();
    // The tracker is shared by the whole process and may still hold a binding from before.
    tracker->boundObjectHandle.Clear();
    first_.reach = 5.0f;
    struct Case {
        const char* name;
        WorldEntity* tracked;
        float distance;
        bool bound;
    };
    // The reach is 5, and a distance of exactly 5.0 still binds while 5.5 does not. The third and
    // fourth rows are well within reach, so what stops them is the kind of the tracked entity or
    // the lack of one.
    const Case cases[] = {
        {"at the reach", &target, 5.0f, true},
        {"beyond the reach", &target, 5.5f, false},
        {"the tracked entity is no character", &thing, 1.0f, false},
        {"nothing tracked", nullptr, 1.0f, false},
    };
    for (const Case& k : cases) {
        // The object is cleared first, because setting the same object again sends no second enter
        // notice and the row would then test nothing.
        Character::SetIndexedRecordObject(&t, nullptr);
        tracker->boundObjectHandle.Clear();
        t.tracked = k.tracked;
        t.targetDistance = k.distance;
        Character::SetIndexedRecordObject(&t, &a_);
        EXPECT_EQ(tracker->boundObjectHandle == t.GetHandle(), k.bound) << k.name;
    }
    t.tracked = &target;
    t.targetDistance = 1.0f;
    // The last table row tracked nothing, so the character leaves and enters once more to get a
    // binding that the next step can undo.
    Character::SetIndexedRecordObject(&t, nullptr);
    Character::SetIndexedRecordObject(&t, &a_);
    ASSERT_TRUE(tracker->boundObjectHandle == t.GetHandle());
    // Changing to b_ leaves a_ first. As b_ binds nothing itself, the tracker stays empty
    // afterwards; an object that bound again would hide whether the old binding had been let go.
    Character::SetIndexedRecordObject(&t, &b_);  // b_ keeps no reach
    EXPECT_FALSE(tracker->boundObjectHandle.IsLive()) << "leaving let go of the character's binding";
    tracker->boundObjectHandle.Clear();
    // The snapshot is declared after the character and so is destroyed before it; the pointer must
    // not remain for the character's destructor.
    t.attachedState = nullptr;
}

TEST_F(ActivityRecordTest, AnActivityKeyMustNameAGroupAndDiffer) {
    // Static, because the registry is given the address of the table, which in turn points at
    // these arrays.
    static const uint64_t keys[] = {0x10, 0x20};
    static const int group = 0;
    static const void* const records[] = {&group, &group};
    static const NameKeyTable table{2, keys, records};
    NameRegistry::RegisterTable(0x89c3b07b545891f, &table);
    // 0x30 is not among the filed keys, so the character keeps its key of 0. A key is taken over
    // only when a group is found for it.
    Character::SetActivityKey(&c_, 0x30);
    EXPECT_EQ(c_.activityKey, 0u) << "no group for the key";
    Character::SetActivityKey(&c_, 0x10);
    EXPECT_EQ(c_.activityKey, 0x10u);
    EXPECT_EQ(Record()->name.key, 0x10u);
    // Empties the name in the record behind the character's back, while the character's own
    // activityKey stays 0x10. Setting 0x10 again then leaves the record empty, which shows that
    // the early exit compares with the character's field and not with the record.
    ActivityTable::ReleaseName(&ActivityTable::Get(c_.indexedRecordIndex)->name);
    Character::SetActivityKey(&c_, 0x10);
    EXPECT_EQ(Record()->name.key, 0u) << "the current key does nothing, though the record changed";
    // Registering null withdraws the table, so that later tests do not find these keys.
    NameRegistry::RegisterTable(0x89c3b07b545891f, nullptr);
}

// Hands out the equipment component the test supplies, or null when there is none, in place of a
// real component table.
class EquippedTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    EquipmentComponent* equipment = nullptr;
};

TEST_F(ActivityRecordTest, TheEquipModeSelectsItsKindsItem) {
    EquippedTable table;
    EquipmentComponent equipment;
    table.equipment = &equipment;
    c_.componentTable = &table;
    c_.inventory = new Inventory;
    // One item of type 0x44 is all the inventory holds. Mode 2 is the row that finds it and
    // assigns it; modes 1 and 3 end with nothing assigned and state 0.
    Inventory::AddNewItem(c_.inventory, 0x44, false);
    struct Case {
        int32_t mode;
        uint32_t mask;
        int32_t state;
        uint64_t assigned;
    };
    // For modes 1 to 3 the mask is one bit, 1 shifted left by mode - 1: mode 3 gives 4. Mode 7 is
    // outside that range and gives 0, and the component is left as it was.
    for (const Case& c : {Case{1, 1, 0, 0}, Case{2, 2, 1, 0x44}, Case{3, 4, 0, 0}, Case{7, 0, 9, 0}}) {
        c_.equipMode = c.mode;
        // State 9 is a marker that no select produces here. Modes 1 and 3 must bring it to 0 and
        // mode 2 to 1, while mode 7 must leave it at 9, which shows that the component was not
        // touched.
        equipment.SetState(9, false, false, 0.0f, 0);
        equipment.AssignItem(0);
        EXPECT_EQ(Character::GetEquipModeMask(&c_), c.mask) << c.mode;
        EXPECT_EQ(Character::SelectEquipItem(&c_, 0), &equipment) << c.mode;
        EXPECT_EQ(equipment.GetState(), c.state) << c.mode;
        EXPECT_EQ(equipment.assignedItem, c.assigned) << c.mode;
        EXPECT_EQ(equipment.lastImmediate, 0) << c.mode;
        // With mode 7 the last arguments recorded are those of the reset above, so what the select
        // passed on can be checked for modes 1 to 3 alone.
        if (c.mode <= 3) {
            EXPECT_EQ(equipment.lastKeepPending, 1) << c.mode;
            EXPECT_EQ(equipment.lastFlags, 0) << c.mode;
        }
    }
    // The character is left without the inventory and the local component table, since it outlives
    // this function.
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;
    c_.componentTable = nullptr;
}

// A character holding the item the test gives it, with a reach of its own.
class Holder : public Character {
public:
    void* GetHeldItem() const override { return item; }
    void* GetPrimaryItem() const override { return primary; }
    float GetDefaultReach() const override { return 2.0f; }
    HeldItem* item = nullptr;
    WorldEntity* primary = nullptr;
};

class HeldItemTests : public PopulationFixture {
protected:
    // The base fixture has to be set up before anything can be spawned. The item points at
    // definition_, so a test changes the flags there without assigning the item again.
    void SetUp() override {
        PopulationFixture::SetUp();
        c_ = Spawn<Holder>();
        item_.definition = &definition_;
        c_->item = &item_;
    }
    Holder* c_ = nullptr;
    HeldItemDefinition definition_{};
    HeldItem item_{};
};

TEST_F(HeldItemTests, TheTestsReadTheItemsPropertiesFlagsAndUsePhase) {
    EXPECT_FALSE(Character::HeldItemHasProperty188(c_));
    item_.properties[0] = 188;
    item_.propertyCount = 1;
    EXPECT_TRUE(Character::HeldItemHasProperty188(c_));
    EXPECT_FALSE(Character::HeldItemFlag4(c_));
    // Flag 4 is bit 4 of the definition's flags, hence 0x10.
    definition_.flags = 0x10;
    EXPECT_TRUE(Character::HeldItemFlag4(c_));
    // The phase is read only when the item names this character as its user and says that it has a
    // use state, so both are set before the table runs.
    item_.user = c_->GetHandle();
    item_.hasUseState = 1;
    struct Case {
        uint8_t phase;
        bool active;
        bool idle;
    };
    // The two tests are not opposites: phases 6 and 8 count as active and idle at once, while 4
    // and 11 count as neither.
    const Case phases[] = {{0, false, true}, {2, false, true}, {4, false, false}, {5, true, false},
                           {6, true, true},  {8, true, true},  {10, true, false}, {11, false, false}};
    for (const Case& k : phases) {
        item_.useState.phase = k.phase;
        EXPECT_EQ(Character::IsHeldItemUsePhaseActive(c_), k.active) << int(k.phase);
        EXPECT_EQ(Character::IsHeldItemUsePhaseIdle(c_), k.idle) << int(k.phase);
    }
    item_.user = EntityHandle{};  // the use state is another character's
    EXPECT_FALSE(Character::IsHeldItemUsePhaseIdle(c_));
    c_->item = nullptr;
    EXPECT_FALSE(Character::HeldItemHasProperty188(c_));
    EXPECT_FALSE(Character::HeldItemFlag4(c_));
    EXPECT_FALSE(Character::IsHeldItemUsePhaseActive(c_));
}

TEST_F(HeldItemTests, TheOverrideBitOrAForcingDefinitionMakesAForcedHolder) {
    EXPECT_FALSE(Character::IsItemOverrideOrForcedHolder(c_));
    // Either bit alone is enough. Bit 33, tried after the loop, lies next to one of them and must
    // not count.
    for (uint64_t bit : {uint64_t{1} << 32, uint64_t{1} << 51}) {
        definition_.flagWord = bit;
        EXPECT_TRUE(Character::IsItemOverrideOrForcedHolder(c_)) << std::hex << bit;
    }
    definition_.flagWord = uint64_t{1} << 33;
    EXPECT_FALSE(Character::IsItemOverrideOrForcedHolder(c_));
    // The override reaches the item through the component attached to the character's primary
    // item, so an entity with such a component is needed to see more than the character's own bit.
    WorldEntity entity;
    ItemComponent component;
    ItemComponent::Attach(&entity, &component);
    c_->primary = &entity;
    Character::SetItemOverride(c_, true);
    EXPECT_EQ(c_->itemStateFlags & 0x08, 0x08);
    EXPECT_TRUE(Character::IsItemOverrideOrForcedHolder(c_));
    EXPECT_EQ(component.overridden, 1);
    // Switching the override on also writes the pair -1 and 0 into the component; these are
    // expected values and not leftovers of its construction.
    EXPECT_EQ(component.overrideValues[0], -1);
    EXPECT_EQ(component.overrideValues[1], 0);
    Character::SetItemOverride(c_, false);
    EXPECT_EQ(c_->itemStateFlags & 0x08, 0);
    EXPECT_EQ(component.overridden, 0) << "back to the normal operation";
    c_->primary = nullptr;
    Character::SetItemOverride(c_, true);  // no primary item: only the bit
    EXPECT_EQ(c_->itemStateFlags & 0x08, 0x08);
    // The entity and the component are locals, so their attachment is dropped before they go.
    ItemComponent::ResetAttachmentsForTests();
}

// Walks the rules for the reach in turn, each step changing the item or its definition and keeping
// the rest. A property for the character's role comes first. Without one the result depends on
// whether the character is the user, the second user or neither, on the flags of the definition
// and on the kind of the item.
TEST_F(HeldItemTests, TheReachFollowsTheCharactersRoleAsTheItemsUser) {
    constexpr uint64_t kPrimaryKey = 0x63e65c7ba6f672ee;
    constexpr uint64_t kSecondaryKey = 0xd49353466aeb391a;
    // Both values share the id 240 and differ by key, one for each role. The fourth number, 9,
    // must come back as 0, which shows that only three components are taken over.
    item_.values[0] = {240, kPrimaryKey, {1, 2, 3, 9}};
    item_.values[1] = {240, kSecondaryKey, {4, 5, 6, 9}};
    item_.valueCount = 2;
    // The result is copied out of the returned pointer at once, because it may point at the local
    // out.
    auto reach = [&] {
        Vec4 out{};
        return *c_->GetHeldItemReach(&out);
    };
    item_.user = c_->GetHandle();
    EXPECT_EQ(reach(), (Vec4{1, 2, 3, 0})) << "the primary user's property";
    item_.user = EntityHandle{};
    item_.secondUser = c_->GetHandle();
    EXPECT_EQ(reach(), (Vec4{4, 5, 6, 0})) << "the secondary user's property";
    // The two entries stay in the array; a count of 0 is enough to hide them, and the fallbacks
    // are tested from here on.
    item_.valueCount = 0;
    EXPECT_EQ(reach().x, 2.0f) << "a secondary user without the property: the character's reach";
    definition_.flags = 0x10;
    EXPECT_EQ(reach(), (Vec4{1, 1, 1, 0})) << "the default reach of a shared-reach item";
    definition_.flags = 0;
    item_.secondUser = EntityHandle{};
    // The same missing property gives another answer for the first user: 0.3, the collision
    // radius, where the second user got the character's reach of 2.
    item_.user = c_->GetHandle();
    EXPECT_NEAR(reach().x, 0.3f, 1e-6f) << "its own item: the collision radius";
    // Bit 55 of the definition turns that first-user case back to the character's reach.
    definition_.flagWord = uint64_t{1} << 55;
    EXPECT_EQ(reach().x, 2.0f) << "an item whose definition leaves it the character's reach";
    definition_.flagWord = 0;
    item_.user = EntityHandle{};
    EXPECT_EQ(reach().x, 2.0f) << "nobody's item";
    item_.kind = 20;
    EXPECT_NEAR(reach().x, 0.3f, 1e-6f) << "a kind-20 item: the collision radius";
    c_->item = nullptr;
    EXPECT_EQ(reach().x, 2.0f);
}

TEST_F(HeldItemTests, OnlyAMissingItemIsHandedToTheEngine) {
    // The counter is shared between tests, so it is cleared before and after.
    HeldItems::ResetMissingItems();
    c_->OnHeldItemMissing();
    EXPECT_EQ(HeldItems::MissingItemsHandled(), 0);
    c_->item = nullptr;
    c_->OnHeldItemMissing();
    EXPECT_EQ(HeldItems::MissingItemsHandled(), 1);
    HeldItems::ResetMissingItems();
}

}  // namespace

namespace {

// The player stamps: the character's own for the distinguished character, now for an entity
// that passes the matching player test, else never.
TEST(CharacterForwarders, TheStampForAnEntityFollowsWhoItIs) {
    class Relating : public Character {
    public:
        bool TestPlayerRelationA(const WorldEntity* e) const override { return e == relatedA; }
        bool TestPlayerRelationB(const WorldEntity* e) const override { return e == relatedB; }
        const WorldEntity* relatedA = nullptr;
        const WorldEntity* relatedB = nullptr;
    };
    Relating c;
    Character player, other;
    EntityClock clock{1, GameTime{70} << 32, 0};
    c.clock = &clock;
    c.playerTestStampA = GameTime{11} << 32;
    c.playerTestStampB = GameTime{12} << 32;
    SetPlayerCharacter(&player);
    EXPECT_EQ(Character::GetStampForA(&c, &player), c.playerTestStampA);
    EXPECT_EQ(Character::GetStampForB(&c, &player), c.playerTestStampB);
    EXPECT_EQ(Character::GetStampForA(&c, &other), kNeverTime);
    c.relatedA = &other;
    EXPECT_EQ(Character::GetStampForA(&c, &other), clock.now);
    EXPECT_EQ(Character::GetStampForB(&c, &other), kNeverTime) << "B asks its own test";
    c.relatedB = &other;
    EXPECT_EQ(Character::GetStampForB(&c, &other), clock.now);
    EXPECT_EQ(Character::GetStampForA(&c, nullptr), kNeverTime);
    // The player is a local, so the global pointer to it is cleared before it goes.
    SetPlayerCharacter(nullptr);
}

TEST(CharacterForwarders, HandlesAreTestedByTheirLiveEntitysClass) {
    Character c;
    WorldEntity plain;
    EntityHandle gone;
    {
        // The inner scope ends the character's life while its handle lives on. Such a handle must
        // resolve to null and fail the class test rather than reach freed memory.
        Character leaving;
        gone = leaving.GetHandle();
    }
    EXPECT_TRUE(Character::IsHandleOfClass(c.GetHandle(), Character::Descriptor()));
    EXPECT_FALSE(Character::IsHandleOfClass(plain.GetHandle(), Character::Descriptor()));
    EXPECT_FALSE(Character::IsHandleOfClass(gone, Character::Descriptor()));
    EXPECT_FALSE(Character::IsHandleOfClass(c.GetHandle(), nullptr));
    EXPECT_EQ(Character::ResolveHandle(gone), nullptr);
    EXPECT_EQ(Character::ResolveHandle(plain.GetHandle()), &plain);

    class Tracking : public Character {
    public:
        WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
        WorldEntity* tracked = nullptr;
    };
    Tracking t;
    // Nothing tracked and a plain entity both give false; the target has to be live and of the
    // character class.
    EXPECT_FALSE(Character::IsLiveTargetOfTrackedClass(&t));
    t.tracked = &plain;
    EXPECT_FALSE(Character::IsLiveTargetOfTrackedClass(&t));
    t.tracked = &c;
    EXPECT_TRUE(Character::IsLiveTargetOfTrackedClass(&t));
}

}  // namespace
