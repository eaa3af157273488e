// Whether a character engages the entity it tracks or holds back, and which of several
// candidates it turns to. Each gate stops at its first deciding step; the order is the contract.

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "components/character_component12.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/held_item.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/item_definitions.h"
#include "engine/interaction/item_users.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "navigation/inventory.h"
#include "options/sphere_volumes.h"
#include "world/tracker/character_tracker.h"

// Nonzero lets a character that is not yet engaged engage, and keeps it from being held, but only
// after the shield, busy, volume and coordinator steps of both gates have had their say.
uint8_t g_engageSwitch = 0;

namespace {

constexpr uint8_t kEngagementOverride = 0x02;  // busyFlags
constexpr uint8_t kReactionOverride = 0x08;    // busyFlags
constexpr uint8_t kReactionOverrideValue = 0x10;
constexpr uint8_t kTargetOnSurface = 0x08;  // targetPositionFlags
// GameTime spans keep their whole units in the upper 32 bits, so the 150 is shifted up to be
// comparable with a difference of two stamps.
constexpr GameTime kVolumeContactHold = GameTime{150} << 32;
constexpr GameTime kMovementChangeHold = GameTime{300} << 32;
constexpr uint64_t kEngageKey = 0x4f8b891466d52a93;
// What the character's type and definition leave to defaults here.
constexpr float kDefaultDistance = 10.0f;
constexpr GameTime kEngageCoolDown = GameTime{5} << 32;
constexpr GameTime kPartnerHold = GameTime{3} << 32;
constexpr float kMemberRadius = 6.0f;
constexpr float kNearDistance = 3.0f;
constexpr float kFarDistance = 8.0f;
// The carrier's facing against the way the character is approached: at least minus the
// threshold counts as facing it (the wide test accepts more).
constexpr float kFacingThreshold = -0.7f;
constexpr float kWideFacingThreshold = -0.3f;
constexpr int32_t kHostileMode = 3;
// An actor that acted this recently still threatens; item levels without an item.
constexpr GameTime kRecentAction = GameTime{300} << 32;
constexpr int32_t kDefaultItemLevel = 3;
// The held item's flags: another holder's item that engages when used (0x10), and the
// definition bit of an item its secondary user wields as a threat.
constexpr uint32_t kEngagingItemFlag = 0x10;
constexpr uint32_t kSecondaryThreatBit = 30;
constexpr int32_t kMemberWalkLimit = 32;
// Byte 5 of the definition's flag bytes: a character alone in its coordinator engages.
constexpr int32_t kSoloFlagByte = 5;
// A candidate within this share of the preferred one's reach may be chosen instead.
constexpr float kReachFactor = 1.5f;
// The carried item's use state and categories that leave its uses unstamped, and the
// definition bit with the same effect.
constexpr int32_t kUnstampedUseState = 17;
constexpr uint8_t kUnstampedCategoryA = 16;
constexpr uint8_t kUnstampedCategoryB = 18;
constexpr uint32_t kUnstampedDefinitionBit = 55;

// A shape of one point at its placement: the volume test then grows it by its margin.
class OnePointShape : public PointShape {
public:
    uint32_t GetPointCount() const override { return 1; }
    Vec4 GetPoint(uint32_t /*index*/) const override { return Vec4{}; }
};

// The shape's single point is the origin placed at the centre, so testing it with the radius as
// margin amounts to testing a sphere.
bool TouchesVolume(const Vec4& centre, float radius, Vec4* sphere) {
    const OnePointShape point;
    Transform at{};
    at.position = centre;
    return TestShapeAgainstVolumes(&point, at, radius, nullptr, sphere);
}

// kNeverTime is turned away before the subtraction because it marks no event to measure from. The
// end of the span is excluded: with a span of 3, a stamp exactly 3 old no longer counts.
bool Within(const Character* c, GameTime stamp, GameTime span) {
    return stamp != kNeverTime && NowOf(c) - stamp < span;
}

// Null both for a character without a registry entry and for an entry without an owner, so callers
// need only test the result.
const ActorCoordinator* RegisteredCoordinatorOf(const Character* c) {
    const EventPost* entry = Character::GetRegistryEntry(c);
    return entry != nullptr ? entry->owner : nullptr;
}

// Both gates ask this first: true refuses engagement in one and holds in the other, whatever their
// later steps would answer.
bool ShieldsTheTarget(const Character* c) {
    if (!c->IsOfWatchedClass()) return false;
    const Character* tracked = Character::Cast(Character::GetTrackedEntity(c));
    return tracked != nullptr && tracked->IsOfShieldedClass() &&
           (c->targetPositionFlags & kTargetOnSurface) == 0;
}

// The engage gate passes true for withRecord and the hold gate false. A lone character near a
// target it has no known record of is therefore not held here, yet does not engage by this step
// either.
bool AloneAndNear(const Character* c, bool withRecord) {
    const ActorCoordinator* coordinator = RegisteredCoordinatorOf(c);
    if (coordinator == nullptr || ActorCoordinator::MemberCount(coordinator) != 1) return false;
    if (Character::GetDefinitionRecord(c)->flagBytes[kSoloFlagByte] == 0) return false;
    // Written as a negated comparison, this also turns away a distance that is not a number;
    // exactly 10 is already too far.
    if (!(c->targetDistance < kDefaultDistance)) return false;
    if (!withRecord) return true;
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(c);
    return record != nullptr && record->IsKnown();
}

// A member of the coordinator other than this character that stands near the tracked entity.
bool AnotherMemberNear(const Character* c, const WorldEntity* tracked) {
    const ActorCoordinator* coordinator = RegisteredCoordinatorOf(c);
    if (coordinator == nullptr) return false;
    MemberSet::Iterator begin = MemberSet::Begin(&coordinator->members);
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    // The count rises for skipped members too, so at most 32 entries are looked at, whether or not
    // they resolve to a character.
    for (int32_t n = 0; begin != end && n < kMemberWalkLimit; ++begin, ++n) {
        const Character* member = Character::Cast(begin->ResolveAndTouch());
        if (member == nullptr || member == c) continue;
        const Vec4 d = member->transform.position - tracked->transform.position;
        // Squares are compared to avoid a root: the limit is 36, so a member exactly 6 away
        // counts. Height is part of the distance.
        if (Dot3(d, d) <= kMemberRadius * kMemberRadius) return true;
    }
    return false;
}

// The tracked entity's held item engages when used and someone other than the character holds
// it.
bool HeldByAnother(const Character* c, const WorldEntity* tracked) {
    const auto* item = static_cast<const HeldItem*>(tracked->GetHeldItem());
    if (item == nullptr || item->definition == nullptr) return false;
    const WorldEntity* holder = HeldItem::GetHolder(item);
    // The holder may be the tracked entity itself; having no holder, or this character as holder,
    // fails the test.
    return (item->definition->flags & kEngagingItemFlag) != 0 && holder != nullptr && holder != c;
}

int32_t LevelOr3(int32_t level) {
    return level == CarrierView::kNoItemLevel ? kDefaultItemLevel : level;
}

}  // namespace

