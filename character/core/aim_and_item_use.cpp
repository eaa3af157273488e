/*
 * Keeps a character's aim up to date and decides whether it may use its action item now.
 * UpdateAimSettle steps the aim weight and blend and restarts actionStamp while the item points
 * too far off; IsActionTimedOut counts the settle time from that stamp. InitLookAheadPoints arms
 * two probe segments, and IsLookAheadBlocked searches one of them for characters in the way.
 * ComputeItemUseStatus joins these answers in a fixed order, returning at the first test that
 * decides, and CommitItemUse goes on only when the status is ready.
 */
#include <algorithm>
#include <cmath>

#include "character/class/aim_cone_limits.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/shared_settings.h"
#include "character/core/action_record.h"
#include "character/core/aim_run_counts.h"
#include "character/core/character_definition.h"
#include "character/core/cone_target_set.h"
#include "character/core/item_data.h"
#include "character/core/look_ahead_validator.h"
#include "character/core/override_aim_point.h"
#include "character/core/spawn_flag.h"
#include "components/character_component13.h"
#include "components/character_component2.h"
#include "engine/actors/held_item.h"
#include "engine/bodies/entity_parts.h"
#include "engine/data/curve.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_users.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/spatial/segment.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "navigation/target_slots.h"
#include "options/tier_record1.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

namespace {

// The aim spring's rate (per second) and the clock's seconds per unit of its frame step.
constexpr float kAimSpringRate = 8.0f;
constexpr double kTicksToSeconds = 1.0 / static_cast<double>(kTimeUnitsPerSecond);
constexpr float kDirectionEpsilon = 1.0e-6f;
constexpr float kLowerCosineClamp = -1.0f;
constexpr float kUnit = 1.0f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;
// Without an action record's own, a character settles its aim for this long and aims within
// this angle of its item.
constexpr float kDefaultSettleSeconds = 0.5f;
// A use of an object this recent settles the aim in the shared time, whatever the record says.
constexpr GameTime kRecentUseWindow = GameTime{150} << 32;
constexpr float kDefaultItemAimDegrees = 30.0f;
// Look-ahead: the points' filter word and value, how far the segment reaches past its end,
// how near another character must stand, and how many are asked.
constexpr int32_t kFirstLookAheadPoint = 4;
constexpr int32_t kSecondLookAheadPoint = 5;
constexpr uint64_t kLookAheadFilter = 0x261de06007a;
constexpr float kLookAheadValue = 512.0f;
constexpr float kLookAheadExtension = 0.5f;
constexpr float kOnSegmentDistance = 1.0f;
constexpr int32_t kMaximumOnSegment = 32;
constexpr uint64_t kSegmentExemptType = 0xe0b75b19922bd249;
constexpr int32_t kMaximumConePoints = 64;

constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
// Named aim points: the body, and the key under which a class that keeps its own aim point is
// aimed at that point.
constexpr uint64_t kBodyPoint = 0x51135e2ed62c85c3;
constexpr uint64_t kOwnAimPointKey = 0x941cc1f30dd25133;
constexpr uint64_t kOwnAimPointType = 0xabfe23c45dfe3050;
constexpr int32_t kComponent2State5 = 5;

// Item-use statuses.
constexpr uint64_t kReadyBit = uint64_t{1} << 55;
constexpr int32_t kStatusBusy = 1;
constexpr int32_t kStatusBlocked = 2;
constexpr int32_t kStatusReady = 4;
constexpr int32_t kStatusOutOfRange = 5;
constexpr int32_t kStatusOutsideCone = 6;
constexpr int32_t kStatusTargetGuarded = 7;
constexpr int32_t kStatusSettling = 8;
constexpr int32_t kStatusNotClear = 9;
constexpr int32_t kStatusMoving = 10;
constexpr int32_t kStatusNotFacing = 11;
constexpr int32_t kStatusHeldBack = 12;
constexpr int32_t kStatusTargetBusy = 13;
constexpr int32_t kStatusNothingToUse = 14;
constexpr GameTime kPartnerHitWindow = GameTime{300} << 32;
constexpr float kKnownWithinSeconds = 5.0f;
constexpr float kMinimumRecordDuration = 0.25f;

const ActionRecord* ActionRecordOf(const Character* c) {
    return static_cast<const ActionRecord*>(c->GetActionRecord());
}

const InventoryItem* ActionItemOf(const Character* c) {
    return static_cast<const InventoryItem*>(c->GetActionItem());
}

Vec4 Normalised(const Vec4& v) {
    const float lengthSq = Dot3(v, v);
    // The limit is held against the squared length, so vectors up to 0.001 long become zero: a
    // length of 0.0005 squares to 0.00000025, below 0.000001. The negated test also sends NaN to
    // the zero result.
    if (!(lengthSq > kDirectionEpsilon)) return Vec4{};
    return v * (1.0f / std::sqrt(lengthSq));
}

Vec4 ForwardOf(const Transform& t) {
    return Transform::Rotate(&t, kForwardAxis);
}

float AngleDegrees(const Vec4& a, const Vec4& b) {
    // Both inputs must be unit vectors. Rounding can push their dot product just past 1 or -1,
    // where acos gives NaN, so it is clamped first.
    return std::acos(std::clamp(Dot3(a, b), kLowerCosineClamp, kUnit)) * kRadiansToDegrees;
}

Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    return at.transform.position;
}

