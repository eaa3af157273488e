/*
 * Fills one character's snapshot with its situation: its exposure to lights, the threats it
 * senses, its allies, the object it is engaged with, directions away from danger and a set of
 * named points. WriteSnapshotSituation is the entry and runs the helpers in turn. Their order
 * matters: the threat list is built first and then read for the away directions, the sort and the
 * obstacle clearances, and some later steps replace values that earlier ones wrote. Many values
 * are paired with a bit in a mask or flag word that tells whether they were written. The pair
 * times, character groups, world entities and acting registry are read under shared locks.
 */
#include "world/snapshot_situation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module.h"
#include "character/character_fwd.h"
#include "character/class/character_area.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/item_records.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/actors/acting_registry.h"
#include "engine/actors/engine_class_k.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/actors/threat_classes.h"
#include "engine/core/assert.h"
#include "engine/navigation/point_sequence.h"
#include "engine/platform/session.h"
#include "engine/render/camera.h"
#include "engine/render/hazard_table.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tagged_entities.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "options/frame_state.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/ally_roster.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/presentation_run_counts.h"
#include "world/tracker/sort.h"
#include "world/world_entity_manager.h"

namespace {

// ---- the writer's tuning ----
constexpr float kReachMargin = 0.5f;           // added to a light's reach
constexpr float kCosineThresholdMain = 0.9f;   // lights 0 and 2
constexpr float kCosineThresholdOther = 0.8f;  // the other lights
constexpr float kWeightMain = 0.5f;            // lights 0 and 2; also the slow-motion speed
constexpr float kWeightOther = 0.75f;
constexpr float kExposureNear = 4.0f;   // squared distances: full exposure ...
constexpr float kExposureFar = 400.0f;  // ... to none
constexpr float kCosineFull = 1.0f;
constexpr float kExposureFloorBelow = 0.1f;  // a visible awareness object lifts it to 0.1
constexpr float kExposureFloor = 0.1f;
constexpr float kGoalDistance = 2.0f;
constexpr float kKnownBySubjectSeconds = 5.0f;
constexpr float kKnowsSubjectSeconds = 5.0f;
constexpr float kVerticalScale = 2.0f;  // heights count twice in a threat's distance
// Height over horizontal distance. A threat at 45 degrees or steeper, seen from the character, is
// left out of the away directions and of nearestThreatDistance.
constexpr float kSlopeLimit = 1.0f;
constexpr float kSteepWeight = 0.5f;
constexpr float kFlatWeight = 0.75f;
constexpr float kSteepHeight = 2.0f;
constexpr float kNearExponent = 0.5f;  // while the variant module runs and the threat is near
constexpr float kNearExponentRange = 5.0f;
constexpr float kFarExponent = 1.0f;
constexpr float kPlayerExponent = 1.0f;
// A direction is barred by a threat of the top class at most 10 units away horizontally and within
// a cosine of 0.7 of it, which is about 45 degrees to either side.
constexpr float kCancelRange = 10.0f;
constexpr float kCancelCosine = 0.7f;
constexpr float kPlayerHeightRange = 2.0f;
constexpr float kPlayerRangeSquared = 100.0f;
// A hold of 0 to 5 seconds maps linearly onto 0 to 1 and is clamped outside that range, so 2
// seconds give 0.4.
constexpr float kHoldRemapFrom = 0.0f;
constexpr float kHoldRemapTo = 5.0f;
constexpr float kHoldRemapLow = 0.0f;
constexpr float kHoldRemapHigh = 1.0f;
constexpr float kApproachHeightLimit = 0.5f;
constexpr float kObstacleHeightRange = 2.0f;
constexpr float kPositionLimit = 1.0e6f;  // every place in the level lies within this on each axis
constexpr float kLargeStart = FLT_MAX;    // starts every nearest-distance search
constexpr float kCosineSearchStart = -1.0f;

// Looked up one by one in ReadBodyPoints. The count of 16 is repeated as a plain number in the
// loops there and in ExposureToLight, and in the points array of WriteSnapshotSituation, so they
// have to change together.
constexpr uint64_t kBodyPointNames[16] = {
    0x48372f989dc9d75a, 0x6f90ea24cba33952, 0x52055f4aafe4ebbc, 0xb76290b3456cf6e3,
    0x8c46982f53f909f2, 0xe0a58303a5847ea3, 0x248a136f41cc0c60, 0xd41ed9b92cd54446,
    0x6a33b3a74fb9abbd, 0xeb3be360b1d19c4c, 0xaeb046fcf6f8d769, 0xbe6ac5ccc444e6cc,
    0xde75e557e1bbbaee, 0xf405cba8ad93246a, 0xc0ad9fa5eb7b4b0c, 0xe5986422566daccf};
constexpr int32_t kVariantModule = 36;
constexpr int32_t kExcludedMode = 3;
constexpr uint64_t kPointModuleId = 0x917da9ed8f4c1811;
constexpr uint64_t kObstacleTag = 0x0129c65a10c1d363;
constexpr GameTime kApproachWindow = 0x14a00000000;  // 330 seconds
// Game time runs at 2^32 ticks a second, so shifting whole seconds left by 32 bits gives ticks:
// this is 600 seconds.
constexpr GameTime kPairContactWindow = GameTime{600} << 32;
constexpr GameTime kLeaderRecordStamp = 0;  // a leader's record older than this is not used
// The knowledge kinds of what a character senses of others (the single-entry container's
// entry about the distinguished character is one).
constexpr int32_t kSensedKindA = 7;
constexpr int32_t kSensedKindB = 8;
constexpr int32_t kOpenKindStraight = 4;
constexpr int32_t kUseModeEngaged = 2;
constexpr int32_t kLinkedModeOpen = 2;
constexpr int32_t kHoldState = 2;
constexpr int32_t kGroupKindOne = 1;
constexpr Vec4 kFallbackVector{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
// Compared with squared lengths, so vectors no longer than one millionth of a unit count as having
// no direction.
constexpr float kTinySquared = 1.0e-12f;
constexpr double kTicksToSeconds = 1.0 / 4294967296.0;

// Named points of pointsA and rotations of pointsC.
enum PointA {
    kPrimaryPoint = 0,
    kSecondaryPoint = 1,
    kStoredPoint = 2,
    kFocusPoint = 3,
    kFocusGoalPoint = 4,
    kProjectionPoint = 5,
    kMarkedPoint = 6,
    kPlayerPoint = 7,
    kPlayerEnginePoint = 8,
    kViewPoint = 9,
    kAreaPoint = 10,
    // Two sources share this slot: the leader's record and, after it, the active module's own
    // point. See WriteKnowledgePoints.
    kLeaderPoint = 16,
    kSecondTransformPoint = 17,
};
enum PointC {
    kFocusRotation = 0,
    kPlayerRotation = 1,
    kViewRotation = 2,
    kPrimaryRotation = 3,
    kSecondRotation = 5
};
enum PointB { kThreatAway = 1, kPlayerAway = 2 };

// Scales in double and narrows last: a float holds only 24 significant bits, too few for a tick
// count of any size. 0x14a00000000 ticks come out as 330.0.
float Seconds(GameTime time) {
    return static_cast<float>(static_cast<double>(time) * kTicksToSeconds);
}

// Writes the value and its mask bit together, so that a set bit k means pointsA[k] was written; k
// = 16 sets bit 0x10000. Writing the array directly would leave the mask out of step. The index
// must stay below 32 because of the shift. SetRotation and SetAway keep the same rule for their
// own arrays.
void SetPoint(CharacterSnapshot* s, int32_t k, const Vec4& point) {
    s->pointsA[k] = point;
    s->pointMaskA |= 1u << k;
}

void SetRotation(CharacterSnapshot* s, int32_t k, const Quat& rotation) {
    s->pointsC[k] = rotation;
    s->pointMaskC |= 1u << k;
}

void SetAway(CharacterSnapshot* s, int32_t k, const Vec4& direction) {
    s->pointsB[k] = direction;
    s->pointMaskB |= 1u << k;
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

float HorizontalLength(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// v at unit length, or zero for a vector of no length.
Vec4 Normalise(const Vec4& v) {
    const float lengthSquared = Dot3(v, v);
    if (lengthSquared <= kTinySquared) return Vec4{};
    return v * (1.0f / std::sqrt(lengthSquared));
}

// GetPosition hands back a pointer to the record it filled, so the local only has to live until
// the position has been copied out by the return.
Vec4 RecordPoint(const KnowledgeEntryBase* record) {
    HandleAndTransform position;
    return record->GetPosition(&position)->transform.position;
}

// Asks for the goal at kGoalDistance and keeps the position alone; the facing, object and id that
// come with it are dropped.
Vec4 GoalPointOf(const Character* c) {
    Transform goal;
    uint64_t object = 0;
    uint64_t id = 0;
    return Character::ComputeGoalPointAndFacing(c, &goal, kGoalDistance, &object, &id)->position;
}

// ---- step 1 and 2: the body points and the exposure to the hazard table's lights ----

void ReadBodyPoints(const Character* c, Vec4* points) {
    for (int32_t i = 0; i < 16; ++i) {
        // A name the entity cannot supply falls back to the character's own position, so the 16
        // points are filled in either case and the light test needs no validity check.
        if (!Entity::GetNamedPoint(c, kBodyPointNames[i], &points[i])) points[i] = c->transform.position;
    }
}

// True when the instigator is the character itself or something the character owns. An instigator
// that no longer resolves counts as not involved.
bool IsInvolved(const Character* c, const EntityHandle& instigator) {
    const WorldEntity* who = instigator.Resolve();
    return who != nullptr && (who == c || who->owner == c);
}

// Gives 0 unless two things hold: the character is involved with the light, and its best body
// point lies close enough to the light's axis. The result is the product of a weight, a distance
// factor and an angle factor. For light 0 with the best point 10 units away at cosine 0.95, that
// is 0.5 * 0.758 * 0.75, about 0.28.
float ExposureToLight(const Character* c, const HazardRecord& light, int32_t index, const Vec4* points) {
    const WorldEntity* owner = light.owner.Resolve();
    Vec4 reachPoint;
    EntityHandle instigator;
    if (owner == nullptr || !Entity::GetEffectSource(owner, &reachPoint, &instigator)) return 0.0f;
    bool involved = IsInvolved(c, instigator);
    // The reach runs from the light to its owner's effect point, plus a margin. A body point
    // counts as reached when its distance along the light's axis is below this.
    const float reach = Distance3(reachPoint, light.position) + kReachMargin;
    float bestCosine = kCosineSearchStart;
    float bestDistance = kLargeStart;
    for (int32_t i = 0; i < 16; ++i) {
        const Vec4 v = points[i] - light.position;
        // A point behind the light has a negative distance along the axis and passes this test
        // too; the cosine threshold further down is what rejects it.
        if (Dot3(v, light.direction) < reach) involved = true;
        const float length = Length3(v);
        // A body point exactly at the light has no direction, and dividing by its length would
        // give invalid numbers, so a fixed unit vector stands in.
        const Vec4 unit = length * length > kTinySquared ? v * (1.0f / length) : kFallbackVector;
        const float cosine = Dot3(unit, light.direction);
        // The distance kept is that of the point best aligned with the light, not that of the
        // nearest point. On a tie the earlier point stays.
        if (cosine <= bestCosine) continue;
        bestCosine = cosine;
        bestDistance = length;
    }
    const bool main = index == 0 || index == 2;
    const float threshold = main ? kCosineThresholdMain : kCosineThresholdOther;
    if (!involved || !(bestCosine > threshold)) return 0.0f;
    const float weight = main ? kWeightMain : kWeightOther;
    // The distance factor falls linearly over the squared distance, from 1 at 2 units to 0 at 20
    // units. The angle factor rises from 0.5 at the threshold to 1 on the axis, for both groups of
    // lights.
    return weight * RemapClamped(kExposureNear, kExposureFar, 1.0f, 0.0f, bestDistance * bestDistance) *
           RemapClamped(threshold, kCosineFull, kWeightMain, 1.0f, bestCosine);
}

void WriteExposure(const Character* c, CharacterSnapshot* s, const Vec4* points) {
    float base = 0.0f;
    if (!Entity::GetSourceValue(c, &base)) base = 0.0f;
    s->baseExposure = base;
    // Lights do not add up: the exposure is the largest of the character's own source value and
    // the single strongest light. baseExposure keeps the value from before the lights.
    float exposure = base;
    const HazardRecord* table = GetHazardTable();
    for (int32_t i = 0; i < kHazardRecordCount; ++i) {
        if (HazardRecord::IsActive(&table[i]))
            exposure = std::max(exposure, ExposureToLight(c, table[i], i, points));
    }
    const WorldEntity* awareness = c->GetAwarenessObject();
    // Being watched by an awareness object that is in view lifts a low exposure to the floor and
    // leaves a higher one alone.
    if (awareness != nullptr && Entity::IsInView(awareness) && exposure < kExposureFloorBelow)
        exposure = kExposureFloor;
    s->exposure = exposure;
}

// ---- step 5: the threat list ----

bool PairMetWithin(const WorldEntityManager* manager, const Character* a, const Character* b, GameTime window,
                   GameTime now) {
    PairTimeTable* table = manager != nullptr ? manager->pairTimeTable : nullptr;
    if (table == nullptr) return false;
    const EntityHandle ha = a->GetHandle();
    const EntityHandle hb = b->GetHandle();
    // The shared lock covers the whole walk over the rows and is released on either return.
    RwSharedHold hold(&table->lock);
    for (const PairTimeRow& row : table->rows) {
        // A row may name the two characters in either order, so both are compared.
        const bool pair = (row.a == ha && row.b == hb) || (row.a == hb && row.b == ha);
        if (pair && now - row.stamp < window) return true;
    }
    return false;
}

// Any one of four tests is enough, tried in this order: the threat's navigation test passes for
// the character's probe position, the threat has known the character within 5 seconds, the
// character has known the threat within 5 seconds, or the pair table shows contact within the last
// 600 seconds.
bool IsThreatNear(const Character* c, const Character* ch, GameTime now) {
    Vec4 probe;
    c->GetProbePosition(&probe);
    if (Character::NavTestPoint(ch, probe, 0)) return true;
    if (Character::IsEntityKnownWithin(ch, c, kKnownBySubjectSeconds)) return true;
    if (Character::IsEntityKnownWithin(c, ch, kKnowsSubjectSeconds)) return true;
    return PairMetWithin(GetWorldEntityManager(), ch, c, kPairContactWindow, now);
}

// The subject's aim point at the character when the subject's knowledge holds a valid, current
// record about it.
bool AimPointAt(const Character* ch, const Character* c, Vec4* out) {
    const KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(ch->knowledge, c->GetHandle());
    if (entry == nullptr || !entry->IsValid() || !entry->CurrentTest()) return false;
    entry->GetLookPointA(out);
    return true;
}

// State carried from one threat to the next while the list is built. nearestAim is the smallest
// squared distance so far between an observed aim point and the character; it starts at FLT_MAX so
// that the first aim point wins.
struct ThreatPass {
    const Character* c;
    CharacterSnapshot* s;
    bool special;
    bool isMode36;
    GameTime now;
    float nearestAim = kLargeStart;
};

// Adds what only a character subject can supply: goal point, class, weighted distance, aim point
// and the target it has in mind. It runs after FillFromEntry on the same record and also raises
// the snapshot's maxThreatClass, on which the away directions depend.
void FillFromCharacter(ThreatPass* pass, ThreatRecord* record, const KnowledgeEntryBase* entry,
                       const Character* ch) {
    const Character* c = pass->c;
    CharacterSnapshot* s = pass->s;
    record->position = GoalPointOf(ch);
    int32_t threatClass = 0;
    if (pass->special) {
        // The flag is cleared once at the start of WriteThreats and one near threat settles it, so
        // the tests are skipped for the rest of the list after the first hit.
        if ((s->situationFlags & CharacterSnapshot::kThreatNear) == 0 && IsThreatNear(c, ch, pass->now))
            s->situationFlags |= CharacterSnapshot::kThreatNear;
        Vec4 aim;
        if (AimPointAt(ch, c, &aim)) {
            const float distance = DistanceSquared3(aim, c->transform.position);
            // Several threats may each have an aim point at the character; the snapshot keeps the
            // one closest to it.
            if (distance < pass->nearestAim) {
                pass->nearestAim = distance;
                s->observedAimPoint = aim;
            }
        }
        if (c->eventTracker != nullptr)
            s->trackerPoint = c->eventTracker->targetSpecs[EventTracker::kFirstSpec].point;
        threatClass = ThreatClasses::Get(ch->team, pass->isMode36) & ThreatRecord::kClassMask;
    } else if (entry->Kind == 1 || entry->Kind == 7 || entry->Kind == 8) {
        // Without the special flag the class does not come from the team tables. WriteThreats lets
        // only entries of kinds 7 and 8 through, so these characters get class 2.
        threatClass = 2;
    }
    const Vec4 d = record->position - c->transform.position;
    // The height difference is doubled before squaring. A threat 3 units along and 2 units up is
    // at sqrt(9 + 16) = 5, not at about 3.6.
    record->distance = std::sqrt(d.x * d.x + d.y * d.y * kVerticalScale * kVerticalScale + d.z * d.z);
    record->flags |= ThreatRecord::kPositionValid | ThreatRecord::kPositionMarked;
    // Replaces just the class bits and keeps the validity bits set above. The cast undoes the
    // promotion to int.
    record->flags = static_cast<uint8_t>((record->flags & ~ThreatRecord::kClassMask) | threatClass);
    if (!Entity::GetEnginePoint(ch, &record->aimPoint)) record->aimPoint = ch->transform.position;
    const KnowledgeEntryBase* known = Character::GetSecondaryKnowledgeRecord(ch);
    // The threat's secondary record is preferred and its primary one is the fallback. If neither
    // is valid, kTargetPointValid is not set here and targetPoint is not written.
    if (known == nullptr || !known->IsValid()) known = Character::GetPrimaryKnowledgeRecord(ch);
    if (known != nullptr && known->IsValid()) {
        record->flags |= ThreatRecord::kTargetPointValid;
        record->targetPoint = RecordPoint(known);
    }
    s->maxThreatClass = std::max(s->maxThreatClass, threatClass);
}

// The entry fills the record's first part: its subject, where it sensed it and its level.
void FillFromEntry(ThreatRecord* record, const KnowledgeEntryBase* entry) {
    std::memset(static_cast<void*>(&record->sensedTransform), 0, sizeof(record->sensedTransform));
    record->sensedLevel = 0;
    HandleAndTransform sensed;
    entry->GetPosition(&sensed);
    entry->GetSubjectHandle(&record->subject);
    record->sensedTransform = sensed.transform;
    record->sourcePoint = sensed.transform.position;
    record->sensedLevel = entry->Level;
}

bool IsSensed(const KnowledgeEntryBase* entry) {
    return entry->IsValid() && entry->CurrentTest() &&
           (entry->Kind == kSensedKindA || entry->Kind == kSensedKindB);
}

void WriteThreats(ThreatPass* pass) {
    // The results are reset before the knowledge is looked at, so a character without knowledge
    // ends with an empty list, class 0 and the default vectors rather than values from an earlier
    // write.
    CharacterSnapshot* s = pass->s;
    s->threatCount = 0;
    s->maxThreatClass = 0;
    s->situationFlags &= static_cast<uint8_t>(~CharacterSnapshot::kThreatNear);
    s->nearestKnownDistance = kLargeStart;
    s->observedAimPoint = kDefaultVector;
    s->trackerPoint = kDefaultVector;
    const ActorKnowledge* knowledge = pass->c->knowledge;
    if (knowledge == nullptr) return;
    PointerList64 sensed;
    PointerList64::Clear(&sensed);
    knowledge->QueryRecords(&sensed);
    for (int32_t i = 0; i < PointerList64::Count(&sensed); ++i) {
        const auto* entry = static_cast<const KnowledgeEntryBase*>(PointerList64::At(&sensed, i));
        if (!IsSensed(entry)) continue;
        // Taken before the mode and capacity tests below, so a character that is then left out for
        // its mode still counts towards the nearest known distance.
        s->nearestKnownDistance = std::min(s->nearestKnownDistance, entry->GetDistance());
        const WorldEntity* subject = entry->GetSubjectEntity();
        const Character* ch = Character::Cast(const_cast<WorldEntity*>(subject));
        // Only a special character leaves out characters in this mode; for the others they are
        // listed like any subject.
        if (pass->special && ch != nullptr && ch->GetMode() == kExcludedMode) continue;
        // A full list ends the walk, so later entries reach neither the list nor the distances. A
        // snapshot without a threat array stops here at its first listed entry.
        if (s->threatCount == s->listCapacity || s->threats == nullptr) break;
        ThreatRecord* record = &s->threats[s->threatCount++];
        ThreatRecord::Reset(record);
        FillFromEntry(record, entry);
        record->subjectType = subject != nullptr ? subject->typeRecord : nullptr;
        if (entry->QueryB() > 0) record->flags |= ThreatRecord::kCountPositive;
        // Such a subject gets class 2 and nothing more. No position is written and kPositionValid
        // is not set here, yet maxThreatClass rises to 2, so threats of a lower class no longer
        // shape the away directions.
        if (EngineClassK::Is(subject)) {
            record->flags = static_cast<uint8_t>((record->flags & ~ThreatRecord::kClassMask) | 2);
            s->maxThreatClass = std::max(s->maxThreatClass, 2);
            continue;
        }
        if (ch != nullptr) FillFromCharacter(pass, record, entry, ch);
    }
}

// ---- step 7: directions away from the threats and from the player ----

struct AwaySum {
    Vec4 sum{};

    // Adds the direction from `from` back to the character, weighted by distance: nearer
    // counts more. A point straight above or below adds nothing: it has no direction.
    void Add(const Vec4& toward, float weight, float exponent) {
        const float length = HorizontalLength(toward);
        if (length <= 0.0f) return;
        // The vector still has its own length, so its share of the sum is weight * length^(1 - 2 *
        // exponent). At 4 units with weight 0.75, exponent 1 gives 0.75 / 4, about 0.19, while
        // exponent 0.5 gives the full 0.75 whatever the distance.
        sum = sum - Horizontal(toward) * (weight / std::pow(length, 2.0f * exponent));
    }
};

// Both vectors must be horizontal, `direction` at unit length and `length` the horizontal length
// of `toward` and above zero; only then is the dot product the cosine that is compared.
bool InCone(const Vec4& direction, const Vec4& toward, float length) {
    return Dot3(direction, Horizontal(toward) * (1.0f / length)) > kCancelCosine;
}

// A threat of the top class near the character and inside the direction's cone bars it.
bool IsBarred(const CharacterSnapshot* s, const Vec4& origin, const Vec4& direction) {
    for (int32_t i = 0; i < s->threatCount; ++i) {
        const ThreatRecord& record = s->threats[i];
        if ((record.flags & ThreatRecord::kPositionValid) == 0) continue;
        // maxThreatClass has to be final by now, which is why the whole list is built before any
        // direction is tested.
        if (ThreatRecord::GetClass(&record) < s->maxThreatClass) continue;
        const Vec4 toward = record.position - origin;
        const float length = HorizontalLength(toward);
        if (length <= 0.0f || length > kCancelRange) continue;
        if (InCone(direction, toward, length)) return true;
    }
    return false;
}

// Sums the pushes away from the threats of the top class, makes the sum a unit vector and keeps it
// only if no such threat stands in that direction. The direction away from the player is tested
// against the same threats. A direction that is zero or barred sets no mask bit.
void WriteAwayDirections(const Character* c, CharacterSnapshot* s, bool isMode36) {
    const Vec4 origin = c->transform.position;
    AwaySum threats;
    s->nearestThreatDistance = kLargeStart;
    for (int32_t i = 0; i < s->threatCount; ++i) {
        const ThreatRecord& record = s->threats[i];
        if ((record.flags & ThreatRecord::kPositionValid) == 0) continue;
        const Vec4 toward = record.position - origin;
        const float length = HorizontalLength(toward);
        // Straight above or below: no slope and no direction to weigh.
        if (length <= 0.0f) continue;
        const float dy = std::fabs(toward.y);
        if (!(dy / length < kSlopeLimit)) continue;
        // A threat more than 2 units above or below weighs 0.5 and others 0.75; a positive count
        // overrides both with 1. A threat 6 units along and 3 up has slope 0.5, so it is kept,
        // with weight 0.5 unless its count is positive.
        float weight = dy > kSteepHeight ? kSteepWeight : kFlatWeight;
        if ((record.flags & ThreatRecord::kCountPositive) != 0) weight = 1.0f;
        const int32_t threatClass = ThreatRecord::GetClass(&record);
        // This comes before the class filter: a threat of class 1 counts for the nearest distance
        // even when a higher class decides the direction.
        if (threatClass >= 1) s->nearestThreatDistance = std::min(s->nearestThreatDistance, length);
        if (threatClass < s->maxThreatClass) continue;
        const float exponent = isMode36 && length < kNearExponentRange ? kNearExponent : kFarExponent;
        threats.Add(toward, weight, exponent);
    }
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    AwaySum player;
    // With a single point, weight and exponent vanish in the normalisation below; only the
    // direction matters.
    if (local != nullptr) player.Add(local->position - origin, 1.0f, kPlayerExponent);
    const Vec4 threatAway = Normalise(threats.sum);
    const Vec4 playerAway = Normalise(player.sum);
    if (Dot3(threatAway, threatAway) > 0.0f && !IsBarred(s, origin, threatAway))
        SetAway(s, kThreatAway, threatAway);
    if (Dot3(playerAway, playerAway) > 0.0f && !IsBarred(s, origin, playerAway))
        SetAway(s, kPlayerAway, playerAway);
    if (local != nullptr && (local->flags & LocalPlayerRecord::kSituationFlag) != 0)
        s->statusBits |= CharacterSnapshot::kLocalPlayerFlag;
}

// ---- step 8: the running hold task ----

const TaskD828* FindHoldTask(const Character* c) {
    if (c->taskController == nullptr) return nullptr;
    for (const TaskNode* node = TaskControllerBase::GetCurrentState(c->taskController); node != nullptr;
         node = node->subTask) {
        if (TaskNode::IsOfType(node, TaskD828::StaticType())) return static_cast<const TaskD828*>(node);
    }
    return nullptr;
}

// Resets its fields first, so without a hold task they say that there is none. It must run after
// WriteAwayDirections, because a hold task takes over the away-from-player slot written there.
void WriteTaskRecords(const Character* c, CharacterSnapshot* s) {
    s->taskValue = kLargeStart;
    std::memset(s->taskRecordA, 0, sizeof(uint32_t));
    std::memset(s->taskRecordB, 0, sizeof(uint32_t));
    s->taskFlags &=
        static_cast<uint8_t>(~(CharacterSnapshot::kTaskFlag | CharacterSnapshot::kTaskParameterId));
    s->playerMotionDirection = Vec4{};
    const TaskD828* task = FindHoldTask(c);
    if (task == nullptr) return;
    s->taskValue = task->PreferredDistance();
    task->BuildDistanceCurve(s->taskRecordA);
    task->BuildFixedCurve(s->taskRecordB);
    if (task->TargetControllerFlag()) s->taskFlags |= CharacterSnapshot::kTaskFlag;
    if (task->GetCurrentStateId() == TaskD828::kHoldStateId)
        s->taskFlags |= CharacterSnapshot::kTaskParameterId;
    if (const LocalPlayerRecord* local = GetLocalPlayerRecord()) {
        const Vec4 offset = local->position - c->transform.position;
        const float speed = HorizontalLength(local->motion);
        // The player's motion counts only above 0.5 units of speed, within 2 units of height and
        // within 10 units horizontally, compared as a square of 100. Otherwise the direction stays
        // zero.
        if (speed > kWeightMain && std::fabs(offset.y) < kPlayerHeightRange &&
            offset.x * offset.x + offset.z * offset.z < kPlayerRangeSquared)
            s->playerMotionDirection = Normalise(Horizontal(local->motion));
    }
    const Vec4 direction = task->GetFacingDirection();
    if (Dot3(direction, direction) > 0.0f) {
        // The task's facing replaces the computed direction away from the player. This also
        // applies when that one was barred.
        SetAway(s, kPlayerAway, direction);
    } else {
        // A task without a facing withdraws the slot by clearing its bit; the old vector stays in
        // pointsB but no longer counts as written.
        s->pointMaskB &= ~(1u << kPlayerAway);
    }
}

// ---- step 10: the engaged object ----

uint8_t OpenByKind(const Character* c, const EngineObject* object, bool isCurrentTarget) {
    switch (object->kind) {
        case 0:
        case 2:
            return 1;
        case 1:
        case 3:
            return 0;
        case kOpenKindStraight:
            // For this kind the answer depends on how the character is tied to the object: as the
            // current target, the mode of the linked record decides; as an object merely in use,
            // it is open while the use count is exactly 1.
            if (isCurrentTarget) return c->GetLinkedRecordMode() == kLinkedModeOpen ? 1 : 0;
            return Entity::GetUseCount(c) == 1 ? 1 : 0;
        default:
            // A kind past the last known one is bad data, not a fault of the program.
            AssertReport("object->kind <= 4", "an engaged object of an unknown kind is taken as closed");
            return 0;
    }
}

// Sorts the finished threat list, then picks the engaged object. The object in use comes first, if
// its state is 0 and the engagement kind is 2; next comes the current target, if its state is 0.
// With neither, it returns before writing any engaged field. It is called for special characters
// only, so for others the list keeps the order of the query.
void WriteEngaged(const Character* c, CharacterSnapshot* s) {
    if (s->threatCount > 1) SortThreatRecords(s->threats, s->threatCount);
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    // A negative index means that no object is in use; it must not reach the unsigned id, where it
    // would become a huge number.
    const EngineObject* used =
        c->usedObjectIndex >= 0 ? ObjectId::Resolve(static_cast<uint32_t>(c->usedObjectIndex)) : nullptr;
    const EngineObject* engaged = nullptr;
    if (used != nullptr && used->stateWord == 0 && c->GetEngagementKind(0) == kUseModeEngaged) {
        engaged = used;
    } else if (target != nullptr && target->stateWord == 0) {
        engaged = target;
    }
    if (engaged == nullptr) return;
    s->hasEngaged = 1;
    s->engagedTransform = Transform{engaged->position, Quat{}};
    Transform goal;
    s->engagedGoalPosition = CharacterComponent2::GetKindTransform(&goal, engaged, engaged->kind)->position;
    s->engagedExtra = engaged->position + engaged->anchorOffset;
    s->engagedLowKind = engaged->kind <= 1 ? 1 : 0;
    s->engagedOpen = OpenByKind(c, engaged, engaged == target);
}

// ---- step 11: the allies ----

void AddAlly(CharacterSnapshot* s, const Vec4& position, const Vec4& from, bool isPlayer) {
    const int32_t index = s->allyCount++;
    s->allyPositions[index] = position;
    s->nearestAllyDistance = std::min(s->nearestAllyDistance, Distance3(position, from));
    // The player bits cover the first 128 allies; a longer list marks none beyond them.
    if (isPlayer && index < CharacterSnapshot::kAllyPlayerBits)
        s->allyIsPlayer[index / 64] |= uint64_t{1} << (index % 64);
}

void WriteAllies(const Character* c, CharacterSnapshot* s, bool special) {
    s->allyCount = 0;
    s->allyPointCount = 0;
    s->nearestAllyDistance = kLargeStart;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr || s->allyPositions == nullptr) return;
    const Vec4 from = c->transform.position;
    // Every test reads only, so an entity of the ally classes may be tested for them first.
    auto visitAlly = [&](WorldEntity* entity, const InteractionRecord* record) {
        const CharacterSnapshot* other = GetAttachedSnapshot(entity);
        if (other == nullptr || entity->scriptId == c->scriptId) return true;
        if (other->team != c->team && !TeamRelations::AreAllied(c->team, other->team)) return true;
        if ((other->flags & CharacterSnapshot::kOutOfUseFlag) != 0) return true;
        if (s->allyCount >= s->listCapacity) return false;
        AddAlly(s, other->transform.position, from, false);
        // The roster may bring the interaction record along; the pool walk passes null, and then
        // the record is looked up by handle.
        if (record == nullptr)
            record = WorldEntityManager::GetEntityInteractionRecord(manager, entity->GetHandle());
        Vec4 point;
        // Only allies with a valid record and point are added here, so allyPoints may be shorter
        // than allyPositions and an index into one does not fit the other.
        if (record != nullptr && InteractionRecord::IsValid(record) &&
            InteractionRecord::GetPoint(record, &point) && s->allyPoints != nullptr)
            s->allyPoints[s->allyPointCount++] = point;
        return true;
    };
    {
        // Held across either walk, and released before the player is added.
        const ScopedSharedLock hold(&manager->worldLock);
        if (const AllyRoster* roster = AllyRoster::Current(manager)) {
            // The records the walk would pass, in its order, and their entities touched as it does.
            for (int32_t i = 0; i < roster->count; ++i) {
                const EntityPoolRecord* record = roster->records[i];
                if (!EntityPoolIterator::Passes(record, EntityFilter::Default)) continue;
                WorldEntity* entity = record->handle.ResolveAndTouch();
                if (entity != nullptr && !visitAlly(entity, roster->interactions[i])) break;
            }
        } else {
            WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default, [&](WorldEntity* entity) {
                return !IsAllyClass(entity) || visitAlly(entity, nullptr);
            });
        }
    }
    const WorldEntity* player = GetPlayerCharacter();
    // The player is appended last, for special characters only and if there is still room. It is
    // the only ally marked in allyIsPlayer.
    if (special && player != nullptr && s->allyCount < s->listCapacity)
        AddAlly(s, player->transform.position, from, true);
}

// ---- step 12: the named points ----

void WriteFocus(const Character* c, CharacterSnapshot* s, const WorldEntity* player) {
    const WorldEntity* focus = c->GetFallbackTrackedEntity();
    Vec4 focusGoal;
    Quat rotation = c->transform.rotation;
    Vec4 position = c->transform.position;
    bool veto = false;
    bool chosen = false;
    if (focus != nullptr && focus->GetHandle().Resolve() != nullptr) {
        chosen = true;
        position = focus->transform.position;
        rotation = focus->transform.rotation;
        const Character* focusCharacter = Character::Cast(const_cast<WorldEntity*>(focus));
        if (focusCharacter != nullptr) {
            focusGoal = GoalPointOf(focusCharacter);
            veto = focusCharacter->IsVetoedByLink();
        } else if (player == nullptr || !Entity::GetEnginePoint(player, &focusGoal)) {
            focusGoal = position;
        }
    } else {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        // Taken before the lookup and kept while the members are visited, because `group` points
        // to what the registry holds.
        RwSharedHold hold(&registry->lock);
        CharacterGroup* group = nullptr;
        if (CharacterGroupRegistry::FindGroupOf(registry, c, kGroupKindOne, &group)) {
            CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
                Character* other = Character::Cast(member.character.Resolve());
                // Returning false moves on to the next member: one that no longer resolves, the
                // character itself, or one whose action gate is set. The first member left fixes
                // the focus and ends the search by returning true.
                if (other == nullptr || other->scriptId == c->scriptId || other->ActionGate()) return false;
                chosen = true;
                position = other->transform.position;
                rotation = other->transform.rotation;
                veto = other->IsVetoedByLink();
                const PointSequence* path = other->GetMovementPath();
                // The branch has an empty body because GetPoint has already written focusGoal
                // within the condition. If it fails, the last point of the movement path is used,
                // provided the path has more than one point, and after that the member's position.
                if (InteractionRecord::IsValid(&other->interaction) &&
                    InteractionRecord::GetPoint(&other->interaction, &focusGoal)) {
                } else if (path != nullptr && path->count > 1) {
                    path->GetPoint(path->count - 1, &focusGoal);
                } else {
                    focusGoal = position;
                }
                return true;
            });
        }
    }
    // With no focus found, position and rotation still hold the character's own values from the
    // top, so its goal is its own position.
    if (!chosen) focusGoal = position;
    SetPoint(s, kFocusPoint, position);
    SetPoint(s, kFocusGoalPoint, focusGoal);
    SetRotation(s, kFocusRotation, rotation);
    s->focusPosition = position;
    s->statusBits |= CharacterSnapshot::kFocusChosen;
    s->focusFlags = static_cast<uint8_t>(veto ? s->focusFlags | CharacterSnapshot::kFocusVeto
                                              : s->focusFlags & ~CharacterSnapshot::kFocusVeto);
}