// Missing knowledge at any step answers false, so it neither stops the engage gate nor makes the
// hold gate hold.
bool Character::IsFacedByHostileCarrier(bool wide) const {
    if (RegisteredCoordinatorOf(this) == nullptr) return false;
    Vec4 approach;
    if (!CharacterTracker::QueryFacing(GetCharacterTracker(), GetHandle(), &approach)) return false;
    CarrierView carrier;
    if (!Entity::AsCarrier(GetTrackedEntity(this), &carrier)) return false;
    const WorldEntity* driver = carrier.driver.Resolve();
    if (driver == nullptr) return false;
    const KnowledgeEntryBase* record =
        ActorKnowledge::FindNewestByHandle(knowledge, carrier.carrier->GetHandle());
    if (record == nullptr || record->GetMode() != kHostileMode) return false;
    if (!TeamRelations::AreAllied(team, driver->team)) return false;
    // The constants are negative, so after the negation the wide test asks for at least 0.3 and
    // the narrow one for 0.7. A product of 0.5 counts as faced for the engage gate, which asks
    // wide, but not for the hold gate.
    return Dot3(carrier.facing, approach) >= -(wide ? kWideFacingThreshold : kFacingThreshold);
}

bool Character::IsTrackedTargetThreatening(const Character* c) {
    WorldEntity* tracked = GetTrackedEntity(c);
    if (tracked == nullptr) return false;
    WorldEntity* actor = tracked->GetActor();
    if (const Character* character = Character::CastAny(actor)) {
        const CharacterComponent12* component = CharacterComponent12::Of(character);
        // Both readiness tests together settle the answer before item levels or recent actions are
        // weighed.
        if (component != nullptr && CharacterComponent12::IsReadyA(component) &&
            CharacterComponent12::IsReadyB(component))
            return true;
    }
    if (actor != nullptr) {
        const InventoryItem* own = FindItemOfKind2(c);
        CarrierView carrier;
        const int32_t theirs =
            Entity::AsCarrier(tracked, &carrier) ? LevelOr3(carrier.linkedItemLevel) : kDefaultItemLevel;
        // A higher level on the other side ends the question before its recent action or held item
        // counts. Without an item of its own the character has level 3, so a carrier at 4 is no
        // threat, while one at 3 goes on to the next tests.
        if ((own != nullptr ? own->level : kDefaultItemLevel) < theirs) return false;
        if (Within(c, Entity::GetLastActionTime(actor), kRecentAction)) return true;
    }
    // A tracked entity without an actor skips the level and recency tests and is judged by its
    // held item, which must name that entity as its user B.
    const auto* item = static_cast<const HeldItem*>(tracked->GetHeldItem());
    return item != nullptr && item->definition != nullptr && HeldItem::GetUserB(item) == tracked &&
           (item->definition->flagWord >> kSecondaryThreatBit & 1) != 0;
}