bool IsDefaultModuleOverride(const Character* c) {
    uint64_t id = 0;
    Character::GetActiveModuleId(c, &id);
    return id == Character::kDefaultModuleId && c->control.aimOverride.overrideActive != 0;
}

// The variable length holds the squared length, which makes t a fraction of the segment without a
// square root. For a = (0,0,0), b = (4,0,0) and p = (1,3,0), t is 4 / 16 = 0.25, the nearest point
// is (1,0,0) and the result is 3. A zero-length segment uses t = 0 and measures to a.
float DistanceToSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float length = Dot3(ab, ab);
    float t = length > 0.0f ? Dot3(p - a, ab) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Length3(p - (a + ab * t));
}

// Up to the capacity, the live entities of the world that stand within `radius` of the
// segment, in pool order.
int32_t QueryEntitiesAlongSegment(const Vec4& from, const Vec4& to, float radius, WorldEntity** out,
                                  int32_t capacity) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    int32_t count = 0;
    const ScopedSharedLock hold(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    for (; !it.AtEnd() && count < capacity; EntityPoolIterator::Advance(&it)) {
        WorldEntity* entity = EntityPoolIterator::Deref(&it)->Resolve();
        if (entity != nullptr && DistanceToSegment(entity->transform.position, from, to) <= radius)
            out[count++] = entity;
    }
    return count;
}

bool StandsOnSegment(const Character* c, const WorldEntity* other, const Vec4& p, const Vec4& q) {
    if (other == c || other->scriptId == c->scriptId) return false;
    if (IsKindOf(other->GetHandle(), kSegmentExemptType)) return false;
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(other->attachedState);
    if (snapshot == nullptr || !snapshot->IsValid()) return false;
    if ((snapshot->flags & CharacterSnapshot::kOutOfUseFlag) != 0) return false;
    const Vec4 at = other->transform.position;
    if (DistanceToSegment(at, p, q) > kOnSegmentDistance) return false;
    // Keeps only entities on the character's side of the plane through q. With the character at 0
    // and q at 10 on one axis, an entity at 9 gives (-1)(-10) = 10 and counts, while one at 10.4
    // gives -4 and does not, though it is within the distance.
    return Dot3(at - q, c->transform.position - q) >= 0.0f;
}

// The rules of the primary-record readiness after the feature and status-bit tests.
bool RecordRulesAllow(const Character* c) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    if (definition->actsAlways != 0) return true;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    if (record != nullptr) {
        if (definition->freshRecordOnly != 0 && !record->IsAlertable()) return false;
        GameTime age = 0;
        record->TimeSince(&age);
        // A record of exactly 30 seconds still passes and an older one refuses. Having no record
        // refuses nothing here, since the freshness and age rules apply only to an existing one.
        if (age > SecondsToClockTicks(30.0f)) return false;
    }
    // From here the tests can only grant early: a live linked entity, a definition without a
    // target rule, or a record about something that is not a character passes, and the rest has to
    // satisfy CanActOnTarget.
    if (c->linkedEntity.IsLive() || definition->targetRule == 0) return true;
    if (record != nullptr && Character::Cast(record->GetSubjectEntity()) == nullptr) return true;
    return c->CanActOnTarget();
}

