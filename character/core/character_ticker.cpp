/*
 * Runs the bookkeeping step of one character. Step lets the base and pre-tick steps go first, then
 * reads the clock once, so the stamps for the secondary item and the use item agree within a step.
 * Between the two come the ground read, the hooks of a blocked character, the attachment, the
 * cooldown, the latch, the event tracker and the nearby scan. The step driver goes last, when the
 * stamps are already set.
 */
#include "character/core/character_ticker.h"

#include "character/class/character.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/core/time.h"
#include "engine/interaction/item_definitions.h"
#include "engine/interaction/item_users.h"
#include "engine/world/entity_now.h"
#include "knowledge/event_tracker.h"

namespace {

// Moving farther than this from the last scan's position scans the nearby objects again.
constexpr float kScanDistanceSquared = 4.0f * 4.0f;
constexpr uint8_t kProjectionLatch = 0x80;     // statusFlags byte 3
constexpr uint8_t kLatchEnabled = 0x20;        // statusFlags byte 6
constexpr uint32_t kNoPartnerRecordKind = 20;  // a use item with such a record has no partner
constexpr uint32_t kNoPartnerFlag = 55;

float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Held at 0, never below: with 0.01 left and a frame of 0.016 the cooldown ends at exactly 0.
void CountDownHitCooldown(Character* c) {
    if (c->hitCooldown <= 0.0f) return;
    const float left = c->hitCooldown - GetFrameDeltaTime();
    c->hitCooldown = left > 0.0f ? left : 0.0f;
}

// The projection is asked for only while the enabling bit is set and the latch is not; nothing
// here clears the latch again.
void LatchProjection(Character* c) {
    if ((c->statusFlags[3] & kProjectionLatch) != 0 || (c->statusFlags[6] & kLatchEnabled) == 0) return;
    if (Character::HasNavigationProjection(c)) c->statusFlags[3] |= kProjectionLatch;
}

// A kind-20 record stops both stamps; flag 55 stops just the partner's.
void StampUseItem(Character* c, GameTime now) {
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    if (item == nullptr) return;
    const ItemEntityDefinition definition = ItemDefinitions::Get(item);
    if (definition.HasKindRecord(kNoPartnerRecordKind)) return;
    if (ItemUsers::GetSecondaryUser(item) == c && !definition.HasFlag(kNoPartnerFlag)) {
        c->partnerStamp = now;
        c->itemPartnerHandle = EntityHandle::FromEntity(ItemUsers::GetPrimaryUser(item));
    }
    c->itemUseStamp = now;
}

}  // namespace

void CharacterTicker::Step(CharacterTicker* ticker) {
    Character* c = ticker->character;
    TickObject::BaseStep(ticker);
    Character::PreTickStep(c);
    const GameTime now = NowOf(c);
    // Without a secondary item the last target and its stamp stay as they were.
    if (const auto* secondary = static_cast<const WorldEntity*>(c->GetSecondaryItem())) {
        c->stepTargetStamp = now;
        c->stepTarget = EntityHandle::FromEntity(secondary);
    }
    Character::ReadGroundProbes(c);
    if (c->IsActionBlocked()) {
        c->OnBlockedStepA();
        c->OnBlockedStepB();
    }
    if (StepAttachment* attachment = c->GetStepAttachment()) StepAttachment::Step(attachment);
    CountDownHitCooldown(c);
    LatchProjection(c);
    if (c->eventTracker != nullptr) EventTracker::Step(c->eventTracker, c);
    // Squared against squared, so no root is taken: a move of (3, 0, 3) gives 18 and scans, one of
    // exactly 4 gives 16 and does not.
    if (SquaredDistance(c->nearbyScanPosition, c->transform.position) > kScanDistanceSquared)
        Character::NotifyNearbyObjects(c);
    c->OnStepEnd();
    StampUseItem(c, now);
    if (StepDriver* driver = c->GetStepDriver()) driver->Step();
}