bool Character::ShouldEngageTrackedTarget(const Character* c) {
    if (ShieldsTheTarget(c)) return false;
    if ((BusyFlags(c) & kEngagementOverride) != 0) return false;
    if (Within(c, c->volumeContactStamp, kVolumeContactHold)) return false;
    const ActorCoordinator* coordinator = RegisteredCoordinatorOf(c);
    if (coordinator == nullptr) return false;
    if (!c->IsEngaged() && g_engageSwitch != 0) return true;
    if (AloneAndNear(c, true)) return true;
    // Once bit 0x08 is set, bit 0x10 alone gives the answer: 0x18 engages and 0x08 does not, while
    // 0x10 by itself is ignored. ShouldHoldEngagement reads the same pair with the opposite
    // result.
    if (const uint8_t busy = BusyFlags(c); (busy & kReactionOverride) != 0)
        return (busy & kReactionOverrideValue) != 0;
    if (!IsStatusFlag3Set(c)) return false;
    if (c->IsOfFacingClass() && c->IsFacedByHostileCarrier(true)) return false;
    // Past this line the character is both engaged and alerted, and has to meet the stricter
    // conditions below.
    if (!c->IsEngaged() || !c->IsAlerted()) return true;
    if (Within(c, c->busyEndStamp, kEngageCoolDown)) return false;
    if (!ActorCoordinator::HasRole(coordinator, c, kEngageKey)) return false;
    const WorldEntity* tracked = GetTrackedEntity(c);
    if (tracked == nullptr) return false;
    // HandleEventMessage sets this stamp for an impact hit, so shortly after one the character
    // engages without another member near and without regard to the link's veto.
    if (Within(c, c->partnerStamp, kPartnerHold)) return true;
    const KnowledgeEntryBase* record = GetTrackedKnowledgeRecord(c);
    if (c->IsVetoedByLink() && record != nullptr && record->IsSeenRecently()) return false;
    if (!AnotherMemberNear(c, tracked)) return false;
    // Up to a distance of 3 either this or the threat test can engage; above 3 and up to 8 only
    // the threat test is left, and beyond 8 neither applies.
    if (kNearDistance >= c->targetDistance && HeldByAnother(c, tracked)) return true;
    return kFarDistance >= c->targetDistance && IsTrackedTargetThreatening(c);
}

bool Character::ShouldHoldEngagement(const Character* c) {
    if (ShieldsTheTarget(c)) return true;
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    // Placed ahead of the busy override and the volume hold, so a target of the world kind lifts
    // both.
    if (target != nullptr && target->kind == EngineObject::kWorldKind) return false;
    if ((BusyFlags(c) & kEngagementOverride) != 0) return true;
    if (Within(c, c->volumeContactStamp, kVolumeContactHold)) return true;
    if (RegisteredCoordinatorOf(c) == nullptr) return true;
    if (!c->IsEngaged() && g_engageSwitch != 0) return false;
    if (AloneAndNear(c, false)) return false;
    if (!c->IsAlerted() && !IsStatusFlag3Set(c)) return true;
    // Unlike in the engage gate, this follows the status test: a character that is neither alerted
    // nor has status flag 3 is held even when its busy flags are 0x18.
    if (const uint8_t busy = BusyFlags(c); (busy & kReactionOverride) != 0)
        return (busy & kReactionOverrideValue) == 0;
    // Tested before the partner stamp, so a recent movement change still holds an engaged
    // character that has just taken an impact hit.
    if (c->IsEngaged() && Within(c, c->GetMovementChangeStamp(), kMovementChangeHold)) return true;
    if (Within(c, c->partnerStamp, kPartnerHold)) return false;
    if (IsStatusFlag3Set(c)) return c->IsOfFacingClass() && c->IsFacedByHostileCarrier(false);
    return true;
}