// The primary record's point, unless the default module's override points elsewhere: a socket
// it names that the entity lacks leaves the record's point.
Vec4 SettleAimPoint(const Character* c, const KnowledgeEntryBase* record) {
    Vec4 point = RecordPosition(record);
    if (!IsDefaultModuleOverride(c)) return point;
    Vec4 overridden{};
    const OverridePoint source = FindOverrideAimPoint(c->control.aimOverride, &overridden);
    return source == OverridePoint::kNone || source == OverridePoint::kMissingSocket ? point : overridden;
}

// The player holding a link not yet in force to one of the character's allies covers that ally
// from a character it does not face away from.
bool IsCoveredByLinkedPlayer(const Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    const LinkComponent* link = player != nullptr ? Entity::GetLinkComponent(player) : nullptr;
    if (link == nullptr || LinkComponent::IsActive(link)) return false;
    const WorldEntity* linked = LinkComponent::GetEntity(link);
    if (linked == nullptr || !TeamRelations::AreAllied(linked->team, c->team)) return false;
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    // Negative means the aim origin lies ahead of the player. With the player at 0 facing +z, an
    // origin at z = 5 gives -5 and is covered; one at z = -5 gives 5 and is not.
    return Dot3(player->transform.position - origin, ForwardOf(player->transform)) < 0.0f;
}

bool MayActOnRecordAtAll(const Character* c) {
    return !Character::CanUseFeature(c) && (c->statusFlags[3] & 0x20) != 0;
}

// A held item whose definition lacks its ready bit (bit 55 of its flag word).
bool HeldItemNotReady(const Character* c) {
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    return held != nullptr && held->definition != nullptr && (held->definition->flagWord & kReadyBit) == 0;
}

}  // namespace

// ---- aim value ----

void Character::SetAimValue(Character* c, float value) {
    // A jump to a new value must also clear the speed, or the next StepAimValue would carry the
    // old motion on.
    c->aimVelocity = 0.0f;
    c->aimValue = value;
    if (c->lookAheadValidator != nullptr) c->lookAheadValidator->value = value;
}

// Unlike SetAimValue, this leaves the validator's value alone, so with a validator present
// GetAimValue goes on returning that one.
void Character::ResetAimValue(Character* c, float value) {
    c->aimVelocity = 0.0f;
    c->aimValue = value;
}

float Character::GetAimValue(const Character* c) {
    return c->lookAheadValidator != nullptr ? c->lookAheadValidator->value : c->aimValue;
}

// Moves the value toward target as a critically damped spring, so it closes in without
// oscillating. The new value goes only to the validator, and the return value is not the new value
// but the offset from target that is still left.
float Character::StepAimValue(Character* c, float target) {
    const float dt = static_cast<float>(static_cast<double>(ClockOf(c)->elapsed) * kTicksToSeconds);
    const float w = kAimSpringRate;
    const float y = GetAimValue(c) - target;
    // With target 0, value 1, speed 0 and dt 0.1: e = exp(-0.8) = 0.449, t = 0.8, the new speed is
    // -6.4 * 0.449 = -2.88 and the offset left is 1.8 * 0.449 = 0.81.
    const float e = std::exp(-(dt * w));
    const float t = (y * w + c->aimVelocity) * dt;
    c->aimVelocity = (c->aimVelocity - t * w) * e;
    const float n = (y + t) * e;
    if (c->lookAheadValidator != nullptr) c->lookAheadValidator->value = n + target;
    return n;
}

// ---- aim points ----

Vec4* Character::GetViewPoint(const Character* c, Vec4* out) {
    Vec4 local{};
    c->GetViewDirection(&local);
    *out = c->transform.position + Transform::Rotate(&c->transform, local);
    return out;
}

