/*
 * Tests the conditions under which a character engages, faces, equips and reaches a target. Each
 * test builds a bare character, sets the few fields that the question depends on and asks again
 * with one of them changed. Trackers, tables and items are owned by the test, so pointers to them
 * are taken out of the character before they go. The facing test also needs the shared group
 * registry, which it starts and clears itself.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/engage_reach.h"
#include "components/table_parts.h"
#include "engine/core/assert.h"
#include "engine/world/entity_now.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"

namespace {

// Game time is fixed point with 32 fraction bits, so a difference of 1 is the smallest step, far
// below a second.
constexpr GameTime kSecond = GameTime{1} << 32;

TEST(EngageCondition, HoldsWhileForcedAndNeedsARecordOtherwise) {
    ScopedAssertThrow assertThrow;
    Character c;
    ASSERT_EQ(c.knowledge, nullptr);
    EXPECT_FALSE(Character::IsEngageConditionMet(&c));
    // The flag decides without a knowledge record, which this character still lacks.
    c.forceCondition = 1;
    EXPECT_TRUE(Character::IsEngageConditionMet(&c));
}

TEST(EngagementGate, OpensWhileBusyOrWithinTheZoneSettleTime) {
    ScopedAssertThrow assertThrow;
    Character c;
    const GameTime now = NowOf(&c);
    // The gate is open while less than 150 seconds have passed since the zone was entered. At
    // exactly 150 it is closed, and one step less leaves it open.
    const struct {
        const char* what;
        bool busy;
        GameTime zoneStamp;
        bool open;
    } cases[] = {
        {"no zone entered", false, kNeverTime, false},
        {"a tick before the settle time ends", false, now - 150 * kSecond + 1, true},
        {"the settle time is over", false, now - 150 * kSecond, false},
        {"busy, whatever the zone", true, kNeverTime, true},
    };
    for (const auto& k : cases) {
        Character::BusyFlags(&c) = k.busy ? Character::kBusy : 0;
        c.zoneStamp = k.zoneStamp;
        EXPECT_EQ(Character::EngagementGate(&c), k.open) << k.what;
    }
}

// A character whose tracked entity is the fallback the test places.
class Watched : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    WorldEntity* tracked = nullptr;
};

TEST(TrackedEntityFacing, TheTrackedEntitysForwardConeAgainstTheWayToTheCharacter) {
    ScopedAssertThrow assertThrow;
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    WorldEntity tracked;
    tracked.transform.position = Vec4{10.0f, 0.0f, 2.0f, 1.0f};  // facing +z
    Watched c;
    c.tracked = &tracked;
    // The tracked entity is already set, so the missing group alone makes this false.
    EXPECT_FALSE(Character::TrackedEntityFacingTest(&c, false)) << "no group";
    Character::JoinCoordinator(&c);
    // The angle is measured at the tracked entity, at x 10 and z 2. For a character at 14, 7 the
    // offset is 4, 5 with length 6.4, so the cosine against +z is 5 / 6.4 = 0.78. An offset of
    // zero has no direction and counts as not faced.
    const struct {
        float x, z;
        bool strict, faced;
    } cases[] = {
        {10.0f, 7.0f, true, true},                                  // straight ahead
        {10.0f, -3.0f, false, false},                               // behind
        {14.0f, 7.0f, false, true},                                 // cosine 0.78: inside the loose cone only
        {14.0f, 7.0f, true, false},   {10.0f, 2.0f, false, false},  // on the spot: no way to face
    };
    for (const auto& k : cases) {
        c.transform.position = Vec4{k.x, 0.0f, k.z, 1.0f};
        EXPECT_EQ(Character::TrackedEntityFacingTest(&c, k.strict), k.faced)
            << k.x << "," << k.z << " " << k.strict;
    }
    // The character leaves while it still exists, before the registry is cleared.
    Character::LeaveCoordinator(&c);
    CoordinatorRegistry::Clear(registry);
}

TEST(PreferredItemKind, FollowsTheTrackersPreference) {
    ScopedAssertThrow assertThrow;
    Character c;
    EXPECT_EQ(Character::GetPreferredItemKind(&c), 0) << "no tracker";
    EventTracker tracker;
    c.eventTracker = &tracker;
    // Indexed by the preference. Modes 1 and 2 map to themselves, 3 maps to kind 4, and 4 has no
    // kind and gives 0 like mode 0.
    const int32_t expected[] = {0, 1, 2, 4, 0};
    for (int32_t mode = 0; mode < 5; ++mode) {
        tracker.itemPreference = mode;
        EXPECT_EQ(Character::GetPreferredItemKind(&c), expected[mode]) << mode;
    }
    // The tracker is declared after the character and destroyed before it, so the pointer is
    // dropped first.
    c.eventTracker = nullptr;
}

class EquippingTable : public CharacterComponentTable {
public:
    EquipmentComponent* GetEquipmentComponent() const override { return equipment; }
    EquipmentComponent* equipment = nullptr;
};

// A character whose state lock the test sets.
class Lockable : public Character {
public:
    bool IsStateLocked() const override { return locked; }
    bool locked = false;
};

TEST(EquipPreferredItem, TakesUpTheTrackersItemUnlessHeldBlockedOrLocked) {
    ScopedAssertThrow assertThrow;
    const struct {
        const char* what;
        bool tracker, blocked, locked, alreadyHeld;
        uint64_t equipped;
    } cases[] = {
        {"the carried item is taken up", true, false, false, false, 20},
        {"no tracker, no preference", false, false, false, false, 0},
        {"equipping is blocked", true, true, false, false, 0},
        {"the state is locked", true, false, true, false, 0},
        {"already the current item", true, false, false, true, 0},
    };
    for (const auto& k : cases) {
        Lockable c;
        EquippingTable table;
        EquipmentComponent equipment;
        table.equipment = &equipment;
        c.componentTable = &table;
        c.inventory = new Inventory;
        Inventory::AddNewItem(c.inventory, 10, false);
        Inventory::AddNewItem(c.inventory, 20, false);
        // The preference asks for kind 4, so item 10 must be passed over although it comes first,
        // and item 20 is the one taken up.
        Inventory::GetItem(c.inventory, 0)->kind = 2;  // only the second is a carried item
        Inventory::GetItem(c.inventory, 1)->kind = 4;
        EventTracker tracker;
        tracker.itemPreference = EventTracker::kPreferKind4;
        if (k.tracker) c.eventTracker = &tracker;
        c.equipBlocked = k.blocked ? 1 : 0;
        c.locked = k.locked;
        if (k.alreadyHeld) c.currentItemId = 20;
        // A value the equip does not leave behind, so reading 0 later shows that the flag was
        // written.
        equipment.lastActivateFlag = 7;

        Character::EquipPreferredItem(&c);
        EXPECT_EQ(equipment.activatedItem, k.equipped) << k.what;
        if (k.equipped != 0) {
            EXPECT_EQ(c.currentItemId, k.equipped) << k.what;
            EXPECT_EQ(equipment.lastActivateFlag, 0) << "taken up in the equip's own time";
        }
        // The tracker and the table are locals destroyed before the character, and the inventory
        // was allocated here, so all three are detached by hand.
        c.eventTracker = nullptr;
        c.componentTable = nullptr;
        Inventory::Release(c.inventory);
        c.inventory = nullptr;
    }
}

}  // namespace

TEST(EngagingWithin, AnotherTargetWithinTheScaledWeaponReach) {
    ScopedAssertThrow assertThrow;
    Character c;
    WorldEntity other;
    other.transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(IsEngagingWithin(&c, 1.0f)) << "no target";
    c.targetRequest.kind = TargetKind::Entity;
    c.targetRequest.entity = c.GetHandle();
    EXPECT_FALSE(IsEngagingWithin(&c, 1.0f)) << "itself";
    c.targetRequest.entity = other.GetHandle();
    EXPECT_TRUE(IsEngagingWithin(&c, 1.0f)) << "no weapon: any distance";
    // A key other than 0 stands for a weapon in hand. Until it is set, the range is not consulted.
    c.weaponKey = 1;
    // The target is 4 units away. A scale of 0.5 gives a reach of 10 * 0.5 = 5, which covers it,
    // while 0.3 gives 3, which does not.
    c.weaponRecord.range = 10.0f;
    EXPECT_TRUE(IsEngagingWithin(&c, 0.5f)) << "within the reach";
    EXPECT_FALSE(IsEngagingWithin(&c, 0.3f));
}