void WriteKnowledgePoints(const Character* c, CharacterSnapshot* s) {
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(c);
    // Cleared first, so the copy is all zero without a primary record and the bytes beyond the
    // copied part are zero with one.
    std::memset(s->primaryRecordCopy, 0, sizeof(s->primaryRecordCopy));
    if (primary != nullptr) {
        HandleAndTransform position;
        primary->GetPosition(&position);
        SetPoint(s, kPrimaryPoint, position.transform.position);
        Vec4 motion;
        primary->GetMotion(&motion);
        Quat facing;
        SetRotation(s, kPrimaryRotation, *Quat::FromDirection(&facing, motion, kUp, Quat::kAboutUp));
        static_assert(sizeof(HandleAndTransform) <= CharacterSnapshot::kRecordBytes);
        std::memcpy(s->primaryRecordCopy, &position, sizeof(position));
    }
    if (const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(c))
        SetPoint(s, kSecondaryPoint, RecordPoint(secondary));
    if (const ActorCoordinator* coordinator = Character::GetCoordinator(c)) {
        Character* leader = nullptr;
        ActorCoordinator::FindFirstWithActiveStatus(coordinator, &leader, true);
        const KnowledgeEntryBase* record =
            leader != nullptr ? Character::GetPrimaryKnowledgeRecord(leader) : nullptr;
        GameTime stamp = kNeverTime;
        if (record != nullptr && *record->GetNewestStamp(&stamp) >= kLeaderRecordStamp)
            SetPoint(s, kLeaderPoint, RecordPoint(record));
    }
    uint64_t moduleId = 0;
    Character::GetActiveModuleId(c, &moduleId);
    const BehaviourModule* module = c->activeModule;
    // Comes after the leader's record on purpose of precedence: when the point module is active
    // and has a point, it overwrites kLeaderPoint.
    Vec4 modulePoint;
    if (moduleId == kPointModuleId && module != nullptr && module->GetNamedPoint(&modulePoint))
        SetPoint(s, kLeaderPoint, modulePoint);
}