// Takes the first source that answers: the validator's point, else the position in the primary
// record, else the view point. The validator may decline, so having one does not settle the
// matter.
Vec4* Character::GetAimTargetPoint(const Character* c, Vec4* out, int32_t a, int32_t b) {
    if (c->lookAheadValidator != nullptr && c->lookAheadValidator->GetAimPoint(out, a, b)) return out;
    if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c)) {
        *out = RecordPosition(record);
        return out;
    }
    return GetViewPoint(c, out);
}

Vec4* Character::GetSecondaryAimPoint(const Character* c, Vec4* out) {
    if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c)) {
        record->GetLookPointA(out);
        return out;
    }
    return GetViewPoint(c, out);
}

Vec4* Character::GetEntityAimPoint(const Character* c, Vec4* out, const WorldEntity* entity, uint64_t key,
                                   bool named) {
    if (entity == nullptr) return &(*out = Vec4{});
    if (named) {
        // Key 0 stands for the body point. The own-aim-point key is special only for a character
        // of the type that keeps such a point; for any other entity it is looked up like an
        // ordinary name.
        if (key == 0) key = kBodyPoint;
        const Character* other = CastAny(const_cast<WorldEntity*>(entity));
        if (key == kOwnAimPointKey && other != nullptr && IsKindOf(entity->GetHandle(), kOwnAimPointType))
            return other->GetTargetPointValue(out);
        return &(*out = GetEntityNamedPoint(entity, key));
    }
    *out = entity->transform.position;
    if (c->knowledge == nullptr) return out;
    // The hold covers both the search and the read of the found entry, and the position is copied
    // out before it ends. An entity without an entry keeps its actual position as the aim point;
    // otherwise the character aims at where its newest entry puts it.
    RwSharedHold hold(&c->knowledge->Lock);
    if (const KnowledgeEntryBase* record =
            ActorKnowledge::FindNewestByHandle(c->knowledge, entity->GetHandle()))
        *out = RecordPosition(record);
    return out;
}

bool Character::IsComponent2State5(const Character* c) {
    const CharacterComponentTable* table = c->GetComponentTable();
    const auto* slot2 =
        table != nullptr ? dynamic_cast<const CharacterComponent2*>(ComponentTable::Get(table, 2)) : nullptr;
    return slot2 != nullptr && slot2->ClassifyOwnerState() == kComponent2State5;
}

bool Character::IsTargetApproachableIfEnabled(const Character* c) {
    return GetTierRecord1()->chanceFactorSwitch != 0 && IsTargetApproachable(c, true);
}

// ---- aim cone and item angle ----

bool Character::IsPointWithinAimCone(const Character* c, const Vec4& point) {
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    // The current target is an engine object: its position and facing make the frame.
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    // With a current target the cone is centred on the target's facing, not the character's, while
    // the direction to the point still starts at the character's aim origin.
    const Transform frame = target != nullptr ? Transform{target->position, target->rotation} : c->transform;
    Vec4 d = point - origin;
    d.y = 0.0f;
    d = Normalised(d);
    int32_t mode = 0;
    float limitDegrees = 0.0f;
    GetAimConeLimits(c, &mode, &limitDegrees);
    // Comparing cosines avoids an acos: a limit of 60 degrees gives 0.5, so a point 45 degrees off
    // (0.707) is inside and one 75 degrees off (0.259) is outside. A point straight above or below
    // the origin leaves a zero direction, whose product 0 is outside that limit too.
    return Dot3(d, ForwardOf(frame)) >= std::cos(limitDegrees * kDegreesToRadians);
}

bool Character::IsViewPointWithinAimCone(const Character* c) {
    Vec4 view{};
    return IsPointWithinAimCone(c, *GetViewPoint(c, &view));
}

bool Character::IsPointWithinItemAimAngle(const Character* c, const Vec4& point, float maxDegrees) {
    const ItemData* data = Item::GetData(ActionItemOf(c));
    if (data == nullptr) return false;
    const Vec4 f = ForwardOf(*Item::GetTransform(data));
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    Vec4 d = Normalised(point - origin);
    // A point on the origin has no direction, so the item's own forward stands in and the angle
    // comes out as 0.
    if (Dot3(d, d) == 0.0f) d = f;
    const Vec4 turnedF = Transform::Rotate(&c->transform, f);
    const Vec4 turnedD = Transform::Rotate(&c->transform, d);
    return maxDegrees > std::fabs(AngleDegrees(turnedF, turnedD));
}

