/*
 * Steps a stub character through CharacterTicker::Step and checks what each step leaves in its
 * public fields. Ticked answers the ticker's virtual queries from plain members and counts its
 * callbacks, so a test picks a branch by setting a pointer or flag before Step(). The fixture
 * fixes the frame delta and the entity clock; stamps from two steps are therefore equal unless the
 * test advances the clock between them.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/character_ticker.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/core/time.h"
#include "engine/interaction/item_definitions.h"
#include "engine/interaction/item_users.h"
#include "engine/world/entity_now.h"
#include "knowledge/event_tracker.h"

namespace {

class Ticked : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    void OnBlockedStepA() override { ++blockedSteps; }
    // Adds 10 where the A callback adds 1, so one counter tells them apart: 11 means one call of
    // each.
    void OnBlockedStepB() override { blockedSteps += 10; }
    void OnStepEnd() override { ++stepEnds; }
    void* GetSecondaryItem() const override { return secondary; }
    void* GetUseItem() const override { return useItem; }
    StepAttachment* GetStepAttachment() const override { return attachment; }
    StepDriver* GetStepDriver() const override { return driver; }
    StepAttachment* attachment = nullptr;
    StepDriver* driver = nullptr;
    bool blocked = false;
    int32_t blockedSteps = 0;
    int32_t stepEnds = 0;
    WorldEntity* secondary = nullptr;
    WorldEntity* useItem = nullptr;
};

class Item : public WorldEntity {};

class TickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetFrameDeltaTime();
        SetFrameDeltaTime(0.25f);
        GetEntityClock()->now = GameTime{500} << 32;
        c_.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        SetFrameDeltaTime(saved_);
        // Both tables are static and keyed by the item's address, so the entries have to go before
        // the item does.
        ItemUsers::Forget(&item_);
        ItemDefinitions::Forget(&item_);
    }
    void Step() { CharacterTicker::Step(&c_.ticker); }

    float saved_ = 0.0f;
    Ticked c_;
    Item item_;
    Ticked primary_;
};

TEST_F(TickerTest, TheHitCooldownFallsByTheFramesSecondsAndStopsAtZero) {
    // With steps of 0.25 the value goes 0.6, 0.35, 0.10 and then 0, where plain subtraction would
    // give -0.15.
    c_.hitCooldown = 0.6f;
    Step();
    EXPECT_FLOAT_EQ(c_.hitCooldown, 0.35f);
    Step();
    Step();
    EXPECT_EQ(c_.hitCooldown, 0.0f);
    c_.hitCooldown = -1.0f;
    Step();
    EXPECT_EQ(c_.hitCooldown, -1.0f) << "only a positive cooldown counts down";
    EXPECT_EQ(c_.ticker.steps, 4u);
    EXPECT_EQ(c_.stepEnds, 4);
}

TEST_F(TickerTest, TheStepMovesTheAttachmentAndEndsWithTheDriversStep) {
    Step();  // neither is there
    StepAttachment attachment;
    StepDriver driver;
    c_.attachment = &attachment;
    c_.driver = &driver;
    Step();
    Step();
    EXPECT_EQ(attachment.steps, 2u);
    EXPECT_EQ(driver.steps, 2u);
}

TEST_F(TickerTest, TheProjectionLatchesOnlyWhileEnabledAndStaysSet) {
    // The latch, bit 0x80 of status byte 3, needs navigationProjected and bit 0x20 of status byte
    // 6 in the same step. Each input is tried alone, then both together, then the source is
    // dropped again.
    c_.navigationProjected = 1;
    Step();
    EXPECT_EQ(c_.statusFlags[3] & 0x80, 0) << "bit 5 of status byte 6 clear";
    c_.statusFlags[6] |= 0x20;
    c_.navigationProjected = 0;
    Step();
    EXPECT_EQ(c_.statusFlags[3] & 0x80, 0);
    c_.navigationProjected = 1;
    Step();
    EXPECT_NE(c_.statusFlags[3] & 0x80, 0);
    c_.navigationProjected = 0;
    Step();
    EXPECT_NE(c_.statusFlags[3] & 0x80, 0) << "latched";
}

TEST_F(TickerTest, BlockedStepsSecondaryItemTrackerAndNearbyScan) {
    EventTracker tracker;
    c_.eventTracker = &tracker;
    c_.blocked = true;
    c_.secondary = &item_;
    Step();
    EXPECT_EQ(c_.blockedSteps, 11);
    EXPECT_EQ(c_.stepTarget, item_.GetHandle());
    EXPECT_EQ(c_.stepTargetStamp, NowOf(&c_));
    EXPECT_EQ(tracker.steps, 1u);
    // The first step scans from where the character stands; moving 4 units or less does not.
    EXPECT_EQ(c_.nearbyScanStamp, NowOf(&c_));
    EXPECT_EQ(c_.nearbyScanPosition.x, 10.0f);
    c_.transform.position.x = 14.0f;
    GetEntityClock()->now += GameTime{1} << 32;
    Step();
    EXPECT_EQ(c_.nearbyScanPosition.x, 10.0f);
    // From 10 to 14 is exactly 4, which does not scan; 14.01 is just past the limit.
    c_.transform.position.x = 14.01f;
    Step();
    EXPECT_EQ(c_.nearbyScanPosition.x, 14.01f);
    EXPECT_EQ(c_.nearbyScanStamp, NowOf(&c_));
    // Off the plane the distance counts every axis: 2.4 up and 3.3 across is past 4.
    c_.transform.position = c_.nearbyScanPosition + Vec4{0.0f, 2.4f, 3.3f, 0.0f};
    // The distance is sqrt(2.4² + 3.3²), about 4.08, though neither axis alone passes 4.
    Step();
    EXPECT_EQ(c_.nearbyScanPosition.z, c_.transform.position.z);
    // At z = -20 a scan point of z = -20 is where the character stands.
    c_.nearbyScanPosition = c_.transform.position = Vec4{0.0f, 0.0f, -20.0f, 1.0f};
    Step();
    EXPECT_EQ(c_.nearbyScanPosition.z, -20.0f);
    c_.transform.position = Vec4{0.0f, 2.0f, -17.0f, 1.0f};  // 3.6 away: no scan
    const GameTime lastScan = c_.nearbyScanStamp;
    // Moved on so that a rescan would leave a new stamp; with the clock still, both outcomes would
    // look alike.
    GetEntityClock()->now += GameTime{1} << 32;
    Step();
    EXPECT_EQ(c_.nearbyScanStamp, lastScan);
    // The tracker is local to this body and c_ outlives it, so the pointer must not stay behind.
    c_.eventTracker = nullptr;
}

// The use itself shows in itemUseStamp, the partner in partnerStamp and itemPartnerHandle. Bit 55
// of the definition's first word stops the partner part alone, while bit 20 of the second word
// stops both. Bits 19 and 21 show that the neighbouring bits do not count.
TEST_F(TickerTest, TheUseItemStampsItsPartnerOnlyForTheSecondaryUser) {
    struct Case {
        const char* name;
        bool secondaryIsSelf;
        ItemEntityDefinition definition;
        bool partner;
        bool used;
    };
    const Case cases[] = {
        {"the secondary user", true, {}, true, true},
        {"the primary's item only", false, {}, false, true},
        {"flag bit 55", true, {uint64_t{1} << 55, 0}, false, true},
        {"a kind record of kind 20", true, {0, uint64_t{1} << 20}, false, false},
        {"other kind records", true, {0, (uint64_t{1} << 19) | (uint64_t{1} << 21)}, true, true},
    };
    c_.useItem = &item_;
    for (const Case& k : cases) {
        // Cleared for each row because the clock stands still: a stamp left by the previous row
        // would equal NowOf and pass as new.
        c_.partnerStamp = kNeverTime;
        c_.itemUseStamp = kNeverTime;
        c_.itemPartnerHandle = EntityHandle{};
        ItemUsers::Set(&item_, primary_.GetHandle(), k.secondaryIsSelf ? c_.GetHandle() : EntityHandle{});
        ItemDefinitions::Set(&item_, k.definition);
        Step();
        EXPECT_EQ(c_.partnerStamp == NowOf(&c_), k.partner) << k.name;
        EXPECT_EQ(c_.itemPartnerHandle == primary_.GetHandle(), k.partner) << k.name;
        EXPECT_EQ(c_.itemUseStamp == NowOf(&c_), k.used) << k.name;
    }
    // Without a primary user the partner handle is the empty one.
    ItemUsers::Set(&item_, EntityHandle{}, c_.GetHandle());
    ItemDefinitions::Set(&item_, {});
    // Filled first, so an empty handle afterwards proves that the step overwrote it.
    c_.itemPartnerHandle = primary_.GetHandle();
    Step();
    EXPECT_FALSE(c_.itemPartnerHandle.IsSet());
}

}  // namespace