void WriteWorldPoints(const Character* c, CharacterSnapshot* s, const WorldEntity* player) {
    SetRotation(s, kSecondRotation, c->auxTransform.rotation);
    SetPoint(s, kSecondTransformPoint, c->auxTransform.position);
    if (player != nullptr) {
        const Character* playerCharacter = Character::Cast(const_cast<WorldEntity*>(player));
        if (playerCharacter != nullptr &&
            (playerCharacter->focusReferenceFlags & Character::kFocusReferenceSet) != 0) {
            // Stored relative to the player's position, so a reader has to add that position to
            // get the world point back.
            s->playerTargetOffset = playerCharacter->focusReferencePoint - player->transform.position;
            s->statusBits |= CharacterSnapshot::kPlayerTargetOffsetValid;
        }
        SetPoint(s, kPlayerPoint, player->transform.position);
        SetRotation(s, kPlayerRotation, player->transform.rotation);
        Vec4 enginePoint;
        if (Entity::GetEnginePoint(player, &enginePoint)) SetPoint(s, kPlayerEnginePoint, enginePoint);
    }
    if (const Camera* view = Camera::Get(0); view != nullptr && view->active != 0) {
        SetPoint(s, kViewPoint, view->position);
        Quat rotation;
        SetRotation(s, kViewRotation, *Quat::FromDirection(&rotation, view->forward, kUp, Quat::kLookAlong));
    }
    AreaHandle area;
    if (IsAreaHandleValid(*GetCharacterAreaHandle(c, &area))) {
        if (const Area* record = AreaPool::Get(GetAreaPool(), area))
            SetPoint(s, kAreaPoint, record->transform.position);
    }
    SetPoint(s, kMarkedPoint, Character::GetMarkedPoint(c));
    if (c->placementPointSet != 0) SetPoint(s, kStoredPoint, c->placementPoint);
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    if (target != nullptr) {
        // Describes the current target whatever its state, unlike WriteEngaged, which takes only
        // objects in state 0. Without a target the state is -1.
        s->engagedPosition = target->position;
        s->engagedState = target->stateWord;
        s->statusBits |= CharacterSnapshot::kEngagedObject;
    } else {
        s->engagedState = -1;
    }
    if (InteractionRecord::IsValid(&c->interaction)) {
        s->interactionRecordCopy = c->interaction;
        // A valid record is copied even if it yields no point; the status bit is set only when
        // interactionPoint was written as well.
        if (InteractionRecord::GetPoint(&c->interaction, &s->interactionPoint))
            s->statusBits |= CharacterSnapshot::kInteractionValid;
    } else {
        InteractionRecord::Init(&s->interactionRecordCopy);
    }
    // The counterpart of kNotProjected in WriteStatus: for the same flag, either this point is set
    // or that bit is.
    if ((c->navigationFlags & Character::kNavigationFlag) != 0)
        SetPoint(s, kProjectionPoint, c->navigationQuery.origin);
    WriteFocus(c, s, player);
}