bool Character::IsAimPointWithinItemRange(const Character* c) {
    const InventoryItem* item = ActionItemOf(c);
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
    if (item == nullptr || ActionRecordOf(c) == nullptr || record == nullptr ||
        record->GetSubjectEntity() == nullptr)
        return false;
    const float range = Item::GetMaxRange(item);
    // A negative maximum range means no limit; ComputeItemUseStatus reads it the same way.
    if (range < 0.0f) return true;
    Vec4 aim{};
    GetAimTargetPoint(c, &aim, 0, 0);
    return Distance3(aim, c->transform.position) <= range;
}

// ---- aim settle ----

bool Character::IsActionTimedOut(const Character* c) {
    if (c->linkedEntity.IsLive()) return true;
    if (!c->IsEngaged() || !c->IsIdle()) return false;
    const ActionRecord* record = ActionRecordOf(c);
    const CharacterComponentTable* table = c->GetComponentTable();
    const auto* user =
        table != nullptr ? static_cast<const CharacterComponent13*>(ComponentTable::Get(table, 13)) : nullptr;
    const GameTime now = NowOf(c);
    const GameTime used = user != nullptr ? CharacterComponent13::GetLastUseStamp(user) : kNeverTime;
    // kNeverTime is ruled out first, because subtracting that marker from now would not give an
    // age.
    const bool recent = used != kNeverTime && now - used < kRecentUseWindow;
    const float seconds = recent || record == nullptr || record->curves == nullptr
                              ? kDefaultSettleSeconds
                              : record->curves->settleTime;
    // The wait runs from actionStamp, which UpdateAimSettle sets to now when the item points too
    // far off. With 0.5 seconds and a stamp at 10.0, the answer is no at 10.4 and yes from 10.5.
    return now - c->actionStamp >= SecondsToClockTicks(seconds);
}

void Character::UpdateAimSettle() {
    AimRunCounts::NoteSettleStep();
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    // Without a subject in a valid state both the weight and its running state go to zero, so the
    // next record starts from nothing. aimBlend and actionStamp keep what they had.
    if (subject == nullptr || subject->attachedState == nullptr || !subject->attachedState->IsValid()) {
        aimWeightState = 0.0f;
        aimWeight = 0.0f;
        return;
    }
    aimWeight = StepKnowledgeWeight(&aimWeightState, this, record);
    const ActionRecord* action = ActionRecordOf(this);
    if (action == nullptr || action->aimCurves == nullptr) {
        aimBlend = 0.0f;
        return;
    }
    const ActionAimCurves* curves = action->aimCurves;
    const float distance = Distance3(transform.position, subject->transform.position);
    const float m = std::clamp(Curve::GetMaxValue(curves->first), 0.0f, 1.0f);
    const float target = std::clamp(Curve::Evaluate(distance, curves->first), 0.0f, 1.0f);
    // m is the curve's top and target its value at this distance, so r is the gap the blend has to
    // move in; it is never negative.
    const float r = std::max(0.0f, m - target);
    if (r > 0.0f) {
        // Sized so that the whole gap r takes span seconds. With m = 1, target = 0.4, span = 2 and
        // a frame of 0.1 seconds, step is 0.06 and most is 0.03, so the gap of 0.6 is covered in
        // 20 frames.
        const float step = r * static_cast<float>(TimeToSeconds(ClockOf(this)->elapsed));
        const bool settling = record->TestAt(subject->transform.position) && IsIdle();
        // While settling, the blend heads for the curve's value at this distance; when the
        // character is not idle or the record's test fails, it climbs back to the top.
        const float goal = settling ? target : m;
        const float span = settling ? Curve::Evaluate(distance, curves->second) : curves->third;
        if (span <= 0.0f) {
            aimBlend = goal;
        } else {
            const float most = step / span;
            aimBlend = std::max(0.0f, aimBlend + std::clamp(goal - aimBlend, -most, most));
        }
    } else {
        aimBlend = target;
    }
    const float maxDegrees = action->curves != nullptr ? action->curves->aimAngle : kDefaultItemAimDegrees;
    // A step that finds the item outside the angle starts the settle time over, so the time only
    // adds up while the item stays inside.
    if (!IsPointWithinItemAimAngle(this, SettleAimPoint(this, record), maxDegrees)) actionStamp = NowOf(this);
}

