/*
 * Exercises the registry's slot bookkeeping without a world: adding, evicting, refreshing, parking
 * and freeing slots, and what a slot's record keeps of its character. The fixture owns both the
 * registry and the characters, and the tests imitate a vanished entity by clearing a slot's handle
 * while its record stays. Distances are set through the x coordinate alone, since the view stands
 * at the origin. The priority override is a global that outlives a test, so the fixture puts it
 * back to -1 before and after each one.
 */
#include "character/core/character_slot_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/render/camera.h"
#include "navigation/inventory.h"

namespace {

// A character with a spawn record, so a refresh can store it.
class Spawned : public Character {
public:
    void* GetSpawnRecord() const override { return const_cast<int*>(&spawnRecord); }
    int spawnRecord = 0;
};

// An initialised registry whose 32 slots the test fills with characters at known distances
// from the main view (at the origin).
class CharacterSlotRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::Get(0)->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        CharacterSlotRegistry::Init(&registry_);
        SlotPriorityOverride = -1;
    }
    void TearDown() override {
        CharacterSlotRegistry::Destroy(&registry_);
        SlotPriorityOverride = -1;
    }
    // The fixture keeps ownership in characters_, so the returned pointer is good until that
    // vector is cleared or the fixture ends.
    Character* Make(uint64_t scriptId, float x) {
        characters_.push_back(std::make_unique<Spawned>());
        Character* c = characters_.back().get();
        c->scriptId = scriptId;
        c->transform.position = Vec4{x, 0.0f, 0.0f, 1.0f};
        return c;
    }
    // Fills every slot; slot i's character stands i + 1 from the view.
    void Fill() {
        for (int32_t i = 0; i < CharacterSlotRegistry::kSlotCount; ++i)
            ASSERT_TRUE(
                CharacterSlotRegistry::AddCharacter(&registry_, Make(100 + i, static_cast<float>(i + 1))));
    }
    // The slot's entity is gone.
    void Gone(int32_t i) { registry_.slots[i].character = EntityHandle{}; }

    CharacterSlotRegistry registry_;
    std::vector<std::unique_ptr<Character>> characters_;
    ScopedAssertThrow assertThrow_;
};

TEST_F(CharacterSlotRegistryTest, EvictionTakesTheFarthestGoneSlotWithinThePriority) {
    Fill();
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 32);
    EXPECT_FALSE(CharacterSlotRegistry::AddCharacter(&registry_, Make(900, 1.0f))) << "every slot is live";

    struct Case {
        const char* what;
        std::vector<int32_t> gone;
        float sameDistanceOf;  // when >= 0, slot 3 and the last gone slot stand there
        uint32_t chosen;
    };
    // Slot i stands i + 1 away, so gone slots 2, 9 and 5 are at 3, 10 and 6 and slot 9 wins. In
    // the second case both candidates are moved to 50 and index 3 beats 20. A candidate at
    // distance 0 is not chosen even when it is the only one.
    const Case cases[] = {
        {"the farthest gone slot", {2, 9, 5}, -1.0f, 9},
        {"equal farthest distances take the lower index", {3, 20}, 50.0f, 3},
        {"a slot at the view itself is never taken", {4}, 0.0f, CharacterSlotRegistry::kNoSlot},
    };
    for (const Case& k : cases) {
        // ReleaseAll writes a status bit into characters that are still live, so it has to run
        // before the vector destroys them.
        CharacterSlotRegistry::ReleaseAll(&registry_);
        characters_.clear();
        Fill();
        for (int32_t i : k.gone) Gone(i);
        // Distance is measured from the stored record, so moving the record is enough to move a
        // slot whose entity is gone.
        if (k.sameDistanceOf >= 0.0f)
            for (int32_t i : k.gone) registry_.slots[i].record.position.x = k.sameDistanceOf;
        EXPECT_EQ(CharacterSlotRegistry::ChooseSlot(&registry_), k.chosen) << k.what;
    }

    // A priority above the evictable one keeps a gone slot.
    CharacterSlotRegistry::ReleaseAll(&registry_);
    characters_.clear();
    Fill();
    Gone(7);
    // The limit is 10 after Init. Priority 11 is refused and 10 is accepted, so the comparison
    // includes the limit itself.
    registry_.slots[7].priority = 11;
    EXPECT_EQ(CharacterSlotRegistry::ChooseSlot(&registry_), CharacterSlotRegistry::kNoSlot);
    registry_.slots[7].priority = 10;
    EXPECT_EQ(CharacterSlotRegistry::ChooseSlot(&registry_), 7u);
    // With all 32 slots in use, the newcomer has to overwrite slot 7, the one ChooseSlot just
    // named.
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, Make(901, 2.0f)));
    EXPECT_EQ(registry_.slots[7].scriptId, 901u);
}