// ---- steps 13 and 14: status, records and links ----

void WriteStatus(const Character* c, CharacterSnapshot* s) {
    if (Character::GetFlagB(c)) s->statusBits |= CharacterSnapshot::kCharacterFlag;
    if (c->FillSituationRecord(&s->situationRecord)) s->statusBits |= CharacterSnapshot::kSituationValid;
    if ((c->navigationFlags & Character::kNavigationFlag) == 0)
        s->statusBits |= CharacterSnapshot::kNotProjected;
    if ((c->latchFlags & Character::kLatchSignBit) != 0) s->statusBits |= CharacterSnapshot::kSignFlag;
    s->situationFlags = static_cast<uint8_t>(c->IsBusy() ? s->situationFlags | CharacterSnapshot::kBusy
                                                         : s->situationFlags & ~CharacterSnapshot::kBusy);
    NavigationQueryRecord* block = &s->navigationBlock;
    std::memset(block->head, 0, sizeof(block->head));
    // Guards the copy below: if NavigationQuery outgrows the head, the build fails instead of the
    // copy running past it. Bytes of the head beyond the query stay zero.
    static_assert(sizeof(NavigationQuery) <= sizeof(NavigationQueryRecord::head));
    std::memcpy(block->head, &c->navigationQuery, sizeof(NavigationQuery));
    block->projection = Transform{c->navigationQuery.origin, Quat{}};
    block->values[0] = c->navigationQuery.mode;
    block->values[1] = c->navAgentMode;
    Character::GetActiveModuleId(c, &s->activeModuleId);
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    if (target != nullptr && target->stateWord == kHoldState) {
        // A start time of zero means that no hold has begun and counts as 0 seconds.
        const float seconds = c->engagementHoldOff != 0 ? Seconds(NowOf(c) - c->engagementHoldOff) : 0.0f;
        // Adds to the value already in the snapshot instead of replacing it; one call adds at most
        // 1.
        s->targetHoldTime +=
            RemapClamped(kHoldRemapFrom, kHoldRemapTo, kHoldRemapLow, kHoldRemapHigh, seconds);
    }
}