// ---- look-ahead ----

void Character::InitLookAheadPoints(Character* c) {
    PointList* points = c->lookAheadPoints;
    ProbePoint* first = PointList::GetPoint(points, kFirstLookAheadPoint);
    ProbePoint* second = PointList::GetPoint(points, kSecondLookAheadPoint);
    if (first == nullptr || second == nullptr) return;
    // Both points are disarmed before the remaining tests, so an early return below leaves no
    // segment armed from an earlier call.
    first->flags &= static_cast<uint8_t>(~ProbePoint::kArmed);
    second->flags &= static_cast<uint8_t>(~ProbePoint::kArmed);
    if (PointList::GetState(points) == PointList::kNoLookAhead) return;
    if (Entity::GetItemComponent(static_cast<const WorldEntity*>(c->GetPrimaryItem())) == nullptr) return;
    Vec4 a{};
    Vec4 b{};
    GetAimTargetPoint(c, &a, 0, 0);
    GetSecondaryAimPoint(c, &b);
    Vec4 start{};
    c->GetAimOrigin(&start);
    for (ProbePoint* point : {first, second}) {
        ProbePoint::SetStart(point, start);
        ProbePoint::SetEnd(point, point == first ? a : b);
        point->flags |= ProbePoint::kArmed;
        point->flags &= static_cast<uint8_t>(~ProbePoint::kFromArmedStart);
        point->mask = kLookAheadFilter;
        point->radius = kLookAheadValue;
    }
}

void Character::ResetLookAheadPoints(Character* c) {
    if (c->lookAheadPoints != nullptr) PointList::ResetAll(c->lookAheadPoints);
}

// The second point is asked only after the first is refused. usedSecond is also true when both are
// refused, so it tells which point was accepted only if the result is true.
bool Character::TestLookAheadPoints(const Character* c, bool* usedSecond) {
    *usedSecond = false;
    PointList* points = c->lookAheadPoints;
    if (PointList::GetState(points) == PointList::kNoLookAhead) return false;
    const LookAheadValidator* validator = c->lookAheadValidator;
    if (validator != nullptr && validator->AcceptsPoint(PointList::GetPoint(points, kFirstLookAheadPoint)))
        return true;
    *usedSecond = true;
    return validator != nullptr &&
           validator->AcceptsPoint(PointList::GetPoint(points, kSecondLookAheadPoint));
}

bool Character::TestLookAheadPoints() const {
    bool usedSecond = false;
    return TestLookAheadPoints(this, &usedSecond);
}

bool Character::ValidateLookAheadPoint(const Character* c, const ProbePoint* point) {
    return c->lookAheadValidator != nullptr && c->lookAheadValidator->AcceptsPoint(point);
}

bool Character::IsLookAheadBlocked(const Character* c) {
    PointList* points = c->lookAheadPoints;
    if (GetSharedSettingsRecord()->lookAheadOff != 0 ||
        PointList::GetState(points) == PointList::kNoLookAhead)
        return false;
    const ProbePoint* segment = PointList::GetPoint(points, kFirstLookAheadPoint);
    if (!ValidateLookAheadPoint(c, segment)) {
        ValidateLookAheadPoint(c, PointList::GetPoint(points, kSecondLookAheadPoint));
        segment = PointList::GetPoint(points, kSecondLookAheadPoint);
    }
    const Vec4 p = segment->start;
    const Vec4 q = segment->end;
    // A segment from 0 to 10 is searched as far as 10.5. If both ends coincide, Normalised gives
    // zero and the search ends at q.
    const Vec4 past = q + Normalised(q - p) * kLookAheadExtension;
    WorldEntity* found[kMaximumOnSegment];
    const int32_t count = QueryEntitiesAlongSegment(p, past, kOnSegmentDistance, found, kMaximumOnSegment);
    for (int32_t i = 0; i < count; ++i)
        if (StandsOnSegment(c, found[i], p, q)) return true;
    return false;
}

// ---- target points in a cone ----