TEST_F(CharacterSlotRegistryTest, PrioritiesComeFromTheOverrideOrTheEvictableLimit) {
    // The value is cut to its low byte first and capped at 253 afterwards: 0x12c is 300, and 300 -
    // 256 gives 44, where capping first would have given 253.
    for (const auto& [value, stored] :
         {std::pair<uint32_t, uint8_t>{0x12c, 44}, {254, 253}, {255, 253}, {7, 7}}) {
        CharacterSlotRegistry::SetMaxEvictablePriority(&registry_, value);
        EXPECT_EQ(registry_.maxEvictablePriority, stored) << value;
    }
    // The loop above leaves the limit at 7, so it is set again before the slots are filled.
    CharacterSlotRegistry::SetMaxEvictablePriority(&registry_, 10);
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, Make(1, 1.0f)));
    EXPECT_EQ(registry_.slots[0].priority, 10) << "override -1 leaves the limit";
    // Zero is a real override; -1 is the value that means none.
    SlotPriorityOverride = 0;
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, Make(2, 1.0f)));
    EXPECT_EQ(registry_.slots[1].priority, 0);
}

TEST_F(CharacterSlotRegistryTest, AStoredStateRefreshesTheSlotOfItsScriptIdAndReleaseFreesEverySlot) {
    Character* first = Make(41, 1.0f);
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, first));
    Character* other = Make(41, 8.0f);  // another entity with the same script id
    EXPECT_TRUE(CharacterSlotRegistry::StoreCharacterState(&registry_, other));
    EXPECT_EQ(registry_.slots[0].record.position.x, 8.0f);
    EXPECT_EQ(registry_.slots[0].character, first->GetHandle()) << "the slot keeps its entity";
    EXPECT_FALSE(CharacterSlotRegistry::StoreCharacterState(&registry_, Make(42, 0.0f)));

    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, Make(43, 2.0f)));
    Gone(1);
    CharacterSlotRegistry::ReleaseAll(&registry_);
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 0) << "gone and live slots are freed";
    // The bit is set on the character itself, so it can still be read after its slot has been
    // freed.
    EXPECT_NE(first->statusFlags[7] & 0x08, 0) << "the live one is marked stored";

    // FlagSlotOf parks only the lowest slot of the entity; ResetSlot(32) does nothing.
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, first));
    CharacterSlotRegistry::FlagSlotOf(&registry_, first);
    EXPECT_EQ(registry_.slots[0].parked, 1);
    // Valid indexes run from 0 to 31, so 32 is the first one past the end.
    CharacterSlotRegistry::ResetSlot(&registry_, 32);
    EXPECT_EQ(registry_.slots[0].scriptId, 41u);
    CharacterSlotRegistry::FreeSlotsOf(&registry_, first);
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 0);
}

TEST_F(CharacterSlotRegistryTest, AStoredCharacterKeepsAtMostFourItemIdsAndItsFlag) {
    Character* c = Make(51, 3.0f);
    c->inventory = new Inventory();
    // The ids run from 0x101 to 0x106. The record takes the first four in order, which puts 0x104
    // in its last place.
    for (uint64_t id = 1; id <= 6; ++id) Inventory::AddItem(c->inventory, new InventoryItem(0x100 + id));
    c->statusFlags[4] |= 0x04;
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(&registry_, c));
    // A reference into slot 0, so the checks after the refresh read the updated record.
    const TargetEvalRecord& record = registry_.slots[0].record;
    EXPECT_EQ(record.itemCount, 4);
    EXPECT_EQ(record.itemIds[3], 0x104u);
    EXPECT_EQ(record.flagA, 1);
    EXPECT_EQ(record.stateStored, 1);
    // Taking out 0x101 moves 0x102 to the front. Five items remain, so the record is still full
    // after the refresh.
    Inventory::RemoveByName(c->inventory, Inventory::GetItem(c->inventory, 0)->id);
    c->transform.position.w = 7.0f;
    ASSERT_TRUE(CharacterSlotRegistry::StoreCharacterState(&registry_, c));
    EXPECT_EQ(record.itemIds[0], 0x102u) << "the refresh stores the items again";
    EXPECT_EQ(record.position.w, 1.0f) << "the slot keeps its fourth lane";
}

TEST_F(CharacterSlotRegistryTest, WithoutItsBlockEverySlotOperationDoesNothing) {
    CharacterSlotRegistry empty;
    Character c;
    EXPECT_FALSE(CharacterSlotRegistry::AddCharacter(&empty, &c));
    EXPECT_EQ(CharacterSlotRegistry::ChooseSlot(&empty), CharacterSlotRegistry::kNoSlot);
    CharacterSlotRegistry::ReleaseAll(&empty);
    CharacterSlotRegistry::FlagSlotOf(&empty, &c);
    CharacterSlotRegistry::Update(&empty);
    // SetMaxEvictablePriority caps what it stores at 253, so 254 can only be the constructed
    // value.
    EXPECT_EQ(empty.maxEvictablePriority, 254) << "as constructed";
    EXPECT_EQ(empty.enabled, 0);
}

}  // namespace