void WriteLinks(const Character* c, CharacterSnapshot* s) {
    if (const WorldEntity* linked = c->linkedHandle.Resolve()) {
        s->linkFlags |= CharacterSnapshot::kLinkedObject;
        s->linkedTransform = linked->transform;
        // The state bit is tested only under a resolved link, so kLinkedState is never set here
        // without kLinkedObject.
        if (c->GetStateRecord()->IsSet()) s->linkFlags |= CharacterSnapshot::kLinkedState;
    }
    s->pathPoint = Character::GetPathPoint(c);
    // Only the default is written here. WriteVariantD may replace it with a real direction, so it
    // has to run after this function.
    s->playerApproachDirection = kDefaultVector;
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    // Holding an item is not enough: the bit is set only if the item in turn names this character
    // as its carrier.
    if (item != nullptr && HeldItem::GetCarrier(item) == c) s->linkFlags |= CharacterSnapshot::kHeldItemOwned;
    if (RequestHolder* holder = c->requestSlot) {
        if (const TypedPayload6a94* payload = TypedPayload6a94::Cast(holder)) s->payloadValue = payload->key;
    }
}

// ---- step 15: what only a variant-D character keeps ----

// A position that was written, is not the unset sentinel and lies within the level.
bool HasUsablePosition(const ThreatRecord& record) {
    if ((record.flags & ThreatRecord::kPositionValid) == 0) return false;
    const Vec4& p = record.position;
    if (p.x == CharacterSnapshot::kUnset) return false;
    // Comparisons with NaN are false, so a position with an invalid coordinate is refused here
    // too.
    return std::fabs(p.x) < kPositionLimit && std::fabs(p.y) < kPositionLimit &&
           std::fabs(p.z) < kPositionLimit;
}