int32_t Character::CollectTargetPointsInCone(const Character* c, const Vec4& origin, const Vec4& direction,
                                             float maxDegrees, Vec4* out, int32_t capacity) {
    struct Entry {
        float angle;
        Vec4 position;
    };
    Entry entries[kMaximumConePoints];
    int32_t count = 0;
    const Vec4 along = Normalised(direction);
    const auto* set =
        c->targetSlots != nullptr
            ? static_cast<const ConeTargetSet*>(TargetSlots::FindPayload(c->targetSlots, kConeTargetKey))
            : nullptr;
    for (int32_t i = 0; set != nullptr && i < ConeTargetSet::kCapacity && count < kMaximumConePoints; ++i) {
        Vec4 position{};
        if (!ConeTargetSet::ResolvePosition(set, i, &position)) continue;
        const float angle = AngleDegrees(Normalised(position - origin), along);
        if (angle < maxDegrees) entries[count++] = Entry{angle, position};
    }
    // Sorting comes before the cut to capacity, so a small buffer gets the points nearest the
    // axis. With angles 12, 3 and 40, a limit of 30 and room for one, 40 is dropped and only the
    // point at 3 degrees is written.
    if (count >= 2)
        std::sort(entries, entries + count, [](const Entry& a, const Entry& b) { return a.angle < b.angle; });
    const int32_t written = std::min(count, capacity);
    for (int32_t i = 0; i < written; ++i) out[i] = entries[i].position;
    return written;
}

// ---- readiness and the item-use status ----

bool Character::CanActOnPrimaryRecord(const Character* c) {
    return MayActOnRecordAtAll(c) && RecordRulesAllow(c);
}

// Several statuses can apply at once and the first in this order is returned, so moving a test
// changes what callers see.
int32_t Character::ComputeItemUseStatus(bool jumpOnReady) const {
    const Character* c = this;
    AimRunCounts::NoteStatus();
    const InventoryItem* item = ActionItemOf(c);
    const ActionRecord* action = ActionRecordOf(c);
    if (Item::GetData(item) == nullptr || action == nullptr) return kStatusNothingToUse;
    const CharacterComponentTable* table = c->GetComponentTable();
    if (table == nullptr || table->GetItemActionComponent() == nullptr) return kStatusBusy;
    const bool usable = Item::IsUsable(item, false);
    // An active override in the default module needs no target: this path skips the later tests
    // for range, cone, settling and the rest, and depends only on the item being usable and not
    // already in action.
    if (IsDefaultModuleOverride(c)) return IsItemActionActive(c) || !usable ? kStatusBusy : kStatusReady;
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
    const WorldEntity* subject = record != nullptr ? record->GetSubjectEntity() : nullptr;
    if (const Character* actor = Cast(const_cast<WorldEntity*>(subject))) {
        const GameTime actorNow = NowOf(actor);
        if (!IsTargetApproachable(c, false) && actorNow < actor->holdUntilA) return kStatusTargetBusy;
        // An approachable target lifts holdUntilA and stampC but not holdUntilB or an unready held
        // item. HasSpawnFlagOne lifts this whole second group, yet not holdUntilA.
        if (!HasSpawnFlagOne(c) &&
            (actorNow < actor->holdUntilB || (actorNow < actor->stampC && !IsTargetApproachable(c, false)) ||
             HeldItemNotReady(actor)))
            return kStatusTargetBusy;
    }
    if (c->lookAheadValidator == nullptr) return kStatusNothingToUse;
    const BehaviourStateRecord* state = c->behaviourState;
    if (state != nullptr && (state->optionWordB & 0x02) != 0) return kStatusHeldBack;
    if (HeldItemNotReady(c) || NowOf(c) - c->partnerStamp < kPartnerHitWindow) return kStatusTargetBusy;
    // A record that passes both state tests must be at least a quarter of a second old: at 0.2
    // seconds the status is not clear, at 0.25 the tests go on.
    if (record != nullptr && record->StateTestA() && record->StateTestE()) {
        GameTime duration = 0;
        record->TimeSince(&duration);
        if (duration < SecondsToClockTicks(kMinimumRecordDuration)) return kStatusNotClear;
    }
    // Past this line the subject, and with it the record, is known to exist; the call to
    // record->StateTestB() below relies on that.
    if (subject == nullptr) return kStatusOutOfRange;
    const float range = Item::GetMaxRange(item);
    Vec4 aim{};
    GetAimTargetPoint(c, &aim, 0, 0);
    if (range >= 0.0f && Distance3(aim, c->transform.position) > range) return kStatusOutOfRange;
    const ActionBlockingObject* block = table->GetActionBlockingObject();
    if (block != nullptr && block->IsBlocked()) return kStatusBlocked;
    if (IsItemActionActive(c) || !usable) return kStatusBusy;
    if (c->eventTracker != nullptr &&
        !EventTracker::MayTrigger(c->eventTracker, c, Cast(const_cast<WorldEntity*>(subject))))
        return kStatusNothingToUse;
    if (IsLookAheadBlocked(c)) return kStatusNotClear;
    if (c->IsMovementStateActive()) {
        if (Locomotion::GetMoveState(c) == Locomotion::kMoving) return kStatusMoving;
        if (!c->HasFacingPoint()) return kStatusNotFacing;
    }
    const bool ready = MayActOnRecordAtAll(c) && RecordRulesAllow(c);
    // With jumpOnReady a ready character skips the knowledge, reach, cone and cover tests. Range,
    // blocking and look-ahead were tested above, and the settle time still follows.
    if (!(ready && jumpOnReady)) {
        const bool knowsAll = state != nullptr && (state->optionWordA & 0x20) != 0;
        if (!knowsAll && !record->StateTestB() && !IsEntityKnownWithin(c, subject, kKnownWithinSeconds))
            return kStatusNotClear;
        if (!HandleRecord::IsWithinReach(&c->lookAheadValidator->record) ||
            IsTargetBlocked(c, subject, nullptr))
            return kStatusTargetGuarded;
        if (!IsViewPointWithinAimCone(c)) return kStatusOutsideCone;
        if (IsCoveredByLinkedPlayer(c)) return kStatusTargetGuarded;
    }
    if (c->linkedEntity.IsLive()) return kStatusReady;
    if (!c->IsEngaged() || !c->IsIdle()) return kStatusSettling;
    // Engaged and idle are already established and no link is live, so only the elapsed settle
    // time decides here.
    return IsActionTimedOut(c) ? kStatusReady : kStatusSettling;
}