bool Character::ChooseCandidate(const Character* c, int32_t preferred, const float* reaches,
                                const float* scores, uint32_t count, uint32_t* outIndex) {
    // The smaller of 10 and one and a half times the preferred reach: a reach of 4 gives 6, while
    // 8 would give 12 and is cut to 10. The preferred index is used unchecked, so it must be valid
    // in both arrays.
    const float limit = kDefaultDistance < kReachFactor * reaches[preferred]
                            ? kDefaultDistance
                            : kReachFactor * reaches[preferred];
    (void)c;
    // A preferred reach that is zero, negative or not a number ends the search, with outIndex left
    // unwritten.
    if (!(limit > 0.0f)) return false;
    bool chosen = false;
    // Has no meaning until a candidate is chosen; compared without that flag, the starting 0 would
    // turn away every positive reach.
    float best = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (static_cast<int32_t>(i) == preferred || scores[i] < scores[preferred]) continue;
        if (reaches[i] < 0.0f || reaches[i] > limit) continue;
        // On equal reach the later candidate wins.
        if (!chosen || reaches[i] <= best) {
            best = reaches[i];
            *outIndex = i;
            chosen = true;
        }
    }
    return chosen;
}

// True when the entity lies in the half space behind the character's facing. One exactly to the
// side gives a product of 0 and does not count.
bool Character::IsBehindEntity(const WorldEntity* entity, const Character* character) {
    if (entity == nullptr) return false;
    const WorldEntity* fallback = character->GetFallbackTrackedEntity();
    if (fallback == nullptr || !TeamRelations::Test(fallback->team, entity->team)) return false;
    const Vec4 toEntity = entity->transform.position - character->transform.position;
    // The facing axis is +z turned by the character's rotation.
    return Dot3(toEntity, Transform::Rotate(&character->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f})) < 0.0f;
}

void Character::UpdateVolumeContact(Character* c) {
    CharacterTracker::RegionRecord region;
    if (!CharacterTracker::QueryRegion(GetCharacterTracker(), {c->GetHandle(), c->transform.position},
                                       &region))
        return;
    // The region's sphere is tried first, the character's own position only when that misses.
    Vec4 sphere{};
    if (!TouchesVolume(region.shapeCentre, region.shapeRadius, &sphere) &&
        !TouchesVolume(c->transform.position, c->GetDefaultReach(), &sphere))
        return;
    // Reached only on contact, so a miss keeps the old sphere and stamp, and the 150 unit hold of
    // both gates runs from the last contact.
    c->volumeContact = sphere;
    c->volumeContactStamp = NowOf(c);
}

void Character::StampItemEvents(Character* c) {
    // Read once, so stamps set in the same call are equal.
    const GameTime now = NowOf(c);
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    if (item != nullptr) {
        const ItemEntityDefinition definition = ItemDefinitions::Get(item);
        // One matching exclusion is enough to leave the item's uses unstamped; the three state
        // stamps at the end do not depend on it.
        const bool stamped = ItemUsers::GetUseState(item) != kUnstampedUseState &&
                             !definition.HasFlag(kUnstampedDefinitionBit) &&
                             definition.category != kUnstampedCategoryA &&
                             definition.category != kUnstampedCategoryB;
        if (stamped) {
            c->lastItemUseStamp = now;
            if (ItemUsers::GetPrimaryUser(item) == c) {
                c->lastOwnUseStamp = now;
                c->lastItemHolder = ItemUsers::GetHolderHandle(item);
            }
        }
    }
    if (c->IsUsingItem()) c->lastFlagAStamp = now;
    // Shares its stamp with primary use of an item, so a busy state refreshes it even with no
    // item, while lastItemHolder keeps its earlier value.
    if (c->IsBusyState()) c->lastOwnUseStamp = now;
    if (c->IsHoldingItem()) c->lastFlagBStamp = now;
}