// Squared horizontal distance from the point to the nearest threat, where a threat is the segment
// from the place it was sensed to its goal position. Without a usable position the segment shrinks
// to the sensed place. FLT_MAX means that no threat is near the point's height.
float ObstacleClearance(const CharacterSnapshot* s, const Vec4& point) {
    float best = kLargeStart;
    for (int32_t i = 0; i < s->threatCount; ++i) {
        const ThreatRecord& record = s->threats[i];
        const Vec4 a = record.sourcePoint;
        const Vec4 b = HasUsablePosition(record) ? record.position : a;
        // A threat is passed over only if both ends of its segment are more than 2 units above or
        // below the point; one end near its height is enough to keep it.
        if (std::fabs(a.y - point.y) > kObstacleHeightRange &&
            std::fabs(b.y - point.y) > kObstacleHeightRange)
            continue;
        best = std::min(best, HorizontalSegmentDistanceSquared(point, a, b));
    }
    return best;
}

void WriteVariantD(const Character* c, CharacterSnapshot* s) {
    if (const LocalPlayerRecord* local = GetLocalPlayerRecord()) {
        const Vec4 v = local->recordedVector;
        // The recorded vector is used only while it is less than 330 seconds old and nearly level,
        // with a height part under 0.5. Its horizontal part is brought to unit length, and a zero
        // result leaves the default in place.
        if (NowOf(c) - local->recordedStamp < kApproachWindow && std::fabs(v.y) < kApproachHeightLimit) {
            const Vec4 flat = Normalise(Horizontal(v));
            if (Dot3(flat, flat) > 0.0f) s->playerApproachDirection = flat;
        }
    }
    s->obstacleCount = 0;
    const TaggedEntityTable* tagged = GetTaggedEntityTable();
    for (int32_t i = 0; i < tagged->count && s->obstacleCount < CharacterSnapshot::kObstacleCapacity; ++i) {
        const WorldEntity* entity = tagged->handles[i].Resolve();
        if (entity == nullptr || !HasTag(entity, kObstacleTag)) continue;
        const Vec4 point = entity->transform.position;
        const float clearance = ObstacleClearance(s, point);
        // Still FLT_MAX means that no threat came into question, so the obstacle is not listed and
        // takes none of the limited places.
        if (!(clearance < kLargeStart)) continue;
        s->obstaclePoints[s->obstacleCount] = point;
        // The clearance is compared as a square and stored as a plain distance. The count moves on
        // here, after both arrays were written at the same index.
        s->obstacleClearances[s->obstacleCount++] = std::sqrt(clearance);
    }
    s->registryPointCount = 0;
    ActingRegistry* registry = GetActingRegistry();
    {
        RwSharedHold hold(&registry->lock);
        for (int32_t i = 0;
             i < registry->count && s->registryPointCount < CharacterSnapshot::kRegistryPointCapacity; ++i) {
            Vec4 point;
            if (ActingRegistry::GetPoint(&registry->entries[i], &point))
                s->registryPoints[s->registryPointCount++] = point;
        }
    }
    if (const EventTracker* tracker = c->eventTracker) {
        for (int32_t i = 0; i < CharacterSnapshot::kTrackerEntryCount; ++i) {
            SnapshotTrackerEntry& entry = s->trackerEntries[i];
            entry = SnapshotTrackerEntry{};
            // The tracker supplies three target specs; entries beyond them are reset to their
            // defaults and stay so.
            if (i >= 3) continue;
            entry.point = tracker->targetSpecs[i].point;
            entry.entity = tracker->targetSpecs[i].entity;
            entry.pointMode = tracker->targetSpecs[i].pointMode;
        }
    }
}

}  // namespace