int32_t Character::CommitItemUse(Character* c, bool jumpOnReady) {
    const int32_t status = GetItemUseStatus(c, jumpOnReady);
    if (status != kStatusReady) return status;
    // ComputeItemUseStatus can answer ready for a default-module override before it looks at the
    // validator, so a ready status does not prove there is one.
    if (c->lookAheadValidator == nullptr) return kStatusNothingToUse;
    c->lookAheadValidator->Commit();
    return kStatusReady;
}

Segment* Character::GetAimRayOverride(const Character* c, Segment* out) {
    if (!IsNetworkedSession()) return GetAimRay(c, out);
    Vec4 own{};
    c->GetTargetPointValue(&own);
    Vec4 view{};
    return Segment::Make(out, own, *GetViewPoint(c, &view));
}

bool Character::IsUsedByAlly(const Character* c, const WorldEntity* entity) {
    if (entity == nullptr) return false;
    // The two direct users are asked first, and the pool is walked only if neither is an ally. An
    // entity that is its own user does not count.
    for (const WorldEntity* user : {ItemUsers::GetPrimaryUser(entity), ItemUsers::GetSecondaryUser(entity)}) {
        if (user != nullptr && user != entity && TeamRelations::AreAllied(c->team, user->team)) return true;
    }
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return false;
    const EntityHandle handle = entity->GetHandle();
    bool used = false;
    WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::All, [&](WorldEntity* other) {
        const auto* held = static_cast<const HeldItem*>(other->GetHeldItem());
        const Character* secondary = Cast(ItemUsers::GetSecondaryUser(other));
        used = (held != nullptr && held->holder == handle) ||
               (secondary != nullptr && secondary->linkedHandle == handle);
        // Each visit overwrites used, so a hit survives only because returning false ends the walk
        // there.
        return !used;
    });
    return used;
}