// Does nothing for a null character or an object that is not a character snapshot. The threats
// must be written before the steps that read them, and WriteVariantD comes after WriteLinks and
// WriteThreats because it builds on both.
void WriteSnapshotSituation(const Character* c, AttachedState* object) {
    CharacterSnapshot* s = CharacterSnapshot::Cast(object);
    if (c == nullptr || s == nullptr) return;
    Vec4 points[16];
    ReadBodyPoints(c, points);
    WriteExposure(c, s, points);
    const bool isMode36 = Character::GetActiveModuleIndex(c) == kVariantModule;
    const bool special = (c->flags2 & kSituationSpecialFlag) != 0;
    // The goal is computed and marked valid only for characters without the special flag.
    if (!special) {
        uint64_t object = 0;
        uint64_t id = 0;
        Character::ComputeGoalPointAndFacing(c, &s->goal, kGoalDistance, &object, &id);
        s->goalFlags |= CharacterSnapshot::kGoalValid;
    }
    ThreatPass pass{c, s, special, isMode36, NowOf(c)};
    WriteThreats(&pass);
    s->engineCount = Entity::GetEngineCount(c);
    WriteAwayDirections(c, s, isMode36);
    WriteTaskRecords(c, s);
    const ItemRecord* item = c->GetItemRecord();
    // Without an item the value is FLT_MAX, not zero, so the two cases stay distinct.
    s->itemValue = item != nullptr ? item->value : kLargeStart;
    s->secondsSinceStampA = Seconds(NowOf(c) - c->playerTestStampA);
    s->secondsSinceStampB = Seconds(NowOf(c) - c->playerTestStampB);
    if (special) WriteEngaged(c, s);
    WriteAllies(c, s, special);
    const WorldEntity* player = GetPlayerCharacter();
    WriteKnowledgePoints(c, s);
    WriteWorldPoints(c, s, player);
    WriteStatus(c, s);
    WriteLinks(c, s);
    if (CharacterVariantD::Cast(const_cast<Character*>(c)) != nullptr) WriteVariantD(c, s);
    // Reported last, once both counts are final.
    PresentationRunCounts::NoteSituation(s->threatCount, s->allyCount);
}
